// A full refresh of the Folvin06 device: four 16-bit timer searches in every mode, the PPG, I2C
// and baud searches.
#include <benchmark/benchmark.h>

#include "devices/folvin1/Folvin06.h"
#include "tests/devices/Folvin06Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin06(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin06>(), "Folvin06", "SOP", Folvin06TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin06&>(f.dev());
  for (int n = 0; n < 4; ++n) {
    d.timers[n].use = true;
    d.timers[n].periodMs = 0.5555 * (n + 1);
    d.timers[n].mode = n % 3;
  }
  d.ppgUse = d.i2cUse = d.bit.use = d.adc.use = true;
  d.comparators[1].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin06);

}  // namespace
