/*
 * Checks how one device class loads its settings, shows them in the property grid and turns them
 * into C source text. A fixture owns the device; tests change settings through a work file, a grid
 * edit or a direct field write, then read back fields, grid texts or generated function bodies.
 * Direct field writes need a Refresh before the generated text is read, while an edit brings grid
 * and text up to date itself. Expected source lines are compared as whole strings, so spacing and
 * comment text are part of what is tested.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/tavel3/Vaskel01.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to 16 columns, as the generated lines do. A longer statement is not cut; it
// only moves its comment to the right.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

class Vaskel01Test : public ::testing::Test {
 protected:
  Vaskel01Test() : f(std::make_unique<CDev_Vaskel01>(), "Vaskel01", "LQFP", Vaskel01TestPins()) {}
  CDev_Vaskel01& dev() { return static_cast<CDev_Vaskel01&>(f.dev()); }
  early::Quist01FamilyDevice& q() { return dev(); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends and a
  // following LoadProject reads the complete text.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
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
  CGridProperty* Timer(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

TEST_F(Vaskel01Test, SystemClockOfItsOwnTables) {
  // The rc index counts for source 0 and the pll index for source 2. Index 3 gives 2 MHz and pll
  // index 8 gives 14745600 Hz, while rc index 4 and pll indexes 9 and -1 lie outside the tables
  // and fall back to 8 MHz.
  struct Case {
    int source, rc, pll;
    double hz;
  } cases[] = {{0, 1, 0, 8e6},  {0, 0, 0, 16e6},      {0, 3, 0, 2e6},  {0, 4, 0, 8e6},  {2, 1, 8, 14745600},
               {2, 1, 9, 8e6},  {2, 1, -1, 8e6},      {2, 1, 7, 11075584}, {3, 1, 0, 125000}};
  for (const Case& c : cases) {
    q().clockSource = c.source;
    q().intFreqIndex = c.rc;
    q().pllIndex = c.pll;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.source << " " << c.rc << " " << c.pll;
  }
}

TEST_F(Vaskel01Test, DefaultsAndRecords) {
  EXPECT_EQ(q().intFreqIndex, 1);
  EXPECT_EQ(dev().vectors.size(), 32u);
  // A clock record of the twin reads with this part's meaning of the indexes.
  WriteWorkFile("CLK 0 3 0 8000000.000000\nEXTINT2 1 0 5\nEXTINT3 1 0 6\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 2e6);
  EXPECT_EQ(q().extInt[2].detection, 5);
  // Detection has six choices, 0 to 5. The 5 above is kept, but the 6 of EXTINT3 is out of range
  // and becomes 0.
  EXPECT_EQ(q().extInt[3].detection, 0);
  // Out-of-range clock choices are the part's reset clock.
  WriteWorkFile("CLK 7 8 -1 20000000.0\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(q().clockSource, 0);
  EXPECT_EQ(q().intFreqIndex, 1);
  EXPECT_EQ(q().pllIndex, 0);
  EXPECT_DOUBLE_EQ(q().extClockHz, 12000000.0);
  f.Load();
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1 0 12000000.000000\n"), std::string::npos) << saved;
  // A second device loads the text the first one saved and must save it unchanged, so a value that
  // is lost or rounded between writing and reading shows up here.
  DeviceFixture g(std::make_unique<CDev_Vaskel01>(), "Vaskel01", "LQFP", Vaskel01TestPins());
  std::ofstream(g.workFile()) << saved;
  g.Load();
  EXPECT_EQ(g.SavedText(), saved);
}

TEST_F(Vaskel01Test, GridTextsAndLimits) {
  f.Load();
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "8.0");
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetDescription(), "One of: 2MHz, 4MHz, 8MHz, 16MHz");
  CGridProperty* pll = f.Item({"System clock", "PLL Freq. (Hz)"});
  // Nine options match the valid PLL indexes 0 to 8 of the clock table test; option 7 is the
  // rounded text for 11075584 Hz.
  ASSERT_EQ(pll->GetOptionCount(), 9);
  EXPECT_EQ(pll->GetOptions()[7], "11.07M");
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT0", "Detection"})->GetOptionCount(), 6);
  EXPECT_EQ(Timer(0, "bit count")->GetDescription(), "One of:8bit or 16bit");
  EXPECT_EQ(Timer(0, "Period (ms)")->GetDescription(), "Specifies the timer period");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "12");
  EXPECT_DOUBLE_EQ(q().extClockHz, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "15");
  EXPECT_DOUBLE_EQ(q().extClockHz, 12000000.0);
  // The bit count has to be set first, since the TDR text takes its width from it: AB appears as
  // 0x00AB in 16-bit mode.
  f.Edit(Timer(0, "bit count"), "16bit");
  f.Edit(Timer(0, "TDR (CDR)"), "AB");
  EXPECT_EQ(Timer(0, "TDR (CDR)")->GetValue(), "0x00AB");
}

TEST(Vaskel01Grid, SixteenBitTdrShowsFourDigitsRightAfterTheBuild) {
  DeviceFixture f(std::make_unique<CDev_Vaskel01>(), "Vaskel01", "LQFP", Vaskel01TestPins());
  std::ofstream(f.workFile()) << "TMR0 0 0 1 0 0 1.0 171 0 50.0\n";
  f.dev().LoadProject();
  CPropertyGrid grid;
  // The grid is built directly, without the fixture's Load, so the four digits must come from the
  // build step itself. The record's 171 is 0xAB.
  f.dev().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetValue(), "0x00AB");
}

TEST_F(Vaskel01Test, ClockLines) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("internal RC clock (8.0MHz)"), C("Nothing to do for the default clock")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "16.0");
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x80;", "Internal clock")));
  f.Edit({"System clock", "Clock source"}, "fSub/PLL");
  f.Edit({"System clock", "PLL Freq. (Hz)"}, "14.75M");
  EXPECT_TRUE(HasLine("void clock_init()", L("PLLCR = 0x11;", "set PLL divider")));
  // Indexes set directly outside the tables: nothing out of range is written, nothing changed.
  q().clockSource = 0;
  // Unlike loading a file, a refresh does not repair a bad index: 8 stays stored, and the
  // generator writes only the default-clock comment.
  q().intFreqIndex = 8;
  f.Refresh();
  EXPECT_EQ(q().intFreqIndex, 8);
  EXPECT_TRUE(HasLine("void clock_init()", C("Nothing to do for the default clock")));
  q().clockSource = 2;
  q().pllIndex = -1;
  f.Refresh();
  EXPECT_EQ(q().pllIndex, -1);
  // Searching every line for the register name also catches a PLLCR write with an unexpected
  // value, which comparing with one exact line would miss.
  for (const auto& l : f.Body("void clock_init()")) EXPECT_EQ(l.find("PLLCR"), std::string::npos);
}

TEST_F(Vaskel01Test, ExternalInterruptBothChoicesAndIe0) {
  f.Load();
  // Bit n of these registers belongs to interrupt n, so 2 and 5 together give 0x24. Choice 2 sets
  // only the EIBOTH bit, while choice 5 sets the EIEDGE bit as well, which is why EIEDGE is 0x20.
  q().extInt[2] = {true, false, 2};
  q().extInt[5] = {true, false, 5};
  f.Refresh();
  const char* h = "void ExINT_init()";
  EXPECT_TRUE(HasLine(h, L("EIEDGE = 0x20;", "level / edge")));
  EXPECT_TRUE(HasLine(h, L("EIPOLA = 0x00;", "polarity")));
  EXPECT_TRUE(HasLine(h, L("EIBOTH = 0x24;", "both polarity")));
  EXPECT_TRUE(HasLine(h, L("EIENAB = 0x24;", "enable INT pin")));
  for (const auto& l : f.Body(h)) EXPECT_EQ(l.find(" |= "), std::string::npos) << l;
  q().extInt[1] = {true, true, 4};
  q().pciEnableP0 = 0x01;
  f.Refresh();
  // Both functions write IE0 with |=, so whichever runs second keeps the bits the other has set.
  EXPECT_TRUE(HasLine(h, L("IE0 |= 0x02;", "INT. 3~0")));
  EXPECT_TRUE(HasLine("void port_init()", L("IE0 |= 0x10;", "enable PCI interrupt 0")));
}

TEST_F(Vaskel01Test, PortsP0ToP8AndTimerPeriodRegisters) {
  std::vector<std::string> pins = Vaskel01TestPins();
  // The extra pin shows that a pin named P90 alone does not make the port code write a ninth port.
  pins.push_back("P90");
  DeviceFixture g(std::make_unique<CDev_Vaskel01>(), "Vaskel01", "LQFP", pins);
  g.Load();
  bool p8 = false, p9 = false;
  for (const auto& l : g.Body("void port_init()")) {
    p8 = p8 || l.find("P8IO") != std::string::npos;
    p9 = p9 || l.find("P9IO") != std::string::npos;
  }
  EXPECT_TRUE(p8);
  EXPECT_FALSE(p9);
  auto& b = static_cast<CDev_Vaskel01&>(g.dev());
  // Timer 2 keeps its default function and uses the T2DR pair; function 2 moves timer 3 to the
  // PWM3 period registers.
  b.timer[2].use = true;
  b.timer[3].use = true;
  b.timer[3].function = 2;
  g.Refresh();
  const auto t2 = g.Body("void Timer2_init()");
  EXPECT_NE(std::find(t2.begin(), t2.end(), L("T2DRL = 0x7C;", "period count Low")), t2.end());
  EXPECT_NE(std::find(t2.begin(), t2.end(), L("T2DRH = 0x00;", "period count High")), t2.end());
  const auto t3 = g.Body("void Timer3_init()");
  EXPECT_NE(std::find(t3.begin(), t3.end(), L("PWM3LPR = 0x3F;", "period count Low")), t3.end());
}

TEST_F(Vaskel01Test, RefreshIsIdempotent) {
  f.Load();
  q().timer[5].use = true;
  q().timer[5].function = 2;
  q().uart[3].use = true;
  f.Edit(Timer(5, "Period (ms)"), "2.5");
  // Changing the clock after the period makes the timer search run again at 2 MHz. A further
  // refresh must then find the same registers, or saved projects would drift.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "2.0");
  const std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
