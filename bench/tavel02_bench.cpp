// A full refresh of the Tavel02 with its busiest searches in play (16-bit timers and PWM).
#include <benchmark/benchmark.h>

#include "devices/tavel1/Tavel02.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

std::vector<std::string> Tavel02Pins() {
  std::vector<std::string> p;
  for (int b = 0; b < 8; ++b) p.push_back(Fmt("P0%d/AN%d", b, b));
  for (int b = 0; b < 8; ++b) p.push_back(Fmt("P1%d/INT%d", b, b));
  for (const char* n : {"P20/SDA0", "P21/SCL0", "P22/SDA1", "P23/SCL1", "P24/SS0", "P25/MiSo0", "P26/MoSi0",
                        "P27/SCK0", "P30/RxD0", "P31/TxD0", "P32/RxD1", "P33/TxD1", "P34/EC0", "P35/T0", "P36/T1",
                        "P37/T2", "P40/T3", "P41/T4", "P42", "P43", "P44", "P45", "P46", "P47", "P50/Xin", "P51/Xout",
                        "P52/SXIN", "P53/SXOUT", "P54", "P55", "P56", "P57", "VDD", "VSS", "AVREF", "RESETB"})
    p.push_back(n);
  return p;
}

void BM_RefreshTavel02(benchmark::State& state) {
  auto dev = std::make_unique<CDev_Tavel02>();
  dev->InitDefaults();
  dev->InitVectorTable();
  CDev_Tavel02* d = dev.get();
  DeviceFixture f(std::move(dev), "Tavel02", "LQFP", Tavel02Pins());
  f.Load();
  d->timer[0].use = d->timer[0].wide = true;
  for (int t = 2; t <= 4; ++t) {
    d->timer[t].use = true;
    d->timer[t].function = t - 2;
    d->timer[t].period = 123.456;
  }
  d->i2c[0].use = d->uart[0].use = d->buzzer.use = d->ir.use = true;
  for (auto _ : state) {
    f.Refresh();
    benchmark::DoNotOptimize(sourceSections[SECTION_PERIPHERALS].funcLines.size());
  }
}
BENCHMARK(BM_RefreshTavel02);

}  // namespace
