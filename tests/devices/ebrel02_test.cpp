/*
 * Checks one microcontroller device class from saved project text to generated start-up code. A
 * fixture joins the device, its pin list and its settings grid; a test puts values in through a
 * work file, a grid edit or a direct field write, then compares fields, grid items, function
 * bodies and warnings. Direct writes to a loaded device show up in the code after f.Refresh(),
 * while f.Edit() brings the refresh with it. The timer search writes the achieved period over the
 * requested one, so the closing random test demands that refreshing again or reopening changes
 * nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "devices/touch/Ebrel02.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pads the statement to 16 columns to match the generated text byte for byte. "P0IO = 0xFF;" has
// 12 characters and gets four spaces before the tab, while a longer statement such as the BITCR
// wait loop is kept whole.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// The port init body without the pin description comments ("\t//   8 : P06      out ").
Lines WithoutPinComments(Lines body) {
  // The first " : " has to start at index 7: a tab, two slashes and a space take indexes 0 to 3,
  // and a pin number right-aligned in three columns takes 4 to 6. Comments such as "initialize
  // ports" fail that test and stay.
  body.erase(std::remove_if(body.begin(), body.end(),
                            [](const std::string& l) { return l.size() > 8 && l.compare(0, 4, "\t// ") == 0 &&
                                                              l.find(" : ") == 7; }),
             body.end());
  return body;
}

// The constructor creates the device but does not load it, so a test can set fields or write a
// work file first. Tests that use the grid call f.Load() before Edit, Item or PinGroup.
class Ebrel02Test : public ::testing::Test {
 protected:
  Ebrel02Test() : f(std::make_unique<CDev_Ebrel02>(), "Ebrel02", "SOP", DravikLibraryPins("dev_Ebrel02")) {}
  CDev_Ebrel02& d() { return static_cast<CDev_Ebrel02&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Finds the pin that offers the function, then stores the index at which that pin lists it. The
  // index loop ends on an exact match, so the name must be spelled as the pin spells it, case
  // included. Callers run f.Refresh() afterwards.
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
  CGridProperty* PinGroup(const std::string& port) {
    int pin = d().FindPinByName(port);
    CGridProperty* io = f.grid().FindProperty("I/O ports");
    for (int g = 0; io && g < io->GetSubItemsCount(); ++g)
      for (int s = 0; s < io->GetSubItem(g)->GetSubItemsCount(); ++s) {
        CGridProperty* pg = io->GetSubItem(g)->GetSubItem(s);
        // The number is left-aligned in three columns, so pin 1 searches for "#1" plus two spaces
        // and cannot match the group of pin 10. rfind with position 0 is a starts-with test.
        if (pg->GetName().rfind(Fmt("#%-3d", pin), 0) == 0) return pg;
      }
    ADD_FAILURE() << port;
    return nullptr;
  }
  void Reopen() {
    // Called for its effect on the work file; the returned text is dropped. InitDefaults then
    // resets the fields, so edited values found after the load must have come from the file.
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Ebrel02Test, DefaultsSaveTheDeviceRecordsInOrder) {
  ASSERT_EQ(d().vectors.size(), 23u);
  EXPECT_STREQ(d().vectors[2].routineName, "INT_Ext0to7()");
  EXPECT_STREQ(d().vectors[2].description, "External interrupt 0~7");
  EXPECT_STREQ(d().vectors[0].routineName, "");
  EXPECT_STREQ(d().vectors[14].routineName, "");
  const std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "BIT 0 0 0.000000\n";
  for (int n = 0; n < 8; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "PWM 0 0 0 0 1.000000 50.000000 50.000000\nTMR0 0 0 0 1.000000 0 0\nWDT 0 0 0\n";
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Ebrel02Test, ReadersAndTheClockRecordMadeSafe) {
  // TMR1 and EXTINT8 name units this part does not have and are ignored. With two TMR0 lines the
  // first decides, which is why the period is 2.5 and not 3.0. The watchdog count keeps its low
  // eight bits: 300 becomes 44.
  WriteWorkFile(
      "TMR1 1 1 1 9.0 1 7\nTMR0 1 0 1 2.5 1 511\nTMR0 0 1 0 3.0 0 4\nEXTINT7 1 1 2\nEXTINT8 1 1 1\n"
      "WDT 1 0 300\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().timer0Use);
  EXPECT_FALSE(d().timer0Interrupt);
  EXPECT_TRUE(d().timer0External);
  EXPECT_DOUBLE_EQ(d().timer0PeriodMs, 2.5);
  EXPECT_EQ(d().t0drValue, 0xFF);  // cut to the register
  EXPECT_TRUE(d().ext.extInt[7].use);
  EXPECT_EQ(d().ext.extInt[7].detection, 2);
  EXPECT_EQ(d().wdt.wdtCount, 300 & 0xFF);
  EXPECT_EQ(f.SavedText().find("EXTINT8"), std::string::npos);

  // Modes 7 and -1 fall back to 1, the 1 MHz setting. With the internal clock the mode picks the
  // speed and the stored frequency plays no part in GetSystemClock; with the external clock the
  // frequency is the result, held between about 0.4 MHz and 12 MHz.
  struct Case {
    const char* line;
    bool external;
    int mode;
    double freq, fx;
  } cases[] = {
      {"CLK 0 7 8000000.0\n", false, 1, 8000000.0, 1000000.0},
      {"CLK 0 -1 8000000.0\n", false, 1, 8000000.0, 1000000.0},
      {"CLK 0 0 8000000.0\n", false, 0, 8000000.0, 32000.0},
      {"CLK 0 4 8000000.0\n", false, 4, 8000000.0, 8000000.0},
      {"CLK 1 3 12000000.0\n", true, 3, 12000000.0, 12000000.0},
      {"CLK 1 3 0.0\n", true, 3, 400000.0059604645, 400000.0059604645},
      {"CLK 1 2 20000000.0\n", true, 2, 12000000.0, 12000000.0},
  };
  for (const Case& c : cases) {
    WriteWorkFile(c.line);
    d().InitDefaults();
    ASSERT_TRUE(d().LoadProject());
    EXPECT_EQ(d().clkFlag, c.external) << c.line;
    EXPECT_EQ(d().clkMode, c.mode) << c.line;
    EXPECT_DOUBLE_EQ(d().clkFreq, c.freq) << c.line;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.fx) << c.line;
  }
}

TEST_F(Ebrel02Test, PinFeatures) {
  // Features 0, 1 and 2 are pull-up, open drain and debounce. The number 5 names none of them and
  // is answered with true, unlike on the Ebrel03, where 3 and -1 give false.
  struct Case {
    const char* name;
    bool pullUp, openDrain, debounce;
  } cases[] = {{"P03", false, false, true}, {"P12", true, true, false}, {"P00", true, true, true}};
  for (const Case& c : cases) {
    int pin = d().FindPinByName(c.name);
    EXPECT_EQ(d().PinHasFeature(pin, 0), c.pullUp) << c.name;
    EXPECT_EQ(d().PinHasFeature(pin, 1), c.openDrain) << c.name;
    EXPECT_EQ(d().PinHasFeature(pin, 2), c.debounce) << c.name;
    EXPECT_TRUE(d().PinHasFeature(pin, 5)) << c.name;
  }
}

// ---- Groups, edits and refresh -------------------------------------------------------------------

TEST_F(Ebrel02Test, GroupsAndItemsInTheirOrder) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt", "PWM Generator", "Timer",
                        "Watch-dog timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")),
            (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "1.0MHz");
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(Names(PinGroup("P03")), (Lines{"Function", "Direction", "Debounce", "Comment"}));
  EXPECT_EQ(Names(PinGroup("P12")), (Lines{"Function", "Direction", "Pullup", "Open drain", "Comment"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")),
            (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT5", "EINT6", "EINT7"}));
  EXPECT_EQ(Names(f.Item({"Timer", "Timer0"})), (Lines{"Use or not", "Interrupt", "input source", "Period (ms)",
                                                      "Frequency (Hz)", "T0DR", "T0out invert"}));
  EXPECT_FALSE(f.Item({"Timer", "Timer0", "T0DR"})->IsVisible());
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")),
            (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Clock"})->GetOptions(), (Lines{"BIT OV", "LFIRC"}));
}

// Builds its own fixture because the pin list must be changed before the device gets it. Taking
// EINT5 out of the P05 name removes that input from the grid, so a group depends on the pin names.
TEST(Ebrel02Groups, AnInputShowsOnlyWhereItsPinExists) {
  std::vector<std::string> pins = DravikLibraryPins("dev_Ebrel02");
  for (auto& p : pins)
    if (p == "P05/EINT5/Xout") p = "P05/Xout";
  DeviceFixture f(std::make_unique<CDev_Ebrel02>(), "Ebrel02", "SOP", pins);
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")),
            (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT6", "EINT7"}));
}

TEST_F(Ebrel02Test, EditsOfClockTimerAndWatchdog) {
  f.Load();
  // Typed values are limited rather than rejected: 0.1 MHz is raised to the minimum and 20 is cut
  // to 12, while "abc" leaves the previous 12 MHz in place. The item takes edits even while the
  // internal clock source hides it.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(d().clkFreq, 400000.0059604645);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(d().clkFreq, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "abc");
  EXPECT_DOUBLE_EQ(d().clkFreq, 12000000.0);
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(d().clkFlag);
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "12.000000");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 12000000.0);
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "32KHz");
  EXPECT_EQ(d().clkMode, 0);
  f.Edit({"Timer", "Timer0", "input source"}, "External");
  EXPECT_TRUE(f.Item({"Timer", "Timer0", "T0DR"})->IsVisible());
  f.Edit({"Timer", "Timer0", "T0DR"}, "1FF");
  EXPECT_EQ(d().t0drValue, 0xFF);
  EXPECT_EQ(f.Item({"Timer", "Timer0", "T0DR"})->GetValue(), "0xFF");
  EXPECT_EQ(d().timer0Prescaler, 6);
  EXPECT_EQ(d().timer0Count, 0xFF);
  // A frequency that is not positive is replaced by a tiny positive one before the period is taken
  // as 1000 / f, so the period stays finite and positive.
  f.Edit({"Timer", "Timer0", "Frequency (Hz)"}, "-5");
  EXPECT_DOUBLE_EQ(d().timer0PeriodMs, 1000 / ebrel::kTypedMinimumMs);  // kept: the input is external
  // Higher bits are set beforehand to show that choosing the clock changes bit 0 and leaves the
  // rest of the word alone.
  d().sp_SFR0.values[0] = 0x1200;
  f.Edit({"Watch-dog timer", "Clock"}, "LFIRC");
  EXPECT_EQ(d().sp_SFR0.values[0], 0x1201);
  f.Edit({"Watch-dog timer", "Clock"}, "BIT OV");
  EXPECT_EQ(d().sp_SFR0.values[0], 0x1200);
}

// The achieved period is (count + 1) x divider / fx, with dividers 1, 8, 256 and 2048 for codes 0,
// 1, 3 and 5. For 50 ms at 8 MHz there are 400000 clocks; divided by 2048 that is about 195.3, so
// 195 steps are taken, count 194 is stored and the result is 49.92 ms.
TEST(Ebrel02Search, Timer0) {
  DeviceFixture f(std::make_unique<CDev_Ebrel02>(), "Ebrel02", "SOP", DravikLibraryPins("dev_Ebrel02"));
  auto& d = static_cast<CDev_Ebrel02&>(f.dev());
  struct Case {
    double fx, period;
    int prescaler, count;
    double achieved;
  } cases[] = {
      {1e6, 1.0, 1, 124, 1.0},
      {32000, 1000.0, 3, 124, 1000.0},
      {8e6, 50.0, 5, 194, 49.92},
      {1e6, 0.0001, 0, 3, 0.004},     // raised to 4 / fx
      {1e6, 1e9, 5, 255, 524.288},    // lowered to 524288 / fx
      {1e6, 0.2, 1, 24, 0.2},         // 200 x 1 and 25 x 8 are exact: the later prescaler wins
  };
  for (const Case& c : cases) {
    d.timer0External = false;
    d.timer0PeriodMs = c.period;
    d.BestFitTimer0(c.fx);
    EXPECT_EQ(d.timer0Prescaler, c.prescaler) << c.period;
    EXPECT_EQ(d.timer0Count, c.count) << c.period;
    EXPECT_NEAR(d.timer0PeriodMs, c.achieved, 1e-12) << c.period;
  }
  d.timer0External = true;
  d.t0drValue = 0x30;
  // The rate of an external input is not known here, so the search must hand the period back
  // untouched.
  d.timer0PeriodMs = 7.0;
  d.BestFitTimer0(1e6);
  EXPECT_EQ(d.timer0Prescaler, 6);
  EXPECT_EQ(d.timer0Count, 0x30);
  EXPECT_DOUBLE_EQ(d.timer0PeriodMs, 7.0);
}

// ---- Code generation ------------------------------------------------------------------------------

TEST_F(Ebrel02Test, DefaultsGeneratePortAndClockOnly) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (1.0MHz)"), C("Nothing to do for the default clock")}));
  EXPECT_EQ(WithoutPinComments(f.Body("void port_init()")),
            (Lines{C("initialize ports"), L("P0IO = 0xFF;", "direction"), L("P0PU = 0x00;", "pullup"),
                   L("P0OD = 0x00;", "open drain"), L("//P0DBH = 0x00;", "bit7~6(debounce clock)"),
                   L("P0DBL = 0x00;", "P0 debounce"), L("P0   = 0x00;", "port initial value"), "",
                   L("P1IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"), L("P1OD = 0x00;", "open drain"),
                   L("P1   = 0x00;", "port initial value"), "", C("Set port functions"),
                   L("P0FSR = 0x00;", "P0 selection")}));
  Lines calls;
  for (const std::string& line : f.Body("void main()", SECTION_MAIN))
    if (line.find("_init()") != std::string::npos) calls.push_back(line);
  EXPECT_EQ(calls, (Lines{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock")}));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Ebrel02Test, ClockLinesAndOscillatorPinChecks) {
  f.Load();
  // For modes 2 to 4 OSCCR is (mode + 3) x 8: mode 4 gives 7 x 8 = 0x38. Mode 0 needs a sequence:
  // the slow oscillator is started and given time to settle before SCCR switches to it, and the
  // fast one is stopped last, because the processor runs from it until then.
  struct Case {
    int mode;
    Lines body;
  } cases[] = {
      {4, {C("internal RC clock (8.0MHz)"), L("OSCCR = 0x38;", "Set High Freq. IRC")}},
      {2, {C("internal RC clock (2.0MHz)"), L("OSCCR = 0x28;", "Set High Freq. IRC")}},
      {3, {C("internal RC clock (4.0MHz)"), L("OSCCR = 0x30;", "Set High Freq. IRC")}},
      {0,
       {C("internal RC clock (32KHz)"), L("OSCCR = 0x00;", "Enable Low Freq. IRC"),
        L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"), L("while((BITCR & 0x80) == 0);", "IRC stabilizing time"),
        L("SCCR = 0x02;", "Change to Low Freq. IRC"), L("OSCCR |= 0x04;", "Disable High Freq. IRC")}},
  };
  for (const Case& c : cases) {
    d().clkMode = c.mode;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), c.body) << c.mode;
  }
  d().clkFlag = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock"), L("OSCCR |= 0x02;", "Enable Ext. OSC"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"), L("SCCR = 0x01;", "Change to Ext. OSC"),
                   L("OSCCR |= 0x24;", "Disable Low & High Freq. IRC")}));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  // The two selections together set two bits of P0FSR, 0x18. The check works both ways: the
  // external clock demands these selections, and the internal clock further down objects to them.
  Select("Xin");
  Select("Xout");
  f.Refresh();
  EXPECT_TRUE(f.Warnings().empty());
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P0FSR = 0x18;", "P0 selection")));
  d().clkFlag = false;
  f.Refresh();
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xout"));
}

TEST_F(Ebrel02Test, PortInterruptTimerPwmAndWatchdogLines) {
  auto pin = [&](const char* name) { return d().GetPin(d().FindPinByName(name)); };
  // These writes come before f.Load() and have to survive it; this test writes no work file that
  // could replace them.
  pin("P00")->debounce = 1;
  pin("P12")->pullUp = 1;
  pin("P13")->direction = 0;
  d().ext.extInt[7] = {true, true, 2};
  d().ext.extInt[0] = {true, true, 0};
  d().timer0Use = true;
  d().timer0External = true;
  d().t0drValue = 0x30;
  d().pwm.pwmUse = true;
  d().wdt.wdtUse = true;
  d().sp_SFR0.values[0] = 1;
  f.Load();
  Select("T0oPWM0");
  Select("EINT7");
  f.Refresh();
  const Lines port = f.Body("void port_init()");
  for (const std::string& line : {L("P0DBL = 0x01;", "P0 debounce"), L("P1PU = 0x04;", "pullup"),
                                  L("P1IO = 0xF7;", "direction"), L("P0FSR = 0x02;", "P0 selection")})
    EXPECT_TRUE(Contains(port, line)) << line;
  // Each input in use has two bits holding detection + 1. EINT7 with detection 2 puts 3 in bits
  // 7~6 of EIPOL1, or 0xC0; EINT0 with detection 0 puts 1 in EIPOL0. Inputs not in use leave 0.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL1 = 0xC0;", "edge : external INT.7~4"),
                   L("EIPOL0 = 0x01;", "edge : external INT.3~0"), L("IE |= 0x04;", "Enable Ext.INT.0~7")}));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT0'"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT7'"));
  // The external input has prescaler code 6, which sits in bits 4~2 of T0CR as 0x18 and with 0x82
  // makes 0x9A.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, use external input EC0"), L("T0CR = 0x9A;", "timer setting"),
                   L("T0DR = 0x30;", "period count"), L("T0CR |= 0x01;", "clear counter")}));
  // The PWM0 output bit follows either name of the pin.
  EXPECT_TRUE(Contains(f.Body("void PWM_init()"), L("PWMCR = 0x2A;", "PWM setting")));
  // Bit 0 of sp_SFR0 chooses LFIRC and adds the second WDTCR line. The count was not set by this
  // test, and its default 0 is written as 1.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0x80;", "setting"),
                   L("WDTCR |= 0x02;", "Use LFIRC"), "\tWDT_clear();", L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  for (const char* r : {"void INT_Ext0to7() interrupt 2", "void INT_WDT() interrupt 21"})
    EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(r)) << r;
  // A timer on the clock, with output inversion and its interrupt.
  d().timer0External = false;
  // Back on the clock the search runs again: 1 ms at 1 MHz is 125 x 8 clocks, so code 1 (0x04) and
  // count 0x7C. Output inversion adds 0x20 to T0CR, giving 0xA6.
  d().timer0OutInvert = d().timer0Interrupt = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0xA6;", "timer setting"),
                   L("T0DR = 0x7C;", "period count"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer0() interrupt 13"));
}

// ---- Idempotent refresh --------------------------------------------------------------------------

TEST_F(Ebrel02Test, RandomEditsKeepRefreshAndReopenStable) {
  d().pwm.pwmUse = true;
  d().bit.bitUse = true;
  d().timer0Use = true;
  f.Load();
  // A fixed seed makes a failure repeatable, as mt19937 is defined to yield the same sequence
  // everywhere.
  std::mt19937 rng(4702);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "0.4"};
  for (int round = 0; round < 80; ++round) {
    // Collected afresh in each round, so no item pointer is used after an edit or a reopen. Hidden
    // items are included.
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // Items with options get a listed one about three times in four; other picks use free text,
    // including negative, hexadecimal, huge, non-numeric and empty input.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    // Checks after every fifth edit, 16 times in all, so that several edits pile up in between.
    // The plain refresh is proved neutral first, so a later difference points to saving or
    // loading.
    if (round % 5 != 4) continue;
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
