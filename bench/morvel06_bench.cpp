// A full refresh of the Morvel06 device with its five 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/morvel_nistra/Morvel06.h"
#include "tests/devices/Morvel06Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds and configures the device once, so the loop measures refreshes without the cost of
// loading.
void BM_RefreshMorvel06(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP", Morvel06LibraryPins());
  f.Load();
  auto& d = static_cast<CDev_Morvel06&>(f.dev());
  // Covers indices 0 to 5, one more than the five 16-bit timers; timers 0, 2 and 5 keep the period
  // they have after Load().
  for (int n = 0; n < 6; ++n) d.timers[n].use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 777.0;
  d.timers[3].periodMs = 3.3;
  d.timers[4].externalInput = true;
  // This period is set although timer 4 is switched to external input on the line above.
  d.timers[4].periodMs = 99.0;
  d.timers[5].function = 2;
  d.ledSettings.flags[0] = true;
  d.i2c.use = d.i2c.master = true;
  d.uarts[1].use = true;
  d.bitUse = d.buzzer.buzUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshMorvel06);

}  // namespace
