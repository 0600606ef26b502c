/*
 * Carries watch-dog settings between a project record, a property group and generated init code.
 * WdtBlock holds use, action and count itself but keeps the clock choice in the device's sp_SFR0
 * word, so Build, Store and both emitters need the device as well as the block. Code for WDTCR
 * comes from EmitWdtcrInit, and EmitWdtmr goes through BitWdt's function instead. The free record
 * and item functions serve WdtBlock and parts with their own fields alike.
 */
#include "devices/blocks/wdt/WdtcrWdt.h"

#include <string>

#include "devices/blocks/wdt/BitWdt.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kWdtAction[] = {"Interrupt", "Reset", ""};
const char* const kWdtClock[] = {"BIT OV", "WDTRC"};
}  // namespace

void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc) { EmitWdt(dev, count, reset, wdtrc, !reset); }

void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc, bool interrupt) {
  EmitWdt(dev, count, reset, wdtrc, interrupt, IrqEnable{"IE3", 0x08, 21});
}

namespace {
// `rcClock` names the watch-dog's own RC oscillator when it runs on it (none when null).
void EmitWdtcrInit(CDev_Parent& dev, int count, bool reset, const char* rcClock, bool interrupt, IrqEnable irq) {
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTDR = 0x%02X;", count & 0xFF));
  AddCodeLine("setting", h, Fmt("WDTCR = 0x%02X;", reset ? 0xC0 : 0x80));
  // The clock bit has to follow the setting line, whose plain assignment would wipe it out: with a
  // reset, 0xC0 becomes 0xC2.
  if (rcClock) AddCodeLine(Fmt("Use %s", rcClock), h, "WDTCR |= 0x02;");
  AddCodeLine(nullptr, h, "WDT_clear();");
  // The flag is separate from the action: with both false, the setting is 0x80 and no interrupt is
  // enabled.
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WDT interrupt");
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTCR |= 0x20;");
}
}  // namespace

void EmitWdt(CDev_Parent& dev, int count, bool reset, bool wdtrc, bool interrupt, IrqEnable irq) {
  EmitWdtcrInit(dev, count, reset, wdtrc ? "WDTRC" : nullptr, interrupt, irq);
}

bool WdtBlock::Read(const CDataReader* in) {
  if (!in) return false;
  const bool found = ReadWdtRecord(in, wdtUse, wdtReset, wdtCount);
  // Clamp is tested first because it also applies without a record, turning an initial 0 into 1.
  // For a stored 300 it gives 255, while the other two keep the low byte, 44; for 256, Cut gives 0
  // and CutNonZero 1.
  if (countRead == CountRead::Clamp) wdtCount = ClampInt(wdtCount, 1, 255);
  else if (found && countRead == CountRead::CutNonZero) MakeSafe();
  else if (found) wdtCount &= 0xFF;
  // The result tells that there was a reader, not that a record was found.
  return true;
}

bool WdtBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  WriteWdtRecord(out, wdtUse, wdtReset, wdtCount);
  return true;
}

void WdtBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  if (!grid) return;
  CGridProperty* g = BuildWdtGroup(dev, grid, wdtUse, wdtReset, wdtCount);
  if (clockChoice) {
    const char* const clocks[] = {"BIT OV", clockChoice, ""};
    // Any non-zero low byte shows as the second choice, the same test the emitters use.
    dev.AddComboProperty(g, (dev.sp_SFR0.values[0] & 0xFF) != 0, clocks, "Clock", "Control WDT Clock selection");
  }
}

void WdtBlock::Store(CDev_Parent& dev, const CGridProperty* prop) {
  // StoreWdtItem takes the three shared items first, so what goes on from here is the "Clock" item
  // of a block that offers the choice.
  if (StoreWdtItem(prop, wdtUse, wdtReset, wdtCount) || !clockChoice || !IsNamed(prop, "Clock")) return;
  int& word = dev.sp_SFR0.values[0];
  // Only the low byte is replaced and the bits above it survive: 0x1200 with the second choice
  // becomes 0x1201.
  word = static_cast<int>((static_cast<unsigned>(word) & ~0xFFu) | static_cast<unsigned>(CDev_Parent::GetComboIndex(prop)));
}

// Index 2 holds with or without a clock choice, because "Clock" is added behind the count.
void WdtBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("0x%02X", wdtCount)); }

void WdtBlock::Emit(CDev_Parent& dev, int vector) const {
  // EmitWdtcrInit does not look at the use flag, so it is tested here; EmitWdtmr can leave that
  // test to the function it calls.
  if (!wdtUse) return;
  const bool rc = clockChoice && (dev.sp_SFR0.values[0] & 0xFF) != 0;
  EmitWdtcrInit(dev, wdtCount, wdtReset, rc ? clockChoice : nullptr, !wdtReset, {"IE3", 0x08, vector});
}

void WdtBlock::EmitWdtmr(CDev_Parent& dev, IrqEnable irq) const {
  const bool rc = clockChoice && (dev.sp_SFR0.values[0] & 0xFF) != 0;
  EmitWdtInit(dev, wdtUse, wdtReset, false, wdtCount, irq, rc ? clockChoice : nullptr);
}

void WdtBlock::MakeSafe() {
  wdtCount &= 0xFF;
  if (wdtCount == 0) wdtCount = 1;
}

// Without a record the fields keep their values, and a count that was read is not limited, so the
// caller applies its own cut.
bool ReadWdtRecord(const CDataReader* in, bool& use, bool& reset, int& count) {
  auto rest = in ? in->FindFirst("WDT") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %d %d", {use, reset, count});
  return rest.has_value();
}

void WriteWdtRecord(CDataWriter* out, bool use, bool reset, int count) {
  if (out) out->Printf("WDT %d %d %d\n", use, reset, count);
}

CGridProperty* BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool reset, int& count,
                             int clockChoice) {
  if (count < 1) count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, use);
  dev.AddComboProperty(g, reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", count), "Specifies Watch-dog timer's 8bit count value");
  // This parameter is an index, unlike WdtBlock's member of the same name, which is a text.
  // WdtBlock::Build leaves it at -1 and adds its own "Clock" item, so the group does not get two.
  if (clockChoice >= 0) dev.AddComboProperty(g, clockChoice, kWdtClock, "Clock", "Control WDT Clock selection");
  return g;
}

// A count text that cannot be read still returns true, which keeps the caller from trying the item
// elsewhere.
bool StoreWdtItem(const CGridProperty* prop, bool& use, bool& reset, int& count) {
  int hex = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) reset = IsSecondChoice(prop);
  else if (!IsNamed(prop, "WDTR (8bit Hex)")) return false;
  else if (ReadHexItem(prop, hex)) count = (hex & 0xFF) ? (hex & 0xFF) : 1;
  return true;
}

}  // namespace common
