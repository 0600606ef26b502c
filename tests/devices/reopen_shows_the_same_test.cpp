// Saving a project and opening it again shows what was shown before: the same values, the same
// option lists and the same generated files. Each row is an edit path a user takes through one
// part of the sample library; the rows hold the places where a value no search re-derives (the
// period of a timer counting an input) or a list built at refresh could come out differently
// from what a reopened grid builds.
#include <gtest/gtest.h>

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
#include "tests/support/EditDriver.h"

namespace {

struct Edit {
  std::vector<std::string> path;  // group, sub-group..., item
  std::string value;
};

struct ReopenRow {
  const char* header;
  std::vector<Edit> edits;
};

std::string Generated() {
  std::string all;
  for (const auto& s : sourceSections) s.AppendText(all);
  return all;
}

// Opens the row's part from a fresh scan of the library, as starting the program does.
bool Open(LibraryFixture& lib, const std::string& header, CPropertyGrid& grid) {
  SetActiveGrid(nullptr);
  ClearDeviceTable();
  ScanDeviceLibrary(lib.start());
  currentDevice = -1;
  for (int i = 0; i < DeviceCount(); ++i)
    if (EqualsNoCase(deviceTable[static_cast<size_t>(i)]->headerName, header)) currentDevice = i;
  if (currentDevice < 0) return false;
  workDataFilePath = lib.Path("reopen.QGW");
  projectFilePath = lib.Path("reopen.QGX");
  SetActiveGrid(&grid);
  CurrentDevice()->LoadDeviceIntoGrid(&grid);
  RefreshAll();
  return true;
}

void PrintTo(const ReopenRow& row, std::ostream* out) { *out << row.header; }

class ReopenShowsTheSame : public ::testing::TestWithParam<ReopenRow> {};

TEST_P(ReopenShowsTheSame, AfterTheEdits) {
  const ReopenRow& row = GetParam();
  LibraryFixture lib;
  lib.CopySampleLibrary();
  ASSERT_TRUE(lib.Scan().empty());
  std::string shown, generated;
  {
    CPropertyGrid grid;
    ASSERT_TRUE(Open(lib, row.header, grid)) << row.header;
    for (const Edit& e : row.edits) {
      CGridProperty* item = FindItem(grid, e.path);
      ASSERT_TRUE(item && !item->IsGroup()) << row.header << ": no item " << e.path.back();
      item->SetValue(e.value);
      CurrentDevice()->OnPropertyChanged(item);
      RefreshAll();
    }
    shown = GridShownText(grid);
    generated = Generated();
    CurrentDevice()->SaveProject();
    SetActiveGrid(nullptr);
  }
  CPropertyGrid grid;
  ASSERT_TRUE(Open(lib, row.header, grid));
  EXPECT_EQ(FirstDifference(shown, GridShownText(grid)), "") << row.header;
  EXPECT_EQ(FirstDifference(generated, Generated()), "") << row.header;
  SetActiveGrid(nullptr);
}

std::vector<std::string> P(std::initializer_list<const char*> names) { return {names.begin(), names.end()}; }

// A timer of `group` ("Timer/Capture/PWM" > "Timer1") switched on, given a frequency the clock
// reaches only with more decimals than the file keeps, then switched to count its input.
std::vector<Edit> CountingInput(std::vector<Edit> clock, std::vector<std::string> timer, const char* input,
                                const char* frequency = "1500000", const char* inputItem = "input source") {
  auto at = [&](const char* item) {
    std::vector<std::string> p = timer;
    p.emplace_back(item);
    return p;
  };
  clock.push_back({at("Use or not"), "Use"});
  clock.push_back({at("Frequency (Hz)"), frequency});
  clock.push_back({at(inputItem), input});
  return clock;
}

const std::vector<Edit> kCrystal = {{P({"System clock", "Clock source"}), "External"},
                                    {P({"System clock", "Ext. Freq. (MHz)"}), "11.0592"}};

std::vector<std::string> Timer(int n) { return {"Timer/Capture/PWM", Fmt("Timer%d", n)}; }

std::vector<Edit> operator+(std::vector<Edit> a, const std::vector<Edit>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<Edit> Set(std::vector<std::string> path, const char* value) { return {{std::move(path), value}}; }

std::vector<std::string> At(std::vector<std::string> group, const char* item) {
  group.emplace_back(item);
  return group;
}

// A timer switched on and set to count its input, then given a frequency.
std::vector<Edit> TypedWhileCounting(const std::vector<std::string>& timer, const char* input, const char* frequency) {
  return Set(At(timer, "Use or not"), "Use") + Set(At(timer, "input source"), input) +
         Set(At(timer, "Frequency (Hz)"), frequency);
}

std::vector<Edit> SyncAfterDoubleSpeed(std::vector<std::string> uart, std::vector<Edit> use) {
  return use + Set(At(uart, "Baudrate"), "666666.666667") + Set(At(uart, "Operation"), "Sync. UART");
}

const ReopenRow kRows[] = {
    {"Wiskel01.h", CountingInput(kCrystal, Timer(1), "External")},
    {"Yarro01.h", CountingInput(kCrystal, Timer(2), "External")},
    {"Zelbo01.h", CountingInput(kCrystal, Timer(1), "External")},
    {"Zelbo02.h", CountingInput(kCrystal, Timer(0), "External")},
    {"Pelda01.h", CountingInput(Set(P({"System clock", "Int. Freq. (MHz)"}), "16.0"), Timer(1), "EC0", "1500000", "Trigger source")},
    // A timer's trigger list is cut to the clock and the counter inputs; a PWM shows the full
    // list, as the grid of a reopened project has it.
    {"Pelda01.h", Set(At(Timer(1), "Use or not"), "Use") + Set(At(Timer(1), "Function"), "PWM")},
    {"Ebrel02.h", CountingInput(kCrystal, {"Timer", "Timer0"}, "External")},
    {"Grenal01.h", CountingInput(kCrystal, Timer(0), "External")},
    // Timer1 counting the EC pulses of Timer0.
    {"Grenal01.h", CountingInput(kCrystal, Timer(0), "External") + CountingInput({}, Timer(1), "Timer0 input")},
    {"Folvin08.h", CountingInput(kCrystal, Timer(0), "External") + CountingInput({}, Timer(3), "External") +
                       CountingInput({}, Timer(7), "External")},
    {"Jorval02.h", CountingInput(kCrystal, Timer(0), "External") + CountingInput({}, Timer(1), "External") +
                       CountingInput({}, Timer(2), "External")},
    {"Jorval03.h", CountingInput(Set(P({"System clock", "Clock source"}), "LSIRC(128KHz)"), Timer(0), "External", "1500") +
                       CountingInput({}, Timer(1), "External", "1500")},
    // Timer2 counting the matches of a Timer1 that counts EC1.
    {"Jorval04.h", CountingInput(Set(P({"System clock", "Clock source"}), "LSIRC(128KHz)"), Timer(1), "External", "1500") +
                       CountingInput({}, Timer(2), "Timer1 match", "1500")},
    {"Morvel06.h", CountingInput(Set(P({"System clock", "Clock source"}), "SubXin"), Timer(0), "External", "1000") +
                       CountingInput({}, Timer(1), "External", "1000") + CountingInput({}, Timer(2), "Timer1 match", "1000")},
    {"Lumbra03.h", CountingInput(Set(P({"System clock", "Clock source"}), "Xin") +
                                     Set(P({"System clock", "Ext. Freq. (MHz)"}), "11.0592"),
                                 Timer(0), "External") +
                       CountingInput({}, Timer(2), "External")},
    {"Lumbra04.h", CountingInput(Set(P({"System clock", "Clock source"}), "Xin") +
                                     Set(P({"System clock", "Ext. Freq. (MHz)"}), "11.0592"),
                                 Timer(2), "External")},
    // Timers counting an input in the early parts, given a frequency whose period has more
    // decimals than the file keeps; Timer1 (Timer3) counts the pulses of a Timer0 (Timer2) that
    // counts its input.
    {"Quist01.h", TypedWhileCounting(Timer(0), "External", "3000") + TypedWhileCounting(Timer(1), "Timer0 input", "1024") +
                      TypedWhileCounting(Timer(2), "External", "3000")},
    {"Vaskel01.h", TypedWhileCounting(Timer(0), "External", "3000") + TypedWhileCounting(Timer(1), "Timer0 input", "3000") +
                       TypedWhileCounting(Timer(5), "External", "3000")},
    {"Quist02.h", TypedWhileCounting(Timer(0), "External", "3000") + TypedWhileCounting(Timer(1), "Timer0 input", "3000") +
                      TypedWhileCounting(Timer(2), "External", "3000") + TypedWhileCounting(Timer(3), "Timer2 input", "3000")},
    {"Rusko01.h", TypedWhileCounting(Timer(0), "External", "3000") + TypedWhileCounting(Timer(1), "Timer0 input", "3000") +
                      TypedWhileCounting(Timer(2), "Carrier", "3000") + TypedWhileCounting(Timer(3), "Carrier", "3000")},
    // A frequency typed for the input below anything a period can keep in plain decimals.
    {"Ebrel02.h", Set(P({"Timer", "Timer0", "Use or not"}), "Use") + Set(P({"Timer", "Timer0", "input source"}), "External") +
                      Set(P({"Timer", "Timer0", "T0out invert"}), "Yes") +
                      Set(P({"Timer", "Timer0", "Frequency (Hz)"}), "5e-324")},
    {"Ebrel02.h", Set(P({"Timer", "Timer0", "Use or not"}), "Use") + Set(P({"Timer", "Timer0", "input source"}), "External") +
                      Set(P({"Timer", "Timer0", "Frequency (Hz)"}), "1e-300")},
    {"Ebrel03.h", TypedWhileCounting(Timer(0), "External", "1e-300") + TypedWhileCounting(Timer(2), "External", "5e-324")},
    {"Quist01.h", TypedWhileCounting(Timer(0), "External", "5e-324") + TypedWhileCounting(Timer(2), "External", "1e-300")},
    {"Quist02.h", TypedWhileCounting(Timer(0), "External", "5e-324")},
    {"Rusko01.h", TypedWhileCounting(Timer(2), "Carrier", "1e-300")},
    {"Lumbra03.h", TypedWhileCounting(Timer(2), "External", "5e-324")},
    // A period typed for the external input below what the file keeps.
    {"Ebrel02.h", Set(P({"Timer", "Timer0", "Use or not"}), "Use") + Set(P({"Timer", "Timer0", "input source"}), "External") +
                      Set(P({"Timer", "Timer0", "Period (ms)"}), "0")},
    // Timer3's PWM channel mode, which has no field of its own in the record.
    {"Wiskel01.h", Set(At(Timer(3), "Use or not"), "Use") + Set(At(Timer(3), "Function"), "PWM") +
                       Set(At(Timer(3), "Channel mode"), "A-CH")},
    // The SP watch value typed beyond 8 bits, then its group switched off.
    {"Folvin08.h", Set(P({"SP overflow", "Interrupt"}), "Enable") + Set(P({"SP overflow", "Watch value"}), "0x481") +
                       Set(P({"SP overflow", "Interrupt"}), "Disable")},
    {"Folvin05.h", Set(P({"SP overflow", "Interrupt"}), "Enable") + Set(P({"SP overflow", "Watch value"}), "0x481") +
                       Set(P({"SP overflow", "Interrupt"}), "Disable")},
    // The same with the 16-bit watch and a value of one byte.
    {"Folvin05.h", Set(P({"SP overflow", "Interrupt"}), "Enable") + Set(P({"SP overflow", "Watch 16bit"}), "Enable") +
                       Set(P({"SP overflow", "Watch value"}), "0x1") + Set(P({"SP overflow", "Interrupt"}), "Disable")},
    {"Folvin08.h", Set(P({"SP overflow", "Interrupt"}), "Enable") + Set(P({"SP overflow", "Watch 16bit"}), "Enable") +
                       Set(P({"SP overflow", "Watch value"}), "0x1") + Set(P({"SP overflow", "Interrupt"}), "Disable")},
    // The external clock at this part's single-precision floor, an SPI at its fastest (fx / 48).
    {"Jorval02.h", kCrystal + Set(P({"System clock", "Ext. Freq. (MHz)"}), "0") + Set(P({"USART0", "Target"}), "SPI") +
                       Set(P({"USART0", "SPI0", "Mode"}), "Master") + Set(P({"USART0", "SPI0", "Speed (Hz)"}), "1e9")},
    // A UART whose asynchronous baud rate took the double speed (fx / 24 at 16 MHz), then set
    // to synchronous: the bit is in no record.
    {"Hastel01.h", SyncAfterDoubleSpeed({"UART interface"}, Set(P({"UART interface", "Use or not"}), "Use"))},
    {"Jorval01.h", SyncAfterDoubleSpeed({"USART2", "UART2"}, Set(P({"USART2", "Target"}), "UART"))},
    {"Jorval02.h", SyncAfterDoubleSpeed({"USART0", "UART0"}, Set(P({"USART0", "Target"}), "UART"))},
    {"Jorval03.h", SyncAfterDoubleSpeed({"USART", "UART"}, Set(P({"USART", "Target"}), "UART"))},
};

std::string RowName(const ::testing::TestParamInfo<ReopenRow>& info) {
  std::string name = info.param.header;
  return name.substr(0, name.find('.')) + "_" + std::to_string(info.index);
}

INSTANTIATE_TEST_SUITE_P(Rows, ReopenShowsTheSame, ::testing::ValuesIn(kRows), RowName);

}  // namespace
