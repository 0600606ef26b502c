/*
 * Stores three brown-out choices and turns them into LVRCR and LVICR values. Read brings the two
 * levels into the range of their lists, Build and Store pass them through the grid as list
 * positions, and Emit computes the codes from those positions. Emit writes no function at all when
 * the choices are mode off, reset level 1 and no indicator, for which both registers would be
 * 0x00.
 */
#include "devices/blocks/bod/BrownOutBlock.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
// The lists here end in an empty entry that is not a level: the reset positions are 0 to 14 and
// the indicator positions 0 to 13, as the limits 15 and 14 in Read say.
const char* const kLvMode[] = {"Keep LVREN bit", "Enable LVREN bit", ""};
const char* const kLvReset[] = {"Not use", "1.60V", "2.00V", "2.10V", "2.20V", "2.32V", "2.44V", "2.59V",
                                "2.75V",   "2.93V", "3.14V", "3.38V", "3.67V", "4.00V", "4.40V", ""};
const char* const kLvIndicator[] = {"Not use", "2.00V", "2.10V", "2.20V", "2.32V", "2.44V", "2.59V", "2.75V",
                                    "2.93V",   "3.14V", "3.38V", "3.67V", "4.00V", "4.40V", ""};
}  // namespace

bool BrownOutBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("Bod")) {
    ScanRecord(*rest, "%d %d %d", {bodLvrenMode, bodResetLevel, bodIndicatorLevel});
    bodResetLevel = ClampIndex(bodResetLevel, 15, 1);
    bodIndicatorLevel = ClampIndex(bodIndicatorLevel, 14, 0);
  }
  return true;
}

bool BrownOutBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("Bod %d %d %d\n", bodLvrenMode, bodResetLevel, bodIndicatorLevel);
  return true;
}

void BrownOutBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  if (!g) return;
  dev.AddComboProperty(g, bodLvrenMode, kLvMode, "L.V. mode", "LVREN bit value when power down mode is released");
  dev.AddComboProperty(g, bodResetLevel, kLvReset, "L.V. reset", "Select Low voltage reset level");
  dev.AddComboProperty(g, bodIndicatorLevel, kLvIndicator, "L.V. indicator", "Select Low voltage detection level");
}

void BrownOutBlock::Store(const CGridProperty* prop) {
  // The mode is a bool, so the combo's second entry reads as true and any other as false.
  if (IsNamed(prop, "L.V. mode")) bodLvrenMode = IsSecondChoice(prop);
  else if (IsNamed(prop, "L.V. reset")) bodResetLevel = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "L.V. indicator")) bodIndicatorLevel = CDev_Parent::GetComboIndex(prop);
}

void BrownOutBlock::Emit() const {
  if (!bodLvrenMode && bodResetLevel == 1 && bodIndicatorLevel == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  int lvrcr = bodLvrenMode ? 0x80 : 0;
  // Reset level 14 gives 2 * 13 = 0x1A, or 0x9A with the LVREN mode; "Not use" sets bit 0 instead
  // of a level code.
  lvrcr |= bodResetLevel == 0 ? 0x01 : ((2 * (bodResetLevel - 1)) & 0x1E);
  AddCodeLine("Set LVR level", h, Fmt("LVRCR = 0x%02X;", lvrcr));
  // Bit 4 is set with any level in use, which keeps level 1 (0x10) distinct from "Not use" (0x00);
  // level 13 gives 0x1C.
  int lvicr = bodIndicatorLevel <= 0 ? 0 : (0x10 | ((bodIndicatorLevel - 1) & 0x0F));
  AddCodeLine("Set LVI level", h, Fmt("LVICR = 0x%02X;", lvicr));
}

}  // namespace common
