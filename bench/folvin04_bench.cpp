// A full refresh of the Folvin04 device: six 16-bit and four 8-bit timer searches, the buzzer,
// I2C, SPI and five baud searches.
#include <benchmark/benchmark.h>

#include "devices/folvin1/Folvin04.h"
#include "tests/devices/Folvin04Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin04(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin04>(), "Folvin04", "LQFP", Folvin04TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin04&>(f.dev());
  for (int n = 0; n < 10; ++n) {
    d.timer[n].use = true;
    d.timer[n].periodMs = 0.6789 * (n + 1);
    d.timer[n].function = n % 3 == 2 ? 2 : 0;
  }
  d.buzzer.use = d.bit.bitUse = d.adc.use = true;
  d.buzzer.frequencyHz = 1234.5;
  d.uart[2].use = d.uart[3].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin04);

}  // namespace
