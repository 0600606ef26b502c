/*
 * Compiles the code generated for a device's defaults and for five edited states. The first edit
 * switches peripherals on, and the rest walk through the clock sources while those peripherals
 * stay on.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Zelbo02.h"
#include "tests/devices/Zelbo02Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Zelbo02Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(CreateDevice("Zelbo02.h"), "Zelbo02", "SOP", Zelbo02TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Zelbo02.h");
  if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped()) return;

  auto& d = static_cast<CDev_Zelbo02&>(f.dev());
  d.adcUse = d.adcInterrupt = d.adcRefInternal = d.chopper0 = d.chopper1 = d.pgaEnable = true;
  d.bit.use = d.bit.interrupt = true;
  for (auto& e : d.extInts) e = {true, true, 2};
  d.lcdDisplay = d.lcdContrast = true;
  d.spi.use = d.spi.master = d.spi.ssPin = true;
  d.spi.interrupt = 1;
  for (auto& t : d.timers) t.use = t.interrupt = true;
  d.timers[1].function = 2;
  d.timers[1].pwmPolarity = false;
  d.pwmMode[1] = 1;
  d.timers[2].inputSource = 1;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = d.wt.use = d.wt.interrupt = true;
  d.sp_SFR0.values[0] = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo02.h");

  // Clock source 1 comes with a new timer 0 function and wdt action, and both stay in force for
  // the source changes that follow.
  d.clockSource = 1;
  d.timers[0].function = 1;
  d.wdt.action = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo02.h");

  d.clockSource = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo02.h");
  // Source 0 is compiled twice, with frequency index 0 and then 5, so only the index differs
  // between the last two checks.
  d.clockSource = 0;
  d.intFreqIndex = 0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo02.h");
  d.intFreqIndex = 5;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Zelbo02.h");
}

}  // namespace
