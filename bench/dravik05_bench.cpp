// A full refresh of the Dravik05 device with its two timers and two UART channels.
#include <benchmark/benchmark.h>

#include "devices/touch/Dravik05.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshDravik05(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Dravik05>(), "Dravik05", "SOP", DravikLibraryPins("dev_Dravik05"));
  f.Load();
  auto& d = static_cast<CDev_Dravik05&>(f.dev());
  for (int n = 0; n < 2; ++n) {
    d.timer[n].use = true;
    d.timer[n].mode = 2 * n;
    d.timer[n].periodMs = 2.2 + 70 * n;
    d.uart[n].use = true;
  }
  d.adc.use = d.bit.use = d.i2c.i2cUse = d.i2c.i2cMaster = d.wdt.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshDravik05);

}  // namespace
