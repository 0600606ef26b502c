/*
 * Compiles the generated code of one device with its defaults and two sets of edits, allowing one
 * compiler warning. The second set starts from the first: it switches off two I2C blocks and one
 * SPI block, turns two more UARTs on and changes the clock source, while the LCD, DAC and PWM
 * settings stay as they were.
 */
#include <gtest/gtest.h>

#include "devices/folvin2/Folvin08.h"
#include "tests/devices/Folvin08Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Timer 8's flags are cleared by writing the complement ("T8ISR = ~0x80;"): an int constant stored
// into an 8-bit register, which Keil C51 accepts as it stands (SDCC warning 158).
constexpr int kIntConstantInByte = 158;

// The allowed warning goes in as an argument of each check, so a check added here has to list it
// as well.
TEST(Folvin08Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin08>(), "Folvin08", "LQFP", Folvin08TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin08.h", {kIntConstantInByte});
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin08&>(f.dev());
  d.clockSource = 2;
  d.adc.use = d.adc.interrupt = true;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.bod.bodResetLevel = 5;
  d.bod.bodIndicatorLevel = 3;
  d.buzzer.use = true;
  d.dac.use = d.dac.interrupt = true;
  for (auto& e : d.extInt) e = {true, true, 1};
  d.fadpcm.use = true;
  d.fadpcm.control = 0xC3;
  d.fadpcm.voiceControl = 0xC0;
  d.i2c[0].use = d.i2c[0].interrupt = d.i2c[0].master = true;
  d.i2c[1].use = true;
  d.spi[1].use = true;
  d.spi[1].interrupt = 3;
  d.spi[1].ssPin = true;
  d.spi[2].use = d.spi[3].use = true;
  d.spi[2].interrupt = 7;
  d.spi[3].interrupt = 1;
  d.spi[2].master = d.spi[2].ssPin = true;
  d.pwm.use = d.pwm.overflowInt = d.pwm.emergencyStopInt = true;
  d.spOverflow.interrupt = d.spOverflow.watch16 = true;
  d.spOverflow.watchValue = 0x1234;
  for (int n = 0; n < 9; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    // The nine timers get functions 0, 1 and 2 three times over, which puts timer 7 at 1.
    d.timer[n].function = n == 7 ? 1 : n % 3;
  }
  // Timer 5 has the external input together with function 2; timer 7 gets it in the second set
  // with function 0.
  d.timer[5].extInput = true;
  d.timer[7].sixteenBit = false;
  d.pwmMode[4] = 1;
  // UARTs 0 and 1 stay untouched until the second set, where I2C 0 and SPI 1 go off.
  for (int n = 2; n < 5; ++n) d.uart[n].use = d.uart[n].rxInterrupt = d.uart[n].txInterrupt = true;
  d.uart[2].dataBits = 9;
  d.uart[2].stopBits = 2;
  d.wdt.use = true;
  d.sp_SFR0.values[0] = 1;
  d.watchTimer.use = d.watchTimer.interrupt = true;
  d.lcd.display = d.lcd.contrast = d.lcd.autoBias = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin08.h", {kIntConstantInByte});

  // The USI blocks as UARTs, timer 7 over 16 bits with its external input, the external clock.
  d.i2c[0].use = d.i2c[1].use = d.spi[1].use = false;
  d.uart[0].use = d.uart[1].use = d.uart[1].sync = true;
  d.timer[7].sixteenBit = d.timer[7].extInput = true;
  d.timer[7].function = 0;
  d.clockSource = 1;
  d.bod.bodLvrenMode = true;
  d.adc.align = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin08.h", {kIntConstantInByte});
}

}  // namespace
