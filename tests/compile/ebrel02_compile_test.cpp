/*
 * Compiles the code generated for one device in four states, from the loaded defaults through
 * three rounds of edits that build on each other.
 */
#include <gtest/gtest.h>

#include "devices/touch/Ebrel02.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Ebrel02Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Ebrel02>(), "Ebrel02", "SOP", DravikLibraryPins("dev_Ebrel02"));
  f.Load();
  ExpectCurrentDeviceCompiles("Ebrel02.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Ebrel02&>(f.dev());
  d.clkMode = 0;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  for (auto& e : d.ext.extInt) e = {true, true, 2};
  d.pwm.pwmUse = d.pwm.pwmInterrupt = true;
  d.pwm.pwmLowFirst[0] = true;
  d.timer0Use = d.timer0Interrupt = d.timer0OutInvert = true;
  d.wdt.wdtUse = true;
  d.sp_SFR0.values[0] = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel02.h");

  // clkMode is still 0 from the round before, so of the two clock fields only the flag changes
  // here.
  d.clkFlag = true;
  d.timer0External = true;
  d.t0drValue = 0x30;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel02.h");

  // The external timer input, the 0x30 value and the watchdog reset stay set while the two clock
  // fields change.
  d.clkFlag = false;
  d.clkMode = 4;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel02.h");
}

}  // namespace
