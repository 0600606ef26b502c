/*
 * Loads a device, compiles the code generated for its defaults, then sets fields directly on the
 * object and compiles twice more. Refresh comes between the edits and the compile check each time,
 * and the second round of edits adds to the first.
 */
#include <gtest/gtest.h>

#include "devices/tavel2/Tavel12.h"
#include "tests/devices/Tavel12Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled.
TEST(Tavel12Compile, DefaultsAndTestedConfigurations) {
  DeviceFixture f(std::make_unique<CDev_Tavel12>(), "Tavel12", "LQFP", Tavel12TestPins());
  f.Load();
  ExpectCurrentDeviceCompiles("Tavel12.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Tavel12&>(f.dev());
  d.adcUse = d.adcInterrupt = true;
  d.bitUse = d.bitInterrupt = true;
  d.buzzer.buzUse = true;
  for (auto& e : d.extInts) e = {true, true, 1};
  d.lcdDisplay = true;
  d.sio.sioUse = d.sio.sioInterrupt = true;
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // Timers 0 to 3 get functions 0, 2, 2 and 3; only timer 1 departs from its own number.
    d.timers[n].function = n == 1 ? 2 : n;
  }
  d.pwmMode[1] = d.pwmMode[2] = d.pwmMode[3] = 1;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.wdtUse = true;
  d.wtUse = d.wtInterrupt = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel12.h");

  d.clkFlag = true;
  d.timers[0].function = 0;
  d.timers[0].extInput = true;
  d.timers[2].function = 2;
  // Function 3 gives way to 0 here, together with the external input.
  d.timers[3].function = 0;
  d.timers[3].extInput = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel12.h");
}

}  // namespace
