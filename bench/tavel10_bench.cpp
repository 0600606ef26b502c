// A full refresh of a Tavel10 with every timer and serial channel searching, the cost of each
// edit.
#include <benchmark/benchmark.h>

#include "devices/tavel2/Tavel10.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Generates 100 pin names, configures a loaded device through a pointer kept from before the move,
// and times the refreshes. Serial functions are appended to chosen port pins by index, so the
// order of the list must stay as it is.
std::vector<std::string> Tavel10Pins() {
  std::vector<std::string> names;
  // The port number is hexadecimal because there are twelve ports, 0 to B: index 80 becomes PA0
  // and index 27 becomes P33.
  for (int i = 0; i < 96; ++i) names.push_back(Fmt("P%X%d", i / 8, i % 8));
  names[4] += "/EINT0";
  names[27] += "/TxD0/SDA0/MoSi0";
  names[28] += "/RxD0/SCL0/MiSo0";
  names[34] += "/TxD1/SDA1/MoSi1";
  names[35] += "/RxD1/SCL1/MiSo1";
  names[43] += "/MiSo2";
  names[80] += "/TxD2";
  names[81] += "/RxD2";
  for (const char* n : {"VDD", "VSS", "RESETB", "AVDD"}) names.push_back(n);
  return names;
}

void BM_RefreshTavel10(benchmark::State& state) {
  auto dev = std::make_unique<CDev_Tavel10>();
  dev->InitDefaults();
  dev->InitVectorTable();
  CDev_Tavel10* d = dev.get();
  DeviceFixture f(std::move(dev), "Tavel10", "LQFP", Tavel10Pins());
  f.Load();
  d->clockSource = 2;
  d->useFll = true;
  // The value is in hertz, so this is 12 MHz.
  d->fllHz = 12000000.0;
  for (auto& t : d->timers) {
    t.use = true;
    t.periodMs = 37.3;
  }
  // Timer 3 keeps the 37.3 ms period from the loop and differs from the others only in its
  // function.
  d->timers[3].function = 2;
  d->i2cs[0].use = d->spis[1].use = d->spis[2].use = d->uarts[2].use = true;
  d->buzzer.buzUse = d->bitUse = d->adcUse = d->wdtUse = d->wtUse = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel10);

}  // namespace
