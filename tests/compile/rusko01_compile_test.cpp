#include <gtest/gtest.h>

#include "devices/early/Rusko01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Rusko01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Rusko01>(), "Rusko01", "LQFP", Rusko01TestPins());
  f.Load();
  // The one-UART part's access functions keep the channel argument they do not use (85).
  ExpectCurrentDeviceCompiles("Rusko01.h", {85});
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Rusko01&>(f.dev());
  d.clockDivider = 2;
  d.bitUse = d.bitInterrupt = true;
  for (auto& e : d.extInt) e = {true, true, 3};
  d.GetPin(9)->selectedFunction = 1;  // KS0
  d.keyInterrupt = true;
  d.rem.use = d.rem.interrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.tmr[n].use = d.tmr[n].interrupt = true;
    d.tmr[n].function = (n == 1 || n == 3) ? 2 : 1;
  }
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdt.wdtUse = true;
  d.pciMask = 0x81;
  d.bpc[2] = 0x0F;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Rusko01.h", {85});

  d.tmr[0].bit16 = true;
  d.tmr[0].externalInput = true;
  d.tmr[0].function = 0;
  d.tmr[2].externalInput = true;
  d.tmr[3].function = 0;
  d.tmr[3].externalInput = true;
  d.wdt.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Rusko01.h", {85});
}

}  // namespace
