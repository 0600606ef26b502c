/*
 * Checks CDev_Selmo01 through a DeviceFixture, reading back its fields, property grid, saved
 * records, warnings and generated C code. Tests that look at the grid or the text start with
 * f.Load(). After that a change goes in through f.Edit, or straight into a device field, and a
 * direct change needs f.Refresh() before searches and text follow it. The search tests call the
 * fit methods with a given clock and use no grid. Expected code lines are compared whole, so
 * padding and comment text count as much as the statement.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/early/Selmo01.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The statement is padded to 16 columns before the tab and the comment. "P3IO = 0xFF;" has 12
// characters and gets four blanks; a longer statement is not cut, it only moves its comment to the
// right.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

// gtest builds a new object for each TEST_F, so device fields changed in one test do not reach the
// next.
class Selmo01Test : public ::testing::Test {
 protected:
  Selmo01Test() : f(std::make_unique<CDev_Selmo01>(), "Selmo01", "SOP", Selmo01TestPins()) {}
  CDev_Selmo01& dev() { return static_cast<CDev_Selmo01&>(f.dev()); }
  // The stream is a temporary: it is flushed and closed at the end of the statement, so a load
  // right after it reads the whole text.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Writes selectedFunction directly, past the grid, so the caller has to load or refresh
  // afterwards to see the effect in the code. The loop ends only at a match: name must be spelled
  // as in the function list of its pin. A failed ASSERT leaves this helper, not the test that
  // called it.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // True only for an exact match of a whole line in that function's body; neither the position nor
  // the number of matches is looked at.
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
  // The timers are numbered from 0 to 3, as in the records TMR0 to TMR3.
  CGridProperty* Timer(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// ---- Model and records -------------------------------------------------------------------

TEST_F(Selmo01Test, DefaultsClockAndVectors) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8e6);
  EXPECT_EQ(dev().bitPeriodSelect, 5);
  for (const auto& t : dev().timers) {
    EXPECT_DOUBLE_EQ(t.periodMs, 1.0);
    EXPECT_DOUBLE_EQ(t.dutyPercent, 50.0);
    EXPECT_TRUE(t.reservedFlag);
  }
  // clkFreq is 5 MHz in each row, so the internal rows also show that it does not count unless the
  // external clock is chosen. Mode 7 is outside the RC choices: internally it gives 8 MHz, and
  // with the external clock it is ignored.
  struct Case {
    bool external;
    int mode;
    double hz;
  } cases[] = {{false, 4, 125000}, {false, 3, 1e6}, {false, 7, 8e6}, {true, 7, 5e6}};
  for (const Case& c : cases) {
    dev().clkFlag = c.external;
    dev().clkMode = c.mode;
    dev().clkFreq = 5e6;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.mode;
  }
  // The index is the number after "interrupt" in the generated routine: entry 28 is INT_Ext4(),
  // which comes out as "interrupt 28" in the line tests below.
  ASSERT_EQ(dev().vectors.size(), 29u);
  EXPECT_STREQ(dev().vectors[5].routineName, "INT_TouchSignal()");
  EXPECT_STREQ(dev().vectors[28].routineName, "INT_Ext4()");
  // Free entries hold an empty string, not a null pointer; EXPECT_STREQ tells the two apart.
  for (int v : {4, 6, 7, 10, 11, 16, 18, 19, 20, 23, 24, 25, 26, 27}) EXPECT_STREQ(dev().vectors[v].routineName, "");
}

TEST_F(Selmo01Test, RecordsInOrderAndReadSafely) {
  f.Load();
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 0 8000000.000000\n"), std::string::npos) << saved;
  // The device's records close the saved text in this fixed order, so the tail is compared as one
  // string. The I2C duty of 50.375 is what high count 100 and low count 99 give: 403 of 800 clocks
  // at 8 MHz.
  std::string device = "BIT 0 0 5\n";
  for (int n = 0; n < 5; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.375000 10000.000000\nSPI 0 0 0 0 0 0 0 0 0 0\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 1 0 1.000000 0 0 50.000000\n", n);
  device += "Touch 0 0 0\nWDT 0 0 1\n";
  // The sizes are unsigned. With a shorter saved text the subtraction below would wrap round and
  // substr would throw instead of reporting a mismatch.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);

  // Repeated lines follow two rules: the first BIT line is kept, while the last TMR1 line wins.
  // The name "tmr2" is taken in lower case too. TMR4 and EXTINT5 lie past the last timer and the
  // last external interrupt.
  WriteWorkFile(
      "CLK 0 9 8000000.0\n"
      "BIT 1 1 2\nBIT 0 0 9\n"
      "TMR1 1 0 1 0 2.0 0 0 50.0\nTMR1 1 1 0 1 3.0 70000 1 20.0\ntmr2 1 0 1 2 0.500000 0 1 25.000000\n"
      "TMR3 1 0 1 7 1.0 0 0 50.0\nTMR4 1 1 1 1 1.0 0 0 50.0\n"
      "EXTINT4 1 1 9\nEXTINT5 1 1 1\n"
      "Touch 1 1 263\nSPI 1 1 1 1 8 8 1 1 1 1\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkMode, 0);  // outside 0..4: the 8 MHz default everywhere
  EXPECT_TRUE(dev().bitUse);    // the first BIT line
  EXPECT_EQ(dev().bitPeriodSelect, 2);
  EXPECT_TRUE(dev().timers[1].interrupt);  // the second TMR1 line
  EXPECT_FALSE(dev().timers[1].reservedFlag);
  // The count keeps its low 16 bits: 70000 becomes 4464.
  EXPECT_EQ(dev().timers[1].captureCount, 70000 & 0xFFFF);
  const auto& t2 = dev().timers[2];
  EXPECT_TRUE(t2.use);
  EXPECT_FALSE(t2.interrupt);
  EXPECT_EQ(t2.function, 2);
  EXPECT_DOUBLE_EQ(t2.periodMs, 0.5);
  EXPECT_TRUE(t2.highFirst);
  EXPECT_DOUBLE_EQ(t2.dutyPercent, 25.0);
  // A choice out of range falls back to 0 here, where the counts above and below are cut to their
  // width instead: function 7 gives 0, touch value 263 gives 7.
  EXPECT_EQ(dev().timers[3].function, 0);
  EXPECT_EQ(dev().extInt[4].detection, 0);
  EXPECT_TRUE(dev().touchUse);
  EXPECT_EQ(dev().touchSwitchControl, 263 & 0xFF);
  EXPECT_EQ(dev().spi.edge, 0);
  EXPECT_EQ(dev().spi.speed, 0);
}

TEST_F(Selmo01Test, SaveLoadSaveRoundTrip) {
  f.Load();
  auto& d = dev();
  d.clkMode = 4;
  d.extInt[4] = {true, true, 5};
  d.spi.use = d.spi.master = true;
  d.spi.speed = 3;
  // Field order: use, interrupt, reservedFlag, function, periodMs, captureCount, highFirst,
  // dutyPercent. Mode 4 is 125 kHz, a tick of 8 us, so 3.3333 ms would be 416.66 ticks and cannot
  // be met exactly. The saved period is therefore an achieved one, which must lead back to the
  // same counts when it is read.
  d.timers[0] = {true, true, false, 2, 3.3333, 0x12, true, 33.3};
  d.touchSwitchControl = 0x06;
  f.Refresh();
  const std::string first = f.SavedText();
  DeviceFixture g(std::make_unique<CDev_Selmo01>(), "Selmo01", "SOP", Selmo01TestPins());
  // The file must be in place before g.Load(), which reads it.
  std::ofstream(g.workFile()) << first;
  g.Load();
  EXPECT_EQ(g.SavedText(), first);
  EXPECT_EQ(g.AllText(), f.AllText());
}

// ---- Grid --------------------------------------------------------------------------------

TEST_F(Selmo01Test, GroupsEditsAndStates) {
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  // Touch has a record in the file but no group in the grid.
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt",
                                              "I2C interface", "SPI interface", "Timer/Capture/PWM",
                                              "Watch-dog timer"}));
  // A null group gives an empty list, so a missing group shows up as a failed comparison and not
  // as a crash.
  auto names = [](CGridProperty* g) {
    std::vector<std::string> v;
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
    return v;
  };
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)",
                                      "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(names(f.Item({"Ext. interrupt"})).size(), 5u);
  EXPECT_FALSE(Timer(0, "TDR (CDR)")->IsEnabled());
  EXPECT_EQ(Timer(0, "TDR (CDR)")->GetValue(), "0x0000");
  EXPECT_FALSE(Timer(0, "PWM duty (%)")->IsEnabled());

  // Typed in MHz, stored in Hz and held to 1..12 MHz: 20 becomes 12 MHz and 0.5 becomes 1 MHz. The
  // grid then shows the limited value.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12e6);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "12.000000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 1e6);
  // From here on the system clock is the 1 MHz left by the edit above; the timer figures further
  // down rest on it.
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsEnabled());
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsEnabled());
  EXPECT_DOUBLE_EQ(dev().timers[0].periodMs, 1.0);  // 1 MHz: searched again with the new clock
  // Bit 0 of the address is cleared: 0x35 is stored as 0x34. A value wider than eight bits ends at
  // 0xFE.
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x35");
  EXPECT_EQ(dev().i2c.address0, 0x34);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x1FF");
  EXPECT_EQ(dev().i2c.address0, 0xFE);
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsEnabled());
  // The low byte is taken first and a 0 is then raised to 1. So 0x100 gives 1, where a plain upper
  // limit would have given 0xFF.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100");
  EXPECT_EQ(dev().wdt.wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x1FF");
  EXPECT_EQ(dev().wdt.wdtCount, 0xFF);
  f.Edit(Timer(1, "Function"), "PWM");
  // The longest pulse is one tick short of the period. 1 ms at 1 MHz is 1000 ticks, so 120 % ends
  // at 999 of 1000, or 99.9 %.
  f.Edit(Timer(1, "PWM duty (%)"), "120");
  EXPECT_DOUBLE_EQ(dev().timers[1].dutyPercent, 100.0 * dev().timers[1].periodCount / (dev().timers[1].periodCount + 1));
  EXPECT_TRUE(Timer(1, "PWM polarity")->IsEnabled());
  // Zero is raised to the shortest period of 4 ticks, 0.004 ms at 1 MHz.
  f.Edit(Timer(2, "Period (ms)"), "0");
  EXPECT_DOUBLE_EQ(dev().timers[2].periodMs, 4.0 / 1e6 * 1000);
  f.Edit(Timer(3, "Frequency (Hz)"), "1000");
  EXPECT_DOUBLE_EQ(dev().timers[3].periodMs, 1.0);
  f.Edit({"SPI interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "Speed"})->IsEnabled());
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(Selmo01Test, SearchResults) {
  auto& d = dev();
  const double fx = 8e6;
  struct Case {
    int function;
    double ms;
    int select, count;
    double achieved;
  } cases[] = {
      {0, 0.0001, 0, 3, 0.0005},               // raised to 4 / fx
      {0, 100000.0, 7, 65535, 16777.216},      // lowered to 2^27 / fx
      {0, 1.0, 4, 124, 1.0},                   // 64 x 125, the last exact prescaler
      {2, 1.0, 0, 7999, 1.0},                  // PWM: from the largest prescaler, 1 x 8000 wins
  };
  for (const Case& c : cases) {
    auto& t = d.timers[0];
    // A fresh setting for each row, because the search writes the achieved period back and would
    // otherwise leave it for the next one.
    t = CDev_Selmo01::timerSetting{};
    t.function = c.function;
    t.periodMs = c.ms;
    d.BestFitTimer(0, fx);
    EXPECT_EQ(t.prescalerSelect, c.select) << c.ms;
    EXPECT_EQ(t.periodCount, c.count) << c.ms;
    EXPECT_NEAR(t.periodMs, c.achieved, 1e-9) << c.ms;
  }
  // The shortest pulse is 4 ticks, stored as 3. A duty of 0 % thus becomes 4 of 8000 ticks, 0.05
  // %. With a period of 4 ticks the same limit fills the period, so the 20 % asked for ends as 100
  // %.
  auto& t = d.timers[1];
  t.function = 2;
  t.periodMs = 1.0;
  t.dutyPercent = 0;
  d.BestFitTimer(1, fx);
  EXPECT_EQ(t.dutyCount, 3);
  EXPECT_DOUBLE_EQ(t.dutyPercent, 4.0 / (t.periodCount + 1) * 100);
  t.periodMs = 0.0005;
  t.dutyPercent = 20;
  d.BestFitTimer(1, fx);
  EXPECT_EQ(t.periodCount, 3);
  EXPECT_EQ(t.dutyCount, 3);
  EXPECT_DOUBLE_EQ(t.dutyPercent, 100.0);

  // The period is 4 * (high + low + 1) clocks, of which 4 * high + 3 are high. For 10 kHz at 8 MHz
  // that is 4 * 200 = 800 and 403. Counts 0 and 0 give the fastest clock, 8 MHz / 4, and 255 and
  // 255 the slowest, 8 MHz / 2044.
  struct Scl {
    double hz, duty;
    int high, low;
    double achievedHz, achievedDuty;
  } scls[] = {{10000, 50, 100, 99, 10000, 50.375}, {3000000, 50, 0, 0, 2000000, 75.0},
              {1000, 50, 255, 255, 8e6 / 2044, (4.0 * 255 + 3) * 100 / 2044}};
  for (const Scl& s : scls) {
    d.i2c.sclHz = s.hz;
    d.i2c.highDuty = s.duty;
    d.BestFitScl(fx);
    EXPECT_EQ(d.i2c.highCount, s.high) << s.hz;
    EXPECT_EQ(d.i2c.lowCount, s.low) << s.hz;
    EXPECT_DOUBLE_EQ(d.i2c.sclHz, s.achievedHz) << s.hz;
    EXPECT_DOUBLE_EQ(d.i2c.highDuty, s.achievedDuty) << s.hz;
  }
}

// The requests run past both ends of the range: 0.0003 ms is less than 4 ticks even at 12 MHz, and
// the longest period at 12 MHz is about 11185 ms. Both searches must agree there too, in either
// prescaler order.
TEST(Selmo01Search, ClockSearchMatchesTheFullSweep) {
  static const int p[] = {1, 4, 8, 16, 64, 256, 1024, 2048};
  for (bool descending : {false, true})
    for (double fx : {125000.0, 1e6, 8e6, 12e6})
      for (double ms = 0.0003; ms < 40000; ms *= 1.39) {
        common::ClockFit a = common::FitClock(fx, ms, p, descending, 4, 65536);
        common::ClockFit b = common::FitClockBrute(fx, ms, p, descending, 4, 65536);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
}

TEST_F(Selmo01Test, RefreshIsIdempotent) {
  f.Load();
  // Set directly; the edit on the next line brings the refresh that takes it in.
  dev().i2c.use = dev().i2c.master = true;
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "12");
  f.Edit(Timer(2, "Function"), "PWM");
  f.Edit(Timer(2, "Period (ms)"), "2.7182");
  f.Edit(Timer(2, "PWM duty (%)"), "31.4");
  // The values typed above are not exactly reachable (2.7182 ms is 21745.6 ticks at 8 MHz), so the
  // refresh starts from achieved values and must not move them again.
  const std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Code generation ---------------------------------------------------------------------

TEST_F(Selmo01Test, DefaultsPortsAndClock) {
  // Selected before Load(), which then generates the code with these functions in place.
  Select("CS6");
  Select("CS0");
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("initialize operation clock"), C("Nothing to do for the default clock")}));
  const char* h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P3IO = 0xFF;", "direction")));
  EXPECT_TRUE(HasLine(h, C("Set port functions")));
  EXPECT_TRUE(HasLine(h, L("P0FSR = 0x41;", "P07~00")));
  EXPECT_TRUE(HasLine(h, L("//PSR1 = 0x??;", "I2C : P10~11(0) or P13~14(1)")));
  const std::string main = f.Text(SECTION_MAIN);
  // Interrupts go off before the ports are set, and the ports are set before the clock is changed.
  EXPECT_LT(main.find("cli()"), main.find("port_init();"));
  EXPECT_LT(main.find("port_init();"), main.find("clock_init();"));

  dev().clkMode = 4;
  f.Refresh();
  EXPECT_TRUE(HasLine("void clock_init()", C("internal RC clock (125KHz)")));
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x03;", "clock changed")));
  dev().clkMode = 1;
  f.Refresh();
  EXPECT_TRUE(HasLine("void clock_init()", C("internal RC clock (4.000000MHz)")));
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x20;", "clock changed")));
  // An RC choice set outside the five is the 8 MHz default in the code as in the clock count.
  dev().clkMode = 9;
  f.Refresh();
  EXPECT_TRUE(HasLine("void clock_init()", C("Nothing to do for the default clock")));

  // With the external clock the RC choice left at 9 no longer matters. The interval timer is set
  // up inside clock_init() here, ahead of the SCCR line that changes the clock.
  dev().clkFlag = true;
  dev().bitUse = dev().bitInterrupt = true;
  f.Refresh();
  std::vector<std::string> body = f.Body("void clock_init()");
  ASSERT_GE(body.size(), 9u);
  EXPECT_EQ(body[1], C("external clock"));
  EXPECT_EQ(body[2], S("cli();"));
  EXPECT_EQ(body[3], L("IE3 |= 0x10;", "Enable BIT interrupt"));
  EXPECT_EQ(body[6], L("BCCR = 0x05;", "16msec BIT"));
  EXPECT_EQ(body[7], L("SCCR = 0x81;", "External clock"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xi"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xo"));
  const std::string isr = f.Text(SECTION_INTERRUPTS);
  // Exactly one routine may be generated, since C allows a function one definition.
  const size_t first = isr.find("void INT_BIT() interrupt 22");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(isr.find("void INT_BIT() interrupt 22", first + 1), std::string::npos);
}

TEST_F(Selmo01Test, ExtIntI2cSpiAndWatchdogLines) {
  f.Load();
  auto& d = dev();
  // The fields are use, interrupt, detection. INT4 and INT0 are both in use, giving EIENAB 0x11,
  // but only INT4 has its interrupt on, giving IE4 0x10. Detection 5 on INT0 sets bit 0 in EIEDGE
  // and in EIBOTH.
  d.extInt[4] = {true, true, 0};
  d.extInt[0] = {true, false, 5};
  d.i2c.use = d.i2c.master = d.i2c.interrupt = true;
  d.spi.use = d.spi.master = true;
  d.spi.speed = 3;
  d.wdt.wdtUse = d.wdt.wdtReset = true;
  f.Refresh();
  const char* x = "void ExINT_init()";
  EXPECT_TRUE(HasLine(x, L("EIEDGE = (EIEDGE & 0x80) | 0x01;", "level / edge")));
  EXPECT_TRUE(HasLine(x, L("EIPOLA = (EIPOLA & 0x80) | 0x00;", "polarity")));
  EXPECT_TRUE(HasLine(x, L("EIBOTH = (EIBOTH & 0x80) | 0x01;", "both polarity")));
  EXPECT_TRUE(HasLine(x, L("IE4 |= 0x10;", "INT. 4")));
  EXPECT_TRUE(HasLine(x, L("EIENAB = 0x11;", "enable INT pin")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_Ext4() interrupt 28"), std::string::npos);
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CMR = 0x5C;", "setting")));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR0 = 0xE1;", "setting")));
  EXPECT_TRUE(HasWarning("SPI : Select pin function as SCLK"));
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTMR = 0xC0;", "setting")));
  // A watchdog set to reset the part gets no interrupt routine.
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_WDT"), std::string::npos);
  EXPECT_EQ(f.Body("void WDT_clear()"), (std::vector<std::string>{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  // Dropping master and interrupt together clears 0x14 from I2CMR: 0x5C becomes 0x48.
  d.i2c.master = d.i2c.interrupt = false;
  f.Refresh();
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CMR = 0x48;", "setting")));
}

TEST_F(Selmo01Test, TimerLines) {
  f.Load();
  auto& d = dev();
  d.timers[0] = CDev_Selmo01::timerSetting{};
  d.timers[0].use = d.timers[0].highFirst = true;
  d.timers[0].function = 2;
  // 1 ms and 50 % at 8 MHz: 8000 and 4000 ticks, each stored less one, as 7999 (0x1F3F) and 3999
  // (0x0F9F).
  d.timers[0].periodMs = 8000.0 / 8e3;              // prescaler 1, count 0x1F3F
  d.timers[0].dutyPercent = 4000.0 / 8000 * 100;    // duty count 0x0F9F
  d.timers[1].use = true;
  d.timers[1].function = 1;
  d.timers[2].use = d.timers[2].interrupt = true;
  Select("T2");
  f.Refresh();
  // Asserted first, as the register lines below spell out the bytes of these two counts.
  ASSERT_EQ(d.timers[0].periodCount, 0x1F3F);
  ASSERT_EQ(d.timers[0].dutyCount, 0x0F9F);
  const char* h = "void Timer0_init()";
  EXPECT_TRUE(HasLine(h, L("PWM0PRL = 0x3F;", "period count Low")));
  EXPECT_TRUE(HasLine(h, L("PWM0PRH = 0x1F;", "period count High")));
  EXPECT_TRUE(HasLine(h, L("PWM0DRL = 0x9F;", "duty count Low")));
  EXPECT_TRUE(HasLine(h, L("PWM0DRH = 0x0F;", "duty count High")));
  EXPECT_TRUE(HasLine(h, L("T0CR1 = 0x01;", "port setting")));
  // Capture on timer 1 depends on external interrupt 1, which is not in use in this test.
  EXPECT_TRUE(HasWarning("Capture1 : You have to enable Ext.interrupt 1"));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CR = 0xB2;", "capture setting")));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CR1 = 0x02;", "port setting")));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("IE2 |= 0x04;", "Enable Timer2 interrupt")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_Timer2() interrupt 14"), std::string::npos);
}

}  // namespace
