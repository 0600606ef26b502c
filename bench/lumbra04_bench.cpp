// A full refresh of the Lumbra04 part with Timer2, Timer3 and the interval timer each running
// their 16-bit search.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Lumbra04.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Creates the part through the factory, configures it once and then times nothing but its
// refreshes.
void BM_RefreshLumbra04(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Lumbra04.h"), "Lumbra04", "SOP", SampleLibraryPins("dev_Lumbra04", "Lumbra04"));
  f.Load();
  // CreateDevice picks the class from the header name, so that string and this unchecked cast have
  // to change together.
  auto& d = static_cast<CDev_Lumbra04&>(f.dev());
  for (auto& t : d.settings.tmr.timers) t.use = true;
  // Timer 1 gets a function but no period, and timer 2 a period but no function; what is not set
  // stays as it is after Load().
  d.settings.tmr.timers[1].function = 2;
  d.settings.tmr.timers[2].periodMs = 77.7;
  d.settings.tmr.timers[3].function = 2;
  d.settings.tmr.timers[3].periodMs = 333.3;
  d.settings.interval.intervalUse = true;
  d.settings.interval.intervalPeriodMs = 1234.5;
  d.settings.adc.use = d.settings.bit.bitUse = d.settings.wt.use = d.settings.wdt.wdtUse = true;
  d.settings.ext.extInt[3].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshLumbra04);

}  // namespace
