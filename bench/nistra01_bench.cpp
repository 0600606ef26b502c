// A full refresh of the Nistra01 device with its seven timers (five of them 16-bit, each a
// 7 x 65533-candidate period search), buzzer, both I2C clocks and both UARTs searching on the
// clock, and the full 16-bit timer sweep the windowed search replaces.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/morvel_nistra/Nistra01.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshNistra01(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Nistra01.h"), "Nistra01", "LQFP", SampleLibraryPins("dev_Nistra01", "Nistra01"));
  f.Load();
  auto& d = static_cast<CDev_Nistra01&>(f.dev());
  for (int n = 0; n < 7; ++n) {
    d.timers[n].use = true;
    d.timers[n].function = n % 3;
    d.timers[n].periodMs = 0.37 + 11.1 * n;
  }
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 3790.0;
  for (auto& u : d.uarts) u.use = true;
  for (auto& e : d.extInts) e.use = true;
  for (auto& i : d.i2cs) i.i2cUse = i.i2cMaster = true;
  for (auto& s : d.spis) s.use = true;
  d.adc.use = d.bitUse = d.wdt.wdtUse = d.wt.wtUse = true;
  d.bitPeriodMs = 3.0;
  d.rtcSettings.flags[0] = d.crcSettings.flags[0] = d.spSettings.flags[0] = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshNistra01);

void BM_Nistra01WideTimerSearchBrute(benchmark::State& state) {
  static const int kWide[] = {2048, 512, 64, 8, 4, 2, 1};
  double ms = 0.01;
  for (auto _ : state) {
    const common::ClockFit r =
        common::FitClockBrute(8000000.0, ms, kWide, false, 4, 65536, common::CandidateOrder::QuotientFirst);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 5000 ? ms * 1.7 : 0.01;
  }
}
BENCHMARK(BM_Nistra01WideTimerSearchBrute);

}  // namespace
