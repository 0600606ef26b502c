/*
 * Checks the settings, property grid and generated C source of CDev_Dravik02 through a
 * DeviceFixture. A test sets device fields or writes a work file, loads it, then edits through the
 * grid or changes fields directly, and reads back fields, generated lines, warnings or saved text.
 * Load keeps fields that were set beforehand, so settings can be prepared first, and a reload that
 * must take its values from the file alone needs InitDefaults before it. A field or pin selection
 * written straight into the device needs a Refresh before the generated text is read. Interrupt
 * routines are looked up in the global sourceSections.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "devices/touch/Dravik02.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds a statement line exactly as the generator writes it. The statement is padded to 16
// characters, so "T0CR = 0xB2;" with its 12 gets four spaces before the tab, and a longer one is
// kept whole. Comparisons are on whole lines, so the padding counts too.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Dravik02Pins() { return DravikLibraryPins("dev_Dravik02"); }

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// The constructor passes the full library pin list to the fixture, so a test that needs a changed
// package has to build its own DeviceFixture. The fixture holds the device as CDev_Dravik02, which
// is what makes the downcast in d() valid.
class Dravik02Test : public ::testing::Test {
 protected:
  Dravik02Test() : f(std::make_unique<CDev_Dravik02>(), "Dravik02", "SOP", Dravik02Pins()) {}
  CDev_Dravik02& d() { return static_cast<CDev_Dravik02&>(f.dev()); }
  // The stream is a temporary that ends with the statement, so the text is flushed and the file
  // closed before a following LoadProject reads it. An earlier work file is overwritten.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Finds the pin by one of its function names, then counts up until that name's index is found
  // and stores the index. The name must match one of the pin's functions exactly, parentheses
  // included, because the match is the only thing that ends the loop. The generated text changes
  // only after a Refresh.
  void Select(const std::string& name) {
    int pin = d().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    d().GetPin(pin)->selectedFunction = k;
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Saves, resets and loads in that order. SavedText is called for the file it leaves behind, and
  // InitDefaults clears the fields so that a value missing from the file can't survive from the
  // earlier state.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Dravik02Test, DefaultsSaveExactlyTheDefaultLines) {
  // The 16 MHz RC clock is divided by 2 to the power of the divider value, so the default divider
  // of 1 gives 8 MHz.
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  EXPECT_EQ(d().vectors.size(), 23u);
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1\n"), std::string::npos) << saved;
  // The trailing blank in the searched text proves that the record ends after two values.
  EXPECT_EQ(saved.find("CLK 0 1 "), std::string::npos) << saved;
  const std::string device =
      "BIT 0 0 5\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nI2C 0 0 0 0 0 50.000000 10000.000000\n"
      "TMR0 0 0 1 0 1.000000 0 0 50.000000\nUART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\n";
  // The subtraction below is unsigned, so a saved text shorter than the expected tail would wrap
  // around and make substr throw.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Dravik02Test, ClockRecordMadeSafe) {
  struct Case {
    const char* line;
    int source, divider;
    double fx;
  } cases[] = {
      {"CLK 1 7\n", 1, 0, 125000.0},        // an unknown divider divides by one
      {"CLK 0 7\n", 0, 0, 16000000.0},
      {"CLK 5 2\n", 1, 2, 125000.0},        // any source but the RC is the ring oscillator
      {"clk 0 3\n", 0, 3, 2000000.0},
      {"CLK 0 2 8000000.000000\n", 0, 2, 4000000.0},
  };
  // One device serves all cases, so the defaults are restored before each load. In the last case
  // the third value, 8000000, is ignored: divider 2 gives 16 MHz / 4 = 4 MHz.
  for (const Case& c : cases) {
    WriteWorkFile(c.line);
    d().InitDefaults();
    ASSERT_TRUE(d().LoadProject());
    EXPECT_EQ(d().clockSource, c.source) << c.line;
    EXPECT_EQ(d().clockDivider, c.divider) << c.line;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.fx) << c.line;
  }
}

TEST_F(Dravik02Test, ADravik01FileKeepsOnlyWhatThisPartKnows) {
  WriteWorkFile(
      "ADC 1 1 1 1 1\nEXTINT0 1 1 3\nEXTINT2 1 1 1\nEXTINT1 1 0 2\nSPI 1 1 1 1 1 1 1 1 1 1\n"
      "TMR0 1 0 1 2 2.0 0 1 25.0\nTMR1 1 1 1 1 9.0 0 0 75.0\nTMR0 1 1 1 1 3.0 0 0 60.0\n"
      "Touch 01 02 03 04 05 06\nUART 1 0 0 0 4800.0 0 8 1\nWDT 1 1 9\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().extInt[0].detection, 3);
  EXPECT_EQ(d().extInt[1].detection, 2);
  EXPECT_EQ(d().timer.mode, 1);  // the last TMR0 line; TMR1 is ignored
  // The mode can't tell the last TMR0 line from the TMR1 line, since both hold 1. The period can:
  // 3.0 against 9.0.
  EXPECT_DOUBLE_EQ(d().timer.periodMs, 3.0);
  EXPECT_DOUBLE_EQ(d().uart.baud, 4800.0);
  EXPECT_EQ(d().wdt.count, 9);
  const std::string saved = f.SavedText();
  for (const char* absent : {"ADC", "SPI", "Touch", "EXTINT2", "TMR1"})
    EXPECT_EQ(saved.find(absent), std::string::npos) << absent;
}

// ---- Groups, edits and refresh -------------------------------------------------------------------

TEST_F(Dravik02Test, GroupsItemsAndTheClockGroup) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt", "I2C interface",
                        "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")), (Lines{"Clock source", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"INT0", "INT1"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")), (Lines{"Timer0"}));
  // The item is fetched once and read again after the edits below, so an edit has to update it in
  // place.
  CGridProperty* freq = f.Item({"System clock", "Sys. Freq. (MHz)"});
  EXPECT_EQ(freq->GetValue(), "8.000000");
  EXPECT_FALSE(freq->IsAllowEdit());
  EXPECT_TRUE(f.Item({"System clock", "Divider"})->IsVisible());

  f.Edit({"System clock", "Clock source"}, "Ring OSC 125KHz");
  EXPECT_EQ(d().clockSource, 1);
  EXPECT_EQ(freq->GetValue(), "0.125000");
  EXPECT_FALSE(f.Item({"System clock", "Divider"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "Int. RC 16MHz");
  f.Edit({"System clock", "Divider"}, "1/8");
  EXPECT_EQ(d().clockDivider, 3);
  EXPECT_EQ(freq->GetValue(), "2.000000");
}

// Takes INT1 and RxD away from their pins. P05 still offers RX, yet the UART group disappears, so
// RxD is the name that decides. For the interrupts only the sub-group of the missing pin goes, and
// INT0 stays.
TEST(Dravik02Groups, PackageDecidesTheUartGroupAndTheInterruptSubGroups) {
  std::vector<std::string> pins = Dravik02Pins();
  for (auto& p : pins) {
    if (p == "P01/INT1") p = "P01";
    if (p == "P05/RxD/RX") p = "P05/RX";
  }
  DeviceFixture f(std::make_unique<CDev_Dravik02>(), "Dravik02", "SOP", pins);
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"INT0"}));
}

TEST_F(Dravik02Test, EditsOfTheSharedGroups) {
  f.Load();
  // Bit 0 of the address is cleared, which turns 0x55 into 0x54.
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x55");
  EXPECT_EQ(d().i2c.i2cAddress0, 0x54);
  // The text is read as hex, so "100" is 0x100. Its low byte is 0, and a count of 0 is raised to
  // 1.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(d().wdt.count, 1);
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  EXPECT_EQ(d().timer.mode, 2);
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"})->IsVisible());
  f.Edit({"Ext. interrupt", "INT1", "Detection"}, "edge BOTH");
  EXPECT_EQ(d().extInt[1].detection, 5);
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  EXPECT_TRUE(d().uart.sync);
  // A sub-group this part never builds changes nothing.
  auto group = CGridProperty::MakeGroup("Timer1");
  CGridProperty* use = group->AddSubItem(CGridProperty::MakeItem("Use or not", "Use", ""));
  use->SetOptions({"Not use", "Use"});
  // The grid has no such item, so the change is reported by hand. The timer must stay unused, or
  // an edit for Timer1 would be taken for Timer0.
  d().OnPropertyChanged(use);
  EXPECT_FALSE(d().timer.use);
}

TEST(Dravik02Search, AtTheRingOscillator) {
  DeviceFixture f(std::make_unique<CDev_Dravik02>(), "Dravik02", "SOP", Dravik02Pins());
  auto& d = static_cast<CDev_Dravik02&>(f.dev());
  d.clockSource = 1;
  f.Load();
  EXPECT_EQ(d.uart.doubleSpeed, 0);  // ties with double speed and UBAUD 1; normal speed wins
  // 125000 / 16 / (0 + 1) is 7812.5 baud, and double speed gives the same with 125000 / 8 / (1 +
  // 1).
  EXPECT_EQ(d.uart.baudValue, 0);
  EXPECT_DOUBLE_EQ(d.uart.baud, 7812.5);
  // The high phase takes 4 x count + 3 clocks and the low phase 4 x count + 1. With both counts at
  // 1 that is 7 + 5 = 12 clocks, and 7 / 12 is the duty of 58.33 % below.
  EXPECT_NEAR(d.i2c.i2cSclFrequency, 125000.0 / 12, 1e-9);
  EXPECT_EQ(d.i2c.i2cHighCount, 1);
  EXPECT_EQ(d.i2c.i2cLowCount, 1);
  EXPECT_EQ(f.Item({"I2C interface", "SCLK High duty (%)"})->GetValue(), "58.333333");
  EXPECT_EQ(d.timer.prescalerIndex, 0);
  // 1 ms at 125 kHz is 125 counts, and the register holds one less.
  EXPECT_EQ(d.timer.count, 124);
}

// ---- Code generation -------------------------------------------------------------------------

TEST_F(Dravik02Test, ClockInitAndDefaults) {
  f.Load();
  Lines calls;
  for (const std::string& line : f.Body("void main()", SECTION_MAIN))
    if (line.find("_init()") != std::string::npos) calls.push_back(line);
  EXPECT_EQ(calls, (Lines{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock")}));
  struct Case {
    int source, divider;
    Lines body;
  } cases[] = {
      {0, 1, {C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}},
      {0, 0, {C("internal RC clock (16.000000MHz)"), L("SCCR = (SCCR & 0x9c) | 0x00;", "clock changed")}},
      {0, 2, {C("internal RC clock (4.000000MHz)"), L("SCCR = (SCCR & 0x9c) | 0x40;", "clock changed")}},
      {0, 3, {C("internal RC clock (2.000000MHz)"), L("SCCR = (SCCR & 0x9c) | 0x60;", "clock changed")}},
      {1, 1, {C("Ring OSC. (0.125000MHz)"), L("SCCR = (SCCR & 0x9c) | 0x03;", "clock changed")}},
  };
  // The mask 0x9c clears bits 6, 5, 1 and 0. The divider goes to bits 6 and 5, so 3 becomes 0x60.
  // The ring oscillator sets 0x03 and leaves the divider bits at 0, although the divider is 1.
  for (const Case& c : cases) {
    d().clockSource = c.source;
    d().clockDivider = c.divider;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), c.body) << c.source << " " << c.divider;
  }
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P1IO = 0xFF;", "direction")));
  EXPECT_FALSE(Contains(port, L("P2IO = 0xFF;", "direction")));
  EXPECT_TRUE(Contains(port, L("PSR = 0x00;", "USART, I2C port selection")));
}

TEST_F(Dravik02Test, AlternativePinsSelectPsrAndSatisfyTheChecks) {
  d().uart.use = true;
  d().i2c.i2cUse = true;
  f.Load();
  EXPECT_TRUE(HasWarning("UART : Select pin function as RX"));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  Select("(TxD)");
  Select("(RxD)");
  Select("(SDA)");
  f.Refresh();
  // SDA alone does not move the I2C port, so only the UART bit 0x02 is set. Bit 0x01 follows once
  // SCL is selected as well, and the I2C warning ends at the same time.
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("PSR = 0x02;", "USART, I2C port selection")));
  EXPECT_FALSE(HasWarning("UART : Select pin function as RX"));
  EXPECT_FALSE(HasWarning("UART : Select pin function as TX"));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  Select("(SCL)");
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("PSR = 0x03;", "USART, I2C port selection")));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL"));
}

TEST_F(Dravik02Test, TwoExternalInterruptsAssignWholeRegisters) {
  d().extInt[1] = {true, true, 4};
  f.Load();
  // The whole body is compared, so the order of the lines counts. INT1 is bit 1, hence 0x02. IE is
  // changed with |= because the other interrupts share it, while the EI registers are assigned
  // outright.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x02;", "level / edge"),
                   L("EIPOLA = 0x02;", "polarity"), L("EIBOTH = 0x00;", "both polarity"),
                   L("EIFLAG = 0x00;", "clear all flags"), L("IE |= 0x02;", "INT. 1,0"),
                   L("EIENAB = 0x02;", "enable INT pin")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext1() interrupt 1"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT1"));
}

TEST_F(Dravik02Test, TimerBitAndWatchdogLines) {
  d().timer.use = d().timer.interrupt = true;
  d().timer.mode = 1;
  d().bit = {true, true, 2};
  d().wdt.use = true;
  f.Load();
  Select("T0");
  f.Refresh();
  Lines t = f.Body("void Timer0_init()");
  EXPECT_TRUE(Contains(t, L("T0CR = 0xB2;", "capture setting")));
  EXPECT_TRUE(Contains(t, L("T0CR1 = 0x02;", "port setting")));
  EXPECT_TRUE(Contains(t, L("IE2 |= 0x01;", "Enable Timer0 interrupt")));
  // Ext. interrupt 0 is left unused here on purpose, since capture mode asks for it.
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 0"));
  EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x02;", "setting"),
                                              L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_TRUE(Contains(f.Body("void WDT_init()"), L("IE3 |= 0x08;", "Enable WDT interrupt")));
  for (const char* r : {"void INT_Timer0() interrupt 12", "void INT_BIT() interrupt 22", "void INT_WDT() interrupt 21"})
    EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(r)) << r;
}

// ---- Idempotent refresh --------------------------------------------------------------------

TEST_F(Dravik02Test, RandomEditsKeepRefreshAndReopenStable) {
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 8.0;
  d().timer.use = true;
  d().timer.mode = 2;
  d().timer.periodMs = 3.3;
  // At 8 MHz the period is 26400 counts and 33.3 % of it is 8791.2, so the duty has to be rounded.
  // The rounded value must then stay put on later refreshes.
  d().timer.dutyPercent = 33.3;
  d().uart.use = true;
  f.Load();
  // The fixed seed repeats the same edits on every run. The item list and its options steer the
  // draws, so adding an item to the grid changes the whole sequence.
  std::mt19937 rng(402);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "7"};
  for (int round = 0; round < 60; ++round) {
    // Items are collected anew in each round, so no pointer is kept across a Reopen.
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // An item with options gets a listed one in about three of four draws. Otherwise it gets free
    // text, which may be no number or no valid option.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    // Checks run after every sixth edit, so effects can build up in between. The message names the
    // last edit only, and the cause may be one of the five before it.
    if (round % 6 != 5) continue;
    const std::string before = f.AllText();
    const std::string saved = f.SavedText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), before) << item->GetName() << " = " << value;
    Reopen();
    ASSERT_EQ(f.AllText(), before) << item->GetName() << " = " << value;
    ASSERT_EQ(f.SavedText(), saved);
  }
}

}  // namespace
