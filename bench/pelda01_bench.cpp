// A full refresh of the Pelda01 with its three timers searching on the clock, Timer0 as a PWM
// over the fixed 32 MHz clock as well, and the watchdog on its own clocks.
#include <benchmark/benchmark.h>

#include "devices/early/Pelda01.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshPelda01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Pelda01>(), "Pelda01", "SOP", Pelda01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Pelda01&>(f.dev());
  for (auto& t : d.timers) {
    t.use = true;
    t.periodMs = 777.7;
  }
  d.timers[0].function = 2;
  d.adc.use = d.bodUse = true;
  d.extInt[0].use = d.extInt[1].use = true;
  d.pciMask = 0x0F;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshPelda01);

}  // namespace
