/*
 * Drives the Tavel14 device model through its text records, its property grid and its generated C
 * source, and compares exact results. Data takes one path in: a work file, a grid edit or a direct
 * write to the device's fields changes the settings. A load or refresh then limits them, runs the
 * divider searches and rebuilds the shown values and the code. Tests that write fields directly
 * must refresh before they look at grid items or function bodies. The searches write the achieved
 * values back over the requests, so several tests run them twice to prove that the result stays
 * put.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <span>

#include "devices/kit/Searches.h"
#include "devices/tavel3/Tavel14.h"
#include "platform/Text.h"
#include "tests/devices/Tavel14Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds an expected code line in the generator's layout. The statement is padded to 16 columns,
// so "IE2 |= 0x04;" (12 characters) gets four blanks before the tab, while a longer one such as
// the PLL wait loop runs on uncut. Comparisons are exact, so a change in the generator's spacing
// breaks them too.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

// Google Test constructs a new fixture object for each test, so settings written straight into the
// device do not carry over to the next test.
class Tavel14Test : public ::testing::Test {
 protected:
  Tavel14Test() : f(std::make_unique<CDev_Tavel14>(), "Tavel14", "LQFP", Tavel14TestPins()) {}
  // The unchecked downcast holds because the constructor hands the fixture a CDev_Tavel14.
  CDev_Tavel14& dev() { return static_cast<CDev_Tavel14&>(f.dev()); }
  // The stream is a temporary that is destroyed at the end of the statement. That flushes and
  // closes the file before a following LoadProject reads it, and opening it replaces the earlier
  // content.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects a pin function by name, as a user would on the pin view. The generated code does not
  // follow until the next refresh.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // Pins count from 1, so a lower result means that the name was not found. The check also
    // protects the loop below, which has no other end than a match. A failed ASSERT leaves only
    // this helper, not the calling test.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Matches a whole line, statement, padding and comment together, so a negative check with this
  // helper only rules out that exact text.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  CGridProperty* T(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Counts lines that start with the prefix. A match further along a line does not count, and a
// short prefix takes in a whole numbered family: "TMR" covers TMR0 to TMR8.
int CountLines(const std::string& text, const std::string& prefix) {
  int n = 0;
  for (const std::string& line : SplitLines(text))
    if (line.rfind(prefix, 0) == 0) ++n;
  return n;
}

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Tavel14Test, DefaultsAndSavedRecords) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  // An ASSERT, because the next lines index up to entry 23 and must not run on a shorter table.
  ASSERT_EQ(dev().vectors.size(), 24u);
  EXPECT_STREQ(dev().vectors[17].routineName, "");
  EXPECT_STREQ(dev().vectors[23].routineName, "INT_Ext10_17()");
  const std::string saved = f.SavedText();
  // The values are clock source, internal clock index, PLL index and external clock in Hz. The
  // leading newline ties the match to the start of a line.
  EXPECT_NE(saved.find("\nCLK 0 1 0 8000000.000000\n"), std::string::npos) << saved;
  EXPECT_EQ(CountLines(saved, "EXTINT"), 19);
  EXPECT_EQ(CountLines(saved, "I2C"), 2);
  EXPECT_EQ(CountLines(saved, "SPI"), 4);
  EXPECT_EQ(CountLines(saved, "TMR"), 9);
  EXPECT_EQ(CountLines(saved, "UART"), 5);
  // Running on into the next record's keyword pins the order of the records as well as their
  // values.
  EXPECT_NE(saved.find("\nPWM 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nSPI0 "), std::string::npos);
  // The value just before the three duties is the polarity, stored as 1 here because no grid has
  // been built yet. Building one changes it to 0 for Timer0, which the group order test checks.
  EXPECT_NE(saved.find("\nS3V 0 0\nTMR0 0 0 0 0 0 1.000000 0 1 50.000000 50.000000 50.000000\n"), std::string::npos);
  EXPECT_NE(saved.find("\nTMR3 0 0 1 0 0 1.000000"), std::string::npos);
  EXPECT_NE(saved.find("\nUART4 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 0 0 0\n"), std::string::npos);
  // Loading and saving again must give the same text, so no record may lose digits or change a
  // default on the way through.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Tavel14Test, RecordsReadAndMadeSafe) {
  // Mixes readable lines with ones that must be dropped or corrected. The lower-case "clk" and
  // "tmr3" keywords still count, while EXTINT19, I2C2, SPI4, TMR9 and UART5 are each one past the
  // last unit of their kind and must not spill into a neighbouring entry.
  WriteWorkFile(
      "clk 2 1 8 8000000.0\n"
      "PWM 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "ADC 1 0 0 16 2\n"
      "EXTINT19 1 1 1\nI2C2 1 1 1 2 50.0 100.0\nSPI4 1 1 1 1 1 1 1 1 1 1 1.0\nTMR9 1 1 1 1 1 1.0 1 1 1 1 1\n"
      "UART5 1 1 1 1 1.0 1 5 1\n"
      "tmr3 1 0 1 0 1 2.0 0 1 20.0 50.0 50.0\nTMR3 1 0 1 0 7 3.0 0x12 1 20.0 50.0 50.0\n"
      "LCD 1 1 1 1 1 1 1\nLCD 0 0 0 0 0 0 0\n"
      "TMR7 0 0 0 0 5 1.0 70000 1 50.0 50.0 50.0\n");
  // Set before loading to show that a record missing from the file leaves the current value alone
  // instead of resetting it.
  dev().spi3vInput[1] = true;
  ASSERT_TRUE(dev().LoadProject());
  // Comes from source 2 (PLL) with PLL index 8, which proves that the lower-case clock line was
  // read.
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 2456700.0);
  EXPECT_TRUE(dev().pwmOut.shotStopInt);
  EXPECT_FALSE(dev().pwmOut.lowFirst);
  // The file asks for trigger 16, which is outside the list, so the choice falls back to 0.
  EXPECT_EQ(dev().adcTrigger, 0);
  for (const auto& e : dev().extInts) EXPECT_FALSE(e.use);
  for (const auto& c : dev().i2cs) EXPECT_FALSE(c.use);
  for (const auto& s : dev().spis) EXPECT_FALSE(s.use);
  for (const auto& u : dev().uarts) EXPECT_FALSE(u.use);
  EXPECT_DOUBLE_EQ(dev().timers[3].periodMs, 3.0);  // the later line for a timer wins
  EXPECT_EQ(dev().timers[3].function, 0);            // 7 is no function: a timer
  EXPECT_TRUE(dev().lcdDisplay);                     // the first LCD line wins
  EXPECT_TRUE(dev().spi3vInput[1]);                  // no S3V line: left as it was
  EXPECT_EQ(dev().timers[7].function, 0);            // Timer7 offers Timer and Capture
  // Only the low 16 bits are kept: 70000 - 65536 = 4464.
  EXPECT_EQ(dev().timers[7].tdr, 70000 & 0xFFFF);
  EXPECT_FALSE(dev().timers[8].use);

  // Every index in the clock line is out of range. They go back to source 0, internal index 1 and
  // PLL index 0, not to the nearest valid entry, whereas the 1 Hz external clock is raised to the
  // lower limit.
  WriteWorkFile("ADC 0 0 0 15 0\nADC 0 0 0 7 0\nCLK 5 9 20 1.0\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().adcTrigger, 0);  // the trigger list ends at 7
  EXPECT_EQ(dev().clockSource, 0);
  EXPECT_EQ(dev().intClockIndex, 1);
  EXPECT_EQ(dev().pllIndex, 0);
  EXPECT_DOUBLE_EQ(dev().extClockHz, 400000.0059604645);

  // One use per USI also for a loaded file: I2C, then SPI, then UART.
  WriteWorkFile("I2C0 1 0 0 0 50.0 10000.0\nSPI0 1 0 0 0 0 0 0 0 0 0 0.0\nUART0 1 0 0 0 9600.0 0 8 1\n"
                "SPI1 1 0 0 0 0 0 0 0 0 0 0.0\nUART1 1 0 0 0 9600.0 0 8 1\n");
  // Unit 0 is claimed by all three interfaces and keeps only I2C. Unit 1 is claimed by SPI and
  // UART, so there SPI wins.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_TRUE(dev().i2cs[0].use);
  EXPECT_FALSE(dev().spis[0].use);
  EXPECT_FALSE(dev().uarts[0].use);
  EXPECT_TRUE(dev().spis[1].use);
  EXPECT_FALSE(dev().uarts[1].use);
}

TEST_F(Tavel14Test, ClockAndPinFeatures) {
  struct Case {
    int source, intIndex, pll;
    double hz;
  };
  // Source 0 reads the internal index and source 2 the PLL index. Source 3 is not a known choice
  // and is expected to give 1 MHz.
  const Case cases[] = {{0, 6, 0, 1000000.0}, {2, 0, 8, 2456700.0}, {3, 0, 0, 1000000.0}, {0, 5, 0, 16000000.0},
                        {2, 0, 12, 1024000.0}};
  for (const Case& c : cases) {
    dev().clockSource = c.source;
    dev().intClockIndex = c.intIndex;
    dev().pllIndex = c.pll;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.source << " " << c.intIndex << " " << c.pll;
  }
  // Features follow the names a pin carries, not its number: the same pin 1 has debounce as P45
  // and loses it when renamed to P46.
  dev().SetPinNames(1, "P45/SEG21");
  EXPECT_TRUE(dev().PinHasFeature(1, PIN_DEBOUNCE));
  dev().SetPinNames(1, "P46");
  EXPECT_FALSE(dev().PinHasFeature(1, PIN_DEBOUNCE));
  EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP));
  EXPECT_FALSE(dev().PinHasFeature(1, 3));
}

// ---- Property groups ----------------------------------------------------------------------

TEST_F(Tavel14Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer",
                        "Ext. interrupt", "I2C interface", "LCD driver", "PWMout", "SPI interface",
                        "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")),
            (Lines{"Clock source", "Int. Freq. (MHz)", "PLL Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (Lines{"SPI0", "SPI1", "SPI2", "SPI3"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI3"})).back(), "3V I/F input");
  // The position matters as well as the text: SPI0 and SPI2 both have the speed item at index 5
  // but label it differently.
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI0"}))[5], "Speed (Hz)");
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI2"}))[5], "Speed");
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (Lines{"UART0", "UART1", "UART2", "UART3", "UART4"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")).size(), 19u);
  EXPECT_EQ(Names(f.grid().FindProperty("PWMout")).size(), 16u);
  EXPECT_EQ(Names(f.grid().FindProperty("LCD driver")),
            (Lines{"Display", "Use Ext. power", "Bias", "Contrast : VLCD", "Bias resistor", "Duty & Bias",
                   "LCD frequency", "Frame frequency"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  // Timer7 alone can choose its bit count, and it has no PWM items because it offers only Timer
  // and Capture.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer7"})),
            (Lines{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)",
                   "Frequency (Hz)", "TDR (CDR)"}));
  // Timer8 has neither an input source nor a TDR item, and it carries three duties where the other
  // PWM timers have one.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer8"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(T(3, "PWM polarity")->GetValue(), "High first");
  EXPECT_EQ(f.Item({"PWMout", "PWM polarity"})->GetValue(), "High first");
  // The default clock source is the internal one, so the PLL item exists in the grid but stays
  // hidden.
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  // Timer0..Timer2 have no polarity choice: building the grid stores Low first.
  EXPECT_NE(f.SavedText().find("TMR0 0 0 0 0 0 1.000000 0 0 "), std::string::npos);
}

TEST(Tavel14Groups, GroupsFollowThePins) {
  // Builds its own device because the fixture's pin list would offer every group. Here only SPI0
  // and SPI3 have a pin, and their mixed-case names must still be recognised.
  DeviceFixture f(std::make_unique<CDev_Tavel14>(), "Tavel14", "LQFP",
                  {"P00/EINT0", "P01/MiSo0", "P02/MiSo3", "P03", "VDD", "VSS"});
  auto& d = static_cast<CDev_Tavel14&>(f.dev());
  // SPI2 has no pin in this package, so it gets no grid entry, yet its stored setting must survive
  // the load and be saved again.
  d.spis[2].use = true;
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("PWMout"), nullptr);
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (Lines{"SPI0", "SPI3"}));
  EXPECT_NE(f.SavedText().find("SPI2 1 "), std::string::npos);
}

// Calls the builders on a separate grid without a refresh, so the limits and searches do not get
// to change the stored values first.
TEST_F(Tavel14Test, StoredValuesShownByTheBuilders) {
  dev().intClockIndex = 6;
  dev().pllIndex = 13;
  dev().pwmOut.lowFirst = true;
  // A zero period has no frequency. The builder must show 1.000000 here instead of dividing by
  // zero.
  dev().timers[5].periodMs = 0.0;
  CPropertyGrid grid;
  dev().BuildClockProperties(&grid);
  dev().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindProperty("System clock")->FindSubItem("Int. Freq. (MHz)")->GetValue(), "0.5");
  EXPECT_EQ(grid.FindProperty("System clock")->FindSubItem("PLL Freq. (MHz)")->GetValue(), "16.384");
  EXPECT_EQ(grid.FindProperty("PWMout")->FindSubItem("PWM polarity")->GetValue(), "Low first");
  EXPECT_EQ(grid.FindProperty("Timer/Capture/PWM")->FindSubItem("Timer5")->FindSubItem("Frequency (Hz)")->GetValue(),
            "1.000000");
}

// ---- Searches -----------------------------------------------------------------------------

// This part splits the SCL counts quotient-first: at 8 MHz, 8e6/204 Hz at 29 % is 14 high and
// 36 low counts (the product-first split would give 15 and 35). The search the device offers
// and the refresh agree.
TEST_F(Tavel14Test, SclSplitsQuotientFirst) {
  // Runs on both I2C units to show that the split does not depend on the unit. The 50 counts fit
  // the 204 clocks of one SCL period as 4 x (14 + 36 + 1).
  for (int n = 0; n < 2; ++n) {
    dev().i2cs[n].sclHz = 8e6 / 204;
    dev().i2cs[n].highDuty = 29;
    dev().BestFitScl(8e6, n);
    EXPECT_EQ(dev().i2cs[n].highCount, 14) << n;
    EXPECT_EQ(dev().i2cs[n].lowCount, 36) << n;
  }
  // Source 1 takes the external clock, so the refresh works at the same 8 MHz that was passed to
  // the direct call.
  dev().clockSource = 1;
  dev().extClockHz = 8000000.0;
  for (auto& c : dev().i2cs) {
    // The requests are set again because a search can overwrite them with achieved values, and the
    // second run must start from the same input.
    c.sclHz = 8e6 / 204;
    c.highDuty = 29;
  }
  dev().UpdatePropertyValues(nullptr);
  for (const auto& c : dev().i2cs) {
    EXPECT_EQ(c.highCount, 14);
    EXPECT_EQ(c.lowCount, 36);
  }
}

TEST_F(Tavel14Test, Searches) {
  dev().clockSource = 1;
  dev().extClockHz = 8000000.0;
  // Far above what the buzzer can reach, so the search must settle on its highest output: 8 MHz /
  // (2 x 32 x 1) = 125 kHz, with a stored count of 0.
  dev().buzFrequency = 1000000.0;
  dev().i2cs[0].sclHz = 10000.0;
  dev().timers[0].function = 2;
  dev().timers[7].extInput = true;
  dev().timers[7].tdr = 0x40;
  dev().timers[7].periodMs = 2.5;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_DOUBLE_EQ(dev().bitPeriodMs, 0.004);
  EXPECT_EQ(dev().bitPrescalerIndex, 3);
  EXPECT_EQ(dev().bitMultiplierIndex, 0);
  EXPECT_DOUBLE_EQ(dev().buzFrequency, 125000.0);
  EXPECT_EQ(dev().buzPrescaler, 32);
  EXPECT_EQ(dev().buzCount, 0);
  EXPECT_EQ(dev().i2cs[0].highCount, 100);
  EXPECT_EQ(dev().i2cs[0].lowCount, 99);
  // At 8 MHz a 10 kHz SCL period is 800 clocks, which fits 4 x (100 + 99 + 1). The achieved duty
  // is 402 of those 800 clocks, 50.25 %, and replaces the requested one.
  EXPECT_DOUBLE_EQ(dev().i2cs[0].highDuty, 50.25);
  EXPECT_DOUBLE_EQ(dev().lcdFrameHz, 16.0);
  // PWM on Timer0 runs over a full 256 counts, so only the prescaler can be chosen. Select 3
  // divides by 32, and 32 x 256 = 8192 clocks is 1.024 ms at 8 MHz.
  EXPECT_EQ(dev().timers[0].clockSelect, 3);
  EXPECT_EQ(dev().timers[0].count, 255);
  EXPECT_DOUBLE_EQ(dev().timers[0].periodMs, 1.024);
  EXPECT_EQ(dev().uarts[0].doubleSpeed, 0);
  // 8 MHz / (16 x (51 + 1)) is about 9615 baud, the nearest to 9600 at normal speed.
  EXPECT_EQ(dev().uarts[0].baudValue, 51);
  // With an external input there is no period to search for: select 7 lies past the seven
  // prescalers, the count is taken from tdr and the period is left as it was.
  EXPECT_EQ(dev().timers[7].clockSelect, 7);
  EXPECT_EQ(dev().timers[7].count, 0x40);
  EXPECT_DOUBLE_EQ(dev().timers[7].periodMs, 2.5);
}

TEST_F(Tavel14Test, TimerSearches) {
  struct Case {
    int n, function;
    bool sixteen;
    double requestMs;
    // The select is an index into the timer's prescaler table, and the count is one less than the
    // number of counts, as 124 stands for 125.
    int select, count;
    double achievedMs;
  };
  // At 1 MHz.
  const Case cases[] = {
      {1, 0, false, 1.0, 2, 124, 1.0},              // 2 x 500, 4 x 250, 8 x 125: the last wins
      {3, 0, true, 1e9, 0, 65535, 33554.432},       // high bound 2^25 / f
      {4, 2, true, 0.0, 6, 3, 0.004},               // low bound 4 / f
      {7, 0, true, 1e9, 6, 65535, 134217.728},      // 16-bit Timer7: 2048 x 65536
      {7, 1, false, 1e9, 6, 255, 524.288},          // 8-bit Timer7
      {8, 0, false, 1e9, 14, 255, 4194.304},        // high bound 2^22 / f
      {8, 2, false, 1.0, 0, 999, 1.0},              // from 2^14 down: 1 x 1000 comes last
      {8, 2, false, 1e9, 14, 1023, 16777.216},      // high bound 2^24 / f
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.requestMs);
    auto& t = dev().timers[c.n];
    // Timers 7 and 8 appear in several cases, so each case sets function, width and period again
    // rather than rely on what the previous one left.
    t.function = c.function;
    t.sixteenBit = c.sixteen;
    t.periodMs = c.requestMs;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, c.select);
    EXPECT_EQ(t.count, c.count);
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs);
    // The first run has replaced the request with the achieved period. Searching from that value
    // must find the same divider, or settings would drift with every refresh.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, c.select);
    EXPECT_EQ(t.count, c.count);
  }
  // Timer8's three duties at 1000 counts.
  auto& t8 = dev().timers[8];
  // Relies on the last case above, which leaves Timer8 in PWM. One millisecond at 1 MHz then gives
  // 1000 counts.
  t8.dutyPercent = 0.0;
  t8.dutyPercentB = 50.0;
  t8.dutyPercentC = 100.0;
  t8.periodMs = 1.0;
  dev().UpdatePropertyValues(nullptr);
  // The ends are limited: 0 % becomes 3, and 100 % stops at 998, one below the period count of
  // 999. In between, 50 % of 1000 counts is stored as 499.
  EXPECT_EQ(t8.dutyCount, 3);
  EXPECT_EQ(t8.dutyCountB, 499);
  EXPECT_EQ(t8.dutyCountC, 998);
}

// The windowed period search finds what trying every count finds, on this part's tables.
TEST(Tavel14Searches, WindowedSearchMatchesTheFullSweep) {
  const int t3456[] = {512, 128, 32, 8, 4, 2, 1};
  const int t07[] = {2, 4, 8, 32, 128, 512, 2048};
  const int t8[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  struct Table {
    std::span<const int> prescalers;
    bool descending;
    int maxCount;
  };
  // The direction decides which divider wins a tie, since a later equal fit replaces an earlier
  // one. Timer8 is therefore listed twice: upward with 256 counts and downward with the 1024
  // counts of PWM.
  const Table tables[] = {{t3456, false, 65536}, {t07, false, 65536}, {t8, false, 256}, {t8, true, 1024}};
  for (double fx : {1000000.0, 2456700.0, 16384000.0}) {
    // The steps grow by 29 %, from 0.0007 ms to just under 200 s. At 1 MHz that passes both ends,
    // the shortest period of 0.004 ms and the longest of about 134 s, so the limits are compared
    // too.
    for (double ms = 0.0007; ms < 2e5; ms *= 1.29) {
      for (const Table& t : tables) {
        auto a = common::FitClock(fx, ms, t.prescalers, t.descending, 4, t.maxCount);
        auto b = common::FitClockBrute(fx, ms, t.prescalers, t.descending, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << t.maxCount;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms << " " << t.maxCount;
      }
    }
  }
}

// ---- Edits and shown values ---------------------------------------------------------------

TEST_F(Tavel14Test, OneUsePerSerialUnit) {
  f.Load();
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // Writing the field directly skips the exclusion that an edit would apply, which is how both can
  // be in use at once.
  dev().spis[0].use = true;  // both in use, as an old file could hold
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2cs[0].use);
  EXPECT_FALSE(dev().uarts[0].use);
  EXPECT_FALSE(dev().spis[0].use);
  ASSERT_GE(f.Warnings().size(), 2u);
  auto uart = std::find(f.Warnings().begin(), f.Warnings().end(), "UART0 is disabled");
  auto spi = std::find(f.Warnings().begin(), f.Warnings().end(), "SPI0 is disabled");
  ASSERT_NE(uart, f.Warnings().end());
  ASSERT_NE(spi, f.Warnings().end());
  // The order of the messages is part of the expected behaviour: UART is switched off before SPI.
  EXPECT_LT(uart, spi);
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  // UART2 shares no unit with I2C0, so switching it on must leave I2C0 in use.
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  EXPECT_TRUE(dev().uarts[2].use);
  EXPECT_TRUE(dev().i2cs[0].use);
  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  // For an edit the newest choice wins, so UART1 displaces SPI1. That differs from loading a file,
  // where SPI has priority over UART.
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  EXPECT_FALSE(dev().spis[1].use);
  EXPECT_TRUE(HasWarning("SPI1 is disabled"));
}

TEST_F(Tavel14Test, NumericEdits) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer4", "Period (ms)"}, "-5");
  EXPECT_DOUBLE_EQ(dev().timers[4].periodMs, 0.004);  // raised from 1e-8 to the shortest period
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().extClockHz, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(dev().extClockHz, 400000.0059604645);
  // Bit 0 of the address is cleared, so 0x35 becomes 0x34.
  f.Edit({"I2C interface", "I2C1", "Address (even only)"}, "0x35");
  EXPECT_EQ(dev().i2cs[1].address, 0x34);
  // A value too wide for the register ends as 1, neither cut down to 0 nor limited to 255. The
  // watch timer's 7-bit value below behaves the same way.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100");
  EXPECT_EQ(dev().wdtCount, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x80");
  EXPECT_EQ(dev().wtCount, 1);
  // Unlike the watch-dog value, the timer data is cut to its low 16 bits.
  f.Edit({"Timer/Capture/PWM", "Timer5", "TDR (CDR)"}, "0x12345");
  EXPECT_EQ(dev().timers[5].tdr, 0x2345);
  // Text that is not a number must not be taken as 0, which would have been raised to the shortest
  // period of 0.004 ms.
  f.Edit({"Timer/Capture/PWM", "Timer5", "Period (ms)"}, "fast");
  EXPECT_DOUBLE_EQ(dev().timers[5].periodMs, 1.0);
  f.Edit({"PWMout", "PWM data A"}, "0x1FFF");
  EXPECT_EQ(dev().pwmOut.data[0], 0x3FF);
  f.Edit({"PWMout", "PWM polarity"}, "Low first");
  EXPECT_TRUE(dev().pwmOut.lowFirst);
  // The 3V flags start at SPI2, so SPI2 uses entry 0 and SPI3 entry 1.
  f.Edit({"SPI interface", "SPI2", "3V I/F input"}, "Enable");
  EXPECT_TRUE(dev().spi3vInput[0]);
  f.Edit({"Timer/Capture/PWM", "Timer8", "PWM duty C (%)"}, "140");
  EXPECT_DOUBLE_EQ(dev().timers[8].dutyPercentC, 100.0);
}

TEST_F(Tavel14Test, VisibilityFollowsTheSettings) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "External");
  EXPECT_TRUE(T(3, "TDR (CDR)")->IsVisible());
  // PWM needs the internal clock. Choosing it drops the external input, locks that item and swaps
  // the TDR item for the period and PWM items.
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  EXPECT_FALSE(dev().timers[3].extInput);
  EXPECT_EQ(T(3, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(T(3, "input source")->IsEnabled());
  for (const char* item : {"PWM polarity", "PWM duty (%)", "One Shot/Repeat", "Period (ms)"})
    EXPECT_TRUE(T(3, item)->IsVisible()) << item;
  EXPECT_FALSE(T(3, "TDR (CDR)")->IsVisible());

  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Use");
  // In 16-bit mode Timer7 takes over Timer8's counter, so Timer8 is switched off and its items are
  // locked.
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "16bit");
  EXPECT_FALSE(dev().timers[8].use);
  EXPECT_EQ(T(8, "Use or not")->GetValue(), "Not use");
  EXPECT_FALSE(T(8, "Period (ms)")->IsEnabled());
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "8bit");
  EXPECT_TRUE(T(8, "Period (ms)")->IsEnabled());
  // Going back to 8 bits unlocks Timer8 but does not switch it on again; that is left to the user.
  EXPECT_FALSE(dev().timers[8].use);

  // UART3 has no synchronous mode, so a flag set from outside must be cleared by the refresh, and
  // its Operation item stays hidden.
  dev().uarts[3].sync = true;
  f.Refresh();
  EXPECT_FALSE(dev().uarts[3].sync);
  EXPECT_FALSE(f.Item({"UART interface", "UART3", "Operation"})->IsVisible());
  EXPECT_TRUE(f.Item({"UART interface", "UART1", "Operation"})->IsVisible());

  f.Edit({"System clock", "Clock source"}, "PLL");
  EXPECT_TRUE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

// ---- Generated code -----------------------------------------------------------------------

TEST_F(Tavel14Test, ClockCode) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  dev().clockSource = 2;
  dev().pllIndex = 8;
  f.Refresh();
  // The order is the point here: the PLL is enabled and must report stable before SCCR switches to
  // it, and the internal oscillator is turned off only after that switch. Otherwise the chip would
  // be left without a running clock.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("PLL clock (2.456700MHz)"), L("OSCCR |= 0x01;", "Enable subXT"),
                   L("PLLCR = 0x14;", "Set PLL frequency"), L("PLLCR |= 0x01;", "Enable PLL"),
                   L("while((PLLCR & 0x20) == 0x00);", "PLL stabilizing time"), L("SCCR = 0x03;", "Change to PLL"),
                   L("OSCCR |= 0x04;", "Disable Int. OSC"), L("OSCCR &= ~0x02;", "Disable XTAL")}));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as SXIN"));
  dev().pllIndex = 0;
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()").front(), C("PLL clock (16.384001MHz)"));
}

TEST_F(Tavel14Test, PwmOutAndWatchTimerShareVector20) {
  dev().pwmOut.use = true;
  // The emergency stop goes to vector 14, which it shares with Timer7, so it sets a bit in IE2. On
  // its own it must not enable vector 20 through IE3.
  dev().pwmOut.emergencyStopInt = true;
  f.Load();
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PGINTCR = 0x04;", "enable each interrupts")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("IE2 |= 0x04;", "Enable emergency stop interrupt")));
  EXPECT_FALSE(HasLine("void PWMout_init()", L("IE3 |= 0x04;", "Enable interrupts")));
  EXPECT_EQ(f.Body("void INT_Timer7_EmergencyStop() interrupt 14", SECTION_INTERRUPTS).back(), "\t//else Timer7");

  // Shot stop and the watch timer both use vector 20. Its handler has to tell the sources apart by
  // the PGIFLAG bits, and the watch timer is what remains in the last branch.
  dev().pwmOut.shotStopInt = true;
  dev().wtUse = dev().wtInterrupt = true;
  f.Refresh();
  EXPECT_TRUE(HasLine("void PWMout_init()", L("IE3 |= 0x04;", "Enable interrupts")));
  EXPECT_EQ(f.Body("void INT_WT_PWM_ShotStop_TRIG() interrupt 20", SECTION_INTERRUPTS),
            (Lines{C("Watch timer / PWM generator OVF / Shot Stop / TRIG interrupt"), "\t// TODO: add your code here", "",
                   "\t//if (PGIFLAG & 0x08) PWM overflow", "\t//else if (PGIFLAG & 0x02) Shot Stop",
                   "\t//else if (PGIFLAG & 0x01) TRIG", "\t//else Watch timer"}));
}

TEST_F(Tavel14Test, TimerCode) {
  dev().timers[0].use = dev().timers[0].interrupt = true;
  dev().timers[0].function = 2;
  dev().timers[2].use = dev().timers[2].interrupt = true;
  f.Load();
  // The 0x08 bit remains below when Timer0 is a plain timer alone, so the other bits, 0x21, come
  // from its PWM function and from Timer2.
  EXPECT_TRUE(HasLine("void Timer012_init()", L("TINTCR = 0x29;", "interrupt enable setting")));
  EXPECT_EQ(f.Body("void INT_Timer012() interrupt 12", SECTION_INTERRUPTS).size(), 8u);
  dev().timers[0].function = 0;
  // The interrupt flag of Timer2 stays set, which shows that an unused timer adds no enable bit.
  dev().timers[2].use = false;
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer012_init()", L("TINTCR = 0x08;", "interrupt enable setting")));

  dev().timers[7].use = true;
  dev().timers[7].sixteenBit = true;
  // At 1 MHz this is 100000 clocks. The last exact fit is 32 x 3125, select 3 with count 3124
  // (0x0C34), so T7CR becomes 0x8E, T8DR 0x0C and T7DR 0x34.
  dev().timers[7].periodMs = 100.0;
  f.Refresh();
  const auto& t7 = dev().timers[7];
  EXPECT_EQ(f.Body("void Timer7_init()"),
            (Lines{C("initialize Timer7"), C("16bit timer, period = 100.000000mS"),
                   L(Fmt("T7CR = 0x%02X;", (t7.clockSelect * 4) | 0x82), "timer setting"), L("T8CR = 0xBF;", "16bit"),
                   L(Fmt("T8DR = 0x%02X;", t7.count >> 8), "period count High"),
                   L(Fmt("T7DR = 0x%02X;", t7.count & 0xFF), "period count Low"), L("T7CR |= 0x01;", "clear counter")}));

  // Timer7 must be released first, because in 16-bit mode it would switch Timer8 off again.
  dev().timers[7].use = false;
  dev().timers[8].use = true;
  dev().timers[8].function = 2;
  f.Refresh();
  // PWM alone drives no pin. An output bit is set only for a pin whose selected function is that
  // output, so the two selections below give the two bits in 0x21.
  EXPECT_TRUE(HasLine("void Timer8_init()", L("T8PCR2 = 0x00;", "enable PWM output")));
  Select("PWM8AA");
  Select("PWM8CB");
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer8_init()", L("T8PCR2 = 0x21;", "enable PWM output")));

  dev().timers[4].use = true;
  dev().timers[4].function = 1;
  dev().timers[4].interrupt = true;
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("T4CRH = 0x50;", "capture setting High")));
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("IE2 |= 0x02;", "Enable Timer3~6 interrupt")));
  EXPECT_FALSE(HasLine("void Timer3456_init()", L("//T4CRL = 0x08;", "disable Timer reload signal")));
  // Capture is triggered by an external interrupt line. It is not in use here, so the user gets a
  // warning instead of having it switched on silently.
  EXPECT_TRUE(HasWarning("Capture4 : You have to enable Ext.interrupt 14"));
  EXPECT_EQ(f.Body("void Timer3456_init()").front(), C("initialize Timer3~5"));
}

TEST_F(Tavel14Test, SerialCode) {
  dev().spis[3].use = true;
  dev().spis[3].master = true;
  dev().uarts[4].use = true;
  dev().uarts[4].txInterrupt = true;
  f.Load();
  Lines spi = f.Body("void SPI_init()");
  EXPECT_TRUE(HasLine("void SPI_init()", L("P2FSRL &= ~0x80;", "SPI3 : normal I/F input")));
  // No SPI interrupt is requested, so no line may touch IE3 at all. Searching the lines for the
  // name catches any form of the statement.
  for (const auto& line : spi) EXPECT_EQ(line.find("IE3"), std::string::npos) << line;
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPI3CR = 0xE4;", "setting")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE |= 0x04;", "enable UART interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_UART4_Tx() interrupt 2"));
}

// Several requests cannot be met with whole counts at 1 MHz: 777 Hz is about 1287.001 clocks and
// 3000 Hz is 333.33. The first pass rounds them and stores the result, and later passes must keep
// it.
TEST_F(Tavel14Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer3", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Period (ms)"}, "7.77");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer8", "PWM duty B (%)"}, "12.3");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Frequency (Hz)"}, "777");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3000");
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C0", "SCLK Freq. (Hz)"}, "12345");
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "4321");
  // Taken after the last edit, so both copies already hold the rounded values. A plain refresh,
  // and then a full reload, must reproduce them character for character.
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
