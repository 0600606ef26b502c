/*
 * Generates and compiles code for one device in three states: as loaded, with its blocks and
 * interrupts switched on, and with the clock flag changed. The device is edited in place, so the
 * last state still holds the settings of the second.
 */
#include <gtest/gtest.h>

#include "devices/early/Selmo01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Selmo01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Selmo01>(), "Selmo01", "SOP", Selmo01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Selmo01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Selmo01&>(f.dev());
  d.clkMode = 4;
  d.bitUse = d.bitInterrupt = true;
  for (auto& e : d.extInt) e = {true, true, 5};
  d.i2c.use = d.i2c.interrupt = d.i2c.master = true;
  d.spi.use = d.spi.interrupt = d.spi.master = d.spi.ssPin = d.spi.tx = d.spi.rx = true;
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // Timers 0 to 3 get the functions 0, 1, 2 and 0.
    d.timers[n].function = n % 3;
  }
  d.wdt.wdtUse = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Selmo01.h");

  d.clkFlag = true;
  d.i2c.master = false;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Selmo01.h");
}

}  // namespace
