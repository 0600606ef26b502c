/*
 * Checks how the Jorval01 model reads and saves its records, searches register settings for a
 * wanted frequency or period, shows them in the property grid and generates C initialisation code.
 * Tests reach the model in two ways: they write its blocks directly and call
 * UpdatePropertyValues(nullptr), which needs no grid, or they call f.Load() and then change grid
 * items with f.Edit(). A search overwrites the wanted value with the one the hardware can reach,
 * so many cases refresh twice to show that the reached value finds itself again. Generated text is
 * compared as whole lines built by L and C, so tabs and padding count. Pins and blocks changed
 * directly are followed by f.Load() or f.Refresh() before the generated text is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/hastel_jorval/Jorval01.h"
#include "platform/Text.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds a generated statement line: a tab, the statement padded with spaces to 16 columns,
// another tab and the comment. "SCCR = 0x00;" has 12 characters and so gets four spaces; a longer
// statement is not cut.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
// A generated line that holds only a comment: one tab and no padding, unlike L.
std::string C(const std::string& comment) { return "\t// " + comment; }

// Shared by all tests here. The device and its grid live in f, and gtest builds a new fixture for
// each test, so edits held in f do not carry over to the next one.
class Jorval01Test : public ::testing::Test {
 protected:
  // The device is handed to f as a unique_ptr, so f owns it. The tests get it back through dev(),
  // whose downcast is valid because this constructor puts in a CDev_Jorval01.
  Jorval01Test() : f(std::make_unique<CDev_Jorval01>(), "Jorval01", "LQFP", SampleLibraryPins("dev_Jorval01", "Jorval01")) {}
  CDev_Jorval01& dev() { return static_cast<CDev_Jorval01&>(f.dev()); }
  // The stream is a temporary, closed at the end of this statement, so the text is on disk before
  // the caller goes on to LoadProject().
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects function `name` on the last pin that carries it.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A failed ASSERT leaves only this helper, not the calling test; it keeps the search below
    // from running on a pin that does not exist.
    ASSERT_GE(pin, 1) << name;
    // The search has no upper bound. It ends because FindPinByName has just found the name on this
    // pin; letter case is ignored, so the given spelling may differ from the pin's own.
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    // Only the choice is stored here. Callers run f.Refresh() before they look at the function
    // select registers in port_init().
    dev().GetPin(pin)->selectedFunction = k;
  }
  bool HasLine(const std::string& header, const std::string& line) {
    // Kept in a local so that begin() and end() belong to the same vector. The match is on the
    // whole line, so a wrong pad or comment text fails like a wrong value.
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Interrupt routines are looked up in the interrupts section itself, by their full header
  // including the interrupt number.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  void EditTimer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Collects the names of the direct children only, in grid order, so comparing the result checks
// order as well as presence.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Jorval01Test, DefaultsClockAndSavedRecords) {
  // The clock cases that follow write the block directly and ask for the system clock without any
  // refresh, so GetSystemClock() has to work from the current fields.
  EXPECT_EQ(dev().vectors.size(), 24u);
  struct Clock {
    int source, index;
    double hz;
  };
  // The RC index matters for source 0 only: index 5 gives 16 MHz, 0 gives 500 kHz and 6 gives 1
  // MHz. The other sources all run with index 5 and must not return 16 MHz. Source 1 returns the
  // external frequency, 8 MHz by default.
  for (const Clock& c : {Clock{0, 5, 16000000.0}, Clock{0, 0, 500000.0}, Clock{0, 6, 1000000.0}, Clock{2, 5, 32768.0},
                         Clock{3, 5, 128000.0}, Clock{4, 5, 1000000.0}, Clock{1, 5, 8000000.0}}) {
    dev().clock.clockSource = c.source;
    dev().clock.ircFreqIndex = c.index;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.source << " " << c.index;
  }
  // The loop leaves source 1 selected; without this reset the saved line would not be the default
  // "CLK 0 5 8000000.000000".
  dev().clock = jorval::ClockBlock{};
  std::string saved = f.SavedText();
  for (const char* line : {"CLK 0 5 8000000.000000\n", "ADC 0 0 0 0 0\n", "BIT 0 0 0 0.000000\n", "Bod 0 0 1 0\n",
                           "BUZ 0 0.000000\n", "TMR0 0 0 0 0 1.000000 0 1 50.000000\n",
                           "UART0 0 0 0 0 9600.000000 0 8 1\n", "I2C0 0 0 0 0 50.000000 10000.000000\n",
                           "SPI2 0 0 0 0 0 0 0 0 0 0 0.000000\n", "USI1 0\n", "USART 0\n", "WT 0 0 0 0 0\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  // The records stand in their fixed order, TMR before UART.
  std::vector<size_t> at;
  // The leading newline ties each tag to the start of a line, so "UART0" cannot match inside
  // another record. A tag that is not found gives npos, the largest value, which breaks the order
  // for all but the last tag; "USART 0" was already looked for above.
  for (const char* tag : {"CLK", "PORT001", "ADC", "BIT", "Bod", "BUZ", "EXTINT0", "I2C0", "SPI0", "TMR0", "UART0",
                          "WDT", "WT ", "USI0", "USART"})
    at.push_back(saved.find(std::string("\n") + tag));
  EXPECT_TRUE(std::is_sorted(at.begin(), at.end())) << saved;
  // The terms follow the record order, for example 13 external interrupts, 2 I2C, 3 SPI, 6 timers
  // and 3 UART, and add up to 92 lines. A record added to or dropped from the save changes this
  // sum.
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3 + 1 + 52 + 4 + 13 + 2 + 3 + 6 + 3 + 1 + 1 + 2 + 1);
}

// Feeds records with values that no grid choice offers and checks what each becomes. A selector
// out of range falls back to a valid choice, a count is cut to its register's width, and a
// frequency or duty is held within its limits.
TEST_F(Jorval01Test, RecordsReadAndMadeSafe) {
  // Several tags are repeated on purpose. ADC keeps its first line while TMR3 and USART take their
  // last, so the rule for duplicates differs by record and each has to be kept.
  WriteWorkFile(
      "CLK 1 9 20000000.0\n"
      "ADC 1 0 0 16 2\nADC 0 1 1 3 3\n"
      "bod 1 0 3 4\n"
      "TMR3 1 0 0 1 2.0 5 1 20.0\nTMR3 0 1 1 2 3.0 6 0 30.0\nTMR7 1 1 1 1 9.0 9 1 9.0\nTMR0 1 0 0 7 1.0 300 1 150\n"
      "USI2 3\nUSI1 2\nEXTINT12 1 1 2\nEXTINT13 1 1 1\n"
      "WT 1 1 5 2 200\nWDT 1 1 0\n"
      "SPI0 1 9 1 1 7 0 0 1 0 0 1000.0\n"
      "UART1 1 1 1 1 4800.0 3 4 0\nUSART 1\nUSART 9\n"
      "I2C1 1 1 1 0x51 20.0 50000.0\n");
  // An ASSERT, because the checks below mean nothing if the file was not read.
  ASSERT_TRUE(dev().LoadProject());
  CDev_Jorval01& d = dev();
  EXPECT_EQ(d.clock.clockSource, 1);
  // 9 is no RC setting, so the index is the default 5 rather than the nearest valid one.
  EXPECT_EQ(d.clock.ircFreqIndex, 5);
  EXPECT_DOUBLE_EQ(d.clock.extFreqHz, 12000000.0);  // kept within the grid's range
  EXPECT_TRUE(d.adc.use);                         // the first ADC line wins
  // Trigger 16 is out of range and becomes 0, yet the sampling value after it is still read. A bad
  // number does not end the line; only text that is no number does, as with the I2C1 address
  // below.
  EXPECT_EQ(d.adc.trigger, 0);
  EXPECT_EQ(d.adc.sampling, 2);
  // The file spells this tag "bod" although the save writes "Bod", so the tag is matched without
  // regard to letter case.
  EXPECT_TRUE(d.bod.bodUse);
  EXPECT_FALSE(d.bod.bodInterrupt);
  EXPECT_EQ(d.bod.bodResetLevel, 3);
  EXPECT_EQ(d.bod.bodDetectLevel, 4);
  EXPECT_FALSE(d.timers[3].use);  // the second TMR3 line wins
  EXPECT_EQ(d.timers[3].function, 2);
  EXPECT_DOUBLE_EQ(d.timers[3].periodMs, 3.0);
  EXPECT_EQ(d.timers[0].function, 0);  // 7 is no function
  // Timer0 is 8 bits wide: 300 is 0x12C and its low byte 0x2C, or 44, is kept. The duty of 150 on
  // the same line is limited to 100 instead of being cut.
  EXPECT_EQ(d.timers[0].tdr, 300 & 0xFF);
  EXPECT_DOUBLE_EQ(d.timers[0].pwmDutyPercent, 100.0);
  EXPECT_EQ(d.usiTarget[0], 0);  // USI2 is ignored
  EXPECT_EQ(d.usiTarget[1], 2);
  EXPECT_TRUE(d.ext.extInt[12].use);
  EXPECT_EQ(d.ext.extInt[12].detection, 2);
  EXPECT_TRUE(d.wt.wtUse);  // "WT" is not taken from the "WDT" line
  // Period 5 is no choice and becomes 0, while the valid clock source 2 after it is kept.
  EXPECT_EQ(d.wt.wtPeriod, 0);
  EXPECT_EQ(d.wt.wtClockSource, 2);
  // The watch timer's count has seven bits, so 200 (0xC8) becomes 0x48, or 72.
  EXPECT_EQ(d.wt.wtCount, 200 & 0x7F);
  EXPECT_TRUE(d.wdt.wdtReset);
  EXPECT_EQ(d.wdt.wdtCount, 1);  // 0 is no period
  // Interrupt source 9 and edge mode 7 both fall back to 0, and the SS flag further along the line
  // still arrives.
  EXPECT_EQ(d.spi[0].interruptSource, 0);
  EXPECT_EQ(d.spi[0].edgeMode, 0);
  EXPECT_TRUE(d.spi[0].ssPin);
  // Parity 3, 4 data bits and 0 stop bits are all impossible and turn into the usual N 8 1.
  EXPECT_EQ(d.uart[1].parity, 0);
  EXPECT_EQ(d.uart[1].dataBits, 8);
  EXPECT_EQ(d.uart[1].stopBits, 1);
  EXPECT_EQ(d.usart2Target, 0);  // the last USART line wins; 9 is no target
  EXPECT_EQ(d.i2c[1].slaveAddress, 0);  // "0x51" reads as 0 and stops the line
  // The line stopped at the address, so the 50000 in the file is never reached and the default
  // 10000 Hz stays.
  EXPECT_DOUBLE_EQ(d.i2c[1].sclFreqHz, 10000.0);
}

// The features follow from the pin's name, not its number: pin 1 is renamed for each case, which
// keeps the table independent of the sample library's pin layout.
TEST_F(Jorval01Test, PinFeatures) {
  struct Case {
    const char* names;
    bool openDrain, debounce;
  };
  // "p07" gets neither open drain nor debounce, though "P07/AN5" has both. "P52" shows that a
  // second name is not needed, so here the letter case of the port name counts.
  for (const Case& c : {Case{"P31", false, false}, Case{"P43", true, false}, Case{"p07", false, false},
                        Case{"P07/AN5", true, true}, Case{"P54/SXout", false, true}, Case{"P52", false, true},
                        Case{"P13", true, false}, Case{"VDD", false, false}}) {
    dev().SetPinNames(1, c.names);
    // The pull-up is reported for each of these names, even for VDD.
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP)) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_OPEN_DRAIN), c.openDrain) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), c.debounce) << c.names;
    // 3 is none of the features asked for above, and a feature that is not known has to answer
    // false.
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

// ---- Property groups -------------------------------------------------------------------------

TEST_F(Jorval01Test, GroupsAndItemsInOrder) {
  // The grid is filled by Load(). Other tests reach items by these names, so a renamed or moved
  // item shows up here first.
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Buzzer",
                        "Ext. interrupt", "Timer/Capture/PWM", "USI0", "USI1", "USART2", "Watch-dog timer",
                        "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"), (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Use LSIRC", "Period (ms)"}));
  EXPECT_EQ(g("BOD control"), (Lines{"Use or not", "Interrupt", "L.V. reset", "L.V. indicator"}));
  // The two level lists differ in length, so an index from one cannot be used in the other.
  EXPECT_EQ(f.Item({"BOD control", "L.V. reset"})->GetOptions().size(), 17u);
  EXPECT_EQ(f.Item({"BOD control", "L.V. indicator"})->GetOptions().size(), 14u);
  Lines eints;
  for (int n = 0; n < 13; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4", "Timer5"}));
  // The items every timer starts with, in order. What follows depends on the timer, so each check
  // below only names its own tail.
  const Lines common{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"};
  auto with = [&](Lines tail) {
    Lines v = common;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})), with({"PWM duty (%)"}));
  // Only Timer1 and Timer3 can choose the edge of an external clock. The even timers count the
  // timer below instead, and Timer5 has HSIRC as its second source.
  for (int n : {1, 3})
    EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n)})),
              with({"Polarity", "PWM duty (%)", "One Shot/Repeat", "Ext. clock edge"}));
  for (int n : {2, 4, 5})
    EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n)})), with({"Polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(TimerItem(5, "input source")->GetOptions(), (Lines{"Clock", "HSIRC(32MHz)"}));
  EXPECT_EQ(TimerItem(4, "input source")->GetOptions(), (Lines{"Clock", "Timer3 match"}));
  // The Target item comes first, followed by one sub-group for each interface the block can act
  // as; the choice of target decides which sub-group is visible.
  EXPECT_EQ(g("USI0"), (Lines{"Target", "I2C0", "SPI0", "UART0"}));
  EXPECT_EQ(g("USART2"), (Lines{"Target", "SPI2", "UART2"}));
  EXPECT_EQ(Names(f.Item({"USI1", "I2C1"})),
            (Lines{"Interrupt", "Mode", "Address (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(Names(f.Item({"USART2", "SPI2"})),
            (Lines{"Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)", "2pin in master mode",
                   "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(Names(f.Item({"USI0", "UART0"})), (Lines{"Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity",
                                                     "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_FALSE(dev().timers[0].polarityHigh);  // Timer0 has no polarity
}

// ---- Searches --------------------------------------------------------------------------------

TEST_F(Jorval01Test, SmallSearches) {
  // The blocks are not switched on here, so the searches must also run for unused blocks. All
  // figures assume the default 16 MHz clock.
  CDev_Jorval01& d = dev();
  struct Buz {
    double hz;
    int code, count;
    double achieved;
  };
  // 976 Hz lies just below the /32 range; its nearest, fx/(64 x 256), is also fx/(32 x 512)... and is stored in
  // the form the next refresh finds again.
  for (const Buz& b : {Buz{100.0, 256, 255, 122.0703125}, Buz{976.0, 32, 255, 976.5625}, Buz{1e9, 32, 0, 250000.0},
                       Buz{2000.0, 32, 124, 2000.0}}) {
    d.buzzer.buzFrequencyHz = b.hz;
    // The second pass starts from the frequency the first one wrote back, so it fails if a reached
    // value leads to another prescaler or count.
    for (int refresh = 0; refresh < 2; ++refresh) {
      d.UpdatePropertyValues(nullptr);
      EXPECT_EQ(d.buzzer.buzPrescaler, b.code) << b.hz;
      EXPECT_EQ(d.buzzer.buzCount, b.count) << b.hz;
      EXPECT_DOUBLE_EQ(d.buzzer.buzFrequencyHz, b.achieved) << b.hz;
    }
  }
  struct Bit {
    bool lsirc;
    double ms;
    int prescaler, divider;
    double achieved;
  };
  // With LSIRC the periods are 0.5 ms x 2^divider. The nearest by plain difference wins: 2.9 is
  // 0.9 from 2 and 1.1 from 4, so it becomes 2. 3.0 lies exactly between them and goes to the
  // longer 4. 100 and 0 end at the longest and shortest period.
  for (const Bit& b : {Bit{true, 2.9, 4, 2, 2.0}, Bit{true, 3.0, 4, 3, 4.0}, Bit{true, 100.0, 4, 7, 64.0},
                       Bit{true, 0.0, 4, 0, 0.5}, Bit{false, 1.0, 2, 6, 1.024}}) {
    d.bit.bitUseLsirc = b.lsirc;
    d.bit.bitPeriodMs = b.ms;
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.bit.bitPrescalerIndex, b.prescaler) << b.ms;
    EXPECT_EQ(d.bit.bitDividerIndex, b.divider) << b.ms;
    EXPECT_DOUBLE_EQ(d.bit.bitPeriodMs, b.achieved) << b.ms;
  }
}

// All seven channels are set first and searched in one refresh, so a search that disturbs another
// channel would show up as well.
TEST_F(Jorval01Test, SerialSearches) {
  CDev_Jorval01& d = dev();
  d.i2c[0].sclFreqHz = 100000.0;
  d.i2c[1].sclFreqHz = 1.0;
  d.spi[0].speedHz = 1e9;
  d.spi[1].speedHz = 1.0;
  d.spi[2].speedHz = 100000.0;
  d.uart[0].baudRate = 9600.0;
  d.uart[1].sync = true;
  d.uart[1].baudRate = 1e9;
  d.uart[2].baudRate = 115200.0;
  d.UpdatePropertyValues(nullptr);
  // 100 kHz needs 160 clocks, and 4 x (20 + 19 + 1) = 160. The high part is counted as 82 of these
  // 160 clocks, which gives the 51.25 % below.
  EXPECT_EQ(d.i2c[0].sclHighCount, 20);
  EXPECT_EQ(d.i2c[0].sclLowCount, 19);
  EXPECT_DOUBLE_EQ(d.i2c[0].sclFreqHz, 100000.0);
  EXPECT_DOUBLE_EQ(d.i2c[0].sclHighDutyPercent, 51.25);
  EXPECT_EQ(d.i2c[1].sclHighCount, 255);  // 1 Hz raised to fx / 2044: k = 510
  EXPECT_EQ(d.i2c[1].sclLowCount, 255);
  // SPI0 and SPI1 divide by 2 x (count + 1). The count does not go below 2, so 1 GHz ends at fx /
  // 6; 255 gives fx / 512 = 31250 Hz.
  EXPECT_EQ(d.spi[0].baudCount, 2);  // fx / 6
  EXPECT_EQ(d.spi[1].baudCount, 255);
  EXPECT_DOUBLE_EQ(d.spi[1].speedHz, 31250.0);
  // SPI2 belongs to the USART, where the divisor is 16 x (count + 1) and not 2 x (count + 1): 16 x
  // 10 = 160. The same wanted speed thus needs another count than on SPI0 or SPI1.
  EXPECT_EQ(d.spi[2].baudCount, 9);  // fx / 160
  EXPECT_DOUBLE_EQ(d.spi[2].speedHz, 100000.0);
  // Both give 9615.38 baud: 16 MHz / (16 x 104) and 16 MHz / (8 x 208).
  EXPECT_EQ(d.uart[0].baudCount, 103);  // double 207 and normal 103 tie: normal wins
  EXPECT_EQ(d.uart[0].doubleSpeed, 0);
  // In synchronous mode the rate is fx / (2 x (count + 1)), and count 1 is the lowest used, hence
  // 4 MHz for a wanted 1 GHz.
  EXPECT_EQ(d.uart[1].baudCount, 1);
  EXPECT_DOUBLE_EQ(d.uart[1].baudRate, 4000000.0);
  EXPECT_EQ(d.uart[2].baudCount, 16);  // 117647.06 with double speed beats 111111.11
  EXPECT_EQ(d.uart[2].doubleSpeed, 1);
  d.spi[2].speedHz = 1e9;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.spi[2].baudCount, 2);  // fx / 48
  d.spi[2].speedHz = 1.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.spi[2].baudCount, 255);  // fx / 4096
  EXPECT_DOUBLE_EQ(d.spi[2].speedHz, 3906.25);
}

// Each case is searched at 16 MHz, compared, and refreshed again. A count register holds one less
// than the number of clocks it stands for, so period and duty are worked out from count + 1.
TEST_F(Jorval01Test, TimerSearches) {
  struct Case {
    int timer, function;
    bool ext;
    double periodMs, duty;
    int prescaler, count, dutyCount;
    double achievedMs, achievedDuty;
  };
  // Timer0's PWM always spans 256 counts, so only the prescaler can vary: for 1 ms, 0.512 is
  // nearer than the 2.048 of the next used step. Its duty count stays within 3 to 254, giving
  // 4/256 = 1.5625 % and 255/256 = 99.61 %. Timers 1 to 5 have 16-bit counts, where index 6 means
  // no division: 16000 clocks make 1 ms.
  const Case cases[] = {
      {0, 2, false, 1.0, 50, 3, 255, 127, 0.512, 50},
      {0, 2, false, 1.0, 100, 3, 255, 254, 0.512, 99.609375},
      {0, 2, false, 1.0, 0, 3, 255, 3, 0.512, 1.5625},
      {0, 0, false, 1.0, 50, 4, 124, -1, 1.0, 50},
      {1, 0, false, 1.0, 50, 6, 15999, -1, 1.0, 50},          // the smallest prescaler wins the tie
      {3, 0, false, 1e12, 50, 0, 65535, -1, 8388.608, 50},
      {5, 2, false, 1e-9, 50, 6, 3, 3, 0.00025, 100},          // 4 counts: the duty count stays 3
      {2, 0, false, 1e12, 50, 0, 65535, -1, 2097.152, 50},
      {4, 2, false, 10.0, 25, 4, 39999, 9999, 10.0, 25},           // 4 x 40000 is the last exact pair
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("Timer%d function %d %g ms %g %%", c.timer, c.function, c.periodMs, c.duty));
    common::SixTimer& t = dev().timers[c.timer];
    t.function = c.function;
    t.externalInput = c.ext;
    t.periodMs = c.periodMs;
    t.pwmDutyPercent = c.duty;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, c.prescaler);
    EXPECT_EQ(t.periodCount, c.count);
    // -1 marks the rows that are not PWM, where the duty count is left unchecked.
    if (c.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9);
    EXPECT_NEAR(t.pwmDutyPercent, c.achievedDuty, 1e-9);
    // Results are copied before the second refresh because t refers to the live timer and would
    // change along with it.
    const int p = t.prescalerIndex, n = t.periodCount, d = t.dutyCount;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, p);
    EXPECT_EQ(t.periodCount, n);
    EXPECT_EQ(t.dutyCount, d);
    // t is a reference, so this resets the device's own timer. Without it the next row for the
    // same timer would start from the fields this row left behind.
    t = common::SixTimer{};
  }
}

// An even timer can count the matches of the timer one below, so its period is a multiple of that
// timer's period and the lower timer has to be settled first.
TEST_F(Jorval01Test, EvenTimersCountTheMatchesOfTheTimerBelow) {
  CDev_Jorval01& d = dev();
  d.timers[1].periodMs = 1.0;
  d.timers[2].externalInput = true;
  d.timers[2].periodMs = 10.0;
  d.UpdatePropertyValues(nullptr);
  // Index 7 is not a divider here but stands for counting the matches. Ten matches of 1 ms make 10
  // ms, stored as count 9.
  EXPECT_EQ(d.timers[2].prescalerIndex, 7);
  EXPECT_EQ(d.timers[2].periodCount, 9);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 10.0);
  d.timers[2].periodMs = 2.0;  // raised to four matches
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timers[2].periodCount, 3);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 4.0);
  // Once Timer1 counts an external signal its period is unknown, so no period can be worked out
  // for Timer2. The search is skipped and the raw TDR value becomes the count.
  d.timers[1].externalInput = true;
  d.timers[2].tdr = 0x1234;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timers[2].periodCount, 0x1234);
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Jorval01Test, ClockWatchdogAndBitEdits) {
  // The grid shows MHz while the model stores Hz. Each limit is therefore checked twice: in the
  // field and in the text written back to the item.
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clock.extFreqHz, 12000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "12.000000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(dev().clock.extFreqHz, 400000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "0.400000");
  // Text that is no number leaves the last valid value, here the 0.4 MHz of the edit before, and
  // does not turn it into 0.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "abc");
  EXPECT_DOUBLE_EQ(dev().clock.extFreqHz, 400000.0);
  // This source has a fixed frequency, so neither frequency item applies and both are hidden.
  f.Edit({"System clock", "Clock source"}, "SubXin");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());

  struct Hex {
    const char* group;
    const char* item;
    const char* text;
    int* field;
    int expected;
    const char* shown;
  };
  // The rows depend on their order: "zz" must leave the 255 that "ff" set just before. 0x100 has
  // eight zero low bits and 0x80 seven, and both end as 1, not as the largest count, since 0 is no
  // usable period.
  for (const Hex& h : {Hex{"Watch-dog timer", "WDTR (8bit Hex)", "100", &dev().wdt.wdtCount, 1, "0x01"},
                       Hex{"Watch-dog timer", "WDTR (8bit Hex)", "ff", &dev().wdt.wdtCount, 255, "0xFF"},
                       Hex{"Watch-dog timer", "WDTR (8bit Hex)", "zz", &dev().wdt.wdtCount, 255, "0xFF"},
                       Hex{"Watch timer", "WTR (7bit Hex)", "80", &dev().wt.wtCount, 1, "0x01"},
                       Hex{"Watch timer", "WTR (7bit Hex)", "7f", &dev().wt.wtCount, 0x7F, "0x7F"}}) {
    f.Edit({h.group, h.item}, h.text);
    EXPECT_EQ(*h.field, h.expected) << h.item << " " << h.text;
    EXPECT_EQ(f.Item({h.group, h.item})->GetValue(), h.shown);
  }
  // This word is shared by several settings. The edit of the watch-dog clock may set bit 0 only
  // and has to leave the two edge bits as they are.
  dev().sp_SFR0.values[0] = 0x0A00;  // clock edges of Timer1 and Timer3
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV / 8");
  EXPECT_EQ(dev().sp_SFR0.values[0], 0x0A01);

  f.Edit({"Basic interval timer", "Use LSIRC"}, "Yes");
  f.Edit({"Basic interval timer", "Period (ms)"}, "100");
  // 100 ms is beyond the longest LSIRC period, and the item must show the 64 ms that was reached,
  // not the typed text.
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "64.000000");
  // The lowest bit is cleared because only even addresses are allowed. The grid accepts the 0x
  // prefix, whereas the record reader stops at it.
  f.Edit({"USI0", "I2C0", "Address (even only)"}, "0x51");
  EXPECT_EQ(dev().i2c[0].slaveAddress, 0x50);
  EXPECT_EQ(f.Item({"USI0", "I2C0", "Address (even only)"})->GetValue(), "0x50");
}

// Follows how one choice hides, disables or resets other items. The checks build on each other, so
// the order of the edits matters.
TEST_F(Jorval01Test, TimerChoicesAndVisibility) {
  f.Load();
  EditTimer(3, "input source", "External");
  EXPECT_TRUE(TimerItem(3, "Ext. clock edge")->IsVisible());
  EXPECT_TRUE(TimerItem(3, "TDR (CDR)")->IsVisible());
  // PWM cannot run from an external signal: the choice resets the input source in the model and
  // locks the item, which also hides the clock edge.
  EditTimer(3, "Function", "PWM");
  EXPECT_FALSE(dev().timers[3].externalInput);
  EXPECT_EQ(TimerItem(3, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(3, "input source")->IsEnabled());
  EXPECT_FALSE(TimerItem(3, "Ext. clock edge")->IsVisible());
  EXPECT_TRUE(TimerItem(3, "One Shot/Repeat")->IsVisible());
  // Leaving PWM unlocks the input source again, but the earlier "External" is not restored by the
  // switch to PWM itself; the item showed "Clock" above.
  EditTimer(3, "Function", "Capture");
  EXPECT_TRUE(TimerItem(3, "input source")->IsEnabled());
  EXPECT_FALSE(TimerItem(3, "Polarity")->IsVisible());

  EditTimer(2, "input source", "Timer1 match");
  EXPECT_TRUE(TimerItem(2, "Period (ms)")->IsVisible());
  // The edit is made on Timer1 but changes what Timer2 shows. With no known match period, Timer2
  // offers the raw TDR in place of period and frequency.
  EditTimer(1, "input source", "External");
  EXPECT_FALSE(TimerItem(2, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(2, "Frequency (Hz)")->IsVisible());
  EXPECT_TRUE(TimerItem(2, "TDR (CDR)")->IsVisible());

  EditTimer(0, "Function", "PWM");
  EXPECT_FALSE(TimerItem(0, "input source")->IsEnabled());
  EXPECT_TRUE(TimerItem(0, "PWM duty (%)")->IsVisible());
  // The limit applies although Timer4 is not set to PWM here.
  EditTimer(4, "PWM duty (%)", "150");
  EXPECT_DOUBLE_EQ(dev().timers[4].pwmDutyPercent, 100.0);
  EditTimer(5, "Frequency (Hz)", "0");
  EXPECT_DOUBLE_EQ(dev().timers[5].periodMs, 8388.608);  // 1000 / 1e-8 ms clamped to the longest period
  // Bit 0x0200 belongs to Timer1 and 0x0800 to Timer3; a set bit means the rising edge. Only
  // Timer1's bit may change, so Timer3 still shows the falling edge.
  EditTimer(1, "Ext. clock edge", "Rising edge");
  EXPECT_EQ(dev().sp_SFR0.values[0] & 0x0A00, 0x0200);
  EXPECT_EQ(TimerItem(3, "Ext. clock edge")->GetValue(), "Falling edge");

  f.Edit({"USI0", "Target"}, "SPI");
  EXPECT_FALSE(f.Item({"USI0", "I2C0"})->IsVisible());
  EXPECT_TRUE(f.Item({"USI0", "SPI0"})->IsVisible());
  EXPECT_TRUE(f.Item({"USI0", "SPI0"})->IsExpanded());
  EXPECT_FALSE(f.Item({"USI0", "UART0"})->IsVisible());
  // A slave takes its clock from the other side, so the speed is hidden until the mode becomes
  // Master.
  EXPECT_FALSE(f.Item({"USI0", "SPI0", "Speed (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"USI0", "SPI0", "2pin in master mode"})->IsVisible());
  f.Edit({"USI0", "SPI0", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"USI0", "SPI0", "Speed (Hz)"})->IsVisible());
}

// ---- Generated code ---------------------------------------------------------------------------

TEST_F(Jorval01Test, DefaultsAndClock) {
  // With nothing switched on, main calls only the port and clock setup. The names of the other
  // init functions must not occur in it at all.
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  EXPECT_NE(main.find("port_init();"), std::string::npos);
  EXPECT_NE(main.find("clock_init();"), std::string::npos);
  for (const char* none : {"ADC_init", "BIT_init", "BOD_init", "BUZ_init", "Timer0_init", "WDT_init", "WT_init", "USI"})
    EXPECT_EQ(main.find(none), std::string::npos) << none;
  // The divider field starts at bit 3: RC index 5 shifted by 3 is 0x28. The old field is cleared
  // first because the OR alone could leave bits of the previous divider set.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("internal RC clock (16.000000MHz)"),
                   L("unsigned char tmp;", "variable for HIRC"), "", L("tmp = OSCCR;", "get default"),
                   L("tmp &= ~(0x07 << 3);", "clear divider"), L("tmp |= 0x28;", "set divider"),
                   L("OSCCR = tmp;", "Set HIRC"), L("SCCR = 0x00;", "Use HIRC")}));
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "8");
  // The order of these lines matters on the chip: the oscillator is enabled and given time to
  // settle before SCCR switches to it, and the internal RC, which drives the program until then,
  // is turned off last.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("Ext. clock (8.000000MHz)"),
                   L("//XTFLSR = 0x28;", "Set XTAL filter if you want"), L("OSCCR |= 0x02;", "Enable Ext. OSC"), "",
                   L("BITCR = 0x09;", "Set waiting time"), L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                   "", L("SCCR = 0x01;", "Change to Ext. OSC"), L("OSCCR |= 0x04;", "Disable internal RC")}));
  // No pin has been given the Xin function, so the external clock cannot work and the generator
  // says so.
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "3.9");
  // The suggested filter value depends on the frequency: 0x28 at 8 MHz becomes 0x38 at 3.9 MHz.
  EXPECT_TRUE(HasLine("void clock_init()", L("//XTFLSR = 0x38;", "Set XTAL filter if you want")));
  f.Edit({"System clock", "Clock source"}, "LSIRC(128KHz)");
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x03;", "Change to LSIRC")));
  EXPECT_TRUE(HasLine("void clock_init()", L("while((BITCR & 0x80) == 0);", "LSIRC stabilizing time")));
}

TEST_F(Jorval01Test, PortsAdcBodAndExternalInterrupts) {
  // Pins are set before Load(), so the first generated text already contains them.
  const int p12 = dev().FindPinByName("P12");
  dev().GetPin(p12)->direction = 0;
  dev().GetPin(p12)->pullUp = 1;
  dev().GetPin(p12)->debounce = 1;
  dev().GetPin(dev().FindPinByName("P54"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P03"))->debounce = 1;
  f.Load();
  const std::string h = "void port_init()";
  // Direction 0 clears the pin's bit: all ones without bit 2 is 0xFB. The pull-up uses the same
  // bit position, 0x04.
  EXPECT_TRUE(HasLine(h, L("P1IO = 0xFB;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P1PU = 0x04;", "pullup")));
  // The debounce bits follow the list in the comment, from bit 5 for P54 down to bit 0 for P11.
  // P54 gives 0x20 and P12 gives 0x02.
  EXPECT_TRUE(HasLine(h, L("P15DB = 0x22;", "debounce : P54, 52, 17, 16, 12, 11")));
  // P07 to P02 fill bits 5 to 0, so P03 is bit 1.
  EXPECT_TRUE(HasLine(h, L("P0DB = 0x02;", "bit7~6(debounce clock), bit5~0=P07~02 debounce")));
  EXPECT_TRUE(HasLine(h, L("P4OD = 0x00;", "open drain")));
  EXPECT_FALSE(HasLine(h, L("P3OD = 0x00;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P5   = 0x00;", "port initial value")));
  Select("SS2");
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0xC0;", "P1 selection High")));
  Select("XCK");
  Select("LED3");
  Select("T0o");
  Select("SCL0");
  f.Refresh();
  // XCK adds 0x30 to the 0xC0 that SS2 already set, so each pin changes only its own bits of the
  // shared register.
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0xF0;", "P1 selection High")));
  EXPECT_TRUE(HasLine(h, L("P3FSR = 0x10;", "P3 selection")));
  EXPECT_TRUE(HasLine(h, L("P5FSR = 0x20;", "P5 selection")));
  EXPECT_TRUE(HasLine(h, L("P4FSR = 0x01;", "P4 selection")));

  // Direct assignment skips the grid, so the Refresh() below has to generate the code. The ADC
  // value is trigger 4 x 8 + alignment 1 x 4 + sampling 3 = 0x27.
  dev().adc = {true, false, true, 4, 3};
  dev().bod = {true, true, 5, 1};
  dev().ext.extInt[3] = {true, true, 2};
  dev().ext.extInt[0] = {true, false, 0};
  f.Refresh();
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRH = 0x27;", "trigger source, alignment, frequency")));
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_EQ(f.Body("void BOD_init()"),
            (Lines{C("initialize BOD (Brown out detector)"), L("LVRCR = 0x08;", "Set LVR level"),
                   L("LVICR = 0x13;", "Set LVI level"), L("IE3 |= 0x20;", "Enable LVI interrupt")}));
  // Each input has two bits holding its detection plus 1, with 0 for an unused input. EINT3 with
  // detection 2 gives 3 in the top pair, EINT0 with detection 0 gives 1 in the lowest: 0xC1.
  // Interrupts 0 to 7 share one enable bit and one routine.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x00;", "edge : external INT.7~4"),
                   L("EIPOL0L = 0xC1;", "edge : external INT.3~0"),
                   L("EIPOL1 = 0x00;", "edge : external INT.12, 11, 10, 8"), L("IE |= 0x20;", "Enable Ext.INT.0~7")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0_7() interrupt 5"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT3'"));
  dev().bod = {true, false, 0, 0};
  dev().ext.extInt[12] = {true, true, 1};
  dev().ext.extInt[8] = {true, false, 2};
  f.Refresh();
  // Reset level 0 sets bit 0 alone, while level 5 above gave 0x08.
  EXPECT_TRUE(HasLine("void BOD_init()", L("LVRCR = 0x01;", "Set LVR level")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIPOL1 = 0x80;", "edge : external INT.12, 11, 10, 8")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE1 |= 0x20;", "Enable Ext.INT.12")));
  // The enable bits checked in these tests follow the interrupt number: six to a register, so 11
  // is bit 5 of IE1 (0x20), 8 is bit 2 of IE1 (0x04) and 19 is bit 1 of IE3 (0x02).
  EXPECT_TRUE(HasRoutine("void INT_Ext12() interrupt 11"));
}

// Edits go through the grid, and the generated text is read right after them without a separate
// refresh.
TEST_F(Jorval01Test, TimerCode) {
  f.Load();
  EditTimer(1, "Use or not", "Use");
  EditTimer(1, "input source", "External");
  EditTimer(1, "Ext. clock edge", "Rising edge");
  EditTimer(1, "Polarity", "Low first");
  // The top three bits of T1CRL hold the prescaler index; 7 (0xE0) selects the external input. The
  // period count is the untouched TDR of 0, and the counter is started only after everything else
  // is set.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer"), C("16bit timer, use external input EC1"), L("T1CRH = 0x00;", "timer setting High"),
                   L("T1CRL = 0xE6;", "timer setting Low"), L("//T1CRL |= 0x02;", "select ext. rising edge"),
                   L("T1ADRH = 0x00;", "period count High"), L("T1ADRL = 0x00;", "period count Low"),
                   L("T1CRH |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasWarning("Timer1 : Select pin function as EC1"));
  EditTimer(5, "Use or not", "Use");
  EditTimer(5, "input source", "HSIRC(32MHz)");
  EditTimer(5, "Interrupt", "Enable");
  EditTimer(4, "Use or not", "Use");
  EditTimer(4, "Interrupt", "Enable");
  EXPECT_TRUE(HasLine("void Timer5_init()", C("16bit timer, use HSIRC")));
  EXPECT_TRUE(HasLine("void Timer5_init()", L("T5CRL = 0xE0;", "timer setting Low")));
  EXPECT_TRUE(HasLine("void Timer4_init()", L("IE2 |= 0x20;", "Enable Timer4 interrupt")));
  EXPECT_TRUE(HasLine("void Timer5_init()", L("IE2 |= 0x20;", "Enable Timer5 interrupt")));
  // Timers 4 and 5 share interrupt 17 and its enable bit, so both init functions set the same bit
  // and the routine must find out which timer fired. Each test looks at flag 0x10, and the mask
  // 0xe4 clears it while keeping the prescaler bits.
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer4_5() interrupt 17"),
            (Lines{"\t// Timer4, 5 interrupt", "\t// TODO: add your code here",
                   "\tif (T4CRL & 0x10) T4CRL = (T4CRL & 0xe4);\t// Timer4",
                   "\tif (T5CRL & 0x10) T5CRL = (T5CRL & 0xe4);\t// Timer5"}));
  EditTimer(4, "Function", "Capture");
  EditTimer(4, "input source", "Timer3 match");
  // Timer3 runs at its default 1 ms and Timer4 needs at least four matches, so its wanted 1 ms is
  // raised to 4 ms.
  EXPECT_TRUE(HasLine("void Timer4_init()", C("16bit capture, period = 4.000000mS use Timer3 match")));
  EXPECT_TRUE(HasWarning("Capture4 : You have to enable Ext.interrupt 4"));

  EditTimer(0, "Use or not", "Use");
  EditTimer(0, "Function", "PWM");
  EditTimer(0, "Interrupt", "Enable");
  // 0x96 contains prescaler 3 shifted left by 1. T0DR receives the duty count, 127 for 50 %, since
  // the PWM period is fixed at 256 counts. PWM also enables the overflow interrupt besides the
  // timer's own.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit PWM, period = 0.512000mS ( 1953.125000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CR = 0x96;", "PWM setting"), L("T0DR = 0x7F;", "period count"),
                   L("IE2 |= 0x01;", "Enable Timer0 overflow interrupt"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  EditTimer(2, "Use or not", "Use");
  EditTimer(2, "Function", "PWM");
  EditTimer(2, "One Shot/Repeat", "Repeat");
  Lines body = f.Body("void Timer2_init()");
  // Skips the three comment lines at the top and compares the next three. Repeat mode is written
  // as an addition to the one-shot value, so the order of the two T2CRH lines matters.
  EXPECT_EQ(Lines(body.begin() + 3, body.begin() + 6),
            (Lines{L("T2CRH = 0x20;", "PWM setting High, 1 shot mode"), L("T2CRH |= 0x30;", "PWM repeat mode"),
                   L("T2CRL = 0xC0;", "PWM setting Low")}));
}

TEST_F(Jorval01Test, SerialCode) {
  f.Load();
  f.Edit({"USI0", "Target"}, "UART");
  // The comment gives the reached rate, 9615 for a wanted 9600, with its fraction dropped. 0x67 is
  // the count 103. The data bits are coded as their number less 5, shifted by 1: 8 gives 0x06.
  EXPECT_EQ(f.Body("void UART0_init()"),
            (Lines{C("initialize UART0 interface"), C("UART0 : ASync. 9615bps N 8 1"), L("USI0CR2 = 0x02;", "activate USI0"),
                   L("USI0CR1 = 0x06;", "Async/Sync, bit count, parity"), L("USI0CR2 |= 0x0C;", "interrupt, speed"),
                   L("USI0CR3 = 0x00;", "stop bit"), L("USI0BD = 0x67;", "baud rate")}));
  EXPECT_EQ(f.Body("unsigned char UART0_read()"),
            (Lines{"\tunsigned char dat;", "\t", L("while(!(USI0ST1 & 0x20));", "wait"), L("dat = USI0DR;", "read"),
                   "\treturn\tdat;"}));
  EXPECT_TRUE(HasWarning("UART0 : Select pin function as RxD0"));

  f.Edit({"USI1", "Target"}, "UART");
  f.Edit({"USI1", "UART1", "Tx interrupt"}, "Enable");
  f.Edit({"USI1", "UART1", "Data bit count"}, "5");
  // Tx alone enables bit 4 and its routine is interrupt 4. Adding Rx further down brings in bit 3
  // and interrupt 3, which makes 0x18.
  EXPECT_TRUE(HasLine("void UART1_init()", L("IE |= 0x10;", "enable UART1 interrupt")));
  EXPECT_TRUE(HasLine("void UART1_init()", L("USI1CR1 = 0x00;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasRoutine("void INT_USI1_Tx() interrupt 4"));
  f.Edit({"USI1", "UART1", "Rx interrupt"}, "Enable");
  f.Edit({"USI1", "UART1", "Data bit count"}, "9");
  EXPECT_TRUE(HasLine("void UART1_init()", L("IE |= 0x18;", "enable UART1 interrupt")));
  EXPECT_TRUE(HasLine("void UART1_init()", L("//USI1CR3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(HasRoutine("void INT_USI1_Rx() interrupt 3"));

  f.Edit({"USI1", "Target"}, "SPI");
  f.Edit({"USI1", "SPI1", "Mode"}, "Master");
  f.Edit({"USI1", "SPI1", "Interrupt"}, "use Rx, Tx");
  EXPECT_TRUE(HasWarning("SPI1 : Select pin function as SCK1"));
  // SPI uses the same two interrupt lines as the UART on this block, so Rx and Tx together again
  // give 0x18 in IE.
  EXPECT_TRUE(HasLine("void SPI1_init()", L("USI1CR2 |= 0xEC;", "interrupt")));
  EXPECT_TRUE(HasLine("void SPI1_init()", L("USI1CR3 |= 0x80;", "SCLK, SS control")));
  EXPECT_TRUE(HasLine("void SPI1_init()", L("IE |= 0x18;", "enable SPI1 interrupt")));

  f.Edit({"USI0", "Target"}, "I2C");
  f.Edit({"USI0", "I2C0", "Interrupt"}, "Enable");
  // In slave mode the body sets no clock counts, only the address. I2C has an interrupt of its
  // own, 8, apart from the Rx and Tx interrupts.
  EXPECT_EQ(f.Body("void I2C0_init()"),
            (Lines{C("initialize I2C0 interface"), L("USI0CR2 = 0x02;", "activate USI0"), C("Slave"),
                   L("USI0SAR = 0x00;", "I2C address"), L("USI0CR1 = 0x80;", "select I2C"),
                   L("USI0CR4 = 0x38;", "Enable INT and ACK"), L("IE1 |= 0x04;", "Enable I2C0 interrupt")}));
  EXPECT_TRUE(HasWarning("I2C0 : Select SDA0 and SCL0"));
  EXPECT_TRUE(HasRoutine("void INT_USI0_I2C() interrupt 8"));
}

TEST_F(Jorval01Test, Usart2Code) {
  f.Load();
  f.Edit({"USART2", "Target"}, "UART");
  f.Edit({"USART2", "UART2", "Baudrate"}, "115200");
  f.Edit({"USART2", "UART2", "Tx interrupt"}, "Enable");
  f.Edit({"USART2", "UART2", "Rx interrupt"}, "Enable");
  // 0xED is the 0xEC that SPI1 gets for both interrupts, plus bit 0 for double speed, which 115200
  // needs. The count 0x10 is the 16 found in SerialSearches. Rx and Tx are enabled in different IE
  // registers here.
  EXPECT_EQ(f.Body("void UART2_init()"),
            (Lines{C("initialize UART2 interface"), C("UART2 : ASync. 117647bps N 8 1"),
                   L("UCTRL2 = 0x02;", "activate USART2"), L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"),
                   L("UCTRL2 |= 0xED;", "interrupt, speed"), L("UCTRL3 = 0x00;", "stop bit"),
                   L("//UCTRL4 |= 0x??;", "Set USART control Reg.4"), L("//FPCR |= 0x??;", "Set baudrate : floating point"),
                   L("UBAUD = 0x10;", "baud rate"), L("IE3 |= 0x02;", "Enable Rx interrupt"),
                   L("IE1 |= 0x02;", "Enable Tx interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART2_Tx() interrupt 7"));
  EXPECT_TRUE(HasRoutine("void INT_USART2_Rx() interrupt 19"));
  EXPECT_TRUE(HasLine("void UART2_write(unsigned char dat)", L("UDATA = dat;", "write")));

  f.Edit({"USART2", "Target"}, "SPI");
  f.Edit({"USART2", "SPI2", "Interrupt"}, "use Tx");
  f.Edit({"USART2", "SPI2", "Bit order"}, "MSB first");
  f.Edit({"USART2", "SPI2", "SS pin"}, "Enable");
  // The speed was left at its default of 0, which the search raises to the slowest rate, hence the
  // count 0xFF.
  EXPECT_EQ(f.Body("void SPI2_init()"),
            (Lines{C("initialize SPI2 interface"), L("UCTRL2 = 0x02;", "activate USART2"),
                   L("UCTRL1 = 0xC4;", "bit order, edge"), L("UCTRL2 |= 0xCC;", "interrupt"),
                   L("UCTRL3 = 0x10;", "master/slave, ss"), L("//UCTRL4 |= 0x??;", "Set USART control Reg.4"),
                   L("UBAUD = 0xFF;", "baud rate"), L("IE1 |= 0x02;", "Enable Tx interrupt")}));
  // None of the four pins has been given its SPI2 function yet; SS2 is among them because the SS
  // pin was switched on.
  for (const char* pin : {"SS2", "MiSo2", "MoSi2", "SCK2"})
    EXPECT_TRUE(HasWarning(Fmt("SPI2 : Select pin function as %s", pin))) << pin;
  // The clock pin may be spelt XCK; the function select counts it either way.
  Select("XCK");
  f.Refresh();
  EXPECT_FALSE(HasWarning("SPI2 : Select pin function as SCK2"));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRH = 0x30;", "P1 selection High")));
}

// ---- Idempotence and round trip ---------------------------------------------------------------

TEST_F(Jorval01Test, RefreshTwiceAndReopenChangeNothing) {
  // Most of the wanted values below cannot be reached exactly, so the searches have to round them.
  // The test then shows that the rounded values, once stored, lead back to the same registers,
  // text and records.
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "975");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "7");
  for (int n = 0; n < 6; ++n) EditTimer(n, "Use or not", "Use");
  EditTimer(1, "Function", "PWM");
  EditTimer(1, "Frequency (Hz)", "333");
  EditTimer(1, "PWM duty (%)", "12.34");
  EditTimer(2, "input source", "Timer1 match");
  EditTimer(2, "Period (ms)", "77");
  EditTimer(5, "Function", "PWM");
  EditTimer(5, "PWM duty (%)", "66.6");
  f.Edit({"USI0", "Target"}, "I2C");
  f.Edit({"USI0", "I2C0", "Mode"}, "Master");
  f.Edit({"USI0", "I2C0", "SCLK High duty (%)"}, "33");
  f.Edit({"USI1", "Target"}, "UART");
  f.Edit({"USI1", "UART1", "Baudrate"}, "57600");
  f.Edit({"USART2", "Target"}, "SPI");
  f.Edit({"USART2", "SPI2", "Mode"}, "Master");
  f.Edit({"USART2", "SPI2", "Speed (Hz)"}, "33333");
  f.Edit({"System clock", "Clock source"}, "External");
  // The clock changes after the searches above, so they all run again at 11.0592 MHz, starting
  // from values that were rounded for another clock.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "11.0592");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // Both texts are taken after the last edit. The refresh and the second Load() must then
  // reproduce them character for character; a value that drifts by one count would show in either
  // one.
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
