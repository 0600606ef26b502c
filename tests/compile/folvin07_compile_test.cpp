/*
 * Compiles one device's generated code with the loaded defaults and two sets of edits, the second
 * laid over the first. The I2C, SPI and UART are on together in both sets, so none of them has to
 * give way to another.
 */
#include <gtest/gtest.h>

#include "devices/folvin2/Folvin07.h"
#include "tests/devices/Folvin07Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Folvin07Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin07>(), "Folvin07", "SOP", Folvin07TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin07.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin07&>(f.dev());
  d.adc.use = d.adc.interrupt = d.adc.align = true;
  d.adc.trigger = 3;
  d.bit.use = d.bit.interrupt = d.bit.wdtrc = true;
  d.bodInterrupt = true;
  d.bodLevel = 4;
  d.buzzer.use = true;
  d.buzzer.frequencyHz = 1000;
  for (auto& c : d.comp) c = {true, true, 5};
  d.extInt[0] = {true, true, 1};
  d.extInt[1] = {true, false, 3};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  d.ppgUse = d.ppgPwm = d.ppgCaptureMode = d.ppgInterrupt = d.ppgAtpInterrupt = true;
  d.ppgPeriodMs = 1.0;
  d.spi.use = d.spi.master = d.spi.ssPin = true;
  d.spi.interrupt = 3;
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    // The remainder gives modes 0, 1, 2 and 0; mode 3 is beyond its range and is set on timer 0 in
    // the second set.
    d.timer[n].mode = n % 3;
  }
  d.timer[3].inputSource = 2;
  d.timer[3].tdr = 0x1234;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.pciEnable = 0x05;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin07.h");

  d.i2c.i2cMaster = true;
  // The interrupt flag and level 4 set above stay in place while the enable flag goes off.
  d.bodEnable = false;
  d.wdt.reset = true;
  d.uart.sync = true;
  d.timer[0].mode = 3;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin07.h");
}

}  // namespace
