// A full refresh of the Dravik01 device with its four 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/kit/Searches.h"
#include "devices/touch/Dravik01.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshDravik01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Dravik01>(), "Dravik01", "SOP", DravikLibraryPins("dev_Dravik01"));
  f.Load();
  auto& d = static_cast<CDev_Dravik01&>(f.dev());
  for (int n = 0; n < 4; ++n) {
    d.timer[n].use = true;
    d.timer[n].mode = n % 3;
    d.timer[n].periodMs = 0.7 + 13.1 * n;
  }
  d.adc.use = d.bit.use = d.i2c.i2cUse = d.i2c.i2cMaster = d.spi.use = d.uart.use = d.wdt.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshDravik01);

// The full 16-bit sweep over the eight prescalers that the windowed search replaces.
void BM_DravikTimerSearchBrute(benchmark::State& state) {
  static const int kPrescalers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};
  double ms = 1.0;
  for (auto _ : state) {
    auto r = common::FitClockBrute(8000000.0, ms, kPrescalers, true, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 1000 ? ms * 1.7 : 1.0;
  }
}
BENCHMARK(BM_DravikTimerSearchBrute);

}  // namespace
