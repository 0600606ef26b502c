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
  d.blocks.bit = {.use = true, .interrupt = true, .period = 1.0, .ringOsc = true};
  d.blocks.bod.interrupt = true;
  for (auto& e : d.blocks.extInt) e = {true, true, 3, 15};
  d.blocks.i2c.i2cUse = d.blocks.i2c.i2cInterrupt = d.blocks.i2c.i2cMaster = true;
  d.blocks.irc.use = d.blocks.irc.irAmp = true;
  d.blocks.irc.interruptEdge = 3;
  d.blocks.key.interrupt = true;
  d.blocks.key.highLevels = 0x0F;
  d.blocks.rem.use = d.blocks.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.blocks.timer[n].use = d.blocks.timer[n].interrupt = true;
    d.blocks.timer[n].function = n == 1 || n == 3 ? 2 : 1;
  }
  d.blocks.uart.use = d.blocks.uart.rxInterrupt = d.blocks.uart.txInterrupt = true;
  d.blocks.uart.dataBits = 9;
  d.blocks.wdt.use = true;
  d.blocks.wt.use = d.blocks.wt.interrupt = true;
  d.blocks.pinChangeMask = 0x81;
  d.blocks.bpc[0] = 0x0F;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar01.h", keilAccepts);

  d.clk.external = false;
  d.clk.divider = 1;
  d.blocks.timer[0].sixteenBit = true;
  d.blocks.timer[0].inputSource = 1;
  d.blocks.timer[0].function = 0;
  d.blocks.timer[1].function = 1;
  d.blocks.timer[2].inputSource = 2;
  d.blocks.timer[3].function = 0;
  d.blocks.i2c.i2cMaster = false;
  d.blocks.irc.use = false;
  d.blocks.uart.sync = true;
  d.blocks.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar01.h", keilAccepts);
}

}  // namespace
