/*
 * Takes one device through three states, as loaded and after two batches of edits, and compiles
 * its code in each. The second batch changes only some fields, so the interrupt, SPI and UART
 * options from the first are still set at the last check. Refresh has to come after the edits and
 * before the check.
 */
#include <gtest/gtest.h>

#include "devices/hastel_jorval/Jorval02.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Jorval02Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Jorval02>(), "Jorval02", "LQFP", SampleLibraryPins("dev_Jorval02", "Jorval02"));
  f.Load();
  ExpectCurrentDeviceCompiles("Jorval02.h");
  // Without this, the edits and later compiles would still run after the first check had failed
  // fatally or skipped.
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Jorval02&>(f.dev());
  d.adc = {true, true, true, 5, 3};
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.bod = {true, true, 5, 1};
  d.buzzer.buzUse = true;
  for (auto& e : d.extInt) e = {true, true, 2};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = d.i2c.i2cMaster = true;
  for (int n = 0; n < 3; ++n) d.timer[n].use = d.timer[n].interrupt = true;
  d.timer[0].function = 2;
  d.timer[1].function = 3;
  d.timer[1].inputSource = 2;
  d.timer[2].inputSource = 2;
  d.pwmMode[1] = 1;
  d.usartTarget[0] = 1;
  d.spi[0].interruptSource = 3;
  d.spi[0].ssPin = true;
  d.usartTarget[1] = 2;
  d.uart[1].rxInterrupt = d.uart[1].txInterrupt = true;
  d.uart[1].dataBits = 9;
  d.wdt.use = d.wdt.interrupt = true;
  d.wt.wtUse = d.wt.wtInterrupt = true;
  d.crcSetting.flags[0] = true;
  d.crcSetting.values[0] = 0x60;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval02.h");

  d.clock.clockSource = 2;
  for (int n = 0; n < 3; ++n) {
    d.timer[n].function = 1;
    d.timer[n].inputSource = 1;
  }
  // The two targets swap, from 1 and 2 to 2 and 1, while the spi[0] and uart[1] options stay as
  // set above.
  d.usartTarget[0] = 2;
  d.usartTarget[1] = 1;
  d.buzzer.buzUseSxin = true;
  d.i2c.i2cMaster = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Jorval02.h");
}

}  // namespace
