/*
 * Takes two parts through the same four compile checks. Each test passes its header, part name and
 * pin list to one helper, which asks the factory for the device, compiles the code for its
 * defaults, then edits the device and refreshes it before each further check. The edits add up
 * from round to round, so the order of the rounds is part of what is covered.
 */
#include <gtest/gtest.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Wiskel01.h"
#include "tests/devices/Wiskel01Pins.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The defaults and the configurations the device tests use, generated and compiled, for both
// parts the class serves.
void CompileConfigurations(const char* header, const char* part, const std::vector<std::string>& pins) {
  DeviceFixture f(CreateDevice(header), part, "SOP", pins);
  f.Load();
  ExpectCurrentDeviceCompiles(header);
  if (testing::Test::HasFatalFailure() || testing::Test::IsSkipped()) return;

  // Both headers have to yield a CDev_Wiskel01, since the cast does not check it.
  auto& d = static_cast<CDev_Wiskel01&>(f.dev());
  d.adc.use = d.adc.interrupt = true;
  d.adc.trigger = 1;
  d.bit.use = d.bit.interrupt = true;
  d.buzzer.use = true;
  // In binary the three values are 1111 0101, 1111 1111 and 1111 0011.
  d.compControl = 0xF5;
  d.compPolarity = 0xFF;
  d.compFilter = 0xF3;
  d.opampUse = true;
  for (auto& e : d.extInts) e = {true, true, 1};
  d.i2c.use = d.i2c.interrupt = true;
  d.spi.use = d.spi.master = d.spi.ssPin = true;
  d.spi.interrupt = 3;
  for (auto& t : d.timers) t.use = t.interrupt = true;
  d.timers[1].function = 2;
  d.timers[1].pwmPolarity = false;
  d.pwmMode[1] = 1;
  d.timers[2].inputSource = 1;
  d.timers[3].function = 2;
  d.uart.use = d.uart.rxInterrupt = d.uart.txInterrupt = true;
  d.uart.dataBits = 9;
  d.uart.parity = 1;
  d.wdt.use = d.wdt.interrupt = d.wdt.rcInStop = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);

  d.clkFlag = true;
  d.i2c.master = true;
  d.timers[1].function = 1;
  d.timers[2].function = 1;
  d.timers[3].function = 2;
  d.timer3ChannelMode = true;
  d.uart.sync = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);

  // Timers 1 and 2, the i2c master and the synchronous uart stay as the round before set them.
  d.clkFlag = false;
  d.clkMode = 5;
  d.timers[3].function = 1;
  d.adc.align = true;
  f.Refresh();
  ExpectCurrentDeviceCompiles(header);
}

TEST(Wiskel01Compile, DefaultsAndTestedConfigurations) {
  CompileConfigurations("Wiskel01.h", "Wiskel01", Wiskel01TestPins());
}
TEST(Yarro01Compile, DefaultsAndTestedConfigurations) {
  CompileConfigurations("Yarro01.h", "Yarro01", Yarro01TestPins());
}

}  // namespace
