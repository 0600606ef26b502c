// A full refresh of the remote-control parts with every timer, the watch timer and the IR time
// base searching on the clock, and the full watch-timer sweep that the windowed search replaces.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/kestan_lumbra/Lumbra01.h"
#include "devices/kestan_lumbra/Lumbra02.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// One Configure serves both parts, so their refresh benchmarks differ only in the device and its
// pins. Each benchmark creates and loads its part, applies these settings once and times the
// refreshes that follow. The brute-force sweep uses no device and calls the search directly, with
// a new period in each iteration.
void Configure(lumbra::RemoteSettings& s) {
  for (auto& t : s.timers) t.use = true;
  s.timers[1].function = 2;
  s.timers[3].function = 2;
  s.timers[2].period = 77.7;
  s.bit.bitUse = s.i2c.i2cUse = s.rem.use = s.uart.use = s.wdt.wdtUse = s.wt.use = true;
  s.wt.period = 12345.6;
  s.extInts[2].use = true;
}

void BM_RefreshLumbra01(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Lumbra01.h"), "Lumbra01", "SOP", SampleLibraryPins("dev_Lumbra01", "Lumbra01"));
  f.Load();
  // Works only while the settings member of this class can bind to RemoteSettings&, as it must for
  // Lumbra02 below.
  Configure(static_cast<CDev_Lumbra01&>(f.dev()).settings);
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshLumbra01);

void BM_RefreshLumbra02(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Lumbra02.h"), "Lumbra02", "SOP", SampleLibraryPins("dev_Lumbra02", "Lumbra02"));
  f.Load();
  Configure(static_cast<CDev_Lumbra02&>(f.dev()).settings);
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshLumbra02);

void BM_WatchTimerSearchBrute(benchmark::State& state) {
  double ms = 1.0;
  for (auto _ : state) {
    // Counts run from 4 to 2097152, which is 2^21, so each prescaler brings about two million
    // candidates.
    auto r = common::FitClockBrute(12000000.0, ms, common::remote_part::kWtPrescalers, false, 4, 2097152);
    benchmark::DoNotOptimize(r.counts);
    // Varying the period keeps one lucky value from deciding the result: it grows from 1 to about
    // 14063 ms over 19 iterations, then returns to 1.
    ms = ms < 10000 ? ms * 1.7 : 1.0;
  }
}
BENCHMARK(BM_WatchTimerSearchBrute);

}  // namespace
