/*
 * Checks the Cumbar03 device, whose clock is either a 4 MHz ring oscillator or a divided external
 * source, from saved records to generated C code. The fixture holds one device, which tests change
 * through grid edits or, followed by a refresh, through its fields. The clock choice feeds the
 * searches for counts and periods, so the expected numbers depend on which source is selected at
 * that point. GeneratedLines is one long sequence in which each step builds on the edits before
 * it; moving a step can change the results of later ones.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <random>

#include "devices/remote/Cumbar03.h"
#include "platform/Text.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using V = std::vector<std::string>;

// The trailing blanks that pad short statements to 16 columns are part of the expected text.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& stmt) { return "\t" + stmt; }

// Accepts null and then returns an empty list, which fails against the filled lists expected
// below.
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

class Cumbar03Test : public ::testing::Test {
 protected:
  // The device type and the pin list must belong together: d() casts to this type without a check,
  // and SelectOn() looks up names on these pins.
  Cumbar03Test() : f(std::make_unique<CDev_Cumbar03>(), "Cumbar03", "SSOP", Cumbar03TestPins()) {}
  CDev_Cumbar03& d() { return static_cast<CDev_Cumbar03&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  void SelectOn(int pin, const char* name) {
    // The slot number is found by name, so tests don't depend on the order of functions on a pin.
    // Ten slots are tried; if none matches, the assertion returns before anything is stored.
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
  // Writes the project before the defaults wipe it, then loads it into the same device object, so
  // only what the saved text carries can survive.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

TEST_F(Cumbar03Test, DefaultRecordsAndSafeReading) {
  EXPECT_EQ(d().vectors.size(), 24u);
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 0 8000000.000000\n"), std::string::npos) << saved;
  // The newlines on both sides tie the match to a complete record, so an extra or missing field
  // would make it fail.
  EXPECT_NE(saved.find("\nIRC 0 0 0 0 0 0 0 0 0 0 0 0 0\n"), std::string::npos);
  EXPECT_NE(saved.find("\nUART1 0 0 0 0 9600.000000 0 8 1\n"), std::string::npos);
  // 34 is the length of the expected tail: 6 characters for "PCI 0\n" and 7 for each of the four
  // BPC records. It has to change together with that text.
  EXPECT_EQ(saved.substr(saved.size() - 34), "PCI 0\nBPC0 0\nBPC1 0\nBPC2 0\nBPC3 0\n");
  WriteWorkFile("CLK 1 9 0.0\nIRC 1 1 1 1 1 0 0 0 0 1 1 0 12\nIRC 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clkMode, 0);                     // a stored 9 would shift into SCCR as 0x120
  // A stored frequency of 0 is raised to the lower limit of 1 MHz.
  EXPECT_DOUBLE_EQ(d().clkFreq, 1000000.0);
  EXPECT_TRUE(d().blocks.irc.use);                      // the first IRC line
  EXPECT_TRUE(d().blocks.irc.irAmpOut);
  // The record ends with 12, which is outside the reference choices and falls back to 0, while the
  // other fields of the record are kept.
  EXPECT_EQ(d().blocks.irc.intVref, 0);
}

TEST_F(Cumbar03Test, SystemClock) {
  // Without the flag the clock is the 4 MHz ring oscillator, whatever frequency and mode hold.
  // With it, the external frequency is divided by 2 to the power of the mode: 8 MHz / 4 = 2 MHz
  // and 12 MHz / 8 = 1.5 MHz. A mode of 9 is out of range and divides by 1.
  struct Case {
    bool flag;
    int mode;
    double freq, expected;
  } cases[] = {{false, 2, 8e6, 4e6}, {true, 2, 8e6, 2e6}, {true, 9, 8e6, 8e6}, {true, 3, 12e6, 1.5e6}};
  for (const Case& c : cases) {
    d().clkFlag = c.flag;
    d().clkMode = c.mode;
    d().clkFreq = c.freq;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.expected) << c.mode;
  }
}

TEST_F(Cumbar03Test, GroupsItemsAndEdits) {
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")),
            (V{"Clock source", "Ext. Freq. (MHz)", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (V{"4MHz Ring OSC", "External"}));
  // The divider belongs to the external source, so it stays hidden while the ring oscillator is
  // selected.
  EXPECT_FALSE(f.Item({"System clock", "Divider"})->IsVisible());
  EXPECT_EQ(Names(f.grid().FindProperty("IR capture")),
            (V{"Use or not", "Interrupt", "SENSOR polarity", "Capture mode", "Phase (edge)", "Timer2 IR input",
               "Timer2 edge", "Timer3 IR input", "Timer3 edge", "IR AMP", "IR AMP out", "VRef. source", "int. VRef."}));
  EXPECT_EQ(f.Item({"IR capture", "int. VRef."})->GetOptions().back(), "15/16Vdd");
  // Visibility depends on two choices: the output and reference items need the IR AMP to be
  // enabled, and the internal reference level also needs the reference source not to be external.
  EXPECT_FALSE(f.Item({"IR capture", "IR AMP out"})->IsVisible());
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  EXPECT_TRUE(f.Item({"IR capture", "IR AMP out"})->IsVisible());
  EXPECT_TRUE(f.Item({"IR capture", "int. VRef."})->IsVisible());
  f.Edit({"IR capture", "VRef. source"}, "external");
  EXPECT_FALSE(f.Item({"IR capture", "int. VRef."})->IsVisible());
  EXPECT_TRUE(d().blocks.irc.vrefSource);
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  f.Edit({"System clock", "Divider"}, "1/4");
  EXPECT_TRUE(d().clkFlag);
  // The entry of 20 MHz is cut to the upper limit of 12 MHz, which divided by 4 gives the 3 MHz
  // shown.
  EXPECT_DOUBLE_EQ(d().clkFreq, 12000000.0);
  EXPECT_EQ(d().clkMode, 2);
  EXPECT_TRUE(f.Item({"System clock", "Divider"})->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "3.000000");
  // The PWM timer's input goes back to the clock; the duty count stays at 3 or more.
  Timer(1, "input source", "Timer0 input");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM duty (%)", "0");
  EXPECT_EQ(d().blocks.timer[1].inputSource, 0);
  EXPECT_GE(d().blocks.timer[1].dutyCount, 3);
  f.Edit({"IR capture", "Use or not"}, "Use");
  EXPECT_FALSE(f.Item({"Watch timer", "WT Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Watch timer", "IR Frequency (Hz)"})->IsVisible());
}

TEST_F(Cumbar03Test, ListedSearchRowsAt4MHz) {
  f.Load();
  EXPECT_EQ(d().blocks.bit.prescaler, 0);
  EXPECT_EQ(d().blocks.bit.interval, 0);
  // 0.008 ms is 32 cycles of the 4 MHz ring oscillator.
  EXPECT_DOUBLE_EQ(d().blocks.bit.period, 0.008);
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "50");
  // At 100 kHz a period is 40 cycles. The high phase is 4 * 5 + 3 = 23 of them, or 57.5 %, and the
  // low phase is 4 * 4 + 1 = 17. With so few cycles, one step of the count moves the duty by 10 %.
  EXPECT_EQ(d().blocks.i2c.i2cHighCount, 5);
  EXPECT_EQ(d().blocks.i2c.i2cLowCount, 4);
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cHighDuty, 57.5);
  EXPECT_EQ(d().blocks.uart[0].doubleSpeed, 0);
  // 4000000 / (16 * 26) = 9615 baud, with 26 stored as 25.
  EXPECT_EQ(d().blocks.uart[0].baudValue, 25);
  // A duty below 25 % stays where the search put it through save and reopen.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  // The duty is taken after the search has adjusted it, not as typed. Loading runs the search
  // again from the saved text, so a result that moved would show up here.
  const double duty = d().blocks.i2c.i2cHighDuty;
  const std::string text = f.AllText();
  Reopen();
  EXPECT_NEAR(d().blocks.i2c.i2cHighDuty, duty, 1e-9);
  EXPECT_EQ(f.AllText(), text);
}

TEST_F(Cumbar03Test, RandomEditsRefreshAndReopenIdempotently) {
  f.Load();
  // The seed is fixed and the picks use a plain modulo, so the sequence of edits is repeatable.
  std::mt19937 rng(303);
  const char* const texts[] = {"0", "-5", "abc", "1e9", "12.5", "0x3B", "150", "0.001", "38", "nan", ""};
  for (int round = 0; round < 50; ++round) {
    // Rebuilt in each round, since the reopen at the end of the previous round loaded the project
    // again. The list must not be empty, because its size is the divisor of the modulo below.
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
    // The text after the edits is the reference for both checks. Refreshing comes first, so a
    // failure there points to the searches or limits and not to the saved records.
    const std::string text = f.AllText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), text);
    Reopen();
    ASSERT_EQ(f.AllText(), text);
  }
}

TEST_F(Cumbar03Test, GeneratedLines) {
  f.Load();
  V calls;
  for (const auto& l : f.Body("void main()", SECTION_MAIN))
    if (l.find("_init()") != std::string::npos) calls.push_back(l.substr(1, l.find("()") + 2));
  EXPECT_EQ(calls, (V{"port_init();", "clock_init();", "BOD_init();"}));
  // The ring oscillator is the default source, so no register is written.
  EXPECT_EQ(f.Body("void clock_init()"), (V{C("initialize operation clock"), C("4MHz ring OSC."),
                                            C("Nothing to do for the default clock")}));
  EXPECT_TRUE(Contains(f.Body("void BOD_init()"), L("BODR = 0x01;", "setting")));

  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Divider"}, "1/2");
  // The order of the switch matters: the BIT interrupt is enabled before STOP mode so that
  // something can wake the chip, and the divider and external source are set before SCCR bit 0
  // changes the clock over. The mask 0x9f clears bits 5 and 6 for the divider index, here 1 << 5 =
  // 0x20.
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("initialize operation clock"), C("Ext. clock (8.000000MHz)"), C("Divided clock (4.000000MHz)"),
               S("cli();"), L("BCCR = 0x05;", "16msec BIT"), L("IE3 |= 0x10;", "Enable BIT interrupt"), S("sei();"),
               "", L("SCCR = (SCCR & 0x9f) | 0x20;", "set clock divider"), L("SCCR |= 0x08;", "Enable Ext. freq"),
               L("PCON = 0x03;", "STOP mode entry"), S("_nop_();"), S("_nop_();"), S("_nop_();"), S("_nop_();"),
               S("_nop_();"), L("SCCR |= 0x01;", "clock changed"), L("//SCCR &= 0x7f;", "Disable Ring OSC"),
               L("IE3 &= ~0x10;", "Disable BIT interrupt")}));
  // The BIT group is not in use yet; the routine is needed because the clock switch enables that
  // interrupt itself.
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 22"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  // The system clock is now 8 MHz / 2 = 4 MHz, so the period is the same 0.008 ms as with the ring
  // oscillator.
  EXPECT_EQ(f.Body("void BIT_init()"), (V{C("initialize Basic interval timer"), C("period = 0.008000mS"),
                                          L("SCCR &= ~0x10;", "use fSys"), L("BCCR = 0x08;", "setting")}));

  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "edge FALLING");
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), L("EIEDGE = 0x30;", "level / edge"), L("EIPOLA = 0x04;", "polarity"),
               L("EIFLAG = 0x00;", "clear all flags"), L("IE |= 0x08;", "INT. 3,2,1,0"),
               L("EIENAB = 0x04;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext2() interrupt 3"));

  f.Edit({"IR capture", "Use or not"}, "Use");
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  f.Edit({"IR capture", "IR AMP out"}, "Enable");
  f.Edit({"IR capture", "int. VRef."}, "13/16Vdd");
  f.Edit({"IR capture", "Interrupt"}, "Risiing edge");
  // The reference level is held in the low bits of IRCC0, with 5 for 13/16Vdd.
  EXPECT_EQ(f.Body("void IR_init()"),
            (V{C("initialize IR capture"), L("IRCC0 = 0xC5;", "IR AMP"), L("IRCC1 = 0xA0;", "setting"),
               L("IRCC2 = 0x00;", "Timer2 & 3"), L("IE1 |= 0x02;", "Enable IR interrupt")}));
  f.Edit({"IR capture", "VRef. source"}, "external");
  // An external reference sets bit 3 and leaves the level bits at zero, although 13/16Vdd is still
  // the last level chosen.
  EXPECT_EQ(f.Body("void IR_init()")[1], L("IRCC0 = 0xC8;", "IR AMP"));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  // IR capture is still in use, so the watch timer is described by its IR period and no line may
  // mention WTDRH.
  const V wt = f.Body("void WT_init()");
  EXPECT_TRUE(wt[1].find("IR capture : ") != std::string::npos);
  for (const auto& l : wt) EXPECT_EQ(l.find("WTDRH"), std::string::npos);

  // The pins are selected with P36 first, yet the warning names them in a fixed order.
  SelectOn(31, "INT0");
  SelectOn(11, "INT0");
  f.Refresh();
  EXPECT_TRUE(HasWarning("port selection error : INT0 (P36 and P12)"));

  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART0", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART0", "Tx interrupt"}, "Enable");
  // Going back to the ring oscillator sets the 4 MHz that the baud value below assumes: 0x19 is
  // 25. UCTRL01 holds (8 - 5) << 1 = 0x06 for eight data bits.
  f.Edit({"System clock", "Clock source"}, "4MHz Ring OSC");
  const V uart = f.Body("void UART_init()");
  EXPECT_TRUE(Contains(uart, L("UCTRL01 = 0x06;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Contains(uart, L("UCTRL02 |= 0xEC;", "interrupt, speed")));
  EXPECT_TRUE(Contains(uart, L("UBAUD0 = 0x19;", "baud rate")));
  // Interrupts 9 and 10 are bits 3 and 4 of IE1, together 0x18. UART1 is not in use, so no line
  // for IE2 follows.
  EXPECT_EQ(uart.back(), L("IE1 |= 0x18;", "UART0(Rx,Tx)~1(Rx) interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_USART0_Rx() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_USART0_Tx() interrupt 10"));

  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  // At 4 MHz a millisecond has 4000 cycles, so this is 4661 * 16 / 4000 = 18.644 ms. The search on
  // refresh must arrive at the same prescaler and count, as the period fits them exactly.
  d().blocks.timer[0].period = (0x1234 + 1) * 16 / 4e3;  // prescaler index 2 (16), count 0x1234
  f.Refresh();
  const V t0 = f.Body("void Timer0_init()");
  // Index 2 gives 0x82 + (2 << 2) = 0x8A. In 16-bit mode the count is split, and Timer1's data
  // register takes the high byte, so Timer1 can't run on its own.
  EXPECT_TRUE(Contains(t0, L("T0CR = 0x8A;", "timer setting")));
  EXPECT_TRUE(Contains(t0, L("T1DR = 0x12;", "period count High")));
  EXPECT_TRUE(Contains(t0, L("T0DR = 0x34;", "period count Low")));
}

}  // namespace
