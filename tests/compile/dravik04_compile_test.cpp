/*
 * Takes one device through three compiles, the loaded defaults and two sets of edits written
 * straight into its fields, with a refresh between each set and its compile.
 */
#include <gtest/gtest.h>

#include "devices/touch/Dravik04.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Dravik04Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Dravik04>(), "Dravik04", "SOP", DravikLibraryPins("dev_Dravik04"));
  f.Load();
  ExpectCurrentDeviceCompiles("Dravik04.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Dravik04&>(f.dev());
  d.bit = {true, true, 5};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  d.timer.use = d.timer.interrupt = true;
  d.timer.mode = 2;
  d.timer.highFirst = true;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.pciMask[0] = 0x11;
  d.pciMask[1] = 0x80;
  d.clockDivider = 3;
  d.stop1Reduce = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik04.h");

  // The fields not named here keep their earlier values: the divider stays 3 under the new clock
  // source, and the UART stays at 9 data bits when it turns synchronous.
  d.clockSource = 1;
  d.i2c.i2cMaster = true;
  d.timer.mode = 1;
  d.uart.sync = true;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik04.h");
}

}  // namespace
