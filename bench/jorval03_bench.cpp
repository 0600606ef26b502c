// A full refresh of the Jorval03 device with both 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/hastel_jorval/Jorval03.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Prepares a single device ahead of the loop, so construction, loading and configuring stay out of
// the measured time.
void BM_RefreshJorval03(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Jorval03>(), "Jorval03", "SOP", SampleLibraryPins("dev_Jorval03", "Jorval03"));
  f.Load();
  // The cast is unchecked and has to name the class built above; the timers are reached through
  // its rc member.
  auto& d = static_cast<CDev_Jorval03&>(f.dev());
  for (int n = 0; n < 3; ++n) d.rc.timer[n].use = true;
  d.rc.timer[1].function = 3;
  d.rc.timer[1].periodMs = 777.0;
  d.rc.timer[2].function = 2;
  d.rc.timer[2].periodMs = 3.3;
  d.usartTarget = 2;
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshJorval03);

}  // namespace
