// A full refresh of the Cumbar05 device with every search busy: the PWM timers, a 16-bit timer
// and the watch timer on the clock, the carrier, SCL and both UART rates.
#include <benchmark/benchmark.h>

#include "devices/remote/Cumbar05.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshCumbar05(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Cumbar05>(), "Cumbar05", "LQFP", Cumbar05TestPins());
  f.Load();
  auto& d = static_cast<CDev_Cumbar05&>(f.dev());
  for (int n = 0; n < 4; ++n) d.blocks.timer[n].use = true;
  d.blocks.timer[1].function = 2;
  d.blocks.timer[3].function = 2;
  d.blocks.timer[2].period = 777.0;
  d.blocks.rem.use = d.blocks.uart[0].use = d.blocks.uart[1].use = d.blocks.bit.use = d.blocks.wt.use = true;
  d.blocks.wt.period = 12345.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshCumbar05);

}  // namespace
