/*
 * Checks one microcontroller device model end to end: saved records, property items, register
 * searches and the C source it generates. Most tests build the device inside a DeviceFixture, call
 * Load before touching the property grid, then change settings with Edit and compare generated
 * bodies, warnings or saved text with exact strings. The search tests skip the grid and call the
 * fitting functions directly. State lives in the device object, so a test may also set a field
 * itself when an edit would trigger side effects it does not want.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/blocks/buzzer/BuzzerPairSearch.h"
#include "devices/kit/Searches.h"
#include "devices/folvin1/Folvin04.h"
#include "platform/Text.h"
#include "tests/devices/Folvin04Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds an expected statement line. The statement is padded to 16 columns, so "P2DB = 0x21;" gets
// four spaces before the tab, while the 17-character "//SPI2SR |= 0x08;" gets none and is not cut.
// Lines are compared whole, so the padding matters.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }
// For statements generated without a comment: no padding may follow them, or the whole-line
// comparison would fail.
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
using V = std::vector<std::string>;

// GoogleTest constructs a new object of this class for each TEST_F, so device settings made in one
// test do not reach the next.
class Folvin04Test : public ::testing::Test {
 protected:
  Folvin04Test() : f(std::make_unique<CDev_Folvin04>(), "Folvin04", "LQFP", Folvin04TestPins()) {}
  // The unchecked cast holds because the constructor above hands the fixture a CDev_Folvin04.
  CDev_Folvin04& dev() { return static_cast<CDev_Folvin04&>(f.dev()); }
  // The stream is a temporary, so the file is flushed and closed at the end of the statement and
  // is complete before a following LoadProject reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Sets a pin's function by writing its index directly, without an edit. Tests therefore call it
  // before Load or before a later Edit, whose output then reflects the choice.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A failed ASSERT leaves only this helper, not the calling test. It also protects the loop
    // below, which has no bound of its own and relies on the pin really offering this name.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Matches a complete line of one generated function, tabs and comment included. Interrupt
  // routines are kept in another section, so checks on their bodies must pass SECTION_INTERRUPTS.
  bool HasLine(const std::string& header, const std::string& line, Section s = SECTION_PERIPHERALS) {
    for (const auto& l : f.Body(header, s))
      if (l == line) return true;
    return false;
  }
  // Looks only for the routine's header; what the routine contains is checked through Body or
  // HasLine.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Collects direct sub-item names in grid order without filtering on visibility, so hidden items
// are counted too.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Folvin04Test, NewObjectDefaultsAndSavedRecords) {
  // Matches the interrupt enable layout seen in the generated code: four registers, IE to IE3,
  // with six vectors each.
  EXPECT_EQ(dev().vectors.size(), 24u);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  // A mode beyond the known choices still yields 1 MHz instead of an undefined clock. Mode 1 is
  // put back afterwards because the saved CLK line is checked below.
  dev().clkMode = 7;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  dev().clkMode = 1;
  std::string saved = f.SavedText();
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 0.000000\nBUZ 0 0.000000\n";
  // Twenty-one records for EINT0 to EINT19 plus EINTA, which is stored last, at index 20.
  for (int n = 0; n < 21; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  for (int n = 0; n < 2; ++n) device += Fmt("I2C%d 0 0 0 0 50.000000 10000.000000\n", n);
  for (int n = 0; n < 4; ++n) device += Fmt("SPI%d 0 0 0 0 0 0 0 0 0 0 0.000000\n", n);
  // Timers 4 to 9 are the 16-bit group and start with 1 in the third and eighth fields, where
  // timers 0 to 3 start with 0.
  for (int n = 0; n < 10; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 %d 50.000000\n", n, n >= 4 ? 1 : 0, n >= 4 ? 1 : 0);
  for (int n = 0; n < 5; ++n) device += Fmt("UART%d 0 0 0 0 9600.000000 0 8 1\n", n);
  device += "WDT 0 0 0\nWT 0 0 0 0 0\n";
  // Without this guard a shorter text would make the subtraction below wrap around and substr
  // throw.
  ASSERT_GE(saved.size(), device.size());
  // Only the tail is compared, since other records come before the device's own. The CLK line is
  // one of those and is searched for separately.
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  EXPECT_NE(saved.find("CLK 0 1 8000000.000000\n"), std::string::npos);
}

TEST_F(Folvin04Test, RecordsReadAndMadeSafe) {
  // Mixes valid values with ones out of range, a repeated TMR4 line, a TMR10 line for a timer that
  // does not exist and a lower-case tag, to show that loading repairs single fields and does not
  // reject the project.
  WriteWorkFile(
      "CLK 0 6 20000000.0\n"
      "ADC 1 1 1 20 3\n"
      "TMR4 1 0 1 0 2 2.0 0x10 1 20.0\nTMR4 1 1 1 1 0 3.0 70000 0 30.0\nTMR10 1 1 1 1 1 1.0 1 1 1.0\n"
      "TMR2 1 0 0 1 0 1.0 300 1 50.0\n"
      "WDT 1 1 0\nwt 1 1 9 2 300\n"
      "SPI2 1 5 1 1 7 9 1 1 1 1 5.0\n"
      "EXTINT20 1 1 5\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkMode, 1);  // outside the six RC choices
  // The 20 MHz in the record is cut to the 16 MHz upper limit, the same limit a typed value meets.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 16000000.0);
  EXPECT_TRUE(dev().adc.use);
  EXPECT_EQ(dev().adc.trigger, 0);   // outside the seven triggers
  EXPECT_EQ(dev().adc.sampling, 3);  // still taken
  EXPECT_TRUE(dev().timer[4].interrupt);  // the later TMR4 line wins
  EXPECT_DOUBLE_EQ(dev().timer[4].periodMs, 3.0);
  // Sixteen-bit timers keep the low 16 bits: 70000 becomes 4464. Timer 2 has only eight, so 300
  // becomes 44.
  EXPECT_EQ(dev().timer[4].tdr, 70000 & 0xFFFF);
  EXPECT_EQ(dev().timer[2].tdr, 300 & 0xFF);
  // The record holds 0; the watchdog count is raised to 1.
  EXPECT_EQ(dev().wdt.count, 1);
  EXPECT_TRUE(dev().watchTimer.use);  // "wt" is no WDT line, and the case is free
  EXPECT_EQ(dev().watchTimer.period, 0);
  EXPECT_EQ(dev().watchTimer.clock, 2);
  // The watch timer count has seven bits, so 300 becomes 44. Bit 7 of the same register is used by
  // the generated code to clear the timer.
  EXPECT_EQ(dev().watchTimer.count, 300 & 0x7F);
  // The SPI2 record contains no zero, so the edge and speed index of 0 below can only come from
  // replacing values out of range, and the interrupt choice of 5 ends as 1.
  EXPECT_EQ(dev().spi[2].interrupt, 1);
  EXPECT_EQ(dev().spi[2].edge, 0);
  EXPECT_EQ(dev().spi[2].speedIndex, 0);
  EXPECT_EQ(dev().extInt[20].detection, 0);
  // Renaming pin 1 lets one pin stand for different ports. P24 has no debounce bit, in line with
  // the P2DB comment expected in PortsAndClock, which lists P27, 26, 25, 22, 21 and 20.
  dev().SetPinNames(1, "P24");
  EXPECT_FALSE(dev().PinHasFeature(1, PIN_DEBOUNCE));
  dev().SetPinNames(1, "P53");
  EXPECT_TRUE(dev().PinHasFeature(1, PIN_DEBOUNCE));
  EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN));
}

TEST_F(Folvin04Test, SaveLoadSaveRoundTrip) {
  // The values from here on differ from the defaults, so a field that is dropped on saving or
  // loading shows up as a difference in the text.
  dev().buzzer = {true, 2000.0};
  dev().extInt[20] = {true, true, 2};
  dev().i2c[1].use = dev().i2c[1].master = true;
  dev().i2c[1].address = 0x42;
  dev().spi[3].use = true;
  dev().spi[3].speedIndex = 4;
  dev().timer[7].use = dev().timer[7].extInput = true;
  dev().timer[7].tdr = 0x1234;
  dev().uart[4].use = true;
  dev().uart[4].baud = 57600;
  dev().watchTimer = {true, true, 3, 1, 0x33};
  dev().wdt.count = 0x80;
  std::string first = f.SavedText();
  // Wiping the settings first means the second text can equal the first only if LoadProject
  // restored them.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

TEST_F(Folvin04Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer", "Ext. interrupt",
                    "I2C interface", "SPI interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer",
                    "Watch timer"}));
  V eints;
  for (int n = 0; n < 10; ++n) eints.push_back(Fmt("EINT%d", n));
  // EINTA is shown between EINT9 and EINT10, although its settings sit at index 20. Grid position
  // and array index therefore differ from here on.
  eints.push_back("EINTA");
  for (int n = 10; n < 20; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), eints);
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")), (V{"I2C0", "I2C1"}));
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (V{"SPI0", "SPI1", "SPI2", "SPI3"}));
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (V{"UART0", "UART1", "UART2", "UART3", "UART4"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")).size(), 10u);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer6"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  // The 8-bit timers offer one item fewer than the ten of the 16-bit ones.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})).size(), 9u);
  EXPECT_EQ(Names(f.Item({"I2C interface", "I2C1"})),
            (V{"Use or not", "Interrupt", "Mode", "Address (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  // SPI0 takes a frequency in Hz that is fitted to a divider, while SPI2 picks a fixed ratio such
  // as fx/16 from a list, hence the different item name at the same position.
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI0"}))[5], "Speed (Hz)");
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI2"}))[5], "Speed");
  EXPECT_EQ(f.Item({"SPI interface", "SPI0", "Interrupt"})->GetOptions(),
            (V{"Disable", "use Rx", "use Tx", "use Rx, Tx"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (V{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer6", "PWM polarity"})->GetValue(), "High first");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "PWM polarity"})->GetValue(), "Low first");
  EXPECT_FALSE(f.Item({"UART interface", "UART3", "Operation"})->IsVisible());
}

TEST(Folvin04Groups, PackageWithoutSpi2AndUartPins) {
  // A channel is listed only if the package has a pin for it: MiSo0 and MiSo3 bring SPI0 and SPI3,
  // and SCL1 brings I2C1. The UART group stays but is empty, and the ten timers remain although no
  // timer pin is present.
  DeviceFixture f(std::make_unique<CDev_Folvin04>(), "Folvin04", "SOP",
                  {"P00/EINT0", "P01/MiSo0", "P02/MiSo3", "P03/SCL1", "VDD", "VSS", "P10", "P11"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (V{"SPI0", "SPI3"}));
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")), (V{"I2C1"}));
  EXPECT_TRUE(Names(f.grid().FindProperty("UART interface")).empty());
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")).size(), 10u);
}

TEST_F(Folvin04Test, UsiBlocksServeOneFunctionAtATime) {
  f.Load();
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // Set directly, because switching SPI0 on through the grid would turn UART0 off. Now two
  // functions claim the same block, and the I2C0 edit has to release both.
  dev().spi[0].use = true;
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2c[0].use);
  EXPECT_FALSE(dev().uart[0].use);
  EXPECT_FALSE(dev().spi[0].use);
  // Needed before begin() + 2 is formed. Only the first two warnings are compared, so others may
  // follow them, but the order of UART before SPI is fixed.
  ASSERT_GE(f.Warnings().size(), 2u);
  EXPECT_EQ(V(f.Warnings().begin(), f.Warnings().begin() + 2), (V{"UART0 is disabled", "SPI0 is disabled"}));
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  // SPI2 and UART2 are not functions of a shared USI block, so using one leaves the other alone.
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  EXPECT_TRUE(dev().spi[2].use);
  EXPECT_TRUE(dev().i2c[0].use);
  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2c[0].use);  // another block
}

TEST_F(Folvin04Test, TypedValuesAndVisibility) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 16000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "16.000000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  // The lower limit is 0.4 MHz held in single precision; as a double that is 0.4000000059604645,
  // which explains the odd digits.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 400000.0059604645);
  // Bit 0 is dropped to keep the address even: 0x5B becomes 0x5A.
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "0x5B");
  EXPECT_EQ(dev().i2c[0].address, 0x5A);
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "5b");
  EXPECT_EQ(dev().i2c[0].address, 0x5A);
  // The field is read as hex, so 100 means 0x100, which does not fit eight bits; the count ends at
  // 1, never 0.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // The watchdog clock choice is not kept in wdt but in the low byte of this special register
  // value.
  EXPECT_EQ(dev().sp_SFR0.values[0] & 0xFF, 1);
  // Zero has no finite period, so the longest one is taken: 65536 counts of 2048 clocks at 1 MHz,
  // or 134217.728 ms. The stored count is one less than the number of counts.
  f.Edit({"Timer/Capture/PWM", "Timer5", "Frequency (Hz)"}, "0");
  EXPECT_EQ(dev().timer[5].clockSelect, 0);
  EXPECT_EQ(dev().timer[5].count, 65535);
  EXPECT_DOUBLE_EQ(dev().timer[5].periodMs, 2048.0 / 1e6 * 65536 * 1000);

  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "PWM polarity"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->IsEnabled());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer7", "Function"}, "PWM");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer7", "PWM polarity"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer7", "One Shot/Repeat"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer7", "One Shot/Repeat"}, "Repeat");
  // The repeat choice lives in a separate array indexed by timer number, not in the timer record.
  EXPECT_EQ(dev().pwmMode[7], 1);

  f.Edit({"SPI interface", "SPI0", "Mode"}, "Slave");
  EXPECT_FALSE(f.Item({"SPI interface", "SPI0", "Speed (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"SPI interface", "SPI0", "SS pin"})->IsVisible());
  for (const char* hidden : {"2pin in master mode", "Tx) transmission", "Rx) reception"})
    EXPECT_FALSE(f.Item({"SPI interface", "SPI0", hidden})->IsVisible()) << hidden;
  f.Edit({"Ext. interrupt", "EINTA", "Use or not"}, "Use");
  EXPECT_TRUE(dev().extInt[20].use);
  f.Edit({"Ext. interrupt", "EINT19", "Detection"}, "edge BOTH");
  // Detection holds the position in the option list, which is not the bit pattern written to the
  // polarity register: BOTH is 2 here but 3 there.
  EXPECT_EQ(dev().extInt[19].detection, 2);
}

// ---- Searches -------------------------------------------------------------------------------------

TEST(Folvin04Search, BuzzerPairs) {
  // The cases follow fx / (16 * 2^clockIndex * 2^countHigh * (count + 1)). For 2000 Hz at 8 MHz
  // the ideal divisor is 4000; 64 * 63 = 4032 gives about 1984 Hz. Clock index 1 or 2 could form
  // the same divisor, but the lowest index wins. The last two cases both divide by 262144 yet use
  // different registers, so searching again from an achieved frequency can move them.
  const struct {
    double fx, hz;
    int clockIndex, countHigh, count;
    double achieved;
  } cases[] = {
      {8e6, 2000, 0, 2, 62, 8e6 / (64.0 * 63)},
      {8e6, 1e9, 0, 0, 0, 8e6 / 16},           // cut to fx / 16
      {8e6, 0, 6, 3, 63, 8e6 / (8192.0 * 64)},  // raised to fx / 2^19
      {1e6, 3.79, 6, 3, 31, 1e6 / (8192.0 * 32)},
      {1e6, 1e6 / (8192.0 * 32), 5, 3, 63, 1e6 / (4096.0 * 64)},
  };
  for (const auto& c : cases) {
    common::BuzzerPairFit r = common::FitBuzzerPair(c.fx, c.hz, 7);
    SCOPED_TRACE(Fmt("%g Hz at %g", c.hz, c.fx));
    EXPECT_EQ(r.clockIndex, c.clockIndex);
    EXPECT_EQ(r.countHigh, c.countHigh);
    EXPECT_EQ(r.count, c.count);
    EXPECT_DOUBLE_EQ(r.frequency, c.achieved);
  }
}

// Guards against that movement: once SettleOnAchieved has returned, a second pass from its
// frequency must give the same three register values. The sweep starts below the lowest reachable
// frequency and runs beyond fx / 16, so both limits are covered.
TEST(Folvin04Search, SettledBuzzerRegistersDoNotFlip) {
  for (double fx : {1e6, 2e6, 8e6, 16e6}) {
    for (double hz = 1.0; hz < fx / 10; hz *= 1.031) {
      auto search = [fx](double f) { return common::FitBuzzerPair(fx, f, 7); };
      common::BuzzerPairFit a = common::SettleOnAchieved(search, hz);
      common::BuzzerPairFit b = common::SettleOnAchieved(search, a.frequency);
      ASSERT_EQ(a.clockIndex, b.clockIndex) << fx << " " << hz;
      ASSERT_EQ(a.countHigh, b.countHigh) << fx << " " << hz;
      ASSERT_EQ(a.count, b.count) << fx << " " << hz;
    }
  }
}

TEST_F(Folvin04Test, SearchTable) {
  dev().bit.bitPeriodMs = 0;
  dev().bit.BestFit(1e6);
  EXPECT_EQ(dev().bit.bitPrescalerIndex, 3);
  EXPECT_EQ(dev().bit.bitCountCode, 0);
  // 0.032 ms is 32 clocks at 1 MHz, the result of asking for a period of 0.
  EXPECT_DOUBLE_EQ(dev().bit.bitPeriodMs, 0.032);

  dev().buzzer.frequencyHz = 3.79;
  dev().buzzer.Fit(1e6);
  // A plain search for 3.79 Hz gives index 6 and count 31; Fit returns the settled pair 5 and 63.
  EXPECT_EQ(dev().buzzer.clockIndex, 5);
  EXPECT_EQ(dev().buzzer.count, 63);

  dev().i2c[0].sclHz = 100000;
  common::fadpcm_part::FitScl(dev().i2c[0], 8e6);
  // 8 MHz / 100 kHz leaves 80 clocks per SCL cycle. A duty of 52.5 % means 42 high and 38 low,
  // which agrees with 4 * 10 + 2 and 4 * 9 + 2.
  EXPECT_EQ(dev().i2c[0].highCount, 10);
  EXPECT_EQ(dev().i2c[0].lowCount, 9);
  EXPECT_DOUBLE_EQ(dev().i2c[0].highDuty, 52.5);

  dev().spi[0].speedHz = 4e6;
  common::fadpcm_part::FitUsiSpiSpeed(dev().spi[0], 8e6);
  EXPECT_EQ(dev().spi[0].divider, 2);

  // Set on purpose to show that FitBaud clears it for channel 2. With the default 9600 baud the
  // value 51 gives 8 MHz / (16 * 52), about 9615.
  dev().uart[2].sync = true;
  common::fadpcm_part::FitBaud(dev().uart[2], 2, 8e6);
  EXPECT_FALSE(dev().uart[2].sync);
  EXPECT_EQ(dev().uart[2].doubleSpeed, 0);
  EXPECT_EQ(dev().uart[2].baudValue, 51);

  // With function 2 the count stays at 255, so only the clock can be chosen and the default 1 ms
  // is missed: 256 counts of 32 clocks at 16 MHz last 0.512 ms. A 50 % duty is 128 counts, stored
  // as 127.
  dev().timer[0].function = 2;
  dev().BestFitTimer0123(0, 16e6);
  EXPECT_EQ(dev().timer[0].clockSelect, 3);
  EXPECT_EQ(dev().timer[0].count, 255);
  EXPECT_DOUBLE_EQ(dev().timer[0].periodMs, 0.512);
  EXPECT_EQ(dev().timer[0].dutyCount, 127);

  // Here the count is free: 1 ms at 8 MHz is 8000 clocks, or 250 counts of 32, stored as 249.
  dev().BestFitTimer0123(1, 8e6);
  EXPECT_EQ(dev().timer[1].clockSelect, 3);
  EXPECT_EQ(dev().timer[1].count, 249);

  // An external input has no known rate, so nothing is searched: select 7, one past the seven
  // dividers, is used, the count comes from tdr and the period is left as it was.
  dev().timer[5].extInput = true;
  dev().timer[5].tdr = 0x1234;
  dev().timer[5].periodMs = 7.0;
  dev().BestFitTimer456789(5, 8e6);
  EXPECT_EQ(dev().timer[5].clockSelect, 7);
  EXPECT_EQ(dev().timer[5].count, 0x1234);
  EXPECT_DOUBLE_EQ(dev().timer[5].periodMs, 7.0);
}

// Compares the quick search with an exhaustive one over the 16-bit divider table. The periods run
// from 0.1 clock at 500 kHz to beyond the longest period at 1 MHz, so the results at the limits
// must agree too.
TEST(Folvin04Search, SixteenBitTableMatchesTheFullSweep) {
  static const int kWide[] = {2048, 512, 64, 8, 4, 2, 1};
  for (double fx : {5e5, 1e6, 4e6, 16e6})
    for (double ms = 0.0002; ms < 300000; ms *= 1.29) {
      auto a = common::FitClock(fx, ms, kWide, false, 4, 65536);
      auto b = common::FitClockBrute(fx, ms, kWide, false, 4, 65536);
      ASSERT_EQ(a.index, b.index) << fx << " " << ms;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
    }
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Folvin04Test, PortsAndClock) {
  // P27 is bit 5 and P20 is bit 0 of the debounce register, which gives 0x21.
  dev().GetPin(dev().FindPinByName("P27"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P20"))->debounce = 1;
  f.Load();
  EXPECT_TRUE(HasLine("void port_init()",
                      L("P2DB = 0x21;", "bit7~6(debounce clock), bit5~0=P27,26,25,22,21,20")));
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0");
  EXPECT_EQ(f.Body("void clock_init()"), (V{C("internal RC clock (8.000000MHz)"), L("OSCCR = 0x20;", "Set Int. OSC"),
                                            L("SCCR = 0x00;", "Use Int. OSC")}));
  // Only Xin is selected, so the external clock still lacks its second pin and the warning asks
  // for Xout.
  Select("Xin");
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_EQ(f.Body("void clock_init()").size(), 6u);
  EXPECT_EQ(f.Warnings(), (V{"OSC : Select pin function as Xout"}));
  EXPECT_TRUE(HasLine("void port_init()", L("P6FSR = 0x10;", "P6 selection")));
}

TEST_F(Folvin04Test, ExternalInterruptPolarities) {
  Select("EINT3");
  f.Load();
  f.Edit({"Ext. interrupt", "EINT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT3", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "EINTA", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINTA", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINTA", "Detection"}, "edge BOTH");
  // Each input has two polarity bits. EINT3 takes bits 7 and 6 of EIPOL0L, where falling (10)
  // gives 0x80; EINTA takes bits 5 and 4 of EIPOL2L, where both edges (11) give 0x30. EINT3 is
  // used without its interrupt, so only the group of EINTA is enabled.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), C("set interrupt polarity"), S("EIPOL0H = 0x00;"),
               S("EIPOL0L = 0x80;"), S("EIPOL1H = 0x00;"), S("EIPOL1L = 0x00;"), S("EIPOL2H = 0x00;"),
               S("EIPOL2L = 0x30;"), "", L("IE2 |= 0x10;", "Enable Ext.INT.8,9,A,18,19")}));
  // Vector numbers follow the enable bits, six to a register: IE2 starts at 12, so its bit 4 is
  // vector 16. The same sum gives 23 for IE3 bit 5 and 7 for IE1 bit 1 in later tests.
  EXPECT_TRUE(HasRoutine("void INT_Ext8_19() interrupt 16"));
  EXPECT_EQ(f.Warnings(), (V{"Ext. interrupt : You have to select port as 'EINTA'"}));
}

TEST_F(Folvin04Test, SharedTimerVectorsClearTheirFlags) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Interrupt"}, "Enable");
  // PWM brings in the overflow interrupt besides the match interrupt, so two enable registers and
  // two routines are expected below.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  EXPECT_TRUE(HasLine("void Timer0123_init()", L("TINTCR = 0x44;", "interrupt enable setting")));
  EXPECT_TRUE(HasLine("void Timer0123_init()", L("IE2 |= 0x20;", "Enable Timer interrupt")));
  EXPECT_TRUE(HasLine("void Timer0123_init()", L("IE3 |= 0x20;", "Enable Overflow interrupt")));
  // Four timers share this vector, so the routine tests and clears the match flag of each one,
  // even though only Timer2 is in use. Overflow flags are left to the routine at vector 23.
  EXPECT_EQ(f.Body("void INT_Timer0_3() interrupt 17", SECTION_INTERRUPTS),
            (V{C("Timer0 ~ 3 match interrupt"), C("TODO: add your code here"),
               "\tif (TIFLAG0 & 0x40) TIFLAG0 &= ~0x40;\t// clear T3 match",
               "\tif (TIFLAG0 & 0x10) TIFLAG0 &= ~0x10;\t// clear T2 match",
               "\tif (TIFLAG0 & 0x04) TIFLAG0 &= ~0x04;\t// clear T1 match",
               "\tif (TIFLAG0 & 0x01) TIFLAG0 &= ~0x01;\t// clear T0 match"}));
  EXPECT_TRUE(HasLine("void INT_Timer0_3_OVF() interrupt 23", "\tif (TIFLAG0 & 0x80) TIFLAG0 &= ~0x80;\t// clear T3 overflow",
                      SECTION_INTERRUPTS));
  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "Interrupt"}, "Enable");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer8", "Interrupt"}, "Enable");
  V body = f.Body("void Timer456789_init()");
  // Timer7 and Timer8 share one enable bit, so the line must appear once and not once per timer.
  EXPECT_EQ(std::count(body.begin(), body.end(), L("IE2 |= 0x02;", "Enable Timer6~9 interrupt")), 1);
  EXPECT_TRUE(HasLine("void INT_Timer6_9() interrupt 13", "\tif (TIFLAG1 & 0x08) TIFLAG1 &= ~0x08;\t// clear T9 match",
                      SECTION_INTERRUPTS));
}

TEST_F(Folvin04Test, SixteenBitPwmAndCapture) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer7", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer7", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer7", "PWM polarity"}, "Low first");
  f.Edit({"Timer/Capture/PWM", "Timer7", "One Shot/Repeat"}, "Repeat");
  // The next smaller divider, 8, would need 125000 counts, more than the 65536 a 16-bit timer can
  // hold.
  f.Edit({"Timer/Capture/PWM", "Timer7", "Period (ms)"}, "1000");  // 15625 counts of 64: index 2
  EXPECT_EQ(dev().timer[7].clockSelect, 2);
  V body = f.Body("void Timer456789_init()");
  auto crh = std::find(body.begin(), body.end(), L("T7CRH = 0x20;", "PWM setting High, 1 shot mode"));
  // Stops the test before an end iterator is dereferenced. The lines after it are checked by
  // position because the repeat bits must be added after the plain assignment, which would
  // overwrite them.
  ASSERT_NE(crh, body.end());
  EXPECT_EQ(*(crh + 1), L("T7CRH |= 0x30;", "PWM repeat mode"));
  EXPECT_EQ(*(crh + 2), L("T7CRL = 0x45;", "PWM setting Low"));
  // The start bit comes last, once the mode and count registers are written, and is OR-ed in so
  // that the mode bits survive.
  EXPECT_EQ(body.back(), L("T7CRH |= 0x80;", "start 7"));

  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "Capture");
  // Capture needs the matching external interrupt. Once EINT11 is enabled this warning goes and
  // the next missing step is reported: no pin is selected as EINT11.
  EXPECT_EQ(f.Warnings(), (V{"Capture1 : You have to enable Ext.interrupt 11"}));
  f.Edit({"Ext. interrupt", "EINT11", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT11", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Warnings(), (V{"Ext. interrupt : You have to select port as 'EINT11'"}));
}

TEST_F(Folvin04Test, SerialChannels) {
  f.Load();
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C1", "Mode"}, "Master");
  V i2c = f.Body("void I2C_init()");
  ASSERT_GE(i2c.size(), 2u);
  EXPECT_EQ(i2c[1], L("USI1CR2 = 0x02;", "activate USI1"));
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  i2c = f.Body("void I2C_init()");
  // With two channels in use, one blank line separates their blocks; none may trail the last.
  EXPECT_EQ(std::count(i2c.begin(), i2c.end(), ""), 1);

  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI2", "Speed"}, "fx/16");
  f.Edit({"SPI interface", "SPI2", "Leading/Trailing edge"}, "Sample(F), Setup(R)");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPI2CR = 0xE9;", "setting")));
  // The pin exchange is generated as a commented-out statement, so the leading slashes are part of
  // the expected text.
  EXPECT_TRUE(HasLine("void SPI_init()", L("//SPI2SR |= 0x08;", "exchange : MiSo2 <-> MoSi2")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE |= 0x10;", "enable SPI2 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_SPI2() interrupt 4"));
  // SPI1 runs on USI1, which I2C1 has been using until now, so this edit also takes the block
  // over. Its Tx interrupt shares vector 7 with I2C, as the routine name below shows.
  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI1", "Interrupt"}, "use Rx, Tx");
  EXPECT_TRUE(HasLine("void SPI_init()", L("USI1CR2 |= 0xEC;", "interrupt")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE |= 0x02;", "enable SPI1 Rx interrupt")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE1 |= 0x02;", "enable SPI1 Tx interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_USI1_Rx() interrupt 1"));
  EXPECT_TRUE(HasRoutine("void INT_USI1_Tx_I2C() interrupt 7"));
}

TEST_F(Folvin04Test, UartInterruptMasks) {
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  for (const char* u : {"UART0", "UART4"}) {
    f.Edit({"UART interface", u, "Use or not"}, "Use");
    f.Edit({"UART interface", u, "Rx interrupt"}, "Enable");
    f.Edit({"UART interface", u, "Tx interrupt"}, "Enable");
  }
  f.Edit({"UART interface", "UART3", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART3", "Baudrate"}, "115200");
  V body = f.Body("void UART_init()");
  // The enable lines are gathered at the end, after the channel setup. UART0 to UART3 share one Rx
  // and one Tx bit, while UART4 has its own two.
  EXPECT_EQ(V(body.end() - 4, body.end()),
            (V{L("IE |= 0x01;", "enable UART0~3 Rx interrupt"), L("IE1 |= 0x01;", "enable UART0~3 Tx interrupt"),
               L("IE2 |= 0x01;", "enable UART4 Rx, Tx interrupt"), L("IE3 |= 0x01;", "enable UART4 Tx interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_UART4_Tx() interrupt 18"));
  EXPECT_TRUE(HasRoutine("void INT_UART4_Rx() interrupt 12"));
  // The title shows the achieved rate, not the requested 115200. At 16 MHz, 16 * 9 clocks give
  // 111111 baud and 8 * 17 give 117647, which is closer, so double speed is chosen.
  EXPECT_TRUE(HasLine("void UART_init()", C("UART3 : ASync. 117647bps N 8 1")));
  EXPECT_TRUE(HasLine("void UART_init()", L("UART3CR2 |= 0x0D;", "interrupt, speed")));
  // The wait loop depends on the channel: UART3 polls its own status register, while UART0 polls
  // that of USI0. Sending waits on bit 7 and receiving on bit 5.
  EXPECT_TRUE(HasLine("void UART_write(unsigned char ch, unsigned char dat)", L("\twhile(!(UART3ST & 0x80));", "wait")));
  EXPECT_TRUE(HasLine("unsigned char UART_read(unsigned char ch)", L("\twhile(!(USI0ST1 & 0x20));", "wait")));
}

TEST_F(Folvin04Test, AdcBuzzerWatchdogAndWatchTimer) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "External trigger"}, "Timer 9 match signal");
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRH = 0x34;", "trigger source, alignment, frequency")));
  // With 0x0NNN the 12-bit result is already right-aligned, so the shift by four must be absent.
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3.79");
  // Carries the settled pair into the registers: clock index 5 shifted by one is 0x0A, and high
  // part 3 in the top two bits with count 63 gives 0xFF.
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZCR = 0x0A;", "clock source")));
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZDR = 0xFF;", "count value")));
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTCR |= 0x02;", "Use WDTRC")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")));
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384");
  // The count fills the low seven bits of WTDR, so the same value is written again with bit 7 set
  // to clear the timer.
  EXPECT_EQ(f.Body("void WT_init()"),
            (V{C("initialize Watch timer"), L("WTCR = 0xA8;", "setting"), L("WTDR = 0x01;", "set duty"),
               L("WTDR = 0x81;", "clear WT"), L("IE3 |= 0x04;", "Enable WT interrupt")}));
}

// The edits use values the dividers mostly cannot hit exactly, such as 33333 baud. If a search
// started from its own achieved value and chose other registers, each refresh would shift the
// output.
TEST_F(Folvin04Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3.79");
  f.Edit({"Basic interval timer", "Period (ms)"}, "7");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer5", "PWM duty (%)"}, "12.3");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Period (ms)"}, "0.777");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "33");
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "10");
  f.Edit({"SPI interface", "SPI1", "Speed (Hz)"}, "77777");
  f.Edit({"UART interface", "UART1", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "33333");
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  // Two refreshes in a row, since a drifting value may need more than one pass to show.
  f.Refresh();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Clears the settings so that the identical text after Load has to come from the saved project.
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
