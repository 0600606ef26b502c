/*
 * Exercises the settings and code generator of the Morvel03 and Morvel02 devices through a
 * DeviceFixture. A test changes settings by loading a work file, editing grid items or assigning
 * device fields directly, then compares grid contents, saved records, warnings and generated C
 * text with exact expectations. Direct assignments need a Refresh before the generated text is
 * read, because the text lives in the shared sourceSections and not in the fields. Expected
 * numbers follow from the clock, 16 MHz unless a test changes it, so a change to clock or rounding
 * rules shows up in many tests together.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/morvel_nistra/Morvel02.h"
#include "devices/morvel_nistra/Morvel03.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Builds an expected code line: a tab, the statement padded to 16 columns, a tab and the comment.
// A statement longer than 16 characters is not cut, it just pushes the comment along. The
// expectations compare whole strings, so the padding must match the generator's exactly.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Takes the direct sub-items in grid order without descending into them, so a nested group
// contributes just its own name.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// Fixture for both parts: the part name picks the device through its header name, while the pins
// come from the dev_Morvel03 library in either case. A derived fixture only has to pass another
// part name.
class Morvel03Test : public ::testing::Test {
 protected:
  explicit Morvel03Test(const char* part = "Morvel03")
      : f(CreateDevice(std::string(part) + ".h"), part, "SOP", SampleLibraryPins("dev_Morvel03", part)) {
    f.dev().headerName = std::string(part) + ".h";
  }
  // The cast is unchecked, so the factory must have returned a CDev_Morvel03 or a class derived
  // from it.
  CDev_Morvel03& d() { return static_cast<CDev_Morvel03&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Defaults are restored before loading, so records absent from the text hold default values and
  // not leftovers of an earlier load. The ASSERT ends just this helper; a calling test carries on
  // after a failed load.
  void Reload(const std::string& text) {
    WriteWorkFile(text);
    d().InitDefaults();
    ASSERT_TRUE(d().LoadProject());
  }
  // Finds the pin by function name, then tries ten name slots without regard to case. There is no
  // break, so the last matching slot wins, and with no match the earlier selection stays. A k of
  // zero or more overrides the search with a raw function index.
  void Select(const char* function, int k = -1) {
    int pin = d().FindPinByName(function);
    ASSERT_GT(pin, 0) << function;
    for (int i = 0; i < 10; ++i)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(i), pin), function)) d().GetPin(pin)->selectedFunction = i;
    if (k >= 0) d().GetPin(pin)->selectedFunction = k;
  }
  // Needs the complete warning text; a partial match does not count.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  // Lists the init calls of the main section in order, without indentation or what follows the
  // parentheses. For "\tport_init();" the "()" is found at 10, so 11 characters are taken from
  // index 1, giving "port_init()".
  Lines MainCalls() {
    Lines out;
    for (const std::string& l : sourceSections[SECTION_MAIN].AllLines())
      if (l.find("_init()") != std::string::npos) out.push_back(l.substr(1, l.find("()") + 1));
    return out;
  }
  // Returns the saved records from the first CLK line onward. Blank lines and the PORT and PCOM
  // lines are dropped, so the expected lists don't depend on the pin setup.
  Lines OwnRecords() {
    Lines own;
    bool seen = false;
    for (const std::string& l : SplitLines(f.SavedText())) {
      if (l.rfind("CLK", 0) == 0) seen = true;
      if (seen && !l.empty() && l.rfind("PORT", 0) != 0 && l.rfind("PCOM", 0) != 0) own.push_back(l);
    }
    return own;
  }
  // Returns the first line of port_init() that contains the text, or an empty string if none does.
  // Callers pass "PSR0 =" with the equals sign, to hit the assignment and not another mention of
  // the register.
  std::string PortLine(const char* reg) {
    for (const std::string& l : f.Body("void port_init()"))
      if (l.find(reg) != std::string::npos) return l;
    return "";
  }
  DeviceFixture f;
};

// Default Touch record, laid out like the ADC and LVI records: two flags, ten integers and six
// reals. The third integer is what touchSetting.values[2] holds.
const char* const kTouchRecord =
    "Touch 0 0 17829888 16777216 -1207894222 537134132 50529027 538973204 16 0 0 0 0.000000 0.000000 0.000000 "
    "0.000000 0.000000 0.000000";

// ---- Settings, records and clock ----------------------------------------------------------------

TEST_F(Morvel03Test, VectorsPinsAndSavedRecords) {
  // Must stop the test on failure, since the checks below index vectors up to 14.
  ASSERT_EQ(d().vectors.size(), 17u);
  int named = 0;
  for (const auto& v : d().vectors) named += v.routineName[0] != 0;
  EXPECT_EQ(named, 12);
  EXPECT_STREQ(d().vectors[5].routineName, "INT_TouchSync()");
  EXPECT_STREQ(d().vectors[10].description, "USART1 Rx interrupt");
  EXPECT_STREQ(d().vectors[14].routineName, "INT_LVI()");
  EXPECT_STREQ(d().vectors[4].routineName, "");

  // These three pins differ from their neighbour P15: they offer debounce but neither pull-up nor
  // open drain.
  for (const char* name : {"P12", "P13", "P14"}) {
    const int pin = d().FindPinByName(name);
    EXPECT_FALSE(d().PinHasFeature(pin, PIN_PULLUP)) << name;
    EXPECT_FALSE(d().PinHasFeature(pin, PIN_OPEN_DRAIN)) << name;
    EXPECT_TRUE(d().PinHasFeature(pin, PIN_DEBOUNCE)) << name;
  }
  EXPECT_TRUE(d().PinHasFeature(d().FindPinByName("P15"), PIN_PULLUP));

  // State of a freshly built device, before any load has adjusted the requested values to what the
  // counters can reach.
  Lines expected = {"CLK 0 0", "BIT 0 0 5", "EXTINT0 0 0 0", "EXTINT1 0 0 0", "FRC 0 0",
                    "I2C 0 0 0 0 0 50.000000 10000.000000", "TMR0 0 0 0 1.000000 0 50.000000",
                    "TMR1 0 0 0 1.000000 0 50.000000", "UART 0 0 0 0 9600.000000 0 8 1", "WDT 0 0 0 0",
                    "ADC 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000",
                    kTouchRecord,
                    "LVI 0 0 9 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000"};
  EXPECT_EQ(OwnRecords(), expected);
  f.Load();
  // Loading replaces requested values with reachable ones. At 16 MHz a 10 kHz I2C period is 1600
  // clocks, and 803 of them give 50.1875%. For the UART, 16000000 / (16 * (103 + 1)) =
  // 9615.384615. The watchdog count of 0 is raised to 1.
  expected[5] = "I2C 0 0 0 0 0 50.187500 10000.000000";
  expected[8] = "UART 0 0 0 0 9615.384615 0 8 1";
  expected[9] = "WDT 0 0 0 1";
  EXPECT_EQ(OwnRecords(), expected);
}

// Feeds duplicate and out-of-range records. For BIT and UART the first line counts; for FRC, I2C
// and TMR1 the last one does. Which rule a record follows is part of the file format, so existing
// project files depend on it.
TEST_F(Morvel03Test, RecordsFirstOrLastLineAndMadeSafe) {
  Reload(
      "BIT 1 1 3\nBIT 0 0 4\n"
      "FRC 1 0\nFRC 0 1\n"
      "I2C 1 0 0 0 0 50.0 10000.0\nI2C 0 1 1 81 3 30.0 20000.0\n"
      "TMR1 1 1 2 3.0 1 20.0\nTMR1 0 1 1 7.5 0 30.0\nTMR2 1 1 1 9.0 1 10.0\n"
      "UART 1 1 0 1 4800.0 4 10 0\nUART 0 0 0 0 1200.0 1 5 2\n"
      "WDT 1 1 1 0\n"
      "CLK 3 7\n"
      "EXTINT1 1 0 9\n");
  EXPECT_TRUE(d().bitUse);
  EXPECT_EQ(d().bitPeriod, 3);
  EXPECT_FALSE(d().frcUse);
  EXPECT_TRUE(d().frcInterrupt);
  EXPECT_FALSE(d().i2c.i2cUse);
  // The record holds 81, which is 0x51; the lowest bit is cleared because the address must be
  // even.
  EXPECT_EQ(d().i2c.i2cAddress0, 0x50);
  EXPECT_FALSE(d().timer[1].use);
  EXPECT_EQ(d().timer[1].function, 1);
  EXPECT_DOUBLE_EQ(d().timer[1].periodMs, 7.5);
  // The TMR2 line matches no timer of this device and must not spill into another one.
  EXPECT_FALSE(d().timer[0].use);
  EXPECT_TRUE(d().uart.use);
  EXPECT_TRUE(d().uart.sync);
  // Parity 4, 10 data bits and 0 stop bits are out of range and fall back to the defaults 0, 8 and
  // 1, while the valid fields of the same line are kept.
  EXPECT_EQ(d().uart.parity, 0);
  EXPECT_EQ(d().uart.dataBits, 8);
  EXPECT_EQ(d().uart.stopBits, 1);
  EXPECT_EQ(d().wdtCount, 1);
  EXPECT_TRUE(d().wdtClockDivided);
  // Source 3 and divider 7 both fall back to 0, as does the external interrupt's detection 9
  // below.
  EXPECT_EQ(d().clockSource, 0);
  EXPECT_EQ(d().clockDivider, 0);
  EXPECT_EQ(d().extInt[1].detection, 0);

  // A file without "Touch" keeps the image, and saving writes it back.
  EXPECT_EQ(d().touchSetting.values[2], -1207894222);
  const std::string saved = f.SavedText();
  EXPECT_NE(saved.find(std::string(kTouchRecord) + "\n"), std::string::npos);

  // The divider is a power of two: 128000 / 2^3 = 16000 and 16000000 / 2^2 = 4000000. The fields
  // are set directly here, bypassing the range check on load, so GetSystemClock itself has to
  // treat divider 7 as no division.
  struct Clock {
    int source, divider;
    double hz;
  } clocks[] = {{1, 3, 16000.0}, {0, 7, 16000000.0}, {0, 2, 4000000.0}, {1, 0, 128000.0}};
  for (const Clock& c : clocks) {
    d().clockSource = c.source;
    d().clockDivider = c.divider;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.hz) << c.source << " " << c.divider;
  }
}

// ---- Groups, edits and searches --------------------------------------------------------------------

TEST_F(Morvel03Test, GroupsAndItemsInOrder) {
  // The grid is filled by loading, so the groups can be looked up only after this call.
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "Free run counter", "I2C interface", "LVI", "Timer/Capture/PWM", "UART interface",
                        "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (Lines{"Int. RC 16MHz", "Ring OSC 128KHz"}));
  EXPECT_EQ(g("A/D convertor"),
            (Lines{"Use or not", "Interrupt", ".TS_CON : Control Reg.", ".TS_MODE : Mode Reg.",
                   ".TS_CLK_CFG : Clock Configuration Reg.", "TRIM_A_OSC : RING OSC. ADC Trimming Selection Reg."}));
  EXPECT_EQ(Names(f.Item({"A/D convertor", ".TS_CON : Control Reg."})), (Lines{"OSC", "BandGap Ref"}));
  EXPECT_EQ(f.Item({"A/D convertor", ".TS_CLK_CFG : Clock Configuration Reg.", "ADC_OSC divider"})->GetOptions().size(), 8u);
  EXPECT_EQ(g("Ext. interrupt"), (Lines{"INT0", "INT1"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (Lines{"Timer0", "Timer1"}));
  EXPECT_EQ(g("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity",
                                        "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (Lines{"Use or not", "Action", "Clock source", "WDTR (8bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Clock source"})->GetOptions(), (Lines{"BIT OVF", "BIT OVF / 4"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
}

// Each edit goes through the grid as typed text. The checks then cover both the stored field and
// the value the grid shows after correction.
TEST_F(Morvel03Test, EditsAndSearches) {
  f.Load();
  const double fx = 16000000.0;
  // With 16 clocks per bit, count 103 means 104 steps: 16000000 / (16 * 104) = 9615.38, the
  // closest match to 9600 without double speed.
  EXPECT_EQ(d().i2c.i2cHighCount, 200);
  EXPECT_EQ(d().i2c.i2cLowCount, 199);
  EXPECT_EQ(d().uart.baudCount, 103);
  EXPECT_EQ(d().uart.doubleSpeed, 0);

  // Zero is raised to the smallest count, 1, and a value wider than eight bits ends as 0xFF.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x00");
  EXPECT_EQ(d().wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x1FF");
  EXPECT_EQ(d().wdtCount, 0xFF);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x51");
  EXPECT_EQ(f.Item({"I2C interface", "Address 0 (even only)"})->GetValue(), "0x50");

  // A zero period gives the shortest setting instead of a division by zero. Count 3 stands for 4
  // clocks, which is 0.25 microseconds at 16 MHz.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0");
  EXPECT_EQ(d().timer[0].prescalerIndex, 0);
  EXPECT_EQ(d().timer[0].periodCount, 3);
  EXPECT_DOUBLE_EQ(d().timer[0].periodMs, 4 / fx * 1000);
  // Zero frequency is the opposite extreme: the largest prescaler index and a full 16-bit count.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "0");
  EXPECT_EQ(d().timer[0].prescalerIndex, 7);
  EXPECT_EQ(d().timer[0].periodCount, 65535);

  f.Edit({"A/D convertor", ".TS_CON : Control Reg.", "OSC"}, "Enable");
  f.Edit({"A/D convertor", ".TS_MODE : Mode Reg.", "Port status"}, "output High");
  f.Edit({"A/D convertor", ".TS_CLK_CFG : Clock Configuration Reg.", "ADC_OSC divider"}, "OSC/128");
  f.Edit({"A/D convertor", "TRIM_A_OSC : RING OSC. ADC Trimming Selection Reg.", "Trim (8bit Hex)"}, "1A5");
  // All four converter registers share one integer, lowest byte first: TS_CON 0x10, TS_MODE 0x02,
  // TS_CLK_CFG 0x70 and TRIM_A_OSC 0xA5. The trim text "1A5" is read as hex without a prefix and
  // keeps its low eight bits. The cast is needed because the top bit makes the stored int
  // negative.
  EXPECT_EQ(d().adcSetting.values[0], static_cast<int>(0xA5700210u));
  EXPECT_EQ(f.Item({"A/D convertor", "TRIM_A_OSC : RING OSC. ADC Trimming Selection Reg.", "Trim (8bit Hex)"})->GetValue(),
            "0xA5");
  f.Edit({"A/D convertor", ".TS_CON : Control Reg.", "OSC"}, "Disable");
  EXPECT_EQ(d().adcSetting.values[0] & 0xFF, 0x00);

  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Even");
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  // Synchronous mode uses 2 clocks per step, so 9600 baud would need a count near 832. The count
  // stops at 255, and the rate shown becomes 16000000 / (2 * 256) = 31250.
  EXPECT_EQ(d().uart.baudCount, 255);
  EXPECT_DOUBLE_EQ(d().uart.baudRate, 31250.0);

  f.Edit({"System clock", "Clock source"}, "Ring OSC 128KHz");
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "0.128000");
}

// Builds its own four-pin package for each spelling. The transmit pin is present in every case, so
// the receive pin alone decides whether the group appears.
TEST(Morvel03Package, UartGroupNeedsAReceivePinOfEitherSpelling) {
  for (const char* rx : {"P10/RXD1", "P10/RxD", "P10"}) {
    DeviceFixture f(CreateDevice("Morvel03.h"), "Morvel03", "SOP", {"VDD", rx, "P11/TxD", "VSS"});
    f.Load();
    EXPECT_EQ(f.grid().FindProperty("UART interface") != nullptr, std::string(rx) != "P10") << rx;
  }
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Morvel03Test, DefaultsAndClock) {
  f.Load();
  // With default settings three routines are still called, LVI_init among them, although no
  // peripheral has been switched on. The list also fixes their order.
  EXPECT_EQ(MainCalls(), (Lines{"port_init()", "clock_init()", "LVI_init()"}));
  // The mask 0x9e clears bits 0x61, which the clock setting then fills. Divider 0 therefore still
  // needs a write of 0x00, whereas divider 1 is the default clock and needs none. Source 1 with
  // divider 3 sets all of 0x61.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (16.000000MHz)"), L("SCCR = (SCCR & 0x9e) | 0x00;", "clock changed")}));
  EXPECT_EQ(f.Body("void LVI_init()"), (Lines{C("initialize LVI, BOD"), L("BODR = 0x09;", "set LVI & BOD")}));
  d().clockDivider = 1;
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (8.000000MHz)"), C("Nothing to do for the default clock")}));
  d().clockSource = 1;
  d().clockDivider = 3;
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("Ring OSC. (0.016000MHz)"), L("SCCR = (SCCR & 0x9e) | 0x61;", "clock changed")}));
}

TEST_F(Morvel03Test, PortSelection) {
  f.Load();
  // Closing part of port_init(), compared from the end so that the pin-dependent lines before it
  // don't matter. The registers the generator cannot fill in are written as commented-out
  // templates.
  const Lines tail = {C("Set port function"),
                      L("PSR0 = 0x00;", "Enable digital input mode of P0 Ports"),
                      L("PSR2 = 0x00;", "Enable digital input mode of P2 Ports"),
                      "",
                      L("//PSR1 = 0x??;", "VIH, USART, I2C selection"),
                      L("//PSRPWM = 0x??;", "PWM output port selection"),
                      "",
                      L("//DIMME = 0x??;", "Enable P03~01 dimming"),
                      L("//DIMM1 = 0x??;", "selection"),
                      L("//DIMM2 = 0x??;", "selection"),
                      L("//DIMM3 = 0x??;", "selection")};
  Lines port = f.Body("void port_init()");
  // Guards the iterator arithmetic below, which would step before the beginning of a shorter body.
  ASSERT_GE(port.size(), tail.size());
  EXPECT_EQ(Lines(port.end() - tail.size(), port.end()), tail);

  // The function index that sets a bit differs by pin: P00 and P21 use index 1 (bits 0x01 and
  // 0x02), P07 uses index 2 (0x80). Index 1 on P07 leaves its bit clear, and -1, meaning no
  // selection, sets nothing.
  struct Row {
    int p07, p00, p21;
    const char* psr0;
    const char* psr2;
  } rows[] = {{1, 1, 1, "PSR0 = 0x01;", "PSR2 = 0x02;"}, {2, 0, 0, "PSR0 = 0x80;", "PSR2 = 0x00;"},
              {-1, -1, -1, "PSR0 = 0x00;", "PSR2 = 0x00;"}};
  for (const Row& r : rows) {
    d().GetPin(d().FindPinByName("P07"))->selectedFunction = r.p07;
    d().GetPin(d().FindPinByName("P00"))->selectedFunction = r.p00;
    d().GetPin(d().FindPinByName("P21"))->selectedFunction = r.p21;
    f.Refresh();
    EXPECT_EQ(PortLine("PSR0 ="), L(r.psr0, "Enable digital input mode of P0 Ports")) << r.p07;
    EXPECT_EQ(PortLine("PSR2 ="), L(r.psr2, "Enable digital input mode of P2 Ports")) << r.p21;
  }
}

TEST_F(Morvel03Test, AdcWithTheSharedTouchVector) {
  f.Load();
  d().adcSetting.flags[0] = d().adcSetting.flags[1] = true;
  // The word unpacks to TS_CON 0xFF, TS_MODE 0x03, TS_CLK_CFG 0x12 and trim 0x5A. The generated
  // code has 0x23 and 0x92 instead, because the generator adds 0x20 to the mode and 0x80 to the
  // clock configuration.
  d().adcSetting.values[0] = static_cast<int>(0x5A1203FFu);
  // The channel mask is split over two registers: AN0 becomes bit 0 of ADC_CH_SELL and AN15
  // becomes bit 7 of ADC_CH_SELH.
  Select("AN0");
  Select("AN15");
  f.Refresh();
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("TS_CON = 0xFF;", "set control"), L("TS_MODE = 0x23;", "set mode"),
                   L("ADC_CH_SELH = 0x80;", "enable channels"), L("ADC_CH_SELL = 0x01;", "enable channels"),
                   L("TS_CLK_CFG = 0x92;", "set clock configuration"), L("TRIM_A_OSC = 0x5A;", "set trimming"), "",
                   L("IE |= 0x20;", "enable ADC interrupt")}));
  EXPECT_EQ(f.Body("void INT_TouchSync() interrupt 5", SECTION_INTERRUPTS),
            (Lines{C("TSYNC interrupt"), C("TODO: add your code here"),
                   "\tif (TS_CON & 0x04) TS_CON &= 0x04;\t// clear ADC/Touch INT."}));
}

// Switches on many peripherals together but leaves most pins unselected, so the init routines and
// the pin warnings are checked in one pass. The interrupt enable bits follow the vector number in
// groups of six: vectors 10 and 11 give 0x30 in IE1, vector 14 gives 0x04 in IE2.
TEST_F(Morvel03Test, InterruptsTimersUartAndWatchdog) {
  f.Load();
  d().extInt[0] = {true, true, 4};
  d().frcUse = d().frcInterrupt = true;
  d().bitUse = d().bitInterrupt = true;
  d().i2c.i2cUse = true;
  d().lviSetting.values[0] = 0x09;
  d().timer[1].use = d().timer[1].interrupt = true;
  d().timer[1].function = 2;
  d().timer[1].pwmHighFirst = true;
  Select("PWM1");
  d().uart.use = d().uart.rxInterrupt = d().uart.txInterrupt = true;
  d().uart.dataBits = 9;
  d().uart.parity = 1;
  d().wdtUse = d().wdtClockDivided = true;
  f.Refresh();
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIEDGE = 0x01;", "level / edge"), L("EIPOLA = 0x01;", "polarity"),
                   L("EIBOTH = 0x00;", "both polarity"), L("EIFLAG = 0x00;", "clear all flags"),
                   L("IE |= 0x01;", "INT. 1~0"), L("EIENAB = 0x01;", "enable INT pin")}));
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT0"));
  EXPECT_EQ(f.Body("void FreeRunCnt_init()"),
            (Lines{C("initialize Free run counter"), L("FCMR = 0xC0;", "enable & clear"),
                   L("IE1 |= 0x04;", "Enable Free run counter interrupt")}));
  EXPECT_EQ(f.Body("void BIT_init()"), (Lines{C("initialize Basic interval timer"), L("BCCR = 0x05;", "setting"),
                                             L("IE2 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_EQ(f.Body("void LVI_init()"), (Lines{C("initialize LVI, BOD"), L("BODR = 0x09;", "set LVI & BOD")}));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  // The period count is 0x3E7F = 15999, one less than the 16000 clocks in 1 ms at 16 MHz. The 50%
  // duty count is 0x1F3F = 7999, again one less than its 8000 clocks.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1CR = 0xC2;", "PWM setting"), L("PWM1PRL = 0x7F;", "period count Low"),
                   L("PWM1PRH = 0x3E;", "period count High"), L("PWM1DRL = 0x3F;", "duty count Low"),
                   L("PWM1DRH = 0x1F;", "duty count High"), L("T1CR1 = 0x03;", "port setting"),
                   L("T1CR |= 0x01;", "clear counter"), L("IE2 |= 0x02;", "Enable Timer1 interrupt")}));
  // The line comment shows the reachable rate cut to whole bps, 9615, and UBAUD 0x67 is the count
  // 103. UCTRL2 is written twice: the UART is activated first, and the interrupt and speed bits
  // are added with |= so that the activation bit survives.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART : ASync. 9615bps E 9 1"), L("UCTRL2 = 0x02;", "activate UART"),
                   L("UCTRL1 = 0x2E;", "Async/Sync, bit count, parity"), L("UCTRL2 |= 0xEC;", "interrupt, speed"),
                   L("//UCTRL2 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                   L("UCTRL3 = 0x00;", "stop bit"), L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit"),
                   L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit"), L("UBAUD = 0x67;", "baud rate"),
                   "", L("IE1 |= 0x30;", "enable UART interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART_Rx() interrupt 10"));
  EXPECT_TRUE(HasRoutine("void INT_USART_Tx() interrupt 11"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{S("unsigned char dat;"), "\t", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
                   S("return\tdat;")}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USTAT & 0x80));", "wait"), L("UDATA = dat;", "write")}));
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"), L("WDTMR = 0x90;", "setting"),
                   S("WDT_clear();"), L("IE2 |= 0x08;", "Enable WDT interrupt")}));

  // Either spelling of the UART pins counts.
  Select("RXD1");
  Select("TxD");
  // Differs from the earlier 0x09 by bit 0x04, which is what brings in the interrupt enable line
  // and the INT_LVI routine.
  d().lviSetting.values[0] = 0x0D;
  f.Refresh();
  EXPECT_FALSE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_FALSE(HasWarning("UART : Select pin function as TxD"));
  EXPECT_EQ(f.Body("void LVI_init()").back(), L("IE2 |= 0x04;", "Enable LVI interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_LVI() interrupt 14"));
}

// Checks that generating is repeatable and that a save and reload round trip is stable. The
// periods, duties and baud rate don't divide evenly into the 4 MHz clock, so a correction that
// rounded a little further on each pass would change the text.
TEST_F(Morvel03Test, RefreshAndReopenChangeNothing) {
  f.Load();
  d().i2c.i2cUse = d().i2c.i2cMaster = true;
  d().i2c.i2cHighDuty = 2.0;
  for (auto& t : d().timer) {
    t.use = true;
    t.function = 2;
    t.periodMs = 12.3456;
    t.pwmDuty = 33.3;
  }
  d().uart.use = true;
  d().uart.baudRate = 115200.0;
  d().adcSetting.flags[0] = d().adcSetting.flags[1] = true;
  d().clockDivider = 2;
  f.Refresh();
  const std::string first = f.AllText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  const std::string saved = f.SavedText();
  // Reopening runs the correction of values again on numbers that were already corrected; neither
  // the records nor the code may move.
  f.Load();
  EXPECT_EQ(f.SavedText(), saved);
  EXPECT_EQ(f.AllText(), first);
}

// ---- Morvel02 -----------------------------------------------------------------------------------------

class Morvel02Test : public Morvel03Test {
 protected:
  Morvel02Test() : Morvel03Test("Morvel02") {}
};

// The ADC record has both flags set, which on Morvel03 would produce converter code and an
// interrupt routine. Here the group and the code must be absent, yet the record has to survive
// loading and saving so that a project keeps those settings.
TEST_F(Morvel02Test, NoConverterGroupOrCodeButTheRecordStays) {
  ASSERT_NE(dynamic_cast<CDev_Morvel02*>(&f.dev()), nullptr);
  EXPECT_EQ(d().vectors.size(), 17u);
  WriteWorkFile("ADC 1 1 305419896 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n");
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt", "Free run counter",
                        "I2C interface", "LVI", "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  EXPECT_TRUE(d().adcSetting.flags[0]);
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ADC_init()"));
  EXPECT_FALSE(HasRoutine("void INT_TouchSync() interrupt 5"));
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_init"), std::string::npos);
  EXPECT_NE(f.SavedText().find("ADC 1 1 305419896 0 0 0 0 0 0 0 0 0 0.000000"), std::string::npos);

  // The flag line of vector 5 names the touch sensor alone, should a routine be made for it.
  ASSERT_TRUE(d().EmitInterruptRoutine(5));
  EXPECT_EQ(f.Body("void INT_TouchSync() interrupt 5", SECTION_INTERRUPTS).back(),
            "\tif (TS_CON & 0x04) TS_CON &= 0x04;\t// clear Touch INT.");
}

}  // namespace
