/*
 * Drives one device class through a fixture: default settings, work file records, the property
 * grid, the searches that turn a wanted period or rate into register values, and the generated C
 * code. A test loads the device, edits grid items by path or writes fields directly, and compares
 * fields, warnings and function bodies with exact expected values. The searches write the value
 * they achieved back over the requested one, so many expectations are the reachable value and not
 * the number typed in. Direct field writes and pin selections reach the generated text only at the
 * next refresh or edit. A second fixture runs the same class with another part name and pin list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kit/Searches.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/tavel3/Wiskel01.h"
#include "platform/Text.h"
#include "tests/devices/Wiskel01Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// Must build the same text as the generator, down to the 16-column padding and the tabs, because
// body lines are compared as whole strings.
std::string L(const std::string& stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt.c_str(), comment); }
std::string C(const std::string& comment) { return "\t// " + comment; }

using Lines = std::vector<std::string>;

class Wiskel01Test : public ::testing::Test {
 protected:
  Wiskel01Test() : f(CreateDevice("Wiskel01.h"), "Wiskel01", "SOP", Wiskel01TestPins()) {}
  // Lets a derived fixture choose the header name, part name and pins. The header must still
  // create a CDev_Wiskel01, since dev() casts without a check.
  Wiskel01Test(const char* header, const char* part, std::vector<std::string> pins)
      : f(CreateDevice(header), part, "SOP", pins) {}
  CDev_Wiskel01& dev() { return static_cast<CDev_Wiskel01&>(f.dev()); }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Chooses a pin function by name, ignoring case, and stores its index on the pin. It neither
  // refreshes nor generates code, so a later Refresh or Edit is needed. A failed ASSERT here
  // leaves only this helper, and the calling test goes on.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Counts through the pin's function names until one matches. The loop has no bound of its own
    // and relies on FindPinByName having found this name on this pin.
    int k = 0;
    while (!EqualsNoCase(dev().GetPinFunctionName(NameIndex(k), pin), name)) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  bool HasLine(const std::string& header, const std::string& line, Section s = SECTION_PERIPHERALS) {
    Lines body = f.Body(header, s);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasWarning(const std::string& w) {
    // The begin and end iterators come from two separate calls, which works only while Warnings()
    // returns a reference to one container and not a fresh copy.
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // A body line that starts with the statement, whatever its comment.
  std::string Statement(const std::string& header, const std::string& start) {
    for (const std::string& line : f.Body(header))
      if (line.rfind("\t" + start, 0) == 0) return line;
    return "";
  }
  DeviceFixture f;
};

class Yarro01Test : public Wiskel01Test {
 protected:
  Yarro01Test() : Wiskel01Test("Yarro01.h", "Yarro01", Yarro01TestPins()) {}
};

std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings, records and features -------------------------------------------------------

TEST_F(Wiskel01Test, DefaultsAndSavedRecords) {
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1250000.0);
  // A vector's position in the table is its interrupt number, so entry 6 becomes "interrupt 6" in
  // the generated routine. Unused numbers such as 13 stay as empty entries, because removing them
  // would renumber everything after them.
  ASSERT_EQ(dev().vectors.size(), 24u);
  EXPECT_STREQ(dev().vectors[6].routineName, "INT_Timer3()");
  EXPECT_STREQ(dev().vectors[7].routineName, "INT_HiZ()");
  EXPECT_STREQ(dev().vectors[13].routineName, "");
  EXPECT_STREQ(dev().vectors[23].routineName, "INT_Ext13()");
  EXPECT_STREQ(dev().vectors[23].description, "External interrupt 13");
  std::string device = "ADC 0 0 0 0 0\nBIT 0 0 0.000000\nBUZ 0 0.000000\nCOMP 0 0 0\n";
  for (int n = 0; n < 14; ++n) device += Fmt("EXTINT%d 0 0 0\n", n);
  device += "I2C 0 0 0 0 50.000000 10000.000000\nOPAMP 0\nSPI 0 0 0 0 0 0 0 0 0 0.000000\n";
  // The third value is 1 for every timer but TMR0, and the eighth is 1 only for TMR1 and TMR2. The
  // comparisons yield bool, which is promoted to int when passed to Fmt, so %d prints 0 or 1.
  for (int n = 0; n < 4; ++n)
    device += Fmt("TMR%d 0 0 %d 0 0 1.000000 0 %d 0 0 50.000000 50.000000 50.000000\n", n, n != 0,
                  n == 1 || n == 2);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0 0\n";
  const std::string saved = f.SavedText();
  // Without this check a saved text shorter than the expected one would make the unsigned
  // subtraction below wrap around, and substr would throw. Only the tail is compared, so the
  // records ahead of the device's own may differ.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
  EXPECT_NE(saved.find("CLK 0 1 8000000.000000\n"), std::string::npos);
}

TEST_F(Wiskel01Test, YarroPartIsTheSameClass) {
  std::unique_ptr<CDev_Parent> yarro = CreateDevice("Yarro01.h");
  ASSERT_NE(dynamic_cast<CDev_Wiskel01*>(yarro.get()), nullptr);
  EXPECT_EQ(yarro->GetPartVariant(), 0);
}

TEST_F(Wiskel01Test, SaveLoadSaveRoundTrip) {
  auto& d = dev();
  // The values set here differ from the defaults, so a field left out of the file would come back
  // visibly wrong. The odd ones test precision too: 12345.678901 uses all six decimals that the
  // records are written with.
  d.adc.use = d.adc.align = true;
  d.adc.trigger = 1;
  d.adc.sampling = 3;
  d.bit.periodMs = 2.5;
  d.buzzer.frequency = 1234.5;
  d.compControl = 0xA5;
  d.compPolarity = 0x9C;
  d.compFilter = 0xF3;
  d.opampUse = true;
  d.extInts[13] = {true, true, 2};
  d.i2c.address = 0x42;
  d.i2c.sclHz = 12345.678901;
  d.spi.interrupt = 3;
  d.spi.edge = 2;
  d.spi.rxEnable = true;
  d.spi.speedHz = 7777.5;
  d.timers[2].inputSource = 1;
  d.timers[2].tdr = 0xBEEF;
  d.timers[3].polarityB = true;
  d.timers[3].dutyC = 12.5;
  d.timer3ChannelMode = true;
  d.uart.sync = true;
  d.uart.stopBits = 2;
  d.uart.parity = 2;
  d.wdt.use = d.wdt.rcInStop = true;
  d.wdt.window = 1;
  d.wdt.overflow = 7;
  // Saving also writes the work file that the second device loads below, so this call has to come
  // before o.LoadProject().
  const std::string saved = f.SavedText();
  std::unique_ptr<CDev_Parent> other = CreateDevice("Wiskel01.h");
  auto& o = static_cast<CDev_Wiskel01&>(*other);
  ASSERT_TRUE(o.LoadProject());
  EXPECT_TRUE(o.adc.align);
  EXPECT_EQ(o.adc.trigger, 1);
  EXPECT_EQ(o.adc.sampling, 3);
  EXPECT_DOUBLE_EQ(o.bit.periodMs, 2.5);
  EXPECT_EQ(o.compControl, 0xA5);
  EXPECT_EQ(o.compPolarity, 0x9C);
  EXPECT_EQ(o.compFilter, 0xF3);
  EXPECT_TRUE(o.opampUse);
  EXPECT_EQ(o.extInts[13].detection, 2);
  EXPECT_EQ(o.i2c.address, 0x42);
  EXPECT_DOUBLE_EQ(o.i2c.sclHz, 12345.678901);
  EXPECT_EQ(o.spi.interrupt, 3);
  EXPECT_TRUE(o.spi.rxEnable);
  EXPECT_EQ(o.timers[2].tdr, 0xBEEF);
  EXPECT_TRUE(o.timers[3].polarityB);
  EXPECT_DOUBLE_EQ(o.timers[3].dutyC, 12.5);
  EXPECT_TRUE(o.timer3ChannelMode);  // in Timer3's spare value
  EXPECT_EQ(o.uart.parity, 2);
  EXPECT_EQ(o.wdt.overflow, 7);
  // Loading the file into the fixture's device and saving again writes the same file.
  dev().InitDefaults();
  // The defaults were restored just before this load. Loading alone does not clear old settings,
  // so without that step a record missing from the file would go unnoticed, with the values set
  // above still in place.
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Wiskel01Test, RecordsFoundAndMadeSafe) {
  WriteWorkFile(
      "CLK 0 9 8000000.0\n"
      "Comparator notes 17 34\n"
      "ADC 1 1 1 1 2\nADC 0 0 0 0 0\n"
      "EXTINT3 1 0 1\nEXTINT3 1 1 2\nEXTINT14 1 1 1\n"
      "TMR7 1 1 1 1 1 5.0 9 1 1 1 10.0 10.0 10.0\n"
      "TMR1 1 1 1 1 9 2.0 305419896 1 0 0 150.0 -5.0 50.0\n"
      "COMP 1 2 3\n"
      "opamp 1\n"
      "SPI 1 7 1 1 9 0 0 0 0 1000.0\n"
      "UART 1 0 0 0 9600.0 5 12 0\n"
      "WDT 1 0 0 4 9\n");
  ASSERT_TRUE(dev().LoadProject());
  // Clock mode 9 is outside the table of six and is replaced by mode 1, which gives 1250000 Hz.
  EXPECT_EQ(dev().clkMode, 1);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 1250000.0);
  // "Comparator..." is taken for the COMP record, read from its fifth character.
  EXPECT_EQ(dev().compControl, 0);  // "rator notes ..." reads no number
  EXPECT_TRUE(dev().adc.use);        // the first ADC line
  // Records that occur twice follow two rules. For a single record such as ADC the first line
  // counts, while numbered records are applied line by line, so the later EXTINT3 wins. Numbers
  // beyond the part's 14 interrupts and 4 timers, as in EXTINT14 and TMR7, are skipped.
  EXPECT_EQ(dev().adc.sampling, 2);
  EXPECT_TRUE(dev().extInts[3].interrupt);  // the later EXTINT3 line
  EXPECT_EQ(dev().extInts[3].detection, 2);
  EXPECT_FALSE(dev().timers[3].use);  // TMR7 ignored
  EXPECT_EQ(dev().timers[1].function, 0);
  // 305419896 is 0x12345678; only the low 16 bits are kept, which leaves 0x5678.
  EXPECT_EQ(dev().timers[1].tdr, 305419896 & 0xFFFF);
  // Duties are limited to 0 to 100, so 150 becomes 100 and -5 becomes 0. Choices from a list, such
  // as function 9, go back to entry 0 instead.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100.0);
  EXPECT_DOUBLE_EQ(dev().timers[1].dutyB, 0.0);
  EXPECT_TRUE(dev().opampUse);
  EXPECT_EQ(dev().spi.interrupt, 0);
  EXPECT_EQ(dev().spi.edge, 0);
  EXPECT_EQ(dev().uart.parity, 0);
  // The frame sizes are limited to the nearest allowed value, not reset: 12 data bits become 9
  // although the default is 8, and 0 stop bits become 1.
  EXPECT_EQ(dev().uart.dataBits, 9);
  EXPECT_EQ(dev().uart.stopBits, 1);
  EXPECT_EQ(dev().wdt.window, 0);
  EXPECT_EQ(dev().wdt.overflow, 0);

  // A real COMP record first; values cut to eight bits; a short line changes only what it holds.
  WriteWorkFile("COMP 511 258 3\nCLK 1 2 100.0\nUART 1 1\n");
  ASSERT_TRUE(dev().LoadProject());
  // 511 is 0x1FF and 258 is 0x102, so cutting them to eight bits leaves 0xFF and 0x02.
  EXPECT_EQ(dev().compControl, 0xFF);
  EXPECT_EQ(dev().compPolarity, 0x02);
  EXPECT_EQ(dev().compFilter, 3);
  // The 100 Hz of the record is raised to the lower limit of 0.4 MHz. That limit is a float, so
  // widened to double it gives 400000.0059604645 and not exactly 400000, and the expectation has
  // to be built the same way.
  EXPECT_DOUBLE_EQ(dev().clkFreq, static_cast<double>(0.4f) * 1000000);
  EXPECT_TRUE(dev().uart.rxInterrupt);
  EXPECT_EQ(dev().uart.parity, 0);
  // The short UART line holds only two values. The 9 data bits are left over from the first load,
  // which shows that LoadProject overwrites what it reads and keeps the rest.
  EXPECT_EQ(dev().uart.dataBits, 9);
}

TEST_F(Wiskel01Test, ClockAndPinFeatures) {
  struct Row {
    bool external;
    int mode;
    double hz;
  };
  // The internal modes 0 to 5 double from 625 kHz up to 20 MHz, and modes outside that range give
  // the 1.25 MHz of mode 1. With the external clock the mode is ignored and the stored external
  // frequency of 8 MHz is returned.
  const Row rows[] = {{false, 0, 625000.0},   {false, 1, 1250000.0},   {false, 2, 2500000.0}, {false, 3, 5000000.0},
                      {false, 4, 10000000.0}, {false, 5, 20000000.0}, {false, 6, 1250000.0}, {false, -1, 1250000.0},
                      {true, 4, 8000000.0}};
  for (const Row& r : rows) {
    dev().clkFlag = r.external;
    dev().clkMode = r.mode;
    EXPECT_DOUBLE_EQ(dev().GetSystemClock(), r.hz) << r.mode;
  }
  for (int pin = 1; pin <= dev().pinCount; ++pin) {
    const std::string name = dev().GetPinFunctionName(NameIndex(0), pin);
    // Debounce exists for the pins that have a bit in P1DB or P23DB: the eight of port 1 plus P23,
    // P24 and P35. Pin numbers start at 1, and feature numbers outside the known ones must answer
    // false.
    const bool debounce = name.size() == 3 && (name.rfind("P1", 0) == 0 || name == "P23" || name == "P24" || name == "P35");
    EXPECT_EQ(dev().PinHasFeature(pin, PIN_DEBOUNCE), debounce) << name;
    EXPECT_TRUE(dev().PinHasFeature(pin, PIN_PULLUP));
    EXPECT_TRUE(dev().PinHasFeature(pin, PIN_OPEN_DRAIN));
    EXPECT_FALSE(dev().PinHasFeature(pin, 3));
    EXPECT_FALSE(dev().PinHasFeature(pin, -1));
  }
}

// ---- Property groups ------------------------------------------------------------------------

TEST_F(Wiskel01Test, GroupsAndItemsInOrder) {
  f.Load();
  std::vector<std::string> top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Buzzer", "Comparator",
                        "Ext. interrupt", "I2C interface", "OPAMP", "SPI interface", "Timer/Capture/PWM",
                        "UART interface", "Watch-dog timer"}));
  auto group = [&](const char* name) { return f.grid().FindProperty(name); };
  EXPECT_EQ(Names(group("System clock")), (Lines{"Clock source", "Int. Freq. (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(Names(group("A/D convertor")),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(Names(group("Comparator")), (Lines{"Noise filter", "Hysterisys", "Comp0", "Comp1", "Comp2", "Comp3"}));
  EXPECT_EQ(Names(f.Item({"Comparator", "Comp2"})), (Lines{"Use or not", "Output", "Interrupt", "Filter"}));
  EXPECT_EQ(Names(group("Ext. interrupt")).size(), 14u);
  EXPECT_EQ(Names(group("I2C interface")), (Lines{"Use or not", "Interrupt", "Mode", "Address (even only)",
                                                  "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(Names(group("OPAMP")), (Lines{"Use or not"}));
  EXPECT_EQ(Names(group("SPI interface")),
            (Lines{"Use or not", "Interrupt", "Mode", "Bit order", "Leading/Trailing edge", "Speed (Hz)",
                   "2pin in master mode", "SS pin", "Tx) transmission", "Rx) reception"}));
  EXPECT_EQ(Names(group("Timer/Capture/PWM")), (Lines{"Timer0", "Timer1", "Timer2", "Timer3"}));
  // Timer0 has neither a function choice nor an input source, and Timer3 has three duties and a
  // channel mode in place of the single duty. The tests find items by these names, so a renamed
  // item breaks lookups throughout the file.
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer0"})),
            (Lines{"Use or not", "Interrupt", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer2"})),
            (Lines{"Use or not", "Interrupt", "Function", "input source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM polarity", "PWM duty (%)", "One Shot/Repeat"}));
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer3"})),
            (Lines{"Use or not", "Interrupt", "Function", "Period (ms)", "Frequency (Hz)", "PWM xA polarity",
                   "PWM xB polarity", "Channel mode", "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}));
  EXPECT_EQ(Names(group("UART interface")), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation",
                                                   "Baudrate", "Parity", "Data bit count", "Stop bit count"}));
  EXPECT_EQ(Names(group("Watch-dog timer")), (Lines{"Use or not", "Interrupt", "WDTRC on Stop/Idle mode",
                                                    "Window open", "Overflow (sec)"}));
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "PWM polarity"})->GetValue(), "High first");
  // Timer1 and Timer3 start with opposite polarity texts, which fits the saved defaults, where the
  // eighth TMR value is 1 for Timer1 and 0 for Timer3.
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer3", "PWM xA polarity"})->GetValue(), "Low first");
  EXPECT_EQ(f.Item({"Watch-dog timer", "Window open"})->GetValue(), "100%");
}

TEST_F(Yarro01Test, AbsentPinsHideTheirGroupsButKeepTheSettings) {
  WriteWorkFile("I2C 1 0 1 0 50.0 10000.0\nSPI 1 0 1 0 0 0 0 0 0 0.0\nUART 1 0 0 0 9600.0 0 8 1\n");
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("I2C interface"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("SPI interface"), nullptr);
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  // EINT8 to EINT10 are missing from this part's grid, so the remaining names are not consecutive
  // and a position in the group is not the interrupt number.
  EXPECT_EQ(Names(f.grid().FindProperty("Ext. interrupt")),
            (Lines{"EINT0", "EINT1", "EINT2", "EINT3", "EINT4", "EINT5", "EINT6", "EINT7", "EINT11", "EINT12", "EINT13"}));
  // The hidden blocks still search and generate.
  EXPECT_DOUBLE_EQ(dev().i2c.sclHz, 1250000.0 / 124);
  EXPECT_TRUE(f.Body("void I2C_init()").size() > 0);
  EXPECT_TRUE(f.Body("void SPI_init()").size() > 0);
  EXPECT_TRUE(f.Body("void UART_init()").size() > 0);
  // The requested 10000 Hz would need 1250000 / 125. The search settles on a divisor of 124, so
  // the file receives 10080.645161 even though the group is hidden from the user.
  EXPECT_NE(f.SavedText().find("I2C 1 0 1 0 50.000000 10080.645161\n"), std::string::npos);
}

TEST_F(Wiskel01Test, PolarityChoiceSurvivesReopening) {
  f.Load();
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM polarity"}, "Low first");
  // Called for its effect and not its result: it writes the work file that the next Load reads.
  // Without it the edited polarity would not be there to reopen.
  f.SavedText();
  f.Load();
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer1", "PWM polarity"})->GetValue(), "Low first");
  EXPECT_EQ(f.Item({"Timer/Capture/PWM", "Timer2", "PWM polarity"})->GetValue(), "High first");
}

// ---- Edits and refresh ------------------------------------------------------------------------

TEST_F(Wiskel01Test, UsiServesOneRoleAtATime) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  // Switching one of the three serial roles to "Use" clears the use flag of the others and warns
  // about the one that was really on. The grid must follow too, so the text of the UART item is
  // checked as well as the field.
  EXPECT_TRUE(dev().i2c.use);
  EXPECT_FALSE(dev().uart.use);
  EXPECT_TRUE(HasWarning("UART is disabled"));
  EXPECT_EQ(f.Item({"UART interface", "Use or not"})->GetValue(), "Not use");
  f.Edit({"SPI interface", "Use or not"}, "Use");
  EXPECT_TRUE(dev().spi.use);
  EXPECT_FALSE(dev().i2c.use);
  EXPECT_TRUE(HasWarning("I2C is disabled"));
  // Warnings belong to the latest edit only. UART was already off when SPI was chosen, so just I2C
  // is reported and the earlier UART message is gone.
  EXPECT_FALSE(HasWarning("UART is disabled"));
  EXPECT_EQ(f.Item({"I2C interface", "Use or not"})->GetValue(), "Not use");
  f.Edit({"SPI interface", "Use or not"}, "Not use");
  EXPECT_FALSE(dev().spi.use || dev().i2c.use || dev().uart.use);
  EXPECT_TRUE(f.Warnings().empty());
  // Beeps: the switched-off warnings sound the error beep.
  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Use or not"}, "Use");
  EXPECT_TRUE(HasWarning("SPI is disabled"));
}

TEST_F(Wiskel01Test, NumericEdits) {
  f.Load();
  auto T = [&](int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); };
  // The refresh raises a stored 1e-8 ms to 0.0001 ms, then the search to its shortest period.
  f.Edit(T(0, "Period (ms)"), "0");
  EXPECT_DOUBLE_EQ(dev().timers[0].periodMs, 8 / 1250000.0 * 1000);
  f.Edit(T(1, "Period (ms)"), "-3");
  // Timer1 can use the undivided clock and needs at least 4 counts, so its shortest period is 4
  // clocks, or 0.0032 ms. Timer0's smallest prescaler is 2, which makes its shortest period 8
  // clocks.
  EXPECT_DOUBLE_EQ(dev().timers[1].periodMs, 4 / 1250000.0 * 1000);
  f.Edit(T(0, "Frequency (Hz)"), "250");
  // 4 ms is 5000 clocks, which Timer0 cannot divide exactly within 256 counts. The nearest result
  // is 4992 clocks, or 3.9936 ms, hence the tolerance.
  EXPECT_NEAR(dev().timers[0].periodMs, 4.0, 0.01);
  f.Edit(T(1, "Function"), "PWM");
  f.Edit(T(1, "PWM duty (%)"), "150");
  // The field holds the duty that was reached, not the 150 typed in. Both registers store one less
  // than their counts, so 1 is added above and below the fraction.
  EXPECT_DOUBLE_EQ(dev().timers[1].pwmDuty, 100 * static_cast<double>(dev().timers[1].dutyCount + 1) /
                                              (dev().timers[1].count + 1));
  f.Edit(T(1, "PWM duty (%)"), "-5");
  // Register value 3, meaning 4 counts, is the smallest duty the search produces, even for a
  // negative request.
  EXPECT_EQ(dev().timers[1].dutyCount, 3);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.1");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 400000.0059604645);
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "20");
  EXPECT_DOUBLE_EQ(dev().clkFreq, 16000000.0);
  f.Edit({"I2C interface", "Address (even only)"}, "A5");
  // The address is read as hexadecimal and its lowest bit is cleared, so A5 becomes 0xA4.
  EXPECT_EQ(dev().i2c.address, 0xA4);
  EXPECT_EQ(f.Item({"I2C interface", "Address (even only)"})->GetValue(), "0xA4");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "250");
  EXPECT_LE(dev().i2c.highDuty, 100.0);
  // Text that is no number leaves the value alone.
  const double bit = dev().bit.periodMs;
  f.Edit({"Basic interval timer", "Period (ms)"}, "abc");
  EXPECT_DOUBLE_EQ(dev().bit.periodMs, bit);
  f.Edit({"I2C interface", "Address (even only)"}, "zz");
  EXPECT_EQ(dev().i2c.address, 0xA4);
  f.Edit(T(2, "TDR (CDR)"), "nan");
  EXPECT_EQ(dev().timers[2].tdr, 0);
  f.Edit(T(2, "TDR (CDR)"), "12345");
  // TDR text is hexadecimal as well and is cut to 16 bits, so 12345 leaves 0x2345.
  EXPECT_EQ(dev().timers[2].tdr, 0x2345);
  f.Edit({"UART interface", "Baudrate"}, "inf");
  // Infinity is not treated as a very fast rate, which would give 156250. The result is still
  // 9765.625, the rate that the default 9600 is fitted to.
  EXPECT_DOUBLE_EQ(dev().uart.baud, 1250000.0 / 128);
}

TEST_F(Wiskel01Test, TimerThreeChannelModeAndVisibility) {
  f.Load();
  auto T = [&](int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); };
  f.Edit(T(3, "Function"), "PWM");
  f.Edit(T(3, "PWM duty B (%)"), "20");
  EXPECT_NEAR(dev().timers[3].dutyB, 20.0, 0.1);
  f.Edit(T(3, "Channel mode"), "A-CH");
  f.Edit(T(3, "PWM duty A (%)"), "30");
  f.Edit(T(3, "PWM duty C (%)"), "70");
  // In A-CH mode the B and C items show A's duty and are disabled, but their own stored values
  // survive. B keeps the 20 set before the switch, and the 70 typed into C is dropped, leaving its
  // default of 50.
  EXPECT_NEAR(dev().timers[3].dutyB, 20.0, 0.1);
  EXPECT_NEAR(dev().timers[3].dutyC, 50.0, 0.1);
  EXPECT_EQ(T(3, "PWM duty B (%)")->GetValue(), T(3, "PWM duty A (%)")->GetValue());
  EXPECT_EQ(T(3, "PWM duty C (%)")->GetValue(), T(3, "PWM duty A (%)")->GetValue());
  EXPECT_FALSE(T(3, "PWM duty C (%)")->IsEnabled());
  f.Edit(T(3, "Function"), "Timer");
  EXPECT_FALSE(T(3, "Channel mode")->IsVisible());

  f.Edit(T(1, "input source"), "External");
  EXPECT_TRUE(T(1, "TDR (CDR)")->IsVisible());
  EXPECT_FALSE(T(1, "Period (ms)")->IsVisible());
  f.Edit(T(1, "Function"), "PWM");
  // PWM works only from the internal clock, so choosing it sets the input source back to "Clock"
  // and locks that item. The period then takes the place of TDR again.
  EXPECT_EQ(dev().timers[1].inputSource, 0);
  EXPECT_EQ(T(1, "input source")->GetValue(), "Clock");
  EXPECT_FALSE(T(1, "input source")->IsEnabled());
  EXPECT_FALSE(T(1, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(T(1, "One Shot/Repeat")->IsVisible());

  f.Edit({"Watch-dog timer", "WDTRC on Stop/Idle mode"}, "Operation");
  f.Edit({"Watch-dog timer", "Window open"}, "50%");
  // Window index 0 means 50%, yet in Stop mode the grid shows 100% whatever the index. The text
  // alone therefore does not tell which index is stored, and the mode has to be switched to
  // "Operation" before the window can be chosen.
  EXPECT_EQ(dev().wdt.window, 0);
  f.Edit({"Watch-dog timer", "WDTRC on Stop/Idle mode"}, "Stop (Window open 100%)");
  EXPECT_EQ(f.Item({"Watch-dog timer", "Window open"})->GetValue(), "100%");

  f.Edit({"I2C interface", "Mode"}, "Master");
  // Only a slave answers to an address and only a master sets the clock rate, so the mode decides
  // which items are visible. SPI is still a slave here, which hides its speed.
  EXPECT_FALSE(f.Item({"I2C interface", "Address (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "Speed (Hz)"})->IsVisible());
  EXPECT_FALSE(f.Item({"SPI interface", "2pin in master mode"})->IsVisible());
  EXPECT_TRUE(f.Item({"SPI interface", "SS pin"})->IsVisible());
}

// ---- Searches -------------------------------------------------------------------------------

TEST_F(Wiskel01Test, SearchTable) {
  struct TimerRow {
    int n;
    int function;
    double fx;
    double requestMs;
    int prescalerIndex;
    int countRegister;
    double achievedMs;
  };
  // The count register holds one less than the number of counts. For the first row 1 ms is 1250
  // clocks, and the closest reachable value is 1248, as 8 x 156 or 32 x 39; index 3 with register
  // 38 is expected. The longest period of Timer0 is 2048 x 256 clocks, or 419.4304 ms.
  const TimerRow timerRows[] = {
      {0, 0, 1250000.0, 1.0, 3, 38, 0.9984},              // 8 x 156 and 32 x 39 tie; the later wins
      {0, 0, 1250000.0, 0.4096, 4, 3, 0.4096},            // five exact candidates; the last wins
      {0, 0, 1250000.0, 0.0001, 0, 3, 0.0064},            // shortest period
      {0, 0, 1250000.0, 1e9, 6, 255, 419.4304},           // longest period
      {1, 2, 1250000.0, 1.0, 6, 1249, 1.0},               // PWM on the undivided clock
      {2, 0, 20000000.0, 1e9, 0, 65535, 1677.7216},       // longest period
      {2, 0, 625000.0, 0.0001, 6, 3, 0.0064},             // shortest period
      {3, 0, 1250000.0, 10.0, 7, 12499, 10.0},
      {3, 0, 1250000.0, 1e9, 0, 65535, 6710.8864},
  };
  for (const TimerRow& r : timerRows) {
    tavel3::TimerSettings& t = dev().timers[r.n];
    t.function = r.function;
    t.periodMs = r.requestMs;
    // Three functions are needed because the timers have different prescaler tables: Timer0 counts
    // to 256, while the others count to 65536 and list their prescalers from coarse to fine.
    if (r.n == 0) dev().BestFitTimer0(r.fx);
    else if (r.n == 3) dev().BestFitTimer3(r.fx);
    else dev().BestFitTimer12(r.fx, r.n);
    EXPECT_EQ(t.prescaler, r.prescalerIndex) << r.n << " " << r.requestMs;
    EXPECT_EQ(t.count, r.countRegister) << r.n << " " << r.requestMs;
    EXPECT_NEAR(t.periodMs, r.achievedMs, 1e-9) << r.n << " " << r.requestMs;
  }
  // Duty of the PWM period 1250 counts; 0 % keeps register 3.
  tavel3::TimerSettings& t1 = dev().timers[1];
  t1.function = 2;
  t1.periodMs = 1.0;
  // With 1250 counts, 50% is 625 counts and register 624. At 100% the register stops at 1248, one
  // below the period register, which reads back as 99.92%. A request of 0.1% would be about one
  // count and is raised to the minimum of 4, or 0.32%.
  for (auto [duty, reg] : {std::pair{50.0, 624}, {0.0, 3}, {100.0, 1248}, {0.1, 3}}) {
    t1.pwmDuty = duty;
    dev().BestFitTimer12(1250000.0, 1);
    EXPECT_EQ(t1.dutyCount, reg) << duty;
    EXPECT_DOUBLE_EQ(t1.pwmDuty, (reg + 1) * 100.0 / 1250) << duty;
  }
  // The external input keeps the period and counts to TDR.
  t1.function = 0;
  t1.inputSource = 1;
  t1.tdr = 0x1234;
  t1.periodMs = 3.3;
  dev().BestFitTimer12(1250000.0, 1);
  // Index 7 lies just past the seven internal prescalers and selects the external input. Its rate
  // is unknown, so no period can be worked out and the stored 3.3 ms is left as it was.
  EXPECT_EQ(t1.prescaler, 7);
  EXPECT_EQ(t1.count, 0x1234);
  EXPECT_DOUBLE_EQ(t1.periodMs, 3.3);

  struct BitRow {
    double requestMs, achievedMs;
    int prescaler, interval;
  };
  // At 1.25 MHz the three results are 32, 16384 and 1048576 clocks, and the outer two are the
  // limits of the timer. A request of 10 ms is 12500 clocks, which lies nearer to 16384 than to
  // 8192, hence 13.1072 ms.
  for (const BitRow& r : {BitRow{0.0, 0.0256, 3, 0}, BitRow{10.0, 13.1072, 2, 6}, BitRow{1e9, 838.8608, 0, 7}}) {
    dev().bit.periodMs = r.requestMs;
    dev().bit.Fit(1250000.0);
    EXPECT_NEAR(dev().bit.periodMs, r.achievedMs, 1e-9);
    EXPECT_EQ(dev().bit.prescaler, r.prescaler);
    EXPECT_EQ(dev().bit.interval, r.interval);
  }

  struct UartRow {
    bool sync;
    double request, achieved;
    int count, doubleSpeed;
  };
  // Asynchronous mode divides by 16 x (count + 1), or by 8 with double speed: 1250000 / (16 x 8)
  // is 9765.625. Synchronous mode divides by 2 x (count + 1), so 9600 needs 65 and register 64,
  // and the count there does not go below 1.
  for (const UartRow& r : {UartRow{false, 9600.0, 9765.625, 7, 0}, UartRow{false, 1e9, 156250.0, 0, 1},
                           UartRow{false, 0.0, 1250000.0 / 4096, 255, 0}, UartRow{true, 9600.0, 1250000.0 / 130, 64, 0},
                           UartRow{true, 1e9, 312500.0, 1, 0}}) {
    dev().uart.sync = r.sync;
    dev().uart.baud = r.request;
    // Set to 1 before each search so that a flag left over from an earlier fit would show; in four
    // of the five rows the search has to clear it.
    dev().uart.doubleSpeed = 1;
    dev().BestFitBaud(1250000.0);
    EXPECT_DOUBLE_EQ(dev().uart.baud, r.achieved) << r.request;
    EXPECT_EQ(dev().uart.baudValue, r.count) << r.request;
    EXPECT_EQ(dev().uart.doubleSpeed, r.doubleSpeed) << r.request;
  }

  dev().i2c.sclHz = 10000.0;
  dev().i2c.highDuty = 50.0;
  common::FitI2cChannel(dev().i2c, 1250000.0);
  EXPECT_DOUBLE_EQ(dev().i2c.sclHz, 1250000.0 / 124);
  EXPECT_EQ(dev().i2c.lowCount, 15);
  EXPECT_EQ(dev().i2c.highCount, 15);
  EXPECT_DOUBLE_EQ(dev().i2c.highDuty, 50.0);

  // The divisor is 2 x (count + 1). For 100000 Hz the ideal is 12.5, and count 5 gives 12, or
  // about 104167 Hz. Counts stay between 2 and 255, which is where the extreme requests end.
  for (auto [request, count] : {std::pair{0.0, 255}, {1e9, 2}, {100000.0, 5}}) {
    dev().spi.speedHz = request;
    common::FitSpiChannel(dev().spi, 1250000.0);
    EXPECT_EQ(dev().spi.divider, count) << request;
    EXPECT_DOUBLE_EQ(dev().spi.speedHz, 1250000.0 / (2 * count + 2)) << request;
  }

  // The buzzer settles at once on the registers the next refresh finds for its own result.
  dev().buzzer.frequency = 30.5;
  dev().BestFitBuzzer(8000000.0);
  EXPECT_EQ(dev().buzzer.prescaler, 5);
  EXPECT_EQ(dev().buzzer.divider, 3);
  EXPECT_EQ(dev().buzzer.count, 63);
  // The divisor is 262144, so the request of 30.5 Hz ends at about 30.5176 Hz. Searching again
  // from that value must give the same three registers, or the buzzer code would change at every
  // refresh.
  EXPECT_DOUBLE_EQ(dev().buzzer.frequency, 8000000.0 / (2 * 32 * 64 * 64));
  for (auto [request, achieved] : {std::pair{0.0, 8000000.0 / 524288}, {1e9, 8000000.0 / 16}}) {
    // The two extreme requests end at the slowest and fastest tones, with divisors of 524288 and
    // 16.
    dev().buzzer.frequency = request;
    dev().BestFitBuzzer(8000000.0);
    EXPECT_DOUBLE_EQ(dev().buzzer.frequency, achieved);
  }
}

// The windowed period search picks what trying every count picks, on this part's tables.
TEST(Wiskel01Searches, WindowedPeriodSearchMatchesTheBruteForce) {
  struct Table {
    std::vector<int> prescalers;
    int maxCount;
  };
  // The same three prescaler lists as the part's timers, in the same order. The order matters
  // because equally good candidates are decided by their position in the list.
  const Table tables[] = {{{2, 4, 8, 32, 128, 512, 2048}, 256},
                          {{512, 128, 32, 8, 4, 2, 1}, 65536},
                          {{128, 64, 32, 16, 8, 4, 2, 1}, 65536}};
  for (const Table& t : tables) {
    for (double fx : {1250000.0, 20000000.0, 3686400.0}) {
      // Grows the request by a quarter each time, from below the shortest reachable period to 40
      // s, beyond the longest one, so both ends of the range are covered along with the values
      // between.
      for (double ms = 1e-4; ms < 40000.0; ms *= 1.25) {
        auto a = common::FitClock(fx, ms, t.prescalers, false, 4, t.maxCount);
        auto b = common::FitClockBrute(fx, ms, t.prescalers, false, 4, t.maxCount);
        // The index is compared as well as the counts. Two pairs can give the same period, and the
        // faster search must break the tie as the full one does.
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
      // Half-millisecond steps often divide evenly, unlike the sweep above, so several prescalers
      // can hit the request exactly and the tie rule is put to work.
      for (int half = 1; half <= 40; ++half) {
        auto a = common::FitClock(fx, half / 2.0, t.prescalers, false, 4, t.maxCount);
        auto b = common::FitClockBrute(fx, half / 2.0, t.prescalers, false, 4, t.maxCount);
        ASSERT_EQ(a.index, b.index) << fx << " " << half / 2.0;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << half / 2.0;
      }
    }
  }
}

// ---- Code generation -----------------------------------------------------------------------------

TEST_F(Wiskel01Test, NewProjectGeneratesPortAndClockOnly) {
  f.Load();
  // The section stores a flat list of lines, each naming its function, so the distinct names have
  // to be collected and sorted before they can be compared with the expected blocks.
  std::vector<std::string> blocks;
  for (const srcStrt& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    if (std::find(blocks.begin(), blocks.end(), l.function) == blocks.end()) blocks.push_back(l.function);
  std::sort(blocks.begin(), blocks.end());
  EXPECT_EQ(blocks, (Lines{"void clock_init()", "void port_init()"}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].funcLines.empty());
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("internal RC clock (1.250000MHz)"), C("Nothing to do for the default clock")}));
  const Lines port = f.Body("void port_init()");
  Lines expected;
  // Builds the expected text port by port in the order it is generated. Only ports 1 and 2 have a
  // debounce line, and an empty line closes each port.
  for (int p = 0; p < 4; ++p) {
    expected.push_back(L(Fmt("P%dIO = 0xFF;", p), "direction"));
    expected.push_back(L(Fmt("P%dPU = 0x00;", p), "pullup"));
    expected.push_back(L(Fmt("P%dOD = 0x00;", p), "open drain"));
    if (p == 1) expected.push_back(L("P1DB = 0x00;", "debounce : P17~P10"));
    if (p == 2) expected.push_back(L("P23DB = 0x00;", "bit7~6(debounce clock), bit2~0=P35,P24,23 debounce"));
    expected.push_back(L(Fmt("P%d   = 0x00;", p), "port initial value"));
    expected.push_back("");
  }
  expected.push_back(C("Set port functions"));
  for (auto [reg, comment] : {std::pair{"P0FSR", "P0 selection"}, {"P1FSRH", "P1 selection High"},
                              {"P1FSRL", "P1 selection Low"}, {"P2FSRH", "P2 selection High"},
                              {"P2FSRL", "P2 selection Low"}, {"P3FSR", "P3 selection"}})
    expected.push_back(L(Fmt("%s = 0x00;", reg), comment));
  // Only the end of the body is compared, so lines ahead of it are allowed. The check keeps the
  // iterator arithmetic below from stepping back past the start of a shorter body.
  ASSERT_GE(port.size(), expected.size());
  EXPECT_EQ(Lines(port.end() - static_cast<long>(expected.size()), port.end()), expected);
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Wiskel01Test, PortAndClockCode) {
  f.Load();
  for (const char* name : {"P30", "P31", "P32", "P14", "P23", "P35"}) {
    const int pin = dev().FindPinByName(name);
    // Pull-up and debounce are requested on all six pins, but debounce reaches the registers only
    // for P14, P23 and P35, the ones that have it. A direction of 0 clears the pin's bit, so P3IO
    // becomes 0xD8 with bits 0, 1, 2 and 5 off.
    dev().GetPin(pin)->pullUp = 1;
    dev().GetPin(pin)->debounce = 1;
    dev().GetPin(pin)->direction = 0;
  }
  Select("PWM3CB");
  Select("CMP3+");
  Select("OP+");
  Select("CMP012-");
  Select("PWM1o");
  Select("CMP2out");
  Select("AN7");
  Select("MiSo");
  Select("MoSi");
  // This edit also triggers the refresh that brings the pin settings and selections above into the
  // generated text, so it has to follow them.
  f.Edit({"System clock", "Clock source"}, "External");
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xin"));
  EXPECT_TRUE(HasWarning("OSC : Select pin function as Xout"));
  const std::string h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("P3PU = 0x24;", "pullup")));  // P30/P31 lose their pull-ups
  EXPECT_TRUE(HasLine(h, L("P3IO = 0xD8;", "direction")));
  EXPECT_TRUE(HasLine(h, L("P1DB = 0x10;", "debounce : P17~P10")));
  // The bits follow the order given in the comment text: P35 is bit 2, P24 bit 1 and P23 bit 0.
  // P35 and P23 together make 0x05.
  EXPECT_TRUE(HasLine(h, L("P23DB = 0x05;", "bit7~6(debounce clock), bit2~0=P35,P24,23 debounce")));
  EXPECT_TRUE(HasLine(h, L("P0FSR = 0x20;", "P0 selection")));
  EXPECT_TRUE(HasLine(h, L("P1FSRH = 0x41;", "P1 selection High")));
  EXPECT_TRUE(HasLine(h, L("P1FSRL = 0x08;", "P1 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P2FSRH = 0x01;", "P2 selection High")));
  EXPECT_TRUE(HasLine(h, L("P2FSRL = 0x81;", "P2 selection Low")));
  EXPECT_TRUE(HasLine(h, L("P3FSR = 0x0C;", "P3 selection")));
  // The order of these lines matters on the chip. The external oscillator is started and given
  // time to settle before SCCR switches over, and the internal one is stopped last; stopping it
  // sooner would leave the program without a running clock.
  EXPECT_EQ(f.Body("void clock_init()"),
            (Lines{C("external clock"), L("OSCCR = 0x0A;", "Enable int. 1MHz and Ext. OSC"),
                   L("BITCR = 0x09;", "Set waiting time : 16ms@1MHz"),
                   L("while((BITCR & 0x80) == 0);", "Ext. OSC stabilizing time"),
                   L("SCCR = 0x01;", "Change to Ext. OSC"), L("OSCCR |= 0x04;", "Disable Int. OSC")}));

  f.Edit({"System clock", "Clock source"}, "Internal RC");
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "20.0");
  // Mode 5, the 20 MHz entry, sits three bits up in OSCCR: 5 x 8 is 0x28.
  EXPECT_EQ(f.Body("void clock_init()"), (Lines{C("internal RC clock (20.000000MHz)"),
                                                 L("OSCCR = 0x28;", "Set Int. OSC"), L("SCCR = 0x00;", "Use Int. OSC")}));
  Select("Xin");
  f.Refresh();
  EXPECT_TRUE(HasWarning("OSC : Do not select pin function as Xin"));
  // P30 and P31 get their pull-ups back with the internal clock, turning 0x24 into 0x27. The
  // external clock only masked them in the output; the settings on the pins were not changed.
  EXPECT_TRUE(HasLine(h, L("P3PU = 0x27;", "pullup")));
}

TEST_F(Wiskel01Test, AnalogAndInterruptBlocks) {
  f.Load();
  f.Edit({"Comparator", "Comp3", "Use or not"}, "Use");
  f.Edit({"Comparator", "Comp3", "Interrupt"}, "Rising edge");
  EXPECT_TRUE(HasLine("void COMP_init()", L("CMPCR = 0x80;", "Enable, Output level")));
  // CMPPOL has two bits for each comparator. Comp3 uses bits 7 and 6, and rising edge is 1, which
  // gives 0x40.
  EXPECT_TRUE(HasLine("void COMP_init()", L("CMPPOL = 0x40;", "INT. polarity")));
  EXPECT_TRUE(HasLine("void COMP_init()", L("IE3 |= 0x04;", "Enable COMP3 interrupt")));
  EXPECT_FALSE(HasLine("void COMP_init()", L("IE3 |= 0x02;", "Enable COMP0,1,2 interrupt")));
  EXPECT_EQ(f.Body("void INT_CMP3() interrupt 20", SECTION_INTERRUPTS),
            (Lines{C("CMP3 interrupt"), C("TODO: add your code here")}));
  f.Edit({"Comparator", "Comp1", "Use or not"}, "Use");
  f.Edit({"Comparator", "Comp1", "Interrupt"}, "Both edge");
  f.Edit({"Comparator", "Comp1", "Filter"}, "Enable");
  f.Edit({"Comparator", "Noise filter"}, "Not use");
  f.Edit({"Comparator", "Hysterisys"}, "20mV");
  EXPECT_TRUE(HasLine("void COMP_init()", L("CMPNFCR = 0xF2;", "Noise filter")));
  EXPECT_TRUE(HasLine("void COMP_init()", L("IE3 |= 0x02;", "Enable COMP0,1,2 interrupt")));
  // Comparators 0 to 2 share one enable bit and one interrupt routine, so the routine tests and
  // clears the three flags one by one, even though only Comp1 is in use here. Comp3 has a vector
  // of its own and no flag lines.
  EXPECT_EQ(f.Body("void INT_CMP012() interrupt 19", SECTION_INTERRUPTS),
            (Lines{C("CMP012 interrupt"), C("TODO: add your code here"),
                   "\tif (CMPFLAG & 0x04) CMPFLAG &= ~0x04;\t// clear COMP2",
                   "\tif (CMPFLAG & 0x02) CMPFLAG &= ~0x02;\t// clear COMP1",
                   "\tif (CMPFLAG & 0x01) CMPFLAG &= ~0x01;\t// clear COMP0"}));

  f.Edit({"Ext. interrupt", "EINT4", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT4", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "EINT11", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT11", "Detection"}, "edge BOTH");
  // Each interrupt has two polarity bits, and EINT4 is the lowest pair of EIPOL0H, so falling edge
  // (2) gives 0x02. EINT11 is in use but its interrupt is still off, and it adds nothing to EIPOL1
  // yet.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x02;", "edge : external INT.7~4"),
                   L("EIPOL0L = 0x00;", "edge : external INT.3~0"), L("EIPOL1 = 0x00;", "edge : external INT.13~11")}));
  EXPECT_TRUE(HasWarning("Ext. interrupt : You have to select port as 'EINT4'"));
  f.Edit({"Ext. interrupt", "EINT11", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT13", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT13", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "EINT8", "Use or not"}, "Use");  // stored, generates nothing
  // With their interrupts enabled, EINT11 adds 3 for both edges in the lowest pair and EINT13 adds
  // 1 in the third pair: 0x03 + 0x10 is 0x13.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (Lines{C("initialize external interrupt"), L("EIPOL0H = 0x02;", "edge : external INT.7~4"),
                   L("EIPOL0L = 0x00;", "edge : external INT.3~0"), L("EIPOL1 = 0x13;", "edge : external INT.13~11"),
                   "", L("IE1 |= 0x20;", "Enable Ext.INT.11"), L("IE3 |= 0x20;", "Enable Ext.INT.13")}));
  // Interrupt numbers follow the enable registers, six to a register. IE1 bit 5 is 6 x 1 + 5 = 11,
  // and IE3 bit 5 is 6 x 3 + 5 = 23. A changed enable bit therefore needs a matching change in the
  // vector table.
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext11() interrupt 11"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext13() interrupt 23"));
  EXPECT_FALSE(HasWarning("Ext. interrupt : You have to select port as 'EINT8'"));

  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"A/D convertor", "External trigger"}, "Timer 3 signal");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  EXPECT_EQ(f.Body("void ADC_init()"),
            (Lines{C("initialize A/D convertor"), L("ADCCRL = 0x80;", "setting"),
                   L("ADCCRH = 0x0B;", "trigger source, alignment, frequency"),
                   L("IE3 |= 0x01;", "enable ADC interrupt")}));
  // The default alignment leaves the 12-bit result in the upper bits of the 16-bit value, so the
  // read function shifts it down by 4. With 0x0NNN the result is already in place and the shift
  // must disappear.
  EXPECT_TRUE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  EXPECT_FALSE(HasLine("unsigned int ADC_read()", L("adcVal >>= 4;", "data alignment")));

  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Period (ms)"}, "10");
  // The search found prescaler 2 and interval 6; the prescaler goes in from bit 5 up, so 2 x 32 +
  // 6 is 0x46. The comment shows the period reached, not the 10 ms asked for.
  EXPECT_TRUE(HasLine("void BIT_init()", L("BITCR = 0x46;", "period = 13.107200mS")));
  EXPECT_TRUE(HasLine("void BIT_init()", L("IE3 |= 0x10;", "Enable BIT interrupt")));

  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "2000");
  // 2000 Hz would need a divisor of 625. The search takes 624, which is 16 x 39, and the register
  // holds 39 - 1 = 0x26.
  EXPECT_EQ(f.Body("void BUZ_init()"), (Lines{C("initialize Buzzer"), C("Frequency (Hz) = 2003.205128"),
                                              L("BUZCR = 0x00;", "clock source"), L("BUZDR = 0x26;", "count value")}));
  // Only bit 0 is switched, so the clock source chosen by BUZ_init stays in the register while the
  // tone goes on and off.
  EXPECT_TRUE(HasLine("void BUZ_OnOff(unsigned char On)", L("BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));", "ON / OFF")));

  f.Edit({"OPAMP", "Use or not"}, "Use");
  EXPECT_EQ(f.Body("void OPAMP_init()"), (Lines{C("initialize OPAMP"), L("AMPCR = 0x01;", "enable OPAMP")}));
}

TEST_F(Wiskel01Test, SerialInterfaceAndWatchdogCode) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  // USICR2 is written with a plain assignment and comes first. The SPI and UART blocks add further
  // bits to it with |=, which an assignment placed after them would wipe out.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), L("USICR2 = 0x02;", "activate USI"),
                   C("Master : Frequency(Hz) = 10080.645161"), C("High duty = 50.000000(%)"),
                   L("USISCLR = 0x0F;", "low count"), L("USISCHR = 0x0F;", "high count"),
                   L("USICR1 = 0x80;", "select I2C")}));
  EXPECT_TRUE(HasWarning("I2C : Select SDA and SCL"));
  f.Edit({"I2C interface", "Mode"}, "Slave");
  f.Edit({"I2C interface", "Address (even only)"}, "A4");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  // A slave needs its address and no clock counts, so the two count lines of the master give way
  // to USISAR. The address typed as A4 is hexadecimal.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (Lines{C("initialize I2C interface"), L("USICR2 = 0x02;", "activate USI"), C("Slave"),
                   L("USISAR = 0xA4;", "I2C address"), L("USICR1 = 0x80;", "select I2C"),
                   L("USICR4 = 0x18;", "Enable INT and ACK"), L("IE1 |= 0x04;", "Enable I2C interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USI_I2C() interrupt 8"));

  f.Edit({"SPI interface", "Use or not"}, "Use");
  f.Edit({"SPI interface", "Interrupt"}, "use Rx, Tx");
  f.Edit({"SPI interface", "Bit order"}, "MSB first");
  f.Edit({"SPI interface", "Leading/Trailing edge"}, "Setup(R), Sample(F)");
  f.Edit({"SPI interface", "Mode"}, "Master");
  f.Edit({"SPI interface", "SS pin"}, "Enable");
  f.Edit({"SPI interface", "Speed (Hz)"}, "100000");
  // Choosing SPI has switched I2C off. The speed byte 5 is the divisor 12 from the search, and
  // since Rx and Tx have separate enable bits and vectors, "use Rx, Tx" gives two IE1 lines.
  EXPECT_EQ(f.Body("void SPI_init()"),
            (Lines{C("initialize SPI interface"), L("USICR2 = 0x02;", "activate USI"), L("USICR2 |= 0xEC;", "interrupt"),
                   L("USICR1 = 0xC6;", "bit order, edge"), L("USICR3 |= 0x90;", "SCLK, SS control"),
                   L("USIBD = 0x05;", "communication speed"), L("IE1 |= 0x08;", "enable SPI Rx interrupt"),
                   L("IE1 |= 0x10;", "enable SPI Tx interrupt")}));
  for (const char* pin : {"SS", "MiSo", "MoSi", "SCK"}) EXPECT_TRUE(HasWarning(Fmt("SPI : Select pin function as %s", pin)));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USI_Rx() interrupt 9"));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_USI_Tx() interrupt 10"));

  f.Edit({"UART interface", "Use or not"}, "Use");
  // The rate in the comment is cut to a whole number, so 9765.625 prints as 9765, while USIBD
  // holds the count 7 that really sets it.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("UART : ASync. 9765bps N 8 1"), L("USICR2 = 0x02;", "activate USI"),
                   L("USICR1 = 0x06;", "Async/Sync, bit count, parity"), L("USICR2 |= 0x0C;", "interrupt, speed"),
                   L("USICR3 = 0x00;", "stop bit"), L("USIBD = 0x07;", "baud rate")}));
  EXPECT_TRUE(HasWarning("UART : Select pin function as RxD"));
  EXPECT_TRUE(HasWarning("UART : Select pin function as TxD"));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USIST1 & 0x80));", "wait"), L("USIDR = dat;", "write")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"), (Lines{"\tunsigned char dat;", "\t", L("while(!(USIST1 & 0x20));", "wait"),
                                                        L("dat = USIDR;", "read"), "\treturn\tdat;"}));
  f.Edit({"UART interface", "Data bit count"}, "9");
  f.Edit({"UART interface", "Parity"}, "Even");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  EXPECT_TRUE(HasLine("void UART_init()", L("USICR1 = 0x2E;", "Async/Sync, bit count, parity")));
  EXPECT_TRUE(HasLine("void UART_init()", L("USICR2 |= 0xAC;", "interrupt, speed")));
  // With 9 data bits the extra bit has to be handled by the user's own code, so these lines are
  // generated commented out, as a reminder of the bits involved.
  EXPECT_TRUE(HasLine("void UART_init()", L("//USICR3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(HasLine("void UART_init()", L("//USICR3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE1 |= 0x08;", "enable UART Rx interrupt")));

  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Interrupt"}, "Enable");
  f.Edit({"Watch-dog timer", "WDTRC on Stop/Idle mode"}, "Operation");
  f.Edit({"Watch-dog timer", "Window open"}, "75%");
  f.Edit({"Watch-dog timer", "Overflow (sec)"}, "0.1024");
  // The value comes from the shared constant, so the expected text stays right if that constant
  // changes.
  const std::string clear = Fmt("WDTC = 0x%02X;", common::kWiskel01WdtClearRun);
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTCR = 0xEB;", "set"),
                                              L(clear, "WDT clear & run"), L("IE3 |= 0x08;", "Enable WDT interrupt")}));
  // The clearing line has a single tab before its comment and no padding to 16 columns, so L()
  // would not build the same text.
  EXPECT_EQ(f.Body("void INT_WDT() interrupt 21", SECTION_INTERRUPTS),
            (Lines{C("Watch-dog timer interrupt"), C("TODO: add your code here"), "\t" + clear + "\t// WDT clear & run"}));
}

TEST_F(Wiskel01Test, AllThreeUsiRolesFromAFileGenerateAllThree) {
  WriteWorkFile("I2C 1 0 0 0 50.0 10000.0\nSPI 1 0 0 0 0 0 0 0 0 0.0\nUART 1 0 0 0 9600.0 0 8 1\n");
  f.Load();
  // Only an edit makes the three roles exclude one another. A file that has them all in use is
  // loaded as it stands, and each block is generated.
  for (const char* h : {"void I2C_init()", "void SPI_init()", "void UART_init()"})
    EXPECT_TRUE(HasLine(h, L("USICR2 = 0x02;", "activate USI"))) << h;
}

TEST_F(Wiskel01Test, TimerCode) {
  f.Load();
  auto T = [&](int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); };
  f.Edit(T(0, "Use or not"), "Use");
  f.Edit(T(0, "Interrupt"), "Enable");
  // Register 0x26 is 38, the 39 counts of the 0.9984 ms fit. The line that starts the counter
  // comes last, after the period has been written, so the timer does not run with an old value.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (Lines{C("initialize Timer0"), C("8bit timer, period = 0.998400mS"), L("T0CR = 0x07;", "timer setting"),
                   L("T0DR = 0x26;", "period count"), "", L("IE2 |= 0x01;", "Enable Timer0 interrupt"),
                   L("T0CR |= 0x80;", "enable counter")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer0() interrupt 12"));

  f.Edit(T(1, "Use or not"), "Use");
  f.Edit(T(1, "Function"), "PWM");
  // The 16-bit registers are written as two bytes. The period register 1249 is 0x04E1 and the duty
  // register 624 is 0x0270. The prescaler index 6 fills the top three bits of T1CRL, which gives
  // 0xC0.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (Lines{C("initialize Timer1"), C("16bit PWM, period = 1.000000mS ( 1000.000000Hz )"),
                   C("    PWM duty = 50.000000%"), L("T1CRH = 0x20;", "PWM setting High, 1 shot mode"),
                   L("T1CRL = 0xC0;", "PWM setting Low"), L("T1BDRH = 0x02;", "duty High"),
                   L("T1BDRL = 0x70;", "duty Low"), L("T1ADRH = 0x04;", "period count High"),
                   L("T1ADRL = 0xE1;", "period count Low"), L("//T1CRL |= 0x08;", "Disable reload"),
                   L("T1CRH |= 0x80;", "enable counter")}));
  f.Edit(T(1, "PWM polarity"), "Low first");
  f.Edit(T(1, "One Shot/Repeat"), "Repeat");
  f.Edit(T(1, "Interrupt"), "Enable");
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CRL = 0xC4;", "PWM setting Low")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("T1CRH |= 0x30;", "PWM repeat mode")));
  EXPECT_TRUE(HasLine("void Timer1_init()", L("IE2 |= 0x04;", "Enable Timer1 interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer1() interrupt 14"));

  f.Edit(T(2, "Use or not"), "Use");
  f.Edit(T(2, "input source"), "External");
  f.Edit(T(2, "TDR (CDR)"), "1234");
  // The external input is index 7, so the top three bits of T2CRL give 0xE0. TDR is used as the
  // count register as it stands, without taking 1 off, so 1234 appears as 0x12 and 0x34.
  EXPECT_EQ(f.Body("void Timer2_init()"),
            (Lines{C("initialize Timer2"), C("16bit timer, use external input EC2"),
                   L("T2CRH = 0x00;", "timer setting High"), L("T2CRL = 0xE0;", "timer setting Low"),
                   L("//T2CRL |= 0x02;", "select EC2 rising edge"), L("T2ADRH = 0x12;", "period count High"),
                   L("T2ADRL = 0x34;", "period count Low"), L("//T2CRL |= 0x08;", "Disable reload"),
                   L("T2CRH |= 0x80;", "enable counter")}));
  EXPECT_TRUE(HasWarning("Timer2 : Select pin function as EC2"));
  f.Edit(T(2, "Function"), "Capture");
  // Capture takes its signal from the external interrupt belonging to the timer, 12 for Timer2 and
  // 13 for Timer3. The warning stays until that interrupt is both in use and enabled.
  EXPECT_TRUE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));
  EXPECT_TRUE(HasLine("void Timer2_init()", L("T2CRH = 0x10;", "capture setting High")));
  f.Edit({"Ext. interrupt", "EINT12", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "EINT12", "Interrupt"}, "Enable");
  EXPECT_FALSE(HasWarning("Capture2 : You have to enable Ext.interrupt 12"));

  f.Edit(T(3, "Use or not"), "Use");
  f.Edit(T(3, "Period (ms)"), "10");
  // 10 ms is 12500 clocks undivided, so the period register is 12499, or 0x30D3. The lines with
  // 0xXX are commented-out hints; a value has to be filled in before one of them can be used.
  EXPECT_EQ(f.Body("void Timer3_init()"),
            (Lines{C("initialize Timer3"), C("16bit timer, period = 10.000000mS"), L("T3PDRH = 0x30;", "period count High"),
                   L("T3PDRL = 0xD3;", "period count Low"), L("//T3ADTDR = 0xXX;", "ADC trigger generator"),
                   L("//T3ADTCR = 0xXX;", "ADC trigger control"), L("//T3CRL = 0xXX;", "timer control Low"),
                   L("T3CRH = 0x39;", "timer control High"), L("T3CRH |= 0x80;", "enable counter")}));
  f.Edit(T(3, "Function"), "PWM");
  f.Edit(T(3, "Channel mode"), "A-CH");
  f.Edit(T(3, "PWM xB polarity"), "High first");
  Select("PWM3AB");
  Select("PWM3CA");
  f.Edit(T(3, "Interrupt"), "Enable");
  // A-CH mode adds 0x40 to T3CRH; the 6-CH value further down is the same without it. Half of
  // 12500 counts is 6250, so the duty register is 6249, or 0x1869.
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CRH = 0x7D;", "timer control High")));
  EXPECT_TRUE(HasLine("void Timer3_init()", C("    PWM duty A,B,C = 50.000000%")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3ADRH = 0x18;", "duty High")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3ADRL = 0x69;", "duty Low")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3OUTCRH = 0xA1;", "PWM output control High")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("//T3INTCR |= 0xXX;", "Set INT. source")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("IE1 |= 0x01;", "Enable Timer3 interrupt")));
  // Five events share this one vector. The routine therefore tests each flag before clearing it,
  // and the user's code goes above these lines while the flags still tell what happened.
  EXPECT_EQ(f.Body("void INT_Timer3() interrupt 6", SECTION_INTERRUPTS),
            (Lines{C("Timer3 interrupt"), C("TODO: add your code here"),
                   "\tif (T3IFR & 0x10) T3IFR &= ~0x10;\t// clear Bottom match",
                   "\tif (T3IFR & 0x08) T3IFR &= ~0x08;\t// clear Period match",
                   "\tif (T3IFR & 0x04) T3IFR &= ~0x04;\t// clear A-CH match",
                   "\tif (T3IFR & 0x02) T3IFR &= ~0x02;\t// clear B-CH match",
                   "\tif (T3IFR & 0x01) T3IFR &= ~0x01;\t// clear C-CH match"}));
  f.Edit(T(3, "Channel mode"), "6-CH");
  // With six channels the A, B and C duties count separately, so the comment lists three values
  // and the C duty gets registers of its own.
  EXPECT_TRUE(HasLine("void Timer3_init()", C("    PWM duty A,B,C = 50.000000%, 50.000000%, 50.000000%")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CDRL = 0x69;", "duty Low")));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CRH = 0x3D;", "timer control High")));
  f.Edit(T(3, "Function"), "Capture");
  EXPECT_TRUE(HasWarning("Capture3 : You have to enable Ext.interrupt 13"));
  EXPECT_TRUE(HasLine("void Timer3_init()", L("T3CRH = 0x3B;", "timer control High")));
}

TEST_F(Wiskel01Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  auto T = [&](int n, const char* item) { return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item}); };
  f.Edit(T(0, "Use or not"), "Use");
  // Values such as 3.21 ms or 33.3% can hardly be hit exactly, so the stored numbers become
  // rounded ones. The test shows that fitting these rounded results again leaves them alone.
  f.Edit(T(0, "Period (ms)"), "3.21");
  f.Edit(T(1, "Use or not"), "Use");
  f.Edit(T(1, "Function"), "PWM");
  f.Edit(T(1, "Period (ms)"), "0.777");
  f.Edit(T(1, "PWM duty (%)"), "33.3");
  f.Edit(T(3, "Use or not"), "Use");
  f.Edit(T(3, "Function"), "PWM");
  f.Edit(T(3, "Period (ms)"), "12.34");
  f.Edit(T(3, "PWM duty B (%)"), "17.7");
  f.Edit({"Buzzer", "Use or not"}, "Use");
  f.Edit({"Buzzer", "Frequency (Hz)"}, "30.5");
  // The clock is changed after the timers and the buzzer have been fitted, so they are fitted
  // again at 8 MHz from their already rounded values.
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "8");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "12345");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "37");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Period (ms)"}, "3.3");
  f.Edit({"SPI interface", "Speed (Hz)"}, "54321");
  f.Edit({"UART interface", "Baudrate"}, "4321");
  // 0x0A is prescaler index 5 moved up one bit, leaving bit 0 free for the on/off switch. 0xFF is
  // divider 3 in the top two bits with count 63 below, the same result as in the search table.
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZCR = 0x0A;", "clock source")));
  EXPECT_TRUE(HasLine("void BUZ_init()", L("BUZDR = 0xFF;", "count value")));
  const std::string first = f.AllText();
  const std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  // Loads the file written by the SavedText call above, so the check covers the whole way through
  // the file and not just a second refresh in memory.
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

TEST_F(Wiskel01Test, AnItemWithoutAGroupChangesNothing) {
  f.Load();
  const std::string before = f.AllText();
  // The item carries a name that several groups use but has no parent, so it cannot be tied to a
  // block. The call still returns true and must leave the generated text as it was.
  auto loose = CGridProperty::MakeItem("Use or not", "Use", "");
  EXPECT_TRUE(dev().OnPropertyChanged(loose.get()));
  EXPECT_EQ(f.AllText(), before);
}

}  // namespace
