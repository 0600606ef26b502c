// A full refresh of the Cumbar02 device with every search busy: the PWM timers, a 16-bit timer
// and the watch timer on the clock, the carrier, SCL and both UART rates.
#include <benchmark/benchmark.h>

#include "devices/remote/Cumbar02.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshCumbar02(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Cumbar02>(), "Cumbar02", "SSOP", Cumbar02TestPins());
  f.Load();
  auto& d = static_cast<CDev_Cumbar02&>(f.dev());
  for (int n = 0; n < 4; ++n) d.blocks.timer[n].use = true;
  d.blocks.timer[1].function = 2;
  d.blocks.timer[3].function = 2;
  d.blocks.timer[2].period = 777.0;
  d.blocks.rem.use = d.blocks.i2c.i2cUse = d.blocks.uart[0].use = d.blocks.uart[1].use = true;
  d.blocks.bit.use = d.blocks.wt.use = true;
  d.blocks.wt.period = 12345.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshCumbar02);

}  // namespace
