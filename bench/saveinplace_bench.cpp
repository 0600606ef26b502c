// The opening that finishes the largest cut-off save in place: a 64 MiB file whose journal holds
// 64 MiB of old and 64 MiB of new contents. Reading, hashing and comparing them all, and writing
// the new contents, keeps the opening within a few seconds.
#include <benchmark/benchmark.h>

#include <sys/stat.h>


#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/FileSave.h"
#include "platform/SaveInPlace.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

namespace fs = std::filesystem;


void Put(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

void BM_FinishLargestCutOffSave(benchmark::State& state) {
  TempDir dir;
  const std::string records = dir.File("state");
  fs::create_directory(records);
  setenv("XDG_STATE_HOME", records.c_str(), 1);
  mkdir((records + "/brenlo").c_str(), 0700);
  const std::string path = fs::canonical(dir.path()).string() + "/w.QGW";
  const std::string old(size_t{64} << 20, 'o'), fresh(size_t{64} << 20, 'n');
  // What the save left when it was cut off half-way through writing the new contents.
  const std::string mixed = fresh.substr(0, fresh.size() / 2) + old.substr(fresh.size() / 2);
  Put(path, old);
  const std::string journal = SaveRecordPath(path);
  struct stat st {};
  stat(path.c_str(), &st);
  const std::string copy = "w.QGW.old~";
  const std::string text =
      Fmt("Brenlo save in place 4\n%zu %zu %zu %s %zu %s %llu %llu 0 0\n", path.size(), copy.size(), old.size(),
          Sha256Hex(old).c_str(), fresh.size(), Sha256Hex(fresh).c_str(), (unsigned long long)st.st_dev,
          (unsigned long long)st.st_ino) +
      path + copy + old + fresh;
  for (auto _ : state) {
    state.PauseTiming();
    Put(path, mixed);
    Put(journal, text);
    chmod(journal.c_str(), 0600);
    state.ResumeTiming();
    const std::string told = FinishInterruptedSave(path);
    if (told.find("has now been finished") == std::string::npos) state.SkipWithError(told.c_str());
  }
}
BENCHMARK(BM_FinishLargestCutOffSave)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
