/*
 * Compiles the generated project of one device at its defaults, then with its peripherals switched
 * on, then with another clock source and timers on external input. Edits go straight into the
 * device's fields, and Refresh runs between them and each compile.
 */
#include <gtest/gtest.h>

#include "devices/early/Quist01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Quist01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Quist01>(), "Quist01", "LQFP", Quist01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Quist01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& b = static_cast<CDev_Quist01&>(f.dev());
  b.clockSource = 2;
  b.pllIndex = 16;
  b.adc.use = b.adc.interrupt = true;
  b.bitUse = b.bitInterrupt = true;
  b.buzzer.buzUse = true;
  for (auto& e : b.extInt) e = {true, true, 3};
  b.i2c.use = b.i2c.interrupt = b.i2c.master = true;
  // The values are matched to the members by position, so a reordered or inserted member silently
  // changes what is tested.
  for (auto& s : b.spi) s = {true, true, true, true, 1, 1, true, true, true};
  for (int n = 0; n < 6; ++n) {
    b.timer[n].use = b.timer[n].interrupt = true;
    // Timers 0 to 5 get functions 1, 1, 2, 0, 1, 2, so one compile covers all three values.
    b.timer[n].function = n == 0 ? 1 : n % 3;
  }
  for (auto& u : b.uart) {
    u.use = u.rxInterrupt = u.txInterrupt = true;
    u.dataBits = 9;
  }
  b.wdt.wdtUse = true;
  b.wt.use = b.wt.interrupt = true;
  b.pciEnableP0 = 0x11;
  b.pciEnableP7 = 0x80;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Quist01.h");

  b.clockSource = 0;
  b.intFreqIndex = 3;
  b.timer[0].bit16 = true;
  b.timer[0].externalInput = true;
  b.timer[1].function = 0;
  b.timer[1].externalInput = true;
  b.timer[3].externalInput = true;
  b.timer[3].function = 0;
  b.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Quist01.h");
}

}  // namespace
