/*
 * Maps two list choices, a reset voltage and an indicator voltage, to LVRCR and LVICR codes. Each
 * overload without a part passes kBodSixteenLevels to the one that does the work, and Write and
 * Store need no part because the record and the item names do not depend on it. Stored levels are
 * list positions, not register codes, so the order of the voltage lists fixes the generated
 * values.
 */
#include "devices/blocks/bod/BodLevelsBlock.h"

#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kResetLevel[] = {"Not use", "1.62V", "1.68V", "1.77V", "1.88V", "2.00V", "2.13V", "2.28V", "2.46V",
                                   "2.67V",   "2.80V", "3.04V", "3.20V", "3.55V", "3.75V", "3.99V", "4.25V"};
const char* const kDetectLevel[] = {"Not use", "1.88V", "2.00V", "2.13V", "2.28V", "2.46V", "2.67V",
                                    "2.80V",   "3.04V", "3.20V", "3.55V", "3.75V", "3.99V", "4.25V"};
}  // namespace

// Reset levels outside the list read as entry 1, 1.62V, and indicator entries are moved up by 2 to
// reach their register code.
const BodLevelsPart kBodSixteenLevels{kResetLevel, kDetectLevel, 1, 2, {"IE3", 0x20, 23}};

void BodLevelsBlock::MakeSafe() { MakeSafe(kBodSixteenLevels); }

void BodLevelsBlock::MakeSafe(const BodLevelsPart& part) {
  bodResetLevel = ClampIndex(bodResetLevel, static_cast<int>(part.resetLevels.size()), part.resetFallback);
  bodDetectLevel = ClampIndex(bodDetectLevel, static_cast<int>(part.detectLevels.size()), 0);
}

bool BodLevelsBlock::Read(const CDataReader* in) { return Read(in, kBodSixteenLevels); }

bool BodLevelsBlock::Read(const CDataReader* in, const BodLevelsPart& part) {
  if (!in) return false;
  if (auto rest = in->FindFirst("Bod"))
    ScanRecord(*rest, "%d %d %d %d", {bodUse, bodInterrupt, bodResetLevel, bodDetectLevel});
  // Runs even when the record is missing, so defaults that do not fit a shorter list of this part
  // are corrected as well.
  MakeSafe(part);
  return true;
}

bool BodLevelsBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("Bod %d %d %d %d\n", bodUse, bodInterrupt, bodResetLevel, bodDetectLevel);
  return true;
}

void BodLevelsBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const { Build(dev, grid, kBodSixteenLevels); }

void BodLevelsBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const BodLevelsPart& part) const {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  dev.AddUseProperty(g, bodUse);
  dev.AddEnableProperty("Interrupt", g, bodInterrupt);
  dev.AddComboProperty(g, bodResetLevel, part.resetLevels, "L.V. reset", "Select Low voltage reset level");
  dev.AddComboProperty(g, bodDetectLevel, part.detectLevels, "L.V. indicator", "Select Low voltage detection level");
}

void BodLevelsBlock::Store(const CGridProperty* prop) {
  if (StoreUseOrInterrupt(prop, bodUse, bodInterrupt)) return;
  if (IsNamed(prop, "L.V. reset")) bodResetLevel = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "L.V. indicator")) bodDetectLevel = CDev_Parent::GetComboIndex(prop);
}

void BodLevelsBlock::Emit(CDev_Parent& dev) const { Emit(dev, kBodSixteenLevels); }

void BodLevelsBlock::Emit(CDev_Parent& dev, const BodLevelsPart& part) const {
  if (!bodUse) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  // The mask drops bit 0 of the odd number, which leaves 2 * (level - 1): level 1 gives 0x00,
  // level 4 gives 7 & 0x1E = 0x06 and level 16 gives 0x1E. Only "Not use" sets bit 0.
  const int lvr = bodResetLevel == 0 ? 0x01 : (2 * bodResetLevel - 1) & 0x1E;
  // With offset 2, level 1 (1.88V) gives 3 | 0x10 = 0x13 and level 13 gives 0x1F. Code 3 is also
  // what 1.88V has in LVRCR's level field, where it is reset level 4.
  const int lvi = bodDetectLevel <= 0 ? 0x00 : ((bodDetectLevel + part.detectCodeOffset) & 0x0F) | 0x10;
  AddCodeLine("Set LVR level", h, Fmt("LVRCR = 0x%02X;", lvr));
  AddCodeLine("Set LVI level", h, Fmt("LVICR = 0x%02X;", lvi));
  if (bodInterrupt) EmitIrqEnable(dev, h, part.irq, "Enable LVI interrupt");
}

}  // namespace common
