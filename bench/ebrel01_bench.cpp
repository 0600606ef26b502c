// A full refresh of the Ebrel01 device with its BIT, PWM generator and both timer searches.
#include <benchmark/benchmark.h>

#include "devices/touch/Ebrel01.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshEbrel01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Ebrel01>(), "Ebrel01", "SOP", DravikLibraryPins("dev_Ebrel01"));
  f.Load();
  auto& d = static_cast<CDev_Ebrel01&>(f.dev());
  d.bit.bitUse = d.pwm.pwmUse = d.wdt.wdtUse = true;
  for (auto& t : d.timers) t.use = true;
  d.timers[1].mode = 2;
  d.timers[1].periodMs = 7.7;
  d.timers[1].dutyPercent = 91.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshEbrel01);

}  // namespace
