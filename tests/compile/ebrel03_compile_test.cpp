/*
 * Creates a device through the factory and compiles its generated code with the loaded defaults
 * and then with three sets of edits. Each set picks another clock source, 2, then 1, then 0, and
 * the rest carries over unless it is overwritten.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/touch/Ebrel03.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Ebrel03Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(CreateDevice("Ebrel03.h"), "Ebrel03", "LQFP", DravikLibraryPins("dev_Ebrel03"));
  // The header name is set before the load and is the same string that goes to the factory and to
  // the checks.
  f.dev().headerName = "Ebrel03.h";
  f.Load();
  auto& d = static_cast<CDev_Ebrel03&>(f.dev());
  ExpectCurrentDeviceCompiles("Ebrel03.h");
  if (HasFatalFailure() || IsSkipped()) return;
  d.clockSource = 2;
  d.pllClockIndex = 7;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.porEnable = false;
  d.lviLevel = 4;
  d.buz.buzUse = true;
  for (auto& e : d.ext.extInt) e = {true, true, 2};
  d.lcdDisplay = d.lcdExtBias = d.lcdPtrBias = true;
  d.sio.sioUse = d.sio.sioInterrupt = true;
  for (auto& t : d.timers) t.use = t.interrupt = true;
  d.timers[0].function = 1;
  d.timers[1].function = 2;
  d.pwmMode[1] = 1;
  d.timers[2].inputSource = 2;
  d.wdt.wdtUse = true;
  d.wt.wtUse = d.wt.wtInterrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel03.h");
  d.clockSource = 1;
  for (auto& t : d.timers) t.bits16 = true;
  d.timers[0].inputSource = 1;
  d.timers[2].inputSource = 0;
  d.wdt.wdtReset = true;
  d.sp_SFR0.values[0] = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel03.h");
  d.clockSource = 0;
  d.internalClockIndex = 3;
  // Assigning a default timerSetting drops what the earlier sets left in these four timers, such
  // as bits16, the interrupts and the input sources. pwmMode is an array of its own, so pwmMode[1]
  // stays 1.
  d.timers[0] = d.timers[1] = d.timers[2] = d.timers[3] = CDev_Ebrel03::timerSetting{};
  d.timers[0].use = d.timers[0].interrupt = true;
  d.timers[0].function = 1;
  d.timers[2].use = true;
  d.timers[2].inputSource = 1;
  d.timers[2].function = 1;
  d.timers[1].use = d.timers[3].use = true;
  d.sio.sioSckInput = true;
  d.porEnable = true;
  d.lviLevel = 0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel03.h");
}

}  // namespace
