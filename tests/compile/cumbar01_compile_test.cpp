#include <gtest/gtest.h>

#include "devices/remote/Cumbar01.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Cumbar01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Cumbar01>(), "Cumbar01", "SOP", Cumbar01TestPins());
  f.Load();
  // UART_write and UART_read keep the channel argument of the family's two-channel parts and do
  // not read it on this single-UART part; Keil C51 takes an unused argument as it stands.
  const std::initializer_list<int> keilAccepts = {85};
  ExpectCurrentDeviceCompiles("Cumbar01.h", keilAccepts);
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Cumbar01&>(f.dev());
  for (int k : {1, 2, 3, 4}) d.GetPin(k)->selectedFunction = 2;  // KS0..KS3
  d.clk.external = true;
  d.bit = {.use = true, .interrupt = true, .period = 1.0, .ringOsc = true};
  d.bod.interrupt = true;
  for (auto& e : d.extInt) e = {true, true, 3, 15};
  d.i2c.use = d.i2c.interrupt = d.i2c.master = true;
  d.irc.use = d.irc.irAmp = true;
  d.irc.interruptEdge = 3;
  d.key.interrupt = true;
  d.key.highLevels = 0x0F;
  d.rem.use = d.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].function = n == 1 || n == 3 ? 2 : 1;
  }
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.use = true;
  d.wt.use = d.wt.interrupt = true;
  d.pinChangeMask = 0x81;
  d.bpc[0] = 0x0F;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar01.h", keilAccepts);

  d.clk.external = false;
  d.clk.divider = 1;
  d.timer[0].sixteenBit = true;
  d.timer[0].inputSource = 1;
  d.timer[0].function = 0;
  d.timer[1].function = 1;
  d.timer[2].inputSource = 2;
  d.timer[3].function = 0;
  d.i2c.master = false;
  d.irc.use = false;
  d.uart.synchronous = true;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar01.h", keilAccepts);
}

}  // namespace
