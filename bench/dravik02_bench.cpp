// A full refresh of the Dravik02 device with its timer, I2C and UART searches.
#include <benchmark/benchmark.h>

#include "devices/touch/Dravik02.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshDravik02(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Dravik02>(), "Dravik02", "SOP", DravikLibraryPins("dev_Dravik02"));
  f.Load();
  auto& d = static_cast<CDev_Dravik02&>(f.dev());
  d.timer.use = true;
  d.timer.mode = 2;
  d.timer.periodMs = 7.7;
  d.bit.use = d.i2c.i2cUse = d.i2c.i2cMaster = d.uart.use = d.wdt.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshDravik02);

}  // namespace
