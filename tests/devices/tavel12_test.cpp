/*
 * Exercises the Tavel12 device model from its stored settings through to the C code it generates.
 * Settings arrive in three ways: direct field writes, records in a work file, and edits on a
 * property grid. A refresh then searches for the nearest register values, writes the achieved
 * periods and rates back over the requests, and regenerates the source sections and warnings. The
 * tests compare those registers, the saved records, the grid items and the generated lines with
 * worked numbers. Direct field writes need a refresh before their effect can be seen, whereas an
 * edit through the fixture brings its own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/tavel2/Tavel12.h"
#include "platform/Text.h"
#include "tests/devices/Tavel12Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds a generated statement line as the device prints it: a tab, the statement padded to 16
// columns, a tab, then the comment. "T1CR = 0x96;" has 12 characters and so gets four spaces,
// while a statement longer than 16 is kept whole and followed directly by the tab.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
// Builds a generated line that holds nothing but a comment, indented by one tab.
std::string C(const char* comment) { return Fmt("\t// %s", comment); }

// Gives each TEST_F a new device on the full LQFP pin list, so settings don't leak from one test
// to another. Tests with another pin list use plain TEST and make their own DeviceFixture.
class Tavel12Test : public ::testing::Test {
 protected:
  Tavel12Test() : f(std::make_unique<CDev_Tavel12>(), "Tavel12", "LQFP", Tavel12TestPins()) {}
  // The downcast holds because the constructor hands the fixture a CDev_Tavel12.
  CDev_Tavel12& dev() { return static_cast<CDev_Tavel12&>(f.dev()); }
  // The temporary stream is closed at the end of the statement, so the text is already in the file
  // when the next call loads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects pin function `name` on the pin that carries it.
  void Select(const char* name) {
    // Pin numbers start at 1, so a result below 1 means that no pin carries the name. ASSERT_GE
    // then leaves Select itself but not the calling test, which runs on with the failure recorded.
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Counts up to the position of the name among the pin's functions, which is the number
    // selectedFunction holds. The loop has no upper limit and relies on the name being one of that
    // pin's functions. Nothing is regenerated here, so callers refresh after their last Select.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Compares whole lines, so tabs and column padding count too. Expected lines are therefore built
  // with L or C.
  bool HasLine(const std::string& header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  // Needs the full warning text, including its prefix such as "OSC : ".
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  DeviceFixture f;
};

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Tavel12Test, NewObjectDefaultsAndSavedRecords) {
  // With clkFlag off the clock comes from the internal setting, 1 MHz by default. With it on,
  // clkFreq is used, as the next clock check shows.
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  EXPECT_TRUE(dev().IsTavel12Part());
  EXPECT_EQ(dev().vectors.size(), 23u);
  dev().clkFlag = true;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 4000000.0);  // the crystal's default
  dev().clkFlag = false;
  std::string saved = f.SavedText();
  // The external frequency is saved even while the internal clock is selected, so switching
  // sources loses nothing.
  std::string expected =
      "CLK 0 1 4000000.000000\n";
  EXPECT_NE(saved.find(expected), std::string::npos) << saved;
  std::string device =
      "ADC 0 0 0 0\nBIT 0 0 0.000000\nBUZ 0 0.000000\n";
  for (int n = 0; n < 14; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "LCD 0 0 0 0 0 0\nSIO 0 0 0 0 0 0 0 1000.000000\n";
  // The third number is 1 for Timer2 and Timer3, the two 16-bit channels, and 0 for the others.
  // The eighth is the polarity, which starts as 1 on all four timers.
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000\n", n, n >= 2 ? 1 : 0);
  device += "UART 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 0 0 0\n";
  // Keeps the subtraction below from wrapping round when the saved text is shorter than the
  // expected tail. Comparing the tail checks the order of the records and also that nothing
  // follows WT.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

// Building the grid changes stored data as well as showing it. Watch-dog and watch timer counts of
// 0 become 1, and Timer0, which has no polarity item, loses its default polarity of 1.
TEST_F(Tavel12Test, BuildingTheGridRaisesCountsAndClearsTimer0Polarity) {
  f.Load();
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("TMR0 0 0 0 0 0 1.000000 0 0 50.000000\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("WDT 0 0 1\n"), std::string::npos);
  EXPECT_NE(saved.find("WT 0 0 0 0 1\n"), std::string::npos);
}

// One file mixes valid, repeated, short and out-of-range records. Loading still succeeds, and each
// field is cut to its width, moved to a permitted choice or left as it was.
TEST_F(Tavel12Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 7 4000000.0\n"
      "ADC 1 1 1 2\nADC 0 0 0 3\n"
      "UART 0 0 0 1200.0 0 8 1\nUART 1 1 0 4800.0 2 7 2\n"
      "wt 1 1 2 3 5\n"
      "TMR7 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR1 1 0 0 0 1 2.0 300 1 150.0\n"
      "TMR2 1 0 1 0 5 3.0 70000 1 20.0\n"
      "LCD 1 0 12 3 4 20\n"
      "EXTINT20 1 1 1\nEXTINT3 1 0 7\n"
      "WDT 1 0 256\n"
      "SIO 1\n");
  // Timer3 is marked first because 7 cut to two bits, or limited to the last timer, would be 3.
  // The value surviving proves that TMR7 was skipped and not redirected.
  dev().timers[3].tdr = 0x1234;
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 4000000.0);  // clock index 7 reads as 4 MHz
  // The external frequency in the same record is also 4 MHz, so the clock value alone would not
  // show which one was used. The index confirms that 7 became 3.
  EXPECT_EQ(dev().clkMode, 3);
  EXPECT_TRUE(dev().adcUse);                            // first ADC line wins
  EXPECT_EQ(dev().adcClockIndex, 2);
  EXPECT_DOUBLE_EQ(dev().uart.baud, 4800.0);             // last UART line wins
  EXPECT_EQ(dev().uart.parity, 2);
  EXPECT_EQ(dev().uart.stopBits, 2);
  EXPECT_TRUE(dev().wtUse);                             // lower-case tag
  EXPECT_EQ(dev().wtCount, 5);
  EXPECT_EQ(dev().timers[3].tdr, 0x1234);               // TMR7 changes nothing
  EXPECT_EQ(dev().timers[1].function, 0);               // Capture is no Timer1 choice
  // Timer1 has an 8-bit register, so 300 keeps its low byte, 44. Timer2 is 16 bits wide and 70000
  // becomes 4464 below.
  EXPECT_EQ(dev().timers[1].tdr, 300 & 0xFF);
  EXPECT_DOUBLE_EQ(dev().timers[1].dutyPercent, 100.0);
  EXPECT_EQ(dev().timers[2].function, 0);               // outside the options: Timer
  EXPECT_EQ(dev().timers[2].tdr, 70000 & 0xFFFF);
  // There are ten duty and bias choices, so 12 falls outside them and the first is taken. The
  // neighbouring clock index 3 is valid and stays.
  EXPECT_EQ(dev().lcdDutyBias, 0);
  EXPECT_EQ(dev().lcdClockIndex, 3);
  EXPECT_EQ(dev().lcdBias, 0);
  EXPECT_EQ(dev().lcdContrast, 4);
  EXPECT_TRUE(dev().extInts[3].use);
  EXPECT_EQ(dev().extInts[3].edge, 0);
  EXPECT_EQ(dev().wdtCount, 1);                         // 256 cut to eight bits is 0, raised to 1
  EXPECT_TRUE(dev().sio.sioUse);                            // a short line changes only what it holds
  EXPECT_DOUBLE_EQ(dev().sio.sioBaud, 1000.0);
}

// 128 is 0x80, whose low seven bits are 0. The count may not be 0, so it is raised to 1, and the
// grid shows the corrected value.
TEST_F(Tavel12Test, WatchTimerCountFromAFileIsCutToSevenBits) {
  WriteWorkFile("WT 0 0 0 0 128\n");
  f.Load();
  EXPECT_EQ(dev().wtCount, 1);
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
}

// Features follow from the pin's name, not its number: pin 1 is renamed for each row. P92 and P93
// share a port but differ in debounce, and the extra name in "P17/X" does not disturb the port
// lookup.
TEST_F(Tavel12Test, PinFeatures) {
  struct Case {
    const char* names;
    bool pullUp, openDrain, debounce;
  };
  const Case cases[] = {
      {"P93/EINT13", true, true, true}, {"P80", true, false, false}, {"P31", true, true, false},
      {"P00", true, true, true},        {"P17/X", true, true, true}, {"P92", true, true, false},
      {"VDD", true, false, false},
  };
  for (const Case& c : cases) {
    dev().SetPinNames(1, c.names);
    EXPECT_EQ(dev().PinHasFeature(1, PIN_PULLUP), c.pullUp) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_OPEN_DRAIN), c.openDrain) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), c.debounce) << c.names;
    // A feature number beyond the three tested above is refused whatever the pin is called.
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

// ---- Property groups ----------------------------------------------------------------------

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Pins down names and order together, since other tests find items by these exact names, irregular
// capitals included.
TEST_F(Tavel12Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                           "Buzzer", "Ext. interrupt", "LCD driver", "SIO interface",
                                           "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  using V = std::vector<std::string>;
  EXPECT_EQ(g("System clock"), (V{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"), (V{"Use or not", "Interrupt", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("LCD driver"), (V{"Display", "Bias", "Contrast : VLCD", "Select bias 2R", "Duty Bias R",
                                "LCD frequency", "Frame frequency"}));
  EXPECT_EQ(g("SIO interface"), (V{"Use or not", "Interrupt", "Mode", "bit order", "Clock source", "Baudrate",
                                   "Clock edge", "Input port"}));
  EXPECT_EQ(g("UART interface"), (V{"Use or not", "Rx interrupt", "Tx interrupt", "Baudrate", "Parity",
                                    "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (V{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(g("Watch timer"), (V{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  std::vector<std::string> eints;
  for (int n = 0; n < 14; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(g("Timer/Capture/PWM"), (V{"Timer0", "Timer1", "Timer2", "Timer3"}));
  // Timer0 has an input source but no polarity, and Timer1 the reverse. The two 16-bit timers have
  // both, plus the one-shot choice.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (V{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity",
               "PWM duty (%)"}));
  V sixteen{"Use or not",     "Interrupt", "Function",     "input source", "Period (ms)",
            "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})), sixteen);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})), sixteen);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "input source"})->GetOptions(),
            (V{"Clock", "Timer1 match"}));
  EXPECT_EQ(f.Item({"LCD driver", "Duty Bias R"})->GetOptions().size(), 10u);
  // The frame frequency is a result of the other LCD settings, so it is shown but can't be edited.
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
}

// Groups and interrupt entries depend on the pins of the package. Without serial pins both serial
// groups disappear, and of the 14 external interrupts just the three whose names appear on pins
// remain.
TEST(Tavel12Groups, MissingPinsLeaveOutTheirGroups) {
  DeviceFixture f(std::make_unique<CDev_Tavel12>(), "Tavel12", "LQFP",
                  {"P00/EINT0", "P01/EINT2", "P02", "P03/EINT13", "P04", "P05", "P06", "P07", "VDD", "VSS",
                   "P10", "P11"});
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("SIO interface"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (std::vector<std::string>{"EINT0", "EINT2", "EINT13"}));
  // With SIO and UART left out, the watch-dog group moves from index 10 to index 8, so there is no
  // gap where they stood.
  EXPECT_EQ(f.grid().GetProperty(8)->GetName(), "Watch-dog timer");
}

// Loads and builds by hand, without f.Load, so that the items show what the builders make of the
// stored values before any refresh has searched and replaced them.
TEST_F(Tavel12Test, StoredValuesShownByTheBuilders) {
  WriteWorkFile("TMR0 0 0 0 0 1 0.0 0 1 50.0\nTMR2 0 0 1 0 1 1.0 0 1 50.0\nLCD 0 0 12 0 0 0\n");
  dev().LoadProject();
  CPropertyGrid grid;
  dev().BuildClockProperties(&grid);
  dev().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer0", "Function"})->GetValue(), "Capture");
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer2", "Function"})->GetValue(), "Capture");
  // A period of 0 has no frequency, since 1000 / 0 is undefined. The item shows 1.000000 for it.
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"})->GetValue(), "1.000000");
  EXPECT_EQ(grid.FindPath({"LCD driver", "Duty Bias R"})->GetValue(), "1/8, 1/4, 60k");
  EXPECT_EQ(grid.FindPath({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(dev().wdtCount, 1);
  // The record sets polarity 1, so the cleared flag comes from building Timer0's items, not from
  // the file.
  EXPECT_FALSE(dev().timers[0].polarityHigh);
}

// ---- Searches -----------------------------------------------------------------------------

void SetClock(CDev_Tavel12& d, double fx) {
  d.clkFlag = true;
  d.clkFreq = fx;
}

// The BIT period is 2 x 2^k / fx, so at 1 MHz k = 7 gives 256 us. The buzzer frequency is fx / (2
// x code x (count + 1)): code 32 with count 7 gives 1e6 / 512 = 1953.125 Hz. Requests beyond
// either end take the nearest reachable value.
TEST_F(Tavel12Test, SmallBlockSearches) {
  struct Case {
    double fx, bitMs;
    int k;
    double bitAchieved;
    double buzHz;
    int code, count;
    double buzAchieved;
  };
  const Case cases[] = {
      {1e6, 1.0, 7, 0.256, 2000.0, 32, 7, 1953.125},      // BIT high bound
      {1e6, 0.0, 0, 0.002, 0.0, 256, 255, 7.62939453125}, // both low bounds
      {1e6, 0.006, 2, 0.008, 1e6, 32, 0, 15625.0},        // BIT tie: the later k wins; buzzer high bound
      // 61 Hz falls below the /32 range; its nearest, fx/(128 x 128), is also fx/(64 x 256) and
      // is stored in that form, the one the next refresh finds.
      {1e6, 0.004, 1, 0.004, 61.0, 32, 255, 1e6 / 16384},
  };
  for (const Case& c : cases) {
    SetClock(dev(), c.fx);
    dev().bitPeriodMs = c.bitMs;
    dev().buzzer.buzFrequencyHz = c.buzHz;
    // Passing no grid runs the searches and stores their results without showing them anywhere.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().bitMultiplierIndex, c.k) << c.bitMs;
    EXPECT_DOUBLE_EQ(dev().bitPeriodMs, c.bitAchieved);
    EXPECT_EQ(dev().buzzer.buzPrescaler, c.code) << c.buzHz;
    EXPECT_EQ(dev().buzzer.buzCount, c.count);
    EXPECT_DOUBLE_EQ(dev().buzzer.buzFrequencyHz, c.buzAchieved);
    // The achieved values have now replaced the requests. Searching again from them has to give
    // the same registers, or settings would drift at every refresh.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().buzzer.buzPrescaler, c.code);
    EXPECT_EQ(dev().buzzer.buzCount, c.count);
  }
}

// SIO runs at fx / (4 x (n + 1)), with n no lower than 3, so 8 MHz tops out at 500000. UART runs
// at fx / (16 x (k + 1)), or twice that at double speed. At 1 MHz a request of 9600 takes double
// speed with k = 12, giving 9615.38, because normal speed gets no nearer than 8928.57.
TEST_F(Tavel12Test, RateSearches) {
  struct Case {
    double fx, sio;
    int n;
    double sioAchieved, uart;
    int k, dbl;
    double uartAchieved;
  };
  const Case cases[] = {
      {1e6, 1000.0, 249, 1000.0, 9600.0, 12, 1, 1e6 * 2 / (16.0 * 13)},
      {1e6, 9600.0, 25, 1e6 / (4.0 * 26), 1.0, 255, 0, 1e6 / (16.0 * 256)},
      {8e6, 1e9, 3, 500000.0, 9600.0, 51, 0, 8e6 / (16.0 * 52)},  // double/normal speed tie: normal wins
  };
  for (const Case& c : cases) {
    SetClock(dev(), c.fx);
    dev().sio.sioBaud = c.sio;
    dev().uart.baud = c.uart;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().sio.sioPrescaler, c.n) << c.sio;
    EXPECT_DOUBLE_EQ(dev().sio.sioBaud, c.sioAchieved);
    EXPECT_EQ(dev().uart.baudValue, c.k) << c.uart;
    EXPECT_EQ(dev().uart.doubleSpeed, c.dbl);
    EXPECT_DOUBLE_EQ(dev().uart.baud, c.uartAchieved);
  }
  // Confirms the six-decimal text of this rate, which reappears in the expected SIO code.
  EXPECT_EQ(Fmt("%.6lf", 1e6 / (4.0 * 26)), "9615.384615");
}

TEST_F(Tavel12Test, TimerSearches) {
  struct Case {
    int timer, function;
    double fx, periodMs, duty;
    int clockSelect, count, dutyCount;
    double achievedMs, achievedDuty;
  };
  // Timer0 PWM always spans 256 counts, so just the prescaler is searched, and duty count 127 is
  // 128 / 256. Timer1 PWM has two registers, one for each part of the period. For 25 % of 1 ms,
  // prescaler 2 would need 375 counts in one part, too many for eight bits. Prescaler 4 gives 187
  // + 63 = 250 counts, hence registers 186 and 62 and a duty of 63 / 250 = 25.2 %.
  const Case cases[] = {
      {0, 0, 1e6, 1.0, 50, 2, 124, -1, 1.0, 50},          // prescaler 4 x 250 and 8 x 125 tie: 8 wins
      {0, 0, 1e6, 10.0, 50, 4, 77, -1, 9.984, 50},
      {0, 0, 1e6, 1e-9, 50, 0, 3, -1, 0.008, 50},         // low bound
      {0, 0, 1e6, 1e9, 50, 6, 255, -1, 524.288, 50},      // high bound
      {0, 2, 1e6, 1.0, 50, 1, 255, 127, 1.024, 50},
      {0, 2, 1e6, 1.0, 0, 1, 255, 3, 1.024, 1.5625},      // 0 % keeps duty count 3
      {1, 0, 1e6, 1.0, 50, 2, 249, -1, 1.0, 50},
      {1, 2, 1e6, 1.0, 50, 1, 249, 249, 1.0, 50},
      {1, 2, 1e6, 1.0, 25, 2, 186, 62, 1.0, 25.2},
      // 80 % of 100 counts is reachable exactly: 80 counts, not the 79 that truncation gives
      // (and that would shrink again at every refresh).
      {1, 2, 1e6, 0.1, 80, 0, 19, 79, 0.1, 80},
      {2, 0, 1e6, 1.0, 50, 6, 999, -1, 1.0, 50},
      {2, 0, 1e6, 100.0, 50, 5, 49999, -1, 100.0, 50},    // prescalers 4 and 2 tie: 2 wins
      {2, 0, 1e6, 1e12, 50, 0, 65535, -1, 134217.728, 50},
      {2, 0, 1e6, 1e-9, 50, 6, 3, -1, 0.004, 50},
      {2, 2, 1e6, 1.0, 50, 6, 999, 499, 1.0, 50},
      {3, 2, 1e6, 1.0, 0, 6, 999, 3, 1.0, 0.4},
  };
  for (const Case& c : cases) {
    // Adds the row's inputs to any failure message, since all rows share the same checks.
    SCOPED_TRACE(Fmt("Timer%d function %d %g ms %g %%", c.timer, c.function, c.periodMs, c.duty));
    common::TimerChannel& t = dev().timers[c.timer];
    t.function = c.function;
    t.periodMs = c.periodMs;
    t.dutyPercent = c.duty;
    // The clock has to be in place before the refresh, as the searches count in its periods.
    SetClock(dev(), c.fx);
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, c.clockSelect);
    EXPECT_EQ(t.count, c.count);
    if (c.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9);
    EXPECT_NEAR(t.dutyPercent, c.achievedDuty, 1e-9);
    // A second refresh finds the same registers.
    int cs = t.clockSelect, cnt = t.count, dc = t.dutyCount;
    // The period and duty now hold achieved values, so this search starts from slightly different
    // numbers than the first one did.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.clockSelect, cs);
    EXPECT_EQ(t.count, cnt);
    EXPECT_EQ(t.dutyCount, dc);
    // Rows reuse the same four channels, so each is put back to its defaults. A default channel
    // doesn't know which timer it belongs to, so the width flag has to be set again for Timer2 and
    // Timer3.
    t = common::TimerChannel{};
    t.sixteenBit = c.timer >= 2;
  }
}

// With the Timer1 match as input, one count of Timer3 lasts one Timer1 period. 10 ms over 1 ms is
// ten matches, so the register is 9, and clock select 7 chooses that input.
TEST_F(Tavel12Test, Timer3CountsTimer1Matches) {
  dev().timers[1].periodMs = 1.0;
  dev().timers[3].extInput = true;
  dev().timers[3].periodMs = 10.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().timers[3].clockSelect, 7);
  EXPECT_EQ(dev().timers[3].count, 9);
  EXPECT_DOUBLE_EQ(dev().timers[3].periodMs, 10.0);
  // Once Timer1 itself counts an external signal its period is unknown, so no count can be worked
  // out for Timer3 and the entered tdr is used as it is.
  dev().timers[1].extInput = true;
  dev().timers[3].tdr = 0x1234;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().timers[3].count, 0x1234);
}

// The frame rate is derived from the watch timer's clock choice as well as the LCD's own settings.
// The second set of choices divides 1 MHz by 8192 in total, which gives 122.0703125 Hz.
TEST_F(Tavel12Test, LcdFrameFrequency) {
  dev().UpdatePropertyValues(nullptr);
  EXPECT_DOUBLE_EQ(dev().lcdFrameHz, 16.0);
  dev().wtClockIndex = 1;
  dev().lcdClockIndex = 3;
  dev().lcdDutyBias = 9;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_DOUBLE_EQ(dev().lcdFrameHz, 122.0703125);
}

// ---- Edits and shown values ---------------------------------------------------------------

TEST_F(Tavel12Test, NumericEdits) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  // External frequencies are limited to 1 to 12 MHz. The item is updated too, so it shows the
  // limit and not the typed text.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 1000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "1.000000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "fast");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);

  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "-5");
  EXPECT_DOUBLE_EQ(dev().timers[0].dutyPercent, 0.0);
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150");
  EXPECT_DOUBLE_EQ(dev().timers[1].dutyPercent, 100.0);

  // Text that is not a number leaves the stored request alone.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "12.5");
  // "nan" and "inf" are included because the C library's number parsing accepts them, so finding a
  // number isn't enough: it must also be finite.
  for (const char* text : {"", "abc", "nan", "inf", "-"}) {
    f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, text);
    EXPECT_DOUBLE_EQ(dev().timers[2].periodMs, 12.5) << text;
    // Frequency has no stored field of its own. An edit to it is turned into a period, so the
    // check is on periodMs again.
    f.Edit({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"}, text);
    EXPECT_DOUBLE_EQ(dev().timers[2].periodMs, 12.5) << text;
    f.Edit({"UART interface", "Baudrate"}, text);
    // This is the rate the first refresh reached from 9600 at 1 MHz. It is still exact at 12 MHz,
    // because 12e6 / (16 x 78) is the same number, so the clock edits above did not shift it.
    EXPECT_DOUBLE_EQ(dev().uart.baud, 1e6 * 2 / (16.0 * 13)) << text;
  }

  // The pointer to member lets one loop check fields that belong to different groups.
  struct Hex {
    const char* group;
    const char* item;
    const char* text;
    int CDev_Tavel12::*field;
    int expected;
  };
  // Values are cut to the register's width first and then raised from 0 to 1: 0x1FF becomes 0xFF,
  // while 0x100 becomes 0 and then 1. The order matters, since raising first would let 0x100 end
  // as 0. The contrast item differs in being decimal: 20 is binary 10100 and its low bits leave 4,
  // whereas hex 20 would leave 0.
  const Hex hex[] = {
      {"Watch-dog timer", "WDTR (8bit Hex)", "1FF", &CDev_Tavel12::wdtCount, 0xFF},
      {"Watch-dog timer", "WDTR (8bit Hex)", "100", &CDev_Tavel12::wdtCount, 1},
      {"Watch-dog timer", "WDTR (8bit Hex)", "zz", &CDev_Tavel12::wdtCount, 1},
      {"Watch timer", "WTR (7bit Hex)", "80", &CDev_Tavel12::wtCount, 1},
      {"Watch timer", "WTR (7bit Hex)", "7f", &CDev_Tavel12::wtCount, 0x7F},
      {"LCD driver", "Contrast : VLCD", "20", &CDev_Tavel12::lcdContrast, 4},
  };
  for (const Hex& h : hex) {
    f.Edit({h.group, h.item}, h.text);
    EXPECT_EQ(dev().*h.field, h.expected) << h.item << " " << h.text;
  }
}

TEST_F(Tavel12Test, TimerPeriodOfZero) {
  f.Load();
  CDev_Tavel12& d = dev();
  // The edit's own stand-in is stored, then the search raises it to its lower bound.
  d.timers[2].periodMs = 5.0;
  CGridProperty* item = f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"});
  item->SetValue("0");
  // Without the refresh the stored value is the edit's stand-in.
  SetFrameHooks({[] {}, {}, {}});
  // The empty hook installed above keeps this call from refreshing. From here on the test has to
  // call UpdatePropertyValues itself.
  d.OnPropertyChanged(item);
  // The constant is a float widened to double, which is why it is not exactly 1e-8. Both exact
  // comparisons depend on that.
  EXPECT_EQ(d.timers[2].periodMs, static_cast<double>(1e-8f));
  EXPECT_EQ(d.timers[2].periodMs, 9.99999993922529e-9);
  d.UpdatePropertyValues(nullptr);
  // Four counts of 1 us, the shortest period of Timer2 at 1 MHz. Timer0's fastest prescaler is 2,
  // so its shortest period below is twice as long.
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 0.004);
  // A period of 0 from a file takes the refresh's stand-in before the search.
  d.timers[0].periodMs = 0.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_DOUBLE_EQ(d.timers[0].periodMs, 0.008);
}

// Items that don't apply are hidden and not removed, so f.Item still finds them and their
// visibility can be checked.
TEST_F(Tavel12Test, VisibilityFollowsTheSettings) {
  f.Load();
  EXPECT_FALSE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  f.Edit({"LCD driver", "Bias"}, "Capacitor");
  EXPECT_TRUE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  EXPECT_TRUE(f.Item({"SIO interface", "Baudrate"})->IsVisible());
  f.Edit({"SIO interface", "Clock source"}, "SCK input");
  EXPECT_FALSE(f.Item({"SIO interface", "Baudrate"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());

  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "External");
  // With an external input there is no known clock to turn into a period, so the raw register
  // value takes the place of the period item.
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  // PWM needs the internal clock, so choosing it resets the input source as well as locking it.
  // The stored flag and the shown text must change together.
  EXPECT_FALSE(dev().timers[0].extInput);
  CGridProperty* input = f.Item({"Timer/Capture/PWM", "Timer0", "input source"});
  EXPECT_EQ(input->GetValue(), "Clock");
  EXPECT_FALSE(input->IsEnabled());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"})->IsVisible());

  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "Timer1 match");
  // Unlike an external pin, a Timer1 match comes at a known rate, so Timer3 keeps its period item
  // and needs no raw count.
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer3", "Period (ms)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "One Shot/Repeat"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "One Shot/Repeat"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer2", "One Shot/Repeat"}, "Repeat");
  EXPECT_EQ(dev().pwmMode[2], 1);
}

TEST_F(Tavel12Test, EmptyCommentKeepsTheOldOne) {
  f.Load();
  dev().SetPinComment(1, "keep me");
  // The comment was set on the device and not through the grid, so a refresh is needed before the
  // item shows it.
  f.Refresh();
  // The item name pads the pin number to three columns, so pin 1 is "#1   : P00/EINT0".
  CGridProperty* c = f.Item({"I/O ports", "P0 :", Fmt("#%-3d : %s", 1, "P00/EINT0"), "Comment"});
  EXPECT_EQ(c->GetValue(), "keep me");
  // Clearing the text does not delete a pin comment. It can be replaced but not emptied from the
  // grid.
  f.Edit(c, "");
  EXPECT_STREQ(dev().GetPin(1)->comment, "keep me");
  f.Edit(c, "new");
  EXPECT_STREQ(dev().GetPin(1)->comment, "new");
}

// ---- Generated code -----------------------------------------------------------------------

TEST_F(Tavel12Test, ClockInit) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  struct Case {
    const char* freq;
    const char* line;
  };
  for (const Case& c : {Case{"4.0", "OSCCR = 0x18;"}, Case{"0.5", "OSCCR = 0x00;"}, Case{"2.0", "OSCCR = 0x10;"}}) {
    f.Edit({"System clock", "Int. Freq. (MHz)"}, c.freq);
    auto body = f.Body("void clock_init()");
    ASSERT_EQ(body.size(), 3u);
    EXPECT_EQ(body[1], L(c.line, "Set Int. OSC"));
    EXPECT_EQ(body[2], L("SCCR = 0x00;", "Use Int. OSC"));
  }
  f.Edit({"System clock", "Clock source"}, "External");
  // The order is what makes the generated code work: both oscillators run, the basic interval
  // timer measures the settling time, the clock is switched, and then the internal oscillator is
  // stopped. Stopping it earlier would remove the clock the chip is still running on.
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("external clock"), L("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"),
                                      L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                                      L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                                      L("SCCR = 0x01;", "Change to Ext. OSC"), L("OSCCR |= 0x04;", "Disable Int. OSC")}));
  // The code is generated even though the pins are not set up for a crystal. The missing pin
  // choices are reported as warnings.
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
}

// A direction bit of 1 is an output, so making P00 an input turns P0IO from 0xFF into 0xFE.
// Settings are written to the pins before Load and must survive it.
TEST_F(Tavel12Test, PortInit) {
  for (int pin : {73, 74}) {  // P90, P91
    dev().GetPin(pin)->direction = 1;
    dev().GetPin(pin)->pullUp = 1;
  }
  dev().GetPin(76)->debounce = 1;  // P93
  dev().GetPin(75)->debounce = 1;  // P92: no debounce bit of its own
  dev().GetPin(1)->direction = 0;  // P00 input
  f.Load();
  const std::string h = "void port_init()";
  EXPECT_EQ(f.Body(h)[0], C("initialize ports"));
  EXPECT_TRUE(HasLine(h, L("P0IO = 0xFE;", "direction")));
  // One debounce register gathers pins of several ports, and P93 has bit 3 of it. P92 has no such
  // bit, so its debounce setting leaves no trace here.
  EXPECT_TRUE(HasLine(h, L("P0DB = 0x08;", "debounce : P93, 30, 01, 00")));
  // Bits 0 and 1 stay clear in P9IO and P9PU although P90 and P91 were made outputs with pull-ups
  // above. P9IO has the same 0x0C when the package has no port 9 pins.
  EXPECT_TRUE(HasLine(h, L("P9IO = 0x0C;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P9PU = 0x00;", "pullup")));
  EXPECT_TRUE(HasLine(h, L("P9FSR = 0x03;", "P9")));
  EXPECT_TRUE(HasLine(h, L("P9   = 0x00;", "port initial value")));
  EXPECT_TRUE(HasLine(h, L("P6OD = 0x00;", "open drain")));
  EXPECT_FALSE(HasLine(h, L("P7OD = 0x00;", "open drain")));
  EXPECT_FALSE(HasLine(h, L("P8OD = 0x00;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P1DB = 0x00;", "debounce : P17 ~ P10")));
  EXPECT_TRUE(HasLine(h, C("Set port functions")));

  Select("SCK");
  Select("TxD");
  Select("BUZo");
  Select("AN5");
  Select("AN3");
  Select("COM1");
  Select("SEG6");
  f.Refresh();
  // Function bits of ports 3 and 0 share this register, so choices on pins of different ports end
  // up in one write.
  EXPECT_TRUE(HasLine(h, L("P03FSR = 0x83;", "P33~30, P07, 05~03")));
  EXPECT_TRUE(HasLine(h, L("P1FSR = 0x02;", "P13~10")));
  EXPECT_TRUE(HasLine(h, L("P2FSR = 0x80;", "P27~20")));
  EXPECT_TRUE(HasLine(h, L("P4FSR = 0x80;", "P47~40")));
  EXPECT_TRUE(HasLine(h, L("P8FSR = 0x20;", "P87~80")));
}

// Pins a small package does not bring out still have port bits, and those are set to output. All
// eight P0 pins are made inputs here to tell the two cases apart: P0IO is 0x00 and P1IO is 0xFF.
TEST(Tavel12Ports, PortsWithoutPinsAreOutputs) {
  DeviceFixture f(std::make_unique<CDev_Tavel12>(), "Tavel12", "SOP",
                  {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07", "VDD", "VSS"});
  for (int pin = 1; pin <= 8; ++pin) f.dev().GetPin(pin)->direction = 0;
  f.Load();
  auto body = f.Body("void port_init()");
  auto has = [&](const std::string& l) { return std::find(body.begin(), body.end(), l) != body.end(); };
  EXPECT_TRUE(has(L("P0IO = 0x00;", "direction")));
  EXPECT_TRUE(has(L("P1IO = 0xFF;", "direction")));
  EXPECT_TRUE(has(L("P9IO = 0x0C;", "direction")));
}

TEST_F(Tavel12Test, ExternalInterrupts) {
  f.Load();
  dev().extInts[9].use = true;
  dev().extInts[11].use = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (std::vector<std::string>{C("initialize external interrupt"),
                                      L("EIPOL0 = 0x00;", "set polarity : Ext.INT.13, 12, 10, 8"),
                                      L("EIPOL1L = 0x00;", "set polarity : Ext.INT.3~0"),
                                      L("EIPOL1H = 0x00;", "set polarity : Ext.INT.7~4")}));
  dev().extInts[8] = {true, false, 2};
  // Each interrupt has two polarity bits. Number 3 has the top pair of EIPOL1L, and edge choice 1
  // is written as binary 10, giving 0x80. The interrupt flag is off, so no IE line follows.
  dev().extInts[3] = {true, false, 1};
  f.Refresh();
  const std::string h = "void ExINT_init()";
  EXPECT_TRUE(HasLine(h, L("EIPOL0 = 0x00;", "set polarity : Ext.INT.13, 12, 10, 8")));
  EXPECT_TRUE(HasLine(h, L("EIPOL1L = 0x80;", "set polarity : Ext.INT.3~0")));
  EXPECT_FALSE(HasLine(h, L("IE |= 0x20;", "Enable Ext.INT.0~7")));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT8'"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT3'"));

  dev().extInts[13] = {true, true, 1};
  // Edge choice 2 is written as binary 11. Number 5 has bits 3 and 2 of EIPOL1H, which gives 0x0C.
  dev().extInts[5] = {true, true, 2};
  Select("EINT13");
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("EIPOL0 = 0x80;", "set polarity : Ext.INT.13, 12, 10, 8")));
  EXPECT_TRUE(HasLine(h, L("EIPOL1H = 0x0C;", "set polarity : Ext.INT.7~4")));
  EXPECT_TRUE(HasLine(h, L("IE |= 0x08;", "Enable Ext.INT.13")));
  // Interrupts 0 to 7 share one enable bit and one service function, while 13 has its own of each.
  EXPECT_TRUE(HasLine(h, L("IE |= 0x20;", "Enable Ext.INT.0~7")));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT13'"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext13() interrupt 3"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext0_7() interrupt 5"));
}

// The LCD setup is written even while the display is off, unlike the ADC, whose functions appear
// once it is in use.
TEST_F(Tavel12Test, LcdAlwaysWritten) {
  f.Load();
  EXPECT_EQ(f.Body("void LCD_init()"),
            (std::vector<std::string>{C("initialize LCD"), C("Frame freq. = 16.000000Hz"),
                                      L("LCDCRH = 0x00;", "LCD control High"), L("LCDCRL = 0x00;", "LCD control Low"),
                                      L("LCDCCR = 0x00;", "LCD Contrast control")}));
  f.Edit({"LCD driver", "Display"}, "ON");
  f.Edit({"LCD driver", "Bias"}, "Capacitor");
  f.Edit({"LCD driver", "Duty Bias R"}, "Static");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 32");
  EXPECT_TRUE(HasLine("void LCD_init()", L("LCDCRH = 0x05;", "LCD control High")));
  EXPECT_TRUE(HasLine("void LCD_init()", L("LCDCRL = 0x27;", "LCD control Low")));
}

// ADC_read and ADC_start are generated for the user's own code to call. The generated main calls
// just the initialisation.
TEST_F(Tavel12Test, AdcServiceFunctionsAreNotCalled) {
  f.Load();
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ADC_init()"));
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/4");
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRL = 0x80;", "setting")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRH = 0x02;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasLine("void ADC_start(unsigned char ch)", L("ADCCRL |= 0x40;", "start ADC")));
  std::string main = f.Text(SECTION_MAIN);
  EXPECT_NE(main.find("ADC_init();"), std::string::npos);
  EXPECT_EQ(main.find("ADC_read"), std::string::npos);
  EXPECT_EQ(main.find("ADC_start"), std::string::npos);
}

// Ties register bytes to the search results. Timer0's 0x7C is 124, so 125 counts of 8 us make 1
// ms.
TEST_F(Tavel12Test, TimerCode) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  // Capture is triggered through an external interrupt, so each capturing timer names the one it
  // depends on: 10 for Timer0 and 13 for Timer3.
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C("8bit capture, period = 1.000000mS"),
                                      L("T0CR = 0xA4;", "capture setting"), L("T0DR = 0x7C;", "period count"),
                                      L("T0CR |= 0x01;", "clear counter")}));

  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Capture");
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 13"));

  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM polarity"}, "Low first");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Interrupt"}, "Enable");
  // 16-bit values are split over two registers: 499 is 0x01F3 for the duty and 999 is 0x03E7 for
  // the period. The counter is enabled last, after all of its registers are loaded.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (std::vector<std::string>{C("initialize Timer2"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                                      C("    PWM duty = 50.000000%"),
                                      L("T2CRH = 0x20;", "PWM setting High, 1 shot mode"),
                                      L("T2CRL = 0xC4;", "PWM setting Low"), L("T2BDRH = 0x01;", "duty High"),
                                      L("T2BDRL = 0xF3;", "duty Low"), L("T2ADRH = 0x03;", "period count High"),
                                      L("T2ADRL = 0xE7;", "period count Low"),
                                      L("IE2 |= 0x08;", "Enable Timer2 interrupt"),
                                      L("T2CRH |= 0x80;", "enable counter")}));
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM polarity"}, "High first");
  // Polarity is bit 2 of T2CRL: set for low first, clear for high first.
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CRL = 0xC0;", "PWM setting Low")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer2() interrupt 15"));

  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "Timer");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "External");
  EXPECT_TRUE(HasWarning("Timer2 : Select pin function as EC2"));
  // This statement is generated commented out, as an alternative edge choice the user can enable.
  EXPECT_TRUE(HasLine("void Timer2_init()", L("//T2CRL |= 0x02;", "select EC2 rising edge")));
  EXPECT_TRUE(HasLine("void Timer2_init()", C("16bit timer, use external input EC2")));

  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  // At 50 % both parts of the period are 250 counts of 2 us, so both registers hold 249, or 0xF9.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (std::vector<std::string>{C("initialize Timer1"), C("8bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                                      C("    PWM duty = 50.000000%"), L("T1DRL = 0xF9;", "1st period count"),
                                      L("T1DRH = 0xF9;", "2nd period count"), L("CARCR = 0x01;", "set PWM"),
                                      C("INT. time select = CARCR bit5~4"), L("T1CR = 0x96;", "timer setting"),
                                      L("T1CR |= 0x01;", "clear counter")}));
}

TEST_F(Tavel12Test, UartAndWatchdogCode) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  const std::string h = "void UART_init()";
  // The comment shows the achieved rate and not the requested 9600, with its decimals dropped.
  // Divider 0x0C is k = 12 at double speed.
  EXPECT_TRUE(HasLine(h, C("UART : 9615bps N 8 1")));
  EXPECT_TRUE(HasLine(h, L("UARTCR1 = 0x06;", "bit count, parity")));
  EXPECT_TRUE(HasLine(h, L("UARTCR2 |= 0x0D;", "interrupt, speed")));
  EXPECT_TRUE(HasLine(h, L("UARTCR3 = 0x00;", "stop bit")));
  EXPECT_TRUE(HasLine(h, L("UARTBD = 0x0C;", "baud rate")));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTCR = 0xC0;", "setting")));
  // A reset never returns to the program, so a service function is generated just for the
  // interrupt action.
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 21"));
  f.Edit({"Watch-dog timer", "Action"}, "Interrupt");
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 21"));
}

TEST_F(Tavel12Test, SmallBlockCode) {
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "1");
  // The requested 1 ms is beyond the longest BIT period at 1 MHz, so the code gets multiplier 7
  // and the comment states the 0.256 ms really reached.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (std::vector<std::string>{C("initialize Basic interval timer"), L("BITCR = 0x07;", "period = 0.256000mS"),
                                      L("BITCR |= 0x08;", "clear counter"),
                                      L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                                      L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 22"));

  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  EXPECT_EQ(f.Body("void BUZ_init()"),
            (std::vector<std::string>{C("initialize Buzzer"), C("Frequency (Hz) = 1953.125000"),
                                      L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x07;", "count value")}));
  EXPECT_TRUE(HasLine("void BUZ_OnOff(unsigned char On)", L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")));

  f.Edit({"SIO interface", "Use or not"}, "Use");
  f.Edit({"SIO interface", "Baudrate"}, "9600");
  f.Edit({"SIO interface", "Mode"}, "Both");
  // Prescaler 0x19 is 25, and 1e6 / (4 x 26) is the rate in the comment.
  EXPECT_EQ(f.Body("void SIO_init()"),
            (std::vector<std::string>{C("initialize SIO interface"), C("MSB 1st, 9615.384615bps"),
                                      L("SIOCR = 0x28;", "Set SIO"), L("SIOPS = 0x19;", "Set baudrate")}));
  for (const char* pin : {"SCK", "Si", "So"}) EXPECT_TRUE(HasWarning(Fmt("SIO : Select pin function as %s", pin)));
  f.Edit({"SIO interface", "bit order"}, "LSB first");
  f.Edit({"SIO interface", "Clock source"}, "SCK input");
  f.Edit({"SIO interface", "Interrupt"}, "Enable");
  // With the clock supplied on SCK there is no rate to set, so the SIOPS line disappears and the
  // comment names SCK instead.
  EXPECT_EQ(f.Body("void SIO_init()"),
            (std::vector<std::string>{C("initialize SIO interface"), C("LSB 1st, SCK"), L("SIOCR = 0xE8;", "Set SIO"),
                                      L("IE1 |= 0x20;", "enable SIO interrupt")}));
  EXPECT_EQ(f.Body("void SIO_start()"), (std::vector<std::string>{L("SIOCR |= 0x02;", "start")}));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "7F");
  // WTDR is written twice: first the 7-bit count, then the same count with the top bit set, which
  // clears the timer.
  EXPECT_EQ(f.Body("void WT_init()"),
            (std::vector<std::string>{C("initialize Watch timer"), L("WTCR = 0x8F;", "setting"),
                                      L("WTDR = 0x7F;", "set duty"), L("WTDR = 0xFF;", "clear WT")}));
}

// ---- Idempotence and round trip -------------------------------------------------------------

TEST_F(Tavel12Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "83");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "0.1");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "60");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer3", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Period (ms)"}, "7.77");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"SIO interface", "Use or not"}, "Use");
  f.Edit({"SIO interface", "Baudrate"}, "3333");
  // Taken after the last edit, so both texts already describe achieved values.
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Reals are saved with six decimals, so reopened values can differ slightly from those in
  // memory. The searches must still settle on the same registers and text.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
