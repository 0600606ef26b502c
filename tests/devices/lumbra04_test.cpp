/*
 * Checks a CDev_Lumbra04 device from end to end: work file text or grid edits go in, and settings,
 * grid items, warnings and generated C lines are compared with literal expectations. The fixture
 * class owns one DeviceFixture, and its helpers drive the device through it or look up results
 * there and in the global sourceSections. Tests usually change the settings, refresh, and then
 * read the rebuilt text, so a check made before the refresh would see the previous output. Several
 * tests run through a series of states on one device, which makes the order of their steps
 * significant. Some also refresh or reload a second time to prove that the results are stable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Lumbra04.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an expected statement line with its trailing comment. The statement is padded to 16
// columns but never cut: "T0CR = 0x05;" has 12 characters and gets 4 spaces, while a longer one
// such as the BITCR wait loop runs straight on to the tab. Comparisons are exact, so this format
// must match the generator's character for character.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Collects the names of the direct children, in grid order; deeper levels are not visited. The
// pointer is dereferenced unchecked, so the group has to exist.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Lumbra04Test : public ::testing::Test {
 protected:
  Lumbra04Test() : f(CreateDevice("Lumbra04.h"), "Lumbra04", "SOP", SampleLibraryPins("dev_Lumbra04", "Lumbra04")) {
    f.dev().headerName = "Lumbra04.h";
  }
  // The cast is not checked at run time, so it relies on the factory returning a CDev_Lumbra04 for
  // "Lumbra04.h".
  CDev_Lumbra04& d() { return static_cast<CDev_Lumbra04&>(f.dev()); }
  // Replaces the whole file, since ofstream truncates on opening. The temporary stream closes at
  // the end of the statement, so the text is on disk before a following load reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Finds the pin that offers the function, then stores the index of the matching name slot as
  // that pin's selection. A failed ASSERT leaves this helper but not the calling test, which goes
  // on with the pin unselected.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    for (int k = 0; k < 10; ++k)
      if (d().GetPinFunctionName(NameIndex(k), pin) == function) d().GetPin(pin)->selectedFunction = k;
  }
  // Pin numbers start at 1, and -1 means that no function is chosen.
  void Unselect() {
    for (int pin = 1; pin <= d().pinCount; ++pin) d().GetPin(pin)->selectedFunction = -1;
  }
  CGridProperty* TimerItem(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Looks for one exact line anywhere in a generated function, so it proves presence but not
  // position; tests that care about order compare the whole Body(). The body is kept in a local so
  // that both iterators belong to the same container.
  bool Has(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Lists the generated peripheral functions. Each stored line carries its function's header, so
  // headers repeat and have to be sorted before unique() can drop the duplicates. The result is
  // therefore in byte order, with "void LCD_init()" ahead of "void clock_init()".
  Lines Functions() {
    Lines out;
    for (const srcStrt& l : sourceSections[SECTION_PERIPHERALS].funcLines) out.push_back(l.function);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  DeviceFixture f;
};

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Lumbra04Test, SavedRecordsOfANewProjectAfterTheFirstRefresh) {
  f.Load();
  Lines own;
  // Once the ADC record is reached, everything up to the end of the text is kept. The CLK record
  // comes earlier and is picked out by its prefix, which skips the other lines ahead of ADC.
  bool seen = false;
  for (const std::string& l : SplitLines(f.SavedText())) {
    if (l.rfind("CLK ", 0) == 0) own.push_back(l);
    if (l.rfind("ADC ", 0) == 0) seen = true;
    if (seen) own.push_back(l);
  }
  // The BIT period is already 0.032000 here because the refresh has replaced the requested period
  // with one the hardware can reach, 32 cycles of the default 1 MHz clock.
  Lines expected = {"CLK 0 5 8000000.000000", "ADC 0 0 0 0", "BIT 0 0 0.032000", "Bod 0 0 1 0"};
  for (int n = 0; n < 14; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("LCD 0 0 0 0 0 0 0 0");
  // The third field starts as 1 for Timer2 and Timer3 and as 0 for Timer0 and Timer1.
  for (int n = 0; n < 4; ++n) expected.push_back(Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000", n, n >= 2 ? 1 : 0));
  expected.push_back("TINT 0 0 0 1.000000");
  expected.push_back("WDT 0 0 1");
  expected.push_back("WT 0 0 0 0 1");
  EXPECT_EQ(own, expected);
  ASSERT_EQ(d().vectors.size(), 23u);
  // The index into vectors is the interrupt number: entry 13 is the routine generated elsewhere as
  // "INT_Timer0() interrupt 13". Entries without a routine keep an empty name, which is why 23
  // slots yield 13 named ones.
  EXPECT_STREQ(d().vectors[17].routineName, "INT_intv_Timer()");
  EXPECT_STREQ(d().vectors[13].routineName, "INT_Timer0()");
  int named = 0;
  for (const vectorTbl& v : d().vectors) named += v.routineName[0] != 0;
  EXPECT_EQ(named, 13);

  // Loading again must reproduce both the saved text and the code, so the values written by the
  // first refresh have to be stable input for the next one.
  const std::string code = f.AllText();
  const std::string saved = f.SavedText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), code);
}

// Feeds records with out-of-range, repeated and unknown entries. The rule differs by field: some
// values are limited, some masked to their register width, and bad list indexes fall back to a
// valid choice.
TEST_F(Lumbra04Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 1 3 99000000.0\n"
      "Bod 1 1 7 9\n"
      "LCD 1 2 6 3 2 20 5 2\nLCD 0 0 0 0 0 0 0 0\n"
      "TMR1 1 0 0 0 2 2.0 300 1 50.0\nTMR1 1 1 0 0 1 3.0 7 0 20.0\nTMR7 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR2 1 0 1 1 5 2.0 70000 1 50.0\n"
      "wt 1 1 2 6 5\n");
  // Loads directly on the device rather than through the fixture's Load(), so the checks below see
  // what loading itself leaves in the settings.
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().settings.clock.clockSource, 1);
  EXPECT_DOUBLE_EQ(d().settings.clock.extClockFreq, 12000000.0);
  // Levels 7 and 9 lie outside the option lists and become 1 and 0, the same values a new project
  // saves.
  EXPECT_EQ(d().settings.bod.lvrLevel, 1);
  EXPECT_EQ(d().settings.bod.lviLevel, 0);
  // For a repeated LCD record the first line wins, whereas for a repeated TMR record the last one
  // does.
  EXPECT_TRUE(d().settings.lcdDisplay);  // the first LCD line
  EXPECT_EQ(d().settings.lcdBiasResistor, 2);
  EXPECT_EQ(d().settings.lcdDutyBias, 6);
  // The contrast keeps its low four bits, so 20 becomes 4. That can still exceed the grid's
  // maximum of 9 for other inputs, a case the group test covers.
  EXPECT_EQ(d().settings.lcdContrast, 20 & 0x0F);
  EXPECT_EQ(d().settings.lcdBackLight0, 0);
  EXPECT_EQ(d().settings.lcdBackLight1, 2);
  EXPECT_TRUE(d().settings.tmr.timers[1].interrupt);  // the later TMR1 line
  // The record asks for function 1, which Timer1 does not offer, so it falls back to 0, the plain
  // timer.
  EXPECT_EQ(d().settings.tmr.timers[1].function, 0);
  EXPECT_EQ(d().settings.tmr.timers[1].tdr, 7);
  EXPECT_FALSE(d().settings.tmr.timers[3].use);  // TMR7 is ignored
  EXPECT_EQ(d().settings.tmr.timers[2].function, 0);
  // The 16-bit mask turns 70000 into 4464.
  EXPECT_EQ(d().settings.tmr.timers[2].tdr, 70000 & 0xFFFF);
  EXPECT_TRUE(d().settings.wt.use);  // two letters, any case
  EXPECT_EQ(d().settings.wt.clock, 0);
  EXPECT_EQ(d().settings.wt.period, 2);
}

TEST_F(Lumbra04Test, SystemClockAndPinFeatures) {
  d().settings.clock.intRcFreqIndex = 3;
  // Internal RC index 3 gives 32 kHz; indexes 5 and 8, used elsewhere, give 1 MHz and 8 MHz.
  // Source 2 has a fixed 32768 Hz, and source 1 returns the external frequency as stored.
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 32000.0);
  d().settings.clock.clockSource = 2;
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 32768.0);
  d().settings.clock.clockSource = 1;
  d().settings.clock.extClockFreq = 5e6;
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 5e6);

  // A second device with hand-picked pin names probes the edges of the debounce range: P30 and P37
  // are in, P41 is in, P42 and P45 are out. The lower-case "p41" is refused, so the name match is
  // case-sensitive. Pull-up applies to all six pins.
  DeviceFixture g(CreateDevice("Lumbra04.h"), "Lumbra04", "SOP", {"P42", "P41", "p41", "P37", "P30", "P45"});
  const bool expected[] = {false, true, false, true, true, false};
  for (int pin = 1; pin <= 6; ++pin) {
    EXPECT_EQ(g.dev().PinHasFeature(pin, PIN_DEBOUNCE), expected[pin - 1]) << pin;
    EXPECT_TRUE(g.dev().PinHasFeature(pin, PIN_PULLUP));
    EXPECT_FALSE(g.dev().PinHasFeature(pin, 7));
  }
}

// ---- Property groups and edits --------------------------------------------------------------

TEST_F(Lumbra04Test, GroupsAndItemsInOrder) {
  d().settings.lcdContrast = 12;  // a stored value above the grid's range shows as its number
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                        "Ext. interrupt", "LCD driver", "Timer/Capture/PWM", "Timer_Interval", "Watch-dog timer",
                        "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Int. RC Freq.", "Ext. Freq. (MHz)"}));
  // The settings store the position in these lists, and the two lists differ by one entry: 2.68V
  // is index 4 for reset but 3 for the indicator, which has no 1.62V.
  EXPECT_EQ(f.Item({"BOD control", "L.V. reset"})->GetOptions(), (Lines{"Not use", "1.62V", "2.00V", "2.40V", "2.68V"}));
  EXPECT_EQ(f.Item({"BOD control", "L.V. indicator"})->GetOptions(), (Lines{"Not use", "2.00V", "2.40V", "2.68V"}));
  Lines eints;
  for (int n = 0; n < 14; ++n) eints.push_back(Fmt("EINT%d", n));
  EXPECT_EQ(g("Ext. interrupt"), eints);
  EXPECT_EQ(g("LCD driver"), (Lines{"Display", "Bias", "Contrast : VLCD", "Bias resistor", "Duty & Bias",
                                    "LCD frequency", "Frame frequency", "LCDBL0", "LCDBL1"}));
  CGridProperty* contrast = f.Item({"LCD driver", "Contrast : VLCD"});
  EXPECT_EQ(contrast->GetSpinMax(), 9);
  EXPECT_EQ(contrast->GetValue(), "12");
  EXPECT_FALSE(contrast->IsVisible());
  EXPECT_EQ(f.Item({"LCD driver", "LCDBL1"})->GetOptions(), (Lines{"IOL=10mA@3V", "IOL=20mA@3V", "IOL=30mA@3V"}));
  // The item sets differ by timer. Timer0 has no TDR or PWM items, Timer1 adds them, and Timer2
  // also gets an input source. An item requested on the wrong timer would not be found.
  EXPECT_EQ(Names(TimerItem(0, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(TimerItem(0, "Function")->GetOptions(), (Lines{"Timer"}));
  EXPECT_EQ(Names(TimerItem(1, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity",
                   "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(Names(TimerItem(2, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(g("Timer_Interval"), (Lines{"Use or not", "Interrupt", "Clock source", "Period (ms)"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(f.grid().FindProperty("Buzzer"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  // Stored 12 stays 12 in the register until edited.
  EXPECT_TRUE(Has("void LCD_init()", L("LCDCCR = 0x0C;", "LCD Contrast control")));
}

TEST_F(Lumbra04Test, Edits) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(d().settings.clock.extClockFreq, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  // The lower limit is a float: 0.4f widened to double is 0.4000000059604645, and multiplying by
  // 1e6 gives this value rather than an exact 400000.
  EXPECT_DOUBLE_EQ(d().settings.clock.extClockFreq, 400000.0059604645);
  Timer(1, "PWM duty (%)", "150");
  EXPECT_DOUBLE_EQ(d().settings.tmr.timers[1].dutyPercent, 100.0);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0");
  EXPECT_EQ(d().settings.wdt.wdtCount, 1);
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(d().settings.wdt.wdtCount, 0xFF);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  // The field is seven bits wide and hex 80 has none of them set, so the value would be 0; it is
  // raised to the minimum of 1.
  EXPECT_EQ(d().settings.wt.count, 1);
  f.Edit({"LCD driver", "Bias"}, "External R");
  // Contrast is shown for the Capacitor bias and hidden for External R. Hiding it does not remove
  // the item, so it can still be looked up.
  EXPECT_FALSE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  f.Edit({"LCD driver", "Bias"}, "Capacitor");
  EXPECT_TRUE(f.Item({"LCD driver", "Contrast : VLCD"})->IsVisible());
  f.Edit({"LCD driver", "Contrast : VLCD"}, "7");
  EXPECT_EQ(d().settings.lcdContrast, 7);
  f.Edit({"LCD driver", "LCDBL1"}, "IOL=30mA@3V");
  EXPECT_EQ(d().settings.lcdBackLight1, 2);
  f.Edit({"BOD control", "L.V. indicator"}, "2.68V");
  EXPECT_EQ(d().settings.bod.lviLevel, 3);
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  EXPECT_TRUE(d().settings.ext.extInt[12].use);

  // With a do-nothing first hook, the edit is stored without the refresh that would follow, which
  // lets the test see the bare lower limit of 1e-8f. Once the hooks are reset, the refresh
  // replaces it with the shortest reachable period: 8 cycles at 1 MHz, or 0.008 ms.
  SetFrameHooks({[] {}, {}, {}});
  CGridProperty* period = TimerItem(0, "Period (ms)");
  period->SetValue("0");
  d().OnPropertyChanged(period);
  EXPECT_DOUBLE_EQ(d().settings.tmr.timers[0].periodMs, static_cast<double>(1e-8f));
  SetFrameHooks({});
  f.Refresh();
  EXPECT_DOUBLE_EQ(d().settings.tmr.timers[0].periodMs, 8 / 1e6 * 1000);

  // Choosing PWM forces the input source back to Clock and locks the item. Returning to Timer
  // unlocks it but does not bring back the earlier External choice.
  Timer(2, "input source", "External");
  Timer(2, "Function", "PWM");
  EXPECT_FALSE(d().settings.tmr.timers[2].extInput);
  EXPECT_EQ(TimerItem(2, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(2, "input source")->IsEnabled());
  Timer(2, "Function", "Timer");
  EXPECT_TRUE(TimerItem(2, "input source")->IsEnabled());
  EXPECT_EQ(TimerItem(2, "input source")->GetValue(), "Clock");
  Timer(1, "One Shot/Repeat", "Repeat");
  EXPECT_EQ(d().pwmMode[1], 1);
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Lumbra04Test, SearchTable) {
  f.Load();
  using Body = lcddrv::LcdBody;
  // One search case. clockIndex is the internal RC index, where 5 means 1 MHz and 8 means 8 MHz;
  // set changes the defaults, and check reads the result after one refresh.
  struct Case {
    const char* what;
    int clockIndex;
    std::function<void(Body&)> set;
    std::function<void(const Body&)> check;
  };
  const Case cases[] = {
      {"Timer0 1 ms: 8 x 125 after 4 x 250", 5, [](Body& b) { b.tmr.timers[0].periodMs = 1; },
       [](const Body& b) {
         // 1 ms is 1000 cycles, which both 4 x 250 and 8 x 125 hit exactly; Timer0 settles on 8.
         // Timer1 settles on 4 x 250 for the same request. Select 2 therefore means a different
         // divider on each timer.
         EXPECT_EQ(b.tmr.timers[0].clockSelect, 2);
         EXPECT_EQ(b.tmr.timers[0].count, 124);
       }},
      {"Timer0 stays a timer whatever the file says", 5,
       [](Body& b) {
         // Timer0 has no PWM, so function 2 must not change the search: the count is the same 124
         // as in the case above.
         b.tmr.timers[0].function = 2;
         b.tmr.timers[0].periodMs = 1;
       },
       [](const Body& b) { EXPECT_EQ(b.tmr.timers[0].count, 124); }},
      {"Timer1 1 ms: 4 x 250 after 8 x 125", 5, [](Body& b) { b.tmr.timers[1].periodMs = 1; },
       [](const Body& b) {
         EXPECT_EQ(b.tmr.timers[1].clockSelect, 2);
         EXPECT_EQ(b.tmr.timers[1].count, 249);
       }},
      {"Timer1 PWM 1 ms 50 %", 5,
       [](Body& b) {
         b.tmr.timers[1].function = 2;
         b.tmr.timers[1].periodMs = 1;
         b.tmr.timers[1].dutyPercent = 50;
       },
       [](const Body& b) {
         // The two phases have separate 8-bit counts. Undivided, 1000 cycles would need 500 per
         // phase, which does not fit, so the clock is halved to give 250 + 250 counts, each stored
         // as 249.
         EXPECT_EQ(b.tmr.timers[1].clockSelect, 1);
         EXPECT_EQ(b.tmr.timers[1].count, 249);
         EXPECT_EQ(b.tmr.timers[1].dutyCount, 249);
         EXPECT_DOUBLE_EQ(b.tmr.timers[1].dutyPercent, 50.0);
       }},
      {"Timer1 PWM 0.1 ms 20 %", 5,
       [](Body& b) {
         b.tmr.timers[1].function = 2;
         b.tmr.timers[1].periodMs = 0.1;
         b.tmr.timers[1].dutyPercent = 20;
       },
       [](const Body& b) {
         EXPECT_EQ(b.tmr.timers[1].clockSelect, 0);
         // 0.1 ms is 100 undivided cycles. At 20 % they split into 80 and 20 counts, stored as 79
         // and 19.
         EXPECT_EQ(b.tmr.timers[1].count, 79);
         EXPECT_EQ(b.tmr.timers[1].dutyCount, 19);
       }},
      {"Timer2 10 ms at 8 MHz", 8, [](Body& b) { b.tmr.timers[2].periodMs = 10; },
       [](const Body& b) {
         // 10 ms at 8 MHz is 80000 cycles, too many for 16 bits, so the clock is halved and 40000
         // counts are stored as 39999.
         EXPECT_EQ(b.tmr.timers[2].clockSelect, 5);
         EXPECT_EQ(b.tmr.timers[2].count, 39999);
       }},
      {"Timer2 PWM duty below the first count", 5,
       [](Body& b) {
         b.tmr.timers[2].function = 2;
         b.tmr.timers[2].dutyPercent = 0;
       },
       [](const Body& b) { EXPECT_EQ(b.tmr.timers[2].dutyCount, 3); }},
      {"Timer3 counting Timer1 matches, 100 ms", 5,
       [](Body& b) {
         // Timer3's external input is the Timer1 match, so its step is Timer1's period: 100
         // matches of 1 ms, stored as 99. Changing Timer1 therefore changes Timer3 as well.
         b.tmr.timers[1].periodMs = 1;
         b.tmr.timers[3].extInput = true;
         b.tmr.timers[3].periodMs = 100;
       },
       [](const Body& b) {
         EXPECT_EQ(b.tmr.timers[3].count, 99);
         EXPECT_EQ(Fmt("%.6lf", b.tmr.timers[3].periodMs), "100.000000");
       }},
      {"BIT 0 ms", 5, [](Body& b) { b.bit.bitPeriodMs = 0; },
       [](const Body& b) {
         EXPECT_EQ(b.bit.bitPrescalerSelect, 3);
         EXPECT_EQ(b.bit.bitIntervalSelect, 0);
         EXPECT_EQ(Fmt("%.6lf", b.bit.bitPeriodMs), "0.032000");
       }},
      {"BIT 10 ms", 5, [](Body& b) { b.bit.bitPeriodMs = 10; },
       [](const Body& b) {
         // Reachable periods are powers of two in clock cycles, and the nearest one is taken. For
         // 10 ms that is 8192 cycles, since 16384 is further off; for 1000 ms it is 1048576
         // cycles, which lies above the request.
         EXPECT_EQ(b.bit.bitPrescalerSelect, 2);
         EXPECT_EQ(b.bit.bitIntervalSelect, 5);
         EXPECT_EQ(Fmt("%.6lf", b.bit.bitPeriodMs), "8.192000");
       }},
      {"BIT 1000 ms", 5, [](Body& b) { b.bit.bitPeriodMs = 1000; },
       [](const Body& b) { EXPECT_EQ(Fmt("%.6lf", b.bit.bitPeriodMs), "1048.576000"); }},
      {"interval timer, clock 0, 1 ms", 5, [](Body& b) { b.interval.intervalPeriodMs = 1; },
       [](const Body& b) {
         // 32 counts in 1 ms mean a 32 kHz count rate, and the count is stored as 31.
         EXPECT_EQ(b.interval.intervalPrescalerIndex, 6);
         EXPECT_EQ(b.interval.intervalPeriodCount, 31);
         EXPECT_EQ(Fmt("%.6lf", b.interval.intervalPeriodMs), "1.000000");
       }},
      {"LCD defaults", 5, [](Body&) {}, [](const Body& b) { EXPECT_DOUBLE_EQ(b.lcdFrameFreq, 16.0); }},
      {"LCD fx/256, divider 32, duty 1/2 at 8 MHz", 8,
       [](Body& b) {
         // 8 MHz / 256 = 31250 Hz, / 32 = 976.5625 Hz, and / 2 for the duty gives 488.28125 Hz.
         b.wt.clock = 2;
         b.lcdClockDivider = 3;
         b.lcdDutyBias = 6;
       },
       [](const Body& b) { EXPECT_DOUBLE_EQ(b.lcdFrameFreq, 488.28125); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one device, so without this reset the settings of one case would leak into
    // the next.
    d().InitDefaults();
    d().settings.clock.intRcFreqIndex = c.clockIndex;
    c.set(d().settings);
    d().UpdatePropertyValues(nullptr);
    c.check(d().settings);
    // A second refresh finds the same register values.
    const lcddrv::TimerBlock first = d().settings.tmr;
    d().UpdatePropertyValues(nullptr);
    for (int n = 0; n < 4; ++n) {
      EXPECT_EQ(d().settings.tmr.timers[n].count, first.timers[n].count) << n;
      EXPECT_EQ(d().settings.tmr.timers[n].dutyCount, first.timers[n].dutyCount) << n;
      EXPECT_EQ(d().settings.tmr.timers[n].clockSelect, first.timers[n].clockSelect) << n;
    }
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Lumbra04Test, PortsClockAndSystemBlocks) {
  f.Load();
  // With nothing configured, the clock, port and LCD functions are still generated.
  EXPECT_EQ(Functions(), (Lines{"void LCD_init()", "void clock_init()", "void port_init()"}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.0MHz)"), C("Nothing to do for the default clock")}));
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
                   L("LCDCRL = 0x00;", "LCD control Low"), L("LCDCCR = 0x00;", "LCD Contrast control"),
                   L("LCDBLCR = 0x00;", "LCD Back light control")}));
  EXPECT_TRUE(Has("void port_init()", L("P5FSR = 0x00;", "P56~50")));
  EXPECT_FALSE(Has("void port_init()", L("P6IO = 0xFF;", "direction")));
  // These lines must appear together and in this order, so the block is searched as a sequence
  // rather than line by line.
  const Lines p4 = {L("P4FSRH = 0x00;", "P44~43"), S("// Enable following line if you use VREG, SXin, SXout"),
                    S("//P4FSRH |= 0x80;"), L("P4FSRL = 0x00;", "P42~40")};
  Lines port = f.Body("void port_init()");
  EXPECT_NE(std::search(port.begin(), port.end(), p4.begin(), p4.end()), port.end());

  d().settings.clock.intRcFreqIndex = 8;
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (8.0MHz)"), L("OSCCR = 0x20;", "Set Int. OSC")}));
  d().settings.clock.intRcFreqIndex = 3;
  f.Refresh();
  EXPECT_TRUE(Has("void clock_init()", L("LIFSR = 0x03;", "Set divider")));
  d().settings.clock.clockSource = 1;
  f.Refresh();
  // The order matters to the chip: both oscillators run, the loop waits for the crystal to settle,
  // then the clock is switched, and the internal oscillator stops last. Stopping it or switching
  // sooner would leave the CPU without a stable clock.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock (8.000000MHz)"), L("OSCCR = 0x0A;", "Enable int. 1MHz and Xin"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "Xin stabilizing time"), L("SCCR = 0x01;", "Change to Xin"),
                   L("OSCCR |= 0x04;", "Disable Int. OSC")}));
  // No pin has been given the Xin function, so the external clock setting alone raises the
  // warning.
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  d().settings.clock.clockSource = 0;

  // P31: input, pull-up, debounce.
  pinStruct* p31 = d().GetPin(d().FindPinByName("P31"));
  p31->direction = 0;
  p31->pullUp = true;
  p31->debounce = true;
  f.Refresh();
  // P31 is bit 1. A cleared direction bit means input, hence 0xFD, while pull-up and debounce each
  // set that bit, hence 0x02.
  EXPECT_TRUE(Has("void port_init()", L("P3IO = 0xFD;", "direction")));
  EXPECT_TRUE(Has("void port_init()", L("P3PU = 0x02;", "pullup")));
  EXPECT_TRUE(Has("void port_init()", L("P3DB = 0x02;", "debounce : P37~30")));
  EXPECT_TRUE(Has("void port_init()", L("P4DB = 0x00;", "debounce : P41 ~ 40")));

  struct Fsr {
    std::vector<const char*> functions;
    std::string line;
  };
  // Each case names the functions to select and the one port line they must produce. Functions in
  // one register combine: T30 and EC2 together give 0x11.
  const Fsr fsrs[] = {
      {{"SEG5"}, L("P0FSR = 0x20;", "P07~00")},
      {{"COM7"}, L("P0FSR = 0x20;", "P07~00")},
      {{"LCDBL1"}, L("P3FSRH = 0xC0;", "P37~34")},
      {{"Vo1", "SEG24"}, L("P3FSRL = 0x81;", "P33~30")},
      {{"T20"}, L("P4FSRL = 0x04;", "P42~40")},
      {{"T2o"}, L("P4FSRL = 0x04;", "P42~40")},
      {{"T30", "EC2"}, L("P4FSRL = 0x11;", "P42~40")},
      {{"T3o"}, L("P4FSRL = 0x01;", "P42~40")},
      {{"Xin", "Xout"}, L("P4FSRL = 0x0F;", "P42~40")},
      {{"AN4"}, L("P4FSRH = 0x02;", "P44~43")},
      {{"VLC0", "COM1"}, L("P5FSR = 0x41;", "P56~50")},
  };
  for (const Fsr& c : fsrs) {
    // Clears the previous case's choices, whose bits could otherwise remain in the same register.
    Unselect();
    for (const char* fn : c.functions) Select(fn);
    f.Refresh();
    EXPECT_TRUE(Has("void port_init()", c.line)) << c.line;
  }
  Unselect();

  // The fields are use, interrupt and polarity. Each input has two polarity bits holding the
  // stored index plus one: EINT3 gives 2 << 6 = 0x80, and EINT13 gives 3 << 4 = 0x30. EINT13 has
  // its interrupt off, so it gets no routine, yet it still warns because no pin is selected for
  // it.
  d().settings.ext.extInt[3] = {true, true, 1};
  d().settings.ext.extInt[13] = {true, false, 2};
  d().settings.ext.extInt[10] = {true, true, 2};  // counts as in use, writes nothing
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL1L = 0x80;", "set polarity : Ext.INT.3~0"),
                   L("EIPOL1H = 0x00;", "set polarity : Ext.INT.7~4"),
                   L("EIPOL0 = 0x30;", "set polarity : Ext.INT.13,12"), "", L("IE |= 0x20;", "Enable Ext.INT.0~7")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0_7() interrupt 5"));
  EXPECT_FALSE(HasRoutine("void INT_Ext13() interrupt 3"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT13'"));

  // The last two values are the reset and indicator levels, where 0 means not used. Indicator
  // level 3 gives 0x10 + (3 - 1) = 0x12. The second flag is the interrupt, and it adds the IE3
  // line in the next case.
  d().settings.bod = {true, false, 0, 3};
  f.Refresh();
  EXPECT_EQ(f.Body("void BOD_init()"), (Lines{C("initialize BOD (Brown out detector)"),
                                              L("LVRCR = 0x81;", "Set LVR level"), L("LVICR = 0x12;", "Set LVI level")}));
  d().settings.bod = {false, true, 4, 1};
  f.Refresh();
  EXPECT_TRUE(Has("void BOD_init()", L("LVRCR = 0x06;", "Set LVR level")));
  EXPECT_TRUE(Has("void BOD_init()", L("LVICR = 0x10;", "Set LVI level")));
  EXPECT_TRUE(Has("void BOD_init()", L("IE3 |= 0x02;", "Enable LVI interrupt")));

  d().settings.adc = {.use = true, .interrupt = false, .align = true, .sampling = 2};
  f.Refresh();
  EXPECT_TRUE(Has("void ADC_init()", L("ADCCRL = 0x80;", "setting")));
  EXPECT_TRUE(Has("void ADC_init()", L("ADCCRH = 0x06;", "trigger source, alignment, frequency")));
  // The shift in ADC_read() is absent when the align setting is on.
  EXPECT_FALSE(Has("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));

  d().settings.lcdDisplay = true;
  d().settings.lcdBias = 2;
  d().settings.lcdBackLight0 = 1;
  d().settings.lcdBackLight1 = 2;
  f.Refresh();
  EXPECT_TRUE(Has("void LCD_init()", L("LCDCRH = 0x05;", "LCD control High")));
  // The two back-light indexes share one register: 1 | (2 << 2) = 0x09.
  EXPECT_TRUE(Has("void LCD_init()", L("LCDBLCR = 0x09;", "LCD Back light control")));
}

TEST_F(Lumbra04Test, TimersAndWatchTimers) {
  f.Load();
  // Refers to the live settings, so it stays usable after the reload further down, and each change
  // takes effect at the next refresh.
  auto& t = d().settings.tmr.timers;
  t[0].use = true;
  t[0].interrupt = true;
  f.Refresh();
  // The counter is enabled last, after its period and interrupt are set. Interrupts are grouped
  // six to an IE register, so number 13 is bit 1 of IE2 (2 * 6 + 1), hence 0x02.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0x05;", "timer setting"),
                   L("T0DR = 0x7C;", "period count"), L("IE2 |= 0x02;", "Enable Timer0 match interrupt"),
                   L("T0CR |= 0x80;", "enable counter 0")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 13"));

  t[1].use = true;
  t[1].function = 2;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", L("T1DRL = 0xF9;", "1st period count")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1DRH = 0xF9;", "2nd period count")));
  EXPECT_TRUE(Has("void Timer1_init()", L("CARCR = 0x01;", "set PWM")));
  EXPECT_TRUE(Has("void Timer1_init()", L("T1CR = 0x96;", "timer setting")));
  EXPECT_FALSE(Has("void Timer1_init()", L("CARCR |= 0x02;", "PWM repeat mode")));
  // The repeat choice is kept on the device itself, not in the timer settings, and the grid item
  // "One Shot/Repeat" writes the same element.
  d().pwmMode[1] = 1;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer1_init()", L("CARCR |= 0x02;", "PWM repeat mode")));
  // Function 1 from the file is a timer.
  WriteWorkFile("TMR1 1 0 0 0 1 1.000000 0 1 50.000000\n");
  f.Load();
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("8bit timer, period = 1.000000mS"), L("T1DRH = 0xF9;", "period count"),
                   L("T1CR = 0x8A;", "timer setting"), L("T1CR |= 0x01;", "clear counter")}));

  t[2].use = true;
  t[2].extInput = true;
  t[2].tdr = 0x1234;
  f.Refresh();
  // With the external input the TDR value is written as given instead of a searched count: 0x1234
  // splits into 0x12 and 0x34.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{C("initialize Timer2"), C("16bit timer, use external input EC2"),
                   L("T2CRH = 0x00;", "timer setting High"), L("T2CRL = 0xE0;", "timer setting Low"),
                   L("//T2CRL |= 0x02;", "select ext. rising edge"), L("T2ADRH = 0x12;", "period count High"),
                   L("T2ADRL = 0x34;", "period count Low"), L("T2CRH |= 0x80;", "enable counter 2")}));
  t[2].function = 1;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer2_init()", L("//T2CRH |= 0x08;", "if input is Vo2, not EINT12")));
  EXPECT_FALSE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));
  t[2].function = 2;
  t[2].polarityHigh = false;
  f.Refresh();
  // The top three bits of T2CRL go from 7 in 0xE0, the external input, to 6 here, although
  // extInput is still set above.
  EXPECT_TRUE(Has("void Timer2_init()", L("T2CRL = 0xC4;", "PWM setting Low")));

  t[3].use = true;
  t[3].extInput = true;
  // Timer1 was reloaded with a 1 ms period, so 100 of its matches make up the 100 ms reported
  // here.
  t[3].periodMs = 100;
  f.Refresh();
  EXPECT_TRUE(Has("void Timer3_init()", C("16bit timer, period = 100.000000mS use Timer1 match")));
  EXPECT_TRUE(Has("void Timer3_init()", L("T3CRL = 0xE0;", "timer setting Low")));
  EXPECT_TRUE(Has("void Timer3_init()", L("T3CRH |= 0x80;", "enable counter")));

  d().settings.interval.intervalUse = true;
  f.Refresh();
  // ITDRL is written twice, first with control bits (prescaler index 6 << 5 = 0xC0) and later with
  // the low count 0x1F. Swapping the lines would leave the wrong value in place.
  EXPECT_EQ(f.Body("void Timer_Interval_init()"),
            (Lines{C("initialize interval Timer"), C("16bit interval timer, period = 1.000000mS"),
                   L("ITDRL = 0xC0;", "set control SFR"), L("ITDRH = 0x00;", "period count High"),
                   L("ITDRL = 0x1F;", "period count Low"), L("ITCRH = 0x81;", "enable/clear counter")}));

  d().settings.wdt.wdtUse = true;
  // Reset and interrupt are alternatives: with reset on, no interrupt is enabled, and with it off
  // the IE3 line and the routine appear. Number 21 is bit 3 of IE3 (3 * 6 + 3), hence 0x08.
  d().settings.wdt.wdtReset = true;
  f.Refresh();
  EXPECT_TRUE(Has("void WDT_init()", L("WDTCR = 0xC0;", "setting")));
  EXPECT_FALSE(Has("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")));
  d().settings.wdt.wdtReset = false;
  f.Refresh();
  EXPECT_TRUE(Has("void WDT_init()", L("WDTCR = 0x80;", "setting")));
  EXPECT_TRUE(Has("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 21"));

  d().settings.wt.use = true;
  d().settings.wt.period = 2;
  d().settings.wt.clock = 1;
  d().settings.wt.count = 0x7F;
  f.Refresh();
  // The count uses the low seven bits of WTDR and the top bit clears the timer, so the second
  // write repeats 0x7F with 0x80 added.
  EXPECT_EQ(f.Body("void WT_init()"), (Lines{C("initialize Watch timer"), L("WTCR = 0xA8;", "setting"),
                                             L("WTDR = 0x7F;", "set duty"), L("WTDR = 0xFF;", "clear WT")}));

  // With all timers configured, a further refresh must leave the code unchanged, and a reload must
  // give back the same saved text and code.
  const std::string code = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), code);
  const std::string saved = f.SavedText();
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), code);
}

}  // namespace
