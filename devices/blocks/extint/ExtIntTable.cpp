/*
 * Holds the interrupt table that the EINT and KEY property groups both show and edit: entry n
 * backs EINTn as well as KEYn. Read and Write move it between the table and its record lines, the
 * Build methods fill the property grid, and Store takes an edit back by parsing the name of the
 * channel's sub-group. EmitKey turns entries 0 to 7 into the key interrupt init.
 */
#include "devices/blocks/extint/ExtIntTable.h"

#include <cctype>
#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kOn = "Use or not";
}  // namespace

namespace {
// The position of a text is the stored detection value, so the order must match the codes the
// emitters derive from it.
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH", ""};
}  // namespace

// The entry number follows the keyword directly, so "EXTINT3 1 1 2" makes entry 3 used, with its
// interrupt on and both edges. A shorter line changes just the fields it has.
bool ExtIntBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1, use = 0, irq = 0, det = 0;
    int got = ScanRecord(rest, "%d %d %d %d", {n, use, irq, det});
    // This test must stay ahead of the array access below, since the number comes straight from
    // the record.
    if (got < 1 || n < 0 || n >= entryCount) {
      TellNothingUsed(rest);
      return;
    }
    Entry& e = extInt[n];
    if (got >= 2) e.use = use != 0;
    if (got >= 3) e.interrupt = irq != 0;
    // A detection outside the three options would spill into the neighbour's register bits.
    if (got >= 4) e.detection = ClampIndex(det, 3, 0);
  });
  return true;
}

// Unused entries are written too, so their interrupt and detection choices survive a save and
// reload.
bool ExtIntBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  for (int n = 0; n < entryCount; ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, extInt[n].use, extInt[n].interrupt, extInt[n].detection);
  return true;
}

namespace {
void BuildChannels(CDev_Parent& dev, CPropertyGrid* grid, const char* groupName, const char* prefix, int count,
                   const ExtIntBlock::Entry* entries) {
  CGridProperty* g = AddCollapsedGroup(grid, groupName);
  if (!g) return;
  for (int n = 0; n < count; ++n) {
    std::string name = Fmt("%s%d", prefix, n);
    // A channel without a pin of that name on this part gets no sub-group, and its entry keeps its
    // values.
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* sub = g->AddSubItem(CGridProperty::MakeGroup(name));
    dev.AddUseProperty(sub, entries[n].use);
    dev.AddEnableProperty("Interrupt", sub, entries[n].interrupt);
    dev.AddComboProperty(sub, entries[n].detection, kDetection, "Detection", "One of: level or edge");
    sub->Expand(false);
  }
  g->Expand(false);
}
}  // namespace

void ExtIntBlock::BuildExt(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildChannels(dev, grid, "Ext. interrupt", "EINT", entryCount, extInt);
}

// Keys cover entries 0 to 7 whatever entryCount is, in step with the limit in Store and the loop
// in EmitKey.
void ExtIntBlock::BuildKey(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildChannels(dev, grid, "KEY interrupt", "KEY", 8, extInt);
}

// The edited item carries no channel number, so it is taken from the parent: "EINT12" gives entry
// 12. Names built in BuildChannels must keep this prefix and number form.
void ExtIntBlock::Store(const CGridProperty* prop) {
  const CGridProperty* parent = prop->GetParent();
  if (!parent) return;
  const std::string& p = parent->GetName();
  int n = -1, limit = 0;
  // The size is tested before the character is read, and the cast is needed because isdigit is
  // undefined for negative char values.
  if (StartsWithNoCase(p, "EINT") && p.size() > 4 && std::isdigit(static_cast<unsigned char>(p[4]))) {
    ScanRecord(std::string_view(p).substr(4), "%d", {n});
    limit = entryCount;
  } else if (StartsWithNoCase(p, "KEY") && p.size() > 3 && std::isdigit(static_cast<unsigned char>(p[3]))) {
    ScanRecord(std::string_view(p).substr(3), "%d", {n});
    limit = 8;
  } else {
    return;
  }
  if (n < 0 || n >= limit) return;
  Entry& e = extInt[n];
  if (IsNamed(prop, kOn)) e.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) e.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Detection")) e.detection = CDev_Parent::GetComboIndex(prop);
}

// Both ends are inclusive, and entries from entryCount on are ignored.
bool ExtIntBlock::AnyUsed(int first, int last) const {
  for (int n = first; n <= last && n < entryCount; ++n)
    if (extInt[n].use) return true;
  return false;
}

void ExtIntBlock::EmitKey(CDev_Parent& dev, int vector) const {
  if (!AnyUsed(0, 7)) return;
  const FuncHeader h("void KeyINT_init()");
  OpenInitFunction(h, "initialize KEY interrupt");
  bool enable = false;
  unsigned v = 0;
  for (int n = 0; n < 8; ++n) {
    const Entry& e = extInt[n];
    if (!e.use) continue;
    // The group finds key pins by "KEYn", so the check and its warning use that name too.
    std::string name = Fmt("KEY%d", n);
    if (dev.FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    if (e.interrupt) enable = true;
    // Two bits per key: KEY1 falling adds 2 << 2 = 0x08 and KEY4 on both edges adds 3 << 8 =
    // 0x300, giving KPOL1 = 0x03 and KPOL0 = 0x08.
    v += static_cast<unsigned>(e.detection + 1) << (2 * n);
  }
  AddCodeLine("edge : KEY INT.7~4", h, Fmt("KPOL1 = 0x%02X;", (v >> 8) & 0xFF));
  AddCodeLine("edge : KEY INT.3~0", h, Fmt("KPOL0 = 0x%02X;", v & 0xFF));
  // One enable bit and one vector serve the eight keys, so a single key with its interrupt on is
  // enough.
  if (enable) {
    AddCodeLine("Enable KEY interrupt", h, "IE |= 0x20;");
    dev.EmitInterruptRoutine(vector);
  }
}

}  // namespace common
