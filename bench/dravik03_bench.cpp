// A full refresh of the Dravik03 device with its two 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/touch/Dravik03.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshDravik03(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Dravik03>(), "Dravik03", "SOP", DravikLibraryPins("dev_Dravik03"));
  f.Load();
  auto& d = static_cast<CDev_Dravik03&>(f.dev());
  for (int n = 0; n < 2; ++n) {
    d.timer[n].use = true;
    d.timer[n].mode = 2 * n;
    d.timer[n].periodMs = 3.1 + 50 * n;
  }
  d.bit.use = d.i2c.i2cUse = d.i2c.i2cMaster = d.uart.use = d.wdt.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshDravik03);

}  // namespace
