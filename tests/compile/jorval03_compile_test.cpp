/*
 * Compiles a Jorval03 device's code as loaded and after two batches of edits. Some settings sit in
 * the nested rc struct and the rest directly on the device, and both are edited in place. The
 * second batch moves usartTarget from 1 to 2 and leaves the SPI options set.
 */
#include <gtest/gtest.h>

#include "devices/hastel_jorval/Jorval03.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Jorval03Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Jorval03>(), "Jorval03", "SOP", SampleLibraryPins("dev_Jorval03", "Jorval03"));
  f.Load();
  ExpectCurrentDeviceCompiles("Jorval03.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Jorval03&>(f.dev());
  // Has to be a reference: with a copy, the edits made through s would not reach the fixture's
  // device.
  jorval::RcPartSettings& s = d.rc;
  s.adc.use = s.adc.interrupt = s.adc.align = true;
  s.adc.trigger = 5;
  s.bit.bitUse = s.bit.bitInterrupt = s.bit.bitUseLsirc = true;
  s.bod.bodUse = s.bod.bodInterrupt = true;
  s.bod.bodResetLevel = 3;
  s.bod.bodDetectLevel = 2;
  for (auto& e : s.extInt) e = {true, true, 2};
  // 0x05 sets bits 0 and 2.
  s.pciEnable = 0x05;
  d.i2c.i2cUse = d.i2c.i2cInterrupt = d.i2c.i2cMaster = true;
  for (int n = 0; n < 3; ++n) s.timer[n].use = s.timer[n].interrupt = true;
  s.timer[0].function = 2;
  s.timer[1].function = 3;
  s.timer[1].inputSource = 2;
  s.timer[2].inputSource = 1;
  d.pwmMode[1] = d.pwmMode[2] = 1;
  d.usartTarget = 1;
  d.spi.interruptSource = 3;
  d.spi.ssPin = d.spi.master = true;
  s.wdt.use = s.wdt.interrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval03.h");

  s.clockSource = 1;
  for (int n = 0; n < 3; ++n) {
    s.timer[n].function = 1;
    s.timer[n].inputSource = 1;
  }
  d.usartTarget = 2;
  d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.i2c.i2cMaster = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval03.h");
}

}  // namespace
