// The SCL high duty of the parts whose split gives the duty (4h + 3) / 4(e + 1): a typed duty goes
// through the rounding h = e * duty / 100 + 0.5, even where the search could give the typed value
// itself; a duty the search wrote back, or that the working data file holds, keeps its own count.
// At e = 6 (SCL = fx / 28) a typed 25 % rounds to h = 2 (39.285714 %), while 25 % is also the duty
// of h = 1. Every part of the sample library with such an I2C runs the same edit path.
#include <gtest/gtest.h>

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

struct SclRow {
  const char* header;
  std::vector<std::string> group;  // the I2C group, down to the channel's sub-group
};

void PrintTo(const SclRow& row, std::ostream* out) { *out << row.header; }

bool Open(LibraryFixture& lib, const std::string& header, CPropertyGrid& grid) {
  SetActiveGrid(nullptr);
  ClearDeviceTable();
  ScanDeviceLibrary(lib.start());
  currentDevice = -1;
  for (int i = 0; i < DeviceCount(); ++i)
    if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header)) currentDevice = i;
  if (currentDevice < 0) return false;
  workDataFilePath = lib.Path("scl.QGW");
  projectFilePath = lib.Path("scl.QGX");
  SetActiveGrid(&grid);
  CurrentDevice()->LoadDeviceIntoGrid(&grid);
  RefreshAll();
  return true;
}

CGridProperty* Item(CPropertyGrid& grid, const std::vector<std::string>& group, const char* name) {
  CGridProperty* p = grid.FindProperty(group[0]);
  for (size_t i = 1; p && i < group.size(); ++i) p = p->FindSubItem(group[i]);
  return p ? p->FindSubItem(name) : nullptr;
}

void Edit(CPropertyGrid& grid, const std::vector<std::string>& group, const char* name, const std::string& value) {
  CGridProperty* item = Item(grid, group, name);
  ASSERT_TRUE(item) << name;
  item->SetValue(value);
  CurrentDevice()->OnPropertyChanged(item);
  RefreshAll();
}

std::string Generated() {
  std::string all;
  for (const auto& s : sourceSections) s.AppendText(all);
  return all;
}

class SclTypedDuty : public ::testing::TestWithParam<SclRow> {};

TEST_P(SclTypedDuty, TypedDutyRoundsAndWrittenBackDutyStays) {
  const SclRow& row = GetParam();
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  const char* const duty = "SCLK High duty (%)";
  std::string generated;
  {
    CPropertyGrid grid;
    ASSERT_TRUE(Open(lib, row.header, grid));
    Edit(grid, row.group, "Use or not", "Use");
    Edit(grid, row.group, "Mode", "Master");
    Edit(grid, row.group, "SCLK Freq. (Hz)", Fmt("%.6f", CurrentDevice()->GetSystemClock() / 28));
    Edit(grid, row.group, duty, "25");
    EXPECT_EQ(Item(grid, row.group, duty)->GetValue(), "39.285714");
    generated = Generated();
    RefreshAll();
    EXPECT_EQ(Item(grid, row.group, duty)->GetValue(), "39.285714");
    EXPECT_EQ(Generated(), generated);
    CurrentDevice()->SaveProject();
    SetActiveGrid(nullptr);
  }
  {
    CPropertyGrid grid;
    ASSERT_TRUE(Open(lib, row.header, grid));
    EXPECT_EQ(Item(grid, row.group, duty)->GetValue(), "39.285714");
    EXPECT_EQ(Generated(), generated);
    SetActiveGrid(nullptr);
  }
  // The file holding 25 %, as the search writes it back for h = 1: that count is kept.
  std::string work = lib.Read("scl.QGW");
  const size_t at = work.find("39.285714");
  ASSERT_NE(at, std::string::npos) << work;
  lib.Write("scl.QGW", work.replace(at, 9, "25.000000"));
  CPropertyGrid grid;
  ASSERT_TRUE(Open(lib, row.header, grid));
  EXPECT_EQ(Item(grid, row.group, duty)->GetValue(), "25.000000");
  RefreshAll();
  EXPECT_EQ(Item(grid, row.group, duty)->GetValue(), "25.000000");
  SetActiveGrid(nullptr);
}

const SclRow kRows[] = {
    {"Folvin03.h", {"I2C interface"}},        {"Folvin06.h", {"I2C interface"}},
    {"Folvin07.h", {"I2C interface"}},        {"Grenal01.h", {"I2C interface"}},
    {"Jorval02.h", {"I2C interface"}},        {"Jorval03.h", {"I2C interface"}},
    {"Lumbra01.h", {"I2C interface"}},        {"Lumbra02.h", {"I2C interface"}},
    {"Morvel01.h", {"I2C interface"}},        {"Morvel03.h", {"I2C interface"}},
    {"Morvel04.h", {"I2C interface"}},        {"Nistra01.h", {"I2C interface", "I2C0"}},
    {"Nistra01.h", {"I2C interface", "I2C1"}},
};

std::string RowName(const ::testing::TestParamInfo<SclRow>& info) {
  std::string name = info.param.header;
  return name.substr(0, name.find('.')) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, SclTypedDuty, ::testing::ValuesIn(kRows), RowName);

}  // namespace
