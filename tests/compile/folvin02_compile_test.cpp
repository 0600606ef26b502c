/*
 * Compiles the generated code of two parts that share one device class. Each test first checks the
 * defaults, then applies the shared helper that turns on a wide set of blocks; the first test goes
 * on to swap the SPI for the UART.
 */
#include <gtest/gtest.h>

#include "devices/folvin1/Folvin02.h"
#include "tests/devices/Folvin02Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Every block on, with its interrupts, in the configurations the device tests use.
void UseEverything(CDev_Folvin02& d, bool folvin02) {
  d.adc.use = d.adc.interrupt = true;
  // The ADC trigger is the one setting here that depends on the part.
  d.adc.trigger = folvin02 ? 7 : 6;
  d.bit.use = d.bit.interrupt = d.bit.wdtrc = true;
  d.bodEnable = d.bodInterrupt = d.bodInStop = true;
  for (int n = 0; n < 3; ++n) d.extInts[n] = {true, true, n + 3};
  d.spi.use = d.spi.interrupt = d.spi.master = d.spi.ssPin = d.spi.tx = d.spi.rx = true;
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // The four timers get modes 0, 1, 2 and 0, and timer 1 alone gets a trigger source other than
    // 0.
    d.timers[n].mode = n % 3;
    d.timers[n].triggerSource = n == 1 ? 4 : 0;
  }
  d.wdt.use = true;
  d.pciMask = 0x81;
}

TEST(Folvin02Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Folvin02>(), "Folvin02", "LQFP", Folvin02TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin02.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Folvin02&>(f.dev());
  UseEverything(d, true);
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin02.h");

  // The UART instead of the SPI, synchronous with nine data bits.
  d.spi.use = false;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = d.uart.sync = true;
  d.uart.dataBits = 9;
  d.wdt.reset = true;
  d.adc.align = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin02.h");
}

TEST(Folvin02Compile, Folvin01Part) {
  auto dev = std::make_unique<CDev_Folvin02>();
  // The variant is chosen while dev still owns the object; after the move below dev is null and
  // the device is reached through f.dev().
  dev->SetPartVariant(0);
  DeviceFixture f(std::move(dev), "Folvin01", "SOP", Folvin01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Folvin01.h");
  if (HasFatalFailure() || IsSkipped()) return;
  UseEverything(static_cast<CDev_Folvin02&>(f.dev()), false);
  f.Refresh();
  ExpectCurrentDeviceCompiles("Folvin01.h");
}

}  // namespace
