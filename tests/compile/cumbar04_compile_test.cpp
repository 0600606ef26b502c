/*
 * Checks that the code for a Cumbar04 device compiles in three states, each built on the one
 * before: the loaded defaults, a broad set of enabled blocks, then a variation of that set.
 * Because nothing is reset between rounds, the order of the assignments decides what the last
 * check covers.
 */
#include <gtest/gtest.h>

#include "devices/remote/Cumbar04.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Cumbar04Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Cumbar04>(), "Cumbar04", "SSOP", Cumbar04TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Cumbar04.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Cumbar04&>(f.dev());
  for (int k : {1, 10}) d.GetPin(k)->selectedFunction = 1;  // KS0, KS9
  d.clkFlag = true;
  d.clkMode = 3;
  d.blocks.bit = {true, true, 1.0};
  d.blocks.bod.interrupt = true;
  // The last value falls as n rises, from 15 for entry 0 to 10 for entry 5, so no two entries
  // share it.
  for (int n = 0; n < 6; ++n) d.blocks.extInt[n] = {true, true, 3, 15 - n};
  d.blocks.i2c.i2cUse = d.blocks.i2c.i2cInterrupt = d.blocks.i2c.i2cMaster = true;
  d.blocks.irc.use = d.blocks.irc.irAmp = true;
  d.blocks.irc.interruptEdge = 2;
  d.blocks.irc.filterCount = 0x11;
  d.blocks.key.interrupt = true;
  d.blocks.rem.use = d.blocks.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.blocks.timer[n].use = d.blocks.timer[n].interrupt = true;
    d.blocks.timer[n].function = n == 1 || n == 3 ? 2 : 1;
  }
  d.blocks.uart.use = d.blocks.uart.rxInterrupt = d.blocks.uart.txInterrupt = true;
  d.blocks.uart.dataBits = 9;
  d.blocks.wdt.reset = false;
  d.blocks.wt.use = d.blocks.wt.interrupt = true;
  d.blocks.pinChangeMask = 0x81;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar04.h");

  // clkMode keeps the 3 set above; only the flag changes for this round.
  d.clkFlag = false;
  d.blocks.timer[0].sixteenBit = true;
  d.blocks.timer[0].inputSource = 1;
  d.blocks.timer[0].function = 0;
  d.blocks.timer[1].function = 1;
  d.blocks.timer[2].inputSource = 2;
  d.blocks.timer[3].function = 0;
  d.blocks.i2c.i2cMaster = false;
  // irAmp, the edge 2 and the filter count 0x11 remain set, so this round has a disabled block
  // with leftover settings.
  d.blocks.irc.use = false;
  d.blocks.uart.sync = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar04.h");
}

}  // namespace
