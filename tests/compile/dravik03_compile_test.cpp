/*
 * Generates and compiles the code of one device three times: as loaded, after a broad set of
 * options is switched on, and after a few of them are changed again. The edits add up, so the last
 * compile keeps every setting it doesn't overwrite.
 */
#include <gtest/gtest.h>

#include "devices/touch/Dravik03.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Dravik03Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Dravik03>(), "Dravik03", "SOP", DravikLibraryPins("dev_Dravik03"));
  f.Load();
  ExpectCurrentDeviceCompiles("Dravik03.h");
  // A fatal assertion or a skip inside a helper ends only that helper, so the test has to stop
  // itself here.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Dravik03&>(f.dev());
  d.bit = {true, true, 5};
  for (auto& e : d.extInt) e = {true, true, 4};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  for (int n = 0; n < 2; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].mode = n + 1;
    d.timer[n].highFirst = true;
  }
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.uart.parity = 1;
  d.wdt.use = true;
  d.clockDivider = 3;
  d.stop1Reduce = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik03.h");

  d.clockSource = 1;
  d.i2c.i2cMaster = true;
  d.timer[0].mode = 0;
  d.uart.sync = true;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik03.h");
}

}  // namespace
