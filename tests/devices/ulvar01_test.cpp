/*
 * Checks one device class end to end: records read from and written to a project file, the
 * property grid, the timer and duty searches, and the C source generated for the chosen settings.
 * Tests set fields directly, write a work file or edit grid items by name. They then load or
 * refresh through the shared fixture and compare settings, shown values and whole generated lines.
 * The search tests call the device's update or the search functions themselves, without loading a
 * grid. A test that changes fields or pins after a load must refresh before it looks at the
 * generated text.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/tavel3/Ulvar01.h"
#include "platform/Text.h"
#include "tests/devices/Ulvar01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to 16 columns, so "PSR0 = 0x00;" with its 12 characters gets four spaces
// before the tab. A longer statement is not cut, which lets the ADC channel line pass through
// whole. Bodies are compared as exact text, so this padding must match the generator's.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
// Builds a line that holds only a comment, with the same leading tab as a statement line.
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

// Gives each test a fresh device at its defaults, since gtest constructs the fixture anew for
// every TEST_F.
class Ulvar01Test : public ::testing::Test {
 protected:
  // The device is handed over to f here; dev() only borrows it back.
  Ulvar01Test() : f(std::make_unique<CDev_Ulvar01>(), "Ulvar01", "SOP", Ulvar01TestPins()) {}
  // The downcast holds because the constructor above always puts a CDev_Ulvar01 into f.
  CDev_Ulvar01& dev() { return static_cast<CDev_Ulvar01&>(f.dev()); }
  // Replaces the whole work file. The temporary stream is closed at the end of the statement, so
  // the text is complete on disk before a following LoadProject() reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Chooses a pin function by its exact name. A failed assertion here leaves only this helper, and
  // the calling test goes on.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // The search has no upper limit and ends only at an equal name, so the name must be spelled
    // exactly as the pin's own function list has it.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for one whole line, tab and padding included. Position and repeats are not checked;
  // tests that care about order compare the complete body instead. An empty body gives false.
  bool HasLine(const std::string& header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  // The warning text must match in full, so a reworded message makes the positive checks fail but
  // lets the negative ones pass.
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  // Fetches the item anew on each call, so the tests keep no grid pointer across an edit.
  CGridProperty* T1(const char* item) { return f.Item({"Timer/PWM", "Timer1", item}); }
  // Owns the device and carries the grid, the work file and the warnings that the helpers above
  // use.
  DeviceFixture f;
};

// Lists the direct children only, in grid order and whether visible or not, so a comparison with
// it fixes the order as well as the names.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Ulvar01Test, DefaultsAndSavedRecords) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 4000000.0);
  ASSERT_EQ(dev().vectors.size(), 23u);
  // The index into vectors is the interrupt number of the generated routine: entry 13 belongs to
  // "INT_Timer0() interrupt 13" and entry 18 to "INT_ADC() interrupt 18" in the code tests below.
  EXPECT_STREQ(dev().vectors[1].routineName, "INT_Ext0()");
  EXPECT_STREQ(dev().vectors[13].routineName, "INT_Timer0()");
  EXPECT_STREQ(dev().vectors[14].routineName, "INT_Timer1()");
  EXPECT_STREQ(dev().vectors[18].routineName, "INT_ADC()");
  EXPECT_STREQ(dev().vectors[21].routineName, "INT_WDT()");
  EXPECT_STREQ(dev().vectors[22].description, "BIT interrupt");
  // An entry without a routine holds an empty string, not a null pointer; EXPECT_STREQ tells the
  // two apart.
  EXPECT_STREQ(dev().vectors[12].routineName, "");

  std::string saved = f.SavedText();
  // The part's own clock record stands where the common one would.
  EXPECT_NE(saved.find("\nCLK 0\nPORT001 "), std::string::npos) << saved;
  const std::string device =
      "ADC 0 0 0 0\nBIT 0 0 5\nEXTINT 0 0 0\n"
      "TMR0 0 0 0 0 0 1.000000 0 0 50.000000\nTMR1 0 0 0 0 0 1.000000 0 0 50.000000\n"
      "WDT 0 0 0 0\n";
  // Without this guard a shorter text would make the unsigned subtraction wrap, and substr would
  // throw instead of reporting a failed check.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

// Values outside their lists are brought back into range on loading, and the rules for repeated
// and short lines differ by record, as the checks below show.
TEST_F(Ulvar01Test, RecordsReadAndMadeSafe) {
  // The lines stand in another order than a saved file has them, EXTINT before BIT and TMR1 before
  // TMR0, so records must be found by tag and not by place. In a TMR line the fourth field is the
  // input, the fifth the function, the sixth the period and the last the duty.
  WriteWorkFile(
      "CLK 7\n"
      "ADC 1 1 1 9\nADC 0 0 0 3\n"
      "EXTINT 1 0 2\nEXTINT 1 1 7\n"
      "BIT 1 1 9\n"
      "TMR2 1 1 1 1 2 5.0 9 1 10.0\n"
      "TMR1 1 0 0 1 1 2.0 0 1 150.0\n"
      "TMR0 1 1 1 0 2 3.0\n"
      "WDT 1 0 256 7\n");
  // Set before loading to show that loading does not reset what the file leaves out: the TMR0 line
  // ends after its period, so this duty must survive.
  dev().timers[0].pwmDuty = 12.0;
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkFrequencyIndex, 1);  // every non-zero index is the 2 MHz clock
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 2000000.0);
  EXPECT_TRUE(dev().adcUse);               // the first ADC line stands
  // 9 is outside the list and becomes 0. Had the second ADC line counted, this would be 3 and
  // adcUse would be false.
  EXPECT_EQ(dev().adcSampling, 0);
  EXPECT_TRUE(dev().extInterrupt);         // the last EXTINT line stands
  // The last EXTINT line asks for 7, which is outside the four choices and falls back to 0, while
  // its interrupt flag is kept.
  EXPECT_EQ(dev().extDetection, 0);
  // 9 is replaced by the default index 5, not by the nearest valid one.
  EXPECT_EQ(dev().bitClock, 5);
  EXPECT_EQ(dev().timers[1].function, 0);  // 1 is no Timer1 choice
  EXPECT_TRUE(dev().timers[1].inputSource);
  // 150 % is held to 100 on loading.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  EXPECT_EQ(dev().timers[0].function, 0);  // Timer0 is a timer only
  EXPECT_TRUE(dev().timers[0].bitCount);
  EXPECT_DOUBLE_EQ(dev().timers[0].periodMs, 3.0);
  EXPECT_DOUBLE_EQ(dev().timers[0].pwmDuty, 12.0);  // a short line changes only what it holds
  EXPECT_EQ(dev().wdtCount, 1);            // 256 cut to eight bits is 0, raised to 1 as an edit does
  EXPECT_EQ(dev().wdtClock, 0);

  WriteWorkFile("CLK 1\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 2000000.0);
  WriteWorkFile("ADC 0 0 0 0\n");
  // This file has no CLK line, so the index set here must still be in force after the load.
  dev().clkFrequencyIndex = 0;
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 4000000.0);
}

TEST_F(Ulvar01Test, SavedFileHasOneExtIntLineAndTwoTimerLines) {
  dev().timers[1].function = 2;
  std::string saved = f.SavedText();
  int ext = 0, tmr = 0;
  for (const std::string& line : SplitLines(saved)) {
    // rfind with position 0 is a test for the start of the line. The blank after EXTINT keeps
    // numbered tags such as "EXTINT0" out of the count, while "TMR" without a number counts every
    // timer line.
    if (line.rfind("EXTINT ", 0) == 0) ++ext;
    if (line.rfind("TMR", 0) == 0) ++tmr;
  }
  EXPECT_EQ(ext, 1);
  EXPECT_EQ(tmr, 2);
  // Save, load, save gives the same file.
  ASSERT_TRUE(dev().LoadProject());
  // Equal texts show that nothing is lost or reformatted on the way through the file.
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Ulvar01Test, PinFeatures) {
  struct Case {
    const char* names;
    bool pullUp, openDrain;
  };
  // Pin 1 is renamed for each case, so the answer can depend on the name alone. P23 is refused
  // both features and P22 only open drain; the other names, even VDD, are granted both.
  const Case cases[] = {{"P23", false, false}, {"P22", true, false}, {"P21", true, true},
                        {"P00/AN0", true, true}, {"VDD", true, true}};
  for (const Case& c : cases) {
    dev().SetPinNames(1, c.names);
    EXPECT_EQ(dev().PinHasFeature(1, PIN_PULLUP), c.pullUp) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_OPEN_DRAIN), c.openDrain) << c.names;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_DEBOUNCE)) << c.names;
    EXPECT_TRUE(dev().PinHasFeature(1, 7)) << c.names;
  }
}

// ---- Property groups ----------------------------------------------------------------------

TEST_F(Ulvar01Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "Timer/PWM", "Watch-dog timer"}));
  // Reads the children of a top-level group; nested items need the path form of f.Item instead.
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"), (Lines{"Use or not", "Interrupt", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Clock in (fBIT=OSC/1,024)"}));
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"EINT0"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "EINT0"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("Timer/PWM"), (Lines{"Timer0", "Timer1"}));
  EXPECT_EQ(Names(f.Item({"Timer/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "bit count", "Period (ms)", "Frequency (Hz)"}));
  // The two PWM items are in this list although they are hidden while the function is Timer. They
  // are built once and only switched visible.
  EXPECT_EQ(Names(f.Item({"Timer/PWM", "Timer1"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "Clock in", "WDTR (8bit Hex)"}));

  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetOptions(), (Lines{"4.0", "2.0"}));
  // Clock source is shown but cannot be edited, and the same holds for Timer0's Function, which
  // has Timer as its single use.
  EXPECT_FALSE(f.Item({"System clock", "Clock source"})->IsEnabled());
  EXPECT_FALSE(f.Item({"Timer/PWM", "Timer0", "Function"})->IsEnabled());
  // The default index 5 is shown as its list text; index 6 is "fBIT/256" in the edit test below.
  EXPECT_EQ(f.Item({"Basic interval timer", "Clock in (fBIT=OSC/1,024)"})->GetValue(), "fBIT/128");
  EXPECT_EQ(f.Item({"Ext. interrupt", "EINT0", "Detection"})->GetOptions(),
            (Lines{"level HIGH", "level LOW", "edge RISING", "edge FALLING"}));
  // The builder raises a count of 0 to 1.
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  // The raised count is written back to the setting, not only shown. A default device that has not
  // been loaded still saves 0, as the record test above expects.
  EXPECT_EQ(dev().wdtCount, 1);
  EXPECT_FALSE(T1("PWM polarity")->IsVisible());
  EXPECT_FALSE(T1("PWM duty (%)")->IsVisible());
}

TEST(Ulvar01Groups, WithoutAnEint0PinThereIsNoExtInterruptGroup) {
  // This pin list replaces the standard one and has no name that offers EINT0.
  DeviceFixture f(std::make_unique<CDev_Ulvar01>(), "Ulvar01", "SOP", {"P00", "P01", "P02", "VDD", "VSS"});
  auto& d = static_cast<CDev_Ulvar01&>(f.dev());
  d.extUse = true;
  d.extDetection = 3;
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("Ext. interrupt"), nullptr);
  // Position 4 is where "Ext. interrupt" stands with the full pin list; the groups behind it move
  // up by one.
  EXPECT_EQ(f.grid().GetProperty(4)->GetName(), "Timer/PWM");
  std::string saved = f.SavedText();
  // The settings are still saved though no group shows them, so a project keeps them when this pin
  // is missing.
  EXPECT_NE(saved.find("EXTINT 1 0 3\n"), std::string::npos) << saved;
}

// ---- Searches -----------------------------------------------------------------------------

TEST_F(Ulvar01Test, TimerSearches) {
  // The two Timer0 modes must stay first, because the loop picks the timer with mode <= T0_16.
  enum Mode { T0_8, T0_16, T1_CLOCK, T1_PWM, T1_TIMER0 };
  struct Case {
    int clk;  // frequency index
    Mode mode;
    double requestMs;
    // Register values, not factors: prescaler is the index into the list of dividers, and count is
    // one less than the counts per period. 1 ms at 4 MHz is 4000 clocks, or 16 x 250, which gives
    // index 2 and count 249.
    int prescaler, count;
    double achievedMs;
  };
  const Case cases[] = {
      {0, T0_8, 1.0, 2, 249, 1.0},               // only 16 x 250 is exact
      {0, T0_8, 0.0, 0, 3, 0.002},               // low bound 8 / fx
      {0, T0_8, 1e6, 6, 255, 262.144},           // high bound 256 x 4096 / fx
      {0, T0_16, 100000.0, 6, 65535, 67108.864}, // high bound 65536 x 4096 / fx
      {1, T0_16, 10.0, 2, 1249, 10.0},           // 2 MHz
      {0, T1_PWM, 0.256, 0, 1023, 0.256},        // 16 x 64, 2 x 512 and 1 x 1024 tie: the last wins
      {0, T1_PWM, 1e6, 2, 1023, 4.096},          // high bound 16384 / fx
      {0, T1_PWM, 0.0, 0, 3, 0.001},             // low bound 4 / fx
      {0, T1_CLOCK, 0.256, 2, 63, 0.256},        // 1 x 1024 is out of range
      {0, T1_CLOCK, 1e6, 2, 255, 1.024},
      {0, T1_CLOCK, 0.001, 0, 3, 0.001},
      {0, T1_TIMER0, 0.0, 3, 3, 0.016},          // Timer0 at prescaler 16: 16 us ..
      {0, T1_TIMER0, 5.0, 3, 255, 1.024},        // .. 1.024 ms
      {0, T1_TIMER0, 0.5, 3, 124, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " " << c.requestMs);
    // Settings are reset for each case, so a period written back by the last search cannot
    // influence the next one.
    dev().InitDefaults();
    dev().clkFrequencyIndex = c.clk;
    tavel3::TimerSettings& t = dev().timers[c.mode <= T0_16 ? 0 : 1];
    // Must come before t.periodMs is set, since t is this same timer in the Timer0 modes and the
    // request would be overwritten. In the Timer0-input cases it gives Timer1 a tick of 16 / 4 MHz
    // = 4 us, so 0.5 ms takes 125 counts and count 124.
    dev().timers[0].periodMs = 1.0;  // prescaler 16 for the Timer0-input cases
    dev().timers[0].bitCount = c.mode == T0_16;
    dev().timers[1].function = c.mode == T1_PWM ? 2 : 0;
    dev().timers[1].inputSource = c.mode == T1_TIMER0;
    t.periodMs = c.requestMs;
    // Runs the searches without a loaded grid and without an edited item. The registers and the
    // period actually reached are written back into the settings.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
    // The tolerance is relative because the periods run from 0.001 ms to over 67000 ms.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs);
    // The written-back period finds the same registers again.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
  }
}

// The duty is searched after the period, as its steps are the counts of that period. With 1024
// counts, 50 % is 512 counts and dutyCount 511.
TEST_F(Ulvar01Test, PwmDutySearch) {
  struct Case {
    double requestMs, duty;
    int count, dutyCount;
    double achieved;
  };
  const Case cases[] = {
      {0.256, 50.0, 1023, 511, 50.0},
      {0.256, 0.0, 1023, 3, 4.0 / 1024 * 100},  // below the first candidate: m stays 3
      {0.256, 100.0, 1023, 1022, 1023.0 / 1024 * 100},
      {0.001, 30.0, 3, 3, 100.0},               // a period of four counts leaves only m = 3
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duty);
    dev().timers[1].function = 2;
    dev().timers[1].periodMs = c.requestMs;
    dev().timers[1].pwmDuty = c.duty;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().timers[1].count, c.count);
    EXPECT_EQ(dev().timers[1].dutyCount, c.dutyCount);
    EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, c.achieved);
    // Searching again from the duty just written back must not move the register by a step.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().timers[1].dutyCount, c.dutyCount);
  }
}

// The quotient-first search this device uses finds what trying every count finds.
TEST(Ulvar01Searches, WindowedSearchMatchesTheFullSweep) {
  // The dividers of Timer0 and, below, of Timer1. They agree with the search cases above, where
  // index 6 of Timer0 is 4096 and index 2 of Timer1 is 16.
  const int p0[] = {2, 4, 16, 64, 256, 1024, 4096};
  const int p1[] = {1, 2, 16};
  for (double fx : {4000000.0, 2000000.0}) {
    // Steps by a factor so that small and large periods are covered alike. The start lies below
    // the shortest period, 4 / 4 MHz = 0.001 ms, and the end above the longest, 65536 x 4096 / 2
    // MHz = 134217.728 ms, so both limits are exercised.
    for (double ms = 0.0009; ms < 3e5; ms *= 1.37) {
      // Period ranges of an 8bit and a 16bit count; four counts is the smallest period in both.
      for (int max : {256, 65536}) {
        auto a = common::FitClock(fx, ms, p0, false, 4, max, common::CandidateOrder::QuotientFirst);
        auto b = common::FitClockBrute(fx, ms, p0, false, 4, max, common::CandidateOrder::QuotientFirst);
        // Comparing the index as well as the counts matters, because several dividers can give the
        // same period and both searches must settle such a tie alike.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << max;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms << " " << max;
      }
      // The 10bit range of Timer1's PWM, with its own dividers.
      auto a = common::FitClock(fx, ms, p1, true, 4, 1024, common::CandidateOrder::QuotientFirst);
      auto b = common::FitClockBrute(fx, ms, p1, true, 4, 1024, common::CandidateOrder::QuotientFirst);
      ASSERT_EQ(a.index, b.index) << fx << " " << ms;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
    }
  }
}

// ---- Edits and shown values ---------------------------------------------------------------

TEST_F(Ulvar01Test, SixteenBitTimer0SwitchesTimer1Off) {
  f.Load();
  // Timer1 is taken into use first, so that its switching off can be seen. A 16bit Timer0 needs
  // Timer1's registers: its init code writes T1CR and puts the high byte of the count into T1DR.
  f.Edit({"Timer/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/PWM", "Timer0", "Use or not"}, "Use");
  EXPECT_TRUE(dev().timers[1].use);
  EXPECT_TRUE(T1("Period (ms)")->IsEnabled());
  f.Edit({"Timer/PWM", "Timer0", "bit count"}, "16bit");
  EXPECT_FALSE(dev().timers[1].use);
  EXPECT_EQ(T1("Use or not")->GetValue(), "Not use");
  for (const char* item : {"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "PWM duty (%)"})
    EXPECT_FALSE(T1(item)->IsEnabled()) << item;
  // No init code may be left for Timer1, or it would overwrite the registers that Timer0 now uses.
  EXPECT_TRUE(f.Body("void Timer1_init()").empty());
  f.Edit({"Timer/PWM", "Timer0", "bit count"}, "8bit");
  // Going back to 8bit frees the items again but does not restore the earlier "Use".
  EXPECT_FALSE(dev().timers[1].use);
  EXPECT_TRUE(T1("Use or not")->IsEnabled());
  EXPECT_TRUE(T1("Period (ms)")->IsEnabled());
}

// PWM runs from the clock only, so choosing it both resets the input and locks that item.
TEST_F(Ulvar01Test, ChoosingPwmSetsTheInputToClock) {
  f.Load();
  f.Edit({"Timer/PWM", "Timer1", "input source"}, "Timer0 input");
  EXPECT_TRUE(dev().timers[1].inputSource);
  EXPECT_TRUE(T1("input source")->IsEnabled());
  f.Edit({"Timer/PWM", "Timer1", "Function"}, "PWM");
  EXPECT_EQ(dev().timers[1].function, 2);
  EXPECT_FALSE(dev().timers[1].inputSource);
  EXPECT_EQ(T1("input source")->GetValue(), "Clock");
  EXPECT_FALSE(T1("input source")->IsEnabled());
  EXPECT_TRUE(T1("PWM polarity")->IsVisible());
  EXPECT_TRUE(T1("PWM duty (%)")->IsVisible());
  // Returning to Timer unlocks the input and hides the PWM items again.
  f.Edit({"Timer/PWM", "Timer1", "Function"}, "Timer");
  EXPECT_EQ(dev().timers[1].function, 0);
  EXPECT_TRUE(T1("input source")->IsEnabled());
  EXPECT_FALSE(T1("PWM duty (%)")->IsVisible());
}

TEST_F(Ulvar01Test, NumericEdits) {
  f.Load();
  // Zero typed: the edit stores 1e-8 ms, the search raises it to its lowest period.
  f.Edit({"Timer/PWM", "Timer1", "Period (ms)"}, "0");
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 0.001);
  EXPECT_EQ(T1("Period (ms)")->GetValue(), "0.001000");
  EXPECT_EQ(T1("Frequency (Hz)")->GetValue(), "1000000.000000");
  // Frequency is another view of the period: 1000 / 2000 Hz is 0.5 ms, which 16 x 125 clocks meet
  // exactly.
  f.Edit({"Timer/PWM", "Timer1", "Frequency (Hz)"}, "2000");
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 0.5);
  // Text that is no number leaves the value as it was.
  for (const char* bad : {"abc", "", "nan", "inf"}) {
    // "nan" and "inf" are in the list because the C library's number parsing accepts them, so they
    // need to be refused separately.
    f.Edit({"Timer/PWM", "Timer1", "Period (ms)"}, bad);
    EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 0.5) << bad;
    f.Edit({"Timer/PWM", "Timer1", "PWM duty (%)"}, bad);
    EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 50.0) << bad;
  }
  for (const char* bad : {"xyz", "", "-"}) {
    f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, bad);
    EXPECT_EQ(dev().wdtCount, 1) << bad;
  }
  f.Edit({"Timer/PWM", "Timer1", "PWM duty (%)"}, "130");
  // Timer1 is still a plain timer here, so the duty is only held to 100 and not fitted to the
  // counts of a period.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x1A5");
  // Only the low eight bits are kept, so 0x1A5 becomes 0xA5.
  EXPECT_EQ(dev().wdtCount, 0xA5);
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0xA5");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  // The text is read as hex even without a prefix: "100" is 0x100, its low eight bits are 0, and 0
  // is raised to 1.
  EXPECT_EQ(dev().wdtCount, 1);
  f.Edit({"Basic interval timer", "Clock in (fBIT=OSC/1,024)"}, "fBIT/256");
  EXPECT_EQ(dev().bitClock, 6);
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "2.0");
  EXPECT_EQ(dev().clkFrequencyIndex, 1);
  f.Edit({"Ext. interrupt", "EINT0", "Detection"}, "edge FALLING");
  EXPECT_EQ(dev().extDetection, 3);
}

TEST_F(Ulvar01Test, StoredValuesShownByTheBuilders) {
  // Each record holds a value that needs correcting: a clock index above 1, a negative BIT index
  // and a period of zero. The items must show the corrected values.
  WriteWorkFile("CLK 3\nBIT 1 0 -4\nTMR1 1 0 0 0 2 0.0 0 1 20.0\n");
  f.Load();
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "2.0");
  EXPECT_EQ(f.Item({"Basic interval timer", "Clock in (fBIT=OSC/1,024)"})->GetValue(), "fBIT/128");
  EXPECT_EQ(T1("Function")->GetValue(), "PWM");
  EXPECT_EQ(T1("PWM polarity")->GetValue(), "High first");
  EXPECT_EQ(T1("Period (ms)")->GetValue(), "0.002000");  // 4 / fx at 2 MHz
}

// ---- Generated code -----------------------------------------------------------------------

TEST_F(Ulvar01Test, DefaultsGeneratePortAndClockOnly) {
  f.Load();
  std::string decl = f.Text(SECTION_DECLARATIONS);
  EXPECT_NE(decl.find("void port_init();"), std::string::npos);
  EXPECT_NE(decl.find("void clock_init();"), std::string::npos);
  EXPECT_EQ(sourceSections[SECTION_PERIPHERALS].funcLines.empty(), false);
  // A peripheral that is not in use leaves no trace, not even a prototype.
  for (const char* absent : {"ADC_init", "BIT_init", "ExINT_init", "Timer0_init", "Timer1_init", "WDT_init"})
    EXPECT_EQ(decl.find(absent), std::string::npos) << absent;
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (4MHz)"), C("Nothing to do for the default clock")}));
  Lines port = f.Body("void port_init()");
  // Keeps port.end() - 4 inside the vector. Only the tail is compared, because the port registers
  // before it have their own test.
  ASSERT_GE(port.size(), 4u);
  EXPECT_EQ(Lines(port.end() - 4, port.end()),
            (Lines{C("Set port function"), L("PSR0 = 0x00;", "AN3 ~ AN0"), L("PSR1 = 0x00;", "iCtrl, VSense, Vout"),
                   L("//PSR1 |= 0x20;", "if you use Vctrl, enable this line")}));
}

// Each setting touches one bit of its register: P01 as 0 clears bit 1 of P0IO (0xFD), P22 sets
// 0x04 in P2PU, P13 sets 0x08 in P1OD and P27 sets 0x80 in P2DB.
TEST_F(Ulvar01Test, PortInit) {
  Select("AN0");
  Select("AN2");
  Select("iCTRL");
  Select("Vout");
  dev().GetPin(dev().FindPinByName("P01"))->direction = 0;
  dev().GetPin(dev().FindPinByName("P22"))->pullUp = 1;
  dev().GetPin(dev().FindPinByName("P13"))->openDrain = 1;
  dev().GetPin(dev().FindPinByName("P27"))->debounce = 1;
  f.Load();
  // AN0 and AN2 set bits 0 and 2, which makes 0x05.
  EXPECT_TRUE(HasLine("void port_init()", L("PSR0 = 0x05;", "AN3 ~ AN0")));
  EXPECT_TRUE(HasLine("void port_init()", L("PSR1 = 0x14;", "iCtrl, VSense, Vout")));
  Lines port = f.Body("void port_init()");
  auto at = std::find(port.begin(), port.end(), L("P0IO = 0xFD;", "direction"));
  ASSERT_NE(at, port.end());
  // Three ports with six lines each, five registers and a blank line, compared as one block to fix
  // their order.
  EXPECT_EQ(Lines(at, at + 18),
            (Lines{L("P0IO = 0xFD;", "direction"), L("P0PU = 0x00;", "pullup"), L("P0OD = 0x00;", "open drain"),
                   L("P0DB = 0x00;", "debounce"), L("P0   = 0x00;", "port initial value"), "",
                   L("P1IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"), L("P1OD = 0x08;", "open drain"),
                   L("P1DB = 0x00;", "debounce"), L("P1   = 0x00;", "port initial value"), "",
                   L("P2IO = 0xFF;", "direction"), L("P2PU = 0x04;", "pullup"), L("P2OD = 0x00;", "open drain"),
                   L("P2DB = 0x80;", "debounce"), L("P2   = 0x00;", "port initial value"), ""}));
}

TEST_F(Ulvar01Test, ClockOfTwoMegahertz) {
  dev().clkFrequencyIndex = 1;
  f.Load();
  // The register is written only for the clock that is not the default; at 4 MHz the body holds
  // comments alone.
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (2MHz)"), L("SCCR = 0x30;", "change clock")}));
}

TEST_F(Ulvar01Test, AdcCode) {
  Select("AVref");
  dev().adcUse = true;
  dev().adcAlign = true;
  dev().adcSampling = 3;
  f.Load();
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
                   L("ADCM2 = 0x07;", "alignment, frequency")}));
  // The channel is masked to four bits and the upper half of ADCM is kept, so choosing a channel
  // leaves the settings from ADC_init() alone.
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{C("start A/D convertor"), L("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
                   L("ADCM |= 0x40;", "start ADC")}));
  // Without the shift that the other alignment needs, the two result bytes joined are already the
  // value.
  const Lines read{C("read A/D convertor"), "\tunsigned int adcVal;", "", L("while(!(ADCM & 0x10));", "wait ADC busy"),
                   L("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), L("ADCM &= ~0x40;", "stop ADC"),
                   "\treturn\tadcVal;"};
  EXPECT_EQ(f.Body("unsigned int ADC_read()"), read);
  // The service functions are declared, not called.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_read"), std::string::npos);
  EXPECT_NE(f.Text(SECTION_DECLARATIONS).find("unsigned int ADC_read();"), std::string::npos);

  f.Edit({"A/D convertor", "Data align (12bit)"}, "0xNNN0");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  // In this alignment the 12 bits sit at the top of the word, so the read function moves them
  // down: 0xABC0 becomes 0x0ABC.
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  // In all the enable lines expected here, the vector number divided by six gives the IE register
  // and the remainder gives the bit: 18 is IE3 bit 0, 13 is IE2 bit 1 and 1 is IE0 bit 1.
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE3 |= 0x01;", "enable ADC interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_ADC() interrupt 18"));
}

TEST_F(Ulvar01Test, BitCode) {
  struct Case {
    int clock;
    const char* bccr;
  };
  // The register holds the index plus one, so 5 gives 0x06. 7 and -1 lie just outside the list and
  // are treated as 5.
  const Case cases[] = {{5, "BCCR = 0x06;"}, {6, "BCCR = 0x07;"}, {0, "BCCR = 0x01;"}, {7, "BCCR = 0x06;"},
                        {-1, "BCCR = 0x06;"}};
  dev().bitUse = true;
  f.Load();
  for (const Case& c : cases) {
    // Set directly in the field, the index bypasses the check made on loading, so the generator
    // has to cope with a bad one itself.
    dev().bitClock = c.clock;
    f.Refresh();
    EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L(c.bccr, "setting")}))
        << c.clock;
  }
  // Read from a file, an index outside the list is the default one.
  WriteWorkFile("BIT 1 1 9\n");
  f.Load();
  EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x06;", "setting"),
                                              L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 22"));
}

TEST_F(Ulvar01Test, ExternalInterruptCode) {
  dev().extUse = true;
  dev().extDetection = 3;
  f.Load();
  // An unselected pin only raises a warning; the init code is still generated.
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT0"));
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x01;", "level / edge"),
                   L("EIPOLA = 0x01;", "polarity"), L("EIFLAG = 0x00;", "clear all flags"),
                   L("EIENAB = 0x01;", "enable INT pin")}));
  Select("EINT0");
  dev().extDetection = 0;
  dev().extInterrupt = true;
  // Changes to pins and fields made outside the grid reach the code and the warnings only through
  // a refresh.
  f.Refresh();
  EXPECT_FALSE(HasWarning("Ext. interrupt : Select pin function as EINT0"));
  // Detection 0, level HIGH, clears both registers, where 3, edge FALLING, set both. The flags are
  // cleared before the interrupt is enabled, so an old request cannot fire at once.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x00;", "level / edge"),
                   L("EIPOLA = 0x00;", "polarity"), L("EIFLAG = 0x00;", "clear all flags"),
                   L("IE0 |= 0x02;", "enable interrupt"), L("EIENAB = 0x01;", "enable INT pin")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext0() interrupt 1"));
}

TEST_F(Ulvar01Test, Timer0Code) {
  dev().timers[0].use = true;
  dev().timers[0].interrupt = true;
  dev().timers[0].bitCount = true;
  dev().timers[0].periodMs = 100000.0;
  f.Load();
  // The request is cut to the longest period, so the count is 65535 and each half is 0xFF. T1DR
  // takes the high byte and T0DR the low one.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit timer, period = 67108.864000mS"),
                   L("T0CR = 0x9A;", "timer setting"), L("T1CR = 0x4C;", "16bit"),
                   L("T1DR = 0xFF;", "period count High"), L("T0DR = 0xFF;", "period count Low"),
                   L("T0CR |= 0x01;", "clear counter"), L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer0() interrupt 13"));
  f.Edit({"Timer/PWM", "Timer0", "bit count"}, "8bit");
  f.Edit({"Timer/PWM", "Timer0", "Interrupt"}, "Disable");
  f.Edit({"Timer/PWM", "Timer0", "Period (ms)"}, "1");
  // Count 249 is 0xF9. T0CR carries the divider index from bit 2 up: index 2 here against 6 above
  // accounts for the step from 0x8A to 0x9A.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0x8A;", "timer setting"),
                   L("T0DR = 0xF9;", "period count"), L("T0CR |= 0x01;", "clear counter")}));
}

TEST_F(Ulvar01Test, Timer1Code) {
  dev().timers[1].use = true;
  dev().timers[1].inputSource = true;
  dev().timers[1].periodMs = 0.5;
  f.Load();
  // Timer0 is not in use, yet its divider of 16 from the default 1 ms still sets the tick: 0.5 ms
  // is 125 counts of 4 us, and 124 is 0x7C.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit timer, period = 0.500000mS, using Timer0 clock"),
                   L("T1CR = 0x0E;", "timer setting"), L("T1DR = 0x7C;", "period count"),
                   L("T1CR |= 0x01;", "clear counter")}));

  // PWM at 1024 counts and half duty, high first.
  dev().timers[1].function = 2;
  dev().timers[1].pwmPolarity = true;
  dev().timers[1].periodMs = 0.256;
  dev().timers[1].interrupt = true;
  Select("PWM1o");
  f.Refresh();
  // PWM1HR joins the top bits of both counts: 1023 has 3 above its low byte and 511 has 1, so 3 <<
  // 2 | 1 is 0x0D. Bit 0x80 is added because PWM1o is selected on the pin.
  const Lines pwm{C("initialize Timer1"),
                  C("10bit PWM, period = 0.256000mS ( 3906.250000Hz )"),
                  C("    PWM duty = 50.000000%"),
                  L("T1CR = 0xA2;", "PWM setting"),
                  L("PWM1HR = 0x8D;", "period & duty High"),
                  L("PWM1PR = 0xFF;", "period Low"),
                  L("PWM1DR = 0xFF;", "duty Low"),
                  L("T1CR |= 0x01;", "clear counter"),
                  L("IE2 |= 0x04;", "Enable Timer1 interrupt")};
  EXPECT_EQ(f.Body("void Timer1_init()"), pwm);
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer1() interrupt 14"));
  EXPECT_FALSE(HasWarning("PWM1 : Select pin function as T1"));

  dev().GetPin(dev().FindPinByName("PWM1o"))->selectedFunction = 0;
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer1_init()", L("PWM1HR = 0x0D;", "period & duty High")));
  EXPECT_TRUE(HasWarning("PWM1 : Select pin function as T1"));
  // Either function of the pin satisfies the warning, but only PWM1o sets bit 0x80.
  Select("T1");
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer1_init()", L("PWM1HR = 0x0D;", "period & duty High")));
  EXPECT_FALSE(HasWarning("PWM1 : Select pin function as T1"));
}

TEST_F(Ulvar01Test, WatchdogCode) {
  dev().wdtUse = true;
  dev().wdtReset = true;
  dev().wdtClock = 3;
  dev().wdtCount = 0x40;
  f.Load();
  // WDT_clear() comes after the mode is written. With the reset action no interrupt is enabled;
  // the Interrupt action below drops bit 0x40 from WDTMR and adds the enable line.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x40;", "period"), L("WDTMR = 0xD8;", "setting"),
                   "\tWDT_clear();"}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_NE(f.Text(SECTION_DECLARATIONS).find("void WDT_clear();"), std::string::npos);
  // main() does not call the clear function; it is only declared for the user's own loop.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("WDT_clear"), std::string::npos);
  f.Edit({"Watch-dog timer", "Action"}, "Interrupt");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x40;", "period"), L("WDTMR = 0x98;", "setting"),
                   "\tWDT_clear();", L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 21"));
}

TEST_F(Ulvar01Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Timer/PWM", "Timer0", "Use or not"}, "Use");
  // Cannot be met exactly: at 4 MHz the nearest period is 3.328 ms. That value replaces the
  // request, and searching from it again must give the same registers.
  f.Edit({"Timer/PWM", "Timer0", "Period (ms)"}, "3.3333");
  f.Edit({"Timer/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/PWM", "Timer1", "input source"}, "Timer0 input");
  // Depends on Timer0's divider as well, so a drift in either timer would show up in the text.
  f.Edit({"Timer/PWM", "Timer1", "Period (ms)"}, "7.77");
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Reopening reads periods that were rounded to six decimals in the file, a further source of
  // drift that must not change a register.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);

  f.Edit({"Timer/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/PWM", "Timer1", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/PWM", "Timer1", "Frequency (Hz)"}, "777");
  // Edited after the PWM items, since this step switches Timer1 off and locks them.
  f.Edit({"Timer/PWM", "Timer0", "bit count"}, "16bit");
  f.Edit({"Timer/PWM", "Timer0", "Period (ms)"}, "1234.567");
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  first = f.AllText();
  saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
