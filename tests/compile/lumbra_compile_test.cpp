/*
 * Runs three compile checks, as loaded and after two batches of edits, on each of two
 * remote-control parts. The parts have different classes that hold the same settings type, so a
 * single reference covers both. A new fixture per part keeps their settings apart, while inside a
 * part the second batch is laid over the first.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Lumbra01.h"
#include "devices/kestan_lumbra/Lumbra02.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Selects function `name` on the pin that carries it.
void Select(CDev_Parent& d, const char* name) {
  // A result below 1 means no pin has the function, and nothing is selected.
  int pin = d.FindPinByName(name);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (d.GetPinFunctionName(NameIndex(k), pin) == name) d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled, for both
// remote-control parts.
TEST(LumbraRemoteCompile, DefaultsAndTestedConfigurations) {
  for (const char* part : {"Lumbra01", "Lumbra02"}) {
    SCOPED_TRACE(part);
    const std::string header = std::string(part) + ".h";
    DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins(std::string("dev_") + part, part));
    f.Load();
    ExpectCurrentDeviceCompiles(header);
    if (HasFatalFailure() || IsSkipped()) return;

    // Wrapping part in std::string compares text; comparing it to the literal directly would
    // compare addresses. Both casts rely on the factory having made the class that belongs to the
    // name.
    lumbra::RemoteSettings& s = std::string(part) == "Lumbra01" ? static_cast<CDev_Lumbra01&>(f.dev()).settings
                                                                : static_cast<CDev_Lumbra02&>(f.dev()).settings;
    s.bit.bitUse = s.bit.bitInterrupt = true;
    s.bod.interrupt = true;
    for (auto& e : s.extInts) e = {true, true, 3, 1};
    s.i2c.i2cUse = s.i2c.i2cInterrupt = true;
    s.ircUse = true;
    s.ircInterrupt = 3;
    s.key.interrupt = true;
    s.rem.use = s.rem.interrupt = true;
    for (auto& t : s.timers) t.use = t.interrupt = true;
    s.timers[1].function = 2;
    s.timers[2].function = 1;
    s.timers[3].function = 2;
    s.uart.use = s.uart.rxInterrupt = s.uart.txInterrupt = true;
    s.uart.dataBits = 9;
    s.wdt.wdtUse = true;
    s.wdt.wdtReset = false;
    s.wt.use = s.wt.interrupt = true;
    // 0x05 sets bits 0 and 2.
    s.pciMask = 0x05;
    f.dev().sp_SFR0.values[0] = 1;
    for (const char* fn : {"KS0", "KS9", "T1", "T3"}) Select(f.dev(), fn);
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);

    f.dev().clkFlag = true;
    s.i2c.i2cMaster = true;
    // ircInterrupt stays at 3 here, so the check covers a leftover interrupt setting with its use
    // flag off.
    s.ircUse = false;
    s.timers[0].sixteenBit = true;
    s.timers[0].inputSource = 1;
    s.timers[2].inputSource = 2;
    s.timers[3].function = 0;
    s.uart.sync = true;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);
  }
}

}  // namespace
