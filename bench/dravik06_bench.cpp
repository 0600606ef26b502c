// A full refresh of the Dravik06 device with its three timer searches, two buzzers, I2C and UART.
#include <benchmark/benchmark.h>

#include "devices/touch/Dravik06.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

void BM_RefreshDravik06(benchmark::State& state) {
  DeviceFixture f(std::make_unique<CDev_Dravik06>(), "Dravik06", "SOP", DravikLibraryPins("dev_Dravik06"));
  f.Load();
  // The cast is unchecked, so its type must stay the one constructed for the fixture above.
  auto& d = static_cast<CDev_Dravik06&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  // Timer 1 is given no mode here and keeps the one it has after Load; the periods differ, 42.0,
  // 3.3 and 1234.5 ms.
  d.timers[0].mode = 2;
  d.timers[0].periodMs = 42.0;
  d.timers[1].periodMs = 3.3;
  d.timers[2].mode = 1;
  d.timers[2].periodMs = 1234.5;
  d.buzzers[0] = {true, 2000.0, 0, 0};
  d.buzzers[1] = {true, 3333.0, 0, 0};
  d.adc.use = d.bit.use = d.frcUse = d.i2c.i2cUse = d.i2c.i2cMaster = d.uart.use = d.wdt.use = true;
  d.pciMask[0] = 0x0F;
  // Timing starts with this loop, so the fixture, Load and the settings above stay out of the
  // result.
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshDravik06);

}  // namespace
