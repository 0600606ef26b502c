// A full refresh of the Tavel13 with its 16-bit timers and serial channels busy.
#include <benchmark/benchmark.h>

#include "devices/tavel2/Tavel13.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Makes a pin list of 100 names, configures six timers and several serial channels before the
// load, and times the refreshes after it. The list starts with 80 port pins and is filled up with
// VSS at even and VDD at odd positions.
std::vector<std::string> Tavel13BenchPins() {
  std::vector<std::string> names;
  for (int p = 0; p < 10; ++p)
    for (int b = 0; b < 8; ++b) names.push_back(Fmt("P%d%d/EINT%d/SEG%d", p, b, (p * 8 + b) % 16, p * 8 + b));
  // These four assignments replace the whole name, so the pins lose their EINT and SEG functions.
  // The index is port * 8 + bit: 22 is P26.
  names[1] = "P01/RxD0/SCL0/MiSo0";
  names[5] = "P05/RxD1/SCL1/MiSo1";
  names[16] = "P20/RxD2";
  names[22] = "P26/SCK";
  while (names.size() < 100) names.push_back(names.size() % 2 ? "VDD" : "VSS");
  return names;
}

void BM_RefreshTavel13(benchmark::State& state) {
  auto d = std::make_unique<CDev_Tavel13>();
  d->InitDefaults();
  d->InitVectorTable();
  CDev_Tavel13* dev = d.get();
  DeviceFixture f(std::move(d), "Tavel13", "LQFP", Tavel13BenchPins());
  for (int n = 0; n < 6; ++n) {
    dev->timers[n].use = true;
    // Timers 0 to 5 get functions 0, 1, 2, 0, 1, 2 and periods from 3.7 to 8.7 ms.
    dev->timers[n].function = n % 3;
    dev->timers[n].periodMs = 3.7 + n;
  }
  dev->uarts[2].use = true;
  dev->i2cs[0].use = true;
  dev->spis[1].use = true;
  dev->bitUse = dev->buzzer.buzUse = dev->adcUse = true;
  f.Load();
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel13);

}  // namespace
