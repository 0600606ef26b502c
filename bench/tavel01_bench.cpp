// A full refresh of Tavel01 with every peripheral in use and both timers searching.
#include <benchmark/benchmark.h>

#include "devices/tavel1/Tavel01.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Initialises the device by hand, hands it to the fixture and sets its peripherals through a plain
// pointer before calling Load(), so the settings are already in place when the device is loaded.
// Only the refreshes are timed.
void BM_RefreshTavel01(benchmark::State& state) {
  auto device = std::make_unique<CDev_Tavel01>();
  device->InitDefaults();
  device->InitVectorTable();
  // Taken before the move below, after which device no longer gives access to the object; the
  // object itself stays at the same address.
  CDev_Tavel01* d = device.get();
  std::vector<std::string> pins = {"P00/AN0", "P01/AN1", "P02/AN2/INT0/EINT0", "P03/AN3/EC0", "P04/AN4",
                                   "P05/AN5", "P06/AN6", "P07/AN7", "VDD", "VSS", "P10/AN8/AVREF", "P11/AN9",
                                   "P12/AN10/EC1", "P13/AN11/INT1/EINT1", "P14/AN12", "P15/AN13", "P16/AN14",
                                   "P17", "P20", "P21", "P22", "P23", "P24", "P25", "P26", "P27", "RESETB", "AVSS"};
  DeviceFixture f(std::move(device), "Tavel01", "SOP", pins);
  d->adc.inUse = d->bit.inUse = d->bod.inUse = d->wdt.wdtUse = true;
  d->extInt[0].use = d->extInt[1].use = true;
  d->timer[0].inUse = d->timer[1].inUse = true;
  d->timer[0].function = 2;  // PWM: period and duty searches
  d->timer[0].periodMs = 0.3333;
  d->timer[1].periodMs = 7.77;
  // 0x88 is binary 1000 1000, so bits 3 and 7 are set.
  d->pciMask = 0x88;
  f.Load();
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel01);

}  // namespace
