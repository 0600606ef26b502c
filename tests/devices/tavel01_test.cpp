/*
 * Checks CDev_Tavel01 from the grid edit to the generated C code, the saved records and the
 * searches behind them. Most tests load a DeviceFixture, edit items by their path in the grid and
 * compare whole lines of the generated functions; an edit takes effect at once, so the text can be
 * read right after it. The searches for period and duty are also run without a grid, against fixed
 * tables and against plain loops over the possible counts. Other tests feed hand-written work
 * files, reopen saved ones in a second fixture, and compile the generated code.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>

#include "devices/kit/Searches.h"
#include "devices/tavel1/Tavel01.h"
#include "framework/DeviceKit.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The pins of the sample library's package: every name the class looks for.
const Lines kPins = {
    "P00/AN0", "P01/AN1", "P02/AN2/INT0/EINT0", "P03/AN3/EC0", "P04/AN4", "P05/AN5", "P06/AN6", "P07/AN7",
    "VDD", "VSS", "P10/AN8/AVREF", "P11/AN9", "P12/AN10/EC1", "P13/AN11/INT1/EINT1", "P14/AN12", "P15/AN13",
    "P16/AN14", "P17", "P20", "P21", "P22", "P23", "P24", "P25", "P26", "P27", "RESETB", "AVSS"};

// Sets the defaults and the vector table before the fixture takes ownership. The search tests
// further down make a bare device and call InitDefaults() alone, as they need no vectors.
std::unique_ptr<CDev_Tavel01> MakeTavel01() {
  auto d = std::make_unique<CDev_Tavel01>();
  d->InitDefaults();
  d->InitVectorTable();
  return d;
}

// Same layout as a generated line: a tab, the statement padded to 16 columns, a tab and the
// comment. The tests compare whole lines, so a change in the padding shows up in nearly all of
// them.
std::string Code(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string Note(const std::string& comment) { return "\t// " + comment; }

// Exact comparison of whole lines, in any position. Where the order matters, the tests compare the
// full list instead.
bool Has(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Names of the direct sub-items, in grid order. The group must exist: g is used without a check.
Lines Names(const CGridProperty* g) {
  Lines n;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
  return n;
}

Lines SplitText(const std::string& text) { return SplitLines(text); }

// The device's own records: the saved lines from "ADC" on.
Lines OwnRecords(const std::string& saved) {
  Lines all = SplitText(saved), own;
  bool on = false;
  for (const auto& l : all) {
    // rfind with position 0 can match only at the start of the line, so this is a prefix test.
    // Once it has matched, the flag stays set and the remaining lines are taken whatever their
    // name.
    if (l.rfind("ADC", 0) == 0) on = true;
    if (on && !l.empty()) own.push_back(l);
  }
  return own;
}

// The fixture member is built anew for each test, with the full pin list; tests about smaller
// packages make a local fixture with a few pins of their own.
class Tavel01Test : public ::testing::Test {
 protected:
  Tavel01Test() : f(MakeTavel01(), "Tavel01", "SOP", kPins) {}
  CDev_Tavel01& dev() { return static_cast<CDev_Tavel01&>(f.dev()); }
  Lines Body(const std::string& header) const { return f.Body(header); }
  // Opened in binary so that the newlines reach the file as written. The stream closes on return,
  // before the caller loads the file.
  void WriteWorkFile(const std::string& text) {
    std::ofstream out(f.workFile(), std::ios::binary);
    out << text;
  }
  // Goes through the grid as a user edit does, so limits, searches and code generation have run
  // when it returns.
  void Timer(int n, const std::string& item, const std::string& value) {
    f.Edit({"Timer/Capture/PWM", Fmt("Timer%d", n), item}, value);
  }
  CGridProperty* TimerItem(int n, const std::string& item) {
    return f.Item({"Timer/Capture/PWM", Fmt("Timer%d", n), item});
  }

  DeviceFixture f;
};

// ---- Class, clock, vectors ---------------------------------------------------------------------

TEST_F(Tavel01Test, FreshDeviceGeneratesPortsAndClockOnly) {
  f.Load();
  const Lines main = f.Body("void main()", SECTION_MAIN);
  EXPECT_TRUE(Has(main, Code("port_init();", "initialize ports")));
  EXPECT_TRUE(Has(main, Code("clock_init();", "initialize operation clock")));
  Lines headers;
  // The section keeps one entry for each line with the function it belongs to. Runs of the same
  // name are folded into one, so a function whose lines were split by another would appear twice
  // and fail the comparison.
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    if (headers.empty() || headers.back() != l.function) headers.push_back(l.function);
  EXPECT_EQ(headers, (Lines{"void clock_init()", "void port_init()"}));
  EXPECT_EQ(Body("void clock_init()"),
            (Lines{Note("internal RC clock (16.000000MHz)"),
                   Note("You have to care SCCR register."), Note("  bit7   : STOP (0=STOP2, 1=STOP1)"),
                   Note("  bit6~5 : system clock selector"), Note("  bit4   : clock change"),
                   Note("  bit3   : IRC (0=enable, 1=disable)"), Note("  bit2~1 : N.C."), Note("  bit0   : CS"),
                   Code("SCCR = 0x00;", "set clock")}));
  // A fresh device raises no warnings, as no peripheral is in use yet.
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Tavel01Test, InternalClockChoices) {
  f.Load();
  struct Row {
    const char* option;
    double hz;
    const char* comment;
    const char* sccr;
  };
  // The clock selector in bits 6~5 of SCCR counts down as the clock goes up: 3 for 1 MHz (0x60), 2
  // for 4 MHz (0x40), 1 for 8 MHz (0x20) and 0 for 16 MHz.
  const Row rows[] = {{"1.0", 1000000.0, "internal RC clock (1.000000MHz)", "SCCR = 0x60;"},
                      {"4.0", 4000000.0, "internal RC clock (4.000000MHz)", "SCCR = 0x40;"},
                      {"8.0", 8000000.0, "internal RC clock (8.000000MHz)", "SCCR = 0x20;"},
                      {"16.0", 16000000.0, "internal RC clock (16.000000MHz)", "SCCR = 0x00;"}};
  for (const Row& r : rows) {
    f.Edit({"System clock", "Int. Freq. (MHz)"}, r.option);
    EXPECT_EQ(dev().GetSystemClock(), r.hz) << r.option;
    EXPECT_TRUE(Has(Body("void clock_init()"), Note(r.comment))) << r.option;
    EXPECT_TRUE(Has(Body("void clock_init()"), Code(r.sccr, "set clock"))) << r.option;
  }
}

// The index of an entry is the interrupt number in the generated code, for example 5 for INT_ADC()
// and 11 for INT_WDT(). The free numbers keep their place in the table so that the later ones do
// not shift.
TEST_F(Tavel01Test, VectorTableHasTwelveEntriesWithThreeFree) {
  const auto& v = dev().vectors;
  ASSERT_EQ(v.size(), 12u);
  const Lines routines = {"INT_Ext0()", "INT_Ext1()", "INT_PCI()", "", "", "INT_ADC()", "",
                          "INT_Timer0()", "INT_Timer1()", "INT_BOD()", "INT_BIT()", "INT_WDT()"};
  for (size_t i = 0; i < v.size(); ++i) EXPECT_EQ(v[i].routineName, routines[i]) << i;
  EXPECT_STREQ(v[11].description, "Watch-dog timer interrupt");
  // A free entry yields an empty header and emits nothing.
  for (int free : {3, 4, 6}) {
    EXPECT_EQ(dev().GetInterruptRoutineHeader(free), "");
    EXPECT_FALSE(dev().EmitInterruptRoutine(free));
  }
}

TEST_F(Tavel01Test, GroupsAndItemsInOrder) {
  f.Load();
  Lines top;
  // The order of the groups is checked as well as their names, and that they start out collapsed.
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) {
    top.push_back(f.grid().GetProperty(i)->GetName());
    EXPECT_FALSE(f.grid().GetProperty(i)->IsExpanded());
  }
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                        "Ext. interrupt", "Timer/Capture/PWM", "Watch-dog timer"}));
  auto group = [&](const char* name) { return f.grid().FindProperty(name); };
  EXPECT_EQ(Names(group("System clock")), (Lines{"Clock source", "Int. Freq. (MHz)"}));
  EXPECT_EQ(Names(group("A/D convertor")),
            (Lines{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  // Two items share the name "Period (ms)", one for the normal clock and one for the 64 kHz clock.
  // A search by name cannot tell them apart, so the tests reach them by index, 3 and 4.
  EXPECT_EQ(Names(group("Basic interval timer")),
            (Lines{"Use or not", "Interrupt", "Use 64KHz", "Period (ms)", "Period (ms)"}));
  EXPECT_EQ(Names(group("BOD control")), (Lines{"BOD", "BOD Action", "BOD level"}));
  EXPECT_EQ(Names(group("Ext. interrupt")), (Lines{"INT0", "INT1"}));
  EXPECT_EQ(Names(f.Item({"Ext. interrupt", "INT1"})), (Lines{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(Names(group("Timer/Capture/PWM")), (Lines{"Timer0", "Timer1"}));
  EXPECT_FALSE(f.Item({"Timer/Capture/PWM", "Timer1"})->IsExpanded());
  EXPECT_EQ(Names(f.Item({"Timer/Capture/PWM", "Timer1"})),
            (Lines{"Use or not", "Interrupt", "Function", "Trigger source", "Period (ms)", "Frequency (Hz)",
                   "TDR (CDR)", "PWM polarity", "PWM duty (%)"}));
  EXPECT_EQ(Names(group("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));

  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "16.0");
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetDescription(), "One of: 1MHz, 4MHz, 8MHz, 16MHz");
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptions(),
            (Lines{"Not use", "Ext. INT0", "Ext. INT1", "Timer0 interrupt", "Timer1 interrupt"}));
  // The position in this list is the stored code, which is why the periods are not in rising
  // order: 0.032 is code 2 and 2.048 is code 6.
  EXPECT_EQ(group("Basic interval timer")->GetSubItem(4)->GetOptions(),
            (Lines{"0.128", "0.064", "0.032", "0.256", "0.512", "1.024", "2.048", "4.096"}));
  EXPECT_EQ(TimerItem(0, "Period (ms)")->GetValue(), "1.000000");
  EXPECT_EQ(TimerItem(0, "Frequency (Hz)")->GetValue(), "1000.000000");
  EXPECT_EQ(TimerItem(0, "TDR (CDR)")->GetValue(), "0x0000");
  EXPECT_EQ(TimerItem(0, "PWM duty (%)")->GetValue(), "50.000000");
  EXPECT_EQ(TimerItem(0, "PWM duty (%)")->GetDescription(), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

TEST_F(Tavel01Test, ExtInterruptSubGroupOnlyForOfferedPins) {
  // This package has P13/INT1 but no pin with INT0, so the INT0 group must be left out while INT1
  // keeps its name and number.
  DeviceFixture small(MakeTavel01(), "Tavel01", "DIP", {"P00", "P13/INT1", "VDD", "VSS"});
  small.Load();
  EXPECT_EQ(Names(small.grid().FindProperty("Ext. interrupt")), (Lines{"INT1"}));
}

// ---- Ports and pin change interrupt ------------------------------------------------------------

TEST_F(Tavel01Test, DebounceOnlyOnP02AndP13) {
  f.Load();
  CGridProperty* io = f.grid().FindProperty("I/O ports");
  // Walks the pins of each port group and tests the presence of an item against the pin, so an
  // item offered on a wrong pin fails just like a missing one.
  for (int g = 0; g < io->GetSubItemsCount(); ++g) {
    CGridProperty* port = io->GetSubItem(g);
    for (int p = 0; p < port->GetSubItemsCount(); ++p) {
      CGridProperty* pin = port->GetSubItem(p);
      // The label reads "#3   : P02/AN2/...". Searching with the colon in front ties the match to
      // the port name at the start and not to a function name later in the label.
      bool expected = pin->GetName().find(": P02") != std::string::npos ||
                      pin->GetName().find(": P13") != std::string::npos;
      EXPECT_EQ(pin->FindSubItem("Debounce") != nullptr, expected) << pin->GetName();
      // ": P1" matches P10 to P17, the port that has the pin change interrupt.
      bool portOne = pin->GetName().find(": P1") != std::string::npos;
      EXPECT_EQ(pin->FindSubItem("Pin change INT.") != nullptr, portOne) << pin->GetName();
    }
  }
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#14  : P13/AN11/INT1/EINT1"})),
            (Lines{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
}

TEST_F(Tavel01Test, PortRegistersFromPins) {
  f.Load();
  // Port 1 all inputs, pull-up on P10, open drain on P17.
  for (int pin = 11; pin <= 18; ++pin) {
    // Builds the label the grid uses: the pin number left-aligned in three columns, then the pin
    // name. Pin numbers start at 1 and the list at 0, so pin 11 is entry 10, P10/AN8/AVREF.
    std::string group = Fmt("#%-3d : %s", pin, kPins[pin - 1].c_str());
    f.Edit({"I/O ports", "P1 :", group, "Direction"}, "input");
  }
  f.Edit({"I/O ports", "P1 :", "#11  : P10/AN8/AVREF", "Pullup"}, "Enable");
  f.Edit({"I/O ports", "P1 :", "#18  : P17", "Open drain"}, "Enable");
  // Bit n of each register stands for pin P1n, and a direction bit of 1 means output. Eight inputs
  // give P1IO 0x00, the pull-up on P10 gives 0x01 and the open drain on P17 gives 0x80.
  const Lines body = Body("void port_init()");
  EXPECT_TRUE(Has(body, Code("P1IO = 0x00;", "direction")));
  EXPECT_TRUE(Has(body, Code("P1PU = 0x01;", "pullup")));
  EXPECT_TRUE(Has(body, Code("P1OD = 0x80;", "open drain")));
  EXPECT_TRUE(Has(body, Code("P1   = 0x00;", "port initial value")));
  EXPECT_TRUE(Has(body, Code("P0IO = 0xFF;", "direction")));
  EXPECT_TRUE(Has(body, Code("//PSRPWM = 0x??;", "PWM port selection")));
  // The pin change block is left out completely when no pin asks for it.
  EXPECT_FALSE(Has(body, Note("Set pin change interrupt")));
}

TEST_F(Tavel01Test, MissingPortKeepsAllOutputs) {
  DeviceFixture small(MakeTavel01(), "Tavel01", "DIP", {"P00", "P13/INT1", "VDD", "VSS"});
  small.Load();
  // Port 2 has no pin in this package, yet its registers are still written: all outputs, no
  // pull-up, no open drain, level 0.
  const Lines body = small.Body("void port_init()");
  for (const auto& line : {Code("P2IO = 0xFF;", "direction"), Code("P2PU = 0x00;", "pullup"),
                           Code("P2OD = 0x00;", "open drain"), Code("P2   = 0x00;", "port initial value")})
    EXPECT_TRUE(Has(body, line)) << line;
}

TEST_F(Tavel01Test, DebounceAndAnalogSelections) {
  f.Load();
  const std::string p02 = "#3   : P02/AN2/INT0/EINT0", p13 = "#14  : P13/AN11/INT1/EINT1";
  f.Edit({"I/O ports", "P0 :", p02, "Debounce"}, "Enable");
  // PSR0 has one debounce bit for each of the two pins: bit 0 for P02 and bit 1 for P13. P02 is
  // switched off again before P13 is tried, so each bit is seen alone.
  EXPECT_TRUE(Has(Body("void port_init()"), Code("PSR0 = 0x01;", "P13, P02 debounce")));
  f.Edit({"I/O ports", "P0 :", p02, "Debounce"}, "Disable");
  f.Edit({"I/O ports", "P1 :", p13, "Debounce"}, "Enable");
  EXPECT_TRUE(Has(Body("void port_init()"), Code("PSR0 = 0x02;", "P13, P02 debounce")));
  // A debounce flag from a file on another pin never reaches PSR0.
  dev().GetPin(1)->debounce = 1;
  // The flag was set on the device and not through the grid, so the code has to be generated again
  // by hand.
  f.Refresh();
  EXPECT_TRUE(Has(Body("void port_init()"), Code("PSR0 = 0x02;", "P13, P02 debounce")));

  f.Edit({"I/O ports", "P0 :", "#1   : P00/AN0", "Function"}, "AN0");
  f.Edit({"I/O ports", "P0 :", "#8   : P07/AN7", "Function"}, "AN7");
  f.Edit({"I/O ports", "P1 :", "#11  : P10/AN8/AVREF", "Function"}, "AVREF");
  f.Edit({"I/O ports", "P1 :", "#17  : P16/AN14", "Function"}, "AN14");
  const Lines body = Body("void port_init()");
  // PSR2 holds AN0 to AN7, PSR3 the inputs from AN8 up, one bit each. AN0 and AN7 give 0x81. AN14
  // is bit 14 - 8 = 6 of PSR3, and AVREF on P10 sets bit 0 there, together 0x41.
  EXPECT_TRUE(Has(body, Code("PSR2 = 0x81;", "P1, P0 selection")));
  EXPECT_TRUE(Has(body, Code("PSR3 = 0x41;", "P2, P1 selection")));
  EXPECT_TRUE(Has(body, Note(" 11 : AVREF    out ")));
}

TEST_F(Tavel01Test, PinChangeInterruptOnP13AndP17) {
  f.Load();
  const std::string p13 = "#14  : P13/AN11/INT1/EINT1", p17 = "#18  : P17";
  f.Edit({"I/O ports", "P1 :", p13, "Pin change INT."}, "Enable");
  f.Edit({"I/O ports", "P1 :", p17, "Pin change INT."}, "Enable");
  // The mask has bit n for P1n: P13 and P17 are 0x08 and 0x80. The record stores the same mask in
  // decimal, 136.
  EXPECT_EQ(dev().pciMask, 0x88);
  Lines body = Body("void port_init()");
  EXPECT_TRUE(Has(body, Note("Set pin change interrupt")));
  EXPECT_TRUE(Has(body, Code("PCI1 = 0x88;", "enable PCI port")));
  EXPECT_TRUE(Has(body, Code("IE |= 0x04;", "enable PCI interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_PCI() interrupt 2"));
  EXPECT_TRUE(Has(SplitText(f.SavedText()), "PCI 136"));

  f.Edit({"I/O ports", "P1 :", p13, "Pin change INT."}, "Disable");
  f.Edit({"I/O ports", "P1 :", p17, "Pin change INT."}, "Disable");
  // With the mask back at 0 the whole block disappears, and no line writing 0x00 to PCI1 stays
  // behind. The port selection note is then the last line of the function again.
  body = Body("void port_init()");
  EXPECT_FALSE(Has(body, Note("Set pin change interrupt")));
  EXPECT_FALSE(Has(body, Code("PCI1 = 0x00;", "enable PCI port")));
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_PCI() interrupt 2"));
  EXPECT_EQ(body.back(), Code("//PSRPWM = 0x??;", "PWM port selection"));
}

TEST_F(Tavel01Test, EmptyCommentKeepsTheStoredOne) {
  f.Load();
  f.Edit({"I/O ports", "P2 :", "#19  : P20", "Comment"}, "led");
  // An empty text does not delete the comment: the stored one is kept and the grid shows it again.
  f.Edit({"I/O ports", "P2 :", "#19  : P20", "Comment"}, "");
  EXPECT_STREQ(dev().GetPin(19)->comment, "led");
  EXPECT_EQ(f.Item({"I/O ports", "P2 :", "#19  : P20", "Comment"})->GetValue(), "led");
}

// ---- A/D converter and external interrupts -----------------------------------------------------

TEST_F(Tavel01Test, AdcDefaults) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  EXPECT_EQ(Body("void ADC_init()"), (Lines{Note("initialize A/D convertor"), Code("ADCM = 0x00;", "setting"),
                                            Code("ADCM1 = 0x00;", "trigger source, alignment, frequency")}));
  // The start function takes the channel as a parameter. It is declared for the user to call, but
  // main() must not contain a call to it, which the last check of this test makes sure of.
  EXPECT_EQ(Body("void ADC_start(unsigned char ch)"),
            (Lines{Note("start A/D convertor"), Code("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
                   Code("ADCM |= 0x40;", "start ADC")}));
  // By default the 12-bit result sits at the upper end of the two result registers, so the
  // generated code shifts it down by 4.
  EXPECT_EQ(Body("unsigned int ADC_read()"),
            (Lines{Note("read A/D convertor"), "\tunsigned int adcVal;", "\t", Code("while(!(ADCM & 0x10));", "wait ADC busy"),
                   Code("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"), Code("adcVal >>= 4;", "data alignment"),
                   Code("ADCM &= ~0x40;", "stop ADC"), "\treturn\tadcVal;"}));
  // Declarations are padded to 30 columns, not to the 16 of a statement, so Code() does not fit
  // here.
  const Lines decl = SplitText(f.Text(SECTION_DECLARATIONS));
  EXPECT_TRUE(Has(decl, Fmt("%-30s\t// %s", "void ADC_start(unsigned char ch);", "start A/D convertor")));
  EXPECT_FALSE(Has(f.Body("void main()", SECTION_MAIN), Code("ADC_start(unsigned char ch);", "start A/D convertor")));
}

TEST_F(Tavel01Test, AdcTriggerAlignmentSamplingAndAvref) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "External trigger"}, "Timer1 interrupt");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/32");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"I/O ports", "P1 :", "#11  : P10/AN8/AVREF", "Function"}, "AVREF");
  const Lines body = Body("void ADC_init()");
  EXPECT_TRUE(Has(body, Code("ADCM1 = 0xD7;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(Has(body, Code("ADCM = 0x20;", "setting")));
  EXPECT_TRUE(Has(body, Code("IE |= 0x20;", "enable ADC interrupt")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_ADC() interrupt 5"));
  // With the 0x0NNN alignment the value is already right-aligned; shifting it would drop its low
  // four bits.
  EXPECT_FALSE(Has(Body("unsigned int ADC_read()"), Code("adcVal >>= 4;", "data alignment")));
}

TEST_F(Tavel01Test, ExternalInterrupts) {
  f.Load();
  // The pin function is chosen for INT0 only. INT1 is put to use without it, and that alone causes
  // the single warning expected at the end.
  f.Edit({"I/O ports", "P0 :", "#3   : P02/AN2/INT0/EINT0", "Function"}, "INT0");
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT0", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "INT0", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT1", "Detection"}, "level BOTH");
  // Bit 0 belongs to INT0 and bit 1 to INT1. The falling edge sets bit 0 in EIEDGE and EIPOLA. The
  // level detection of INT1 leaves its EIEDGE bit clear and sets 0x02 in EIBOTH. IE gets 0x01, as
  // only INT0 has its interrupt on, while EIENAB enables both pins with 0x03.
  EXPECT_EQ(Body("void ExINT_init()"),
            (Lines{Note("initialize external interrupt"), Code("EIEDGE = 0x01;", "level / edge"),
                   Code("EIPOLA = 0x01;", "polarity"), Code("EIBOTH = 0x02;", "both polarity"),
                   Code("EIFLAG = 0x00;", "clear all flags"), Code("IE |= 0x01;", "INT. 1,0"),
                   Code("EIENAB = 0x03;", "enable INT pin")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext0() interrupt 0"));
  EXPECT_FALSE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Ext1() interrupt 1"));
  EXPECT_EQ(f.Warnings(), (Lines{"Ext. interrupt : Select pin function as INT1"}));
}

// ---- Basic interval timer, brown-out detector, watchdog ----------------------------------------

TEST_F(Tavel01Test, BasicIntervalTimerPeriodLists) {
  f.Load();
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  // The pointers are fetched once and used across several edits, so this also relies on the grid
  // items staying in place through a refresh.
  CGridProperty* group = f.grid().FindProperty("Basic interval timer");
  CGridProperty* normal = group->GetSubItem(3);
  CGridProperty* fast = group->GetSubItem(4);
  // The low bits of BCCR are the period code, here the default 6 for 16.384 ms. The 64 kHz clock
  // adds 0x10.
  EXPECT_TRUE(Has(Body("void BIT_init()"), Code("BCCR = 0x06;", "setting")));
  EXPECT_EQ(normal->GetValue(), "16.384");
  EXPECT_TRUE(normal->IsVisible());
  EXPECT_FALSE(fast->IsVisible());

  // Both items stay in the grid; the choice of clock only decides which of them is visible.
  f.Edit({"Basic interval timer", "Use 64KHz"}, "Yes");
  EXPECT_FALSE(normal->IsVisible());
  EXPECT_TRUE(fast->IsVisible());
  EXPECT_EQ(fast->GetValue(), "2.048");
  EXPECT_TRUE(Has(Body("void BIT_init()"), Code("BCCR = 0x16;", "setting")));

  // Edited through its pointer because the name is shared. Each clock keeps its own period code:
  // the 64 kHz one becomes 2 and the normal one stays at 6, so switching back would restore 16.384
  // ms.
  f.Edit(fast, "0.032");
  EXPECT_EQ(dev().bit.period64k, 2);
  EXPECT_EQ(dev().bit.period, 6);
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  EXPECT_EQ(Body("void BIT_init()"), (Lines{Note("initialize Basic interval timer"), Code("BCCR = 0x12;", "setting"),
                                            Code("IE1 |= 0x10;", "Enable BIT interrupt"),
                                            Code("BCCR |= 0x08;", "clear BIT")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BIT() interrupt 10"));
}

TEST_F(Tavel01Test, BrownOutLevels) {
  f.Load();
  f.Edit({"BOD control", "BOD"}, "Enable");
  EXPECT_TRUE(Has(Body("void BOD_init()"), Code("LVIR = 0x01;", "Set LVIR")));
  f.Edit({"BOD control", "BOD level"}, "3.6V");
  // The interrupt action adds the enable line and the routine, on top of the new LVIR value.
  f.Edit({"BOD control", "BOD Action"}, "Interrupt");
  EXPECT_EQ(Body("void BOD_init()"), (Lines{Note("initialize BOD (Brown out detector)"), Code("LVIR = 0x45;", "Set LVIR"),
                                            Code("IE1 |= 0x08;", "Enable BOD interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_BOD() interrupt 9"));
}

TEST_F(Tavel01Test, WatchdogTimer) {
  f.Load();
  EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), "0x01");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // WDT_clear() is called by WDT_init() and therefore not by main(). The interrupt is enabled here
  // because the action is not yet Reset.
  EXPECT_EQ(Body("void WDT_init()"),
            (Lines{Note("initialize Watch-dog timer"), Code("WDTR = 0x01;", "period"), Code("WDTMR = 0x80;", "setting"),
                   "\tWDT_clear();", Code("IE1 |= 0x20;", "Enable WDT interrupt")}));
  EXPECT_EQ(Body("void WDT_clear()"), (Lines{Code("WDTMR |= 0x20;", "Clear Watch-dog timer")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WDT() interrupt 11"));
  EXPECT_FALSE(Has(f.Body("void main()", SECTION_MAIN), Code("WDT_clear();", "Clear Watch-dog timer")));
  // A reset needs no interrupt, so the enable line goes away when the mode value changes.
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  EXPECT_TRUE(Has(Body("void WDT_init()"), Code("WDTMR = 0xC0;", "setting")));
  EXPECT_FALSE(Has(Body("void WDT_init()"), Code("IE1 |= 0x20;", "Enable WDT interrupt")));

  // The rows run on the same device, each starting from the value the one before it left. The text
  // is read as hexadecimal with or without 0x and in either case. The low byte is kept and 0 is
  // raised to 1: 0x100 ends in 00 and gives 1.
  struct Row {
    const char* typed;
    int stored;
  };
  // Text that is not hexadecimal leaves the value as it was (0xFF from the row before).
  const Row rows[] = {{"0x100", 1}, {"0", 1}, {"1FF", 0xFF}, {"zz", 0xFF}, {"3c", 0x3C}};
  for (const Row& r : rows) {
    f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, r.typed);
    EXPECT_EQ(dev().wdt.wdtCount, r.stored) << r.typed;
    EXPECT_EQ(f.Item({"Watch-dog timer", "WDTR (8bit Hex)"})->GetValue(), Fmt("0x%02X", r.stored)) << r.typed;
  }
}

// ---- Timers ------------------------------------------------------------------------------------

TEST_F(Tavel01Test, Timer0OneMillisecond) {
  f.Load();
  Timer(0, "Use or not", "Use");
  // At 16 MHz, code 4 divides by 64, so 1 ms is 250 ticks and the count is 249 (0xF9). The full
  // body is compared because the order matters: the high byte is written before the low byte, and
  // the timer is cleared and started last.
  EXPECT_EQ(Body("void Timer0_init()"),
            (Lines{Note("initialize Timer0"), Note("Set Timer"), Code("T0CR = 0x90;", "set mode"),
                   Code("T0CR1 = 0x00;", "set event"), "", Note("You must set high byte first"),
                   Code("T0DRH = 0x00;", "set count HIGH"), Code("T0DRL = 0xF9;", "set count LOW"), "",
                   Code("T0CR |= 0x03;", "clear"), Code("T0CR |= 0x80;", "start")}));
  EXPECT_EQ(TimerItem(0, "Period (ms)")->GetValue(), "1.000000");
  // 10 ms needs the divider 256 of code 5 to come out exactly: 625 ticks, count 624 (0x0270). Code
  // 5 shows in T0CR as 0x94 where code 4 gave 0x90.
  Timer(0, "Period (ms)", "10");
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0CR = 0x94;", "set mode")));
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0DRH = 0x02;", "set count HIGH")));
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0DRL = 0x70;", "set count LOW")));
  Timer(0, "Interrupt", "Enable");
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("IE1 |= 0x02;", "Enable INT. (Timer/Capture/PWM0)")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer0() interrupt 7"));
}

TEST_F(Tavel01Test, Timer0PwmOnThe32MHzClock) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "Function", "PWM");
  // Timer 0 can run PWM from a 32 MHz clock, code 8. 1 ms is then 32000 ticks, stored as 31999
  // (0x7CFF), and half of it is 16000, stored as 15999 (0x3E7F).
  EXPECT_EQ(Body("void Timer0_init()"),
            (Lines{Note("initialize Timer0"), Note("Set PWM"), Code("T0CR = 0x40;", "set mode"),
                   Code("T0CR1 = 0x42;", "set event"), "", Note("You must set high byte first"),
                   Code("PWM0PRH = 0x7C;", "set period HIGH"), Code("PWM0PRL = 0xFF;", "set period LOW"),
                   Code("PWM0DRH = 0x3E;", "set dury HIGH"), Code("PWM0DRL = 0x7F;", "set duty LOW"), "",
                   Code("T0CR |= 0x03;", "clear"), Code("T0CR |= 0x80;", "start")}));
  EXPECT_EQ(TimerItem(0, "Period (ms)")->GetValue(), "1.000000");
  EXPECT_EQ(TimerItem(0, "PWM duty (%)")->GetValue(), "50.000000");
  // PWM runs from the clock, so the trigger source is fixed there, and the duty item takes the
  // place of the TDR item.
  EXPECT_FALSE(TimerItem(0, "Trigger source")->IsEnabled());
  EXPECT_EQ(TimerItem(0, "Trigger source")->GetValue(), "Clock");
  EXPECT_FALSE(TimerItem(0, "TDR (CDR)")->IsVisible());
  EXPECT_TRUE(TimerItem(0, "PWM duty (%)")->IsVisible());
  // The polarity is bit 0 of T0CR1: 0x42 becomes 0x43.
  Timer(0, "PWM polarity", "High first");
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0CR1 = 0x43;", "set event")));
}

TEST_F(Tavel01Test, ZeroDutyGivesTheShortestPulseNotAnEarlierValue) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "Function", "PWM");
  Timer(0, "PWM duty (%)", "0");
  // The shortest pulse is 4 ticks, stored as 3. Out of 32000 ticks that is 0.0125 %, which is
  // written back in place of the 0 that was typed.
  EXPECT_EQ(dev().timer[0].dutyCount, 3);
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("PWM0DRH = 0x00;", "set dury HIGH")));
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("PWM0DRL = 0x03;", "set duty LOW")));
  EXPECT_EQ(TimerItem(0, "PWM duty (%)")->GetValue(), "0.012500");
  const std::string before = f.AllText();
  // The search now starts from 0.0125 % instead of 0 and has to settle on the same 4 ticks.
  f.Refresh();
  EXPECT_EQ(f.AllText(), before);
}

TEST_F(Tavel01Test, Timer1ExternalCountInput) {
  f.Load();
  Timer(1, "Use or not", "Use");
  Timer(1, "Trigger source", "EC1");
  // With an external count input the typed TDR goes straight into the two count registers and no
  // period search decides them. Period and frequency are therefore hidden, and the TDR item is
  // shown.
  Timer(1, "TDR (CDR)", "0x1234");
  EXPECT_EQ(TimerItem(1, "Trigger source")->GetOptions(), (Lines{"Clock", "EC0", "EC1"}));
  const Lines body = Body("void Timer1_init()");
  EXPECT_TRUE(Has(body, Code("T1CR = 0x80;", "set mode")));
  EXPECT_TRUE(Has(body, Code("T1CR1 = 0x0C;", "set event")));
  EXPECT_TRUE(Has(body, Code("T1DRH = 0x12;", "set count HIGH")));
  EXPECT_TRUE(Has(body, Code("T1DRL = 0x34;", "set count LOW")));
  EXPECT_FALSE(TimerItem(1, "Period (ms)")->IsVisible());
  EXPECT_FALSE(TimerItem(1, "Frequency (Hz)")->IsVisible());
  EXPECT_TRUE(TimerItem(1, "TDR (CDR)")->IsVisible());
  // The warning lasts until the pin function is chosen as well; the edit of P12 below clears it.
  EXPECT_EQ(f.Warnings(), (Lines{"Timer1 : Select pin function as EC1"}));
  f.Edit({"I/O ports", "P1 :", "#13  : P12/AN10/EC1", "Function"}, "EC1");
  EXPECT_TRUE(f.Warnings().empty());
  // Only the low sixteen bits of a typed TDR are kept; text that is no number keeps it.
  Timer(1, "TDR (CDR)", "3ABCD");
  // 3ABCD has more than sixteen bits, so its leading 3 is dropped.
  EXPECT_EQ(dev().timer[1].tdr, 0xABCD);
  Timer(1, "TDR (CDR)", "xyz");
  EXPECT_EQ(dev().timer[1].tdr, 0xABCD);
}

TEST_F(Tavel01Test, CaptureInputs) {
  f.Load();
  Timer(0, "Use or not", "Use");
  Timer(0, "Function", "Capture");
  // Capture offers two more sources at the end of the list. EC0 and EC1 keep their positions, so a
  // stored number means the same source in each function that offers it.
  EXPECT_EQ(TimerItem(0, "Trigger source")->GetOptions(), (Lines{"Clock", "EC0", "EC1", "EINT0", "EINT1"}));
  Timer(0, "Trigger source", "EINT1");
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Note("Set Capture")));
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0CR = 0x20;", "set mode")));
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0CR1 = 0x1C;", "set event")));
  EXPECT_EQ(f.Warnings(), (Lines{"Capture0 : Select pin function as EINT1"}));

  // Back to Timer: the capture-only source falls back to the clock in this very refresh, so
  // the search and the generated code agree.
  Timer(0, "Function", "Timer");
  EXPECT_EQ(dev().timer[0].trigger, 0);
  EXPECT_EQ(TimerItem(0, "Trigger source")->GetValue(), "Clock");
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0CR = 0x90;", "set mode")));
  EXPECT_TRUE(Has(Body("void Timer0_init()"), Code("T0DRL = 0xF9;", "set count LOW")));
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Tavel01Test, TypedDutyIsLimitedToAPercentage) {
  f.Load();
  // Timer mode runs no duty search, so the stored value shows as typed.
  for (auto [typed, stored] : {std::pair{"150", 100.0}, {"-5", 0.0}, {"12.5", 12.5}, {"x", 12.5}}) {
    // The typed values follow each other on one timer: "x" is no number and leaves the 12.5 from
    // the edit before it.
    Timer(0, "PWM duty (%)", typed);
    EXPECT_EQ(dev().timer[0].duty, stored) << typed;
  }
}

TEST_F(Tavel01Test, TypedPeriodFrequencyAndDuty) {
  f.Load();
  // The timer is not switched to "Use" here; the searches run for it all the same.
  Timer(0, "Function", "PWM");
  struct Row {
    const char* item;
    const char* typed;
    const char* period;
    const char* duty;
  };
  // Each row starts from the values the row before it wrote back. 150 % is limited and ends at
  // 31999 of 32000 ticks; 500 Hz then gives 2 ms and keeps the 25 % set two edits earlier. The
  // last row starts from 100 % because the 4-tick period before it could hold no shorter pulse.
  // Text that is empty, no number, or too large for a double leaves the period alone.
  const Row rows[] = {
      // 31999 of 32000 ticks is the longest pulse below the full period.
      {"PWM duty (%)", "150", "1.000000", "99.996875"},
      {"PWM duty (%)", "-5", "1.000000", "0.012500"},
      {"PWM duty (%)", "25", "1.000000", "25.000000"},
      {"PWM duty (%)", "abc", "1.000000", "25.000000"},
      {"Frequency (Hz)", "500", "2.000000", "25.000000"},
      {"Period (ms)", "nan", "2.000000", "25.000000"},
      {"Period (ms)", "", "2.000000", "25.000000"},
      {"Period (ms)", "1e999", "2.000000", "25.000000"},
      {"Period (ms)", "0", "0.000125", "100.000000"},  // the shortest PWM period, 4 ticks
      // The longest period: 65536 ticks, so the nearest duty to 100 % is 65535 of them.
      {"Period (ms)", "1e9", "8388.608000", "99.998474"},
  };
  for (const Row& r : rows) {
    Timer(0, r.item, r.typed);
    EXPECT_EQ(TimerItem(0, "Period (ms)")->GetValue(), r.period) << r.item << " " << r.typed;
    EXPECT_EQ(TimerItem(0, "PWM duty (%)")->GetValue(), r.duty) << r.item << " " << r.typed;
  }
  // A negative frequency has no period, so the last one stays.
  Timer(0, "Frequency (Hz)", "-3");
  EXPECT_EQ(TimerItem(0, "Period (ms)")->GetValue(), "8388.608000");
}

// The search table: clock, timer, function, request -> clock code, count, achieved period.
TEST(Tavel01Search, PeriodTable) {
  struct Row {
    double fx;
    int timer;
    int function;
    double requestMs;
    int code;
    int count;
    double achievedMs;
  };
  // Code n selects the divider at position n of 1, 4, 8, 16, 64, 256, 1024, 2048; code 8 is the 32
  // MHz clock of timer 0. The stored count is one less than the ticks. For 10 ms at 16 MHz the
  // request is 160000 clocks, too many for divider 1, and 256 x 625 is the last exact fit: code 5,
  // count 624.
  const Row rows[] = {
      // 1 ms is 16000 ticks of codes 0..4 alike: the later candidate wins the tie.
      {16e6, 0, 0, 1.0, 4, 249, 1.0},
      {16e6, 0, 0, 10.0, 5, 624, 10.0},
      {16e6, 0, 2, 1.0, 8, 31999, 1.0},  // PWM visits the 32 MHz clock last
      {16e6, 0, 0, 4.0, 5, 249, 4.0},
      {16e6, 0, 2, 4.0, 0, 63999, 4.0},  // descending: code 0 comes after codes 7..1
      {16e6, 1, 0, 1.0, 4, 249, 1.0},
      // Both bounds.
      {16e6, 0, 0, 0.0, 8, 3, 0.000125},
      {1e6, 0, 0, 1e-6, 8, 3, 0.000125},
      {16e6, 0, 0, 1e9, 7, 65535, 8388.608},
      {16e6, 1, 0, 1e-6, 0, 3, 0.00025},
      {1e6, 1, 0, 1e9, 7, 65535, 134217.728},
      {1e6, 1, 2, 1e9, 7, 65535, 134217.728},
      {4e6, 1, 0, 0.3333, 0, 1332, 0.33325},
  };
  for (const Row& r : rows) {
    CDev_Tavel01 d;
    // The search needs the defaults only; there is no grid, no pin list and no vector table behind
    // this device.
    d.InitDefaults();
    d.timer[r.timer].function = r.function;
    d.timer[r.timer].periodMs = r.requestMs;
    // The clock is passed in, so the rows can use 1 MHz or 4 MHz without changing the clock
    // setting of the device.
    if (r.timer == 0) d.BestFitTimer0(r.fx);
    else d.BestFitTimer1(r.fx);
    const auto& t = d.timer[r.timer];
    EXPECT_EQ(t.clockCode, r.code) << r.fx << " T" << r.timer << " " << r.requestMs;
    EXPECT_EQ(t.count, r.count) << r.fx << " T" << r.timer << " " << r.requestMs;
    // The tolerance is relative, since the periods range from 0.000125 ms to over 134217 ms.
    EXPECT_NEAR(t.periodMs, r.achievedMs, r.achievedMs * 1e-12) << r.fx << " T" << r.timer << " " << r.requestMs;
  }
}

TEST(Tavel01Search, TiesWithinOneClockTakeTheLargerCount) {
  // Ticks of 0.25 s: 1.125 s lies exactly between 4 and 5 ticks.
  const tavel01::TimerClock quarter[] = {{3, 1.0, 4.0}};
  // 4 ticks are 1.0 s and 5 ticks are 1.25 s, both 0.125 s away. The larger one wins and is stored
  // as 4.
  auto fit = tavel01::FitPeriod(1.125, quarter);
  EXPECT_EQ(fit.code, 3);
  EXPECT_EQ(fit.count, 4);
  EXPECT_EQ(fit.seconds, 1.25);
  // 0.5625 lies exactly between 4/8 and 5/8 of an 8-tick period.
  EXPECT_EQ(common::FitDuty(8, 56.25).dutyCount, 4);
  // The full period is not offered as a pulse: out of 8 ticks the longest is 7, stored as 6. With
  // a period of 4 ticks the shortest pulse already fills it, so 90 % gives 3, the whole period.
  EXPECT_EQ(common::FitDuty(8, 100.0).dutyCount, 6);
  EXPECT_EQ(common::FitDuty(4, 90.0).dutyCount, 3);
}

// The searches try only the counts beside the ideal one; they must pick what trying every
// count picks.
tavel01::PeriodFit BruteFitPeriod(double seconds, std::span<const tavel01::TimerClock> clocks) {
  tavel01::PeriodFit best;
  // Starts with the error of a period of 0, so a candidate is taken only if it is at least as
  // close to the request as 0 is. The callers keep the request at or above the shortest period.
  double bestError = seconds;
  for (const auto& c : clocks)
    for (int n = 4; n <= 65536; ++n) {
      double value = c.prescaler * n / c.clock;
      double error = std::fabs(seconds - value);
      // With <= a later candidate wins a tie. This covers both the larger of two counts and the
      // later of two clocks, so the order of the clock list is part of the result.
      if (error <= bestError) {
        bestError = error;
        best = {c.code, n - 1, value};
      }
    }
  return best;
}

// Takes the duty as a fraction and the stored period count, which is one less than the ticks. d is
// stored the same way: d + 1 ticks out of count + 1.
int BruteFitDuty(double duty, int count) {
  int best = 3;
  // Up to 4 ticks there is no choice left, as 3 is also the smallest duty count.
  if (count <= 3) return best;
  double bestError = duty;
  // d stays below count, which leaves out a pulse as long as the period. A duty of 0 matches no
  // candidate and ends with the starting value 3.
  for (int d = 3; d < count; ++d) {
    double error = std::fabs(duty - static_cast<double>(d + 1) / (count + 1));
    if (error <= bestError) {
      bestError = error;
      best = d;
    }
  }
  return best;
}

TEST(Tavel01Search, FastSearchesMatchTryingEveryCount) {
  // The fixed seed repeats the same requests on each run of the same build, so a failure can be
  // reproduced.
  std::mt19937_64 rng(20130305);
  const double clocks[] = {1e6, 4e6, 8e6, 16e6};
  const double prescalers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};
  int compared = 0;
  for (double fx : clocks) {
    // The 32 MHz clock comes first in the rising list and so last in the reversed one. Ties
    // between clocks then fall to different codes, and both lists are tried with the same request.
    std::vector<tavel01::TimerClock> ascending = {{8, 1.0, 32e6}};
    for (int c = 0; c < 8; ++c) ascending.push_back({c, prescalers[c], fx});
    std::vector<tavel01::TimerClock> descending(ascending.rbegin(), ascending.rend());
    // The bounds are 4 ticks of 32 MHz and 65536 ticks of fx / 2048.
    const double lo = 1.25e-7, hi = 134217728.0 / fx;
    // Drawn on a logarithmic scale; a uniform draw over the seconds would almost never reach the
    // short periods.
    std::uniform_real_distribution<double> logSpan(std::log(lo), std::log(hi));
    std::uniform_int_distribution<int> whole(4, 65536);
    for (int i = 0; i < 24; ++i) {
      double seconds = std::exp(logSpan(rng));
      if (i % 3 == 0) {  // exactly reachable values, where ties between clocks happen
        // i is a multiple of 3 here, and over 24 requests i % 8 takes the values 0, 3, 6, 1, 4, 7,
        // 2, 5, so each divider is used once for each fx.
        int c = i % 8;
        seconds = prescalers[c] * whole(rng) / fx;
      }
      // Taking the logarithm and back can land just outside the bounds by rounding.
      seconds = std::clamp(seconds, lo, hi);
      for (auto* list : {&ascending, &descending}) {
        auto fast = tavel01::FitPeriod(seconds, *list);
        auto brute = BruteFitPeriod(seconds, *list);
        ASSERT_EQ(fast.code, brute.code) << fx << " " << seconds;
        ASSERT_EQ(fast.count, brute.count) << fx << " " << seconds;
        // Compared for equality on purpose: for the same code and count both searches must also
        // report the same double.
        ASSERT_EQ(fast.seconds, brute.seconds) << fx << " " << seconds;
        ++compared;
      }
    }
  }
  // Guards against a loop that silently runs fewer comparisons than intended.
  EXPECT_EQ(compared, 4 * 24 * 2);
  std::uniform_int_distribution<int> counts(0, 65535);
  std::uniform_real_distribution<double> duties(0.0, 1.0);
  for (int i = 0; i < 3000; ++i) {
    // The first twenty rounds use the stored counts 0 to 19, which cover the shortest periods,
    // where the limits of the pulse meet. After that the count is random.
    int count = i < 20 ? i : counts(rng);
    // Each fourth duty is an exact number of ticks of the period; the others are random fractions.
    // The two lines below put in the ends 0 and 1 at fixed rounds.
    double duty = i % 4 == 0 ? static_cast<double>(counts(rng) % (count + 1)) / (count + 1) : duties(rng);
    if (i % 50 == 1) duty = 0.0;
    if (i % 50 == 2) duty = 1.0;
    const double percent = duty * 100;
    // The slow search gets percent / 100 and not duty itself. Multiplying by 100 and dividing
    // again may change the last bit, and that could decide a tie differently.
    ASSERT_EQ(common::FitDuty(count + 1, percent).dutyCount, BruteFitDuty(percent / 100, count))
        << duty << " " << count;
  }
}

// ---- Records -----------------------------------------------------------------------------------

TEST_F(Tavel01Test, SavedRecordsAndRoundTrip) {
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "External trigger"}, "Ext. INT1");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/8");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"BOD control", "BOD level"}, "2.5V");
  f.Edit({"Ext. interrupt", "INT1", "Detection"}, "edge BOTH");
  Timer(0, "Use or not", "Use");
  Timer(0, "Function", "PWM");
  Timer(0, "Period (ms)", "0.5");
  Timer(0, "PWM duty (%)", "30");
  Timer(1, "Trigger source", "EC0");
  Timer(1, "TDR (CDR)", "FF00");
  f.Edit({"Watch-dog timer", "WDTR (8bit Hex)"}, "7f");
  f.Edit({"I/O ports", "P1 :", "#12  : P11/AN9", "Pin change INT."}, "Enable");
  const std::string saved = f.SavedText();
  // Choices are stored by their position in the option list: Ext. INT1 is trigger 2 and EC0 is 1.
  // Typed hexadecimal is stored in decimal: FF00 as 65280 and 7f as 127. The detection of INT1 is
  // kept although the interrupt is not in use, and P11 alone gives the pin change mask 2.
  EXPECT_EQ(OwnRecords(saved),
            (Lines{"ADC 1 0 0 2 2", "BIT 1 0 0 6 6", "Bod 0 0 0 0 1", "EXTINT0 0 0 0", "EXTINT1 0 0 5",
                   "TMR0 1 0 0 2 0 0 0.500000 30.000000", "TMR1 0 0 1 0 65280 0 1.000000 50.000000", "WDT 0 0 127",
                   "PCI 2"}));
  EXPECT_TRUE(Has(SplitText(saved), "CLK 0 3 8000000.000000"));

  // Reopen into a fresh device: same settings, same sections, same file.
  const std::string sections = f.AllText();
  // sourceSections is global, so the text of the first device is taken above, before the second
  // one generates its own.
  DeviceFixture g(MakeTavel01(), "Tavel01", "SOP", kPins);
  {
    // The inner block closes the stream, so the file is complete when g loads it.
    std::ofstream out(g.workFile(), std::ios::binary);
    out << saved;
  }
  g.Load();
  EXPECT_EQ(g.AllText(), sections);
  EXPECT_EQ(g.SavedText(), saved);
}

TEST_F(Tavel01Test, PwmTriggerListIsTheSameAfterReopening) {
  f.Load();
  Timer(1, "Use or not", "Use");
  // Capture widens the trigger list and Timer narrows it again. The list seen after this detour
  // has to equal the one a reopened file builds directly for PWM, with nothing left over from the
  // steps between.
  Timer(1, "Function", "Capture");
  Timer(1, "Function", "Timer");
  Timer(1, "Function", "PWM");
  const Lines before = TimerItem(1, "Trigger source")->GetOptions();
  EXPECT_EQ(TimerItem(1, "Trigger source")->GetValue(), "Clock");
  const std::string saved = f.SavedText();
  DeviceFixture g(MakeTavel01(), "Tavel01", "SOP", kPins);
  {
    std::ofstream out(g.workFile(), std::ios::binary);
    out << saved;
  }
  g.Load();
  CGridProperty* reopened = g.Item({"Timer/Capture/PWM", "Timer1", "Trigger source"});
  EXPECT_EQ(reopened->GetOptions(), before);
  EXPECT_EQ(reopened->GetValue(), "Clock");
}

TEST_F(Tavel01Test, ValuesFromFilesAreMadeSafe) {
  // Values out of range are handled in two ways: some fields keep their low bits, others fall back
  // to a valid choice. EXTINT2 names an interrupt this part does not have.
  WriteWorkFile(
      "CLK 0 7 8000000.0\n"
      "ADC 1 1 0 9 6\n"
      "BIT 1 0 0 14 -1\n"
      "Bod 5 1 0 9 7\n"
      "EXTINT0 1 0 9\n"
      "EXTINT1 1 1 4\nEXTINT1 1 0 2\n"
      "EXTINT2 1 1 1\n"
      "TMR0 1 1 9 3 70000 1 -4.0 250.0\n"
      "TMR1 1 0 4 0 5 0 2.0 -1.0\n"
      "WDT 1 1 300\n"
      "PCI 511\n");
  f.Load();
  CDev_Tavel01& d = dev();
  EXPECT_EQ(d.clkMode, 3);
  EXPECT_EQ(d.adc.trigger, 1);  // 9 in three bits
  EXPECT_EQ(d.adc.sampling, 2);
  // In three bits 14 is 6 and -1 is 7.
  EXPECT_EQ(d.bit.period, 6);
  EXPECT_EQ(d.bit.period64k, 7);
  EXPECT_TRUE(d.bod.lvr);
  EXPECT_TRUE(d.bod.inStop);
  EXPECT_EQ(d.bod.level, 0);
  EXPECT_EQ(d.extInt[0].detection, 0);
  EXPECT_FALSE(d.extInt[1].interrupt);  // the later line wins
  EXPECT_EQ(d.extInt[1].detection, 2);
  EXPECT_EQ(d.timer[0].trigger, 0);
  EXPECT_EQ(d.timer[0].function, 0);
  // 70000 keeps 4464 in its low sixteen bits, and the watchdog value 300 below keeps 44.
  EXPECT_EQ(d.timer[0].tdr, 70000 & 0xFFFF);
  EXPECT_EQ(d.timer[0].duty, 100.0);
  EXPECT_DOUBLE_EQ(d.timer[0].periodMs, 0.000125);  // 0 or less becomes the shortest period
  EXPECT_EQ(d.timer[1].trigger, 0);          // EINT1 is not offered in Timer mode
  EXPECT_EQ(d.timer[1].duty, 0.0);
  EXPECT_EQ(d.wdt.wdtCount, 300 & 0xFF);
  // Port 1 has eight pins, so 511 loses its ninth bit.
  EXPECT_EQ(d.pciMask, 0xFF);
  EXPECT_TRUE(Has(Body("void BOD_init()"), Code("LVIR = 0x01;", "Set LVIR")));
  EXPECT_TRUE(Has(f.Body("void port_init()"), Code("PCI1 = 0xFF;", "enable PCI port")));
  const std::string before = f.AllText();
  // The corrected values must be final after the load; a second refresh may not change them again.
  f.Refresh();
  EXPECT_EQ(f.AllText(), before);
}

TEST_F(Tavel01Test, ShortOrUnreadableLinesChangeOnlyWhatTheyHold) {
  // A line is read from left to right and ends at the first field that is missing or unreadable.
  // In "BIT 1 x 1" the 1 after the x is therefore not used, and a bare "WDT" changes nothing.
  WriteWorkFile(
      "ADC 1 1\n"
      "BIT 1 x 1\n"
      "WDT\n"
      "TMR1 1 1 2 1 q\n"
      "TMR0 1 0 0 2 0 0 zz 20.0\n");
  f.Load();
  CDev_Tavel01& d = dev();
  EXPECT_TRUE(d.adc.inUse);
  EXPECT_TRUE(d.adc.interrupt);
  EXPECT_EQ(d.adc.trigger, 0);
  EXPECT_TRUE(d.bit.inUse);
  EXPECT_FALSE(d.bit.use64k);
  EXPECT_EQ(d.bit.period, 6);
  EXPECT_EQ(d.wdt.wdtCount, 1);
  EXPECT_TRUE(d.timer[1].interrupt);
  EXPECT_EQ(d.timer[1].trigger, 2);
  // The fields before the unreadable one are taken; the TDR it stood for stays at its default of
  // 0.
  EXPECT_EQ(d.timer[1].function, 1);
  EXPECT_EQ(d.timer[1].tdr, 0);
  EXPECT_EQ(d.timer[0].function, 2);
  EXPECT_EQ(d.timer[0].periodMs, 1.0);
  EXPECT_EQ(d.timer[0].duty, 50.0);  // fields after an unreadable one keep their values
}

// ---- Refresh -----------------------------------------------------------------------------------

TEST_F(Tavel01Test, RefreshIsIdempotentForEveryTestedConfiguration) {
  f.Load();
  // The edits add up on one device, so later entries are checked with the earlier peripherals
  // still in use. Several values cannot be met exactly: 3000 Hz is 10666.67 ticks of 32 MHz. The
  // last entry changes the clock and makes the searches start again from achieved periods.
  const std::vector<std::pair<Lines, std::string>> edits = {
      {{"A/D convertor", "Use or not"}, "Use"},
      {{"Basic interval timer", "Use or not"}, "Use"},
      {{"BOD control", "BOD"}, "Enable"},
      {{"Ext. interrupt", "INT0", "Use or not"}, "Use"},
      {{"Watch-dog timer", "Use or not"}, "Use"},
      {{"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use"},
      {{"Timer/Capture/PWM", "Timer0", "Function"}, "PWM"},
      {{"Timer/Capture/PWM", "Timer0", "Frequency (Hz)"}, "3000"},
      {{"Timer/Capture/PWM", "Timer0", "PWM duty (%)"}, "33.3"},
      {{"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use"},
      {{"Timer/Capture/PWM", "Timer1", "Period (ms)"}, "0.7777"},
      {{"System clock", "Int. Freq. (MHz)"}, "4.0"},
  };
  for (const auto& [path, value] : edits) {
    CGridProperty* item = f.grid().FindProperty(path[0]);
    // Stops at the first name that is not found, and the assertion below then reports the path
    // instead of using a null item.
    for (size_t i = 1; item && i < path.size(); ++i) item = item->FindSubItem(path[i]);
    ASSERT_NE(item, nullptr) << path.back();
    f.Edit(item, value);
    const std::string sections = f.AllText();
    const std::string saved = f.SavedText();
    // Compared after each edit and not once at the end, so a failure names the edit that brought
    // it in.
    f.Refresh();
    EXPECT_EQ(f.AllText(), sections) << path.back();
    EXPECT_EQ(f.SavedText(), saved) << path.back();
  }
}

TEST(Tavel01Compute, SearchesRunWithoutAGrid) {
  CDev_Tavel01 d;
  d.InitDefaults();
  d.timer[1].periodMs = 10.0;
  // With a null grid the searches still run and their results stay in the device. Timer 0 uses its
  // default 1 ms and timer 1 the 10 ms set above, which gives the same codes and counts as the
  // period table at 16 MHz.
  EXPECT_TRUE(d.UpdatePropertyValues(nullptr));
  EXPECT_EQ(d.timer[0].clockCode, 4);
  EXPECT_EQ(d.timer[0].count, 249);
  EXPECT_EQ(d.timer[1].clockCode, 5);
  EXPECT_EQ(d.timer[1].count, 624);
  EXPECT_EQ(d.wdt.wdtCount, 1);
}

// ---- 8051 compile check ------------------------------------------------------------------------

using EditList = std::vector<std::pair<Lines, std::string>>;

// The assertion returns from this helper only; the calling test goes on and has to ask
// HasFatalFailure() itself.
void Apply(DeviceFixture& f, const EditList& edits) {
  for (const auto& [path, value] : edits) {
    CGridProperty* item = f.grid().FindProperty(path[0]);
    for (size_t i = 1; item && i < path.size(); ++i) item = item->FindSubItem(path[i]);
    ASSERT_NE(item, nullptr) << path.back();
    f.Edit(item, value);
  }
}

TEST(Tavel01Compile, DefaultsAndTestedConfigurationsCompile) {
  const std::string p02 = "#3   : P02/AN2/INT0/EINT0", p13 = "#14  : P13/AN11/INT1/EINT1";
  // Each entry is a full set of edits for a fresh device, applied in the order written. Order
  // matters where one edit decides what the next may choose: EINT1 is a trigger source of timer 1
  // only after its function is Capture.
  const std::vector<EditList> configurations = {
      {},
      // Every peripheral with its interrupt.
      {{{"A/D convertor", "Use or not"}, "Use"},
       {{"A/D convertor", "Interrupt"}, "Enable"},
       {{"A/D convertor", "External trigger"}, "Timer1 interrupt"},
       {{"A/D convertor", "Data align (12bit)"}, "0x0NNN"},
       {{"I/O ports", "P1 :", "#11  : P10/AN8/AVREF", "Function"}, "AVREF"},
       {{"Basic interval timer", "Use or not"}, "Use"},
       {{"Basic interval timer", "Interrupt"}, "Enable"},
       {{"Basic interval timer", "Use 64KHz"}, "Yes"},
       {{"BOD control", "BOD"}, "Enable"},
       {{"BOD control", "BOD Action"}, "Interrupt"},
       {{"I/O ports", "P0 :", p02, "Function"}, "INT0"},
       {{"I/O ports", "P0 :", p02, "Debounce"}, "Enable"},
       {{"Ext. interrupt", "INT0", "Use or not"}, "Use"},
       {{"Ext. interrupt", "INT0", "Interrupt"}, "Enable"},
       {{"Ext. interrupt", "INT1", "Use or not"}, "Use"},
       {{"Ext. interrupt", "INT1", "Interrupt"}, "Enable"},
       {{"Ext. interrupt", "INT1", "Detection"}, "edge BOTH"},
       {{"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use"},
       {{"Timer/Capture/PWM", "Timer0", "Interrupt"}, "Enable"},
       {{"Timer/Capture/PWM", "Timer0", "Function"}, "PWM"},
       {{"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use"},
       {{"Timer/Capture/PWM", "Timer1", "Interrupt"}, "Enable"},
       {{"Timer/Capture/PWM", "Timer1", "Function"}, "Capture"},
       {{"Timer/Capture/PWM", "Timer1", "Trigger source"}, "EINT1"},
       {{"Watch-dog timer", "Use or not"}, "Use"},
       {{"I/O ports", "P1 :", p13, "Pin change INT."}, "Enable"}},
      // The other branches: external count input, PWM high first, resets instead of interrupts.
      {{{"System clock", "Int. Freq. (MHz)"}, "1.0"},
       {{"A/D convertor", "Use or not"}, "Use"},
       {{"BOD control", "BOD"}, "Enable"},
       {{"Watch-dog timer", "Use or not"}, "Use"},
       {{"Watch-dog timer", "Action"}, "Reset"},
       {{"Timer/Capture/PWM", "Timer0", "Use or not"}, "Use"},
       {{"Timer/Capture/PWM", "Timer0", "Trigger source"}, "EC0"},
       {{"Timer/Capture/PWM", "Timer0", "TDR (CDR)"}, "0x1234"},
       {{"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use"},
       {{"Timer/Capture/PWM", "Timer1", "Function"}, "PWM"},
       {{"Timer/Capture/PWM", "Timer1", "PWM polarity"}, "High first"},
       {{"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "0"}},
  };
  for (size_t i = 0; i < configurations.size(); ++i) {
    SCOPED_TRACE(Fmt("configuration %zu", i));
    // A new fixture for each configuration, so that no setting carries over and the device
    // compiled is the one just edited.
    DeviceFixture f(MakeTavel01(), "Tavel01", "SOP", kPins);
    f.Load();
    Apply(f, configurations[i]);
    ExpectCurrentDeviceCompiles("Tavel01.h");
    // Ends the loop when an edit or the compile check failed fatally, and also when the check
    // skipped the test, since the remaining configurations would then add nothing.
    if (HasFatalFailure() || IsSkipped()) return;
  }
}

}  // namespace
