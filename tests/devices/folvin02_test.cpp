/*
 * Checks one device class, used for two part variants, from its saved records through grid edits
 * to the generated C code. Most tests go through a fixture that owns the device: they set fields,
 * pins or a work file first, call Load to build the grid, then use Edit or Refresh and compare
 * generated function bodies, warnings and saved text exactly. Direct changes to device fields
 * after Load need a Refresh before the output is read. The search tests skip the fixture and call
 * the divider, timer and baud routines on plain values. Generated sections are global, so
 * interrupt routines are looked up there and not in the device.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>

#include "devices/kit/DividerSearches.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/spi/SpiControl.h"
#include "devices/folvin1/Folvin02.h"
#include "platform/Text.h"
#include "tests/devices/Folvin02Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds an expected code line: tab, statement padded to 16 columns, tab, comment. "PCI = 0x82;"
// has 11 characters and gets five spaces; a statement longer than 16 is kept whole and followed
// directly by the tab.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }
using V = std::vector<std::string>;

// The default argument makes the larger part the one a plain TEST_F gets; the derived fixture
// passes false. Variant, part name, package and pin list are all chosen from the same flag so that
// they agree.
class Folvin02Test : public ::testing::Test {
 protected:
  explicit Folvin02Test(bool folvin02 = true)
      : f(Make(folvin02), folvin02 ? "Folvin02" : "Folvin01", folvin02 ? "LQFP" : "SOP",
          folvin02 ? Folvin02TestPins() : Folvin01TestPins()) {}
  // Static because it runs in the initializer list, before the fixture member exists. The variant
  // is set while the concrete type is still known, as the result is handed on as the base class.
  static std::unique_ptr<CDev_Parent> Make(bool folvin02) {
    auto d = std::make_unique<CDev_Folvin02>();
    d->SetPartVariant(folvin02 ? 1 : 0);
    return d;
  }
  // The cast is unchecked and relies on Make creating this class for both variants.
  CDev_Folvin02& dev() { return static_cast<CDev_Folvin02&>(f.dev()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // next LoadProject or Load. Earlier contents of the file are replaced.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Gives a pin the named function by writing the index into the pin itself, past the grid, so the
  // tests here call it before Load. A failed assertion ends this helper but not the test that
  // called it.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // The index counts up through the pin's function names until one equals the requested name.
    // The loop has no bound of its own; it depends on the lookup above having found a pin that
    // carries this name.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Compares whole lines, so tab, padding and trailing comment must match as well as the
  // statement.
  bool HasLine(const std::string& header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  // Looks in the interrupt section alone; initialization functions such as BOD_init are searched
  // for in the peripheral section.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Runs the same helpers on the smaller variant, which has no port 3 and no Timer3.
class Folvin01Test : public Folvin02Test {
 protected:
  Folvin01Test() : Folvin02Test(false) {}
};

// Lists the direct children in grid order without descending, so comparing the result checks order
// as well as presence.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Folvin02Test, NewObjectDefaultsAndSavedRecords) {
  EXPECT_TRUE(dev().IsFolvin02());
  // Fifteen vectors are numbered 0 to 14. In the cases below, the number is six times the enable
  // register's position (IE, IE1, IE2) plus the bit: IE1 |= 0x08 is bit 3 and goes with interrupt
  // 9, IE2 |= 0x04 with interrupt 14.
  EXPECT_EQ(dev().vectors.size(), 15u);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8000000.0);
  dev().clkFlag = true;  // the external clock is never the system clock
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8000000.0);
  dev().clkFlag = false;
  // Modes 0 to 3 double from 2 MHz to 16 MHz. The values 7 and -1 lie outside that range and give
  // the 8 MHz of mode 2.
  for (auto [mode, hz] : {std::pair{0, 2e6}, {1, 4e6}, {2, 8e6}, {3, 16e6}, {7, 8e6}, {-1, 8e6}}) {
    dev().clkMode = mode;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), hz) << mode;
  }
  // The loop ends with mode -1, so the default has to be put back before the record is saved and
  // compared.
  dev().clkMode = 2;
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 2 8000000.000000\n"), std::string::npos) << saved;
  // The device records are expected as one block at the end of the saved text. Since just the tail
  // is compared, what comes before it is left open here.
  std::string device =
      "ADC 0 0 0 0 0\nBIT 0 0 0 15\nBod 0 0 0 0 0\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\n"
      "SPI 0 0 0 0 0 0 0 0 0 0\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 0 0 1.000000 0 0 50.000000\n", n);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0\nPCI 0\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw instead of giving a readable failure.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  // Building the grid raises the watch-dog count to 1.
  f.Load();
  EXPECT_NE(f.SavedText().find("WDT 0 0 0 1\n"), std::string::npos);
}

TEST_F(Folvin02Test, RecordsReadAndMadeSafe) {
  // Each record mixes good fields with ones out of range, and several tags appear twice to show
  // which line counts. EXTINT3 and TMR4 name units beyond the last index, and the second TMR2
  // field onwards is absent.
  WriteWorkFile(
      "CLK 1 7 20000000.0\n"
      "adc 1 1 1 9 2\nADC 0 0 0 3 1\n"
      "BIT 1 1 1 30\n"
      "Bod 1 1 1 1 9\n"
      "EXTINT1 1 1 4\nEXTINT3 1 1 1\nEXTINT2 1 0 17\n"
      "SPI 1 0 0 0 0 0 0 0 0 0\nSPI 0 1 1 1 7 9 1 1 1 1\n"
      "TMR4 1 1 1 1 5.0 9 1 10.0\n"
      "TMR1 1 1 9 5 2.5 70000 1 150.0\n"
      "TMR2 1\n"
      "UART 1 1 1 1 4800.0 1 7 2\nUART 0 0 0 0 1200.0 5 12 3\n"
      "WDT 1 1 1 511\n"
      "PCI 300\n");
  // A value different from the default, so the check below would notice if the TMR4 line were
  // applied to the last timer.
  dev().timers[3].tdr = 0x1234;
  // Loads without building a grid, so the values checked are those left by reading the records,
  // before any search or grid limit changes them.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_TRUE(dev().clkFlag);
  EXPECT_EQ(dev().clkMode, 2);                 // outside the four RC choices: 8 MHz
  EXPECT_DOUBLE_EQ(dev().clkFreq, 8000000.0);  // the grid's upper limit
  EXPECT_TRUE(dev().adc.use);                   // the first ADC line, tag in any case
  EXPECT_EQ(dev().adc.trigger, 1);              // 9 AND 7
  EXPECT_EQ(dev().adc.sampling, 2);
  // The record value 30 falls back to the default 15. The divider split tested further down treats
  // the same number differently and takes it to the last index, 17.
  EXPECT_EQ(dev().bit.periodIndex, 15);              // outside the 18 dividers: the default
  EXPECT_EQ(dev().bodLevel, 0);
  EXPECT_EQ(dev().extInts[1].detection, 4);
  // Detection 17 is rejected and becomes 0, whereas 4 in the line for INT1 is kept as it is.
  EXPECT_EQ(dev().extInts[2].detection, 0);
  EXPECT_FALSE(dev().spi.use);                  // the last SPI line wins
  EXPECT_TRUE(dev().spi.rx);
  // The edge value 7 and the speed value 9 are both outside their lists and return to 0, the first
  // choice; they are not cut to the last one.
  EXPECT_EQ(dev().spi.edge, 0);
  EXPECT_EQ(dev().spi.speed, 0);
  EXPECT_EQ(dev().timers[3].tdr, 0x1234);      // TMR4 changes nothing
  EXPECT_EQ(dev().timers[1].triggerSource, 0);
  EXPECT_EQ(dev().timers[1].mode, 0);          // an unknown mode is a timer
  // The count keeps its low 16 bits: 70000 - 65536 = 4464. The duty in the same record is limited
  // instead, from 150 to 100.
  EXPECT_EQ(dev().timers[1].tdr, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(dev().timers[1].dutyPercent, 100.0);
  EXPECT_TRUE(dev().timers[2].use);            // a short line changes only what it holds
  EXPECT_DOUBLE_EQ(dev().timers[2].periodMs, 1.0);
  EXPECT_FALSE(dev().uart.use);                 // the last UART line wins
  EXPECT_DOUBLE_EQ(dev().uart.baud, 1200.0);
  // Parity 5, 12 data bits and 3 stop bits are each replaced by their default, giving no parity, 8
  // and 1. The baud rate of 1200 is in range and stays, since no search has run yet.
  EXPECT_EQ(dev().uart.parity, 0);
  EXPECT_EQ(dev().uart.dataBits, 8);
  EXPECT_EQ(dev().uart.stopBits, 1);
  EXPECT_EQ(dev().wdt.count, 0xFF);
  // Keeps one bit for each of the eight port 1 pins: 300 & 0xFF = 44.
  EXPECT_EQ(dev().pciMask, 300 & 0xFF);
}

// Gives fields of most records values unlike their defaults, so a field lost or swapped in saving
// or loading changes the second text.
TEST_F(Folvin02Test, SaveLoadSaveRoundTrip) {
  dev().adc.use = dev().adc.interrupt = true;
  dev().adc.trigger = 6;
  dev().bit.periodIndex = 3;
  dev().extInts[2] = {true, true, 5};
  dev().spi.use = dev().spi.master = true;
  dev().spi.speed = 6;
  dev().timers[3] = {{true, true, 1, 2.5, 0x1234, true, 33.3}, 1};
  dev().uart.baud = 19200.0;
  dev().wdt.count = 0x7F;
  dev().pciMask = 0xA5;
  std::string first = f.SavedText();
  // Wipes the object so that the values in the second save can come from nowhere but the work
  // file.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

TEST_F(Folvin02Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                    "Ext. interrupt", "SPI interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  // Names of one top-level group's items, read from the live grid.
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("System clock"), (V{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(g("A/D convertor"),
            (V{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(g("Basic interval timer"), (V{"Use or not", "Interrupt", "Trigger", "Period"}));
  EXPECT_EQ(g("BOD control"), (V{"LVR", "BOD", "BOD Action", "BOD in STOP", "BOD level"}));
  EXPECT_EQ(g("Ext. interrupt"), (V{"INT0", "INT1", "INT2"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT1"})), (V{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(g("SPI interface"), (V{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(g("Timer/Capture/PWM"), (V{"Timer0", "Timer1", "Timer2", "Timer3"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})),
            (V{"Use or not", "Interrupt", "Function", "Trigger source", "Period (ms)", "Frequency (Hz)", "TDR (CDR)",
               "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(g("UART interface"), (V{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity",
                                    "Data bit count", "Stop bit count"}));
  EXPECT_EQ(g("Watch-dog timer"), (V{"Use or not", "Action", "Trigger", "WDTR (8bit Hex)"}));
  // Eight choices on this part; the smaller variant lacks the Timer3 trigger and offers seven.
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptionCount(), 8);
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (V{"Internal RC"}));
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  // Port 1 pins carry the pin change item between "Debounce" and "Comment"; others do not.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#10  : P11/INT1"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#1   : P00/AIN0"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Comment"}));
  // The BIT's divider options become periods; at 8 MHz the 1/4 divider takes 0.5 us.
  auto period = f.Item({"Basic interval timer", "Period"});
  EXPECT_EQ(period->GetOptions().front(), "0.00050ms");
  // The default index 15 stands for a divider of 131072, and 131072 / 8 MHz = 16.384 ms. The
  // option texts depend on the clock, so they change with it.
  EXPECT_EQ(period->GetValue(), "16.38400ms");
}

// A pin list without RX, INT0 and INT1 shows that groups follow the pins of the package. The UART
// is switched on before Load, because afterwards there is no grid item to do it with.
TEST(Folvin02Groups, PackageWithoutRxOrIntPins) {
  DeviceFixture f(std::make_unique<CDev_Folvin02>(), "Folvin02", "SOP",
                  {"P00", "P01/INT2", "P02", "P03", "VDD", "VSS", "P10", "P11"});
  auto& d = static_cast<CDev_Folvin02&>(f.dev());
  d.uart.use = true;
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (V{"INT2"}));
  // Still saved, searched and not generated without an RX pin.
  EXPECT_NE(f.SavedText().find("UART 1 0 0 0 9615.384615 0 8 1\n"), std::string::npos);
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
}

// Types limits, malformed text and ordinary numbers into one shared grid. The rows depend on their
// order: "zz", "abc" and "nan" are expected to leave the value of the row before them in place.
TEST_F(Folvin02Test, TypedValuesAreLimited) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer1", "Trigger source"}, "EC0");  // no search writes the period back
  // The stored value is read through a function, so it is fetched after the edit and not when the
  // table is built.
  struct Case {
    std::vector<std::string_view> path;
    const char* typed;
    std::function<double()> stored;
    double expected;
  };
  auto& t = dev().timers[1];
  // The watch-dog value is cut to 8 bits and then raised to at least 1: hex 100 becomes 0 and then
  // 1, while 1FF becomes FF. The TDR is hex too, so 12345 keeps 2345. A frequency is stored as a
  // period: 250 Hz is 1000 / 250 = 4 ms, and 0 Hz is first raised to the smallest frequency. The
  // odd digits in 400000.0059604645 come from a 0.4 MHz limit held as a float.
  const Case cases[] = {
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "0", [&] { return dev().wdt.count; }, 1},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "100", [&] { return dev().wdt.count; }, 1},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF", [&] { return dev().wdt.count; }, 0xFF},
      {{"Watch-dog timer", "WDTR (8bit Hex)"}, "zz", [&] { return dev().wdt.count; }, 0xFF},
      {{"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "12345", [&] { return t.tdr; }, 0x2345},
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "-5", [&] { return t.periodMs; }, static_cast<double>(1e-8f)},
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "2.5", [&] { return t.periodMs; }, 2.5},
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "abc", [&] { return t.periodMs; }, 2.5},
      {{"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "0", [&] { return t.periodMs; }, 1000 / static_cast<double>(1e-8f)},
      {{"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "250", [&] { return t.periodMs; }, 4.0},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "150", [&] { return t.dutyPercent; }, 100.0},
      {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "-3", [&] { return t.dutyPercent; }, 0.0},
      {{"System clock", "Ext. Freq. (MHz)"}, "0.1", [&] { return dev().clkFreq; }, 400000.0059604645},
      {{"System clock", "Ext. Freq. (MHz)"}, "20", [&] { return dev().clkFreq; }, 8000000.0},
      {{"System clock", "Ext. Freq. (MHz)"}, "nan", [&] { return dev().clkFreq; }, 8000000.0},
      {{"UART interface", "Baudrate"}, "inf", [&] { return dev().uart.baud; }, 9615.384615384615},
  };
  for (const Case& c : cases) {
    CGridProperty* item = f.grid().FindProperty(c.path[0]);
    // Walks down one name at a time and stops at the first missing item, so a wrong path fails the
    // assertion below instead of dereferencing null.
    for (size_t i = 1; item && i < c.path.size(); ++i) item = item->FindSubItem(c.path[i]);
    ASSERT_NE(item, nullptr) << c.typed;
    f.Edit(item, c.typed);
    EXPECT_DOUBLE_EQ(c.stored(), c.expected) << c.path.back() << " typed " << c.typed;
  }
}

// The pins of both interfaces are selected first, so no request to select a pin function appears
// among the warnings and the lists can be compared exactly.
TEST_F(Folvin02Test, SpiAndUartShareTheirPins) {
  Select("SCK");
  Select("RX");
  Select("TX");
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  // Switching one interface on switches the other off in the device and in its grid item, with one
  // warning about the one that lost.
  f.Edit({"SPI interface", "Use or not"}, "Use");
  EXPECT_TRUE(dev().spi.use);
  EXPECT_FALSE(dev().uart.use);
  EXPECT_EQ(f.Warnings(), (V{"UART is disabled !"}));
  EXPECT_EQ(f.Item({"UART interface", "Use or not"})->GetValue(), "Not use");
  // Choosing "Use" again finds the UART already off. The empty list shows that warnings describe
  // the last edit and do not pile up.
  f.Edit({"SPI interface", "Use or not"}, "Use");
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"UART interface", "Use or not"}, "Use");
  EXPECT_FALSE(dev().spi.use);
  EXPECT_EQ(f.Warnings(), (V{"SPI is disabled !"}));
  EXPECT_EQ(f.Item({"SPI interface", "Use or not"})->GetValue(), "Not use");
}

TEST_F(Folvin02Test, PinItemsCommentAndPinChange) {
  f.Load();
  f.Edit({"I/O ports", "P1 :", "#10  : P11/INT1", "Comment"}, "door");
  // Empty text typed over an existing comment is ignored, so the earlier "door" is still expected.
  f.Edit({"I/O ports", "P1 :", "#10  : P11/INT1", "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(10)->comment, "door");
  f.Edit({"I/O ports", "P1 :", "#10  : P11/INT1", "Pin change INT."}, "Enable");
  f.Edit({"I/O ports", "P1 :", "#16  : P17/Si", "Pin change INT."}, "Enable");
  // Each port 1 pin owns the bit of its number: P11 gives 0x02 and P17 gives 0x80, together 0x82.
  EXPECT_EQ(dev().pciMask, 0x82);
  const std::string h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("PCI = 0x82;", "enable PCI port")));
  EXPECT_TRUE(HasLine(h, L("IE |= 0x08;", "enable PCI interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 3"));
  // Clears the bit of P11 and must leave that of P17, so the mask drops from 0x82 to 0x80.
  f.Edit({"I/O ports", "P1 :", "#10  : P11/INT1", "Pin change INT."}, "Disable");
  EXPECT_EQ(dev().pciMask, 0x80);
}

// ---- Searches -------------------------------------------------------------------------------------

TEST(Folvin02Search, BitDividerSplit) {
  // A period index is split into a prescaler choice and a counter step within it. Index 6 lies
  // three steps past 3, where prescaler 2 starts, so its counter is 3; index 15 lies five past 10,
  // where prescaler 0 starts, so its counter is 5. Indexes outside 0 to 17 are limited to the
  // nearest end, and the limited index is returned for storing.
  const struct {
    int period, prescaler, counter, stored;
  } cases[] = {{0, 3, 0, 0}, {3, 2, 0, 3}, {6, 2, 3, 6}, {9, 1, 2, 9}, {10, 0, 0, 10},
               {15, 0, 5, 15}, {17, 0, 7, 17}, {30, 0, 7, 17}, {-4, 3, 0, 0}};
  for (const auto& c : cases) {
    common::BitDividerSplit r = common::SplitBitDivider(c.period);
    EXPECT_EQ(r.prescalerSelect, c.prescaler) << c.period;
    EXPECT_EQ(r.counterSelect, c.counter) << c.period;
    EXPECT_EQ(r.period, c.stored) << c.period;
  }
}

// Counts are stored one less than the clocks they take. At 8 MHz, 1 ms is 8000 clocks: with
// prescaler index 4, which divides by 64, that is 125 counts and the register value 124; with
// index 0 it is 7999. The duty is kept inside the period: 100 % of 8000 gives 7998, or 99.9875 %,
// and 0 % gives 3, or 0.05 %.
TEST(Folvin02Search, TimerTable) {
  const struct {
    double fx, periodMs;
    int mode;
    double duty;
    int prescalerIndex, count;
    double achievedMs;
    int dutyCount;
    double achievedDuty;
  } cases[] = {
      // Several prescalers reach 1 ms exactly: counting up, the largest of them wins.
      {8e6, 1.0, 0, 50, 4, 124, 1.0, 0, 50},
      // Raised to the 0.0001 ms floor, then to 4 / fx.
      {8e6, 0.0, 0, 50, 0, 3, 0.0005, 0, 50},
      // Cut to 2^27 / fx.
      {8e6, 1e9, 1, 50, 7, 65535, 16777.216, 0, 50},
      // PWM counts down: the smallest exact prescaler wins.
      {8e6, 1.0, 2, 50, 0, 7999, 1.0, 3999, 50},
      {8e6, 1.0, 2, 100, 0, 7999, 1.0, 7998, 99.9875},
      {8e6, 1.0, 2, 0, 0, 7999, 1.0, 3, 0.05},
      {16e6, 3.3, 0, 50, 4, 824, 3.3, 0, 50},
      {2e6, 0.002, 2, 50, 0, 3, 0.002, 3, 100},  // N = 4: no duty candidate, 100 %
  };
  for (const auto& c : cases) {
    common::TriggerSourceTimer t;
    t.mode = c.mode;
    t.periodMs = c.periodMs;
    t.dutyPercent = c.duty;
    // Works in place: the requested period and duty are overwritten with what the hardware can
    // reach, which is what the checks below read.
    common::FitTriggerSourceTimer(t, c.fx, folvin::kTimerPart);
    SCOPED_TRACE(Fmt("%g Hz %g ms mode %d", c.fx, c.periodMs, c.mode));
    EXPECT_EQ(t.prescalerIndex, c.prescalerIndex);
    EXPECT_EQ(t.count, c.count);
    // The tolerance grows with the period, because the table runs from 0.0005 ms to more than 16
    // seconds.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs);
    // Duty results have a meaning in PWM mode alone; the duty columns of the other rows are not
    // compared.
    if (c.mode == 2) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
      EXPECT_NEAR(t.dutyPercent, c.achievedDuty, 1e-9);
    }
  }
}

// With an external source the period cannot be turned into a count, so the typed TDR is used and
// the period is left for later.
TEST(Folvin02Search, ExternalCountsKeepThePeriodAndTakeTheTdr) {
  common::TriggerSourceTimer t;
  t.mode = 1;
  t.triggerSource = 5;  // INT2 as capture input
  t.periodMs = 3.0;
  t.tdr = 0x1234;
  common::FitTriggerSourceTimer(t, 8e6, folvin::kTimerPart);
  EXPECT_EQ(t.triggerSource, 5);
  EXPECT_EQ(t.count, 0x1234);
  EXPECT_DOUBLE_EQ(t.periodMs, 3.0);
  t.mode = 0;  // a timer offers Clock, EC0 and EC1 only
  // Source 5 is not offered to a timer and falls back to the clock. The kept 3 ms is then searched
  // again: 24000 clocks / 64 = 375 counts, stored as 374.
  common::FitTriggerSourceTimer(t, 8e6, folvin::kTimerPart);
  EXPECT_EQ(t.triggerSource, 0);
  EXPECT_EQ(t.prescalerIndex, 4);
  EXPECT_EQ(t.count, 374);
}

// Compares the quick search with one that tries everything, for both directions of preference
// between equally good prescalers. A mismatch in prescaler or count stops the test at once, with
// the clock, request and mode printed.
TEST(Folvin02Search, EightStepClockSearchMatchesTheFullSweep) {
  for (double fx : {2e6, 4e6, 8e6, 16e6}) {
    for (bool pwm : {false, true}) {
      // Growing by 37 % a step covers the range from below the shortest reachable period to beyond
      // the longest without testing every value.
      for (double ms = 0.0003; ms < 20000; ms *= 1.37) {
        // Three requests for each step: the period itself, the same nudged up by a tiny factor to
        // expose rounding at a boundary, and a whole multiple of 2048 clocks, where several
        // prescalers can be exact and the tie rule decides.
        for (double req : {ms, ms * (1 + 1e-12), 1000.0 * 2048 * (static_cast<int>(ms) + 1) / fx}) {
          auto a = common::FitClock(fx, req, common::kEightStepPrescalers, pwm, 4, 65536);
          auto b = common::FitClockBrute(fx, req, common::kEightStepPrescalers, pwm, 4, 65536);
          ASSERT_EQ(a.index, b.index) << fx << " " << req << " " << pwm;
          ASSERT_EQ(a.counts, b.counts) << fx << " " << req << " " << pwm;
        }
      }
    }
  }
}

// An asynchronous rate is clock / (16 * (value + 1)), or 8 in place of 16 at double speed; a
// synchronous one uses 2. For 9600 baud at 8 MHz, 16 * 52 and 8 * 104 both make 832, so the two
// speeds tie. At 16 MHz, 115200 baud is closer with double speed: 8 * 17 = 136 gives about 117647,
// against 111111 for 16 * 9. The synchronous value does not go below 1.
TEST(Folvin02Search, BaudTable) {
  const struct {
    double fx, baud;
    bool sync;
    int value, doubleSpeed;
    double achieved;
  } cases[] = {
      {8e6, 9600, false, 51, 0, 8e6 / 832},  // the double-speed 103 ties and comes first
      {8e6, 1e6, false, 0, 1, 1e6},
      {8e6, 1, false, 255, 0, 8e6 / 4096},
      {8e6, 10e6, true, 1, 0, 2e6},
      {8e6, 1, true, 255, 0, 8e6 / 512},
      {16e6, 115200, false, 16, 1, 16e6 * 2 / 272},
  };
  for (const auto& c : cases) {
    common::UctrlUart u;
    u.sync = c.sync;
    u.baud = c.baud;
    // Starts with double speed on, so the rows that expect 0 also show that the search clears a
    // setting left from before.
    u.doubleSpeed = 1;
    u.Fit(c.fx);
    SCOPED_TRACE(Fmt("%g Hz %g baud sync %d", c.fx, c.baud, c.sync));
    EXPECT_EQ(u.baudValue, c.value);
    EXPECT_EQ(u.doubleSpeed, c.doubleSpeed);
    EXPECT_DOUBLE_EQ(u.baud, c.achieved);
  }
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Folvin02Test, DefaultsWritePortsAndClockOnly) {
  f.Load();
  V main = f.Body("void main()", SECTION_MAIN);
  // Protects the iterator range below; the first body line is skipped and the next three are
  // compared.
  ASSERT_GE(main.size(), 4u);
  EXPECT_EQ(V(main.begin() + 1, main.begin() + 4),
            (V{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock"),
               L("sei();", "enable INT.")}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("internal RC clock (8.000000MHz)"), C("You have to care SCCR register."),
               C("  bit7     : 1=WDTRCON"), C("  bit6,5,2 : N.C., fixed to 0"), C("  bit4~3   : OSC noise filter"),
               C("  bit1~0   : system clock selector"), L("SCCR = 0x01;", "set clock")}));
  V port = f.Body("void port_init()");
  ASSERT_GE(port.size(), 28u);
  EXPECT_EQ(port[0], C("initialize ports"));
  // The comments of the single-name pins P32..P37 come first.
  EXPECT_EQ(port[1], C(" 27 : P32      out "));
  auto p0 = std::find(port.begin(), port.end(), L("P0IO = 0xFF;", "direction"));
  // One heading and the six comments for P32 to P37 fill positions 0 to 6, so port 0 starts at 7.
  ASSERT_EQ(p0 - port.begin(), 7);
  EXPECT_EQ(V(p0, p0 + 6),
            (V{L("P0IO = 0xFF;", "direction"), L("P0PU = 0x00;", "pullup"), L("P0OD = 0x00;", "open drain"),
               L("P0DB = 0x00;", "debounce"), L("P0   = 0x00;", "port initial value"), ""}));
  EXPECT_EQ(V(port.end() - 3, port.end()),
            (V{C("Set port function"), L("PSR2 = 0x00;", "AIN7 ~ AIN0"), L("PSR3 = 0x00;", "AIN14 ~ AIN8")}));
  EXPECT_TRUE(HasLine("void port_init()", L("P3   = 0x00;", "port initial value")));
}

// Pin settings become bits at the pin's place in its port. Pin 2 is P01, so input direction clears
// bit 1 and 0xFF becomes 0xFD; pin 25 clears bit 0 of port 3. The analog registers split at
// channel 8: AIN1 is bit 1 of PSR2, and AIN14 is bit 14 - 8 = 6 of PSR3, or 0x40.
TEST_F(Folvin02Test, PortMasksAndAnalogSelection) {
  dev().GetPin(2)->direction = 0;
  dev().GetPin(2)->pullUp = 1;
  dev().GetPin(10)->openDrain = 1;
  dev().GetPin(10)->debounce = 1;
  Select("AIN1");
  Select("AIN14");
  dev().GetPin(25)->direction = 0;
  f.Load();
  const std::string h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P0IO = 0xFD;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P0PU = 0x02;", "pullup")));
  EXPECT_TRUE(HasLine(h, L("P1OD = 0x02;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P1DB = 0x02;", "debounce")));
  EXPECT_TRUE(HasLine(h, L("P3IO = 0xFE;", "direction")));
  EXPECT_TRUE(HasLine(h, L("PSR2 = 0x02;", "AIN7 ~ AIN0")));
  EXPECT_TRUE(HasLine(h, L("PSR3 = 0x40;", "AIN14 ~ AIN8")));
}

TEST_F(Folvin02Test, BodRegisterCases) {
  // The first row leaves everything at its default effect, so no function is written although
  // interrupt, STOP and level are set. In the second, disabling LVR alone is enough for the
  // function, and the interrupt flag has no effect while the detector is off.
  const struct {
    bool lvrDisable, enable, interrupt, inStop;
    int level;
    const char* line;  // nullptr: no BOD_init
    bool irq;
  } cases[] = {
      {false, false, true, true, 3, nullptr, false},
      {true, false, true, true, 3, "BODR = 0x80;", false},
      {false, true, false, false, 0, "BODR = 0x01;", false},
      {false, true, true, true, 5, "BODR = 0x4E;", true},
      {true, true, false, true, 2, "BODR = 0x8B;", false},
  };
  f.Load();
  for (const auto& c : cases) {
    dev().lvrDisable = c.lvrDisable;
    dev().bodEnable = c.enable;
    dev().bodInterrupt = c.interrupt;
    dev().bodInStop = c.inStop;
    dev().bodLevel = c.level;
    // The fields were changed behind the grid, so the code has to be generated again before each
    // comparison.
    f.Refresh();
    SCOPED_TRACE(c.line ? c.line : "none");
    if (!c.line) {
      EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void BOD_init()"));
      continue;
    }
    V expected{C("initialize BOD (Brown out detector)"), L(c.line, "Set BODR")};
    if (c.irq) expected.push_back(L("IE2 |= 0x04;", "Enable BOD interrupt"));
    EXPECT_EQ(f.Body("void BOD_init()"), expected);
    // Checks both ways: the last row follows one with the interrupt on, so the routine has to
    // disappear again.
    EXPECT_EQ(HasRoutine("void INT_BOD() interrupt 14"), c.irq);
  }
}

// INT1 owns bit 1 in each of the external interrupt registers, which is why 0x02 repeats. A
// falling edge sets its bits for edge and polarity and leaves the one for both polarities clear.
TEST_F(Folvin02Test, ExternalInterruptFallingEdge) {
  Select("INT1");
  f.Load();
  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT1", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT1", "Detection"}, "edge FALLING");
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (V{C("initialize external interrupt"), L("EIEDGE = 0x02;", "level / edge"),
               L("EIPOLA = 0x02;", "polarity"), L("EIBOTH = 0x00;", "both polarity"),
               L("EIFLAG = 0x00;", "clear all flags"), L("IE |= 0x02;", "INT. 2,1,0"),
               L("EIENAB = 0x02;", "enable INT pin")}));
  EXPECT_TRUE(HasRoutine("void INT_Ext1() interrupt 1"));
  EXPECT_TRUE(f.Warnings().empty());
  // INT2 was not selected as a pin function, so using it adds a warning, while its bit 2 (0x04) is
  // still generated.
  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "level BOTH");
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIBOTH = 0x04;", "both polarity")));
  EXPECT_EQ(f.Warnings(), (V{"Ext. interrupt : Select pin function as INT2"}));
}

// Only SCK is selected beforehand; enabling the SS pin later therefore asks for SS and for nothing
// else.
TEST_F(Folvin02Test, SpiControlAndInterrupt) {
  Select("SCK");
  f.Load();
  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Mode"}, "Master");
  f.Edit({"SPI interface", "Bit order"}, "MSB first");
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR = 0xA4;", "setting")));
  EXPECT_TRUE(f.Item({"SPI interface", "Speed"})->IsVisible());
  f.Edit({"SPI interface", "Interrupt"}, "Enable");
  f.Edit({"SPI interface", "SS pin"}, "Enable");
  f.Edit({"SPI interface", "Speed"}, "fx/128");
  f.Edit({"SPI interface", "Leading/Trailing edge"}, "Setup(F), Sample(R)");
  EXPECT_EQ(f.Body("void SPI_init()"),
            (V{C("initialize SPI interface"), L("SPICR = 0xBB;", "setting"), L("SPISR = 0x04;", "pin enable"),
               L("IE |= 0x10;", "Enable SPI interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_SPI() interrupt 4"));
  EXPECT_EQ(f.Warnings(), (V{"SPI : Select pin function as SS"}));
  // Slave mode drops the master bit 0x20 and the speed bits 0x03, so 0xBB becomes 0x98. The speed
  // item is hidden, as a slave takes its clock from outside.
  f.Edit({"SPI interface", "Mode"}, "Slave");
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR = 0x98;", "setting")));
  EXPECT_FALSE(f.Item({"SPI interface", "Speed"})->IsVisible());
}

TEST(Folvin02Spi, ControlValueTable) {
  // The speed choices do not map to bits in order: 0, 2, 3 and 4 end in 4, 5, 1 and 6. A slave
  // ignores the speed, so choice 3 adds nothing to 0xC0, and the out-of-range 9 adds no speed bits
  // to 0xA0.
  const struct {
    bool msb;
    int edge;
    bool master;
    int speed, value;
  } cases[] = {{true, 0, true, 0, 0xA4},  {false, 0, false, 3, 0xC0}, {false, 1, true, 1, 0xE8},
               {true, 3, true, 6, 0xBB},  {true, 2, true, 5, 0xB2},   {true, 0, true, 9, 0xA0},
               {true, 0, true, 2, 0xA5},  {true, 0, true, 3, 0xA1},   {true, 0, true, 4, 0xA6}};
  for (const auto& c : cases)
    EXPECT_EQ(common::SpiControlValue(c.msb, c.edge, c.master, c.speed), c.value) << c.speed;
}

TEST_F(Folvin02Test, TimerModesLinesAndInterrupts) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Interrupt"}, "Enable");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM polarity"}, "High first");
  // Timer0 at 1 ms counts to 124 = 0x7C. The PWM period is 7999 = 0x1F3F and its 50 % duty 3999 =
  // 0x0F9F, each split into a low and a high byte. Interrupt enables follow the setup of both
  // timers, and the clear and start lines come last, so nothing runs before it is configured.
  EXPECT_EQ(f.Body("void Timer_init()"),
            (V{C("initialize Timer"), C("Set Timer0"), L("T0CR = 0x90;", "set mode"),
               L("T0CR1 = 0x00;", "set input / output"), L("T0DRL = 0x7C;", "set count LOW"),
               L("T0DRH = 0x00;", "set count HIGH"), "", C("Set PWM2"), L("T2CR = 0x40;", "set mode"),
               L("T2CR1 = 0x03;", "set input / output"), L("PWM2PRL = 0x3F;", "set period LOW"),
               L("PWM2PRH = 0x1F;", "set period HIGH"), L("PWM2DRL = 0x9F;", "set duty LOW"),
               L("PWM2DRH = 0x0F;", "set dury HIGH"), "", L("IE1 |= 0x08;", "Enable INT. (Timer/Capture/PWM2)"),
               "", L("T0CR |= 0x03;", "clear 0"), L("T0CR |= 0x80;", "start 0"), L("T2CR |= 0x03;", "clear 2"),
               L("T2CR |= 0x80;", "start 2")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer2() interrupt 9"));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "Frequency (Hz)"})->GetValue(), "1000.000000");
  // PWM runs from the clock, so its source cannot be changed; duty is hidden for the plain timer.
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer2", "Trigger source"})->IsEnabled());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"})->IsVisible());
}

// Leaving capture must repair the trigger source and repeat the search within the same edit,
// without waiting for another refresh.
TEST_F(Folvin02Test, CaptureInputThenTimerUsesTheClockAtOnce) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Trigger source"}, "INT2");
  f.Edit({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"}, "1234");
  EXPECT_EQ(dev().timers[0].triggerSource, 5);
  EXPECT_TRUE(HasLine("void Timer_init()", L("T0CR = 0x20;", "set mode")));
  EXPECT_TRUE(HasLine("void Timer_init()", L("T0CR1 = 0x24;", "set input / output")));
  EXPECT_TRUE(HasLine("void Timer_init()", L("T0DRH = 0x12;", "set count HIGH")));
  EXPECT_EQ(f.Warnings(), (V{"Capture0 : Select pin function as INT2"}));
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  // Capture offers six sources, among them the INT pins; a timer has three, so index 5 would point
  // past its list.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "Trigger source"})->GetOptionCount(), 6);
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Timer");
  EXPECT_EQ(dev().timers[0].triggerSource, 0);
  EXPECT_EQ(f.Body("void Timer_init()")[2], L("T0CR = 0x90;", "set mode"));
  // The 1 ms period survived the external capture and gives 0x7C again, in place of the typed
  // 1234.
  EXPECT_TRUE(HasLine("void Timer_init()", L("T0DRL = 0x7C;", "set count LOW")));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer0", "Trigger source"})->GetOptions(), (V{"Clock", "EC0", "EC1"}));
  EXPECT_TRUE(f.Warnings().empty());
  f.Edit({"Timer/Capture/PWM", "Timer0", "Trigger source"}, "EC1");
  EXPECT_TRUE(HasLine("void Timer_init()", L("T0CR1 = 0x0C;", "set input / output")));
  EXPECT_EQ(f.Warnings(), (V{"Timer0 : Select pin function as EC1"}));
}

TEST_F(Folvin02Test, UartAsynchronous8N1) {
  Select("RX");
  Select("TX");
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  // The typed default of 9600 is replaced by the reachable 8000000 / 832, which the comment rounds
  // to 9615; the divider value 51 appears as 0x33.
  EXPECT_EQ(f.Body("void UART_init()"),
            (V{C("initialize UART interface"), C("UART : ASync. 9615bps N 8 1"), L("UCTRL2 = 0x02;", "activate UART"),
               L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity"), L("UCTRL2 |= 0x0C;", "interrupt, speed"),
               L("//UCTRL2 |= 0x10;", "enable line when you want to use wake up in STOP mode"),
               L("UCTRL3 = 0x00;", "stop bit"), L("UBAUD = 0x33;", "baud rate")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (V{"\tunsigned char dat;", "\t", L("while(!(USTAT & 0x20));", "wait"), L("dat = UDATA;", "read"),
               "\treturn\tdat;"}));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (V{L("while(!(USTAT & 0x80));", "wait"), L("UDATA = dat;", "write")}));
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
  EXPECT_TRUE(f.Warnings().empty());

  f.Edit({"UART interface", "Baudrate"}, "1000000");
  // One million baud needs double speed with divider value 0, since 8000000 / 8 is exact. That
  // sets bit 0, turning 0x0C into 0x0D.
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL2 |= 0x0D;", "interrupt, speed")));
  // The synchronous divider has no double speed.
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL2 |= 0x0C;", "interrupt, speed")));
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL1 = 0x46;", "Async/Sync, bit count, parity")));
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  f.Edit({"UART interface", "Parity"}, "Odd");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Stop bit count"}, "2");
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL1 = 0x7E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL2 |= 0xEC;", "interrupt, speed")));
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL3 = 0x04;", "stop bit")));
  // Written as a commented-out line for the user to enable; the 8-bit body compared above does not
  // contain it.
  EXPECT_TRUE(HasLine("void UART_init()", L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE |= 0x20;", "enable UART Rx interrupt")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE1 |= 0x01;", "enable UART Tx interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_UART_Rx() interrupt 5"));
  EXPECT_TRUE(HasRoutine("void INT_UART_Tx() interrupt 6"));
}

TEST_F(Folvin02Test, AdcBitAndWatchdog) {
  Select("AVref");
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"A/D convertor", "External trigger"}, "Timer1 interrupt");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/32");
  EXPECT_EQ(f.Body("void ADC_init()"),
            (V{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
               L("ADCM1 = 0xD3;", "trigger source, alignment, frequency"), L("IE1 |= 0x20;", "enable ADC interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 11"));
  // Default alignment leaves the 12-bit result in the upper bits, so reading shifts it down by
  // four.
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (V{C("start A/D convertor"), L("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
               L("ADCM |= 0x40;", "start ADC")}));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Trigger"}, "fWDTRC");
  // The divider index is still 15, but the source has changed: 131072 clocks in 2048 ms correspond
  // to 64 kHz.
  EXPECT_EQ(f.Item({"Basic interval timer", "Period"})->GetValue(), "2048.00000ms");
  // The watch-dog oscillator is switched on through bit 7 of SCCR before BCCR selects it as the
  // source.
  EXPECT_EQ(f.Body("void BIT_init()"),
            (V{C("initialize Basic interval timer"), C("Trigger source : fWDTRC"), C("Period : 2048.00000ms"),
               L("SCCR |= 0x80;", "WDTRC ON"), L("BCCR = 0x15;", "setting"),
               L("IE2 |= 0x02;", "Enable BIT interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 13"));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Trigger"}, "BIT clock");
  // The period is 0x01 because building the grid raised the count from its default 0. The routine
  // clears the timer through the generated helper, and the interrupt is enabled last.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (V{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"), L("WDTMR = 0x90;", "setting"),
               "\tWDT_clear();", L("IE2 |= 0x01;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (V{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  // A watch-dog that resets the chip does not raise an interrupt, so its enable line has to go.
  EXPECT_FALSE(HasLine("void WDT_init()", L("IE2 |= 0x01;", "Enable WDT interrupt")));
  dev().InitDefaults();  // a fresh object: no routine left from the interrupt setting
  dev().wdt.use = dev().wdt.reset = true;
  f.Refresh();
  EXPECT_FALSE(HasRoutine("void INT_WDT() interrupt 12"));
}

TEST_F(Folvin01Test, SmallerPartWithoutPort3AndTimer3) {
  // Both records carry settings of the larger part. The odd period 0.333333 would be rounded to a
  // reachable one by a search, so finding it unchanged in the saved text proves that none ran for
  // this timer.
  WriteWorkFile("ADC 1 0 0 7 0\nTMR3 1 1 0 0 0.333333 0 0 50.000000\n");
  f.Load();
  EXPECT_FALSE(dev().IsFolvin02());
  EXPECT_EQ(dev().adc.trigger, 0);  // Timer3's trigger: the part has none
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptionCount(), 7);
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetValue(), "Not use");
  EXPECT_EQ(Names(f.grid().FindProperty("Timer/Capture/PWM")), (V{"Timer0", "Timer1", "Timer2"}));
  // The vector table keeps its Timer3 entry on this variant too, although the timer has no grid
  // group.
  EXPECT_STREQ(dev().vectors[10].routineName, "INT_Timer3()");
  EXPECT_FALSE(HasLine("void port_init()", L("P3IO = 0xFF;", "direction")));
  EXPECT_TRUE(HasLine("void port_init()", L("P2   = 0x00;", "port initial value")));
  // Timer3 is neither searched nor generated; its record passes through unchanged.
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void Timer_init()"));
  EXPECT_NE(f.SavedText().find("TMR3 1 1 0 0 0.333333 0 0 50.000000\n"), std::string::npos);
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  // Using Timer2 brings the timer function back; Timer3 is marked as used in its record and must
  // still not be started.
  EXPECT_TRUE(HasLine("void Timer_init()", L("T2CR |= 0x80;", "start 2")));
  EXPECT_FALSE(HasLine("void Timer_init()", L("T3CR |= 0x80;", "start 3")));
}

// Requests that cannot be met exactly are replaced by reachable values, and searching from those
// must give them again. At 8 MHz, 333 Hz is about 24024.02 clocks, and 777777 baud in synchronous
// mode becomes 8000000 / 10 = 800000. Any drift would show as a changed text after the refresh or
// the reopening.
TEST_F(Folvin02Test, RefreshTwiceAndReopenChangeNothing) {
  Select("RX");
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "33.3");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "7.77");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Frequency (Hz)"}, "333");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "1000000");
  f.Edit({"UART interface", "Operation"}, "Sync. UART");
  f.Edit({"UART interface", "Baudrate"}, "777777");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  // The choice is taken from the live list because its texts are periods worked out from the
  // clock.
  f.Edit({"Basic interval timer", "Period"}, f.Item({"Basic interval timer", "Period"})->GetOptions()[4]);
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  dev().InitDefaults();  // reopened in a new object
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
