/*
 * Compiles the code generated for one device at its defaults and after two rounds of edits. Fields
 * are set directly on the device object, so each round ends with Refresh before the next compile.
 * The rounds add up: a field not reset keeps its earlier value.
 */
#include <gtest/gtest.h>

#include "devices/early/Orvan01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Orvan01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Orvan01>(), "Orvan01", "SOP", Orvan01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Orvan01.h");
  // A fatal failure or skip inside the helper returns only from the helper, so the test has to
  // stop itself.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Orvan01&>(f.dev());
  d.clkMode = 3;
  d.adcUse = d.adcInterrupt = true;
  for (auto& e : d.extInt) e = {true, true, 2};
  d.i2c.use = d.i2c.interrupt = d.i2c.master = true;
  d.spiSlave.use = d.spiSlave.interrupt = d.spiMaster.use = d.spiMaster.interrupt = true;
  d.spiSlave.con = d.spiMaster.con2 = 0xFE;
  for (auto& t : d.timers) t.use = t.interrupt = true;
  d.timers[0].function = 1;
  d.timers[0].trigger = 1;
  d.timers[1].function = 2;
  d.wdt.use = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Orvan01.h");

  d.i2c.master = false;
  d.timers[1].function = 0;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Orvan01.h");
}

}  // namespace
