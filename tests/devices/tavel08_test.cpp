/*
 * Exercises the Tavel08 device class end to end: a test changes settings through the property
 * grid, the project file or the fields themselves, then compares the generated C functions,
 * warnings and saved records with exact text. Most tests share a fixture that builds the device on
 * a 64-pin layout and loads it; the standalone ones build their own fixture because the pin list
 * or work file has to differ before loading. An edit made through the grid needs no further step
 * before the output is read, while a direct write to a field or pin needs a Refresh first. Several
 * tests step through one device without resetting it, so the order of edits matters. The search
 * tests skip the grid and call the fitting functions directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/tavel1/Tavel08.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The sample library's Tavel08 package.
std::vector<std::string> Tavel08Pins() {
  // The position in the list gives the pin number, counted from 1, and the whole list holds 64
  // entries. Each entry joins the port name and its alternative functions with slashes, and a
  // function is later looked up by its name within that entry. VSS occurs twice, and T4o, PWM4o,
  // REM, BUZo and EC4 each sit on two port pins.
  std::vector<std::string> pins = {"VDD",
                                   "VSS",
                                   "RESETB",
                                   "VLC0",
                                   "P00/KEY0/EINT10/T4o/PWM4o/SEG30",
                                   "P01/KEY1/EINT12/T2o/SEG31",
                                   "P02/KEY2/BUZo/EC4/SEG32",
                                   "P03/KEY3/REM/SEG33",
                                   "P04/KEY4",
                                   "P05/KEY5/EC0",
                                   "P06/KEY6/EC2",
                                   "P07/KEY7",
                                   "P10/AN0/T4o/PWM4o/EINT14",
                                   "P11/AN1/REM",
                                   "P12/AN2/BUZo/EC4",
                                   "P13/AN3",
                                   "P14/AN4",
                                   "P15/AN5",
                                   "P16/AN6",
                                   "P17/AN7",
                                   "P20/COM0",
                                   "P21/COM1",
                                   "P22/COM2/SEG0",
                                   "P23/COM3/SEG1",
                                   "P24/COM4/SEG2",
                                   "P25/COM5/SEG3",
                                   "P26/COM6/SEG4",
                                   "P27/COM7/SEG5"};
  // The segment numbers run on across the ports: P30 carries SEG6 and P37 carries SEG13.
  for (int i = 0; i < 8; ++i) pins.push_back(Fmt("P3%d/SEG%d", i, 6 + i));
  // Continues from SEG14 on P40 to SEG21 on P47, so that P50 below can start at SEG22.
  for (int i = 0; i < 8; ++i) pins.push_back(Fmt("P4%d/SEG%d", i, 14 + i));
  // P55 and P65 list their serial function in two spellings. Lookups that ignore case match both,
  // so such a search must settle which one counts.
  for (const char* s : {"P50/SEG22", "P51/SEG23", "P52/SEG24", "P53/SEG25", "P54/SEG26/T0o", "P55/SEG27/TXD/TxD",
                        "P56/SEG28/SCK", "P57/SEG29/So", "P60/Xout", "P61/Xin", "P62/Si", "P63/SXIN", "P64/SXOUT",
                        "P65/RXD/RxD", "P66", "P67", "VLC1", "VLC2", "VLC3", "VSS"})
    pins.push_back(s);
  return pins;
}

// Goes through the factory instead of constructing the class, so each test also depends on the
// header name finding its row. The caller owns the result and hands it to a fixture.
std::unique_ptr<CDev_Parent> NewTavel08() { return CreateDevice("Tavel08.h"); }

// Compares whole lines, including the leading tab, the padding and the trailing comment, so a
// change in spacing alone makes a check fail.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Base of most tests. It loads a fresh device for each test, so edits never carry over from one
// test to the next, and it shortens the grid paths and pin selections that the tests repeat.
class Tavel08Test : public ::testing::Test {
 protected:
  // The header name is set before Load, and the standalone tests keep the same order when they
  // build their fixture by hand.
  Tavel08Test() : f(NewTavel08(), "Tavel08", "LQFP", Tavel08Pins()) {
    f.dev().headerName = "Tavel08.h";
    f.Load();
  }
  // The unchecked cast relies on the factory returning this class for "Tavel08.h", which the
  // factory test confirms with a dynamic_cast.
  CDev_Tavel08& d() { return static_cast<CDev_Tavel08&>(f.dev()); }
  // A fresh device runs from the internal 1 MHz clock. Tests call this before typing periods or
  // rates, since the achievable values depend on the clock at that moment.
  void Clock8MHz() { f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0"); }
  // Here n is 0 to 4 and item must match the grid's text exactly, such as "PWM duty (%)".
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Selects a pin function by name on the pin that carries it, as the pin dialog would.
  void Select(const char* function, const char* portPin = nullptr) {
    // Without portPin the function name itself finds the pin, which is enough for a function found
    // on one pin. For one found on two, such as EC4 on P02 and P12, the port name decides which
    // pin is meant. The assertion below ends just this helper; the calling test goes on.
    int pin = d().FindPinByName(portPin ? portPin : function);
    ASSERT_GT(pin, 0) << function;
    pinStruct* p = d().GetPin(pin);
    // The loop does not stop at a match, so the last matching name wins: on P55 "TXD" ends on the
    // later of its two spellings. If nothing matches, the earlier selection stays.
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) p->selectedFunction = k;
    // selectedFunction was written directly on the pin, so the sections and warnings must be
    // rebuilt before a test reads them.
    f.Refresh();
  }
  // Returns the first line of port_init that starts with prefix, or an empty string, which then
  // fails the caller's comparison. The prefix includes the tab and enough of the register name to
  // tell P1FSRH from P1FSRL.
  std::string PortLine(const std::string& prefix) {
    for (const std::string& l : f.Body("void port_init()"))
      if (l.rfind(prefix, 0) == 0) return l;
    return "";
  }
  DeviceFixture f;
};

// ---- Records ---------------------------------------------------------------------------------

TEST_F(Tavel08Test, FreshDeviceSavesEveryRecordWithItsDefaults) {
  // Nothing has been edited yet, so the text shows the defaults after the searches ran at 1 MHz.
  // Timer3 shows this: it reads 0.992 because 31 counts of 32 us come closest to 1 ms, while the
  // other timers reach 1 ms exactly.
  std::string text = f.SavedText();
  // The newline at the end of each entry makes the match cover the record up to its last field, so
  // an extra field would be noticed. The UART rate is 1 MHz / (8 * 13) = 9615.384615.
  const char* expected[] = {"CLK 0 1 0 8000000.000000\n",
                            "ADC 0 0 0 0\n",
                            "BIT 0 0 0.032000\n",
                            "Bod 0 1 0\n",
                            "BUZ 0 7.629395\n",
                            "EXTINT0 0 0 0\n",
                            "EXTINT14 0 0 0\n",
                            "LCD 0 0 0 0 0 0\n",
                            "SIO 0 0 0 0 0 0 0 1000.000000\n",
                            "TMR0 0 0 0 0 0 1.000000 0 1 50.000000\n",
                            "TMR1 0 0 0 0 0 1.000000 0 1 50.000000\n",
                            "TMR3 0 0 0 0 0 0.992000 0 1 50.000000\n",
                            "TMR4 0 0 1 0 0 1.000000 0 1 50.000000\n",
                            "UART 0 0 0 9615.384615 0 8 1\n",
                            "WDT 0 0 1\n",
                            "WT 0 0 0 0 1\n"};
  for (const char* line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  // Counts records by their prefix, each comparison adding 0 or 1. All 15 channels, EXTINT0 to
  // EXTINT14, are saved although the grid offers just eight keys and three external inputs.
  size_t extint = 0, tmr = 0;
  for (const std::string& l : SplitLines(text)) {
    extint += l.rfind("EXTINT", 0) == 0;
    tmr += l.rfind("TMR", 0) == 0;
  }
  EXPECT_EQ(extint, 15u);
  EXPECT_EQ(tmr, 5u);
  // The record order is the file's line order.
  const char* order[] = {"\nCLK ", "\nADC ", "\nBIT ", "\nBod ", "\nBUZ ", "\nEXTINT0 ", "\nEXTINT14 ", "\nLCD ",
                         "\nSIO ", "\nTMR0 ", "\nTMR4 ", "\nUART ", "\nWDT ", "\nWT "};
  // Comparing neighbours is enough to prove the whole order. The leading newline in each tag ties
  // the match to the start of a line, so a tag inside another record cannot be taken for it.
  for (size_t i = 1; i < std::size(order); ++i)
    EXPECT_LT(text.find(order[i - 1]), text.find(order[i])) << order[i];
}

// Typed periods, rates and duties are replaced by the values the hardware can reach, and each
// refresh searches again from those. The output stays the same only if searching from a reached
// value returns that same value, which is what is checked here for several peripherals at once.
TEST_F(Tavel08Test, SaveLoadSaveAndRefreshAreIdempotent) {
  // The clock comes first because the timer, UART and buzzer searches below work from it.
  Clock8MHz();
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM duty (%)", "90");
  Timer(4, "Use or not", "Use");
  Timer(4, "Function", "PWM");
  Timer(4, "Period (ms)", "3.3");
  Timer(4, "PWM duty (%)", "33.3");
  // Timer2 takes Timer1's period as its tick here, so its 7 ms request is fitted to what Timer1
  // reached. A shift in Timer1 would show in Timer2 as well.
  Timer(2, "input source", "Timer1 match");
  Timer(2, "Period (ms)", "7");
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  f.Edit({"KEY interrupt", "KEY3", "Use or not"}, "Use");
  // Both strings are copies taken before the repeated refreshes and before the second fixture
  // exists, so later generation cannot alter them.
  std::string text = f.SavedText();
  std::string sections = f.AllText();
  // Several rounds are used because a rounding error in a duty or period may move a count only
  // after it has built up.
  for (int i = 0; i < 5; ++i) f.Refresh();
  EXPECT_EQ(f.AllText(), sections);
  EXPECT_EQ(f.SavedText(), text);
  // A fresh object of the class reads the file back to the same settings and code.
  DeviceFixture g(NewTavel08(), "Tavel08", "LQFP", Tavel08Pins());
  g.dev().headerName = "Tavel08.h";
  {
    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file before Load reads it.
    std::ofstream(g.workFile()) << text;
  }
  g.Load();
  EXPECT_EQ(g.SavedText(), text);
  EXPECT_EQ(g.AllText(), sections);
}

// Covers how the reader merges records: an absent record leaves the defaults, a repeated TMR or
// EXTINT record is overwritten by the later one, and a repeated ADC record keeps the first.
TEST(Tavel08File, MissingRecordsKeepDefaultsAndRepeatedRecordsFollowTheirRules) {
  DeviceFixture f(NewTavel08(), "Tavel08", "LQFP", Tavel08Pins());
  {
    // The lower-case "tmr2" is accepted as the same tag as "TMR2". EXTINT15 and TMR7 name channels
    // that do not exist, since the indexes end at 14 and 4, and must not touch any setting.
    std::ofstream(f.workFile()) << "B_isSingle 1\n"
                                   "TMR2 1 0 0 0 0 3.0 0 1 50.0\n"
                                   "tmr2 0 1 0 0 0 4.0 0 1 50.0\n"
                                   "ADC 1 0 1 2\n"
                                   "ADC 0 0 0 3\n"
                                   "EXTINT3 1 0 2\n"
                                   "EXTINT3 0 0 0\n"
                                   "EXTINT15 1 1 0\n"
                                   "TMR7 1 1 0 0 0 1.0 0 1 50.0\n";
  }
  f.dev().headerName = "Tavel08.h";
  // LoadProject is called directly so that its result can be checked: unknown indexes and repeated
  // records do not make loading fail.
  EXPECT_TRUE(f.dev().LoadProject());
  auto& d = static_cast<CDev_Tavel08&>(f.dev());
  EXPECT_FALSE(d.timers[2].use);  // the later TMR2 line wins
  EXPECT_TRUE(d.timers[2].interrupt);
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 4.0);
  EXPECT_TRUE(d.adcUse);  // the first ADC line wins
  EXPECT_TRUE(d.adcAlignLow);
  EXPECT_EQ(d.adcClock, 2);
  // The first EXTINT3 line switched the channel on, so a false value here shows that the second
  // line replaced it.
  EXPECT_FALSE(d.ext.extInt[3].use);
  // Shows that the TMR7 line switched on none of the existing timers. Timer2 is left out as it has
  // its own checks above.
  for (int n = 0; n < 5; ++n) EXPECT_FALSE(n != 2 && d.timers[n].use);
  // From here on the settings have no record in the file, so they must hold the same defaults as a
  // fresh device: internal source, index 1 (1 MHz), and 8 MHz stored for the external clock.
  EXPECT_EQ(d.clockSource, 0);
  EXPECT_EQ(d.internalClockIndex, 1);
  EXPECT_DOUBLE_EQ(d.externalClockHz, 8000000.0);
  EXPECT_TRUE(d.timers[4].bits16);
  EXPECT_DOUBLE_EQ(d.sio.sioBaud, 1000.0);
  EXPECT_EQ(d.uart.uartDataBits, 8);
}

// Three rules apply to bad numbers: an index outside its list returns to its default, a register
// value is cut to the register's width, and a quantity with limits is clamped to the nearer one.
TEST(Tavel08File, DamagedValuesAreMadeSafe) {
  DeviceFixture f(NewTavel08(), "Tavel08", "LQFP", Tavel08Pins());
  {
    // The lines mix indexes that are too large, negative indexes, oversized counts, a word where a
    // number belongs, and a TMR1 line that ends before its duty field.
    std::ofstream(f.workFile()) << "CLK 7 42 10 5e9\n"
                                   "ADC 1 1 0 7\n"
                                   "Bod 1 99 -3\n"
                                   "EXTINT10 1 1 9\n"
                                   "EXTINT2 1 1 -4\n"
                                   "LCD 1 1 5 12 7 300\n"
                                   "SIO 1 0 0 0 0 0 9 x\n"
                                   "TMR1 1 0 0 0 1 2.0 99999 1\n"
                                   "TMR4 1 0 0 3 5 2.0 -1 1 250\n"
                                   "WT 1 0 8 9 511\n"
                                   "WDT 1 0 4095\n";
  }
  f.dev().headerName = "Tavel08.h";
  f.Load();
  auto& d = static_cast<CDev_Tavel08&>(f.dev());
  EXPECT_EQ(d.clockSource, 0);
  // Falls back to index 1, not 0, because 1 is the default entry of the internal clock list.
  // bodResetLevel below behaves the same way.
  EXPECT_EQ(d.internalClockIndex, 1);
  EXPECT_EQ(d.pllClockIndex, 0);
  // 5e9 Hz lies above the allowed 0.4 to 12 MHz and is clamped to the top.
  EXPECT_DOUBLE_EQ(d.externalClockHz, 12000000.0);
  EXPECT_EQ(d.adcClock, 0);
  // With the sampling index back at 0 and the alignment bit clear, the whole register is zero.
  // Index 2 of a body is its third line, counting the title comment.
  EXPECT_EQ(f.Body("void ADC_init()")[2], "\tADCCRH = 0x00;  \t// trigger source, alignment, frequency");
  EXPECT_EQ(d.bod.bodResetLevel, 1);
  EXPECT_EQ(d.bod.bodIndicatorLevel, 0);
  EXPECT_EQ(d.ext.extInt[10].detection, 0);
  EXPECT_EQ(d.ext.extInt[2].detection, 0);
  EXPECT_EQ(d.lcd.resistor, 0);
  EXPECT_EQ(d.lcd.dutyBias, 0);
  EXPECT_EQ(d.lcd.clock, 0);
  // 300 is 0x12C, so the low four bits leave 12.
  EXPECT_EQ(d.lcd.contrast, 300 & 0x0F);
  EXPECT_EQ(d.sio.sioMode, 0);
  // The non-numeric last field of the SIO line does not discard the fields read before it.
  EXPECT_TRUE(d.sio.sioUse);
  EXPECT_EQ(d.timers[1].function, 0);  // capture is no option of Timer1
  // 99999 - 65536 leaves 34463, the low 16 bits.
  EXPECT_EQ(d.timers[1].tdr, 99999 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d.timers[1].pwmDuty, 50.0);  // the short line keeps the duty
  EXPECT_TRUE(d.timers[4].bits16);              // Timer4 is always 16-bit
  EXPECT_EQ(d.timers[4].inputSource, 0);
  EXPECT_EQ(d.timers[4].function, 0);
  // -1 cut to 16 bits becomes 0xFFFF, so a negative count turns into the largest one instead of
  // zero.
  EXPECT_EQ(d.timers[4].tdr, 0xFFFF);
  // 250 percent is clamped to 100. The duty is a quantity, not a register value, so it is not
  // masked.
  EXPECT_DOUBLE_EQ(d.timers[4].pwmDuty, 100.0);
  EXPECT_EQ(d.wt.wtPeriod, 0);
  EXPECT_EQ(d.wt.wtClockSource, 0);
  // 511 is 0x1FF, and its low seven bits give 127.
  EXPECT_EQ(d.wt.wtCount, 511 & 0x7F);
  EXPECT_EQ(d.wdt.wdtCount, 0xFF);
  EXPECT_EQ(f.Body("void LCD_init()")[3], "\tLCDCRL = 0x00;  \t// LCD control Low");
  // Each external input takes two bits, and detection index 0 is written as 01. Three inputs at
  // their default give 01 01 01, which is 0x15, so the bad index 9 on EINT10 left no trace.
  EXPECT_EQ(f.Body("void ExINT_init()")[1], "\tEIPOL = 0x15;   \t// edge : external INT.14, 12, 10");
}

// ---- Device class ------------------------------------------------------------------------------

TEST_F(Tavel08Test, VectorTableAndPinFeatures) {
  // The table has entries 0 to 22, and the index of an entry is the interrupt number written in
  // its routine header.
  ASSERT_EQ(d().vectors.size(), 23u);
  std::vector<int> named;
  for (int i = 0; i < 23; ++i)
    if (d().vectors[i].routineName[0]) named.push_back(i);
  // The remaining indexes have no routine name. The numbers also tie in with the enable bits
  // checked in later tests: vector n is bit n % 6 of register n / 6 in the row IE, IE1, IE2, IE3.
  // Timer0 is vector 13, so bit 1 of IE2, written as 0x02; the ADC is vector 18, so bit 0 of IE3.
  EXPECT_EQ(named, (std::vector<int>{1, 2, 3, 5, 9, 10, 11, 13, 14, 15, 16, 17, 18, 20, 21, 22}));
  EXPECT_EQ(d().GetInterruptRoutineHeader(17), "void INT_Timer4() interrupt 17");
  EXPECT_EQ(d().GetInterruptRoutineHeader(18), "void INT_ADC() interrupt 18");
  auto feature = [&](const char* portPin, int k) { return d().PinHasFeature(d().FindPinByName(portPin), k); };
  // Debounce exists where a register has a bit for it: P0DB covers P00 to P02 and P1DB covers P10
  // to P17. P03 has pull-up and open drain but no debounce.
  for (const char* p : {"P00", "P01", "P02", "P10", "P13", "P17"}) EXPECT_TRUE(feature(p, PIN_DEBOUNCE)) << p;
  for (const char* p : {"P03", "P07", "P20", "P67"}) EXPECT_FALSE(feature(p, PIN_DEBOUNCE)) << p;
  EXPECT_TRUE(feature("P03", PIN_PULLUP));
  EXPECT_TRUE(feature("P03", PIN_OPEN_DRAIN));
}

TEST_F(Tavel08Test, GroupsAndItemsInOrder) {
  // The comparison is on the full list, so an added, missing or moved group fails. Other tests
  // find items by these exact names.
  Lines groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                           "Buzzer", "Ext. interrupt", "KEY interrupt", "LCD driver", "SIO interface",
                           "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  // A path that leads nowhere gives an empty list, so a missing group shows up as a failed
  // comparison instead of a null access.
  auto names = [&](std::initializer_list<std::string_view> path) {
    Lines n;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
    return n;
  };
  EXPECT_EQ(names({"System clock"}),
            (Lines{"Clock source", "Int. Freq. (MHz)", "PLL Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names({"A/D convertor"}), (Lines{"Use or not", "Interrupt", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(names({"Basic interval timer"}), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  EXPECT_EQ(names({"BOD control"}), (Lines{"L.V. mode", "L.V. reset", "L.V. indicator"}));
  EXPECT_EQ(names({"Buzzer"}), (Lines{"Use or not", "Frequency (Hz)"}));
  EXPECT_EQ(names({"Ext. interrupt"}), (Lines{"EINT10", "EINT12", "EINT14"}));
  EXPECT_EQ(names({"KEY interrupt"}), (Lines{"KEY0", "KEY1", "KEY2", "KEY3", "KEY4", "KEY5", "KEY6", "KEY7"}));
  EXPECT_EQ(names({"KEY interrupt", "KEY0"}), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(names({"LCD driver"}), (Lines{"Display", "Contrast", "Contrast : VLCD", "INT. Divide R", "Duty Bias R",
                                          "LCD frequency", "Frame frequency"}));
  EXPECT_EQ(names({"SIO interface"}), (Lines{"Use or not", "Interrupt", "Mode", "bit order", "Clock source",
                                             "Baudrate", "Clock edge", "Input port"}));
  EXPECT_EQ(names({"Timer/Capture/PWM"}), (Lines{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4"}));
  // Timer0 and Timer2 are the two timers with a choice of 8 or 16 bits, as each can take over its
  // neighbour. Timer4 has an input source but no bit count, because it is always 16-bit.
  const Lines timer02 = {"Use or not",  "Interrupt",      "Function", "bit count",
                         "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"};
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer0"}), timer02);
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer2"}), timer02);
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer1"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer3"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer4"}),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(names({"UART interface"}), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Baudrate", "Parity",
                                              "Data bit count", "Stop bit count"}));
  EXPECT_EQ(names({"Watch-dog timer"}), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(names({"Watch timer"}), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  // The number of hex digits follows the register: four for the 16-bit Timer4, two for Timer0
  // while it is in 8-bit mode.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer4", "TDR (CDR)"})->GetValue(), "0x0000");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetValue(), "0x00");
  // The clock group shows only the selected source's frequency.
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST_F(Tavel08Test, NothingInUseStillWritesPortClockAndLcd) {
  // Ports, clock and LCD have no "Use or not" switch, so their functions are called from main even
  // when nothing else is chosen.
  std::string main = f.Text(SECTION_MAIN);
  for (const char* call : {"port_init();", "clock_init();", "LCD_init();"})
    EXPECT_NE(main.find(call), std::string::npos) << call;
  // These names are searched without brackets, so any mention in the main section counts, not just
  // a call.
  for (const char* call : {"ADC_init", "BIT_init", "BOD_init", "BUZ_init", "ExINT_init", "KeyINT_init", "SIO_init",
                           "Timer0_init", "Timer4_init", "UART_init", "WDT_init", "WT_init"})
    EXPECT_EQ(main.find(call), std::string::npos) << call;
  // The main calls follow the emitter order.
  EXPECT_LT(main.find("port_init();"), main.find("clock_init();"));
  // The order matters on the device, since the clock has to be set before the peripherals that
  // depend on it.
  EXPECT_LT(main.find("clock_init();"), main.find("LCD_init();"));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Tavel08Test, RefreshTwiceAfterEveryKindOfEditGivesTheSameSections) {
  // Each row is a grid path followed by the value to set. The edits pile up on one device, so the
  // later rows run with the PLL clock and all the earlier peripherals switched on.
  const std::vector<std::vector<std::string>> edits = {
      {"System clock", "Clock source", "PLL"},
      {"A/D convertor", "Use or not", "Use"},
      {"Basic interval timer", "Use or not", "Use"},
      {"Buzzer", "Use or not", "Use"},
      {"Buzzer", "Frequency (Hz)", "60.97"},
      {"Ext. interrupt", "EINT14", "Use or not", "Use"},
      {"LCD driver", "Display", "On"},
      {"SIO interface", "Use or not", "Use"},
      {"Timer/Capture/PWM", "Timer0", "Use or not", "Use"},
      {"Timer/Capture/PWM", "Timer0", "bit count", "16bit"},
      {"Timer/Capture/PWM", "Timer4", "Use or not", "Use"},
      {"Timer/Capture/PWM", "Timer4", "Function", "PWM"},
      {"UART interface", "Use or not", "Use"},
      {"Watch-dog timer", "Use or not", "Use"},
      {"Watch timer", "Use or not", "Use"},
  };
  for (const std::vector<std::string>& e : edits) {
    // The last element is the value, so a row of three has a path of two names and a row of four a
    // path of three.
    CGridProperty* item = e.size() == 3 ? f.Item({e[0], e[1]}) : f.Item({e[0], e[1], e[2]});
    f.Edit(item, e.back());
    std::string once = f.AllText();
    std::string saved = f.SavedText();
    // The edit has already refreshed the device once. A second pass with no change must leave both
    // the code and the saved settings alone, or the output would depend on how often it was built.
    f.Refresh();
    EXPECT_EQ(f.AllText(), once) << e[e.size() - 2];
    EXPECT_EQ(f.SavedText(), saved) << e[e.size() - 2];
  }
}

// ---- Clock and ports ------------------------------------------------------------------------

TEST_F(Tavel08Test, InternalClocks) {
  // Follows the internal oscillator through its default, its highest and its lowest checked
  // setting. For the 1 MHz default no register is written at all.
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{"\t// internal RC clock (1.000000MHz)", "\t// Nothing to do for the default clock"}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 16000000.0);
  // Here 0x28 is 5 shifted left by three. The 0.5 MHz setting below has code 0 and so writes 0x00,
  // yet the line is still present, because only the 1 MHz default leaves it out.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{"\t// internal RC clock (16.000000MHz)", "\tOSCCR = 0x28;   \t// Set Int. OSC",
                   "\tSCCR = 0x00;    \t// Use Int. OSC"}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "0.5");
  EXPECT_EQ(f.Body("void clock_init()")[1], "\tOSCCR = 0x00;   \t// Set Int. OSC");
  // With the internal clock the pin check is turned round: choosing an oscillator function on a
  // pin is what raises the warning.
  Select("Xin");
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Do not select pin function as Xin"}));
}

TEST_F(Tavel08Test, ExternalAndPllClocks) {
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  // The check names the functions, not the pins, and goes away once the pins carry them.
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as Xin", "OSC : Select pin function as Xout"}));
  // The order keeps the processor clocked: the external oscillator is started while the internal
  // one still runs, the loop waits until it is stable, then the clock is switched, and the
  // internal oscillator is turned off last. 0x0A combines 0x08 for the internal 1 MHz setting with
  // 0x02, the external oscillator's bit.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{"\t// external clock", "\tOSCCR = 0x0A;   \t// Enable int. 1MHz and Ext. OSC",
                   "\tBITCR = 0x09;   \t// Set waiting time : 16ms@1MHz",
                   "\twhile((BITCR & 0x80) == 0);\t// Ext. OSC stabilizing time",
                   "\tSCCR = 0x01;    \t// Change to Ext. OSC", "\tOSCCR |= 0x04;  \t// Disable Int. OSC"}));
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "8.000000");
  // Pull-ups on the oscillator pins are dropped.
  for (const char* name : {"P60", "P61", "P62", "P63", "P64"}) {
    // The grid names a pin by number, padded to three places, and its full function list, so the
    // path has to be built from the device's own data.
    int pin = d().FindPinByName(name);
    std::string group = Fmt("#%-3d : %s", pin, d().GetPin(pin)->functionNames);
    f.Edit({"I/O ports", "P6 :", group, "Pullup"}, "Enable");
  }
  // Pull-ups on P60 to P64 would give 0x1F. The external oscillator uses P60 and P61, so bits 0
  // and 1 are removed and 0x1C is left.
  EXPECT_EQ(PortLine("\tP6PU"), "\tP6PU = 0x1C;    \t// pullup");

  // The rows depend on their order: "junk" is no number and keeps the 4 MHz set by the row before
  // it. Values beyond 0.4 and 12 MHz are clamped, and the two limits themselves are accepted.
  struct ExtCase {
    const char* typed;
    double hz;
    const char* shown;
  } cases[] = {{"20", 12000000.0, "12.000000"}, {"0.1", 400000.0, "0.400000"}, {"4", 4000000.0, "4.000000"},
               {"junk", 4000000.0, "4.000000"}, {"12", 12000000.0, "12.000000"}, {"0.4", 400000.0, "0.400000"}};
  for (const ExtCase& c : cases) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, c.typed);
    EXPECT_DOUBLE_EQ(d().externalClockHz, c.hz) << c.typed;
    EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), c.shown);
  }

  f.Edit({"System clock", "Clock source"}, "PLL");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "5.9966");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 5996600.0);
  // Same principle as for the external clock: the sub oscillator and PLL are started and awaited
  // before the switch, and the internal and main oscillators are shut down after it. The frequency
  // code is written before the enable bit is added to the same register.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{"\t// PLL clock (5.996600MHz)", "\tOSCCR |= 0x01;  \t// Enable subXT",
                   "\tPLLCR = 0x05;   \t// Set PLL frequency", "\tPLLCR |= 0x01;  \t// Enable PLL",
                   "\twhile((PLLCR & 0x20) == 0x00);\t// PLL stabilizing time", "\tSCCR = 0x03;    \t// Change to PLL",
                   "\tOSCCR |= 0x04;  \t// Disable Int. OSC", "\tOSCCR &= ~0x02; \t// Disable XTAL"}));
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as SXIN", "OSC : Select pin function as SXOUT"}));
  // The PLL uses SXIN and SXOUT, so bits 3 and 4 are now the ones removed, and P60 and P61 come
  // back. This shows that the pull-up settings stay on the pins and are left out only when the
  // register value is built.
  EXPECT_EQ(PortLine("\tP6PU"), "\tP6PU = 0x07;    \t// pullup");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "15.9908");
  EXPECT_EQ(f.Body("void clock_init()")[0], "\t// PLL clock (15.990800MHz)");
  EXPECT_EQ(f.Body("void clock_init()")[2], "\tPLLCR = 0x00;   \t// Set PLL frequency");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "0.4997");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 499700.0);
  EXPECT_EQ(f.Body("void clock_init()")[2], "\tPLLCR = 0x0F;   \t// Set PLL frequency");
}

TEST_F(Tavel08Test, UnknownClockSourceWritesAnEmptyClockFunction) {
  // Files cannot bring such a source any more; the class still answers for one.
  d().clockSource = 3;
  f.Refresh();
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  // The function has to exist even with nothing in it, because main still calls clock_init and
  // would not build without a definition.
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void clock_init()"));
  EXPECT_TRUE(f.Body("void clock_init()").empty());
  EXPECT_NE(f.Text(SECTION_MAIN).find("clock_init();"), std::string::npos);
  d().clockSource = 0;
  // An index outside the internal clock list gives the same 1 MHz fallback. GetSystemClock works
  // this out from the fields, so no refresh is needed.
  d().internalClockIndex = 9;
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
}

TEST_F(Tavel08Test, PortRegisters) {
  Lines port = f.Body("void port_init()");
  EXPECT_EQ(port[0], "\t// initialize ports");
  // A set bit means output, so a fresh device has each port 0 pin as an output.
  EXPECT_TRUE(Contains(port, "\tP0IO = 0xFF;    \t// direction"));
  EXPECT_TRUE(Contains(port, "\tP0DB = 0x00;    \t// bit7~6(debounce clock), bit2~0=P02~00 debounce"));
  EXPECT_TRUE(Contains(port, "\tP1DB = 0x00;    \t// P17~10 debounce"));
  EXPECT_TRUE(Contains(port, "\tP6   = 0x00;    \t// port initial value"));
  EXPECT_EQ(port.back(), "\tP6FSR = 0x00;   \t// P6 selection");
  // Debounce on P00..P02 reaches P0DB; a debounce flag elsewhere on port 0 does not.
  for (const char* name : {"P00", "P02", "P03"}) d().GetPin(d().FindPinByName(name))->debounce = true;
  // Direction 0 makes P03 an input, which clears bit 3 and turns 0xFF into 0xF7. In P0DB, P00 and
  // P02 give 0x01 + 0x04 = 0x05, and P03's flag has no bit there.
  d().GetPin(d().FindPinByName("P03"))->direction = 0;
  f.Refresh();
  EXPECT_EQ(PortLine("\tP0DB"), "\tP0DB = 0x05;    \t// bit7~6(debounce clock), bit2~0=P02~00 debounce");
  EXPECT_EQ(PortLine("\tP0IO"), "\tP0IO = 0xF7;    \t// direction");
}

TEST(Tavel08Ports, AnAbsentPortPinStaysAnOutput) {
  // Replacing the P25 entry with "NC" keeps the list at 64 entries, so the numbers of the other
  // pins do not move.
  std::vector<std::string> pins = Tavel08Pins();
  for (std::string& p : pins)
    if (p.rfind("P25", 0) == 0) p = "NC";
  DeviceFixture f(NewTavel08(), "Tavel08", "LQFP", pins);
  f.dev().headerName = "Tavel08.h";
  f.Load();
  for (int x = 0; x < 8; ++x) {
    int pin = f.dev().FindPinByName(Fmt("P2%d", x));
    // FindPinByName gives no positive number for P25, so that pin is skipped and the other seven
    // become inputs.
    if (pin > 0) f.dev().GetPin(pin)->direction = 0;
  }
  f.Refresh();
  Lines port = f.Body("void port_init()");
  // Only bit 5 remains set, so a port bit without a pin is written as an output.
  EXPECT_TRUE(Contains(port, "\tP2IO = 0x20;    \t// direction"));
}

TEST_F(Tavel08Test, FunctionSelectRegisters) {
  // One row lists the functions to choose, the start of the register line to look for, and the
  // full line expected.
  struct Case {
    std::vector<std::pair<const char*, const char*>> select;  // function, on the pin named
    const char* prefix;
    const char* line;
  };
  // Values add up from the fields of the single pins. Port 0 gives each of P00 to P03 two bits, so
  // SEG33 on P03 (0x80), T2o on P01 (0x04) and SEG30 on P00 (0x02) make 0x86. Port 2 has one bit
  // per pin, which COM and SEG functions share, so P27, P22 and P20 make 0x85. T4o and PWM4o on
  // P00 select the same code.
  const Case cases[] = {
      {{{"REM", "P03"}}, "\tP0FSR", "\tP0FSR = 0x40;   \t// P0 selection"},
      {{{"BUZo", "P02"}}, "\tP0FSR", "\tP0FSR = 0x10;   \t// P0 selection"},
      {{{"EC4", "P02"}}, "\tP0FSR", "\tP0FSR = 0x30;   \t// P0 selection"},
      {{{"T4o", "P00"}}, "\tP0FSR", "\tP0FSR = 0x01;   \t// P0 selection"},
      {{{"PWM4o", "P00"}}, "\tP0FSR", "\tP0FSR = 0x01;   \t// P0 selection"},
      {{{"SEG33", "P03"}, {"SEG30", "P00"}, {"T2o", "P01"}}, "\tP0FSR", "\tP0FSR = 0x86;   \t// P0 selection"},
      {{{"AN7", "P17"}, {"AN4", "P14"}}, "\tP1FSRH", "\tP1FSRH = 0x09;  \t// P1 selection High"},
      {{{"EINT14", "P10"}, {"AN3", "P13"}}, "\tP1FSRL", "\tP1FSRL = 0x43;  \t// P1 selection Low"},
      {{{"T4o", "P10"}, {"REM", "P11"}, {"BUZo", "P12"}}, "\tP1FSRL", "\tP1FSRL = 0x2A;  \t// P1 selection Low"},
      {{{"EC4", "P12"}, {"AN0", "P10"}}, "\tP1FSRL", "\tP1FSRL = 0x31;  \t// P1 selection Low"},
      {{{"COM7", "P27"}, {"SEG0", "P22"}, {"COM0", "P20"}}, "\tP2FSR", "\tP2FSR = 0x85;   \t// P2 selection"},
      {{{"SEG13", "P37"}, {"SEG6", "P30"}}, "\tP3FSR", "\tP3FSR = 0x81;   \t// P3 selection"},
      {{{"SEG21", "P47"}, {"SEG15", "P41"}}, "\tP4FSR", "\tP4FSR = 0x82;   \t// P4 selection"},
      {{{"So", "P57"}, {"T0o", "P54"}}, "\tP5FSRH", "\tP5FSRH = 0x21;  \t// P5 selection High"},
      {{{"SEG25", "P53"}, {"SEG22", "P50"}}, "\tP5FSRL", "\tP5FSRL = 0x09;  \t// P5 selection Low"},
      {{{"Xin", "P61"}, {"Xout", "P60"}, {"SXIN", "P63"}}, "\tP6FSR", "\tP6FSR = 0x07;   \t// P6 selection"},
  };
  for (const Case& c : cases) {
    // Takes the function off all 64 pins so that one row's choices do not leak into the next. The
    // selections that follow refresh the output, so no refresh is needed here.
    for (int pin = 1; pin <= 64; ++pin)
      if (pinStruct* p = d().GetPin(pin)) p->selectedFunction = -1;
    for (const auto& [function, portPin] : c.select) Select(function, portPin);
    EXPECT_EQ(PortLine(c.prefix), c.line) << c.line;
  }
}

// The selections build up: TXD stays chosen while SCK is added, and at the end nothing but the
// direction of P56 changes. The drop from 0x18 to 0x00 therefore comes from that direction alone.
TEST_F(Tavel08Test, SerialClockPinDecidesBitsFourAndThreeOfP5FSRH) {
  // TXD alone: bits 4..3 stay, since no SCK pin is there to give them back.
  Select("TXD");
  EXPECT_EQ(PortLine("\tP5FSRH"), "\tP5FSRH = 0x18;  \t// P5 selection High");
  // SCK on an output pin keeps them.
  Select("SCK");
  EXPECT_EQ(PortLine("\tP5FSRH"), "\tP5FSRH = 0x18;  \t// P5 selection High");
  // SCK on an input pin clears them.
  d().GetPin(d().FindPinByName("P56"))->direction = 0;
  f.Refresh();
  EXPECT_EQ(PortLine("\tP5FSRH"), "\tP5FSRH = 0x00;  \t// P5 selection High");
}

// ---- A/D converter, BIT, BOD and buzzer ---------------------------------------------------------

TEST_F(Tavel08Test, AdConverter) {
  // The interrupt is enabled while the converter is still out of use. The choice is kept but
  // writes no code until the converter is switched on below.
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ADC_init()"));
  EXPECT_FALSE(HasInterruptRoutine("void INT_ADC() interrupt 18"));
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{"\t// initialize A/D convertor", "\tADCCRL = 0x80;  \t// setting",
                   "\tADCCRH = 0x00;  \t// trigger source, alignment, frequency",
                   "\tIE3 |= 0x01;    \t// enable ADC interrupt"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_ADC() interrupt 18"));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{"\t// start A/D convertor", "\tADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);\t// select channel",
                   "\tADCCRL |= 0x40; \t// start ADC"}));
  // With the default alignment the 12-bit result fills the upper bits of the two data registers,
  // so the value must be moved down by four to give 0 to 4095. The alignment edit below puts it in
  // the low bits, and the shift disappears.
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{"\t// read A/D convertor", "\tunsigned int adcVal;", "", "\twhile(!(ADCCRL & 0x10));\t// wait ADC busy",
                   "\tadcVal = (ADCDRH << 8) | ADCDRL;\t// read ADC", "\tadcVal >>= 4;   \t// data alignment",
                   "\treturn\tadcVal;"}));
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  EXPECT_EQ(f.Body("void ADC_init()")[2], "\tADCCRH = 0x07;  \t// trigger source, alignment, frequency");
  EXPECT_FALSE(Contains(f.Body("unsigned int ADC_read()"), "\tadcVal >>= 4;   \t// data alignment"));
  // Starting and reading are left to the user's own code, so main contains the init call but
  // neither of these.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_start"), std::string::npos);
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_read"), std::string::npos);
}

// Typed values are replaced by what the hardware can reach, and the grid shows the result. The
// checks cover two clocks, since the same request gives different periods on each.
TEST_F(Tavel08Test, BitBodAndBuzzerThroughTheGrid) {
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "1");
  // 1 ms becomes 1.024 ms, which is 1024 clocks at 1 MHz.
  EXPECT_EQ(f.Body("void BIT_init()")[1], "\tBITCR = 0x65;   \t// period = 1.024000mS");
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "1.024000");
  EXPECT_TRUE(HasInterruptRoutine("void INT_BIT() interrupt 22"));
  Clock8MHz();
  f.Edit({"Basic interval timer", "Period (ms)"}, "10");
  // A request of 10 ms ends at 8.192 ms, which is 65536 clocks at 8 MHz.
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 8.192);
  f.Edit({"Basic interval timer", "Period (ms)"}, "abc");  // not a number: the value stays
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 8.192);

  f.Edit({"BOD control", "L.V. reset"}, "Not use");
  f.Edit({"BOD control", "L.V. indicator"}, "2.59V");
  // BOD has no "Use or not" item. A fresh device writes no BOD_init, and changing the levels is
  // what brings it in.
  EXPECT_EQ(f.Body("void BOD_init()"),
            (Lines{"\t// initialize BOD (Brown out detector)", "\tLVRCR = 0x01;   \t// Set LVR level",
                   "\tLVICR = 0x15;   \t// Set LVI level"}));

  // Not in use, the buzzer search still runs and rewrites the frequency.
  f.Edit({"Buzzer", "Frequency (Hz)"}, "1e9");
  // The highest buzzer frequency is the clock divided by 64, so 1e9 Hz comes back as 125000 Hz.
  EXPECT_DOUBLE_EQ(d().buz.buzFrequencyHz, 8000000.0 / 64);
  EXPECT_EQ(f.Item({"Buzzer", "Frequency (Hz)"})->GetValue(), "125000.000000");
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BUZ_init()"));
  f.Edit({"Buzzer", "Use or not"}, "Use");
  // Source code 0 and count 0 stand for that highest frequency, since a count of 0 means one step.
  EXPECT_EQ(f.Body("void BUZ_init()")[2], "\tBUZCR = 0x00;   \t// clock source");
  EXPECT_EQ(f.Body("void BUZ_init()")[3], "\tBUZDR = 0x00;   \t// count value");
}

// ---- External and key interrupts ----------------------------------------------------------

TEST_F(Tavel08Test, ExternalInterrupts) {
  // A channel needs three things that are set in different places: "Use" in the grid, the function
  // chosen on its pin, and the interrupt enabled. The steps below add them one at a time.
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Detection"}, "edge BOTH");
  // "edge BOTH" is written as 11 and takes bits 3 and 2, with 01 for the two inputs left at their
  // default: 01 11 01 is 0x1D. Inputs not in use still add their 01.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{"\t// initialize external interrupt", "\tEIPOL = 0x1D;   \t// edge : external INT.14, 12, 10"}));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT12'"}));
  Select("EINT12");
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"Ext. interrupt", "EINT12", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT14", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT14", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT10", "Interrupt"}, "Enable");  // not in use: no enable line
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{"\t// initialize external interrupt", "\tEIPOL = 0x1D;   \t// edge : external INT.14, 12, 10",
                   "\tIE |= 0x04;     \t// Enable Ext.INT.12", "\tIE |= 0x08;     \t// Enable Ext.INT.14"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Ext12() interrupt 2"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Ext14() interrupt 3"));
  EXPECT_FALSE(HasInterruptRoutine("void INT_Ext10() interrupt 1"));
  // EINT14 is in use but its pin function is not chosen, so it still warns, while EINT12 has been
  // satisfied.
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT14'"}));
}

TEST_F(Tavel08Test, KeyInterrupts) {
  f.Edit({"KEY interrupt", "KEY0", "Use or not"}, "Use");
  f.Edit({"KEY interrupt", "KEY0", "Detection"}, "edge FALLING");
  f.Edit({"KEY interrupt", "KEY5", "Use or not"}, "Use");
  f.Edit({"KEY interrupt", "KEY7", "Detection"}, "edge BOTH");  // not in use: adds nothing
  // Each key takes two bits, and the code is one more than the detection index. KEY5 at its
  // default puts 01 in bits 3 and 2 of KPOL1, giving 0x04, and KEY0 falling puts 10 in the lowest
  // bits of KPOL0, giving 0x02. Unlike EIPOL, keys not in use leave their bits at zero.
  EXPECT_EQ(f.Body("void KeyINT_init()"),
            (Lines{"\t// initialize KEY interrupt", "\tKPOL1 = 0x04;   \t// edge : KEY INT.7~4",
                   "\tKPOL0 = 0x02;   \t// edge : KEY INT.3~0"}));
  // Key channels in use bring the external interrupt function too.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{"\t// initialize external interrupt", "\tEIPOL = 0x15;   \t// edge : external INT.14, 12, 10"}));
  // The key pins are found by "KEYn", and the check names that function.
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'KEY0'",
                                 "Ext. interrupt : You have to select port as 'KEY5'"}));
  Select("KEY0");
  Select("KEY5");
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"KEY interrupt", "KEY5", "Interrupt"}, "Enable");
  // All keys share vector 5 and so a single enable bit, 0x20, whichever key asks for it.
  EXPECT_EQ(f.Body("void KeyINT_init()").back(), "\tIE |= 0x20;     \t// Enable KEY interrupt");
  EXPECT_TRUE(HasInterruptRoutine("void INT_KEY() interrupt 5"));
  // KEY3 and channel 3 are the same entry.
  f.Edit({"KEY interrupt", "KEY3", "Use or not"}, "Use");
  EXPECT_TRUE(d().ext.extInt[3].use);
}

// ---- LCD driver -------------------------------------------------------------------------------

TEST_F(Tavel08Test, LcdDriver) {
  // The LCD function is written even with the display off, together with the frame rate worked out
  // from the watch timer's clock source.
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{"\t// initialize LCD", "\t// Frame freq. = 16.000000Hz", "\tLCDCRH = 0x00;  \t// LCD control High",
                   "\tLCDCRL = 0x00;  \t// LCD control Low", "\tLCDCCR = 0x00;  \t// LCD Contrast control"}));
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "16.000000");
  Clock8MHz();
  // The LCD takes its input from the watch timer's clock, so this setting changes the frame rate
  // although the watch timer itself is not in use.
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 32");
  f.Edit({"LCD driver", "Duty Bias R"}, "1/2, 1/2, 2R_LCD");
  // 8 MHz / 64 gives 125000 Hz, divided by 32 gives 3906.25 Hz, and half duty halves that again to
  // 1953.125 Hz.
  EXPECT_DOUBLE_EQ(d().lcd.frameHz, 1953.125);
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "1953.125000");
  f.Edit({"LCD driver", "INT. Divide R"}, "120K");
  f.Edit({"LCD driver", "Display"}, "On");
  f.Edit({"LCD driver", "Contrast"}, "Enable");
  f.Edit({"LCD driver", "Contrast : VLCD"}, "15");
  Lines body = f.Body("void LCD_init()");
  EXPECT_EQ(body[2], "\tLCDCRH = 0x01;  \t// LCD control High");
  EXPECT_EQ(body[3], "\tLCDCRL = 0xA3;  \t// LCD control Low");
  // 0x80 switches the contrast control on and the low four bits hold the level, 15.
  EXPECT_EQ(body[4], "\tLCDCCR = 0x8F;  \t// LCD Contrast control");
}

// ---- SIO and UART -----------------------------------------------------------------------------

TEST_F(Tavel08Test, SioInterface) {
  f.Edit({"SIO interface", "Use or not"}, "Use");
  // The rate is fx / (4 * (SIOPS + 1)). The default of 1000 bps at 1 MHz needs 250 steps, so SIOPS
  // is 249, written as 0xF9.
  EXPECT_EQ(f.Body("void SIO_init()"),
            (Lines{"\t// initialize SIO interface", "\t// MSB 1st, 1000.000000bps", "\tSIOCR = 0x20;   \t// Set SIO",
                   "\tSIOPS = 0xF9;   \t// Set baudrate"}));
  // All three pins are checked whatever the mode.
  EXPECT_EQ(f.Warnings(), (Lines{"SIO : Select pin function as SCK", "SIO : Select pin function as Si",
                                 "SIO : Select pin function as So"}));
  // The prescaler is held between 3 and 255. 100000 bps at 1 MHz would need fewer steps than
  // allowed, so 3 is used and 1 MHz / 16 = 62500 bps results; 100 bps at 8 MHz stops at 255 and
  // gives 8 MHz / 1024 = 7812.5 bps.
  struct Case {
    double fx;
    const char* request;
    int siops;
    double baud;
  } cases[] = {{1e6, "100000", 3, 62500.0}, {8e6, "100", 255, 7812.5}, {1e6, "1000", 249, 1000.0},
               {1e6, "10", 255, 1e6 / 1024}};
  for (const Case& c : cases) {
    // The clock is set before the rate so that the request is fitted at the clock the row names.
    f.Edit({"System clock", "Int. Freq. (MHz)"}, c.fx == 8e6 ? "8.0" : "1.0");
    f.Edit({"SIO interface", "Baudrate"}, c.request);
    EXPECT_EQ(d().sio.sioPrescaler, c.siops) << c.request;
    EXPECT_DOUBLE_EQ(d().sio.sioBaud, c.baud) << c.request;
  }
  f.Edit({"SIO interface", "Clock source"}, "SCK input");
  f.Edit({"SIO interface", "bit order"}, "LSB first");
  f.Edit({"SIO interface", "Input port"}, "So pin");
  f.Edit({"SIO interface", "Mode"}, "Both");
  f.Edit({"SIO interface", "Clock edge"}, "T:rising, R:falling");
  f.Edit({"SIO interface", "Interrupt"}, "Enable");
  // With the clock coming from SCK the rate is set by the other side, so the SIOPS line is left
  // out, the title names SCK, and the grid hides the rate.
  EXPECT_EQ(f.Body("void SIO_init()"),
            (Lines{"\t// initialize SIO interface", "\t// LSB 1st, SCK", "\tSIOCR = 0xF9;   \t// Set SIO",
                   "\tIE1 |= 0x20;    \t// enable SIO interrupt"}));
  EXPECT_FALSE(f.Item({"SIO interface", "Baudrate"})->IsVisible());
  EXPECT_TRUE(HasInterruptRoutine("void INT_SIO() interrupt 11"));
  EXPECT_EQ(f.Body("void SIO_start()"), (Lines{"\tSIOCR |= 0x02;  \t// start"}));
}

TEST_F(Tavel08Test, Uart) {
  f.Edit({"UART interface", "Use or not"}, "Use");
  Lines u = f.Body("void UART_init()");
  // The rate code 0x0C is 12, meaning 13 steps: 1 MHz / (8 * 13) = 9615 bps. The divisor 8 belongs
  // to double speed, which is bit 0 of the 0x0D written to UARTCR2.
  EXPECT_EQ(u, (Lines{"\t// initialize UART interface", "\t// UART : 9615bps N 8 1",
                      "\tUARTCR2 = 0x02; \t// activate UART", "\tUARTCR1 = 0x06; \t// bit count, parity",
                      "\tUARTCR2 |= 0x0D;\t// interrupt, speed", "\tUARTCR3 = 0x00; \t// stop bit",
                      "\tUARTBD = 0x0C;  \t// baud rate"}));
  EXPECT_EQ(f.Warnings(), (Lines{"UART : Select pin function as RxD", "UART : Select pin function as TxD"}));
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
  Clock8MHz();
  f.Edit({"UART interface", "Baudrate"}, "9600");
  // 8 MHz / (16 * 52) gives the same 9615 bps. Double speed could reach it too, with 104 steps,
  // but normal speed is the one chosen.
  EXPECT_EQ(d().uart.uartBaudCode, 51);
  EXPECT_EQ(d().uart.uartDoubleSpeed, 0);
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "1.0");
  f.Edit({"UART interface", "Baudrate"}, "100");
  // The slowest rate is 1 MHz / (16 * 256), so a request for 100 bps ends at 244.14 bps with the
  // code at its limit.
  EXPECT_DOUBLE_EQ(d().uart.uartBaud, 244.140625);
  EXPECT_EQ(d().uart.uartBaudCode, 255);
  f.Edit({"UART interface", "Parity"}, "Even");
  f.Edit({"UART interface", "Data bit count"}, "7");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  u = f.Body("void UART_init()");
  EXPECT_EQ(u[1], "\t// UART : 244bps E 7 2");
  // 0x20 stands for even parity and 0x04 for seven data bits. Without parity the same register
  // reads 0x06 for eight bits and 0x0E for nine.
  EXPECT_EQ(u[3], "\tUARTCR1 = 0x24; \t// bit count, parity");
  EXPECT_EQ(u[5], "\tUARTCR3 = 0x04; \t// stop bit");
  f.Edit({"UART interface", "Parity"}, "Nothing");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  u = f.Body("void UART_init()");
  EXPECT_TRUE(Contains(u, "\tUARTCR1 = 0x0E; \t// bit count, parity"));
  EXPECT_TRUE(Contains(u, "\t//UARTCR3 |= 0x02;\t// enable line when you want to set Tx 9th bit"));
  // Both interrupts add 0xE0, and bit 0 is now clear because the rate set above runs at normal
  // speed.
  EXPECT_TRUE(Contains(u, "\tUARTCR2 |= 0xEC;\t// interrupt, speed"));
  EXPECT_TRUE(Contains(u, "\tIE1 |= 0x18;    \t// enable UART interrupt"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_UART_Rx() interrupt 9"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_UART_Tx() interrupt 10"));
}

TEST(Tavel08Uart, NoRxdPinNoGroupButTheRecordStillCounts) {
  // P65 loses its RXD names, so no pin of this package carries the receive function.
  std::vector<std::string> pins = Tavel08Pins();
  for (std::string& p : pins)
    if (p.rfind("P65", 0) == 0) p = "P65";
  DeviceFixture f(NewTavel08(), "Tavel08", "LQFP", pins);
  {
    std::ofstream(f.workFile()) << "UART 1 0 0 9600 0 8 1\n";
  }
  f.dev().headerName = "Tavel08.h";
  f.Load();
  // The group is left out of the grid without that pin, but the record read from the file still
  // takes effect and UART_init is written.
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i)
    EXPECT_NE(f.grid().GetProperty(i)->GetName(), "UART interface");
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
}

// ---- Watchdog and watch timer ---------------------------------------------------------------

TEST_F(Tavel08Test, WatchdogAndWatchTimer) {
  EXPECT_EQ(d().wdt.wdtCount, 1);
  EXPECT_EQ(d().wt.wtCount, 1);
  // Typed hex is cut to the register width first, and a result of zero is then raised to 1: 0x1FF
  // keeps 0xFF, while 0x100, and 0x80 in the seven-bit WTR, become 0 and are stored as 1. The last
  // rows leave 0x01 and 0x10, which the register checks further down expect.
  struct HexCase {
    const char* group;
    const char* item;
    const char* typed;
    int stored;
  } hex[] = {{"Watch-dog timer", "WDTR (8bit Hex)", "1FF", 0xFF}, {"Watch-dog timer", "WDTR (8bit Hex)", "100", 1},
             {"Watch-dog timer", "WDTR (8bit Hex)", "zz", 1},     {"Watch timer", "WTR (7bit Hex)", "80", 1},
             {"Watch timer", "WTR (7bit Hex)", "FF", 0x7F},       {"Watch timer", "WTR (7bit Hex)", "10", 0x10}};
  for (const HexCase& c : hex) {
    f.Edit({c.group, c.item}, c.typed);
    // The second letter tells WDTR from WTR and so picks the field to compare.
    int stored = c.item[1] == 'D' ? d().wdt.wdtCount : d().wt.wtCount;
    EXPECT_EQ(stored, c.stored) << c.typed;
    EXPECT_EQ(f.Item({c.group, c.item})->GetValue(), Fmt("0x%02X", c.stored));
  }
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  // Other bits are set beforehand to show that choosing WDTRC adds bit 0 and leaves the rest as
  // they were: 0x1200 becomes 0x1201.
  d().sp_SFR0.values[0] = 0x1200;
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_EQ(d().sp_SFR0.values[0], 0x1201);
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{"\t// initialize Watch-dog timer", "\tWDTDR = 0x01;   \t// period", "\tWDTCR = 0xC0;   \t// setting",
                   "\tWDTCR |= 0x02;  \t// Use WDTRC", "\tWDT_clear();"}));
  EXPECT_FALSE(HasInterruptRoutine("void INT_WDT() interrupt 21"));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{"\tWDTCR |= 0x20;  \t// Clear Watch-dog timer"}));
  EXPECT_NE(f.SavedText().find("sp_SFR0"), std::string::npos);
  f.Edit({"Watch-dog timer", "Action"}, "Interrupt");
  // With the interrupt as the action the enable line and the routine appear. With a reset as the
  // action neither is written.
  EXPECT_TRUE(Contains(f.Body("void WDT_init()"), "\tIE3 |= 0x08;    \t// Enable WDT interrupt"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_WDT() interrupt 21"));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  // The count 0x10 is written first and then again with bit 7 added, 0x90, which clears the
  // counter without changing the count.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{"\t// initialize Watch timer", "\tWTCR = 0x8F;    \t// setting", "\tWTDR = 0x10;    \t// set duty",
                   "\tWTDR = 0x90;    \t// clear WT", "\tIE3 |= 0x04;    \t// Enable WT interrupt"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_WT() interrupt 20"));
}

// ---- Timers ---------------------------------------------------------------------------------

TEST_F(Tavel08Test, TimerSearchTable) {
  // One row holds the clock and the request, then the register values and the period and duty
  // expected from the search. Here code is the position in the timer's prescaler list.
  struct Case {
    double fx;
    int timer;
    int function;
    bool bits16;
    double periodMs, duty;
    int code, count, dutyCount;
    double achievedMs, achievedDuty;
  };
  // A count register holds one less than the number of steps. For Timer0 at 100 ms, prescaler 512
  // needs 195.3 steps, so 195 are taken, the register gets 194 and 99.84 ms is reached. Timer1's
  // PWM has two parts: 25 + 100 steps of 8 us make 1 ms, and 25 of 125 is 20 percent.
  const Case cases[] = {
      // Timer0: prescalers 4 (n 250) and 8 (n 125) both hit 1 ms; the later wins.
      {1e6, 0, 0, false, 1.0, 50, 2, 124, 0, 1.0, 50},
      {1e6, 0, 0, false, 100.0, 50, 5, 194, 0, 99.84, 50},
      {1e6, 0, 0, false, 0.0001, 50, 0, 3, 0, 0.008, 50},          // lower bound 8 / fx
      {1e6, 0, 0, false, 1e6, 50, 6, 255, 0, 524.288, 50},        // upper bound 256 * 2048 / fx
      {1e6, 0, 0, true, 1e9, 50, 6, 65535, 0, 134217.728, 50},     // 16-bit upper bound
      {1e6, 1, 0, false, 1.0, 50, 3, 124, 0, 1.0, 50},
      {1e6, 1, 0, false, 1e6, 50, 7, 255, 0, 262.144, 50},
      {1e6, 1, 2, false, 1.0, 50, 1, 249, 249, 1.0, 50},
      {8e6, 1, 2, false, 1.0, 20, 4, 99, 24, 1.0, 20},
      {1e6, 1, 2, false, 1e-6, 50, 0, 3, 3, 0.008, 50},            // lower bound 8 / fx, first part at least 3
      {1e6, 2, 0, false, 1.0, 50, 1, 249, 0, 1.0, 50},
      {1e6, 2, 0, false, 1e6, 50, 6, 255, 0, 1048.576, 50},
      {1e6, 3, 0, false, 1.0, 50, 2, 30, 0, 0.992, 50},
      {1e6, 3, 0, false, 1e6, 50, 7, 255, 0, 524.288, 50},
      // Timer4: every prescaler from 8 down to 1 hits 1 ms; the last (fx/1) wins.
      {1e6, 4, 0, true, 1.0, 50, 6, 999, 0, 1.0, 50},
      {1e6, 4, 2, true, 1.0, 50, 6, 999, 499, 1.0, 50},
      {8e6, 4, 2, true, 10.0, 25, 5, 39999, 9999, 10.0, 25},
      {1e6, 4, 0, true, 1e9, 50, 0, 65535, 0, 33554.432, 50},      // upper bound 65536 * 512 / fx
      {1e6, 4, 2, true, 0.0001, 50, 6, 3, 3, 0.004, 100},          // 4 counts leave duty count 3 only
  };
  for (const Case& c : cases) {
    // This refers to the device's own settings, which the search reads and overwrites. Resetting
    // them first keeps one row from affecting the next.
    Tavel08TimerSettings& t = d().timers[c.timer];
    t = Tavel08TimerSettings{};
    t.function = c.function;
    t.bits16 = c.bits16;
    t.periodMs = c.periodMs;
    t.pwmDuty = c.duty;
    t.dutyTyped = true;
    // Each timer has its own search, and the clock is passed in, so neither the grid nor the
    // device's clock setting plays a part.
    switch (c.timer) {
      case 0: d().BestFitTimer0(c.fx); break;
      case 1: d().BestFitTimer1(c.fx); break;
      case 2: d().BestFitTimer2(c.fx); break;
      case 3: d().BestFitTimer3(c.fx); break;
      default: d().BestFitTimer4(c.fx); break;
    }
    std::string what = Fmt("Timer%d %g ms at %g Hz", c.timer, c.periodMs, c.fx);
    EXPECT_EQ(t.prescalerCode, c.code) << what;
    EXPECT_EQ(t.count, c.count) << what;
    if (c.function == 2) {
      // Timer1's PWM keeps its first part, Timer4's its duty register.
      EXPECT_EQ(c.timer == 1 ? t.pwmFirstCount : t.dutyCount, c.dutyCount) << what;
      EXPECT_NEAR(t.pwmDuty, c.achievedDuty, 1e-9) << what;
    }
    // periodMs held the request before the call and now holds the period reached. The small
    // tolerance covers rounding in the division.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9) << what;
  }
}

TEST_F(Tavel08Test, TimerExternalInputsAndTimer1Match) {
  // Code 7 is one past the seven prescalers and means external input. No period can be worked out
  // then, so the count comes straight from tdr and the period is left as it was.
  Tavel08TimerSettings& t0 = d().timers[0];
  t0.inputSource = 1;
  t0.tdr = 0x1234;
  t0.periodMs = 3.0;
  d().BestFitTimer0(1e6);
  EXPECT_EQ(t0.prescalerCode, 7);
  EXPECT_EQ(t0.count, 0x1234);
  EXPECT_DOUBLE_EQ(t0.periodMs, 3.0);

  Tavel08TimerSettings& t4 = d().timers[4];
  t4.inputSource = 1;
  t4.tdr = 0xABCD;
  d().BestFitTimer4(1e6);
  EXPECT_EQ(t4.prescalerCode, 7);
  EXPECT_EQ(t4.count, 0xABCD);

  // Timer2 counting Timer1 matches: Timer1 at 1 ms, Timer2 asked for 10 ms.
  d().timers[1].periodMs = 1.0;
  Tavel08TimerSettings& t2 = d().timers[2];
  t2.inputSource = 2;
  t2.periodMs = 10.0;
  d().BestFitTimer2(1e6);
  EXPECT_EQ(t2.prescalerCode, 0);
  EXPECT_EQ(t2.count, 9);
  EXPECT_DOUBLE_EQ(t2.periodMs, 10.0);
  t2.periodMs = 1000.0;  // beyond 256 ticks: the most it can count
  d().BestFitTimer2(1e6);
  EXPECT_EQ(t2.count, 255);
  EXPECT_DOUBLE_EQ(t2.periodMs, 256.0);
}

TEST(Tavel08Search, SixteenBitPeriodSearchesMatchTheFullSweep) {
  // Timer4's prescalers run from the slowest to the fastest; Timer0 joined to Timer1 counts
  // to 65536 too. The quick search must pick what trying every count picks.
  const int timer4[] = {512, 32, 16, 8, 4, 2, 1};
  // This list rises while Timer4's falls. When several prescalers fit equally well the choice
  // depends on list order, so both directions are compared.
  const int timer0[] = {2, 4, 8, 32, 128, 512, 2048};
  for (double fx : {499700.0, 1e6, 15990800.0}) {
    // t is in seconds and starts at the time of four clocks. Growing by a factor instead of a
    // fixed step gives about fifty requests spread evenly over short and long periods.
    for (double t = 4 / fx; t < 40.0; t *= 1.37) {
      common::TimerPeriodFit fast = common::FitTimerPeriod(t, fx, timer4, 7, 65535);
      common::TimerPeriodFit brute = common::FitTimerPeriodBrute(t, fx, timer4, 7, 65535);
      ASSERT_EQ(fast.index, brute.index) << fx << " " << t;
      ASSERT_EQ(fast.count, brute.count) << fx << " " << t;
      fast = common::FitTimerPeriod(t, fx, timer0, 7, 65535);
      brute = common::FitTimerPeriodBrute(t, fx, timer0, 7, 65535);
      ASSERT_EQ(fast.index, brute.index) << fx << " " << t;
      ASSERT_EQ(fast.count, brute.count) << fx << " " << t;
    }
  }
}

TEST(Tavel08Search, DutyCountMatchesTheFullSweep) {
  // v stands for a period register, so the period has v + 1 steps. The list takes the smallest
  // values closely and ends at the 16-bit limit.
  for (int v : {0, 3, 4, 5, 9, 99, 999, 4095, 39999, 65535}) {
    for (int i = 0; i <= 2000; ++i) {
      // The requests run from -2 percent up to 100, so values just below zero are tried as well as
      // the upper end.
      double d = i / 2000.0 * 1.05 - 0.02;
      if (d > 1) d = 1;
      ASSERT_EQ(common::FitDuty(v + 1, d * 100).dutyCount, common::FitDutyBrute(v + 1, d * 100).dutyCount)
          << v << " " << d;
    }
    // A duty count c means (c + 1) of (v + 1) steps. Asking for exactly that share must give c
    // back, which is what keeps a saved duty from moving when it is searched again. Counts start
    // at 3, the smallest the search returns.
    for (int c = 3; c < v && c < 3000; ++c) {
      double exact = static_cast<double>(c + 1) / (v + 1);
      ASSERT_EQ(common::FitDuty(v + 1, exact * 100).dutyCount, c) << v;
      ASSERT_EQ(common::FitDutyBrute(v + 1, exact * 100).dutyCount, c) << v;
    }
  }
}

TEST_F(Tavel08Test, TimerItemsFollowTheSettings) {
  // Timer0 in 16-bit mode takes Timer1 out of use and disables its items.
  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  // In 16-bit mode Timer1 serves as the upper half of Timer0, so it cannot run by itself and its
  // init function is dropped.
  EXPECT_FALSE(d().timers[1].use);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Use or not"})->GetValue(), "Not use");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "Period (ms)"})->IsEnabled());
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void Timer1_init()"));
  Timer(0, "bit count", "8bit");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", "Period (ms)"})->IsEnabled());
  EXPECT_FALSE(d().timers[1].use);  // stays out of use until chosen again

  Timer(0, "input source", "External");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  // The field is read as hex with or without the 0x prefix, so "ff" is 255 and "0x1A" is 26. Text
  // that is not hex leaves the value alone.
  Timer(0, "TDR (CDR)", "ff");
  EXPECT_EQ(d().timers[0].tdr, 255);
  Timer(0, "TDR (CDR)", "0x1A");
  EXPECT_EQ(d().timers[0].tdr, 26);
  Timer(0, "TDR (CDR)", "junk");
  EXPECT_EQ(d().timers[0].tdr, 26);

  Timer(2, "input source", "Timer1 match");
  // Counting Timer1 matches still has a known tick, so the period stays editable. An external
  // input has none, and there the raw count is shown instead.
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "Function"})->IsEnabled());

  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"})->IsVisible());
  Timer(1, "Function", "PWM");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"})->IsVisible());
  Timer(1, "PWM duty (%)", "150");
  EXPECT_LE(d().timers[1].pwmDuty, 100.0);

  // Timer4: PWM switches the input source back to the clock.
  Timer(4, "input source", "External");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer4", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer4", "PWM duty (%)"})->IsVisible());
  Timer(4, "Function", "PWM");
  // PWM needs the internal clock, so the source is set back and its item locked. To use an
  // external input the function must be changed first.
  EXPECT_EQ(d().timers[4].inputSource, 0);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer4", "input source"})->GetValue(), "Clock");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer4", "input source"})->IsEnabled());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer4", "TDR (CDR)"})->IsVisible());
  for (const char* item : {"Period (ms)", "Frequency (Hz)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"})
    EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer4", item})->IsVisible()) << item;

  // Typing 0 as a frequency asks for the longest period the search allows.
  Timer(3, "Frequency (Hz)", "0");
  // A frequency of 0 means an endless period, which is clamped to 256 steps of 2048 clocks:
  // 524.288 ms at 1 MHz. The frequency shown is then worked out from that period.
  EXPECT_DOUBLE_EQ(d().timers[3].periodMs, 524.288);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "Frequency (Hz)"})->GetValue(), Fmt("%.6lf", 1000 / 524.288));
}

// A reached duty is a fraction of whole counts and can sit right on the border between two of
// them. These values include both ends and several that do not divide evenly.
TEST_F(Tavel08Test, PwmDutiesDoNotDrift) {
  Clock8MHz();
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(4, "Use or not", "Use");
  Timer(4, "Function", "PWM");
  for (const char* duty : {"0", "1", "33.3", "49.9", "66.7", "90", "99.9", "100"}) {
    for (int n : {1, 4}) {
      // The period is typed before the duty, since it fixes the number of steps the duty is fitted
      // to. 0.77 and 3.1 ms are typed to get step counts that are not round.
      Timer(n, "Period (ms)", n == 1 ? "0.77" : "3.1");
      Timer(n, "PWM duty (%)", duty);
      // This is a copy, while the one after the refreshes is a reference to the live settings. A
      // reference here would compare the settings with themselves.
      Tavel08TimerSettings before = d().timers[n];
      std::string text = f.AllText();
      for (int i = 0; i < 3; ++i) f.Refresh();
      const Tavel08TimerSettings& after = d().timers[n];
      // Exact equality is wanted although these are floating-point values: any change at all would
      // mean that refreshing is not stable.
      EXPECT_EQ(after.pwmDuty, before.pwmDuty) << n << " " << duty;
      EXPECT_EQ(after.dutyCount, before.dutyCount) << n << " " << duty;
      EXPECT_EQ(after.count, before.count) << n << " " << duty;
      EXPECT_EQ(f.AllText(), text) << n << " " << duty;
    }
  }
}

// Follows each timer through its modes and checks the register lines. For Timer0 to Timer3 the
// control byte is 0x82 plus the prescaler code shifted left by two, with 0x20 added for capture or
// PWM. Code 2 gives 0x8A, and external input, code 7, gives 0x9E.
TEST_F(Tavel08Test, TimerCode) {
  Timer(0, "Use or not", "Use");
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{"\t// initialize Timer0", "\t// 8bit timer, period = 1.000000mS", "\tT0CR = 0x8A;    \t// timer setting",
                   "\tT0DR = 0x7C;    \t// period count", "\tT0CR |= 0x01;   \t// clear counter"}));
  Timer(0, "bit count", "16bit");
  Timer(0, "input source", "External");
  Timer(0, "TDR (CDR)", "1234");
  // The pair shares one 16-bit count: the high byte of 0x1234 goes to Timer1's register and the
  // low byte to Timer0's. 0x40 in T1CR joins the two, and the counter is cleared last, once both
  // halves are set.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{"\t// initialize Timer0", "\t// 16bit timer, use external input EC0",
                   "\tT0CR = 0x9E;    \t// timer setting", "\tT1CR = 0x40;    \t// 16bit",
                   "\tT1DRH = 0x12;   \t// period count High", "\tT0DR = 0x34;    \t// period count Low",
                   "\tT0CR |= 0x01;   \t// clear counter"}));
  EXPECT_EQ(f.Warnings(), (Lines{"Timer0 : Select pin function as EC0"}));
  Timer(0, "bit count", "8bit");
  EXPECT_EQ(f.Body("void Timer0_init()")[3], "\tT0DR = 0x34;    \t// period count");  // the low byte of 0x1234
  Timer(0, "input source", "Clock");
  Timer(0, "Function", "Capture");
  Timer(0, "Interrupt", "Enable");
  EXPECT_EQ(f.Body("void Timer0_init()")[2], "\tT0CR = 0xAA;    \t// capture setting");
  EXPECT_EQ(f.Body("void Timer0_init()").back(), "\tIE2 |= 0x02;    \t// Enable Timer0 interrupt");
  // A capture is triggered by an external interrupt, so the timer warns until that channel is
  // enabled: 10 for Timer0, 12 for Timer2 and 14 for Timer4.
  EXPECT_TRUE(Contains(f.Warnings(), "Capture0 : You have to enable Ext.interrupt 10"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer0() interrupt 13"));
  Timer(0, "Use or not", "Not use");

  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "One Shot/Repeat"}, "Repeat");
  // Both parts hold 0xF9, or 249, so two times 250 steps of 2 us make 1 ms at 50 percent.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{"\t// initialize Timer1", "\t// 8bit PWM, period = 1.000000mS ( 1000.000000Hz )",
                   "\t//     PWM duty = 50.000000%", "\tT1DRL = 0xF9;   \t// 1st period count",
                   "\tT1DRH = 0xF9;   \t// 2nd period count", "\tCARCR = 0x01;   \t// set PWM",
                   "\tCARCR |= 0x02;  \t// PWM repeat mode", "\t// INT. time select = CARCR bit5~4",
                   "\tT1CR = 0xA6;    \t// timer setting", "\tT1CR |= 0x01;   \t// clear counter"}));
  Timer(1, "Function", "Timer");
  // As a plain timer the same 1 ms takes a single count of 124 at a prescaler of 8, so the change
  // of function ran the search again.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{"\t// initialize Timer1", "\t// 8bit timer, period = 1.000000mS", "\tT1DRH = 0x7C;   \t// period count",
                   "\tT1CR = 0x8E;    \t// timer setting", "\tT1CR |= 0x01;   \t// clear counter"}));

  Timer(2, "Use or not", "Use");
  Timer(2, "input source", "Timer1 match");
  // Timer1 match is prescaler code 0, which leaves just the base value 0x82.
  EXPECT_EQ(f.Body("void Timer2_init()")[2], "\tT2CR = 0x82;    \t// timer setting");
  Timer(2, "input source", "External");
  Timer(2, "bit count", "16bit");
  Timer(2, "Function", "Capture");
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{"\t// initialize Timer2", "\t// 16bit capture, use external input EC2",
                   "\tT2CR = 0xBE;    \t// capture setting", "\tT3CR = 0x40;    \t// 16bit",
                   "\tT3DR = 0x00;    \t// period count High", "\tT2DR = 0x00;    \t// period count Low",
                   "\tT2CR |= 0x01;   \t// clear counter"}));
  EXPECT_TRUE(Contains(f.Warnings(), "Timer2 : Select pin function as EC2"));
  EXPECT_TRUE(Contains(f.Warnings(), "Capture2 : You have to enable Ext.interrupt 12"));
  Timer(2, "Use or not", "Not use");

  Timer(3, "Use or not", "Use");
  Timer(3, "Interrupt", "Enable");
  // 0x1E is 30, and 31 steps of 32 us give the 0.992 ms in the title.
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (Lines{"\t// initialize Timer3", "\t// 8bit timer, period = 0.992000mS", "\tT3DR = 0x1E;    \t// period count",
                   "\tT3CR = 0x8A;    \t// timer setting", "\tT3CR |= 0x01;   \t// clear counter",
                   "\tIE2 |= 0x10;    \t// Enable Timer3 interrupt"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer3() interrupt 16"));

  Timer(4, "Use or not", "Use");
  Timer(4, "Function", "PWM");
  Timer(4, "PWM polarity", "Low first");
  // The duty bytes 0x01F3 make 499 and the period bytes 0x03E7 make 999, so 500 of 1000 steps are
  // 50 percent. The counter is enabled last, after both values are in place.
  EXPECT_EQ(f.Body("void Timer4_init()"),
            (Lines{"\t// initialize Timer4", "\t// 16bit PWM, period = 1.000000mS ( 1000.000000Hz )",
                   "\t//     PWM duty = 50.000000%", "\tT4CRH = 0x20;   \t// PWM setting High, 1 shot mode",
                   "\tT4CRL = 0xC4;   \t// PWM setting Low", "\tT4BDRH = 0x01;  \t// duty High",
                   "\tT4BDRL = 0xF3;  \t// duty Low", "\tT4ADRH = 0x03;  \t// period count High",
                   "\tT4ADRL = 0xE7;  \t// period count Low", "\tT4CRH |= 0x80;  \t// enable counter"}));
  f.Edit({"Timer/Capture/PWM", "Timer4", "One Shot/Repeat"}, "Repeat");
  EXPECT_EQ(f.Body("void Timer4_init()")[4], "\tT4CRH |= 0x30;  \t// PWM repeat mode");
  Timer(4, "Function", "Timer");
  Timer(4, "input source", "External");
  Timer(4, "Interrupt", "Enable");
  // Timer4 keeps its prescaler code in the top three bits of T4CRL, so external input, code 7,
  // gives 0xE0. The period bytes are zero because no TDR has been entered.
  EXPECT_EQ(f.Body("void Timer4_init()"),
            (Lines{"\t// initialize Timer4", "\t// 16bit timer, use external input EC4",
                   "\tT4CRH = 0x00;   \t// timer setting High", "\tT4CRL = 0xE0;   \t// timer setting Low",
                   "\t//T4CRL |= 0x02;\t// select EC4 rising edge", "\tT4ADRH = 0x00;  \t// period count High",
                   "\tT4ADRL = 0x00;  \t// period count Low", "\tIE2 |= 0x20;    \t// Enable Timer4 interrupt",
                   "\tT4CRH |= 0x80;  \t// enable counter"}));
  EXPECT_TRUE(Contains(f.Warnings(), "Timer4 : Select pin function as EC4"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer4() interrupt 17"));
  Timer(4, "Function", "Capture");
  EXPECT_EQ(f.Body("void Timer4_init()")[2], "\tT4CRH = 0x10;   \t// capture setting High");
  EXPECT_TRUE(Contains(f.Warnings(), "Capture4 : You have to enable Ext.interrupt 14"));
  f.Edit({"Ext. interrupt", "EINT14", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT14", "Interrupt"}, "Enable");
  // The warning goes once EINT14 is in use and its interrupt is enabled.
  EXPECT_FALSE(Contains(f.Warnings(), "Capture4 : You have to enable Ext.interrupt 14"));
}

// ---- Factory and the 8051 compile check ---------------------------------------------------------

TEST(Tavel08Factory, RowMakesTheClass) {
  // The cast in the fixture's d() rests on this result.
  auto dev = CreateDevice("Tavel08.h");
  ASSERT_TRUE(dev);
  EXPECT_NE(dynamic_cast<CDev_Tavel08*>(dev.get()), nullptr);
  EXPECT_EQ(dev->vectors.size(), 23u);
}

TEST(Tavel08Compile, DefaultsAndTestedConfigurationsCompile) {
  DeviceFixture f(NewTavel08(), "Tavel08", "LQFP", Tavel08Pins());
  f.dev().headerName = "Tavel08.h";
  f.Load();
  // Checks the untouched defaults first. The same device is then changed step by step and compiled
  // twice more, so each check includes the edits made before it.
  ExpectCurrentDeviceCompiles("Tavel08.h");
  for (const char* g : {"A/D convertor", "Basic interval timer", "Buzzer", "SIO interface", "UART interface",
                        "Watch-dog timer", "Watch timer"})
    f.Edit({g, "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"BOD control", "L.V. mode"}, "Enable LVREN bit");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"SIO interface", "Interrupt"}, "Enable");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  f.Edit({"KEY interrupt", "KEY1", "Use or not"}, "Use");
  f.Edit({"KEY interrupt", "KEY1", "Interrupt"}, "Enable");
  for (const char* e : {"EINT10", "EINT12", "EINT14"}) {
    f.Edit({"Ext. interrupt", e, "Use or not"}, "Use");
    f.Edit({"Ext. interrupt", e, "Interrupt"}, "Enable");
  }
  // All five timers are switched on while Timer0 is still 8-bit, because its 16-bit mode would
  // take Timer1 out of use and leave its code unchecked.
  for (int n = 0; n < 5; ++n) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Use or not"}, "Use");
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Interrupt"}, "Enable");
  }
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "PWM");
  // Joining Timer2 with Timer3 brings the 16-bit code into the second check, alongside PWM on
  // Timer1 and Timer4.
  f.Edit({"Timer/Capture/PWM", "Timer2", "bit count"}, "16bit");
  f.Edit({"System clock", "Clock source"}, "PLL");
  ExpectCurrentDeviceCompiles("Tavel08.h");
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  // Now Timer1 drops out, so this last check compiles the 16-bit capture of Timer0 without
  // Timer1's function.
  f.Edit({"Timer/Capture/PWM", "Timer0", "bit count"}, "16bit");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "Capture");
  // This has to follow the change to capture, because under PWM the input source is locked to the
  // clock.
  f.Edit({"Timer/Capture/PWM", "Timer4", "input source"}, "External");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  ExpectCurrentDeviceCompiles("Tavel08.h");
}

}  // namespace
