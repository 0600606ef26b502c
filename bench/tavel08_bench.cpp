// A full refresh of Tavel08 with every peripheral in use, Timer0 and Timer2 searching 16-bit
// counts and Timer4 searching a 16-bit PWM period and duty.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Creates the device through the factory, configures it by edits in text form and then times
// refreshes alone. The pin list is synthetic: 56 port pins that all carry RXD, followed by eight
// others, 64 in total.
void BM_RefreshTavel08(benchmark::State& state) {
  std::vector<std::string> pins;
  for (int x = 0; x < 7; ++x)
    for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P%d%d/SEG%d/KEY%d/EINT1%d/RXD", x, b, x * 8 + b, b, b % 5));
  // VSS appears twice here. In the loop above, the 1 in EINT1%d is literal text: x = 2 and b = 6
  // give P26/SEG22/KEY6/EINT11/RXD.
  for (const char* s : {"VDD", "VSS", "RESETB", "VLC0", "VLC1", "VLC2", "VLC3", "VSS"}) pins.push_back(s);
  DeviceFixture f(CreateDevice("Tavel08.h"), "Tavel08", "LQFP", pins);
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  for (int n = 0; n < 5; ++n) f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "bit count"}, "16bit");
  f.Edit({"Timer/Capture/PWM", "Timer2", "bit count"}, "16bit");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "PWM");
  // The value is text, as in every edit here, and it applies to Timer4, which the edit above has
  // made a PWM.
  f.Edit({"Timer/Capture/PWM", "Timer4", "Period (ms)"}, "3.7");
  for (const char* g : {"A/D convertor", "Basic interval timer", "Buzzer", "SIO interface", "UART interface",
                        "Watch-dog timer", "Watch timer"})
    f.Edit({g, "Use or not"}, "Use");
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel08);

}  // namespace
