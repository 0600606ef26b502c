/*
 * Tests a touch controller device class from four sides: the text records it saves and loads, the
 * property grid it builds, the counts it works out for wanted speeds and periods, and the C source
 * it generates. The fixture class owns the device and a grid; a test sets fields or writes a work
 * file, calls Load, then edits grid items or changes fields and calls Refresh. Direct field
 * changes reach the generated source only through Load or Refresh, so these come before the
 * checks. The last test puts the parts together with random edits and demands that refreshing and
 * reopening change nothing.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "devices/touch/Dravik04.h"
#include "devices/touch/DravikTouch.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pads the statement to 16 characters and lets a longer one run on, so expected lines match the
// generated ones down to the last space and tab.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Dravik04Pins() { return DravikLibraryPins("dev_Dravik04"); }

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Dravik04Test : public ::testing::Test {
 protected:
  Dravik04Test() : f(std::make_unique<CDev_Dravik04>(), "Dravik04", "SOP", Dravik04Pins()) {}
  CDev_Dravik04& d() { return static_cast<CDev_Dravik04&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Steps through the pin's function names until one equals the given name. The name must be
  // spelled exactly as in the pin list, since a match is the only way out of the loop. The choice
  // is written straight into the pin, so a Refresh has to follow.
  void Select(const std::string& name) {
    int pin = d().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    d().GetPin(pin)->selectedFunction = k;
  }
  // Rebuilds the labels the grid gives its nodes: the port digit is the second character of the
  // name, so P15 is sought under "P1 :", and the pin number is left-aligned in three places.
  CGridProperty* PinGroup(const char* name) {
    const int pin = d().FindPinByName(name);
    return f.grid().FindPath({"I/O ports", Fmt("P%c :", name[1]), Fmt("#%-3d : %s", pin, d().GetPin(pin)->functionNames)});
  }
  // Resets the fields between saving and loading, so a value that the saved text fails to carry
  // shows up as its default.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

TEST_F(Dravik04Test, DefaultsSaveExactlyTheDefaultLines) {
  EXPECT_EQ(d().vectors.size(), 18u);
  std::string touch = "Touch";
  for (int i = 0; i < 40; ++i) touch += " 00";
  const std::string device = "BIT 0 0 5\nI2C 0 0 0 0 0 50.000000 10000.000000\nTMR 0 0 1 0 1.000000 0 0 50.000000\n" +
                             touch + "\nUART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nPCI 0 0\n";
  const std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1 0\n"), std::string::npos) << saved;
  // Guards the subtraction below, which would wrap around for a saved text shorter than the
  // expected tail.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Dravik04Test, RecordsWithTheirRules) {
  std::string touch = "Touch";
  for (int i = 0; i < 45; ++i) touch += Fmt(" %02X", i + 1);
  // TMR and PCI stand twice with different values, so the checks tell which line wins; for both it
  // is the first. The touch line has 45 pieces for 40 bytes.
  WriteWorkFile("TMR 1 1 0 2 4.0 0 1 30.0\nTMR 0 0 1 0 9.0 0 0 50.0\nPCI 3 128\n" + touch + "\nPCI 1 1\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().timer.use);  // the first TMR line counts
  EXPECT_EQ(d().timer.mode, 2);
  EXPECT_DOUBLE_EQ(d().timer.periodMs, 4.0);
  EXPECT_EQ(d().pciMask[0], 3);
  EXPECT_EQ(d().pciMask[1], 128);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(d().touch[i], i + 1) << i;  // only the first 40 pieces
  // Masks keep their low eight bits and are not clamped: 511 is 0x1FF and gives 0xFF, and -1 gives
  // 0xFF too, where clamping would give 0.
  WriteWorkFile("PCI 511 -1\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().pciMask[0], 0xFF);
  EXPECT_EQ(d().pciMask[1], 0xFF);
}

TEST_F(Dravik04Test, GroupsAndThePinChangeItems) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "I2C interface", "Timer/Capture/PWM",
                        "UART interface", "Watch-dog timer"}));
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "16.384");
  ASSERT_NE(PinGroup("P15"), nullptr);
  EXPECT_EQ(Names(PinGroup("P15")),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  ASSERT_NE(PinGroup("P25"), nullptr);
  EXPECT_EQ(PinGroup("P25")->FindSubItem("Pin change INT."), nullptr);
  // The port digit picks the mask and the pin digit the bit: P03 is bit 3 of mask 0, so 0x08,
  // saved as decimal 8.
  f.Edit(PinGroup("P03")->FindSubItem("Pin change INT."), "Enable");
  EXPECT_EQ(d().pciMask[0], 0x08);
  EXPECT_NE(f.SavedText().find("PCI 8 0\n"), std::string::npos);
  f.Edit(PinGroup("P03")->FindSubItem("Pin change INT."), "Disable");
  EXPECT_EQ(d().pciMask[0], 0);
}

// The package has no UART pin at all, yet the group, the init function and the read function are
// still there.
TEST(Dravik04Groups, UartGroupOnEveryPackage) {
  DeviceFixture f(std::make_unique<CDev_Dravik04>(), "Dravik04", "SOP", {"P00", "P01", "VDD", "VSS"});
  auto& d = static_cast<CDev_Dravik04&>(f.dev());
  d.uart.use = true;
  f.Load();
  EXPECT_NE(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
  EXPECT_TRUE(f.Warnings().empty());  // no pin checks for the UART
  // The line after the declaration is empty here, without the indenting tab.
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   "\treturn\tdat;"}));
}

TEST_F(Dravik04Test, SearchesAndClock) {
  f.Load();
  // At 8 MHz the wanted 10 kHz takes 800 clocks, which is 4 x (100 + 99 + 1). The high part is 4 x
  // 100 + 3 = 403 clocks, hence 50.375 % in place of the 50 % asked for.
  EXPECT_EQ(d().i2c.i2cHighCount, 100);
  EXPECT_EQ(d().i2c.i2cLowCount, 99);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 50.375);
  // 8 MHz / (16 x (51 + 1)) = 9615.38, the nearest rate to 9600 without double speed.
  EXPECT_EQ(d().uart.baudValue, 51);
  EXPECT_EQ(d().uart.doubleSpeed, 0);
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
  f.Edit({"System clock", "Clock source"}, "Ring OSC 125KHz");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 125000.0);
  EXPECT_FALSE(f.Item({"System clock", "Divider"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "1");
  EXPECT_EQ(d().timer.prescalerIndex, 0);
  // 1 ms at 125 kHz is 125 clocks, and the register holds one less.
  EXPECT_EQ(d().timer.count, 124);
}

TEST_F(Dravik04Test, PortAnalogAndPinChangeLines) {
  d().pciMask[1] = 0x80;
  f.Load();
  Select("AN1");
  Select("AN5");
  f.Refresh();
  Lines port = f.Body("void port_init()");
  // Each analog input sets the bit of its own number: AN1 gives 0x02 in PSR0, AN5 gives 0x20 in
  // PSR2.
  EXPECT_TRUE(Contains(port, L("PSR0 = 0x02;", "AN3 ~ AN0")));
  EXPECT_TRUE(Contains(port, L("PSR2 = 0x20;", "AN7 ~ AN4")));
  EXPECT_TRUE(Contains(port, L("//PSRPWM = 0x??;", "PWM0,1 output")));
  // The pin change lines close the function. Only mask 1 is non-zero, so port 0 gets neither lines
  // nor a handler.
  const Lines tail(port.end() - 4, port.end());
  EXPECT_EQ(tail, (Lines{"", C("Set pin change interrupt 1"), L("PCI1 = 0x80;", "enable PCI1 port"),
                         L("IE |= 0x02;", "enable PCI interrupt 1")}));
  EXPECT_FALSE(Contains(port, C("Set pin change interrupt 0")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_PCI1() interrupt 1"));
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_PCI0() interrupt 0"));
}

TEST_F(Dravik04Test, TimerWithoutPinBitOrCaptureCheck) {
  d().timer.use = true;
  d().timer.mode = 2;
  d().timer.highFirst = true;
  f.Load();
  Lines t = f.Body("void Timer0_init()");
  EXPECT_TRUE(Contains(t, L("T0CR = 0xC2;", "PWM setting")));
  EXPECT_TRUE(Contains(t, L("T0CR1 = 0x01;", "port setting")));
  d().timer.mode = 1;
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0xB2;", "capture setting")));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Dravik04Test, CompactTouchGroup) {
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("Touch sensor"), nullptr);
  // The cast keeps the low byte, so the pattern wraps: byte 9 is 266 - 256 = 10.
  for (int i = 0; i < 40; ++i) d().touch[i] = static_cast<uint8_t>(i * 29 + 5);
  d().touch[6] = 0x43;  // reference clock VCAL
  d().touch[13] = 0x7A;  // a bias test choice within the options
  uint8_t before[40];
  std::copy(std::begin(d().touch), std::end(d().touch), before);
  CPropertyGrid own;
  SetActiveGrid(&own);
  d().BuildTouchProperties(&own);
  CGridProperty* g = own.FindProperty("Touch sensor");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Names(g->GetSubItem(4)), (Lines{"RSD14", "RSD15", "RSD16", "RSD17"}));
  EXPECT_EQ(Names(g->GetSubItem(5)), (Lines{"Counter clock", "Ref. clock"}));
  EXPECT_EQ(g->GetSubItem(5)->GetSubItem(1)->GetValue(), "VCAL(Counter Mux.)");
  EXPECT_EQ(g->GetSubItem(6)->GetSubItem(0)->GetName(), "Key0 (P2FT0)");
  EXPECT_EQ(Names(g->GetSubItem(7)), (Lines{"Internal Resistor", "CMP bias 0", "CMP bias 1", "CMP bias 2",
                                            "Key scan mode", "Direct pulldown", "Scan module 1"}));
  EXPECT_EQ(Names(g->GetSubItem(8)), (Lines{"Control power", "Bias power"}));
  EXPECT_EQ(Names(g->GetSubItem(10)), (Lines{"N_Cal Fix", "P_Cal Fix", "Current upper", "Current lower"}));
  for (int s = 4; s < g->GetSubItemsCount(); ++s) {
    CGridProperty* sub = g->GetSubItem(s);
    for (int k = 0; k < sub->GetSubItemsCount(); ++k) {
      // A value over 8 is not expected to survive being edited back. Bytes 2 to 5 hold 63, 92, 121
      // and 150 here, so they are passed over, and the comparison below leaves them out by the
      // same limit.
      if (s == 4 && d().touch[2 + k] > 8) continue;
      d().OnPropertyChanged(sub->GetSubItem(k));
    }
  }
  for (int i = 0; i < 16; ++i)
    if (i < 2 || i > 5 || before[i] <= 8) {
      EXPECT_EQ(d().touch[i], before[i]) << "byte " << i;
    }
  CGridProperty* ref = g->GetSubItem(5)->GetSubItem(1);
  // SetValue changes only the item; OnPropertyChanged carries its text into the two low bits of
  // byte 6.
  ref->SetValue("VCAL(Counter Mux.)");
  d().OnPropertyChanged(ref);
  EXPECT_EQ(d().touch[6] & 0x03, 3);
  ref->SetValue("TSIG1");
  d().OnPropertyChanged(ref);
  EXPECT_EQ(d().touch[6] & 0x03, 2);
  ref->SetValue("SCK");
  d().OnPropertyChanged(ref);
  EXPECT_EQ(d().touch[6] & 0x03, 0);
  // The local grid ends with this test, so the fixture's grid becomes the active one again first.
  SetActiveGrid(&f.grid());
}

TEST_F(Dravik04Test, RandomEditsKeepRefreshAndReopenStable) {
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  // 5 % of 800 clocks is 40, which 4 x count + 3 cannot meet, so the search has to settle on a
  // nearby duty and then stay there.
  d().i2c.i2cHighDuty = 5.0;
  d().timer.use = true;
  d().timer.mode = 2;
  d().uart.use = true;
  d().pciMask[0] = 0x11;
  f.Load();
  // A fixed seed gives the same edits on every run, so a failure can be repeated.
  std::mt19937 rng(404);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "7"};
  for (int round = 0; round < 60; ++round) {
    // Collected anew each round, so that no pointer from before an edit is used to pick the next
    // item.
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // Items with options get one of them three times out of four; otherwise a text that may be
    // negative, hexadecimal, huge, empty or no number.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    // Checks after every sixth edit, so each check covers several edits piled on one another.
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
