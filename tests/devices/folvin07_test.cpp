/*
 * Checks the Folvin07 device from its stored settings to the C code generated for it. The tests
 * built on Folvin07Test fill a work file, edit a property grid or set device fields, then compare
 * fields, grid items, warnings and generated lines. An edit through the grid brings the generated
 * code up to date by itself, while a field set directly shows in the code after f.Refresh(). The
 * divider searches write the value they reach back over the request, so later steps of a test
 * start from that value. The Folvin07Search tests call the shared search functions directly,
 * without a device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "devices/blocks/buzzer/BuzzerPairSearch.h"
#include "devices/kit/DividerSearches.h"
#include "devices/kit/Searches.h"
#include "devices/folvin2/Folvin07.h"
#include "platform/Text.h"
#include "tests/devices/Folvin07Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds a generated line as the tests expect it: a tab, the statement padded to 16 characters, a
// tab and the comment. A statement longer than 16 characters is not cut, it just gets no padding.
// The comparisons are on whole strings, so the padding has to match the generator to the
// character.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& stmt) { return "\t" + stmt; }

// Holds one device on a given pin list for the length of a test. GoogleTest builds a new fixture
// object for every test, so settings changed in one test do not reach the next.
class Folvin07Test : public ::testing::Test {
 protected:
  explicit Folvin07Test(std::vector<std::string> pins = Folvin07TestPins())
      : f(std::make_unique<CDev_Folvin07>(), "Folvin07", "SOP", pins) {}
  // The cast needs no check because the constructor hands f a CDev_Folvin07 and nothing else. A
  // fixture for another device class would have to change both places.
  CDev_Folvin07& dev() { return static_cast<CDev_Folvin07&>(f.dev()); }
  // The stream is a temporary, so it is flushed and closed at the end of the statement, before a
  // following LoadProject() opens the file. Opening it also truncates, so each call replaces the
  // earlier text.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Chooses a pin function by writing its index into the pin, past the grid. The code and warnings
  // therefore follow after the next f.Refresh() or edit. A failed ASSERT_GE leaves this helper but
  // not the calling test, which runs on.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Function names are searched by index until one equals the wanted name. The loop has no upper
    // limit, so the name must be spelled exactly as in the list of the pin that was found.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  std::vector<std::string> Body(const std::string& header) { return f.Body(header); }
  // Tells whether one complete line occurs somewhere in the body of the function. It says nothing
  // about position or repetition; tests that care about order or extra lines compare the whole
  // Body() instead.
  bool Has(const std::string& header, const std::string& line) {
    auto b = f.Body(header);
    return std::find(b.begin(), b.end(), line) != b.end();
  }
  // Matches the full warning text, so a negative check with a misspelled warning would pass
  // unnoticed. The tests here pair such a check with a positive one on the same text.
  bool HasWarning(const std::string& w) {
    const auto& all = f.Warnings();
    return std::find(all.begin(), all.end(), w) != all.end();
  }
  // Looks in the interrupt section, apart from the init functions. The header includes the vector
  // number, so a routine attached to the wrong vector is not found.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  DeviceFixture f;
};

// ---- Settings, clock and records -------------------------------------------------------------

TEST_F(Folvin07Test, DefaultsClockAndSavedLines) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  // The index in this table is the vector number: entry 9 is the routine later expected as
  // "interrupt 9", and 23 entries give the numbers 0 to 22, the last being the BOD interrupt.
  EXPECT_EQ(dev().vectors.size(), 23u);
  EXPECT_STREQ(dev().vectors[9].routineName, "INT_Comp4_5()");
  // A field set directly (never read from a file) outside the list runs at 8 MHz.
  dev().clkMode = 7;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8000000.0);
  dev().clkMode = 3;

  // The frequency in the CLK line does not set the RC clock. Here it is saved as 8 MHz although
  // the device starts at 16 MHz, and the next test loads 1.0 there and gets the clock chosen by
  // the index before it.
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 3 8000000.000000\n"), std::string::npos) << saved;
  // These lines pin down both the order of the records and the defaults, such as BOD switched on
  // and BIT period index 15. A changed default changes what a newly saved project contains, so it
  // has to be changed here too.
  std::string device =
      "ADC 0 0 0 0 0\nBIT 0 0 0 15\nBod 1 0 0 0\nBUZ 0 0.000000\nEXTINT0 0 0 0\nEXTINT1 0 0 0\n"
      "I2C 0 0 0 0 0 50.000000 10000.000000\nSPI 0 0 0 0 0 0 0 0 0 0.000000\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 0 0 0 1.000000 0 0 50.000000\n", n);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0\nPCI 0\n";
  for (int n = 0; n < 7; ++n) device += Fmt("COMP%d 0 0 0\n", n);
  device += "PPG 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000\n";
  // Without this check a shorter file would make the unsigned subtraction below wrap around, and
  // substr() would throw instead of reporting a failed comparison.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Folvin07Test, RecordsReadInOrderAndMadeSafe) {
  // The index is checked on reading: 7 is outside the list and gives 16 MHz. That differs from the
  // test above, where 7 written straight into the field runs at 8 MHz.
  struct Case {
    const char* clk;
    double clock;
  } clocks[] = {{"CLK 0 2 1.0\n", 8000000.0}, {"CLK 0 0 1.0\n", 2000000.0}, {"CLK 0 7 1.0\n", 16000000.0}};
  for (const Case& c : clocks) {
    WriteWorkFile(c.clk);
    // Going back to the defaults before each load keeps the index of one case from deciding the
    // result of the next.
    dev().InitDefaults();
    ASSERT_TRUE(dev().LoadProject());
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.clock) << c.clk;
  }

  // One file mixes repeated tags, values out of range, an unknown timer number, a tag in lower
  // case and a line cut short. Which of two repeated lines counts depends on the record: ADC and
  // WDT keep the first, I2C takes the last.
  WriteWorkFile(
      "ADC 1 0 1 9 2\nADC 0 1 0 3 1\n"
      "I2C 1 0 1 85 7 150.0 20000.0\nI2C 0 1 0 85 7 20.0 30000.0\n"
      "TMR5 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR1 1 1 3 1 7 2.0 70000 1 150.0\n"
      "COMP6 1 1 4\nCOMP1 1 0 9\n"
      "bod 0 1 1 -1\n"
      "WDT 1 0 0 256\nWDT 1 1 1 5\n"
      "PCI 261\n"
      "SPI 1 5\n"
      "UART 1 0 0 0 4800.0 7 12 3\n"
      "PPG 1 0 0 12 5 1 0 0 1.0 2.0 3.0\n");
  dev().InitDefaults();
  // A marker value: no record in the file belongs to timer 2, so it must survive the load.
  // InitDefaults() has to come first, or it could overwrite the marker.
  dev().timer[2].tdr = 0x1234;
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_TRUE(dev().adc.use);  // first ADC line
  EXPECT_EQ(dev().adc.trigger, 1);  // 9 AND 7
  EXPECT_EQ(dev().adc.sampling, 2);
  EXPECT_FALSE(dev().i2c.i2cUse);  // last I2C line
  // Both addresses lose their lowest bit: 85 is 0x55 and becomes 0x54, 7 becomes 6.
  EXPECT_EQ(dev().i2c.i2cAddress0, 0x54);
  EXPECT_EQ(dev().i2c.i2cAddress1, 0x06);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 20.0);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, 30000.0);
  EXPECT_EQ(dev().timer[2].tdr, 0x1234);  // TMR5 changes nothing
  // A choice that is not in its list falls back to entry 0 instead of being cut to fit. The
  // capture source 7 below goes the same way, while the register value is masked and the duty is
  // limited.
  EXPECT_EQ(dev().timer[1].mode, 0);  // 3 is no choice: Timer
  EXPECT_EQ(dev().timer[1].inputSource, 1);
  EXPECT_EQ(dev().timer[1].captureSource, 0);
  // A number too large for the 16-bit register keeps its low 16 bits: 70000 - 65536 = 4464, which
  // is 0x1170.
  EXPECT_EQ(dev().timer[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(dev().timer[1].dutyPercent, 100.0);
  EXPECT_TRUE(dev().comp[6].use);  // COMP6 is the COMP8 block
  EXPECT_EQ(dev().comp[6].detection, 4);
  EXPECT_EQ(dev().comp[1].detection, 0);
  EXPECT_FALSE(dev().comp[0].use);  // blocks without a line keep their values
  // BOD is on by default, so finding it off shows that the line was read although its tag is not
  // written as "Bod", the way it is saved. The level of -1 in that line becomes 0.
  EXPECT_FALSE(dev().bodEnable);       // lower-case tag
  EXPECT_EQ(dev().bodLevel, 0);
  EXPECT_EQ(dev().wdt.count, 1);  // first WDT line: 256 cut to 0, raised to 1
  EXPECT_FALSE(dev().wdt.reset);
  // 261 is 0x105, and one byte of it is kept, one bit for each pin of port 1.
  EXPECT_EQ(dev().pciEnable, 5);
  EXPECT_TRUE(dev().spi.use);  // a short line changes only what it holds
  // The 5 in the short SPI line is no valid interrupt choice and reads as 0. Fields after it have
  // no value in the line and keep their defaults.
  EXPECT_EQ(dev().spi.interrupt, 0);
  EXPECT_FALSE(dev().spi.master);
  EXPECT_EQ(dev().uart.parity, 0);
  // From a file, 12 data bits fall back to the default of 8. Typed into the grid, the same 12 is
  // limited to 9, as TypedValuesAreLimited shows.
  EXPECT_EQ(dev().uart.dataBits, 8);
  EXPECT_EQ(dev().uart.stopBits, 1);
  EXPECT_EQ(dev().ppgClockSource, 0);
  EXPECT_EQ(dev().ppgCaptureEvent, 0);
  EXPECT_TRUE(dev().ppgPositive);

  // Saving what was read and reading it back gives the same file.
  std::string first = f.SavedText();
  // The defaults wipe what is in memory, so the second save can match the first only through what
  // the file itself holds.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// The mask used on the trigger leaves 7 as it is, yet 7 is no choice either. It needs its own step
// to 0, which the value 9 in the test above, masked to 1, does not reach.
TEST_F(Folvin07Test, AdcTriggerSevenReadsAsNotUsed) {
  WriteWorkFile("ADC 1 0 0 7 0\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().adc.trigger, 0);
}

// ---- Property groups -----------------------------------------------------------------------

TEST_F(Folvin07Test, GroupsAndItemsInOrder) {
  // Bit 3 stands for P13, so with 0x08 the pin change item of that pin must read "Enable" further
  // down. The field is set before f.Load(), as the load fills the grid from it.
  dev().pciEnable = 0x08;
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                               "BOD control", "Buzzer", "Comparator", "Ext. interrupt", "I2C interface",
                                               "PPG (Programmable Pulse Gen.)", "SPI interface", "Timer/Capture/PWM",
                                               "UART interface", "Watch-dog timer"}));
  // Collects the names of the direct children in display order. A missing group gives an empty
  // list, so the comparison fails with a readable message instead of following a null pointer.
  auto names = [&](std::initializer_list<std::string_view> path) {
    std::vector<std::string> out;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) out.push_back(g->GetSubItem(i)->GetName());
    return out;
  };
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer2"}),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "input source", "capture source",
                                      "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(names({"Comparator"}),
            (std::vector<std::string>{"COMP1", "COMP2", "COMP3", "COMP4~5", "COMP6", "COMP7", "COMP8"}));
  EXPECT_EQ(names({"I2C interface"}),
            (std::vector<std::string>{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                      "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(names({"Ext. interrupt"}), (std::vector<std::string>{"INT0", "INT1"}));
  // The choices differ from timer to timer: Timer2 can count CPOUT45, and the capture sources of
  // Timer0 start with CMP1IF. A list shared by all timers would fail here.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->GetOptions(),
            (std::vector<std::string>{"Clock", "EC0", "CPOUT45"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "capture source"})->GetOptions(),
            (std::vector<std::string>{"CMP1IF", "INT0", "INT1"}));
  // The pin change item: on port 1 only, showing its bit.
  EXPECT_EQ(f.Item({"I/O ports", "P1 :", "#13  : P13/MiSo/RxD", "Pin change INT."})->GetValue(), "Enable");
  EXPECT_EQ(names({"I/O ports", "P1 :", "#12  : P12/SS/BUZ"}),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.",
                                      "Comment"}));
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P0 :", "#2   : P00/AN0/CMP1iA", "Pin change INT."}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P3 :", "#18  : P30/CMPXo", "Pin change INT."}), nullptr);
}

TEST_F(Folvin07Test, OutOfRangeValuesShowTheFirstOption) {
  // These values are written past the file reader and the edit limits, so the code that builds the
  // grid has to cope with them by itself.
  dev().clkMode = 7;
  dev().bodLevel = -1;
  dev().wdt.count = 0;
  dev().timer[0].periodMs = 0;
  // The two build steps are called directly, without a project load in between that might put the
  // bad values right first.
  ASSERT_TRUE(dev().BuildClockProperties(&f.grid()));
  ASSERT_TRUE(dev().BuildPeripheralProperties(&f.grid()));
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "2.0");
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (std::vector<std::string>{"Internal RC"}));
  EXPECT_EQ(f.Item({"BOD control", "BOD level"})->GetValue(), "2.2V");
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  // Building the grid corrects the device as well as the display: the count of 0 has become 1 in
  // the field itself.
  EXPECT_EQ(dev().wdt.count, 1);
  // A period of 0 has no reciprocal, so the item shows 1 Hz instead of the result of a division by
  // zero.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"})->GetValue(), "1.000000");
}

// A seven-pin package with INT0, SDA and SCL but no SPI, UART or INT1 pins, used to see which
// groups disappear.
class Folvin07SmallPackage : public Folvin07Test {
 protected:
  Folvin07SmallPackage() : Folvin07Test({"VDD", "P00/INT0", "P01/SDA", "P02/SCL", "P10", "P11", "VSS"}) {}
};

TEST_F(Folvin07SmallPackage, GroupsNeedTheirPins) {
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("SPI interface"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  CGridProperty* ext = f.Item({"Ext. interrupt"});
  ASSERT_NE(ext, nullptr);
  // The count is asserted before the first child is used. INT1 has no pin here, so its item is
  // left out while the group stays for INT0.
  ASSERT_EQ(ext->GetSubItemsCount(), 1);
  EXPECT_EQ(ext->GetSubItem(0)->GetName(), "INT0");
  // Every search runs without its group: a UART from the file still gets its rate.
  dev().uart.use = true;
  f.Refresh();
  EXPECT_TRUE(Has("void UART_init()", L("UBAUD = 0x67;", "baud rate")));
}

// ---- Searches ----------------------------------------------------------------------------------

TEST(Folvin07Search, BitDividerSplit) {
  // The rows take both ends of each prescaler group: indices 0 to 2 use prescaler 3, 3 to 6 use 2,
  // 7 to 9 use 1 and 10 to 17 use 0. The counter is the distance from the start of the group, so
  // index 15 gives 15 - 10 = 5. Indices outside 0 to 17 are first brought to the nearest end, and
  // that index is stored.
  struct Case {
    int index, storedIndex, prescaler, counter;
  } cases[] = {{15, 15, 0, 5}, {-3, 0, 3, 0}, {40, 17, 0, 7}, {0, 0, 3, 0}, {2, 2, 3, 2},
               {3, 3, 2, 0},   {6, 6, 2, 3},  {7, 7, 1, 0},   {9, 9, 1, 2}, {10, 10, 0, 0}};
  for (const Case& c : cases) {
    common::BitDivider b;
    b.periodIndex = c.index;
    b.Split();
    EXPECT_EQ(b.periodIndex, c.storedIndex) << c.index;
    EXPECT_EQ(b.prescalerSelect, c.prescaler) << c.index;
    EXPECT_EQ(b.counterSelect, c.counter) << c.index;
  }
}

TEST_F(Folvin07Test, SearchResultsTable) {
  // The searches are called one at a time at a fixed 16 MHz. As each replaces the request by what
  // it reached, a new request has to be set before the same search is tried again.
  const double fx = 16000000.0;
  // SCL: defaults, a reachable request and one above the fastest SCL.
  dev().BestFitScl(fx);
  // 10 kHz takes 1600 clocks, or 400 units of four. The two counts add up to one less than the
  // units, 399, split as evenly as possible.
  EXPECT_EQ(dev().i2c.i2cHighCount, 200);
  EXPECT_EQ(dev().i2c.i2cLowCount, 199);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, 10000.0);
  // The high time is three clocks longer than four per count: 4 x 200 + 3 = 803 of 1600 clocks,
  // which is 50.1875 %. Taking 200 of 400 units would give 50 % and miss this offset.
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 50.1875);
  dev().i2c.i2cSclFrequency = 1000000.0;
  dev().BestFitScl(fx);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, 1000000.0);
  EXPECT_EQ(dev().i2c.i2cLowCount + dev().i2c.i2cHighCount, 3);
  dev().i2c.i2cSclFrequency = 5000000.0;
  dev().BestFitScl(fx);
  // Both counts at 0 still leave one unit of four clocks, so 16 MHz / 4 = 4 MHz is the fastest
  // SCL, whatever is asked for.
  EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, 4000000.0);
  EXPECT_EQ(dev().i2c.i2cLowCount + dev().i2c.i2cHighCount, 0);

  // Buzzer: 0 Hz is raised to the slowest output.
  dev().BestFitBuzzer(fx);
  // With count, divider and prescaler at their largest values the clock is divided by 2^20: 16 MHz
  // / 1048576 = 15.2587890625 Hz.
  EXPECT_DOUBLE_EQ(dev().buzzer.frequencyHz, 15.2587890625);
  EXPECT_EQ(dev().buzzer.count, 63);
  EXPECT_EQ(dev().buzzer.divider, 3);
  EXPECT_EQ(dev().buzzer.prescaler, 7);

  // SPI: both bounds.
  dev().BestFitSpi(fx);
  // The speed is fx / (2 x (divider + 1)). A request of 0 ends at the largest divider, 16 MHz /
  // 512 = 31250 Hz. The 8 MHz asked for next would need divider 0, but the search stops at 2,
  // hence fx / 6.
  EXPECT_EQ(dev().spi.divider, 255);
  EXPECT_DOUBLE_EQ(dev().spi.speedHz, 31250.0);
  dev().spi.speedHz = 8000000.0;
  dev().BestFitSpi(fx);
  EXPECT_EQ(dev().spi.divider, 2);
  EXPECT_DOUBLE_EQ(dev().spi.speedHz, fx / 6);

  // UART: the normal rate wins the tie with the double-speed one.
  dev().BestFitBaud(fx);
  // Normal speed gives 16 MHz / (16 x 104) and double speed 16 MHz / (8 x 208), both 9615.38 baud.
  // Keeping the normal rate on such a tie makes the register values predictable.
  EXPECT_EQ(dev().uart.doubleSpeed, 0);
  EXPECT_EQ(dev().uart.baudValue, 103);
  EXPECT_NEAR(dev().uart.baud, 9615.384615, 1e-6);
  dev().uart.sync = true;
  dev().uart.doubleSpeed = 1;
  dev().uart.baud = 1e9;
  dev().BestFitBaud(fx);
  // In synchronous mode the rate is fx / (2 x (value + 1)) and the value does not go below 1, so
  // 16 MHz / 4 = 4 MHz is the limit. The double-speed flag set before the call is cleared, as it
  // has no part in this mode.
  EXPECT_EQ(dev().uart.baudValue, 1);
  EXPECT_DOUBLE_EQ(dev().uart.baud, 4000000.0);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);

  // PPG: a time of 0 is one tick; a time far beyond the register stays in range.
  dev().ppgPeriodMaxMs = 1e30;
  dev().ppgDutyMs = -4.0;
  dev().BestFitPpg(fx);
  // The registers hold the number of ticks less one: one tick is stored as 0 and the longest time,
  // 65536 ticks, as 65535. At 16 MHz a tick is 0.0000625 ms.
  EXPECT_EQ(dev().ppgPeriodCount, 0);
  EXPECT_DOUBLE_EQ(dev().ppgPeriodMs, 0.0000625);
  EXPECT_EQ(dev().ppgDutyCount, 0);
  EXPECT_EQ(dev().ppgPeriodMaxCount, 65535);
  EXPECT_DOUBLE_EQ(dev().ppgPeriodMaxMs, 0.0000625 * 65536);
  // Index 7 divides the clock by 2048, which makes a tick 0.128 ms. The time written back is then
  // 1.024 ms, not the 1 ms requested.
  dev().ppgClockSource = 7;
  dev().ppgPeriodMs = 1.0;
  dev().BestFitPpg(fx);
  EXPECT_EQ(dev().ppgPeriodCount, 7);  // 1 ms / 0.128 ms = 7.8 ticks -> 8
  EXPECT_DOUBLE_EQ(dev().ppgPeriodMs, 1.024);
}

// A period is the prescaler times (count + 1) clocks, with at least 4 counts. That minimum is why
// 32 clocks end at 8 x 4 when the prescalers are tried upwards: 16 x 2 would be exact too but is
// too short.
TEST(Folvin07Search, TimerTable) {
  // The pwm flag turns the order of trying round. Of equally good fits the last one tried is kept,
  // so PWM ends at the smallest prescaler and the finest duty steps, the other functions at the
  // largest.
  struct Case {
    double fx, ms;
    bool pwm;
    int prescalerIndex, periodCount;
    double achievedMs;
  } cases[] = {
      {16e6, 1.0, false, 4, 249, 1.0},        // exact with 1, 4, 8, 16, 64: the last tried wins
      {16e6, 1.0, true, 0, 15999, 1.0},       // PWM tries 2048 down: the smallest wins
      {16e6, 0.002, false, 2, 3, 0.002},      // 32 ticks as 8 x 4
      {16e6, 0.002, true, 0, 31, 0.002},      // 32 ticks as 1 x 32
      {16e6, 0.0, false, 0, 3, 0.00025},      // lower bound: 4 ticks
      {16e6, 1e9, false, 7, 65535, 8388.608},  // upper bound: 2048 x 65536
      {2e6, 100.0, false, 4, 3124, 100.0},
      {2e6, 100.0, true, 1, 49999, 100.0},
      {8e6, 0.0013, false, 0, 9, 0.00125},    // 10.4 ticks -> 10
  };
  for (const Case& c : cases) {
    common::PrescaledTimerFit r = common::FitEightStepTimer(c.fx, c.ms, c.pwm, 50.0);
    EXPECT_EQ(r.prescalerIndex, c.prescalerIndex) << c.fx << " " << c.ms << " " << c.pwm;
    EXPECT_EQ(r.count, c.periodCount) << c.fx << " " << c.ms << " " << c.pwm;
    // The tolerance grows with the period, because the table runs from 0.00025 ms to over 8000 ms
    // and one fixed limit would be too loose at one end or too tight at the other.
    EXPECT_NEAR(r.periodMs, c.achievedMs, 1e-9 * c.achievedMs) << c.fx << " " << c.ms;
  }
  // A duty above 100 % is 100 %: the largest duty register, one below the period count.
  common::PrescaledTimerFit r = common::FitEightStepTimer(16e6, 1.0, true, 150.0);
  // With 16000 ticks the period count is 15999 and the duty count 15998, so the output is active
  // for 15999 of 16000 ticks. The duty reported is that fraction, a little under 100 %.
  EXPECT_EQ(r.dutyCount, r.count - 1);
  EXPECT_DOUBLE_EQ(r.dutyPercent, 100.0 * 15999 / 16000);
}

// The quick clock search against trying every candidate, on this device's prescalers in both
// orders, at every RC clock, on random, exactly reachable and half-way requests.
TEST(Folvin07Search, QuickTimerSearchMatchesTryingEveryCount) {
  // The seed is fixed, so a failure comes back on the next run. Another standard library may still
  // draw other values, since the distributions are not specified bit for bit.
  std::mt19937 rng(1007);
  // The exponent is drawn, not the time, so short and long periods are equally well covered. The
  // range starts at 0.00001 ms, below the four-clock minimum, and goes up to about 31600 ms,
  // beyond the longest period at 16 MHz.
  std::uniform_real_distribution<double> logMs(-5.0, 4.5);
  std::uniform_int_distribution<int> counts(4, 65536), prescaler(0, 7);
  for (double fx : {2e6, 4e6, 8e6, 16e6}) {
    for (int i = 0; i < 60; ++i) {
      double ms = std::pow(10.0, logMs(rng));
      const double p = common::kEightStepPrescalers[prescaler(rng)];
      if (i % 3 == 1) ms = p * counts(rng) / fx * 1000;
      // Half a clock more than an exact period. With prescaler 1 that is the middle between two
      // counts, where a difference in rounding between the two searches would show.
      if (i % 3 == 2) ms = (p * counts(rng) + 0.5) / fx * 1000;
      for (bool pwm : {false, true}) {
        common::ClockFit a = common::FitClock(fx, ms, common::kEightStepPrescalers, pwm, 4, 65536);
        common::ClockFit b = common::FitClockBrute(fx, ms, common::kEightStepPrescalers, pwm, 4, 65536);
        // The choice itself is compared, not just the error, so the quick search must also settle
        // ties as the full search does, in both orders.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << pwm;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms << " " << pwm;
      }
    }
  }
}

// The buzzer search settles: searching again from what it achieved gives the same registers.
TEST(Folvin07Search, BuzzerRegistersStayPut) {
  for (double fx : {2e6, 4e6, 8e6, 16e6}) {
    // Multiplying gives steps of equal ratio, about 3 %, so low notes are tested as closely as
    // high ones. At 16 MHz the sweep starts below the slowest output and so covers the lower limit
    // too.
    for (double hz = 1.0; hz < fx / 10; hz *= 1.031) {
      auto pass = [fx](double f) { return common::FitBuzzerPair(fx, f, 8); };
      common::BuzzerPairFit a = common::SettleOnAchieved(pass, hz);
      common::BuzzerPairFit b = common::SettleOnAchieved(pass, a.frequency);
      ASSERT_EQ(a.clockIndex, b.clockIndex) << fx << " " << hz;
      ASSERT_EQ(a.countHigh, b.countHigh) << fx << " " << hz;
      ASSERT_EQ(a.count, b.count) << fx << " " << hz;
      // Compared without a tolerance on purpose: the frequency is written back as the next
      // request, and even a tiny change could add up over repeated refreshes.
      ASSERT_EQ(a.frequency, b.frequency);
    }
  }
}

// The written-back SCL duty finds its own counts again (2 MHz, 10 kHz, 0 % would otherwise climb
// to 25.5 % over twelve refreshes).
TEST_F(Folvin07Test, SclDutyDoesNotDrift) {
  // Index 0 is the 2 MHz clock. At 10 kHz that leaves 200 clocks per SCL period, few enough for
  // the fixed three clocks of high time to weigh visibly.
  dev().clkMode = 0;
  dev().i2c.i2cHighDuty = 0.0;
  f.Load();
  const double first = dev().i2c.i2cHighDuty;
  const int high = dev().i2c.i2cHighCount;
  // The high count is 0, and the three clocks that remain are 3 / 200 = 1.5 %. This becomes the
  // request for the refreshes below, which must lead back to count 0.
  EXPECT_DOUBLE_EQ(first, 1.5);
  for (int i = 0; i < 12; ++i) f.Refresh();
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, first);
  EXPECT_EQ(dev().i2c.i2cHighCount, high);
}

// ---- Edits ---------------------------------------------------------------------------------

TEST_F(Folvin07Test, SerialBlockFunctionsExcludeEachOther) {
  f.Load();
  // Set directly so that two blocks are on at once; enabling them through the grid would run the
  // exclusion under test. The I2C edit then has to switch both off.
  dev().uart.use = true;
  dev().spi.use = true;
  f.Edit({"I2C interface", "Use or not"}, "Use");
  EXPECT_TRUE(dev().i2c.i2cUse);
  EXPECT_FALSE(dev().uart.use);
  EXPECT_FALSE(dev().spi.use);
  EXPECT_TRUE(HasWarning("UART is disabled"));
  EXPECT_TRUE(HasWarning("SPI is disabled"));
  // The items of the blocks switched off must follow too, or the grid would go on showing "Use"
  // for a block that generates no code.
  EXPECT_EQ(f.Item({"UART interface", "Use or not"})->GetValue(), "Not use");
  EXPECT_EQ(f.Item({"SPI interface", "Use or not"})->GetValue(), "Not use");
  f.Edit({"UART interface", "Use or not"}, "Use");
  EXPECT_FALSE(dev().i2c.i2cUse);
  EXPECT_TRUE(HasWarning("I2C is disabled"));
  EXPECT_EQ(f.Item({"I2C interface", "Use or not"})->GetValue(), "Not use");
  f.Edit({"UART interface", "Use or not"}, "Not use");
  EXPECT_FALSE(dev().uart.use);
}

TEST_F(Folvin07Test, TypedValuesAreLimited) {
  f.Load();
  // The rows run in order on one device and some build on the row before: "zz" is no number and
  // leaves the 0xFE from "1FF". stored is a function so that the field is read after the edit,
  // while expected is worked out when the table is built, which keeps the baud rate from before
  // "abc".
  struct Case {
    std::initializer_list<std::string_view> path;
    const char* typed;
    std::function<double()> stored;
    double expected;
  } cases[] = {
      {{"I2C interface", "Address 0 (even only)"}, "0x55", [&] { return dev().i2c.i2cAddress0; }, 0x54},
      {{"I2C interface", "Address 1 (even only)"}, "1FF", [&] { return dev().i2c.i2cAddress1; }, 0xFE},
      {{"I2C interface", "Address 1 (even only)"}, "zz", [&] { return dev().i2c.i2cAddress1; }, 0xFE},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0", [&] { return dev().wdt.count; }, 1},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1A", [&] { return dev().wdt.count; }, 0x1A},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "100", [&] { return dev().wdt.count; }, 1},
      {{"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "12345", [&] { return dev().timer[1].tdr; }, 0x2345},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "-5", [&] { return dev().timer[1].dutyPercent; }, 0},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "nan", [&] { return dev().timer[1].dutyPercent; }, 0},
      {{"UART interface", "Data bit count"}, "12", [&] { return dev().uart.dataBits; }, 9},
      {{"UART interface", "Baudrate"}, "abc", [&] { return dev().uart.baud; }, dev().uart.baud},
  };
  for (const Case& c : cases) {
    f.Edit(c.path, c.typed);
    EXPECT_EQ(c.stored(), c.expected) << c.typed;
  }
  // Master mode comes first, as the SCLK items are hidden for a slave. The period is then 160
  // clocks, so the two ends of the duty range are 3 / 160 = 1.875 % and 159 / 160 = 99.375 %.
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");  // 40 x 4 clocks: the counts add up to 39
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "-5");       // stored as 0
  EXPECT_EQ(dev().i2c.i2cHighCount, 0);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 1.875);
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "250");  // stored as 100
  EXPECT_EQ(dev().i2c.i2cHighCount, 39);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 99.375);
  // A frequency of 0 is a period of about 1e11 ms, which the search lowers to its longest.
  Timer(2, "Frequency (Hz)", "0");
  // Frequency and period are two views of one stored value, periodMs, so an edit of the frequency
  // is checked there. The result is 2048 x 65536 clocks at 16 MHz.
  EXPECT_DOUBLE_EQ(dev().timer[2].periodMs, 8388.608);
  EXPECT_EQ(dev().timer[2].count, 65535);
  EXPECT_EQ(dev().timer[2].prescalerIndex, 7);
  // PPG times of 0 or less are one tick.
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period (ms)"}, "0");
  EXPECT_DOUBLE_EQ(dev().ppgPeriodMs, 0.0000625);
}

TEST_F(Folvin07Test, PinEditsAndComment) {
  f.Load();
  const char* pin = "#12  : P12/SS/BUZ";
  f.Edit({"I/O ports", "P1 :", pin, "Comment"}, "buzzer");
  f.Edit({"I/O ports", "P1 :", pin, "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(12)->comment, "buzzer");
  EXPECT_EQ(f.Item({"I/O ports", "P1 :", pin, "Comment"})->GetValue(), "buzzer");
  f.Edit({"I/O ports", "P1 :", pin, "Pin change INT."}, "Enable");
  EXPECT_EQ(dev().pciEnable, 0x04);
  // P16 is bit 6. It is switched on while P12 is still set, so the next edit shows that disabling
  // P12 clears bit 2 alone and leaves 0x40.
  f.Edit({"I/O ports", "P1 :", "#16  : P16/T2o", "Pin change INT."}, "Enable");
  f.Edit({"I/O ports", "P1 :", pin, "Pin change INT."}, "Disable");
  EXPECT_EQ(dev().pciEnable, 0x40);
}

TEST_F(Folvin07Test, TimerItemsFollowTheFunction) {
  f.Load();
  auto shown = [&](const char* item) { return f.Item({"Timer/Capture/PWM", "Timer0", item})->IsVisible(); };
  EXPECT_TRUE(shown("input source"));
  EXPECT_FALSE(shown("capture source"));
  EXPECT_TRUE(shown("Period (ms)"));
  EXPECT_FALSE(shown("TDR (CDR)"));
  EXPECT_FALSE(shown("PWM duty (%)"));
  // Pulses from a pin have no known rate, so a period in ms cannot be worked out. The register
  // value is offered for typing instead.
  Timer(0, "input source", "EC0");
  EXPECT_FALSE(shown("Period (ms)"));
  EXPECT_FALSE(shown("Frequency (Hz)"));
  EXPECT_TRUE(shown("TDR (CDR)"));
  // EC0 is still the stored input source here, yet the period is back, both for PWM and for
  // Capture below. The external input matters to the plain timer function alone.
  Timer(0, "Function", "PWM");
  EXPECT_FALSE(shown("input source"));
  EXPECT_FALSE(shown("capture source"));
  EXPECT_TRUE(shown("PWM polarity"));
  EXPECT_TRUE(shown("PWM duty (%)"));
  EXPECT_TRUE(shown("Period (ms)"));
  Timer(0, "Function", "Capture");
  EXPECT_TRUE(shown("capture source"));
  EXPECT_TRUE(shown("Period (ms)"));
  EXPECT_FALSE(shown("TDR (CDR)"));
}

TEST_F(Folvin07Test, ModeDependentItems) {
  f.Load();
  // The pointer is kept across the edits, so the test also relies on the item staying the same
  // object while its options are replaced.
  CGridProperty* period = f.Item({"Basic interval timer", "Period"});
  EXPECT_EQ(period->GetOptions().front(), "0.00025ms");
  EXPECT_EQ(period->GetValue(), "8.19200ms");  // 2^15 x 0.25 us
  f.Edit({"Basic interval timer", "Trigger"}, "fWDTRC");
  // The list is now counted from the slower clock, with a first step of 0.0625 ms. The last entry
  // is 2^17 of these steps, 8192 ms.
  EXPECT_EQ(period->GetOptions().front(), "0.06250ms");
  EXPECT_EQ(period->GetOptions().back(), "8192.00000ms");
  f.Edit({"Basic interval timer", "Period"}, "0.12500ms");
  EXPECT_EQ(dev().bit.periodIndex, 1);

  EXPECT_TRUE(f.Item({"BOD control", "BOD level"})->IsEnabled());
  f.Edit({"BOD control", "BOD"}, "Disable");
  // The BOD items are greyed out but stay in view, unlike the items of the other blocks below,
  // which are hidden when the mode has no use for them.
  EXPECT_FALSE(f.Item({"BOD control", "BOD level"})->IsEnabled());
  EXPECT_FALSE(f.Item({"BOD control", "BOD Action"})->IsEnabled());

  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());

  EXPECT_FALSE(f.Item({"PPG (Programmable Pulse Gen.)", "Capture Event"})->IsVisible());
  f.Edit({"PPG (Programmable Pulse Gen.)", "Capture mode"}, "Yes");
  EXPECT_TRUE(f.Item({"PPG (Programmable Pulse Gen.)", "Capture Event"})->IsVisible());

  EXPECT_FALSE(f.Item({"SPI interface", "Speed (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "2pin in master mode"})->IsVisible());
  f.Edit({"SPI interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "Speed (Hz)"})->IsVisible());
  // The request was 0, so what appears is the slowest speed the search could reach at 16 MHz.
  EXPECT_EQ(f.Item({"SPI interface", "Speed (Hz)"})->GetValue(), "31250.000000");
}

// ---- Generated code --------------------------------------------------------------------------

TEST_F(Folvin07Test, FreshProjectCode) {
  f.Load();
  const auto port = Body("void port_init()");
  // These rows are looked up one by one, which leaves their order open. The clock function below
  // is compared as a whole, so there a moved or additional line fails.
  for (const std::string& line :
       {L("P0IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"), L("P3DB = 0x00;", "debounce"),
        L("P3   = 0x00;", "port initial value"), C("Set port functions"),
        L("//PSR0 = 0x??;", "Debounce for /Reset & port"), L("PSR2 = 0x00;", "P3x, p0x"),
        L("PSR3 = 0x00;", "P3x, P0x")})
    EXPECT_NE(std::find(port.begin(), port.end(), line), port.end()) << line;
  EXPECT_EQ(std::find(port.begin(), port.end(), L("P2IO = 0xFF;", "direction")), port.end());
  EXPECT_EQ(std::find(port.begin(), port.end(), C("Set pin change interrupt")), port.end());
  EXPECT_EQ(Body("void clock_init()"),
            (std::vector<std::string>{C("internal RC clock (16.000000MHz)"), C("You have to care SCCR register."),
                                      C("  bit7     : 1=WDTRCON"), C("  bit6,4,2 : N.C., fixed to 0"),
                                      C("  bit3   : OSC noise filter"), C("  bit1~0   : system clock selector"),
                                      L("SCCR = 0x20;", "set clock")}));
  // Only the two functions that are always written.
  const std::string text = f.Text(SECTION_PERIPHERALS);
  // BOD is enabled by default, and still no BOD_init() is written for untouched settings.
  // SystemBlocksCode shows that disabling it does produce the function.
  EXPECT_EQ(text.find("BOD_init"), std::string::npos);
  EXPECT_EQ(text.find("Timer0_init"), std::string::npos);
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Folvin07Test, PortsFunctionsAndPinChange) {
  f.Load();
  // Bit 2 is cleared for the direction, 0xFF becoming 0xFB, and set for the pull-up, giving 0x04.
  // The three functions selected next appear as three set bits, two in PSR2 and one in PSR3.
  dev().GetPin(12)->direction = 0;
  dev().GetPin(12)->pullUp = 1;
  Select("AN3");
  Select("CMPXo");
  Select("CMP1iB");
  dev().pciEnable = 0x05;
  f.Refresh();
  EXPECT_TRUE(Has("void port_init()", L("P1IO = 0xFB;", "direction")));
  EXPECT_TRUE(Has("void port_init()", L("P1PU = 0x04;", "pullup")));
  EXPECT_TRUE(Has("void port_init()", L("PSR2 = 0x88;", "P3x, p0x")));
  EXPECT_TRUE(Has("void port_init()", L("PSR3 = 0x04;", "P3x, P0x")));
  auto body = Body("void port_init()");
  // Needed before end() - 4 below, which would point in front of a shorter body.
  ASSERT_GE(body.size(), 4u);
  EXPECT_EQ(std::vector<std::string>(body.end() - 4, body.end()),
            (std::vector<std::string>{"", C("Set pin change interrupt"), L("PCI = 0x05;", "enable PCI port"),
                                      L("IE |= 0x04;", "enable PCI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 2"));
}

TEST_F(Folvin07Test, SystemBlocksCode) {
  f.Load();
  f.Edit({"BOD control", "BOD"}, "Disable");
  EXPECT_EQ(Body("void BOD_init()"), (std::vector<std::string>{C("initialize BOD (Brown out detector)"),
                                                               L("BODR = 0x00;", "Set BODR")}));
  f.Edit({"BOD control", "BOD"}, "Enable");
  f.Edit({"BOD control", "BOD Action"}, "Interrupt");
  f.Edit({"BOD control", "BOD level"}, "3.5V");
  EXPECT_TRUE(Has("void BOD_init()", L("BODR = 0x45;", "Set BODR")));
  // Vector and enable bit belong together: vector n is bit n mod 6 of enable register n / 6,
  // counting IE as register 0. Vector 22 is bit 4 of IE3, or 0x10; PCI, vector 2, is bit 2 of IE.
  // Changing one side means changing the other.
  EXPECT_TRUE(Has("void BOD_init()", L("IE3 |= 0x10;", "Enable BOD interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BOD() interrupt 22"));

  f.Edit({"A/D convertor", "Use or not"}, "Use");
  EXPECT_TRUE(Has("void ADC_init()", L("ADCM1 = 0x00;", "trigger source, alignment, frequency")));
  // With the default alignment the 12-bit result sits at the upper end of the 16 bits and has to
  // be shifted down by four. After the change to 0x0NNN the complete body below has no such line.
  EXPECT_TRUE(Has("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  f.Edit({"A/D convertor", "External trigger"}, "Timer0 interrupt");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  Select("AVref");
  f.Refresh();
  EXPECT_EQ(Body("void ADC_init()"),
            (std::vector<std::string>{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
                                      L("ADCM1 = 0xC6;", "trigger source, alignment, frequency"),
                                      L("IE3 |= 0x02;", "enable ADC interrupt")}));
  EXPECT_EQ(Body("unsigned int ADC_read()"),
            (std::vector<std::string>{C("read A/D convertor"), S("unsigned int adcVal;"), "\t",
                                      L("while(!(ADCM & 0x10));", "wait ADC busy"),
                                      L("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), L("ADCM &= ~0x40;", "stop ADC"),
                                      S("return\tadcVal;")}));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Trigger"}, "fWDTRC");
  // Selecting fWDTRC adds the line that turns that oscillator on, before the timer is set up. The
  // period is 2^15 x 0.0625 ms = 2048 ms, and the low three bits of BCCR hold the counter value 5
  // of index 15.
  EXPECT_EQ(Body("void BIT_init()"),
            (std::vector<std::string>{C("initialize Basic interval timer"), C("Trigger source : fWDTRC"),
                                      C("Period : 2048.00000ms"), L("SCCR |= 0x80;", "WDTRC ON"),
                                      L("BCCR = 0x15;", "setting")}));

  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "1000");
  Select("BUZ");
  f.Refresh();
  auto buz = Body("void BUZ_init()");
  ASSERT_EQ(buz.size(), 4u);
  // The expected lines are built from the device fields, because 1000 Hz may not be reached
  // exactly. This checks how the fields are packed, not the search: the prescaler starts at bit 1,
  // leaving bit 0 for BUZ_OnOff(), and the divider sits above the six count bits.
  EXPECT_EQ(buz[1], C(Fmt("Frequency (Hz) = %lf", dev().buzzer.frequencyHz)));
  EXPECT_EQ(buz[2], L(Fmt("BUZCR = 0x%02X;", 0x80 | dev().buzzer.prescaler * 2), "clock source"));
  EXPECT_EQ(buz[3], L(Fmt("BUZDR = 0x%02X;", dev().buzzer.count | dev().buzzer.divider << 6), "count value"));
  EXPECT_TRUE(Has("void BUZ_OnOff(unsigned char On)", L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")));
}

TEST_F(Folvin07Test, ComparatorAndExternalInterruptCode) {
  f.Load();
  f.Edit({"Comparator", "COMP4~5", "Use or not"}, "Use");
  f.Edit({"Comparator", "COMP4~5", "Detection"}, "edge BOTH");
  f.Edit({"Comparator", "COMP4~5", "Interrupt"}, "Enable");
  // The whole body fixes the order: flags are cleared before the interrupt is enabled, and CIENAB
  // comes last. COMP4~5 has bit 6 in these registers and COMP2 has bit 0, so the bits do not
  // follow the order in the grid.
  EXPECT_EQ(Body("void COMP_init()"),
            (std::vector<std::string>{C("initialize Comparator interrupt"), L("CIEDGE = 0x40;", "level / edge"),
                                      L("CIPOLA = 0x00;", "polarity"), L("CIBOTH = 0x40;", "both polarity"),
                                      L("CIFLAG = 0x00;", "clear all flags"), L("IE1 |= 0x08;", "INT. 1,4&5,6,8"),
                                      L("CIENAB = 0x40;", "enable INT.")}));
  EXPECT_TRUE(HasRoutine("void INT_Comp4_5() interrupt 9"));
  f.Edit({"Comparator", "COMP2", "Use or not"}, "Use");
  f.Edit({"Comparator", "COMP2", "Interrupt"}, "Enable");
  f.Edit({"Comparator", "COMP2", "Detection"}, "level LOW");
  // The comparators are split over two enable registers: COMP2 belongs to IE, whereas COMP4~5
  // above used IE1.
  EXPECT_TRUE(Has("void COMP_init()", L("IE |= 0x08;", "INT. 2,3,7")));
  EXPECT_TRUE(Has("void COMP_init()", L("CIPOLA = 0x01;", "polarity")));
  EXPECT_TRUE(Has("void COMP_init()", L("CIENAB = 0x41;", "enable INT.")));

  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT1", "Detection"}, "level LOW");
  // A missing pin selection gives a warning but does not hold back the code, which is checked
  // right after it.
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT1"));
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPOLA = 0x02;", "polarity")));
  EXPECT_TRUE(Has("void ExINT_init()", L("EIENAB = 0x02;", "enable INT pin")));
  // Use alone sets the pin enable in EIENAB. The IE bit and the routine come with the separate
  // interrupt setting.
  f.Edit({"Ext. interrupt", "INT1", "Interrupt"}, "Enable");
  EXPECT_TRUE(Has("void ExINT_init()", L("IE |= 0x02;", "INT. 1,0")));
  EXPECT_TRUE(HasRoutine("void INT_Ext1() interrupt 1"));
}

TEST_F(Folvin07Test, SerialCode) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  // The comment shows the achieved rate, 9615, not the 9600 requested, and 0x67 is 103, the value
  // from the search table. With 8 data bits the body has no lines about a ninth bit; they appear
  // below as commented-out hints once 9 is chosen.
  EXPECT_EQ(Body("void UART_init()"),
            (std::vector<std::string>{C("initialize UART interface"), C("UART : ASync. 9615bps N 8 1"),
                                      L("UCTRL2 = 0x02;", "activate USI"),
                                      L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"),
                                      L("UCTRL2 |= 0x0C;", "interrupt, speed"), L("UCTRL3 = 0x00;", "stop bit"),
                                      L("UBAUD = 0x67;", "baud rate")}));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TxD"));
  EXPECT_EQ(Body("unsigned char UART_read()"),
            (std::vector<std::string>{S("unsigned char dat;"), "\t", L("while(!(USTAT & 0x20));", "wait"),
                                      L("dat = UDATA;", "read"), S("return\tdat;")}));
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Even");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL1 = 0x2E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL2 |= 0xEC;", "interrupt, speed")));
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL3 = 0x04;", "stop bit")));
  EXPECT_TRUE(Has("void UART_init()", L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Has("void UART_init()", L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(HasRoutine("void INT_USART_Rx() interrupt 12"));
  EXPECT_TRUE(HasRoutine("void INT_USART_Tx() interrupt 13"));
  // Normal speed ends at 16 MHz / 16 = 1 Mbaud, so 2 Mbaud needs the divider by 8. The flag shows
  // as bit 0 of UCTRL2, turning 0xEC into 0xED.
  f.Edit({"UART interface", "Baudrate"}, "2000000");  // only the double-speed divider reaches it
  EXPECT_EQ(dev().uart.doubleSpeed, 1);
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL2 |= 0xED;", "interrupt, speed")));

  // This also switches the UART off, since both use the same block, and the SPI edit further down
  // does the same to I2C.
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Address 0 (even only)"}, "54");
  EXPECT_EQ(Body("void I2C_init()"),
            (std::vector<std::string>{C("initialize I2C interface"), L("UCTRL2 = 0x02;", "activate USI"), C("Slave"),
                                      L("I2CSAR = 0x54;", "I2C address 0"), L("I2CSAR1 = 0x00;", "I2C address 1"),
                                      L("I2CMR = 0x48;", "setting")}));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  // Both pins are needed before the warning goes away, and the refresh is needed for the selection
  // to be seen.
  Select("SDA");
  Select("SCL");
  f.Refresh();
  EXPECT_EQ(Body("void I2C_init()"),
            (std::vector<std::string>{C("initialize I2C interface"), L("UCTRL2 = 0x02;", "activate USI"),
                                      C("Master : Frequency(Hz) = 10000.000000"), C("High duty = 50.187500(%)"),
                                      L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"),
                                      L("I2CMR = 0x5C;", "setting"), L("IE1 |= 0x20;", "Enable I2C interrupt")}));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));

  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Mode"}, "Master");
  f.Edit({"SPI interface", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "Leading/Trailing edge"}, "Sample(F), Setup(R)");
  f.Edit({"SPI interface", "Interrupt"}, "use Rx");
  EXPECT_EQ(Body("void SPI_init()"),
            (std::vector<std::string>{C("initialize SPI interface"), L("UCTRL2 = 0x02;", "activate USI"),
                                      L("UCTRL2 |= 0xAC;", "interrupt"), L("UCTRL1 = 0xC5;", "bit order, edge"),
                                      L("UCTRL3 |= 0x80;", "SCLK, SS control"), L("UBAUD = 0xFF;", "communication speed"),
                                      L("IE2 |= 0x01;", "enable SPI Rx interrupt")}));
  EXPECT_TRUE(HasWarning("SPI : Select pin function as MiSo"));
  // The SS pin is off, so no pin is asked for. Once it is enabled below, the same warning must
  // appear.
  EXPECT_FALSE(HasWarning("SPI : Select pin function as SS"));
  f.Edit({"SPI interface", "SS pin"}, "Enable");
  f.Edit({"SPI interface", "Interrupt"}, "use Rx, Tx");
  EXPECT_TRUE(HasWarning("SPI : Select pin function as SS"));
  EXPECT_TRUE(Has("void SPI_init()", L("UCTRL2 |= 0xEC;", "interrupt")));
  EXPECT_TRUE(Has("void SPI_init()", L("UCTRL3 |= 0x90;", "SCLK, SS control")));
  EXPECT_TRUE(Has("void SPI_init()", L("IE2 |= 0x02;", "enable SPI Tx interrupt")));
}

TEST_F(Folvin07Test, TimerCode) {
  f.Load();
  Timer(0, "Use or not", "Use");
  // 1 ms is 16000 clocks, found as 64 x 250, so the registers hold 249, or 0x00F9. The line that
  // clears the counter comes after all settings are written.
  EXPECT_EQ(Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C("16bit timer, period = 1.000000mS"),
                                      L("T0CR = 0x92;", "timer setting"), L("T0DRH = 0x00;", "period count High"),
                                      L("T0DRL = 0xF9;", "period count Low"), L("T0CR1 = 0x00;", "port setting"),
                                      L("T0CR |= 0x01;", "clear counter")}));
  Timer(1, "Use or not", "Use");
  Timer(1, "input source", "EC1");
  // Typed as hexadecimal and split into 0x12 and 0x34. With an external input no period is
  // searched, and the value goes to the registers as it is.
  Timer(1, "TDR (CDR)", "1234");
  EXPECT_TRUE(Has("void Timer1_init()", C("16bit timer, use T1EC1")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1DRH = 0x12;", "period count High")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1DRL = 0x34;", "period count Low")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1CR1 = 0x0C;", "port setting")));
  Select("T1o");
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", L("T1CR1 = 0x0E;", "port setting")));

  Timer(2, "Use or not", "Use");
  Timer(2, "Function", "Capture");
  Timer(2, "capture source", "CMP45IF");
  EXPECT_TRUE(Has("void Timer2_init()", L("T2CR1 = 0x20;", "port setting")));
  EXPECT_TRUE(Has("void Timer2_init()", L("T2CR = 0xB2;", "capture setting")));

  Timer(3, "Use or not", "Use");
  Timer(3, "Interrupt", "Enable");
  Timer(3, "Function", "PWM");
  Timer(3, "PWM polarity", "High first");
  Timer(3, "PWM duty (%)", "25");
  // PWM uses prescaler 1, so the period is 16000 ticks, stored as 15999 = 0x3E7F. A quarter of
  // that is 4000 ticks, stored as 3999 = 0x0F9F.
  EXPECT_EQ(Body("void Timer3_init()"),
            (std::vector<std::string>{C("initialize Timer3"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                                      C("    PWM duty = 25.000000%"), L("T3CR = 0xC2;", "PWM setting"),
                                      L("PWM3PRH = 0x3E;", "period count High"), L("PWM3PRL = 0x7F;", "period count Low"),
                                      L("PWM3DRH = 0x0F;", "duty count High"), L("PWM3DRL = 0x9F;", "duty count Low"),
                                      L("T3CR1 = 0x01;", "port setting"), L("T3CR |= 0x01;", "clear counter"),
                                      L("IE2 |= 0x20;", "Enable Timer3 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer3() interrupt 17"));

  // A function set outside the list (never read so from a file) writes no mode rows.
  dev().timer[3].mode = 3;
  f.Refresh();
  EXPECT_EQ(Body("void Timer3_init()"),
            (std::vector<std::string>{C("initialize Timer3"), L("T3CR |= 0x01;", "clear counter"),
                                      L("IE2 |= 0x20;", "Enable Timer3 interrupt")}));
}

TEST_F(Folvin07Test, WatchdogAndPpgCode) {
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  EXPECT_TRUE(Has("void WDT_init()", L("IE3 |= 0x04;", "Enable WDT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 20"));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Trigger"}, "BIT clock");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "80");
  // With the action set to Reset, the interrupt enable line seen before is gone. The function ends
  // by calling WDT_clear(), so that function has to be generated along with it.
  EXPECT_EQ(Body("void WDT_init()"),
            (std::vector<std::string>{C("initialize Watch-dog timer"), L("WDTR = 0x80;", "period"),
                                      L("WDTMR = 0xD0;", "setting"), S("WDT_clear();")}));
  EXPECT_EQ(Body("void WDT_clear()"), (std::vector<std::string>{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));

  f.Edit({"PPG (Programmable Pulse Gen.)", "Use or not"}, "Use");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Capture mode"}, "Yes");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Capture Event"}, "CMP7 INT. flag");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Polarity"}, "Positive");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Clock source"}, "fx/16");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period (ms)"}, "1");
  f.Edit({"PPG (Programmable Pulse Gen.)", "INT. : ATP"}, "Enable");
  Select("PPGo");
  f.Refresh();
  // fx / 16 is 1 MHz, a tick of 0.001 ms. The period of 1 ms is 1000 ticks, stored as 999 =
  // 0x03E7. Duty and maximum were never set and become one tick, stored as 0. Each high byte is
  // written before its low byte.
  EXPECT_EQ(Body("void PPG_init()"),
            (std::vector<std::string>{C("initialize PPG interface"), C("PPG clock = fx / 16"), S("PPGCR = 0xAC;"),
                                      S("PPGCR1 = 0x23;"), L("//PPGCR2 = 0xXX;", "set output masking"),
                                      S("PPGPWMDH = 0x00;"), L("PPGPWMDL = 0x00;", "duty = 0.001000ms"),
                                      S("PPGPWMPH = 0x03;"), L("PPGPWMPL = 0xE7;", "period = 1.000000ms"),
                                      S("PPGPMXH = 0x00;"), L("PPGPMXL = 0x00;", "period Max. = 0.001000ms"),
                                      L("IE1 |= 0x10;", "Enable ATP interrupt"), "",
                                      C("TODO : do yourself, set another SFRs")}));
  EXPECT_TRUE(HasRoutine("void INT_ATP() interrupt 10"));
}

// ---- Idempotence ------------------------------------------------------------------------------

TEST_F(Folvin07Test, RefreshAndReopenChangeNothing) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  // Values like these cannot be met exactly: 123456 Hz would need 32.4 units of four clocks. Such
  // requests are the ones that could wander when the achieved value is searched again.
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "123456");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "33.3");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3.79e3");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Use or not"}, "Use");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Duty (ms)"}, "0.3333");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period MAX. (ms)"}, "77.7");
  for (int n = 0; n < 4; ++n) {
    // The timers get different functions and periods, 1.37, 8.37, 15.37 and 22.37 ms, so mixing up
    // two timers on saving or loading would change the text.
    Timer(n, "Use or not", "Use");
    Timer(n, "Function", n == 1 ? "Capture" : "PWM");
    Timer(n, "Period (ms)", Fmt("%d.37", 1 + 7 * n));
    Timer(n, "PWM duty (%)", "67.89");
  }
  f.Edit({"BOD control", "BOD level"}, "4.0V");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  const std::string text = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  // Besides returning the text, this leaves the settings in the work file, so it must run before
  // the defaults replace them in memory.
  const std::string saved = f.SavedText();

  // Reopen: every setting and result from the file alone.
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
