// A full refresh of the LCD-driver parts with buzzer and UART, with Timer2, Timer3 and the
// interval timer each running their 16-bit search, and that search trying every count.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/kestan_lumbra/Lumbra03.h"
#include "devices/kestan_lumbra/Lumbra05.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Both parts go through the same path: RefreshPart creates the device by name, loads it, applies
// this shared Configure and then times the refreshes alone. The settings are therefore identical
// for the two, and their times can be compared. The brute-force benchmark stands apart and needs
// no device, only a clock, a period and a list of prescalers.
void Configure(lcddrv::LcdBody& s) {
  for (auto& t : s.tmr.timers) t.use = true;
  s.tmr.timers[1].function = 2;
  s.tmr.timers[2].periodMs = 77.7;
  s.tmr.timers[3].function = 2;
  s.tmr.timers[3].periodMs = 333.3;
  s.interval.intervalUse = true;
  s.interval.intervalPeriodMs = 1234.5;
  s.adc.use = s.bit.bitUse = s.buzUse = s.uart.use = s.wt.use = s.wdt.wdtUse = true;
  s.ext.extInt[3].use = true;
}

// Device must be the class that CreateDevice returns for part, as the static_cast is not checked,
// and its settings must bind to LcdBody&.
template <class Device>
void RefreshPart(benchmark::State& state, const char* part) {
  const std::string header = std::string(part) + ".h";
  DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins(std::string("dev_") + part, part));
  f.Load();
  Configure(static_cast<Device&>(f.dev()).settings);
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}

void BM_RefreshLumbra03(benchmark::State& state) { RefreshPart<CDev_Lumbra03>(state, "Lumbra03"); }
BENCHMARK(BM_RefreshLumbra03);

void BM_RefreshLumbra05(benchmark::State& state) { RefreshPart<CDev_Lumbra05>(state, "Lumbra05"); }
BENCHMARK(BM_RefreshLumbra05);

void BM_IntervalTimerSearchBrute(benchmark::State& state) {
  static const int kWide[] = {2048, 512, 64, 8, 4, 2, 1};
  double ms = 1.0;
  for (auto _ : state) {
    // With counts from 4 to 65536 and seven prescalers there are 7 x 65533 = 458731 candidates.
    auto r = common::FitClockBrute(32000.0, ms, kWide, false, 4, 65536);
    benchmark::DoNotOptimize(r.counts);
    // The limit is tested before multiplying, so the period climbs from 1 to about 117456 ms in 23
    // steps and then starts over.
    ms = ms < 100000 ? ms * 1.7 : 1.0;
  }
}
BENCHMARK(BM_IntervalTimerSearchBrute);

}  // namespace
