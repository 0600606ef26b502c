/*
 * Tests a touch controller device class with two external interrupts, two timers and two UART
 * channels, covering its records, property grid, count searches and generated C source. Tests
 * prepare fields or a work file, call Load, and then either edit grid items, which updates the
 * fields, or write fields directly and call Refresh. Saved text, field values, warnings and whole
 * function bodies are compared exactly, so order and spacing count. The touch settings live in a
 * 144-byte image whose group is missing from the normal grid and is built on a separate one. A
 * closing run of random edits checks that refreshing and reopening leave everything as it was.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "devices/touch/Dravik05.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The padding counts characters, so a tab at the start of a nested statement takes one of the 16
// places.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
// For lines without a trailing comment, which get the tab but no padding.
std::string S(const std::string& statement) { return "\t" + statement; }
std::string C(const std::string& comment) { return "\t// " + comment; }

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Dravik05Pins() { return DravikLibraryPins("dev_Dravik05"); }

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Dravik05Test : public ::testing::Test {
 protected:
  Dravik05Test() : f(std::make_unique<CDev_Dravik05>(), "Dravik05", "SOP", Dravik05Pins()) {}
  CDev_Dravik05& d() { return static_cast<CDev_Dravik05&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // A failed assertion here leaves only this helper, not the calling test. Past it, the loop ends
  // only when a function name of the pin equals the given one.
  void Select(const std::string& name) {
    int pin = d().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    d().GetPin(pin)->selectedFunction = k;
  }
  // Compares the whole text, so a warning that is worded differently counts as absent.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // SavedText leaves the work file that Load then reads; clearing the fields in between proves
  // that the values come from that file.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Dravik05Test, DefaultsSaveExactlyTheDefaultLines) {
  EXPECT_EQ(d().vectors.size(), 18u);
  std::string touch = "Touch";
  for (int i = 0; i < 104; ++i) touch += " 00";
  // Bytes 104 to 110, followed by 26 zeros for 111 to 136, then bytes 137 and 138 and five more
  // zeros, 144 bytes in all.
  touch += " 07 07 33 13 03 23 45";
  for (int i = 0; i < 26; ++i) touch += " 00";
  touch += " 2A 02";
  for (int i = 0; i < 5; ++i) touch += " 00";
  // Checks the expected text itself: 5 letters, 144 pieces of 3 characters and the line end make
  // 438.
  EXPECT_EQ(touch.size() + 1, 438u);
  const std::string device =
      "ADC 0 0 0 0 0\nBIT 0 0 5\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nI2C 0 0 0 0 0 50.000000 10000.000000\n"
      "TMR0 0 0 1 0 1.000000 0 0 50.000000\nTMR1 0 0 1 0 1.000000 0 0 50.000000\n" +
      touch + "\nUART0 0 0 0 0 9600.000000 0 8 1\nUART1 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\n";
  const std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 1\n"), std::string::npos) << saved;
  ASSERT_GE(saved.size(), device.size());
  // Only the tail is compared, since other records such as CLK come before the device lines.
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Dravik05Test, RecordsWithTheirRules) {
  // Mixes out-of-range values, repeated records, channel numbers past the last one, a short touch
  // line and a tag in lower case. The checks below show that each kind of record has its own rule
  // for these.
  WriteWorkFile(
      "CLK 1 9\n"
      "ADC 1 0 1 9 2\nADC 0 1 0 3 0\n"
      "EXTINT2 1 1 1\nTMR2 1 1 1 1 3.0 0 0 10.0\n"
      "I2C 1 0 0 0 0 40.0 9000.0\nI2C 1 1 1 2 4 30.0 8000.0\n"
      "Touch 01 02\n"
      "UART2 1 1 1 1 1200.0 1 6 2\n"
      "UART1 1 1 1 1 4800.0 1 6 1\nUART1 1 0 0 0 19200.000000 2 7 2\n"
      "wdt 1 1 9\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clockSource, 1);
  // 9 is no valid divider and becomes 0, which is not the default of 1.
  EXPECT_EQ(d().clockDivider, 0);
  EXPECT_TRUE(d().adc.use);  // the first ADC line
  // The trigger 9 from the first line also falls back to 0, while the rest of that line is kept.
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 2);
  // Records numbered 2 have no channel here and must not spill into channels 0 and 1.
  EXPECT_FALSE(d().extInt[0].use || d().extInt[1].use);
  EXPECT_FALSE(d().timer[0].use || d().timer[1].use);
  EXPECT_DOUBLE_EQ(d().i2c.i2cSclFrequency, 8000.0);  // the last I2C line
  EXPECT_EQ(d().touch[0], 1);
  EXPECT_EQ(d().touch[1], 2);
  for (int i = 2; i < 144; ++i) EXPECT_EQ(d().touch[i], 0) << i;  // not their defaults
  // The last UART1 line wins in full: the interrupt and sync flags set by the line before it are
  // cleared again.
  const auto& u = d().uart[1];
  EXPECT_TRUE(u.use && !u.rxInterrupt && !u.txInterrupt && !u.sync);
  EXPECT_DOUBLE_EQ(u.baud, 19200.0);
  EXPECT_EQ(u.parity, 2);
  EXPECT_EQ(u.dataBits, 7);
  EXPECT_EQ(u.stopBits, 2);
  EXPECT_FALSE(d().uart[0].use);
  // The lower-case tag is accepted.
  EXPECT_TRUE(d().wdt.use);
  EXPECT_EQ(d().wdt.count, 9);
}

TEST_F(Dravik05Test, SaveLoadSaveKeepsEveryLine) {
  d().adc = {true, true, true, 8, 3};
  d().uart[1].use = d().uart[1].sync = true;
  d().timer[1].mode = 2;
  d().touch[77] = 0xA5;
  // Loading first lets the searches settle the values, so the first saved text already holds what
  // a later load would give.
  f.Load();
  const std::string first = f.SavedText();
  d().InitDefaults();
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Groups and edits ------------------------------------------------------------------------

TEST_F(Dravik05Test, GroupsAndItems) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "I2C interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (Lines{"UART0", "UART1"}));
  EXPECT_EQ(Names(f.Item({"UART interface", "UART1"})), (Lines{"Use or not", "Rx interrupt", "Tx interrupt",
                                                                "Operation", "Baudrate", "Parity", "Data bit count",
                                                                "Stop bit count"}));
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "8.000000");
}

// A UART channel or external interrupt is offered only if the package has its pin. The groups
// themselves stay in the grid, just without sub-items.
TEST(Dravik05Groups, EmptyGroupsWithoutTheirPins) {
  std::vector<std::string> pins = Dravik05Pins();
  // The slash is removed along with the name, so the remaining functions of the pin stay properly
  // separated. The TxD names are left in, which shows that RxD alone is enough to decide about a
  // channel.
  for (auto& p : pins)
    for (const char* name : {"/INT0", "/INT1", "/RxD0", "/RxD1"})
      if (auto at = p.find(name); at != std::string::npos) p.erase(at, std::string(name).size());
  DeviceFixture f(std::make_unique<CDev_Dravik05>(), "Dravik05", "SOP", pins);
  f.Load();
  ASSERT_NE(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("UART interface")->GetSubItemsCount(), 0);
  EXPECT_EQ(f.grid().FindProperty("Ext. interrupt")->GetSubItemsCount(), 0);
}

TEST_F(Dravik05Test, Edits) {
  f.Load();
  struct Case {
    const char* group;
    const char* sub;
    const char* item;
    const char* text;
    // Returns double so that integer, enumerated and floating-point fields fit the same table.
    std::function<double(CDev_Dravik05&)> field;
    double expected;
  };
  // The cases run on one device, each on top of the one before. The divider comes last because it
  // slows the clock to 4 MHz, where the duty expected for I2C would be different. Addresses keep
  // the low byte with bit 0 cleared: 0x57 gives 0x56 and 1FF gives 0xFE. The watchdog count keeps
  // the low byte too, but 100 hex leaves 0 there, which is raised to 1.
  const Case cases[] = {
      {"I2C interface", nullptr, "Address 0 (even only)", "0x57", [](auto& x) { return x.i2c.i2cAddress0; }, 0x56},
      {"I2C interface", nullptr, "Address 0 (even only)", "1FF", [](auto& x) { return x.i2c.i2cAddress0; }, 0xFE},
      // Held to 100 %, then split over the 199 counts of 10 kHz: (4 x 199 + 3) / 800.
      {"I2C interface", nullptr, "SCLK High duty (%)", "250", [](auto& x) { return x.i2c.i2cHighDuty; }, 99.875},
      {"Timer/Capture/PWM", "Timer1", "PWM duty (%)", "-5", [](auto& x) { return x.timer[1].dutyPercent; }, 0.0},
      {"Timer/Capture/PWM", "Timer1", "PWM duty (%)", "250", [](auto& x) { return x.timer[1].dutyPercent; }, 100.0},
      {"Watch-dog timer", nullptr, "WDTR (8bit Hex)", "100", [](auto& x) { return x.wdt.count; }, 1},
      {"Watch-dog timer", nullptr, "WDTR (8bit Hex)", "1A5", [](auto& x) { return x.wdt.count; }, 0xA5},
      {"UART interface", "UART1", "Parity", "Even", [](auto& x) { return x.uart[1].parity; }, 1},
      {"UART interface", "UART0", "Stop bit count", "2", [](auto& x) { return x.uart[0].stopBits; }, 2},
      {"A/D convertor", nullptr, "External trigger", "Timer3 PWM C-ch", [](auto& x) { return x.adc.trigger; }, 8},
      {"System clock", nullptr, "Divider", "1/4", [](auto& x) { return x.clockDivider; }, 2},
  };
  for (const Case& c : cases) {
    // Groups without channels have their items directly below them, so the path is one step
    // shorter.
    CGridProperty* item = c.sub ? f.Item({c.group, c.sub, c.item}) : f.Item({c.group, c.item});
    f.Edit(item, c.text);
    EXPECT_DOUBLE_EQ(c.field(d()), c.expected) << c.item << " = " << c.text;
  }
  // The ring oscillator is not divided, so the divider item is hidden and has to return with the
  // RC clock.
  f.Edit({"System clock", "Clock source"}, "Ring OSC 125KHz");
  EXPECT_FALSE(f.Item({"System clock", "Divider"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "Int. RC 16MHz");
  EXPECT_TRUE(f.Item({"System clock", "Divider"})->IsVisible());
}

TEST_F(Dravik05Test, TouchGroupItemsAndEdits) {
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("Touch sensor"), nullptr);
  uint8_t before[144];
  std::copy(std::begin(d().touch), std::end(d().touch), before);
  CPropertyGrid own;
  // Made active before the group is built and edited, so that the device works on this grid and
  // not on the fixture's.
  SetActiveGrid(&own);
  d().BuildTouchProperties(&own);
  CGridProperty* g = own.FindProperty("Touch sensor");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Names(g), (Lines{"Use or not", "INT.(Cal Done)", "INT.(Data Sync)", "TSTR : Touch Sensing Test Reg.",
                             "TSSR : Touch Switch Select Reg.", "RAW : 11bit RAW High/Low Reg.",
                             "TCR/TXNUM : Touch Control / TX selection Reg.", "SRM/EBTH : SRM & EBTH Control Reg.",
                             "GAP/AP", "DAP/HSAP", "DRVCTL/VINTCTL", "FHC0/FHC1", "FHC2/FHC3",
                             "TRIMHS : OSC. Trimming Control Reg.", "RXT : CS Tunning Ref. Reg.", "TSIG/TPP",
                             "SCV/ACMU/NAVG : Average & Hopping Control Reg.", "CAVG", "TOFF",
                             "SUM/DIVSEL : Average & Division Control Reg.", "TMEM/TPGEN"}));
  EXPECT_EQ(own.FindPath({"Touch sensor", "GAP/AP"})->GetValue(), "0x33");
  EXPECT_EQ(own.FindPath({"Touch sensor", "TCR/TXNUM : Touch Control / TX selection Reg.", "Calibration"})->GetValue(),
            "Enable");
  EXPECT_EQ(own.FindPath({"Touch sensor", "TCR/TXNUM : Touch Control / TX selection Reg.", "Select TX lines"})
                ->GetValue(),
            "24KEY");
  // Every item shown and edited back keeps the defaults' image.
  std::function<void(CGridProperty*)> editBack = [&](CGridProperty* p) {
    if (!p->IsGroup()) d().OnPropertyChanged(p);
    for (int i = 0; i < p->GetSubItemsCount(); ++i) editBack(p->GetSubItem(i));
  };
  editBack(g);
  // Each item's text must read back to the very byte it was made from; a lossy format or a wrong
  // offset would change the image here.
  for (int i = 0; i < 144; ++i) EXPECT_EQ(d().touch[i], before[i]) << "byte " << i;
  CGridProperty* raw = own.FindPath({"Touch sensor", "RAW : 11bit RAW High/Low Reg.", "RAW3 H/L"});
  // The value has 11 bits: the low byte 0xFF comes first and the high byte keeps only three bits,
  // 0x07.
  raw->SetValue("FFFF");
  d().OnPropertyChanged(raw);
  EXPECT_EQ(d().touch[8 + 12], 0xFF);
  EXPECT_EQ(d().touch[8 + 13], 0x07);
  CGridProperty* cal = own.FindPath({"Touch sensor", "TCR/TXNUM : Touch Control / TX selection Reg.", "Calibration"});
  cal->SetValue("Disable");
  d().OnPropertyChanged(cal);
  // The bit is set to switch calibration off: the default 0x07 shows as "Enable", and "Disable"
  // adds 0x20.
  EXPECT_EQ(d().touch[104], 0x27);
  CGridProperty* trim = own.FindPath({"Touch sensor", "TRIMHS : OSC. Trimming Control Reg.", "Trim data"});
  trim->SetValue("12");
  d().OnPropertyChanged(trim);
  // This item reads decimal, so 12 is stored as 0x0C.
  EXPECT_EQ(d().touch[111], 0x0C);
  CGridProperty* toff = own.FindPath({"Touch sensor", "TOFF"});
  // Text that is no number gives 0.
  toff->SetValue("zz");
  d().OnPropertyChanged(toff);
  EXPECT_EQ(d().touch[139], 0);
  SetActiveGrid(&f.grid());
}

// ---- Searches ----------------------------------------------------------------------------------

TEST_F(Dravik05Test, SearchRows) {
  // Far above what 8 MHz can give, so both counts end at 0. Four clocks then remain, three of them
  // high: 2 MHz at 75 %.
  d().i2c.i2cSclFrequency = 1e7;
  d().uart[0].sync = true;
  d().uart[1].baud = 9600;
  d().timer[1].mode = 2;
  d().timer[1].dutyPercent = 100;
  f.Load();
  EXPECT_EQ(d().i2c.i2cHighCount, 0);
  EXPECT_EQ(d().i2c.i2cLowCount, 0);
  EXPECT_DOUBLE_EQ(d().i2c.i2cSclFrequency, 2e6);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 75.0);
  // In sync mode 9600 is too slow to reach. The largest value, 255, gives 8 MHz / (2 x 256) =
  // 15625, and the field takes over the rate really reached.
  EXPECT_EQ(d().uart[0].baudValue, 255);
  EXPECT_DOUBLE_EQ(d().uart[0].baud, 15625.0);
  EXPECT_EQ(d().uart[1].baudValue, 51);
  EXPECT_EQ(d().uart[1].doubleSpeed, 0);
  // 1 ms at 8 MHz is 8000 clocks, here 125 counts of 64 clocks for timer 0. Timer 1 holds all 8000
  // in its count.
  EXPECT_EQ(d().timer[0].prescalerIndex, 4);
  EXPECT_EQ(d().timer[0].count, 124);
  EXPECT_EQ(d().timer[1].count, 7999);
  // Even at 100 % the duty count stays one below the period count, so the duty reached is 7999 /
  // 8000 = 99.9875 %.
  EXPECT_EQ(d().timer[1].dutyCount, 7998);
  EXPECT_DOUBLE_EQ(d().timer[1].dutyPercent, 99.9875);
  f.Edit({"System clock", "Clock source"}, "Ring OSC 125KHz");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "1");
  EXPECT_EQ(d().timer[0].prescalerIndex, 0);
  EXPECT_EQ(d().timer[0].count, 124);
  EXPECT_DOUBLE_EQ(d().timer[0].periodMs, 1.0);
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0");
  // A period of 0 ends at the smallest count, 3, which is four clocks of 125 kHz or 0.032 ms.
  EXPECT_EQ(d().timer[0].count, 3);
  EXPECT_DOUBLE_EQ(d().timer[0].periodMs, 4000 / 125000.0);
}

// ---- Code generation -------------------------------------------------------------------------

TEST_F(Dravik05Test, ClockLines) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}));
  // Written directly into the field, so the source changes only with the Refresh that follows.
  d().clockDivider = 0;
  f.Refresh();
  // The mask 0x9e clears bits 0, 5 and 6 and leaves the others in the register alone. Divider 0
  // puts nothing back into them.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (16.000000MHz)"), L("SCCR = (SCCR & 0x9e) | 0x00;", "clock changed")}));
  d().clockSource = 1;
  // Has no effect with the ring oscillator: the frequency stays 0.125 MHz and only bit 0 is set.
  d().clockDivider = 3;
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("Ring OSC. (0.125000MHz)"), L("SCCR = (SCCR & 0x9e) | 0x01;", "clock changed")}));
}

TEST_F(Dravik05Test, PeripheralLines) {
  d().bit = {true, true, 5};
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().adc = {true, true, true, 8, 3};
  d().extInt[1] = {true, true, 4};
  d().timer[1].use = true;
  d().timer[1].mode = 1;
  d().wdt = {true, true, 1};
  f.Load();
  EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x05;", "setting"),
                                              L("IE2 |= 0x10;", "Enable BIT interrupt")}));
  // The registers get the counts in hexadecimal: 0x63 is the low count 99 and 0x64 the high count
  // 100.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
                   C("High duty = 50.375000(%)"), L("I2CSCLLR = 0x63;", "low count"),
                   L("I2CSCLHR = 0x64;", "high count"), L("I2CMR = 0x4C;", "setting")}));
  // No pin has been switched to SDA or SCL, which brings a warning but does not hold back the
  // code.
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  Lines adc = f.Body("void ADC_init()");
  EXPECT_TRUE(Contains(adc, L("ADCM = 0x00;", "setting")));
  EXPECT_TRUE(Contains(adc, L("ADCM2 = 0xF7;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(Contains(adc, L("IE1 |= 0x02;", "enable ADC interrupt")));
  // The alignment flag is set, so the read function does not shift the result.
  EXPECT_FALSE(Contains(f.Body("unsigned int ADC_read()"), L("adcVal >>= 4;", "data alignment")));
  Lines ext = f.Body("void ExINT_init()");
  EXPECT_TRUE(Contains(ext, L("EIEDGE = 0x02;", "level / edge")));
  EXPECT_TRUE(Contains(ext, L("IE |= 0x02;", "INT. 1,0")));
  // Timer 1 captures by way of external interrupt 1, which is enabled at this point. Once it is
  // switched off below, the warning must appear.
  EXPECT_FALSE(HasWarning("Capture1 : You have to enable Ext.interrupt 1"));
  EXPECT_TRUE(Contains(f.Body("void WDT_init()"), L("WDTMR = 0xC0;", "setting")));
  // With the second watchdog member set, the mode register gets 0xC0 and there is neither an
  // enable line nor a handler for its interrupt.
  EXPECT_FALSE(Contains(f.Body("void WDT_init()"), L("IE2 |= 0x08;", "Enable WDT interrupt")));
  for (const char* r : {"void INT_BIT() interrupt 16", "void INT_ADC() interrupt 7", "void INT_Ext1() interrupt 1"})
    EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(r)) << r;
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 15"));
  d().extInt[1].interrupt = false;
  d().timer[1].interrupt = true;
  f.Refresh();
  EXPECT_TRUE(HasWarning("Capture1 : You have to enable Ext.interrupt 1"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer1() interrupt 13"));
}

TEST_F(Dravik05Test, TwoUartChannels) {
  d().uart[0].use = d().uart[0].rxInterrupt = d().uart[0].txInterrupt = true;
  d().uart[1].use = true;
  f.Load();
  Lines u = f.Body("void UART_init()");
  // The whole body is compared because the order matters: the first write to UCTRL02 assigns and
  // the later one only adds bits, so swapping them would lose the interrupt and speed bits.
  // Channel 0 has both interrupts on and gets 0xEC, channel 1 has none and gets 0x0C. The enable
  // line at the end joins bits 2 and 3, the numbers of the two handlers, into 0x0C.
  const Lines expected = {
      C("initialize UART interface"),
      C("UART0 : ASync. 9615bps N 8 1"),
      L("UCTRL02 = 0x02;", "activate UART0"),
      L("UCTRL01 = 0x06;", "Async/Sync, bit count, parity"),
      L("UCTRL02 |= 0xEC;", "interrupt, speed"),
      L("//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
      L("UCTRL03 = 0x00;", "stop bit"),
      L("UBAUD0 = 0x33;", "baud rate"),
      "",
      C("UART1 : ASync. 9615bps N 8 1"),
      L("UCTRL12 = 0x02;", "activate UART1"),
      L("UCTRL11 = 0x06;", "Async/Sync, bit count, parity"),
      L("UCTRL12 |= 0x0C;", "interrupt, speed"),
      L("//UCTRL12 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
      L("UCTRL13 = 0x00;", "stop bit"),
      L("UBAUD1 = 0x33;", "baud rate"),
      "",
      L("IE |= 0x0C;", "enable UART0 interrupt"),
  };
  EXPECT_EQ(u, expected);
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USART0_Rx() interrupt 2"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USART0_Tx() interrupt 3"));
  EXPECT_TRUE(HasWarning("UART0 : Select pin function as RxD0"));
  EXPECT_TRUE(HasWarning("UART1 : Select pin function as TxD1"));
  // Both channels are in use, so the read function tests the channel number for each. The line
  // after the declaration holds a single tab here.
  EXPECT_EQ(f.Body("unsigned char UART_read(unsigned char ch)"),
            (Lines{S("unsigned char dat;"), "\t", L("if (ch == (unsigned char)0) {", "UART0"),
                   L("\twhile(!(USTAT0 & 0x20));", "wait"), L("\tdat = UDATA0;", "read"), S("}"),
                   L("if (ch == (unsigned char)1) {", "UART1"), L("\twhile(!(USTAT1 & 0x20));", "wait"),
                   L("\tdat = UDATA1;", "read"), S("}"), S("return\tdat;")}));
  // Choosing both pins removes the warning, and switching channel 1 off takes its branch out of
  // the write function.
  Select("RxD0");
  Select("TxD0");
  d().uart[1].use = false;
  f.Refresh();
  EXPECT_FALSE(HasWarning("UART0 : Select pin function as RxD0"));
  EXPECT_EQ(f.Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (Lines{L("if (ch == (unsigned char)0) {", "UART0"), L("\twhile(!(USTAT0 & 0x80));", "wait"),
                   L("\tUDATA0 = dat;", "write"), S("}")}));
}

// ---- Idempotent refresh --------------------------------------------------------------------

TEST_F(Dravik05Test, RandomEditsKeepRefreshAndReopenStable) {
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  // 9 % of 800 clocks is 72, which 4 x count + 3 cannot meet, so the duty must be rounded once and
  // then hold still.
  d().i2c.i2cHighDuty = 9.0;
  d().timer[0].use = d().timer[1].use = true;
  d().timer[1].mode = 2;
  d().uart[0].use = d().uart[1].use = true;
  f.Load();
  std::mt19937 rng(405);
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "7"};
  for (int round = 0; round < 60; ++round) {
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    if (round % 6 != 5) continue;
    // Both texts are taken before the Refresh, so the state left by the edit itself is the
    // yardstick for refreshing as well as for reopening.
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
