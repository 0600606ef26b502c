// A full refresh of the Dravik04 device with its timer, I2C and UART searches.
#include <benchmark/benchmark.h>

#include "devices/touch/Dravik04.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshDravik04(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Dravik04>(), "Dravik04", "SOP", DravikLibraryPins("dev_Dravik04"));
  f.Load();
  auto& d = static_cast<CDev_Dravik04&>(f.dev());
  d.timer.use = true;
  d.timer.mode = 2;
  d.timer.periodMs = 42.0;
  d.bit.use = d.i2c.i2cUse = d.i2c.i2cMaster = d.uart.use = d.wdt.use = true;
  d.pciMask[0] = 0x0F;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshDravik04);

}  // namespace
