/*
 * Checks the Hastel01 device from its project records through the property grid to the C source it
 * generates. A test sets device fields, edits grid items or writes a work file, lets a refresh run
 * the clock, baud and count searches, then compares stored fields, shown values, warnings and
 * exact lines of generated functions. The searches write the achieved period, rate or duty back
 * over the request, so many expectations are those achieved values, and repeated refreshes must
 * not move them. Each TEST_F starts with a new device, while within one test the edits accumulate
 * and their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <regex>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/hastel_jorval/Hastel01.h"
#include "platform/Text.h"
#include "tests/devices/HastelJorvalPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an expected generated line: tab, statement padded to 16 columns, tab, comment. "ADCM =
// 0x20;" has 12 characters and gets four spaces, while "SYSCON_AR = 0x00;" has 17 and is printed
// whole without padding. The body comparisons are exact, so a change of this layout affects nearly
// all generated-code tests at once.
std::string L(const std::string& stmt, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", stmt.c_str(), comment.c_str());
}
// The counterpart of L for a line that holds only a comment.
std::string C(const std::string& comment) { return "\t// " + comment; }

std::vector<std::string> HastelPins() { return SampleLibraryPins("dev_Hastel01", "Hastel01"); }

// Wraps a DeviceFixture around one CDev_Hastel01. Tests reach the typed device through dev() to
// set fields directly, and go through f when the grid, the work file or the generated sections are
// involved.
class Hastel01Test : public ::testing::Test {
 protected:
  Hastel01Test() : f(std::make_unique<CDev_Hastel01>(), "Hastel01", "SOP", HastelPins()) {}
  // The downcast is valid because the constructor hands f exactly a CDev_Hastel01.
  CDev_Hastel01& dev() { return static_cast<CDev_Hastel01&>(f.dev()); }
  // The stream is a temporary, so the file is flushed and closed when the statement ends, before a
  // following LoadProject opens it. Earlier content is replaced.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects function `name` on the last pin that carries it.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A failed ASSERT here returns from this helper only; the calling test goes on and fails again
    // on its own expectations.
    ASSERT_GE(pin, 1) << name;
    // The search loop has no limit of its own. It depends on the pin that FindPinByName returned
    // listing `name` among its functions.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Selects function `name` on the pin whose port name is `port`.
  void SelectOn(const char* port, const char* name) {
    int pin = dev().FindPinByName(port);
    ASSERT_GE(pin, 1) << port;
    // Looks at function indices 0 to 9. A name the pin does not offer leaves the previous
    // selection in place and reports nothing here, so a misspelt name shows up only as a wrong
    // register value in the caller.
    for (int k = 0; k < 10; ++k)
      if (dev().GetPinFunctionName(NameIndex(k), pin) == name) dev().GetPin(pin)->selectedFunction = k;
  }
  // Searches for the whole line, padding and comment included, wherever it stands in the function.
  // Tests that care about order compare the complete body instead.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  // The two iterators come from separate calls, so Warnings() has to return the same container
  // both times.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Reads the interrupt section directly. sourceSections is not a member of this fixture, so what
  // it holds is the result of the latest generation.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  const std::string Tmr(int n) { return Fmt("Timer%d", n); }
  // Owns the device that dev() refers to, so references taken from dev() are good for the length
  // of the test.
  DeviceFixture f;
};

// ---- Settings and records ---------------------------------------------------------------------

TEST_F(Hastel01Test, NewObjectDefaultsAndSavedRecords) {
  // With the internal RC selected the clock follows ircFreqIndex, and the default index 7 is 16
  // MHz.
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  EXPECT_EQ(dev().vectors.size(), 16u);
  dev().clockSource = 1;
  dev().extFreqHz = 12000000.0;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 12000000.0);
  dev().clockSource = 0;
  dev().extFreqHz = 8000000.0;
  dev().ircFreqIndex = 9;  // set directly, not read from a file
  // An index outside 0..7 set in memory yields the 8 MHz just stored in extFreqHz. The file reader
  // treats the same 9 differently: it replaces it with 7, as the record test below checks.
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8000000.0);
  dev().ircFreqIndex = 7;

  // The project has not been loaded here, so the text shows the values of a newly constructed
  // object. The index was put back to 7 first so that the CLK record is predictable.
  std::string saved = f.SavedText();
  std::string device = "CLK 0 7 8000000.000000\n";
  std::string records = "ADC 0 0 0 0 1 0\nBIT 0 0 0.000000\n";
  for (int n = 0; n < 13; ++n) records += Fmt("EXTINT%d 0 0 0\n", n);
  records += "I2C 0 0 0 1 0 0 50.000000 10000.000000\n";
  records += "TMR0 0 0 0 0 0 1.000000 0 0 50.000000 0.000000 0.000000\n";
  records += "TMR1 0 0 1 0 0 1.000000 0 1 50.000000 0.000000 0.000000\n";
  records += "TMR2 0 0 1 0 0 1.000000 0 1 50.000000 0.000000 0.000000\n";
  records += "UART 0 0 0 0 9600.000000 0 8 1\n";
  // The four generic records share one shape: twelve integers followed by six reals. The first two
  // integers are the use and interrupt flags and the other ten fill values[], which is why
  // values[0] is the third number of a line.
  const std::string zeros = " 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000\n";
  for (const char* tag : {"Comp", "LVI", "CRC", "WDT"}) records += tag + zeros;
  EXPECT_NE(saved.find(device), std::string::npos) << saved;
  // Stops before the subtraction below. If the saved text were shorter than the expected records,
  // the unsigned difference would wrap and substr would throw instead of giving a readable
  // failure.
  ASSERT_GE(saved.size(), records.size());
  // Compares the tail of the text, so the peripheral records must be the last thing saved, in
  // exactly this order and with nothing after them. The CLK record is checked separately because
  // it stands before the port records.
  EXPECT_EQ(saved.substr(saved.size() - records.size()), records);
  EXPECT_LT(saved.find("CLK "), saved.find("PORT001"));
}

// Feeds out-of-range, repeated, short and unknown records through LoadProject. Values are repaired
// while reading: some are masked to the register width, some are clamped, and choices that do not
// exist fall back to a default. No refresh runs here, so the numbers are those of the reader and
// not of a search.
TEST_F(Hastel01Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 9 12000000.0\n"
      "adc 1 1 1 9 2 1\nADC 0 0 0 3 0 0\n"
      "I2C 1 1 1 0 21 35 20.0 50000.0\nI2C 0 0 1 1 17 4 150.0\n"
      "EXTINT13 1 1 1\nEXTINT11 1 0 2\nEXTINT2 1 1 7\n"
      "TMR3 1 1 1 1 1 5.0 9 1 10.0 0 0\n"
      "TMR0 1 0 0 2 5 2.0 300 1 20.0 0 0\n"
      "TMR1 1 1 1 1 2 3.0 70000 1 30.0 0.1 0.2\n"
      "TMR2 1\n"
      "UART 1 1 0 1 4800.0 7 12 3\n"
      "Comp 1 0 511 255 20 3 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "LVI 0 0 255 15 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "CRC 1 0 256 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "WDT 1 0 192 999 5 0 0 0 0 0 0 0 250.0 0 0 0 0 0\n");
  // Set before loading so that the short "TMR2 1" record can show that fields it does not contain
  // keep what the object already had.
  dev().timer[2].periodMs = 7.0;
  ASSERT_TRUE(dev().LoadProject());
  CDev_Hastel01& d = dev();
  EXPECT_EQ(d.ircFreqIndex, 7);  // outside 0..7: the 16 MHz default
  EXPECT_DOUBLE_EQ(d.GetSystemClock(), 16000000.0);
  EXPECT_TRUE(d.adc.use);           // the first ADC line wins, whatever its letter case
  EXPECT_EQ(d.adc.trigger, 0);      // 9 is no trigger
  EXPECT_EQ(d.adc.sampling, 2);
  EXPECT_FALSE(d.i2c.i2cUse);          // the last I2C line wins
  EXPECT_TRUE(d.i2c.sdaHold);
  EXPECT_EQ(d.i2c.i2cAddress0, 16);    // addresses are even
  EXPECT_EQ(d.i2c.i2cAddress1, 4);
  EXPECT_DOUBLE_EQ(d.i2c.i2cHighDuty, 100.0);
  EXPECT_DOUBLE_EQ(d.i2c.i2cSclFrequency, 50000.0);  // the short line keeps the first one's frequency
  EXPECT_TRUE(d.extInt[11].use);
  EXPECT_FALSE(d.extInt[11].interrupt);
  EXPECT_EQ(d.extInt[11].detection, 2);
  EXPECT_EQ(d.extInt[2].detection, 0);  // 7 is no edge
  EXPECT_FALSE(d.extInt[12].use);  // EXTINT13 changes nothing
  EXPECT_EQ(d.timer[0].inputSource, 0);  // Timer0 offers clock and external only
  EXPECT_EQ(d.timer[0].function, 0);    // outside the list: Timer
  // 300 is 0x12C, so the low eight bits leave 44. Timer1 below has a 16-bit register and 70000
  // becomes 4464.
  EXPECT_EQ(d.timer[0].tdr, 300 & 0xFF);
  EXPECT_EQ(d.timer[1].inputSource, 0);  // a PWM never counts its external input
  EXPECT_EQ(d.timer[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d.timer[1].matchMs[1], 0.2);
  EXPECT_TRUE(d.timer[2].use);      // a short line changes only what it holds
  EXPECT_DOUBLE_EQ(d.timer[2].periodMs, 7.0);
  EXPECT_TRUE(d.uart.sync);
  EXPECT_EQ(d.uart.parity, 0);
  EXPECT_EQ(d.uart.dataBits, 8);
  EXPECT_EQ(d.uart.stopBits, 1);
  // 511 is 0x1FF and is cut to eight bits. The next value, 20, is 0x14 and keeps its low four
  // bits, giving 4.
  EXPECT_EQ(d.compSetting.values[0], 0xFF);
  EXPECT_EQ(d.compSetting.values[2], 4);   // CMPDBT keeps four bits
  EXPECT_EQ(d.compSetting.values[3], 3);
  // 255 without the reserved bits is 0xA7; the voltage code 7 in the low three bits is then
  // replaced by 0, which leaves 0xA0.
  EXPECT_EQ(d.lviSetting.values[0], 0xA0);  // reserved bits 6, 4, 3 cleared; voltage 7 is "Not use"
  EXPECT_EQ(d.crcSetting.values[0], 0);
  // 192 is 3 << 6, so it puts the missing clock choice 3 into the top two bits, where the clock
  // source is stored.
  EXPECT_EQ(d.wdtSetting.values[0], 0x00);  // clock source 3 reads as the HFO
  EXPECT_EQ(d.wdtSetting.values[1], 999 & 0xFF);
  EXPECT_EQ(d.wdtSetting.values[2], 0);     // action 5 reads as free run
  EXPECT_DOUBLE_EQ(d.wdtSetting.reals[0], 250.0);
}

TEST_F(Hastel01Test, ExternalClockFromAFileStaysWithinTheGridsRange) {
  // The lower limit is the float 0.4 widened to double, so the clamped clock is 400000.00596 Hz
  // and not 400000. The last line has a clock source that does not exist and falls back to the
  // internal RC at index 7.
  for (const auto& [text, hz] : {std::pair<const char*, double>{"CLK 1 7 20000000.0\n", 12000000.0},
                                 {"CLK 1 7 100.0\n", static_cast<double>(0.4f) * 1000000},
                                 {"CLK 5 7 4000000.0\n", 16000000.0}}) {
    WriteWorkFile(text);
    dev().LoadProject();
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), hz) << text;
    // The same device serves the three passes. Going back to the internal RC makes the next record
    // responsible for selecting Xin, rather than a value left from the pass before.
    dev().clockSource = 0;
  }
}

// ---- Property groups -------------------------------------------------------------------------

Lines Names(const CGridProperty* g) {
  // Collects the names in grid order, so comparing the result checks both which items exist and
  // how they are arranged.
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

TEST_F(Hastel01Test, GroupsAndItemsInOrder) {
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "I2C interface", "Timer/Capture/PWM", "UART interface", "Comparator", "LVI/LVR", "CRC",
                        "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. RC Freq.", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"), (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)",
                                       "Sampling Freq.", "Reference"}));
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  Lines eints;
  for (int n = 0; n < 13; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "EINT4"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                       "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)",
                                       "SDA hold time"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "Polarity", "PWM duty (%)", "C match (ms)", "D match (ms)", "One Shot/Repeat"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "Polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Function"})->GetOptions(),
            (Lines{"Timer", "Capture", "PWM", "Complementary PWM"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->GetOptions(),
            (Lines{"Clock", "External", "HFO(32MHz)"}));
  EXPECT_EQ(g("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate",
                                        "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Comparator"),
            (Lines{"Use or not", "Interrupt", "Power ref.", "Comp. ref.", "Internal ref.", "Comp. input",
                   "Comp. output", "Output High", "Hysteresis", "Output debounce", "Debounce clock", "INT. Trigger",
                   "PWM1 stop @", "Debounce count", "LDO bypass", "LDO control"}));
  EXPECT_EQ(g("LVI/LVR"), (Lines{"LVR", "LVI action", "LVI debounce", "LVI Volt", "Reset debounce", "Port debounce"}));
  EXPECT_EQ(g("CRC"), (Lines{"Use or not", "Interrupt"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "Clock source", "Period (ms)"}));
  EXPECT_EQ(f.Item({"LVI/LVR", "LVR"})->GetValue(), "ON");
  EXPECT_EQ(f.Item({"LVI/LVR", "LVI action"})->GetOptions(), (Lines{"Interrupt"}));
  // Items whose range is held by a spin control. They must refuse typed text, because otherwise a
  // value outside lo..hi could be entered past the spin limits.
  struct Spin {
    const char* group;
    const char* item;
    int lo, hi;
  };
  for (const Spin& s : {Spin{"UART interface", "Data bit count", 5, 9}, Spin{"UART interface", "Stop bit count", 1, 2},
                        Spin{"Comparator", "Debounce count", 0, 15}}) {
    CGridProperty* item = f.Item({s.group, s.item});
    EXPECT_TRUE(item->HasSpinControl()) << s.item;
    EXPECT_FALSE(item->IsAllowEdit()) << s.item;
    EXPECT_EQ(item->GetSpinMin(), s.lo);
    EXPECT_EQ(item->GetSpinMax(), s.hi);
  }
}

TEST(Hastel01Groups, OnlyThePackagesExternalInterruptsGetASubGroup) {
  // Uses its own fixture with six pins instead of the full package. An input gets a sub group when
  // a pin name carries it, so the gaps between 0, 2 and 12 must not be filled.
  DeviceFixture f(std::make_unique<CDev_Hastel01>(), "Hastel01", "SOP",
                  {"P00/EINT0", "P01/EINT2", "P02", "P03/EINT12", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT2", "EINT12"}));
}

TEST_F(Hastel01Test, ANewProjectsPwmStartsLowFirstAndAStoredPolarityIsKept) {
  f.Load();
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Polarity"})->GetValue(), "Low first");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Polarity"})->GetValue(), "Low first");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Polarity"}, "High first");
  // Fills the grid again from the device. The edited polarity has to come back from the stored
  // field; if the new-project default were applied on this path too, it would return to "Low
  // first".
  f.dev().LoadDeviceIntoGrid(&f.grid());
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Polarity"})->GetValue(), "High first");

  DeviceFixture g(std::make_unique<CDev_Hastel01>(), "Hastel01", "SOP", {"P00", "VDD", "VSS"});
  {
    // Binary mode keeps the line ends as written on platforms that translate them in text mode.
    std::ofstream out(g.workFile(), std::ios::binary);
    // The records agree in everything but the field before the duty, 1 for Timer1 and 0 for
    // Timer2. That field alone must decide polarityHigh, even where a new project would start with
    // "Low first".
    out << "TMR1 1 0 1 0 2 1.0 0 1 50.0 0 0\nTMR2 1 0 1 0 2 1.0 0 0 50.0 0 0\n";
  }
  g.Load();
  auto& dev = static_cast<CDev_Hastel01&>(g.dev());
  EXPECT_TRUE(dev.timer[1].polarityHigh);
  EXPECT_FALSE(dev.timer[2].polarityHigh);
  EXPECT_EQ(g.Item({"Timer/Capture/PWM", "Timer1", "Polarity"})->GetValue(), "High first");
  EXPECT_EQ(g.Item({"Timer/Capture/PWM", "Timer2", "Polarity"})->GetValue(), "Low first");
  // Reopening the saved project keeps the choice and the polarity bit.
  const std::string sections = g.AllText(), saved = g.SavedText();
  // The sections were copied into strings above because sourceSections is shared between fixtures:
  // loading h replaces what g generated.
  DeviceFixture h(std::make_unique<CDev_Hastel01>(), "Hastel01", "SOP", {"P00", "VDD", "VSS"});
  {
    std::ofstream out(h.workFile(), std::ios::binary);
    out << saved;
  }
  h.Load();
  EXPECT_EQ(h.AllText(), sections);
  EXPECT_EQ(h.Item({"Timer/Capture/PWM", "Timer1", "Polarity"})->GetValue(), "High first");
}

// ---- Searches --------------------------------------------------------------------------------

// The internal RC where it offers the frequency (Xin stops at 12 MHz), else Xin.
void SetClock(CDev_Hastel01& d, double fx) {
  // The position in this table is the ircFreqIndex. The exact comparison of doubles works because
  // callers pass the same whole numbers; 1 MHz, for example, is not listed and is therefore set up
  // as an external clock.
  const double rc[] = {16000.0, 32000.0, 64000.0, 128000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
  for (int i = 0; i < 8; ++i)
    if (rc[i] == fx) {
      d.clockSource = 0;
      d.ircFreqIndex = i;
      return;
    }
  d.clockSource = 1;
  d.extFreqHz = fx;
}

TEST_F(Hastel01Test, BasicIntervalTimerAndWatchdogSearches) {
  // One row is a pair of requests and what the searches make of them. The counters hold one less
  // than the number of counts, and the BIT code k stands for 2^(k+1) counts: p = 2 selects 128 and
  // k = 6 gives 128 counts, so 16384 ticks at 16 MHz are 1.024 ms.
  struct Case {
    double bitMs;
    int p, k;
    double bitAchieved;
    int wdtClock;
    double wdtMs;
    int wdtIndex, wdtCount;
    double wdtAchieved;
  };
  // Where several prescalers reach the same period, the later table entry wins. The lower watchdog
  // bound is 3 counts of prescaler 2 at 16 MHz, 0.375 us, and the upper one is 256 counts of 2048,
  // 32.768 ms.
  const Case cases[] = {
      {0.0, 3, 0, 0.002, 0, 0.0, 0, 2, 0.000375},           // both low bounds
      {1.0, 2, 6, 1.024, 2, 1000.0, 2, 121, 999.424},       // 1024 x 16 = 128 x 128; 4 x 244 = 8 x 122
      {1000.0, 0, 7, 65.536, 0, 1e9, 7, 255, 32.768},       // both high bounds
      {0.512, 2, 5, 0.512, 1, 100.0, 6, 24, 100.0},         // 4096 x 2 = 1024 x 8 = 128 x 64; 1024 x 25 last
      {1.0, 2, 6, 1.024, 2, 1e9, 7, 255, 536870.912},       // a long request on BIT overflows
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("BIT %g ms, WDT clock %d %g ms", c.bitMs, c.wdtClock, c.wdtMs));
    dev().bit.bitPeriodMs = c.bitMs;
    // The clock source occupies bits 7 and 6. The search fills bits 5 to 3 with the prescaler
    // index and must leave the clock bits as they are.
    dev().wdtSetting.values[0] = c.wdtClock << 6;
    dev().wdtSetting.reals[0] = c.wdtMs;
    // Runs the searches without a grid. The BIT period has to be settled before the watchdog is
    // searched: a watchdog clocked by BIT overflow counts achieved 1.024 ms steps, so 8 x 122
    // steps give 999.424 ms for a request of 1000 ms.
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().bit.bitPrescalerIndex, c.p);
    EXPECT_EQ(dev().bit.bitCountCode, c.k);
    EXPECT_NEAR(dev().bit.bitPeriodMs, c.bitAchieved, 1e-12);
    EXPECT_EQ(dev().wdtSetting.values[0], (c.wdtClock << 6) | (c.wdtIndex << 3));
    EXPECT_EQ(dev().wdtSetting.values[1], c.wdtCount);
    EXPECT_NEAR(dev().wdtSetting.reals[0], c.wdtAchieved, 1e-9);
  }
}

TEST_F(Hastel01Test, SclAndBaudSearches) {
  struct Scl {
    double hz, duty;
    int low, high;
    double achievedHz, achievedDuty;
  };
  // The SCL period is 4 x (low + high + 1) clocks and its high part 4 x high + 3. For 100 kHz that
  // is 160 clocks, so low + high = 39; a high count of 20 gives 83 / 160 = 51.875 %. With both
  // counts at 0 the period is 4 clocks, 3 of them high.
  const Scl scl[] = {
      {100000.0, 50.0, 19, 20, 100000.0, 51.875},
      {1.0, 50.0, 255, 255, 16e6 / 2044, (4 * 255 + 3) * 100.0 / 2044},  // low bound
      {1e9, 50.0, 0, 0, 4e6, 75.0},                                      // high bound: N = 0
      {100000.0, 10.0, 35, 4, 100000.0, 11.875},
  };
  for (const Scl& c : scl) {
    SCOPED_TRACE(Fmt("SCL %g Hz %g %%", c.hz, c.duty));
    dev().i2c.i2cSclFrequency = c.hz;
    dev().i2c.i2cHighDuty = c.duty;
    // The duty written back must find the same counts on every later refresh.
    for (int refresh = 0; refresh < 7; ++refresh) {
      dev().UpdatePropertyValues(nullptr);
      EXPECT_EQ(dev().i2c.i2cLowCount, c.low);
      EXPECT_EQ(dev().i2c.i2cHighCount, c.high);
      EXPECT_DOUBLE_EQ(dev().i2c.i2cSclFrequency, c.achievedHz);
      EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, c.achievedDuty);
    }
  }
  struct Baud {
    bool sync;
    double baud;
    int divider, doubleSpeed;
    double achieved;
  };
  // The asynchronous rate is fx / (16 x (divider + 1)), or fx / (8 x (divider + 1)) at double
  // speed. The synchronous rate is fx / (2 x (divider + 1)) with a divider of at least 1, so at 16
  // MHz it ranges from 31250 to 4000000.
  const Baud baud[] = {
      {false, 9600.0, 103, 0, 16e6 / (16.0 * 104)},  // double 207 and normal 103 tie: normal wins
      {false, 1e9, 0, 1, 2e6},                       // high bound: double speed
      {false, 1.0, 255, 0, 3906.25},                 // low bound
      {true, 9600.0, 255, 0, 31250.0},               // raised to fx / 512; double speed as left
      {true, 1e9, 1, 0, 4e6},
  };
  for (const Baud& c : baud) {
    // The rows share one UART object, so a row also starts with the doubleSpeed that the row
    // before it left behind.
    SCOPED_TRACE(Fmt("UART %s %g", c.sync ? "sync" : "async", c.baud));
    dev().uart.sync = c.sync;
    dev().uart.baudRate = c.baud;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(dev().uart.baudCount, c.divider);
    EXPECT_EQ(dev().uart.doubleSpeed, c.doubleSpeed);
    EXPECT_DOUBLE_EQ(dev().uart.baudRate, c.achieved);
  }
  // The synchronous search clears the last asynchronous double-speed choice: no record keeps
  // it, so a reopened project would generate the line without it.
  dev().uart.sync = false;
  // A rate this high can only be approached at double speed, which sets the flag that the
  // synchronous pass then has to clear.
  dev().uart.baudRate = 1e9;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().uart.doubleSpeed, 1);
  dev().uart.sync = true;
  dev().UpdatePropertyValues(nullptr);
  EXPECT_EQ(dev().uart.doubleSpeed, 0);
}

TEST_F(Hastel01Test, TimerSearches) {
  // Modes are 0 timer, 1 capture, 2 PWM and 3 complementary PWM; sources are 0 clock and 2 HFO.
  // The counts are register values, one less than the ticks, and a dutyCount of -1 marks a mode
  // whose duty count is not checked.
  struct Case {
    int timer, mode, source;
    double fx, periodMs, duty;
    int prescaler, count, dutyCount;
    double achievedMs, achievedDuty;
  };
  // A tie goes to the later prescaler in the timer's table. Timer0's table rises, so 8 x 125 beats
  // 4 x 250, while the 16-bit table falls, so 1 x 16000 wins there. Timer0's PWM has a fixed 256
  // counts and can choose only the prescaler: 32 x 256 ticks are 0.512 ms. A duty count stays at 3
  // or more and below the period count.
  const Case cases[] = {
      {0, 0, 0, 16e6, 1.0, 50, 4, 124, -1, 1.0, 50},              // 128 x 125
      {0, 0, 0, 16e6, 1e-9, 50, 0, 3, -1, 0.0005, 50},             // 2 x 4
      {0, 1, 0, 16e6, 1e9, 50, 6, 255, -1, 32.768, 50},            // 2048 x 256
      {0, 0, 0, 1e6, 1.0, 50, 2, 124, -1, 1.0, 50},                // 4 x 250 and 8 x 125 tie: 8 wins
      {0, 2, 0, 16e6, 1.0, 50, 3, 255, 127, 0.512, 50},            // 0.512 ms nearer than 2.048 ms
      {0, 2, 0, 16e6, 1.0, 0, 3, 255, 3, 0.512, 1.5625},           // duty below 4/256 keeps count 3
      {1, 0, 0, 16e6, 1.0, 50, 5, 15999, -1, 1.0, 50},             // the smallest prescaler wins the tie
      {1, 0, 0, 16e6, 1e-9, 50, 5, 3, -1, 0.00025, 50},
      {1, 1, 0, 16e6, 1e12, 50, 0, 65535, -1, 8388.608, 50},
      {1, 0, 2, 16e6, 1.0, 50, 6, 31999, -1, 1.0, 50},             // HFO: 32000 ticks
      {1, 0, 2, 16e6, 1e-9, 50, 6, 3, -1, 0.000125, 50},
      {1, 0, 2, 16e6, 1e9, 50, 6, 65535, -1, 2.048, 50},
      {1, 2, 2, 16e6, 1.0, 25, 6, 31999, 7999, 1.0, 25},
      {1, 3, 0, 16e6, 0.5, 100, 5, 7999, 7998, 0.5, 99.9875},       // duty 100 % takes the last count
      {2, 2, 0, 16e6, 10.0, 50, 3, 39999, 19999, 10.0, 50},
      {2, 0, 0, 16e6, 1.0, 50, 5, 15999, -1, 1.0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("Timer%d mode %d source %d %g ms %g %%", c.timer, c.mode, c.source, c.periodMs, c.duty));
    // A reference into the device, so the searches write their results straight into t.
    jorval::tmrStruct& t = dev().timer[c.timer];
    t.function = c.mode;
    t.inputSource = c.source;
    t.periodMs = c.periodMs;
    t.pwmDutyPercent = c.duty;
    // Must come before the refresh, because the same 1 ms is 16000 ticks at 16 MHz but only 1000
    // at 1 MHz.
    SetClock(dev(), c.fx);
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, c.prescaler);
    EXPECT_EQ(t.periodCount, c.count);
    if (c.dutyCount >= 0) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-12);
    EXPECT_NEAR(t.pwmDutyPercent, c.achievedDuty, 1e-9);
    // Keeps the first result and refreshes again. By now periodMs and the duty hold the achieved
    // values, and searching for those must return the same counts, or a project would drift each
    // time it is refreshed.
    int p = t.prescalerIndex, n = t.periodCount, d = t.dutyCount;
    dev().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescalerIndex, p);
    EXPECT_EQ(t.periodCount, n);
    EXPECT_EQ(t.dutyCount, d);
    // Clears the timer so that a row for Timer1 or Timer2 does not leave its settings behind for
    // later rows and refreshes.
    t = jorval::tmrStruct{};
  }
}

TEST_F(Hastel01Test, ExternalInputsTakeTheTdrAndComplementaryMatchesTheTick) {
  CDev_Hastel01& d = dev();
  // 0x1234 does not fit Timer0, which makes the width of its register visible in the count.
  for (int n = 0; n < 3; ++n) {
    d.timer[n].inputSource = 1;
    d.timer[n].tdr = 0x1234;
    d.timer[n].periodMs = 3.0;
  }
  d.UpdatePropertyValues(nullptr);
  // Index 7 is the external input and not a divider. The generated code shows the same number in
  // the prescaler field, for example in T0CR = 0x0F.
  EXPECT_EQ(d.timer[0].prescalerIndex, 7);
  EXPECT_EQ(d.timer[0].periodCount, 0x34);  // TDR of the 8-bit timer: eight bits
  EXPECT_EQ(d.timer[2].periodCount, 0x1234);
  EXPECT_DOUBLE_EQ(d.timer[1].periodMs, 3.0);  // no search: the period stays

  // Complementary PWM on the HFO: matches in 1/32 us ticks, clamped to 4 .. 65536 ticks.
  d.timer[1] = jorval::tmrStruct{};
  d.timer[1].function = 3;
  d.timer[1].inputSource = 2;
  // At 32 MHz 0.01 ms is 320 ticks, stored as 319. The 100 ms below would be 3200000 ticks and is
  // cut to 65536, which is 2.048 ms.
  d.timer[1].matchMs[0] = 0.01;
  d.timer[1].matchMs[1] = 100.0;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timer[1].matchCount[0], 319);
  EXPECT_DOUBLE_EQ(d.timer[1].matchMs[0], 0.01);
  EXPECT_EQ(d.timer[1].matchCount[1], 65535);
  EXPECT_DOUBLE_EQ(d.timer[1].matchMs[1], 2.048);
  d.timer[1].inputSource = 0;  // 16 MHz clock, prescaler 1 for 1 ms
  // Far below one tick, so the lower limit of 4 ticks applies: count 3, or 0.25 us at 16 MHz.
  d.timer[1].matchMs[0] = 1e-9;
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.timer[1].matchCount[0], 3);
  EXPECT_DOUBLE_EQ(d.timer[1].matchMs[0], 0.00025);
}

// The quick period search must pick the brute force's winner on every table of this device.
TEST(Hastel01Search, ClockSearchMatchesTheFullSweepOnEveryTable) {
  // A prescaler list with its permitted range of counts. For the HFO row the clock is fixed at 32
  // MHz and the clocks list below is not used.
  struct Table {
    std::vector<int> prescalers;
    int lo, hi;
    bool hfo;
  };
  const Table tables[] = {
      {{2, 4, 8, 32, 128, 512, 2048}, 4, 256, false},
      {{2048, 64, 8, 4, 2, 1}, 4, 65536, false},
      {{1}, 4, 65536, true},
      {{2, 4, 8, 128, 256, 512, 1024, 2048}, 3, 256, false},
  };
  // Besides plain RC and crystal values this holds the lowest accepted Xin, with its float
  // rounding, and 976.5625 Hz, the overflow rate of a BIT period of 1.024 ms.
  const double clocks[] = {16000.0, 128000.0, 2000000.0, 16000000.0, 400000.0059604645, 12000000.0, 976.5625};
  // The fixed seed makes the requests the same in each run, so a failure can be reproduced.
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> exponent(-6, 5);
  int checked = 0;
  for (const Table& t : tables) {
    for (double clock : clocks) {
      const double fx = t.hfo ? 32000000.0 : clock;
      // The rounds rotate through three kinds of request: a random period between 1e-6 and 1e5 ms,
      // an exact candidate, and a midpoint between two candidates. The random number is drawn in
      // all three cases, so the sequence does not depend on which kind is used.
      for (int k = 0; k < 24; ++k) {
        double ms = std::pow(10.0, exponent(rng));
        const int p = t.prescalers[k % t.prescalers.size()];
        // Exact candidates and midpoints between neighbours, where ties decide.
        if (k % 3 == 1) ms = static_cast<double>(p) * (t.lo + k * 37 % (t.hi - t.lo)) / fx * 1000;
        // Averages p x (lo + k) with a multiple of the first prescaler. In Timer0's table k = 2
        // gives 8 x 6 = 48 and 2 x 6 = 12 ticks, so the request is 30 ticks, equally far from
        // both.
        if (k % 3 == 2) ms = (static_cast<double>(p) * (t.lo + k) + t.prescalers[0] * (t.lo + k / 2 + 1.0)) / 2 / fx * 1000;
        common::ClockFit a = common::FitClock(fx, ms, t.prescalers, false, t.lo, t.hi);
        common::ClockFit b = common::FitClockBrute(fx, ms, t.prescalers, false, t.lo, t.hi);
        // Index and counts are compared, not the resulting period: two prescalers may give the
        // same period, and the quick search must also settle such ties as the full sweep does.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
        ++checked;
      }
      // The clock does not enter fx for the HFO, so further passes would only repeat the same one.
      if (t.hfo) break;
    }
  }
  // Guards against loops that compare nothing. Three tables with 7 clocks and the HFO with one, 24
  // requests each, make 528 comparisons.
  EXPECT_GT(checked, 250);
}

// ---- Edits and shown values -----------------------------------------------------------------

TEST_F(Hastel01Test, ClockEdits) {
  f.Load();
  EXPECT_TRUE(f.Item({"System clock", "Int. RC Freq."})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  // Only the frequency item belonging to the chosen source may be visible, so this edit must hide
  // one and show the other.
  f.Edit({"System clock", "Clock source"}, "Xin");
  EXPECT_FALSE(f.Item({"System clock", "Int. RC Freq."})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  struct Case {
    const char* text;
    double hz;
    const char* shown;
  };
  // The order of the cases matters: "fast" and "nan" must leave the 4 MHz entered just before
  // them. Numbers outside 0.4..12 MHz are clamped instead of refused.
  for (const Case& c : {Case{"20", 12000000.0, "12.000000"}, Case{"0.1", 400000.0059604645, "0.400000"},
                        Case{"4", 4000000.0, "4.000000"}, Case{"fast", 4000000.0, "4.000000"},
                        Case{"nan", 4000000.0, "4.000000"}}) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, c.text);
    EXPECT_DOUBLE_EQ(dev().extFreqHz, c.hz) << c.text;
    EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), c.shown);
  }
}

TEST_F(Hastel01Test, NumberEdits) {
  f.Load();
  struct Hex {
    const char* item;
    const char* text;
    int expected;
    const char* shown;
  };
  // The text is read as hexadecimal with or without 0x. 1FF is cut to eight bits and then made
  // even, giving 0xFE, which "zz" has to leave unchanged. The item must show the stored value
  // again and not the typed one.
  for (const Hex& h : {Hex{"Address 0 (even only)", "0x15", 0x14, "0x14"}, Hex{"Address 0 (even only)", "1FF", 0xFE, "0xFE"},
                       Hex{"Address 0 (even only)", "zz", 0xFE, "0xFE"}, Hex{"Address 1 (even only)", "33", 0x32, "0x32"}}) {
    f.Edit({"I2C interface", h.item}, h.text);
    // The character at position 8 of the item name is the address number, so it tells which field
    // to read.
    int got = h.item[8] == '0' ? dev().i2c.i2cAddress0 : dev().i2c.i2cAddress1;
    EXPECT_EQ(got, h.expected) << h.item << " " << h.text;
    EXPECT_EQ(f.Item({"I2C interface", h.item})->GetValue(), h.shown);
  }
  // 150 % is stored as 100 %; at 10 kHz (N = 399) the high count stops at 255.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "150");
  EXPECT_EQ(dev().i2c.i2cHighCount, 255);
  EXPECT_EQ(dev().i2c.i2cLowCount, 144);
  // The high part is 4 x 255 + 3 = 1023 of 1600 clocks.
  EXPECT_DOUBLE_EQ(dev().i2c.i2cHighDuty, 63.9375);
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "-5");
  EXPECT_DOUBLE_EQ(dev().timer[0].pwmDutyPercent, 0.0);  // Timer0 is no PWM: the duty is not searched
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"}, "150");
  // Timer2 is still in timer mode, so no duty search follows and the limited 100 % stays as
  // stored. In a PWM mode the search would lower it, since the duty count has to stay below the
  // period count.
  EXPECT_DOUBLE_EQ(dev().timer[2].pwmDutyPercent, 100.0);

  // Text that is not a number leaves the stored value alone.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "12.5");
  f.Edit({"UART interface", "Baudrate"}, "9600");
  f.Edit({"Watch-dog timer", "Period (ms)"}, "100");
  // Read back instead of written as 100, because the search has replaced the request with the
  // period it can reach.
  const double wdt = dev().wdtSetting.reals[0];
  for (const char* text : {"", "abc", "nan", "inf", "-"}) {
    f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, text);
    // The frequency item writes to periodMs as well, so bad text in it must leave the period alone
    // too.
    f.Edit({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"}, text);
    EXPECT_DOUBLE_EQ(dev().timer[2].periodMs, 12.5) << text;
    f.Edit({"UART interface", "Baudrate"}, text);
    EXPECT_DOUBLE_EQ(dev().uart.baudRate, 16e6 / (16.0 * 104)) << text;
    f.Edit({"Watch-dog timer", "Period (ms)"}, text);
    EXPECT_DOUBLE_EQ(dev().wdtSetting.reals[0], wdt) << text;
  }

  // A frequency of 0 stores the edit's stand-in, which the search clamps to the longest period.
  SetFrameHooks({[] {}, {}, {}});
  CGridProperty* freq = f.Item({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"});
  freq->SetValue("0");
  dev().OnPropertyChanged(freq);
  // The divisor is the float 1e-8 widened to double, which is why the comparison can be exact. The
  // period of about 1e11 ms is then limited to 2048 x 65536 ticks, or 8388.608 ms at 16 MHz.
  EXPECT_EQ(dev().timer[1].periodMs, 1000 / 9.99999993922529e-09);
  dev().UpdatePropertyValues(nullptr);
  EXPECT_DOUBLE_EQ(dev().timer[1].periodMs, 8388.608);
  dev().timer[0].periodMs = 0.0;  // from a file: the refresh's own stand-in
  dev().UpdatePropertyValues(nullptr);
  // The shortest period Timer0 can reach: 4 counts of prescaler 2, 8 ticks at 16 MHz.
  EXPECT_DOUBLE_EQ(dev().timer[0].periodMs, 0.0005);
}

TEST_F(Hastel01Test, TimerChoicesAndVisibility) {
  f.Load();
  // Looks the item up by name at each use, so the checks read the grid as it stands after the
  // latest edit.
  auto item = [&](int n, const char* name) { return f.Item({"Timer/Capture/PWM", Tmr(n), name}); };
  f.Edit(item(1, "input source"), "External");
  EXPECT_TRUE(item(1, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(item(1, "Period (ms)")->IsVisible());
  EXPECT_TRUE(item(1, "Polarity")->IsVisible());  // shown in timer mode
  // Changing the function has to repair the input source as well, in the device and in the shown
  // value. The next edit tries to choose External again in PWM mode and must be turned back to
  // Clock in the same way, whereas HFO is accepted.
  f.Edit(item(1, "Function"), "PWM");
  EXPECT_EQ(dev().timer[1].inputSource, 0);
  EXPECT_EQ(item(1, "input source")->GetValue(), "Clock");
  f.Edit(item(1, "input source"), "External");
  EXPECT_EQ(dev().timer[1].inputSource, 0);
  EXPECT_EQ(item(1, "input source")->GetValue(), "Clock");
  f.Edit(item(1, "input source"), "HFO(32MHz)");
  EXPECT_EQ(dev().timer[1].inputSource, 2);
  EXPECT_TRUE(item(1, "PWM duty (%)")->IsVisible());
  EXPECT_TRUE(item(1, "One Shot/Repeat")->IsVisible());
  EXPECT_FALSE(item(1, "C match (ms)")->IsVisible());
  f.Edit(item(1, "Function"), "Complementary PWM");
  EXPECT_TRUE(item(1, "C match (ms)")->IsVisible());
  EXPECT_TRUE(item(1, "D match (ms)")->IsVisible());
  f.Edit(item(1, "Function"), "Capture");
  EXPECT_FALSE(item(1, "Polarity")->IsVisible());
  EXPECT_FALSE(item(1, "One Shot/Repeat")->IsVisible());

  f.Edit(item(0, "input source"), "External");
  EXPECT_TRUE(item(0, "TDR (CDR)")->IsVisible());
  EXPECT_EQ(item(0, "TDR (CDR)")->GetValue(), "0x00");
  // Timer0 offers only Clock and External, so in PWM mode no choice is left and its input source
  // is disabled instead of being corrected after each edit. Returning to Timer must enable it
  // again.
  f.Edit(item(0, "Function"), "PWM");
  EXPECT_EQ(dev().timer[0].inputSource, 0);
  EXPECT_EQ(item(0, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(item(0, "input source")->IsEnabled());
  EXPECT_FALSE(item(0, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(item(0, "PWM duty (%)")->IsVisible());
  f.Edit(item(0, "Function"), "Timer");
  EXPECT_TRUE(item(0, "input source")->IsEnabled());

  f.Edit(item(2, "Function"), "PWM");
  f.Edit(item(2, "One Shot/Repeat"), "Repeat");
  // The one shot or repeat choice is kept in pwmMode, indexed by timer number, and not in the
  // timer's own struct.
  EXPECT_EQ(dev().pwmMode[2], 1);
  f.Edit({"I2C interface", "Mode"}, "Master");
  // The two addresses matter to a slave only, so master mode hides them; the SDA hold time serves
  // both modes.
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SDA hold time"})->IsVisible());
}

TEST_F(Hastel01Test, BitFieldEdits) {
  f.Load();
  // Several items share one stored byte, so an edit may change only its own bits. LVR OFF sets
  // 0x80, and the voltage chosen next adds 0x03 without losing it.
  f.Edit({"LVI/LVR", "LVR"}, "OFF");
  EXPECT_EQ(dev().lviSetting.values[0], 0x80);
  f.Edit({"LVI/LVR", "LVI Volt"}, "3.9V");
  f.Edit({"LVI/LVR", "Port debounce"}, "10us");
  f.Edit({"LVI/LVR", "Reset debounce"}, "40us");
  EXPECT_EQ(dev().lviSetting.values[0], 0x83);
  EXPECT_EQ(dev().lviSetting.values[1], 0x0B);
  f.Edit({"Comparator", "Comp. ref."}, "Int. 2.2V");
  f.Edit({"Comparator", "Hysteresis"}, "Enable");
  f.Edit({"Comparator", "INT. Trigger"}, "Both edge");
  f.Edit({"Comparator", "LDO bypass"}, "Enable");
  EXPECT_EQ(dev().compSetting.values[0], 0x20);
  EXPECT_EQ(dev().compSetting.values[1], 0x8C);
  EXPECT_EQ(dev().compSetting.values[3], 0x02);
  // Clearing one field must keep its neighbours: 0x8C loses 0x80 and the 0x0C of the interrupt
  // trigger remains.
  f.Edit({"Comparator", "Hysteresis"}, "Disable");
  EXPECT_EQ(dev().compSetting.values[1], 0x0C);
  f.Edit({"Watch-dog timer", "Clock source"}, "BIT overflow");
  // Masked to the clock bits, because the refresh after the edit writes a prescaler index into the
  // lower bits of the same byte.
  EXPECT_EQ(dev().wdtSetting.values[0] & 0xC0, 0x80);
  f.Edit({"CRC", "Interrupt"}, "Enable");
  EXPECT_EQ(dev().crcSetting.values[0], 0x40);
}

// ---- Generated code ---------------------------------------------------------------------------

TEST_F(Hastel01Test, DefaultsGenerateThePortClockAndLviFunctionsOnly) {
  f.Load();
  // The calls in the main section show which peripherals are active. Ports, clock and LVI are set
  // up without any choice by the user; the others must stay out until they are enabled.
  std::string main = f.Text(SECTION_MAIN);
  for (const char* call : {"port_init();", "clock_init();", "LVI_init();"})
    EXPECT_NE(main.find(call), std::string::npos) << call;
  for (const char* none : {"ADC_init", "BIT_init", "ExINT_init", "I2C_init", "Timer0_init", "UART_init", "COMP_init",
                           "CRC_init", "WDT_init"})
    EXPECT_EQ(main.find(none), std::string::npos) << none;
  Lines clock = f.Body("void clock_init()");
  // An ASSERT, since the lines below index the body and would read past its end if it were
  // shorter.
  ASSERT_EQ(clock.size(), 6u);
  EXPECT_EQ(clock[0], C("initialize operation clock"));
  // The access key is a placeholder: only the statement's form is fixed.
  EXPECT_TRUE(std::regex_match(clock[1], std::regex("\tSYSCON_AR = 0x[0-9A-F]{2};\t// Enable permission to access SCCR")))
      << clock[1];
  EXPECT_EQ(clock[2], "");
  EXPECT_EQ(clock[3], C("internal RC clock (16.0MHz)"));
  EXPECT_EQ(clock[4], L("OSCCR = 0x04;", "Set High freq. OSC"));
  EXPECT_EQ(clock[5], L("SYSCON_AR = 0x00;", "Disable permission"));
  EXPECT_EQ(f.Body("void LVI_init()"),
            (Lines{C("initialize LVI, LVR"), L("LVIR = 0x00;", "set LVI & LVR"), L("DBTSR = 0x00;", "set debounce")}));
}

TEST_F(Hastel01Test, ClockInitForEachSource) {
  f.Load();
  f.Edit({"System clock", "Int. RC Freq."}, "64KHz");
  Lines clock = f.Body("void clock_init()");
  // Skips the heading, the access line and the empty line, which do not depend on the source. The
  // rest also fixes an order: start the new oscillator, wait for the BIT flag, switch SCCR, and
  // only then stop the high oscillator, so the running clock is not taken away before the change.
  EXPECT_EQ(Lines(clock.begin() + 3, clock.end()),
            (Lines{C("internal RC clock (64.0KHz)"), L("OSCCR = 0x45;", "Set Low freq. OSC"),
                   L("BITCR = 0x0c;", "Set waiting time : 8ms@16MHz"),
                   L("while((BITCR & 0x80) == 0);", "IRC stabilizing time"),
                   L("SCCR = 0x42;", "Change to Low freq. IRC"), L("OSCCR &= ~0x04;", "Disable High freq. OSC"),
                   L("SYSCON_AR = 0x00;", "Disable permission")}));
  struct Case {
    const char* freq;
    const char* line;
  };
  for (const Case& c : {Case{"16KHz", "OSCCR = 0xC5;"}, Case{"128KHz", "OSCCR = 0x05;"}, Case{"2MHz", "OSCCR = 0x34;"},
                        Case{"8MHz", "OSCCR = 0x14;"}}) {
    f.Edit({"System clock", "Int. RC Freq."}, c.freq);
    EXPECT_EQ(f.Body("void clock_init()")[4].rfind(Fmt("\t%s", c.line), 0), 0u) << c.freq;
  }
  f.Edit({"System clock", "Clock source"}, "Xin");
  clock = f.Body("void clock_init()");
  EXPECT_EQ(Lines(clock.begin() + 3, clock.end()),
            (Lines{C("external clock (8.000000MHz)"), L("OSCCR = 0x06;", "Enable High IRC and Xin"),
                   L("BITCR = 0x0c;", "Set waiting time : 8ms@16MHz"),
                   L("while((BITCR & 0x80) == 0);", "IRC stabilizing time"), L("SCCR = 0x41;", "Change to Xin"),
                   L("OSCCR &= ~0x04;", "Disable High freq. OSC"), L("SYSCON_AR = 0x00;", "Disable permission")}));
}

TEST_F(Hastel01Test, PortInitAndFunctionSelect) {
  // The pins are changed before Load, so the first generated port_init already contains them. Bit
  // n of a port register belongs to pin n: P13 as input clears bit 3 of P1IO, giving 0xF7, and the
  // pull-up of P12 sets bit 2 of P1PU.
  const int p12 = dev().FindPinByName("P12"), p13 = dev().FindPinByName("P13");
  dev().GetPin(p12)->pullUp = 1;
  dev().GetPin(p13)->direction = 0;
  dev().GetPin(dev().FindPinByName("P05"))->openDrain = 1;
  dev().GetPin(dev().FindPinByName("P27"))->debounce = 1;
  f.Load();
  const std::string h = "void port_init()";
  Lines body = f.Body(h);
  EXPECT_EQ(body[0], C("initialize ports"));
  auto at = std::find(body.begin(), body.end(), L("P1IO = 0xF7;", "direction"));
  // Ends the test if the direction line is missing, because the range of six lines below is built
  // from this position.
  ASSERT_NE(at, body.end());
  EXPECT_EQ(Lines(at, at + 6), (Lines{L("P1IO = 0xF7;", "direction"), L("P1PU = 0x04;", "pullup"),
                                      L("P1OD = 0x00;", "open drain"), L("P1DB = 0x00;", "debounce"),
                                      L("P1   = 0x00;", "port initial value"), ""}));
  EXPECT_TRUE(HasLine(h, L("P0OD = 0x20;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P2DB = 0x80;", "debounce")));
  // The function select block closes port_init, so it can be taken from the end whatever the
  // length of the port blocks. With no function chosen the registers are 0.
  Lines select(body.end() - 6, body.end());
  EXPECT_EQ(select, (Lines{C("Set port functions"), L("P0FSRL = 0x00;", "P03~00"), L("P0FSRH = 0x00;", "P07~04"),
                           L("P1FSRL = 0x00;", "P13~10"), L("P1FSRH = 0x00;", "P17~14"), L("P2FSR = 0x00;", "P23~20")}));

  SelectOn("P00", "AN0");
  SelectOn("P01", "XCK");
  SelectOn("P03", "PWM1o");
  SelectOn("P04", "PWM1oB");
  SelectOn("P06", "CMP");
  SelectOn("P10", "T2o");
  SelectOn("P12", "EC2");
  SelectOn("P14", "EINT10");
  SelectOn("P15", "TxD");
  SelectOn("P16", "SCL");
  SelectOn("P17", "SDA");
  SelectOn("P22", "EINT1");
  SelectOn("P23", "EC0");
  f.Refresh();
  // In P0FSRL a pin has two bits, the lowest pin first: AN0 gives 3 on P00, XCK gives 1 on P01 and
  // PWM1o gives 2 on P03, so 3 + 4 + 0x80 = 0x87.
  EXPECT_TRUE(HasLine(h, L("P0FSRL = 0x87;", "P03~00")));
  EXPECT_TRUE(HasLine(h, L("P0FSRH = 0x22;", "P07~04")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x12;", "P13~10")));
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0x17;", "P17~14")));
  EXPECT_TRUE(HasLine(h, L("P2FSR = 0x50;", "P23~20")));
  SelectOn("P23", "PWM1oB");
  SelectOn("P12", "PWM2o");
  SelectOn("P20", "(SCL)");
  SelectOn("P21", "(SDA)");
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("P2FSR = 0x90;", "P23~20")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x22;", "P13~10")));
  // No pin of P14 to P17 was touched, yet the value goes from 0x17 to 0x37: choosing (SCL) and
  // (SDA) on P20 and P21 sets bit 0x20 here, while P2FSR shows nothing for these two pins.
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0x37;", "P17~14")));
}

TEST_F(Hastel01Test, AdcBitAndExternalInterrupts) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "External trigger"}, "Timer1 interrupt");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/16");
  f.Edit({"A/D convertor", "Reference"}, "LDO");
  EXPECT_EQ(f.Body("void ADC_init()"), (Lines{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
                                             L("ADCM1 = 0xDE;", "trigger source, alignment, frequency")}));
  // This alignment needs no shift after reading. The other one, set below, has the result four
  // bits higher, and the generated function must then move it down.
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), "\tunsigned int adcVal;", "\t", L("while(!(ADCM & 0x10));", "wait ADC busy"),
                   L("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), L("ADCM &= ~0x40;", "stop ADC"), "\treturn\tadcVal;"}));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{C("start A/D convertor"), L("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
                   L("ADCM |= 0x40;", "start ADC")}));
  // ADC_read is generated for the user to call; the main section starts the converter setup only.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_read"), std::string::npos);
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0xNNN0");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE2 |= 0x01;", "enable ADC interrupt")));
  // The enable bits follow the interrupt numbers: IE holds 0 to 4, IE1 holds 5 to 11 and IE2
  // starts at 12. Interrupt 12 is therefore bit 0 of IE2, and BIT with number 14 is 0x04 below.
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 12"));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "1");
  // 0x46 is prescaler index 2 shifted by five plus count code 6. The comment in the generated code
  // names the achieved 1.024 ms, not the 1 ms that was entered.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x46;", "period = 1.024000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE2 |= 0x04;", "Enable BIT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 14"));

  // The members are use, interrupt and detection. A used input is written as detection + 1 in two
  // bits and 0 means unused: input 1 with detection 1 gives 2 << 2 = 0x08, and input 11 with
  // detection 2 gives 3 << 2 = 0x0C.
  dev().extInt[1] = {true, true, 1};
  dev().extInt[11] = {true, true, 2};
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0 = 0x0C;", "polarity 10 ~ 12"),
                   L("EIPOL1 = 0x08;", "polarity 0 ~ 2"), L("IE |= 0x04;", "enable Ext. INT. 11"),
                   L("EIFLAG = 0x00;", "clear Ext. INT 0,1,2 flags"), L("IE |= 0x10;", "enable Ext. INT. 0, 1, 2")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext11() interrupt 2"));
  // Inputs 0, 1 and 2 share one interrupt, so the routine clears the three flags individually,
  // even though only input 1 is in use here.
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Ext0_1_2() interrupt 4"),
            (Lines{"\t// External interrupt 0,1,2", "\t// TODO: add your code here",
                   "\tif (EIFLAG & 0x04) EIFLAG &= ~0x04;\t// clear Ext. INT2",
                   "\tif (EIFLAG & 0x02) EIFLAG &= ~0x02;\t// clear Ext. INT1",
                   "\tif (EIFLAG & 0x01) EIFLAG &= ~0x01;\t// clear Ext. INT0"}));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT11"));
  // Inputs 3..9 give only the pin warning; a selected pin silences it.
  dev().extInt[0] = {true, false, 0};
  dev().extInt[5] = {true, true, 2};
  Select("EINT11");
  f.Refresh();
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT0"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT5"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : Select pin function as EINT11"));
  // Input 0 with detection 0 adds 1 in the lowest two bits. The polarity is set although its
  // interrupt is off.
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIPOL1 = 0x09;", "polarity 0 ~ 2")));
}

TEST_F(Hastel01Test, I2cCode) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  // As a slave the function writes the two addresses and no SCL counts; the master below does the
  // opposite.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("I2C Slave"), L("I2CSAR0 = 0x00;", "I2C address 0"),
                   L("I2CSAR1 = 0x00;", "I2C address 1"), L("I2CMR = 0x48;", "setting"),
                   L("I2CMR1 = 0x00;", "if 0, enable SDA hold time")}));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "SDA hold time"}, "Disable");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  SelectOn("P16", "SCL");
  SelectOn("P17", "SDA");
  f.Refresh();
  // 0x13 and 0x14 are the counts 19 and 20 that the SCL search finds for 100 kHz, and the comment
  // lines give the frequency and duty they achieve.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("I2C Master : Frequency(Hz) = 100000.000000"),
                   C("High duty = 51.875000(%)"), L("I2CSCLLR = 0x13;", "low count"), L("I2CSCLHR = 0x14;", "high count"),
                   L("I2CMR = 0x5C;", "setting"), L("I2CMR1 = 0x01;", "if 0, enable SDA hold time"),
                   L("IE1 |= 0x01;", "Enable I2C interrupt")}));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 5"));
  // Adds half of the second pair while the first is still complete. That must warn again, because
  // exactly one whole pair is accepted; releasing P16 and P17 and completing the second pair
  // clears it.
  SelectOn("P20", "(SCL)");
  f.Refresh();
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  SelectOn("P16", "P16");
  SelectOn("P17", "P17");
  SelectOn("P21", "(SDA)");
  f.Refresh();
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
}

TEST_F(Hastel01Test, Timer0Code) {
  f.Load();
  const std::string h = "void Timer0_init()";
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  // T0CR holds the prescaler index shifted by one plus bit 0: index 4 gives 0x09. The count 0x7C
  // is 124, that is 128 x 125 ticks for 1 ms. The timer is enabled last, after its count is in
  // place.
  EXPECT_EQ(f.Body(h), (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"),
                              L("T0CR = 0x09;", "timer setting"), L("T0DR = 0x7C;", "period count"), "",
                              L("T0CR |= 0x80;", "enable timer")}));
  SelectOn("P23", "T0o");
  f.Refresh();
  // Choosing the T0o pin function adds 0x40, so pin selections influence the timer register as
  // well as port_init.
  EXPECT_TRUE(HasLine(h, L("T0CR = 0x49;", "timer setting")));
  SelectOn("P23", "P23");
  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"}, "1AB");
  // On the external input the typed 1AB is cut to the eight bits of T0DR. The prescaler field
  // shows 7, giving 0x0F.
  EXPECT_EQ(f.Body(h), (Lines{C("initialize Timer0"), C("8bit timer, use external input EC0"),
                              L("T0CR = 0x0F;", "timer setting"), L("T0DR = 0xAB;", "period count"), "",
                              L("T0CR |= 0x80;", "enable timer")}));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  EXPECT_TRUE(HasLine(h, L("T0CR = 0x2F;", "capture setting")));
  // Capture on timer n depends on external interrupt 10 + n, so Timer0 asks for 10, Timer1 for 11
  // and Timer2 for 12.
  EXPECT_TRUE(HasWarning("Capture : You have to enable Ext.interrupt 10"));
  dev().extInt[10] = {true, true, 0};
  f.Refresh();
  EXPECT_FALSE(HasWarning("Capture : You have to enable Ext.interrupt 10"));
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Interrupt"}, "Enable");
  // Returning to PWM uses the 1 ms that was kept while the external input was active, and reaches
  // 0.512 ms. T0DR now carries the duty count 127 because the 8-bit PWM period is fixed at 256
  // counts.
  EXPECT_EQ(f.Body(h), (Lines{C("initialize Timer0"), C("8bit PWM, period = 0.512000mS ( 1953.125000Hz )"),
                              C("    PWM duty = 50.000000%"), L("T0CR = 0x17;", "PWM setting"),
                              L("T0DR = 0x7F;", "period count"), "", L("IE1 |= 0x10;", "Enable Timer interrupt"),
                              L("T0CR |= 0x80;", "enable timer")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 9"));
}

TEST_F(Hastel01Test, SixteenBitTimerCode) {
  f.Load();
  auto edit = [&](int n, const char* item, const char* value) { f.Edit({"Timer/Capture/PWM", Tmr(n), item}, value); };
  edit(1, "Use or not", "Use");
  edit(1, "Function", "PWM");
  edit(1, "input source", "HFO(32MHz)");
  edit(1, "One Shot/Repeat", "Repeat");
  // T1CRL has the prescaler index in its top three bits, so HFO index 6 gives 0xC0, and the start
  // polarity "Low first" adds 0x04. Duty 0x3E7F is 15999 and period 0x7CFF is 31999, one less than
  // 16000 and 32000 ticks at 32 MHz.
  const Lines hfoPwm{C("initialize Timer1"),
                     C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                     C("    PWM duty = 50.000000%"),
                     L("T1CRH = 0x20;", "PWM setting High, 1 shot mode"),
                     L("T1CRH |= 0x30;", "PWM repeat mode"),
                     L("T1CRL = 0xC5;", "PWM setting Low"),
                     L("//T1CRL = 0x08;", "PWM1oB output polarity start Low"),
                     L("T1BDRH = 0x3E;", "duty High"),
                     L("T1BDRL = 0x7F;", "duty Low"),
                     L("T1ADRH = 0x7C;", "period count High"),
                     L("T1ADRL = 0xFF;", "period count Low"),
                     "",
                     L("T1CRH |= 0x80;", "enable timer")};
  EXPECT_EQ(f.Body("void Timer1_init()"), hfoPwm);
  SelectOn("P11", "PWM1o");
  f.Refresh();
  // The PWM1o pin function adds 0x02 to the control byte.
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CRH = 0x22;", "PWM setting High, 1 shot mode")));
  SelectOn("P11", "P11");

  edit(1, "input source", "Clock");
  edit(1, "Function", "Complementary PWM");
  edit(1, "C match (ms)", "0.1");
  edit(1, "D match (ms)", "0.2");
  edit(1, "Interrupt", "Enable");
  Lines body = f.Body("void Timer1_init()");
  EXPECT_EQ(body[1], C("16bit Complementary PWM, period = 1.000000mS ( 1000.000000Hz )"));
  EXPECT_EQ(body[5], L("T1CRL = 0xA5;", "PWM setting Low"));
  // Skips the lines up to the duty registers. The matches are 0.1 ms = 1600 ticks and 0.2 ms =
  // 3200 ticks at 16 MHz, written as 0x063F and 0x0C7F. The repeat choice made earlier is still
  // active and accounts for one line of the offset.
  EXPECT_EQ(Lines(body.begin() + 9, body.end()),
            (Lines{L("T1ADRH = 0x3E;", "period count High"), L("T1ADRL = 0x7F;", "period count Low"), "",
                   L("T1CRH |= 0x40;", "Complementary PWM"), L("T1CDRH = 0x06;", "C match High"),
                   L("T1CDRL = 0x3F;", "C match Low"), L("T1DDRH = 0x0C;", "D match High"),
                   L("T1DDRL = 0x7F;", "D match Low"), "", L("IE1 |= 0x20;", "Enable Timer interrupt"),
                   L("T1CRH |= 0x80;", "enable timer")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer1() interrupt 10"));

  edit(1, "Function", "Capture");
  edit(1, "input source", "External");
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit capture, use external input EC1"),
                   L("T1CRH = 0x10;", "capture setting High"), L("T1CRL = 0xE1;", "capture setting Low"),
                   L("//T1CRL |= 0x02;", "select EC1 rising edge"), L("T1ADRH = 0x00;", "period count High"),
                   L("T1ADRL = 0x00;", "period count Low"), "", L("IE1 |= 0x20;", "Enable Timer interrupt"),
                   L("T1CRH |= 0x80;", "enable timer")}));
  EXPECT_TRUE(HasWarning("Timer1 : Select pin function as EC1"));
  EXPECT_TRUE(HasWarning("Capture : You have to enable Ext.interrupt 11"));

  edit(2, "Use or not", "Use");
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{C("initialize Timer2"), C("16bit timer, period = 1.000000mS"), L("T2CRH = 0x00;", "timer setting High"),
                   L("T2CRL = 0xA5;", "timer setting Low"), L("T2ADRH = 0x3E;", "period count High"),
                   L("T2ADRL = 0x7F;", "period count Low"), "", L("T2CRH |= 0x80;", "enable timer")}));
  edit(2, "Function", "PWM");
  edit(2, "Polarity", "High first");
  edit(2, "Interrupt", "Enable");
  SelectOn("P12", "PWM2o");
  f.Refresh();
  body = f.Body("void Timer2_init()");
  // "High first" leaves out 0x04, so T2CRL is 0xA1 where the timer mode above had 0xA5. Timer2 has
  // no second output and therefore no polarity line for one.
  EXPECT_EQ(Lines(body.begin() + 3, body.begin() + 6),
            (Lines{L("T2CRH = 0x22;", "PWM setting High, 1 shot mode"), L("T2CRL = 0xA1;", "PWM setting Low"),
                   L("T2BDRH = 0x1F;", "duty High")}));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("IE1 |= 0x40;", "Enable Timer interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 11"));
  edit(2, "Function", "Capture");
  edit(2, "input source", "External");
  EXPECT_TRUE(HasLine("void Timer2_init()", C("16bit capture, use external input EC2")));
  EXPECT_TRUE(HasWarning("Capture : You have to enable Ext.interrupt 12"));
}

TEST_F(Hastel01Test, UartCode) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  const std::string h = "void UART_init()";
  // The achieved rate of 9615.38 is printed without decimals, and 0x67 is the divider 103. The
  // lines beginning with // are part of the generated text, left for the user to enable.
  EXPECT_EQ(f.Body(h),
            (Lines{C("initialize UART interface"), C("UART : ASync. 9615bps N 8 1"), L("UCTRL2 = 0x02;", "activate UART"),
                   L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"), L("UCTRL2 |= 0x0C;", "interrupt, speed"),
                   L("//UCTRL2 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL3 = 0x00;", "stop bit"), L("//UCTRL4 |= 0x??;", "Set USART control Reg.4"),
                   L("//FPCR |= 0x??;", "Set baudrate : floating point"), L("UBAUD = 0x67;", "baud rate")}));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TxD"));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USTAT & 0x80));", "wait"), L("UDATA = dat;", "write")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{"\tunsigned char dat;", "\t", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   "\treturn\tdat;"}));
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  EXPECT_TRUE(HasLine(h, L("UCTRL2 |= 0xCC;", "interrupt, speed")));
  // The interrupt enable must be the last line, after the registers and the baud rate are set.
  EXPECT_EQ(f.Body(h).back(), L("IE1 |= 0x04;", "Enable Tx interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_UART_Tx() interrupt 7"));
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  // The synchronous mode cannot go as low as the stored 9615, so the rate rises to fx / 512. Nine
  // data bits also bring the extra hint line about the ninth receive bit.
  EXPECT_TRUE(HasLine(h, C("UART : Sync. 31250bps O 9 2")));
  EXPECT_TRUE(HasLine(h, L("UCTRL1 = 0x7E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine(h, L("UCTRL2 |= 0xEC;", "interrupt, speed")));
  EXPECT_TRUE(HasLine(h, L("UCTRL3 = 0x04;", "stop bit")));
  EXPECT_TRUE(HasLine(h, L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(HasLine(h, L("IE1 |= 0x02;", "Enable Rx interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_UART_Rx() interrupt 6"));
}

TEST_F(Hastel01Test, ComparatorLviCrcAndWatchdogCode) {
  f.Load();
  f.Edit({"Comparator", "Use or not"}, "Use");
  f.Edit({"Comparator", "Comp. ref."}, "Int. 2.2V");
  // The stored control value for this reference is 0x20; the generated byte adds 0x90 to it when
  // the comparator is in use.
  EXPECT_EQ(f.Body("void COMP_init()"),
            (Lines{C("initialize Comparator"), L("CMPCR = 0xB0;", "set control"), L("CMPTR = 0x00;", "set option"),
                   L("CMPDBT = 0x00;", "set debounce"), L("LDOCR = 0x00;", "set LDO")}));
  f.Edit({"Comparator", "Interrupt"}, "Enable");
  f.Edit({"Comparator", "Debounce count"}, "15");
  EXPECT_TRUE(HasLine("void COMP_init()", L("CMPDBT = 0x0F;", "set debounce")));
  EXPECT_TRUE(HasLine("void COMP_init()", L("IE |= 0x01;", "Enable COMP interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_COMP() interrupt 0"));

  f.Edit({"LVI/LVR", "LVI Volt"}, "2.9V");
  // Choosing a voltage is enough to enable the LVI interrupt, since Interrupt is the only action
  // on offer. Going back to "Not use" has to remove that line again.
  EXPECT_EQ(f.Body("void LVI_init()"),
            (Lines{C("initialize LVI, LVR"), L("LVIR = 0x02;", "set LVI & LVR"), L("DBTSR = 0x00;", "set debounce"),
                   L("IE2 |= 0x08;", "Enable LVI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 15"));
  f.Edit({"LVI/LVR", "LVI Volt"}, "Not use");
  f.Edit({"LVI/LVR", "LVR"}, "OFF");
  EXPECT_EQ(f.Body("void LVI_init()"),
            (Lines{C("initialize LVI, LVR"), L("LVIR = 0x80;", "set LVI & LVR"), L("DBTSR = 0x00;", "set debounce")}));

  f.Edit({"CRC", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void CRC_init()"), (Lines{C("initialize CRC"), L("CRC_CON = 0x00;", "set CRC control")}));
  f.Edit({"CRC", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void CRC_init()", L("IE1 |= 0x08;", "Enable CRC interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_CRC() interrupt 8"));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Clock source"}, "LFO(256KHz)");
  f.Edit({"Watch-dog timer", "Period (ms)"}, "100");
  // 100 ms at 256 kHz is 1024 x 25, so the count is 0x18 and the prescaler index 6. In WDTMR the
  // clock gives 0x40, the index 0x30 and the reset action 0x02; 0x04 is the same clear bit that
  // WDT_clear sets. Counting is enabled by the last line.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), C("period = 100.000000mS"), L("WDTR = 0x18;", "period"),
                   L("WDTMR = 0x76;", "setting"), L("WDTMR |= 0x01;", "enable")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x04;", "Clear Watch-dog timer")}));
  // Clearing the watchdog is left to the user's code, so the function exists but the main section
  // does not call it.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("WDT_clear"), std::string::npos);
  f.Edit({"Watch-dog timer", "Action"}, "Interrupt");
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTMR = 0x74;", "setting")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE2 |= 0x02;", "Enable WDT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 13"));
}

// ---- Idempotence and round trip ---------------------------------------------------------------

TEST_F(Hastel01Test, RefreshTwiceAndReopenChangeNothing) {
  // The values below are mostly ones the counters cannot hit exactly, such as 777 Hz, 33.3 % or
  // 115200 baud, so the searches replace them with achieved values that differ from the request.
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  for (int n = 0; n < 3; ++n) f.Edit({"Timer/Capture/PWM", Tmr(n), "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "Complementary PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "777");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "83");
  f.Edit({"Timer/Capture/PWM", "Timer1", "C match (ms)"}, "0.0333");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "HFO(32MHz)");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "0.7777");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"}, "12.34");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Clock source"}, "BIT overflow");
  f.Edit({"Watch-dog timer", "Period (ms)"}, "777");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "115200");
  // The clock changes last, so the fx-based settings made above are searched again at 11.0592 MHz,
  // starting from values already rounded for 16 MHz. The HFO timer keeps its 32 MHz.
  f.Edit({"System clock", "Clock source"}, "Xin");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "11.0592");
  // Taken once the edits are done and compared twice, after a refresh and after another Load. Text
  // and saved record must both match character by character, so a value that moves in its last
  // printed digit is enough to fail.
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

TEST(Hastel01Factory, BothPartsGetTheClass) {
  // Has to exist before the devices are created and stays in place until the end of the test.
  ScopedScriptedHost quiet;
  for (const char* header : {"Hastel01.h", "Imbra01.h"}) {
    auto d = CreateDevice(header);
    // Both header names must lead to the same class with variant 0, so the two parts share the
    // behaviour tested above.
    EXPECT_NE(dynamic_cast<CDev_Hastel01*>(d.get()), nullptr) << header;
    EXPECT_EQ(d->GetPartVariant(), 0);
  }
}

}  // namespace
