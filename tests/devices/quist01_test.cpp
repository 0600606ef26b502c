/*
 * Drives the Quist01 device model through a DeviceFixture and checks its system clock, saved
 * records, property grid, divider searches and the C code it generates. A typical test loads the
 * project, changes settings through grid edits or by writing model fields, then compares model
 * values, grid text, saved text or emitted lines. After direct field writes a test calls Refresh()
 * before it looks at generated text; f.Edit() is checked without a separate refresh. The search
 * tests call the fitting functions straight on the model, with no project loaded.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/kit/Searches.h"
#include "devices/early/Quist01.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Builds the exact text of an emitted line. A statement shorter than 16 characters is padded with
// spaces before the second tab and a longer one runs on uncut, so tests can pass the bare
// statement and still match the line character for character.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

class Quist01Test : public ::testing::Test {
 protected:
  Quist01Test() : f(std::make_unique<CDev_Quist01>(), "Quist01", "LQFP", Quist01TestPins()) {}
  // The cast needs no check because the constructor above puts a CDev_Quist01 into the fixture; a
  // fixture built with another device class would make it undefined.
  CDev_Quist01& dev() { return static_cast<CDev_Quist01&>(f.dev()); }
  early::Quist01FamilyDevice& q() { return dev(); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Picks a pin function by searching for the pin that offers it and then counting up to the index
  // under which the pin lists it. The assertion matters for the loop, which has no upper bound and
  // ends on the first matching name. A failed ASSERT leaves this helper but not the calling test.
  // The model is changed directly, so generated text follows after a refresh.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Compares whole lines, so tabs, padding and the trailing comment must match too. A missing
  // function body and a missing line both give false, which is why negative checks are paired with
  // positive ones on the same header where possible.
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
  CGridProperty* Timer(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  DeviceFixture f;
};

// ---- Model and records -------------------------------------------------------------------

TEST_F(Quist01Test, SystemClockBySourceAndIndex) {
  // Source 0 takes the RC frequency by index, source 1 the external frequency, source 2 the PLL
  // table, source 3 gives 125 kHz. PLL index 0 is the bare 32768 Hz and index 16 is 32768 x 616 =
  // 20185088 Hz. An index or source outside its list falls back to 8 MHz, as 5, 17, -1 and source
  // 4 show.
  struct Case {
    int source, rc, pll;
    double hz;
  } cases[] = {{0, 0, 0, 8e6},      {0, 3, 0, 1e6},      {0, 5, 0, 8e6},         {1, 0, 0, 5e6},
               {2, 0, 0, 32768},    {2, 0, 16, 20185088}, {2, 0, 17, 8e6},        {2, 0, -1, 8e6},
               {3, 0, 0, 125000},   {4, 0, 0, 8e6}};
  for (const Case& c : cases) {
    q().clockSource = c.source;
    q().intFreqIndex = c.rc;
    q().pllIndex = c.pll;
    q().extClockHz = 5e6;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), c.hz) << c.source << " " << c.rc << " " << c.pll;
  }
}

TEST_F(Quist01Test, VectorTableHas32EntriesNoneEmpty) {
  ASSERT_EQ(dev().vectors.size(), 32u);
  for (const auto& v : dev().vectors) EXPECT_STRNE(v.routineName, "");
  // The position in this table is the interrupt number in the generated routine, and it also fixes
  // the enable bit: number / 6 selects the register, number % 6 the bit. For example 23 (SPI1) is
  // bit 5 of IE3, the 0x20 expected further down, so moving an entry breaks both.
  EXPECT_STREQ(dev().vectors[5].routineName, "INT_PCI7()");
  EXPECT_STREQ(dev().vectors[5].description, "Pin change interrupt (P7)");
  EXPECT_STREQ(dev().vectors[17].routineName, "INT_Timer5()");
  EXPECT_STREQ(dev().vectors[23].routineName, "INT_SPI1()");
  EXPECT_STREQ(dev().vectors[27].routineName, "INT_USART3_Tx()");
  EXPECT_STREQ(dev().vectors[28].routineName, "INT_Ext4()");
}

TEST_F(Quist01Test, SavedFileHoldsEveryRecordInOrder) {
  f.Load();
  std::string saved = f.SavedText();
  std::string device = "CLK 0 0 0 8000000.000000\n";
  ASSERT_NE(saved.find(device), std::string::npos) << saved;
  // Frequencies are saved as achieved at 8 MHz, not as requested: the buzzer is 8e6 / (2 x 256 x
  // 256) = 61.035156 Hz, the baud rate 8e6 / (16 x 52) = 9615.384615, and the SCL high part 403 of
  // 800 clocks = 50.375 %.
  device = "ADC 0 0 0 0 0\nBIT 0 0 5\nBUZ 0 61.035156\n";
  for (int n = 0; n < 8; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 0 50.375000 10000.000000\nSPI0 0 0 0 0 0 0 0 0 0\nSPI1 0 0 0 0 0 0 0 0 0\n";
  // Timer1's longest 8-bit period on the clock is 16 x 256 counts.
  for (int n = 0; n < 6; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 %s 0 0 50.000000\n", n, n >= 2 ? 1 : 0, n == 1 ? "0.512000" : "1.000000");
  for (int n = 0; n < 4; ++n) device += Fmt("UART%d 0 0 0 0 9615.384615 0 8 1\n", n);
  device += "WDT 0 0 1\nWT 0 0 0 0 1\nPCI 0 0\n";
  // Guards the subtraction below. The sizes are unsigned, so a saved text shorter than the
  // expected tail would wrap around and make substr throw instead of reporting a plain failure.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  // The clock record stands ahead of the pin records, whereas the block compared above must be the
  // very end of the file.
  EXPECT_LT(saved.find("CLK "), saved.find("PORT001"));
}

TEST_F(Quist01Test, RecordsReadAndMadeSafe) {
  // Mixes valid lines with values outside their ranges, repeated tags, a lower-case tag and
  // channel numbers the part does not have (SPI2, TMR6, UART4). Loading must still succeed, with
  // bad fields replaced one by one and the good fields of the same line kept.
  WriteWorkFile(
      "CLK 2 5 17 30000000.0\n"
      "BIT 1 1 2\nBIT 0 0 6\n"
      "I2C 1 0 1 0x10 0 10.0 50000.0\nI2C 1 1 0 81 7 20.0 20000.0\n"
      "wt 1 0 2 1 5\n"
      "SPI1 1 1 1 1 7 9 1 1 1\nSPI2 1 1 1 1 1 1 1 1 1\n"
      "TMR0 1 0 1 0 2 1.0 70000 0 150.0\nTMR5 1 0 1 1 2 2.0 12 1 -3.0\nTMR6 1 1 1 1 1 9.0 1 1 1.0\n"
      "UART3 1 1 1 1 4800.0 4 4 3\nUART4 1 0 0 0 1.0 0 8 1\n"
      "EXTINT2 1 1 5\n"
      "PCI 257 3\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(q().clockSource, 2);
  EXPECT_EQ(q().intFreqIndex, 0);              // outside 0..3
  EXPECT_EQ(q().pllIndex, 0);                  // outside 0..16: read as the first choice
  EXPECT_DOUBLE_EQ(q().extClockHz, 10000000.0);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 32768.0);
  EXPECT_TRUE(q().bitUse);                     // the first BIT line
  EXPECT_TRUE(q().i2c.interrupt);               // the last I2C line
  // The address keeps its upper seven bits: 81 is 0x51, and with bit 0 cleared it becomes 0x50 =
  // 80.
  EXPECT_EQ(q().i2c.address0, 80);
  EXPECT_TRUE(q().wt.use);
  EXPECT_EQ(q().wt.count, 5);
  EXPECT_TRUE(q().spi[1].use);
  EXPECT_EQ(q().spi[1].edge, 0);
  EXPECT_EQ(q().spi[1].speed, 0);
  EXPECT_FALSE(q().spi[0].use);                // SPI2 changes nothing
  EXPECT_EQ(q().timer[0].function, 0);         // Timer0 has no PWM
  // Counts are cut to 16 bits rather than limited: 70000 - 65536 leaves 4464. Duties behave
  // differently and are limited to 0..100, so 150 reads as 100 and -3 as 0.
  EXPECT_EQ(q().timer[0].captureCount, 70000 & 0xFFFF);
  EXPECT_DOUBLE_EQ(q().timer[0].dutyPercent[0], 100.0);
  EXPECT_EQ(q().timer[5].function, 2);
  EXPECT_DOUBLE_EQ(q().timer[5].dutyPercent[0], 0.0);
  EXPECT_EQ(q().uart[3].parity, 0);
  EXPECT_EQ(q().uart[3].dataBits, 8);
  EXPECT_EQ(q().uart[3].stopBits, 1);
  EXPECT_TRUE(q().uart[3].sync);
  EXPECT_EQ(q().extInt[2].detection, 0);       // four choices here
  // The enable masks are eight bits wide, one bit for each pin of the port, so 257 (0x101) loses
  // its ninth bit and leaves 0x01.
  EXPECT_EQ(q().pciEnableP0, 0x01);
  EXPECT_EQ(q().pciEnableP7, 0x03);
}

TEST_F(Quist01Test, SaveLoadSaveRoundTrip) {
  f.Load();
  auto& b = q();
  b.clockSource = 2;
  b.pllIndex = 14;
  b.adc.use = true;
  b.adc.trigger = 4;
  b.extInt[3] = {true, true, 3};
  // The initializer has ten values while a saved SPI line of this device holds nine, so a setting
  // outside the record would not survive the second load and must stay at its default here.
  b.spi[1] = {true, false, true, true, 2, 6, false, true, false, true};
  b.timer[3].use = true;
  b.timer[3].function = 2;
  b.timer[3].dutyPercent[0] = 30;
  b.uart[2].use = b.uart[2].sync = true;
  b.uart[2].baud = 100000;
  b.pciEnableP7 = 0x42;
  // The refresh replaces requested values by the achieved ones. The text has to be taken after it,
  // since the second device refits what it reads and would otherwise save something else.
  f.Refresh();
  const std::string first = f.SavedText();
  DeviceFixture g(std::make_unique<CDev_Quist01>(), "Quist01", "LQFP", Quist01TestPins());
  std::ofstream(g.workFile()) << first;
  g.Load();
  EXPECT_EQ(g.SavedText(), first);
  EXPECT_EQ(g.AllText(), f.AllText());
}

// ---- Groups and edits -------------------------------------------------------------------

TEST_F(Quist01Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Basic interval timer",
                                              "Buzzer", "Ext. interrupt", "I2C interface", "SPI interface",
                                              "Timer/Capture/PWM", "UART interface", "Watch-dog timer",
                                              "Watch timer"}));
  // The null test in the loop condition turns a missing group into an empty list, so the
  // comparison fails with a readable difference instead of a crash.
  auto names = [](CGridProperty* g) {
    std::vector<std::string> v;
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
    return v;
  };
  EXPECT_EQ(names(f.Item({"System clock"})),
            (std::vector<std::string>{"Clock source", "Int. Freq. (MHz)", "PLL Freq. (Hz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names(f.Item({"SPI interface"})), (std::vector<std::string>{"SPI0", "SPI1"}));
  EXPECT_EQ(names(f.Item({"SPI interface", "SPI1"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed",
                                      "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM"})).size(), 6u);
  EXPECT_EQ(names(f.Item({"Timer/Capture/PWM", "Timer4"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "input source", "Period (ms)",
                                      "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(names(f.Item({"UART interface"})), (std::vector<std::string>{"UART0", "UART1", "UART2", "UART3"}));
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT7", "Detection"})->GetOptionCount(), 4);
  EXPECT_EQ(Timer(4, "TDR (CDR)")->GetValue(), "0x0000");
  EXPECT_EQ(f.Item({"Watch timer", "WTR (7bit Hex)"})->GetValue(), "0x01");
  // Ports 0 and 7 carry the pin change item.
  CGridProperty* p70 = f.grid().FindPath({"I/O ports", "P7 :", "#57  : P70"});
  // An assertion rather than an expectation, because the next line dereferences the item.
  ASSERT_NE(p70, nullptr);
  EXPECT_NE(p70->FindSubItem("Pin change INT."), nullptr);
  EXPECT_EQ(f.grid().FindPath({"I/O ports", "P8 :", "#65  : P80", "Pin change INT."}), nullptr);
}

TEST(Quist01Groups, APackageWithoutMiSo1ShowsOnlySpi0) {
  std::vector<std::string> pins = Quist01TestPins();
  // The pin list counts from 0 while pin names count from 1: index 33 is pin 34, port 4 bit 1.
  // Replacing its entry takes the MiSo1 function away, and with it the whole SPI1 group.
  pins[33] = "P41";
  DeviceFixture f(std::make_unique<CDev_Quist01>(), "Quist01", "LQFP", pins);
  f.Load();
  EXPECT_NE(f.grid().FindPath({"SPI interface", "SPI0"}), nullptr);
  EXPECT_EQ(f.grid().FindPath({"SPI interface", "SPI1"}), nullptr);
}

TEST_F(Quist01Test, TypedValuesAreLimitedAndStored) {
  f.Load();
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "15");
  EXPECT_DOUBLE_EQ(q().extClockHz, 10000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "10.000000");
  // The register is seven bits wide and 0 is not accepted: 0 is raised to 1, and FF comes out as
  // 0x7F. Both entries are read as hexadecimal, with or without the 0x prefix.
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "0x00");
  EXPECT_EQ(q().wt.count, 1);
  f.Edit({"Watch timer", "WTR (7bit Hex)"}, "FF");
  EXPECT_EQ(q().wt.count, 0x7F);
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x51");
  EXPECT_EQ(q().i2c.address0, 0x50);
  f.Edit({"UART interface", "UART2", "Baudrate"}, "fast");
  EXPECT_EQ(Fmt("%.6lf", q().uart[2].baud), "9615.384615");  // not a number: unchanged
  // A frequency of 0 asks for an endless period, which ends at the longest the timer can make:
  // 2048 x 65536 = 134217728 clocks, or 16777.216 ms at 8 MHz.
  f.Edit(Timer(2, "Frequency (Hz)"), "0");
  EXPECT_DOUBLE_EQ(q().timer[2].periodMs, 134217728.0 / 8e6 * 1000);
  f.Edit({"System clock", "Clock source"}, "fSub/PLL");
  EXPECT_FALSE(f.Item({"System clock", "Int. Freq. (MHz)"})->IsEnabled());
  EXPECT_TRUE(f.Item({"System clock", "PLL Freq. (Hz)"})->IsEnabled());
  f.Edit({"SPI interface", "SPI1", "Mode"}, "Master");
  EXPECT_TRUE(f.Item({"SPI interface", "SPI1", "Speed"})->IsEnabled());
  EXPECT_FALSE(f.Item({"SPI interface", "SPI0", "Speed"})->IsEnabled());
}

TEST_F(Quist01Test, PinChangeItemsOfPorts0And7) {
  f.Load();
  f.Edit(f.Item({"I/O ports", "P7 :", "#58  : P71", "Pin change INT."}), "Enable");
  f.Edit(f.Item({"I/O ports", "P0 :", "#3   : P02/INT2", "Pin change INT."}), "Enable");
  // The bit is the pin's place within its port: P71 gives 1 << 1 = 0x02 and P02 gives 1 << 2 =
  // 0x04. The two ports have separate masks and separate interrupt enables.
  EXPECT_EQ(q().pciEnableP7, 0x02);
  EXPECT_EQ(q().pciEnableP0, 0x04);
  EXPECT_TRUE(HasLine("void port_init()", L("PCI7 = 0x02;", "enable PCI7 port")));
  EXPECT_TRUE(HasLine("void port_init()", L("IE |= 0x20;", "enable PCI interrupt 7")));
  EXPECT_TRUE(HasLine("void port_init()", L("IE |= 0x10;", "enable PCI interrupt 0")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_PCI7() interrupt 5"), std::string::npos);
  EXPECT_TRUE(HasLine("void port_init()", L("PAIO = 0xFF;", "direction")));
}

TEST_F(Quist01Test, TimerItemStates) {
  f.Load();
  f.Edit(Timer(3, "input source"), "External");
  // With an external input there is no known clock, so the typed count replaces the period as the
  // editable value.
  EXPECT_TRUE(Timer(3, "TDR (CDR)")->IsEnabled());
  EXPECT_FALSE(Timer(3, "Period (ms)")->IsEnabled());
  // PWM needs the internal clock. Choosing it resets the input source and locks the item; going
  // back to Timer unlocks the item, as the checks below show.
  f.Edit(Timer(3, "Function"), "PWM");
  EXPECT_FALSE(q().timer[3].externalInput);
  EXPECT_EQ(Timer(3, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(Timer(3, "input source")->IsEnabled());
  EXPECT_TRUE(Timer(3, "PWM duty (%)")->IsEnabled());
  f.Edit(Timer(3, "Function"), "Timer");
  EXPECT_TRUE(Timer(3, "input source")->IsEnabled());
  EXPECT_FALSE(Timer(3, "PWM duty (%)")->IsEnabled());

  // Switched on in the model first, so that the check after the 16-bit edit proves Timer1 was
  // really switched off and not just unused from the start.
  q().timer[1].use = true;
  f.Edit(Timer(0, "Use or not"), "Use");
  f.Edit(Timer(0, "bit count"), "16bit");
  EXPECT_FALSE(q().timer[1].use);
  EXPECT_EQ(Timer(1, "Use or not")->GetValue(), "Not use");
  EXPECT_FALSE(Timer(1, "Use or not")->IsEnabled());
  // The text is read as hexadecimal 0x12345 and cut to 16 bits, hence 0x2345. In 8-bit mode the
  // register is half as wide.
  f.Edit(Timer(0, "TDR (CDR)"), "12345");
  EXPECT_EQ(Timer(0, "TDR (CDR)")->GetValue(), "0x2345");
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(Quist01Test, SearchResults) {
  auto& b = q();
  const double fx = 8e6;
  // 20 s is beyond the range, so the search settles on the last divider, index 7 (2048), with the
  // full 65536 counts. The stored count is one less than the clocks counted, here and in the cases
  // below.
  b.timer[2].periodMs = 20000;
  b.BestFitTimer(fx, 2);
  EXPECT_EQ(b.timer[2].prescalerSelect, 7);
  EXPECT_EQ(b.timer[2].periodCount, 65535);
  EXPECT_DOUBLE_EQ(b.timer[2].periodMs, 16777.216);
  b.uart[0].baud = 9600;
  b.BestFitBaud(fx, 0);
  EXPECT_EQ(b.uart[0].doubleSpeed, 0);
  EXPECT_EQ(b.uart[0].baudValue, 51);
  EXPECT_EQ(Fmt("%.6lf", b.uart[0].baud), "9615.384615");
  b.BestFitScl(fx);
  // 10 kHz at 8 MHz is 800 clocks in each SCL cycle. The high part takes 4 x 100 + 3 = 403 of them
  // and the low part 4 x 99 + 1 = 397, which gives the 50.375 % stored below.
  EXPECT_EQ(b.i2c.highCount, 100);
  EXPECT_EQ(b.i2c.lowCount, 99);
  EXPECT_DOUBLE_EQ(b.i2c.highDuty, 50.375);
  b.BestFitBuzzer(fx);
  EXPECT_EQ(b.buzzer.buzPrescaler, 256);
  EXPECT_EQ(b.buzzer.buzCount, 255);

  // The tie rule shows best at 1 ms = 8000 clocks. The timer search goes through the dividers
  // upwards and lets a later equal result win, so 64 x 125 beats 4 x 2000. The PWM search goes
  // downwards under the same rule, so the smallest divider wins and the duty gets the finest
  // steps.
  struct Case {
    int n, function;
    bool external;
    double ms;
    int select, count;
    double achieved;
  } cases[] = {
      {0, 0, false, 1.0, 3, 124, 1.0},          // 64 x 125
      {1, 0, false, 0.1, 2, 49, 0.1},           // 16 x 50, the later of equal candidates
      {1, 2, false, 0.0001, 0, 3, 0.0005},      // shortest PWM: 4 counts
      {5, 0, false, 1.0, 4, 124, 1.0},          // 64 x 125, the last exact divider
      {4, 2, false, 1.0, 0, 7999, 1.0},         // PWM from the largest divider: 1 x 8000 wins
  };
  for (const Case& c : cases) {
    auto& t = b.timer[c.n];
    // Starts from default settings, because a search overwrites the requested period with the
    // achieved one and an earlier case would leak into this one.
    t = common::JoinedTimer{};
    t.function = c.function;
    t.periodMs = c.ms;
    if (c.n == 0) b.BestFitTimer0(fx);
    else if (c.n == 1) b.BestFitTimer1(fx);
    else b.BestFitTimer(fx, c.n);
    EXPECT_EQ(t.prescalerSelect, c.select) << c.n << " " << c.ms;
    EXPECT_EQ(t.periodCount, c.count) << c.n << " " << c.ms;
    EXPECT_NEAR(t.periodMs, c.achieved, 1e-12) << c.n << " " << c.ms;
  }
  // A PWM period of 4 counts keeps the first duty count, and stores its duty.
  EXPECT_EQ(b.timer[1].dutyCount[0], 3);
  EXPECT_DOUBLE_EQ(b.timer[1].dutyPercent[0], 100.0);
  // Counting an external input keeps the period and takes the typed count.
  auto& t3 = b.timer[3];
  t3 = common::JoinedTimer{};
  t3.externalInput = true;
  t3.captureCount = 0x1234;
  t3.periodMs = 7.5;
  b.BestFitTimer(fx, 3);
  EXPECT_EQ(t3.prescalerSelect, 0);
  EXPECT_EQ(t3.periodCount, 0x1234);
  EXPECT_DOUBLE_EQ(t3.periodMs, 7.5);
}

// Compares the fast search with the exhaustive one for tables of both directions. The counts run
// from 4 up to 256, 1024 for 10-bit PWM, or 65536. Periods grow by a factor of 1.41 and pass both
// ends of the range: at 8 MHz the longest, 4096 x 65536 clocks, is about 33554 ms. When a divider
// table in the device changes, the copy here has to change with it.
TEST(Quist01Search, ClockSearchMatchesTheFullSweepOnEveryTable) {
  static const int t0[] = {2, 4, 16, 64, 256, 1024, 4096};
  static const int t1[] = {1, 2, 16};
  static const int tn[] = {1, 4, 8, 16, 64, 256, 1024, 2048};
  struct Table {
    std::span<const int> p;
    bool descending;
    int maxCount;
  } tables[] = {{t0, false, 256}, {t0, false, 65536}, {t1, false, 256}, {t1, true, 1024},
                {tn, false, 65536}, {tn, true, 65536}};
  for (const Table& t : tables)
    for (double fx : {125000.0, 32768.0, 8e6, 20185088.0})
      for (double ms = 0.0005; ms < 40000; ms *= 1.41) {
        common::ClockFit a = common::FitClock(fx, ms, t.p, t.descending, 4, t.maxCount);
        common::ClockFit b = common::FitClockBrute(fx, ms, t.p, t.descending, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
}

TEST_F(Quist01Test, RefreshIsIdempotent) {
  f.Load();
  q().timer[4].use = true;
  q().timer[4].function = 2;
  // 3.3333 ms is 26666.4 clocks and cannot be met exactly. The achieved value becomes the next
  // request, so a search that rounded differently the second time would let the settings creep
  // with each refresh.
  f.Edit(Timer(4, "Period (ms)"), "3.3333");
  f.Edit(Timer(4, "PWM duty (%)"), "33.3");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "7");
  const std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Code generation ---------------------------------------------------------------------

TEST_F(Quist01Test, DefaultsWritePortsAndClockOnly) {
  f.Load();
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("internal RC clock (8.0MHz)"), C("Nothing to do for the default clock")}));
  const std::string main = f.Text(SECTION_MAIN);
  EXPECT_NE(main.find("port_init();"), std::string::npos);
  EXPECT_NE(main.find("clock_init();"), std::string::npos);
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_BIT"), std::string::npos);
}

TEST_F(Quist01Test, PortFunctionRegistersTakeTheSelectedAnalogInputs) {
  f.Load();
  const char* h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("PSR0 = 0x00;", "AN7 ~ AN0")));
  EXPECT_TRUE(HasLine(h, L("PSR1 = 0x00;", "I2C, AN14 ~ AN8")));
  // In both registers the bit follows the input number: AN0 and AN7 give 0x01 | 0x80 = 0x81, while
  // AN8, AN10 and AN14 give 0x01 | 0x04 | 0x40 = 0x45.
  for (const char* name : {"AN0", "AN7", "AN8", "AN10", "AN14"}) Select(name);
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("PSR0 = 0x81;", "AN7 ~ AN0")));
  EXPECT_TRUE(HasLine(h, L("PSR1 = 0x45;", "I2C, AN14 ~ AN8")));
}

TEST_F(Quist01Test, ClockSwitchLines) {
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "1.0");
  // The whole body is compared because the order counts: the BIT interrupt is enabled and
  // interrupts are switched on before STOP1 is entered, and it is disabled again after the clock
  // has changed. Bit 0x80 of SCCR, set before the stop, is cleared after it.
  std::vector<std::string> expected = {C("internal RC clock (1.0MHz)"),
                                       S("cli();"),
                                       L("BCCR = 0x05;", "16msec BIT"),
                                       L("IE3 |= 0x10;", "Enable BIT interrupt"),
                                       S("sei();"),
                                       "",
                                       L("SCCR = 0xE0;", "Internal clock"),
                                       L("PCON = 0x03;", "STOP1 mode entry")};
  for (int i = 0; i < 5; ++i) expected.push_back(S("_nop_();"));
  expected.push_back(L("SCCR &= ~0x80;", "clock changed"));
  expected.push_back(L("IE3 &= ~0x10;", "Disable BIT interrupt"));
  EXPECT_EQ(f.Body("void clock_init()"), expected);
  // The clock switch enables the BIT interrupt, so its routine must be generated even though the
  // interval timer itself is not in use.
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_BIT() interrupt 22"), std::string::npos);

  f.Edit({"System clock", "Clock source"}, "fSub/PLL");
  f.Edit({"System clock", "PLL Freq. (Hz)"}, "20.19M");
  EXPECT_TRUE(HasLine("void clock_init()", C("PLL clock (20.19MHz)")));
  EXPECT_TRUE(HasLine("void clock_init()", L("PLLCR = 0x01;", "set PLL divider")));
  // The low bits of SCCR carry the clock source: 2 gives 0x82 here and 3 gives 0x83 at the end of
  // the test.
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x82;", "fSub / PLL clock")));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as SXIN"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as SXOUT"));
  // The emitters change no setting: a PLL index out of the table set directly stays.
  q().pllIndex = 17;
  f.Refresh();
  EXPECT_EQ(q().pllIndex, 17);
  EXPECT_FALSE(HasLine("void clock_init()", L("PLLCR = 0x00;", "set PLL divider")));
  f.Edit({"System clock", "Clock source"}, "125KHz Ring OSC");
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x83;", "125KHz ring OSC")));
}

TEST_F(Quist01Test, AdcExternalInterruptI2cAndSpiLines) {
  f.Load();
  auto& b = q();
  b.adc.use = true;
  b.extInt[6] = {true, true, 3};
  b.i2c.use = true;
  b.spi[0] = {true, false, true, true, 1, 1, false, true, true, true};
  b.spi[1] = {true, true, false, false, 0, 0, false, false, false, true};
  for (const char* fn : {"SS0", "MiSo0", "MoSi0", "SCK0", "SDA"}) Select(fn);
  f.Refresh();
  // This statement is emitted already commented out, as a hint for the user of the generated code,
  // so the slashes belong to the expected text.
  EXPECT_TRUE(HasLine("void ADC_init()", L("//ADCM2 |= 0x08;", "if (fx>10MHz), slow down ADC speed")));
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("ADCM &= ~0x40;", "stop ADC")));
  const char* x = "void ExINT_init()";
  // INT6 is bit 6 in the edge, polarity and pin enable registers, hence 0x40. Its interrupt enable
  // follows the vector number instead: 30 is bit 0 of IE5.
  EXPECT_TRUE(HasLine(x, L("EIEDGE = 0x40;", "level / edge")));
  EXPECT_TRUE(HasLine(x, L("EIPOLA = 0x40;", "polarity")));
  EXPECT_TRUE(HasLine(x, L("IE5 |= 0x01;", "INT. 7,6")));
  EXPECT_TRUE(HasLine(x, L("EIENAB = 0x40;", "enable INT pin")));
  for (const auto& l : f.Body(x)) EXPECT_EQ(l.find("EIBOTH"), std::string::npos);
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_Ext6() interrupt 30"), std::string::npos);
  // SDA is selected without SCL, and half a pair counts as no pair.
  EXPECT_TRUE(HasWarning("I2C : Select one pair of SDA/SCL"));
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR0 = 0xA8;", "set SPI0;")));
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPISR0 = 0x07;", "pin enable")));
  EXPECT_FALSE(HasWarning("SPI : Select pin function as SCK0"));
  EXPECT_TRUE(HasWarning("SPI : Select pin function as MoSi1"));
  EXPECT_TRUE(HasLine("void SPI_init()", L("IE3 |= 0x20;", "Enable SPI1 interrupt")));
  // A speed outside the seven choices takes the fx/4 code.
  b.spi[0].speed = 9;
  f.Refresh();
  EXPECT_TRUE(HasLine("void SPI_init()", L("SPICR0 = 0xA8;", "set SPI0;")));
}

TEST_F(Quist01Test, TimerLines) {
  f.Load();
  auto& b = q();
  b.timer[0].use = b.timer[0].bit16 = true;
  // 4096 x 8000 clocks, so the count is 7999 = 0x1F3F, spread over T1DR (0x1F) and T0DR (0x3F).
  // The divider index goes into T0CR from bit 2 up: 0x82 | 6 << 2 = 0x9A.
  b.timer[0].periodMs = 4096.0 * 0x1F40 / 8e3;  // divider 4096, count 0x1F3F
  b.timer[1] = common::JoinedTimer{};
  b.timer[3].use = true;
  b.timer[3].function = 1;
  b.timer[2].use = b.timer[2].highFirst = true;
  b.timer[2].function = 2;
  Select("T2");
  f.Refresh();
  ASSERT_EQ(b.timer[0].prescalerSelect, 6);
  ASSERT_EQ(b.timer[0].periodCount, 0x1F3F);
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), C(Fmt("16bit timer, period = %lfmS", b.timer[0].periodMs)),
                                      L("T0CR = 0x9A;", "timer setting"), L("T1CR = 0x4C;", "16bit"),
                                      L("T1DR = 0x1F;", "period count High"), L("T0DR = 0x3F;", "period count Low"),
                                      L("T0CR |= 0x01;", "clear counter")}));
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 3"));
  // Both timers run the default 1 ms. Capture takes 64 x 125 clocks, low byte 124 = 0x7C; the PWM
  // of Timer2 takes 1 x 8000, low byte of 0x1F3F.
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3LDR = 0x7C;", "period count Low")));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CR1 = 0x03;", "port setting")));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("PWM2LPR = 0x3F;", "period count Low")));

  // Releases Timer1, which a 16-bit Timer0 would switch off again on refresh. The external input
  // uses select 7, one past the seven dividers: 0x82 | 7 << 2 = 0x9E.
  b.timer[0].bit16 = false;
  b.timer[0].externalInput = true;
  b.timer[1].use = b.timer[1].highFirst = true;
  b.timer[1].function = 2;
  b.timer[1].periodMs = 1024.0 / 8e3;    // divider 1, count 0x3FF
  b.timer[1].dutyPercent[0] = 512.0 / 1024 * 100;  // duty count 0x1FF
  Select("T1");
  f.Refresh();
  EXPECT_TRUE(HasLine("void Timer0_init()", L("T0CR = 0x9E;", "timer setting")));
  EXPECT_TRUE(HasWarning("Timer0 : Select pin function as EC0"));
  ASSERT_EQ(b.timer[1].periodCount, 0x3FF);
  ASSERT_EQ(b.timer[1].dutyCount[0], 0x1FF);
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CR = 0xA2;", "PWM setting")));
  // The top two bits of both 10-bit counts share this register: period 0x3FF gives 3 << 2, duty
  // 0x1FF gives 1, and together with 0x80 that makes 0x8D.
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1PWHR = 0x8D;", "period & duty High")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1PPR = 0xFF;", "period Low")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1PDR = 0xFF;", "duty Low")));
}

TEST_F(Quist01Test, UsartLines) {
  f.Load();
  auto& u = q().uart[1];
  u.use = u.rxInterrupt = u.txInterrupt = true;
  u.parity = 1;
  // Normal speed ends at 8e6 / 16 = 500000 baud, so 1 Mbaud needs the double speed divider, 8e6 /
  // 8.
  u.baud = 1e6;  // double speed
  f.Refresh();
  ASSERT_EQ(u.doubleSpeed, 1);
  const char* h = "void UART_init()";
  EXPECT_TRUE(HasLine(h, L("UCTRL12 = 0x02;", "activate UART1")));
  EXPECT_TRUE(HasLine(h, L("UCTRL11 = 0x26;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine(h, L("UCTRL12 |= 0xED;", "interrupt, speed")));
  EXPECT_TRUE(HasLine(h, L("UCTRL13 = 0x00;", "stop bit")));
  // Receive and transmit of UART1 are vectors 10 and 11, bits 4 and 5 of IE1. UART3 transmit below
  // is vector 27, bit 3 of IE4.
  EXPECT_TRUE(HasLine(h, L("IE1 |= 0x30;", "enable UART0~1 interrupt")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_USART1_Tx() interrupt 11"), std::string::npos);
  EXPECT_TRUE(HasWarning("UART1 : Select pin function as RxD1"));
  EXPECT_TRUE(HasWarning("UART1 : Select pin function as TxD1"));
  auto& w = q().uart[3];
  w.use = w.txInterrupt = true;
  f.Refresh();
  EXPECT_TRUE(HasLine(h, L("IE4 |= 0x08;", "enable UART2~3 interrupt")));
  EXPECT_TRUE(HasLine("unsigned char UART_read(unsigned char ch)", L("\tdat = UDATA3;", "read")));
}

}  // namespace
