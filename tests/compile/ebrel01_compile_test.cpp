/*
 * Runs one device through four compiles: the loaded defaults and three sets of edits, each laid
 * over the one before.
 */
#include <gtest/gtest.h>

#include "devices/touch/Ebrel01.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Ebrel01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Ebrel01>(), "Ebrel01", "SOP", DravikLibraryPins("dev_Ebrel01"));
  f.Load();
  ExpectCurrentDeviceCompiles("Ebrel01.h");
  // A fatal failure or a skip with the defaults ends the test before any option is edited; the
  // helper's own return would not do that.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Ebrel01&>(f.dev());
  d.clkMode = 3;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  for (auto& e : d.ext.extInt) e = {true, true, 2};
  d.pwm.pwmUse = d.pwm.pwmInterrupt = true;
  d.pwm.pwmLowFirst[1] = true;
  for (auto& t : d.timers) t.use = t.interrupt = t.outInvert = true;
  d.timers[0].matchInput = true;
  d.timers[1].mode = 2;
  d.pwmMode[1] = 1;
  d.wdt.wdtUse = true;
  d.pullDownMask = 0xC0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel01.h");

  d.clkMode = 1;
  d.timers[0].matchInput = false;
  d.timers[1].mode = 0;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel01.h");

  // Only this timer's mode differs from the third compile; over the three sets it takes the values
  // 2, 0 and 1.
  d.timers[1].mode = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ebrel01.h");
}

}  // namespace
