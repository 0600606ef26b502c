/*
 * Compiles the code of a Dravik01 device as loaded, then with its blocks enabled, then with the
 * clock flag, the master roles and the watchdog reset changed. The last round adds to the one
 * before, so timers, ADC and interrupts stay on in it.
 */
#include <gtest/gtest.h>

#include "devices/touch/Dravik01.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Dravik01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Dravik01>(), "Dravik01", "SOP", DravikLibraryPins("dev_Dravik01"));
  f.Load();
  ExpectCurrentDeviceCompiles("Dravik01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Dravik01&>(f.dev());
  d.adc = {true, true, true, 5, 2};
  d.bit = {true, true, 3};
  for (auto& e : d.extInt) e = {true, true, 4};
  d.extLvd = {true, true, true, 4};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  d.spi = {true, true, true, true, 1, 3, true, true, true, true};
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    // Gives modes 0, 1, 2 and 0 for timers 0 to 3, so each of the three values is compiled in one
    // pass.
    d.timer[n].mode = n % 3;
    d.timer[n].highFirst = true;
  }
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.uart.stopBits = 2;
  d.uart.parity = 1;
  d.wdt.use = true;
  d.clkMode = 4;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik01.h");

  d.clkFlag = true;
  d.i2c.i2cMaster = true;
  d.spi.master = false;
  d.uart.sync = true;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik01.h");
}

}  // namespace
