/*
 * Generates and compiles one device's project four times: at its defaults and after three rounds
 * of field edits. Each round calls Refresh before compiling and keeps whatever it does not
 * overwrite, so the order of the rounds is part of what is tested. The later rounds mainly move
 * the timers between 8-bit and 16-bit use, functions and external input.
 */
#include <gtest/gtest.h>

#include "devices/early/Quist02.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Quist02Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Quist02>(), "Quist02", "LQFP", Quist02TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Quist02.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Quist02&>(f.dev());
  d.clkMode = 1;
  d.acomp.use = d.acomp.interrupt = true;
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 3;
  d.bitUse = d.bitInterrupt = true;
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 2000;
  for (auto& e : d.extInt) e = {true, true, 4};
  d.i2c.use = d.i2c.interrupt = d.i2c.master = true;
  d.spi = {true, true, true, true, 1, 4, true, true, true, true};
  d.timer[0].use = d.timer[0].interrupt = true;
  d.timer[0].function = 1;
  d.timer[1].use = d.timer[1].interrupt = true;
  d.timer[1].function = 2;
  d.timer[2].use = d.timer[2].interrupt = d.timer[2].bit16 = true;
  d.timer[3].use = true;  // taken by the 16-bit Timer2
  d.timer[4].use = d.timer[4].interrupt = true;
  d.uart[0].use = d.uart[0].rxInterrupt = d.uart[0].txInterrupt = true;
  d.uart[0].dataBits = 9;
  d.uart[1].use = d.uart[1].sync = d.uart[1].rxInterrupt = true;
  d.wdt.wdtUse = true;
  d.wt.use = d.wt.interrupt = true;
  d.pciMask = 0x81;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Quist02.h");

  // Clearing bit16 on timer 2 releases timer 3, whose use flag is still set from the round before,
  // so its function 2 can now take effect.
  d.clkFlag = true;
  d.i2c.master = false;
  d.timer[0].bit16 = true;
  d.timer[0].externalInput = true;
  d.timer[0].function = 0;
  d.timer[2].bit16 = false;
  d.timer[3].function = 2;
  d.timer[3].highFirst = true;
  d.timer[4].function = 1;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Quist02.h");

  // Timer 0 leaves 16-bit mode but keeps externalInput, and timer 3 goes from function 2 to 1 with
  // highFirst still set.
  d.timer[0].bit16 = false;
  d.timer[1].function = 0;
  d.timer[1].externalInput = true;
  d.timer[3].function = 1;
  d.timer[3].externalInput = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Quist02.h");
}

}  // namespace
