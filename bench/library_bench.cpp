// Scanning the sample device library, as every start does.
#include <benchmark/benchmark.h>

#include "app/Library.h"
#include "framework/DeviceTable.h"
#include "platform/ScriptedHost.h"

namespace {

void BM_ScanSampleLibrary(benchmark::State& state) {
  ScopedScriptedHost h;
  for (auto _ : state) {
    ScanDeviceLibrary(BRENLO_SOURCE_DIR);
    benchmark::DoNotOptimize(DeviceCount());
  }
  ClearDeviceTable();
}
BENCHMARK(BM_ScanSampleLibrary);

}  // namespace
