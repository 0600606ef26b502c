/*
 * Checks a device class for an 8-bit microcontroller from project settings through to generated
 * start-up code. Tests change settings in three ways: by text in the work file, by writing device
 * members, or by edits in the property grid. They then compare the saved text, grid items,
 * warnings or emitted function bodies. The emitted code lands in the shared global sourceSections,
 * so a check sees the result of the latest generation. A member written directly shows up in code
 * or warnings only after a refresh or an edit that follows it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/folvin2/Folvin09.h"
#include "platform/Text.h"
#include "tests/devices/Folvin09Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to at least 16 columns, so "SCCR = 0x00;" (12 characters) gets four spaces
// before the tab. A longer statement such as "//UCTRL2 |= 0x10;" (17 characters) is neither cut
// nor padded.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& stmt) { return "\t" + stmt; }

// Owns one device inside a DeviceFixture and adds short helpers for edits and lookups. Derived
// fixtures pass another pin list to get a different package with the same device class.
class Folvin09Test : public ::testing::Test {
 protected:
  explicit Folvin09Test(std::vector<std::string> pins = Folvin09TestPins())
      : f(std::make_unique<CDev_Folvin09>(), "Folvin09", "LQFP", pins) {}
  // The cast is unchecked and holds because the constructor hands the fixture a CDev_Folvin09.
  CDev_Folvin09& dev() { return static_cast<CDev_Folvin09&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Writes the pin's selected function straight into the device and does not refresh. Call
  // f.Refresh() or make an edit before looking at warnings or code.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // Pin numbers start at 1, so a smaller result means that the name was not found. The assertion
    // leaves this helper only; the calling test goes on.
    ASSERT_GE(pin, 1) << name;
    // Tries the function indexes upwards until the name matches. Only a match ends the loop, so
    // the name must be spelled as the pin's own function name, for example "RxD" and not "RX" on
    // the default package.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  std::vector<std::string> Body(const std::string& header) { return f.Body(header); }
  // Compares whole lines, so padding, tabs and the trailing comment must match as well as the
  // statement. Build the expected line with L, C or S.
  bool Has(const std::string& header, const std::string& line) {
    auto b = f.Body(header);
    return std::find(b.begin(), b.end(), line) != b.end();
  }
  bool HasWarning(const std::string& w) {
    const auto& all = f.Warnings();
    return std::find(all.begin(), all.end(), w) != all.end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// ---- Settings, records and pin features ----------------------------------------------------------

TEST_F(Folvin09Test, DefaultsAndSavedLines) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  // The index in this table is the interrupt number: entry 16 is INT_BOD(), which is later emitted
  // as "interrupt 16". Entry 4 has no routine and keeps an empty name.
  ASSERT_EQ(dev().vectors.size(), 17u);
  EXPECT_STREQ(dev().vectors[4].routineName, "");
  EXPECT_STREQ(dev().vectors[16].routineName, "INT_BOD()");
  std::string saved = f.SavedText();
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 0 15\nBod 0 0 0 0 0\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\n";
  for (int n = 0; n < 3; ++n) device += Fmt("TMR%d 0 0 0 0 1.000000 0 0 50.000000\n", n);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0\nPCI 0\n";
  // Without this check a shorter saved text would make the unsigned subtraction below wrap, and
  // substr would throw instead of giving a readable failure.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Folvin09Test, RecordsReadAndMadeSafe) {
  // Mixes repeated records, numbers beyond the last external interrupt and timer, and values
  // outside their ranges. Loading must still succeed, with each value corrected by its own rule.
  WriteWorkFile(
      "CLK 1 1 4000000.0\n"
      "UART 1 0 0 0 1200.0 0 8 1\nUART 0 1 1 1 4800.0 2 7 2\n"
      "WDT 1 1 1 5\nWDT 0 0 0 6\n"
      "EXTINT3 1 1 1\nTMR3 1 1 1 1 5.0 9 1 10.0\n"
      "Bod 1 0 0 0 2\n"
      "TMR1 1 1 -2 4 2.0 70000 1 150.0\n"
      "PORT027 -1 0 1 1 1\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 4000000.0);  // the clock flag changes nothing
  EXPECT_TRUE(dev().clkFlag);
  EXPECT_DOUBLE_EQ(dev().clkFreq, 4000000.0);
  EXPECT_FALSE(dev().uart.use);  // the last UART line counts
  EXPECT_EQ(dev().uart.parity, 2);
  EXPECT_EQ(dev().uart.stopBits, 2);
  EXPECT_TRUE(dev().wdt.use);  // the first WDT line counts
  EXPECT_EQ(dev().wdt.count, 5);
  // EXTINT3 and TMR3 name a fourth unit where the highest index is 2. They must be ignored and not
  // end up in the last slot.
  EXPECT_FALSE(dev().extInts[2].use);
  EXPECT_FALSE(dev().timer[2].use);
  // The first Bod field is stored as a disable flag, so 1 turns LVR off, while the grid shows the
  // same setting as Enable or Disable.
  EXPECT_TRUE(dev().lvrDisable);
  EXPECT_FALSE(dev().bodEnable);
  EXPECT_EQ(dev().bodLevel, 2);
  EXPECT_EQ(dev().timer[1].triggerSource, 0);  // negative: Clock
  EXPECT_EQ(dev().timer[1].mode, 0);       // outside the list: Timer
  // The value is cut to 16 bits and not limited to the maximum: 70000 - 65536 = 4464.
  EXPECT_EQ(dev().timer[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(dev().timer[1].dutyPercent, 100.0);
  // Port 3 offers no pull-up or open drain: the flags a file sets there are dropped.
  EXPECT_EQ(dev().GetPin(27)->pullUp, 0);
  EXPECT_EQ(dev().GetPin(27)->openDrain, 0);
  EXPECT_EQ(dev().GetPin(27)->debounce, 1);

  // The corrected settings must be stable: a reset and a second load have to give the same text.
  // InitDefaults in between makes sure the second text comes from the file and not from values
  // left in the object.
  std::string first = f.SavedText();
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);

  // Both values are out of range: mode 9 falls to 3, the highest mode, and 100 Hz rises to the
  // lower limit of 0.4 MHz.
  WriteWorkFile("CLK 0 9 100.0\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkMode, 3);
  // The limit is a float. 0.4f widened to double is about 0.400000006, so comparing with 400000.0
  // would fail under EXPECT_DOUBLE_EQ.
  EXPECT_DOUBLE_EQ(dev().clkFreq, static_cast<double>(0.4f) * 1000000);
}

// Renames pin 1 for each case, which shows that the answer depends on the name alone. The match is
// case-sensitive and looks at the port digit: "P31" loses both features, "p31" keeps them, and
// "P23" keeps them because its 3 is the pin digit. A name that is no port, such as "VDD", is not
// restricted either.
TEST_F(Folvin09Test, PortThreeHasNoPullUpOrOpenDrain) {
  struct Case {
    const char* names;
    bool pullUp, openDrain;
  } cases[] = {{"P31", false, false}, {"p31", true, true}, {"P30/RxD", false, false}, {"P23", true, true},
               {"P47", true, true},   {"VDD", true, true}};
  for (const Case& c : cases) {
    dev().SetPinNames(1, c.names);
    EXPECT_EQ(dev().PinHasFeature(1, PIN_PULLUP), c.pullUp) << c.names;
    EXPECT_EQ(dev().PinHasFeature(1, PIN_OPEN_DRAIN), c.openDrain) << c.names;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_DEBOUNCE)) << c.names;
  }
}

// ---- Property groups -----------------------------------------------------------------------

TEST_F(Folvin09Test, GroupsAndItems) {
  // Bit n of the mask stands for P2n, so 0x08 must show as Enable at P23 below.
  dev().pciMask = 0x08;
  // Index 7 lies beyond the trigger list. Building the grid must cope with it and still produce
  // all the groups.
  dev().timer[1].triggerSource = 7;
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                               "BOD control", "Ext. interrupt", "Timer/Capture/PWM", "UART interface",
                                               "Watch-dog timer"}));
  CGridProperty* source = f.Item({"System clock", "Clock source"});
  EXPECT_EQ(source->GetValue(), "Internal RC");
  EXPECT_EQ(source->GetOptions(), (std::vector<std::string>{"Internal RC"}));
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "16.0");
  // The external frequency item exists but stays hidden while the source is the internal RC clock.
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"BOD control", "LVR"})->GetValue(), "Enable");
  EXPECT_EQ(f.Item({"I/O ports", "P2 :", "#21  : P23", "Pin change INT."})->GetValue(), "Enable");
  // Items a pin does not support are absent from the grid, not merely hidden, hence the search for
  // a null result.
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P1 :", "#10  : P10/AIN8", "Pin change INT."}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P3 :", "#26  : P30/RxD", "Pullup"}), nullptr);
  EXPECT_NE(f.grid().FindPath({"I/O ports", "P3 :", "#26  : P30/RxD", "Debounce"}), nullptr);
  std::vector<std::string> items;
  CGridProperty* t0 = f.Item({"Timer/Capture/PWM", "Timer0"});
  for (int i = 0; i < t0->GetSubItemsCount(); ++i) items.push_back(t0->GetSubItem(i)->GetName());
  EXPECT_EQ(items, (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Trigger source", "Period (ms)",
                                             "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(f.Item({"Ext. interrupt"})->GetSubItemsCount(), 3);
}

// Calls the two build steps directly instead of f.Load(), so the values are those the builders
// choose before any refresh has corrected them. Out-of-range settings must already show as valid
// entries: BOD level 9 as "2.1V", trigger 7 as "Clock" and a watchdog count of 0 as "0x01".
TEST_F(Folvin09Test, ValuesAsFirstBuilt) {
  dev().bodLevel = 9;
  dev().timer[1].triggerSource = 7;
  dev().wdt.count = 0;
  dev().clkFlag = true;
  ASSERT_TRUE(dev().BuildClockProperties(&f.grid()));
  ASSERT_TRUE(dev().BuildPeripheralProperties(&f.grid()));
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetValue(), "External");
  EXPECT_EQ(f.Item({"BOD control", "BOD level"})->GetValue(), "2.1V");
  EXPECT_EQ(TimerItem(1, "Trigger source")->GetValue(), "Clock");
  // The builder offers all five sources even though the function is Timer. The refresh narrows the
  // list to "Clock" and "EC0", as the trigger list test shows.
  EXPECT_EQ(TimerItem(1, "Trigger source")->GetOptionCount(), 5);
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9600");
}

// A small package with two external interrupt pins and UART pins spelled RX and TX.
class Folvin09OtherPackage : public Folvin09Test {
 protected:
  Folvin09OtherPackage()
      : Folvin09Test({"VDD", "P00/EINT0", "P01/EINT1", "P02/EC0", "P30/RX", "P31/TX", "P32", "VSS"}) {}
};

// The UART pins may be named RX/TX: the group, the code and the checks accept them.
TEST_F(Folvin09OtherPackage, UartPinsSpelledRxTx) {
  f.Load();
  EXPECT_EQ(f.Item({"Ext. interrupt"})->GetSubItemsCount(), 2);
  f.Edit({"UART interface", "Use or not"}, "Use");
  // 0x67 is 103, and 16 MHz / 16 / (103 + 1) = 9615 baud, the nearest to 9600 at normal speed.
  EXPECT_TRUE(Has("void UART_init()", L("UBAUD = 0x67;", "baud rate")));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RX"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TX"));
  // Selecting both pins should remove the two warnings above, and the refresh then has to leave
  // none at all.
  Select("RX");
  Select("TX");
  f.Refresh();
  EXPECT_TRUE(f.Warnings().empty());
}

class Folvin09NoUart : public Folvin09Test {
 protected:
  Folvin09NoUart() : Folvin09Test({"VDD", "P00/EINT0", "P01", "VSS"}) {}
};

// A package without UART pins must emit no UART code even if the setting says that the UART is
// used, as may happen when member values are set without the grid. The baud rate search does not
// depend on the pins and still gives 103.
TEST_F(Folvin09NoUart, NoUartGroupAndNoCode) {
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  dev().uart.use = true;
  f.Refresh();
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
  EXPECT_EQ(dev().uart.baudValue, 103);  // searched all the same
}

// ---- Searches ----------------------------------------------------------------------------------

TEST_F(Folvin09Test, TimerSearchOnInputsAndBaud) {
  const double fx = 16000000.0;
  common::TriggerSourceTimer& t = dev().timer[1];
  // Mode 1 is capture and source 3 is EINT1. With an external input there is no clock to fit, so
  // the TDR value is taken over as the count, and period and prescaler must stay as they were.
  t.mode = 1;
  t.triggerSource = 3;
  t.tdr = 0x1234;
  t.periodMs = 2.5;
  t.prescalerIndex = 6;
  dev().BestFitTimer(1, fx);
  EXPECT_EQ(t.count, 0x1234);
  EXPECT_DOUBLE_EQ(t.periodMs, 2.5);
  EXPECT_EQ(t.prescalerIndex, 6);
  t.mode = 0;
  t.triggerSource = 1;
  // With EC0 as timer input a count of zero is passed on as it is, with no lower limit applied.
  t.tdr = 0;
  dev().BestFitTimer(1, fx);
  EXPECT_EQ(t.count, 0);
  // A PWM ignores its input.
  for (int source : {0, 2}) {
    t.mode = 2;
    t.triggerSource = source;
    // 40 ms at 16 MHz is 640000 clocks. Index 3 divides by 16, which leaves 40000 steps, stored as
    // 39999. A duty of 30 % is 12000 steps, stored as 11999. Source 2 must give the same numbers
    // as the clock.
    t.periodMs = 40.0;
    t.dutyPercent = 30.0;
    dev().BestFitTimer(1, fx);
    EXPECT_EQ(t.prescalerIndex, 3) << source;
    EXPECT_EQ(t.count, 39999) << source;
    EXPECT_EQ(t.dutyCount, 11999) << source;
  }
  dev().BestFitBaud(fx);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);
  EXPECT_EQ(dev().uart.baudValue, 103);
}

// ---- Edits and refresh ---------------------------------------------------------------------

TEST_F(Folvin09Test, ClockAndBodEdits) {
  f.Load();
  // The accepted range is 0.4 to 8 MHz: 0.1 is raised, 12 is lowered, and text that is no number
  // leaves the last value in place. The item can be edited by path although it is hidden.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(dev().clkFreq, static_cast<double>(0.4f) * 1000000);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "0.400000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "12");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 8000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "x");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 8000000.0);

  // Level and action depend on BOD being enabled, but LVR is a separate switch and stays editable.
  EXPECT_FALSE(f.Item({"BOD control", "BOD level"})->IsEnabled());
  EXPECT_FALSE(f.Item({"BOD control", "BOD Action"})->IsEnabled());
  EXPECT_TRUE(f.Item({"BOD control", "LVR"})->IsEnabled());
  f.Edit({"BOD control", "LVR"}, "Disable");
  EXPECT_TRUE(dev().lvrDisable);
  // Disabling LVR alone is enough to need BOD_init(), although BOD itself is still off.
  EXPECT_EQ(Body("void BOD_init()"), (std::vector<std::string>{C("initialize BOD (Brown out detector)"),
                                                               L("BODR = 0x80;", "Set BODR")}));
  f.Edit({"BOD control", "LVR"}, "Enable");
  f.Edit({"BOD control", "BOD"}, "Enable");
  f.Edit({"BOD control", "BOD Action"}, "Interrupt");
  f.Edit({"BOD control", "BOD level"}, "3.5V");
  EXPECT_TRUE(f.Item({"BOD control", "BOD level"})->IsEnabled());
  EXPECT_TRUE(Has("void BOD_init()", L("BODR = 0x45;", "Set BODR")));
  EXPECT_TRUE(Has("void BOD_init()", L("IE2 |= 0x10;", "Enable BOD interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BOD() interrupt 16"));
}

TEST_F(Folvin09Test, TimerItemsAndTriggerList) {
  f.Load();
  // This pointer is used across all the edits below, so a refresh must change the options of the
  // existing item and not replace the item.
  CGridProperty* trigger = TimerItem(0, "Trigger source");
  EXPECT_EQ(trigger->GetOptions(), (std::vector<std::string>{"Clock", "EC0"}));
  Timer(0, "Trigger source", "EC0");
  EXPECT_FALSE(TimerItem(0, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(0, "Frequency (Hz)")->IsVisible());
  EXPECT_TRUE(TimerItem(0, "TDR (CDR)")->IsVisible());
  // Capture widens the list to five sources. The function has to be changed first, because EINT1
  // is not offered to a plain timer.
  Timer(0, "Function", "Capture");
  EXPECT_EQ(trigger->GetOptionCount(), 5);
  Timer(0, "Trigger source", "EINT1");
  EXPECT_EQ(dev().timer[0].triggerSource, 3);
  Timer(0, "Function", "Timer");  // EINT1 is no timer input: back to the clock
  EXPECT_EQ(dev().timer[0].triggerSource, 0);
  EXPECT_EQ(trigger->GetValue(), "Clock");
  EXPECT_TRUE(TimerItem(0, "Period (ms)")->IsVisible());
  Timer(0, "Function", "PWM");
  // A PWM runs from the clock, so the trigger shows "Clock" and is locked until another function
  // is chosen.
  EXPECT_FALSE(trigger->IsEnabled());
  EXPECT_EQ(trigger->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(0, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(TimerItem(0, "PWM polarity")->IsVisible());
  EXPECT_TRUE(TimerItem(0, "PWM duty (%)")->IsVisible());
  Timer(0, "Function", "Timer");
  EXPECT_TRUE(trigger->IsEnabled());

  struct Case {
    const char* item;
    const char* typed;
    // A callable and not a value, because the member must be read after the edit in the loop, not
    // when the table is built.
    std::function<double()> stored;
    double expected;
  } cases[] = {
      {"TDR (CDR)", "12345", [&] { return dev().timer[1].tdr; }, 0x2345},
      {"PWM duty (%)", "-5", [&] { return dev().timer[1].dutyPercent; }, 0},
      {"PWM duty (%)", "250", [&] { return dev().timer[1].dutyPercent; }, 100},
  };
  // TDR text is read as hexadecimal and keeps its low 16 bits, so "12345" becomes 0x2345. The duty
  // is limited to 0 to 100.
  for (const Case& c : cases) {
    Timer(1, c.item, c.typed);
    EXPECT_EQ(c.stored(), c.expected) << c.item << " " << c.typed;
  }
  // The count may not be zero. Typing 0 gives 1, and so does 0x100, whose low eight bits are zero.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(dev().wdt.count, 1);
  // A zero period rises to the shortest one the search allows: 0.00025 ms is 4 clocks at 16 MHz.
  // The item then shows the corrected value.
  Timer(2, "Period (ms)", "0");
  EXPECT_DOUBLE_EQ(dev().timer[2].periodMs, 0.00025);
  EXPECT_EQ(TimerItem(2, "Period (ms)")->GetValue(), "0.000250");
}

// ---- Generated code --------------------------------------------------------------------------

TEST_F(Folvin09Test, FreshProjectCode) {
  f.Load();
  const auto port = Body("void port_init()");
  for (const std::string& line :
       {L("P0IO = 0xFF;", "direction"), L("P4DB = 0x00;", "debounce"), L("P4   = 0x00;", "port initial value"),
        C("Set port function"), L("//PSR0 = 0x??;", "Debounce selection"), L("//PSR1 = 0x??;", "COM4~0 current"),
        L("PSR2 = 0x00;", "AIN7 ~ AIN0"), L("PSR3 = 0x00;", "AIN10 ~ AIN8")})
    EXPECT_NE(std::find(port.begin(), port.end(), line), port.end()) << line;
  EXPECT_EQ(Body("void clock_init()"),
            (std::vector<std::string>{C("internal RC clock (16.000000MHz)"), C("You have to care SCCR register."),
                                      C("  bit7   : 1=WDTRCON"), C("  bit6,2 : N.C., fixed to 0"),
                                      C("  bit5   : clock change source (0=H/W, 1=S/W)"),
                                      C("  bit4~3 : OSC noise filter"), C("  bit1~0 : system clock selector"),
                                      L("SCCR = 0x00;", "set clock")}));
  // With LVR enabled and BOD off, both at their defaults, there is nothing to set and the function
  // is left out.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BOD_init()"));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "2.0");
  EXPECT_TRUE(Has("void clock_init()", L("SCCR = 0x03;", "set clock")));
  EXPECT_TRUE(Has("void clock_init()", C("internal RC clock (2.000000MHz)")));
}

TEST_F(Folvin09Test, PortAdcAndExternalInterruptCode) {
  f.Load();
  // One bit per analog pin: AIN0 and AIN7 give 0x01 | 0x80 = 0x81 in PSR2, while AIN9 is the
  // second pin of PSR3 and gives 0x02.
  Select("AIN0");
  Select("AIN7");
  Select("AIN9");
  // The mask goes to PCI unchanged. Being non-zero, it also brings in the interrupt enable line
  // and the INT_PCI routine.
  dev().pciMask = 0x05;
  f.Refresh();
  EXPECT_TRUE(Has("void port_init()", L("PSR2 = 0x81;", "AIN7 ~ AIN0")));
  EXPECT_TRUE(Has("void port_init()", L("PSR3 = 0x02;", "AIN10 ~ AIN8")));
  EXPECT_TRUE(Has("void port_init()", L("PCI = 0x05;", "enable PCI port")));
  EXPECT_TRUE(Has("void port_init()", L("IE |= 0x08;", "enable PCI interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 3"));

  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "External trigger"}, "Ext. INT2");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  EXPECT_EQ(Body("void ADC_init()"),
            (std::vector<std::string>{C("initialize A/D convertor"), L("ADCM = 0x00;", "setting"),
                                      L("ADCM1 = 0xA6;", "trigger source, alignment, frequency"),
                                      L("IE2 |= 0x02;", "enable ADC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 13"));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  // Enable bits and routine numbers must agree. In the values expected here each IE register
  // covers six vectors: 15 = 2 * 6 + 3, so INT_BIT is bit 3 of IE2, 0x08.
  EXPECT_TRUE(Has("void BIT_init()", L("IE2 |= 0x08;", "Enable BIT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 15"));

  f.Edit({"Ext. interrupt", "EINT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT2", "Detection"}, "edge BOTH");
  f.Edit({"Ext. interrupt", "EINT2", "Interrupt"}, "Enable");
  // EINT2 uses bit 2 in each mask, so 0x04 recurs. The flags are cleared before the interrupt and
  // the pin are enabled, and the exact comparison holds that order.
  EXPECT_EQ(Body("void ExINT_init()"),
            (std::vector<std::string>{C("initialize external interrupt"), L("EIEDGE = 0x04;", "level / edge"),
                                      L("EIPOLA = 0x00;", "polarity"), L("EIBOTH = 0x04;", "both polarity"),
                                      L("EIFLAG = 0x00;", "clear all flags"), L("IE |= 0x04;", "INT. 2,1,0"),
                                      L("EIENAB = 0x04;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext2() interrupt 2"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT2"));
  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Use");
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT0"));
}

TEST_F(Folvin09Test, TimerCode) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "Trigger source", "EC0");
  // Read as hexadecimal and split into bytes: 0x34 goes to the low register and 0x12 to the high
  // one.
  Timer(0, "TDR (CDR)", "1234");
  EXPECT_EQ(Body("void Timer_init()"),
            (std::vector<std::string>{C("initialize Timer"), C("Set Timer0"), L("T0CR = 0x80;", "set mode"),
                                      L("T0CR1 = 0x04;", "set input / output"), L("T0DRL = 0x34;", "set count LOW"),
                                      L("T0DRH = 0x12;", "set count HIGH"), "", L("T0CR |= 0x03;", "start 0"),
                                      L("T0CR |= 0x80;", "start 0")}));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));

  // Timer0 is switched off so that the lines and warnings checked next belong to Timer1 alone.
  Timer(0, "Use or not", "Not use");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "Capture");
  Timer(1, "Trigger source", "EINT1");
  EXPECT_TRUE(Has("void Timer_init()", L("T1CR = 0x20;", "set mode")));
  EXPECT_TRUE(Has("void Timer_init()", L("T1CR1 = 0x1C;", "set input / output")));
  EXPECT_TRUE(HasWarning("Capture1 : Select pin function as EINT1"));
  Timer(1, "Trigger source", "EC0");
  EXPECT_TRUE(Has("void Timer_init()", L("T1CR1 = 0x04;", "set input / output")));
  Timer(1, "Trigger source", "Clock");
  Timer(1, "Period (ms)", "0.002");  // 32 clocks: 8 x 4, the largest prescaler of the ties
  // The function is still Capture, so the 0x20 seen above stays and the prescaler adds 0x08.
  EXPECT_TRUE(Has("void Timer_init()", L("T1CR = 0x28;", "set mode")));
  EXPECT_TRUE(Has("void Timer_init()", L("T1CR1 = 0x00;", "set input / output")));
  Timer(1, "Use or not", "Not use");

  Timer(2, "Use or not", "Use");
  Timer(2, "Function", "PWM");
  Timer(2, "Period (ms)", "40");
  Timer(2, "PWM polarity", "High first");
  Timer(2, "PWM duty (%)", "30");
  // The period registers hold 0x9C3F = 39999 and the duty registers 0x2EDF = 11999, the same
  // numbers the search test expects for 40 ms and 30 %.
  EXPECT_EQ(Body("void Timer_init()"),
            (std::vector<std::string>{C("initialize Timer"), C("Set PWM2"), L("T2CR = 0x4C;", "set mode"),
                                      L("T2CR1 = 0x03;", "set input / output"), L("PWM2PRL = 0x3F;", "set period LOW"),
                                      L("PWM2PRH = 0x9C;", "set period HIGH"), L("PWM2DRL = 0xDF;", "set duty LOW"),
                                      L("PWM2DRH = 0x2E;", "set dury HIGH"), "", L("T2CR |= 0x03;", "start 2"),
                                      L("T2CR |= 0x80;", "start 2")}));

  Timer(0, "Use or not", "Use");
  Timer(0, "Trigger source", "Clock");
  Timer(0, "Interrupt", "Enable");
  Timer(2, "Interrupt", "Enable");
  auto body = Body("void Timer_init()");
  // Gives the position of the first matching line, or the size of the body if there is none. The
  // assertion below must therefore come before the result is used as an index.
  auto at = [&](const std::string& line) { return std::find(body.begin(), body.end(), line) - body.begin(); };
  ASSERT_LT(at(C("Set PWM2")), static_cast<long>(body.size()));
  EXPECT_EQ(body[static_cast<size_t>(at(C("Set PWM2")) - 1)], "");
  // With two timers in use, setup, interrupt enables and starts form separate blocks. No timer may
  // start before all the enable lines have been written.
  const std::vector<std::string> tail = {"", L("IE1 |= 0x08;", "Enable INT. (Timer/Capture/PWM0)"),
                                         L("IE1 |= 0x20;", "Enable INT. (Timer/Capture/PWM2)"), "",
                                         L("T0CR |= 0x03;", "start 0"), L("T0CR |= 0x80;", "start 0"),
                                         L("T2CR |= 0x03;", "start 2"), L("T2CR |= 0x80;", "start 2")};
  ASSERT_GE(body.size(), tail.size());
  EXPECT_EQ(std::vector<std::string>(body.end() - static_cast<long>(tail.size()), body.end()), tail);
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 11"));
}

// A timer input set directly beyond the timer's list is read as EC0 by the emitter, which
// changes no setting.
TEST_F(Folvin09Test, EmitterReadsAnUncheckedTimerInputAsEc0) {
  f.Load();
  dev().timer[0].use = true;
  dev().timer[0].triggerSource = 3;
  // Clears the code left by Load and calls the emitter directly. A refresh would first set the
  // source back to 0, as it does for EINT1 on a plain timer, and the emitter's own fallback would
  // never be reached.
  ResetSourceSections();
  dev().GenerateCode();
  EXPECT_TRUE(Has("void Timer_init()", L("T0CR1 = 0x04;", "set input / output")));
  EXPECT_EQ(dev().timer[0].triggerSource, 3);
}

TEST_F(Folvin09Test, UartAndWatchdogCode) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  EXPECT_EQ(Body("void UART_init()"),
            (std::vector<std::string>{C("initialize UART interface"), C("UART : ASync. 9615bps N 8 1"),
                                      L("UCTRL2 = 0x02;", "activate UART"),
                                      L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"),
                                      L("UCTRL2 |= 0x0C;", "interrupt, speed"),
                                      L("//UCTRL2 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                                      L("UCTRL3 = 0x00;", "stop bit"), L("UBAUD = 0x67;", "baud rate")}));
  EXPECT_TRUE(Has("unsigned char UART_read()", L("while(!(USTAT & 0x20));", "wait")));
  // The warning says RX even though this package names the pin RxD, so look for the fixed text and
  // select by the pin's own name.
  EXPECT_TRUE(HasWarning("UART : Select pin function as RX"));
  // These two selections take effect in the warnings through the edits that follow, each of which
  // regenerates the code.
  Select("RxD");
  Select("TxD");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  EXPECT_FALSE(HasWarning("UART : Select pin function as RX"));
  EXPECT_FALSE(HasWarning("UART : Select pin function as TX"));
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL1 = 0x3E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL2 |= 0xEC;", "interrupt, speed")));
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL3 = 0x04;", "stop bit")));
  EXPECT_TRUE(Has("void UART_init()", L("IE1 |= 0x02;", "enable UART Rx interrupt")));
  EXPECT_TRUE(Has("void UART_init()", L("IE1 |= 0x04;", "enable UART Tx interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_UART_Rx() interrupt 7"));
  EXPECT_TRUE(HasRoutine("void INT_UART_Tx() interrupt 8"));
  // 16 MHz / 16 reaches 1000000 baud at most. 2000000 needs the doubled speed, 16 MHz / 8, which
  // turns 0xEC into 0xED.
  f.Edit({"UART interface", "Baudrate"}, "2000000");
  EXPECT_TRUE(Has("void UART_init()", L("UCTRL2 |= 0xED;", "interrupt, speed")));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // Typed as hexadecimal, so "10" is stored as 0x10 and not as ten.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "10");
  EXPECT_EQ(Body("void WDT_init()"),
            (std::vector<std::string>{C("initialize Watch-dog timer"), L("WDTR = 0x10;", "period"),
                                      L("WDTMR = 0x80;", "setting"), S("WDT_clear();"),
                                      L("IE2 |= 0x04;", "Enable WDT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 14"));
  // The watchdog interrupt follows from the action: once it is Reset, the enable line must
  // disappear.
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Trigger"}, "BIT clock");
  EXPECT_TRUE(Has("void WDT_init()", L("WDTMR = 0xD0;", "setting")));
  EXPECT_FALSE(Has("void WDT_init()", L("IE2 |= 0x04;", "Enable WDT interrupt")));
}

// ---- Idempotence ------------------------------------------------------------------------------

TEST_F(Folvin09Test, RefreshAndReopenChangeNothing) {
  f.Load();
  for (int n = 0; n < 3; ++n) {
    Timer(n, "Use or not", "Use");
    Timer(n, "Function", n == 0 ? "Capture" : "PWM");
    Timer(n, "Period (ms)", Fmt("%d.37", 1 + 9 * n));
    Timer(n, "PWM duty (%)", "67.89");
  }
  // Comes after Timer0 was set to Capture in the loop, since EINT2 is not among a plain timer's
  // sources.
  Timer(0, "Trigger source", "EINT2");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "Baudrate"}, "77777");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"BOD control", "BOD"}, "Enable");
  const std::string text = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  const std::string saved = f.SavedText();
  // Wipes the settings in memory, so equal text after the load proves that they came back from the
  // project file.
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
