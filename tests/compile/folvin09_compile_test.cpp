/*
 * Compiles one device's generated code as loaded, with a wide set of blocks and interrupts on, and
 * after a few later changes to that set.
 */
#include <gtest/gtest.h>

#include "devices/folvin2/Folvin09.h"
#include "tests/devices/Folvin09Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Folvin09Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin09>(), "Folvin09", "LQFP", Folvin09TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin09.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin09&>(f.dev());
  d.adc.use = d.adc.interrupt = d.adc.align = true;
  d.adc.trigger = 3;
  d.bit.use = d.bit.interrupt = true;
  d.bodEnable = d.bodInterrupt = d.lvrDisable = true;
  for (auto& e : d.extInts) e = {true, true, 5};
  for (int n = 0; n < 3; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    // The index is the mode, so the three timers cover 0, 1 and 2.
    d.timer[n].mode = n;
  }
  d.timer[1].triggerSource = 3;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.pciMask = 0x05;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin09.h");

  // The non-zero trigger source moves to timer 0, and timer 1 goes from 3 to 0; their modes stay 0
  // and 1.
  d.timer[0].triggerSource = 1;
  d.timer[1].triggerSource = 0;
  d.wdt.reset = true;
  d.uart.sync = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin09.h");
}

}  // namespace
