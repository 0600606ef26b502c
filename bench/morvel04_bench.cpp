// A full refresh of the Morvel04 and Morvel05 devices with Timer0 searching its prescaler and count on the
// clock and the I2C clock search.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel04.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void Refresh(benchmark::State& state, const char* part) {
  const std::string header = std::string(part) + ".h";
  DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins(std::string("dev_") + part, part));
  f.Load();
  auto& d = static_cast<CDev_Morvel04&>(f.dev());
  d.timer0.use = true;
  d.timer0.function = 2;
  d.timer0.periodMs = 11.47;
  d.timer0.pwmDuty = 37.0;
  d.extInt0Use = true;
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.adcSetting.flags[0] = true;
  d.bitUse = d.wdtUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}

void BM_RefreshMorvel04(benchmark::State& state) { Refresh(state, "Morvel04"); }
BENCHMARK(BM_RefreshMorvel04);

void BM_RefreshMorvel05(benchmark::State& state) { Refresh(state, "Morvel05"); }
BENCHMARK(BM_RefreshMorvel05);

}  // namespace
