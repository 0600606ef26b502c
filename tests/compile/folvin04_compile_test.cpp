/*
 * Compiles the generated code of one device as loaded and in two option sets. The second set
 * starts from the first and switches one I2C and one SPI off to turn two more UARTs on.
 */
#include <gtest/gtest.h>

#include "devices/folvin1/Folvin04.h"
#include "tests/devices/Folvin04Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

TEST(Folvin04Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin04>(), "Folvin04", "LQFP", Folvin04TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin04.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin04&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 6;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.buzzer.use = true;
  for (auto& e : d.extInt) e = {true, true, 2};
  d.i2c[0].use = d.i2c[0].interrupt = d.i2c[0].master = true;
  d.spi[1] = {true, 3, true, true, 1, 100000.0};
  d.spi[2].use = d.spi[3].use = true;
  d.spi[2].interrupt = d.spi[3].interrupt = 1;
  // The ten timers cycle through functions 0, 1 and 2, so timer 1 has function 1, timer 8 function
  // 2 and timer 9 function 0.
  for (int n = 0; n < 10; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].function = n % 3;
  }
  d.pwmMode[5] = 1;
  // UARTs 0 and 1 are left alone until I2C 0 and SPI 1 are switched off in the second set.
  for (int n = 2; n < 5; ++n) d.uart[n].use = d.uart[n].rxInterrupt = d.uart[n].txInterrupt = true;
  d.uart[4].dataBits = 9;
  d.wdt.use = true;
  d.sp_SFR0.values[0] = 1;
  d.watchTimer.use = d.watchTimer.interrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin04.h");

  // The USI blocks as UARTs, external timer inputs and the external clock.
  d.i2c[0].use = d.spi[1].use = false;
  d.uart[0].use = d.uart[1].use = d.uart[1].sync = true;
  d.timer[1].extInput = d.timer[8].extInput = true;
  d.timer[1].function = d.timer[8].function = 0;
  d.clkFlag = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin04.h");
}

}  // namespace
