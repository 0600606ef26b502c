/*
 * Compiles the code of a Cumbar05 device with its loaded settings and after two rounds of edits.
 * The blocks are members of the device itself here, and the second round changes only part of what
 * the first one set.
 */
#include <gtest/gtest.h>

#include "devices/remote/Cumbar05.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Cumbar05Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Cumbar05>(), "Cumbar05", "LQFP", Cumbar05TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Cumbar05.h");
  if (HasFatalFailure() || IsSkipped()) return;

  // The cast holds because the fixture was built with a CDev_Cumbar05.
  auto& d = static_cast<CDev_Cumbar05&>(f.dev());
  d.GetPin(4)->selectedFunction = 1;   // KS3
  d.GetPin(11)->selectedFunction = 2;  // INT0 on P12
  d.clock.divider = 2;
  d.bit = {true, true, 1.0};
  d.bod.interrupt = true;
  for (auto& e : d.extInt) e = {true, true, 3};
  d.irc.use = d.irc.irAmp = d.irc.irAmpOut = true;
  d.irc.interruptEdge = 3;
  d.key.interrupt = true;
  d.rem.use = d.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = d.timer[n].interrupt = true;
    d.timer[n].function = n == 1 || n == 3 ? 2 : 1;
  }
  for (auto& u : d.uart) {
    u.use = u.rxInterrupt = u.txInterrupt = true;
    u.dataBits = 9;
  }
  d.wdt.use = true;
  d.wt.use = d.wt.interrupt = true;
  d.pinChangeMask = 0x81;
  d.bpc[2] = 0x0F;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar05.h");

  // Timer 2 keeps function 1 from the loop above, while timers 0, 1 and 3 move to 0, 1 and 0. The
  // clock divider stays 2.
  d.timer[0].sixteenBit = true;
  d.timer[0].inputSource = 1;
  d.timer[0].function = 0;
  d.timer[1].function = 1;
  d.timer[2].inputSource = 2;
  d.timer[3].function = 0;
  d.irc.use = false;
  d.uart[0].synchronous = true;
  d.uart[1].use = false;
  d.wdt.reset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Cumbar05.h");
}

}  // namespace
