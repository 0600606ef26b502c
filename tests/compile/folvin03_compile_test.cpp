/*
 * Compiles one device's generated code three times: with its defaults, with the I2C and a wide set
 * of other blocks on, and with the UART in place of the I2C.
 */
#include <gtest/gtest.h>

#include "devices/folvin1/Folvin03.h"
#include "tests/devices/Folvin03Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

TEST(Folvin03Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin03>(), "Folvin03", "SOP", Folvin03TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin03.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin03&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 7;
  d.bit.use = d.bit.interrupt = d.bit.wdtrc = true;
  d.bodEnable = d.bodInterrupt = true;
  // The last value is 0, 1 and 2 in turn, so each external interrupt is compiled with a different
  // choice.
  for (int n = 0; n < 3; ++n) d.extInts[n] = {true, true, n};
  d.i2cUse = d.i2cInterrupt = d.i2cMaster = true;
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    d.timers[n].mode = n % 3;
  }
  d.wdt.use = true;
  d.zeroCross[0] = {{true, true, 4}, 3, false};
  d.zeroCross[1] = {{true, true, 2}, 0, true};
  d.pciMask = 0xFF;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin03.h");

  // The UART instead of the I2C slave.
  d.i2cUse = false;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  // Timer 1 still has mode 1 from the loop above, now with another trigger source.
  d.timers[1].triggerSource = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin03.h");
}

}  // namespace
