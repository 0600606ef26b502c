// A full refresh of the Cumbar01 device with every search busy: both 16-bit timers and the watch
// timer on the clock, the carrier, SCL and UART rates.
#include <benchmark/benchmark.h>

#include "devices/kit/Searches.h"
#include "devices/remote/Cumbar01.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshCumbar01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Cumbar01>(), "Cumbar01", "SOP", Cumbar01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Cumbar01&>(f.dev());
  for (int n = 0; n < 4; ++n) d.blocks.timer[n].use = true;
  d.blocks.timer[0].sixteenBit = true;
  d.blocks.timer[3].function = 2;
  d.blocks.timer[2].period = 777.0;
  d.blocks.rem.use = d.blocks.i2c.i2cUse = d.blocks.uart.use = d.blocks.bit.use = d.blocks.wt.use = true;
  d.blocks.wt.period = 12345.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshCumbar01);

// The watch-timer search trying every count, which the windowed search replaces.
void BM_WatchTimerSearchBrute(benchmark::State& state) {
  static const int kPrescalers[] = {32, 64, 128, 256};
  double ms = 1.0;
  for (auto _ : state) {
    auto r = common::FitClockBrute(4000000.0, ms, kPrescalers, false, 4, 2097152);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 100000 ? ms * 1.7 : 1.0;
  }
}
BENCHMARK(BM_WatchTimerSearchBrute);

}  // namespace
