// A full refresh of the Kestan02 device with both 16-bit timers searching on the clock, one of
// them as PWM, and the full clock search that the windowed one replaces.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/kestan_lumbra/Kestan02.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshKestan02(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Kestan02.h"), "Kestan02", "SOP", SampleLibraryPins("dev_Kestan02", "Kestan02"));
  f.Load();
  auto& d = static_cast<CDev_Kestan02&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  d.timers[0].function = 2;
  d.timers[0].periodMs = 7.77;
  d.timers[1].periodMs = 333.3;
  d.adc.use = d.bit.bitUse = d.lif.lifUse = d.wdt.wdtUse = true;
  d.extInts[0].use = d.extInts[10].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshKestan02);

void BM_Kestan02TimerSearchBrute(benchmark::State& state) {
  double ms = 1.0;
  for (auto _ : state) {
    auto r = common::FitClockBrute(1000000.0, ms, kestan::kTimerPrescalers, false, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 1000 ? ms * 1.7 : 1.0;
  }
}
BENCHMARK(BM_Kestan02TimerSearchBrute);

}  // namespace
