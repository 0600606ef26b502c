/*
 * Compiles the code generated for a device's defaults and for four configurations set field by
 * field. Later configurations start from the one before, and each is refreshed before its check.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Zelbo01.h"
#include "tests/devices/Zelbo01Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Zelbo01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(CreateDevice("Zelbo01.h"), "Zelbo01", "SOP", Zelbo01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Zelbo01.h");
  if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped()) return;

  auto& d = static_cast<CDev_Zelbo01&>(f.dev());
  d.acompUse = d.acompInterrupt = d.acompInvert = true;
  d.adcUse = d.adcInterrupt = true;
  d.adcTrigger = 2;
  d.bit.use = d.bit.interrupt = true;
  d.buzzer.use = true;
  for (auto& e : d.extInts) e = {true, true, 2};
  // The two entries differ in their second flag, so both of its values are covered by one compile.
  d.opamp[0] = {true, true};
  d.opamp[1] = {true, false};
  d.spi.use = d.spi.master = d.spi.ssPin = true;
  d.spi.interrupt = 1;
  for (auto& t : d.timers) t.use = t.interrupt = true;
  d.timers[1].function = 2;
  d.timers[1].pwmPolarity = false;
  d.pwmMode[1] = 1;
  d.timers[2].inputSource = 1;
  d.wdt.use = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo01.h");

  d.clkFlag = true;
  d.timers[1].function = 1;
  d.timers[2].function = 1;
  d.wdt.action = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo01.h");

  // Clock mode 1 is compiled with timer 2 on function 2, then mode 6 with nothing else changed.
  d.clkFlag = false;
  d.clkMode = 1;
  d.timers[2].function = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo01.h");
  d.clkMode = 6;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo01.h");
}

}  // namespace
