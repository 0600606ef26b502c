/*
 * Takes one Cumbar03 device through three compile checks: as loaded, with most blocks and their
 * interrupts on, and with some of those settings changed or switched off. All three use the same
 * object, so a value stays in force until a later line replaces it. Edits come first, then
 * Refresh, then the check.
 */
#include <gtest/gtest.h>

#include "devices/remote/Cumbar03.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Cumbar03Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Cumbar03>(), "Cumbar03", "SSOP", Cumbar03TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Cumbar03.h");
  // A fatal failure or skip raised inside the helper ends only the helper, so the test must stop
  // itself here.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Cumbar03&>(f.dev());
  d.GetPin(4)->selectedFunction = 1;   // KS3
  d.GetPin(11)->selectedFunction = 2;  // INT0 on P12
  d.clkFlag = true;
  d.clkMode = 2;
  d.blocks.bit = {true, true, 1.0};
  d.blocks.bod.interrupt = true;
  for (auto& e : d.blocks.extInt) e = {true, true, 3};
  d.blocks.i2c.i2cUse = d.blocks.i2c.i2cInterrupt = d.blocks.i2c.i2cMaster = true;
  d.blocks.irc.use = d.blocks.irc.irAmp = d.blocks.irc.irAmpOut = true;
  d.blocks.irc.interruptEdge = 3;
  d.blocks.key.interrupt = true;
  d.blocks.rem.use = d.blocks.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.blocks.timer[n].use = d.blocks.timer[n].interrupt = true;
    // Timers 0 and 2 get function 1, timers 1 and 3 get function 2.
    d.blocks.timer[n].function = n == 1 || n == 3 ? 2 : 1;
  }
  for (auto& u : d.blocks.uart) {
    u.use = u.rxInterrupt = u.txInterrupt = true;
    u.dataBits = 9;
  }
  d.blocks.wdt.use = true;
  d.blocks.wt.use = d.blocks.wt.interrupt = true;
  d.blocks.pinChangeMask = 0x81;
  d.blocks.bpc[2] = 0x0F;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar03.h");

  d.clkFlag = false;
  d.blocks.timer[0].sixteenBit = true;
  d.blocks.timer[0].inputSource = 1;
  d.blocks.timer[0].function = 0;
  d.blocks.timer[1].function = 1;
  d.blocks.timer[2].inputSource = 2;
  d.blocks.timer[3].function = 0;
  d.blocks.i2c.i2cMaster = false;
  d.blocks.irc.use = false;
  d.blocks.uart[0].sync = true;
  // Only the use flag is cleared: both interrupt flags of this UART stay true from the round
  // before.
  d.blocks.uart[1].use = false;
  d.blocks.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar03.h");
}

}  // namespace
