/*
 * Drives CDev_Pelda01 through its settings, property grid, project text, period searches and
 * generated C code, and compares the results exactly. A test either edits grid items through the
 * fixture or sets device fields directly and calls Refresh, after which saved text, generated
 * bodies and warnings carry the settled values. The search tests call the BestFit methods or the
 * shared tick search directly, without grid or project file. Generated code is read from
 * sourceSections, which lies outside the fixture, so it must be looked at after the Load or
 * Refresh that produces it. Periods are in milliseconds.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <set>

#include "devices/kit/Searches.h"
#include "devices/early/Pelda01.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to at least 16 columns between two tabs, so the trailing comments line up; a
// longer statement is not cut but pushes its comment right. The tests compare whole lines, so a
// changed width or tab here fails them even when the registers are right.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

// A null item gives an empty list, so a group that was not found shows up as a failed comparison
// with the expected names rather than a crash in this loop.
std::vector<std::string> Names(CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Pelda01Test : public ::testing::Test {
 protected:
  Pelda01Test() : f(std::make_unique<CDev_Pelda01>(), "Pelda01", "SOP", Pelda01TestPins()) {}
  // The cast holds because the constructor hands the fixture a CDev_Pelda01.
  CDev_Pelda01& dev() { return static_cast<CDev_Pelda01&>(f.dev()); }
  // The stream is a temporary, so it is closed and flushed at the end of the statement. The text
  // is therefore complete on disk before the next statement loads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Gives a pin the named function by finding the name's index in that pin's function list. The
  // device field is set directly, so generated code shows the choice only after a Load or Refresh.
  // The name must be spelled as the pin list has it, since the loop compares exact text and has no
  // other end. A failed ASSERT_GE leaves this helper, not the calling test.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for a whole line, tabs and padding included, at any place in the body. Tests that also
  // depend on the order of lines compare the full body or its tail instead.
  bool HasLine(const char* header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  bool HasRoutine(const char* header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  CGridProperty* Timer(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// ---- Model and records -------------------------------------------------------------------

TEST_F(Pelda01Test, ClockAndVectors) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8e6);
  const double hz[] = {1e6, 4e6, 8e6, 16e6};
  // Modes 0 to 3 select 1, 4, 8 and 16 MHz; the untouched device is in mode 2, hence the 8 MHz
  // checked before the loop.
  for (int m = 0; m < 4; ++m) {
    dev().clkMode = m;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), hz[m]) << m;
  }
  // ASSERT stops the test on a wrong size, so the indexing below cannot run past the end. The
  // positions agree with the interrupt numbers in the routine headers checked later: entry 7 is
  // INT_BOD, generated as "interrupt 7".
  ASSERT_EQ(dev().vectors.size(), 9u);
  EXPECT_STREQ(dev().vectors[0].routineName, "INT_Ext0()");
  EXPECT_STREQ(dev().vectors[2].description, "Pin change interrupt");
  EXPECT_STREQ(dev().vectors[7].routineName, "INT_BOD()");
  EXPECT_STREQ(dev().vectors[8].routineName, "INT_Timer2()");
}

TEST_F(Pelda01Test, SavedRecordsInOrder) {
  f.Load();
  const std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 2 8000000.000000\n"), std::string::npos) << saved;
  // The device's own records form the end of the saved text, so they are compared as a suffix and
  // whatever precedes them may vary. Both the order of the records and the count of decimals are
  // part of the format.
  std::string device = "ADC 0 0 0 0 0\nBod 0 0 0 0 0 0\nEXTINT0 0 0 0\nEXTINT1 0 0 0\n";
  for (int n = 0; n < 3; ++n) device += Fmt("TMR%d 0 0 0 0 0 0 1.000000 50.000000\n", n);
  device += "WDT 1 1 262.144000\nPCI 0\n";
  // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
  // would throw instead of reporting a mismatch.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Pelda01Test, RecordsAreReadByTheirRulesAndMadeSafe) {
  // The records are out of saving order and in mixed case, and ADC and PCI appear twice, where the
  // first line wins. EXTINT2 has no counterpart among the saved records and must not disturb
  // EXTINT1. The fields of a TMR line are use, interrupt, trigger, function, TDR in decimal,
  // polarity, period and duty.
  WriteWorkFile(
      "CLK 0 7 8000000.0\n"
      "PCOM001 lamp\n"
      "ADC 1 1 1 13 2\nADC 0 0 0 1 1\n"
      "BOD 1 1 1 1 1 7\n"
      "EXTINT1 1 1 2\nEXTINT2 1 1 1\n"
      "TMR2 1 1 3 2 4660 1 2.5 25.0\nTMR0 1 0 9 7 70000 0 3.0 150.0\nTMR1 1 1 2\n"
      "pci 300\nPCI 1\n");
  ASSERT_TRUE(dev().LoadProject());
  auto& d = dev();
  // The stored mode 7 is brought back to 3, within the four modes that have a frequency.
  EXPECT_EQ(d.clkMode, 3);
  EXPECT_TRUE(d.adc.align);
  EXPECT_EQ(d.adc.trigger, 5);  // 13 keeps its low three bits
  EXPECT_EQ(d.adc.sampling, 2);
  EXPECT_TRUE(d.lvrOff);
  EXPECT_TRUE(d.bodInStop);
  // A level of 7 is not cut to its low bits as the ADC trigger is; it falls back to 0.
  EXPECT_EQ(d.bodLevel, 0);
  EXPECT_EQ(d.extInt[1].detection, 2);
  const auto& t2 = d.timers[2];  // Timer2 keeps the fields it never uses
  EXPECT_TRUE(t2.interrupt);
  EXPECT_EQ(t2.trigger, 3);
  EXPECT_EQ(t2.function, 2);
  EXPECT_EQ(t2.tdr, 0x1234);
  EXPECT_TRUE(t2.highFirst);
  EXPECT_DOUBLE_EQ(t2.periodMs, 2.5);
  EXPECT_DOUBLE_EQ(t2.dutyPercent, 25.0);
  const auto& t0 = d.timers[0];
  EXPECT_EQ(t0.trigger, 0);   // outside 0..4
  EXPECT_EQ(t0.function, 0);  // outside 0..2: a timer
  // TDR keeps 16 bits: 70000 - 65536 = 4464.
  EXPECT_EQ(t0.tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(t0.dutyPercent, 100.0);
  EXPECT_TRUE(d.timers[1].interrupt);  // a short line changes only what it holds
  EXPECT_EQ(d.timers[1].trigger, 2);
  EXPECT_DOUBLE_EQ(d.timers[1].periodMs, 1.0);
  // The mask keeps one byte: 300 - 256 = 44, or 0x2C. The later "PCI 1" line is ignored.
  EXPECT_EQ(d.pciMask, 300 & 0xFF);  // the first line starting "PCI", never a "PCOM" line
}

TEST_F(Pelda01Test, SaveLoadSaveRoundTrip) {
  f.Load();
  auto& d = dev();
  d.clkMode = 3;
  d.adc.use = true;
  d.adc.trigger = 4;
  d.bodUse = d.bodInterrupt = true;
  d.bodLevel = 2;
  d.extInt[1] = {true, true, 1};
  // In these braces the period comes before TDR and polarity, while a TMR record stores TDR and
  // polarity first. The order is use, interrupt, trigger, function, period, TDR, polarity, duty,
  // so inserting a member in the struct shifts the values here.
  d.timers[0] = {true, true, 0, 2, 0.0123, 0, true, 33.3};
  d.timers[1] = {true, false, 3, 1, 5.0, 0x4321};
  d.timers[2] = {true, true, 0, 0, 3.3};
  d.wdt.periodMs = 777.0;
  d.pciMask = 0x81;
  // Refresh replaces requested periods and duties, such as 0.0123 ms, with achievable ones before
  // the text is taken. The second device must then reproduce that text unchanged, which fails if a
  // field is lost or if a saved value rounds to a different fit on loading.
  f.Refresh();
  const std::string first = f.SavedText();
  DeviceFixture g(std::make_unique<CDev_Pelda01>(), "Pelda01", "SOP", Pelda01TestPins());
  std::ofstream(g.workFile()) << first;
  g.Load();
  EXPECT_EQ(g.SavedText(), first);
  EXPECT_EQ(g.AllText(), f.AllText());
}

// ---- Grid --------------------------------------------------------------------------------

TEST_F(Pelda01Test, GroupsAndItems) {
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "BOD control",
                                              "Ext. interrupt", "Timer/Capture/PWM", "Watch-dog timer"}));
  EXPECT_EQ(Names(f.Item({"System clock"})), (std::vector<std::string>{"Clock source", "Int. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "8.0");
  EXPECT_EQ(Names(f.Item({"A/D convertor"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "External trigger", "Data align (12bit)",
                                      "Sampling Freq."}));
  EXPECT_EQ(Names(f.Item({"BOD control"})), (std::vector<std::string>{"LVR", "BOD", "BOD Action", "BOD debounce",
                                                                      "BOD in STOP", "BOD level"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt"})), (std::vector<std::string>{"EINT0", "EINT1"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Trigger source", "Period (ms)",
                                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "Function"})->IsEnabled());
  EXPECT_EQ(Names(f.Item({"Watch-dog timer"})),
            (std::vector<std::string>{"Use or not", "Action", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Period (ms)"})->GetValue(), "262.144000");
  // Every pin has pull-up, open drain and debounce; port 1 pins also the pin change interrupt.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#1   : P00/AN0/EC0"})),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#12  : P13/AN10/PWM1"})),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.",
                                      "Comment"}));
  // A timer offers the clock and the two counter inputs.
  EXPECT_EQ(Timer(0, "Trigger source")->GetOptions(), (std::vector<std::string>{"Clock", "EC0", "EC1"}));
  EXPECT_FALSE(Timer(0, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(Timer(0, "PWM duty (%)")->IsVisible());
  // Items 2 to 5 are BOD Action, debounce, STOP and level. They are disabled while BOD is off; LVR
  // and BOD itself, items 0 and 1, are left out of the loop.
  for (int item = 2; item <= 5; ++item) EXPECT_FALSE(f.Item({"BOD control"})->GetSubItem(item)->IsEnabled());
}

TEST(Pelda01Groups, APackageWithoutEint1ShowsOnlyEint0) {
  std::vector<std::string> pins = Pelda01TestPins();
  // Swaps in a pin whose function list has no EINT1, so the interrupt group must be built from the
  // functions the package offers and not from a fixed pair.
  pins[14] = "P16/AN13/AVref/EC1";
  DeviceFixture f(std::make_unique<CDev_Pelda01>(), "Pelda01", "SOP", pins);
  f.Load();
  EXPECT_EQ(Names(f.Item({"Ext. interrupt"})), (std::vector<std::string>{"EINT0"}));
}

TEST_F(Pelda01Test, TimerEditsAndTriggerLists) {
  f.Load();
  auto& d = dev();
  auto& t0 = d.timers[0];
  f.Edit(Timer(0, "Function"), "Capture");
  // Capture offers two sources more than a timer, EINT0 and EINT1, which take trigger codes 3 and
  // 4 after Clock, EC0 and EC1.
  EXPECT_EQ(Timer(0, "Trigger source")->GetOptions().size(), 5u);
  f.Edit(Timer(0, "TDR (CDR)"), "777");
  f.Edit(Timer(0, "Trigger source"), "EINT1");
  EXPECT_EQ(t0.trigger, 4);
  // TDR text is read as hexadecimal even without a prefix. In capture mode the count register is
  // taken from TDR, which is why the period items are hidden.
  EXPECT_EQ(t0.countReg, 0x777);
  EXPECT_FALSE(Timer(0, "Period (ms)")->IsVisible());
  // Back to a timer: EINT1 is not offered, so the clock counts, and the count comes from the
  // period in this same refresh.
  f.Edit(Timer(0, "Function"), "Timer");
  EXPECT_EQ(t0.trigger, 0);
  // Code 4 divides the 8 MHz clock by 64, giving 8 us per tick. The default 1 ms is then 125
  // ticks, stored as 124 because the register holds the count minus one.
  EXPECT_EQ(t0.clockSelect, 4);
  EXPECT_EQ(t0.countReg, 124);
  EXPECT_EQ(Timer(0, "Trigger source")->GetValue(), "Clock");
  EXPECT_TRUE(Timer(0, "Period (ms)")->IsVisible());
  EXPECT_TRUE(Timer(0, "Frequency (Hz)")->IsVisible());
  EXPECT_FALSE(Timer(0, "TDR (CDR)")->IsVisible());

  f.Edit(Timer(1, "Trigger source"), "EC0");
  EXPECT_FALSE(Timer(1, "Period (ms)")->IsVisible());
  EXPECT_TRUE(Timer(1, "TDR (CDR)")->IsVisible());
  // Each row builds on the one before. Five digits keep the low 16 bits, so "12345" becomes
  // 0x2345; text that is not a number leaves the previous 0xBEEF in place, and the item shows the
  // stored value again.
  struct Tdr {
    const char* typed;
    int stored;
    const char* shown;
  } tdrs[] = {{"1234", 0x1234, "0x1234"}, {"12345", 0x2345, "0x2345"}, {"0xBEEF", 0xBEEF, "0xBEEF"},
              {"nope", 0xBEEF, "0xBEEF"}};
  for (const Tdr& x : tdrs) {
    f.Edit(Timer(1, "TDR (CDR)"), x.typed);
    EXPECT_EQ(d.timers[1].tdr, x.stored) << x.typed;
    EXPECT_EQ(Timer(1, "TDR (CDR)")->GetValue(), x.shown) << x.typed;
  }
  f.Edit(Timer(1, "Function"), "PWM");
  EXPECT_EQ(Timer(1, "Trigger source")->GetValue(), "Clock");
  EXPECT_FALSE(Timer(1, "Trigger source")->IsEnabled());
  EXPECT_EQ(d.timers[1].trigger, 1);  // kept for a return to timer mode
  EXPECT_TRUE(Timer(1, "PWM polarity")->IsVisible());
  EXPECT_TRUE(Timer(1, "PWM duty (%)")->IsVisible());
  EXPECT_TRUE(Timer(1, "Period (ms)")->IsVisible());
  EXPECT_FALSE(Timer(1, "TDR (CDR)")->IsVisible());
  f.Edit(Timer(1, "PWM duty (%)"), "150");
  // An edited duty ends at least one count short of the full period here, and the shown percentage
  // is recomputed from the counts. With 8000 counts (register 7999) a request for 150 % becomes
  // 7999 / 8000, or 99.9875 %.
  EXPECT_DOUBLE_EQ(d.timers[1].dutyPercent, 100.0 * d.timers[1].countReg / (d.timers[1].countReg + 1));

  f.Edit(Timer(2, "Period (ms)"), "0");
  // Zero is raised to the shortest Timer2 period: 4 counts of 4 clocks each, 16 / 8 MHz = 0.002
  // ms.
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 16 / 8e6 * 1000);
  f.Edit(Timer(2, "Frequency (Hz)"), "1000");
  // Editing the frequency sets the period as its inverse; 1000 Hz gives 1 ms, which fits exactly
  // and so returns unrounded.
  EXPECT_DOUBLE_EQ(d.timers[2].periodMs, 1.0);
}

TEST_F(Pelda01Test, OtherEdits) {
  f.Load();
  auto& d = dev();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  EXPECT_EQ(d.clkMode, 3);
  f.Edit({"BOD control", "BOD"}, "Enable");
  for (int item = 2; item <= 5; ++item) EXPECT_TRUE(f.Item({"BOD control"})->GetSubItem(item)->IsEnabled());
  f.Edit({"BOD control", "BOD"}, "Disable");
  EXPECT_FALSE(f.Item({"BOD control", "BOD level"})->IsEnabled());
  f.Edit({"BOD control", "LVR"}, "Disable");
  EXPECT_TRUE(d.lvrOff);
  // BOD_init is still generated with BOD off, because switching LVR off needs a register write of
  // its own.
  EXPECT_EQ(f.Body("void BOD_init()"),
            (std::vector<std::string>{C("initialize BOD (Brown out detector)"), L("BODR = 0x80;", "Set BODR")}));
  f.Edit({"A/D convertor", "External trigger"}, "PCI");
  EXPECT_EQ(d.adc.trigger, 3);
  f.Edit({"Ext. interrupt", "EINT1", "Detection"}, "edge FALLING");
  EXPECT_EQ(d.extInt[1].detection, 1);
  f.Edit({"I/O ports", "P1 :", "#12  : P13/AN10/PWM1", "Pin change INT."}, "Enable");
  // P13 is bit 3 of the port 1 mask. Editing another item of the same pin, as the next step does,
  // must leave that bit alone.
  EXPECT_EQ(d.pciMask, 0x08);
  f.Edit({"I/O ports", "P1 :", "#12  : P13/AN10/PWM1", "Direction"}, "input");
  EXPECT_EQ(d.pciMask, 0x08);
  EXPECT_EQ(d.GetPin(12)->direction, 0);
  f.Edit({"Watch-dog timer", "Period (ms)"}, "0");
  // The watchdog's lower limit is 4 counts of 8 MHz, which is 0.0005 ms.
  EXPECT_DOUBLE_EQ(d.wdt.periodMs, 0.0005);
  f.Edit({"Watch-dog timer", "Use or not"}, "Not use");
  EXPECT_FALSE(d.wdt.use);
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(Pelda01Test, TimerSearches) {
  auto& d = dev();
  // fx is the system clock in Hz; ms and duty are the request, and the remaining fields are what
  // the search must leave in the timer. Codes 0 to 7 divide fx by 1, 4, 8, 16, 64, 256, 1024 and
  // 2048, and code 8 on Timer0 is the fixed 32 MHz clock. At 1 ms and 8 MHz a plain timer takes
  // /64 with 125 counts, whereas PWM takes 32 MHz with 32000 counts and so gets a finer duty.
  struct Case {
    int timer, function;
    double fx, ms, duty;
    int select, count, dutyReg;
    double achievedMs, achievedDuty;
  } cases[] = {
      {0, 0, 8e6, 1.0, 50, 4, 124, 0, 1.0, 50},                      // the last exact fit in table order
      {0, 2, 8e6, 1.0, 50, 8, 31999, 15999, 1.0, 50},                // PWM: the 32 MHz clock is tried last
      {0, 0, 8e6, 0.00001, 50, 8, 3, 0, 0.000125, 50},               // raised to 1.25e-7 s
      {0, 0, 1e6, 1e9, 50, 7, 65535, 0, 134217728.0 / 1e6 * 1000, 50},  // lowered to 2^27 / fx
      {1, 0, 8e6, 0.00001, 50, 0, 3, 0, 0.0005, 50},                 // raised to 4 / fx
      {1, 2, 8e6, 0.0005, 20, 0, 3, 3, 0.0005, 100},                 // 4 counts: duty stays at 4 of 4
      {1, 2, 16e6, 3.0, 0, 0, 47999, 3, 3.0, 4 / 48000.0 * 100},     // duty below the 4-count minimum
      {1, 1, 4e6, 2.5, 50, 3, 624, 0, 2.5, 50},
  };
  for (const Case& c : cases) {
    auto& t = d.timers[c.timer];
    // The search writes the achieved period and duty back into the timer, so each case starts from
    // a fresh setting; otherwise one case's trigger or results could leak into the next.
    t = CDev_Pelda01::timerSetting{};
    t.function = c.function;
    t.periodMs = c.ms;
    t.dutyPercent = c.duty;
    if (c.timer == 0) d.BestFitTimer0(c.fx);
    else d.BestFitTimer1(c.fx);
    EXPECT_EQ(t.clockSelect, c.select) << c.timer << " " << c.ms;
    EXPECT_EQ(t.countReg, c.count) << c.timer << " " << c.ms;
    // The achieved period is compared with a relative tolerance because it comes out of
    // floating-point arithmetic; the clock code and count must match exactly.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs) << c.timer << " " << c.ms;
    // The duty results are checked for PWM alone, function 2; the 0 in the dutyReg column of the
    // other rows is a filler.
    if (c.function == 2) {
      EXPECT_EQ(t.dutyReg, c.dutyReg) << c.ms;
      EXPECT_DOUBLE_EQ(t.dutyPercent, c.achievedDuty) << c.ms;
    }
  }
  // An input clocks the timer: the count is TDR, the period and clock select stay.
  auto& t1 = d.timers[1];
  t1 = CDev_Pelda01::timerSetting{};
  t1.function = 1;
  t1.trigger = 2;
  t1.tdr = 0x0400;
  t1.periodMs = 7.5;
  t1.clockSelect = 5;
  d.BestFitTimer1(8e6);
  EXPECT_EQ(t1.countReg, 0x400);
  EXPECT_DOUBLE_EQ(t1.periodMs, 7.5);
  EXPECT_EQ(t1.clockSelect, 5);

  // Timer2 has an 8-bit count, so its longest period is 256 counts of 4096 clocks: 1048576 clocks,
  // or about 1048.6 ms at 1 MHz. For 1 ms at 8 MHz it takes code 3, a division by 64, with 125
  // counts.
  struct T2 {
    double fx, ms;
    int select, count;
    double achievedMs;
  } t2s[] = {{8e6, 1.0, 3, 124, 1.0}, {8e6, 0.0, 0, 3, 0.002}, {1e6, 1e9, 7, 255, 1048576.0 / 1e6 * 1000}};
  for (const T2& c : t2s) {
    d.timers[2].periodMs = c.ms;
    d.BestFitTimer2(c.fx);
    EXPECT_EQ(d.timers[2].clockSelect, c.select) << c.ms;
    EXPECT_EQ(d.timers[2].countReg, c.count) << c.ms;
    EXPECT_NEAR(d.timers[2].periodMs, c.achievedMs, 1e-9 * c.achievedMs) << c.ms;
  }
}

TEST_F(Pelda01Test, WatchdogSearch) {
  auto& d = dev();
  // BestFitWdt takes no clock argument: these periods come from the watchdog's own frequencies and
  // do not move with clkMode. When several clocks fit exactly, the last one tried wins, as in the
  // 8 ms row.
  struct Case {
    double ms;
    int select, count;
    double achievedMs;
  } cases[] = {
      {262.144, 7, 255, 262.144},  // 976.5625 Hz x 256
      {1000.0, 12, 124, 1000.0},   // 125 Hz x 125
      {0.0, 0, 3, 0.0005},         // raised to 5e-7 s: 8 MHz x 4
      {1e9, 15, 255, 16384.0},     // lowered to 16.384 s
      {8.0, 11, 3, 8.0},           // 15625 Hz x 125, 8000 Hz x 64 .. 500 Hz x 4 tie: the last clock
  };
  for (const Case& c : cases) {
    d.wdt.periodMs = c.ms;
    d.BestFitWdt();
    EXPECT_EQ(d.wdt.clockSelect, c.select) << c.ms;
    EXPECT_EQ(d.wdt.countReg, c.count) << c.ms;
    EXPECT_DOUBLE_EQ(d.wdt.periodMs, c.achievedMs) << c.ms;
  }
}

// Runs the search used for tick tables against a brute-force version over the same inputs, so a
// shortcut in FitTicks that skips a better clock or breaks ties differently is caught. Both the
// clock index and the count must agree, since two clocks can give the same period.
TEST(Pelda01Search, TickSearchMatchesTheFullSweep) {
  for (double fx : {1e6, 4e6, 8e6, 16e6}) {
    // Entry 0 is the 32 MHz tick, independent of fx; the loop below fills entries 1 to 8 with the
    // divided system clock.
    double ticks[9] = {3.125e-8};
    for (int i = 0; i < 8; ++i) ticks[i + 1] = static_cast<double>((int[]){1, 4, 8, 16, 64, 256, 1024, 2048}[i]) / fx;
    for (bool pwm : {false, true})
      for (double ms = 0.00007; ms < 300000; ms *= 2.9)
        for (size_t first : {size_t{0}, size_t{1}}) {
          // Starting at 0 gives the Timer0 table with the 32 MHz tick, starting at 1 gives the
          // Timer1 table without it. An index returned by the search is relative to this span, not
          // to ticks.
          std::span<const double> table(ticks + first, 9 - first);
          // The lower limit is 4 counts of the fastest tick in the span: 4 x 3.125e-8 = 1.25e-7 s
          // with the 32 MHz clock. The upper limit passed below is 65536 counts of 2048 clocks,
          // 2^27 / fx. The smallest period tried, 0.00007 ms, lies under both lower limits.
          const double lower = first == 0 ? 1.25e-7 : 4 / fx;
          common::ClockFit a = common::FitTicks(table, ms, lower, 134217728.0 / fx, pwm, 4, 65536);
          common::ClockFit b = common::FitTicksBrute(table, ms, lower, 134217728.0 / fx, pwm, 4, 65536);
          ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << pwm;
          ASSERT_EQ(a.counts, b.counts) << fx << " " << ms << " " << pwm;
        }
  }
}

TEST_F(Pelda01Test, RefreshIsIdempotent) {
  f.Load();
  f.Edit(Timer(0, "Function"), "PWM");
  // Periods like 0.0123, 2.7182 and 8.0001 ms need rounding to a real count. A refresh stores the
  // rounded value as the new request, so the search must find the same clock and count for it
  // again, or settings would drift with each refresh.
  f.Edit(Timer(0, "Period (ms)"), "0.0123");
  f.Edit(Timer(0, "PWM duty (%)"), "31.4");
  f.Edit(Timer(1, "Function"), "Capture");
  f.Edit(Timer(1, "Trigger source"), "EINT0");
  f.Edit(Timer(2, "Period (ms)"), "2.7182");
  f.Edit({"Watch-dog timer", "Period (ms)"}, "8.0001");
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  const std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Code generation ---------------------------------------------------------------------

TEST_F(Pelda01Test, DefaultCode) {
  f.Load();
  // A set drops repeated names and ignores order, so this checks which functions are generated by
  // default; their calling order is checked on the main section below.
  std::set<std::string> functions;
  for (const srcStrt& l : sourceSections[SECTION_PERIPHERALS].funcLines) functions.insert(l.function);
  EXPECT_EQ(functions,
            (std::set<std::string>{"void port_init()", "void clock_init()", "void WDT_init()", "void WDT_clear()"}));
  const std::string main = f.Text(SECTION_MAIN);
  EXPECT_LT(main.find("cli()"), main.find("port_init();"));
  EXPECT_LT(main.find("port_init();"), main.find("clock_init();"));
  EXPECT_LT(main.find("clock_init();"), main.find("WDT_init();"));
  EXPECT_EQ(main.find("This S/W"), std::string::npos);
  const std::vector<std::string> port = f.Body("void port_init()");
  // Guards the iterator arithmetic below, which would step before the beginning of a shorter body.
  // Comparing the tail leaves the lines that precede the port 1 settings free.
  ASSERT_GE(port.size(), 12u);
  EXPECT_EQ(std::vector<std::string>(port.end() - 12, port.end()),
            (std::vector<std::string>{
                L("P1IO = 0xFF;", "direction"), L("P1PU = 0x00;", "pullup"), L("P1OD = 0x00;", "open drain"),
                L("P1DB = 0x00;", "debounce"), L("P1   = 0x00;", "port initial value"), "",
                C("Set port functions"), L("//DBTSR = 0xXX;", "set port's debounce time"),
                L("P0FSRH = 0x00;", "P0 selection High"), L("P0FSRL = 0x00;", "P0 selection Low"),
                L("P1FSRH = 0x00;", "P1 selection High"), L("P1FSRL = 0x00;", "P1 selection Low")}));
  EXPECT_TRUE(HasLine("void port_init()", L("P0OD = 0x00;", "open drain")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRL = 0x00;", "P1 selection Low")));
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("initialize operation clock"), C("internal RC clock (8.000000MHz)"),
                                      C("You have to care SCCR register."), C("  bit7   : N.C."),
                                      C("  bit6   : 1=WDTRCON"), C("  bit5~3 : STOP release time"),
                                      C("  bit2   : N.C."), C("  bit1~0 : system clock selector"),
                                      L("SYSCON_AR = 0x5A;", "Enable permission to access SCCR"),
                                      L("SCCR = 0x00;", "set clock"), L("SYSCON_AR = 0x00;", "Disable permission")}));
  // 0xFF is the count of 255 from the default 262.144 ms period, and its clock code 7 appears in
  // the high digit of WDTMR.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (std::vector<std::string>{C("initialize WDT"), L("WDTR = 0xFF;", "period"), L("WDTMR = 0x77;", "setting")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (std::vector<std::string>{L("WDTMR |= 0x04;", "Clear Watch-dog timer")}));

  dev().wdt.use = false;
  dev().clkMode = 0;
  f.Refresh();
  // Switching the watchdog off still generates WDT_init and its call, because the enable bit has
  // to be cleared by code. WDT_clear disappears, as there is nothing left to restart.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (std::vector<std::string>{C("initialize WDT"), L("WDTMR &= 0xFE;", "disable WDT")}));
  EXPECT_NE(f.Text(SECTION_MAIN).find("WDT_init();"), std::string::npos);
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void WDT_clear()"));
  // The register code differs from clkMode: mode 0 (1 MHz) writes 0x03, while the default mode 2
  // (8 MHz) writes 0x00.
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x03;", "set clock")));
  EXPECT_TRUE(HasLine("void clock_init()", C("internal RC clock (1.000000MHz)")));
}

TEST_F(Pelda01Test, PortFunctionAndPinChangeLines) {
  Select("AN3");
  Select("EINT0");
  Select("EC0");
  Select("AVref");
  Select("PWM1");
  Select("AN11");
  // Bits 3 and 6 stand for P13 and P16. The mask and the pin selections are set before Load, and
  // the lines below show that Load keeps them.
  dev().pciMask = 0x48;
  f.Load();
  const char* h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P0FSRL = 0xD2;", "P0 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0x33;", "P1 selection High")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x80;", "P1 selection Low")));
  const std::vector<std::string> body = f.Body(h);
  ASSERT_GE(body.size(), 5u);
  // The pin change lines must come last, after the function selection registers. They and the
  // INT_PCI routine appear without a separate use flag; here the nonzero mask brings them in.
  EXPECT_EQ(std::vector<std::string>(body.end() - 5, body.end()),
            (std::vector<std::string>{L("P1FSRL = 0x80;", "P1 selection Low"), "", C("Set pin change interrupt"),
                                      L("PCI = 0x48;", "enable PCI port"), L("IE |= 0x04;", "enable PCI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 2"));
}

TEST_F(Pelda01Test, AdcBodAndExtIntLines) {
  f.Load();
  auto& d = dev();
  d.adc.use = d.adc.align = true;
  d.adc.trigger = 5;
  d.adc.sampling = 3;
  d.bodUse = d.bodInterrupt = d.bodDebounce = true;
  d.bodLevel = 1;
  d.extInt[0] = {true, true, 0};
  d.extInt[1] = {true, false, 2};
  Select("EINT0");
  // Choosing AVref leaves EINT1 without its pin, so of the two inputs in use only EINT1 must raise
  // a warning.
  Select("AVref");  // the EINT1 pin as well
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()"),
            (std::vector<std::string>{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
                                      L("ADCM1 = 0xD7;", "trigger source, alignment, frequency")}));
  const std::vector<std::string> read = f.Body("unsigned int ADC_read()");
  // With alignment on, the shift by 4 must be absent from ADC_read; the second half of the test
  // turns alignment off and expects it back.
  EXPECT_EQ(std::find(read.begin(), read.end(), L("adcVal >>= 4;", "data alignment")), read.end());
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("ADCM &= ~0x40;", "stop ADC")));
  EXPECT_EQ(f.Body("void BOD_init()"),
            (std::vector<std::string>{C("initialize BOD (Brown out detector)"), L("BODR = 0x63;", "Set BODR"),
                                      L("IE1 |= 0x02;", "Enable BOD interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_BOD() interrupt 7"));
  // Detection 0 sets the positive edge, 1 the negative and 2 both. Input 0 with code 0 and input 1
  // with code 2 therefore give 0x03 for the positive register and 0x02 for the negative one. IE
  // gets bit 0 alone, as input 1 has its interrupt off, which is also why INT_Ext1 is not
  // generated.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (std::vector<std::string>{C("initialize external interrupt"), L("EIEDGEP = 0x03;", "set positive edge"),
                                      L("EIEDGEN = 0x02;", "set negative edge"), L("IE |= 0x01;", "INT. 1,0")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0() interrupt 0"));
  EXPECT_FALSE(HasRoutine("void INT_Ext1() interrupt 1"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : Select pin function as EINT0"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT1"));

  d.adc.align = false;
  d.adc.trigger = 0;
  d.adc.interrupt = true;
  f.Refresh();
  // With alignment and trigger both cleared, the value left in ADCM1 is 3, the sampling choice.
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCM1 = 0x03;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE |= 0x20;", "enable ADC interrupt")));
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
}

TEST_F(Pelda01Test, TimerLines) {
  f.Load();
  auto& d = dev();
  d.timers[0] = {true, true, 0, 2, 1.0, 0, true, 50.0};  // PWM on the 32 MHz clock
  d.timers[1] = {true, false, 2, 0, 1.0, 0x1234};        // a timer counting EC1
  d.timers[2] = {true, true, 0, 0, 1.0};
  f.Refresh();
  // 1 ms at 32 MHz is 32000 counts, stored as 31999 = 0x7CFF; half of it is 16000 counts, stored
  // as 15999 = 0x3E7F. The high bytes are written before the low ones, and the start bit comes
  // last, once period, duty and interrupt are set.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C("Set PWM"), L("T0CR = 0x40;", "set mode"),
                                      L("T0CR1 = 0x43;", "set event"), "", C("You must set high byte first"),
                                      L("PWM0PRH = 0x7C;", "set period HIGH"), L("PWM0PRL = 0xFF;", "set period LOW"),
                                      L("PWM0DRH = 0x3E;", "set dury HIGH"), L("PWM0DRL = 0x7F;", "set duty LOW"),
                                      "", L("IE |= 0x08;", "Enable INT. (Timer/Capture/PWM0)"),
                                      L("T0CR |= 0x03;", "clear"), L("T0CR |= 0x80;", "start")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 3"));
  // With EC1 as the clock, TDR goes into the count registers unchanged, 0x12 and 0x34, and the 1.0
  // ms period has no effect. No interrupt line appears because the flag is off.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (std::vector<std::string>{C("initialize Timer1"), C("Set Timer"), L("T1CR = 0x80;", "set mode"),
                                      L("T1CR1 = 0x0C;", "set event"), "", C("You must set high byte first"),
                                      L("T1DRH = 0x12;", "set count HIGH"), L("T1DRL = 0x34;", "set count LOW"), "",
                                      L("T1CR |= 0x03;", "clear"), L("T1CR |= 0x80;", "start")}));
  EXPECT_TRUE(HasWarning("Timer1 : Select pin function as EC1"));
  // 0x8C joins 0x80 with clock code 3 shifted left by two (0x0C); 0x7C is the count of 124. Timer2
  // needs one count write, as its register is 8 bits wide.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (std::vector<std::string>{C("initialize Timer2"), C("Set Timer"), L("T2CR = 0x8C;", "set mode"),
                                      L("T2DR = 0x7C;", "set count"), "", L("IE1 |= 0x04;", "Enable INT. (Timer2)"),
                                      L("T2CR |= 0x03;", "clear"), L("T2CR |= 0x80;", "start")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 8"));

  // Capture on EINT1 with its pin; a timer on the clock at code 4.
  d.timers[0] = {true, false, 0, 0, 1.0};
  d.timers[1] = {true, true, 4, 1, 1.0};
  Select("EINT1");
  f.Refresh();
  // Clock code 4 shifted left by two is 0x10, which with 0x80 gives 0x90.
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x90;", "set mode")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR1 = 0x00;", "set event")));
  EXPECT_TRUE(HasLine("void Timer1_init()", C("Set Capture")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CR = 0x20;", "set mode")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CR1 = 0x1C;", "set event")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("IE |= 0x10;", "Enable INT. (Timer/Capture/PWM1)")));
  // The earlier EC1 warning must be gone after the refresh: Timer1 now uses EINT1, whose pin
  // function is selected, and a timer on the clock needs no pin.
  EXPECT_TRUE(f.Warnings().empty());
}

}  // namespace
