/*
 * Checks the Jorval03 device from its saved records to the C source it generates: record reading
 * and writing, clock and counter searches, the property grid, warnings and code. The fixture owns
 * one device on a sample pin set; a test changes settings directly or through grid edits, then
 * compares stored values, shown items or generated lines with fixed expectations. After direct
 * changes the tests call Load, Refresh or UpdatePropertyValues before reading the grid, the code
 * or search results, while an edit is checked at once. The searches replace a requested period or
 * rate by the one achieved, so later steps often start from values left by earlier ones. A
 * separate test compares the quick timer search with a brute-force sweep.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <regex>

#include "devices/kit/Searches.h"
#include "devices/hastel_jorval/Jorval03.h"
#include "platform/Text.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds one expected statement line: a tab, the statement left-aligned in 16 columns, a tab and
// the comment. "IE |= 0x08;" has 11 characters and so gets 5 blanks; a longer statement is not
// cut, it only pushes its comment to the right. Lines are compared as whole strings, so the width
// must match the generator's.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

class Jorval03Test : public ::testing::Test {
 protected:
  // The device is handed over through the unique_ptr, so the fixture owns it and the references
  // from dev() and rc() stay valid only as long as f lives.
  Jorval03Test() : f(std::make_unique<CDev_Jorval03>(), "Jorval03", "SOP", SampleLibraryPins("dev_Jorval03", "Jorval03")) {}
  // The cast is unchecked; it is correct because the constructor above creates exactly this type.
  CDev_Jorval03& dev() { return static_cast<CDev_Jorval03&>(f.dev()); }
  jorval::RcPartSettings& rc() { return dev().rc; }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file, so a LoadProject call right after it reads the complete text.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Puts the named function on the pin that offers it by storing its index in selectedFunction.
  // This goes past the grid, so the tests call Refresh afterwards to bring code and warnings up to
  // date.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Function names are tried from index 0 without regard to case, and the loop ends only on a
    // match. It therefore relies on the ASSERT above having confirmed that a pin with this name
    // exists.
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // A line has to match completely, tabs and padding included, but its position in the function is
  // not checked. The body is kept in a local so that begin and end belong to one container.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  // Compares the full warning text. begin() and end() come from two separate calls, so Warnings()
  // must hand back the same container both times.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Reads the shared sourceSections, which hold the output of the latest generation, so a Load,
  // Refresh or Edit has to come first. The header includes the interrupt number, which makes this
  // a check of the vector as well.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  void EditTimer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Lists only the direct sub-items in their display order, so comparing the result checks names,
// order and the absence of extra items in one step.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Jorval03Test, DefaultsAndSavedRecords) {
  // ASSERT rather than EXPECT, because index 13 is read next. The index of an entry is also the
  // number in the generated header: entry 3 appears later as "void INT_PCI() interrupt 3".
  ASSERT_EQ(dev().vectors.size(), 14u);
  EXPECT_STREQ(dev().vectors[3].routineName, "INT_PCI()");
  EXPECT_STREQ(dev().vectors[13].routineName, "INT_BIT()");
  // Nothing has been loaded or searched yet, so these are the defaults as constructed. The seventh
  // number of TMR0 is 1 here; the group test below shows it turning to 0 once the grid has been
  // built.
  const std::string saved = f.SavedText();
  for (const char* line :
       {"CLK 0 5\n", "ADC 0 0 0 0 0\n", "BIT 0 0 0 0.000000\n", "Bod 0 0 0 0\n", "EXTINT0 0 0 0\n", "EXTINT2 0 0 0\n",
        "I2C 0 0 0 0 0 50.000000 10000.000000\n", "SPI 0 0 0 0 0 0 0 0 0 0 0.000000\n",
        "TMR0 0 0 0 0 1.000000 0 1 50.000000 0.000000 0.000000 0\n", "UART 0 0 0 0 9600.000000 0 8 1\n",
        "WDT 0 0 0 0 0\n", "PCI 0\n", "USART 0\n"})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  // The records' order: TMR before UART, USART last.
  EXPECT_LT(saved.find("TMR2"), saved.find("UART "));
  EXPECT_LT(saved.find("PCI 0"), saved.find("USART 0"));
  // "USART 0" with its newline is 8 characters, so this proves that nothing is written after that
  // record.
  EXPECT_EQ(saved.substr(saved.size() - 8), "USART 0\n");
  // The external interrupts are numbered 0 to 2, so no fourth record may appear.
  EXPECT_EQ(saved.find("EXTINT3"), std::string::npos);
}

// Feeds LoadProject records with values out of range, repeated lines, unknown indexes and a
// keyword in other case ("bod", while the save writes "Bod"). A bad value does not fail the load:
// it is replaced, masked or clamped field by field, and repeated lines follow a rule of their own
// for each record type.
TEST_F(Jorval03Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 3 9\n"
      "ADC 1 0 1 16 2\n"
      "bod 1 1 3 2\n"
      "TMR2 1 0 1 0 2.0 5 1 20.0 0 0 0\nTMR2 0 1 1 1 3.0 6 0 30.0 0 0 1\nTMR3 1 1 1 1 1 1 1 1 1 1 1\n"
      "TMR-1 1 1 1 1 1 1 1 1 1 1 1\nTMR1 1 0 1 2 1.0 70000 1 200 0.1 0.2 1\n"
      "WDT 1 1 0 1 9\nWDT 0 0 1 0 0\n"
      "USART 1\nUSART 2\nUART 1 1 0 1 4800.0 5 7 2\n"
      "SPI 1 3 1 1 9 7 1 1 1 1 5000.0\n"
      "EXTINT1 1 1 2\nEXTINT3 1 1 1\nPCI 511\n");
  // The expectations below mean nothing if the load fails, hence the ASSERT.
  ASSERT_TRUE(dev().LoadProject());
  const jorval::RcPartSettings& s = rc();
  EXPECT_EQ(s.clockSource, 1);   // any clock source but 0 is the LSIRC
  EXPECT_EQ(s.ircFreqIndex, 5);  // outside the list: the default
  EXPECT_TRUE(s.adc.use);
  EXPECT_EQ(s.adc.trigger, 0);
  EXPECT_TRUE(s.adc.align);
  EXPECT_EQ(s.adc.sampling, 2);
  EXPECT_TRUE(s.bod.bodUse && s.bod.bodInterrupt);
  EXPECT_EQ(s.bod.bodResetLevel, 3);
  EXPECT_EQ(s.bod.bodDetectLevel, 2);
  EXPECT_FALSE(s.timer[2].use);  // the second TMR2 line wins
  EXPECT_EQ(s.timer[2].function, 1);
  EXPECT_EQ(s.timer[2].tdr, 6);
  EXPECT_FALSE(s.timer[0].use);  // TMR3 and TMR-1 are ignored
  EXPECT_EQ(s.timer[1].inputSource, 0);  // a PWM never counts EC1
  // The count is reduced to 16 bits rather than clamped: 70000 - 65536 = 4464. The duty on the
  // next line is handled the other way, 200 being limited to 100.
  EXPECT_EQ(s.timer[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(s.timer[1].pwmDutyPercent, 100.0);
  // Of two WDT lines the first counts, the opposite of TMR2 and USART, where the last one does.
  // The second WDT line would have cleared use.
  EXPECT_TRUE(s.wdt.use);  // the first WDT line
  // The 9 in the record lies outside the choices and falls back to 0.
  EXPECT_EQ(s.wdt.overflow, 0);
  EXPECT_EQ(dev().usartTarget, 2);  // the last USART line
  EXPECT_TRUE(dev().uart.use);      // a "USART" line is no "UART" line
  // Parity 5 is not a valid choice and becomes 0, while the valid data and stop bit counts after
  // it in the same record are kept.
  EXPECT_EQ(dev().uart.parity, 0);
  EXPECT_EQ(dev().uart.dataBits, 7);
  EXPECT_EQ(dev().uart.stopBits, 2);
  EXPECT_EQ(dev().spi.interruptSource, 3);
  EXPECT_EQ(dev().spi.edgeMode, 0);
  EXPECT_EQ(dev().spi.reserved, 7);
  EXPECT_TRUE(s.extInt[1].use);
  EXPECT_EQ(s.extInt[1].detection, 2);
  // 511 is 0x1FF; only the eight bits for the pins of port 1 are kept.
  EXPECT_EQ(s.pciEnable, 0xFF);
}

TEST_F(Jorval03Test, SystemClockAndPinFeatures) {
  struct Row {
    int source, index;
    double hz;
  };
  // Index 5 gives 16 MHz, 3 gives 4 MHz and 0 gives 500 kHz. On source 1 the index has no effect,
  // and on source 0 an index outside the list, such as 9, yields 500 kHz here, whereas loading a
  // record replaces such an index by 5.
  for (const Row& r : {Row{0, 5, 16e6}, Row{0, 3, 4e6}, Row{0, 0, 5e5}, Row{1, 3, 128000.0}, Row{1, 9, 128000.0},
                       Row{0, 9, 500000.0}}) {
    rc().clockSource = r.source;
    rc().ircFreqIndex = r.index;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), r.hz) << r.source << " " << r.index;
  }
  // Debounce exists on P02 to P07 and on port 1, but not on P00, P01 or port 2. The port name is
  // matched with regard to case, so "p10" has none, and it is still found when further functions
  // follow it, as in "P10/EINT0".
  for (const auto& [name, debounce] : {std::pair<const char*, bool>{"P20", false}, {"P02", true}, {"P01", false},
                                       {"P07", true}, {"P17", true}, {"p10", false}, {"P10/EINT0", true}}) {
    dev().SetPinNames(1, name);
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP)) << name;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN)) << name;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), debounce) << name;
    // 3 is none of the three feature constants used above, and an unknown feature has to be
    // reported as absent.
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

// ---- Property groups -------------------------------------------------------------------------

TEST_F(Jorval03Test, GroupsAndItemsInOrder) {
  // Both values are set before Load so that the building of the grid has to show them: 0x1A as a
  // four-digit TDR, and bit 3 of pciEnable as "Enable" on P13.
  rc().timer[2].tdr = 0x1A;
  rc().pciEnable = 0x08;
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                        "Ext. interrupt", "I2C interface", "Timer/Capture/PWM", "USART", "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptions(),
            (Lines{"ADST", "Timer 0 A match signal", "Timer 2 A match signal", "Ext. INT0", "Ext. INT1", "Ext. INT2"}));
  EXPECT_EQ(g("BOD control"), (Lines{"Use or not", "Interrupt", "L.V. reset", "L.V. indicator"}));
  EXPECT_EQ(f.Item({"BOD control", "L.V. indicator"})->GetOptions(),
            (Lines{"Not use", "1.77V", "2.13V", "2.46V", "3.56V"}));
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"EINT0", "EINT1", "EINT2"}));
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                       "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  // The three timers share these seven leading items and differ only in what follows, so each
  // expectation below is this list plus a tail. Timer0 offers no polarity and no one-shot choice;
  // only Timer1 has the match and edge items.
  const Lines common{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"};
  auto with = [&](Lines tail) {
    Lines v = common;
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  EXPECT_EQ(Names(TimerItem(0, "Use or not")->GetParent()), with({"PWM duty (%)"}));
  EXPECT_EQ(Names(TimerItem(1, "Use or not")->GetParent()),
            with({"Polarity", "Polarity(B)", "PWM duty (%)", "C match (ms)", "D match (ms)", "One Shot/Repeat",
                  "Ext. clock edge"}));
  EXPECT_EQ(Names(TimerItem(2, "Use or not")->GetParent()), with({"Polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(TimerItem(2, "input source")->GetOptions(), (Lines{"Clock", "Timer1 match"}));
  EXPECT_EQ(TimerItem(2, "TDR (CDR)")->GetValue(), "0x001A");  // the refresh's four digits
  EXPECT_EQ(g("USART"), (Lines{"Target", "SPI", "UART"}));
  EXPECT_EQ(Names(f.Item({"USART", "SPI"})),
            (Lines{"Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)", "2pin in master mode",
                   "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(Names(f.Item({"USART", "UART"})), (Lines{"Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity",
                                                    "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"),
            (Lines{"Use or not", "Interrupt", "WDTRC on Stop/Idle mode", "Window open", "Overflow (sec)"}));
  // Timer0 has no polarity item: building its group makes it "Low first", and so it is saved.
  EXPECT_FALSE(rc().timer[0].polarityHigh);
  EXPECT_NE(f.SavedText().find("TMR0 0 0 0 0 1.000000 0 0 50.000000"), std::string::npos);
  // The pin change item sits under the pins of port 1 only, before "Comment".
  const int p13 = dev().FindPinByName("P13");
  // The group name must be formatted exactly as the grid does it, with the pin number left-aligned
  // in three columns, or the path lookup finds nothing.
  const std::string p13Group = Fmt("#%-3d : %s", p13, dev().GetPin(p13)->functionNames);
  CGridProperty* pci = f.Item({"I/O ports", "P1 :", p13Group, "Pin change INT."});
  EXPECT_EQ(pci->GetValue(), "Enable");
  // Counting from the back checks the position of the pin change item without depending on how
  // many items come before it.
  Lines p13Items = Names(pci->GetParent());
  EXPECT_EQ(p13Items.back(), "Comment");
  EXPECT_EQ(p13Items[p13Items.size() - 2], "Pin change INT.");
  EXPECT_EQ(p13Items[p13Items.size() - 3], "Debounce");
  const int p02 = dev().FindPinByName("P02");
  Lines p02Items = Names(f.Item({"I/O ports", "P0 :", Fmt("#%-3d : %s", p02, dev().GetPin(p02)->functionNames)}));
  // P02 offers debounce but belongs to port 0, so it must not receive the pin change item.
  EXPECT_EQ(std::count(p02Items.begin(), p02Items.end(), "Pin change INT."), 0);
}

// Uses a small package in which EINT2 sits on an earlier pin than EINT0 and EINT1 is missing. The
// sub-groups must follow the interrupt number, not the pin order, and leave out an interrupt that
// no pin carries.
TEST(Jorval03Groups, ExternalInterruptSubGroupsAndHiddenOptions) {
  DeviceFixture f(std::make_unique<CDev_Jorval03>(), "Jorval03", "SOP", {"P00/EINT2", "P01/EINT0", "VDD", "VSS"});
  auto& d = static_cast<CDev_Jorval03&>(f.dev());
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT2"}));
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  // 3 is set directly, without the correction that reading a record makes, so this shows that the
  // grid itself treats a source other than 0 as LSIRC and hides the frequency item.
  d.rc.clockSource = 3;
  f.Load();
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetValue(), "LSIRC(128KHz)");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
}

// ---- Searches --------------------------------------------------------------------------------

TEST_F(Jorval03Test, Searches) {
  jorval::RcPartSettings& s = rc();
  struct BitRow {
    bool lsirc;
    double requestMs;
    int prescaler, count;
    double achievedMs;
  };
  // The achieved period doubles with each step of the count. On LSIRC count 0 is 0.5 ms and count
  // 4 is 0.5 x 16 = 8 ms, the nearest to 10 ms. Requests beyond the range end at its limits: 0
  // gives the shortest period and 100 ms the longest, 64 ms on LSIRC and 65.536 ms on the 16 MHz
  // clock.
  for (const BitRow& r : {BitRow{false, 0.0, 3, 0, 0.002}, BitRow{false, 100.0, 0, 7, 65.536},
                          BitRow{true, 10.0, 4, 4, 8.0}, BitRow{true, 100.0, 4, 7, 64.0},
                          BitRow{true, 0.0, 4, 0, 0.5}}) {
    s.bit.bitUseLsirc = r.lsirc;
    // The request has to be written again for each row, because the search stores the achieved
    // period in the same field.
    s.bit.bitPeriodMs = r.requestMs;
    // The null argument means that no property was edited. The searches run on the settings alone,
    // before any grid has been loaded.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(s.bit.bitPrescalerIndex, r.prescaler) << r.requestMs;
    EXPECT_EQ(s.bit.bitDividerIndex, r.count) << r.requestMs;
    EXPECT_NEAR(s.bit.bitPeriodMs, r.achievedMs, 1e-12) << r.requestMs;
  }

  // Timer0: PWM 1 ms -> 0.512 ms with prescaler 32; its external input takes TDR.
  s.timer[0].function = 2;
  s.timer[0].periodMs = 1.0;
  // Timer1 on the oscillator: 1 ms is 32000 ticks.
  s.timer[1].inputSource = 2;
  // Timer2 counting Timer1's matches: 10 ms is 10 of Timer1's periods.
  s.timer[2].inputSource = 1;
  s.timer[2].periodMs = 10.0;
  dev().spi.speedHz = 1000000.0;
  dev().UpdatePropertyValues(nullptr);
  // In PWM mode Timer0 counts a fixed 256 steps, so only the prescaler can change the period. At
  // 16 MHz, 32 gives 32 x 256 / 16e6 = 0.512 ms and 128 gives 2.048 ms; 0.512 is nearer to 1 ms.
  EXPECT_EQ(s.timer[0].prescalerIndex, 3);
  EXPECT_EQ(s.timer[0].periodCount, 255);
  EXPECT_DOUBLE_EQ(s.timer[0].periodMs, 0.512);
  // The registers hold counts less one: 50 % of 256 is 128, stored as 127.
  EXPECT_EQ(s.timer[0].dutyCount, 127);
  EXPECT_DOUBLE_EQ(s.timer[0].pwmDutyPercent, 50.0);
  // Timer1 has six prescalers with indexes 0 to 5, so 6 stands for the 32 MHz oscillator.
  EXPECT_EQ(s.timer[1].prescalerIndex, 6);
  EXPECT_EQ(s.timer[1].periodCount, 31999);
  EXPECT_NEAR(s.timer[1].periodMs, 1.0, 1e-12);
  // 7 lies past Timer2's seven prescalers and selects Timer1's matches. 10 ms / 1 ms = 10 counts,
  // stored as 9. Timer1 has to be worked out before Timer2, since its achieved period is Timer2's
  // tick.
  EXPECT_EQ(s.timer[2].prescalerIndex, 7);
  EXPECT_EQ(s.timer[2].periodCount, 9);
  EXPECT_NEAR(s.timer[2].periodMs, 10.0, 1e-9);
  // The speed is fx / (16 x (count + 1)). 1 MHz would need a count of 0, but the search stops at
  // 2, which gives 16e6 / 48 = 333333.33 Hz.
  EXPECT_EQ(dev().spi.baudCount, 2);
  EXPECT_EQ(Fmt("%.6lf", dev().spi.speedHz), "333333.333333");
  // The default I2C request: 10 kHz is 400 quarter counts, 50 % gives 200 high and 199 low.
  EXPECT_EQ(dev().i2c.i2cHighCount, 200);
  EXPECT_EQ(dev().i2c.i2cLowCount, 199);
  // One period is 16e6 / 10000 = 1600 clocks. The high part is 4 x 200 + 3 = 803 clocks and the
  // low part 4 x 199 + 1 = 797, so the frequency is exact and the duty 803 / 1600 = 50.1875 %.
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 50.1875);
  EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, 10000.0);

  // Second round: counters fed from outside have no period that could be searched, so the TDR
  // values go straight into periodCount.
  s.timer[0].function = 0;
  s.timer[0].inputSource = 1;
  s.timer[0].tdr = 0x33;
  s.timer[1] = jorval::tmrStruct{};
  s.timer[1].inputSource = 1;  // Timer1 counts EC1: Timer2 takes its own TDR
  s.timer[2].tdr = 0x1234;
  s.timer[2].periodMs = 7.0;
  // Speed and baud rate are requested anew because the first update replaced them with achieved
  // values.
  dev().spi.speedHz = 100000.0;
  dev().uart.baudRate = 9600.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s.timer[0].prescalerIndex, 7);
  EXPECT_EQ(s.timer[0].periodCount, 0x33);
  EXPECT_EQ(s.timer[2].periodCount, 0x1234);
  // With Timer1 counting EC1 the length of its match period is unknown, so Timer2's requested
  // period stays as it was.
  EXPECT_DOUBLE_EQ(s.timer[2].periodMs, 7.0);
  EXPECT_EQ(dev().spi.baudCount, 9);
  EXPECT_DOUBLE_EQ(dev().spi.speedHz, 100000.0);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);  // 207 with double speed reaches the same rate and loses
  // 16e6 / (16 x 104) = 9615.38 baud. Double speed reaches the same rate with 16e6 / (8 x 208),
  // and on such a tie normal speed is preferred.
  EXPECT_EQ(dev().uart.baudCount, 103);
  EXPECT_EQ(Fmt("%.6lf", dev().uart.baudRate), "9615.384615");
  dev().uart.baudRate = 5e6;  // lowered to fx/16: only double speed with k = 1 reaches it
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().uart.doubleSpeed, 1);
  // 16e6 / (8 x 2) = 1 MHz. Normal speed would need a count of 0 for this rate.
  EXPECT_EQ(dev().uart.baudCount, 1);
  EXPECT_DOUBLE_EQ(dev().uart.baudRate, 1000000.0);
  dev().uart.sync = true;
  dev().uart.baudRate = 100000.0;
  dev().UpdatePropertyValues(nullptr);
  // In synchronous mode the divider is 2 instead of 16: 16e6 / (2 x 80) = 100000 exactly.
  EXPECT_EQ(dev().uart.baudCount, 79);
  EXPECT_DOUBLE_EQ(dev().uart.baudRate, 100000.0);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);  // cleared: no record keeps the asynchronous choice

  // Complementary PWM on a 0.5 us tick (60001 counts of prescaler 8): a C match of 0.0007 ms is
  // raised to 4 ticks; a D match beyond 65536 ticks is lowered.
  s.timer[1] = jorval::tmrStruct{};
  // The period is chosen so that only prescaler 8 reaches it exactly: 30.0005 ms / 0.5 us = 60001
  // counts, stored as 60000. This fixes the tick that the match values below are measured in.
  s.timer[1].function = 3;
  s.timer[1].periodMs = 30.0005;
  s.timer[1].matchMs[0] = 0.0007;
  s.timer[1].matchMs[1] = 1e6;
  s.timer[1].pwmDutyPercent = 0.0;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s.timer[1].prescalerIndex, 2);
  EXPECT_EQ(s.timer[1].periodCount, 60000);
  // 0.0007 ms is 1.4 ticks, below the minimum of 4. Four ticks are stored as 3 and written back as
  // 4 x 0.5 us = 0.002 ms.
  EXPECT_EQ(s.timer[1].matchCount[0], 3);
  EXPECT_DOUBLE_EQ(s.timer[1].matchMs[0], 0.002);
  EXPECT_EQ(s.timer[1].matchCount[1], 65535);
  // A duty of 0 % is subject to the same minimum of 4 ticks.
  EXPECT_EQ(s.timer[1].dutyCount, 3);
  // Timer1 in timer mode: 500 ms only the prescaler 2048 reaches.
  s.timer[1].function = 0;
  s.timer[1].periodMs = 500.0;
  dev().UpdatePropertyValues(nullptr);
  // 500 ms is 8,000,000 clocks. Prescaler 64 ends at 64 x 65536 clocks, or 262.144 ms, so 2048 is
  // needed: 3906 counts give 3906 x 2048 / 16e6 = 499.968 ms.
  EXPECT_EQ(s.timer[1].prescalerIndex, 0);
  EXPECT_EQ(s.timer[1].periodCount, 3905);
  EXPECT_NEAR(s.timer[1].periodMs, 499.968, 1e-9);
}

// Timer candidates are prescaler / fx x n on this part; the quick search must pick the brute
// force's winner on each timer's table, ties and both bounds included.
TEST(Jorval03Search, TimerSearchesMatchTheFullSweep) {
  // The position in each table is the prescalerIndex seen in the tests above, for instance t0[3] =
  // 32 and t1[2] = 8. Reordering a table therefore changes the expected indexes, not just the
  // search.
  const int t0[] = {2, 4, 8, 32, 128, 512, 2048};
  const int t1[] = {2048, 64, 8, 4, 2, 1};
  const int t2[] = {512, 128, 32, 8, 4, 2, 1};
  struct Table {
    std::span<const int> prescalers;
    int maxCount;
  };
  // Timer0 has an 8-bit counter, hence 256 counts at most; the other two count up to 65536.
  const Table tables[] = {{t0, 256}, {t1, 65536}, {t2, 65536}};
  const auto order = common::CandidateOrder::QuotientFirst;
  for (double fx : {16e6, 4e6, 500000.0, 128000.0}) {
    for (const Table& t : tables) {
      for (int k = 0; k < 40; ++k) {
        // 0 and 1e12 ms force the lower and the upper limit. The other requests grow by a factor
        // of about 1.9 from just under 0.001 ms to some 7 million ms, beyond the longest period
        // here of 2048 x 65536 / 128000 s. The added linear term keeps them from being plain
        // multiples of each other.
        const double ms = k == 0 ? 0.0 : k == 1 ? 1e12 : 0.0001 * std::pow(1.9, k) + 0.0003 * k;
        // 4 is the smallest count accepted. Both functions get identical arguments, so a
        // difference can only come from the shortcut in the quick search.
        common::ClockFit a = common::FitClock(fx, ms, t.prescalers, false, 4, t.maxCount, order);
        common::ClockFit b = common::FitClockBrute(fx, ms, t.prescalers, false, 4, t.maxCount, order);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
      // Periods several prescalers reach exactly: the later (smaller) prescaler wins.
      common::ClockFit a = common::FitClock(fx, 2048 * 8 / fx * 1000, t.prescalers, false, 4, t.maxCount, order);
      // The requested period is 16384 clocks, 1.024 ms at 16 MHz. On the first table 2048 x 8, 512
      // x 32 and 128 x 128 all reach it exactly, so the outcome depends on the tie rule alone.
      common::ClockFit b = common::FitClockBrute(fx, 2048 * 8 / fx * 1000, t.prescalers, false, 4, t.maxCount, order);
      EXPECT_EQ(a.index, b.index);
      EXPECT_EQ(a.counts, b.counts);
    }
  }
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Jorval03Test, Edits) {
  f.Load();
  jorval::RcPartSettings& s = rc();
  EditTimer(0, "Period (ms)", "0");
  // 8 clocks are the smallest prescaler, 2, times the minimum of 4 counts.
  EXPECT_DOUBLE_EQ(s.timer[0].periodMs, 0.0005);  // 1e-8 ms, raised by the search to 8 clocks
  EditTimer(0, "Frequency (Hz)", "-5");
  EXPECT_DOUBLE_EQ(s.timer[0].periodMs, 32.768);  // 1000 / 1e-8 ms, clamped to 2048 x 256 clocks
  EditTimer(0, "PWM duty (%)", "250");
  EXPECT_DOUBLE_EQ(s.timer[0].pwmDutyPercent, 100.0);
  EditTimer(0, "PWM duty (%)", "-3");
  EXPECT_DOUBLE_EQ(s.timer[0].pwmDutyPercent, 0.0);
  // Text that is not a number leaves the previous period in place.
  EditTimer(0, "Period (ms)", "abc");
  EXPECT_DOUBLE_EQ(s.timer[0].periodMs, 32.768);
  // TDR is read as hexadecimal even without the 0x prefix.
  EditTimer(2, "TDR (CDR)", "1A");
  EXPECT_EQ(s.timer[2].tdr, 0x1A);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x5B");
  // The address must be even, so bit 0 is cleared and the corrected value goes back into the grid.
  EXPECT_EQ(dev().i2c.i2cAddress0, 0x5A);
  EXPECT_EQ(f.Item({"I2C interface", "Address 0 (even only)"})->GetValue(), "0x5A");
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  // The default mode is slave, where the addresses matter and the clock settings do not; the
  // Master edit below swaps the two sets.
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 1 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());

  EditTimer(1, "input source", "External");
  // An external signal has no known rate, so period and frequency are hidden and TDR is offered
  // instead.
  EXPECT_FALSE(TimerItem(1, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(1, "Frequency (Hz)")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "Ext. clock edge")->IsVisible());
  EditTimer(1, "Function", "PWM");
  // Choosing PWM while the input is External resets the input to the clock. The next edit comes
  // from the other side: External is refused as long as PWM is set.
  EXPECT_EQ(s.timer[1].inputSource, 0);
  EditTimer(1, "input source", "External");
  EXPECT_EQ(s.timer[1].inputSource, 0);
  EXPECT_EQ(TimerItem(1, "input source")->GetValue(), "Clock");
  // The oscillator is different: Timer1 may keep it in both PWM modes.
  EditTimer(1, "input source", "HFO(32MHz)");
  EXPECT_EQ(s.timer[1].inputSource, 2);
  EXPECT_FALSE(TimerItem(1, "C match (ms)")->IsVisible());
  EditTimer(1, "Function", "Complementary PWM");
  EXPECT_TRUE(TimerItem(1, "C match (ms)")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "D match (ms)")->IsVisible());
  EXPECT_EQ(s.timer[1].inputSource, 2);

  // Timer0 and Timer2 can run PWM from the clock only, so their input item is reset and locked as
  // well. Going back to Timer unlocks it but does not bring the earlier input back.
  for (int n : {0, 2}) {
    EditTimer(n, "input source", n == 0 ? "External" : "Timer1 match");
    EditTimer(n, "Function", "PWM");
    EXPECT_EQ(s.timer[n].inputSource, 0) << n;
    EXPECT_EQ(TimerItem(n, "input source")->GetValue(), "Clock") << n;
    EXPECT_FALSE(TimerItem(n, "input source")->IsEnabled()) << n;
    EditTimer(n, "Function", "Timer");
    EXPECT_TRUE(TimerItem(n, "input source")->IsEnabled()) << n;
    EXPECT_EQ(TimerItem(n, "input source")->GetValue(), "Clock") << n;
  }
  EditTimer(1, "Function", "Timer");
  EditTimer(1, "input source", "External");
  EditTimer(2, "input source", "Timer1 match");
  // Timer2's tick is Timer1's match, and Timer1 now counts an external signal, so Timer2 cannot
  // offer a period either.
  EXPECT_FALSE(TimerItem(2, "Period (ms)")->IsVisible());
  EXPECT_TRUE(TimerItem(2, "TDR (CDR)")->IsVisible());
  EditTimer(1, "input source", "HFO(32MHz)");
  EXPECT_TRUE(TimerItem(2, "Period (ms)")->IsVisible());  // Timer1's oscillator period is known

  f.Edit({"Watch-dog timer", "Window open"}, "50%");
  // The choice is stored as index 2, yet the grid shows 100% as long as the Stop/Idle item has not
  // been set to Operation. Stored and shown values may differ here.
  EXPECT_EQ(s.wdt.window, 2);
  EXPECT_EQ(f.Item({"Watch-dog timer", "Window open"})->GetValue(), "100%");
  f.Edit({"Watch-dog timer", "WDTRC on Stop/Idle mode"}, "Operation");
  f.Edit({"Watch-dog timer", "Window open"}, "75%");
  EXPECT_EQ(s.wdt.window, 1);

  f.Edit({"USART", "Target"}, "UART");
  EXPECT_TRUE(f.Item({"USART", "UART"})->IsVisible());
  EXPECT_TRUE(f.Item({"USART", "UART"})->IsExpanded());
  EXPECT_FALSE(f.Item({"USART", "SPI"})->IsVisible());
  f.Edit({"USART", "Target"}, "Not use");
  EXPECT_FALSE(f.Item({"USART", "UART"})->IsVisible());
  EXPECT_FALSE(f.Item({"USART", "SPI"})->IsVisible());
  EXPECT_TRUE(f.Item({"USART", "Target"})->IsVisible());
  // The SPI items can be edited while the target is "Not use"; the visibility of an item within
  // the group follows the SPI mode, not the target.
  f.Edit({"USART", "SPI", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"USART", "SPI", "Speed (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"USART", "SPI", "Tx) transmission"})->IsVisible());
  f.Edit({"USART", "UART", "Data bit count"}, "12");
  EXPECT_EQ(dev().uart.dataBits, 9);

  const int p13 = dev().FindPinByName("P13");
  const std::string p13Group = Fmt("#%-3d : %s", p13, dev().GetPin(p13)->functionNames);
  f.Edit({"I/O ports", "P1 :", p13Group, "Pin change INT."}, "Enable");
  EXPECT_EQ(s.pciEnable, 0x08);
  f.Edit({"I/O ports", "P1 :", p13Group, "Comment"}, "key");
  // An empty comment is ignored, so the earlier "key" stays.
  f.Edit({"I/O ports", "P1 :", p13Group, "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(p13)->comment, "key");
  f.Edit({"I/O ports", "P1 :", p13Group, "Pin change INT."}, "Disable");
  EXPECT_EQ(s.pciEnable, 0);
  f.Edit({"Ext. interrupt", "EINT2", "Detection"}, "edge BOTH");
  EXPECT_EQ(s.extInt[2].detection, 2);
  f.Edit({"System clock", "Clock source"}, "LSIRC(128KHz)");
  EXPECT_EQ(s.clockSource, 1);
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
}

// ---- Generated code ---------------------------------------------------------------------------

TEST_F(Jorval03Test, DefaultsClockAndPorts) {
  // Debounce is set on the pins before Load. P0DB leaves out P00 and P01, so P07 lands in bit 5
  // and P02 in bit 0: 0x20 | 0x01 = 0x21. P1DB uses the pin number directly, which makes P16 0x40.
  dev().GetPin(dev().FindPinByName("P07"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P02"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P16"))->debounce = 1;
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  EXPECT_NE(main.find("port_init()"), std::string::npos);
  EXPECT_NE(main.find("clock_init()"), std::string::npos);
  // Unused peripherals must leave no call in main, and the interrupt section must stay empty.
  for (const char* none : {"ADC_init", "BIT_init", "BOD_init", "ExINT_init", "I2C_init", "Timer0_init", "Timer1_init",
                           "Timer2_init", "SPI_init", "UART_init", "WDT_init"})
    EXPECT_EQ(main.find(none), std::string::npos) << none;
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  // The divider bits are the frequency index shifted by three: 5 << 3 = 0x28.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("internal RC clock (16.000000MHz)"),
                   L("unsigned char tmp;", "variable for HIRC"), "", L("tmp = OSCCR;", "get default"),
                   L("tmp &= ~(0x07 << 3);", "clear divider"), L("tmp |= 0x28;", "set divider"),
                   L("OSCCR = tmp;", "Set HIRC"), L("SCCR = 0x00;", "Use HIRC")}));
  EXPECT_TRUE(HasLine("void port_init()", L("P0DB = 0x21;", "bit7~6(debounce clock), bit5~0=P07~02 debounce")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1DB = 0x40;", "debounce : P17~10")));
  EXPECT_TRUE(HasLine("void port_init()", L("P2   = 0x00;", "port initial value")));
  EXPECT_FALSE(HasLine("void port_init()", C("Set pin change interrupt")));

  f.Edit({"System clock", "Clock source"}, "LSIRC(128KHz)");
  // The order matters: LSIRC is enabled and given time to settle before SCCR switches to it, and
  // only then is the internal RC oscillator, which was still clocking the chip, turned off.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("LSIRC clock 128KHz"), L("OSCCR |= 0x40;", "Enable LSIRC"), "",
                   L("BITCR = 0x09;", "Set waiting time"), L("while((BITCR & 0x80) == 0);", "LSIRC stabilizing time"),
                   "", L("SCCR = 0x01;", "Change to LSIRC"), L("OSCCR |= 0x04;", "Disable internal RC")}));

  Select("MiSo");
  Select("SCK");
  Select("AVref");
  Select("XCK");
  Select("T1o_");
  // Bits 0 and 2 stand for P10 and P12. Together with the pin functions selected above, one
  // Refresh has to produce both the selection registers and the pin change lines.
  rc().pciEnable = 0x05;
  f.Refresh();
  EXPECT_TRUE(HasLine("void port_init()", L("P0FSRH = 0x44;", "P0 selection High")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRH = 0x40;", "P1 selection High")));
  Lines port = f.Body("void port_init()");
  const Lines tail{L("P1FSRL = 0x40;", "P1 selection Low"), L("P2FSR = 0x02;", "P2 selection"), "",
                   C("Set pin change interrupt"), L("PCI1 = 0x05;", "enable PCI port"),
                   L("IE |= 0x08;", "enable PCI interrupt")};
  // The last six lines are compared as a block, so the pin change code is checked to come after
  // the port selection and to end the function.
  EXPECT_EQ(Lines(port.end() - 6, port.end()), tail);
  // Vectors are spread six to an enable register: 0 to 5 in IE, 6 to 11 in IE1 and from 12 on in
  // IE2. PCI is vector 3, hence IE |= 0x08; I2C is 6 and uses bit 0 of IE1. The other expected
  // enable lines follow the same rule.
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 3"));
}

// This package lacks P05 and the whole of port 1. The seven pins present are set to input with
// pull-up and open drain, so bit 5 alone stays an output (P0IO = 0x20) and is left out of the
// other two registers (0xDF), while P1IO is 0xFF.
TEST(Jorval03Ports, PinsMissingFromThePackageStayOutputs) {
  DeviceFixture f(std::make_unique<CDev_Jorval03>(), "Jorval03", "SOP", {"P00", "P01", "P02", "P03", "P04", "P06",
                                                                         "P07/AN9/T1o", "VDD", "VSS"});
  for (int pin = 1; pin <= 7; ++pin) {
    f.dev().GetPin(pin)->direction = 0;
    f.dev().GetPin(pin)->pullUp = f.dev().GetPin(pin)->openDrain = 1;
  }
  f.Load();
  const Lines body = f.Body("void port_init()");
  for (const std::string& line : {L("P0IO = 0x20;", "direction"), L("P0PU = 0xDF;", "pullup"),
                                  L("P0OD = 0xDF;", "open drain"), L("P1IO = 0xFF;", "direction")})
    EXPECT_NE(std::find(body.begin(), body.end(), line), body.end()) << line;
}

// Turns on several peripherals at once and compares whole function bodies, so the order of the
// generated lines is checked too. A second round changes the ADC and BOD settings to reach the
// other branches.
TEST_F(Jorval03Test, ConverterBitBodExternalInterruptsAndWatchdog) {
  f.Load();
  jorval::RcPartSettings& s = rc();
  s.adc.use = s.adc.align = true;
  s.adc.trigger = 5;
  s.adc.sampling = 2;
  s.bit.bitUse = s.bit.bitUseLsirc = s.bit.bitInterrupt = true;
  s.bit.bitPeriodMs = 8.0;
  s.bod.bodUse = s.bod.bodInterrupt = true;
  s.bod.bodResetLevel = 3;
  s.bod.bodDetectLevel = 2;
  s.extInt[0] = {true, true, 1};
  s.extInt[2] = {true, true, 2};
  s.wdt.use = s.wdt.interrupt = s.wdt.rcInStop = true;
  s.wdt.window = 2;
  s.wdt.overflow = 5;
  Select("EINT0");
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()"), (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                                              L("ADCCRH = 0x2E;", "trigger source, alignment, frequency")}));
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  // 8 ms on LSIRC is prescaler index 4 and divider index 4, the same pair as in the search test,
  // and these form the two digits of 0x44.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x44;", "period = 8.000000mS, Use LSIRC"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE2 |= 0x02;", "Enable BIT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 13"));
  EXPECT_EQ(f.Body("void BOD_init()"),
            (Lines{C("initialize BOD (Brown out detector)"), L("LVRCR = 0x04;", "Set LVR level"),
                   L("LVICR = 0x11;", "Set LVI level"), L("IE1 |= 0x10;", "Enable LVI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 10"));
  // Each interrupt has two bits holding its detection index plus one: INT2 with 2 gives 3 in bits
  // 5~4, INT0 with 1 gives 2 in bits 1~0, and the unused INT1 stays 0. Together that is 0x32.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL = 0x32;", "edge : external INT.2~0"),
                   L("IE |= 0x05;", "Enable Ext.INT")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0() interrupt 0"));
  EXPECT_TRUE(HasRoutine("void INT_Ext2() interrupt 2"));
  EXPECT_FALSE(HasRoutine("void INT_Ext1() interrupt 1"));
  // A pin offers EINT2, but only EINT0 was selected, so just the one warning is due.
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT2'"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT0'"));
  Lines wdt = f.Body("void WDT_init()");
  // The lines are indexed below, so a body of another length has to stop the test here.
  ASSERT_EQ(wdt.size(), 5u);
  // Only the form of the statement is checked: two uppercase hex digits, the padding and the
  // comment. The value itself is left open, as for WDTC below.
  EXPECT_TRUE(std::regex_match(wdt[1], std::regex("\tWDTIDR = 0x[0-9A-F]{2}; *\t// allow to access WDTCR"))) << wdt[1];
  EXPECT_EQ(wdt[2], L("WDTCR = 0xF5;", "set"));
  EXPECT_TRUE(std::regex_match(wdt[3], std::regex("\tWDTC = 0x[0-9A-F]{2}; *\t// WDT clear & run"))) << wdt[3];
  EXPECT_EQ(wdt[4], L("IE2 |= 0x01;", "Enable WDT interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 12"));

  s.adc.align = false;
  s.adc.interrupt = true;
  s.bod.bodResetLevel = 0;
  s.bod.bodDetectLevel = 4;
  Select("AVref");
  f.Refresh();
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCCRL = 0xA0;", "setting")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE1 |= 0x20;", "enable ADC interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 11"));
  // The shift is generated only when the alignment setting is off; with it on, the first round
  // expects no such line.
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasLine("void BOD_init()", L("LVRCR = 0x01;", "Set LVR level")));
  EXPECT_TRUE(HasLine("void BOD_init()", L("LVICR = 0x13;", "Set LVI level")));
}

// Follows the I2C and timer settings into the generated code step by step. Each stage builds on
// the previous edits, so moving or removing one changes the expectations after it.
TEST_F(Jorval03Test, I2cAndTimerCode) {
  f.Load();
  jorval::RcPartSettings& s = rc();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CMR = 0x58;", "setting")));
  EXPECT_TRUE(HasLine("void I2C_init()", L("IE1 |= 0x01;", "Enable I2C interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 6"));
  f.Edit({"I2C interface", "Interrupt"}, "Disable");
  f.Edit({"I2C interface", "Mode"}, "Master");
  Select("SDA");
  Select("SCL");
  f.Refresh();
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
                   C("High duty = 50.187500(%)"), L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"),
                   L("I2CMR = 0x4C;", "setting")}));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  // SCL and (SCL) belong to different pin pairs. Selecting the second one while the first pair is
  // active mixes them, which brings the warning back.
  Select("(SCL)");
  f.Refresh();
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));

  EditTimer(0, "Use or not", "Use");
  EditTimer(0, "Interrupt", "Enable");
  EditTimer(0, "input source", "External");
  // T0CR is 0x80 plus the input index shifted by one: external input is 7, giving 0x8E, and
  // prescaler index 3 gives 0x86 below. Capture adds 0x20 (0xAE) and PWM adds 0x10 (0x96).
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x8E;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer0_init()", C("8bit timer, use external input EC0")));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("IE1 |= 0x02;", "Enable Timer0 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 7"));
  EditTimer(0, "Function", "Capture");
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0xAE;", "capture setting")));
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
  EditTimer(0, "input source", "Clock");
  EditTimer(0, "Function", "Timer");
  EditTimer(0, "Period (ms)", "0.51");  // prescaler 32 x 255 counts, which no other prescaler reaches
  EXPECT_EQ(s.timer[0].prescalerIndex, 3);
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x86;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0DR = 0xFE;", "period count")));
  EditTimer(0, "Function", "PWM");
  EditTimer(0, "PWM duty (%)", "25");
  // In PWM mode T0DR takes the duty instead of the period: 25 % of 256 is 64 counts, stored as 63
  // or 0x3F. The 0.51 ms set before has become 0.512 ms, as all 256 counts are used.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit PWM, period = 0.512000mS ( 1953.125000Hz )"),
                   C("    PWM duty = 25.000000%"), L("T0CR = 0x96;", "PWM setting"), L("T0DR = 0x3F;", "period count"),
                   L("T0CR |= 0x01;", "clear counter"), L("IE1 |= 0x02;", "Enable Timer0 interrupt")}));

  EditTimer(1, "Use or not", "Use");
  EditTimer(1, "Function", "PWM");
  EditTimer(1, "Period (ms)", "30.0005");  // 60001 counts of prescaler 8 (index 2)
  EditTimer(1, "Polarity", "Low first");
  EditTimer(1, "Polarity(B)", "High first");
  EditTimer(1, "One Shot/Repeat", "Repeat");
  Select("PWM1o");
  f.Refresh();
  Lines t1 = f.Body("void Timer1_init()");
  ASSERT_GE(t1.size(), 6u);
  EXPECT_EQ(t1[3], L("T1CRH = 0x22;", "PWM setting High, 1 shot mode"));
  EXPECT_EQ(t1[4], L("T1CRH |= 0x30;", "PWM repeat mode"));
  // The upper three bits hold the prescaler index: 2 << 5 = 0x40. The external input below and
  // Timer2's Timer1 match use 7, which gives 0xE0.
  EXPECT_EQ(t1[5], L("T1CRL = 0x45;", "PWM setting Low"));
  EXPECT_EQ(t1.back(), L("T1CRH |= 0x80;", "enable timer"));
  EditTimer(1, "Function", "Complementary PWM");
  t1 = f.Body("void Timer1_init()");
  // 60000 is 0xEA60, so the low byte is 0x60. This line is the anchor for the relative checks
  // below, and the ASSERT keeps an end iterator from being advanced.
  auto at = std::find(t1.begin(), t1.end(), L("T1ADRL = 0x60;", "period count Low"));  // 60000
  ASSERT_NE(at, t1.end());
  // The C and D matches were left at 0 ms, so both are raised to the minimum of 4 ticks and
  // written as 3.
  EXPECT_EQ(Lines(at + 1, at + 7), (Lines{"", L("T1CRH |= 0x40;", "Complementary PWM"), L("T1CDRH = 0x00;", "C match High"),
                                          L("T1CDRL = 0x03;", "C match Low"), L("T1DDRH = 0x00;", "D match High"),
                                          L("T1DDRL = 0x03;", "D match Low")}));
  EXPECT_EQ(*(at + 7), "");
  EditTimer(1, "Function", "Timer");
  EditTimer(1, "input source", "External");
  EditTimer(1, "Polarity", "High first");
  EditTimer(1, "Ext. clock edge", "Rising edge");
  t1 = f.Body("void Timer1_init()");
  // The leading // of the last line is part of the expected output: the edge selection is
  // generated as a disabled line.
  EXPECT_EQ(Lines(t1.begin() + 1, t1.begin() + 5),
            (Lines{C("16bit timer, use external input EC1"), L("T1CRH = 0x02;", "timer setting High"),
                   L("T1CRL = 0xE3;", "timer setting Low"), L("//T1CRL |= 0x02;", "select EC1 rising edge")}));
  EXPECT_TRUE(HasWarning("Timer1 : Select pin function as EC1"));
  EditTimer(1, "Function", "Capture");
  EXPECT_TRUE(HasWarning("Capture : You have to enable Ext.interrupt 11"));

  EditTimer(2, "Use or not", "Use");
  EditTimer(2, "input source", "Timer1 match");
  EditTimer(2, "Interrupt", "Enable");
  Lines t2 = f.Body("void Timer2_init()");
  // Timer1 still counts EC1, so its match period is unknown and the comment shows Timer2's default
  // of 1 ms unchanged.
  EXPECT_EQ(t2[1], C("16bit timer, period = 1.000000mS use Timer1 match"));
  EXPECT_EQ(t2[3], L("T2CRL = 0xE0;", "timer setting Low"));
  EXPECT_EQ(Lines(t2.end() - 2, t2.end()),
            (Lines{L("IE1 |= 0x08;", "Enable Timer2 interrupt"), L("T2CRH |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 9"));
  EditTimer(2, "Function", "Capture");
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));
}

// Prepares both the SPI and the UART record before a target is chosen, then switches the target.
// Only the function of the chosen target may be generated, whatever the other record holds.
TEST_F(Jorval03Test, UsartCode) {
  f.Load();
  CDev_Jorval03& d = dev();
  // The fresh record asks for 0 Hz, so the search ends at the slowest rate, which appears as UBAUD
  // = 0xFF.
  d.spi = jorval::spiStruct{};
  d.spi.master = d.spi.msbFirst = d.spi.ssPin = true;
  d.spi.edgeMode = 2;
  d.spi.interruptSource = 3;
  d.uart.rxInterrupt = true;
  d.uart.parity = 1;
  d.uart.stopBits = 2;
  d.uart.baudRate = 1e6;  // only double speed reaches fx/16
  f.Refresh();
  EXPECT_EQ(f.Text(SECTION_PERIPHERALS).find("SPI_init"), std::string::npos);
  EXPECT_EQ(f.Text(SECTION_PERIPHERALS).find("UART_init"), std::string::npos);

  f.Edit({"USART", "Target"}, "SPI");
  Lines spi = f.Body("void SPI_init()");
  EXPECT_EQ(spi, (Lines{C("initialize SPI interface"), L("UCTRL2 = 0x02;", "activate USART2"),
                        L("UCTRL1 = 0xC6;", "bit order, edge"), L("UCTRL2 |= 0xEC;", "interrupt"),
                        L("UCTRL3 = 0x90;", "master/slave, ss"), L("//UCTRL4 |= 0x??;", "Set USART control Reg.4"),
                        L("UBAUD = 0xFF;", "baud rate"), L("IE |= 0x10;", "Enable Rx interrupt"),
                        L("IE |= 0x20;", "Enable Tx interrupt")}));
  // Interrupt source 3 covers both directions, hence two enable lines and two routines.
  EXPECT_TRUE(HasRoutine("void INT_USART_Rx() interrupt 4"));
  EXPECT_TRUE(HasRoutine("void INT_USART_Tx() interrupt 5"));
  // The SS pin is in use, so it is demanded along with the three data and clock pins.
  for (const char* w : {"SPI : Select pin function as SS", "SPI : Select pin function as MiSo",
                        "SPI : Select pin function as MoSi", "SPI : Select pin function as SCK"})
    EXPECT_TRUE(HasWarning(w)) << w;

  f.Edit({"USART", "Target"}, "UART");
  EXPECT_EQ(f.Text(SECTION_PERIPHERALS).find("SPI_init"), std::string::npos);
  Lines uart = f.Body("void UART_init()");
  EXPECT_EQ(uart, (Lines{C("initialize UART interface"), C("UART : ASync. 1000000bps E 8 2"),
                         L("UCTRL2 = 0x02;", "activate USART2"), L("UCTRL1 = 0x26;", "Async/Sync, bit count, parity"),
                         L("UCTRL2 |= 0xAD;", "interrupt, speed"), L("UCTRL3 = 0x04;", "stop bit"),
                         L("//UCTRL4 |= 0x??;", "Set USART control Reg.4"),
                         L("//FPCR |= 0x??;", "Set baudrate : floating point"), L("UBAUD = 0x01;", "baud rate"),
                         L("IE |= 0x10;", "Enable Rx interrupt")}));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "\t", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   "\treturn\tdat;"}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USTAT & 0x80));", "wait"), L("UDATA = dat;", "write")}));
  // The read function is generated for the user to call; main itself does not mention it.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("UART_read"), std::string::npos);
  f.Edit({"USART", "UART", "Operation"}, "Sync. UART");
  f.Edit({"USART", "UART", "Data bit count"}, "9");
  // Two edits are combined here: synchronous mode adds 0x40 and the ninth data bit 0x08 to the
  // earlier 0x26.
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL1 = 0x6E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine("void UART_init()", L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
}

// ---- Idempotence and round trip ---------------------------------------------------------------

TEST_F(Jorval03Test, RefreshTwiceAndReopenChangeNothing) {
  // Sets requests that cannot all be met exactly, so the searches store rounded values, and then
  // runs them again on those results. A search that does not return its own result unchanged would
  // let the settings drift a little with each refresh.
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3.3");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "13289");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  for (int n = 0; n < 3; ++n) EditTimer(n, "Use or not", "Use");
  EditTimer(1, "Function", "Complementary PWM");
  EditTimer(1, "input source", "HFO(32MHz)");
  EditTimer(1, "Period (ms)", "0.7777");
  EditTimer(1, "PWM duty (%)", "33.3");
  EditTimer(1, "C match (ms)", "0.0123");
  EditTimer(2, "input source", "Timer1 match");
  EditTimer(2, "Period (ms)", "77");
  EditTimer(0, "Function", "PWM");
  EditTimer(0, "PWM duty (%)", "12.3");
  f.Edit({"USART", "Target"}, "UART");
  f.Edit({"USART", "UART", "Baudrate"}, "57600");
  f.Edit({"USART", "SPI", "Speed (Hz)"}, "33333");
  // The clock is changed after the periods and rates were entered, so the dependent searches have
  // to start from values already rounded for 16 MHz.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "2.0M");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Load builds the grid anew, which can write to the settings too, as Timer0's polarity shows.
  // The text and the saved records must survive that as well.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
