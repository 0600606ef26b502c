/*
 * Checks the Rusko01 device model from its saved records through the property grid to the
 * generated C source. A fixture owns one device; tests set fields on the model, edit grid items or
 * write a work file, then load or refresh, which runs the searches and rebuilds the text they
 * inspect. Values typed in are replaced by what the hardware can reach, so most expected numbers
 * are results of a search at 8 MHz and not the requested ones. Changes made straight on the model
 * reach the generated text only after a refresh or a direct call to generate.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/early/Rusko01.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds an expected statement line: tab, the statement padded to 16 columns, tab, comment. "P0IO
// = 0x7F;" has 12 characters and gets four spaces; a longer statement is not cut.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
// The same for a line that holds nothing but a comment.
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

// Each test gets a fresh device with the full pin list, so changes to the model do not carry over
// from one test to the next.
class Rusko01Test : public ::testing::Test {
 protected:
  Rusko01Test() : f(std::make_unique<CDev_Rusko01>(), "Rusko01", "LQFP", Rusko01TestPins()) {}
  // The unchecked cast holds because the constructor above puts a CDev_Rusko01 into the fixture.
  CDev_Rusko01& dev() { return static_cast<CDev_Rusko01&>(f.dev()); }
  // Opening the stream truncates the file, so each call replaces the earlier records. The
  // temporary is closed at the end of the statement, before a following load reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Puts the named function on the pin that offers it. It changes the model alone, so callers
  // refresh afterwards. A failed ASSERT leaves this helper, not the calling test.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Counts up to the index of the name in the pin's function list. The loop has no upper bound
    // and relies on the pin found above offering exactly this name.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Compares whole lines, padding and tabs included, within the body of one generated function. A
  // function that was not generated has an empty body and gives false.
  bool HasLine(const char* header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  // The warning text must match in full, not as a part of a longer one.
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  CGridProperty* Timer(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// ---- Model and records -------------------------------------------------------------------

TEST_F(Rusko01Test, ClockFeaturesAndVectors) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 8e6);
  dev().clockDivider = 3;
  // Index 3 divides by 8: 8 MHz becomes 1 MHz.
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1e6);
  // Port 0 has no open drain. The lower-case "p07" is expected to have it, which pins down that
  // the port name is compared with its case.
  struct Pin {
    const char* name;
    bool openDrain;
  } pins[] = {{"P07", false}, {"P10", true}, {"p07", true}};
  for (const Pin& p : pins) {
    dev().SetPinNames(1, p.name);
    EXPECT_EQ(dev().PinHasFeature(1, PIN_OPEN_DRAIN), p.openDrain) << p.name;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_PULLUP));
    EXPECT_FALSE(dev().PinHasFeature(1, PIN_DEBOUNCE));
  }
  // The position in this table is the interrupt number: entry 5 is the routine generated as
  // "interrupt 5" in the port test.
  ASSERT_EQ(dev().vectors.size(), 24u);
  EXPECT_STREQ(dev().vectors[0].routineName, "");
  EXPECT_STREQ(dev().vectors[5].routineName, "INT_PCI0()");
  EXPECT_STREQ(dev().vectors[9].routineName, "INT_USART_Rx()");
  EXPECT_STREQ(dev().vectors[13].routineName, "INT_Timer0()");
  EXPECT_STREQ(dev().vectors[18].routineName, "INT_Remocon()");
  EXPECT_STREQ(dev().vectors[21].routineName, "INT_WDT()");
  EXPECT_STREQ(dev().vectors[23].routineName, "INT_EEPROM()");
}

// Before the first refresh the file holds the defaults as set; afterwards it holds what the
// searches reached, so the carrier goes from 38000 Hz to 8 MHz / 211 = 37914.69 Hz.
TEST_F(Rusko01Test, SavedFileBeforeAndAfterTheFirstRefresh) {
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("REM 0 0 0 38000.000000 33.299999\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("CLK 0 8000000.000000\n"), std::string::npos);
  f.Load();
  saved = f.SavedText();
  std::string device = "BIT 0 0 0.004000\n";
  for (int n = 0; n < 4; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "KEY 0 0\nREM 0 0 0 37914.691943 33.175355\n";
  // Timer1's longest 8-bit period on the clock is 16 x 256 counts.
  device += "TMR0 0 0 0 0 0 1.000000 0 0 50.000000\nTMR1 0 0 0 0 0 0.512000 0 0 50.000000\n";
  device += "TMR2 0 0 1 0 0 1.000000 0 0 50.000000\nTMR3 0 0 1 0 0 1.000000 0 0 50.000000\n";
  // The baud rate is 8 MHz / (16 x 52) = 9615.38, the nearest to 9600.
  device += "UART 0 0 0 0 9615.384615 0 8 1\nWDT 0 0 1\nPCI 0\n";
  for (int x = 0; x < 6; ++x) device += Fmt("BPC%d 0\n", x);
  // Without this check a shorter text would make the unsigned subtraction below wrap, and substr
  // would throw instead of the test failing.
  ASSERT_GE(saved.size(), device.size());
  // The device's own records close the file in exactly this order; the clock record is the
  // exception and stands before the port records.
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  EXPECT_LT(saved.find("CLK 0 8000000.000000"), saved.find("PORT001"));
}

TEST_F(Rusko01Test, RecordsReadAndMadeSafe) {
  // Mixes valid records with repeated ones, a lower-case key, indices past the last unit (BPC6,
  // EXTINT4) and fields out of range. Loading still succeeds, and each bad field falls back or is
  // limited on its own.
  WriteWorkFile(
      "CLK 7 4000000.0\n"
      "KEY 1 3\nKEY 0 5\n"
      "TMR1 1 0 0 0 0 2.0 0 0 50.0\nTMR1 1 1 0 1 2 3.0 12345 1 150.0\nTMR0 1 0 0 0 2 1.0 0 0 50.0\n"
      "bpc3 255\nBPC6 1\nEXTINT4 1 1 1\nEXTINT1 1 0 7\n"
      "REM 1 1 9 36000.0 -5.0\n"
      "UART 1 0 0 0 1200.0 3 10 0\n"
      "WDT 1 0 256\nPCI 300\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clockDivider, 0);  // outside 0..3: 1/1, what the clock count takes it for
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 4e6);
  EXPECT_TRUE(dev().keyInterrupt);   // the first KEY line
  EXPECT_EQ(dev().keyTriggerHigh, 3);
  EXPECT_EQ(dev().tmr[1].function, 2);  // the last TMR1 line
  EXPECT_EQ(dev().tmr[1].captureCount, 12345);
  EXPECT_DOUBLE_EQ(dev().tmr[1].dutyPercent[0], 100.0);
  EXPECT_EQ(dev().tmr[0].function, 0);  // Timer0 has no PWM
  EXPECT_EQ(dev().bpc[3], 255);
  // The record for EXTINT4 must not land in another slot; INT0 has no record and stays off.
  EXPECT_FALSE(dev().extInt[0].use);
  // Detection 7 is outside its range and becomes 0, while the rest of the record is still read.
  EXPECT_EQ(dev().extInt[1].detection, 0);
  EXPECT_EQ(dev().rem.dataCounterInput, 0);
  EXPECT_DOUBLE_EQ(dev().rem.carrierDuty, 0.0);
  EXPECT_EQ(dev().uart.parity, 0);
  EXPECT_EQ(dev().uart.dataBits, 8);
  EXPECT_EQ(dev().uart.stopBits, 1);
  // 256 does not fit the 8-bit count and ends at 1, the same result as typing 0x100 in the grid.
  EXPECT_EQ(dev().wdt.wdtCount, 1);
  // The mask keeps its low byte: 300 is 0x12C, so 0x2C remains.
  EXPECT_EQ(dev().pciMask, 300 & 0xFF);
  // The clock record with divider 2.
  WriteWorkFile("CLK 2 4000000.0\n");
  // Loads again into the same device, so the new divider has to replace the 0 left by the first
  // load: 4 MHz / 4 = 1 MHz.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1e6);
}

TEST_F(Rusko01Test, SaveLoadSaveRoundTrip) {
  f.Load();
  auto& d = dev();
  d.clockDivider = 1;
  d.bitUse = true;
  d.bitPeriodMs = 3;
  // Sets the first and last of the 16 key bits, so a mask cut to one byte would show up.
  d.keyTriggerHigh = 0x8001;
  d.rem.use = true;
  d.rem.carrierFreq = 40000;
  d.rem.carrierDuty = 25;
  d.tmr[3].use = true;
  d.tmr[3].function = 2;
  d.tmr[3].dutyPercent[0] = 10;
  d.uart.use = d.uart.sync = true;
  d.bpc[5] = 0x42;
  // Rounds the requested values to reachable ones before saving. Without it the second device
  // would round them on load and its file would differ from the first.
  f.Refresh();
  const std::string first = f.SavedText();
  DeviceFixture g(std::make_unique<CDev_Rusko01>(), "Rusko01", "LQFP", Rusko01TestPins());
  // The file has to be in place before Load, which reads it and refreshes.
  std::ofstream(g.workFile()) << first;
  g.Load();
  EXPECT_EQ(g.SavedText(), first);
  // Equal records alone would miss a setting that is saved but not applied, so the generated text
  // is compared too.
  EXPECT_EQ(g.AllText(), f.AllText());
}

// ---- Groups, edits and refresh -------------------------------------------------------------

TEST_F(Rusko01Test, GroupsAndItems) {
  // These are set before Load so that the grid is built from them. Bit 2 of port 1 is P12, which
  // is why P12 and P13 show different BPC values below.
  dev().bpc[1] = 0x04;
  dev().tmr[0].bit16 = true;
  dev().tmr[0].captureCount = 0x1234;
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "Basic interval timer", "Ext. interrupt",
                                              "Key scan", "REMOCON", "Timer/Capture/PWM", "UART interface",
                                              "Watch-dog timer"}));
  // A missing group gives an empty list, so the comparison fails with a readable message instead
  // of following a null pointer.
  auto names = [](CGridProperty* g) {
    std::vector<std::string> v;
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
    return v;
  };
  EXPECT_EQ(names(f.Item({"System clock"})),
            (std::vector<std::string>{"Ext. Freq. (MHz)", "Divider", "Sys. Freq. (MHz)"}));
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "8.000000");
  EXPECT_FALSE(f.Item({"System clock", "Sys. Freq. (MHz)"})->IsAllowEdit());
  // P05: BPC and pin change, no open drain; P53: BPC only; no debounce anywhere.
  EXPECT_EQ(names(f.Item({"I/O ports", "P0 :", "#6   : P05/T0"})),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "BPC", "Pin change INT.", "Comment"}));
  EXPECT_EQ(names(f.Item({"I/O ports", "P5 :", "#44  : P53"})),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "Open drain", "BPC", "Comment"}));
  EXPECT_EQ(f.Item({"I/O ports", "P1 :", "#11  : P12/KS2", "BPC"})->GetValue(), "Input & Pullup-R");
  EXPECT_EQ(f.Item({"I/O ports", "P1 :", "#12  : P13/KS3", "BPC"})->GetValue(), "Keep prev. status");
  // One item comes first, then one trigger for each of KS0 to KS15, so KS15 is at index 16.
  EXPECT_EQ(names(f.Item({"Key scan"})).size(), 17u);
  EXPECT_EQ(names(f.Item({"Key scan"}))[16], "KS15 trigger");
  EXPECT_EQ(names(f.Item({"REMOCON"})), (std::vector<std::string>{"Use or not", "Interrupt", "Carrier (kHz)",
                                                                   "Carrier H duty (%)", "Data counter input"}));
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "input source", "Period (ms)",
                                      "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer3"})).back(), "PWM duty (%)");
  // The two-byte value is shown in full because Timer0 was put into 16-bit mode before loading.
  EXPECT_EQ(Timer(0, "TDR (CDR)")->GetValue(), "0x1234");
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
}

TEST(Rusko01Groups, ExtInterruptGroupStaysWithoutPins) {
  std::vector<std::string> pins = Rusko01TestPins();
  // Pins 1 to 4 lose their second names, so no pin offers an external interrupt input. The group
  // must remain, with nothing in it.
  for (int i = 0; i < 4; ++i) pins[static_cast<size_t>(i)] = Fmt("P0%d", i);
  DeviceFixture f(std::make_unique<CDev_Rusko01>(), "Rusko01", "LQFP", pins);
  f.Load();
  ASSERT_NE(f.grid().FindProperty("Ext. interrupt"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("Ext. interrupt")->GetSubItemsCount(), 0);
}

TEST_F(Rusko01Test, EditsAndItemStates) {
  f.Load();
  // The external clock is held to 1 to 10 MHz, and the item shows the limited value, not the typed
  // one.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "12");
  EXPECT_DOUBLE_EQ(dev().extClockHz, 1e7);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "10.000000");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  EXPECT_DOUBLE_EQ(dev().extClockHz, 1e6);
  f.Edit({"System clock", "Divider"}, "1/4");
  EXPECT_EQ(f.Item({"System clock", "Sys. Freq. (MHz)"})->GetValue(), "0.250000");
  // The low byte is taken first and a zero is then raised to 1: 0x100 gives 1 and 0x1FF gives 255.
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100");
  EXPECT_EQ(dev().wdt.wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x1FF");
  EXPECT_EQ(dev().wdt.wdtCount, 255);
  // Each pin owns the bit of its number within the port, so P53 sets 1 << 3 = 0x08.
  f.Edit({"I/O ports", "P5 :", "#44  : P53", "BPC"}, "Input & Pullup-R");
  EXPECT_EQ(dev().bpc[5], 0x08);
  f.Edit({"I/O ports", "P0 :", "#1   : P00/INT0", "Pin change INT."}, "Enable");
  EXPECT_EQ(dev().pciMask, 0x01);
  f.Edit({"Key scan", "KS12 trigger"}, "High");
  EXPECT_EQ(dev().keyTriggerHigh, 0x1000);
  // A trigger item is visible only while its pin has the KS function selected. The edit of KS12
  // above reaches the model all the same.
  EXPECT_FALSE(f.Item({"Key scan", "KS5 trigger"})->IsVisible());
  Select("KS5");
  f.Refresh();
  EXPECT_TRUE(f.Item({"Key scan", "KS5 trigger"})->IsVisible());
  f.Edit({"REMOCON", "Carrier H duty (%)"}, "150");
  // 100 %: the nearest high count below the whole period.
  EXPECT_EQ(dev().rem.carrierLowCount, 1);
  EXPECT_DOUBLE_EQ(dev().rem.carrierDuty,
                   100.0 * dev().rem.carrierHighCount / (dev().rem.carrierHighCount + dev().rem.carrierLowCount));

  // PWM runs from the clock alone: choosing it drops the counter input and locks the source item,
  // and returning to Timer unlocks it.
  f.Edit(Timer(1, "input source"), "Timer0 input");
  f.Edit(Timer(1, "Function"), "PWM");
  EXPECT_FALSE(dev().tmr[1].externalInput);
  EXPECT_EQ(Timer(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(Timer(1, "input source")->IsEnabled());
  EXPECT_TRUE(Timer(1, "PWM duty (%)")->IsVisible());
  f.Edit(Timer(1, "Function"), "Timer");
  EXPECT_TRUE(Timer(1, "input source")->IsEnabled());
  EXPECT_FALSE(Timer(1, "PWM duty (%)")->IsVisible());

  // Switched on directly so that the change to 16 bits has something to clear. A 16-bit Timer0
  // takes over Timer1's registers, so Timer1 cannot stay in use.
  dev().tmr[1].use = true;
  f.Edit(Timer(0, "Use or not"), "Use");
  f.Edit(Timer(0, "bit count"), "16bit");
  EXPECT_FALSE(dev().tmr[1].use);
  EXPECT_EQ(Timer(1, "Use or not")->GetValue(), "Not use");
  EXPECT_FALSE(Timer(1, "Function")->IsEnabled());
  EXPECT_NE(f.SavedText().find("TMR1 0 "), std::string::npos);
  // Zero asks for an endless period and gets the longest one: 256 x 65536 = 16777216 counts, about
  // 67.1 s at 250 kHz.
  f.Edit(Timer(2, "Frequency (Hz)"), "0");
  EXPECT_DOUBLE_EQ(dev().tmr[2].periodMs, 16777216.0 / 250e3 * 1000);  // fx = 1 MHz / 4
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(Rusko01Test, SearchResults) {
  auto& d = dev();
  const double fx = 8e6;
  // Zero and 1e9 ms drive the search to both ends: the shortest period is 32 clocks, 0.004 ms, and
  // the longest has both indices at 7.
  d.bitPeriodMs = 0;
  d.BestFitBit(fx);
  EXPECT_EQ(d.bitPrescalerSelect, 0);
  EXPECT_EQ(d.bitCountSelect, 0);
  EXPECT_DOUBLE_EQ(d.bitPeriodMs, 0.004);
  d.bitPeriodMs = 1e9;
  d.BestFitBit(fx);
  EXPECT_EQ(d.bitPrescalerSelect, 7);
  EXPECT_EQ(d.bitCountSelect, 7);

  // 8 MHz / 38 kHz is 210.5, so the period takes 211 counts. The default duty of about 33.3 % of
  // that rounds to 70 high, which leaves 141 low.
  d.BestFitCarrier(fx);
  EXPECT_EQ(d.rem.carrierDivider, 0);
  EXPECT_DOUBLE_EQ(d.rem.carrierFreq, 8e6 / 211);
  EXPECT_EQ(d.rem.carrierHighCount, 70);
  EXPECT_EQ(d.rem.carrierLowCount, 141);
  EXPECT_EQ(Fmt("%.6lf", d.rem.carrierDuty), "33.175355");
  // A carrier above the clock gets a single count. It cannot be split, so it is all high and the
  // duty reads 100 %.
  d.rem.carrierFreq = 9e6;
  d.BestFitCarrier(fx);
  EXPECT_EQ(d.rem.carrierDivider, 0);
  EXPECT_EQ(d.rem.carrierHighCount, 1);
  EXPECT_EQ(d.rem.carrierLowCount, 0);
  EXPECT_DOUBLE_EQ(d.rem.carrierDuty, 100.0);

  struct Case {
    int n, function;
    bool bit16;
    double ms;
    // The expected count is the register value, one less than the number of counts: 125 counts
    // give 124.
    int select, count;
    double achieved;
  } cases[] = {
      {0, 0, false, 1.0, 3, 124, 1.0},            // 64 x 125
      {0, 0, true, 1e9, 6, 65535, 4096.0 * 65536 / 8e3},
      {1, 0, false, 0.2, 2, 99, 0.2},             // 16 x 100
      {1, 2, false, 0.1, 0, 799, 0.1},            // PWM from the largest prescaler: 1 x 800 wins
      {2, 0, true, 1.0, 5, 124, 1.0},             // 64 x 125
      {3, 2, true, 1.0, 0, 7999, 1.0},
  };
  // Plain timers settle ties on the largest prescaler and PWM on the smallest. For 1 ms, 64 x 125
  // and 1 x 8000 are both exact; Timer2 takes the first, while Timer3 as PWM takes the second,
  // which leaves more duty steps.
  for (const Case& c : cases) {
    auto& t = d.tmr[c.n];
    // Resets the timer so that a mode or input from an earlier case cannot steer this search.
    t = common::JoinedTimer{};
    t.function = c.function;
    t.bit16 = c.bit16;
    t.periodMs = c.ms;
    switch (c.n) {
      case 0: d.BestFitTimer0(fx); break;
      case 1: d.BestFitTimer1(fx); break;
      case 2: d.BestFitTimer2(fx); break;
      default: d.BestFitTimer3(fx); break;
    }
    EXPECT_EQ(t.prescalerSelect, c.select) << c.n << " " << c.ms;
    EXPECT_EQ(t.periodCount, c.count) << c.n << " " << c.ms;
    EXPECT_NEAR(t.periodMs, c.achieved, 1e-9) << c.n << " " << c.ms;
  }
  // Timer1 on Timer0's output while Timer0 counts EC0: the typed count, the period kept.
  d.tmr[0].externalInput = true;
  d.tmr[1] = common::JoinedTimer{};
  d.tmr[1].externalInput = true;
  d.tmr[1].captureCount = 0x42;
  d.tmr[1].periodMs = 7.0;
  d.BestFitTimer0(fx);
  d.BestFitTimer1(fx);
  // Selection 3 lies past Timer1's three clock prescalers (0 to 2) and stands for Timer0's output.
  // With no known input rate there is nothing to compute, so the period stays at 7.0.
  EXPECT_EQ(d.tmr[1].prescalerSelect, 3);
  EXPECT_EQ(d.tmr[1].periodCount, 0x42);
  EXPECT_DOUBLE_EQ(d.tmr[1].periodMs, 7.0);

  d.uart.baud = 9600;
  d.BestFitBaud(fx);
  EXPECT_EQ(d.uart.doubleSpeed, 0);
  // 8 MHz / (16 x 9600) is 52.08, rounded to 52; the register holds one less.
  EXPECT_EQ(d.uart.baudValue, 51);
  d.uart.sync = true;
  d.uart.baud = 5e6;
  d.BestFitBaud(fx);
  // The request for 5 MHz ends at fx / 4 = 2 MHz with the register at 1.
  EXPECT_EQ(d.uart.baudValue, 1);
  EXPECT_DOUBLE_EQ(d.uart.baud, 2e6);
}

// Compares the quick search with one that tries everything. Index and count must both agree, so
// ties have to be settled the same way, not just with an equal period.
TEST(Rusko01Search, ClockSearchMatchesTheFullSweepOnEveryTable) {
  // The position in each table is the prescaler index expected in the tests above: 64 is index 3
  // for Timer0 and index 5 for Timer2 and Timer3.
  static const int t0[] = {2, 4, 16, 64, 256, 1024, 4096};
  static const int t1[] = {1, 2, 16};
  static const int t23[] = {1, 2, 4, 8, 16, 64, 256};
  struct Table {
    std::span<const int> p;
    bool descending;
    int maxCount;
  } tables[] = {{t0, false, 256}, {t0, false, 65536}, {t1, false, 256}, {t1, true, 1024},
                {t23, false, 65536}, {t23, true, 65536}};
  // The period grows by a factor, which spreads the samples evenly from 0.4 clocks at 1 MHz up to
  // nearly 40 s. That covers requests too short for one count as well as ones past the longest
  // 8-bit period.
  for (const Table& t : tables)
    for (double fx : {1e6, 2e6, 8e6, 10e6})
      for (double ms = 0.0004; ms < 40000; ms *= 1.43) {
        common::ClockFit a = common::FitClock(fx, ms, t.p, t.descending, 4, t.maxCount);
        common::ClockFit b = common::FitClockBrute(fx, ms, t.p, t.descending, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
}

// A refresh writes the reached values back over the typed ones, so a second search starts from
// different input and must still land on the same result. The values are chosen to be out of exact
// reach: 3.3333 ms is 26666.4 clocks at 8 MHz.
TEST_F(Rusko01Test, RefreshIsIdempotent) {
  f.Load();
  dev().rem.use = dev().bitUse = true;
  f.Edit({"REMOCON", "Carrier (kHz)"}, "36.7");
  f.Edit({"REMOCON", "Carrier H duty (%)"}, "41");
  f.Edit({"Basic interval timer", "Period (ms)"}, "5");
  dev().tmr[3].use = true;
  dev().tmr[3].function = 2;
  f.Edit(Timer(3, "Period (ms)"), "3.3333");
  const std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Code generation ---------------------------------------------------------------------

TEST_F(Rusko01Test, DefaultsPortsAndClock) {
  // A direction bit of 0 means input: with P07 as the one input, P0IO is 0x7F. P15 is bit 5 of its
  // port, hence 0x20 for open drain.
  dev().GetPin(8)->direction = 0;  // P07 input with pull-up
  dev().GetPin(8)->pullUp = 1;
  dev().GetPin(14)->openDrain = 1;  // P15 open drain
  dev().pciMask = 0x81;
  f.Load();
  const char* h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P0IO = 0x7F;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P0PU = 0x80;", "pullup")));
  // Port 0 has no open drain, so no such line may appear for it, not even one with zero.
  EXPECT_FALSE(HasLine(h, L("P0OD = 0x00;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P1OD = 0x20;", "open drain")));
  EXPECT_TRUE(HasLine(h, L("P5BPC = 0x00;", "BPC")));
  EXPECT_TRUE(HasLine(h, L("P0PC = 0x81;", "enable PCI0 port")));
  // The enable bit matches the vector: PCI0 is interrupt 5 and bit 5 is 0x20.
  EXPECT_TRUE(HasLine(h, L("IE |= 0x20;", "enable PCI interrupt 0")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_PCI0() interrupt 5"), std::string::npos);
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("Nothing to do for the default clock"), L("//SCCR |= 0x10;", "set CBYS")}));
  // Units that are not in use get no init function at all, which Body reports as empty.
  for (const char* absent : {"void ExINT_init()", "void KeyScan_init()", "void Remocon_init()", "void BIT_init()"})
    EXPECT_TRUE(f.Body(absent).empty()) << absent;
  // Index 2 shifted left by five gives 0x40. The statement is live now, unlike the commented one
  // for the default clock.
  dev().clockDivider = 2;
  f.Refresh();
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x40;", "set clock divider")));
}

TEST_F(Rusko01Test, BitExtIntKeyScanAndRemoconLines) {
  f.Load();
  auto& d = dev();
  d.bitUse = true;
  // The fields are use, interrupt and detection. INT0 is used without its interrupt, so it shows
  // in EIENAB (0x05) but not in IE (0x08, INT2 alone).
  d.extInt[2] = {true, true, 3};
  d.extInt[0] = {true, false, 0};
  Select("KS0");
  Select("KS1");
  Select("KS9");
  d.keyTriggerHigh = 0xFFFF;
  d.rem.use = true;
  f.Refresh();
  const char* x = "void ExINT_init()";
  // Each input has two bits here, so detection 3 for INT2 lands in bits 4 and 5.
  EXPECT_TRUE(HasLine(x, L("EIEDGE = 0x30;", "level / edge")));
  EXPECT_TRUE(HasLine(x, L("EIPOLA = 0x04;", "polarity")));
  EXPECT_TRUE(HasLine(x, L("IE |= 0x08;", "INT. 3,2,1,0")));
  EXPECT_TRUE(HasLine(x, L("EIENAB = 0x05;", "enable INT pin")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_Ext2() interrupt 3"), std::string::npos);
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT2"));
  const char* k = "void KeyScan_init()";
  EXPECT_TRUE(HasLine(k, L("SMRR0 = 0x03;", "set KS7 ~ 0")));
  EXPECT_TRUE(HasLine(k, L("SMRR1 = 0x02;", "set KS15 ~ 8")));
  // All 16 triggers are set high, but only those of selected pins are written: KS0 and KS1 give
  // 0x03, and KS9 is bit 1 of the upper byte.
  EXPECT_TRUE(HasLine(k, L("SRLC0 = 0x03;", "trigger KS7 ~ 0")));
  EXPECT_TRUE(HasLine(k, L("SRLC1 = 0x02;", "trigger KS15 ~ 8")));
  // The counts are those of the default search: 70 is 0x46 and 141 is 0x8D.
  EXPECT_EQ(f.Body("void Remocon_init()"),
            (std::vector<std::string>{C("initialize Remocon"), C("Carrier freq. = 37.914692kHz"),
                                      C("Carrier High duty =  33.175355%"), C("RDC input clock = fx/8"),
                                      L("CFRH = 0x46;", "carrier High count"), L("CFRL = 0x8D;", "carrier Low count"),
                                      L("RMR = 0x00;", "clock selection"), L("//RMR |= 0x08;", "enable RDC counter"),
                                      L("//RMR |= 0x40;", "enable carrier counter"), "", C("Relative SFRs"),
                                      C("- RDRH, RDRL, CRC, RoDR, RoB")}));
}

TEST_F(Rusko01Test, BitControlByte) {
  f.Load();
  dev().bitUse = true;
  f.Edit({"Basic interval timer", "Period (ms)"}, "1.024");
  // 8192 clocks: every prescaler and interval of that product ties; the last tried wins.
  EXPECT_EQ(dev().bitPrescalerSelect, 7);
  EXPECT_EQ(dev().bitCountSelect, 1);
  // The prescaler index goes into the upper half and the interval index into the low bits, with
  // 0x08 set in both cases: 0x70 + 0x08 + 1 = 0x79.
  EXPECT_TRUE(HasLine("void BIT_init()", L("BCCR = 0x79;", "setting")));
  // The register layout for prescaler index 3 and interval index 5.
  dev().bitPrescalerSelect = 3;
  dev().bitCountSelect = 5;
  // Generates directly because a refresh would run the search again and bring back 7 and 1.
  // Clearing first makes sure a match comes from the new text.
  ResetSourceSections();
  dev().GenerateCode();
  EXPECT_TRUE(HasLine("void BIT_init()", L("BCCR = 0x3D;", "setting")));
  // The indices 3 and 5 add up to 8 just like 7 and 1, so the period is the same 8192 clocks.
  EXPECT_TRUE(HasLine("void BIT_init()", C("period = 1.024000mS")));
}

TEST_F(Rusko01Test, TimerLines) {
  f.Load();
  auto& d = dev();
  d.tmr[0].use = d.tmr[0].bit16 = true;
  // 0x1235 is odd, so 4 is the largest prescaler that divides the period exactly, and the tie rule
  // picks it.
  d.tmr[0].periodMs = 4.0 * 0x1235 / 8e3;  // prescaler 4, count 0x1234
  d.tmr[3].use = d.tmr[3].highFirst = true;
  d.tmr[3].function = 2;
  Select("T3");
  f.Refresh();
  // The bytes checked next are the two halves of this count, so there is no point in going on if
  // the search chose another.
  ASSERT_EQ(d.tmr[0].periodCount, 0x1234);
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T1CR = 0x4C;", "16bit")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T1DR = 0x12;", "period count High")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0DR = 0x34;", "period count Low")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CR2 = 0x03;", "port setting")));

  // Leaving 16-bit mode comes first; otherwise the refresh would switch Timer1 off again.
  d.tmr[0].bit16 = false;
  d.tmr[0].externalInput = true;
  Select("T0");
  d.tmr[1].use = d.tmr[1].highFirst = true;
  d.tmr[1].function = 2;
  // 1512 clocks exceed the 1024 counts a PWM period can have, so prescaler 1 is out and 2 x 756
  // fits. The duty of 378 counts is half of that.
  d.tmr[1].periodMs = 2.0 * 0x2F4 / 8e3;  // prescaler index 1, count 0x2F3
  d.tmr[1].dutyPercent[0] = 0x17A * 100.0 / 0x2F4;
  d.tmr[2].use = true;
  d.tmr[2].function = 1;
  d.extInt[2].use = true;
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0xDE;", "timer setting")));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  ASSERT_EQ(d.tmr[1].prescalerSelect, 1);
  ASSERT_EQ(d.tmr[1].periodCount, 0x2F3);
  ASSERT_EQ(d.tmr[1].dutyCount[0], 0x179);
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CR = 0xA6;", "PWM setting")));
  // Holds the top bits of both counts: 0x2F3 gives 2, shifted left by two, and 0x179 gives 1,
  // together 0x09. The low bytes follow in their own registers.
  EXPECT_TRUE(HasLine("void Timer1_init()", L("PWM1HR = 0x09;", "period & duty High")));
  EXPECT_TRUE(HasWarning("PWM1 : Select pin function as T1"));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("PWM1PR = 0xF3;", "period Low")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("PWM1DR = 0x79;", "duty Low")));
  // INT2 is in use but its own interrupt is still off, and that is enough for the warning.
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
  Select("T1");
  f.Refresh();
  // Selecting T1 on its pin adds 0x80 to the same byte.
  EXPECT_TRUE(HasLine("void Timer1_init()", L("PWM1HR = 0x89;", "period & duty High")));
}

TEST_F(Rusko01Test, UartAndWatchdogLines) {
  f.Load();
  dev().uart.use = true;
  dev().wdt.wdtUse = true;
  f.Refresh();
  const char* h = "void UART_init()";
  EXPECT_TRUE(HasLine(h, C("UART : ASync. 9615bps N 8 1")));
  EXPECT_TRUE(HasLine(h, L("UCTRL1 = 0x06;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine(h, L("UCTRL2 |= 0x0C;", "interrupt, speed")));
  // 0x33 is 51, the count found for 9600 baud.
  EXPECT_TRUE(HasLine(h, L("UBAUD = 0x33;", "baud rate")));
  EXPECT_TRUE(HasWarning("UART : Select pin function as MiSo"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as MoSi"));
  EXPECT_EQ(f.Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (std::vector<std::string>{L("while(!(USTAT & 0x80));", "wait"), L("UDATA = dat;", "write")}));
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE3 |= 0x08;", "Enable WDT interrupt")));
  dev().uart.rxInterrupt = dev().uart.txInterrupt = true;
  dev().wdt.wdtReset = true;
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("UCTRL2 |= 0xEC;", "interrupt, speed")));
  // Bits 3 and 4 of IE1 belong to receive and transmit. With six vectors to a register, bit 3 of
  // the second one is vector 9, the Rx routine.
  EXPECT_TRUE(HasLine(h, L("IE1 |= 0x18;", "enable UART interrupt")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTMR = 0xC0;", "setting")));
  // With reset chosen, the watchdog restarts the chip instead of interrupting, so its routine must
  // vanish from the interrupt section.
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_WDT"), std::string::npos);
}

}  // namespace
