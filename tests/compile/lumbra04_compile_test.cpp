/*
 * Takes one LCD part through four compile checks: as loaded, then after each of three cumulative
 * batches of edits. Common settings are reached through d.settings, while pwmMode, sp_SFR0 and the
 * pins belong to the device. Select picks pin functions by name in the first batch and is not
 * called again.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Lumbra04.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Finds the pin by name, then looks through its slots 0 to 9 for the one with that name and stores
// the slot's index. A pin number below 1 means not found, and the call then changes nothing.
void Select(CDev_Parent& d, const char* name) {
  int pin = d.FindPinByName(name);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (d.GetPinFunctionName(NameIndex(k), pin) == name) d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Lumbra04Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(CreateDevice("Lumbra04.h"), "Lumbra04", "SOP", SampleLibraryPins("dev_Lumbra04", "Lumbra04"));
  f.Load();
  ExpectCurrentDeviceCompiles("Lumbra04.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Lumbra04&>(f.dev());
  // Members not named in the braces take their defaults, so this replaces the whole struct and not
  // just four fields.
  d.settings.adc = {.use = true, .interrupt = true, .align = false, .sampling = 2};
  d.settings.bit.bitUse = d.settings.bit.bitInterrupt = true;
  d.settings.bod = {true, true, 0, 3};
  for (int n = 0; n < lcddrv::kExtInts; ++n) d.settings.ext.extInt[n] = {true, true, 2};
  d.settings.lcdDisplay = true;
  d.settings.lcdBias = 2;
  d.settings.lcdBackLight0 = 1;
  d.settings.lcdBackLight1 = 2;
  for (auto& t : d.settings.tmr.timers) t.use = t.interrupt = true;
  d.settings.tmr.timers[1].function = 2;
  d.settings.tmr.timers[2].function = 1;
  d.settings.tmr.timers[2].extInput = true;
  d.settings.tmr.timers[3].function = 2;
  d.pwmMode[1] = d.pwmMode[3] = 1;
  d.settings.interval.intervalUse = d.settings.interval.intervalInterrupt = true;
  d.settings.wdt.wdtUse = true;
  d.settings.wt.use = d.settings.wt.interrupt = true;
  d.settings.wt.clock = 4;
  d.sp_SFR0.values[0] = 1;
  for (const char* fn : {"EC2", "T20", "LCDBL1", "Vo1", "SEG5", "COM7", "AN4"}) Select(d, fn);
  f.Refresh();
  ExpectCurrentDeviceCompiles("Lumbra04.h");

  d.settings.clock.clockSource = 1;
  d.settings.tmr.timers[1].function = 0;
  d.settings.tmr.timers[2].function = 2;
  d.settings.tmr.timers[3].function = 1;
  d.settings.tmr.timers[3].extInput = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Lumbra04.h");

  // Timers 1 to 3 all end at function 0, having started from 2, 1, 2; extInput stays set on timers
  // 2 and 3.
  d.settings.clock.clockSource = 0;
  d.settings.clock.intRcFreqIndex = 1;
  d.settings.tmr.timers[2].function = 0;
  d.settings.tmr.timers[3].function = 0;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Lumbra04.h");
}

}  // namespace
