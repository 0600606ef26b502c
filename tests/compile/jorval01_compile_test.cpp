/*
 * Compiles the code for one device as loaded, then again after each of three batches of settings
 * edits. The edits go straight into the device the fixture holds, with Refresh between a batch and
 * its check. Nothing is reset, so each batch builds on the earlier ones.
 */
#include <gtest/gtest.h>

#include "devices/hastel_jorval/Jorval01.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Jorval01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Jorval01>(), "Jorval01", "LQFP", SampleLibraryPins("dev_Jorval01", "Jorval01"));
  f.Load();
  ExpectCurrentDeviceCompiles("Jorval01.h");
  // A fatal failure or skip raised inside the helper returns only from the helper, so the test has
  // to look for it here.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Jorval01&>(f.dev());
  d.adc = {true, true, true, 4, 3};
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.bod = {true, true, 5, 1};
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 2000.0;
  for (auto& e : d.ext.extInt) e = {true, true, 2};
  for (int n = 0; n < 6; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // Gives 0, 1, 2, 0, 1, 2 over the six timers.
    d.timers[n].function = n % 3;
    d.pwmMode[n] = 1;
  }
  d.usiTarget[0] = 1;
  d.usiTarget[1] = 3;
  d.i2c[0].interrupt = d.i2c[0].master = true;
  d.uart[1].rxInterrupt = d.uart[1].txInterrupt = true;
  d.uart[1].dataBits = 9;
  d.usart2Target = 2;
  d.uart[2].rxInterrupt = d.uart[2].txInterrupt = true;
  d.wdt.wdtUse = d.wt.wtUse = d.wt.wtInterrupt = true;
  d.sp_SFR0.values[0] = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval01.h");

  d.clock.clockSource = 2;
  for (int n = 0; n < 6; ++n) {
    d.timers[n].function = 1;
    d.timers[n].externalInput = true;
  }
  d.usiTarget[0] = 2;
  d.usiTarget[1] = 1;
  d.spi[0].interruptSource = 3;
  d.spi[0].ssPin = true;
  d.usart2Target = 1;
  d.spi[2].interruptSource = 3;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval01.h");

  // Over the three batches usiTarget[0] takes 1, 2, 3 and usiTarget[1] takes 3, 1, 2, so they
  // differ at every check.
  d.clock.clockSource = 1;
  d.bit.bitUseLsirc = true;
  d.usiTarget[0] = 3;
  d.usiTarget[1] = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval01.h");
}

}  // namespace
