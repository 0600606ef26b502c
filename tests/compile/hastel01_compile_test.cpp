/*
 * Compiles one device's generated code in four states: the defaults, then three sets of edits that
 * pile up. The last one also changes the header name, so the same object is compiled under a
 * second header without a new load.
 */
#include <gtest/gtest.h>

#include "devices/hastel_jorval/Hastel01.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Hastel01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Hastel01>(), "Hastel01", "SOP", SampleLibraryPins("dev_Hastel01", "Hastel01"));
  f.Load();
  ExpectCurrentDeviceCompiles("Hastel01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Hastel01&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 5;
  d.bit.bitUse = d.bit.bitInterrupt = true;
  d.bit.bitPeriodMs = 1.0;
  for (auto& e : d.extInt) e = {true, true, 2};
  d.i2c.i2cUse = d.i2c.i2cInterrupt = d.i2c.i2cMaster = true;
  for (int n = 0; n < 3; ++n) d.timer[n].use = d.timer[n].interrupt = true;
  // The functions are 2, 3 and 2 here; the next set puts all three timers at function 1 with input
  // source 1.
  d.timer[0].function = 2;
  d.timer[1].function = 3;
  d.timer[1].matchMs[0] = 0.1;
  d.timer[2].function = 2;
  d.timer[2].inputSource = 2;
  d.pwmMode[1] = d.pwmMode[2] = 1;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.compSetting.flags[0] = d.compSetting.flags[1] = true;
  d.compSetting.values[0] = 0x20;
  d.lviSetting.values[0] = 0x02;
  d.crcSetting.flags[0] = true;
  d.crcSetting.values[0] = 0x40;
  d.wdtSetting.flags[0] = true;
  d.wdtSetting.values[0] = 0x80;
  d.wdtSetting.values[2] = 1;
  d.wdtSetting.reals[0] = 1000.0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Hastel01.h");

  d.clockSource = 1;
  for (int n = 0; n < 3; ++n) {
    d.timer[n].function = 1;
    d.timer[n].inputSource = 1;
  }
  d.i2c.i2cMaster = false;
  d.uart.sync = true;
  // Only this slot of wdtSetting changes, from 1 to 2; its flag and other values stay.
  d.wdtSetting.values[2] = 2;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Hastel01.h");

  d.clockSource = 0;
  d.ircFreqIndex = 2;
  // The name changes before the refresh, along with the string the check below gets.
  d.headerName = "Imbra01.h";
  f.Refresh();
  ExpectCurrentDeviceCompiles("Imbra01.h");
}

}  // namespace
