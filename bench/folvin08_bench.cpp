// A full refresh of the Folvin08 device: nine timers (four 16-bit searches, timer 7 over 16 bits
// and timer 8 over 15 prescalers), buzzer, I2C, SPI and five baud searches, LCD and the port function selection.
#include <benchmark/benchmark.h>

#include "devices/folvin2/Folvin08.h"
#include "tests/devices/Folvin08Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshFolvin08(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Folvin08>(), "Folvin08", "LQFP", Folvin08TestPins());
  f.Load();
  auto& d = static_cast<CDev_Folvin08&>(f.dev());
  for (int n = 0; n < 9; ++n) {
    d.timer[n].use = true;
    d.timer[n].periodMs = 0.4321 * (n + 1);
    d.timer[n].function = n == 7 ? 0 : n % 3;
  }
  d.timer[7].sixteenBit = true;
  d.timer[8].use = false;
  d.i2c[0].use = d.i2c[0].master = true;
  d.spi[1].use = true;
  d.buzzer.use = d.bit.bitUse = d.adc.use = true;
  d.buzzer.frequencyHz = 777.0;
  d.uart[2].use = d.uart[3].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshFolvin08);

}  // namespace
