// A full refresh of the Selmo01 with its four 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/early/Selmo01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshSelmo01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Selmo01>(), "Selmo01", "SOP", Selmo01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Selmo01&>(f.dev());
  for (auto& t : d.timers) {
    t.use = true;
    t.periodMs = 777.7;
  }
  d.timers[1].function = 2;
  d.i2c.use = d.i2c.master = d.spi.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshSelmo01);

}  // namespace
