// A full refresh of the Grenal01 device with its five timers searching on the clock, Timer0,
// Timer2 and Timer4 over their 16-bit counts.
#include <benchmark/benchmark.h>

#include "devices/kit/Searches.h"
#include "devices/folvin2/Grenal01.h"
#include "tests/devices/Grenal01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshGrenal01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Grenal01>(), "Grenal01", "SOP", Grenal01TestPins());
  f.Load();
  auto& d = static_cast<CDev_Grenal01&>(f.dev());
  for (int n = 0; n < 5; ++n) {
    d.timer[n].use = true;
    d.timer[n].bit16 = true;
    d.timer[n].function = (n == 1 || n == 3) ? 2 : 0;
    d.timer[n].periodMs = 0.37 + 11.1 * n;
  }
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.buzzer.use = d.bitUse = d.adc.use = true;
  d.buzzer.frequencyHz = 3790.0;
  d.uart[0].use = d.uart[1].use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshGrenal01);

// The full 16-bit search over Timer4's eight prescalers that the quick one replaces.
void BM_Grenal01Timer4SearchBrute(benchmark::State& state) {
  static const int kTimer4[] = {2, 4, 8, 16, 64, 256, 1024, 2048};
  double ms = 0.01;
  for (auto _ : state) {
    auto r = common::FitClockBrute(16000000.0, ms, kTimer4, false, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    ms = ms < 5000 ? ms * 1.7 : 0.01;
  }
}
BENCHMARK(BM_Grenal01Timer4SearchBrute);

}  // namespace
