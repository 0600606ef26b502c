/*
 * Checks one microcontroller device model from four sides: the text records it saves and reloads,
 * the property grid built from it, the searches that turn a requested time or rate into register
 * values, and the C source it generates. Each fixture owns a device on a made-up pin list. A test
 * changes fields directly or through grid edits, and after a direct change a refresh has to run
 * before the generated code or the warnings are read. Generated text is compared line by line, so
 * spacing and comment wording count as well as the register values. Some expected output is read
 * from the global sourceSections instead of through the fixture.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <span>

#include "devices/kit/Searches.h"
#include "devices/tavel2/Tavel13.h"
#include "framework/DeviceKit.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// A 100-pin package carrying every function name the device looks for.
std::vector<std::string> Tavel13Pins() {
  // Each entry lists the functions one pin can take, separated by slashes, with the port name
  // first. The position in that list is the pin's function index, so P26/SEG39/SCK makes SCK index
  // 2. Reordering the names inside an entry changes which function a stored index selects.
  std::vector<std::string> pins = {
      "P00/TxD0/TXD0/SDA0/MoSi0/EINT0", "P01/RxD0/RXD0/SCL0/MiSo0/EINT1", "P02/SCK0/SS0/EINT2", "P03/BUZo/EINT3",
      "P04/TxD1/TXD1/SDA1/MoSi1/EINT4", "P05/RxD1/RXD1/SCL1/MiSo1/EINT5", "P06/SCK1/SS1/EINT6", "P07/EINT7",
      "P10/AN0/EINT8", "P11/AN1/EINT9", "P12/AN2/EINT10", "P13/AN3/EINT11", "P14/AN4/EC0", "P15/AN5/EC2",
      "P16/AN6/EC4", "P17/AN7/EC5", "P20/SEG33/RxD2", "P21/SEG34/TxD2", "P22/SEG35/EINT12", "P23/SEG36/EINT13",
      "P24/SEG37/EINT14", "P25/SEG38/So", "P26/SEG39/SCK", "P27/SEG40/Si/EINT15", "P30/AVref/AVREF",
      "P31/T2o/PWM2o", "P32/T3o/PWM3o", "P33/T4o/PWM4o", "P34/T5o/PWM5o", "P35/SEG41", "P36/SEG42", "P37",
      "P40/VLC0", "P41/VLC1", "P42/VLC2", "P43/VLC3", "P44/CAPH", "P45/CAPL", "P46/COM0", "P47/COM1/SEG0"};
  // The segment numbers run downwards from port to port: P50 to P57 carry SEG25 to SEG32, P60 to
  // P67 carry SEG17 to SEG24, and P70 to P77 carry SEG9 to SEG16.
  for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P5%d/SEG%d", b, 25 + b));
  for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P6%d/SEG%d", b, 17 + b));
  for (int b = 0; b < 8; ++b) pins.push_back(Fmt("P7%d/SEG%d", b, 9 + b));
  for (int b = 0; b < 6; ++b) pins.push_back(Fmt("P8%d/COM%d/SEG%d", b, 2 + b, 1 + b));
  pins.push_back("P86/SEG7");
  pins.push_back("P87/SEG8");
  // Ports 0 to 9 give 80 pins in total. The filler loop that follows adds 20 supply pins, starting
  // with VSS because 80 is even.
  for (const char* p : {"P90/Xin", "P91/Xout", "P92/SXIN", "P93/T0o/PWM0o", "P94/SXOUT", "P95", "P96", "P97"})
    pins.push_back(p);
  while (pins.size() < 100) pins.push_back(pins.size() % 2 ? "VDD" : "VSS");
  return pins;
}

// Builds a generated line in its exact layout: a tab, the statement padded on the right to 16
// characters, a tab and the comment. The width is a minimum, so a longer statement such as a while
// loop is kept whole and simply pushes its comment further right.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }

// Matches a whole line exactly, but says nothing about its position or how often it occurs. Where
// order or completeness matters, the tests compare the full body instead.
bool Has(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

int PinOf(CDev_Parent& d, const char* name) { return d.FindPinByName(name); }

// Gives each test a fresh 100-pin device. The constructor hands ownership of the device to the
// fixture object, and dev() is the typed way back to it for tests that set fields directly.
class Tavel13Test : public ::testing::Test {
 protected:
  Tavel13Test() : f(MakeDevice(), "Tavel13", "LQFP", Tavel13Pins()) {}
  // The defaults and the vector table are filled in before the device is handed over. It is static
  // because the round-trip test builds a second, independent device with it.
  static std::unique_ptr<CDev_Parent> MakeDevice() {
    auto d = std::make_unique<CDev_Tavel13>();
    d->InitDefaults();
    d->InitVectorTable();
    return d;
  }
  // The cast holds because the device inside f came from MakeDevice, which creates this type.
  CDev_Tavel13& dev() { return static_cast<CDev_Tavel13&>(f.dev()); }
  // Selects function `name` on the pin that carries it.
  void Select(const char* name, bool output = true) {
    int pin = f.dev().FindPinByName(name);
    // A fatal assertion leaves this helper but not the test that called it, so after a wrong name
    // the test runs on with the pin unchanged and the failure reported.
    ASSERT_GE(pin, 1) << name;
    pinStruct* p = f.dev().GetPin(pin);
    std::string names = p->functionNames;
    int k = 0;
    // Walks the slash-separated names and counts in k how many were passed before the match. For
    // AN3 on P13/AN3/EINT11 the port name is passed first, so k is 1. If nothing matched, k would
    // end one past the last index.
    for (size_t pos = 0;;) {
      size_t e = names.find('/', pos);
      std::string n = names.substr(pos, e == std::string::npos ? std::string::npos : e - pos);
      // Case is ignored, so for a pin that lists both TxD0 and TXD0 the first spelling decides the
      // index.
      if (EqualsNoCase(n, name)) break;
      ++k;
      if (e == std::string::npos) break;
      pos = e + 1;
    }
    // This writes straight into the pin and does not regenerate anything. Call Select before Load,
    // or follow it with a Refresh, for the choice to reach the port registers and the pin
    // warnings.
    p->selectedFunction = k;
    p->direction = output;
  }
  std::vector<std::string> Body(const char* h) { return f.Body(h); }
  DeviceFixture f;
};

// ---- Records --------------------------------------------------------------------------

TEST_F(Tavel13Test, SavedDefaultsBeforeAnyRefresh) {
  std::string text = f.SavedText();
  std::vector<std::string> lines = SplitLines(text);
  // The CLK values are clock source, internal clock index, external clock in Hz, FLL use and FLL
  // index. The default is therefore the internal clock at index 1, with 8 MHz stored for an
  // external clock that is not in use.
  auto at = std::find(lines.begin(), lines.end(), "CLK 0 1 8000000.000000 0 0");
  ASSERT_NE(at, lines.end());
  // The device records follow the port lines in their fixed order.
  std::vector<std::string> expected = {"ADC 0 0 0 0", "BIT 0 0 0.000000", "Bod 0 0 1 0", "BUZ 0 0.000000"};
  for (int n = 0; n < 16; ++n) expected.push_back(Fmt("EXTINT%d 0 0 0", n));
  expected.push_back("I2C0 0 0 0 0 50.000000 10000.000000");
  expected.push_back("I2C1 0 0 0 0 50.000000 10000.000000");
  expected.push_back("LCD 0 0 0 0 0 0 0");
  expected.push_back("SIO 0 0 0 0 0 0 0 1000.000000");
  expected.push_back("SPI0 0 0 0 0 0 0 0 0 0 0.000000");
  expected.push_back("SPI1 0 0 0 0 0 0 0 0 0 0.000000");
  // The third value is the 16-bit flag, which is set for timers 2 to 5 and clear for timers 0 and
  // 1. The sixth is the period in ms and the last is the PWM duty in percent.
  for (int n = 0; n < 6; ++n) expected.push_back(Fmt("TMR%d 0 0 %d 0 0 1.000000 0 1 50.000000", n, n >= 2 ? 1 : 0));
  for (int n = 0; n < 3; ++n) expected.push_back(Fmt("UART%d 0 0 0 0 9600.000000 0 8 1", n));
  expected.push_back("WDT 0 0 0 0 0");
  expected.push_back("WT 0 0 0 0 0");
  auto first = std::find(lines.begin(), lines.end(), "ADC 0 0 0 0");
  ASSERT_NE(first, lines.end());
  EXPECT_GT(first, at);
  // Compares everything from the ADC record to the end of the file, so an additional, missing or
  // reordered record fails here too.
  EXPECT_EQ(std::vector<std::string>(first, lines.end()), expected);
}

TEST_F(Tavel13Test, SaveLoadSaveRoundTrip) {
  auto& d = dev();
  // The values differ from the defaults, so a field that was dropped on saving or loading would
  // come back as its default and show up in the comparison at the end.
  d.clockSource = 1;
  d.extClockHz = 10500000;
  d.useFll = true;
  d.fllIndex = 5;
  d.adcUse = true;
  d.adcClockIndex = 2;
  d.bitUse = true;
  d.bitPeriodMs = 2.048;
  d.extInts[3] = {true, true, 2};
  d.i2cs[1].use = true;
  d.i2cs[1].address = 0x42;
  // The initialiser follows the order of the struct, where the speed is the sixth member. In the
  // saved SPI line the speed is the last value, so the two orders must not be mixed up.
  d.spis[0] = {true, 3, true, true, 2, 250000.0, true, true, false, true, 0};
  d.timers[4].use = true;
  d.timers[4].function = 2;
  d.timers[4].dutyPercent = 25.0;
  d.uarts[2].use = true;
  d.uarts[2].baud = 19200;
  d.wdt.overflow = 5;
  d.wtCount = 0x33;
  d.pwmMode[4] = 1;
  // The text has to be saved before the copy below, because the second device reads the work file
  // that this leaves behind.
  std::string first = f.SavedText();
  // A fresh object reading the file writes the same file.
  DeviceFixture g(MakeDevice(), "Tavel13", "LQFP", Tavel13Pins());
  // With its default options copy_file throws if the target already exists, so nothing may have
  // been saved through g before this point.
  std::filesystem::copy_file(f.workFile(), g.workFile());
  ASSERT_TRUE(g.dev().LoadProject());
  auto& e = static_cast<CDev_Tavel13&>(g.dev());
  EXPECT_EQ(e.extClockHz, 10500000);
  EXPECT_TRUE(e.useFll);
  EXPECT_EQ(e.fllIndex, 5);
  EXPECT_EQ(e.spis[0].edge, 2);
  EXPECT_EQ(e.pwmMode[4], 1);
  // The full text comparison covers the fields that have no check of their own above.
  EXPECT_EQ(g.SavedText(), first);
}

TEST_F(Tavel13Test, ReadersKeepTheirLineRules) {
  // One input mixes several reader rules: repeated SIO and WDT lines, channel numbers that do not
  // exist (TMR7, UART3), a TMR2 line that stops after two values, and a record name in lower case.
  std::ofstream(f.workFile()) << "SIO 1 0 0 0 0 0 1 2000.0\nSIO 0 1 0 0 0 0 2 3000.0\n"
                                 "WDT 1 0 0 1 2\nWDT 0 0 0 2 3\n"
                                 "TMR7 1 1 1 1 1 5.0 1 1 10.0\nUART3 1 1 1 1 300.0 1 7 2\n"
                                 "TMR2 1 1\nwt 1 0 2 1 5\n";
  auto& d = dev();
  ASSERT_TRUE(d.LoadProject());
  EXPECT_FALSE(d.sio.sioUse);  // the second SIO line wins
  EXPECT_EQ(d.sio.sioMode, 2);
  EXPECT_EQ(d.sio.sioBaud, 3000.0);
  EXPECT_TRUE(d.wdt.use);  // the first WDT line wins
  EXPECT_EQ(d.wdt.overflow, 2);
  // TMR7 carries a period of 5.0 and UART3 a rate of 300. Finding the defaults in every real
  // channel shows that these lines were not redirected to an existing one.
  for (int n = 0; n < 6; ++n) EXPECT_EQ(d.timers[n].periodMs, 1.0) << n;
  for (int n = 0; n < 3; ++n) EXPECT_EQ(d.uarts[n].baud, 9600.0) << n;
  // A short line changes only what it holds.
  EXPECT_TRUE(d.timers[2].use);
  // The short line ends before the third value, so the 16-bit flag keeps the default it has for
  // Timer2.
  EXPECT_TRUE(d.timers[2].sixteenBit);
  EXPECT_EQ(d.timers[2].function, 0);
  // These values come from the line that begins with lower-case wt, so record names are matched
  // without regard to case.
  EXPECT_EQ(d.wtPeriodIndex, 2);
  EXPECT_EQ(d.wtCount, 5);
}

TEST_F(Tavel13Test, StoredValuesAreMadeSafe) {
  // Stored values are corrected in different ways. An index outside its list goes to a fixed
  // entry, a quantity such as a frequency or a duty is held at its limit, and a register value is
  // reduced to the width of its register. The FLL index is the exception among the indexes,
  // because it wraps around.
  std::ofstream(f.workFile()) << "CLK 0 9 99000000.0 1 -3\nBod 0 0 20 -1\nLCD 0 0 7 9 4 3 33\n"
                                 "TMR1 1 0 0 0 1 1.0 511 1 150.0\nUART0 1 0 0 0 9600.0 5 12 3\n"
                                 "WDT 1 0 0 3 8\nWT 1 0 5 -1 128\nI2C0 1 0 0 81 -5.0 10000.0\n"
                                 "SPI1 1 7 0 0 9 0 0 0 0 1000.0\nEXTINT4 1 1 5\n";
  auto& d = dev();
  ASSERT_TRUE(d.LoadProject());
  EXPECT_EQ(d.intClockIndex, 1);  // outside the list: 1 MHz
  // 99 MHz is held at the 12 MHz upper limit, the same limit that applies to a typed frequency.
  EXPECT_EQ(d.extClockHz, 12000000.0);
  EXPECT_EQ(d.fllIndex, 5);  // -3 modulo 8
  // A bad reset level falls back to 1, the default saved for a new device, while a bad indicator
  // level falls back to 0.
  EXPECT_EQ(d.bodResetLevel, 1);
  EXPECT_EQ(d.bodIndicatorLevel, 0);
  EXPECT_EQ(d.lcdBiasResistor, 0);
  EXPECT_EQ(d.lcdDutyBias, 0);
  EXPECT_EQ(d.lcdClockIndex, 0);
  EXPECT_EQ(d.lcdBias, 0);
  EXPECT_EQ(d.lcdContrast, 1);
  EXPECT_EQ(d.timers[1].function, 0);
  // 511 is 0x1FF. Timer1 is 8 bits wide, so 0xFF is the most it can hold.
  EXPECT_EQ(d.timers[1].tdr, 0xFF);
  EXPECT_EQ(d.timers[1].dutyPercent, 100.0);
  EXPECT_EQ(d.uarts[0].parity, 0);
  EXPECT_EQ(d.uarts[0].dataBits, 8);
  EXPECT_EQ(d.uarts[0].stopBits, 1);
  EXPECT_EQ(d.wdt.window, 0);
  EXPECT_EQ(d.wdt.overflow, 0);
  EXPECT_EQ(d.wtPeriodIndex, 0);
  EXPECT_EQ(d.wtClockIndex, 0);
  EXPECT_EQ(d.wtCount, 1);  // 128 cut to 7 bits is 0, raised to 1
  // 81 is 0x51. The address must be even, so bit 0 is cleared and 0x50 remains.
  EXPECT_EQ(d.i2cs[0].address, 0x50);
  EXPECT_EQ(d.i2cs[0].highDuty, 0.0);
  EXPECT_EQ(d.spis[1].interrupt, 0);
  EXPECT_EQ(d.spis[1].edge, 0);
  EXPECT_EQ(d.extInts[4].edge, 0);
  EXPECT_EQ(d.GetSystemClock(), 1000000.0);
}

TEST_F(Tavel13Test, SystemClock) {
  auto& d = dev();
  struct Row {
    int source, index;
    bool fll;
    int fllIndex;
    double hz;
  } rows[] = {{0, 0, false, 0, 500000},       {0, 5, false, 0, 16000000},       {1, 0, false, 0, 8000000},
              {2, 0, false, 7, 32768},        {2, 0, true, 7, 248 * 32768.0},   {2, 0, true, 0, 121 * 32768.0},
              {2, 0, true, -1, 248 * 32768.0}, {0, 9, false, 0, 1000000}};
  // Source 0 looks up the internal clock list, source 1 returns the external frequency and source
  // 2 starts from the 32768 Hz crystal. With the FLL on, source 2 is multiplied: index 7 gives 248
  // x 32768 = 8126464 Hz. Index -1 wraps round to 7 and gives the same, while internal index 9
  // falls back to 1 MHz.
  for (const Row& r : rows) {
    d.clockSource = r.source;
    d.intClockIndex = r.index;
    d.useFll = r.fll;
    d.fllIndex = r.fllIndex;
    EXPECT_EQ(d.GetSystemClock(), r.hz) << r.source << " " << r.index << " " << r.fllIndex;
  }
}

TEST_F(Tavel13Test, PinFeatures) {
  auto& d = dev();
  struct Row {
    const char* pin;
    int feature;
    bool has;
  } rows[] = {{"P75", PIN_OPEN_DRAIN, false}, {"P93", PIN_DEBOUNCE, true}, {"P35", PIN_DEBOUNCE, false},
              {"P17", PIN_DEBOUNCE, true},    {"P95", PIN_OPEN_DRAIN, true}, {"P80", PIN_OPEN_DRAIN, false},
              {"P47", PIN_PULLUP, true},      {"P10", 7, false}};
  for (const Row& r : rows) EXPECT_EQ(d.PinHasFeature(PinOf(d, r.pin), r.feature), r.has) << r.pin << r.feature;
  // The package has 100 pins, so 500 names no pin and the answer has to be false.
  EXPECT_FALSE(d.PinHasFeature(500, PIN_OPEN_DRAIN));
}

// ---- Property groups ---------------------------------------------------------------------

TEST_F(Tavel13Test, GroupAndItemNamesInOrder) {
  // The grid is empty until Load builds it. The names and their order matter beyond display,
  // because edits and lookups address an item by its path of names.
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                              "BOD control", "Buzzer", "Ext. interrupt", "I2C interface",
                                              "LCD driver", "SIO interface", "SPI interface", "Timer/Capture/PWM",
                                              "UART interface", "Watch-dog timer", "Watch timer"}));
  // Returns an empty list when the path does not exist, so a missing group shows up as a failed
  // comparison and not as a null access.
  auto names = [&](std::initializer_list<std::string_view> path) {
    std::vector<std::string> out;
    CGridProperty* g = f.Item(path);
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) out.push_back(g->GetSubItem(i)->GetName());
    return out;
  };
  EXPECT_EQ(names({"System clock"}), (std::vector<std::string>{"Clock source", "Int. Freq. (MHz)",
                                                               "Ext. Freq. (MHz)", "Use FLL", "FLL. Freq. (MHz)"}));
  // The timer groups differ on purpose. Timer0 has an input source but no polarity or one-shot
  // choice, Timer1 has those two but no input source, and Timer4 has all three.
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer0"}),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "input source", "Period (ms)",
                                      "Frequency (Hz)", "TDR (CDR)", "PWM duty (%)"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer1"}),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)",
                                      "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(names({"Timer/Capture/PWM", "Timer4"}),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "input source", "Period (ms)",
                                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)",
                                      "One Shot/Repeat"}));
  EXPECT_EQ(names({"I2C interface"}), (std::vector<std::string>{"I2C0", "I2C1"}));
  EXPECT_EQ(names({"UART interface"}), (std::vector<std::string>{"UART0", "UART1", "UART2"}));
  EXPECT_EQ(names({"Ext. interrupt"}).size(), 16u);
  EXPECT_EQ(names({"SPI interface", "SPI0"}),
            (std::vector<std::string>{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge",
                                      "Speed (Hz)", "2pin in master mode", "SS pin", "Tx) transmission",
                                      "Rx) reception"}));
  EXPECT_EQ(names({"Watch-dog timer"}), (std::vector<std::string>{"Use or not", "Interrupt",
                                                                  "WDTRC on Stop/Idle mode", "Window open",
                                                                  "Overflow (sec)"}));
  CGridProperty* overflow = f.Item({"Watch-dog timer", "Overflow (sec)"});
  EXPECT_EQ(overflow->GetOptions()[5], "1.6384");
  // A new device stores 0 for this count, but 0 is not accepted as a watch timer count. Loading
  // raises it to 1, and that is what the grid shows.
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"})->GetValue(), "1000.000000");
}

TEST(Tavel13Package, GroupsFollowThePins) {
  // Only RxD0 and RxD2, no SCL, no SCK: "I2C interface" stays empty, "SIO interface" is missing.
  auto d = std::make_unique<CDev_Tavel13>();
  d->InitDefaults();
  d->InitVectorTable();
  DeviceFixture f(std::move(d), "Tavel13", "SOP", {"P00/RxD0", "P01/RxD2", "VDD", "VSS"});
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("SIO interface"), nullptr);
  // The I2C group is created even when no channel has pins, unlike the SIO group, which is left
  // out altogether. Code that looks up a group by name has to expect both cases.
  EXPECT_EQ(f.grid().FindProperty("I2C interface")->GetSubItemsCount(), 0);
  CGridProperty* uart = f.grid().FindProperty("UART interface");
  ASSERT_EQ(uart->GetSubItemsCount(), 2);
  EXPECT_EQ(uart->GetSubItem(0)->GetName(), "UART0");
  // The UARTs listed follow the RxD pins present, so the second sub-item is UART2. An item's
  // position in the group is not its channel number.
  EXPECT_EQ(uart->GetSubItem(1)->GetName(), "UART2");
  EXPECT_EQ(f.grid().GetProperty(f.grid().GetPropertyCount() - 1)->GetName(), "Watch timer");
}

TEST_F(Tavel13Test, StoredIndexesShowNormalised) {
  std::ofstream(f.workFile()) << "CLK 0 9 8000000.0 0 0\nWDT 0 0 0 0 8\nTMR1 0 0 0 0 2 1.0 0 1 50.0\n";
  f.Load();
  // The stored index 9 is replaced by 1 before display, so the grid shows a real entry. The
  // overflow index 8 likewise becomes 0 and shows the first entry.
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "1.0M");
  EXPECT_EQ(f.Item({"Watch-dog timer", "Overflow (sec)"})->GetValue(), "0.0128");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "Function"})->GetValue(), "PWM");
  EXPECT_NE(f.Body("void clock_init()").end(),
            std::find(f.Body("void clock_init()").begin(), f.Body("void clock_init()").end(),
                      L("tmp |= 0x08;", "set divider")));
}

// ---- Edits --------------------------------------------------------------------------------

TEST_F(Tavel13Test, ClockEdits) {
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsVisible());
  // The rows depend on their order. 20 is held at 12 MHz and 0.1 is raised to 0.4 MHz, then abc is
  // not a number and leaves the 0.4 from the row before. The low limit is a float, so the expected
  // value is 0.4f x 1e6, slightly above 400000. Writing 400000 here would fail the comparison.
  struct Row {
    const char* typed;
    const char* shown;
    double hz;
  } rows[] = {{"20", "12.000000", 12000000}, {"0.1", "0.400000", 0.4f * 1e6}, {"abc", "0.400000", 0.4f * 1e6},
              {"4", "4.000000", 4000000}};
  for (const Row& r : rows) {
    f.Edit({"System clock", "Ext. Freq. (MHz)"}, r.typed);
    EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), r.shown) << r.typed;
    EXPECT_DOUBLE_EQ(dev().extClockHz, r.hz) << r.typed;
  }
  f.Edit({"System clock", "Clock source"}, "SubXin");
  f.Edit({"System clock", "Use FLL"}, "Yes");
  EXPECT_TRUE(f.Item({"System clock", "FLL. Freq. (MHz)"})->IsVisible());
  // Turning the FLL off hides its frequency but leaves the switch itself visible, since otherwise
  // it could not be turned on again.
  f.Edit({"System clock", "Use FLL"}, "No");
  EXPECT_FALSE(f.Item({"System clock", "FLL. Freq. (MHz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"System clock", "Use FLL"})->IsVisible());
}

TEST_F(Tavel13Test, UsiChannelServesOneProtocol) {
  f.Load();
  f.Edit({"I2C interface", "I2C0", "Use or not"}, "Use");
  // I2C0, UART0 and SPI0 share serial channel 0, so enabling one switches the others off. The
  // warning about the disabled protocol comes first, followed by the pins that UART0 still needs.
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");  // clears I2C0
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"I2C0 is disabled", "UART0 : Select pin function as RxD0",
                                                    "UART0 : Select pin function as TxD0"}));
  dev().i2cs[0].use = true;  // both on, as a hand-edited file could have them
  f.Edit({"SPI interface", "SPI0", "Use or not"}, "Use");
  // The comparison stops at the first two warnings because SPI0 may add pin warnings of its own
  // after them.
  ASSERT_GE(f.Warnings().size(), 2u);
  EXPECT_EQ(f.Warnings()[0], "I2C0 is disabled");
  EXPECT_EQ(f.Warnings()[1], "UART0 is disabled");
  EXPECT_FALSE(dev().i2cs[0].use);
  EXPECT_FALSE(dev().uarts[0].use);
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  // UART0 is switched back on next to SPI0 by a direct write. UART2 has its own registers and
  // shares no channel, so enabling it must leave both of them alone.
  dev().uarts[0].use = true;
  f.Edit({"UART interface", "UART2", "Use or not"}, "Use");
  EXPECT_TRUE(dev().uarts[0].use);
  EXPECT_TRUE(dev().spis[0].use);
}

TEST_F(Tavel13Test, TypedValues) {
  // Load uses the default 1 MHz internal clock, which the period values below depend on.
  f.Load();
  struct Row {
    std::initializer_list<std::string_view> path;
    const char* typed;
    const char* shown;
  } rows[] = {
      {{"Watch timer", "WTR (7bit Hex)"}, "80", "0x01"},
      {{"Watch timer", "WTR (7bit Hex)"}, "FF", "0x7F"},
      {{"Watch timer", "WTR (7bit Hex)"}, "zz", "0x7F"},
      {{"I2C interface", "I2C0", "Address (even only)"}, "0x51", "0x50"},
      // 1.5 ms at 1 MHz: 128 x 12 / f is the nearest.
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "1.5", "1.504000"},
      {{"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "nan", "1.504000"},
      {{"Timer/Capture/PWM", "Timer2", "TDR (CDR)"}, "12345", "0x2345"},
  };
  // Rows for the same item build on each other. 80 is read as hex, and its low 7 bits are 0, which
  // is raised to 1. FF becomes 0x7F, and zz is rejected, so 0x7F stays. In the same way nan leaves
  // the period as it was. For the 16-bit Timer2, 12345 keeps its low four hex digits, giving
  // 0x2345.
  for (const Row& r : rows) {
    f.Edit(r.path, r.typed);
    EXPECT_EQ(f.Item(r.path)->GetValue(), r.shown) << r.typed;
  }
  // A zero frequency asks for the longest period the timer has.
  f.Edit({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"}, "0");
  // The longest period is prescaler 2048 times 65536 counts, or 134217728 clocks. At 1 MHz that is
  // 134217.728 ms. The count register holds one less than the number of counts, hence 65535, and
  // select 0 stands for the prescaler 2048.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->GetValue(), "134217.728000");
  EXPECT_EQ(dev().timers[2].count, 65535);
  EXPECT_EQ(dev().timers[2].clockSelect, 0);
}

TEST_F(Tavel13Test, PwmResetsTheInputSource) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "External");
  // With an external input, Timer2 is set through its raw compare value, so the time fields give
  // way to the TDR field.
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "Period (ms)"})->IsVisible());
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  CGridProperty* input = f.Item({"Timer/Capture/PWM", "Timer2", "input source"});
  // PWM needs the internal clock, so choosing it puts the source back to Clock, clears the stored
  // flag and locks the item. Leaving the flag set would make the grid and the generated code
  // disagree.
  EXPECT_EQ(input->GetValue(), "Clock");
  EXPECT_FALSE(input->IsEnabled());
  EXPECT_FALSE(dev().timers[2].extInput);
  for (const char* n : {"Period (ms)", "Frequency (Hz)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"})
    EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer2", n})->IsVisible()) << n;
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"})->IsVisible());
}

// ---- Searches -----------------------------------------------------------------------------

TEST_F(Tavel13Test, SearchTable) {
  auto& d = dev();
  const double f8 = 8000000;
  // The BestFit methods can be called without a grid. They read the request from the device
  // fields, then overwrite it with the value that can really be reached, next to the register
  // values.
  d.timers[0].periodMs = 1.0;
  d.BestFitTimer0(f8);
  // 1 ms at 8 MHz is 8000 clocks. Prescaler 32 (select 3) times 250 hits this exactly, and the
  // register holds 250 - 1 = 249.
  EXPECT_EQ(d.timers[0].clockSelect, 3);
  EXPECT_EQ(d.timers[0].count, 249);
  EXPECT_EQ(Fmt("%lf", d.timers[0].periodMs), "1.000000");

  d.uarts[0].baud = 9600;
  d.BestFitBaud(f8, 0);
  // 8 MHz / (16 x 52) and 8 MHz / (8 x 104) both give 9615.38 baud. On such a tie normal speed
  // wins, and the register holds 52 - 1 = 51.
  EXPECT_EQ(d.uarts[0].doubleSpeed, 0);
  EXPECT_EQ(d.uarts[0].baudValue, 51);
  EXPECT_EQ(Fmt("%lf", d.uarts[0].baud), "9615.384615");

  d.i2cs[0].sclHz = 10000;
  d.i2cs[0].highDuty = 50;
  d.BestFitScl(f8, 0);
  // One bit lasts 8 MHz / 10 kHz = 800 clocks. The high part takes 4 x 100 + 2 = 402 and the low
  // part 4 x 99 + 2 = 398. An even 400/400 split is not possible in steps of four, so the duty is
  // reported as 402 / 800 = 50.25 percent.
  EXPECT_EQ(d.i2cs[0].highCount, 100);
  EXPECT_EQ(d.i2cs[0].lowCount, 99);
  EXPECT_DOUBLE_EQ(d.i2cs[0].highDuty, 50.25);
  EXPECT_EQ(d.i2cs[0].sclHz, 10000.0);

  d.buzzer.buzFrequencyHz = 0;
  d.BestFitBuzzer(f8);
  // A request of 0 ends at the lowest tone available, 8 MHz / (2 x 256 x 256) = 61.035 Hz.
  EXPECT_EQ(Fmt("%lf", d.buzzer.buzFrequencyHz), "61.035156");
  EXPECT_EQ(d.buzzer.buzPrescaler, 256);
  EXPECT_EQ(d.buzzer.buzCount, 255);

  d.spis[0].speedHz = 0;
  d.BestFitSpi(f8, 0);
  // The slowest SPI clock is 8 MHz / (2 x 256) = 15625 Hz, with the divider register holding 255.
  EXPECT_EQ(d.spis[0].speedHz, 15625.0);
  EXPECT_EQ(d.spis[0].divider, 255);

  d.wtClockIndex = 0;
  d.lcdClockIndex = 0;
  d.lcdDutyBias = 0;
  d.UpdateLCDValues(f8);
  // The default device reports the same 16 Hz at a 1 MHz system clock, so with these indexes at 0
  // the frame rate does not follow the clock passed in.
  EXPECT_EQ(d.lcdFrameHz, 16.0);

  d.timers[1].function = 0;
  d.timers[1].periodMs = 0.1;
  // Timer1 has to be fitted before Timer3, because with an external input Timer3 counts Timer1
  // matches and its period is a multiple of Timer1's achieved period.
  d.BestFitTimer1(f8);
  d.timers[3].extInput = true;
  d.timers[3].periodMs = 0.0001;
  d.BestFitTimer3(f8);
  // The request is far shorter than Timer3 can go, so it ends at the minimum of 4 counts, stored
  // as 3. Select 7 stands for the external input.
  EXPECT_EQ(d.timers[3].count, 3);
  EXPECT_EQ(d.timers[3].clockSelect, 7);
  EXPECT_DOUBLE_EQ(d.timers[3].periodMs, 4 * d.timers[1].periodMs);
}

TEST_F(Tavel13Test, SearchBoundsAndTies) {
  auto& d = dev();
  const double f8 = 8000000;
  // The rows fit prescaler indexes 0 to 3 for 4096, 1024, 128 and 16 clocks, and multiplier index
  // n for 2 to the power n + 1. Index pair 2 and 5 is thus 128 x 64 = 8192 clocks, which is 1.024
  // ms at 8 MHz.
  struct Row {
    double requestMs;
    int prescaler, multiplier;
    const char* achieved;
  } bit[] = {
      {0.0, 3, 0, "0.004000"},     // below the range: 2 x 16 / f
      {1e9, 0, 7, "131.072000"},   // above: 256 x 4096 / f
      {1.024, 2, 5, "1.024000"},   // 2 x 4096 = 8 x 1024 = 64 x 128: the last one walked wins
      {0.016, 3, 2, "0.016000"},   // 8 x 16 = 128, only exact pair
  };
  for (const Row& r : bit) {
    d.bitPeriodMs = r.requestMs;
    d.BestFitBit(f8);
    EXPECT_EQ(d.bitPrescalerIndex, r.prescaler) << r.requestMs;
    EXPECT_EQ(d.bitMultiplierIndex, r.multiplier) << r.requestMs;
    EXPECT_EQ(Fmt("%lf", d.bitPeriodMs), r.achieved) << r.requestMs;
  }

  // The rate is f / (4 x (value + 1)). A request of f / 400 therefore gives 99, and the value
  // never goes below 3 however high the request is.
  struct SioRow {
    double request;
    int value;
  } sio[] = {{0, 255}, {1e9, 3}, {f8 / 400, 99}};
  for (const SioRow& r : sio) {
    d.sio.sioBaud = r.request;
    d.BestFitSio(f8);
    EXPECT_EQ(d.sio.sioPrescaler, r.value) << r.request;
  }
  struct BaudRow {
    bool sync;
    double request;
    int value, doubleSpeed;
  } baud[] = {{false, 1e9, 0, 1}, {false, 0, 255, 0}, {true, 0, 255, 0}, {true, 1e9, 1, 0}};
  for (const BaudRow& r : baud) {
    d.uarts[1].sync = r.sync;
    d.uarts[1].baud = r.request;
    // Presetting the flag to 1 proves that the search writes it in both directions. Double speed
    // remains set just for the fastest asynchronous request, and a synchronous UART must end with
    // it cleared.
    d.uarts[1].doubleSpeed = 1;
    d.BestFitBaud(f8, 1);
    EXPECT_EQ(d.uarts[1].baudValue, r.value) << r.sync << r.request;
    EXPECT_EQ(d.uarts[1].doubleSpeed, r.doubleSpeed) << r.sync << r.request;
  }
  // Timer0: 8 / f up to 2048 x 256 / f.
  d.timers[0].periodMs = 0;
  d.timers[0].function = 0;
  d.BestFitTimer0(f8);
  // The shortest period is 4 counts of prescaler 2, which makes the 8 clocks, and the count is
  // stored as 3.
  EXPECT_EQ(d.timers[0].count, 3);
  EXPECT_EQ(d.timers[0].clockSelect, 0);
  d.timers[0].periodMs = 1e9;
  d.BestFitTimer0(f8);
  EXPECT_EQ(d.timers[0].count, 255);
  EXPECT_EQ(d.timers[0].clockSelect, 6);
}

TEST_F(Tavel13Test, DutyCountStartsAtThree) {
  auto& d = dev();
  const double f8 = 8000000;
  d.timers[2].function = 2;
  d.timers[2].periodMs = 1.0;
  for (double duty : {0.0, 0.01}) {
    d.timers[2].dutyPercent = duty;
    d.BestFitTimer2(f8);
    EXPECT_EQ(d.timers[2].dutyCount, 3) << duty;
    // The stored duty is rewritten to what the register yields. A duty count of 3 means 4 counts
    // out of count + 1, so a requested 0 percent comes back as a small positive value.
    EXPECT_DOUBLE_EQ(d.timers[2].dutyPercent, 4.0 / (d.timers[2].count + 1) * 100) << duty;
  }
}

// The 16-bit timers' period search as the refresh runs it (FitWideChannel: seven prescalers,
// counts 4..65536) against the walk over every count.
TEST(Tavel13Search, WindowedSixteenBitSearchMatchesTheFullWalk) {
  // The lists run from the largest prescaler to the smallest, and the result carries an index into
  // them. Their order is therefore part of what gets compared.
  static const int pre23[] = {2048, 512, 64, 8, 4, 2, 1};
  static const int pre45[] = {512, 128, 32, 8, 4, 2, 1};
  int checked = 0;
  for (double f : {32768.0, 1000000.0, 8000000.0, 12000000.0, 248 * 32768.0}) {
    for (std::span<const int> pre : {std::span<const int>(pre23), std::span<const int>(pre45)}) {
      // Periods start at the shortest possible, 4 counts of prescaler 1, and end below 512 x 65536
      // = 33554432 clocks, the longest for the second list. The odd factor 1.37 avoids landing on
      // round ratios.
      for (double T = 4 / f; T < 33554432 / f; T *= 1.37) {
        // The tiny shifts put the request just above and just below each value, where the choice
        // between two neighbouring counts could tip.
        for (double tweak : {1.0, 1.0000001, 0.9999999}) {
          double t = T * tweak;
          const common::ClockFit fast = common::FitClock(f, t * 1000, pre, false, 4, 65536);
          const common::ClockFit walk = common::FitClockBrute(f, t * 1000, pre, false, 4, 65536);
          ASSERT_EQ(fast.index, walk.index) << f << " " << t;
          ASSERT_EQ(fast.counts, walk.counts) << f << " " << t;
          ++checked;
        }
      }
    }
  }
  // Makes sure the loops really ran. With 51 periods, 3 shifts, 2 lists and 5 clocks there should
  // be some 1500 comparisons.
  EXPECT_GT(checked, 200);
}

// ---- Generated code ------------------------------------------------------------------------

TEST_F(Tavel13Test, DefaultsGenerate) {
  f.Load();
  auto port = Body("void port_init()");
  EXPECT_TRUE(Has(port, L("P0IO = 0xFF;", "direction")));
  EXPECT_TRUE(Has(port, L("P1DB = 0x00;", "debounce : P17 ~ 10")));
  EXPECT_TRUE(Has(port, L("P9   = 0x00;", "port initial value")));
  EXPECT_TRUE(Has(port, L("P6OD = 0x00;", "open drain")));
  // Ports 7 and 8 have no open-drain control, in line with PinHasFeature, so no register may be
  // written for them.
  EXPECT_FALSE(Has(port, L("P7OD = 0x00;", "open drain")));
  EXPECT_FALSE(Has(port, L("P8OD = 0x00;", "open drain")));
  EXPECT_TRUE(Has(port, L("P9FSR = 0x00;", "P93,91,90")));
  // The divider field starts at bit 3, so internal clock index 1 becomes 0x08. The field is
  // cleared first because the other bits of OSCCR keep the values that were read.
  EXPECT_EQ(Body("void clock_init()"),
            (std::vector<std::string>{C("internal RC clock (1.000000MHz)"), L("unsigned char tmp;", "variable for HIRC"),
                                      "", L("tmp = OSCCR;", "get default"), L("tmp &= ~(0x07 << 3);", "clear divider"),
                                      L("tmp |= 0x08;", "set divider"), L("OSCCR = tmp;", "Set HIRC"),
                                      L("SCCR = 0x00;", "Use HIRC")}));
  EXPECT_EQ(Body("void LCD_init()"),
            (std::vector<std::string>{C("initialize LCD"), C("Frame freq. = 16.000000Hz"),
                                      L("LCDCRH = 0x00;", "LCD control High"), L("LCDCRL = 0x00;", "LCD control Low"),
                                      L("LCDCCR = 0x00;", "LCD Contrast control")}));
  // A block left at its defaults produces no init function. This includes BOD, which has no init
  // as long as its levels and its interrupt are at their defaults.
  for (const char* h : {"void BIT_init()", "void BOD_init()", "void BUZ_init()", "void WDT_init()", "void WT_init()"})
    EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction(h)) << h;
  EXPECT_TRUE(f.Warnings().empty());
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST_F(Tavel13Test, PortRegisters) {
  pinStruct* p10 = f.dev().GetPin(PinOf(f.dev(), "P10"));
  pinStruct* p17 = f.dev().GetPin(PinOf(f.dev(), "P17"));
  // Port pins are outputs by default and a direction of 0 makes an input, which clears the pin's
  // bit: P10 turns P1IO from 0xFF into 0xFE.
  p10->direction = 0;
  p10->debounce = 1;
  p17->debounce = 1;
  f.dev().GetPin(PinOf(f.dev(), "P93"))->debounce = 1;
  f.dev().GetPin(PinOf(f.dev(), "P31"))->debounce = 1;
  Select("SCK", true);
  Select("AN3");
  Select("SCL1");
  Select("TxD2");
  f.Load();
  auto port = Body("void port_init()");
  EXPECT_TRUE(Has(port, L("P1IO = 0xFE;", "direction")));
  EXPECT_TRUE(Has(port, L("P1DB = 0x81;", "debounce : P17 ~ 10")));
  // One register serves two ports here. P93 sits at bit 5 and P30 to P34 at bits 0 to 4, so P93
  // and P31 together give 0x20 + 0x02.
  EXPECT_TRUE(Has(port, L("P39DB = 0x22;", "debounce : P93, P34~30")));
  // This register has two bits per pin starting at P24, so P26 uses bits 4 and 5. SCK is function
  // index 2 on that pin, and 2 shifted by 4 is 0x20.
  EXPECT_TRUE(Has(port, L("P2FSRH = 0x20;", "P27~24")));
  EXPECT_TRUE(Has(port, L("P2FSRL = 0x10;", "P23~20")));
  EXPECT_TRUE(Has(port, L("P1FSR = 0x08;", "P17~10")));
  EXPECT_TRUE(Has(port, L("P0FSR = 0x20;", "P06~00")));
  // The same pin as an input leaves the SCK bit out.
  f.dev().GetPin(PinOf(f.dev(), "SCK"))->direction = 0;
  f.Refresh();
  EXPECT_TRUE(Has(Body("void port_init()"), L("P2FSRH = 0x00;", "P27~24")));
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST(Tavel13Ports, AbsentPortBitStaysOutput) {
  auto d = std::make_unique<CDev_Tavel13>();
  d->InitDefaults();
  d->InitVectorTable();
  DeviceFixture f(std::move(d), "Tavel13", "SOP", {"P00/RxD0", "P01", "VDD", "VSS"});
  f.dev().GetPin(1)->direction = 0;
  f.dev().GetPin(2)->direction = 0;
  f.Load();
  auto port = f.Body("void port_init()");
  // P00 and P01 are inputs and clear bits 0 and 1. Bits 2 to 7 belong to pins this package does
  // not have and stay 1, and so does all of P5.
  EXPECT_TRUE(Has(port, L("P0IO = 0xFC;", "direction")));
  EXPECT_TRUE(Has(port, L("P5IO = 0xFF;", "direction")));
}

TEST_F(Tavel13Test, ClockVariants) {
  struct Row {
    double hz;
    const char* xtflsr;
  } rows[] = {{10500000, "XTFLSR = 0xA9;"}, {16000000, "XTFLSR = 0xA8;"}, {4000000, "XTFLSR = 0xAC;"},
              {4500001, "XTFLSR = 0xAB;"},  {8500000, "XTFLSR = 0xAA;"}};
  f.Load();
  dev().clockSource = 1;
  // The filter value drops as the crystal gets faster, from 0xAC at 4 MHz to 0xA8 at 16 MHz.
  // Writing extClockHz directly allows 16 MHz, which a typed value could not reach.
  for (const Row& r : rows) {
    dev().extClockHz = r.hz;
    f.Refresh();
    auto body = Body("void clock_init()");
    EXPECT_TRUE(Has(body, L(r.xtflsr, "Set XTAL filter"))) << r.hz;
  }
  auto body = Body("void clock_init()");
  EXPECT_TRUE(Has(body, L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time")));
  // The external clock needs its pin function. No pin has been set to Xin here, so the refresh has
  // to warn.
  EXPECT_TRUE(Has(f.Warnings(), "OSC : Select pin function as Xin"));

  dev().clockSource = 2;
  dev().useFll = true;
  dev().fllIndex = 7;
  f.Refresh();
  // The order of the statements matters on the chip. The sub oscillator and the FLL are started
  // and given time to settle before SCCR changes over, and the internal RC is stopped last.
  // Stopping it earlier would take away the clock the core is still running on.
  EXPECT_EQ(Body("void clock_init()"),
            (std::vector<std::string>{C("FLL (8.126464MHz) with fSub clock"), L("OSCCR |= 0x01;", "Enable fSub OSC"), "",
                                      L("FLLCR |= 0x6F;", "Set FLL"), L("BITCR = 0x09;", "Set waiting time"),
                                      L("while((BITCR & 0x80) == 0);", "fSub OSC stabilizing time"), "",
                                      L("SCCR = 0x03;", "Change to FLL"), L("OSCCR |= 0x04;", "Disable internal RC")}));
  Select("Xin");
  dev().clockSource = 0;
  f.Refresh();
  // The opposite mistake is reported as well: Xin is selected although the internal clock is in
  // use.
  EXPECT_TRUE(Has(f.Warnings(), "OSC : Do not select pin function as Xin"));
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST_F(Tavel13Test, SystemBlocks) {
  f.Load();
  auto& d = dev();
  // The default reset level is 1, so moving to level 0 is what makes the BOD init function appear.
  d.bodResetLevel = 0;
  d.bitUse = true;
  d.bitInterrupt = true;
  d.bitPeriodMs = 1.024;
  d.wdt.use = true;
  d.wdt.interrupt = true;
  d.wdt.window = 2;
  d.wdt.overflow = 5;
  d.wtUse = true;
  d.wtCount = 0x10;
  d.wtPeriodIndex = 3;
  d.wtClockIndex = 2;
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 1000;
  f.Refresh();
  EXPECT_EQ(Body("void BOD_init()"),
            (std::vector<std::string>{C("initialize BOD (Brown out detector)"), L("LVRCR = 0x01;", "Set LVR level"),
                                      L("LVICR = 0x00;", "Set LVI level")}));
  // 1.024 ms at 1 MHz is 1024 clocks. Both 128 x 8 and 16 x 64 match, and the pair walked last
  // wins: prescaler index 3 at bits 5 and 6, multiplier index 5 in the low three bits, together
  // 0x65.
  EXPECT_EQ(Body("void BIT_init()"),
            (std::vector<std::string>{C("initialize Basic interval timer"), L("BITCR = 0x65;", "period = 1.024000mS"),
                                      L("BITCR |= 0x08;", "clear counter"),
                                      L("BITCR &= 0x7F;", "clear BIT interrupt flag"),
                                      L("IE3 |= 0x10;", "Enable BIT interrupt")}));
  auto wdt = Body("void WDT_init()");
  ASSERT_EQ(wdt.size(), 5u);
  EXPECT_EQ(wdt[1].substr(0, 12), "\tWDTIDR = 0x");
  // Overflow index 5 fills the low three bits and window index 2 sits at bits 3 and 4, which
  // together make 0x15. The lines before and after are checked by register name alone, leaving
  // their values open.
  EXPECT_EQ(wdt[2], L("WDTCR = 0xD5;", "set"));
  EXPECT_EQ(wdt[3].substr(0, 10), "\tWDTC = 0x");
  EXPECT_EQ(wdt[4], L("IE3 |= 0x08;", "Enable WDT interrupt"));
  // WTCR combines period index 3 shifted by 2 (0x0C), clock index 2 and the top bit, giving 0x8E.
  // Bit 7 of WTDR clears the timer, so the count has 7 bits and is written again with that bit
  // set.
  EXPECT_EQ(Body("void WT_init()"),
            (std::vector<std::string>{C("initialize Watch timer"), L("WTCR = 0x8E;", "setting"),
                                      L("WTDR = 0x10;", "set duty"), L("WTDR = 0x90;", "clear WT")}));
  auto buz = Body("void BUZ_init()");
  // 1 MHz / (64 x 16) is the nearest to 1000 Hz.
  EXPECT_TRUE(Has(buz, C("Frequency (Hz) = 976.562500")));
  EXPECT_TRUE(Has(buz, L("BUZCR = 0x00;", "clock source")));
  // The tone is 1 MHz / (2 x 32 x 16), and the count register holds 16 - 1 = 0x0F.
  EXPECT_TRUE(Has(buz, L("BUZDR = 0x0F;", "count value")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 22"));
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST_F(Tavel13Test, ExternalInterruptEdgeCases) {
  f.Load();
  dev().extInts[3] = {true, false, 1};
  f.Refresh();
  // Each interrupt has a two-bit polarity field holding its edge index plus 1, and an unused
  // interrupt has 0. Edge 1 on interrupt 3 gives 2 at bits 6 and 7, which is 0x80. No enable line
  // is expected, because this source is used without its interrupt.
  EXPECT_EQ(Body("void ExINT_init()"),
            (std::vector<std::string>{C("initialize external interrupt"),
                                      L("EIPOL1L = 0x80;", "set polarity : Ext.INT.3~0"),
                                      L("EIPOL1H = 0x00;", "set polarity : Ext.INT.7~4"),
                                      L("EIPOL0L = 0x00;", "set polarity : Ext.INT.13,12,10,8"),
                                      L("EIPOL0H = 0x00;", "set polarity : Ext.INT.15,14")}));
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"Ext. interrupt : You have to select port as 'EINT3'"}));
  dev().extInts[3].interrupt = true;
  dev().extInts[14] = {true, true, 2};
  dev().extInts[9] = {true, true, 0};
  f.Refresh();
  auto body = Body("void ExINT_init()");
  // Interrupt 14 has the lowest field of this register, and edge 2 is stored as 3.
  EXPECT_TRUE(Has(body, L("EIPOL0H = 0x03;", "set polarity : Ext.INT.15,14")));
  EXPECT_TRUE(Has(body, L("IE |= 0x20;", "Enable Ext.INT.0~7")));
  EXPECT_TRUE(Has(body, L("IE2 |= 0x20;", "Enable Ext.INT.13~15")));
  auto routine = sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Ext13_15() interrupt 17");
  EXPECT_TRUE(Has(routine, "\tif (EIFLAG0 & 0x10) EIFLAG0 &= ~0x10;\t// clear Ext. INT. 14"));
  auto ext07 = sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Ext0_7() interrupt 5");
  EXPECT_EQ(ext07.size(), 10u);
  // The flags are handled from interrupt 7 down to 0. Interrupt 0 is not in use and still has its
  // line, so the shared routine covers its whole group.
  EXPECT_EQ(ext07.back(), "\tif (EIFLAG1 & 0x01) EIFLAG1 &= ~0x01;\t// clear Ext. INT. 0");
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST_F(Tavel13Test, SerialBlocks) {
  f.Load();
  auto& d = dev();
  d.intClockIndex = 4;  // 8 MHz
  d.uarts[2].use = true;
  d.uarts[2].rxInterrupt = true;
  d.uarts[2].sync = true;
  f.Refresh();
  // Sync was requested above, yet UART2 comes out as asynchronous, because the refresh does not
  // keep that mode for this channel. The baud value 0x33 is 51, as in the search at 8 MHz.
  EXPECT_EQ(Body("void UART_init()"),
            (std::vector<std::string>{C("initialize UART interface"), C("UART2 : ASync. 9615bps N 8 1"),
                                      L("UART2CR2 = 0x02;", "activate UART2"),
                                      L("UART2CR1 = 0x06;", "bit count, parity"),
                                      L("UART2CR2 |= 0xAC;", "interrupt, speed"), L("UART2CR3 = 0x00;", "stop bit"),
                                      L("UART2BD = 0x33;", "baud rate"), "", L("IE1 |= 0x01;", "enable UART interrupt")}));
  // The read function has branches just for the UARTs in use, so here there is one, for channel 2.
  EXPECT_EQ(Body("unsigned char UART_read(unsigned char ch)"),
            (std::vector<std::string>{"\tunsigned char dat;", "\t", L("if (ch == (unsigned char)2) {", "UART2"),
                                      L("\twhile(!(UART2ST & 0x20));", "wait"), L("\tdat = UART2DR;", "read"), "\t}",
                                      "\treturn\tdat;"}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_UART2_Rx() interrupt 6"));

  d.spis[1].use = true;
  d.spis[1].interrupt = 3;
  d.spis[1].master = true;
  d.uarts[0].use = true;
  d.uarts[0].sync = true;
  d.uarts[0].dataBits = 9;
  d.uarts[0].txInterrupt = true;
  f.Refresh();
  auto spi = Body("void SPI_init()");
  EXPECT_TRUE(Has(spi, L("USI1CR2 |= 0xEC;", "interrupt")));
  EXPECT_TRUE(Has(spi, L("USI1CR3 |= 0x80;", "SCLK, SS control")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USi1_RX() interrupt 3"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USi1_Tx() interrupt 4"));
  EXPECT_TRUE(Has(f.Warnings(), "SPI1 : Select pin function as MiSo1"));
  auto uart = Body("void UART_init()");
  // A synchronous UART divides the clock by 2 x (value + 1), so 8 MHz cannot go below 15625 bps,
  // and the default request of 9600 ends there.
  EXPECT_TRUE(Has(uart, C("UART0 : Sync. 15625bps N 9 1")));
  EXPECT_TRUE(Has(uart, L("USI0CR1 = 0x4E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(Has(uart, L("//USI0CR3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  // UART0's transmit bit 0x10 is added to the receive bit 0x01 that UART2 has held since the
  // previous step.
  EXPECT_TRUE(Has(uart, L("IE1 |= 0x11;", "enable UART interrupt")));
  EXPECT_EQ(d.uarts[0].doubleSpeed, 0);

  // SPI1 is still on and uses the same channel. A direct write skips the grid edit, which is where
  // a channel is limited to one protocol.
  d.i2cs[1].use = true;
  d.i2cs[1].master = true;
  d.i2cs[1].interrupt = true;
  Select("SDA1");
  Select("SCL1");
  f.Refresh();
  EXPECT_EQ(Body("void I2C_init()"),
            (std::vector<std::string>{C("initialize I2C interface"), L("USI1CR2 = 0x02;", "activate USI1"),
                                      C("Master : Frequency(Hz) = 10000.000000"), C("High duty = 50.250000(%)"),
                                      L("USI1SCLR = 0x63;", "low count"), L("USI1SCHR = 0x64;", "high count"),
                                      L("USI1CR1 = 0x80;", "select I2C"), L("USI1CR4 = 0x18;", "Enable INT and ACK"),
                                      L("IE |= 0x04;", "Enable I2C1 interrupt")}));
  EXPECT_FALSE(Has(f.Warnings(), "I2C1 : Select SDA1 and SCL1"));
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST_F(Tavel13Test, TimerBlocks) {
  f.Load();
  auto& d = dev();
  d.intClockIndex = 4;  // 8 MHz
  d.timers[3].use = true;
  d.timers[3].extInput = true;
  d.timers[4].use = true;
  d.timers[4].interrupt = true;
  d.timers[5].use = true;
  d.timers[5].interrupt = true;
  d.timers[5].function = 1;
  f.Refresh();
  auto t3 = Body("void Timer3_init()");
  ASSERT_GE(t3.size(), 3u);
  // Timer1 itself is switched off here, but its fitted period still determines Timer3's. The text
  // therefore names Timer1 and shows the achieved period.
  EXPECT_EQ(t3[1], C(Fmt("16bit timer, period = %lfmS use Timer1 match", d.timers[3].periodMs)));
  EXPECT_EQ(t3[3], L("T3CRL = 0xE0;", "timer setting Low"));
  for (const auto& w : f.Warnings()) EXPECT_EQ(w.find("Timer3"), std::string::npos) << w;
  auto t45 = Body("void Timer45_init()");
  // Timers 4 and 5 share one enable bit and one vector. The enable line appears once even with
  // both interrupts on, and the two counters are started at the very end, after their settings are
  // complete.
  EXPECT_EQ(std::count(t45.begin(), t45.end(), L("IE2 |= 0x10;", "Enable Timer4~5 interrupt")), 1);
  EXPECT_EQ(t45[t45.size() - 2], L("T4CRH |= 0x80;", "enable counter 4"));
  EXPECT_EQ(t45.back(), L("T5CRH |= 0x80;", "enable counter 5"));
  EXPECT_TRUE(Has(f.Warnings(), "Capture5 : You have to enable Ext.interrupt 15"));
  auto r16 = sourceSections[SECTION_INTERRUPTS].FunctionBody("void INT_Timer4_5() interrupt 16");
  EXPECT_EQ(r16.size(), 4u);

  d.timers[0].use = true;
  d.timers[0].function = 2;
  d.timers[0].interrupt = true;
  d.timers[1].use = true;
  d.timers[1].function = 2;
  d.timers[1].periodMs = 0.1;
  d.timers[1].dutyPercent = 30;
  d.pwmMode[1] = 1;
  f.Refresh();
  auto t0 = Body("void Timer0_init()");
  EXPECT_EQ(std::count_if(t0.begin(), t0.end(), [](const std::string& s) { return s.find("IE2 |= 0x01;") != s.npos; }),
            2);
  auto t1 = Body("void Timer1_init()");
  // 0.1 ms at 8 MHz is 800 clocks: 8 x 100 and 4 x 200 fit exactly; 2 x 400 would need a
  // 279-count half and ends its prescaler's walk, so 4 x 200 split 59 + 139 wins.
  EXPECT_TRUE(Has(t1, L(Fmt("T1DRL = 0x%02X;", d.timers[1].dutyCount), "1st period count")));
  EXPECT_TRUE(Has(t1, L(Fmt("T1DRH = 0x%02X;", d.timers[1].count), "2nd period count")));
  EXPECT_TRUE(Has(t1, L("CARCR |= 0x02;", "PWM repeat mode")));
  EXPECT_EQ(d.timers[1].clockSelect, 2);
  // In Timer1's PWM mode the two registers hold the two parts of the period, each less one: 60 +
  // 140 = 200 counts, of which 60 is 30 percent. For Timer2, by contrast, count covers the whole
  // period.
  EXPECT_EQ(d.timers[1].dutyCount, 59);
  EXPECT_EQ(d.timers[1].count, 139);
  EXPECT_TRUE(Has(t1, L("T1CR = 0x9A;", "timer setting")));
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

TEST_F(Tavel13Test, EverythingOnCompiles) {
  f.Load();
  auto& d = dev();
  d.adcUse = d.adcInterrupt = true;
  d.bitUse = d.bitInterrupt = true;
  d.bodInterrupt = true;
  d.bodIndicatorLevel = 4;
  d.buzzer.buzUse = true;
  for (auto& e : d.extInts) e = {true, true, 2};
  // I2C0 uses serial channel 0, SPI1 uses channel 1 and UART2 stands alone, so these can be on
  // together without sharing a channel.
  d.i2cs[0].use = d.i2cs[0].interrupt = true;
  d.spis[1].use = true;
  d.spis[1].interrupt = 3;
  d.spis[1].ssPin = true;
  d.sio.sioUse = d.sio.sioInterrupt = true;
  for (int n = 0; n < 6; ++n) {
    d.timers[n].use = d.timers[n].interrupt = true;
    // Spreads the three functions over the timers: 0 and 3 get function 0, 1 and 4 get capture, 2
    // and 5 get PWM.
    d.timers[n].function = n % 3;
  }
  d.uarts[2].use = d.uarts[2].rxInterrupt = d.uarts[2].txInterrupt = true;
  d.uarts[2].dataBits = 9;
  d.wdt.use = d.wdt.interrupt = true;
  d.wtUse = d.wtInterrupt = true;
  d.clockSource = 2;
  d.useFll = true;
  f.Refresh();
  for (int v = 0; v < 24; ++v) {
    // Vectors 3 and 4, left out here, are checked by name for SPI1 in the serial test.
    if (v != 2 && v != 3 && v != 4 && v != 9 && v != 10) {
      EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction(d.GetInterruptRoutineHeader(v))) << v;
    }
  }
  ExpectCurrentDeviceCompiles("Tavel13.h");
  d.clockSource = 1;
  // The second compile covers the external clock together with the output form that has B_isSingle
  // off.
  B_isSingle = false;
  f.Refresh();
  ExpectCurrentDeviceCompiles("Tavel13.h");
}

// ---- Refresh ------------------------------------------------------------------------------

TEST_F(Tavel13Test, RefreshIsIdempotent) {
  f.Load();
  auto& d = dev();
  d.timers[1].use = true;
  d.timers[1].function = 2;
  // Most requests in this test cannot be met exactly. The first refresh replaces them with
  // reachable values, and a second one has to find the same registers from those instead of moving
  // on to a neighbour.
  d.timers[1].periodMs = 0.037;
  d.timers[1].dutyPercent = 90;
  d.timers[2].use = true;
  d.timers[2].function = 2;
  d.timers[2].periodMs = 3.3;
  d.timers[2].dutyPercent = 33;
  d.i2cs[0].use = true;
  d.i2cs[0].master = true;
  d.i2cs[0].sclHz = 123456;
  d.i2cs[0].highDuty = 71;
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 488;
  d.bitUse = true;
  d.bitPeriodMs = 7;
  d.uarts[1].use = true;
  d.uarts[1].baud = 115200;
  d.sio.sioUse = true;
  d.sio.sioBaud = 3333;
  f.Refresh();
  std::string text = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
  // Save and reopen.
  f.Load();
  // Reloading goes through the saved text, where numbers have six decimals. The search must still
  // reach the same registers from the rounded values.
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Tavel13Test, Timer1PwmSplitDoesNotDrift) {
  auto& d = dev();
  const double fx = 8000000;
  d.timers[1].function = 2;
  for (double period : {0.001, 0.0123, 0.05, 0.2, 0.5}) {
    for (double duty : {0.0, 10.0, 50.0, 83.0, 90.0, 100.0}) {
      d.timers[1].periodMs = period;
      d.timers[1].dutyPercent = duty;
      d.BestFitTimer1(fx);
      int count = d.timers[1].count, dutyCount = d.timers[1].dutyCount, cs = d.timers[1].clockSelect;
      // At 100 percent duty the second part of the split has nothing left, but its register value
      // must not become negative.
      EXPECT_GE(count, 0);
      // The first call has replaced period and duty with the achieved values. Fitting again from
      // those must give the same prescaler and the same split, otherwise each refresh would move
      // the waveform a little.
      d.BestFitTimer1(fx);
      EXPECT_EQ(d.timers[1].count, count) << period << " " << duty;
      EXPECT_EQ(d.timers[1].dutyCount, dutyCount) << period << " " << duty;
      EXPECT_EQ(d.timers[1].clockSelect, cs) << period << " " << duty;
    }
  }
}

TEST_F(Tavel13Test, HeadlessComputeMatchesGrid) {
  auto& d = dev();
  d.timers[4].use = true;
  d.timers[4].periodMs = 2.5;
  // A null grid means compute only, so register values can be obtained without any property items.
  d.UpdatePropertyValues(nullptr);
  int count = d.timers[4].count;
  f.Load();
  EXPECT_EQ(d.timers[4].count, count);
  // The first computation has already rounded the period, so the grid has to show that achieved
  // value and not necessarily the 2.5 that was asked for.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer4", "Period (ms)"})->GetValue(), Fmt("%.6lf", d.timers[4].periodMs));
}

}  // namespace
