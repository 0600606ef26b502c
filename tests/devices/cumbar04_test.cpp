/*
 * Checks the Cumbar04 device model from stored project to generated C source. A test either writes
 * a work file and loads it, or loads the defaults and edits grid items by path; it then compares
 * fields under d().blocks, item texts or generated lines. Settings written straight into the
 * device reach the grid and the source after f.Refresh(). The generated text sits in
 * sourceSections, which lies outside the fixture, so it shows the result of the latest refresh.
 * Expected counts are for the 12 MHz ring oscillator unless a test changes the clock.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <random>

#include "devices/remote/Cumbar04.h"
#include "platform/Text.h"
#include "tests/devices/CumbarPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using V = std::vector<std::string>;

// The statement is padded to 16 columns but not cut, so a longer one just pushes its comment to
// the right. Expected lines are compared as whole strings, so tabs and padding must match the
// generator exactly.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }

// A null group gives an empty list, so a group that is absent shows up as a failed comparison and
// not as a crash.
V Names(const CGridProperty* g) {
  V v;
  for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

bool Contains(const V& lines, const std::string& line) {
  for (const auto& l : lines)
    if (l == line) return true;
  return false;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own device. Edits
// made inside one test do accumulate from step to step.
class Cumbar04Test : public ::testing::Test {
 protected:
  Cumbar04Test() : f(std::make_unique<CDev_Cumbar04>(), "Cumbar04", "SSOP", Cumbar04TestPins()) {}
  CDev_Cumbar04& d() { return static_cast<CDev_Cumbar04&>(f.dev()); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before a following load opens it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Finds the pin that carries the name, then counts through its functions until the name comes
  // up. The loop has no upper bound and relies on FindPinByName() having returned a pin that
  // offers this function. Only the selection changes, so call f.Refresh() or make an edit before
  // looking at the generated text.
  void Select(const char* name) {
    int pin = d().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (d().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    d().GetPin(pin)->selectedFunction = k;
  }
  void Timer(int n, const char* item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  bool HasRoutine(const char* header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  bool HasFunction(const char* header) { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  // SavedText() is called for its effect of writing the work file; its result is dropped.
  // InitDefaults() then wipes the settings, so whatever Load() brings back comes from the file or
  // is computed from it.
  void Reopen() {
    f.SavedText();
    d().InitDefaults();
    f.Load();
  }
  DeviceFixture f;
};

// ---- Records --------------------------------------------------------------------------------

TEST_F(Cumbar04Test, DefaultRecords) {
  EXPECT_EQ(d().vectors.size(), 22u);
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 0 8000000.000000\n"), std::string::npos) << saved;
  // Expected tail of the saved text, in file order. The numbers must match to the last digit:
  // 33.299999, for example, is how 33.3 rounded to single precision prints with six decimals.
  std::string device = "BIT 0 0 0.000000\nBod 1 0 \n";
  for (int n = 0; n < 6; ++n) device += Fmt("EXTINT%d 0 0 0 %d\n", n, n);
  device += "I2C 0 0 0 0 0 50.000000 10000.000000\nIRC 0 0 0 0 0 0 0 0 0 0 0 0 0\nKEY 0 0 0\n";
  device += "REM 0 0 0 38000.000000 33.299999\n";
  // Timers 2 and 3 start with 1 in their third field, timers 0 and 1 with 0.
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 0 50.000000\n", n, n >= 2 ? 1 : 0);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 1 1 255\nWT 0 0 1.000000 1.000000\nPCI 0\n";
  // The sizes are unsigned, so without this stop a shorter text would wrap the subtraction below
  // and make substr() throw.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Cumbar04Test, RecordsReadAsTheirKindSaysAndMadeSafe) {
  // Mixes good records with repeated, out-of-range and wrongly numbered ones. Which line wins
  // depends on the kind of record: the last one for TMR3 and I2C, the first one for KEY.
  WriteWorkFile(
      "CLK 1 5 0.0\n"
      "TMR3 1 0 1 0 2 2.0 0 1 20.0\nTMR3 1 1 1 2 1 3.0 5 0 30.0\nTMR4 1 1 1 1 1 9.0 1 1 9.0\n"
      "TMR-1 1 1 1 1 1 9.0 1 1 9.0\n"
      "I2C 1 0 0 0 0 50.0 1000.0\nI2C 0 1 1 81 2 25.0 2000.0\n"
      "KEY 1 1 3\nKEY 0 0 12\n"
      "EXTINT5 1 1 2 20\n"
      "IRC 1 1 0 0 0 0 0 0 0 1 3 63 300\n");
  // Preset to a value that is not the default, to show that loading leaves a field alone when its
  // record is absent from the file.
  d().blocks.pinChangeMask = 0x24;
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().clkFlag);
  EXPECT_EQ(d().clkMode, 1);                       // only the low two bits count
  EXPECT_DOUBLE_EQ(d().clkFreq, 1000000.0);        // 0 would divide every search by zero
  EXPECT_TRUE(d().blocks.timer[3].interrupt);             // the second TMR3 line wins
  EXPECT_EQ(d().blocks.timer[3].inputSource, 2);
  EXPECT_DOUBLE_EQ(d().blocks.timer[3].period, 3.0);
  EXPECT_FALSE(d().blocks.timer[3].pwmPolarity);
  EXPECT_FALSE(d().blocks.timer[1].use);                  // TMR4 and TMR-1 change nothing
  EXPECT_TRUE(d().blocks.i2c.i2cMaster);                     // the second I2C line wins
  // The file holds 81, which is 0x51; bit 0 is dropped because the address must be even.
  EXPECT_EQ(d().blocks.i2c.i2cAddress0, 0x50);
  EXPECT_TRUE(d().blocks.key.interrupt);                  // only the first KEY line counts
  EXPECT_EQ(d().blocks.key.highLevels, 3);
  EXPECT_TRUE(d().blocks.extInt[5].use);
  EXPECT_EQ(d().blocks.extInt[5].detection, 2);
  EXPECT_EQ(d().blocks.extInt[5].pin, 5);         // outside 0..15: its own pin
  // 63 is 0x3F, and five bits of it are kept.
  EXPECT_EQ(d().blocks.irc.filterCount, 0x1F);
  // 300 is 9 x 32 + 12, so 12 is left after the mask.
  EXPECT_EQ(d().blocks.irc.pullupLatency, 300 & 0x1F);
  EXPECT_EQ(d().blocks.pinChangeMask, 0x24);              // no PCI line
  // The stored divider 5 gives 12 MHz / 1.5.
  d().clkFlag = false;
  EXPECT_DOUBLE_EQ(d().GetSystemClock(), 8000000.0);
}

// Changes settings that land in several kinds of record, then requires both the saved file and the
// whole visible text to be identical after a reload. Comparing the file alone would miss a value
// that is saved correctly but shown or generated differently.
TEST_F(Cumbar04Test, SaveLoadSaveRoundTrip) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Divider"}, "1/3");
  f.Edit({"Ext. interrupt", "INT3", "Trigger port"}, "P12");
  f.Edit({"IR capture", "Filter count"}, "0x15");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "PWM polarity", "High first");
  f.Edit({"I/O ports", "P0 :", "#3   : P02/KS2", "Pin change INT."}, "Enable");
  const std::string first = f.SavedText();
  const std::string text = f.AllText();
  // Reads as use 1, interrupt 0, third field 0, input source 0 and function 2, which is PWM.
  EXPECT_NE(first.find("TMR1 1 0 0 0 2 "), std::string::npos);
  d().InitDefaults();
  f.Load();
  EXPECT_EQ(f.SavedText(), first);
  EXPECT_EQ(f.AllText(), text);
  EXPECT_TRUE(d().blocks.timer[1].pwmPolarity);
}

// ---- Property groups ------------------------------------------------------------------------

TEST_F(Cumbar04Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "Basic interval timer", "BOD (Brown out detector)", "Ext. interrupt",
                    "I2C interface", "IR capture", "Key scan", "REMOCON", "Timer/Capture/PWM", "UART interface",
                    "Watch-dog timer", "Watch timer"}));
  // FindProperty() gives null for an unknown name and Names() turns that into an empty list, so a
  // misspelt group fails its comparison.
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (V{"Clock source", "Ext. Freq. (MHz)", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (V{"12MHz Ring OSC", "External"}));
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "12.000000");
  EXPECT_EQ(g("Basic interval timer"), (V{"Use or not", "Interrupt", "Period (ms)"}));
  EXPECT_EQ(g("Ext. interrupt"), (V{"INT0", "INT1", "INT2", "INT3", "INT4", "INT5"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT3"})), (V{"Use or not", "Interrupt", "Detection", "Trigger port"}));
  const V ports = f.Item({"Ext. interrupt", "INT3", "Trigger port"})->GetOptions();
  ASSERT_EQ(ports.size(), 16u);
  EXPECT_EQ(ports.back(), "P17");
  // Each external interrupt starts on the port with its own number, so INT3 starts on P03.
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT3", "Trigger port"})->GetValue(), "P03");
  EXPECT_EQ(g("IR capture"), (V{"Use or not", "Interrupt", "SENSOR polarity", "Capture mode", "Phase (edge)",
                                "Timer2 IR input", "Timer2 edge", "Timer3 IR input", "Timer3 edge", "IR AMP",
                                "int. VRef.", "Filter count", "Pullup latency"}));
  EXPECT_EQ(f.Item({"IR capture", "int. VRef."})->GetOptions().front(), "56/64Vdd_IR");
  EXPECT_EQ(g("Watch-dog timer"), (V{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0xFF");
  // "Pin change INT." on port 0 only; no BPC.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#1   : P00/KS0"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P3 :", "#25  : P30/Xin"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Comment"}));

  // A package with just two port pins and the supply pins has nowhere to put the UART. Its group
  // must vanish, which moves the watch-dog group up from index 11 to 10.
  DeviceFixture bare(std::make_unique<CDev_Cumbar04>(), "Cumbar04", "SSOP", {"P00", "P01", "VDD", "VSS"});
  bare.Load();
  EXPECT_EQ(bare.grid().FindProperty("UART interface"), nullptr);
  EXPECT_EQ(bare.grid().GetProperty(10)->GetName(), "Watch-dog timer");
  // Forces the UART on behind the grid's back, as there is no item left to do it. The generator
  // must still leave out its functions when the pins are missing.
  static_cast<CDev_Cumbar04&>(bare.dev()).blocks.uart.use = true;
  bare.Refresh();
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("unsigned char UART_read()"));
}

// The cases run in order on one device, and each starts from what the earlier ones left behind.
// Timer3 shows this: Carrier sets input source 2, and the next case checks that choosing PWM puts
// it back to 0. Reordering rows can therefore change their results.
TEST_F(Cumbar04Test, EditsStoreWhatTheItemMeans) {
  f.Load();
  Timer(0, "input source", "External");  // keeps its stored period through the refresh
  struct Case {
    // An initializer_list does not own its elements. It stays valid here because each row is
    // braced in place inside the array; rows copied into a container that outlives the array would
    // point at dead storage.
    std::initializer_list<std::string_view> path;
    const char* value;
    std::function<bool(const CDev_Cumbar04&)> check;
  };
  // Some expected values need working out. 9.99999993922529e-9 is 1e-8 in single precision, the
  // floor for a zero or negative period. 2000 Hz becomes 1000 / 2000 = 0.5 ms. P15 is index 8 + 5
  // = 13. The external clock is clamped to 12 MHz before it is selected, so the system clock is
  // still 12 MHz at the baud rate row: 12 MHz / (16 x 78) = 9615.38. The divider row comes last so
  // that it does not disturb this.
  const Case cases[] = {
      {{"System clock", "Ext. Freq. (MHz)"}, "0.5", [](auto& d) { return d.clkFreq == 1000000.0; }},
      {{"System clock", "Ext. Freq. (MHz)"}, "20", [](auto& d) { return d.clkFreq == 12000000.0; }},
      {{"System clock", "Clock source"}, "External", [](auto& d) { return d.clkFlag; }},
      {{"I2C interface", "Address 0 (even only)"}, "0x51", [](auto& d) { return d.blocks.i2c.i2cAddress0 == 0x50; }},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100", [](auto& d) { return d.blocks.wdt.count == 1; }},
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0",
       [](auto& d) { return d.blocks.timer[0].period == 9.99999993922529e-9; }},
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "5", [](auto& d) { return d.blocks.timer[0].period == 5.0; }},
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "-3",
       [](auto& d) { return d.blocks.timer[0].period == 9.99999993922529e-9; }},
      {{"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "2000", [](auto& d) { return d.blocks.timer[0].period == 0.5; }},
      {{"Timer/Capture/PWM", "Timer3", "input source"}, "Carrier", [](auto& d) { return d.blocks.timer[3].inputSource == 2; }},
      {{"Timer/Capture/PWM", "Timer3", "Function"}, "PWM",
       [](auto& d) { return d.blocks.timer[3].function == 2 && d.blocks.timer[3].inputSource == 0; }},
      {{"REMOCON", "Carrier H duty (%)"}, "-5", [](auto& d) { return d.blocks.rem.carrierHighCount == 1; }},
      {{"IR capture", "Filter count"}, "3F", [](auto& d) { return d.blocks.irc.filterCount == 0x1F; }},
      {{"IR capture", "Pullup latency"}, "xyz", [](auto& d) { return d.blocks.irc.pullupLatency == 0; }},
      {{"Ext. interrupt", "INT2", "Trigger port"}, "P15", [](auto& d) { return d.blocks.extInt[2].pin == 13; }},
      {{"I/O ports", "P0 :", "#8   : P07/KS7", "Pin change INT."}, "Enable",
       [](auto& d) { return d.blocks.pinChangeMask == 0x80; }},
      {{"UART interface", "Baudrate"}, "abc", [](auto& d) { return d.blocks.uart.baud > 9615 && d.blocks.uart.baud < 9616; }},
      {{"System clock", "Divider"}, "1/2", [](auto& d) { return d.clkMode == 2; }},
  };
  for (const Case& c : cases) {
    f.Edit(c.path, c.value);
    EXPECT_TRUE(c.check(d())) << *(c.path.end() - 1) << " = " << c.value;
  }
}

TEST_F(Cumbar04Test, GridFollowsModes) {
  f.Load();
  // Looks up a timer's item by position, so inserting or moving an item in the timer group shifts
  // what the checks below refer to.
  auto item = [&](int n, int k) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n)})->GetSubItem(k); };
  Timer(1, "Use or not", "Use");
  Timer(0, "Use or not", "Use");
  // In 16-bit mode Timer0 takes over Timer1, so Timer1 must be switched off and its first item
  // greyed out.
  Timer(0, "bit count", "16bit");
  EXPECT_FALSE(d().blocks.timer[1].use);
  EXPECT_EQ(item(1, 0)->GetValue(), "Not use");
  EXPECT_FALSE(item(1, 0)->IsEnabled());
  // Going back to 8 bits unlocks Timer1 but does not bring back its earlier "Use"; the user has to
  // choose it again.
  Timer(0, "bit count", "8bit");
  EXPECT_TRUE(item(1, 0)->IsEnabled());
  EXPECT_FALSE(d().blocks.timer[1].use);
  Timer(2, "input source", "External");
  EXPECT_FALSE(item(2, 4)->IsVisible());
  EXPECT_TRUE(item(2, 6)->IsVisible());
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  EXPECT_TRUE(f.Item({"IR capture", "int. VRef."})->IsVisible());
  f.Edit({"IR capture", "Pullup latency"}, "0x13");
  // The latency is read as hex and shown again in hex with its prefix.
  EXPECT_EQ(f.Item({"IR capture", "Pullup latency"})->GetValue(), "0x13");
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  // The external frequency starts at 8 MHz and the divider at 1/1, so the display drops from 12 to
  // 8 MHz once the source changes.
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "8.000000");
}

// ---- Searches at 12 MHz ---------------------------------------------------------------------

TEST_F(Cumbar04Test, SystemClock) {
  // Divider codes 0 to 3 stand for 1, 1.5, 2 and 3. The rows with flag false hold 8 MHz in freq
  // but expect results based on 12 MHz, which shows that the ring oscillator ignores that field.
  // Code 5 acts like code 1.
  struct Case {
    bool flag;
    int mode;
    double freq, expected;
  } cases[] = {{false, 0, 8e6, 12e6}, {false, 1, 8e6, 8e6}, {false, 5, 8e6, 8e6}, {true, 3, 4e6, 4e6 / 3},
               {true, 2, 12e6, 6e6}};
  for (const Case& c : cases) {
    d().clkFlag = c.flag;
    d().clkMode = c.mode;
    d().clkFreq = c.freq;
    EXPECT_DOUBLE_EQ(d().GetSystemClock(), c.expected) << c.mode;
  }
}

// Pins the search results for exact inputs. The searches run for blocks that are not in use as
// well, so no test step here has to switch a timer on.
TEST_F(Cumbar04Test, ListedSearchRows) {
  f.Load();
  // Defaults: BIT 0 ms becomes 32 / fsys.
  EXPECT_EQ(d().blocks.bit.prescaler, 0);
  EXPECT_EQ(d().blocks.bit.interval, 0);
  EXPECT_EQ(f.Item({"Basic interval timer", "Period (ms)"})->GetValue(), "0.002667");
  // Carrier: fx/4 x 79 and fx/2 x 158 are the same period; fx/2 is tried later.
  EXPECT_EQ(d().blocks.rem.carrierDivider, 1);
  // 38 kHz would need 315.8 clocks; 316 is the nearest that fits, giving 12 MHz / 316 = 37974.68
  // Hz. At fx/2 that is 158 steps, split into 53 high and 105 low, and 53 / 158 is the 33.54 %
  // checked below.
  EXPECT_EQ(d().blocks.rem.carrierHighCount, 53);
  EXPECT_EQ(d().blocks.rem.carrierLowCount, 105);
  EXPECT_EQ(Fmt("%.6lf", d().blocks.rem.carrierFreq), "37974.683544");
  EXPECT_EQ(Fmt("%.6lf", d().blocks.rem.carrierDuty), "33.544304");
  // SCL 10 kHz at 50 %.
  EXPECT_EQ(d().blocks.i2c.i2cHighCount, 150);
  EXPECT_EQ(d().blocks.i2c.i2cLowCount, 149);
  // One 10 kHz period is 1200 clocks and 50.25 % of it is 603. The search stores the duty it
  // actually reaches, not the 50 % asked for.
  EXPECT_DOUBLE_EQ(d().blocks.i2c.i2cHighDuty, 50.25);
  // UART: normal speed wins the tie; synchronous 9600 is raised to 23437.5.
  EXPECT_EQ(d().blocks.uart.doubleSpeed, 0);
  // 12 MHz / (16 x 78) is 9615.38 baud, and the register holds the divisor less one.
  EXPECT_EQ(d().blocks.uart.baudValue, 77);
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  // 9600 baud in synchronous mode would need a divisor of 12 MHz / (2 x 9600) = 625. The register
  // stops at 256 steps, so the rate becomes 12 MHz / 512 = 23437.5.
  EXPECT_EQ(d().blocks.uart.baudValue, 255);
  EXPECT_DOUBLE_EQ(d().blocks.uart.baud, 23437.5);
  // Timers at 1 ms.
  struct Case {
    int n;
    int function;
    bool sixteen;
    int prescaler, count, dutyCount;
    const char* period;
  } cases[] = {
      {2, 0, true, 4, 749, 0, "1.000000"},  {3, 2, true, 0, 11999, 5999, "1.000000"},
      {0, 0, false, 4, 46, 0, "1.002667"},  {1, 0, false, 2, 255, 0, "0.341333"},
      {1, 2, false, 2, 749, 374, "1.000000"},
  };
  for (const Case& c : cases) {
    cumbar::TimerSettings& t = d().blocks.timer[c.n];
    t.function = c.function;
    t.sixteenBit = c.sixteen;
    t.inputSource = 0;
    // Has to be set again for every row, because the search writes the period it reached back into
    // this field and Timer1 appears twice.
    t.period = 1.0;
    t.pwmDuty = 50.0;
    f.Refresh();
    SCOPED_TRACE(Fmt("Timer%d function %d", c.n, c.function));
    EXPECT_EQ(t.prescaler, c.prescaler);
    EXPECT_EQ(t.count, c.count);
    // Function 2 is PWM. For the other rows the 0 in the table is a filler and is not compared.
    if (c.function == 2) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
    }
    EXPECT_EQ(Fmt("%.6lf", t.period), c.period);
  }
  // A period edited to 0 is raised by the search to the shortest.
  Timer(2, "Period (ms)", "0");
  EXPECT_EQ(d().blocks.timer[2].count, 3);
  EXPECT_EQ(d().blocks.timer[2].prescaler, 0);
}

// ---- Refresh is idempotent ------------------------------------------------------------------

TEST_F(Cumbar04Test, RandomEditsRefreshAndReopenIdempotently) {
  f.Load();
  // A fixed seed makes a failure repeatable. The output of mt19937 is laid down by the standard,
  // and taking it modulo the size avoids the distributions, whose results differ between
  // libraries.
  std::mt19937 rng(404);
  const char* const texts[] = {"0", "-5", "abc", "1e9", "12.5", "0x3B", "150", "0.001", "38", "inf", ""};
  for (int round = 0; round < 60; ++round) {
    std::vector<CGridProperty*> items;
    // Held in a std::function so that the lambda can call itself for nested groups. Hidden and
    // disabled items are collected too, so they get edited like the rest.
    std::function<void(CGridProperty*)> collect = [&](CGridProperty* p) {
      for (int i = 0; i < p->GetSubItemsCount(); ++i) {
        CGridProperty* c = p->GetSubItem(i);
        if (c->IsGroup()) collect(c);
        else items.push_back(c);
      }
    };
    for (int i = 0; i < f.grid().GetPropertyCount(); ++i) collect(f.grid().GetProperty(i));
    // The list is gathered anew each round, so no item pointer is kept across Reopen(). Within a
    // round the four edits share it, which relies on Edit() leaving the grid items in place.
    for (int e = 0; e < 4; ++e) {
      CGridProperty* item = items[rng() % items.size()];
      std::string value;
      if (item->GetOptionCount() > 0) value = item->GetOptions()[rng() % item->GetOptions().size()];
      else value = texts[rng() % std::size(texts)];
      f.Edit(item, value);
    }
    SCOPED_TRACE(round);
    const std::string text = f.AllText();
    f.Refresh();
    // ASSERT ends the test at the first difference, since later rounds build on the same state and
    // would only repeat the failure.
    ASSERT_EQ(f.AllText(), text);
    Reopen();
    // Anything that affects the visible text must be saved or be computable from what is saved, or
    // it would differ here.
    ASSERT_EQ(f.AllText(), text);
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Cumbar04Test, FreshDevice) {
  f.Load();
  // Skipping a name equal to the previous one gives each function once, because the lines of one
  // function stand together. The names come in byte order, capitals first.
  V functions;
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    if (functions.empty() || functions.back() != l.function) functions.push_back(l.function);
  EXPECT_EQ(functions, (V{"void BOD_init()", "void WDT_clear()", "void WDT_init()", "void clock_init()",
                          "void port_init()"}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  // main() calls the functions in working order, not in the sorted order above. The substring
  // drops the leading tab and ends at the semicolon: in "\tport_init();" the brackets start at 10,
  // so 12 characters are taken from position 1.
  V calls;
  for (const auto& l : f.Body("void main()", SECTION_MAIN))
    if (l.find("_init()") != std::string::npos) calls.push_back(l.substr(1, l.find("()") + 2));
  EXPECT_EQ(calls, (V{"port_init();", "clock_init();", "BOD_init();", "WDT_init();"}));
  EXPECT_EQ(f.Body("void clock_init()"), (V{C("12MHz ring OSC."), C("Divided clock (12.000000MHz)"),
                                            L("SCCR = (SCCR & 0x9f) | 0x00;", "set clock divider")}));
  EXPECT_EQ(f.Body("void BOD_init()"),
            (V{C("initialize BOD (Brown out detector)"), C("BODR bit2~1 = BODout selection"),
               C("- default is 00 (BODout1)"), L("BODR = 0x01;", "setting")}));
  EXPECT_EQ(f.Body("void WDT_init()"), (V{C("initialize Watch-dog timer"), L("WDTR = 0xFF;", "period"),
                                          L("WDTMR = 0xC0;", "setting"), S("WDT_clear();")}));
  const V port = f.Body("void port_init()");
  // Compares the last eight lines, so the body must have at least that many.
  EXPECT_EQ(V(port.end() - 8, port.end()),
            (V{L("P3IO = 0xFF;", "direction"), L("P3PU = 0x00;", "pullup"), L("P3OD = 0x00;", "open drain"),
               L("P3   = 0x00;", "port initial value"), "", C("Set port functions"),
               L("//PMISC0   = 0x??;", "USART port, REMOUT TR"), L("//PMISC1   = 0x??;", "Slew rate, IR pullup R")}));
}

TEST_F(Cumbar04Test, ExternalClockAtOneThird) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Divider"}, "1/3");
  // The order matters as much as the text. The BIT interrupt is enabled before STOP mode is
  // entered, and the external oscillator is switched on before the clock is changed over. Divider
  // code 3 is shifted to bits 6~5, giving 0x60, and 8 MHz / 3 is the 2.666667 MHz in the title.
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("Ext. clock (8.000000MHz)"), C("Divided clock (2.666667MHz)"), S("cli();"),
               L("BCCR = 0x05;", "16msec BIT"), L("IE3 |= 0x01;", "Enable BIT interrupt"), S("sei();"), "",
               L("SCCR = (SCCR & 0x9f) | 0x60;", "set clock divider"), L("SCCR |= 0x08;", "Enable Ext. freq"),
               L("PCON = 0x03;", "STOP mode entry"), S("_nop_();"), S("_nop_();"), S("_nop_();"), S("_nop_();"),
               S("_nop_();"), L("SCCR |= 0x01;", "clock changed"), L("//SCCR &= 0x7f;", "Disable Ring OSC"),
               L("IE3 &= ~0x01;", "Disable BIT interrupt")}));
  // The basic interval timer is not in use here, so its interrupt routine is generated for the
  // sake of the clock change alone.
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 18"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  // A stored divider 5 shifts only its low two bits (1/1.5) into SCCR.
  d().clkMode = 5;
  f.Refresh();
  EXPECT_TRUE(Contains(f.Body("void clock_init()"), L("SCCR = (SCCR & 0x9f) | 0x20;", "set clock divider")));
}

// Walks one device through block after block. Earlier settings stay active, so each step checks
// the function of its own block and not the whole output.
TEST_F(Cumbar04Test, PeripheralLines) {
  f.Load();
  f.Edit({"Ext. interrupt", "INT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT3", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "INT3", "Trigger port"}, "P12");
  // P12 is port index 8 + 2 = 0x0A. EIEDGE0 has two bits for each input, so INT3 occupies bits 7~6
  // and gives 0xC0; polarity and enable use one bit each, which is 0x08 for INT3.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), L("EIPS3 = 0x0A;", "INT.3 = P12"), "",
               L("EIEDGE0 = 0xC0;", "INT.3~0 : level / edge"), L("EIEDGE1 = 0x00;", "INT.5~4 : level / edge"),
               L("EIPOLA = 0x08;", "polarity"), L("EIFLAG = 0x00;", "clear all flags"),
               L("EIENAB = 0x08;", "enable INT pin")}));

  // Key scan is driven by the pin selection. KS0 is bit 0 of the low register and KS9 is bit 1 of
  // the high one; highLevels is split into bytes the same way, so 0x0201 gives 0x02 and 0x01.
  Select("KS0");
  Select("KS9");
  d().blocks.key.highLevels = 0x0201;
  f.Refresh();
  EXPECT_EQ(f.Body("void KeyScan_init()"),
            (V{C("initialize Key Scan"), L("SMRR0 = 0x01;", "set KS7 ~ 0"), L("SMRR1 = 0x02;", "set KS15 ~ 8"),
               L("SRLC0 = 0x01;", "trigger KS7 ~ 0"), L("SRLC1 = 0x02;", "trigger KS15 ~ 8"),
               L("KITSR = 0x00;", "trigger condition")}));

  Timer(0, "Use or not", "Use");
  Timer(0, "bit count", "16bit");
  Timer(0, "input source", "External");
  // The text is read as hex even without a prefix, so the two data registers receive 0x12 and
  // 0x34.
  Timer(0, "TDR (CDR)", "1234");
  const V t0 = f.Body("void Timer0_init()");
  EXPECT_EQ(V(t0.end() - 3, t0.end() - 1),
            (V{L("T1DR = 0x12;", "period count High"), L("T0DR = 0x34;", "period count Low")}));

  // Timer0 has to let go first, because in 16-bit mode it keeps Timer1 switched off.
  Timer(0, "Use or not", "Not use");
  Select("T1");
  Timer(1, "Use or not", "Use");
  Timer(1, "Function", "PWM");
  Timer(1, "Period (ms)", "1.008");
  // 1.008 ms is 12096 clocks, or 756 steps of 16, stored as 755 = 0x2F3. Half of that is 378
  // steps, stored as 377 = 0x179.
  EXPECT_EQ(d().blocks.timer[1].count, 0x2F3);
  EXPECT_EQ(d().blocks.timer[1].dutyCount, 0x179);
  // The low digit packs the top bits of both counts: period bits 9~8 are 2 and move up by two
  // places, duty bits 9~8 are 1, and together they make 9.
  EXPECT_TRUE(Contains(f.Body("void Timer1_init()"), L("PWM1HR = 0x89;", "period & duty High")));

  Timer(2, "Use or not", "Use");
  const V t2 = f.Body("void Timer2_init()");
  EXPECT_EQ(t2[3], L(Fmt("T2DRL = 0x%02X;", d().blocks.timer[2].count & 0xFF), "period count Low"));

  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  const V uart = f.Body("void UART_init()");
  // One register combines all three choices made above, so a change to any of them alters this
  // value. The ninth data bit has no automatic handling; its lines are generated commented out for
  // the user to enable.
  EXPECT_TRUE(Contains(uart, L("UCTRL01 = 0x7E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Contains(uart, L("//UCTRL03 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Contains(uart, L("//UCTRL03 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_EQ(uart.back(), L("IE1 |= 0x08;", "enable UART Tx interrupt"));
  // Vector numbers follow the enable bits, six to a register: IE1 bit 3 is 6 + 3 = 9, IE3 bit 0 is
  // 18 and IE3 bit 3 is 21. Keep both sides in step when changing either.
  EXPECT_TRUE(HasRoutine("void INT_USART_Tx() interrupt 9"));
  // No UART pin has been selected in this test, so both data pins are reported, under the names
  // they have in synchronous mode.
  EXPECT_TRUE(HasWarning("UART : Select pin function as MiSo"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as MoSi"));
  EXPECT_EQ(f.Body("unsigned char UART_read()"), (V{S("unsigned char dat;"), "\t", L("while(!(USTAT0 & 0x20));", "wait"),
                                                    L("dat = UDATA0;", "read"), S("return\tdat;")}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (V{L("while(!(USTAT0 & 0x80));", "wait"), L("UDATA0 = dat;", "write")}));

  f.Edit({"IR capture", "Use or not"}, "Use");
  f.Edit({"IR capture", "Filter count"}, "0x11");
  f.Edit({"IR capture", "Pullup latency"}, "0x05");
  f.Edit({"IR capture", "Interrupt"}, "Falling edge");
  EXPECT_EQ(f.Body("void IR_init()"),
            (V{C("initialize IR capture"), L("IRCC0 = 0x00;", "IR AMP"), L("IRCC1 = 0x90;", "setting"),
               L("IRCC2 = 0x00;", "Timer2 & 3"), L("IRCC3 = 0x11;", "noise filter"),
               L("IRCC4 = 0x05;", "dynamic pullup latency"), L("IE1 |= 0x01;", "Enable IR interrupt")}));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  // 0.002667 ms is 32 clocks at 12 MHz, the shortest period, which a stored period of 0 is raised
  // to.
  EXPECT_EQ(f.Body("void BIT_init()"), (V{C("initialize Basic interval timer"), C("period = 0.002667mS"),
                                          L("SCCR &= ~0x10;", "use fSys"), L("BCCR = 0x08;", "setting"),
                                          L("IE3 |= 0x01;", "Enable BIT interrupt")}));

  f.Edit({"REMOCON", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void Remocon_init()").back(), C("- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB"));

  f.Edit({"I/O ports", "P0 :", "#1   : P00/KS0", "Pin change INT."}, "Enable");
  EXPECT_TRUE(Contains(f.Body("void port_init()"), L("IE3 |= 0x08;", "enable PCI interrupt 0")));
  EXPECT_TRUE(HasRoutine("void INT_PCI0() interrupt 21"));
}

}  // namespace
