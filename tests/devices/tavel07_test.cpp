/*
 * Checks a simulated microcontroller device end to end: settings are edited by name as a user
 * would, and the resulting fields, warnings, saved text and generated C initialisation code are
 * compared with exact expected values. The device must be given its header name and loaded before
 * edits or checks mean anything, which the shared test class does in its constructor. Each edit
 * feeds a recalculation that rounds periods, baud rates and frequencies to what the hardware
 * divisors can reach, so many expected numbers are the reached value and not the typed one. Later
 * tests cover damaged input files and whether the generated code compiles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/tavel1/Tavel07.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The sample library's Tavel07 package.
std::vector<std::string> Tavel07Pins() {
  // The list runs to 64 entries: four supply and control pins, seven ports of eight, and four
  // more. Slashes separate the functions that share a pin, and VSS appears twice, so a pin name
  // need not be unique.
  std::vector<std::string> pins = {"VDD", "VSS", "RESETB", "VLC0"};
  const char* const p0[] = {"P00/KEY0/EINT10/REM", "P01/KEY1/EINT12/BUZo", "P02/KEY2/T2o/EC2", "P03/KEY3/EC0",
                            "P04/KEY4",            "P05/KEY5",             "P06/KEY6",         "P07/KEY7"};
  pins.insert(pins.end(), std::begin(p0), std::end(p0));
  const char* const p1[] = {"P10/Si", "P11/RXD", "P12", "P13", "P14", "P15", "P16", "P17"};
  pins.insert(pins.end(), std::begin(p1), std::end(p1));
  const char* const p2[] = {"P20/COM0",      "P21/COM1",      "P22/COM2/SEG0", "P23/COM3/SEG1",
                            "P24/COM4/SEG2", "P25/COM5/SEG3", "P26/COM6/SEG4", "P27/COM7/SEG5"};
  pins.insert(pins.end(), std::begin(p2), std::end(p2));
  // Segment numbers run on across ports: P27 ends at SEG5, P30 to P37 take SEG6 to SEG13, P40 to
  // P47 take SEG14 to SEG21, and P50 resumes at SEG22.
  for (int i = 0; i < 8; ++i) pins.push_back(Fmt("P3%d/SEG%d", i, 6 + i));
  for (int i = 0; i < 8; ++i) pins.push_back(Fmt("P4%d/SEG%d", i, 14 + i));
  const char* const p5[] = {"P50/SEG22",     "P51/SEG23",     "P52/SEG24",     "P53/SEG25",
                            "P54/SEG26/T0o", "P55/SEG27/TXD", "P56/SEG28/SCK", "P57/SEG29/So"};
  pins.insert(pins.end(), std::begin(p5), std::end(p5));
  const char* const p6[] = {"P60/Xout", "P61/Xin", "P62", "P63/SXIN", "P64/SXOUT", "P65", "P66", "P67"};
  pins.insert(pins.end(), std::begin(p6), std::end(p6));
  for (const char* s : {"VLC1", "VLC2", "VLC3", "VSS"}) pins.push_back(s);
  return pins;
}

std::unique_ptr<CDev_Parent> NewTavel07() { return CreateDevice("Tavel07.h"); }

// GoogleTest builds a new instance for every test, so each one starts from freshly loaded defaults
// and no edit leaks into the next test.
class Tavel07Test : public ::testing::Test {
 protected:
  Tavel07Test() : f(NewTavel07(), "Tavel07", "LQFP", Tavel07Pins()) {
    // The header name is set before the load, and the tests that build their own device keep the
    // same order.
    f.dev().headerName = "Tavel07.h";
    f.Load();
  }
  // The unchecked cast relies on NewTavel07 having created the device; a device of another class
  // here would be undefined behaviour.
  CDev_Tavel07& d() { return static_cast<CDev_Tavel07&>(f.dev()); }
  void Clock8MHz() {
    f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0");
  }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Selects a pin function by name, as the pin dialog would.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    // A fatal assertion in a helper returns from the helper and not from the calling test, so an
    // unknown function name records a failure and the test goes on.
    ASSERT_GT(pin, 0) << function;
    pinStruct* p = d().GetPin(pin);
    // All ten function slots are compared without regard to case and the loop does not stop at a
    // match, so the last matching slot wins. If none matches, the old selection stays.
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) p->selectedFunction = k;
    // The selection was written straight into the pin structure, so an explicit refresh is needed
    // before warnings or generated code can reflect it.
    f.Refresh();
  }
  DeviceFixture f;
};

TEST_F(Tavel07Test, FreshDeviceSavesEveryRecordWithItsDefaults) {
  std::string text = f.SavedText();
  // The saved numbers are reached values at the default 1 MHz clock. For example, 1000000 / 131072
  // gives the buzzer's 7.629395 Hz, and 1000000 / 104 gives the UART's 9615.384615 baud.
  const char* expected[] = {"CLK 0 1 0 8000000.000000\n",
                            "BIT 0 0 0.032000\n",
                            "Bod 0 1 0\n",
                            "BUZ 0 7.629395\n",
                            "EXTINT0 0 0 0\n",
                            "EXTINT12 0 0 0\n",
                            "LCD 0 0 0 0 0 0\n",
                            "SIO 0 0 0 0 0 0 0 1000.000000\n",
                            "TMR0 0 0 0 0 0 1.000000 0 1 50.000000\n",
                            "TMR3 0 0 0 0 0 0.992000 0 1 50.000000\n",
                            "UART 0 0 0 9615.384615 0 8 1\n",
                            "WDT 0 0 1\n",
                            "WT 0 0 0 0 1\n"};
  for (const char* line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  size_t extint = 0, tmr = 0;
  for (const std::string& l : SplitLines(text)) {
    // rfind with position 0 can match only at the start of the line, so this adds one for each
    // line that begins with the prefix.
    extint += l.rfind("EXTINT", 0) == 0;
    tmr += l.rfind("TMR", 0) == 0;
  }
  // Thirteen records fit indices 0 to 12, and four timer records fit Timer0 to Timer3.
  EXPECT_EQ(extint, 13u);
  EXPECT_EQ(tmr, 4u);
  // The record order is the file's line order.
  EXPECT_LT(text.find("\nBIT "), text.find("\nBod "));
  EXPECT_LT(text.find("\nLCD "), text.find("\nSIO "));
  EXPECT_LT(text.find("\nUART "), text.find("\nWDT "));
}

TEST_F(Tavel07Test, SaveLoadSaveAndRefreshAreIdempotent) {
  Clock8MHz();
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM duty (%)", "90");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  std::string text = f.SavedText();
  std::string sections = f.AllText();
  // Refreshing feeds already rounded values back into the searches. Each one must find the same
  // divisor again, or settings would creep a little with every update.
  for (int i = 0; i < 5; ++i) f.Refresh();
  EXPECT_EQ(f.AllText(), sections);
  EXPECT_EQ(f.SavedText(), text);
  // A fresh object of the class reads the file back to the same settings and code.
  DeviceFixture g(NewTavel07(), "Tavel07", "LQFP", Tavel07Pins());
  g.dev().headerName = "Tavel07.h";
  {
    // The stream is a temporary that is destroyed at the end of this statement, which flushes and
    // closes the file before Load reads it.
    std::ofstream(g.workFile()) << text;
  }
  g.Load();
  EXPECT_EQ(g.SavedText(), text);
}

TEST_F(Tavel07Test, VectorTableAndPinFeatures) {
  ASSERT_EQ(d().vectors.size(), 23u);
  std::vector<int> named;
  // A vector counts as named when the first character of its routine name is not the terminator.
  // Its index is the interrupt number seen in the generated routines, such as 22 for INT_BIT.
  for (int i = 0; i < 23; ++i)
    if (d().vectors[i].routineName[0]) named.push_back(i);
  EXPECT_EQ(named, (std::vector<int>{1, 2, 5, 9, 10, 11, 13, 14, 15, 16, 20, 21, 22}));
  // Debounce is expected on P00, P01 and port 1, which agrees with the P0DB and P1DB comments in
  // the generated port code; P02 and P20 must report none.
  auto hasDebounce = [&](const char* portPin) { return d().PinHasFeature(d().FindPinByName(portPin), PIN_DEBOUNCE); };
  EXPECT_TRUE(hasDebounce("P00"));
  EXPECT_TRUE(hasDebounce("P01"));
  EXPECT_TRUE(hasDebounce("P17"));
  EXPECT_FALSE(hasDebounce("P02"));
  EXPECT_FALSE(hasDebounce("P20"));
  EXPECT_TRUE(d().PinHasFeature(d().FindPinByName("P20"), PIN_PULLUP));
}

TEST_F(Tavel07Test, GroupsAndItemsInOrder) {
  Lines groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (Lines{"System clock", "I/O ports", "Basic interval timer", "BOD control", "Buzzer",
                           "Ext. interrupt", "KEY interrupt", "LCD driver", "SIO interface", "Timer/Capture/PWM",
                           "UART interface", "Watch-dog timer", "Watch timer"}));
  auto names = [&](std::initializer_list<std::string_view> path) {
    Lines n;
    // A missing group leaves the list empty, so a wrong path shows up as a failed comparison and
    // not as a null dereference.
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
    return n;
  };
  EXPECT_EQ(names({"Ext. interrupt"}), (Lines{"EINT10", "EINT12"}));
  EXPECT_EQ(names({"KEY interrupt"}).size(), 8u);
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer0"}),
            (Lines{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)",
                   "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer1"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer3"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(names({"LCD driver"}), (Lines{"Display", "Contrast", "Contrast : VLCD", "Select bias 2R", "Duty Bias R",
                                          "LCD frequency", "Frame frequency"}));
  EXPECT_EQ(names({"UART interface"}), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Baudrate", "Parity",
                                              "Data bit count", "Stop bit count"}));
  // The clock group shows only the selected source's frequency.
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST_F(Tavel07Test, DefaultClockAndPorts) {
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{"\t// internal RC clock (1.000000MHz)", "\t// Nothing to do for the default clock"}));
  Lines port = f.Body("void port_init()");
  ASSERT_GE(port.size(), 10u);
  EXPECT_EQ(port[0], "\t// initialize ports");
  // The search compares whole lines, so the tabs and padding spaces before each trailing comment
  // are part of what is checked.
  auto has = [&](const std::string& line) { return std::find(port.begin(), port.end(), line) != port.end(); };
  EXPECT_TRUE(has("\tP0IO = 0xFF;    \t// direction"));
  EXPECT_TRUE(has("\tP0DB = 0x00;    \t// bit7~6(debounce clock), bit1~0=P01~00 debounce"));
  EXPECT_TRUE(has("\tP1DB = 0x00;    \t// P17~10 debounce"));
  EXPECT_TRUE(has("\tP6   = 0x00;    \t// port initial value"));
  EXPECT_TRUE(has("\t// Set port functions"));
  EXPECT_TRUE(has("\tP6FSR = 0x00;   \t// P6 selection"));
  EXPECT_EQ(port.back(), "\tP6FSR = 0x00;   \t// P6 selection");
}

TEST_F(Tavel07Test, ExternalAndPllClocks) {
  f.Edit({"System clock", "Clock source"}, "External");
  // 8 MHz is the external frequency a fresh device already holds, as the CLK record shows;
  // choosing the source is enough to make it the system clock.
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as Xin", "OSC : Select pin function as Xout"}));
  for (const char* name : {"P60", "P61", "P62"}) {
    int pin = d().FindPinByName(name);
    // The pin's group name has to be rebuilt exactly: the pin number left-aligned in three
    // columns, then the full list of its functions.
    std::string group = Fmt("#%-3d : %s", pin, d().GetPin(pin)->functionNames);
    f.Edit({"I/O ports", "P6 :", group, "Pullup"}, "Enable");
  }
  Lines port = f.Body("void port_init()");
  // Pull-ups were enabled on P60, P61 and P62, yet only bit 2 is set. With the external source
  // selected, P60 and P61 carry Xout and Xin and their bits stay clear.
  EXPECT_NE(std::find(port.begin(), port.end(), "\tP6PU = 0x04;    \t// pullup"), port.end());

  struct ExtCase {
    const char* typed;
    double hz;
    // The rows run in order on one device. 20 MHz is lowered to 12 and 0.1 is raised to 0.4, while
    // the unreadable text leaves the previous row's 4 MHz in place, so moving that row would
    // change its expected result.
    const char* shown;
  } cases[] = {{"20", 12000000.0, "12.000000"}, {"0.1", 400000.0059604645, "0.400000"}, {"4", 4000000.0, "4.000000"},
               {"junk", 4000000.0, "4.000000"}};
  for (const ExtCase& c : cases) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, c.typed);
    EXPECT_NEAR(d().externalClockHz, c.hz, 1e-6) << c.typed;
    EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), c.shown);
  }

  f.Edit({"System clock", "Clock source"}, "PLL");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "2.4576");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 2457600.0);
  Lines clk = f.Body("void clock_init()");
  EXPECT_EQ(clk[0], "\t// PLL clock (2.457600MHz)");
  EXPECT_EQ(clk[2], "\tPLLCR = 0x14;   \t// Set PLL frequency");
  f.Edit({"System clock", "PLL Freq. (MHz)"}, "16.384");
  // The single-precision value nearest 16.384 is about 16.3840008, which prints as 16.384001 at
  // six decimals; an exact decimal would end in 000.
  EXPECT_EQ(f.Body("void clock_init()")[0], "\t// PLL clock (16.384001MHz)");
}

TEST_F(Tavel07Test, BitBuzzerAndBod) {
  // Default BIT period 0 is raised to 32/fx: 0.032 ms at 1 MHz, count code 0, prescaler 16.
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 0.032);
  EXPECT_EQ(d().bit.bitCountCode, 0);
  EXPECT_EQ(d().bit.bitPrescalerIndex, 3);
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{"\t// initialize Basic interval timer", "\tBITCR = 0x60;   \t// period = 0.032000mS",
                   "\tBITCR |= 0x08;  \t// clear counter", "\tBITCR &= 0x7F;  \t// clear BIT interrupt flag",
                   "\tIE3 |= 0x10;    \t// Enable BIT interrupt"}));
  // Vector numbers and enable bits agree throughout these tests as six per register: vector 22 is
  // 3 * 6 + 4, hence bit 4 of IE3, and the UART's vectors 9 and 10 are bits 3 and 4 of IE1.
  EXPECT_TRUE(HasInterruptRoutine("void INT_BIT() interrupt 22"));
  // Halfway between 0.032 ms and 0.064 ms: the later candidate wins.
  f.Edit({"Basic interval timer", "Period (ms)"}, "0.048");
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 0.064);

  Clock8MHz();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  // 8 MHz / (2 * 32 * 2000) is 62.5, so the wanted pitch falls between two divisors. The stored
  // count is the divisor less one, so 62 means dividing by 63.
  EXPECT_EQ(d().buz.buzPrescaler, 32);
  EXPECT_EQ(d().buz.buzCount, 62);  // 8 MHz / (64 * 63) = 1984.13 Hz is nearer than 2016.13 Hz
  EXPECT_NEAR(d().buz.buzFrequencyHz, 8000000.0 / (64 * 63), 1e-9);
  EXPECT_EQ(f.Body("void BUZ_init()")[2], "\tBUZCR = 0x00;   \t// clock source");

  // The default mode produces no BOD function at all. The generated text is held in
  // sourceSections, outside the device object, so this looks at the output of the latest update.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BOD_init()"));
  f.Edit({"BOD control", "L.V. mode"}, "Enable LVREN bit");
  EXPECT_EQ(f.Body("void BOD_init()"),
            (Lines{"\t// initialize BOD (Brown out detector)", "\tLVRCR = 0x80;   \t// Set LVR level",
                   "\tLVICR = 0x00;   \t// Set LVI level"}));
  f.Edit({"BOD control", "L.V. mode"}, "Keep LVREN bit");
  f.Edit({"BOD control", "L.V. reset"}, "Not use");
  // Bit 7, set under the enable mode, is gone after switching to keep, while choosing no reset
  // sets bit 0. Picking a level below clears bit 0 again.
  EXPECT_EQ(f.Body("void BOD_init()")[1], "\tLVRCR = 0x01;   \t// Set LVR level");
  f.Edit({"BOD control", "L.V. reset"}, "4.40V");
  f.Edit({"BOD control", "L.V. indicator"}, "2.10V");
  EXPECT_EQ(f.Body("void BOD_init()")[1], "\tLVRCR = 0x1A;   \t// Set LVR level");
  EXPECT_EQ(f.Body("void BOD_init()")[2], "\tLVICR = 0x11;   \t// Set LVI level");
}

TEST_F(Tavel07Test, ExternalAndKeyInterrupts) {
  f.Edit({"KEY interrupt", "KEY2", "Use or not"}, "Use");
  // ExINT_init appears although only a key interrupt is in use. Both external interrupts
  // contribute their default edge, 01 in two bits each, which gives 0x05.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{"\t// initialize external interrupt", "\tEIPOL = 0x05;   \t// edge : external INT.12, 10"}));
  // KEY2 owns bits 5 and 4 of KPOL0, so its default edge gives 0x10. Unlike the external
  // interrupts above, unused keys leave their bits at zero.
  EXPECT_EQ(f.Body("void KeyINT_init()"),
            (Lines{"\t// initialize KEY interrupt", "\tKPOL1 = 0x00;   \t// edge : KEY INT.7~4",
                   "\tKPOL0 = 0x10;   \t// edge : KEY INT.3~0"}));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'KEY2'"}));
  f.Edit({"KEY interrupt", "KEY2", "Use or not"}, "Not use");
  f.Edit({"KEY interrupt", "KEY5", "Detection"}, "edge BOTH");  // unused keys add nothing
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT12", "Detection"}, "edge FALLING");
  // A falling edge is coded as 10 and EINT12 sits in bits 3 and 2, while EINT10 keeps its default
  // 01 in bits 1 and 0: 1001 in binary is 0x09.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{"\t// initialize external interrupt", "\tEIPOL = 0x09;   \t// edge : external INT.12, 10",
                   "\tIE |= 0x04;     \t// Enable Ext.INT.12"}));
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void KeyINT_init()"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Ext12() interrupt 2"));
  // EINT10 still has its edge bits in EIPOL, but without its interrupt enabled it must get no
  // service routine.
  EXPECT_FALSE(HasInterruptRoutine("void INT_Ext10() interrupt 1"));
}

TEST_F(Tavel07Test, LcdDriver) {
  // The LCD function is generated from the defaults, before any LCD setting has been edited.
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{"\t// initialize LCD", "\t// Frame freq. = 16.000000Hz", "\tLCDCRH = 0x00;  \t// LCD control High",
                   "\tLCDCRL = 0x00;  \t// LCD control Low", "\tLCDCCR = 0x00;  \t// LCD Contrast control"}));
  Clock8MHz();
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 32");
  f.Edit({"LCD driver", "Duty Bias R"}, "1/2, 1/2, R_LCD");
  // The LCD takes its clock from the watch timer's source even though that timer is not in use: 8
  // MHz / 64 is 125000 Hz, divided by 32 is 3906.25 Hz, and a duty of 1/2 halves it to 1953.125
  // Hz.
  EXPECT_DOUBLE_EQ(d().lcd.frameHz, 1953.125);
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "1953.125000");
  f.Edit({"LCD driver", "Display"}, "ON");
  f.Edit({"LCD driver", "Select bias 2R"}, "Yes");
  f.Edit({"LCD driver", "Duty Bias R"}, "1/3, 1/2, 2R_LCD");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 64");
  f.Edit({"LCD driver", "Contrast : VLCD"}, "20");
  Lines body = f.Body("void LCD_init()");
  EXPECT_EQ(body[2], "\tLCDCRH = 0x01;  \t// LCD control High");
  EXPECT_EQ(body[3], "\tLCDCRL = 0x9A;  \t// LCD control Low");
  // The typed 20 ends up as 4, which is its low four bits (20 & 0x0F).
  EXPECT_EQ(d().lcd.contrast, 4);
}

TEST_F(Tavel07Test, SioAndUart) {
  Clock8MHz();
  // The saved 1000 baud is out of reach at 8 MHz, so the rate rises to the lowest one available:
  // 8000000 / (4 * 256) = 7812.5, with the prescaler at its top value of 255.
  EXPECT_DOUBLE_EQ(d().sio.sioBaud, 7812.5);
  EXPECT_EQ(d().sio.sioPrescaler, 255);
  EXPECT_EQ(f.Item({"SIO interface", "Baudrate"})->GetValue(), "7812.500000");
  f.Edit({"SIO interface", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void SIO_init()")[1], "\t// MSB 1st, 7812.500000bps");
  EXPECT_EQ(f.Body("void SIO_init()")[3], "\tSIOPS = 0xFF;   \t// Set baudrate");
  f.Edit({"SIO interface", "Clock source"}, "SCK input");
  EXPECT_FALSE(f.Item({"SIO interface", "Baudrate"})->IsVisible());
  // With the clock supplied from outside, the baud rate has no meaning, so its item is hidden and
  // the SIOPS line disappears from the generated code.
  EXPECT_EQ(f.Body("void SIO_init()"), (Lines{"\t// initialize SIO interface", "\t// MSB 1st, SCK",
                                              "\tSIOCR = 0xA0;   \t// Set SIO"}));
  EXPECT_EQ(f.Body("void SIO_start()"), (Lines{"\tSIOCR |= 0x02;  \t// start"}));

  // Code 51 divides by 52 at normal speed: 8000000 / (16 * 52) = 9615.38 baud.
  EXPECT_EQ(d().uart.uartBaudCode, 51);
  EXPECT_EQ(d().uart.uartDoubleSpeed, 0);
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  Lines u = f.Body("void UART_init()");
  EXPECT_EQ(u[1], "\t// UART : 9615bps N 8 1");
  EXPECT_EQ(u[4], "\tUARTCR2 |= 0xEC;\t// interrupt, speed");
  EXPECT_EQ(u[6], "\tUARTBD = 0x33;  \t// baud rate");
  EXPECT_EQ(u[7], "\tIE1 |= 0x18;    \t// enable UART interrupt");
  EXPECT_TRUE(HasInterruptRoutine("void INT_UART_Rx() interrupt 9"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_UART_Tx() interrupt 10"));
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  u = f.Body("void UART_init()");
  EXPECT_EQ(u[3], "\tUARTCR1 = 0x3E; \t// bit count, parity");
  EXPECT_EQ(u[5], "\tUARTCR3 = 0x04; \t// stop bit");
  // Nine data bits add this commented-out hint line, so index 6, which held the UARTBD line in the
  // eight-bit case, now holds the hint.
  EXPECT_EQ(u[6], "\t//UARTCR3 |= 0x02;\t// enable line when you want to set Tx 9th bit");
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "", "\twhile(!(UARTST & 0x20));\t// wait", "\tdat = UARTDR;   \t// read",
                   "\treturn\tdat;"}));
}

TEST_F(Tavel07Test, WatchdogAndWatchTimer) {
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{"\t// initialize Watch-dog timer", "\tWDTDR = 0x01;   \t// period", "\tWDTCR = 0x80;   \t// setting",
                   "\tWDTCR |= 0x02;  \t// Use WDTRC", "\tWDT_clear();", "\tIE3 |= 0x08;    \t// Enable WDT interrupt"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_WDT() interrupt 21"));
  EXPECT_EQ(d().sp_SFR0.values[0] & 0xFF, 1);
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  // Choosing reset adds bit 6 to the control value, 0x80 becoming 0xC0, and the interrupt routine
  // goes away because the timer no longer raises an interrupt.
  EXPECT_EQ(f.Body("void WDT_init()")[2], "\tWDTCR = 0xC0;   \t// setting");
  EXPECT_FALSE(HasInterruptRoutine("void INT_WDT() interrupt 21"));
  // The text is read as hexadecimal. 0x100 does not fit the eight-bit field and its low byte is
  // zero, yet the count must end as 1 and not 0.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(d().wdt.wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "zz");  // not a number: unchanged
  EXPECT_EQ(d().wdt.wdtCount, 1);
  // The same limit one bit lower: 0x80 has nothing in its low seven bits, and the count must still
  // be 1.
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  EXPECT_EQ(d().wt.wtCount, 1);
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x10");
  // The count is accepted with a 0x prefix as well. WTDR is written twice: first the bare count
  // 0x10, then the same count with bit 7 set to clear the timer, giving 0x90.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{"\t// initialize Watch timer", "\tWTCR = 0x8F;    \t// setting", "\tWTDR = 0x10;    \t// set duty",
                   "\tWTDR = 0x90;    \t// clear WT"}));
}

TEST_F(Tavel07Test, TimerSearches) {
  Clock8MHz();
  // 1 ms at 8 MHz, 8 bit: prescaler 32 with count 249 hits exactly.
  EXPECT_EQ(d().timers[0].prescalerCode, 3);
  EXPECT_EQ(d().timers[0].count, 249);
  EXPECT_DOUBLE_EQ(d().timers[0].periodMs, 1.0);

  // Expected counts are one less than the number of timer steps. In the first row the lower bound
  // of 8 clocks is 2 * (3 + 1), and at the upper bound 2048 * 256 clocks take 65.536 ms at 8 MHz.
  struct Row {
    int timer;
    const char* period;
    int code;
    int count;
    double achievedMs;
  } rows[] = {
      {0, "0.0001", 0, 3, 0.001},          // below the lower bound 8/fx
      {0, "1000", 6, 255, 65.536},         // above (L+1)*2048/fx
      {3, "0.25", 2, 62, 0.252},           // 62 and 63 times 32 tie: the later wins
      {3, "100", 7, 255, 65.536},          // upper bound 524288/fx
      {2, "2", 3, 249, 2.0},               // Timer2 codes are index + 1
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.period);
    Timer(r.timer, "Period (ms)", r.period);
    EXPECT_EQ(d().timers[r.timer].prescalerCode, r.code);
    EXPECT_EQ(d().timers[r.timer].count, r.count);
    EXPECT_NEAR(d().timers[r.timer].periodMs, r.achievedMs, 1e-12);
  }
  // A frequency typed as 0 gives a huge period that the next update lowers to the bound.
  Timer(3, "Frequency (Hz)", "0");
  EXPECT_NEAR(d().timers[3].periodMs, 65.536, 1e-12);
}

TEST_F(Tavel07Test, TimerSearchMatchesBruteForce) {
  const int prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
  for (double fx : {1000000.0, 8000000.0, 16384000.0, 12000000.0}) {
    for (int limit : {255, 65535}) {
      // The range is the one the timers allow: from 8 clocks up to the full count with the largest
      // prescaler.
      double lo = 8 / fx, hi = (limit + 1.0) * 2048 / fx;
      for (int s = 0; s <= 400; ++s) {
        // The 401 sample periods are spaced by a constant ratio, so short periods are tested as
        // densely as long ones, which an even step would pass over.
        double t = lo * std::pow(hi / lo, s / 400.0);
        // Every seventh sample is moved to an odd multiple of 48 clocks. For prescaler 32 this is
        // exactly between two counts; 48 clocks, for instance, is as far from 32 as from 64.
        if (s % 7 == 3) t = (std::floor(t * fx / 96) * 96 + 48) / fx;  // halfway points force ties
        // Moving or rounding a sample may push it slightly past an end, so it is brought back
        // between lo and hi.
        t = std::min(std::max(t, lo), hi);
        common::TimerPeriodFit fast = common::FitTimerPeriod(t, fx, prescalers, 7, limit);
        common::TimerPeriodFit brute = common::FitTimerPeriodBrute(t, fx, prescalers, 7, limit);
        // Index and count are compared instead of the period, because different prescalers can
        // reach the same period and the fast search must also break such ties like the exhaustive
        // one.
        ASSERT_EQ(fast.index, brute.index) << fx << " " << limit << " " << t;
        ASSERT_EQ(fast.count, brute.count) << fx << " " << limit << " " << t;
      }
    }
  }
}

TEST_F(Tavel07Test, TimerCodeGeneration) {
  Clock8MHz();
  Timer(0, "Use or not", "Use");
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{"\t// initialize Timer0", "\t// 8bit timer, period = 1.000000mS", "\tT0CR = 0x8E;    \t// timer setting",
                   "\tT0DR = 0xF9;    \t// period count", "\tT0CR |= 0x01;   \t// clear counter"}));
  // External input with a 16-bit count: the count is the TDR value.
  Timer(0, "bit count", "16bit");
  Timer(0, "input source", "External");
  Timer(0, "TDR (CDR)", "1234");
  // The typed 1234 is taken as hexadecimal digits and split over two timers: 0x12 goes to T1DRH
  // and 0x34 to T0DR. That use of Timer1's registers is why Timer1 cannot run on its own in this
  // mode.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{"\t// initialize Timer0", "\t// 16bit timer, use external input EC0", "\tT0CR = 0x9E;    \t// timer setting",
                   "\tT1CR = 0x40;    \t// 16bit", "\tT1DRH = 0x12;   \t// period count High",
                   "\tT0DR = 0x34;    \t// period count Low", "\tT0CR |= 0x01;   \t// clear counter"}));
  EXPECT_EQ(f.Warnings(), (Lines{"Timer0 : Select pin function as EC0"}));
  // Timer1 is taken by Timer0's 16-bit mode: its use is cleared and its items disabled.
  Timer(1, "Use or not", "Use");
  EXPECT_FALSE(d().timers[1].use);
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "Period (ms)"})->IsEnabled());
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Use or not"})->GetValue(), "Not use");
  Timer(0, "bit count", "8bit");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", "Period (ms)"})->IsEnabled());

  // Capture without EINT10 enabled warns; with it, no warning.
  Timer(0, "input source", "Clock");
  Timer(0, "Function", "Capture");
  EXPECT_EQ(f.Body("void Timer0_init()")[2], "\tT0CR = 0xAE;    \t// capture setting");
  EXPECT_EQ(f.Warnings(), (Lines{"Capture0 : You have to enable Ext.interrupt 10"}));
  f.Edit({"Ext. interrupt", "EINT10", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT10", "Interrupt"}, "Enable");
  // Using and enabling the interrupt is not the whole setup; the pin must also be switched to the
  // EINT10 function for the warning list to be empty.
  Select("EINT10");
  EXPECT_TRUE(f.Warnings().empty());

  // Timer1 PWM at 1 ms, 50 %: prescaler 64 with 125 counts; the duty becomes 49.6 %.
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "One Shot/Repeat", "Repeat");
  EXPECT_EQ(d().timers[1].prescalerCode, 4);
  EXPECT_EQ(d().timers[1].count, 62);
  // 1 ms is 8000 clocks, or 125 steps of 64. Each half is stored less one, so 61 and 62 stand for
  // 62 and 63 steps; they add up to 125, and 62 / 125 is the 49.6 % duty.
  EXPECT_EQ(d().timers[1].pwmFirstCount, 61);
  EXPECT_DOUBLE_EQ(d().timers[1].pwmDuty, 49.6);
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{"\t// initialize Timer1", "\t// 8bit PWM, period = 1.000000mS ( 1000.000000Hz )",
                   "\t//     PWM duty = 49.600000%", "\tT1DRL = 0x3D;   \t// 1st period count",
                   "\tT1DRH = 0x3E;   \t// 2nd period count", "\tCARCR = 0x01;   \t// set PWM",
                   "\tCARCR |= 0x02;  \t// PWM repeat mode", "\t// INT. time select = CARCR bit5~4",
                   "\tT1CR = 0xB2;    \t// timer setting", "\tT1CR |= 0x01;   \t// clear counter"}));
}

TEST_F(Tavel07Test, PwmDutyDoesNotDrift) {
  Clock8MHz();
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  // The duty is overwritten with the value the whole step counts can reach, so repeated updates
  // start from a rounded number. The list includes awkward fractions and both ends, and neither
  // the duty nor the first count may move.
  for (const char* typed : {"90", "75", "66.7", "12.5", "0", "100"}) {
    Timer(1, "PWM duty (%)", typed);
    double duty = d().timers[1].pwmDuty;
    int low = d().timers[1].pwmFirstCount;
    for (int i = 0; i < 4; ++i) f.Refresh();
    EXPECT_DOUBLE_EQ(d().timers[1].pwmDuty, duty) << typed;
    EXPECT_EQ(d().timers[1].pwmFirstCount, low) << typed;
  }
}

TEST_F(Tavel07Test, Timer2FollowsTimer1InMatchMode) {
  Clock8MHz();
  // Timer1 is set first because its period is the step that Timer2 counts in match mode.
  Timer(1, "Period (ms)", "0.512");  // 64 * 64 clocks, hit exactly
  Timer(2, "input source", "Timer1 match");
  Timer(2, "Period (ms)", "3.2");
  // Code 0 selects the Timer1 match input, which is why Timer2's own prescalers are numbered from
  // 1.
  EXPECT_EQ(d().timers[2].prescalerCode, 0);
  EXPECT_EQ(d().timers[2].count, 5);  // 6 * 0.512 ms is nearer than 7 * 0.512 ms
  EXPECT_DOUBLE_EQ(d().timers[2].periodMs, 3.072);
  Timer(2, "Period (ms)", "0.1");
  EXPECT_DOUBLE_EQ(d().timers[2].periodMs, 2.048);  // raised to 4 * Timer1's period
}

// This is a plain test without the shared class, since that class loads the device in its
// constructor and the damaged file has to be in place before loading.
TEST(Tavel07File, DamagedValuesAreMadeSafe) {
  DeviceFixture f(NewTavel07(), "Tavel07", "LQFP", Tavel07Pins());
  {
    // The lines mix choices out of range, a non-number, records for interrupt 40 and timer 7,
    // which do not exist, and a timer line that ends early. Loading must get through all of them.
    std::ofstream(f.workFile()) << "CLK 7 42 99 5e9\n"
                                   "Bod 1 99 -3\n"
                                   "EXTINT10 1 1 9\n"
                                   "EXTINT40 1 1 1\n"
                                   "LCD 1 1 1 12 7 300\n"
                                   "SIO 1 0 0 0 0 0 9 x\n"
                                   "TMR1 1 0 0 0 1 2.0 99999 1\n"
                                   "TMR7 1 1 1 1 1 1 1 1 1\n"
                                   "WT 1 0 8 9 511\n";
  }
  f.dev().headerName = "Tavel07.h";
  f.Load();
  auto& d = static_cast<CDev_Tavel07&>(f.dev());
  // Choices outside their lists fall back to the default, so source 7 becomes 0 and internal index
  // 42 becomes 1, whereas the external frequency is limited to its maximum of 12 MHz.
  EXPECT_EQ(d.clockSource, 0);
  EXPECT_EQ(d.internalClockIndex, 1);
  EXPECT_EQ(d.pllClockIndex, 0);
  EXPECT_DOUBLE_EQ(d.externalClockHz, 12000000.0);
  EXPECT_EQ(d.bod.bodResetLevel, 1);
  EXPECT_EQ(d.bod.bodIndicatorLevel, 0);
  EXPECT_EQ(d.ext.extInt[10].detection, 0);
  EXPECT_EQ(d.lcd.dutyBias, 0);
  EXPECT_EQ(d.lcd.clock, 0);
  // Plain numbers are cut to the width of their field instead of being reset: 300 becomes 12 here,
  // 99999 becomes 34463 for the timer and 511 becomes 127 for the watch timer.
  EXPECT_EQ(d.lcd.contrast, 300 & 0x0F);
  EXPECT_EQ(d.sio.sioMode, 0);
  // A bad field does not discard its record: the valid use flag at the start of the same SIO line
  // is kept.
  EXPECT_TRUE(d.sio.sioUse);
  EXPECT_EQ(d.timers[1].function, 0);  // capture is no option of Timer1
  EXPECT_EQ(d.timers[1].tdr, 99999 & 0xFFFF);
  EXPECT_TRUE(d.timers[1].pwmHighFirst);
  EXPECT_DOUBLE_EQ(d.timers[1].pwmDuty, 50.0);  // the short line keeps the duty
  EXPECT_EQ(d.wt.wtPeriod, 0);
  EXPECT_EQ(d.wt.wtClockSource, 0);
  EXPECT_EQ(d.wt.wtCount, 511 & 0x7F);
}

TEST(Tavel07Compile, DefaultsAndTestedConfigurationsCompile) {
  DeviceFixture f(NewTavel07(), "Tavel07", "LQFP", Tavel07Pins());
  f.dev().headerName = "Tavel07.h";
  f.Load();
  // The untouched defaults are compiled first, before any edit, so a failure here cannot come from
  // the options switched on below.
  ExpectCurrentDeviceCompiles("Tavel07.h");
  for (const char* g : {"Basic interval timer", "Buzzer", "SIO interface", "UART interface", "Watch-dog timer",
                        "Watch timer"})
    f.Edit({g, "Use or not"}, "Use");
  f.Edit({"BOD control", "L.V. mode"}, "Enable LVREN bit");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"SIO interface", "Interrupt"}, "Enable");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"KEY interrupt", "KEY1", "Use or not"}, "Use");
  f.Edit({"KEY interrupt", "KEY1", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT10", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT10", "Interrupt"}, "Enable");
  // All four timers are switched on with their interrupts before their modes are changed, so that
  // the builds below include timer code and service routines.
  for (int n = 0; n < 4; ++n) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Use or not"}, "Use");
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Interrupt"}, "Enable");
  }
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "bit count"}, "16bit");
  f.Edit({"System clock", "Clock source"}, "PLL");
  ExpectCurrentDeviceCompiles("Tavel07.h");
  // Clock source and timer function each hold one choice at a time, so the external clock and
  // capture mode need a further build after the one with the PLL.
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  ExpectCurrentDeviceCompiles("Tavel07.h");
}

}  // namespace
