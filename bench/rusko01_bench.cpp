// A full refresh of the Rusko01 with its 16-bit timers searching on the clock and the carrier on.
#include <benchmark/benchmark.h>

#include "devices/early/Rusko01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshRusko01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Rusko01>(), "Rusko01", "LQFP", Rusko01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Rusko01&>(f.dev());
  for (auto& t : d.tmr) {
    t.use = true;
    t.periodMs = 777.7;
  }
  d.tmr[0].bit16 = true;
  d.tmr[3].function = 2;
  d.rem.use = d.bitUse = d.uart.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshRusko01);

}  // namespace
