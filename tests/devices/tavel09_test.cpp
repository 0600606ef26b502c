/*
 * Runs the Tavel09 device model end to end and compares its fields, property grid, saved records,
 * warnings and generated 8051 source with exact expected values. Each test builds a fixture that
 * owns one device and a pin list. Most tests then load a project, and they either set device
 * fields directly or edit grid items as a user would. An edit triggers a refresh, which searches
 * for register values, writes the achieved settings back into the device and regenerates the
 * source, whereas a direct field or pin change needs an explicit refresh. The generated source
 * lives in the global sourceSections, so the checks read whatever the latest refresh left there.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "devices/tavel2/Tavel09.h"
#include "framework/DeviceKit.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The pin names of the sample library's Tavel09, so the tests and the library agree.
Lines SamplePins() {
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Tavel09/Package.txt");
  Lines names;
  std::string line;
  while (std::getline(in, line)) {
    // Lines that don't begin with a digit are skipped as non-pin rows. The cast to unsigned char
    // matters because isdigit is undefined for negative char values.
    if (line.empty() || !isdigit(static_cast<unsigned char>(line[0]))) continue;
    std::istringstream ss(line);
    int pin;
    std::string list;
    // The pin number is parsed just to step over it, so a pin's place in the result comes from its
    // row order in the file. Extraction stops at whitespace, so a slash-separated list must not
    // contain blanks.
    ss >> pin >> list;
    names.push_back(list);
  }
  return names;
}

// Takes the list by value and returns the edited copy, leaving the caller's list as it was. For
// example, removing "RxD" from "P01/RXD/EINT3" gives "P01/EINT3", because the comparison ignores
// case.
Lines WithoutName(Lines pins, const std::string& name) {
  for (auto& p : pins) {
    std::string out;
    std::istringstream ss(p);
    std::string n;
    while (std::getline(ss, n, '/'))
      if (!EqualsNoCase(n, name)) out += (out.empty() ? "" : "/") + n;
    // A pin that loses its last name stays in the list as an empty string, so the pins after it
    // keep their positions.
    p = out;
  }
  return pins;
}

// Defaults and the vector table are set up here, before the fixture takes ownership, so tests that
// never load a project can still use both.
std::unique_ptr<CDev_Tavel09> Make() {
  auto d = std::make_unique<CDev_Tavel09>();
  d->InitDefaults();
  d->InitVectorTable();
  return d;
}

struct Tavel09Fixture : DeviceFixture {
  // The default argument reads the sample package again for each fixture. Tests of reduced
  // packages pass their own list instead.
  explicit Tavel09Fixture(const Lines& pins = SamplePins()) : DeviceFixture(Make(), "Tavel09", "LQFP", pins) {}
  // The static_cast is valid because the constructor always hands a device from Make() to the base
  // class.
  CDev_Tavel09& d() { return static_cast<CDev_Tavel09&>(dev()); }
  // Writes a working data file, then loads the project as the program does.
  void LoadText(const std::string& text) {
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before Load() reads it.
    std::ofstream(workFile()) << text;
    Load();
  }
  // Selects a function on the last pin carrying the name.
  void Select(const std::string& name, bool output = true) {
    // The ASSERT and FAIL in this method return from Select alone. The calling test carries on
    // with the pin unchanged, so a later mismatch may just follow from a failure reported here.
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    pinStruct* p = dev().GetPin(pin);
    std::string names = p->functionNames;
    int k = 0;
    size_t pos = 0;
    // Counts the position of the name within the slash list, because selectedFunction is a
    // zero-based index into it. In "P15/SCK", looking for "SCK" passes "P15" with k = 0 and stops
    // at k = 1.
    while (true) {
      size_t e = names.find('/', pos);
      if (EqualsNoCase(names.substr(pos, e == std::string::npos ? e : e - pos), name)) break;
      if (e == std::string::npos) FAIL() << name;
      pos = e + 1;
      ++k;
    }
    // Nothing is regenerated here. Callers need a Refresh() or a following Edit() before they look
    // at warnings or code.
    p->selectedFunction = k;
    p->direction = output;
  }
};

// Builds a generated line in the generator's exact layout: a tab, the statement padded to 16
// columns, a tab and the comment. Longer statements are not cut, so the padding affects short ones
// alone.
std::string S(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string P(const std::string& statement) { return "\t" + statement; }

Lines Names(const CGridProperty* g) {
  Lines n;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
  return n;
}
Lines TopGroups(const CPropertyGrid& grid) {
  Lines n;
  for (int i = 0; i < grid.GetPropertyCount(); ++i) n.push_back(grid.GetProperty(i)->GetName());
  return n;
}

// ---- Settings, records and clock ---------------------------------------------------------------

TEST(Tavel09, NewProjectGeneratesClockPortsAndLcdOnly) {
  Tavel09Fixture f;
  f.Load();
  // The LCD block is expected even though the display is off. With the division by 256 and by 2
  // used in the watch timer test below, 64 Hz corresponds to a 32768 Hz input clock.
  EXPECT_EQ(f.Body("void LCD_init()"), (Lines{C("initialize LCD"), C("Frame freq. = 64.000000Hz"),
                                              S("LCDCRH = 0x00;", "LCD control High"),
                                              S("LCDCRL = 0x00;", "LCD control Low")}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (8.000000MHz)"), S("OSCCR = 0x18;", "Set Int. OSC"),
                   S("SCCR = 0x00;", "Use Int. OSC")}));
  // Peripherals that are not in use must leave no init function behind in the source.
  for (const char* h : {"void ADC_init()", "void BIT_init()", "void BUZ_init()", "void ExINT_init()", "void SIO_init()",
                        "void Timer0_init()", "void Timer1_init()", "void Timer2_init()", "void Timer3_init()",
                        "void UART_init()", "void WDT_init()", "void WT_init()"})
    EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction(h)) << h;
  EXPECT_TRUE(f.Warnings().empty());
}

TEST(Tavel09, SavedRecordsInOrderAndRoundTrip) {
  Tavel09Fixture f;
  f.Load();
  std::string saved = f.SavedText();
  Lines lines = SplitLines(saved);
  // Finds where the device's own records begin. The lines before it are the shared port records,
  // which the check on the preceding line confirms.
  size_t adc = 0;
  while (adc < lines.size() && lines[adc].rfind("ADC", 0) != 0) ++adc;
  ASSERT_LT(adc, lines.size());
  EXPECT_TRUE(lines[adc - 1].rfind("PORT088", 0) == 0 || lines[adc - 1].rfind("PCOM", 0) == 0);
  Lines own(lines.begin() + static_cast<long>(adc), lines.end());
  // With the 8 MHz default clock, 0.000250 ms is 2 clocks and 61.035156 Hz is 8000000 / 131072.
  // These are achieved values written back by the search, not plain requests.
  Lines expected = {"ADC 0 0 0 0", "BIT 0 0 0.000250", "BUZ 0 61.035156"};
  for (int n = 0; n < 14; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("LCD 0 0 0 0 0 0");
  // 7812.5 is 8000000 / 1024, the slowest rate the SIO divider reaches at 8 MHz.
  expected.push_back("SIO 0 0 0 0 0 0 0 7812.500000");
  expected.push_back("TMR0 0 0 0 0 0 1.000000 0 0 50.000000");
  // The third field is 0 for the 8-bit Timer0 and Timer1 and 1 for the 16-bit Timer2 and Timer3.
  // The function is the fifth field, followed by period, TDR, polarity and duty.
  expected.push_back("TMR1 0 0 0 0 0 0.256000 0 1 50.000000");
  expected.push_back("TMR2 0 0 1 0 0 1.000000 0 1 50.000000");
  expected.push_back("TMR3 0 0 1 0 0 1.000000 0 0 50.000000");
  // 9615.384615 is 8000000 / (16 * 52), the nearest rate to 9600 baud at 8 MHz.
  expected.push_back("UART 0 0 0 0 9615.384615 0 8 1");
  expected.push_back("WDT 0 0 1");
  expected.push_back("WT 0 0 0 0 1");
  EXPECT_EQ(own, expected);

  // Save, reopen, save: the same file and the same code.
  std::string code = f.AllText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), code);
}

TEST(Tavel09, RecordReaders) {
  Tavel09Fixture f;
  f.LoadText(
      "adc 1 1 1 2\n"
      "ADC 0 0 0 3\n"
      "SIO 1 0 0 0 0 0 1 2000.0\n"
      "SIO 0 1 1 1 1 1 2 3000.0\n"
      "EXTINT14 1 1 1\n"
      "EXTINT13 1 1 3\n"
      "TMR4 1 1 1 1 1 5.0 1 1 10.0\n"
      "TMR0 1 0 0 1 1 2.5\n");  // short line: the rest keeps its values
  CDev_Tavel09& d = f.d();
  // The expected values come from the lowercase line, so the keyword matches in either case and
  // the first ADC record wins over the later one.
  EXPECT_TRUE(d.adcUse);
  EXPECT_EQ(d.adcClockIndex, 2);
  // SIO works the other way round: the second record replaces the first, giving use off, interrupt
  // on and mode 2.
  EXPECT_FALSE(d.sio.sioUse);
  EXPECT_TRUE(d.sio.sioInterrupt);
  EXPECT_EQ(d.sio.sioMode, 2);
  // Channels run from 0 to 13, so EXTINT13 is the highest one accepted, and EXTINT14 must not
  // spill into a neighbouring entry.
  EXPECT_TRUE(d.extInts[13].use);
  EXPECT_TRUE(d.extInts[13].interrupt);
  EXPECT_EQ(d.extInts[13].edge, 3);
  // TMR4 names a timer that doesn't exist. Its 5.0 ms period must not turn up in timers 0 to 3.
  for (int n = 0; n < 4; ++n) EXPECT_NE(d.timers[n].periodMs, 5.0);
  EXPECT_TRUE(d.timers[0].use);
  EXPECT_TRUE(d.timers[0].extInput);
  EXPECT_EQ(d.timers[0].function, 1);
  // The short TMR0 line ends after the period, so the duty keeps its default of 50.
  EXPECT_EQ(d.timers[0].dutyPercent, 50.0);
  // No UART line: the defaults stay.
  EXPECT_DOUBLE_EQ(d.uart.baud, 9615.384615384615);
  EXPECT_EQ(d.uart.dataBits, 8);
  EXPECT_EQ(d.uart.stopBits, 1);
  // Confirms that the stored edge index 3 also reaches the grid as the matching option text.
  EXPECT_EQ(f.Item({"Ext. interrupt", "EINT13", "Detection"})->GetValue(), "edge FALLING");
}

// Values a hand-edited file can hold are made safe as they are read.
TEST(Tavel09, StoredValuesAreMadeSafe) {
  Tavel09Fixture f;
  f.LoadText(
      "CLK 0 9 50000000.0\n"
      "ADC 1 0 0 7\n"
      "EXTINT2 1 0 9\n"
      "LCD 0 0 0 0 14 6\n"
      "SIO 0 0 0 0 0 0 5 1000.0\n"
      "TMR0 1 0 0 0 5 1.0 300 0 50.0\n"
      "TMR1 1 0 0 0 1 0.1 0 1 150.0\n"
      "TMR3 1 0 0 0 -1 1.0 70000 0 50.0\n"
      "UART 1 0 0 0 9600.0 7 12 3\n"
      "WDT 1 0 0\n"
      "WT 1 0 8 -2 -5\n");
  CDev_Tavel09& d = f.d();
  // Mode 9 falls back to index 3, which is 8 MHz, while the frequency on the next line is limited
  // to the 12 MHz maximum instead of being reset.
  EXPECT_EQ(d.clkMode, 3);
  EXPECT_EQ(d.clkFreq, 12000000.0);
  // List indexes outside their range go back to the first option rather than to the nearest valid
  // one.
  EXPECT_EQ(d.adcClockIndex, 0);
  EXPECT_EQ(d.extInts[2].edge, 0);
  EXPECT_EQ(d.lcdDutyBias, 0);
  EXPECT_EQ(d.lcdClockIndex, 0);
  EXPECT_EQ(d.sio.sioMode, 0);
  EXPECT_EQ(d.timers[0].function, 0);
  // TDR values are cut to the timer's width. 300 becomes 44 in the 8-bit Timer0, and 70000 becomes
  // 4464 in the 16-bit Timer3.
  EXPECT_EQ(d.timers[0].tdr, 300 & 0xFF);
  // Function 1 is capture, which Timer0 accepts but Timer1 lacks, so here it falls back to the
  // plain timer.
  EXPECT_EQ(d.timers[1].function, 0);
  EXPECT_EQ(d.timers[3].function, 0);
  EXPECT_EQ(d.timers[3].tdr, 70000 & 0xFFFF);
  EXPECT_EQ(d.uart.parity, 0);
  // A stored count of 12 data bits goes back to the default 8. Typing 12 in the grid after 9
  // leaves 9 instead, so the reader and the editor follow different rules.
  EXPECT_EQ(d.uart.dataBits, 8);
  EXPECT_EQ(d.uart.stopBits, 1);
  // A count of zero in the watch-dog record and a negative one in the watch timer record are both
  // raised to 1.
  EXPECT_EQ(d.wdtCount, 1);
  EXPECT_EQ(d.wtPeriodIndex, 0);
  EXPECT_EQ(d.wtClockIndex, 0);
  EXPECT_EQ(d.wtCount, 1);
  // The raw 14 would have set the external-bias bit of LCDCRH.
  EXPECT_EQ(f.Body("void LCD_init()")[2], S("LCDCRH = 0x00;", "LCD control High"));
  EXPECT_EQ(f.Item({"LCD driver", "Duty Bias R"})->GetValue(), "1/2, 1/2, 100k");
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Function"})->GetValue(), "Timer");
  // The bad function and duty don't disturb the valid fields of the same record: the 0.1 ms period
  // survives.
  EXPECT_EQ(f.Body("void Timer1_init()")[1], C("8bit timer, period = 0.100000mS"));
}

TEST(Tavel09, SystemClockAndPinFeatures) {
  Tavel09Fixture f;
  CDev_Tavel09& d = f.d();
  // With the external clock flag set, the mode index is ignored and the stored frequency is
  // returned as it is.
  d.clkFlag = true;
  d.clkFreq = 3686400.0;
  EXPECT_EQ(d.GetSystemClock(), 3686400.0);
  d.clkFlag = false;
  struct {
    int mode;
    double fx;
  } rows[] = {{0, 1e6}, {1, 2e6}, {2, 4e6}, {3, 8e6}, {5, 8e6}};
  // Modes 0 to 3 double from 1 to 8 MHz. Mode 5 is out of range and gives 8 MHz as well, so a bad
  // index still yields a usable clock.
  for (auto r : rows) {
    d.clkMode = r.mode;
    EXPECT_EQ(d.GetSystemClock(), r.fx) << r.mode;
  }
  int p13 = d.FindPinByName("P13"), p12 = d.FindPinByName("P12");
  // Features are decided per pin. P13 has a pull-up and open drain but no debounce, while its
  // neighbour P12 does have debounce.
  EXPECT_FALSE(d.PinHasFeature(p13, PIN_DEBOUNCE));
  EXPECT_TRUE(d.PinHasFeature(p12, PIN_DEBOUNCE));
  EXPECT_TRUE(d.PinHasFeature(p13, PIN_PULLUP));
  EXPECT_TRUE(d.PinHasFeature(p13, PIN_OPEN_DRAIN));
  // Unknown feature numbers, above the range or negative, must answer false.
  EXPECT_FALSE(d.PinHasFeature(p12, 3));
  EXPECT_FALSE(d.PinHasFeature(p12, -1));
}

// ---- Property groups ------------------------------------------------------------------------------

TEST(Tavel09, GroupAndItemNames) {
  Tavel09Fixture f;
  f.Load();
  EXPECT_EQ(TopGroups(f.grid()),
            (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer", "Ext. interrupt",
                   "LCD driver", "SIO interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer",
                   "Watch timer"}));
  // Looks groups up by their displayed names, so a renamed group makes the checks below fail or
  // hit a null pointer.
  auto group = [&](const char* n) { return f.grid().FindProperty(n); };
  EXPECT_EQ(Names(group("System clock")), (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(Names(group("A/D convertor")), (Lines{"Use or not", "Interrupt", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(Names(group("Basic interval timer")), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  EXPECT_EQ(Names(group("Buzzer")), (Lines{"Use or not", "Frequency (Hz)"}));
  EXPECT_EQ(Names(group("Ext. interrupt")), (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT5", "EINT6",
                                                   "EINT7", "EINT8", "EINT9", "EINT10", "EINT11", "EINT12", "EINT13"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "EINT4"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(Names(group("LCD driver")), (Lines{"Display", "Bias resistor", "Select bias 2R", "Use VLC port",
                                               "Duty Bias R", "LCD frequency", "Frame frequency"}));
  EXPECT_EQ(Names(group("SIO interface")), (Lines{"Use or not", "Interrupt", "Mode", "bit order", "Clock source",
                                                  "Baudrate", "Clock edge", "Input port"}));
  EXPECT_EQ(Names(group("Timer/Capture/PWM")), (Lines{"Timer0", "Timer1", "Timer2", "Timer3"}));
  // Timer0 and Timer3 share this item list although they differ in width. Timer1 has no "input
  // source" item, and Timer2 has no PWM items.
  Lines t03 = {"Use or not",     "Interrupt", "Function", "input source", "Period (ms)",
               "Frequency (Hz)", "TDR (CDR)", "PWM duty (%)"};
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})), t03);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})), t03);
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity",
                   "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(Names(group("UART interface")), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation",
                                                   "Baudrate", "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(Names(group("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(Names(group("Watch timer")), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  // Timer2 offers a single function, so its item is shown but disabled.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Function"})->GetOptions(), (Lines{"Timer"}));
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "Function"})->IsEnabled());
  // The frame frequency is a computed result that follows the clock settings, so the user can't
  // edit it.
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "64.000000");
  EXPECT_TRUE(f.Item({"UART interface", "Data bit count"})->HasSpinControl());
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) EXPECT_FALSE(f.grid().GetProperty(i)->IsExpanded());
}

// What the builders show before the first refresh replaces the computed values.
TEST(Tavel09, BuiltValues) {
  Tavel09Fixture f;
  CDev_Tavel09& d = f.d();
  // These fields are set without loading a project, and the groups are built into a separate grid,
  // so no search has adjusted the values yet.
  d.timers[1].function = 2;
  d.timers[2].periodMs = 0.0;
  d.timers[0].polarityHigh = true;
  d.wtCount = -5;
  CPropertyGrid grid;
  d.BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer1", "Function"})->GetValue(), "PWM");
  // A zero period has no finite frequency, so the builder shows 1.000000 instead of dividing by
  // zero.
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"})->GetValue(), "1.000000");
  // The 16-bit timer shows four hex digits, whereas the 8-bit registers show two.
  EXPECT_EQ(grid.FindPath({"Timer/Capture/PWM", "Timer3", "TDR (CDR)"})->GetValue(), "0x0000");
  EXPECT_EQ(grid.FindPath({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  // Building the grid also writes to the device. It clears the polarity set on Timer0 above and
  // fixes Timer3 as a 16-bit timer.
  EXPECT_FALSE(d.timers[0].polarityHigh);
  EXPECT_TRUE(d.timers[3].sixteenBit);
  EXPECT_FALSE(d.timers[3].polarityHigh);
}

TEST(Tavel09, PackageDecidesUartAndExtInterruptGroups) {
  // Removing RxD alone is enough to drop the UART group, even with TxD still in the package.
  Lines pins = WithoutName(SamplePins(), "RxD");
  for (auto& p : pins)
    for (int n : {2, 3, 4, 5, 6, 7, 8, 9, 11, 12, 13}) p = WithoutName({p}, Fmt("EINT%d", n))[0];
  Tavel09Fixture f(pins);
  f.Load();
  Lines groups = TopGroups(f.grid());
  EXPECT_EQ(std::find(groups.begin(), groups.end(), "UART interface"), groups.end());
  // The watch-dog group moves up from index 10 to index 9, the place the UART group normally
  // takes.
  EXPECT_EQ(groups[9], "Watch-dog timer");
  // EINT0, EINT1 and EINT10 are the channels whose names are still on a pin.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT0", "EINT1", "EINT10"}));

  // The UART search runs without its group: the saved baud is the achieved one.
  f.d().uart.baud = 9600.0;
  f.Refresh();
  // 8000000 / (16 * 9600) is about 52.08, so 52 is used and the register holds one less, 51.
  EXPECT_EQ(f.d().uart.baudValue, 51);
  EXPECT_DOUBLE_EQ(f.d().uart.baud, 9615.384615384615);
}

// ---- Searches ---------------------------------------------------------------------------------------

struct SearchRow {
  const char* what;
  // Index of the internal clock: 3 stands for 8 MHz and 0 for 1 MHz.
  int clkMode;
  // Applies the request to a fresh device, after the clock mode has been set.
  std::function<void(CDev_Tavel09&)> set;
  // Reads the results back as text, so floating-point values are compared at six decimals.
  std::function<Lines(CDev_Tavel09&)> got;
  Lines expected;
};

TEST(Tavel09, SearchTable) {
  auto timerOut = [](int n) {
    // Captures n by value because the returned lambda outlives this call.
    return [n](CDev_Tavel09& d) {
      const auto& x = d.timers[n];
      return Lines{Fmt("%d", x.clockSelect), Fmt("%d", x.count), Fmt("%d", x.dutyCount), Fmt("%.6f", x.periodMs),
                   Fmt("%.6f", x.dutyPercent)};
    };
  };
  // Count registers hold one less than the number of counts. Timer0 at 1 ms and 8 MHz needs 8000
  // clocks, which is 32 * 250, so the count is 249 with clock select 3.
  std::vector<SearchRow> rows = {
      {"BIT 0.05ms clamped to 256T", 3, [](auto& d) { d.bitPeriodMs = 0.05; },
       [](auto& d) { return Lines{Fmt("%d", d.bitMultiplierIndex), Fmt("%.6f", d.bitPeriodMs)}; }, {"7", "0.032000"}},
      {"BIT 0 to 2T", 3, [](auto& d) { d.bitPeriodMs = 0; },
       [](auto& d) { return Lines{Fmt("%d", d.bitMultiplierIndex), Fmt("%.6f", d.bitPeriodMs)}; }, {"0", "0.000250"}},
      {"buzzer 2000Hz", 3, [](auto& d) { d.buzzer.buzFrequencyHz = 2000; },
       [](auto& d) {
         // The achieved frequency is fx / (2 * prescaler * (count + 1)). For 2000 Hz that gives
         // 8000000 / (2 * 32 * 63) = 1984.126984, slightly nearer than the 2016.129 Hz that 62
         // counts would give.
         return Lines{Fmt("%d", d.buzzer.buzPrescaler), Fmt("%d", d.buzzer.buzCount), Fmt("%.6f", d.buzzer.buzFrequencyHz)};
       },
       {"32", "62", "1984.126984"}},
      {"buzzer 0Hz to fx/131072", 3, [](auto& d) { d.buzzer.buzFrequencyHz = 0; },
       [](auto& d) {
         // A request of 0 Hz ends at the largest divider, 2 * 256 * 256 = 131072, without dividing
         // by the request.
         return Lines{Fmt("%d", d.buzzer.buzPrescaler), Fmt("%d", d.buzzer.buzCount), Fmt("%.6f", d.buzzer.buzFrequencyHz)};
       },
       {"256", "255", "61.035156"}},
      {"SIO 1000 clamped to fx/1024", 3, [](auto& d) { d.sio.sioBaud = 1000; },
       [](auto& d) { return Lines{Fmt("%d", d.sio.sioPrescaler), Fmt("%.6f", d.sio.sioBaud)}; }, {"255", "7812.500000"}},
      {"SIO 1e9 clamped to fx/16", 3, [](auto& d) { d.sio.sioBaud = 1e9; },
       [](auto& d) { return Lines{Fmt("%d", d.sio.sioPrescaler), Fmt("%.6f", d.sio.sioBaud)}; }, {"3", "500000.000000"}},
      {"UART 9600 tie goes to normal speed", 3, [](auto& d) { d.uart.baud = 9600; },
       [](auto& d) { return Lines{Fmt("%d", d.uart.baudValue), Fmt("%d", d.uart.doubleSpeed), Fmt("%.6f", d.uart.baud)}; },
       {"51", "0", "9615.384615"}},
      {"UART sync 100000, double speed cleared", 3,
       [](auto& d) {
         // Synchronous mode divides by 2 * (value + 1), so 8000000 / (2 * 40) is exactly 100000.
         // Double speed belongs to asynchronous mode, and the search must clear it even if it was
         // set before.
         d.uart.sync = true;
         d.uart.baud = 100000;
         d.uart.doubleSpeed = 1;
       },
       [](auto& d) { return Lines{Fmt("%d", d.uart.baudValue), Fmt("%d", d.uart.doubleSpeed), Fmt("%.6f", d.uart.baud)}; },
       {"39", "0", "100000.000000"}},
      {"UART sync 0 clamped to fx/512", 3,
       [](auto& d) {
         // The 8-bit register tops out at 255, so the lowest synchronous rate at 8 MHz is 8000000
         // / 512 = 15625.
         d.uart.sync = true;
         d.uart.baud = 0;
       },
       [](auto& d) { return Lines{Fmt("%d", d.uart.baudValue), Fmt("%d", d.uart.doubleSpeed), Fmt("%.6f", d.uart.baud)}; },
       {"255", "0", "15625.000000"}},
      {"Timer0 1ms at 8MHz", 3, [](auto& d) { d.timers[0].periodMs = 1; }, timerOut(0),
       {"3", "249", "0", "1.000000", "50.000000"}},
      {"Timer0 external input keeps its period", 3,
       [](auto& d) {
         // With an external input the period in ms has no meaning. The TDR value 0x5A, which is
         // 90, goes straight to the count, and the stored period is left alone.
         d.timers[0].extInput = true;
         d.timers[0].tdr = 0x5A;
         d.timers[0].periodMs = 3.3;
       },
       timerOut(0), {"7", "90", "0", "3.300000", "50.000000"}},
      {"Timer0 PWM 1ms 50%", 0,
       [](auto& d) {
         // PWM on this timer always spans 256 counts, so just the clock divider can move the
         // period. At 1 MHz, 4 * 256 clocks give 1.024 ms, and a duty count of 127 means 128 / 256
         // = 50 %.
         d.timers[0].function = 2;
         d.timers[0].periodMs = 1;
       },
       timerOut(0), {"1", "255", "127", "1.024000", "50.000000"}},
      {"Timer1 0.1ms at 8MHz", 3, [](auto& d) { d.timers[1].periodMs = 0.1; }, timerOut(1),
       {"2", "199", "0", "0.100000", "50.000000"}},
      {"Timer1 1ms at 1MHz", 0, [](auto& d) { d.timers[1].periodMs = 1; }, timerOut(1),
       {"2", "249", "0", "1.000000", "50.000000"}},
      {"Timer1 PWM 1ms 25% at 1MHz", 0,
       [](auto& d) {
         // Timer1 splits the period into two counts. 1 ms is 250 counts of 4 clocks, 25 % of which
         // is 62.5, rounded to 63. The registers hold 62 and 186, and 63 / 250 reads back as 25.2
         // %.
         d.timers[1].function = 2;
         d.timers[1].periodMs = 1;
         d.timers[1].dutyPercent = 25;
       },
       timerOut(1), {"2", "186", "62", "1.000000", "25.200000"}},
      {"Timer2 1ms at 1MHz: 1, 4 and 8 exact, the last wins", 0, [](auto& d) { d.timers[2].periodMs = 1; },
       timerOut(2), {"3", "124", "0", "1.000000", "50.000000"}},
      {"Timer2 100ms at 8MHz: 32, 64 and 256 exact", 3, [](auto& d) { d.timers[2].periodMs = 100; },
       timerOut(2), {"6", "3124", "0", "100.000000", "50.000000"}},
      {"Timer2 beyond the top", 3, [](auto& d) { d.timers[2].periodMs = 1e9; }, timerOut(2),
       {"7", "65535", "0", "8388.608000", "50.000000"}},
      {"Timer2 on Timer1 match, Timer1 at 1ms", 0,
       [](auto& d) {
         // Timer2 counts Timer1 matches here, so Timer1's period must be settled before Timer2's
         // search. Ten matches of 1 ms make 10 ms, stored as 9.
         d.timers[1].periodMs = 1;
         d.timers[2].extInput = true;
         d.timers[2].periodMs = 10;
       },
       timerOut(2), {"0", "9", "0", "10.000000", "50.000000"}},
      {"Timer2 on Timer1 match, Timer1 external", 0,
       [](auto& d) {
         // With Timer1 on an external input its period is unknown, so Timer2 takes its TDR
         // directly: 0x1234 is 4660.
         d.timers[1].extInput = true;
         d.timers[2].extInput = true;
         d.timers[2].tdr = 0x1234;
       },
       timerOut(2), {"0", "4660", "0", "1.000000", "50.000000"}},
      {"Timer3 PWM 50%", 3, [](auto& d) { d.timers[3].function = 2; }, timerOut(3),
       {"0", "0", "32767", "8.192000", "50.000000"}},
      {"Timer3 PWM 0% keeps 3", 3,
       [](auto& d) {
         // The duty count never goes below 3, so 0 % becomes 4 / 65536, which is 0.006104 %.
         d.timers[3].function = 2;
         d.timers[3].dutyPercent = 0;
       },
       timerOut(3), {"0", "0", "3", "8.192000", "0.006104"}},
      {"Timer3 10ms at 8MHz: 2, 16 and 64 exact", 3, [](auto& d) { d.timers[3].periodMs = 10; }, timerOut(3),
       {"3", "1249", "0", "10.000000", "50.000000"}},
      {"Timer3 below the bottom", 3, [](auto& d) { d.timers[3].periodMs = 0.0001; }, timerOut(3),
       {"0", "3", "0", "0.000500", "50.000000"}},
      {"Timer3 external EC3", 3,
       [](auto& d) {
         // Clock select 7 means the external input, and the 16-bit TDR 0xBEEF is used whole as
         // 48879.
         d.timers[3].extInput = true;
         d.timers[3].tdr = 0xBEEF;
       },
       timerOut(3), {"7", "48879", "0", "1.000000", "50.000000"}},
  };
  for (auto& r : rows) {
    Tavel09Fixture f;
    CDev_Tavel09& d = f.d();
    d.clkMode = r.clkMode;
    r.set(d);
    // A null grid runs the searches on the device fields alone, with nothing to display.
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(r.got(d), r.expected) << r.what;
    // A second search from the written-back values finds the same registers.
    d.UpdatePropertyValues(nullptr);
    EXPECT_EQ(r.got(d), r.expected) << r.what << " (again)";
  }
}

// ---- Edits and refresh ----------------------------------------------------------------------------

TEST(Tavel09, ClockEdits) {
  Tavel09Fixture f;
  f.Load();
  // The two frequency items share one place in the group: choosing a source shows its own item and
  // hides the other.
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(f.d().clkFlag);
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  struct {
    const char* typed;
    double stored;
  } rows[] = {{"20", 12e6}, {"0.5", 1e6}, {"3.6864", 3686400.0}, {"fast", 3686400.0}, {"nan", 3686400.0}};
  // Typed values are in MHz and stored in Hz, limited to 1 to 12 MHz. The rows depend on their
  // order: "fast" and "nan" are rejected and must leave the 3.6864 MHz from the row before.
  for (auto r : rows) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, r.typed);
    EXPECT_DOUBLE_EQ(f.d().clkFreq, r.stored) << r.typed;
  }
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "3.686400");
}

TEST(Tavel09, TimerEdits) {
  Tavel09Fixture f;
  f.Load();
  CDev_Tavel09& d = f.d();
  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "External");
  EXPECT_TRUE(d.timers[0].extInput);
  // An external input has no known period, so the raw TDR item takes the place of the period item.
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  // PWM needs the internal clock, so choosing it clears the external input set above and locks the
  // source item.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  EXPECT_FALSE(d.timers[0].extInput);
  CGridProperty* input = f.Item({"Timer/Capture/PWM", "Timer0", "input source"});
  EXPECT_EQ(input->GetValue(), "Clock");
  EXPECT_FALSE(input->IsEnabled());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"})->IsVisible());

  // A period typed as zero or less is raised by the search to its lowest bound, 4 clocks.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "-3");
  EXPECT_DOUBLE_EQ(d.timers[1].periodMs, 1000.0 * 4 / 8e6);
  // Frequency and period are two views of one stored value: 1000 / 10000 Hz gives 0.1 ms.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "10000");
  EXPECT_DOUBLE_EQ(d.timers[1].periodMs, 0.1);
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "abc");
  EXPECT_DOUBLE_EQ(d.timers[1].periodMs, 0.1);
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", "PWM polarity"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", "One Shot/Repeat"})->IsVisible());
  // 150 % is stored as 100 %; at 0.1 ms the nearest split that fits is 199 of 200 counts.
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150");
  // Each part of the split needs at least one count. 0.1 ms is 200 counts, so the longest first
  // part is 199, stored as 198, and 199 / 200 gives 99.5 %.
  EXPECT_EQ(d.timers[1].dutyCount, 198);
  EXPECT_EQ(d.timers[1].dutyPercent, 99.5);
  f.Edit({"Timer/Capture/PWM", "Timer1", "One Shot/Repeat"}, "Repeat");
  EXPECT_EQ(d.pwmMode[1], 1);
  // The text is read as hex and cut to 16 bits, so 0x1BEEF becomes 0xBEEF. The edit takes effect
  // although Timer3 runs from its internal clock.
  f.Edit({"Timer/Capture/PWM", "Timer3", "TDR (CDR)"}, "1BEEF");
  EXPECT_EQ(d.timers[3].tdr, 0xBEEF);

  // Timer2 on Timer1 match shows the period while Timer1 counts the clock.
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "Timer1 match");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
}

TEST(Tavel09, TypedPeriodBelowZeroIsStoredAsTiny) {
  Tavel09Fixture f;
  f.Load();
  // Freeze the refresh so the stored value can be seen before the search moves it.
  FrameHooks hooks;
  // The empty callback replaces the refresh that an edit would trigger. Without it the search
  // would overwrite the stored value before the checks below.
  hooks.refreshFrame = [] {};
  SetFrameHooks(hooks);
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "-3");
  // This is 1e-8 rounded to single precision and widened to double. The comparison is exact, so
  // the double literal 1e-8 would not match.
  EXPECT_EQ(f.d().timers[0].periodMs, 9.99999993922529e-09);
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "150");
  EXPECT_EQ(f.d().timers[0].dutyPercent, 100.0);
  f.Edit({"Buzzer", "Frequency (Hz)"}, "-7");
  // The buzzer edit stores a negative frequency unchanged and leaves it to the search to bring it
  // into range.
  EXPECT_EQ(f.d().buzzer.buzFrequencyHz, -7.0);
}

TEST(Tavel09, CountAndChannelEdits) {
  Tavel09Fixture f;
  f.Load();
  CDev_Tavel09& d = f.d();
  // Each row points straight at the device field it checks, so the same loop can serve several
  // groups.
  struct {
    const char* group;
    const char* item;
    const char* typed;
    int* field;
    int stored;
  } rows[] = {
      {"Watch-dog timer", "WDTR (8bit Hex)", "0", &d.wdtCount, 1},
      {"Watch-dog timer", "WDTR (8bit Hex)", "1FF", &d.wdtCount, 0xFF},
      {"Watch-dog timer", "WDTR (8bit Hex)", "zz", &d.wdtCount, 0xFF},
      {"Watch timer", "WTR (7bit Hex)", "80", &d.wtCount, 1},
      {"Watch timer", "WTR (7bit Hex)", "0x7E", &d.wtCount, 0x7E},
      {"UART interface", "Data bit count", "9", &d.uart.dataBits, 9},
      {"UART interface", "Data bit count", "12", &d.uart.dataBits, 9},
  };
  // The rows run in order on one device. "zz" and 12 are checked against what the previous row
  // stored. "80" is cut to 7 bits, giving 0, and then raised to 1, whereas limiting it would have
  // given 0x7F.
  for (auto& r : rows) {
    f.Edit({r.group, r.item}, r.typed);
    EXPECT_EQ(*r.field, r.stored) << r.item << " " << r.typed;
  }
  f.Edit({"Ext. interrupt", "EINT12", "Detection"}, "edge RISING");
  EXPECT_EQ(d.extInts[12].edge, 2);
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  EXPECT_TRUE(d.extInts[12].use);
  // EINT12 is in use with its interrupt still disabled, so both register sets stay zero and no IE
  // line is generated.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), S("EIEDGE0 = 0x00;", "set edge or level"),
                   S("EIPOL0 = 0x00;", "set polarity"), S("EIENAB0 = 0x00;", "enable or disable"), "",
                   S("EIEDGE1 = 0x00;", "set edge or level"), S("EIPOL1 = 0x00;", "set polarity"),
                   S("EIENAB1 = 0x00;", "enable or disable")}));
}

TEST(Tavel09, PinEdits) {
  Tavel09Fixture f;
  f.Load();
  CDev_Tavel09& d = f.d();
  int pin = d.FindPinByName("P15");
  CGridProperty* group = nullptr;
  CGridProperty* io = f.grid().FindProperty("I/O ports");
  // Pin groups sit two levels down, under a port group, and are found by a title made of the pin
  // number and its function list. The search ends once a match is stored in group.
  for (int i = 0; i < io->GetSubItemsCount() && !group; ++i)
    for (int k = 0; k < io->GetSubItem(i)->GetSubItemsCount(); ++k)
      if (io->GetSubItem(i)->GetSubItem(k)->GetName() == Fmt("#%-3d : %s", pin, d.GetPin(pin)->functionNames))
        group = io->GetSubItem(i)->GetSubItem(k);
  ASSERT_NE(group, nullptr);
  f.Edit(group->FindSubItem("Comment"), "clock out");
  EXPECT_STREQ(d.GetPin(pin)->comment, "clock out");
  f.Edit(group->FindSubItem("Comment"), "");
  EXPECT_STREQ(d.GetPin(pin)->comment, "");
  f.Edit(group->FindSubItem("Function"), "SCK");
  EXPECT_EQ(d.GetSelectedFunctionName(pin), "SCK");
  f.Edit(group->FindSubItem("Direction"), "input");
  EXPECT_EQ(d.GetPin(pin)->direction, 0);

  // A pin group beyond the package changes nothing, and the refresh still runs.
  auto stray = CGridProperty::MakeGroup("#99  : P99");
  CGridProperty* dir = stray->AddSubItem(CGridProperty::MakeItem("Direction", "input", ""));
  dir->SetOptions({"input", "output"});
  std::string before = f.SavedText();
  // The section is emptied first so that finding port_init again proves the refresh really ran.
  sourceSections[SECTION_PERIPHERALS].Clear();
  // The stray item isn't part of the grid, so the change handler is called directly instead of
  // through Edit().
  d.OnPropertyChanged(dir);
  EXPECT_EQ(f.SavedText(), before);
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void port_init()"));
}

TEST(Tavel09, RefreshIsIdempotent) {
  Tavel09Fixture f;
  f.Load();
  // The pins are selected before the edits, because it is the edits that trigger the refresh.
  f.Select("SCK");
  f.Select("TxD");
  f.Select("RxD");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "90");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer3", "PWM duty (%)"}, "33.3");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3000");
  f.Edit({"SIO interface", "Use or not"}, "Use");
  // Many of these requests can't be met exactly. 31000 baud lies between 8000000 / (4 * 64) =
  // 31250 and 8000000 / (4 * 65) = 30769.2, so the search writes back a neighbour, and that
  // neighbour must then be a fixed point.
  f.Edit({"SIO interface", "Baudrate"}, "31000");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "19200");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "0.01");
  std::string code = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), code);
  EXPECT_EQ(f.SavedText(), saved);
  // Reloading also checks that the decimals kept in the file are enough to find the same registers
  // again.
  f.Load();
  EXPECT_EQ(f.AllText(), code);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Generated code -----------------------------------------------------------------------------

TEST(Tavel09, VectorTable) {
  Tavel09Fixture f;
  const auto& v = f.dev().vectors;
  ASSERT_EQ(v.size(), 23u);
  // Counts the reserved entries, which keep their place in the table with an empty routine name.
  int empty = 0;
  for (const auto& e : v) empty += e.routineName[0] == 0;
  EXPECT_EQ(empty, 7);
  // The index into the table is the interrupt number. Entry 5, for example, matches the routine
  // generated with "interrupt 5" in the external interrupt test.
  EXPECT_STREQ(v[18].routineName, "INT_ADC()");
  EXPECT_STREQ(v[22].routineName, "INT_BIT()");
  EXPECT_STREQ(v[5].description, "External interrupt 0 ~ 7");
}

TEST(Tavel09, ClockCode) {
  Tavel09Fixture f;
  f.Load();
  // 1 MHz is the clock the chip starts with, so no register writes are expected.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "1.0");
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  // Selecting Xin without Xout leaves half of the oscillator pair missing, and the warning names
  // just the missing half.
  f.Select("Xin");
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as Xout"}));
  // The order of the generated steps matters. The external oscillator is started and given time to
  // settle before SCCR switches to it, and the internal one is turned off last because the CPU
  // runs on it until then.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock"), S("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"),
                   S("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   S("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                   S("SCCR = 0x01;", "Change to Ext. OSC"), S("OSCCR |= 0x04;", "Disable Int. OSC")}));
  // The Xin selection is still in place, so going back to the internal clock turns the warning
  // round.
  f.Edit({"System clock", "Clock source"}, "Internal RC");
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Do not select pin function as Xin"}));
}

TEST(Tavel09, PortCode) {
  Tavel09Fixture f;
  f.Load();
  f.Select("EINT10");  // the last pin carrying EINT10 is P85
  int p75 = f.dev().FindPinByName("P75");
  f.dev().GetPin(p75)->selectedFunction = 3;  // EINT10 on P75 too
  int p92 = f.dev().FindPinByName("P92");
  f.dev().GetPin(p92)->direction = 0;
  f.Refresh();
  EXPECT_EQ(f.Warnings(), (Lines{"Port : P75 & P85 are using the same EINT10"}));
  Lines body = f.Body("void port_init()");
  // Captures body by reference, so after body is reassigned below the same lambda searches the new
  // text.
  auto has = [&](const std::string& line) { return std::find(body.begin(), body.end(), line) != body.end(); };
  EXPECT_TRUE(has(S("P9CDR   = 0x00;", "set EINT10, P92")));
  EXPECT_TRUE(has(S("P0IO = 0xFF;", "direction")));
  EXPECT_TRUE(has(S("P0DB = 0x00;", "debounce : P07 ~ 00")));
  // The debounce register of port 1 also serves P85 and P75, which is why its comment lists pins
  // of other ports.
  EXPECT_TRUE(has(S("P1DB = 0x00;", "debounce : P85, 75, 12")));
  EXPECT_TRUE(has(S("P8   = 0x00;", "port initial value")));
  // Port 9 is set up through P9CDR, so no separate direction line may appear for it.
  EXPECT_FALSE(has(S("P9IO = 0xFF;", "direction")));

  // EINT10 on P85 alone, P92 an output with pull-up.
  f.dev().GetPin(p75)->selectedFunction = -1;
  f.dev().GetPin(p92)->direction = 1;
  f.dev().GetPin(p92)->pullUp = 1;
  f.Refresh();
  body = f.Body("void port_init()");
  // 0x02 is the value an untouched P92 output gives, as the missing port test shows. EINT10 on P85
  // and the pull-up add the other bits, 0x84.
  EXPECT_TRUE(has(S("P9CDR   = 0x86;", "set EINT10, P92")));

  // SCK on P15 as an input and EC3 on P05.
  f.Select("SCK", false);
  f.dev().GetPin(f.dev().FindPinByName("P05"))->selectedFunction = 3;
  f.Refresh();
  body = f.Body("void port_init()");
  EXPECT_TRUE(has(S("PFSR0 = 0x42;", "P15~12, P05")));
}

TEST(Tavel09, PortBlockForMissingPort) {
  Lines pins = SamplePins();
  // The first eight rows of the package file are the pins of port 0, so this relies on the order
  // SamplePins() keeps.
  pins.resize(8);  // port 0 only
  Tavel09Fixture f(pins);
  f.Load();
  Lines body = f.Body("void port_init()");
  // Ports without pins still get their setup lines, with the pins treated as plain outputs.
  EXPECT_NE(std::find(body.begin(), body.end(), S("P5IO = 0xFF;", "direction")), body.end());
  EXPECT_NE(std::find(body.begin(), body.end(), S("P9CDR   = 0x02;", "set EINT10, P92")), body.end());
}

TEST(Tavel09, AdcAlignment) {
  Tavel09Fixture f;
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/4");
  EXPECT_EQ(f.Body("void ADC_init()")[2], S("ADCCRH = 0x06;", "trigger source, alignment, frequency"));
  // A 12-bit result in the form 0x0NNN can be used as it is. In the form 0xNNN0 the low four bits
  // are padding, so 0xABC0 has to be shifted right by 4 to give 0x0ABC.
  Lines read = f.Body("unsigned int ADC_read()");
  EXPECT_EQ(std::find(read.begin(), read.end(), S("adcVal >>= 4;", "data alignment")), read.end());
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0xNNN0");
  read = f.Body("unsigned int ADC_read()");
  EXPECT_NE(std::find(read.begin(), read.end(), S("adcVal >>= 4;", "data alignment")), read.end());
}

TEST(Tavel09, ExternalInterruptCode) {
  Tavel09Fixture f;
  f.Load();
  f.Edit({"Ext. interrupt", "EINT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT3", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT3", "Detection"}, "edge RISING");
  // Channel 3 maps to bit 3, hence 0x08. IE |= 0x20 sets bit 5, in line with interrupt number 5
  // shared by channels 0 to 7.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), S("EIEDGE0 = 0x08;", "set edge or level"),
                   S("EIPOL0 = 0x00;", "set polarity"), S("EIENAB0 = 0x08;", "enable or disable"), "",
                   S("EIEDGE1 = 0x00;", "set edge or level"), S("EIPOL1 = 0x00;", "set polarity"),
                   S("EIENAB1 = 0x00;", "enable or disable"), "", S("IE |= 0x20;", "Enable Ext.INT.0~7")}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Ext0_7() interrupt 5"));
  EXPECT_FALSE(HasInterruptRoutine("void INT_Ext10() interrupt 1"));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT3'"}));
  f.Select("EINT3");
  // Select() just changes the pin, so the warning disappears after this refresh and not before.
  f.Refresh();
  EXPECT_TRUE(f.Warnings().empty());
}

TEST(Tavel09, TimerCode) {
  Tavel09Fixture f;
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  EXPECT_EQ(f.Warnings(), (Lines{"Capture0 : You have to enable Ext.interrupt 10"}));
  // 0xF9 is 249, meaning 250 counts of 32 clocks, or 1 ms at 8 MHz. The counter is cleared last,
  // once mode and period are set.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit capture, period = 1.000000mS"),
                   S("T0CR = 0xA6;", "capture setting"), S("T0DR = 0xF9;", "period count"),
                   S("T0CR |= 0x01;", "clear counter")}));

  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Interrupt"}, "Enable");
  // The duty count 0x7FFF is split over two registers, giving 32768 / 65536 = 50 %. In PWM mode
  // the single Interrupt option enables both the match and the overflow interrupt, and the counter
  // starts after both are set.
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (Lines{C("initialize Timer3"), C("16bit PWM, period = 8.192000mS ( 122.070312Hz )"),
                   C("    PWM duty = 50.000000%"), S("T3DRL = 0xFF;", "PWM duty Low"),
                   S("T3DRH = 0x7F;", "PWM duty High"), S("T3CR = 0x11;", "set Timer3, clear counter"),
                   S("IE2 |= 0x10;", "Enable Timer3 interrupt"), S("IE2 |= 0x20;", "Enable Timer3 overflow interrupt"),
                   S("T3CR |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer3() interrupt 16"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer3_OVF() interrupt 17"));

  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "Timer1 match");
  // Timer1 is at its default of 0.256 ms, so Timer2 can reach multiples of that alone. The nearest
  // to its requested 1 ms is 4 * 0.256 = 1.024 ms.
  EXPECT_EQ(f.Body("void Timer2_init()")[1], C("16bit timer, period = 1.024000mS use Timer1 match"));
}

// Timer1 PWM at a duty that came in above 100 % from a file: treated as 100 %, never a
// negative count.
TEST(Tavel09, Timer1PwmDutyAboveHundred) {
  Tavel09Fixture f;
  f.LoadText("TMR1 1 0 0 0 2 0.1 0 1 160.0\n");
  // The 160 % is treated as 100 % and then reduced to leave one count for the second part: 199 of
  // 200 counts, or 99.5 %.
  EXPECT_EQ(f.d().timers[1].dutyPercent, 99.5);
  Lines body = f.Body("void Timer1_init()");
  // 0xC6 is 198 and 0x00 is 0, which stand for 199 and 1 counts. Together they make the 200 counts
  // of a 0.1 ms period.
  EXPECT_EQ(body, (Lines{C("initialize Timer1"), C("8bit PWM, period = 0.100000mS ( 10000.000000Hz )"),
                         C("    PWM duty = 99.500000%"), S("T1DRL = 0xC6;", "1st period count"),
                         S("T1DRH = 0x00;", "2nd period count"), S("CARCR = 0x01;", "set PWM"),
                         C("INT. time select = CARCR bit5~4"), S("T1CR = 0x9A;", "timer setting"),
                         S("T1CR |= 0x01;", "clear counter")}));
}

TEST(Tavel09, UartCode) {
  Tavel09Fixture f;
  f.Load();
  f.Select("RxD");
  f.Edit({"UART interface", "Use or not"}, "Use");
  EXPECT_EQ(f.Warnings(), (Lines{"UART : Select pin function as TxD"}));
  // The comment line shows the achieved rate, 9615 bps, rather than the requested 9600, and 0x33
  // is the matching divider value 51.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART : ASync. 9615bps N 8 1"),
                   S("UARTCR2 = 0x02;", "activate UART"), S("UARTCR1 = 0x06;", "Async/Sync, bit count, parity"),
                   S("//UARTCR1 |= 0x01;", "Change ACK polarity @Sync. mode"),
                   S("UARTCR2 |= 0x0C;", "interrupt, speed"), S("UARTCR3 = 0x00;", "stop bit"),
                   S("UARTBD = 0x33;", "baud rate")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{P("unsigned char dat;"), "\t", S("while(!(UARTST & 0x20));", "wait"), S("dat = UARTDR;", "read"),
                   P("return\tdat;")}));
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  // The value is the same as in asynchronous mode at normal speed, since synchronous mode runs
  // without double speed.
  EXPECT_EQ(f.Body("void UART_init()")[5], S("UARTCR2 |= 0x0C;", "interrupt, speed"));
}

TEST(Tavel09, WatchdogAndWatchTimerCode) {
  Tavel09Fixture f;
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), S("WDTDR = 0x01;", "period"), S("WDTCR = 0xC0;", "setting"),
                   P("WDT_clear();")}));
  // With the Reset action a timeout restarts the chip, so no interrupt routine is generated.
  EXPECT_FALSE(HasInterruptRoutine("void INT_WDT() interrupt 21"));
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  EXPECT_EQ(f.Body("void WT_init()")[1], S("WTCR = 0x8F;", "setting"));
  // The LCD takes its clock from the watch timer: fx/64 / 256 / 2.
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "244.140625");
}

// The generated project compiles for 8051 with every block in use, in two contrasting setups.
TEST(Tavel09, ConfigurationsCompile) {
  Tavel09Fixture f;
  f.Load();
  for (const char* name : {"SCK", "Si", "So", "RxD", "TxD", "EC0", "EC3", "T0o", "AVref", "Xin", "Xout", "EINT0",
                           "EINT10", "EINT13", "REM"})
    f.Select(name);
  // Switches on whatever a group offers. Option 1 is the "on" choice of these two-way items, and
  // items a group lacks are skipped, so the same lambda fits groups with one, two or no interrupt
  // items.
  auto on = [&](std::initializer_list<std::string_view> group) {
    CGridProperty* g = f.grid().FindPath(group);
    ASSERT_NE(g, nullptr);
    for (const char* item : {"Use or not", "Interrupt", "Rx interrupt", "Tx interrupt"})
      if (CGridProperty* p = g->FindSubItem(item)) f.Edit(p, p->GetOptions()[1]);
  };
  for (auto g : {"A/D convertor", "Basic interval timer", "Buzzer", "SIO interface", "UART interface",
                 "Watch-dog timer", "Watch timer"})
    on({g});
  for (auto e : {"EINT0", "EINT10", "EINT13", "EINT5"}) on({"Ext. interrupt", e});
  for (auto t : {"Timer0", "Timer1", "Timer2", "Timer3"}) on({"Timer/Capture/PWM", t});
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "One Shot/Repeat"}, "Repeat");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "Timer1 match");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Capture");
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"LCD driver", "Display"}, "ON");
  // Checks the source left by the last edit, so the whole setup has to be in place before this
  // call.
  ExpectCurrentDeviceCompiles("Tavel09.h");

  f.Edit({"System clock", "Clock source"}, "Internal RC");
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "1.0");
  // The function has to leave PWM before the source is changed, because PWM forces Timer0 back to
  // its internal clock.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "External");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "PWM");
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"A/D convertor", "Interrupt"}, "Disable");
  f.Edit({"UART interface", "Operation"}, "Async. UART");
  ExpectCurrentDeviceCompiles("Tavel09.h");
}

}  // namespace
