// A full refresh of Ebrel03 with every peripheral in use and both 16-bit timer pairs searching.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/touch/Ebrel03.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshEbrel03(benchmark::State& state) {
  // The device comes from the factory by header name, so that name must yield a CDev_Ebrel03 for
  // the unchecked cast below to hold.
  DeviceFixture f(CreateDevice("Ebrel03.h"), "Ebrel03", "LQFP", DravikLibraryPins("dev_Ebrel03"));
  f.dev().headerName = "Ebrel03.h";
  f.Load();
  auto& d = static_cast<CDev_Ebrel03&>(f.dev());
  d.bit.bitUse = d.buz.buzUse = d.sio.sioUse = d.wdt.wdtUse = d.wt.wtUse = true;
  d.lcdDisplay = true;
  for (auto& e : d.ext.extInt) e.use = true;
  // Each timer gets the same width and 777.7 ms period, however many the array has.
  for (auto& t : d.timers) {
    t.use = true;
    t.bits16 = true;
    t.periodMs = 777.7;
  }
  d.clockSource = 2;
  d.pllClockIndex = 5;
  // The settings are made once, before timing starts, and no pass changes them here.
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshEbrel03);

}  // namespace
