/*
 * Runs the Cumbar05 device model through loading, grid edits, count searches and source
 * generation. Tests set values through a work file, through grid paths or directly in d().blocks,
 * and then compare fields, item texts or generated lines. Direct changes need f.Refresh() before
 * the output follows, while edits made through the grid are checked straight away. The clock comes
 * from the external frequency, 8 MHz at the start, and the expected counts are worked out from
 * that unless a test changes it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "devices/remote/Cumbar05.h"
#include "platform/Text.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using V = std::vector<std::string>;

std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }

V Names(const CGridProperty* g) {
  V v;
  for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

bool Contains(const V& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

class Cumbar05Test : public ::testing::Test {
 protected:
  Cumbar05Test() : f(std::make_unique<CDev_Cumbar05>(), "Cumbar05", "LQFP", Cumbar05TestPins()) {}
  CDev_Cumbar05& d() { return static_cast<CDev_Cumbar05&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Takes the pin number because one function can sit on several pins, as INT0 does, and a search
  // by name could not tell them apart. The limit of ten turns a wrong name into a failed assertion
  // instead of an endless loop.
  void SelectOn(int pin, const char* name) {
    int k = 0;
    while (k < 10 && d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    ASSERT_LT(k, 10) << name;
    d().GetPin(pin)->selectedFunction = k;
  }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Saves, clears and reloads, so a setting that survives has really passed through the file.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

TEST_F(Cumbar05Test, RecordsAndVectors) {
  ASSERT_EQ(d().vectors.size(), 24u);
  // These vectors have no routine, which is marked by an empty name and not by a null pointer.
  for (int n : {0, 6, 17}) EXPECT_STREQ(d().vectors[n].routineName, "") << n;
  EXPECT_STREQ(d().vectors[18].routineName, "INT_Remocon()");
  std::string saved = f.SavedText();
  // The clock record has two fields here, divider and frequency, as there is no clock source to
  // store.
  EXPECT_NE(saved.find("CLK 0 8000000.000000\n"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("I2C"), std::string::npos);
  EXPECT_NE(saved.find("\nIRC 0 0 0 0 0 0 0 0 0 0 0 0 0\nKEY 0 0 0\n"), std::string::npos);
  // Each record carries at least one value that loading must correct. Divider 6 becomes 0, a
  // frequency of 0 becomes 1 MHz, a duty of 150 is cut to 100, parity 9 becomes 0 and 3 stop bits
  // become 2.
  WriteWorkFile("CLK 6 0.0\nTMR1 1 0 0 1 2 3.0 0 1 150.0\nUART1 1 0 0 0 4800.0 9 1 3\nWDT 1 1 5\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clock.divider, 0);
  EXPECT_DOUBLE_EQ(d().clock.extHz, 1000000.0);
  EXPECT_TRUE(d().blocks.timer[1].pwmPolarity);
  EXPECT_DOUBLE_EQ(d().blocks.timer[1].pwmDuty, 100.0);
  EXPECT_EQ(d().blocks.uart[1].parity, 0);
  EXPECT_EQ(d().blocks.uart[1].stopBits, 2);
  // Taken after the corrections, so it shows that corrected values are stable when saved and
  // loaded again.
  const std::string first = f.SavedText();
  d().InitDefaults();
  d().LoadProject();
  EXPECT_EQ(f.SavedText(), first);
}

TEST_F(Cumbar05Test, GroupsAndEdits) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "Basic interval timer", "BOD (Brown out detector)", "Ext. interrupt",
                    "IR capture", "Key scan", "REMOCON", "Timer/Capture/PWM", "UART interface", "Watch-dog timer",
                    "Watch timer"}));
  EXPECT_EQ(f.Item({"IR capture", "int. VRef."})->GetOptions(),
            (V{"1/8Vdd", "2/8Vdd", "3/8Vdd", "4/8Vdd", "5/8Vdd", "6/8Vdd", "7/8Vdd", "15/16Vdd"}));
  // The items offered depend on the port: P50 has an open drain setting but no BPC, while P00 has
  // BPC and a pin change interrupt but no open drain.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P5 :", "#41  : P50"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#1   : P00/KS0"})),
            (V{"Function", "Direction", "Pullup", "BPC", "Pin change INT.", "Comment"}));
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  EXPECT_DOUBLE_EQ(d().clock.extHz, 1000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(d().clock.extHz, 12000000.0);
  f.Edit({"System clock", "Divider"}, "1/2");
  // The frequency was just clamped from 20 to 12 MHz, so half of it is 6 MHz.
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "6.000000");
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  f.Edit({"IR capture", "VRef. source"}, "external");
  // The internal reference is hidden once an external one is chosen, while the amplifier output
  // setting stays because the amplifier is still on.
  EXPECT_FALSE(f.Item({"IR capture", "int. VRef."})->IsVisible());
  EXPECT_TRUE(f.Item({"IR capture", "IR AMP out"})->IsVisible());
}

TEST_F(Cumbar05Test, ListedSearchRowsAt8MHz) {
  f.Load();
  EXPECT_EQ(d().blocks.rem.carrierDivider, 0);
  // 8 MHz / 38 kHz is 210.5 clocks, rounded to 211 and split into 70 high and 141 low.
  EXPECT_DOUBLE_EQ(d().blocks.rem.carrierFreq, 8000000.0 / 211);
  EXPECT_EQ(d().blocks.rem.carrierHighCount, 70);
  EXPECT_EQ(d().blocks.rem.carrierLowCount, 141);
  // 8 MHz / (16 x 52) is 9615.4 baud, and the register holds 52 less one.
  EXPECT_EQ(d().blocks.uart[0].baudValue, 51);
  EXPECT_EQ(d().blocks.uart[0].doubleSpeed, 0);
  EXPECT_EQ(d().blocks.timer[0].prescaler, 3);
  // 1 ms is 8000 clocks, which is exactly 125 steps of 64.
  EXPECT_EQ(d().blocks.timer[0].count, 124);
  // Far out of reach, so the search ends at the largest prescaler and a full 8-bit count. The
  // short period below is under one clock and ends at the minimum count of 3.
  Timer(0, "Period (ms)", "1e9");
  EXPECT_EQ(d().blocks.timer[0].prescaler, 6);
  EXPECT_EQ(d().blocks.timer[0].count, 255);
  Timer(0, "Period (ms)", "0.0001");
  EXPECT_EQ(d().blocks.timer[0].prescaler, 0);
  EXPECT_EQ(d().blocks.timer[0].count, 3);
  // The synchronous search clears the double-speed bit (not saved, so a reopen agrees).
  d().blocks.uart[0].doubleSpeed = 1;
  f.Edit({"UART interface", "UART0", "Operation"}, "Sync. UART");
  EXPECT_EQ(d().blocks.uart[0].doubleSpeed, 0);
}

TEST_F(Cumbar05Test, RandomEditsRefreshAndReopenIdempotently) {
  f.Load();
  std::mt19937 rng(505);
  // "nan" is worth keeping in the list: it compares false with everything, so a range check
  // written with < and > alone lets it through.
  const char* const texts[] = {"0", "-5", "abc", "1e9", "12.5", "0x3B", "150", "0.001", "38", "nan", ""};
  for (int round = 0; round < 50; ++round) {
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      for (int i = 0; i < p->GetSubItemsCount(); ++i) {
        CGridProperty* c = p->GetSubItem(i);
        if (c->IsGroup()) collect(c);
        else items.push_back(c);
      }
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    for (int e = 0; e < 4; ++e) {
      CGridProperty* item = items[rng() % items.size()];
      std::string value;
      if (item->GetOptionCount() > 0) value = item->GetOptions()[rng() % item->GetOptions().size()];
      else value = texts[rng() % std::size(texts)];
      f.Edit(item, value);
    }
    SCOPED_TRACE(round);
    // The text is taken after the edits have settled. A plain refresh and a full reopen must both
    // reproduce it exactly.
    const std::string text = f.AllText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), text);
    Reopen();
    ASSERT_EQ(f.AllText(), text);
  }
}

TEST_F(Cumbar05Test, GeneratedLines) {
  f.Load();
  V functions;
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    if (functions.empty() || functions.back() != l.function) functions.push_back(l.function);
  EXPECT_EQ(functions, (V{"void BOD_init()", "void clock_init()", "void port_init()"}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  const V port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P5OD = 0x00;", "open drain")));
  EXPECT_TRUE(Contains(port, L("P5   = 0x00;", "port initial value")));
  for (const auto& l : port) EXPECT_EQ(l.find("P4BPC"), std::string::npos);

  // Bits 0 and 7 stand for P00 and P07, and the mask goes into the register unchanged.
  d().blocks.pinChangeMask = 0x81;
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P0PC = 0x81;", "enable PCI0 port")));
  EXPECT_TRUE(HasRoutine("void INT_PCI0() interrupt 5"));

  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "edge RISING");
  const V ext = f.Body("void ExINT_init()");
  // Two bits for each input put INT2 at bits 5~4, hence 0x30. A rising edge leaves the polarity
  // bit clear. The enable bit in IE is 3, the same as the vector number, while EIENAB counts from
  // INT0 and uses bit 2.
  EXPECT_TRUE(Contains(ext, L("EIEDGE = 0x30;", "level / edge")));
  EXPECT_TRUE(Contains(ext, L("EIPOLA = 0x00;", "polarity")));
  EXPECT_TRUE(Contains(ext, L("IE |= 0x08;", "INT. 3,2,1,0")));
  EXPECT_TRUE(Contains(ext, L("EIENAB = 0x04;", "enable INT pin")));
  EXPECT_TRUE(HasRoutine("void INT_Ext2() interrupt 3"));

  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  // 37.288 ms is 298304 clocks, or 4661 = 0x1235 steps of 64. The count is one less, 0x1234, and
  // its bytes go to T1DR and T0DR.
  Timer(0, "Period (ms)", "37.288");  // 0x1235 x 64 clocks
  const V t0 = f.Body("void Timer0_init()");
  EXPECT_TRUE(Contains(t0, L("T0CR = 0x8E;", "timer setting")));
  EXPECT_TRUE(Contains(t0, L("T1CR = 0x4C;", "16bit")));
  EXPECT_TRUE(Contains(t0, L("T1DR = 0x12;", "period count High")));
  EXPECT_TRUE(Contains(t0, L("T0DR = 0x34;", "period count Low")));

  // Timer0 must return to 8 bits before Timer1 can be used on its own.
  Timer(0, "bit count", "8bit");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM polarity", "High first");
  Timer(1, "Period (ms)", "0.128");  // 1024 clocks on divider 1
  const V t1 = f.Body("void Timer1_init()");
  EXPECT_TRUE(HasWarning("PWM1 : Select pin function as T1"));
  EXPECT_TRUE(Contains(t1, L("T1CR = 0xA2;", "PWM setting")));
  // The period count is 0x3FF and the duty count at 50 % is 0x1FF. Their top bits, 3 shifted up by
  // two plus 1, make 0x0D, and both low bytes are 0xFF.
  EXPECT_TRUE(Contains(t1, L("PWM1HR = 0x0D;", "period & duty High")));
  EXPECT_TRUE(Contains(t1, L("PWM1PR = 0xFF;", "period Low")));
  EXPECT_TRUE(Contains(t1, L("PWM1DR = 0xFF;", "duty Low")));

  SelectOn(31, "INT0");
  SelectOn(11, "INT0");
  f.Refresh();
  // Two pins claim INT0, so the conflict is reported by port name and the selection register keeps
  // 0.
  EXPECT_TRUE(HasWarning("port selection error : INT0 (P36 and P12)"));
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("PSR0 = 0x00;", "port selection")));

  f.Edit({"Key scan", "Interrupt"}, "Enable");
  // Enabling the interrupt is not enough: no key scan pin is selected, so no function is
  // generated.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void KeyScan_init()"));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_EQ(f.Body("void WDT_init()").size(), 4u);
  // With Reset as the action the watch-dog needs no interrupt routine.
  EXPECT_FALSE(HasRoutine("void INT_WDT() interrupt 21"));

  f.Edit({"BOD (Brown out detector)", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void INT_BOD() interrupt 8", SECTION_INTERRUPTS).back(), "\t//if (BODSR & 0x08) BOD @2.4V");

  f.Edit({"IR capture", "Use or not"}, "Use");
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  f.Edit({"IR capture", "int. VRef."}, "15/16Vdd");
  // 15/16Vdd is the last of eight options, index 7, and shows up in the low three bits. Index 1 is
  // the line after the title comment.
  EXPECT_EQ(f.Body("void IR_init()")[1], L("IRCC0 = 0x87;", "IR AMP"));
}

}  // namespace
