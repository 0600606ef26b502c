/*
 * Checks that one device's generated code compiles with its defaults, with a wide set of blocks
 * and interrupts on, and with a mixed set in which some are off again.
 */
#include <gtest/gtest.h>

#include "devices/touch/Dravik06.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Dravik06Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Dravik06>(), "Dravik06", "SOP", DravikLibraryPins("dev_Dravik06"));
  f.Load();
  ExpectCurrentDeviceCompiles("Dravik06.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Dravik06&>(f.dev());
  d.adc = {true, true, true, 5, 2};
  d.bit = {true, true, 5};
  d.buzzers[0] = {true, 2000.0, 0, 0};
  d.buzzers[1] = {true, 4000.0, 0, 0};
  d.frcUse = d.frcInterrupt = true;
  d.i2c.i2cUse = d.i2c.i2cInterrupt = d.i2c.i2cMaster = true;
  for (auto& t : d.timers) t.use = t.interrupt = true;
  // Timer 0 keeps its loaded mode here and gets mode 2 only in the last set, while timers 1 and 2
  // have modes 2 and 1 in both.
  d.timers[1].mode = 2;
  d.timers[1].highFirst = true;
  d.timers[2].mode = 1;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.uart.parity = 1;
  d.uart.stopBits = 2;
  d.wdt.use = true;
  d.pciMask[0] = 0x11;
  d.pciMask[1] = 0x08;
  d.clockDivider = 0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik06.h");

  d.clockSource = 1;
  d.clockDivider = 3;
  d.adc.rightAlign = false;
  d.adc.trigger = 0;
  // Buzzer 1 stays on at 4000.0 without buzzer 0, and the UART below keeps its transmit interrupt
  // without the receive one.
  d.buzzers[0].buzUse = false;
  d.i2c.i2cMaster = d.i2c.i2cInterrupt = false;
  d.timers[0].mode = 2;
  d.uart.sync = true;
  d.uart.rxInterrupt = false;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Dravik06.h");
}

}  // namespace
