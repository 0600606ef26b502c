/*
 * Compiles the code of two LCD parts as loaded and after three batches of edits each. The parts
 * have separate classes but a common settings type, which SettingsOf hands out by reference so
 * that one test body can edit either. Select assigns pin functions by name once per part, before
 * the first Refresh after the edits begin, and is not called again for the later batches.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Lumbra03.h"
#include "devices/kestan_lumbra/Lumbra05.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// A name that no pin carries is passed over without an error. Ten slots, 0 to 9, are tried, and if
// several match, the last one wins.
void Select(CDev_Parent& d, const char* name) {
  int pin = d.FindPinByName(name);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (d.GetPinFunctionName(NameIndex(k), pin) == name) d.GetPin(pin)->selectedFunction = k;
}

// The pointer cast yields null for the other class, so the second return runs; the reference cast
// there throws std::bad_cast if the device is neither. The result refers into the device and lives
// no longer than it.
lcddrv::LcdBody& SettingsOf(CDev_Parent& d) {
  if (auto* p = dynamic_cast<CDev_Lumbra03*>(&d)) return p->settings;
  return dynamic_cast<CDev_Lumbra05&>(d).settings;
}

// The defaults and the configurations the device tests use, generated and compiled, for both
// LCD-driver parts with buzzer and UART.
TEST(LumbraLcdUartCompile, DefaultsAndTestedConfigurations) {
  for (const char* part : {"Lumbra03", "Lumbra05"}) {
    SCOPED_TRACE(part);
    const std::string header = std::string(part) + ".h";
    DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins(std::string("dev_") + part, part));
    f.Load();
    ExpectCurrentDeviceCompiles(header);
    if (HasFatalFailure() || IsSkipped()) return;

    lcddrv::LcdBody& s = SettingsOf(f.dev());
    s.adc = {.use = true, .interrupt = true, .align = false, .sampling = 2};
    s.bit.bitUse = s.bit.bitInterrupt = true;
    s.bod = {true, true, 0, 3};
    s.buzUse = true;
    for (int n = 0; n < lcddrv::kExtInts; ++n) s.ext.extInt[n] = {true, true, 2};
    s.lcdDisplay = s.lcdPtrBias = true;
    s.lcdBias = 2;
    for (auto& t : s.tmr.timers) t.use = t.interrupt = true;
    s.tmr.timers[0].function = 2;
    s.tmr.timers[1].function = 2;
    s.tmr.timers[2].function = 1;
    s.tmr.timers[2].extInput = true;
    s.tmr.timers[3].function = 2;
    f.dev().pwmMode[1] = f.dev().pwmMode[3] = 1;
    s.interval.intervalUse = s.interval.intervalInterrupt = true;
    s.interval.intervalClock = 3;
    s.uart.use = s.uart.rxInterrupt = s.uart.txInterrupt = true;
    s.uart.dataBits = 9;
    s.wdt.wdtUse = true;
    s.wt.use = s.wt.interrupt = true;
    s.wt.clock = 4;
    f.dev().sp_SFR0.values[0] = 1;
    for (const char* fn : {"AVref", "EC2", "RxD", "TxD", "T2o", "BUZo", "SEG5", "COM7", "AN0"}) Select(f.dev(), fn);
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);

    // Timer functions go from 2, 2, 1, 2 to 1, 0, 2, 1, and timer 2 keeps extInput from the first
    // batch.
    s.clock.clockSource = 1;
    s.tmr.timers[0].function = 1;
    s.tmr.timers[0].extInput = true;
    s.tmr.timers[1].function = 0;
    s.tmr.timers[2].function = 2;
    s.tmr.timers[3].function = 1;
    s.tmr.timers[3].extInput = true;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);

    s.clock.clockSource = 0;
    s.clock.intRcFreqIndex = 2;
    s.tmr.timers[3].function = 0;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);
  }
}

}  // namespace
