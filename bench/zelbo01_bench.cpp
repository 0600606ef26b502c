// A full refresh of the Zelbo01 device with its two 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Zelbo01.h"
#include "tests/devices/Zelbo01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshZelbo01(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Zelbo01.h"), "Zelbo01", "SOP", Zelbo01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Zelbo01&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 123.456;
  d.timers[2].periodMs = 777.7;
  d.acompUse = d.adcUse = d.bit.use = d.buzzer.use = d.spi.use = d.wdt.use = true;
  d.opamp[0].use = true;
  d.extInts[0].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshZelbo01);

}  // namespace
