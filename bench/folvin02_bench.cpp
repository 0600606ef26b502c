// A full refresh of the Folvin02 device with its four 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/kit/DividerSearches.h"
#include "devices/folvin1/Folvin02.h"
#include "tests/devices/Folvin02Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin02(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin02>(), "Folvin02", "LQFP", Folvin02TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin02&>(f.dev());
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = true;
    d.timers[n].periodMs = 1.2345 * (n + 1);
  }
  d.timers[1].mode = 2;
  d.timers[3].mode = 2;
  d.uart.use = d.bit.use = d.adc.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin02);

// The full sweep the windowed eight-prescaler search replaces.
void BM_EightStepTimerSearchBrute(benchmark::State& state) {
  double ms = 0.01;
  for (auto _ : state) {
    auto r = common::FitClockBrute(8000000.0, ms, common::kEightStepPrescalers, false, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 10000 ? ms * 1.7 : 0.01;
  }
}
BENCHMARK(BM_EightStepTimerSearchBrute);

}  // namespace
