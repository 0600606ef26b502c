// Loading the largest working data file the program accepts through a real part: the part's own
// file repeated up to the limit, a file of one-letter lines, one of blank lines and one of the letter
// most tags begin with (each reader looks through all of its lines). Reading takes
// time in proportion to the file, so each stays far below what the engineer would notice.
#include <benchmark/benchmark.h>

#include <fstream>
#include <string>
#include <vector>

#include "devices/tavel1/Tavel01.h"
#include "framework/WorkData.h"
#include "tests/support/DeviceFixture.h"

namespace {

enum Fill { kRecords, kLetters, kBlankLines, kTagLetters };

// `unit` repeated up to the largest file read.
std::string Largest(const std::string& unit) {
  std::string text;
  while (text.size() + unit.size() <= CDataReader::kMaxFile) text += unit;
  return text;
}

void BM_LoadLargestWorkingData(benchmark::State& state) {
  auto device = std::make_unique<CDev_Tavel01>();
  device->InitDefaults();
  device->InitVectorTable();
  CDev_Tavel01* d = device.get();
  std::vector<std::string> pins = {"P00/AN0", "P01/AN1", "P02/AN2/INT0/EINT0", "P03/AN3/EC0", "P04/AN4",
                                   "P05/AN5", "P06/AN6", "P07/AN7", "VDD", "VSS", "P10/AN8/AVREF", "P11/AN9",
                                   "P12/AN10/EC1", "P13/AN11/INT1/EINT1", "P14/AN12", "P15/AN13", "P16/AN14",
                                   "P17", "P20", "P21", "P22", "P23", "P24", "P25", "P26", "P27", "RESETB", "AVSS"};
  DeviceFixture f(std::move(device), "Tavel01", "SOP", pins);
  const auto fill = static_cast<Fill>(state.range(0));
  const std::string text = Largest(fill == kRecords      ? f.SavedText()
                                   : fill == kLetters     ? "x\n"
                                   : fill == kTagLetters ? "P\n"
                                                          : "\n");
  {
    std::ofstream out(f.workFile(), std::ios::binary);
    out << text;
  }
  for (auto _ : state) {
    d->LoadProject();
    benchmark::DoNotOptimize(d->lastLoad.unread);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadLargestWorkingData)->Arg(kRecords)->Arg(kLetters)->Arg(kBlankLines)->Arg(kTagLetters)->Unit(benchmark::kMillisecond);

}  // namespace
