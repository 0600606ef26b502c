// A full refresh of the Jorval02 device with both 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/hastel_jorval/Jorval02.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Times repeated refreshes of one device that is loaded and configured a single time, before the
// loop starts.
void BM_RefreshJorval02(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Jorval02>(), "Jorval02", "LQFP", SampleLibraryPins("dev_Jorval02", "Jorval02"));
  f.Load();
  auto& d = static_cast<CDev_Jorval02&>(f.dev());
  // Timer 0 is only switched on, so its function and period stay as they are after Load().
  for (int n = 0; n < 3; ++n) d.timer[n].use = true;
  d.timer[1].function = 3;
  d.timer[1].periodMs = 777.0;
  d.timer[2].function = 2;
  d.timer[2].periodMs = 3.3;
  d.usartTarget[0] = 1;
  d.usartTarget[1] = 2;
  d.i2c.i2cUse = d.i2c.i2cMaster = d.buzzer.buzUse = true;
  for (auto _ : state) {
    f.Refresh();
    // Passing the size to DoNotOptimize keeps the compiler from dropping this read.
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshJorval02);

}  // namespace
