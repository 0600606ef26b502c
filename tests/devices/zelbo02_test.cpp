/*
 * Checks the Zelbo02 device class end to end, from its saved settings through the property grid to
 * the C code it generates. The fixture builds the device with a test pin table. Tests then set
 * fields directly, write a work file, or edit grid items by their path, and compare fields, saved
 * text, warnings or generated function bodies. Generated lines are compared as whole strings, so
 * tabs, padding and trailing comments all count. Generated interrupt routines are looked up in the
 * global sourceSections, which has to be filled by a load, edit or refresh first. Edits within a
 * test build on each other, so their order matters.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/tavel3/Zelbo02.h"
#include "platform/Text.h"
#include "tests/devices/Zelbo02Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds the expected form of a generated statement: a tab, the statement padded to 16 characters,
// a tab, then the comment. A statement longer than 16 characters is not cut, it only loses the
// padding.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

class Zelbo02Test : public ::testing::Test {
 protected:
  // The device is created by its header name, which is what makes the downcast in dev() valid.
  Zelbo02Test() : f(CreateDevice("Zelbo02.h"), "Zelbo02", "SOP", Zelbo02TestPins()) {}
  CDev_Zelbo02& dev() { return static_cast<CDev_Zelbo02&>(f.dev()); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // following LoadProject reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Gives the pin that carries this function name the matching selectedFunction. It sets only the
  // field, so a caller must call f.Refresh() before looking at generated code. It returns void
  // because ASSERT_GE needs that, and a failed assert leaves this helper but not the calling test.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // The search has no upper bound. It ends because FindPinByName has already found a pin for
    // this name, so one of that pin's function names has to match, ignoring case.
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Matches a complete line of the function body, so a right register value with a different
  // comment still counts as absent.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    // The begin and end iterators come from two separate calls, so Warnings() has to return a
    // reference to one container and not a copy.
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // The header must be given in full, including the interrupt number, for example "void INT_ADC()
  // interrupt 18".
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Looks the item up anew on each call, so tests do not hold on to a grid item across edits.
  CGridProperty* T(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Lists direct children only, in grid order. Hidden items are included: AVREF is in the expected
// list of the A/D group although it is invisible there.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Cuts the saved text from the first line that starts with "ADC " to the end. The newline in the
// search keeps it to a line start, and the +1 drops it again. If there is no such line, npos + 1
// wraps to 0 and the whole text is returned, which makes the comparison fail visibly.
std::string DeviceRecords(const std::string& saved) { return saved.substr(saved.find("\nADC ") + 1); }

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Zelbo02Test, FreshAndRefreshedRecords) {
  // The position in the vector table is the interrupt number used in generated headers: entry 5
  // becomes "interrupt 5" and entry 18 "interrupt 18". An entry without a routine, such as 11,
  // keeps an empty name.
  ASSERT_EQ(dev().vectors.size(), 24u);
  EXPECT_STREQ(dev().vectors[5].routineName, "INT_Ext0_2()");
  EXPECT_STREQ(dev().vectors[18].routineName, "INT_ADC()");
  EXPECT_STREQ(dev().vectors[23].routineName, "INT_Ext4()");
  EXPECT_STREQ(dev().vectors[12].description, "Timer0 match interrupt");
  EXPECT_STREQ(dev().vectors[11].routineName, "");
  // Saved before any load, so the records hold the raw defaults: a BIT period of 0, 9600 baud, and
  // zero counts for both watch timers.
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 2 8000000.000000\n"), std::string::npos);
  std::string device = "ADC 0 0 0 0 0 255 0 0 0 0 255 255\nBIT 0 0 0.000000\n";
  // Thirteen EXTINT records are stored, numbers 0 to 12, though the grid offers only eight of
  // these inputs.
  for (int n = 0; n < 13; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "LCD 0 0 0 0 0 0 0\nSPI 0 0 0 0 0 0 0 0 0 0\n";
  for (int n = 0; n < 3; ++n) device += Fmt("TMR%d 0 0 0 0 1.000000 0 1 50.000000\n", n);
  device += "UART 0 0 0 9600.000000 0 8 1\nWDT 0 0 0\nWT 0 0 0 0 0\n";
  EXPECT_EQ(DeviceRecords(saved), device);
  // Loading also refreshes, which replaces requested values with achievable ones. At the default 1
  // MHz, 9600 baud becomes 2000000 / 208 = 9615.384615, the BIT period becomes its shortest, 0.032
  // ms, and a watch-dog or watch timer count of 0 is raised to 1.
  f.Load();
  saved = f.SavedText();
  EXPECT_NE(saved.find("BIT 0 0 0.032000\n"), std::string::npos);
  EXPECT_NE(saved.find("UART 0 0 0 9615.384615 0 8 1\n"), std::string::npos);
  EXPECT_NE(saved.find("\nWDT 0 0 1\n"), std::string::npos);
  EXPECT_NE(saved.find("\nWT 0 0 0 0 1\n"), std::string::npos);
}

TEST_F(Zelbo02Test, RecordsFoundAndMadeSafe) {
  // Feeds the loader duplicates, unknown record numbers and out-of-range values. The two kinds of
  // duplicate differ: the first ADC line wins, even in lower case, while for TMR1 the last line
  // wins. TMR3 and EXTINT13 name units that do not exist and must not spill into a neighbour.
  WriteWorkFile(
      "CLK 0 7 8000000.0\n"
      "adc 1 1 3 1 5 511 1 1 1 9 300 7\nADC 0 0 0 0 0 0 0 0 0 0 0 0\n"
      "TMR1 1 0 0 1 2.0 5 1 25.0\nTMR1 0 1 1 7 3.0 305419896 0 150.0\nTMR3 1 1 1 1 1.0 0 1 50.0\n"
      "EXTINT13 1 1 1\nEXTINT12 1 1 2\n"
      "LCD 1 1 9 2 8 1 20\n"
      "UART 1 1 1 4800.0 7 12 0\n"
      "WT 1 1 6 2 200\n");
  // LoadProject is called directly instead of f.Load(), so the checks below see what the loader
  // itself corrected, before any refresh could adjust it.
  ASSERT_TRUE(dev().LoadProject());
  // Index 7 is outside the frequency list and falls back to 2, which is 1 MHz.
  EXPECT_EQ(dev().intFreqIndex, 2);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  EXPECT_TRUE(dev().adcInterrupt);  // the first, lower-case, ADC line
  EXPECT_EQ(dev().adcConvRate, 3);
  // Wide register values are masked, not reset: 511 is 0x1FF and keeps 0xFF. Choice indexes are
  // treated differently, and an invalid one such as gain 9 goes back to 0.
  EXPECT_EQ(dev().adcPrescaler, 0xFF);
  EXPECT_EQ(dev().pgaGain, 0);
  // 300 is 0x12C, so 0x2C (44) remains.
  EXPECT_EQ(dev().chopPrescaler0, 300 & 0xFF);
  EXPECT_FALSE(dev().timers[1].use);  // the second TMR1 line
  EXPECT_TRUE(dev().timers[1].interrupt);
  EXPECT_EQ(dev().timers[1].function, 0);  // outside 0..2: Timer
  // 305419896 is 0x12345678, of which the 16-bit register keeps 0x5678.
  EXPECT_EQ(dev().timers[1].tdr, 305419896 & 0xFFFF);
  // The duty is a percentage and is limited to 100 instead of being reset.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  EXPECT_FALSE(dev().timers[2].use);
  EXPECT_TRUE(dev().extInts[12].interrupt);
  // Bias 9, divider 8 and VLCD0 20 are all past the end of their lists and become 0, while the
  // valid duty choice 2 on the same line survives.
  EXPECT_EQ(dev().lcdIntBias, 0);
  EXPECT_EQ(dev().lcdDutyBias, 2);
  EXPECT_EQ(dev().lcdClockDivider, 0);
  EXPECT_EQ(dev().lcdVlcd0, 0);
  EXPECT_EQ(dev().uart.parity, 0);
  // The UART counts move to the nearest allowed value: 12 data bits become 9, and 0 stop bits
  // become 1.
  EXPECT_EQ(dev().uart.dataBits, 9);
  EXPECT_EQ(dev().uart.stopBits, 1);
  EXPECT_EQ(dev().wt.period, 0);
  EXPECT_EQ(dev().wt.clock, 2);
  // The watch timer count has seven bits, so 200 becomes 72.
  EXPECT_EQ(dev().wt.count, 200 & 0x7F);

  // Fields can also be set without the loader, so GetSystemClock has its own fallback. A bad index
  // gives 1 MHz, and an unknown clock source is treated as the internal clock, here still with the
  // bad index 7.
  dev().intFreqIndex = 7;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  dev().clockSource = 2;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 32768.0);
  dev().clockSource = 5;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
}

TEST_F(Zelbo02Test, SaveLoadSaveRoundTrip) {
  // The values chosen here are in range, so the loader's corrections leave them alone and any
  // difference comes from saving or reading.
  auto& d = dev();
  d.clockSource = 1;
  d.extClockHz = 4000000.0;
  d.adcUse = d.adcRefInternal = d.chopper1 = d.pgaEnable = true;
  d.adcAvref = 7;
  d.pgaGain = 5;
  d.chopPrescaler1 = 0x12;
  d.extInts[4] = {true, true, 1};
  d.lcdDisplay = d.lcdContrast = true;
  d.lcdVlcd0 = 15;
  d.lcdClockDivider = 5;
  d.spi.speed = 6;
  d.spi.rx = true;
  d.timers[2].inputSource = 1;
  d.timers[2].tdr = 0xBEEF;
  d.uart.stopBits = 2;
  d.wdt.count = 0x80;
  d.wt.period = 3;
  d.wt.count = 0x7F;
  // This value is what UsesWdtrc() reports on after loading: the watch-dog clock choice is kept in
  // SFR0 and not in the wdt settings.
  d.sp_SFR0.values[0] = 1;
  d.pwmMode[1] = 1;
  // Has to run before the second device loads, because that device reads its settings from the
  // stored project.
  const std::string saved = f.SavedText();
  std::unique_ptr<CDev_Parent> other = CreateDevice("Zelbo02.h");
  auto& o = static_cast<CDev_Zelbo02&>(*other);
  ASSERT_TRUE(o.LoadProject());
  EXPECT_EQ(o.clockSource, 1);
  EXPECT_DOUBLE_EQ(o.extClockHz, 4000000.0);
  EXPECT_EQ(o.adcAvref, 7);
  EXPECT_EQ(o.pgaGain, 5);
  EXPECT_EQ(o.chopPrescaler1, 0x12);
  EXPECT_EQ(o.extInts[4].detection, 1);
  EXPECT_EQ(o.lcdVlcd0, 15);
  EXPECT_EQ(o.spi.speed, 6);
  EXPECT_EQ(o.timers[2].tdr, 0xBEEF);
  EXPECT_EQ(o.uart.stopBits, 2);
  EXPECT_EQ(o.wdt.count, 0x80);
  EXPECT_EQ(o.wt.count, 0x7F);
  EXPECT_TRUE(o.UsesWdtrc());
  EXPECT_EQ(o.pwmMode[1], 1);
  // Resetting first ensures that the values compared next come from the file and are not simply
  // left over in memory.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Zelbo02Test, PinFeatures) {
  for (int pin = 1; pin <= dev().pinCount; ++pin) {
    // Index 0 gives the pin's primary name, on which the expected features are based, whatever
    // function is selected.
    const std::string name = dev().GetPinFunctionName(NameIndex(0), pin);
    // Open drain belongs to ports 1 to 4 only. The length check keeps out longer names that happen
    // to start the same way.
    const bool od = name.size() == 3 && name[0] == 'P' && name[1] >= '1' && name[1] <= '4';
    const bool db = name == "P10" || name == "P11" || name == "P12" || name == "P13" || name == "P14" ||
                    name == "P15" || name == "P44" || name == "P47";
    EXPECT_TRUE(dev().PinHasFeature(pin, PIN_PULLUP)) << name;
    EXPECT_EQ(dev().PinHasFeature(pin, PIN_OPEN_DRAIN), od) << name;
    EXPECT_EQ(dev().PinHasFeature(pin, PIN_DEBOUNCE), db) << name;
    // 3 is not a known feature number, so the answer must be false for each pin.
    EXPECT_FALSE(dev().PinHasFeature(pin, 3));
  }
  // Pins are numbered from 1, so 0 is no real pin. Pull-up is still reported for it because that
  // feature does not depend on the pin, whereas open drain does.
  EXPECT_TRUE(dev().PinHasFeature(0, PIN_PULLUP));
  EXPECT_FALSE(dev().PinHasFeature(0, PIN_OPEN_DRAIN));
}

// ---- Property groups, edits and refresh -------------------------------------------------------

TEST_F(Zelbo02Test, GroupsAndItemsInOrder) {
  // The grid is read after a load with default settings, which decides the item values and
  // visibility checked below.
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "LCD driver", "SPI interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer",
                        "Watch timer"}));
  auto group = [&](const char* name) { return f.grid().FindProperty(name); };
  EXPECT_EQ(Names(group("A/D convertor")),
            (Lines{"Use or not", "Interrupt", "Conv. rate", "Ref. selection", "AVREF", "ADCPS (00~FF)", "Chopper #0",
                   "CHOPS0 (00~FF)", "Chopper #1", "CHOPS1 (00~FF)", "Pgm. Gain Amp.", "Amp. selection"}));
  EXPECT_EQ(Names(group("Ext. interrupt")),
            (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT10", "EINT11", "EINT12"}));
  EXPECT_EQ(Names(group("LCD driver")), (Lines{"Display", "Use Ext. bias resistor", "INT. bias resistor", "Duty & Bias",
                                               "LCD frequency", "Contrast", "VLCD0", "Frame frequency"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(Names(group("UART interface")), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Baudrate", "Parity",
                                                   "Data bit count", "Stop bit count"}));
  EXPECT_EQ(Names(group("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(Names(group("Watch timer")),
            (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  CGridProperty* vlcd = f.Item({"LCD driver", "VLCD0"});
  // Sixteen entries give indexes 0 to 15, matching the largest lcdVlcd0 that the loader accepts.
  ASSERT_EQ(vlcd->GetOptions().size(), 16u);
  EXPECT_EQ(vlcd->GetOptions().front(), "VDD x 20/35");
  EXPECT_EQ(vlcd->GetOptions().back(), "VDD x 20/20");
  // The frame frequency is a computed result, so the item is shown but cannot be edited.
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "32.000000");
  // AVREF and the amplifier choice depend on the internal reference and the gain amplifier, both
  // off by default. They stay in the grid and are only hidden.
  EXPECT_FALSE(f.Item({"A/D convertor", "AVREF"})->IsVisible());
  EXPECT_FALSE(f.Item({"A/D convertor", "Amp. selection"})->IsVisible());
  // The sub clock has a fixed frequency, so neither frequency item applies and both disappear.
  f.Edit({"System clock", "Clock source"}, "SubXin");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST_F(Zelbo02Test, Edits) {
  f.Load();
  // Below the lower limit of 0.4 MHz. The odd digits come from the limit being a single-precision
  // 0.4, which is 0.4000000059604645 when widened to double and multiplied by 1000000.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(dev().extClockHz, 400000.0059604645);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "0.400000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().extClockHz, 12000000.0);
  // Hex input is masked to the register width and the item is rewritten with the result. The
  // prefix is optional: "1FF" gives 0xFF, and "0x123" below gives 0x23.
  f.Edit({"A/D convertor", "ADCPS (00~FF)"}, "1FF");
  EXPECT_EQ(dev().adcPrescaler, 0xFF);
  EXPECT_EQ(f.Item({"A/D convertor", "ADCPS (00~FF)"})->GetValue(), "0xFF");
  f.Edit({"A/D convertor", "CHOPS1 (00~FF)"}, "0x123");
  EXPECT_EQ(dev().chopPrescaler1, 0x23);
  // Text that does not begin with a hex digit leaves the register at 0xFF.
  f.Edit({"A/D convertor", "CHOPS0 (00~FF)"}, "none");
  EXPECT_EQ(dev().chopPrescaler0, 0xFF);
  // Masking comes before the lower limit: 0x100 masked to eight bits is 0, which is then raised to
  // 1. The same happens to 0x80 in the seven-bit WTR below.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "100");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  EXPECT_EQ(dev().wt.count, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "FF");
  EXPECT_EQ(dev().wt.count, 0x7F);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_EQ(dev().sp_SFR0.values[0] & 0xFF, 1);
  // With an external input the period in milliseconds is unknown, so the raw TDR count is offered
  // instead.
  f.Edit(T(1, "input source"), "External");
  EXPECT_TRUE(T(1, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(T(1, "Period (ms)")->IsVisible());
  // PWM works from the internal clock only, so choosing it undoes the external input set above and
  // locks the item.
  f.Edit(T(1, "Function"), "PWM");
  EXPECT_EQ(dev().timers[1].inputSource, 0);
  EXPECT_EQ(T(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(T(1, "input source")->IsEnabled());
  EXPECT_TRUE(T(1, "One Shot/Repeat")->IsVisible());
  // A negative period ends at the shortest one the timer can make: 4 counts at 1 MHz are 0.004 ms.
  f.Edit(T(2, "Period (ms)"), "-5");
  EXPECT_DOUBLE_EQ(dev().timers[2].periodMs, 0.004);
  // The text is read as hex, and 0x12345 keeps its low 16 bits.
  f.Edit(T(2, "TDR (CDR)"), "12345");
  EXPECT_EQ(dev().timers[2].tdr, 0x2345);
  const int pin = dev().FindPinByName("P36");
  // The group label holds the pin number left-aligned in three places, so it has to be built from
  // the pin that was found.
  const std::string pinGroup = Fmt("#%-3d : %s", pin, "P36");
  f.Edit({"I/O ports", "P3 :", pinGroup, "Comment"}, "key");
  // An empty comment is ignored and the previous text stays.
  f.Edit({"I/O ports", "P3 :", pinGroup, "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(pin)->comment, "key");
  f.Edit({"LCD driver", "Use Ext. bias resistor"}, "Yes");
  EXPECT_FALSE(f.Item({"LCD driver", "INT. bias resistor"})->IsVisible());
  f.Edit({"SPI interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "Speed"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "Rx) reception"})->IsVisible());
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Zelbo02Test, SearchTable) {
  // Each row gives a clock and a requested period, then the choice and the period actually
  // reached. At 1 MHz the results are 32, 8192 and 1048576 clocks. A request of 0 gets the
  // shortest period and a huge one the longest.
  struct BitRow {
    double fx, request, achieved;
    int prescaler, select;
  };
  for (const BitRow& r : {BitRow{1000000.0, 0.0, 0.032, 3, 0}, BitRow{1000000.0, 10.0, 8.192, 2, 5},
                          BitRow{1000000.0, 1e9, 1048.576, 0, 7}}) {
    dev().bit.periodMs = r.request;
    // Fit overwrites periodMs with the achieved value, so the request has to be set again for each
    // row.
    dev().bit.Fit(r.fx);
    EXPECT_EQ(dev().bit.prescaler, r.prescaler) << r.request;
    EXPECT_EQ(dev().bit.interval, r.select) << r.request;
    EXPECT_NEAR(dev().bit.periodMs, r.achieved, 1e-9) << r.request;
  }
  struct TimerRow {
    int function;
    double fx, request;
    int select, count;
    double achieved;
  };
  // The register holds one less than the number of counts: 1 ms at 1 MHz is 1000 counts, stored as
  // 999. The second row hits the minimum of 4 counts. The third hits the maximum, 2048 x 65536
  // clocks at 8 MHz, or 16777.216 ms.
  for (const TimerRow& r : {TimerRow{2, 1000000.0, 1.0, 6, 999, 1.0}, TimerRow{0, 1000000.0, 0.0001, 6, 3, 0.004},
                            TimerRow{0, 8000000.0, 1e9, 0, 65535, 16777.216}}) {
    tavel3::TimerSettings& t = dev().timers[0];
    t.function = r.function;
    t.periodMs = r.request;
    t.pwmDuty = 50.0;
    dev().BestFitTimer(0, r.fx);
    EXPECT_EQ(t.prescaler, r.select) << r.request;
    EXPECT_EQ(t.count, r.count) << r.request;
    EXPECT_NEAR(t.periodMs, r.achieved, 1e-9) << r.request;
  }
  // The last row left the longest period in this timer, so mode and period are set again. Half of
  // 1000 counts is 500, and like the period it is stored less one, as 499.
  dev().timers[0].function = 2;
  dev().timers[0].periodMs = 1.0;
  dev().BestFitTimer(0, 1000000.0);
  EXPECT_EQ(dev().timers[0].dutyCount, 499);
  EXPECT_DOUBLE_EQ(dev().timers[0].pwmDuty, 50.0);
  struct BaudRow {
    double fx, request, achieved;
    int divider, doubleSpeed;
  };
  // The rate is fx / (16 x (divider + 1)), doubled at double speed. At 8 MHz, divider 51 gives
  // 8000000 / 832. At 1 MHz no normal-speed divider comes as close to 9600, so double speed with
  // 12 gives 2000000 / 208. The last two rows show the fastest and slowest rates that can be
  // reached.
  for (const BaudRow& r : {BaudRow{8000000.0, 9600.0, 8000000.0 / 832, 51, 0},
                           BaudRow{1000000.0, 9600.0, 2000000.0 / 208, 12, 1},
                           BaudRow{1000000.0, 1e9, 125000.0, 0, 1}, BaudRow{1000000.0, 0.0, 1000000.0 / 4096, 255, 0}}) {
    dev().uart.baud = r.request;
    dev().BestFitBaud(r.fx);
    EXPECT_EQ(dev().uart.baudValue, r.divider) << r.request;
    EXPECT_EQ(dev().uart.doubleSpeed, r.doubleSpeed) << r.request;
    EXPECT_DOUBLE_EQ(dev().uart.baud, r.achieved) << r.request;
  }
  struct LcdRow {
    int wtClock, divider, duty;
    double fx, frame;
  };
  // The frame rate is the watch timer clock divided by 256 >> divider and then by the duty. The
  // first row uses the 32768 Hz sub clock: 32768 / 256 / 4 = 32. The second is 8000000 / 256 / 8 /
  // 2 = 1953.125. In the last row both indexes are out of range and act as 0, giving divisors 256
  // and 4.
  for (const LcdRow& r : {LcdRow{0, 0, 0, 1000000.0, 32.0}, LcdRow{1, 5, 3, 8000000.0, 1953.125},
                          LcdRow{2, 2, 1, 4000000.0, 4000000.0 / 128 / 64 / 3},
                          LcdRow{3, 9, 9, 4000000.0, 4000000.0 / 64 / 256 / 4}}) {
    dev().wt.clock = r.wtClock;
    dev().lcdClockDivider = r.divider;
    dev().lcdDutyBias = r.duty;
    dev().UpdateLCDValues(r.fx);
    EXPECT_DOUBLE_EQ(dev().lcdFrameHz, r.frame);
  }
}

// The windowed period search picks what trying every count picks, on this part's table.
TEST(Zelbo02Searches, WindowedPeriodSearchMatchesTheBruteForce) {
  // A result's index refers to this order, largest divisor first, so index 6 means no division and
  // index 0 means 2048.
  const std::vector<int> prescalers = {2048, 512, 64, 8, 4, 2, 1};
  for (double fx : {32768.0, 1000000.0, 8000000.0, 12000000.0}) {
    // Steps of 30 percent cover the range from 1 microsecond to nearly the longest period at the
    // slowest clock: 2048 x 65536 / 32768 Hz is 4096 seconds, or 4096000 ms.
    for (double ms = 1e-3; ms < 4e6; ms *= 1.3) {
      auto a = common::FitClock(fx, ms, prescalers, false, 4, 65536, common::CandidateOrder::QuotientFirst);
      auto b = common::FitClockBrute(fx, ms, prescalers, false, 4, 65536, common::CandidateOrder::QuotientFirst);
      ASSERT_EQ(a.index, b.index) << fx << " " << ms;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
    }
    // Round periods divide evenly under several prescalers. For example, 1 ms at 8 MHz is 8000
    // counts undivided or 4000 with divisor 2. Such ties show whether both searches prefer the
    // same candidate, which the geometric steps above would rarely reach.
    for (int half = 1; half <= 40; ++half) {
      auto a = common::FitClock(fx, half / 2.0, prescalers, false, 4, 65536, common::CandidateOrder::QuotientFirst);
      auto b = common::FitClockBrute(fx, half / 2.0, prescalers, false, 4, 65536, common::CandidateOrder::QuotientFirst);
      ASSERT_EQ(a.index, b.index) << fx << " " << half / 2.0;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << half / 2.0;
    }
  }
}

// ---- Code generation -----------------------------------------------------------------------------

TEST_F(Zelbo02Test, PortAndClockCode) {
  f.Load();
  // The default needs no register writes, so the body consists of comments only.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}));
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 32.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
                   L("LCDCRL = 0x00;", "LCD control Low"), L("LCDCCR = 0x00;", "LCD Contrast control")}));
  // This statement is generated commented out, with its value left as question marks.
  EXPECT_TRUE(HasLine("void port_init()", L("//P0FSR = 0x??;", "P03/02, P01/00 selection")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1DB = 0x00;", "bit7~6(debounce clock), bit5~0=P25~200")));
  // Open drain lines exist only for ports that have the feature, in agreement with the PinFeatures
  // test: ports 1 to 4, not 0 or 5.
  EXPECT_FALSE(HasLine("void port_init()", L("P0OD = 0x00;", "open drain")));
  EXPECT_TRUE(HasLine("void port_init()", L("P4OD = 0x00;", "open drain")));
  EXPECT_FALSE(HasLine("void port_init()", L("P5OD = 0x00;", "open drain")));
  EXPECT_TRUE(HasLine("void port_init()", L("P5FSR = 0x00;", "P51~50")));

  // These settings bypass the grid, so nothing is regenerated until f.Refresh() is called.
  dev().GetPin(dev().FindPinByName("P44"))->debounce = 1;
  for (const char* name : {"P50", "P51"}) dev().GetPin(dev().FindPinByName(name))->pullUp = 1;
  Select("SEG14");
  Select("T1o");
  Select("Xin");
  f.Refresh();
  // Bits follow the list of debounce pins and not the port bit number: P44 is the lowest of the
  // two on this port and so sets 0x01.
  EXPECT_TRUE(HasLine("void port_init()", L("P4DB = 0x01;", "debounce : P47,44")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSRH = 0x22;", "P17~14")));
  EXPECT_TRUE(HasLine("void port_init()", L("P5PU = 0x03;", "pullup")));
  // The internal clock is still in use, so giving a pin to the crystal draws a warning. With the
  // external clock the rule turns round, and a pin that is not set to Xin or Xout is reported.
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));

  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0M");
  // The mask 0xC7 clears bits 5 to 3 of OSCCR before the new speed is set, leaving the other
  // oscillator bits as they were.
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (8.000000MHz)"),
                                                 L("OSCCR = (OSCCR & 0xC7) | 0x20;", "Set fast IRC"),
                                                 L("SCCR = 0x00;", "Use fast IRC")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "200K");
  // The order matters: start the new oscillator, wait until BITCR bit 7 shows that the time has
  // passed, switch over, and only then stop the fast IRC. Switching earlier would run the chip
  // from an unsettled clock, and stopping the fast IRC earlier would remove the clock in use. The
  // external and sub clock bodies below follow the same order.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (0.200000MHz)"), L("OSCCR |= 0x80;", "Enable slow IRC"), "",
                   L("BITCR = 0x09;", "Set waiting time"), L("while((BITCR & 0x80) == 0);", "Slow IRC stabilizing time"),
                   "", L("SCCR = 0x03;", "Change to slow IRC"), L("OSCCR |= 0x04;", "Disable fast IRC")}));
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "12");
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("Ext. clock (12.000000MHz)"), L("OSCCR |= 0x02;", "Enable Ext. OSC"), "",
                   L("BITCR = 0x09;", "Set waiting time"), L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                   "", L("SCCR = 0x01;", "Change to Ext. OSC"), L("OSCCR |= 0x04;", "Disable fast IRC")}));
  EXPECT_FALSE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  // The pull-ups requested above gave 0x03. With a crystal on these two pins the register is
  // written as 0x00.
  EXPECT_TRUE(HasLine("void port_init()", L("P5PU = 0x00;", "pullup")));
  EXPECT_TRUE(HasLine("void port_init()", L("P5FSR = 0x01;", "P51~50")));
  f.Edit({"System clock", "Clock source"}, "SubXin");
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("fSub clock 32,768Hz"), L("OSCCR |= 0x01;", "Enable fSub OSC"), "",
                   L("BITCR = 0x09;", "Set waiting time"), L("while((BITCR & 0x80) == 0);", "fSub OSC stabilizing time"),
                   "", L("SCCR = 0x02;", "Change to fSub OSC"), L("OSCCR |= 0x04;", "Disable fast IRC")}));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as SXIN"));
  EXPECT_TRUE(HasLine("void port_init()", L("P5FSR = 0x02;", "P51~50")));
}

TEST_F(Zelbo02Test, AdcBitInterruptLcdAndSpiCode) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCPS = 0xFF;", "ADC prescaler"), L("PGACR = 0x00;", "chopper, Gain"),
                   L("CHOPS0 = 0xFF;", "chopper 0 prescaler"), L("CHOPS1 = 0xFF;", "chopper 1 prescaler")}));
  const Lines start = f.Body("void ADC_start(unsigned char ch)");
  ASSERT_EQ(start.size(), 14u);
  EXPECT_EQ(start[0], C("start A/D convertor"));
  EXPECT_EQ(start[4], C("if ch==3, PGA input short and connect to VCM"));
  // The start bit in ADCCRL comes last, after the channel, regulator and reference are set, so
  // that the conversion runs with the new settings. The channel is limited to three bits so it
  // cannot disturb the rest of ADCCRH.
  EXPECT_EQ(Lines(start.begin() + 9, start.end()),
            (Lines{L("ADCCRH = 0x80;", "enable & set conv. rate"), L("ADCCRH |= (ch & 0x07);", "select channel"),
                   L("REGCR = 0x00;", "disable int. regulator"), L("ADCCRL = 0x00;", "set ref."),
                   L("ADCCRL |= 0x80;", "start ADC")}));
  // The amplifier has to be enabled before its gain is chosen, and the internal reference selected
  // before AVREF, since those items are hidden until then.
  f.Edit({"A/D convertor", "Pgm. Gain Amp."}, "Enable");
  f.Edit({"A/D convertor", "Amp. selection"}, "200x");
  f.Edit({"A/D convertor", "Ref. selection"}, "internal");
  f.Edit({"A/D convertor", "AVREF"}, "0.8V");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"A/D convertor", "Conv. rate"}, "fADCLK / 2048");
  EXPECT_TRUE(HasLine("void ADC_init()", L("PGACR = 0x0C;", "chopper, Gain")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE3 |= 0x01;", "enable ADC interrupt")));
  EXPECT_TRUE(HasLine("void ADC_start(unsigned char ch)", L("REGCR = 0x01;", "enable int. regulator")));
  EXPECT_TRUE(HasLine("void ADC_start(unsigned char ch)", L("ADCCRL = 0x17;", "set ref.")));
  EXPECT_TRUE(HasLine("void ADC_start(unsigned char ch)", L("ADCCRH = 0x90;", "enable & set conv. rate")));
  // The routine clears bit 7 of ADCCRH, the enable bit that ADC_start sets, so each conversion has
  // to be started again.
  EXPECT_EQ(f.Body("void INT_ADC() interrupt 18", SECTION_INTERRUPTS),
            (Lines{C("ADC interrupt"), C("TODO: add your code here"), "\t// ADC result = ADCDR0 ~ ADCDR3",
                   "\tADCCRH &= 0x7f;\t// disable ADC"}));
  f.Edit({"A/D convertor", "Chopper #0"}, "Enable");
  f.Edit({"A/D convertor", "CHOPS0 (00~FF)"}, "3C");
  EXPECT_TRUE(HasLine("void ADC_init()", L("CHOPS0 = 0x3C;", "chopper 0 prescaler")));
  // Chopper 0 adds 0x80 to the 0x0C already there for the gain. Its prescaler also changes from
  // 0xFF to the value entered.
  EXPECT_TRUE(HasLine("void ADC_init()", L("PGACR = 0x8C;", "chopper, Gain")));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  // 0x60 is prescaler choice 3 shifted left by five with interval choice 0, the same pair that the
  // search test expects for the shortest period.
  EXPECT_TRUE(HasLine("void BIT_init()", L("BITCR = 0x60;", "period = 0.032000mS")));

  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT0", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT11", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT11", "Detection"}, "edge BOTH");
  // Only EINT0 has its interrupt enabled, so IE gets a single bit, while EINT11 is set up for its
  // edge alone. Detecting both edges is the value 3 in a two-bit field, which for EINT11 gives 3
  // << 2 = 0x0C.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x00;", "edge : external INT.4"),
                   L("EIPOL0L = 0x01;", "edge : external INT.3~0"), L("EIPOL1 = 0x0C;", "edge : external INT.12~10"),
                   L("IE |= 0x20;", "Enable Ext.INT12~10 and 2~0")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0_2() interrupt 5"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT11'"));
  // EINT0, EINT1 and EINT2 share vector 5. Enabling all three must still produce a single routine,
  // which the count further down confirms.
  for (const char* e : {"EINT1", "EINT2"}) {
    f.Edit({"Ext. interrupt", e, "Use or not"}, "Use");
    f.Edit({"Ext. interrupt", e, "Interrupt"}, "Enable");
  }
  f.Edit({"Ext. interrupt", "EINT4", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT4", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "EINT4", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT3", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIPOL0H = 0x02;", "edge : external INT.4")));
  // The enable bits follow the vector number, six to a register: vector = 6 x register + bit. Here
  // 0x24 is bit 5 for the shared vector 5 and bit 2 for EINT12 on vector 2. Likewise IE2 bit 5 is
  // 17 and IE3 bit 5 is 23.
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE |= 0x24;", "Enable Ext.INT12~10 and 2~0")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE2 |= 0x20;", "Enable Ext.INT3")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE3 |= 0x20;", "Enable Ext.INT4")));
  for (const char* r : {"void INT_Ext3() interrupt 17", "void INT_Ext4() interrupt 23", "void INT_Ext12() interrupt 2"})
    EXPECT_TRUE(HasRoutine(r)) << r;
  int ext02 = 0;
  for (const srcStrt& l : sourceSections[SECTION_INTERRUPTS].funcLines)
    if (l.line == "void INT_Ext0_2() interrupt 5") ++ext02;
  EXPECT_EQ(ext02, 1);

  f.Edit({"LCD driver", "Display"}, "ON");
  f.Edit({"LCD driver", "Use Ext. bias resistor"}, "Yes");
  // This item is hidden by the edit before it, but can still be found and changed by its path.
  f.Edit({"LCD driver", "INT. bias resistor"}, "Mid2");
  f.Edit({"LCD driver", "Duty & Bias"}, "1/2, 1/2");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 8");
  f.Edit({"LCD driver", "Contrast"}, "Enable");
  f.Edit({"LCD driver", "VLCD0"}, "VDD x 20/20");
  // The frame rate is 32768 / 8 / 2 = 2048 Hz. In LCDCCR, 0x80 switches the contrast control on
  // and 0x0F is the last VLCD0 entry, number 15.
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 2048.000000Hz"), L("LCDCRH = 0x1B;", "LCD control High"),
                   L("LCDCRL = 0x1D;", "LCD control Low"), L("LCDCCR = 0x8F;", "LCD Contrast control")}));

  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Mode"}, "Master");
  f.Edit({"SPI interface", "Speed"}, "fx/16");
  f.Edit({"SPI interface", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("SPICR = 0xA1;", "setting"), L("SPISR = 0x00;", "pin enable"),
                   L("//SPISR |= 0x08;", "exchange : MiSo <-> MoSi"), L("IE3 |= 0x02;", "enable SPI interrupt")}));
  // The master drives the clock pin and needs SCK, but not SS, so only the first one is asked for.
  EXPECT_TRUE(HasWarning("SPI : Select pin function as SCK"));
  EXPECT_FALSE(HasWarning("SPI : Select pin function as SS"));
  EXPECT_TRUE(HasRoutine("void INT_SPI() interrupt 19"));
  f.Edit({"SPI interface", "Mode"}, "Slave");
  f.Edit({"SPI interface", "Bit order"}, "LSB first");
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR = 0xC0;", "setting")));
}

TEST_F(Zelbo02Test, TimerUartWatchdogAndWatchTimerCode) {
  f.Load();
  f.Edit(T(0, "Use or not"), "Use");
  // 1 ms at 1 MHz is 1000 counts, written as 999 = 0x03E7 over two registers. Prescaler choice 6
  // sits in the top three bits of T0CRL, 6 << 5 = 0xC0. The start bit is set last, when the period
  // is in place.
  EXPECT_EQ(f.Body("void Timer012_init()"),
            (Lines{C("initialize Timer0~2"), C("16bit timer0, period = 1.000000mS"), L("T0CRH = 0x00;", "timer setting High"),
                   L("T0CRL = 0xC1;", "timer setting Low"), L("T0ADRH = 0x03;", "period count High"),
                   L("T0ADRL = 0xE7;", "period count Low"), L("//T0CRL |= 0x08;", "if this bit is 1, reload is disabled"),
                   "", L("T0CRH |= 0x80;", "start 0")}));
  // Capture on timer 0 is triggered through external interrupt 10, which is not enabled here.
  f.Edit(T(0, "Function"), "Capture");
  EXPECT_TRUE(HasWarning("Capture0 : You have to enable Ext.interrupt 10"));
  f.Edit(T(0, "Function"), "Timer");
  f.Edit(T(0, "Interrupt"), "Enable");
  f.Edit(T(1, "Use or not"), "Use");
  f.Edit(T(1, "Function"), "PWM");
  f.Edit(T(1, "One Shot/Repeat"), "Repeat");
  f.Edit(T(1, "PWM polarity"), "Low first");
  f.Edit(T(2, "Use or not"), "Use");
  f.Edit(T(2, "input source"), "External");
  // With an external input the count is taken as entered, in hex and without subtracting one, so
  // it appears below as 0x12 and 0x34.
  f.Edit(T(2, "TDR (CDR)"), "1234");
  f.Edit(T(2, "Interrupt"), "Enable");
  const std::string h = "void Timer012_init()";
  // Timer 1 stays at 1000 counts with 50 percent duty, so its duty registers hold 499 = 0x01F3.
  // For timer 2 the prescaler bits all become 1 to select the external input, giving 0xE1.
  for (const std::string& line :
       {L("T1CRH = 0x20;", "PWM setting High, 1 shot mode"), L("T1CRH |= 0x30;", "PWM repeat mode"),
        L("T1CRL = 0xC5;", "PWM setting Low"), L("T1BDRH = 0x01;", "duty High"), L("T1BDRL = 0xF3;", "duty Low"),
        L("T1ADRH = 0x03;", "period count High"), L("T1ADRL = 0xE7;", "period count Low"),
        C("16bit timer2, use external input EC2"), L("T2CRL = 0xE1;", "timer setting Low"),
        L("//T2CRL |= 0x02;", "select EC2 rising edge"), L("T2ADRH = 0x12;", "period count High"),
        L("T2ADRL = 0x34;", "period count Low"), L("IE2 |= 0x01;", "Enable Timer0 interrupt"),
        L("IE2 |= 0x04;", "Enable Timer2 interrupt"), L("T2CRH |= 0x80;", "start 2")})
    EXPECT_TRUE(HasLine(h, line)) << line;
  EXPECT_TRUE(HasWarning("Timer2 : Select pin function as EC2"));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 12"));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 14"));
  // Timer 1 is in use but its interrupt was never enabled, so no routine may be generated for it.
  EXPECT_FALSE(HasRoutine("void INT_Timer1() interrupt 13"));

  // The clock is raised first because the baud divider depends on it. At 8 MHz, 9600 baud needs
  // divider 51 = 0x33 and really runs at 9615, the rate shown in the comment.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0M");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "9600");
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART : 9615bps N 8 1"), L("UARTCR2 = 0x02;", "activate UART"),
                   L("UARTCR1 = 0x06;", "bit count, parity"), L("UARTCR2 |= 0x0C;", "interrupt, speed"),
                   L("UARTCR3 = 0x00;", "stop bit"), L("UARTBD = 0x33;", "baud rate")}));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TxD"));
  EXPECT_EQ(f.Body("unsigned char UART_read()"), (Lines{"\tunsigned char dat;", "\t", L("while(!(UARTST & 0x20));", "wait"),
                                                        L("dat = UARTDR;", "read"), "\treturn\tdat;"}));
  // From here both interrupts are on, so IE1 gets bits 3 and 4 for vectors 9 and 10. The ninth
  // data bit also brings in two commented lines for setting it by hand.
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  for (const std::string& line :
       {L("UARTCR1 = 0x3E;", "bit count, parity"), L("UARTCR2 |= 0xEC;", "interrupt, speed"), L("UARTCR3 = 0x04;", "stop bit"),
        L("//UARTCR3 |= 0x02;", "enable line when you want to set Tx 9th bit"),
        L("//UARTCR3 |= 0x01;", "enable line when you want to set Rx 9th bit"), L("IE1 |= 0x18;", "enable UART interrupt")})
    EXPECT_TRUE(HasLine("void UART_init()", line)) << line;
  EXPECT_TRUE(HasRoutine("void INT_UART_Rx() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_UART_Tx() interrupt 10"));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // The default action is an interrupt, which needs the IE3 line and a routine. The counter is
  // cleared before the interrupt is enabled.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0x80;", "setting"),
                   "\tWDT_clear();", L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 21"));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "80");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // With the reset action the IE3 line is gone, since no interrupt is raised. The separate
  // watch-dog clock is added by a second write to WDTCR.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x80;", "period"), L("WDTCR = 0xC0;", "setting"),
                   L("WDTCR |= 0x02;", "Use WDTRC"), "\tWDT_clear();"}));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  EXPECT_TRUE(HasLine("void WT_init()", L("WTCR = 0x80;", "setting")));
  f.Edit({"Watch timer", "Clock source"}, "fx/128");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "7F");
  f.Edit({"Watch timer", "Interrupt"}, "Enable");
  // WTDR is written twice: first the count, then the same count with bit 7 added, 0x80 | 0x7F =
  // 0xFF, which clears the timer. This is why the count is limited to seven bits.
  EXPECT_EQ(f.Body("void WT_init()"),
            (Lines{C("initialize Watch timer"), L("WTCR = 0x8E;", "setting"), L("WTDR = 0x7F;", "set duty"),
                   L("WTDR = 0xFF;", "clear WT"), L("IE3 |= 0x04;", "Enable WT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_WT() interrupt 20"));
}

TEST_F(Zelbo02Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  // The values are picked so that many of them cannot be met exactly. For example, 77 Hz at 4 MHz
  // is 51948.05 clocks and has to be rounded.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "4.0M");
  f.Edit(T(0, "Use or not"), "Use");
  f.Edit(T(0, "Period (ms)"), "3.21");
  f.Edit(T(1, "Use or not"), "Use");
  f.Edit(T(1, "Function"), "PWM");
  f.Edit(T(1, "Period (ms)"), "0.777");
  f.Edit(T(1, "PWM duty (%)"), "33.3");
  f.Edit(T(2, "Use or not"), "Use");
  f.Edit(T(2, "Frequency (Hz)"), "77");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "5.5");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "4321");
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "ADCPS (00~FF)"}, "1FF");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 32");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  // The achieved values were written back to the settings, so fitting them again must give the
  // same registers. Otherwise the output would drift with each refresh.
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Now the values also pass through the file, where they are stored with six decimals. The lost
  // digits must not change which dividers are picked.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCPS = 0xFF;", "ADC prescaler")));
}

TEST_F(Zelbo02Test, AnItemWithoutAGroupChangesNothing) {
  f.Load();
  const std::string before = f.AllText();
  // The name matches a real item in several groups, but with no parent there is nothing to say
  // which unit is meant. The call still returns true, and the generated text has to stay the same.
  auto loose = CGridProperty::MakeItem("Use or not", "Use", "");
  EXPECT_TRUE(dev().OnPropertyChanged(loose.get()));
  EXPECT_EQ(f.AllText(), before);
}

}  // namespace
