/*
 * Compiles generated code for a device's defaults, for a state with many blocks in use, and for
 * that same state on another clock source with bit16 set on timer 0.
 */
#include <gtest/gtest.h>

#include "devices/tavel3/Vaskel01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Vaskel01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Vaskel01>(), "Vaskel01", "LQFP", Vaskel01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Vaskel01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& b = static_cast<CDev_Vaskel01&>(f.dev());
  b.clockSource = 2;
  b.pllIndex = 8;
  b.adc.use = b.adc.interrupt = true;
  // The third value runs from 0 to 5, then is 0 and 1 for the last two entries.
  for (int n = 0; n < 8; ++n) b.extInt[n] = {true, true, n % 6};
  // Filled by position, so a reordered field list would shift these values.
  b.spi[1] = {true, true, true, true, 1, 1, false, true, true, true};
  for (int n = 0; n < 6; ++n) {
    b.timer[n].use = b.timer[n].interrupt = true;
    // Timers 0 to 5 get functions 1, 1, 2, 0, 1 and 2.
    b.timer[n].function = n == 0 ? 1 : n % 3;
  }
  for (auto& u : b.uart) u.use = u.rxInterrupt = true;
  b.wdt.wdtUse = b.wt.use = true;
  b.pciEnableP0 = b.pciEnableP7 = 0x01;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Vaskel01.h");

  b.clockSource = 0;
  b.intFreqIndex = 0;
  b.timer[0].bit16 = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Vaskel01.h");
}

}  // namespace
