// A full refresh of the Jorval04 device with both 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "devices/hastel_jorval/Jorval04.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshJorval04(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Jorval04>(), "Jorval04", "SOP", SampleLibraryPins("dev_Jorval04", "Jorval04"));
  f.Load();
  auto& d = static_cast<CDev_Jorval04&>(f.dev());
  for (int n = 0; n < 3; ++n) d.rc.timer[n].use = true;
  d.rc.timer[1].function = 3;
  d.rc.timer[1].periodMs = 777.0;
  d.rc.timer[2].function = 2;
  d.rc.timer[2].periodMs = 3.3;
  d.rc.bit.bitUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshJorval04);

}  // namespace
