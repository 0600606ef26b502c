// A full refresh of the Ulvar01 device with a 16-bit Timer0 searching 7 x 65533 candidates.
#include <benchmark/benchmark.h>

#include "devices/kit/Searches.h"
#include "devices/tavel3/Ulvar01.h"
#include "tests/devices/Ulvar01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Two benchmarks refresh the same kind of device under different timer settings, one with a long
// period on timer 0 and one with a PWM duty on timer 1. Each builds and loads its own device
// before its timed loop.
void BM_RefreshUlvar01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Ulvar01>(), "Ulvar01", "SOP", Ulvar01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Ulvar01&>(f.dev());
  d.timers[0].use = true;
  d.timers[0].bitCount = true;
  d.timers[0].periodMs = 777.7;
  d.adcUse = d.bitUse = d.extUse = d.wdtUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshUlvar01);

// Nothing set on the device above carries over, so timer 0 runs here with the period it has after
// the load.
void BM_RefreshUlvar01Pwm(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Ulvar01>(), "Ulvar01", "SOP", Ulvar01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Ulvar01&>(f.dev());
  d.timers[0].use = true;
  d.timers[1].use = true;
  d.timers[1].function = 2;
  // Set together with function 2 on the same timer.
  d.timers[1].pwmDuty = 33.3;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshUlvar01Pwm);

}  // namespace
