// A full refresh of the Tavel17 device with its two 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Tavel17.h"
#include "tests/devices/Tavel17Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshTavel17(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Tavel17.h"), "Tavel17", "SOP", Tavel17TestPins());
  f.Load();
  auto& d = static_cast<CDev_Tavel17&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  d.timers[0].function = 2;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 123.456;
  d.timers[2].periodMs = 777.7;
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.uart.use = d.bit.use = d.buzzer.use = d.adc.use = d.spi.use = d.wdt.use = d.wt.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel17);

}  // namespace
