/*
 * Checks the Quist02 device model from its settings to the C code it generates: clock, saved
 * records, property grid, divider searches, the rules between blocks that share hardware, and the
 * emitted lines. Tests go through a DeviceFixture that holds the device, its grid and a work file.
 * Settings reach the model by loading records, by grid edits or by direct writes, and a refresh
 * then fits the dividers, updates the grid and regenerates the code. Direct writes therefore need
 * a Refresh() before generated text is compared, while the search tests call the fitting functions
 * without loading anything.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/early/Quist02.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The expected text includes the padding to 16 characters, the tabs and the comment. Tests pass
// just the statement and the comment, so a change of the emitted layout is followed here and not
// in the single checks.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

class Quist02Test : public ::testing::Test {
 protected:
  Quist02Test() : f(std::make_unique<CDev_Quist02>(), "Quist02", "LQFP", Quist02TestPins()) {}
  CDev_Quist02& dev() { return static_cast<CDev_Quist02&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Finds the pin offering the function, then counts up to the position of the name in that pin's
  // list. The loop ends on a match and has no other limit, so the name must be spelled exactly as
  // the pin lists it. The selection is written to the model alone; grid and generated text follow
  // on the next refresh.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  std::vector<std::string> Body(const char* header) { return f.Body(header); }
  bool HasLine(const char* header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  CGridProperty* Timer(int n, const char* item) {
    return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item});
  }
  // Looks a pin up by number through the port groups. The number is padded to three places before
  // comparing, so pin 4 searches for "#4  " and does not stop at "#40 ". Returns null when the pin
  // has no group, and callers that dereference the result depend on the pin being in the package.
  CGridProperty* PinGroup(int pin) {
    CGridProperty* io = f.grid().FindProperty("I/O ports");
    for (int p = 0; io && p < io->GetSubItemsCount(); ++p)
      for (int s = 0; s < io->GetSubItem(p)->GetSubItemsCount(); ++s) {
        CGridProperty* g = io->GetSubItem(p)->GetSubItem(s);
        if (g->GetName().rfind(Fmt("#%-3d", pin), 0) == 0) return g;
      }
    return nullptr;
  }
  DeviceFixture f;
};

// ---- Model and records -------------------------------------------------------------------

TEST_F(Quist02Test, SystemClockByMode) {
  // With the internal clock, modes 0 to 3 double from 1 MHz to 8 MHz, and a mode outside that
  // range gives 8 MHz. With the external clock the mode is ignored: the last case has mode 2 and
  // still returns the 5 MHz typed in.
  struct Case {
    bool external;
    int mode;
    double hz;
  } cases[] = {{false, 0, 1e6}, {false, 1, 2e6}, {false, 2, 4e6}, {false, 3, 8e6},
               {false, 9, 8e6}, {false, -1, 8e6}, {true, 2, 5e6}};
  for (const Case& c : cases) {
    dev().clkFlag = c.external;
    dev().clkMode = c.mode;
    dev().clkFreq = 5e6;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.mode;
  }
}

TEST_F(Quist02Test, VectorTableHas32EntriesWithSixEmpty) {
  ASSERT_EQ(dev().vectors.size(), 32u);
  // Unused numbers keep an empty entry, so that the position in the table stays equal to the
  // interrupt number of the later ones. No routine may be generated for them, which the two checks
  // at the end of this test confirm by the false result.
  for (int v : {5, 23, 24, 25, 26, 27}) EXPECT_STREQ(dev().vectors[v].routineName, "") << v;
  EXPECT_STREQ(dev().vectors[4].routineName, "INT_PCI()");
  EXPECT_STREQ(dev().vectors[17].routineName, "INT_EEPROM()");
  EXPECT_STREQ(dev().vectors[22].routineName, "INT_BIT()");
  EXPECT_STREQ(dev().vectors[31].description, "External interrupt 7");
  f.Load();
  EXPECT_FALSE(dev().EmitInterruptRoutine(5));
  EXPECT_FALSE(dev().EmitInterruptRoutine(25));
}

TEST_F(Quist02Test, SavedFileHoldsEveryRecordInOrder) {
  f.Load();
  std::string saved = f.SavedText();
  // The clock record is looked for on its own because it does not belong to the closing block of
  // device records that is compared as a whole below.
  EXPECT_NE(saved.find("CLK 0 3 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "ACOMP 0 0 0 0 0\nADC 0 0 0 0 0\nBIT 0 0 5\nBUZ 0 61.035156\n";
  for (int n = 0; n < 8; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.375000 10000.000000\nSPI 0 0 0 0 0 0 0 0 0 0\n";
  // Timer3's longest 8-bit period is 16 x 256 clocks.
  for (int n = 0; n < 5; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 %s 0 0 50.000000 50.000000 50.000000\n", n, n == 4 ? 1 : 0,
                  n == 3 ? "0.512000" : "1.000000");
  device += "UART0 0 0 0 0 9615.384615 0 8 1\nUART1 0 0 0 0 9615.384615 0 8 1\nWDT 0 0 1\nWT 0 0 0 0 1\nPCI 0\n";
  // Protects the unsigned subtraction in the next check from wrapping when the saved text is too
  // short.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Quist02Test, SaveLoadSaveRoundTrip) {
  f.Load();
  auto& d = dev();
  // The settings respect the rules between blocks: UART0 stays off because SPI is on, and Timer3
  // stays unused because the 16-bit Timer2 takes it. A combination that breaks a rule would be
  // changed by the refresh before it is saved.
  d.acomp.use = d.acomp.bandGap = true;
  d.acomp.event = 2;
  d.adc.use = true;
  d.adc.trigger = 7;
  d.bitPeriodSelect = 2;
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 2000;
  d.extInt[6] = {true, true, 4};
  d.i2c.use = d.i2c.master = true;
  d.i2c.address0 = 0x5A;
  d.spi = {true, true, true, true, 2, 5, true, true, false, true};
  d.timer[1] = common::JoinedTimer{};
  d.timer[1].use = true;
  d.timer[1].function = 2;
  d.timer[1].dutyPercent[1] = 25;
  d.timer[2].bit16 = true;
  d.timer[2].captureCount = 0x1234;
  d.uart[1].use = d.uart[1].sync = true;
  d.uart[1].baud = 100000;
  d.wdt.wdtUse = true;
  d.wdt.wdtCount = 0x80;
  d.wt.use = true;
  d.wt.period = 3;
  d.pciMask = 0x81;
  // Needed before the text is taken: the fitted frequencies and periods replace the requested ones
  // here, and the second device must find values that its own search reproduces.
  f.Refresh();
  std::string first = f.SavedText();
  std::string sections = f.AllText();
  DeviceFixture g(std::make_unique<CDev_Quist02>(), "Quist02", "LQFP", Quist02TestPins());
  std::ofstream(g.workFile()) << first;
  g.Load();
  EXPECT_EQ(g.SavedText(), first);
  // The generation time in the head lines is the same within the second both ran in.
  EXPECT_EQ(g.AllText(), sections);
}

TEST_F(Quist02Test, RecordsReadAndMadeSafe) {
  // One file with repeated tags, out of range values, channels that do not exist and a line that
  // ends early. Each field is judged on its own, so a bad one does not cost the rest of its line,
  // and loading reports success all the same.
  WriteWorkFile(
      "CLK 0 7 30000000.0\n"
      "BIT 1 1 2\nBIT 0 0 6\n"
      "I2C 1 0 1 0x10 0 10.0 50000.0\nI2C 1 1 0 91 7 150.0 20000.0\n"
      "TMR1 1 0 0 0 0 2.0 0 0 50.0 50.0 50.0\nTMR1 1 1 0 1 2 3.0 12345 1 150.0 -5.0 20.0\n"
      "TMR0 1 0 1 1 2 1.0 70000 0 50.0 50.0 50.0\n"
      "TMR4 1 0 0 0 0 1.0 0 0 50.0 50.0 50.0\n"
      "TMR5 1 1 1 1 1 9.0 1 1 1.0 1.0 1.0\n"
      "wt 1 0 2 1 5\n"
      "ADC 1 1 1 9 7\n"
      "EXTINT8 1 1 1\nEXTINT-1 1 1 1\nEXTINT3 1 0 9\n"
      "UART1 1 1 1 1 4800.0 5 12 0\nUART2 1 1 1 1 1.0 0 8 1\n"
      "SPI 1 1 1 1 6 9 1 1 1 1\n"
      "WDT 1 0 256\n"
      "PCI 511\n"
      "ACOMP 1\n");
  // A marker value. No TMR3 line exists in the file, so the marker has to survive; it would be
  // lost if the record of the missing channel 5 were written to another timer.
  dev().timer[3].captureCount = 0x42;
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(dev().clkMode, 3);                    // outside 0..3: the 8 MHz the part runs on
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);    // within what the grid accepts
  EXPECT_TRUE(dev().bitUse);                      // the first BIT line
  EXPECT_EQ(dev().bitPeriodSelect, 2);
  EXPECT_TRUE(dev().i2c.interrupt);                // the last I2C line
  EXPECT_EQ(dev().i2c.address0, 90);               // even
  EXPECT_DOUBLE_EQ(dev().i2c.highDuty, 100.0);
  const auto& t1 = dev().timer[1];
  EXPECT_EQ(t1.function, 2);                      // the last TMR1 line
  EXPECT_EQ(t1.captureCount, 12345);
  // Duties are limited to 0..100, so 150 becomes 100 and -5 becomes 0, while the capture count
  // above is taken as it is because 12345 fits into 16 bits.
  EXPECT_DOUBLE_EQ(t1.dutyPercent[0], 100.0);
  EXPECT_DOUBLE_EQ(t1.dutyPercent[1], 0.0);
  EXPECT_EQ(dev().timer[0].function, 0);          // Timer0 has no PWM: read as Timer
  EXPECT_EQ(dev().timer[0].captureCount, 70000 & 0xFFFF);
  EXPECT_TRUE(dev().timer[4].bit16);              // Timer4 is always 16-bit
  EXPECT_EQ(dev().timer[3].captureCount, 0x42);   // TMR5 changes nothing
  EXPECT_TRUE(dev().wt.use);                       // lower-case tag
  EXPECT_EQ(dev().wt.period, 2);
  EXPECT_EQ(dev().wt.clockSource, 1);
  EXPECT_EQ(dev().wt.count, 5);
  EXPECT_EQ(dev().adc.trigger, 0);
  EXPECT_EQ(dev().adc.sampling, 0);
  // EXTINT8 and EXTINT-1 name channels outside 0..7 and must leave the array alone. Channel 3 is
  // accepted, with its detection 9 read as the first choice.
  EXPECT_FALSE(dev().extInt[0].use);
  EXPECT_TRUE(dev().extInt[3].use);
  EXPECT_EQ(dev().extInt[3].detection, 0);
  EXPECT_EQ(dev().uart[1].parity, 0);
  EXPECT_EQ(dev().uart[1].dataBits, 8);
  EXPECT_EQ(dev().uart[1].stopBits, 1);
  EXPECT_DOUBLE_EQ(dev().uart[1].baud, 4800.0);
  EXPECT_EQ(dev().spi.edge, 0);
  EXPECT_EQ(dev().spi.speed, 0);
  EXPECT_EQ(dev().wdt.wdtCount, 1);                // 256 cut to eight bits is 0, raised to 1
  // 511 is 0x1FF; the mask has eight bits for the eight pins of port 0, so 0xFF remains.
  EXPECT_EQ(dev().pciMask, 0xFF);
  EXPECT_TRUE(dev().acomp.use);                    // a short line changes only what it holds
  EXPECT_FALSE(dev().acomp.interrupt);
}

TEST_F(Quist02Test, ReopenedAdcTriggerOutsideItsListIsNone) {
  for (const char* line : {"ADC 1 0 0 9 0\n", "ADC 1 0 0 -1 0\n"}) {
    WriteWorkFile(line);
    // Preset to a valid trigger on purpose: the 0 expected below must come from the record just
    // read and not from the default, or from the pass before.
    dev().adc.trigger = 4;
    ASSERT_TRUE(dev().LoadProject());
    EXPECT_EQ(dev().adc.trigger, 0) << line;
  }
}

// ---- Property groups and edits ----------------------------------------------------------

TEST_F(Quist02Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "Analog comparator", "A/D convertor",
                                              "Basic interval timer", "Buzzer", "Ext. interrupt", "I2C interface",
                                              "SPI interface", "Timer/Capture/PWM", "UART interface",
                                              "Watch-dog timer", "Watch timer"}));
  // Gives an empty list for a null group, so a missing group shows up as a difference between
  // lists and not as a crash.
  auto names = [](CGridProperty* g) {
    std::vector<std::string> v;
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
    return v;
  };
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "bit count", "input source",
                                      "Period (ms)", "Frequency (Hz)", "TDR (CDR)"}));
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "input source", "Period (ms)",
                                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty A (%)",
                                      "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer3"})).back(), "PWM duty (%)");
  // Timer4 has fixed 16-bit width and no PWM, hence neither a bit count item nor the PWM items.
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer4"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(names(f.Item({"SPI interface"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                                      "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(names(f.Item({"UART interface", "UART1"})),
            (std::vector<std::string>{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate", "Parity",
                                      "Data bit count", "Stop bit count"}));
  EXPECT_EQ(names(f.Item({"Ext. interrupt"})).size(), 8u);
  // Port 0 pins carry the pin change item between "Debounce" and "Comment"; other ports don't.
  EXPECT_EQ(names(PinGroup(1)), (std::vector<std::string>{"Function", "Direction", "Pullup", "Open drain", "Debounce",
                                                          "Pin change INT.", "Comment"}));
  EXPECT_EQ(names(PinGroup(9)).size(), 6u);
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
}

TEST(Quist02Groups, ChannelsWithoutAPinHaveNoSubGroupButKeepTheirRecord) {
  // Indexes count from 0 and follow port x 8 + bit: 13 is P15 and 26 is P32. Without their
  // functions the INT5 and UART1 groups disappear from the grid.
  std::vector<std::string> pins = Quist02TestPins();
  pins[13] = "P15/AN13";  // no INT5
  pins[26] = "P32";       // no RxD1
  DeviceFixture f(std::make_unique<CDev_Quist02>(), "Quist02", "LQFP", pins);
  std::ofstream(f.workFile()) << "EXTINT5 1 1 3\n";
  f.Load();
  EXPECT_EQ(f.grid().FindPath({"Ext. interrupt", "INT5"}), nullptr);
  EXPECT_NE(f.grid().FindPath({"Ext. interrupt", "INT4"}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"UART interface", "UART1"}), nullptr);
  // The hidden channel is still written back as it was read. Opening a project with a smaller
  // package and saving it would otherwise lose the settings.
  EXPECT_NE(f.SavedText().find("EXTINT5 1 1 3\n"), std::string::npos);
}

TEST_F(Quist02Test, TypedValuesAreLimitedAndStored) {
  f.Load();
  // The external frequency is held between 1 and 12 MHz, and text that is not a number leaves the
  // earlier value standing.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 12000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.5");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 1000000.0);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "fast");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 1000000.0);  // not a number: unchanged
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x5B");
  EXPECT_EQ(dev().i2c.address0, 0x5A);
  f.Edit({"I2C interface", "Address 1 (even only)"}, "5b");
  EXPECT_EQ(dev().i2c.address1, 0x5A);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "00");
  EXPECT_EQ(dev().wdt.wdtCount, 1);
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "1FF");
  EXPECT_EQ(dev().wdt.wdtCount, 0xFF);
  // Too wide a value is cut, not limited: 0x80 has no bits left within seven, gives 0 and is
  // raised to 1. A limit would have given 0x7F. The watch-dog count works the same way with eight
  // bits.
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "80");
  EXPECT_EQ(dev().wt.count, 1);
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "150");
  // At the default 10 kHz a cycle has 800 clocks, split as 4 x high + 3 and 4 x low + 1. With high
  // 199 and low 0 that is 799 of 800, so 99.875 % is the highest duty possible here.
  EXPECT_EQ(dev().i2c.highCount, 199);  // 100 %: every one of the 199 counts high
  EXPECT_DOUBLE_EQ(dev().i2c.highDuty, 99.875);
  f.Edit(Timer(0, "TDR (CDR)"), "12345");
  EXPECT_EQ(dev().timer[0].captureCount, 0x2345);  // cut to the 16-bit register pair
}

TEST_F(Quist02Test, PeriodAndFrequencyOfZeroOrLessBecomeTheSmallPeriod) {
  f.Load();
  f.Edit(Timer(4, "Frequency (Hz)"), "0");
  // The refresh ran the search at once; the request itself was 1000 / 1e-8.
  EXPECT_DOUBLE_EQ(dev().timer[4].periodMs, 134217728.0 / 8e6 * 1000);
  dev().timer[4].periodMs = 1.0;
  CGridProperty* period = Timer(4, "Period (ms)");
  // Sets the item and reports the change by hand instead of using f.Edit(). The shortest period is
  // divider 2 with 4 counts, 8 clocks or 0.001 ms.
  period->SetValue("-3");
  dev().OnPropertyChanged(period);
  EXPECT_DOUBLE_EQ(dev().timer[4].periodMs, 8.0 / 8e6 * 1000);  // 1e-8 ms limited to the shortest
}

TEST_F(Quist02Test, PwmFunctionSetsTheInputBackToTheClock) {
  f.Load();
  // The external source is chosen first so that the switch to PWM has something to undo. PWM has
  // to run from the clock, therefore the model flag, the shown text and the enabled state must
  // change together.
  f.Edit(Timer(1, "input source"), "Timer0 input");
  EXPECT_TRUE(dev().timer[1].externalInput);
  f.Edit(Timer(1, "Function"), "PWM");
  EXPECT_FALSE(dev().timer[1].externalInput);
  EXPECT_EQ(Timer(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(Timer(1, "input source")->IsEnabled());
  EXPECT_TRUE(Timer(1, "PWM duty B (%)")->IsVisible());
}

TEST_F(Quist02Test, SpiAndUart0SwitchEachOtherOffWithABeepWarning) {
  f.Load();
  // The two blocks exclude each other, and the one switched on last wins. The loser is changed in
  // the model and in the grid, and a warning tells the user.
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Use or not"}, "Use");
  EXPECT_FALSE(dev().uart[0].use);
  EXPECT_TRUE(HasWarning("UART0 is disabled !"));
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Use or not"})->GetValue(), "Not use");
  // Choosing the same value again must not repeat the warning, since this time nothing was
  // switched off.
  f.Edit({"SPI interface", "Use or not"}, "Use");
  EXPECT_FALSE(HasWarning("UART0 is disabled !"));  // UART0 was already off
  f.Edit({"UART interface", "UART0", "Use or not"}, "Use");
  EXPECT_FALSE(dev().spi.use);
  EXPECT_TRUE(HasWarning("SPI is disabled !"));
  EXPECT_EQ(f.Item({"SPI interface", "Use or not"})->GetValue(), "Not use");
  // Channel 1 is free of the rule.
  f.Edit({"UART interface", "UART1", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Use or not"}, "Use");
  EXPECT_TRUE(dev().uart[1].use);
}

TEST_F(Quist02Test, PinChangeItemSetsTheBitOfItsPin) {
  f.Load();
  // Pins count from 1, so pin 4 is P03, bit 3 (0x08), and pin 8 is P07, bit 7 (0x80). Disabling
  // P03 clears its own bit and leaves 0x80.
  CGridProperty* item = PinGroup(4)->FindSubItem("Pin change INT.");  // P03
  f.Edit(item, "Enable");
  EXPECT_EQ(dev().pciMask, 0x08);
  f.Edit(PinGroup(8)->FindSubItem("Pin change INT."), "Enable");  // P07
  EXPECT_EQ(dev().pciMask, 0x88);
  f.Edit(item, "Disable");
  EXPECT_EQ(dev().pciMask, 0x80);
  EXPECT_TRUE(HasLine("void port_init()", L("PCI0 = 0x80;", "enable PCI port")));
  // The pin change vector is number 4, bit 4 of the first enable register. The enable line and the
  // routine appear because one pin is still enabled.
  EXPECT_TRUE(HasLine("void port_init()", L("IEN0 |= 0x10;", "enable PCI interrupt 0")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_PCI() interrupt 4"), std::string::npos);
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(Quist02Test, SearchResults) {
  auto& d = dev();
  const double fx = 8e6;
  // 2 kHz needs 8e6 / (2 x 2000) = 2000 clocks, which is 32 x 62.5. Rounded to 63 counts, stored
  // as 62, this gives 8e6 / (2 x 32 x 63) = 1984.126984 Hz. A request of 0 ends at the slowest
  // setting, 256 x 256.
  d.buzzer.buzFrequencyHz = 2000;
  d.BestFitBuzzer(fx);
  EXPECT_EQ(d.buzzer.buzPrescaler, 32);
  EXPECT_EQ(d.buzzer.buzCount, 62);
  EXPECT_EQ(Fmt("%.6lf", d.buzzer.buzFrequencyHz), "1984.126984");
  d.buzzer.buzFrequencyHz = 0;
  d.BestFitBuzzer(fx);
  EXPECT_EQ(d.buzzer.buzPrescaler, 256);
  EXPECT_EQ(d.buzzer.buzCount, 255);
  EXPECT_DOUBLE_EQ(d.buzzer.buzFrequencyHz, 61.03515625);

  // 100 kHz leaves 80 clocks in a cycle. The high part is 4 x 10 + 3 = 43 of them, so a request of
  // 50 % reads back as 53.75 %.
  d.i2c.sclHz = 100000;
  d.i2c.highDuty = 50;
  d.BestFitScl(fx);
  EXPECT_DOUBLE_EQ(d.i2c.sclHz, 100000.0);
  EXPECT_EQ(d.i2c.highCount, 10);
  EXPECT_EQ(d.i2c.lowCount, 9);
  EXPECT_DOUBLE_EQ(d.i2c.highDuty, 53.75);

  // The divisor is 16 x (divider + 1) in asynchronous mode, 8 x with double speed, and 2 x in
  // synchronous mode. The extreme requests show the limits: 255 at the slow end, and at the fast
  // end 0 for asynchronous but 1 for synchronous, 8e6 / (2 x 2) = 2 MHz.
  struct Baud {
    bool sync;
    double request;
    int divider, doubleSpeed;
    const char* achieved;
  } bauds[] = {{false, 9600, 51, 0, "9615.384615"},  {true, 100000, 39, 0, "100000.000000"},
               {false, 1, 255, 0, "1953.125000"},    {false, 1e9, 0, 1, "1000000.000000"},
               {true, 1, 255, 0, "15625.000000"},    {true, 1e9, 1, 0, "2000000.000000"}};
  for (const Baud& b : bauds) {
    d.uart[0].sync = b.sync;
    d.uart[0].baud = b.request;
    d.BestFitBaud(fx, 0);
    EXPECT_EQ(d.uart[0].baudValue, b.divider) << b.request;
    EXPECT_EQ(d.uart[0].doubleSpeed, b.doubleSpeed) << b.request;
    EXPECT_EQ(Fmt("%.6lf", d.uart[0].baud), b.achieved) << b.request;
  }

  // The stored count is the number of counts less one, and the select is the index into the
  // timer's divider table. On a tie a plain timer takes the larger divider: 0.5 ms on Timer1 is
  // 4000 clocks and 32 x 125 wins over 16 x 250. PWM prefers the smaller: 1 ms is 8000 clocks, and
  // 8 is the first divider that stays within 1024 counts.
  struct TimerCase {
    int n;
    bool bit16;
    int function;
    double ms;
    int select, count;
    double achievedMs;
  } timers[] = {
      {0, false, 0, 1.0, 3, 249, 1.0},                      // 32 x 250 / 8 MHz
      {0, true, 0, 1000.0, 5, 15624, 1000.0},             // within the 16.78 s limit
      {0, false, 0, 0.0001, 0, 3, 0.001},                   // below the shortest period
      {2, false, 0, 1e6, 6, 255, 4096.0 * 256 / 8e3},       // above the longest
      {4, true, 0, 10.0, 4, 1249, 10.0},                   // the later of equal candidates
      {1, false, 0, 0.5, 5, 124, 0.5},
      {3, false, 2, 0.1, 0, 799, 0.1},                      // PWM: the smaller prescaler on a tie
      {1, false, 2, 1.0, 3, 999, 1.0},
  };
  for (const TimerCase& c : timers) {
    common::JoinedTimer& t = d.timer[c.n];
    // Clears what the last case left behind; the search writes the achieved period over the
    // request, and mode flags would carry over too.
    t = common::JoinedTimer{};
    t.bit16 = c.bit16;
    t.function = c.function;
    t.periodMs = c.ms;
    common::FitJoinedTimer(d.timer, c.n, fx);
    EXPECT_EQ(t.prescalerSelect, c.select) << c.n << " " << c.ms;
    EXPECT_EQ(t.periodCount, c.count) << c.n << " " << c.ms;
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9) << c.n << " " << c.ms;
  }
}

TEST_F(Quist02Test, BuzzerRequestJustBelowADividerSettlesOnTheFirstRefresh) {
  f.Load();
  dev().buzzer.buzUse = true;
  // 243.5 Hz asks for about 16427 clocks, slightly more than the 64 x 256 = 16384 that divider 64
  // can reach. The result, 244.14 Hz, is also 128 x 128. The first search must already choose what
  // the second one, starting from 244.14, will choose; otherwise the registers change on a refresh
  // without an edit.
  f.Edit({"Buzzer", "Frequency (Hz)"}, "243.5");
  std::vector<std::string> first = Body("void BUZ_init()");
  f.Refresh();
  EXPECT_EQ(Body("void BUZ_init()"), first);
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZCR = 0x02;", "clock source")));
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZDR = 0xFF;", "count value")));
}

TEST_F(Quist02Test, LowSclDutyDoesNotDriftOnRefresh) {
  f.Load();
  dev().i2c.use = dev().i2c.master = true;
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "10000");
  // The high part moves in steps of 4 clocks out of 800, or 0.5 %, so 10 % cannot be met: 19 gives
  // 9.875 % and 20 gives 10.375 %. The stored duty is the achieved one and serves as the next
  // request, so rounding it anew must give the same count.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  const double duty = dev().i2c.highDuty;
  const int high = dev().i2c.highCount;
  for (int i = 0; i < 3; ++i) f.Refresh();
  EXPECT_DOUBLE_EQ(dev().i2c.highDuty, duty);
  EXPECT_EQ(dev().i2c.highCount, high);
}

TEST_F(Quist02Test, PwmDutyCounts) {
  auto& t = dev().timer[1];
  t.function = 2;
  // A period of 4 counts or less leaves the first duty count for every channel.
  t.periodMs = 4.0 / 8e6 * 1000;
  t.dutyPercent[0] = 0;
  t.dutyPercent[1] = 50;
  t.dutyPercent[2] = 100;
  common::FitJoinedTimer(dev().timer, 1, 8e6);
  EXPECT_EQ(t.periodCount, 3);
  for (int d = 0; d < 3; ++d) {
    EXPECT_EQ(t.dutyCount[d], 3) << d;
    EXPECT_DOUBLE_EQ(t.dutyPercent[d], 100.0) << d;
  }
  // With room for a real duty the count is kept from 3 up to one below the period count: 25 % of
  // 800 is 200 counts, stored as 199, 0 % is raised to 3, and 100 % stops at 798 while the period
  // count is 799.
  t.periodMs = 0.1;  // 800 counts
  t.dutyPercent[0] = 25;
  t.dutyPercent[1] = 0;
  t.dutyPercent[2] = 100;
  common::FitJoinedTimer(dev().timer, 1, 8e6);
  EXPECT_EQ(t.dutyCount[0], 199);
  EXPECT_EQ(t.dutyCount[1], 3);
  EXPECT_EQ(t.dutyCount[2], 798);
}

// The class's prescaler tables through the fast clock search and its brute-force twin.
TEST(Quist02Search, ClockSearchMatchesTheFullSweepOnEveryTable) {
  static const int t0[] = {2, 4, 8, 32, 128, 512, 2048};
  static const int t1[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
  static const int t2[] = {2, 4, 16, 64, 256, 1024, 4096};
  static const int t3[] = {1, 2, 16};
  static const int t4[] = {2, 4, 8, 16, 64, 256, 1024, 2048};
  struct Table {
    std::span<const int> p;
    bool descending;
    int maxCount;
  } tables[] = {{t0, false, 256}, {t0, false, 65536}, {t1, false, 256}, {t1, true, 1024}, {t2, false, 256},
                {t2, false, 65536}, {t3, false, 256}, {t3, true, 1024}, {t4, false, 65536}};
  for (const Table& t : tables)
    for (double fx : {1e6, 2e6, 4e6, 8e6, 11.0592e6})
      for (double ms = 0.0005; ms < 40000; ms *= 1.37) {
        common::ClockFit a = common::FitClock(fx, ms, t.p, t.descending, 4, t.maxCount);
        common::ClockFit b = common::FitClockBrute(fx, ms, t.p, t.descending, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << t.maxCount;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms << " " << t.maxCount;
      }
}

// ---- Refresh -----------------------------------------------------------------------------

TEST_F(Quist02Test, SixteenBitTimer0TakesTimer1) {
  f.Load();
  dev().timer[1].use = true;
  // Timer1 is already on when Timer0 becomes 16-bit. The pair then needs both counters, so Timer1
  // is switched off and its items are locked. Going back to 8-bit unlocks them.
  f.Edit(Timer(0, "Use or not"), "Use");
  f.Edit(Timer(0, "bit count"), "16bit");
  EXPECT_FALSE(dev().timer[1].use);
  EXPECT_EQ(Timer(1, "Use or not")->GetValue(), "Not use");
  for (const char* item : {"Use or not", "Function", "Period (ms)"}) EXPECT_FALSE(Timer(1, item)->IsEnabled()) << item;
  f.Edit(Timer(0, "bit count"), "8bit");
  EXPECT_TRUE(Timer(1, "Function")->IsEnabled());
  // Without a grid the rule holds all the same.
  dev().timer[2].use = dev().timer[2].bit16 = true;
  dev().timer[3].use = true;
  // Passing no grid must neither crash nor skip the rules between timers, so the model is
  // consistent even when nothing is shown.
  dev().UpdatePropertyValues(nullptr);
  EXPECT_FALSE(dev().timer[3].use);
}

TEST_F(Quist02Test, CountingAnExternalInputKeepsTheTypedCount) {
  f.Load();
  f.Edit(Timer(0, "input source"), "External");
  f.Edit(Timer(0, "TDR (CDR)"), "3C");
  f.Edit(Timer(1, "input source"), "Timer0 input");
  // The typed counts are the only source for the registers when an outside signal is counted. The
  // period of 7 ms set below is a marker that must come back unchanged, since no search may run on
  // it.
  dev().timer[1].captureCount = 0x21;
  dev().timer[0].periodMs = dev().timer[1].periodMs = 7.0;
  f.Refresh();
  EXPECT_EQ(dev().timer[0].periodCount, 0x3C);
  // Selects 7 and 15 lie one past the last divider of the two tables, which have 7 and 15 entries,
  // and stand for the outside input.
  EXPECT_EQ(dev().timer[0].prescalerSelect, 7);
  EXPECT_DOUBLE_EQ(dev().timer[0].periodMs, 7.0);
  EXPECT_EQ(dev().timer[1].periodCount, 0x21);
  EXPECT_EQ(dev().timer[1].prescalerSelect, 15);
  EXPECT_DOUBLE_EQ(dev().timer[1].periodMs, 7.0);
  EXPECT_FALSE(Timer(0, "Period (ms)")->IsVisible());
  EXPECT_TRUE(Timer(0, "TDR (CDR)")->IsVisible());
  EXPECT_EQ(Timer(0, "TDR (CDR)")->GetValue(), "0x3C");
  EXPECT_TRUE(Timer(1, "TDR (CDR)")->IsVisible());
  // Timer0 back on its clock: Timer1 counts its prescaled clock, 8-bit.
  f.Edit(Timer(0, "input source"), "Clock");
  // With Timer0 at 1 ms its divider is 32, so Timer1 counts at 250 kHz. Its 0.5 ms is then 125
  // counts, stored as 124.
  dev().timer[0].periodMs = 1.0;  // prescaler 32
  f.Edit(Timer(1, "Period (ms)"), "0.5");
  EXPECT_EQ(dev().timer[1].periodCount, 124);
  EXPECT_TRUE(Timer(1, "Period (ms)")->IsVisible());
}

TEST_F(Quist02Test, RefreshIsIdempotentAndShowsAchievedValues) {
  f.Load();
  // The three edits ask for values that cannot be met exactly, so that an unstable search would
  // show up as a difference after the second refresh.
  f.Edit(Timer(2, "Period (ms)"), "3.3333");
  f.Edit({"UART interface", "UART0", "Baudrate"}, "9600");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "1234");
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_EQ(f.Item({"UART interface", "UART0", "Baudrate"})->GetValue(), "9615.384615");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "Speed"})->IsVisible());
  EXPECT_FALSE(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible());
  std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Code generation: ports, clock and the blocks before the timers ------------------

TEST_F(Quist02Test, DefaultClockHasNothingToDo) {
  f.Load();
  // 8 MHz is the speed the part starts with, so no register is written. The BIT routine must be
  // missing as well, since it is needed for the clock switch.
  EXPECT_EQ(Body("void clock_init()"),
            (std::vector<std::string>{C("initialize operation clock"), C("internal RC clock (8.000000MHz)"),
                                      C("Nothing to do for the default clock")}));
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_BIT"), std::string::npos);
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Quist02Test, ClockSwitchThroughStop1) {
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "2.0");
  // Compared line by line because the order matters: the BIT interrupt and sei() come before the
  // STOP1 entry, and the interrupt is disabled after bit 0x80 of SCCR has been cleared. A
  // reordered sequence would fail here though it contains the same statements.
  std::vector<std::string> expected = {C("initialize operation clock"),
                                       C("internal RC clock (2.000000MHz)"),
                                       S("cli();"),
                                       L("IEN3 |= 0x10;", "Enable BIT interrupt"),
                                       S("sei();"),
                                       "",
                                       L("BCCR = 0x05;", "16msec BIT"),
                                       L("SCCR = 0xC0;", "Internal clock"),
                                       L("PCON = 0x03;", "STOP1 mode entry")};
  for (int i = 0; i < 5; ++i) expected.push_back(S("_nop_();"));
  expected.push_back(L("SCCR &= ~0x80;", "clock changed"));
  expected.push_back(L("IEN3 &= ~0x10;", "Disable BIT interrupt"));
  EXPECT_EQ(Body("void clock_init()"), expected);
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_BIT() interrupt 22"), std::string::npos);
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("// BIT interrupt"), std::string::npos);

  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(HasLine("void clock_init()", C("external clock")));
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x81;", "External clock")));
  // Nothing selected Xin or Xout on the pins, and an external clock cannot work without them, so
  // both warnings are expected.
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
}

TEST_F(Quist02Test, PortRegistersAndFunctionSelect) {
  // Pin settings are made before loading here and have to survive it, as no work file was written.
  // P03 is bit 3: as an input it clears that bit in P0IO (0xFF becomes 0xF7) and sets it in P0PU.
  dev().GetPin(4)->direction = 0;  // P03 input with pull-up
  dev().GetPin(4)->pullUp = 1;
  Select("AN9");
  Select("(SDA)");
  Select("(SCL)");
  f.Load();
  EXPECT_TRUE(HasLine("void port_init()", L("P0IO = 0xF7;", "direction")));
  EXPECT_TRUE(HasLine("void port_init()", L("P0PU = 0x08;", "pullup")));
  EXPECT_TRUE(HasLine("void port_init()", L("P3   = 0x00;", "port initial value")));
  EXPECT_FALSE(HasLine("void port_init()", L("P4IO = 0xFF;", "direction")));
  // AN9 is bit 1 of this register, and bit 7 routes I2C to the bracketed pins: 0x80 | 0x02 = 0x82.
  EXPECT_TRUE(HasLine("void port_init()", L("PSR1 = 0x82;", "I2C, AN14 ~ AN8")));
  dev().i2c.use = true;
  f.Refresh();
  EXPECT_FALSE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
  // Now three I2C functions are selected and they no longer form one clear pair. The routing bit
  // is dropped and the warning appears.
  Select("SDA");
  f.Refresh();
  EXPECT_TRUE(HasLine("void port_init()", L("PSR1 = 0x02;", "I2C, AN14 ~ AN8")));
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)"));
}

TEST_F(Quist02Test, AnalogBlocks) {
  f.Load();
  auto& d = dev();
  d.adc.use = true;
  d.adc.trigger = 3;
  d.adc.align = true;
  d.adc.sampling = 2;
  d.acomp.use = d.acomp.interrupt = true;
  d.acomp.event = 2;
  f.Refresh();
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCM2 = 0xA6;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(HasLine("void ADC_init()", L("ADCM = 0x00;", "setting")));
  // With the data aligned in the registers the body has no shift; clearing the flag below adds the
  // shift by four. S("") stands for a line with a single tab, which is not the same as an empty
  // one.
  EXPECT_EQ(Body("unsigned int ADC_read()"),
            (std::vector<std::string>{C("read A/D convertor"), S("unsigned int adcVal;"), S(""),
                                      L("while(!(ADCM & 0x10));", "wait ADC busy"),
                                      L("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), L("ADCM &= ~0x40;", "stop ADC"),
                                      S("return\tadcVal;")}));
  EXPECT_EQ(f.Text(SECTION_MAIN).find("ADC_read()"), std::string::npos);
  EXPECT_TRUE(HasLine("void COMP_init()", L("ACCSR = 0x8A;", "setting")));
  EXPECT_TRUE(HasWarning("Comparator : You have to use AC- port"));
  EXPECT_TRUE(HasLine("void COMP_init()", L("IEN3 |= 0x02;", "enable comparator interrupt")));
  d.adc.align = false;
  d.acomp.bandGap = true;
  f.Refresh();
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  // The band gap sets bit 0x40 on top of 0x8A. It replaces the outside reference, so the AC- pin
  // is no longer asked for.
  EXPECT_TRUE(HasLine("void COMP_init()", L("ACCSR = 0xCA;", "setting")));
  EXPECT_FALSE(HasWarning("Comparator : You have to use AC- port"));
}

TEST_F(Quist02Test, ExternalInterruptSixOnFallingEdge) {
  f.Load();
  dev().extInt[6] = {true, true, 4};
  f.Refresh();
  const char* h = "void ExINT_init()";
  // INT6 is bit 6 in these registers. A single edge leaves EIBOTH at 0, and the enable is bit 0 of
  // IEN5, because vector 30 is 5 x 6 + 0.
  EXPECT_TRUE(HasLine(h, L("EIEDGE = 0x40;", "level / edge")));
  EXPECT_TRUE(HasLine(h, L("EIPOLA = 0x40;", "polarity")));
  EXPECT_TRUE(HasLine(h, L("EIBOTH = 0x00;", "both polarity")));
  EXPECT_TRUE(HasLine(h, L("IEN5 |= 0x01;", "INT. 7,6")));
  EXPECT_TRUE(HasLine(h, L("EIENAB = 0x40;", "enable INT pin")));
  // INT6 is the only channel in use, so the lines for the enable registers of the other groups
  // must be left out, not written with an empty mask.
  for (const auto& l : Body(h)) {
    EXPECT_EQ(l.find("IEN0"), std::string::npos);
    EXPECT_EQ(l.find("IEN4"), std::string::npos);
  }
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_Ext6() interrupt 30"), std::string::npos);
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as INT6"));
}

TEST_F(Quist02Test, I2cSpiBitAndBuzzerLines) {
  f.Load();
  auto& d = dev();
  d.i2c.use = d.i2c.master = d.i2c.interrupt = true;
  d.i2c.sclHz = 100000;
  d.spi.use = d.spi.master = d.spi.msbFirst = true;
  d.spi.edge = 1;
  d.spi.speed = 4;
  d.spi.rx = true;
  d.bitUse = d.bitInterrupt = true;
  d.buzzer.buzUse = true;
  d.buzzer.buzFrequencyHz = 100;
  f.Refresh();
  // The counts 9 and 10 are those of the 100 kHz search. Low is written before high, and the mode
  // register follows after the rates are set.
  EXPECT_EQ(Body("void I2C_init()"),
            (std::vector<std::string>{C("initialize I2C interface"), C("Master : Frequency(Hz) = 100000.000000"),
                                      C("High duty = 53.750000(%)"), L("I2CSCLLR = 0x09;", "low count"),
                                      L("I2CSCLHR = 0x0A;", "high count"), L("I2CMR = 0x5C;", "setting"),
                                      L("IEN1 |= 0x08;", "Enable I2C interrupt")}));
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR = 0xAE;", "setting")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPISR = 0x01;", "pin enable")));
  EXPECT_TRUE(HasWarning("SPI : Select pin function as MoSi0"));
  EXPECT_TRUE(HasWarning("SPI : Select pin function as SCK0"));
  EXPECT_TRUE(HasLine("void BIT_init()", L("BCCR = 0x05;", "setting")));
  EXPECT_TRUE(HasLine("void BIT_init()", L("IEN3 |= 0x10;", "Enable BIT interrupt")));
  // 100 Hz needs 40000 clocks, which exceeds 128 x 256, so the largest divider, 256, is selected.
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZCR = 0x06;", "clock source")));
  // As a slave the device does not produce the clock: the rate comments give way to the word
  // Slave, and the own address is written.
  d.i2c.master = false;
  d.i2c.interrupt = false;
  d.i2c.address0 = 0x5A;
  f.Refresh();
  EXPECT_TRUE(HasLine("void I2C_init()", C("Slave")));
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CSAR = 0x5A;", "I2C address 0")));
  EXPECT_TRUE(HasLine("void I2C_init()", L("I2CMR = 0x48;", "setting")));
}

// ---- Code generation: timers, USART, watch-dog and watch timer ------------------------

TEST_F(Quist02Test, Timer0SixteenBitLines) {
  f.Load();
  auto& t = dev().timer[0];
  t.use = t.bit16 = true;
  // 0x1234 was chosen so that the two halves differ: the high byte 0x12 goes to T1DR and the low
  // byte 0x34 to T0DR. A swap would be noticed. The select 5 appears in T0CR as 0x82 | 5 << 2 =
  // 0x96.
  t.periodMs = 512.0 * (0x1234 + 1) / 8e3;  // prescaler 5 (512), count 0x1234
  f.Refresh();
  ASSERT_EQ(t.prescalerSelect, 5);
  ASSERT_EQ(t.periodCount, 0x1234);
  EXPECT_EQ(Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C(Fmt("16bit timer, period = %lfmS", t.periodMs)),
                                      L("T0CR = 0x96;", "timer setting"), L("T1CR = 0xBF;", "16bit"),
                                      L("T1DR = 0x12;", "period count High"), L("T0DR = 0x34;", "period count Low"),
                                      L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_EQ(f.Body("void Timer1_init()").size(), 0u);  // Timer1 is taken
}

TEST_F(Quist02Test, TimerExternalInputAndCaptureLines) {
  f.Load();
  auto& d = dev();
  d.timer[0].use = d.timer[0].externalInput = d.timer[0].bit16 = true;
  // Decimal 12345 is 0x3039, which gives the bytes 0x30 and 0x39 checked below.
  d.timer[0].captureCount = 12345 & 0xFFFF;
  d.timer[2].use = d.timer[2].bit16 = true;
  d.timer[2].function = 1;
  d.timer[4].use = true;
  d.timer[4].function = 1;
  // 32008 clocks cannot be divided by 16 without a remainder, so the preference for larger
  // dividers stops at 8, index 2: 0xA2 | 2 << 2 = 0xAA.
  d.timer[4].periodMs = 4.001;  // 8 x 4001 clocks: prescaler 8 is the last exact one
  f.Refresh();
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  EXPECT_TRUE(HasLine("void Timer0_init()", C("16bit timer, use external input EC0")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x9E;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T1DR = 0x30;", "period count High")));
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0DR = 0x39;", "period count Low")));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T3CR = 0x5F;", "16bit")));
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
  EXPECT_EQ(d.timer[4].prescalerSelect, 2);
  EXPECT_TRUE(HasLine("void Timer4_init()", L("T4CR = 0xAA;", "capture setting")));
  EXPECT_TRUE(HasWarning("Capture4 : You have to enable Ext.interrupt 4"));
  // Capture gets its signal through the external interrupt of the same number. With that channel
  // used and its interrupt on, the warning goes away.
  d.extInt[2].use = d.extInt[2].interrupt = true;
  f.Refresh();
  EXPECT_FALSE(HasWarning("Capture2 : You have to enable Ext.interrupt 2"));
}

TEST_F(Quist02Test, Timer1AndTimer3Lines) {
  f.Load();
  auto& d = dev();
  d.timer[1].use = d.timer[1].externalInput = true;
  d.timer[3].use = d.timer[3].highFirst = true;
  d.timer[3].function = 2;
  // 2000 clocks do not fit the 1024 counts of a 10-bit PWM at divider 1, so divider 2 with 1000
  // counts is taken. The count 999 is 0x3E7, with 0xE7 as its low byte.
  d.timer[3].periodMs = 2.0 * 1000 / 8e3;  // prescaler index 1, 1000 counts
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CR = 0x2F;", "timer setting")));
  EXPECT_TRUE(HasLine("void Timer1_init()", C(Fmt("8bit timer, period = %lfmS, using Timer0 clock",
                                                   d.timer[1].periodMs))));
  ASSERT_EQ(d.timer[3].prescalerSelect, 1);
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CR = 0xA6;", "PWM setting")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3PPR = 0xE7;", "period Low")));
}

TEST_F(Quist02Test, Timer1PwmLinesAndFlagClearing) {
  f.Load();
  auto& t = dev().timer[1];
  t.use = t.interrupt = true;
  t.function = 2;
  t.periodMs = 1024.0 / 8e3;  // 1024 counts at prescaler 1: periodCount 0x3FF
  // The three duties are picked so that the counts 0x100, 0x200 and 0x300 differ in their top two
  // bits, which share one register with those of the period.
  t.dutyPercent[0] = 257.0 / 1024 * 100;
  t.dutyPercent[1] = 513.0 / 1024 * 100;
  t.dutyPercent[2] = 769.0 / 1024 * 100;
  Select("PWM1AA");
  Select("PWM1CB");
  f.Refresh();
  ASSERT_EQ(t.periodCount, 0x3FF);
  ASSERT_EQ(t.dutyCount[0], 0x100);
  ASSERT_EQ(t.dutyCount[1], 0x200);
  ASSERT_EQ(t.dutyCount[2], 0x300);
  const char* h = "void Timer1_init()";
  EXPECT_TRUE(HasLine(h, C(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs))));
  EXPECT_TRUE(HasLine(h, C(Fmt("    PWM B duty = %lf%%", t.dutyPercent[1]))));
  // Two bits each for A, B, C and the period, from the top: 1, 2, 3, 3 is 01 10 11 11 = 0x6F.
  EXPECT_TRUE(HasLine(h, L("T1PHR = 0x6F;", "period & duty High")));
  EXPECT_TRUE(HasLine(h, L("T1PCR2 = 0xE1;", "enable PWM output")));
  EXPECT_TRUE(HasLine(h, L("T1PCR3 = 0x08;", "set PWM output")));
  EXPECT_TRUE(HasLine(h, L("T1DLYC = 0x00;", "TODO: do yourself, PWM dalay CA & CB")));
  EXPECT_TRUE(HasLine(h, L("T1IMSK = 0xFC;", "TODO: do yourself, interrupt masking")));
  EXPECT_TRUE(HasLine(h, L("IEN2 |= 0x02;", "Enable Timer1 interrupt")));
  // The routine clears six flags, bits 7 down to 2 of T1ISR, the same bits as in the 0xFC mask.
  // Each is tested first and written back alone. The size is checked again after another refresh,
  // because the lines must be generated afresh and not appended.
  std::vector<std::string> routine = f.Body("void INT_Timer1() interrupt 13", SECTION_INTERRUPTS);
  ASSERT_EQ(routine.size(), 8u);
  EXPECT_EQ(routine[2], "\tif (T1ISR & 0x80) T1ISR = 0x80;\t// clear IOVR");
  EXPECT_EQ(routine[7], "\tif (T1ISR & 0x04) T1ISR = 0x04;\t// clear ICAP");
  f.Refresh();
  EXPECT_EQ(f.Body("void INT_Timer1() interrupt 13", SECTION_INTERRUPTS).size(), 8u);
}

TEST_F(Quist02Test, UsartLines) {
  f.Load();
  auto& u = dev().uart[0];
  u.use = u.rxInterrupt = true;
  u.dataBits = 9;
  u.parity = 1;
  u.stopBits = 2;
  f.Refresh();
  const char* h = "void UART_init()";
  // The comment shows the achieved baud rate without decimals: 9615.38 for the default 9600,
  // divider 51 = 0x33.
  EXPECT_TRUE(HasLine(h, C("UART0 : ASync. 9615bps E 9 2")));
  EXPECT_TRUE(HasLine(h, L("UCTRL1 = 0x2E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine(h, L("UCTRL2 |= 0xAC;", "interrupt, speed")));
  EXPECT_TRUE(HasLine(h, L("UCTRL3 = 0x04;", "stop bit")));
  EXPECT_TRUE(HasLine(h, L("//UCTRL3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(HasLine(h, L("UBAUD = 0x33;", "baud rate")));
  EXPECT_TRUE(HasLine(h, L("IEN1 |= 0x01;", "enable UART interrupt")));
  EXPECT_TRUE(HasWarning("UART0 : Select pin function as RxD0"));

  u.use = false;
  auto& v = dev().uart[1];
  v.use = v.rxInterrupt = v.txInterrupt = true;
  f.Refresh();
  std::vector<std::string> body = Body(h);
  ASSERT_GE(body.size(), 3u);
  EXPECT_EQ(body[1], C("UART1 : ASync. 9615bps N 8 1"));  // no empty line before the only channel
  // The register names need care: UCTRL12 is control register 2 of UART1, while UCTRL1 and UCTRL2
  // above belong to UART0, which carries no channel digit.
  EXPECT_TRUE(HasLine(h, L("UCTRL12 = 0x02;", "activate UART1")));
  EXPECT_TRUE(HasLine(h, L("IEN1 |= 0x30;", "enable UART interrupt")));
  // With UART0 off, the write function tests for channel 1 alone; a branch for an unused channel
  // would refer to registers that were not set up.
  EXPECT_EQ(Body("void UART_write(unsigned char ch, unsigned char dat)"),
            (std::vector<std::string>{L("if (ch == (unsigned char)1) {", "UART1"),
                                      L("\twhile(!(USTAT1 & 0x80));", "wait"), L("\tUDATA1 = dat;", "write"),
                                      S("}")}));
}

TEST_F(Quist02Test, WatchDogAndWatchTimerLines) {
  f.Load();
  dev().wdt.wdtUse = dev().wdt.wdtReset = true;
  dev().wt.use = true;
  dev().wt.period = 3;
  dev().wt.clockSource = 2;
  f.Refresh();
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTMR = 0xC0;", "setting")));
  EXPECT_TRUE(HasLine("void WDT_init()", S("WDT_clear();")));
  // When the watch-dog resets the part there is no interrupt to serve, so neither routine nor
  // enable may appear. Turning the reset off below brings both, with vector 21 as bit 3 of IEN3.
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_WDT"), std::string::npos);
  EXPECT_EQ(Body("void WDT_clear()"), (std::vector<std::string>{L("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  // The period sits from bit 2 up and the clock source in the low bits: 0x80 | 3 << 2 | 2 = 0x8E.
  EXPECT_TRUE(HasLine("void WT_init()", L("WTMR = 0x8E;", "setting")));
  dev().wdt.wdtReset = false;
  f.Refresh();
  EXPECT_TRUE(HasLine("void WDT_init()", L("IEN3 |= 0x08;", "Enable WDT interrupt")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_WDT() interrupt 21"), std::string::npos);
}

}  // namespace
