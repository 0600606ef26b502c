/*
 * Checks the Tavel15 device from saved project records to the C code generated for it. Each test
 * puts settings into the device by writing a work file, setting fields directly or editing the
 * property grid. It then runs a load, a refresh or just UpdatePropertyValues, and compares fields,
 * grid items, warnings or generated lines. Field changes reach the generated text only through
 * f.Load(), f.Refresh() or f.Edit(), so one of these must come between a change and its check.
 * Generated code is compared as exact text, so spacing and line order count as well as register
 * values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/tavel3/Tavel15.h"
#include "platform/Text.h"
#include "tests/devices/Tavel15Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds an expected line with the statement padded to 16 columns, so "SCCR = 0x00;" (12
// characters) gets four spaces before the tab. A longer statement is not cut and just pushes its
// comment to the right. Changing this format breaks nearly every check of generated code at once.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

// GoogleTest builds a new object of this class for each test, so every test starts from a fresh
// device with default settings and nothing set in one test carries into the next.
class Tavel15Test : public ::testing::Test {
 protected:
  Tavel15Test() : f(std::make_unique<CDev_Tavel15>(), "Tavel15", "SOP", Tavel15TestPins()) {}
  // The cast is valid because the constructor above hands the fixture a CDev_Tavel15. A test that
  // needs another pin list builds its own DeviceFixture instead.
  CDev_Tavel15& dev() { return static_cast<CDev_Tavel15&>(f.dev()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following LoadProject() reads it. Opening it also drops whatever the work file held before.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Chooses a pin function by its name: finds the pin that offers it, then counts through that
  // pin's names until the same one comes up and stores its index. The name must be spelled as in
  // the pin list, since the loop ends only on a match. A failed ASSERT leaves just this helper;
  // the calling test goes on.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Matches a whole line of one function body, tabs and trailing comment included. A line with the
  // right register value but a different comment does not count.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  // Compares the full warning text, not a part of it. An EXPECT_FALSE on this helper therefore
  // also passes when the wording differs, so the same text should be seen to match elsewhere.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  CGridProperty* T(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Keeps the grid's own order, so a comparison with this list checks the sequence of the items as
// well as their presence.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Tavel15Test, DefaultsAndSavedRecords) {
  // The 1 MHz comes from clock mode 5, not from the 8000000 in the CLK record below. That number
  // is the external frequency, which is saved even while the leading 0 selects the internal clock.
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  ASSERT_EQ(dev().vectors.size(), 23u);
  EXPECT_STREQ(dev().vectors[7].routineName, "");
  // The position in this table is the interrupt number that the generated routines use: entry 8
  // appears later as "interrupt 8" for I2C, and entry 20 as "interrupt 20" for the watch timer.
  EXPECT_STREQ(dev().vectors[8].routineName, "INT_I2C()");
  EXPECT_STREQ(dev().vectors[11].routineName, "INT_Ext1()");
  EXPECT_STREQ(dev().vectors[20].routineName, "INT_WT()");
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 5 8000000.000000\n"), std::string::npos) << saved;
  // The device's own records are expected at the end of the file, in this fixed order and number
  // format. What precedes them is left out of the comparison, apart from the CLK line checked
  // above.
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 0.000000\n";
  for (int n = 0; n < 13; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.000000 10000.000000\n";
  for (int n = 0; n < 3; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000 50.000000 50.000000\n", n, n == 0 ? 0 : 1);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 0 0 0\n";
  // Must stop the test here if the file is too short: the sizes are unsigned, so the subtraction
  // in the next line would wrap round to a huge start position.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  // Save, load, save gives the same file.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), saved);
}

// Loads one file that mixes good values with repeated lines, unknown indices, unreadable text and
// numbers out of range. A choice out of range falls back to 0, a count is cut to its register
// width, and the UART bit counts are held at their limits.
TEST_F(Tavel15Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 1 0 12000000.0\n"
      "ADC 1 1 0 16 2\nADC 0 0 1 1 3\n"
      "I2C 1 0 0 4 6 30.0 20000.0\nI2C 1 1 1 0 abc 150.0 50000.0\n"
      "EXTINT13 1 1 1\nEXTINT12 1 0 2\nEXTINT3 1 1 9\n"
      "wt 1 1 2 7 200\n"
      "WDT 1 1 300\n"
      "TMR3 1 1 1 1 1 5.0 9 1 10.0 1 1\n"
      "TMR0 1 0 0 0 2 2.0 0 1 50.0 1 2\n"
      "TMR2 1 0 1 5 7 3.0 70000 0 -5.0 1 2\n"
      "UART 1 1 1 1 4800.0 5 12 0\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 12000000.0);
  EXPECT_TRUE(dev().adc.use);                       // the first ADC line stands
  // The first ADC line asks for trigger 16, which is no valid choice and becomes 0, while its
  // sampling value 2 is kept. The second line would have given 1 and 3.
  EXPECT_EQ(dev().adc.trigger, 0);
  EXPECT_EQ(dev().adc.sampling, 2);
  EXPECT_TRUE(dev().i2c.i2cInterrupt);                // the last I2C line stands, as far as it reads
  // The second I2C line is read up to "abc". Its address 0 therefore replaces the earlier 4, while
  // address 1 and the high duty keep the 6 and 30.0 from the first line.
  EXPECT_EQ(dev().i2c.i2cAddress0, 0);
  EXPECT_EQ(dev().i2c.i2cAddress1, 6);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 30.0);
  EXPECT_TRUE(dev().extInts[12].use);
  EXPECT_FALSE(dev().extInts[12].interrupt);
  EXPECT_EQ(dev().extInts[12].detection, 2);
  // Detection 9 is not a valid choice and becomes 0. The EXTINT13 line in the same file has no
  // entry to go to, as the interrupts run from 0 to 12.
  EXPECT_EQ(dev().extInts[3].detection, 0);
  EXPECT_TRUE(dev().wt.use);                        // the lower-case tag is the WT record
  EXPECT_EQ(dev().wt.period, 2);
  EXPECT_EQ(dev().wt.clock, 0);
  // 200 is 0xC8, and without its top bit it is 0x48. The watchdog count below keeps eight bits, so
  // 300 (0x12C) becomes 0x2C.
  EXPECT_EQ(dev().wt.count, 0x48);                  // seven bits of 200
  EXPECT_EQ(dev().wdt.count, 0x2C);
  EXPECT_EQ(dev().timers[0].function, 0);          // PWM is no Timer0 choice
  EXPECT_EQ(dev().timers[2].function, 0);
  EXPECT_EQ(dev().timers[2].inputSource, 0);
  // Only the low 16 bits stay, so 70000 becomes 4464. The duty of -5 in the same record is raised
  // to 0.
  EXPECT_EQ(dev().timers[2].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(dev().timers[2].pwmDuty, 0.0);
  EXPECT_FALSE(dev().timers[1].use);               // TMR3 changes nothing
  // Parity 5 is an invalid choice and returns to 0, whereas the two counts move to the nearest
  // limit: 12 data bits become 9 and 0 stop bits become 1.
  EXPECT_EQ(dev().uart.parity, 0);
  EXPECT_EQ(dev().uart.dataBits, 9);
  EXPECT_EQ(dev().uart.stopBits, 1);
  for (int n = 0; n < 12; ++n) {
    // Interrupt 3 is skipped because the file does switch it on; only its detection was replaced.
    // Interrupt 12 is also in use and lies beyond the loop's end.
    if (n != 3) {
      EXPECT_FALSE(dev().extInts[n].use) << n;
    }
  }
}

// The two record tags differ by one letter. With only a WDT line in the file, the watch timer must
// stay off, which fails if the tags are matched loosely.
TEST_F(Tavel15Test, WatchTimerRecordIsNotTheWatchdogOne) {
  WriteWorkFile("WDT 1 1 5\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_FALSE(dev().wt.use);
  EXPECT_TRUE(dev().wdt.use);
}

// Each row gives a CLK line, the mode kept from it and the resulting clock. Modes 9 and -1 fall
// back to 5, which is 1 MHz, while 0 and 8 are the valid ends. With the external clock the
// frequency is held between about 400 kHz and 12 MHz. The odd lower limit is the single-precision
// value of 0.4, multiplied by a million.
TEST_F(Tavel15Test, ClockFromAFileIsMadeSafe) {
  struct Case {
    const char* line;
    int mode;
    double hz;
  };
  const Case cases[] = {{"CLK 0 9 8000000.0\n", 5, 1000000.0},   {"CLK 0 0 8000000.0\n", 0, 25000.0},
                        {"CLK 0 -1 8000000.0\n", 5, 1000000.0},  {"CLK 1 0 100.0\n", 0, 400000.0059604645},
                        {"CLK 1 0 9e9\n", 0, 12000000.0},        {"CLK 0 8 8000000.0\n", 8, 8000000.0}};
  for (const Case& c : cases) {
    WriteWorkFile(c.line);
    ASSERT_TRUE(dev().LoadProject());
    EXPECT_EQ(dev().clkMode, c.mode) << c.line;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.line;
  }
  dev().clkFlag = false;
  // No load happens after this, so the range check done while reading records cannot help;
  // GetSystemClock() has to fall back to 1 MHz by itself.
  dev().clkMode = 9;  // set directly
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
}

// Pull-up and open drain are offered whatever the pin is called, even for VDD. Debounce depends on
// the name: the upper-case port names P00 to P04 have it, also when followed by other functions as
// in "P00/AN0", while P05, P14 and the lower-case "p04" do not.
TEST_F(Tavel15Test, PinFeatures) {
  struct Case {
    const char* names;
    bool debounce;
  };
  const Case cases[] = {{"P05", false}, {"P03", true}, {"P00/AN0", true}, {"P04", true}, {"p04", false},
                        {"P14", false}, {"VDD", false}};
  for (const Case& c : cases) {
    dev().SetPinNames(1, c.names);
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP)) << c.names;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN)) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), c.debounce) << c.names;
    // A number that stands for no feature must give false, both above the known ones and below
    // zero.
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
    EXPECT_FALSE(dev().PinHasFeature(1, -1));
  }
}

// ---- Property groups ----------------------------------------------------------------------

TEST_F(Tavel15Test, GroupsAndItemsInOrder) {
  // The grid is filled by the load, so it must come before the first look at the groups.
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "I2C interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. Freq.", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  Lines eints;
  for (int n = 0; n < 13; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                       "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  // Timer1 and Timer2 share one list. Timer0 offers no input source, TDR, PWM or one-shot items,
  // which agrees with its code being written as an 8-bit timer or capture only.
  const Lines sixteen{"Use or not",     "Interrupt", "Function",     "input source", "Period (ms)",
                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})), sixteen);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})), sixteen);
  EXPECT_EQ(g("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate",
                                        "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));

  EXPECT_EQ(f.Item({"System clock", "Int. Freq."})->GetValue(), "1M");
  // Items that do not apply are hidden, not removed: the name lists above still contain them. The
  // external frequency is hidden while the internal clock is chosen.
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"UART interface", "Operation"})->IsVisible());
  CGridProperty* bits = f.Item({"UART interface", "Data bit count"});
  EXPECT_TRUE(bits->HasSpinControl());
  EXPECT_EQ(bits->GetSpinMin(), 5);
  EXPECT_EQ(bits->GetSpinMax(), 9);
  EXPECT_FALSE(bits->IsAllowEdit());
  // The default record stores 0 for this count, yet after a load both the field and the shown text
  // are 1, the lowest count allowed. The watch timer count is raised in the same way.
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(dev().wdt.count, 1);
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  // Slave mode shows the addresses, not the clock.
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
}

// The sub-groups come in order of interrupt number, not of pins: EINT10 sits on the first pin but
// is listed last. Without any EINT pin the group itself remains and is empty. The separate suite
// name is needed because GoogleTest does not let TEST and TEST_F share one suite.
TEST(Tavel15Groups, ExtInterruptSubGroupsFollowThePins) {
  DeviceFixture f(std::make_unique<CDev_Tavel15>(), "Tavel15", "SOP",
                  {"P00/EINT10", "P01/EINT0", "P02", "P03/EINT1", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT1", "EINT10"}));
  DeviceFixture none(std::make_unique<CDev_Tavel15>(), "Tavel15", "SOP", {"P00", "P01", "VDD", "VSS"});
  none.Load();
  ASSERT_NE(none.grid().FindProperty("Ext. interrupt"), nullptr);
  EXPECT_EQ(none.grid().FindProperty("Ext. interrupt")->GetSubItemsCount(), 0);
}

TEST_F(Tavel15Test, StoredValuesShownByTheBuilders) {
  WriteWorkFile("ADC 0 0 0 3 0\nWT 0 0 -1 0 0\nTMR1 0 0 1 0 0 0.0 0 1 50.0 50.0 50.0\n");
  ASSERT_TRUE(dev().LoadProject());
  // The builders fill a bare grid straight after LoadProject(), without UpdatePropertyValues() in
  // between. That call would replace the zero period by the shortest reachable one, and the raw
  // stored value would never be shown.
  CPropertyGrid grid;
  dev().BuildClockProperties(&grid);
  dev().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindProperty("A/D convertor")->FindSubItem("External trigger")->GetValue(), "ADST");
  // The stored period is -1, which matches no list entry, so the builder has to show a usable
  // choice instead of indexing with it.
  EXPECT_EQ(grid.FindProperty("Watch timer")->FindSubItem("Period")->GetValue(), "Fwck/128");
  CGridProperty* timer1 = grid.FindProperty("Timer/Capture/PWM")->FindSubItem("Timer1");
  // A period of 0 has no reciprocal; the builder shows 1 Hz for it rather than dividing by zero.
  EXPECT_EQ(timer1->FindSubItem("Frequency (Hz)")->GetValue(), "1.000000");
}

// ---- Searches -----------------------------------------------------------------------------

TEST_F(Tavel15Test, SmallBlockSearches) {
  // The period is a prescaler times an interval, in clock cycles. From the rows, prescaler indices
  // 0 to 3 stand for 4096, 1024, 128 and 16, and interval index n for 2 to the power n+1. The
  // shortest period is thus 16 x 2 = 32 cycles and the longest 4096 x 256, which is 1048.576 ms at
  // 1 MHz.
  struct Case {
    double fx, bitMs;
    int interval, prescaler;
    double bitAchieved;
  };
  const Case cases[] = {
      {1e6, 0.0, 0, 3, 0.032},       // low bound 32 / fx
      {1e6, 10000.0, 7, 0, 1048.576}, // high bound
      {1e6, 8.192, 5, 2, 8.192},     // 4096 x 2, 1024 x 8, 128 x 64 tie: the last wins
  };
  for (const Case& c : cases) {
    dev().clkFlag = true;
    dev().clkFreq = c.fx;
    dev().bit.periodMs = c.bitMs;
    // The null argument runs the search with no grid to update. periodMs is both request and
    // result: the search overwrites it with the period really reached.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().bit.interval, c.interval) << c.bitMs;
    EXPECT_EQ(dev().bit.prescaler, c.prescaler) << c.bitMs;
    EXPECT_DOUBLE_EQ(dev().bit.periodMs, c.bitAchieved);
  }
}

TEST_F(Tavel15Test, SerialSearches) {
  dev().clkFlag = true;
  dev().clkFreq = 1000000.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().uart.doubleSpeed, 1);
  // With double speed the rate is clock / (8 x (value + 1)), so 1000000 / (8 x 13) gives about
  // 9615 baud. Normal speed divides by 16 and comes no closer to 9600 than 8929 or 10417.
  EXPECT_EQ(dev().uart.baudValue, 12);
  EXPECT_DOUBLE_EQ(dev().uart.baud, 2000000.0 / 208);

  // One SCL period takes 4 x (low + high) + 4 clock cycles, of which 4 x high + 2 are high. At 8
  // MHz, counts 9 and 10 make 80 cycles, so 100 kHz, with 42 of 80 cycles high, or 52.5 %. The
  // other rows stop at the count limits, 255 with 255 and 0 with 0.
  struct Case {
    double sclHz, duty;
    double achieved;
    int low, high;
    double achievedDuty;
  };
  const Case cases[] = {
      {100000.0, 50.0, 100000.0, 9, 10, 52.5},
      {1.0, 50.0, 8000000.0 / 2044, 255, 255, (4.0 * 255 + 2) * 100 / (4.0 * 510 + 4)},
      {1e9, 50.0, 2000000.0, 0, 0, 50.0},
  };
  dev().clkFreq = 8000000.0;
  for (const Case& c : cases) {
    dev().i2c.i2cSclFrequency = c.sclHz;
    dev().i2c.i2cHighDuty = c.duty;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, c.achieved) << c.sclHz;
    EXPECT_EQ(dev().i2c.i2cLowCount, c.low) << c.sclHz;
    EXPECT_EQ(dev().i2c.i2cHighCount, c.high) << c.sclHz;
    EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, c.achievedDuty) << c.sclHz;
  }

  // The synchronous rate leaves no double-speed bit behind.
  dev().clkFreq = 1000000.0;
  // This runs after a search that did choose double speed, so a flag left over from it would show
  // up in the check below.
  dev().uart.sync = true;
  dev().uart.baud = 9600.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);
  // The synchronous rate is clock / (2 x (value + 1)): 1000000 / (2 x 52) gives the same 9615 baud
  // as before, but from a different register value.
  EXPECT_EQ(dev().uart.baudValue, 51);
  EXPECT_DOUBLE_EQ(dev().uart.baud, 1000000.0 / 104);
}

// The period is prescaler x (count + 1) cycles at the default 1 MHz, and the count is at least 3.
// The index runs in opposite directions: for Timer0, index 0 is the smallest divider, 2, and index
// 6 is 2048; for Timer1 and Timer2, index 0 is 2048 and index 6 is 1. This matters where several
// pairs reach the same period, because the last one tried wins.
TEST_F(Tavel15Test, TimerSearches) {
  struct Case {
    int n, function;
    double requestMs;
    int prescaler, count;
    double achievedMs;
  };
  const Case cases[] = {
      {0, 0, 1.0, 2, 124, 1.0},             // 2 x 500, 4 x 250, 8 x 125 tie: the last wins
      {0, 0, 0.0, 0, 3, 0.008},             // low bound 8 / fx
      {0, 1, 1e6, 6, 255, 524.288},         // high bound 2048 x 256 / fx
      {1, 0, 1.0, 6, 999, 1.0},             // prescalers 2048 down to 1: 1 x 1000 comes last
      {1, 0, 1e9, 0, 65535, 134217.728},    // high bound
      {2, 0, 0.0, 6, 3, 0.004},             // low bound 4 / fx
      {2, 2, 524.288, 3, 65535, 524.288},   // 64 x 8192 and 8 x 65536: the later wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.requestMs);
    tavel3::TimerSettings& t = dev().timers[c.n];
    t.function = c.function;
    t.periodMs = c.requestMs;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs);
    // The first pass has replaced the request by the reached period. Searching again from that
    // value must find the same pair, otherwise settings would drift with every refresh.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
  }
}

TEST_F(Tavel15Test, TimerSpecialCases) {
  // An external input counts the TDR value and keeps the period.
  dev().timers[1].inputSource = 1;
  dev().timers[1].tdr = 0x1234;
  dev().timers[1].periodMs = 7.5;
  // PWM with duty 0 keeps the lowest duty count.
  dev().timers[2].function = 2;
  dev().timers[2].pwmDuty = 0.0;
  // Timer0 with PWM (only set directly) is left alone.
  dev().timers[0].function = 2;
  dev().timers[0].periodMs = 3.3;
  dev().timers[0].prescaler = 5;
  dev().timers[0].count = 77;
  dev().UpdatePropertyValues(nullptr);
  // Index 7 lies past the seven dividers and selects the external input; the count is then the TDR
  // value unchanged.
  EXPECT_EQ(dev().timers[1].prescaler, 7);
  EXPECT_EQ(dev().timers[1].count, 0x1234);
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 7.5);
  EXPECT_EQ(dev().timers[2].dutyCount, 3);
  // The duty is also counted from zero, so a count of 3 means four cycles. With a period of 1000
  // counts, a request of 0 % is therefore reported back as 0.4 %.
  EXPECT_DOUBLE_EQ(dev().timers[2].pwmDuty, 4.0 / (dev().timers[2].count + 1) * 100);
  EXPECT_DOUBLE_EQ(dev().timers[0].periodMs, 3.3);
  EXPECT_EQ(dev().timers[0].prescaler, 5);
  EXPECT_EQ(dev().timers[0].count, 77);
}

// ---- Edits and shown values ---------------------------------------------------------------

TEST_F(Tavel15Test, NumericEdits) {
  f.Load();
  // The external clock chosen here stays in force for the whole test. The timer limits further
  // down depend on the 12 MHz that the next edits arrive at.
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 400000.0059604645);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "0.400000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "abc");
  // Text that is no number leaves the last good value in place, while a number out of range, like
  // 0.1 or 20, is moved to the nearest limit.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x37");
  // The lowest bit is cleared, so the odd 0x37 becomes 0x36 and the address stays even.
  EXPECT_EQ(dev().i2c.i2cAddress0, 0x36);
  // A negative address is refused rather than taken as its bits.
  f.Edit({"I2C interface", "Address 0 (even only)"}, "-2");
  EXPECT_EQ(dev().i2c.i2cAddress0, 0x36);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x180");
  // Seven bits of 0x180 leave 0, and the minimum then lifts that to 1. The cut has to come first,
  // or the result would be 0.
  EXPECT_EQ(dev().wt.count, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "zz");
  EXPECT_EQ(dev().wt.count, 1);
  // Zero typed as a frequency asks for the longest period.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "0");
  const double longest = dev().timers[1].periodMs;
  // The largest divider, 2048, with 65536 counts at 12 MHz gives about 11184.8 ms.
  EXPECT_NEAR(longest, 2048.0 * 65536 / 12000000.0 * 1000, 1e-9);
  EXPECT_EQ(dev().timers[1].count, 65535);
  // "nan" can be read as a floating-point number, so it needs its own refusal: it passes no range
  // comparison and would otherwise end up in the period.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "nan");
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, longest);
  f.Edit({"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "0x12345");
  EXPECT_EQ(dev().timers[1].tdr, 0x2345);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // The watchdog clock choice is kept in the lowest bit of sp_SFR0, not in the wdt settings.
  EXPECT_EQ(dev().sp_SFR0.values[0] & 0xFF, 1);
  f.Edit({"UART interface", "Data bit count"}, "12");
  EXPECT_EQ(dev().uart.dataBits, 9);
}

TEST_F(Tavel15Test, VisibilityFollowsTheSettings) {
  f.Load();
  // The external input is chosen first so that the switch to PWM below has something to undo. With
  // it, the TDR value sets the count and the period has no meaning, so the visible items change
  // over.
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "External");
  EXPECT_TRUE(T(2, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(T(2, "Period (ms)")->IsVisible());
  EXPECT_FALSE(T(2, "PWM duty (%)")->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  // PWM runs from the clock only: choosing it resets the source and locks the item. Going back to
  // Timer unlocks it again.
  EXPECT_EQ(dev().timers[2].inputSource, 0);
  EXPECT_EQ(T(2, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(T(2, "input source")->IsEnabled());
  EXPECT_FALSE(T(2, "TDR (CDR)")->IsVisible());
  for (const char* item : {"Period (ms)", "Frequency (Hz)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"})
    EXPECT_TRUE(T(2, item)->IsVisible()) << item;
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "Timer");
  EXPECT_TRUE(T(2, "input source")->IsEnabled());

  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "Address 1 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());

  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq."})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST_F(Tavel15Test, EmptyCommentKeepsTheOldOne) {
  f.Load();
  // The path contains the pin's full group title, with its number padded and its complete name
  // list, so changing pin 1 in the test pin list means changing it here too.
  CGridProperty* comment = f.Item({"I/O ports", "P0 :", "#1   : P00/AN0/TxD/MoSi/EINT0", "Comment"});
  f.Edit(comment, "first");
  EXPECT_STREQ(dev().GetPin(1)->comment, "first");
  f.Edit(comment, "");
  EXPECT_STREQ(dev().GetPin(1)->comment, "first");
}

// ---- Generated code -----------------------------------------------------------------------

TEST_F(Tavel15Test, DefaultsGeneratePortAndClockOnly) {
  f.Load();
  const std::string decl = f.Text(SECTION_DECLARATIONS);
  // Blocks that are not in use must leave no init function in the declarations.
  for (const char* absent : {"ADC_init", "BIT_init", "ExINT_init", "I2C_init", "Timer0_init", "UART_init", "WDT_init",
                             "WT_init"})
    EXPECT_EQ(decl.find(absent), std::string::npos) << absent;
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (1.0MHz)"), L("OSCCR = 0x08;", "Set Int. OSC"),
                                                L("SCCR = 0x00;", "Use Int. OSC")}));
  Lines port = f.Body("void port_init()");
  // The comparison starts at the first port register and runs to the end of the body, so nothing
  // may follow the function selections. The P0DB line occurs for P0 alone, in keeping with the
  // debounce pins P00 to P04.
  auto at = std::find(port.begin(), port.end(), L("P0IO = 0xFF;", "direction"));
  ASSERT_NE(at, port.end());
  EXPECT_EQ(Lines(at, port.end()),
            (Lines{L("P0IO = 0xFF;", "direction"), L("P0PU = 0x00;", "pullup"), L("P0OD = 0x00;", "open drain"),
                   L("P0DB = 0x00;", "bit7~6(debounce clock), bit4~0=P04~00 debounce"),
                   L("P0   = 0x00;", "port initial value"), "",
                   L("P1IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"), L("P1OD = 0x00;", "open drain"),
                   L("P1   = 0x00;", "port initial value"), "",
                   L("P2IO = 0xFF;", "direction"), L("P2PU = 0x00;", "pullup"), L("P2OD = 0x00;", "open drain"),
                   L("P2   = 0x00;", "port initial value"), "",
                   C("Set port functions"), L("P0FSRH = 0x00;", "P0 selection High"),
                   L("P0FSRM = 0x00;", "P0 selection Middle"), L("P0FSRL = 0x00;", "P0 selection Low"),
                   L("P1FSR = 0x00;", "P1 selection")}));
}

TEST_F(Tavel15Test, PortInit) {
  for (int pin = 1; pin <= 8; ++pin) dev().GetPin(pin)->direction = 0;
  dev().GetPin(1)->debounce = 1;
  dev().GetPin(8)->debounce = 1;  // P07 has no debounce bit
  dev().GetPin(7)->pullUp = 1;
  dev().GetPin(8)->pullUp = 1;
  f.Load();
  EXPECT_TRUE(HasLine("void port_init()", L("P0IO = 0x00;", "direction")));
  // Pins 7 and 8 are P06 and P07 here, so their pull-ups give bits 6 and 7, or 0xC0. Switching to
  // the external clock below drops both bits although the pin settings remain.
  EXPECT_TRUE(HasLine("void port_init()", L("P0PU = 0xC0;", "pullup")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0DB = 0x01;", "bit7~6(debounce clock), bit4~0=P04~00 debounce")));
  dev().clkFlag = true;
  f.Refresh();
  EXPECT_TRUE(HasLine("void port_init()", L("P0PU = 0x00;", "pullup")));

  DeviceFixture g(std::make_unique<CDev_Tavel15>(), "Tavel15", "SOP",
                  {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "VDD"});
  for (int pin = 1; pin <= 7; ++pin) g.dev().GetPin(pin)->direction = 0;
  g.Load();
  Lines body = g.Body("void port_init()");
  // P07 does not exist in this pin list. Its direction bit stays 1 while the seven existing pins,
  // all set to 0, clear theirs, which leaves 0x80.
  EXPECT_NE(std::find(body.begin(), body.end(), L("P0IO = 0x80;", "direction")), body.end());
}

TEST_F(Tavel15Test, PortFunctionSelections) {
  struct Case {
    std::vector<const char*> names;
    const char* line;
    const char* comment;
  };
  const Case cases[] = {
      {{"SXout", "AN6"}, "P0FSRH = 0x11;", "P0 selection High"},
      {{"SCK", "SXin"}, "P0FSRH = 0x0F;", "P0 selection High"},
      {{"Xout", "Xin"}, "P0FSRH = 0x0A;", "P0 selection High"},
      {{"AVREF", "SDA"}, "P0FSRM = 0x0A;", "P0 selection Middle"},
      {{"SCL", "PWM2o", "TxD"}, "P0FSRL = 0xC2;", "P0 selection Low"},
      {{"(SCK)", "(MiSo)", "(SDA)"}, "P1FSR = 0x19;", "P1 selection"},
  };
  for (const Case& c : cases) {
    // Clears the choices of the previous row, so that each expected byte comes from the named
    // functions alone.
    for (int pin = 1; pin <= dev().pinCount; ++pin) dev().GetPin(pin)->selectedFunction = -1;
    for (const char* name : c.names) Select(name);
    f.Load();
    EXPECT_TRUE(HasLine("void port_init()", L(c.line, c.comment))) << c.line;
  }
}

TEST_F(Tavel15Test, ClockInit) {
  struct Case {
    int mode;
    Lines body;
  };
  // The 100 kHz row shows an order that matters: the low-frequency oscillator is enabled, its
  // settling time waited out, the clock switched over, and only then the old oscillator stopped.
  // The wait uses BITCR 0x09, the clear bit 0x08 plus interval index 1, so 4096 x 4 cycles or
  // about 16 ms at 1 MHz.
  const Case cases[] = {
      {4, {C("internal RC clock (500.0KHz)"), L("OSCCR = 0x00;", "Set Int. OSC"), L("SCCR = 0x00;", "Use Int. OSC")}},
      {8, {C("internal RC clock (8.0MHz)"), L("OSCCR = 0x20;", "Set Int. OSC"), L("SCCR = 0x00;", "Use Int. OSC")}},
      {2,
       {C("internal RC clock (100.0KHz)"), L("LIFSR = 0x02;", "Set Int. LF OSC"),
        L("OSCCR = 0x88;", "Enable int. 200KHz and 8MHz/8"), L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
        L("while((BITCR & 0x80) == 0);", "LF OSC stabilizing time"), L("SCCR = 0x03;", "Change to LF OSC"),
        L("OSCCR |= 0x04;", "Disable Int. OSC")}},
      {0, {C("internal RC clock (25.0KHz)")}},
  };
  f.Load();
  for (const Case& c : cases) {
    dev().clkMode = c.mode;
    f.Refresh();
    Lines body = f.Body("void clock_init()");
    ASSERT_GE(body.size(), c.body.size());
    // Only as many lines as the row lists are compared, so the 25 kHz row checks just the heading
    // comment.
    EXPECT_EQ(Lines(body.begin(), body.begin() + static_cast<long>(c.body.size())), c.body) << c.mode;
  }
  Select("Xin");
  f.Refresh();
  // With the internal clock, the Xin function is the mistake to report; with the external clock,
  // at the end of this test, leaving Xin and Xout unselected is.
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
  EXPECT_EQ(f.Warnings().size(), 1u);

  struct Ext {
    double mhz;
    const char* filter;
  };
  // Puts the pin back to its first function, so that the external-clock part starts without Xin
  // selected.
  dev().GetPin(dev().FindPinByName("Xin"))->selectedFunction = 0;
  dev().clkFlag = true;
  // The filter code falls as the crystal gets faster, from 04 at 4.5 MHz to 00 at 12 MHz. The rest
  // of the start-up sequence is the same for all frequencies.
  for (const Ext& e : {Ext{10.0, "XTFLSR = 01;"}, Ext{4.5, "XTFLSR = 04;"}, Ext{12.0, "XTFLSR = 00;"},
                       Ext{8.5, "XTFLSR = 02;"}, Ext{6.0, "XTFLSR = 03;"}}) {
    dev().clkFreq = e.mhz * 1000000;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"),
              (Lines{C(Fmt("external clock (%lfMHz)", e.mhz)), L(e.filter, "XTAL filter"),
                     L("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"),
                     L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                     L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                     L("SCCR = 0x01;", "Change to Ext. OSC"), L("OSCCR |= 0x04;", "Disable Int. OSC")}))
        << e.mhz;
  }
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
}

TEST_F(Tavel15Test, AdcCode) {
  dev().adc.use = true;
  dev().adc.trigger = 1;
  dev().adc.align = true;
  dev().adc.sampling = 3;
  f.Load();
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x0F;", "trigger source, alignment, frequency")}));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{C("start A/D convertor"), L("ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);", "select channel"),
                   L("ADCCRL |= 0x40;", "start ADC")}));
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), "\tunsigned int adcVal;", "",
                   L("while(!(ADCCRL & 0x10));", "wait ADC busy"), L("adcVal = (ADCDRH << 8) | ADCDRL;", "read ADC"),
                   "\treturn\tadcVal;"}));
  // Using the converter adds its helper functions, but main gets no call that starts a conversion.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_start"), std::string::npos);
  Select("AVREF");
  dev().adc.align = false;
  dev().adc.interrupt = true;
  f.Refresh();
  // Selecting AVREF adds 0x20 to the earlier 0x80.
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRL = 0xA0;", "setting")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE3 |= 0x01;", "enable ADC interrupt")));
  // Without the alignment option the 12-bit result sits in the upper bits of the two data
  // registers, so the read function shifts it down by four.
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  // sourceSections is shared by all fixtures and holds the output of the latest load or refresh.
  // The interrupt routine is looked up there together with its number.
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_ADC() interrupt 18"));
}

TEST_F(Tavel15Test, BitCode) {
  dev().bit.use = true;
  dev().bit.interrupt = true;
  dev().bit.periodMs = 8.192;
  f.Load();
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x45;", "period = 8.192000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 22"));
}

TEST_F(Tavel15Test, ExternalInterruptCode) {
  dev().extInts[5].use = true;
  f.Load();
  // Interrupt 5 belongs to neither edge register and does not ask for an interrupt, so the
  // function is written with empty registers, no enable line and no warning.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0 = 0x00;", "edge : external INT.1~0"),
                   L("EIPOL1 = 0x00;", "edge : external INT.12~10")}));
  EXPECT_TRUE(f.Warnings().empty());

  dev().extInts[1] = {true, true, 1};
  dev().extInts[12] = {true, false, 2};
  Select("EINT12");
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0 = 0x08;", "edge : external INT.1~0"),
                   L("EIPOL1 = 0x30;", "edge : external INT.12~10"), "", L("IE1 |= 0x20;", "Enable Ext.INT.1")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext1() interrupt 11"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT1'"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT12'"));

  dev().extInts[10] = {true, true, 0};
  dev().extInts[0] = {true, true, 2};
  f.Refresh();
  Lines body = f.Body("void ExINT_init()");
  // The enable lines do not follow the input numbers: EINT10 comes before EINT0 and EINT1. EINT12
  // is in use but has no line, as its interrupt is off.
  EXPECT_EQ(Lines(body.end() - 3, body.end()),
            (Lines{L("IE |= 0x01;", "Enable Ext.INT.10"), L("IE |= 0x20;", "Enable Ext.INT.0"),
                   L("IE1 |= 0x20;", "Enable Ext.INT.1")}));
}

TEST_F(Tavel15Test, I2cCode) {
  dev().i2c.i2cUse = true;
  dev().i2c.i2cAddress0 = 0x36;
  dev().i2c.i2cAddress1 = 0x10;
  f.Load();
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Slave"), L("I2CSAR0 = 0x36;", "I2C address 0"),
                   L("I2CSAR1 = 0x10;", "I2C address 1"), L("I2CCR = 0x48;", "setting")}));
  const std::string pair = "I2C : Select one pair of SDA/SCL or (SDA)/(SCL)";
  EXPECT_TRUE(HasWarning(pair));
  Select("SDA");
  Select("(SCL)");
  f.Refresh();
  // One pin from each set is not enough: SDA with (SCL) still warns, and the warning goes only
  // when both lines come from the same set.
  EXPECT_TRUE(HasWarning(pair));
  dev().GetPin(dev().FindPinByName("SDA"))->selectedFunction = 0;
  Select("(SDA)");
  f.Refresh();
  EXPECT_FALSE(HasWarning(pair));

  dev().clkFlag = true;
  dev().clkFreq = 8000000.0;
  dev().i2c.i2cMaster = true;
  dev().i2c.i2cInterrupt = true;
  dev().i2c.i2cSclFrequency = 100000.0;
  f.Refresh();
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 100000.000000"),
                   C("High duty = 52.500000(%)"), L("I2CSCLR = 0x09;", "low count"), L("I2CSCHR = 0x0A;", "high count"),
                   L("I2CCR = 0x5C;", "setting"), L("IE1 |= 0x04;", "Enable I2C interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_I2C() interrupt 8"));
}

TEST_F(Tavel15Test, Timer0Code) {
  dev().timers[0].use = true;
  dev().timers[0].interrupt = true;
  f.Load();
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0x84;", "timer setting"),
                   L("T0DR = 0x7C;", "period count"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  dev().timers[0].function = 1;
  dev().timers[0].interrupt = false;
  dev().extInts[10].use = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit capture, period = 1.000000mS"), L("T0CR = 0xA4;", "capture setting"),
                   L("T0DR = 0x7C;", "period count"), L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
  // Having external interrupt 10 in use did not silence the warning; its interrupt must be enabled
  // too, since the capture depends on it.
  dev().extInts[10].interrupt = true;
  f.Refresh();
  EXPECT_FALSE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
}

TEST_F(Tavel15Test, SixteenBitTimerCode) {
  // PWM, Low first, repeat, prescaler index 3 (8 x 65536 counts at 1 MHz).
  dev().timers[1].use = true;
  dev().timers[1].function = 2;
  dev().timers[1].pwmPolarity = false;
  dev().timers[1].periodMs = 524.288;
  // The repeat mode is kept in the device's pwmMode array, not in the timer settings. It adds the
  // 0x30 line after the first T1CRH write.
  dev().pwmMode[1] = 1;
  f.Load();
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit PWM, period = 524.288000mS ( 1.907349Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1CRH = 0x20;", "PWM setting High, 1 shot mode"),
                   L("T1CRH |= 0x30;", "PWM repeat mode"), L("T1CRL = 0x64;", "PWM setting Low"),
                   L("T1BDRH = 0x7F;", "duty High"), L("T1BDRL = 0xFF;", "duty Low"),
                   L("T1ADRH = 0xFF;", "period count High"), L("T1ADRL = 0xFF;", "period count Low"),
                   L("//T1CRL |= 0x08;", "if this bit is 1, reload is disabled"),
                   L("T1CRH |= 0x80;", "enable counter")}));

  // Timer2 on its external input, with interrupt.
  dev().timers[2].use = true;
  dev().timers[2].interrupt = true;
  dev().timers[2].inputSource = 1;
  dev().timers[2].tdr = 0x0102;
  f.Refresh();
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{C("initialize Timer2"), C("16bit timer, use external input EC2"),
                   L("T2CRH = 0x00;", "timer setting High"), L("T2CRL = 0xE0;", "timer setting Low"),
                   L("//T2CRL |= 0x02;", "select EC2 rising edge"), L("T2ADRH = 0x01;", "period count High"),
                   L("T2ADRL = 0x02;", "period count Low"),
                   L("//T2CRL |= 0x08;", "if this bit is 1, reload is disabled"),
                   L("IE2 |= 0x08;", "Enable Timer2 interrupt"), L("T2CRH |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasWarning("Timer2 : Select pin function as EC2"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer2() interrupt 15"));

  // Timer2 capture asks for external interrupt 12.
  dev().timers[2].function = 1;
  dev().timers[2].inputSource = 0;
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CRH = 0x10;", "capture setting High")));
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));
}

TEST_F(Tavel15Test, UartCode) {
  dev().uart.use = true;
  dev().uart.dataBits = 9;
  dev().uart.parity = 1;
  f.Load();
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("ASync. 9615bps E 9 1"), L("USTCR2 = 0x02;", "activate UART"),
                   L("USTCR1 = 0x2E;", "bit count, parity"), L("USTCR2 |= 0x0D;", "interrupt, speed"),
                   L("USTCR3 = 0x00;", "stop bit"),
                   L("//USTCR3 |= 0x02;", "enable line when you want to set Tx 9th bit"),
                   L("//USTCR3 |= 0x01;", "enable line when you want to set Rx 9th bit"),
                   L("USTBD = 0x0C;", "baud rate")}));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RXD"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TXD"));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USTST & 0x80));", "wait"), L("USTDR = dat;", "write")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "", L("while(!(USTST & 0x20));", "wait"), L("dat = USTDR;", "read"),
                   "\treturn\tdat;"}));

  dev().uart.rxInterrupt = dev().uart.txInterrupt = true;
  dev().uart.dataBits = 8;
  dev().uart.stopBits = 2;
  // The pin functions are spelled RxD and TxD, while the warnings say RXD and TXD; selecting by
  // the warning's spelling would not find the pin.
  Select("RxD");
  Select("TxD");
  f.Refresh();
  EXPECT_TRUE(HasLine("void UART_init()", L("USTCR2 |= 0xED;", "interrupt, speed")));
  EXPECT_TRUE(HasLine("void UART_init()", L("USTCR3 = 0x04;", "stop bit")));
  // Both directions are enabled in a single statement, while each still gets its own interrupt
  // routine below.
  EXPECT_TRUE(HasLine("void UART_init()", L("IE1 |= 0x18;", "enable UART interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_UART_Rx() interrupt 9"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_UART_Tx() interrupt 10"));
  EXPECT_FALSE(HasWarning("UART : Select pin function as RXD"));
}

TEST_F(Tavel15Test, WatchdogAndWatchTimerCode) {
  dev().wdt.use = true;
  dev().wdt.action = 1;
  dev().wdt.count = 0x20;
  dev().wt.use = true;
  dev().wt.period = 3;
  dev().wt.clock = 1;
  dev().wt.count = 0x7F;
  f.Load();
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x20;", "period"),
                                             L("WDTCR = 0xC0;", "setting"), "\tWDT_clear();"}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_EQ(f.Body("void WT_init()"), (Lines{C("initialize Watch timer"), L("WTCR = 0x8D;", "setting"),
                                            L("WTDR = 0x7F;", "set duty"), L("WTDR = 0xFF;", "clear WT")}));
  // From here the changes go through the grid, which rewrites the code by itself, so no refresh is
  // needed. The interrupt action adds an enable line at the end, after the timer has been cleared.
  f.Edit({"Watch-dog timer", "Action"}, "Interrupt");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x20;", "period"), L("WDTCR = 0x80;", "setting"),
                   L("WDTCR |= 0x02;", "Use WDTRC"), "\tWDT_clear();", L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_TRUE(HasLine("void WT_init()", L("IE3 |= 0x04;", "Enable WT interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 21"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WT() interrupt 20"));
}

// The values are chosen so that most cannot be met exactly, such as 33333 Hz or 7.77 ms. The edits
// settle them on reachable ones; from then on neither another refresh nor a reload of the project
// may alter the code or the saved file.
TEST_F(Tavel15Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "7.77");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "3333");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "5");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "33333");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "37");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "4321");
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
