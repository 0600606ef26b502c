// A full refresh of the Ebrel02 device with its BIT, PWM generator and Timer0 searches.
#include <benchmark/benchmark.h>

#include "devices/touch/Ebrel02.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshEbrel02(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Ebrel02>(), "Ebrel02", "SOP", DravikLibraryPins("dev_Ebrel02"));
  f.Load();
  auto& d = static_cast<CDev_Ebrel02&>(f.dev());
  d.bit.bitUse = d.pwm.pwmUse = d.wdt.wdtUse = d.timer0Use = true;
  d.timer0PeriodMs = 7.7;
  for (auto& e : d.ext.extInt) e.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshEbrel02);

}  // namespace
