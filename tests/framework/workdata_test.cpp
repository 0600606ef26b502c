#include <gtest/gtest.h>

#include <fstream>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/Text.h"
#include "tests/support/DeviceFixture.h"

namespace {

// A device that stores the common records, as every device's load and save pattern does.
class CommonDevice : public CDev_Parent {
 public:
  bool LoadProject() override { return LoadCommonRecords(); }
  bool SaveProject() override { return SaveCommonRecords(); }
};

std::vector<std::string> FourPins() { return {"P00/AN0", "P01", "VDD", "VSS"}; }

void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

TEST(WorkData, WritesTheCommonRecordsExactly) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetPinComment(2, "led");
  EXPECT_EQ(f.SavedText(),
            "B_isSingle 1\n"
            "sp_SFR0 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n"
            "_PWM_ 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
            "CLK 0 0 8000000.000000\n"
            "PORT001 -1 1 0 0 0\n"
            "PORT002 -1 1 0 0 0\n"
            "PCOM002 led\n"
            "PORT003 -1 0 0 0 0\n"
            "PORT004 -1 0 0 0 0\n");
}

TEST(WorkData, SaveLoadSaveRestoresEveryField) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  CDev_Parent& d = f.dev();
  d.SetKeilProjectPath("/home/u/keil");
  d.SetKeilProjectFile("demo");
  d.sp_SFR0.flags[1] = true;
  for (int i = 0; i < 10; ++i) d.sp_SFR0.values[i] = i * 7 - 3;
  for (int i = 0; i < 6; ++i) d.sp_SFR0.reals[i] = 0.5 + i;
  for (int i = 0; i < 16; ++i) d.pwmMode[i] = i;
  d.clkFlag = true;
  d.clkMode = 3;
  d.clkFreq = 16384001.0;
  d.GetPin(1)->selectedFunction = 1;
  d.GetPin(1)->pullUp = 1;
  d.GetPin(4)->debounce = 1;
  d.SetPinComment(1, "sensor input");
  B_isSingle = false;
  std::string first = f.SavedText();

  // A fresh device of the same kind, named by the library as every device is, reads it all back.
  auto other = std::make_unique<CommonDevice>();
  other->SetDeviceInfo("Dev", "DIP", 4);
  for (int i = 1; i <= 4; ++i) other->SetPinNames(i, FourPins()[static_cast<size_t>(i - 1)]);
  ASSERT_TRUE(other->LoadProject());
  B_isSingle = true;
  ASSERT_TRUE(other->LoadProject());
  EXPECT_FALSE(B_isSingle);
  EXPECT_EQ(other->KEIL_prjPath, "/home/u/keil");
  EXPECT_EQ(other->KEIL_prjFile, "demo");
  EXPECT_TRUE(other->sp_SFR0.flags[1]);
  EXPECT_EQ(other->sp_SFR0.values[9], 60);
  EXPECT_DOUBLE_EQ(other->sp_SFR0.reals[5], 5.5);
  EXPECT_EQ(other->pwmMode[15], 15);
  EXPECT_DOUBLE_EQ(other->clkFreq, 16384001.0);
  EXPECT_STREQ(other->GetPin(1)->comment, "sensor input");
  EXPECT_EQ(other->GetPin(4)->debounce, 1);
  EXPECT_EQ(other->GetPin(1)->selectedFunction, 1);

  d.sp_SFR0 = settingStruct{};
  ASSERT_TRUE(d.LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

TEST(WorkData, FirstMatchAndLastMatchRecords) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  WriteFile(f.workFile(),
            "clk 1 2 4000000.0\n"
            "CLK 0 5 1.0\n"
            "KEIL_prjPath /a\n"
            "KEIL_prjPath /b\n"
            "PORT002 1 0 1 0 0\n"
            "PORT002 0 1 0 1 1\n"
            "PORT000 1 1 1 1 1\n"
            "PORT009 1 1 1 1 1\n"
            "PCOM003 Hello world\r\n");
  CDev_Parent& d = f.dev();
  d.KEIL_prjFile = "kept";
  ASSERT_TRUE(d.LoadProject());
  EXPECT_TRUE(d.clkFlag);
  EXPECT_EQ(d.clkMode, 2);
  EXPECT_DOUBLE_EQ(d.clkFreq, 4000000.0);
  EXPECT_EQ(d.KEIL_prjPath, "/b");
  // Both Keil names are emptied before reading, so one project's name never leaks into the next.
  EXPECT_EQ(d.KEIL_prjFile, "");
  EXPECT_EQ(d.GetPin(2)->selectedFunction, 0);
  EXPECT_EQ(d.GetPin(2)->direction, 1);
  EXPECT_EQ(d.GetPin(2)->openDrain, 1);
  EXPECT_STREQ(d.GetPin(3)->comment, "Hello world");
  EXPECT_EQ(d.GetPin(1)->pullUp, 0);
}

TEST(WorkData, DamagedAndShortLinesChangeOnlyWhatTheyHold) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  CDev_Parent& d = f.dev();
  d.clkMode = 7;
  d.clkFreq = 123.0;
  d.GetPin(1)->pullUp = 1;
  WriteFile(f.workFile(),
            "CLK 1 x 5.0\n"
            "PORT001 0 0\n"
            "_PWM_ 1 2 99999999999 4\n"
            "sp_SFR0 1 0 5 nan\n"
            "PCOM004 " + std::string(200, 'c') + "\n" +
            "B_isSingle\n");
  ASSERT_TRUE(d.LoadProject());
  EXPECT_TRUE(d.clkFlag);
  EXPECT_EQ(d.clkMode, 7);
  EXPECT_DOUBLE_EQ(d.clkFreq, 123.0);
  EXPECT_EQ(d.GetPin(1)->selectedFunction, 0);
  EXPECT_EQ(d.GetPin(1)->direction, 0);
  EXPECT_EQ(d.GetPin(1)->pullUp, 1);
  EXPECT_EQ(d.pwmMode[1], 2);
  EXPECT_EQ(d.pwmMode[2], 0);
  EXPECT_TRUE(d.sp_SFR0.flags[0]);
  EXPECT_EQ(d.sp_SFR0.values[0], 5);
  EXPECT_EQ(d.sp_SFR0.values[1], 0);
  EXPECT_EQ(std::string(d.GetPin(4)->comment), std::string(127, 'c'));
  EXPECT_TRUE(B_isSingle);
}

TEST(WorkData, MissingFileFailsAndChangesNothing) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().clkFreq = 5.0;
  EXPECT_FALSE(f.dev().LoadProject());
  EXPECT_DOUBLE_EQ(f.dev().clkFreq, 5.0);
  // No CLK record keeps the default.
  CommonDevice fresh;
  EXPECT_DOUBLE_EQ(fresh.clkFreq, 8000000.0);
}

TEST(WorkData, FailedSaveKeepsTheOldFile) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  WriteFile(f.workFile(), "old\n");
  workDataFilePath = f.workFile() + "/no/such/folder/x.QGW";
  EXPECT_FALSE(f.dev().SaveProject());
  workDataFilePath = f.workFile();
  std::ifstream in(f.workFile());
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "old");
}

TEST(WorkData, TextsCannotInjectRecords) {
  DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
  f.dev().SetKeilProjectPath("/x\nCLK 1 1 1.0");
  f.dev().SetPinComment(1, "a\r\nPORT002 1 1 1 1 1");
  std::string text = f.SavedText();
  EXPECT_NE(text.find("KEIL_prjPath /xCLK 1 1 1.0\n"), std::string::npos);
  EXPECT_EQ(text.find("\nCLK 1"), std::string::npos);
  EXPECT_EQ(text.find("\nPORT002 1"), std::string::npos);
}

// A text value ends at a NUL byte, as every other reader of the file's texts reads it; so a
// damaged file saves once into a form that then reads and saves unchanged.
TEST(WorkData, TextRecordsEndAtANul) {
  using namespace std::string_literals;
  struct Case {
    std::string line;
    std::string path, file, comment;
  } cases[] = {
      {"KEIL_prjFile ab\0cd"s, "", "ab", ""},
      {"KEIL_prjPath /x\0/y"s, "/x", "", ""},
      {"KEIL_prjFile \0cd"s, "", "", ""},
      {"KEIL_prjPath \0"s, "", "", ""},
      {"PCOM001 led\0off"s, "", "", "led"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
    WriteFile(f.workFile(), c.line + "\n");
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(f.dev().KEIL_prjPath, c.path);
    EXPECT_EQ(f.dev().KEIL_prjFile, c.file);
    EXPECT_EQ(std::string(f.dev().GetPin(1)->comment), c.comment);
    std::string first = f.SavedText();
    EXPECT_EQ(first.find('\0'), std::string::npos);
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(f.SavedText(), first);
  }
}

// A selected function is an index into the pin's names, or -1 for none; any other number in the
// file means none, so nothing downstream ever adds to or indexes with a number out of range.
TEST(WorkData, SelectedFunctionOutsideThePinsNamesReadsAsNone) {
  struct Case {
    const char* line;
    int pin, selected;
  } cases[] = {
      {"PORT001 1 1 0 0 0", 1, 1},           // "P00/AN0": 0 and 1 are its names
      {"PORT001 0 1 0 0 0", 1, 0},
      {"PORT001 -1 1 0 0 0", 1, -1},
      {"PORT001 2 1 0 0 0", 1, -1},
      {"PORT001 2147483647 1 0 0 0", 1, -1},
      {"PORT001 -2 1 0 0 0", 1, -1},
      {"PORT001 -2147483648 1 0 0 0", 1, -1},
      {"PORT002 0 1 0 0 0", 2, 0},           // "P01": one name
      {"PORT002 1 1 0 0 0", 2, -1},
      {"PORT003 7 0 0 0 0", 3, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    DeviceFixture f(std::make_unique<CommonDevice>(), "Dev", "DIP", FourPins());
    f.dev().GetPin(c.pin)->selectedFunction = 0;
    WriteFile(f.workFile(), std::string(c.line) + "\n");
    ASSERT_TRUE(f.dev().LoadProject());
    EXPECT_EQ(f.dev().GetPin(c.pin)->selectedFunction, c.selected);
    // The rest of the line still reads.
    EXPECT_EQ(f.dev().GetPin(c.pin)->direction, c.pin < 3 ? 1 : 0);
    EXPECT_NE(f.SavedText().find(Fmt("PORT%03d %d ", c.pin, c.selected)), std::string::npos);
  }
}

TEST(WorkData, LongLinesArriveInPieces) {
  std::string longLine = "PCOM001 " + std::string(600, 'a') + "\nCLK 1 1 2.0";
  CDataReader r = CDataReader::FromText(longLine);
  ASSERT_EQ(r.Lines().size(), 3u);
  EXPECT_EQ(r.Lines()[0].size(), 510u);
  EXPECT_EQ(r.Lines()[1].size(), 98u);
  EXPECT_EQ(r.Lines()[2], "CLK 1 1 2.0");  // last line without a line end is read too
  EXPECT_TRUE(r.FindFirst("clk").has_value());
}

}  // namespace
