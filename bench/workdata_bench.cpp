// Loading the largest working data file the program accepts through a real part: the part's own
// file repeated up to the limit, a file of one-letter lines, one of blank lines and one of the letter
// most tags begin with (each reader looks through all of its lines). Reading takes
// time in proportion to the file, so each stays far below what the engineer would notice.
#include <benchmark/benchmark.h>

#include <string>

#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/WorkData.h"
#include "tests/support/LibraryFixture.h"

namespace {

enum Fill { kRecords, kLetters, kBlankLines, kTagLetters };

// `unit` repeated up to the largest file read.
std::string Largest(const std::string& unit) {
  std::string text;
  while (text.size() + unit.size() <= CDataReader::kMaxFile) text += unit;
  return text;
}

void BM_LoadLargestWorkingData(benchmark::State& state) {
  LibraryFixture lib;
  lib.CopySampleLibrary();
  lib.Scan();
  currentDevice = FindDevice("Tavel01", "SOP", 28);
  CDev_Parent* d = CurrentDevice();
  if (!d) {
    state.SkipWithError("no Tavel01 in the sample library");
    return;
  }
  workDataFilePath = lib.Path("w.QGW");
  d->SaveProject();
  const std::string saved = lib.Read("w.QGW");
  const auto fill = static_cast<Fill>(state.range(0));
  const std::string text = Largest(fill == kRecords      ? saved
                                   : fill == kLetters     ? "x\n"
                                   : fill == kTagLetters ? "P\n"
                                                          : "\n");
  lib.Write("w.QGW", text);
  for (auto _ : state) {
    d->LoadProject();
    benchmark::DoNotOptimize(d->lastLoad.unread);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_LoadLargestWorkingData)->Arg(kRecords)->Arg(kLetters)->Arg(kBlankLines)->Arg(kTagLetters)->Unit(benchmark::kMillisecond);

}  // namespace
