#include <gtest/gtest.h>

#include "devices/tavel1/Tavel02.h"
#include "tests/devices/Tavel02Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

std::unique_ptr<CDev_Tavel02> MakeDevice() {
  auto d = std::make_unique<CDev_Tavel02>();
  d->InitDefaults();
  d->InitVectorTable();
  return d;
}

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Tavel02Compile, DefaultsAndTestedConfigurations) {
  auto dev = MakeDevice();
  CDev_Tavel02& d = *dev;
  DeviceFixture f(std::move(dev), "Tavel02", "LQFP", Tavel02TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Tavel02.h");
  if (HasFatalFailure() || IsSkipped()) return;

  // Every block in use with its interrupt, the PLL clock, Timer1 as PWM.
  d.clockSource = 2;
  d.pllIndex = 12;
  d.adc = {true, true, 8, 7};
  d.bit = {true, true, 5};
  d.buzzer.buzUse = true;
  for (auto& e : d.extInt) e = {true, true, 4};
  for (auto& c : d.i2c) c.use = c.interrupt = true;
  d.i2c[0].master = true;
  d.spi.use = d.spi.interrupt = d.spi.master = d.spi.ssPin = d.spi.tx = d.spi.rx = true;
  for (int t = 0; t < 5; ++t) {
    d.timer[t].use = d.timer[t].interrupt = true;
    d.timer[t].function = t == 0 ? 0 : (t == 3 ? 1 : 2);
  }
  for (auto& u : d.uart) u.use = u.rxInterrupt = u.txInterrupt = true;
  d.uart[1].sync = true;
  d.uart[1].dataBits = 9;
  d.wdt.wdtUse = true;
  d.wt = {true, true, 3, 1, 0x40};
  d.extLvi = {true, true, 2};
  d.ir.use = d.ir.interrupt = d.ir.wakeUp = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel02.h");
  if (HasFatalFailure()) return;

  // Timer0 joined into 16 bits on its external input, capture on Timer2, external clock.
  d.clockSource = 1;
  d.timer[0].sixteenBit = d.timer[0].extInput = true;
  d.timer[0].tdr = 0x1234;
  d.timer[2].function = 1;
  d.timer[2].extInput = true;
  d.wdt.wdtReset = true;
  d.ir.subClock = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel02.h");
}

}  // namespace
