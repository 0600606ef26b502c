/*
 * Drives one device class end to end through a test fixture: project records in a work file,
 * property grid edits, fits of dividers and counts, and the generated C text. Most tests call
 * Load, type values with Edit, then compare the device's fields, the grid items, the warnings or
 * the lines of a generated function. Load has to come before grid items are looked up or edited.
 * Values set directly on the device or its pins reach the generated text only with the next Load,
 * Edit or Refresh. Expected lines are compared whole, so tabs, padding and trailing comments are
 * part of what is checked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/folvin1/Folvin05.h"
#include "platform/Text.h"
#include "tests/devices/Folvin05Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The statement is padded to 16 columns and then followed by a tab, so "OSCCR = 0x28;" (13
// characters) gets three spaces first. The width is a minimum: longer statements such as the DECCR
// one pass uncut.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
using V = std::vector<std::string>;

// gtest builds a new object for each TEST_F, so device settings start from their defaults in every
// test. The pin list used here offers the full set of channels; the SOP test further down builds
// its own fixture with eight pins instead.
class Folvin05Test : public ::testing::Test {
 protected:
  Folvin05Test() : f(std::make_unique<CDev_Folvin05>(), "Folvin05", "LQFP", Folvin05TestPins()) {}
  // The downcast holds because the constructor above hands the fixture exactly this device type.
  CDev_Folvin05& dev() { return static_cast<CDev_Folvin05&>(f.dev()); }
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before a following LoadProject. Opening it also truncates the file, so each call replaces the
  // earlier records.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Stores the position of the name among the pin's functions. Nothing is regenerated here, so
  // call it before Load or before a later Edit.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for one exact line anywhere in the function body. Position and repetition are not
  // checked; tests that care about those compare the whole Body instead.
  bool HasLine(const std::string& header, const std::string& line, Section s = SECTION_PERIPHERALS) {
    for (const auto& l : f.Body(header, s))
      if (l == line) return true;
    return false;
  }
  // Reads the shared sourceSections rather than the fixture, so the answer reflects the code
  // generated last.
  bool HasFunction(const std::string& header) { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Collects sub-item names in grid order without looking at visibility or enabled state. The group
// must exist, since FindProperty gives nullptr for a group that was left out.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Folvin05Test, NewObjectDefaultsAndSavedRecords) {
  // The enable bits checked in this file follow the vector numbers in sixes: vector 4 is IE bit 4,
  // vector 6 is IE1 bit 0, and vector 22 is IE3 bit 4 (3 x 6 + 4). Four registers of six bits make
  // the 24.
  EXPECT_EQ(dev().vectors.size(), 24u);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1 0 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 0.000000\nBod 0 1 0\nBUZ 0 0.000000\nDAC 0 0\n";
  // EXTINT records run from 0 to 28, one for each of the 29 channels, whether used or not.
  for (int n = 0; n < 29; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "FADPCM 0 0 0\n";
  for (int n = 0; n < 2; ++n) device += Fmt("I2C%d 0 0 0 0 50.000000 10000.000000\n", n);
  device += "LCD 0 0 0 0 0 0 0 0 0 0 0\nPWM 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nSPovf 0 0 0\n";
  for (int n = 0; n < 4; ++n) device += Fmt("SPI%d 0 0 0 0 0 0 0 0 0 0 0.000000\n", n);
  // Only timers 3 to 6 start with the third value at 1; the other five start with 0.
  for (int n = 0; n < 9; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000 50.000000 50.000000\n", n, n >= 3 && n <= 6 ? 1 : 0);
  for (int n = 0; n < 5; ++n) device += Fmt("UART%d 0 0 0 0 9600.000000 0 8 1\n", n);
  device += "WDT 0 0 0\nWT 0 0 0 0 0\n";
  // Guards the subtraction below: the sizes are unsigned, so a shorter text would wrap around and
  // make substr throw instead of reporting a failure.
  ASSERT_GE(saved.size(), device.size());
  // Only the tail is compared, which fixes the order of the device's records and proves that
  // nothing is written after them.
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Folvin05Test, ClockRecordAndSystemClock) {
  // In turn: PLL with index 8, an internal index out of range (7) falling back to 1 MHz, an
  // unknown source (3) doing the same, an external 20 MHz limited to 12 MHz, and internal index 5
  // giving 16 MHz.
  const struct {
    const char* line;
    double hz;
  } cases[] = {{"CLK 2 1 8 8000000.0\n", 2456700.0},
               {"CLK 0 7 0 8000000.0\n", 1000000.0},
               {"CLK 3 1 0 8000000.0\n", 1000000.0},
               {"CLK 1 1 0 20000000.0\n", 12000000.0},
               {"CLK 0 5 0 8000000.0\n", 16000000.0}};
  for (const auto& c : cases) {
    // Without the reset, a record that failed to load could pass on the values left by the
    // previous case.
    dev().InitDefaults();
    WriteWorkFile(c.line);
    ASSERT_TRUE(dev().LoadProject());
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.line;
  }
}

TEST_F(Folvin05Test, RecordsReadAndMadeSafe) {
  // The records mix valid and out-of-range values. EXTINT29 and EXTINT-1 lie just outside channels
  // 0 to 28 and must not stop the load, and the lower-case "bod" and "wt" tags must still be
  // recognised.
  WriteWorkFile(
      "ADC 1 1 1 16 2\n"
      "EXTINT28 1 1 2\nEXTINT29 1 1 1\nEXTINT-1 1 1 1\n"
      "bod 1 14 13\n"
      "wt 1 1 3 3 0x85\n"
      "I2C0 1 0 0 421 50.0 1000.0\n"
      "WDT 1 0 511\n"
      "TMR7 1 0 1 1 0 1.0 74565 1 50.0 50.0 50.0\n"
      "TMR1 1 0 0 0 0 1.0 300 1 50.0 150.0 -5.0\n"
      "PORT011 0 0 1 1 1\nPORT015 0 0 1 1 1\n");
  ASSERT_TRUE(dev().LoadProject());
  // No value in the ADC record is 0, so the trigger was reset while reading; the sampling value 2
  // from the same record is kept.
  EXPECT_EQ(dev().adc.trigger, 0);
  EXPECT_EQ(dev().adc.sampling, 2);
  EXPECT_TRUE(dev().extInt[28].use);
  EXPECT_EQ(dev().extInt[28].detection, 2);
  EXPECT_TRUE(dev().bod.bodLvrenMode);
  EXPECT_EQ(dev().bod.bodResetLevel, 14);
  EXPECT_EQ(dev().bod.bodIndicatorLevel, 13);
  EXPECT_TRUE(dev().watchTimer.use);
  EXPECT_EQ(dev().i2c[0].address, 0xA4);  // 0x1A5 made even and eight bits, as the edit stores it
  // 511 is 0x1FF, and its low byte is 0xFF.
  EXPECT_EQ(dev().wdt.count, 0xFF);
  // 74565 is 0x12345, so 0x2345 remains for this 16-bit setting. Timer 1 keeps eight bits: 300 is
  // 0x12C and becomes 0x2C, which is 44.
  EXPECT_EQ(dev().timer[7].tdr, 74565 & 0xFFFF);
  EXPECT_EQ(dev().timer[1].tdr, 300 & 0xFF);
  // Duties are limited to 0 to 100 percent, so 150 becomes 100 and -5 becomes 0.
  EXPECT_DOUBLE_EQ(dev().timer[1].dutyPercentB, 100.0);
  EXPECT_DOUBLE_EQ(dev().timer[1].dutyPercentC, 0.0);
  // Debounce exists on P12 (pin 11), not on P16 (pin 15): the flag read for P16 is dropped.
  EXPECT_EQ(dev().GetPin(11)->debounce, 1);
  EXPECT_EQ(dev().GetPin(15)->debounce, 0);
  // Dropping the unsupported debounce flag leaves the rest of the record in force.
  EXPECT_EQ(dev().GetPin(15)->pullUp, 1);
  // The count is cut to its low byte before the zero check: -5 becomes 0xFB, while 0 is replaced
  // by 1, so a zero count is not stored.
  for (int count : {-5, 0}) {
    WriteWorkFile(Fmt("WDT 1 0 %d\n", count));
    dev().LoadProject();
    EXPECT_EQ(dev().wdt.count, count == 0 ? 1 : 0xFB) << count;
  }
  // The feature follows the port name, not the pin number: the same pin 1 gains debounce as PA0
  // and loses it as P20.
  dev().SetPinNames(1, "PA0");
  EXPECT_TRUE(dev().PinHasFeature(1, PIN_DEBOUNCE));
  dev().SetPinNames(1, "P20");
  EXPECT_FALSE(dev().PinHasFeature(1, PIN_DEBOUNCE));
}

TEST_F(Folvin05Test, SaveLoadSaveRoundTrip) {
  // These values differ from the defaults, so a field missing from either the writer or the reader
  // changes the second text.
  dev().clockSource = 2;
  dev().pllClockIndex = 8;
  dev().fadpcm = {true, 0xC3, 0x40};
  dev().lcd.dutyBias = 5;
  dev().lcd.vlcd0 = 9;
  dev().pwm.data[1] = 0x2AB;
  dev().pwm.extsp[2] = 2;
  dev().spOverflow = {true, true, 0x1234};
  dev().spi[2].interrupt = 5;
  dev().spi[2].ssPin = true;
  dev().timer[8].dutyPercentC = 12.5;
  dev().extInt[19].use = true;
  dev().wdt.count = 0x33;
  dev().watchTimer.count = 0x11;
  std::string first = f.SavedText();
  // Clearing the settings between save and load means that the second text can only match if the
  // values came back from the file.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

TEST_F(Folvin05Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  // Compares the groups as one ordered list, so a group that is added, lost or moved fails here.
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Buzzer", "DAC",
                    "Ext. interrupt", "FADPCM", "I2C interface", "LCD driver", "PWMout", "SP overflow",
                    "SPI interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")).size(), 29u);
  // Inputs above EINT18 are lettered: A is channel 19 and J is channel 28.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")).back(), "EINTJ");
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI2"})),
            (V{"Use or not", "Interrupt", "Tx FiFo empty INT", "Rx FiFo full INT", "Mode", "Bit order",
               "Leading/Trailing edge", "Speed"}));
  // The item list depends on the timer: Timer2 has one PWM duty, Timer7 has a bit count and no
  // PWM, and Timer8 has polarity and three duties but no input source.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer7"})),
            (V{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)", "Frequency (Hz)",
               "TDR (CDR)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer8"})),
            (V{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
               "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(Names(f.grid().FindProperty("LCD driver")).size(), 12u);
  EXPECT_EQ(f.Item({"LCD driver", "VLCD0"})->GetOptions().back(), "VDD x 16/16");
  // The frame frequency is shown as a result and cannot be typed over.
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "16.000000");
  EXPECT_FALSE(f.Item({"SP overflow", "Watch value"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"PWMout", "PWM polarity"})->GetValue(), "High first");
}

// With eight pins, only channels whose function appears in a pin name get an item, in channel
// order. A group with no channel left is omitted altogether, so PWMout is looked up as nullptr.
TEST(Folvin05Groups, ChannelsFollowThePackage) {
  DeviceFixture f(std::make_unique<CDev_Folvin05>(), "Folvin05", "SOP",
                  {"P00/EINT0", "P01/EINT5", "P02/EINTB", "P03/SCL0", "VDD", "VSS", "P10", "P11"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (V{"EINT0", "EINT5", "EINTB"}));
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")), (V{"I2C0"}));
  EXPECT_EQ(f.grid().FindProperty("PWMout"), nullptr);
}

TEST_F(Folvin05Test, Edits) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  // The lower limit is 0.4 MHz held in single precision. The nearest float is 0.4000000059604645,
  // which times 1000000 gives this odd value.
  EXPECT_DOUBLE_EQ(dev().externalClockHz, 400000.0059604645);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().externalClockHz, 12000000.0);
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // Set directly, past the edit that would have turned UART0 off, so that the I2C0 edit finds two
  // users of the shared unit and has to disable both.
  dev().spi[0].use = true;
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  EXPECT_FALSE(dev().uart[0].use);
  EXPECT_FALSE(dev().spi[0].use);
  EXPECT_EQ(V(f.Warnings().begin(), f.Warnings().begin() + 2), (V{"UART0 is disabled", "SPI0 is disabled"}));
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART3", "Use or not"}, "Use");
  // SPI2 and UART3 do not share I2C0's unit, so turning them on leaves it in use.
  EXPECT_TRUE(dev().i2c[0].use);
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "5B");
  // The text is read as hex and bit 0 is cleared, because the address must be even.
  EXPECT_EQ(dev().i2c[0].address, 0x5A);
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "120");
  EXPECT_EQ(dev().i2c[0].highCount, 24);  // 10 kHz at 1 MHz: k = 24, all of it high
  f.Edit({"Timer/Capture/PWM", "Timer8", "PWM duty B (%)"}, "-3");
  EXPECT_DOUBLE_EQ(dev().timer[8].dutyPercentB, 0.0);
  f.Edit({"Timer/Capture/PWM", "Timer4", "input source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "Capture");
  // Capture is compatible with the external input, so the choice survives; switching to PWM below
  // clears it.
  EXPECT_TRUE(dev().timer[4].extInput);
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "PWM");
  EXPECT_FALSE(dev().timer[4].extInput);
  f.Edit({"Timer/Capture/PWM", "Timer7", "TDR (CDR)"}, "12345");
  // The text is hex and the low 16 bits are kept, so the leading 1 of 12345 is lost.
  EXPECT_EQ(dev().timer[7].tdr, 0x2345);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  // Typed counts follow the same rule as loaded ones: 0x100 has a zero low byte, which becomes 1,
  // whereas 0x1FF keeps 0xFF.
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(dev().wdt.count, 0xFF);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  // Only seven bits count here, so 0x80 is zero after the cut and becomes 1.
  EXPECT_EQ(dev().watchTimer.count, 1);
  // EINTC must reach channel 21 (19 for A, plus 2), and must not be taken as hex C, which would be
  // channel 12, the one that EINT12 names.
  f.Edit({"Ext. interrupt", "EINTC", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINTJ", "Detection"}, "edge BOTH");
  EXPECT_TRUE(dev().extInt[21].use);
  EXPECT_TRUE(dev().extInt[12].use);
  EXPECT_EQ(dev().extInt[28].detection, 2);  // the last lettered input
  f.Edit({"FADPCM", "decoder match INT."}, "Enable");
  f.Edit({"FADPCM", "decoder Clock"}, "fx/2");
  // Both edits land in one control byte, so the second must leave the bits of the first alone.
  EXPECT_EQ(dev().fadpcm.control, 0x43);
  f.Edit({"SPI interface", "SPI2", "Rx FiFo full INT"}, "Enable");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  // Two switches share this field as separate bits: 5 is 1 + 4.
  EXPECT_EQ(dev().spi[2].interrupt, 5);
  f.Edit({"PWMout", "PWM data A"}, "1234");
  // Digits beyond the register's width are cut off, so 0x1234 keeps 0x234.
  EXPECT_EQ(dev().pwm.data[0], 0x234);
  f.Edit({"PWMout", "PWM polarity"}, "Low first");
  EXPECT_TRUE(dev().pwm.lowFirst);
  // Timer 7 counting 16 bits takes timer 8.
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  // Timer8 is already in use at this point, so that the change to 16 bits has something to take
  // away.
  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "16bit");
  EXPECT_FALSE(dev().timer[8].use);
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer8", "Period (ms)"})->IsEnabled());
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer8", "Use or not"})->GetValue(), "Not use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "8bit");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer8", "Period (ms)"})->IsEnabled());
  // Going back to 8 bits makes Timer8's items editable again but does not turn the timer back on.
  EXPECT_FALSE(dev().timer[8].use);
}

// A number too large for any baud rate is the largest one the item takes, as a merely large one
// is; text that is no number keeps the rate.
TEST_F(Folvin05Test, TypedBaudRateBeyondEveryLimitIsClampedAndNonNumbersKeepIt) {
  f.Load();
  CGridProperty* baud = f.Item({"UART interface", "UART0", "Baudrate"});
  const std::string before = baud->GetValue();
  // Finds the upper limit by experiment, so the test does not depend on its number.
  f.Edit(baud, "999999999999");
  const std::string largest = f.Item({"UART interface", "UART0", "Baudrate"})->GetValue();
  // If the large value had been ignored, the comparisons below would prove nothing.
  ASSERT_NE(largest, before);
  for (const char* huge : {"99999999999999999999999", "1e30", "1e300"}) {
    // Going back to 9600 first shows that each huge text moves the value itself, instead of
    // finding the previous result still in place.
    f.Edit({"UART interface", "UART0", "Baudrate"}, "9600");
    f.Edit({"UART interface", "UART0", "Baudrate"}, huge);
    EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), largest) << huge;
  }
  f.Edit({"UART interface", "UART0", "Baudrate"}, "9600");
  const std::string kept = f.Item({"UART interface", "UART0", "Baudrate"})->GetValue();
  // 1e999 overflows a double to infinity and therefore belongs with the non-numbers, while 1e300
  // above is still finite and gets clamped.
  for (const char* bad : {"abc", "nan", "inf", "-inf", "1e999", ""}) {
    f.Edit({"UART interface", "UART0", "Baudrate"}, bad);
    EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), kept) << bad;
  }
}

// ---- Searches -------------------------------------------------------------------------------------

TEST_F(Folvin05Test, SearchTableAtOneMegahertz) {
  const double fx = 1e6;
  dev().bit.BestFit(fx);
  EXPECT_EQ(dev().bit.bitCountCode, 0);
  EXPECT_EQ(dev().bit.bitPrescalerIndex, 3);
  // 8.192 ms at 1 MHz is 8192 clocks.
  dev().bit.bitPeriodMs = 8.192;
  dev().bit.BestFit(fx);
  EXPECT_EQ(dev().bit.bitCountCode, 5);
  EXPECT_EQ(dev().bit.bitPrescalerIndex, 2);

  // The stored count is one less than the clocks counted. Timer 0 at 1 ms needs 1000 clocks, met
  // by a divider of 8 and 125 counts, stored as 124. Timer 8 reaches the same period undivided in
  // PWM, where up to 1024 counts fit, but needs the divider of 8 when limited to 256.
  const struct {
    int n, function;
    double ms;
    int index, count;
  } timers[] = {{0, 0, 1.0, 2, 124}, {0, 0, 0.512, 4, 3}, {3, 0, 1.0, 6, 999}, {0, 2, 1.0, 1, 255},
                {8, 2, 1.0, 0, 999}, {8, 0, 1.0, 3, 124}, {7, 0, 1.0, 2, 124}};
  for (const auto& c : timers) {
    CDev_Folvin05::TimerSetting& t = dev().timer[c.n];
    t.function = c.function;
    t.periodMs = c.ms;
    dev().BestFitTimer(c.n, fx);
    EXPECT_EQ(t.clockSelect, c.index) << c.n << " " << c.ms;
    EXPECT_EQ(t.count, c.count) << c.n << " " << c.ms;
  }
  // The fit writes back the period it achieved. The last timer 0 row is PWM with 256 counts of 4
  // clocks, so 1.0 ms became 1.024 ms, and half of 256 less one gives the duty count 127.
  EXPECT_DOUBLE_EQ(dev().timer[0].periodMs, 1.024);
  EXPECT_EQ(dev().timer[0].dutyCount, 127);
  // This comes from timer 8's PWM row (half of 1000, less one); the later row with function 0
  // leaves the duty count as it was.
  EXPECT_EQ(dev().timer[8].dutyCount, 499);

  dev().i2c[0].sclHz = 10000;
  common::fadpcm_part::FitScl(dev().i2c[0], fx);
  // The 24 counts of the period are split evenly by the default duty of 50 percent.
  EXPECT_EQ(dev().i2c[0].lowCount, 12);
  EXPECT_EQ(dev().i2c[0].highCount, 12);
  EXPECT_DOUBLE_EQ(dev().i2c[0].highDuty, 50.0);

  common::fadpcm_part::FitBaud(dev().uart[0], 0, fx);
  EXPECT_EQ(dev().uart[0].doubleSpeed, 1);
  // With double speed, 1000000 / (8 x 13) is about 9615, close to the default 9600.
  EXPECT_EQ(dev().uart[0].baudValue, 12);
  // The synchronous divider has no double speed.
  dev().uart[0].sync = true;
  common::fadpcm_part::FitBaud(dev().uart[0], 0, fx);
  EXPECT_EQ(dev().uart[0].doubleSpeed, 0);

  common::fadpcm_part::FitUsiSpiSpeed(dev().spi[0], fx);
  // The default speed is 0 Hz, which no divider reaches, so the fit ends at the slowest one:
  // 1000000 / 512 = 1953.125 Hz.
  EXPECT_EQ(dev().spi[0].divider, 255);
  EXPECT_DOUBLE_EQ(dev().spi[0].speedHz, 1953.125);

  dev().buzzer.Fit(fx);
  // The requested frequency is again 0, so the result is the lowest one available, 1000000 /
  // 524288 Hz.
  EXPECT_EQ(dev().buzzer.count, 63);
  EXPECT_EQ(dev().buzzer.clockIndex, 6);
  EXPECT_EQ(dev().buzzer.countHigh, 3);
  EXPECT_NEAR(dev().buzzer.frequencyHz, 1.907349, 1e-6);
}

// Checks the fast search against the plain sweep over the same candidates; index and counts must
// both agree, so a different choice between equally good fits also fails.
TEST(Folvin05Search, QuotientFirstTablesMatchTheFullSweep) {
  // The index returned is a position in these tables. They run in opposite directions: index 6
  // means undivided for timers 3 to 6, while index 0 does for timer 8.
  static const int k3456[] = {512, 128, 32, 8, 4, 2, 1};
  static const int k8[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  for (double fx : {1e6, 4e6, 16384000.0, 2456700.0})
    for (double ms = 0.0003; ms < 100000; ms *= 1.33) {
      auto a = common::FitClock(fx, ms, k3456, false, 4, 65536, common::CandidateOrder::QuotientFirst);
      auto b = common::FitClockBrute(fx, ms, k3456, false, 4, 65536, common::CandidateOrder::QuotientFirst);
      ASSERT_EQ(a.index, b.index) << fx << " " << ms;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      for (bool pwm : {false, true}) {
        // Timer 8 counts to 1024 in PWM but only to 256 otherwise, so the limit changes together
        // with the mode flag.
        auto c = common::FitClock(fx, ms, k8, pwm, 4, pwm ? 1024 : 256, common::CandidateOrder::QuotientFirst);
        auto d = common::FitClockBrute(fx, ms, k8, pwm, 4, pwm ? 1024 : 256, common::CandidateOrder::QuotientFirst);
        ASSERT_EQ(c.index, d.index) << fx << " " << ms << " " << pwm;
        ASSERT_EQ(c.counts, d.counts) << fx << " " << ms << " " << pwm;
      }
    }
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Folvin05Test, ClockSources) {
  // Xin is wrong for the internal oscillator that is active by default, which is what brings up
  // the warning checked below.
  Select("Xin");
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  EXPECT_EQ(f.Warnings(), (V{"OSC : Do not select pin function as Xin"}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  // 0x28 is the internal frequency index 5 shifted left by three, the same index that gives 16 MHz
  // in a CLK record.
  EXPECT_EQ(f.Body("void clock_init()")[1], L("OSCCR = 0x28;", "Set Int. OSC"));
  f.Edit({"System clock", "Clock source"}, "PLL");
  // 16.384 has no exact float; the nearest is about 16.3840008, which prints as 16.384001.
  EXPECT_EQ(f.Body("void clock_init()")[0], C("PLL clock (16.384001MHz)"));
  EXPECT_TRUE(HasLine("void clock_init()", L("PLLCR = 0x00;", "Set PLL frequency")));
  // The Xin warning has gone although the pin is still selected, because warnings are judged
  // against the clock source now in force.
  EXPECT_EQ(f.Warnings(), (V{"OSC : Select pin function as SXIN", "OSC : Select pin function as SXOUT"}));
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "6.144");
  EXPECT_TRUE(HasLine("void clock_init()", L("PLLCR = 0x0A;", "Set PLL frequency")));
  EXPECT_TRUE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
}

TEST_F(Folvin05Test, PortsAndFunctionSelect) {
  pinStruct* p12 = dev().GetPin(dev().FindPinByName("P12"));
  p12->direction = 0;
  p12->pullUp = p12->debounce = 1;
  dev().GetPin(dev().FindPinByName("P43"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P62"))->debounce = 1;
  Select("T3o");
  Select("SEG4");
  f.Load();
  const std::string h = "void port_init()";
  // A direction bit of 0 is an input, so P12 clears bit 2 of 0xFF.
  EXPECT_TRUE(HasLine(h, L("P1IO = 0xFB;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P1PU = 0x04;", "pullup")));
  EXPECT_TRUE(HasLine(h, L("P1DB = 0x04;", "bit7~6(debounce clock), bit5~0=P1[5..0]")));
  // Ports 4 and 6 share one debounce register; P43 and P62 contribute one bit each.
  EXPECT_TRUE(HasLine(h, L("P46DB = 0x11;", "P4, P6 debounce")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x01;", "P1 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P2FSRL = 0x40;", "P2 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P7FSRL = 0xC0;", "P7 selection Low")));
  // The 3V input options are generated as commented-out statements, for the user to enable by
  // hand.
  EXPECT_TRUE(HasLine(h, L("//P2FSRL |= 0x80;", "3V I/F input for SPI3")));
  EXPECT_TRUE(HasLine(h, L("//P3FSRH |= 0x80;", "3V I/F input for SPI2")));
  EXPECT_TRUE(HasLine(h, L("PDIO = 0xFF;", "direction")));
  // Searches for the bare register name, so even a commented-out PCIO statement would fail.
  for (const auto& l : f.Body(h)) EXPECT_EQ(l.find("PCIO"), std::string::npos) << l;
}

TEST_F(Folvin05Test, SharedVectorsClearTheirFlagsOnce) {
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "8.192");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void BIT_init()"),
            (V{C("initialize Basic interval timer"), L("BITCR = 0x55;", "period = 8.192000mS"),
               L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
               L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  // The whole body is compared, so each flag must be tested and cleared exactly once although
  // several peripherals share vector 22. The flags of ADC and SP overflow are included even though
  // neither is turned on here.
  EXPECT_EQ(f.Body("void INT_BIT_WDT_ADC_SPoverflow() interrupt 22", SECTION_INTERRUPTS),
            (V{C("BIT, WDT, ADC, SP overflow interrupt"), C("TODO: add your code here"),
               "\tif (BITCR & 0x80) BITCR &= ~0x80;\t// clear BIT INT",
               "\tif (WDTCR & 0x01) WDTCR &= ~0x01;\t// clear Watch Dog TImer INT",
               "\tif (ADCCRH & 0x40) ADCCRH &= ~0x40;\t// clear ADC INT",
               "\tif (SINTCR & 0x01) SINTCR &= ~0x01;\t// clear SP Overflow INT"}));
  f.Edit({"PWMout", "Use or not"}, "Use");
  f.Edit({"PWMout", "INT. Emergency stop"}, "Enable");
  // The emergency stop shares vector 14 with timers 7 and 8, so its flag is cleared in their
  // routine.
  EXPECT_TRUE(HasLine("void INT_Timer7_8_EmergencyStop() interrupt 14",
                      "\tif (PGIFLAG & 0x04) PGIFLAG &= ~0x04;\t// clear Emengency Stop INT", SECTION_INTERRUPTS));
  EXPECT_TRUE(HasLine("void INT_Timer7_8_EmergencyStop() interrupt 14", "\tif (T8ISR & 0x80) T8ISR = ~0x80;\t// clear IOVR",
                      SECTION_INTERRUPTS));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PGINTCR = 0x04;", "enable each interrupts")));
  EXPECT_FALSE(HasLine("void PWMout_init()", L("IE3 |= 0x04;", "Enable interrupts")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PWMADRH = 0x00;", "set PWM A high")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("//PWMCRH |= 0x01;", "clear and start")));
}

TEST_F(Folvin05Test, TimerCode) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  // 0x7C is the count 124 from the search table. The counter is enabled in the last statement,
  // after the period and interrupt settings are in place.
  EXPECT_EQ(f.Body("void Timer012_init()"),
            (V{C("initialize Timer0~2"), C("8bit timer0, period = 1.000000mS"), L("T0CR = 0x05;", "timer setting"),
               L("T0DR = 0x7C;", "period count"), "", L("TINTCR = 0x00;", "interrupt enable setting"), "",
               L("T0CR |= 0x80;", "enable counter 0")}));
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Interrupt"}, "Enable");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  EXPECT_TRUE(HasLine("void Timer012_init()", L("TINTCR = 0x12;", "interrupt enable setting")));
  EXPECT_TRUE(HasLine("void Timer012_init()", L("IE2 |= 0x01;", "Enable Timer0~2 interrupt")));

  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("T3CRL = 0xC0;", "timer setting Low")));
  // The count 999 is 0x03E7, split over two registers.
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("T3ADRH = 0x03;", "period count High")));
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("T3ADRL = 0xE7;", "period count Low")));
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer3", "PWM polarity"}, "Low first");
  f.Edit({"Timer/Capture/PWM", "Timer3", "One Shot/Repeat"}, "Repeat");
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("T3CRH |= 0x30;", "PWM repeat mode")));
  EXPECT_TRUE(HasLine("void Timer3456_init()", L("T3CRL = 0xC4;", "PWM setting Low")));

  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "16bit");
  // In 16-bit mode Timer7 uses Timer8's registers for its upper half, which is why the two cannot
  // be used at the same time.
  EXPECT_TRUE(HasLine("void Timer7_init()", L("T8CR = 0xBF;", "16bit")));
  EXPECT_TRUE(HasLine("void Timer7_init()", L("T8DR = 0x00;", "period count High")));
  f.Edit({"Timer/Capture/PWM", "Timer7", "input source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer7", "TDR (CDR)"}, "12345");
  // With an external input there is no period to fit, so the typed 0x2345 is used and its upper
  // byte goes to T8DR.
  EXPECT_TRUE(HasLine("void Timer7_init()", L("T8DR = 0x23;", "period count High")));
  EXPECT_TRUE(HasLine("void Timer7_init()", L("T7CR = 0x9E;", "timer setting")));

  // Timer7 is still in 16-bit mode and holds Timer8, so it is turned off first.
  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Not use");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Function"}, "PWM");
  // Period 999 is 0x03E7 and duty A 499 is 0x01F3, matching the search results. Only the start of
  // each line is compared, so the trailing comments are not checked here.
  for (const char* line : {"T8CR = 0x20;", "T8PPRL = 0xE7;", "T8PPRH = 0x03;", "T8ADRL = 0xF3;", "T8ADRH = 0x01;"}) {
    bool found = false;
    for (const auto& l : f.Body("void Timer8_init()")) found = found || l.rfind(S(line), 0) == 0;
    EXPECT_TRUE(found) << line;
  }
}

TEST_F(Folvin05Test, OtherPeripherals) {
  f.Load();
  EXPECT_EQ(f.Body("void LCD_init()"),
            (V{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
               L("LCDCRL = 0x00;", "LCD control Low"), L("LCDCCR = 0x00;", "LCD Contrast control"),
               L("LCDBCR = 0x00;", "LCD Automatic bias control")}));
  // Default BOD settings generate no function at all, in contrast to the LCD, whose init appears
  // without any edit.
  EXPECT_FALSE(HasFunction("void BOD_init()"));
  f.Edit({"BOD control", "L.V. reset"}, "Not use");
  EXPECT_EQ(f.Body("void BOD_init()")[1], L("LVRCR = 0x01;", "Set LVR level"));
  f.Edit({"BOD control", "L.V. reset"}, "4.40V");
  f.Edit({"BOD control", "L.V. mode"}, "Enable LVREN bit");
  f.Edit({"BOD control", "L.V. indicator"}, "4.40V");
  // The same 4.40V gives different level bits in the reset and indicator registers, so the two
  // cannot share one code table.
  EXPECT_EQ(f.Body("void BOD_init()")[1], L("LVRCR = 0x9A;", "Set LVR level"));
  EXPECT_EQ(f.Body("void BOD_init()")[2], L("LVICR = 0x1C;", "Set LVI level"));

  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT0", "Interrupt"}, "Enable");
  // The edits that follow regenerate the code with this selection. EINT0 then has its pin and
  // stays silent, while EINTJ, left unselected, gives the warning below.
  Select("EINT0");
  f.Edit({"Ext. interrupt", "EINTJ", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINTJ", "Detection"}, "edge FALLING");
  V ext = f.Body("void ExINT_init()");
  // Starts after the heading comment. Each polarity register is written, even as zero, but only
  // the Ext.INT.0~7 enable appears, because EINTJ is used without its interrupt.
  EXPECT_EQ(V(ext.begin() + 1, ext.end()),
            (V{C("set interrupt polarity"), S("EIPOL0H = 0x00;"), S("EIPOL0L = 0x01;"), S("EIPOL1 = 0x00;"),
               S("EIPOL2H = 0x00;"), S("EIPOL2L = 0x00;"), S("EIPOL3H = 0x00;"), S("EIPOL3L = 0x00;"),
               S("EIPOL4H = 0x02;"), S("EIPOL4L = 0x00;"), "", L("IE |= 0x20;", "Enable Ext.INT.0~7")}));
  EXPECT_EQ(f.Warnings(), (V{"Ext. interrupt : You have to select port as 'EINTJ'"}));

  f.Edit({"FADPCM", "Use or not"}, "Use");
  f.Edit({"FADPCM", "decoder match INT."}, "Enable");
  f.Edit({"FADPCM", "decoder Clock"}, "fx/2");
  // The mask 0x3C keeps bits 2 to 5 of the register as they were; 0x43 lies wholly in the bits
  // that were cleared.
  EXPECT_TRUE(HasLine("void FADPCM_init()", L("DECCR = (DECCR & 0x3C) | 0x43;", "set FADPCM INT. & decoder clock")));
  EXPECT_TRUE(HasLine("void FADPCM_init()", L("IE2 |= 0x08;", "Enable interrupt")));
  f.Edit({"SP overflow", "Interrupt"}, "Enable");
  f.Edit({"SP overflow", "Watch value"}, "1234");
  EXPECT_TRUE(HasLine("void SP_ovf_init()", L("SPWRL = 0x34;", "SP watch Low")));
  // Without 16-bit watching only the low byte is written, yet the full 0x1234 is kept, as the next
  // edit shows.
  EXPECT_FALSE(HasLine("void SP_ovf_init()", L("SPWRH = 0x12;", "SP watch High")));
  f.Edit({"SP overflow", "Watch 16bit"}, "Enable");
  EXPECT_TRUE(HasLine("void SP_ovf_init()", L("SPWRH = 0x12;", "SP watch High")));
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x1234");
  // Hidden, the item holds the whole value, as a reopened grid builds it.
  f.Edit({"SP overflow", "Watch 16bit"}, "Disable");
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x34");
  f.Edit({"SP overflow", "Interrupt"}, "Disable");
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x1234");
  f.Edit({"SP overflow", "Interrupt"}, "Enable");
  f.Edit({"SP overflow", "Watch 16bit"}, "Enable");
  f.Edit({"SP overflow", "Watch value"}, "1");
  f.Edit({"SP overflow", "Interrupt"}, "Disable");
  // A small value typed in 16-bit mode is shown with all four digits.
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x0001");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTCR = 0xC0;", "setting")));
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "85");
  EXPECT_TRUE(HasLine("void WT_init()", L("WTCR = 0xAF;", "setting")));
  // 0x85 cut to seven bits is 0x05. The clear statement below repeats that value with bit 7 set,
  // so clearing does not disturb the duty.
  EXPECT_TRUE(HasLine("void WT_init()", L("WTDR = 0x05;", "set duty")));
  EXPECT_TRUE(HasLine("void WT_init()", L("WTDR = 0x85;", "clear WT")));
}

TEST_F(Folvin05Test, SerialCode) {
  f.Load();
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C1", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "I2C1", "Address (even only)"}, "A0");
  EXPECT_TRUE(HasLine("void I2C_init()", L("USI1SAR = 0xA0;", "I2C address")));
  EXPECT_TRUE(HasLine("void I2C_init()", L("IE |= 0x10;", "Enable I2C1 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_USI1_Tx_I2C() interrupt 4"));

  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI0", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI0", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "SPI0", "Leading/Trailing edge"}, "Sample(F), Setup(R)");
  f.Edit({"SPI interface", "SPI0", "Interrupt"}, "use Rx, Tx");
  dev().spi[0].ssPin = true;
  // ssPin was set directly on the device, so the code has to be regenerated before the SS bits can
  // appear.
  f.Refresh();
  EXPECT_TRUE(HasLine("void SPI_init()", L("USI0CR2 |= 0xEC;", "interrupt")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("USI0CR1 = 0xC5;", "bit order, edge")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("USI0CR3 |= 0x90;", "SCLK, SS control")));
  // Rx and Tx have separate vectors, so "use Rx, Tx" must produce two enable statements.
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE1 |= 0x08;", "enable SPI0 Rx interrupt")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE1 |= 0x10;", "enable SPI0 Tx interrupt")));
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Mode"}, "Master");
  // SPI2 lists its edge options with different wording from SPI0, and its mode, edge and speed go
  // into a single control register.
  f.Edit({"SPI interface", "SPI2", "Leading/Trailing edge"}, "Setup(R), Sample(F)");
  f.Edit({"SPI interface", "SPI2", "Speed"}, "fx/8");
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPI2CRH = 0xF5;", "setting")));

  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART2", "Data bit count"}, "9");
  f.Edit({"UART interface", "UART2", "Parity"}, "Even");
  f.Edit({"UART interface", "UART2", "Stop bit count"}, "2");
  f.Edit({"UART interface", "UART2", "Rx interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void UART_init()", L("UART2CR1 = 0x2E;", "bit count, parity")));
  EXPECT_TRUE(HasLine("void UART_init()", L("UART2CR3 = 0x04;", "stop bit")));
  EXPECT_EQ(f.Body("void UART_init()").back(), L("IE1 |= 0x01;", "enable UART0~4 Tx interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_UART2_Rx() interrupt 6"));
}

// Checks that the settings are stable: a value rounded to what the hardware can do must be fitted
// to itself again, with no drift at each refresh.
TEST_F(Folvin05Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  // This and the duties, period and baud rate below are awkward numbers, chosen so that rounding
  // comes into play.
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3.79");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer8", "PWM duty C (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Period (ms)"}, "0.777");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer5", "PWM duty (%)"}, "12.3");
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "10");
  f.Edit({"UART interface", "UART1", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "33333");
  // The clock changes last, so everything entered before has to be fitted anew at 2.4567 MHz.
  f.Edit({"System clock", "Clock source"}, "PLL");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "2.4567");
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Resets the device so that the reopened state comes from the saved file and not from memory.
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
