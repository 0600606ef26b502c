/*
 * Drives one device through a fixture and compares its saved records, property tree, register
 * searches and generated C code with literal expectations. A test changes state by loading a work
 * file, editing a property, selecting a pin function or writing straight into the settings. A
 * refresh then runs the searches, which write the achieved values back into the same settings, and
 * rebuilds the warnings and the code sections that the helpers read. Direct changes to settings or
 * pins therefore need a refresh before any output is checked. The clock is 12 MHz unless a test
 * changes it, and the worked numbers rest on that.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/kestan_lumbra/Lumbra01.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Pads the statement to 16 columns and puts a tab on both sides, so expected lines match the
// generated ones character for character. A longer statement is not cut; it only pushes the
// comment to the right.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Lists the direct children only, in grid order. Hidden and disabled items are included, so a
// changed list means that items were added, removed or moved, not just shown or hidden.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Lumbra01Test : public ::testing::Test {
 protected:
  Lumbra01Test() : f(CreateDevice("Lumbra01.h"), "Lumbra01", "SOP", SampleLibraryPins("dev_Lumbra01", "Lumbra01")) {
    f.dev().headerName = "Lumbra01.h";
  }
  // The cast is unchecked. It relies on CreateDevice returning a CDev_Lumbra01 for the header name
  // given in the constructor.
  CDev_Lumbra01& d() { return static_cast<CDev_Lumbra01&>(f.dev()); }
  lumbra::RemoteSettings& s() { return d().settings; }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a test loads it. Earlier content is replaced.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Selects the alternative of the pin whose name equals the given function, trying indexes 0 to
  // 9. It changes the pin only, so the caller has to refresh before looking at warnings or code. A
  // failed ASSERT leaves this helper but not the calling test, and when no index matches, the
  // selection stays as it was.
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
  // Looks for one complete line in the body of a generated function, tabs and padding included.
  // Use it where the position of the line does not matter; tests that care about order compare the
  // whole body.
  bool Has(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Reads the shared section table, so the answer reflects the code generated last.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Reduces the peripheral section to its distinct function names. The sort is needed because
  // unique drops only neighbouring duplicates, and it also means that expected lists must be
  // written in alphabetical order.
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

TEST_F(Lumbra01Test, SavedRecordsOfANewDeviceInOrder) {
  Lines lines = SplitLines(f.SavedText());
  Lines own;
  bool seen = false;
  for (const std::string& l : lines) {
    // Records ahead of the first BIT line are skipped; from there to the end of the file every
    // line has to match.
    if (l.rfind("BIT ", 0) == 0) seen = true;
    if (seen) own.push_back(l);
  }
  Lines expected = {"BIT 0 0 0.000000", "Bod 1 0 "};
  for (int n = 0; n < 6; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0 %d", n, n));
  expected.push_back("I2C 0 0 0 1 0 0 50.000000 10000.000000");
  expected.push_back("IRC 0 0 0 0 0 0 0 0 0 0 0 0");
  expected.push_back("KEY 0 0 0");
  // 33.299999 is how 33.3 prints with six decimals once it has been held in single precision.
  expected.push_back("REM 0 0 0 38000.000000 33.299999");
  // Timers 2 and 3 differ from 0 and 1 in the third field, which starts as 1 for them.
  for (int n = 0; n < 4; ++n) expected.push_back(Fmt("TMR%d 0 0 %d 0 0 1.000000 0 0 50.000000", n, n >= 2 ? 1 : 0));
  expected.push_back("UART 0 0 0 0 9600.000000 0 8 1");
  expected.push_back("WDT 0 0 0");
  expected.push_back("WT 0 0 1.000000 1.000000");
  expected.push_back("PCI 0");
  EXPECT_EQ(own, expected);
  // The index in this table is the interrupt number: entry 21, the last of the 22, is the routine
  // generated elsewhere as "interrupt 21".
  EXPECT_EQ(d().vectors.size(), 22u);
  EXPECT_STREQ(d().vectors[21].routineName, "INT_PCI0()");
  EXPECT_STREQ(d().vectors[15].routineName, "INT_Remocon()");
}

// Feeds out-of-range, repeated and unknown records to the loader. Depending on the field, a bad
// value is masked (300 becomes 44), limited (a duty of 150 becomes 100) or replaced by a default
// (trigger pin 20 of INT2 becomes 2). Repeated tags differ too: the first BIT line counts, but the
// last I2C line does.
TEST_F(Lumbra01Test, RecordsReadAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 5 0.0\n"
      "BIT 1 1 2.0\nBIT 0 0 3.0\n"
      "I2C 1 0 1 0 0x10 0 30.0 20000.0\nI2C 1 1 0 0 17 33 40.0 30000.0\n"
      "TMR5 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR1 1 0 0 7 9 2.0 300 1 50.0\n"
      "EXTINT6 1 1 1 1\nEXTINT2 1 1 9 20\n"
      "wt 1 1 2.5 3.5\n"
      "IRC 1 9 0 0 0 0 0 5 2 0 0 99\n"
      "KEY 1 1 131071\nPCI 511\nWDT 1 0 256\nREM 1 0 12 38000.0 150.0\n");
  // Loads without a refresh, so the fields hold what the loader accepted. A search would already
  // have moved 30000 Hz to a frequency that can be reached from 8 MHz.
  ASSERT_TRUE(d().LoadProject());
  EXPECT_EQ(d().clkMode, 1);  // 5 & 3: divide by 1.5
  // The file's 0.0 is raised to the 1 MHz minimum. The system clock below does not use it, because
  // the internal oscillator is selected: 12 MHz / 1.5 = 8 MHz.
  EXPECT_DOUBLE_EQ(d().clkFreq, 1000000.0);
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  EXPECT_TRUE(s().bit.bitUse);  // the first BIT line
  EXPECT_DOUBLE_EQ(s().bit.bitPeriodMs, 2.0);
  EXPECT_TRUE(s().i2c.i2cInterrupt);  // the last I2C line
  EXPECT_EQ(s().i2c.i2cAddress0, 16);  // 17 made even
  EXPECT_EQ(s().i2c.i2cAddress1, 32);
  EXPECT_DOUBLE_EQ(s().i2c.i2cSclFrequency, 30000.0);
  // Only timers 0 to 3 exist. Timer0 is checked to show that the 5 was not folded onto a valid
  // index.
  EXPECT_FALSE(s().timers[0].use);  // TMR5 is ignored
  EXPECT_EQ(s().timers[1].inputSource, 0);
  EXPECT_EQ(s().timers[1].function, 0);
  EXPECT_EQ(s().timers[1].tdr, 300 & 0xFF);
  EXPECT_TRUE(s().timers[1].pwmPolarity);
  EXPECT_FALSE(s().extInts[5].use);  // EXTINT6 is ignored
  EXPECT_EQ(s().extInts[2].detection, 0);
  EXPECT_EQ(s().extInts[2].pin, 2);
  EXPECT_TRUE(s().wt.use);  // lower-case tag
  EXPECT_DOUBLE_EQ(s().wt.irPeriod, 3.5);
  EXPECT_EQ(s().ircInterrupt, 0);
  EXPECT_EQ(s().ircTimer2Edge, 0);
  EXPECT_EQ(s().ircTimer3Edge, 2);
  EXPECT_EQ(s().ircFilterCount, 99 & 0x1F);
  EXPECT_EQ(s().key.highLevels, 0xFFFF);
  EXPECT_EQ(s().pciMask, 0xFF);
  // 256 does not fit the 8-bit count and ends as 1, the same lowest value that typing 00 gives.
  EXPECT_EQ(s().wdt.wdtCount, 1);
  EXPECT_EQ(s().rem.dataCounterInput, 0);
  EXPECT_DOUBLE_EQ(s().rem.carrierDuty, 100.0);
}

TEST_F(Lumbra01Test, SystemClockAndPinFeatures) {
  struct Case {
    bool external;
    double freq;
    int mode;
    double fsys;
  };
  // Modes 0 to 3 divide by 1, 1.5, 2 and 3. In the two internal rows the frequency field holds 8
  // MHz and must have no effect, since the ring oscillator's 12 MHz is divided instead.
  const Case cases[] = {{false, 8e6, 0, 12e6}, {false, 8e6, 1, 8e6}, {true, 9e6, 3, 3e6}, {true, 9e6, 2, 4.5e6}};
  for (const Case& c : cases) {
    d().clkFlag = c.external;
    d().clkFreq = c.freq;
    d().clkMode = c.mode;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.fsys);
  }
  EXPECT_TRUE(d().PinHasFeature(2, PIN_PULLUP));
  EXPECT_TRUE(d().PinHasFeature(2, PIN_OPEN_DRAIN));
  EXPECT_FALSE(d().PinHasFeature(2, PIN_DEBOUNCE));
}

// ---- Property groups and edits --------------------------------------------------------------

TEST_F(Lumbra01Test, GroupsAndItemsInOrder) {
  // Loading builds the grid, so it has to come before any lookup by name.
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "BOD (Brown out detector)",
                        "Ext. interrupt", "I2C interface", "IR capture", "Key scan", "REMOCON", "Timer/Capture/PWM",
                        "UART interface", "Watch-dog timer", "Watch timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (Lines{"Clock source", "Ext. Freq. (MHz)", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "12.000000");
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT4"})), (Lines{"Use or not", "Interrupt", "Detection", "Trigger port"}));
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT4", "Trigger port"})->GetValue(), "P04");
  EXPECT_EQ(g("I2C interface"), (Lines{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                       "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)",
                                       "SDA hold time"}));
  EXPECT_EQ(g("IR capture"), (Lines{"Use or not", "Interrupt", "SENSOR polarity", "Capture mode", "Phase (edge)",
                                    "Timer2 IR input", "Timer2 edge", "Timer3 IR input", "Timer3 edge", "IR AMP",
                                    "IRRX input", "Filter count"}));
  // The leading space belongs to the option text. An edit has to pass exactly the same string to
  // select it.
  EXPECT_EQ(f.Item({"IR capture", "SENSOR polarity"})->GetOptions(), (Lines{"inverted", " Not inverted"}));
  // All sixteen key items are in the tree whatever the pins are set to; the pin selection changes
  // only their visibility.
  Lines keys = {"Interrupt", "Trigger condition"};
  for (int n = 0; n < 16; ++n) keys.push_back(Fmt("KS%d trigger", n));
  EXPECT_EQ(g("Key scan"), keys);
  EXPECT_EQ(g("REMOCON"),
            (Lines{"Use or not", "Interrupt", "Carrier (kHz)", "Carrier H duty (%)", "Data counter input"}));
  // The timers do not share one layout: Timer0 alone has a bit count here, Timer1 has the PWM
  // items, and Timer2 has neither. Going through the parent of a known item gives the whole timer
  // node.
  EXPECT_EQ(Names(TimerItem(0, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)"}));
  EXPECT_EQ(Names(TimerItem(1, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
                   "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(Names(TimerItem(2, "Use or not")->GetParent()),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)"}));
  EXPECT_EQ(TimerItem(3, "input source")->GetOptions(), (Lines{"Clock", "External", "Carrier"}));
  EXPECT_EQ(g("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate",
                                        "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Clock"})->GetOptions(), (Lines{"BIT OV", "WDTRC / 16384"}));
  EXPECT_EQ(g("Watch timer"), (Lines{"Use or not", "Interrupt", "WT Period (ms)", "WT Frequency (Hz)",
                                     "IR Period (ms)", "IR Frequency (Hz)"}));
  // "Pin change INT." on port 0 pins only.
  EXPECT_NE(f.grid().FindPath({"I/O ports", "P0 :", Fmt("#%-3d : %s", 4, "P02/KS2"), "Pin change INT."}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P1 :", Fmt("#%-3d : %s", 10, "P10/KS8/T0"), "Pin change INT."}),
            nullptr);
}

// Builds its own four-pin device instead of using the fixture class. MoSi alone is not enough for
// the UART group. Setting the use flag behind the grid's back then shows that the code generator
// checks the pins too, as a work file could also carry that flag.
TEST(Lumbra01Groups, NoUartGroupWithoutMiSo) {
  DeviceFixture f(CreateDevice("Lumbra01.h"), "Lumbra01", "SOP", {"VDD", "P00", "P01/MoSi", "VSS"});
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  static_cast<CDev_Lumbra01&>(f.dev()).settings.uart.use = true;
  f.Refresh();
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
}

TEST_F(Lumbra01Test, Edits) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  EXPECT_DOUBLE_EQ(d().clkFreq, 1000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(d().clkFreq, 12000000.0);
  // Text that is not a number keeps the former value. Had it been read as 0, the lower limit would
  // have given 1 MHz instead of 12.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "x");
  EXPECT_DOUBLE_EQ(d().clkFreq, 12000000.0);
  f.Edit({"System clock", "Clock source"}, "12MHz Ring OSC");
  // Addresses are typed in hexadecimal and lose bit 0, so FF becomes 0xFE.
  f.Edit({"I2C interface", "Address 0 (even only)"}, "FF");
  EXPECT_EQ(s().i2c.i2cAddress0, 0xFE);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "00");
  EXPECT_EQ(s().wdt.wdtCount, 1);
  // The filter count is five bits wide: 0x3F & 0x1F = 0x1F, and the item then shows the reduced
  // value.
  f.Edit({"IR capture", "Filter count"}, "3F");
  EXPECT_EQ(s().ircFilterCount, 0x1F);
  EXPECT_EQ(f.Item({"IR capture", "Filter count"})->GetValue(), "0x1F");
  f.Edit({"IR capture", "SENSOR polarity"}, " Not inverted");
  EXPECT_TRUE(s().ircNotInverted);

  // Typing 0 into a period or a frequency: the stand-in, then the search's bound.
  SetFrameHooks({[] {}, {}, {}});
  CGridProperty* period = TimerItem(2, "Period (ms)");
  period->SetValue("0");
  d().OnPropertyChanged(period);
  EXPECT_DOUBLE_EQ(s().timers[2].period, 1e-8);
  CGridProperty* freq = TimerItem(3, "Frequency (Hz)");
  freq->SetValue("0");
  d().OnPropertyChanged(freq);
  EXPECT_DOUBLE_EQ(s().timers[3].period, 1e11);
  // The hooks have to be cleared again before the refresh, which now pulls both periods into
  // range: 4 clocks at the short end and 256 x 65536 = 16777216 clocks, about 1398 ms, at the long
  // end.
  SetFrameHooks({});
  f.Refresh();
  EXPECT_DOUBLE_EQ(s().timers[2].period, 4 / 12e6 * 1000);
  EXPECT_DOUBLE_EQ(s().timers[3].period, 16777216 / 12e6 * 1000);

  // PWM cannot count Timer0's input. Choosing it puts the source back to Clock in both the setting
  // and the item, then locks the item.
  Timer(1, "input source", "Timer0 input");
  Timer(1, "Function", "PWM");
  EXPECT_EQ(s().timers[1].inputSource, 0);
  EXPECT_EQ(TimerItem(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(1, "input source")->IsEnabled());

  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  // A 16-bit Timer0 takes Timer1 as its upper half, so Timer1 is switched off and its items are
  // locked. Going back to 8 bits unlocks them.
  Timer(0, "bit count", "16bit");
  EXPECT_FALSE(s().timers[1].use);
  EXPECT_EQ(TimerItem(1, "Use or not")->GetValue(), "Not use");
  EXPECT_FALSE(TimerItem(1, "Period (ms)")->IsEnabled());
  Timer(0, "bit count", "8bit");
  EXPECT_TRUE(TimerItem(1, "Period (ms)")->IsEnabled());

  // A key's trigger item appears only while some pin is set to that key. The key number is the bit
  // number in highLevels, so KS5 gives 0x20.
  EXPECT_FALSE(f.Item({"Key scan", "KS5 trigger"})->IsVisible());
  Select("KS5");
  f.Refresh();
  EXPECT_TRUE(f.Item({"Key scan", "KS5 trigger"})->IsVisible());
  f.Edit({"Key scan", "KS5 trigger"}, "High");
  EXPECT_EQ(s().key.highLevels, 0x20);

  // Pin 5 carries P03, and the mask is indexed by port bit rather than by package pin: bit 3 is
  // 0x08.
  f.Edit({"I/O ports", "P0 :", Fmt("#%-3d : %s", 5, "P03/KS3"), "Pin change INT."}, "Enable");
  EXPECT_EQ(s().pciMask, 0x08);
  CGridProperty* comment = f.Item({"I/O ports", "P0 :", Fmt("#%-3d : %s", 5, "P03/KS3"), "Comment"});
  f.Edit(comment, "key");
  // An empty comment is not accepted as an edit, so the earlier text stays.
  f.Edit(comment, "");
  EXPECT_STREQ(d().GetPin(5)->comment, "key");
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Lumbra01Test, SearchTable) {
  f.Load();
  // BIT: 0 raised to 32/fsys: prescaler 16, interval 2.
  EXPECT_EQ(s().bit.bitPrescalerSelect, 0);
  // 32 clocks at 12 MHz are 0.002667 ms, the shortest interval on offer.
  EXPECT_EQ(s().bit.bitIntervalSelect, 0);
  EXPECT_EQ(Fmt("%.6lf", s().bit.bitPeriodMs), "0.002667");
  // Timer2, 1 ms at 12 MHz: prescalers 1, 2, 4, 8 and 16 are exact; 16 wins.
  EXPECT_EQ(s().timers[2].prescaler, 4);
  // 12000 clocks / 16 = 750 counts, and the register holds one less. The other count registers in
  // these tables follow the same rule.
  EXPECT_EQ(s().timers[2].count, 749);
  // The default carrier: divider 4 x 79 and 2 x 158 tie; divider 2 wins.
  EXPECT_EQ(s().rem.carrierDivider, 1);
  EXPECT_EQ(Fmt("%.6lf", s().rem.carrierFreq), "37974.683544");
  // The period is 158 counts. 33.3 % of it is 52.6, rounded to 53, which leaves 105 low and a true
  // duty of 53 / 158 = 33.544304 %.
  EXPECT_EQ(s().rem.carrierHighCount, 53);
  EXPECT_EQ(s().rem.carrierLowCount, 105);
  EXPECT_EQ(Fmt("%.6lf", s().rem.carrierDuty), "33.544304");
  // The default SCL: 10 kHz, 50 %: n = 299, 150/149 counts, 50.25 %.
  EXPECT_EQ(s().i2c.i2cHighCount, 150);
  EXPECT_EQ(s().i2c.i2cLowCount, 149);
  EXPECT_DOUBLE_EQ(s().i2c.i2cHighDuty, 50.25);
  // Watch timer and IR time base at 1 ms.
  EXPECT_EQ(s().wt.wtPrescaler, 0);
  EXPECT_EQ(s().wt.wtCount, 374);
  EXPECT_EQ(s().wt.irPrescaler, 3);
  EXPECT_EQ(s().wt.irCount, 2999);

  struct Scl {
    double hz, duty;
    int high, low;
    double shown;
  };
  // High and low counts add up to n, and the duty shown is (4 x high + 3) x 100 / (4n + 4). In the
  // second row n is 299 but the low count stops at 255, so the high count cannot go below 44. In
  // the third, 10 % would need 2.25 counts and gets 3, which is 15 / 120 = 12.5 %.
  const Scl scl[] = {
      {100000.0, 0.0, 0, 29, 2.5},  // 300 / (4n + 4) with n = 29
      {10000.0, 0.0, 44, 255, 1.0 * (4 * 44 + 3) * 100 / 1200},
      {100000.0, 10.0, 3, 26, 12.5},  // rounded up once, then kept
      {1e9, 50.0, 0, 0, 75.0},        // lowered to fsys/4: n = 0
  };
  for (const Scl& c : scl) {
    s().i2c.i2cSclFrequency = c.hz;
    s().i2c.i2cHighDuty = c.duty;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(s().i2c.i2cHighCount, c.high) << c.hz << " " << c.duty;
    EXPECT_EQ(s().i2c.i2cLowCount, c.low) << c.hz << " " << c.duty;
    EXPECT_DOUBLE_EQ(s().i2c.i2cHighDuty, c.shown) << c.hz << " " << c.duty;
    // The first refresh stored the achieved frequency and duty as the new request. The second has
    // to land on the same counts, or the values would creep with each refresh.
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(s().i2c.i2cHighCount, c.high) << "second refresh";
    EXPECT_DOUBLE_EQ(s().i2c.i2cHighDuty, c.shown);
  }

  // A carrier over fsys: n = 1, divider 1, all high.
  s().rem.carrierFreq = 50e6;
  d().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s().rem.carrierDivider, 0);
  EXPECT_EQ(s().rem.carrierHighCount, 1);
  EXPECT_EQ(s().rem.carrierLowCount, 0);
  EXPECT_DOUBLE_EQ(s().rem.carrierDuty, 100.0);

  // A Timer1 PWM period of fewer than five counts keeps duty count 3.
  s().timers[1].function = 2;
  s().timers[1].period = 1e-9;
  d().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s().timers[1].count, 3);
  EXPECT_EQ(s().timers[1].dutyCount, 3);

  // 8 MHz (12 MHz / 1.5), 9600 baud: double v = 103 and normal v = 51 tie; normal wins.
  d().clkMode = 1;
  d().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s().uart.doubleSpeed, 0);
  EXPECT_EQ(s().uart.baudValue, 51);
  EXPECT_EQ(Fmt("%.6lf", s().uart.baud), "9615.384615");
}

TEST_F(Lumbra01Test, TimerSearchTable) {
  struct Case {
    int timer, function, input;
    bool bits16;
    double periodMs;
    int prescaler, count;
    double achievedMs;
  };
  // The prescaler column is an index, and its meaning depends on the timer: index 2 stands for 16
  // on Timer0 and Timer1, but index 4 does on Timer2. Counts are one less than the number of
  // clocks after the prescaler.
  const Case cases[] = {
      {0, 0, 0, false, 1.0, 4, 46, 12032 / 12e3},  // 64 x 188 and 256 x 47 are 32 clocks over: 256 wins
      {0, 0, 0, true, 1.0, 2, 749, 1.0},            // prescalers 2, 4 and 16 exact: 16 wins
      {0, 0, 0, false, 1e9, 6, 255, 4096 * 256 / 12e3},
      {0, 0, 0, false, 0.0, 0, 3, 8 / 12e3},        // 0 becomes 0.0001 ms, raised to 8/fsys
      {1, 0, 0, false, 0.1, 2, 74, 0.1},            // 1 x 1200 and 2 x 600 are too long: 16 x 75
      {1, 2, 0, false, 1.0, 0, 0, 0.0},             // filled below
      {2, 1, 0, false, 1000.0, 6, 46874, 1000.0},
      {3, 2, 0, false, 1.0, 0, 11999, 1.0},         // PWM tries 256 down to 1: 1 wins
  };
  for (const Case& c : cases) {
    if (c.timer == 1 && c.function == 2) continue;
    SCOPED_TRACE(Fmt("Timer%d function %d %g ms", c.timer, c.function, c.periodMs));
    lumbra::TimerSetting& t = s().timers[c.timer];
    // Starts each case from default settings, so that nothing an earlier row left in the same
    // timer can influence the search.
    t = lumbra::TimerSetting{};
    t.function = c.function;
    t.inputSource = c.input;
    t.sixteenBit = c.bits16;
    t.period = c.periodMs;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
    EXPECT_NEAR(t.period, c.achievedMs, 1e-9);
    // A second search starts from the achieved period instead of the requested one and has to
    // choose the same pair again.
    const int p = t.prescaler, n = t.count;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(t.prescaler, p);
    EXPECT_EQ(t.count, n);
  }
  // Timer1 counting Timer0's clock: Timer0's prescaler, counts 4..256.
  s().timers[0] = lumbra::TimerSetting{};
  // Timer1's result depends on Timer0's, so Timer0 must have a period whose prescaler is known. 2
  // ms is 24000 clocks, and 24000 / 256 = 93.75 rounds to 94 counts.
  s().timers[0].period = 1.0;  // prescaler 256 (index 4)
  s().timers[1] = lumbra::TimerSetting{};
  s().timers[1].inputSource = 1;
  s().timers[1].period = 2.0;
  d().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s().timers[1].prescaler, 3);
  EXPECT_EQ(s().timers[1].count, 93);  // 256 x 94 = 24064 clocks
  // Once Timer0 is no longer fed by the clock, no period can be worked out for Timer1, and the
  // typed register value is used as the count.
  s().timers[0].inputSource = 1;
  s().timers[1].tdr = 0x42;
  d().UpdatePropertyValues(nullptr);
  EXPECT_EQ(s().timers[1].count, 0x42);
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Lumbra01Test, DefaultsAndTheBrownOutDetector) {
  f.Load();
  // A new project generates only these three functions; the brown-out detector is there because it
  // is in use by default.
  EXPECT_EQ(Functions(), (Lines{"void BOD_init()", "void clock_init()", "void port_init()"}));
  EXPECT_EQ(f.Body("void BOD_init()"),
            (Lines{C("initialize BOD (Brown out detector)"), C("BODR bit2~1 = BODout selection"),
                   C("- default is 00 (BODout1)"), L("BODR = 0x01;", "setting")}));
  EXPECT_FALSE(HasRoutine("void INT_BOD() interrupt 7"));
  // The mask 0x9f clears bits 5 and 6, which hold the divider mode, and keeps the rest of the
  // register. Mode 0 writes 0x00, and mode 2 in the external clock test writes 0x40.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("initialize operation clock"), C("12MHz ring OSC."), C("Divided clock (12.000000MHz)"),
                   L("SCCR = (SCCR & 0x9f) | 0x00;", "set clock divider")}));
  Lines port = f.Body("void port_init()");
  Lines tail(port.end() - 5, port.end());
  EXPECT_EQ(tail, (Lines{"", C("Set port functions"), L("//PMISC0   = 0x??;", "USART port, REMOUT TR"),
                         L("//PMISC2   = 0x??;", "IR AMP pullup R"),
                         L("//PMISC3   = 0x??;", "I2C port drive strength")}));
  EXPECT_TRUE(std::find(port.begin(), port.end(), L("P2IO = 0xFF;", "direction")) != port.end());

  f.Edit({"BOD (Brown out detector)", "Use or not"}, "Not use");
  EXPECT_TRUE(Has("void BOD_init()", L("BODR = 0x00;", "setting")));
  // The detector is still set to "Not use" at this point, so the enable line and the routine
  // follow the Interrupt setting alone.
  f.Edit({"BOD (Brown out detector)", "Interrupt"}, "Enable");
  EXPECT_TRUE(Has("void BOD_init()", L("IE1 |= 0x02;", "Enable BIT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BOD() interrupt 7"));
}

TEST_F(Lumbra01Test, ClockCode) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Divider"}, "1/2");
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  Lines body = f.Body("void clock_init()");
  // Must be an ASSERT, because the checks below index up to element 18.
  ASSERT_EQ(body.size(), 19u);
  EXPECT_EQ(body[1], C("Ext. clock (8.000000MHz)"));
  EXPECT_EQ(body[2], C("Divided clock (4.000000MHz)"));
  EXPECT_EQ(body[3], S("cli();"));
  EXPECT_EQ(body[8], L("SCCR = (SCCR & 0x9f) | 0x40;", "set clock divider"));
  EXPECT_EQ(body[11], S("_nop_();"));
  EXPECT_EQ(body[18], L("IE3 &= ~0x01;", "Disable BIT interrupt"));
  // The basic interval timer is not in use here. Its routine is generated because the switch to
  // the external clock works with the BIT interrupt, which the last line of the body disables
  // again.
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 18"));

  f.Edit({"System clock", "Clock source"}, "12MHz Ring OSC");
  Select("Xin");
  f.Refresh();
  // The pin check works in both directions: on the internal oscillator, a pin left as Xin is
  // reported. Comparing the full list also proves that the two earlier warnings are gone.
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Do not select pin function as Xin"}));
}

TEST_F(Lumbra01Test, ExternalInterruptCode) {
  f.Load();
  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "INT2", "Interrupt"}, "Enable");
  // INT2 uses two bits in EIEDGE0, so an edge setting gives 3 << 4 = 0x30. In the polarity, flag
  // and enable registers it has the single bit 2, 0x04.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPS2 = 0x02;", "INT.2 = P02"), "",
                   L("EIEDGE0 = 0x30;", "INT.3~0 : level / edge"), L("EIEDGE1 = 0x00;", "INT.5~4 : level / edge"),
                   L("EIPOLA = 0x04;", "polarity"), L("EIFLAG = 0x00;", "clear all flags"),
                   L("IE |= 0x04;", "INT. 5,4,3,2,1,0"), L("EIENAB = 0x04;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext2() interrupt 2"));
  f.Edit({"Ext. interrupt", "INT5", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT5", "Trigger port"}, "P15");
  f.Edit({"Ext. interrupt", "INT5", "Detection"}, "level LOW");
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPS5 = 0x0B;", "INT.5 = P15")));
  // Falling edge and low level both set the polarity bit: 0x04 for INT2 plus 0x20 for INT5.
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPOLA = 0x24;", "polarity")));
}

TEST_F(Lumbra01Test, TimerCode) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  Timer(0, "input source", "External");
  Timer(0, "TDR (CDR)", "1234");
  // An external input has no known period, so the typed hexadecimal TDR is used directly. In
  // 16-bit mode its high byte goes into Timer1's data register, which is why T1CR and T1DR are
  // written from Timer0's function.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("16bit timer, use external input EC0"),
                   L("T0CR = 0x9E;", "timer setting"), L("T1CR = 0x4C;", "16bit"), L("T1DR = 0x12;", "period count High"),
                   L("T0DR = 0x34;", "period count Low"), L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));

  Timer(0, "Use or not", "Not use");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "Period (ms)", "1");
  EXPECT_TRUE(HasWarning("PWM1 : Select pin function as T1"));
  Lines t1 = f.Body("void Timer1_init()");
  ASSERT_GE(t1.size(), 7u);
  EXPECT_EQ(t1[1], C("10bit PWM, period = 1.000000mS ( 1000.000000Hz )"));
  EXPECT_EQ(t1[3], L("T1CR = 0x2A;", "PWM setting"));  // divider 16 (index 2), 750 counts
  // The 10-bit period 749 is 0x2ED and the duty count 374 is 0x176. Their top two bits share this
  // register: 2 << 2 for the period and 1 for the duty make 0x09, and the low bytes follow in the
  // next two lines.
  EXPECT_EQ(t1[4], L("PWM1HR = 0x09;", "period & duty High"));
  EXPECT_EQ(t1[5], L("PWM1PR = 0xED;", "period Low"));
  EXPECT_EQ(t1[6], L("PWM1DR = 0x76;", "duty Low"));

  Timer(2, "Use or not", "Use");
  Timer(2, "Function", "Capture");
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
  // IR capture satisfies Timer2's need for an input as well as external interrupt 2 does, so the
  // warning has to disappear.
  f.Edit({"IR capture", "Use or not"}, "Use");
  EXPECT_FALSE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
  EXPECT_TRUE(Has("void Timer2_init()", L("T2CR = 0x32;", "capture setting")));
  Timer(2, "input source", "Carrier");
  EXPECT_TRUE(Has("void Timer2_init()", C("16bit capture, use Carrier")));
  // Bits 4 to 2 hold 4 in the clocked setting 0x32, the index of prescaler 16, and 7 when the
  // carrier is counted.
  EXPECT_TRUE(Has("void Timer2_init()", L("T2CR = 0x3E;", "capture setting")));

  Timer(3, "Use or not", "Use");
  Timer(3, "Function", "PWM");
  Timer(3, "PWM polarity", "High first");
  Select("T3");
  f.Refresh();
  EXPECT_TRUE(Has("void Timer3_init()", L("T3CR = 0x42;", "PWM setting")));
  // 1 ms with prescaler 1 is 12000 clocks, so the period register pair holds 11999 = 0x2EDF.
  EXPECT_TRUE(Has("void Timer3_init()", L("PWM3PRL = 0xDF;", "period count Low")));
  EXPECT_TRUE(Has("void Timer3_init()", L("PWM3PRH = 0x2E;", "period count High")));
  EXPECT_TRUE(Has("void Timer3_init()", L("T3CR2 = 0x03;", "port setting")));
}

TEST_F(Lumbra01Test, UartWatchTimerAndPinChangeCode) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  const std::string h = "void UART_init()";
  EXPECT_TRUE(Has(h, L("UCTRL01 = 0x3E;", "Async/Sync, bit count, parity")));
  // These statements are generated commented out, as hints for nine data bits; the slashes are
  // part of the expected text.
  EXPECT_TRUE(Has(h, L("//UCTRL03 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Has(h, L("//UCTRL03 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(Has(h, L("IE1 |= 0x04;", "enable UART Rx interrupt")));
  EXPECT_TRUE(HasWarning("UART : Select pin function as MiSo"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as MoSi"));
  // The second line is a lone tab, which differs from the truly empty separator lines expected in
  // other bodies.
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{S("unsigned char dat;"), S(""), L("while(!(USTAT0 & 0x20));", "wait"), L("dat = UDATA0;", "read"),
                   S("return\tdat;")}));
  EXPECT_TRUE(HasRoutine("void INT_USART_Rx() interrupt 8"));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), C("Watch timer : 1.000000(ms), 1000.000000(Hz)"),
                   L("WTDRH = 0x00;", "upper 7bit"), L("WTDR1 = 0x01;", "middle 6bit"), L("WTDR0 = 0x76;", "lower 8bit"),
                   L("WTMR = 0x00;", "setting"), L("WTMR |= 0xA0;", "enable & clear WT")}));
  // The watch timer and the IR time base share one counter. With both in use IR capture wins, and
  // the same function now loads 2999 = 0x0BB7 with prescaler index 3 instead of 374 = 0x176.
  f.Edit({"IR capture", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), C("IR capture : 1.000000(ms), 1000.000000(Hz)"),
                   L("WTDR1 = 0x0B;", "upper 6bit"), L("WTDR0 = 0xB7;", "lower 8bit"), L("WTMR = 0x03;", "setting"),
                   L("WTMR |= 0xA0;", "enable & clear WT")}));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC / 16384");
  // WDT_clear() is called after the period and clock are set. The interrupt line appears because
  // the default action is an interrupt and not a reset.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"), L("WDTCR = 0x80;", "setting"),
                   L("WDTCR |= 0x02;", "Use WDTRC / 16384"), S("WDT_clear();"), L("IE2 |= 0x20;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));

  // Written directly into the settings, so the refresh has to follow. Bits 0 and 2 go unchanged
  // into P0PC, while one interrupt serves the whole port.
  s().pciMask = 0x05;
  f.Refresh();
  EXPECT_TRUE(Has("void port_init()", L("P0PC = 0x05;", "enable PCI0 port")));
  EXPECT_TRUE(Has("void port_init()", L("IE3 |= 0x08;", "enable PCI interrupt 0")));
  EXPECT_TRUE(HasRoutine("void INT_PCI0() interrupt 21"));
}

// Without an SDA hold register, a slave's hold time follows its addresses; a master has none.
TEST_F(Lumbra01Test, I2cCodeOfBothModes) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Slave");
  f.Edit({"I2C interface", "Address 0 (even only)"}, "A4");
  // Read as hexadecimal 31 and made even, which gives 0x30.
  f.Edit({"I2C interface", "Address 1 (even only)"}, "31");
  f.Edit({"I2C interface", "SDA hold time"}, "Enable");
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0xA4;", "I2C address 0"),
                   L("I2CSAR1 = 0x30;", "I2C address 1"), L("I2CCR1 = 0x00;", "if 0, enable SDA hold time"),
                   L("I2CMR = 0x48;", "setting")}));
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  Lines body = f.Body("void I2C_init()");
  // Seven lines leave no room for a hold-time line, although the setting is still enabled from the
  // slave part.
  ASSERT_EQ(body.size(), 7u);
  // Only the start of this line and of the two count lines is checked, since the search tests
  // cover the numbers. Position 1 in the finds below means directly after the tab.
  EXPECT_EQ(body[1].rfind("\t// Master : Frequency(Hz) = ", 0), 0u) << body[1];
  EXPECT_EQ(body[3].find("I2CSCLLR = 0x"), 1u) << body[3];
  EXPECT_EQ(body[4].find("I2CSCLHR = 0x"), 1u) << body[4];
  EXPECT_EQ(body[5], L("I2CMR = 0x5C;", "setting"));
  EXPECT_EQ(body[6], L("IE1 |= 0x10;", "Enable I2C interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 10"));
}

TEST_F(Lumbra01Test, KeyScanAndRemoconCode) {
  f.Load();
  Select("KS0");
  Select("KS9");
  // Each 16-bit mask is split over two registers: KS0 is bit 0 of the low byte and KS9 is bit 1 of
  // the high byte. Key scan has no use switch, so selecting the key pins is what brings its
  // function into the code.
  s().key.highLevels = 0x0201;
  s().key.interrupt = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void KeyScan_init()"),
            (Lines{C("initialize Key Scan"), L("SMRR0 = 0x01;", "set KS7 ~ 0"), L("SMRR1 = 0x02;", "set KS15 ~ 8"),
                   L("SRLC0 = 0x01;", "trigger KS7 ~ 0"), L("SRLC1 = 0x02;", "trigger KS15 ~ 8"),
                   L("KITSR = 0x00;", "trigger condition"), "",
                   L("//TK_CTRL = 0x??;", "Enable T-Key matrix in STOP mode"),
                   L("//P0STR = 0x??;", "Enable T-Key strobe @P0"), L("//P1STR = 0x??;", "Enable T-Key strobe @P1"), "",
                   L("IE3 |= 0x04;", "Enable KeyScan interrupt")}));
  f.Edit({"REMOCON", "Use or not"}, "Use");
  Lines rem = f.Body("void Remocon_init()");
  ASSERT_EQ(rem.size(), 12u);
  EXPECT_EQ(rem[1], C("Carrier freq. = 37.974684kHz"));
  EXPECT_EQ(rem[2], C("Carrier High duty =  33.544304%"));
  EXPECT_EQ(rem[3], C("RDC input clock = fx/1"));
  // 0x35 and 0x69 are the 53 high and 105 low counts found for the default carrier, and divider
  // index 1 appears as 0x10 in RMR.
  EXPECT_EQ(rem[4], L("CFRH = 0x35;", "carrier High count"));
  EXPECT_EQ(rem[5], L("CFRL = 0x69;", "carrier Low count"));
  EXPECT_EQ(rem[6], L("RMR = 0x10;", "clock selection"));
  EXPECT_EQ(rem[11], C("- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB"));
}

// Uses requests such as 3.3 ms or 33.3 % that have to be rounded, because those would drift if a
// search did not settle on its own result. Reopening adds a second risk: the file keeps six
// decimals, and that loss must not tip a search towards another prescaler.
TEST_F(Lumbra01Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"System clock", "Divider"}, "1/1.5");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  f.Edit({"REMOCON", "Use or not"}, "Use");
  f.Edit({"REMOCON", "Carrier (kHz)"}, "36");
  f.Edit({"REMOCON", "Carrier H duty (%)"}, "25");
  Timer(3, "Use or not", "Use");
  Timer(3, "Function", "PWM");
  Timer(3, "Period (ms)", "3.3");
  Timer(3, "PWM duty (%)", "33.3");
  Timer(1, "Use or not", "Use");
  Timer(1, "input source", "Timer0 input");
  Timer(1, "Period (ms)", "5");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "WT Period (ms)"}, "1234.5");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "19200");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "7");
  std::string first = f.AllText();
  // Saved before the reload, so that the project read back below contains these edits.
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
