/*
 * Checks one microcontroller device model from its saved records through to the C source it
 * generates. A test changes settings in the model, the grid or the working data file, then loads
 * or refreshes, and compares grid values, saved records, warnings and generated function bodies
 * with exact text. Generated code lands in the sourceSections global, so a body is valid just for
 * the latest refresh and settings written straight into the model need a refresh before their code
 * is checked. Expected numbers assume an 8 MHz system clock unless a test picks another source.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/morvel_nistra/Nistra01.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds the expected text of a generated statement with its comment. The statement is padded to
// 16 columns, so a short one such as "T0DR = 0x7F;" gets trailing blanks before the tab, while a
// longer one is kept whole and just pushes the comment to the right. A change to this format
// breaks nearly every body comparison below.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Lists the direct children in grid order without descending, so a nested group such as EINT5
// contributes just its own name. The pointer is used unchecked: a group or item that can't be
// found must not be passed in.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// "AUTHORITY = 0xHH;" with its comment, whatever the two codes are.
bool IsAuthorityLine(const std::string& line, const char* comment) {
  // The leading tab belongs to the prefix because generated statements are indented by one tab.
  const std::string prefix = "\tAUTHORITY = 0x";
  // Two code digits and at least one more character must follow the prefix; checking the length
  // first keeps the substr below from reading a shortened code.
  if (line.rfind(prefix, 0) != 0 || line.size() < prefix.size() + 3) return false;
  const std::string hex = line.substr(prefix.size(), 2);
  if (!std::all_of(hex.begin(), hex.end(), [](char c) { return std::isdigit(c) || (c >= 'A' && c <= 'F'); }))
    return false;
  // Rebuilding the whole line from the two digits also checks the semicolon, the padding and the
  // comment, which the prefix test leaves open.
  return line == L("AUTHORITY = 0x" + hex + ";", comment);
}

// Base of the device tests: builds the device in a fixture with a pin list and adds shortcuts for
// the working data file, pin selection, warnings and generated sections. Each test gets a fresh
// object, but sourceSections is global and outlives it.
class Nistra01Test : public ::testing::Test {
 protected:
  // The pin list decides which peripherals the grid can offer. By default it is the sample
  // library's list for this part; a derived class passes a shorter one to try a package with fewer
  // pins.
  explicit Nistra01Test(Lines pins = SampleLibraryPins("dev_Nistra01", "Nistra01"))
      : f(CreateDevice("Nistra01.h"), "Nistra01", "LQFP", pins) {
    f.dev().headerName = "Nistra01.h";
  }
  // The cast is unchecked and relies on CreateDevice returning this class for "Nistra01.h".
  CDev_Nistra01& d() { return static_cast<CDev_Nistra01&>(f.dev()); }
  // The temporary stream replaces the old contents and closes at the end of the statement, so the
  // text is complete on disk before any load that follows.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Defaults are restored between writing and loading, so a setting the text does not mention ends
  // up at its default instead of keeping what an earlier step left. Tests that want to see old
  // values survive write the file and call LoadProject themselves. A failed assertion here leaves
  // this helper but not the calling test.
  void Reload(const std::string& text) {
    WriteWorkFile(text);
    d().InitDefaults();
    ASSERT_TRUE(d().LoadProject());
  }
  // Finds the pin carrying the named function, then tries its function names 0 to 9 and stores the
  // matching position as the pin's selection. The name must be complete, including brackets as in
  // "(RXD1)". If several positions match, the last one stays; if none does, the selection is left
  // as it was without a failure.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) d().GetPin(pin)->selectedFunction = k;
  }
  // Compares complete messages, so an expectation of absence holds just for that exact wording.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Extracts the init calls from the main section in the order they are generated. For
  // "\tport_init();" the brackets start at index 10, so substr(1, 11) drops the tab and the
  // semicolon and leaves "port_init()".
  Lines MainCalls() {
    Lines out;
    for (const std::string& l : sourceSections[SECTION_MAIN].AllLines())
      if (l.find("_init()") != std::string::npos) out.push_back(l.substr(1, l.find("()") + 1));
    return out;
  }
  // The device's own records: every saved line from "ADC" on.
  Lines OwnRecords() {
    // Relies on ADC being the first record the device writes itself; everything before it, the CLK
    // line included, is dropped. Blank lines are skipped so that the index of an expected record
    // equals its position.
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

// Value part shared by the records of the seven general setting blocks when nothing is set: flags
// and integers first, then the floating-point values.
const char* const kZeroSetting = " 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000";

// ---- Model and records ----------------------------------------------------------------------------

TEST_F(Nistra01Test, VectorsAndSystemClock) {
  // The table position is also the interrupt number printed in a routine header: entry 18 becomes
  // "void INT_Timer0_1() interrupt 18". Entry 17 is a gap that must stay in place, with empty
  // texts and an empty header, or all later numbers would shift by one.
  ASSERT_EQ(d().vectors.size(), 30u);
  EXPECT_STREQ(d().vectors[0].routineName, "INT_IR()");
  EXPECT_STREQ(d().vectors[16].description, "Timer4 ~ 6 match interrupt");
  EXPECT_STREQ(d().vectors[17].routineName, "");
  EXPECT_STREQ(d().vectors[17].description, "");
  EXPECT_STREQ(d().vectors[18].routineName, "INT_Timer0_1()");
  EXPECT_STREQ(d().vectors[29].routineName, "INT_CRC()");
  EXPECT_EQ(d().GetInterruptRoutineHeader(17), "");

  // Each source uses just its own input: 0 looks up the internal RC index, 1 takes the external
  // frequency, 2 and 3 are fixed at 32768 Hz and 256 kHz. An RC index of 9 and a source of 7 are
  // outside their lists and both give 8 MHz.
  struct Row {
    int source, rc;
    double ext, hz;
  } rows[] = {{0, 4, 8e6, 16000000.0}, {0, 0, 8e6, 1000000.0}, {0, 9, 8e6, 8000000.0}, {1, 3, 12e6, 12000000.0},
              {2, 3, 8e6, 32768.0},    {3, 0, 8e6, 256000.0},  {7, 0, 8e6, 8000000.0}};
  for (const Row& r : rows) {
    d().clockSource = r.source;
    d().intRcFreqIndex = r.rc;
    d().extClockFreq = r.ext;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), r.hz) << r.source << " " << r.rc;
  }
}

TEST_F(Nistra01Test, SavedRecordsBeforeAndAfterTheFirstRefresh) {
  // The order of this list matters, because the second half of the test replaces entries by index:
  // 3 to 10 are EXTINT, 11 and 12 I2C, 13 and 14 SPI, 15 to 21 TMR, 22 and 23 UART, 24 WDT and 25
  // WT.
  Lines expected = {"ADC 0 0 0 0 2", "BIT 0 0 0.000000", "BUZ 0 0.000000"};
  for (int n = 0; n < 8; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  for (int n = 0; n < 2; ++n) expected.push_back(Fmt("I2C%d 0 0 0 1 0 0 50.000000 10000.000000", n));
  for (int n = 0; n < 2; ++n) expected.push_back(Fmt("SPI%d 0 0 0 0 0 0 0 0 0 0", n));
  // The two n >= 2 fields are bitCount and the PWM polarity: both are set for timers 2 to 6 and
  // clear for timers 0 and 1.
  for (int n = 0; n < 7; ++n)
    expected.push_back(Fmt("TMR%d 0 0 %d 0 0 1.000000 0 %d 50.000000", n, n >= 2, n >= 2));
  expected.push_back("UART0 0 0 0 0 9600.000000 0 8 1");
  expected.push_back("UART1 0 0 0 0 9600.000000 0 8 1");
  expected.push_back("WDT 0 0 0");
  expected.push_back("WT 0 0 0 0 0");
  for (const char* tag : {"IR", "CEC", "SP_ov", "Comp", "LVI", "RTC", "CRC"}) expected.push_back(tag + std::string(kZeroSetting));
  EXPECT_EQ(OwnRecords(), expected);
  EXPECT_NE(f.SavedText().find("CLK 0 3 8000000.000000\n"), std::string::npos);

  // The first refresh writes the achieved values back and raises the two watch counts to 1; the
  // PWM polarities the working data file now holds are kept.
  f.Load();
  // A requested period of 0 is replaced by the shortest one the interval timer can reach.
  expected[1] = "BIT 0 0 " + Fmt("%lf", 0.0078125);
  // A request of 0 Hz ends at the slowest buzzer setting: divider 256, 256 counts and a factor of
  // 2 make 131072 clocks.
  expected[2] = "BUZ 0 " + Fmt("%lf", 8000000.0 / 131072);
  // At 8 MHz, 10 kHz takes 800 clocks, which is 4 * (100 + 99 + 1). The high part is 4 * 100 + 3 =
  // 403 clocks, hence 50.375 % in place of the requested 50 %.
  expected[11] = "I2C0 0 0 0 1 0 0 50.375000 10000.000000";
  expected[12] = "I2C1 0 0 0 1 0 0 50.375000 10000.000000";
  // 9600 baud is not reachable exactly: 16 * (51 + 1) = 832 clocks per bit give 8000000 / 832 =
  // 9615.384615.
  expected[22] = "UART0 0 0 0 0 9615.384615 0 8 1";
  expected[23] = "UART1 0 0 0 0 9615.384615 0 8 1";
  expected[24] = "WDT 0 0 1";
  expected[25] = "WT 0 0 0 0 1";
  EXPECT_EQ(OwnRecords(), expected);
}

TEST_F(Nistra01Test, RecordsReadFirstOrLastLineAndMadeSafe) {
  // Every record here holds something unusual: a value outside its list, a number too wide for its
  // register, a repeated record, a channel the part lacks or a tag in lower case. The checks below
  // show two treatments: choices outside their list fall back to a default, while counts and
  // register images are masked to the bits that exist.
  Reload(
      "CLK 9 7 50000000\n"
      "ADC 1 1 1 12 9\n"
      "EXTINT3 1 1 4\nEXTINT3 0 1 7\nEXTINT9 1 1 1\n"
      "WDT 1 1 300\nWDT 0 0 9\n"
      "wt 1 1 2 3 200\nWT 0 0 0 0 5\n"
      "I2C1 1 1 1 0 81 255 150.0 400000.0\nI2C2 1 1 1 1 1 1 1 1\n"
      "SPI0 1 1 1 1 9 9 1 1 1 1\n"
      "TMR1 1 1 0 1 7 2.5 74565 1 -5\nTMR4 1 0 0 0 2 3.0 16 1 20.0\nTMR4 1 1 0 0 1 4.0 17 0 30.0\nTMR7 1 1 1 1 1 1 1 1 1\n"
      "UART1 1 0 0 1 4800.0 5 12 3\n"
      "SP_ov 1 1 255 0 262143 131071 131071 0 0 0 0 0 0 0 0 0 0 0\n"
      "Comp 0 1 255 255 0 255 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "LVI 0 0 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "RTC 1 0 255 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "CRC 1 0 255 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  EXPECT_EQ(d().clockSource, 0);  // 9 is no source
  EXPECT_EQ(d().intRcFreqIndex, 3);
  // 50 MHz is limited to the upper bound of 16 MHz, not replaced by the 8 MHz default.
  EXPECT_DOUBLE_EQ(d().extClockFreq, 16000000.0);
  EXPECT_TRUE(d().adc.use);
  // Trigger 12 is past the last choice, 8, and becomes 0; sampling 9 falls back to its default of
  // 2, so the fallback is not 0 for every field.
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 2);
  EXPECT_FALSE(d().extInts[3].use);  // the later line wins
  EXPECT_EQ(d().extInts[3].detection, 0);  // 7 is no detection
  EXPECT_FALSE(d().extInts[1].use);  // EXTINT9 is ignored
  EXPECT_TRUE(d().wdt.wdtUse);  // the first line wins
  // 300 is 0x12C, so 0x2C = 44 remains after masking to eight bits.
  EXPECT_EQ(d().wdt.wdtCount, 300 & 0xFF);
  EXPECT_TRUE(d().wt.wtUse);  // any line beginning with WT
  EXPECT_EQ(d().wt.wtPeriod, 2);
  EXPECT_EQ(d().wt.wtClockSource, 3);
  // The watch timer count has seven bits: 200 is 0xC8 and leaves 0x48 = 72.
  EXPECT_EQ(d().wt.wtCount, 200 & 0x7F);
  EXPECT_TRUE(d().i2cs[1].i2cMaster);
  EXPECT_FALSE(d().i2cs[1].sdaHold);
  // 81 is 0x51 and 255 is 0xFF; bit 0 is cleared in both because slave addresses must be even.
  EXPECT_EQ(d().i2cs[1].i2cAddress0, 0x50);
  EXPECT_EQ(d().i2cs[1].i2cAddress1, 0xFE);
  EXPECT_DOUBLE_EQ(d().i2cs[1].i2cHighDuty, 100.0);
  // The I2C2 record must not spill into an existing channel, so channel 0 is still unused.
  EXPECT_FALSE(d().i2cs[0].i2cUse);
  EXPECT_EQ(d().spis[0].edge, 0);
  EXPECT_EQ(d().spis[0].speed, 0);
  EXPECT_TRUE(d().spis[0].rx);
  EXPECT_EQ(d().timers[1].function, 0);
  // 74565 is 0x12345, of which 0x2345 fits the 16-bit field, although this timer counts in eight
  // bits.
  EXPECT_EQ(d().timers[1].tdr, 74565 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d().timers[1].pwmDutyPercent, 0.0);
  // Of the two TMR4 records the second one counts, as with EXTINT, whereas WDT and WT keep their
  // first record.
  EXPECT_EQ(d().timers[4].function, 1);
  EXPECT_DOUBLE_EQ(d().timers[4].periodMs, 4.0);
  EXPECT_FALSE(d().timers[4].pwmHighFirst);
  EXPECT_FALSE(d().timers[0].use);
  EXPECT_EQ(d().uarts[1].parity, 0);
  EXPECT_EQ(d().uarts[1].dataBits, 8);
  EXPECT_EQ(d().uarts[1].stopBits, 1);
  // The general blocks carry two flags before their values, so the third number of a record is
  // values[0]. Each value has its own mask: 0x1F for the stack control, 17 bits for the program
  // address, 16 bits for a stack address.
  EXPECT_EQ(d().spSettings.values[0], 0x1F);
  EXPECT_EQ(d().spSettings.values[2], 0x1FFFF);
  EXPECT_EQ(d().spSettings.values[3], 0xFFFF);
  EXPECT_EQ(d().compSettings.values[0], 0x77);
  EXPECT_EQ(d().compSettings.values[1], 0xFF);
  EXPECT_EQ(d().compSettings.values[3], 0x77);
  EXPECT_EQ(d().lviSettings.values[0], 0x3F);
  EXPECT_EQ(d().rtcSettings.values[0], 0x0F);
  EXPECT_EQ(d().rtcSettings.values[1], 0x60);
  EXPECT_EQ(d().crcSettings.values[0], 0x60);

  // A short line changes only what it gives; an unreadable field stops the line there.
  WriteWorkFile("BUZ 1\nTMR2 0 1 1 0 0 x 5\n");
  // No defaults are restored before this load, so 777 can survive only if the missing second field
  // leaves the member alone.
  d().buzzer.buzFrequencyHz = 777.0;
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().buzzer.buzUse);
  EXPECT_DOUBLE_EQ(d().buzzer.buzFrequencyHz, 777.0);
  // The fields before the unreadable "x" are already stored; the period at "x" keeps 1.0 and the 5
  // behind it is not taken as the TDR value.
  EXPECT_TRUE(d().timers[2].interrupt);
  EXPECT_DOUBLE_EQ(d().timers[2].periodMs, 1.0);
  EXPECT_EQ(d().timers[2].tdr, 0);

  // Unreadable file: nothing changes.
  std::filesystem::remove(f.workFile());
  // 33 is not a default, so it would show if a failed load reset or overwrote the settings.
  d().wdt.wdtCount = 33;
  EXPECT_FALSE(d().LoadProject());
  EXPECT_EQ(d().wdt.wdtCount, 33);
}

TEST_F(Nistra01Test, EmptyFileKeepsDefaultsAndSaveLoadSaveRoundTrips) {
  Reload("");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  EXPECT_TRUE(d().timers[2].bitCount);
  EXPECT_TRUE(d().i2cs[0].sdaHold);
  EXPECT_DOUBLE_EQ(d().i2cs[1].i2cSclFrequency, 10000.0);
  EXPECT_EQ(d().uarts[0].dataBits, 8);

  // Nothing is refreshed between these assignments and the save, so the raw requests reach the
  // file and no search rounds them first.
  d().clockSource = 1;
  d().extClockFreq = 11059200.0;
  d().adc.use = d().adc.rightAlign = true;
  d().adc.trigger = 4;
  d().bitUse = true;
  d().bitPeriodMs = 16.0;
  d().buzzer.buzFrequencyHz = 2000.0;
  d().extInts[5] = {true, true, 5};
  // The inner braces fill the shared I2C part: use, interrupt, master, two addresses, high duty,
  // frequency and the two derived counts. The counts are not part of the record, so they are left
  // at 0 here.
  d().i2cs[1] = {{true, true, true, 0x20, 0x40, 30.0, 100000.0, 0, 0}, false};  // SDA hold off
  d().spis[1].use = d().spis[1].ssPin = true;
  d().spis[1].edge = 3;
  d().spis[1].speed = 6;
  d().timers[3].use = d().timers[3].externalInput = true;
  d().timers[3].tdr = 0x1234;
  d().timers[0].function = 2;
  d().uarts[1].use = d().uarts[1].sync = true;
  d().wdt.wdtCount = 0x40;
  d().wt.wtCount = 0x11;
  d().irSettings.flags[1] = true;
  d().spSettings.values[2] = 0x1ABCD;
  d().compSettings.values[1] = 0x53;
  d().rtcSettings.values[0] = 0x0A;
  d().crcSettings.values[0] = 0x40;
  d().sp_SFR0.values[0] = 1;
  // Comparing the complete text covers every record at once, including those of settings the lines
  // above leave alone.
  const std::string saved = f.SavedText();
  d().InitDefaults();
  // Cleared by hand so that the 1 checked at the end can only come from the file, whatever
  // InitDefaults does with this block.
  d().sp_SFR0 = settingStruct{};
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(d().sp_SFR0.values[0], 1);
}

// ---- Searches -------------------------------------------------------------------------------------

TEST_F(Nistra01Test, BitBuzzerSclAndBaudSearches) {
  // The achieved periods follow 2^(k+1) ms for prescaler select 0 and 2^(k-7) ms for select 1, so
  // the two ranges meet at 1 ms and 2 ms. A request of 1.5 ms is equally far from both and goes to
  // the shorter one. Zero and negative requests end at the shortest period, 1000 ms at the
  // longest.
  struct Bit {
    double request;
    int p, k;
    double achieved;
  } bits[] = {{0.0, 1, 0, 0.0078125}, {1000.0, 0, 7, 256.0}, {1.0, 1, 7, 1.0}, {1.5, 1, 7, 1.0}, {2.0, 0, 0, 2.0},
              {0.5, 1, 6, 0.5},       {-3.0, 1, 0, 0.0078125}};
  for (const Bit& b : bits) {
    d().bitPeriodMs = b.request;
    d().BestFitBit();
    EXPECT_EQ(d().bitPrescalerSelect, b.p) << b.request;
    EXPECT_EQ(d().bitIntervalSelect, b.k) << b.request;
    EXPECT_DOUBLE_EQ(d().bitPeriodMs, b.achieved) << b.request;
  }

  const double fx = 8000000.0;
  // The frequency is fx / (2 * divider * (count + 1)). For 2000 Hz with divider 32, count 62 gives
  // 1984.1 Hz and count 61 gives 2016.1 Hz; the first is slightly nearer and wins.
  struct Buz {
    double request;
    int prescaler, count;
    double achieved;
  } buz[] = {{0.0, 3, 255, 61.03515625}, {1e6, 0, 0, 125000.0}, {2000.0, 0, 62, fx / (64.0 * 63)}};
  for (const Buz& b : buz) {
    d().buzzer.buzFrequencyHz = b.request;
    d().buzzer.BestFit(fx, common::kBuzzerLeadingOnePass);
    // The member holds the divider itself, 32 to 256, and not its position in the list.
    EXPECT_EQ(d().buzzer.buzPrescaler, 32 << b.prescaler) << b.request;
    EXPECT_EQ(d().buzzer.buzCount, b.count) << b.request;
    EXPECT_DOUBLE_EQ(d().buzzer.buzFrequencyHz, b.achieved) << b.request;
  }

  // One SCL period is 4 * (high + low + 1) clocks, of which 4 * high + 3 are high. With counts 10
  // and 9 that is 80 clocks, so 100 kHz, and 43 / 80 = 53.75 %. The extremes are counts 0 and 0
  // with 4 clocks, and 255 and 255 with 2044.
  struct Scl {
    double hz, duty;
    int high, low;
    double achievedHz, achievedDuty;
  } scls[] = {{100000.0, 50.0, 10, 9, 100000.0, 53.75},
              {1e9, 50.0, 0, 0, fx / 4, 75.0},
              {0.0, 50.0, 255, 255, fx / 2044, 1023.0 * 100 / 2044}};
  for (const Scl& s : scls) {
    d().i2cs[1].i2cSclFrequency = s.hz;
    d().i2cs[1].i2cHighDuty = s.duty;
    d().BestFitScl(fx, 1);
    EXPECT_EQ(d().i2cs[1].i2cHighCount, s.high) << s.hz;
    EXPECT_EQ(d().i2cs[1].i2cLowCount, s.low) << s.hz;
    EXPECT_DOUBLE_EQ(d().i2cs[1].i2cSclFrequency, s.achievedHz) << s.hz;
    EXPECT_DOUBLE_EQ(d().i2cs[1].i2cHighDuty, s.achievedDuty) << s.hz;
  }

  // Clocks per bit are 16 * (count + 1) at normal speed, 8 * (count + 1) at double speed and 2 *
  // (count + 1) on a synchronous channel. The synchronous search stops at count 1, so its fastest
  // rate is fx / 4 and not fx / 2.
  struct Baud {
    bool sync;
    double request;
    int count, doubleSpeed;
    double achieved;
  } bauds[] = {{false, 9600.0, 51, 0, fx / 832},  // double speed v = 103 gives the same rate; normal speed is later
               {false, 1e9, 0, 1, fx / 8},
               {false, 0.0, 255, 0, fx / 4096},
               // A synchronous channel has no double-speed bit: it comes back 0 whatever came before.
               {true, 9600.0, 255, 0, fx / 512},
               {true, 1e9, 1, 0, fx / 4}};
  for (const Baud& b : bauds) {
    d().uarts[0].sync = b.sync;
    d().uarts[0].baudRate = b.request;
    // Preset to 1 so that an expected 0 must have been written by the search.
    d().uarts[0].doubleSpeed = 1;
    d().BestFitBaud(fx, 0);
    EXPECT_EQ(d().uarts[0].baudCount, b.count) << b.request;
    EXPECT_EQ(d().uarts[0].doubleSpeed, b.doubleSpeed) << b.request;
    EXPECT_DOUBLE_EQ(d().uarts[0].baudRate, b.achieved) << b.request;
  }
  d().uarts[0].baudRate = 1234.0;
  d().BestFitBaud(fx, 2);  // no third channel: nothing changes
  EXPECT_DOUBLE_EQ(d().uarts[0].baudRate, 1234.0);
}

TEST_F(Nistra01Test, TimerSearches) {
  const double fx = 8000000.0;
  // Count members hold the number of counts minus one, as the registers do: 1 ms at 8 MHz is 32 *
  // 250 clocks on timer 0, so periodCount is 249. With external input the search picks index 7,
  // copies tdr into periodCount and leaves the period alone.
  struct Row {
    int n, function;
    bool external;
    double ms, duty;
    int prescalerIndex, periodCount, dutyCount;
    double achievedMs, achievedDuty;
  } rows[] = {
      // 8-bit: prescalers 2, 4, 8, 32, 128, 512, 2048; PWM has the full count 256.
      {0, 2, false, 1.0, 50.0, 3, 255, 127, 1.024, 50.0},
      {1, 2, false, 1e-9, 0.0, 0, 255, 3, 512 / fx * 1000, 4.0 / 256 * 100},
      {1, 2, false, 1e12, 150.0, 6, 255, 254, 524288 / fx * 1000, 255.0 / 256 * 100},
      {0, 0, false, 1.0, 50.0, 3, 249, 0, 1.0, 50.0},
      {0, 1, false, 1e-9, 50.0, 0, 3, 0, 8 / fx * 1000, 50.0},
      {1, 0, false, 1e12, 50.0, 6, 255, 0, 524288 / fx * 1000, 50.0},
      {0, 0, true, 2.5, 50.0, 7, 0x40, 0, 2.5, 50.0},
      // 16-bit: prescalers 2048, 512, 64, 8, 4, 2, 1; equal periods go to the later prescaler.
      {2, 0, false, 1.0, 50.0, 6, 7999, 0, 1.0, 50.0},
      {3, 2, false, 1.0, 25.0, 6, 7999, 1999, 1.0, 25.0},
      {4, 0, false, 1e12, 50.0, 0, 65535, 0, 134217728 / fx * 1000, 50.0},
      {5, 1, false, 1e-9, 50.0, 6, 3, 0, 4 / fx * 1000, 50.0},
      {6, 2, false, 1e-9, 80.0, 6, 3, 3, 4 / fx * 1000, 100.0},  // fewer than 5 counts: duty count 3
      {6, 1, true, 3.0, 50.0, 7, 0x40, 0, 3.0, 50.0},
  };
  for (const Row& r : rows) {
    CDev_Nistra01::timerSetting& t = d().timers[r.n];
    t.function = r.function;
    t.externalInput = r.external;
    t.periodMs = r.ms;
    t.pwmDutyPercent = r.duty;
    // Both fields are set anew for each row, because rows reuse the same timers: tdr feeds the
    // external-input rows, and the zero shows that functions other than PWM leave dutyCount alone.
    t.tdr = 0x40;
    t.dutyCount = 0;
    if (r.n < 2) d().BestFitTimer01(r.n, fx);
    else d().BestFitTimer23456(r.n, fx);
    EXPECT_EQ(t.prescalerIndex, r.prescalerIndex) << r.n << " " << r.ms;
    EXPECT_EQ(t.periodCount, r.periodCount) << r.n << " " << r.ms;
    EXPECT_EQ(t.dutyCount, r.dutyCount) << r.n << " " << r.ms;
    // The expected period is computed in a different order of operations from the search, so the
    // last bits may differ; the integer results above must match exactly.
    EXPECT_NEAR(t.periodMs, r.achievedMs, 1e-12) << r.n << " " << r.ms;
    EXPECT_NEAR(t.pwmDutyPercent, r.achievedDuty, 1e-9) << r.n << " " << r.ms;
  }
}

// The timers compute a candidate as prescaler / fx * count: the windowed search must pick the
// brute-force winner on every input (exact candidates, their ties across prescalers, the points
// half-way between two counts, and both bounds), and find its own result again.
TEST(Nistra01Searches, WindowedTimerSearchMatchesBruteForce) {
  // Sorted from the largest divider down. As the later entry wins among equal periods, this order
  // is what makes the smallest divider, and with it the finest counting, the preferred one.
  static const int kWide[] = {2048, 512, 64, 8, 4, 2, 1};
  struct List {
    std::span<const int> prescalers;
    int maxCount;
  } lists[] = {{common::kTimer0Prescalers, 256}, {kWide, 65536}};
  for (double fx : {8000000.0, 16000000.0, 1000000.0, 11059200.0, 32768.0, 256000.0}) {
    for (const List& l : lists) {
      // Starts with requests outside the reachable range on both sides, including zero and a
      // negative period; the loop below then sweeps 14 decades in steps of 29 %.
      std::vector<double> requests = {0.0, -1.0, 1e-12, 1e15};
      for (double ms = 1e-6; ms < 1e8; ms *= 1.29) requests.push_back(ms);
      for (int p : l.prescalers)
        for (int c : {4, 5, 100, 255, 256, 1000, 4096, 65535, 65536}) {
          requests.push_back(p / fx * c * 1000);             // exact candidate (and its equal-product ties)
          requests.push_back(p / fx * (c + 0.5) * 1000);     // half-way between two counts
        }
      const int minP = *std::min_element(l.prescalers.begin(), l.prescalers.end());
      const int maxP = *std::max_element(l.prescalers.begin(), l.prescalers.end());
      // These two bounds multiply before dividing, unlike the candidates above, so they may differ
      // from the search's own value in the last bit and test the edges of the window.
      requests.push_back(static_cast<double>(minP) * 4 / fx * 1000);
      requests.push_back(static_cast<double>(maxP) * l.maxCount / fx * 1000);
      for (double ms : requests) {
        const auto order = common::CandidateOrder::QuotientFirst;
        // 4 and maxCount limit the count range. Both searches get the same limits and order, so
        // any difference comes from the window alone.
        const common::ClockFit a = common::FitClock(fx, ms, l.prescalers, false, 4, l.maxCount, order);
        const common::ClockFit b = common::FitClockBrute(fx, ms, l.prescalers, false, 4, l.maxCount, order);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
        // Exact comparison of the doubles is intended: both functions must evaluate a candidate in
        // the same order of operations.
        ASSERT_EQ(a.periodMs, b.periodMs) << fx << " " << ms;
        // An achieved period fed back as a request must give the same setting; otherwise repeated
        // refreshes or a save and reload would make the settings drift.
        const common::ClockFit again = common::FitClock(fx, a.periodMs, l.prescalers, false, 4, l.maxCount, order);
        ASSERT_EQ(again.index, a.index) << fx << " " << ms;
        ASSERT_EQ(again.counts, a.counts) << fx << " " << ms;
      }
    }
  }
  // Equal periods from several prescalers: the later one in the list wins.
  const common::ClockFit tie =
      common::FitClock(8000000.0, 0.5, kWide, false, 4, 65536, common::CandidateOrder::QuotientFirst);
  // 0.5 ms at 8 MHz is 4000 clocks, reachable as 8 * 500, 4 * 1000, 2 * 2000 and 1 * 4000; the
  // last entry is chosen.
  EXPECT_EQ(tie.index, 6);
  EXPECT_EQ(tie.counts, 4000);
}

// ---- Property groups ----------------------------------------------------------------------------

TEST_F(Nistra01Test, GroupsAndItemsInOrder) {
  f.Load();
  // The full ordered list is compared, so a new, renamed or moved group must be entered here too.
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer",
                        "Ext. interrupt", "I2C interface", "SPI interface", "Timer/Capture/PWM", "UART interface",
                        "Watch-dog timer", "Watch timer", "IR", "CEC", "Stack pointer", "Comparator", "LVI/LVR", "RTC",
                        "CRC"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. RC Freq.", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Int. RC Freq."})->GetValue(), "8MHz");
  // The external frequency has no effect while the internal RC clock is selected, so it is present
  // but hidden.
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "8.000000");
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptions().size(), 9u);
  EXPECT_EQ(g("Basic interval timer"), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), Fmt("%.6lf", 0.0078125));
  EXPECT_EQ(g("Buzzer"), (Lines{"Use or not", "Frequency (Hz)"}));
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT5", "EINT6", "EINT7"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "EINT5"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("I2C interface"), (Lines{"I2C0", "I2C1"}));
  EXPECT_EQ(Names(f.Item({"I2C interface", "I2C1"})),
            (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)", "Address 1 (even only)",
                   "SCLK Freq. (Hz)", "SCLK High duty (%)", "SDA hold time"}));
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "SDA hold time"})->GetValue(), "Enable");
  EXPECT_EQ(g("SPI interface"), (Lines{"SPI0", "SPI1"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI0"})),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  // A slave receives its clock, so Speed stays hidden until the mode is Master.
  EXPECT_FALSE(f.Item({"SPI interface", "SPI0", "Speed"})->IsVisible());
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4", "Timer5", "Timer6"}));
  const Lines timerItems = {"Use or not",     "Interrupt", "Function",     "input source", "Period (ms)",
                            "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})), timerItems);
  // Timers 2 to 6 have the items of the 8-bit timers plus one at the end; the common part keeps
  // its positions, which the index-based checks in the edit test rely on.
  Lines wide = timerItems;
  wide.push_back("One Shot/Repeat");
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer6"})), wide);
  // The number of hex digits follows the counter width: two for an 8-bit timer, four for a 16-bit
  // one.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "TDR (CDR)"})->GetValue(), "0x00");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer6", "TDR (CDR)"})->GetValue(), "0x0000");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer6", "PWM polarity"})->GetValue(), "Low first");
  EXPECT_EQ(g("UART interface"), (Lines{"UART0", "UART1"}));
  EXPECT_EQ(Names(f.Item({"UART interface", "UART1"})),
            (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
                   "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Clock"})->GetOptions(), (Lines{"BIT OV", "WDTRC / 16384"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch timer", "Period"})->GetOptions()[0], "Fwck/128");
  EXPECT_EQ(g("IR"), (Lines{"Use or not", "Interrupt"}));
  EXPECT_EQ(g("CEC"), (Lines{"Use or not", "Interrupt"}));
  EXPECT_EQ(g("Stack pointer"), (Lines{"Use or not", "Interrupt", "Ext.SP", "SP", "PC monit", "SP OVF addr",
                                       "SP UDF addr", "PC OVF addr"}));
  EXPECT_EQ(f.Item({"Stack pointer", "PC OVF addr"})->GetValue(), "0x00000");
  EXPECT_EQ(g("Comparator"), (Lines{"Interrupt", "Comp1", "Comp2"}));
  EXPECT_EQ(Names(f.Item({"Comparator", "Comp2"})),
            (Lines{"Use or not", "Debounce", "Clock", "Ref.V(Vcc x)", "Debounce length"}));
  EXPECT_EQ(g("LVI/LVR"), (Lines{"LVI bypass", "LVI action", "LVI Volt", "LVR bypass", "STOP mode"}));
  EXPECT_EQ(g("RTC"), (Lines{"Use or not", "Interrupt", "Hour", "SubX(Stop mode)", "Alarm"}));
  EXPECT_EQ(g("CRC"), (Lines{"Use or not", "Interrupt", "Reset"}));
}

// Runs the same device with eight pins, so that most peripherals have no pin at all.
class Nistra01SmallPackage : public Nistra01Test {
 protected:
  Nistra01SmallPackage()
      : Nistra01Test({"VDD", "P00/EINT0", "P01/EINT6", "P36/SDA0", "P37/SCL0", "P41/MiSo1", "P32/RxD0", "VSS"}) {}
};

TEST_F(Nistra01SmallPackage, SubGroupsOnlyForPinsThatExist) {
  d().extInts[5].use = true;
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT6"}));
  // One pin of a channel is enough for its group: SPI1 appears through MiSo1 alone and UART0
  // through RxD0 alone.
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")), (Lines{"I2C0"}));
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (Lines{"SPI1"}));
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (Lines{"UART0"}));
  EXPECT_TRUE(d().extInts[5].use);  // kept as loaded
  // Searches run whether or not a group shows them.
  EXPECT_DOUBLE_EQ(d().uarts[1].baudRate, 8000000.0 / 832);
  EXPECT_DOUBLE_EQ(d().i2cs[1].i2cHighDuty, 50.375);
}

TEST_F(Nistra01Test, EditsStoredAsTheGridShowsThem) {
  f.Load();
  // The rows run in order on one grid and build on each other. Unreadable text behaves in two
  // ways: address fields become 0, while periods, rates and the clock frequency keep their last
  // value, which is why "abc" shows the 16 MHz left by the row before it.
  struct Row {
    std::vector<std::string_view> path;
    const char* typed;
    const char* shown;
  } rows[] = {
      {{"I2C interface", "I2C0", "Address 0 (even only)"}, "51", "0x50"},
      {{"I2C interface", "I2C0", "Address 1 (even only)"}, "xyz", "0x00"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0", "0x01"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "100", "0x01"},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", "0xFF"},
      {{"Watch timer", "WTR (7bit Hex)"}, "80", "0x01"},
      {{"Watch timer", "WTR (7bit Hex)"}, "7E", "0x7E"},
      {{"Stack pointer", "PC OVF addr"}, "1ABCDE", "0x0BCDE"},
      {{"Stack pointer", "SP OVF addr"}, "12345", "0x2345"},
      {{"Stack pointer", "SP UDF addr"}, "nope", "0x0000"},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150", "100.000000"},
      {{"Timer/Capture/PWM", "Timer4", "TDR (CDR)"}, "12345", "0x2345"},
      {{"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "1A5", "0xA5"},
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "nonsense", "1.000000"},
      {{"UART interface", "UART0", "Baudrate"}, "x", "9615.384615"},
      {{"System clock", "Ext. Freq. (MHz)"}, "0.5", "1.000000"},
      {{"System clock", "Ext. Freq. (MHz)"}, "20", "16.000000"},
      {{"System clock", "Ext. Freq. (MHz)"}, "abc", "16.000000"},
      {{"Basic interval timer", "Period (ms)"}, "1.5", "1.000000"},
      {{"Buzzer", "Frequency (Hz)"}, "1000000", "125000.000000"},
  };
  for (const Row& r : rows) {
    // Looks the item up anew at each use, so the value is read from the grid as it stands after
    // the edit.
    auto item = [&] {
      return r.path.size() == 2 ? f.Item({r.path[0], r.path[1]}) : f.Item({r.path[0], r.path[1], r.path[2]});
    };
    f.Edit(item(), r.typed);
    EXPECT_EQ(item()->GetValue(), r.shown) << r.path.back() << " " << r.typed;
  }
  EXPECT_EQ(d().spSettings.values[2], 0x0BCDE);
  EXPECT_DOUBLE_EQ(d().extClockFreq, 16000000.0);

  f.Edit({"I2C interface", "I2C1", "SCLK High duty (%)"}, "120");
  EXPECT_DOUBLE_EQ(d().i2cs[1].i2cHighDuty, 799.0 * 100 / 800);  // all 199 counts high
  f.Edit({"I2C interface", "I2C1", "Mode"}, "Master");
  // A master sends no address of its own, so both address items disappear while the clock items
  // show.
  EXPECT_FALSE(f.Item({"I2C interface", "I2C1", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "I2C1", "Address 1 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "I2C1", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "I2C1", "SDA hold time"})->IsVisible());

  f.Edit({"SPI interface", "SPI1", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "SPI1", "Speed"})->IsVisible());

  // A frequency of 0 Hz stands for a period of about 1e11 ms, limited to the longest period.
  f.Edit({"Timer/Capture/PWM", "Timer3", "Frequency (Hz)"}, "0");
  EXPECT_EQ(d().timers[3].prescalerIndex, 0);
  EXPECT_EQ(d().timers[3].periodCount, 65535);
  // Zero and negative periods take the shortest setting: divider index 0 and four counts, stored
  // as 3.
  for (const char* typed : {"0", "-5"}) {
    f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, typed);
    EXPECT_EQ(d().timers[0].periodCount, 3) << typed;
    EXPECT_EQ(d().timers[0].prescalerIndex, 0) << typed;
  }

  // Choosing PWM forces the clock input and shows the PWM items.
  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  // The pointer is kept across the edits that follow, so those edits must change the existing
  // items and not rebuild the grid.
  CGridProperty* t3 = f.Item({"Timer/Capture/PWM", "Timer3"});
  EXPECT_FALSE(d().timers[3].externalInput);
  EXPECT_EQ(SubItem(t3, 3)->GetValue(), "Clock");
  EXPECT_FALSE(SubItem(t3, 3)->IsEnabled());
  // Positions in the timer group: 4 and 5 are period and frequency, 6 is TDR, 7 polarity, 8 duty
  // and 9 one-shot or repeat. PWM replaces TDR by the others.
  for (int i : {4, 5, 7, 8, 9}) EXPECT_TRUE(SubItem(t3, i)->IsVisible()) << i;
  EXPECT_FALSE(SubItem(t3, 6)->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Timer");
  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "External");
  EXPECT_TRUE(SubItem(t3, 3)->IsEnabled());
  // With an external input the period is unknown, so TDR is the one value left to enter.
  for (int i : {4, 5, 7, 8, 9}) EXPECT_FALSE(SubItem(t3, i)->IsVisible()) << i;
  EXPECT_TRUE(SubItem(t3, 6)->IsVisible());
  CGridProperty* t0 = f.Item({"Timer/Capture/PWM", "Timer0"});
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  // The 8-bit timers offer a duty but no polarity, so item 7 stays hidden even for PWM.
  for (int i : {4, 5, 8}) EXPECT_TRUE(SubItem(t0, i)->IsVisible()) << i;
  for (int i : {6, 7}) EXPECT_FALSE(SubItem(t0, i)->IsVisible()) << i;

  f.Edit({"Timer/Capture/PWM", "Timer5", "One Shot/Repeat"}, "Repeat");
  EXPECT_EQ(d().pwmMode[5], 1);

  // Register-image items.
  f.Edit({"Comparator", "Comp2", "Clock"}, "Ring 256K");
  // The two comparators share registers: Comp1 uses the low four bits and Comp2 the high four.
  // That is why reference 8 of Comp2 is stored as 0x80 and a debounce length of 5 for Comp1 as
  // 0x05.
  EXPECT_EQ(d().compSettings.values[0], 0x40);
  f.Edit({"Comparator", "Comp2", "Ref.V(Vcc x)"}, "0.580");
  EXPECT_EQ(d().compSettings.values[1], 0x80);
  f.Edit({"Comparator", "Comp1", "Debounce length"}, "5");
  EXPECT_EQ(d().compSettings.values[3], 0x05);
  f.Edit({"Comparator", "Interrupt"}, "Enable");
  // The interrupt is one flag for both comparators and is not part of the register image.
  EXPECT_TRUE(d().compSettings.flags[1]);
  f.Edit({"LVI/LVR", "LVI Volt"}, "3.6V");
  f.Edit({"LVI/LVR", "LVI bypass"}, "Bypass");
  // Both edits go into the same byte, so the second must keep the bits of the first.
  EXPECT_EQ(d().lviSettings.values[0], 0x26);
  f.Edit({"Stack pointer", "Ext.SP"}, "Over/Underflow");
  f.Edit({"Stack pointer", "PC monit"}, "Enable");
  EXPECT_EQ(d().spSettings.values[0], 0x19);
  f.Edit({"RTC", "Interrupt"}, "1Month");
  f.Edit({"RTC", "Alarm"}, "Enable");
  EXPECT_EQ(d().rtcSettings.values[0], 6);
  EXPECT_EQ(d().rtcSettings.values[1], 0x20);
  f.Edit({"CRC", "Reset"}, "Enable");
  EXPECT_EQ(d().crcSettings.values[0], 0x20);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC / 16384");
  // The watchdog clock choice is stored apart from the other watchdog settings, in the low byte of
  // sp_SFR0.values[0].
  EXPECT_EQ(d().sp_SFR0.values[0] & 0xFF, 1);

  // Ring oscillator: both frequency items hidden, and still chosen after the grid is rebuilt.
  f.Edit({"System clock", "Clock source"}, "Ring 256KHz");
  EXPECT_FALSE(f.Item({"System clock", "Int. RC Freq."})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Load();
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetValue(), "Ring 256KHz");

  // An empty entry does not erase a stored pin comment: the first text must still be there after
  // the second edit.
  const int pin = d().FindPinByName("P36");
  f.Edit({"I/O ports", "P3 :", "#32  : P36/SDA0", "Comment"}, "sda line");
  f.Edit({"I/O ports", "P3 :", "#32  : P36/SDA0", "Comment"}, "");
  EXPECT_STREQ(d().GetPin(pin)->comment, "sda line");
}

TEST_F(Nistra01Test, ImageBitsBeyondTheirListsShowTheFirstOption) {
  d().compSettings.values[1] = 0xC9;  // Comp1 reference 9, Comp2 reference 12
  // "1Month" is 6 and the last choice, so 7 fits the register bits but names no option.
  d().rtcSettings.values[0] = 7;
  f.Load();
  EXPECT_EQ(f.Item({"Comparator", "Comp1", "Ref.V(Vcc x)"})->GetValue(), "0.348");
  EXPECT_EQ(f.Item({"Comparator", "Comp2", "Ref.V(Vcc x)"})->GetValue(), "0.348");
  EXPECT_EQ(f.Item({"RTC", "Interrupt"})->GetValue(), "Not use");
}

// A new project's PWM outputs start "Low first" at the first grid build (bit 0x04 of TnCRL set);
// a polarity chosen afterwards, or read back from the working data file, stays through later
// builds, so a saved and reopened project generates what it did before.
TEST_F(Nistra01Test, ANewProjectsPwmStartsLowFirstAndAChosenPolarityIsKept) {
  d().timers[4].use = true;
  d().timers[4].function = 2;
  f.Load();
  for (const auto& t : d().timers) EXPECT_FALSE(t.pwmHighFirst);
  // 0xC5 and 0xC1 differ just in bit 0x04, the low-first bit; the rest holds divider index 6
  // shifted left by five and the lowest bit.
  EXPECT_TRUE(Contains(f.Body("void Timer23456_init()"), L("T4CRL = 0xC5;", "PWM setting Low")));
  f.Edit({"Timer/Capture/PWM", "Timer4", "PWM polarity"}, "High first");
  EXPECT_TRUE(Contains(f.Body("void Timer23456_init()"), L("T4CRL = 0xC1;", "PWM setting Low")));
  // Rebuilds the grid from the model without reading the file, to show that the low-first start is
  // applied once and not at every build.
  f.dev().LoadDeviceIntoGrid(&f.grid());
  f.Refresh();
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer4", "PWM polarity"})->GetValue(), "High first");
  const std::string sections = f.AllText(), saved = f.SavedText();
  // The 1 after the TDR value is the polarity field, here meaning high first.
  EXPECT_NE(saved.find("TMR4 1 0 1 0 2 1.000000 0 1 "), std::string::npos);

  Reload(saved);
  f.Load();
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer4", "PWM polarity"})->GetValue(), "High first");
  EXPECT_EQ(f.AllText(), sections);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Generated code -------------------------------------------------------------------------------

TEST_F(Nistra01Test, DefaultsCallPortClockAndLviOnly) {
  f.Load();
  // The three blocks without a use switch are called even when nothing is enabled.
  EXPECT_EQ(MainCalls(), (Lines{"port_init()", "clock_init()", "LVI_init()"}));
  Lines clock = f.Body("void clock_init()");
  ASSERT_EQ(clock.size(), 6u);
  EXPECT_EQ(clock[0], C("initialize operation clock"));
  EXPECT_EQ(clock[1], C("internal RC clock (8.0KHz)"));
  EXPECT_TRUE(IsAuthorityLine(clock[2], "Enable authority")) << clock[2];
  // The low bits count down from 0x7C with the RC index: index 3, which is 8 MHz, gives 0x79. The
  // write stands between the enable and disable authority lines.
  EXPECT_EQ(clock[3], L("SCCR = 0x79;", "Set Int. OSC"));
  EXPECT_EQ(clock[4], L("SCCR &= ~0x20;", "Clear CBYS"));
  EXPECT_TRUE(IsAuthorityLine(clock[5], "Disable authority")) << clock[5];
  EXPECT_NE(clock[2], clock[5]);

  Lines lvi = f.Body("void LVI_init()");
  ASSERT_EQ(lvi.size(), 4u);
  EXPECT_EQ(lvi[0], C("initialize LVI, LVR"));
  EXPECT_TRUE(IsAuthorityLine(lvi[1], "Enable authority"));
  EXPECT_EQ(lvi[2], L("LVIR = 0x00;", "set LVI & LVR"));
  EXPECT_TRUE(IsAuthorityLine(lvi[3], "Disable authority"));

  Lines port = f.Body("void port_init()");
  const Lines tail = {C("Set port functions"),
                      L("PSR1 = 0x00;", "P27~20"),
                      L("PSR2 = 0x00;", "PSR2"),
                      L("//PSR2 |= 0x04;", "bit2 : enable ADC input mux"),
                      L("//PSR2 |= 0x??;", "bit6,5 : debounce clock"),
                      L("//IODBCNT |= 0x??;", "bit2~0 : debounce length")};
  // Must be an assertion: with fewer lines the iterator arithmetic below would start before the
  // vector.
  ASSERT_GE(port.size(), tail.size());
  EXPECT_EQ(Lines(port.end() - tail.size(), port.end()), tail);
  EXPECT_TRUE(Contains(port, L("P5   = 0x00;", "port initial value")));
}

TEST_F(Nistra01Test, ClockSourcesAndPortBytes) {
  f.Load();
  for (int pin = 1; pin <= d().pinCount; ++pin) {
    // The port number sits above the low four bits of the port bit code, so this keeps the pins of
    // P5.
    if ((d().GetPortBit(pin) >> 4) != 5) continue;
    pinStruct* p = d().GetPin(pin);
    p->pullUp = p->debounce = 1;
  }
  d().clockSource = 1;
  d().extClockFreq = 12000000.0;
  f.Refresh();
  Lines clock = f.Body("void clock_init()");
  ASSERT_EQ(clock.size(), 10u);
  EXPECT_EQ(clock[1], C("external clock (12.000000MHz)"));
  // Leaves out the two comments and both authority lines. The order in between is essential: the
  // internal oscillator runs first, the new source gets its waiting time, then the clock is
  // switched, and the internal oscillator is turned off last.
  EXPECT_EQ(Lines(clock.begin() + 3, clock.end() - 1),
            (Lines{L("SCCR = 0x61;", "Enable IRC 8MHz and Xin"), L("BCCR = 0x0B;", "Set waiting time : 16ms"),
                   L("while((BCCR & 0x80) == 0);", "Xin stabilizing time"), L("SCCR = 0x65;", "Change to Xin"),
                   L("SCCR &= ~0x40;", "Disable Int. OSC"), L("SCCR &= ~0x20;", "Clear CBYS")}));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  Lines port = f.Body("void port_init()");
  // Every P5 pin was given a pull-up, yet bits 4 and 5 are missing while the external clock is
  // chosen. With SXin it is bits 0 and 1 instead, giving 0xFC.
  EXPECT_TRUE(Contains(port, L("P5PU = 0xCF;", "pullup")));
  EXPECT_TRUE(Contains(port, L("P5DB = 0xCF;", "debounce")));

  d().clockSource = 2;
  Select("SXi");
  Select("SXo");
  f.Refresh();
  clock = f.Body("void clock_init()");
  EXPECT_EQ(clock[1], C("external SXin"));
  EXPECT_EQ(clock[3], L("SCCR = 0x69;", "Enable IRC 8MHz"));
  EXPECT_EQ(clock[5], L("while((BCCR & 0x80) == 0);", "SXin stabilizing time"));
  EXPECT_EQ(clock[6], L("SCCR = 0x66;", "Change to SXin"));
  EXPECT_FALSE(HasWarning("OSC : Select pin function as SXi"));
  port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P5PU = 0xFC;", "pullup")));

  d().clockSource = 3;
  f.Refresh();
  clock = f.Body("void clock_init()");
  EXPECT_EQ(clock[1], C("Ring 256KHz"));
  EXPECT_EQ(clock[5], L("while((BCCR & 0x80) == 0);", "fRING stabilizing time"));
  EXPECT_EQ(clock[6], L("SCCR = 0x67;", "Change to fRING"));

  d().clockSource = 0;
  for (int i = 0; i < 5; ++i) {
    d().intRcFreqIndex = i;
    f.Refresh();
    clock = f.Body("void clock_init()");
    EXPECT_EQ(clock[3], L(Fmt("SCCR = 0x%02X;", 0x7C - i), "Set Int. OSC")) << i;
  }
  // The variable still holds the text of the last pass, index 4.
  EXPECT_EQ(clock[1], C("internal RC clock (16.0KHz)"));

  Select("AN0");
  Select("AN7");
  Select("AN9");
  Select("(RXD1)");
  f.Refresh();
  port = f.Body("void port_init()");
  // Bits 0 and 7 stand for AN0 and AN7.
  EXPECT_TRUE(Contains(port, L("PSR1 = 0x81;", "P27~20")));
  EXPECT_TRUE(Contains(port, L("PSR2 = 0x01;", "PSR2")));
  Select("(TXD1)");
  f.Refresh();
  // Bit 0x10 is missing with (RXD1) alone and appears once (TXD1) is selected as well.
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("PSR2 = 0x11;", "PSR2")));
}

TEST_F(Nistra01Test, ConverterBitBuzzerAndExternalInterrupts) {
  f.Load();
  d().adc.use = d().adc.rightAlign = true;
  d().adc.trigger = 8;
  d().adc.sampling = 5;
  d().bitUse = d().bitInterrupt = true;
  d().bitPeriodMs = 2.0;
  d().buzzer.buzUse = true;
  d().buzzer.buzFrequencyHz = 2000.0;
  d().extInts[3] = {true, true, 5};
  d().extInts[6] = {true, false, 1};
  f.Refresh();
  // Sampling 5 gives 0x05 by itself, as the second half of this test shows; trigger 8 and right
  // alignment add the remaining 0xF8.
  EXPECT_EQ(f.Body("void ADC_init()"), (Lines{C("initialize A/D convertor"), L("ADCM = 0x00;", "setting"),
                                              L("ADCM2 = 0xFD;", "trigger source, alignment, frequency")}));
  Lines read = f.Body("unsigned int ADC_read()");
  EXPECT_EQ(read, (Lines{C("read A/D convertor"), S("unsigned int adcVal;"), "\t", L("while(!(ADCM & 0x10));", "wait ADC busy"),
                         L("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), L("ADCM &= ~0x40;", "stop ADC"),
                         S("return\tadcVal;")}));
  Lines bit = f.Body("void BIT_init()");
  ASSERT_EQ(bit.size(), 7u);
  EXPECT_TRUE(IsAuthorityLine(bit[1], "Enable authority"));
  // 2 ms is reached with both selects at 0, so the register value is 0x00.
  EXPECT_EQ(bit[2], L("BCCR = 0x00;", "period = 2.000000mS"));
  EXPECT_EQ(bit[3], L("BCCR |= 0x08;", "clear counter"));
  EXPECT_EQ(bit[4], L("BCCR &= 0x7F;", "clear BIT interrupt flag"));
  EXPECT_TRUE(IsAuthorityLine(bit[5], "Disable authority"));
  EXPECT_EQ(bit[6], L("IE4 |= 0x01;", "Enable BIT interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 24"));
  EXPECT_EQ(f.Body("void BUZ_init()"),
            (Lines{C("initialize Buzzer"), C(Fmt("Frequency (Hz) = %lf", 8000000.0 / 4032)),
                   L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x3E;", "count value")}));
  EXPECT_EQ(f.Body("void BUZ_OnOff(unsigned char On)"),
            (Lines{C("Buzzer ON(On=1) / OFF(On=0)"), L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")}));
  // Each pin uses the bit of its own number. Detection 5 on EINT3 sets edge and both-polarity bits
  // (0x08), detection 1 on EINT6 just the polarity bit (0x40). EINT6 has no interrupt, so the
  // group 5 to 7 gets no IE2 line, but its pin is still enabled.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x08;", "level / edge"), L("EIPOLA = 0x40;", "polarity"),
                   L("EIBOTH = 0x08;", "both polarity"), L("EIFLAG = 0x00;", "clear all flags"),
                   L("IE2 |= 0x02;", "INT. 2, 3, 4"), L("EIENAB = 0x48;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext2_4() interrupt 13"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EINT3"));

  d().adc.rightAlign = false;
  d().adc.interrupt = true;
  d().adc.trigger = 0;
  Select("AVref");
  d().extInts[0] = {true, true, 0};
  d().extInts[1] = {true, true, 3};
  d().extInts[7] = {true, true, 2};
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
                   L("ADCM2 = 0x05;", "trigger source, alignment, frequency"), L("IE3 |= 0x04;", "enable ADC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 20"));
  // Left-aligned results need the shift by four to become a 12-bit number; the right-aligned case
  // above has no such line.
  EXPECT_TRUE(Contains(f.Body("unsigned int ADC_read()"), L("adcVal >>= 4;", "data alignment")));
  Lines ext = f.Body("void ExINT_init()");
  // Skips the title and the four setting lines. 0xCB has bits 0, 1, 3, 6 and 7 set, one for each
  // input in use, including the two enabled in the first half.
  EXPECT_EQ(Lines(ext.begin() + 5, ext.end()),
            (Lines{L("IE |= 0x02;", "INT. 0"), L("IE |= 0x10;", "INT. 1"), L("IE2 |= 0x02;", "INT. 2, 3, 4"),
                   L("IE2 |= 0x01;", "INT. 5, 6, 7"), L("EIENAB = 0xCB;", "enable INT pin")}));
  for (const char* r : {"void INT_Ext0() interrupt 1", "void INT_Ext1() interrupt 4", "void INT_Ext5_7() interrupt 12"})
    EXPECT_TRUE(HasRoutine(r)) << r;
}

TEST_F(Nistra01Test, I2cAndSpiLines) {
  f.Load();
  d().i2cs[1].i2cUse = d().i2cs[1].i2cInterrupt = true;
  d().i2cs[1].i2cAddress0 = 0x50;
  d().i2cs[1].i2cAddress1 = 0xA2;
  d().spis[1].use = d().spis[1].master = d().spis[1].msbFirst = true;
  d().spis[1].edge = 2;
  d().spis[1].speed = 2;
  f.Refresh();
  // A slave needs its two addresses but no SCL counts. Dropping the interrupt later changes 0x58
  // to 0x48, so the interrupt bit is 0x10.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("I2C1 Slave"), L("I2CSAR10 = 0x50;", "I2C address 0"),
                   L("I2CSAR11 = 0xA2;", "I2C address 1"), L("I2CMR10 = 0x58;", "setting"),
                   L("I2CMR11 = 0x00;", "if 0, enable SDA hold time"), L("IE |= 0x04;", "Enable I2C1 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_I2C1() interrupt 2"));
  EXPECT_TRUE(HasWarning("I2C1 : Select one pair of SDA1/SCL1"));
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("SPICR1 = 0xB5;", "setting"), L("SPISR1 = 0x00;", "pin enable")}));
  for (const char* w : {"SPI1 : Select pin function as MiSo1", "SPI1 : Select pin function as MoSi1",
                        "SPI1 : Select pin function as SCK1", "SPI : Select pin function as SCK1"})
    EXPECT_TRUE(HasWarning(w)) << w;
  // Missing pins are reported in two forms. The short "SPI :" form names the data pins for channel
  // 0, which has tx and rx on, but not for channel 1, where they are off.
  EXPECT_FALSE(HasWarning("SPI : Select pin function as MiSo1"));

  d().i2cs[0].i2cUse = d().i2cs[0].i2cMaster = d().i2cs[0].i2cInterrupt = true;
  d().i2cs[0].sdaHold = false;
  d().i2cs[0].i2cSclFrequency = 100000.0;
  d().i2cs[1].i2cInterrupt = false;
  Select("SDA1");
  Select("SCL1");
  d().spis[0].use = d().spis[0].interrupt = true;
  d().spis[0].twoPin = d().spis[0].ssPin = d().spis[0].tx = d().spis[0].rx = true;
  d().spis[0].speed = 6;  // no clock code for a slave
  f.Refresh();
  // Channels follow one another in number order with an empty line between them; SDA hold switched
  // off writes a 1, as the generated comment says.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("I2C0 Master : Frequency(Hz) = 100000.000000"),
                   C("High duty = 53.750000(%)"), L("I2CSCLLR0 = 0x09;", "low count"), L("I2CSCLHR0 = 0x0A;", "high count"),
                   L("I2CMR00 = 0x5C;", "setting"), L("I2CMR01 = 0x01;", "if 0, enable SDA hold time"),
                   L("IE1 |= 0x08;", "Enable I2C0 interrupt"), "", C("I2C1 Slave"), L("I2CSAR10 = 0x50;", "I2C address 0"),
                   L("I2CSAR11 = 0xA2;", "I2C address 1"), L("I2CMR10 = 0x48;", "setting"),
                   L("I2CMR11 = 0x00;", "if 0, enable SDA hold time")}));
  EXPECT_FALSE(HasWarning("I2C1 : Select one pair of SDA1/SCL1"));
  EXPECT_TRUE(HasWarning("I2C0 : Select one pair of SDA0/SCL0"));
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("SPICR0 = 0xC0;", "setting"), L("SPISR0 = 0x0F;", "pin enable"),
                   L("IE1 |= 0x04;", "Enable SPI0 interrupt"), "", L("SPICR1 = 0xB5;", "setting"),
                   L("SPISR1 = 0x00;", "pin enable")}));
  for (const char* w : {"SPI0 : Select pin function as SS0", "SPI : Select pin function as SS0",
                        "SPI : Select pin function as MiSo0", "SPI : Select pin function as MoSi0"})
    EXPECT_TRUE(HasWarning(w)) << w;
}

TEST_F(Nistra01Test, EightBitTimerLines) {
  f.Load();
  CDev_Nistra01::timerSetting& t0 = d().timers[0];
  t0.use = t0.interrupt = true;
  t0.function = 2;
  t0.periodMs = 1.0;
  f.Refresh();
  // The 8-bit PWM period is fixed at 256 counts, so T0DR carries the duty count 127 = 0x7F. In
  // T0CR, 0x17 is 0x10 for PWM, divider index 3 shifted left by one, and 1. The counter is started
  // last, after the interrupts are set up.
  EXPECT_EQ(f.Body("void Timer01_init()"),
            (Lines{C("initialize Timer0~3"), C("8bit PWM0, period = 1.024000mS ( 976.562500Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CR = 0x17;", "PWM setting"), L("T0DR = 0x7F;", "period count"), "",
                   L("TINTCR = 0x11;", "interrupt enable setting"), L("IE3 |= 0x01;", "Enable Timer interrupt"),
                   L("IE3 |= 0x02;", "Enable Overflow interrupt"), "", L("T0CR |= 0x80;", "enable counter 0")}));
  const std::string match = "void INT_Timer0_1() interrupt 18";
  EXPECT_EQ(f.Body(match, SECTION_INTERRUPTS),
            (Lines{C("Timer0 ~ 1 match interrupt"), S("// TODO: add your code here"),
                   "\tif (TIFLAG0 & 0x04) TIFLAG0 &= ~0x04;\t// clear T1 match",
                   "\tif (TIFLAG0 & 0x01) TIFLAG0 &= ~0x01;\t// clear T0 match"}));
  EXPECT_EQ(f.Body("void INT_Timer0_1_OVF() interrupt 19", SECTION_INTERRUPTS).size(), 4u);

  t0.function = 0;
  t0.interrupt = false;
  t0.externalInput = true;
  t0.tdr = 0x40;
  d().timers[1].use = true;
  d().timers[1].function = 1;
  f.Refresh();
  // External input is divider index 7, so 7 * 2 + 1 = 0x0F. The capture on timer 1 uses 0x20 with
  // index 3, giving 0x27, and 250 counts stored as 0xF9.
  EXPECT_EQ(f.Body("void Timer01_init()"),
            (Lines{C("initialize Timer0~3"), C("8bit timer0, use external input EC0"), L("T0CR = 0x0F;", "timer setting"),
                   L("T0DR = 0x40;", "period count"), "", C("8bit capture1, period = 1.000000mS"),
                   L("T1CR = 0x27;", "capture setting"), L("T1DR = 0xF9;", "period count"), "",
                   L("TINTCR = 0x00;", "interrupt enable setting"), "", L("T0CR |= 0x80;", "enable counter 0"),
                   L("T1CR |= 0x80;", "enable counter 1")}));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  // A capture would name an external interrupt this part does not have: no warning.
  for (const std::string& w : f.Warnings()) EXPECT_EQ(w.find("Capture"), std::string::npos) << w;
}

TEST_F(Nistra01Test, SixteenBitTimerLines) {
  f.Load();
  CDev_Nistra01::timerSetting& t5 = d().timers[5];
  t5.use = true;
  t5.function = 2;
  t5.periodMs = 1.0;
  t5.pwmDutyPercent = 25.0;
  d().pwmMode[5] = 1;
  d().timers[4].use = d().timers[4].interrupt = true;
  d().timers[6].use = d().timers[6].interrupt = true;
  d().timers[6].function = 1;
  d().timers[6].externalInput = true;
  d().timers[6].tdr = 0x1234;
  f.Refresh();
  // Counts are split over two registers: 8000 - 1 = 0x1F3F for 1 ms, and a 25 % duty of 2000
  // counts gives 0x07CF. Timer 6 takes its TDR 0x1234 unchanged because its input is external.
  // Timers 4 and 6 share one interrupt line, so the enable statement appears once.
  EXPECT_EQ(f.Body("void Timer23456_init()"),
            (Lines{C("initialize Timer4~9"), C("16bit timer4, period = 1.000000mS"),
                   L("T4CRH = 0x00;", "timer setting High"), L("T4CRL = 0xC1;", "timer setting Low"),
                   L("T4ADRH = 0x1F;", "period count High"), L("T4ADRL = 0x3F;", "period count Low"), "",
                   C("16bit PWM5, period = 1.000000mS ( 1000.000000Hz )"), C("    PWM duty = 25.000000%"),
                   L("T5CRH = 0x20;", "PWM setting High, 1 shot mode"), L("T5CRH |= 0x30;", "PWM repeat mode"),
                   L("T5CRL = 0xC5;", "PWM setting Low"), L("T5BDRH = 0x07;", "duty High"), L("T5BDRL = 0xCF;", "duty Low"),
                   L("T5ADRH = 0x1F;", "period count High"), L("T5ADRL = 0x3F;", "period count Low"), "",
                   C("16bit capture6, use external input EC6"), L("T6CRH = 0x10;", "capture setting High"),
                   L("T6CRL = 0xE1;", "capture setting Low"), L("//T6CRL |= 0x02;", "select EC6 rising edge"),
                   L("T6ADRH = 0x12;", "period count High"), L("T6ADRL = 0x34;", "period count Low"), "",
                   L("IE2 |= 0x10;", "Enable Timer4~6 interrupt"), L("T4CRH |= 0x80;", "start 4"),
                   L("T5CRH |= 0x80;", "start 5"), L("T6CRH |= 0x80;", "start 6")}));
  // The shared routine clears all three match flags, even though timer 5 has no interrupt here.
  EXPECT_EQ(f.Body("void INT_Timer4_6() interrupt 16", SECTION_INTERRUPTS),
            (Lines{C("Timer4 ~ 6 match interrupt"), S("// TODO: add your code here"),
                   "\tif (TIFLAG0 & 0x40) TIFLAG0 &= ~0x40;\t// clear T6 match",
                   "\tif (TIFLAG0 & 0x20) TIFLAG0 &= ~0x20;\t// clear T5 match",
                   "\tif (TIFLAG0 & 0x10) TIFLAG0 &= ~0x10;\t// clear T4 match"}));
  EXPECT_TRUE(HasWarning("Timer6 : Select pin function as EC6"));

  // High first with its pin: no low-first bit; the PWM pin bit in the high control.
  t5.pwmHighFirst = true;
  d().pwmMode[5] = 0;
  Select("PWM5");
  d().timers[2].use = d().timers[2].interrupt = true;
  d().timers[3].use = d().timers[3].interrupt = true;
  f.Refresh();
  Lines body = f.Body("void Timer23456_init()");
  EXPECT_TRUE(Contains(body, L("T5CRH = 0x22;", "PWM setting High, 1 shot mode")));
  EXPECT_TRUE(Contains(body, L("T5CRL = 0xC1;", "PWM setting Low")));
  EXPECT_FALSE(Contains(body, L("T5CRH |= 0x30;", "PWM repeat mode")));
  EXPECT_TRUE(Contains(body, L("IE2 |= 0x04;", "Enable Timer2 interrupt")));
  EXPECT_TRUE(Contains(body, L("IE2 |= 0x08;", "Enable Timer3 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 14"));
  EXPECT_TRUE(HasRoutine("void INT_Timer3() interrupt 15"));
}

TEST_F(Nistra01Test, UartWatchdogAndWatchTimer) {
  f.Load();
  d().uarts[0].use = d().uarts[0].rxInterrupt = true;
  d().uarts[1].use = true;
  d().uarts[1].dataBits = 9;
  d().uarts[1].parity = 2;
  d().uarts[1].stopBits = 2;
  d().wdt.wdtUse = true;
  d().wdt.wdtCount = 0x20;
  d().sp_SFR0.values[0] = 1;
  d().wt.wtUse = d().wt.wtInterrupt = true;
  d().wt.wtPeriod = 3;
  d().wt.wtClockSource = 2;
  d().wt.wtCount = 0x11;
  f.Refresh();
  // The interrupt setting alone separates 0xAC from 0x0C. The 9-bit channel also gets two extra
  // commented-out lines for the ninth bit, and the shared interrupt line follows both channels.
  // UBAUD 0x33 is count 51, the setting nearest to 9600 baud.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART0 : ASync. 9615bps N 8 1"), L("UCTRL02 = 0x02;", "activate UART0"),
                   L("UCTRL01 = 0x06;", "Async/Sync, bit count, parity"), L("UCTRL02 |= 0xAC;", "interrupt, speed"),
                   L("//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL03 = 0x00;", "stop bit"), L("UBAUD0 = 0x33;", "baud rate"), "",
                   C("UART1 : ASync. 9615bps O 9 2"), L("UCTRL12 = 0x02;", "activate UART1"),
                   L("UCTRL11 = 0x3E;", "Async/Sync, bit count, parity"), L("UCTRL12 |= 0x0C;", "interrupt, speed"),
                   L("//UCTRL12 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL13 = 0x04;", "stop bit"), L("//UCTRL13 |= 0x02;", "enable line when you want to set Tx 9th bit"),
                   L("//UCTRL13 |= 0x01;", "enable line when you want to set Rx 9th bit"),
                   L("UBAUD1 = 0x33;", "baud rate"), "", L("IE1 |= 0x01;", "enable UART0~1 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_UART0_Rx() interrupt 6"));
  EXPECT_TRUE(HasWarning("UART1 : Select pin function as TxD1"));
  Lines read = f.Body("unsigned char UART_read(unsigned char ch)");
  EXPECT_EQ(read.front(), S("unsigned char dat;"));
  EXPECT_EQ(read.back(), S("return\tdat;"));
  EXPECT_TRUE(Contains(f.Body("void UART_write(unsigned char ch, unsigned char dat)"), L("\twhile(!(USTAT1 & 0x80));", "wait")));

  // With wdtReset off the watchdog raises an interrupt, so its enable line is present; with reset
  // on it is gone and the mode byte becomes 0xC0. The extra WDTMR line depends on the clock choice
  // in sp_SFR0.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x20;", "period"), L("WDTMR = 0x80;", "setting"),
                   L("WDTMR |= 0x02;", "Use WDTRC / 16384"), S("WDT_clear();"), L("IE3 |= 0x20;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 23"));
  // 0x8E combines 0x80, period 3 shifted left by two and clock source 2. WTR is written twice:
  // first the count, then the same count with bit 0x80 added to clear the timer.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), L("WTCR = 0x8E;", "setting"), L("WTR = 0x11;", "set duty"),
                   L("WTR = 0x91;", "clear WT"), L("IE3 |= 0x10;", "Enable WT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_WT() interrupt 22"));

  d().wdt.wdtReset = true;
  d().sp_SFR0.values[0] = 0;
  f.Refresh();
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x20;", "period"),
                                              L("WDTMR = 0xC0;", "setting"), S("WDT_clear();")}));
}

TEST_F(Nistra01Test, SystemBlocks) {
  f.Load();
  d().irSettings.flags[0] = d().irSettings.flags[1] = true;
  d().cecSettings.flags[0] = true;
  d().spSettings.flags[0] = d().spSettings.flags[1] = true;
  d().spSettings.values[0] = 0x19;
  d().spSettings.values[2] = 0x1ABCD;
  d().spSettings.values[3] = 0x1234;
  d().spSettings.values[4] = 0x5678;
  d().compSettings.values[0] = 0x50;
  d().compSettings.values[1] = 0x31;
  d().compSettings.values[3] = 0x25;
  d().compSettings.flags[1] = true;
  d().lviSettings.values[0] = 0x0C;
  d().rtcSettings.flags[0] = true;
  d().rtcSettings.values[0] = 0x0A;
  d().rtcSettings.values[1] = 0x40;
  d().crcSettings.flags[0] = true;
  d().crcSettings.values[0] = 0x60;
  Select("RTC1Hz");
  f.Refresh();
  EXPECT_EQ(f.Body("void IR_init()"), (Lines{C("initialize IR"), C("TODO : do your self!"), C("Too complex to init"),
                                             L("IE |= 0x01;", "Enable IR interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_IR() interrupt 0"));
  // The CEC interrupt flag was left off, so the body ends without an IE line, unlike the one for
  // IR.
  EXPECT_EQ(f.Body("void CEC_init()"), (Lines{C("initialize CEC"), C("TODO : do your self!"), C("Too complex to init")}));
  // The 17-bit address 0x1ABCD is split into three bytes, 0x01, 0xAB and 0xCD, while the two stack
  // addresses need two bytes each.
  EXPECT_EQ(f.Body("void StackPointer_init()"),
            (Lines{C("initialize Stack pointer"), L("SPMUCR = 0x19;", "set SP management SFR"),
                   L("STPTR_OVFH = 0x12;", "set Stack overflow High"), L("STPTR_OVFL = 0x34;", "set Stack overflow Low"),
                   L("STPTR_UDFH = 0x56;", "set Stack underflow High"), L("STPTR_UDFL = 0x78;", "set Stack underflow Low"),
                   L("PADDR_OVFH = 0x01;", "set PC High"), L("PADDR_OVFM = 0xAB;", "set PC Middle"),
                   L("PADDR_OVFL = 0xCD;", "set PC Low"), L("IE4 |= 0x02;", "Enable SP interrupt")}));
  EXPECT_EQ(f.Body("void INT_SP_OVF() interrupt 25", SECTION_INTERRUPTS).size(), 7u);
  EXPECT_EQ(f.Body("void COMP_init()"),
            (Lines{C("initialize Comparator"), L("COMPCON = 0x50;", "set Comparator"),
                   L("COMPVREFSEL = 0x31;", "set referance Voltage"), L("COMPDBCNT = 0x25;", "set debounce count"),
                   L("IE4 |= 0x04;", "Enable COMP interrupt")}));
  EXPECT_EQ(f.Body("void INT_COMP() interrupt 26", SECTION_INTERRUPTS).back(),
            "\tif (COMPCON & 0x01) COMPCON |= 0x01;\t// clear Comp1 INT.");
  Lines lvi = f.Body("void LVI_init()");
  EXPECT_EQ(lvi[2], L("LVIR = 0x0C;", "set LVI & LVR"));
  // With the all-zero image of a new project this function has four lines and no interrupt enable;
  // the line comes with the image 0x0C.
  EXPECT_EQ(lvi.back(), L("IE4 |= 0x08;", "Enable LVI interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 27"));
  Lines rtc = f.Body("void RTC_init()");
  ASSERT_EQ(rtc.size(), 18u);
  EXPECT_EQ(Lines(rtc.begin(), rtc.begin() + 6),
            (Lines{C("initialize RTC"), L("RTCC0 = 0xAA;", "set RTC control #0"), L("RTCC1 = 0xC0;", "set RTC control #1"),
                   L("//ERRCOR = 0x00", "watch error correction"), "", C("Set following RTC SFRs as you want")}));
  EXPECT_EQ(rtc[8], L("HOUR = 0x12;", "hour : BCD (AM/PM or 24hour)"));
  EXPECT_EQ(rtc[15], L("ALARMWW = 0x00;", "Alarm week : BCD 0 ~ 6"));
  EXPECT_EQ(rtc[16], "");
  EXPECT_EQ(rtc[17], L("IE4 |= 0x10;", "Enable RTC interrupt"));
  EXPECT_EQ(f.Body("void CRC_init()"), (Lines{C("initialize CRC"), L("CRC_CON = 0x60;", "set CRC control"),
                                              L("IE4 |= 0x20;", "Enable CRC interrupt")}));
  // The calls follow the order of the grid groups, with blocks that are not in use left out.
  EXPECT_EQ(MainCalls(), (Lines{"port_init()", "clock_init()", "IR_init()", "CEC_init()", "StackPointer_init()",
                                "COMP_init()", "LVI_init()", "RTC_init()", "CRC_init()"}));

  // Comparator without either comparator in use: no function.
  d().compSettings.values[0] = 0x66;
  // The low three bits choose the interrupt interval. 0x0A had 2 there, 0x08 has 0, so the empty
  // line and the enable line disappear and 18 lines become 16.
  d().rtcSettings.values[0] = 0x08;
  f.Refresh();
  EXPECT_TRUE(f.Body("void COMP_init()").empty());
  EXPECT_EQ(f.Body("void RTC_init()").size(), 16u);
}

// ---- Refresh and reopen ---------------------------------------------------------------------------

TEST_F(Nistra01Test, RefreshAndReopenChangeNothing) {
  // Most requests below cannot be met exactly. The first refresh replaces them by achieved values,
  // and every later refresh or reload must find the same settings again.
  f.Load();
  d().clockSource = 1;
  d().extClockFreq = 11059200.0;
  d().bitUse = true;
  d().bitPeriodMs = 7.3;
  d().buzzer.buzUse = true;
  d().buzzer.buzFrequencyHz = 3906.25;
  for (auto& i : d().i2cs) {
    i.i2cUse = i.i2cMaster = true;
    i.i2cHighDuty = 3.0;
    i.i2cSclFrequency = 123456.0;
  }
  for (int n = 0; n < 7; ++n) {
    CDev_Nistra01::timerSetting& t = d().timers[n];
    t.use = true;
    t.function = n % 3;
    t.periodMs = 0.3333 * (n + 1);
    t.pwmDutyPercent = 12.345;
  }
  d().timers[4].function = 0;
  // With external input the search leaves the period as requested, so 1/3 stays in the model but
  // the record holds fewer digits. Saving, loading and saving again must still give the same text.
  d().timers[4].externalInput = true;
  d().timers[4].periodMs = 1.0 / 3;
  d().uarts[1].use = d().uarts[1].sync = true;
  d().uarts[1].baudRate = 77777.0;
  d().uarts[0].use = true;
  d().uarts[0].baudRate = 115200.0;
  f.Refresh();
  // Taken after the first refresh, so it already reflects the achieved values and can serve as the
  // reference for both comparisons.
  const std::string first = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  const std::string saved = f.SavedText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), first);
}

}  // namespace
