// A full refresh of the Morvel01 device with its three 16-bit timers, both buzzers, both UARTs
// and the I2C clock searching on the clock, and the full timer sweep the windowed search replaces.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel01.h"
#include "devices/morvel_nistra/MorvelBlocks.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshMorvel01(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Morvel01.h"), "Morvel01", "LQFP", SampleLibraryPins("dev_Morvel01", "Morvel01"));
  f.Load();
  auto& d = static_cast<CDev_Morvel01&>(f.dev());
  for (int n = 0; n < 3; ++n) {
    d.timers[n].use = true;
    d.timers[n].function = n;
    d.timers[n].periodMs = 0.37 + 11.1 * n;
  }
  for (auto& b : d.buzzers) {
    b.buzUse = true;
    b.buzFrequencyHz = 3790.0;
  }
  for (auto& u : d.uarts) u.use = true;
  for (auto& e : d.extInts) e.use = true;
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.adc.use = d.bitUse = d.frcUse = d.wdt.wdtUse = d.wt.wtUse = true;
  d.ledSettings.flags[0] = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshMorvel01);

void BM_Morvel01TimerSearchBrute(benchmark::State& state) {
  double ms = 0.01;
  for (auto _ : state) {
    morvel::Timer16 t;
    t.function = 2;
    t.periodMs = ms;
    morvel::FitTimer16Brute(t, 16000000.0);
    benchmark::DoNotOptimize(t.periodCount);
    ms = ms < 5000 ? ms * 1.7 : 0.01;
  }
}
BENCHMARK(BM_Morvel01TimerSearchBrute);

}  // namespace
