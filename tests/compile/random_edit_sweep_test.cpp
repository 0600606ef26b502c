// Drives every device class of the factory the way a user does: seeded random edits through the
// property model (option choices, typed numbers, extremes, non-numbers, empty text), pin
// functions and comments from the "I/O ports" group. After every step a second refresh must
// change nothing; every few steps the project is saved and reopened in a freshly scanned
// library, which must give the same generated files and a byte-identical save. The end state,
// and a configuration with every peripheral and interrupt switched on, must compile.
//
// BRENLO_SWEEP_STEPS sets the steps per device (default 40), BRENLO_SWEEP_SEED the seed. A
// failure prints the seed and the shortest list of edits that still shows it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/DeviceFactory.h"
#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"
#include "tests/support/LibraryFixture.h"

namespace {

struct Action {
  std::vector<std::string> path;  // names from the top-level group to the item
  std::string value;
};

std::string Describe(const std::vector<Action>& actions) {
  std::string s;
  for (const Action& a : actions) {
    for (size_t i = 0; i < a.path.size(); ++i) s += (i ? " > " : "  ") + a.path[i];
    s += " = \"" + a.value + "\"\n";
  }
  return s;
}

unsigned EnvNumber(const char* name, unsigned fallback) {
  const char* v = std::getenv(name);
  if (!v || !*v) return fallback;
  return static_cast<unsigned>(std::strtoul(v, nullptr, 10));
}

void CollectItems(CGridProperty* p, std::vector<std::string>& path, std::vector<std::vector<std::string>>& out) {
  path.push_back(p->GetName());
  if (p->IsGroup()) {
    for (int i = 0; i < p->GetSubItemsCount(); ++i) CollectItems(p->GetSubItem(i), path, out);
  } else if (p->IsVisible() && p->IsEnabled()) {
    out.push_back(path);
  }
  path.pop_back();
}

std::vector<std::vector<std::string>> EditableItems(const CPropertyGrid& grid) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> path;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) CollectItems(grid.GetProperty(i), path, out);
  return out;
}

CGridProperty* FindItem(const CPropertyGrid& grid, const std::vector<std::string>& path) {
  if (path.empty()) return nullptr;
  CGridProperty* p = grid.FindProperty(path[0]);
  for (size_t i = 1; p && i < path.size(); ++i) p = p->FindSubItem(path[i]);
  return p;
}

void Snapshot(const CGridProperty* p, std::string& out) {
  out += p->GetName();
  out += p->IsGroup() ? "{" : "=" + p->GetValue() + (p->IsVisible() ? "" : " (hidden)") + "\n";
  for (int i = 0; i < p->GetSubItemsCount(); ++i) Snapshot(p->GetSubItem(i), out);
  if (p->IsGroup()) out += "}\n";
}

std::string GridText(const CPropertyGrid& grid) {
  std::string s;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) Snapshot(grid.GetProperty(i), s);
  return s;
}

std::string SectionsText() {
  std::string all;
  for (const auto& s : sourceSections) s.AppendText(all);
  return all;
}

std::string FirstDifference(const std::string& a, const std::string& b) {
  std::istringstream x(a), y(b);
  std::string l1, l2;
  while (true) {
    bool m = static_cast<bool>(std::getline(x, l1)), n = static_cast<bool>(std::getline(y, l2));
    if (!m && !n) return "";
    if (!m || !n || l1 != l2) return "  before: " + (m ? l1 : "(end)") + "\n  after:  " + (n ? l2 : "(end)") + "\n";
  }
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A value a user might put into the item.
std::string RandomValue(const CGridProperty& item, std::mt19937& rng) {
  auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto& options = item.GetOptions();
  // The grid lets a user type only where free typing is on, and a spin box keeps to its range.
  if (!options.empty() && (!item.IsAllowEdit() || pick(10) < 8))
    return options[static_cast<size_t>(pick(static_cast<int>(options.size())))];
  if (item.HasSpinControl())
    return std::to_string(item.GetSpinMin() + pick(item.GetSpinMax() - item.GetSpinMin() + 1));
  if (EqualsNoCase(item.GetName(), "Comment")) {
    static const char* const kComments[] = {"", "led", "x\\", "a??/", "sensor input // raw", "  spaced  "};
    return kComments[pick(6)];
  }
  static const char* const kOdd[] = {"", "abc", "nan", "inf", "-inf", "-1", "0", "1e300", "99999999", "0x1F", "7.5e-9",
                                     "  12  ", "FF", "100000000000", "-0"};
  switch (pick(4)) {
    case 0: return kOdd[pick(15)];
    case 1: return std::to_string(pick(256));
    case 2: {
      std::uniform_real_distribution<double> mag(-3, 7);
      return Fmt("%g", std::pow(10.0, mag(rng)));
    }
    default: return Fmt("%d.%d", pick(100000), pick(1000));
  }
}

class DeviceSweep {
 public:
  DeviceSweep(LibraryFixture& lib, std::string header) : lib_(lib), header_(std::move(header)) {}

  // Opens the device afresh: a new scan of the library, so every device object is new.
  bool Open() {
    SetActiveGrid(nullptr);
    ClearDeviceTable();
    ScanDeviceLibrary(lib_.start());
    currentDevice = -1;
    for (int i = 0; i < DeviceCount(); ++i)
      if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header_)) currentDevice = i;
    if (currentDevice < 0) return false;
    workDataFilePath = lib_.Path("sweep.QGW");
    projectFilePath = lib_.Path("sweep.QGX");
    grid_ = std::make_unique<CPropertyGrid>();
    SetActiveGrid(grid_.get());
    CurrentDevice()->LoadDeviceIntoGrid(grid_.get());
    RefreshAll();
    return true;
  }

  void Apply(const Action& a) {
    CGridProperty* item = FindItem(*grid_, a.path);
    if (!item || item->IsGroup()) return;
    item->SetValue(a.value);
    CurrentDevice()->OnPropertyChanged(item);
    RefreshAll();
  }

  // Empty when the state holds; otherwise what went wrong.
  std::string CheckStable() {
    const std::string code = SectionsText(), values = GridText(*grid_);
    RefreshAll();
    if (SectionsText() != code) return "a second refresh changed the generated code:\n" + FirstDifference(code, SectionsText());
    if (GridText(*grid_) != values) return "a second refresh changed the grid:\n" + FirstDifference(values, GridText(*grid_));
    return "";
  }

  std::string CheckReopen() {
    const std::string code = SectionsText(), values = GridText(*grid_);
    std::error_code ec;
    std::filesystem::remove(workDataFilePath, ec);
    CurrentDevice()->SaveProject();
    const std::string saved = ReadFile(workDataFilePath);
    if (!Open()) return "the device is gone after a rescan";
    if (SectionsText() != code) return "save and reopen changed the generated code:\n" + FirstDifference(code, SectionsText());
    if (GridText(*grid_) != values) return "save and reopen changed the grid:\n" + FirstDifference(values, GridText(*grid_));
    std::filesystem::remove(workDataFilePath, ec);
    CurrentDevice()->SaveProject();
    if (ReadFile(workDataFilePath) != saved) return "save, reopen and save changed the saved file";
    return "";
  }

  // Replays the actions from a fresh device; empty when nothing fails.
  std::string Replay(const std::vector<Action>& actions, int reopenEvery) {
    std::filesystem::remove(lib_.Path("sweep.QGW"));
    if (!Open()) return "the device is not in the sample library";
    for (size_t i = 0; i < actions.size(); ++i) {
      Apply(actions[i]);
      std::string err = CheckStable();
      if (err.empty() && reopenEvery > 0 && (i + 1) % static_cast<size_t>(reopenEvery) == 0) err = CheckReopen();
      if (!err.empty()) return err;
    }
    return "";
  }

  CPropertyGrid& grid() { return *grid_; }

 private:
  LibraryFixture& lib_;
  std::string header_;
  std::unique_ptr<CPropertyGrid> grid_;
};

// Drops actions one by one while the failure stays, for at most half a minute.
std::vector<Action> Shorten(DeviceSweep& sweep, std::vector<Action> actions, int reopenEvery) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (size_t i = 0; i < actions.size() && std::chrono::steady_clock::now() < until;) {
    std::vector<Action> fewer = actions;
    fewer.erase(fewer.begin() + static_cast<long>(i));
    if (!sweep.Replay(fewer, reopenEvery).empty()) actions = std::move(fewer);
    else ++i;
  }
  return actions;
}

class RandomEditSweep : public ::testing::TestWithParam<int> {};

TEST_P(RandomEditSweep, EditsStayStableAndCompile) {
  const int row = GetParam();
  if (!FactoryRowHasClass(row)) GTEST_SKIP() << "served by the plain device";
  const std::string header = FactoryHeaderName(row);
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  DeviceSweep sweep(lib, header);
  ASSERT_TRUE(sweep.Open()) << header << " has no device line in the sample library";

  // Every peripheral and interrupt switched on.
  for (const auto& path : EditableItems(sweep.grid())) {
    const std::string& name = path.back();
    CGridProperty* item = FindItem(sweep.grid(), path);
    if (!item || item->GetOptions().size() != 2) continue;
    if (EqualsNoCase(name, "Use or not") || name.find("nterrupt") != std::string::npos)
      sweep.Apply({path, item->GetOptions()[1]});
  }
  EXPECT_EQ(sweep.CheckStable(), "") << header << " with everything on";
  ExpectCurrentDeviceCompiles(header);

  const unsigned seed = EnvNumber("BRENLO_SWEEP_SEED", 20261213u) + static_cast<unsigned>(row);
  const int steps = static_cast<int>(EnvNumber("BRENLO_SWEEP_STEPS", 40));
  const int reopenEvery = 8;
  std::mt19937 rng(seed);
  ASSERT_TRUE(sweep.Open());
  std::vector<Action> done;
  for (int step = 0; step < steps; ++step) {
    auto items = EditableItems(sweep.grid());
    if (items.empty()) break;
    const auto& path = items[rng() % items.size()];
    CGridProperty* item = FindItem(sweep.grid(), path);
    Action a{path, RandomValue(*item, rng)};
    done.push_back(a);
    sweep.Apply(a);
    std::string err = sweep.CheckStable();
    if (err.empty() && (step + 1) % reopenEvery == 0) err = sweep.CheckReopen();
    if (!err.empty()) {
      std::vector<Action> shortest = Shorten(sweep, done, reopenEvery);
      ADD_FAILURE() << header << ": " << err << " (seed " << seed << ", step " << step + 1 << ")\n"
                    << "shortest replay (" << sweep.Replay(shortest, reopenEvery) << "):\n"
                    << Describe(shortest);
      return;
    }
  }
  ExpectCurrentDeviceCompiles(header);
  SetActiveGrid(nullptr);
}

INSTANTIATE_TEST_SUITE_P(FactoryRows, RandomEditSweep, ::testing::Range(0, FactoryRowCount()),
                         [](const ::testing::TestParamInfo<int>& info) {
                           std::string name = FactoryHeaderName(info.param);
                           return name.substr(0, name.find('.'));
                         });

}  // namespace
