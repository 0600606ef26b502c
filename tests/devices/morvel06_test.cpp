/*
 * Checks the Morvel06 device model from its settings to the C text it generates. Tests reach the
 * settings in three ways: record lines in a work file, fields set directly, or edits through the
 * property grid. A refresh then searches for the register counts nearest each request, writes the
 * achieved value back into the setting, and rebuilds the generated functions and the warning list.
 * Most expectations compare those counts, whole generated lines or exact warnings. Tests that edit
 * the grid call Load first, and fields changed directly show up in the generated text only after
 * the next Refresh or Edit. The last tests repeat refresh, save and reopen to show that settled
 * values no longer move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <span>
#include <fstream>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/morvel_nistra/Morvel06.h"
#include "platform/Text.h"
#include "tests/devices/Morvel06Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pads the statement to 16 columns before the tab, so a short one such as "P1IO = 0xFB;" (12
// characters) gets four blanks. A longer statement is not cut; its comment just starts later.
// Expected lines must go through this helper because the comparisons include the white space.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
// Builds a line that has a statement and no comment. It adds no padding, so L with an empty
// comment would give a different string.
std::string S(const std::string& stmt) { return "\t" + stmt; }

// Holds one device on the full library pin list for each test. GoogleTest constructs a new fixture
// per test, so settings changed in one test do not reach the next through f.
class Morvel06Test : public ::testing::Test {
 protected:
  Morvel06Test() : f(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP", Morvel06LibraryPins()) {}
  // The cast holds because the constructor above is what hands the fixture a CDev_Morvel06.
  CDev_Morvel06& dev() { return static_cast<CDev_Morvel06&>(f.dev()); }
  // The stream is a temporary, destroyed at the end of the statement. That flushes and closes the
  // file before a following LoadProject reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects function `name` on the last pin that carries it.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A failed ASSERT leaves only this helper, not the test that called it. The check also guards
    // the loop below, which has no upper bound and relies on the pin really carrying the name.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    // Stores only the index of the function. Generated port code and warnings keep their old state
    // until a Refresh or an Edit follows.
    dev().GetPin(pin)->selectedFunction = k;
  }
  bool HasLine(const std::string& header, const std::string& line) {
    // Compares whole lines for equality, leading tab, padding and comment included. A line that
    // merely contains the text does not count.
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    // The whole text must match, and the begin and end iterators come from two separate calls, so
    // Warnings has to hand back the same container both times.
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Looks in the global interrupt section rather than in the fixture, so it sees the text left by
  // the latest generation.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  void EditTimer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Lists the direct children only, in grid order. A nested group such as Timer0 appears as one
// name, and its items need a call of their own.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Morvel06Test, SavedRecordsOfANewDevice) {
  EXPECT_EQ(dev().vectors.size(), 24u);
  EXPECT_TRUE(dev().GetInterruptRoutineHeader(4).empty());
  EXPECT_EQ(dev().GetInterruptRoutineHeader(19), "void INT_SPI2() interrupt 19");
  // Taken before any Load, so these are the constructor's defaults. Some of them are not yet
  // settled values, as the second half of the test shows.
  const std::string saved = f.SavedText();
  std::string expected = "CLK 0 5 0\nADC 0 0 0 0 0\nBIT 0 0 1 0 0.000000\nBod 0 0 1 0\nBUZ 0 0.000000\n";
  for (int n = 0; n < 13; ++n) expected += Fmt("EXTINT%d 0 0 0\n", n);
  expected += "I2C 0 0 0 0 50.000000 10000.000000\nSPI 0 0 0 0 0 0 0 0 0 0 0.000000\n";
  for (int n = 0; n < 6; ++n) expected += Fmt("TMR%d 0 0 0 0 1.000000 0 1 50.000000\n", n);
  expected += "UART0 0 0 0 0 9600.000000 0 8 1\nUART1 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 0 0 0\n";
  expected += "LED 0 0 0 0 0 256 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n";
  expected += "Touch 0 0 65536 1948254208 18874887 41943552 16 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 "
              "0.000000 0.000000\n";
  const size_t at = saved.find("CLK ");
  // Both positions are asserted before use, because substr with npos as its start would throw and
  // hide the real cause.
  ASSERT_NE(at, std::string::npos);
  const size_t own = saved.find("ADC ");
  ASSERT_NE(own, std::string::npos);
  // The common records (ports included) stand between CLK and the device's own records.
  EXPECT_EQ(saved.substr(at, saved.find('\n', at) + 1 - at) + saved.substr(own), expected);

  // Loading settles three defaults: Timer0 loses its polarity flag (1 becomes 0) while Timer1
  // keeps it, and the watchdog and watch timer counts go from 0 to 1, since 0 is not accepted as a
  // count.
  f.Load();
  const std::string loaded = f.SavedText();
  EXPECT_NE(loaded.find("TMR0 0 0 0 0 1.000000 0 0 50.000000\n"), std::string::npos);
  EXPECT_NE(loaded.find("TMR1 0 0 0 0 1.000000 0 1 50.000000\n"), std::string::npos);
  EXPECT_NE(loaded.find("WDT 0 0 1\n"), std::string::npos);
  EXPECT_NE(loaded.find("WT 0 0 0 0 1\n"), std::string::npos);
}

// Feeds repeated, out-of-range and excess records through one load. Which duplicate wins depends
// on the record: the first for ADC, WDT and LED, the last for TMR and I2C. TMR6, EXTINT13 and
// UART2 name units beyond the six timers, thirteen external interrupts and two UARTs.
TEST_F(Morvel06Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 9 1\n"
      "ADC 1 1 1 20 7\nADC 0 0 0 3 3\n"
      "BIT 1 0 5 9 4.0\n"
      "bod 1 1 17 14\n"
      "TMR2 1 0 0 1 2.0 5 1 20.0\nTMR2 0 1 1 2 3.0 70000 0 130.0\nTMR6 1 1 1 1 9.0 9 1 9.0\nTMR0 1 0 0 5 1 300\n"
      "EXTINT12 1 1 2\nEXTINT13 1 1 1\nEXTINT3 1 0 9\n"
      "WDT 1 1 0\nWDT 0 0 7\nWT 1 1 5 9 200\n"
      "SPI 1 4 1 1 7 3 0 1 0 0 1000.0\n"
      "UART1 1 1 1 1 4800.0 3 4 0\nUART2 1 1 1 1 1.0 1 8 1\n"
      "I2C 1 0 0 0x31 20.0 50000.0\nI2C 0 1 1 49 40.0 20000.0\n"
      "LED 1 0 0 0 0 256 0 0 0 0 0 0 0.0 0.0 0.0 0 0 0\n"
      "LED 0 0 0 0 0 0 0 0 0 0 0 0 0.0 0.0 0.0 0 0 0\n");
  ASSERT_TRUE(dev().LoadProject());
  CDev_Morvel06& d = dev();
  EXPECT_EQ(d.intRcFreqIndex, 5);  // 9 is no frequency
  EXPECT_TRUE(d.touchIrc);
  EXPECT_TRUE(d.adc.use);  // the first ADC line wins
  // The winning line asks for trigger 20 and sampling 7. Neither is a valid choice, so both become
  // 0 while the use flag of the same line is kept.
  EXPECT_EQ(d.adc.trigger, 0);
  EXPECT_EQ(d.adc.sampling, 0);
  EXPECT_EQ(d.bitClockSource, 1);
  EXPECT_EQ(d.bitOverflow, 0);
  // Levels 17 and 14 are each one past the last option, as the lists have 17 and 14 entries
  // counted from 0. The defaults 1 and 0 stand.
  EXPECT_EQ(d.bod.bodResetLevel, 1);
  EXPECT_EQ(d.bod.bodDetectLevel, 0);
  EXPECT_FALSE(d.timers[2].use);  // the later TMR2 line wins
  EXPECT_EQ(d.timers[2].function, 2);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 3.0);
  // Timer2 has a 16-bit count, so 70000 keeps its low 16 bits, 4464. Timer0 below has 8 bits, so
  // 300 becomes 44.
  EXPECT_EQ(d.timers[2].tdr, 70000 & 0xFFFF);
  // The duty is clamped rather than reset: 130 becomes 100.
  EXPECT_DOUBLE_EQ(d.timers[2].pwmDutyPercent, 100.0);
  EXPECT_EQ(d.timers[0].function, 0);  // 5 is no function
  EXPECT_DOUBLE_EQ(d.timers[0].periodMs, 1.0);
  EXPECT_EQ(d.timers[0].tdr, 300 & 0xFF);
  EXPECT_TRUE(d.ext.extInt[12].use);
  EXPECT_EQ(d.ext.extInt[12].detection, 2);
  EXPECT_EQ(d.ext.extInt[3].detection, 0);
  EXPECT_TRUE(d.wdt.wdtUse);  // the first WDT line wins; 0 is no period
  EXPECT_EQ(d.wdt.wdtCount, 1);
  EXPECT_TRUE(d.wt.wtUse);
  EXPECT_EQ(d.wt.wtPeriod, 0);
  EXPECT_EQ(d.wt.wtClockSource, 0);
  // The watch timer count has seven bits, so 200 loses its top bit and becomes 72.
  EXPECT_EQ(d.wt.wtCount, 200 & 0x7F);
  // Source 4 and edge mode 7 are out of range and fall back to 0, while the value 3 beside them is
  // carried through unchanged.
  EXPECT_EQ(d.spi.interruptSource, 0);
  EXPECT_EQ(d.spi.edgeMode, 0);
  EXPECT_EQ(d.spi.reserved, 3);
  // Parity 3, 4 data bits and 0 stop bits are all invalid. They fall back to 0, 8 and 1 one by
  // one, without rejecting the record.
  EXPECT_EQ(d.uarts[1].parity, 0);
  EXPECT_EQ(d.uarts[1].dataBits, 8);
  EXPECT_EQ(d.uarts[1].stopBits, 1);
  EXPECT_DOUBLE_EQ(d.uarts[0].baudRate, 9600.0);  // UART2 is ignored
  EXPECT_TRUE(d.i2c.interrupt);  // every I2C line is read: the last one wins
  // The last line gives 49; the lowest bit is cleared because only even addresses are accepted,
  // which leaves 48.
  EXPECT_EQ(d.i2c.slaveAddress, 48);
  EXPECT_DOUBLE_EQ(d.i2c.sclFreqHz, 20000.0);
  EXPECT_TRUE(d.ledSettings.flags[0]);  // the first LED line wins
  // The first LED line has 256 (0x100) where the second has 0. Byte 13 reading 1 shows that the
  // second line left no trace.
  EXPECT_EQ(d.LedByte(13), 1);
}

// A record may stop early: the values present are taken in order and the rest keep what the device
// had, here the defaults, such as 9600 baud and a 1 ms period.
TEST_F(Morvel06Test, RecordLinesWithFewerValuesChangeOnlyThoseValues) {
  WriteWorkFile("BUZ 1\nTMR4 1 1\nUART0 1 0 1 1\nWT 1\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_TRUE(dev().buzzer.buzUse);
  EXPECT_DOUBLE_EQ(dev().buzzer.buzFrequencyHz, 0.0);
  EXPECT_TRUE(dev().timers[4].interrupt);
  EXPECT_DOUBLE_EQ(dev().timers[4].periodMs, 1.0);
  EXPECT_TRUE(dev().uarts[0].sync);
  EXPECT_DOUBLE_EQ(dev().uarts[0].baudRate, 9600.0);
  EXPECT_TRUE(dev().wt.wtUse);
}

TEST_F(Morvel06Test, SystemClockAndPinFeatures) {
  struct Clock {
    int source, index;
    double hz;
  };
  // With source 0 the index doubles the clock from 500 kHz: index 2 gives 2 MHz and index 5 gives
  // 16 MHz. Index 9 has no frequency and source 3 is unknown, and both yield 1 MHz. The fields are
  // set directly, so no load repairs them first.
  for (const Clock& c : {Clock{0, 5, 16000000.0}, Clock{0, 2, 2000000.0}, Clock{0, 0, 500000.0},
                         Clock{0, 9, 1000000.0}, Clock{1, 5, 32768.0}, Clock{2, 5, 128000.0}, Clock{3, 5, 1000000.0}}) {
    dev().clockSource = c.source;
    dev().intRcFreqIndex = c.index;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.source << " " << c.index;
  }
  struct Case {
    const char* names;
    bool openDrain, debounce;
  };
  // Features follow the port name, which is matched with case: "P25" has open drain and debounce,
  // "p25" has neither. Alternative functions after a slash do not disturb the match. Pull-up is
  // reported for every name here, even VDD, and the unknown feature code 3 for none.
  for (const Case& c : {Case{"P24", true, false}, Case{"p25", false, false}, Case{"P25", true, true},
                        Case{"P31/Xin", false, true}, Case{"P07/BUZ0", true, true}, Case{"P13", true, false},
                        Case{"P37", false, false}, Case{"VDD", false, false}}) {
    dev().SetPinNames(1, c.names);
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP)) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_OPEN_DRAIN), c.openDrain) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), c.debounce) << c.names;
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

// ---- Property groups -------------------------------------------------------------------------

TEST_F(Morvel06Test, GroupsAndItemsInOrder) {
  // The grid is queried only after Load. Order matters in the lists below because they are
  // compared as whole vectors.
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Buzzer",
                        "Ext. interrupt", "LED", "I2C interface", "SPI interface", "Timer/Capture/PWM",
                        "UART interface", "Watch-dog timer", "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. Freq. (MHz)", "Touch IRC"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Clock source", "Period (ms)", "OverFlow"}));
  EXPECT_EQ(g("BOD control"), (Lines{"Use or not", "Interrupt", "L.V. reset", "L.V. indicator"}));
  // These list sizes set the valid record ranges, 0 to 16 and 0 to 13.
  EXPECT_EQ(f.Item({"BOD control", "L.V. reset"})->GetOptions().size(), 17u);
  EXPECT_EQ(f.Item({"BOD control", "L.V. indicator"})->GetOptions().size(), 14u);
  EXPECT_EQ(g("Buzzer"), (Lines{"Use or not", "Frequency (Hz)"}));
  Lines eints;
  for (int n = 0; n < 13; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(g("LED"), (Lines{"Use or not", "Interrupt", "LED freq.(MHz)", "COM Width (us)", "STOP Width (us)",
                             "COMDIMM0", "COMDIMM1", "COMDIMM2", "COMDIMM3", "COMDIMM4", "COMDIMM5", "COMDIMM6",
                             "COMDIMM7", "SEG GND Clear count", "SEG GND Set count", "Overlap time", "SEG GND Select",
                             "Mode"}));
  // The odd-numbered COMDIMM items describe the upper half of a byte, which LedEdits checks by
  // editing COMDIMM5 and COMDIMM4 in one byte.
  EXPECT_EQ(f.Item({"LED", "COMDIMM5"})->GetDescription(), "Specifies Dimmed COM5[7~4] Width");
  EXPECT_EQ(g("I2C interface"), (Lines{"I2C0"}));
  EXPECT_EQ(Names(f.Item({"I2C interface", "I2C0"})),
            (Lines{"Use or not", "Interrupt", "Mode", "Address (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI0"})),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4", "Timer5"}));
  const Lines head{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"};
  // Timer0 is the 8-bit timer and offers a duty but no polarity or one-shot choice, so its list is
  // built apart from the other five.
  Lines timer0 = head, others = head;
  timer0.push_back("PWM duty (%)");
  for (const char* n : {"PWM polarity", "PWM duty (%)", "One Shot/Repeat"}) others.push_back(n);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})), timer0);
  for (int n = 1; n < 6; ++n) EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n)})), others) << n;
  // The second input choice depends on the timer: the even timers above 0 can count the matches of
  // the timer below, and Timer5 can take the 16 MHz oscillator.
  EXPECT_EQ(TimerItem(5, "input source")->GetOptions(), (Lines{"Clock", "HSIRC(16MHz)"}));
  EXPECT_EQ(TimerItem(2, "input source")->GetOptions(), (Lines{"Clock", "Timer1 match"}));
  EXPECT_EQ(TimerItem(4, "input source")->GetDescription(), "One of: clock or Timer3 match");
  EXPECT_EQ(g("UART interface"), (Lines{"UART0", "UART1"}));
  EXPECT_EQ(Names(f.Item({"UART interface", "UART1"})),
            (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
                   "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_FALSE(dev().timers[0].polarityHigh);
}

TEST(Morvel06Package, GroupsFollowThePinsThePackageHas) {
  // A plain TEST with its own fixture object, because the pin list has to differ from the full one
  // that Morvel06Test uses. These pins carry UART1 and two external interrupts, and nothing for
  // I2C or SPI.
  DeviceFixture f(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP",
                  {"VDD", "P00/RxD1", "P01/TxD1", "P02/EINT10", "P03/EINT1", "VSS"});
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(std::count(top.begin(), top.end(), "I2C interface"), 0);
  EXPECT_EQ(std::count(top.begin(), top.end(), "SPI interface"), 0);
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (Lines{"UART1"}));
  // Whole names: EINT1 is found on its own pin, not in EINT10.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT1", "EINT10"}));

  DeviceFixture bare(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP", {"VDD", "P00", "P01", "VSS"});
  bare.Load();
  // With no matching pins these two groups stay in the grid without items, unlike the I2C and SPI
  // groups, which disappear. The null check comes first because the next line dereferences the
  // result.
  ASSERT_NE(bare.grid().FindProperty("Ext. interrupt"), nullptr);
  EXPECT_EQ(bare.grid().FindProperty("Ext. interrupt")->GetSubItemsCount(), 0);
  EXPECT_EQ(bare.grid().FindProperty("UART interface")->GetSubItemsCount(), 0);
}

// ---- Searches --------------------------------------------------------------------------------

TEST_F(Morvel06Test, SmallSearches) {
  CDev_Morvel06& d = dev();
  struct Bit {
    int source;
    double ms;
    int prescaler, divider;
    double achieved;
  };
  // With source 1 the period is 0.5 ms doubled by each divider step, so 10 ms settles on 8 (2
  // away) and not 16 (6 away). With source 0 the prescaler is searched too: 128 x 2^7 clocks at 16
  // MHz give 1.024 ms. Requests beyond either end take the nearest reachable period.
  for (const Bit& b : {Bit{1, 10.0, 4, 4, 8.0}, Bit{1, 0.1, 4, 0, 0.5}, Bit{1, 1000.0, 4, 7, 64.0},
                       Bit{1, 3.0, 4, 3, 4.0},  // 2 and 4 ms are both 1 ms away: the later one wins
                       Bit{0, 0.0, 3, 0, 0.002}, Bit{0, 1e9, 0, 7, 65.536},
                       Bit{0, 1.0, 2, 6, 1.024}}) {
    d.bitClockSource = b.source;
    d.bitPeriodMs = b.ms;
    // Runs the searches directly on the fields, without a loaded grid or an edited item. The
    // achieved period replaces the requested one in the same field.
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.bitPrescalerIndex, b.prescaler) << b.ms;
    EXPECT_EQ(d.bitDividerExp, b.divider) << b.ms;
    EXPECT_DOUBLE_EQ(d.bitPeriodMs, b.achieved) << b.ms;
  }
  d.bitClockSource = 2;  // no search on the temperature sensor
  d.bitPeriodMs = 7.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_DOUBLE_EQ(d.bitPeriodMs, 7.0);

  struct Buz {
    double hz;
    int code, count;
    double achieved;
  };
  // The frequency is 16 MHz / (2 x code x (count + 1)). For 2000 Hz that is 2 x 32 x 125 = 8000
  // clocks. A request of 0 takes the longest setting, 2 x 256 x 256 clocks or about 122 Hz, and a
  // huge one takes the shortest.
  for (const Buz& b : {Buz{0.0, 256, 255, 122.0703125}, Buz{1e9, 32, 0, 250000.0}, Buz{2000.0, 32, 124, 2000.0},
                       Buz{976.0, 32, 255, 976.5625}}) {
    d.buzzer.buzFrequencyHz = b.hz;
    // The second pass starts from the achieved frequency, not the request. It must land on the
    // same code and count, or every refresh would shift the setting a little.
    for (int refresh = 0; refresh < 2; ++refresh) {
      d.UpdatePropertyValues(nullptr);
      EXPECT_EQ(d.buzzer.buzPrescaler, b.code) << b.hz;
      EXPECT_EQ(d.buzzer.buzCount, b.count) << b.hz;
      EXPECT_DOUBLE_EQ(d.buzzer.buzFrequencyHz, b.achieved) << b.hz;
    }
  }
}

TEST_F(Morvel06Test, LedSearches) {
  CDev_Morvel06& d = dev();
  struct Led {
    double hz, comS, stopS;
    int presd, compwid, stpd;
    double achievedHz, achievedCom, achievedStop;
  };
  // LED clock = 16 MHz / (PRESD + 1), COM width = (COMPWID + 1) LED clocks, stop time = (STPD + 1)
  // clocks of 16 MHz. The COM limits therefore move with the LED clock: 16 us is the least width
  // at 62.5 kHz and the greatest at 16 MHz.
  const Led cases[] = {
      {0.0, 0.0, 0.0, 255, 0, 0, 62500.0, 16e-6, 62.5e-9},           // all raised to their least
      {1e12, 1.0, 1.0, 0, 255, 0xFFFFF, 16e6, 16e-6, 0.065536},      // all lowered to their most
      {1e6, 10e-6, 1e-3, 15, 9, 15999, 1e6, 10e-6, 1e-3},            // exact
      {3e6, 2.5e-6, 0.0, 4, 7, 0, 3.2e6, 2.5e-6, 62.5e-9},           // 16/5 MHz nearest; 8 clocks of 312.5 ns
  };
  for (const Led& c : cases) {
    d.ledSettings.reals[0] = c.hz;
    d.ledSettings.reals[1] = c.comS;
    d.ledSettings.reals[2] = c.stopS;
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.LedByte(3), c.presd) << c.hz;
    EXPECT_EQ(d.LedByte(5), c.compwid) << c.hz;
    // The stop count has 20 bits spread over three bytes, the lowest in byte 10.
    EXPECT_EQ(d.LedByte(10) | d.LedByte(11) << 8 | d.LedByte(12) << 16, c.stpd) << c.hz;
    EXPECT_DOUBLE_EQ(d.ledSettings.reals[0], c.achievedHz);
    EXPECT_NEAR(d.ledSettings.reals[1], c.achievedCom, 1e-15);
    EXPECT_NEAR(d.ledSettings.reals[2], c.achievedStop, 1e-15);
  }
}

TEST_F(Morvel06Test, SerialSearches) {
  CDev_Morvel06& d = dev();
  struct Scl {
    double hz, duty;
    int high, low;
    double achievedHz, achievedDuty;
  };
  // One SCL period is (4 x high + 2) + (4 x low + 2) clocks. For 10 kHz, 802 + 798 = 1600 clocks
  // and the duty is 802 / 1600 = 50.125 %. The frequency comes before the duty: asking for 100 %
  // stops at the 8-bit limit, high 255, and low 144 keeps the 1600 clocks.
  for (const Scl& c : {Scl{10000.0, 50.0, 200, 199, 10000.0, 50.125}, Scl{1000.0, 50.0, 255, 255, 16e6 / 2044, 50.0},
                       Scl{1e9, 50.0, 0, 0, 4e6, 50.0}, Scl{10000.0, 100.0, 255, 144, 10000.0, 102200.0 / 1600},
                       Scl{10000.0, 0.0, 144, 255, 10000.0, 57800.0 / 1600}}) {
    d.i2c.sclFreqHz = c.hz;
    d.i2c.sclHighDutyPercent = c.duty;
    for (int refresh = 0; refresh < 2; ++refresh) {
      d.UpdatePropertyValues(nullptr);
      EXPECT_EQ(d.i2c.sclHighCount, c.high) << c.hz << " " << c.duty;
      EXPECT_EQ(d.i2c.sclLowCount, c.low) << c.hz << " " << c.duty;
      EXPECT_DOUBLE_EQ(d.i2c.sclFreqHz, c.achievedHz);
      EXPECT_DOUBLE_EQ(d.i2c.sclHighDutyPercent, c.achievedDuty);
    }
  }
  struct Spi {
    double hz;
    int index;
    double achieved;
  };
  // The speed is 16 MHz / (2 x (count + 1)), so count 79 gives 160 clocks and 100 kHz. The count
  // is never taken below 2, which is why a huge request ends at 16 MHz / 6.
  for (const Spi& c : {Spi{0.0, 255, 31250.0}, Spi{1e9, 2, 16e6 / 6}, Spi{100000.0, 79, 100000.0}}) {
    d.spi.speedHz = c.hz;
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.spi.baudCount, c.index) << c.hz;
    EXPECT_DOUBLE_EQ(d.spi.speedHz, c.achieved) << c.hz;
  }
  // Asynchronous baud is 16 MHz / (16 x (count + 1)), or with 8 in place of 16 at double speed.
  // For 115200, 8 x 17 = 136 clocks give 117647, closer than the 111111 of normal speed.
  // Synchronous mode divides by 2 x (count + 1) and does not use double speed; its least count is
  // 1.
  struct Uart {
    bool sync;
    double baud;
    int count, doubleSpeed;
    double achieved;
  };
  // 9600: double speed 207 and normal 103 tie at 9615.38; the later (normal) wins.
  for (const Uart& c : {Uart{false, 9600.0, 103, 0, 16e6 / 1664}, Uart{false, 115200.0, 16, 1, 16e6 / 136},
                        Uart{false, 1.0, 255, 0, 16e6 / 4096}, Uart{true, 1e9, 1, 0, 4e6},
                        Uart{true, 1.0, 255, 0, 31250.0}}) {
    d.uarts[1].sync = c.sync;
    d.uarts[1].baudRate = c.baud;
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.uarts[1].baudCount, c.count) << c.baud;
    EXPECT_EQ(d.uarts[1].doubleSpeed, c.doubleSpeed) << c.baud;
    EXPECT_DOUBLE_EQ(d.uarts[1].baudRate, c.achieved) << c.baud;
  }
}

// Each row sets one timer and checks prescaler, count and duty after a search. Period and duty
// come back as achieved values, so a request out of range is replaced by the nearest limit.
TEST_F(Morvel06Test, TimerSearches) {
  struct Case {
    int timer, function;
    double periodMs, duty;
    int prescaler, count, dutyCount;
    double achievedMs, achievedDuty;
  };
  // A period is prescaler x (count + 1) clocks. Timer0 in PWM always runs 256 counts, so 1 ms
  // becomes 256 x 32 clocks = 0.512 ms. Duty is (dutyCount + 1) / (count + 1), with a least count
  // of 3: 4 / 256 = 1.5625 %. Timer4 at 10 ms needs 4 x 40000 clocks, because a prescaler of 2
  // would need 80000 counts, more than 16 bits hold.
  const Case cases[] = {
      {0, 2, 1.0, 50, 3, 255, 127, 0.512, 50},
      {0, 2, 1e9, 0, 6, 255, 3, 32.768, 1.5625},  // duty 0 keeps the least count
      {0, 2, 0.0, 100, 0, 255, 254, 0.032, 99.609375},
      {0, 0, 1.0, 50, 4, 124, -1, 1.0, 50},  // 128 x 125 / 16 MHz
      {0, 1, 0.0, 50, 0, 3, -1, 0.0005, 50},
      {0, 0, 1e9, 50, 6, 255, -1, 32.768, 50},
      {1, 0, 1.0, 50, 6, 15999, -1, 1.0, 50},  // the smallest prescaler wins the tie
      {3, 1, 1e12, 50, 0, 65535, -1, 8388.608, 50},
      {5, 2, 1e-9, 50, 6, 3, 3, 0.00025, 100},  // 4 counts: the duty count stays 3
      {2, 0, 1e12, 50, 0, 65535, -1, 2097.152, 50},
      {4, 2, 10.0, 25, 4, 39999, 9999, 10.0, 25},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("Timer%d function %d %g ms %g %%", c.timer, c.function, c.periodMs, c.duty));
    common::SixTimer& t = dev().timers[c.timer];
    t.function = c.function;
    t.periodMs = c.periodMs;
    t.pwmDutyPercent = c.duty;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, c.prescaler);
    EXPECT_EQ(t.periodCount, c.count);
    // A negative dutyCount in the table marks rows that are not PWM, where the duty count is not
    // checked.
    if (c.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9);
    EXPECT_NEAR(t.pwmDutyPercent, c.achievedDuty, 1e-9);
    // Keeps the first result, since the next refresh searches again from the achieved period and
    // duty and must find the same registers.
    const int p = t.prescalerIndex, n = t.periodCount, d = t.dutyCount;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, p);
    EXPECT_EQ(t.periodCount, n);
    EXPECT_EQ(t.dutyCount, d);
    // Returns the timer to its defaults, so a later row cannot inherit settings that it does not
    // assign itself.
    t = common::SixTimer{};
  }
}

TEST_F(Morvel06Test, EvenTimersCountTheMatchesOfTheTimerBelow) {
  CDev_Morvel06& d = dev();
  d.timers[1].periodMs = 2.0;
  // On an even timer this flag means counting the matches of the timer below. With Timer1 at 2 ms,
  // 10 ms is 5 matches and the count is 4. Prescaler index 7 lies past the seven real prescalers
  // and selects this input.
  d.timers[2].externalInput = true;
  d.timers[2].periodMs = 10.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timers[2].prescalerIndex, 7);
  EXPECT_EQ(d.timers[2].periodCount, 4);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 10.0);
  d.timers[2].periodMs = 1.0;  // raised to four matches
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timers[2].periodCount, 3);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 8.0);
  // Timer1 now counts an external signal, so its match rate is unknown and no search is possible
  // for Timer2. The count comes from the TDR setting instead.
  d.timers[1].externalInput = true;
  d.timers[2].tdr = 0x1234;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timers[2].periodCount, 0x1234);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 8.0);  // kept while counting an input
}

// The 16-bit timers search the windowed way; every request finds what trying every count finds.
TEST(Morvel06Searches, TimerWindowSearchMatchesTryingEveryCount) {
  // The prescalers of the odd and even timers, ordered largest first, so an index into them is the
  // prescaler index that the timer tests expect.
  const int odd[] = {2048, 512, 64, 8, 4, 2, 1};
  const int even[] = {512, 128, 32, 8, 4, 2, 1};
  // The fixed seed makes every run try the same requests, so a failure can be repeated.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> exponent(-5, 6);
  for (double fx : {16e6, 1e6, 32768.0, 128000.0}) {
    for (int i = 0; i < 60; ++i) {
      // The first ten requests are exact multiples of 64 clocks, starting at 0.004 ms for 16 MHz.
      // Several prescalers then fit exactly, which tests that both searches break ties alike. The
      // others spread over 10^-5 to 10^6 ms.
      const double ms = i < 10 ? (i + 1) * 1000.0 * 64 / fx : std::pow(10.0, exponent(rng));
      for (std::span<const int> p : {std::span<const int>(odd), std::span<const int>(even)}) {
        // 4 and 65536 bound the number of counts. Index and count are both compared, since two
        // settings can have the same period and still program different registers.
        const common::ClockFit a = common::FitClock(fx, ms, p, false, 4, 65536);
        const common::ClockFit b = common::FitClockBrute(fx, ms, p, false, 4, 65536);
        EXPECT_EQ(a.index, b.index) << fx << " " << ms;
        EXPECT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
    }
  }
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Morvel06Test, ClockBitAndCountEdits) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "SubXin");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());

  // The shown text is the achieved period, not what was typed: 8 ms is the nearest step.
  f.Edit({"Basic interval timer", "Period (ms)"}, "10");
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "8.000000");
  EXPECT_FALSE(f.Item({"Basic interval timer", "OverFlow"})->IsVisible());
  // Text that is not a number leaves the setting as it was.
  f.Edit({"Basic interval timer", "Period (ms)"}, "abc");
  EXPECT_DOUBLE_EQ(dev().bitPeriodMs, 8.0);
  f.Edit({"Basic interval timer", "Clock source"}, "Temp.Sensor");
  EXPECT_FALSE(f.Item({"Basic interval timer", "Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Basic interval timer", "OverFlow"})->IsVisible());
  // Hiding the period does not clear it; the earlier 8 ms is still there when the source is
  // changed back.
  EXPECT_DOUBLE_EQ(dev().bitPeriodMs, 8.0);

  struct Hex {
    const char* group;
    const char* item;
    const char* text;
    int* field;
    int expected;
    const char* shown;
  };
  // Text is read as hex with or without 0x and cut to the register width, and a result of 0 is
  // raised to 1: 0x100 in eight bits and 0x80 in seven both end as 1. The rows run in order, so
  // "zz" is expected to keep the 255 of the row before it.
  for (const Hex& h : {Hex{"Watch-dog timer", "WDTR (8bit Hex)", "0x100", &dev().wdt.wdtCount, 1, "0x01"},
                       Hex{"Watch-dog timer", "WDTR (8bit Hex)", "ff", &dev().wdt.wdtCount, 255, "0xFF"},
                       Hex{"Watch-dog timer", "WDTR (8bit Hex)", "zz", &dev().wdt.wdtCount, 255, "0xFF"},
                       Hex{"Watch timer", "WTR (7bit Hex)", "0x80", &dev().wt.wtCount, 1, "0x01"},
                       Hex{"Watch timer", "WTR (7bit Hex)", "0x85", &dev().wt.wtCount, 5, "0x05"}}) {
    f.Edit({h.group, h.item}, h.text);
    EXPECT_EQ(*h.field, h.expected) << h.item << " " << h.text;
    EXPECT_EQ(f.Item({h.group, h.item})->GetValue(), h.shown);
  }
  // The upper byte is filled first to show that the clock choice changes only bit 0 of this word:
  // 0x0300 becomes 0x0301.
  dev().sp_SFR0.values[0] = 0x0300;
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV / 8");
  EXPECT_EQ(dev().sp_SFR0.values[0], 0x0301);

  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "0x31");
  EXPECT_EQ(dev().i2c.slaveAddress, 0x30);
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "Address (even only)"})->GetValue(), "0x30");
  // Cut to eight bits first (0xFF), then made even (0xFE).
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "1FF");
  EXPECT_EQ(dev().i2c.slaveAddress, 0xFE);

  const int pin = dev().FindPinByName("P05");
  // The group is found by its displayed name, so the text is rebuilt here from the pin number,
  // left-aligned in three columns, and the pin's function names.
  const std::string pinGroup = Fmt("#%-3d : %s", pin, dev().GetPin(pin)->functionNames);
  f.Edit({"I/O ports", "P0 :", pinGroup, "Comment"}, "led");
  // Empty text is not taken as an edit of the comment, so "led" remains.
  f.Edit({"I/O ports", "P0 :", pinGroup, "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(pin)->comment, "led");
}

TEST_F(Morvel06Test, LedEdits) {
  f.Load();
  // Starting from all ones shows that choosing a mode replaces the old bits of this byte instead
  // of adding to them.
  dev().SetLedByte(16, 0xFF);
  f.Edit({"LED", "Mode"}, "Handshake mode");
  EXPECT_EQ(dev().LedByte(16), 0x04);
  // COMDIMM5 and COMDIMM4 share byte 8, as its upper and lower four bits. 19 is 0x13, so 3 goes
  // into the upper half and the lower 5 stays: 0x35. Then 12 replaces only the lower half: 0x3C.
  dev().SetLedByte(8, 0xA5);
  f.Edit({"LED", "COMDIMM5"}, "19");  // the lowest four bits: 3
  EXPECT_EQ(dev().LedByte(8), 0x35);
  f.Edit({"LED", "COMDIMM4"}, "12");
  EXPECT_EQ(dev().LedByte(8), 0x3C);
  f.Edit({"LED", "SEG GND Set count"}, "7");
  f.Edit({"LED", "SEG GND Clear count"}, "2");
  // The set count 7 fills the upper four bits and the clear count 2 the lower four, whichever is
  // edited first.
  EXPECT_EQ(dev().LedByte(14), 0x72);
  f.Edit({"LED", "Overlap time"}, "fCLK / 2");
  f.Edit({"LED", "SEG GND Select"}, "Yes");
  EXPECT_EQ(dev().LedByte(15), 0x88);
  f.Edit({"LED", "LED freq.(MHz)"}, "0");
  EXPECT_EQ(f.Item({"LED", "LED freq.(MHz)"})->GetValue(), "0.062500");
  // Lowering the LED clock to its least also changes the COM width, since one clock at 62.5 kHz
  // already lasts 16 us.
  EXPECT_EQ(f.Item({"LED", "COM Width (us)"})->GetValue(), "16.000000");
  f.Edit({"LED", "LED freq.(MHz)"}, "4");
  // At 4 MHz a clock lasts 0.25 us, so 2.6 us is 10.4 clocks and settles on 10, or 2.5 us.
  f.Edit({"LED", "COM Width (us)"}, "2.6");
  EXPECT_EQ(f.Item({"LED", "COM Width (us)"})->GetValue(), "2.500000");
  f.Edit({"LED", "STOP Width (us)"}, "x");
  EXPECT_EQ(f.Item({"LED", "STOP Width (us)"})->GetValue(), "0.062500");
}

TEST_F(Morvel06Test, TimerEditsAndVisibility) {
  f.Load();
  // Counting an external signal has no known period, so the grid shows the raw count in place of
  // the period.
  EditTimer(3, "input source", "External");
  EXPECT_TRUE(TimerItem(3, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(TimerItem(3, "Period (ms)")->IsVisible());
  // PWM runs from the clock only: choosing it clears the external input set above and locks the
  // item. Capture below unlocks the item again.
  EditTimer(3, "Function", "PWM");
  EXPECT_FALSE(dev().timers[3].externalInput);
  EXPECT_EQ(TimerItem(3, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(3, "input source")->IsEnabled());
  EXPECT_TRUE(TimerItem(3, "PWM polarity")->IsVisible());
  EXPECT_TRUE(TimerItem(3, "One Shot/Repeat")->IsVisible());
  EXPECT_FALSE(TimerItem(3, "TDR (CDR)")->IsVisible());
  EditTimer(3, "Function", "Capture");
  EXPECT_TRUE(TimerItem(3, "input source")->IsEnabled());
  EXPECT_FALSE(TimerItem(3, "PWM polarity")->IsVisible());
  EXPECT_FALSE(TimerItem(3, "PWM duty (%)")->IsVisible());

  EditTimer(2, "input source", "Timer1 match");
  EXPECT_TRUE(TimerItem(2, "Period (ms)")->IsVisible());
  // Timer2 counts the matches of Timer1, so its period is known only while Timer1's is. Switching
  // Timer1 to an external input therefore changes which items Timer2 shows.
  EditTimer(1, "input source", "External");
  EXPECT_FALSE(TimerItem(2, "Period (ms)")->IsVisible());
  EXPECT_TRUE(TimerItem(2, "TDR (CDR)")->IsVisible());
  EditTimer(2, "TDR (CDR)", "12345");
  EXPECT_EQ(dev().timers[2].tdr, 0x2345);
  EXPECT_EQ(TimerItem(2, "TDR (CDR)")->GetValue(), "0x2345");
  EditTimer(0, "TDR (CDR)", "1ab");
  EXPECT_EQ(TimerItem(0, "TDR (CDR)")->GetValue(), "0xAB");

  // The rows depend on each other: "x" is not a number and keeps the 0 that "-5" was clamped to.
  for (const auto& [text, stored] : {std::pair{"120", 100.0}, std::pair{"-5", 0.0}, std::pair{"x", 0.0}}) {
    EditTimer(4, "PWM duty (%)", text);
    EXPECT_DOUBLE_EQ(dev().timers[4].pwmDutyPercent, stored) << text;
  }
  EditTimer(5, "Period (ms)", "0");
  EXPECT_DOUBLE_EQ(dev().timers[5].periodMs, 0.00025);  // raised to four counts
  // With this source no search limits the period afterwards, so the bare floor used for
  // frequencies and periods becomes visible. It is the float 1e-8f; the cast keeps its float
  // rounding, which the plain double 1e-8 would not match.
  EditTimer(5, "input source", "HSIRC(16MHz)");
  EditTimer(5, "Frequency (Hz)", "0");
  EXPECT_DOUBLE_EQ(dev().timers[5].periodMs, 1000 / static_cast<double>(1e-8f));
  EditTimer(5, "Period (ms)", "-1");
  EXPECT_EQ(TimerItem(5, "Frequency (Hz)")->GetValue(), Fmt("%.6lf", 1000 / static_cast<double>(1e-8f)));
  EditTimer(1, "One Shot/Repeat", "Repeat");
  EXPECT_EQ(dev().pwmMode[1], 1);
}

TEST_F(Morvel06Test, Usi0TakesOneFunctionAtATime) {
  f.Load();
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // Set directly, because turning SPI0 on through the grid would already have turned UART0 off.
  // Both are now on, and one I2C0 edit has to disable the two of them.
  dev().spi.use = true;
  const int beeps = f.host().beeps;
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2c.use);
  EXPECT_FALSE(dev().uarts[0].use);
  EXPECT_FALSE(dev().spi.use);
  EXPECT_TRUE(HasWarning("UART0 is disabled"));
  EXPECT_TRUE(HasWarning("SPI0 is disabled"));
  // One beep for each function that was disabled, counted from the value saved before the edit.
  EXPECT_EQ(f.host().beeps, beeps + 2);
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  EXPECT_EQ(f.Item({"SPI interface", "SPI0", "Use or not"})->GetValue(), "Not use");

  // UART1 does not use USI0, so turning it on disturbs nothing. The warnings of the earlier edit
  // are also gone, as the list belongs to the latest refresh.
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2c.use);
  EXPECT_TRUE(dev().uarts[1].use);
  for (const char* w : {"I2C0 is disabled", "SPI0 is disabled", "UART0 is disabled"}) EXPECT_FALSE(HasWarning(w)) << w;
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  EXPECT_FALSE(dev().i2c.use);
  EXPECT_TRUE(HasWarning("I2C0 is disabled"));
  // Turning SPI0 off does not bring back I2C0, which it had displaced.
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Not use");
  EXPECT_FALSE(dev().spi.use);
  EXPECT_FALSE(dev().i2c.use);
  EXPECT_TRUE(dev().uarts[1].use);

  EXPECT_FALSE(f.Item({"SPI interface", "SPI0", "Speed (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "SPI0", "2pin in master mode"})->IsVisible());
  EXPECT_TRUE(f.Item({"SPI interface", "SPI0", "SS pin"})->IsVisible());
  f.Edit({"SPI interface", "SPI0", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "SPI0", "Speed (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "I2C0", "Address (even only)"})->IsVisible());
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "I2C0", "Address (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "I2C0", "SCLK Freq. (Hz)"})->IsVisible());
  // Too many data bits are lowered to the maximum of 9, while the unusable count of 4 in a record
  // falls back to 8.
  f.Edit({"UART interface", "UART1", "Data bit count"}, "12");
  EXPECT_EQ(dev().uarts[1].dataBits, 9);
}

// ---- Generated code ---------------------------------------------------------------------------

TEST_F(Morvel06Test, DefaultsAndClock) {
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  EXPECT_NE(main.find("port_init();"), std::string::npos);
  EXPECT_NE(main.find("clock_init();"), std::string::npos);
  for (const char* none : {"ADC_init", "BIT_init", "BOD_init", "BUZ_init", "ExINT_init", "I2C_init", "LED_init",
                           "SPI_init", "Timer", "UART", "WDT_init", "WT_init", "Touch"})
    EXPECT_EQ(main.find(none), std::string::npos) << none;
  // 0x28 is frequency index 5 shifted into bits 5 to 3 of OSCCR. Those three bits are cleared
  // first, so the OR cannot mix with the value read from the register.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("internal RC clock (16.000000MHz)"),
                   L("unsigned char tmp;", "variable for HIRC"), "", L("tmp = OSCCR;", "get default"),
                   L("tmp &= ~(0x07 << 3);", "clear divider"), L("tmp |= 0x28;", "set divider"),
                   L("OSCCR = tmp;", "Set HIRC"), L("SCCR = 0x00;", "Use HIRC")}));
  Select("Xin");
  f.Refresh();
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
  f.Edit({"System clock", "Clock source"}, "SubXin");
  f.Edit({"System clock", "Touch IRC"}, "Enable");
  // The complete list is compared: the warning about Xin belongs to the internal clock source and
  // is gone, although the test has not deselected that function.
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as SXin", "OSC : Select pin function as SXout"}));
  // The order of the generated steps matters. The sub oscillator is started and waited for before
  // SCCR switches to it, and the internal RC is stopped only after the switch; stopping it sooner
  // would take away the clock the code runs on.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("fSub clock 32,768Hz"), L("OSCCR |= 0x01;", "Enable fSub OSC"), "",
                   L("BITCR = 0x09;", "Set waiting time"), L("while((BITCR & 0x80) == 0);", "fSub OSC stabilizing time"),
                   "", L("SCCR = 0x02;", "Change to fSub OSC"), L("OSCCR |= 0x04;", "Disable internal RC"),
                   L("OSCCR |= 0x80;", "Enable Touch IRC")}));
  f.Edit({"System clock", "Clock source"}, "LSIRC(128KHz)");
  EXPECT_TRUE(HasLine("void clock_init()", L("OSCCR |= 0x40;", "Enable LSIRC")));
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x03;", "Change to LSIRC")));
}

TEST_F(Morvel06Test, Ports) {
  for (const char* name : {"P03", "P07", "P11", "P12", "P25", "P26", "P31"})
    dev().GetPin(dev().FindPinByName(name))->debounce = 1;
  // P24 has a debounce setting but no bit of its own in the expected comment, which names P25 for
  // bit 2. Since both are set, 0x1F does not depend on which of the two is counted.
  dev().GetPin(dev().FindPinByName("P24"))->debounce = 1;  // counts with P25 in bit 2
  const int p12 = dev().FindPinByName("P12");
  dev().GetPin(p12)->direction = 0;
  dev().GetPin(p12)->pullUp = 1;
  dev().GetPin(p12)->openDrain = 1;
  f.Load();
  const std::string h = "void port_init()";
  // P12 is bit 2 of port 1. Its direction 0 clears that bit alone (0xFB), and its pull-up and open
  // drain set it alone (0x04).
  EXPECT_TRUE(HasLine(h, L("P1IO = 0xFB;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P1PU = 0x04;", "pullup")));
  EXPECT_TRUE(HasLine(h, L("P1OD = 0x04;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P0DB = 0x11;", "bit7~6(debounce clock), bit4~0=P07~03 debounce")));
  EXPECT_TRUE(HasLine(h, L("P123DB = 0x1F;", "debounce : P31, 26, 25, 12, 11")));
  EXPECT_TRUE(HasLine(h, L("P3   = 0x00;", "port initial value")));
  // Port 3 has no open-drain register line, in keeping with PinHasFeature, which denies the
  // feature to P31 and P37.
  EXPECT_FALSE(HasLine(h, L("P3OD = 0x00;", "open drain")));
  const Lines body = f.Body(h);
  const auto fs = std::find(body.begin(), body.end(), C("Set port functions"));
  // Must hold before fs + 1 is formed, as stepping past the end iterator is undefined.
  ASSERT_NE(fs, body.end());
  EXPECT_EQ(Lines(fs + 1, body.end()),
            (Lines{L("P0FSRH = 0x00;", "P0 selection High"), L("P0FSRL = 0x00;", "P0 selection Low"),
                   L("P1FSRH = 0x00;", "P1 selection High"), L("P1FSRL = 0x00;", "P1 selection Low"),
                   L("P2FSRH = 0x00;", "P2 selection High"), L("P2FSRL = 0x00;", "P2 selection Low"),
                   L("P3FSR = 0x00;", "P3 selection")}));
  // SDA0, SCL0, AVref and MoSi1 select their functions (the names carry no blank).
  for (const char* name : {"SDA0", "SCL0", "AVref", "MoSi1", "T3o", "SS0", "(SCL0)", "EC0", "SXin", "EC1", "MiSo1"})
    Select(name);
  // Select stored only the choices. This refresh turns them into register values, where the
  // choices of several pins meet in one byte.
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("P0FSRH = 0x0F;", "P0 selection High")));
  EXPECT_TRUE(HasLine(h, L("P0FSRL = 0xBF;", "P0 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x03;", "P1 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P2FSRH = 0x44;", "P2 selection High")));
  EXPECT_TRUE(HasLine(h, L("P2FSRL = 0x40;", "P2 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P3FSR = 0x0C;", "P3 selection")));
}

TEST_F(Morvel06Test, SystemBlocks) {
  f.Load();
  dev().adc.use = dev().adc.interrupt = dev().adc.align = true;
  dev().adc.trigger = 4;
  dev().adc.sampling = 3;
  dev().bod.bodUse = true;
  dev().bod.bodResetLevel = 0;
  dev().buzzer.buzUse = true;
  dev().bitUse = dev().bitInterrupt = true;
  dev().bitPeriodMs = 10.0;
  f.Refresh();
  // 0x27 combines trigger 4 shifted left by three (0x20), the alignment bit 0x04 and sampling 3.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x27;", "trigger source, alignment, frequency"), L("IE3 |= 0x01;", "enable ADC interrupt")}));
  // The shift is left out when the hardware aligns the result. The last part of this test turns
  // alignment off and expects the shift back.
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 18"));
  EXPECT_EQ(f.Body("void BOD_init()"), (Lines{C("initialize BOD (Brown out detector)"), L("LVRCR = 0x01;", "Set LVR level"),
                                              L("LVICR = 0x00;", "Set LVI level")}));
  EXPECT_EQ(f.Body("void BUZ_init()"), (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 122.070312"),
                                              L("BUZCR = 0x06;", "clock source"), L("BUZDR = 0xFF;", "count value")}));
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x44;", "period = 8.000000mS, Use LSIRC"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  struct Bod {
    int reset, indicator, lvrcr, lvicr;
  };
  // Reset level 0 sets only bit 0; from level 1 on the value is (level - 1) x 2, so level 16 gives
  // 0x1E. Indicator level 0 gives 0x00; from 1 on it is 0x10 plus level + 2, so level 13 gives
  // 0x1F.
  for (const Bod& b : {Bod{1, 1, 0x00, 0x13}, Bod{2, 2, 0x02, 0x14}, Bod{16, 13, 0x1E, 0x1F}}) {
    dev().bod.bodResetLevel = b.reset;
    dev().bod.bodDetectLevel = b.indicator;
    dev().bod.bodInterrupt = true;
    f.Refresh();
    EXPECT_TRUE(HasLine("void BOD_init()", L(Fmt("LVRCR = 0x%02X;", b.lvrcr), "Set LVR level"))) << b.reset;
    EXPECT_TRUE(HasLine("void BOD_init()", L(Fmt("LVICR = 0x%02X;", b.lvicr), "Set LVI level"))) << b.indicator;
  }
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 23"));
  Select("AVref");
  dev().bitClockSource = 2;
  dev().bitOverflow = 5;
  dev().adc.align = false;
  f.Refresh();
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRL = 0xA0;", "setting")));
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  // Overflow index 5 goes into the low bits and stands for 2^6 counts, one power more than the
  // index. The period is not used with this source.
  EXPECT_TRUE(HasLine("void BIT_init()", L("BITCR = 0x75;", "count = 2^6, Use Temp.Sensor")));
}

TEST_F(Morvel06Test, ExternalInterrupts) {
  f.Load();
  // The three members are use, interrupt and detection. Detection 2 is written as 3 in the two
  // bits of input 3, which gives 0xC0.
  dev().ext.extInt[3] = {true, true, 2};
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x00;", "edge : external INT.7~4"),
                   L("EIPOL0L = 0xC0;", "edge : external INT.3~0"),
                   L("EIPOL1 = 0x55;", "edge : external INT.12, 11, 10, 8"), L("IE |= 0x20;", "Enable Ext.INT.0~5")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0_5() interrupt 5"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT3'"));
  dev().ext.extInt[3] = {};
  dev().ext.extInt[9].use = true;  // alone, it opens the function and adds no line
  // Input 12 is not in use, yet its edge still reaches EIPOL1. That register takes detection + 1
  // for each of its four inputs: all 0 gives 0x55, and 2 for input 12 turns the top pair into 11,
  // so 0xD5.
  dev().ext.extInt[12].detection = 2;
  f.Refresh();
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIPOL1 = 0xD5;", "edge : external INT.12, 11, 10, 8")));
  EXPECT_TRUE(f.Warnings().empty());
  // Detection 1 is written as binary 10 for each input, so the four together give 0xAA. Only
  // EINT10 gets its pin function below, so the other three inputs each raise a warning.
  for (int n : {10, 11, 8, 12}) dev().ext.extInt[n] = {true, true, 1};
  Select("EINT10");
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x00;", "edge : external INT.7~4"),
                   L("EIPOL0L = 0x00;", "edge : external INT.3~0"),
                   L("EIPOL1 = 0xAA;", "edge : external INT.12, 11, 10, 8"), L("IE |= 0x01;", "Enable Ext.INT.10"),
                   L("IE |= 0x02;", "Enable Ext.INT.11"), L("IE1 |= 0x01;", "Enable Ext.INT.8"),
                   L("IE1 |= 0x20;", "Enable Ext.INT.12")}));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT11'",
                                 "Ext. interrupt : You have to select port as 'EINT8'",
                                 "Ext. interrupt : You have to select port as 'EINT12'"}));
  for (const char* r : {"void INT_Ext10() interrupt 0", "void INT_Ext11() interrupt 1", "void INT_Ext8() interrupt 6",
                        "void INT_Ext12() interrupt 11"})
    EXPECT_TRUE(HasRoutine(r)) << r;
}

TEST_F(Morvel06Test, LedCode) {
  f.Load();
  f.Edit({"LED", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void LED_init()"),
            (Lines{C("initialize LED"), L("COMOE = 0x00;", "COM7 ~ 0"), L("SEGOE1 = 0x00;", "SEG7 ~ 0"),
                   L("SEGOE2 = 0x00;", "SEG15 ~ 8"), L("CSER = 0x00;", "COM/SEG7 ~ 0"), "",
                   L("PRESD = 0xFF;", "fLED = 0.062500MHz"), L("COMPWID = 0x00;", "COM pulse width = 16.000000us"),
                   L("STPD0 = 0x00;", "STOP duration = 0.062500us"), S("STPD1 = 0x00;"), S("STPD2 = 0x00;"), "",
                   S("COMDIMM0 = 0x00;"), S("COMDIMM1 = 0x00;"), S("COMDIMM2 = 0x00;"), S("COMDIMM3 = 0x00;"), "",
                   S("LEDCON3 = 0x00;"), S("LEDCON2 = 0x00;"), S("LEDCON1 = 0x02;")}));
  // Each selected function sets the bit of its number: COM7 and COM0 give 0x81, SEG0 and SEG1 give
  // 0x03, and SEG15 is bit 7 of the second segment register.
  for (const char* name : {"COM7", "COM0", "SEG0", "SEG1", "SEG15"}) Select(name);
  f.Edit({"LED", "Interrupt"}, "Enable");
  // 50000 us are 800000 clocks at 16 MHz. The count is one less, 0xC34FF, written lowest byte
  // first as FF, 34, 0C.
  f.Edit({"LED", "STOP Width (us)"}, "50000");
  f.Edit({"LED", "Mode"}, "LED Alone mode");
  const Lines body = f.Body("void LED_init()");
  for (const std::string& line : {L("COMOE = 0x81;", "COM7 ~ 0"), L("SEGOE1 = 0x03;", "SEG7 ~ 0"),
                                  L("SEGOE2 = 0x80;", "SEG15 ~ 8"), L("CSER = 0x81;", "COM/SEG7 ~ 0"),
                                  L("STPD0 = 0xFF;", "STOP duration = 50000.000000us"), S("STPD1 = 0x34;"),
                                  S("STPD2 = 0x0C;"), S("LEDCON1 = 0x12;")})
    EXPECT_NE(std::find(body.begin(), body.end(), line), body.end()) << line;
  // LEDSR is written last but for the interrupt enable, after all the settings. The default mode
  // in the first half of the test has no such line.
  EXPECT_EQ(Lines(body.end() - 3, body.end()), (Lines{"", S("LEDSR = 0x02;"), L("IE |= 0x04;", "enable LED interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_LED() interrupt 2"));
}

TEST_F(Morvel06Test, SerialCode) {
  f.Load();
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void UART0_init()"),
            (Lines{C("initialize UART0 interface"), C("UART0 : ASync. 9615bps N 8 1"), L("USI0CR2 = 0x02;", "activate USI0"),
                   L("USI0CR1 = 0x06;", "Async/Sync, bit count, parity"), L("USI0CR2 |= 0x0C;", "interrupt, speed"),
                   L("USI0CR3 = 0x00;", "stop bit"), L("USI0BD = 0x67;", "baud rate")}));
  EXPECT_EQ(f.Body("unsigned char UART0_read()"),
            (Lines{"\tunsigned char dat;", "\t", L("while(!(USI0ST1 & 0x20));", "wait"), L("dat = USI0DR;", "read"),
                   "\treturn\tdat;"}));
  EXPECT_TRUE(HasWarning("UART0 : Select pair of RxD0, TxD0 or (RxD0), (TxD0)"));
  f.Edit({"UART interface", "UART0", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART0", "Tx interrupt"}, "Enable");
  Select("RxD0");
  Select("TxD0");
  f.Refresh();
  // The two interrupts add their bits to the 0x0C that the function writes without interrupts.
  EXPECT_TRUE(HasLine("void UART0_init()", L("USI0CR2 |= 0xEC;", "interrupt, speed")));
  EXPECT_TRUE(HasLine("void UART0_init()", L("IE1 |= 0x18;", "enable UART0 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_USI0_Rx() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_USI0_Tx() interrupt 10"));
  EXPECT_FALSE(HasWarning("UART0 : Select pair of RxD0, TxD0 or (RxD0), (TxD0)"));

  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART1", "Parity"}, "Odd");
  f.Edit({"UART interface", "UART1", "Data bit count"}, "9");
  f.Edit({"UART interface", "UART1", "Stop bit count"}, "2");
  f.Edit({"UART interface", "UART1", "Tx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART1", "Rx interrupt"}, "Enable");
  // 9600 baud lies below what synchronous mode can reach, so the search stops at count 255 and
  // 31250 bps. With 9 data bits the function also gets two commented-out lines for the ninth bit.
  EXPECT_EQ(f.Body("void UART1_init()"),
            (Lines{C("initialize UART1 interface"), C("UART1 : Sync. 31250bps O 9 2"), L("UCTRL2 = 0x02;", "activate UART"),
                   L("UCTRL1 = 0x7E;", "Async/Sync, bit count, parity"), L("UCTRL2 |= 0xEC;", "interrupt, speed"),
                   L("UCTRL3 = 0x04;", "stop bit"), L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit"),
                   L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit"), L("UBAUD = 0xFF;", "baud rate"),
                   L("IE3 |= 0x02;", "Enable Rx interrupt"), L("IE1 |= 0x02;", "Enable Tx interrupt")}));
  // With both UART1 interrupts on, the routines appear at vectors 19 and 7, the first under the
  // name INT_SPI2.
  EXPECT_TRUE(HasRoutine("void INT_SPI2() interrupt 19"));
  EXPECT_TRUE(HasRoutine("void INT_USART1_Tx() interrupt 7"));
  EXPECT_TRUE(HasLine("void UART1_write(unsigned char dat)", L("UDATA = dat;", "write")));
  EXPECT_TRUE(HasLine("void UART1_write(unsigned char dat)", L("while(!(USTAT & 0x80));", "wait")));

  // Also turns UART0 off, since both use USI0. From here on the USI0 registers are written by
  // SPI_init.
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI0", "Interrupt"}, "use Rx, Tx");
  f.Edit({"SPI interface", "SPI0", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI0", "SS pin"}, "Enable");
  f.Edit({"SPI interface", "SPI0", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "SPI0", "Leading/Trailing edge"}, "Setup(F), Sample(R)");
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("USI0CR2 = 0x02;", "activate USI0"), L("USI0CR2 |= 0xEC;", "interrupt"),
                   L("USI0CR1 = 0xC7;", "bit order, edge"), L("USI0CR3 |= 0x90;", "SCLK, SS control"),
                   L("USI0BD = 0xFF;", "communication speed"), L("IE1 |= 0x18;", "enable SPI0 interrupt")}));
  EXPECT_TRUE(HasWarning("SPI0 : SS0 is not selected yet"));
  EXPECT_TRUE(HasWarning("SPI0 : SCK0 is not selected yet"));
  EXPECT_TRUE(HasWarning("SPI0 : Select pair of MiSo0, MoSi0 or (MiSo0), (MoSi0)"));
  f.Edit({"SPI interface", "SPI0", "Mode"}, "Slave");
  f.Edit({"SPI interface", "SPI0", "SS pin"}, "Disable");
  // Without the receive interrupt the mask 0xEC loses bit 0x20, and the enable value 0x18 loses
  // 0x08.
  f.Edit({"SPI interface", "SPI0", "Interrupt"}, "use Tx");
  EXPECT_TRUE(HasLine("void SPI_init()", L("USI0CR3 |= 0x00;", "SCLK, SS control")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("USI0CR2 |= 0xCC;", "interrupt")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE1 |= 0x10;", "enable SPI0 interrupt")));

  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), L("USI0CR2 = 0x02;", "activate USI0"), C("Slave"),
                   L("USI0SAR = 0x00;", "I2C address"), L("USI0CR1 = 0x80;", "select I2C"),
                   L("USI0CR4 = 0x18;", "Enable INT and ACK"), L("IE1 |= 0x04;", "Enable I2C0 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USI0_I2C() interrupt 8"));
  // The warning asks for exactly one pair. It appears when neither pair is selected, and again at
  // the end of the test when both are.
  EXPECT_TRUE(HasWarning("I2C0 : Select pair of SDA0, SCL0 or (SDA0), (SCL0)"));  // neither pair
  Select("SDA0");
  Select("SCL0");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  EXPECT_FALSE(HasWarning("I2C0 : Select pair of SDA0, SCL0 or (SDA0), (SCL0)"));
  const Lines body = f.Body("void I2C_init()");
  // Skips the title and the line that activates USI0. The counts 0xC7 and 0xC8 are the 199 and 200
  // found by the SCL search for 10 kHz.
  EXPECT_EQ(Lines(body.begin() + 2, body.begin() + 6),
            (Lines{C("Master : Frequency(Hz) = 10000.000000"), C("High duty = 50.125000(%)"),
                   L("USI0SCLR = 0xC7;", "low count"), L("USI0SCHR = 0xC8;", "high count")}));
  Select("(SDA0)");
  Select("(SCL0)");
  f.Refresh();
  EXPECT_TRUE(HasWarning("I2C0 : Select pair of SDA0, SCL0 or (SDA0), (SCL0)"));  // both pairs
}

TEST_F(Morvel06Test, TimerCode) {
  f.Load();
  EditTimer(1, "Use or not", "Use");
  EditTimer(1, "Function", "PWM");
  EditTimer(1, "One Shot/Repeat", "Repeat");
  // The 1 ms period is 16000 counts, written as 15999 (0x3E7F), and half of it as 7999 (0x1F3F).
  // Prescaler index 6 sits in the top three bits of T1CRL, giving 0xC0. The counter is enabled
  // last, after duty and period are in place.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1CRH = 0x20;", "PWM setting High, 1 shot mode"),
                   L("T1CRH |= 0x30;", "PWM repeat mode"), L("T1CRL = 0xC0;", "PWM setting Low"),
                   L("T1BDRH = 0x1F;", "duty High"), L("T1BDRL = 0x3F;", "duty Low"),
                   L("T1ADRH = 0x3E;", "period count High"), L("T1ADRL = 0x7F;", "period count Low"),
                   L("T1CRH |= 0x80;", "enable counter")}));
  EditTimer(1, "PWM polarity", "Low first");
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CRL = 0xC4;", "PWM setting Low")));
  EditTimer(3, "Use or not", "Use");
  EditTimer(3, "input source", "External");
  EditTimer(3, "Function", "Capture");
  // External input uses prescaler code 7, so T3CRL is 0xE0. The period count is 0 because it comes
  // from the unset TDR value, not from a search.
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (Lines{C("initialize Timer"), C("16bit capture, use external input EC3"),
                   L("T3CRH = 0x10;", "capture setting High"), L("T3CRL = 0xE0;", "capture setting Low"),
                   L("//T3CRL |= 0x02;", "select ext. rising edge"), L("T3ADRH = 0x00;", "period count High"),
                   L("T3ADRL = 0x00;", "period count Low"), L("T3CRH |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasWarning("Timer3 : Select pin function as EC3"));
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 3"));

  EditTimer(5, "Use or not", "Use");
  EditTimer(5, "input source", "HSIRC(16MHz)");
  EditTimer(5, "Interrupt", "Enable");
  EditTimer(4, "Use or not", "Use");
  EditTimer(4, "Interrupt", "Enable");
  EXPECT_TRUE(HasLine("void Timer5_init()", C("16bit timer, use HSIRC")));
  EXPECT_TRUE(HasLine("void Timer4_init()", L("IE2 |= 0x20;", "Enable Timer4 interrupt")));
  // Timer4 and Timer5 share one enable bit and vector 17, so both init functions write 0x20 and
  // the common routine below tests each timer's own flag, 0x10, before clearing it.
  EXPECT_TRUE(HasLine("void Timer5_init()", L("IE2 |= 0x20;", "Enable Timer5 interrupt")));
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer4_5() interrupt 17"),
            (Lines{"\t// Timer4, 5 interrupt", "\t// TODO: add your code here",
                   "\tif (T4CRL & 0x10) T4CRL = (T4CRL & 0xe4);\t// Timer4",
                   "\tif (T5CRL & 0x10) T5CRL = (T5CRL & 0xe4);\t// Timer5"}));
  EditTimer(4, "Function", "Capture");
  EditTimer(4, "input source", "Timer3 match");
  // Timer3 counts an external input at this point, so no period can be worked out from its matches
  // and Timer4 shows the 1 ms it had before.
  EXPECT_TRUE(HasLine("void Timer4_init()", C("16bit capture, period = 1.000000mS use Timer3 match")));
  EXPECT_TRUE(HasWarning("Capture4 : You have to enable Ext.interrupt 4"));
  EditTimer(2, "Use or not", "Use");
  EditTimer(2, "Function", "Capture");
  // Capture timers do not all pair with the interrupt of their own number: 3 and 4 do, but Timer2
  // needs interrupt 12 and Timer0 needs 10.
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));

  EditTimer(0, "Use or not", "Use");
  EditTimer(0, "Function", "Capture");
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
  EditTimer(0, "Function", "PWM");
  EditTimer(0, "Interrupt", "Enable");
  // T0CR 0x96 holds prescaler index 3 shifted left by one. T0DR carries the duty count 127,
  // because the period is fixed at 256 counts. PWM with the interrupt on enables two interrupts,
  // overflow and Timer0's own.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit PWM, period = 0.512000mS ( 1953.125000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CR = 0x96;", "PWM setting"), L("T0DR = 0x7F;", "period count"),
                   L("IE2 |= 0x01;", "Enable Timer0 overflow interrupt"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer0_OVF() interrupt 12"));
  EditTimer(0, "Function", "Timer");
  EditTimer(0, "input source", "External");
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x8E;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer0_init()", C("8bit timer, use external input EC0")));
}

TEST_F(Morvel06Test, WatchdogAndWatchTimer) {
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // With the default action the watchdog raises an interrupt, so IE3 is set. With "Reset" below,
  // the setting becomes 0xC0 and the interrupt line is left out.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0x80;", "setting"),
                   S("WDT_clear();"), L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV / 8");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0xC0;", "setting"),
                   L("WDTCR |= 0x02;", "Use BIT OV / 8"), S("WDT_clear();")}));
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/128");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  // WTDR is written twice: first the seven-bit count, then the same count with bit 7 set, which
  // clears the watch timer.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), L("WTCR = 0x8E;", "setting"), L("WTDR = 0x01;", "set duty"),
                   L("WTDR = 0x81;", "clear WT"), L("IE3 |= 0x04;", "Enable WT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_WT() interrupt 20"));
}

// ---- Idempotence and round trip ---------------------------------------------------------------

TEST_F(Morvel06Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  // Like most numbers in this test, 975 Hz cannot be reached exactly. An exact value would hide a
  // search that drifts when it starts again from its own result.
  f.Edit({"Buzzer", "Frequency (Hz)"}, "975");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Clock source"}, "fx");
  f.Edit({"Basic interval timer", "Period (ms)"}, "7");
  for (int n = 0; n < 6; ++n) EditTimer(n, "Use or not", "Use");
  EditTimer(1, "Function", "PWM");
  EditTimer(1, "Frequency (Hz)", "333");
  EditTimer(1, "PWM duty (%)", "12.34");
  // Makes Timer2 depend on Timer1, whose own period is rounded, so both searches have to settle
  // together.
  EditTimer(2, "input source", "Timer1 match");
  EditTimer(2, "Period (ms)", "77");
  EditTimer(5, "Function", "PWM");
  EditTimer(5, "PWM duty (%)", "66.6");
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "33");
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "57600");
  f.Edit({"UART interface", "UART1", "Operation"}, "Sync. UART");
  f.Edit({"LED", "Use or not"}, "Use");
  f.Edit({"LED", "LED freq.(MHz)"}, "16");
  f.Edit({"LED", "COM Width (us)"}, "3.3");
  f.Edit({"LED", "STOP Width (us)"}, "7.77");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Reopening reads the settings back from their printed decimals. The searches must reach the
  // same registers from those rounded numbers.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

// Random edits through the grid: after each edit a second refresh changes nothing, and now and
// then saving and reopening changes neither the settings nor a generated line.
TEST(Morvel06Sweep, RandomEditsKeepRefreshAndReopenIdempotent) {
  // Collects the items that can be edited, descending through nested groups. It is a std::function
  // because a lambda cannot call itself by name otherwise; an empty group adds nothing.
  std::function<void(CGridProperty*, std::vector<CGridProperty*>&)> leaves = [&](CGridProperty* item, auto& out) {
    if (!item->IsGroup()) {
      out.push_back(item);
      return;
    }
    for (int i = 0; i < item->GetSubItemsCount(); ++i) leaves(item->GetSubItem(i), out);
  };
  const char* const texts[] = {"0", "1", "-5", "abc", "1e9", "0.001", "FF", "12345", "nan", "", "3.3", "100", "7.77"};
  std::mt19937 rng(5);
  DeviceFixture f(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP", Morvel06LibraryPins());
  f.Load();
  for (int step = 0; step < 600; ++step) {
    // Gathered again at each step, so no item pointer is kept across an edit or a reload.
    std::vector<CGridProperty*> items;
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) leaves(f.grid().GetProperty(i), items);
    // An empty list would make the modulo below a division by zero.
    ASSERT_FALSE(items.empty());
    CGridProperty* item = items[rng() % items.size()];
    std::string value;
    // Items with options receive one of their own choices. The others get a text that may be out
    // of range, not a number, or empty.
    if (item->GetOptionCount() > 0) value = item->GetOptions()[rng() % item->GetOptions().size()];
    else value = texts[rng() % (sizeof texts / sizeof texts[0])];
    const std::string what = item->GetName() + " = " + value;
    f.Edit(item, value);
    const std::string first = f.AllText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), first) << "step " << step << ": " << what;
    // Reopens at steps 24, 49 and so on, 24 times in 600 steps, so that many edits pile up between
    // reloads.
    if (step % 25 == 24) {
      const std::string saved = f.SavedText();
      f.Load();
      ASSERT_EQ(f.SavedText(), saved) << "step " << step << ": " << what;
      ASSERT_EQ(f.AllText(), first) << "step " << step << ": " << what;
    }
  }
}

// Damaged record lines: the first load makes them safe, and saving and reopening changes nothing more.
TEST(Morvel06Sweep, DamagedRecordsSettleOnTheFirstLoad) {
  // Covers plain records, numbered ones, and two with a lower-case or underscored tag.
  const char* const tags[] = {"CLK", "ADC", "BIT", "Bod", "BUZ", "EXTINT0", "EXTINT12", "I2C", "SPI", "TMR0",
                              "TMR2", "TMR5", "UART0", "UART1", "WDT", "WT", "LED", "Touch", "sp_SFR0", "_PWM_"};
  const char* const values[] = {"0", "1", "2", "3", "7", "-1", "255", "256", "65535", "99999", "0.5", "-3.5", "1e12",
                                "33.3", "x", "2147483647"};
  std::mt19937 rng(3);
  for (int round = 0; round < 40; ++round) {
    // A new device each round, so damage from one round cannot influence the next.
    DeviceFixture f(std::make_unique<CDev_Morvel06>(), "Morvel06", "SOP", Morvel06LibraryPins());
    std::string text;
    for (const char* tag : tags) {
      text += tag;
      // 0 to 19 values, so a line may be empty, end early or run past what its record holds.
      const int count = static_cast<int>(rng() % 20);
      for (int i = 0; i < count; ++i) text += std::string(" ") + values[rng() % (sizeof values / sizeof values[0])];
      text += "\n";
    }
    std::ofstream(f.workFile()) << text;
    f.Load();
    // The reference is taken after the first load, not from the damaged text, because that load is
    // expected to change values. What must hold is that a second load changes nothing further.
    const std::string code = f.AllText();
    const std::string saved = f.SavedText();
    f.Load();
    ASSERT_EQ(f.SavedText(), saved) << text;
    ASSERT_EQ(f.AllText(), code) << text;
  }
}

}  // namespace
