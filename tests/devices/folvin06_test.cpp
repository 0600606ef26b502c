/*
 * Drives the Folvin06 device model through a test fixture and compares its settings, property
 * grid, warnings, saved records and generated C text with exact expected values. A test typically
 * picks pin functions or sets fields, loads the fixture, edits grid items by name path, then reads
 * back the regenerated text. Model changes made directly after loading show up in the text only
 * after a later edit or refresh. The search tests skip the grid and call the fitting routines
 * directly, handing them the clock in Hz.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "devices/kit/DividerSearches.h"
#include "devices/kit/Searches.h"
#include "devices/folvin1/Folvin06.h"
#include "platform/Text.h"
#include "tests/devices/Folvin06Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to 16 characters before the tab, so "sei();" gets ten spaces; a longer
// statement is not cut. Expected lines must match the generated text character for character, tabs
// included.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
using V = std::vector<std::string>;

// Gives each test a fresh device on the full Folvin06 pin list. The device is moved into f, so
// dev() only borrows it and the downcast relies on the type built in this constructor.
class Folvin06Test : public ::testing::Test {
 protected:
  Folvin06Test() : f(std::make_unique<CDev_Folvin06>(), "Folvin06", "SOP", Folvin06TestPins()) {}
  CDev_Folvin06& dev() { return static_cast<CDev_Folvin06&>(f.dev()); }
  // The temporary stream closes at the end of the statement, so the text is on disk before
  // LoadProject reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Picks a pin function by name, as a user would in the pin settings. It changes only the model;
  // text generated earlier stays as it was until the next load, edit or refresh.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A failed ASSERT leaves only this helper, not the test that called it. Pin numbers start at
    // 1, so anything lower means the name was not found.
    ASSERT_GE(pin, 1) << name;
    // The scan has no upper bound: it relies on the pin just found listing this very name among
    // its functions.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Compares whole lines, so a changed register value, padding or trailing comment makes it false.
  // An empty body is false too.
  bool HasLine(const std::string& header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  // Looks in the shared sourceSections rather than in f, so it reflects whatever text was
  // generated last.
  bool HasFunction(const std::string& header) { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Keeps the grid's own order, which lets one comparison check the names, their number and their
// sequence.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Folvin06Test, NewObjectDefaultsAndSavedRecords) {
  // The index in this table is also the interrupt number: entry 10 is INT_CMP4(), which later
  // appears as "interrupt 10".
  EXPECT_EQ(dev().vectors.size(), 23u);
  EXPECT_STREQ(dev().vectors[10].routineName, "INT_CMP4()");
  EXPECT_STREQ(dev().vectors[17].description, "Timer3 interrupt");
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  // The device records in the exact order and number format they are saved in. Other records come
  // before them in the file, so only the tail of the saved text is compared.
  std::string device =
      "ADC 0 0 0 0 0\nBIT 0 0 0 15\nBod 0 0 0 0 0\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\n"
      "I2C 0 0 0 0 0 50.000000 10000.000000\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 0 0 0 1.000000 0 0 50.000000\n", n);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0\nPCI 0\n";
  for (int n = 0; n < 5; ++n) device += Fmt("COMP%d 0 0 0\n", n);
  device += "PPG 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000\n";
  std::string saved = f.SavedText();
  // Stops here if the text is too short; otherwise the unsigned subtraction in the next line would
  // wrap round and substr would throw.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Folvin06Test, RecordsReadAndMadeSafe) {
  // Mixes repeated records, selectors beyond their lists and unit numbers that do not exist:
  // timers run from 0 to 3 and comparators from 0 to 4, so TMR4 and COMP5 have nowhere to go.
  WriteWorkFile(
      "CLK 1 0 4000000.0\n"
      "ADC 1 0 0 9 2\nADC 0 0 0 3 1\n"
      "UART 1 0 0 0 4800.0 0 8 1\nUART 0 0 0 0 1200.0 0 8 1\n"
      "TMR4 1 1 1 1 1 5.0 9 1 10.0\nTMR1 1 1 7 2 5 2.0 70000 1 20.0\n"
      "COMP5 1 1 1\nCOMP3 1 1 4\nCOMP4 1 0 8\n"
      "PPG 1 1 9 5 1 1 1 1 0.5 1.0 2.0\n");
  // A marker in the last timer. The file has no TMR3 record, so the value survives only if TMR4 is
  // dropped instead of landing on a neighbour, and if loading leaves timers without a record
  // alone.
  dev().timers[3].tdr = 0x77;
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 2000000.0);  // the external clock is never used
  // The second ADC record has 0 in the use field, yet use stays on. Plain values follow the last
  // record instead, as the UART rate of 1200 shows.
  EXPECT_TRUE(dev().adc.use);
  EXPECT_EQ(dev().adc.trigger, 1);
  EXPECT_DOUBLE_EQ(dev().uart.baud, 1200.0);
  EXPECT_EQ(dev().timers[3].tdr, 0x77);
  // Mode 7 and capture source 5 are beyond their lists and fall back to 0, while the valid input
  // source 2 from the same record is kept.
  EXPECT_EQ(dev().timers[1].mode, 0);
  EXPECT_EQ(dev().timers[1].inputSource, 2);
  EXPECT_EQ(dev().timers[1].captureSource, 0);
  // Only the low 16 bits remain: 70000 - 65536 = 4464, or 0x1170.
  EXPECT_EQ(dev().timers[1].tdr, 70000 & 0xFFFF);
  EXPECT_TRUE(dev().comparators[3].use);
  EXPECT_EQ(dev().comparators[3].detection, 4);
  EXPECT_TRUE(dev().comparators[4].use);
  // Detection 8 is out of range and becomes 0, while 4 in COMP3 is accepted. The use flag of the
  // same record is not affected.
  EXPECT_EQ(dev().comparators[4].detection, 0);
  // The 9 and the 5 in the PPG record are both too large for their lists, so each selector returns
  // to its first entry.
  EXPECT_EQ(dev().ppgClockSource, 0);
  EXPECT_EQ(dev().ppgCaptureEvent, 0);
  EXPECT_DOUBLE_EQ(dev().ppgPeriodMaxMs, 2.0);
  std::string saved = f.SavedText();
  // The corrected values are what gets saved, and no COMP5 line appears between COMP4 and PPG.
  EXPECT_NE(saved.find("COMP3 1 1 4\nCOMP4 1 0 0\nPPG"), std::string::npos) << saved;
}

TEST_F(Folvin06Test, SaveLoadSaveRoundTrip) {
  dev().ppgUse = dev().ppgCaptureMode = true;
  dev().ppgClockSource = 5;
  dev().ppgDutyMs = 0.25;
  dev().comparators[2] = {true, true, 5};
  // The inner braces fill the part shared by timers, from use to duty; the trailing 2 and 1 are
  // the input and capture source. The saved record orders these differently, so a swapped field
  // would show up here.
  dev().timers[0] = {{true, true, 1, 3.0, 0x4321, true, 70.0}, 2, 1};
  dev().wdt.count = 9;
  std::string first = f.SavedText();
  // Wipes the model first, so the second text can match only if every value really came back from
  // the file.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

TEST_F(Folvin06Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  // Edit and Item find their targets through these names, so a renamed group or item breaks the
  // tests below as well.
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control", "Comparator",
                    "Ext. interrupt", "I2C interface", "PPG (Programmable Pulse Gen.)", "Timer/Capture/PWM",
                    "UART interface", "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("Comparator"), (V{"COMP0", "COMP1", "COMP2", "COMP3", "COMP4"}));
  EXPECT_EQ(g("Ext. interrupt"), (V{"EINT0", "EINT1", "EINT2"}));
  EXPECT_EQ(g("PPG (Programmable Pulse Gen.)"),
            (V{"Use or not", "Capture mode", "Capture Event", "Polarity", "INT. : PPG", "INT. : ATP_MIN",
               "INT. : ATP_MAX", "Clock source", "Duty (ms)", "Period (ms)", "Period MAX. (ms)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (V{"Use or not", "Interrupt", "Function", "input source", "capture source", "Period (ms)",
               "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  // The lists depend on the timer: CPOUT2 is offered as an input of Timer2, and CMP3IF as a
  // capture source of Timer3.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "input source"})->GetOptions(), (V{"Clock", "CPOUT2", "EC1"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "capture source"})->GetOptions(), (V{"INT0", "INT1", "CMP3IF"}));
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptionCount(), 7);
  EXPECT_EQ(f.Item({"BOD control", "BOD level"})->GetOptions().back(), "4.2V");
  EXPECT_EQ(f.Item({"System clock", "Clock source"})->GetOptions(), (V{"Internal RC"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#9   : P10/EINT0/T0o"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  // The event matters only in capture mode, which is off by default; PpgRegisters checks that it
  // appears once the mode is on.
  EXPECT_FALSE(f.Item({"PPG (Programmable Pulse Gen.)", "Capture Event"})->IsVisible());
  // Timer mode on the clock: period and frequency, no TDR, no capture source.
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "capture source"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  // With an external input the time per count is unknown, so the raw compare value takes the place
  // of period and frequency.
  f.Edit({"Timer/Capture/PWM", "Timer0", "input source"}, "EC1");
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "TDR (CDR)"})->IsVisible());
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());
  // Capture hides the input source and brings the period back, although EC1 is still the stored
  // input.
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "Capture");
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer0", "input source"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "capture source"})->IsVisible());
  EXPECT_TRUE(f.Item({"Timer/Capture/PWM", "Timer0", "Period (ms)"})->IsVisible());
  // The BIT on its 64 kHz oscillator.
  f.Edit({"Basic interval timer", "Trigger"}, "fWDTRC");
  // One 64 kHz tick is 0.015625 ms, so the first entry is 4 ticks. Each step doubles it, and the
  // default index 15 gives 4 * 32768 = 131072 ticks, or 2048 ms.
  EXPECT_EQ(f.Item({"Basic interval timer", "Period"})->GetOptions().front(), "0.06250ms");
  EXPECT_EQ(f.Item({"Basic interval timer", "Period"})->GetValue(), "2048.00000ms");
}

TEST(Folvin06Groups, PackageWithoutEint1AndRxD) {
  // Needs its own pin list, hence a plain TEST with a local fixture. Pins called RX and TX are
  // present, but they do not bring in the UART group without RxD.
  DeviceFixture f(std::make_unique<CDev_Folvin06>(), "Folvin06", "SOP",
                  {"P00/EINT0", "P01/EINT2", "P02", "P03", "VDD", "VSS", "P10/RX", "P11/TX"});
  // Switched on before loading, to show that a stored use flag alone neither creates the group nor
  // generates UART_init().
  static_cast<CDev_Folvin06&>(f.dev()).uart.use = true;
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")), (V{"EINT0", "EINT2"}));
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
}

TEST_F(Folvin06Test, TypedValuesAreLimited) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "10");
  // The item is typed in MHz and stored in Hz; 10 is cut to the upper limit of 8 MHz.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 8000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  // The lower limit is 0.4 in single precision, 0.4000000059604645, which shows once it is scaled
  // to Hz in double.
  EXPECT_DOUBLE_EQ(dev().clkFreq, 400000.0059604645);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x7F");
  // Bit 0 is cleared to keep the address even: 0x7F becomes 0x7E.
  EXPECT_EQ(dev().i2cAddress0, 0x7E);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "0x100");
  // 0x100 does not fit in eight bits, and the count ends at 1, not 0.
  EXPECT_EQ(dev().wdt.count, 1);
  // A frequency of 0 is a period of 1000 / 1e-8 ms, which the search cuts to 2^27 / fx.
  f.Edit({"Timer/Capture/PWM", "Timer1", "Frequency (Hz)"}, "0");
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 134217728.0 / 16e6 * 1000);
  // The last prescaler divides by 2048, and 2048 * 65536 = 2^27 clocks, or 8388.608 ms at 16 MHz.
  // Registers hold the count less one, hence 65535.
  EXPECT_EQ(dev().timers[1].prescalerIndex, 7);
  EXPECT_EQ(dev().timers[1].count, 65535);
  f.Edit({"Timer/Capture/PWM", "Timer1", "TDR (CDR)"}, "54321");
  // The text is read as hex even without 0x, then cut to 16 bits: 0x54321 leaves 0x4321.
  EXPECT_EQ(dev().timers[1].tdr, 0x4321);
  f.Edit({"PPG (Programmable Pulse Gen.)", "Duty (ms)"}, "-1");
  EXPECT_EQ(dev().ppgDutyCount, 0);  // 1e-8 ms: less than one tick
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period (ms)"}, "what");
  // Text that is not a number ends at the shortest period, one tick of the 16 MHz clock, or
  // 0.0000625 ms.
  EXPECT_DOUBLE_EQ(dev().ppgPeriodMs, 1000 / 16e6);
}

TEST_F(Folvin06Test, I2cAndUartShareTheirPins) {
  // All four functions are selected so that no missing-pin message joins the single warning
  // expected after each edit.
  Select("RxD");
  Select("TxD");
  Select("SDA");
  Select("SCL");
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Use or not"}, "Use");
  // The interface switched on last wins and the other is turned off. The warning list holds only
  // the newest message, so it is rebuilt with each edit.
  EXPECT_FALSE(dev().i2cUse);
  EXPECT_EQ(f.Warnings(), (V{"I2C is disabled !"}));
  EXPECT_EQ(f.Item({"I2C interface", "Use or not"})->GetValue(), "Not use");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  EXPECT_FALSE(dev().uart.use);
  EXPECT_EQ(f.Warnings(), (V{"UART is disabled !"}));
}

// ---- Searches -------------------------------------------------------------------------------------

TEST(Folvin06Search, QuotientFirstClockSearchMatchesTheFullSweep) {
  // Checks the quick search against the exhaustive one over all four system clocks. The periods
  // run from below the 4-count minimum to beyond the longest period at 16 MHz, so both limits are
  // exercised.
  for (double fx : {2e6, 4e6, 8e6, 16e6}) {
    for (bool pwm : {false, true}) {
      for (double ms = 0.0003; ms < 20000; ms *= 1.41) {
        // Three requests per step: the plain period, one a hair below it to provoke rounding
        // differences, and an exact multiple of 64 clocks. The + 1 keeps that multiple above zero.
        for (double req : {ms, ms * (1 - 1e-12), 1000.0 * 64 * (static_cast<int>(ms * 7) + 1) / fx}) {
          auto a = common::FitClock(fx, req, common::kEightStepPrescalers, pwm, 4, 65536,
                                    common::CandidateOrder::QuotientFirst);
          auto b = common::FitClockBrute(fx, req, common::kEightStepPrescalers, pwm, 4, 65536,
                                         common::CandidateOrder::QuotientFirst);
          // The index is compared as well as the count, because several prescalers can reach the
          // same period and both searches must break the tie alike.
          ASSERT_EQ(a.index, b.index) << fx << " " << req << " " << pwm;
          ASSERT_EQ(a.counts, b.counts) << fx << " " << req << " " << pwm;
        }
      }
    }
  }
}

TEST_F(Folvin06Test, TimerSearchInEveryMode) {
  // At 16 MHz, 1 ms is 16000 clocks. Dividing by 64 gives 250 counts, stored as 249, whereas 256
  // would give 62.5. PWM instead takes the smallest prescaler, which leaves 16000 steps for the
  // duty; that duty stays between 4 counts and one less than the period.
  const struct {
    int mode, input;
    double periodMs, duty;
    int prescalerIndex, count, dutyCount;
    double achievedDuty;
  } cases[] = {
      {0, 0, 1.0, 50, 4, 249, 0, 50},      // 16000 clocks: the largest exact prescaler wins
      {0, 2, 1.0, 50, 4, 249, 0, 50},      // searched with an external input as well
      {1, 0, 0.0, 50, 0, 3, 0, 50},        // 0 ms: the refresh's floor, then 4 / fx
      {2, 0, 1.0, 150, 0, 15999, 15998, 15999.0 / 16000 * 100},
      {2, 0, 1.0, 0, 0, 15999, 3, 4.0 / 16000 * 100},
  };
  f.Load();
  for (const auto& c : cases) {
    common::TimerCapturePwm& t = dev().timers[2];
    t.mode = c.mode;
    t.inputSource = c.input;
    t.periodMs = c.periodMs;
    // BestFitTimer is called directly, past the grid, so the table's 150 % is cut to 100 here.
    t.dutyPercent = std::min(c.duty, 100.0);
    dev().BestFitTimer(2, 16e6);
    SCOPED_TRACE(Fmt("mode %d %g ms", c.mode, c.periodMs));
    EXPECT_EQ(t.prescalerIndex, c.prescalerIndex);
    EXPECT_EQ(t.count, c.count);
    // The duty columns count only for PWM; in the other modes they are placeholders and are not
    // compared.
    if (c.mode == 2) {
      EXPECT_EQ(t.dutyCount, c.dutyCount);
      EXPECT_NEAR(t.dutyPercent, c.achievedDuty, 1e-9);
    }
  }
}

TEST_F(Folvin06Test, PpgCounts) {
  // Clock 0 ticks every 0.0000625 ms, so 0.5 ms is 8000 ticks, stored as 7999. Clock 7 ticks every
  // 0.128 ms: 1000.1 / 0.128 = 7813.3 rounds to 7813, stored as 7812.
  const struct {
    int clock;
    double ms;
    int count;
    double achievedMs;
  } cases[] = {
      {0, 0.5, 7999, 0.5},
      {0, 0.0, 0, 0.0000625},
      {0, 200000.0, 65535, 65536 * 0.0000625},  // 3.2e9 ticks: limited in double
      {7, 1000.1, 7812, 7813 * 0.128},
      {3, 0.00051, 0, 0.001},                   // half a tick rounds up to one
  };
  for (const auto& c : cases) {
    dev().ppgClockSource = c.clock;
    dev().ppgDutyMs = c.ms;
    dev().BestFitPpg(16e6);
    EXPECT_EQ(dev().ppgDutyCount, c.count) << c.ms;
    // The fit writes the achieved time back over the request. The tolerance grows with values
    // above 1 ms because double precision is relative.
    EXPECT_NEAR(dev().ppgDutyMs, c.achievedMs, 1e-12 * std::max(1.0, c.achievedMs)) << c.ms;
  }
}

TEST_F(Folvin06Test, SynchronousUartAtTheLowestRate) {
  dev().uart.sync = true;
  dev().uart.baud = 1;
  dev().BestFitBaud(16e6);
  // The divider stops at its 8-bit maximum: 16000000 / (2 * 256) = 31250, the slowest synchronous
  // rate at this clock.
  EXPECT_DOUBLE_EQ(dev().uart.baud, 31250.0);
  EXPECT_EQ(dev().uart.baudValue, 255);
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Folvin06Test, DefaultsAndTheClock) {
  f.Load();
  V main = f.Body("void main()", SECTION_MAIN);
  ASSERT_GE(main.size(), 4u);
  EXPECT_EQ(V(main.begin() + 1, main.begin() + 4),
            (V{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock"),
               L("sei();", "enable INT.")}));
  EXPECT_EQ(f.Body("void clock_init()"),
            (V{C("internal RC clock (16.000000MHz)"), C("You have to care SCCR register."),
               C("  bit7     : 1=WDTRCON"), C("  bit6~4,2 : N.C., fixed to 0"), C("  bit3     : OSC noise filter"),
               C("  bit1~0   : system clock selector"), L("SCCR = 0x00;", "set clock")}));
  V port = f.Body("void port_init()");
  EXPECT_EQ(V(port.end() - 3, port.end()),
            (V{C("Set port function"), L("PSR2 = 0x00;", "AN7 ~ 0"), L("PSR3 = 0x00;", "OP-Amp port")}));
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "2.0");
  // The selector sits in bits 1~0: 0 stands for 16 MHz and 3 for 2 MHz.
  EXPECT_EQ(f.Body("void clock_init()").back(), L("SCCR = 0x03;", "set clock"));
}

TEST_F(Folvin06Test, PortFunctionsAndPinChange) {
  Select("AN7");
  Select("AN0");
  Select("AMP1i");
  Select("CMP1_IN_P");
  f.Load();
  f.Edit({"I/O ports", "P1 :", "#16  : P17/CMP2_IN_P", "Pin change INT."}, "Enable");
  // Each analog pin owns the bit of its number: AN7 gives 0x80 and AN0 gives 0x01. P17 likewise
  // becomes bit 7 of PCI below.
  EXPECT_TRUE(HasLine("void port_init()", L("PSR2 = 0x81;", "AN7 ~ 0")));
  EXPECT_TRUE(HasLine("void port_init()", L("PSR3 = 0x22;", "OP-Amp port")));
  EXPECT_TRUE(HasLine("void port_init()", L("PCI = 0x80;", "enable PCI port")));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 3"));
}

TEST_F(Folvin06Test, SystemBlocks) {
  Select("AVref");
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"A/D convertor", "External trigger"}, "Ext. INT1");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/32");
  // In the cases tested here, the enable bit follows from the interrupt number, six to a register:
  // ADC is 19 = 3 * 6 + 1, so bit 1 of IE3. WDT, BIT and BOD follow as 20, 21 and 22 with 0x04,
  // 0x08 and 0x10.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (V{C("initialize A/D convertor"), L("ADCM = 0x20;", "setting"),
               L("ADCM1 = 0x97;", "trigger source, alignment, frequency"), L("IE3 |= 0x02;", "enable ADC interrupt")}));
  // With 0x0NNN the result is already right-aligned, so the read function must not shift it again.
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(HasRoutine("void INT_ADC() interrupt 19"));

  f.Edit({"BOD control", "LVR"}, "Disable");
  EXPECT_EQ(f.Body("void BOD_init()"), (V{C("initialize BOD (Brown out detector)"), L("BODR = 0x80;", "Set BODR")}));
  // The LVR goes back on first, since its disable bit 0x80 would otherwise still be part of the
  // value expected below.
  f.Edit({"BOD control", "LVR"}, "Enable");
  f.Edit({"BOD control", "BOD"}, "Enable");
  f.Edit({"BOD control", "BOD level"}, "4.2V");
  EXPECT_TRUE(HasLine("void BOD_init()", L("BODR = 0x06;", "Set BODR")));
  f.Edit({"BOD control", "BOD Action"}, "Interrupt");
  EXPECT_TRUE(HasLine("void BOD_init()", L("IE3 |= 0x10;", "Enable BOD interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BOD() interrupt 22"));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void BIT_init()", L("IE3 |= 0x08;", "Enable BIT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_BIT() interrupt 21"));
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // No interrupt was switched on for the watchdog: without the reset option, using it is enough to
  // enable one.
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE3 |= 0x04;", "Enable WDT interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_WDT() interrupt 20"));
}

TEST_F(Folvin06Test, ComparatorsAndExternalInterrupts) {
  f.Load();
  f.Edit({"Comparator", "COMP4", "Use or not"}, "Use");
  f.Edit({"Comparator", "COMP4", "Interrupt"}, "Enable");
  f.Edit({"Comparator", "COMP4", "Detection"}, "edge FALLING");
  // COMP4 owns bit 4 in each of these registers. The order matters: edge and polarity are set and
  // old flags cleared before CIENAB opens the interrupt, so a stale flag cannot fire it.
  EXPECT_EQ(f.Body("void COMP_init()"),
            (V{C("initialize Comparator interrupt"), L("CIEDGE = 0x10;", "level / edge"), L("CIPOLA = 0x10;", "polarity"),
               L("CIBOTH = 0x00;", "both polarity"), L("CIFLAG = 0x00;", "clear all flags"),
               L("IE1 |= 0x10;", "Enable COMP. INT."), L("CIENAB = 0x10;", "enable INT.")}));
  EXPECT_TRUE(HasRoutine("void INT_CMP4() interrupt 10"));
  EXPECT_TRUE(f.Warnings().empty());

  f.Edit({"Ext. interrupt", "EINT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT0", "Interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void ExINT_init()", L("IE |= 0x01;", "EINT. 2,1,0")));
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIENAB = 0x01;", "enable INT pin")));
  // The missing pin function only raises a warning; the init code checked above is generated all
  // the same.
  EXPECT_EQ(f.Warnings(), (V{"Ext. interrupt : Select pin function as EINT0"}));
}

TEST_F(Folvin06Test, I2cPinPairs) {
  Select("SDA");
  Select("(SCL)");
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  // SDA and (SCL) come from different pairs, which is reported without holding back the code.
  EXPECT_EQ(f.Warnings(), (V{"I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"}));
  EXPECT_TRUE(HasLine("void I2C_init()", L("IE1 |= 0x20;", "Enable I2C interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 11"));
  Select("SCL");
  // Function 0 releases the pin. Neither pin change takes effect in the text until the Mode edit
  // below regenerates it.
  dev().GetPin(dev().FindPinByName("(SCL)"))->selectedFunction = 0;
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_TRUE(f.Warnings().empty());
  // 16 MHz / 10 kHz is 1600 clocks per cycle. The achieved 50.1875 % is 803 of them high and 797
  // low, so the high count, 200, is one above the low count, 199.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (V{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
               C("High duty = 50.187500(%)"), L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"),
               L("I2CMR = 0x5C;", "setting"), L("IE1 |= 0x20;", "Enable I2C interrupt")}));
}

TEST_F(Folvin06Test, PpgRegisters) {
  f.Load();
  f.Edit({"PPG (Programmable Pulse Gen.)", "Use or not"}, "Use");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Capture mode"}, "Yes");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Polarity"}, "Positive");
  // Chosen before the times, because fitting overwrites a time with what the current clock can
  // reach: 65536 ticks at fx last only 4.096 ms, too short for the 40 ms below.
  f.Edit({"PPG (Programmable Pulse Gen.)", "Clock source"}, "fx/16");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Duty (ms)"}, "0.5");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period (ms)"}, "1.0");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period MAX. (ms)"}, "40");
  f.Edit({"PPG (Programmable Pulse Gen.)", "INT. : ATP_MAX"}, "Enable");
  EXPECT_TRUE(f.Item({"PPG (Programmable Pulse Gen.)", "Capture Event"})->IsVisible());
  // At fx/16 a tick is 1 us, so the registers hold 500 - 1 = 0x01F3, 1000 - 1 = 0x03E7 and 40000 -
  // 1 = 0x9C3F, each split into high and low byte.
  EXPECT_EQ(f.Body("void PPG_init()"),
            (V{C("initialize PPG interface"), C("PPG clock = fx / 16"), S("PPGCR = 0xAC;"), S("PPGCR1 = 0x19;"),
               S("PPGCR2 = 0x00;"), S("PPGDH = 0x01;"), L("PPGDL = 0xF3;", "duty = 0.500000ms"), S("PPGPH = 0x03;"),
               L("PPGPL = 0xE7;", "period = 1.000000ms"), S("PPGPXH = 0x9C;"),
               L("PPGPXL = 0x3F;", "period Max. = 40.000000ms"), L("IE |= 0x20;", "Enable ATPMAX interrupt"), "",
               C("TODO : do yourself, set another SFRs")}));
  EXPECT_TRUE(HasRoutine("void INT_ATP_MAX() interrupt 5"));
  Select("PPGo");
  Select("TPPGo");
  f.Refresh();
  // Selecting the two output pins adds one bit to each register: 0x19 becomes 0x1B and 0x00
  // becomes 0x40.
  EXPECT_TRUE(HasLine("void PPG_init()", S("PPGCR1 = 0x1B;")));
  EXPECT_TRUE(HasLine("void PPG_init()", S("PPGCR2 = 0x40;")));
}

TEST_F(Folvin06Test, TimerFunctions) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Interrupt"}, "Enable");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM polarity"}, "High first");
  // 1 ms is 16000 clocks, so the period is 15999 = 0x3E7F and half of it 7999 = 0x1F3F. The
  // counter is cleared only after both are loaded.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (V{C("initialize Timer1"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
               C("    PWM duty = 50.000000%"), L("T1CR = 0xC2;", "PWM setting"),
               L("PWM1PRH = 0x3E;", "period count High"), L("PWM1PRL = 0x7F;", "period count Low"),
               L("PWM1DRH = 0x1F;", "duty count High"), L("PWM1DRL = 0x3F;", "duty count Low"),
               L("T1CR1 = 0x01;", "port setting"), L("T1CR |= 0x01;", "clear counter"),
               L("IE2 |= 0x08;", "Enable Timer1 interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer1() interrupt 15"));

  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "input source"}, "EC1");
  f.Edit({"Timer/Capture/PWM", "Timer2", "TDR (CDR)"}, "1234");
  // The typed 1234 is hex and goes into the registers unchanged, with no one subtracted as for a
  // computed period.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (V{C("initialize Timer2"), C("16bit timer, use T2EC1"), L("T2CR = 0x92;", "timer setting"),
               L("T2DRH = 0x12;", "period count High"), L("T2DRL = 0x34;", "period count Low"),
               L("T2CR1 = 0x0C;", "port setting"), L("T2CR |= 0x01;", "clear counter")}));
  Select("T2o");
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CR1 = 0x0E;", "port setting")));

  f.Edit({"Timer/Capture/PWM", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer3", "Function"}, "Capture");
  f.Edit({"Timer/Capture/PWM", "Timer3", "capture source"}, "CMP3IF");
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CR = 0xB2;", "capture setting")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CR1 = 0x20;", "port setting")));
  // Separate init functions in main, in timer order.
  V main = f.Body("void main()", SECTION_MAIN);
  auto t1 = std::find(main.begin(), main.end(), L("Timer1_init();", "initialize Timer1"));
  auto t3 = std::find(main.begin(), main.end(), L("Timer3_init();", "initialize Timer3"));
  // Together with the next check this also proves that Timer1 was found: a missing line would give
  // end(), which is not before t3.
  EXPECT_LT(t1, t3);
  EXPECT_NE(t3, main.end());
}

TEST_F(Folvin06Test, UartPinsAndFrame) {
  Select("RxD");
  Select("TxD");
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Parity"}, "Even");
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  EXPECT_TRUE(f.Warnings().empty());  // RxD and TxD count as RX and TX
  EXPECT_TRUE(HasLine("void UART_init()", L("UCTRL1 = 0x2E;", "Async/Sync, bit count, parity")));
  // The ninth-bit lines are generated commented out, for the user to enable.
  EXPECT_TRUE(HasLine("void UART_init()", L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(HasLine("void UART_init()", L("//UCTRL3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE2 |= 0x01;", "enable UART Rx interrupt")));
  EXPECT_TRUE(HasLine("unsigned char UART_read()", L("while(!(USTAT & 0x20));", "wait")));
  EXPECT_TRUE(HasRoutine("void INT_UART_Rx() interrupt 12"));
  dev().GetPin(dev().FindPinByName("TxD"))->selectedFunction = 0;
  f.Refresh();
  // Releasing TxD alone brings back only the TX warning; RxD still counts.
  EXPECT_EQ(f.Warnings(), (V{"UART : Select pin function as TX"}));
}

TEST_F(Folvin06Test, WatchdogResetHasNoInterrupt) {
  dev().wdt.use = dev().wdt.reset = true;
  f.Load();
  // The exact body shows that no IE3 line is generated when the watchdog is set to reset, so its
  // interrupt routine must be absent too.
  EXPECT_EQ(f.Body("void WDT_init()"), (V{C("initialize Watch-dog timer"), L("WDTR = 0x01;", "period"),
                                          L("WDTMR = 0xC0;", "setting"), S("WDT_clear();")}));
  EXPECT_FALSE(HasRoutine("void INT_WDT() interrupt 20"));
}

TEST_F(Folvin06Test, RefreshTwiceAndReopenChangeNothing) {
  Select("RxD");
  f.Load();
  f.Edit({"PPG (Programmable Pulse Gen.)", "Use or not"}, "Use");
  f.Edit({"PPG (Programmable Pulse Gen.)", "Clock source"}, "fx/64");
  // Values that no count can hit exactly: 3.33333 ms is 833.3 ticks of 4 us. Each refresh fits the
  // value achieved by the last one, so rounding that is not stable would drift here.
  f.Edit({"PPG (Programmable Pulse Gen.)", "Period (ms)"}, "3.33333");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Period (ms)"}, "0.7777");
  f.Edit({"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "33.3");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Baudrate"}, "57600");
  std::string first = f.AllText();
  // Also leaves the saved settings on disk, which the reopening below depends on.
  std::string saved = f.SavedText();
  f.Refresh();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Clears the model so that the reopened project owes nothing to values left in memory.
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
