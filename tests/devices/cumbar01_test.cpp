/*
 * Drives the Cumbar01 device model through its records, property grid, searches and generated C
 * source. Most tests go through a fixture: a project is loaded, grid items are edited by path, an
 * edit is followed by a refresh that runs the searches and writes the achieved values back, and
 * then settings, item texts, warnings or function bodies are compared. The generated lines live in
 * the global sourceSections, so a body or routine has to be read after the last edit that should
 * affect it. The search tests call the cumbar and common functions directly, with no device.
 * Expected numbers mostly assume the default 4 MHz system clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/remote/Cumbar01.h"
#include "devices/remote/CumbarCommon.h"
#include "platform/Text.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using V = std::vector<std::string>;

// Builds an expected line the way the generator lays it out: the statement is padded to 16
// columns, then a tab and the comment. "P0IO = 0xFF;" has 12 characters and gets four spaces; a
// longer statement is not cut. The comparisons are exact, so a change of width here or in the
// generator breaks nearly every body check.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string L(const std::string& stmt, const char* comment) { return L(stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }

// Lists the direct children of a group in grid order. A null group gives an empty list, so a test
// that expects an empty result cannot tell a missing group from one without items.
V Names(const CGridProperty* g) {
  V v;
  for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Compares whole lines, padding and comment included, so expected lines should be built with L, C
// or S.
bool Contains(const V& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

class Cumbar01Test : public ::testing::Test {
 protected:
  // The fixture owns the device; the package and pin names given here decide which pins,
  // interrupts and port items the grid can show.
  Cumbar01Test() : f(std::make_unique<CDev_Cumbar01>(), "Cumbar01", "SOP", Cumbar01TestPins()) {}
  // The unchecked downcast holds because the constructor above put a CDev_Cumbar01 into the
  // fixture.
  CDev_Cumbar01& d() { return static_cast<CDev_Cumbar01&>(f.dev()); }
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before a
  // following load opens the same file.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Chooses a pin function directly in the model, without going through the grid. Nothing is
  // refreshed, so the caller has to call f.Refresh() or make an edit before looking at visibility,
  // warnings or code. A failed ASSERT leaves this helper but not the test that called it.
  void Select(const char* name) {
    int pin = d().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Counts up through the pin's function names until one equals the wanted name. The loop has no
    // upper limit, so it depends on the pin found above really offering that function.
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    d().GetPin(pin)->selectedFunction = k;
  }
  // The item is addressed by its grid text under "Timer/Capture/PWM", then "Timer0" to "Timer3";
  // the edit also runs the refresh.
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // The whole warning text has to match, so a reworded message makes the negative checks pass
  // without proving anything.
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  // Reads the shared interrupt section, which reflects the most recent generation; the header
  // includes the vector number, so a routine on the wrong vector does not match.
  bool HasRoutine(const char* header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Saves, resets the settings and loads the project again, as closing and reopening does.
  void Reopen() {
    f.SavedText();
    // Resetting between save and load is what gives the check its value: a setting missing from
    // the file comes back as its default instead of surviving in memory.
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Records --------------------------------------------------------------------------------

TEST_F(Cumbar01Test, DefaultRecords) {
  // One entry per interrupt vector; the routines checked further down use numbers up to 21, which
  // 22 entries starting at 0 just cover.
  EXPECT_EQ(d().vectors.size(), 22u);
  std::string saved = f.SavedText();
  // Internal clock, divider index 3 and an external frequency of 8 MHz: the default system clock
  // is therefore the 12 MHz RC divided by 3, or 4 MHz.
  EXPECT_NE(saved.find("CLK 0 3 8000000.000000\n"), std::string::npos) << saved;
  // The device's own records are expected as one block at the very end of the saved text, so their
  // order and number formats are part of the file format under test.
  std::string device = "BIT 0 0 0 0.000000\nBod 1 0 \n";
  // The last field is the pin code, which by default equals the interrupt's own number.
  for (int n = 0; n < 6; ++n) device += Fmt("EXTINT%d 0 0 0 %d\n", n, n);
  device += "I2C 0 0 0 0 0 50.000000 10000.000000\nIRC 0 0 0 0 0 0 0 0 0 0 0\nKEY 0 0 0\n";
  // The default duty is the float 33.3, which prints as 33.299999 once widened to double.
  device += "REM 0 0 0 38000.000000 33.299999\n";
  // The third field is 1 for Timer2 and Timer3 and 0 for the first two timers.
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 0 50.000000\n", n, n >= 2 ? 1 : 0);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 1.000000 1.000000\nPCI 0\nBPC0 0\nBPC1 0\n";
  device += "REMout 0 0 0 0\n";
  // Without this check a shorter text would make the unsigned subtraction below wrap around and
  // substr throw.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

// Feeds the reader duplicate, short, unknown and out-of-range records. How a bad value is repaired
// depends on the field: some are clamped to the nearest limit, some are cut to the register's
// width, and choices outside the options mostly fall back to a default.
TEST_F(Cumbar01Test, RecordsReadAsTheirKindSaysAndMadeSafe) {
  WriteWorkFile(
      "CLK 1 9 20000000.0\n"
      "bit 1 1 1 5.0\nBIT 0 0 0 7.0\n"
      "I2C 0 0 0 0 0 50.0 1000.0\nI2C 1 1 1 59 3 150.0 400000.0\n"
      "EXTINT2 1 0 1 9\nEXTINT2 1 1 3 15\nEXTINT7 1 1 1 1\nEXTINT3 1 1 6 40\n"
      "TMR4 1 1 1 1 1 9.0 1 1 9.0\nTMR1 2 0 0 4 7 3.0 70000 1 -5.0\nTMR2 1 0 1 5 1 2.0 0 0 50.0\n"
      "REM 1 0 9 40000.0 33.3\nREMout 1 1 9 12\n"
      "UART 1 0 0 1 4800.0 7 12 0\n"
      "WDT 1 0 256\nKEY 1 1 131071\nPCI 511\nBPC1 300\nBPC5 1\n"
      "IRC 1 6 1 1 1 1 1 9 2 1 12\n"
      "WT 1 0 2.5\n");
  // A marker that no line of the file contains. If the TMR4 line were stored in the last timer's
  // slot, or the load reset the settings, the check for 0x1234 below would fail.
  d().blocks.timer[3].tdr = 0x1234;
  // Called directly instead of through f.Load(), so the checks see the values as the reader leaves
  // them.
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().clk.external);
  EXPECT_EQ(d().clk.divider, 0);                        // outside 0..3: 1/1
  EXPECT_DOUBLE_EQ(d().clk.extFreq, 12000000.0);        // clamped to what the grid accepts
  EXPECT_TRUE(d().blocks.bit.use);                             // first BIT line, lower-case tag
  EXPECT_DOUBLE_EQ(d().blocks.bit.period, 5.0);
  EXPECT_TRUE(d().blocks.i2c.i2cMaster);                          // last I2C line
  // 59 is 0x3B; bit 0 is cleared because slave addresses are even, which leaves 0x3A.
  EXPECT_EQ(d().blocks.i2c.i2cAddress0, 0x3A);
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cHighDuty, 100.0);
  EXPECT_EQ(d().blocks.extInt[2].detection, 3);                // the last line of index 2
  EXPECT_EQ(d().blocks.extInt[2].pin, 15);
  EXPECT_EQ(d().blocks.extInt[3].detection, 0);                // outside the options
  EXPECT_EQ(d().blocks.extInt[3].pin, 3);                   // outside 0..15: its own pin
  EXPECT_EQ(d().blocks.timer[3].tdr, 0x1234);                  // TMR4 changes nothing
  EXPECT_TRUE(d().blocks.timer[1].use);                        // 2 reads as true
  EXPECT_EQ(d().blocks.timer[1].inputSource, 1);
  // Function 7 is not one of the options and becomes 0, the plain timer.
  EXPECT_EQ(d().blocks.timer[1].function, 0);
  // The count is masked rather than clamped: 70000 - 65536 = 4464, the number that the saved line
  // below shows again.
  EXPECT_EQ(d().blocks.timer[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d().blocks.timer[1].pwmDuty, 0.0);
  EXPECT_EQ(d().blocks.timer[2].inputSource, 0);
  EXPECT_EQ(d().blocks.remout.openDrainStrength, 0);
  EXPECT_EQ(d().blocks.remout.pullUpStrength, 0);
  EXPECT_TRUE(d().blocks.rem.use);
  EXPECT_EQ(d().blocks.rem.dataCounterInput, 0);
  EXPECT_EQ(d().blocks.uart.parity, 0);
  // The data and stop bit counts are clamped to the nearest legal value, 12 to 9 and 0 to 1, while
  // the unknown parity 7 above falls back to 0.
  EXPECT_EQ(d().blocks.uart.dataBits, 9);
  EXPECT_EQ(d().blocks.uart.stopBits, 1);
  EXPECT_EQ(d().blocks.wdt.count, 1);                          // 256 cut to eight bits is 0, raised to 1
  // 131071 is 0x1FFFF; the bits above the sixteen key inputs are dropped.
  EXPECT_EQ(d().blocks.key.highLevels, 0xFFFF);
  EXPECT_EQ(d().blocks.pinChangeMask, 0xFF);
  EXPECT_EQ(d().blocks.bpc[1], 300 & 0xFF);
  EXPECT_EQ(d().blocks.irc.interruptEdge, 0);
  // The 9 is outside the edge options and becomes 0, while the valid 2 that follows it in the same
  // line is kept.
  EXPECT_EQ(d().blocks.irc.timer2Edge, 0);
  EXPECT_EQ(d().blocks.irc.timer3Edge, 2);
  EXPECT_EQ(d().blocks.irc.intVref, 0);
  EXPECT_TRUE(d().blocks.wt.use);                              // a short line changes what it holds
  EXPECT_DOUBLE_EQ(d().blocks.wt.period, 2.5);
  // The short WT line ends before this field, so the IR period stays at its default.
  EXPECT_DOUBLE_EQ(d().blocks.wt.irPeriod, 1.0);
  // A bool written as 2 is written back as 1.
  EXPECT_NE(f.SavedText().find("TMR1 1 0 0 1 0 3.000000 4464 1 0.000000\n"), std::string::npos);
}

// The tag REM is also the beginning of REMout, so the order of the two lines decides which one the
// REM record finds first. The writer puts REM ahead of REMout, as the default records show, and a
// saved project does not meet this case.
TEST_F(Cumbar01Test, RemoutBeforeRemLeavesTheCarrierAlone) {
  WriteWorkFile("REMout 1 1 2 3\nREM 1 1 2 40000.0 20.0\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_FALSE(d().blocks.rem.use);  // the REMout line is the first match and does not scan
  EXPECT_DOUBLE_EQ(d().blocks.rem.carrierFreq, 38000.0);
  // The REMout record itself is still read from that line, including its last field.
  EXPECT_EQ(d().blocks.remout.pullUpStrength, 3);
}

// Loading does not reset the settings first: values without a record in the file stay as they
// were. That is why Reopen has to call InitDefaults itself.
TEST_F(Cumbar01Test, FileWithoutDeviceLinesKeepsTheSettings) {
  // A line that belongs to no device record, so that the file exists and is readable but holds
  // nothing for the blocks.
  WriteWorkFile("B_isSingle 1\n");
  d().blocks.timer[2].period = 7.0;
  d().blocks.rem.carrierFreq = 36000.0;
  ASSERT_TRUE(d().LoadProject());
  EXPECT_DOUBLE_EQ(d().blocks.timer[2].period, 7.0);
  EXPECT_DOUBLE_EQ(d().blocks.rem.carrierFreq, 36000.0);
}

// Sets values in several blocks, including a duty and a carrier that the searches move to what the
// counts can give, and then checks that both the file and the grid texts come back unchanged.
TEST_F(Cumbar01Test, SaveLoadSaveRoundTrip) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"REMOCON", "Use or not"}, "Use");
  f.Edit({"REMOCON", "Carrier (kHz)"}, "56");
  Timer(3, "Use or not", "Use");
  Timer(3, "Function", "PWM");
  Timer(3, "PWM duty (%)", "12.5");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  f.Edit({"I/O ports", "P0 :", "#3   : P02/INT2/KS2", "BPC"}, "Input & Pullup-R");
  f.Edit({"I/O ports", "P0 :", "#3   : P02/INT2/KS2", "Pin change INT."}, "Enable");
  // Both texts have to be taken before the reset; SavedText also writes the file that the second
  // load reads.
  const std::string first = f.SavedText();
  const std::string text = f.AllText();
  d().InitDefaults();
  f.Load();
  EXPECT_EQ(f.SavedText(), first);
  EXPECT_EQ(f.AllText(), text);
}

// ---- Property groups ------------------------------------------------------------------------

TEST_F(Cumbar01Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "Basic interval timer", "BOD (Brown out detector)",
                    "Ext. interrupt", "I2C interface", "IR capture", "Key scan", "REMOCON", "REMout port",
                    "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  // Groups are looked up by name, so a renamed group shows up here as an empty list rather than as
  // a crash.
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (V{"Clock source", "Ext. Freq. (MHz)", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(g("Basic interval timer"), (V{"Use or not", "Interrupt", "input source", "Period (ms)"}));
  EXPECT_EQ(g("BOD (Brown out detector)"), (V{"Use or not", "Interrupt"}));
  EXPECT_EQ(g("Ext. interrupt"), (V{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT4"})), (V{"Use or not", "Interrupt", "Detection", "Move to"}));
  EXPECT_EQ(g("I2C interface"), (V{"Use or not", "Interrupt", "Mode", "Address 0 (even only)", "Address 1 (even only)",
                                   "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(g("IR capture"), (V{"Use or not", "Interrupt", "SENSOR polarity", "Capture mode", "Phase (edge)",
                                "Timer2 IR input", "Timer2 edge", "Timer3 IR input", "Timer3 edge", "IR AMP",
                                "int. VRef."}));
  // Two leading items and sixteen triggers are expected even when no pin is set to a key function;
  // the unused triggers are hidden, not left out.
  V keys{"Interrupt", "Trigger condition"};
  for (int n = 0; n < 16; ++n) keys.push_back(Fmt("KS%d trigger", n));
  EXPECT_EQ(g("Key scan"), keys);
  EXPECT_EQ(g("REMOCON"), (V{"Use or not", "Interrupt", "Carrier (kHz)", "Carrier H duty (%)", "Data counter input"}));
  EXPECT_EQ(g("REMout port"), (V{"PushPull TR", "OpenDrain TR", "OpenDrain TR strength", "PullUp IR strength"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (V{"Timer0", "Timer1", "Timer2", "Timer3"}));
  // Timer0 has a "bit count" item ahead of its input source and no PWM items, so the same index
  // means different items in Timer0 and the other timers.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (V{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)", "Frequency (Hz)",
               "TDR (CDR)"}));
  V pwmTimer{"Use or not",     "Interrupt", "Function",     "input source", "Period (ms)",
             "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})), pwmTimer);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})), pwmTimer);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "input source"})->GetOptions(), (V{"Clock", "External", "Carrier"}));
  EXPECT_EQ(g("UART interface"), (V{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity",
                                    "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (V{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(g("Watch timer"), (V{"Use or not", "Interrupt", "WT Period (ms)", "WT Frequency (Hz)", "IR Period (ms)",
                                 "IR Frequency (Hz)"}));
  // Port pins: pull-up and open drain, no debounce; BPC on ports 0 and 1, pin change on port 0.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#1   : P00/INT0/KS0"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "BPC", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#9   : P10/KS8/T3"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "BPC", "Comment"}));
  EXPECT_EQ(f.Item({"I/O ports", "P1 :", "#9   : P10/KS8/T3", "BPC"})->GetOptions(),
            (V{"Keep prev. status", "Input & Pullup-R"}));
  // The leading space of the second option belongs to its text; lookups by option text need it
  // too.
  EXPECT_EQ(f.Item({"IR capture", "SENSOR polarity"})->GetOptions(), (V{"inverted", " Not inverted"}));
  // The WDTR count is raised to 1 when its group is built; the read-only clock shows f.
  EXPECT_EQ(d().blocks.wdt.count, 1);
  // 12 MHz internal RC divided by 3.
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "4.000000");
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

// Uses a package of its own with few pins, to show that the interrupt groups and the "Move to"
// list follow the pins present, while the stored value remains a pin code that does not depend on
// the package.
TEST(Cumbar01Groups, InterruptsWithoutPinsHaveNoSubGroup) {
  DeviceFixture f(std::make_unique<CDev_Cumbar01>(), "Cumbar01", "SOP",
                  {"P00/INT2", "P01", "P02/INT4", "P03", "P10", "P17", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (V{"INT2", "INT4"}));
  // Move-to lists the port pins the package has; P17 is shown for pin code 15 although the run
  // P00..P17 is not complete.
  auto& d = static_cast<CDev_Cumbar01&>(f.dev());
  f.Edit({"Ext. interrupt", "INT2", "Move to"}, "P17");
  // The code is port x 8 + bit, so P17 is 1 x 8 + 7 = 15, although it is the sixth entry of the
  // list. Storing the list position instead would give 5.
  EXPECT_EQ(d.blocks.extInt[2].pin, 15);
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT2", "Move to"})->GetOptions(), (V{"P00", "P01", "P02", "P03", "P10", "P17"}));
  // Loading builds the item again from the stored code, which has to lead back to the same entry.
  f.Load();
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT2", "Move to"})->GetValue(), "P17");
  // A pin code no package pin has shows the entry at the interrupt's own position.
  d.blocks.extInt[4].pin = 9;
  f.Load();
  // Code 9 would be P11, which this package lacks. INT4 then shows entry 4, counted from 0, of
  // P00, P01, P02, P03, P10, P17: that is P10.
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT4", "Move to"})->GetValue(), "P10");

  // No pin carries an INT function here, so the group must have no children.
  DeviceFixture none(std::make_unique<CDev_Cumbar01>(), "Cumbar01", "SOP", {"P00", "P01", "VDD", "VSS"});
  none.Load();
  EXPECT_TRUE(Names(none.grid().FindProperty("Ext. interrupt")).empty());
}

// Edits one item after another and checks the stored setting after the refresh, so an expected
// value may be the one the search reached and not the one typed.
TEST_F(Cumbar01Test, EditsStoreWhatTheItemMeans) {
  f.Load();
  // path names the item, value is the text typed into it, and check looks at the device after the
  // edit.
  struct Case {
    std::initializer_list<std::string_view> path;
    const char* value;
    std::function<bool(const CDev_Cumbar01&)> check;
  };
  // Timer0 on its external input keeps the stored period through the refresh.
  Timer(0, "input source", "External");
  // The rows share one device and depend on their order. "abc" leaves the 12 MHz of the row
  // before, and KS3 adds 0x0008 to the 0x1000 that KS12 set. Choosing PWM for Timer3 puts the
  // External input of the row before back to the clock. The TDR text is read as hexadecimal even
  // without 0x, so 12345 is cut to 0x2345. The divider comes last because it moves the clock from
  // 4 to 8 MHz, and counts such as the SCL high count 99 (400 clocks / 4 - 1) need 4 MHz.
  const Case cases[] = {
      {{"System clock", "Ext. Freq. (MHz)"}, "0.5", [](auto& d) { return d.clk.extFreq == 1000000.0; }},
      {{"System clock", "Ext. Freq. (MHz)"}, "20", [](auto& d) { return d.clk.extFreq == 12000000.0; }},
      {{"System clock", "Ext. Freq. (MHz)"}, "abc", [](auto& d) { return d.clk.extFreq == 12000000.0; }},
      {{"I2C interface", "Address 0 (even only)"}, "0x3B", [](auto& d) { return d.blocks.i2c.i2cAddress0 == 0x3A; }},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100", [](auto& d) { return d.blocks.wdt.count == 1; }},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0x1FF", [](auto& d) { return d.blocks.wdt.count == 0xFF; }},
      // Stored as 100 % and 0 %, then taken by the refresh to what the counts reach.
      {{"I2C interface", "SCLK High duty (%)"}, "150", [](auto& d) { return d.blocks.i2c.i2cHighCount == 99; }},
      {{"REMOCON", "Carrier H duty (%)"}, "-5", [](auto& d) { return d.blocks.rem.carrierHighCount == 1; }},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150", [](auto& d) { return d.blocks.timer[1].pwmDuty == 100.0; }},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "-5", [](auto& d) { return d.blocks.timer[1].pwmDuty == 0.0; }},
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0",
       [](auto& d) { return d.blocks.timer[0].period == 9.99999993922529e-9; }},
      {{"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "4", [](auto& d) { return d.blocks.timer[0].period == 250.0; }},
      {{"Timer/Capture/PWM", "Timer2", "TDR (CDR)"}, "12345", [](auto& d) { return d.blocks.timer[2].tdr == 0x2345; }},
      {{"Timer/Capture/PWM", "Timer3", "input source"}, "External",
       [](auto& d) { return d.blocks.timer[3].inputSource == 1; }},
      {{"Timer/Capture/PWM", "Timer3", "Function"}, "PWM",
       [](auto& d) { return d.blocks.timer[3].function == 2 && d.blocks.timer[3].inputSource == 0; }},
      {{"Key scan", "KS12 trigger"}, "High", [](auto& d) { return d.blocks.key.highLevels == 0x1000; }},
      {{"Key scan", "KS3 trigger"}, "High", [](auto& d) { return d.blocks.key.highLevels == 0x1008; }},
      {{"REMOCON", "Carrier (kHz)"}, "40", [](auto& d) { return d.blocks.rem.carrierFreq == 40000.0; }},
      // 1e-8 Hz, a period far beyond the longest: the search takes the longest.
      {{"Watch timer", "IR Frequency (Hz)"}, "-1", [](auto& d) { return std::fabs(d.blocks.wt.irPeriod - 16.384) < 1e-9; }},
      {{"UART interface", "Data bit count"}, "12", [](auto& d) { return d.blocks.uart.dataBits == 9; }},
      {{"IR capture", "int. VRef."}, "60/64Vdd", [](auto& d) { return d.blocks.irc.intVref == 4; }},
      {{"Ext. interrupt", "INT1", "Move to"}, "P17", [](auto& d) { return d.blocks.extInt[1].pin == 15; }},
      {{"Ext. interrupt", "INT1", "Detection"}, "edge FALLING", [](auto& d) { return d.blocks.extInt[1].detection == 3; }},
      {{"I/O ports", "P1 :", "#12  : P13/KS11", "BPC"}, "Input & Pullup-R", [](auto& d) { return d.blocks.bpc[1] == 0x08; }},
      {{"I/O ports", "P0 :", "#8   : P07/KS7/T2/TxD", "Pin change INT."}, "Enable",
       [](auto& d) { return d.blocks.pinChangeMask == 0x80; }},
      {{"System clock", "Divider"}, "1/1.5", [](auto& d) { return d.clk.divider == 1; }},
  };
  for (const Case& c : cases) {
    f.Edit(c.path, c.value);
    // The last element of the path is the item's name, which tells the failing row.
    EXPECT_TRUE(c.check(d())) << *(c.path.end() - 1) << " = " << c.value;
  }
  // An emptied comment stays as it was.
  f.Edit({"I/O ports", "P0 :", "#1   : P00/INT0/KS0", "Comment"}, "remote");
  f.Edit({"I/O ports", "P0 :", "#1   : P00/INT0/KS0", "Comment"}, "");
  EXPECT_STREQ(d().GetPin(1)->comment, "remote");
}

TEST_F(Cumbar01Test, TimerItemsFollowTheirModes) {
  f.Load();
  // Looks the item up again at each call. For Timer1 index 3 is the input source, 4 the period, 6
  // the TDR and 8 the PWM duty; in Timer0 the extra "bit count" shifts these, so its period is 5
  // and its TDR 7.
  auto item = [&](int n, int k) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n)})->GetSubItem(k); };
  // PWM takes the clock; switching back enables the input again.
  Timer(1, "input source", "Timer0 input");
  // Has to follow the choice of "Timer0 input" above, otherwise showing "Clock" afterwards would
  // prove nothing.
  Timer(1, "Function", "PWM");
  EXPECT_EQ(item(1, 3)->GetValue(), "Clock");
  EXPECT_FALSE(item(1, 3)->IsEnabled());
  EXPECT_TRUE(item(1, 8)->IsVisible());
  Timer(1, "Function", "Timer");
  EXPECT_TRUE(item(1, 3)->IsEnabled());
  EXPECT_FALSE(item(1, 8)->IsVisible());
  // A used 16-bit Timer0 takes Timer1: "Not use", every item greyed but the input while it is
  // not PWM; 8 bits again makes them editable with Timer1 still off.
  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  // The setting itself is switched off, not just its display, so going back to 8 bits cannot
  // restore it.
  EXPECT_FALSE(d().blocks.timer[1].use);
  EXPECT_EQ(item(1, 0)->GetValue(), "Not use");
  // Index 3, the input source, follows the PWM rule alone and therefore stays enabled.
  for (int k = 0; k < 9; ++k) EXPECT_EQ(item(1, k)->IsEnabled(), k == 3) << k;
  Timer(0, "bit count", "8bit");
  for (int k = 0; k < 9; ++k) EXPECT_TRUE(item(1, k)->IsEnabled()) << k;
  EXPECT_FALSE(d().blocks.timer[1].use);
  // Timer0 on its external input shows the TDR instead of the period.
  Timer(0, "input source", "External");
  EXPECT_FALSE(item(0, 5)->IsVisible());
  EXPECT_TRUE(item(0, 7)->IsVisible());
  // Timer1 on a Timer0 that counts its external input has no period of its own.
  Timer(1, "input source", "Timer0 input");
  // The tick rate of an external signal is unknown, so no period can be worked out and the raw
  // count is shown.
  EXPECT_FALSE(item(1, 4)->IsVisible());
  EXPECT_TRUE(item(1, 6)->IsVisible());
}

TEST_F(Cumbar01Test, GroupItemsShownByMode) {
  f.Load();
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());
  EXPECT_FALSE(f.Item({"IR capture", "int. VRef."})->IsVisible());
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  EXPECT_TRUE(f.Item({"IR capture", "int. VRef."})->IsVisible());
  EXPECT_FALSE(f.Item({"Key scan", "KS3 trigger"})->IsVisible());
  Select("KS3");
  // Select changed the model behind the grid's back; without this refresh the trigger item would
  // stay hidden.
  f.Refresh();
  EXPECT_TRUE(f.Item({"Key scan", "KS3 trigger"})->IsVisible());
  EXPECT_TRUE(f.Item({"Watch timer", "WT Period (ms)"})->IsVisible());
  f.Edit({"IR capture", "Use or not"}, "Use");
  // The watch timer's counter serves the IR capture while that is in use, so the IR period items
  // take the place of the WT ones.
  EXPECT_FALSE(f.Item({"Watch timer", "WT Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Watch timer", "IR Frequency (Hz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Divider"}, "1/1.5");
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  // The 8 MHz external clock divided by 1.5.
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "5.333333");
}

// ---- Searches ---------------------------------------------------------------------------------

TEST_F(Cumbar01Test, SystemClock) {
  // The internal source is 12 MHz and ignores extFreq. Divider indexes outside the table, 7 and -1
  // here, count as 1/1.
  struct Case {
    bool external;
    int divider;
    double extFreq, expected;
  } cases[] = {{false, 3, 8e6, 4e6}, {false, 0, 8e6, 12e6}, {true, 1, 8e6, 8e6 / 1.5}, {true, 7, 8e6, 8e6},
               {false, -1, 8e6, 12e6}};
  for (const Case& c : cases) {
    // Fills the clock in the order source, divider, external frequency; GetSystemClock computes
    // from these fields alone, so no refresh is needed.
    d().clk = {c.external, c.divider, c.extFreq};
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.expected) << c.divider;
  }
}

// The rows fit 0.512 ms x 2^countSelect for the 1 MHz ring and 32 x 2^(prescaler + countSelect)
// clocks for the system clock. At 4 MHz the latter runs from 32 clocks, 0.008 ms, to 524288
// clocks, 131.072 ms; requests outside these ranges end at the nearest limit.
TEST(Cumbar01Search, BasicIntervalTimer) {
  struct Case {
    bool ring;
    double fx, request;
    int prescaler, countSelect;
    double periodMs;
  } cases[] = {
      {true, 4e6, 1.0, 0, 1, 1.024},  {true, 4e6, 0.0, 0, 0, 0.512},   {true, 4e6, 1000.0, 0, 7, 65.536},
      {false, 4e6, 0.0, 0, 0, 0.008}, {false, 12e6, 0.0, 0, 0, 32 / 12e6 * 1000},
      {false, 4e6, 1e6, 7, 7, 131.072},
      // 16 x 2^3 and 32 x 2^2 and 64 x 2 are the same period: the last tried wins.
      {false, 4e6, 0.032, 2, 0, 0.032},
  };
  for (const Case& c : cases) {
    // The ring search takes no clock, since its source does not depend on the system clock; fx in
    // those rows is unused.
    cumbar::BitFit r = c.ring ? cumbar::FitBitRing(c.request) : cumbar::FitBitSystem(c.fx, c.request);
    EXPECT_EQ(r.prescaler, c.prescaler) << c.request;
    EXPECT_EQ(r.countSelect, c.countSelect) << c.request;
    EXPECT_NEAR(r.periodMs, c.periodMs, 1e-12) << c.request;
  }
}

// The carrier period is the divider times a count of 1 to 255, and the count is split into high
// and low parts that add up to it. At 12 MHz, 38 kHz needs about 315.8 clocks, too many for
// divider 1, so divider 2 with 158 counts gives 316. A duty of 33.3 % of 158 is 52.6, rounded to
// 53 high and 105 low. The high part is at least 1, even at 0 %.
TEST(Cumbar01Search, Carrier) {
  struct Case {
    double fx, hz, duty;
    int divider, count, high, low;
    double frequency, achievedDuty;
  } cases[] = {
      // Divider 3 x 35 and divider 1 x 105 are the same period: divider index 0, tried last, wins.
      {4e6, 38000, static_cast<double>(33.3f), 0, 105, 35, 70, 4e6 / 105, 100.0 * 35 / 105},
      {12e6, 38000, static_cast<double>(33.3f), 1, 158, 53, 105, 12e6 / 316, 100.0 * 53 / 158},
      {4e6, 100, 50, 3, 255, 128, 127, 4e6 / 1020, 100.0 * 128 / 255},
      {4e6, 8e6, 33, 0, 1, 1, 0, 4e6, 100.0},
      {4e6, 0, 0, 3, 255, 1, 254, 4e6 / 1020, 100.0 / 255},
  };
  for (const Case& c : cases) {
    cumbar::CarrierFit r = cumbar::FitCarrier(c.fx, c.hz, c.duty);
    EXPECT_EQ(r.divider, c.divider) << c.hz;
    EXPECT_EQ(r.count, c.count) << c.hz;
    EXPECT_EQ(r.highCount, c.high) << c.hz;
    EXPECT_EQ(r.lowCount, c.low) << c.hz;
    EXPECT_DOUBLE_EQ(r.frequency, c.frequency) << c.hz;
    EXPECT_DOUBLE_EQ(r.dutyPercent, c.achievedDuty) << c.hz;
  }
  // The same rounding to six decimals as in the grid text and the saved file.
  EXPECT_EQ(Fmt("%.6lf", cumbar::FitCarrier(4e6, 38000, static_cast<double>(33.3f)).frequency), "38095.238095");
}

// Registers hold one less than the number of counts. Timer0 at 12 MHz for 1 ms takes prescaler
// index 4, which is 256, and register 46: 47 x 256 = 12032 clocks, or 1.002667 ms. Timer1 as an
// 8-bit timer ends at 16 x 256 clocks, 0.341333 ms, while its PWM has ten bits and reaches 1 ms
// with 750 x 16; a duty register of 374 then means 375 of 750 counts.
TEST(Cumbar01Search, Timers) {
  using cumbar::TimerSettings;
  struct Case {
    int n;
    double fx, periodMs;
    bool sixteen;
    int function, input;
    double duty;
    int prescaler, count, dutyCount;
    double achievedMs;
  } cases[] = {
      {0, 12e6, 1.0, false, 0, 0, 50, 4, 46, 0, 1.002667},
      {0, 4e6, 1e9, true, 0, 0, 50, 6, 65535, 0, 4096 * 65536 / 4e3},
      {0, 4e6, 0.0, false, 0, 0, 50, 0, 3, 0, 0.002},
      {1, 12e6, 1.0, false, 0, 0, 50, 2, 255, 0, 0.341333},
      {1, 12e6, 1.0, false, 2, 0, 50, 2, 749, 374, 1.0},
      {1, 4e6, 1.0, false, 2, 0, 0, 2, 249, 3, 1.0},
      {2, 12e6, 1.0, true, 0, 0, 50, 4, 749, 0, 1.0},
      {2, 12e6, 1e-6, true, 0, 0, 50, 0, 3, 0, 4 / 12e3},
      {3, 12e6, 1.0, true, 2, 0, 50, 0, 11999, 5999, 1.0},
      {3, 12e6, 1e9, true, 2, 0, 50, 6, 65535, 32767, 256 * 65536 / 12e3},
  };
  for (const Case& c : cases) {
    // A default Timer0 is enough here because the Timer1 rows run on the clock and do not count
    // Timer0.
    TimerSettings t0;
    TimerSettings t;
    t.period = c.periodMs;
    t.sixteenBit = c.sixteen;
    t.function = c.function;
    t.inputSource = c.input;
    t.pwmDuty = c.duty;
    // Each timer has its own search because the prescaler lists and count widths differ; the
    // achieved period is written back into t.
    switch (c.n) {
      case 0: cumbar::FitJoinableTimer0(c.fx, t); break;
      case 1: cumbar::FitPwmTimer1(c.fx, t, t0); break;
      case 2: cumbar::FitCarrierInputTimer2(c.fx, t); break;
      default: cumbar::FitCarrierInputTimer3(c.fx, t); break;
    }
    SCOPED_TRACE(Fmt("Timer%d %g ms", c.n, c.periodMs));
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
    // The duty count has a meaning in PWM mode alone; function 2 is PWM.
    if (c.function == 2) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    // The table holds rounded periods, hence the tolerance.
    EXPECT_NEAR(t.period, c.achievedMs, 1e-6);
  }
  // Timer1 PWM at 0 %: no duty beats the start, so the first count stays.
  TimerSettings pwm;
  pwm.function = 2;
  pwm.pwmDuty = 0;
  cumbar::FitPwmTimer1(4e6, pwm, TimerSettings{});
  EXPECT_EQ(pwm.dutyCount, 3);
  // Register 3 stands for 4 counts, so the duty written back is above the 0 % asked for: with the
  // 250 counts of the table's 4 MHz row it is 4 / 250 = 1.6 %.
  EXPECT_DOUBLE_EQ(pwm.pwmDuty, 4.0 / (pwm.count + 1) * 100);
  // External and carrier inputs take the typed count and keep the period.
  TimerSettings ext;
  // With an external input the search has nothing to fit: it copies tdr to count, picks the
  // prescaler code that selects the input and leaves the period untouched, so the typed period is
  // there again when the clock is chosen later.
  ext.inputSource = 1;
  ext.tdr = 0x1234;
  ext.period = 3.5;
  cumbar::FitJoinableTimer0(4e6, ext);
  EXPECT_EQ(ext.prescaler, 7);
  EXPECT_EQ(ext.count, 0x1234);
  EXPECT_DOUBLE_EQ(ext.period, 3.5);
  ext.inputSource = 2;
  cumbar::FitCarrierInputTimer2(4e6, ext);
  EXPECT_EQ(ext.prescaler, 7);
  ext.inputSource = 1;
  cumbar::FitCarrierInputTimer3(4e6, ext);
  // The code for an external input differs between timers: 7 for Timer0, but 0 for Timer3.
  EXPECT_EQ(ext.prescaler, 0);
  // Timer1 counting Timer0: Timer0's prescaler is its tick; on Timer0's external input the TDR.
  TimerSettings t0;
  t0.prescaler = 4;  // 256
  TimerSettings t1;
  t1.inputSource = 1;
  t1.period = 1.0;
  // With Timer0 as the tick source the step is 256 clocks of 12 MHz, so 1 ms needs 47 steps,
  // register 46. Prescaler code 3 is the one after Timer1's three dividers 1, 2 and 16 and selects
  // Timer0.
  cumbar::FitPwmTimer1(12e6, t1, t0);
  EXPECT_EQ(t1.prescaler, 3);
  EXPECT_EQ(t1.count, 46);
  // Timer0 now counts an external signal, so its tick has no known length and Timer1 takes the
  // typed TDR as well.
  t0.inputSource = 1;
  t1.tdr = 0x77;
  cumbar::FitPwmTimer1(12e6, t1, t0);
  EXPECT_EQ(t1.count, 0x77);
}

TEST_F(Cumbar01Test, SearchesOfTheDefaultsAndTheListedRows) {
  f.Load();
  // Carrier at 4 MHz (see the search table), I2C 100 kHz, asynchronous 9600 baud.
  EXPECT_EQ(d().blocks.rem.carrierDivider, 0);
  // 35 of 105 counts: the 33.3 % asked for is shown as 33.333333 after the refresh.
  EXPECT_EQ(d().blocks.rem.carrierHighCount, 35);
  EXPECT_EQ(f.Item({"REMOCON", "Carrier (kHz)"})->GetValue(), "38.095238");
  EXPECT_EQ(f.Item({"REMOCON", "Carrier H duty (%)"})->GetValue(), "33.333333");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  // Typed again after the frequency because the refresh replaces the stored duty by the achieved
  // one. 100 kHz at 4 MHz is 40 clocks, 4 x (5 + 4 + 1), and the high time is 4 x 5 + 3 = 23 of
  // them, hence 57.5 %.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "50");
  EXPECT_EQ(d().blocks.i2c.i2cHighCount, 5);
  EXPECT_EQ(d().blocks.i2c.i2cLowCount, 4);
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cHighDuty, 57.5);
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cSclFrequency, 100000.0);
  EXPECT_EQ(d().blocks.uart.doubleSpeed, 0);
  // 4 MHz / (16 x (25 + 1)) = 9615.38 baud.
  EXPECT_EQ(d().blocks.uart.baudValue, 25);
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
  // The synchronous rate clears the double-speed bit.
  d().blocks.uart.doubleSpeed = 1;
  // The request is now the 9615.38 baud written back before. In synchronous mode the divisor is 2
  // x (value + 1), and 2 x 208 = 416 gives the same rate, so the value is 207.
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  EXPECT_EQ(d().blocks.uart.doubleSpeed, 0);
  EXPECT_EQ(d().blocks.uart.baudValue, 207);
  // SCL at 12 MHz: 10 kHz at 50 % is n = 299, high 150, low 149, 50.25 %.
  f.Edit({"System clock", "Divider"}, "1/1");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "10000");
  // The duty still holds the 57.5 % reached earlier or what the new clock made of it, so 50 has to
  // be entered again.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "50");
  EXPECT_EQ(d().blocks.i2c.i2cHighCount, 150);
  EXPECT_EQ(d().blocks.i2c.i2cLowCount, 149);
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cHighDuty, 50.25);
}

// The fast prescaler x count search must pick the brute force's winner for every table and
// order these timers use, at ties, at both clamps and at exactly reachable periods.
TEST(Cumbar01Search, ClockSearchesMatchTheBruteForce) {
  // One prescaler list with its count range; descending tells the search in which direction to try
  // the list, which decides ties.
  struct Table {
    std::vector<int> prescalers;
    bool descending;
    int minCount, maxCount;
  };
  const Table tables[] = {
      {{2, 4, 16, 64, 256, 1024, 4096}, false, 4, 256},   {{2, 4, 16, 64, 256, 1024, 4096}, false, 4, 65536},
      {{1, 2, 16}, true, 4, 1024},                        {{1, 2, 16}, false, 4, 256},
      {{1, 2, 4, 8, 16, 64, 256}, false, 4, 65536},       {{1, 2, 4, 8, 16, 64, 256}, true, 4, 65536},
      {{1, 2, 3, 4}, false, 4, 16384},                    {{256}, false, 4, 256},
      {{32, 64, 128, 256}, false, 4, 2097152},
  };
  // The last two clocks are not whole numbers, so that rounding in the last bit takes part in the
  // comparison.
  const double clocks[] = {4e6, 12e6, 8e6 / 1.5, 1e6 / 3};
  // A fixed seed makes a failure repeatable.
  std::mt19937 rng(101);
  int compared = 0;
  for (const Table& t : tables) {
    for (double fx : clocks) {
      // lo is the shortest period the table can give: the smallest prescaler with 4 counts. This
      // relies on the lists being written in ascending order.
      const double lo = t.prescalers.front() * 4 / fx * 1000;
      // 64 times the longest period of the table, so requests near hi are certain to reach the
      // upper clamp.
      const double hi = t.prescalers.back() * static_cast<double>(t.maxCount) / fx * 1000 * 64;
      // Drawn evenly on a logarithmic scale; on a linear one nearly all requests would land near
      // the long end.
      std::uniform_real_distribution<double> span(std::log(lo / 4), std::log(hi * 2));
      std::vector<double> requests = {0.0, -1.0, lo, lo / 2, hi, hi * 10, 1.0};
      // The brute force tries a very large number of counts for the widest table, so that one gets
      // 3 random requests instead of 12.
      for (int k = 0; k < (t.maxCount > 100000 ? 3 : 12); ++k) requests.push_back(std::exp(span(rng)));
      // Exact candidates and midpoints between neighbours, where ties decide.
      for (size_t i = 0; i < t.prescalers.size(); ++i) {
        // Gives 4 up to maxCount - 1, so the neighbour n + 1 used for the midpoint is still a
        // legal count.
        int n = 4 + static_cast<int>(rng() % static_cast<unsigned>(t.maxCount - 4));
        requests.push_back(t.prescalers[i] * static_cast<double>(n) / fx * 1000);
        requests.push_back(t.prescalers[i] * (n + 0.5) / fx * 1000);
      }
      for (double ms : requests) {
        auto a = common::FitClock(fx, ms, t.prescalers, t.descending, t.minCount, t.maxCount);
        auto b = common::FitClockBrute(fx, ms, t.prescalers, t.descending, t.minCount, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
        ++compared;
      }
    }
  }
  // Guards against loops that silently compare nothing; the tables above give 992 requests.
  EXPECT_GT(compared, 500);
}

// The registers hold the count less one: 1 s at 4 MHz is 4000000 clocks = 15625 x 256, register
// 15624.
TEST(Cumbar01Search, WatchAndIrPeriods) {
  cumbar::WtSettings w;
  w.period = 1000.0;
  w.irPeriod = 0.0;
  cumbar::FitWatchPeriods(4e6, w);
  // 1 s is 125000 x 32, 62500 x 64, 31250 x 128 and 15625 x 256 clocks: the last one tried wins.
  EXPECT_EQ(w.wtPrescaler, 3);
  EXPECT_EQ(w.wtCount, 15624);
  EXPECT_DOUBLE_EQ(w.period, 1000.0);
  EXPECT_EQ(w.irPrescaler, 0);
  // A request of 0 is raised to the shortest period, 4 counts undivided: 4 / 4 MHz = 0.001 ms.
  EXPECT_EQ(w.irCount, 3);
  EXPECT_DOUBLE_EQ(w.irPeriod, 0.001);
}

// ---- Refresh is idempotent ------------------------------------------------------------------

TEST_F(Cumbar01Test, LowSclDutySurvivesSaveAndReopen) {
  // A low duty rounds to few counts, where the six decimals of the file could most easily tip the
  // search to a neighbour on reopening.
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  // Taken after the refresh, so this is the achieved duty and not the 10 that was typed.
  const double duty = d().blocks.i2c.i2cHighDuty;
  const int high = d().blocks.i2c.i2cHighCount;
  const std::string text = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  Reopen();
  EXPECT_EQ(d().blocks.i2c.i2cHighCount, high);
  // Much tighter than the six saved decimals, which works because the duty is computed again from
  // the counts and not taken over from the file.
  EXPECT_NEAR(d().blocks.i2c.i2cHighDuty, duty, 1e-9);
  EXPECT_EQ(f.AllText(), text);
}

// Looks for settings whose written-back values make the searches move again. After a few random
// edits the grid text must survive another refresh as well as a save, reset and load.
TEST_F(Cumbar01Test, RandomEditsRefreshAndReopenIdempotently) {
  f.Load();
  std::mt19937 rng(35);
  // Mixes numbers, hexadecimal, negative, huge, empty and non-numeric texts, so that the parsing
  // and clamping of free-text items is covered too.
  const char* const texts[] = {"0", "-5", "abc", "1e9", "12.5", "0x3B", "150", "0.001", "38", "nan", ""};
  for (int round = 0; round < 60; ++round) {
    // Collected anew in each round, so no item pointer is kept across the Reopen at its end.
    // Hidden and disabled items are included.
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      for (int i = 0; i < p->GetSubItemsCount(); ++i) {
        CGridProperty* c = p->GetSubItem(i);
        // Groups are walked recursively and not edited themselves; just the leaves end up in the
        // list.
        if (c->IsGroup()) collect(c);
        else items.push_back(c);
      }
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    for (int e = 0; e < 4; ++e) {
      CGridProperty* item = items[rng() % items.size()];
      std::string value;
      // Items with options get one of their own options, the others a text from the list above.
      if (item->GetOptionCount() > 0) value = item->GetOptions()[rng() % item->GetOptions().size()];
      else value = texts[rng() % std::size(texts)];
      f.Edit(item, value);
    }
    SCOPED_TRACE(round);
    // The reference is taken after the edits have settled; both comparisons use it, so a drift in
    // the refresh is told apart from a loss in the file.
    const std::string text = f.AllText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), text);
    Reopen();
    ASSERT_EQ(f.AllText(), text);
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Cumbar01Test, DefaultsGenerateOnlyTheAlwaysPresentFunctions) {
  f.Load();
  // Merges neighbouring lines of the same function into one name. A function whose lines were not
  // kept together would appear twice and fail the comparison.
  std::vector<std::string> functions;
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    if (functions.empty() || functions.back() != l.function) functions.push_back(l.function);
  EXPECT_EQ(functions, (V{"void BOD_init()", "void REMout_port_init()", "void clock_init()", "void port_init()"}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  EXPECT_EQ(f.Body("void clock_init()"), (V{C("fSys(4.000000MHz), int RC(12.0MHz)"),
                                            C("Nothing to do for the default clock")}));
  // The brown-out detector is in use by default, so its enable bit is set.
  EXPECT_TRUE(Contains(f.Body("void BOD_init()"), L("BODR = 0x01;", "setting")));
  EXPECT_EQ(f.Body("void REMout_port_init()"),
            (V{C("initialize REMout port"), C("PushPull TR : Disabled"), C("OpenDrain TR : Disabled"),
               C("OpenDrain TR strength : x4"), C("PullUp IR strength : Disable"),
               L("PMISC0 = 0x00;", "set enable/disable"), L("PMISC1 = 0x00;", "set strength")}));
  const V port = f.Body("void port_init()");
  // A direction bit of 1 means output, so untouched pins give 0xFF; the two ports are separated by
  // an empty line.
  const V expected = {C("initialize ports"),
                      L("P0IO = 0xFF;", "direction"),
                      L("P0PU = 0x00;", "pullup"),
                      L("P0OD = 0x00;", "open drain"),
                      L("P0BPC = 0x00;", "BPC"),
                      L("P0   = 0x00;", "port initial value"),
                      "",
                      L("P1IO = 0xFF;", "direction"),
                      L("P1PU = 0x00;", "pullup"),
                      L("P1OD = 0x00;", "open drain"),
                      L("P1BPC = 0x00;", "BPC"),
                      L("P1   = 0x00;", "port initial value")};
  EXPECT_EQ(port, expected);
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Cumbar01Test, PortLinesCarryPinsBpcAndPinChange) {
  f.Load();
  f.Edit({"I/O ports", "P0 :", "#2   : P01/INT1/KS1", "Direction"}, "input");
  f.Edit({"I/O ports", "P0 :", "#2   : P01/INT1/KS1", "Pullup"}, "Enable");
  f.Edit({"I/O ports", "P1 :", "#16  : P17/KS15/Xout", "Open drain"}, "Enable");
  f.Edit({"I/O ports", "P1 :", "#16  : P17/KS15/Xout", "BPC"}, "Input & Pullup-R");
  f.Edit({"I/O ports", "P0 :", "#4   : P03/INT3/KS3", "Pin change INT."}, "Enable");
  const V port = f.Body("void port_init()");
  // Making P01 an input clears bit 1 of 0xFF, which leaves 0xFD.
  EXPECT_TRUE(Contains(port, L("P0IO = 0xFD;", "direction")));
  EXPECT_TRUE(Contains(port, L("P0PU = 0x02;", "pullup")));
  EXPECT_TRUE(Contains(port, L("P1OD = 0x80;", "open drain")));
  EXPECT_TRUE(Contains(port, L("P1BPC = 0x80;", "BPC")));
  // The pin change lines are appended after both ports, so the last four lines are the ones to
  // check.
  const V tail(port.end() - 4, port.end());
  EXPECT_EQ(tail, (V{"", C("Set pin change interrupt 0"), L("P0PC = 0x08;", "enable PCI0 port"),
                     L("IE3 |= 0x08;", "enable PCI interrupt 0")}));
  // Enabling pin change on a single pin is enough to create the shared routine.
  EXPECT_TRUE(HasRoutine("void INT_PCI0() interrupt 21"));
}

TEST_F(Cumbar01Test, ExternalClockWithoutOscillatorPins) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  // Divider index 3 goes to bits 5 and 6 of SCCR, 3 << 5 = 0x60, and bit 0 selects the external
  // clock; the mask 0x9E clears just those three bits first. The internal RC is switched off last,
  // after the new clock has been selected. 8 MHz / 3 is 2.666667 MHz.
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("fSys(2.666667MHz), Ext.(8.000000MHz)"), S("cli();"), L("IE3 |= 0x01;", "Enable BIT interrupt"),
               S("sei();"), "", L("BCCR = 0x4F;", "set BIT waiting time"), L("SCCR |= 0x08;", "Enable ext. clock"),
               L("PCON = 0x03;", "STOP mode entry"), S("_nop_();"), S("_nop_();"), S("_nop_();"), S("_nop_();"),
               S("_nop_();"), "", L("SCCR = (SCCR & 0x9E) | 0x60 | 0x01;", "Select ext. clock & divider"),
               L("IE3 &= ~0x01;", "Disable BIT interrupt"), L("SCCR &= ~0x04;", "Disable int. RC")}));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  // The clock sequence enables the BIT interrupt to leave STOP mode, so the routine must exist
  // although the basic interval timer is not in use.
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 18"));
  // Internal RC with the oscillator pins chosen warns the other way; a divider is written.
  Select("Xin");
  // Xin stays selected from the line above and Xout does not, which is why one of the two opposite
  // warnings is expected without the other.
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  f.Edit({"System clock", "Divider"}, "1/2");
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
  EXPECT_FALSE(HasWarning("OSC : Do not select pin function as Xout"));
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("fSys(6.000000MHz), int RC(12.0MHz)"), L("SCCR = (SCCR & 0x9F) | 0x40;", "divider changed")}));
}

TEST_F(Cumbar01Test, ExternalInterrupts) {
  f.Load();
  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT1", "Move to"}, "P17");
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT0", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT0", "Detection"}, "edge FALLING");
  // Two interrupts are in use but one has its interrupt enabled, so EIENAB is 0x03 while IE gets
  // 0x01. INT1 on P17 writes pin code 15, 0x0F.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), L("EIPS0 = 0x00;", "INT0 -> P00"), L("EIPS1 = 0x0F;", "INT1 -> P17"),
               "", L("EIEDGE0 = 0x03;", "level / edge"), L("EIEDGE1 = 0x00;", "level / edge"),
               L("EIPOLA = 0x01;", "polarity"), L("EIFLAG = 0x00;", "clear all flags"), L("IE |= 0x01;", "Ext. INT5~0"),
               L("EIENAB = 0x03;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0() interrupt 0"));
  EXPECT_FALSE(HasRoutine("void INT_Ext1() interrupt 1"));
  f.Edit({"Ext. interrupt", "INT5", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT5", "Detection"}, "edge RISING");
  // Each interrupt has a two-bit field, four to a register, so INT5 is the second field of
  // EIEDGE1: 3 << 2 = 0x0C. The falling edge of INT0 above uses the value 3 as well, with its
  // direction in EIPOLA.
  EXPECT_TRUE(Contains(f.Body("void ExINT_init()"), L("EIEDGE1 = 0x0C;", "level / edge")));
}

TEST_F(Cumbar01Test, TimerLines) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  Timer(0, "Period (ms)", "10");
  // A reference to the live settings. The expected lines are built from the values the search left
  // there, so this test checks how they are placed in the registers, not the search itself.
  const cumbar::TimerSettings& t0 = d().blocks.timer[0];
  const V body = f.Body("void Timer0_init()");
  EXPECT_EQ(body, (V{C("initialize Timer0"), C(Fmt("16bit timer, period = %lfmS", t0.period)),
                     L(Fmt("T0CR = 0x%02X;", 0x82 | (t0.prescaler << 2)), "timer setting"),
                     L("T1CR = 0x4C;", "16bit"), L(Fmt("T1DR = 0x%02X;", t0.count >> 8), "period count High"),
                     L(Fmt("T0DR = 0x%02X;", t0.count & 0xFF), "period count Low"),
                     L("T0CR |= 0x01;", "clear counter")}));
  // A 16-bit Timer0 uses Timer1 as its high half, so Timer1 must not get an init function of its
  // own.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void Timer1_init()"));
  // The typed TDR is cut to 16 bits and its high byte goes to T1DR.
  Timer(0, "input source", "External");
  Timer(0, "TDR (CDR)", "12345");
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T1DR = 0x23;", "period count High")));
  // Input code 7 in the prescaler field: 0x82 | (7 << 2) = 0x9E.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0x9E;", "timer setting")));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetValue(), "0x2345");
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));

  // Timer2 and the Remocon both enable in IE2.
  Timer(2, "Use or not", "Use");
  Timer(2, "Interrupt", "Enable");
  f.Edit({"REMOCON", "Use or not"}, "Use");
  f.Edit({"REMOCON", "Interrupt"}, "Enable");
  // Both peripherals set their own bit with |=; a plain assignment in either function would switch
  // off the other's interrupt.
  EXPECT_TRUE(Contains(f.Body("void Timer2_init()"), L("IE2 |= 0x02;", "Enable Timer2 interrupt")));
  EXPECT_TRUE(Contains(f.Body("void Remocon_init()"), L("IE2 |= 0x08;", "Enable Remocon interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 13"));
  EXPECT_TRUE(HasRoutine("void INT_Remocon() interrupt 15"));

  // A capture without its external interrupt warns and keeps its whole function.
  Timer(3, "Use or not", "Use");
  Timer(3, "Function", "Capture");
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 3"));
  const V t3 = f.Body("void Timer3_init()");
  // The warning does not stop the generation: all seven lines, up to the one that clears the
  // counter, are still written.
  EXPECT_EQ(t3.size(), 7u);
  EXPECT_EQ(t3.back(), L("T3CR |= 0x01;", "clear counter"));
  EXPECT_TRUE(Contains(t3, L("T3CR2 = 0x00;", "port setting")));
  // The IR capture drives the capture instead.
  f.Edit({"IR capture", "Use or not"}, "Use");
  EXPECT_FALSE(HasWarning("Capture3 : You have to enable Ext.interrupt 3"));

  // Timer1 as PWM: T1 is required.
  Timer(0, "bit count", "8bit");
  Timer(1, "Use or not", "Use");
  // Works because Timer0 was put back to 8 bits above; while it has 16 bits, Timer1 is forced to
  // "Not use".
  Timer(1, "Function", "PWM");
  Timer(1, "PWM polarity", "High first");
  const cumbar::TimerSettings& t1 = d().blocks.timer[1];
  const V pwm = f.Body("void Timer1_init()");
  EXPECT_TRUE(Contains(pwm, L(Fmt("T1CR = 0x%02X;", 0xA2 | (t1.prescaler << 2)), "PWM setting")));
  EXPECT_TRUE(Contains(pwm, L(Fmt("PWM1PR = 0x%02X;", t1.count & 0xFF), "period Low")));
  EXPECT_TRUE(HasWarning("PWM1 : Select pin function as T1"));
}

// Switches on one block after another in the same project. Later expectations build on earlier
// edits, so the order of the sections matters.
TEST_F(Cumbar01Test, PeripheralLines) {
  f.Load();
  f.Edit({"BOD (Brown out detector)", "Interrupt"}, "Enable");
  EXPECT_TRUE(Contains(f.Body("void BOD_init()"), L("IE1 |= 0x02;", "Enable BOD interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BOD() interrupt 7"));

  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  // UBAUD0 = 0x19 is the value 25 of 9600 baud at 4 MHz, and the comment line shows the achieved
  // 9615 instead of the typed rate.
  V uart = f.Body("void UART_init()");
  EXPECT_EQ(uart, (V{C("initialize UART interface"), C("UART : ASync. 9615bps N 9 1"),
                     L("UCTRL02 = 0x02;", "activate UART"), L("UCTRL01 = 0x0E;", "Async/Sync, bit count, parity"),
                     L("UCTRL02 |= 0xAC;", "interrupt, speed"),
                     L("//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                     L("UCTRL03 = 0x00;", "stop bit"),
                     L("//UCTRL03 |= 0x02;", "enable line when you want to set Tx 9th bit"),
                     L("//UCTRL03 |= 0x01;", "enable line when you want to set Rx 9th bit"),
                     L("UBAUD0 = 0x19;", "baud rate"), "", L("IE1 |= 0x04;", "enable UART interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART_Rx() interrupt 8"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_EQ(f.Body("unsigned char UART_read(unsigned char ch)"),
            (V{S("unsigned char dat;"), "\t", L("while(!(USTAT0 & 0x20));", "wait"), L("dat = UDATA0;", "read"),
               S("return\tdat;")}));
  f.Edit({"UART interface", "Data bit count"}, "5");
  f.Edit({"UART interface", "Parity"}, "Odd");
  EXPECT_TRUE(Contains(f.Body("void UART_init()"), L("UCTRL01 = 0x30;", "Async/Sync, bit count, parity")));

  Select("KS0");
  Select("KS1");
  Select("KS2");
  Select("KS3");
  // These edits also run the refresh that the four direct pin selections above still need.
  for (int n = 0; n < 4; ++n) f.Edit({"Key scan", Fmt("KS%d trigger", n)}, "High");
  // KS0 to KS3 occupy the low four bits, both in the selection register and in the trigger level.
  EXPECT_EQ(f.Body("void KeyScan_init()"),
            (V{C("initialize Key Scan"), L("SMRR0 = 0x0F;", "set KS7 ~ 0"), L("SMRR1 = 0x00;", "set KS15 ~ 8"),
               L("SRLC0 = 0x0F;", "trigger KS7 ~ 0"), L("SRLC1 = 0x00;", "trigger KS15 ~ 8"),
               L("KITSR = 0x00;", "trigger condition")}));

  f.Edit({"REMOCON", "Use or not"}, "Use");
  // The counts are the default carrier's 35 high and 70 low, 0x23 and 0x46.
  EXPECT_EQ(f.Body("void Remocon_init()"),
            (V{C("initialize Remocon"), C("Carrier freq. = 38.095238kHz"), C("Carrier High duty =  33.333333%"),
               C("RDC input clock = fx/1"), L("CFRH = 0x23;", "carrier High count"),
               L("CFRL = 0x46;", "carrier Low count"), L("RMR = 0x00;", "clock selection"),
               L("//RMR |= 0x08;", "enable RDC counter"), L("//RMR |= 0x40;", "enable carrier counter"), "",
               C("Relative SFRs"), C("- RMR2, RDBH/L, RDCH/L, RDRH/L, RoDR, RoB")}));

  f.Edit({"IR capture", "Use or not"}, "Use");
  f.Edit({"IR capture", "Interrupt"}, "Both edge");
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  f.Edit({"IR capture", "int. VRef."}, "63/64Vdd");
  f.Edit({"IR capture", "Timer3 edge"}, "Risiing edge");
  EXPECT_EQ(f.Body("void IR_init()"),
            (V{C("initialize IR capture"), L("IRCC0 = 0x87;", "IR AMP"), L("IRCC1 = 0xB0;", "setting"),
               L("IRCC2 = 0x08;", "Timer2 & 3"), L("IE1 |= 0x01;", "Enable IR interrupt")}));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // The count register is 0x01 because a stored 0 is raised to 1; the init function restarts the
  // watchdog through WDT_clear, so that function has to be generated with it.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (V{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"), L("WDTMR = 0x80;", "setting"),
               S("WDT_clear();"), L("IE2 |= 0x20;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (V{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  const cumbar::WtSettings& wt = d().blocks.wt;
  // The IR capture was switched on above, so the watch timer is programmed with its IR period. The
  // count has 14 bits: six go to WTDR1 and eight to WTDR0.
  EXPECT_EQ(f.Body("void WT_init()"),
            (V{C("initialize Watch timer"), C(Fmt("IR capture : %.6lf(ms), %.6lf(Hz)", wt.irPeriod, 1000 / wt.irPeriod)),
               L(Fmt("WTDR1 = 0x%02X;", (wt.irCount >> 8) & 0x3F), "upper 6bit"),
               L(Fmt("WTDR0 = 0x%02X;", wt.irCount & 0xFF), "lower 8bit"),
               L(Fmt("WTMR = 0x%02X;", wt.irPrescaler), "setting"), L("WTMR |= 0xA0;", "enable & clear WT"),
               L("IE2 |= 0x10;", "Enable WT interrupt")}));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "input source"}, "Ring OSC 1MHz");
  f.Edit({"Basic interval timer", "Period (ms)"}, "1");
  // On the 1 MHz ring, 1 ms becomes 1.024 ms with count select 1, the low bits of BCCR = 0x09.
  EXPECT_EQ(f.Body("void BIT_init()"), (V{C("initialize Basic interval timer"), C("period = 1.024000mS"),
                                          L("SCCR |= 0x90;", "Ring OSC : enable & select"),
                                          L("BCCR = 0x09;", "setting")}));

  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "Address 1 (even only)"}, "0x41");
  // Slave is the default mode, so the addresses are written; 0x41 loses its odd bit and becomes
  // 0x40.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (V{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0x00;", "I2C address 0"),
               L("I2CSAR1 = 0x40;", "I2C address 1"), L("I2CMR = 0x58;", "setting"),
               L("IE1 |= 0x10;", "Enable I2C interrupt")}));
}

}  // namespace
