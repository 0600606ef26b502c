// A full refresh of the Morvel03 and Morvel02 devices with both 16-bit timers, the UART and the
// I2C clock searching on the clock.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel03.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void Refresh(benchmark::State& state, const char* part) {
  const std::string header = std::string(part) + ".h";
  DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins("dev_Morvel03", part));
  f.Load();
  auto& d = static_cast<CDev_Morvel03&>(f.dev());
  for (int n = 0; n < 2; ++n) {
    d.timer[n].use = true;
    d.timer[n].function = 2 * n;
    d.timer[n].periodMs = 0.37 + 11.1 * n;
  }
  d.uart.use = true;
  d.extInt[0].use = d.extInt[1].use = true;
  d.i2c.i2cUse = d.i2c.i2cMaster = true;
  d.adcSetting.flags[0] = true;
  d.bitUse = d.frcUse = d.wdtUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}

void BM_RefreshMorvel03(benchmark::State& state) { Refresh(state, "Morvel03"); }
BENCHMARK(BM_RefreshMorvel03);

void BM_RefreshMorvel02(benchmark::State& state) { Refresh(state, "Morvel02"); }
BENCHMARK(BM_RefreshMorvel02);

}  // namespace
