// Numbers at the edges of what a double holds, typed into every free-text item of a part: no
// grid text, generated line or saved record may then hold "nan", "inf" or an exponent, and
// saving and reopening must show the same grid and generate the same code.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "framework/Paths.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"
#include "tests/support/LibraryFixture.h"

namespace {

const char* const kExtremes[] = {"5e-324", "1e-300", "1e308",  "-0", "inf", "nan", "1e19", "0xFFFFFFFF",
                                 "99999999999999999999999"};

void Collect(CGridProperty* p, std::vector<std::string>& path, std::vector<std::vector<std::string>>& out) {
  path.push_back(p->GetName());
  if (p->IsGroup()) {
    for (int i = 0; i < p->GetSubItemsCount(); ++i) Collect(p->GetSubItem(i), path, out);
  } else {
    out.push_back(path);
  }
  path.pop_back();
}

std::vector<std::vector<std::string>> Items(const CPropertyGrid& grid) {
  std::vector<std::vector<std::string>> out;
  std::vector<std::string> path;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) Collect(grid.GetProperty(i), path, out);
  return out;
}

CGridProperty* ItemAtPath(const CPropertyGrid& grid, const std::vector<std::string>& path) {
  if (path.empty()) return nullptr;
  CGridProperty* p = grid.FindProperty(path[0]);
  for (size_t i = 1; p && i < path.size(); ++i) p = p->FindSubItem(path[i]);
  return p;
}

void Snapshot(const CGridProperty* p, std::string& out) {
  out += p->GetName();
  out += p->IsGroup() ? "{\n" : "=" + p->GetValue() + (p->IsVisible() ? "" : " (hidden)") + "\n";
  for (int i = 0; i < p->GetSubItemsCount(); ++i) Snapshot(p->GetSubItem(i), out);
  if (p->IsGroup()) out += "}\n";
}

std::string Shown(const CPropertyGrid& grid) {
  std::string s;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) Snapshot(grid.GetProperty(i), s);
  return s;
}

std::string Generated() {
  std::string all;
  for (const auto& s : sourceSections) s.AppendText(all);
  return all;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The first line holding "nan", "inf" or a number with an exponent; empty when none does.
std::string BadLine(const std::string& text) {
  static const std::regex bad(R"((^|[^a-z])(nan|inf)([^a-z]|$)|[0-9.]e[-+]?[0-9])", std::regex::icase);
  static const std::regex hex(R"(0x[0-9a-f]+)", std::regex::icase);
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line))
    if (std::regex_search(std::regex_replace(line, hex, "0x"), bad)) return line;
  return "";
}

std::string FirstDifference(const std::string& before, const std::string& after) {
  std::istringstream x(before), y(after);
  std::string a, b;
  while (true) {
    const bool m = static_cast<bool>(std::getline(x, a)), n = static_cast<bool>(std::getline(y, b));
    if (!m && !n) return "";
    if (!m || !n || a != b) return "before: " + (m ? a : "(end)") + "\nafter:  " + (n ? b : "(end)");
  }
}

class Part {
 public:
  Part(LibraryFixture& lib, std::string header) : lib_(lib), header_(std::move(header)) {}

  bool Open() {
    SetActiveGrid(nullptr);
    ClearDeviceTable();
    ScanDeviceLibrary(lib_.start());
    currentDevice = -1;
    for (int i = 0; i < DeviceCount(); ++i)
      if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header_)) currentDevice = i;
    if (currentDevice < 0) return false;
    workDataFilePath = lib_.Path("extreme.QGW");
    projectFilePath = lib_.Path("extreme.QGX");
    grid_ = std::make_unique<CPropertyGrid>();
    SetActiveGrid(grid_.get());
    CurrentDevice()->LoadDeviceIntoGrid(grid_.get());
    RefreshAll();
    return true;
  }

  void Type(const std::vector<std::string>& path, const std::string& value) {
    CGridProperty* item = ItemAtPath(*grid_, path);
    if (!item || item->IsGroup()) return;
    item->SetValue(value);
    CurrentDevice()->OnPropertyChanged(item);
    RefreshAll();
  }

  // Empty when saving and reopening shows and generates the same and no saved value is odd.
  std::string Reopen() {
    const std::string shown = Shown(*grid_), code = Generated();
    CurrentDevice()->SaveProject();
    const std::string saved = ReadFile(workDataFilePath);
    if (std::string bad = BadLine(saved); !bad.empty()) return "saved: " + bad;
    if (!Open()) return "gone after a rescan";
    if (std::string d = FirstDifference(shown, Shown(*grid_)); !d.empty()) return "grid after reopening:\n" + d;
    if (std::string d = FirstDifference(code, Generated()); !d.empty()) return "code after reopening:\n" + d;
    return "";
  }

  CPropertyGrid& grid() { return *grid_; }

 private:
  LibraryFixture& lib_;
  std::string header_;
  std::unique_ptr<CPropertyGrid> grid_;
};

// Free-text items: no option list to pick from, no spin box, not a pin comment.
bool TakesTypedNumbers(const CGridProperty& item) {
  return item.GetOptions().empty() && !item.HasSpinControl() && !EqualsNoCase(item.GetName(), "Comment");
}

// Switches every peripheral and interrupt on; with `otherInput`, every timer also counts its
// input (the last choice of its "input source"), where the period is kept as typed.
void SwitchOn(Part& part, bool otherInput) {
  for (const auto& path : Items(part.grid())) {
    CGridProperty* item = ItemAtPath(part.grid(), path);
    if (!item || item->GetOptions().size() < 2) continue;
    const std::string& name = path.back();
    if (EqualsNoCase(name, "Use or not") || name.find("nterrupt") != std::string::npos)
      part.Type(path, item->GetOptions()[1]);
    else if (otherInput && (EqualsNoCase(name, "input source") || EqualsNoCase(name, "Trigger source")))
      part.Type(path, item->GetOptions().back());
  }
}

class ExtremeTypedNumbers : public ::testing::TestWithParam<const char*> {};

TEST_P(ExtremeTypedNumbers, LeaveNoOddTextAndSurviveReopening) {
  const std::string header = GetParam();
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  for (bool otherInput : {false, true}) {
    for (const char* value : kExtremes) {
      Part part(lib, header);
      std::remove(lib.Path("extreme.QGW").c_str());
      ASSERT_TRUE(part.Open()) << header;
      SwitchOn(part, otherInput);
      for (const auto& path : Items(part.grid())) {
        CGridProperty* item = ItemAtPath(part.grid(), path);
        if (!item || !TakesTypedNumbers(*item)) continue;
        part.Type(path, value);
        std::string where = path.back() + " = " + value + (otherInput ? " (counting an input)" : "");
        std::string bad = BadLine(Shown(part.grid()));
        EXPECT_EQ(bad, "") << header << ": grid after " << where;
        bad = BadLine(Generated());
        EXPECT_EQ(bad, "") << header << ": code after " << where;
        if (HasFailure()) return;
      }
      EXPECT_EQ(part.Reopen(), "") << header << " after typing " << value << " everywhere"
                                   << (otherInput ? " (counting an input)" : "");
      if (HasFailure()) return;
    }
  }
  SetActiveGrid(nullptr);
}

// The touch-key folder's parts with timers and the parts whose timers keep a period typed for a
// counted input.
const char* const kParts[] = {"Ebrel01.h",  "Ebrel02.h", "Ebrel03.h",  "Dravik03.h", "Dravik04.h",
                              "Quist01.h",  "Quist02.h", "Rusko01.h",  "Vaskel01.h", "Lumbra03.h"};

INSTANTIATE_TEST_SUITE_P(Parts, ExtremeTypedNumbers, ::testing::ValuesIn(kParts),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           return name.substr(0, name.find('.')) + "_" + std::to_string(info.index);
                         });

}  // namespace
