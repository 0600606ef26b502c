// A full refresh of the Tavel14 device with its four 16-bit timers, a 16-bit Timer7 and the
// Timer8 PWM searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/tavel3/Tavel14.h"
#include "tests/devices/Tavel14Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshTavel14(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Tavel14>(), "Tavel14", "LQFP", Tavel14TestPins());
  f.Load();
  auto& d = static_cast<CDev_Tavel14&>(f.dev());
  for (int n = 0; n < 8; ++n) d.timers[n].use = true;
  for (int n = 3; n <= 6; ++n) {
    d.timers[n].function = n % 2 == 0 ? 2 : 0;
    d.timers[n].periodMs = 123.456 * n;
  }
  d.timers[7].sixteenBit = true;
  d.timers[7].periodMs = 77.7;
  d.timers[8].function = 2;
  d.i2cs[0].use = d.i2cs[0].master = true;
  d.uarts[2].use = d.bitUse = d.buzUse = d.adcUse = d.wdtUse = d.wtUse = d.pwmOut.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel14);

}  // namespace
