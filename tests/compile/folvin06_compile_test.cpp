/*
 * Compiles one device's generated code with its defaults, with a wide set of blocks on, and once
 * more after the UART takes the place of the I2C.
 */
#include <gtest/gtest.h>

#include "devices/folvin1/Folvin06.h"
#include "tests/devices/Folvin06Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

TEST(Folvin06Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin06>(), "Folvin06", "SOP", Folvin06TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin06.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin06&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 6;
  d.bit.use = d.bit.interrupt = true;
  d.bodEnable = d.bodInterrupt = true;
  for (int n = 0; n < 5; ++n) d.comparators[n] = {true, true, n};
  // The last value counts down here, 5, 4 and 3, while for the comparators it counts up from 0 to
  // 4.
  for (int n = 0; n < 3; ++n) d.extInts[n] = {true, true, 5 - n};
  d.i2cUse = d.i2cInterrupt = d.i2cMaster = true;
  d.ppgUse = d.ppgCaptureMode = d.ppgInterrupt = d.ppgAtpInterrupt = d.ppgAtpMaxInterrupt = true;
  d.ppgPeriodMs = 1.0;
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // The modes run 0, 1, 2, 0, and timer 3 is the only one given input source 1.
    d.timers[n].mode = n % 3;
    d.timers[n].inputSource = n == 3 ? 1 : 0;
  }
  d.wdt.use = true;
  d.pciMask = 0x0F;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin06.h");

  // The UART instead of the I2C slave.
  d.i2cUse = false;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  // The PPG stays on with its interrupts and period; only the capture mode goes.
  d.ppgCaptureMode = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin06.h");
}

}  // namespace
