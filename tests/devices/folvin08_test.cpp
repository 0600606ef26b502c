/*
 * Checks the Folvin08 device class through its whole path: project records are read into settings,
 * property edits change them, searches turn wished rates into register counts, and emitters print
 * the C source and its warnings. A fixture owns the device with a table of pins. Tests either set
 * plain settings and run the full refresh, or place search results by hand and run the emitters
 * alone. Generated text is compared line by line, padding included, so a changed register value,
 * comment or order shows up. The warning list and the source sections are globals shared by these
 * runs, so they have to be cleared before the emitters run again.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/folvin2/Folvin08.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"
#include "tests/devices/Folvin08Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to 16 columns before the tab, as the generated source does: "P0IO = 0xF7;"
// has 12 characters and gets four blanks. A longer statement is not cut, so its comment simply
// starts further right.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
using V = std::vector<std::string>;

// Gives each test a fresh device with the pins of Folvin08TestPins(). The fixture f takes
// ownership of the device, so the settings that tests reach through dev() live inside f and last
// as long as the test.
class Folvin08Test : public ::testing::Test {
 protected:
  Folvin08Test() : f(std::make_unique<CDev_Folvin08>(), "Folvin08", "LQFP", Folvin08TestPins()) {}
  // The static_cast holds because the constructor hands f a CDev_Folvin08; a fixture built with
  // another device class would make it undefined.
  CDev_Folvin08& dev() { return static_cast<CDev_Folvin08&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Gives a pin the named function, as a user would by choosing it in the pin's list. The name has
  // to be known to FindPinByName. The ASSERT leaves just this helper, so the calling test runs on
  // after a failure.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    // The loop above has no bound: it counts name indexes until the name matches exactly, and k is
    // then the index to store as selectedFunction. A spelling that the pin does not carry would
    // keep it running.
    dev().GetPin(pin)->selectedFunction = k;
  }
  // The emitters alone, on the solver results as the test set them.
  void Generate() {
    // Clears the shared warnings and source text first, so that a second Generate() in one test
    // sees nothing from the first and checks for absent lines mean something. Unlike the tests
    // that go through f.Load() or f.Refresh(), the counts are taken as they stand; a changed
    // period needs its own BestFit call.
    warningList.clear();
    ResetSourceSections();
    dev().GenerateCode();
    FinishMainFunction();
  }
  // Compares whole lines, tab and padding included, so expected lines are best built with L, C or
  // S. A missing line is reported as a plain false, which lets tests also assert that a line is
  // absent.
  bool HasLine(const std::string& header, const std::string& line, Section s = SECTION_PERIPHERALS) {
    for (const auto& l : f.Body(header, s))
      if (l == line) return true;
    return false;
  }
  bool HasFunction(const std::string& header) { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Lists subitems in display order, including hidden and disabled ones; visibility is checked
// separately through IsVisible().
V Names(const CGridProperty* g) {
  V v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Folvin08Test, NewProjectRecords) {
  EXPECT_EQ(dev().vectors.size(), 24u);
  EXPECT_EQ(std::string(dev().vectors[21].routineName), "INT_ExtA()");
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  std::string saved = f.SavedText();
  // Source 0 with RC index 1 is the 1 MHz default seen above. The external frequency is saved as 8
  // MHz even though that source is not in use.
  EXPECT_NE(saved.find("CLK 0 1 0 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 0.000000\nBod 0 1 0\nBUZ 0 0.000000\nDAC 0 0\n";
  // Builds the expected tail of the file in the order the records are saved. Numbers with a
  // fraction carry six decimals, which matters for reopening: a saved period comes back rounded to
  // that many places.
  for (int n = 0; n < 20; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "FADPCM 0 0 0\n";
  for (int n = 0; n < 2; ++n) device += Fmt("I2C%d 0 0 0 0 50.000000 10000.000000\n", n);
  device += "LCD 0 0 0 0 0 0 0 0 0 0 0\nPWM 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nSPovf 0 0 0\n";
  for (int n = 0; n < 4; ++n) device += Fmt("SPI%d 0 0 0 0 0 0 0 0 0 0 0.000000\n", n);
  // The third number after the name is 1 for timers 3 to 6 and 0 for the other five.
  for (int n = 0; n < 9; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000 50.000000 50.000000\n", n, n >= 3 && n <= 6 ? 1 : 0);
  for (int n = 0; n < 5; ++n) device += Fmt("UART%d 0 0 0 0 9600.000000 0 8 1\n", n);
  device += "WDT 0 0 0\nWT 0 0 0 0 0\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw instead of giving a readable failure. Just the tail is compared because
  // other records, such as the clock's, stand before it.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Folvin08Test, ClockRecordAndSystemClock) {
  // The fields are source, RC index, PLL index and external frequency. "CLK 2 1 8" takes PLL entry
  // 8, 2.4567 MHz. "CLK 1 1 0 20000000.0" is held to 12 MHz, the upper limit of the external
  // clock.
  const struct {
    const char* line;
    double hz;
  } cases[] = {{"CLK 2 1 8 8000000.0\n", 2456700.0},   {"CLK 1 1 0 20000000.0\n", 12000000.0},
               {"CLK 0 5 0 8000000.0\n", 16000000.0},  {"CLK 2 1 0 8000000.0\n", 16384000.0},
               // Indexes outside their tables read as the defaults, a source outside 0..2 as 0.
               {"CLK 2 1 13 8000000.0\n", 16384000.0}, {"CLK 0 6 0 8000000.0\n", 1000000.0},
               {"CLK 3 5 0 8000000.0\n", 16000000.0}};
  for (const auto& c : cases) {
    // Starts from defaults in each round, because loading can leave a setting alone when its
    // record is missing, and a value from the previous case would then pass unnoticed.
    dev().InitDefaults();
    WriteWorkFile(c.line);
    ASSERT_TRUE(dev().LoadProject());
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.line;
  }
  // Values set outside the tables fall back to 1 MHz.
  const struct {
    int source, rc, pll;
  } odd[] = {{2, 1, 13}, {0, 6, 0}, {3, 1, 0}, {0, -1, 0}};
  for (const auto& c : odd) {
    // Set directly, these values skip the repair done on loading, so the outcome differs: PLL
    // index 13 reads from a file as entry 0, 16.384 MHz, but set here it yields 1 MHz.
    dev().clockSource = c.source;
    dev().internalClockIndex = c.rc;
    dev().pllClockIndex = c.pll;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0) << c.source << " " << c.rc << " " << c.pll;
  }
}

TEST_F(Folvin08Test, RecordsReadAndMadeSafe) {
  // Mixes good, repeated, out-of-range and oddly written records. Repeats are not treated alike:
  // the first BIT line wins, while the last TMR3 line wins. "bod" in lower case is still accepted.
  // The PWM record uses differing values such as 512, 7, 2 and 1, so that a field read from the
  // wrong place is noticed.
  WriteWorkFile(
      "ADC 1 0 1 20 2\n"
      "EXTINT19 1 1 2\nEXTINT20 1 1 1\nEXTINT-1 1 1 1\n"
      "BIT 1 0 5.0\nBIT 0 1 9.0\n"
      "bod 0 5 3\n"
      "TMR3 1 0 1 0 0 2.0 0 1 50.0 50.0 50.0\nTMR3 0 1 1 0 1 3.0 0 1 50.0 50.0 50.0\n"
      "PWM 1 0 0 1 0 512 256 16 8 0 1 2 7 0 2 1\n"
      "TMR7 1 0 1 1 0 1.0 74565 1 50.0 50.0 50.0\n"
      "PORT011 0 0 1 1 1\nPORT015 0 0 1 1 1\n");
  ASSERT_TRUE(dev().LoadProject());
  // Trigger 20 lies outside the table and reads as 0; the second file below shows that 7 is kept.
  EXPECT_EQ(dev().adc.trigger, 0);
  EXPECT_TRUE(dev().extInt[19].use);
  EXPECT_TRUE(dev().extInt[19].interrupt);
  EXPECT_EQ(dev().extInt[19].detection, 2);
  EXPECT_TRUE(dev().bit.bitUse);
  EXPECT_DOUBLE_EQ(dev().bit.bitPeriodMs, 5.0);
  EXPECT_EQ(dev().bod.bodResetLevel, 5);
  EXPECT_EQ(dev().bod.bodIndicatorLevel, 3);
  EXPECT_FALSE(dev().timer[3].use);
  EXPECT_EQ(dev().timer[3].function, 1);
  EXPECT_TRUE(dev().pwm.shotStopInt);
  EXPECT_FALSE(dev().pwm.lowFirst);
  EXPECT_EQ(dev().pwm.data[0], 512);
  EXPECT_EQ(dev().pwm.extsp[0], 0);
  EXPECT_EQ(dev().pwm.extsp[1], 1);
  EXPECT_EQ(dev().pwm.extsp[2], 2);
  EXPECT_EQ(dev().pwm.clock, 7);
  EXPECT_EQ(dev().pwm.mode, 2);
  EXPECT_EQ(dev().pwm.trig, 1);
  // 74565 is 0x12345; the register pair takes 16 bits, which leaves 0x2345, or 9029.
  EXPECT_EQ(dev().timer[7].tdr, 74565 & 0xFFFF);
  // Debounce exists on P12 (pin 11), not on P16 (pin 15): the flag read for P16 is dropped.
  EXPECT_EQ(dev().GetPin(11)->debounce, 1);
  EXPECT_EQ(dev().GetPin(15)->debounce, 0);
  EXPECT_EQ(dev().GetPin(15)->pullUp, 1);
  // EXTINT20 and EXTINT-1 name no channel of the 20 and must be dropped, not wrapped or clamped
  // onto a neighbour. Channel 19 is left out because its own record was valid.
  for (int n = 0; n < 19; ++n) EXPECT_FALSE(dev().extInt[n].use) << n;

  WriteWorkFile("ADC 1 0 1 7 2\n");
  dev().LoadProject();
  EXPECT_EQ(dev().adc.trigger, 7);
  // No SPI line keeps the four SPI records.
  dev().spi[2].master = true;
  dev().LoadProject();
  EXPECT_TRUE(dev().spi[2].master);

  const struct {
    const char* name;
    bool debounce;
  } pins[] = {{"P61", true}, {"P60", false}, {"p61", false}, {"P16", false}, {"P90", true}, {"P43", true}};
  // Debounce follows the pin's name and not its number: pin 1 is renamed for each case. The match
  // is case-sensitive, so "p61" lacks the feature that "P61" has, while pull-up holds for all six
  // names.
  for (const auto& p : pins) {
    dev().SetPinNames(1, p.name);
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), p.debounce) << p.name;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP));
  }
}

// Sets fields away from their defaults, saves, wipes the settings and loads them back. A field
// that is written but not read, or read into the wrong place, returns to its default and makes the
// second text differ.
TEST_F(Folvin08Test, SaveLoadSaveRoundTrip) {
  dev().clockSource = 2;
  dev().pllClockIndex = 8;
  dev().fadpcm.use = true;
  dev().fadpcm.control = 0xC3;
  dev().fadpcm.voiceControl = 0x40;
  dev().lcd.dutyBias = 5;
  dev().lcd.vlcd0 = 9;
  dev().pwm.data[1] = 0x2AB;
  dev().pwm.extsp[2] = 2;
  dev().spOverflow.interrupt = dev().spOverflow.watch16 = true;
  dev().spOverflow.watchValue = 0x1234;
  dev().spi[2].interrupt = 5;
  dev().spi[2].ssPin = true;
  dev().timer[8].dutyPercentC = 12.5;
  dev().extInt[19].use = true;
  dev().wdt.count = 0x33;
  dev().watchTimer.count = 0x11;
  // Saving has to come before InitDefaults, since LoadProject below reads back the work file that
  // this call leaves behind.
  std::string first = f.SavedText();
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

TEST_F(Folvin08Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Buzzer", "DAC",
                    "Ext. interrupt", "FADPCM", "I2C interface", "LCD driver", "PWMout", "SP overflow",
                    "SPI interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")),
            (V{"Clock source", "Int. Freq. (MHz)", "PLL Freq. (MHz)", "Ext. Freq. (MHz)"}));
  // EINTA is the last of the 20 channels and lives at extInt[19], after EINT0 to EINT18 at their
  // own numbers.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")).size(), 20u);
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")).back(), "EINTA");
  EXPECT_EQ(Names(f.Item({"I2C interface", "I2C0"})),
            (V{"Use or not", "Interrupt", "Mode", "Address (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI0"})),
            (V{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)"}));
  // SPI2 adds the two FIFO interrupts that SPI0 and SPI3 lack. Its speed, like that of SPI3, is an
  // index and not a rate in Hz: the SPI0 search yields a divider, while the SPI2 emitter reads
  // speedIndex.
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI2"})),
            (V{"Use or not", "Interrupt", "Tx FiFo empty INT", "Rx FiFo full INT", "Mode", "Bit order",
               "Leading/Trailing edge", "Speed"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI3"})),
            (V{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer6"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  // The timer kinds differ in what they offer: timer 7 has the 8/16 bit choice and no PWM items,
  // while timer 8 has three duties but neither an input source nor a typed count.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer7"})),
            (V{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)", "Frequency (Hz)",
               "TDR (CDR)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer8"})),
            (V{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
               "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(Names(f.Item({"UART interface", "UART2"})),
            (V{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
               "Stop bit count"}));
  // The item stays in the list but is hidden: UART2 offers no choice between asynchronous and
  // synchronous operation.
  EXPECT_FALSE(f.Item({"UART interface", "UART2", "Operation"})->IsVisible());
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (V{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Watch timer")),
            (V{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(Names(f.grid().FindProperty("LCD driver")).size(), 12u);
  EXPECT_EQ(f.Item({"LCD driver", "VLCD0"})->GetOptions().back(), "VDD x 16/16");
  // The frame frequency is a computed result, so it is shown disabled and cannot be typed.
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "16.000000");
  EXPECT_FALSE(f.Item({"SP overflow", "Watch value"})->IsVisible());
  EXPECT_FALSE(f.Item({"SP overflow", "Watch 16bit"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"PWMout", "PWM polarity"})->GetValue(), "High first");
  // Building the grid writes the minimum counts back.
  EXPECT_EQ(dev().wdt.count, 1);
  EXPECT_EQ(dev().watchTimer.count, 1);
  EXPECT_FALSE(dev().timer[1].polarityHigh);
}

// Builds its own fixture, because the offered channels depend on the pin names of the package. One
// matching pin is enough here: SCL1 alone brings up I2C1, and MiSo2 alone brings up SPI2. A block
// without a matching pin gets no group at all, so the lookup for PWMout returns null.
TEST(Folvin08Groups, ChannelsFollowThePackage) {
  DeviceFixture f(std::make_unique<CDev_Folvin08>(), "Folvin08", "SOP",
                  {"P00/EINT0", "P01/EINTA", "P02/MiSo0", "P03/MiSo2", "P04/SCL1", "VDD", "VSS", "P10"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (V{"EINT0", "EINTA"}));
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (V{"SPI0", "SPI2"}));
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")), (V{"I2C1"}));
  EXPECT_EQ(f.grid().FindProperty("PWMout"), nullptr);
}

// Loads settings wider than their registers and checks what the grid shows. PWM data A has 10
// bits, so 0x5A5 appears as 0x1A5. Timer 7's count 300 is 0x012C with four digits at 16 bits. A
// reset level of 20 is outside the list and shows as "Not use".
TEST_F(Folvin08Test, ShownValues) {
  dev().clockSource = 1;
  dev().pwm.data[0] = 0x5A5;
  dev().spOverflow.interrupt = dev().spOverflow.watch16 = true;
  dev().spOverflow.watchValue = 0x1234;
  dev().timer[7].sixteenBit = true;
  dev().timer[7].extInput = true;
  dev().timer[7].tdr = 300;
  dev().bod.bodResetLevel = 20;
  f.Load();
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "8.000000");
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"PWMout", "PWM data A"})->GetValue(), "0x1A5");
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x1234");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer7", "TDR (CDR)"})->GetValue(), "0x012C");
  EXPECT_EQ(f.Item({"BOD control", "L.V. reset"})->GetValue(), "Not use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "8bit");
  // Typed counts are read as hexadecimal even without the 0x prefix; in 8-bit mode the value is
  // shown with two digits.
  f.Edit({"Timer/Capture/PWM", "Timer7", "TDR (CDR)"}, "2C");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer7", "TDR (CDR)"})->GetValue(), "0x2C");
  // The watch value shows the byte the register takes; hidden, it holds the whole value.
  f.Edit({"SP overflow", "Watch 16bit"}, "Disable");
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x34");
  f.Edit({"SP overflow", "Interrupt"}, "Disable");
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x1234");
  // The interrupt is disabled at this point, so the item is hidden and shows the stored value with
  // four digits, whatever the width setting.
  dev().spOverflow.watchValue = 1;
  f.Load();
  EXPECT_EQ(f.Item({"SP overflow", "Watch value"})->GetValue(), "0x0001");
}

TEST_F(Folvin08Test, Edits) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  // The lower limit is 0.4 MHz held in single precision, 0.4000000059604645, which times one
  // million gives this odd figure. The shown value rounds to 0.400000.
  EXPECT_DOUBLE_EQ(dev().externalClockHz, 400000.0059604645);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "0.400000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().externalClockHz, 12000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "12.000000");
  // Returns to the 1 MHz internal clock, so the PWM edit further down does not run at the 12 MHz
  // limit.
  f.Edit({"System clock", "Clock source"}, "Internal RC");

  // UART0, SPI0 and I2C0 share the USI0 block, so turning one on has to turn the other two off,
  // with a warning for each. The grid must follow as well, or it would show a channel as used that
  // the settings have dropped.
  dev().uart[0].use = dev().spi[0].use = true;
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  EXPECT_FALSE(dev().uart[0].use);
  EXPECT_FALSE(dev().spi[0].use);
  EXPECT_EQ(V(f.Warnings().begin(), f.Warnings().begin() + 2), (V{"UART0 is disabled", "SPI0 is disabled"}));
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  EXPECT_EQ(f.Item({"SPI interface", "SPI0", "Use or not"})->GetValue(), "Not use");
  // UART2 has registers of its own, so enabling it leaves I2C0 running and raises no such warning.
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2c[0].use);
  for (const auto& w : f.Warnings()) EXPECT_EQ(w.find("is disabled"), std::string::npos) << w;

  // Bit 0 of the address is cleared, so 0x51 becomes 0x50.
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "0x51");
  EXPECT_EQ(dev().i2c[0].address, 0x50);
  // Both entries are hexadecimal and one past their field: 0x100 for 8 bits and 0x80 for 7 bits.
  // They end at the minimum count 1 and not at the largest one.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  EXPECT_EQ(dev().watchTimer.count, 1);
  // The clock choice sits in bit 0 of a word that holds other settings too: 0x300 must become
  // 0x301 with the upper bits untouched.
  dev().sp_SFR0.values[0] = 0x300;
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_EQ(dev().sp_SFR0.values[0], 0x301);

  // PWM cannot run from the external pin, so choosing it clears the flag, resets the shown source
  // to Clock and disables the item.
  dev().timer[1].extInput = true;
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  EXPECT_FALSE(dev().timer[1].extInput);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "input source"})->GetValue(), "Clock");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "input source"})->IsEnabled());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "TDR (CDR)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150");
  // PWM on this timer spans 256 counts. The register holds one less than the duty length, so 254
  // stands for 255 of 256 counts, which is 99.609375 %.
  EXPECT_EQ(dev().timer[1].dutyCount, 254);  // stored as 100 %, searched as ever
  EXPECT_DOUBLE_EQ(dev().timer[1].dutyPercent, 99.609375);

  f.Edit({"Ext. interrupt", "EINTA", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Detection"}, "edge BOTH");
  EXPECT_TRUE(dev().extInt[19].use);
  EXPECT_EQ(dev().extInt[12].detection, 2);
  // Both FADPCM choices live in one control byte, so the second edit has to keep the bits of the
  // first; together they give 0x43.
  f.Edit({"FADPCM", "decoder match INT."}, "Enable");
  f.Edit({"FADPCM", "decoder Clock"}, "fx/2");
  EXPECT_EQ(dev().fadpcm.control, 0x43);
  // The SPI2 interrupt field is a set of bits: 1 for the plain interrupt and 4 for Rx FIFO full,
  // hence 5. Tx FIFO empty adds 2, as the value 6 in the SPI test shows.
  f.Edit({"SPI interface", "SPI2", "Rx FiFo full INT"}, "Enable");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  EXPECT_EQ(dev().spi[2].interrupt, 5);
  // Read as 0x1234 and cut to 10 bits, which leaves 0x234.
  f.Edit({"PWMout", "PWM data A"}, "1234");
  EXPECT_EQ(dev().pwm.data[0], 0x234);
  f.Edit({"PWMout", "PWM polarity"}, "Low first");
  EXPECT_TRUE(dev().pwm.lowFirst);
  f.Edit({"SP overflow", "Interrupt"}, "Enable");
  EXPECT_TRUE(f.Item({"SP overflow", "Watch value"})->IsVisible());

  // Timer 7 counting 16 bits takes timer 8.
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Use");
  // A 16-bit timer 7 uses timer 8's registers for its upper half, so timer 8 is switched off and
  // its items are disabled. Trying to use it again has no effect until timer 7 returns to 8 bits.
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "16bit");
  EXPECT_FALSE(dev().timer[8].use);
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer8", "Period (ms)"})->IsEnabled());
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer8", "Use or not"})->GetValue(), "Not use");
  EXPECT_FALSE(HasFunction("void Timer8_init()"));
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  EXPECT_FALSE(dev().timer[8].use);
  f.Edit({"Timer/Capture/PWM", "Timer7", "bit count"}, "8bit");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer8", "Period (ms)"})->IsEnabled());
}

// ---- Searches -------------------------------------------------------------------------------------

TEST_F(Folvin08Test, SearchTable) {
  // Each tick count is 2 to the power of code plus one. Index 3 gives a 16 us tick at 1 MHz, and
  // code 5 makes 64 ticks, or 1.024 ms. A wish of 0 ends at the shortest period and 1e9 at the
  // longest, 256 ticks of 4096 us.
  const struct {
    double fx, ms;
    int prescaler, counter;
    double achieved;
  } bits[] = {{1e6, 1.0, 3, 5, 1.024}, {1e6, 0.0, 3, 0, 0.032}, {1e6, 1e9, 0, 7, 1048.576}};
  for (const auto& c : bits) {
    dev().bit.bitPeriodMs = c.ms;
    dev().bit.BestFit(c.fx);
    EXPECT_EQ(dev().bit.bitPrescalerIndex, c.prescaler) << c.ms;
    EXPECT_EQ(dev().bit.bitCountCode, c.counter) << c.ms;
    EXPECT_NEAR(dev().bit.bitPeriodMs, c.achieved, 1e-9) << c.ms;
  }

  // For the first case 8 MHz / (32 * 63) = 3968.25 Hz, where 62 is stored for 63 counts. The
  // neighbour with 62 counts would give 4032.26 Hz, which lies slightly further from 4000.
  const struct {
    double fx, hz;
    int count, prescaler, divider;
    double achieved;
  } buzzers[] = {{8e6, 4000, 62, 0, 1, 3968.253968}, {1e6, 0, 63, 6, 3, 1.907349}, {1e6, 1e9, 0, 0, 0, 62500.0}};
  for (const auto& c : buzzers) {
    // The search writes the achieved rate back over the wish, so the wish has to be set again
    // before each case.
    dev().buzzer.frequencyHz = c.hz;
    dev().buzzer.Fit(c.fx);
    EXPECT_EQ(dev().buzzer.count, c.count) << c.hz;
    EXPECT_EQ(dev().buzzer.clockIndex, c.prescaler) << c.hz;
    EXPECT_EQ(dev().buzzer.countHigh, c.divider) << c.hz;
    EXPECT_NEAR(dev().buzzer.frequencyHz, c.achieved, 1e-6) << c.hz;
  }

  // One SCL period takes 4 * (low + high) + 4 clocks: 4 * 19 + 4 = 80, so 8 MHz gives 100 kHz. The
  // high part is 4 * 10 + 2 = 42 of those 80 clocks, hence 52.5 %. At 1 kHz both counts stop at
  // 255, so the rate ends at 8 MHz / 2044.
  const struct {
    double fx, hz, duty;
    int low, high;
    double achieved, achievedDuty;
  } scls[] = {{8e6, 100000, 50, 9, 10, 100000.0, 52.5}, {8e6, 1000, 50, 255, 255, 8e6 / 2044, 50.0}};
  for (const auto& c : scls) {
    dev().i2c[0].sclHz = c.hz;
    dev().i2c[0].highDuty = c.duty;
    common::fadpcm_part::FitScl(dev().i2c[0], c.fx);
    EXPECT_EQ(dev().i2c[0].lowCount, c.low) << c.hz;
    EXPECT_EQ(dev().i2c[0].highCount, c.high) << c.hz;
    EXPECT_NEAR(dev().i2c[0].sclHz, c.achieved, 1e-6) << c.hz;
    EXPECT_NEAR(dev().i2c[0].highDuty, c.achievedDuty, 1e-3) << c.hz;
  }

  // The baud rate is fx / (16 * (count + 1)), with 8 in place of 16 at double speed and 2 in
  // synchronous mode. So 1 MHz / (8 * 13) and 8 MHz / (16 * 52) both give 9615.38. The synchronous
  // case would need about 417 counts, stops at 256 and yields 15625.
  const struct {
    double fx;
    bool sync;
    int doubleSpeed, count;
    double achieved;
  } bauds[] = {{1e6, false, 1, 12, 9615.384615}, {8e6, false, 0, 51, 9615.384615}, {8e6, true, 0, 255, 15625.0}};
  for (const auto& c : bauds) {
    dev().uart[1].baud = 9600;
    dev().uart[1].sync = c.sync;
    common::fadpcm_part::FitBaud(dev().uart[1], 1, c.fx);
    EXPECT_EQ(dev().uart[1].doubleSpeed, c.doubleSpeed) << c.fx;
    EXPECT_EQ(dev().uart[1].baudValue, c.count) << c.fx;
    EXPECT_NEAR(dev().uart[1].baud, c.achieved, 1e-5) << c.fx;
  }
  // UART3 has no synchronous mode; the search clears a flag that was set anyway, for instance by a
  // project file.
  dev().uart[3].sync = true;
  common::fadpcm_part::FitBaud(dev().uart[3], 3, 8e6);
  EXPECT_FALSE(dev().uart[3].sync);

  // A speed of 0 ends at the largest divider: 1 MHz / (2 * 256) = 1953.125 Hz.
  dev().spi[0].speedHz = 0;
  common::fadpcm_part::FitUsiSpiSpeed(dev().spi[0], 1e6);
  EXPECT_EQ(dev().spi[0].divider, 255);
  EXPECT_DOUBLE_EQ(dev().spi[0].speedHz, 1953.125);

  // The stored count is one less than the ticks counted. For timer 0 at 1 MHz, index 2 divides by
  // 8, so 125 ticks give exactly 1 ms and 124 is stored. Its PWM has a fixed length of 256 ticks,
  // so the nearest to 1 ms is 4 us * 256 = 1.024 ms.
  const struct {
    int n, function;
    bool wide;
    double ms;
    int index, count;
    double achieved;
  } timers[] = {// Exact ties between two periods, where prescaler * count / fx and (prescaler / fx) * count
                // round apart: the candidate is computed in the first form.
                {0, 0, false, 0.029, 1, 6, 0.028},  {3, 0, true, 0.0185, 6, 17, 0.018},
                {7, 0, false, 0.029, 1, 6, 0.028},  {7, 0, true, 0.039, 0, 18, 0.038},
                {8, 0, false, 0.0145, 1, 6, 0.014}, {8, 2, false, 0.0185, 0, 17, 0.018},
                {0, 0, false, 1.0, 2, 124, 1.0},   {0, 2, false, 1.0, 1, 255, 1.024},
                {3, 0, true, 1.0, 6, 999, 1.0},     {8, 2, false, 1.0, 0, 999, 1.0},
                {8, 0, false, 1.0, 3, 124, 1.0},    {7, 0, false, 1.0, 2, 124, 1.0},
                {7, 0, false, 1e9, 6, 255, 524.288}, {7, 0, true, 1e9, 6, 65535, 134217.728}};
  for (const auto& c : timers) {
    CDev_Folvin08::TimerSetting& t = dev().timer[c.n];
    t.function = c.function;
    t.sixteenBit = c.wide;
    t.periodMs = c.ms;
    // Takes the wish from periodMs and overwrites it with the achieved period, along with
    // clockSelect and count.
    dev().BestFitTimer(c.n, 1e6);
    EXPECT_EQ(t.clockSelect, c.index) << c.n << " " << c.ms;
    EXPECT_EQ(t.count, c.count) << c.n << " " << c.ms;
    EXPECT_NEAR(t.periodMs, c.achieved, 1e-9) << c.n << " " << c.ms;
  }
  // Left over from the PWM cases of the loop: half of 256 ticks is 128, stored as 127. For timer
  // 8, half of 1000 ticks is stored as 499, and the plain timer case that runs after it leaves the
  // duty alone.
  EXPECT_EQ(dev().timer[0].dutyCount, 127);
  EXPECT_DOUBLE_EQ(dev().timer[0].dutyPercent, 50.0);
  EXPECT_EQ(dev().timer[8].dutyCount, 499);
  // Timer 7 has no PWM: its settings stay.
  dev().timer[7].function = 2;
  dev().timer[7].periodMs = 3.3;
  dev().BestFitTimer(7, 1e6);
  EXPECT_DOUBLE_EQ(dev().timer[7].periodMs, 3.3);

  // With clock 0 the frame rate does not depend on the system clock: 16 MHz gives the same 16 Hz
  // that a new project shows at 1 MHz.
  dev().watchTimer.clock = 0;
  dev().lcd.Compute(16e6, dev().watchTimer.clock);
  EXPECT_DOUBLE_EQ(dev().lcd.frameHz, 16.0);
}

// Compares the quick search with one that tries the candidates in full. The index and the count
// must both agree, so ties between equally near periods have to be settled the same way. The
// tables run in falling and rising order, which tests that the search does not depend on one
// direction.
TEST(Folvin08Search, FastTablesMatchTheFullSweep) {
  static const int k3456[] = {512, 128, 32, 8, 4, 2, 1};
  static const int k8[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  // The periods grow by a third per step, about 70 for each clock. They start at 0.3 us, below one
  // tick at 1 MHz, and end beyond the longest reachable period, so both ends of the range are
  // tried as well.
  for (double fx : {1e6, 4e6, 16384000.0, 2456700.0})
    for (double ms = 0.0003; ms < 100000; ms *= 1.33) {
      auto a = common::FitClock(fx, ms, k3456, false, 4, 65536, common::CandidateOrder::ProductFirst);
      auto b = common::FitClockBrute(fx, ms, k3456, false, 4, 65536, common::CandidateOrder::ProductFirst);
      ASSERT_EQ(a.index, b.index) << fx << " " << ms;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      auto a7 = common::FitClock(fx, ms, common::kTimer0Prescalers, false, 4, 65536,
                                 common::CandidateOrder::ProductFirst);
      auto b7 = common::FitClockBrute(fx, ms, common::kTimer0Prescalers, false, 4, 65536,
                                      common::CandidateOrder::ProductFirst);
      ASSERT_EQ(a7.index, b7.index) << fx << " " << ms;
      ASSERT_EQ(a7.counts, b7.counts) << fx << " " << ms;
      // Timer 8 counts up to 256 as a plain timer but up to 1024 as PWM, so both limits are swept.
      for (bool pwm : {false, true}) {
        auto c = common::FitClock(fx, ms, k8, pwm, 4, pwm ? 1024 : 256, common::CandidateOrder::ProductFirst);
        auto d = common::FitClockBrute(fx, ms, k8, pwm, 4, pwm ? 1024 : 256, common::CandidateOrder::ProductFirst);
        ASSERT_EQ(c.index, d.index) << fx << " " << ms << " " << pwm;
        ASSERT_EQ(c.counts, d.counts) << fx << " " << ms << " " << pwm;
      }
    }
}

// ---- Generated code: ports, clock, vectors ------------------------------------------------------

TEST_F(Folvin08Test, ClockSources) {
  // Selecting a crystal pin while the internal clock is in use raises the warning below. The
  // selection stays for the whole test, which is why the external case at the end asks just for
  // Xout.
  Select("Xin");
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("internal RC clock (1.000000MHz)"),
               C("Nothing to do for the default clock")}));
  EXPECT_EQ(f.Warnings(), (V{"OSC : Do not select pin function as Xin"}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("internal RC clock (16.000000MHz)"),
               L("OSCCR = 0x28;", "Set Int. OSC"), L("SCCR = 0x00;", "Use Int. OSC")}));
  // The expected order is part of the check: the PLL is set, enabled and waited for before SCCR
  // switches over to it. The internal oscillator is turned off after that, because it drives the
  // chip until the switch.
  f.Edit({"System clock", "Clock source"}, "PLL");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "6.144");
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("PLL clock (6.144000MHz)"), L("OSCCR |= 0x01;", "Enable subXT"),
               L("PLLCR = 0x0A;", "Set PLL frequency"), L("PLLCR |= 0x01;", "Enable PLL"),
               L("while((PLLCR & 0x20) == 0x00);", "PLL stabilizing time"), L("SCCR = 0x03;", "Change to PLL"),
               L("OSCCR |= 0x04;", "Disable Int. OSC"), L("OSCCR &= ~0x02;", "Disable XTAL")}));
  EXPECT_EQ(f.Warnings(), (V{"OSC : Select pin function as SXIN", "OSC : Select pin function as SXOUT"}));
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "16.384");
  // 16.384 in single precision is about 16.3840008 and prints as 16.384001, although
  // GetSystemClock() returns exactly 16384000.
  EXPECT_EQ(f.Body("void clock_init()")[0], C("PLL clock (16.384001MHz)"));
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_EQ(f.Body("void clock_init()")[1], L("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"));
  EXPECT_EQ(f.Warnings(), (V{"OSC : Select pin function as Xout"}));
}

TEST_F(Folvin08Test, PortsAndFunctionSelect) {
  // A direction bit of 1 means output: with P03 as the one input of port 0, P0IO becomes 0xFF less
  // 0x08, or 0xF7. The pull-up and debounce of the same pin both show as 0x08.
  pinStruct* p03 = dev().GetPin(dev().FindPinByName("P03"));
  p03->direction = 0;
  p03->pullUp = p03->debounce = 1;
  for (int b = 0; b < 8; ++b)
    if (b != 3) dev().GetPin(dev().FindPinByName(Fmt("P0%d", b).c_str()))->direction = 1;
  // P61 and P44 belong to different ports but share the debounce register P46DB, so the two flags
  // have to be merged into one value, 0x0A.
  dev().GetPin(dev().FindPinByName("P61"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P44"))->debounce = 1;
  Select("SEG3");
  Select("VLC0");
  Select("SEG42");
  f.Load();
  const std::string h = "void port_init()";
  V body = f.Body(h);
  auto at = std::find(body.begin(), body.end(), L("P0IO = 0xF7;", "direction"));
  ASSERT_NE(at, body.end());
  // Takes seven lines from the found one, so the blank line and the start of port 1 prove that
  // port 0 writes these five registers and nothing more.
  EXPECT_EQ(V(at, at + 7), (V{L("P0IO = 0xF7;", "direction"), L("P0PU = 0x08;", "pullup"),
                              L("P0OD = 0x00;", "open drain"), L("P0DB = 0x08;", "P0 debounce"),
                              L("P0   = 0x00;", "port initial value"), "", L("P1IO = 0xFF;", "direction")}));
  EXPECT_TRUE(HasLine(h, L("P46DB = 0x0A;", "P4, P6 debounce")));
  EXPECT_TRUE(HasLine(h, L("P9DB = 0x00;", "P90 debounce")));
  EXPECT_TRUE(HasLine(h, L("P7FSRL = 0x70;", "P7 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P2FSRH = 0x04;", "P2 selection High")));
  V selects;
  // Cuts the register name out of each line: it skips the leading tab and stops at the first
  // blank. The names starting with slashes are lines written out as comments, so they are expected
  // in the order too.
  for (auto l = std::find(body.begin(), body.end(), C("Set port functions")); l != body.end(); ++l)
    selects.push_back(l->substr(1, l->find(' ') - 1));
  EXPECT_EQ(selects, (V{"//", "P0FSR", "P1FSRH", "P1FSRL", "P2FSRH", "P2FSRL", "//P2FSRL", "P3FSRH", "//P3FSRH",
                        "P3FSRL", "P4FSRH", "P4FSRL", "P5FSRH", "P5FSRL", "P6FSRH", "P6FSRL", "P7FSRH", "P7FSRL",
                        "P8FSR", "P9FSR"}));
  for (const auto& l : body) EXPECT_EQ(l.find("PAIO"), std::string::npos) << l;
}

TEST_F(Folvin08Test, InterruptRoutines) {
  // The fields are use, interrupt and detection. Channel 19 is EINTA, which has vector 21 to
  // itself, the entry checked in the new project.
  dev().extInt[19] = {true, true, 1};
  Select("EINTA");
  dev().adc.use = dev().adc.interrupt = true;
  dev().bit.bitUse = dev().bit.bitInterrupt = true;
  f.Load();
  EXPECT_EQ(f.Body("void INT_ExtA() interrupt 21", SECTION_INTERRUPTS),
            (V{C("External interrupt A"), C("TODO: add your code here"), "\tEIFLAG3 &= ~0x01;\t// clear Ext. INTA"}));
  // Vector 22 serves four sources, so the routine tests each flag before clearing it. The WDT and
  // SP overflow lines appear although just ADC and BIT are in use here. ADC and BIT also enable
  // the same bit, IE3 0x10, each from its own init function.
  EXPECT_EQ(f.Body("void INT_BIT_WDT_ADC_SPoverflow() interrupt 22", SECTION_INTERRUPTS),
            (V{C("BIT, WDT, ADC, SP overflow interrupt"), C("TODO: add your code here"),
               "\tif (BITCR & 0x80) BITCR &= ~0x80;\t// clear BIT INT",
               "\tif (WDTCR & 0x01) WDTCR &= ~0x01;\t// clear Watch Dog TImer INT",
               "\tif (ADCCRH & 0x40) ADCCRH &= ~0x40;\t// clear ADC INT",
               "\tif (SINTCR & 0x01) SINTCR &= ~0x01;\t// clear SP Overflow INT"}));
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE3 |= 0x10;", "enable ADC interrupt")));
  EXPECT_TRUE(HasLine("void BIT_init()", L("IE3 |= 0x10;", "Enable BIT interrupt")));
}

// ---- Generated code: system, analog, LCD and sound blocks -----------------------------------------

TEST_F(Folvin08Test, NewProjectWritesOnlyPortClockAndLcd) {
  // The LCD function is written even when nothing is selected, whereas BOD_init is left out while
  // its settings are at their defaults. In main the LCD call directly follows the clock setup.
  f.Load();
  EXPECT_EQ(f.Body("void LCD_init()"),
            (V{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
               L("LCDCRL = 0x00;", "LCD control Low"), L("LCDCCR = 0x00;", "LCD Contrast control"),
               L("LCDBCR = 0x00;", "LCD Automatic bias control")}));
  EXPECT_FALSE(HasFunction("void BOD_init()"));
  EXPECT_EQ(f.Body("void main()", SECTION_MAIN)[2], L("clock_init();", "initialize operation clock"));
  EXPECT_EQ(f.Body("void main()", SECTION_MAIN)[3], L("LCD_init();", "initialize LCD"));
}

TEST_F(Folvin08Test, BodLevels) {
  // Reset level 0 sets bit 0 of LVRCR. From 1 on the register takes (level - 1) * 2, plus 0x80
  // with bodLvrenMode: level 14 gives 0x1A + 0x80 = 0x9A. An indicator level gives 0x10 + (level -
  // 1), so 13 becomes 0x1C and 0 stays 0x00.
  const struct {
    bool lvren;
    int reset, indicator;
    const char *lvrcr, *lvicr;
  } cases[] = {{false, 0, 0, "LVRCR = 0x01;", "LVICR = 0x00;"},
               {true, 14, 0, "LVRCR = 0x9A;", "LVICR = 0x00;"},
               {false, 1, 13, "LVRCR = 0x00;", "LVICR = 0x1C;"},
               {false, 1, 1, "LVRCR = 0x00;", "LVICR = 0x10;"}};
  for (const auto& c : cases) {
    dev().bod.bodLvrenMode = c.lvren;
    dev().bod.bodResetLevel = c.reset;
    dev().bod.bodIndicatorLevel = c.indicator;
    Generate();
    EXPECT_EQ(f.Body("void BOD_init()"), (V{C("initialize BOD (Brown out detector)"), L(c.lvrcr, "Set LVR level"),
                                           L(c.lvicr, "Set LVI level")}))
        << c.reset << " " << c.indicator;
  }
}

TEST_F(Folvin08Test, SystemBlockLines) {
  dev().adc.use = true;
  dev().adc.trigger = 3;
  dev().adc.align = true;
  dev().adc.sampling = 2;
  dev().bit.bitUse = dev().bit.bitInterrupt = true;
  dev().bit.bitPrescalerIndex = 3;
  dev().bit.bitCountCode = 5;
  dev().bit.bitPeriodMs = 1.024;
  dev().buzzer.use = true;
  dev().buzzer.count = 62;
  dev().buzzer.clockIndex = 0;
  dev().buzzer.countHigh = 1;
  dev().lcd.dutyBias = 7;
  dev().lcd.clock = 2;
  dev().pwm.use = true;
  dev().pwm.data[0] = 0x3FF;
  dev().pwm.emergencyStopInt = true;
  dev().spOverflow.interrupt = dev().spOverflow.watch16 = true;
  dev().spOverflow.watchValue = 0x1234;
  dev().wdt.use = dev().wdt.reset = true;
  dev().wdt.count = 0x40;
  dev().watchTimer.use = true;
  dev().watchTimer.count = 127;
  Generate();
  // Trigger 3 shifted by three is 0x18, the alignment flag adds 0x04 and sampling 2 fills the low
  // bits, which makes 0x1E. With that alignment the read function has no shift line.
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRH = 0x1E;", "trigger source, alignment, frequency")));
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  // Prescaler index 3 sits in bits 4 and 5 and count code 5 in the low bits; with 0x40 on top the
  // register is 0x75.
  EXPECT_TRUE(HasLine("void BIT_init()", L("BITCR = 0x75;", "period = 1.024000mS")));
  // The frequency comment reads 0 because Generate() runs no search and frequencyHz was not set.
  // BUZDR joins two fields: countHigh 1 as 0x40 and count 62 as 0x3E, together 0x7E.
  EXPECT_EQ(f.Body("void BUZ_init()"), (V{C("initialize Buzzer"), C("Frequency (Hz) = 0.000000"),
                                         L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x7E;", "count value")}));
  EXPECT_TRUE(HasLine("void LCD_init()", L("LCDCRL = 0x02;", "LCD control Low")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PWMADRH = 0x03;", "set PWM A high")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PWMADRL = 0xFF;", "set PWM A low")));
  // The emergency stop interrupt is enabled through IE2, while the overflow interrupt tested
  // further down goes through IE3 and vector 20. Both directions are checked, so that one does not
  // switch on the enable bit of the other.
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PGINTCR = 0x04;", "enable each interrupts")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("IE2 |= 0x04;", "Enable emergency stop interrupt")));
  EXPECT_FALSE(HasLine("void PWMout_init()", L("IE3 |= 0x04;", "Enable interrupts")));
  EXPECT_TRUE(HasLine("void SP_ovf_init()", L("SPWRL = 0x34;", "SP watch Low")));
  EXPECT_TRUE(HasLine("void SP_ovf_init()", L("SPWRH = 0x12;", "SP watch High")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTCR = 0xC0;", "setting")));
  EXPECT_FALSE(HasLine("void WDT_init()", L("IE3 |= 0x10;", "Enable WDT interrupt")));
  // WTDR is written twice: first the count 0x7F, then the same count with bit 7 set to clear the
  // timer. Bit 7 is why the count is limited to 7 bits.
  EXPECT_EQ(f.Body("void WT_init()"), (V{C("initialize Watch timer"), L("WTCR = 0x80;", "setting"),
                                        L("WTDR = 0x7F;", "set duty"), L("WTDR = 0xFF;", "clear WT")}));

  dev().pwm.emergencyStopInt = false;
  dev().pwm.overflowInt = true;
  dev().spOverflow.watch16 = false;
  dev().wdt.reset = false;
  Generate();
  EXPECT_TRUE(HasLine("void PWMout_init()", L("PGINTCR = 0x08;", "enable each interrupts")));
  EXPECT_TRUE(HasLine("void PWMout_init()", L("IE3 |= 0x04;", "Enable interrupts")));
  EXPECT_FALSE(HasLine("void PWMout_init()", L("IE2 |= 0x04;", "Enable emergency stop interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_WT_PWM_ShotStop_Trig() interrupt 20"));
  EXPECT_FALSE(HasLine("void SP_ovf_init()", L("SPWRH = 0x12;", "SP watch High")));
  // The watchdog either resets the chip, 0xC0, or raises an interrupt, 0x90; the enable line
  // belongs to the second form and is absent in the first.
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTCR = 0x90;", "setting")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE3 |= 0x10;", "Enable WDT interrupt")));
}

TEST_F(Folvin08Test, ExternalInterruptPolarity) {
  dev().extInt[3] = {true, false, 2};
  dev().extInt[7] = {true, false, 1};
  dev().extInt[18] = {true, false, 0};
  dev().extInt[19] = {true, false, 1};
  Select("EINT3");
  Select("EINT7");
  Select("EINT18");
  Select("EINTA");
  Generate();
  // Each channel has two bits that hold detection + 1. EINT3 with 2 puts 3 into bits 7-6, 0xC0.
  // EINT7 with 1 gives 0x80 in the upper register. EINT18 with 0 gives 0x10 and EINTA with 1 gives
  // 0x02.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), C("set interrupt polarity"), S("EIPOL0H = 0x80;"),
               S("EIPOL0L = 0xC0;"), S("EIPOL1 = 0x10;"), S("EIPOL2H = 0x00;"), S("EIPOL2L = 0x00;"),
               S("EIPOL3 = 0x02;")}));

  // Channels 2 and 12 want interrupts and channel 9 does not, so vector 16 gets neither a routine
  // nor an enable line. With no pins selected for these channels there are three warnings, in the
  // order 2, 12, 9 and not by number.
  dev().InitDefaults();
  dev().extInt[2] = {true, true, 0};
  dev().extInt[12] = {true, true, 0};
  dev().extInt[9] = {true, false, 0};
  f.Refresh();
  V body = f.Body("void ExINT_init()");
  EXPECT_EQ(V(body.end() - 3, body.end()),
            (V{"", L("IE |= 0x20;", "Enable Ext.INT.0~7"), L("IE3 |= 0x20;", "Enable Ext.INT.10~17")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0_7() interrupt 5"));
  EXPECT_TRUE(HasRoutine("void INT_Ext10_17() interrupt 23"));
  EXPECT_FALSE(HasRoutine("void INT_Ext8_9_18() interrupt 16"));
  EXPECT_EQ(f.Warnings(), (V{"Ext. interrupt : You have to select port as 'EINT2'",
                             "Ext. interrupt : You have to select port as 'EINT12'",
                             "Ext. interrupt : You have to select port as 'EINT9'"}));
}

// ---- Generated code: timers -----------------------------------------------------------------------

TEST_F(Folvin08Test, Timer012Lines) {
  dev().timer[0].use = dev().timer[0].interrupt = true;
  dev().timer[0].clockSelect = 2;
  dev().timer[0].count = 124;
  dev().timer[1].function = 2;  // not used: ignored
  Generate();
  // T0CR holds the clock choice shifted by one plus bit 0: 2 * 2 + 1 = 5. The counter is started
  // in the last line, after the period and the interrupts are set.
  EXPECT_EQ(f.Body("void Timer012_init()"),
            (V{C("initialize Timer0~2"), C("8bit timer0, period = 1.000000mS"), L("T0CR = 0x05;", "timer setting"),
               L("T0DR = 0x7C;", "period count"), "", L("TINTCR = 0x08;", "interrupt enable setting"),
               L("IE2 |= 0x01;", "Enable Timer0~2 interrupt"), "", L("T0CR |= 0x80;", "enable counter 0")}));

  dev().timer[0].interrupt = false;
  dev().timer[1].use = dev().timer[1].interrupt = true;
  dev().timer[2].use = dev().timer[2].extInput = true;
  Generate();
  EXPECT_TRUE(HasLine("void Timer012_init()", L("TINTCR = 0x12;", "interrupt enable setting")));
  // The external input takes clock code 7 in place of clockSelect: 7 * 2 + 1 = 0x0F.
  EXPECT_TRUE(HasLine("void Timer012_init()", L("T2CR = 0x0F;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer012_init()", C("8bit timer2, use external input EC2")));
  f.Refresh();
  EXPECT_NE(std::find(f.Warnings().begin(), f.Warnings().end(), "Timer2 : Select pin function as EC2"),
            f.Warnings().end());

  // Timer 1 keeps its interrupt flag but is no longer used, so it must not add to TINTCR or to the
  // enable line.
  dev().timer[1].use = false;
  dev().timer[2].extInput = false;
  Generate();
  V body = f.Body("void Timer012_init()");
  EXPECT_EQ(std::count(body.begin(), body.end(), ""), 3);  // between the timers, before TINTCR and the starts
  EXPECT_TRUE(HasLine("void Timer012_init()", L("TINTCR = 0x00;", "interrupt enable setting")));
  EXPECT_FALSE(HasLine("void Timer012_init()", L("IE2 |= 0x01;", "Enable Timer0~2 interrupt")));
}

TEST_F(Folvin08Test, Timer3456Lines) {
  dev().timer[3].use = dev().timer[3].interrupt = true;
  dev().timer[3].function = 2;
  dev().timer[3].polarityHigh = false;
  dev().timer[3].clockSelect = 1;
  dev().timer[3].count = 0x1234;
  dev().timer[3].dutyCount = 0x0567;
  dev().pwmMode[3] = 1;
  dev().timer[5].use = dev().timer[5].extInput = true;
  dev().timer[4].use = true;
  dev().timer[4].function = 1;
  Generate();
  const std::string h = "void Timer3456_init()";
  // The heading names the range from the first to the last timer in use, here 3 to 5.
  EXPECT_EQ(f.Body(h)[0], C("initialize Timer3~5"));
  // Period 0x1234 and duty 0x0567 are split into high and low bytes. The clock choice takes the
  // top three bits of the low control register: 1 gives 0x20 of the 0x24, and the external input
  // gives code 7, or 0xE0.
  for (const auto& l : {L("T3CRH = 0x60;", "PWM setting High, 1 shot mode"), L("T3CRH |= 0x30;", "PWM repeat mode"),
                        L("T3CRL = 0x24;", "PWM setting Low"), L("T3BDRH = 0x05;", "duty High"),
                        L("T3BDRL = 0x67;", "duty Low"), L("T3ADRH = 0x12;", "period count High"),
                        L("T3ADRL = 0x34;", "period count Low"), L("T5CRL = 0xE0;", "timer setting Low"),
                        L("//T5CRL |= 0x02;", "select EC5 rising edge"), L("T4CRH = 0x10;", "capture setting High"),
                        L("IE2 |= 0x02;", "Enable Timer3~6 interrupt"), L("T5CRH |= 0x80;", "enable counter 5")})
    EXPECT_TRUE(HasLine(h, l)) << l;
  f.Refresh();
  // Capture on timer 4 depends on external interrupt 14, so the user is warned when that channel
  // is not enabled.
  EXPECT_NE(std::find(f.Warnings().begin(), f.Warnings().end(), "Capture4 : You have to enable Ext.interrupt 14"),
            f.Warnings().end());
}

TEST_F(Folvin08Test, Timer7And8Lines) {
  CDev_Folvin08::TimerSetting& t7 = dev().timer[7];
  t7.use = t7.sixteenBit = true;
  t7.clockSelect = 3;
  t7.count = 0x1234;
  Generate();
  const std::string h7 = "void Timer7_init()";
  V body = f.Body(h7);
  // T7CR is 0x82 plus the clock choice shifted by two, 3 * 4 = 0x0C, which makes 0x8E. Timer 8
  // supplies the upper byte, so 0x1234 is split between T8DR and T7DR. Capture adds 0x20, and the
  // external input uses clock code 7, giving 0x9E.
  EXPECT_EQ(V(body.begin() + 2, body.end()),
            (V{L("T7CR = 0x8E;", "timer setting"), L("T8CR = 0xBF;", "16bit"), L("T8DR = 0x12;", "period count High"),
               L("T7DR = 0x34;", "period count Low"), L("T7CR |= 0x01;", "clear counter")}));
  t7.function = 1;
  Generate();
  EXPECT_TRUE(HasLine(h7, L("T7CR = 0xAE;", "capture setting")));
  EXPECT_TRUE(HasLine(h7, L("T8CR = 0xFF;", "16bit")));
  // On EC7 the typed count is the period count, kept to 16 bits.
  t7.function = 0;
  t7.extInput = true;
  t7.tdr = 0x12345 & 0xFFFF;
  // The search has to be called by hand to move the typed count into the period count, because
  // Generate() takes counts as they are.
  dev().BestFitTimer(7, 1e6);
  Generate();
  EXPECT_TRUE(HasLine(h7, L("T7CR = 0x9E;", "timer setting")));
  EXPECT_TRUE(HasLine(h7, L("T8DR = 0x23;", "period count High")));

  // Timer 7 is still set to 16 bits and would occupy timer 8, so it is switched off before timer 8
  // is tested.
  t7.use = false;
  CDev_Folvin08::TimerSetting& t8 = dev().timer[8];
  t8.use = t8.interrupt = true;
  t8.function = 2;
  t8.count = 0x3FF;
  Select("PWM8AA");
  Select("PWM8CB");
  Generate();
  const std::string h8 = "void Timer8_init()";
  // T8PCR2 collects one bit for each selected output pin; PWM8AA and PWM8CB together give 0x21.
  for (const auto& l : {L("T8PPRL = 0xFF;", "period Low"), L("T8PPRH = 0x03;", "period High"),
                        L("T8PCR2 = 0x21;", "enable PWM output"), L("T8PCR3 = 0x00;", "set PWM output polarity"),
                        L("T8MSK = 0xF8;", "TODO: do yourself, interrupt masking"),
                        L("IE2 |= 0x04;", "Enable Timer7 interrupt")})
    EXPECT_TRUE(HasLine(h8, l)) << l;
  t8.function = 0;
  Generate();
  EXPECT_TRUE(HasLine(h8, C("- T8MSK.7 : OVRMSK, Overflow INT.")));
}

// ---- Generated code: serial interfaces ------------------------------------------------------------

TEST_F(Folvin08Test, UartLines) {
  common::UartChannel& u0 = dev().uart[0];
  u0.use = true;
  u0.baud = 9615.38;
  u0.baudValue = 51;
  Generate();
  // UART0 runs on the USI0 block, so it uses USI0 registers and needs an activation line. The baud
  // rate is cut to whole numbers in the comment, and the count 51 is written as 0x33.
  EXPECT_EQ(f.Body("void UART_init()"),
            (V{C("initialize UART interface"), C("UART0 : ASync. 9615bps N 8 1"), L("USI0CR2 = 0x02;", "activate USI0"),
               L("USI0CR1 = 0x06;", "Async/Sync, bit count, parity"), L("USI0CR2 |= 0x0C;", "interrupt, speed"),
               L("USI0CR3 = 0x00;", "stop bit"), L("USI0BD = 0x33;", "baud rate")}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (V{L("if (ch == (unsigned char)0) {", "UART0"), L("\twhile(!(USI0ST1 & 0x80));", "wait"),
               L("\tUSI0DR = dat;", "write"), S("}")}));

  u0.use = false;
  common::UartChannel& u2 = dev().uart[2];
  u2.use = u2.rxInterrupt = u2.txInterrupt = true;
  u2.parity = 1;
  u2.dataBits = 9;
  u2.stopBits = 2;
  u2.doubleSpeed = 1;
  dev().uart[1].use = dev().uart[1].sync = true;
  dev().uart[3].use = dev().uart[3].sync = true;
  dev().uart[4].use = true;
  dev().uart[4].dataBits = 5;
  dev().uart[4].parity = 2;
  Generate();
  const std::string h = "void UART_init()";
  // The data bits are coded in bits 3-1: 5 bits give 0x00, 8 give 0x06 and 9 give 0x0E. Even
  // parity adds 0x20 and odd 0x30. UART1 in synchronous mode adds 0x40, while the same flag on
  // UART3 is ignored. Nine data bits also bring the two commented lines for the ninth bit.
  for (const auto& l : {L("UART2CR1 = 0x2E;", "bit count, parity"), L("UART2CR2 |= 0xED;", "interrupt, speed"),
                        L("UART2CR3 = 0x04;", "stop bit"),
                        L("//UART2CR3 |= 0x02;", "enable line when you want to set Tx 9th bit"),
                        L("//UART2CR3 |= 0x01;", "enable line when you want to set Rx 9th bit"),
                        L("USI1CR1 = 0x46;", "Async/Sync, bit count, parity"), C("UART1 : Sync. 9600bps N 8 1"),
                        C("UART3 : ASync. 9600bps N 8 1"), L("UART3CR1 = 0x06;", "bit count, parity"),
                        L("UART4CR1 = 0x30;", "bit count, parity"), C("UART4 : ASync. 9600bps O 5 1")})
    EXPECT_TRUE(HasLine(h, l)) << l;
  V body = f.Body(h);
  // Rx and Tx have one enable bit each for UART0 to UART4 together, so these lines stand once at
  // the end and not per channel.
  EXPECT_EQ(V(body.end() - 3, body.end()), (V{"", L("IE |= 0x01;", "enable UART0~4 Rx interrupt"),
                                              L("IE1 |= 0x01;", "enable UART0~4 Tx interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_UART2_Rx() interrupt 6"));
  EXPECT_TRUE(HasRoutine("void INT_UART2_Tx() interrupt 0"));
}

TEST_F(Folvin08Test, SpiLines) {
  common::fadpcm_part::SpiChannel& s0 = dev().spi[0];
  s0.use = s0.master = s0.msbFirst = true;
  s0.edge = 1;
  s0.interrupt = 3;
  s0.divider = 3;
  Generate();
  const std::string h = "void SPI_init()";
  // The top two bits of USI0CR1 choose the role of the block: 0x00 asynchronous, 0x40 synchronous,
  // 0x80 I2C and 0xC0 SPI. Here MSB first adds 0x04 and edge 1 adds 0x01, which makes 0xC5.
  EXPECT_EQ(f.Body(h), (V{C("initialize SPI interface"), L("USI0CR2 = 0x02;", "activate USI0"),
                          L("USI0CR2 |= 0xEC;", "interrupt"), L("USI0CR1 = 0xC5;", "bit order, edge"),
                          L("USI0CR3 |= 0x80;", "SCLK, SS control"), L("USI0BD = 0x03;", "communication speed"),
                          L("IE1 |= 0x08;", "enable SPI0 Rx interrupt"), L("IE1 |= 0x10;", "enable SPI0 Tx interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USI0_Rx() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_USI0_Tx_I2C() interrupt 10"));

  s0.use = false;
  common::fadpcm_part::SpiChannel& s2 = dev().spi[2];
  s2.use = s2.master = true;
  s2.edge = 2;
  s2.speedIndex = 0;
  // Value 6 asks for both FIFO interrupts without the plain one, so the IE3 line must be missing
  // while the IE1 and IE2 lines are present.
  s2.interrupt = 6;
  common::fadpcm_part::SpiChannel& s3 = dev().spi[3];
  s3.use = s3.msbFirst = true;
  Generate();
  EXPECT_TRUE(HasLine(h, L("SPI2CRH = 0xF4;", "setting")));
  EXPECT_TRUE(HasLine(h, L("IE2 |= 0x20;", "enable SPI2 Tx FiFo empty interrupt")));
  EXPECT_TRUE(HasLine(h, L("IE1 |= 0x20;", "enable SPI2 Rx FiFo full interrupt")));
  EXPECT_FALSE(HasLine(h, L("IE3 |= 0x01;", "enable SPI2 interrupt")));
  EXPECT_TRUE(HasLine(h, L("SPI3CR = 0x80;", "setting")));
  EXPECT_TRUE(HasLine(h, L("SPI3SR = 0x00;", "pin enable")));
  s2.master = false;
  Generate();
  EXPECT_TRUE(HasLine(h, L("SPI2CRH = 0xD0;", "setting")));

  s2.use = s3.use = false;
  dev().spi[1].use = dev().spi[1].ssPin = true;
  Generate();
  // SS1 is asked for because ssPin is set. The warnings are read from the global list, since the
  // emitters themselves raise them and no refresh took place.
  EXPECT_EQ(warningList,
            (V{"SPI1 : Select pin function as SS1", "SPI1 : Select pin function as MiSo1",
               "SPI1 : Select pin function as MoSi1", "SPI1 : Select pin function as SCK1"}));
}

TEST_F(Folvin08Test, I2cLines) {
  // Channel 0 as master needs the two SCL counts, which are set by hand because no search runs.
  // Channel 1 as slave needs its address instead.
  common::I2cChannel& c0 = dev().i2c[0];
  c0.use = c0.master = true;
  c0.lowCount = 9;
  c0.highCount = 10;
  common::I2cChannel& c1 = dev().i2c[1];
  c1.use = c1.interrupt = true;
  c1.address = 0xA0;
  Generate();
  const std::string h = "void I2C_init()";
  for (const auto& l : {L("USI0SCLR = 0x09;", "low count"), L("USI0SCHR = 0x0A;", "high count"),
                        L("USI0CR1 = 0x80;", "select I2C"), C("Slave"), L("USI1SAR = 0xA0;", "I2C address"),
                        L("IE |= 0x10;", "Enable I2C1 interrupt")})
    EXPECT_TRUE(HasLine(h, l)) << l;
  EXPECT_TRUE(HasRoutine("void INT_USI1_Tx_I2C() interrupt 4"));
  c1.use = false;
  // Selecting one line of the pair is not enough; the warning stays until SDA0 is chosen as well.
  Select("SCL0");
  f.Refresh();
  EXPECT_NE(std::find(f.Warnings().begin(), f.Warnings().end(), "I2C0 : Select SDA0 and SCL0"), f.Warnings().end());
}

// Uses wishes that the hardware cannot meet exactly. Each search replaces the wish by the achieved
// value and the next refresh starts from that, so the result has to map onto itself or the
// settings would drift with every refresh.
TEST_F(Folvin08Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3.79");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer8", "PWM duty C (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Period (ms)"}, "0.777");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer5", "PWM duty (%)"}, "12.3");
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "10");
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "33333");
  // The clock is changed last, which forces the timers, the buzzer and the serial rates to be
  // searched again from values already achieved at 1 MHz.
  f.Edit({"System clock", "Clock source"}, "PLL");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "2.4567");
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Wipes the settings so that the reload depends on the saved file alone, where fractions are
  // rounded to six decimals; the searches must still land on the same counts.
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
