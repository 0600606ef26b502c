/*
 * Checks the Kestan02 device end to end: its settings and saved records, its property groups, the
 * searches for timer and prescaler counts, and the code it generates. Most tests share a fixture
 * that owns one device with sample pins; they load it, change settings through property edits or
 * work-file text, then compare stored fields, shown values, warnings or generated lines with exact
 * expectations. Tests that call UpdatePropertyValues directly pass a null grid and need no Load.
 * Direct changes to pins or fields reach the generated text only after a Load, Refresh or Edit.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Kestan02.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the expected form of a generated statement with a trailing comment. The statement is
// padded to 16 columns but never cut, so "P0IO = 0xFE;" (12 characters) gets four spaces before
// the tab, while a longer statement gets none. Comparisons are exact, so a change in the
// generator's spacing has to be made here too.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Lists the direct children only, in display order, so comparisons with a literal list check both
// the names and their order.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Fixture that gives each test a fresh device behind a DeviceFixture, with short helpers for
// editing timers, choosing pin functions and searching the generated output. The helpers keep no
// state of their own; they work on f and on the global sourceSections.
class Kestan02Test : public ::testing::Test {
 protected:
  Kestan02Test() : f(CreateDevice("Kestan02.h"), "Kestan02", "SOP", SampleLibraryPins("dev_Kestan02", "Kestan02")) {
    f.dev().headerName = "Kestan02.h";
  }
  // The unchecked cast relies on CreateDevice returning a CDev_Kestan02 for this header name,
  // which BothPartsBuildTheSameDevice confirms with a dynamic_cast.
  CDev_Kestan02& d() { return static_cast<CDev_Kestan02&>(f.dev()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // test calls LoadProject. Existing content is replaced, not appended to.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  // Selects a pin function by name, as the pin dialog would.
  void Select(const char* function) {
    // Stores the index k of the matching name among the pin's ten function names. It does not
    // regenerate anything, so callers follow it with a Refresh or an Edit. A failed ASSERT leaves
    // only this helper; the calling test carries on.
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) d().GetPin(pin)->selectedFunction = k;
  }
  // Looks for one complete line, tabs and padding included; a partial match does not count.
  bool Has(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    // The iterators come from separate calls, so Warnings() has to hand out the same container
    // each time; a copy per call would make the range invalid.
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Takes the full header, including the "interrupt n" part, so a match also proves that the
  // vector number is right. It reads global state, which shows the result of the latest
  // generation.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Each entry in funcLines carries its function's header, so the same header can occur many
  // times. Sorting first is required because std::unique removes only neighbouring duplicates.
  Lines Functions() {
    Lines out;
    for (const srcStrt& s : sourceSections[SECTION_PERIPHERALS].funcLines) out.push_back(s.function);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  // Declared last but used by each helper above; it owns the device, so references returned by d()
  // are valid only while the fixture lives.
  DeviceFixture f;
};

// ---- Settings, records, clock and features --------------------------------------------------

TEST_F(Kestan02Test, BothPartsBuildTheSameDevice) {
  // Both header names must yield the same class and the same variant 0, along with equal vector
  // counts and start-up clock.
  for (const char* header : {"Kestan01.h", "Kestan02.h"}) {
    auto dev = CreateDevice(header);
    auto* k = dynamic_cast<CDev_Kestan02*>(dev.get());
    ASSERT_NE(k, nullptr) << header;
    EXPECT_EQ(k->GetPartVariant(), 0);
    EXPECT_EQ(k->vectors.size(), 23u);
    EXPECT_DOUBLE_EQ(k->GetSystemClock(), 1000000.0);
  }
  const std::pair<int, const char*> named[] = {{0, "INT_Ext0()"},  {4, "INT_Ext10()"},   {5, "INT_Ext11()"},
                                               {6, "INT_ADC()"},   {8, "INT_LineRx()"},  {9, "INT_LineTx()"},
                                               {12, "INT_Timer0()"}, {13, "INT_Timer1()"}, {21, "INT_WDT()"},
                                               {22, "INT_BIT()"}};
  for (const auto& [n, routine] : named) EXPECT_STREQ(d().vectors[n].routineName, routine) << n;
  // Vectors without a routine carry an empty string, not a null pointer, so testing the first
  // character is enough. Ten of the 13 names are checked above.
  int withRoutine = 0;
  for (const auto& v : d().vectors) withRoutine += v.routineName[0] != 0;
  EXPECT_EQ(withRoutine, 13);
  EXPECT_STREQ(d().vectors[9].description, "Line I/F Tx");
}

// Pins down the file format for a project with default settings: record order, field count and
// number formatting. Changing a record layout breaks this test first.
TEST_F(Kestan02Test, SavedRecordsInOrderAfterTheFirstRefresh) {
  f.Load();
  Lines lines = SplitLines(f.SavedText());
  Lines own;
  bool seen = false;
  for (const std::string& l : lines) {
    if (l.rfind("CLK", 0) == 0) {
      EXPECT_EQ(l, "CLK 0 3 8000000.000000");
    }
    // Records before the first ADC line are not compared here, apart from CLK. From ADC onwards
    // each line is kept, so an extra or misplaced record after that point makes the comparison
    // fail.
    if (l.rfind("ADC", 0) == 0) seen = true;
    if (seen) own.push_back(l);
  }
  Lines expected = {"ADC 0 0 0 0 0", "BIT 0 0 0.032000"};
  for (int n = 0; n < 12; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("LIF 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
  expected.push_back("TMR0 0 0 1 0 0 1.000000 0 1 50.000000");
  expected.push_back("TMR1 0 0 1 0 0 1.000000 0 1 50.000000");
  expected.push_back("WDT 0 0 1");  // the group keeps the count at 1 or more
  EXPECT_EQ(own, expected);
}

// Feeds the loader repeated, short, unknown and out-of-range records and checks what survives.
// Repeats are not handled alike: for ADC the first line counts, while for EXTINT and LIF the last
// one does.
TEST_F(Kestan02Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 7 8000000.0\n"
      "adc 1 0 1 20 2\nADC 0 1 0 1 3\n"
      "BIT 1 1 5.5\n"
      "EXTINT3 1 0 1\nEXTINT3 1 1 2\nEXTINT12 1 1 1\nEXTINT5 1 1 9\n"
      "LIF 1 3 3 4 3 1 2 3 4 5 6 7 8 9 10 11 12\n"
      "LIF 1 9 2 7 1 4097 2 3 4 5 6 7 8 9 10 11 65535\n"
      "TMR2 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR1 1 1 0 1 5 2.5 70000 0 150.0\n"
      "TMR0 1 1\n");
  // Set before loading a file that has no WDT record, so that an untouched value can be told apart
  // from a default or a reset one.
  d().wdt.wdtCount = 0x40;
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clkMode, 3);  // mode 7 is the fastest clock everywhere
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  // The first ADC line, in lower case: trigger 20 lies outside the two sources.
  EXPECT_TRUE(d().adc.use);
  EXPECT_FALSE(d().adc.interrupt);
  EXPECT_TRUE(d().adc.align);
  // Out-of-range choices fall back to option 0 and are not clamped to the nearest: trigger 20
  // becomes 0, and so do LIF interrupt 9, LIF Tx mode 7 and timer function 5 further down.
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 2);
  EXPECT_TRUE(d().bit.bitUse);
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 5.5);
  // The later EXTINT3 line wins; index 12 is ignored; a detection of 9 is the first option.
  EXPECT_TRUE(d().extInts[3].interrupt);
  EXPECT_EQ(d().extInts[3].detection, 2);
  EXPECT_FALSE(d().extInts[0].use);
  EXPECT_EQ(d().extInts[5].detection, 0);
  // The last LIF line wins, its choices and times made safe.
  EXPECT_EQ(d().lif.lifInterrupt, 0);
  EXPECT_EQ(d().lif.lifRxMode, 2);
  EXPECT_EQ(d().lif.lifTxMode, 0);
  EXPECT_EQ(d().lif.lifFreq, 1);
  EXPECT_EQ(d().lif.lifDelayTime, 1);  // 4097 cut to 12 bits
  EXPECT_EQ(d().lif.lifTxTimeA, 2);
  // 65535 keeps its low 12 bits, which gives 0xFFF.
  EXPECT_EQ(d().lif.lifEndTime, 0xFFF);
  // TMR2 changes nothing; TMR1 is made safe; the short TMR0 line changes only what it holds.
  EXPECT_EQ(d().timers[1].function, 0);
  // Counts are masked, not clamped: 70000 becomes 4464. The duty on the next line is clamped
  // instead, from 150 to 100.
  EXPECT_EQ(d().timers[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d().timers[1].dutyPercent, 100.0);
  EXPECT_FALSE(d().timers[1].sixteenBit);
  EXPECT_TRUE(d().timers[0].use);
  EXPECT_TRUE(d().timers[0].interrupt);
  EXPECT_TRUE(d().timers[0].sixteenBit);
  // The TMR0 line holds just two numbers, so the use and interrupt flags change while the 16-bit
  // flag and the period keep their defaults.
  EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 1.0);
  // No WDT line: the settings stay.
  EXPECT_EQ(d().wdt.wdtCount, 0x40);

  // A second load into the same device, with a file that holds nothing but WDT, shows that loading
  // does not reset the other settings first.
  WriteWorkFile("WDT 1 0 256\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().wdt.wdtCount, 1);  // eight bits of 256 are 0, and 0 is no period
  EXPECT_TRUE(d().lif.lifUse);         // records absent from this file keep their values
}

TEST_F(Kestan02Test, ClockAndPinFeatures) {
  // The clock doubles with each mode, from 125 kHz at mode 0 to 1 MHz at mode 3. An invalid mode
  // such as -1 gives the 1 MHz value.
  const double clocks[] = {125000.0, 250000.0, 500000.0, 1000000.0};
  for (int m = 0; m < 4; ++m) {
    d().clkMode = m;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), clocks[m]);
  }
  d().clkMode = -1;
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);

  // Pull-up and open drain are expected for each name, even "VDD"; debounce depends on the port
  // name. The name before the slash decides, and case matters: "P00/AN0" has debounce and "p00"
  // does not.
  struct Case {
    const char* names;
    bool debounce;
  };
  const Case cases[] = {{"P00/AN0", true}, {"P01", true},  {"P06", true},  {"P07/EINT7", true}, {"P11", true},
                        {"P14/TXI", true}, {"P02", false}, {"P10", false}, {"p00", false},     {"VDD", false}};
  for (const Case& c : cases) {
    d().SetPinNames(1, c.names);
    EXPECT_TRUE(d().PinHasFeature(1, PIN_PULLUP)) << c.names;
    EXPECT_TRUE(d().PinHasFeature(1, PIN_OPEN_DRAIN)) << c.names;
    EXPECT_EQ(d().PinHasFeature(1, PIN_DEBOUNCE), c.debounce) << c.names;
    // Feature number 3 lies past the three known ones and must be refused for each pin name.
    EXPECT_FALSE(d().PinHasFeature(1, 3));
  }
}

// ---- Property groups ------------------------------------------------------------------------

TEST_F(Kestan02Test, GroupsAndItemsInOrder) {
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) {
    top.push_back(f.grid().GetProperty(i)->GetName());
    // Index 1 is "I/O ports", whose expanded state is left open; each other group must start
    // collapsed.
    if (i != 1) {
      EXPECT_FALSE(f.grid().GetProperty(i)->IsExpanded()) << top.back();
    }
  }
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "Line I/F", "Timer/Capture/PWM", "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "1.0");
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (Lines{"Internal RC"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (10bit)", "Sampling Freq."}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  Lines eints;
  for (int n = 0; n < 12; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "EINT10"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("Line I/F"),
            (Lines{"Use or not", "Interrupt", "Rx mode", "Tx mode", "Freq.", "Delay time (12bit)", "Tx time A (12bit)",
                   "Tx time B (12bit)", "Tx time C (12bit)", "Tx time D (12bit)", "Rx time (12bit)",
                   "RCV time A (12bit)", "RCV time B (12bit)", "RCV time C (12bit)", "MIN. time (12bit)",
                   "MAX. time (12bit)", "End time (12bit)"}));
  EXPECT_EQ(f.Item({"Line I/F", "End time (12bit)"})->GetValue(), "0x000");
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1"}));
  // Starts from a known child and goes up to its parent, so the list covers the whole Timer1
  // sub-group.
  EXPECT_EQ(Names(TimerItem(1, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Clock"})->GetOptions(), (Lines{"BIT OV", "WDTRC"}));
}

// Runs the same group builder with hand-made pin lists in place of the sample library, so the
// presence of each EINT name is under the test's control.
TEST(Kestan02Groups, ExtInterruptSubGroupsFollowWholePinNames) {
  // "EINT10" is no "EINT1": only whole names open a sub-group.
  DeviceFixture f(CreateDevice("Kestan01.h"), "Kestan01", "SOP", {"VDD", "P00/EINT10", "P01", "VSS"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT10"}));
  DeviceFixture g(CreateDevice("Kestan01.h"), "Kestan01", "SOP", {"VDD", "P00", "P01", "VSS"});
  g.Load();
  ASSERT_NE(g.grid().FindProperty("Ext. interrupt"), nullptr);
  // Without an EINT pin the group itself still exists but is empty, so code that looks it up by
  // name does not get null.
  EXPECT_EQ(g.grid().FindProperty("Ext. interrupt")->GetSubItemsCount(), 0);
}

// Builds the groups straight into a bare grid without a Load or refresh, so the raw stored numbers
// reach the option lists. A value is first masked to its field width and then checked against the
// list: 13 becomes 5 and falls back to the first option, while 6 becomes 2 and stays a valid
// choice.
TEST_F(Kestan02Test, StoredOptionsOutsideTheirListsShowTheFirstOption) {
  d().clkMode = 9;
  d().lif.lifTxMode = 13;  // 13 & 7 = 5: beyond the five modes
  d().lif.lifRxMode = 6;   // 6 & 3 = 2
  CPropertyGrid grid;
  d().BuildClockProperties(&grid);
  d().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindPath({"System clock", "Int. Freq. (MHz)"})->GetValue(), "0.125");
  EXPECT_EQ(grid.FindPath({"Line I/F", "Tx mode"})->GetValue(), "0:1bit time length");
  EXPECT_EQ(grid.FindPath({"Line I/F", "Rx mode"})->GetValue(), "2:every rising edge");
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Kestan02Test, BitSearchTable) {
  // One row per search: the clock mode and wanted period go in, and the two selectors and the
  // period really reached come out.
  struct Case {
    int clkMode;
    double requestMs;
    int prescaler, interval;
    double achievedMs;
  };
  // Row two at 1 MHz: selector 2 divides by 128 and interval 5 counts 64 steps, so 8192 clocks
  // last 8.192 ms. That is nearer to 10 than the next step, 16.384. In the last row at 500 kHz,
  // 2.048 is 0.952 away from 3 and 4.096 is 1.096 away, so the lower one is taken.
  const Case cases[] = {
      {3, 0.0, 3, 0, 0.032},     // raised to 32/fx
      {3, 10.0, 2, 5, 8.192},    // fx/4096 k=0, fx/1024 k=2 and fx/128 k=5 tie: the last wins
      {3, 1e9, 0, 7, 1048.576},  // lowered to 1048576/fx
      {0, 1.0, 3, 2, 1.024},
      {2, 3.0, 3, 5, 2.048},
  };
  for (const Case& c : cases) {
    d().clkMode = c.clkMode;
    // The field is both request and result: the search overwrites it with the period it reached,
    // so each row has to set it again.
    d().bit.bitPeriodMs = c.requestMs;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(d().bit.bitPrescalerSelect, c.prescaler) << c.requestMs;
    EXPECT_EQ(d().bit.bitIntervalSelect, c.interval) << c.requestMs;
    EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, c.achievedMs) << c.requestMs;
  }
}

TEST_F(Kestan02Test, TimerSearchTable) {
  // Function 0 is the plain timer, 1 capture and 2 PWM. The counts are register values, one less
  // than the number of clocks.
  struct Case {
    int clkMode, function;
    double periodMs, duty;
    int prescaler, periodCount, dutyCount;
    double achievedMs, achievedDuty;
  };
  // Row three runs at 125 kHz: 1 ms is 125 clocks, stored as 124, and 40 % of that is 50 clocks,
  // stored as 49. At 1 MHz, duty 0 ends at count 3, that is 4 of 1000 clocks or 0.4 %, and duty
  // 100 ends at 998, or 99.9 %. For 100 ms the undivided clock would need 100000 counts, more than
  // 16 bits hold, so fx/2 with 50000 is used.
  const Case cases[] = {
      // fx/8 x 125, fx/4 x 250, fx/2 x 500 and fx/1 x 1000 are exact: the last wins.
      {3, 0, 1.0, 50, 6, 999, -1, 1.0, 50},
      {3, 2, 1.0, 50, 6, 999, 499, 1.0, 50},
      {0, 2, 1.0, 40, 6, 124, 49, 1.0, 40},
      {3, 2, 1.0, 0, 6, 999, 3, 1.0, 0.4},     // below the first duty candidate: count 3
      {3, 2, 1.0, 100, 6, 999, 998, 1.0, 99.9},
      {3, 0, 1e-8, 50, 6, 3, -1, 0.004, 50},    // raised to 4/fx
      {3, 0, 1e12, 50, 0, 65535, -1, 134217.728, 50},  // lowered to 2048 x 65536 / fx
      {3, 0, 100.0, 50, 5, 49999, -1, 100.0, 50},      // fx/8, fx/4, fx/2 exact: fx/2 wins
      {2, 1, 7.77, 50, 6, 3884, -1, 7.77, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("mode %d function %d %g ms %g %%", c.clkMode, c.function, c.periodMs, c.duty));
    CDev_Kestan02::timerSetting& t = d().timers[0];
    // Resets the whole record, because the previous row's search wrote its results back into the
    // period and duty.
    t = CDev_Kestan02::timerSetting{};
    t.function = c.function;
    t.periodMs = c.periodMs;
    t.dutyPercent = c.duty;
    d().clkMode = c.clkMode;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, c.prescaler);
    EXPECT_EQ(t.count, c.periodCount);
    // A duty count of -1 marks rows whose function is not PWM; the register value is not compared
    // there.
    if (c.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9);
    EXPECT_NEAR(t.dutyPercent, c.achievedDuty, 1e-9);
    // The written-back values find the same registers again, also after the file's rounding.
    const int p = t.clockSelect, n = t.count, dc = t.dutyCount;
    // Searching again from the achieved values must be stable, or each refresh would move the
    // settings a little further.
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, p);
    EXPECT_EQ(t.count, n);
    EXPECT_EQ(t.dutyCount, dc);
    double shown = 0;
    // Passes the period through six decimals, as the saved record does, to show that the lost
    // digits do not shift the search to a neighbouring count.
    ASSERT_TRUE(ParseDouble(Fmt("%lf", t.periodMs), shown));
    t.periodMs = shown;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, p);
    EXPECT_EQ(t.count, n);
  }
}

// With external input the period search is skipped: selector 7 stands for the external pin, the
// count is the TDR value itself without subtracting one, and the period is left as it was.
TEST_F(Kestan02Test, ExternalInputCountsTheTdrValue) {
  CDev_Kestan02::timerSetting& t = d().timers[1];
  t.extInput = true;
  t.tdr = 0x1234;
  t.periodMs = 3.0;
  d().UpdatePropertyValues(nullptr);
  EXPECT_EQ(t.clockSelect, 7);
  EXPECT_EQ(t.count, 0x1234);
  EXPECT_DOUBLE_EQ(t.periodMs, 3.0);
  // PWM runs from the clock whatever the stored input says.
  t.function = 2;
  d().UpdatePropertyValues(nullptr);
  EXPECT_FALSE(t.extInput);
  EXPECT_EQ(t.clockSelect, 6);
  // Back on the 1 MHz clock the untouched 3 ms period is searched again: 3000 clocks, stored as
  // 2999.
  EXPECT_EQ(t.count, 2999);
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Kestan02Test, NumericAndHexEdits) {
  f.Load();
  // Typing 0 stores the edit's stand-in; the search then raises it to 4/fx.
  SetFrameHooks({[] {}, {}, {}});
  CGridProperty* period = TimerItem(0, "Period (ms)");
  // OnPropertyChanged and UpdatePropertyValues are called by hand here, so the value stored by the
  // edit can be read before the search replaces it.
  period->SetValue("0");
  d().OnPropertyChanged(period);
  EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 1e-8);
  d().UpdatePropertyValues(&f.grid());
  EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 0.004);
  EXPECT_EQ(period->GetValue(), "0.004000");
  EXPECT_EQ(d().timers[0].count, 3);
  SetFrameHooks({});

  // The frequency has no stored value of its own in these checks; an edit turns it into a period,
  // 1000 / 250 = 4 ms.
  Timer(0, "Frequency (Hz)", "250");
  EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 4.0);
  EXPECT_EQ(TimerItem(0, "Frequency (Hz)")->GetValue(), "250.000000");
  Timer(1, "PWM duty (%)", "150");
  EXPECT_DOUBLE_EQ(d().timers[1].dutyPercent, 100.0);
  Timer(1, "PWM duty (%)", "-3");
  EXPECT_DOUBLE_EQ(d().timers[1].dutyPercent, 0.0);
  // Text that is not a finite number is ignored and leaves the last good value, 4 ms here. "nan"
  // and "inf" matter because common number parsers accept them.
  for (const char* text : {"", "abc", "nan", "inf", "-"}) {
    Timer(0, "Period (ms)", text);
    EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 4.0) << text;
    f.Edit({"Basic interval timer", "Period (ms)"}, text);
    EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 0.032) << text;
  }

  // The field is read through a callback, since it must be looked at after the edit, not when the
  // table is built.
  struct Hex {
    std::vector<std::string_view> path;
    const char* text;
    std::function<int()> field;
    int expected;
    const char* shown;
  };
  // The rows run in order on one device, and the bad inputs depend on the row before them: "zz"
  // must keep the 1 left by "100", and "xyz" must keep the 7. "100" is 0x100, whose low eight bits
  // are 0, which is then raised to 1. Input is hexadecimal with or without 0x, and the shown text
  // is padded to the register's width.
  const Hex hex[] = {
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", [&] { return d().wdt.wdtCount; }, 0xFF, "0xFF"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "100", [&] { return d().wdt.wdtCount; }, 1, "0x01"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "zz", [&] { return d().wdt.wdtCount; }, 1, "0x01"},
      {{"Line I/F", "Delay time (12bit)"}, "0x1ABC", [&] { return d().lif.lifDelayTime; }, 0xABC, "0xABC"},
      {{"Line I/F", "RCV time C (12bit)"}, "7", [&] { return d().lif.lifRcvTimeC; }, 7, "0x007"},
      {{"Line I/F", "RCV time C (12bit)"}, "xyz", [&] { return d().lif.lifRcvTimeC; }, 7, "0x007"},
      {{"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "12345", [&] { return d().timers[1].tdr; }, 0x2345,
       "0x2345"},
  };
  for (const Hex& h : hex) {
    CGridProperty* item = h.path.size() == 2 ? f.Item({h.path[0], h.path[1]}) : f.Item({h.path[0], h.path[1], h.path[2]});
    f.Edit(item, h.text);
    EXPECT_EQ(h.field(), h.expected) << h.text;
    EXPECT_EQ(item->GetValue(), h.shown) << h.text;
  }

  // The watch-dog clock takes only the low byte of the shared value.
  d().sp_SFR0.values[0] = 0x1200;
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_EQ(d().sp_SFR0.values[0], 0x1201);
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV");
  EXPECT_EQ(d().sp_SFR0.values[0], 0x1200);
}

TEST_F(Kestan02Test, TimerItemsFollowFunctionAndInput) {
  f.Load();
  // Returns only the items whose visibility depends on function and input, in a fixed order, so
  // hidden ones simply drop out of the list.
  auto shown = [&](int n) {
    Lines v;
    for (const char* item : {"Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)",
                             "One Shot/Repeat"})
      if (TimerItem(n, item)->IsVisible()) v.push_back(item);
    return v;
  };
  EXPECT_EQ(shown(0), (Lines{"Period (ms)", "Frequency (Hz)"}));
  Timer(0, "input source", "External");
  EXPECT_EQ(shown(0), (Lines{"TDR (CDR)"}));
  Timer(0, "Function", "PWM");
  // Choosing PWM clears the stored external input and does not merely hide it. That is why the
  // later switch to Capture shows the period items and not the TDR item.
  EXPECT_FALSE(d().timers[0].extInput);
  EXPECT_EQ(TimerItem(0, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(0, "input source")->IsEnabled());
  EXPECT_EQ(shown(0), (Lines{"Period (ms)", "Frequency (Hz)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  Timer(0, "One Shot/Repeat", "Repeat");
  EXPECT_EQ(d().pwmMode[0], 1);
  Timer(0, "Function", "Capture");
  EXPECT_TRUE(TimerItem(0, "input source")->IsEnabled());
  EXPECT_EQ(shown(0), (Lines{"Period (ms)", "Frequency (Hz)"}));
  // Timer1 was never edited, so this shows that visibility changes in one timer do not spill over
  // to the other.
  EXPECT_EQ(shown(1), (Lines{"Period (ms)", "Frequency (Hz)"}));
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Kestan02Test, DefaultsGeneratePortsAndClockOnly) {
  f.Load();
  // No peripheral is in use by default, so port and clock set-up are the only functions generated.
  EXPECT_EQ(Functions(), (Lines{"void clock_init()", "void port_init()"}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("internal RC clock (1.000000MHz)"),
                   L("OSCCR = 0x18;", "Set Int. OSC")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "0.125");
  // The mode index appears in bits 4~3 of OSCCR: mode 3 gives 0x18 and mode 0 gives 0x00.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("internal RC clock (0.125000MHz)"),
                   L("OSCCR = 0x00;", "Set Int. OSC")}));
  EXPECT_TRUE(f.Warnings().empty());
}

// Sets pin options directly before the first Load, so the first generated text already includes
// them.
TEST_F(Kestan02Test, PortInit) {
  for (int pin : {9, 14}) d().GetPin(pin)->debounce = 1;  // P07 and P14
  d().GetPin(4)->debounce = 1;                              // P02 has no debounce bit
  d().GetPin(2)->direction = 0;                             // P00 input
  d().GetPin(3)->pullUp = d().GetPin(3)->openDrain = 1;     // P01
  f.Load();
  const std::string h = "void port_init()";
  Lines body = f.Body(h);
  // A set direction bit means output, so making P00 an input gives 0xFE. In P01DB the ports fill
  // bits 5 down to 0 in the order given by its comment: P14 is 0x20 and P07 is 0x08, together
  // 0x28. The request on P02 leaves no trace.
  Lines expected = {C("initialize ports"),
                    L("P0IO = 0xFE;", "direction"),
                    L("P0PU = 0x02;", "pullup"),
                    L("P0OD = 0x02;", "open drain"),
                    L("P01DB = 0x28;", "bit7~6(debounce clock) : P14,11,07,06,01,00"),
                    L("P0   = 0x00;", "port initial value"),
                    "",
                    L("P1IO = 0xFF;", "direction"),
                    L("P1PU = 0x00;", "pullup"),
                    L("P1OD = 0x00;", "open drain"),
                    L("P1   = 0x00;", "port initial value"),
                    "",
                    C("Set port functions"),
                    L("P0FSRH = 0x00;", "P0 selection High"),
                    L("P0FSRL = 0x00;", "P0 selection Low"),
                    L("P1FSR = 0x00;", "P1 selection")};
  EXPECT_EQ(body, expected);

  // Functions are chosen on both ports so that all three selection registers become non-zero.
  // Select changes only the pins, hence the Refresh before reading the text.
  for (const char* fn : {"AN7", "OP0in", "OP1out", "AN3", "AVref", "PWM1o", "TXI", "T0o"}) Select(fn);
  f.Refresh();
  EXPECT_TRUE(Has(h, L("P0FSRH = 0x41;", "P0 selection High")));
  EXPECT_TRUE(Has(h, L("P0FSRL = 0x81;", "P0 selection Low")));
  EXPECT_TRUE(Has(h, L("P1FSR = 0x3A;", "P1 selection")));
  // Pins with a function chosen are listed in comments after the opening line.
  EXPECT_EQ(f.Body(h)[1], C(d().PinDescription(3)));
}

// Pins that a package lacks count as outputs, so a port with no pins at all still gets 0xFF in its
// direction register.
TEST(Kestan02Ports, APortWithoutPinsIsAllOutputs) {
  DeviceFixture f(CreateDevice("Kestan02.h"), "Kestan02", "SOP", {"VDD", "P00", "P01", "VSS"});
  f.Load();
  Lines body = f.Body("void port_init()");
  EXPECT_NE(std::find(body.begin(), body.end(), L("P1IO = 0xFF;", "direction")), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(), L("P0IO = 0xFF;", "direction")), body.end());
}

TEST_F(Kestan02Test, AdcCode) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "External trigger"}, "Timer 0 match signal");
  f.Edit({"A/D convertor", "Data align (10bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  // With the 0x0NNN layout the result can be used as read, so ADC_read has no shift. The next part
  // switches the layout and expects one.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x0F;", "trigger source, alignment, frequency")}));
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), S("unsigned int adcVal;"), S(""), L("while(!(ADCCRL & 0x10));", "wait ADC busy"),
                   L("adcVal = (ADCDRH << 8) | ADCDRL;", "read ADC"), S("return\tadcVal;")}));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{C("start A/D convertor"), L("ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);", "select channel"),
                   L("ADCCRL |= 0x40;", "start ADC")}));
  // The read function is only offered to the user; the generated main section must not call it.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_read"), std::string::npos);

  f.Edit({"A/D convertor", "Data align (10bit)"}, "0xNNN0");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  Select("AVref");
  f.Refresh();
  // The interrupt adds 0x20 to the earlier 0x80. Enabling it must also produce the IE1 line and
  // the routine at vector 6, as any one of them alone would not give a working interrupt.
  EXPECT_TRUE(Has("void ADC_init()", L("ADCCRL = 0xA0;", "setting")));
  EXPECT_TRUE(Has("void ADC_init()", L("IE1 |= 0x01;", "enable ADC interrupt")));
  // In the 0xNNN0 layout the ten result bits sit at the top of a 16-bit word, so they are moved
  // down by 16 - 10 = 6.
  EXPECT_TRUE(Has("unsigned int ADC_read()", L("adcVal >>= 6;", "data alignment")));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 6"));
}

TEST_F(Kestan02Test, BitCode) {
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "10");
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "8.192000");
  // 0x45 combines prescaler selector 2, shifted up by five, with interval 5, the result of the
  // search for 10 ms. The comment in the generated code gives the period reached, not the one
  // typed.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x45;", "period = 8.192000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 22"));
}

TEST_F(Kestan02Test, ExternalInterruptCode) {
  f.Load();
  f.Edit({"Ext. interrupt", "EINT10", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT10", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT10", "Detection"}, "edge BOTH");
  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT5", "Use or not"}, "Use");  // shown and stored, never coded
  // Each interrupt has two edge bits holding the option number plus one: EINT10 on both edges
  // gives 3 in the lowest bits of EIPOL1, and EINT0 with its first option gives 1 in EIPOL0. EINT0
  // has no interrupt enabled, so IE holds only 0x10 for EINT10.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL1 = 0x03;", "edge : external INT.11~10"),
                   L("EIPOL0 = 0x01;", "edge : external INT.3~0"), L("IE |= 0x10;", "Enable Ext.INT")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext10() interrupt 4"));
  EXPECT_FALSE(HasRoutine("void INT_Ext0() interrupt 0"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT10'"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT0'"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT5'"));

  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Not use");
  f.Edit({"Ext. interrupt", "EINT10", "Use or not"}, "Not use");
  // EINT5 is still in use here, so the missing function shows that it alone does not cause any
  // code.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ExINT_init()"));
  Select("EINT3");
  f.Edit({"Ext. interrupt", "EINT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT3", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT3", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "EINT11", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT11", "Interrupt"}, "Enable");
  // EINT11 uses the pair above EINT10, so 1 << 2 = 0x04. EINT3 has the top pair of EIPOL0, so
  // falling, 2 << 6, gives 0x80. The IE value 0x28 joins bit 5 for EINT11 and bit 3 for EINT3.
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPOL1 = 0x04;", "edge : external INT.11~10")));
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPOL0 = 0x80;", "edge : external INT.3~0")));
  EXPECT_TRUE(Has("void ExINT_init()", L("IE |= 0x28;", "Enable Ext.INT")));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT3'"));
  EXPECT_TRUE(HasRoutine("void INT_Ext3() interrupt 3"));
  EXPECT_TRUE(HasRoutine("void INT_Ext11() interrupt 5"));
}

TEST_F(Kestan02Test, LineInterfaceCode) {
  f.Load();
  f.Edit({"Line I/F", "Use or not"}, "Use");
  f.Edit({"Line I/F", "Rx mode"}, "2:every rising edge");
  f.Edit({"Line I/F", "Tx mode"}, "4:1bit level & every sync.");
  f.Edit({"Line I/F", "Freq."}, "fx/8");
  f.Edit({"Line I/F", "Delay time (12bit)"}, "ABC");
  f.Edit({"Line I/F", "End time (12bit)"}, "0x123");
  Lines body = f.Body("void LineIF_init()");
  // Two opening lines plus a high and a low byte for each of the 12 times make 26. The high byte
  // of time i is therefore at index 2 + 2i: Receive time C is time 8, at index 18, and End time is
  // time 11, at index 24.
  ASSERT_EQ(body.size(), 26u);
  EXPECT_EQ(body[0], C("initialize Line interface"));
  // 0xD3 splits into 0x80 | 2 << 5 | 4 << 2 | 3, which fits Rx mode 2 and Tx mode 4 chosen above.
  EXPECT_EQ(body[1], L("LICRH = 0xD3;", "setting"));
  EXPECT_EQ(body[2], L("TDLYRH = 0x0A;", "Delay time data"));
  EXPECT_EQ(body[3], S("TDLYRL = 0xBC;"));
  EXPECT_EQ(body[4], L("TTXARH = 0x00;", "Transmit time A"));
  EXPECT_EQ(body[18], L("TRXCRH = 0x00;", "Receive time C"));
  EXPECT_EQ(body[24], L("TENDRH = 0x01;", "End time"));
  EXPECT_EQ(body[25], S("TENDRL = 0x23;"));
  EXPECT_TRUE(HasWarning("Line I/F : Select pin function as RXI"));
  EXPECT_TRUE(HasWarning("Line I/F : Select pin function as TXI"));

  Select("RXI");
  Select("TXI");
  f.Edit({"Line I/F", "Interrupt"}, "Rx & Tx");
  body = f.Body("void LineIF_init()");
  // Enabling both interrupts adds a blank line and two statements after the times, hence 29.
  ASSERT_EQ(body.size(), 29u);
  EXPECT_EQ(body[26], "");
  EXPECT_EQ(body[27], L("IE1 |= 0x04;", "enable Rx interrupt"));
  EXPECT_EQ(body[28], L("IE1 |= 0x08;", "enable Tx interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_LineRx() interrupt 8"));
  EXPECT_TRUE(HasRoutine("void INT_LineTx() interrupt 9"));
  // Both pin warnings must be gone once RXI and TXI are selected; an empty list also shows that
  // nothing new was raised.
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"Line I/F", "Interrupt"}, "Tx only");
  EXPECT_FALSE(Has("void LineIF_init()", L("IE1 |= 0x04;", "enable Rx interrupt")));
}

TEST_F(Kestan02Test, TimerCode) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "Function", "PWM");
  Timer(0, "PWM polarity", "Low first");
  // The 1 ms period gives count 999 = 0x03E7 and half duty gives 499 = 0x01F3. T0CRL carries clock
  // selector 6 in its top three bits, 0xC0, plus 0x04 for the polarity. The counter is enabled in
  // the last line, after both counts have been loaded.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CRH = 0x20;", "PWM setting High, 1 shot mode"),
                   L("T0CRL = 0xC4;", "PWM setting Low"), L("T0BDRH = 0x01;", "duty High"),
                   L("T0BDRL = 0xF3;", "duty Low"), L("T0ADRH = 0x03;", "period count High"),
                   L("T0ADRL = 0xE7;", "period count Low"), L("T0CRH |= 0x80;", "enable counter")}));
  Timer(0, "One Shot/Repeat", "Repeat");
  Timer(0, "Interrupt", "Enable");
  EXPECT_TRUE(Has("void Timer0_init()", L("T0CRH |= 0x30;", "PWM repeat mode")));
  EXPECT_TRUE(Has("void Timer0_init()", L("IE2 |= 0x01;", "Enable Timer0 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 12"));

  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "Capture");
  Timer(1, "Period (ms)", "100");
  // 100 ms does not fit the undivided clock, so selector 5 (fx/2) is used: 5 << 5 = 0xA0, with
  // count 49999 = 0xC34F.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit capture, period = 100.000000mS"),
                   L("T1CRH = 0x10;", "capture setting High"), L("T1CRL = 0xA0;", "capture setting Low"),
                   L("T1ADRH = 0xC3;", "period count High"), L("T1ADRL = 0x4F;", "period count Low"),
                   L("T1CRH |= 0x80;", "enable counter")}));
  // Capture 1 depends on external interrupt 11, and the warning stays until that one is both in
  // use and enabled.
  EXPECT_TRUE(HasWarning("Capture1 : You have to enable Ext.interrupt 11"));
  f.Edit({"Ext. interrupt", "EINT11", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT11", "Interrupt"}, "Enable");
  EXPECT_FALSE(HasWarning("Capture1 : You have to enable Ext.interrupt 11"));

  Timer(1, "Function", "Timer");
  Timer(1, "input source", "External");
  Timer(1, "TDR (CDR)", "0x0200");
  // Selector 7 gives 0xE0, and TDR 0x0200 is written unchanged. The edge selection is expected as
  // a commented-out statement, left for the user to switch on.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit timer, use external input EC1"),
                   L("T1CRH = 0x00;", "timer setting High"), L("T1CRL = 0xE0;", "timer setting Low"),
                   L("//T1CRL |= 0x02;", "select EC1 rising edge"), L("T1ADRH = 0x02;", "period count High"),
                   L("T1ADRL = 0x00;", "period count Low"), L("T1CRH |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasWarning("Timer1 : Select pin function as EC1"));
}

TEST_F(Kestan02Test, WatchdogCode) {
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "40");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // The typed "40" is read as hexadecimal. The default action is the interrupt, so IE3 is set and
  // a routine at vector 21 is generated.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x40;", "period"), L("WDTCR = 0x80;", "setting"),
                   L("WDTCR |= 0x02;", "Use WDTRC"), S("WDT_clear();"), L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 21"));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV");
  // The reset action adds 0x40 to WDTCR and drops the IE3 line; going back to "BIT OV" removes the
  // WDTRC line.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x40;", "period"), L("WDTCR = 0xC0;", "setting"),
                   S("WDT_clear();")}));
}

// ---- Idempotence and round trip -------------------------------------------------------------

TEST_F(Kestan02Test, RefreshTwiceAndReopenChangeNothing) {
  // Uses requests that mostly cannot be met exactly, such as 3 Hz, or 3 ms for the basic interval
  // timer, which becomes 2.048 ms at 0.5 MHz. Rounding errors would then show up as changed text
  // or records.
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "0.5");
  Timer(0, "Use or not", "Use");
  Timer(0, "Function", "PWM");
  Timer(0, "Period (ms)", "7.77");
  Timer(0, "PWM duty (%)", "33.3");
  Timer(1, "Use or not", "Use");
  Timer(1, "Frequency (Hz)", "3");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3");
  f.Edit({"Line I/F", "Use or not"}, "Use");
  f.Edit({"Line I/F", "MAX. time (12bit)"}, "FED");
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT1", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  // The refresh repeats the searches on values already written back, while the Load below also
  // sends them through the saved text form. Both must reproduce the code and the records exactly.
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
