// A full refresh of the Tavel02 with its busiest searches in play (16-bit timers and PWM).
#include <benchmark/benchmark.h>

#include "devices/tavel1/Tavel02.h"
#include "platform/Text.h"
#include "tests/devices/Tavel02Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Times repeated refreshes of one device that is set up once, outside the timed loop; the fixture
// loads it first, and its fields are then written directly.
void BM_RefreshTavel02(benchmark::State& state) {
  auto dev = std::make_unique<CDev_Tavel02>();
  dev->InitDefaults();
  dev->InitVectorTable();
  // Taken before the move below, because dev gives up the device to the fixture.
  CDev_Tavel02* d = dev.get();
  DeviceFixture f(std::move(dev), "Tavel02", "LQFP", Tavel02TestPins());
  f.Load();
  d->timer[0].use = d->timer[0].sixteenBit = true;
  for (int t = 2; t <= 4; ++t) {
    d->timer[t].use = true;
    // Timers 2, 3 and 4 get functions 0, 1 and 2, so no two of them share one.
    d->timer[t].function = t - 2;
    d->timer[t].periodMs = 123.456;
  }
  d->i2c[0].use = d->uart[0].use = d->buzzer.buzUse = d->ir.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel02);

}  // namespace
