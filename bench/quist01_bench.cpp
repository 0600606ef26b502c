// A full refresh of the Quist01 with its four 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/early/Quist01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshQuist01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Quist01>(), "Quist01", "LQFP", Quist01TestPins());
  f.Load();
  auto& b = static_cast<CDev_Quist01&>(f.dev());
  for (auto& t : b.timer) {
    t.use = true;
    t.periodMs = 777.7;
  }
  b.timer[2].function = b.timer[4].function = 2;
  for (auto& u : b.uart) u.use = true;
  b.buzzer.buzUse = b.i2c.use = b.i2c.master = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshQuist01);

}  // namespace
