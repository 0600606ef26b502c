// A full refresh of the Kestan03 device: both 16-bit timers searching on the clock, one as PWM,
// with the UART rate search.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Kestan03.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshKestan03(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Kestan03.h"), "Kestan03", "SOP", SampleLibraryPins("dev_Kestan03", "Kestan03"));
  f.Load();
  auto& d = static_cast<CDev_Kestan03&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 12.34;
  d.adc.use = d.bit.bitUse = d.lif.lifUse = d.uart.use = d.wdt.wdtUse = true;
  d.siren.flags[0] = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshKestan03);

}  // namespace
