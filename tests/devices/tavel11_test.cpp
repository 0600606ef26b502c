/*
 * Checks the Tavel11 device against Tavel12: what the two share, and where Tavel11 offers fewer
 * timer choices. Apart from the first test, which builds both devices through the factory, each
 * test drives one Tavel11 through a DeviceFixture: prepare a work file or pins, call Load, edit
 * items by their path in the property tree, then compare generated function bodies, warnings and
 * saved text. Work files and direct pin settings go in before the first Load, and a pin changed
 * afterwards needs a Refresh before the text is read.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/tavel2/Tavel11.h"
#include "platform/Text.h"
#include "tests/devices/Tavel12Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Expected text must match to the character: the statement is padded to 16 columns before the tab,
// so the 13 characters of "T2CRH = 0x00;" gain three spaces.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }

class Tavel11Test : public ::testing::Test {
 protected:
  Tavel11Test() : f(std::make_unique<CDev_Tavel11>(), "Tavel11", "LQFP", Tavel12TestPins(false)) {}
  // The cast is valid because the constructor hands the fixture a CDev_Tavel11.
  CDev_Tavel11& dev() { return static_cast<CDev_Tavel11&>(f.dev()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following Load.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Compares whole lines, tabs and padding included; an empty body gives false.
  bool HasLine(const std::string& header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  DeviceFixture f;
};

TEST(Tavel11Build, SameDefaultsAndVectorsAsTavel12ButTheOtherPart) {
  auto t11 = CreateDevice("tavel11.h");
  auto t12 = CreateDevice("Tavel12.h");
  auto* a = dynamic_cast<CDev_Tavel11*>(t11.get());
  auto* b = dynamic_cast<CDev_Tavel12*>(t12.get());
  // A failed creation also ends here, since dynamic_cast of a null pointer gives null.
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(dynamic_cast<CDev_Tavel11*>(t12.get()), nullptr);
  EXPECT_FALSE(a->IsTavel12Part());
  EXPECT_TRUE(b->IsTavel12Part());
  // Asserted, not expected, because the loop below indexes both tables up to 22.
  ASSERT_EQ(a->vectors.size(), 23u);
  ASSERT_EQ(b->vectors.size(), 23u);
  for (size_t i = 0; i < 23; ++i) {
    EXPECT_STREQ(a->vectors[i].routineName, b->vectors[i].routineName);
    EXPECT_STREQ(a->vectors[i].description, b->vectors[i].description);
  }
  EXPECT_DOUBLE_EQ(a->GetSystemClock(), 1000000.0);
  // Saved records of both fresh objects are the same.
  ResetGlobals();
  TempDir dir;
  workDataFilePath = dir.File("a.QGW");
  a->SaveProject();
  std::ifstream ina(workDataFilePath);
  std::string sa((std::istreambuf_iterator<char>(ina)), {});
  workDataFilePath = dir.File("b.QGW");
  b->SaveProject();
  std::ifstream inb(workDataFilePath);
  std::string sb((std::istreambuf_iterator<char>(inb)), {});
  EXPECT_EQ(sa, sb);
  ResetGlobals();
}

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

TEST_F(Tavel11Test, SixteenBitTimerGroups) {
  f.Load();
  using V = std::vector<std::string>;
  // Names are compared in order, so moving an item within the group fails the test too.
  V nine{"Use or not",     "Interrupt", "Function",     "input source", "Period (ms)",
         "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})), nine);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})), nine);
  CGridProperty* fn2 = f.Item({"Timer/Capture/PWM", "Timer2", "Function"});
  EXPECT_EQ(fn2->GetOptions(), V{"Timer"});
  EXPECT_EQ(fn2->GetDescription(), "Timer only");
  CGridProperty* in2 = f.Item({"Timer/Capture/PWM", "Timer2", "input source"});
  EXPECT_EQ(in2->GetOptions(), V{"Clock"});
  EXPECT_EQ(in2->GetDescription(), "Clock only");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "Function"})->GetOptions(), (V{"Timer", "Capture"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "input source"})->GetOptions(), (V{"Clock", "Timer1 match"}));
  // The Timer0 and Timer1 groups are Tavel12's.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})).size(), 8u);
}

TEST_F(Tavel11Test, StoredTavel12OnlyChoicesBecomeTimers) {
  // The fourth and fifth numbers after the tag load as extInput and function. TMR2 asks for
  // external input and function 2, TMR3 for function 2 only; neither choice is offered on this
  // part, so both fall back to 0.
  WriteWorkFile("TMR2 1 0 1 1 2 1.0 4660 1 50.0\nTMR3 1 1 1 0 2 1.0 0 1 50.0\n");
  f.Load();
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Function"})->GetValue(), "Timer");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->GetValue(), "Clock");
  EXPECT_EQ(dev().timers[2].function, 0);
  EXPECT_FALSE(dev().timers[2].extInput);
  EXPECT_EQ(dev().timers[3].function, 0);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "Function"})->GetValue(), "Timer");
  // With the external input dropped, its pin is no longer asked for.
  EXPECT_FALSE(HasWarning("Timer2 : Select pin function as EC2"));
  // The whole body is compared, so an extra line fails. At 1 MHz, 1 ms is 1000 counts, and the
  // period registers hold one less: 999 = 0x03E7. The record's second number is 0, hence no
  // interrupt line, while Timer3 below has 1 and gets one.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (std::vector<std::string>{C("initialize Timer2"), C("16bit timer, period = 1.000000mS"),
                                      L("T2CRH = 0x00;", "timer setting High"), L("T2CRL = 0xC0;", "timer setting Low"),
                                      L("T2ADRH = 0x03;", "period count High"), L("T2ADRL = 0xE7;", "period count Low"),
                                      L("T2CRH |= 0x80;", "enable counter")}));
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (std::vector<std::string>{C("initialize Timer3"), C("16bit timer, period = 1.000000mS"),
                                      L("T3CRH = 0x00;", "timer setting High"), L("T3CRL = 0xC0;", "timer setting Low"),
                                      L("T3ADRH = 0x03;", "period count High"), L("T3ADRL = 0xE7;", "period count Low"),
                                      L("IE2 |= 0x10;", "Enable Timer3 interrupt"),
                                      L("T3CRH |= 0x80;", "enable counter")}));
  // The corrected values are what the next save writes.
  std::string saved = f.SavedText();
  // Only the rejected choices change; other values, such as 4660, survive the correction.
  EXPECT_NE(saved.find("TMR2 1 0 1 0 0 1.000000 4660 1 50.000000\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("TMR3 1 1 1 0 0 1.000000 0 1 50.000000\n"), std::string::npos) << saved;
}

TEST_F(Tavel11Test, Timer3CaptureAndTimer1Match) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Capture");
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 13"));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CRH = 0x10;", "capture setting High")));
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Timer");
  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "Timer1 match");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Period (ms)"}, "10");
  EXPECT_TRUE(HasLine("void Timer3_init()", C("16bit timer, period = 10.000000mS use Timer1 match")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CRL = 0xE0;", "timer setting Low")));
  // A low byte of 9 fits ten counts less one, that is 1 ms for each Timer1 match.
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3ADRL = 0x09;", "period count Low")));
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer3", "Period (ms)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "PWM duty (%)"})->IsVisible());
}

TEST_F(Tavel11Test, Port9KeepsItsLowPins) {
  // Bits 0 and 1 of the port 9 registers belong to these pins, hence pullup 0x03. Direction reads
  // 0x0F because bits 2 and 3 are set without this test touching them.
  for (int pin : {73, 74}) {  // P90, P91
    dev().GetPin(pin)->direction = 1;
    dev().GetPin(pin)->pullUp = 1;
  }
  f.Load();
  const std::string h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P9IO = 0x0F;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P9PU = 0x03;", "pullup")));
  EXPECT_TRUE(HasLine(h, L("P9FSR = 0x00;", "P9")));
  dev().GetPin(73)->selectedFunction = 1;  // Xin
  dev().GetPin(74)->selectedFunction = 1;  // Xout
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("P9FSR = 0x03;", "P9")));
}

TEST_F(Tavel11Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  // 123.4 ms is 123400 counts at 1 MHz, more than 16 bits hold, so this period cannot use the
  // undivided clock.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "123.4");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "Timer1 match");
  // Changed after Timer3 was set to count Timer1 matches, so Timer3's result depends on a later
  // edit to another group.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "0.3");
  std::string first = f.AllText();
  // Taken before the second Load, which must bring back the same text and save the same records.
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
