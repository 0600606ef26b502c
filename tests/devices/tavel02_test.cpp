/*
 * Drives a CDev_Tavel02 object the way the settings grid and the record file do, then compares the
 * C code, interrupt routines and warnings it produces with expected text. Most tests load the
 * device through DeviceFixture, edit grid items by path and read back generated function bodies;
 * others set device fields directly and call one search. The searches overwrite a requested
 * frequency, period or duty with the value the registers can reach, so many checks run them twice
 * or save and reload. Pin functions have to be selected before the edit or load whose warnings are
 * checked. The generated text is read from sourceSections, which the fixture and some tests use
 * directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/tavel1/Tavel02.h"
#include "platform/Text.h"
#include "tests/devices/Tavel02Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

std::vector<std::string> FullPins() { return Tavel02TestPins(); }

// A small package: no P57, no second I2C or UART channel, no INT6.
std::vector<std::string> SmallPins() {
  return {"P00/AN0", "P10/INT0", "P20/SDA0", "P21/SCL0", "P30/RxD0", "P31/TxD0", "P50", "P51",
          "P52",     "P53",      "P54",      "P55",      "P56",      "VDD",      "VSS",      "RESETB"};
}

// Defaults and vector table are set up before the fixture receives the device, so tests that never
// call Load can still run the searches and look up interrupt headers. The unique_ptr hands
// ownership to the caller.
std::unique_ptr<CDev_Tavel02> MakeDevice() {
  auto d = std::make_unique<CDev_Tavel02>();
  d->InitDefaults();
  d->InitVectorTable();
  return d;
}

// Builds a generated line exactly: tab, statement padded to 16 columns, tab, comment.
// "port_init();" has 12 characters and gets four spaces. A statement longer than 16 is not cut;
// its comment just moves right.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

// Whole-line equality, so padding and comment text count. Use HasStatement when the comment does
// not matter.
bool HasLine(const std::vector<std::string>& body, const std::string& line) {
  return std::find(body.begin(), body.end(), line) != body.end();
}
// True when some body line holds the statement (with or without a comment).
bool HasStatement(const std::vector<std::string>& body, const std::string& statement) {
  for (const auto& l : body) {
    std::string s = "\t" + statement;
    // The character after the statement has to be a space or tab. Reading l[s.size()] stays in
    // range because a line that starts with s but differs from it is longer than s. A statement
    // indented by a second tab does not match.
    if (l == s || (l.rfind(s, 0) == 0 && (l[s.size()] == ' ' || l[s.size()] == '\t'))) return true;
  }
  return false;
}
// Searches comments as well as code, which makes it the strict choice for proving that something
// such as "IE0" is absent from a body.
bool HasText(const std::vector<std::string>& body, const std::string& part) {
  for (const auto& l : body)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

// Shared fixture: f owns the device, its grid and its working file, and d is a typed view of that
// same device. Changing a field through d does not regenerate code; an edit, load or refresh has
// to follow before Body shows it.
class Tavel02 : public ::testing::Test {
 protected:
  // The downcast is valid because MakeDevice built exactly this type. The pins argument lets a
  // derived fixture choose another package without repeating the setup.
  explicit Tavel02(std::vector<std::string> pins = FullPins())
      : f(MakeDevice(), "Tavel02", "LQFP", pins), d(static_cast<CDev_Tavel02&>(f.dev())) {}

  void WriteFile(const std::string& text) {
    // Opening the stream empties an earlier file, and binary mode keeps "\n" as one byte on
    // Windows too.
    std::ofstream out(f.workFile(), std::ios::binary);
    out << text;
  }
  // Loads a working data file holding `text` (after the common records the device writes).
  void LoadText(const std::string& text) {
    // The stream is closed when WriteFile returns, so the text is on disk before Load runs.
    WriteFile(text);
    f.Load();
  }
  // Selects `function` on the pin that carries it.
  void Select(const std::string& function) {
    // ASSERT_NE and FAIL return from this helper, not from the calling test. After a wrong name
    // the test goes on with the old pin function, and later failures may only be a consequence.
    int pin = d.FindPinByName(function);
    ASSERT_NE(pin, -1) << function;
    std::string names = d.GetPin(pin)->functionNames;
    int k = 0;
    size_t start = 0;
    while (true) {
      size_t e = names.find('/', start);
      // The position in the slash-separated list is the selection index: for "P00/AN0", "P00" is 0
      // and "AN0" is 1. At the last name e is npos, and substr then takes the rest of the string.
      if (names.substr(start, e - start) == function) break;
      if (e == std::string::npos) FAIL() << function;
      start = e + 1;
      ++k;
    }
    // Stores the choice without regenerating anything. The tests follow it with an edit or a load,
    // and that is when warnings are worked out again.
    d.GetPin(pin)->selectedFunction = k;
  }
  std::vector<std::string> Body(const std::string& header) { return f.Body(header); }
  // Reads the interrupt section as it stands now, so the result reflects the latest regeneration
  // and not an earlier state of the test.
  std::vector<std::string> Routines() { return sourceSections[SECTION_INTERRUPTS].AllLines(); }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }

  // Has to stay declared before d: members are initialised in declaration order, and d is bound to
  // the device that f holds.
  DeviceFixture f;
  CDev_Tavel02& d;
};

// Same fixture with fewer pins, for checking what a setting does when its pin is not on the
// package.
class Tavel02Small : public Tavel02 {
 protected:
  Tavel02Small() : Tavel02(SmallPins()) {}
};

// ---- Class frame ---------------------------------------------------------------------------

TEST_F(Tavel02, FreshDeviceWritesPortAndClockOnly) {
  f.Load();
  const auto& per = sourceSections[SECTION_PERIPHERALS];
  std::vector<std::string> headers;
  // funcLines holds one entry per line with its function name, so runs of the same name are folded
  // to give the order of the functions. clock_init comes first here although main calls port_init
  // first.
  for (const auto& l : per.funcLines)
    if (headers.empty() || headers.back() != l.function) headers.push_back(l.function);
  EXPECT_EQ(headers, (std::vector<std::string>{"void clock_init()", "void port_init()"}));
  auto main = f.Body("void main()", SECTION_MAIN);
  // Stops the test before main[1] and main[2] would read past the end of a short body.
  ASSERT_GE(main.size(), 3u);
  EXPECT_EQ(main[1], "\tport_init();    \t// initialize ports");
  EXPECT_EQ(main[2], "\tclock_init();   \t// initialize operation clock");
  EXPECT_EQ(Body("void clock_init()"),
            (std::vector<std::string>{C("4MHz ring OSC."), C("Nothing to do for the default clock")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Tavel02, VectorTableHas28NamedEntries) {
  ASSERT_EQ(d.vectors.size(), 28u);
  for (const auto& v : d.vectors) {
    std::string n = v.routineName;
    // Guards the next line: with fewer than two characters, size() - 2 would wrap around as an
    // unsigned value. Three or more also means that something stands before the "()".
    ASSERT_GE(n.size(), 3u);
    EXPECT_EQ(n.substr(n.size() - 2), "()");
  }
  // The table index is the interrupt number. The expected enable lines follow it as well: number n
  // belongs to bit n % 6 of register IE(n / 6). Timer0 is 12, so IE2 bit 0 (0x01); Ext5 is 25, so
  // IE4 bit 1 (0x02); extLvi is 23, so IE3 bit 5 (0x20).
  EXPECT_EQ(d.GetInterruptRoutineHeader(12), "void INT_Timer0() interrupt 12");
  EXPECT_EQ(d.GetInterruptRoutineHeader(25), "void INT_Ext5() interrupt 25");
  EXPECT_EQ(d.GetInterruptRoutineHeader(23), "void INT_extLvi() interrupt 23");
}

TEST_F(Tavel02, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> groups;
  // Walks the top-level properties only. The groups also have to start collapsed after a load.
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) {
    groups.push_back(f.grid().GetProperty(i)->GetName());
    EXPECT_FALSE(f.grid().GetProperty(i)->IsExpanded());
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                              "Buzzer", "Ext. interrupt", "Ext. LVI", "I2C interface", "IR receiver",
                                              "SPI interface", "Timer/Capture/PWM", "UART interface",
                                              "Watch-dog timer", "Watch timer"}));
  // A path that is not found gives a null g and thus an empty list, so the comparison fails with a
  // readable message instead of a crash. Display names matter here because Edit and Item address
  // items by these same strings.
  auto names = [&](std::initializer_list<std::string_view> path) {
    std::vector<std::string> r;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) r.push_back(g->GetSubItem(i)->GetName());
    return r;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names({"System clock"}), (V{"Clock source", "PLL Freq. (Hz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names({"A/D convertor"}), (V{"Use or not", "Interrupt", "External trigger", "Sampling Freq."}));
  EXPECT_EQ(names({"Ext. interrupt"}), (V{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5", "INT6", "INT7"}));
  EXPECT_EQ(names({"Ext. interrupt", "INT5"}), (V{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(names({"I2C interface", "I2C1"}),
            (V{"Use or not", "Interrupt", "Mode", "Address 0 (even only)", "Address 1 (even only)",
               "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(names({"IR receiver"}), (V{"Use or not", "Interrupt", "Wake up", "Use sub-clock", "Edge", "Filter",
                                       "Target Freq.(Hz)", "Frame time (ms)"}));
  EXPECT_EQ(names({"SPI interface"}),
            (V{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
               "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(names({"Timer/Capture/PWM"}), (V{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4"}));
  // Timer0 has a "bit count" item and no PWM items, while Timer3 below has PWM polarity and duty
  // but no bit count.
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer0"}),
            (V{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)", "Frequency (Hz)",
               "TDR (CDR)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer3"}),
            (V{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(names({"UART interface", "UART0"}),
            (V{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
               "Stop bit count"}));
  EXPECT_EQ(names({"Watch-dog timer"}), (V{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(names({"Watch timer"}), (V{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "input source"})->GetOptions(), (V{"Clock", "Timer0 input"}));
  EXPECT_EQ(f.Item({"IR receiver", "Edge"})->GetOptions(), (V{"Rising", "Falling", "Edge"}));
}

TEST_F(Tavel02Small, MissingChannelPinsHideSubGroupsButNotTheSettings) {
  // The I2C record holds use, interrupt, mode, two addresses, high duty and then frequency; duty
  // comes before frequency although the grid shows them the other way round.
  LoadText("I2C1 1 0 1 0 0 50.0 100000.0\nUART1 1 0 0 0 9600.0 0 8 1\nEXTINT6 1 0 3\n");
  EXPECT_EQ(f.grid().FindPath({"I2C interface", "I2C1"}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"UART interface", "UART1"}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"Ext. interrupt", "INT6"}), nullptr);
  // The searches run all the same, so the code carries found values, not zeros.
  auto i2c = Body("void I2C_init()");
  // At the default 4 MHz, 100 kHz needs 40 clocks per cycle: 4 * (4 + 5) + 4 = 40. UBAUD1 below is
  // 0x19 = 25, since 4000000 / (16 * 26) is about 9615 baud.
  EXPECT_TRUE(HasStatement(i2c, "I2CSCLLR1 = 0x04;"));
  EXPECT_TRUE(HasStatement(i2c, "I2CSCLHR1 = 0x05;"));
  EXPECT_TRUE(HasStatement(Body("void UART_init()"), "UBAUD1 = 0x19;"));
  // INT6 has no pin in this package, yet its bit 1 << 6 = 0x40 is still written. Hiding a
  // sub-group must not change what a loaded file means.
  EXPECT_TRUE(HasStatement(Body("void ExINT_init()"), "EIENAB = 0x40;"));
}

// ---- Clock and ports -----------------------------------------------------------------------

TEST_F(Tavel02, SystemClockBySourceAndPll) {
  struct Case {
    int source, pll;
    double ext, fx;
  };
  // Source 0 ignores both other fields, source 1 returns the external frequency and source 2 looks
  // up the PLL index. PLL index 17 and source 3 both give 8 MHz, not the 4 MHz of source 0, so a
  // change to that fallback shows up here.
  const Case cases[] = {{0, 5, 1e6, 4000000.0},   {1, 0, 12e6, 12000000.0}, {2, 12, 0, 11042816.0},
                        {2, 0, 0, 32768.0},        {2, 16, 0, 22085632.0},   {2, 17, 0, 8000000.0},
                        {3, 0, 12e6, 8000000.0}};
  for (const Case& c : cases) {
    // Fields are set without a refresh, so GetSystemClock has to work from the current settings
    // and not from a value kept since the last update.
    d.clockSource = c.source;
    d.pllIndex = c.pll;
    d.extFrequency = c.ext;
    EXPECT_DOUBLE_EQ(d.GetSystemClock(), c.fx) << c.source << " " << c.pll;
  }
}

TEST_F(Tavel02, PllClockInit) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "fSub/PLL");
  f.Edit({"System clock", "PLL Freq. (Hz)"}, "11.04M");
  auto body = Body("void clock_init()");
  // Full comparison, because the order matters: interrupts are off while BCCR and IE3 are set, the
  // divider is written before SCCR, and STOP1 entry with its five _nop_() comes before the line
  // that completes the clock change. The BIT interrupt is switched off again last.
  EXPECT_EQ(body, (std::vector<std::string>{
                      C("PLL clock (11.04MHz)"), "\tcli();", L("BCCR = 0x05;", "16msec BIT"),
                      L("IE3 |= 0x08;", "Enable BIT interrupt"), "\tsei();", "", L("PLLCR = 0x03;", "set PLL divider"),
                      L("SCCR = 0x82;", "fSub / PLL clock"), L("PCON = 0x03;", "STOP1 mode entry"), "\t_nop_();",
                      "\t_nop_();", "\t_nop_();", "\t_nop_();", "\t_nop_();", L("SCCR &= ~0x80;", "clock changed"),
                      L("IE3 &= ~0x08;", "Disable BIT interrupt")}));
  // The BIT group is not in use, but clock_init enables the BIT interrupt for a while, so a
  // routine for vector 21 has to exist.
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 21"));
  // Neither crystal pin was selected, so both are reported, in this order.
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"OSC : Select pin function as SXIN",
                                                    "OSC : Select pin function as SXOUT"}));
  // The slowest PLL choice gives divider code 0 and a system clock of 32768 Hz, the clock the
  // other searches then work with.
  f.Edit({"System clock", "PLL Freq. (Hz)"}, "32.768K");
  EXPECT_TRUE(HasStatement(Body("void clock_init()"), "PLLCR = 0x00;"));
  EXPECT_DOUBLE_EQ(d.GetSystemClock(), 32768.0);
}

TEST_F(Tavel02, ExternalClockClampsTheTypedFrequency) {
  f.Load();
  EXPECT_TRUE(f.Item({"System clock", "Clock source"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "PLL Freq. (Hz)"})->IsVisible());
  // Both pins are selected so that the empty warning list checked at the end is meaningful.
  Select("Xin");
  Select("Xout");
  // The grid item is in MHz and the field in Hz. The range is 1 to 16 MHz: 0.5 is raised to
  // 1000000 Hz and 20 is lowered to 16 MHz, and the item shows the corrected number.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  EXPECT_DOUBLE_EQ(d.extFrequency, 1000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "1.000000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "16.000000");
  // Text that is not a number leaves the setting alone, so the 16 MHz from the previous edit
  // remains.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "fast");
  EXPECT_DOUBLE_EQ(d.extFrequency, 16000000.0);
  auto body = Body("void clock_init()");
  EXPECT_EQ(body.front(), C("external clock"));
  EXPECT_TRUE(HasLine(body, L("SCCR = 0x81;", "External clock")));
  EXPECT_TRUE(f.Warnings().empty());
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 21"));
}

TEST_F(Tavel02, PortInitFromPins) {
  // Pins start as outputs; make two inputs with pull-up, open drain and debounce.
  d.GetPin(d.FindPinByName("P03"))->direction = 0;
  d.GetPin(d.FindPinByName("P03"))->pullUp = 1;
  d.GetPin(d.FindPinByName("P47"))->direction = 0;
  d.GetPin(d.FindPinByName("P47"))->openDrain = 1;
  d.GetPin(d.FindPinByName("P47"))->debounce = 1;
  // Selected in reverse order on purpose of the mask: AN3 and AN0 give bits 3 and 0, so PSR2 ends
  // as 0x09 whatever the order.
  Select("AN3");
  Select("AN0");
  f.Load();
  auto body = Body("void port_init()");
  EXPECT_EQ(body[0], C("initialize ports"));
  // A set bit means output. P03 as input clears bit 3, 0xFF - 0x08 = 0xF7, and its pull-up sets
  // the same bit in P0PU. P47 works alike with bit 7: 0x7F for direction, 0x80 for open drain and
  // debounce.
  EXPECT_TRUE(HasLine(body, L("P0IO = 0xF7;", "direction")));
  EXPECT_TRUE(HasLine(body, L("P0PU = 0x08;", "pullup")));
  EXPECT_TRUE(HasLine(body, L("P4IO = 0x7F;", "direction")));
  EXPECT_TRUE(HasLine(body, L("P4OD = 0x80;", "open drain")));
  EXPECT_TRUE(HasLine(body, L("P4DB = 0x80;", "debounce")));
  // The port name is padded to four characters so that the equals signs line up with names such as
  // P5IO; the comparison depends on those spaces.
  EXPECT_TRUE(HasLine(body, L("P5   = 0x00;", "port initial value")));
  EXPECT_TRUE(HasLine(body, C("Set port function")));
  EXPECT_EQ(body.back(), L("PSR2 = 0x09;", "AN7 ~ AN0"));
}

TEST_F(Tavel02Small, PortWithoutAPinKeepsItsOutputBit) {
  for (const char* n : {"P50", "P51", "P52", "P53", "P54", "P55", "P56"}) d.GetPin(d.FindPinByName(n))->direction = 0;
  f.Load();
  auto body = Body("void port_init()");
  // P50 to P56 are inputs and clear bits 0 to 6. P57 is not on this package, so bit 7 stays 1 and
  // the result is 0x80.
  EXPECT_TRUE(HasStatement(body, "P5IO = 0x80;"));
  // P30 and P31 are still outputs and the six absent pins keep their 1 bits, so the whole port
  // reads 0xFF.
  EXPECT_TRUE(HasStatement(body, "P3IO = 0xFF;"));
}

// ---- ADC, BIT, buzzer --------------------------------------------------------------------

TEST_F(Tavel02, AdcTriggerAndSampling) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  // With the defaults, neither the trigger nor the sampling choice sets a bit in ADCM2.
  EXPECT_TRUE(HasStatement(Body("void ADC_init()"), "ADCM2 = 0x00;"));
  f.Edit({"A/D convertor", "External trigger"}, "Timer3 INT");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/256");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  auto body = Body("void ADC_init()");
  // ADCM2 merges trigger and sampling in one byte. With sampling index 3 and no trigger the same
  // register is 0x03, as the record tests show. The interrupt line comes last, after the converter
  // is set up.
  EXPECT_EQ(body, (std::vector<std::string>{C("initialize A/D convertor"), L("ADCM = 0x00;", "setting"),
                                            L("ADCM2 = 0xF7;", "trigger source, frequency"),
                                            L("ADCSH = 0x03;", "Sample & Hold time > 1"),
                                            L("IE2 |= 0x20;", "enable ADC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 17"));
  // The generated reader polls ADCM until bit 0x10 is set, takes the result and only then clears
  // the start bit 0x40 that ADC_start sets.
  EXPECT_EQ(Body("unsigned char ADC_read()"),
            (std::vector<std::string>{C("read A/D convertor"), "\tunsigned char adcVal;", "\t",
                                      L("while(!(ADCM & 0x10));", "wait ADC busy"), L("adcVal = ADCR;", "read ADC"),
                                      L("ADCM &= ~0x40;", "stop ADC"), "\treturn\tadcVal;"}));
  EXPECT_TRUE(HasLine(Body("void ADC_start(unsigned char ch)"), L("ADCM |= 0x40;", "start ADC")));
}

TEST_F(Tavel02, RecordsReadSafely) {
  // Out-of-range values from a hand-edited file become safe values.
  LoadText(
      "CLK 2 20 50000000.0\nADC 1 0 12 11\nBIT 1 0 13\nEXTINT2 1 0 9\nI2C0 1 0 0 163 257 150.0 10000.0\n"
      "SPI 1 0 1 1 7 9 0 0 0 0\nTMR0 1 0 0 0 5 1.0 0 0 -5.0\nTMR1 0 0 0 0 0 1.0 511 0 50.0\n"
      "UART0 1 0 0 0 9600.0 7 12 3\nWDT 1 1 300\nWT 1 0 9 9 200\nextLvi 1 0 5\nIR 1 0 0 0 7 9 0.0 -3.0\n");
  EXPECT_EQ(d.clockSource, 2);
  // Index 20 is not in the PLL list and becomes 0, while the 50 MHz external frequency is held to
  // the 16 MHz upper limit, as in the grid.
  EXPECT_EQ(d.pllIndex, 0);
  EXPECT_DOUBLE_EQ(d.extFrequency, 16000000.0);
  EXPECT_EQ(d.adc.trigger, 0);
  // 11 is stored as 3, which is its low two bits and not the default 0. The 13 for the BIT period
  // becomes 5, its low three bits and also the default.
  EXPECT_EQ(d.adc.sampling, 3);
  EXPECT_EQ(d.bit.period, 5);
  EXPECT_EQ(d.extInt[2].detection, 0);
  // 163 is 0xA3 and loses bit 0, giving 0xA2. 257 is 0x101: cut to a byte it is 0x01, and made
  // even it is 0x00.
  EXPECT_EQ(d.i2c[0].address0, 0xA2);
  EXPECT_EQ(d.i2c[0].address1, 0x00);
  EXPECT_EQ(d.spi.edge, 0);
  EXPECT_EQ(d.spi.speed, 0);
  EXPECT_EQ(d.timer[0].function, 0);
  // 511 is 0x1FF and does not fit the 8-bit Timer1 register, so 0xFF is kept.
  EXPECT_EQ(d.timer[1].tdr, 0xFF);
  EXPECT_EQ(d.uart[0].parity, 0);
  // 12 data bits and 3 stop bits are not offered, so the usual 8 and 1 are used. In the grid a
  // wrong entry keeps the old setting instead, since there is one to keep.
  EXPECT_EQ(d.uart[0].dataBits, 8);
  EXPECT_EQ(d.uart[0].stopBits, 1);
  // 300 is 0x12C, and the low byte 0x2C stays. The watch timer count has seven bits: 200 is 0xC8,
  // and without bit 7 it is 0x48.
  EXPECT_EQ(d.wdt.wdtCount, 0x2C);
  EXPECT_EQ(d.wt.wtPeriod, 0);
  EXPECT_EQ(d.wt.wtCount, 0x48);
  EXPECT_EQ(d.extLvi.detection, 0);
  EXPECT_EQ(d.ir.edge, 0);
  EXPECT_EQ(d.ir.filter, 0);
  // Zero or negative input is raised to 1 Hz and 1 ms. The target frequency is a divisor in the
  // prescaler calculation, so it must not stay 0.
  EXPECT_DOUBLE_EQ(d.ir.target, 1.0);
  EXPECT_DOUBLE_EQ(d.ir.frameMs, 1.0);
  // The code follows what the grid shows.
  EXPECT_TRUE(HasStatement(Body("void extLvi_init()"), "EXTLVIC = 0x05;"));
  // Sampling 11 was read as 3, and 3 is what reaches the register; the rejected trigger adds
  // nothing.
  EXPECT_TRUE(HasStatement(Body("void ADC_init()"), "ADCM2 = 0x03;"));
  EXPECT_EQ(f.Item({"Ext. LVI", "Detection"})->GetValue(), "Rising");
}

TEST_F(Tavel02, AdcTriggerOutsideItsListLoadsAsNotUse) {
  // The same trigger value 12 with a valid sampling index, so the fallback to 0 can be seen on its
  // own.
  LoadText("ADC 1 0 12 3\n");
  EXPECT_EQ(d.adc.trigger, 0);
  EXPECT_TRUE(HasStatement(Body("void ADC_init()"), "ADCM2 = 0x03;"));
}

TEST_F(Tavel02, BitDefaultPeriod) {
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  // Period index 5 is the default and goes into BCCR unchanged. Without the interrupt there is no
  // IE3 line.
  EXPECT_EQ(Body("void BIT_init()"),
            (std::vector<std::string>{C("initialize Basic interval timer"), L("BCCR = 0x05;", "setting")}));
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine(Body("void BIT_init()"), L("IE3 |= 0x08;", "Enable BIT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 21"));
}

struct BuzzerCase {
  // Clock and requested frequency in Hz, then the expected register values and the frequency they
  // really give.
  double fx, request;
  int buzcr, buzdr;
  double achieved;
};

TEST_F(Tavel02, BuzzerSearch) {
  // The output is fx / (2 * prescaler * (count + 1)). For 1000 Hz at 4 MHz with prescaler 32, n
  // would be 62.5: 62 gives 1008.06 Hz and 63 gives 992.06 Hz, so 63 is nearer and 0x3E is stored.
  // The reachable range is fx/131072 (prescaler 256, n = 256) to fx/64 (prescaler 32, n = 1).
  const BuzzerCase cases[] = {
      {4000000.0, 0.0, 0x06, 0xFF, 30.517578125},     // fresh: raised to fx/131072
      {4000000.0, 1000.0, 0x00, 0x3E, 992.063492063492},  // n = 63 nearer than 62
      {4000000.0, 1e9, 0x00, 0x00, 62500.0},          // lowered to fx/64
      {4000000.0, 244.140625, 0x00, 0xFF, 244.140625},  // fx/16384: the smaller divisor's range
      {4000000.0, 244.1, 0x00, 0xFF, 244.140625},     // ends on the same registers from below
      {4000000.0, 7812.5, 0x00, 0x07, 7812.5},
      {11042816.0, 2000.0, 0x00, 0x55, 11042816.0 / (64.0 * 86)},
  };
  for (const BuzzerCase& c : cases) {
    d.buzzer.buzFrequencyHz = c.request;
    d.buzzer.BestFit(c.fx);
    // Turns the prescalers 32, 64, 128 and 256 into codes 0 to 3. The code is doubled because bit
    // 0 of BUZCR is the on/off bit that BUZ_OnOff switches.
    int code = d.buzzer.buzPrescaler == 32 ? 0 : d.buzzer.buzPrescaler == 64 ? 1 : d.buzzer.buzPrescaler == 128 ? 2 : 3;
    EXPECT_EQ(code * 2, c.buzcr) << c.request;
    EXPECT_EQ(d.buzzer.buzCount, c.buzdr) << c.request;
    EXPECT_NEAR(d.buzzer.buzFrequencyHz, c.achieved, 1e-9) << c.request;
    int divisor = d.buzzer.buzPrescaler, count = d.buzzer.buzCount;
    // BestFit has replaced the request with the achieved frequency, so this second call starts
    // from that value. If it found other registers, settings would creep with each refresh.
    d.buzzer.BestFit(c.fx);  // the achieved value finds the same registers
    EXPECT_EQ(d.buzzer.buzPrescaler, divisor);
    EXPECT_EQ(d.buzzer.buzCount, count);
  }
}

TEST_F(Tavel02, BuzzerCode) {
  f.Load();
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "1000");
  // The item shows what the buzzer will really play, not the 1000 that was typed, and the
  // generated comment repeats the same number.
  EXPECT_EQ(f.Item({"Buzzer", "Frequency (Hz)"})->GetValue(), "992.063492");
  EXPECT_EQ(Body("void BUZ_init()"),
            (std::vector<std::string>{C("initialize Buzzer"), C("Frequency (Hz) = 992.063492"),
                                      L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x3E;", "count value")}));
  EXPECT_EQ(Body("void BUZ_OnOff(unsigned char On)"),
            (std::vector<std::string>{C("Buzzer ON(On=1) / OFF(On=0)"),
                                      L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")}));
  // Unreadable text keeps the earlier frequency.
  f.Edit({"Buzzer", "Frequency (Hz)"}, "loud");
  EXPECT_EQ(f.Item({"Buzzer", "Frequency (Hz)"})->GetValue(), "992.063492");
}

// ---- External interrupts and external LVI ---------------------------------------------

TEST_F(Tavel02, ExternalInterruptMasks) {
  f.Load();
  Select("INT0");
  Select("INT5");
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT0", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "INT0", "Interrupt"}, "Enable");
  // INT0 owns bit 0 in the edge, polarity and pin enable masks, but its interrupt is number 1,
  // hence 0x02 in IE0. Flags are cleared before the interrupt and the pin are enabled, so an old
  // flag cannot fire at once.
  auto body = Body("void ExINT_init()");
  EXPECT_EQ(body, (std::vector<std::string>{C("initialize external interrupt"), L("EIEDGE = 0x01;", "level / edge"),
                                            L("EIPOLA = 0x01;", "polarity"), L("EIBOTH = 0x00;", "both polarity"),
                                            L("EIFLAG = 0x00;", "clear all flags"), L("IE0 |= 0x02;", "INT. 3~0"),
                                            L("EIENAB = 0x01;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext0() interrupt 1"));
  // INT0 is switched off while its detection and interrupt settings stay stored. The masks below
  // must then hold INT5 alone.
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Not use");
  f.Edit({"Ext. interrupt", "INT5", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT5", "Detection"}, "level BOTH");
  f.Edit({"Ext. interrupt", "INT5", "Interrupt"}, "Enable");
  body = Body("void ExINT_init()");
  // INT5 is bit 5, 0x20, in the pin masks. Its interrupt sits in the other bank, IE4, and with
  // INT0 out of use the IE0 line has to vanish and not appear as an empty mask.
  EXPECT_TRUE(HasStatement(body, "EIBOTH = 0x20;"));
  EXPECT_TRUE(HasLine(body, L("IE4 |= 0x02;", "INT. 7~4")));
  EXPECT_TRUE(HasStatement(body, "EIENAB = 0x20;"));
  EXPECT_FALSE(HasText(body, "IE0"));
  EXPECT_TRUE(HasRoutine("void INT_Ext5() interrupt 25"));
  EXPECT_TRUE(f.Warnings().empty());
  // Interrupt off: the pin stays enabled, no IE line; a missing pin function warns.
  f.Edit({"Ext. interrupt", "INT5", "Interrupt"}, "Disable");
  // INT2 is used without selecting its pin function, which is the one warning expected below.
  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  body = Body("void ExINT_init()");
  // 0x24 is INT5 (0x20) plus INT2 (0x04): the pin mask follows "Use or not", while the IE lines
  // follow "Interrupt".
  EXPECT_TRUE(HasStatement(body, "EIENAB = 0x24;"));
  EXPECT_FALSE(HasText(body, "IE4"));
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"Ext. interrupt : Select pin function as INT2"}));
}

TEST_F(Tavel02, ExternalInterruptRecordsLastLineWins) {
  // Fields are use, interrupt, detection. The second EXTINT3 line replaces the first one
  // completely, including its interrupt flag, and number 9 lies outside 0 to 7 and must not touch
  // a neighbour.
  LoadText("EXTINT3 1 1 1\nEXTINT9 1 1 5\nEXTINT3 1 0 4\n");
  EXPECT_TRUE(d.extInt[3].use);
  EXPECT_FALSE(d.extInt[3].interrupt);
  EXPECT_EQ(d.extInt[3].detection, 4);
  for (int n : {0, 1, 2, 4, 5, 6, 7}) EXPECT_FALSE(d.extInt[n].use) << n;
}

TEST_F(Tavel02, ExternalLvi) {
  f.Load();
  f.Edit({"Ext. LVI", "Use or not"}, "Use");
  f.Edit({"Ext. LVI", "Detection"}, "Both");
  f.Edit({"Ext. LVI", "Interrupt"}, "Enable");
  // Both gives 0x07, which is Rising (0x05) and Falling (0x03) combined.
  EXPECT_EQ(Body("void extLvi_init()"),
            (std::vector<std::string>{C("initialize ext. low voltage detection"), L("EXTLVIC = 0x07;", "setting"),
                                      L("IE3 |= 0x20;", "Enable LVI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_extLvi() interrupt 23"));
  f.Edit({"Ext. LVI", "Detection"}, "Falling");
  EXPECT_TRUE(HasStatement(Body("void extLvi_init()"), "EXTLVIC = 0x03;"));
}

// ---- I2C and SPI -------------------------------------------------------------------------

struct SclCase {
  // Clock, requested frequency in Hz and requested high duty in percent; then the low and high
  // counts the search should pick.
  double fx, request, duty;
  int low, high;
  double achieved, achievedDuty;
};

TEST_F(Tavel02, SclSearch) {
  // One cycle takes 4 * (low + high) + 4 clocks, with counts from 0 to 255, so the range is fx/4
  // to fx/2044. 10 kHz at 4 MHz needs 400 clocks, so low + high = 99. Where the counts allow it,
  // the split lies above the request: 10 % gives high 10 and 10.75 %, not high 9 and 9.75 %.
  const SclCase cases[] = {
      {4000000.0, 100000.0, 50.0, 4, 5, 100000.0, 57.5},
      {4000000.0, 10000.0, 50.0, 49, 50, 10000.0, 50.75},
      {4000000.0, 1000000.0, 50.0, 0, 0, 1000000.0, 75.0},     // fx/4
      {4000000.0, 1.0, 50.0, 255, 255, 4000000.0 / 2044, 50.0 * 2047 / 2044 - 0.0},  // fx/2044
      {4000000.0, 1.0, 0.0, 255, 255, 4000000.0 / 2044, 100.0 * 1023 / 2044},
      {4000000.0, 10000.0, 10.0, 89, 10, 10000.0, 10.75},
      {4000000.0, 10000.0, 100.0, 0, 99, 10000.0, 99.25},
  };
  for (const SclCase& c : cases) {
    d.i2c[0].sclHz = c.request;
    d.i2c[0].highDuty = c.duty;
    d.BestFitScl(c.fx, 0);
    EXPECT_EQ(d.i2c[0].lowCount, c.low) << c.request << " " << c.duty;
    EXPECT_EQ(d.i2c[0].highCount, c.high) << c.request << " " << c.duty;
    EXPECT_NEAR(d.i2c[0].sclHz, c.achieved, 1e-9) << c.request;
    // The high phase lasts 4 * high + 3 clocks. For counts 4 and 5 that is 23 of 40 clocks, or
    // 57.5 %.
    EXPECT_NEAR(d.i2c[0].highDuty, (4.0 * c.high + 3) * 100 / (4.0 * (c.low + c.high) + 4), 1e-12);
    // The achieved values, and the ones a saved file holds, find the same counts again.
    for (double duty : {d.i2c[0].highDuty, std::stod(Fmt("%lf", d.i2c[0].highDuty))}) {
      // sclHz already holds the achieved frequency, so only the duty is put back. Both duties in
      // the list were taken before the loop began: the exact one and the one rounded to six
      // decimals by "%lf", as a record stores it.
      d.i2c[0].highDuty = duty;
      d.BestFitScl(c.fx, 0);
      EXPECT_EQ(d.i2c[0].lowCount, c.low) << c.duty;
      EXPECT_EQ(d.i2c[0].highCount, c.high) << c.duty;
    }
  }
}

TEST_F(Tavel02, I2cDutyDoesNotDriftOverRefreshes) {
  f.Load();
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  // At the default 10 kHz the nearest split the search accepts for 10 % is 10.75 %, and that
  // becomes the new setting.
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "10");
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "SCLK High duty (%)"})->GetValue(), "10.750000");
  std::string first = f.AllText();
  // Every refresh runs the search again on its own result, so three rounds would reveal a duty
  // that climbs one step at a time.
  for (int i = 0; i < 3; ++i) f.Refresh();
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "SCLK High duty (%)"})->GetValue(), "10.750000");
  EXPECT_EQ(f.AllText(), first);
}

TEST_F(Tavel02, I2cMasterAndSlaveCode) {
  f.Load();
  Select("SDA0");
  Select("SCL0");
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C0", "SCLK Freq. (Hz)"}, "100000");
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "SCLK Freq. (Hz)"})->GetValue(), "100000.000000");
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "SCLK High duty (%)"})->GetValue(), "57.500000");
  // A master has no own address, so the address items are hidden and the clock items are shown; a
  // slave writes the addresses and no clock counts.
  EXPECT_FALSE(f.Item({"I2C interface", "I2C0", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "I2C0", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_EQ(Body("void I2C_init()"),
            (std::vector<std::string>{C("initialize I2C interface"),
                                      C("I2C0 Master : Frequency(Hz) = 100000.000000"),
                                      C("High duty = 57.500000(%)"), L("I2CSCLLR0 = 0x04;", "low count"),
                                      L("I2CSCLHR0 = 0x05;", "high count"), L("I2CMR0 = 0x4C;", "setting")}));
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  // Entries are hexadecimal with or without "0x". Bit 0 is dropped to keep the address even, so A3
  // becomes 0xA2.
  f.Edit({"I2C interface", "I2C1", "Address 0 (even only)"}, "A3");
  f.Edit({"I2C interface", "I2C1", "Address 1 (even only)"}, "0x44");
  f.Edit({"I2C interface", "I2C1", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Item({"I2C interface", "I2C1", "Address 0 (even only)"})->GetValue(), "0xA2");
  auto body = Body("void I2C_init()");
  // The last six lines are the empty separator and the I2C1 block. The I2C0 block before them was
  // compared above.
  std::vector<std::string> tail(body.end() - 6, body.end());
  EXPECT_EQ(tail, (std::vector<std::string>{"", C("I2C1 Slave"), L("I2CSAR10 = 0xA2;", "I2C address 0"),
                                            L("I2CSAR11 = 0x44;", "I2C address 1"), L("I2CMR1 = 0x58;", "setting"),
                                            L("IE3 |= 0x10;", "Enable I2C1 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_I2C1() interrupt 22"));
  // I2C0 has its pins selected and is silent. I2C1 gets one message for the SDA1/SCL1 pair, not
  // one per pin.
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"I2C1 : Select one pair of SDA1/SCL1"}));
}

TEST_F(Tavel02, SpiControlAndPins) {
  f.Load();
  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "Leading/Trailing edge"}, "Sample(F), Setup(R)");
  EXPECT_FALSE(f.Item({"SPI interface", "Speed"})->IsVisible());
  // As a slave the speed is hidden and the low three bits of SPICR0 are 0. Master mode adds 0x20
  // and the speed code: 4 for the speed as loaded (0xAC) and 3 for fx/128 (0xAB).
  EXPECT_TRUE(HasStatement(Body("void SPI_init()"), "SPICR0 = 0x88;"));
  f.Edit({"SPI interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "Speed"})->IsVisible());
  EXPECT_TRUE(HasStatement(Body("void SPI_init()"), "SPICR0 = 0xAC;"));
  f.Edit({"SPI interface", "Speed"}, "fx/128");
  EXPECT_TRUE(HasStatement(Body("void SPI_init()"), "SPICR0 = 0xAB;"));
  f.Edit({"SPI interface", "SS pin"}, "Enable");
  EXPECT_EQ(Body("void SPI_init()").back(), L("SPISR0 = 0x04;", "pin enable"));
  // The messages come after "SS pin" was enabled and in master mode, with both pins still at their
  // first function. SS0 is reported before SCK0.
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"SPI : Select pin function as SS0",
                                                    "SPI : Select pin function as SCK0"}));
  f.Edit({"SPI interface", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine(Body("void SPI_init()"), L("IE1 |= 0x04;", "Enable SPI interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_SPI() interrupt 8"));
}

// ---- UART ----------------------------------------------------------------------------------

struct BaudCase {
  // sync selects the other rate formula. divisor is the value for UBAUD, and achieved is the rate
  // it really gives.
  double fx, request;
  bool sync;
  int divisor, doubleSpeed;
  double achieved;
};

TEST_F(Tavel02, BaudSearch) {
  // Asynchronous rate is fx / (16 * (v + 1)), or fx / (8 * (v + 1)) at double speed; synchronous
  // rate is fx / (2 * (v + 1)). At 4 MHz, 9600 baud fits equally well with 16 * 26 and 8 * 52,
  // both 416 clocks. In synchronous mode v does not go below 1, which caps the rate at fx/4.
  const BaudCase cases[] = {
      {4000000.0, 9600.0, false, 25, 0, 4000000.0 / 416},  // tie with s=1, v=51: the later wins
      {11059200.0, 115200.0, false, 5, 0, 115200.0},
      {4000000.0, 9600.0, true, 207, 0, 4000000.0 / 416},
      {4000000.0, 100.0, false, 255, 0, 976.5625},    // raised to fx/4096
      {4000000.0, 1e9, false, 0, 1, 500000.0},        // lowered to fx/8
      {4000000.0, 1.0, true, 255, 0, 4000000.0 / 512},  // fx/512
      {4000000.0, 1e9, true, 1, 0, 1000000.0},        // fx/4 is v = 1
  };
  for (const BaudCase& c : cases) {
    d.uart[0].baud = c.request;
    d.uart[0].sync = c.sync;
    // Starts at 1 so that the expected zeros prove the search writes the flag itself, also for
    // synchronous cases.
    d.uart[0].doubleSpeed = 1;
    d.BestFitBaud(c.fx, 0);
    EXPECT_EQ(d.uart[0].baudValue, c.divisor) << c.request;
    EXPECT_EQ(d.uart[0].doubleSpeed, c.doubleSpeed) << c.request;
    EXPECT_NEAR(d.uart[0].baud, c.achieved, 1e-9) << c.request;
  }
}

TEST_F(Tavel02, UartCode) {
  f.Load();
  Select("RxD0");
  Select("TxD0");
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), "9615.384615");
  // UCTRL02 is assigned first to activate the channel and later extended with |=, which would lose
  // the activation if it were a plain assignment. The comment line drops the fraction of 9615.38.
  EXPECT_EQ(Body("void UART_init()"),
            (std::vector<std::string>{C("initialize UART interface"), C("UART0 : ASync. 9615bps N 8 1"),
                                      L("UCTRL02 = 0x02;", "activate UART0"),
                                      L("UCTRL01 = 0x06;", "Async/Sync, bit count, parity"),
                                      L("UCTRL02 |= 0x0C;", "interrupt, speed"),
                                      L("//UCTRL02 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
                                      L("UCTRL03 = 0x00;", "stop bit"), L("UBAUD0 = 0x19;", "baud rate")}));
  EXPECT_EQ(Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (std::vector<std::string>{L("if (ch == (unsigned char)0) {", "UART0"),
                                      L("\twhile(!(USTAT0 & 0x80));", "wait"), L("\tUDATA0 = dat;", "write"), "\t}"}));
  // dat starts at 0, so asking for a channel that has no branch here returns 0 without waiting.
  EXPECT_EQ(Body("unsigned char UART_read(unsigned char ch)"),
            (std::vector<std::string>{"\tunsigned char dat = 0;", "\t", L("if (ch == (unsigned char)0) {", "UART0"),
                                      L("\twhile(!(USTAT0 & 0x20));", "wait"), L("\tdat = UDATA0;", "read"), "\t}",
                                      "\treturn\tdat;"}));
  EXPECT_TRUE(f.Warnings().empty());

  f.Edit({"UART interface", "UART0", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART0", "Parity"}, "Even");
  f.Edit({"UART interface", "UART0", "Data bit count"}, "9");
  // The three edits together turn 0x06 into 0x6E. Nine data bits also add two commented-out lines
  // for the ninth bit, which the 8-bit body above does not have.
  auto body = Body("void UART_init()");
  EXPECT_TRUE(HasStatement(body, "UCTRL01 = 0x6E;"));
  EXPECT_TRUE(HasLine(body, L("//UCTRL03 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(HasLine(body, L("//UCTRL03 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  // 12 is refused and 9 stays. The same value read from a record becomes 8.
  f.Edit({"UART interface", "UART0", "Data bit count"}, "12");
  EXPECT_EQ(d.uart[0].dataBits, 9);
}

TEST_F(Tavel02, SynchronousUartClearsDoubleSpeed) {
  f.Load();
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // 500000 baud is 4 MHz / 8, reachable only at double speed with v = 0, so bit 0 of UCTRL02 is
  // set (0x0D).
  f.Edit({"UART interface", "UART0", "Baudrate"}, "500000");
  EXPECT_TRUE(HasStatement(Body("void UART_init()"), "UCTRL02 |= 0x0D;"));
  f.Edit({"UART interface", "UART0", "Operation"}, "Sync. UART");
  // Synchronous mode has no double speed, so the flag has to go back to 0 and the value to 0x0C.
  EXPECT_TRUE(HasStatement(Body("void UART_init()"), "UCTRL02 |= 0x0C;"));
  std::string before = f.AllText();
  // The returned text is not needed; the call is made for the file that Load reads next. The
  // cleared flag must not change the code after the reload.
  f.SavedText();
  f.Load();
  EXPECT_EQ(f.AllText(), before);
}

TEST_F(Tavel02, SecondUartInterrupts) {
  f.Load();
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART1", "Tx interrupt"}, "Enable");
  auto body = Body("void UART_init()");
  // The same 0x0C as for UART0 plus 0xE0, which appears with both interrupts on.
  EXPECT_TRUE(HasStatement(body, "UCTRL12 |= 0xEC;"));
  // One IE1 line after the channels covers the UARTs together: interrupts 10 and 11 are bits 4 and
  // 5, so 0x30.
  EXPECT_EQ(std::vector<std::string>(body.end() - 2, body.end()),
            (std::vector<std::string>{"", L("IE1 |= 0x30;", "enable UART0~1 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART1_Rx() interrupt 10"));
  EXPECT_TRUE(HasRoutine("void INT_USART1_Tx() interrupt 11"));
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"UART1 : Select pin function as RxD1",
                                                    "UART1 : Select pin function as TxD1"}));
}

// ---- Timers --------------------------------------------------------------------------------

struct TimerCase {
  // what labels a failing case and t is the timer number. dutyCount and achievedDuty count for PWM
  // cases (function 2) only.
  const char* what;
  int t;
  int function;
  bool wide;
  double periodMs, duty;
  int prescaler, count, dutyCount;
  double achievedMs, achievedDuty;
};

TEST_F(Tavel02, TimerSearches) {
  const double fx = 4000000.0;
  // Period = divisor * (count + 1) / fx. For Timer0, 1 ms is 4000 clocks, and divisor 16 with 250
  // counts fits exactly, so count is 249. Four counts are the least: with divisor 2 the shortest
  // period is 8 clocks, 0.002 ms. Duty obeys the same minimum, so 0 % on 250 counts becomes 4/250
  // = 1.6 %. Timer2 uses divisor 16 as a timer but divisor 1 as PWM, where more counts give finer
  // duty steps.
  const TimerCase cases[] = {
      {"T0 8-bit 1 ms", 0, 0, false, 1.0, 50, 2, 249, 0, 1.0, 50},
      {"T0 16-bit 1 ms: divisor 16 wins the tie", 0, 0, true, 1.0, 50, 2, 249, 0, 1.0, 50},
      {"T0 shortest", 0, 0, false, 1e-8, 50, 0, 3, 0, 0.002, 50},
      {"T0 8-bit longest", 0, 0, false, 1e6, 50, 6, 255, 0, 262.144, 50},
      {"T0 16-bit longest", 0, 0, true, 1e9, 50, 6, 65535, 0, 67108.864, 50},
      {"T1 timer 1 ms", 1, 0, false, 1.0, 50, 2, 249, 0, 1.0, 50},
      {"T1 timer longest", 1, 0, false, 1e6, 50, 2, 255, 0, 1.024, 50},
      {"T1 PWM 1 ms", 1, 2, false, 1.0, 50, 2, 249, 124, 1.0, 50},
      {"T1 PWM shortest", 1, 2, false, 0.0001, 50, 0, 3, 3, 0.001, 100},
      {"T1 PWM 0 % duty", 1, 2, false, 1.0, 0, 2, 249, 3, 1.0, 1.6},
      {"T2 timer 1 ms", 2, 0, true, 1.0, 50, 3, 249, 0, 1.0, 50},
      {"T2 PWM 1 ms", 2, 2, true, 1.0, 50, 0, 3999, 1999, 1.0, 50},
      {"T3 PWM longest", 3, 2, true, 1e9, 50, 7, 65535, 32767, 33554.432, 50},
      {"T4 timer shortest", 4, 0, true, 0.0001, 50, 0, 3, 0, 0.001, 50},
  };
  for (const TimerCase& c : cases) {
    // The searches write period and duty back, so each case starts from fresh defaults.
    d.InitDefaults();
    auto& s = d.timer[c.t];
    s.function = c.function;
    s.sixteenBit = c.wide;
    s.periodMs = c.periodMs;
    s.dutyPercent = c.duty;
    // Timer0 and Timer1 have searches of their own; Timer2 to Timer4 share one that takes the
    // timer number.
    if (c.t == 0) d.BestFitTimer0(fx);
    else if (c.t == 1) d.BestFitTimer1(fx);
    else d.BestFitTimer(c.t, fx);
    EXPECT_EQ(s.clockSelect, c.prescaler) << c.what;
    EXPECT_EQ(s.count, c.count) << c.what;
    EXPECT_NEAR(s.periodMs, c.achievedMs, 1e-9) << c.what;
    if (c.function == 2) {
      EXPECT_EQ(s.dutyCount, c.dutyCount) << c.what;
      EXPECT_NEAR(s.dutyPercent, c.achievedDuty, 1e-9) << c.what;
    }
  }
}

TEST_F(Tavel02, Timer1CountsTheTimer0Clock) {
  const double fx = 4000000.0;
  d.timer[0].periodMs = 0.004;  // divisor 2 x 8 ties with divisor 4 x 4: the later wins
  // Has to run before BestFitTimer1, which counts the clock chosen here. 0.004 ms is 16 clocks,
  // and select 1 means divisor 4.
  d.BestFitTimer0(fx);
  EXPECT_EQ(d.timer[0].clockSelect, 1);
  d.timer[1].extInput = true;
  d.timer[1].periodMs = 0.1;
  d.BestFitTimer1(fx);
  // Select 3 stands for the Timer0 input. That clock is 4 MHz / 4 = 1 MHz, so 0.1 ms takes 100
  // counts and 99 is stored.
  EXPECT_EQ(d.timer[1].clockSelect, 3);
  EXPECT_EQ(d.timer[1].count, 99);
  EXPECT_NEAR(d.timer[1].periodMs, 0.1, 1e-12);
  // With Timer0 on its external input the count is the TDR.
  d.timer[0].extInput = true;
  d.timer[1].tdr = 0x42;
  // An external signal has no known frequency, so no period can be worked out for Timer1 and the
  // entered TDR is used as it is.
  d.BestFitTimer0(fx);
  d.BestFitTimer1(fx);
  EXPECT_EQ(d.timer[1].count, 0x42);
}

TEST_F(Tavel02, FastPeriodSearchMatchesTryingEveryCount) {
  // A fixed seed keeps the sequence repeatable. The exponents cover about 0.0000001 s to 316 s,
  // which goes past both ends of what the timers reach.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> logs(-7.0, 2.5);
  const double clocks[] = {32768.0, 1000000.0, 4000000.0, 11042816.0, 16000000.0, 22085632.0};
  const int timer0[] = {2, 4, 16, 64, 256, 1024, 4096};
  const int descending[] = {2048, 1024, 256, 64, 16, 8, 4, 1};
  for (int i = 0; i < 120; ++i) {
    double fx = clocks[i % 6];
    double s = std::pow(10.0, logs(rng));
    // Exact candidates and midpoints between them, where ties decide.
    if (i % 3 == 1) s = 16.0 * (1 + i) / fx;
    // An odd number of clocks lies midway between two counts of divisor 2. For i = 2 it is 11
    // clocks, 5.5 counts, so 5 and 6 are equally near and the tie rule decides.
    if (i % 3 == 2) s = (2.0 * (3 + i) + 1) / fx;
    for (auto [div, hi] : {std::pair<std::span<const int>, int>{timer0, 256},
                           std::pair<std::span<const int>, int>{descending, i < 30 ? 65536 : 1024}}) {
      // The period goes in as milliseconds, with 4 as the least count and hi as the largest.
      // Timer0's ascending divisors run to 256 counts; the descending list runs to 65536 for the
      // first 30 rounds and to 1024 afterwards, which limits the work of trying each count.
      common::ClockFit a = common::FitClock(fx, s * 1000, div, false, 4, hi);
      common::ClockFit b = common::FitClockBrute(fx, s * 1000, div, false, 4, hi);
      // Strict equality, doubles included: a fast search that picks a different but equally good
      // divisor would still change the generated registers.
      ASSERT_EQ(a.index, b.index) << s << " " << fx;
      ASSERT_EQ(a.counts, b.counts) << s << " " << fx;
      ASSERT_EQ(a.periodMs, b.periodMs);
    }
  }
  // Small periods such as 4 and 5 leave hardly any room for the duty count, while 65536 is the
  // full 16-bit range.
  for (int n : {4, 5, 7, 250, 1000, 4000, 65536}) {
    for (int k = 0; k <= 100; ++k) {
      double share = k / 100.0;
      ASSERT_EQ(common::FitDuty(n, share * 100).dutyCount, common::FitDutyBrute(n, share * 100).dutyCount)
          << share << " " << n;
      // Integer division makes this a share that a whole count hits exactly. For n = 250 and k =
      // 50 it is 126/250. At k = 100 it is (n + 1)/n, just over 100 %, so the upper limit is tried
      // too.
      double exact = static_cast<double>(k * n / 100 + 1) / n;
      ASSERT_EQ(common::FitDuty(n, exact * 100).dutyCount, common::FitDutyBrute(n, exact * 100).dutyCount)
          << exact << " " << n;
    }
  }
}

TEST_F(Tavel02, Timer0Code) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  // T0DR takes count 249 = 0xF9. The counter is cleared last, after mode and period are set.
  EXPECT_EQ(Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C("8bit timer, period = 1.000000mS"),
                                      L("T0CR = 0x8A;", "timer setting"), L("T0DR = 0xF9;", "period count"),
                                      L("T0CR |= 0x01;", "clear counter")}));
  Select("T0");
  Select("EC0");
  f.Edit({"Timer/Capture/PWM", "Timer0", "bit count"}, "16bit");
  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "External");
  // With external input the period is unknown, so the TDR item replaces the period. In 16-bit mode
  // it holds four hex digits, split into 0x12 for T1DR and 0x34 for T0DR.
  f.Edit({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"}, "1234");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->GetValue(), "0x1234");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());
  EXPECT_EQ(Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C("16bit timer, use external input EC0"),
                                      L("T0CR = 0xDE;", "timer setting"), L("T1CR = 0x4C;", "16bit"),
                                      L("T1DR = 0x12;", "period count High"), L("T0DR = 0x34;", "period count Low"),
                                      L("T0CR |= 0x01;", "clear counter")}));
  // Joined into one 16-bit timer, Timer1 is not available.
  EXPECT_FALSE(d.timer[1].use);
  // The 16-bit Timer0 occupies T1CR and T1DR, so switching Timer1 on has to be undone at once;
  // otherwise two init functions would write the same registers.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Use or not"})->GetValue(), "Not use");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "Period (ms)"})->IsEnabled());
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void Timer1_init()"));
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Interrupt"}, "Enable");
  auto body = Body("void Timer0_init()");
  // Capture adds 0x20 to T0CR and 0x10 to T1CR compared with the timer mode above; the external
  // input and 16-bit settings stay.
  EXPECT_TRUE(HasStatement(body, "T0CR = 0xFE;"));
  EXPECT_TRUE(HasStatement(body, "T1CR = 0x5C;"));
  EXPECT_TRUE(HasLine(body, L("IE2 |= 0x01;", "Enable Timer0 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 12"));
  // T0 and EC0 are selected, so what remains is the capture's need for external interrupt 0, which
  // is not in use.
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"Capture0 : You have to enable Ext.interrupt 0"}));
}

TEST_F(Tavel02, Timer1PwmCode) {
  f.Load();
  Select("T1");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  // Chosen first so that the change to PWM has something to undo: PWM on Timer1 does not run from
  // the Timer0 input.
  f.Edit({"Timer/Capture/PWM", "Timer1", "input source"}, "Timer0 input");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  EXPECT_FALSE(d.timer[1].extInput);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "input source"})->GetValue(), "Clock");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1", "input source"})->IsEnabled());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"})->IsVisible());
  // Period count 249 (0xF9) and duty count 124 (0x7C) both fit in eight bits, so the register for
  // the high bits, T1PWHR, carries none of them and reads 0x80.
  EXPECT_EQ(Body("void Timer1_init()"),
            (std::vector<std::string>{C("initialize Timer1"), C("10bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                                      C("    PWM duty = 50.000000%"), L("T1CR = 0x2A;", "PWM setting"),
                                      L("T1PWHR = 0x80;", "period & duty High"), L("T1PPR = 0xF9;", "period Low"),
                                      L("T1PDR = 0x7C;", "duty Low"), L("T1CR |= 0x01;", "clear counter")}));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Tavel02, Timer2PwmCodeAndExternalCleared) {
  f.Load();
  Select("T2");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  // External input is legal for the timer function and shows the TDR item. Switching to PWM below
  // forces the source back to "Clock" and locks it.
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "External");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
  EXPECT_TRUE(HasText(Body("void Timer2_init()"), "16bit timer, use external input EC2"));
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM polarity"}, "High first");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->GetValue(), "Clock");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->IsEnabled());
  auto body = Body("void Timer2_init()");
  // 1 ms at divisor 1 is 4000 clocks: 3999 is 0x0F9F and the duty count 1999 is 0x07CF, each split
  // into low and high bytes.
  EXPECT_EQ(body, (std::vector<std::string>{
                      C("initialize Timer2"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                      C("    PWM duty = 50.000000%"), L("T2CR = 0xC2;", "PWM setting"),
                      L("PWM2LPR = 0x9F;", "period count Low"), L("PWM2HPR = 0x0F;", "period count High"),
                      L("PWM2LDR = 0xCF;", "duty count Low"), L("PWM2HDR = 0x07;", "duty count High"),
                      L("T2CR1 = 0x03;", "port setting"), L("T2CR |= 0x01;", "clear counter")}));
  // Going back to a timer unlocks the source item again.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "Timer");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->IsEnabled());
}

TEST_F(Tavel02, Timer3CaptureWarnsAndTimer4Interrupt) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Capture");
  EXPECT_TRUE(HasStatement(Body("void Timer3_init()"), "T3CR = 0xAE;"));
  // The number in the message follows the timer: capture on Timer3 needs external interrupt 3.
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"Capture3 : You have to enable Ext.interrupt 3"}));
  f.Edit({"Timer/Capture/PWM", "Timer4", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine(Body("void Timer4_init()"), L("IE2 |= 0x10;", "Enable Timer4 interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_Timer4() interrupt 16"));
}

TEST_F(Tavel02, TimerEntries) {
  f.Load();
  // Zero is raised to the shortest period: four counts at divisor 1 are 4 clocks, 0.001 ms at 4
  // MHz.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "0");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->GetValue(), "0.001000");
  // Frequency and period are two views of one setting, so 500 Hz shows up as 2 ms.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"}, "500");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->GetValue(), "2.000000");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "abc");
  EXPECT_DOUBLE_EQ(d.timer[2].periodMs, 2.0);
  f.Edit({"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "1FF");
  EXPECT_EQ(d.timer[1].tdr, 0xFF);
  // Timer 7 does not exist, and its line must not reach the array. The TMR3 line ends after the
  // first field, and the fields it lacks keep their values.
  LoadText("TMR7 1 1 1 1 2 5.0 0 0 50.0\nTMR3 1\n");
  for (int t = 0; t < 5; ++t) EXPECT_EQ(d.timer[t].use, t == 3) << t;
  EXPECT_EQ(d.timer[3].function, 0);  // the short line changed only the in-use flag
}

// ---- Watchdog, watch timer, IR receiver ----------------------------------------------------

TEST_F(Tavel02, WatchdogAndWatchTimer) {
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // The period goes in before WDTMR starts the timer, and the first clear follows directly. With
  // the action left as loaded, an expired watchdog raises interrupt 20, so IE3 is set too.
  EXPECT_EQ(Body("void WDT_init()"),
            (std::vector<std::string>{C("initialize Watch-dog timer"), L("WDTR = 0x00;", "period"),
                                      L("WDTMR = 0x80;", "setting"), "\tWDT_clear();",
                                      L("IE3 |= 0x04;", "Enable WDT interrupt")}));
  EXPECT_EQ(Body("void WDT_clear()"), (std::vector<std::string>{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 20"));
  struct Entry {
    const char* typed;
    int stored;
  };
  // The order matters, as "zz" has to keep the 0x3C before it. 0x1FF is cut to its low byte; 0x100
  // would be cut to 0 and is raised to 1.
  for (Entry e : {Entry{"100", 0x01}, Entry{"1FF", 0xFF}, Entry{"0x3c", 0x3C}, Entry{"zz", 0x3C}}) {
    f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, e.typed);
    EXPECT_EQ(d.wdt.wdtCount, e.stored) << e.typed;
    EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), Fmt("0x%02X", e.stored));
  }
  // Reset adds 0x40 to WDTMR and needs no interrupt, so the IE3 line goes away.
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_TRUE(HasStatement(Body("void WDT_init()"), "WDTMR = 0xC0;"));
  EXPECT_FALSE(HasText(Body("void WDT_init()"), "IE3"));

  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/256");
  // Bit 7 of WTR is the clear bit written last in WT_init, so the entry has seven bits. 0x80
  // without bit 7 is 0, which is raised to 1.
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(Body("void WT_init()"),
            (std::vector<std::string>{C("initialize Watch timer"), L("WTMR = 0x8D;", "setting"),
                                      L("WTR = 0x01;", "set duty"), L("WTR |= 0x80;", "clear WT")}));
}

TEST_F(Tavel02, IrReceiverCode) {
  f.Load();
  f.Edit({"IR receiver", "Use or not"}, "Use");
  // The prescaler is fx / (2 * target) - 1: 4000000 / 65536 is about 61, so 60 = 0x3C. The frame
  // is counted at the target rate: 0.108 s * 32768 is 3538.9, cut to 3538 = 0x0DD2.
  EXPECT_EQ(Body("void IR_init()"),
            (std::vector<std::string>{C("initialize IR receiver"), L("IRC_PRES0 = 0x3C;", "prescaler low"),
                                      L("IRC_PRES1 = 0x00;", "prescaler high"),
                                      L("IRC_FRMP0 = 0xD2;", "frame period low"),
                                      L("IRC_FRMP1 = 0x0D;", "frame period high"),
                                      L("IRC_CONF = 0x61;", "configuration")}));
  // From the 32768 Hz sub-clock the target would need half a clock, so the prescaler stops at 0
  // instead of going negative. The sub-clock itself sets bit 0x02 of IRC_CONF.
  f.Edit({"IR receiver", "Use sub-clock"}, "Yes");
  EXPECT_TRUE(HasStatement(Body("void IR_init()"), "IRC_PRES0 = 0x00;"));
  EXPECT_TRUE(HasStatement(Body("void IR_init()"), "IRC_CONF = 0x63;"));
  f.Edit({"IR receiver", "Interrupt"}, "Enable");
  f.Edit({"IR receiver", "Wake up"}, "Enable");
  f.Edit({"IR receiver", "Edge"}, "Edge");
  f.Edit({"IR receiver", "Filter"}, "Noise < 7cycle");
  EXPECT_TRUE(HasStatement(Body("void IR_init()"), "IRC_CONF = 0x9F;"));
  EXPECT_TRUE(HasLine(Body("void IR_init()"), L("IE0 |= 0x01;", "Enable IR interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_IR() interrupt 0"));
}

TEST_F(Tavel02, IrEntriesAndCountsHeldToTheirRegisters) {
  f.Load();
  f.Edit({"IR receiver", "Use or not"}, "Use");
  // Both entries have a lower limit of 1, in ms and in Hz.
  f.Edit({"IR receiver", "Frame time (ms)"}, "0.5");
  EXPECT_DOUBLE_EQ(d.ir.frameMs, 1.0);
  f.Edit({"IR receiver", "Target Freq.(Hz)"}, "0");
  EXPECT_EQ(f.Item({"IR receiver", "Target Freq.(Hz)"})->GetValue(), "1.000");
  struct Case {
    double target, frameMs;
    bool sub;
    int pres, frame;
  };
  // Both results are held to 0 to 0xFFFF. 1 Hz would need a prescaler near 2000000, and its frame
  // of 0.108 counts is cut to 0. A frame of 10000 s would be about 328 million counts.
  const Case cases[] = {
      {32768.0, 108.0, false, 60, 3538},
      {100000.0, 108.0, true, 0, 10800},     // more than twice the clock: fastest prescaler
      {1.0, 108.0, false, 0xFFFF, 0},        // beyond 16 bits: slowest
      {32768.0, 1e7, false, 60, 0xFFFF},     // frame beyond 16 bits
      {65536.0, 1.0, true, 0, 65},
  };
  for (const Case& c : cases) {
    d.ir.target = c.target;
    d.ir.frameMs = c.frameMs;
    d.ir.subClock = c.sub;
    auto r = d.ComputeIr();
    EXPECT_EQ(r.prescaler, c.pres) << c.target;
    EXPECT_EQ(r.frame, c.frame) << c.target;
  }
  // Back to the struct's own initial values, so the frame time tried last does not carry over into
  // the generated code.
  d.ir = {};
  d.ir.use = true;
  d.ir.subClock = true;
  d.ir.target = 100000.0;
  f.Refresh();
  EXPECT_TRUE(HasStatement(Body("void IR_init()"), "IRC_PRES0 = 0x00;"));
  EXPECT_TRUE(HasStatement(Body("void IR_init()"), "IRC_PRES1 = 0x00;"));
}

// ---- Records, round trip, idempotent refresh ----------------------------------------------

TEST_F(Tavel02, SavedRecordsOfTheDefaults) {
  f.Load();
  std::string text = f.SavedText();
  // Skips whatever is saved ahead of the device's own records.
  std::string own = text.substr(text.find("CLK"));
  std::string ports;
  size_t p = own.find("PORT001");
  // The trailing space ties the match to the record name. The port records between the two
  // positions are located but not compared here.
  size_t q = own.find("ADC ");
  ASSERT_NE(p, std::string::npos);
  ASSERT_NE(q, std::string::npos);
  EXPECT_EQ(own.substr(0, p), "CLK 0 0 8000000.000000\n");
  // The file holds achieved values even for parts not in use: the buzzer has fx/131072, I2C the
  // 50.75 % duty and UART 9615.384615 baud. Record names and field order are the file format, so a
  // change here affects saved files.
  EXPECT_EQ(own.substr(q),
            "ADC 0 0 0 0\n"
            "BIT 0 0 5\n"
            "BUZ 0 30.517578\n"
            "EXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\nEXTINT3 0 0 0\n"
            "EXTINT4 0 0 0\nEXTINT5 0 0 0\nEXTINT6 0 0 0\nEXTINT7 0 0 0\n"
            "I2C0 0 0 0 0 0 50.750000 10000.000000\n"
            "I2C1 0 0 0 0 0 50.750000 10000.000000\n"
            "SPI 0 0 0 0 0 0 0 0 0 0\n"
            "TMR0 0 0 0 0 0 1.000000 0 0 50.000000\n"
            "TMR1 0 0 0 0 0 1.000000 0 0 50.000000\n"
            "TMR2 0 0 1 0 0 1.000000 0 0 50.000000\n"
            "TMR3 0 0 1 0 0 1.000000 0 0 50.000000\n"
            "TMR4 0 0 1 0 0 1.000000 0 0 50.000000\n"
            "UART0 0 0 0 0 9615.384615 0 8 1\n"
            "UART1 0 0 0 0 9615.384615 0 8 1\n"
            "WDT 0 0 0\n"
            "WT 0 0 0 0 0\n"
            "extLvi 0 0 0\n"
            "IR 0 0 0 0 0 0 32768.000000 108.000000\n");
}

TEST_F(Tavel02, SaveLoadSaveAndRefreshAreStable) {
  f.Load();
  for (const char* n : {"SDA0", "SCL0", "RxD1", "TxD1", "T2", "INT1", "AN4"}) Select(n);
  f.Edit({"System clock", "Clock source"}, "fSub/PLL");
  f.Edit({"System clock", "PLL Freq. (Hz)"}, "7.37M");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  // 2731 Hz, 33333 Hz, 13 % duty and 33.3 % are typed as they are, not as values known to fit, so
  // the searches have to settle on neighbours and then stay there.
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2731");
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C0", "SCLK Freq. (Hz)"}, "33333");
  f.Edit({"I2C interface", "I2C0", "SCLK High duty (%)"}, "13");
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "19200");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "3.3");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "0.7");
  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT1", "Interrupt"}, "Enable");
  f.Edit({"IR receiver", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  std::string sections = f.AllText();
  // A refresh without a change must not alter a single character of the output.
  f.Refresh();
  EXPECT_EQ(f.AllText(), sections);
  std::string saved = f.SavedText();
  // A fresh device of the same kind reads the file back into the same settings and code.
  d.InitDefaults();
  // The settings were just put back to their defaults, so what the code shows now comes from the
  // file. Six decimals per value have to be enough to find the same registers again.
  f.Load();
  EXPECT_EQ(f.AllText(), sections);
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Tavel02, ComputeRunsWithoutAGrid) {
  d.i2c[1].use = true;
  d.i2c[1].master = true;
  d.i2c[1].sclHz = 100000.0;
  // A null grid means that there are no items to update, but the searches still have to run and
  // fill in the counts.
  d.UpdatePropertyValues(nullptr);
  EXPECT_EQ(d.i2c[1].lowCount, 4);
  EXPECT_EQ(d.i2c[1].highCount, 5);
  // Timer2 was not touched and is not in use, yet its default 1 ms period is worked out as well.
  EXPECT_EQ(d.timer[2].count, 249);
}

}  // namespace
