/*
 * Checks the Ebrel01 device from its saved records, through the property grid and the searches for
 * divider and count values, to the C source it generates. Tests either set fields on the device
 * and then call Load or Refresh, or go through Edit, which changes a grid item and lets the device
 * store it. A refresh fits the requested periods and duties to what the hardware counts can reach
 * and writes the achieved values back, so expected numbers often differ from the requested ones.
 * Generated functions are compared line by line, including padding and comments.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/touch/Ebrel01.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds one expected line of generated code. The statement is padded to 16 characters but never
// cut, so "P0IO = 0xFF;" gets four spaces before the tab, and a different padding in the generator
// would fail every comparison made with it.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

// Compares whole lines, so the expected text needs its padding and comment too; build it with L or
// C.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Keeps the grid's order, so comparing the result checks both which items exist and where they
// stand.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// The port init body without the pin description comments ("\t//   8 : P06      out ").
Lines WithoutPinComments(Lines body) {
  // A pin line has the number right-aligned in three places after "\t// ", which puts the first "
  // : " at index 7. Statement lines such as the debounce one also contain " : " but do not start
  // with a comment, so they stay.
  body.erase(std::remove_if(body.begin(), body.end(),
                            [](const std::string& l) { return l.size() > 8 && l.compare(0, 4, "\t// ") == 0 &&
                                                              l.find(" : ") == 7; }),
             body.end());
  return body;
}

class Ebrel01Test : public ::testing::Test {
 protected:
  Ebrel01Test() : f(std::make_unique<CDev_Ebrel01>(), "Ebrel01", "SOP", DravikLibraryPins("dev_Ebrel01")) {}
  CDev_Ebrel01& d() { return static_cast<CDev_Ebrel01&>(f.dev()); }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before the next load reads it. It replaces the whole former content.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Makes the named function the pin's selected one by finding its index among the pin's names.
  // The assertion has to come first, because the loop ends only at a matching name. The generated
  // code follows at the next refresh.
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
  // The pin group of the pin whose first name is `port` ("P06").
  CGridProperty* PinGroup(const std::string& port) {
    int pin = d().FindPinByName(port);
    CGridProperty* io = f.grid().FindProperty("I/O ports");
    for (int g = 0; io && g < io->GetSubItemsCount(); ++g)
      for (int s = 0; s < io->GetSubItem(g)->GetSubItemsCount(); ++s) {
        CGridProperty* pg = io->GetSubItem(g)->GetSubItem(s);
        // The number is padded to three places, so pin 1 looks for "#1  " and does not match the
        // group of pin 10, "#10 ".
        if (pg->GetName().rfind(Fmt("#%-3d", pin), 0) == 0) return pg;
      }
    // ASSERT macros cannot be used in a function that returns a value, so the miss is recorded
    // here and null returned.
    ADD_FAILURE() << port;
    return nullptr;
  }
  // SavedText is called for its side effect of writing the work file. The defaults are then
  // restored before loading, so a value that the records fail to carry shows up as a difference
  // instead of surviving in memory.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Ebrel01Test, DefaultsSaveTheDeviceRecordsInOrder) {
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  ASSERT_EQ(d().vectors.size(), 23u);
  // The index into vectors is the interrupt number: entry 11 is the routine generated as
  // "INT_PWM() interrupt 11". Entry 12 has no routine name.
  EXPECT_STREQ(d().vectors[11].routineName, "INT_PWM()");
  EXPECT_STREQ(d().vectors[22].description, "BIT interrupt");
  EXPECT_STREQ(d().vectors[12].routineName, "");
  const std::string saved = f.SavedText();
  // The 8 MHz in this record does not contradict the 1 MHz clock above: GetSystemClock goes by
  // clkMode, the second value, which is 0 here.
  EXPECT_NE(saved.find("CLK 0 0 8000000.000000\n"), std::string::npos) << saved;
  const std::string device =
      "BIT 0 0 0.000000\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\n"
      "PWM 0 0 0 0 1.000000 50.000000 50.000000\n"
      "TMR0 0 0 0 0 1.000000 0 0 50.000000\nTMR1 0 0 0 0 1.000000 0 0 50.000000\nWDT 0 0 0\nPDWN 0\n";
  // Guards the subtraction below, which is unsigned and would wrap if the saved text were shorter
  // than the expected tail.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  EXPECT_NE(saved.find("_PWM_ 0 0"), std::string::npos);  // the common record stays
}

TEST_F(Ebrel01Test, ReadersTakeFirstOrEveryLineAndMakeValuesSafe) {
  // Mixes valid lines with repeated, short and out-of-range ones and with blocks this device
  // lacks. The lower-case "pdwn" shows that the tag is matched whatever its case.
  WriteWorkFile(
      "_PWM_ 0 7 0 0 0 0 0 0 0 0 0 0 0 0 0 0\nCLK 0 7 1.0\n"
      "pdwn 192\nPWM 1 1 1 0 2.5 20.0 30.0\nPWM 0 0 0 0 9.0 1.0 1.0\n"
      "TMR1 1 0 0 2 3.0 1 1 40.0\nTMR1 0 1 0 1 4.0 0 0 250.0\nTMR2 1 1 1 2 9.0 1 1 10.0\nTMR0 1 1\n"
      "EXTINT2 1 0 2\nEXTINT3 1 1 1\nEXTINT0 1 1 9\nBIT 1 1 12.5\nWDT 1 1 511\n");
  // The values are checked as they were read, before any fitting. A PWM period of 2.5 ms would not
  // survive a refresh, since the nearest one at 1 MHz is 2.048 ms.
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().pullDownMask, 192);
  EXPECT_TRUE(d().pwm.pwmUse);
  EXPECT_DOUBLE_EQ(d().pwm.pwmPeriodMs, 2.5);  // the first PWM line
  // Timer1: the later line, its duty cut to what the grid accepts, and the capture mode it does
  // not have read as a plain timer.
  EXPECT_FALSE(d().timers[1].use);
  // For repeated lines the records differ: PWM keeps its first line, while for a timer the last
  // one counts.
  EXPECT_EQ(d().timers[1].mode, 0);
  EXPECT_DOUBLE_EQ(d().timers[1].periodMs, 4.0);
  EXPECT_DOUBLE_EQ(d().timers[1].dutyPercent, 100.0);
  // A short line changes only the values it holds.
  EXPECT_TRUE(d().timers[0].use);
  EXPECT_TRUE(d().timers[0].interrupt);
  // The TMR0 line ends after use and interrupt, so the period is still the default.
  EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 1.0);
  EXPECT_TRUE(d().ext.extInt[2].use);
  EXPECT_FALSE(d().ext.extInt[2].interrupt);
  EXPECT_EQ(d().ext.extInt[2].detection, 2);
  EXPECT_EQ(d().ext.extInt[0].detection, 0);
  EXPECT_TRUE(d().bit.bitUse);
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 12.5);
  EXPECT_EQ(d().wdt.wdtCount, 0xFF);
  // Values beyond their choices: the clock counts as 1 MHz, "One Shot/Repeat" as one shot.
  EXPECT_EQ(d().clkMode, 0);
  EXPECT_EQ(d().pwmMode[1], 0);
  const std::string saved = f.SavedText();
  // Records of blocks that the device does not have are dropped on saving, not passed through.
  EXPECT_EQ(saved.find("EXTINT3"), std::string::npos);
  EXPECT_EQ(saved.find("TMR2"), std::string::npos);
}

TEST_F(Ebrel01Test, SystemClockAndPinFeatures) {
  // Each clkMode doubles the clock, from 1 MHz at 0 to 8 MHz at 3; values outside 0 to 3 count as
  // 0.
  const double hz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0, 1000000.0, 1000000.0};
  const int modes[] = {0, 1, 2, 3, 7, -1};
  for (int i = 0; i < 6; ++i) {
    d().clkMode = modes[i];
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), hz[i]) << modes[i];
  }
  // The flags stand in the order of the feature numbers: 0 is pull-up, 1 open drain and 2
  // debounce. Feature 3 is expected on none of these pins.
  struct Case {
    const char* name;
    bool pullUp, openDrain, debounce;
  } cases[] = {{"P10", false, false, true}, {"P06", true, true, true}, {"P07", true, true, true},
               {"P05", true, true, false}, {"P17", false, false, false}};
  for (const Case& c : cases) {
    int pin = d().FindPinByName(c.name);
    EXPECT_EQ(d().PinHasFeature(pin, 0), c.pullUp) << c.name;
    EXPECT_EQ(d().PinHasFeature(pin, 1), c.openDrain) << c.name;
    EXPECT_EQ(d().PinHasFeature(pin, 2), c.debounce) << c.name;
    EXPECT_FALSE(d().PinHasFeature(pin, 3)) << c.name;
  }
}

// ---- Groups, edits and refresh -------------------------------------------------------------------

TEST_F(Ebrel01Test, GroupsAndItemsInTheirOrder) {
  // A count of 0 is not allowed, so the load must raise it to 1 in the device as well as in the
  // grid; the last two checks look at both.
  d().wdt.wdtCount = 0;
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt", "PWM Generator",
                        "Timer/Capture/PWM", "Watch-dog timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")), (Lines{"Clock source", "Int. Freq. (MHz)"}));
  // P06 shows all the items a pin can have here. The next three pins lack what PinHasFeature
  // denies them, and P05 also lacks "Pulldown", which this test finds only on P06.
  EXPECT_EQ(Names(PinGroup("P06")),
            (Lines{"Function", "Direction", "Pullup", "Pulldown", "Open drain", "Debounce", "Comment"}));
  EXPECT_EQ(Names(PinGroup("P05")), (Lines{"Function", "Direction", "Pullup", "Open drain", "Comment"}));
  EXPECT_EQ(Names(PinGroup("P10")), (Lines{"Function", "Direction", "Debounce", "Comment"}));
  EXPECT_EQ(Names(PinGroup("P11")), (Lines{"Function", "Direction", "Comment"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT1", "EINT2"}));
  EXPECT_EQ(Names(f.grid().FindProperty("PWM Generator")),
            (Lines{"Use or not", "Interrupt", "Period (ms)", "Frequency (Hz)", "PWM0 polarity", "PWM0 duty (%)",
                   "PWM1 polarity", "PWM1 duty (%)"}));
  EXPECT_EQ(f.Item({"PWM Generator", "PWM0 polarity"})->GetOptions(), (Lines{"High first", "Low first"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "T0out invert"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty (%)", "T1out invert", "One Shot/Repeat"}));
  // The two polarity lists run in opposite order, because the generator stores pwmLowFirst and
  // Timer1 stores highFirst. An option index of one must not be used for the other.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "PWM polarity"})->GetOptions(), (Lines{"Low first", "High first"}));
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Function"})->IsEnabled());
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(d().wdt.wdtCount, 1);
}

TEST(Ebrel01Groups, APackageWithoutEint1AndAStoredPullDownMask) {
  // Builds its own device because the shared fixture passes the full pin list. Removing the EINT1
  // name from P01 stands for a package on which that interrupt cannot be reached.
  std::vector<std::string> pins = DravikLibraryPins("dev_Ebrel01");
  for (auto& p : pins)
    if (p == "P01/EINT1") p = "P01";
  DeviceFixture f(std::make_unique<CDev_Ebrel01>(), "Ebrel01", "SOP", pins);
  auto& d = static_cast<CDev_Ebrel01&>(f.dev());
  d.pullDownMask = 0x80;
  d.ext.extInt[0].detection = 2;
  f.Load();
  // EINT1 loses its group, and EINT2 must still follow with its own name instead of moving into
  // the gap.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT2"}));
  EXPECT_EQ(f.Item({"Ext. interrupt", "EINT0", "Detection"})->GetValue(), "edge BOTH");
  CGridProperty* io = f.grid().FindProperty("I/O ports");
  CGridProperty* port0 = io->GetSubItem(0);
  EXPECT_EQ(port0->GetName(), "P0 :");
  // Pins stand in bit order within the port, so sub-item 6 is P06 and 7 is P07. Mask 0x80 has only
  // bit 7 set.
  EXPECT_EQ(port0->GetSubItem(6)->FindSubItem("Pulldown")->GetValue(), "Disable");  // P06
  EXPECT_EQ(port0->GetSubItem(7)->FindSubItem("Pulldown")->GetValue(), "Enable");   // P07
}

TEST_F(Ebrel01Test, EditsStoreAndLimitTheirValues) {
  f.Load();
  // "Pulldown" sets and clears its own bit of the mask.
  f.Edit(PinGroup("P06")->FindSubItem("Pulldown"), "Enable");
  // P06 is bit 6, or 0x40. Enabling P07 and then disabling P06 must leave just 0x80, which shows
  // that neither edit overwrites the other's bit.
  EXPECT_EQ(d().pullDownMask, 0x40);
  f.Edit(PinGroup("P07")->FindSubItem("Pulldown"), "Enable");
  f.Edit(PinGroup("P06")->FindSubItem("Pulldown"), "Disable");
  EXPECT_EQ(d().pullDownMask, 0x80);
  // A typed PWM period of 0 becomes the grid's smallest, which the refresh lifts to 512 / fx.
  f.Edit({"PWM Generator", "Period (ms)"}, "0");
  // 512 clocks at 1 MHz take 0.512 ms, and the frequency item follows with 1000 / 0.512 = 1953.125
  // Hz.
  EXPECT_DOUBLE_EQ(d().pwm.pwmPeriodMs, 0.512);
  EXPECT_EQ(f.Item({"PWM Generator", "Frequency (Hz)"})->GetValue(), "1953.125000");
  f.Edit({"PWM Generator", "PWM1 duty (%)"}, "150");
  EXPECT_DOUBLE_EQ(d().pwm.pwmDutyPercent[1], 100.0);
  f.Edit({"PWM Generator", "PWM0 duty (%)"}, "-3");
  // The smallest duty count is 3, which means 4 of 256 steps: 4 / 256 = 1.5625 %. Text that is not
  // a number leaves this value alone.
  EXPECT_DOUBLE_EQ(d().pwm.pwmDutyPercent[0], 1.5625);  // 0, then the smallest count
  f.Edit({"PWM Generator", "PWM0 duty (%)"}, "abc");
  EXPECT_DOUBLE_EQ(d().pwm.pwmDutyPercent[0], 1.5625);
  f.Edit({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "1000");
  // The frequency is no field of its own but is stored as a period, here 1000 / 1000 = 1 ms, which
  // the timer reaches exactly.
  EXPECT_DOUBLE_EQ(d().timers[1].periodMs, 1.0);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(d().wdt.wdtCount, 255);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  // The text is read as hex. 0x100 cut to eight bits is 0, which then becomes 1; limiting it to
  // the highest value would give 255 instead.
  EXPECT_EQ(d().wdt.wdtCount, 1);
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "4.0");
  EXPECT_EQ(d().clkMode, 2);
  // An empty comment keeps the one the pin had.
  f.Edit(PinGroup("P03")->FindSubItem("Comment"), "LED");
  f.Edit(PinGroup("P03")->FindSubItem("Comment"), "");
  EXPECT_STREQ(d().GetPin(d().FindPinByName("P03"))->comment, "LED");
}

TEST_F(Ebrel01Test, TimerEditsShowAndKeepTimer1ForTheMatchInput) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "Timer1 match");
  // Timer0 can only count Timer1 matches while Timer1 runs, so choosing that input switches Timer1
  // on, and the edit below that switches it off is undone in both the device and the grid.
  EXPECT_TRUE(d().timers[1].use);
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Not use");
  EXPECT_TRUE(d().timers[1].use);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Use or not"})->GetValue(), "Use");
  for (const char* item : {"PWM polarity", "PWM duty (%)", "One Shot/Repeat"})
    EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", item})->IsVisible()) << item;
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  // "PWM" is stored as mode 2, not 1, because mode 1 is the capture mode that Timer1 does not
  // have.
  EXPECT_EQ(d().timers[1].mode, 2);
  for (const char* item : {"PWM polarity", "PWM duty (%)", "One Shot/Repeat"})
    EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", item})->IsVisible()) << item;
  f.Edit({"Timer/Capture/PWM", "Timer1", "One Shot/Repeat"}, "Repeat");
  EXPECT_EQ(d().pwmMode[1], 1);
  f.Edit({"Timer/Capture/PWM", "Timer1", "T1out invert"}, "Yes");
  EXPECT_TRUE(d().timers[1].outInvert);
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "Timer");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"})->IsVisible());
  // A stored capture mode shows as "PWM" and writes neither timer nor PWM lines.
  d().timers[1].mode = 1;
  f.Load();
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Function"})->GetValue(), "PWM");
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), L("T1CR = 0x8A;", "timer setting"), L("T1CR |= 0x01;", "clear counter")}));
}

TEST_F(Ebrel01Test, EveryRefreshMakesP10AnInput) {
  const int p10 = d().FindPinByName("P10");
  // An output direction set on the device must not last, because P10 is read only; the refresh
  // puts back 0, input.
  d().GetPin(p10)->direction = 1;
  f.Load();
  EXPECT_EQ(d().GetPin(p10)->direction, 0);
  EXPECT_EQ(PinGroup("P10")->FindSubItem("Direction")->GetValue(), "input");
}

// ---- Searches -----------------------------------------------------------------------------------

TEST(Ebrel01Search, BitAndPwmGenerator) {
  // The periods double from one divider to the next. At 1 MHz index 0 gives 2 x 4096 clocks, or
  // 8.192 ms, and index 7 gives 256 x 4096, or 1048.576 ms; requests beyond either end take that
  // end.
  struct BitCase {
    double fx, request;
    int divider;
    double achieved;
  } bits[] = {
      {1e6, 0.0, 0, 8.192},       // raised to the shortest period
      {1e6, 100.0, 4, 131.072},   // 31.072 ms away beats 65.536 ms at 34.464 ms
      {1e6, 5000.0, 7, 1048.576}, // lowered to the longest
      {8e6, 1.0, 0, 1.024},
  };
  for (const BitCase& c : bits) {
    // BITCR counts 2^(n+1) x 4096 clocks.
    common::BitFit r = common::FitBit(c.fx / 4096, c.request);
    EXPECT_EQ(r.index, c.divider) << c.request;
    EXPECT_DOUBLE_EQ(r.periodMs, c.achieved) << c.request;
  }
  // A period is 256 steps of 2^divider clocks, so divider 2 at 1 MHz gives 1.024 ms. A duty is
  // (count + 1) / 256: 20 % is 51.2 steps, cut to 51, stored as 50 and written back as 19.921875
  // %.
  struct PwmCase {
    double fx, period, duty0, duty1;
    int divider, count0, count1;
    double achieved, achieved0, achieved1;
  } pwms[] = {
      {1e6, 1.0, 50, 20, 2, 127, 50, 1.024, 50.0, 19.921875},
      {1e6, 1e-8, 100, 0, 1, 255, 3, 0.512, 100.0, 1.5625},
      {1e6, 100.0, 50, 50, 7, 127, 127, 32.768, 50.0, 50.0},
      {8e6, 1.0, 33.3, 66.6, 5, 84, 169, 1.024, 33.203125, 66.40625},
  };
  for (const PwmCase& c : pwms) {
    ebrel::PwmGenerator g;
    g.pwmPeriodMs = c.period;
    g.pwmDutyPercent[0] = c.duty0;
    g.pwmDutyPercent[1] = c.duty1;
    // BestFit replaces the requested period and duties by the achieved ones, so the checks below
    // read the same fields that were set above.
    g.BestFit(c.fx);
    EXPECT_EQ(g.pwmDivider, c.divider) << c.period;
    EXPECT_EQ(g.pwmDutyCount[0], c.count0) << c.period;
    EXPECT_EQ(g.pwmDutyCount[1], c.count1) << c.period;
    EXPECT_DOUBLE_EQ(g.pwmPeriodMs, c.achieved) << c.period;
    EXPECT_DOUBLE_EQ(g.pwmDutyPercent[0], c.achieved0) << c.period;
    EXPECT_DOUBLE_EQ(g.pwmDutyPercent[1], c.achieved1) << c.period;
  }
}

TEST(Ebrel01Search, Timers) {
  DeviceFixture f(std::make_unique<CDev_Ebrel01>(), "Ebrel01", "SOP", DravikLibraryPins("dev_Ebrel01"));
  auto& d = static_cast<CDev_Ebrel01&>(f.dev());
  // A plain timer's period is (count + 1) prescaled clocks: 125 counts of 8 at 1 MHz make 1 ms. In
  // PWM mode the two parts add up: counts 249 and 62 at 8 MHz make 250 + 63 = 313 steps of 256
  // clocks, or 10.016 ms, with a duty of 63 / 313.
  struct Case {
    double fx;
    int timer, mode;
    bool match;
    double period, duty;
    int prescaler, count, dutyCount;
    double achieved, achievedDuty;
  } cases[] = {
      {1e6, 0, 0, false, 1.0, 50, 2, 124, 0, 1.0, 50},
      {8e6, 0, 0, false, 10.0, 50, 5, 77, 0, 9.984, 50},
      {1e6, 0, 0, false, 0.0001, 50, 1, 3, 0, 0.004, 50},        // raised to 4 / fx
      {1e6, 0, 0, false, 1e6, 50, 5, 255, 0, 262.144, 50},       // lowered to 262144 / fx
      {1e6, 1, 0, false, 1.0, 50, 2, 124, 0, 1.0, 50},
      {1e6, 1, 0, false, 10.0, 50, 3, 255, 0, 4.096, 50},        // only 16, 8, 2, 1 are tried
      {1e6, 1, 2, false, 1.0, 50, 1, 249, 249, 1.0, 50},         // prescaler 8, N 125 ties and loses
      {8e6, 1, 2, false, 10.0, 20, 6, 249, 62, 10.016, 20.12779552715655},
      {1e6, 1, 2, false, 1e-5, 50, 0, 3, 3, 0.008, 50},          // raised to 8 / fx
  };
  for (const Case& c : cases) {
    // The defaults are restored for each row because a fit writes its results into the timer,
    // where the next row would find them.
    d.InitDefaults();
    d.timers[c.timer].mode = c.mode;
    d.timers[c.timer].matchInput = c.match;
    d.timers[c.timer].periodMs = c.period;
    d.timers[c.timer].dutyPercent = c.duty;
    if (c.timer == 0) d.BestFitTimer0(c.fx);
    else d.BestFitTimer1(c.fx);
    const Ebrel01Timer& t = d.timers[c.timer];
    EXPECT_EQ(t.prescalerIndex, c.prescaler) << c.timer << " " << c.period;
    EXPECT_EQ(t.count, c.count) << c.timer << " " << c.period;
    // The duty count has a meaning only in PWM mode; the zeros in the other rows are not
    // expectations.
    if (c.mode == 2) {
      EXPECT_EQ(t.dutyCount, c.dutyCount) << c.period;
    }
    EXPECT_NEAR(t.periodMs, c.achieved, 1e-12) << c.timer << " " << c.period;
    EXPECT_DOUBLE_EQ(t.dutyPercent, c.achievedDuty) << c.period;
  }
  // Timer0 counting Timer1 matches: multiples of Timer1's achieved period.
  d.InitDefaults();
  d.timers[0].matchInput = true;
  d.timers[0].periodMs = 10.0;
  // Timer1 has to be fitted first, since its achieved period is Timer0's clock step. With the
  // default 1 ms, 10 ms takes ten matches, stored as count 9; prescaler index 6 stands for the
  // match input.
  d.BestFitTimer1(1e6);
  d.BestFitTimer0(1e6);
  EXPECT_EQ(d.timers[0].prescalerIndex, 6);
  EXPECT_EQ(d.timers[0].count, 9);
  EXPECT_DOUBLE_EQ(d.timers[0].periodMs, 10.0);
}

// A written-back Timer1 duty above two thirds, saved with six decimals and reopened, finds the
// same counts again.
TEST_F(Ebrel01Test, Timer1PwmDutySurvivesSaveAndReopen) {
  d().timers[1].use = true;
  d().timers[1].mode = 2;
  f.Load();
  for (double period : {1.0, 3.7, 0.05, 20.0}) {
    f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, Fmt("%g", period));
    f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "90");
    // A copy, not a reference, because Reopen resets and reloads the timer it is compared with.
    const Ebrel01Timer before = d().timers[1];
    const std::string text = f.AllText();
    const std::string saved = f.SavedText();
    Reopen();
    EXPECT_EQ(d().timers[1].count, before.count) << period;
    EXPECT_EQ(d().timers[1].dutyCount, before.dutyCount) << period;
    EXPECT_EQ(f.AllText(), text) << period;
    // One more refresh after reopening must not move the fitted values any further, or each save
    // would drift.
    f.Refresh();
    EXPECT_EQ(f.SavedText(), saved) << period;
  }
}

// ---- Code generation ------------------------------------------------------------------------------

TEST_F(Ebrel01Test, DefaultsGeneratePortAndClockOnly) {
  f.Load();
  // Clock mode 0 needs no register write, so the function holds comments only.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  // Direction bits are 1 for output. P0 is all outputs, while P1 keeps bit 0 clear for P10.
  EXPECT_EQ(WithoutPinComments(f.Body("void port_init()")),
            (Lines{C("initialize ports"), L("P0IO = 0xFF;", "P0 direction"), L("P0PU = 0x00;", "P0 pullup"),
                   L("P0PD = 0x00;", "P07, P06 pulldown"), L("P0OD = 0x00;", "P0 open drain"),
                   L("P01DB = 0x00;", "debounce : P10, 07, 06"), L("P0   = 0x00;", "P0 port initial value"), "",
                   L("P1IO = 0xFE;", "P1 direction, P10 is read only"), L("P1   = 0x00;", "P1 port initial value"),
                   "", C("Set port functions"), L("P0FSR = 0x00;", "P0 selection")}));
  Lines calls;
  // Collects the init calls in main. A block that is not in use must have no call, and the ports
  // are set up before the clock.
  for (const std::string& line : f.Body("void main()", SECTION_MAIN))
    if (line.find("_init()") != std::string::npos) calls.push_back(line);
  EXPECT_EQ(calls, (Lines{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
}

TEST_F(Ebrel01Test, ClockLines) {
  // OSCCR holds the clock mode shifted left by three: 1 gives 0x08, 2 gives 0x10 and 3 gives 0x18.
  struct Case {
    int mode;
    Lines body;
  } cases[] = {
      {2, {C("internal RC clock (4.000000MHz)"), L("OSCCR = 0x10;", "Set Int. OSC")}},
      {3, {C("internal RC clock (8.000000MHz)"), L("OSCCR = 0x18;", "Set Int. OSC")}},
      {1, {C("internal RC clock (2.000000MHz)"), L("OSCCR = 0x08;", "Set Int. OSC")}},
  };
  f.Load();
  for (const Case& c : cases) {
    d().clkMode = c.mode;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), c.body) << c.mode;
  }
  // A stored 5 is made the default on reading: the 1 MHz comment and nothing to do.
  WriteWorkFile("CLK 0 5 8000000.000000\n");
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
}

TEST_F(Ebrel01Test, PortLinesFromPinsAndPullDowns) {
  auto pin = [&](const char* name) { return d().GetPin(d().FindPinByName(name)); };
  pin("P10")->debounce = 1;
  pin("P07")->debounce = 1;
  pin("P00")->pullUp = 1;
  pin("P01")->openDrain = 1;
  pin("P02")->direction = 0;
  for (int b = 1; b <= 7; ++b) pin(Fmt("P1%d", b).c_str())->direction = 1;
  // Bits 0 and 1 are set on purpose: only P06 and P07 have a pulldown, so 0xC3 must come out as
  // 0xC0.
  d().pullDownMask = 0xC3;
  f.Load();
  Select("PWM0");
  Select("REM");
  f.Refresh();
  const Lines port = f.Body("void port_init()");
  // In P01DB the bits follow the comment from high to low, so P10 and P07 give 0x04 + 0x02. P0IO
  // loses bit 2 for the input P02, and P0FSR has one bit for each of the two selected functions.
  for (const std::string& line :
       {L("P01DB = 0x06;", "debounce : P10, 07, 06"), L("P0PD = 0xC0;", "P07, P06 pulldown"),
        L("P1IO = 0xFE;", "P1 direction, P10 is read only"), L("P0IO = 0xFB;", "P0 direction"),
        L("P0PU = 0x01;", "P0 pullup"), L("P0OD = 0x02;", "P0 open drain"), L("P0FSR = 0x03;", "P0 selection")})
    EXPECT_TRUE(Contains(port, line)) << line;
}

TEST_F(Ebrel01Test, PeripheralRegisterValues) {
  f.Load();
  // PWM generator: divider 2, PWM0 on a pin, PWM1 not, both "High first".
  d().pwm.pwmUse = d().pwm.pwmInterrupt = true;
  Select("PWM0");
  // These fields are set directly and take effect together at the refresh, which fits the periods
  // and writes the source anew.
  d().timers[0].use = true;
  d().timers[0].periodMs = 1.0;
  d().timers[0].outInvert = true;
  d().timers[1].use = true;
  d().timers[1].mode = 2;
  d().timers[1].highFirst = true;
  d().timers[1].periodMs = 1.0;
  d().timers[1].interrupt = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void PWM_init()"),
            (Lines{C("initialize PWM"), C("8bit PWM, period = 1.024000mS"), L("PWM0DR = 0x7F;", "PWM0 duty"),
                   L("PWM1DR = 0x7F;", "PWM1 duty"), L("PWMCR = 0x2A;", "PWM setting"),
                   L("IE1 |= 0x20;", "Enable PWM interrupt")}));
  // 0xAA is 0x82 with prescaler index 2 at bit 2 (0x08) and the output invert bit 0x20.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0xAA;", "timer setting")));
  // Half of 1 ms at 1 MHz is 250 steps of 2 clocks, so both data registers get 249, or 0xF9. T1CR
  // is 0x82 with the PWM bit 0x20 and prescaler index 1 at bit 2 (0x04).
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1DRL = 0xF9;", "1st period count"),
                   L("T1DRH = 0xF9;", "2nd period count"), L("CARCR = 0x01;", "set PWM"),
                   C("INT. time select = CARCR bit5~4"), L("T1CR = 0xA6;", "timer setting"),
                   L("T1CR |= 0x01;", "clear counter"), L("IE2 |= 0x04;", "Enable Timer1 interrupt")}));
  // "Low first" is still PWM mode; only the output's start level differs. Repeat adds its line.
  d().timers[1].highFirst = false;
  d().timers[1].outInvert = true;
  d().pwmMode[1] = 1;
  d().timers[0].outInvert = false;
  d().timers[0].matchInput = true;
  d().pwm.pwmLowFirst[0] = d().pwm.pwmLowFirst[1] = true;
  f.Refresh();
  const Lines t1 = f.Body("void Timer1_init()");
  EXPECT_TRUE(Contains(t1, L("T1CR = 0xA6;", "timer setting")));
  // CARCR carries both output settings: 0x01 for "High first", now gone, and 0x80 for the T1out
  // invert set above.
  EXPECT_TRUE(Contains(t1, L("CARCR = 0x80;", "set PWM")));
  EXPECT_TRUE(Contains(t1, L("CARCR |= 0x02;", "PWM repeat mode")));
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0x9A;", "timer setting")));
  // Timer0 asks for 1 ms, but its smallest count of 3 means four Timer1 matches of 1 ms each. T0CR
  // becomes 0x82 with index 6 at bit 2 (0x18), or 0x9A.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), C("8bit timer, period = 4.000000mS use Timer1 match")));
  // Compared with 0x2A, the two "Low first" choices add bits 4 and 6; the divider is still 2.
  EXPECT_TRUE(Contains(f.Body("void PWM_init()"), L("PWMCR = 0x7A;", "PWM setting")));
  // Timer mode writes its T1out setting.
  d().timers[1].mode = 0;
  f.Refresh();
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit timer, period = 1.000000mS"), L("T1DRH = 0x7C;", "period count"),
                   L("CARCR = 0x80;", "set T1out"), L("T1CR = 0x8A;", "timer setting"),
                   L("T1CR |= 0x01;", "clear counter"), L("IE2 |= 0x04;", "Enable Timer1 interrupt")}));
  for (const char* r : {"void INT_PWM() interrupt 11", "void INT_Timer1() interrupt 14"})
    EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(r)) << r;
}

TEST_F(Ebrel01Test, ExternalInterruptsBitAndWatchdog) {
  // The values are use, interrupt and detection.
  d().ext.extInt[1] = {true, true, 1};
  d().ext.extInt[0] = {true, false, 2};
  d().ext.extInt[2] = {false, true, 2};
  d().bit.bitUse = d().bit.bitInterrupt = true;
  d().bit.bitPeriodMs = 100.0;
  d().wdt.wdtUse = d().wdt.wdtReset = true;
  d().wdt.wdtCount = 0x40;
  f.Load();
  // Each interrupt has two bits in EIPOL holding detection + 1: INT0 gives 3, INT1 gives 2 shifted
  // by two, together 0x0B. INT2 is not in use, so its bits stay clear and its interrupt is not
  // enabled although its flag is set.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL = 0x0B;", "edge : external INT.2~0"),
                   L("IE |= 0x02;", "Enable Ext.INT.1")}));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT0'"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT2'"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext1() interrupt 1"));
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext0() interrupt 0"));
  // 100 ms is fitted to divider index 4, the nearest period at 1 MHz, and that index is what goes
  // into BITCR.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x04;", "period = 131.072000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x40;", "period"),
                                              L("WDTCR = 0xC0;", "setting"), "\tWDT_clear();"}));
  // With wdtReset set the watchdog resets the chip instead of interrupting, so no routine is
  // written for it.
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 21"));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  // A used EINT2 without its pin: the warning, and the code is still written.
  d().ext.extInt[2].use = true;
  // Giving EINT0 its pin must clear the first warning at the next refresh, while the newly used
  // EINT2 raises its own. EIPOL gains 3 shifted by four, 0x30.
  Select("EINT0");
  f.Refresh();
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT2'"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT0'"));
  EXPECT_TRUE(Contains(f.Body("void ExINT_init()"), L("EIPOL = 0x3B;", "edge : external INT.2~0")));
  EXPECT_TRUE(Contains(f.Body("void ExINT_init()"), L("IE |= 0x04;", "Enable Ext.INT.2")));
}

// ---- Idempotent refresh --------------------------------------------------------------------------

TEST_F(Ebrel01Test, RandomEditsKeepRefreshAndReopenStable) {
  d().pwm.pwmUse = true;
  d().bit.bitUse = true;
  for (auto& t : d().timers) t.use = true;
  d().timers[1].mode = 2;
  d().timers[1].periodMs = 3.3;
  d().timers[1].dutyPercent = 77.7;
  f.Load();
  // A fixed seed gives the same edits on every run, so a failure can be repeated.
  std::mt19937 rng(4601);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "93.3"};
  for (int round = 0; round < 80; ++round) {
    // Collected anew each round, because the grid is loaded again after every fifth one and edits
    // may change what it holds.
    std::vector<CGridProperty*> items;
    // A std::function is used because the lambda has to call itself by name. Groups are not edited
    // themselves but are searched for items.
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // An item with options gets one of them three times in four and otherwise a text that may not
    // be on its list. Items without options always get a text.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    // Edits pile up for five rounds before each check, so the item named in a failure is only the
    // last of them, not necessarily the cause.
    if (round % 5 != 4) continue;
    // Both texts are taken before the extra refresh, which must change nothing. Reopening must
    // then rebuild the same source from the saved records alone, and saving again must give the
    // same file.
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
