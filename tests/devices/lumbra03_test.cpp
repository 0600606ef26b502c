// The LCD-driver parts with buzzer and UART: Lumbra03 and Lumbra05 share every setting, record,
// group, search and line but port 4's function selection, so each test runs on both rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "tests/support/EditDriver.h"
#include "devices/kestan_lumbra/Lumbra03.h"
#include "devices/kestan_lumbra/Lumbra05.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The statement is padded to 16 columns but never cut: "LCDCRH = 0x00;" has 14 characters and gets
// two spaces before the tab, while a longer statement is followed by the tab at once. The padding
// counts, because the tests compare whole lines.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
// S("") gives a line holding a single tab, which differs from an empty line. UART_read is expected
// to contain the first kind, ExINT_init the second.
std::string S(const std::string& statement) { return "\t" + statement; }

// Keeps the grid's order, so comparing the result with a list checks order as well as names. The
// pointer is used without a null test, so the group has to exist.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// The two device classes each have their own settings member, so the device is tried as a Lumbra03
// first. The second cast is to a reference and throws std::bad_cast for another class instead of
// giving null. The result is the device's live settings, not a copy, so writing through it changes
// the device.
lcddrv::LcdBody& SettingsOf(CDev_Parent& d) {
  if (auto* p = dynamic_cast<CDev_Lumbra03*>(&d)) return p->settings;
  return dynamic_cast<CDev_Lumbra05&>(d).settings;
}

// Each test gets a new device with the sample pin list of the part named by the parameter. Tests
// change it either by grid edits or by writing into the settings and calling Regenerate or
// f.Refresh, then look at the generated bodies, warnings and saved text.
class LcdUartPartTest : public ::testing::TestWithParam<const char*> {
 protected:
  LcdUartPartTest()
      : part(GetParam()),
        f(CreateDevice(part + ".h"), part, "SOP", SampleLibraryPins("dev_" + part, part)) {
    f.dev().headerName = part + ".h";
  }
  CDev_Parent& d() { return f.dev(); }
  lcddrv::LcdBody& s() { return SettingsOf(f.dev()); }
  // The stream is a temporary, so the file is written and closed when the statement ends, before a
  // following load reads it. Opening it this way also drops the file's earlier content.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Finds the pin by one of its function names and stores that name's index as the pin's choice.
  // Nothing is generated until the next refresh. A missing name ends only this helper, not the
  // calling test, because ASSERT_GT merely returns from the function it stands in; that is also
  // why the helper returns void.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    for (int k = 0; k < 10; ++k)
      if (d().GetPinFunctionName(NameIndex(k), pin) == function) d().GetPin(pin)->selectedFunction = k;
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Compares complete lines, with tabs, padding and trailing comment, so a changed register
  // comment fails a test just as a changed value does.
  bool Has(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // sourceSections lives outside the fixture and is filled by code generation, so settings have to
  // be refreshed before this is asked.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Collects the function name of each peripheral line and reduces the list to distinct names. The
  // sort has to come first, because std::unique removes only neighbouring duplicates. It also
  // fixes the order a test must expect: capitals sort before small letters, so LCD_init stands
  // before clock_init.
  Lines Functions() {
    Lines out;
    for (const srcStrt& l : sourceSections[SECTION_PERIPHERALS].funcLines) out.push_back(l.function);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  // Sets the settings directly and regenerates.
  void Regenerate() { f.Refresh(); }

  // Has to stay declared above f: members are initialised in declaration order, and the
  // constructor builds f's device and pin list from this string.
  std::string part;
  DeviceFixture f;
};

// ---- Settings and records -------------------------------------------------------------------

TEST_P(LcdUartPartTest, SavedRecordsOfANewProjectAfterTheFirstRefresh) {
  f.Load();
  Lines own;
  bool seen = false;
  for (const std::string& l : SplitLines(f.SavedText())) {
    // The clock record stands apart from the peripheral records, so it is picked out by its tag.
    // From the ADC line on, every line is taken; the lines in between are not compared.
    if (l.rfind("CLK ", 0) == 0) own.push_back(l);
    if (l.rfind("ADC ", 0) == 0) seen = true;
    if (seen) own.push_back(l);
  }
  // These are values after the searches have run. The 0.032 ms is 32 counts at 1 MHz, and the
  // buzzer's 7.629395 Hz is 1000000 / (2 x 256 x 256), the lowest frequency its divider and count
  // can reach.
  Lines expected = {"CLK 0 5 8000000.000000", "ADC 0 0 0 0", "BIT 0 0 0.032000", "Bod 0 0 1 0", "BUZ 0 7.629395"};
  for (int n = 0; n < 14; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("LCD 0 0 0 0 0 0 0");
  // The third number starts at 1 for Timer2 and Timer3 and at 0 for the two 8-bit timers.
  for (int n = 0; n < 4; ++n) expected.push_back(Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000", n, n >= 2 ? 1 : 0));
  expected.push_back("TINT 0 0 0 1.000000");
  // The saved baud rate is the one reached, not a round typed one: 1000000 / (8 x 13) =
  // 9615.384615, with double speed and a register value of 12.
  expected.push_back("UART 0 0 0 0 9615.384615 0 8 1");
  expected.push_back("WDT 0 0 1");
  expected.push_back("WT 0 0 0 0 1");
  EXPECT_EQ(own, expected);
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  ASSERT_EQ(d().vectors.size(), 23u);
  EXPECT_STREQ(d().vectors[17].routineName, "INT_intv_Timer()");
  EXPECT_STREQ(d().vectors[12].routineName, "INT_Timer0_overflow()");
  for (int n : {0, 4, 6, 7, 8, 11}) EXPECT_STREQ(d().vectors[n].routineName, "") << n;

  // Save, reopen, save: the same file and the same code.
  const std::string code = f.AllText();
  const std::string saved = f.SavedText();
  // Load reads back the file that SavedText has just covered, so the two comparisons below show
  // that a round trip alters neither the records nor the code.
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), code);
}

TEST_P(LcdUartPartTest, RecordsReadAndMadeSafe) {
  // Nearly each record here breaks a rule: numbers outside their range, repeated tags, timer and
  // interrupt numbers that do not exist, a short line, "nan" and a lower-case tag. The checks
  // below show which of them are replaced, cut, skipped or accepted.
  WriteWorkFile(
      "CLK 7 12 0.0\n"
      "ADC 1 1 1 9\nADC 0 0 0 1\n"
      "Bod 1 1 20 -3\n"
      "BUZ 1 nan\n"
      "EXTINT14 1 1 1\nEXTINT-1 1 1 1\nEXTINT3 1 1 7\nEXTINT12 1\n"
      "LCD 1 1 5 9 8 4 99\n"
      "TMR1 1 0 0 0 2 2.0 300 1 50.0\nTMR1 1 1 0 1 1 3.0 300 0 150.0\nTMR4 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR2 1 1 1 1 7 -4.0 99999 1 -5\n"
      "TINT 1 0 6 2.0\nTINT 0 1 5 4.0\n"
      "UART 1 1 1 1 4800.0 5 3 0\n"
      "WDT 1 0 256\n"
      "wt 1 1 9 9 200\n");
  // LoadProject is called by itself instead of f.Load, so the checks see what the reader stored
  // before any search has moved it. That is why the buzzer frequency can still be 0 here, although
  // a refresh would raise it to 7.629395 Hz.
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(s().clock.clockSource, 0);
  // An index outside the table goes back to the default 5 (1 MHz), not to the nearest valid entry.
  EXPECT_EQ(s().clock.intRcFreqIndex, 5);
  // The crystal 0.0 is raised to the lower limit, which is 0.4 MHz in single precision:
  // 0.4000000059604645 x 1000000. Writing the limit as 400000 would not match.
  EXPECT_DOUBLE_EQ(s().clock.extClockFreq, 400000.0059604645);
  EXPECT_TRUE(s().adc.use);  // the first ADC line
  EXPECT_EQ(s().adc.sampling, 0);
  // Both BOD levels return to their defaults, 1 and 0, instead of being clamped: 20 does not
  // become the top level 14.
  EXPECT_EQ(s().bod.lvrLevel, 1);
  EXPECT_EQ(s().bod.lviLevel, 0);
  EXPECT_TRUE(s().buzUse);
  EXPECT_DOUBLE_EQ(s().buzFrequency, 0.0);
  EXPECT_EQ(s().ext.extInt[3].detection, 0);
  EXPECT_TRUE(s().ext.extInt[12].use);  // a short line changes only what it holds
  EXPECT_FALSE(s().ext.extInt[12].interrupt);
  // Lines tagged 14 and -1 must be dropped. If their numbers were clamped to the valid range, they
  // would turn on input 13 or 0.
  for (int n : {0, 13}) EXPECT_FALSE(s().ext.extInt[n].use) << n;
  EXPECT_EQ(s().lcdBiasResistor, 0);
  EXPECT_EQ(s().lcdDutyBias, 0);
  EXPECT_EQ(s().lcdClockDivider, 0);
  EXPECT_EQ(s().lcdBias, 0);
  // Unlike the LCD indexes above, which fall back to 0, the contrast is masked to four bits: 99 is
  // 0x63, so 3 remains.
  EXPECT_EQ(s().lcdContrast, 99 & 0x0F);
  // The second TMR1 line wins; Timer1 has no capture, so function 1 is a timer.
  const lcddrv::TimerSetting& t1 = s().tmr.timers[1];
  EXPECT_TRUE(t1.interrupt);
  EXPECT_EQ(t1.function, 0);
  EXPECT_DOUBLE_EQ(t1.periodMs, 3.0);
  // The 8-bit Timer1 keeps the low byte of 300, which is 44. Timer2 below keeps sixteen bits, so
  // 99999 becomes 34463.
  EXPECT_EQ(t1.tdr, 300 & 0xFF);
  // The duty is clamped, not reset to its default of 50: 150 becomes 100 here, and Timer2's -5
  // becomes 0.
  EXPECT_DOUBLE_EQ(t1.dutyPercent, 100.0);
  const lcddrv::TimerSetting& t2 = s().tmr.timers[2];
  EXPECT_EQ(t2.function, 0);
  EXPECT_EQ(t2.tdr, 99999 & 0xFFFF);
  EXPECT_DOUBLE_EQ(t2.dutyPercent, 0.0);
  EXPECT_FALSE(s().tmr.timers[3].use);  // TMR4 is ignored
  EXPECT_FALSE(s().interval.intervalUse);  // the last TINT line wins
  EXPECT_EQ(s().interval.intervalClock, 1);
  EXPECT_DOUBLE_EQ(s().interval.intervalPeriodMs, 4.0);
  EXPECT_EQ(s().uart.parity, 0);
  // Parity 5, data bits 3 and stop bits 0 are all replaced by the defaults 0, 8 and 1. A data bit
  // count typed into the grid is treated differently: there, 12 is cut to 9.
  EXPECT_EQ(s().uart.dataBits, 8);
  EXPECT_EQ(s().uart.stopBits, 1);
  EXPECT_TRUE(s().uart.sync);
  EXPECT_EQ(s().wdt.wdtCount, 0);  // 256 cut to eight bits; the group raises it to 1
  EXPECT_TRUE(s().wt.use);       // the lower-case tag
  EXPECT_EQ(s().wt.period, 0);
  EXPECT_EQ(s().wt.clock, 0);
  // 200 is 0xC8, and its low seven bits are 0x48, or 72.
  EXPECT_EQ(s().wt.count, 200 & 0x7F);
}

// The crystal every timer, the interval timer and the UART compute from is held exactly as the
// working data file gives it back, so a reopened project computes from the same number.
TEST_P(LcdUartPartTest, TypedCrystalIsHeldAsTheFileGivesItBack) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "Xin");
  // The list mixes values with more digits than the file's six decimals of a hertz keep, plain
  // values, and values beyond both limits: 0.1 ends on the lower limit and 1e9 on 12 MHz.
  for (const char* typed : {"0.477316074", "6.308846123", "11.0592", "0.1", "0.4", "12", "1e9", "3.1234567890123"}) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, typed);
    f.Refresh();
    const double held = s().clock.extClockFreq;
    // The returned text is not needed; the call is there to put the typed crystal into the work
    // file before Load reads it.
    f.SavedText();
    f.Load();
    // EXPECT_EQ is deliberate for these doubles. EXPECT_DOUBLE_EQ accepts a difference of a few
    // last-place units, which is just the size of the difference between a typed crystal and its
    // file text.
    EXPECT_EQ(s().clock.extClockFreq, held)
        << typed << Fmt(": held %.17g, read back %.17g", held, s().clock.extClockFreq);
  }
}

TEST_P(LcdUartPartTest, SystemClockAndPinFeatures) {
  struct Case {
    int source, index;
    double crystal, fx;
  };
  // Only source 0 looks at the RC index, and index 9, past the table, gives 1 MHz. Source 1
  // returns the crystal, source 2 gives 32768 Hz whatever the index, and the undefined source 3
  // gives 1 MHz as well.
  const Case cases[] = {{0, 0, 8e6, 4000},    {0, 3, 8e6, 32000},  {0, 5, 8e6, 1e6}, {0, 8, 8e6, 8e6},
                        {0, 9, 8e6, 1e6},     {1, 3, 4.5e6, 4.5e6}, {2, 3, 8e6, 32768}, {2, 8, 8e6, 32768},
                        {3, 8, 8e6, 1e6}};
  for (const Case& c : cases) {
    s().clock.clockSource = c.source;
    s().clock.intRcFreqIndex = c.index;
    s().clock.extClockFreq = c.crystal;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.fx) << c.source << " " << c.index;
  }
  for (int pin = 1; pin <= d().pinCount; ++pin) {
    const std::string name = d().GetPinFunctionName(NameIndex(0), pin);
    // The three named pins share one debounce register, P36DB, and the whole of port 4 has P4DB.
    // Comparing rfind with 0 tests for a prefix, so P40 to P47 are all covered.
    const bool debounce = name == "P34" || name == "P36" || name == "P63" || name.rfind("P4", 0) == 0;
    EXPECT_EQ(d().PinHasFeature(pin, PIN_DEBOUNCE), debounce) << name;
    EXPECT_TRUE(d().PinHasFeature(pin, PIN_PULLUP));
    EXPECT_TRUE(d().PinHasFeature(pin, PIN_OPEN_DRAIN));
    EXPECT_FALSE(d().PinHasFeature(pin, 3));
  }
}

// ---- Property groups and edits --------------------------------------------------------------

TEST_P(LcdUartPartTest, GroupsAndItemsInOrder) {
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Buzzer",
                        "Ext. interrupt", "LCD driver", "Timer/Capture/PWM", "Timer_Interval", "UART interface",
                        "Watch-dog timer", "Watch timer"}));
  // Looks up a top-level group by name and hands it straight to Names, so a missing group stops
  // the run instead of failing one comparison.
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. RC Freq.", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Int. RC Freq."})->GetValue(), "1MHz");
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_EQ(g("A/D convertor"), (Lines{"Use or not", "Interrupt", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("BOD control"), (Lines{"L.V. mode", "Interrupt", "L.V. reset", "L.V. indicator"}));
  // Fifteen entries mean that level indexes 0 to 14 are valid; the BOD cases further down use 14
  // as the highest.
  EXPECT_EQ(f.Item({"BOD control", "L.V. reset"})->GetOptions().size(), 15u);
  EXPECT_EQ(f.Item({"BOD control", "L.V. reset"})->GetValue(), "1.60V");
  EXPECT_EQ(f.Item({"BOD control", "L.V. indicator"})->GetOptions().back(), "4.51V");
  EXPECT_EQ(g("Buzzer"), (Lines{"Use or not", "Frequency (Hz)"}));
  Lines eints;
  for (int n = 0; n < 14; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "EINT10"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("LCD driver"), (Lines{"Display", "Use P-Tr bias", "Bias", "Contrast : VLCD", "Bias resistor",
                                    "Duty & Bias", "LCD frequency", "Frame frequency"}));
  EXPECT_FALSE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  // The value is worked out from other settings, so the item is shown but cannot be edited. The
  // default 16 Hz is 32768 Hz divided by 2048 in total.
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "16.000000");
  EXPECT_EQ(Names(TimerItem(0, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM duty (%)"}));
  EXPECT_EQ(Names(TimerItem(1, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity",
                   "PWM duty (%)", "One Shot/Repeat"}));
  const Lines wide = {"Use or not",     "Interrupt", "Function",     "input source", "Period (ms)",
                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"};
  EXPECT_EQ(Names(TimerItem(2, "Use or not")->GetParent()), wide);
  EXPECT_EQ(Names(TimerItem(3, "Use or not")->GetParent()), wide);
  // Timer1 has no "Capture" entry, so a position in this list is not the stored function code:
  // "PWM" is the second entry but is stored as 2, which the edit test checks.
  EXPECT_EQ(TimerItem(1, "Function")->GetOptions(), (Lines{"Timer", "PWM"}));
  EXPECT_EQ(TimerItem(3, "input source")->GetOptions(), (Lines{"Clock", "Timer1 match"}));
  EXPECT_EQ(TimerItem(2, "TDR (CDR)")->GetValue(), "0x0000");
  EXPECT_EQ(g("Timer_Interval"), (Lines{"Use or not", "Interrupt", "Clock source", "Period (ms)"}));
  EXPECT_EQ(g("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Baudrate", "Parity",
                                        "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch timer", "Clock source"})->GetOptions(),
            (Lines{"SXin", "LF-IRC", "fx/256", "fx/128", "fx/64"}));
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
}

TEST_P(LcdUartPartTest, Edits) {
  f.Load();
  struct Typed {
    const char* text;
    double hz;
  };
  // The crystal must lie between the single-precision 0.4 MHz and 12 MHz, so 20 is cut to the
  // upper limit and 0.1 is raised to the lower one.
  for (const Typed& t : {Typed{"20", 12000000.0}, Typed{"0.1", 400000.0059604645}, Typed{"abc", 400000.0059604645},
                         Typed{"4.6", 4600000.0}}) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, t.text);
    EXPECT_DOUBLE_EQ(s().clock.extClockFreq, t.hz) << t.text;
  }
  f.Edit({"System clock", "Clock source"}, "Xin");
  EXPECT_FALSE(f.Item({"System clock", "Int. RC Freq."})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "SXin");
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "Internal RC");

  // Hexadecimal 100 is 256, whose low eight bits are 0, and a count of 0 is raised to 1. Next, 1FF
  // keeps its low byte FF, and text that is not a number leaves the old count in place.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(s().wdt.wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(s().wdt.wdtCount, 0xFF);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "xyz");
  EXPECT_EQ(s().wdt.wdtCount, 0xFF);
  // The same rule with seven bits: 80 hexadecimal loses its only set bit, and the resulting 0 is
  // raised to 1.
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  EXPECT_EQ(s().wt.count, 1);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // The WDTRC choice is kept in the device's sp_SFR0 values and not in the shared settings, so
  // code that copies or resets only the settings does not touch it.
  EXPECT_EQ(d().sp_SFR0.values[0] & 0xFF, 1);
  f.Edit({"LCD driver", "Bias"}, "Capacitor");
  EXPECT_TRUE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  // The text is read as decimal: 18 is 0x12, and its low four bits are 2.
  f.Edit({"LCD driver", "Contrast : VLCD"}, "18");
  EXPECT_EQ(s().lcdContrast, 2);
  f.Edit({"UART interface", "Data bit count"}, "12");
  EXPECT_EQ(s().uart.dataBits, 9);
  // The rate is read back instead of written as a constant, because the search has already moved
  // it to one the divider can reach. The "nan" typed next must leave exactly this value.
  const double baud = s().uart.baud;
  f.Edit({"UART interface", "Baudrate"}, "nan");
  EXPECT_DOUBLE_EQ(s().uart.baud, baud);
  f.Edit({"Ext. interrupt", "EINT13", "Detection"}, "edge BOTH");
  EXPECT_EQ(s().ext.extInt[13].detection, 2);
  Timer(1, "PWM duty (%)", "150");
  EXPECT_DOUBLE_EQ(s().tmr.timers[1].dutyPercent, 100.0);

  // Typing 0 into a period stores the stand-in; the refresh raises it to the search's bound.
  SetFrameHooks({[] {}, {}, {}});
  CGridProperty* period = TimerItem(2, "Period (ms)");
  period->SetValue("0");
  d().OnPropertyChanged(period);
  EXPECT_DOUBLE_EQ(s().tmr.timers[2].periodMs, static_cast<double>(1e-8f));
  SetFrameHooks({});
  f.Refresh();
  // The shortest period is 4 counts, which at the default 1 MHz is 0.004 ms.
  EXPECT_DOUBLE_EQ(s().tmr.timers[2].periodMs, 4 / 1e6 * 1000);

  // PWM keeps Timer2 on the clock: the input source is cleared and disabled.
  Timer(2, "input source", "External");
  EXPECT_TRUE(TimerItem(2, "TDR (CDR)")->IsVisible());
  Timer(2, "Function", "PWM");
  // The flag itself is cleared, not just hidden, so going back to "Timer" leaves the timer on the
  // clock and does not bring "External" back.
  EXPECT_FALSE(s().tmr.timers[2].extInput);
  EXPECT_EQ(TimerItem(2, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(2, "input source")->IsEnabled());
  for (const char* item : {"PWM polarity", "PWM duty (%)", "One Shot/Repeat"})
    EXPECT_TRUE(TimerItem(2, item)->IsVisible()) << item;
  Timer(2, "Function", "Timer");
  EXPECT_TRUE(TimerItem(2, "input source")->IsEnabled());
  EXPECT_FALSE(TimerItem(2, "PWM duty (%)")->IsVisible());

  Timer(3, "One Shot/Repeat", "Repeat");
  // One shot or repeat is stored per timer in the device's pwmMode array, outside the shared
  // settings; the code test sets it there too.
  EXPECT_EQ(d().pwmMode[3], 1);
  Timer(1, "Function", "PWM");
  EXPECT_EQ(s().tmr.timers[1].function, 2);
  EXPECT_TRUE(TimerItem(1, "PWM polarity")->IsVisible());
  EXPECT_FALSE(TimerItem(1, "TDR (CDR)")->IsVisible());
  // Timer3 counting Timer1 matches keeps showing its period while Timer1 runs on the clock.
  Timer(3, "input source", "Timer1 match");
  EXPECT_TRUE(TimerItem(3, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(3, "TDR (CDR)")->IsVisible());
  Timer(0, "input source", "External");
  // An external signal has no known frequency, so no period can be computed. The grid shows the
  // raw count to enter in place of the period.
  EXPECT_TRUE(TimerItem(0, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(TimerItem(0, "Period (ms)")->IsVisible());
}

// Uses its own short pin list without RxD, so it needs only one part. A group follows the pins the
// package offers, while code generation follows the settings.
TEST(LcdUartPartGroups, NoUartGroupWithoutRxD) {
  DeviceFixture f(CreateDevice("Lumbra03.h"), "Lumbra03", "SOP", {"VDD", "P55/TxD", "P10/EINT1", "VSS"});
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  // Whole names: EINT1 does not stand for EINT10..13.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (Lines{"EINT1"}));
  auto& s = static_cast<CDev_Lumbra03&>(f.dev()).settings;
  // The use flag is set directly, as the grid offers no item for it here. The routine must still
  // be generated, and the rate is still fitted: 1000000 / 208 = 4807.692308 for the requested
  // 4800.
  s.uart.use = true;
  s.uart.baud = 4800;
  f.Refresh();
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
  EXPECT_NE(f.SavedText().find("UART 1 0 0 0 4807.692308 0 8 1"), std::string::npos);
}

// ---- Searches -------------------------------------------------------------------------------

TEST_P(LcdUartPartTest, SearchTable) {
  f.Load();
  // One row sets a request on fresh defaults, lets the search run and checks the register values
  // it chose. Most rows run at 1 MHz (index 5), where one count lasts one microsecond.
  struct Case {
    const char* what;
    int clockIndex;  // internal RC frequency
    std::function<void(lcddrv::LcdBody&)> set;
    std::function<void(const lcddrv::LcdBody&)> check;
  };
  const Case cases[] = {
      {"BIT 0 ms", 5, [](auto& b) { b.bit.bitPeriodMs = 0; },
       [](const auto& b) {
         EXPECT_EQ(b.bit.bitPrescalerSelect, 3);
         EXPECT_EQ(b.bit.bitIntervalSelect, 0);
         EXPECT_EQ(Fmt("%.6lf", b.bit.bitPeriodMs), "0.032000");
       }},
      {"BIT 10 ms: 4096 x 2 and 1024 x 8 tie, then 128 x 64", 5, [](auto& b) { b.bit.bitPeriodMs = 10; },
       [](const auto& b) {
         // 10 ms is nearest to 8192 counts, since the next choice, 16384, is further off. Three
         // pairs give 8192: 4096 x 2, 1024 x 8 and 128 x 64. The last one tried is kept, so a
         // change in the order of the search would change the register values but not the period.
         EXPECT_EQ(b.bit.bitPrescalerSelect, 2);
         EXPECT_EQ(b.bit.bitIntervalSelect, 5);
         EXPECT_EQ(Fmt("%.6lf", b.bit.bitPeriodMs), "8.192000");
       }},
      {"BIT upper bound", 5, [](auto& b) { b.bit.bitPeriodMs = 1e6; },
       [](const auto& b) { EXPECT_EQ(Fmt("%.6lf", b.bit.bitPeriodMs), "1048.576000"); }},
      {"buzzer 0 Hz", 5, [](auto& b) { b.buzFrequency = 0; },
       [](const auto& b) {
         // No divider reaches 0 Hz, so the slowest setting wins: the largest prescaler with a full
         // count.
         EXPECT_EQ(b.buzPrescaler, 256);
         EXPECT_EQ(b.buzCount, 255);
         EXPECT_EQ(Fmt("%.6lf", b.buzFrequency), "7.629395");
       }},
      {"buzzer 61 Hz keeps the smallest divider", 5, [](auto& b) { b.buzFrequency = 61; },
       [](const auto& b) {
         // 1000000 / (2 x 32 x 256) = 61.035156 Hz. Prescaler 64 with 128 counts gives the same
         // frequency, so this row fixes how that tie is settled.
         EXPECT_EQ(b.buzPrescaler, 32);
         EXPECT_EQ(b.buzCount, 255);
         EXPECT_EQ(Fmt("%.6lf", b.buzFrequency), "61.035156");
       }},
      {"buzzer upper bound", 5, [](auto& b) { b.buzFrequency = 1e9; },
       [](const auto& b) {
         EXPECT_EQ(b.buzPrescaler, 32);
         EXPECT_EQ(b.buzCount, 0);
       }},
      {"UART 9600 at 1 MHz: double speed", 5, [](auto& b) { b.uart.baud = 9600; },
       [](const auto& b) {
         // At double speed 1000000 / (8 x 13) gives 9615, within 16 of the request. At normal
         // speed the nearest rates are 8929 (16 x 7) and 10417 (16 x 6). The register holds the
         // divisor less one, hence 12.
         EXPECT_EQ(b.uart.doubleSpeed, 1);
         EXPECT_EQ(b.uart.baudValue, 12);
       }},
      {"Timer0 1 ms: 8 x 125 after 4 x 250", 5, [](auto& b) { b.tmr.timers[0].periodMs = 1; },
       [](const auto& b) {
         // 1000 counts are reached exactly by 4 x 250 and by 8 x 125. Timer0 ends on the second,
         // with the register one below the count. Timer1, whose prescalers are tried the other way
         // round, ends on 4 x 250 for the same request.
         EXPECT_EQ(b.tmr.timers[0].clockSelect, 2);
         EXPECT_EQ(b.tmr.timers[0].count, 124);
       }},
      {"Timer0 PWM 50 %", 5,
       [](auto& b) {
         b.tmr.timers[0].function = 2;
         b.tmr.timers[0].dutyPercent = 50;
       },
       [](const auto& b) {
         // Timer0's PWM runs over a full 256 counts, so 50 % is 128 counts, stored as 127.
         EXPECT_EQ(b.tmr.timers[0].dutyCount, 127);
         EXPECT_DOUBLE_EQ(b.tmr.timers[0].dutyPercent, 50.0);
         EXPECT_EQ(b.tmr.timers[0].count, 255);
       }},
      {"Timer0 PWM 0 %", 5,
       [](auto& b) {
         b.tmr.timers[0].function = 2;
         b.tmr.timers[0].dutyPercent = 0;
       },
       [](const auto& b) {
         // The duty cannot go below 4 counts: 4 / 256 = 1.5625 %, and this percentage replaces the
         // typed 0.
         EXPECT_EQ(b.tmr.timers[0].dutyCount, 3);
         EXPECT_DOUBLE_EQ(b.tmr.timers[0].dutyPercent, 1.5625);
       }},
      {"Timer1 1 ms: 4 x 250 after 8 x 125", 5, [](auto& b) { b.tmr.timers[1].periodMs = 1; },
       [](const auto& b) {
         EXPECT_EQ(b.tmr.timers[1].clockSelect, 2);
         EXPECT_EQ(b.tmr.timers[1].count, 249);
       }},
      {"Timer1 PWM 100 counts, 50 %", 5,
       [](auto& b) {
         b.tmr.timers[1].function = 2;
         b.tmr.timers[1].periodMs = 0.1;
         b.tmr.timers[1].dutyPercent = 50;
       },
       [](const auto& b) {
         EXPECT_EQ(b.tmr.timers[1].clockSelect, 0);
         // For Timer1's PWM, count holds the part of the period outside the duty, not the whole
         // period: 100 counts split into 50 and 50, each stored less one.
         EXPECT_EQ(b.tmr.timers[1].count, 49);
         EXPECT_EQ(b.tmr.timers[1].dutyCount, 49);
         EXPECT_DOUBLE_EQ(b.tmr.timers[1].dutyPercent, 50.0);
       }},
      {"Timer1 PWM 100 counts keeps a typed 80 %", 5,
       [](auto& b) {
         b.tmr.timers[1].function = 2;
         b.tmr.timers[1].periodMs = 0.1;
         b.tmr.timers[1].dutyPercent = 80;
       },
       [](const auto& b) {
         // The same 100 counts at 80 % split into 20 and 80, stored as 19 and 79. An even split
         // would hide the two values being swapped, which this row does not.
         EXPECT_EQ(b.tmr.timers[1].count, 19);
         EXPECT_EQ(b.tmr.timers[1].dutyCount, 79);
         EXPECT_DOUBLE_EQ(b.tmr.timers[1].dutyPercent, 80.0);
       }},
      {"Timer2 10 ms at 8 MHz", 8, [](auto& b) { b.tmr.timers[2].periodMs = 10; },
       [](const auto& b) {
         // 10 ms at 8 MHz is 80000 counts, too many for 16 bits. Halving the clock gives 40000,
         // stored as 39999; index 5 is the divide-by-2 entry.
         EXPECT_EQ(b.tmr.timers[2].clockSelect, 5);
         EXPECT_EQ(b.tmr.timers[2].count, 39999);
       }},
      {"Timer2 counting EC2 takes the TDR", 5,
       [](auto& b) {
         b.tmr.timers[2].extInput = true;
         b.tmr.timers[2].tdr = 0x1234;
       },
       [](const auto& b) {
         // Selection 7 follows the seven prescalers, 0 to 6, and stands for the input. The typed
         // count is used as it is, without subtracting one.
         EXPECT_EQ(b.tmr.timers[2].clockSelect, 7);
         EXPECT_EQ(b.tmr.timers[2].count, 0x1234);
       }},
      {"Timer3 counting Timer1 matches, 10 ms", 5,
       [](auto& b) {
         b.tmr.timers[1].periodMs = 1;
         b.tmr.timers[3].extInput = true;
         b.tmr.timers[3].periodMs = 10;
       },
       [](const auto& b) {
         EXPECT_EQ(b.tmr.timers[3].clockSelect, 7);
         // Timer1 matches once per millisecond, so 10 ms takes ten matches, stored as 9. Timer1
         // therefore has to be settled before Timer3's period can be worked out.
         EXPECT_EQ(b.tmr.timers[3].count, 9);
         EXPECT_EQ(Fmt("%.6lf", b.tmr.timers[3].periodMs), "10.000000");
       }},
      {"interval timer, LF_IRC, 1 ms", 5, [](auto& b) { b.interval.intervalPeriodMs = 1; },
       [](const auto& b) {
         // The count of 31 stands for 32 ticks in 1 ms, which is the undivided 32 kHz clock.
         EXPECT_EQ(b.interval.intervalPrescalerIndex, 6);
         EXPECT_EQ(b.interval.intervalPeriodCount, 31);
         EXPECT_EQ(Fmt("%.6lf", b.interval.intervalPeriodMs), "1.000000");
       }},
      {"interval timer on Xin while the system runs on the RC", 5,
       [](auto& b) {
         // The interval timer can use the crystal while the system does not: 4 MHz for 1 ms gives
         // 4000 counts. Using the system clock here would give 1000.
         b.interval.intervalClock = 3;
         b.clock.extClockFreq = 4000000;
         b.interval.intervalPeriodMs = 1;
       },
       [](const auto& b) {
         EXPECT_EQ(b.interval.intervalPrescalerIndex, 6);
         EXPECT_EQ(b.interval.intervalPeriodCount, 3999);
       }},
      {"LCD frame, fx/256, divider 32, duty 1/2 at 8 MHz", 8,
       [](auto& b) {
         // 8000000 / 256 / 32 / 2 = 488.28125 Hz.
         b.wt.clock = 2;
         b.lcdClockDivider = 3;
         b.lcdDutyBias = 6;
       },
       [](const auto& b) { EXPECT_DOUBLE_EQ(b.lcdFrameFreq, 488.28125); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the device for each row, because all rows share one device and a setting from an
    // earlier row would steer the next search.
    d().InitDefaults();
    s().clock.intRcFreqIndex = c.clockIndex;
    c.set(s());
    d().UpdatePropertyValues(nullptr);
    c.check(s());
    // A second refresh finds the same register values.
    const lcddrv::LcdBody first = s();
    // The search writes the reached value over the requested one, so a second run starts from a
    // different input. It must land on the same registers, or the generated code would drift with
    // each refresh.
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(s().tmr.timers[1].dutyCount, first.tmr.timers[1].dutyCount);
    EXPECT_EQ(s().tmr.timers[1].count, first.tmr.timers[1].count);
    EXPECT_EQ(s().buzCount, first.buzCount);
    EXPECT_EQ(s().buzPrescaler, first.buzPrescaler);
    EXPECT_EQ(s().tmr.timers[3].count, first.tmr.timers[3].count);
  }
}

// The 16-bit searches of this part (Timer2/3 prescalers, interval clocks) through the windowed
// search agree with trying every count.
TEST(LcdUartPartSearches, WindowedSixteenBitSearchMatchesBruteForce) {
  // Index 0 is the largest divider and index 6 leaves the clock undivided, the same numbering as
  // the clock selections in the table above.
  static const int kWide[] = {2048, 512, 64, 8, 4, 2, 1};
  for (double clock : {32000.0, 32768.0, 1000000.0, 8000000.0, 400000.0059604645, 12000000.0}) {
    // 0 and 1e9 lie beyond what the counter can reach at these clocks. At 1 MHz, 4194.304 ms is
    // 4194304 counts, which 64 x 65536, 512 x 8192 and 2048 x 2048 all hit, so the tie rule is
    // compared too.
    for (double ms : {0.0, 0.0001, 0.125, 1.0, 3.3, 10.0, 77.7, 1000.0, 4194.304, 1e9}) {
      common::ClockFit a = common::FitClock(clock, ms, kWide, false, 4, 65536);
      common::ClockFit b = common::FitClockBrute(clock, ms, kWide, false, 4, 65536);
      // The chosen index and count are compared, not just the period, since tied pairs give equal
      // periods but different register values.
      EXPECT_EQ(a.index, b.index) << clock << " " << ms;
      EXPECT_EQ(a.counts, b.counts) << clock << " " << ms;
    }
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_P(LcdUartPartTest, DefaultCode) {
  f.Load();
  // With nothing switched on, these three routines are still generated; the other peripherals
  // appear once they are in use.
  EXPECT_EQ(Functions(), (Lines{"void LCD_init()", "void clock_init()", "void port_init()"}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.0MHz)"), C("Nothing to do for the default clock")}));
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
                   L("LCDCRL = 0x00;", "LCD control Low"), L("LCDCCR = 0x00;", "LCD Contrast control")}));
  Lines port = f.Body("void port_init()");
  const Lines p3 = {L("P3IO = 0xFF;", "direction"), L("P3PU = 0x00;", "pullup"), L("P3OD = 0x00;", "open drain"),
                    L("P36DB = 0x00;", "debounce : P63, P36, P34"), L("P3   = 0x00;", "port initial value"), ""};
  // std::search finds the port 3 lines as one unbroken run, so their order and the closing empty
  // line are checked without listing the whole routine.
  EXPECT_NE(std::search(port.begin(), port.end(), p3.begin(), p3.end()), port.end());
  EXPECT_TRUE(Has("void port_init()", L("P4DB = 0x00;", "debounce : P47 ~ 40")));
  EXPECT_TRUE(Has("void port_init()", L("P7FSR = 0x00;", "P77~70")));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_P(LcdUartPartTest, ClockBrownOutAndPortLines) {
  f.Load();
  struct Clock {
    int source, index;
    double crystal;
    std::string line;
  };
  // The crystal rows step through the filter values: 4.5 MHz still takes 0xAC, 4.6 MHz already
  // 0xAB. The SXin row stands last because the warning checked after the loop comes from the last
  // refresh.
  const Clock clocks[] = {
      {1, 5, 4500000, L("XTFLSR = 0xAC;", "Set XTAL filter")},  {1, 5, 4600000, L("XTFLSR = 0xAB;", "Set XTAL filter")},
      {1, 5, 8500000, L("XTFLSR = 0xAA;", "Set XTAL filter")},  {1, 5, 10500000, L("XTFLSR = 0xA9;", "Set XTAL filter")},
      {1, 5, 12000000, L("XTFLSR = 0xA8;", "Set XTAL filter")}, {0, 3, 0, L("LIFSR = 0x03;", "Set divider")},
      {0, 8, 0, L("OSCCR = 0x20;", "Set Int. OSC")},            {0, 4, 0, L("OSCCR = 0x00;", "Set Int. OSC")},
      {0, 0, 0, C("internal RC clock (4.0KHz)")},               {2, 5, 0, L("SCCR = 0x02;", "Change to SXin")},
  };
  for (const Clock& c : clocks) {
    s().clock.clockSource = c.source;
    s().clock.intRcFreqIndex = c.index;
    s().clock.extClockFreq = c.crystal;
    f.Refresh();
    EXPECT_TRUE(Has("void clock_init()", c.line)) << c.line;
  }
  EXPECT_TRUE(HasWarning("OSC : Select pin function as SXin"));
  // Back to the internal RC, so the SXin choice does not affect the blocks below.
  s().clock.clockSource = 0;

  struct Bod {
    bool lvren;
    int lvr, lvi;
    std::string lvrcr, lvicr;
  };
  // LVI level 0 writes 0; level n writes 0x10 plus n - 1, so 13 gives 0x1C. LVR level n writes n -
  // 1 shifted left by one, so 14 gives 0x1A and 1 gives 0x00, while level 0 writes 0x01. The first
  // flag adds 0x80.
  const Bod bods[] = {{false, 0, 0, "0x01", "0x00"}, {false, 14, 0, "0x1A", "0x00"}, {true, 0, 0, "0x81", "0x00"},
                      {true, 14, 0, "0x9A", "0x00"}, {false, 1, 13, "0x00", "0x1C"}, {false, 1, 1, "0x00", "0x10"}};
  for (const Bod& b : bods) {
    s().bod = {b.lvren, true, b.lvr, b.lvi};
    f.Refresh();
    EXPECT_EQ(f.Body("void BOD_init()"),
              (Lines{C("initialize BOD (Brown out detector)"), L("LVRCR = " + b.lvrcr + ";", "Set LVR level"),
                     L("//LVRCR = 0x20;", "Enable Low current LVR (LCLVREN)"), L("LVICR = " + b.lvicr + ";", "Set LVI level"),
                     L("IE3 |= 0x02;", "Enable LVI interrupt")}));
  }
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 19"));
  // Restores the defaults, so that no BOD setting reaches the checks below.
  s().bod = {false, false, 1, 0};

  // The three debounce pins outside port 4 each on their own bit.
  struct Debounce {
    const char* pin;
    const char* value;
  };
  for (const Debounce& db : {Debounce{"P63", "0x04"}, Debounce{"P34", "0x01"}, Debounce{"P36", "0x02"}}) {
    // Debounce flags stay on the pins from one pass to the next, so they are cleared first;
    // otherwise the second pin would show two bits.
    for (int pin = 1; pin <= d().pinCount; ++pin) d().GetPin(pin)->debounce = false;
    d().GetPin(d().FindPinByName(db.pin))->debounce = true;
    f.Refresh();
    EXPECT_TRUE(Has("void port_init()", L(Fmt("P36DB = %s;", db.value), "debounce : P63, P36, P34"))) << db.pin;
  }

  // AN0 sets P4FSRL bit 5 only where port 4 has it.
  const int an0 = d().FindPinByName("AN0");
  if (part == "Lumbra03") {
    ASSERT_GT(an0, 0);
    Select("AN0");
    Select("EC2");
    f.Refresh();
    // EC2 contributes 0x01 and AN0 contributes 0x20. The other part, in the branch below, gives
    // just 0x01.
    EXPECT_TRUE(Has("void port_init()", L("P4FSRL = 0x21;", "P44~40")));
  } else {
    EXPECT_EQ(an0, -1);
    Select("SEG35");
    Select("EC2");
    const int p44 = d().FindPinByName("P44");
    d().SetPinNames(p44, "P44/SEG35/AN0");  // the name alone sets nothing on this part
    // Index 2 picks the third name, AN0, from the text set one line earlier.
    d().GetPin(p44)->selectedFunction = 2;
    f.Refresh();
    EXPECT_TRUE(Has("void port_init()", L("P4FSRL = 0x01;", "P44~40")));
  }
  Select("SEG5");
  Select("T3o");
  Select("BUZo");
  f.Refresh();
  EXPECT_TRUE(Has("void port_init()", L("P0FSR = 0x20;", "P07~00")));
  EXPECT_TRUE(Has("void port_init()", L("P3FSRH = 0x01;", "P36")));
  EXPECT_TRUE(Has("void port_init()", L("P3FSRL = 0x40;", "P35~30")));
}

TEST_P(LcdUartPartTest, ConverterInterruptsAndLcd) {
  f.Load();
  s().adc = {.use = true, .interrupt = true, .align = true, .sampling = 3};
  s().ext.extInt[10] = {true, true, 2};
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x07;", "trigger source, alignment, frequency"),
                   L("IE3 |= 0x01;", "enable ADC interrupt")}));
  // With the alignment setting on, the shift by four is left out of ADC_read.
  EXPECT_FALSE(Has("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 18"));
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL1L = 0x00;", "set polarity : Ext.INT.3~0"),
                   L("EIPOL1H = 0x00;", "set polarity : Ext.INT.7~4"),
                   L("EIPOL0 = 0x03;", "set polarity : Ext.INT.13,12,10"), "", L("IE |= 0x02;", "Enable Ext.INT.10")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext10() interrupt 1"));
  // Using an interrupt whose pin is not set to that function still generates the code and adds
  // this warning.
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT10'"));

  s().ext.extInt[10] = {};
  s().ext.extInt[0] = {true, false, 0};
  s().ext.extInt[3] = {true, true, 0};
  s().ext.extInt[9] = {true, true, 1};  // counts as in use, writes nothing
  Select("EINT0");
  Select("EINT3");
  f.Refresh();
  // Each input takes two bits holding its detection code plus one. EINT0 puts 1 in bits 1~0 and
  // EINT3 puts 1 in bits 7~6, giving 0x41. For EINT10 above, detection 2 gave 3 in the same way.
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPOL1L = 0x41;", "set polarity : Ext.INT.3~0")));
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPOL1H = 0x00;", "set polarity : Ext.INT.7~4")));
  // Inputs 0 to 7 share one enable bit and one routine, so EINT3's interrupt alone is enough
  // although EINT0's is off.
  EXPECT_TRUE(Has("void ExINT_init()", L("IE |= 0x20;", "Enable Ext.INT.0~7")));
  EXPECT_TRUE(HasRoutine("void INT_Ext0_7() interrupt 5"));
  EXPECT_TRUE(f.Warnings().empty());

  s().lcdPtrBias = true;
  s().lcdBias = 2;
  s().lcdDisplay = true;
  s().lcdBiasResistor = 2;
  s().lcdDutyBias = 6;
  s().lcdClockDivider = 3;
  s().lcdContrast = 0x0F;
  f.Refresh();
  EXPECT_TRUE(Has("void LCD_init()", L("LCDCRH = 0x15;", "LCD control High")));
  // The value is put together from three settings: resistor 2 in bits 7~6 (0x80), duty and bias 6
  // in bits 4~2 (0x18) and divider 3 in bits 1~0.
  EXPECT_TRUE(Has("void LCD_init()", L("LCDCRL = 0x9B;", "LCD control Low")));
  EXPECT_TRUE(Has("void LCD_init()", L("LCDCCR = 0x0F;", "LCD Contrast control")));

  s().buzUse = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void BUZ_init()"), (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 7.629395"),
                                              L("BUZCR = 0x06;", "clock source"), L("BUZDR = 0xFF;", "count value")}));
}

TEST_P(LcdUartPartTest, TimerCode) {
  f.Load();
  // This reference is used across the f.Load further down, which works only because loading
  // refills the same device's settings instead of creating another device.
  auto& t = s().tmr.timers;
  t[0].use = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0x05;", "timer setting"),
                   L("T0DR = 0x7C;", "period count"), L("T0CR |= 0x80;", "enable counter 0")}));
  t[0].periodMs = 3.232;  // 101 counts of fx/32: no other prescaler reaches it
  t[0].interrupt = true;
  f.Refresh();
  // The clock selection sits in bits 3~1 above a set lowest bit: selection 2 gave 0x05, 3 gives
  // 0x07, and 7, the external input, gives 0x0F below.
  EXPECT_TRUE(Has("void Timer0_init()", L("T0CR = 0x07;", "timer setting")));
  EXPECT_TRUE(Has("void Timer0_init()", L("T0DR = 0x64;", "period count")));
  EXPECT_TRUE(Has("void Timer0_init()", L("IE2 |= 0x01;", "Enable Timer0 overflow interrupt")));
  // One interrupt setting on Timer0 produces two routines, one for overflow and one for the match.
  EXPECT_TRUE(HasRoutine("void INT_Timer0_overflow() interrupt 12"));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 13"));
  t[0].extInput = true;
  t[0].tdr = 0x42;
  Select("EC0");
  f.Refresh();
  EXPECT_TRUE(Has("void Timer0_init()", L("T0CR = 0x0F;", "timer setting")));
  EXPECT_TRUE(Has("void Timer0_init()", L("T0DR = 0x42;", "period count")));
  EXPECT_TRUE(Has("void Timer0_init()", C("8bit timer, use external input EC0")));
  t[0].function = 1;
  f.Refresh();
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
  // Capture adds 0x20 to the value for the external input, 0x0F. It also relies on an external
  // interrupt, hence the warning above.
  EXPECT_TRUE(Has("void Timer0_init()", L("T0CR = 0x2F;", "capture setting")));

  // Timer1 with function 1 in the file is read as a timer.
  WriteWorkFile("TMR1 1 1 0 0 1 1.000000 0 1 50.000000\n");
  f.Load();
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit timer, period = 1.000000mS"), L("T1DRH = 0xF9;", "period count"),
                   L("T1CR = 0x8A;", "timer setting"), L("T1CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x04;", "Enable Timer1 interrupt")}));
  t[1].function = 2;
  t[1].polarityHigh = true;
  f.Refresh();
  // 1 ms at 50 % becomes two halves of 250 counts (0xF9 + 1) at half the clock, 500 microseconds
  // each. As a plain timer the same period took 4 x 250.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1DRL = 0xF9;", "1st period count"),
                   L("T1DRH = 0xF9;", "2nd period count"), L("CARCR = 0x01;", "set PWM"),
                   C("INT. time select = CARCR bit5~4"), L("T1CR = 0x96;", "timer setting"),
                   L("T1CR |= 0x01;", "clear counter"), L("IE2 |= 0x04;", "Enable Timer1 interrupt")}));
  // Repeat mode adds a second CARCR line; the first one stays as it was.
  d().pwmMode[1] = 1;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", L("CARCR |= 0x02;", "PWM repeat mode")));

  t[2].use = true;
  t[2].function = 2;
  t[2].polarityHigh = false;
  f.Refresh();
  // Timer2 keeps the whole period in one register pair, unlike Timer1: 0x03E7 is 999 for 1000
  // counts, and the duty 0x01F3 is 499 for 500 of them.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{C("initialize Timer2"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T2CRH = 0x20;", "PWM setting High, 1 shot mode"),
                   L("T2CRL = 0xC4;", "PWM setting Low"), L("T2BDRH = 0x01;", "duty High"),
                   L("T2BDRL = 0xF3;", "duty Low"), L("T2ADRH = 0x03;", "period count High"),
                   L("T2ADRL = 0xE7;", "period count Low"), L("T2CRH |= 0x80;", "enable counter 2")}));
  t[2].polarityHigh = true;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer2_init()", L("T2CRL = 0xC0;", "PWM setting Low")));
  t[2].function = 1;
  t[2].extInput = true;
  f.Refresh();
  // This line is generated as a comment, for the user to enable by hand; the matching Timer3 line
  // below is too.
  EXPECT_TRUE(Has("void Timer2_init()", L("//T2CRL |= 0x02;", "select EC2 rising edge")));
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));
  EXPECT_TRUE(HasWarning("Timer2 : Select pin function as EC2"));

  // Timer3 counts Timer1 matches, so Timer1 has to go back to being a plain 1 ms timer first. Ten
  // matches then give the register value 9.
  t[1].function = 0;
  t[3].use = true;
  t[3].extInput = true;
  t[3].periodMs = 10;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer3_init()", C("16bit timer, period = 10.000000mS use Timer1 match")));
  EXPECT_TRUE(Has("void Timer3_init()", L("T3CRL = 0xE0;", "timer setting Low")));
  EXPECT_TRUE(Has("void Timer3_init()", L("T3ADRL = 0x09;", "period count Low")));
  EXPECT_TRUE(Has("void Timer3_init()", L("T3CRH |= 0x80;", "enable counter")));
  t[3].function = 1;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer3_init()", L("//T3CRH |= 0x08;", "if input is LowFreq_IRC, not EINT13")));

  s().interval.intervalUse = true;
  s().interval.intervalInterrupt = true;
  s().interval.intervalClock = 3;
  f.Refresh();
  // ITDRL is written twice, first with the control value and, after ITDRH, with the low count
  // byte, so the order of these lines matters. The count comes from the default 8 MHz crystal:
  // 8000 less one is 0x1F3F.
  EXPECT_EQ(f.Body("void Timer_Interval_init()"),
            (Lines{C("initialize interval Timer"), C("16bit interval timer, period = 1.000000mS"),
                   L("ITDRL = 0xC3;", "set control SFR"), L("ITDRH = 0x1F;", "period count High"),
                   L("ITDRL = 0x3F;", "period count Low"), L("IE2 |= 0x20;", "Enable interval timer interrupt"),
                   L("ITCRH = 0x81;", "enable/clear counter")}));
}

TEST_P(LcdUartPartTest, UartWatchDogAndWatchTimer) {
  f.Load();
  s().uart.use = true;
  s().uart.rxInterrupt = true;
  s().uart.parity = 2;
  s().uart.dataBits = 7;
  s().uart.stopBits = 2;
  Select("RxD");
  Select("TxD");
  f.Refresh();
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART : ASync. 9615bps O 7 2"), L("UARTCR2 = 0x02;", "activate UART"),
                   L("UARTCR1 = 0x34;", "bit count, parity"), L("UARTCR2 |= 0xAD;", "interrupt, speed"),
                   L("UARTCR3 = 0x04;", "stop bit"), L("UARTBD = 0x0C;", "baud rate"),
                   L("IE1 |= 0x08;", "enable Rx interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_UART_Rx() interrupt 9"));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{S("unsigned char dat;"), S(""), L("while(!(UARTST & 0x20));", "wait"), L("dat = UARTDR;", "read"),
                   S("return\tdat;")}));
  s().uart.baud = 600;  // normal speed is nearer here
  s().uart.dataBits = 9;
  f.Refresh();
  // Only the lowest bit differs from the 0xAD above: it is set for double speed.
  EXPECT_TRUE(Has("void UART_init()", L("UARTCR2 |= 0xAC;", "interrupt, speed")));
  EXPECT_TRUE(Has("void UART_init()", L("//UARTCR3 |= 0x01;", "enable line when you want to set Rx 9th bit")));

  s().wdt.wdtUse = true;
  s().wdt.wdtReset = true;
  // The same value that choosing WDTRC in the grid stores; it adds the separate "Use WDTRC" line.
  d().sp_SFR0.values[0] = 1;
  f.Refresh();
  EXPECT_TRUE(Has("void WDT_init()", L("WDTCR = 0xC0;", "setting")));
  EXPECT_TRUE(Has("void WDT_init()", L("WDTCR |= 0x02;", "Use WDTRC")));
  EXPECT_FALSE(Has("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")));
  // Reset and interrupt exclude each other: with reset on, WDTCR carries 0x40 and no interrupt is
  // enabled; with it off, the interrupt line and routine appear.
  s().wdt.wdtReset = false;
  f.Refresh();
  EXPECT_TRUE(Has("void WDT_init()", L("WDTCR = 0x80;", "setting")));
  EXPECT_TRUE(Has("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 21"));

  struct Wt {
    int period, clock;
    const char* value;
  };
  s().wt.use = true;
  s().wt.interrupt = true;
  s().wt.count = 0x7F;
  // The value is 0x80 plus the period in bits 3~2 plus the clock. LF-IRC (1) adds 0x20, while
  // fx/256 (2) adds 1 and fx/64 (4) adds 3. So period 3 on LF-IRC gives 0xAC and period 1 on
  // fx/256 gives 0x85.
  for (const Wt& w : {Wt{3, 1, "0xAC"}, Wt{3, 4, "0x8F"}, Wt{2, 1, "0xA8"}, Wt{0, 0, "0x80"}, Wt{1, 2, "0x85"}}) {
    s().wt.period = w.period;
    s().wt.clock = w.clock;
    f.Refresh();
    EXPECT_EQ(f.Body("void WT_init()"),
              (Lines{C("initialize Watch timer"), L(Fmt("WTCR = %s;", w.value), "setting"), L("WTDR = 0x7F;", "set duty"),
                     L("WTDR = 0xFF;", "clear WT"), L("IE3 |= 0x04;", "Enable WT interrupt")}));
  }
  EXPECT_TRUE(HasRoutine("void INT_WT() interrupt 20"));

  // Refreshing again, and saving and reopening, change nothing.
  const std::string code = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), code);
  const std::string saved = f.SavedText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), code);
}

// ---- Save and reopen ------------------------------------------------------------------------

struct Opened {
  std::string shown, code, saved;
};

// Returns copies of the three texts, so the result can outlive the device it came from.
Opened Capture(DeviceFixture& f) {
  Opened o;
  o.shown = GridShownText(f.grid());
  o.code = f.AllText();
  o.saved = f.SavedText();
  return o;
}

struct ItemEdit {
  Lines path;  // group, sub-group..., item
  std::string value;
};

struct ReopenCase {
  const char* what;
  std::vector<ItemEdit> edits;
};

// GoogleTest finds this by argument type and uses it to print the parameter. It must stay in the
// same namespace as ReopenCase; without it a failure would show the object's raw bytes.
void PrintTo(const ReopenCase& c, std::ostream* out) { *out << c.what; }

// A new project of `part` edited item by item (a refresh after each edit, as the grid does),
// then saved: what it showed, generated and saved.
Opened EditAndSave(const std::string& part, const std::vector<ItemEdit>& edits) {
  // The device is local and gone when the function returns, so the saved text is the only thing
  // that Reopen gets from it.
  DeviceFixture f(CreateDevice(part + ".h"), part, "SOP", SampleLibraryPins("dev_" + part, part));
  f.dev().headerName = part + ".h";
  f.Load();
  for (const ItemEdit& e : edits) {
    CGridProperty* item = f.grid().FindProperty(e.path[0]);
    // Walks down one level per name and stops at the first one missing. A wrong path is then
    // reported and skipped rather than dereferenced; ASSERT cannot be used because the function
    // returns a value.
    for (size_t i = 1; item && i < e.path.size(); ++i) item = item->FindSubItem(e.path[i]);
    EXPECT_TRUE(item && !item->IsGroup()) << "no item " << e.path.back();
    if (!item || item->IsGroup()) continue;
    f.Edit(item, e.value);
    f.Refresh();
  }
  return Capture(f);
}

// A fresh device of `part` opening the working data `saved`.
Opened Reopen(const std::string& part, const std::string& saved) {
  DeviceFixture f(CreateDevice(part + ".h"), part, "SOP", SampleLibraryPins("dev_" + part, part));
  f.dev().headerName = part + ".h";
  // Binary mode writes the line ends exactly as they were saved.
  std::ofstream(f.workFile(), std::ios::binary) << saved;
  f.Load();
  return Capture(f);
}

// Takes each part with each case. It has no device of its own, because one test needs two, one
// after the other.
class LcdBodyReopen : public ::testing::TestWithParam<std::tuple<const char*, ReopenCase>> {};

TEST_P(LcdBodyReopen, ShowsWhatWasShownBeforeSaving) {
  const std::string part = std::get<0>(GetParam());
  const ReopenCase& c = std::get<1>(GetParam());
  const Opened before = EditAndSave(part, c.edits);
  const Opened after = Reopen(part, before.saved);
  // The texts are compared in turn, so a value that is saved alike but shown or generated
  // differently still fails.
  EXPECT_EQ(FirstDifference(before.shown, after.shown), "") << c.what;
  EXPECT_EQ(FirstDifference(before.code, after.code), "") << c.what;
  EXPECT_EQ(FirstDifference(before.saved, after.saved), "") << c.what;
}

Lines TimerPath(int n, const char* item) { return {"Timer/Capture/PWM", Fmt("Timer%d", n), item}; }

// A crystal typed with more digits than its double holds exactly: 0.477316074 MHz is
// 477316.07399999996 Hz in memory, while the file's "477316.074000" reads back as
// 477316.07400000002. The first edits pass through 12 MHz (the typed 1e9 is cut to it), and
// SXin and back leaves Timer1's PWM on a period whose frequency ends on a half of the shown
// sixth decimal.
std::vector<ItemEdit> OddCrystal(std::vector<ItemEdit> timer) {
  std::vector<ItemEdit> e = {{{"System clock", "Clock source"}, "Xin"},
                             {{"System clock", "Ext. Freq. (MHz)"}, "1e9"},
                             {{"System clock", "Ext. Freq. (MHz)"}, "0.477316074"},
                             {{"System clock", "Clock source"}, "SXin"},
                             {{"System clock", "Clock source"}, "Xin"}};
  // The timer edits go in front, so the timer is already set up when the clock changes, and each
  // later edit fits it again starting from the period last reached.
  timer.insert(timer.end(), e.begin(), e.end());
  return timer;
}

// `edits`, then the Xin crystal typed as `mhz`.
std::vector<ItemEdit> OnCrystal(std::vector<ItemEdit> edits, const char* mhz) {
  // Here too the clock comes last: the typed timer value is fitted at 1 MHz, then at the default 8
  // MHz crystal, and finally at the given one.
  edits.push_back({{"System clock", "Clock source"}, "Xin"});
  edits.push_back({{"System clock", "Ext. Freq. (MHz)"}, mhz});
  return edits;
}

std::vector<ItemEdit> TimerAt(int n, const char* hz) {
  return {{TimerPath(n, "Use or not"), "Use"}, {TimerPath(n, "Frequency (Hz)"), hz}};
}

const ReopenCase kReopenCases[] = {
    {"Timer1 PWM", OddCrystal({{TimerPath(1, "Function"), "PWM"}})},
    {"Timer1 timer", OddCrystal({{TimerPath(1, "Use or not"), "Use"}})},
    {"Timer0 PWM", OddCrystal({{TimerPath(0, "Function"), "PWM"}})},
    {"Timer0 timer", OddCrystal({{TimerPath(0, "Use or not"), "Use"}})},
    {"Timer2 PWM", OddCrystal({{TimerPath(2, "Function"), "PWM"}})},
    {"Timer3 timer", OddCrystal({{TimerPath(3, "Use or not"), "Use"}})},
    {"Timer3 on Timer1 matches", OddCrystal({{TimerPath(3, "input source"), "Timer1 match"}})},
    {"Interval timer on Xin",
     OddCrystal({{{"Timer_Interval", "Use or not"}, "Use"}, {{"Timer_Interval", "Clock source"}, "Xin"}})},
    // Other crystals that end a shown value on a half of its sixth decimal.
    {"Timer0 timer at 6.308846123 MHz", OnCrystal(TimerAt(0, "98675.2308"), "6.308846123")},
    {"Timer1 timer at 8.010893604 MHz", OnCrystal(TimerAt(1, "126744.1917"), "8.010893604")},
    {"Timer2 at 8.873840338 MHz", OnCrystal(TimerAt(2, "54346.4181"), "8.873840338")},
    {"Baud rate at 2.451901712 MHz", OnCrystal({}, "2.451901712")},
    // The lowest crystal is a single-precision constant whose file text reads back just below it.
    {"Lowest crystal", OnCrystal({{TimerPath(1, "Function"), "PWM"}}, "0.1")},
};

// Two parts and thirteen cases make 26 tests.
INSTANTIATE_TEST_SUITE_P(BothRows, LcdBodyReopen,
                         ::testing::Combine(::testing::Values("Lumbra03", "Lumbra05"),
                                            ::testing::ValuesIn(kReopenCases)));

// Lumbra04 keeps its crystal in the same clock block; it has the timers, not the UART.
const ReopenCase kTimerOnlyReopenCases[] = {
    {"Timer1 PWM", OddCrystal({{TimerPath(1, "Function"), "PWM"}})},
    {"Timer1 timer at 8.010893604 MHz", OnCrystal(TimerAt(1, "126744.1917"), "8.010893604")},
    {"Timer2 at 8.873840338 MHz", OnCrystal(TimerAt(2, "54346.4181"), "8.873840338")},
};
// Reopening works through the factory and the grid alone, so this part can join here.
// LcdUartPartTest could not take it, because SettingsOf knows only the other two classes.
INSTANTIATE_TEST_SUITE_P(Lumbra04, LcdBodyReopen,
                         ::testing::Combine(::testing::Values("Lumbra04"), ::testing::ValuesIn(kTimerOnlyReopenCases)));

// The part's name becomes the test's suffix in place of a number. GoogleTest allows only letters,
// digits and underscores there, so a part name with another character would need converting.
INSTANTIATE_TEST_SUITE_P(BothRows, LcdUartPartTest, ::testing::Values("Lumbra03", "Lumbra05"),
                         [](const auto& info) { return std::string(info.param); });

}  // namespace
