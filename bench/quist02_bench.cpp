// A full refresh of the Quist02 with every timer searching on the clock and both USARTs busy.
#include <benchmark/benchmark.h>

#include "devices/early/Quist02.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshQuist02(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Quist02>(), "Quist02", "LQFP", Quist02TestPins());
  f.Load();
  auto& d = static_cast<CDev_Quist02&>(f.dev());
  for (auto& t : d.timer) t.use = true;
  d.timer[0].bit16 = d.timer[2].bit16 = true;
  d.timer[0].periodMs = d.timer[2].periodMs = d.timer[4].periodMs = 777.7;
  d.timer[1].function = 2;
  d.uart[0].use = d.uart[1].use = true;
  d.buzzer.buzUse = d.i2c.use = d.i2c.master = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshQuist02);

}  // namespace
