// A full refresh of the Folvin03 device with its four 16-bit timers and the I2C clock search.
#include <benchmark/benchmark.h>

#include "devices/folvin1/Folvin03.h"
#include "tests/devices/Folvin03Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin03(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin03>(), "Folvin03", "SOP", Folvin03TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin03&>(f.dev());
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = true;
    d.timers[n].periodMs = 0.777 * (n + 1);
    d.timers[n].mode = n % 3 == 1 ? 2 : 0;
  }
  d.i2cUse = d.i2cMaster = true;
  d.zeroCross[0].use = true;
  d.bit.use = d.adc.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin03);

}  // namespace
