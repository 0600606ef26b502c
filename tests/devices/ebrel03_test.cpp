/*
 * Tests a device with four timers, an LCD driver, a serial interface and a PLL clock, from project
 * records through grid edits and period searches to generated code and warnings. The fixture loads
 * the device in its constructor, so a test starts with a filled grid and default code at 1 MHz. An
 * edit is stored, limited and followed by a refresh, in which the searches replace a requested
 * period, rate or duty with one the dividers can reach. That write-back makes the order of edits
 * matter: the clock is set before the periods that depend on it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/touch/Ebrel03.h"
#include "devices/touch/EbrelCommon.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

std::unique_ptr<CDev_Parent> NewEbrel03() { return CreateDevice("Ebrel03.h"); }

// A generated line: statement and comment, or a comment alone.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The cast in d() is unchecked, so NewEbrel03 must keep returning a CDev_Ebrel03 for the name
// "Ebrel03.h". headerName is set before f.Load(), and the second fixture in the save test repeats
// that order.
class Ebrel03Test : public ::testing::Test {
 protected:
  Ebrel03Test() : f(NewEbrel03(), "Ebrel03", "LQFP", DravikLibraryPins("dev_Ebrel03")) {
    f.dev().headerName = "Ebrel03.h";
    f.Load();
  }
  CDev_Ebrel03& d() { return static_cast<CDev_Ebrel03&>(f.dev()); }
  void Clock8MHz() { f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0"); }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Selects a pin function by name, as the pin dialog would.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    pinStruct* p = d().GetPin(pin);
    // Tries ten name slots and ignores case; a later match would win over an earlier one. The
    // refresh is part of the helper, so warnings and register lines can be read straight after it.
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) p->selectedFunction = k;
    f.Refresh();
  }
  // Loads the given records into a fresh device of the sample package.
  void LoadText(const std::string& text) {
    {
      std::ofstream(f.workFile()) << text;
    }
    f.Load();
  }
  DeviceFixture f;
};

// ---- Records --------------------------------------------------------------------------------

TEST(Ebrel03Records, FreshObjectWritesEveryRecordWithItsDefaultsInOrder) {
  // Saved without a load, so the text shows the values the object is built with. Common and pin
  // records are filtered out by prefix, which leaves the device's own records to be compared in
  // order.
  DeviceFixture g(NewEbrel03(), "Ebrel03", "LQFP", DravikLibraryPins("dev_Ebrel03"));
  std::string text = g.SavedText();
  Lines own;
  for (const std::string& l : SplitLines(text))
    if (l.rfind("PORT", 0) != 0 && l.rfind("PCOM", 0) != 0 && l.rfind("B_isSingle", 0) != 0 &&
        l.rfind("sp_SFR0", 0) != 0 && l.rfind("_PWM_", 0) != 0 && l.rfind("KEIL", 0) != 0)
      own.push_back(l);
  Lines expected = {"CLK 0 0 0 8000000.000000", "BIT 0 0 0.000000", "Bod 1 0", "BUZ 0 0.000000"};
  for (int n = 0; n <= 12; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("LCD 0 0 0 0 0");
  expected.push_back("SIO 0 0 0 0 0 0 0 1000.000000");
  for (int n = 0; n <= 3; ++n) expected.push_back(Fmt("TMR%d 0 0 0 0 0 1.000000 0 1 50.000000", n));
  expected.push_back("WDT 0 0 0");
  expected.push_back("WT 0 0 0 0 0");
  EXPECT_EQ(own, expected);
  // The clock record stands between the common records and the port records.
  EXPECT_LT(text.find("_PWM_"), text.find("CLK "));
  EXPECT_LT(text.find("CLK "), text.find("PORT001"));
  EXPECT_LT(text.find("PORT068"), text.find("BIT "));
}

TEST_F(Ebrel03Test, ReadersTakeTheirLinesAndMakeValuesSafe) {
  // Which duplicate counts differs by record: the first BIT line wins, but the last SIO line does.
  // TMR4 and EXTINT13 name units that do not exist and are skipped. Choice values out of range,
  // such as detection 5 or level 9, become 0 instead of the nearest valid one, while the external
  // clock is cut to its 12 MHz limit.
  LoadText(
      "_PWM_ 0 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "CLK 2 9 16 30000000.0\n"
      "BIT 1 1 3.0\n"
      "BIT 0 0 9.0\n"
      "Bod 0 9\n"
      "wt 1 1 3 2 300\n"
      "WDT 1 1 0\n"
      "SIO 1 0 0 0 0 0 0 2000.0\n"
      "SIO 0 1 1 1 1 1 7 3000.0\n"
      "EXTINT13 1 1 1\n"
      "EXTINT3 1 0 5\n"
      "LCD 1 1 1 12 7\n"
      "TMR4 1 1 1 1 1 5.0 1 1 10.0\n"
      "TMR0 1 1 1 5 9 2.0 74565 0 150.0\n"
      "TMR2 1 0 0 2\n");
  EXPECT_EQ(d().clockSource, 2);
  EXPECT_EQ(d().internalClockIndex, 0);
  EXPECT_EQ(d().pllClockIndex, 0);  // indexes the PLLCR codes: outside 0..15 it becomes 0
  EXPECT_DOUBLE_EQ(d().externalClockHz, 12000000.0);
  EXPECT_EQ(d().pwmMode[1], 0);
  EXPECT_TRUE(d().bit.bitUse);  // the first BIT line decides
  EXPECT_FALSE(d().porEnable);
  EXPECT_EQ(d().lviLevel, 0);
  EXPECT_TRUE(d().wt.wtUse);  // "wt" in lower case is the WT record; "WDT" is not
  EXPECT_EQ(d().wt.wtPeriod, 3);
  EXPECT_EQ(d().wt.wtClockSource, 2);
  // Counts are masked to the register width: 300 & 0x7F is 44 for the 7-bit WTR. Likewise TDR
  // 74565 is 0x12345 and keeps 0x2345.
  EXPECT_EQ(d().wt.wtCount, 300 & 0x7F);
  EXPECT_TRUE(d().wdt.wdtUse);
  EXPECT_EQ(d().wdt.wdtCount, 1);  // a stored 0 shows as 0x01 and stays 1
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_FALSE(d().sio.sioUse);  // the last SIO line decides
  EXPECT_TRUE(d().sio.sioInterrupt);
  EXPECT_EQ(d().sio.sioMode, 0);
  EXPECT_FALSE(d().ext.extInt[12].use);
  EXPECT_TRUE(d().ext.extInt[3].use);
  EXPECT_EQ(d().ext.extInt[3].detection, 0);
  EXPECT_EQ(d().lcdDutyBias, 0);
  EXPECT_EQ(d().lcdClock, 0);
  EXPECT_TRUE(d().lcdPtrBias);
  EXPECT_FALSE(d().timers[3].use);  // TMR4 is no timer
  const CDev_Ebrel03::timerSetting& t0 = d().timers[0];
  EXPECT_TRUE(t0.bits16);
  EXPECT_EQ(t0.inputSource, 0);
  EXPECT_EQ(t0.function, 0);
  EXPECT_EQ(t0.tdr, 74565 & 0xFFFF);
  EXPECT_DOUBLE_EQ(t0.pwmDuty, 100.0);
  // A short line changes only the values it holds.
  EXPECT_EQ(d().timers[2].inputSource, 2);
  EXPECT_TRUE(d().timers[2].pwmHighFirst);
  EXPECT_DOUBLE_EQ(d().timers[2].pwmDuty, 50.0);
}

TEST_F(Ebrel03Test, SaveLoadSaveAndRefreshAreIdempotent) {
  Clock8MHz();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "100");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM duty (%)", "33");
  Timer(2, "Use or not", "Use");
  Timer(2, "input source", "Timer1 match");
  Timer(2, "Period (ms)", "7");
  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  Timer(0, "Period (ms)", "123.4");
  f.Edit({"SIO interface", "Use or not"}, "Use");
  f.Edit({"SIO interface", "Baudrate"}, "9600");
  std::string text = f.SavedText();
  std::string sections = f.AllText();
  // Fitted values must be fixed points of their own search. The 2000 Hz buzzer is stored as
  // 1984.126984 Hz, and fitting that figure again has to give the same count, or the settings
  // would drift with each refresh.
  for (int i = 0; i < 3; ++i) f.Refresh();
  EXPECT_EQ(f.AllText(), sections);
  EXPECT_EQ(f.SavedText(), text);
  // A second device has none of the first one's state, so equality here proves that the saved text
  // alone is enough to rebuild settings and code.
  DeviceFixture g(NewEbrel03(), "Ebrel03", "LQFP", DravikLibraryPins("dev_Ebrel03"));
  g.dev().headerName = "Ebrel03.h";
  {
    std::ofstream(g.workFile()) << text;
  }
  g.Load();
  EXPECT_EQ(g.SavedText(), text);
  EXPECT_EQ(g.AllText(), sections);
}

// ---- Clock and pins -------------------------------------------------------------------------

TEST_F(Ebrel03Test, SystemClockAndPinFeatures) {
  // Source 0 is the internal clock, 1 the external one and 2 the PLL. An index past either table,
  // or an unknown source, yields 1 MHz: PLL index 15 is 1.499 MHz and 16 gives the fallback. The
  // fields are written directly because the record reader would already have turned such indexes
  // into 0.
  struct Case {
    int source, internal, pll;
    double hz;
  } cases[] = {{0, 0, 0, 1000000.0},  {0, 3, 0, 8000000.0},  {0, 4, 0, 1000000.0}, {1, 0, 0, 8000000.0},
               {2, 0, 0, 19988000.0}, {2, 0, 4, 9994000.0},  {2, 0, 15, 1499000.0}, {2, 0, 16, 1000000.0},
               {3, 0, 0, 1000000.0}};
  for (const Case& c : cases) {
    d().clockSource = c.source;
    d().internalClockIndex = c.internal;
    d().pllClockIndex = c.pll;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.hz) << c.source << " " << c.internal << " " << c.pll;
  }
  auto feature = [&](const char* name, int feature) { return d().PinHasFeature(d().FindPinByName(name), feature); };
  EXPECT_FALSE(feature("P72", PIN_PULLUP));
  EXPECT_FALSE(feature("P72", PIN_OPEN_DRAIN));
  EXPECT_TRUE(feature("P02", PIN_PULLUP));
  EXPECT_FALSE(feature("P02", PIN_DEBOUNCE));
  EXPECT_TRUE(feature("P01", PIN_DEBOUNCE));
  EXPECT_TRUE(feature("P17", PIN_DEBOUNCE));
  EXPECT_FALSE(feature("P00", 3));
  EXPECT_FALSE(feature("P00", -1));
  // The grid offers no pull-up on P72.
  int p72 = d().FindPinByName("P72");
  std::string group = Fmt("#%-3d : %s", p72, d().GetPin(p72)->functionNames);
  CGridProperty* pin = f.Item({"I/O ports", "P7 :", group});
  ASSERT_NE(pin, nullptr);
  for (int i = 0; i < pin->GetSubItemsCount(); ++i) {
    EXPECT_NE(pin->GetSubItem(i)->GetName(), "Pullup");
    EXPECT_NE(pin->GetSubItem(i)->GetName(), "Open drain");
  }
}

TEST_F(Ebrel03Test, ClockCode) {
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  Clock8MHz();
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (8.000000MHz)"), L("OSCCR = 0x18;", "Set Int. OSC"),
                                                L("SCCR = 0x00;", "Use Int. OSC")}));
  f.Edit({"System clock", "Clock source"}, "External");
  // The order keeps a running clock throughout. The internal oscillator goes to 1 MHz first, the
  // rate for which the 16 ms wait is stated; then the code polls bit 7 of BITCR, switches SCCR and
  // stops the internal oscillator last.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock"), L("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"), L("SCCR = 0x01;", "Change to Ext. OSC"),
                   L("OSCCR |= 0x04;", "Disable Int. OSC")}));
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as Xin", "OSC : Select pin function as Xout"}));
  f.Edit({"System clock", "Clock source"}, "PLL");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "9.994");
  // PLL start-up goes in stages: sub-crystal, frequency code, enable, wait for bit 5 of PLLCR,
  // then fSub through SCCR and the PLL through bit 7. The other oscillators are stopped at the
  // end, once the processor no longer needs them. The PLLCR code is looked up and is not the list
  // index: 9.994 MHz is entry 4 but code 0x02.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("PLL clock (9.994000MHz)"), L("OSCCR |= 0x01;", "Enable subXT"), L("PLLCR = 0x02;", "Set PLL frequency"),
                   L("PLLCR |= 0x01;", "Enable PLL"), L("while((PLLCR & 0x20) == 0x00);", "PLL stabilizing time"),
                   L("SCCR = 0x03;", "Use fSub"), L("PLLCR |= 0x80;", "Change to PLL"),
                   L("OSCCR |= 0x04;", "Disable Int. OSC"), L("OSCCR &= ~0x02;", "Disable XTAL")}));
  // The whole list is compared, so this also proves that the Xin and Xout warnings of the external
  // clock are gone: the PLL runs from the sub-crystal pins.
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as SXIN", "OSC : Select pin function as SXOUT"}));
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "18.022");
  EXPECT_TRUE(Contains(f.Body("void clock_init()"), L("PLLCR = 0x08;", "Set PLL frequency")));
  // The internal clock with a crystal pin selected warns.
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  Select("Xin");
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Do not select pin function as Xin"}));
}

TEST_F(Ebrel03Test, PortCode) {
  Lines port = f.Body("void port_init()");
  ASSERT_FALSE(port.empty());
  EXPECT_EQ(port[0], C("initialize ports"));
  EXPECT_TRUE(Contains(port, L("P0IO = 0xFF;", "direction")));
  EXPECT_TRUE(Contains(port, L("P0DB = 0x00;", "bit7~6(debounce clock), bit1~0=P01~00 debounce")));
  EXPECT_TRUE(Contains(port, L("P1DB = 0x00;", "P17~10 debounce")));
  EXPECT_TRUE(Contains(port, L("P7   = 0x00;", "port initial value")));
  EXPECT_EQ(port.back(), L("P6FSR = 0x00;", "P6 selection"));

  // P72 as an output with its pull-up set through the PORT record; port 7 keeps only bit 2.
  pinStruct* p72 = d().GetPin(d().FindPinByName("P72"));
  // Written to the pin fields because the grid offers no pull-up on P72. Port 7 is masked with
  // 0x04, so the pull-up of P73 is dropped and P7PU is 0x04, not 0x0C.
  p72->direction = 1;
  p72->pullUp = 1;
  d().GetPin(d().FindPinByName("P73"))->pullUp = 1;
  f.Refresh();
  port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P7IO = 0x04;", "direction")));
  EXPECT_TRUE(Contains(port, L("P7PU = 0x04;", "pullup")));
  EXPECT_TRUE(Contains(port, L("P7OD = 0x00;", "open drain")));

  // Selection registers; a COM/SEG pair shares its bit.
  for (const char* name : {"REM", "SCK", "SEG1", "COM2", "VLC0", "COM7", "SEG2", "SEG17", "SEG10", "SEG18", "SEG31"})
    Select(name);
  port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P0FSR = 0x22;", "P0 selection")));
  EXPECT_TRUE(Contains(port, L("P2FSR = 0xC1;", "P2 selection")));
  EXPECT_TRUE(Contains(port, L("P3FSR = 0x09;", "P3 selection")));
  EXPECT_TRUE(Contains(port, L("P4FSR = 0x81;", "P4 selection")));
  EXPECT_TRUE(Contains(port, L("P5FSR = 0x01;", "P5 selection")));
  EXPECT_TRUE(Contains(port, L("P6FSR = 0x20;", "P6 selection")));
}

// The package has no pin of port 6 or port 7. Bits without a pin are set as outputs, so P6IO is
// 0xFF; on port 7 the mask leaves bit 2 alone, which gives 0x04.
TEST(Ebrel03Ports, PortWithoutPinsIsAllOutputs) {
  std::vector<std::string> pins = {"VDD", "P00", "P01", "VSS"};
  DeviceFixture f(NewEbrel03(), "Ebrel03", "SOP", pins);
  f.Load();
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P6IO = 0xFF;", "direction")));
  EXPECT_TRUE(Contains(port, L("P7IO = 0x04;", "direction")));
}

// ---- Groups and edits -----------------------------------------------------------------------

TEST_F(Ebrel03Test, GroupsAndItemsInOrder) {
  Lines groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (Lines{"System clock", "I/O ports", "Basic interval timer", "BOD control", "Buzzer",
                           "Ext. interrupt", "KEY interrupt", "LCD driver", "SIO interface", "Timer/Capture/PWM",
                           "Watch-dog timer", "Watch timer"}));
  // Returns an empty list when the path is not found, so a missing group shows up as a readable
  // mismatch instead of a crash. Hidden items are listed too, which is why the PLL and external
  // frequencies appear under "System clock".
  auto names = [&](std::initializer_list<std::string_view> path) {
    Lines n;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
    return n;
  };
  EXPECT_EQ(names({"System clock"}), (Lines{"Clock source", "Int. Freq. (MHz)", "PLL Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names({"BOD control"}), (Lines{"Power On Reset", "L.V. indicator"}));
  EXPECT_EQ(names({"Ext. interrupt"}), (Lines{"EINT10", "EINT12"}));
  EXPECT_EQ(names({"KEY interrupt"}), (Lines{"KEY0", "KEY1", "KEY2", "KEY3", "KEY4", "KEY5", "KEY6", "KEY7"}));
  EXPECT_EQ(names({"LCD driver"}), (Lines{"Display", "Use ext. bias", "Use P-TR bias", "Duty Bias R", "LCD frequency",
                                          "Frame frequency"}));
  EXPECT_EQ(names({"SIO interface"}), (Lines{"Use or not", "Interrupt", "Mode", "bit order", "Clock source", "Baudrate",
                                             "Clock edge", "Input port"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer2"}),
            (Lines{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)",
                   "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer1"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(names({"Watch-dog timer"}), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(names({"Watch timer"}), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  const CGridProperty* pll = f.Item({"System clock", "PLL Freq. (MHz)"});
  ASSERT_EQ(pll->GetOptionCount(), 16);
  EXPECT_EQ(pll->GetOptions()[15], "1.499");
  EXPECT_EQ(f.Item({"LCD driver", "Duty Bias R"})->GetOptions().back(), "1/2, 1/2, 160K");
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST_F(Ebrel03Test, EditsAreStoredAndLimited) {
  // Rows run in order and build on each other: "junk" cannot be read as a number, so the 4 MHz of
  // the row before stays.
  struct ExtCase {
    const char* typed;
    double hz;
  } ext[] = {{"20", 12000000.0}, {"0.5", 1000000.0}, {"4", 4000000.0}, {"junk", 4000000.0}};
  for (const ExtCase& c : ext) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, c.typed);
    EXPECT_DOUBLE_EQ(d().externalClockHz, c.hz) << c.typed;
  }
  // The typed hex is masked to the register width and a result of 0 is raised to 1. 0x100 & 0xFF
  // is 0 and becomes 1, as does 80 in the 7-bit WTR, since 0x80 & 0x7F is 0; 1FF keeps 0xFF.
  struct HexCase {
    const char* group;
    const char* item;
    const char* typed;
    int stored;
  } hex[] = {{"Watch-dog timer", "WDTR (8bit Hex)", "0x100", 1},
             {"Watch-dog timer", "WDTR (8bit Hex)", "1FF", 0xFF},
             {"Watch timer", "WTR (7bit Hex)", "80", 1},
             {"Watch timer", "WTR (7bit Hex)", "0x7F", 0x7F}};
  for (const HexCase& c : hex) {
    f.Edit({c.group, c.item}, c.typed);
    int v = EqualsNoCase(c.group, "Watch timer") ? d().wt.wtCount : d().wdt.wdtCount;
    EXPECT_EQ(v, c.stored) << c.item << " " << c.typed;
  }
  // Timer1 in timer mode keeps the duty as typed.
  struct DutyCase {
    const char* typed;
    double stored;
  } duty[] = {{"150", 100.0}, {"-3", 0.0}, {"x", 0.0}};
  // Duty is limited to 0..100. In PWM mode the search would replace it with the achieved duty, so
  // the limits are tested before the function changes.
  for (const DutyCase& c : duty) {
    Timer(1, "PWM duty (%)", c.typed);
    EXPECT_DOUBLE_EQ(d().timers[1].pwmDuty, c.stored) << c.typed;
  }
  Timer(1, "Function", "PWM");
  EXPECT_EQ(d().timers[1].function, 2);
  EXPECT_EQ(d().timers[1].inputSource, 0);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Function"})->GetValue(), "PWM");
  Timer(0, "TDR (CDR)", "0x12345");
  EXPECT_EQ(d().timers[0].tdr, 0x2345);
  // KEY3 and EINT3 share one entry.
  f.Edit({"KEY interrupt", "KEY3", "Use or not"}, "Use");
  EXPECT_TRUE(d().ext.extInt[3].use);
  f.Edit({"BOD control", "L.V. indicator"}, "3.2V");
  EXPECT_EQ(d().lviLevel, 3);
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV");
  EXPECT_EQ(d().sp_SFR0.values[0] & 0xFF, 0);
  f.Edit({"LCD driver", "Use P-TR bias"}, "Yes");
  EXPECT_TRUE(d().lcdPtrBias);
}

TEST_F(Ebrel03Test, TypedNonPositiveTimerValuesBecomeTheSmallestPeriod) {
  // Typed -5 Hz: the period becomes 1000 / 1e-8 ms before the search limits it.
  CGridProperty* item = f.Item({"Timer/Capture/PWM", "Timer3", "Frequency (Hz)"});
  // Storing without the grid skips the refresh, which makes the raw value visible: -5 is replaced
  // by the tiny minimum, giving a period of about 1e11 ms.
  item->SetValue("-5");
  common::StoreQuadTimerItem(d(), d().timers, item, ebrel::kTypedMinimumMs);
  EXPECT_DOUBLE_EQ(d().timers[3].periodMs, 1000 / 9.99999993922529e-9);
  // Through the grid the refresh follows: the longest period Timer3 reaches at 1 MHz.
  Timer(3, "Frequency (Hz)", "-5");
  // At 1 MHz the longest period is 256 x 2048 clocks, or 524.288 ms, and the shortest is 4 x 1
  // clocks, or 0.004 ms. Requests beyond either end are pulled back to it.
  EXPECT_EQ(d().timers[3].prescalerCode, 7);
  EXPECT_EQ(d().timers[3].count, 255);
  EXPECT_DOUBLE_EQ(d().timers[3].periodMs, 524.288);
  Timer(3, "Period (ms)", "0");
  EXPECT_EQ(d().timers[3].prescalerCode, 0);
  EXPECT_EQ(d().timers[3].count, 3);
  EXPECT_DOUBLE_EQ(d().timers[3].periodMs, 0.004);
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Ebrel03Test, SearchResultsAt8MHz) {
  const double fx = 8000000.0;
  // BIT: 2^(d+1) x 4096 / fx, 1.024 ms .. 131.072 ms.
  struct BitCase {
    double requested;
    int divider;
    double achieved;
  } bits[] = {{0.0, 0, 1.024},  {1.0, 0, 1.024},    {1.536, 1, 2.048},   {3.0, 1, 2.048},
              {50.0, 6, 65.536}, {100.0, 7, 131.072}, {131.072, 7, 131.072}, {1000.0, 7, 131.072}};
  // The nearest step wins and a tie goes to the longer one: 1.536 lies midway between 1.024 and
  // 2.048 and gives divider 1. 3.0 is 0.952 above 2.048 but 1.096 below 4.096, so it gives divider
  // 1 too.
  for (const BitCase& c : bits) {
    d().bit.bitPeriodMs = c.requested;
    d().BestFitBit(fx);
    EXPECT_EQ(d().bitDivider, c.divider) << c.requested;
    EXPECT_NEAR(d().bit.bitPeriodMs, c.achieved, 1e-9) << c.requested;
  }
  // The tone is fx / (2 x prescaler x (count + 1)): 8000000 / (2 x 32 x 63) is 1984.126984 Hz.
  d().buz.buzFrequencyHz = 2000;
  d().BestFitBuzzer(fx);
  EXPECT_EQ(d().buz.buzCount, 62);
  EXPECT_EQ(d().buz.buzPrescaler, 32);
  EXPECT_NEAR(d().buz.buzFrequencyHz, 1984.126984, 1e-6);
  // 1000 baud is too slow for this clock. The prescaler stops at 255, which gives 8000000 / (4 x
  // 256) = 7812.5, and that rate is stored in place of the request.
  d().sio.sioBaud = 1000;
  d().BestFitSioBaud(fx);
  EXPECT_EQ(d().sio.sioPrescaler, 255);
  EXPECT_DOUBLE_EQ(d().sio.sioBaud, 7812.5);

  // The timers as the refresh fits them: the shared quad-timer searches over this part's
  // prescaler tables.
  const common::QuadTimerTables& kTables = common::QuadTimerPrescalers(false);
  // The prescaler tables differ between the timers, so one code can mean different dividers: 1 ms
  // at 8 MHz is 8000 clocks, met by Timer0 as 250 x 32 with code 3 and by Timer2 as 125 x 64 with
  // the same code. Requests outside the range end at count 3 or at the full counter, 255, or 65535
  // when bits16 is set.
  struct TimerCase {
    int timer;
    bool wide;
    double requested;
    int code;
    int count;
    double achieved;
  } timers[] = {
      {0, false, 1.0, 3, 249, 1.0},       {0, true, 1.0, 3, 249, 1.0},         {0, false, 0.0001, 0, 3, 0.001},
      {0, false, 1e9, 6, 255, 65.536},    {0, true, 1e9, 6, 65535, 16777.216}, {1, false, 1.0, 4, 124, 1.0},
      {1, false, 1e9, 7, 255, 32.768},    {2, false, 1.0, 3, 124, 1.0},        {2, false, 0.0, 1, 3, 0.002},
      {2, true, 1e9, 6, 65535, 33554.432}, {3, false, 1.0, 2, 249, 1.0},       {3, false, 1e9, 7, 255, 65.536},
  };
  for (const TimerCase& c : timers) {
    CDev_Ebrel03::timerSetting& t = d().timers[c.timer];
    t = CDev_Ebrel03::timerSetting{};
    t.bits16 = c.wide;
    t.periodMs = c.requested;
    switch (c.timer) {
      case 0: common::FitQuadTimer0(t, fx, kTables); break;
      case 1: common::FitQuadTimer1(t, fx, kTables); break;
      // Timer2 takes Timer1's record as well, since with input source 2 its step is Timer1's
      // achieved period. Timer1 must therefore be fitted first.
      case 2: common::FitQuadTimer2(t, d().timers[1], fx, kTables); break;
      default: common::FitQuadTimer3(t, fx, kTables); break;
    }
    EXPECT_EQ(t.prescalerCode, c.code) << c.timer << " " << c.requested;
    EXPECT_EQ(t.count, c.count) << c.timer << " " << c.requested;
    EXPECT_NEAR(t.periodMs, c.achieved, 1e-9) << c.timer << " " << c.requested;
  }

  // Timer1 PWM with the defaults: prescaler 64, 125 clocks, 62 of them in the first part.
  CDev_Ebrel03::timerSetting& t1 = d().timers[1];
  t1 = CDev_Ebrel03::timerSetting{};
  t1.function = 2;
  common::FitQuadTimer1(t1, fx, kTables);
  EXPECT_EQ(t1.prescalerCode, 4);
  // Half of 125 steps is 62.5, so the first part takes 62 and the second 63. The fields hold one
  // less, 61 and 62, and the duty becomes 62 / 125 = 49.6 %.
  EXPECT_EQ(t1.count, 62);
  EXPECT_EQ(t1.pwmFirstCount, 61);
  EXPECT_DOUBLE_EQ(t1.pwmDuty, 49.6);
  EXPECT_DOUBLE_EQ(t1.periodMs, 1.0);

  // Timer2 counting Timer1 matches: multiples of Timer1's achieved period, at least 4.
  CDev_Ebrel03::timerSetting& t2 = d().timers[2];
  t2 = CDev_Ebrel03::timerSetting{};
  t2.inputSource = 2;
  // 5.4 ms is rounded to five Timer1 periods of 1 ms and stored as count 4. The request for 1 ms
  // below is raised to four matches, count 3.
  t2.periodMs = 5.4;
  common::FitQuadTimer2(t2, d().timers[1], fx, kTables);
  EXPECT_EQ(t2.prescalerCode, 0);
  EXPECT_EQ(t2.count, 4);
  EXPECT_DOUBLE_EQ(t2.periodMs, 5.0);
  t2.periodMs = 1.0;
  common::FitQuadTimer2(t2, d().timers[1], fx, kTables);
  EXPECT_EQ(t2.count, 3);
  EXPECT_DOUBLE_EQ(t2.periodMs, 4.0);
  // The external input counts the typed TDR.
  t2.inputSource = 1;
  t2.tdr = 0x1234;
  common::FitQuadTimer2(t2, d().timers[1], fx, kTables);
  EXPECT_EQ(t2.prescalerCode, 7);
  EXPECT_EQ(t2.count, 0x1234);
}

TEST_F(Ebrel03Test, LcdFrameFrequency) {
  // The frame rate is the watch timer clock divided by the LCD clock divider and then by the duty.
  // Clock 0 is 32768 Hz, so 32768 / 256 / 8 gives 16 Hz; clocks 1 and 3 are fx divided by 256 and
  // 64. LCD clock 9 and duty 12 are outside their tables and count as 0, which gives 16 Hz again.
  struct Case {
    int wtClock, lcdClock, duty;
    double hz;
  } cases[] = {{0, 0, 0, 16.0}, {0, 3, 7, 32768.0 / 32 / 2}, {1, 0, 0, 1000000.0 / 256 / 256 / 8},
               {3, 1, 1, 1000000.0 / 64 / 128 / 6}, {0, 9, 12, 16.0}};
  for (const Case& c : cases) {
    d().wt.wtClockSource = c.wtClock;
    d().lcdClock = c.lcdClock;
    d().lcdDutyBias = c.duty;
    d().CalcLcdFrameHz(1000000.0);
    EXPECT_DOUBLE_EQ(d().lcdFrameHz, c.hz) << c.wtClock << " " << c.lcdClock << " " << c.duty;
  }
}

TEST_F(Ebrel03Test, SixteenBitTimerSwitchesItsPartnerOff) {
  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  // A 16-bit Timer0 uses Timer1's data register for its high byte, so Timer1 is switched off at
  // the refresh and a later attempt to use it is undone. Sub-item 3 is "Period (ms)", which is
  // disabled along with it.
  Timer(0, "bit count", "16bit");
  EXPECT_FALSE(d().timers[1].use);
  CGridProperty* t1 = f.Item({"Timer/Capture/PWM", "Timer1"});
  EXPECT_EQ(t1->GetSubItem(0)->GetValue(), "Not use");
  EXPECT_FALSE(t1->GetSubItem(3)->IsEnabled());
  Timer(1, "Use or not", "Use");
  EXPECT_FALSE(d().timers[1].use);
  EXPECT_TRUE(f.Body("void Timer1_init()").empty());
}

// ---- Code -----------------------------------------------------------------------------------

TEST_F(Ebrel03Test, DefaultCode) {
  std::string peripherals = f.Text(SECTION_PERIPHERALS);
  EXPECT_NE(peripherals.find("void port_init()"), std::string::npos);
  EXPECT_NE(peripherals.find("void clock_init()"), std::string::npos);
  EXPECT_EQ(peripherals.find("void BOD_init()"), std::string::npos);
  // LCD_init is generated even with the display off, whereas BOD_init appears once one of its
  // settings leaves the default.
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
                   L("LCDCRL = 0x00;", "LCD control Low")}));
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("void INT_"), std::string::npos);
  std::string main = f.Text(SECTION_MAIN);
  EXPECT_LT(main.find("port_init();"), main.find("clock_init();"));
  EXPECT_LT(main.find("clock_init();"), main.find("LCD_init();"));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Ebrel03Test, BitBodAndBuzzerCode) {
  Clock8MHz();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  // 1 ms is below the shortest step at 8 MHz, 8192 clocks, so divider 0 is used and the comment
  // reports the achieved 1.024 ms.
  f.Edit({"Basic interval timer", "Period (ms)"}, "1");
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x00;", "period = 1.024000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_BIT() interrupt 22"), std::string::npos);

  f.Edit({"BOD control", "Power On Reset"}, "Disable");
  Lines bod = f.Body("void BOD_init()");
  ASSERT_EQ(bod.size(), 3u);
  EXPECT_EQ(bod[0], C("initialize BOD (Brown out detector)"));
  EXPECT_EQ(bod[1].rfind("\tPORCR = 0x", 0), 0u) << bod[1];
  EXPECT_NE(bod[1].find("\t// Disable POR"), std::string::npos);
  EXPECT_EQ(bod[1].find("PORCR = 0x00;"), std::string::npos);
  EXPECT_EQ(bod[2], L("LVICR = 0x00;", "Set LVI level"));
  f.Edit({"BOD control", "Power On Reset"}, "Enable");
  struct Lvi {
    const char* option;
    const char* line;
  } lvi[] = {{"2.4V", "LVICR = 0x10;"}, {"3.9V", "LVICR = 0x13;"}};
  for (const Lvi& c : lvi) {
    f.Edit({"BOD control", "L.V. indicator"}, c.option);
    EXPECT_EQ(f.Body("void BOD_init()"), (Lines{C("initialize BOD (Brown out detector)"), L("PORCR = 0x00;", "Enable POR"),
                                                L(c.line, "Set LVI level")}));
  }

  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  EXPECT_EQ(f.Body("void BUZ_init()"), (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 1984.126984"),
                                              L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x3E;", "count value")}));
  EXPECT_EQ(f.Body("void BUZ_OnOff(unsigned char On)"),
            (Lines{C("Buzzer ON(On=1) / OFF(On=0)"), L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")}));
}

TEST_F(Ebrel03Test, ExternalAndKeyInterruptCode) {
  f.Edit({"KEY interrupt", "KEY2", "Use or not"}, "Use");
  f.Edit({"KEY interrupt", "KEY2", "Interrupt"}, "Enable");
  f.Edit({"KEY interrupt", "KEY2", "Detection"}, "edge FALLING");
  // Each key has two bits: a falling edge is 2, and KEY2 in bits 5~4 of KPOL0 makes that 0x20.
  // Unused keys leave 0.
  EXPECT_EQ(f.Body("void KeyINT_init()"),
            (Lines{C("initialize KEY interrupt"), L("KPOL1 = 0x00;", "edge : KEY INT.7~4"),
                   L("KPOL0 = 0x20;", "edge : KEY INT.3~0"), L("IE |= 0x20;", "Enable KEY interrupt")}));
  // EIPOL works differently: EINT10 and EINT12 hold 1 each while unused, which makes 0x05. Setting
  // EINT12 to both edges below puts 3 in bits 3~2 and gives 0x0D. The function is generated here
  // although just a key is in use.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL = 0x05;", "edge : external INT.12, 10")}));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_KEY() interrupt 5"), std::string::npos);
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'KEY2'"}));
  Select("KEY2");
  EXPECT_TRUE(f.Warnings().empty());

  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT12", "Detection"}, "edge BOTH");
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL = 0x0D;", "edge : external INT.12, 10"),
                   L("IE |= 0x04;", "Enable Ext.INT.12")}));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT12'"}));
}

TEST_F(Ebrel03Test, LcdAndSioCode) {
  f.Edit({"LCD driver", "Display"}, "ON");
  f.Edit({"LCD driver", "Use ext. bias"}, "Yes");
  f.Edit({"LCD driver", "Use P-TR bias"}, "Yes");
  f.Edit({"LCD driver", "Duty Bias R"}, "1/2, 1/2, 160K");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 32");
  Lines lcd = f.Body("void LCD_init()");
  EXPECT_TRUE(Contains(lcd, L("LCDCRH = 0x0B;", "LCD control High")));
  EXPECT_TRUE(Contains(lcd, L("LCDCRL = 0x23;", "LCD control Low")));
  EXPECT_TRUE(Contains(lcd, C("Frame freq. = 512.000000Hz")));
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "512.000000");

  f.Edit({"SIO interface", "Use or not"}, "Use");
  // With SCK as the clock the rate comes from outside, so the baud rate is hidden and the SCK pin
  // must be selected. The expected list names Si and So as well, hence three warnings.
  f.Edit({"SIO interface", "Clock source"}, "SCK input");
  f.Edit({"SIO interface", "bit order"}, "LSB first");
  f.Edit({"SIO interface", "Input port"}, "So pin");
  f.Edit({"SIO interface", "Mode"}, "Both");
  f.Edit({"SIO interface", "Clock edge"}, "T:rising, R:falling");
  EXPECT_EQ(f.Body("void SIO_init()"),
            (Lines{C("initialize SIO interface"), C("LSB 1st, SCK"), L("SIOCR = 0xF9;", "Set SIO")}));
  EXPECT_EQ(f.Warnings(), (Lines{"SIO : Select pin function as SCK", "SIO : Select pin function as Si",
                                 "SIO : Select pin function as So"}));
  EXPECT_FALSE(f.Item({"SIO interface", "Baudrate"})->IsVisible());
}

TEST_F(Ebrel03Test, TimerCode) {
  // Set first, because the timer searches depend on it: 1 ms at 8 MHz is 250 x 32 clocks. Code 3
  // in bits 4~2 (0x0C) with 0x82 makes T0CR 0x8E, and count 249 is 0xF9.
  Clock8MHz();
  Timer(0, "Use or not", "Use");
  Timer(0, "Interrupt", "Enable");
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0x8E;", "timer setting"),
                   L("T0DR = 0xF9;", "period count"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_Timer0() interrupt 13"), std::string::npos);

  Timer(1, "Use or not", "Use");
  Timer(0, "Interrupt", "Disable");
  Timer(0, "bit count", "16bit");
  Timer(0, "input source", "External");
  // Read as hexadecimal even without a prefix. In 16-bit mode the count is split over two
  // registers, 0x12 in T1DRH and 0x34 in T0DR, and code 7 for the external input makes T0CR 0x9E.
  Timer(0, "TDR (CDR)", "1234");
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit timer, use external input EC0"), L("T0CR = 0x9E;", "timer setting"),
                   L("T1CR = 0x40;", "16bit"), L("T1DRH = 0x12;", "period count High"),
                   L("T0DR = 0x34;", "period count Low"), L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_EQ(f.Warnings(), (Lines{"Timer0 : Select pin function as EC0"}));
  EXPECT_TRUE(f.Body("void Timer1_init()").empty());
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetValue(), "0x1234");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());

  // Timer0 has to be off before Timer1 can be used, as its 16-bit setting is still stored and
  // would switch Timer1 off again.
  Timer(0, "Use or not", "Not use");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 49.600000%"), L("T1DRL = 0x3D;", "1st period count"),
                   L("T1DRH = 0x3E;", "2nd period count"), L("CARCR = 0x01;", "set PWM"),
                   C("INT. time select = CARCR bit5~4"), L("T1CR = 0xB2;", "timer setting"),
                   L("T1CR |= 0x01;", "clear counter")}));
  Timer(1, "One Shot/Repeat", "Repeat");
  EXPECT_TRUE(Contains(f.Body("void Timer1_init()"), L("CARCR |= 0x02;", "PWM repeat mode")));

  Timer(2, "Use or not", "Use");
  Timer(2, "input source", "Timer1 match");
  Lines t2 = f.Body("void Timer2_init()");
  EXPECT_TRUE(Contains(t2, L("T2CR = 0x82;", "timer setting")));

  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "8bit");
  Timer(0, "input source", "Clock");
  Timer(0, "Function", "Capture");
  // Capture adds 0x20 to the 0x8E of the plain timer. It also depends on external interrupt 10,
  // which is not in use here, hence the warning.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0xAE;", "capture setting")));
  EXPECT_TRUE(Contains(f.Warnings(), "Capture0 : You have to enable Ext.interrupt 10"));

  Timer(3, "Use or not", "Use");
  Timer(3, "Interrupt", "Enable");
  Timer(3, "Period (ms)", "1");  // the 1 MHz refreshes left the achieved 0.992 ms
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (Lines{C("initialize Timer3"), C("8bit timer, period = 1.000000mS"), L("T3DR = 0xF9;", "period count"),
                   L("T3CR = 0x8A;", "timer setting"), L("T3CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x10;", "Enable Timer3 interrupt")}));
}

TEST_F(Ebrel03Test, WatchDogAndWatchTimerCode) {
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // Reset and Interrupt differ by 0x40 in WDTCR, and the IE3 line belongs to Interrupt alone. A
  // count of 0 is raised to 1 before it reaches WDTDR.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0xC0;", "setting"),
                   L("WDTCR |= 0x02;", "Use WDTRC"), "\tWDT_clear();"}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  f.Edit({"Watch-dog timer", "Action"}, "Interrupt");
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV");
  Lines wdt = f.Body("void WDT_init()");
  EXPECT_TRUE(Contains(wdt, L("WDTCR = 0x80;", "setting")));
  EXPECT_FALSE(Contains(wdt, L("WDTCR |= 0x02;", "Use WDTRC")));
  EXPECT_EQ(wdt.back(), L("IE3 |= 0x08;", "Enable WDT interrupt"));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_WDT() interrupt 21"), std::string::npos);

  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fSub");
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "10");
  // The clear flag shares WTDR with the 7-bit count, so the second write repeats the count: 0x80 +
  // 0x10 = 0x90. A count above 0x7F would run into that flag.
  EXPECT_EQ(f.Body("void WT_init()"), (Lines{C("initialize Watch timer"), L("WTCR = 0x8C;", "setting"),
                                             L("WTDR = 0x10;", "set duty"), L("WTDR = 0x90;", "clear WT")}));
}

TEST_F(Ebrel03Test, VectorTable) {
  ASSERT_EQ(d().vectors.size(), 23u);
  // The index equals the number after "interrupt" in the generated handlers, and an empty name
  // marks a vector without one. The enable bits expected above follow it six to a register: Timer0
  // is 13 = 2 x 6 + 1, bit 1 of IE2, and BIT is 22 = 3 x 6 + 4, bit 4 of IE3. Moving an entry
  // would break that match.
  std::vector<int> named;
  for (int i = 0; i < 23; ++i)
    if (d().vectors[i].routineName[0]) named.push_back(i);
  EXPECT_EQ(named, (std::vector<int>{1, 2, 5, 11, 13, 14, 15, 16, 20, 21, 22}));
  EXPECT_STREQ(d().vectors[11].routineName, "INT_SIO()");
  EXPECT_STREQ(d().vectors[22].description, "BIT interrupt");
}

}  // namespace
