/*
 * Compiles one device's generated code as loaded and then in two option sets, where the second is
 * an edit of the first and not a fresh start.
 */
#include <gtest/gtest.h>

#include "devices/touch/Dravik05.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Dravik05Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Dravik05>(), "Dravik05", "SOP", DravikLibraryPins("dev_Dravik05"));
  f.Load();
  ExpectCurrentDeviceCompiles("Dravik05.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Dravik05&>(f.dev());
  d.adc = {true, true, true, 8, 3};
  d.bit = {true, true, 5};
  for (auto& e : d.extInt) e = {true, true, 4};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = d.i2c.i2cMaster = true;
  // Both timers and both UARTs are switched on in one pass; the timers get modes 1 and 2.
  for (int n = 0; n < 2; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].mode = n + 1;
    d.uart[n].use = d.uart[n].rxInterrupt = d.uart[n].txInterrupt = true;
  }
  d.uart[1].dataBits = 9;
  d.uart[1].parity = 2;
  d.wdt.use = true;
  d.clockDivider = 0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik05.h");

  d.clockSource = 1;
  d.i2c.i2cMaster = false;
  d.timer[0].mode = 2;
  d.uart[0].sync = true;
  // UART 1 goes off with its 9 data bits, parity and interrupt flags still set.
  d.uart[1].use = false;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik05.h");
}

}  // namespace
