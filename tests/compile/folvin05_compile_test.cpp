#include <gtest/gtest.h>

#include "devices/folvin1/Folvin05.h"
#include "tests/devices/Folvin05Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Timer 8's flags are cleared by writing the complement ("T8ISR = ~0x80;"): an int constant stored
// into an 8-bit register, which Keil C51 accepts as it stands (SDCC warning 158).
constexpr int kIntConstantInByte = 158;

TEST(Folvin05Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin05>(), "Folvin05", "LQFP", Folvin05TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin05.h", {kIntConstantInByte});
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin05&>(f.dev());
  d.clockSource = 2;
  d.adc.use = d.adc.interrupt = true;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.bod.bodResetLevel = 5;
  d.bod.bodIndicatorLevel = 3;
  d.buzzer.use = true;
  d.dac.use = d.dac.interrupt = true;
  for (auto& e : d.extInt) e = {true, true, 1};
  d.fadpcm = {true, 0xC3, 0xC0};
  d.i2c[0].use = d.i2c[0].interrupt = d.i2c[0].master = true;
  d.spi[1].use = true;
  d.spi[1].interrupt = 3;
  d.spi[2].use = d.spi[3].use = true;
  d.spi[2].interrupt = 7;
  d.spi[3].interrupt = 1;
  d.pwm.use = d.pwm.overflowInt = d.pwm.emergencyStopInt = true;
  d.spOverflow = {true, true, 0x1234};
  for (int n = 0; n < 9; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].function = n == 7 ? 1 : n % 3;
  }
  d.timer[7].sixteenBit = false;
  d.pwmMode[4] = 1;
  for (int n = 2; n < 5; ++n) d.uart[n].use = d.uart[n].rxInterrupt = d.uart[n].txInterrupt = true;
  d.wdt.use = true;
  d.sp_SFR0.values[0] = 1;
  d.watchTimer.use = d.watchTimer.interrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin05.h", {kIntConstantInByte});

  // The USI blocks as UARTs, timer 7 over 16 bits with its external input, the external clock.
  d.i2c[0].use = d.spi[1].use = false;
  d.uart[0].use = d.uart[1].use = d.uart[1].sync = true;
  d.timer[7].sixteenBit = d.timer[7].extInput = true;
  d.timer[7].function = 0;
  d.clockSource = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin05.h", {kIntConstantInByte});
}

}  // namespace
