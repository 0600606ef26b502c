/*
 * Runs one sequence of compile checks for two parts that share a device class. The helper gets the
 * device from the factory by header name, checks its defaults, then two rounds of edited settings,
 * the second on top of the first.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Tavel17.h"
#include "tests/devices/Tavel17Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled, for both
// parts the class serves.
void CompileConfigurations(const char* header, const char* part) {
  DeviceFixture f(CreateDevice(header), part, "SOP", Tavel17TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles(header);
  // These status calls are static members of testing::Test and need their full name here, since
  // this is a free function and not a test body.
  if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped()) return;

  // The cast is unchecked: the factory must return a CDev_Tavel17 for both headers.
  auto& d = static_cast<CDev_Tavel17&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adcWakeUp[3] = 3;
  d.bit.use = d.bit.interrupt = true;
  d.buzzer.use = true;
  for (auto& e : d.extInts) e = {true, true, 1};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  d.spi.use = d.spi.master = d.spi.ssPin = true;
  d.spi.interrupt = 1;
  for (int n = 0; n < 3; ++n) d.timers[n].use = d.timers[n].interrupt = true;
  d.timers[0].function = 2;
  d.timers[1].function = 2;
  d.pwmMode[1] = 1;
  d.timers[2].inputSource = 1;
  // Sets bits 0 and 10, which is 0x401.
  d.sp_SFR0.values[0] = 1 | (1 << 10);
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.wdt.action = 1;
  d.wt.use = d.wt.interrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);

  d.clkFlag = true;
  d.i2c.i2cMaster = true;
  d.i2cConditions = 3;
  d.timers[0].function = 1;
  d.timers[0].inputSource = 1;
  d.timers[1].function = 1;
  d.timers[1].inputSource = 1;
  d.timers[2].inputSource = 2;
  d.wdt.action = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);
}

TEST(Tavel17Compile, DefaultsAndTestedConfigurations) { CompileConfigurations("Tavel17.h", "Tavel17"); }
TEST(Tavel16Compile, DefaultsAndTestedConfigurations) { CompileConfigurations("Tavel16.h", "Tavel16"); }

}  // namespace
