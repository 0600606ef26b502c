// A full refresh of the Folvin07 device with its four 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/kit/Searches.h"
#include "devices/kit/DividerSearches.h"
#include "devices/folvin2/Folvin07.h"
#include "tests/devices/Folvin07Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin07(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin07>(), "Folvin07", "SOP", Folvin07TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin07&>(f.dev());
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = true;
    d.timer[n].mode = n % 3;
    d.timer[n].periodMs = 0.37 + 11.1 * n;
  }
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.buzzer.use = d.ppgUse = d.bit.use = d.adc.use = true;
  d.buzzer.frequencyHz = 3790.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin07);

// The full 16-bit search over the eight prescalers that the quick one replaces.
void BM_Folvin07TimerSearchBrute(benchmark::State& state) {
  double ms = 0.01;
  for (auto _ : state) {
    auto r = common::FitClockBrute(16000000.0, ms, common::kEightStepPrescalers, false, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 5000 ? ms * 1.7 : 0.01;
  }
}
BENCHMARK(BM_Folvin07TimerSearchBrute);

}  // namespace
