/*
 * Holds the checks in one plain function that two tests call, each with its own part name. The
 * function compiles the device's code as loaded and after three batches of edits, each laid over
 * the last. Along the way timer0 goes through functions 2, 1 and 0, and i2cMaster goes from true
 * to false.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel04.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

void SelectFunction(CDev_Parent& d, const char* function) {
  const int pin = d.FindPinByName(function);
  if (pin < 1) return;
  for (int k = 0; k < 10; ++k)
    if (EqualsNoCase(d.GetPinFunctionName(NameIndex(k), pin), function)) d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled.
void CompileConfigurations(const char* part) {
  const std::string header = std::string(part) + ".h";
  DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins(std::string("dev_") + part, part));
  f.dev().headerName = header;
  f.Load();
  ExpectCurrentDeviceCompiles(header);
  // This function is not a member of a test class, so the static members of testing::Test need
  // their full names.
  if (::testing::Test::HasFatalFailure() || ::testing::Test::IsSkipped()) return;

  // Both parts must come from the factory as CDev_Morvel04, as static_cast does not check it.
  auto& d = static_cast<CDev_Morvel04&>(f.dev());
  d.clockSource = 1;
  d.clockDivider = 3;
  d.adcSetting.flags[0] = d.adcSetting.flags[1] = true;
  d.adcSetting.values[0] = static_cast<int>(0x5A120311u);
  d.bitUse = d.bitInterrupt = d.bitClock8k = true;
  d.bitPeriod = 7;
  d.extInt0Use = true;
  d.i2c.i2cUse = d.i2c.i2cInterrupt = d.i2c.i2cMaster = true;
  d.timer0.use = d.timer0.interrupt = true;
  d.timer0.function = 2;
  d.timer0.pwmHighFirst = true;
  d.wdtUse = d.wdtClockDivided = true;
  for (const char* fn : {"CS0", "CS3", "CS7", "CS8", "INT0", "(SDA)", "(SCL)", "PWM0"}) SelectFunction(d, fn);
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);

  d.clockSource = 0;
  d.clockDivider = 1;
  d.i2c.i2cMaster = false;
  d.wdtReset = true;
  d.timer0.function = 1;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);

  d.timer0.function = 0;
  d.adcSetting.flags[1] = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);
}

// With separate tests and not a loop, a stop in one part does not keep the other from running.
TEST(Morvel04Compile, DefaultsAndTestedConfigurations) { CompileConfigurations("Morvel04"); }
TEST(Morvel05Compile, DefaultsAndTestedConfigurations) { CompileConfigurations("Morvel05"); }

}  // namespace
