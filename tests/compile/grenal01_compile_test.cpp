/*
 * Compiles one device's generated code in four states: the loaded defaults and three sets of edits
 * that build on each other. The timers change the most, in function, width and input, from one
 * compile to the next.
 */
#include <gtest/gtest.h>

#include "devices/folvin2/Grenal01.h"
#include "tests/devices/Grenal01Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Grenal01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Grenal01>(), "Grenal01", "SOP", Grenal01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Grenal01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Grenal01&>(f.dev());
  d.clkMode = 1;
  d.acomp.use = d.acomp.interrupt = d.acomp.outputPort = true;
  d.acomp.event = 2;
  d.adc.use = d.adc.interrupt = d.adc.muxOut = true;
  d.adc.trigger = 8;
  d.bitUse = d.bitInterrupt = true;
  d.buzzer.use = true;
  d.buzzer.frequencyHz = 2000;
  // With n % 6 the eight inputs get 0 to 5 and then 0 and 1 again, so the value never goes past 5.
  for (int n = 0; n < 8; ++n) d.extInt[n] = {true, true, n % 6};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  d.spi.use = d.spi.interrupt = d.spi.master = d.spi.ssPin = d.spi.tx = d.spi.rx = true;
  d.spi.speed = 3;
  // Timer 1 is not touched while timer 0 has bit16 set; it is switched on only in the next set,
  // together with the clearing of that flag.
  d.timer[0].use = d.timer[0].interrupt = true;
  d.timer[0].bit16 = true;
  d.timer[0].function = 1;
  d.timer[2].use = d.timer[2].interrupt = true;
  d.timer[3].use = d.timer[3].interrupt = true;
  d.timer[3].function = 2;
  d.timer[4].use = d.timer[4].interrupt = true;
  d.timer[4].periodMs = 100.0;
  for (auto& u : d.uart) {
    u.use = u.rxInterrupt = u.txInterrupt = true;
    u.dataBits = 9;
  }
  d.uart[1].sync = true;
  d.wdt.use = d.wdt.interrupt = true;
  d.wt.use = d.wt.interrupt = true;
  d.pciMask = 0x81;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Grenal01.h");

  // Timer1 in each function, with Timer0 apart; the external clock; an I2C master.
  d.clkFlag = true;
  d.i2c.i2cMaster = true;
  d.timer[0].bit16 = false;
  d.timer[0].externalInput = true;
  d.timer[1].use = d.timer[1].interrupt = true;
  d.timer[1].function = 2;
  d.timer[2].function = 1;
  d.timer[3].function = 0;
  d.timer[3].externalInput = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Grenal01.h");
  // Timer 1 goes from function 2 to function 1 with its external input; of the other timers only
  // timer 4 changes.
  d.timer[1].function = 1;
  d.timer[1].externalInput = true;
  d.timer[4].function = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Grenal01.h");
}

}  // namespace
