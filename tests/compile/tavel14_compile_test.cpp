#include <gtest/gtest.h>

#include "devices/tavel3/Tavel14.h"
#include "tests/devices/Tavel14Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// "T8ISR = ~0x80;" (the Timer8 routine's flag lines, kept as the part writes them) stores an int
// constant into an 8-bit register: Keil C51 accepts it, SDCC warns (158).
const std::initializer_list<int> kAllowed = {158};

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Tavel14Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Tavel14>(), "Tavel14", "LQFP", Tavel14TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Tavel14.h", kAllowed);
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Tavel14&>(f.dev());
  d.adcUse = d.adcInterrupt = true;
  d.bitUse = d.bitInterrupt = true;
  d.buzUse = true;
  for (auto& e : d.extInts) e = {true, true, 1};
  d.i2cs[0].use = d.i2cs[0].interrupt = true;
  d.spis[1].use = true;
  d.spis[1].interrupt = 3;
  d.spis[2].use = d.spis[3].use = true;
  d.spis[2].interrupt = d.spis[3].interrupt = 1;
  d.spis[3].master = true;
  d.spi3vInput[0] = true;
  d.lcdDisplay = true;
  d.pwmOut.use = d.pwmOut.emergencyStopInt = d.pwmOut.shotStopInt = true;
  for (int n = 0; n < 9; ++n) d.timers[n].use = d.timers[n].interrupt = true;
  d.timers[0].function = 2;
  d.timers[1].function = 1;
  d.timers[2].extInput = true;
  d.timers[3].function = 2;
  d.pwmMode[3] = 1;
  d.timers[4].function = 1;
  d.timers[5].extInput = true;
  d.timers[8].function = 2;
  for (int n = 2; n < 5; ++n) d.uarts[n].use = d.uarts[n].rxInterrupt = d.uarts[n].txInterrupt = true;
  d.uarts[2].dataBits = 9;
  d.wdtUse = true;
  d.sp_SFR0.values[0] = 1;
  d.wtUse = d.wtInterrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel14.h", kAllowed);

  d.clockSource = 2;
  d.pllIndex = 8;
  d.timers[7].sixteenBit = true;
  d.timers[7].function = 1;
  d.i2cs[0].master = true;
  d.uarts[1].use = d.uarts[1].rxInterrupt = true;
  d.uarts[1].sync = true;
  d.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel14.h", kAllowed);

  d.clockSource = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel14.h", kAllowed);
}

}  // namespace
