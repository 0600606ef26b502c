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
  d.bit = {true, true, 1.0};
  d.bod.interrupt = true;
  for (int n = 0; n < 6; ++n) d.extInt[n] = {true, true, 3, 15 - n};
  d.i2c.use = d.i2c.interrupt = d.i2c.master = true;
  d.irc.use = d.irc.irAmp = true;
  d.irc.interruptEdge = 2;
  d.irc.filterCount = 0x11;
  d.key.interrupt = true;
  d.rem.use = d.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].function = n == 1 || n == 3 ? 2 : 1;
  }
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.reset = false;
  d.wt.use = d.wt.interrupt = true;
  d.pinChangeMask = 0x81;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar04.h");

  d.clkFlag = false;
  d.timer[0].sixteenBit = true;
  d.timer[0].inputSource = 1;
  d.timer[0].function = 0;
  d.timer[1].function = 1;
  d.timer[2].inputSource = 2;
  d.timer[3].function = 0;
  d.i2c.master = false;
  d.irc.use = false;
  d.uart.synchronous = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar04.h");
}

}  // namespace
