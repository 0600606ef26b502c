// A full refresh of the Orvan01 with both timers, the SCL and the watchdog searching, and the
// candidate-by-candidate Timer0 search the fast one replaces.
#include <benchmark/benchmark.h>

#include "devices/early/Orvan01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshOrvan01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Orvan01>(), "Orvan01", "SOP", Orvan01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Orvan01&>(f.dev());
  for (auto& t : d.timers) {
    t.use = true;
    t.periodMs = 777.7;
  }
  d.timers[0].periodMs = 0.00078;
  d.clkMode = 0;
  d.i2c.use = d.i2c.master = d.spiSlave.use = d.spiMaster.use = d.adcUse = d.wdt.use = true;
  for (auto& e : d.extInt) e = {true, true, 2};
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshOrvan01);

void BM_Orvan01Timer0Brute(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(CDev_Orvan01::Timer0PeriodBrute(20e6, 777.7));
}
BENCHMARK(BM_Orvan01Timer0Brute);

}  // namespace
