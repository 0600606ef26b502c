// A full refresh of the Wiskel01 device with its three 16-bit timers searching on the clock.
#include <benchmark/benchmark.h>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Wiskel01.h"
#include "tests/devices/Wiskel01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Times refreshes of a factory-made device whose fields are written once, after the load and
// before the loop.
void BM_RefreshWiskel01(benchmark::State& state) {
  DeviceFixture f(CreateDevice("Wiskel01.h"), "Wiskel01", "SOP", Wiskel01TestPins());
  f.Load();
  // The cast is unchecked, so the header name given to CreateDevice and this type must be changed
  // together.
  auto& d = static_cast<CDev_Wiskel01&>(f.dev());
  for (auto& t : d.timers) t.use = true;
  // Timer 0 is only switched on; timers 1 to 3 also get periods of their own.
  d.timers[1].function = 2;
  d.timers[1].periodMs = 123.456;
  d.timers[2].periodMs = 777.7;
  d.timers[3].function = 2;
  d.timers[3].periodMs = 55.5;
  d.i2c.use = d.i2c.master = true;
  d.uart.use = d.bit.use = d.buzzer.use = d.adc.use = d.spi.use = d.wdt.use = d.opampUse = true;
  d.compControl = 0xF0;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshWiskel01);

}  // namespace
