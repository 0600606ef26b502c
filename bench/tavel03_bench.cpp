// A full refresh of the Tavel03 with every peripheral in use, the cost of every edit there.
#include <benchmark/benchmark.h>

#include "devices/tavel1/Tavel03.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds a device by hand, passes it to the fixture with a pin list, switches its peripherals on
// through a raw pointer and times only the refreshes that follow. The list has 28 names: 24 port
// pins, P00 to P27, and four others.
std::vector<std::string> Tavel03Pins() {
  return {"VDD",      "P00/AN0",   "P01/AN1",  "P02/AN2",   "P03/AN3",    "P04/AN4",  "P05/AN5",
          "P06/AN6",  "P07/AN7",   "P10/INT0", "P11/INT1",  "P12/INT2",   "P13/VSENSE", "P14/ICTRL",
          "P15/VCTRL", "P16/INT3", "P17/AVref", "P20/AN8",  "P21/AN9",    "P22/AN10", "P23/T0o",
          "P24/T1o",  "P25/T2o",   "P26/T3o/Xi", "P27/Xo",  "RESETB",     "TEST",     "VSS"};
}

void BM_RefreshTavel03AllInUse(benchmark::State& state) {
  auto device = std::make_unique<CDev_Tavel03>();
  device->InitDefaults();
  device->InitVectorTable();
  device->SetPartVariant(1);
  // The fixture takes ownership in the next statement, so this pointer is valid only while f
  // lives.
  CDev_Tavel03* t = device.get();
  DeviceFixture f(std::move(device), "Tavel04", "SOP", Tavel03Pins());
  t->adcUse = t->i2c.use = t->i2c.master = t->wdtUse = t->wtUse = true;
  for (auto& e : t->extInt) e.use = e.interrupt = true;
  for (auto& tm : t->timers) tm.use = tm.interrupt = true;
  t->timers[0].periodMs = 5000.0;
  t->wdtPeriodMs = 100.0;
  // The load comes after the fields are written and stays outside the timed loop.
  f.Load();
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel03AllInUse);

}  // namespace
