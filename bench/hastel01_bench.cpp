// A full refresh of the Hastel01 device with both 16-bit timers searching their six prescalers.
#include <benchmark/benchmark.h>

#include "devices/hastel_jorval/Hastel01.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Loads and configures one device before the timing loop, which sets nothing itself, so what gets
// timed is f.Refresh() alone.
void BM_RefreshHastel01(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Hastel01>(), "Hastel01", "SOP", SampleLibraryPins("dev_Hastel01", "Hastel01"));
  f.Load();
  // The static_cast has no run-time check, so its type must match the one handed to the fixture
  // above.
  auto& d = static_cast<CDev_Hastel01&>(f.dev());
  for (int n = 0; n < 3; ++n) d.timer[n].use = true;
  // Timer 0 is given only a function and keeps the period it has after Load().
  d.timer[0].function = 2;
  d.timer[1].function = 3;
  d.timer[1].periodMs = 777.0;
  d.timer[2].function = 2;
  d.timer[2].periodMs = 3.3;
  d.adc.use = d.bit.bitUse = d.i2c.i2cUse = d.uart.use = true;
  d.i2c.i2cMaster = true;
  d.wdtSetting.flags[0] = true;
  d.wdtSetting.values[0] = 0x80;  // counting BIT overflows
  d.wdtSetting.reals[0] = 500.0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshHastel01);

}  // namespace
