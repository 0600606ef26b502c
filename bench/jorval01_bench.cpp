// A full refresh of the Jorval01 device with its five 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/hastel_jorval/Jorval01.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Does all the setup once, outside the loop, so a setting added or dropped here changes the
// refresh time that is reported.
void BM_RefreshJorval01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Jorval01>(), "Jorval01", "LQFP", SampleLibraryPins("dev_Jorval01", "Jorval01"));
  f.Load();
  auto& d = static_cast<CDev_Jorval01&>(f.dev());
  // Switches on six entries, 0 to 5; timers 0, 2 and 5 are given no period below and keep the one
  // they have after Load().
  for (int n = 0; n < 6; ++n) d.timers[n].use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 777.0;
  d.timers[3].periodMs = 3.3;
  d.timers[4].externalInput = true;
  d.timers[4].periodMs = 99.0;
  d.timers[5].function = 2;
  d.usiTarget[0] = 1;
  d.usiTarget[1] = 3;
  d.usart2Target = 1;
  d.bit.bitUse = d.buzzer.buzUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshJorval01);

}  // namespace
