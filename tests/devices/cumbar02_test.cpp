/*
 * Checks the Cumbar02 device from its saved project text, through its property grid, to the C code
 * it generates. A fixture holds one device; a test loads it, edits grid items or sets fields
 * directly, and compares saved records, stored fields, warnings or generated lines. After an
 * Edit() the tests read results at once, but a field set directly needs a Refresh() first. The
 * expected counts and rates of the search and code tests rest on the default 8 MHz clock. The
 * random test joins all paths: after whatever edits, a refresh and a reopen must leave the
 * complete text unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <random>

#include "devices/remote/Cumbar02.h"
#include "platform/Text.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using V = std::vector<std::string>;

// Builds an expected code line. The statement is padded to at least 16 columns and not cut, so a
// longer one pushes the tab and comment to the right. Lines are compared whole, so every blank
// counts.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& stmt) { return "\t" + stmt; }

// A null group gives an empty list, just like a group without sub-items, so a check for "empty"
// also holds when the group was not found.
V Names(const CGridProperty* g) {
  V v;
  for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Looks for an exact match of the whole line at any position. It suits single lines whose
// neighbours don't matter; where order matters, the tests compare a range of the body instead.
bool Contains(const V& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

// GoogleTest builds a new fixture object for each test, so edits in one test don't reach the
// device of the next. sourceSections lies outside this object, so it has to be read after the
// device under test has generated its code.
class Cumbar02Test : public ::testing::Test {
 protected:
  Cumbar02Test() : f(std::make_unique<CDev_Cumbar02>(), "Cumbar02", "SSOP", Cumbar02TestPins()) {}
  // The cast is unchecked and relies on the constructor above handing a CDev_Cumbar02 to the
  // fixture.
  CDev_Cumbar02& d() { return static_cast<CDev_Cumbar02&>(f.dev()); }
  // The stream is a temporary that closes at the end of the statement, so the text is in the file
  // before a following LoadProject() reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects `name` on pin `pin` (the pin carries it among its names).
  void SelectOn(int pin, const char* name) {
    // Tries name slots 0 to 9 until the pin reports the wanted name; the slot number found is what
    // selectedFunction stores. Nothing is regenerated here, so callers make all their selections
    // and then call Refresh().
    int k = 0;
    while (k < 10 && d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    // ASSERT_LT leaves only this helper, not the calling test. It still keeps a slot of 10 from
    // being stored as a selection.
    ASSERT_LT(k, 10) << name;
    d().GetPin(pin)->selectedFunction = k;
  }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Compares the complete message. An expectation that a warning is absent would also pass on a
  // misspelt text, so it is best paired with an earlier check that the same text was present.
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  // The header carries the interrupt number, so a hit proves both the routine's name and its
  // vector.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Saves, resets and loads again. The save must come first, because InitDefaults() discards the
  // edits and Load() can only bring back what was written; the returned text itself is not needed.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Records --------------------------------------------------------------------------------

TEST_F(Cumbar02Test, DefaultRecords) {
  // The index into this table is the interrupt number of the generated routine: entry 8 is
  // INT_BOD(), which later appears as "interrupt 8". Entries 0 and 6 have no name, and no routine
  // may be generated for them.
  EXPECT_EQ(d().vectors.size(), 24u);
  EXPECT_STREQ(d().vectors[0].routineName, "");
  EXPECT_STREQ(d().vectors[6].routineName, "");
  EXPECT_STREQ(d().vectors[8].routineName, "INT_BOD()");
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 8000000.000000\n"), std::string::npos) << saved;
  // Only the device's own records at the end of the file are compared, in their exact order.
  // Whatever precedes them is left open, apart from the CLK record checked above.
  std::string device = "BIT 0 0 0.000000\nBod 1 0 \n";
  for (int n = 0; n < 4; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.000000 10000.000000\nIRC 0 0 0 0 0 0 0 0 0\nKEY 0 0 0\n";
  device += "REM 0 0 0 38000.000000 33.299999\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 0 50.000000\n", n, n >= 2 ? 1 : 0);
  device += "UART0 0 0 0 0 9600.000000 0 8 1\nUART1 0 0 0 0 9600.000000 0 8 1\n";
  device += "WDT 0 0 0\nWT 0 0 1.000000 1.000000\nPCI 0\nBPC0 0\nBPC1 0\nBPC2 0\nBPC3 0\n";
  // The sizes are unsigned. Without this stop, a saved text shorter than the expected tail would
  // make the subtraction below wrap round and substr() throw.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

// Feeds repeated, out-of-range and oddly spelled records in one file. Values that differ from the
// defaults show that a line was read, and values left at the default show that it was ignored.
TEST_F(Cumbar02Test, RecordsReadAsTheirKindSaysAndMadeSafe) {
  WriteWorkFile(
      "CLK 7 20000000.0\n"
      "IRC 1 2 1 0 0 0 0 3 1\nIRC 0 0 0 0 0 0 0 0 0\n"
      "I2C 1 0 0 0 0 50.0 1000.0\nI2C 0 1 1 19 2 25.0 2000.0\n"
      "TMR4 1 1 1 1 1 9.0 1 1 9.0\nEXTINT4 1 1 1\nUART2 1 1 1 1 1200.0 1 7 2\nBPC4 255\n"
      "EXTINT1 1 1 9\nUART1 1 0 1 1 4800.0 2 6 2\nBPC3 511\n"
      "BOD 0 1\nwt 1 1 2.0 3.0\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clock.divider, 0);                    // outside 0..3: 1/1
  EXPECT_DOUBLE_EQ(d().clock.extHz, 10000000.0);      // the grid accepts 1..10 MHz
  EXPECT_TRUE(d().blocks.irc.use);                           // the first IRC line counts
  EXPECT_EQ(d().blocks.irc.interruptEdge, 2);
  EXPECT_TRUE(d().blocks.i2c.i2cMaster);                        // the second I2C line counts
  // The second I2C record stores 19, which is 0x13; the lowest bit is dropped because the address
  // must be even, leaving 0x12.
  EXPECT_EQ(d().blocks.i2c.i2cAddress0, 0x12);
  // Timer 0 and UART 0 are off by default, so these two would turn true if an index past the end
  // were folded back to channel 0.
  EXPECT_FALSE(d().blocks.timer[0].use);                     // index 4, 2 and 4 lines are ignored
  EXPECT_FALSE(d().blocks.uart[0].use);
  EXPECT_TRUE(d().blocks.extInt[1].use);
  // The record holds 9, which is no valid detection, so it falls back to 0 while the use flag of
  // the same record is kept.
  EXPECT_EQ(d().blocks.extInt[1].detection, 0);
  EXPECT_TRUE(d().blocks.uart[1].use);
  EXPECT_EQ(d().blocks.uart[1].parity, 2);
  EXPECT_EQ(d().blocks.uart[1].dataBits, 6);
  // 511 is 0x1FF; the stored value keeps to eight bits, one for each pin of the port.
  EXPECT_EQ(d().blocks.bpc[3], 0xFF);
  // The default record is "Bod 1 0", so a false here can only come from the line in the file.
  EXPECT_FALSE(d().blocks.bod.use);                          // "BOD" in capitals is the Bod record
  EXPECT_TRUE(d().blocks.bod.interrupt);
  EXPECT_TRUE(d().blocks.wt.use);                            // lower-case "wt"
  EXPECT_DOUBLE_EQ(d().blocks.wt.irPeriod, 3.0);
}

// Compares two texts: the saved project and the complete text of the fixture. The second catches a
// value that is saved alike but shown or generated differently after loading.
TEST_F(Cumbar02Test, SaveLoadSaveRoundTrip) {
  f.Load();
  f.Edit({"System clock", "Divider"}, "1/4");
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "19200");
  f.Edit({"I/O ports", "P2 :", "#17  : P20/EC0", "BPC"}, "Input & Pullup-R");
  f.Edit({"I/O ports", "P0 :", "#2   : P01/KS1", "Pin change INT."}, "Enable");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  const std::string first = f.SavedText();
  const std::string text = f.AllText();
  // P20 is bit 0 of port 2, so enabling its BPC stores 1 in that port's record.
  EXPECT_NE(first.find("BPC2 1\n"), std::string::npos);
  d().InitDefaults();
  f.Load();
  EXPECT_EQ(f.SavedText(), first);
  EXPECT_EQ(f.AllText(), text);
}

// ---- Property groups ------------------------------------------------------------------------

TEST_F(Cumbar02Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "Basic interval timer", "BOD (Brown out detector)", "Ext. interrupt",
                    "I2C interface", "IR capture", "Key scan", "REMOCON", "Timer/Capture/PWM", "UART interface",
                    "Watch-dog timer", "Watch timer"}));
  // Lists the item names of a top-level group; a group that is not found gives an empty list and
  // so fails against a filled one.
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (V{"Ext. Freq. (MHz)", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "8.000000");
  EXPECT_EQ(g("Ext. interrupt"), (V{"INT0", "INT1", "INT2", "INT3"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT2"})), (V{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("IR capture"), (V{"Use or not", "Interrupt", "SENSOR polarity", "Capture mode", "Phase (edge)",
                                "Timer2 IR input", "Timer2 edge", "Timer3 IR input", "Timer3 edge"}));
  EXPECT_EQ(g("UART interface"), (V{"UART0", "UART1"}));
  EXPECT_EQ(Names(f.Item({"UART interface", "UART1"})), (V{"Use or not", "Rx interrupt", "Tx interrupt", "Operation",
                                                           "Baudrate", "Parity", "Data bit count", "Stop bit count"}));
  // Port 0: no open drain, BPC and pin change; ports 1..3: open drain and BPC.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#1   : P00/KS0"})),
            (V{"Function", "Direction", "Pullup", "BPC", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P3 :", "#25  : P30/SS0"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "BPC", "Comment"}));
  // The WDT count is raised to 1 when the groups are built, and saved so.
  EXPECT_NE(f.SavedText().find("WDT 0 0 1\n"), std::string::npos);

  // A second device whose pins carry no interrupt or UART names. The channel sub-groups follow the
  // names on the pins, so both groups must have no entries here.
  DeviceFixture bare(std::make_unique<CDev_Cumbar02>(), "Cumbar02", "SSOP", {"P00", "P10", "VDD", "VSS"});
  bare.Load();
  EXPECT_TRUE(Names(bare.grid().FindProperty("Ext. interrupt")).empty());
  EXPECT_TRUE(Names(bare.grid().FindProperty("UART interface")).empty());
}

// The rows run in order on one device, so a row sees the edits of those before it. The "PWM" row
// for Timer1 depends on this: the row before it sets the input source to 1, and only then does
// finding 0 show that choosing PWM resets it.
TEST_F(Cumbar02Test, EditsStoreWhatTheItemMeans) {
  f.Load();
  Timer(0, "input source", "External");  // keeps its stored period through the refresh
  struct Case {
    // An initializer_list does not own its strings' array. The arrays live as long as `cases`, so
    // go through the rows by reference; a Case copied out and kept longer would refer to a dead
    // array.
    std::initializer_list<std::string_view> path;
    const char* value;
    std::function<bool(const CDev_Cumbar02&)> check;
  };
  // Hex items take text with or without "0x": 0x13 becomes the even 0x12, and 1FF becomes 0xFE. A
  // period of 0 is raised to a tiny positive floor, and a frequency of 0 uses the same floor
  // before 1000 / f turns it into milliseconds, so neither divides by zero. WDTR 0x200 has no bits
  // in its low byte and ends at the minimum of 1, not at 0xFF. P37 is bit 7 of its port, hence
  // 0x80.
  const Case cases[] = {
      {{"I2C interface", "Address 0 (even only)"}, "0x13", [](auto& d) { return d.blocks.i2c.i2cAddress0 == 0x12; }},
      {{"I2C interface", "Address 0 (even only)"}, "1FF", [](auto& d) { return d.blocks.i2c.i2cAddress0 == 0xFE; }},
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0",
       [](auto& d) { return d.blocks.timer[0].period == 9.99999993922529e-9; }},
      {{"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "0",
       [](auto& d) { return d.blocks.timer[0].period == 1000 / 9.99999993922529e-9; }},
      {{"Timer/Capture/PWM", "Timer1", "input source"}, "Timer0 input",
       [](auto& d) { return d.blocks.timer[1].inputSource == 1; }},
      {{"Timer/Capture/PWM", "Timer1", "Function"}, "PWM",
       [](auto& d) { return d.blocks.timer[1].function == 2 && d.blocks.timer[1].inputSource == 0; }},
      {{"System clock", "Ext. Freq. (MHz)"}, "12", [](auto& d) { return d.clock.extHz == 10000000.0; }},
      {{"System clock", "Ext. Freq. (MHz)"}, "0.5", [](auto& d) { return d.clock.extHz == 1000000.0; }},
      {{"System clock", "Divider"}, "1/8", [](auto& d) { return d.clock.divider == 3; }},
      {{"Ext. interrupt", "INT3", "Detection"}, "edge RISING", [](auto& d) { return d.blocks.extInt[3].detection == 2; }},
      {{"IR capture", "Phase (edge)"}, " Rise->Fall->Rise", [](auto& d) { return d.blocks.irc.phase; }},
      {{"UART interface", "UART0", "Parity"}, "Even", [](auto& d) { return d.blocks.uart[0].parity == 1; }},
      {{"UART interface", "UART1", "Stop bit count"}, "2", [](auto& d) { return d.blocks.uart[1].stopBits == 2; }},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0x200", [](auto& d) { return d.blocks.wdt.count == 1; }},
      {{"I/O ports", "P3 :", "#32  : P37/INT1/SS0/SDA", "BPC"}, "Input & Pullup-R",
       [](auto& d) { return d.blocks.bpc[3] == 0x80; }},
  };
  for (const Case& c : cases) {
    f.Edit(c.path, c.value);
    // The last path element names the item in the failure message.
    EXPECT_TRUE(c.check(d())) << *(c.path.end() - 1) << " = " << c.value;
  }
  // An empty text does not clear a pin comment; the earlier one stays.
  f.Edit({"I/O ports", "P0 :", "#1   : P00/KS0", "Comment"}, "keep");
  f.Edit({"I/O ports", "P0 :", "#1   : P00/KS0", "Comment"}, "");
  EXPECT_STREQ(d().GetPin(1)->comment, "keep");
}

// ---- Searches at 8 MHz ----------------------------------------------------------------------

TEST_F(Cumbar02Test, ListedSearchRows) {
  f.Load();
  EXPECT_EQ(d().blocks.bit.prescaler, 0);
  EXPECT_EQ(d().blocks.bit.interval, 0);
  // 0.004 ms is 32 cycles at 8 MHz.
  EXPECT_DOUBLE_EQ(d().blocks.bit.period, 0.004);
  EXPECT_EQ(d().blocks.rem.carrierDivider, 0);
  // The default 38 kHz needs 8000000 / 38000 = 210.5 cycles, rounded to 211. High and low counts
  // must add up to that: 70 + 141. The real duty is then 70 / 211 = 33.175 %, which replaces the
  // requested 33.3 %.
  EXPECT_DOUBLE_EQ(d().blocks.rem.carrierFreq, 8000000.0 / 211);
  EXPECT_EQ(d().blocks.rem.carrierHighCount, 70);
  EXPECT_EQ(d().blocks.rem.carrierLowCount, 141);
  EXPECT_EQ(Fmt("%.6lf", d().blocks.rem.carrierDuty), "33.175355");
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cSclFrequency, 10000.0);
  // One SCL period at 10 kHz is 800 cycles. The duty of 50.375 % is 403 of them, or 4 * 100 + 3,
  // and the low phase takes the other 397, or 4 * 99 + 1. The counts alone therefore don't give
  // the duty.
  EXPECT_EQ(d().blocks.i2c.i2cHighCount, 100);
  EXPECT_EQ(d().blocks.i2c.i2cLowCount, 99);
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cHighDuty, 50.375);
  EXPECT_EQ(d().blocks.uart[0].doubleSpeed, 0);
  // The divisor is the value plus one: 8000000 / (16 * 52) = 9615 baud, the nearest to 9600 at
  // normal speed.
  EXPECT_EQ(d().blocks.uart[0].baudValue, 51);
  EXPECT_EQ(d().blocks.uart[1].baudValue, 51);  // a channel without a sub-group is searched too
  // 1 ms is 8000 cycles, or 64 * 125. Prescaler index 3 stands for 64, and the count register
  // holds one less than 125.
  EXPECT_EQ(d().blocks.timer[0].prescaler, 3);
  EXPECT_EQ(d().blocks.timer[0].count, 124);
  EXPECT_DOUBLE_EQ(d().blocks.timer[0].period, 1.0);
  // 1.5 MHz lies halfway between 2 MHz and 1 MHz: the later candidate wins.
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "1500000");
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cSclFrequency, 1000000.0);
  // A duty of 100 % with a count of 2 keeps h = 1.
  f.Edit({"REMOCON", "Carrier (kHz)"}, "4000");
  f.Edit({"REMOCON", "Carrier H duty (%)"}, "100");
  EXPECT_EQ(d().blocks.rem.carrierHighCount, 1);
  EXPECT_DOUBLE_EQ(d().blocks.rem.carrierDuty, 50.0);
  // Timer2 on its external input keeps its period; the count follows the TDR.
  Timer(2, "input source", "External");
  Timer(2, "Period (ms)", "3.3");
  // The text is read as hex even without "0x", so the count is 4660 in decimal.
  Timer(2, "TDR (CDR)", "1234");
  EXPECT_DOUBLE_EQ(d().blocks.timer[2].period, 3.3);
  EXPECT_EQ(d().blocks.timer[2].count, 0x1234);
}

TEST_F(Cumbar02Test, GridFollowsModes) {
  f.Load();
  // Timer1 is switched on first so that its flag has something to lose: a 16-bit Timer0 takes
  // Timer1 over, clears its use flag and disables its items.
  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  EXPECT_FALSE(d().blocks.timer[1].use);
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "Interrupt"})->IsEnabled());
  // With IR capture in use, the watch timer group swaps its WT period item for the IR period item.
  f.Edit({"IR capture", "Use or not"}, "Use");
  EXPECT_FALSE(f.Item({"Watch timer", "WT Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Watch timer", "IR Period (ms)"})->IsVisible());
  f.Edit({"UART interface", "UART0", "Baudrate"}, "1e9");
  // An unreachable rate is replaced by the highest one the search offers: 8 MHz / 8 = 1000000,
  // twice what 16 cycles per bit would allow.
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), "1000000.000000");
}

TEST_F(Cumbar02Test, RandomEditsRefreshAndReopenIdempotently) {
  f.Load();
  // A fixed seed and a plain modulo give the same picks on each platform, whereas the standard
  // distributions may differ between libraries. A failing round can so be repeated.
  std::mt19937 rng(202);
  // Covers zero, negative, huge, tiny, hex, non-numeric, not-a-number and empty input. None of
  // them may leave a value that changes again on the next refresh.
  const char* const texts[] = {"0", "-5", "abc", "1e9", "12.5", "0x3B", "150", "0.001", "38", "nan", ""};
  for (int round = 0; round < 60; ++round) {
    // The pointers are collected anew each round because Reopen() ends the round with another
    // load. Hidden and disabled items are included, so edits also reach items that the current
    // modes don't show.
    std::vector<CGridProperty*> items;
    // The lambda calls itself through the std::function it is stored in, captured by reference.
    // Only leaves are gathered, as groups are descended into.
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
    // Two properties are checked against this text: a refresh must find nothing left to adjust,
    // and a save, reset and load must restore all that the text depends on.
    const std::string text = f.AllText();
    f.Refresh();
    ASSERT_EQ(f.AllText(), text);
    Reopen();
    ASSERT_EQ(f.AllText(), text);
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Cumbar02Test, FreshProject) {
  f.Load();
  // Collapses each run of lines with the same function into one entry. A function whose lines were
  // split up would appear twice and fail the comparison.
  V functions;
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    if (functions.empty() || functions.back() != l.function) functions.push_back(l.function);
  EXPECT_EQ(functions, (V{"void BOD_init()", "void clock_init()", "void port_init()"}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("Nothing to do for the default clock"), L("//SCCR |= 0x10;", "set CBYS")}));
  EXPECT_TRUE(Contains(f.Body("void BOD_init()"), L("BODR = 0x01;", "setting")));
  V calls;
  // Drops the leading tab and keeps the text up to the semicolon: in "\tport_init();" the bracket
  // is at 10, so 12 characters from position 1 give "port_init();". The order matters, since
  // main() calls the functions in another order than they are listed above.
  for (const auto& l : f.Body("void main()", SECTION_MAIN))
    if (l.find("_init()") != std::string::npos) calls.push_back(l.substr(1, l.find("()") + 2));
  EXPECT_EQ(calls, (V{"port_init();", "clock_init();", "BOD_init();"}));
  // Single-name port pins count as selected and get their comment lines first.
  const V port = f.Body("void port_init()");
  const auto io = std::find(port.begin(), port.end(), L("P0IO = 0xFF;", "direction"));
  ASSERT_LE(io + 5, port.end());
  EXPECT_EQ(V(io, io + 5),
            (V{L("P0IO = 0xFF;", "direction"), L("P0PU = 0x00;", "pullup"), L("P0BPC = 0x00;", "BPC"),
               L("P0   = 0x00;", "port initial value"), ""}));
  EXPECT_EQ(V(port.end() - 2, port.end()), (V{"", L("PSR0 = 0x00;", "port selection")}));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Cumbar02Test, PortSelection) {
  f.Load();
  SelectOn(11, "INT0");  // P12, the alternative pin of INT0
  SelectOn(25, "SS0");   // P30, the first pin of SS0
  SelectOn(32, "SDA");   // P37, the alternative pin of SDA
  f.Refresh();
  // Each function with two possible pins has a bit that is set when the alternative pin is chosen:
  // INT0 gives 0x01 and SDA gives 0x80, while SS0 on its first pin adds nothing.
  EXPECT_EQ(f.Body("void port_init()").back(), L("PSR0 = 0x81;", "port selection"));
  SelectOn(31, "INT0");  // P36 too: INT0 on both of its pins
  f.Refresh();
  // With INT0 on both pins its bit is cleared, so P36 takes effect, and a warning names the two
  // pins.
  EXPECT_EQ(f.Body("void port_init()").back(), L("PSR0 = 0x80;", "port selection"));
  EXPECT_TRUE(HasWarning("port selection error : INT0 (P36 and P12)"));
  // P03 is bit 3 of port 0, hence 0x08 in P0PC.
  f.Edit({"I/O ports", "P0 :", "#4   : P03/KS3", "Pin change INT."}, "Enable");
  const V port = f.Body("void port_init()");
  EXPECT_EQ(V(port.end() - 4, port.end()), (V{"", C("Set pin change interrupt 0"), L("P0PC = 0x08;", "enable PCI0 port"),
                                             L("IE |= 0x20;", "enable PCI interrupt 0")}));
  EXPECT_TRUE(HasRoutine("void INT_PCI0() interrupt 5"));
}

// The enable bits follow the interrupt number n: register n / 6, bit n % 6, with IE, IE1, IE2 and
// IE3 in turn. Timer0 is 13, so IE2 bit 1 (0x02); I2C is 17, so IE2 bit 5 (0x20); BOD is 8, so IE1
// bit 2 (0x04).
TEST_F(Cumbar02Test, InterruptRoutinesFollowTheVectorTable) {
  f.Load();
  for (int n : {0, 1}) {
    Timer(n, "Use or not", "Use");
    Timer(n, "Interrupt", "Enable");
  }
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  for (const char* ch : {"UART0", "UART1"}) {
    f.Edit({"UART interface", ch, "Use or not"}, "Use");
    f.Edit({"UART interface", ch, "Rx interrupt"}, "Enable");
    f.Edit({"UART interface", ch, "Tx interrupt"}, "Enable");
  }
  for (const char* r : {"void INT_Timer0() interrupt 13", "void INT_Timer1() interrupt 14",
                        "void INT_I2C() interrupt 17", "void INT_USART0_Rx() interrupt 9",
                        "void INT_USART0_Tx() interrupt 10", "void INT_USART1_Rx() interrupt 11",
                        "void INT_USART1_Tx() interrupt 12"})
    EXPECT_TRUE(HasRoutine(r)) << r;
  for (const auto& l : sourceSections[SECTION_INTERRUPTS].funcLines) {
    EXPECT_EQ(l.function.find("interrupt 0"), std::string::npos);
    EXPECT_EQ(l.function.find("interrupt 6"), std::string::npos);
  }
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("IE2 |= 0x02;", "Enable Timer0 interrupt")));
  EXPECT_TRUE(Contains(f.Body("void I2C_init()"), L("IE2 |= 0x20;", "Enable I2C interrupt")));
  const V uart = f.Body("void UART_init()");
  // The UART interrupts straddle two registers: 9, 10 and 11 are IE1 bits 3 to 5, together 0x38,
  // while 12 is bit 0 of IE2.
  EXPECT_EQ(V(uart.end() - 3, uart.end()), (V{"", L("IE1 |= 0x38;", "UART0(Rx,Tx)~1(Rx) interrupt"),
                                             L("IE2 |= 0x01;", "UART1(Tx) interrupt")}));
  EXPECT_TRUE(HasWarning("UART1 : Select pin function as MiSo1"));
  // Both channels close their own blocks, so the access functions stay balanced.
  EXPECT_EQ(f.Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (V{L("if (ch == (unsigned char)0) {", "UART0"), L("\twhile(!(USTAT0 & 0x80));", "wait"),
               L("\tUDATA0 = dat;", "write"), S("}"), L("if (ch == (unsigned char)1) {", "UART1"),
               L("\twhile(!(USTAT1 & 0x80));", "wait"), L("\tUDATA1 = dat;", "write"), S("}")}));
  const V read = f.Body("unsigned char UART_read(unsigned char ch)");
  EXPECT_EQ(read.front(), S("unsigned char dat;"));
  EXPECT_EQ(read.back(), S("return\tdat;"));
  EXPECT_EQ(read.size(), 11u);

  // BOD is in use by default, so enabling its interrupt is enough to get the routine.
  f.Edit({"BOD (Brown out detector)", "Interrupt"}, "Enable");
  EXPECT_TRUE(Contains(f.Body("void BOD_init()"), L("IE1 |= 0x04;", "Enable BOD interrupt")));
  EXPECT_EQ(f.Body("void INT_BOD() interrupt 8", SECTION_INTERRUPTS),
            (V{C("BOD interrupt"), C("TODO: add your code here"), "", "\t//if (BODSR & 0x01) BOD @1.8V",
               "\t//if (BODSR & 0x02) BOD @2.0V", "\t//if (BODSR & 0x04) BOD @2.2V", "\t//if (BODSR & 0x08) BOD @2.4V"}));
}

TEST_F(Cumbar02Test, PeripheralLines) {
  f.Load();
  f.Edit({"REMOCON", "Use or not"}, "Use");
  // The counts are those of the search, 70 = 0x46 and 141 = 0x8D, and the comments show the
  // frequency and duty really reached, not the requested ones.
  EXPECT_EQ(f.Body("void Remocon_init()"),
            (V{C("initialize Remocon"), C("Carrier freq. = 37.914692kHz"), C("Carrier High duty =  33.175355%"),
               C("RDC input clock = fx/1"), L("CFRH = 0x46;", "carrier High count"),
               L("CFRL = 0x8D;", "carrier Low count"), L("RMR = 0x00;", "clock selection"),
               L("//RMR |= 0x08;", "enable RDC counter"), L("//RMR |= 0x40;", "enable carrier counter"), "",
               C("Relative SFRs"), C("- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB")}));
  Timer(0, "Use or not", "Use");
  // The prescaler index sits above two low bits: 0x8E is 0x82 plus 3 << 2. The count of 124
  // appears as 0x7C.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0x8E;", "timer setting")));
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0DR = 0x7C;", "period count")));

  SelectOn(4, "KS3");
  SelectOn(13, "KS12");
  // All sixteen levels are set, but only those of selected pins may reach the registers: KS3 is
  // bit 3 of the low byte and KS12 is bit 4 of the high byte. The field is written directly, so
  // the refresh is required.
  d().blocks.key.highLevels = 0xFFFF;
  f.Refresh();
  EXPECT_EQ(f.Body("void KeyScan_init()"),
            (V{C("initialize Key Scan"), L("SMRR0 = 0x08;", "set KS7 ~ 0"), L("SMRR1 = 0x10;", "set KS15 ~ 8"),
               L("SRLC0 = 0x08;", "trigger KS7 ~ 0"), L("SRLC1 = 0x10;", "trigger KS15 ~ 8"),
               L("KITSR = 0x00;", "trigger condition")}));

  Timer(2, "Use or not", "Use");
  Timer(2, "Function", "Capture");
  // Capture on Timer2 asks for external interrupt 2 until IR capture is in use, which takes the
  // warning away.
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
  f.Edit({"IR capture", "Use or not"}, "Use");
  EXPECT_FALSE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
  EXPECT_EQ(f.Body("void IR_init()"),
            (V{C("initialize IR capture"), L("IRCC1 = 0x80;", "setting"), L("IRCC2 = 0x00;", "Timer2 & 3")}));

  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART0", "Data bit count"}, "5");
  const V uart = f.Body("void UART_init()");
  // The data bits are coded as (count - 5) << 1, so 5 bits give 0x00.
  EXPECT_TRUE(Contains(uart, L("UCTRL01 = 0x00;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Contains(uart, L("UCTRL03 = 0x00;", "stop bit")));
  EXPECT_TRUE(Contains(uart, L("UCTRL02 = 0x02;", "activate UART0")));
  EXPECT_EQ(uart[1], C("UART0 : ASync. 9615bps N 5 1"));

  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "edge FALLING");
  // The pin registers use the channel number, so INT2 is 1 << 2 = 0x04, but IE uses the interrupt
  // number 3, hence 0x08.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), L("EIEDGE = 0x30;", "level / edge"), L("EIPOLA = 0x04;", "polarity"),
               L("EIFLAG = 0x00;", "clear all flags"), L("IE |= 0x08;", "INT. 3,2,1,0"),
               L("EIENAB = 0x04;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext2() interrupt 3"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT2"));

  // The divider index goes to bit 5 upwards: 3 << 5 = 0x60. The change comes after the timer,
  // carrier and baud checks because their numbers need 8 MHz.
  f.Edit({"System clock", "Divider"}, "1/8");
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{L("SCCR = 0x60;", "set clock divider"), L("//SCCR |= 0x10;", "set CBYS")}));
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  EXPECT_TRUE(Contains(f.Body("void BIT_init()"), L("IE3 |= 0x10;", "Enable BIT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 22"));
}

}  // namespace
