/*
 * Checks the Dravik01 device end to end: the text records it saves and loads, the property grid
 * built from its settings, the register searches and the C source it generates. A typical test
 * changes settings through the grid or directly on the device, lets the fixture load or refresh,
 * then compares stored values, warnings or generated lines with literal expectations. Settings
 * written directly on the device need a refresh before the source shows them, while an edit made
 * through the fixture brings its own. The last tests tie the paths together: refreshing again, or
 * saving and reopening, must reproduce the same text.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/touch/Dravik01.h"
#include "devices/touch/DravikCommon.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an expected source line the way the generator lays it out, so comparisons can be exact.
// The statement is padded to 16 columns: "P2   = 0x00;" has 12 characters and gets four blanks
// before the tab. A longer statement is not cut, it just pushes its comment to the right.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string S(const std::string& statement) { return "\t" + statement; }
std::string C(const std::string& comment) { return "\t// " + comment; }

// Compares whole lines, leading tab and padding included, so a fragment of a line does not count
// as found.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Dravik01Pins() { return DravikLibraryPins("dev_Dravik01"); }

class Dravik01Test : public ::testing::Test {
 protected:
  // The fixture takes over the device through the unique_ptr, so d() casts the fixture's own
  // object back to the concrete type instead of keeping a second pointer. The pin list is a
  // parameter with a default, which lets TEST_F construct the class without arguments.
  explicit Dravik01Test(std::vector<std::string> pins = Dravik01Pins())
      : f(std::make_unique<CDev_Dravik01>(), "Dravik01", "SOP", pins) {}
  CDev_Dravik01& d() { return static_cast<CDev_Dravik01&>(f.dev()); }
  // The stream is a temporary, so it is closed and flushed at the end of the statement, before a
  // following LoadProject reads the file. Opening it truncates, so text from an earlier call does
  // not remain.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects pin function `name` on the pin that carries it.
  void Select(const std::string& name) {
    int pin = d().FindPinByName(name);
    // Pins are numbered from 1, so a lower result means the name is on no pin. The assertion also
    // protects the loop below, which has no bound of its own and ends only when the name turns up.
    // A failure leaves this helper only; the calling test goes on.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    // Stores the position of the name among the pin's functions, not the name itself. The
    // generated source follows at the next refresh.
    d().GetPin(pin)->selectedFunction = k;
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  Lines MainCalls() { return f.Body("void main()", SECTION_MAIN); }
  // Saves, reloads the project into a fresh grid and refreshes, as reopening it does.
  void Reopen() {
    // Called for its effect of writing the project; the returned text is not needed. InitDefaults
    // then wipes the settings in memory, so whatever is there after Load came from the file or is
    // a default.
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Dravik01Test, DefaultsSaveExactlyTheDefaultLines) {
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  EXPECT_EQ(d().vectors.size(), 32u);
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 5\n";
  for (int n = 0; n < 7; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "EXTLVD 0 0 0 0\nI2C 0 0 0 0 0 50.000000 10000.000000\nSPI 0 0 0 0 0 0 0 0 0 0\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 1 0 1.000000 0 0 50.000000\n", n);
  device += "Touch 00 00 00 00 00 00\nUART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\n";
  // Keeps the subtraction below from wrapping around: the sizes are unsigned, and a shorter text
  // would make substr throw instead of giving a readable failure. Only the tail is compared
  // because other records, such as CLK, stand before the device's own.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

// Feeds out-of-range values, unknown indexes and repeated records to the loader. Choices outside
// their list fall back to a default (BIT period 9 becomes 5, UART data bits 12 become 8), while
// quantities are limited or cut to width (20 MHz becomes 12 MHz, an I2C duty of 150 becomes 100).
// Repeats differ by record: the first ADC line wins, but the last I2C line does.
TEST_F(Dravik01Test, RecordsReadWithTheirRulesAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 7 20000000.0\n"
      "adc 1 1 1 9 5\nADC 0 0 0 3 1\n"
      "BIT 1 1 9\n"
      "EXTINT7 1 1 1\nEXTINT5 1 1 9\n"
      "I2C 1 0 0 0x11 0 50.0 10000.0\nI2C 1 1 1 85 511 150.0 20000.0\n"
      "SPI 1 1 1 1 6 9 1 1 1 1\n"
      "TMR4 1 1 1 2 5.0 9 1 10.0\nTMR2 1 0 0 7 2.5 70000 1 -3.0\n"
      "UART 1 0 0 1 4800.0 5 12 0\n"
      "WDT 1 0 256\n");
  // A marker that is neither the default of 1.0 nor the 5.0 in the TMR4 line, so a record with a
  // bad index landing in the last channel would show.
  d().timer[3].periodMs = 7.0;
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clkMode, 1);  // an unknown RC index is the 8 MHz default
  EXPECT_DOUBLE_EQ(d().clkFreq, 12000000.0);
  EXPECT_TRUE(d().adc.use);  // the first ADC line counts, in any letter case
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 0);
  EXPECT_EQ(d().bit.period, 5);
  EXPECT_FALSE(d().extInt[6].use);  // index 7 is ignored
  EXPECT_TRUE(d().extInt[5].use);
  EXPECT_EQ(d().extInt[5].detection, 0);
  EXPECT_TRUE(d().i2c.i2cMaster);  // the last I2C line counts
  // 85 is 0x55, and the address loses its lowest bit to become 0x54. 511 is 0x1FF, which is first
  // cut to eight bits, 0xFF, and then made even, 0xFE.
  EXPECT_EQ(d().i2c.i2cAddress0, 0x54);
  EXPECT_EQ(d().i2c.i2cAddress1, 0xFE);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 100.0);
  EXPECT_EQ(d().spi.edge, 0);
  EXPECT_EQ(d().spi.speed, 0);
  EXPECT_DOUBLE_EQ(d().timer[3].periodMs, 7.0);  // TMR4 is ignored
  EXPECT_EQ(d().timer[2].mode, 0);
  // The register value is cut to 16 bits rather than limited: 70000 - 65536 leaves 4464.
  EXPECT_EQ(d().timer[2].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d().timer[2].dutyPercent, 0.0);
  EXPECT_EQ(d().uart.parity, 0);
  EXPECT_EQ(d().uart.dataBits, 8);
  EXPECT_EQ(d().uart.stopBits, 1);
  EXPECT_TRUE(d().uart.sync);
  EXPECT_EQ(d().wdt.count, 1);  // 256 cut to eight bits is 0, and 0 is no period
}

TEST_F(Dravik01Test, ShortLinesChangeOnlyWhatTheyHold) {
  WriteWorkFile("UART 1 1\nTMR1 1\nI2C 1 1 1 4\n");
  // Set before loading and different from the default 9600, to prove that a field missing from a
  // short line keeps its present value and is not reset.
  d().uart.baud = 4800.0;
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().uart.use);
  EXPECT_TRUE(d().uart.rxInterrupt);
  EXPECT_DOUBLE_EQ(d().uart.baud, 4800.0);
  EXPECT_TRUE(d().timer[1].use);
  EXPECT_DOUBLE_EQ(d().timer[1].periodMs, 1.0);
  EXPECT_EQ(d().i2c.i2cAddress0, 4);
  EXPECT_DOUBLE_EQ(d().i2c.i2cSclFrequency, 10000.0);
}

// The six bytes are read as hexadecimal and replaced together once a Touch line exists. Missing or
// unreadable values become 0, "1FF" keeps its low eight bits and a seventh value is ignored. This
// differs from the other short records, where missing fields keep what they had.
TEST_F(Dravik01Test, TouchLineReplacesTheWholeImage) {
  struct Case {
    const char* file;
    uint8_t expected[6];
  } cases[] = {
      {"", {9, 9, 9, 9, 9, 9}},  // no line: the image is kept
      {"Touch 01 02\n", {1, 2, 0, 0, 0, 0}},
      {"touch 0A zz 1FF 80 7F 3C 55\n", {0x0A, 0, 0xFF, 0x80, 0x7F, 0x3C}},
      {"Touch\tff  \t0d\n", {0xFF, 0x0D, 0, 0, 0, 0}},
      {"Touch 01 02 03 04 05 06\nTouch 11 12\n", {1, 2, 3, 4, 5, 6}},  // the first line counts
  };
  for (const Case& c : cases) {
    WriteWorkFile(c.file);
    // Fills the image with a value none of the files contains, so a byte that was kept can be told
    // from one that was set to 0.
    for (auto& b : d().touch) b = 9;
    ASSERT_TRUE(d().LoadProject());
    for (int i = 0; i < 6; ++i) EXPECT_EQ(d().touch[i], c.expected[i]) << c.file << " byte " << i;
  }
  // Saving writes the cleaned image, not the text that was read: "zz" comes back as 00 and "1FF"
  // as FF, with two upper-case digits per byte.
  WriteWorkFile("Touch 0A zz 1FF 80 7F 3C\n");
  d().LoadProject();
  EXPECT_NE(f.SavedText().find("Touch 0A 00 FF 80 7F 3C\n"), std::string::npos);
}

TEST_F(Dravik01Test, SaveLoadSaveKeepsEveryLine) {
  d().adc = {true, true, true, 5, 2};
  d().bit = {true, true, 3};
  d().extInt[4] = {true, true, 4};
  d().extLvd = {true, false, true, 2};
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cAddress0 = 0x3C;
  d().spi = {true, true, true, true, 2, 4, true, true, true, true};
  d().timer[2].use = true;
  d().timer[2].mode = 2;
  d().timer[2].dutyPercent = 12.5;
  d().touch[4] = 0x0B;
  d().uart.use = d().uart.sync = true;
  d().wdt = {true, true, 0x40};
  // Loading also refreshes, and the searches write the values they reach back into the settings.
  // The first save is therefore taken after that has settled; with sync on, for instance, the
  // requested 9600 baud cannot be met and a different rate is stored.
  f.Load();
  const std::string first = f.SavedText();
  // Drops the settings in memory, so the second save can match the first only if the records carry
  // them all.
  d().InitDefaults();
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

TEST_F(Dravik01Test, GroupsAndItemsInOrder) {
  // A nonzero touch image must still not bring a touch group into the grid; the list of groups
  // below has none.
  d().touch[0] = 1;
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                           "Ext. interrupt", "Ext. LVD", "I2C interface", "SPI interface",
                                           "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  auto names = [&](const char* g) { return Names(f.grid().FindProperty(g)); };
  EXPECT_EQ(names("System clock"), (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(names("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  EXPECT_EQ(names("Ext. interrupt"), (Lines{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5", "INT6"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT3"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(names("Ext. LVD"), (Lines{"Use or not", "Interrupt", "Output", "Detection"}));
  EXPECT_EQ(names("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                           "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(names("SPI interface"),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(names("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2", "Timer3"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(names("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate",
                                            "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(names("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  // Checks that the top-level groups start out collapsed.
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) EXPECT_FALSE(f.grid().GetProperty(i)->IsExpanded());
  // The builder raises a count of 0 to 1 and the group shows it.
  EXPECT_EQ(d().wdt.count, 1);
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
}

// Takes INT3 and RxD off their pins and builds a fixture of its own from the changed list, since
// the shared one uses the full package. "P31/RX" keeps the RX name, which shows that "RxD" is the
// name that decides about the UART.
TEST(Dravik01Groups, PackageDecidesTheUartGroupAndTheInterruptSubGroups) {
  std::vector<std::string> pins = Dravik01Pins();
  for (auto& p : pins) {
    if (p == "P13/AN11/INT3") p = "P13/AN11";
    if (p == "P31/RxD/RX") p = "P31/RX";
  }
  DeviceFixture f(std::make_unique<CDev_Dravik01>(), "Dravik01", "SOP", pins);
  auto& d = static_cast<CDev_Dravik01&>(f.dev());
  // Turned on so that the missing group and the missing UART_init come from the pins and not from
  // an unused peripheral.
  d.uart.use = true;
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_EQ(f.grid().FindPath({"Ext. interrupt", "INT3"}), nullptr);
  EXPECT_NE(f.grid().FindPath({"Ext. interrupt", "INT4"}), nullptr);
  // Without an "RxD" pin no UART code either.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
}

// Types text into grid items and checks the field behind each. The cases share one device and run
// in order, which matters where unreadable text must leave the earlier value: "fast" keeps the 12
// MHz from the case before it and "nope" keeps 0xFF. Reordering the table can break those cases.
TEST_F(Dravik01Test, EditsStoreTheirValues) {
  f.Load();
  struct Case {
    const char* group;
    const char* sub;  // nullptr for an item of the group itself
    const char* item;
    const char* text;
    std::function<double(CDev_Dravik01&)> field;
    double expected;
  };
  // Addresses, WDTR and TDR are read as hexadecimal with or without 0x: "100" is 0x100, whose low
  // eight bits are 0, and 0 is raised to 1. Items with a list of choices store the position in the
  // list, so "fx/16" gives 3. The UART data bit count is limited to 9 here, whereas the loader
  // turns the same 12 into 8.
  const Case cases[] = {
      {"System clock", nullptr, "Ext. Freq. (MHz)", "0.5", [](auto& x) { return x.clkFreq; }, 1000000.0},
      {"System clock", nullptr, "Ext. Freq. (MHz)", "20", [](auto& x) { return x.clkFreq; }, 12000000.0},
      {"System clock", nullptr, "Ext. Freq. (MHz)", "fast", [](auto& x) { return x.clkFreq; }, 12000000.0},
      {"I2C interface", nullptr, "Address 0 (even only)", "0x55", [](auto& x) { return x.i2c.i2cAddress0; }, 0x54},
      {"I2C interface", nullptr, "Address 0 (even only)", "1FF", [](auto& x) { return x.i2c.i2cAddress0; }, 0xFE},
      {"I2C interface", nullptr, "Address 1 (even only)", "zz", [](auto& x) { return x.i2c.i2cAddress1; }, 0},
      {"Watch-dog timer", nullptr, "WDTR (8bit Hex)", "0", [](auto& x) { return x.wdt.count; }, 1},
      {"Watch-dog timer", nullptr, "WDTR (8bit Hex)", "100", [](auto& x) { return x.wdt.count; }, 1},
      {"Watch-dog timer", nullptr, "WDTR (8bit Hex)", "1FF", [](auto& x) { return x.wdt.count; }, 0xFF},
      {"Watch-dog timer", nullptr, "WDTR (8bit Hex)", "nope", [](auto& x) { return x.wdt.count; }, 0xFF},
      {"Timer/Capture/PWM", "Timer1", "Frequency (Hz)", "1000", [](auto& x) { return x.timer[1].periodMs; }, 1.0},
      {"Timer/Capture/PWM", "Timer1", "PWM duty (%)", "150", [](auto& x) { return x.timer[1].dutyPercent; }, 100.0},
      {"Timer/Capture/PWM", "Timer1", "PWM duty (%)", "-5", [](auto& x) { return x.timer[1].dutyPercent; }, 0.0},
      {"Timer/Capture/PWM", "Timer1", "PWM duty (%)", "nan", [](auto& x) { return x.timer[1].dutyPercent; }, 0.0},
      {"Timer/Capture/PWM", "Timer3", "TDR (CDR)", "1234", [](auto& x) { return x.timer[3].tdr; }, 0x1234},
      {"Ext. interrupt", "INT5", "Detection", "edge FALLING", [](auto& x) { return x.extInt[5].detection; }, 4},
      {"SPI interface", nullptr, "Speed", "fx/16", [](auto& x) { return x.spi.speed; }, 3},
      {"UART interface", nullptr, "Data bit count", "12", [](auto& x) { return x.uart.dataBits; }, 9},
      {"UART interface", nullptr, "Parity", "Odd", [](auto& x) { return x.uart.parity; }, 2},
      {"Basic interval timer", nullptr, "Period (ms)", "4.096", [](auto& x) { return x.bit.period; }, 3},
  };
  for (const Case& c : cases) {
    CGridProperty* item = c.sub ? f.Item({c.group, c.sub, c.item}) : f.Item({c.group, c.item});
    f.Edit(item, c.text);
    EXPECT_DOUBLE_EQ(c.field(d()), c.expected) << c.item << " = " << c.text;
  }
  // Changing the clock source also swaps which of the two frequency items is visible, so the flag
  // and the grid are checked together.
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(d().clkFlag);
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST(Dravik01Edits, TimerPeriodOfZeroTakesTheTinyConstant) {
  dravik::TimerSettings t;
  auto item = CGridProperty::MakeItem("Period (ms)", "0", "");
  ASSERT_TRUE(dravik::StoreTimerChannelEdit(t, item.get()));
  // Zero is replaced by a tiny positive period. The constant is a float widened to double, which
  // is not the same number as the double 1e-8, so the expectation repeats the cast and compares
  // exactly.
  EXPECT_EQ(t.periodMs, static_cast<double>(1e-8f));
  item = CGridProperty::MakeItem("Frequency (Hz)", "-3", "");
  dravik::StoreTimerChannelEdit(t, item.get());
  // A frequency is stored as a period, 1000 / Hz. Values that are not positive are replaced before
  // the division, so -3 gives a period of about 1e11 ms instead of a negative one. The unreadable
  // "x" that follows leaves this value alone.
  EXPECT_EQ(t.periodMs, 1000 / static_cast<double>(1e-8f));
  item = CGridProperty::MakeItem("Period (ms)", "x", "");
  dravik::StoreTimerChannelEdit(t, item.get());
  EXPECT_EQ(t.periodMs, 1000 / static_cast<double>(1e-8f));
}

TEST_F(Dravik01Test, TouchGroupIsNeverBuiltButItsEditsReachTheImage) {
  for (auto& b : d().touch) b = 0xFF;
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("Touch sensor"), nullptr);
  // Where a grid does hold it, its items read and write the image bits.
  CPropertyGrid own;
  // Builds the group into a separate grid that the fixture does not drive. That is why the edits
  // below are handed to OnPropertyChanged by hand after SetValue.
  d().BuildTouchProperties(&own);
  CGridProperty* g = own.FindProperty("Touch sensor");
  ASSERT_NE(g, nullptr);
  CGridProperty* response = own.FindPath({"Touch sensor", "TSCRH : Switch control Reg.", "Touch s/w"});
  ASSERT_NE(response, nullptr);
  EXPECT_EQ(response->GetValue(), "Scan stop");
  response->SetValue("20ms");
  d().OnPropertyChanged(response);
  // Starting from all ones, the choice clears bits 1 and 2 (0xFF becomes 0xF9) and leaves the rest
  // of the byte as it was. The receiver edit below likewise clears only bit 0 of its own byte.
  EXPECT_EQ(d().touch[4], 0xF9);
  CGridProperty* receiver = own.FindPath({"Touch sensor", "TSRXER : Switch Receiver enable Reg.", "Receiver"});
  receiver->SetValue("Disable");
  d().OnPropertyChanged(receiver);
  EXPECT_EQ(d().touch[5], 0xFE);
}

// ---- Searches ----------------------------------------------------------------------------------

TEST(Dravik01Search, ResultsAtTheListedRequests) {
  struct Case {
    const char* what;
    double fx;
    int function;
    double periodMs;
    double duty;
    int prescaler, periodReg, dutyReg;
    double achieved;  // the period in ms, for PWM the duty in per cent
  } cases[] = {
      // Exact for prescalers 1..64: ascending order leaves the last, PWM's descending the first.
      {"timer 1 ms", 8e6, 0, 1.0, 50, 4, 124, 0, 1.0},
      {"PWM 1 ms", 8e6, 2, 1.0, 50, 0, 7999, 3999, 50.0},
      {"capture 1 ms", 8e6, 1, 1.0, 50, 4, 124, 0, 1.0},
      {"below the range", 8e6, 0, 1e-4, 50, 0, 3, 0, 0.0005},
      {"above the range", 8e6, 0, 1e9, 50, 7, 65535, 0, 2048.0 * 65536 / 8e6 * 1000},
      {"PWM duty 0", 8e6, 2, 1.0, 0, 0, 7999, 3, 4.0 / 8000 * 100},
      {"PWM duty 100", 8e6, 2, 1.0, 100, 0, 7999, 7998, 7999.0 / 8000 * 100},
      {"125 kHz", 125000, 0, 1.0, 50, 0, 124, 0, 1.0},
  };
  for (const Case& c : cases) {
    dravik::TimerSettings t;
    t.mode = c.function;
    t.periodMs = c.periodMs;
    t.dutyPercent = c.duty;
    dravik::FitTimerChannel(t, c.fx);
    EXPECT_EQ(t.prescalerIndex, c.prescaler) << c.what;
    EXPECT_EQ(t.count, c.periodReg) << c.what;
    if (c.function == 2) {
      EXPECT_EQ(t.dutyCount, c.dutyReg) << c.what;
      EXPECT_NEAR(t.dutyPercent, c.achieved, 1e-9) << c.what;
    } else {
      // After the search the settings hold the period that was reached, not the one requested. The
      // tolerance is relative because the expected values run from 0.0005 to about 16777 ms.
      EXPECT_NEAR(t.periodMs, c.achieved, 1e-12 * c.achieved) << c.what;
    }
  }
}

TEST(Dravik01Search, SclAndBaud) {
  struct SclCase {
    double fx, request, duty;
    double freq;
    int high, low;
    double achievedDuty;
  } scl[] = {
      {8e6, 10000, 50, 10000.0, 100, 99, 50.375},
      {125000, 10000, 50, 125000.0 / 12, 1, 1, 58.333333333333336},
      {8e6, 1, 50, 8e6 / 2044, 255, 255, (4.0 * 255 + 3) * 100 / 2044},  // lower clamp
      {8e6, 1e9, 50, 2e6, 0, 0, 75.0},                                      // upper clamp
  };
  for (const SclCase& c : scl) {
    common::I2cSettings s;
    s.i2cSclFrequency = c.request;
    s.i2cHighDuty = c.duty;
    dravik::FitI2C(s, c.fx);
    EXPECT_NEAR(s.i2cSclFrequency, c.freq, 1e-9 * c.freq) << c.request;
    EXPECT_EQ(s.i2cHighCount, c.high) << c.request;
    EXPECT_EQ(s.i2cLowCount, c.low) << c.request;
    EXPECT_NEAR(s.i2cHighDuty, c.achievedDuty, 1e-9) << c.request;
  }
  struct BaudCase {
    double fx, request;
    bool sync;
    int reg, doubleSpeed;
    double baud;
  } baud[] = {
      {8e6, 9600, false, 51, 0, 8e6 / 832},  // ties with double speed r = 103; normal speed wins
      {125000, 9600, false, 0, 0, 7812.5},
      {8e6, 1, false, 255, 0, 8e6 / 4096},   // lower clamp
      {8e6, 1e9, false, 0, 1, 1e6},          // upper clamp: double speed, r = 0
      {8e6, 9600, true, 255, 0, 8e6 / 512},
      {8e6, 1e9, true, 1, 0, 2e6},
      {8e6, 100000, true, 39, 0, 100000.0},
  };
  for (const BaudCase& c : baud) {
    common::UctrlUart u;
    u.baud = c.request;
    u.sync = c.sync;
    // Starts with the flag set, as a previous search could have left it, so the rows that expect 0
    // prove that the search writes it.
    u.doubleSpeed = 1;
    u.Fit(c.fx);
    EXPECT_EQ(u.baudValue, c.reg) << c.request << (c.sync ? " sync" : "");
    // The synchronous divider has no double speed: the flag an earlier search set is cleared.
    EXPECT_EQ(u.doubleSpeed, c.doubleSpeed) << c.request;
    EXPECT_NEAR(u.baud, c.baud, 1e-9 * c.baud) << c.request;
  }
}

// Holds the fast searches against the brute-force versions, which serve as the reference,
// including the choice among equally good results. Requests are spread evenly over the powers of
// ten from 1e-7 to 1000 ms, with special cases mixed in, and the fixed seed makes a failure
// repeatable.
TEST(Dravik01Search, QuickClockSearchMatchesTheFullSweep) {
  std::mt19937 rng(40);
  std::uniform_real_distribution<double> exponent(-7, 3);
  const double clocks[] = {16e6, 8e6, 4e6, 2e6, 125000, 1e6, 12e6, 3686400, 1234567.891};
  int checked = 0;
  for (double fx : clocks) {
    for (int k = 0; k < 40; ++k) {
      double ms = std::pow(10.0, exponent(rng));
      const int p = common::kEightStepPrescalers[k % 8];
      // Exact candidates (ties across prescalers) and midpoints between neighbours.
      if (k % 4 == 1) ms = static_cast<double>(p) * (4 + k * 997 % 65000) / fx * 1000;
      // Lies exactly halfway between 100 + k and 101 + k counts, where rounding decides. The two
      // cases that follow cover a request of zero and one far beyond the longest period.
      if (k % 4 == 2) ms = (static_cast<double>(p) * (100 + k) + p * (101.0 + k)) / 2 / fx * 1000;
      if (k == 3) ms = 0;
      if (k == 7) ms = 1e12;
      for (bool descending : {false, true}) {
        auto a = common::FitClock(fx, ms, common::kEightStepPrescalers, descending, 4, 65536);
        auto b = common::FitClockBrute(fx, ms, common::kEightStepPrescalers, descending, 4, 65536);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
        ++checked;
      }
    }
  }
  // Nine clocks, 40 requests and two directions make 720 comparisons. The count has to be updated
  // when a clock or a request is added.
  EXPECT_EQ(checked, 9 * 40 * 2);
  // Covers duties from 0 to 100 per cent in steps of a half. 4 and 65536 are the count limits used
  // in the clock search above, and at 4 counts many requests collapse onto few possible duties.
  for (int n : {4, 5, 8, 1000, 65536})
    for (int k = 0; k <= 200; ++k) {
      auto a = common::FitDuty(n, k / 2.0);
      auto b = common::FitDutyBrute(n, k / 2.0);
      ASSERT_EQ(a.dutyCount, b.dutyCount) << n << " " << k;
    }
}

// ---- Code generation -------------------------------------------------------------------------

TEST_F(Dravik01Test, DefaultsCallOnlyPortAndClock) {
  f.Load();
  Lines calls;
  for (const std::string& line : MainCalls())
    if (line.find("_init()") != std::string::npos) calls.push_back(line);
  EXPECT_EQ(calls, (Lines{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock")}));
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("Nothing to do for the default clock")}));
  // The word with a blank on both sides appears in the header of an interrupt routine, as in "void
  // INT_BIT() interrupt 22", so no such header may exist while nothing is in use.
  for (const srcStrt& line : sourceSections[SECTION_INTERRUPTS].funcLines)
    EXPECT_EQ(line.function.find(" interrupt "), std::string::npos) << line.function;
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P3IO = 0xFF;", "direction")));
  EXPECT_TRUE(Contains(port, L("P0DB = 0x00;", "debounce")));
  EXPECT_TRUE(Contains(port, L("P2   = 0x00;", "port initial value")));
  // The statement itself is commented out and its value left open for the user; L adds the second
  // comment after the padding as usual.
  EXPECT_TRUE(Contains(port, L("//PSR2 = 0x??;", "USART, I2C port selection")));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Dravik01Test, PortLinesFromPinsAndAnalogSelection) {
  f.Load();
  // Pin number within the port is the bit number in the register. Direction 0 clears a bit, so P00
  // turns 0xFF into 0xFE, while the other properties set one: P01 gives 0x02, P22 gives 0x04 and
  // P37 gives 0x80.
  d().GetPin(d().FindPinByName("P00"))->direction = 0;
  d().GetPin(d().FindPinByName("P01"))->pullUp = 1;
  d().GetPin(d().FindPinByName("P37"))->debounce = 1;
  d().GetPin(d().FindPinByName("P22"))->openDrain = 1;
  Select("AN0");
  Select("AN9");
  Select("AN14");
  f.Refresh();
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P0IO = 0xFE;", "direction")));
  EXPECT_TRUE(Contains(port, L("P0PU = 0x02;", "pullup")));
  EXPECT_TRUE(Contains(port, L("P2OD = 0x04;", "open drain")));
  EXPECT_TRUE(Contains(port, L("P3DB = 0x80;", "debounce")));
  EXPECT_TRUE(Contains(port, L("PSR0 = 0x01;", "AN7 ~ AN0")));
  // AN8 is bit 0 of this register, so AN9 is bit 1 and AN14 is bit 6: 0x02 | 0x40 = 0x42.
  EXPECT_TRUE(Contains(port, L("PSR1 = 0x42;", "AN14 ~ AN8")));
}

// Uses a package without any P3 pin. The registers of that port are still written, with all
// direction bits set and no pull-ups.
TEST(Dravik01Ports, APortWithoutPinsIsAllOutputs) {
  std::vector<std::string> pins = {"P00/AN0", "P10/INT0", "P20/SDA", "VDD", "VSS"};
  DeviceFixture f(std::make_unique<CDev_Dravik01>(), "Dravik01", "SOP", pins);
  f.Load();
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(std::find(port.begin(), port.end(), L("P3IO = 0xFF;", "direction")) != port.end());
  EXPECT_TRUE(std::find(port.begin(), port.end(), L("P3PU = 0x00;", "pullup")) != port.end());
}

TEST_F(Dravik01Test, ClockInitByMode) {
  f.Load();
  struct Case {
    int mode;
    Lines body;
  } cases[] = {
      {0, {C("internal RC clock (16.000000MHz)"), L("SCCR = 0x00;", "clock changed")}},
      {2, {C("internal RC clock (4.000000MHz)"), L("SCCR = 0x40;", "clock changed")}},
      {3, {C("internal RC clock (2.000000MHz)"), L("SCCR = 0x60;", "clock changed")}},
      {4, {C("internal RC clock (125KHz)"), L("SCCR = 0x03;", "clock changed")}},
      {7, {C("Nothing to do for the default clock")}},
  };
  for (const Case& c : cases) {
    // Written straight to the field, past the correction the loader applies to unknown modes. The
    // generator has to cope with 7 by itself and treats it as the 8 MHz default.
    d().clkMode = c.mode;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), c.body) << c.mode;
  }
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);  // mode 7
  // With the internal clock still chosen, a crystal pin is in the way. The warning must name only
  // the pin that was really selected.
  Select("Xi");
  f.Refresh();
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xi"));
  EXPECT_FALSE(HasWarning("OSC : Do not select pin function as Xo"));
}

TEST_F(Dravik01Test, ExternalClockWithoutCrystalPins) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xi"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xo"));
  // The changeover enables the BIT interrupt before entering STOP1 and disables it again
  // afterwards. SCCR goes from 0x81 to 0x01 only after the stop and the five nops, so the order of
  // these lines is part of what is checked.
  Lines expected = {C("external clock"), S("cli();"), L("IE3 |= 0x10;", "Enable BIT interrupt"), S("sei();"), "",
                    L("BCCR = 0x05;", "16msec BIT"), L("SCCR = 0x81;", "External clock"),
                    L("PCON = 0x03;", "STOP1 mode entry")};
  for (int i = 0; i < 5; ++i) expected.push_back(S("_nop_();"));
  expected.push_back(L("SCCR &= ~0x80;", "clock changed"));
  expected.push_back(L("IE3 &= ~0x10;", "Disable BIT interrupt"));
  EXPECT_EQ(f.Body("void clock_init()"), expected);
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 22"));
  // The BIT peripheral remains unused in the settings. Its interrupt routine is there only because
  // the clock changeover enables that interrupt.
  EXPECT_FALSE(d().bit.use);
}

TEST_F(Dravik01Test, PeripheralLinesAtTheListedSettings) {
  f.Load();
  d().adc = {true, false, true, 5, 2};
  d().spi.use = d().spi.master = d().spi.msbFirst = true;
  d().spi.edge = 1;
  d().spi.speed = 3;
  d().timer[0].use = true;
  d().timer[0].mode = 2;
  d().uart.use = true;
  d().extInt[5] = {true, true, 0};
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void ADC_init()"), L("ADCM2 = 0xC6;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(Contains(f.Body("void SPI_init()"), L("SPICR = 0xA9;", "setting")));
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CR = 0xC2;", "PWM setting"),
                   L("PWM0PRL = 0x3F;", "period count Low"), L("PWM0PRH = 0x1F;", "period count High"),
                   L("PWM0DRL = 0x9F;", "duty count Low"), L("PWM0DRH = 0x0F;", "duty count High"),
                   L("T0CR1 = 0x00;", "port setting"), L("T0CR |= 0x01;", "clear counter")}));
  Lines uart = f.Body("void UART_init()");
  // Shows the rate that is reached, not the 9600 requested: 8 MHz / 832 is 9615 when printed
  // whole. The matching divider is 51, the 0x33 in UBAUD.
  EXPECT_EQ(uart[1], C("UART : ASync. 9615bps N 8 1"));
  for (const std::string& line : {L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"),
                                  L("UCTRL2 |= 0x0C;", "interrupt, speed"), L("UCTRL3 = 0x00;", "stop bit"),
                                  L("UBAUD = 0x33;", "baud rate")})
    EXPECT_TRUE(Contains(uart, line)) << line;
  Lines ext = f.Body("void ExINT_init()");
  EXPECT_TRUE(Contains(ext, L("IE4 |= 0x20;", "INT. 5,4")));
  // Bit 7 is left untouched here. In the polarity and edge registers the external LVD owns that
  // bit and in turn preserves bits 0 to 6, so neither init routine overwrites the settings of the
  // other.
  EXPECT_TRUE(Contains(ext, L("EIENAB = (EIENAB & 0x80) | 0x20;", "enable INT pin")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext5() interrupt 29"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT5"));
  EXPECT_TRUE(HasWarning("SPI : Select pin function as SCLK"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RX"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TX"));
}

// The receive pin may carry its function as "RxD" or "RX", and either selection satisfies the
// check although the warning text says RX.
TEST_F(Dravik01Test, UartPinsUnderEitherNameSilenceTheWarnings) {
  d().uart.use = true;
  f.Load();
  Select("RxD");
  Select("TX");
  f.Refresh();
  EXPECT_FALSE(HasWarning("UART : Select pin function as RX"));
  EXPECT_FALSE(HasWarning("UART : Select pin function as TX"));
}

TEST_F(Dravik01Test, InterruptsSetTheirEnableBitsAndRoutines) {
  f.Load();
  d().adc.use = d().adc.interrupt = true;
  d().bit.use = d().bit.interrupt = true;
  d().i2c.i2cUse = d().i2c.i2cInterrupt = true;
  d().spi.use = d().spi.interrupt = true;
  d().timer[3].use = d().timer[3].interrupt = true;
  d().timer[3].mode = 1;
  d().uart.use = d().uart.rxInterrupt = d().uart.txInterrupt = true;
  // Only the use flag is set: with the action left at its default, the watch-dog raises an
  // interrupt, so its enable bit and routine are expected below.
  d().wdt.use = true;
  d().extLvd = {true, true, true, 4};
  f.Refresh();
  struct Case {
    const char* function;
    std::string line;
    const char* routine;
  } cases[] = {
      {"void ADC_init()", L("IE3 |= 0x01;", "enable ADC interrupt"), "void INT_ADC() interrupt 18"},
      {"void BIT_init()", L("IE3 |= 0x10;", "Enable BIT interrupt"), "void INT_BIT() interrupt 22"},
      {"void I2C_init()", L("IE1 |= 0x08;", "Enable I2C interrupt"), "void INT_I2C() interrupt 9"},
      {"void SPI_init()", L("IE1 |= 0x04;", "Enable SPI interrupt"), "void INT_SPI() interrupt 8"},
      {"void Timer3_init()", L("IE2 |= 0x08;", "Enable Timer3 interrupt"), "void INT_Timer3() interrupt 15"},
      {"void UART_init()", L("IE1 |= 0x10;", "enable UART Rx interrupt"), "void INT_USART_Rx() interrupt 10"},
      {"void UART_init()", L("IE1 |= 0x20;", "enable UART Tx interrupt"), "void INT_USART_Tx() interrupt 11"},
      {"void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt"), "void INT_WDT() interrupt 21"},
      {"void ExtLVD_init()", L("IE5 |= 0x02;", "INT. ExtLVD"), "void INT_EXTLVD() interrupt 31"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Contains(f.Body(c.function), c.line)) << c.line;
    EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(c.routine)) << c.routine;
  }
  // Timer3 runs in capture mode here, which depends on external interrupt 3, and that one is not
  // enabled.
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 3"));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  Lines lvd = f.Body("void ExtLVD_init()");
  EXPECT_TRUE(Contains(lvd, L("EXTLVD = 0x03;", "set ext. LVD")));
  EXPECT_TRUE(Contains(lvd, L("EIPOLA = (EIPOLA & 0x7F) | 0x80;", "polarity")));
  EXPECT_TRUE(Contains(lvd, L("EIEDGE = (EIEDGE & 0x7F) | 0x80;", "level / edge")));
  EXPECT_TRUE(Contains(lvd, L("EIBOTH = (EIBOTH & 0x7F) | 0x00;", "both polarity")));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{S("unsigned char dat;"), "\t", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   S("return\tdat;")}));
}

// ---- Idempotent refresh --------------------------------------------------------------------

TEST_F(Dravik01Test, RefreshAndReopenChangeNothing) {
  // Uses requests that the dividers do not meet exactly, so the stored values are changed by the
  // searches. 57600 baud, for example, needs 138.9 clocks and gets 136 at double speed. Fitting
  // the reached value again, even after it was written with six decimals, must give the same
  // registers.
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 10.0;
  d().i2c.i2cSclFrequency = 33333.0;
  for (int n = 0; n < 4; ++n) {
    d().timer[n].use = true;
    // Gives timers 0 to 3 the modes 0, 1, 2 and 0, so all three functions take part.
    d().timer[n].mode = n % 3;
    d().timer[n].periodMs = 0.3 + n * 7.77;
    d().timer[n].dutyPercent = 12.3 * (n + 1);
  }
  d().uart.use = true;
  d().uart.baud = 57600;
  f.Load();
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  Reopen();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

// Applies 60 random edits, valid and invalid, and lets their effects pile up. The fixed seed
// repeats the same sequence of generator values.
TEST_F(Dravik01Test, RandomEditsKeepRefreshAndReopenStable) {
  f.Load();
  std::mt19937 rng(401);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "65.536"};
  for (int round = 0; round < 60; ++round) {
    // Gathered again in each round, because a reopen loads the project into a fresh grid. Only
    // leaf items are kept, since a group has no value of its own to type into.
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // Items with a list get one of their own options about three times in four; otherwise any of
    // the texts is typed, including empty, negative and unreadable ones.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    // Checks after every sixth edit, ten times in all, so that several edits combine before the
    // state is tested.
    if (round % 6 != 5) continue;
    const std::string before = f.AllText();
    const std::string saved = f.SavedText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), before) << item->GetName() << " = " << value;
    Reopen();
    ASSERT_EQ(f.AllText(), before) << item->GetName() << " = " << value;
    ASSERT_EQ(f.SavedText(), saved);
  }
}

}  // namespace
