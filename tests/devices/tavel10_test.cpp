/*
 * Tests the Tavel10 device end to end: stored records go in, settings are searched and clamped,
 * and the grid, the saved text, the warnings and the generated C init routines are compared with
 * fixed expectations. Tests of the searches build a bare CDev_Tavel10, set its fields and call a
 * BestFit method directly. The others use a fixture that must be loaded first; later edits through
 * the grid regenerate the code that Body, Has and HasRoutine look at. The expected code lines are
 * built by small formatting helpers and compared as exact text, so tabs and column padding matter.
 * The generated sections are shared outside the fixture, so one test also resets them by hand
 * before calling an emitter itself.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "devices/tavel2/Tavel10.h"
#include "framework/DeviceKit.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The pin names of the sample library's Tavel10, so the tests and the library agree.
Lines SamplePins() {
  // BRENLO_SOURCE_DIR has to be defined as a string by the build. If the file cannot be opened the
  // loop does not run and the list comes back empty.
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Tavel10/Package.txt");
  Lines names;
  std::string line;
  while (std::getline(in, line)) {
    // Only lines that begin with a digit describe a pin. The cast is needed because isdigit is
    // undefined for negative char values.
    if (line.empty() || !isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream ss(line);
    int pin;
    std::string list;
    ss >> pin >> list;
    // The pin number is read only to step over it. A pin's place in the returned list is therefore
    // its place in the file, so the file has to list its pins in order.
    names.push_back(list);
  }
  return names;
}

// Builds the device the way the fixture needs it: default settings first, then the interrupt
// vector table that the routine headers are looked up in.
std::unique_ptr<CDev_Tavel10> Make() {
  auto d = std::make_unique<CDev_Tavel10>();
  d->InitDefaults();
  d->InitVectorTable();
  return d;
}

// Wraps the common device fixture around a Tavel10. It takes a pin list so that a test can try a
// smaller package; without one it uses the sample library's pins.
struct Tavel10Fixture : DeviceFixture {
  explicit Tavel10Fixture(const Lines& pins = SamplePins()) : DeviceFixture(Make(), "Tavel10", "LQFP", pins) {}
  // The cast is valid because the constructor hands the base a device made by Make(), which is a
  // CDev_Tavel10.
  CDev_Tavel10& d() { return static_cast<CDev_Tavel10&>(dev()); }
  void LoadText(const std::string& text) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load() runs. With a named stream the text could still sit in its buffer at that
    // point.
    std::ofstream(workFile()) << text;
    Load();
  }
  // Selects a function on the last pin carrying the name.
  void Select(const std::string& name, bool output = true) {
    // Only the pin record is changed here, nothing is regenerated. A test therefore calls Select
    // before Load, or follows it with an edit, before it looks at the code or the warnings.
    int pin = dev().FindPinByName(name);
    // A failed assertion leaves Select only; the calling test goes on and reports whatever follows
    // from it.
    ASSERT_GE(pin, 1) << name;
    pinStruct* p = dev().GetPin(pin);
    std::string names = p->functionNames;
    // k counts the slashes passed, so it ends as the zero-based position of the name in the pin's
    // list. In "P00/EINT3" the name EINT3 gives 1. The comparison ignores case and covers a whole
    // entry, so "EINT1" does not match "EINT10".
    int k = 0;
    size_t pos = 0;
    while (true) {
      size_t e = names.find('/', pos);
      if (EqualsNoCase(names.substr(pos, e == std::string::npos ? e : e - pos), name)) break;
      // The last entry has been compared and no slash is left, so the name is not in the list.
      // FAIL also returns, which ends the loop.
      if (e == std::string::npos) FAIL() << name;
      pos = e + 1;
      ++k;
    }
    p->selectedFunction = k;
    p->direction = output;
  }
  // Looks in the shared peripheral section, so the answer describes the most recent generation.
  bool Has(const std::string& header) const { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  // Vector numbers follow the enable bits in the expected code: six vectors to a register, in the
  // order IE, IE1, IE2, IE3. IE3 |= 0x08 is bit 3 of the fourth register, 3 * 6 + 3 = 21, the
  // watchdog; IE1 |= 0x04 is 6 + 2 = 8, I2C0.
  bool HasRoutine(int vector) { return HasInterruptRoutine(dev().GetInterruptRoutineHeader(vector)); }
};

// Formats a generated statement with its trailing comment. The statement is padded to 16 columns
// and a longer one is not cut, so the text matches only if the emitter uses the same layout.
std::string S(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string P(const std::string& statement) { return "\t" + statement; }

// Lists the names of a group's direct children in grid order, hidden ones included, since
// visibility is not asked for.
Lines Names(const CGridProperty* g) {
  Lines n;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
  return n;
}

// The sharing notices among the warnings (the emitters add pin warnings of their own).
Lines Notices(const Lines& warnings) {
  // Keeps the order of the warnings, so tests can also check in which order the uses were switched
  // off.
  Lines out;
  for (const auto& w : warnings)
    if (w.find(" is disabled") != std::string::npos) out.push_back(w);
  return out;
}

// Compares whole lines, not parts of them, so the tabs and the padding have to agree too.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- Settings, records and clock ------------------------------------------------------------

TEST(Tavel10, DefaultsGiveClockPortsAndLcd) {
  Tavel10Fixture f;
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  // Every port is expected to have four registers written even with nothing configured: direction
  // all output, pull-up and open drain off, initial value 0.
  Lines port = f.Body("void port_init()");
  for (const char* p : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "A", "B"}) {
    EXPECT_TRUE(Contains(port, S(Fmt("P%sIO = 0xFF;", p), "direction"))) << p;
    EXPECT_TRUE(Contains(port, S(Fmt("P%sPU = 0x00;", p), "pullup"))) << p;
    EXPECT_TRUE(Contains(port, S(Fmt("P%sOD = 0x00;", p), "open drain"))) << p;
    EXPECT_TRUE(Contains(port, S(Fmt("P%s   = 0x00;", p), "port initial value"))) << p;
  }
  EXPECT_TRUE(Contains(port, S("P034DB = 0x00;", "debounce : P03, P30, P47~44")));
  EXPECT_TRUE(Contains(port, S("P1DB = 0x00;", "debounce : P17 ~ 10")));
  EXPECT_TRUE(Contains(port, S("P5DB = 0x00;", "debounce : P57~54")));
  EXPECT_TRUE(Contains(port, S("PAFSR = 0x00;", "PA7~A0")));
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), S("LCDCRH = 0x00;", "LCD control High"),
                   S("LCDCRL = 0x00;", "LCD control Low"), S("LCDCCR = 0x00;", "LCD Contrast control")}));
  // An unused peripheral must not leave an init routine behind, not even an empty one. Clock,
  // ports and LCD are the ones generated from the defaults.
  for (const char* h : {"void ADC_init()", "void BIT_init()", "void BUZ_init()", "void ExINT_init()", "void I2C_init()",
                        "void SPI_init()", "void Timer01_init()", "void Timer234_init()", "void Timer5_init()",
                        "void UART_init()", "void WDT_init()", "void WT_init()"})
    EXPECT_FALSE(f.Has(h)) << h;
  EXPECT_TRUE(f.Warnings().empty());
}

TEST(Tavel10, SavedRecordsInOrderAndRoundTrip) {
  Tavel10Fixture f;
  f.Load();
  std::string saved = f.SavedText();
  Lines lines = SplitLines(saved);
  // The clock record is checked by itself because it stands apart from the peripheral records
  // compared below. Index 4 is the 1 MHz entry of the internal RC list.
  EXPECT_TRUE(Contains(lines, "CLK 0 4 8000000.000000 0 0 1000000.000000"));
  // Skips everything before the first ADC record; from there to the end of the file the records
  // must match exactly, in this order and with nothing after them.
  size_t adc = 0;
  while (adc < lines.size() && lines[adc].rfind("ADC", 0) != 0) ++adc;
  ASSERT_LT(adc, lines.size());
  Lines own(lines.begin() + static_cast<long>(adc), lines.end());
  // The stored numbers are the values reached at the default 1 MHz clock, not round requests. The
  // buzzer's 7.629395 Hz is 1000000 / 131072, the SPI speed 1953.125 is 1000000 / (2 * 256), and
  // the baud rate 9615.384615 is 1000000 / 104.
  Lines expected = {"ADC 0 0 0 0 0 31 0 0 0", "BIT 0 0 0.032000", "BUZ 0 7.629395"};
  for (int n = 0; n < 18; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("I2C0 0 0 0 0 50.000000 10000.000000");
  expected.push_back("I2C1 0 0 0 0 50.000000 10000.000000");
  expected.push_back("LCD 0 0 0 0 0 0");
  // SPI2 differs from the other two: its speed is chosen from a list by index, so its record
  // carries 0 as the speed in Hz.
  for (int n = 0; n < 3; ++n) expected.push_back(Fmt("SPI%d 0 0 0 0 0 0 0 0 0 0 %s", n, n < 2 ? "1953.125000" : "0.000000"));
  expected.push_back("TMR0 0 0 0 0 0 1.000000 0 0 50.000000");
  expected.push_back("TMR1 0 0 0 0 0 1.000000 0 0 50.000000");
  for (int n = 2; n < 6; ++n) expected.push_back(Fmt("TMR%d 0 0 1 0 0 1.000000 0 1 50.000000", n));
  expected.push_back("UART0 0 0 0 0 9615.384615 0 8 1");
  expected.push_back("UART1 0 0 0 0 9615.384615 0 8 1");
  expected.push_back("UART2 0 0 0 0 9615.384615 0 8 1");
  expected.push_back("WDT 0 0 1");
  expected.push_back("WT 0 0 0 0 1");
  EXPECT_EQ(own, expected);

  // Loading what was just saved has to give the same file and the same code again, which shows
  // that writing and reading agree on each field and on the number format.
  std::string code = f.AllText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), code);
}

TEST(Tavel10, SystemClockTable) {
  struct Row {
    int source, index;
    bool fll;
    double fllHz, expected;
  };
  // Source 0 is the internal RC, chosen by index; 1 is the external clock, 8 MHz by default; 2 is
  // the 32768 Hz sub clock. With the FLL on, the result is fllHz as it stands, because no search
  // runs in this test.
  const Row rows[] = {
      {0, 7, false, 0, 8000000.0}, {0, 0, false, 0, 31250.0},  {0, 4, false, 0, 1000000.0},
      {2, 4, false, 0, 32768.0},   {2, 4, true, 2000000.0, 2000000.0}, {1, 4, false, 0, 8000000.0},
  };
  for (const Row& r : rows) {
    CDev_Tavel10 d;
    d.InitDefaults();
    d.clockSource = r.source;
    d.intClockIndex = r.index;
    d.useFll = r.fll;
    if (r.fll) d.fllHz = r.fllHz;
    EXPECT_EQ(d.GetSystemClock(), r.expected) << r.source << " " << r.index;
  }
}

// An internal RC index outside the list counts as 1 MHz in the grid, the clock and the code.
TEST(Tavel10, InternalClockIndexOutsideTheListIsOneMegahertz) {
  // The list ends at index 7, so 8 is the first value past it and -1 the first one before it.
  for (const char* index : {"8", "-1", "9"}) {
    Tavel10Fixture f;
    f.LoadText(Fmt("CLK 0 %s 8000000.0 0 0 1000000.0\n", index));
    EXPECT_EQ(f.dev().GetSystemClock(), 1000000.0);
    EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "1.0M");
    EXPECT_EQ(f.Body("void clock_init()")[1], C("Nothing to do for the default clock"));
  }
}

TEST(Tavel10, RecordReaders) {
  Tavel10Fixture f;
  // Covers how the reader picks its lines. Record names match in either case. Of the two ADC lines
  // the first one counts, whereas for EXTINT3 the later line replaces the earlier. EXTINT18 is one
  // past the last of the 18 interrupts and has no effect.
  f.LoadText(
      "adc 1 1 1 2 3 40 1 1 5\n"
      "ADC 0 0 0 0 0 0 0 0 0\n"
      "EXTINT3 1 0 1\n"
      "EXTINT3 1 1 2\n"
      "EXTINT18 1 1 1\n"
      "wt 1 1 2 1 300\n"
      "TMR2 1 1 1 2 0 5.0\n");  // short line: the rest keeps its values
  CDev_Tavel10& d = f.d();
  EXPECT_TRUE(d.adcUse);
  EXPECT_EQ(d.adcTrigger, 2);
  EXPECT_EQ(d.adcClockIndex, 3);
  EXPECT_EQ(d.adcSampleHold, 40);
  EXPECT_EQ(d.adcInputSources, 5);
  EXPECT_TRUE(d.extInts[3].interrupt);
  EXPECT_EQ(d.extInts[3].edge, 2);
  // Also shows that "EXTINT18" is not taken for EXTINT1 with something behind it.
  for (int n = 0; n < 18; ++n)
    if (n != 3) {
      EXPECT_FALSE(d.extInts[n].use) << n;
    }
  EXPECT_TRUE(d.wtUse);
  EXPECT_EQ(d.wtCount, 300);
  EXPECT_TRUE(d.timers[2].use);
  EXPECT_EQ(d.timers[2].inputSource, 2);
  // The short TMR2 line ends at the period, so the duty stays at its default of 50 %.
  EXPECT_EQ(d.timers[2].dutyPercent, 50.0);
  EXPECT_TRUE(d.timers[2].polarityHigh);
}

// Values a hand-edited file can hold are made safe as they are read.
TEST(Tavel10, StoredValuesAreMadeSafe) {
  Tavel10Fixture f;
  // An out-of-range choice, such as the LCD items 9, 5 and 4 or the timer input 7, falls back to
  // entry 0, while a quantity ends at its limit: contrast 31 becomes 15, TDR 131071 becomes 0xFFFF
  // and a duty of 250 becomes 100. The odd I2C address 19 loses its lowest bit and becomes 18, and
  // a watch timer count of 0 becomes 1.
  f.LoadText(
      "CLK 1 3 90000000.0 1 0 50.0\n"
      "EXTINT16 1 0 7\n"
      "I2C0 1 0 1 19 150.0 100000.0\n"
      "LCD 0 0 9 5 4 31\n"
      "SPI2 1 5 1 1 9 9 0 0 0 0 0.0\n"
      "TMR1 1 0 0 7 9 1.0 131071 1 250.0\n"
      "UART1 1 0 0 0 9600.0 5 12 3\n"
      "WDT 1 0 511\n"
      "WT 1 0 8 -2 0\n");
  CDev_Tavel10& d = f.d();
  EXPECT_EQ(d.extClockHz, 16000000.0);
  EXPECT_EQ(d.extInts[16].edge, 0);

  EXPECT_EQ(d.i2cs[0].address, 18);
  EXPECT_EQ(d.lcdDutyBias, 0);
  EXPECT_EQ(d.lcdClockIndex, 0);
  EXPECT_EQ(d.lcdBias, 0);
  EXPECT_EQ(d.lcdContrast, 15);
  // SPI2 offers only Disable and Enable, so a stored 5 ends at 1, the higher of the two.
  EXPECT_EQ(d.spis[2].interrupt, 1);
  EXPECT_EQ(d.spis[2].edge, 0);
  EXPECT_EQ(d.spis[2].speedIndex, 0);
  EXPECT_EQ(d.timers[1].inputSource, 0);
  EXPECT_EQ(d.timers[1].function, 0);
  EXPECT_EQ(d.timers[1].tdr, 0xFFFF);
  EXPECT_EQ(d.timers[1].dutyPercent, 100.0);
  EXPECT_EQ(d.uarts[1].parity, 0);
  // 12 data bits and 3 stop bits are not available, so the reader goes back to the plain frame of
  // 8 data bits, no parity and 1 stop bit.
  EXPECT_EQ(d.uarts[1].dataBits, 8);
  EXPECT_EQ(d.uarts[1].stopBits, 1);
  EXPECT_EQ(d.wdtCount, 0xFF);
  EXPECT_EQ(d.wtPeriodIndex, 0);
  EXPECT_EQ(d.wtClockIndex, 0);
  EXPECT_EQ(d.wtCount, 1);
  // The FLL runs the 16 MHz input at 16 MHz; SCL 100 kHz takes 39 counts. The duty of 150 %
  // is read as 100 %, so the high count takes all 39 and the low count none.
  EXPECT_EQ(d.i2cs[0].highCount, 39);
  EXPECT_EQ(d.i2cs[0].lowCount, 0);
}

// An external clock below the grid's 0.4 MHz is raised to it, so the FLL always has a candidate.
TEST(Tavel10, StoredExternalClockIsClamped) {
  Tavel10Fixture f;
  f.LoadText("CLK 1 4 100.0 1 0 8000000.0\n");
  // This long number is what 0.4 becomes when it is held as a float and widened to double, so the
  // comparison can be exact.
  EXPECT_EQ(f.d().extClockHz, 0.4000000059604645 * 1000000);
  EXPECT_GT(f.d().fllDcoHz, 1000000.0);
  EXPECT_NEAR(f.dev().GetSystemClock(), 8000000.0, 200000.0);
}

// A file that gives one USI channel two jobs keeps the first (I2C, SPI, UART) and says so.
TEST(Tavel10, LoadedFileKeepsOneUsePerUsi) {
  Tavel10Fixture f;
  // USI0 is claimed three times, by I2C, SPI and UART, and USI1 twice. The record order plays the
  // same role here as the fixed priority, and the three losers are reported channel by channel.
  f.LoadText("I2C0 1 0 0 0 50.0 10000.0\nSPI0 1 0 0 0 0 0 0 0 0 0 1000.0\nUART0 1 0 0 0 9600.0 0 8 1\n"
             "SPI1 1 0 0 0 0 0 0 0 0 0 1000.0\nUART1 1 0 0 0 9600.0 0 8 1\n");
  CDev_Tavel10& d = f.d();
  EXPECT_TRUE(d.i2cs[0].use);
  EXPECT_FALSE(d.spis[0].use);
  EXPECT_FALSE(d.uarts[0].use);
  EXPECT_TRUE(d.spis[1].use);
  EXPECT_FALSE(d.uarts[1].use);
  EXPECT_EQ(Notices(f.Warnings()), (Lines{"SPI0 is disabled", "UART0 is disabled", "UART1 is disabled"}));
}

TEST(Tavel10, DebounceOnlyOnItsPins) {
  Tavel10Fixture f;
  // FindPinByName returns the pin number that PinHasFeature expects, so the test does not depend
  // on the package's numbering.
  auto pin = [&](const char* name) { return f.dev().FindPinByName(name); };
  EXPECT_TRUE(f.dev().PinHasFeature(pin("P03"), PIN_DEBOUNCE));
  EXPECT_TRUE(f.dev().PinHasFeature(pin("P55"), PIN_DEBOUNCE));
  EXPECT_FALSE(f.dev().PinHasFeature(pin("P04"), PIN_DEBOUNCE));
  EXPECT_TRUE(f.dev().PinHasFeature(pin("P04"), PIN_PULLUP));
  // Feature numbers such as 3 and -1 get a plain false.
  EXPECT_FALSE(f.dev().PinHasFeature(pin("P04"), 3));
  EXPECT_FALSE(f.dev().PinHasFeature(pin("P04"), -1));
}

// ---- Searches ---------------------------------------------------------------------------------

TEST(Tavel10, FllSearchTable) {
  struct Row {
    int source;
    double ext, request;
    int n, s, d;
    double dco, achieved;
  };
  // The columns n, s and d are the expected register fields. With d = 0 the result is the
  // reference * 2^s * (n + 1): 32768 * 4 * 122 = 15990784 Hz is the value found for a 16 MHz
  // request on the sub clock. In the 100 kHz row the oscillator runs at 1048576 Hz and d = 1
  // brings that down to 131072 Hz.
  const Row rows[] = {
      {1, 8000000.0, 16000000.0, 1, 0, 0, 16000000.0, 16000000.0},
      {2, 0, 16000000.0, 121, 2, 0, 32768.0 * 4 * 122, 32768.0 * 4 * 122},
      {1, 4000000.0, 1000000.0, 0, 0, 0, 4000000.0, 4000000.0},  // first of the equal candidates
      {2, 0, 100000.0, 3, 3, 1, 32768.0 * 8 * 4, 32768.0 * 4},   // raised to 125 kHz
      {1, 16000000.0, 100000000.0, 0, 0, 0, 16000000.0, 16000000.0},
  };
  for (const Row& r : rows) {
    CDev_Tavel10 d;
    d.InitDefaults();
    d.clockSource = r.source;
    // Rows on the sub clock hold 0 here as a filler, so the default external frequency is left
    // alone.
    if (r.source == 1) d.extClockHz = r.ext;
    d.useFll = true;
    d.fllHz = r.request;
    d.BestFitFll();
    EXPECT_EQ(d.fllMultiplier, r.n) << r.request;
    EXPECT_EQ(d.fllScale, r.s) << r.request;
    EXPECT_EQ(d.fllDivide, r.d) << r.request;
    EXPECT_DOUBLE_EQ(d.fllDcoHz, r.dco) << r.request;
    EXPECT_DOUBLE_EQ(d.fllHz, r.achieved) << r.request;
    // Searching again from the written-back value finds the same registers.
    d.BestFitFll();
    EXPECT_EQ(d.fllMultiplier, r.n);
    EXPECT_EQ(d.fllScale, r.s);
    EXPECT_EQ(d.fllDivide, r.d);
  }
  // With the FLL off the search must leave the requested value untouched, even one below the 125
  // kHz minimum.
  CDev_Tavel10 off;
  off.InitDefaults();
  off.clockSource = 1;
  off.fllHz = 100000.0;
  off.BestFitFll();
  EXPECT_EQ(off.fllHz, 100000.0);
}

TEST(Tavel10, TimerSearchTable) {
  struct Row {
    int timer, function, input;
    double fx, periodMs, duty;
    int clockSelect, count, dutyCount;
    double achievedMs;
  };
  // A period is the prescaler times (count + 1) clocks. The 16-bit timer 2 needs 1 ms * 8 MHz =
  // 8000 clocks, so prescaler 1 with count 7999. The search keeps at least 4 ticks, hence count 3
  // for a period of 0. An 8-bit PWM has its count fixed at 255, so only the prescaler can approach
  // the period: 32 * 256 = 8192 clocks give 1.024 ms for a requested 1 ms. Other timer rows use 0
  // as an unchecked duty count.
  const Row rows[] = {
      // Timer0 at 8 MHz, 0.016 ms: 2 x 64, 8 x 16 and 32 x 4 are exact; the last wins.
      {0, 0, 0, 8000000.0, 0.016, 50, 2, 3, 0, 0.016},
      {0, 0, 0, 8000000.0, 0.0, 50, 0, 3, 0, 0.001},                  // lower bound 8/fx
      {1, 0, 0, 8000000.0, 1e9, 50, 5, 255, 0, 65.536},              // upper bound 524288/fx
      {0, 2, 0, 8000000.0, 1.0, 50, 2, 255, 127, 1.024},             // PWM: 32 x 256
      {1, 2, 0, 1000000.0, 0.0, 0, 0, 255, 3, 0.512},                // PWM lower bound, duty 4/256
      {0, 0, 2, 8000000.0, 1.0, 50, 6, 32, 0, 33.0 / 32768 * 1000},  // fSub
      {2, 0, 0, 8000000.0, 1.0, 50, 5, 7999, 0, 1.0},
      {3, 0, 0, 1000000.0, 1e9, 50, 0, 65535, 0, 33554.432},
      {4, 0, 2, 8000000.0, 1e9, 50, 6, 65535, 0, 2000.0},
      {2, 2, 0, 8000000.0, 1.0, 25, 5, 7999, 1999, 1.0},
      {5, 2, 0, 8000000.0, 0.0, 150, 5, 3, 3, 0.0005},  // count 3: duty count 3, 100 %
  };
  for (const Row& r : rows) {
    CDev_Tavel10 d;
    d.InitDefaults();
    auto& t = d.timers[r.timer];
    t.function = r.function;
    t.inputSource = r.input;
    t.periodMs = r.periodMs;
    t.dutyPercent = r.duty;
    // The timers form three families with a search each: 0 and 1 have 8 bits, 2 to 4 have 16 bits,
    // and 5 has 16 bits plus the choice of counting Timer4 matches.
    if (r.timer < 2) d.BestFitTimer01(r.timer, r.fx);
    else if (r.timer < 5) d.BestFitTimer234(r.timer, r.fx);
    else d.BestFitTimer5(r.fx);
    EXPECT_EQ(t.clockSelect, r.clockSelect) << r.timer << " " << r.periodMs;
    EXPECT_EQ(t.count, r.count) << r.timer << " " << r.periodMs;
    // Function 2 is PWM. The duty is compared as (dutyCount + 1) / (count + 1), so a request of 0
    // % on an 8-bit timer ends at count 3, or 4 / 256 = 1.5625 %.
    if (r.function == 2) {
      EXPECT_EQ(t.dutyCount, r.dutyCount) << r.timer << " " << r.periodMs;
      // The shown duty is the one the counts give.
      EXPECT_DOUBLE_EQ(t.dutyPercent, (t.dutyCount + 1.0) / (t.count + 1) * 100) << r.timer;
    }
    EXPECT_NEAR(t.periodMs, r.achievedMs, 1e-9) << r.timer << " " << r.periodMs;
  }
}

// Searching again from the values a search wrote back finds the same registers, so a refresh
// or a reopened project never drifts.
TEST(Tavel10, WrittenBackValuesAreFixedPoints) {
  // 15990784 Hz is the FLL result from the search table, a clock that does not divide evenly into
  // milliseconds. Multiplying the period by 1.9 walks from below the shortest period to far beyond
  // what the faster clocks reach, so the clamped ends are tested along with the middle.
  for (double fx : {31250.0, 1000000.0, 8000000.0, 15990784.0}) {
    for (double ms = 0.0003; ms < 60000; ms *= 1.9) {
      for (int n = 0; n < 6; ++n) {
        for (int function : {0, 2}) {
          for (int input : {0, 2}) {
            CDev_Tavel10 d;
            d.InitDefaults();
            auto& t = d.timers[n];
            t.function = function;
            // PWM runs on the clock input only, so the sub clock choice is replaced by 0 for it.
            t.inputSource = function == 2 ? 0 : input;
            t.periodMs = ms;
            t.dutyPercent = 37.3;
            auto solve = [&] {
              if (n < 2) d.BestFitTimer01(n, fx);
              else if (n < 5) d.BestFitTimer234(n, fx);
              else d.BestFitTimer5(fx);
            };
            // The first call replaces the request by the period and duty it reached. The second
            // starts from those values, and rounding there must not tip the choice to a
            // neighbouring prescaler or count.
            solve();
            int cs = t.clockSelect, count = t.count, duty = t.dutyCount;
            solve();
            EXPECT_EQ(t.clockSelect, cs) << fx << " " << ms << " " << n;
            EXPECT_EQ(t.count, count) << fx << " " << ms << " " << n;
            if (function == 2) {
              EXPECT_EQ(t.dutyCount, duty) << fx << " " << ms << " " << n;
            }
          }
        }
      }
    }
  }
  for (double ext : {400000.0, 3579545.0, 8000000.0, 16000000.0}) {
    // Starts below the 125 kHz minimum and runs past 16 MHz, so requests that have to be clamped
    // are included.
    for (double hz = 100000.0; hz < 20000000.0; hz *= 1.23) {
      for (int source : {1, 2}) {
        CDev_Tavel10 d;
        d.InitDefaults();
        d.clockSource = source;
        d.extClockHz = ext;
        d.useFll = true;
        d.fllHz = hz;
        d.BestFitFll();
        double achieved = d.fllHz;
        int n = d.fllMultiplier, sc = d.fllScale, dv = d.fllDivide;
        d.BestFitFll();
        // Compared without tolerance on purpose: the achieved frequency has to reproduce itself
        // bit for bit, or the saved text would change on each refresh.
        EXPECT_EQ(d.fllHz, achieved) << ext << " " << hz;
        EXPECT_EQ(d.fllMultiplier, n);
        EXPECT_EQ(d.fllScale, sc);
        EXPECT_EQ(d.fllDivide, dv);
      }
    }
  }
}

TEST(Tavel10, TimerInputsWithoutSearch) {
  CDev_Tavel10 d;
  d.InitDefaults();
  // Input 1 is the external pin, whose rate is unknown. There is nothing to search: the count is
  // taken from the typed TDR, clock select 7 marks the external input, and the stored period stays
  // as it was.
  d.timers[2].inputSource = 1;
  d.timers[2].tdr = 0x1234;
  d.timers[2].periodMs = 3.0;
  d.BestFitTimer234(2, 8000000.0);
  EXPECT_EQ(d.timers[2].clockSelect, 7);
  EXPECT_EQ(d.timers[2].count, 0x1234);
  EXPECT_EQ(d.timers[2].periodMs, 3.0);

  // Timer5 counting Timer4 matches.
  d.timers[4].periodMs = 0.5;
  d.timers[5].inputSource = 3;
  d.timers[5].periodMs = 0.1;  // below 4 ticks: raised to 4
  d.BestFitTimer5(8000000.0);
  EXPECT_EQ(d.timers[5].clockSelect, 7);
  EXPECT_EQ(d.timers[5].count, 3);
  EXPECT_DOUBLE_EQ(d.timers[5].periodMs, 2.0);
  // ... while Timer4 counts an external input: the count is Timer5's TDR.
  d.timers[4].inputSource = 1;
  d.timers[5].tdr = 0x0456;
  d.BestFitTimer5(8000000.0);
  EXPECT_EQ(d.timers[5].count, 0x0456);
}

TEST(Tavel10, SerialSearches) {
  CDev_Tavel10 d;
  d.InitDefaults();
  d.uarts[0].baud = 9600;
  // Normal speed takes 16 clocks a step: 8000000 / (16 * 52) = 9615 baud, so the value is 51.
  // Double speed would reach the same rate with 8 * 104, and the result settles on normal speed.
  d.BestFitBaud(8000000.0, 0);
  EXPECT_EQ(d.uarts[0].doubleSpeed, 0);
  EXPECT_EQ(d.uarts[0].baudValue, 51);
  // UART2 has no synchronous mode, so the search clears the flag and then finds the same value as
  // for an ordinary UART.
  d.uarts[2].sync = true;
  d.uarts[2].baud = 9600;
  d.BestFitBaud(8000000.0, 2);
  EXPECT_FALSE(d.uarts[2].sync);
  EXPECT_EQ(d.uarts[2].baudValue, 51);
  // Synchronous mode takes 2 clocks a step: 8000000 / (2 * 40) = 100000 baud, so the value is 39.
  // Double speed has no use here and is cleared.
  d.uarts[1].sync = true;
  d.uarts[1].doubleSpeed = 1;
  d.uarts[1].baud = 100000;
  d.BestFitBaud(8000000.0, 1);
  EXPECT_EQ(d.uarts[1].baudValue, 39);
  EXPECT_EQ(d.uarts[1].doubleSpeed, 0);
  // A speed of 0 must not end in a division by zero. It gives the slowest setting, 8000000 / (2 *
  // 256) = 15625 Hz.
  d.spis[0].speedHz = 0;
  d.BestFitSpi(8000000.0, 0);
  EXPECT_EQ(d.spis[0].divider, 255);
  EXPECT_DOUBLE_EQ(d.spis[0].speedHz, 15625.0);
  // One SCL period is 16000000 / 10000 / 4 = 400 steps, of which 399 are shared out. 80 % of that
  // is 319, too much for an 8-bit register, so the high count stops at 255 and the low count takes
  // the remaining 144. The frequency is kept at the cost of the duty.
  d.i2cs[1].sclHz = 10000;
  d.i2cs[1].highDuty = 80;
  d.BestFitScl(16000000.0, 1);
  EXPECT_EQ(d.i2cs[1].highCount, 255);
  EXPECT_EQ(d.i2cs[1].lowCount, 144);
  d.bitPeriodMs = 1.0;
  d.BestFitBit(1000000.0);
  EXPECT_EQ(d.bitPrescalerIndex, 3);
  EXPECT_EQ(d.bitMultiplierIndex, 5);
  d.buzzer.buzFrequencyHz = 2000;
  d.BestFitBuzzer(8000000.0);
  EXPECT_EQ(d.buzzer.buzPrescaler, 32);
  EXPECT_EQ(d.buzzer.buzCount, 62);
}

// ---- Groups, edits and refresh ----------------------------------------------------------------

TEST(Tavel10, GroupsAndItems) {
  Tavel10Fixture f;
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  // Both the order and the exact spelling are checked, because the other tests and their edits
  // address items by these names.
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer",
                        "Ext. interrupt", "I2C interface", "LCD driver", "SPI interface", "Timer/Capture/PWM",
                        "UART interface", "Watch-dog timer", "Watch timer"}));
  EXPECT_EQ(Names(f.grid().FindProperty("System clock")),
            (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)", "Use FLL", "FLL. Freq. (MHz)", "FLL INT."}));
  EXPECT_EQ(Names(f.grid().FindProperty("A/D convertor")),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq.",
                   "Count (Sample/Hold)", "Ref. Top", "Ref. Bottom", "AN11 source", "AN10 source", "AN9 source",
                   "AN6 source", "AN5 source", "AN3 source", "AN2 source"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")),
            (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT5", "EINT6", "EINT7", "EINT8", "EINT9", "EINTA",
                   "EINTB", "EINT10", "EINT11", "EINT12", "EINT13", "EINT14", "EINT15"}));
  EXPECT_EQ(Names(f.Item({"I2C interface", "I2C1"})),
            (Lines{"Use or not", "Interrupt", "Mode", "Address (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(Names(f.grid().FindProperty("LCD driver")),
            (Lines{"Display", "Use P-TR bias resistor", "Bias", "Contrast : VLCD", "Duty Bias R", "LCD frequency",
                   "Frame frequency"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI0"})),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  // SPI2 takes its speed from a list and has one interrupt to switch, so its items differ from
  // those of SPI0, where the speed is typed in Hz and Rx and Tx can be chosen separately.
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI2"}))[5], "Speed");
  EXPECT_EQ(f.Item({"SPI interface", "SPI2", "Interrupt"})->GetOptions(), (Lines{"Disable", "Enable"}));
  EXPECT_EQ(f.Item({"SPI interface", "SPI0", "Interrupt"})->GetOptionCount(), 4);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer5"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  // The fourth choice is the Timer4 match, stored as input 3.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer5", "input source"})->GetOptionCount(), 4);
  EXPECT_EQ(Names(f.Item({"UART interface", "UART2"})),
            (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
                   "Stop bit count"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Watch timer")),
            (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (16bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"Watch timer", "WTR (16bit Hex)"})->GetValue(), "0x0001");
}

TEST(Tavel10, SubGroupsFollowThePackage) {
  // A made-up package of six pins. One matching pin name is enough to bring up a channel: MiSo2
  // alone gives SPI2, RxD1 alone gives UART1. Timers do not depend on pins and keep all six
  // entries.
  Lines pins = {"P00/EINT3", "P01/EINTA", "P02/EINT12", "P03/SCL0", "P04/MiSo2", "P05/RxD1"};
  Tavel10Fixture f(pins);
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT3", "EINTA", "EINT12"}));
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")), (Lines{"I2C0"}));
  EXPECT_EQ(Names(f.grid().FindProperty("SPI interface")), (Lines{"SPI2"}));
  EXPECT_EQ(Names(f.grid().FindProperty("UART interface")), (Lines{"UART1"}));
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")).size(), 6u);
}

TEST(Tavel10, UsiSharingRule) {
  Tavel10Fixture f;
  f.Load();
  // When loading, a fixed order decides who keeps the channel; with an edit the use just switched
  // on wins and the others give way.
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  // Written straight into the field to get two uses on one channel, which editing through the grid
  // does not allow. The next edit has to clear both of them.
  f.d().uarts[0].use = true;  // as an older file might have it
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  EXPECT_EQ(Notices(f.Warnings()), (Lines{"I2C0 is disabled", "UART0 is disabled"}));
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "Use or not"})->GetValue(), "Not use");
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  EXPECT_GE(f.host().beeps, 1);
  // UART2 sits on another channel than SPI0, so both stay on and no notice appears.
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  EXPECT_TRUE(f.d().spis[0].use);
  EXPECT_TRUE(Notices(f.Warnings()).empty());
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  EXPECT_EQ(Notices(f.Warnings()), (Lines{"SPI0 is disabled"}));
  // Switching the winner off does not bring back the use it replaced.
  f.Edit({"UART interface", "UART0", "Use or not"}, "Not use");
  EXPECT_FALSE(f.d().uarts[0].use);
  EXPECT_FALSE(f.d().spis[0].use);
}

TEST(Tavel10, TypedValues) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_EQ(f.d().extClockHz, 16000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_EQ(f.d().extClockHz, 0.4000000059604645 * 1000000);
  // Text that is not a number leaves the frequency at the lower limit set by the edit before.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "abc");
  EXPECT_EQ(f.d().extClockHz, 0.4000000059604645 * 1000000);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x00");
  EXPECT_EQ(f.d().wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x1FF");
  EXPECT_EQ(f.d().wdtCount, 0xFF);
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "0x13");
  EXPECT_EQ(f.d().i2cs[0].address, 0x12);
  // The low 16 bits of 0x10000 are all zero, and a count of 0 is not allowed, so the result is 1.
  // The same happens with the 8-bit sample and hold count 0x100 below.
  f.Edit({"Watch timer", "WTR (16bit Hex)"}, "0x10000");
  EXPECT_EQ(f.d().wtCount, 1);
  f.Edit({"A/D convertor", "Count (Sample/Hold)"}, "0x100");
  EXPECT_EQ(f.d().adcSampleHold, 1);
  f.Edit({"A/D convertor", "AN6 source"}, "Temp. sensor");
  f.Edit({"A/D convertor", "AN2 source"}, "eVREFP");
  // Each of the seven source items owns one bit, from AN2 in bit 0 up to AN11 in bit 6. AN6 is bit
  // 3, so the two choices give 0x08 + 0x01.
  EXPECT_EQ(f.d().adcInputSources, 0x09);
  // For a timer the upper digits are dropped: 0x12345 becomes 0x2345 and is not held at 0xFFFF.
  f.Edit({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"}, "0x12345");
  EXPECT_EQ(f.d().timers[2].tdr, 0x2345);
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"}, "160");
  EXPECT_EQ(f.d().timers[2].dutyPercent, 100.0);
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "-5");
  EXPECT_GE(f.d().i2cs[0].highDuty, 0.0);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // The watchdog clock choice has no field of its own; it is kept in the low byte of this record
  // value.
  EXPECT_EQ(f.d().sp_SFR0.values[0] & 0xFF, 1);
  // Typing 0 into a timer's frequency stores the longest period, which the search clamps.
  f.Edit({"Timer/Capture/PWM", "Timer3", "Frequency (Hz)"}, "0");
  EXPECT_EQ(f.d().timers[3].clockSelect, 0);
  EXPECT_EQ(f.d().timers[3].count, 65535);
}

TEST(Tavel10, Visibility) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  CGridProperty* g = f.grid().FindProperty("System clock");
  Lines visible;
  for (int i = 0; i < g->GetSubItemsCount(); ++i)
    if (g->GetSubItem(i)->IsVisible()) visible.push_back(g->GetSubItem(i)->GetName());
  // With an external clock the internal frequency list goes away, and the FLL's own items stay
  // hidden until the FLL is switched on.
  EXPECT_EQ(visible, (Lines{"Clock source", "Ext. Freq. (MHz)", "Use FLL"}));
  f.Edit({"System clock", "Clock source"}, "SubXin");
  f.Edit({"System clock", "Use FLL"}, "Yes");
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "FLL INT."})->IsVisible());

  // The contrast item belongs to the capacitor bias and shows up only when that is chosen.
  EXPECT_FALSE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  f.Edit({"LCD driver", "Bias"}, "Capacitor");
  EXPECT_TRUE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());

  for (const char* s : {"SPI0", "SPI1", "SPI2"})
    for (const char* i : {"2pin in master mode", "Tx) transmission", "Rx) reception"})
      EXPECT_FALSE(f.Item({"SPI interface", s, i})->IsVisible()) << s << i;
  EXPECT_TRUE(f.Item({"SPI interface", "SPI0", "SS pin"})->IsVisible());
  EXPECT_FALSE(f.Item({"UART interface", "UART2", "Operation"})->IsVisible());

  // PWM on an external input: the input goes back to the clock and is greyed.
  f.Edit({"Timer/Capture/PWM", "Timer3", "input source"}, "External");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer3", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "Period (ms)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  EXPECT_EQ(f.d().timers[3].inputSource, 0);
  CGridProperty* input = f.Item({"Timer/Capture/PWM", "Timer3", "input source"});
  EXPECT_EQ(input->GetValue(), "Clock");
  EXPECT_FALSE(input->IsEnabled());
  for (const char* i : {"PWM polarity", "PWM duty (%)", "One Shot/Repeat", "Period (ms)"})
    EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer3", i})->IsVisible()) << i;
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer3", "TDR (CDR)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Timer");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer3", "input source"})->IsEnabled());
}

TEST(Tavel10, RefreshIsIdempotent) {
  Tavel10Fixture f;
  f.Load();
  // The requests are chosen so that few of them can be met exactly, 13.3 MHz or 3.3 ms for
  // example. The grid then holds rounded values, and both a refresh and a reload have to leave
  // those and the code alone. Timer1 on the sub clock and Timer5 on Timer4 matches bring in the
  // searches that do not run from the system clock.
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Use FLL"}, "Yes");
  f.Edit({"System clock", "FLL. Freq. (MHz)"}, "13.3");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3.3");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3210");
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C1", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C1", "SCLK High duty (%)"}, "33");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"}, "37.3");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "2.7");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "61");
  f.Edit({"Timer/Capture/PWM", "Timer1", "input source"}, "fSub");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "3.3");
  f.Edit({"Timer/Capture/PWM", "Timer5", "input source"}, "Timer4 match");
  f.Edit({"Timer/Capture/PWM", "Timer5", "Period (ms)"}, "7.7");
  f.Edit({"UART interface", "UART2", "Baudrate"}, "31250");
  std::string code = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), code);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), code);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Generated code ---------------------------------------------------------------------------

TEST(Tavel10, PortRegisters) {
  Tavel10Fixture f;
  // Pins are changed directly before Load, so the code generated by Load already contains them.
  for (const char* name : {"P03", "P30", "P46", "P55", "P12"}) f.dev().GetPin(f.dev().FindPinByName(name))->debounce = 1;
  pinStruct* p31 = f.dev().GetPin(f.dev().FindPinByName("P31"));
  p31->direction = 0;
  p31->pullUp = 1;
  p31->openDrain = 1;
  f.Select("T1o");  // P30
  f.Select("SCK0");  // P32
  f.Select("SEG29");  // P67, by position 0x80
  f.Select("COM7");  // P97
  f.Load();
  Lines port = f.Body("void port_init()");
  // One debounce register serves three ports. Its bits run upward from P03 in bit 0 and P30 in bit
  // 1 to P44 to P47 in bits 2 to 5, so P03, P30 and P46 give 0x01 + 0x02 + 0x10 = 0x13.
  EXPECT_TRUE(Contains(port, S("P034DB = 0x13;", "debounce : P03, P30, P47~44")));
  EXPECT_TRUE(Contains(port, S("P1DB = 0x04;", "debounce : P17 ~ 10")));
  EXPECT_TRUE(Contains(port, S("P5DB = 0x02;", "debounce : P57~54")));
  // P31 is bit 1. As an input it clears that bit in the direction register, 0xFF to 0xFD, and sets
  // it in the pull-up and open drain registers.
  EXPECT_TRUE(Contains(port, S("P3IO = 0xFD;", "direction")));
  EXPECT_TRUE(Contains(port, S("P3PU = 0x02;", "pullup")));
  EXPECT_TRUE(Contains(port, S("P3OD = 0x02;", "open drain")));
  // This register has two bits for each pin. P30 takes function 2 in bits 0 and 1, P32 takes
  // function 1 in bits 4 and 5, together 0x12. Port 6 and 9 use one bit a pin, so pin 7 gives
  // 0x80.
  EXPECT_TRUE(Contains(port, S("P3FSRL = 0x12;", "P33~30")));
  EXPECT_TRUE(Contains(port, S("P6FSR = 0x80;", "P67~60")));
  EXPECT_TRUE(Contains(port, S("P9FSR = 0x80;", "P97~90")));
  EXPECT_TRUE(Contains(port, C("Set port functions")));
}

TEST(Tavel10, SlowInternalClock) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "31.25K");
  // The order is part of the check. The slow oscillator is enabled and waited for before SCCR
  // changes to it, and the fast one is switched off last because the program still runs from it
  // until that change.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (0.031250MHz)"), S("OSCCR = 0x00;", "Enable slow IRC"), "",
                   S("BITCR = 0x09;", "Set waiting time"), S("while((BITCR & 0x80) == 0);", "Slow IRC stabilizing time"),
                   "", S("SCCR = 0x08;", "Change to slow IRC"), S("OSCCR |= 0x04;", "Disable fast IRC")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0M");
  Lines body = f.Body("void clock_init()");
  // 0x38 is list index 7, the 8 MHz entry, shifted left by 3.
  EXPECT_TRUE(Contains(body, S("tmp |= 0x38;", "set divider")));
}

TEST(Tavel10, FllCode) {
  Tavel10Fixture f;
  // With both oscillator pins selected in advance, the external clock raises no warnings. The sub
  // clock further down needs two other pins, and these are reported.
  f.Select("Xin");
  f.Select("Xout");
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Use FLL"}, "Yes");
  f.Edit({"System clock", "FLL. Freq. (MHz)"}, "16");
  f.Edit({"System clock", "FLL INT."}, "Enable");
  // 8 MHz * (1 + 1) = 16 MHz, so the divider register holds 1, and 16 MHz lies in the highest
  // oscillator range, 3. The FLL is set up completely before SCCR switches over to it.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("FLL (16.000000MHz) with Ext. clock (8.000000MHz)"), S("OSCCR = 0x22;", "Enable Ext. OSC"), "",
                   S("FLLCRH = 0x03;", "Set fDCo range"), S("FLLCRL = 0x85;", "Set FLL control"),
                   S("FLLFBR = 0x01;", "Set FLL divider"), S("IE |= 0x01;", "enable FLL interrupt"), "",
                   S("BITCR = 0x09;", "Set waiting time"), S("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                   "", S("SCCR = 0x03;", "Change to FLL"), S("OSCCR |= 0x04;", "Disable fast IRC")}));
  EXPECT_TRUE(f.HasRoutine(0));
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"System clock", "Clock source"}, "SubXin");
  Lines body = f.Body("void clock_init()");
  EXPECT_EQ(body[0], C("FLL (15.990784MHz) with fSub clock"));
  // The scale sits from bit 3 upward. On the sub clock it is 2, giving 0x10, where the external
  // clock needed 0.
  EXPECT_TRUE(Contains(body, S("FLLCRL = 0x15;", "Set FLL control")));  // no external reference bit
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as SXIN", "OSC : Select pin function as SXOUT"}));
}

TEST(Tavel10, FllRangeBoundaries) {
  struct Row {
    double dco;
    int range;
  };
  // The lower limits of the ranges belong to the range: exactly 10.9 MHz is range 3, a fraction
  // less is range 2. The limits below are 5.2 and 2.34 MHz.
  for (Row r : {Row{10900000.0, 3}, Row{10899999.999, 2}, Row{5200000.0, 2}, Row{2340000.0, 1}, Row{2339999.0, 0}}) {
    Tavel10Fixture f;
    f.Load();
    f.d().clockSource = 1;
    f.d().useFll = true;
    // Load has already generated code. The sections are emptied so that the first line of the body
    // is the one written by the direct call below, and the oscillator frequency is set by hand so
    // that no search changes it.
    ResetSourceSections();
    f.d().fllDcoHz = r.dco;
    f.d().EmitFllSettings();
    EXPECT_EQ(f.Body("void clock_init()")[0], S(Fmt("FLLCRH = 0x%02X;", r.range), "Set fDCo range")) << r.dco;
  }
}

TEST(Tavel10, WatchdogAndWatchTimer) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x80");
  // In interrupt mode the counter is cleared before the interrupt is enabled. In reset mode,
  // checked next, there is neither an enable line nor a routine, and 0x40 is added to WDTCR.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), S("WDTDR = 0x80;", "period"), S("WDTCR = 0x80;", "setting"),
                   P("WDT_clear();"), S("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_TRUE(f.HasRoutine(21));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{S("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), S("WDTDR = 0x80;", "period"), S("WDTCR = 0xC0;", "setting"),
                   S("WDTCR |= 0x02;", "Use WDTRC"), P("WDT_clear();")}));
  EXPECT_FALSE(f.HasRoutine(21));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/128");
  f.Edit({"Watch timer", "WTR (16bit Hex)"}, "0x1234");
  // The 16-bit count is written as two bytes, 0x34 low and 0x12 high, and the timer is cleared
  // after both are in place.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), S("WTCR = 0x8E;", "setting"), S("WTDRL = 0x34;", "set duty L"),
                   S("WTDRH = 0x12;", "set duty H"), S("WTCR |= 0x40;", "clear WT"),
                   S("IE3 |= 0x04;", "Enable WT interrupt")}));
  EXPECT_TRUE(f.HasRoutine(20));
}

TEST(Tavel10, AdcCode) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"A/D convertor", "External trigger"}, "Timer 3 A match signal");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  f.Edit({"A/D convertor", "Ref. Top"}, "eVREFP");
  f.Edit({"A/D convertor", "Ref. Bottom"}, "eVREFN/iVREFN");
  f.Edit({"A/D convertor", "AN11 source"}, "op0o");
  // In ADCCR2, 0x80 stands for the changed bottom reference and 0x40 for the AN11 source, which is
  // bit 6 of the source mask.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), S("SHTDR = 0x1F;", "sample & hold timing"),
                   S("ADCCR0 = 0xA7;", "trigger source, alignment, frequency"), S("ADCCR1 = 0x80;", "ref. top"),
                   S("ADCCR2 = 0xC0;", "ref. bottom & ANx selection"), S("IE3 |= 0x01;", "enable ADC interrupt")}));
  EXPECT_TRUE(f.HasRoutine(18));
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), P("unsigned int adcVal;"), P(""), S("while(!(ADCCR1 & 0x10));", "wait ADC busy"),
                   S("adcVal = (ADCDRH << 8) | ADCDRL;", "read ADC"), S("adcVal >>= 4;", "data alignment"),
                   P("return\tadcVal;")}));
}

TEST(Tavel10, ExternalInterrupts) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"Ext. interrupt", "EINTA", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINTA", "Detection"}, "edge BOTH");
  // Each input has two bits in its polarity register. EINTA is the third of the group 8, 9, A, B,
  // so detection of both edges, value 3, lands in bits 4 and 5 as 0x30. With the interrupt item
  // still off, no enable line follows.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), C("set interrupt polarity"),
                   S("EIPOL0L = 0x00;", "set polarity : Ext.INT.3~0"), S("EIPOL0H = 0x00;", "set polarity : Ext.INT.7~4"),
                   S("EIPOL1 = 0x30;", "set polarity : Ext.INT.B, A, 9, 8"),
                   S("EIPOL2L = 0x00;", "set polarity : Ext.INT.13~10"),
                   S("EIPOL2H = 0x00;", "set polarity : Ext.INT.15~14")}));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINTA'"}));
  // Selecting the pins does not regenerate the code; the edits below do, and with them the warning
  // goes away.
  f.Select("EINTA");
  f.Select("EINT15");
  f.Edit({"Ext. interrupt", "EINTA", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT15", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT15", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT15", "Detection"}, "edge FALLING");
  Lines body = f.Body("void ExINT_init()");
  // EINT15 is the second input of its register, so falling edge, value 2, is shifted by 2 and
  // gives 0x08.
  EXPECT_TRUE(Contains(body, S("EIPOL2H = 0x08;", "set polarity : Ext.INT.15~14")));
  // The enable lines come last, after all polarities are set. EINT8 to B share one enable bit and
  // routine 11, and EINT10 to 15 share routine 23.
  EXPECT_EQ(Lines(body.end() - 4, body.end()),
            (Lines{S("EIPOL2H = 0x08;", "set polarity : Ext.INT.15~14"), "", S("IE1 |= 0x20;", "Enable Ext.INT.8,9,A,B"),
                   S("IE3 |= 0x20;", "Enable Ext.INT.10~15")}));
  EXPECT_TRUE(f.HasRoutine(11));
  EXPECT_TRUE(f.HasRoutine(23));
  EXPECT_FALSE(f.HasRoutine(5));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST(Tavel10, SpiCode) {
  Tavel10Fixture f;
  for (const char* p : {"MiSo2", "MoSi2", "SCK2"}) f.Select(p);
  f.Load();
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI2", "Leading/Trailing edge"}, "Setup(R), Sample(F)");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  // The pin exchange is written as a commented-out line in the generated code, for the user to
  // enable by hand.
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), S("SPI2CR = 0xF4;", "setting"), S("SPI2SR = 0x00;", "pin enable"),
                   S("//SPI2SR |= 0x08;", "exchange : MiSo2 <-> MoSi2"), S("IE3 |= 0x02;", "enable SPI2 interrupt")}));
  EXPECT_TRUE(f.HasRoutine(19));
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"SPI interface", "SPI2", "Mode"}, "Slave");
  f.Edit({"SPI interface", "SPI2", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "SPI2", "SS pin"}, "Enable");
  EXPECT_EQ(f.Body("void SPI_init()")[1], S("SPI2CR = 0x90;", "setting"));
  // The three bus pins were selected at the start, so only the SS pin, enabled just now, is
  // reported.
  EXPECT_EQ(f.Warnings(), (Lines{"SPI2 : Select pin function as SS2"}));

  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI1", "Interrupt"}, "use Rx, Tx");
  Lines body = f.Body("void SPI_init()");
  // SPI1 runs on a USI block, which has to be activated before its other registers are set. SPI2
  // is a block of its own and has no such step. Rx and Tx of SPI1 have separate routines, 3 and 4.
  EXPECT_EQ(body[1], S("USI1CR2 = 0x02;", "activate USI1"));
  EXPECT_TRUE(Contains(body, S("USI1CR2 |= 0xEC;", "interrupt")));
  EXPECT_TRUE(Contains(body, S("USI1BD = 0xFF;", "communication speed")));
  EXPECT_TRUE(Contains(body, ""));
  EXPECT_TRUE(f.HasRoutine(3));
  EXPECT_TRUE(f.HasRoutine(4));
}

TEST(Tavel10, TimerCode) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Interrupt"}, "Enable");
  // 1 ms at 1 MHz is 1000 clocks, met exactly by 8 * 125, so the count is 124 or 0x7C. Both
  // counters are started at the very end, once the settings of both timers are written.
  EXPECT_EQ(f.Body("void Timer01_init()"),
            (Lines{C("initialize Timer0~1"), C("8bit timer0, period = 1.000000mS"), S("T0CR = 0x03;", "timer setting"),
                   S("T0DR = 0x7C;", "period count"), "", C("8bit capture1, period = 1.000000mS"),
                   S("T1CR = 0x23;", "capture setting"), S("T1DR = 0x7C;", "period count"),
                   S("IE2 |= 0x02;", "Enable Timer1 interrupt"), "", "", S("T0CR |= 0x80;", "enable counter 0"),
                   S("T1CR |= 0x80;", "enable counter 1")}));
  EXPECT_EQ(f.Warnings(), (Lines{"Capture1 : You have to enable Ext.interrupt 11"}));
  EXPECT_TRUE(f.HasRoutine(13));

  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer3", "PWM polarity"}, "Low first");
  f.Edit({"Timer/Capture/PWM", "Timer3", "One Shot/Repeat"}, "Repeat");
  f.Edit({"Timer/Capture/PWM", "Timer3", "PWM duty (%)"}, "25");
  // 1000 clocks need no prescaler, so the period count is 999 = 0x03E7, and 25 % of it gives 250 -
  // 1 = 249 = 0x00F9.
  EXPECT_EQ(f.Body("void Timer234_init()"),
            (Lines{C("initialize Timer2~4"), C("16bit PWM3, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 25.000000%"), S("T3CRH = 0x21;", "PWM setting High, 1 shot mode"),
                   S("T3CRH |= 0x30;", "PWM repeat mode"), S("T3CRL = 0xA4;", "PWM setting Low"),
                   S("T3BDRH = 0x00;", "duty High"), S("T3BDRL = 0xF9;", "duty Low"),
                   S("T3ADRH = 0x03;", "period count High"), S("T3ADRL = 0xE7;", "period count Low"), "",
                   S("T3CRH |= 0x80;", "enable counter 3")}));

  f.Edit({"Timer/Capture/PWM", "Timer5", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer5", "input source"}, "Timer4 match");
  Lines t5 = f.Body("void Timer5_init()");
  // Timer4 match and external input share clock select 7, seen as 0xE0 in the low register. Bit
  // 0x08 of the high register tells them apart: 0x09 here, 0x01 for the external input below.
  EXPECT_EQ(t5[2], S("T5CRH = 0x09;", "timer setting High"));
  EXPECT_EQ(t5[3], S("T5CRL = 0xE0;", "timer setting Low"));
  f.Edit({"Timer/Capture/PWM", "Timer5", "input source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer5", "TDR (CDR)"}, "0x1234");
  EXPECT_EQ(f.Body("void Timer5_init()"),
            (Lines{C("initialize Timer5"), C("16bit timer5, use external input EC15"),
                   S("T5CRH = 0x01;", "timer setting High"), S("T5CRL = 0xE0;", "timer setting Low"),
                   S("//T5CRL |= 0x02;", "select EC15 rising edge"), S("T5ADRH = 0x12;", "period count High"),
                   S("T5ADRL = 0x34;", "period count Low"), "", S("T5CRH |= 0x80;", "enable counter 5")}));
  EXPECT_TRUE(Contains(f.Warnings(), "Timer5 : Select pin function as EC15"));
}

TEST(Tavel10, UartTwoInterruptsOnly) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART2", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART2", "Tx interrupt"}, "Enable");
  Lines body = f.Body("void UART_init()");
  // The header shows the rate without decimals: 9615.38 baud is printed as 9615.
  EXPECT_EQ(body[1], C("UART2 : ASync. 9615bps N 8 1"));
  // Rx is vector 1 and Tx is vector 7, so the two enable bits are in different registers. Vector 6
  // between them belongs to no peripheral and must get no routine.
  EXPECT_EQ(Lines(body.end() - 3, body.end()),
            (Lines{"", S("IE |= 0x02;", "enable UART interrupt"), S("IE1 |= 0x02;", "enable UART interrupt")}));
  EXPECT_TRUE(f.HasRoutine(1));
  EXPECT_TRUE(f.HasRoutine(7));
  EXPECT_FALSE(f.HasRoutine(6));
}

TEST(Tavel10, I2cCode) {
  Tavel10Fixture f;
  f.Load();
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "0xA0");
  // A slave follows the master's clock, so its address is written but no SCL counts are.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), S("USI0CR2 = 0x02;", "activate USI0"), C("Slave"),
                   S("USI0SAR = 0xA0;", "I2C address"), S("USI0CR1 = 0x80;", "select I2C"),
                   S("USI0CR4 = 0x18;", "Enable INT and ACK"), S("IE1 |= 0x04;", "Enable I2C0 interrupt")}));
  EXPECT_TRUE(f.HasRoutine(8));
  EXPECT_EQ(f.Warnings(), (Lines{"I2C0 : Select SDA0 and SCL0"}));
}

TEST(Tavel10, NoEmitterUsesTheEmptyVector) {
  Tavel10Fixture f;
  // Index 6 is an empty slot that still has to be in the table; leaving it out would shift the
  // numbers of all later vectors by one.
  EXPECT_EQ(f.dev().vectors.size(), 24u);
  EXPECT_EQ(f.dev().GetInterruptRoutineHeader(6), "");
  EXPECT_EQ(f.dev().GetInterruptRoutineHeader(23), "void INT_Ext10_15() interrupt 23");
}

TEST(Tavel10, ConfigurationsCompile) {
  {
    // The inner block ends the life of this fixture before the next one is built, so the default
    // configuration is compiled by itself first.
    Tavel10Fixture f;
    f.Load();
    ExpectCurrentDeviceCompiles("Tavel10.h");
  }
  Tavel10Fixture f;
  for (const char* p : {"Xin", "Xout", "SDA1", "SCL1", "MiSo0", "MoSi0", "SCK0", "RxD2", "TxD2", "EINT3", "EINTB",
                        "AN6", "T2o", "SEG30", "COM1"})
    f.Select(p);
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Use FLL"}, "Yes");
  f.Edit({"System clock", "FLL INT."}, "Enable");
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT3", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINTB", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINTB", "Interrupt"}, "Enable");
  // I2C1, SPI0 and UART2 are on three different USI channels, so they can be compiled together
  // without one switching another off.
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C1", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C1", "Interrupt"}, "Enable");
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI0", "Interrupt"}, "use Rx, Tx");
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  for (const char* t : {"Timer0", "Timer1", "Timer2", "Timer3", "Timer4", "Timer5"}) {
    f.Edit({"Timer/Capture/PWM", t, "Use or not"}, "Use");
    f.Edit({"Timer/Capture/PWM", t, "Interrupt"}, "Enable");
  }
  // Timer2 as PWM and Timer4 as capture, next to the plain timers, bring the three kinds of timer
  // code into one program.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "Capture");
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART2", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART2", "Tx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART2", "Data bit count"}, "9");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  ExpectCurrentDeviceCompiles("Tavel10.h");
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "62.5K");
  // UART1 takes USI1 over from I2C1, so the last build also covers the code after such a change,
  // along with the internal RC clock in place of the FLL.
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  ExpectCurrentDeviceCompiles("Tavel10.h");
}

}  // namespace
