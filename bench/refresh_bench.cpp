// A full refresh (values, sections, generation) of a device, the cost of every edit.
#include <benchmark/benchmark.h>

#include "framework/Device.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

std::vector<std::string> HundredPins() {
  std::vector<std::string> names;
  for (int i = 0; i < 100; ++i) {
    if (i < 80) names.push_back(Fmt("P%X%d/AN%d/INT%d", i / 8, i % 8, i, i % 4));
    else names.push_back(i % 2 ? "VDD" : "VSS");
  }
  return names;
}

void BM_RefreshBaseDevice100Pins(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Parent>(), "Bench100", "LQFP", HundredPins());
  f.Load();
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_MAIN].funcLines.size());
  }
}
BENCHMARK(BM_RefreshBaseDevice100Pins);

}  // namespace

