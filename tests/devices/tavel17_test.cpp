/*
 * Checks a CDev_Tavel17 device model through a DeviceFixture: its saved records, property grid,
 * clock-divider searches and generated C code. Most tests follow one path: set members or edit
 * grid items, let Load or Refresh recompute the dividers and regenerate the text, then compare
 * whole lines, warnings or stored values. Register values are compared as literal text, so a
 * change in padding or wording fails a test just as a wrong bit does. One fixture serves both part
 * headers, and the tests about absent pins build their own DeviceFixture with a short pin list.
 * State set early in a test stays in the device for its later steps, so the order of steps within
 * a test matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/tavel3/Tavel17.h"
#include "platform/Text.h"
#include "tests/devices/Tavel17Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds one expected statement line: a tab, the statement padded with spaces to 16 columns, a
// tab, then the comment. A statement longer than 16 characters is not cut, it just pushes the
// comment to the right.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
// Builds an expected line that holds a comment and no statement, so it has no padded column.
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

// The header name picks the part: "Tavel17.h" and "Tavel16.h" both give a CDev_Tavel17, which then
// answers IsTavel16Part() differently. The caller owns the result.
std::unique_ptr<CDev_Parent> Make(const char* header) { return CreateDevice(header); }

// Shared fixture. The default argument gives TEST_F the constructor without arguments that it
// needs, while a derived fixture can pass another header and keep the same pins and helpers.
class Tavel17Test : public ::testing::Test {
 protected:
  explicit Tavel17Test(const char* header = "Tavel17.h") : f(Make(header), "Tavel17", "SOP", Tavel17TestPins()) {}
  // The cast is unchecked, so the header given to the constructor has to be one for which the
  // factory builds a CDev_Tavel17.
  CDev_Tavel17& dev() { return static_cast<CDev_Tavel17&>(f.dev()); }
  // The stream is a temporary: it replaces the old file content and is flushed and closed at the
  // end of the statement, so a LoadProject on the next line reads the complete text.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Puts a pin into one of its alternate functions by name, as a user would choose it. It changes
  // the pin alone; the generated code follows at the next Load or Refresh.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // Pin numbers start at 1. A failed ASSERT leaves this helper but not the test that called it,
    // so later checks in that test still run.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    // k is the position of the name among the pin's functions. The search above ends on an exact
    // match, so the name must be spelled as GetPinFunctionName returns it.
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for one line anywhere in the body of the named function. The match is exact, tabs and
  // padding included, which is why expected lines are built with L or C.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  // The iterators come from separate calls, so this relies on Warnings() handing out the same
  // container each time.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Finds an item of timer n in the grid. The grid must have been filled by Load first.
  CGridProperty* T(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// The same pins and helpers on the other part, for the few places where the two differ: the watch
// timer clock and Timer2's external edge.
class Tavel16Test : public Tavel17Test {
 protected:
  Tavel16Test() : Tavel17Test("Tavel16.h") {}
};

// Lists the names of the direct sub-items in grid order, so comparing the result checks the order
// as well as the content.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Tavel17Test, DefaultsAndSavedRecords) {
  EXPECT_FALSE(dev().IsTavel16Part());
  EXPECT_EQ(dev().wt.clock, 0);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  ASSERT_EQ(dev().vectors.size(), 23u);
  // The index into vectors is the interrupt number in the generated handlers: 8 here matches
  // "interrupt 8" in SerialCode. The enable registers hold six interrupts each, so number 17,
  // shared by EINT7, 8, 9 and A, is bit 5 of IE2.
  EXPECT_STREQ(dev().vectors[8].routineName, "INT_I2C()");
  EXPECT_STREQ(dev().vectors[17].routineName, "INT_Ext7_A()");
  std::string saved = f.SavedText();
  std::string device = "ADC 0 0 0 0 0\nWakeUp 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nBIT 0 0 0.000000\nBUZ 0 0.000000\n";
  for (int n = 0; n < 14; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.000000 10000.000000 0\nSPI 0 0 0 0 0 0 0 0 0 0\n";
  // The third number is 0 for the 8-bit Timer0 and 1 for the two 16-bit timers.
  for (int n = 0; n < 3; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000 50.000000 50.000000\n", n, n == 0 ? 0 : 1);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 0 0 0\n";
  // Without this guard a shorter text would make the unsigned subtraction below wrap and substr
  // throw. Comparing just the tail leaves the records written ahead of the device's own out of
  // this check.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Tavel16Test, Tavel16Defaults) {
  EXPECT_TRUE(dev().IsTavel16Part());
  // Clock source 0 is shown as "--" on this part, so the default is 1, which the grid shows as
  // fx/256.
  EXPECT_EQ(dev().wt.clock, 1);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
}

// Writes values that differ from the defaults, saves, and loads them into a second device. The
// highest index is used for the wake-up channels, external interrupts and timers, so a loop that
// stops one short is noticed.
TEST_F(Tavel17Test, SaveAndLoadRestoreEveryRecord) {
  dev().adc.use = true;
  dev().adc.trigger = 3;
  dev().adcWakeUp[14] = 4;
  dev().bit.periodMs = 2.5;
  dev().buzzer.frequency = 1234.5;
  dev().extInts[13] = {true, true, 2};
  dev().i2c.i2cAddress1 = 0x42;
  dev().i2cConditions = 3;
  dev().spi.speed = 6;
  dev().spi.rx = true;
  dev().timers[2].inputSource = 2;
  dev().timers[1].tdr = 0xBEEF;
  dev().uart.sync = true;
  dev().uart.stopBits = 2;
  dev().wdt.use = true;
  dev().wdt.action = 2;
  dev().wdt.count = 0x33;
  dev().wt.count = 0x44;
  // Has to come before LoadProject below: that call takes no path, and the second device gets
  // these settings through the saved project file.
  const std::string saved = f.SavedText();
  std::unique_ptr<CDev_Parent> other = Make("Tavel17.h");
  auto& o = static_cast<CDev_Tavel17&>(*other);
  ASSERT_TRUE(o.LoadProject());
  EXPECT_TRUE(o.adc.use);
  EXPECT_EQ(o.adc.trigger, 3);
  EXPECT_EQ(o.adcWakeUp[14], 4);
  EXPECT_DOUBLE_EQ(o.bit.periodMs, 2.5);
  EXPECT_DOUBLE_EQ(o.buzzer.frequency, 1234.5);
  EXPECT_TRUE(o.extInts[13].interrupt);
  EXPECT_EQ(o.i2c.i2cAddress1, 0x42);
  EXPECT_EQ(o.i2cConditions, 3);
  EXPECT_EQ(o.spi.speed, 6);
  EXPECT_TRUE(o.spi.rx);
  EXPECT_EQ(o.timers[2].inputSource, 2);
  EXPECT_EQ(o.timers[1].tdr, 0xBEEF);
  EXPECT_TRUE(o.uart.sync);
  EXPECT_EQ(o.uart.stopBits, 2);
  EXPECT_EQ(o.wdt.action, 2);
  EXPECT_EQ(o.wdt.count, 0x33);
  EXPECT_EQ(o.wt.count, 0x44);
  // Saving the first device again must give the same text, so neither the first save nor loading
  // the second device changed it.
  EXPECT_EQ(f.SavedText(), saved);
}

// Feeds the loader records that are out of range, repeated, too long or numbered past the last
// block, and checks what each leaves behind. None of them makes LoadProject fail.
TEST_F(Tavel17Test, RecordsReadAndMadeSafe) {
  // WakeUp has 20 numbers for 15 channels, so the last five are dropped. EXTINT14 and TMR3 lie
  // past the last valid numbers, 13 and 2, and must be ignored. EXTINT14 also begins with EXTINT1,
  // so matching by prefix would switch on the wrong interrupt.
  WriteWorkFile(
      "CLK 0 9 8000000.0\n"
      "ADC 1 0 0 16 2\n"
      "WakeUp 1 2 3 4 4 3 2 1 1 2 3 4 4 3 2 1 1 1 1 1\n"
      "BIT 1 0 3.0\nBIT 0 1 4.0\n"
      "SPI 1 0 0 0 0 2 0 0 0 0\nSPI 0 1 1 1 3 -1 1 1 1 1\n"
      "EXTINT14 1 1 1\nTMR3 1 1 1 1 1 5.0 9 1 10.0 1 1\n"
      "TMR0 1 0 0 1 3 2.0 300 1 150.0 1 2\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkMode, 1);  // beyond the six RC frequencies: 1 MHz
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  EXPECT_EQ(dev().adc.trigger, 0);
  EXPECT_EQ(dev().adc.sampling, 2);
  // The string is a table of expected digits: character i minus '0' is the value for channel i.
  for (int i = 0; i < 15; ++i) EXPECT_EQ(dev().adcWakeUp[i], "123443211234432"[i] - '0') << i;
  EXPECT_TRUE(dev().bit.use);  // the first BIT line stands
  EXPECT_DOUBLE_EQ(dev().bit.periodMs, 3.0);
  EXPECT_FALSE(dev().spi.use);  // the last SPI line stands
  EXPECT_EQ(dev().spi.edge, 3);
  EXPECT_EQ(dev().spi.speed, 0);
  EXPECT_FALSE(dev().timers[1].use);
  for (const auto& e : dev().extInts) EXPECT_FALSE(e.use);
  EXPECT_EQ(dev().timers[0].function, 0);
  // Timer0 counts in 8 bits, so the stored 300 (0x12C) keeps its low byte, 0x2C or 44. The duty of
  // 150 in the same record is held to 100 percent.
  EXPECT_EQ(dev().timers[0].tdr, 300 & 0xFF);
  EXPECT_DOUBLE_EQ(dev().timers[0].pwmDuty, 100.0);

  // Loads into the same device again, so values which this file does not reach keep what the first
  // load gave them. Channels 2 and 3 therefore still hold 3 and 4. Had the reader skipped the x
  // and gone on, the last 2 would have replaced one of them. The trigger value 15 falls back to 0
  // just as 16 did.
  WriteWorkFile("ADC 0 0 0 15 0\nWakeUp 2 2 x 2\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().adc.trigger, 0);
  EXPECT_EQ(dev().adcWakeUp[0], 2);
  EXPECT_EQ(dev().adcWakeUp[1], 2);
  EXPECT_EQ(dev().adcWakeUp[2], 3);  // stops at the token that is no number
  EXPECT_EQ(dev().adcWakeUp[3], 4);
}

TEST_F(Tavel17Test, PinFeatures) {
  struct Case {
    const char* names;
    bool debounce;
  };
  // Debounce exists for P02 to P06, P35, P10 to P13 and P20 to P23, the pins named in the comments
  // of P03DB and P12DB. P07 and P14 lie just outside those ranges. Pin 1 is renamed for each case,
  // so the answer has to come from the port name, even when an alternate name follows it.
  const Case cases[] = {{"P07", false}, {"P35", true}, {"P02/AVREF", true}, {"P14", false}, {"P23", true}};
  for (const Case& c : cases) {
    dev().SetPinNames(1, c.names);
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP));
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN));
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), c.debounce) << c.names;
    // An unknown feature number is answered with false.
    EXPECT_FALSE(dev().PinHasFeature(1, -2));
  }
}

// ---- Property groups ----------------------------------------------------------------------

TEST_F(Tavel17Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer",
                        "Ext. interrupt", "I2C interface", "SPI interface", "Timer/Capture/PWM", "UART interface",
                        "Watch-dog timer", "Watch timer"}));
  Lines adc{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."};
  for (int i = 0; i < 15; ++i) adc.push_back(Fmt("AN%d : Wake up INT.", i));
  EXPECT_EQ(Names(f.grid().FindProperty("A/D convertor")), adc);
  // EINTA is listed between EINT9 and EINT10, but its settings are in extInts[13], after EINT12.
  // List position and array index therefore differ from EINTA onwards.
  Lines eints;
  for (const char* e : {"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT5", "EINT6", "EINT7", "EINT8", "EINT9",
                        "EINTA", "EINT10", "EINT11", "EINT12"})
    eints.push_back(e);
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), eints);
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")),
            (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)", "Address 1 (even only)",
                   "SCLK Freq. (Hz)", "SCLK High duty (%)", "Gen. Start condition", "Gen. Stop condition"}));
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  // Timer0 has no items for polarity, one shot or external edge, unlike the two 16-bit timers.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM duty (%)"}));
  const Lines sixteen{"Use or not",   "Interrupt",    "Function",        "input source",   "Period (ms)",
                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat",
                      "Ext. clock edge"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})), sixteen);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})), sixteen);
  // The position in this list is the stored inputSource: 0 is the clock, 1 the external pin and 2
  // Timer1's match.
  EXPECT_EQ(T(2, "input source")->GetOptions(), (Lines{"Clock", "External", "Timer1 match"}));
  EXPECT_EQ(f.Item({"Watch timer", "Clock source"})->GetOptions().front(), "fSub");
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  // A fresh device saves 0 for this count, so the 1 seen here shows that loading and filling the
  // grid raised it to the smallest value allowed.
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(dev().wdt.count, 1);
  // SPI shows its speed in master mode only and never the three unused choices.
  EXPECT_FALSE(f.Item({"SPI interface", "Speed"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "2pin in master mode"})->IsVisible());
  EXPECT_TRUE(f.Item({"SPI interface", "SS pin"})->IsVisible());
}

TEST_F(Tavel16Test, Tavel16Groups) {
  f.Load();
  // Timer2 has one item fewer here than Timer1. The count is checked, not which item is absent.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})).size(), 10u);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})).size(), 11u);
  EXPECT_EQ(f.Item({"Watch timer", "Clock source"})->GetOptions().front(), "--");
  EXPECT_EQ(f.Item({"Watch timer", "Clock source"})->GetValue(), "fx/256");
}

TEST(Tavel17Groups, GroupsFollowThePins) {
  // A short pin list with its own fixture. A group appears if the package has pins for it: no SPI
  // pin means no SPI group. The two interrupts come out in the fixed list order, EINTA first,
  // although EINT10 is on the earlier pin.
  DeviceFixture f(CreateDevice("Tavel17.h"), "Tavel17", "SOP",
                  {"P00/AN0", "P01/AN3", "P02/EINT10", "P03/EINTA", "P04", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("SPI interface"), nullptr);
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINTA", "EINT10"}));
  Lines adc = Names(f.grid().FindProperty("A/D convertor"));
  // The first five items are the general settings, so the channels start at index 5. They keep
  // their real numbers: the second one is AN3, not AN1.
  EXPECT_EQ(Lines(adc.begin() + 5, adc.end()), (Lines{"AN0 : Wake up INT.", "AN3 : Wake up INT."}));
}

// Calls the two builders directly on a local grid, without a refresh in between, so the grid shows
// stored values before a search can replace them.
TEST_F(Tavel17Test, StoredValuesShownByTheBuilders) {
  WriteWorkFile("CLK 0 6 8000000.0\nTMR1 0 0 1 0 3 0.0 0 1 50.0 50.0 50.0\nSPI 0 0 0 0 0 -3 0 0 0 0\n");
  dev().sp_SFR0.values[0] = 1 << 9;  // Timer1 counts rising edges
  // 0 means one shot and 1 means repeat. This and the edge bit above are set before LoadProject
  // and survive it, as the work file has no record for them.
  dev().pwmMode[1] = 0;
  ASSERT_TRUE(dev().LoadProject());
  CPropertyGrid grid;
  dev().BuildClockProperties(&grid);
  dev().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindProperty("System clock")->FindSubItem("Int. Freq. (MHz)")->GetValue(), "1.0");
  CGridProperty* timer1 = grid.FindProperty("Timer/Capture/PWM")->FindSubItem("Timer1");
  EXPECT_EQ(timer1->FindSubItem("Function")->GetValue(), "Timer");
  // The record holds a period of 0.0, which has no reciprocal; the builder shows 1 Hz instead. In
  // the same way the SPI speed of -3 is shown as the first choice, fx/2.
  EXPECT_EQ(timer1->FindSubItem("Frequency (Hz)")->GetValue(), "1.000000");
  EXPECT_EQ(timer1->FindSubItem("Ext. clock edge")->GetValue(), "Rising edge");
  EXPECT_EQ(timer1->FindSubItem("One Shot/Repeat")->GetValue(), "One shot");
  EXPECT_EQ(grid.FindProperty("SPI interface")->FindSubItem("Speed")->GetValue(), "fx/2");
}

// ---- Searches -----------------------------------------------------------------------------

TEST_F(Tavel17Test, SmallBlockSearches) {
  // With clkFlag set the system clock is clkFreq, which lets the test choose fx freely.
  dev().clkFlag = true;
  dev().clkFreq = 1000000.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().bit.prescaler, 3);
  EXPECT_EQ(dev().bit.interval, 0);
  // The default request is 0 ms, so the search settles on the shortest period: 32 clocks, or 0.032
  // ms at 1 MHz.
  EXPECT_DOUBLE_EQ(dev().bit.periodMs, 0.032);

  dev().clkFreq = 8000000.0;
  dev().bit.periodMs = 8.192;
  dev().buzzer.frequency = 0.0;
  dev().i2c.i2cSclFrequency = 100000.0;
  dev().uart.baud = 9600.0;
  dev().UpdatePropertyValues(nullptr);
  // 8.192 ms at 8 MHz is 65536 clocks, which this pair gives exactly.
  EXPECT_EQ(dev().bit.prescaler, 1);
  EXPECT_EQ(dev().bit.interval, 5);
  // A request of 0 Hz ends at the lowest frequency: 8000000 / (2 x 256 x 256) = 61.03515625. The
  // count is stored as one less than the divisor, hence 255.
  EXPECT_DOUBLE_EQ(dev().buzzer.frequency, 61.03515625);
  EXPECT_EQ(dev().buzzer.prescaler, 256);
  EXPECT_EQ(dev().buzzer.count, 255);
  // 100 kHz at 8 MHz is 80 clocks. The two counts add up to 19, so the halves cannot be equal: 42
  // clocks high (4 x 10 + 2) and 38 low (4 x 9 + 2), and 42 / 80 is the 52.5 percent stored as the
  // achieved duty.
  EXPECT_EQ(dev().i2c.i2cHighCount, 10);
  EXPECT_EQ(dev().i2c.i2cLowCount, 9);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 52.5);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);
  // 8000000 / (16 x (51 + 1)) is about 9615, the nearest to 9600 in normal speed.
  EXPECT_EQ(dev().uart.baudValue, 51);
  // The first refresh replaced the requests with the achieved values. Searching again from those
  // must give the same counts, or settings would drift with each refresh.
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().buzzer.count, 255);
  EXPECT_EQ(dev().uart.baudValue, 51);
}

TEST_F(Tavel17Test, TimerSearches) {
  struct Case {
    int n, function, input;
    double fx, requestMs;
    int prescaler, count;
    double achievedMs;
  };
  // The count is the number of clocks divided by the prescaler, minus 1. Prescaler codes run
  // opposite ways: on Timer0 code 2 divides by 8 and code 6 by 2048, while on Timer1 code 0
  // divides by 2048 and code 6 by 1. In the fourth row 1 ms is 1000 clocks; on a tie the last
  // candidate wins, which is now 1 x 1000, giving code 6 and count 999.
  const Case cases[] = {
      {0, 2, 0, 8e6, 1.0, 3, 255, 1.024},          // PWM: 32 x 256 is nearest
      {0, 0, 0, 1e6, 1.0, 2, 124, 1.0},            // 2 x 500, 4 x 250, 8 x 125: the last wins
      {0, 0, 0, 1e6, 1e6, 6, 255, 524.288},        // high bound
      {1, 0, 0, 1e6, 1.0, 6, 999, 1.0},            // prescalers 2048 down to 1
      {1, 0, 0, 1e6, 1e9, 0, 65535, 134217.728},   // high bound
      {2, 0, 0, 1e6, 1e9, 0, 65535, 33554.432},    // Timer2's high bound: 512 x 65536
      {2, 1, 0, 1e6, 0.0, 6, 3, 0.004},            // low bound 4 / fx
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.n << " " << c.requestMs);
    dev().clkFlag = true;
    dev().clkFreq = c.fx;
    // A reference into the device, so the checks after the refresh see the results. The device is
    // shared by the rows, so each row sets the clock, function, source and period again.
    tavel3::TimerSettings& t = dev().timers[c.n];
    t.function = c.function;
    t.inputSource = c.input;
    t.periodMs = c.requestMs;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
    // The tolerance is relative because the expected periods range from 0.004 ms to over 134217
    // ms.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs);
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
  }
}

TEST_F(Tavel17Test, TimerSourcesOtherThanTheClock) {
  dev().clkFlag = true;
  dev().clkFreq = 8000000.0;
  dev().timers[0].function = 2;
  dev().timers[0].periodMs = 1.0;
  dev().timers[1].inputSource = 1;
  dev().timers[1].tdr = 0x1234;
  dev().timers[1].periodMs = 3.5;
  dev().UpdatePropertyValues(nullptr);
  // The 8-bit PWM period is 256 counts, so 50 percent is 128 counts, stored as 127.
  EXPECT_EQ(dev().timers[0].dutyCount, 127);
  EXPECT_DOUBLE_EQ(dev().timers[0].pwmDuty, 50.0);
  // Prescaler code 7 stands for a source other than the clock. The count is then taken from tdr,
  // and the period stays as entered because the rate of the external input is unknown.
  EXPECT_EQ(dev().timers[1].prescaler, 7);
  EXPECT_EQ(dev().timers[1].count, 0x1234);
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 3.5);

  // Timer2 counts Timer1's matches at the period Timer1 reached in the same refresh.
  dev().timers[1].inputSource = 0;
  dev().timers[1].periodMs = 0.5;
  dev().timers[2].inputSource = 2;
  dev().timers[2].periodMs = 10.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().timers[2].prescaler, 7);
  // 10 ms divided by Timer1's 0.5 ms is 20 matches, stored as 19. Timer1 has to be worked out
  // before Timer2 for this to hold.
  EXPECT_EQ(dev().timers[2].count, 19);
  EXPECT_NEAR(dev().timers[2].periodMs, 10.0, 1e-9);
  // With Timer1 on its external input, Timer2 takes its TDR.
  dev().timers[1].inputSource = 1;
  dev().timers[2].tdr = 0x0400;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().timers[2].count, 0x0400);
}

// ---- Edits and shown values ---------------------------------------------------------------

TEST_F(Tavel17Test, NumericEdits) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  // The lower limit is 0.4 held as a float, which widens to 0.4000000059604645 before it is
  // multiplied by a million. The upper limit is 12 MHz.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 400000.0059604645);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "3F");
  // The text is read as hexadecimal even without 0x, and bit 0 is cleared to keep the address
  // even: 0x3F becomes 0x3E.
  EXPECT_EQ(dev().i2c.i2cAddress0, 0x3E);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(dev().wdt.count, 0xFF);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  // Just seven bits are kept, so 0x80 becomes 0, and 0 is then raised to 1. Clamping to the range
  // would have given 0x7F instead.
  EXPECT_EQ(dev().wt.count, 1);
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "-5");
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 0.0);
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150");
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  // Text that is no number leaves the old value. Reading it as 0 would have lost the 100.
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "many");
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  f.Edit({"I2C interface", "Gen. Stop condition"}, "Yes");
  // Bit 0 of i2cConditions asks for a start condition and bit 1 for a stop condition, so the stop
  // alone gives 2.
  EXPECT_EQ(dev().i2cConditions, 2);
  f.Edit({"A/D convertor", "AN3 : Wake up INT."}, "300K pullup");
  EXPECT_EQ(dev().adcWakeUp[3], 3);
  f.Edit({"Ext. interrupt", "EINTA", "Use or not"}, "Use");
  EXPECT_TRUE(dev().extInts[13].use);
  f.Edit({"Timer/Capture/PWM", "Timer2", "Ext. clock edge"}, "Rising edge");
  EXPECT_TRUE(dev().RisingEdge(2));
}

TEST_F(Tavel17Test, VisibilityFollowsTheSettings) {
  f.Load();
  // The external source is chosen first so that the change to PWM below has something to undo: PWM
  // runs from the clock, so the source is set back to 0 and its item disabled.
  f.Edit({"Timer/Capture/PWM", "Timer1", "input source"}, "External");
  EXPECT_TRUE(T(1, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(T(1, "Ext. clock edge")->IsVisible());
  EXPECT_FALSE(T(1, "Period (ms)")->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  EXPECT_EQ(dev().timers[1].inputSource, 0);
  EXPECT_EQ(T(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(T(1, "input source")->IsEnabled());
  EXPECT_FALSE(T(1, "Ext. clock edge")->IsVisible());
  EXPECT_TRUE(T(1, "One Shot/Repeat")->IsVisible());

  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "Timer");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "Timer1 match");
  EXPECT_TRUE(T(2, "Period (ms)")->IsVisible());
  EXPECT_FALSE(T(2, "TDR (CDR)")->IsVisible());
  // An edit of Timer1 must also update Timer2's items. Once Timer1 counts external edges its
  // period is not known, so Timer2 cannot offer a period in ms and shows its TDR instead.
  f.Edit({"Timer/Capture/PWM", "Timer1", "input source"}, "External");
  EXPECT_FALSE(T(2, "Period (ms)")->IsVisible());
  EXPECT_TRUE(T(2, "TDR (CDR)")->IsVisible());

  // The default mode is slave, where the own addresses matter; in master mode the clock and the
  // start and stop conditions take their place.
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "Gen. Stop condition"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());

  CGridProperty* comment = f.Item({"I/O ports", "P0 :", "#1   : P00/AN0/EINT0", "Comment"});
  f.Edit(comment, "kept");
  // An empty text is not taken as a request to clear the comment, so the earlier one stays.
  f.Edit(comment, "");
  EXPECT_STREQ(dev().GetPin(1)->comment, "kept");
}

// Names such as "Use or not" occur in many groups, so the group is needed to know which setting is
// meant. An item without one is accepted with true but must leave the saved text as it was.
TEST_F(Tavel17Test, AnItemWithoutAGroupChangesNothing) {
  auto item = CGridProperty::MakeItem("Use or not", "Use", "");
  const std::string before = f.SavedText();
  EXPECT_TRUE(dev().OnPropertyChanged(item.get()));
  EXPECT_EQ(f.SavedText(), before);
}

// ---- Generated code -----------------------------------------------------------------------

TEST_F(Tavel17Test, DefaultsGeneratePortAndClockOnly) {
  f.Load();
  const std::string decl = f.Text(SECTION_DECLARATIONS);
  for (const char* absent : {"ADC_init", "BIT_init", "BUZ_init", "ExINT_init", "I2C_init", "SPI_init", "Timer0_init",
                             "UART_init", "WDT_init", "WT_init"})
    EXPECT_EQ(decl.find(absent), std::string::npos) << absent;
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  Lines port = f.Body("void port_init()");
  auto at = std::find(port.begin(), port.end(), C("Set port functions"));
  ASSERT_NE(at, port.end());
  EXPECT_EQ(Lines(at, port.end()),
            (Lines{C("Set port functions"), L("P0FSR = 0x00;", "P0 selection"), L("P1FSRH = 0x00;", "P1 selection High"),
                   L("P1FSRL = 0x00;", "P1 selection Low"), L("P2FSR = 0x00;", "P2 selection"),
                   L("P3FSR = 0x00;", "P3 selection")}));
}

TEST_F(Tavel17Test, PortAndClockCode) {
  // These pins are spread over two debounce registers. P35 is bit 5 and P02 bit 0 of P03DB, giving
  // 0x21; P21 is bit 5 and P13 bit 3 of P12DB, giving 0x28.
  dev().GetPin(dev().FindPinByName("P35"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P02"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P36"))->pullUp = 1;
  dev().GetPin(dev().FindPinByName("P37"))->pullUp = 1;
  dev().GetPin(dev().FindPinByName("P21"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P13"))->debounce = 1;
  for (const char* name : {"AN6", "AVREF", "AN14", "SCK", "PWM1O", "SCL", "Xout", "TXD"}) Select(name);
  // Mode 4 is the 8 MHz choice and goes into OSCCR from bit 3 up: 4 << 3 is 0x20.
  dev().clkMode = 4;
  f.Load();
  EXPECT_TRUE(HasLine("void port_init()", L("P03DB = 0x21;", "bit7~6(debounce clock), bit5~0=P35,P06~02 debounce")));
  EXPECT_TRUE(HasLine("void port_init()", L("P12DB = 0x28;", "debounce : P23~20, P13~10")));
  EXPECT_TRUE(HasLine("void port_init()", L("P3PU = 0xC0;", "pullup")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0FSR = 0x84;", "P0 selection")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRH = 0x50;", "P1 selection High")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRL = 0x08;", "P1 selection Low")));
  EXPECT_TRUE(HasLine("void port_init()", L("P2FSR = 0x02;", "P2 selection")));
  EXPECT_TRUE(HasLine("void port_init()", L("P3FSR = 0x81;", "P3 selection")));
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (8.000000MHz)"), L("OSCCR = 0x20;", "Set Int. OSC"),
                                                L("SCCR = 0x00;", "Use Int. OSC")}));
  // On the internal clock Xout is reported as a wrong choice; with the external clock below,
  // leaving Xin or Xout unselected is what gets reported.
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xout"));

  dev().GetPin(dev().FindPinByName("Xout"))->selectedFunction = 0;
  dev().clkFlag = true;
  f.Refresh();
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  // P36 and P37 still have pullUp set, but the external clock takes their pull-ups out of the
  // register.
  EXPECT_TRUE(HasLine("void port_init()", L("P3PU = 0x00;", "pullup")));
  // The order of these lines matters: the chip keeps running on the internal 1 MHz clock while the
  // external oscillator starts, waits for bit 7 of BITCR, switches over, and then turns the
  // internal oscillator off. Turning it off earlier would stop the clock in use.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock"), L("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"), L("SCCR = 0x01;", "Change to Ext. OSC"),
                   L("OSCCR |= 0x04;", "Disable Int. OSC")}));
}

TEST_F(Tavel17Test, AdcCode) {
  dev().adc.use = true;
  dev().adc.interrupt = true;
  dev().adc.trigger = 2;
  dev().adcWakeUp[3] = 3;
  dev().adcWakeUp[9] = 4;  // AN9 not selected: a warning, no bits
  Select("AN3");
  f.Load();
  // AN3 is bit 3 of ADWCRL, hence 0x08. Its resistor choice takes bits 7 and 6 of ADWRCR0 and is
  // written as one less than the setting: 3 - 1 = 2, giving 0x80. AN9 would be bit 1 of ADWCRH,
  // which stays 0 because its pin is not selected.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x10;", "trigger source, alignment, frequency"), L("ADWCRL = 0x08;", "Wake-up enable Low"),
                   L("ADWCRH = 0x00;", "Wake-up enable High"), L("ADWRCR0 = 0x80;", "Wake-up R selection"),
                   L("ADWRCR1 = 0x00;", "Wake-up R selection"), L("ADWRCR2 = 0x00;", "Wake-up R selection"),
                   L("ADWRCR3 = 0x00;", "Wake-up R selection"), L("IE3 |= 0x01;", "enable ADC interrupt"),
                   L("IE1 |= 0x20;", "enable ADC wake up interrupt")}));
  EXPECT_TRUE(HasWarning("ADC : You have to select wake up pin AN9"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_ADC_wakeup() interrupt 11"));
  // The shift by 4 moves the 12-bit result, read from the top of the 16-bit value, down to bit 0.
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), "\tunsigned int adcVal;", "\t", L("while(!(ADCCRL & 0x10));", "wait ADC busy"),
                   L("adcVal = (ADCDRH << 8) | ADCDRL;", "read ADC"), L("adcVal >>= 4;", "data alignment"),
                   "\treturn\tadcVal;"}));
}

TEST_F(Tavel17Test, ExternalInterruptCode) {
  dev().extInts[12] = {true, true, 0};
  dev().extInts[3] = {true, false, 1};
  Select("EINT12");
  Select("EINT3");
  f.Load();
  // Each input has two edge bits holding the setting plus 1. EINT3 with 1 gives 2 << 6 = 0x80, and
  // EINT12 with 0 gives 1 << 4 = 0x10. The flags are cleared before the enable, so an old event
  // does not fire at once. EINT3 is used without its interrupt and gets no enable line.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x00;", "edge : external INT.6~4"),
                   L("EIPOL0L = 0x80;", "edge : external INT.3~0"), L("EIPOL1 = 0x10;", "edge : external INT.12~10"),
                   L("EIPOL2 = 0x00;", "edge : external INT.A,9,8,7"), "\tEIFLAG0 = 0x00;", "\tEIFLAG1 = 0x00;", "",
                   L("IE |= 0x04;", "Enable Ext.INT.12")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext12() interrupt 2"));
  EXPECT_TRUE(f.Warnings().empty());
  dev().extInts[13] = {true, true, 2};
  dev().extInts[5] = {true, true, 0};
  f.Refresh();
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINTA'"));
  // A pin that is not selected causes a warning, but the edge bits are written all the same:
  // setting 2 is stored as 3 << 6. This differs from the ADC wake-up channels, whose bits are left
  // out.
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIPOL2 = 0xC0;", "edge : external INT.A,9,8,7")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE1 |= 0x01;", "Enable Ext.INT.5")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE2 |= 0x20;", "Enable Ext.INT.7,8,9,A")));
}

TEST_F(Tavel17Test, SerialCode) {
  dev().i2c.i2cUse = true;
  dev().i2c.i2cInterrupt = true;
  dev().i2cConditions = 3;
  f.Load();
  // Both conditions are requested, but in slave mode their bits are left out. As a master the same
  // request adds 3, turning 0x58 into 0x5B.
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CCR = 0x58;", "setting")));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  dev().i2c.i2cMaster = true;
  Select("SDA");
  Select("SCL");
  f.Refresh();
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CCR = 0x5B;", "setting")));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_I2C() interrupt 8"));

  dev().spi.use = true;
  dev().spi.master = true;
  dev().spi.msbFirst = true;
  dev().spi.interrupt = 1;
  dev().spi.ssPin = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("SPICR = 0xA4;", "setting"), L("SPISR = 0x04;", "pin enable"),
                   L("//SPISR |= 0x08;", "exchange : MiSo2 <-> MoSi2"), L("IE3 |= 0x02;", "enable SPI interrupt")}));
  for (const char* pin : {"SS", "MiSo", "MoSi", "SCK"})
    EXPECT_TRUE(HasWarning(Fmt("SPI : Select pin function as %s", pin))) << pin;

  // The I2C and SPI settings from above are still on; the checks that follow look at the UART
  // functions alone.
  dev().uart.use = true;
  dev().clkFlag = true;
  dev().clkFreq = 8000000.0;
  f.Refresh();
  // The comment shows the rate really reached, 9615, not the 9600 requested. 0x33 is the baud
  // value 51.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("ASync. 9615bps N 8 1"), L("UARTCR2 = 0x02;", "activate UART"),
                   L("UARTCR1 = 0x06;", "bit count, parity"), L("UARTCR2 |= 0x0C;", "interrupt, speed"),
                   L("UARTCR3 = 0x00;", "stop bit"), L("UARTBD = 0x33;", "baud rate")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "\t", L("while(!(UARTST & 0x20));", "wait"), L("dat = UARTDR;", "read"),
                   "\treturn\tdat;"}));
}

// Switching SPI on is not enough: with no MiSo pin in the package no SPI function is declared.
TEST(Tavel17Spi, NoSpiCodeWithoutAMisoPin) {
  DeviceFixture f(CreateDevice("Tavel17.h"), "Tavel17", "SOP", {"P00", "P01", "VDD", "VSS"});
  static_cast<CDev_Tavel17&>(f.dev()).spi.use = true;
  f.Load();
  EXPECT_EQ(f.Text(SECTION_DECLARATIONS).find("SPI_init"), std::string::npos);
}

TEST_F(Tavel17Test, TimerCode) {
  dev().timers[0].use = true;
  dev().timers[0].inputSource = 1;
  dev().timers[1].use = true;
  dev().timers[1].function = 2;
  dev().timers[1].pwmPolarity = false;
  dev().pwmMode[1] = 1;
  f.Load();
  // T0CR is 0x80 with prescaler code 7 placed from bit 1 up: 0x80 | 0x0E = 0x8E. T0DR is the
  // default tdr of 0.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, use external input EC0"), L("T0CR = 0x8E;", "timer setting"),
                   L("T0DR = 0x00;", "period count"), L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  // Read after Load, since the refresh is what chooses the prescaler. On Timer1 the code sits in
  // bits 7 to 5.
  const int code = dev().timers[1].prescaler << 5;
  Lines t1 = f.Body("void Timer1_init()");
  ASSERT_GE(t1.size(), 7u);
  EXPECT_EQ(t1[3], L("T1CRH = 0x20;", "PWM setting High, 1 shot mode"));
  // Repeat mode is added by a second line, so a user can drop that line to get back to one shot.
  EXPECT_EQ(t1[4], L("T1CRH |= 0x30;", "PWM repeat mode"));
  EXPECT_EQ(t1[5], L(Fmt("T1CRL = 0x%02X;", code | 0x04), "PWM setting Low"));

  dev().timers[2].use = true;
  dev().timers[2].inputSource = 1;
  // Bit 8 + n of this value selects the rising edge for timer n. For Timer2 it adds 0x02 to 0xE0,
  // the prescaler code 7 in its top three bits.
  dev().sp_SFR0.values[0] |= 1 << 10;
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CRL = 0xE2;", "timer setting Low")));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("//T2CRL |= 0x02;", "if (bit1==1) EC2 rising edge")));
  EXPECT_TRUE(HasWarning("Timer2 : Select pin function as EC2"));

  dev().timers[2].inputSource = 2;
  f.Refresh();
  Lines t2 = f.Body("void Timer2_init()");
  ASSERT_GE(t2.size(), 4u);
  EXPECT_EQ(t2[1], C(Fmt("16bit timer, period = %lfmS use Timer1 match", dev().timers[2].periodMs)));
  // The rising edge bit is still set in the device, but it is left out while Timer2 counts
  // Timer1's matches. The pin warning also goes, as EC2 is no longer needed.
  EXPECT_EQ(t2[3], L("T2CRL = 0xE8;", "timer setting Low"));
  EXPECT_FALSE(HasWarning("Timer2 : Select pin function as EC2"));
}

// Sets the same edge bit as TimerCode does, but on this part it must not reach T2CRL: 0xE0 here
// against 0xE2 there.
TEST_F(Tavel16Test, Timer2EdgeBitBelongsToTavel17) {
  dev().timers[2].use = true;
  dev().timers[2].inputSource = 1;
  dev().sp_SFR0.values[0] |= 1 << 10;
  f.Load();
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CRL = 0xE0;", "timer setting Low")));
}

TEST_F(Tavel17Test, WatchdogAndWatchTimerCode) {
  struct Case {
    int action;
    const char* wdtcr;
    bool irq;
  };
  dev().wdt.use = true;
  dev().wt.use = true;
  dev().wt.period = 3;
  dev().wt.clock = 1;
  dev().wt.count = 5;
  f.Load();
  // The function ends with the clear call unless the action is the interrupt, in which case the
  // enable line comes after it as the last line.
  for (const Case& c : {Case{2, "WDTCR = 0xC0;", false}, Case{0, "WDTCR = 0x80;", false},
                        Case{1, "WDTCR = 0x80;", true}}) {
    dev().wdt.action = c.action;
    f.Refresh();
    EXPECT_TRUE(HasLine("void WDT_init()", L(c.wdtcr, "setting"))) << c.action;
    EXPECT_EQ(HasLine("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")), c.irq) << c.action;
    EXPECT_EQ(f.Body("void WDT_init()").back(), c.irq ? L("IE3 |= 0x08;", "Enable WDT interrupt") : "\tWDT_clear();");
  }
  // WTCR is 0x80 | period 3 << 2 | clock 1 = 0x8D. In WTDR bit 7 clears the timer and the lower
  // seven bits hold the count, so the count is written again along with it: 0x80 | 5 = 0x85.
  EXPECT_EQ(f.Body("void WT_init()"), (Lines{C("initialize Watch timer"), L("WTCR = 0x8D;", "setting"),
                                            L("WTDR = 0x05;", "set duty"), L("WTDR = 0x85;", "clear WT")}));
}

// Checks that refresh, save and load are stable. The odd requests, such as 0.777 ms or 4321 baud,
// are unlikely to be met exactly, so the nearest reachable value is stored and must lead back to
// the same dividers.
TEST_F(Tavel17Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "12.3");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "0.777");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  // Ties Timer2 to Timer1's achieved period, so a drift in Timer1 would show in Timer2 as well.
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "Timer1 match");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "55.5");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3000");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "12345");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "4321");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3.3");
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Reopening adds the rounding of the project file, which keeps six decimals. The searches must
  // still choose the same settings from the rounded values.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
