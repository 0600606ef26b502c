/*
 * Exercises the Grenal01 device class with GoogleTest, from project records and the property grid
 * to divider searches and generated C source. Settings enter by a work file, a grid edit or a
 * direct field write; a refresh then fits the dividers, stores the achieved values back over the
 * requests and rewrites the source text and warnings. A field written directly therefore shows in
 * the output after f.Refresh() or the next edit, not before. Expected source lines are built by
 * three small formatters and compared as exact text, so spacing and order count as much as
 * register values.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/folvin2/Grenal01.h"
#include "platform/Text.h"
#include "tests/devices/Grenal01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to 16 characters before the tab, so "PSR0 = 0x00;" gets four spaces. A longer
// statement is not cut; it just pushes its comment right. The padding is part of the compared
// text, so a changed width would break nearly all the code checks.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
// S("") gives a line holding one tab, which differs from the plain "" used for separator lines.
// The expected bodies rely on that difference, since lines are compared character by character.
std::string S(const std::string& stmt) { return "\t" + stmt; }
using Lines = std::vector<std::string>;

// GoogleTest builds a new fixture object for each test, so device settings made in one test do not
// carry into another. Inside a single test they do carry over, and several tests build on the
// state left by their earlier steps.
class Grenal01Test : public ::testing::Test {
 protected:
  // The pin list is a parameter so that a derived fixture can run the same device class on another
  // package. TEST_F needs a default constructor, which the default argument supplies.
  explicit Grenal01Test(std::vector<std::string> pins = Grenal01TestPins())
      : f(std::make_unique<CDev_Grenal01>(), "Grenal01", "SOP", pins) {}
  // The unchecked cast holds because the constructor above hands the fixture a CDev_Grenal01. A
  // fixture built round another device class would make it undefined behaviour.
  CDev_Grenal01& dev() { return static_cast<CDev_Grenal01&>(f.dev()); }
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // following LoadProject() opens the file. Opening it this way also drops the earlier content, so
  // a second call replaces the first text.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects the named function on the first pin that FindPinByName reports for it. It changes the
  // pin's field without a refresh, so warnings and port code stay as they were until the caller
  // refreshes or edits something. A failed ASSERT_GE leaves this helper but not the calling test.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Counts up through the pin's function names until one matches exactly. The loop has no other
    // end, so the name must be spelled as in the pin's own function list, as in "(SDA)" with its
    // brackets or "MiSo0" with its capitals.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  Lines Body(const std::string& header) { return f.Body(header); }
  // Looks for one whole line anywhere in the function body. It proves that the line is there but
  // says nothing about its position or how often it occurs; tests that care about order compare
  // Body() instead.
  bool Has(const std::string& header, const std::string& line) {
    auto b = f.Body(header);
    return std::find(b.begin(), b.end(), line) != b.end();
  }
  bool HasWarning(const std::string& w) {
    const auto& all = f.Warnings();
    return std::find(all.begin(), all.end(), w) != all.end();
  }
  // Interrupt routines live in a section of their own, so both this check and Routine() name
  // SECTION_INTERRUPTS. The header must include the "interrupt N" part, which ties the routine's
  // name to its vector number as well.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  Lines Routine(const std::string& header) { return f.Body(header, SECTION_INTERRUPTS); }
  // Edits through the grid path, so the typed text passes the item's own parsing and limits, and
  // the refresh that follows. Tests that need a value the grid would limit write dev().timer[n]
  // directly instead.
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// ---- Settings, clock and records -------------------------------------------------------------

TEST_F(Grenal01Test, DefaultsClockAndSavedLines) {
  // The index in this table is the interrupt number of the generated routine: entry 19 is the
  // routine written as "INT_Ext7_COMP() interrupt 19", and entry 23 matches "INT_PCI() interrupt
  // 23". Inserting an entry would shift the numbers of those after it.
  EXPECT_EQ(dev().vectors.size(), 24u);
  EXPECT_STREQ(dev().vectors[19].routineName, "INT_Ext7_COMP()");
  EXPECT_STREQ(dev().vectors[23].description, "Pin change interrupt");
  // Internal modes 0 to 3 double the clock from 2 to 16 MHz, and mode 7, outside the choices,
  // gives 16 MHz like mode 3. The stored frequency of 1 Hz in the internal rows shows that it
  // plays no part there, while the external row returns it unchanged.
  struct Case {
    bool external;
    int mode;
    double freq, clock;
  } clocks[] = {{true, 3, 12000000.0, 12000000.0}, {false, 0, 1.0, 2000000.0}, {false, 1, 1.0, 4000000.0},
                {false, 2, 1.0, 8000000.0},        {false, 3, 1.0, 16000000.0}, {false, 7, 1.0, 16000000.0}};
  for (const Case& c : clocks) {
    dev().clkFlag = c.external;
    dev().clkMode = c.mode;
    dev().clkFreq = c.freq;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.clock) << c.mode;
  }
  // The clock loop left its last row in the fields, so the defaults are restored before saving.
  // The stored external frequency is 8 MHz although the internal clock, mode 3, runs at 16 MHz:
  // the two are kept separately.
  dev().InitDefaults();
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 3 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "ACOMP 0 0 0 0 0\nADC 0 0 0 0 0 0\nBIT 0 0 0 5\nBUZ 0 0.000000\n";
  for (int n = 0; n < 8; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.000000 10000.000000\nSPI 0 0 0 0 0 0 0 0 0 0\n";
  // The third number of a TMR line is the 16-bit flag, set by default for Timer4 alone. The fourth
  // is the external input, the fifth the function, and the period, capture count, polarity and
  // three duties follow.
  for (int n = 0; n < 5; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 0 50.000000 50.000000 50.000000\n", n, n == 4 ? 1 : 0);
  device += "UART0 0 0 0 0 9600.000000 0 8 1\nUART1 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0 0\nWT 0 0 0 0 0\nPCI 0\n";
  // The device records are compared as the end of the file, so lines written ahead of them do not
  // matter here. Without this size check, a short text would wrap the unsigned subtraction below
  // and make substr throw instead of giving a clear failure.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

// Feeds out-of-range, repeated and misnumbered records. Choices outside their list fall back to a
// default, while numbers such as duties are limited to their range. Which of two equal records
// counts depends on the type: the first WDT line is kept, but the last I2C and SPI lines.
TEST_F(Grenal01Test, RecordsReadInOrderAndMadeSafe) {
  // No TMR line: the defaults stay, Timer4 counting 16 bits.
  WriteWorkFile("CLK 0 7 99000000.0\n");
  // Mode 7 becomes 3, the 16 MHz choice, and 99 MHz is cut to the 16 MHz limit. The timers have no
  // record in this text, so their checks below show what InitDefaults-style values look like after
  // a load.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkMode, 3);
  EXPECT_DOUBLE_EQ(dev().clkFreq, 16000000.0);
  EXPECT_DOUBLE_EQ(dev().timer[2].periodMs, 1.0);
  EXPECT_DOUBLE_EQ(dev().timer[3].dutyPercent[2], 50.0);
  EXPECT_TRUE(dev().timer[4].bit16);

  WriteWorkFile(
      "TMR1 1 0 0 0 2 0.5 0 1 25.0 50.0 75.0\nTMR7 1 1 1 1 1 1.0 0 0 0 0 0\n"
      "TMR0 1 0 1 1 2 2.0 74565 0 150 -3 50\nTMR3 0 0 0 0 5 1.0 0 0 50 50 50\nTMR4 0 0 0 1 1 1.0 0 0 50 50 50\n"
      "I2C 1 0 1 161 81 20.0 20000.0\nI2C 0 1 0 160 80 30.0 30000.0\n"
      "WDT 1 1 1 1 5\nWDT 0 0 0 2 7\nWT 1 1 9 3 0\n"
      "ADC 1 0 0 0 12 2\nACOMP 1 1 0 0 3\nBIT 1 0 4 9\n"
      "SPI 1 1 1 1 9 9 0 0 0 0\nSPI 0 1 1 1 1 3 0 0 0 0\n"
      "UART1 1 1 0 1 4800.0 7 12 3\nUART2 1 1 1 1 1.0 1 5 2\n"
      "EXTINT9 1 1 1\nEXTINT7 1 1 9\nPCI 261\n");
  // The first load left its clock in the fields, and a record absent from the new text would not
  // reset anything. Starting from the defaults makes the checks below depend on the second text
  // alone.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  const common::JoinedTimer& t1 = dev().timer[1];
  EXPECT_TRUE(t1.use);
  EXPECT_EQ(t1.function, 2);
  EXPECT_DOUBLE_EQ(t1.periodMs, 0.5);
  EXPECT_TRUE(t1.highFirst);
  EXPECT_DOUBLE_EQ(t1.dutyPercent[0], 25.0);
  EXPECT_DOUBLE_EQ(t1.dutyPercent[2], 75.0);
  const common::JoinedTimer& t0 = dev().timer[0];
  EXPECT_EQ(t0.function, 0);  // Timer0 offers no PWM
  // The file holds the count in decimal: 74565 is 0x12345, and keeping the low 16 bits gives
  // 0x2345.
  EXPECT_EQ(t0.captureCount, 0x2345);  // cut to 16 bits
  EXPECT_DOUBLE_EQ(t0.dutyPercent[0], 100.0);
  EXPECT_DOUBLE_EQ(t0.dutyPercent[1], 0.0);
  EXPECT_EQ(dev().timer[3].function, 0);
  EXPECT_TRUE(dev().timer[4].bit16);  // Timer4 always counts 16 bits from the clock
  EXPECT_FALSE(dev().timer[4].externalInput);
  EXPECT_EQ(dev().timer[4].function, 1);
  EXPECT_FALSE(dev().i2c.i2cUse);  // the last I2C line wins
  EXPECT_EQ(dev().i2c.i2cAddress0, 0xA0);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, 30000.0);
  EXPECT_TRUE(dev().wdt.use);  // the first WDT line wins
  EXPECT_EQ(dev().wdt.overflow, 5);
  EXPECT_TRUE(dev().wt.use);  // "WDT" is no "WT" line
  // This period was 9 in the file, which is no choice, so it reads as 0. The count at the end of
  // the same line was 0 and is raised to 1, the smallest the watch timer accepts.
  EXPECT_EQ(dev().wt.period, 0);
  EXPECT_EQ(dev().wt.clockSource, 3);
  EXPECT_EQ(dev().wt.count, 1);
  EXPECT_EQ(dev().adc.trigger, 0);  // 12 is no trigger
  EXPECT_EQ(dev().adc.sampling, 2);
  EXPECT_EQ(dev().acomp.event, 0);
  EXPECT_EQ(dev().bitSource, 0);
  // The BIT line asks for source 4 and period 9. The source falls back to 0, but the period falls
  // back to 5, its default, so an invalid choice does not simply become the first one.
  EXPECT_EQ(dev().bitPeriodSelect, 5);
  EXPECT_FALSE(dev().spi.use);  // the last SPI line wins
  EXPECT_EQ(dev().spi.speed, 3);
  EXPECT_TRUE(dev().uart[1].use);
  EXPECT_TRUE(dev().uart[1].sync);
  EXPECT_EQ(dev().uart[1].parity, 0);
  EXPECT_EQ(dev().uart[1].dataBits, 8);
  EXPECT_EQ(dev().uart[1].stopBits, 1);
  EXPECT_FALSE(dev().uart[0].use);  // UART2 is no channel
  EXPECT_TRUE(dev().extInt[7].use);
  EXPECT_EQ(dev().extInt[7].detection, 0);
  // 261 is 0x105; the mask covers the eight pins of port 0, so the low byte 0x05 is kept.
  EXPECT_EQ(dev().pciMask, 5);

  // Saving what was read and reading it back gives the same file.
  std::string first = f.SavedText();
  // Restoring the defaults between saving and loading makes sure that a value which comes back
  // came through the file and not from memory. The values were already limited by the first load,
  // so a second one must leave them unchanged.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups -----------------------------------------------------------------------

TEST_F(Grenal01Test, GroupsAndItemsInOrder) {
  // Bit 3 stands for P03. It is set before the load so that the grid is built with it, and the
  // "Enable" check further down reads it back from that pin's item.
  dev().pciMask = 0x08;
  f.Load();
  Lines groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (Lines{"System clock", "I/O ports", "Analog comparator", "A/D convertor", "Basic interval timer",
                           "Buzzer", "Ext. interrupt", "I2C interface", "SPI interface", "Timer/Capture/PWM",
                           "UART interface", "Watch-dog timer", "Watch timer"}));
  // Lists the names of the direct sub-items in grid order. A null group gives an empty list
  // through the loop condition, so the comparison fails with readable text instead of a crash.
  auto names = [&](std::initializer_list<std::string_view> path) {
    Lines out;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) out.push_back(g->GetSubItem(i)->GetName());
    return out;
  };
  EXPECT_EQ(names({"Timer/Capture/PWM"}), (Lines{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer2"}), (Lines{"Use or not", "Interrupt", "Function", "bit count",
                                                           "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"}));
  // The item sets differ by what the timer can do. Timer1 has three PWM duties and Timer3 one;
  // Timer2 has no PWM but can join its neighbour, so it has a bit count; Timer4 has neither, and
  // no choice of input.
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer1"}),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer3"}),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer4"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(TimerItem(4, "Function")->GetOptions(), (Lines{"Timer", "Capture"}));
  EXPECT_EQ(TimerItem(3, "input source")->GetOptions(), (Lines{"Clock", "Timer2 input"}));
  EXPECT_EQ(names({"Ext. interrupt"}), (Lines{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5", "INT6", "INT7"}));
  EXPECT_EQ(names({"UART interface"}), (Lines{"UART0", "UART1"}));
  EXPECT_EQ(names({"UART interface", "UART1"}), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation",
                                                        "Baudrate", "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(names({"SPI interface"}),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(names({"Watch-dog timer"}),
            (Lines{"Use or not", "Interrupt", "WDTRC on Stop/Idle mode", "Window open", "Overflow (sec)"}));
  EXPECT_EQ(names({"Watch timer"}), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  // The stored default count is 0, as the saved WT line shows, but loading raises it to 1 before
  // the grid shows it.
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptions().back(), "Timer3(PWM) interrupt");
  // The pin change item sits in port 0's pins only, before the comment.
  EXPECT_EQ(f.Item({"I/O ports", "P0 :", "#5   : P03/AN3/INT3/T0O", "Pin change INT."})->GetValue(), "Enable");
  EXPECT_EQ(names({"I/O ports", "P0 :", "#2   : P00/AN0/INT0"}),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  // The item is expected to be missing here, so the path is looked up with FindPath, whose null
  // result can be compared directly.
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P1 :", "#10  : P10/AN8/PWM1AA", "Pin change INT."}), nullptr);
}

// Offers INT0, INT5 and the two UART0 pins, and nothing for UART1, to test groups whose entries
// depend on the package. INT5 sits on P03, where the full package has INT3, so the entries must
// follow the pin names and not the port numbers.
class Grenal01SmallPackage : public Grenal01Test {
 protected:
  Grenal01SmallPackage() : Grenal01Test({"VDD", "P00/INT0", "P01/RxD0", "P02/TxD0", "P03/INT5", "VSS"}) {}
};

TEST_F(Grenal01SmallPackage, GroupsNeedTheirPins) {
  f.Load();
  auto subs = [&](const char* group) {
    Lines out;
    CGridProperty* g = f.Item({group});
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) out.push_back(g->GetSubItem(i)->GetName());
    return out;
  };
  EXPECT_EQ(subs("Ext. interrupt"), (Lines{"INT0", "INT5"}));
  EXPECT_EQ(subs("UART interface"), (Lines{"UART0"}));
  // Every search runs without its group: UART1 from the file still gets its rate.
  dev().uart[1].use = true;
  // UART1 has no pins and so no grid entry, yet its settings can come from a project made earlier.
  // Its rate is set directly and must still be searched: double speed gives 32 MHz / (16 x 17) =
  // 117647, nearer to 115200 than the 111111 of single speed.
  dev().uart[1].baud = 115200.0;
  f.Refresh();
  EXPECT_EQ(dev().uart[1].baudValue, 16);
  EXPECT_TRUE(Has("void UART_init()", L("UBAUD1 = 0x10;", "baud rate")));
}

// ---- Searches ----------------------------------------------------------------------------------

TEST_F(Grenal01Test, SearchResultsTable) {
  const double fx = 16e6;
  // Buzzer.
  struct Buzz {
    // The search overwrites the requested frequency with the achieved one. For 2000 Hz at 16 MHz
    // the ideal is 62.5 steps of 64 x 2 clocks; 63 steps give 1984.1 Hz and 62 give 2016.1 Hz, so
    // 63 is nearer and the count register holds one less, 62. Requests of 0 and 1 GHz land on the
    // slowest and fastest tones.
    double fx, request;
    int prescaler, divider, count;
    double achieved;
  } buzzers[] = {{16e6, 2000.0, 0, 3, 62, 16e6 / (2.0 * 64 * 63)},
                 {8e6, 4000.0, 0, 1, 62, 8e6 / (2.0 * 16 * 63)},
                 {16e6, 0.0, 7, 3, 63, 16e6 / 1048576},
                 {16e6, 1e9, 0, 0, 0, 1e6}};
  for (const Buzz& b : buzzers) {
    dev().buzzer.frequencyHz = b.request;
    dev().BestFitBuzzer(b.fx);
    EXPECT_EQ(dev().buzzer.prescaler, b.prescaler) << b.request;
    EXPECT_EQ(dev().buzzer.divider, b.divider) << b.request;
    EXPECT_EQ(dev().buzzer.count, b.count) << b.request;
    EXPECT_DOUBLE_EQ(dev().buzzer.frequencyHz, b.achieved) << b.request;
  }
  // SCL.
  struct Scl {
    // At 100 kHz a period is 160 clocks. Counts 20 and 19 take 4 x 39 = 156 of them and the
    // remaining 4 are fixed overhead, so 83 clocks are high: 51.875 %, not the 50 % asked for. At
    // 10 kHz the same overhead weighs less and the duty comes to 50.1875 %.
    double request;
    int high, low;
    double hz, duty;
  } scls[] = {{100000.0, 20, 19, 100000.0, 51.875}, {10000.0, 200, 199, 10000.0, 50.1875}};
  for (const Scl& s : scls) {
    dev().i2c.i2cSclFrequency = s.request;
    // Both the frequency and the duty are overwritten with achieved values, so the duty has to be
    // set again for each row. Otherwise the second row would ask for the first row's 51.875 %.
    dev().i2c.i2cHighDuty = 50.0;
    dev().BestFitScl(fx);
    EXPECT_EQ(dev().i2c.i2cHighCount, s.high);
    EXPECT_EQ(dev().i2c.i2cLowCount, s.low);
    EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, s.hz);
    EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, s.duty);
  }
  // Baud rates: the single-speed divider wins the tie at 9600.
  struct Baud {
    // Asynchronous rates are fx / (16 x (value + 1)), doubled with double speed; synchronous ones
    // are fx / (2 x (value + 1)). For 9600 both speeds reach 9615.4, with 103 or 207. A request of
    // 0 ends at the largest value, 255, and a huge synchronous one at value 1, not 0.
    bool sync;
    double request;
    int value, doubleSpeed;
    double achieved;
  } bauds[] = {{false, 9600.0, 103, 0, 16e6 / 1664},
               {false, 115200.0, 16, 1, 32e6 / 272},
               {true, 1000000.0, 7, 0, 1000000.0},
               {false, 0.0, 255, 0, 16e6 / 4096},
               {true, 1e9, 1, 0, 4e6}};
  for (const Baud& b : bauds) {
    dev().uart[0].sync = b.sync;
    dev().uart[0].baud = b.request;
    dev().BestFitBaud(fx, 0);
    EXPECT_EQ(dev().uart[0].baudValue, b.value) << b.request;
    EXPECT_EQ(dev().uart[0].doubleSpeed, b.doubleSpeed) << b.request;
    EXPECT_DOUBLE_EQ(dev().uart[0].baud, b.achieved) << b.request;
  }
  dev().BestFitBaud(fx, 2);  // no such channel: nothing happens
}

// Checks the fit over both counter widths and both functions. The prescaler is an index into the
// timer's own table, and the stored count is one less than the counts in a period: 1 ms at 16 MHz
// is 16000 clocks, or 128 x 125, stored as 124.
TEST_F(Grenal01Test, TimerSearchTable) {
  struct Case {
    int timer;
    bool bit16;
    int function;
    double fx, ms;
    int prescalerIndex, periodCount;
    double achievedMs;
  } cases[] = {
      {0, false, 0, 16e6, 1.0, 4, 124, 1.0},      // exact with 2..128: the last tried wins
      {0, true, 0, 16e6, 1.0, 4, 124, 1.0},       // the same in 16 bits
      {0, false, 0, 16e6, 0.0, 0, 3, 0.0005},     // lower bound: 2 x 4 clocks
      {0, true, 0, 16e6, 1e9, 6, 65535, 8388.608},  // upper bound: 2048 x 65536
      {2, false, 0, 16e6, 10.0, 6, 38, 9.984},
      {2, false, 0, 16e6, 2.0, 4, 124, 2.0},      // 500 Hz: prescaler 256
      {1, false, 2, 16e6, 1.0, 4, 999, 1.0},      // PWM: 16 x 1000, the smaller prescaler wins the tie
      {1, false, 0, 16e6, 1e9, 14, 255, 262.144},  // 16384 x 256
      {3, false, 2, 16e6, 0.5, 2, 499, 0.5},
      {3, false, 0, 16e6, 0.0, 0, 3, 0.00025},    // 1 x 4 clocks
      {4, true, 0, 16e6, 100.0, 5, 6249, 100.0},
      {4, true, 1, 2e6, 1e9, 7, 65535, 67108.864},
  };
  for (const Case& c : cases) {
    // FitJoinedTimer takes the whole timer array because a timer's clock or count can depend on
    // its neighbour. Resetting all of them keeps one row's settings from changing the next row's
    // result.
    dev().InitDefaults();
    common::JoinedTimer& t = dev().timer[c.timer];
    t.bit16 = c.bit16;
    t.function = c.function;
    t.periodMs = c.ms;
    common::FitJoinedTimer(dev().timer, c.timer, c.fx);
    EXPECT_EQ(t.prescalerSelect, c.prescalerIndex) << c.timer << " " << c.ms;
    EXPECT_EQ(t.periodCount, c.periodCount) << c.timer << " " << c.ms;
    // The tolerance is relative, since the periods range from 0.00025 ms to over 67 seconds. An
    // absolute one would be either meaningless for the short periods or too strict for the long
    // ones.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs) << c.timer << " " << c.ms;
  }
}

TEST_F(Grenal01Test, TimerSearchCases) {
  const double fx = 16e6;
  // Timer1 PWM duties 50, 25, 100 over 1000 counts.
  common::JoinedTimer& t1 = dev().timer[1];
  t1.function = 2;
  t1.dutyPercent[1] = 25.0;
  t1.dutyPercent[2] = 100.0;
  common::FitJoinedTimer(dev().timer, 1, fx);
  EXPECT_EQ(t1.dutyCount[0], 499);
  EXPECT_EQ(t1.dutyCount[1], 249);
  // 100 % of 1000 counts would be stored as 999, the period count itself. The duty is held one
  // below that, at 998, so 999 of the 1000 counts are active and the achieved duty reads 99.9 %.
  EXPECT_EQ(t1.dutyCount[2], 998);
  EXPECT_DOUBLE_EQ(t1.dutyPercent[0], 50.0);
  EXPECT_DOUBLE_EQ(t1.dutyPercent[2], 99.9);

  // Counting EC0: the typed count, no search.
  common::JoinedTimer& t0 = dev().timer[0];
  t0.externalInput = true;
  t0.captureCount = 0x80;
  t0.periodMs = 3.3;
  common::FitJoinedTimer(dev().timer, 0, fx);
  // Timer0's table has seven prescalers, indexes 0 to 6, and 7 selects the external input. Timer1
  // and Timer3 do likewise with 15 and 3, one past their own tables. The count is stored as typed,
  // without taking one off, and the period stays untouched.
  EXPECT_EQ(t0.prescalerSelect, 7);
  EXPECT_EQ(t0.periodCount, 0x80);
  EXPECT_DOUBLE_EQ(t0.periodMs, 3.3);

  // Timer1 on Timer0's pulses: Timer1's own count.
  t1.function = 0;
  t1.externalInput = true;
  t1.captureCount = 0x1234;
  // Timer0 still counts EC0 from the step above, so its pulses have no known rate and Timer1
  // cannot be fitted to a period. Its typed count is used instead.
  common::FitJoinedTimer(dev().timer, 1, fx);
  EXPECT_EQ(t1.prescalerSelect, 15);
  EXPECT_EQ(t1.periodCount, 0x1234);

  // Timer3 on Timer2's clock: Timer2's one prescaler (256 here), counts 4..256.
  common::JoinedTimer& t2 = dev().timer[2];
  common::JoinedTimer& t3 = dev().timer[3];
  t2.prescalerSelect = 4;
  t3.externalInput = true;
  t3.periodMs = 1.01;
  common::FitJoinedTimer(dev().timer, 3, fx);
  // Index 4 in Timer2's table is 256, so a tick is 16 us at 16 MHz. 1.01 ms is 63.1 ticks, rounded
  // to 63 and stored as 62; 63 x 16 us gives the 1.008 ms below.
  EXPECT_EQ(t3.prescalerSelect, 3);
  EXPECT_EQ(t3.periodCount, 62);  // 63.1 counts of 16 us
  EXPECT_DOUBLE_EQ(t3.periodMs, 1.008);
  t3.periodMs = 1e6;
  t2.prescalerSelect = 9;  // outside the table: its first prescaler
  common::FitJoinedTimer(dev().timer, 3, fx);
  // The request of 1e6 ms is far out of reach, so the count goes to its limit. With the first
  // prescaler, 2, 256 counts last 512 clocks, which is 0.032 ms.
  EXPECT_EQ(t3.periodCount, 255);
  EXPECT_DOUBLE_EQ(t3.periodMs, 0.032);
}

// The quick clock search against trying every count, on this device's tables in the orders the
// timers use, at several clocks, on random, exactly reachable and half-way requests.
TEST(Grenal01Search, QuickTimerSearchMatchesTryingEveryCount) {
  // These tables repeat the device's prescalers in register order, and the expected indexes of the
  // timer tests refer to the same order. A change to a device table has to be made here as well,
  // or this comparison covers divisors the device no longer uses.
  static const int kT0[] = {2, 4, 8, 32, 128, 512, 2048};
  static const int kT2[] = {2, 4, 16, 64, 256, 1024, 4096};
  static const int kT1[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  static const int kT3[] = {1, 2, 16};
  static const int kT4[] = {2, 4, 8, 16, 64, 256, 1024, 2048};
  // The direction decides ties between equally good prescalers, since the last one tried wins:
  // ascending tables end on the larger prescaler, descending ones on the smaller. The 1024-count
  // rows are the PWM searches, where a smaller prescaler leaves more counts for the duty.
  struct Row {
    std::span<const int> table;
    bool descending;
    int maxCount;
  } rows[] = {{kT0, false, 256}, {kT0, false, 65536}, {kT2, false, 256}, {kT2, false, 65536}, {kT1, false, 256},
              {kT1, true, 1024}, {kT3, false, 256},   {kT3, true, 1024},  {kT4, false, 65536}};
  // The fixed seed makes the engine produce the same numbers on each run, so a failing request can
  // be reproduced. Adding or reordering a draw changes the requests that come after it.
  std::mt19937 rng(1301);
  std::uniform_real_distribution<double> logMs(-5.0, 5.0);
  std::uniform_int_distribution<int> pick(0, 1 << 20);
  for (double fx : {2e6, 4e6, 8e6, 12e6, 16e6}) {
    for (const Row& r : rows) {
      for (int i = 0; i < 30; ++i) {
        double ms = std::pow(10.0, logMs(rng));
        const double p = r.table[static_cast<size_t>(pick(rng)) % r.table.size()];
        // Draws a count from 4 to maxCount inclusive. The range of pick is 16 times the largest
        // count, 65536, so the remainder can reach all of them.
        const int n = 4 + pick(rng) % (r.maxCount - 3);
        if (i % 3 == 1) ms = p * n / fx * 1000;
        // Half a clock past a reachable period. With prescaler 1 this lies exactly between two
        // neighbouring counts, where a different rounding rule in the quick search would show.
        if (i % 3 == 2) ms = (p * n + 0.5) / fx * 1000;
        common::ClockFit a = common::FitClock(fx, ms, r.table, r.descending, 4, r.maxCount);
        common::ClockFit b = common::FitClockBrute(fx, ms, r.table, r.descending, 4, r.maxCount);
        // Index and count are compared, not the resulting period, so both searches must settle
        // ties in the same way. ASSERT stops at the first mismatch, which keeps one fault from
        // printing up to 1350 failures.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
    }
  }
}

// ---- Edits and shown values ---------------------------------------------------------------------

TEST_F(Grenal01Test, TypedValuesAreLimited) {
  // Rows run in order on one device, and some rely on the row before: "abc" must leave the 1 MHz
  // typed just above it, and "xyz" the 0x2345. The stored value is a function so that it is read
  // after the edit, not when the table is built.
  f.Load();
  struct Case {
    std::initializer_list<std::string_view> path;
    const char* typed;
    std::function<double()> stored;
    double expected;
  } cases[] = {
      {{"System clock", "Ext. Freq. (MHz)"}, "20", [&] { return dev().clkFreq; }, 16000000.0},
      {{"System clock", "Ext. Freq. (MHz)"}, "0.5", [&] { return dev().clkFreq; }, 1000000.0},
      {{"System clock", "Ext. Freq. (MHz)"}, "abc", [&] { return dev().clkFreq; }, 1000000.0},
      {{"I2C interface", "Address 0 (even only)"}, "0x51", [&] { return dev().i2c.i2cAddress0; }, 0x50},
      {{"Watch timer", "WTR (7bit Hex)"}, "80", [&] { return dev().wt.count; }, 1},
      {{"Watch timer", "WTR (7bit Hex)"}, "FF", [&] { return dev().wt.count; }, 0x7F},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty B (%)"}, "150", [&] { return dev().timer[1].dutyPercent[1]; }, 100},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty B (%)"}, "-5", [&] { return dev().timer[1].dutyPercent[1]; }, 0},
      {{"Timer/Capture/PWM", "Timer0", "TDR (CDR)"}, "12345", [&] { return dev().timer[0].captureCount; }, 0x2345},
      {{"Timer/Capture/PWM", "Timer0", "TDR (CDR)"}, "xyz", [&] { return dev().timer[0].captureCount; }, 0x2345},
      {{"UART interface", "UART1", "Data bit count"}, "12", [&] { return dev().uart[1].dataBits; }, 9},
      {{"UART interface", "UART0", "Baudrate"}, "nan", [&] { return dev().uart[0].baud; }, dev().uart[0].baud},
  };
  // The "nan" row took its expected baud when the table was built, after the load had already
  // replaced 9600 by the achieved rate. The clock edits in between do not disturb it, because the
  // device still runs on the internal clock. Hex items read digits without a prefix: "80" is 0x80,
  // whose low seven bits are 0, raised to 1.
  for (const Case& c : cases) {
    f.Edit(c.path, c.typed);
    EXPECT_EQ(c.stored(), c.expected) << c.typed;
  }
  // A period typed as -3 is the edit's floor; the refresh then finds the shortest period.
  Timer(2, "Period (ms)", "-3");
  EXPECT_DOUBLE_EQ(dev().timer[2].periodMs, 0.0005);
  // Written past the edit's own limit, so the refresh has to catch it. Editing the unrelated
  // interrupt item triggers that refresh. Both ways end at 2 x 4 clocks, 0.0005 ms at 16 MHz.
  dev().timer[2].periodMs = -3;
  Timer(2, "Interrupt", "Disable");
  EXPECT_DOUBLE_EQ(dev().timer[2].periodMs, 0.0005);
  // Frequency 500 at 16 MHz: 2 ms from prescaler 256, count 124.
  Timer(2, "Frequency (Hz)", "500");
  EXPECT_EQ(TimerItem(2, "Period (ms)")->GetValue(), "2.000000");
  EXPECT_EQ(TimerItem(2, "Frequency (Hz)")->GetValue(), "500.000000");
}

TEST_F(Grenal01Test, PinEditsAndComment) {
  f.Load();
  const char* pin = "#5   : P03/AN3/INT3/T0O";
  f.Edit({"I/O ports", "P0 :", pin, "Comment"}, "key");
  // Empty text does not erase the comment; the pin keeps "key".
  f.Edit({"I/O ports", "P0 :", pin, "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(5)->comment, "key");
  f.Edit({"I/O ports", "P0 :", pin, "Pin change INT."}, "Enable");
  EXPECT_EQ(dev().pciMask, 0x08);
  f.Edit({"I/O ports", "P0 :", "#2   : P00/AN0/INT0", "Pin change INT."}, "Enable");
  // The mask holds 0x09 at this point, for P00 and P03. Disabling P03 must clear bit 3 alone and
  // leave 0x01, so edits work on single bits and do not rewrite the mask.
  f.Edit({"I/O ports", "P0 :", pin, "Pin change INT."}, "Disable");
  EXPECT_EQ(dev().pciMask, 0x01);
}

// Walks one device through a chain of edits and checks which items are visible, enabled or
// changed. Steps depend on those before them, so a new case belongs at a point where the state
// suits it, or at the end.
TEST_F(Grenal01Test, ShownItemsFollowTheSettings) {
  f.Load();
  auto shown = [&](std::initializer_list<std::string_view> path) { return f.Item(path)->IsVisible(); };
  // External clock.
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_FALSE(shown({"System clock", "Int. Freq. (MHz)"}));
  EXPECT_TRUE(shown({"System clock", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "8.000000");
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  EXPECT_TRUE(shown({"System clock", "Int. Freq. (MHz)"}));
  // I2C and SPI by mode.
  EXPECT_TRUE(shown({"I2C interface", "Address 0 (even only)"}));
  EXPECT_FALSE(shown({"I2C interface", "SCLK Freq. (Hz)"}));
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(shown({"I2C interface", "Address 1 (even only)"}));
  EXPECT_TRUE(shown({"I2C interface", "SCLK High duty (%)"}));
  EXPECT_FALSE(shown({"SPI interface", "Speed"}));
  f.Edit({"SPI interface", "Mode"}, "Master");
  EXPECT_TRUE(shown({"SPI interface", "Speed"}));

  // Timer0 joined to Timer1: Timer1 is greyed and off; released, it is enabled again, still off.
  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  // Joining needs Timer0 both in use and set to 16 bits. The refresh then clears Timer1's use flag
  // itself, not just the display, which is why Timer1 stays off when Timer0 goes back to 8 bits.
  Timer(0, "bit count", "16bit");
  EXPECT_FALSE(dev().timer[1].use);
  EXPECT_EQ(TimerItem(1, "Use or not")->GetValue(), "Not use");
  EXPECT_FALSE(TimerItem(1, "Use or not")->IsEnabled());
  EXPECT_FALSE(TimerItem(1, "PWM duty A (%)")->IsEnabled());
  EXPECT_EQ(f.Text(SECTION_PERIPHERALS).find("Timer1_init"), std::string::npos);
  Timer(0, "bit count", "8bit");
  EXPECT_TRUE(TimerItem(1, "Use or not")->IsEnabled());
  EXPECT_FALSE(dev().timer[1].use);

  // Timer1 in PWM: the input source shows "Clock" and is greyed; polarity and duties shown.
  EXPECT_FALSE(TimerItem(1, "PWM polarity")->IsVisible());
  // The external input is chosen first so that switching to PWM has something to undo. The refresh
  // resets the stored flag, so returning to "Timer" later enables the item but does not bring
  // "Timer0 input" back.
  Timer(1, "input source", "Timer0 input");
  Timer(1, "Function", "PWM");
  EXPECT_FALSE(dev().timer[1].externalInput);
  EXPECT_EQ(TimerItem(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(1, "input source")->IsEnabled());
  EXPECT_TRUE(TimerItem(1, "PWM polarity")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "PWM duty C (%)")->IsVisible());
  Timer(1, "Function", "Timer");
  EXPECT_TRUE(TimerItem(1, "input source")->IsEnabled());
  EXPECT_FALSE(TimerItem(1, "PWM duty A (%)")->IsVisible());

  // Timer1 on Timer0's EC0 pulses: the count shows instead of the period, cut to 8 bits.
  Timer(0, "input source", "External");
  EXPECT_FALSE(TimerItem(0, "Period (ms)")->IsVisible());
  EXPECT_TRUE(TimerItem(0, "TDR (CDR)")->IsVisible());
  Timer(1, "input source", "Timer0 input");
  // Hex 1234 does not fit Timer1's 8 bits, so the item shows the low byte, 0x34. Timer0, switched
  // to 16 bits below, shows the same text in full.
  Timer(1, "TDR (CDR)", "1234");
  EXPECT_FALSE(TimerItem(1, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(1, "Frequency (Hz)")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "TDR (CDR)")->IsVisible());
  EXPECT_EQ(TimerItem(1, "TDR (CDR)")->GetValue(), "0x34");
  Timer(0, "bit count", "16bit");
  Timer(0, "TDR (CDR)", "1234");
  EXPECT_EQ(TimerItem(0, "TDR (CDR)")->GetValue(), "0x1234");

  // A Timer3 period of 0 is raised to the refresh's floor, then to the shortest period.
  dev().timer[3].periodMs = 0;
  f.Refresh();
  EXPECT_DOUBLE_EQ(dev().timer[3].periodMs, 0.00025);
  EXPECT_EQ(TimerItem(3, "Period (ms)")->GetValue(), "0.000250");
}

// ---- Generated code --------------------------------------------------------------------------

TEST_F(Grenal01Test, FreshProjectCode) {
  f.Load();
  // The default clock is the 16 MHz internal one, so the function holds just two comments and
  // needs no BIT interrupt routine. Other clocks bring in the whole switching sequence.
  EXPECT_EQ(Body("void clock_init()"),
            (Lines{C("internal RC clock (16.000000MHz)"), C("Nothing to do for the default clock")}));
  EXPECT_FALSE(HasRoutine("void INT_BIT() interrupt 22"));
  const Lines port = Body("void port_init()");
  const Lines tail = {C("Set port function"),
                      L("PSR0 = 0x00;", "AN7 ~ AN0"),
                      L("PSR1 = 0x00;", "AN14 ~ AN8, use I2C = P07~6"),
                      L("//PSR1 |= 0x80;", "move I2C = P26~5"),
                      L("//PSR2 = 0xXX;", "move I2C, UART0, EC0, T0o")};
  ASSERT_GE(port.size(), tail.size());
  // The end of the body is compared as a block, and the per-port lines above it are looked for one
  // by one. Their order among themselves is therefore not fixed by this test. The cast is needed
  // because iterator offsets are signed.
  EXPECT_EQ(Lines(port.end() - static_cast<long>(tail.size()), port.end()), tail);
  for (const std::string& line : {L("P2IO = 0xFF;", "direction"), L("P3DB = 0x00;", "debounce"),
                                  L("P0   = 0x00;", "port initial value")})
    EXPECT_NE(std::find(port.begin(), port.end(), line), port.end()) << line;
  const std::string text = f.Text(SECTION_PERIPHERALS);
  EXPECT_EQ(text.find("Timer4_init"), std::string::npos);
  EXPECT_EQ(text.find("WT_init"), std::string::npos);
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Grenal01Test, ClockCode) {
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "4.0");
  // The order is the switching sequence itself: interrupts are off while the BIT interrupt is
  // enabled, SCCR picks the new clock with bit 0x80 set, and the PCON line enters STOP1. After the
  // five _nop_ lines the bit is cleared again and the BIT interrupt switched off.
  Lines full = {C("internal RC clock (4.000000MHz)"),
                S("cli();"),
                L("IE3 |= 0x10;", "Enable BIT interrupt"),
                S("sei();"),
                "",
                L("BCCR = 0x05;", "16msec BIT"),
                L("SCCR = 0xC0;", "Internal clock"),
                L("PCON = 0x03;", "STOP1 mode entry")};
  for (int i = 0; i < 5; ++i) full.push_back(S("_nop_();"));
  full.push_back(L("SCCR &= ~0x80;", "clock changed"));
  full.push_back(L("IE3 &= ~0x10;", "Disable BIT interrupt"));
  EXPECT_EQ(Body("void clock_init()"), full);
  // The basic interval timer is not in use here. The routine is written because the clock change
  // enables the BIT interrupt, and an enabled interrupt needs a routine at its vector.
  EXPECT_EQ(Routine("void INT_BIT() interrupt 22"), (Lines{C("BIT interrupt"), C("TODO: add your code here")}));

  // External clock with Xin and not Xout.
  Select("Xin");
  // Select changed the pin without a refresh; this edit supplies it, so the warnings now reflect
  // both. Xin is satisfied and Xout is still missing, so just one of the two warnings may appear.
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(Has("void clock_init()", C("external clock")));
  EXPECT_TRUE(Has("void clock_init()", L("SCCR = 0x81;", "External clock")));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  EXPECT_FALSE(HasWarning("OSC : Select pin function as Xin"));
  // Internal RC with Xin selected.
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
}

TEST_F(Grenal01Test, PortsFunctionsAndPinChange) {
  f.Load();
  Select("AN3");
  Select("AN10");
  dev().GetPin(3)->direction = 0;
  dev().GetPin(3)->debounce = 1;
  dev().pciMask = 0x81;
  f.Refresh();
  // The function registers have one bit per analog input: AN3 is bit 3 of PSR0, and AN10 is bit 2
  // of PSR1, which starts at AN8. Pin 3 is P01, so its cleared direction gives 0xFD and its
  // debounce 0x02.
  EXPECT_TRUE(Has("void port_init()", L("PSR0 = 0x08;", "AN7 ~ AN0")));
  EXPECT_TRUE(Has("void port_init()", L("PSR1 = 0x04;", "AN14 ~ AN8, use I2C = P07~6")));
  EXPECT_TRUE(Has("void port_init()", L("P0IO = 0xFD;", "direction")));
  EXPECT_TRUE(Has("void port_init()", L("P0DB = 0x02;", "debounce")));
  const Lines port = Body("void port_init()");
  ASSERT_GE(port.size(), 4u);
  EXPECT_EQ(Lines(port.end() - 4, port.end()),
            (Lines{"", C("Set pin change interrupt 0"), L("PCI0 = 0x81;", "enable PCI port"),
                   L("IE3 |= 0x20;", "enable PCI interrupt 0")}));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 23"));
}

// Switches on many blocks at once, by direct field writes and a single refresh, then checks each
// generated function. Using them together also shows that routines shared between blocks are
// merged.
TEST_F(Grenal01Test, SystemBlocksCode) {
  f.Load();
  // Comparator with its interrupt and INT7 with its interrupt share routine 19, written once.
  dev().acomp.use = dev().acomp.interrupt = true;
  dev().acomp.event = 2;
  // The three values are use, interrupt and detection. INT2 gets no interrupt, so it appears in
  // EIENAB but has no IE line. Detection 3 sets the edge bit alone, and 4 sets edge and polarity:
  // hence EIEDGE 0x44 for INT2 and INT6, and EIPOLA 0x04 for INT2.
  dev().extInt[7] = {true, true, 0};
  dev().extInt[2] = {true, false, 4};
  dev().extInt[6] = {true, true, 3};
  // ADC: trigger 8, right aligned, fx/32, MUX out.
  dev().adc.use = dev().adc.align = dev().adc.muxOut = dev().adc.interrupt = true;
  dev().adc.trigger = 8;
  dev().adc.sampling = 3;
  dev().bitUse = dev().bitInterrupt = true;
  dev().bitSource = 1;
  dev().bitPeriodSelect = 2;
  dev().wdt.use = dev().wdt.interrupt = dev().wdt.rcInStop = true;
  dev().wdt.window = 1;
  dev().wdt.overflow = 5;
  dev().wt.use = dev().wt.interrupt = true;
  dev().wt.period = 3;
  dev().wt.clockSource = 3;
  dev().wt.count = 0x20;
  dev().buzzer.use = true;
  dev().buzzer.frequencyHz = 2000.0;
  Select("BUZ");
  f.Refresh();

  EXPECT_EQ(Body("void COMP_init()"), (Lines{C("initialize analog comparator"), L("ACCSR = 0x8A;", "setting"),
                                             L("IE3 |= 0x02;", "enable comparator interrupt")}));
  EXPECT_TRUE(HasWarning("Comparator : You have to use AC- port"));
  // Comparator and INT7 enable the same bit, IE3 0x02, so one routine serves both and its
  // commented-out flag tests show how to tell them apart. Two routines for vector 19 would not
  // link.
  EXPECT_EQ(Routine("void INT_Ext7_COMP() interrupt 19"),
            (Lines{C("Ext.7/Comp interrupt"), C("TODO: add your code here"), "\t//if (EIFLAG & 0x80) then Ext. #7 INT.",
                   "\t//if (ACCSR & 0x10) then Comparator INT."}));
  EXPECT_EQ(Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x44;", "level / edge"),
                   L("EIPOLA = 0x04;", "polarity"), L("EIBOTH = 0x00;", "both polarity"),
                   L("EIFLAG = 0x00;", "clear all flags"), L("IE2 |= 0x20;", "INT. 6"), L("IE3 |= 0x02;", "INT. 7"),
                   L("EIENAB = 0xC4;", "enable INT pin")}));
  // This is the routine INT6 needs. IE2 starts at vector 12, so its bit 5, set above by "IE2 |=
  // 0x20", is vector 17; Timer1's bit 1 is 13 in the same way. IE1 starts at 6 and IE3 at 18.
  EXPECT_TRUE(HasRoutine("void INT_EEPROM() interrupt 17"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT2"));
  EXPECT_TRUE(Has("void ADC_init()", L("ADCM2 = 0xFF;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(Has("void ADC_init()", L("ADCM = 0x00;", "setting")));
  // The shift moves a left-aligned result down by four bits. Alignment is set here, so the
  // converter delivers the value already in place and the line must be absent.
  EXPECT_FALSE(Has("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 18"));
  EXPECT_EQ(Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x12;", "setting"),
                                            L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_EQ(Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTCR = 0xED;", "set"),
                   L(Fmt("WDTC = 0x%02X;", common::kTavel13WdtClearRun), "WDT clear & run"),
                   L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(Body("void WT_init()"), (Lines{C("initialize Watch timer"), L("WTMR = 0x8F;", "setting"),
                                           L("WTR = 0x20;", "set duty"), L("WTR |= 0x80;", "clear WT"),
                                           L("IE3 |= 0x04;", "Enable WT interrupt")}));
  // 2000 Hz was asked for, and the comment line reports what the search achieved. BUZDR combines
  // its two results: divider 3 in the top two bits, 0xC0, and count 62, 0x3E, make 0xFE.
  EXPECT_EQ(Body("void BUZ_init()"),
            (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 1984.126984"), L("BUZCR = 0x80;", "clock source"),
                   L("BUZDR = 0xFE;", "count value")}));
  EXPECT_EQ(Body("void BUZ_OnOff(unsigned char On)"),
            (Lines{C("Buzzer ON(On=1) / OFF(On=0)"), L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")}));
  EXPECT_EQ(f.Text(SECTION_MAIN).find("BUZ_OnOff"), std::string::npos);
}

// Follows the timers through their functions on one device, reusing t0 and t1 with settings left
// by earlier steps. When adding a step, check which flags are still set; Timer0, for instance,
// stays at 16 bits with external input after its capture case.
TEST_F(Grenal01Test, TimerCode) {
  f.Load();
  // Timer0: an 8-bit timer of 1 ms with T0O.
  Select("T0O");
  dev().timer[0].use = true;
  f.Refresh();
  // The prescaler index sits at bit 2 of T0CR: index 4 gives 0x10 in 0xD2, and the external
  // input's 7 gives 0x1C in the capture value 0xBE. The count 0x7C is 124, for 125 counts of 128
  // clocks.
  EXPECT_EQ(Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0xD2;", "timer setting"),
                   L("T0DR = 0x7C;", "period count"), L("T0CR |= 0x01;", "clear counter")}));
  // Timer0: a 16-bit capture of EC0 pulses.
  dev().GetPin(dev().FindPinByName("T0O"))->selectedFunction = -1;
  common::JoinedTimer& t0 = dev().timer[0];
  t0.function = 1;
  t0.bit16 = t0.externalInput = t0.interrupt = true;
  t0.captureCount = 0x1234;
  f.Refresh();
  // In 16-bit mode Timer1 supplies the upper half, so the high byte 0x12 goes to T1DR and the low
  // byte 0x34 to T0DR. T1CR is written as well, although Timer1 itself is not in use.
  EXPECT_EQ(Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit capture, use external input EC0"),
                   L("T0CR = 0xBE;", "capture setting"), L("T1CR = 0xFF;", "16bit"),
                   L("T1DR = 0x12;", "period count High"), L("T0DR = 0x34;", "period count Low"),
                   L("T0CR |= 0x01;", "clear counter"), L("IE2 |= 0x01;", "Enable Timer0 interrupt")}));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 0"));
  // Capture takes its trigger from external interrupt 0, so using that interrupt is what clears
  // the warning. The EC0 pin is a separate requirement with its own warning.
  dev().extInt[0] = {true, true, 0};
  f.Refresh();
  EXPECT_FALSE(HasWarning("Capture0 : You have to enable Ext.interrupt 0"));

  // Timer1 PWM, 1 ms, duty A 50 %, no PWM pin.
  t0.use = false;
  common::JoinedTimer& t1 = dev().timer[1];
  // Timer0 was switched off just above. It is still set to 16 bits, and while in use it would hold
  // Timer1 joined and switched off, so no Timer1 code would appear.
  t1.use = true;
  t1.function = 2;
  f.Refresh();
  const Lines pwm = Body("void Timer1_init()");
  // The period of 1000 counts is stored as 999, 0x03E7, and each duty of 500 as 499, 0x01F3, split
  // over a high and a low register. Without a selected PWM pin, T1PCR2 holds 0xC0; selecting
  // PWM1AA and PWM1CB below adds 0x20 and 0x01.
  const Lines expected = {C("initialize Timer1"),
                          C("10bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                          C("    PWM A duty = 50.000000%"),
                          C("    PWM B duty = 50.000000%"),
                          C("    PWM C duty = 50.000000%"),
                          L("T1CR = 0x24;", "PWM setting"),
                          L("T1PCR = 0x80;", "enable PWM"),
                          L("T1PPRH = 0x03;", "period High"),
                          L("T1PPRL = 0xE7;", "period Low"),
                          L("T1ADRH = 0x01;", "duty High"),
                          L("T1ADRL = 0xF3;", "duty Low"),
                          L("T1BDRH = 0x01;", "duty High"),
                          L("T1BDRL = 0xF3;", "duty Low"),
                          L("T1CDRH = 0x01;", "duty High"),
                          L("T1CDRL = 0xF3;", "duty Low"),
                          L("T1PCR2 = 0xC0;", "enable PWM output"),
                          L("T1PCR3 = 0x00;", "set PWM output"),
                          L("T1DLYA = 0x00;", "TODO: do yourself, PWM dalay AA & AB"),
                          L("T1DLYB = 0x00;", "TODO: do yourself, PWM dalay BA & BB"),
                          L("T1DLYC = 0x00;", "TODO: do yourself, PWM dalay CA & CB"),
                          L("T1CR |= 0x10;", "clear counter")};
  EXPECT_EQ(pwm, expected);
  t1.highFirst = true;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", L("T1PCR3 = 0x70;", "set PWM output")));
  t1.highFirst = false;
  Select("PWM1AA");
  Select("PWM1CB");
  t1.interrupt = true;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", L("T1PCR2 = 0xE1;", "enable PWM output")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1PCR3 = 0x08;", "set PWM output")));
  const Lines body = Body("void Timer1_init()");
  ASSERT_GE(body.size(), 12u);
  EXPECT_EQ(Lines(body.end() - 12, body.end()),
            (Lines{L("T1CR |= 0x10;", "clear counter"), "", C("set Timer1 INT. mask"),
                   C("- T1IMSK.7 : OVRMSK, Overflow INT."), C("- T1IMSK.6 : BTMMSK, Bottom INT."),
                   C("- T1IMSK.5 : CMAMSK, Compare / PWM-A Match INT."), C("- T1IMSK.4 : CMBMSK, PWM-B Match INT."),
                   C("- T1IMSK.3 : CMCMSK, PWM-C Match INT."), C("- T1IMSK.2 : CAPMSK, Capture INT."),
                   L("T1IMSK = 0xFC;", "TODO: do yourself, interrupt masking"), "",
                   L("IE2 |= 0x02;", "Enable Timer1 interrupt")}));
  // Two comment lines come first, then one line for each of the six mask bits from 7 down to 2.
  // That is why the first flag test is at index 2 and the last, 0x04, at index 7.
  const Lines routine = Routine("void INT_Timer1() interrupt 13");
  ASSERT_EQ(routine.size(), 8u);
  EXPECT_EQ(routine[2], "\tif (T1ISR & 0x80) T1ISR = 0x80;\t// clear IOVR");
  EXPECT_EQ(routine[7], "\tif (T1ISR & 0x04) T1ISR = 0x04;\t// clear ICAP");

  // Timer1 counting Timer0's clock while Timer0 counts EC0.
  t1.function = 0;
  t1.interrupt = false;
  t1.externalInput = true;
  t0.externalInput = true;
  f.Refresh();
  // With Timer0 on EC0 the pulse rate is unknown, so the comment gives no period. Once Timer0 runs
  // from the clock again, the achieved period appears in the same comment.
  EXPECT_TRUE(Has("void Timer1_init()", C("8bit timer, using Timer0 clock")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1CR = 0x2F;", "timer setting")));
  t0.externalInput = false;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", C(Fmt("8bit timer, period = %lfmS, using Timer0 clock", t1.periodMs))));

  // Timer3 PWM 0.5 ms, duty 50 %.
  common::JoinedTimer& t3 = dev().timer[3];
  t3.use = true;
  t3.function = 2;
  t3.periodMs = 0.5;
  f.Refresh();
  // 0.5 ms is 16 x 500 clocks. Period count 499 is 0x1F3 and duty count 249 is 0x0F9; T3PWHR
  // collects the high parts, with the period's 1 at bit 2, giving 0x04, and the duty's 0 below it.
  EXPECT_EQ(Body("void Timer3_init()"),
            (Lines{C("initialize Timer3"), C("10bit PWM, period = 0.500000mS ( 2000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T3CR = 0x2A;", "PWM setting"),
                   L("T3PWHR = 0x04;", "set period High, PWM duty High"), L("T3PPR = 0xF3;", "period Low"),
                   L("T3PDR = 0xF9;", "PWM duty Low"), L("T3CR |= 0x01;", "clear counter")}));

  // Timer4, 100 ms.
  common::JoinedTimer& t4 = dev().timer[4];
  t4.use = true;
  t4.periodMs = 100.0;
  f.Refresh();
  EXPECT_EQ(Body("void Timer4_init()"),
            (Lines{C("initialize Timer4"), C("16bit timer, period = 100.000000mS"), L("T4CR = 0x96;", "timer setting"),
                   L("T4HDR = 0x18;", "period count High"), L("T4LDR = 0x69;", "period count Low"),
                   L("T4CR |= 0x01;", "clear counter")}));
  // A function outside the choices (set directly; a file's reads as Timer): only the frame.
  t4.function = 5;
  // A refresh does not correct a function number, unlike reading a file. The generator then
  // matches no case and leaves out the description and the control setting, while the shared lines
  // for Timer4's counts and interrupt still appear.
  t4.interrupt = true;
  f.Refresh();
  EXPECT_EQ(Body("void Timer4_init()"),
            (Lines{C("initialize Timer4"), L("T4HDR = 0x18;", "period count High"), L("T4LDR = 0x69;", "period count Low"),
                   L("T4CR |= 0x01;", "clear counter"), L("IE2 |= 0x10;", "Enable Timer4 interrupt")}));
  t3.function = 7;
  f.Refresh();
  EXPECT_EQ(Body("void Timer3_init()"), (Lines{C("initialize Timer3"), L("T3CR |= 0x01;", "clear counter")}));
}

TEST_F(Grenal01Test, SerialCode) {
  f.Load();
  // I2C master at the defaults.
  dev().i2c.i2cUse = dev().i2c.i2cMaster = true;
  f.Refresh();
  // 10 kHz at 16 MHz is fitted as 200 high and 199 low counts, 0xC8 and 0xC7, with the duty shown
  // as achieved.
  EXPECT_EQ(Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
                   C("High duty = 50.187500(%)"), L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"),
                   L("I2CMR = 0x4C;", "setting")}));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  // Slave with its interrupt; SDA, SCL and (SDA) selected.
  dev().i2c = common::I2cSettings{};
  // The settings object was replaced by a new one, which drops the master flag and the fitted
  // values of the case above. Slave code writes the two addresses in place of the clock counts.
  dev().i2c.i2cUse = dev().i2c.i2cInterrupt = true;
  dev().i2c.i2cAddress0 = 0xA0;
  dev().i2c.i2cAddress1 = 0x50;
  Select("SDA");
  Select("SCL");
  f.Refresh();
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  Select("(SDA)");
  f.Refresh();
  EXPECT_EQ(Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0xA0;", "I2C address 0"),
                   L("I2CSAR1 = 0x50;", "I2C address 1"), L("I2CMR = 0x58;", "setting"),
                   L("IE1 |= 0x08;", "Enable I2C interrupt")}));
  // The pins must form exactly one pair. SDA with SCL cleared the warning, but the extra (SDA)
  // leaves the choice open, so it returns even though a complete pair is selected.
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 9"));

  // SPI master, MSB first, edge mode 1, fx/16, SS pin and transmission.
  dev().spi.use = dev().spi.master = dev().spi.msbFirst = dev().spi.ssPin = dev().spi.tx = true;
  dev().spi.edge = 1;
  dev().spi.speed = 3;
  f.Refresh();
  EXPECT_EQ(Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("SPICR = 0xA9;", "setting"), L("SPISR = 0x06;", "pin enable")}));
  for (const char* pin : {"SS0", "MiSo0", "SCK0"})
    EXPECT_TRUE(HasWarning(Fmt("SPI : Select pin function as %s", pin))) << pin;
  // A slave writes no speed.
  dev().spi.master = false;
  dev().spi.edge = 0;
  dev().spi.speed = 0;
  f.Refresh();
  EXPECT_TRUE(Has("void SPI_init()", L("SPICR = 0x80;", "setting")));

  // UART0 asynchronous 9600 8N1 with its receive interrupt; UART1 synchronous, even, 9 bits, 2 stops.
  common::UctrlUart& u0 = dev().uart[0];
  u0.use = u0.rxInterrupt = true;
  f.Refresh();
  // The banner shows the achieved rate, 9615 for a request of 9600, and UBAUD0 holds the matching
  // divider 103, 0x67. The interrupt enable stands apart at the end because both channels share
  // IE1.
  EXPECT_EQ(Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART0 : ASync. 9615bps N 8 1"),
                   L("UCTRL02 = 0x02;", "activate UART0"), L("UCTRL01 = 0x06;", "Async/Sync, bit count, parity"),
                   L("UCTRL02 |= 0xAC;", "interrupt, speed"),
                   L("//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL03 = 0x00;", "stop bit"), L("UBAUD0 = 0x67;", "baud rate"), "",
                   L("IE1 |= 0x01;", "enable UART interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART0_Rx() interrupt 6"));
  EXPECT_TRUE(HasWarning("UART0 : Select pin function as RxD0"));
  common::UctrlUart& u1 = dev().uart[1];
  u1.use = u1.sync = u1.txInterrupt = true;
  u1.parity = 1;
  u1.dataBits = 9;
  u1.stopBits = 2;
  f.Refresh();
  const Lines both = Body("void UART_init()");
  EXPECT_EQ(std::count(both.begin(), both.end(), ""), 2);
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL11 = 0x6E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL13 = 0x04;", "stop bit")));
  EXPECT_TRUE(Has("void UART_init()", L("//UCTRL13 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Has("void UART_init()", L("//UCTRL13 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  // One line enables both channels: bit 0 for UART0 reception and bit 5 for UART1 transmission,
  // vectors 6 and 11. UART0 is still in use from the step before.
  EXPECT_TRUE(Has("void UART_init()", L("IE1 |= 0x21;", "enable UART interrupt")));
  // With both channels in use, the function takes the channel number and holds one block for each.
  // S("") is the tab-only line that separates the declaration from them.
  EXPECT_EQ(Body("unsigned char UART_read(unsigned char ch)"),
            (Lines{S("unsigned char dat;"), S(""), L("if (ch == (unsigned char)0) {", "UART0"),
                   L("\twhile(!(USTAT0 & 0x20));", "wait"), L("\tdat = UDATA0;", "read"), S("}"),
                   L("if (ch == (unsigned char)1) {", "UART1"), L("\twhile(!(USTAT1 & 0x20));", "wait"),
                   L("\tdat = UDATA1;", "read"), S("}"), S("return\tdat;")}));
  EXPECT_EQ(Body("void UART_write(unsigned char ch, unsigned char dat)").size(), 8u);
}

// ---- Idempotence ------------------------------------------------------------------------------

TEST_F(Grenal01Test, RefreshAndReopenChangeNothing) {
  // A refresh replaces requests by achieved values, so running it again starts from different
  // input than the first time. This test makes sure the searches then return the same dividers,
  // for otherwise the settings would drift with every refresh or reopening of a project.
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "11.0592");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "123456");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "33.3");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3.79e3");
  // The odd periods, 1.37 to 29.37 ms, as well as the rates and duties around them, are unlikely
  // to be met exactly, so they force the rounding that could make a second search differ.
  for (int n = 0; n < 5; ++n) {
    Timer(n, "Use or not", "Use");
    Timer(n, "Function", n == 1 || n == 3 ? "PWM" : "Capture");
    Timer(n, "Period (ms)", Fmt("%d.37", 1 + 7 * n));
  }
  Timer(1, "PWM duty B (%)", "67.89");
  Timer(3, "PWM duty (%)", "12.345");
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART0", "Baudrate"}, "31250");
  // UART1 is not switched on, yet its rate is searched and saved like the others, so it belongs in
  // the comparison.
  f.Edit({"UART interface", "UART1", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "77777");
  const std::string text = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  const std::string saved = f.SavedText();

  // Reopen: every setting and result from the file alone.
  dev().InitDefaults();
  // With the defaults restored first, matching source text must come from what the project file
  // kept. A setting missing from the file, or written with too few digits, could then choose
  // another divider and show up here.
  f.Load();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
