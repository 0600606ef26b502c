/*
 * Checks the code generator of one microcontroller, from saved settings to generated C text. A
 * fixture creates the device from its header name and a pin list; tests then load a work file,
 * edit grid items or set fields directly, and compare the grid, the saved records and the
 * generated function bodies with exact expected text. The register searches are also run alone,
 * because each overwrites the requested frequency, period or baud rate with the achieved one,
 * which becomes the request of the next refresh. A field set in memory reaches the generated text
 * only through a refresh, so the order is set, refresh, read.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/morvel_nistra/Morvel01.h"
#include "devices/morvel_nistra/MorvelBlocks.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pads the statement to 16 characters so that the trailing comments line up: "T1CR = 0xC2;" has 12
// and gets four spaces before the tab. A longer statement is not cut; the tab follows it directly.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Lists direct children only, in grid order. Hidden items count too, so a name in this list does
// not mean the user can see it.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

Lines Morvel01Pins() { return SampleLibraryPins("dev_Morvel01", "Morvel01"); }

// googletest builds a new fixture object for each test, so settings changed through d() do not
// carry over. The generated text read by HasRoutine and MainCalls lies in sourceSections, outside
// the fixture, so call them only after this test's device has been loaded or refreshed.
class Morvel01Test : public ::testing::Test {
 protected:
  // The pin list is a parameter so that a derived fixture can run the same device in a smaller
  // package.
  explicit Morvel01Test(Lines pins = Morvel01Pins()) : f(CreateDevice("Morvel01.h"), "Morvel01", "LQFP", pins) {
    f.dev().headerName = "Morvel01.h";
  }
  // static_cast checks nothing at run time. It holds only as long as CreateDevice returns a
  // CDev_Morvel01 for the header name "Morvel01.h" given in the constructor.
  CDev_Morvel01& d() { return static_cast<CDev_Morvel01&>(f.dev()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before a
  // following LoadProject opens the file. Earlier contents are replaced.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Defaults are restored before loading, so a setting the text does not mention has its default
  // and not a value left by an earlier step. The ASSERT leaves only this helper; the calling test
  // goes on after a failed load.
  void Reload(const std::string& text) {
    WriteWorkFile(text);
    d().InitDefaults();
    ASSERT_TRUE(d().LoadProject());
  }
  // Finds the pin carrying the function, then tries name slots 0 to 9 and stores the matching slot
  // number, ignoring case. There is no break, so the last match would win. If no slot matches, the
  // selection stays as it was and nothing is reported. The change shows in the output only after a
  // refresh.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) d().GetPin(pin)->selectedFunction = k;
  }
  // Compares the whole warning text, so a reworded warning makes an EXPECT_FALSE on it pass
  // without proving anything. Keep these strings in step with the device's messages.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Collects the init calls of main in the order they are made. For "\tport_init();" the "()"
  // starts at index 10, so substr(1, 11) drops the tab and the semicolon and leaves "port_init()".
  Lines MainCalls() {
    Lines out;
    for (const std::string& l : sourceSections[SECTION_MAIN].AllLines())
      if (l.find("_init()") != std::string::npos) out.push_back(l.substr(1, l.find("()") + 1));
    return out;
  }
  // The device's own records: every saved line from "ADC" on.
  Lines OwnRecords() {
    Lines own;
    bool seen = false;
    for (const std::string& l : SplitLines(f.SavedText())) {
      if (l.rfind("ADC", 0) == 0) seen = true;
      if (seen && !l.empty()) own.push_back(l);
    }
    return own;
  }
  DeviceFixture f;
};

// Builds the default touch record: the name and 64 register bytes, each written as two hexadecimal
// digits.
std::string TouchLine() {
  std::string s = "Touch";
  for (int i = 0; i < 64; ++i) s += " 00";
  return s;
}
// Twelve integers and six doubles, the record layout shared by LED and LVI. The first two integers
// are flags and the third goes to values[0], as the loading test below shows.
const char* const kZeroSetting = " 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000";

// ---- Settings, records and clock ----------------------------------------------------------------

TEST_F(Morvel01Test, SavedRecordsBeforeAndAfterTheFirstRefresh) {
  // The index in this table is the number after "interrupt" in a generated routine header: entry
  // 17 is the LVI interrupt and its routine ends in "interrupt 17". Inserting an entry would
  // renumber the later ones.
  EXPECT_EQ(d().vectors.size(), 24u);
  EXPECT_STREQ(d().vectors[5].routineName, "INT_TouchSync()");
  EXPECT_STREQ(d().vectors[17].description, "LVI interrupt");
  EXPECT_STREQ(d().vectors[23].routineName, "INT_Ext7()");
  EXPECT_STREQ(d().vectors[18].description, "External interrupt 2");

  // The position of each record matters, since the lines below replace entries by index: 2 and 3
  // are the buzzers, 4 to 11 the external interrupts, 13 is I2C, 14 to 16 the timers, 17 Touch, 18
  // and 19 the UARTs, 20 WDT and 21 WT.
  Lines expected = {"ADC 0 0 0 0 2", "BIT 0 0 5", "BUZ0 0 0.000000", "BUZ1 0 0.000000"};
  for (int n = 0; n < 8; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("FRC 0 0");
  expected.push_back("I2C 0 0 0 0 0 50.000000 10000.000000");
  for (int n = 0; n < 3; ++n) expected.push_back(Fmt("TMR%d 0 0 0 1.000000 0 50.000000", n));
  expected.push_back(TouchLine());
  expected.push_back("UART0 0 0 0 0 9600.000000 0 8 1");
  expected.push_back("UART1 0 0 0 0 9600.000000 0 8 1");
  expected.push_back("WDT 0 0 0");
  expected.push_back("WT 0 0 0 0 0");
  expected.push_back(std::string("LED") + kZeroSetting);
  expected.push_back("LVI 0 0 9 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000");
  EXPECT_EQ(OwnRecords(), expected);
  // CLK is checked on its own because it is saved ahead of the ADC line, where OwnRecords starts.
  EXPECT_NE(f.SavedText().find("CLK 0 0\n"), std::string::npos);

  // The first refresh writes the achieved values back; the groups raise the counts to 1.
  f.Load();
  // A request of 0 Hz is raised to the lowest reachable tone, 16000000 / 131072 = 122.0703125, and
  // saved with six decimals.
  expected[2] = "BUZ0 0 122.070312";
  expected[3] = "BUZ1 0 122.070312";
  // With 200 high and 199 low counts the duty is (4 * 200 + 3) / (4 * 400) = 50.1875 %, while
  // 16000000 / (4 * 400) meets 10000 Hz exactly.
  expected[13] = "I2C 0 0 0 0 0 50.187500 10000.000000";
  // The nearest rate to 9600 is 16000000 / (16 * 104) = 9615.384615.
  expected[18] = "UART0 0 0 0 0 9615.384615 0 8 1";
  expected[19] = "UART1 0 0 0 0 9615.384615 0 8 1";
  expected[20] = "WDT 0 0 1";
  expected[21] = "WT 0 0 0 0 1";
  EXPECT_EQ(OwnRecords(), expected);
}

TEST_F(Morvel01Test, RecordsReadFirstOrLastLineAndMadeSafe) {
  // One work file with repeated, out-of-range and unknown records. Timers take the last of several
  // lines and WDT the first. Records for units the device lacks, such as TMR5, EXTINT9 and UART4,
  // must load without an error and without touching another unit.
  Reload(
      "TMR1 1 1 2 3.0 1 20.0\nTMR1 0 1 1 7.5 0 30.0\nTMR5 1 1 1 9.0 1 10.0\nTMR2 1 0 9 2.0 0 150.0\n"
      "WDT 1 1 7\nWDT 0 0 9\nwdt 1 0 0\n"
      "Touch 01 2\n"
      "CLK 7 1\n"
      "BIT 1 1 12\nADC 1 1 1 9 6\n"
      "EXTINT3 1 1 7\nEXTINT9 1 1 1\n"
      "UART1 1 0 0 0 4800.0 5 12 3\nUART4 1 1 1 1 1.0 1 5 2\n"
      "WT 1 1 4 9 200\nLED 1 0 255 511 65535 131071 99 0 511 0 0 0 0 0 0 0 0 0\nLVI 0 0 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  EXPECT_FALSE(d().timers[1].use);  // the later line wins
  EXPECT_EQ(d().timers[1].function, 1);
  EXPECT_DOUBLE_EQ(d().timers[1].periodMs, 7.5);
  EXPECT_DOUBLE_EQ(d().timers[1].pwmDuty, 30.0);
  EXPECT_TRUE(d().timers[2].use);
  EXPECT_EQ(d().timers[2].function, 0);  // 9 is no function
  // A duty is a quantity, so 150 is clamped to 100 and not replaced by the default of 50.
  EXPECT_DOUBLE_EQ(d().timers[2].pwmDuty, 100.0);
  EXPECT_FALSE(d().timers[0].use);  // TMR5 changes nothing
  EXPECT_TRUE(d().wdt.wdtUse);  // the first line wins
  EXPECT_TRUE(d().wdt.wdtReset);
  EXPECT_EQ(d().wdt.wdtCount, 7);
  EXPECT_EQ(d().touchRegisters[0], 0x01);
  EXPECT_EQ(d().touchRegisters[1], 0x02);
  EXPECT_EQ(d().touchRegisters[2], 0x00);
  EXPECT_EQ(d().clockSource, 0);  // 7 counts as the internal RC
  EXPECT_EQ(d().clockDivider, 1);
  // A choice outside its list falls back to the default choice and not to the nearest end: 12
  // becomes period 5, and below trigger 9 becomes 0, sampling 6 becomes 2, and 12 data bits become
  // 8.
  EXPECT_EQ(d().bitPeriod, 5);
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 2);
  EXPECT_EQ(d().extInts[3].detection, 0);
  EXPECT_TRUE(d().extInts[3].use);
  EXPECT_EQ(d().uarts[1].parity, 0);
  EXPECT_EQ(d().uarts[1].dataBits, 8);
  EXPECT_EQ(d().uarts[1].stopBits, 1);
  EXPECT_DOUBLE_EQ(d().uarts[1].baudRate, 4800.0);
  EXPECT_FALSE(d().uarts[0].use);
  EXPECT_EQ(d().wt.wtPeriod, 0);
  EXPECT_EQ(d().wt.wtClockSource, 0);
  // 200 is clamped to the 7-bit maximum of 127; keeping only the low seven bits would give 72.
  // Grid edits differ here: they drop the high bits, so a typed hexadecimal 80 ends as 0x01.
  EXPECT_EQ(d().wt.wtCount, 127);
  // Each LED value has its own limit on loading: 255 comes out as 0xB7 and so loses the bits 0x48,
  // while the seventh value, 511, keeps only its top three byte bits, 0xE0.
  EXPECT_EQ(d().ledSettings.values[0], 0xB7);
  EXPECT_EQ(d().ledSettings.values[1], 0xFF);
  EXPECT_EQ(d().ledSettings.values[2], 0xFF);
  EXPECT_EQ(d().ledSettings.values[3], 0xFF);
  EXPECT_EQ(d().ledSettings.values[4], 99);
  EXPECT_EQ(d().ledSettings.values[6], 0xE0);
  EXPECT_EQ(d().lviSettings.values[0], 0x0F);

  // A short Touch line changes only the bytes it gives.
  d().touchRegisters[5] = 0x55;
  // These bytes are set in memory and the file is loaded without InitDefaults, so they show which
  // registers the loader leaves alone. An unreadable byte still takes up its place: "3e" after
  // "zz" goes to register 2, not 1. The upper-case name shows that case does not matter.
  d().touchRegisters[1] = 0x66;
  WriteWorkFile("TOUCH 1F zz 3e\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().touchRegisters[0], 0x1F);
  EXPECT_EQ(d().touchRegisters[1], 0x66);  // "zz" is not hexadecimal
  EXPECT_EQ(d().touchRegisters[2], 0x3E);
  EXPECT_EQ(d().touchRegisters[5], 0x55);

  // Unreadable file: nothing changes.
  std::filesystem::remove(f.workFile());
  // 33 is neither the default 0 nor the 7 loaded earlier, so finding it again shows that the
  // failed load neither reset the settings nor filled them in part.
  d().wdt.wdtCount = 33;
  EXPECT_FALSE(d().LoadProject());
  EXPECT_EQ(d().wdt.wdtCount, 33);
}

TEST_F(Morvel01Test, SystemClockBySourceAndDivider) {
  // The frequency is the source divided by 2 to the power of the divider: source 1 with divider 3
  // gives 128000 / 8 = 16000. An unknown source counts as source 0 and an unknown divider as 0, so
  // neither leads to a zero or absurd clock.
  struct Row {
    int source, divider;
    double hz;
  } rows[] = {{0, 0, 16000000.0}, {0, 3, 2000000.0}, {1, 3, 16000.0}, {1, 0, 128000.0},
              {2, 1, 16384.0},    {7, 0, 16000000.0}, {0, 9, 16000000.0}};
  for (const Row& r : rows) {
    d().clockSource = r.source;
    d().clockDivider = r.divider;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), r.hz) << r.source << " " << r.divider;
  }
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Morvel01Test, SearchResultsAt16MHz) {
  const double fx = 16000000.0;
  // The tone is f / (2 * P * (count + 1)): 16000000 / (2 * 32 * 125) = 2000. For 3000 Hz the
  // neighbours are 3012.05 at count 82 and 2976.19 at count 83, and the nearer one is taken.
  struct Buz {
    double request;
    int prescaler, count;
    double achieved;
  } buz[] = {{2000.0, 32, 124, 2000.0},
             {0.0, 256, 255, 122.0703125},  // raised to f / 131072: P = 256, d = 256
             {1e9, 32, 0, 250000.0},      // f / 64
             {3000.0, 32, 82, fx / (64.0 * 83)},
             // Below the range of P = 32: P = 64 with d = 128 wins, stored as P = 32, d = 256 (same frequency).
             {976.0, 32, 255, 976.5625}};
  for (const Buz& b : buz) {
    // The search replaces the request with the achieved tone, so each row has to set it again.
    d().buzzers[0].buzFrequencyHz = b.request;
    d().BestFitBuzzer(fx, 0);
    EXPECT_EQ(d().buzzers[0].buzPrescaler, b.prescaler) << b.request;
    EXPECT_EQ(d().buzzers[0].buzCount, b.count) << b.request;
    EXPECT_DOUBLE_EQ(d().buzzers[0].buzFrequencyHz, b.achieved) << b.request;
  }

  d().i2c.i2cSclFrequency = 10000.0;
  d().i2c.i2cHighDuty = 50.0;
  d().BestFitScl(fx);
  // The high count is the requested share of k = 399: half of it is 199.5, rounded to 200, and the
  // low count takes the remaining 199. The two counts add up to k, which keeps the frequency
  // independent of the duty.
  EXPECT_EQ(d().i2c.i2cHighCount, 200);
  EXPECT_EQ(d().i2c.i2cLowCount, 199);
  EXPECT_DOUBLE_EQ(d().i2c.i2cSclFrequency, 10000.0);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 50.1875);

  // Asynchronous rates are f / (16 * (count + 1)), or f / (8 * (count + 1)) at double speed;
  // synchronous ones are f / (2 * (count + 1)). At 9600 both asynchronous forms reach f / 1664,
  // with counts 103 and 207, so the order in which candidates are tried decides. The fastest
  // synchronous row stops at count 1, which is f / 4.
  struct Baud {
    bool sync;
    double request;
    int count, doubleSpeed;
    double achieved;
  } bauds[] = {{false, 9600.0, 103, 0, fx / 1664},  // s = 1, v = 207 ties; the later candidate wins
               {true, 9600.0, 255, 0, 31250.0},     // raised to f / 512
               {false, 1e9, 0, 1, fx / 8},
               {true, 1e9, 1, 0, fx / 4}};
  for (const Baud& b : bauds) {
    d().uarts[1].sync = b.sync;
    d().uarts[1].baudRate = b.request;
    // Preset to 1 so that the rows expecting 0 prove that the search writes this field.
    d().uarts[1].doubleSpeed = 1;
    d().BestFitBaud(fx, 1);
    EXPECT_EQ(d().uarts[1].baudCount, b.count) << b.request;
    EXPECT_EQ(d().uarts[1].doubleSpeed, b.doubleSpeed) << b.request;
    EXPECT_DOUBLE_EQ(d().uarts[1].baudRate, b.achieved) << b.request;
  }

  // The period is prescaler * (periodCount + 1) / f: 1 ms is 16000 clocks, reached as 64 * 250
  // with index 4 or as 1 * 16000 with index 0. The duty count follows the same "plus one" rule, is
  // at least 3 and otherwise stays below the period count. With the shortest period, count 3, the
  // lower limit wins and the duty becomes 100 %.
  struct Tmr {
    int function;
    double ms, duty;
    int prescalerIndex, periodCount, dutyCount;
    double achievedMs, achievedDuty;
  } tmrs[] = {
      {0, 1.0, 50.0, 4, 249, 0, 1.0, 50.0},      // several prescalers hit 1 ms; the last ascending wins
      {1, 1.0, 50.0, 4, 249, 0, 1.0, 50.0},
      {2, 1.0, 50.0, 0, 15999, 7999, 1.0, 50.0},  // PWM walks downwards: prescaler 1
      {2, 1.0, 0.0, 0, 15999, 3, 1.0, 4.0 / 16000 * 100},
      {2, 1.0, 150.0, 0, 15999, 15998, 1.0, 15999.0 / 16000 * 100},
      {0, 1e-9, 50.0, 0, 3, 0, 4 / fx * 1000, 50.0},            // raised to 4 / f
      {0, 1e12, 50.0, 7, 65535, 0, 134217728 / fx * 1000, 50.0},  // lowered to 2^27 / f
      {2, 1e-9, 50.0, 0, 3, 3, 4 / fx * 1000, 100.0},
  };
  for (const Tmr& t : tmrs) {
    morvel::Timer16& x = d().timers[2];
    x.function = t.function;
    x.periodMs = t.ms;
    x.pwmDuty = t.duty;
    // Cleared so that a count left by a PWM row cannot show up in a later timer row, where 0 is
    // expected.
    x.dutyCount = 0;
    d().BestFitTimer(2, fx);
    EXPECT_EQ(x.prescalerIndex, t.prescalerIndex) << t.function << " " << t.ms;
    EXPECT_EQ(x.periodCount, t.periodCount) << t.function << " " << t.ms;
    EXPECT_EQ(x.dutyCount, t.dutyCount) << t.function << " " << t.ms;
    // Near 8388.608 ms neighbouring doubles lie further apart than 1e-12, so the longest period
    // has to match exactly.
    EXPECT_NEAR(x.periodMs, t.achievedMs, 1e-12) << t.function << " " << t.ms;
    EXPECT_NEAR(x.pwmDuty, t.achievedDuty, 1e-9) << t.function << " " << t.ms;
  }
}

// The windowed timer search against its brute-force twin, and written-back values found again.
TEST(Morvel01Searches, TimerSearchMatchesBruteForceAndKeepsItsResults) {
  for (double fx : {16000000.0, 2000000.0, 128000.0, 16000.0, 32768.0}) {
    // Runs from below the shortest period of the fastest clock, 4 / 16000000 s, to above the
    // longest of the slowest, 2^27 / 16000 s. Both clamps and the range between them are covered
    // at each clock.
    for (double ms = 1e-5; ms < 2e7; ms *= 1.37) {
      // Functions 0 and 2 walk the prescalers in opposite directions, so both tie-breaks are
      // tested. Capture, function 1, gives the same result as the timer in the table above.
      for (int function : {0, 2}) {
        for (double duty : {0.0, 3.3, 50.0, 99.9}) {
          morvel::Timer16 a, b;
          a.function = b.function = function;
          a.periodMs = b.periodMs = ms;
          a.pwmDuty = b.pwmDuty = duty;
          morvel::FitTimer16(a, fx);
          morvel::FitTimer16Brute(b, fx);
          ASSERT_EQ(a.prescalerIndex, b.prescalerIndex) << fx << " " << ms;
          ASSERT_EQ(a.periodCount, b.periodCount) << fx << " " << ms;
          ASSERT_EQ(a.dutyCount, b.dutyCount) << fx << " " << ms << " " << duty;
          // The copy starts from the achieved period and duty, as a second refresh does. If it
          // found other counts, the generated registers would drift each time the project is
          // refreshed.
          morvel::Timer16 again = a;
          morvel::FitTimer16(again, fx);
          ASSERT_EQ(again.prescalerIndex, a.prescalerIndex) << fx << " " << ms;
          ASSERT_EQ(again.periodCount, a.periodCount) << fx << " " << ms;
          ASSERT_EQ(again.dutyCount, a.dutyCount) << fx << " " << ms;
        }
      }
    }
  }
}

// The SCL duty (4h + 3) / 4(k + 1) rounds to another count when searched again at low duties;
// a written-back duty must find its own counts.
TEST(Morvel01Searches, SclDutyWrittenBackKeepsItsCounts) {
  for (double fx : {16000000.0, 2000000.0, 128000.0}) {
    for (double hz : {1000.0, 10000.0, 100000.0, 400000.0}) {
      // For k = 9 and a high count of 0 the written duty is 3 / 40 = 7.5 %. Taking 7.5 % of 9
      // again gives 0.675, which plain rounding would turn into 1; the search has to recognise its
      // own result instead.
      for (double duty = 0; duty <= 100; duty += 2.5) {
        common::I2cSettings s;
        s.i2cSclFrequency = hz;
        s.i2cHighDuty = duty;
        common::BestFitScl(s, fx);
        common::I2cSettings again = s;
        // Only the duty passes through text here; the frequency keeps its full precision. The
        // search must therefore accept a duty that is off by up to half a unit in the sixth
        // decimal.
        again.i2cHighDuty = std::stod(Fmt("%lf", s.i2cHighDuty));  // through the file's six decimals
        common::BestFitScl(again, fx);
        ASSERT_EQ(again.i2cHighCount, s.i2cHighCount) << fx << " " << hz << " " << duty;
        ASSERT_EQ(again.i2cLowCount, s.i2cLowCount) << fx << " " << hz << " " << duty;
      }
    }
  }
}

// ---- Property groups ---------------------------------------------------------------------------

TEST_F(Morvel01Test, GroupsAndItemsInOrder) {
  // The names asserted below double as the paths given to Item and Edit in the other tests, so
  // renaming an item means changing those as well.
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer",
                        "Ext. interrupt", "Free run counter", "I2C interface", "LED", "LVI", "Timer/Capture/PWM",
                        "UART interface", "Watch-dog timer", "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "16.000000");
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(),
            (Lines{"Int. RC 16MHz", "Ring OSC 128KHz", "Sub OSC 32768"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(f.Item({"A/D convertor", "Sampling Freq."})->GetValue(), "fx/8");
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "16");
  EXPECT_EQ(g("Buzzer"), (Lines{"BUZ0", "BUZ1"}));
  EXPECT_EQ(Names(f.Item({"Buzzer", "BUZ1"})), (Lines{"Use or not", "Frequency (Hz)"}));
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5", "INT6", "INT7"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT5"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("Free run counter"), (Lines{"Use or not", "Interrupt"}));
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                       "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(g("LED"), (Lines{"Use or not", "Overlap", "Full count", "LED ON", "Duty", "LEDCCR", "LEDCOM", "DIMM",
                             "Count", "Interrupt", "Overlap time"}));
  // "Enable" stands for a cleared bit 0x80 in the first LED value, so the all-zero default shows
  // as enabled.
  EXPECT_EQ(f.Item({"LED", "Overlap"})->GetValue(), "Enable");
  EXPECT_EQ(f.Item({"LED", "Count"})->GetValue(), "0x0000");
  EXPECT_EQ(g("LVI"), (Lines{"BOD", "LVI action", "LVI Volt"}));
  EXPECT_EQ(f.Item({"LVI", "LVI action"})->GetValue(), "Interrupt");
  EXPECT_EQ(f.Item({"LVI", "BOD"})->GetValue(), "Enable");
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty (%)"}));
  // The item exists while the timer function is 0 and is only hidden. Its value therefore survives
  // a change of function.
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"})->IsVisible());
  EXPECT_EQ(g("UART interface"), (Lines{"UART0", "UART1"}));
  EXPECT_EQ(Names(f.Item({"UART interface", "UART1"})),
            (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
                   "Stop bit count"}));
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), "9615.384615");
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch timer", "Clock source"})->GetOptions(), (Lines{"fSub", "fx/256", "fx/128", "fx/64"}));
}

// A nine-pin package with one buzzer, one UART, two external interrupts and no pin on port 4, to
// show how groups and port setup react to absent pins.
class Morvel01SmallPackage : public Morvel01Test {
 protected:
  Morvel01SmallPackage()
      : Morvel01Test({"VDD", "P00/INT0", "P01/INT1", "P10/RxD0", "P11/TxD0", "P16/BUZ0", "P14/SDA", "P15/SCL", "VSS"}) {}
};

TEST_F(Morvel01SmallPackage, SubGroupsOnlyForPinsThatExist) {
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Buzzer")), (Lines{"BUZ0"}));
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (Lines{"UART0"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"INT0", "INT1"}));
  // The timers are listed in full although this package has no PWM pin: unlike buzzers, UARTs and
  // external interrupts, they do not depend on one.
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")), (Lines{"Timer0", "Timer1", "Timer2"}));
  // A port without pins stays all outputs.
  EXPECT_NE(std::find(f.Body("void port_init()").begin(), f.Body("void port_init()").end(),
                      L("P4IO = 0xFF;", "direction")),
            f.Body("void port_init()").end());
  // Searches run whether or not a group shows them.
  EXPECT_DOUBLE_EQ(d().uarts[1].baudRate, 16000000.0 / 1664);
}

TEST_F(Morvel01Test, EditsStoredAsTheGridShowsThem) {
  f.Load();
  // Hexadecimal items take the text with or without "0x" and keep the low bits that fit: "1FF"
  // gives 0xFF and "12345" gives 0x2345. Limits apply afterwards, so "100" in an 8-bit field is
  // cut to 0 and raised to 1, and an odd I2C address loses its lowest bit. Text that is no number
  // gives 0 in the address field but leaves a decimal item at its former value.
  struct Row {
    std::vector<std::string_view> path;
    const char* typed;
    const char* shown;
  } rows[] = {
      {{"I2C interface", "Address 0 (even only)"}, "0x31", "0x30"},
      {{"I2C interface", "Address 1 (even only)"}, "xyz", "0x00"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "100", "0x01"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", "0xFF"},
      {{"Watch timer", "WTR (7bit Hex)"}, "80", "0x01"},
      {{"Watch timer", "WTR (7bit Hex)"}, "0x7E", "0x7E"},
      {{"LED", "Count"}, "12345", "0x2345"},
      {{"LED", "LEDCCR"}, "1AB", "0xAB"},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150", "100.000000"},
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "nonsense", "1.000000"},
      {{"UART interface", "UART0", "Baudrate"}, "x", "9615.384615"},
  };
  for (const Row& r : rows) {
    CGridProperty* item = r.path.size() == 2 ? f.Item({r.path[0], r.path[1]}) : f.Item({r.path[0], r.path[1], r.path[2]});
    f.Edit(item, r.typed);
    // Looked up again instead of reusing the old pointer, so the check holds even if the edit
    // rebuilt the grid items.
    item = r.path.size() == 2 ? f.Item({r.path[0], r.path[1]}) : f.Item({r.path[0], r.path[1], r.path[2]});
    EXPECT_EQ(item->GetValue(), r.shown) << r.typed;
  }
  EXPECT_EQ(d().ledSettings.values[4], 0x2345);

  f.Edit({"I2C interface", "SCLK High duty (%)"}, "150");
  // 100 % of k = 399 counts: the high count stops at 255.
  EXPECT_EQ(d().i2c.i2cHighCount, 255);
  // The low count fills up the rest, 399 - 255 = 144, so the frequency is kept and only the duty
  // suffers: (4 * 255 + 3) / 1600 = 63.9375 %.
  EXPECT_EQ(d().i2c.i2cLowCount, 144);
  EXPECT_DOUBLE_EQ(d().i2c.i2cHighDuty, 63.9375);

  // A period of 0 or below becomes the smallest stand-in, which the search raises to 4 / f.
  for (const char* typed : {"0", "-5"}) {
    f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, typed);
    EXPECT_EQ(d().timers[0].periodCount, 3) << typed;
    EXPECT_EQ(d().timers[0].prescalerIndex, 0) << typed;
  }
  // A frequency of 0 goes to the opposite end from a period of 0: the longest period, 2048 * 65536
  // / 16000000 = 8.388608 s.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "0");
  EXPECT_EQ(d().timers[0].prescalerIndex, 7);
  EXPECT_EQ(d().timers[0].periodCount, 65535);

  f.Edit({"LED", "Overlap"}, "Disable");
  // The bit is inverted against the wording: disabling the overlap sets 0x80.
  EXPECT_EQ(d().ledSettings.values[0] & 0x80, 0x80);
  f.Edit({"LED", "Overlap"}, "Enable");
  EXPECT_EQ(d().ledSettings.values[0] & 0x80, 0);
  f.Edit({"LED", "Overlap time"}, "3");
  // The overlap time sits in the top three bits: 3 << 5 = 0x60. This fits the 0xE0 that loading
  // leaves of this value.
  EXPECT_EQ(d().ledSettings.values[6], 0x60);
  f.Edit({"LVI", "LVI Volt"}, "3.6V");
  EXPECT_EQ(d().lviSettings.values[0], 0x0D);

  // The mode decides which items are shown: a master has a clock frequency and duty, a slave has
  // its addresses. The hidden ones remain in the grid.
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "Address 1 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Slave");
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());

  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "PWM polarity"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "Capture");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "PWM polarity"})->IsVisible());

  const int pin = d().FindPinByName("P14");
  f.Edit({"I/O ports", "P1 :", "#14  : P14/SDA", "Comment"}, "sda line");
  // Empty text does not clear a pin comment; the earlier one is expected to stay.
  f.Edit({"I/O ports", "P1 :", "#14  : P14/SDA", "Comment"}, "");
  EXPECT_STREQ(d().GetPin(pin)->comment, "sda line");
}

// ---- Generated code -------------------------------------------------------------------------------

TEST_F(Morvel01Test, DefaultsCallPortClockAndLviOnly) {
  f.Load();
  // With nothing switched on, main still calls the port, clock and LVI setup, in this order. Other
  // init functions join only when their unit is in use.
  EXPECT_EQ(MainCalls(), (Lines{"port_init()", "clock_init()", "LVI_init()"}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (16.000000MHz)"), L("SCCR = (SCCR & 0x9c) | 0x00;", "clock changed")}));
  EXPECT_EQ(f.Body("void LVI_init()"), (Lines{C("initialize LVI, BOD"), L("BODR = 0x09;", "set LVI & BOD")}));
  // The default value 0x09 shows "Interrupt" as the action in the grid, yet no routine is
  // generated. A later test uses 0x0D, which differs only in bit 0x04, and there the routine and
  // its enable line appear.
  EXPECT_FALSE(HasRoutine("void INT_LVI() interrupt 17"));
  // Only the end of port_init is compared, since the lines before it depend on the pins of the
  // sample library.
  Lines port = f.Body("void port_init()");
  const Lines tail = {C("Set port function"),
                      L("//PSR0 = 0x??;", "P0 Ports leakage prevent Register"),
                      L("//PSR2 = 0x??;", "P2 Ports leakage prevent Register"),
                      L("//PSR3 = 0x??;", "P3 Ports leakage prevent Register"),
                      L("//PSR4 = 0x??;", "P1,P4 Ports leakage prevent Register"),
                      "",
                      L("//PSR1 = 0x??;", "USART, I2C port selection"),
                      L("//PSRPWM = 0x??;", "PWM output port selection"),
                      "",
                      C("Set SEG & COM port functions"),
                      L("SEG1S = 0x00;", "SEG7~0"),
                      L("SEG2S = 0x00;", "SEG15~8"),
                      L("SEG3S = 0x00;", "SEG20~16"),
                      L("COMR = 0x00;", "COM7~0")};
  // Must stop the test here: with a shorter body, port.end() - tail.size() would point before the
  // first line.
  ASSERT_GE(port.size(), tail.size());
  EXPECT_EQ(Lines(port.end() - tail.size(), port.end()), tail);
}

TEST_F(Morvel01Test, ClockPortsAndSegments) {
  // The generated line first clears the bits 0x63, the complement of 0x9c, and then sets the new
  // ones: the divider in the low two bits and the source in bits 5 and 6. Source 0 with divider 1,
  // 8 MHz, is the case that needs no write at all.
  struct Row {
    int source, divider;
    Lines body;
  } rows[] = {
      {0, 1, {C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}},
      {1, 3, {C("Ring OSC. (0.016000MHz)"), L("SCCR = (SCCR & 0x9c) | 0x63;", "clock changed")}},
      {2, 2, {C("Sub OSC. 32768"), L("SCCR = (SCCR & 0x9c) | 0x42;", "clock changed")}},
  };
  f.Load();
  for (const Row& r : rows) {
    d().clockSource = r.source;
    d().clockDivider = r.divider;
    f.Refresh();
    EXPECT_EQ(f.Body("void clock_init()"), r.body) << r.source;
  }

  // Port 3 all inputs without pull-ups; P20 an output with every flag.
  for (int pin = 1; pin <= d().pinCount; ++pin) {
    // The high digit is the port and the low digit the bit, so 0x20 is P20. Pins are numbered from
    // 1.
    const int bit = d().GetPortBit(pin);
    if ((bit >> 4) == 3) d().GetPin(pin)->direction = 0;
    if (bit == 0x20) {
      pinStruct* p = d().GetPin(pin);
      p->pullUp = p->openDrain = p->debounce = 1;
    }
  }
  // Each segment register holds one bit per segment, counted from its lowest one: SEG18 and SEG16
  // become bits 2 and 0 of SEG3S, 0x05, and SEG7 becomes bit 7 of SEG1S, 0x80.
  Select("SEG18");
  Select("SEG16");
  Select("COM0");
  Select("SEG7");
  f.Refresh();
  Lines port = f.Body("void port_init()");
  auto has = [&](const std::string& line) { return std::find(port.begin(), port.end(), line) != port.end(); };
  // "P3  " is padded to four characters because the generator aligns the plain port register with
  // names such as P3IO. A direction bit of 0 means input, so P3IO is 0x00 when the whole port
  // reads.
  for (const char* reg : {"P3IO", "P3PU", "P3OD", "P3DB", "P3  "})
    EXPECT_TRUE(has(L(Fmt("%s = 0x00;", reg), std::string(reg) == "P3  " ? "port initial value"
                                                  : std::string(reg) == "P3IO" ? "direction"
                                                  : std::string(reg) == "P3PU" ? "pullup"
                                                  : std::string(reg) == "P3OD" ? "open drain"
                                                                               : "debounce")))
        << reg;
  EXPECT_TRUE(has(L("P2PU = 0x01;", "pullup")));
  EXPECT_TRUE(has(L("P2OD = 0x01;", "open drain")));
  EXPECT_TRUE(has(L("P2DB = 0x01;", "debounce")));
  EXPECT_TRUE(has(L("SEG3S = 0x05;", "SEG20~16")));
  EXPECT_TRUE(has(L("SEG1S = 0x80;", "SEG7~0")));
  EXPECT_TRUE(has(L("COMR = 0x01;", "COM7~0")));
}

TEST_F(Morvel01Test, AdcBuzzerAndExternalInterrupts) {
  f.Load();
  d().adc.use = d().adc.rightAlign = true;
  d().adc.trigger = 5;
  d().adc.sampling = 2;
  d().buzzers[1].buzUse = true;
  d().buzzers[1].buzFrequencyHz = 2000.0;
  // The fields are use, interrupt and detection. Detection 4 sets the edge and polarity bits of
  // INT7, 0x80 each, and leaves EIBOTH clear.
  d().extInts[7] = {true, true, 4};
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()"), (Lines{C("initialize A/D convertor"), L("ADCM = 0x00;", "setting"),
                                              L("ADCM2 = 0xCA;", "trigger source, alignment, frequency")}));
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), S("unsigned int adcVal;"), "\t", L("while(!(ADCM & 0x10));", "wait ADC busy"),
                   L("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), L("ADCM &= ~0x40;", "stop ADC"),
                   S("return\tadcVal;")}));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (Lines{C("start A/D convertor"), L("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
                   L("ADCM |= 0x40;", "start ADC")}));
  EXPECT_EQ(f.Body("void BUZ_init()"),
            (Lines{C("initialize Buzzer"), C("Buzzer1 Frequency (Hz) = 2000.000000"), L("BUZCR1 = 0x00;", "clock source"),
                   L("BUZDR1 = 0x7C;", "count value")}));
  EXPECT_EQ(f.Body("void BUZ_OnOff(unsigned char index, unsigned char On)"),
            (Lines{C("Buzzer ON(On=1) / OFF(On=0)"),
                   L("if (index == 0) BUZCR0 = (On)? (BUZCR0 | 1) : (BUZCR0 & (~1));", "ON / OFF"),
                   L("else BUZCR1 = (On)? (BUZCR1 | 1) : (BUZCR1 & (~1));", "ON / OFF")}));
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x80;", "level / edge"), L("EIPOLA = 0x80;", "polarity"),
                   L("EIBOTH = 0x00;", "both polarity"), L("EIFLAG = 0x00;", "clear all flags"),
                   L("IE3 |= 0x20;", "INT. 7~2"), L("EIENAB = 0x80;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext7() interrupt 23"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT7"));

  // Without right alignment the 12-bit result fills the upper end of the 16-bit word, so the
  // generated read function has to shift it down by 4.
  d().adc.rightAlign = false;
  d().adc.interrupt = true;
  d().buzzers[0].buzUse = true;
  d().extInts[0] = {true, true, 2};
  // Detection 2 and 5 both react to either polarity and set EIBOTH bits 0 and 1. Only 5 is an edge
  // mode, so EIEDGE gains bit 1 for INT1 and stays clear for INT0: 0x82 together with INT7.
  d().extInts[1] = {true, false, 5};
  Select("INT7");
  f.Refresh();
  Lines read = f.Body("unsigned int ADC_read()");
  EXPECT_NE(std::find(read.begin(), read.end(), L("adcVal >>= 4;", "data alignment")), read.end());
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 7"));
  Lines buz = f.Body("void BUZ_init()");
  // One heading, three lines for each buzzer and a blank line between them make eight. The ASSERT
  // protects the indexing that follows.
  ASSERT_EQ(buz.size(), 8u);
  EXPECT_EQ(buz[4], "");
  EXPECT_EQ(buz[3], L("BUZDR0 = 0xFF;", "count value"));
  Lines ext = f.Body("void ExINT_init()");
  EXPECT_EQ(ext[1], L("EIEDGE = 0x82;", "level / edge"));
  EXPECT_EQ(ext[3], L("EIBOTH = 0x03;", "both polarity"));
  EXPECT_EQ(ext[5], L("IE |= 0x01;", "INT. 1~0"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : Select pin function as INT7"));
}

TEST_F(Morvel01Test, TimerLines) {
  f.Load();
  morvel::Timer16& t = d().timers[1];
  t.use = t.interrupt = t.pwmHighFirst = true;
  t.function = 2;
  t.periodMs = 1.0;
  t.pwmDuty = 50.0;
  Select("PWM1");
  f.Refresh();
  EXPECT_EQ(t.prescalerIndex, 0);
  // The count registers get the searched counts split into bytes: 15999 is 0x3E7F and the duty
  // count 7999 is 0x1F3F. The period in the comment line is the achieved one, not the request.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1CR = 0xC2;", "PWM setting"), L("PWM1PRL = 0x7F;", "period count Low"),
                   L("PWM1PRH = 0x3E;", "period count High"), L("PWM1DRL = 0x3F;", "duty count Low"),
                   L("PWM1DRH = 0x1F;", "duty count High"), L("T1CR1 = 0x03;", "port setting"),
                   L("T1CR |= 0x01;", "clear counter"), L("IE2 |= 0x02;", "Enable Timer1 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer1() interrupt 13"));

  d().timers[0].use = true;
  d().timers[0].function = 1;
  d().timers[2].use = true;
  f.Refresh();
  // Timer0 has no interrupt set, so the body ends with the counter clear and no enable line.
  // Capture uses the timer's tie-break, hence 249 = 0xF9 with a high byte of 0.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit capture, period = 1.000000mS"), L("T0CR = 0xB2;", "capture setting"),
                   L("T0DRL = 0xF9;", "period count Low"), L("T0DRH = 0x00;", "period count High"),
                   L("T0CR1 = 0x00;", "port setting"), L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_EQ(f.Body("void Timer2_init()")[2], L("T2CR = 0x92;", "timer setting"));
}

TEST_F(Morvel01Test, I2cUartWatchdogWatchTimerLedAndLvi) {
  f.Load();
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  // Both UART0 interrupts share one enable line: numbers 2 and 3 give the bits 0x04 and 0x08,
  // together 0x0C.
  d().uarts[0].use = d().uarts[0].rxInterrupt = d().uarts[0].txInterrupt = true;
  d().wdt.wdtUse = true;
  d().wt.wtUse = d().wt.wtInterrupt = true;
  d().wt.wtPeriod = 3;
  d().wt.wtClockSource = 2;
  d().ledSettings.flags[0] = true;
  d().ledSettings.values[4] = 0x1234;
  d().ledSettings.values[6] = 0x80;
  d().lviSettings.values[0] = 0x0D;
  f.Refresh();
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"), C("High duty = 50.187500(%)"),
                   L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"), L("I2CMR = 0x4C;", "setting")}));
  // The generated code still comes out when no pins are selected; the user only gets a warning.
  // Selecting SDA and SCL further down must make it disappear.
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART0 : ASync. 9615bps N 8 1"), L("UCTRL02 = 0x02;", "activate UART0"),
                   L("UCTRL01 = 0x06;", "Async/Sync, bit count, parity"), L("UCTRL02 |= 0xEC;", "interrupt, speed"),
                   L("//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL03 = 0x00;", "stop bit"), L("UBAUD0 = 0x67;", "baud rate"), "",
                   L("IE |= 0x0C;", "enable UART0 interrupt")}));
  // The expected enable lines follow one pattern: six interrupts per register through IE, IE1, IE2
  // and IE3. Number 15 is therefore bit 3 of IE2, 0x08, and number 23 bit 5 of IE3, 0x20.
  EXPECT_TRUE(HasRoutine("void INT_USART0_Rx() interrupt 2"));
  EXPECT_TRUE(HasRoutine("void INT_USART0_Tx() interrupt 3"));
  EXPECT_TRUE(HasWarning("UART0 : Select pin function as RxD0"));
  // The read and write functions contain a branch only for a UART in use, so UART1 is absent here.
  EXPECT_EQ(f.Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (Lines{L("if (ch == (unsigned char)0) {", "UART0"), L("\twhile(!(USTAT0 & 0x80));", "wait"),
                   L("\tUDATA0 = dat;", "write"), S("}")}));
  EXPECT_EQ(f.Body("unsigned char UART_read(unsigned char ch)"),
            (Lines{S("unsigned char dat;"), "\t", L("if (ch == (unsigned char)0) {", "UART0"),
                   L("\twhile(!(USTAT0 & 0x20));", "wait"), L("\tdat = UDATA0;", "read"), S("}"), S("return\tdat;")}));
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"), L("WDTMR = 0x80;", "setting"),
                   S("WDT_clear();"), L("IE2 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 15"));
  // 0x8E consists of 0x80, the period 3 << 2 and the clock source 2. The count of 0 has been
  // raised to 1, and the clear bit is set in a separate write after it.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), L("WTMR = 0x8E;", "setting"), L("WTR = 0x01;", "set duty"),
                   L("WTR |= 0x80;", "clear WT"), L("IE |= 0x10;", "Enable WT interrupt")}));
  EXPECT_EQ(f.Body("void LED_init()"),
            (Lines{C("initialize LED"), L("LEDCON = 0x00;", "set LED control"), L("LEDCCR = 0x00;", "set LED clock"),
                   L("LEDCOM = 0x00;", "set COM scan width"), L("DIMM = 0x00;", "set Dimming"),
                   L("FULLREG1 = 0x34;", "set Full count LOW"), L("FULLREG2 = 0x12;", "set Full count HIGH"),
                   L("LEDSR = 0x80;", "set LED status"), L("IE1 |= 0x01;", "Enable LED interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_LED() interrupt 6"));
  EXPECT_EQ(f.Body("void LVI_init()"), (Lines{C("initialize LVI, BOD"), L("BODR = 0x0D;", "set LVI & BOD"),
                                              L("IE2 |= 0x20;", "Enable LVI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 17"));
  EXPECT_FALSE(HasRoutine("void INT_TouchSync() interrupt 5"));

  d().i2c.i2cMaster = false;
  d().i2c.i2cInterrupt = true;
  Select("SDA");
  Select("SCL");
  d().uarts[0].use = false;
  // A fresh record drops old interrupts and brings back the 9600 baud default. Without interrupts
  // the baud rate is the last line of the body, which the check on uart.back() relies on.
  d().uarts[1] = morvel::UartSetting{};
  d().uarts[1].use = true;
  d().uarts[1].dataBits = 9;
  d().uarts[1].parity = 1;
  d().uarts[1].stopBits = 2;
  // The watchdog either interrupts or resets. Choosing reset changes WDTMR from 0x80 to 0xC0 and
  // removes the line that enables the interrupt.
  d().wdt.wdtReset = true;
  f.Refresh();
  Lines i2c = f.Body("void I2C_init()");
  EXPECT_EQ(i2c[1], C("Slave"));
  EXPECT_EQ(i2c[4], L("I2CMR = 0x58;", "setting"));
  EXPECT_EQ(i2c[5], L("IE1 |= 0x08;", "Enable I2C interrupt"));
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL"));
  Lines uart = f.Body("void UART_init()");
  EXPECT_EQ(uart[3], L("UCTRL11 = 0x2E;", "Async/Sync, bit count, parity"));
  EXPECT_EQ(uart[6], L("UCTRL13 = 0x04;", "stop bit"));
  // With nine data bits the generator adds two commented-out lines for the ninth bit, which moves
  // the baud rate line further down.
  EXPECT_EQ(uart[7], L("//UCTRL13 |= 0x02;", "enable line when you want to set Tx 9th bit"));
  EXPECT_EQ(uart[8], L("//UCTRL13 |= 0x01;", "enable line when you want to set Rx 9th bit"));
  EXPECT_EQ(uart.back(), L("UBAUD1 = 0x67;", "baud rate"));
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"),
                                              L("WDTMR = 0xC0;", "setting"), S("WDT_clear();")}));
}

TEST_F(Morvel01Test, RefreshAndReopenChangeNothing) {
  f.Load();
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 3.0;
  d().i2c.i2cSclFrequency = 123456.0;
  for (auto& t : d().timers) {
    t.use = true;
    t.function = 2;
    // Chosen to miss the reachable values: at 128 kHz 0.3333 ms is 42.66 clocks, so 43 are used
    // and 0.3359375 ms is written back. Only the first refresh may round in this way.
    t.periodMs = 0.3333;
    t.pwmDuty = 12.345;
  }
  d().uarts[1].use = d().uarts[1].sync = true;
  d().uarts[1].baudRate = 77777.0;
  d().buzzers[0].buzUse = true;
  d().buzzers[0].buzFrequencyHz = 3906.25;  // a band edge reached by two dividers
  d().clockSource = 1;
  f.Refresh();
  const std::string first = f.AllText();
  // The second run starts from the achieved values and must give the same text, or simply looking
  // at a project would change its code.
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  const std::string saved = f.SavedText();
  // After reopening, the settings have passed through six decimals: 0.335938 ms is 43.00006 clocks
  // and must still lead to 43. Both the saved records and the generated text have to come out the
  // same.
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), first);
}

}  // namespace
