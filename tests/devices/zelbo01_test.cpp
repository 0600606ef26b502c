/*
 * Checks one microcontroller device of a code generator, from its saved records and property grid
 * down to the C source it emits. A fixture owns the device; a test changes settings either by
 * writing record text and loading it, or by editing grid items, then reads back fields, item
 * texts, warnings or generated function bodies. Edits need a grid, so tests that use them call
 * Load first. The test framework builds a new fixture for each TEST_F, but within a test the edits
 * pile up, and later expectations depend on earlier ones. The divider searches are also called
 * directly with fixed clocks, and one plain test compares the shared period search with an
 * exhaustive one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/tavel3/Zelbo01.h"
#include "platform/Text.h"
#include "tests/devices/Zelbo01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds the exact text of a generated statement line. The statement is padded to 16 columns, so
// "P2   = 0x00;" with its 12 characters gets four spaces before the tab, while a longer statement
// is not cut. Bodies are compared as whole strings, so a change of padding here breaks nearly all
// the code generation checks.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

class Zelbo01Test : public ::testing::Test {
 protected:
  // The pin table handed over here is the one that FindPinByName and the expected item lists in
  // the tests depend on.
  Zelbo01Test() : f(CreateDevice("Zelbo01.h"), "Zelbo01", "SOP", Zelbo01TestPins()) {}
  // The fixture holds the device through its base type; the cast is unchecked and holds because
  // the constructor created this very device.
  CDev_Zelbo01& dev() { return static_cast<CDev_Zelbo01&>(f.dev()); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before the
  // caller loads it. Opening it this way truncates the file, so records from an earlier call are
  // gone.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Sets a pin's function by name: it finds the pin carrying that name, then counts through its
  // function names until one matches without regard to case. It writes the choice straight into
  // the pin, bypassing the grid. A failed ASSERT leaves this helper but not the calling test.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // The loop's one exit is a match, so the name has to be one of this pin's functions; the check
    // on the pin number above comes first for that reason.
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for one complete line anywhere in a body, tabs and trailing comment included. It says
  // nothing about order or neighbours; tests that care about the sequence compare the full body
  // instead.
  bool HasLine(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Fmt builds the middle step of the path, so T(1, "Function") means Timer/Capture/PWM, then
  // Timer1, then Function.
  CGridProperty* T(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// Collects the direct children's names in display order, without descending, so a comparison
// catches a missing, extra or moved item.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Zelbo01Test, DefaultsVectorsAndSavedRecords) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  // With the flag set the clock is the external frequency, 8 MHz by default; with it clear the
  // clock comes from the internal mode. It is put back because the saved text checked below
  // expects the default record.
  dev().clkFlag = true;
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8000000.0);
  dev().clkFlag = false;
  // The size is asserted before indexing, since a shorter table would make the reads at 16 and 20
  // run past its end. Slot 6 shows that an unused vector keeps its place with an empty name, so
  // that the later indexes still equal the interrupt numbers.
  ASSERT_EQ(dev().vectors.size(), 21u);
  EXPECT_STREQ(dev().vectors[6].routineName, "");
  EXPECT_STREQ(dev().vectors[9].routineName, "INT_ADC()");
  EXPECT_STREQ(dev().vectors[16].routineName, "INT_Timer2()");
  EXPECT_STREQ(dev().vectors[20].routineName, "INT_BIT()");
  EXPECT_STREQ(dev().vectors[10].description, "Comparator interrupt");
  // The device's own records are expected at the very end of the saved text, in this order and
  // with six decimals for real numbers. The CLK record is looked up separately because it lies
  // elsewhere in the text.
  std::string device = "ACOMP 0 0 0 0\nADC 0 0 0 0 1\nBIT 0 0 0.000000\nBUZ 0 0.000000\n";
  for (int n = 0; n < 13; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "OPAMP0 0 0\nOPAMP1 0 0\nSPI 0 0 0 0 0 0 0 0 0 0 0.000000\n";
  // The third number is 0 for Timer0 and 1 for Timer1 and Timer2, which is what n != 0 prints.
  for (int n = 0; n < 3; ++n) device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000\n", n, n != 0);
  device += "WDT 0 0 0\n";
  const std::string saved = f.SavedText();
  // Sizes are unsigned: if the saved text were shorter, the subtraction below would wrap to a huge
  // offset and substr would throw instead of giving a readable failure.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  EXPECT_NE(saved.find("CLK 0 4 8000000.000000\n"), std::string::npos);
}

TEST_F(Zelbo01Test, RecordsFoundAndMadeSafe) {
  // Duplicated, out of range and unknown records in one file. ADC and WDT appear twice with
  // different values to show that the first line counts, SPI twice to show that the last one does.
  // EXTINT13, OPAMP2 and TMR3 are one past the highest index of their kind and must leave the real
  // entries alone.
  WriteWorkFile(
      "CLK 0 9 8000000.0\n"
      "ADC 1 0 16 2 5\nADC 0 1 1 1 1\n"
      "WDT 1 1 77\nWDT 0 0 5\n"
      "SPI 1 0 0 0 0 0 0 0 0 0 0.0\nSPI 0 5 1 1 7 9 1 1 1 1 2.5\n"
      "EXTINT13 1 1 1\nEXTINT12 1 1 2\nOPAMP2 1 1\nOPAMP1 1 1\nTMR3 1 1 1 1 1 5.0 9 1 10.0\n"
      "TMR1 1 0 1 1 7 2.0 305419896 0 150.0\n"
      "ACOMP 1 1 1 5\n");
  ASSERT_TRUE(dev().LoadProject());
  // Mode 9 is outside the eight internal modes and falls back to 4, the 1 MHz default, rather than
  // to 0.
  EXPECT_EQ(dev().clkMode, 4);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1000000.0);
  EXPECT_TRUE(dev().adcUse);
  // The record holds 16, which is out of range and becomes 0, while the valid 2 and 5 after it are
  // kept. One bad field does not discard its record.
  EXPECT_EQ(dev().adcTrigger, 0);
  EXPECT_EQ(dev().adcSamplingFreq, 2);
  EXPECT_EQ(dev().adcSamplingTime, 5);
  EXPECT_TRUE(dev().wdt.use);  // the first WDT line
  EXPECT_EQ(dev().wdt.count, 77);
  EXPECT_FALSE(dev().spi.use);  // the last SPI line
  // The stored 5 ends up as plain 1, unlike the out of range edge and speed, which drop to 0.
  EXPECT_EQ(dev().spi.interrupt, 1);
  EXPECT_EQ(dev().spi.edge, 0);
  EXPECT_EQ(dev().spi.speed, 0);
  EXPECT_DOUBLE_EQ(dev().spiExtra, 2.5);
  EXPECT_TRUE(dev().extInts[12].interrupt);
  EXPECT_EQ(dev().extInts[12].detection, 2);
  EXPECT_TRUE(dev().opamp[1].autoDisable);
  EXPECT_FALSE(dev().opamp[0].use);
  EXPECT_EQ(dev().timers[1].function, 0);
  // 305419896 is 0x12345678, so the 16-bit register value left after masking is 0x5678.
  EXPECT_EQ(dev().timers[1].tdr, 305419896 & 0xFFFF);
  // The stored 150 percent is limited to 100 on loading, before any search has run.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  EXPECT_FALSE(dev().timers[1].pwmPolarity);
  EXPECT_FALSE(dev().timers[2].use);
  EXPECT_EQ(dev().acompEdge, 0);

  // Stored zero counts are raised when their groups are built; wider ones cut to a byte.
  WriteWorkFile("ADC 1 0 1 1 0\nWDT 1 0 0\nCLK 1 4 50000000.0\n");
  // Load is used here instead of LoadProject because the groups have to be built for the zero
  // counts to be raised. The external frequency of 50 MHz is brought down to the 12 MHz upper
  // limit in the same pass.
  f.Load();
  EXPECT_EQ(dev().adcSamplingTime, 1);
  EXPECT_EQ(dev().wdt.count, 1);
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  WriteWorkFile("ADC 1 0 1 1 256\nWDT 1 0 511\n");
  ASSERT_TRUE(dev().LoadProject());
  // 256 has a low byte of 0, and the sampling time must still come out as 1; 511 has a low byte of
  // 0xFF and stays there.
  EXPECT_EQ(dev().adcSamplingTime, 1);
  EXPECT_EQ(dev().wdt.count, 0xFF);
}

TEST_F(Zelbo01Test, SaveLoadSaveRoundTrip) {
  auto& d = dev();
  d.acompUse = d.acompInvert = true;
  d.acompEdge = 2;
  d.adcTrigger = 3;
  d.adcSamplingTime = 0x42;
  d.bit.periodMs = 0.256;
  // Exactly six decimals, as many as the record prints, so the value survives the trip through
  // text. The unrounded 8000000 / 4032 would lose its tail and fail the equality check below.
  d.buzzer.frequency = 1984.126984;
  d.extInts[11] = {true, true, 1};
  d.opamp[0] = {true, true};
  d.spi.master = true;
  d.spi.speed = 6;
  d.spiExtra = 1.25;
  d.timers[2].inputSource = 1;
  d.timers[2].tdr = 0xBEEF;
  d.timers[1].function = 2;
  d.timers[1].pwmDuty = 12.5;
  d.pwmMode[2] = 1;
  d.wdt.action = 1;
  d.wdt.count = 0x33;
  const std::string saved = f.SavedText();
  // A second device starts from its own defaults and was given none of the values above, so what
  // it shows after loading came through the saved records.
  std::unique_ptr<CDev_Parent> other = CreateDevice("Zelbo01.h");
  auto& o = static_cast<CDev_Zelbo01&>(*other);
  ASSERT_TRUE(o.LoadProject());
  EXPECT_TRUE(o.acompInvert);
  EXPECT_EQ(o.acompEdge, 2);
  EXPECT_EQ(o.adcTrigger, 3);
  EXPECT_EQ(o.adcSamplingTime, 0x42);
  EXPECT_DOUBLE_EQ(o.buzzer.frequency, 1984.126984);
  EXPECT_EQ(o.extInts[11].detection, 1);
  EXPECT_TRUE(o.opamp[0].autoDisable);
  EXPECT_EQ(o.spi.speed, 6);
  EXPECT_DOUBLE_EQ(o.spiExtra, 1.25);
  EXPECT_EQ(o.timers[2].tdr, 0xBEEF);
  EXPECT_DOUBLE_EQ(o.timers[1].pwmDuty, 12.5);
  EXPECT_EQ(o.pwmMode[2], 1);
  EXPECT_EQ(o.wdt.action, 1);  // Reset
  // Resetting first makes the reload do the work: without it the old values would still be in
  // memory and the comparison would prove nothing. Comparing the whole text also covers fields not
  // checked one by one above, such as the BIT period and the SPI mode.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Zelbo01Test, ClockAndPinFeatures) {
  const double hz[] = {31250.0, 62500.0, 125000.0, 250000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0};
  // Starts at -1 and ends at 9 to step over both ends of the table; modes outside 0 to 7 must give
  // 1 MHz rather than read beyond it.
  for (int mode = -1; mode <= 9; ++mode) {
    dev().clkMode = mode;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), mode >= 0 && mode < 8 ? hz[mode] : 1000000.0) << mode;
  }
  for (int pin = 1; pin <= dev().pinCount; ++pin) {
    // Function 0 is the pin's port name, and the debounce feature is decided by that name and not
    // by the pin number.
    const std::string name = dev().GetPinFunctionName(NameIndex(0), pin);
    const bool debounce = name == "P00" || name == "P10" || name == "P11" || name == "P13" || name == "P14" ||
                          name == "P15";
    EXPECT_EQ(dev().PinHasFeature(pin, PIN_DEBOUNCE), debounce) << name;
    EXPECT_TRUE(dev().PinHasFeature(pin, PIN_PULLUP));
    EXPECT_TRUE(dev().PinHasFeature(pin, PIN_OPEN_DRAIN));
    EXPECT_FALSE(dev().PinHasFeature(pin, 3));
  }
  // Case matters for the debounce pins.
  dev().SetPinNames(1, "p00/EINT0");
  EXPECT_FALSE(dev().PinHasFeature(1, PIN_DEBOUNCE));
}

// ---- Property groups, edits and refresh -------------------------------------------------------

TEST_F(Zelbo01Test, GroupsAndItemsInOrder) {
  // Loading fills the grid; until then there are no groups to list.
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Analog comparator", "A/D convertor", "Basic interval timer",
                        "Buzzer", "Ext. interrupt", "OPAMP", "SPI interface", "Timer/Capture/PWM", "Watch-dog timer"}));
  auto group = [&](const char* name) { return f.grid().FindProperty(name); };
  EXPECT_EQ(Names(group("Analog comparator")), (Lines{"Use or not", "Interrupt", "Invert output", "INT. edge"}));
  EXPECT_EQ(Names(group("A/D convertor")), (Lines{"Use or not", "Interrupt", "External trigger", "Sampling Freq.",
                                                  "Sampling time (8bit Hex)"}));
  // No pin carries EINT5..EINT10: no sub-groups for them.
  EXPECT_EQ(Names(group("Ext. interrupt")), (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT11", "EINT12"}));
  EXPECT_EQ(Names(group("OPAMP")), (Lines{"OPAMP0", "OPAMP1"}));
  EXPECT_EQ(Names(f.Item({"OPAMP", "OPAMP1"})), (Lines{"Use or not", "Auto disable"}));
  EXPECT_EQ(Names(group("SPI interface")),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  // Timer0 lacks the input source, TDR and PWM items that Timer1 has, and its Function item is
  // disabled further down because there is nothing to choose.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(Names(group("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_FALSE(T(0, "Function")->IsEnabled());
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "1.0MHz");
}

TEST_F(Zelbo01Test, EditsAndVisibility) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.2");
  // 0.2 MHz is raised to the 0.4 MHz lower limit. The odd digits are those of 0.4 held in single
  // precision and multiplied by a million; the six decimals shown in the grid hide them.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 400000.0059604645);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "0.400000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  // Text that is not a number leaves the previous 12 MHz in place.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "fast");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  // Read as hexadecimal and cut to the low byte: 1FF gives 0xFF. The 100 entered next is 0x100,
  // whose low byte is 0, and is then raised to the minimum of 1.
  f.Edit({"A/D convertor", "Sampling time (8bit Hex)"}, "1FF");
  EXPECT_EQ(dev().adcSamplingTime, 0xFF);
  EXPECT_EQ(f.Item({"A/D convertor", "Sampling time (8bit Hex)"})->GetValue(), "0xFF");
  f.Edit({"A/D convertor", "Sampling time (8bit Hex)"}, "100");
  EXPECT_EQ(dev().adcSamplingTime, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "xyz");
  EXPECT_EQ(dev().wdt.count, 1);
  f.Edit(T(1, "Function"), "PWM");
  EXPECT_TRUE(T(1, "PWM polarity")->IsVisible());
  EXPECT_TRUE(T(1, "PWM duty (%)")->IsVisible());
  EXPECT_TRUE(T(1, "One Shot/Repeat")->IsVisible());
  EXPECT_FALSE(T(1, "TDR (CDR)")->IsVisible());
  // The input source is disabled but not hidden under PWM, whereas TDR is hidden; the two states
  // are checked separately on purpose of keeping them distinct.
  EXPECT_FALSE(T(1, "input source")->IsEnabled());
  f.Edit(T(1, "PWM duty (%)"), "150");
  // A duty is a whole number of counts, so the percentage is recomputed from the registers, where
  // both counts are stored less one, instead of keeping the number typed in.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0 * (dev().timers[1].dutyCount + 1) / (dev().timers[1].count + 1));
  f.Edit(T(1, "PWM duty (%)"), "-5");
  // Four counts is the shortest duty, stored as 3, so a negative request ends there and not at
  // zero.
  EXPECT_EQ(dev().timers[1].dutyCount, 3);
  f.Edit(T(1, "Frequency (Hz)"), "0");
  // Zero hertz asks for an endless period and gets the longest one: divider 2048 times 65536
  // counts is 134217728 clocks, or 134217.728 ms at 1 MHz.
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 134217728 / 1000000.0 * 1000);
  EXPECT_EQ(dev().timers[1].count, 65535);
  f.Edit(T(2, "input source"), "External");
  EXPECT_TRUE(T(2, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(T(2, "Period (ms)")->IsVisible());
  EXPECT_FALSE(T(2, "Frequency (Hz)")->IsVisible());
  EXPECT_FALSE(T(2, "PWM duty (%)")->IsVisible());
  f.Edit(T(2, "TDR (CDR)"), "12345");
  // The hexadecimal 12345 is cut to 16 bits, which drops the leading 1. Here a too wide value
  // keeps its low digits and is not limited to FFFF.
  EXPECT_EQ(dev().timers[2].tdr, 0x2345);
  f.Edit(T(0, "Period (ms)"), "-1");
  // Four counts at divider 1 and 1 MHz take 0.004 ms, the shortest period Timer0 can give.
  EXPECT_DOUBLE_EQ(dev().timers[0].periodMs, 0.004);
  f.Edit({"SPI interface", "Mode"}, "Slave");
  EXPECT_FALSE(f.Item({"SPI interface", "Speed"})->IsVisible());
  EXPECT_TRUE(f.Item({"SPI interface", "SS pin"})->IsVisible());
  f.Edit({"SPI interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "Speed"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "Tx) transmission"})->IsVisible());
  f.Edit({"OPAMP", "OPAMP1", "Auto disable"}, "Yes");
  EXPECT_TRUE(dev().opamp[1].autoDisable);
  // A cleared comment keeps the old one.
  const int pin = dev().FindPinByName("P21");
  // The group's name is its key in the path and must match to the space: the number is padded to
  // three places, so a pin 7 would read "#7   : P21".
  const std::string pinGroup = Fmt("#%-3d : %s", pin, "P21");
  f.Edit({"I/O ports", "P2 :", pinGroup, "Comment"}, "led");
  f.Edit({"I/O ports", "P2 :", pinGroup, "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(pin)->comment, "led");
  EXPECT_EQ(f.Item({"I/O ports", "P2 :", pinGroup, "Comment"})->GetValue(), "led");
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Zelbo01Test, SearchTable) {
  struct BitRow {
    double fx, request, achieved;
    int select;
  };
  // The period is 2 << select clocks. At 1 MHz, 0.2 ms is 200 clocks, nearer to 256 (select 7)
  // than to 128. At 8 MHz, 0.0075 ms is 60 clocks, which goes to 64, select 5. Zero and huge
  // requests land on the two ends.
  for (const BitRow& r : {BitRow{1000000.0, 0.0, 0.002, 0}, BitRow{1000000.0, 0.2, 0.256, 7},
                          BitRow{1000000.0, 1e9, 0.256, 7}, BitRow{8000000.0, 0.0075, 0.008, 5}}) {
    dev().bit.periodMs = r.request;
    dev().bit.FitMultiplierOnly(r.fx);
    EXPECT_EQ(dev().bit.interval, r.select) << r.request;
    EXPECT_DOUBLE_EQ(dev().bit.periodMs, r.achieved) << r.request;
  }
  struct BuzRow {
    double fx, request, achieved;
    int divider, count;
  };
  // The frequency is fx / (2 * divider * (count + 1)). For 2000 Hz at 8 MHz and divider 32 the
  // ideal is 62.5 counts; 63 gives 1984.13 Hz and 62 gives 2016.13, so 63 is closer and is stored
  // as 62. In the last row 257 counts would be closer to 243.5 Hz, but the count register ends at
  // 255.
  for (const BuzRow& r : {BuzRow{8000000.0, 2000.0, 8000000.0 / (64 * 63), 32, 62},
                          BuzRow{1000000.0, 0.0, 7.62939453125, 256, 255},
                          BuzRow{1000000.0, 1e9, 1000000.0 / 64, 32, 0},
                          BuzRow{8000000.0, 243.5, 8000000.0 / (128 * 256), 64, 255}}) {
    dev().buzzer.frequency = r.request;
    dev().buzzer.Fit(r.fx);
    EXPECT_EQ(dev().buzzer.prescaler, r.divider) << r.request;
    EXPECT_EQ(dev().buzzer.count, r.count) << r.request;
    EXPECT_DOUBLE_EQ(dev().buzzer.frequency, r.achieved) << r.request;
    // Searching again from the achieved value keeps the registers.
    const int divider = dev().buzzer.prescaler, count = dev().buzzer.count;
    dev().buzzer.Fit(r.fx);
    EXPECT_EQ(dev().buzzer.prescaler, divider) << r.request;
    EXPECT_EQ(dev().buzzer.count, count) << r.request;
  }
  struct TimerRow {
    int n, function;
    double fx, request;
    int select, count;
    double achieved;
  };
  // Select is an index into the timer's divider table and count is stored less one. First row: 1
  // ms at 1 MHz is 1000 clocks, and index 5 of Timer0 divides by 4, giving 250 counts, stored as
  // 249. Divider 1 would need 1000 counts, more than 8 bits hold. The 8 ms row must remain the
  // last one for Timer1, because the duty checks after the loop read what it leaves.
  const TimerRow rows[] = {
      {0, 0, 1000000.0, 1.0, 5, 249, 1.0},     {0, 0, 8000000.0, 1.0, 3, 124, 1.0},
      {0, 0, 1000000.0, 0.0001, 6, 3, 0.004},  {0, 0, 1000000.0, 1e9, 0, 255, 1048.576},
      {1, 2, 1000000.0, 0.004, 6, 3, 0.004},   {1, 2, 1000000.0, 8.0, 6, 7999, 8.0},
      {2, 0, 31250.0, 1e9, 0, 65535, 4294967.296},
  };
  for (const TimerRow& r : rows) {
    tavel3::TimerSettings& t = dev().timers[r.n];
    t.function = r.function;
    t.periodMs = r.request;
    t.pwmDuty = 50.0;
    // Timer0 has its own search because it counts 8 bits and uses a different divider table from
    // the two 16-bit timers.
    if (r.n == 0) dev().BestFitTimer0(r.fx);
    else dev().BestFitTimer(r.n, r.fx);
    EXPECT_EQ(t.prescaler, r.select) << r.n << " " << r.request;
    EXPECT_EQ(t.count, r.count) << r.n << " " << r.request;
    EXPECT_NEAR(t.periodMs, r.achieved, 1e-9) << r.n << " " << r.request;
  }
  // Half of the 8000 counts in the last Timer1 row is 4000, stored as 3999.
  EXPECT_EQ(dev().timers[1].dutyCount, 3999);
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 50.0);
  // A period of 0.004 ms has four counts. Half of that would be two, below the minimum duty of
  // four, so the duty becomes the whole period and reads back as 100 percent.
  dev().timers[1].periodMs = 0.004;
  dev().BestFitTimer(1, 1000000.0);
  EXPECT_EQ(dev().timers[1].dutyCount, 3);
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  tavel3::TimerSettings& t2 = dev().timers[2];
  t2.function = 0;
  t2.inputSource = 1;
  t2.tdr = 0x1234;
  t2.periodMs = 3.3;
  dev().BestFitTimer(2, 1000000.0);
  // With the external input the divider table does not apply: select 7 is one past its last index,
  // 6. The count is copied from the TDR value, and the 3.3 ms stays as it was because no period
  // can be worked out without knowing the input's rate.
  EXPECT_EQ(t2.prescaler, 7);
  EXPECT_EQ(t2.count, 0x1234);
  EXPECT_DOUBLE_EQ(t2.periodMs, 3.3);
}

// The windowed period search picks what trying every count picks, on this part's tables.
TEST(Zelbo01Searches, WindowedPeriodSearchMatchesTheBruteForce) {
  struct Table {
    std::vector<int> prescalers;
    int maxCount;
  };
  // The first table is Timer0 with 8-bit counts, the second the 16-bit timers. Both must match the
  // tables the device uses, or this test would vouch for a search nobody runs.
  const Table tables[] = {{{4096, 1024, 256, 64, 16, 4, 1}, 256}, {{2048, 512, 64, 8, 4, 2, 1}, 65536}};
  for (const Table& t : tables) {
    for (double fx : {31250.0, 1000000.0, 8000000.0, 3579545.0}) {
      // Multiplying by 1.3 spreads the requests evenly across the scale, from one clock at 1 MHz,
      // which is below the minimum of four counts, to over an hour.
      for (double ms = 1e-3; ms < 4e6; ms *= 1.3) {
        auto a = common::FitClock(fx, ms, t.prescalers, false, 4, t.maxCount);
        auto b = common::FitClockBrute(fx, ms, t.prescalers, false, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
      // Round half milliseconds up to 20 ms are where several dividers fit exactly: 1 ms at 1 MHz
      // is 1000, 500, 250 or 125 counts with dividers 1, 2, 4 and 8. The shortcut must settle such
      // ties on the same index as the full search.
      for (int half = 1; half <= 40; ++half) {
        auto a = common::FitClock(fx, half / 2.0, t.prescalers, false, 4, t.maxCount);
        auto b = common::FitClockBrute(fx, half / 2.0, t.prescalers, false, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << half / 2.0;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << half / 2.0;
      }
    }
  }
}

// ---- Code generation -----------------------------------------------------------------------------

TEST_F(Zelbo01Test, DefaultsGeneratePortAndClockOnly) {
  f.Load();
  Lines calls;
  // Gathers the calls to init routines from main in order. With every peripheral off there should
  // be just these two, ports before clock.
  for (const srcStrt& l : sourceSections[SECTION_MAIN].funcLines)
    if (l.line.find("_init()") != std::string::npos) calls.push_back(l.line);
  EXPECT_EQ(calls, (Lines{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock")}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.0MHz)"), C("Nothing to do for the default clock")}));
  const Lines port = f.Body("void port_init()");
  const Lines tail = {L("P2IO = 0xFF;", "direction"),
                      L("P2PU = 0x00;", "pullup"),
                      L("P2OD = 0x00;", "open drain"),
                      L("P2   = 0x00;", "port initial value"),
                      "",
                      C("Set port functions"),
                      L("P0FSRH = 0x00;", "P0 selection High"),
                      L("P0FSRL = 0x00;", "P0 selection Low"),
                      L("P1FSR = 0x00;", "P1 selection")};
  // Checked first because the iterator below would otherwise start before the beginning of the
  // body.
  ASSERT_GE(port.size(), tail.size());
  EXPECT_EQ(Lines(port.end() - static_cast<long>(tail.size()), port.end()), tail);
  EXPECT_TRUE(HasLine("void port_init()", L("P0DB = 0x00;", "bit7~6(debounce clock), bit0=P00 debounce")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1DB = 0x00;", "debounce : P15,14,13,11,10")));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Zelbo01Test, PortClockAndAnalogCode) {
  f.Load();
  // P00 alone becomes an input with pull-up and debounce. A direction bit of 1 means output, so
  // P0IO is expected as 0xFE while the pull-up and debounce registers show 0x01.
  for (int bit = 0; bit < 8; ++bit) {
    pinStruct* p = dev().GetPin(dev().FindPinByName(Fmt("P0%d", bit)));
    p->direction = bit == 0 ? 0 : 1;
    p->pullUp = bit == 0;
    p->debounce = bit == 0;
  }
  // The pins are set directly in the device ahead of the clock edit, and the generated text is
  // read after that edit.
  Select("OP0P");
  Select("AN0");
  Select("BUZo");
  Select("Xin");
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "125KHz");
  EXPECT_TRUE(HasLine("void port_init()", L("P0IO = 0xFE;", "direction")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0PU = 0x01;", "pullup")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0DB = 0x01;", "bit7~6(debounce clock), bit0=P00 debounce")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0FSRH = 0x42;", "P0 selection High")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0FSRL = 0x10;", "P0 selection Low")));
  EXPECT_TRUE(HasLine("void port_init()", L("P1FSR = 0x30;", "P1 selection")));
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
  // The order of the lines matters on the chip: start the new oscillator, wait until the flag in
  // bit 7 of BITCR says it has settled, switch to it, and then stop the old one. Stopping the old
  // clock before the switch would leave the processor without one.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (125KHz)"), L("OSCCR = 0x10;", "Set Low Freq. IRC"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "IRC stabilizing time"), L("SCCR = 0x02;", "Change to Low Freq. IRC"),
                   L("OSCCR |= 0x04;", "Disable High Freq. IRC")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0MHz");
  // 8 MHz comes from the same high frequency oscillator as the default, so one register write is
  // enough and no waiting or switching is generated.
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (8.0MHz)"), L("OSCCR = 0x38;", "Set High Freq. IRC")}));
  f.Edit({"System clock", "Clock source"}, "External");
  // Xin was selected earlier in this test: a warning while the clock was internal, it is now what
  // the external clock wants. Xout was never selected, so that warning appears in its place.
  EXPECT_FALSE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock"), L("OSCCR |= 0x02;", "Enable Ext. OSC"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"), L("SCCR = 0x01;", "Change to Ext. OSC"),
                   L("OSCCR |= 0x24;", "Disable Low & High Freq. IRC")}));

  f.Edit({"Analog comparator", "Use or not"}, "Use");
  f.Edit({"Analog comparator", "Invert output"}, "Yes");
  f.Edit({"Analog comparator", "INT. edge"}, "Both");
  f.Edit({"Analog comparator", "Interrupt"}, "Enable");
  // In the bodies checked here and in the next test, interrupt n is enabled by bit n % 6 of the
  // register IE, IE1, IE2 or IE3 picked by n / 6. Interrupt 10 is thus bit 4 of IE1, or 0x10, and
  // the ADC's interrupt 9 is bit 3, or 0x08.
  EXPECT_EQ(f.Body("void COMP_init()"), (Lines{C("initialize analog comparator"), L("ACCSR = 0xC2;", "setting"),
                                               L("IE1 |= 0x10;", "enable comparator interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Comparator() interrupt 10"));

  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "External trigger"}, "Timer 1 A match signal");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "enable ADC"),
                   L("ADCCRH = 0x13;", "trigger source, frequency"), L("IE1 |= 0x08;", "enable ADC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 9"));
  EXPECT_EQ(f.Body("unsigned char ADC_read()"), (Lines{C("read A/D convertor"), L("while(!(ADCCRL & 0x10));", "wait ADC busy"),
                                                       L("return\tADCDR;", "read ADC")}));

  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void OPAMP_init()"));
  // An option on an amplifier that is not in use must not bring the init routine into the output,
  // and when OPAMP1 is turned on below, OPAMP0's stored option must not show up in AMPCR either.
  f.Edit({"OPAMP", "OPAMP0", "Auto disable"}, "Yes");  // not in use: nothing
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void OPAMP_init()"));
  f.Edit({"OPAMP", "OPAMP1", "Use or not"}, "Use");
  f.Edit({"OPAMP", "OPAMP1", "Auto disable"}, "Yes");
  EXPECT_EQ(f.Body("void OPAMP_init()"), (Lines{C("initialize OP-AMP"), L("AMPCR = 0x30;", "set OPAMP")}));
}

TEST_F(Zelbo01Test, TimerBuzzerInterruptSpiAndWatchdogCode) {
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "0.2");
  // The requested 0.2 ms appears as the achieved 0.256 ms, select 7. The pending flag is cleared
  // before the interrupt is enabled, so that a stale one does not fire at once.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x07;", "period = 0.256000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x04;", "Enable BIT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 20"));

  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT0", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT12", "Detection"}, "edge BOTH");
  // Each input has two polarity bits. EINT12 on both edges puts 3 into bits 2 and 3 of EIPOL1,
  // giving 0x0C; EINT0 with its default detection puts 1 into the lowest bits of EIPOL0. IE gets
  // bits 0 and 5 for vectors 0 and 5.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL1 = 0x0C;", "edge : external INT.12~11"),
                   L("EIPOL0 = 0x01;", "edge : external INT.3~0"), L("IE |= 0x21;", "Enable Ext.INT")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0() interrupt 0"));
  EXPECT_TRUE(HasRoutine("void INT_Ext12() interrupt 5"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT12'"));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT0'"));
  // EINT0 and EINT12 keep their interrupt setting but are out of use, and EINT4 is in use without
  // its interrupt. Neither half is enough on its own, so the routine disappears.
  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Not use");
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Not use");
  f.Edit({"Ext. interrupt", "EINT4", "Use or not"}, "Use");
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ExINT_init()"));

  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Mode"}, "Master");
  f.Edit({"SPI interface", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "Leading/Trailing edge"}, "Sample(F), Setup(R)");
  f.Edit({"SPI interface", "Speed"}, "fx/16");
  f.Edit({"SPI interface", "SS pin"}, "Enable");
  f.Edit({"SPI interface", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("SPICR = 0xA9;", "setting"), L("SPISR = 0x04;", "pin enable"),
                   L("//SPISR |= 0x08;", "exchange : MiSo <-> MoSi"), L("IE1 |= 0x20;", "enable SPI2 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_SPI() interrupt 11"));
  // No pin function has been selected in this test, so each of the four signals raises its
  // warning.
  for (const char* pin : {"SS", "MiSo", "MoSi", "SCK"}) EXPECT_TRUE(HasWarning(Fmt("SPI : Select pin function as %s", pin)));
  f.Edit({"SPI interface", "Mode"}, "Slave");
  f.Edit({"SPI interface", "Bit order"}, "LSB first");
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR = 0xC8;", "setting")));

  f.Edit(T(0, "Use or not"), "Use");
  f.Edit(T(0, "Interrupt"), "Enable");
  // T0DR is 249, or 0xF9, for 1 ms at 1 MHz. Divider index 5 sits one bit up in T0CR, which
  // accounts for the 0x0A in 0x8A.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"), L("T0CR = 0x8A;", "timer setting"),
                   L("T0DR = 0xF9;", "period count"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x01;", "Enable Timer0 interrupt")}));

  f.Edit(T(1, "Use or not"), "Use");
  f.Edit(T(1, "Function"), "Capture");
  // EINT11 has not been turned on in this test, and capture on Timer1 depends on it. The function
  // goes back to Timer afterwards so that the external input can be tested.
  EXPECT_TRUE(HasWarning("Capture1 : You have to enable Ext.interrupt 11"));
  f.Edit(T(1, "Function"), "Timer");
  f.Edit(T(1, "input source"), "External");
  f.Edit(T(1, "TDR (CDR)"), "1234");
  f.Edit(T(1, "Interrupt"), "Enable");
  // Select 7 for the external input fills the top three bits of T1CRL, giving 0xE0. The typed TDR
  // 1234 is hexadecimal and is split over the two period registers, and no period is stated since
  // the input's rate is unknown.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit timer, use external input EC1"),
                   L("T1CRH = 0x00;", "timer setting High"), L("T1CRL = 0xE0;", "timer setting Low"),
                   L("//T1CRL |= 0x02;", "select EC1 rising edge"), L("T1ADRH = 0x12;", "period count High"),
                   L("T1ADRL = 0x34;", "period count Low"), L("T1CRH |= 0x80;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer1 interrupt")}));
  EXPECT_TRUE(HasWarning("Timer1 : Select pin function as EC1"));
  EXPECT_TRUE(HasRoutine("void INT_Timer1() interrupt 13"));

  f.Edit(T(2, "Use or not"), "Use");
  f.Edit(T(2, "Function"), "PWM");
  f.Edit(T(2, "Period (ms)"), "8");
  f.Edit(T(2, "One Shot/Repeat"), "Repeat");
  f.Edit(T(2, "PWM polarity"), "Low first");
  f.Edit(T(2, "Interrupt"), "Enable");
  // 8 ms is 8000 counts, stored as 7999 or 0x1F3F, and half of it as 3999 or 0x0F9F, each split
  // into a high and a low register. Repeat mode is a second write on top of the one shot setting.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{C("initialize Timer2"), C("16bit PWM, period = 8.000000mS ( 125.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T2CRH = 0x20;", "PWM setting High, 1 shot mode"),
                   L("T2CRH |= 0x30;", "PWM repeat mode"), L("T2CRL = 0xC4;", "PWM setting Low"),
                   L("T2BDRH = 0x0F;", "duty High"), L("T2BDRL = 0x9F;", "duty Low"),
                   L("T2ADRH = 0x1F;", "period count High"), L("T2ADRL = 0x3F;", "period count Low"),
                   L("T2CRH |= 0x80;", "clear counter"), L("IE2 |= 0x10;", "Enable Timer2 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 16"));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0x80;", "setting"),
                   "\tWDT_clear();", L("IE3 |= 0x02;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 19"));
  // The action decides between the two outcomes: as an interrupt it needs the enable line and a
  // routine, as a reset it needs neither and changes WDTCR from 0x80 to 0xC0.
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"),
                                              L("WDTCR = 0xC0;", "setting"), "\tWDT_clear();"}));

  // The clock is raised before the buzzer is set because the result depends on it: at 1 MHz the
  // nearest to 2000 Hz would be 1953.125 Hz, not the 1984.13 Hz expected here.
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0MHz");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  EXPECT_EQ(f.Body("void BUZ_init()"), (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 1984.126984"),
                                              L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x3E;", "count value")}));
}

TEST_F(Zelbo01Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "8.0MHz");
  f.Edit(T(0, "Use or not"), "Use");
  f.Edit(T(0, "Period (ms)"), "3.21");
  f.Edit(T(1, "Use or not"), "Use");
  f.Edit(T(1, "Function"), "PWM");
  f.Edit(T(1, "Period (ms)"), "0.777");
  f.Edit(T(1, "PWM duty (%)"), "33.3");
  f.Edit(T(2, "Use or not"), "Use");
  f.Edit(T(2, "Frequency (Hz)"), "77");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "243.5");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "0.01");
  f.Edit({"A/D convertor", "Sampling time (8bit Hex)"}, "3C");
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Reopening takes the values from the saved text instead of memory, a harder test than the
  // refresh above since they have been rounded for printing.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Zelbo01Test, AnItemWithoutAGroupChangesNothing) {
  f.Load();
  const std::string before = f.AllText();
  // "Use or not" occurs in many groups, so the name alone cannot tell which peripheral is meant.
  // Without a parent the change must be accepted and have no effect on any of them.
  auto loose = CGridProperty::MakeItem("Use or not", "Use", "");
  EXPECT_TRUE(dev().OnPropertyChanged(loose.get()));
  EXPECT_EQ(f.AllText(), before);
}

}  // namespace
