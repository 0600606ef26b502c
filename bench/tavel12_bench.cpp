// A full refresh of the Tavel12 device with its two 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/tavel2/Tavel11.h"
#include "devices/tavel2/Tavel12.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "tests/devices/Tavel12Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Two benchmarks time refreshes of related devices, and a third times the brute-force clock search
// by itself. The refresh benchmarks load the device first and then set its fields through a
// reference to the fixture's device.
void BM_RefreshTavel12(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Tavel12>(), "Tavel12", "LQFP", Tavel12TestPins());
  f.Load();
  // The cast is unchecked; it holds because the fixture was built with this very type.
  auto& d = static_cast<CDev_Tavel12&>(f.dev());
  for (int n = 0; n < 4; ++n) d.timers[n].use = true;
  d.timers[1].function = 2;
  d.timers[2].function = 2;
  d.timers[3].extInput = true;
  d.timers[3].periodMs = 777.0;
  d.uart.use = d.sio.sioUse = d.buzzer.buzUse = d.bitUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel12);

// Shares the pin helper with the benchmark above but passes false to it, and leaves timers 1 and 2
// with the function they have after the load.
void BM_RefreshTavel11(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Tavel11>(), "Tavel11", "LQFP", Tavel12TestPins(false));
  f.Load();
  auto& d = static_cast<CDev_Tavel11&>(f.dev());
  for (int n = 0; n < 4; ++n) d.timers[n].use = true;
  d.timers[3].extInput = true;
  d.uart.use = d.sio.sioUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel11);

// The full 16-bit clock search that the windowed one replaces.
void BM_SixteenBitClockSearchBrute(benchmark::State& state) {
  static const int kPrescalers[] = {2048, 512, 64, 8, 4, 2, 1};
  double ms = 1.0;
  for (auto _ : state) {
    auto r = common::FitClockBrute(1000000.0, ms, kPrescalers, false, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    // The period changes on each pass so that the search is not timed on one value only: 1, 1.7,
    // 2.89 and so on up to about 1683.8, the first value not below 1000, and then 1 again. That
    // makes 15 different periods.
    ms = ms < 1000 ? ms * 1.7 : 1.0;
  }
}
BENCHMARK(BM_SixteenBitClockSearchBrute);

}  // namespace
