// Output fingerprints: everything each factory row produces, pinned down step by step, so that a
// change meant to move code without changing behaviour can prove it. For every row a fixed set
// of edit runs (two walks that set every option of every item in turn, then seeded random runs of
// grid edits, typed numbers and extremes, pin functions, single/multi-file mode and save ->
// reopen steps) records after each step a hash of each of the five source sections, of the saved
// working data file and of everything the grid shows (names, values, options, visible, enabled,
// help texts). tests/fingerprints.txt holds one line per row and run; a row without its lines
// fails.
//
// A line is "<part> <run> <seed> <step> <step> ...": step 0 is the new project, each further
// step one action. A step lists the parts whose text changed with it, each as a letter and the
// low 24 bits of the text's FNV-1a 64 hash in four characters (A-Z a-z 0-9 + /, lowest six bits
// first), or "-" when nothing changed. The letters: D
// declarations, I includes, M main, R interrupts, P peripherals (the five sections), S saved
// working data file, G grid.
//
// Run:    ctest --test-dir build-test -R OutputFingerprint -j4
//         (or build-test/tests/compile/brenlo_compile_tests --gtest_filter='*OutputFingerprint*')
// Update: BRENLO_FINGERPRINT_UPDATE=1 ctest --test-dir build-test -R OutputFingerprint -j4
//         each case rewrites only its own row's lines, under a lock of the file, so the cases may
//         run in parallel; rows no longer in the factory are dropped.
// Dump:   BRENLO_FINGERPRINT_DUMP=/tmp/fp-new build-test/tests/compile/brenlo_compile_tests
//           --gtest_filter='*OutputFingerprint.Matches/Tavel01'   (one command)
//         writes each text a step changed as <dir>/<part>/<run>/<step>-<letter>.txt (step 0: all)
//         and the actions as <dir>/<part>/<run>/actions.txt; dump the same row from the commit
//         before the change and diff the two folders.
//
// A change in behaviour that is meant (a fault fixed) updates the file in the same commit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/DeviceFactory.h"
#include "framework/Paths.h"
#include "framework/Source.h"
#include "tests/support/EditDriver.h"
#include "tests/support/LibraryFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr int kParts = 7;
constexpr char kLetters[kParts + 1] = "DIMRPSG";
const char* const kPartNames[kParts] = {"declarations section", "includes section", "main section",
                                        "interrupts section",   "peripherals section", "saved working data file",
                                        "grid"};

// The runs of every row. A walk reopens every 40 steps; a random run every 10.
struct RunSpec {
  std::string name;
  bool walk;
  int steps;  // random runs
  bool restore;  // walks: each item put back after its options
};
const RunSpec kRuns[] = {
    {"w", true, 0, false}, {"v", true, 0, true}, {"r1", false, 60, false}, {"r2", false, 60, false},
    {"r3", false, 60, false}};
constexpr int kWalkReopenEvery = 40;
constexpr int kRandomReopenEvery = 10;

const char* const kHeaderLine =
    "# Output fingerprints of every factory row, written by tests/compile/output_fingerprint_test.cpp. "
    "Regenerate: BRENLO_FINGERPRINT_UPDATE=1 ctest --test-dir build-test -R OutputFingerprint -j4";

std::string FingerprintFile() { return std::string(BRENLO_SOURCE_DIR) + "/tests/fingerprints.txt"; }

uint64_t Fnv1a64(const std::string& s) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : s) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

// The low 24 bits of the hash in four characters.
std::string ShortHash(const std::string& s) {
  static const char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  const uint64_t h = Fnv1a64(s);
  std::string out;
  for (int i = 0; i < 4; ++i) out += kDigits[(h >> (6 * i)) & 63];
  return out;
}

std::string PartName(int row) {
  std::string name = FactoryHeaderName(row);
  return name.substr(0, name.find('.'));
}

unsigned RunSeed(const std::string& part, const RunSpec& run) {
  return run.walk ? 0u : static_cast<unsigned>(Fnv1a64(part + "/" + run.name) & 0x7FFFFFFF);
}

using Texts = std::array<std::string, kParts>;

Texts StepTexts(EditDriver& d) {
  Texts t;
  for (int s = 0; s < kSectionCount; ++s) t[static_cast<size_t>(s)] = sourceSections[s].Text();
  t[5] = d.Save();
  t[6] = GridShownText(d.grid());
  return t;
}

// Called with every step's action (empty path for step 0) and texts.
using StepObserver = std::function<void(int step, const EditAction& action, const Texts& texts)>;

// The next action of a walk: the options, other than the value it holds, of the first editable
// item with options not yet walked. The first walk leaves each item on its last option, so every
// peripheral ends switched on; the second puts each item back as it found it unless it switches
// something on (the use and interrupt switches), which reaches what a last option locks away
// (the second timer of a pair that the first counts 16 bits with).
class Walk {
 public:
  explicit Walk(bool restore) : restore_(restore) {}

  bool Next(const CPropertyGrid& grid, EditAction& out) {
    while (true) {
      if (pending_.empty()) {
        bool found = false;
        for (const auto& path : EditableItems(grid)) {
          // Of the pins, only the function choice reaches device code, and the first walk has it;
          // the random runs do the rest.
          if (walked_.count(path) || (path[0] == "I/O ports" && (restore_ || path.back() != "Function"))) continue;
          walked_.insert(path);
          const CGridProperty* item = FindItem(grid, path);
          if (!item || item->GetOptions().empty()) continue;
          for (const std::string& o : item->GetOptions()) pending_.push_back({path, o});
          if (restore_ && !IsSwitch(*item)) pending_.push_back({path, item->GetValue()});
          found = true;
          break;
        }
        if (!found) return false;
      }
      EditAction a = pending_.front();
      pending_.erase(pending_.begin());
      const CGridProperty* item = FindItem(grid, a.path);
      // An item hidden meanwhile is left; an option it holds already is no step.
      if (!item || !item->IsVisible() || !item->IsEnabled()) {
        pending_.clear();
        continue;
      }
      if (item->GetValue() == a.value) continue;
      out = std::move(a);
      return true;
    }
  }

 private:
  static bool IsSwitch(const CGridProperty& item) {
    return item.GetOptions().size() == 2 &&
           (EqualsNoCase(item.GetName(), "Use or not") || item.GetName().find("nterrupt") != std::string::npos);
  }

  bool restore_;
  std::set<std::vector<std::string>> walked_;
  std::vector<EditAction> pending_;
};

// Runs one run from a new project; returns the fingerprint line's steps.
std::vector<std::string> Record(EditDriver& d, const std::string& part, const RunSpec& run,
                                const StepObserver& observe) {
  std::vector<std::string> steps;
  if (!d.Start()) return steps;
  std::array<std::string, kParts> last;
  auto record = [&](const EditAction& a) {
    const Texts t = StepTexts(d);
    std::string token;
    for (size_t c = 0; c < kParts; ++c) {
      std::string h = ShortHash(t[c]);
      if (steps.empty() || h != last[c]) token += kLetters[c] + h;
      last[c] = h;
    }
    if (observe) observe(static_cast<int>(steps.size()), a, t);
    steps.push_back(token.empty() ? "-" : token);
  };
  record({});
  std::mt19937 rng(RunSeed(part, run));
  Walk walk(run.restore);
  const int reopenEvery = run.walk ? kWalkReopenEvery : kRandomReopenEvery;
  for (int i = 1; run.walk || i <= run.steps; ++i) {
    EditAction a;
    if (i % reopenEvery == 0) a = {{kReopenStep}, ""};
    else if (run.walk ? !walk.Next(d.grid(), a) : (a = RandomAction(d.grid(), rng, true)).path.empty()) break;
    d.Apply(a);
    record(a);
  }
  return steps;
}

std::string RunLine(const std::string& part, const RunSpec& run, const std::vector<std::string>& steps) {
  std::string line = part + " " + run.name + " " + std::to_string(RunSeed(part, run));
  for (const std::string& s : steps) line += " " + s;
  return line;
}

std::vector<std::string> Split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

// Each part's hash after every step, from the steps of a line.
std::vector<std::array<std::string, kParts>> Hashes(const std::vector<std::string>& steps) {
  std::vector<std::array<std::string, kParts>> out;
  std::array<std::string, kParts> now;
  for (const std::string& s : steps) {
    for (size_t i = 0; i + 5 <= s.size(); i += 5) {
      const char* at = std::strchr(kLetters, s[i]);
      if (at && *at) now[static_cast<size_t>(at - kLetters)] = s.substr(i + 1, 4);
    }
    out.push_back(now);
  }
  return out;
}

// The stored lines of a part, by run name.
std::map<std::string, std::string> StoredLines(const std::string& part) {
  std::map<std::string, std::string> out;
  std::ifstream in(FingerprintFile());
  for (std::string line; std::getline(in, line);) {
    auto w = Split(line);
    if (w.size() >= 2 && w[0] == part) out[w[1]] = line;
  }
  return out;
}

// Rewrites the file under a lock: drops the lines `drop` selects, adds `add`, sorts.
void RewriteFile(const std::function<bool(const std::string& part)>& drop, const std::vector<std::string>& add) {
  const int fd = open(FingerprintFile().c_str(), O_RDWR | O_CREAT, 0644);
  ASSERT_GE(fd, 0) << "cannot open " << FingerprintFile();
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  std::string text;
  char buf[65536];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    auto w = Split(line);
    if (line.empty() || line[0] == '#' || w.empty() || drop(w[0])) continue;
    lines.push_back(line);
  }
  lines.insert(lines.end(), add.begin(), add.end());
  auto key = [](const std::string& l) { return l.substr(0, l.find(' ', l.find(' ') + 1)); };
  std::sort(lines.begin(), lines.end(), [&](const std::string& a, const std::string& b) { return key(a) < key(b); });
  std::string out = std::string(kHeaderLine) + "\n";
  for (const std::string& l : lines) out += l + "\n";
  ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
  ASSERT_EQ(ftruncate(fd, 0), 0);
  ASSERT_EQ(write(fd, out.data(), out.size()), static_cast<ssize_t>(out.size()));
  flock(fd, LOCK_UN);
  close(fd);
}

// The first line where two texts differ, with a few lines of the new text around it.
std::string DifferenceWithContext(const std::string& before, const std::string& after) {
  std::vector<std::string> a, b;
  std::istringstream x(before), y(after);
  for (std::string l; std::getline(x, l);) a.push_back(l);
  for (std::string l; std::getline(y, l);) b.push_back(l);
  size_t i = 0;
  while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
  std::string s = Fmt("  first difference at line %zu:\n    before: %s\n    after:  %s\n  the new text there:\n", i + 1,
                      i < a.size() ? a[i].c_str() : "(end)", i < b.size() ? b[i].c_str() : "(end)");
  for (size_t k = i >= 3 ? i - 3 : 0; k < b.size() && k <= i + 3; ++k)
    s += Fmt("    %5zu%s %s\n", k + 1, k == i ? ">" : ":", b[k].c_str());
  return s;
}

// Writes the texts that changed with the step, as the line lists them.
void DumpStep(const std::string& dir, const std::string& part, const RunSpec& run, int step, const EditAction& a,
              const Texts& t, Texts& last) {
  const fs::path folder = fs::path(dir) / part / run.name;
  fs::create_directories(folder);
  for (size_t c = 0; c < kParts; ++c) {
    if (step > 0 && t[c] == last[c]) continue;
    std::ofstream out(folder / Fmt("%04d-%c.txt", step, kLetters[c]), std::ios::binary);
    out << t[c];
    last[c] = t[c];
  }
  std::ofstream actions(folder / "actions.txt", step == 0 ? std::ios::trunc : std::ios::app);
  actions << Fmt("%04d ", step) << (step == 0 ? "(new project)" : DescribeAction(a)) << "\n";
}

// Explains the first difference between a stored and a new run.
std::string Explain(EditDriver& d, const std::string& part, const RunSpec& run, const std::vector<std::string>& stored,
                    const std::vector<std::string>& now) {
  size_t step = 0;
  while (step < stored.size() && step < now.size() && stored[step] == now[step]) ++step;
  const unsigned seed = RunSeed(part, run);
  std::string s = Fmt("%s, run %s (seed %u), step %zu", part.c_str(), run.name.c_str(), seed, step);
  // Replay once more, keeping the texts of the step before and of the differing step.
  Texts before, after;
  EditAction action;
  Record(d, part, run, [&](int i, const EditAction& a, const Texts& t) {
    if (static_cast<size_t>(i) + 1 == step) before = t;
    if (static_cast<size_t>(i) == step) {
      after = t;
      action = a;
    }
  });
  s += step == 0 ? " (the new project)" : ": " + DescribeAction(action);
  s += "\n";
  if (step >= stored.size() || step >= now.size()) {
    s += Fmt("  the stored run has %zu steps, the new one %zu: the walk or the random choices now reach other items\n",
             stored.size() - 1, now.size() - 1);
  } else {
    const auto old = Hashes(stored), fresh = Hashes(now);
    for (size_t c = 0; c < kParts; ++c) {
      if (old[step][c] == fresh[step][c]) continue;
      s += Fmt("  the %s (%c) differs\n", kPartNames[c], kLetters[c]);
      if (step == 0) continue;
      if (old[step][c] == old[step - 1][c]) {
        // The stored run left this text as it was, so the old text is the step before's.
        s += "  the stored run left it unchanged at this step; old -> new:\n" + DifferenceWithContext(before[c], after[c]);
      } else {
        s += "  the stored run changed it too, to another text; what this step changes now:\n" +
             DifferenceWithContext(before[c], after[c]);
      }
    }
  }
  s += Fmt(
      "  to compare whole texts, dump this row at the commit that last wrote tests/fingerprints.txt and here:\n"
      "    BRENLO_FINGERPRINT_DUMP=/tmp/fp-old build-test/tests/compile/brenlo_compile_tests "
      "--gtest_filter='*OutputFingerprint.Matches/%s'   (at the old commit)\n"
      "    BRENLO_FINGERPRINT_DUMP=/tmp/fp-new build-test/tests/compile/brenlo_compile_tests "
      "--gtest_filter='*OutputFingerprint.Matches/%s'\n"
      "    diff -r /tmp/fp-old/%s/%s /tmp/fp-new/%s/%s | head\n"
      "  if the change is meant, regenerate: BRENLO_FINGERPRINT_UPDATE=1 ctest --test-dir build-test -R "
      "OutputFingerprint -j4\n",
      part.c_str(), part.c_str(), part.c_str(), run.name.c_str(), part.c_str(), run.name.c_str());
  return s;
}

bool UpdateMode() { return EnvNumber("BRENLO_FINGERPRINT_UPDATE", 0) != 0; }

class OutputFingerprint : public ::testing::TestWithParam<int> {};

TEST_P(OutputFingerprint, Matches) {
  const std::string part = PartName(GetParam());
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  EditDriver d(lib, FactoryHeaderName(GetParam()));
  ASSERT_TRUE(d.Start()) << part << " has no device line in the sample library";
  const char* dumpDir = std::getenv("BRENLO_FINGERPRINT_DUMP");

  std::vector<std::string> lines;
  std::vector<std::vector<std::string>> runs;
  for (const RunSpec& run : kRuns) {
    StepObserver dump;
    Texts last;
    if (dumpDir && *dumpDir)
      dump = [&](int step, const EditAction& a, const Texts& t) { DumpStep(dumpDir, part, run, step, a, t, last); };
    runs.push_back(Record(d, part, run, dump));
    lines.push_back(RunLine(part, run, runs.back()));
  }
  SetActiveGrid(nullptr);
  if (UpdateMode()) {
    RewriteFile([&](const std::string& p) { return p == part; }, lines);
    return;
  }
  const auto stored = StoredLines(part);
  ASSERT_FALSE(stored.empty()) << part << " has no line in " << FingerprintFile()
                               << "; every factory row is pinned. Write its lines with\n"
                               << "  BRENLO_FINGERPRINT_UPDATE=1 ctest --test-dir build-test -R OutputFingerprint -j4";
  for (size_t r = 0; r < std::size(kRuns); ++r) {
    auto it = stored.find(kRuns[r].name);
    if (it == stored.end()) {
      ADD_FAILURE() << part << " run " << kRuns[r].name << " has no line in " << FingerprintFile();
      continue;
    }
    if (it->second == lines[r]) continue;
    auto old = Split(it->second), fresh = Split(lines[r]);
    old.erase(old.begin(), old.begin() + std::min<size_t>(3, old.size()));
    fresh.erase(fresh.begin(), fresh.begin() + 3);
    ADD_FAILURE() << "the output differs from the fingerprint: " << Explain(d, part, kRuns[r], old, fresh);
    SetActiveGrid(nullptr);
    return;  // later runs would mostly repeat the same difference
  }
}

INSTANTIATE_TEST_SUITE_P(Fingerprints, OutputFingerprint, ::testing::Range(0, FactoryRowCount()),
                         [](const ::testing::TestParamInfo<int>& info) { return PartName(info.param); });

// The file names only rows of the factory; in update mode, lines of rows that are gone are dropped.
TEST(OutputFingerprintFile, NamesOnlyFactoryRows) {
  std::set<std::string> parts;
  for (int row = 0; row < FactoryRowCount(); ++row) parts.insert(PartName(row));
  if (UpdateMode()) {
    RewriteFile([&](const std::string& p) { return !parts.count(p); }, {});
    return;
  }
  std::ifstream in(FingerprintFile());
  ASSERT_TRUE(in) << "missing " << FingerprintFile();
  for (std::string line; std::getline(in, line);) {
    auto w = Split(line);
    if (line.empty() || line[0] == '#' || w.empty()) continue;
    EXPECT_TRUE(parts.count(w[0])) << w[0] << " in " << FingerprintFile() << " is no factory row";
  }
}

}  // namespace
