/*
 * Drives the Tavel05 device model the way a user would and compares the C source text, saved
 * project text, property grid and warnings it produces with expected values. Most tests edit grid
 * items or select pin functions through the fixture, which regenerates the sections, and then
 * compare generated function bodies line by line. The search tables instead write a request and a
 * clock straight into a record, call one search, and check the register values and the achieved
 * figure it writes back. Because searches overwrite the request with what the hardware can reach,
 * a request has to be set again before each search. The last tests compare the fast searches with
 * brute-force versions and compile the generated code for several configurations.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "app/DeviceFactory.h"
#include "devices/tavel1/Tavel05.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The sample library's Tavel05 package, read from its "Package.txt".
std::vector<std::string> Tavel05Pins() {
  // The path starts at the source directory, so the working directory of the test run doesn't
  // matter. If the file can't be opened, getline fails at once and the result is an empty pin
  // list, with no error raised here.
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Tavel05/Package.txt");
  std::vector<std::string> pins;
  std::string line;
  while (std::getline(in, line)) {
    // Blank lines and lines starting with ';' or '*' carry no pin. A line with leading blanks
    // isn't caught by this test and goes on to be parsed.
    if (line.empty() || line[0] == ';' || line[0] == '*') continue;
    std::istringstream s(line);
    // The number is read only to step past it: a pin's position comes from the line order, so the
    // package file must list its pins in ascending order.
    int number;
    std::string names;
    s >> number >> names;
    // The name is one token with the pin's functions joined by '/', such as the "/SCL1" part that
    // a later test cuts out. A line that doesn't parse still adds an empty name, so the pins after
    // it keep their positions.
    pins.push_back(names);
  }
  return pins;
}

// A statement line and a comment line as the emitters write them.
std::string L(const std::string& statement, const std::string& comment) {
  // The statement is padded on the right to 16 characters, so "T0CR = 0x80;" (12 characters) gets
  // four blanks before the tab. Longer statements aren't cut. Expected lines are compared as whole
  // strings, so this format must match the emitters to the last blank.
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
// Comment-only lines have one tab and no padding, unlike the statement lines built by L.
std::string C(const std::string& comment) { return "\t// " + comment; }

// Compares whole lines, so a difference in padding or in the trailing comment counts as absent.
// Keep that in mind for the EXPECT_FALSE checks: a mistyped line would pass them without testing
// anything.
bool Contains(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The factory picks the device class by its header name and hands it back as the base type, which
// is why d() has to cast.
std::unique_ptr<CDev_Parent> NewTavel05() { return CreateDevice("Tavel05.h"); }

// GoogleTest builds a new instance for each TEST_F, so edits in one test don't reach the device of
// the next. A test that needs other pins, or two devices one after the other, uses plain TEST and
// builds its own DeviceFixture.
class Tavel05Test : public ::testing::Test {
 protected:
  // The header name is set before Load, and every test body starts from a loaded device with its
  // code already generated.
  Tavel05Test() : f(NewTavel05(), "Tavel05", "LQFP", Tavel05Pins()) {
    f.dev().headerName = "Tavel05.h";
    f.Load();
  }
  // The cast is unchecked. It holds because NewTavel05 created the device in f; don't use it for a
  // device made under another header name.
  CDev_Tavel05& d() { return static_cast<CDev_Tavel05&>(f.dev()); }
  // Takes the option text as the grid shows it, such as "8.0", not a number in Hz.
  void Rc(const char* mhz) { f.Edit({"System clock", "Int. Freq. (MHz)"}, mhz); }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  // Selects a pin function by name, as the pin dialog would.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    // A fatal assertion leaves only this function. The calling test carries on, so a misspelled
    // function name shows up here first and then as follow-up failures in the caller.
    ASSERT_GT(pin, 0) << function;
    pinStruct* p = d().GetPin(pin);
    // Tries ten function slots of the pin and ignores case. The loop doesn't stop at a match, so
    // the highest matching slot wins, and with no match the old selection stays.
    for (int k = 0; k < 10; ++k)
      if (EqualsNoCase(d().GetPinFunctionName(NameIndex(k), pin), function)) p->selectedFunction = k;
    // The selection is written straight into the pin record, so the sections and warnings are
    // stale until this refresh.
    f.Refresh();
  }
  Lines Functions() {
    Lines out;
    // Each generated line carries the name of its function, so a function appears once per line it
    // owns. Runs of equal names collapse here, and the sort and unique below remove names that
    // return later. The result therefore says which functions exist, not the order they were
    // emitted in.
    for (const srcStrt& s : sourceSections[SECTION_PERIPHERALS].funcLines)
      if (out.empty() || out.back() != s.function) out.push_back(s.function);
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
  }
  DeviceFixture f;
};

// ---- Whole device ------------------------------------------------------------------------------

TEST_F(Tavel05Test, FreshDeviceGeneratesPortsClockAndLcdOnly) {
  // The list is in byte order, where capitals come before small letters, so LCD_init stands ahead
  // of clock_init.
  EXPECT_EQ(Functions(), (Lines{"void LCD_init()", "void clock_init()", "void port_init()"}));
  std::string main = f.Text(SECTION_MAIN);
  // The order of the calls is checked through their offsets in the main text: ports first, then
  // the clock, then the LCD.
  size_t port = main.find("port_init();"), clock = main.find("clock_init();"), lcd = main.find("LCD_init();");
  ASSERT_NE(port, std::string::npos);
  EXPECT_LT(port, clock);
  EXPECT_LT(clock, lcd);
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Tavel05Test, SavedRecordsInOrderWithDefaults) {
  std::string text = f.SavedText();
  // The defaults are already search results at the 1 MHz reset clock, not round requests: the UART
  // holds 2000000 / (16 x 13) = 9615.384615 baud, the buzzer 1000000 / 131072 = 7.629395 Hz and
  // SPI0 1000000 / 512 = 1953.125 Hz. A change to a search or to the default clock changes these
  // lines.
  const char* expected[] = {"CLK 0 1 8000000.000000",
                            "ADC 0 0 0 0 0",
                            "BIT 0 0 0.032000",
                            "Bod 0 1 0",
                            "BUZ 0 7.629395",
                            "EXTINT0 0 0 0",
                            "EXTINT12 0 0 0",
                            "I2C0 0 0 0 0 50.000000 10000.000000",
                            "I2C1 0 0 0 0 50.000000 10000.000000",
                            "LCD 0 0 0 0 0 0 0",
                            "SPI0 0 0 0 0 0 0 0 0 0 0 1953.125000",
                            "SPI2 0 0 0 0 0 0 0 0 0 0 0.000000",
                            "TMR0 0 0 0 0 0 1.000000 0 0 50.000000 50.000000 50.000000",
                            "TMR1 0 0 1 0 0 1.000000 0 1 50.000000 50.000000 50.000000",
                            "TMR4 0 0 0 0 0 1.000000 0 1 50.000000 50.000000 50.000000",
                            "UART0 0 0 0 0 9615.384615 0 8 1",
                            "WDT 0 0 1",
                            "WT 0 0 0 0 1"};
  Lines lines = SplitLines(text);
  // Starting at 0 with a strict comparison means the CLK record can't be the first line of the
  // file; something has to come before it.
  size_t last = 0;
  for (const char* e : expected) {
    auto it = std::find(lines.begin(), lines.end(), e);
    ASSERT_NE(it, lines.end()) << e << "\n" << text;
    size_t at = static_cast<size_t>(it - lines.begin());
    EXPECT_GT(at, last) << e;  // the save order is the line order
    last = at;
  }
  // The list above names only some of the numbered records, so the totals are counted here:
  // EXTINT0 to EXTINT12 make 13, TMR0 to TMR4 make 5.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("EXTINT", 0) == 0; }),
            13);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("TMR", 0) == 0; }), 5);
}

// Several of these requests can't be met exactly. At 8 MHz the buzzer reaches 125000 / n Hz at
// prescaler 32, and 3000 Hz would need n = 41.67. The stored value is the achieved one, so
// searching again from it must land on the same counts, otherwise values would drift with each
// refresh or each save and load.
TEST_F(Tavel05Test, SaveLoadSaveAndRefreshAreIdempotent) {
  Rc("8.0");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM duty (%)", "33");
  Timer(4, "Use or not", "Use");
  Timer(4, "Function", "PWM");
  Timer(4, "Period (ms)", "0.3");
  Timer(4, "PWM duty B (%)", "12.5");
  Timer(2, "Use or not", "Use");
  Timer(2, "input source", "Timer1 match");
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C1", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C1", "SCLK High duty (%)"}, "30");
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART0", "Baudrate"}, "115200");
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "3000");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3");
  // Both texts are copied before the extra refreshes and before a second device exists, so they
  // serve as the fixed reference for everything below.
  std::string text = f.SavedText();
  std::string sections = f.AllText();
  for (int i = 0; i < 3; ++i) f.Refresh();
  EXPECT_EQ(f.AllText(), sections);
  EXPECT_EQ(f.SavedText(), text);
  // A second device that has seen none of the edits must reach the same state from the file text
  // alone. Anything the record writers leave out shows up as a difference here.
  DeviceFixture g(NewTavel05(), "Tavel05", "LQFP", Tavel05Pins());
  g.dev().headerName = "Tavel05.h";
  { std::ofstream(g.workFile()) << text; }
  // The temporary stream above is destroyed at the end of its own statement, which flushes and
  // closes the file, so Load reads the complete text.
  g.Load();
  EXPECT_EQ(g.SavedText(), text);
  EXPECT_EQ(g.AllText(), sections);
}

// A timer switched to an external input keeps the period its search last achieved; no search
// re-derives it, so it must be what the file holds, or the reopened project shows another
// frequency.
TEST(Tavel05Reopen, ExternallyClockedPeriodsShowTheSameAfterReopening) {
  // The values cover inexact and out-of-range requests. 3000 Hz is 3686.4 ticks of an 11.0592 MHz
  // crystal, which isn't whole. 1500000 Hz is faster than Timer0 can go, since its shortest period
  // is 8 ticks, or 1382400 Hz. 0.26218 Hz is far slower than an 8-bit count reaches.
  const char* const frequencies[] = {"3000", "1500000", "0.26218", "977"};
  for (const char* hz : frequencies) {
    SCOPED_TRACE(hz);
    // Kept outside the inner block so that the results outlive the first device, which is
    // destroyed before the second one is built.
    std::string text, sections;
    std::vector<std::string> shown;
    {
      DeviceFixture x(NewTavel05(), "Tavel05", "LQFP", Tavel05Pins());
      x.dev().headerName = "Tavel05.h";
      x.Load();
      // A crystal whose periods have no end in decimals.
      x.Edit({"System clock", "Clock source"}, "External");
      x.Edit({"System clock", "Ext. Freq. (MHz)"}, "11.0592");
      // These are the timers whose input source is switched to "External" here; Timer2 takes
      // "Timer1 match" elsewhere in these tests, and Timer4 has no input source item.
      for (int n : {0, 1, 3}) {
        const std::string group = Fmt("Timer%d", n);
        x.Edit({"Timer/Capture/PWM", group, "Use or not"}, "Use");
        // The frequency must be typed while the timer still runs from the internal clock, so that
        // the search turns it into an achieved period. Switching the source afterwards freezes
        // that period, which is the state under test. In the other order no search would have run
        // on the request.
        x.Edit({"Timer/Capture/PWM", group, "Frequency (Hz)"}, hz);
        x.Edit({"Timer/Capture/PWM", group, "input source"}, "External");
        for (const char* item : {"Period (ms)", "Frequency (Hz)"})
          shown.push_back(x.Item({"Timer/Capture/PWM", group, item})->GetValue());
      }
      text = x.SavedText();
      sections = x.AllText();
    }
    DeviceFixture y(NewTavel05(), "Tavel05", "LQFP", Tavel05Pins());
    y.dev().headerName = "Tavel05.h";
    { std::ofstream(y.workFile()) << text; }
    y.Load();
    EXPECT_EQ(y.AllText(), sections);
    std::vector<std::string> reopened;
    // The loops must visit timers and items in the same order as the ones that filled shown,
    // because the two vectors are compared element by element.
    for (int n : {0, 1, 3})
      for (const char* item : {"Period (ms)", "Frequency (Hz)"})
        reopened.push_back(y.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item})->GetValue());
    EXPECT_EQ(reopened, shown);
  }
}

TEST_F(Tavel05Test, VectorTableAndPinFeatures) {
  // The index in this table is the 8051 interrupt number: entry 17 yields "INT_Timer4() interrupt
  // 17" and entry 22 the BIT routine. Entry 7 has an empty routine name, and EmitInterruptRoutine
  // returns false for it.
  ASSERT_EQ(d().vectors.size(), 23u);
  EXPECT_EQ(std::string(d().vectors[7].routineName), "");
  EXPECT_EQ(std::string(d().vectors[17].routineName), "INT_Timer4()");
  EXPECT_EQ(std::string(d().vectors[22].description), "BIT interrupt");
  EXPECT_FALSE(d().EmitInterruptRoutine(7));
  // Each row gives the features expected of one pin, with pull-up expected on all of them. Port 3
  // and port 5 pins have no open drain, which matches the P3OD and P5OD lines that PortRegisters
  // expects to be absent.
  struct Case {
    const char* pin;
    bool openDrain, debounce;
  } cases[] = {{"P00", true, false}, {"P02", true, true},  {"P07", true, true},   {"P11", true, true},
               {"P13", true, false}, {"P20", true, false}, {"P30", false, false}, {"P47", true, false},
               {"P52", false, true}, {"P54", false, true}, {"P55", false, false}};
  for (const Case& c : cases) {
    int pin = d().FindPinByName(c.pin);
    EXPECT_TRUE(d().PinHasFeature(pin, PIN_PULLUP)) << c.pin;
    EXPECT_EQ(d().PinHasFeature(pin, PIN_OPEN_DRAIN), c.openDrain) << c.pin;
    EXPECT_EQ(d().PinHasFeature(pin, PIN_DEBOUNCE), c.debounce) << c.pin;
    // 3 is not a feature the device knows for these pins, so the answer must be false rather than
    // a repeat of another feature.
    EXPECT_FALSE(d().PinHasFeature(pin, 3)) << c.pin;
  }
}

TEST_F(Tavel05Test, GroupsAndItemsInOrder) {
  Lines groups;
  // The grid order is part of the expectation, so adding or moving a group means updating this
  // list.
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                           "Buzzer", "Ext. interrupt", "I2C interface", "LCD driver", "SPI interface",
                           "Timer/Capture/PWM", "UART interface", "Watch-dog timer", "Watch timer"}));
  // Returns an empty list when the path finds no item, so a missing group fails the comparison
  // instead of dereferencing null.
  auto names = [&](std::initializer_list<std::string_view> path) {
    Lines n;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
    return n;
  };
  EXPECT_EQ(names({"System clock"}), (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names({"A/D convertor"}),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(names({"Basic interval timer"}), (Lines{"Use or not", "Interrupt", "Period (ms)"}));
  EXPECT_EQ(names({"BOD control"}), (Lines{"L.V. mode", "L.V. reset", "L.V. indicator"}));
  EXPECT_EQ(names({"Buzzer"}), (Lines{"Use or not", "Frequency (Hz)"}));
  EXPECT_EQ(names({"Ext. interrupt"}).size(), 13u);
  EXPECT_EQ(names({"I2C interface"}), (Lines{"I2C0", "I2C1"}));
  EXPECT_EQ(names({"I2C interface", "I2C0"}), (Lines{"Use or not", "Interrupt", "Mode", "Address (even only)",
                                                     "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(names({"LCD driver"}), (Lines{"COM0~3 move to", "Bias resistor", "Display", "Duty Bias R",
                                          "LCD frequency", "Frame frequency", "Contrast", "Contrast VLC0"}));
  EXPECT_EQ(names({"SPI interface"}), (Lines{"SPI0", "SPI1", "SPI2"}));
  EXPECT_EQ(names({"SPI interface", "SPI0"}),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  // SPI2 names this item "Speed" because it offers fixed choices such as "fx/8", while SPI0 and
  // SPI1 take a number under "Speed (Hz)".
  EXPECT_EQ(names({"SPI interface", "SPI2"})[5], "Speed");
  EXPECT_EQ(names({"Timer/Capture/PWM"}), (Lines{"Timer0", "Timer1", "Timer2", "Timer3", "Timer4"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer0"}),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM duty (%)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer1"}),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer3"}),
            (Lines{"Use or not", "Interrupt", "Function", "bit count", "input source", "Period (ms)",
                   "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer4"}),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM polarity",
                   "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(names({"UART interface", "UART1"}),
            (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity", "Data bit count",
                   "Stop bit count"}));
  EXPECT_EQ(names({"Watch-dog timer"}), (Lines{"Use or not", "Action", "WDTR (8bit Hex)", "Clock"}));
  EXPECT_EQ(names({"Watch timer"}), (Lines{"Use or not", "Interrupt", "Period", "Clock source", "WTR (7bit Hex)"}));
}

// Removing a single function from the package is enough to hide a channel: I2C1 goes when only
// SCL1 is missing, SPI2 when only MiSo2 is. The leading '/' means a name is cut only where it
// follows another function of the same pin.
TEST(Tavel05Package, ChannelSubGroupsFollowThePins) {
  std::vector<std::string> pins = Tavel05Pins();
  for (std::string& p : pins) {
    for (const char* drop : {"/SCL1", "/MiSo2", "/EINT5"}) {
      size_t at = p.find(drop);
      if (at != std::string::npos) p.erase(at, std::string(drop).size());
    }
  }
  DeviceFixture f(NewTavel05(), "Tavel05", "LQFP", pins);
  f.Load();
  CGridProperty* i2c = f.Item({"I2C interface"});
  ASSERT_EQ(i2c->GetSubItemsCount(), 1);
  EXPECT_EQ(i2c->GetSubItem(0)->GetName(), "I2C0");
  EXPECT_EQ(f.Item({"SPI interface"})->GetSubItemsCount(), 2);
  EXPECT_EQ(f.Item({"Ext. interrupt"})->GetSubItemsCount(), 12);
  // A record in use still generates its code without its sub-group.
  auto& d = static_cast<CDev_Tavel05&>(f.dev());
  // There is no grid item left to edit for these channels, so the records are set directly and the
  // refresh below generates from them.
  d.i2c[1].use = true;
  d.ext.extInt[5].use = true;
  d.ext.extInt[5].detection = 1;
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void I2C_init()"), L("USI1CR1 = 0x80;", "select I2C")));
  // Input 5 owns bits 3 and 2 of EIPOL0H. The register code is the detection plus one, so
  // detection 1 gives code 2, and 2 << 2 = 0x08.
  EXPECT_TRUE(Contains(f.Body("void ExINT_init()"), L("EIPOL0H = 0x08;", "edge : external INT.7~4")));
}

// ---- Clock and ports ---------------------------------------------------------------------------

TEST_F(Tavel05Test, InternalClockTable) {
  // The row for 1.0 MHz is the reset setting, so its body holds comments only and no register
  // write. For the others the option's index goes into OSCCR from bit 3 up: 0.5 MHz is index 0 and
  // gives 0x00, while 0x28 is 5 << 3.
  struct Case {
    const char* option;
    double hz;
    Lines body;
  } cases[] = {
      {"1.0", 1000000.0, {C("internal RC clock (1.000000MHz)"), C("Nothing to do for the default clock")}},
      {"16.0", 16000000.0,
       {C("internal RC clock (16.000000MHz)"), L("OSCCR = 0x28;", "Set Int. OSC"), L("SCCR = 0x00;", "Use Int. OSC")}},
      {"0.5", 500000.0,
       {C("internal RC clock (0.500000MHz)"), L("OSCCR = 0x00;", "Set Int. OSC"), L("SCCR = 0x00;", "Use Int. OSC")}},
  };
  for (const Case& c : cases) {
    Rc(c.option);
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.hz) << c.option;
    EXPECT_EQ(f.Body("void clock_init()"), c.body) << c.option;
  }
  EXPECT_TRUE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  // Choosing a crystal pin while the internal oscillator is the source is a mismatch that must
  // produce exactly one warning.
  Select("Xin");
  EXPECT_EQ(f.Warnings().size(), 1u);
}

TEST_F(Tavel05Test, ExternalAndSubClock) {
  f.Edit({"System clock", "Clock source"}, "External");
  // No frequency has been typed yet; 8 MHz is the default held in the CLK record even while the
  // internal clock is in use.
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as Xin", "OSC : Select pin function as Xout"}));
  Lines clk = f.Body("void clock_init()");
  ASSERT_EQ(clk.size(), 7u);
  EXPECT_EQ(clk[0], C("external clock"));
  EXPECT_EQ(clk[1], L("XTFLSR = 0xA8;", "Tavel06 only, others ignore this line"));
  EXPECT_EQ(clk[6], L("OSCCR |= 0x04;", "Disable Int. OSC"));
  // Typed values are in MHz and are bounded to 0.4 to 12: "20" becomes 12 MHz, and both "0.1" and
  // text that isn't a number end at the lower bound. That bound is 0.4 held as a float, hence
  // 400000.0059604645 Hz. XTFLSR changes between 4 and 4.2 MHz, and 4 itself still takes 0xA9.
  struct ExtCase {
    const char* typed;
    double hz;
    const char* xtflsr;
  } cases[] = {{"4", 4000000.0, "XTFLSR = 0xA9;"},     {"4.2", 4200000.0, "XTFLSR = 0xA8;"},
               {"20", 12000000.0, "XTFLSR = 0xA8;"},   {"0.1", 400000.0059604645, "XTFLSR = 0xA9;"},
               {"junk", 400000.0059604645, "XTFLSR = 0xA9;"}};
  for (const ExtCase& c : cases) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, c.typed);
    EXPECT_NEAR(d().externalClockHz, c.hz, 1e-7) << c.typed;
    EXPECT_EQ(f.Body("void clock_init()")[1], L(c.xtflsr, "Tavel06 only, others ignore this line")) << c.typed;
  }
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  // The crystal pins of port 5 are never pulled up with the external clock.
  for (int b = 0; b < 8; ++b) d().GetPin(d().FindPinByName(Fmt("P5%d", b)))->pullUp = 1;
  // The pull-ups were set in the pin records, so nothing is generated until this refresh. With
  // eight pull-ups requested, 0xE4 leaves bits 4, 3, 1 and 0 clear, which are the bits masked out
  // for the external clock.
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P5PU = 0xE4;", "pullup")));
  f.Edit({"System clock", "Clock source"}, "fSub");
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 32768.0);
  // The requests in the pin records survived the masking, so all eight bits return once the source
  // is no longer the external clock.
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P5PU = 0xFF;", "pullup")));
  // 0x09 combines the 1 MHz code, 1 << 3, with bit 0 for the sub clock, so the internal oscillator
  // stays enabled next to it.
  EXPECT_EQ(f.Body("void clock_init()")[1], L("OSCCR = 0x09;", "Enable int. 1MHz and fSub"));
  EXPECT_EQ(f.Warnings(), (Lines{"OSC : Select pin function as SXin", "OSC : Select pin function as SXout"}));
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
}

TEST_F(Tavel05Test, PortRegisters) {
  Lines port = f.Body("void port_init()");
  EXPECT_EQ(port[0], C("initialize ports"));
  EXPECT_TRUE(Contains(port, L("P0IO = 0xFF;", "direction")));
  // Port names are padded to the width of the longer register names, so the blanks after "P3" are
  // part of the expected text.
  EXPECT_TRUE(Contains(port, L("P3   = 0x00;", "port initial value")));
  EXPECT_FALSE(Contains(port, L("P3OD = 0x00;", "open drain")));
  EXPECT_FALSE(Contains(port, L("P5OD = 0x00;", "open drain")));
  EXPECT_TRUE(Contains(port, L("P4OD = 0x00;", "open drain")));
  EXPECT_EQ(port.back(), L("P5FSR = 0x00;", "P5 selection"));
  // Clears debounce on the whole package first, so each call starts from a known state and not
  // from the pins of the call before. Pins are numbered from 1, hence the loop bounds.
  auto debounce = [&](std::initializer_list<const char*> names) {
    for (int i = 1; i <= d().pinCount; ++i) d().GetPin(i)->debounce = 0;
    for (const char* n : names) d().GetPin(d().FindPinByName(n))->debounce = 1;
    f.Refresh();
    return f.Body("void port_init()");
  };
  port = debounce({"P54", "P11"});
  // The bit order runs through the pins named in the comment, from bit 5 down: P54 is bit 5 and
  // P11 is bit 0, so the pair gives 0x20 | 0x01 = 0x21.
  EXPECT_TRUE(Contains(port, L("P15DB = 0x21;", "debounce : P54, 52, 17, 16, 12, 11")));
  EXPECT_TRUE(Contains(port, L("P0DB = 0x00;", "bit7~6(debounce clock), bit5~0=P07~02 debounce")));
  port = debounce({"P07", "P02"});
  // The same value for a different pair: in P0DB, P07 is bit 5 and P02 is bit 0.
  EXPECT_TRUE(Contains(port, L("P0DB = 0x21;", "bit7~6(debounce clock), bit5~0=P07~02 debounce")));
  Select("T4O");
  Select("T3O");
  // Both functions share one selection register, so the second Select must add its bits without
  // dropping those of the first.
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P0FSRL = 0x07;", "P0 selection Low")));
  Select("MiSo1");
  Select("SXout");
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P1FSRL = 0x03;", "P1 selection Low")));
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("P5FSR = 0x20;", "P5 selection")));
}

// Port 3 is set up even when the package brings out none of its pins, with the same direction,
// pull-up and output values as an unused port.
TEST(Tavel05Ports, PackageWithoutPort3) {
  std::vector<std::string> pins;
  for (const std::string& p : Tavel05Pins())
    if (p.rfind("P3", 0) != 0) pins.push_back(p);
  while (pins.size() % 4) pins.push_back("VSS");
  DeviceFixture f(NewTavel05(), "Tavel05", "LQFP", pins);
  f.Load();
  Lines port = f.Body("void port_init()");
  EXPECT_TRUE(Contains(port, L("P3IO = 0xFF;", "direction")));
  EXPECT_TRUE(Contains(port, L("P3PU = 0x00;", "pullup")));
  EXPECT_TRUE(Contains(port, L("P3   = 0x00;", "port initial value")));
}

// ---- A/D converter, BIT, BOD, buzzer -----------------------------------------------------------

TEST_F(Tavel05Test, AdcCode) {
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  // Enabling the interrupt alone generates nothing; a block must be in use before its init
  // function appears. The BIT test checks the same rule.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ADC_init()"));
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x00;", "trigger source, alignment, frequency"), L("IE3 |= 0x01;", "enable ADC interrupt")}));
  // The enable lines in these tests follow number = 6 x register + bit: interrupt 18 is bit 0 of
  // IE3, interrupt 5 is bit 5 of IE and interrupt 13 is bit 1 of IE2. When a vector number
  // changes, the matching IE line has to change with it.
  EXPECT_TRUE(HasInterruptRoutine("void INT_ADC() interrupt 18"));
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (Lines{C("read A/D convertor"), "\tunsigned int adcVal;", "\t", L("while(!(ADCCRL & 0x10));", "wait ADC busy"),
                   L("adcVal = (ADCDRH << 8) | ADCDRL;", "read ADC"), L("adcVal >>= 4;", "data alignment"),
                   "\treturn\tadcVal;"}));
  // The first element is a comment line, so the statement is at index 1. The masks keep the
  // control bits in the upper half and limit the channel to 0 to 15.
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)")[1],
            L("ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);", "select channel"));
  f.Edit({"A/D convertor", "External trigger"}, "Timer 4 C match signal");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  // With AVREF chosen on its pin, the expected ADCCRL goes from 0x80 to 0xA0, so a pin selection
  // changes this register and not only the port setup.
  Select("AVREF");
  EXPECT_EQ(f.Body("void ADC_init()")[1], L("ADCCRL = 0xA0;", "setting"));
  EXPECT_EQ(f.Body("void ADC_init()")[2], L("ADCCRH = 0x2F;", "trigger source, alignment, frequency"));
  // In the 0x0NNN format the result is already at the low end, so the shift by four that the other
  // alignment needs must be gone.
  EXPECT_FALSE(Contains(f.Body("unsigned int ADC_read()"), L("adcVal >>= 4;", "data alignment")));
}

TEST_F(Tavel05Test, BitSearchTable) {
  // A period is a base shifted left by k: 32 ticks for prescaler 3, 2048 for prescaler 1 and 8192
  // for prescaler 0. So 1 ms at 1 MHz becomes 32 << 5 = 1024 ticks, or 1.024 ms. Requests of 0 and
  // 2000 ms stop at the shortest and longest period, and 0.048 ms, midway between 0.032 and 0.064,
  // goes to the longer one.
  struct Case {
    double fx, requestMs;
    int prescaler, k;
    double periodMs;
  } cases[] = {{1e6, 1.0, 3, 5, 1.024},     {1e6, 0.0, 3, 0, 0.032},  {1e6, 2000.0, 0, 7, 1048.576},
               {8e6, 10.0, 1, 5, 8.192},    {1e6, 0.048, 3, 1, 0.064}, {16e6, 65.536, 0, 7, 65.536}};
  for (const Case& c : cases) {
    d().bit.bitPeriodMs = c.requestMs;
    d().bit.BestFit(c.fx);
    EXPECT_EQ(d().bit.bitPrescalerIndex, c.prescaler) << c.requestMs;
    EXPECT_EQ(d().bit.bitCountCode, c.k) << c.requestMs;
    EXPECT_NEAR(d().bit.bitPeriodMs, c.periodMs, 1e-9) << c.requestMs;
  }
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BIT_init()"));
  EXPECT_FALSE(HasInterruptRoutine("void INT_BIT() interrupt 22"));
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "1");
  // 0x65 is the prescaler index 3 in the bits from 5 up with k = 5 in the low bits. The interrupt
  // enabled before the block was in use takes effect now.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (Lines{C("initialize Basic interval timer"), L("BITCR = 0x65;", "period = 1.024000mS"),
                   L("BITCR |= 0x08;", "clear counter"), L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                   L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "1.024000");
  // Text that isn't a number leaves the last achieved period in place instead of becoming zero.
  f.Edit({"Basic interval timer", "Period (ms)"}, "soon");
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 1.024);
}

TEST_F(Tavel05Test, BodAndBuzzer) {
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BOD_init()"));
  // The rows set all three items together because each combination decides two registers. Bit 7 of
  // LVRCR follows the "Enable" mode. 4.40V is coded 0x1A as reset level but 0x1C as indicator, so
  // the two levels don't share one encoding.
  struct BodCase {
    const char *mode, *reset, *indicator, *lvrcr, *lvicr;
  } bods[] = {{"Enable LVREN bit", "1.60V", "Not use", "LVRCR = 0x80;", "LVICR = 0x00;"},
              {"Keep LVREN bit", "Not use", "2.59V", "LVRCR = 0x01;", "LVICR = 0x15;"},
              {"Keep LVREN bit", "4.40V", "4.40V", "LVRCR = 0x1A;", "LVICR = 0x1C;"}};
  for (const BodCase& c : bods) {
    f.Edit({"BOD control", "L.V. mode"}, c.mode);
    f.Edit({"BOD control", "L.V. reset"}, c.reset);
    f.Edit({"BOD control", "L.V. indicator"}, c.indicator);
    EXPECT_EQ(f.Body("void BOD_init()"), (Lines{C("initialize BOD (Brown out detector)"), L(c.lvrcr, "Set LVR level"),
                                                 L(c.lvicr, "Set LVI level")}));
  }
  // The frequency is fx / (2 x prescaler x (count + 1)). For 2000 Hz at 1 MHz and prescaler 32
  // that asks for 7.8 counts, so 8 are taken and the result is 1000000 / 512 = 1953.125 Hz. A
  // request of 0 gives the slowest setting, 1000000 / 131072, and a huge one the fastest, 1000000
  // / 64.
  struct BuzCase {
    double fx, request;
    int prescaler, count;
    double hz;
  } buzz[] = {{1e6, 2000.0, 32, 7, 1953.125},
              {1e6, 0.0, 256, 255, 1e6 / 131072},
              {1e6, 1e9, 32, 0, 1e6 / 64}};
  for (const BuzCase& c : buzz) {
    d().buz.buzFrequencyHz = c.request;
    d().buz.BestFit(c.fx);
    EXPECT_EQ(d().buz.buzPrescaler, c.prescaler) << c.request;
    EXPECT_EQ(d().buz.buzCount, c.count) << c.request;
    EXPECT_NEAR(d().buz.buzFrequencyHz, c.hz, 1e-9) << c.request;
  }
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BUZ_init()"));
  EXPECT_DOUBLE_EQ(d().buz.buzFrequencyHz, 1953.125);  // the search runs while not in use
  f.Edit({"Buzzer", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void BUZ_init()"), (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 1953.125000"),
                                              L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x07;", "count value")}));
}

// ---- External interrupts -----------------------------------------------------------------------

TEST_F(Tavel05Test, ExternalInterrupts) {
  auto edit = [&](int n, const char* item, const char* value) {
    f.Edit({"Ext. interrupt", Fmt("EINT%d", n), item}, value);
  };
  // Input 9 has no field in these edge registers, so they stay zero, and it is expected to raise
  // no pin warning.
  edit(9, "Use or not", "Use");
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x00;", "edge : external INT.7~4"),
                   L("EIPOL0L = 0x00;", "edge : external INT.3~0"),
                   L("EIPOL1 = 0x00;", "edge : external INT.12, 11, 10, 8")}));
  EXPECT_TRUE(f.Warnings().empty());
  edit(9, "Use or not", "Not use");
  edit(3, "Use or not", "Use");
  edit(3, "Detection", "edge FALLING");
  edit(3, "Interrupt", "Enable");
  Select("EINT3");
  Lines body = f.Body("void ExINT_init()");
  // "edge FALLING" is code 2, and input 3 owns the top two bits of EIPOL0L: 2 << 6 = 0x80.
  EXPECT_TRUE(Contains(body, L("EIPOL0L = 0x80;", "edge : external INT.3~0")));
  EXPECT_TRUE(Contains(body, L("EIPOL0H = 0x00;", "edge : external INT.7~4")));
  EXPECT_EQ(body.back(), L("IE |= 0x20;", "Enable Ext.INT.0~7"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Ext0_7() interrupt 5"));
  edit(12, "Use or not", "Use");
  edit(12, "Detection", "edge BOTH");
  // Input 12 takes the top bits of EIPOL1, where the fields belong to inputs 12, 11, 10 and 8.
  // "edge BOTH" is code 3, so 3 << 6 = 0xC0.
  EXPECT_TRUE(Contains(f.Body("void ExINT_init()"), L("EIPOL1 = 0xC0;", "edge : external INT.12, 11, 10, 8")));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT12'"}));
  // The input is in use but its interrupt isn't enabled yet, so no routine may exist for it.
  EXPECT_FALSE(HasInterruptRoutine("void INT_Ext12() interrupt 11"));
  for (int n : {10, 11, 8}) {
    edit(n, "Use or not", "Use");
    edit(n, "Interrupt", "Enable");
  }
  edit(12, "Interrupt", "Enable");
  body = f.Body("void ExINT_init()");
  // The enable lines come in register order, not in the order of the edits: IE before IE1, with
  // input 10 ahead of 11 and the shared line for inputs 0 to 7. The warnings below follow the same
  // 10, 11, 8, 12 order. Taking the last five lines needs a body at least that long.
  Lines tail(body.end() - 5, body.end());
  EXPECT_EQ(tail, (Lines{L("IE |= 0x01;", "Enable Ext.INT.10"), L("IE |= 0x02;", "Enable Ext.INT.11"),
                         L("IE |= 0x20;", "Enable Ext.INT.0~7"), L("IE1 |= 0x01;", "Enable Ext.INT.8"),
                         L("IE1 |= 0x20;", "Enable Ext.INT.12")}));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : You have to select port as 'EINT10'",
                                 "Ext. interrupt : You have to select port as 'EINT11'",
                                 "Ext. interrupt : You have to select port as 'EINT8'",
                                 "Ext. interrupt : You have to select port as 'EINT12'"}));
}

// ---- Serial channels ---------------------------------------------------------------------------

TEST_F(Tavel05Test, SclSearchTable) {
  // The clock is fx / (4 x (low + high + 1)) and the high duty is (high + 0.5) / (low + high + 1).
  // For 100 kHz at 16 MHz the sum must be 40; 27 and 12 give 12.5 / 40 = 31.25 %, the nearest to
  // 30 %. At 1 Hz both counts hit 255, which leaves no room for a 10 % duty, so it ends at 50 %.
  struct Case {
    double fx, request, duty;
    int low, high;
    double hz, dutyAfter;
  } cases[] = {{1e6, 10000.0, 50.0, 12, 12, 10000.0, 50.0},
               {1e6, 1e9, 50.0, 0, 0, 250000.0, 50.0},
               {1e6, 1.0, 50.0, 255, 255, 1e6 / 2044, 50.0},
               {1e6, 1.0, 10.0, 255, 255, 1e6 / 2044, 50.0},
               {16e6, 100000.0, 30.0, 27, 12, 100000.0, 31.25}};
  for (const Case& c : cases) {
    d().i2c[0].sclHz = c.request;
    d().i2c[0].highDuty = c.duty;
    d().BestFitScl(c.fx, 0);
    EXPECT_EQ(d().i2c[0].lowCount, c.low) << c.request;
    EXPECT_EQ(d().i2c[0].highCount, c.high) << c.request;
    EXPECT_NEAR(d().i2c[0].sclHz, c.hz, 1e-9) << c.request;
    EXPECT_NEAR(d().i2c[0].highDuty, c.dutyAfter, 1e-9) << c.request;
  }
}

TEST_F(Tavel05Test, I2cCodeAndChannelSharing) {
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // UART0, SPI0 and I2C0 share the USI0 block, so at most one may be on. The channel turned on
  // last wins, and the others are switched off with a warning.
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");  // turns UART0 off
  EXPECT_FALSE(d().uart[0].use);
  d().uart[0].use = true;  // both on, as a hand-edited file could leave them
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  EXPECT_EQ(f.Warnings(), (Lines{"UART0 is disabled", "SPI0 is disabled", "I2C0 : Select SDA0 and SCL0"}));
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  EXPECT_EQ(f.Item({"SPI interface", "SPI0", "Use or not"})->GetValue(), "Not use");
  // Bit 0 of the address is dropped, so 0x31 is stored and shown as 0x30.
  f.Edit({"I2C interface", "I2C0", "Address (even only)"}, "0x31");
  EXPECT_EQ(d().i2c[0].address, 0x30);
  EXPECT_EQ(f.Item({"I2C interface", "I2C0", "Address (even only)"})->GetValue(), "0x30");
  EXPECT_TRUE(f.Item({"I2C interface", "I2C0", "Address (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "I2C0", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), L("USI0CR2 = 0x02;", "activate USI0"), C("Slave"),
                   L("USI0SAR = 0x30;", "I2C address"), L("USI0CR1 = 0x80;", "select I2C")}));
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"I2C interface", "I2C0", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  Select("SDA0");
  Select("SCL0");
  // Master mode replaces the address with the two clock counts, 12 = 0x0C each for 10 kHz at 1
  // MHz. The second channel follows after an empty line and is still a slave, since the mode is
  // kept per channel. Only I2C1 warns below, because the pins of I2C0 have been selected.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), L("USI0CR2 = 0x02;", "activate USI0"),
                   C("Master : Frequency(Hz) = 10000.000000"), C("High duty = 50.000000(%)"),
                   L("USI0SCLR = 0x0C;", "low count"), L("USI0SCHR = 0x0C;", "high count"),
                   L("USI0CR1 = 0x80;", "select I2C"), L("USI0CR4 = 0x18;", "Enable INT and ACK"),
                   L("IE1 |= 0x04;", "Enable I2C0 interrupt"), "", L("USI1CR2 = 0x02;", "activate USI1"), C("Slave"),
                   L("USI1SAR = 0x00;", "I2C address"), L("USI1CR1 = 0x80;", "select I2C")}));
  EXPECT_EQ(f.Warnings(), (Lines{"I2C1 : Select SDA1 and SCL1"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_USI0_I2C() interrupt 8"));
}

TEST_F(Tavel05Test, SpiSearchAndCode) {
  // The speed is fx / (2 x (divider + 1)), so divider 4 gives 100 kHz from 1 MHz. The divider
  // stops at 2 for the fastest request, while the synchronous UART search below goes down to 1.
  struct Case {
    double fx, request;
    int divisor;
    double hz;
  } cases[] = {{1e6, 100000.0, 4, 100000.0}, {1e6, 0.0, 255, 1e6 / 512}, {1e6, 1e9, 2, 1e6 / 6}};
  for (const Case& c : cases) {
    d().spi[1].speedHz = c.request;
    d().BestFitSpi(c.fx, 1);
    EXPECT_EQ(d().spi[1].divider, c.divisor) << c.request;
    EXPECT_NEAR(d().spi[1].speedHz, c.hz, 1e-9) << c.request;
  }
  // The search runs for channels not in use too, so the divisor is always in range.
  EXPECT_EQ(d().spi[0].divider, 255);
  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI1", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI1", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "SPI1", "Leading/Trailing edge"}, "Setup(R), Sample(F)");
  f.Edit({"SPI interface", "SPI1", "SS pin"}, "Enable");
  f.Edit({"SPI interface", "SPI1", "Interrupt"}, "use Rx, Tx");
  f.Edit({"SPI interface", "SPI1", "Speed (Hz)"}, "100000");
  // Divider 4 from the 100 kHz request ends up in USI1BD. Receive and transmit use interrupts 3
  // and 4, so the enable mask is 0x08 | 0x10 = 0x18.
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("USI1CR2 = 0x02;", "activate USI1"), L("USI1CR2 |= 0xEC;", "interrupt"),
                   L("USI1CR1 = 0xC6;", "bit order, edge"), L("USI1CR3 |= 0x90;", "SCLK, SS control"),
                   L("USI1BD = 0x04;", "communication speed"), L("IE |= 0x18;", "enable SPI1 interrupt")}));
  EXPECT_EQ(f.Warnings(), (Lines{"SPI1 : Select pin function as SS1", "SPI1 : Select pin function as MiSo1",
                                 "SPI1 : Select pin function as MoSi1", "SPI1 : Select pin function as SCK1"}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_USI1_Rx() interrupt 3"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_USI1_Tx() interrupt 4"));
  EXPECT_FALSE(f.Item({"SPI interface", "SPI1", "Tx) transmission"})->IsVisible());
  EXPECT_TRUE(f.Item({"SPI interface", "SPI1", "Speed (Hz)"})->IsVisible());
  // SPI2: its own block.
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Leading/Trailing edge"}, "Sample(F), Setup(R)");
  Lines body = f.Body("void SPI_init()");
  // The block of SPI2 comes last, after an empty line. Its final line is generated as a
  // commented-out statement for the user to enable, so the text starts with slashes inside the
  // statement part.
  EXPECT_EQ(Lines(body.end() - 4, body.end()),
            (Lines{"", L("SPICR = 0xC8;", "setting"), L("SPISR = 0x00;", "pin enable"),
                   L("//SPISR |= 0x08;", "exchange : MiSo2 <-> MoSi2")}));
  f.Edit({"SPI interface", "SPI2", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI2", "Speed"}, "fx/8");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  EXPECT_TRUE(Contains(f.Body("void SPI_init()"), L("SPICR = 0xED;", "setting")));
  EXPECT_TRUE(Contains(f.Body("void SPI_init()"), L("IE3 |= 0x02;", "enable SPI2 interrupt")));
  EXPECT_TRUE(HasInterruptRoutine("void INT_SPI2() interrupt 19"));
  // Turning SPI0 on turns I2C0 off; SPI2 shares no channel.
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  EXPECT_FALSE(d().i2c[0].use);
  EXPECT_TRUE(d().spi[2].use);
}

TEST_F(Tavel05Test, BaudSearchTable) {
  // An asynchronous rate is fx / (16 x (divider + 1)), doubled with double speed; a synchronous
  // one is fx / (2 x (divider + 1)). For 9600 baud at 1 MHz, divider 12 with double speed gives
  // 9615.38, nearer than the 10416.67 and 8928.57 that normal speed offers. At 8 MHz, 115200 baud
  // becomes 16000000 / 144 = 111111.1.
  struct Case {
    double fx, request;
    bool sync;
    int divisor, doubleSpeed;
    double baud;
  } cases[] = {{1e6, 9600.0, false, 12, 1, 1e6 * 2 / (16 * 13)},
               {1e6, 1e9, false, 0, 1, 125000.0},  // lowered to fx/8, which only double speed reaches
               {1e6, 0.0, false, 255, 0, 1e6 / 4096},
               {8e6, 115200.0, false, 8, 1, 8e6 * 2 / (16 * 9)},
               {1e6, 100000.0, true, 4, 0, 100000.0},
               {1e6, 1e9, true, 1, 0, 250000.0},
               {1e6, 0.0, true, 255, 0, 1e6 / 512}};
  for (const Case& c : cases) {
    common::UartChannel& u = d().uart[1];
    u.baud = c.request;
    u.sync = c.sync;
    // Set before each search so that the rows expecting 0 prove that the search clears it, rather
    // than finding it already clear.
    u.doubleSpeed = 1;
    d().BestFitBaud(c.fx, 1);
    EXPECT_EQ(u.baudValue, c.divisor) << c.request;
    EXPECT_EQ(u.doubleSpeed, c.doubleSpeed) << c.request;
    EXPECT_NEAR(u.baud, c.baud, 1e-9) << c.request;
  }
}

TEST_F(Tavel05Test, UartCode) {
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  // 9615 baud is the rounded text of 9615.384615. The value 0x0D holds the double-speed bit 0 on
  // top of the 0x0C that remains when the channel is synchronous.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART0 : ASync. 9615bps N 8 1"), L("USI0CR2 = 0x02;", "activate USI0"),
                   L("USI0CR1 = 0x06;", "Async/Sync, bit count, parity"), L("USI0CR2 |= 0x0D;", "interrupt, speed"),
                   L("USI0CR3 = 0x00;", "stop bit"), L("USI0BD = 0x0C;", "baud rate")}));
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), "9615.384615");
  EXPECT_EQ(f.Warnings(), (Lines{"UART0 : Select pin function as RxD0", "UART0 : Select pin function as TxD0"}));
  // The read and write helpers get one branch per UART in use, so with only UART0 on they test for
  // channel 0 and nothing else.
  EXPECT_EQ(f.Body("unsigned char UART_read(unsigned char ch)"),
            (Lines{"\tunsigned char dat;", "\t", L("if (ch == (unsigned char)0) {", "UART0"),
                   L("\twhile(!(USI0ST1 & 0x20));", "wait"), L("\tdat = USI0DR;", "read"), "\t}", "\treturn\tdat;"}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (Lines{L("if (ch == (unsigned char)0) {", "UART0"), L("\twhile(!(USI0ST1 & 0x80));", "wait"),
                   L("\tUSI0DR = dat;", "write"), "\t}"}));
  f.Edit({"UART interface", "UART0", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "UART0", "Parity"}, "Odd");
  f.Edit({"UART interface", "UART0", "Data bit count"}, "9");
  Lines body = f.Body("void UART_init()");
  EXPECT_TRUE(Contains(body, L("USI0CR1 = 0x7E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Contains(body, L("//USI0CR3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Contains(body, L("//USI0CR3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  // A synchronous channel never keeps the double-speed bit of an earlier asynchronous search.
  EXPECT_TRUE(Contains(body, L("USI0CR2 |= 0x0C;", "interrupt, speed")));
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART1", "Tx interrupt"}, "Enable");
  f.Edit({"UART interface", "UART1", "Baudrate"}, "62500");
  body = f.Body("void UART_init()");
  EXPECT_TRUE(Contains(body, ""));
  // 62500 baud can be reached at normal speed with divider 0 and at double speed with divider 1.
  // Bit 0 is clear in 0xEC, so the tie must go to normal speed.
  EXPECT_TRUE(Contains(body, L("USI1CR2 |= 0xEC;", "interrupt, speed")));
  EXPECT_EQ(body.back(), L("IE |= 0x18;", "enable UART1 interrupt"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_USI1_Rx() interrupt 3"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_USI1_Tx() interrupt 4"));
  // UART0 on while I2C0 and SPI0 are on: both go, in this order.
  d().i2c[0].use = d().spi[0].use = true;
  // UART0 is already on; setting "Use" again must still apply the sharing rule, because the two
  // records were switched on without passing through the grid.
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  EXPECT_EQ(f.Warnings()[0], "I2C0 is disabled");
  EXPECT_EQ(f.Warnings()[1], "SPI0 is disabled");
}

// ---- LCD, watchdog, watch timer -----------------------------------------------------------------

TEST_F(Tavel05Test, LcdDriver) {
  // The frame rate is the watch-timer input divided by the LCD divider and by the duty. By default
  // that is 32768 / 2048 = 16 Hz, and the "WT_in / 32" and 1/2 duty settings below give 32768 / 32
  // / 2 = 512 Hz. The frame frequency item only shows this result, hence the check that it is
  // disabled.
  EXPECT_EQ(f.Body("void LCD_init()"),
            (Lines{C("initialize LCD"), C("Frame freq. = 16.000000Hz"), L("LCDCRH = 0x00;", "LCD control High"),
                   L("LCDCRL = 0x00;", "LCD control Low"), L("LCDCCR = 0x00;", "LCD contrast")}));
  EXPECT_FALSE(f.Item({"LCD driver", "Frame frequency"})->IsEnabled());
  f.Edit({"LCD driver", "Duty Bias R"}, "1/2, 1/2, 120k");
  f.Edit({"LCD driver", "LCD frequency"}, "WT_in / 32");
  f.Edit({"LCD driver", "Contrast"}, "Enable");
  f.Edit({"LCD driver", "Contrast VLC0"}, "VDD x 16/16");
  f.Edit({"LCD driver", "COM0~3 move to"}, "COM4~7(P33~30)");
  f.Edit({"LCD driver", "Display"}, "On");
  Lines body = f.Body("void LCD_init()");
  EXPECT_EQ(body[1], C("Frame freq. = 512.000000Hz"));
  EXPECT_EQ(body[2], L("LCDCRH = 0x11;", "LCD control High"));
  EXPECT_EQ(body[3], L("LCDCRL = 0x23;", "LCD control Low"));
  EXPECT_EQ(body[4], L("LCDCCR = 0x8F;", "LCD contrast"));
  EXPECT_EQ(f.Item({"LCD driver", "Frame frequency"})->GetValue(), "512.000000");
  // With this watch-timer source the input follows the system clock: 8000000 / 64 = 125000 Hz, and
  // the default LCD divider and duty give 125000 / 2048 = 61.03515625 Hz. Changing the watch timer
  // therefore changes the LCD frame rate.
  d().wt.wtClockSource = 3;
  d().lcdClock = 0;
  d().lcdDutyBias = 0;
  d().UpdateLCDValues(8e6);
  EXPECT_NEAR(d().lcdFrameHz, 61.03515625, 1e-9);
}

TEST_F(Tavel05Test, WatchdogAndWatchTimer) {
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void WDT_init()"),
            (Lines{C("initialize Watch-dog timer"), L("WDTDR = 0x01;", "period"), L("WDTCR = 0x80;", "setting"),
                   "\tWDT_clear();", L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (Lines{L("WDTCR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_WDT() interrupt 21"));
  // The text is read as hexadecimal, with or without "0x", and cut to eight bits. 0x100 leaves 0,
  // which is raised to 1, while 1ff leaves 0xFF. The watch timer below does the same with seven
  // bits, so 0x80 becomes 1.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100");
  EXPECT_EQ(d().wdt.wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1ff");
  EXPECT_EQ(d().wdt.wdtCount, 0xFF);
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  EXPECT_TRUE(Contains(f.Body("void WDT_init()"), L("WDTCR |= 0x02;", "Use WDTRC")));
  EXPECT_NE(f.SavedText().find("sp_SFR0"), std::string::npos);
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period"}, "Fwck/16384*(WTR+1)");
  f.Edit({"Watch timer", "Clock source"}, "fx/64");
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x7F");
  // The data register is written twice on purpose: first the count alone, then the same count with
  // bit 7 set, 0x7F | 0x80 = 0xFF, to clear the counter.
  EXPECT_EQ(f.Body("void WT_init()"), (Lines{C("initialize Watch timer"), L("WTCR = 0x8F;", "setting"),
                                             L("WTDR = 0x7F;", "set duty"), L("WTDR = 0xFF;", "clear WT")}));
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x80");
  EXPECT_EQ(d().wt.wtCount, 1);
  // The record can be read on its own from plain text, and its tag is found in small letters too.
  CDataReader in = CDataReader::FromText("wt 1 1 0 0 5\n");
  EXPECT_TRUE(d().wt.Read(&in));
  EXPECT_TRUE(d().wt.wtInterrupt);
  EXPECT_EQ(d().wt.wtCount, 5);
}

// ---- Timers ------------------------------------------------------------------------------------

TEST_F(Tavel05Test, TimerSearchTable) {
  // A period is prescaler x (count + 1) ticks with at least four counts, so the lowest count is 3.
  // The prescaler is given as an index whose direction depends on the timer: index 0 is 2 for
  // Timer0 but 2048 for Timer1. Function 2 is PWM, which fixes Timer0 at 256 counts and gives
  // Timer4 ten bits: 16384 x 1024 ticks = 16777.216 ms at 1 MHz.
  struct Case {
    int timer;
    int function;
    bool bits16;
    double fx, requestMs;
    int prescaler, count;
    double periodMs;
  } cases[] = {
      {0, 0, false, 1e6, 0.001, 0, 3, 0.008},        {0, 0, false, 1e6, 10000.0, 6, 255, 524.288},
      {0, 2, false, 1e6, 1.0, 1, 255, 1.024},        {0, 0, false, 1e6, 0.016, 1, 3, 0.016},  // 2*8 and 4*4 tie: the later pair wins
      {1, 0, true, 1e6, 0.0001, 6, 3, 0.004},        {1, 0, true, 1e6, 1e9, 0, 65535, 134217.728},
      {1, 0, true, 16e6, 10.0, 4, 39999, 10.0},     {2, 0, true, 1e6, 1e9, 0, 65535, 33554.432},
      {3, 0, false, 1e6, 0.0001, 0, 3, 0.008},       {3, 0, true, 1e6, 1e9, 6, 65535, 134217.728},
      {4, 2, false, 1e6, 0.0001, 0, 3, 0.004},       {4, 2, false, 1e6, 1e9, 14, 1023, 16777.216},
      {4, 0, false, 1e6, 1e9, 14, 255, 4194.304},    {4, 0, false, 1e6, 0.012, 1, 5, 0.012},
  };
  for (const Case& c : cases) {
    common::TimerChannel& t = d().timers[c.timer];
    t.function = c.function;
    t.sixteenBit = c.bits16;
    // With an external input the search would leave the requested period alone, so the flag is
    // cleared before each row.
    t.extInput = false;
    t.periodMs = c.requestMs;
    switch (c.timer) {
      case 0: d().BestFitTimer0(c.fx); break;
      case 1: d().BestFitTimer1(c.fx); break;
      case 2: d().BestFitTimer2(c.fx); break;
      case 3: d().BestFitTimer3(c.fx); break;
      default: d().BestFitTimer4(c.fx); break;
    }
    EXPECT_EQ(t.clockSelect, c.prescaler) << c.timer << " " << c.requestMs;
    EXPECT_EQ(t.count, c.count) << c.timer << " " << c.requestMs;
    EXPECT_NEAR(t.periodMs, c.periodMs, 1e-9) << c.timer << " " << c.requestMs;
  }
}

TEST_F(Tavel05Test, Timer0Code) {
  Timer(0, "Use or not", "Use");
  Timer(0, "Period (ms)", "0.001");
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 0.008000mS"), L("T0CR = 0x80;", "timer setting"),
                   L("T0DR = 0x03;", "period count"), L("T0CR |= 0x01;", "clear counter")}));
  Timer(0, "Period (ms)", "10000");
  // Prescaler index 6 sits above bit 0: 0x80 | (6 << 1) = 0x8C.
  EXPECT_TRUE(Contains(f.Body("void Timer0_init()"), L("T0CR = 0x8C;", "timer setting")));
  Timer(0, "input source", "External");
  Timer(0, "Function", "PWM");
  // PWM needs the internal clock here, so choosing it takes back the external input, and the grid
  // item shows "Clock" and is disabled.
  EXPECT_FALSE(d().timers[0].extInput);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "input source"})->GetValue(), "Clock");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "input source"})->IsEnabled());
  Timer(0, "Period (ms)", "1");
  Timer(0, "Interrupt", "Enable");
  // The period is 4 x 256 ticks, index 1, so T0CR is 0x90 | (1 << 1) = 0x92. The 8-bit PWM has a
  // fixed period, and T0DR holds the duty instead: half of 256 counts, less one, is 0x7F. PWM also
  // brings a second interrupt for the overflow.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit PWM, period = 1.024000mS ( 976.562500Hz )"),
                   C("    PWM duty = 50.000000%"), L("T0CR = 0x92;", "PWM setting"), L("T0DR = 0x7F;", "period count"),
                   L("IE2 |= 0x01;", "Enable Timer0 overflow interrupt"), L("T0CR |= 0x01;", "clear counter"),
                   L("IE2 |= 0x02;", "Enable Timer0 interrupt")}));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer0_OVF() interrupt 12"));
  EXPECT_TRUE(HasInterruptRoutine("void INT_Timer0() interrupt 13"));
  Timer(0, "Function", "Capture");
  EXPECT_EQ(f.Warnings(), (Lines{"Capture0 : You have to enable Ext.interrupt 10"}));
  // Zero typed in "Frequency (Hz)": the period becomes 1000 over the smallest frequency.
  Timer(0, "Frequency (Hz)", "0");
  EXPECT_EQ(d().timers[0].periodMs, 524.288);  // the search bounds it at once
  Timer(0, "Frequency (Hz)", "abc");
  EXPECT_EQ(d().timers[0].periodMs, 524.288);
}

TEST_F(Tavel05Test, Timer1And2Code) {
  Timer(1, "Use or not", "Use");
  Timer(1, "Period (ms)", "0.0001");
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit timer, period = 0.004000mS"), L("T1CRH = 0x00;", "timer setting High"),
                   L("T1CRL = 0xC0;", "timer setting Low"), L("T1ADRH = 0x00;", "period count High"),
                   L("T1ADRL = 0x03;", "period count Low"), L("T1CRH |= 0x80;", "enable counter")}));
  Timer(1, "Function", "Capture");
  EXPECT_EQ(f.Warnings(), (Lines{"Capture1 : You have to enable Ext.interrupt 11"}));
  Timer(1, "Function", "PWM");
  Timer(1, "PWM polarity", "Low first");
  Lines body = f.Body("void Timer1_init()");
  EXPECT_TRUE(Contains(body, L("T1CRH = 0x20;", "PWM setting High, 1 shot mode")));
  EXPECT_FALSE(Contains(body, L("T1CRH |= 0x30;", "PWM repeat mode")));
  EXPECT_TRUE(Contains(body, L("T1CRL = 0xC4;", "PWM setting Low")));
  // The option is taken by its position, so the test doesn't depend on its exact wording; the
  // second entry is the repeat mode.
  Timer(1, "One Shot/Repeat", f.Item({"Timer/Capture/PWM", "Timer1", "One Shot/Repeat"})->GetOptions()[1]);
  EXPECT_TRUE(Contains(f.Body("void Timer1_init()"), L("T1CRH |= 0x30;", "PWM repeat mode")));
  // Timer2 counting Timer1 matches.
  Timer(1, "Function", "Timer");
  Timer(1, "Period (ms)", "1");
  Timer(2, "Use or not", "Use");
  Timer(2, "input source", "Timer1 match");
  Timer(2, "Period (ms)", "10");
  // Timer1 now ticks once per millisecond, so 10 ms takes 10 of its matches, stored as 9. The
  // search of Timer2 therefore depends on the period of Timer1 being settled first.
  EXPECT_EQ(d().timers[2].count, 9);
  body = f.Body("void Timer2_init()");
  EXPECT_EQ(body[1], C("16bit timer, period = 10.000000mS use Timer1 match"));
  EXPECT_EQ(body[3], L("T2CRL = 0xE0;", "timer setting Low"));
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->IsVisible());
  // Once Timer1 counts an external signal its period is unknown, and so is that of Timer2. The
  // period item disappears and the count is typed directly, which is why 0x1234 is kept as it
  // stands.
  Timer(1, "input source", "External");
  Timer(2, "TDR (CDR)", "0x1234");
  EXPECT_EQ(d().timers[2].count, 0x1234);
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
  EXPECT_EQ(f.Warnings(), (Lines{"Timer1 : Select pin function as EC1"}));
  Timer(2, "Function", "Capture");
  EXPECT_TRUE(Contains(f.Warnings(), "Capture2 : You have to enable Ext.interrupt 12"));
}

TEST_F(Tavel05Test, Timer3And4Code) {
  // Timer4 is turned on first so that the 16-bit mode of Timer3 has something to take away: Timer3
  // then uses Timer4 as its upper half, switches it off and locks its items.
  Timer(4, "Use or not", "Use");
  Timer(3, "Use or not", "Use");
  Timer(3, "Period (ms)", "0.0001");
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (Lines{C("initialize Timer3"), C("8bit timer, period = 0.008000mS"), L("T3CR = 0x82;", "timer setting"),
                   L("T3DR = 0x03;", "period count"), L("T3CR |= 0x01;", "clear counter")}));
  Timer(3, "bit count", "16bit");
  EXPECT_FALSE(d().timers[4].use);
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer4", "Use or not"})->GetValue(), "Not use");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer4", "Function"})->IsEnabled());
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void Timer4_init()"));
  EXPECT_TRUE(Contains(f.Body("void Timer3_init()"), L("T4CR = 0xBF;", "16bit")));
  Timer(3, "Function", "Capture");
  EXPECT_TRUE(Contains(f.Body("void Timer3_init()"), L("T4CR = 0xFF;", "16bit")));
  EXPECT_EQ(f.Warnings(), (Lines{"Capture3 : You have to enable Ext.interrupt 0"}));
  Timer(3, "input source", "External");
  // The typed count is cut to 16 bits. T3DR and T4DR carry the low and high byte, so T4DR is
  // checked for the upper 0xFF.
  Timer(3, "TDR (CDR)", "0x1FFFF");
  EXPECT_EQ(d().timers[3].tdr, 0xFFFF);
  Lines body = f.Body("void Timer3_init()");
  EXPECT_EQ(body[1], C("16bit capture, use external input EC3"));
  EXPECT_EQ(body[2], L("T3CR = 0xBE;", "capture setting"));
  EXPECT_EQ(body[4], L("T4DR = 0xFF;", "period count High"));
  Timer(3, "Function", "Timer");
  EXPECT_TRUE(Contains(f.Body("void Timer3_init()"), L("T3CR = 0x9E;", "timer setting")));
  EXPECT_TRUE(Contains(f.Warnings(), "Timer3 : Select pin function as EC3"));
  Timer(3, "bit count", "8bit");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer4", "Function"})->IsEnabled());
  // Going back to 8 bits only unlocks the items. Timer4 stays off until it is turned on again,
  // because its use flag was cleared and not remembered.
  Timer(4, "Use or not", "Use");
  Timer(4, "Function", "PWM");
  Timer(4, "Period (ms)", "0.0001");
  Timer(4, "PWM polarity", "Low first");
  Timer(4, "Interrupt", "Enable");
  Select("PWM4AA");
  Select("PWM4CB");
  body = f.Body("void Timer4_init()");
  // The period is the minimum of four counts, 0.004 ms at 1 MHz. The duty counts come out at four
  // as well, so the default 50 % is reported as 100 % and the duty registers equal the period
  // register, 0x03. T4PCR2 has two bits set for the two outputs selected above, and the mask 0xF8
  // covers bits 7 to 3, the five sources listed in the comments.
  Lines expected = {C("initialize Timer4"), C("10bit PWM, period = 0.004000mS ( 250000.000000Hz )"),
                    C("    PWM A duty = 100.000000%"), C("    PWM B duty = 100.000000%"),
                    C("    PWM C duty = 100.000000%"), L("T4CR = 0x20;", "PWM setting"),
                    L("T4PCR1 = 0x80;", "enable PWM"), L("T4PPRL = 0x03;", "period Low"),
                    L("T4PPRH = 0x00;", "period High"), L("T4ADRL = 0x03;", "duty Low"),
                    L("T4ADRH = 0x00;", "duty High"), L("T4BDRL = 0x03;", "duty Low"),
                    L("T4BDRH = 0x00;", "duty High"), L("T4CDRL = 0x03;", "duty Low"),
                    L("T4CDRH = 0x00;", "duty High"), L("T4PCR2 = 0x21;", "enable PWM output"),
                    L("T4PCR3 = 0x2A;", "set PWM output polarity"),
                    L("T4DLYA = 0x00;", "TODO: do yourself, PWM dalay AA & AB"),
                    L("T4DLYB = 0x00;", "TODO: do yourself, PWM dalay BA & BB"),
                    L("T4DLYC = 0x00;", "TODO: do yourself, PWM dalay CA & CB"), L("T4CR |= 0x10;", "clear counter"),
                    "", C("set Timer4 INT. mask"), C("- T4MSK.7 : OVRMSK, Overflow INT."),
                    C("- T4MSK.6 : BTMMSK, Bottom INT."), C("- T4MSK.5 : CMAMSK, Compare / PWM-A Match INT."),
                    C("- T4MSK.4 : CMBMSK, PWM-B Match INT."), C("- T4MSK.3 : CMCMSK, PWM-C Match INT."),
                    L("T4MSK = 0xF8;", "TODO: do yourself, interrupt masking"), "", "",
                    L("IE2 |= 0x20;", "Enable Timer4 interrupt")};
  EXPECT_EQ(body, expected);
  // Timer4 has one vector for five sources, so its routine has to clear the flags itself. Each
  // statement writes 0 to its own flag and 1 to the others.
  Lines routine = sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer4() interrupt 17");
  Lines flags = {"\tif (T4ISR & 0x80) T4ISR = ~0x80;\t// clear IOVR", "\tif (T4ISR & 0x40) T4ISR = ~0x40;\t// clear IBTM",
                 "\tif (T4ISR & 0x20) T4ISR = ~0x20;\t// clear ICMA", "\tif (T4ISR & 0x10) T4ISR = ~0x10;\t// clear ICMB",
                 "\tif (T4ISR & 0x08) T4ISR = ~0x08;\t// clear ICMC"};
  ASSERT_EQ(routine.size(), 7u);
  EXPECT_EQ(routine[1], "\t// TODO: add your code here");
  EXPECT_EQ(Lines(routine.begin() + 2, routine.end()), flags);
  f.Refresh();
  // A refresh must not append the flag lines again to a routine that already has them, so the
  // length has to stay at seven.
  EXPECT_EQ(sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer4() interrupt 17").size(), 7u);
  Timer(4, "Function", "Capture");
  EXPECT_TRUE(Contains(f.Warnings(), "Capture1 : You have to enable Ext.interrupt 1"));
}

// ---- Records made safe -------------------------------------------------------------------------

TEST_F(Tavel05Test, RecordsReadCaseInsensitivelyAndMadeSafe) {
  // Most values are out of range on purpose, and the tags mix capitals and small letters. The
  // lines stand in the same order as the reader calls below. Short lines such as "TMR4 1" check
  // that the missing fields keep their present values.
  CDataReader in = CDataReader::FromText(
      "clk 7 9 99000000\n"
      "ADC 1 0 0 20 5\n"
      "BIT 5 0 2.5\nBIT 0 0 9.0\n"
      "bod 0 1 0\n"
      "EXTINT3 1 1 3\nEXTINT12 1 0\n"
      "I2C1 1 1 1 511 150 12345\n"
      "LCD 1 1 1 12 6 1 300\n"
      "spi0 1 7 1 1 6 9 1 1 1 1 123.0\n"
      "TMR3 1 0 1 1 2 5.0 99999 1 -5 200 50\n"
      "TMR4 1\n"
      "uart1 1 0 0 0 19200.0 7 12 0\n"
      "WDT 1 1 300\n");
  d().ReadClock(&in);
  d().ReadADC(&in);
  d().bit.Read(&in);
  d().bod.Read(&in);
  d().ext.Read(&in);
  d().ReadI2C(&in);
  d().ReadLCD(&in);
  d().ReadSPI(&in);
  d().ReadTMR(&in);
  d().ReadUART(&in);
  d().wdt.Read(&in);
  // Numbers are made valid in different ways, depending on the field. An unknown choice falls back
  // to its default, as with clock source 7 and RC index 9. A physical quantity is limited to its
  // range, as with 99 MHz to 12 MHz.
  EXPECT_EQ(d().clockSource, 0);
  EXPECT_EQ(d().internalClockIndex, 1);
  EXPECT_DOUBLE_EQ(d().externalClockHz, 12000000.0);
  EXPECT_EQ(d().adc.trigger, 0);
  EXPECT_EQ(d().adc.sampling, 1);
  EXPECT_TRUE(d().bit.bitUse);
  EXPECT_DOUBLE_EQ(d().bit.bitPeriodMs, 2.5);  // the first BIT line counts
  EXPECT_EQ(d().ext.extInt[3].detection, 0);
  EXPECT_TRUE(d().ext.extInt[12].use);
  EXPECT_EQ(d().ext.extInt[12].detection, 0);  // the short line keeps the detection
  // 511 is cut to eight bits, 255, and then loses its lowest bit, which leaves 254. The duty of
  // 150 is limited to 100.
  EXPECT_EQ(d().i2c[1].address, 0xFE);
  EXPECT_DOUBLE_EQ(d().i2c[1].highDuty, 100.0);
  EXPECT_EQ(d().lcdDutyBias, 0);
  // Bit fields are masked to their width rather than limited, so 6 becomes 2 here, and the
  // contrast of 300 becomes 12.
  EXPECT_EQ(d().lcdClock, 6 & 3);
  EXPECT_EQ(d().lcdContrast, 300 & 0x0F);
  EXPECT_EQ(d().spi[0].interrupt, 3);
  EXPECT_EQ(d().spi[0].edge, 2);
  EXPECT_EQ(d().spi[0].speedIndex, 0);
  EXPECT_EQ(d().timers[3].function, 0);  // PWM is no option of Timer3
  EXPECT_EQ(d().timers[3].tdr, 99999 & 0xFFFF);
  EXPECT_DOUBLE_EQ(d().timers[3].dutyPercent, 0.0);
  EXPECT_DOUBLE_EQ(d().timers[3].dutyPercentB, 100.0);
  EXPECT_TRUE(d().timers[4].use);
  // The line held only the use flag, so the period is still the default of 1 ms.
  EXPECT_DOUBLE_EQ(d().timers[4].periodMs, 1.0);
  EXPECT_EQ(d().uart[1].parity, 0);
  EXPECT_EQ(d().uart[1].dataBits, 9);
  EXPECT_EQ(d().uart[1].stopBits, 1);
  EXPECT_DOUBLE_EQ(d().uart[1].baud, 19200.0);
  EXPECT_EQ(d().wdt.wdtCount, 300 & 0xFF);
  // A clock source or RC index set outside its options reads as the default everywhere.
  d().clockSource = 5;
  d().internalClockIndex = 17;
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 1000000.0);
  f.Refresh();
  EXPECT_EQ(f.Body("void clock_init()")[0], C("internal RC clock (1.000000MHz)"));
  // A stored detection of 3 never reaches the neighbouring input's bits.
  d().ext.extInt[0].use = true;
  d().ext.extInt[0].detection = 3;
  d().ext.extInt[1].use = false;
  f.Refresh();
  // The 0x40 comes from input 3, read above with its detection reset to 0: code 1 in the top two
  // bits. For input 0, detection 3 plus one is 4, whose low two bits are 0. Unmasked, that 4 would
  // have set bit 2, which belongs to input 1.
  EXPECT_TRUE(Contains(f.Body("void ExINT_init()"), L("EIPOL0L = 0x40;", "edge : external INT.3~0")));
}

// ---- Fast searches against their brute-force twins ----------------------------------------------

TEST(Tavel05Search, FastCountSearchMatchesBruteForce) {
  // A fixed seed keeps the sequence repeatable with a given standard library, so a mismatch can be
  // reproduced.
  std::mt19937 rng(5);
  const double clocks[] = {500000, 1000000, 4000000, 16000000, 32768, 8000000, 400000.0059604645, 12000000};
  // Each row lists prescalers by index. One row ascends and two descend, because equal fits are
  // settled by index and the direction decides which prescaler wins.
  const int tables[][7] = {{2048, 512, 64, 8, 4, 2, 1}, {2, 4, 8, 32, 128, 512, 2048}, {512, 128, 32, 8, 4, 2, 1}};
  // Drawing the exponent evenly spreads the periods over nine decades, from 0.1 microsecond to 100
  // seconds, so short and long requests are tested equally often.
  std::uniform_real_distribution<double> exponent(-7, 2);
  int checked = 0;
  for (double fx : clocks) {
    for (const auto& table : tables) {
      double units[7];
      for (int i = 0; i < 7; ++i) units[i] = static_cast<double>(table[i]) / fx;
      for (int k = 0; k < 60; ++k) {
        double t = std::pow(10.0, exponent(rng));
        // Exact candidates and midpoints too, where ties decide.
        if (k % 3 == 1) t = units[k % 7] * (4 + k * 37 % 2000);
        // The mean of two reachable periods with neighbouring prescalers. Where no other candidate
        // lies closer, both are equally far away and only the tie rule decides.
        if (k % 3 == 2) t = (units[k % 7] * (4 + k * 11 % 200) + units[(k + 1) % 7] * (5 + k % 50)) / 2;
        // The two limits are the count ranges of an 8-bit and a 16-bit timer, each with the
        // minimum of four counts used in the timer table.
        for (int hi : {256, 65536}) {
          const double ms = t * 1000;
          common::ClockFit a = common::FitTicks(units, ms, 0.0, 1e300, false, 4, hi);
          common::ClockFit b = common::FitTicksBrute(units, ms, 0.0, 1e300, false, 4, hi);
          // The index is compared as well as the count, since two prescalers can give the same
          // period. A fast search that returned the other of two equal fits would change the
          // generated registers.
          ASSERT_EQ(a.index, b.index) << fx << " " << t;
          ASSERT_EQ(a.counts, b.counts) << fx << " " << t;
          ++checked;
        }
      }
    }
  }
  // Guards against loops that silently run too little: 8 clocks x 3 tables x 60 requests x 2
  // limits make 2880 checks.
  EXPECT_GT(checked, 2000);
  // Here c is a register value and c + 1 the number of counts in a period. Each period is tried
  // with 401 duties from 0 to 100 % in steps of 0.25 %, including a period of a single count.
  for (int c : {0, 3, 4, 5, 255, 1023, 65535})
    for (int k = 0; k <= 400; ++k) {
      double d = k / 400.0;
      ASSERT_EQ(common::FitDuty(c + 1, d * 100).dutyCount, common::FitDutyBrute(c + 1, d * 100).dutyCount)
          << c << " " << d;
    }
}

// ---- The 8051 compile check --------------------------------------------------------------------

TEST(Tavel05Compile, DefaultsAndTestedConfigurationsCompile) {
  DeviceFixture f(NewTavel05(), "Tavel05", "LQFP", Tavel05Pins());
  f.dev().headerName = "Tavel05.h";
  f.Load();
  // Compiles the untouched defaults first, so a failure there isn't mistaken for one caused by the
  // edits below.
  ExpectCurrentDeviceCompiles("Tavel05.h");
  for (const char* g : {"A/D convertor", "Basic interval timer", "Buzzer", "Watch-dog timer", "Watch timer"})
    f.Edit({g, "Use or not"}, "Use");
  for (const char* g : {"A/D convertor", "Basic interval timer", "Watch timer"}) f.Edit({g, "Interrupt"}, "Enable");
  f.Edit({"BOD control", "L.V. mode"}, "Enable LVREN bit");
  // Inputs 10, 11, 12, 0 and 1 are the ones the capture warnings of Timer0 to Timer4 ask for; 3
  // and 8 add the shared routine and the EIPOL1 field of input 8.
  for (int n : {0, 1, 3, 8, 10, 11, 12}) {
    f.Edit({"Ext. interrupt", Fmt("EINT%d", n), "Use or not"}, "Use");
    f.Edit({"Ext. interrupt", Fmt("EINT%d", n), "Interrupt"}, "Enable");
  }
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  f.Edit({"I2C interface", "I2C0", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "I2C0", "Mode"}, "Master");
  f.Edit({"SPI interface", "SPI1", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI1", "Interrupt"}, "use Rx, Tx");
  f.Edit({"SPI interface", "SPI2", "Use or not"}, "Use");
  f.Edit({"SPI interface", "SPI2", "Interrupt"}, "Enable");
  // The five timers can run together only because Timer3 is still in 8-bit mode. The 16-bit mode
  // is left for the second round, as it switches Timer4 off.
  for (int n = 0; n < 5; ++n) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Use or not"}, "Use");
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), "Interrupt"}, "Enable");
  }
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer4", "Function"}, "PWM");
  f.Edit({"System clock", "Clock source"}, "External");
  ExpectCurrentDeviceCompiles("Tavel05.h");
  f.Edit({"I2C interface", "I2C1", "Use or not"}, "Use");
  // Takes over the block of I2C0, which the first round compiled as a master, so the second round
  // covers the SPI use of the same registers.
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART0", "Use or not"}, "Not use");
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"UART interface", "UART1", "Rx interrupt"}, "Enable");
  // Nine data bits add the commented-out lines for the ninth bit, so those are part of the
  // compiled text too.
  f.Edit({"UART interface", "UART1", "Data bit count"}, "9");
  f.Edit({"Timer/Capture/PWM", "Timer3", "bit count"}, "16bit");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "Timer1 match");
  f.Edit({"Watch-dog timer", "Clock"}, "WDTRC");
  // The clock source is changed last, so the searches rerun at 32768 Hz and the code is compiled
  // with the values they settle on at that slow clock.
  f.Edit({"System clock", "Clock source"}, "fSub");
  ExpectCurrentDeviceCompiles("Tavel05.h");
}

}  // namespace
