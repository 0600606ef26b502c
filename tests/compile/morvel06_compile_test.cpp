/*
 * Compiles a Morvel06 device's code as loaded and after three batches of edits. The batches vary
 * the serial units: I2C is turned on, then swapped for SPI, then both are on together. Edits that
 * a later batch does not touch carry on to its check, such as sync on uarts[1].
 */
#include <gtest/gtest.h>

#include "devices/morvel_nistra/Morvel06.h"
#include "tests/devices/Morvel06Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Morvel06Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP", Morvel06LibraryPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Morvel06.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Morvel06&>(f.dev());
  d.touchIrc = true;
  d.adc.use = d.adc.interrupt = true;
  d.bitUse = d.bitInterrupt = true;
  d.bod.bodUse = d.bod.bodInterrupt = true;
  d.bod.bodDetectLevel = 3;
  d.buzzer.buzUse = true;
  for (auto& e : d.ext.extInt) e = {true, true, 2};
  d.ledSettings.flags[0] = d.ledSettings.flags[1] = true;
  for (int n = 0; n < 6; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // Gives 0, 1, 2, 0, 1, 2 over the six timers; the next batch sets them all to 1.
    d.timers[n].function = n % 3;
    d.pwmMode[n] = 1;
  }
  d.i2c.use = d.i2c.interrupt = d.i2c.master = true;
  // The values fill the members in declaration order, so reordering the struct would change what
  // each one sets.
  d.uarts[1] = {true, true, true, false, 9600.0, 2, 9, 2};
  d.wdt.wdtUse = d.wt.wtUse = d.wt.wtInterrupt = true;
  d.sp_SFR0.values[0] = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Morvel06.h");

  d.clockSource = 1;
  d.bitClockSource = 2;
  d.adc.align = true;
  d.i2c.use = false;
  d.spi.use = true;
  d.spi.interruptSource = 3;
  d.spi.master = d.spi.ssPin = true;
  for (int n = 0; n < 6; ++n) {
    d.timers[n].function = 1;
    d.timers[n].externalInput = true;
  }
  d.uarts[1].sync = true;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Morvel06.h");

  d.clockSource = 2;
  d.spi.use = false;
  d.uarts[0] = {true, true, true, false, 115200.0, 1, 8, 1};
  d.i2c.use = true;  // a file may hold all three; each init is written
  d.i2c.master = false;
  d.spi.use = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Morvel06.h");
}

}  // namespace
