/*
 * Exercises the Jorval02 device model through a DeviceFixture: project records are loaded and
 * saved, property grid items are edited, register values are searched for, and the generated C
 * text is compared. Tests either write the device's settings directly and then refresh, or go
 * through grid edits. The searches write the values they reach back into the settings, so several
 * tests repeat a refresh to show that a second pass changes nothing. Expected generated lines are
 * compared as whole strings, padding included. The last test ties these paths together by
 * refreshing and loading again after many edits.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>

#include "devices/kit/Searches.h"
#include "devices/hastel_jorval/Jorval02.h"
#include "platform/Text.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds a generated statement line: a tab, the statement padded to 16 columns, a tab, then its
// comment. A longer statement is not cut, it just pushes the comment right. Comparisons are exact,
// so a changed pad width here or in the generator breaks nearly every code check.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
// Counterpart of L for a generated line that holds a comment and no statement.
std::string C(const std::string& comment) { return "\t// " + comment; }

// Owns one device inside its fixture. Direct writes through dev() do not regenerate anything, so a
// test must call f.Refresh() or UpdatePropertyValues before it looks at results that depend on
// them.
class Jorval02Test : public ::testing::Test {
 protected:
  Jorval02Test() : f(std::make_unique<CDev_Jorval02>(), "Jorval02", "LQFP", SampleLibraryPins("dev_Jorval02", "Jorval02")) {}
  // The downcast holds because the constructor hands the fixture a CDev_Jorval02.
  CDev_Jorval02& dev() { return static_cast<CDev_Jorval02&>(f.dev()); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // following LoadProject opens it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Picks the named function on the pin that carries it by storing the function's index, comparing
  // names without regard to case. It only sets the index; the port registers and pin warnings
  // follow at the next refresh.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A fatal assertion in a helper returns from the helper alone, so the calling test goes on. It
    // also keeps the unbounded name loop below from running with a pin number that was not found.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for the whole line in the body of the function with this header, wherever it stands.
  // Tests that care about order take f.Body and index it instead.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Asks the interrupt section for a routine with this exact header, interrupt number included.
  // The numbers expected in these tests follow from the enable bit: six per IE register, so IE1
  // bit 0 is interrupt 6, IE2 bit 0 is 12 and IE3 bit 1 is 19.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Items are addressed by their displayed labels, from group to subgroup to item, so renaming a
  // label in the device means changing the tests too.
  void EditTimer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Lists direct children only, in grid order, which lets a test compare both the content and the
// sequence of a group.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Jorval02Test, DefaultsAndSavedRecords) {
  EXPECT_EQ(dev().vectors.size(), 24u);
  EXPECT_STREQ(dev().vectors[16].routineName, "");
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  dev().clock.clockSource = 3;
  dev().clock.ircFreqIndex = 0;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 128000.0);
  // Puts the default clock back after the 128 kHz check, since the CLK record expected below is
  // that of an untouched device.
  dev().clock = jorval::ClockBlock{};
  const std::string saved = f.SavedText();
  // Twelve integers and six reals, all zero: the tail of an untouched CRC record. It is kept apart
  // because it is used both in the list and in the end-of-file check.
  const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n";
  for (const std::string& line :
       {std::string("CLK 0 5 8000000.000000\n"), std::string("BIT 0 0 0 0.000000\n"), std::string("Bod 0 0 1 0\n"),
        std::string("BUZ 0 0 0.000000\n"), std::string("EXTINT13 0 0 0\n"),
        std::string("I2C 0 0 0 0 0 50.000000 10000.000000\n"), std::string("SPI1 0 0 0 0 0 0 0 0 0 0 0.000000\n"),
        std::string("TMR0 0 0 0 0 1.000000 0 1 50.000000 0.000000 0.000000 0\n"),
        std::string("UART0 0 0 0 0 9600.000000 0 8 1\n"), std::string("WDT 0 0 0 0 0\n"), std::string("USART1 0\n"),
        "CRC" + zeros})
    EXPECT_NE(saved.find(line), std::string::npos) << line;
  EXPECT_EQ(saved.find("EXTINT14"), std::string::npos);
  // The CRC record has to be the last one. The size is compared first because the subtraction is
  // unsigned: on a shorter text it would wrap round and substr would throw instead of the check
  // failing.
  EXPECT_TRUE(saved.size() >= ("CRC" + zeros).size() && saved.substr(saved.size() - ("CRC" + zeros).size()) == "CRC" + zeros);
}

TEST_F(Jorval02Test, RecordsReadAndMadeSafe) {
  // Feeds repeated records, values out of range, short lines and names that are prefixes of one
  // another. The result shows that the repeat rule differs by record: the later TMR1 line replaces
  // the earlier one, while for BUZ the earlier one stays.
  WriteWorkFile(
      "TMR1 1 0 0 0 2.0 5 1 20.0 0 0 0\nTMR1 0 1 1 2 3.0 6 0 30.0 0.1 0.2 1\nTMR2 1 0 7 9 1.0 70000 1 200\n"
      "BUZ 1 1 2000.0\nBUZ 0 0 100.0\n"
      "EXTINT13 1 1 2\nEXTINT14 1 1 1\nSPI2 1 3 1 1 1 0 0 0 0 0 5000.0\n"
      "USART1 2\nUART1 1 0 1 0 4800.0 0 7 2\n"
      "WT 1 1 2 3 0\nWDT 1 1 0 1 9\n"
      "CRC 1 0 96 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  ASSERT_TRUE(dev().LoadProject());
  CDev_Jorval02& d = dev();
  EXPECT_FALSE(d.timer[1].use);  // the second TMR1 line wins
  EXPECT_EQ(d.timer[1].inputSource, 0);  // a PWM never counts EC1
  EXPECT_EQ(d.timer[1].function, 2);
  EXPECT_DOUBLE_EQ(d.timer[1].matchMs[1], 0.2);
  EXPECT_TRUE(d.timer[1].polarityBHigh);
  // Source 7 and function 9 lie outside the choices and both fall back to 0, while the oversized
  // TDR keeps its low 16 bits (70000 becomes 4464) and a duty of 200 is capped at 100.
  EXPECT_EQ(d.timer[2].inputSource, 0);
  EXPECT_EQ(d.timer[2].function, 0);
  EXPECT_EQ(d.timer[2].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d.timer[2].pwmDutyPercent, 100.0);
  EXPECT_TRUE(d.buzzer.buzUse);  // the first BUZ line wins
  EXPECT_TRUE(d.buzzer.buzUseSxin);
  EXPECT_TRUE(d.extInt[13].use);
  EXPECT_EQ(d.extInt[13].detection, 2);
  EXPECT_FALSE(d.spi[1].use);  // SPI2 is ignored
  EXPECT_EQ(d.usartTarget[1], 2);
  EXPECT_TRUE(d.uart[1].use);  // a "UART" line is no "USART" line and the reverse
  EXPECT_EQ(d.uart[1].dataBits, 7);
  EXPECT_EQ(d.uart[1].stopBits, 2);
  EXPECT_TRUE(d.wt.wtUse);        // "WT" is not taken from the "WDT" line
  EXPECT_EQ(d.wt.wtClockSource, 3);
  // The record holds 0, and the count is raised to 1, its lowest value.
  EXPECT_EQ(d.wt.wtCount, 1);
  EXPECT_EQ(d.wdt.overflow, 0);  // 9 is no overflow time
  EXPECT_EQ(d.wdt.window, 2);  // with the WDT RC stopped the window is fully open
  EXPECT_EQ(d.crcSetting.values[0], 0x60);
}

// Renames pin 1 again and again, because the features are derived from the pin's name. Pull-up and
// open drain hold for each name tried, but debounce depends on the port bit: P07, P14 and P24 lack
// it. The match is case-sensitive, so "p35" has none, and "P20/X" shows that further functions
// after the slash do not disturb it.
TEST_F(Jorval02Test, PinFeatures) {
  for (const auto& [name, debounce] : {std::pair<const char*, bool>{"P35", true}, {"P07", false}, {"P14", false},
                                       {"P24", false}, {"p35", false}, {"P20/X", true}, {"P10", true}}) {
    dev().SetPinNames(1, name);
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP)) << name;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN)) << name;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_DEBOUNCE), debounce) << name;
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

// ---- Property groups -------------------------------------------------------------------------

TEST_F(Jorval02Test, GroupsAndItemsInOrder) {
  // Zero is not a permitted count, so the last two checks of this test prove that loading
  // corrected both the setting and the text shown in the grid.
  dev().wt.wtCount = 0;
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Buzzer",
                        "CRC", "Ext. interrupt", "I2C interface", "Timer/Capture/PWM", "USART0", "USART1",
                        "Watch-dog timer", "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("Buzzer"), (Lines{"Use or not", "Use SXin", "Frequency (Hz)"}));
  EXPECT_EQ(g("CRC"), (Lines{"Use or not", "Interrupt", "Reset"}));
  // The subgroups are shown with EINTA between EINT9 and EINT10, although its settings live in
  // extInt[13], after those of EINT12. Display order and array index must not be mixed up.
  Lines eints;
  for (int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}) eints.push_back(Fmt("EINT%d", n));
  for (const char* n : {"EINTA", "EINT10", "EINT11", "EINT12"}) eints.push_back(n);
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)", "Address 1 (even only)",
                                       "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  const Lines common{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"};
  // Each timer shows the same seven leading items followed by its own tail, so a new shared item
  // is added once, in common.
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
  EXPECT_EQ(TimerItem(2, "input source")->GetOptions(), (Lines{"Clock", "External", "Timer1 match"}));
  EXPECT_EQ(TimerItem(2, "TDR (CDR)")->GetValue(), "0x0000");  // the refresh's four digits
  EXPECT_EQ(g("USART0"), (Lines{"Target", "SPI0", "UART0"}));
  EXPECT_EQ(g("Watch-dog timer"),
            (Lines{"Use or not", "Interrupt", "WDTRC on Stop/Idle mode", "Window open", "Overflow (sec)"}));
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(dev().wt.wtCount, 1);
}

// Uses its own small package instead of the sample library. Four interrupt pins give four
// subgroups, and though the pins are listed as 11, A, 5, 0, the groups come out in the device's
// fixed order.
TEST(Jorval02Groups, ExternalInterruptSubGroupsFollowThePackage) {
  DeviceFixture f(std::make_unique<CDev_Jorval02>(), "Jorval02", "LQFP",
                  {"P00/EINT11", "P01/EINTA", "P02/EINT5", "P03/EINT0", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT5", "EINTA", "EINT11"}));
}

// ---- Searches --------------------------------------------------------------------------------

TEST_F(Jorval02Test, Searches) {
  CDev_Jorval02& d = dev();
  d.i2c.i2cSclFrequency = 100000.0;
  d.uart[0].baudRate = 9600.0;
  d.spi[0].speedHz = 1000000.0;
  d.buzzer.buzUseSxin = true;
  d.buzzer.buzFrequencyHz = 2000.0;
  d.timer[0].periodMs = 1.0;
  // One update runs the searches for the settings written above. Each takes the wish, finds the
  // nearest register values and replaces the wish with what those registers really give.
  d.UpdatePropertyValues(nullptr);
  // The expected counts fit a period of 4 * (low + high) + 4 clocks: 4 * 39 + 4 = 160, and 16 MHz
  // / 160 is 100 kHz. The duty of 51.875 % is 83 of those 160 clocks, that is 4 * 20 + 3.
  EXPECT_EQ(d.i2c.i2cLowCount, 19);
  EXPECT_EQ(d.i2c.i2cHighCount, 20);
  EXPECT_DOUBLE_EQ(d.i2c.i2cHighDuty, 51.875);
  // 16 MHz / (16 * 104) is 9615 baud, the closest to 9600; the register holds one less than the
  // divisor.
  EXPECT_EQ(d.uart[0].baudCount, 103);
  EXPECT_EQ(d.uart[0].doubleSpeed, 0);
  EXPECT_EQ(d.spi[0].baudCount, 2);
  EXPECT_EQ(Fmt("%.6lf", d.spi[0].speedHz), "333333.333333");
  // From the 32768 Hz sub clock, 32768 / (2 * 8) = 2048 Hz is the nearest to 2000, and the
  // register holds 8 - 1. The lowest tone is 32768 / (2 * 256) = 64 Hz, which is where the 10 Hz
  // wish below ends up.
  EXPECT_EQ(d.buzzer.buzCount, 7);
  EXPECT_DOUBLE_EQ(d.buzzer.buzFrequencyHz, 2048.0);
  // 1 ms is 16000 clocks; divided by 128 that makes 125 counts, stored as 124 in an 8-bit
  // register.
  EXPECT_EQ(d.timer[0].prescalerIndex, 4);
  EXPECT_EQ(d.timer[0].periodCount, 124);
  d.buzzer.buzFrequencyHz = 10.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.buzzer.buzCount, 255);
  EXPECT_DOUBLE_EQ(d.buzzer.buzFrequencyHz, 64.0);
  // The fx buzzer keeps its registers on the next refresh (976 Hz lies just below the /32 range).
  d.buzzer.buzUseSxin = false;
  d.buzzer.buzFrequencyHz = 976.0;
  // With /32 and 256 counts the tone is 16 MHz / (2 * 32 * 256) = 976.5625 Hz. The first pass
  // writes that back in place of 976, and the second must not move to another divider because of
  // it.
  for (int refresh = 0; refresh < 2; ++refresh) {
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.buzzer.buzPrescaler, 32);
    EXPECT_EQ(d.buzzer.buzCount, 255);
  }
  // The duty written back keeps its high count: k = 300 (fx/1204), 10 % gives h = 45, l = 255 on
  // every refresh.
  d.i2c.i2cSclFrequency = 16e6 / 1204;
  d.i2c.i2cHighDuty = 10.0;
  for (int refresh = 0; refresh < 3; ++refresh) {
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(d.i2c.i2cHighCount, 45);
    EXPECT_EQ(d.i2c.i2cLowCount, 255);
  }
  // A frequency far too low for the registers drives both counts to their limit of 255, even with
  // a duty that asks for no low time.
  d.i2c.i2cHighDuty = 100.0;
  d.i2c.i2cSclFrequency = 1.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.i2c.i2cHighCount, 255);
  EXPECT_EQ(d.i2c.i2cLowCount, 255);
}

TEST_F(Jorval02Test, TimerSearches) {
  CDev_Jorval02& d = dev();
  d.timer[1].inputSource = 2;  // the oscillator: 1 ms is 32000 ticks of 3.125e-8 s
  d.timer[2].inputSource = 2;  // counting Timer1's matches
  d.timer[2].periodMs = 10.0;
  d.UpdatePropertyValues(nullptr);
  // Index 6 stands for the oscillator, which is not divided. Timer2 then counts in steps of
  // Timer1's 1 ms period: 10 ms is 10 matches, stored as 9. Timer1 has to be solved before Timer2
  // for this to work.
  EXPECT_EQ(d.timer[1].prescalerIndex, 6);
  EXPECT_EQ(d.timer[1].periodCount, 31999);
  EXPECT_NEAR(d.timer[1].periodMs, 1.0, 1e-12);
  EXPECT_EQ(d.timer[2].prescalerIndex, 7);
  EXPECT_EQ(d.timer[2].periodCount, 9);
  EXPECT_DOUBLE_EQ(d.timer[2].periodMs, 10.0);
  d.timer[1].inputSource = 1;  // Timer1 counts EC1: Timer2 takes its TDR
  d.timer[2].tdr = 0x1234;
  d.UpdatePropertyValues(nullptr);
  // An external signal has no known period, so nothing can be searched for and the TDR typed by
  // the user goes into the register unchanged.
  EXPECT_EQ(d.timer[2].periodCount, 0x1234);

  d.timer[1] = jorval::tmrStruct{};
  d.timer[1].function = 3;
  // A match time far beyond the range is held at the 16-bit limit, without disturbing its
  // neighbour: 0.1 ms of a 16 MHz clock is 1600 counts, stored as 1599.
  d.timer[1].matchMs[0] = 1e9;
  d.timer[1].matchMs[1] = 0.1;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timer[1].prescalerIndex, 5);  // 16000 counts of fx
  EXPECT_EQ(d.timer[1].matchCount[0], 65535);
  EXPECT_EQ(d.timer[1].matchCount[1], 1599);
  EXPECT_DOUBLE_EQ(d.timer[1].matchMs[1], 0.1);
  d.timer[2] = jorval::tmrStruct{};
  d.timer[2].function = 2;
  // An unreachable period ends at the slowest divider with a full count: 65536 * 2048 / 16 MHz =
  // 8.388608 s.
  d.timer[2].periodMs = 1e12;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timer[2].prescalerIndex, 0);
  EXPECT_EQ(d.timer[2].periodCount, 65535);
  EXPECT_DOUBLE_EQ(d.timer[2].periodMs, 8388.608);
}

// The oscillator's candidates are a count times the 3.125e-8 s tick; the quick search must pick the
// brute force's winner with that expression.
TEST(Jorval02Search, OscillatorSearchMatchesTheFullSweep) {
  const int one[] = {1};
  // The wishes run from 0.000125 ms, which is exactly 4 ticks of 1/32 us, up to about 2.044 ms, or
  // some 65420 ticks. That covers nearly the whole span from 4 to 65536 counts. The uneven step
  // puts most wishes between two ticks, where rounding decides the winner.
  for (int k = 0; k < 400; ++k) {
    const double ms = 0.000125 + k * 0.0051234567;
    common::ClockFit a = common::FitClock(32000000.0, ms, one, false, 4, 65536, common::CandidateOrder::QuotientFirst);
    common::ClockFit b = common::FitClockBrute(32000000.0, ms, one, false, 4, 65536, common::CandidateOrder::QuotientFirst);
    ASSERT_EQ(a.counts, b.counts) << ms;
    ASSERT_DOUBLE_EQ(a.periodMs, a.counts * 0.00000003125 * 1000) << ms;
  }
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Jorval02Test, Edits) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.2");
  // The lower limit is 0.4 MHz, and the odd digits come from 0.4 having passed through single
  // precision. The upper limit of 12 MHz has an exact value.
  EXPECT_DOUBLE_EQ(dev().clock.extFreqHz, 400000.0059604645);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clock.extFreqHz, 12000000.0);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x81");
  EXPECT_EQ(dev().i2c.i2cAddress0, 0x80);
  // The low seven bits of 0x200 are all zero, and a zero count becomes 1.
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x200");
  EXPECT_EQ(dev().wt.wtCount, 1);
  // While the WDT RC is stopped the window is forced to fully open, so this edit is undone and the
  // grid shows 100% again. Once the RC is set to run, the same edit is accepted.
  f.Edit({"Watch-dog timer", "Window open"}, "50%");
  EXPECT_EQ(dev().wdt.window, 2);
  EXPECT_EQ(f.Item({"Watch-dog timer", "Window open"})->GetValue(), "100%");
  f.Edit({"Watch-dog timer", "WDTRC on Stop/Idle mode"}, "Operation");
  f.Edit({"Watch-dog timer", "Window open"}, "50%");
  EXPECT_EQ(dev().wdt.window, 0);

  EditTimer(1, "input source", "External");
  EXPECT_TRUE(TimerItem(1, "Ext. clock edge")->IsVisible());
  EditTimer(1, "Function", "PWM");
  EXPECT_EQ(dev().timer[1].inputSource, 0);
  // An external input is refused for a PWM, whether it was set before the function changed or is
  // asked for afterwards. The oscillator is still allowed.
  EditTimer(1, "input source", "External");
  EXPECT_EQ(dev().timer[1].inputSource, 0);
  EditTimer(1, "input source", "HFO(32MHz)");
  EXPECT_EQ(dev().timer[1].inputSource, 2);
  EXPECT_FALSE(TimerItem(1, "C match (ms)")->IsVisible());
  EditTimer(1, "Function", "Complementary PWM");
  EXPECT_TRUE(TimerItem(1, "C match (ms)")->IsVisible());
  EditTimer(1, "Frequency (Hz)", "0");
  EXPECT_DOUBLE_EQ(dev().timer[1].periodMs, 2.048);  // 1000 / 1e-8 ms clamped to the oscillator's longest

  EditTimer(1, "Function", "Timer");
  EditTimer(1, "input source", "External");
  EditTimer(2, "input source", "Timer1 match");
  // With Timer1 on an external input, Timer2's step has no known length, so a period cannot be
  // entered and the raw TDR is offered instead.
  EXPECT_FALSE(TimerItem(2, "Period (ms)")->IsVisible());
  EXPECT_TRUE(TimerItem(2, "TDR (CDR)")->IsVisible());
  EditTimer(1, "input source", "HFO(32MHz)");
  EXPECT_TRUE(TimerItem(2, "Period (ms)")->IsVisible());  // Timer1's oscillator period is known
  EditTimer(0, "Function", "PWM");
  EXPECT_FALSE(TimerItem(0, "input source")->IsEnabled());

  f.Edit({"USART1", "Target"}, "UART");
  EXPECT_TRUE(f.Item({"USART1", "UART1"})->IsVisible());
  EXPECT_TRUE(f.Item({"USART1", "UART1"})->IsExpanded());
  EXPECT_FALSE(f.Item({"USART1", "SPI1"})->IsVisible());
  f.Edit({"USART1", "Target"}, "Not use");
  EXPECT_FALSE(f.Item({"USART1", "UART1"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"CRC", "Reset"}, "Enable");
  EXPECT_EQ(dev().crcSetting.values[0], 0x20);
  f.Edit({"Ext. interrupt", "EINTA", "Use or not"}, "Use");
  EXPECT_TRUE(dev().extInt[13].use);
}

// ---- Generated code ---------------------------------------------------------------------------

TEST_F(Jorval02Test, DefaultsClockAndPorts) {
  // These three pins sit in two registers that do not follow the port numbers: P35 is bit 5 and
  // P02 bit 0 of P0DB, giving 0x21, while P21 is bit 5 of P1DB, giving 0x20.
  dev().GetPin(dev().FindPinByName("P35"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P02"))->debounce = 1;
  dev().GetPin(dev().FindPinByName("P21"))->debounce = 1;
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  // Peripherals that are not in use must leave no trace in the main section.
  for (const char* none : {"ADC_init", "BIT_init", "BUZ_init", "I2C_init", "Timer0_init", "WDT_init", "CRC_init"})
    EXPECT_EQ(main.find(none), std::string::npos) << none;
  EXPECT_TRUE(HasLine("void clock_init()", C("internal RC clock (16.000000MHz)")));
  // The default clock index 5 sits in the divider field from bit 3 up: 5 << 3 = 0x28.
  EXPECT_TRUE(HasLine("void clock_init()", L("tmp |= 0x28;", "set divider")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0DB = 0x21;", "bit7~6(debounce clock), bit5~0=P35,P06~02 debounce")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1DB = 0x20;", "debounce : P23~20,P13~10")));
  EXPECT_TRUE(HasLine("void port_init()", L("P3OD = 0x00;", "open drain")));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "500K");
  EXPECT_TRUE(HasLine("void clock_init()", C("internal RC clock (0.500000MHz)")));
  EXPECT_TRUE(HasLine("void clock_init()", L("tmp |= 0x00;", "set divider")));
  f.Edit({"System clock", "Clock source"}, "External");
  struct Xt {
    const char* mhz;
    const char* line;
  };
  for (const Xt& x : {Xt{"8", "//XTFLSR = 0x68;"}, Xt{"3.6864", "//XTFLSR = 0xF8;"}, Xt{"12", "//XTFLSR = 0x20;"}}) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, x.mhz);
    EXPECT_TRUE(HasLine("void clock_init()", L(x.line, "Set XTAL filter if you want"))) << x.mhz;
  }
  f.Edit({"System clock", "Clock source"}, "SubXin");
  EXPECT_TRUE(HasLine("void clock_init()", L("//XTFLSR |= 0x??;", "0x00~03 (bit1~0) : Current Low -> High for SubTAL")));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as SXin"));

  Select("XCK0");
  Select("XCK1");
  Select("PWM1oB");
  // Select stored three pin choices without regenerating, so the port selection registers show
  // them only after this refresh.
  f.Refresh();
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRH = 0x10;", "P1 selection High")));
  EXPECT_TRUE(HasLine("void port_init()", L("P2FSRL = 0x08;", "P2 selection Low")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRL = 0x01;", "P1 selection Low")));
}

TEST_F(Jorval02Test, BuzzerExternalInterruptsWdtWtAndCrc) {
  f.Load();
  CDev_Jorval02& d = dev();
  d.buzzer.buzUse = d.buzzer.buzUseSxin = true;
  // The polarity fields are two bits wide and hold the detection choice plus one for these two
  // inputs: EINT5 gives 2 << 2 = 0x08 in EIPOL0H and EINTA gives 3 << 6 = 0xC0 in EIPOL2. EINTA
  // has its interrupt off, so it sets a polarity but gets no enable line.
  d.extInt[5] = {true, true, 1};
  d.extInt[13] = {true, false, 2};
  d.wt.wtUse = true;
  d.wt.wtPeriod = 3;
  // The count has seven bits. 0x85 is first written as 0x05, then once more with bit 7 set, which
  // clears the watch timer.
  d.wt.wtCount = 0x85;
  d.crcSetting.flags[0] = true;
  d.crcSetting.values[0] = 0x60;
  d.wdt.use = d.wdt.interrupt = d.wdt.rcInStop = true;
  d.wdt.window = 1;
  d.wdt.overflow = 5;
  f.Refresh();
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZCR = 0x08;", "clock source")));
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), C("set interrupt polarity"),
                   L("EIPOL0L = 0x00;", "set polarity : Ext.INT.3~0"), L("EIPOL0H = 0x08;", "set polarity : Ext.INT.6~4"),
                   L("EIPOL2 = 0xC0;", "set polarity : Ext.INT.A, 9, 8, 7"),
                   L("EIPOL1 = 0x00;", "set polarity : Ext.INT.12~10"), "", L("IE1 |= 0x01;", "Enable Ext.INT.5")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext5() interrupt 6"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINTA'"));
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), L("WTCR = 0x8C;", "setting"), L("WTDR = 0x05;", "set duty"),
                   L("WTDR = 0x85;", "clear WT")}));
  EXPECT_EQ(f.Body("void CRC_init()"), (Lines{C("initialize CRC"), L("CRC_CON = 0x60;", "set CRC control"),
                                              L("IE3 |= 0x02;", "Enable CRC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_CRC() interrupt 19"));
  Lines wdt = f.Body("void WDT_init()");
  // Stops the test here if the count is off, since the lines are indexed below. The two patterns
  // pin down the register, the two-digit hex form and the comment but leave the written value
  // open.
  ASSERT_EQ(wdt.size(), 5u);
  EXPECT_TRUE(std::regex_match(wdt[1], std::regex("\tWDTIDR = 0x[0-9A-F]{2}; *\t// allow to access WDTCR"))) << wdt[1];
  // 0xED splits into three flag bits set (0xE0), window 1 at bits 4 and 3 (0x08) and overflow 5 in
  // the low three bits.
  EXPECT_EQ(wdt[2], L("WDTCR = 0xED;", "set"));
  EXPECT_TRUE(std::regex_match(wdt[3], std::regex("\tWDTC = 0x[0-9A-F]{2}; *\t// WDT clear & run"))) << wdt[3];
  EXPECT_EQ(wdt[4], L("IE3 |= 0x08;", "Enable WDT interrupt"));
  d.buzzer.buzUseSxin = false;
  d.buzzer.buzFrequencyHz = 100.0;  // code 256
  // EINT7 and EINT9 share one enable bit with EINT8 and EINTA, so two active inputs must still
  // produce a single enable line.
  d.extInt[7] = {true, true, 0};
  d.extInt[9] = {true, true, 0};
  f.Refresh();
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZCR = 0x06;", "clock source")));
  Lines ex = f.Body("void ExINT_init()");
  EXPECT_EQ(std::count(ex.begin(), ex.end(), L("IE2 |= 0x20;", "Enable Ext.INT.A,9,8,7")), 1);
}

TEST_F(Jorval02Test, TimerCode) {
  f.Load();
  CDev_Jorval02& d = dev();
  EditTimer(0, "Use or not", "Use");
  // The prescaler index sits at bit 1 of T0CR: 0x80 | (4 << 1) = 0x88. The external input takes
  // index 7, hence 0x8E below.
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x88;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0DR = 0x7C;", "period count")));
  EditTimer(0, "input source", "External");
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x8E;", "timer setting")));
  EXPECT_TRUE(HasWarning("Timer0 : Do select pin function EC0 or (EC0)"));

  EditTimer(1, "Use or not", "Use");
  EditTimer(1, "input source", "HFO(32MHz)");
  EditTimer(1, "Polarity", "High first");
  // Timer1 keeps the prescaler index in the top three bits: 6 << 5 = 0xC0 for the oscillator and 7
  // << 5 = 0xE0 for EC1. High first adds bit 0, and the rising edge adds bit 1.
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CRL = 0xC9;", "timer setting Low")));
  EditTimer(1, "input source", "External");
  EditTimer(1, "Ext. clock edge", "Rising edge");
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CRL = 0xEB;", "timer setting Low")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("//T1CRL |= 0x02;", "select EC1 rising edge")));
  EditTimer(1, "input source", "Clock");
  EditTimer(1, "Function", "Complementary PWM");
  EditTimer(1, "One Shot/Repeat", "Repeat");
  Lines body = f.Body("void Timer1_init()");
  EXPECT_EQ(body[4], L("T1CRH |= 0x30;", "PWM repeat mode"));
  // A period of 1 ms is stored as 15999 = 0x3E7F, so the low byte is 0x7F. The complementary bit
  // is expected after the period registers, set apart by an empty line.
  auto at = std::find(body.begin(), body.end(), L("T1ADRL = 0x7F;", "period count Low"));
  ASSERT_NE(at, body.end());
  EXPECT_EQ(*(at + 1), "");
  EXPECT_EQ(*(at + 2), L("T1CRH |= 0x40;", "Complementary PWM"));

  EditTimer(2, "Use or not", "Use");
  EditTimer(2, "input source", "Timer1 match");
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CRL = 0xE8;", "timer setting Low")));
  // Timer1 matches every 1 ms and Timer2 also asks for 1 ms, but the search uses at least 4
  // counts, so the period becomes 4 ms.
  EXPECT_TRUE(HasLine("void Timer2_init()", C("16bit timer, period = 4.000000mS use Timer1 match")));
  EditTimer(2, "input source", "External");
  body = f.Body("void Timer2_init()");
  EXPECT_EQ(body[1], C("16bit timer, use external input EC2"));
  // An external input and Timer1's match both use 7 in the prescaler field; bit 3 tells them
  // apart, 0xE0 here against 0xE8 above.
  EXPECT_EQ(body[3], L("T2CRL = 0xE0;", "timer setting Low"));
  EXPECT_EQ(body[6], L("//T2CRL |= 0x02;", "Use EC2 rising edge"));
  // The input is in use but its interrupt is off, which is not enough for a capture. It is set
  // directly, and the edit that follows refreshes the warnings.
  d.extInt[12] = {true, false, 0};
  EditTimer(2, "Function", "Capture");
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));
}

TEST_F(Jorval02Test, SerialCode) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0x00;", "I2C address 0"),
                   L("I2CSAR1 = 0x00;", "I2C address 1"), L("I2CMR = 0x48;", "setting")}));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  Select("SDA");
  Select("SCL");
  f.Refresh();
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CMR = 0x5C;", "setting")));
  EXPECT_TRUE(HasLine("void I2C_init()", L("IE1 |= 0x04;", "Enable I2C interrupt")));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  // SCL together with the alternative (SDA) is not a valid pair, so the warning has to return.
  Select("(SDA)");
  f.Refresh();
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));

  f.Edit({"USART1", "Target"}, "SPI");
  f.Edit({"USART1", "SPI1", "Mode"}, "Master");
  f.Edit({"USART1", "SPI1", "Bit order"}, "MSB first");
  f.Edit({"USART1", "SPI1", "Leading/Trailing edge"}, "Setup(R), Sample(F)");
  f.Edit({"USART1", "SPI1", "SS pin"}, "Enable");
  f.Edit({"USART1", "SPI1", "Interrupt"}, "use Rx, Tx");
  Lines spi = f.Body("void SPI1_init()");
  // The first write to U1CTRL2 assigns and the later one only adds bits, so the activation bit
  // 0x02 survives.
  EXPECT_EQ(spi[1], L("U1CTRL2 = 0x02;", "activate USART2"));
  EXPECT_EQ(spi[2], L("U1CTRL1 = 0xC6;", "bit order, edge"));
  EXPECT_EQ(spi[3], L("U1CTRL2 |= 0xEC;", "interrupt"));
  EXPECT_EQ(spi[4], L("U1CTRL3 = 0x90;", "master/slave, ss"));
  EXPECT_EQ(Lines(spi.end() - 2, spi.end()),
            (Lines{L("IE1 |= 0x08;", "Enable Rx interrupt"), L("IE1 |= 0x10;", "Enable Tx interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART1_Rx() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_USART1_Tx() interrupt 10"));
  EXPECT_TRUE(HasWarning("SPI1 : Select pin function as SCK1"));
  Select("XCK1");  // the clock pin may be spelt XCK1
  f.Refresh();
  EXPECT_FALSE(HasWarning("SPI1 : Select pin function as SCK1"));

  f.Edit({"USART0", "Target"}, "UART");
  EXPECT_TRUE(HasLine("void UART0_init()", C("UART0 : ASync. 9615bps N 8 1")));
  EXPECT_TRUE(HasLine("void UART0_init()", L("U0CTRL1 = 0x06;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine("void UART0_init()", L("U0CTRL2 |= 0x0C;", "interrupt, speed")));
  EXPECT_TRUE(HasLine("void UART0_init()", L("U0BAUD = 0x67;", "baud rate")));
  EXPECT_TRUE(HasLine("void UART0_init()", L("//FPCR0 |= 0x??;", "Set baudrate : floating point")));
  EXPECT_TRUE(HasLine("void UART0_write(unsigned char dat)", L("UDATA = dat;", "write")));
  f.Edit({"USART0", "UART0", "Tx interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void UART0_init()").back(), L("IE2 |= 0x01;", "Enable Tx interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_USART0_Tx() interrupt 12"));
  f.Edit({"USART0", "UART0", "Operation"}, "Sync. UART");
  f.Edit({"USART0", "UART0", "Parity"}, "Even");
  f.Edit({"USART0", "UART0", "Data bit count"}, "9");
  // The data size field at bit 1 goes from 3 for 8 bits (0x06) to 7 for 9 bits (0x0E); synchronous
  // operation and even parity together add 0x60.
  EXPECT_TRUE(HasLine("void UART0_init()", L("U0CTRL1 = 0x6E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine("void UART0_init()", L("//U0CTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
}

// ---- Idempotence and round trip ---------------------------------------------------------------

TEST_F(Jorval02Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "975");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "13289");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  for (int n = 0; n < 3; ++n) EditTimer(n, "Use or not", "Use");
  EditTimer(1, "Function", "Complementary PWM");
  EditTimer(1, "input source", "HFO(32MHz)");
  // 0.7777 ms is 24886.4 oscillator ticks and has to be rounded. Timer2 counts matches of that
  // rounded period, so an error in the order of the two searches would show up as a change on the
  // next refresh.
  EditTimer(1, "Period (ms)", "0.7777");
  EditTimer(1, "PWM duty (%)", "33.3");
  EditTimer(1, "C match (ms)", "0.0123");
  EditTimer(2, "input source", "Timer1 match");
  EditTimer(2, "Period (ms)", "77");
  EditTimer(0, "Function", "PWM");
  f.Edit({"USART0", "Target"}, "SPI");
  f.Edit({"USART0", "SPI0", "Speed (Hz)"}, "33333");
  f.Edit({"USART1", "Target"}, "UART");
  f.Edit({"USART1", "UART1", "Baudrate"}, "57600");
  // Changing the system clock last makes the searches that depend on it run again from values
  // already fitted to 16 MHz, before the reference texts are taken.
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "11.0592");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  // Generated text and saved records are both compared, since a setting could drift in the project
  // without altering the code, or the reverse.
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
