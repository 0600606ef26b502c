/*
 * Exercises the Dravik06 device model from its settings to the C source it generates. Settings
 * reach the device by direct field writes, by a project work file or by edits in the property
 * grid. Searches then swap the requested frequencies, periods and duties for ones the counters can
 * reach, and the generated functions are compared with expected lines. Code that changes a field
 * directly must call Refresh before it reads generated text again. The last test ties the paths
 * together with random edits that must survive a refresh and a save and reload unchanged.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/touch/Dravik06.h"
#include "platform/Text.h"
#include "tests/devices/DravikPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the expected text of one generated statement. The statement is padded to 16 characters
// but not cut, so "SCCR = 0x00;" would gain four spaces while a longer one runs straight into the
// tab. A change of this padding in the generator breaks nearly every body comparison below.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

// Matches a whole line exactly, including tabs, padding and the trailing comment, so a negative
// check with a misspelt line would pass without proving anything.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::vector<std::string> Dravik06Pins() { return DravikLibraryPins("dev_Dravik06"); }

// Returns the direct children in grid order, so comparing the result with a list checks the order
// and the absence of extra items as well as the names.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Builds the saved touch record for registers that are all zero: TouchLine(2) gives "Touch 00 00".
std::string TouchLine(int bytes) {
  std::string s = "Touch";
  for (int i = 0; i < bytes; ++i) s += " 00";
  return s;
}

class Dravik06Test : public ::testing::Test {
 protected:
  Dravik06Test() : f(std::make_unique<CDev_Dravik06>(), "Dravik06", "SOP", Dravik06Pins()) {}
  // The cast relies on the constructor above having handed the fixture a CDev_Dravik06.
  CDev_Dravik06& d() { return static_cast<CDev_Dravik06&>(f.dev()); }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and the
  // text is on disk before LoadProject reads it. Earlier content of the file is replaced.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects a pin function by name. The name must equal one of the pin's function names exactly,
  // because the loop ends only on a match. Generated code shows the selection after the next Load
  // or Refresh.
  void Select(const std::string& name) {
    int pin = d().FindPinByName(name);
    // A fatal assertion in a helper leaves the helper but not the calling test. Pin numbers start
    // at 1, so a smaller result means the name was not found.
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    d().GetPin(pin)->selectedFunction = k;
  }
  // Finds the grid group of a port pin. The character after the P gives the port level, so "P13"
  // is looked up under "P1 :", and the last level combines the pin number, padded to three places,
  // with the pin's full function list.
  CGridProperty* PinGroup(const char* name) {
    const int pin = d().FindPinByName(name);
    return f.grid().FindPath({"I/O ports", Fmt("P%c :", name[1]), Fmt("#%-3d : %s", pin, d().GetPin(pin)->functionNames)});
  }
  void Reopen() {
    // Called for its effect of writing the work file; the returned text is not needed. Saving has
    // to come before InitDefaults, or the defaults would be what gets stored and loaded again.
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Dravik06Test, DefaultsSaveExactlyTheDefaultLines) {
  EXPECT_EQ(d().vectors.size(), 18u);
  // The records expected at the very end of the file, in this order. CLK is left out because it is
  // written ahead of the port records and is checked separately.
  const std::string device =
      "ADC 0 0 0 0 2\nBIT 0 0 5\nBUZ0 0 0.000000\nBUZ1 0 0.000000\nFRC 0 0\n"
      "I2C 0 0 0 0 0 50.000000 10000.000000\n"
      "TMR0 0 0 0 1.000000 0 50.000000\nTMR1 0 0 0 1.000000 0 50.000000\nTMR2 0 0 0 1.000000 0 50.000000\n" +
      TouchLine(64) + "\nUART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nPCI 0 0\n";
  const std::string saved = f.SavedText();
  const size_t clk = saved.find("CLK 0 1\n");
  ASSERT_NE(clk, std::string::npos) << saved;
  EXPECT_LT(clk, saved.find("PORT001"));
  // Guards the subtraction on the next line, which would wrap around to a huge offset if the saved
  // text were shorter than the expected tail.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);

  // Changed settings are all restored from the file, which then saves the same again.
  d().clockDivider = 3;
  // These fields differ from the values just saved, so a record that LoadProject failed to apply
  // would show up as a difference in the second save.
  d().adc.sampling = 5;
  d().buzzers[1] = {true, 500.0, 0, 0};
  d().timers[2].periodMs = 7.0;
  d().touchRegisters[63] = 0x5A;
  d().pciMask[1] = 3;
  ASSERT_TRUE(d().LoadProject());
  // Only the watchdog count changes: 0 is no period and reads as 1, as its group would show it.
  std::string again = saved;
  // The length 10 covers "WDT 0 0 0" and its line break, so exactly that record is exchanged and
  // the rest of the text must come back identical.
  again.replace(again.find("WDT 0 0 0\n"), 10, "WDT 0 0 1\n");
  EXPECT_EQ(f.SavedText(), again);
}

TEST_F(Dravik06Test, SystemClockOfEverySourceAndDivider) {
  struct Row {
    int source, divider;
    double hz;
  };
  // The divider index is a power of two: index 3 divides by 8, so 16 MHz becomes 2 MHz and 125 kHz
  // becomes 15625 Hz. The last three rows hold out-of-range values: dividers -1 and 4 divide by
  // one, and source 7 counts as the ring oscillator.
  const Row rows[] = {{0, 0, 16e6}, {0, 1, 8e6},     {0, 2, 4e6},      {0, 3, 2e6},  {1, 0, 125000.0},
                      {1, 1, 62500}, {1, 2, 31250.0}, {1, 3, 15625.0}, {0, -1, 16e6}, {0, 4, 16e6}, {7, 3, 15625.0}};
  for (const Row& r : rows) {
    d().clockSource = r.source;
    d().clockDivider = r.divider;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), r.hz) << r.source << " " << r.divider;
  }
}

TEST_F(Dravik06Test, RecordsWithTheirRules) {
  // The text mixes lower-case record names, repeated records, indexes past the last timer or
  // buzzer and values out of range. The load must still succeed, with each odd value handled on
  // its own and not failing the whole file.
  WriteWorkFile(
      "clk 5 7\n"
      "TMR1 1 1 2 4.0 1 30.0\nTMR1 0 0 1 9.0 0 50.0\nTMR7 1 1 2 3.0 1 20.0\nTMR2 1 0 9 2.0 0 50.0\n"
      "BUZ2 1 100.0\nBUZ1 1 2500.0\n"
      "ADC 1 1 1 12 9\n"
      "Touch 01 A5 1FF zz 7\n"
      "uart 1 1 0 1 19200.0 2 7 2\n"
      "FRC 1 0\nFRC 0 1\n"
      "PCI 511 -1\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clockSource, 1);   // any other source is the ring oscillator
  EXPECT_EQ(d().clockDivider, 0);  // an unknown divider divides by one
  EXPECT_FALSE(d().timers[1].use);  // the later line wins
  EXPECT_EQ(d().timers[1].mode, 1);
  EXPECT_DOUBLE_EQ(d().timers[1].periodMs, 9.0);
  EXPECT_FALSE(d().timers[0].use);  // index 7 is skipped
  EXPECT_EQ(d().timers[2].mode, 0);  // no such mode
  // BUZ2 names no existing buzzer, so its line must not spill into buzzer 0.
  EXPECT_FALSE(d().buzzers[0].buzUse);
  EXPECT_TRUE(d().buzzers[1].buzUse);
  EXPECT_DOUBLE_EQ(d().buzzers[1].buzFrequencyHz, 2500.0);
  EXPECT_TRUE(d().adc.rightAlign);
  // Trigger 12 and sampling 9 are outside their option lists and fall back to the defaults, which
  // are 0 and 2 in the ADC record of a fresh device.
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 2);
  // Touch values are read as hex and keep their low byte, so 1FF gives 0xFF. The unreadable "zz"
  // gives 0 but still takes up its position, which is why 7 lands in register 4.
  const uint8_t expected[] = {0x01, 0xA5, 0xFF, 0x00, 0x07};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(d().touchRegisters[i], expected[i]) << i;
  for (int i = 5; i < 64; ++i) EXPECT_EQ(d().touchRegisters[i], 0) << i;
  EXPECT_TRUE(d().uart.use);
  EXPECT_TRUE(d().uart.sync);
  EXPECT_EQ(d().uart.parity, 2);
  EXPECT_EQ(d().uart.dataBits, 7);
  EXPECT_FALSE(d().frcUse);
  EXPECT_TRUE(d().frcInterrupt);
  // Masks are decimal in the file and keep their low eight bits: 511 is 0x1FF and becomes 0xFF,
  // and -1 has all bits set and becomes 0xFF too.
  EXPECT_EQ(d().pciMask[0], 0xFF);
  EXPECT_EQ(d().pciMask[1], 0xFF);

  // A file without the device's records keeps every setting; a touch line of more than 64
  // values keeps the first 64.
  std::string touch = "Touch";
  // The values count up from 1, so each register shows which position it was filled from. The last
  // six, 65 to 70, have no register to go to.
  for (int i = 0; i < 70; ++i) touch += Fmt(" %02X", i + 1);
  WriteWorkFile("B_isSingle 0\n" + touch + "\n");
  ASSERT_TRUE(d().LoadProject());
  // Still set from the first file, because the second one has no UART record and loading does not
  // reset what it does not mention.
  EXPECT_TRUE(d().uart.sync);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(d().touchRegisters[i], i + 1) << i;
}

// ---- Property groups and edits --------------------------------------------------------------

TEST_F(Dravik06Test, GroupsItemsAndThePinChangeItems) {
  f.Load();
  // Comparing complete name lists pins down the item order as well, so adding, renaming or moving
  // a property needs a matching change here.
  EXPECT_EQ(Names(f.Item({"System clock"})), (Lines{"Clock source", "Divider", "Sys. Freq. (MHz)"}));
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer",
                        "Free run counter", "I2C interface", "Timer/Capture/PWM", "UART interface",
                        "Watch-dog timer"}));
  EXPECT_EQ(Names(f.Item({"A/D convertor"})),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(f.Item({"A/D convertor", "Sampling Freq."})->GetOptions().size(), 6u);
  EXPECT_EQ(f.Item({"A/D convertor", "Sampling Freq."})->GetValue(), "fx/8");
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptions().back(), "Touch INT");
  EXPECT_EQ(Names(f.Item({"Buzzer"})), (Lines{"BUZ0", "BUZ1"}));
  EXPECT_EQ(Names(f.Item({"Buzzer", "BUZ1"})), (Lines{"Use or not", "Frequency (Hz)"}));
  EXPECT_EQ(Names(f.Item({"Free run counter"})), (Lines{"Use or not", "Interrupt"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM"})), (Lines{"Timer0", "Timer1", "Timer2"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"UART interface"})),
            (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
                   "Stop bit count"}));
  EXPECT_EQ(Names(f.Item({"Watch-dog timer"})), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(d().wdt.count, 1);  // raised when the group was built
  EXPECT_NE(f.SavedText().find("WDT 0 0 1\n"), std::string::npos);

  ASSERT_NE(PinGroup("P13"), nullptr);
  EXPECT_EQ(Names(PinGroup("P13")),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  ASSERT_NE(PinGroup("P25"), nullptr);
  // Pin change interrupts exist for ports 0 and 1, matching the two bytes of pciMask, so pins of
  // ports 2 and 3 must not offer the item.
  EXPECT_EQ(PinGroup("P25")->FindSubItem("Pin change INT."), nullptr);
  EXPECT_EQ(PinGroup("P37")->FindSubItem("Pin change INT."), nullptr);
  // The port digit picks the mask byte and the pin digit picks the bit: P13 sets bit 3 of
  // pciMask[1], which is 0x08. The group is looked up again before the second edit instead of
  // keeping a pointer across the first one.
  f.Edit(PinGroup("P13")->FindSubItem("Pin change INT."), "Enable");
  EXPECT_EQ(d().pciMask[1], 0x08);
  EXPECT_EQ(d().pciMask[0], 0);
  f.Edit(PinGroup("P13")->FindSubItem("Pin change INT."), "Disable");
  EXPECT_EQ(d().pciMask[1], 0);

  // The divider stays offered with the ring oscillator, which it divides too.
  f.Edit({"System clock", "Clock source"}, "Ring OSC 125KHz");
  f.Edit({"System clock", "Divider"}, "1/8");
  EXPECT_TRUE(f.Item({"System clock", "Divider"})->IsVisible());
  // 125 kHz divided by 8 is 15625 Hz, shown in MHz.
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "0.015625");
}

TEST(Dravik06Groups, PackageWithoutUartOrBuzzerPins) {
  // The pin list has no UART or buzzer functions. The two groups react differently: the UART group
  // is missing altogether, while the buzzer group stays but has no children.
  DeviceFixture f(std::make_unique<CDev_Dravik06>(), "Dravik06", "SOP", {"P00", "P01", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  ASSERT_NE(f.grid().FindProperty("Buzzer"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("Buzzer")->GetSubItemsCount(), 0);
}

TEST_F(Dravik06Test, EditsStoreWhatTheRulesSay) {
  f.Load();
  // One edit and the field it should end up in. The rows run in order on one device, so a row
  // starts from the values its predecessors left behind.
  struct Row {
    std::vector<std::string> path;
    std::string typed;
    std::function<double(CDev_Dravik06&)> field;
    double expected;
  };
  // Address bit 0 is cleared, turning 0x41 into 0x40. The watchdog field keeps the low byte and
  // then raises 0 to 1, so hex 100 first becomes 0x00 and ends as 1. At the default 10 kHz an SCLK
  // period is 800 clocks, and a duty of 99.875 % is 799 of them, the most that leaves a low phase.
  const Row rows[] = {
      {{"I2C interface", "Address 0 (even only)"}, "0x41", [](CDev_Dravik06& d) { return d.i2c.i2cAddress0; }, 0x40},
      {{"I2C interface", "Address 1 (even only)"}, "zz", [](CDev_Dravik06& d) { return d.i2c.i2cAddress1; }, 0},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", [](CDev_Dravik06& d) { return d.wdt.count; }, 0xFF},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0", [](CDev_Dravik06& d) { return d.wdt.count; }, 1},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "100", [](CDev_Dravik06& d) { return d.wdt.count; }, 1},
      // 150 % is stored as 100 %; the search then writes back the nearest duty it reaches.
      {{"I2C interface", "SCLK High duty (%)"}, "150", [](CDev_Dravik06& d) { return d.i2c.i2cHighDuty; }, 99.875},
      // -5 ms becomes 1e-8 ms, which the search raises to the shortest period, 4 / fx.
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "-5", [](CDev_Dravik06& d) { return d.timers[1].periodMs; },
       0.0005},
      // 0 Hz is a period of about 1e11 ms, lowered to the longest, 2^27 / fx.
      {{"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"}, "0",
       [](CDev_Dravik06& d) { return d.timers[2].periodMs; }, 16777.216},
      {{"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"}, "abc",
       [](CDev_Dravik06& d) { return d.timers[2].periodMs; }, 16777.216},
      {{"Buzzer", "BUZ0", "Frequency (Hz)"}, "2000", [](CDev_Dravik06& d) { return d.buzzers[0].buzFrequencyHz; },
       8e6 / (2 * 32 * 63)},
      {{"Buzzer", "BUZ0", "Frequency (Hz)"}, "x", [](CDev_Dravik06& d) { return d.buzzers[0].buzFrequencyHz; },
       8e6 / (2 * 32 * 63)},
  };
  // Walks from the top-level group down the path. The loop stops at the first name it cannot find,
  // and the assertion below then reports the row instead of a null item being edited.
  for (const Row& r : rows) {
    CGridProperty* item = f.grid().FindProperty(r.path[0]);
    for (size_t k = 1; item && k < r.path.size(); ++k) item = item->FindSubItem(r.path[k]);
    ASSERT_NE(item, nullptr) << r.path.back();
    f.Edit(item, r.typed);
    EXPECT_NEAR(r.field(d()), r.expected, 1e-9) << r.path.back() << " = " << r.typed;
  }
  // The PWM duty is cut to 0..100 and then found again on the counts.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "-3");
  EXPECT_EQ(d().timers[0].dutyCount, 3);  // the shortest duty count
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"})->IsVisible());
  // In slave mode the addresses show; in master mode frequency and duty.
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  // Changing the mode swaps which of the two item sets is visible, so the checks before and after
  // this edit are mirror images.
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Dravik06Test, SearchResultsAtEightMegahertz) {
  const double fx = 8e6;
  struct Scl {
    double hz, duty, outHz;
    int low, high;
    double outDuty;
  };
  // The results fit a low phase of 4 * low + 1 clocks and a high phase of 4 * high + 3. For 10 kHz
  // that is 397 + 403 = 800 clocks of 8 MHz, and 403 / 800 gives the 50.375 % written back.
  for (const Scl& r : {Scl{10000, 50, 10000, 99, 100, 50.375}, Scl{100000, 50, 100000, 9, 10, 53.75},
                       Scl{400000, 30, 400000, 3, 1, 35.0}}) {
    d().i2c.i2cSclFrequency = r.hz;
    d().i2c.i2cHighDuty = r.duty;
    // The search overwrites its own inputs with what it reached. Feeding those back must give the
    // same counts, or settings would drift at each refresh.
    for (int pass = 0; pass < 2; ++pass) {  // the second run finds the same
      d().BestFitScl(fx);
      EXPECT_DOUBLE_EQ(d().i2c.i2cSclFrequency, r.outHz);
      EXPECT_EQ(d().i2c.i2cLowCount, r.low) << r.hz;
      EXPECT_EQ(d().i2c.i2cHighCount, r.high) << r.hz;
      EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, r.outDuty);
    }
  }

  // A dutyCount of -1 marks a row whose duty is not checked, because its mode is not PWM.
  struct Tmr {
    int mode;
    double ms, duty;
    int prescaler, count, dutyCount;
    double outMs, outDuty;
  };
  // Counts are stored less one. 1 ms is 8000 clocks, which several prescalers hit exactly: timer
  // and capture mode take the largest, 64 at index 4, giving 125 counts and 124 stored. PWM takes
  // the smallest, giving 7999 and the finest duty steps; half of 8000 is 4000, stored as 3999. The
  // two extreme inputs end at 4 clocks and at 2048 * 65536 clocks.
  const Tmr timers[] = {
      {0, 1.0, 50, 4, 124, -1, 1.0, 50},
      {2, 1.0, 50, 0, 7999, 3999, 1.0, 50.0},
      {2, 0.05, 20, 0, 399, 79, 0.05, 20.0},
      {0, 9.99999993922529e-9, 50, 0, 3, -1, 0.0005, 50},
      {0, 1e11, 50, 7, 65535, -1, 16777.216, 50},
      {1, 1.0, 50, 4, 124, -1, 1.0, 50},
  };
  for (const Tmr& r : timers) {
    auto& t = d().timers[0];
    t.mode = r.mode;
    t.periodMs = r.ms;
    t.dutyPercent = r.duty;
    d().BestFitTimer(0, fx);
    EXPECT_EQ(t.prescalerIndex, r.prescaler) << r.ms;
    EXPECT_EQ(t.count, r.count) << r.ms;
    EXPECT_NEAR(t.periodMs, r.outMs, 1e-12) << r.ms;
    if (r.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, r.dutyCount);
      EXPECT_NEAR(t.dutyPercent, r.outDuty, 1e-9);
    }
  }
  // Six decimals hide a rounding error in the last bits, so a period that comes back from the
  // search slightly off still prints as the value that was typed.
  EXPECT_EQ(Fmt("%.6lf", 0.05 * (1 + 1e-15)), "0.050000");

  struct Baud {
    bool sync;
    double in;
    int value, ds;
    double out;
  };
  // Normal speed divides by 16 * (value + 1): 9600 baud takes 51, and 8e6 / 832 is 9615.38. Double
  // speed divides by 8 * (value + 1) and could reach the same rate with 103, so the tie goes to
  // normal speed. For 57600 it is used because 58823 is nearer than 55556. In sync mode 9600 is
  // out of reach, and the slowest rate, 8e6 / 512, is kept.
  for (const Baud& r : {Baud{false, 9600, 51, 0, 8e6 / 832}, Baud{false, 57600, 16, 1, 2 * 8e6 / 272},
                        Baud{true, 9600, 255, 0, 15625.0}}) {
    d().uart.sync = r.sync;
    d().uart.baud = r.in;
    d().BestFitBaud(fx);
    EXPECT_EQ(d().uart.baudValue, r.value) << r.in;
    EXPECT_EQ(d().uart.doubleSpeed, r.ds) << r.in;
    EXPECT_DOUBLE_EQ(d().uart.baud, r.out) << r.in;
  }
  EXPECT_EQ(Fmt("%.6lf", 8e6 / 832), "9615.384615");

  struct Buz {
    double in;
    int divider, count;
    const char* shown;
  };
  // The frequency is fx / (2 * divider * (count + 1)). For 2000 Hz the ideal is 62.5 steps, and 63
  // steps miss by 15.9 Hz against 16.1 Hz for 62, so the count is 62. Inputs of 0 and 1e9 land on
  // the slowest and fastest settings.
  for (const Buz& r : {Buz{2000, 32, 62, "1984.126984"}, Buz{0, 256, 255, "61.035156"},
                       Buz{4000, 32, 30, "4032.258065"}, Buz{1e9, 32, 0, "125000.000000"}}) {
    // Both buzzers must give the same result, which would expose a search that reads or writes the
    // wrong index.
    for (int n = 0; n < 2; ++n) {
      d().buzzers[n].buzFrequencyHz = r.in;
      d().BestFitBuzzer(fx, n);
      EXPECT_EQ(d().buzzers[n].buzPrescaler, r.divider) << r.in;
      EXPECT_EQ(d().buzzers[n].buzCount, r.count) << r.in;
      EXPECT_EQ(Fmt("%.6lf", d().buzzers[n].buzFrequencyHz), r.shown);
    }
  }
}

// The timer search looks only near each prescaler's ideal count; on every input (ties included,
// both orders, both bounds) it must choose what trying all 8 x 65533 candidates chooses.
TEST(Dravik06TimerSearch, FastSearchMatchesTheBruteForce) {
  const double clocks[] = {16e6, 8e6, 4e6, 2e6, 125000.0, 62500.0, 15625.0};
  // The fixed seed repeats the same random periods from run to run, so a failing case can be
  // reproduced with the same standard library.
  std::mt19937 rng(606);
  std::uniform_real_distribution<double> expo(-7, 3);
  for (double fx : clocks) {
    // The first five periods lie below, at and above the limits: 4 clocks is the shortest period,
    // and 134217728 clocks, 2048 * 65536, is the longest.
    std::vector<double> periods = {-1, 0, 4 / fx * 1000, 134217728 / fx * 1000, 1e11, 1.0, 0.05, 10.0, 33.3333};
    // Exact candidate values (ties between prescalers) and points halfway between two counts.
    for (int p : {1, 4, 8, 16, 64, 256, 1024, 2048}) {
      for (int n : {4, 5, 100, 1000, 65535, 65536}) {
        periods.push_back((p / fx) * n * 1000);
        periods.push_back((p / fx) * (n + 0.5) * 1000);
      }
    }
    // The exponent is drawn evenly, so the periods spread over ten decades from 1e-7 to 1000 ms
    // instead of crowding near the top.
    for (int i = 0; i < 20; ++i) periods.push_back(std::pow(10.0, expo(rng)));
    for (double ms : periods) {
      for (bool pwm : {false, true}) {
        // The limits 4 and 65536 are real clock counts, not register values, which are one lower.
        // The pwm flag turns the preference between prescalers that reach the same period, so both
        // settings are needed to cover ties.
        const auto a = common::FitClock(fx, ms, common::kEightStepPrescalers, pwm, 4, 65536,
                                        common::CandidateOrder::QuotientFirst);
        const auto b = common::FitClockBrute(fx, ms, common::kEightStepPrescalers, pwm, 4, 65536,
                                             common::CandidateOrder::QuotientFirst);
        // Index and counts are both compared because different pairs can give the same period: 64
        // * 125 and 16 * 500 are both 8000 clocks.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << pwm;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms << " " << pwm;
        // Compared without a tolerance on purpose: both searches have to compute the period in the
        // same way, down to the last bit.
        ASSERT_EQ(a.periodMs, b.periodMs);
        // The duty search depends on the counts just found, so it is run for each period, with
        // both ends of the range and values close to them.
        for (double duty : {0.0, 0.1, 12.5, 50.0, 99.99, 100.0}) {
          const auto x = common::FitDuty(a.counts, duty);
          const auto y = common::FitDutyBrute(a.counts, duty);
          ASSERT_EQ(x.dutyCount, y.dutyCount) << a.counts << " " << duty;
        }
      }
    }
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Dravik06Test, DefaultsWritePortAndClockOnly) {
  f.Load();
  const std::string decl = f.Text(SECTION_DECLARATIONS);
  EXPECT_NE(decl.find("void port_init();"), std::string::npos);
  EXPECT_NE(decl.find("void clock_init();"), std::string::npos);
  // Peripherals that are not in use must leave no trace, not even a prototype.
  EXPECT_EQ(decl.find("ADC_init"), std::string::npos);
  EXPECT_EQ(decl.find("Timer0_init"), std::string::npos);
  // 8 MHz from the RC oscillator is the default clock, so no register is written and a comment
  // stands in for the assignment.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}));
  const Lines port = f.Body("void port_init()");
  EXPECT_EQ(port.front(), C("initialize ports"));
  // The function lines close the body when no pin change interrupt is enabled. PSR1 and PSR2 are
  // expected as commented-out lines with question marks in place of a value.
  const Lines tail(port.end() - 4, port.end());
  EXPECT_EQ(tail, (Lines{C("Set port function"), L("PSR0 = 0x00;", "AN7 ~ AN0"),
                         L("//PSR1 = 0x??;", "USART, I2C port selection"),
                         L("//PSR2 = 0x??;", "PWM0, PWM1 port selection")}));
  EXPECT_TRUE(Contains(port, L("P3   = 0x00;", "port initial value")));
  EXPECT_FALSE(Contains(port, L("P4IO = 0xFF;", "direction")));
}

TEST_F(Dravik06Test, ClockLines) {
  struct Row {
    int source, divider;
    Lines body;
  };
  // The mask 0x9e clears bits 0, 5 and 6 and keeps the rest. The divider index goes into bits 5
  // and 6 and the ring oscillator sets bit 0, so source 1 with divider 3 gives 0x60 | 0x01 = 0x61.
  const Row rows[] = {
      {0, 0, {C("internal RC clock (16.000000MHz)"), L("SCCR = (SCCR & 0x9e) | 0x00;", "clock changed")}},
      {0, 3, {C("internal RC clock (2.000000MHz)"), L("SCCR = (SCCR & 0x9e) | 0x60;", "clock changed")}},
      {1, 3, {C("Ring OSC. (0.015625MHz)"), L("SCCR = (SCCR & 0x9e) | 0x61;", "clock changed")}},
      {1, 1, {C("Ring OSC. (0.062500MHz)"), L("SCCR = (SCCR & 0x9e) | 0x21;", "clock changed")}},
  };
  f.Load();
  for (const Row& r : rows) {
    d().clockSource = r.source;
    d().clockDivider = r.divider;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), r.body) << r.source << " " << r.divider;
  }
}

TEST(Dravik06Ports, DirectionsAnalogInputsAndPinChange) {
  // P00..P07 inputs with AN0 and AN3 selected, P1 complete, no port 2 or 3 pins at all.
  std::vector<std::string> pins;
  // Pins are numbered from 1 in list order, so P00 to P07 are pins 1 to 8 and P10 is pin 9.
  // Function 0 is the port name and function 1 the analog input.
  for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P0%d/AN%d", b, b));
  for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P1%d", b));
  DeviceFixture f(std::make_unique<CDev_Dravik06>(), "Dravik06", "SOP", pins);
  auto& d = static_cast<CDev_Dravik06&>(f.dev());
  for (int pin = 1; pin <= 8; ++pin) d.GetPin(pin)->direction = 0;
  d.GetPin(1)->selectedFunction = 1;
  d.GetPin(4)->selectedFunction = 1;
  // Pin 10 is P11, so the pullup shows up as bit 1, 0x02.
  d.GetPin(10)->pullUp = true;
  d.pciMask[1] = 0x08;
  f.Load();
  const Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P0IO = 0x00;", "direction")));
  EXPECT_TRUE(Contains(port, L("P1PU = 0x02;", "pullup")));
  // Port 3 has no pins in this package, yet its registers are still written, with the direction
  // bits left at 1.
  EXPECT_TRUE(Contains(port, L("P3IO = 0xFF;", "direction")));
  EXPECT_TRUE(Contains(port, L("P3DB = 0x00;", "debounce")));
  // AN0 and AN3 set bits 0 and 3, which makes 0x09.
  EXPECT_TRUE(Contains(port, L("PSR0 = 0x09;", "AN7 ~ AN0")));
  const Lines tail(port.end() - 4, port.end());
  // The interrupt block follows the function lines after a blank line, and port 1 uses bit 1 of
  // IE. Port 0 has an empty mask, so it gets neither the block nor a handler.
  EXPECT_EQ(tail, (Lines{"", C("Set pin change interrupt 1"), L("PCI1 = 0x08;", "enable PCI1 port"),
                         L("IE |= 0x02;", "enable PCI interrupt 1")}));
  EXPECT_FALSE(Contains(port, C("Set pin change interrupt 0")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_PCI1() interrupt 1"));
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_PCI0() interrupt 0"));
}

TEST_F(Dravik06Test, AdcBuzzerAndFreeRunCounter) {
  d().adc.use = d().adc.interrupt = d().adc.rightAlign = true;
  d().adc.trigger = 5;  // Timer0 INT
  d().adc.sampling = 2;
  d().buzzers[0] = {true, 2000.0, 0, 0};
  d().buzzers[1] = {true, 4000.0, 0, 0};
  d().frcUse = d().frcInterrupt = true;
  f.Load();
  // The enable bit follows the interrupt number: in IE1 it is the number less 6. ADC is interrupt
  // 7 and bit 1 (0x02), the free run counter is 8 and bit 2 (0x04), and the I2C and UART tests
  // below fit the same pattern.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCM = 0x00;", "setting"),
                   L("ADCM2 = 0xCA;", "trigger source, alignment, frequency"),
                   L("IE1 |= 0x02;", "enable ADC interrupt")}));
  // Right-aligned results need no shift. With left alignment, tested further down, the read
  // function has to move the 12-bit value down by four, and bit 3 of ADCM2 is clear: 0xC2 instead
  // of 0xCA.
  EXPECT_FALSE(Contains(f.Body("unsigned int ADC_read()"), L("adcVal >>= 4;", "data alignment")));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{C("start A/D convertor"), L("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
                   L("ADCM |= 0x40;", "start ADC")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_ADC() interrupt 7"));
  // The comments show the frequency reached, not the one requested. 0x3E is the count 62 found for
  // 2000 Hz and 0x1E is 30 for 4000 Hz; a blank line separates the two buzzers.
  EXPECT_EQ(f.Body("void BUZ_init()"),
            (Lines{C("initialize Buzzer"), C("Buzzer0 Frequency (Hz) = 1984.126984"),
                   L("BUZCR0 = 0x00;", "clock source"), L("BUZDR0 = 0x3E;", "count value"), "",
                   C("Buzzer1 Frequency (Hz) = 4032.258065"), L("BUZCR1 = 0x00;", "clock source"),
                   L("BUZDR1 = 0x1E;", "count value")}));
  EXPECT_EQ(f.Body("void BUZ_OnOff(unsigned char index, unsigned char On)").size(), 3u);
  EXPECT_EQ(f.Body("void FreeRunCnt_init()"),
            (Lines{C("initialize Free run counter"), L("FCMR = 0xC0;", "enable & clear"),
                   L("IE1 |= 0x04;", "Enable Free run counter interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_FreeRunCnt() interrupt 8"));
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_TouchSync"), std::string::npos);
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_EEPROM"), std::string::npos);

  d().adc.rightAlign = false;
  d().buzzers[0].buzUse = false;
  d().buzzers[1].buzFrequencyHz = 0;  // the lowest: divider 256 → BUZCR 0x06
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void ADC_init()"), L("ADCM2 = 0xC2;", "trigger source, alignment, frequency")));
  const Lines read = f.Body("unsigned int ADC_read()");
  EXPECT_TRUE(Contains(read, L("adcVal >>= 4;", "data alignment")));
  EXPECT_EQ(read.back(), "\treturn\tadcVal;");
  // With buzzer 0 unused its lines disappear and no separating blank line remains in front of
  // buzzer 1.
  EXPECT_EQ(f.Body("void BUZ_init()"),
            (Lines{C("initialize Buzzer"), C("Buzzer1 Frequency (Hz) = 61.035156"), L("BUZCR1 = 0x06;", "clock source"),
                   L("BUZDR1 = 0xFF;", "count value")}));
}

TEST_F(Dravik06Test, I2cLinesAndPairWarning) {
  d().i2c.i2cUse = d().i2c.i2cInterrupt = d().i2c.i2cMaster = true;
  f.Load();
  // 0x63 and 0x64 are the counts 99 and 100 that the search finds for the default 10 kHz.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
                   C("High duty = 50.375000(%)"), L("I2CSCLLR = 0x63;", "low count"), L("I2CSCLHR = 0x64;", "high count"),
                   L("I2CMR = 0x5C;", "setting"), L("IE1 |= 0x08;", "Enable I2C interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_I2C() interrupt 9"));
  // The warning stays until both an SDA and an SCL function are selected on pins, and the refresh
  // below is what makes it go away.
  EXPECT_TRUE(Contains(f.Warnings(), "I2C : Select one pair of SDA/SCL"));
  Select("SDA");
  Select("SCL");
  d().i2c.i2cMaster = d().i2c.i2cInterrupt = false;
  d().i2c.i2cAddress0 = 0x40;
  f.Refresh();
  // Slave mode writes the two addresses in place of the SCL counts. I2CMR loses bits 2 and 4
  // against the first case because the interrupt and master settings were switched off together.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0x40;", "I2C address 0"),
                   L("I2CSAR1 = 0x00;", "I2C address 1"), L("I2CMR = 0x48;", "setting")}));
  EXPECT_FALSE(Contains(f.Warnings(), "I2C : Select one pair of SDA/SCL"));
}

TEST_F(Dravik06Test, TimerLines) {
  auto& t = d().timers[1];
  t.use = true;
  t.mode = 2;
  t.highFirst = true;
  f.Load();
  Select("PWM1");
  f.Refresh();
  Lines b = f.Body("void Timer1_init()");
  // The 16-bit counts are split into bytes: 0x1F3F is 7999 and 0x0F9F is 3999, the values for 1 ms
  // at 50 % duty. The line that clears the counter comes last, after period, duty and port are
  // set.
  EXPECT_EQ(b, (Lines{C("initialize Timer1"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                      C("    PWM duty = 50.000000%"), L("T1CR = 0xC2;", "PWM setting"),
                      L("PWM1PRL = 0x3F;", "period count Low"), L("PWM1PRH = 0x1F;", "period count High"),
                      L("PWM1DRL = 0x9F;", "duty count Low"), L("PWM1DRH = 0x0F;", "duty count High"),
                      L("T1CR1 = 0x03;", "port setting"), L("T1CR |= 0x01;", "clear counter")}));
  // Timer mode with the T1 pin instead: the port bit only.
  d().GetPin(d().FindPinByName("PWM1"))->selectedFunction = 0;
  Select("T1");
  t.mode = 0;
  f.Refresh();
  b = f.Body("void Timer1_init()");
  EXPECT_TRUE(Contains(b, L("T1CR1 = 0x02;", "port setting")));
  // In T1CR the prescaler index sits at bit 2 and the mode at bit 5, on top of 0x82. Index 4 adds
  // 0x10, so timer mode gives 0x92, capture 0xB2 and PWM 0xD2.
  EXPECT_TRUE(Contains(b, L("T1CR = 0x92;", "timer setting")));  // 1 ms: prescaler index 4
  EXPECT_TRUE(Contains(b, L("T1DRL = 0x7C;", "period count Low")));
  t.mode = 1;
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void Timer1_init()"), L("T1CR = 0xB2;", "capture setting")));
  EXPECT_TRUE(f.Warnings().empty());

  // PWM at prescaler index 4 (a period no smaller prescaler reaches).
  t.mode = 2;
  // 500 ms is 4,000,000 clocks. Prescaler 16 would need 250000 counts, beyond the 16-bit limit,
  // while 64 needs 62500, so index 4 is the first that fits.
  t.periodMs = 500.0;
  f.Refresh();
  EXPECT_EQ(t.prescalerIndex, 4);
  EXPECT_TRUE(Contains(f.Body("void Timer1_init()"), L("T1CR = 0xD2;", "PWM setting")));

  d().timers[2].use = d().timers[2].interrupt = true;
  f.Refresh();
  // In IE2 the bit is the interrupt number less 12: Timer2 is 14 and bit 2, the watchdog is 15 and
  // bit 3, and the basic interval timer is 16 and bit 4.
  EXPECT_TRUE(Contains(f.Body("void Timer2_init()"), L("IE2 |= 0x04;", "Enable Timer2 interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer2() interrupt 14"));
}

TEST_F(Dravik06Test, UartLinesAndPinWarnings) {
  d().uart.use = d().uart.rxInterrupt = d().uart.txInterrupt = true;
  f.Load();
  // The comment shows the rate reached, 9615, because 0x33 is the count 51 found for 9600 baud.
  // The one enable line covers both interrupts: 10 and 11 are bits 4 and 5, together 0x30.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART : ASync. 9615bps N 8 1"), L("UCTRL2 = 0x02;", "activate UART"),
                   L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"), L("UCTRL2 |= 0xEC;", "interrupt, speed"),
                   L("//UCTRL2 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL3 = 0x00;", "stop bit"), L("UBAUD = 0x33;", "baud rate"), "",
                   L("IE1 |= 0x30;", "enable UART interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USART_Rx() interrupt 10"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USART_Tx() interrupt 11"));
  EXPECT_TRUE(Contains(f.Warnings(), "UART : Select pin function as RxD"));
  EXPECT_TRUE(Contains(f.Warnings(), "UART : Select pin function as TxD"));
  // The read function's second line holds only the indentation.
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "\t", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   "\treturn\tdat;"}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USTAT & 0x80));", "wait"), L("UDATA = dat;", "write")}));

  Select("RxD");
  Select("TxD");
  d().uart.dataBits = 9;
  d().uart.parity = 1;
  d().uart.stopBits = 2;
  d().uart.rxInterrupt = d().uart.txInterrupt = false;
  f.Refresh();
  const Lines b = f.Body("void UART_init()");
  EXPECT_TRUE(Contains(b, L("UCTRL1 = 0x2E;", "Async/Sync, bit count, parity")));
  // Without the two interrupts the upper bits 0xE0 drop out of the 0xEC seen earlier.
  EXPECT_TRUE(Contains(b, L("UCTRL2 |= 0x0C;", "interrupt, speed")));
  EXPECT_TRUE(Contains(b, L("UCTRL3 = 0x04;", "stop bit")));
  // With nine data bits the generated code offers the ninth-bit lines as comments.
  EXPECT_TRUE(Contains(b, L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Contains(b, L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  // With both interrupts off, no enable line follows, so the baud rate ends the body.
  EXPECT_EQ(b.back(), L("UBAUD = 0x33;", "baud rate"));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Dravik06Test, WatchdogLines) {
  d().wdt.use = true;
  d().wdt.reset = true;
  f.Load();
  // The period is 0x01 because a count of 0 is raised to 1. The function ends by calling
  // WDT_clear, so the counter is cleared after it has been configured.
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"),
                                              L("WDTMR = 0xC0;", "setting"), "\tWDT_clear();"}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  d().wdt.reset = false;
  f.Refresh();
  const Lines b = f.Body("void WDT_init()");
  // Bit 6 selects the reset. Without it the watchdog raises its interrupt instead, so an enable
  // line now ends the body.
  EXPECT_TRUE(Contains(b, L("WDTMR = 0x80;", "setting")));
  EXPECT_EQ(b.back(), L("IE2 |= 0x08;", "Enable WDT interrupt"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 15"));

  d().bit = {true, true, 3};
  f.Refresh();
  EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x03;", "setting"),
                                              L("IE2 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 16"));
}

TEST_F(Dravik06Test, MainCallsInEmitterOrder) {
  d().adc.use = d().bit.use = d().frcUse = d().i2c.i2cUse = d().uart.use = d().wdt.use = true;
  d().buzzers[1].buzUse = true;
  for (auto& t : d().timers) t.use = true;
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  size_t at = 0;
  // Each search starts where the previous call was found, so a call placed too early is reported
  // as missing. The order is that of the list, with ports and clock set up before the peripherals.
  for (const char* call : {"port_init();", "clock_init();", "ADC_init();", "BIT_init();", "BUZ_init();",
                           "FreeRunCnt_init();", "I2C_init();", "Timer0_init();", "Timer1_init();", "Timer2_init();",
                           "UART_init();", "WDT_init();"}) {
    const size_t next = main.find(call, at);
    ASSERT_NE(next, std::string::npos) << call;
    at = next;
  }
  // Helper functions are for the user's own code to call. WDT_clear is already called from within
  // WDT_init.
  EXPECT_EQ(main.find("WDT_clear();"), std::string::npos);
  EXPECT_EQ(main.find("BUZ_OnOff"), std::string::npos);
}

// ---- Stability --------------------------------------------------------------------------------

TEST_F(Dravik06Test, RandomEditsKeepRefreshAndReopenStable) {
  // Many features are switched on at the start so that edits change generated code as well as
  // stored settings.
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 5.0;
  d().timers[0].use = true;
  d().timers[0].mode = 2;
  d().timers[2].use = true;
  d().buzzers[0].buzUse = true;
  d().buzzers[1] = {true, 3333.0, 0, 0};
  d().uart.use = true;
  d().adc.use = true;
  d().pciMask[0] = 0x11;
  f.Load();
  std::mt19937 rng(606);
  // The texts mix negative, hex, fractional, huge, empty and non-numeric input, since the edit
  // rules have to bring each of them to a storable value.
  const char* const texts[] = {"0", "1", "-3", "1FF", "0x55", "12.5", "1e9", "abc", "", "100", "0.001", "7", "2000"};
  for (int round = 0; round < 80; ++round) {
    // The items are collected again in each round, so no pointer from before an edit or a reopen
    // is used to pick the next one. Hidden items are collected too.
    std::vector<CGridProperty*> items;
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      if (!p->IsGroup()) items.push_back(p);
      for (int i = 0; i < p->GetSubItemsCount(); ++i) collect(p->GetSubItem(i));
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    CGridProperty* item = items[rng() % items.size()];
    // Items with options get a listed option three times out of four and raw text otherwise, so
    // text that matches no option is tried as well.
    std::string value = item->GetOptionCount() > 0 && rng() % 4 != 0
                            ? item->GetOptions()[rng() % item->GetOptions().size()]
                            : texts[rng() % std::size(texts)];
    f.Edit(item, value);
    // Checks run after every sixth edit, so effects of several edits can build up before the state
    // is compared.
    if (round % 6 != 5) continue;
    const std::string before = f.AllText();
    const std::string saved = f.SavedText();
    f.Refresh();
    // A refresh runs the searches again on values they wrote themselves, so the generated text
    // must not move.
    ASSERT_EQ(f.AllText(), before) << item->GetName() << " = " << value;
    Reopen();
    // After reopening, values come from the file's rounded decimals. The searches must still
    // settle on the same counts, and saving again must give the same file.
    ASSERT_EQ(f.AllText(), before) << item->GetName() << " = " << value;
    ASSERT_EQ(f.SavedText(), saved);
  }
}

}  // namespace
