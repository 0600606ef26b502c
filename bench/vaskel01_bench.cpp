// A full refresh of the Vaskel01 with its four 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/tavel3/Vaskel01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshVaskel01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Vaskel01>(), "Vaskel01", "LQFP", Vaskel01TestPins());
  f.Load();
  auto& b = static_cast<CDev_Vaskel01&>(f.dev());
  b.intFreqIndex = 0;
  for (auto& t : b.timer) {
    t.use = true;
    t.periodMs = 777.7;
  }
  b.timer[3].function = 2;
  for (auto& u : b.uart) u.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshVaskel01);

}  // namespace
