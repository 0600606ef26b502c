/*
 * Checks settings, property grid, touch image, timer counts and generated C source of
 * CDev_Dravik03. Most tests go through a DeviceFixture: fields or a work file are prepared, Load
 * builds the grid and the text, and Edit or a direct change followed by Refresh leads to the
 * values compared. The touch tests work on a 56-byte image instead, either in the device with a
 * grid of their own or in a plain array handed to the dravik functions. The active grid and
 * sourceSections are global, so a test that replaces the grid has to put the fixture's back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <random>

#include "devices/touch/Dravik03.h"
#include "devices/touch/DravikTouch.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pads the statement to 16 characters, as the generator does, so that whole lines can be compared.
// A longer statement such as "SCCR = (SCCR & 0x9a) | 0x64;" is not cut and is followed directly by
// the tab.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Dravik03Pins() { return DravikLibraryPins("dev_Dravik03"); }

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Holds a device with the full library pin list. Tests that change the package, or need a new
// device for each case, build a DeviceFixture themselves.
class Dravik03Test : public ::testing::Test {
 protected:
  Dravik03Test() : f(std::make_unique<CDev_Dravik03>(), "Dravik03", "SOP", Dravik03Pins()) {}
  CDev_Dravik03& d() { return static_cast<CDev_Dravik03&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects pin function `name` on pin `pin`.
  void SelectOn(int pin, const std::string& name) {
    // Several pins can offer the same function, PWM1 on P15 and P23 for instance, so the caller
    // names the pin. The limit of 10 ends the search with a failure when the pin lacks the name.
    // That ASSERT leaves only this helper, and the test goes on with the old selection.
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) {
      ASSERT_LT(k, 10) << name;
      ++k;
    }
    d().GetPin(pin)->selectedFunction = k;
  }
  void Select(const std::string& name) { SelectOn(d().FindPinByName(name), name); }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // The save has to come before InitDefaults, which wipes the fields. After the load, whatever
  // differs from the defaults must have come through the file.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Dravik03Test, DefaultsSaveExactlyTheDefaultLines) {
  EXPECT_EQ(d().vectors.size(), 18u);
  std::string saved = f.SavedText();
  std::string touch = "Touch";
  // The touch record writes each of the 56 image bytes as two hex digits, and the defaults are all
  // 0.
  for (int i = 0; i < 56; ++i) touch += " 00";
  const std::string device = "BIT 0 0 5\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nI2C 0 0 0 0 0 50.000000 10000.000000\n"
                             "TMR0 0 0 1 0 1.000000 0 0 50.000000\nTMR1 0 0 1 0 1.000000 0 0 50.000000\n" +
                             touch + "\nUART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\n";
  EXPECT_NE(saved.find("CLK 0 1 0\n"), std::string::npos) << saved;
  ASSERT_GE(saved.size(), device.size());
  // Only the end of the saved text is compared, because other records come before it. The size
  // check above keeps the unsigned subtraction from wrapping.
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Dravik03Test, RecordsWithTheirRules) {
  // Repeated records show which line wins: the first one for CLK, BIT, Touch, UART and WDT, but
  // the last one for I2C. The EXTINT2 line has no counterpart on this part and must not touch INT0
  // or INT1. A keyword in lower case is accepted.
  WriteWorkFile(
      "CLK 1 3 1\nCLK 0 0 0\n"
      "BIT 1 1 2\nBIT 0 0 7\n"
      "EXTINT2 1 1 3\n"
      "I2C 1 0 0 2 2 50.0 1000.0\nI2C 1 1 1 4 6 30.0 2000.0\n"
      "tmr1 1 1 0 2 5.5 0 1 25\n"
      "Touch 01 02\nTouch 05 05 05\n"
      "UART 1 1 0 0 4800.0 1 7 2\nUART 0 0 0 0 1200.0 0 8 1\n"
      "WDT 1 1 7\nWDT 0 0 9\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clockSource, 1);
  EXPECT_EQ(d().clockDivider, 3);
  EXPECT_TRUE(d().stop1Reduce);
  EXPECT_EQ(d().bit.period, 2);
  EXPECT_FALSE(d().extInt[0].use);
  EXPECT_FALSE(d().extInt[1].use);
  EXPECT_TRUE(d().i2c.i2cMaster);
  EXPECT_DOUBLE_EQ(d().i2c.i2cSclFrequency, 2000.0);
  // The line "1 1 0 2 5.5 0 1 25" gives use, interrupt, a cleared spareFlag, mode 2 and a period
  // of 5.5 ms. Its last two values are highFirst and the duty.
  const auto& t = d().timer[1];
  EXPECT_TRUE(t.use && t.interrupt && !t.spareFlag && t.highFirst);
  EXPECT_EQ(t.mode, 2);
  EXPECT_DOUBLE_EQ(t.periodMs, 5.5);
  EXPECT_DOUBLE_EQ(t.dutyPercent, 25.0);
  EXPECT_EQ(d().touch[0], 1);
  EXPECT_EQ(d().touch[1], 2);
  // A short Touch line leaves the remaining bytes at 0. The 05 values of the second line must not
  // appear here either.
  for (int i = 2; i < 56; ++i) EXPECT_EQ(d().touch[i], 0) << i;
  EXPECT_DOUBLE_EQ(d().uart.baud, 4800.0);  // the first UART line counts
  EXPECT_EQ(d().uart.stopBits, 2);
  EXPECT_EQ(d().wdt.count, 7);
}

TEST_F(Dravik03Test, ClockValuesFromTheFileMadeSafe) {
  // A source other than 0 becomes the ring oscillator, and the unknown divider 9 becomes 0. The
  // frequency stays at 125 kHz because the divider doesn't apply to that source.
  WriteWorkFile("CLK 4 9 0\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clockSource, 1);
  EXPECT_EQ(d().clockDivider, 0);
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 125000.0);
}

// ---- Groups and edits ------------------------------------------------------------------------

TEST_F(Dravik03Test, GroupsItemsAndPinFeatures) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt", "I2C interface",
                        "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")),
            (Lines{"Clock source", "Divider", "Sys. Freq. (MHz)", "STOP1 current"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")), (Lines{"Timer0", "Timer1"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"INT0", "INT1"}));
  for (const char* pin : {"P12", "P13", "P14", "P15"}) {
    const int n = d().FindPinByName(pin);
    // The label holds the pin number, padded to three characters, and all function names of the
    // pin. It is therefore built from the device and not written out.
    CGridProperty* g = f.grid().FindPath({"I/O ports", "P1 :", Fmt("#%-3d : %s", n, d().GetPin(n)->functionNames)});
    ASSERT_NE(g, nullptr) << pin;
    // Of these four pins only P15 has a pullup item, while all four have an open drain item.
    EXPECT_EQ(g->FindSubItem("Pullup") != nullptr, std::string(pin) == "P15") << pin;
    EXPECT_NE(g->FindSubItem("Open drain"), nullptr);
  }
  EXPECT_EQ(d().wdt.count, 1);  // raised when the group was built
  EXPECT_NE(f.SavedText().find("WDT 0 0 1\n"), std::string::npos);
}

// Cuts the affected names to their first three characters, so "P01/INT1" would become "P01" and
// lose every alternative function. The interrupt group is still built, only empty, whereas the
// UART group is left out altogether.
TEST(Dravik03Groups, PackageWithoutInterruptAndUartPins) {
  std::vector<std::string> pins = Dravik03Pins();
  for (auto& p : pins)
    if (p.find('/') != std::string::npos && (p.find("INT") != std::string::npos || p.find("RxD") != std::string::npos))
      p = p.substr(0, 3);
  DeviceFixture f(std::make_unique<CDev_Dravik03>(), "Dravik03", "SOP", pins);
  f.Load();
  ASSERT_NE(f.grid().FindProperty("Ext. interrupt"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("Ext. interrupt")->GetSubItemsCount(), 0);
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
}

TEST_F(Dravik03Test, Edits) {
  f.Load();
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x57");
  EXPECT_EQ(d().i2c.i2cAddress0, 0x56);
  // The hex text 0x1FF is cut to its low byte 0xFF, and clearing bit 0 for an even address leaves
  // 0xFE.
  f.Edit({"I2C interface", "Address 1 (even only)"}, "1FF");
  EXPECT_EQ(d().i2c.i2cAddress1, 0xFE);
  // A count of 0 is raised to 1, and the next edit keeps the low byte of 0x1FF.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0");
  EXPECT_EQ(d().wdt.count, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(d().wdt.count, 0xFF);
  // The duty is held to the range 0 to 100, tested from both sides.
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150");
  EXPECT_DOUBLE_EQ(d().timer[1].dutyPercent, 100.0);
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "-5");
  EXPECT_DOUBLE_EQ(d().timer[1].dutyPercent, 0.0);
  // A frequency of 0 is a period of 1000 / 1e-8 ms, which the refresh holds to 2048 x 65536 counts.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "0");
  // Index 7 is the divider 2048, and 65535 stands for 65536 counts. At 8 MHz that makes 16777.216
  // ms, which replaces the far longer period asked for.
  EXPECT_EQ(d().timer[1].prescalerIndex, 7);
  EXPECT_EQ(d().timer[1].count, 65535);
  EXPECT_DOUBLE_EQ(d().timer[1].periodMs, 2048.0 * 65536 / 8e6 * 1000);
  f.Edit({"System clock", "STOP1 current"}, "Reduce");
  EXPECT_TRUE(d().stop1Reduce);
  f.Edit({"System clock", "Clock source"}, "Ring OSC 125KHz");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 125000.0);
  EXPECT_FALSE(f.Item({"System clock", "Divider"})->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "0.125000");
  const int pin = d().FindPinByName("P07");
  CGridProperty* comment = f.grid().FindPath({"I/O ports", "P0 :", Fmt("#%-3d : %s", pin, "P07"), "Comment"});
  ASSERT_NE(comment, nullptr);
  f.Edit(comment, "LED");
  // An empty text does not clear a comment, so "LED" remains.
  f.Edit(comment, "");
  EXPECT_STREQ(d().GetPin(pin)->comment, "LED");
}

// ---- Touch image group -----------------------------------------------------------------------

TEST_F(Dravik03Test, TouchGroupShowsAndEditsTheImageBits) {
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("Touch sensor"), nullptr);
  // A grid that does hold the group: every item shown and edited back keeps the image.
  for (int i = 0; i < 56; ++i) d().touch[i] = static_cast<uint8_t>(i * 37 + 11);
  d().touch[18] = 0x43;  // reference clock TSIG1
  // The low and high times are doubles at bytes 32 and 40. Their counts follow as 4-byte integers
  // at 48 and 52, which fills the image up to byte 56.
  dravik::SetTouchDouble(d().touch, 32, 100.0);
  dravik::SetTouchDouble(d().touch, 40, 250.5);
  // The copy is taken after the fixed values are in place, because the comparison below needs the
  // image as the grid first shows it.
  uint8_t before[56];
  std::copy(std::begin(d().touch), std::end(d().touch), before);
  CPropertyGrid own;
  // The group is built into a separate grid, so that grid has to be the active one before the
  // changes are reported to the device.
  SetActiveGrid(&own);
  d().BuildTouchProperties(&own);
  CGridProperty* g = own.FindProperty("Touch sensor");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Names(g), (Lines{"Use or not", "Interrupt", "Timer Low (us)", "Timer High (us)",
                             "RSD : Resistor Selection Reg.", "TTMR : Touch-Timer Mode Reg.",
                             "KENR : Touch Key Enable Reg.", "KSMR : Touch Key Scan Reg.",
                             "FPCAL : Functional Power Cal. Reg.", "VCAL : Voltage Cal. Reg.",
                             "CCAL : Current Cal. Reg. for Frequency Control", "TSCTL0 : Touch Sensor Control Reg.0",
                             "TSCTL1 : Touch Sensor Control Reg.1"}));
  EXPECT_EQ(g->GetSubItem(4)->GetSubItemsCount(), 16);
  EXPECT_EQ(g->GetSubItem(2)->GetValue(), "100.000000");
  // The first four items are the two switches and the two times. The register groups start at
  // index 4, and their items are reported back with the values they already show.
  for (int s = 4; s < g->GetSubItemsCount(); ++s) {
    CGridProperty* sub = g->GetSubItem(s);
    for (int k = 0; k < sub->GetSubItemsCount(); ++k) {
      CGridProperty* item = sub->GetSubItem(k);
      // RSD selections above 8 show "-", which stores 0: those bytes are left out here.
      if (sub->GetName().rfind("RSD", 0) == 0 && d().touch[2 + k] > 8) continue;
      d().OnPropertyChanged(item);
    }
  }
  // The register bytes; the refresh turns the two times into whole counts of the timer clock.
  for (int i = 0; i < 32; ++i)
    if (i < 2 || i > 17 || before[i] <= 8) {
      EXPECT_EQ(d().touch[i], before[i]) << "byte " << i;
    }
  EXPECT_EQ(g->GetSubItem(3)->GetValue(), "250.500000");
  // 250.5 us at 8 MHz is 2004 counts exactly, so the time shown above needs no rounding.
  EXPECT_EQ(dravik::TouchInt(d().touch, 52), 2004);
  CGridProperty* bias = own.FindPath({"Touch sensor", "FPCAL : Functional Power Cal. Reg.", "Bias power"});
  bias->SetValue(" 0 default");
  d().OnPropertyChanged(bias);
  // Byte 21 starts as 21 x 37 + 11 = 788, which is 0x14 in a byte. The edit has to bring its low
  // four bits from 4 to 0.
  EXPECT_EQ(d().touch[21] & 0x0F, 0);
  CGridProperty* low = own.FindPath({"Touch sensor", "TSCTL1 : Touch Sensor Control Reg.1", "Low sensing"});
  low->SetValue("Enable");
  d().OnPropertyChanged(low);
  // This bit works inverted: "Enable" clears it. Byte 25 starts as 0xA8 with the bit set, so the
  // check can't pass without the edit.
  EXPECT_EQ(d().touch[25] & 0x08, 0);
  CGridProperty* time = own.FindPath({"Touch sensor", "Timer Low (us)"});
  // SetValue alone doesn't tell the device anything, so the change is reported separately. "x12"
  // is not a number and leaves the stored 100 us as it was.
  time->SetValue("x12");
  d().OnPropertyChanged(time);
  EXPECT_DOUBLE_EQ(dravik::TouchDouble(d().touch, 32), 100.0);
  time->SetValue("12.5");
  d().OnPropertyChanged(time);
  // 12.5 us is exactly 100 counts at 8 MHz, so the refresh gives the same time back.
  EXPECT_DOUBLE_EQ(dravik::TouchDouble(d().touch, 32), 12.5);
  // The local grid is destroyed at the end of this body, before the fixture, so the active grid
  // must not point to it any longer.
  SetActiveGrid(&f.grid());
}

// Each case turns two times in microseconds into counts at the clock chosen by bytes 18 and 22. In
// the first, 100 us at 8 MHz is 800 counts and 250 us is 2000. Counts stay within 1 to 65535, and
// a NaN request ends at the lower limit.
TEST(Dravik03Touch, TimerCounts) {
  struct Case {
    uint8_t ttmr, vcal;
    double fx, low, high;
    bool known;
    int lowCount, highCount;
    double lowTime;
  } cases[] = {
      {0x00, 0x00, 8e6, 100.0, 250.0, true, 800, 2000, 100.0},
      {0x01, 0x00, 8e6, 100.0, 250.0, false, -1, -1, 100.0},            // TSIG0: rate unknown
      {0x02, 0x40, 8e6, 100.0, 1e9, true, 1600, 65535, 100.0},          // IRC16M; upper clamp
      {0x03, 0x00, 125000, 0.0, 1.0, true, 1, 1, 8.0},                  // lower clamp
      {0x00, 0x00, 8e6, std::numeric_limits<double>::quiet_NaN(), 0.3, true, 1, 2, 0.125},
  };
  for (const Case& c : cases) {
    uint8_t image[56] = {};
    image[18] = c.ttmr;
    image[22] = c.vcal;
    dravik::SetTouchDouble(image, 32, c.low);
    dravik::SetTouchDouble(image, 40, c.high);
    EXPECT_EQ(dravik::TouchTimerCounts(image, dravik::kDravik03Touch, c.fx), c.known);
    EXPECT_EQ(dravik::TouchInt(image, 48), c.lowCount) << c.low;
    EXPECT_EQ(dravik::TouchInt(image, 52), c.highCount) << c.high;
    // With a known rate the time is written back from the whole count: a request of 0 at 125 kHz
    // becomes 1 count, or 8 us. With an unknown rate both counts are -1 and the requested time
    // stays.
    EXPECT_DOUBLE_EQ(dravik::TouchDouble(image, 32), c.known ? c.lowTime : c.low);
  }
}

// ---- Searches ----------------------------------------------------------------------------------

TEST(Dravik03Search, TimerBoundsAt16MHz) {
  // At 16 MHz the shortest period is 4 clocks, 0.00025 ms, with 3 in the register. The longest is
  // 2048 x 65536 clocks, 8388.608 ms.
  struct Case {
    double request;
    int prescaler, periodReg;
    double period;
  } cases[] = {
      {0.0, 0, 3, 0.00025},
      {100000.0, 7, 65535, 8388.608},
  };
  for (const Case& c : cases) {
    // The search overwrites periodMs with the period it reached, so each request starts on a new
    // device.
    DeviceFixture f(std::make_unique<CDev_Dravik03>(), "Dravik03", "SOP", Dravik03Pins());
    auto& d = static_cast<CDev_Dravik03&>(f.dev());
    d.clockDivider = 0;
    d.timer[0].periodMs = c.request;
    f.Load();
    EXPECT_EQ(d.timer[0].prescalerIndex, c.prescaler) << c.request;
    EXPECT_EQ(d.timer[0].count, c.periodReg) << c.request;
    EXPECT_NEAR(d.timer[0].periodMs, c.period, 1e-9) << c.request;
  }
}

TEST_F(Dravik03Test, DefaultSearches) {
  f.Load();
  // 10 kHz at 8 MHz is 800 clocks. The high phase takes 4 x 100 + 3 = 403 of them and the low
  // phase 4 x 99 + 1 = 397, and 403 / 800 is the duty of 50.375 %.
  EXPECT_EQ(d().i2c.i2cHighCount, 100);
  EXPECT_EQ(d().i2c.i2cLowCount, 99);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 50.375);
  EXPECT_EQ(d().uart.doubleSpeed, 0);
  // 8 MHz / 16 / (51 + 1) is 9615.38 baud. Double speed with 103 would give the same rate, and
  // normal speed is preferred.
  EXPECT_EQ(d().uart.baudValue, 51);
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
}

// ---- Code generation -------------------------------------------------------------------------

TEST_F(Dravik03Test, ClockInitLines) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}));
  struct Case {
    int source, divider;
    bool reduce;
    Lines body;
  } cases[] = {
      {0, 3, true, {C("internal RC clock (2.000000MHz)"), L("SCCR = (SCCR & 0x9a) | 0x64;", "clock changed")}},
      {1, 1, false, {C("Ring OSC. (0.125000MHz)"), L("SCCR = (SCCR & 0x9a) | 0x01;", "clock changed")}},
      {0, 1, true, {C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}},
  };
  // The mask 0x9a clears bits 6, 5, 2 and 0. In the first case 0x64 is divider 3 in bits 6 and 5,
  // 0x60, plus 0x04 for the reduced STOP1 current. In the last case that setting alone causes no
  // write while the clock is at its default.
  for (const Case& c : cases) {
    d().clockSource = c.source;
    d().clockDivider = c.divider;
    d().stop1Reduce = c.reduce;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), c.body);
  }
  Lines calls;
  for (const std::string& line : f.Body("void main()", SECTION_MAIN))
    if (line.find("_init()") != std::string::npos) calls.push_back(line);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(Dravik03Test, PortLinesAndPwmPinSelection) {
  f.Load();
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P2IO = 0xFF;", "direction")));
  // PSR0 and PSR2 are written as commented-out templates with an open value, while PSR3 is a live
  // statement worked out from the selected PWM pins.
  EXPECT_TRUE(Contains(port, L("//PSR0 = 0x??;", "P0x : Enable(0)/Disable(1)")));
  EXPECT_TRUE(Contains(port, L("//PSR2 = 0x??;", "VIH, UART, I2C port selection")));
  EXPECT_TRUE(Contains(port, L("PSR3 = 0x00;", "PWM0,1 output")));
  SelectOn(d().FindPinByName("P15"), "PWM1");
  SelectOn(d().FindPinByName("P23"), "PWM1");
  SelectOn(d().FindPinByName("P24"), "PWM0");
  f.Refresh();
  // Three selected outputs set three bits, 0x10, 0x02 and 0x01. PWM1 sits on two pins and is
  // reported once, not once for each pin, and PWM0 on a single pin is not reported.
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("PSR3 = 0x13;", "PWM0,1 output")));
  EXPECT_EQ(std::count(f.Warnings().begin(), f.Warnings().end(), "Multiple port selection error : PWM1"), 1);
  EXPECT_FALSE(HasWarning("Multiple port selection error : PWM0"));
}

TEST_F(Dravik03Test, PeripheralLines) {
  d().timer[0].use = true;
  d().timer[0].mode = 2;
  d().timer[0].highFirst = true;
  // INT0 is used without its interrupt and INT1 with it. Both pins are therefore enabled, 0x03,
  // but IE gets only 0x02, and no routine is generated for INT0.
  d().extInt[0].use = true;
  d().extInt[1] = {true, true, 4};
  d().uart.use = d().uart.rxInterrupt = d().uart.txInterrupt = true;
  d().uart.dataBits = 9;
  d().uart.parity = 1;
  d().wdt.use = true;
  d().bit = {true, true, 5};
  f.Load();
  SelectOn(d().FindPinByName("P06"), "PWM0");
  f.Refresh();
  Lines t = f.Body("void Timer0_init()");
  EXPECT_TRUE(Contains(t, L("T0CR = 0xC2;", "PWM setting")));
  EXPECT_TRUE(Contains(t, L("T0CR1 = 0x03;", "port setting")));
  Lines ext = f.Body("void ExINT_init()");
  EXPECT_TRUE(Contains(ext, L("EIEDGE = 0x02;", "level / edge")));
  EXPECT_TRUE(Contains(ext, L("EIPOLA = 0x02;", "polarity")));
  EXPECT_TRUE(Contains(ext, L("EIBOTH = 0x00;", "both polarity")));
  EXPECT_TRUE(Contains(ext, L("IE |= 0x02;", "INT. 1,0")));
  EXPECT_TRUE(Contains(ext, L("EIENAB = 0x03;", "enable INT pin")));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT0"));
  Lines uart = f.Body("void UART_init()");
  EXPECT_TRUE(Contains(uart, L("UCTRL1 = 0x2E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Contains(uart, L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Contains(uart, L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  ASSERT_GE(uart.size(), 2u);
  // The interrupt line is separated from the setup by an empty line and comes last. Its 0x30
  // covers receive and transmit together.
  EXPECT_EQ(uart[uart.size() - 2], "");
  EXPECT_EQ(uart.back(), L("IE1 |= 0x30;", "enable UART interrupt"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TxD"));
  // The line after the declaration is empty here, without the indenting tab.
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   "\treturn\tdat;"}));
  EXPECT_TRUE(Contains(f.Body("void WDT_init()"), L("WDTMR = 0x80;", "setting")));
  EXPECT_TRUE(Contains(f.Body("void WDT_init()"), L("IE2 |= 0x08;", "Enable WDT interrupt")));
  EXPECT_TRUE(Contains(f.Body("void BIT_init()"), L("IE2 |= 0x10;", "Enable BIT interrupt")));
  for (const char* r : {"void INT_Ext1() interrupt 1", "void INT_WDT() interrupt 15", "void INT_BIT() interrupt 16",
                        "void INT_USART_Rx() interrupt 10", "void INT_USART_Tx() interrupt 11"})
    EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(r)) << r;
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext0() interrupt 0"));

  // The same device goes on with changed settings, so this also proves that a refresh drops lines
  // which no longer apply. With reset chosen, the watchdog sets 0x40 in addition to 0x80 and
  // enables no interrupt.
  d().wdt.reset = true;
  d().timer[0].mode = 0;
  f.Refresh();
  Lines w = f.Body("void WDT_init()");
  EXPECT_TRUE(Contains(w, L("WDTMR = 0xC0;", "setting")));
  EXPECT_FALSE(Contains(w, L("IE2 |= 0x08;", "Enable WDT interrupt")));
  // As a timer the channel leaves its pin alone even with PWM0 selected.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR1 = 0x00;", "port setting")));
}

// ---- Idempotent refresh --------------------------------------------------------------------

TEST_F(Dravik03Test, RandomEditsKeepRefreshAndReopenStable) {
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 12.0;
  d().timer[0].use = d().timer[1].use = true;
  d().timer[1].mode = 2;
  d().timer[1].dutyPercent = 71.3;
  d().uart.use = true;
  // The grid holds no touch group, so no edit can reach these bytes. They must still come through
  // refresh, save and load unchanged.
  for (int i = 0; i < 56; ++i) d().touch[i] = static_cast<uint8_t>(i * 13);
  f.Load();
  // The seed makes a failing run repeatable. The draws depend on the items and options present, so
  // a new grid item leads to different edits from then on.
  std::mt19937 rng(403);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "7"};
  for (int round = 0; round < 60; ++round) {
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // The second draw happens only for an item with options. One in four of those, and every item
    // without options, gets a text from the list, including an empty one and one that is no
    // number.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    if (round % 6 != 5) continue;
    // Both texts are taken before the refresh and serve as the reference for three steps:
    // refreshing again, reopening from the file, and saving once more. Rounding in the searches
    // must have settled by then, or a further pass would shift a value.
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
