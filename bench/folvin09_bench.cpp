// A full refresh of the Folvin09 device with its three 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/folvin2/Folvin09.h"
#include "tests/devices/Folvin09Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin09(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin09>(), "Folvin09", "LQFP", Folvin09TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin09&>(f.dev());
  for (int n = 0; n < 3; ++n) {
    d.timer[n].use = true;
    d.timer[n].mode = n;
    d.timer[n].periodMs = 0.37 + 11.1 * n;
  }
  d.uart.use = d.bit.use = d.adc.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin09);

}  // namespace
