/*
 * Puts two parts of the same class through three compile checks each: as loaded, then after two
 * batches of edits. The factory chooses the device from the header name, and that name is also
 * stored on the device before Load. Each part gets its own fixture, and within a part the second
 * batch changes only what it names.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel03.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// A name missing from a part's pins is skipped, which lets one list serve both parts.
void SelectFunction(CDev_Parent& d, const char* function) {
  const int pin = d.FindPinByName(function);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (EqualsNoCase(d.GetPinFunctionName(NameIndex(k), pin), function)) d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled, for both
// parts of the class.
TEST(Morvel03Compile, DefaultsAndTestedConfigurations) {
  for (const char* part : {"Morvel03", "Morvel02"}) {
    SCOPED_TRACE(part);
    const std::string header = std::string(part) + ".h";
    DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins("dev_Morvel03", part));
    f.dev().headerName = header;
    f.Load();
    ExpectCurrentDeviceCompiles(header);
    if (HasFatalFailure() || IsSkipped()) return;

    auto& d = static_cast<CDev_Morvel03&>(f.dev());
    d.clockSource = 1;
    d.clockDivider = 3;
    d.adcSetting.flags[0] = d.adcSetting.flags[1] = true;
    // The top bit is clear, so the value fits a positive int and the cast does not change it.
    d.adcSetting.values[0] = static_cast<int>(0x5A1203FFu);
    d.bitUse = d.bitInterrupt = true;
    d.extInt[0] = {true, true, 4};
    d.extInt[1] = {true, false, 5};
    d.frcUse = d.frcInterrupt = true;
    d.i2c.i2cUse = d.i2c.i2cInterrupt = true;
    d.lviSetting.values[0] = 0x0D;
    for (int n = 0; n < 2; ++n) {
      d.timer[n].use = d.timer[n].interrupt = true;
      // Gives timer 0 function 2 and timer 1 function 1; the next batch sets timer 0 to 0.
      d.timer[n].function = 2 - n;
    }
    d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
    d.uart.dataBits = 9;
    d.uart.parity = 1;
    d.wdtUse = d.wdtClockDivided = true;
    for (const char* fn : {"AN0", "AN15", "PWM1", "SDA", "SCL", "T0", "RXD1", "TxD"}) SelectFunction(d, fn);
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);

    d.clockSource = 0;
    d.clockDivider = 1;
    d.i2c.i2cMaster = true;
    d.wdtReset = true;
    d.uart.sync = true;
    d.timer[0].function = 0;
    f.Refresh();
    ExpectCurrentDeviceCompiles(header);
  }
}

}  // namespace
