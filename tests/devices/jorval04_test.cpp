/*
 * Checks one microcontroller's device model from its settings to the initialisation code generated
 * for it. Tests reach the settings in three ways: through project records read from a work file,
 * by writing the settings structure directly, or by editing the property grid as a user would.
 * Direct writes show up in derived values or generated text only after a recalculation, refresh or
 * load, so the order of those calls matters in each test. Expected code lines are compared whole,
 * whitespace included. The remaining tests check the clock search against an exhaustive one and
 * confirm that repeating a refresh or load changes nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>

#include "devices/kit/Searches.h"
#include "devices/hastel_jorval/Jorval04.h"
#include "platform/Text.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds a code line as the generator lays it out: the statement is padded to 16 characters so
// that the comments line up. "P0DB = 0x01;" has 12 characters and gets four spaces before the tab,
// while a longer statement is not cut.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
// Comment-only lines carry one leading tab and no padding, so they can't be built with L().
std::string C(const std::string& comment) { return "\t// " + comment; }

// GoogleTest creates a new fixture object for every test, so settings changed in one test don't
// carry over to the next through the device.
class Jorval04Test : public ::testing::Test {
 protected:
  Jorval04Test() : f(std::make_unique<CDev_Jorval04>(), "Jorval04", "SOP", SampleLibraryPins("dev_Jorval04", "Jorval04")) {}
  // The downcast holds because the constructor above hands the fixture a CDev_Jorval04. A fixture
  // built with another device type would break it.
  CDev_Jorval04& dev() { return static_cast<CDev_Jorval04&>(f.dev()); }
  // Returns the live settings by reference. Writing through it bypasses the checks of a grid edit,
  // and the derived counts stay stale until UpdatePropertyValues(), Refresh() or Load() runs.
  jorval::RcPartSettings& rc() { return dev().rc; }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Stores the zero-based position of the function within its pin's list, matching without regard
  // to case. The name must belong to the pin that FindPinByName() returns, since a match is what
  // ends the loop. A failed assertion here leaves only this helper; the calling test goes on.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for an exact line, so the text has to come from L() or C() for tabs and padding to
  // agree.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Reads the shared section text rather than anything held by the fixture, so code must have been
  // generated first.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  void EditTimer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  // Rebuilds the grid label of a pin, which serves as its lookup key. The number is left-aligned
  // in three places, so pin 7 gives "#7", two spaces, then " : " and the pin's function names. A
  // different format here would make the lookups by path miss.
  std::string PinGroup(const char* port) {
    const int pin = dev().FindPinByName(port);
    return Fmt("#%-3d : %s", pin, dev().GetPin(pin)->functionNames);
  }
  DeviceFixture f;
};

// Keeps the order of the grid, so comparing the result with a list checks the sequence of the
// items as well as their presence.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Jorval04Test, DefaultsAndSavedRecords) {
  ASSERT_EQ(dev().vectors.size(), 14u);
  for (int n : {4, 5, 6}) EXPECT_STREQ(dev().vectors[n].routineName, "") << n;
  EXPECT_STREQ(dev().vectors[7].routineName, "INT_Timer0()");
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  std::string saved = f.SavedText();
  // The fields after the name include, in order, use, interrupt, input source, function, period,
  // TDR, polarity, duty and two match times. The seventh is the polarity, still 1 because no
  // property group has been built yet.
  EXPECT_NE(saved.find("TMR0 0 0 0 0 1.000000 0 1 50.000000 0.000000 0.000000 0\n"), std::string::npos);
  const size_t adc = saved.find("ADC 0 0 0 0 0\n");
  ASSERT_NE(adc, std::string::npos);
  // Comparing everything from the ADC record to the end of the text fixes the order of the
  // records. A record added, moved or given another field after this point fails the test.
  EXPECT_EQ(saved.substr(adc), "ADC 0 0 0 0 0\nBIT 0 0 0 0.000000\nBod 0 0 0 0\nEXTINT0 0 0 0\nEXTINT1 0 0 0\n"
                               "EXTINT2 0 0 0\nTMR0 0 0 0 0 1.000000 0 1 50.000000 0.000000 0.000000 0\n"
                               "TMR1 0 0 0 0 1.000000 0 1 50.000000 0.000000 0.000000 0\n"
                               "TMR2 0 0 0 0 1.000000 0 1 50.000000 0.000000 0.000000 0\nWDT 0 0 0 0 0\nPCI 0\n");
  EXPECT_NE(saved.find("CLK 0 5\n"), std::string::npos);
  f.Load();  // building the Timer0 group makes its polarity "Low first"
  saved = f.SavedText();
  // Same record as before the load, now with 0 in the polarity field.
  EXPECT_NE(saved.find("TMR0 0 0 0 0 1.000000 0 0 50.000000"), std::string::npos);
}

TEST_F(Jorval04Test, RecordsReadAndMadeSafe) {
  const int p02 = dev().FindPinByName("P02");
  const int p04 = dev().FindPinByName("P04");
  const int p15 = dev().FindPinByName("P15");
  // The records mix cases on purpose: a lower-case tag, repeated tags, a timer number the part
  // lacks and values outside their lists. All three PORT lines end in 1, asking for debounce.
  WriteWorkFile(Fmt("PORT%03d 0 0 1 1 1\nPORT%03d 0 0 1 1 1\nPORT%03d 0 1 0 0 1\n", p02, p04, p15) +
                "tmr1 1 0 1 0 2.0 5 1 20.0 0 0 0\nTMR1 0 1 2 3 3.0 6 0 30.0 0.1 0.2 1\n"
                "TMR3 1 1 1 1 1 1 1 1 1 1 1\nTMR0 1 0 4 7 0.5 300 1 50 0 0 0\n"
                "WDT 1 1 0 2 3\nWDT 0 0 1 0 0\nPCI 9\nPCI 1\n");
  ASSERT_TRUE(dev().LoadProject());
  const jorval::RcPartSettings& s = rc();
  // Repeated records follow different rules. For a timer the last line wins, so use is 0 here,
  // whereas for WDT and PCI the first line stays in force, as the checks below show.
  EXPECT_FALSE(s.timer[1].use);  // the second TMR1 line; the lower-case one is read as well
  EXPECT_EQ(s.timer[1].inputSource, 2);
  EXPECT_EQ(s.timer[1].function, 3);
  EXPECT_DOUBLE_EQ(s.timer[1].matchMs[1], 0.2);
  EXPECT_TRUE(s.timer[0].use);
  EXPECT_EQ(s.timer[0].inputSource, 0);  // outside its list
  // Function 7 is outside the list as well and falls back to 0, like input source 4 above. The
  // valid use flag of the same record is kept.
  EXPECT_EQ(s.timer[0].function, 0);
  // Timer0 has an eight-bit data register, so only the low byte of 300 survives, which is 44.
  EXPECT_EQ(s.timer[0].tdr, 300 & 0xFF);
  EXPECT_FALSE(s.timer[2].use);  // TMR3 is ignored
  EXPECT_TRUE(s.wdt.use);         // the first WDT line
  EXPECT_EQ(s.wdt.window, 2);
  EXPECT_EQ(s.pciEnable, 9);
  // Debounce only where the pin offers it: P02 keeps its flag, P04 and P15 lose theirs.
  EXPECT_EQ(dev().GetPin(p02)->debounce, 1);
  EXPECT_EQ(dev().GetPin(p04)->debounce, 0);
  EXPECT_EQ(dev().GetPin(p04)->pullUp, 1);
  EXPECT_EQ(dev().GetPin(p15)->debounce, 0);
  f.Refresh();
  // P02 is bit 0 of P0DB, so its surviving flag gives 0x01. P15 lost its flag, which leaves P1DB
  // at zero.
  EXPECT_TRUE(HasLine("void port_init()", L("P0DB = 0x01;", "bit7~6(debounce clock), bit1~0=P03,02 debounce")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1DB = 0x00;", "bit7~6=P17~16 debounce")));
}

// Renames pin 1 for each row, showing that the features follow from the name and not from the pin
// number. The lower-case "p02" gets no debounce, so that match is case-sensitive, while "P16/AN14"
// shows that further functions after the port name do no harm.
TEST_F(Jorval04Test, PinFeatures) {
  for (const auto& [name, debounce] : {std::pair<const char*, bool>{"P02", true}, {"p02", false}, {"P17", true},
                                       {"P16/AN14", true}, {"P03", true}, {"P04", false}, {"P10", false}}) {
    dev().SetPinNames(1, name);
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP)) << name;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN)) << name;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), debounce) << name;
    // Feature number 3 is none of the three named features, and an unknown number must answer
    // false.
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

// ---- Property groups -------------------------------------------------------------------------

TEST_F(Jorval04Test, GroupsAndItemsInOrder) {
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                        "Ext. interrupt", "Timer/Capture/PWM", "Watch-dog timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT1", "EINT2"}));
  // Goes up from one known item to its group, which saves spelling out the group's path again.
  EXPECT_EQ(Names(TimerItem(1, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "Polarity", "Polarity(B)", "PWM duty (%)", "C match (ms)", "D match (ms)", "One Shot/Repeat",
                   "Ext. clock edge"}));
  EXPECT_EQ(TimerItem(1, "input source")->GetOptions(), (Lines{"Clock", "External", "HFO(32MHz)"}));
  // The three pins cover the variants of the group: P16 has both optional rows, P15 has no
  // debounce, and P04 has neither debounce nor pin change interrupt.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", PinGroup("P16")})),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", PinGroup("P15")})),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", PinGroup("P04")})),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Comment"}));
}

// ---- Searches --------------------------------------------------------------------------------

TEST_F(Jorval04Test, TimerSearches) {
  jorval::RcPartSettings& s = rc();
  // The prescaler is an index into the timer's table, and count is the register value, one less
  // than the number of counts. For the first row, 1 ms at 16 MHz is 16000 clocks, or 128 x 125,
  // hence index 4 and count 124. A dutyCount of -1 means that the duty is not checked.
  struct Row {
    int timer, function, input;
    double requestMs, duty;
    int prescaler, count, dutyCount;
    double achievedMs;
  };
  // fx 16 MHz. Ties go to the later candidate: Timer0's larger prescaler, Timer1's and Timer2's
  // smaller one, within a prescaler the larger count.
  const Row rows[] = {
      {0, 0, 0, 1.0, 50, 4, 124, -1, 1.0},            // 128 x 125
      {0, 0, 0, 0.512, 50, 6, 3, -1, 0.512},          // 8192 clocks: 2048 x 4 wins the tie
      {0, 0, 0, 0.0, 50, 0, 3, -1, 0.0005},           // raised to 8 clocks
      {0, 0, 0, 1e9, 50, 6, 255, -1, 32.768},         // lowered to 2048 x 256
      {0, 2, 0, 1.0, 50, 3, 255, 127, 0.512},         // PWM: 32 x 256
      {0, 2, 0, 1.0, 0, 3, 255, 3, 0.512},            // a duty of 0 keeps 4 / 256
      {0, 2, 0, 1.0, 100, 3, 255, 254, 0.512},        // 100 % is 255 / 256
      {1, 0, 0, 500.0, 50, 0, 3905, -1, 499.968},     // only 2048 reaches
      {1, 0, 0, 1.0, 50, 5, 15999, -1, 1.0},          // 16000 clocks: prescaler 1 wins the tie
      {1, 0, 2, 10.0, 50, 6, 65535, -1, 2.048},       // the oscillator's longest
      {1, 2, 2, 1.0, 25, 6, 31999, 7999, 1.0},        // 32000 ticks
      {2, 0, 0, 1.0, 50, 6, 15999, -1, 1.0},
      {2, 2, 0, 1e9, 50, 0, 65535, 32767, 2097.152},  // 512 x 65536
  };
  for (const Row& r : rows) {
    jorval::tmrStruct& t = s.timer[r.timer];
    // Starts from default settings so that no value from an earlier row takes part in the fit.
    t = jorval::tmrStruct{};
    t.function = r.function;
    t.inputSource = r.input;
    t.periodMs = r.requestMs;
    t.pwmDutyPercent = r.duty;
    // Runs the fit without any edited property. It replaces the requested periodMs with the period
    // actually reached, which is why the request is kept in the row.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, r.prescaler) << r.timer << " " << r.requestMs;
    EXPECT_EQ(t.periodCount, r.count) << r.timer << " " << r.requestMs;
    // Duty counts are also stored less one. Half of 256 is 128, giving 127; a duty of 0 still
    // keeps four counts, giving 3; and 100 % stops at 255 counts, giving 254.
    if (r.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, r.dutyCount) << r.timer << " " << r.requestMs;
    }
    EXPECT_NEAR(t.periodMs, r.achievedMs, 1e-9) << r.timer << " " << r.requestMs;
    // Puts the timer back to defaults, since Timer2 can take its clock from Timer1 and leftovers
    // would reach later rows.
    t = jorval::tmrStruct{};
  }
  // Timer0 and Timer2 on their external inputs or Timer1's matches.
  s.timer[0].inputSource = 1;
  s.timer[0].tdr = 0x42;
  s.timer[0].periodMs = 3.0;
  s.timer[1].inputSource = 1;
  s.timer[2].inputSource = 1;
  s.timer[2].tdr = 0x1234;
  s.timer[2].periodMs = 7.0;
  dev().UpdatePropertyValues(nullptr);
  // The rate of an external input is unknown, so nothing can be fitted: index 7 selects the input,
  // the typed TDR becomes the count and the period stays as it was. Timer2 is in the same
  // position, because the Timer1 it counts is itself clocked externally.
  EXPECT_EQ(s.timer[0].prescalerIndex, 7);
  EXPECT_EQ(s.timer[0].periodCount, 0x42);
  EXPECT_DOUBLE_EQ(s.timer[0].periodMs, 3.0);
  EXPECT_EQ(s.timer[2].prescalerIndex, 7);
  EXPECT_EQ(s.timer[2].periodCount, 0x1234);
  EXPECT_DOUBLE_EQ(s.timer[2].periodMs, 7.0);
  s.timer[1].inputSource = 2;  // Timer1's oscillator period is known: Timer2 counts 7 of them
  s.timer[1].periodMs = 1.0;
  dev().UpdatePropertyValues(nullptr);
  // 7 ms divided by Timer1's 1 ms makes seven matches, stored as 6. The typed TDR of 0x1234 no
  // longer counts once the period can be worked out.
  EXPECT_EQ(s.timer[2].periodCount, 6);
  EXPECT_NEAR(s.timer[2].periodMs, 7.0, 1e-9);
}

// Timer candidates are n x prescaler / fx on this part; the quick search must pick the brute
// force's winner on each timer's table.
TEST(Jorval04Search, TimerSearchesMatchTheFullSweep) {
  // The order of each table is part of the test, because the result is an index and ties go to the
  // later entry. Timer0's table rises and the other two fall, so a tie picks the larger prescaler
  // on Timer0 and the smaller on the others.
  const int t0[] = {2, 4, 8, 32, 128, 512, 2048};
  const int t1[] = {2048, 64, 8, 4, 2, 1};
  const int t2[] = {512, 128, 32, 8, 4, 2, 1};
  // The span only refers to the arrays above, so they must outlive the table. maxCount is 256 for
  // the eight-bit timer and 65536 for the 16-bit ones.
  struct Table {
    std::span<const int> prescalers;
    int maxCount;
  };
  const Table tables[] = {{t0, 256}, {t1, 65536}, {t2, 65536}};
  for (double fx : {16e6, 2e6, 128000.0}) {
    for (const Table& t : tables) {
      for (int k = 0; k < 40; ++k) {
        // The first two requests, 0 and 1e12 ms, force the limits at both ends. The others grow
        // from about 0.0018 ms to some 7.4 million ms, and the small linear term keeps them off a
        // purely geometric series.
        const double ms = k == 0 ? 0.0 : k == 1 ? 1e12 : 0.0001 * std::pow(1.9, k) + 0.0007 * k;
        common::ClockFit a = common::FitClock(fx, ms, t.prescalers, false, 4, t.maxCount);
        common::ClockFit b = common::FitClockBrute(fx, ms, t.prescalers, false, 4, t.maxCount);
        // Index and count are compared separately, since two candidates can give the same period
        // and only the tie rule tells them apart.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
    }
  }
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Jorval04Test, Edits) {
  f.Load();
  jorval::RcPartSettings& s = rc();
  EditTimer(1, "input source", "External");
  EditTimer(1, "Function", "Complementary PWM");
  // Switching Timer1 to a PWM function drops the external input and returns the source to Clock.
  // Choosing External again is then refused, while the oscillator remains allowed.
  EXPECT_EQ(s.timer[1].inputSource, 0);
  EditTimer(1, "input source", "External");
  EXPECT_EQ(s.timer[1].inputSource, 0);
  EditTimer(1, "input source", "HFO(32MHz)");
  EXPECT_EQ(s.timer[1].inputSource, 2);
  EXPECT_FALSE(TimerItem(1, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "D match (ms)")->IsVisible());
  EditTimer(2, "Function", "PWM");
  // In PWM mode Timer2 runs from Clock only, so the item is locked rather than reset after each
  // choice.
  EXPECT_FALSE(TimerItem(2, "input source")->IsEnabled());
  EXPECT_EQ(TimerItem(2, "input source")->GetValue(), "Clock");
  EXPECT_TRUE(TimerItem(2, "One Shot/Repeat")->IsVisible());
  // Both timers go back to plain timer mode first, because PWM would refuse the input sources
  // chosen next.
  EditTimer(2, "Function", "Timer");
  EditTimer(1, "Function", "Timer");
  EditTimer(1, "input source", "External");
  EditTimer(2, "input source", "Timer1 match");
  // With Timer1 on an external input the length of a match is unknown, so Timer2 has no period or
  // frequency to show and only the raw count can be edited.
  EXPECT_FALSE(TimerItem(2, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(2, "Frequency (Hz)")->IsVisible());
  EXPECT_TRUE(TimerItem(2, "TDR (CDR)")->IsVisible());
  EditTimer(0, "PWM duty (%)", "-5");
  // Duty is limited to 0 to 100, so -5 ends at 0 and 250 at 100.
  EXPECT_DOUBLE_EQ(s.timer[0].pwmDutyPercent, 0.0);
  EditTimer(0, "PWM duty (%)", "250");
  EXPECT_DOUBLE_EQ(s.timer[0].pwmDutyPercent, 100.0);
  EditTimer(0, "TDR (CDR)", "0x1FF");
  // Hexadecimal text is accepted, and 0x1FF leaves 0xFF in Timer0's eight bits.
  EXPECT_EQ(s.timer[0].tdr, 0xFF);
  f.Edit({"Watch-dog timer", "Window open"}, "75%");
  EXPECT_EQ(f.Item({"Watch-dog timer", "Window open"})->GetValue(), "100%");
  f.Edit({"I/O ports", "P1 :", PinGroup("P13"), "Pin change INT."}, "Enable");
  // Each P1 pin has the bit of its own number in the mask, so P13 sets bit 3.
  EXPECT_EQ(s.pciEnable, 0x08);
  f.Edit({"I/O ports", "P1 :", PinGroup("P13"), "Comment"}, "key");
  f.Edit({"I/O ports", "P1 :", PinGroup("P13"), "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(dev().FindPinByName("P13"))->comment, "key");
  f.Edit({"A/D convertor", "External trigger"}, "Ext. INT2");
  // List settings hold the position of the chosen text, not the value it shows. The same goes for
  // the reset voltage below.
  EXPECT_EQ(s.adc.trigger, 5);
  f.Edit({"BOD control", "L.V. reset"}, "3.56V");
  EXPECT_EQ(s.bod.bodResetLevel, 5);
  f.Edit({"Basic interval timer", "Use LSIRC"}, "Yes");
  f.Edit({"Basic interval timer", "Period (ms)"}, "10");
  // The item shows the period the timer reaches, here 8 ms for a request of 10, instead of the
  // typed number.
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "8.000000");
}

// ---- Generated code ---------------------------------------------------------------------------

TEST_F(Jorval04Test, PortsAndDefaults) {
  // All settings are made before Load(), which generates the code from them.
  for (const char* name : {"P16", "P17"}) dev().GetPin(dev().FindPinByName(name))->debounce = 1;
  rc().pciEnable = 0x09;
  Select("PWM1oB");
  Select("(T2o)");
  Select("(PWM0o)");
  Select("T0o");
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  // Peripherals that are not in use must leave no initialisation call in main.
  for (const char* none : {"ADC_init", "BIT_init", "BOD_init", "ExINT_init", "Timer0_init", "WDT_init"})
    EXPECT_EQ(main.find(none), std::string::npos) << none;
  Lines port = f.Body("void port_init()");
  EXPECT_NE(std::find(port.begin(), port.end(), L("P1DB = 0xC0;", "bit7~6=P17~16 debounce")), port.end());
  EXPECT_NE(std::find(port.begin(), port.end(), L("P0DB = 0x00;", "bit7~6(debounce clock), bit1~0=P03,02 debounce")),
            port.end());
  // The closing lines must come in this order, and the blank one counts among the eight compared
  // below. The mask 0x09 stands for P10 and P13.
  const Lines tail{C("Set port functions"),
                   L("P0FSRL = 0x80;", "P0 selection Low"),
                   L("P1FSRH = 0xA0;", "P1 selection High"),
                   L("P2FSR = 0x04;", "P2 selection"),
                   "",
                   C("Set pin change interrupt"),
                   L("PCI1 = 0x09;", "enable PCI port"),
                   L("IE |= 0x08;", "enable PCI interrupt")};
  EXPECT_EQ(Lines(port.end() - 8, port.end()), tail);
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 3"));
  // The default CLK record ends in 5, and 5 shifted left by three is 0x28.
  EXPECT_TRUE(HasLine("void clock_init()", L("tmp |= 0x28;", "set divider")));
}

TEST_F(Jorval04Test, TimerAndWatchdogCode) {
  f.Load();
  jorval::RcPartSettings& s = rc();
  EditTimer(0, "Use or not", "Use");
  EditTimer(0, "Function", "PWM");
  // The default request of 1 ms becomes 32 x 256 clocks, or 0.512 ms. Prescaler index 3 sits in
  // bits 3 to 1 of 0x96. In PWM mode T0DR receives the duty count, 128 less one, since the period
  // is fixed at 256 counts.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit PWM, period = 0.512000mS ( 1953.125000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CR = 0x96;", "PWM setting"), L("T0DR = 0x7F;", "period count"),
                   L("T0CR |= 0x01;", "clear counter")}));
  EditTimer(0, "Function", "Capture");
  EditTimer(0, "input source", "External");
  // Capturing an external clock relies on a pin function and an external interrupt set up
  // elsewhere, so the user gets a warning for each.
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));

  EditTimer(1, "Use or not", "Use");
  EditTimer(1, "Interrupt", "Enable");
  EditTimer(1, "input source", "External");
  EditTimer(1, "Polarity", "High first");
  EditTimer(1, "Polarity(B)", "High first");
  EditTimer(1, "Ext. clock edge", "Rising edge");
  Lines t1 = f.Body("void Timer1_init()");
  // The external input appears as index 7 in the top three bits of T1CRL, and the count is 0
  // because no TDR was typed. The timer is enabled last, after its count and interrupt are set.
  EXPECT_EQ(t1, (Lines{C("initialize Timer1"), C("16bit timer, use external input EC1"),
                       L("T1CRH = 0x00;", "timer setting High"), L("T1CRL = 0xE3;", "timer setting Low"),
                       L("//T1CRL |= 0x02;", "select EC1 rising edge"), L("T1ADRH = 0x00;", "period count High"),
                       L("T1ADRL = 0x00;", "period count Low"), "", L("IE1 |= 0x04;", "Enable Timer interrupt"),
                       L("T1CRH |= 0x80;", "enable timer")}));
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer1() interrupt 8"),
            (Lines{C("Timer1 interrupt"), C("TODO: add your code here")}));

  EditTimer(1, "input source", "Clock");
  EditTimer(2, "Use or not", "Use");
  EditTimer(2, "Interrupt", "Enable");
  EditTimer(2, "input source", "Timer1 match");
  Lines t2 = f.Body("void Timer2_init()");
  // Timer1 now has a known period of 1 ms. Timer2's default request of 1 ms would need a single
  // match, but four counts are the minimum, so it becomes 4 ms with 3 in the register.
  EXPECT_EQ(t2, (Lines{C("initialize Timer"), C("16bit timer, period = 4.000000mS use Timer1 match"),
                       L("T2CRH = 0x00;", "timer setting High"), L("T2CRL = 0xE0;", "timer setting Low"),
                       L("T2ADRH = 0x00;", "period count High"), L("T2ADRL = 0x03;", "period count Low"),
                       L("IE1 |= 0x08;", "Enable Timer2 interrupt"), L("T2CRH |= 0x80;", "enable counter")}));
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer2() interrupt 9"),
            (Lines{C("Timer2 interrupt"), C("TODO: add your code here")}));

  s.wdt.use = s.wdt.interrupt = s.wdt.rcInStop = true;
  s.wdt.window = 1;
  s.wdt.overflow = 3;
  // The watchdog fields were written directly, so the code has to be generated again before it is
  // read.
  f.Refresh();
  Lines wdt = f.Body("void WDT_init()");
  // Stops the test here if the length differs, because the checks below index into the lines.
  ASSERT_EQ(wdt.size(), 5u);
  // Only the form of the WDTIDR value is checked. Its place matters too: the write that opens
  // access must come before the one to WDTCR.
  EXPECT_TRUE(std::regex_match(wdt[1], std::regex("\tWDTIDR = 0x[0-9A-F]{2}; *\t// allow to access WDTCR"))) << wdt[1];
  EXPECT_EQ(wdt[2], L("WDTCR = 0xEB;", "set"));
  EXPECT_EQ(wdt[4], L("IE2 |= 0x01;", "Enable WDT interrupt"));
}

// ---- Idempotence and round trip ---------------------------------------------------------------

TEST_F(Jorval04Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  for (int n = 0; n < 3; ++n) EditTimer(n, "Use or not", "Use");
  // Most requests from here on don't divide evenly into clocks, so the fitted values replace them.
  // Fitting those values again must give the same result, or the project would drift with each
  // refresh.
  EditTimer(0, "Period (ms)", "0.3333");
  EditTimer(1, "Function", "Complementary PWM");
  EditTimer(1, "Period (ms)", "12.345");
  EditTimer(1, "PWM duty (%)", "41.7");
  EditTimer(1, "C match (ms)", "0.0123");
  EditTimer(1, "D match (ms)", "0.777");
  EditTimer(2, "Function", "PWM");
  EditTimer(2, "Frequency (Hz)", "333");
  EditTimer(2, "PWM duty (%)", "66.6");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "5");
  // Changing the clock last means that timers set up at 16 MHz have to settle on the new rate
  // before the reference text is taken.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0M");
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Loading rebuilds the property groups as well, which can itself alter settings, so it is
  // checked separately from the refresh.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
