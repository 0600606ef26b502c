/*
 * Compiles the generated code of a device as loaded, then with four timers in use, then with the
 * last timer moved from function 1 to function 0 on its external input.
 */
#include <gtest/gtest.h>

#include "devices/tavel2/Tavel11.h"
#include "tests/devices/Tavel12Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

TEST(Tavel11Compile, DefaultsAndTestedConfigurations) {
  // Runs on the Tavel12 pin list, built with a false argument.
  DeviceFixture f(std::make_unique<CDev_Tavel11>(), "Tavel11", "LQFP", Tavel12TestPins(false));
  f.Load();
  ExpectCurrentDeviceCompiles("Tavel11.h");
  if (HasFatalFailure() || IsSkipped()) return;

  auto& d = static_cast<CDev_Tavel11&>(f.dev());
  for (int n = 0; n < 4; ++n) d.timers[n].use = d.timers[n].interrupt = true;
  d.timers[3].function = 1;
  d.extInts[13] = {true, true, 0};
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel11.h");

  d.timers[3].function = 0;
  d.timers[3].extInput = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel11.h");
}

}  // namespace
