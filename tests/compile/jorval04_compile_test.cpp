/*
 * Compiles a Jorval04 device's code as loaded, then with two sets of edits applied one over the
 * other. Settings reached through s live inside the device, while pwmMode belongs to the device
 * itself. The second set leaves the interrupt and watchdog options of the first in place.
 */
#include <gtest/gtest.h>

#include "devices/hastel_jorval/Jorval04.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Jorval04Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Jorval04>(), "Jorval04", "SOP", SampleLibraryPins("dev_Jorval04", "Jorval04"));
  f.Load();
  ExpectCurrentDeviceCompiles("Jorval04.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Jorval04&>(f.dev());
  jorval::RcPartSettings& s = d.rc;
  s.adc.use = s.adc.interrupt = true;
  s.adc.trigger = 3;
  s.bit.bitUse = s.bit.bitInterrupt = true;
  s.bod.bodUse = s.bod.bodInterrupt = true;
  s.bod.bodDetectLevel = 4;
  for (auto& e : s.extInt) e = {true, true, 1};
  // 0x09 sets bits 0 and 3.
  s.pciEnable = 0x09;
  for (int n = 0; n < 3; ++n) s.timer[n].use = s.timer[n].interrupt = true;
  s.timer[0].function = 2;
  s.timer[1].function = 3;
  s.timer[2].function = 2;
  d.pwmMode[1] = d.pwmMode[2] = 1;
  s.wdt.use = s.wdt.interrupt = s.wdt.rcInStop = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval04.h");

  s.clockSource = 1;
  s.bit.bitUseLsirc = true;
  for (int n = 0; n < 3; ++n) {
    // The timers go from functions 2, 3, 2 to 1, 1, 0, so the last one differs from the other two.
    s.timer[n].function = n == 2 ? 0 : 1;
    s.timer[n].inputSource = 1;
  }
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval04.h");
}

}  // namespace
