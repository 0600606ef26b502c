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
  for (int n = 0; n < 4; ++n) d.timer[n].use = true;
  d.timer[1].function = 2;
  d.timer[3].function = 2;
  d.timer[2].period = 777.0;
  d.rem.use = d.uart[0].use = d.uart[1].use = d.bit.use = d.wt.use = true;
  d.wt.period = 12345.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshCumbar05);

}  // namespace
