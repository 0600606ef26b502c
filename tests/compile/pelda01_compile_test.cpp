/*
 * Generates and compiles one device's project three times: at its defaults, with most peripherals
 * and interrupts on, and with both timer functions back at 0. Each round edits the device's
 * fields, calls Refresh and then compiles, building on the round before.
 */
#include <gtest/gtest.h>

#include "devices/early/Pelda01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Pelda01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Pelda01>(), "Pelda01", "SOP", Pelda01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Pelda01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Pelda01&>(f.dev());
  d.clkMode = 3;
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 5;
  d.bodUse = d.bodInterrupt = d.bodDebounce = d.lvrOff = true;
  for (auto& e : d.extInt) e = {true, true, 2};
  for (auto& t : d.timers) t.use = t.interrupt = true;
  d.timers[0].function = 2;
  d.timers[0].highFirst = true;
  d.timers[1].function = 1;
  d.timers[1].trigger = 4;
  d.wdt.reset = false;
  d.pciMask = 0xFF;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Pelda01.h");

  // The rest carries over: timer 1 keeps trigger 4 under its new function, and timer 0 keeps
  // highFirst.
  d.timers[0].function = 0;
  d.timers[0].trigger = 2;
  d.timers[1].function = 0;
  d.wdt.use = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Pelda01.h");
}

}  // namespace
