/*
 * Checks two parts of one class in turn, each in three states: as loaded, with peripherals on, and
 * with some modes changed. A new fixture is made per part, so the second starts from its own
 * loaded settings. Within a part the batches pile up, and the last check still sees the data bits,
 * parity and stop bits set earlier.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Kestan03.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled, for both
// parts the class serves.
TEST(Kestan03Compile, DefaultsAndTestedConfigurations) {
  for (const char* part : {"Kestan03", "Kestan04"}) {
    // Adds the part name to failure messages raised in this pass, which would otherwise look alike
    // for both parts.
    SCOPED_TRACE(part);
    const std::string header = std::string(part) + ".h";
    DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins("dev_Kestan03", part));
    f.Load();
    ExpectCurrentDeviceCompiles(header);
    if (HasFatalFailure() || IsSkipped()) return;

    auto& d = static_cast<CDev_Kestan03&>(f.dev());
    d.adc.use = d.adc.interrupt = true;
    d.bit.bitUse = d.bit.bitInterrupt = true;
    for (auto& e : d.extInts) e = {true, true, 1};
    d.lif.lifUse = true;
    d.lif.lifInterrupt = 3;
    d.lif.lifDelayTime = 0xABCD;
    d.siren.flags[0] = d.siren.flags[1] = true;
    for (int n = 0; n < 2; ++n) {
      d.timers[n].use = d.timers[n].interrupt = true;
      // Timer 0 gets 1 and timer 1 gets 2. Only timer 0 changes later, so timer 1 keeps function 2
      // with pwmMode[1] set.
      d.timers[n].function = n == 0 ? 1 : 2;
    }
    d.pwmMode[1] = 1;
    d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
    d.uart.dataBits = 9;
    d.uart.parity = 2;
    d.uart.stopBits = 2;
    d.wdt.wdtUse = true;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);

    d.uart.sync = true;
    d.timers[0].function = 0;
    d.timers[0].extInput = true;
    d.wdt.wdtReset = true;
    d.sp_SFR0.values[0] = 1;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);
  }
}

}  // namespace
