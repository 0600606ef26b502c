/*
 * Packs the brown-out settings into one BODR value and generates an init function only when that
 * value differs from the part's reset value. The BodPart passed in decides the record's layout,
 * the items of the group and their positions, so reading, writing, building and showing must use
 * the same one. BodRegister is the single place where settings become bits.
 */
#include "devices/blocks/bod/BodBlock.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kBodAction[] = {"Reset", "Interrupt"};
}  // namespace

void ReadBodRecord(BodSettings& s, const CDataReader* in, const BodPart& part) {
  if (!in) return;
  if (auto rest = in->FindFirst("Bod")) {
    if (part.hasLvr)
      ScanRecord(*rest, "%d %d %d %d %d", {s.lvrDisable, s.bodEnable, s.bodInterrupt, s.bodInStop, s.bodLevel});
    else
      ScanRecord(*rest, "%d %d %d %d", {s.bodEnable, s.bodInterrupt, s.bodInStop, s.bodLevel});
    // Six levels are accepted, 0 to 5, whatever the size of the part's list, so that level + 1
    // fits BODR's low three bits as 1 to 6.
    s.bodLevel = ClampIndex(s.bodLevel, 6, 0);
  }
}

void WriteBodRecord(const BodSettings& s, CDataWriter* out, const BodPart& part) {
  if (!out) return;
  if (part.hasLvr)
    out->Printf("Bod %d %d %d %d %d\n", s.lvrDisable, s.bodEnable, s.bodInterrupt, s.bodInStop, s.bodLevel);
  else
    out->Printf("Bod %d %d %d %d\n", s.bodEnable, s.bodInterrupt, s.bodInStop, s.bodLevel);
}

void BuildBodGroup(CDev_Parent& dev, CPropertyGrid* grid, const BodSettings& s, const BodPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  if (!g) return;
  // The setting is stored as "disable" but shown as "enable", so it is inverted here and again in
  // StoreBodEdit.
  if (part.hasLvr) dev.AddEnableProperty("LVR", g, !s.lvrDisable);
  dev.AddEnableProperty("BOD", g, s.bodEnable);
  dev.AddComboProperty(g, s.bodInterrupt ? 1 : 0, kBodAction, "BOD Action", "One of: interrupt or Reset");
  dev.AddEnableProperty("BOD in STOP", g, s.bodInStop);
  dev.AddComboProperty(g, ClampIndex(s.bodLevel, static_cast<int>(part.levels.size()), 0), part.levels, "BOD level",
                       part.levelHelp);
}

void StoreBodEdit(BodSettings& s, const CGridProperty* prop) {
  if (IsNamed(prop, "LVR")) s.lvrDisable = !IsSecondChoice(prop);
  else if (IsNamed(prop, "BOD")) s.bodEnable = IsSecondChoice(prop);
  else if (IsNamed(prop, "BOD Action")) s.bodInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "BOD in STOP")) s.bodInStop = IsSecondChoice(prop);
  else if (IsNamed(prop, "BOD level")) s.bodLevel = CDev_Parent::GetComboIndex(prop);
}

void ShowBodGroup(CGridProperty* g, const BodSettings& s, const BodPart& part) {
  // With "LVR" at 0 and "BOD" at 1 the dependent items are 2 to 4; without "LVR" they are 1 to 3.
  const int first = part.hasLvr ? 2 : 1;
  for (int i = first; i <= first + 2; ++i) EnableItem(g, i, s.bodEnable);
}

// Detector on, interrupt action, active in STOP and level 2 give 0x40 | 0x08 | 3 = 0x4B; switching
// the low-voltage reset off as well gives 0xCB.
int BodRegister(const BodSettings& s) {
  int bodr = 0;
  if (s.bodEnable) {
    if (s.bodInterrupt) bodr |= 0x40;
    if (s.bodInStop) bodr |= 0x08;
    bodr |= (s.bodLevel + 1) & 7;
  }
  // This bit stands outside the block above because the low-voltage reset can be off while the
  // detector is off too.
  if (s.lvrDisable) bodr |= 0x80;
  return bodr;
}

void EmitBodInit(CDev_Parent& dev, const BodSettings& s, const BodPart& part, IrqEnable irq) {
  const int bodr = BodRegister(s);
  if (bodr == part.resetValue) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine("Set BODR", h, Fmt("BODR = 0x%02X;", bodr));
  // The interrupt choice is kept while the detector is off, so both settings are tested before the
  // enable is written.
  if (s.bodEnable && s.bodInterrupt) EmitIrqEnable(dev, h, irq, "Enable BOD interrupt");
}

}  // namespace common
