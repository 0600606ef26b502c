// A full refresh of the Zelbo02 device with its three 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Zelbo02.h"
#include "tests/devices/Zelbo02Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshZelbo02(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Zelbo02.h"), "Zelbo02", "SOP", Zelbo02TestPins());
  f.Load();
  auto& d = static_cast<CDev_Zelbo02&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 123.456;
  d.timers[2].periodMs = 777.7;
  d.adcUse = d.bit.use = d.spi.use = d.uart.use = d.wdt.use = d.wt.use = true;
  d.extInts[0].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshZelbo02);

}  // namespace
