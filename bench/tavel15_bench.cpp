// A full refresh of the Tavel15 device with its two 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/tavel3/Tavel15.h"
#include "tests/devices/Tavel15Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshTavel15(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Tavel15>(), "Tavel15", "SOP", Tavel15TestPins());
  f.Load();
  auto& d = static_cast<CDev_Tavel15&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 123.456;
  d.timers[2].periodMs = 777.7;
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.uart.use = d.bit.use = d.adc.use = d.wdt.use = d.wt.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel15);

}  // namespace
