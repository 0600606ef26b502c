/*
 * Checks one device as loaded, after a broad batch of edits, and then once for each of three more
 * clock sources in a loop. Header name and library folder are set before Load. SelectFunction
 * picks the pins by name once, in the broad batch, and nothing is reset afterwards, so the loop's
 * checks still include that batch apart from the fields the loop overwrites.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Nistra01.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Compares names without regard to case over slots 0 to 9; a name that no pin has leaves the
// selection as it was.
void SelectFunction(CDev_Parent& d, const char* function) {
  const int pin = d.FindPinByName(function);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (EqualsNoCase(d.GetPinFunctionName(NameIndex(k), pin), function)) d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Nistra01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(CreateDevice("Nistra01.h"), "Nistra01", "LQFP", SampleLibraryPins("dev_Nistra01", "Nistra01"));
  f.dev().headerName = "Nistra01.h";
  // The plain device's templates carry a header of the same name; this part's own folder holds
  // the one with every register its code uses.
  f.dev().libraryFolder = std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Nistra01";
  f.Load();
  ExpectCurrentDeviceCompiles("Nistra01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Nistra01&>(f.dev());
  d.clockSource = 1;
  d.adc.use = d.adc.interrupt = d.adc.rightAlign = true;
  d.adc.trigger = 8;
  d.bitUse = d.bitInterrupt = true;
  d.bitPeriodMs = 2.0;
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 2000.0;
  for (int n = 0; n < 8; ++n) d.extInts[n] = {true, true, n % 6};
  for (auto& i : d.i2cs) i.i2cUse = i.i2cInterrupt = true;
  d.i2cs[0].i2cMaster = true;
  for (auto& s : d.spis) s.use = s.interrupt = s.master = s.ssPin = s.tx = s.rx = true;
  for (int n = 0; n < 7; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    d.timers[n].function = n % 3;
  }
  // These override the loop and must follow it: its pattern 0, 1, 2, 0, 1, 2, 0 becomes 2, 1, 2,
  // 0, 1, 2, 1.
  d.timers[0].function = 2;
  d.timers[1].externalInput = true;
  d.timers[6].function = 1;
  d.timers[6].externalInput = true;
  d.pwmMode[5] = 1;
  for (auto& u : d.uarts) u.use = u.rxInterrupt = u.txInterrupt = true;
  d.uarts[1].dataBits = 9;
  d.uarts[1].parity = 2;
  d.uarts[1].stopBits = 2;
  d.wdt.wdtUse = true;
  d.sp_SFR0.values[0] = 1;
  d.wt.wtUse = d.wt.wtInterrupt = true;
  d.irSettings.flags[0] = d.irSettings.flags[1] = true;
  d.cecSettings.flags[0] = d.cecSettings.flags[1] = true;
  d.spSettings.flags[0] = d.spSettings.flags[1] = true;
  // Needs 17 bits, so it would not fit a 16-bit field.
  d.spSettings.values[2] = 0x1ABCD;
  d.compSettings.values[0] = 0x11;
  d.compSettings.flags[1] = true;
  d.lviSettings.values[0] = 0x0C;
  d.rtcSettings.flags[0] = true;
  d.rtcSettings.values[0] = 0x0A;
  d.crcSettings.flags[0] = true;
  d.crcSettings.values[0] = 0x60;
  for (const char* fn : {"AN0", "AN9", "(RXD1)", "(TXD1)", "AVref", "PWM0", "PWM5", "SDA1", "SCL1", "RTC1Hz", "EINT3"})
    SelectFunction(d, fn);
  f.Refresh();
  ExpectCurrentDeviceCompiles("Nistra01.h");

  // Source 1 was compiled above, so 0 to 3 are all covered. The other assignments are the same on
  // each pass, which leaves clockSource as the only setting that differs between these three
  // checks.
  for (int source : {0, 2, 3}) {
    d.clockSource = source;
    d.intRcFreqIndex = 4;
    d.wdt.wdtReset = true;
    d.uarts[0].sync = true;
    d.adc.rightAlign = false;
    d.i2cs[1].i2cMaster = true;
    d.timers[5].pwmHighFirst = true;
    f.Refresh();
    ExpectCurrentDeviceCompiles("Nistra01.h");
  }
}

}  // namespace
