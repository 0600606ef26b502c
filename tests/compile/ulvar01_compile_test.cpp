/*
 * Selects pin functions and switches on peripherals of a device, then compiles the code generated
 * for its defaults and for three configurations, each built on the one before.
 */
#include <gtest/gtest.h>

#include "devices/tavel3/Ulvar01.h"
#include "tests/devices/Ulvar01Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Tries the functions of the pin one by one until the name matches and stores that index, so a
// match on the third try stores 2. Only a match ends the search: the name must be one the pin
// carries.
void SelectFunction(CDev_Parent& d, const char* name) {
  int pin = d.FindPinByName(name);
  int k = 0;
  while (d.GetPinFunctionName(NameIndex(k), pin) != name) ++k;
  d.GetPin(pin)->selectedFunction = k;
}

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Ulvar01Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Ulvar01>(), "Ulvar01", "SOP", Ulvar01TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Ulvar01.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Ulvar01&>(f.dev());
  // A pin holds one selected function, so two names on the same pin would leave only the later one
  // selected.
  for (const char* name : {"AN0", "AN2", "iCTRL", "Vout", "AVref", "EINT0", "PWM1o"}) SelectFunction(d, name);
  d.clkFrequencyIndex = 1;
  d.adcUse = d.adcInterrupt = true;
  d.bitUse = d.bitInterrupt = true;
  d.extUse = d.extInterrupt = true;
  d.extDetection = 3;
  d.timers[0].use = d.timers[0].interrupt = true;
  d.timers[1].use = d.timers[1].interrupt = true;
  d.timers[1].function = 2;
  d.timers[1].pwmPolarity = true;
  d.wdtUse = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ulvar01.h");

  d.adcAlign = true;
  d.timers[1].function = 0;
  d.timers[1].inputSource = true;
  d.wdtReset = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ulvar01.h");

  d.timers[0].bitCount = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Ulvar01.h");
}

}  // namespace
