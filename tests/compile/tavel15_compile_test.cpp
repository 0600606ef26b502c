/*
 * Compiles generated code for four states of one device: the defaults, then three rounds of field
 * edits. The rounds build on each other, so a field not set again keeps its earlier value, and
 * moving a round changes what it covers.
 */
#include <gtest/gtest.h>

#include "devices/tavel3/Tavel15.h"
#include "tests/devices/Tavel15Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Tavel15Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Tavel15>(), "Tavel15", "SOP", Tavel15TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Tavel15.h");
  // A fatal failure or a skip inside a called function returns only from that function, so the
  // test has to ask before it goes on.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Tavel15&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 1;
  d.bit.use = d.bit.interrupt = true;
  for (auto& e : d.extInts) e = {true, true, 2};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  for (int n = 0; n < 3; ++n) d.timers[n].use = d.timers[n].interrupt = true;
  d.timers[0].function = 1;
  d.timers[1].function = 2;
  d.timers[1].pwmPolarity = false;
  d.pwmMode[1] = 1;
  d.timers[2].inputSource = 1;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.sp_SFR0.values[0] = 1;
  d.wt.use = d.wt.interrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel15.h");

  d.clkFlag = true;
  d.i2c.i2cMaster = true;
  d.timers[2].function = 1;
  d.timers[2].inputSource = 0;
  d.uart.sync = true;
  d.wdt.action = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel15.h");

  // Only the clock settings change; the peripherals stay as the second round left them.
  d.clkFlag = false;
  d.clkMode = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel15.h");
}

}  // namespace
