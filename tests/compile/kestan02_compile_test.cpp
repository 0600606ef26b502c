/*
 * Runs the same three compile checks on two parts that share a device class: as loaded, then after
 * each of two batches of edits. The factory picks the device from the header name, and both parts
 * use the same pin library name. Each pass builds its own fixture, so no setting carries over from
 * one part to the next.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Kestan02.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled, for both
// parts the class serves.
TEST(Kestan02Compile, DefaultsAndTestedConfigurations) {
  for (const char* part : {"Kestan02", "Kestan01"}) {
    SCOPED_TRACE(part);
    const std::string header = std::string(part) + ".h";
    DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins("dev_Kestan02", part));
    f.Load();
    ExpectCurrentDeviceCompiles(header);
    if (HasFatalFailure() || IsSkipped()) return;

    // Valid only while the factory returns a CDev_Kestan02 for both header names; static_cast does
    // not check.
    auto& d = static_cast<CDev_Kestan02&>(f.dev());
    d.adc.use = d.adc.interrupt = true;
    d.bit.bitUse = d.bit.bitInterrupt = true;
    for (auto& e : d.extInts) e = {true, true, 2};
    d.lif.lifUse = true;
    d.lif.lifInterrupt = 3;
    d.lif.lifDelayTime = 0xABC;
    for (int n = 0; n < 2; ++n) {
      d.timers[n].use = d.timers[n].interrupt = true;
      // Timer 0 gets 2 and timer 1 gets 1; both drop to 0 in the next batch.
      d.timers[n].function = n == 0 ? 2 : 1;
    }
    d.pwmMode[0] = 1;
    d.wdt.wdtUse = true;
    d.sp_SFR0.values[0] = 1;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);

    d.timers[0].function = 0;
    d.timers[0].extInput = true;
    d.timers[1].function = 0;
    d.wdt.wdtReset = true;
    d.adc.align = true;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);
  }
}

}  // namespace
