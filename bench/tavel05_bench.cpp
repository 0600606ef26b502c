// A full refresh of Tavel05 with every peripheral in use and the long 16-bit timer searches.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Drives the device as the property grid would: after the load, each setting is an edit addressed
// by the names on its path, with the value given as text. All edits are made before the loop, so
// their cost is not measured.
void BM_RefreshTavel05(benchmark::State& state) {
  std::vector<std::string> pins;
  for (int x = 0; x < 6; ++x)
    for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P%d%d/SEG%d/EINT%d", x, b, x * 8 + b, (x * 8 + b) % 13));
  // These four names follow the 48 port pins, 52 in all. In the loop above, x = 1 and b = 5 give
  // P15/SEG13/EINT0, since 13 % 13 is 0.
  for (const char* s : {"SCL0/MiSo0/RxD0", "SCL1/MiSo1/RxD1", "MiSo2", "VSS"}) pins.push_back(s);
  DeviceFixture f(CreateDevice("Tavel05.h"), "Tavel05", "LQFP", pins);
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  // These paths have three parts because each timer is a subgroup of its group.
  for (int n = 0; n < 5; ++n) f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "3.3");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "PWM");
  for (const char* g : {"A/D convertor", "Basic interval timer", "Buzzer", "Watch-dog timer", "Watch timer"})
    f.Edit({g, "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel05);

}  // namespace
