// A full refresh of the Folvin05 device: nine timers (four 16-bit searches and timer 8 over 15
// prescalers), buzzer, I2C, SPI and five baud searches, LCD and the port function selection.
#include <benchmark/benchmark.h>

#include "devices/folvin1/Folvin05.h"
#include "tests/devices/Folvin05Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin05(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin05>(), "Folvin05", "LQFP", Folvin05TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin05&>(f.dev());
  for (int n = 0; n < 9; ++n) {
    d.timer[n].use = true;
    d.timer[n].periodMs = 0.4321 * (n + 1);
    d.timer[n].function = n == 7 ? 0 : n % 3;
  }
  d.buzzer.use = d.bit.bitUse = d.adc.use = true;
  d.buzzer.frequencyHz = 777.0;
  d.uart[2].use = d.uart[3].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin05);

}  // namespace
