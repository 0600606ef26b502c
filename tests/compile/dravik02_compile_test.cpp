/*
 * Compiles the code of a Dravik02 device in three successive states: as loaded, with its blocks
 * on, and with another clock source, timer mode and serial setup. The divider 0 and the interrupt
 * flags carry over into the last state.
 */
#include <gtest/gtest.h>

#include "devices/touch/Dravik02.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Dravik02Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Dravik02>(), "Dravik02", "SOP", DravikLibraryPins("dev_Dravik02"));
  f.Load();
  ExpectCurrentDeviceCompiles("Dravik02.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Dravik02&>(f.dev());
  d.bit = {true, true, 2};
  for (auto& e : d.extInt) e = {true, true, 4};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  d.timer.use = d.timer.interrupt = true;
  d.timer.mode = 1;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.clockDivider = 0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik02.h");

  d.clockSource = 1;
  d.i2c.i2cMaster = true;
  // The single timer can hold one mode at a time, so mode 1 is compiled in the round above and
  // mode 2 here.
  d.timer.mode = 2;
  d.timer.highFirst = true;
  d.uart.sync = true;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik02.h");
}

}  // namespace
