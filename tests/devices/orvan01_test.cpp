/*
 * Checks a microcontroller model from five sides: its clock and vector data, the records it saves
 * and loads, its property grid, the searches that turn a requested time into register counts, and
 * the C source it generates. A test usually puts a state into the model through a work file,
 * direct field writes or grid edits, then lets the fixture load or refresh, which fits the
 * requests to reachable values and rebuilds the source. Field writes therefore need a Refresh
 * before generated lines are read, while an edit is checked straight away. Searches are also
 * called directly with their own clock, so their expected counts don't depend on the clock mode.
 * Generated text is compared by whole lines, so tabs and padding are part of the expectations.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "devices/early/Orvan01.h"
#include "platform/Text.h"
#include "tests/devices/EarlyPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Pads the statement to 16 columns before the tab. The padding is a minimum, so a longer statement
// such as "SYSCON_AR = 0x5A;" (17 characters) is kept whole and just gets the tab.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string S(const char* stmt) { return Fmt("\t%s", stmt); }
std::string C(const std::string& comment) { return Fmt("\t// %s", comment.c_str()); }

// A null group gives an empty list instead of a crash, so a comparison against an absent item
// fails readably. Hidden items are listed too, because visibility isn't looked at.
std::vector<std::string> Names(CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; g && i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// gtest builds a fresh fixture object for each test, so selections and edits made in one test
// don't reach the next through the model.
class Orvan01Test : public ::testing::Test {
 protected:
  Orvan01Test() : f(std::make_unique<CDev_Orvan01>(), "Orvan01", "SOP", Orvan01TestPins()) {}
  // The downcast holds because the constructor hands the fixture a CDev_Orvan01; it gives the
  // tests access to the model's own fields.
  CDev_Orvan01& dev() { return static_cast<CDev_Orvan01&>(f.dev()); }
  // The temporary stream is closed at the end of the statement, so the text is flushed to disk
  // before a following load reads it. It replaces the former content of the work file.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Picks a pin function by name, as a user would in the grid, but without a refresh: call Load or
  // Refresh afterwards to see it in the generated code.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on after a
    // failure. It still keeps the loop below from running on an invalid pin number.
    ASSERT_GE(pin, 1) << name;
    // The search has no upper bound and relies on the pin found above carrying this very name
    // among its functions.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Compares whole lines, so build the expected text with L, S or C; a difference in padding
  // counts as absent. A negative check is therefore only meaningful when the line is spelled
  // exactly as the generator would write it.
  bool HasLine(const char* header, const std::string& line, Section s = SECTION_PERIPHERALS) {
    for (const auto& l : f.Body(header, s))
      if (l == line) return true;
    return false;
  }
  bool HasWarning(const std::string& w) {
    for (const auto& x : f.Warnings())
      if (x == w) return true;
    return false;
  }
  CGridProperty* Timer(int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); }
  CGridProperty* Spi(const char* block, const char* item) { return f.Item({"SPI interface", block, item}); }
  DeviceFixture f;
};

// ---- Model and records -------------------------------------------------------------------

TEST_F(Orvan01Test, ClockVectorsAndPinFeatures) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 5e6);
  // Indexed by clkMode. The untouched model runs at 5 MHz, which is mode 2, and most expected
  // periods further down build on that default.
  const double hz[] = {20e6, 10e6, 5e6, 156250.0};
  for (int m = 0; m < 4; ++m) {
    dev().clkMode = m;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), hz[m]) << m;
  }
  // The position in the table is the interrupt number used in the generated handlers: entry 10
  // becomes "interrupt 10" and entry 9, the watchdog, "interrupt 9". Reordering the table would
  // attach handlers to the wrong vectors.
  ASSERT_EQ(dev().vectors.size(), 11u);
  EXPECT_STREQ(dev().vectors[0].routineName, "INT_SPI_slave()");
  EXPECT_STREQ(dev().vectors[4].routineName, "INT_CNT_PWM()");
  EXPECT_STREQ(dev().vectors[9].description, "Watch-dog timer interrupt");
  EXPECT_STREQ(dev().vectors[10].routineName, "INT_XINT()");

  // Debounce on P00..P07, P10, P11 and P20 only; no pin has an open-drain item.
  f.Load();
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#11  : P12/T0o"})),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P2 :", "#17  : P20/PWM0/SPI_MA_SDI"})),
            (std::vector<std::string>{"Function", "Direction", "Pullup", "Debounce", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#10  : P11/EXT5"})).size(), 5u);
}

TEST_F(Orvan01Test, SavedRecordsInOrder) {
  f.Load();
  const std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 2 8000000.000000\n"), std::string::npos) << saved;
  std::string device = "ADC 0 0 0 3\n";
  for (int n = 0; n < 6; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  // These are fitted values, not the raw defaults. Timer1 and the watchdog can't reach 1 ms at 5
  // MHz: 128 x 39 = 4992 clocks give 0.9984 ms. Timer0 has a wider counter and hits 1 ms exactly.
  // The SCL duty of 50.2 % is 251 high clocks out of 500.
  device +=
      "I2C 0 0 0 0 50.200000 10000.000000\nSPIs 0 0 0 0 0\nSPIm 0 0 0 0 0\n"
      "TMR0 0 0 0 0 1.000000 50.000000\nTMR1 0 0 0 0 0.998400 50.000000\nWDT 0 0 0.998400\n";
  // Guards the subtraction below: with a shorter text the unsigned difference would wrap and
  // substr would throw. Only the tail is compared, since other records come before the device's
  // own.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Orvan01Test, RecordsAreReadByTheirRulesAndMadeSafe) {
  // Mixes repeated, short, lower-case and out-of-range records. ADC and WDT keep their first line,
  // while I2C and TMR1 let a later line override. EXTINT7 and TMR2 name units outside the six
  // external interrupts and two timers checked here.
  WriteWorkFile(
      "CLK 0 5 8000000.0\n"
      "ADC 1 1 4 9\nADC 0 0 1 4\n"
      "I2C 1 0 1 81 30.0 20000.0\ni2c 1 1 0 511 150.0 5000.0\n"
      "EXTINT7 1 1 1\nEXTINT5 1 0 2\nEXTINT2 1 1 7\n"
      "spis 1 0 300 2 255\nSPIM 1 1 66 -1 8\n"
      "TMR0 1 1 2 5 2.5 20.0\nTMR1 1 0 1 1 3.0 30.0\nTMR1 1 1 2 1\nTMR2 1 1 1 1 1.0 1.0\n"
      "WDT 1 1\nWDT 0 0 5.0\n");
  // Calls LoadProject directly instead of f.Load(), because the latter also fits the values: the
  // watchdog's 1.0 ms would already have become 0.9984 ms and hidden what the reader itself did.
  ASSERT_TRUE(dev().LoadProject());
  auto& d = dev();
  // The record holds 5, and 5 & 3 = 1, which is the 10 MHz mode.
  EXPECT_EQ(d.clkMode, 1);  // only the low two bits count
  EXPECT_DOUBLE_EQ(d.GetSystemClock(), 10e6);
  EXPECT_TRUE(d.adcUse);  // the first ADC line
  EXPECT_EQ(d.adcSamplingFreq, 4);
  EXPECT_EQ(d.adcSamplingCount, 9);
  EXPECT_TRUE(d.i2c.interrupt);  // the last I2C line
  EXPECT_FALSE(d.i2c.master);
  // 511 is 0x1FF; keeping eight bits and dropping the lowest one leaves the even address 0xFE.
  EXPECT_EQ(d.i2c.address, 0xFE);
  // The stored 150 % is limited to 100 %.
  EXPECT_DOUBLE_EQ(d.i2c.highDuty, 100.0);
  EXPECT_DOUBLE_EQ(d.i2c.sclHz, 5000.0);
  EXPECT_TRUE(d.extInt[5].use);
  EXPECT_FALSE(d.extInt[5].interrupt);
  EXPECT_EQ(d.extInt[5].detection, 2);
  // A detection of 7 is not one of the choices and falls back to 0, whereas the 2 stored for
  // EXTINT5 is kept.
  EXPECT_EQ(d.extInt[2].detection, 0);
  // SPI register images are cut to one byte rather than rejected: 300 becomes 44 here, and the -1
  // stored for the master's second control byte becomes 0xFF.
  EXPECT_EQ(d.spiSlave.con, 300 & 0xFF);
  EXPECT_EQ(d.spiSlave.conf, 255);
  EXPECT_EQ(d.spiMaster.con, 66);
  EXPECT_EQ(d.spiMaster.con2, 0xFF);
  const auto& t0 = d.timers[0];
  EXPECT_TRUE(t0.interrupt);
  EXPECT_EQ(t0.function, 0);  // Timer0 has no PWM
  // A trigger of 5 is out of range and becomes 0, independently of the function reset just above.
  EXPECT_EQ(t0.trigger, 0);
  EXPECT_DOUBLE_EQ(t0.periodMs, 2.5);
  const auto& t1 = d.timers[1];
  EXPECT_TRUE(t1.interrupt);  // the later, short TMR1 line changes only what it holds
  EXPECT_EQ(t1.function, 2);
  EXPECT_DOUBLE_EQ(t1.periodMs, 3.0);
  EXPECT_DOUBLE_EQ(t1.dutyPercent, 30.0);
  EXPECT_TRUE(d.wdt.use);  // the first WDT line, short: the period stays
  EXPECT_TRUE(d.wdt.reset);
  EXPECT_DOUBLE_EQ(d.wdt.periodMs, 1.0);

  // A stored Timer1 function of 1 is not a PWM (and never writes the duty into T1R).
  WriteWorkFile("TMR1 1 0 1 0 1.0 50.0\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(d.timers[1].function, 0);
}

TEST_F(Orvan01Test, SaveLoadSaveRoundTrip) {
  f.Load();
  auto& d = dev();
  d.clkMode = 0;
  d.adcUse = true;
  d.adcSamplingCount = 12;
  // The initializers follow the field order of the settings: use, interrupt, detection here, and
  // use, interrupt, function, trigger, period, duty for the timers. Inserting a field into those
  // structs would silently shift these values.
  d.extInt[3] = {true, true, 1};
  d.i2c.use = d.i2c.master = true;
  d.i2c.highDuty = 33.3;
  // Marks the duty as a fresh request, as a grid edit would, so that the refresh searches a high
  // count for 33.3 %.
  d.i2c.dutyTyped = true;
  d.i2c.sclHz = 123456.0;
  d.spiSlave.con = 0xA4;
  d.spiMaster.conf = 0x38;
  d.timers[0] = {true, false, 1, 1, 3.3333};
  d.timers[1] = {true, true, 2, 0, 7.7, 12.34};
  d.wdt.use = true;
  d.wdt.periodMs = 17.0;
  // Replaces the odd requests by the values the hardware reaches. The first save thus holds fitted
  // numbers, and the second device has to find the same registers again from their six-decimal
  // text.
  f.Refresh();
  const std::string first = f.SavedText();
  // A second device with the same pins starts from defaults, so equal text proves that the file
  // alone carries the state.
  DeviceFixture g(std::make_unique<CDev_Orvan01>(), "Orvan01", "SOP", Orvan01TestPins());
  std::ofstream(g.workFile()) << first;
  g.Load();
  EXPECT_EQ(g.SavedText(), first);
  EXPECT_EQ(g.AllText(), f.AllText());
}

// ---- Grid --------------------------------------------------------------------------------

TEST_F(Orvan01Test, GroupsAndItems) {
  f.Load();
  EXPECT_EQ(Names(nullptr), std::vector<std::string>{});
  std::vector<std::string> groups;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) groups.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Ext. interrupt",
                                              "I2C interface", "SPI interface", "Timer/Capture/PWM",
                                              "Watch-dog timer"}));
  EXPECT_EQ(f.Item({"System clock", "Int. Frequency"})->GetValue(), "5MHz");
  // The lists also hold items that are currently hidden: Timer0 has its Trigger and Timer1 its PWM
  // duty although neither is visible in the default function. Items are shown or hidden, and the
  // order stays fixed.
  EXPECT_EQ(Names(f.Item({"A/D convertor"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Sampling Freq.", "Sampling count"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt"})),
            (std::vector<std::string>{"EXT0", "EXT1", "EXT2", "EXT3", "EXT4", "EXT5"}));
  EXPECT_EQ(Names(f.Item({"I2C interface"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Mode", "Address (even only)", "SCLK Freq. (Hz)",
                                      "SCLK High duty (%)"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI slave"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Invert CSB pol.", "Clock edge", "Clock phase",
                                      "Bit order", "SPI mode", "CSB port", "Connection", "P12 packing", "P10 packing",
                                      "P8 packing", "Checksum type", "Header byte count", "Bit length"}));
  EXPECT_EQ(Names(f.Item({"SPI interface", "SPI master"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Clock edge", "Clock phase", "Bit order", "SPI mode",
                                      "Endian", "Connection", "Indirect addressing", "IADR LUT target",
                                      "Body mem. target", "Head mem. target", "Header data", "P12 packing",
                                      "P10 packing", "P8 packing", "Checksum type", "Header byte count",
                                      "Bit length"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)",
                                      "Trigger"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (std::vector<std::string>{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)",
                                      "PWM duty (%)"}));
  EXPECT_EQ(Names(f.Item({"Watch-dog timer"})),
            (std::vector<std::string>{"Use or not", "Action", "Period (ms)", "Frequency (Hz)"}));
  // A CONF image of 0 shows XOR, one header byte and 8 bits.
  EXPECT_EQ(Spi("SPI slave", "Checksum type")->GetValue(), "XOR");
  EXPECT_EQ(Spi("SPI slave", "Header byte count")->GetValue(), "1");
  EXPECT_EQ(Spi("SPI master", "Bit length")->GetValue(), "8");
  // Trigger belongs to Capture and the duty to PWM; both timers start as plain timers. Likewise
  // the I2C default is slave, which shows the address and hides the SCL settings.
  EXPECT_FALSE(Timer(0, "Trigger")->IsVisible());
  EXPECT_FALSE(Timer(1, "PWM duty (%)")->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "Address (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
}

TEST(Orvan01Groups, OnlyTheExtFunctionsOfThePackageGetASubGroup) {
  std::vector<std::string> pins = Orvan01TestPins();
  // The vector counts from 0 and pins from 1, so entries 8 and 9 are pins 9 and 10. Their new
  // names lack the external interrupt functions, and EXT4 and EXT5 drop out of the group.
  pins[8] = "P10";
  pins[9] = "P11";
  DeviceFixture f(std::make_unique<CDev_Orvan01>(), "Orvan01", "SOP", pins);
  f.Load();
  EXPECT_EQ(Names(f.Item({"Ext. interrupt"})), (std::vector<std::string>{"EXT0", "EXT1", "EXT2", "EXT3"}));
}

TEST_F(Orvan01Test, Edits) {
  f.Load();
  auto& d = dev();
  struct Address {
    const char* typed;
    // The rows run in sequence on one device. Input is read as hexadecimal with or without 0x:
    // "51" is 0x51 and loses its lowest bit, giving 0x50; decimal 51 would have given 0x32. The
    // unreadable "zz" must leave the 0xFE of the row before.
    int stored;
    const char* shown;
  } addresses[] = {{"51", 0x50, "0x50"}, {"0x51", 0x50, "0x50"}, {"1FF", 0xFE, "0xFE"}, {"zz", 0xFE, "0xFE"}};
  for (const Address& a : addresses) {
    f.Edit({"I2C interface", "Address (even only)"}, a.typed);
    EXPECT_EQ(d.i2c.address, a.stored) << a.typed;
    EXPECT_EQ(f.Item({"I2C interface", "Address (even only)"})->GetValue(), a.shown) << a.typed;
  }
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());
  // 150 % is 100 %: all 496 counts high, cut to 255 high and 241 low.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "150");
  EXPECT_EQ(d.i2c.highCount, 255);
  EXPECT_EQ(d.i2c.lowCount, 241);
  // The item shows the duty achieved, not the one typed. Three fixed clocks count as high and one
  // as low, so 255 and 241 give 258 of 500 clocks, or 51.6 %.
  EXPECT_EQ(f.Item({"I2C interface", "SCLK High duty (%)"})->GetValue(), "51.600000");

  f.Edit(Timer(0, "Period (ms)"), "0");
  // A period of 0 is raised to the shortest one, four clocks: 0.8 us at 5 MHz. Text that is no
  // number leaves it there.
  EXPECT_DOUBLE_EQ(d.timers[0].periodMs, 4 / 5e6 * 1000);
  EXPECT_EQ(Timer(0, "Period (ms)")->GetValue(), "0.000800");
  f.Edit(Timer(0, "Period (ms)"), "abc");
  EXPECT_DOUBLE_EQ(d.timers[0].periodMs, 4 / 5e6 * 1000);
  // Frequency is a second view of the same stored period: 1000 Hz is written back as 1 ms, which
  // Timer0 reaches exactly with 8 x 625 clocks.
  f.Edit(Timer(0, "Frequency (Hz)"), "1000");
  EXPECT_DOUBLE_EQ(d.timers[0].periodMs, 1.0);
  f.Edit(Timer(0, "Function"), "Capture");
  EXPECT_EQ(d.timers[0].function, 1);
  EXPECT_TRUE(Timer(0, "Trigger")->IsVisible());
  f.Edit(Timer(0, "Trigger"), "XINT5");
  EXPECT_EQ(d.timers[0].trigger, 1);
  f.Edit(Timer(1, "Function"), "PWM");
  // PWM is stored as 2, the value for which the search and the generator treat Timer1 as a PWM; a
  // 1 read from a file is reset to 0.
  EXPECT_EQ(d.timers[1].function, 2);
  EXPECT_TRUE(Timer(1, "PWM duty (%)")->IsVisible());
  f.Edit(Timer(1, "PWM duty (%)"), "150");
  // 150 % is limited to 100 %, but the duty stops at 255 of the 256 counts. The register holds the
  // count less one, hence 254.
  EXPECT_EQ(d.timers[1].dutyReg, 254);
  EXPECT_DOUBLE_EQ(d.timers[1].dutyPercent, 255.0 / 256 * 100);

  f.Edit({"Watch-dog timer", "Frequency (Hz)"}, "-3");
  // A frequency that isn't positive ends at the longest period: 2^15 x 256 clocks, about 1.68 s at
  // 5 MHz.
  EXPECT_EQ(d.wdt.countReg, 255);
  EXPECT_EQ(d.wdt.clockSelect, 15);
  f.Edit({"A/D convertor", "Sampling count"}, "40");
  // Limited to the largest value, not masked: the low four bits of 40 would have given 8.
  EXPECT_EQ(d.adcSamplingCount, 15);
  f.Edit({"Ext. interrupt", "EXT4", "Detection"}, "edge BOTH");
  EXPECT_EQ(d.extInt[4].detection, 2);

  const char* pin = "#17  : P20/PWM0/SPI_MA_SDI";
  f.Edit({"I/O ports", "P2 :", pin, "Comment"}, "status LED");
  f.Edit({"I/O ports", "P2 :", pin, "Comment"}, "");
  EXPECT_STREQ(d.GetPin(17)->comment, "status LED");
  EXPECT_EQ(f.Item({"I/O ports", "P2 :", pin, "Comment"})->GetValue(), "status LED");

  // At 20 MHz the 10 kHz SCL is below the slowest clock (fx / 514), so the request becomes that.
  f.Edit({"System clock", "Int. Frequency"}, "20MHz");
  EXPECT_EQ(d.clkMode, 0);
  // 10 kHz would take 2000 clocks at 20 MHz, while 255 high and 255 low counts plus the four fixed
  // clocks reach just 514, about 38.9 kHz.
  EXPECT_DOUBLE_EQ(d.i2c.sclHz, 20e6 / 514);
}

TEST_F(Orvan01Test, SpiItemsEditTheirBits) {
  f.Load();
  auto& d = dev();
  f.Edit(Spi("SPI slave", "Clock phase"), "Setup(L), Sampling(T)");
  EXPECT_EQ(d.spiSlave.con, 0x20);
  // The file stores register images in decimal, so 0x20 appears as 32.
  EXPECT_NE(f.SavedText().find("SPIs 0 0 32 0 0\n"), std::string::npos);
  f.Edit(Spi("SPI slave", "Invert CSB pol."), "Yes");
  f.Edit(Spi("SPI slave", "P8 packing"), "Enable");
  f.Edit(Spi("SPI slave", "Clock phase"), "Sampling(L), Setup(T)");
  // Going back to the first clock phase clears 0x20 and leaves the CSB bit 0x80 set in between: an
  // edit may change only its own bits. The packing choice sits in the second control byte.
  EXPECT_EQ(d.spiSlave.con, 0x80);
  EXPECT_EQ(d.spiSlave.con2, 0x01);

  f.Edit(Spi("SPI master", "Header byte count"), "4");
  // The header count is stored less one in the upper nibble (4 gives 0x30) and the bit length less
  // eight in the lower one (16 gives 8). The edits below check that changing one nibble leaves the
  // other alone.
  EXPECT_EQ(d.spiMaster.conf, 0x30);
  f.Edit(Spi("SPI master", "Bit length"), "16");
  EXPECT_EQ(d.spiMaster.conf, 0x38);
  f.Edit(Spi("SPI master", "Bit length"), "5");  // outside 8..16: 8 bits
  EXPECT_EQ(d.spiMaster.conf, 0x30);
  f.Edit(Spi("SPI master", "Header byte count"), "9");  // outside 1..4: one byte
  EXPECT_EQ(d.spiMaster.conf, 0x00);
  f.Edit(Spi("SPI master", "Bit length"), "x");
  EXPECT_EQ(d.spiMaster.conf, 0x00);
  f.Edit(Spi("SPI master", "Head mem. target"), "PROG");
  f.Edit(Spi("SPI master", "Indirect addressing"), "Yes");
  // Both choices land in the same byte, and the second edit must add its bit to the first one's.
  EXPECT_EQ(d.spiMaster.con2, 0x90);
  f.Edit(Spi("SPI master", "Endian"), "Big");
  EXPECT_EQ(d.spiMaster.con, 0x04);

  // A stored bit length of 16, or a low nibble of 15, shows 16.
  for (const char* conf : {"8", "15"}) {
    DeviceFixture g(std::make_unique<CDev_Orvan01>(), "Orvan01", "SOP", Orvan01TestPins());
    std::ofstream(g.workFile()) << "SPIs 1 0 0 0 " << conf << "\n";
    g.Load();
    EXPECT_EQ(g.Item({"SPI interface", "SPI slave", "Bit length"})->GetValue(), "16") << conf;
  }
}

// ---- Searches ----------------------------------------------------------------------------

TEST_F(Orvan01Test, TimerAndWatchdogSearches) {
  auto& d = dev();
  struct Case {
    int timer;
    int function;
    double fx, ms;
    // The period is 2^exponent x (count + 1) clocks. The count register is 16 bits wide for timer
    // 0 and 8 bits for timer 1, and holds at least 3, which is four counts. For 1 ms at 5 MHz,
    // timer 0 needs 5000 clocks = 8 x 625, so exponent 3 and register 624.
    int exponent, count;
    double achievedMs;
  } cases[] = {
      {0, 0, 5e6, 1.0, 3, 624, 1.0},                  // 2^0..2^3 fit exactly: the last one wins
      {0, 0, 20e6, 0.00078, 2, 3, 0.0008},            // a tie at the shortest count of the next prescaler
      {0, 0, 5e6, 0.0, 0, 3, 0.0008},                 // raised to 4 / fx
      {0, 0, 5e6, 1e9, 15, 65535, 2147483648.0 / 5e6 * 1000},  // lowered to 2^31 / fx
      {0, 1, 156250.0, 100.0, 0, 15624, 100.0},
      {1, 0, 5e6, 1.0, 7, 38, 0.9984},               // 2^7 x 39, the last of the equal fits
      {1, 0, 20e6, 1e6, 15, 255, 8388608.0 / 20e6 * 1000},
      {1, 0, 20e6, 0.0001, 0, 3, 0.0002},
  };
  for (const Case& c : cases) {
    auto& t = d.timers[c.timer];
    // Starts each row from default settings, so that the achieved period written back by one
    // search isn't the input of the next. The reference stays bound to the device's own timer.
    t = CDev_Orvan01::timerSetting{};
    t.function = c.function;
    t.periodMs = c.ms;
    if (c.timer == 0) d.BestFitTimer0(c.fx);
    else d.BestFitTimer1(c.fx);
    EXPECT_EQ(t.prescalerExp, c.exponent) << c.fx << " " << c.ms;
    EXPECT_EQ(t.countReg, c.count) << c.fx << " " << c.ms;
    // The tolerance is relative because the achieved periods run from 0.0002 ms to several
    // minutes.
    EXPECT_NEAR(t.periodMs, c.achievedMs, 1e-9 * c.achievedMs) << c.fx << " " << c.ms;
  }

  // PWM: always 256 ticks; 0.8192 ms is nearer to 1 ms than 1.6384 ms.
  struct Pwm {
    double fx, ms, duty;
    // The duty is rounded to counts out of 256 and stored less one, within 4 to 255 counts. For
    // 33.3 % that is 85.2, so 85 counts, register 84 and an achieved 33.2 %. In the same row, 5 ms
    // at 10 MHz is 50000 clocks: 65536 is nearer than 32768, which selects exponent 8.
    int exponent, dutyReg;
    double achievedMs, achievedDuty;
  } pwms[] = {
      {5e6, 1.0, 50.0, 4, 127, 0.8192, 50.0},
      {5e6, 0.0, 0.0, 0, 3, 256 / 5e6 * 1000, 1.5625},            // shortest period, duty below 4 counts
      {20e6, 1e6, 100.0, 15, 254, 8388608.0 / 20e6 * 1000, 99.609375},
      {10e6, 5.0, 33.3, 8, 84, 65536 / 10e6 * 1000, 85 / 2.56},
  };
  for (const Pwm& p : pwms) {
    auto& t = d.timers[1];
    t = CDev_Orvan01::timerSetting{};
    t.function = 2;
    t.periodMs = p.ms;
    t.dutyPercent = p.duty;
    // A marker value that the search must leave alone; in PWM mode the register carries the duty
    // and the period comes from the prescaler alone.
    t.countReg = 77;
    d.BestFitTimer1(p.fx);
    EXPECT_EQ(t.prescalerExp, p.exponent) << p.ms;
    EXPECT_EQ(t.dutyReg, p.dutyReg) << p.ms;
    EXPECT_EQ(t.countReg, 77);  // the period count is not touched in PWM mode
    EXPECT_NEAR(t.periodMs, p.achievedMs, 1e-9 * p.achievedMs) << p.ms;
    EXPECT_DOUBLE_EQ(t.dutyPercent, p.achievedDuty) << p.ms;
  }

  struct Wdt {
    double fx, ms;
    // The watchdog follows the rule of the 8-bit timer: 2^select x (count + 1) clocks, at least
    // four counts, the last of equal fits. The four clocks at 1 ms all end at 39 counts and 0.9984
    // ms, since doubling the clock just raises the select by one.
    int select, count;
    double achievedMs;
  } wdts[] = {
      {5e6, 1e-8, 0, 3, 0.0008}, {5e6, 1.0, 7, 38, 0.9984}, {20e6, 1.0, 9, 38, 0.9984},
      {10e6, 1.0, 8, 38, 0.9984}, {156250.0, 1.0, 2, 38, 0.9984}, {5e6, 1e9, 15, 255, 8388608.0 / 5e6 * 1000},
  };
  for (const Wdt& w : wdts) {
    d.wdt.periodMs = w.ms;
    d.BestFitWdt(w.fx);
    EXPECT_EQ(d.wdt.clockSelect, w.select) << w.fx << " " << w.ms;
    EXPECT_EQ(d.wdt.countReg, w.count) << w.fx << " " << w.ms;
    EXPECT_NEAR(d.wdt.periodMs, w.achievedMs, 1e-9 * w.achievedMs) << w.fx << " " << w.ms;
  }
}

TEST_F(Orvan01Test, SclSearch) {
  auto& d = dev();
  struct Case {
    double fx, hz, duty;
    // SCL takes high + low + 4 clocks, with high + 3 of them high. For 10 kHz at 5 MHz that is 500
    // clocks, so 496 counts to split; 50 % gives 248 each and an achieved duty of 251 / 500 = 50.2
    // %. Each count fits a byte, so what one side can't hold moves to the other.
    int high, low;
    double achievedHz, achievedDuty;
  } cases[] = {
      {5e6, 10000, 50, 248, 248, 10000, 50.2},
      {20e6, 1, 50, 255, 255, 20e6 / 514, 258 * 100.0 / 514},
      {20e6, 10e6, 50, 0, 0, 5e6, 75.0},
      {20e6, 20e6 / 514, 0, 255, 255, 20e6 / 514, 258 * 100.0 / 514},  // d = 510: the low count is cut
      {5e6, 10000, 100, 255, 241, 10000, 51.6},
  };
  for (const Case& c : cases) {
    d.i2c.sclHz = c.hz;
    d.i2c.highDuty = c.duty;
    d.i2c.dutyTyped = true;
    d.BestFitScl(c.fx);
    EXPECT_EQ(d.i2c.highCount, c.high) << c.hz;
    EXPECT_EQ(d.i2c.lowCount, c.low) << c.hz;
    EXPECT_DOUBLE_EQ(d.i2c.sclHz, c.achievedHz) << c.hz;
    EXPECT_DOUBLE_EQ(d.i2c.highDuty, c.achievedDuty) << c.hz;
  }
  // The written-back duty finds its own high count again instead of moving on by one.
  d.i2c.sclHz = 10000;
  d.i2c.highDuty = 50;
  // Set once before the loop, so the later passes work on the duty written back. Rounding 50.2 %
  // of 496 counts (248.99) afresh would give 249, then 250, and the duty would creep upwards with
  // each refresh.
  d.i2c.dutyTyped = true;
  for (int i = 0; i < 5; ++i) d.BestFitScl(5e6);
  EXPECT_EQ(d.i2c.highCount, 248);
  EXPECT_DOUBLE_EQ(d.i2c.highDuty, 50.2);
}

// Compares the quick search with a plain trial of the choices, including which of several equal
// fits wins. The list covers both limits (0 and 1e9 ms) and edges of the counter: 26.2144 ms at 5
// MHz is 131072 clocks, exactly 2 x 65536.
TEST(Orvan01Search, Timer0SearchMatchesTheFullSweep) {
  for (double fx : {20e6, 10e6, 5e6, 156250.0})
    for (double ms : {0.0, 0.00078, 0.0008, 0.0123, 0.7, 1.0, 3.14159, 26.2144, 500.0, 13421.7728, 1e9}) {
      CDev_Orvan01 d;
      d.timers[0].periodMs = ms;
      d.BestFitTimer0(fx);
      // The sweep returns the count itself, while the model keeps the register value, one less.
      const CDev_Orvan01::PeriodChoice b = CDev_Orvan01::Timer0PeriodBrute(fx, ms);
      EXPECT_EQ(d.timers[0].prescalerExp, b.exponent) << fx << " " << ms;
      EXPECT_EQ(d.timers[0].countReg, b.count - 1) << fx << " " << ms;
    }
}

// Fitted values are written back over the requests, so another refresh starts from them. It has to
// land on the same registers, or a project would drift whenever it is opened or edited.
TEST_F(Orvan01Test, RefreshIsIdempotent) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "37.7");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "77777");
  f.Edit(Timer(1, "Function"), "PWM");
  f.Edit(Timer(1, "Period (ms)"), "2.7182");
  f.Edit(Timer(1, "PWM duty (%)"), "31.4");
  f.Edit(Timer(0, "Period (ms)"), "0.00078");
  f.Edit({"Watch-dog timer", "Period (ms)"}, "123.456");
  // Comes last on purpose: the clock change makes the values fitted at 5 MHz go through their
  // searches again at 20 MHz before the snapshot is taken.
  f.Edit({"System clock", "Int. Frequency"}, "20MHz");
  const std::string text = f.AllText(), saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), text);
  EXPECT_EQ(f.SavedText(), saved);
}

// ---- Code generation ---------------------------------------------------------------------

TEST_F(Orvan01Test, DefaultCode) {
  f.Load();
  const std::string main = f.Text(SECTION_MAIN);
  EXPECT_NE(main.find("// This S/W does not generate code for the following!\n//    - Counter PWM\n"
                      "//    - Calculator\n//    - Sync. processor\n"),
            std::string::npos)
      << main;
  EXPECT_LT(main.find("cli()"), main.find("port_init();"));
  EXPECT_LT(main.find("port_init();"), main.find("clock_init();"));
  // Each generated line carries the name of its function, so the set reduces the lines to the
  // functions present. With no peripheral in use, just the port and clock setup may appear.
  std::set<std::string> functions;
  for (const srcStrt& l : sourceSections[SECTION_PERIPHERALS].funcLines) functions.insert(l.function);
  EXPECT_EQ(functions, (std::set<std::string>{"void port_init()", "void clock_init()"}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  // The whole body is compared because the order matters: SCCR is written between the line that
  // enables access and the one that disables it. The lowest bits of SCCR hold the clock mode, 2 by
  // default.
  EXPECT_EQ(f.Body("void clock_init()"),
            (std::vector<std::string>{C("initialize operation clock"), C("internal OSC (5MHz)"),
                                      L("SYSCON_AR = 0x5A;", "Enable permission to access SCCR"),
                                      L("SCCR = 0x12;", "Internal clock"),
                                      L("SYSCON_AR = 0x00;", "Disable permission")}));
  const char* h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P0IO = 0xFF;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P2DB = 0x00;", "debounce")));
  EXPECT_TRUE(HasLine(h, L("P1   = 0x00;", "port initial value")));
  EXPECT_FALSE(HasLine(h, L("P0OD = 0x00;", "open drain")));
  EXPECT_FALSE(HasLine(h, L("P3IO = 0xFF;", "direction")));  // no port 3 in the package
  EXPECT_TRUE(HasLine(h, L("P2FSRL = 0x00;", "P23~20")));
}

TEST_F(Orvan01Test, PortLines) {
  // Selections are made before Load, which generates the code from them.
  Select("SDA");
  Select("EXT3");
  Select("VSYNC_i");
  Select("EXT5");
  Select("HSYNC_o");
  Select("PWM5");
  Select("SPI_MA_CSB");
  Select("PWM0");
  auto* p = dev().GetPin(1);
  p->direction = 0;
  p->pullUp = p->debounce = 1;
  dev().GetPin(20)->direction = 0;
  f.Load();
  const char* h = "void port_init()";
  // Pin 1 is bit 0 of port 0. A direction of 0 clears the bit, while pull-up and debounce set
  // theirs; pin 20 is bit 3 of port 2 and gives 0xF7.
  EXPECT_TRUE(HasLine(h, L("P0IO = 0xFE;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P0PU = 0x01;", "pullup")));
  EXPECT_TRUE(HasLine(h, L("P0DB = 0x01;", "debounce")));
  EXPECT_TRUE(HasLine(h, L("P2IO = 0xF7;", "direction")));
  // Each pin has a two-bit field, with the lowest pin in the lowest bits. The value is the
  // function's own code rather than its place in the pin's name: EXT5 is second on P11 and gives 1
  // (0x04 in P1FSRL), PWM0 is second on P20 and gives 2.
  EXPECT_TRUE(HasLine(h, L("P0FSRH = 0x48;", "P07~04")));
  EXPECT_TRUE(HasLine(h, L("P0FSRL = 0x04;", "P03~00")));
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0x00;", "P17~14")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x04;", "P13~10")));
  EXPECT_TRUE(HasLine(h, L("P2FSRH = 0x09;", "P25~24")));
  EXPECT_TRUE(HasLine(h, L("P2FSRL = 0x42;", "P23~20")));
  EXPECT_TRUE(HasLine(h, C(dev().PinDescription(8))));
}

TEST_F(Orvan01Test, AdcExtIntAndI2cLines) {
  f.Load();
  auto& d = dev();
  d.clkMode = 3;
  d.adcUse = d.adcInterrupt = true;
  d.adcSamplingFreq = 3;
  d.adcSamplingCount = 10;
  d.extInt[2] = {true, true, 2};
  d.i2c.use = d.i2c.master = d.i2c.interrupt = true;
  f.Refresh();
  EXPECT_TRUE(HasLine("void clock_init()", C("internal OSC (156.25KHz)")));
  EXPECT_TRUE(HasLine("void clock_init()", L("SCCR = 0x13;", "Internal clock")));
  // The sampling count fills the upper nibble and the frequency the lower one: 10 and 3 give 0xA3.
  // The interrupt bit 0x20 is bit 5, the same number as the ADC vector.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (std::vector<std::string>{C("initialize A/D convertor"), L("ADC_MODE = 0xA3;", "setting"),
                                      L("IE |= 0x20;", "enable ADC interrupt")}));
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (std::vector<std::string>{C("read A/D convertor"), S("unsigned int adcVal;"), S(""),
                                      L("while(ADC_CON & 0x80);", "wait ADC busy"), L("adcVal = ADC_DATA;", "read ADC"),
                                      S("return\tadcVal;")}));
  EXPECT_TRUE(HasLine("void ADC_start(unsigned char ch)", L("ADC_CON = ch & 0x3;", "select channel")));
  // Detection 2 is both edges, so bit 2 of EXT2 is set in the positive and the negative register.
  EXPECT_EQ(f.Body("void XINT_init()"),
            (std::vector<std::string>{C("initialize external interrupt"),
                                      L("XINT_EDGE_P = 0x04;", "set positive edge"),
                                      L("XINT_EDGE_N = 0x04;", "set negative edge"),
                                      L("XINT_SRC = 0x00;", "clear XINT flags"), L("IE1 |= 0x10;", "XINT 5~0")}));
  // The interrupt is in use, but its pin still has the default function, which earns a warning
  // while the code is generated all the same.
  EXPECT_TRUE(HasWarning("Ext. interrupt : Select pin function as EXT2"));
  const std::vector<std::string> isr = f.Body("void INT_XINT() interrupt 10", SECTION_INTERRUPTS);
  // The external interrupts share vector 10, so the handler tests and clears the flags one by one
  // from XINT5 down to XINT0, even though EXT2 alone is enabled.
  ASSERT_EQ(isr.size(), 8u);
  EXPECT_EQ(isr[1], C("TODO: add your code here"));
  EXPECT_EQ(isr[2], "\tif (XINT_SRC & 0x20) XINT_SRC &= ~0x20;\t// clear XINT5");
  EXPECT_EQ(isr[7], "\tif (XINT_SRC & 0x01) XINT_SRC &= ~0x01;\t// clear XINT0");
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_ADC() interrupt 5"), std::string::npos);

  EXPECT_TRUE(HasLine("void I2C_init()", L("I2C_CR = 0x5C;", "setting")));
  EXPECT_TRUE(HasLine("void I2C_init()", L("IE1 |= 0x01;", "Enable I2C interrupt")));
  // The expected text is built from the fields after the refresh: 10 kHz would need 15.625 clocks
  // at 156.25 kHz, so the comment must show the frequency reached, not the one requested.
  EXPECT_TRUE(HasLine("void I2C_init()", C(Fmt("Master : Frequency(Hz) = %lf", d.i2c.sclHz))));
  EXPECT_TRUE(HasLine("void I2C_init()", C(Fmt("High duty = %lf(%%)", d.i2c.highDuty))));
  EXPECT_TRUE(HasLine("void I2C_init()", L(Fmt("I2C_SCLLR = 0x%02X;", d.i2c.lowCount), "low count")));
  d.i2c.master = d.i2c.interrupt = false;
  d.i2c.address = 0x50;
  d.extInt[2].interrupt = false;
  // The second refresh must rebuild the sections from nothing: with the interrupts off, their
  // handlers, the enable lines and the clearing of the XINT flags have to disappear.
  f.Refresh();
  EXPECT_EQ(f.Body("void I2C_init()"),
            (std::vector<std::string>{C("initialize I2C interface"), C("Slave"), L("I2C_SAR = 0x50;", "I2C address"),
                                      L("I2C_CR = 0x48;", "setting")}));
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_I2C"), std::string::npos);
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_XINT"), std::string::npos);
  EXPECT_FALSE(HasLine("void XINT_init()", L("XINT_SRC = 0x00;", "clear XINT flags")));
}

TEST_F(Orvan01Test, SpiTimerAndWatchdogLines) {
  f.Load();
  auto& d = dev();
  d.spiSlave.use = true;
  d.spiMaster.use = d.spiMaster.interrupt = true;
  // The image has bit 0 clear; the generator adds it for a unit in use, hence 0x7F below. In the
  // same way the slave's image of 0 is written as 0x01.
  d.spiMaster.con = 0x7E;
  d.spiMaster.con2 = 0x90;
  d.timers[0] = {true, true, 1, 1, 1.0};  // 5 MHz, 1 ms: exponent 3
  Select("T0o");
  d.timers[1] = {true, false, 2, 0, 1.0, 50.0};
  d.wdt.use = d.wdt.reset = true;
  f.Refresh();
  const std::vector<std::string> slave = f.Body("void SPI_slave_init()");
  ASSERT_EQ(slave.size(), 10u);
  EXPECT_EQ(slave[1], L("SPI_SL_CON = 0x01;", "control"));
  EXPECT_EQ(slave[2], L("SPI_SL_CON2 = 0x00;", "packing mode"));
  EXPECT_EQ(slave[3], L("SPI_SL_CONF = 0x00;", "configuration"));
  EXPECT_EQ(slave[4], L("//SPI_SL_CONF2 = 0xXX;", "debounce time"));
  // Registers the grid has no setting for are written as commented-out lines with an XX value, for
  // the user to complete.
  EXPECT_EQ(slave[9], L("//SPI_SL_BODY_N = 0xXX;", "slave body number"));
  const std::vector<std::string> master = f.Body("void SPI_master_init()");
  ASSERT_EQ(master.size(), 14u);
  EXPECT_EQ(master[1], L("SPI_MA_CON = 0x7F;", "control"));
  EXPECT_EQ(master[2], L("SPI_MA_CON2 = 0x90;", "memory, packing mode"));
  EXPECT_EQ(master[12], L("//SPI_MA_BODY_N = 0xXX;", "master body number"));
  EXPECT_EQ(master[13], L("IE |= 0x02;", "Enable SPI master interrupt"));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_SPI_master() interrupt 1"), std::string::npos);

  // The register pair holds 624 = 0x0270, high byte first, and the upper nibble of T0MR is the
  // exponent 3. The counter is cleared after the period is in place, and the interrupt is enabled
  // last.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (std::vector<std::string>{C("initialize Timer0"), L("T0MR = 0x3E;", "set atrribute"),
                                      L("T0RH = 0x02;", "period count High"), L("T0RL = 0x70;", "period count Low"),
                                      L("T0MR |= 0x01;", "clear counter"), L("IE1 |= 0x02;", "Enable Timer0 interrupt")}));
  // In PWM mode T1R carries the duty count, 128 less one, and the period shows only as exponent 4
  // in the upper nibble of T1MR.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (std::vector<std::string>{C("initialize Timer1"), L("T1MR = 0x48;", "set atrribute"),
                                      L("T1R = 0x7F;", "set PWM duty count"), L("T1MR |= 0x01;", "clear counter")}));
  // The action is reset, so there is neither an enable line nor a handler. Once reset is turned
  // off below, bit 0x02 leaves WDTMR and both appear.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (std::vector<std::string>{C("initialize WDT 0.998400ms"), L("WDTR = 0x26;", "period"),
                                      L("WDTMR = 0x77;", "setting")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (std::vector<std::string>{L("WDTMR |= 0x04;", "Clear Watch-dog timer")}));
  EXPECT_EQ(f.Text(SECTION_INTERRUPTS).find("INT_WDT"), std::string::npos);

  // Back to a timer: the PWM period 0.8192 ms is 4096 clocks, 2^10 x 4 the last of its equal fits.
  d.timers[1].function = 0;
  d.wdt.reset = false;
  f.Refresh();
  EXPECT_EQ(d.timers[1].prescalerExp, 10);
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1R = 0x03;", "set period count")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("WDTMR = 0x75;", "setting")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE1 |= 0x08;", "Enable WDT interrupt")));
  EXPECT_NE(f.Text(SECTION_INTERRUPTS).find("void INT_WDT() interrupt 9"), std::string::npos);
  EXPECT_FALSE(f.Body("void WDT_clear()").empty());
}

// The comment format of the watchdog, on a field set directly: a refresh turns 1 ms into the
// nearest period the watchdog reaches.
TEST_F(Orvan01Test, WatchdogCommentFormat) {
  auto& d = dev();
  d.wdt.use = true;
  d.wdt.periodMs = 1.0;
  d.wdt.clockSelect = 7;
  // Clears and generates by hand, since f.Refresh() would run the search first and print 0.998400.
  // No search runs here, so the clock select is set directly as well.
  ResetSourceSections();
  d.GenerateCode();
  EXPECT_EQ(f.Body("void WDT_init()").front(), C("initialize WDT 1.000000ms"));
}

}  // namespace
