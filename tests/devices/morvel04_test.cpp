/*
 * Checks the device models for Morvel04 and Morvel05 from settings file to generated code. Tests
 * write record lines to a work file or change the model or its property grid, then compare the
 * model fields, the grid items, the saved records and the emitted init functions and interrupt
 * routines with exact text. The fixture owns one device and hides how the generated sections are
 * read; fields changed directly on the model need a Refresh before the code is read, while an edit
 * through the grid regenerates by itself. The two sweeps at the end use random edits and damaged
 * records to check that refreshing, saving and reopening settle on a fixed result.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel04.h"
#include "devices/morvel_nistra/Morvel05.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an expected code line with a tab, the statement padded to 16 characters, a tab and the
// comment. A statement longer than 16 characters is not cut, so its comment just moves right.
// Comparisons are exact, so this format has to match the generator to the last blank.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Groups come back in grid order, so the tests that compare this list also check the order in
// which the device adds its groups.
Lines TopGroups(CPropertyGrid& grid) {
  Lines top;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) top.push_back(grid.GetProperty(i)->GetName());
  return top;
}

// Fixture for the Morvel04 tests and, through the part name, the base for those of Morvel05. Each
// test gets a new device with the pins the sample library lists for that part.
class Morvel04Test : public ::testing::Test {
 protected:
  explicit Morvel04Test(const char* part = "Morvel04")
      : f(CreateDevice(std::string(part) + ".h"), part, "SOP",
          SampleLibraryPins(std::string("dev_") + part, part)) {
    f.dev().headerName = std::string(part) + ".h";
  }
  // The cast is unchecked and is used for both parts, so it relies on the Morvel05 class deriving
  // from CDev_Morvel04.
  CDev_Morvel04& d() { return static_cast<CDev_Morvel04&>(f.dev()); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // following load opens the file. Earlier content is replaced.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Loads records into the model without going through the grid, so values are seen as the loader
  // leaves them, before a timer search replaces a period with the one achieved. A failed assertion
  // here ends this helper, not the calling test.
  void Reload(const std::string& text) {
    WriteWorkFile(text);
    // Without this reset, values from an earlier Reload would survive wherever the new text is
    // silent. The short line "TMR 1 1" is expected to give a period of 1.0 although the Reload
    // before it set 2.0.
    d().InitDefaults();
    ASSERT_TRUE(d().LoadProject());
  }
  // Selects the function on the pin that carries it (k overrides the index, -1 clears).
  void Select(const char* function, int k = -2) {
    // Searches by complete function name, ignoring case, so "SDA" and "(SDA)" are different
    // functions. The test has to name a function that the part's pins carry; otherwise the
    // assertion leaves the selection as it was.
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    // Tries the name indexes 0 to 9 and stores the one that matches. Index 0 is the pin's first
    // name, such as "P15", and later ones are its alternate functions. If two indexes match, the
    // later one stays.
    for (int i = 0; i < 10; ++i)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(i), pin), function)) d().GetPin(pin)->selectedFunction = i;
    // The default of -2 fails this test, so the index found above stands; -1 passes it and clears
    // the selection.
    if (k >= -1) d().GetPin(pin)->selectedFunction = k;
  }
  void ClearSelections() {
    for (int pin = 1; pin <= d().pinCount; ++pin) d().GetPin(pin)->selectedFunction = -1;
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  bool HasFunction(const std::string& header) { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  // Lists the init calls in the order main makes them. The substring starts after the leading tab
  // and runs through the brackets: in "\tport_init();" the "()" is at 10, so 11 characters from
  // position 1 give "port_init()".
  Lines MainCalls() {
    Lines out;
    for (const std::string& l : sourceSections[SECTION_MAIN].AllLines())
      if (l.find("_init()") != std::string::npos) out.push_back(l.substr(1, l.find("()") + 1));
    return out;
  }
  // Cuts the saved text down to the device's own records. Lines before the first "CLK" are
  // dropped, and so are blank lines and the PORT and PCOM lines after it. A saved file without a
  // CLK line would give an empty list.
  Lines OwnRecords() {
    Lines own;
    bool seen = false;
    for (const std::string& l : SplitLines(f.SavedText())) {
      if (l.rfind("CLK", 0) == 0) seen = true;
      if (seen && !l.empty() && l.rfind("PORT", 0) != 0 && l.rfind("PCOM", 0) != 0) own.push_back(l);
    }
    return own;
  }
  // The port_init lines after the pin comments.
  Lines PortLines() {
    // The prefix tested includes the blank after the slashes. Disabled statements such as "//PSR1
    // |= 0x08;" have no blank there and are kept, while pin comments are dropped. "Set port
    // functions" has the form of a pin comment and needs its own exception.
    Lines out;
    for (const std::string& l : f.Body("void port_init()"))
      if (l.rfind("\t// ", 0) != 0 || l == C("Set port functions")) out.push_back(l);
    return out;
  }
  // Returns the first line that contains the text, or an empty string. Callers pass "PSR1 =" with
  // the equals sign because "PSR1" alone could also match the disabled "PSR1 |=" lines.
  std::string PortLine(const char* reg) {
    for (const std::string& l : f.Body("void port_init()"))
      if (l.find(reg) != std::string::npos) return l;
    return "";
  }
  DeviceFixture f;
};

// The touch record of an untouched device. Its 8212 is the number the record test expects in
// touchSetting.values[4] when a file has no Touch line.
const char* const kTouchRecord =
    "Touch 0 0 -15724544 -13500160 70563840 50536452 8212 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 "
    "0.000000";

// ---- Settings, records and clock ----------------------------------------------------------------

TEST_F(Morvel04Test, VectorsPinsAndSavedRecords) {
  ASSERT_EQ(d().vectors.size(), 12u);
  int named = 0;
  // Counts the vectors with a routine name: 0 to 5 and 11 make seven, and the other five have
  // empty names.
  for (const auto& v : d().vectors) named += v.routineName[0] != 0;
  EXPECT_EQ(named, 7);
  const char* const routines[] = {"INT_Ext0()", "INT_I2C()", "INT_BIT()", "INT_WDT()", "INT_Timer0()", "INT_TouchSync()"};
  for (int v = 0; v < 6; ++v) EXPECT_STREQ(d().vectors[v].routineName, routines[v]) << v;
  EXPECT_STREQ(d().vectors[5].description, "Touch Raw data Sync. interrupt");
  EXPECT_STREQ(d().vectors[8].routineName, "");
  EXPECT_STREQ(d().vectors[11].routineName, "INT_EEPROM()");

  // No pin has open drain or debounce; P12..P14 have no pull-up either.
  for (const char* name : {"P12", "P13", "P14", "P15", "P00"}) {
    const int pin = d().FindPinByName(name);
    const bool pullUp = std::string(name) == "P15" || std::string(name) == "P00";
    EXPECT_EQ(d().PinHasFeature(pin, PIN_PULLUP), pullUp) << name;
    EXPECT_FALSE(d().PinHasFeature(pin, PIN_OPEN_DRAIN)) << name;
    EXPECT_FALSE(d().PinHasFeature(pin, PIN_DEBOUNCE)) << name;
  }

  // Records saved before a load show the raw defaults, among them an I2C duty of exactly 50 and a
  // watchdog count of 0.
  Lines expected = {"CLK 0 0", "BIT 0 0 0 5", "EXTINT 0", "I2C 0 0 0 0 0 50.000000 10000.000000",
                    "TMR 0 0 1 0 1.000000 0 0 50.000000", "WDT 0 0 0 0",
                    "ADC 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000", kTouchRecord};
  EXPECT_EQ(OwnRecords(), expected);
  f.Load();
  // Loading replaces requested values with ones the registers can give. At 16 MHz and 10000 Hz one
  // I2C period is 1600 clocks, and 50.1875% is 803 of them. The watchdog count rises from 0 to its
  // minimum of 1.
  expected[3] = "I2C 0 0 0 0 0 50.187500 10000.000000";
  expected[5] = "WDT 0 0 0 1";
  EXPECT_EQ(OwnRecords(), expected);
}

TEST_F(Morvel04Test, RecordsFirstOrLastLineAndMadeSafe) {
  // Repeated tags are not resolved alike: the first BIT and TMR lines win, but the last I2C line
  // does. The values also go out of range on purpose, with an odd I2C address, a duty of 130, a
  // count of 300 and clock indexes of 3 and 7.
  Reload(
      "BIT 1 1 1 3\nBIT 0 0 0 4\n"
      "EXTINT 7\n"
      "I2C 1 0 0 0 0 50.0 10000.0\nI2C 0 1 1 81 3 130.0 20000.0\n"
      "TMR 1 1 0 2 3.5 74565 1 20.0\nTMR 0 0 1 1 7.5 0 0 30.0\n"
      "WDT 1 1 1 300\n"
      "CLK 3 7\n");
  EXPECT_TRUE(d().bitUse);
  EXPECT_TRUE(d().bitClock8k);
  EXPECT_EQ(d().bitPeriod, 3);
  EXPECT_TRUE(d().extInt0Use);
  EXPECT_FALSE(d().i2c.i2cUse);
  EXPECT_TRUE(d().i2c.i2cMaster);
  // 81 is 0x51; the lowest bit is cleared because the address has to be even, which gives 0x50.
  EXPECT_EQ(d().i2c.i2cAddress0, 0x50);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 100.0);
  EXPECT_TRUE(d().timer0.use);
  EXPECT_FALSE(d().timer0.spare);
  EXPECT_EQ(d().timer0.function, 2);
  // Still the 3.5 from the file, since Reload runs no timer search.
  EXPECT_DOUBLE_EQ(d().timer0.periodMs, 3.5);
  EXPECT_EQ(d().timer0.tdrValue, 0x2345);  // 74565 = 0x12345, cut to 16 bits
  EXPECT_TRUE(d().timer0.pwmHighFirst);
  EXPECT_EQ(d().wdtCount, 255);
  // Neither 3 for the source nor 7 for the divider is a valid index, so both return to 0 instead
  // of being cut to the nearest valid value.
  EXPECT_EQ(d().clockSource, 0);
  EXPECT_EQ(d().clockDivider, 0);
  // A file without "Touch" keeps the image.
  EXPECT_EQ(d().touchSetting.values[4], 8212);

  // The EXTINT flag: 0 clears it, any other number sets it, the last line wins; written as 0 or 1.
  struct Ext {
    const char* text;
    bool use;
  } exts[] = {{"EXTINT 0\n", false}, {"EXTINT 1\n", true}, {"EXTINT -4\n", true}, {"EXTINT 1\nEXTINT 0\n", false},
              {"extint 0\nEXTINT 9\n", true}, {"EXTINT x\n", false}};
  // Every row starts from the defaults, where the flag is off, so the "EXTINT x" row shows that
  // text which is no number does not switch it on. The saved line is checked as well: -4 and 9
  // come back as 1.
  for (const Ext& e : exts) {
    Reload(e.text);
    EXPECT_EQ(d().extInt0Use, e.use) << e.text;
    EXPECT_NE(f.SavedText().find(e.use ? "EXTINT 1\n" : "EXTINT 0\n"), std::string::npos) << e.text;
  }

  // Out of range: the BIT period and the timer function fall back to their defaults, the count
  // is kept within 1..255; a short line changes only the values it holds.
  Reload("BIT 1 0 0 9\nTMR 1 1 1 5 2.0 65535 0 150.0\nWDT 0 0 0 0\n");
  EXPECT_EQ(d().bitPeriod, 5);
  EXPECT_EQ(d().timer0.function, 0);
  EXPECT_EQ(d().timer0.tdrValue, 0xFFFF);
  EXPECT_DOUBLE_EQ(d().timer0.pwmDuty, 100.0);
  EXPECT_EQ(d().wdtCount, 1);
  // "TMR 1 1" holds use and interrupt alone, so spare and the period keep their defaults. "BIT 1"
  // likewise leaves the period index at 5.
  Reload("TMR 1 1\nBIT 1\n");
  EXPECT_TRUE(d().timer0.interrupt);
  EXPECT_TRUE(d().timer0.spare);
  EXPECT_DOUBLE_EQ(d().timer0.periodMs, 1.0);
  EXPECT_EQ(d().bitPeriod, 5);

  struct Clock {
    int source, divider;
    double hz;
  } clocks[] = {{0, 0, 16000000.0}, {0, 3, 2000000.0}, {1, 3, 128000.0}, {1, 0, 128000.0}, {0, 7, 16000000.0}};
  // The divider index is a power of two for the 16 MHz source: index 3 gives 16 / 8 = 2 MHz. The
  // 128 kHz source ignores it, and index 7 counts as undivided.
  for (const Clock& c : clocks) {
    d().clockSource = c.source;
    d().clockDivider = c.divider;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.hz) << c.source << " " << c.divider;
  }
}

// The TDR value exists in the record and the grid but has no part in the generated code, where the
// count comes from the timer search. 4660 is 0x1234, so a search for "1234" in the code would find
// a leak in hexadecimal.
TEST_F(Morvel04Test, TdrValueIsKeptHiddenAndNeverEmitted) {
  WriteWorkFile("TMR 1 0 1 0 1.0 4660 0 50.0\n");
  f.Load();
  CGridProperty* tdr = f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"});
  EXPECT_FALSE(tdr->IsVisible());
  EXPECT_EQ(tdr->GetValue(), "0x1234");
  EXPECT_EQ(f.AllText().find("1234"), std::string::npos);
  EXPECT_NE(f.SavedText().find("TMR 1 0 1 0 1.000000 4660 0 50.000000\n"), std::string::npos);
  // Typed text is read as hexadecimal and cut to the low 16 bits: 0xABCD5 becomes 0xBCD5. Text
  // with no hexadecimal digit, such as "zz", leaves the old value.
  f.Edit(tdr, "abcd5");
  EXPECT_EQ(d().timer0.tdrValue, 0xBCD5);
  f.Edit(tdr, "zz");
  EXPECT_EQ(d().timer0.tdrValue, 0xBCD5);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetValue(), "0xBCD5");
}

// ---- Groups, edits and searches --------------------------------------------------------------------

TEST_F(Morvel04Test, GroupsAndItemsInOrder) {
  f.Load();
  EXPECT_EQ(TopGroups(f.grid()), (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                        "Ext. interrupt", "I2C interface", "Timer/Capture/PWM", "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", ".TS_CON : Control Reg.", ".TS_MODE : Mode Reg.",
                   ".TS_CLK_CFG : Clock Configuration Reg.", "TRIM_A_OSC : RING OSC. ADC Trimming Selection Reg."}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Clock source", "Period (ms)"}));
  EXPECT_EQ(f.Item({"Basic interval timer", "Clock source"})->GetOptions(), (Lines{"4KHz", "8KHz"}));
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetOptions(),
            (Lines{"0.5", "1.0", "2.0", "4.0", "8.0", "16.0", "32.0", "64.0"}));
  // The default period index 5 picks the sixth option, 16.0. The model stores the index, not the
  // milliseconds.
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "16.0");
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"INT0"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT0"})), (Lines{"Use or not"}));
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                       "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity",
                   "PWM duty (%)"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetDescription(), "Specifies the TDR (CDR) register value");
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "Clock source", "WDTR (8bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Clock source"})->GetOptions(), (Lines{"BIT OVF", "BIT OVF / 8"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");

  // Pins without pull-up show no such item; no pin shows open drain or debounce.
  CGridProperty* p1 = f.grid().FindProperty("I/O ports")->GetSubItem(1);
  for (int i = 0; i < p1->GetSubItemsCount(); ++i) {
    CGridProperty* pin = p1->GetSubItem(i);
    const bool noPullUp = pin->GetName().find("P12") != std::string::npos ||
                          pin->GetName().find("P13") != std::string::npos ||
                          pin->GetName().find("P14") != std::string::npos;
    const Lines items = Names(pin);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Pullup"), noPullUp ? 0 : 1) << pin->GetName();
    EXPECT_EQ(std::count(items.begin(), items.end(), "Open drain"), 0);
    EXPECT_EQ(std::count(items.begin(), items.end(), "Debounce"), 0);
  }
}

TEST(Morvel04Package, NoExternalInterruptGroupOrCodeWithoutAnInt0Pin) {
  // A made-up package of four pins with no INT0 function, used to check what depends on the pin
  // list rather than on the device class.
  DeviceFixture f(CreateDevice("Morvel04.h"), "Morvel04", "SOP", {"VDD", "P00/CS0", "P01", "VSS"});
  std::ofstream(f.workFile()) << "EXTINT 1\n";
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("Ext. interrupt"), nullptr);
  // The setting read from the file stays on even though its group and its init function are
  // missing. It does not cause a warning either.
  EXPECT_TRUE(static_cast<CDev_Morvel04&>(f.dev()).extInt0Use);
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ExINT_init()"));
  EXPECT_TRUE(f.Warnings().empty());
  // No pin of port 1: port_init writes port 0 only.
  const std::string port = f.Text(SECTION_PERIPHERALS);
  EXPECT_NE(port.find("P0IO = 0xFF;"), std::string::npos);
  EXPECT_EQ(port.find("P1IO"), std::string::npos);
  EXPECT_EQ(port.find("P1PU"), std::string::npos);
}

TEST_F(Morvel04Test, ClockAndTimerItemsFollowTheSettings) {
  f.Load();
  // This pointer is used again after several edits, so the test relies on an edit changing grid
  // items in place and not rebuilding them.
  CGridProperty* divider = f.Item({"System clock", "Divider"});
  f.Edit({"System clock", "Divider"}, "1/8");
  EXPECT_TRUE(divider->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "2.000000");
  f.Edit({"System clock", "Clock source"}, "Ring OSC 128KHz");
  EXPECT_FALSE(divider->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "0.128000");

  CGridProperty* timer = f.Item({"Timer/Capture/PWM", "Timer0"});
  // Sub-items 5, 6 and 7 are TDR, PWM polarity and PWM duty in the order checked by
  // GroupsAndItemsInOrder. Adding an item before them would shift these indexes.
  for (const char* function : {"Timer", "PWM", "Capture"}) {
    f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, function);
    const bool pwm = std::string(function) == "PWM";
    EXPECT_EQ(timer->GetSubItem(6)->IsVisible(), pwm) << function;
    EXPECT_EQ(timer->GetSubItem(7)->IsVisible(), pwm) << function;
    EXPECT_FALSE(timer->GetSubItem(5)->IsVisible()) << function;
  }

  // Typed text that is no number leaves the value; 0 becomes the shortest and the longest period.
  f.Edit({"System clock", "Clock source"}, "Int. RC 16MHz");
  f.Edit({"System clock", "Divider"}, "1/1");
  const double fx = 16000000.0;
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "2.5");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "abc");
  EXPECT_DOUBLE_EQ(d().timer0.periodMs, 2.5);
  // A period of 0 gives the shortest one: prescaler index 0 and count 3. The count register holds
  // ticks minus one, so that is 4 ticks, or 0.00025 ms at 16 MHz.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0");
  EXPECT_EQ(d().timer0.prescalerIndex, 0);
  EXPECT_EQ(d().timer0.periodCount, 3);
  EXPECT_DOUBLE_EQ(d().timer0.periodMs, 4 / fx * 1000);
  // A frequency of 0 stands for an endless period and gives the longest one: 65536 ticks of 2048
  // clocks are 2^27 clocks, or 8388.608 ms at 16 MHz.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "0");
  EXPECT_EQ(d().timer0.prescalerIndex, 7);
  EXPECT_EQ(d().timer0.periodCount, 65535);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->GetValue(), "8388.608000");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "1000");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->GetValue(), "1.000000");
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "250");
  EXPECT_DOUBLE_EQ(d().timer0.pwmDuty, 100.0);

  // A period of 0 or below in the file is searched as the shortest period.
  WriteWorkFile("TMR 1 0 1 0 -3.0 0 0 50.0\n");
  f.Load();
  EXPECT_DOUBLE_EQ(d().timer0.periodMs, 4 / fx * 1000);
}

// Timer0 search: prescaler and count for a request, ties to the largest prescaler (timer,
// capture) or the smallest (PWM), both bounds; the fast search agrees with its brute twin.
TEST_F(Morvel04Test, TimerSearchTable) {
  // The count column is ticks minus one. 1 ms at 16 MHz is 16000 clocks, met exactly by 64 x 250
  // and by 1 x 16000. The timer takes the first, index 4 with count 249, and PWM takes the second
  // with count 15999, whose finer steps also leave more room for the duty.
  struct Row {
    int source, divider, function;
    double requestMs;
    int prescalerIndex, count;
    double achievedMs;
  } rows[] = {
      {0, 0, 0, 1.0, 4, 249, 1.0},              // 64 x 250 beats 1 x 16000 on the tie
      {0, 0, 2, 1.0, 0, 15999, 1.0},            // PWM keeps the smallest prescaler
      {0, 0, 1, 0.0001, 0, 3, 0.00025},         // below 4 / fx
      {0, 0, 0, 1e9, 7, 65535, 8388.608},       // above 2^27 / fx
      {1, 0, 0, 10.0, 5, 4, 10.0},              // 128 kHz: 256 x 5
      {1, 0, 2, 10.0, 0, 1279, 10.0},
      {0, 3, 0, 0.0015, 0, 3, 0.002},           // 2 MHz: 3 ticks are below the 4 of the shortest
  };
  for (const Row& r : rows) {
    d().clockSource = r.source;
    d().clockDivider = r.divider;
    d().timer0.function = r.function;
    d().timer0.periodMs = r.requestMs;
    // Reads the requested period from timer0.periodMs and overwrites it with the achieved one, so
    // the request has to be set again for each row.
    d().BestFitTimer(d().GetSystemClock());
    const std::string what = Fmt("%d %d %d %g", r.source, r.divider, r.function, r.requestMs);
    EXPECT_EQ(d().timer0.prescalerIndex, r.prescalerIndex) << what;
    EXPECT_EQ(d().timer0.periodCount, r.count) << what;
    EXPECT_NEAR(d().timer0.periodMs, r.achievedMs, 1e-9) << what;
  }

  // With a fixed seed the engine gives the same sequence on each platform, so a failing index can
  // be repeated.
  std::mt19937 rng(11);
  for (int i = 0; i < 300; ++i) {
    d().clockSource = static_cast<int>(rng() % 2);
    d().clockDivider = static_cast<int>(rng() % 4);
    d().timer0.function = static_cast<int>(rng() % 3);
    // Spreads the requests evenly over the powers of ten from 0.0001 ms to just under 10000 ms. At
    // 16 MHz this reaches below the shortest period of 0.00025 ms and above the longest of
    // 8388.608 ms, so both limits are tried.
    d().timer0.periodMs = std::pow(10.0, -4.0 + 8.0 * (rng() % 10000) / 10000.0);
    d().timer0.pwmDuty = (rng() % 1001) / 10.0;
    // The copy has to be taken before the fast search, which replaces the request in timer0.
    // Otherwise the brute search would start from a period already fitted.
    morvel::Timer16 brute = d().timer0;
    d().BestFitTimer(d().GetSystemClock());
    morvel::FitTimer16Brute(brute, d().GetSystemClock());
    ASSERT_EQ(d().timer0.prescalerIndex, brute.prescalerIndex) << i;
    ASSERT_EQ(d().timer0.periodCount, brute.periodCount) << i;
    ASSERT_EQ(d().timer0.dutyCount, brute.dutyCount) << i;
    // Compares the doubles for exact equality, so both searches have to compute the achieved
    // period with the same arithmetic, not just choose the same prescaler and count.
    ASSERT_EQ(d().timer0.periodMs, brute.periodMs) << i;
  }
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Morvel04Test, DefaultsPortsAndClock) {
  f.Load();
  EXPECT_EQ(MainCalls(), (Lines{"port_init()", "clock_init()"}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (16.000000MHz)"), L("SCCR = (SCCR & 0x98) | 0x00;", "clock changed")}));
  EXPECT_EQ(PortLines(),
            (Lines{L("P0IO = 0xFF;", "direction"), L("P0PU = 0x00;", "pullup"), L("P0   = 0x00;", "port initial value"),
                   "", L("P1IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"),
                   L("P1   = 0x00;", "port initial value"), "", C("Set port functions"),
                   L("PSR0 = 0x00;", "Enable/Disable P0x ports"), L("PSR1 = 0x00;", "Default"),
                   L("//PSR1 |= 0x08;", "Set P14, P13 Vih to 1.8V"), L("//PSR1 |= 0x04;", "Set P12 Vih to 1.8V"),
                   L("//PSR1 |= 0x02;", "Set P11 Vih to 1.8V"), L("//PSR1 |= 0x01;", "Set P10 Vih to 1.8V"),
                   L("//DIMM1 = 0x??;", "Set DIMM1"), L("//DIMM2 = 0x??;", "Set DIMM2"),
                   L("//DIMM3 = 0x??;", "Set DIMM3")}));

  // The mask 0x98 keeps bits 3, 4 and 7 of SCCR and clears the rest before the new value goes in.
  // The divider index sits in bits 5 and 6, so index 3 gives 0x60. The ring oscillator sets bit 0
  // and drops the divider, hence 0x01 in spite of index 3.
  struct Clock {
    int source, divider;
    Lines body;
  } clocks[] = {
      {0, 1, {C("internal RC clock (8.000000MHz)"), L("SCCR = (SCCR & 0x98) | 0x20;", "clock changed")}},
      {0, 3, {C("internal RC clock (2.000000MHz)"), L("SCCR = (SCCR & 0x98) | 0x60;", "clock changed")}},
      {1, 3, {C("Ring OSC. (0.128000MHz)"), L("SCCR = (SCCR & 0x98) | 0x01;", "clock changed")}},
  };
  for (const Clock& c : clocks) {
    d().clockSource = c.source;
    d().clockDivider = c.divider;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), c.body) << c.source << " " << c.divider;
  }

  // Direction and pull-up from the pins; P0x pins with a second function selected leave PSR0 bits.
  d().GetPin(d().FindPinByName("P16"))->direction = 0;
  // Port bits follow the pin number: the pull-up on P15 is bit 5, or 0x20, and the cleared
  // direction of P16 takes bit 6 out of 0xFF, leaving 0xBF.
  d().GetPin(d().FindPinByName("P15"))->pullUp = 1;
  Select("CS3");
  Select("INT0");
  Select("CS8");  // P10: not a PSR0 pin
  f.Refresh();
  EXPECT_EQ(PortLine("P1IO"), L("P1IO = 0xBF;", "direction"));
  EXPECT_EQ(PortLine("P1PU"), L("P1PU = 0x20;", "pullup"));
  // 0x48 is bits 3 and 6, left by CS3 and INT0. CS8 is selected too but sits on port 1 and adds
  // nothing.
  EXPECT_EQ(PortLine("PSR0 ="), L("PSR0 = 0x48;", "Enable/Disable P0x ports"));
}

TEST_F(Morvel04Test, I2cPinPairsAndPsr1) {
  f.Load();
  d().i2c.i2cUse = d().i2c.i2cInterrupt = d().i2c.i2cMaster = true;
  const std::string warning = "I2C : Select one pair of SDA/SCL or (SDA)/(SCL)";
  // A warning is due unless one complete pair is selected; a mix such as SDA with (SCL) does not
  // count, but an extra pin beside a full pair does no harm. Bit 0x10 of PSR1 needs both bracketed
  // pins, and it is set even if the plain pair is selected as well.
  struct Row {
    std::vector<const char*> selected;
    bool warned;
    const char* psr1;
  } rows[] = {
      {{}, true, "PSR1 = 0x00;"},
      {{"SDA", "SCL"}, false, "PSR1 = 0x00;"},
      {{"(SDA)", "(SCL)"}, false, "PSR1 = 0x10;"},
      {{"SDA", "(SCL)"}, true, "PSR1 = 0x00;"},
      {{"SDA", "SCL", "(SDA)"}, false, "PSR1 = 0x00;"},
      {{"SDA", "SCL", "(SDA)", "(SCL)"}, false, "PSR1 = 0x10;"},
  };
  for (const Row& r : rows) {
    ClearSelections();
    for (const char* fn : r.selected) Select(fn);
    f.Refresh();
    // A warned row is followed by rows expecting none, so this also checks that a refresh drops
    // the warnings of the previous one.
    EXPECT_EQ(HasWarning(warning), r.warned) << r.selected.size();
    EXPECT_EQ(PortLine("PSR1 ="), L(r.psr1, std::string(r.psr1) == "PSR1 = 0x10;" ? "Exchange SCL, SDA" : "Default"));
  }
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
                   C("High duty = 50.187500(%)"), L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"),
                   L("I2CMR = 0x5C;", "setting"), L("IE |= 0x02;", "Enable I2C interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 1"));
}

TEST_F(Morvel04Test, BitExternalInterruptTimerAndWatchdog) {
  f.Load();
  // Turns on several peripherals and sets the fields directly, so the code changes at the next
  // Refresh. I2C stays off, which is why its init call is missing from the main list below.
  d().bitUse = d().bitInterrupt = d().bitClock8k = true;
  d().bitPeriod = 7;
  d().extInt0Use = true;
  d().timer0.use = d().timer0.interrupt = true;
  d().wdtUse = d().wdtClockDivided = true;
  d().wdtCount = 0x40;
  f.Refresh();
  // 0x47 is 0x40 for the 8 kHz clock plus the period index 7. With 4 kHz and index 0 the same line
  // later reads 0x00. The interrupt enable bit is 1 shifted by the vector number: BIT is vector 2,
  // so IE gets 0x04.
  EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x47;", "setting"),
                                             L("IE |= 0x04;", "Enable BIT interrupt")}));
  // The routines get no flag-clear lines.
  EXPECT_EQ(f.Body("void INT_BIT() interrupt 2", SECTION_INTERRUPTS),
            (Lines{C("BIT interrupt"), C("TODO: add your code here")}));
  EXPECT_EQ(f.Body("void ExINT_init()"), (Lines{C("initialize external interrupt"), L("EIENAB = 0x01;", "Enable INT0"),
                                               L("IE |= 0x01;", "Enable INT0 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0() interrupt 0"));
  // INT0 is not required to be selected.
  EXPECT_TRUE(f.Warnings().empty());
  // The default 1 ms gives 250 ticks at prescaler 64, and 249 is 0x00F9, written as a low and a
  // high byte.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit timer, period = 1.000000mS"), L("T0CR = 0x92;", "timer setting"),
                   L("T0DRL = 0xF9;", "period count Low"), L("T0DRH = 0x00;", "period count High"),
                   L("T0CR1 = 0x00;", "port setting"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE |= 0x10;", "Enable Timer0 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 4"));
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x40;", "period"), L("WDTMR = 0x90;", "setting"),
                   S("WDT_clear();"), L("IE |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 3"));
  EXPECT_EQ(MainCalls(), (Lines{"port_init()", "clock_init()", "BIT_init()", "ExINT_init()", "Timer0_init()",
                                "WDT_init()"}));

  // Second pass on the same device: PWM instead of timer, watchdog reset instead of interrupt,
  // external interrupt off. It checks that a refresh removes code that no longer applies as well
  // as adding new code.
  d().timer0.function = 2;
  d().timer0.pwmHighFirst = true;
  d().timer0.pwmDuty = 25.0;
  d().wdtReset = true;
  d().bitClock8k = false;
  d().bitPeriod = 0;
  d().extInt0Use = false;
  f.Refresh();
  // The period count is 0x3E7F = 15999, so 16000 ticks. A duty of 25% is 4000 of them, stored as
  // 3999 = 0x0F9F. The high-first polarity shows up as T0CR1 = 0x01.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 25.000000%"), L("T0CR = 0xC2;", "PWM setting"), L("PWM0PRL = 0x7F;", "period count Low"),
                   L("PWM0PRH = 0x3E;", "period count High"), L("PWM0DRL = 0x9F;", "duty count Low"),
                   L("PWM0DRH = 0x0F;", "duty count High"), L("T0CR1 = 0x01;", "port setting"),
                   L("T0CR |= 0x01;", "clear counter"), L("IE |= 0x10;", "Enable Timer0 interrupt")}));
  // Choosing reset adds 0x40 to WDTMR, from 0x90 to 0xD0, and the line that enables the watchdog
  // interrupt goes away.
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x40;", "period"),
                                             L("WDTMR = 0xD0;", "setting"), S("WDT_clear();")}));
  EXPECT_EQ(f.Body("void BIT_init()")[1], L("BCCR = 0x00;", "setting"));
  EXPECT_FALSE(HasFunction("void ExINT_init()"));

  d().timer0.function = 1;
  d().timer0.interrupt = false;
  f.Refresh();
  // Capture goes back to the tie rule of the timer, so the count is 249 again, and T0CR differs
  // from the timer's 0x92 by 0x20. With the interrupt off there is no IE line.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit capture, period = 1.000000mS"), L("T0CR = 0xB2;", "capture setting"),
                   L("T0DRL = 0xF9;", "period count Low"), L("T0DRH = 0x00;", "period count High"),
                   L("T0CR1 = 0x00;", "port setting"), L("T0CR |= 0x01;", "clear counter")}));
}

TEST_F(Morvel04Test, AdcOnTheTouchChannels) {
  f.Load();
  d().adcSetting.flags[0] = d().adcSetting.flags[1] = true;
  // One word packs four registers, lowest byte first: 0x11 for TS_CON, 0x03 for TS_MODE, 0x12 for
  // TS_CLK_CFG and 0x5A for TRIM_A_OSC. In the code TS_MODE is 0x23 and TS_CLK_CFG is 0x92, so
  // 0x20 and 0x80 are set on top of the stored bytes.
  d().adcSetting.values[0] = static_cast<int>(0x5A120311u);
  Select("CS0");
  Select("CS3");
  Select("CS8");
  // A ninth touch channel is not a converter channel of this part.
  d().SetPinNames(d().FindPinByName("P17"), "P17/CS9");
  Select("CS9");
  f.Refresh();
  // Channels 0 to 7 go to ADC_CH_SELL and channel 8 to bit 0 of ADC_CH_SELH. CS0 and CS3 give
  // 0x09, CS8 gives 0x01, and the selected CS9 leaves no bit.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("TS_CON = 0x11;", "set control"), L("TS_MODE = 0x23;", "set mode"),
                   L("ADC_CH_SELH = 0x01;", "enable channels"), L("ADC_CH_SELL = 0x09;", "enable channels"),
                   L("TS_CLK_CFG = 0x92;", "set clock configuration"), L("TRIM_A_OSC = 0x5A;", "set trimming"), "",
                   L("IE |= 0x20;", "enable ADC interrupt")}));
  EXPECT_EQ(f.Body("void INT_TouchSync() interrupt 5", SECTION_INTERRUPTS),
            (Lines{C("Touch Raw data Sync. interrupt"), C("TODO: add your code here")}));
  EXPECT_EQ(MainCalls().back(), "ADC_init()");

  // Edits change their own bits in the packed word: BandGap adds 0x08 to TS_CON, and "1C3" is cut
  // to the byte 0xC3. No Refresh is needed here because the edit regenerates the code.
  f.Edit({"A/D convertor", ".TS_CON : Control Reg.", "BandGap Ref"}, "Enable");
  f.Edit({"A/D convertor", "TRIM_A_OSC : RING OSC. ADC Trimming Selection Reg.", "Trim (8bit Hex)"}, "1C3");
  EXPECT_EQ(f.Body("void ADC_init()")[1], L("TS_CON = 0x19;", "set control"));
  EXPECT_EQ(f.Body("void ADC_init()")[6], L("TRIM_A_OSC = 0xC3;", "set trimming"));
}

// ---- Refresh and reopen -------------------------------------------------------------------------------

TEST_F(Morvel04Test, RefreshAndReopenChangeNothing) {
  f.Load();
  // These values are awkward on purpose: the searches cannot meet most of them exactly and write
  // back what they achieved. A second refresh then starts from the achieved values and has to
  // arrive at the same counts, or the code would drift each time a project is opened.
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 2.0;
  d().i2c.i2cSclFrequency = 123456.0;
  d().timer0.use = true;
  d().timer0.function = 2;
  d().timer0.periodMs = 12.3456;
  d().timer0.pwmDuty = 33.3;
  d().timer0.tdrValue = 0xBEEF;
  d().adcSetting.flags[0] = d().adcSetting.flags[1] = true;
  d().clockDivider = 2;
  f.Refresh();
  const std::string first = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  const std::string saved = f.SavedText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), first);
}

// ---- Morvel05 -----------------------------------------------------------------------------------------

class Morvel05Test : public Morvel04Test {
 protected:
  Morvel05Test() : Morvel04Test("Morvel05") {}
};

TEST_F(Morvel05Test, Morvel04ModelGroupsAndVectors) {
  // The cast in d() would succeed just as well on a plain Morvel04 object, so this checks that the
  // factory created the more specific class.
  ASSERT_NE(dynamic_cast<CDev_Morvel05*>(&f.dev()), nullptr);
  ASSERT_EQ(d().vectors.size(), 12u);
  EXPECT_STREQ(d().vectors[4].routineName, "INT_Timer0()");
  EXPECT_STREQ(d().vectors[11].routineName, "INT_EEPROM()");
  f.Load();
  EXPECT_EQ(TopGroups(f.grid()), (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                        "Ext. interrupt", "I2C interface", "Timer/Capture/PWM", "Watch-dog timer"}));
  EXPECT_EQ(OwnRecords(), (Lines{"CLK 0 0", "BIT 0 0 0 5", "EXTINT 0", "I2C 0 0 0 0 0 50.187500 10000.000000",
                                 "TMR 0 0 1 0 1.000000 0 0 50.000000", "WDT 0 0 0 1",
                                 "ADC 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000",
                                 kTouchRecord}));
}

TEST_F(Morvel05Test, PortSelectionFromP10P11AndP15WithoutDimming) {
  f.Load();
  // Same port setup as on Morvel04 except that the three DIMM lines are missing.
  EXPECT_EQ(PortLines(),
            (Lines{L("P0IO = 0xFF;", "direction"), L("P0PU = 0x00;", "pullup"), L("P0   = 0x00;", "port initial value"),
                   "", L("P1IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"),
                   L("P1   = 0x00;", "port initial value"), "", C("Set port functions"),
                   L("PSR0 = 0x00;", "Enable/Disable P0x ports"), L("PSR1 = 0x00;", "Default"),
                   L("//PSR1 |= 0x08;", "Set P14, P13 Vih to 1.8V"), L("//PSR1 |= 0x04;", "Set P12 Vih to 1.8V"),
                   L("//PSR1 |= 0x02;", "Set P11 Vih to 1.8V"), L("//PSR1 |= 0x01;", "Set P10 Vih to 1.8V")}));
  // PSR0 means something else on this part: (SDA) gives 0x01, PWM0 gives 0x04 and together with
  // (SCL) they make 0x07. The touch channels that set bits on Morvel04 leave it at 0x00. The PSR1
  // rule is the same, so (SDA) alone does not set 0x10.
  struct Row {
    std::vector<const char*> selected;
    const char* psr0;
    const char* psr1;
  } rows[] = {
      {{"PWM0"}, "PSR0 = 0x04;", "PSR1 = 0x00;"},
      {{"CS0", "CS3", "CS7"}, "PSR0 = 0x00;", "PSR1 = 0x00;"},
      {{"(SDA)"}, "PSR0 = 0x01;", "PSR1 = 0x00;"},
      {{"(SDA)", "(SCL)", "PWM0"}, "PSR0 = 0x07;", "PSR1 = 0x10;"},
  };
  for (const Row& r : rows) {
    ClearSelections();
    for (const char* fn : r.selected) Select(fn);
    f.Refresh();
    EXPECT_EQ(PortLine("PSR0 ="), L(r.psr0, "Enable/Disable P0x ports")) << r.selected.front();
    EXPECT_EQ(PortLine("PSR1 ="), L(r.psr1, std::string(r.psr1) == "PSR1 = 0x10;" ? "Exchange SCL, SDA" : "Default"));
  }
  // P15 with its first name selected leaves the bit clear.
  ClearSelections();
  // Selecting the first name stores index 0, which is a selection but no alternate function. The
  // bit has to depend on an index above 0, not just on the pin being selected.
  Select("P15");
  f.Refresh();
  EXPECT_EQ(PortLine("PSR0 ="), L("PSR0 = 0x00;", "Enable/Disable P0x ports"));
}

TEST_F(Morvel05Test, AdcWithOneChannelRegister) {
  f.Load();
  d().adcSetting.flags[0] = d().adcSetting.flags[1] = true;
  d().adcSetting.values[0] = static_cast<int>(0x5A120311u);
  Select("CS3");
  Select("CS7");
  f.Refresh();
  // A single register covers channels 0 to 7: CS3 and CS7 are bits 3 and 7, or 0x88. The other
  // registers come from the same packed word as on Morvel04.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("TS_CON = 0x11;", "set control"), L("TS_MODE = 0x23;", "set mode"),
                   L("ADC_CH_SEL = 0x88;", "enable channels"), L("TS_CLK_CFG = 0x92;", "set clock configuration"),
                   L("TRIM_A_OSC = 0x5A;", "set trimming"), "", L("IE |= 0x20;", "enable ADC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_TouchSync() interrupt 5"));
  // An eighth-and-above channel does not count on this part.
  d().SetPinNames(d().FindPinByName("P17"), "P17/CS8");
  Select("CS8");
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()")[3], L("ADC_CH_SEL = 0x88;", "enable channels"));
}

// Collects the items below a group depth first, in grid order. A group without sub-items adds
// nothing. Visibility is not looked at, so hidden items such as the TDR value are edited by the
// sweep too.
void Leaves(CGridProperty* item, std::vector<CGridProperty*>& out) {
  if (!item->IsGroup()) {
    out.push_back(item);
    return;
  }
  for (int i = 0; i < item->GetSubItemsCount(); ++i) Leaves(item->GetSubItem(i), out);
}

// Random edits through the grid: after each edit a second refresh changes nothing, and now and
// then saving and reopening changes neither the settings nor a generated line.
TEST(Morvel04Sweep, RandomEditsKeepRefreshAndReopenIdempotent) {
  // Mixes valid numbers with negative, huge, hexadecimal, empty and non-numeric text, since the
  // same list is typed into items of different kinds.
  const char* const texts[] = {"0", "1", "-5", "abc", "1e9", "0.001", "FF", "12345", "nan", "", "3.3", "100", "7.77"};
  for (const char* part : {"Morvel04", "Morvel05"}) {
    const std::string header = std::string(part) + ".h";
    SCOPED_TRACE(part);
    std::mt19937 rng(9);
    DeviceFixture f(CreateDevice(header), part, "SOP", SampleLibraryPins(std::string("dev_") + part, part));
    f.Load();
    for (int step = 0; step < 400; ++step) {
      // The list is collected again in each step because a reopen may have replaced the items,
      // which would leave old pointers dangling.
      std::vector<CGridProperty*> items;
      for (int i = 0; i < f.grid().GetPropertyCount(); ++i) Leaves(f.grid().GetProperty(i), items);
      ASSERT_FALSE(items.empty());
      CGridProperty* item = items[rng() % items.size()];
      std::string value;
      // Items with options get one of their own choices; free text goes to the others.
      if (item->GetOptionCount() > 0) value = item->GetOptions()[rng() % item->GetOptions().size()];
      else value = texts[rng() % (sizeof texts / sizeof texts[0])];
      const std::string what = item->GetName() + " = " + value;
      f.Edit(item, value);
      // Taken after the edit has generated its code, so the Refresh below is a second pass over
      // values that are already fitted.
      const std::string first = f.AllText();
      f.Refresh();
      ASSERT_EQ(f.AllText(), first) << "step " << step << ": " << what;
      // Reopens after steps 24, 49 and so on, 16 times in 400 steps. In between, edits pile up, so
      // a reopen faces a mix of settings rather than a single change.
      if (step % 25 == 24) {
        const std::string saved = f.SavedText();
        f.Load();
        ASSERT_EQ(f.SavedText(), saved) << "step " << step << ": " << what;
        ASSERT_EQ(f.AllText(), first) << "step " << step << ": " << what;
      }
    }
  }
}

// Damaged record lines: the first load makes them safe, and saving and reopening changes nothing more.
TEST(Morvel04Sweep, DamagedRecordsSettleOnTheFirstLoad) {
  const char* const tags[] = {"CLK", "BIT", "EXTINT", "I2C", "TMR", "WDT", "ADC", "Touch", "sp_SFR0", "_PWM_"};
  const char* const values[] = {"0", "1", "2", "3", "7", "-1", "255", "256", "65535", "99999", "0.5", "-3.5", "1e12",
                                "33.3", "x", "2147483647"};
  std::mt19937 rng(4);
  for (int round = 0; round < 40; ++round) {
    DeviceFixture f(CreateDevice("Morvel04.h"), "Morvel04", "SOP", SampleLibraryPins("dev_Morvel04", "Morvel04"));
    std::string text;
    for (const char* tag : tags) {
      text += tag;
      // Gives each tag 0 to 11 values, so lines may be bare, too short or longer than the record.
      // The numbers include -1, 256, 65535 and the largest int, to reach the limits of bytes,
      // words and indexes.
      const int count = static_cast<int>(rng() % 12);
      for (int i = 0; i < count; ++i) text += std::string(" ") + values[rng() % (sizeof values / sizeof values[0])];
      text += "\n";
    }
    std::ofstream(f.workFile()) << text;
    f.Load();
    // The first load may change the damaged values, so the text written above is not compared with
    // anything. What it settles on is the reference, and the second load has to reproduce both the
    // code and the records.
    const std::string code = f.AllText();
    const std::string saved = f.SavedText();
    f.Load();
    ASSERT_EQ(f.SavedText(), saved) << text;
    ASSERT_EQ(f.AllText(), code) << text;
  }
}

}  // namespace
