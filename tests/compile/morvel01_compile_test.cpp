/*
 * Checks one device in three states: as loaded, with many peripherals switched on, and with a few
 * modes changed and some units off. SelectFunction sets the pins by name, and Refresh runs after
 * each batch and before its check. The second batch does not clear the first, so whatever it
 * leaves out stays as it was.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel01.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The name match ignores case. No break ends the loop, so if two slots match, the higher index is
// kept.
void SelectFunction(CDev_Parent& d, const char* function) {
  const int pin = d.FindPinByName(function);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (EqualsNoCase(d.GetPinFunctionName(NameIndex(k), pin), function)) d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Morvel01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(CreateDevice("Morvel01.h"), "Morvel01", "LQFP", SampleLibraryPins("dev_Morvel01", "Morvel01"));
  // Set before Load, so the header name is already in place when the device is loaded.
  f.dev().headerName = "Morvel01.h";
  f.Load();
  ExpectCurrentDeviceCompiles("Morvel01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Morvel01&>(f.dev());
  d.clockSource = 1;
  d.clockDivider = 3;
  d.adc.use = d.adc.interrupt = d.adc.rightAlign = true;
  d.adc.trigger = 5;
  d.bitUse = d.bitInterrupt = true;
  for (auto& b : d.buzzers) {
    b.buzUse = true;
    b.buzFrequencyHz = 2000.0;
  }
  // The third value wraps after 5: entries 0 to 7 get 0, 1, 2, 3, 4, 5, 0, 1.
  for (int n = 0; n < 8; ++n) d.extInts[n] = {true, true, n % 6};
  d.frcUse = d.frcInterrupt = true;
  d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
  for (int n = 0; n < 3; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    d.timers[n].function = n;
  }
  d.timers[2].pwmHighFirst = true;
  for (auto& u : d.uarts) u.use = u.rxInterrupt = u.txInterrupt = true;
  d.uarts[1].dataBits = 9;
  d.uarts[1].parity = 1;
  d.uarts[1].stopBits = 2;
  d.wdt.wdtUse = true;
  d.wt.wtUse = d.wt.wtInterrupt = true;
  d.wt.wtPeriod = 3;
  d.wt.wtClockSource = 2;
  d.ledSettings.flags[0] = true;
  d.ledSettings.values[4] = 0x1234;
  d.ledSettings.values[6] = 0x80;
  d.lviSettings.values[0] = 0x0D;
  for (const char* fn : {"SEG18", "SEG16", "COM0", "PWM1", "SDA", "SCL", "INT7"}) SelectFunction(d, fn);
  f.Refresh();
  ExpectCurrentDeviceCompiles("Morvel01.h");

  d.clockSource = 0;
  d.clockDivider = 1;
  d.i2c.i2cMaster = true;
  d.wdt.wdtReset = true;
  d.uarts[0].sync = true;
  d.adc.rightAlign = false;
  // uarts[0] goes off while uarts[1] stays on with nine data bits.
  d.uarts[0].use = false;
  d.buzzers[0].buzUse = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Morvel01.h");
}

}  // namespace
