// A full refresh of a Tavel09 with every timer searching, the cost of each edit.
#include <benchmark/benchmark.h>


#include "devices/tavel2/Tavel09.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Generates the pin names, sets up one device and times its refreshes. The index of a port pin is
// port * 8 + bit, and the list ends with eight other pins, 88 in all.
std::vector<std::string> Tavel09Pins() {
  std::vector<std::string> names;
  for (int i = 0; i < 80; ++i) names.push_back(Fmt("P%d%d", i / 8, i % 8));
  names[5] += "/EINT5/BUZo/EC3";
  // Index 61 is P75 (61 / 8 = 7, 61 % 8 = 5) and index 63 is P77; the functions are appended to
  // the plain name.
  names[61] += "/SEG29/ACK/EINT10";
  names[63] += "/SEG31/RxD";
  for (const char* n : {"VDD", "VSS", "RESETB", "AVDD", "AVSS", "VLC0", "VLC1", "VLC2"}) names.push_back(n);
  return names;
}

void BM_RefreshTavel09(benchmark::State& state) {
  auto dev = std::make_unique<CDev_Tavel09>();
  dev->InitDefaults();
  dev->InitVectorTable();
  CDev_Tavel09* d = dev.get();
  DeviceFixture f(std::move(dev), "Tavel09", "LQFP", Tavel09Pins());
  f.Load();
  // The reference matters: a copy would leave the device's own timers unchanged.
  for (auto& t : d->timers) {
    t.use = true;
    t.periodMs = 37.3;
  }
  d->uart.use = d->sio.sioUse = d->buzzer.buzUse = d->bitUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel09);

}  // namespace
