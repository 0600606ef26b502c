/*
 * Checks the Tavel03 device class by editing property items or loading stored records, then
 * comparing the generated source lines, saved text and warnings with expected ones. MakeTavel
 * builds the device, Tavel wraps it in the fixture with a 28-pin package, and Code, Note and Plain
 * rebuild the layout of generated lines. Some results are read from sourceSections, which the
 * tests reach without going through the fixture. A work file has to be written before Load, and
 * Load has to run before generated text is compared. The divider searches are also called on bare
 * devices and checked against tables, and for the timers against a brute-force sweep.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/tavel1/Tavel03.h"
#include "framework/DeviceKit.h"
#include "tests/support/CompileCheck.h"
#include "tests/support/DeviceFixture.h"

namespace {

// A 28-pin package whose pins carry every function name the class looks for.
std::vector<std::string> Tavel03Pins() {
  // Pin numbers in the tests are 1-based positions in this list: pin 10 is element 9, P10/INT0,
  // and pins 24 and 25 are the two oscillator pins. Inserting or removing an entry shifts the
  // Select numbers and the literal "#10  : ..." paths that refer to later pins.
  return {"VDD",       "P00/AN0",    "P01/AN1",   "P02/AN2",   "P03/AN3",  "P04/AN4",    "P05/AN5",
          "P06/AN6",   "P07/AN7",    "P10/INT0",  "P11/INT1",  "P12/INT2", "P13/VSENSE", "P14/ICTRL",
          "P15/VCTRL", "P16/INT3",   "P17/AVref", "P20/AN8",   "P21/AN9",  "P22/AN10",   "P23/T0o",
          "P24/T1o",   "P25/T2o",    "P26/T3o/Xi", "P27/Xo",   "RESETB",   "TEST",       "VSS"};
}

// Brings a device to the state the tests start from: defaults, then vectors, then the part
// variant, 0 for Tavel03 and 1 for Tavel04. The caller owns the result. It is returned as the base
// class because the fixture takes it that way, and Tavel::t() casts it back.
std::unique_ptr<CDev_Parent> MakeTavel(int variant) {
  auto d = std::make_unique<CDev_Tavel03>();
  d->InitDefaults();
  d->InitVectorTable();
  d->SetPartVariant(static_cast<uint8_t>(variant));
  return d;
}

// Fixture for either part with the full pin list. A test that needs a different package has to use
// DeviceFixture directly, as the external interrupt sub-group test does.
class Tavel : public DeviceFixture {
 public:
  // The variant reaches the device through MakeTavel and also picks the part name handed to the
  // fixture, so the two cannot disagree.
  explicit Tavel(int variant = 0)
      : DeviceFixture(MakeTavel(variant), variant ? "Tavel04" : "Tavel03", "SOP", Tavel03Pins()) {}
  // The unchecked cast holds because the constructor passes in a CDev_Tavel03 from MakeTavel.
  CDev_Tavel03& t() { return static_cast<CDev_Tavel03&>(dev()); }
  // The stream is a temporary, so it is flushed and closed at the end of the statement and a
  // following Load sees the whole text. Calling this after Load would come too late to influence
  // it.
  void WriteWorkFile(const std::string& text) { std::ofstream(workFile()) << text; }
  // Selects a pin's function by its name.
  void Select(int pin, const std::string& function) { Edit({"I/O ports", PortGroup(pin), PinGroup(pin), "Function"}, function); }

 private:
  // Takes the port digit from the second character of the pin's names: "P10/INT0" gives "P1 :". It
  // therefore works for port pins only; pin 1, "VDD", would give "PD :".
  std::string PortGroup(int pin) { return Fmt("P%c :", dev().GetPin(pin)->functionNames[1]); }
  // The number is left-aligned in three columns, so pin 10 becomes "#10  : P10/INT0" with two
  // spaces before the colon. The text has to equal the grid item's name, as Select looks the item
  // up by this path.
  std::string PinGroup(int pin) { return Fmt("#%-3d : %s", pin, dev().GetPin(pin)->functionNames); }
};

// Pads the statement to 16 columns so that the comments line up. The width is a minimum, so a
// longer statement is kept whole. Bodies are compared as complete strings, so the tabs and padding
// here must equal what the generator writes.
std::string Code(const char* statement, const char* comment) { return Fmt("\t%-16s\t// %s", statement, comment); }
std::string Note(const std::string& comment) { return "\t// " + comment; }
// Plain("") gives a line holding one tab, which is not the same as the truly empty string used
// between blocks in MiscBody and in the clock bodies.
std::string Plain(const char* statement) { return std::string("\t") + statement; }

// Matches a complete line, padding and trailing comment included. A negative check therefore also
// passes when merely the comment text differs, so the strings in such checks must be kept in step
// with the generator.
bool Contains(const std::vector<std::string>& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// ---- Class, variant and vectors ----------------------------------------------------------

std::vector<std::string> MiscBody(bool withCccv) {
  // Expected body of the miscellaneous function. The CCCV block is the one difference between the
  // parts: it is present for variant 1 and left out for variant 0.
  std::vector<std::string> body = {Note("initialize miscellaneous"), ""};
  // Adds three lines for one block, and a blank separator when asked. The statement is itself
  // commented out in the generated code, so it is offered to the user without taking effect.
  auto block = [&](const char* title, const char* statement, const char* comment, bool empty) {
    body.push_back(Note(title));
    body.push_back(Note("TODO : do yourself, set another SFRs"));
    body.push_back(Code(statement, comment));
    if (empty) body.push_back("");
  };
  block("3D driver ------------------", "//IE |= 0x01;", "enable interrupt #0", true);
  block("Sync. generator ------------", "//IE |= 0x02;", "enable interrupt #1", true);
  block("Internal Sync. -------------", "//IE |= 0x04;", "enable interrupt #2", true);
  block("IR decoder -----------------", "//IE |= 0x08;", "enable interrupt #3", true);
  if (withCccv) block("CCCV -----------------------", "//IE |= 0x10;", "enable interrupt #4", true);
  // The last block has no blank line after it; adding one would make the comparison of whole
  // bodies fail.
  block("Trace DMA request ----------", "//IE2 |= 0x01;", "enable interrupt #12", false);
  return body;
}

TEST(Tavel03, FreshDeviceWritesPortClockAndMiscellaneousOnly) {
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    Tavel f(variant);
    f.Load();
    const auto& blocks = sourceSections[SECTION_PERIPHERALS].funcLines;
    std::vector<std::string> headers;
    // Collapses runs of lines that belong to the same function into one header. If the lines of a
    // function were not stored together, its header would show up twice and the comparison below
    // would fail.
    for (const auto& l : blocks)
      if (headers.empty() || headers.back() != l.function) headers.push_back(l.function);
    EXPECT_EQ(headers, (std::vector<std::string>{"void Micellaneous_init()", "void clock_init()", "void port_init()"}));
    EXPECT_EQ(f.Body("void Micellaneous_init()"), MiscBody(variant == 1));
    // The call in main has to use the same spelling as the function definition, or the generated
    // program would not link.
    EXPECT_TRUE(Contains(f.Body("void main()", SECTION_MAIN), Code("Micellaneous_init();", "initialize miscellaneous")));
    EXPECT_TRUE(f.Warnings().empty());
  }
}

TEST(Tavel03, DashedTitlesAreTwentyEightCharacters) {
  for (const std::string& line : MiscBody(true)) {
    if (line.find("---") == std::string::npos) continue;
    // The four characters taken off are the tab, the two slashes and the space that Note puts in
    // front of the title.
    EXPECT_EQ(line.size() - 4, 28u) << line;
  }
}

TEST(Tavel03, EighteenVectorsOnBothParts) {
  for (int variant : {0, 1}) {
    auto d = MakeTavel(variant);
    // A fatal check, since the lines below index up to 17 and would read past the end of a shorter
    // table.
    ASSERT_EQ(d->vectors.size(), 18u);
    for (const auto& v : d->vectors) EXPECT_NE(v.routineName[0], '\0');
    // The CCCV vector is expected on both parts, although the matching miscellaneous block is
    // written for variant 1 alone.
    EXPECT_STREQ(d->vectors[4].routineName, "INT_CCCV()");
    EXPECT_STREQ(d->vectors[15].description, "Watch-dog timer interrupt");
    // The vector index is the interrupt number in the generated header. The expected enable
    // statements in this suite follow from that number, six to a register: number n is bit n % 6
    // of IE, IE1 or IE2, chosen by n / 6. Timer1 is 8, so IE1 bit 2, 0x04; the watch-dog is 15, so
    // IE2 bit 3, 0x08; INT1 is 17, so IE2 bit 5, 0x20.
    EXPECT_EQ(d->GetInterruptRoutineHeader(17), "void INT_Ext1() interrupt 17");
  }
}

TEST(Tavel03, FactoryServesBothPartsWithTheirVariant) {
  ScopedScriptedHost h;
  // The second header is written in lower case on purpose of coverage: the lookup has to find the
  // part whatever the case of this name, and still give it variant 1.
  for (auto [header, variant] : {std::pair{"Tavel03.h", 0}, std::pair{"tavel04.h", 1}}) {
    auto d = CreateDevice(header);
    // A non-owning view of the device; d keeps it alive for the rest of the loop body.
    auto* t = dynamic_cast<CDev_Tavel03*>(d.get());
    ASSERT_NE(t, nullptr) << header;
    EXPECT_EQ(t->GetPartVariant(), variant);
    EXPECT_EQ(t->vectors.size(), 18u);
    // Index 3 is the 2.5 MHz entry, the default. Together with the vector count it shows that the
    // factory returns a device that is already initialized, with no set-up left to the caller.
    EXPECT_EQ(t->rcIndex, 3);
  }
  // Creating either part must not make the host show a message.
  EXPECT_TRUE(h.host.messages.empty());
}

// ---- Property groups ---------------------------------------------------------------------

TEST(Tavel03, GroupAndItemNamesInOrder) {
  Tavel f;
  f.Load();
  std::vector<std::string> groups;
  // Walks the top-level groups in grid order, so the comparison below fixes their order as well as
  // their names, and checks that they start collapsed.
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) {
    groups.push_back(f.grid().GetProperty(i)->GetName());
    EXPECT_FALSE(f.grid().GetProperty(i)->IsExpanded());
  }
  EXPECT_EQ(groups, (std::vector<std::string>{"System clock", "I/O ports", "A/D convertor", "Ext. interrupt",
                                              "I2C interface", "Timer", "Watch-dog timer", "Watch timer"}));
  auto names = [&](CGridProperty* g) {
    std::vector<std::string> n;
    // The null test makes a group that was not found give an empty list, so the test fails on the
    // comparison rather than by dereferencing null.
    for (int i = 0; g && i < g->GetSubItemsCount(); ++i) n.push_back(g->GetSubItem(i)->GetName());
    return n;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(names(f.Item({"System clock"})), (V{"Clock source", "Int. RC (MHz)", "Int. Ring (MHz)", "Ext. Freq. (MHz)"}));
  EXPECT_EQ(names(f.Item({"A/D convertor"})),
            (V{"Use or not", "Interrupt", "External trigger", "Data align (12bit)", "Sampling Freq."}));
  EXPECT_EQ(names(f.Item({"Ext. interrupt"})), (V{"INT0", "INT1", "INT2", "INT3"}));
  EXPECT_EQ(names(f.Item({"Ext. interrupt", "INT2"})), (V{"Use or not", "Interrupt", "Detection"}));
  EXPECT_EQ(names(f.Item({"I2C interface"})), (V{"Use or not", "Interrupt", "Mode", "Address (even only)",
                                                  "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(names(f.Item({"Timer"})), (V{"Timer0", "Timer1", "Timer2", "Timer3"}));
  EXPECT_EQ(names(f.Item({"Timer", "Timer3"})), (V{"Use or not", "Interrupt", "Period (ms)", "Frequency (Hz)"}));
  EXPECT_EQ(names(f.Item({"Watch-dog timer"})), (V{"Use or not", "Action", "Period (ms)"}));
  EXPECT_EQ(names(f.Item({"Watch timer"})), (V{"Use or not", "Interrupt", "Period (ms)"}));
  // The two clock values have different formats: the RC entry is the text of a list choice, while
  // the external frequency is a number printed with six decimals.
  EXPECT_EQ(f.Item({"System clock", "Int. RC (MHz)"})->GetValue(), "2.5");
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "8.000000");
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptions(),
            (V{"Not use", "Ext. INT0", "Timer0 interrupt", "Timer1 interrupt"}));
}

TEST(Tavel03, ExtInterruptSubGroupsOnlyForPinsThatOfferThem) {
  std::vector<std::string> pins = Tavel03Pins();
  // Element 15 is package pin 16. The port name stays, so the pin still counts as a port pin and
  // just its INT3 function is gone.
  pins[15] = "P16";  // no INT3
  DeviceFixture f(MakeTavel(0), "Tavel03", "SOP", pins);
  f.Load();
  CGridProperty* g = f.Item({"Ext. interrupt"});
  ASSERT_NE(g, nullptr);
  // The group shrinks to three entries; the INT3 entry is absent from the grid, not merely hidden,
  // as the path lookup below confirms.
  EXPECT_EQ(g->GetSubItemsCount(), 3);
  EXPECT_EQ(f.grid().FindPath({"Ext. interrupt", "INT3"}), nullptr);
}

TEST(Tavel03, ClockItemsShowOnlyTheSelectedSource) {
  Tavel f;
  f.Load();
  struct Case {
    const char* source;
    bool rc, ring, ext;
  };
  // The sources are visited in turn on one device, so each step also checks that the item of the
  // previous source is hidden again.
  for (const Case& c : {Case{"Int. RC OSC", true, false, false}, Case{"Int. Ring OSC", false, true, false},
                        Case{"External", false, false, true}}) {
    f.Edit({"System clock", "Clock source"}, c.source);
    EXPECT_EQ(f.Item({"System clock", "Int. RC (MHz)"})->IsVisible(), c.rc) << c.source;
    EXPECT_EQ(f.Item({"System clock", "Int. Ring (MHz)"})->IsVisible(), c.ring) << c.source;
    EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->IsVisible(), c.ext) << c.source;
  }
}

// ---- Clock and ports ---------------------------------------------------------------------

TEST(Tavel03, ClockSourcesTable) {
  // One row gives the source, the list choices for both internal oscillators, the resulting system
  // clock and the complete clock_init body. The choice for the oscillator that is not selected
  // must have no effect on the result.
  struct Case {
    const char* source;
    const char* rc;
    const char* ring;
    double hz;
    std::vector<std::string> body;
  };
  // These lines are expected for the ring and external sources, where the oscillator is switched
  // on first and given time to settle before the clock moves to it. The final SCCR value keeps the
  // enable bit set: 0x10 is contained in 0x12, 0xB2 and 0xF2, and 0x04 in 0x05. The internal RC
  // rows need neither the variable nor the wait.
  const std::string cnt = Code("unsigned int cnt = 0;", "delay variable");
  const std::string wait = Code("do { cnt++; } while(cnt != 0xC80);", "16ms@2.5MHz for OSC stabilization");
  const Case cases[] = {
      {"Int. RC OSC", "2.5", "1.0", 2500000.0,
       {Note("internal RC clock (2.500000MHz)"), Code("SCCR = 0x48;", "Set Int. RC OSC")}},
      {"Int. RC OSC", "10.0", "1.0", 10000000.0,
       {Note("internal RC clock (10.000000MHz)"), Code("SCCR = 0x08;", "Set Int. RC OSC")}},
      {"Int. RC OSC", "6.66", "1.0", 6660000.0,
       {Note("internal RC clock (6.660000MHz)"), Code("SCCR = 0x0B;", "Set Int. RC OSC")}},
      {"Int. RC OSC", "5.0", "1.0", 5000000.0,
       {Note("internal RC clock (5.000000MHz)"), Code("SCCR = 0x28;", "Set Int. RC OSC")}},
      {"Int. RC OSC", "0.625", "1.0", 625000.0,
       {Note("internal RC clock (0.625000MHz)"), Code("SCCR = 0x88;", "Set Int. RC OSC")}},
      {"Int. Ring OSC", "2.5", "1.0", 1000000.0,
       {cnt, "", Note("internal Ring clock (1.000000MHz)"), Code("SCCR |= 0x10;", "Enable Ring OSC"), wait,
        Code("SCCR = 0x12;", "Set Int. Ring OSC")}},
      {"Int. Ring OSC", "2.5", "0.125", 125000.0,
       {cnt, "", Note("internal Ring clock (0.125000MHz)"), Code("SCCR |= 0x10;", "Enable Ring OSC"), wait,
        Code("SCCR = 0xF2;", "Set Int. Ring OSC")}},
      {"Int. Ring OSC", "2.5", "0.5", 500000.0,
       {cnt, "", Note("internal Ring clock (0.500000MHz)"), Code("SCCR |= 0x10;", "Enable Ring OSC"), wait,
        Code("SCCR = 0xB2;", "Set Int. Ring OSC")}},
      {"External", "2.5", "1.0", 8000000.0,
       {cnt, "", Note("external clock"), Code("SCCR |= 0x04;", "Enable XTAL OSC"), wait,
        Code("SCCR = 0x05;", "Set XTAL OSC")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.source) + " " + c.rc + " " + c.ring);
    Tavel f;
    f.Load();
    // The frequencies are set before the source, so the items are edited while they may still be
    // hidden, and the last edit has to pick up the values already stored.
    f.Edit({"System clock", "Int. RC (MHz)"}, c.rc);
    f.Edit({"System clock", "Int. Ring (MHz)"}, c.ring);
    f.Edit({"System clock", "Clock source"}, c.source);
    // Compared exactly, since the timer and I2C searches work from this number and a small
    // difference could move them to another divider.
    EXPECT_EQ(f.dev().GetSystemClock(), c.hz);
    EXPECT_EQ(f.Body("void clock_init()"), c.body);
  }
}

TEST(Tavel03, ExternalFrequencyIsLimitedAndNeedsTheOscillatorPins) {
  Tavel f;
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  // 25 MHz is above the range and is cut to 20 MHz, and 0.2 MHz further down is raised to 1 MHz.
  // The item must show the corrected value, not the typed one.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "25");
  EXPECT_EQ(f.t().externalHz, 20000000.0);
  EXPECT_EQ(f.Item({"System clock", "Ext. Freq. (MHz)"})->GetValue(), "20.000000");
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"OSC : Select pin function as Xi", "OSC : Select pin function as Xo"}));
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "0.2");
  EXPECT_EQ(f.t().externalHz, 1000000.0);
  // Text that is not a number leaves the stored value alone, so the 1 MHz from the edit before
  // remains.
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "fast");
  EXPECT_EQ(f.t().externalHz, 1000000.0);
  // Pins 24 and 25 carry Xi and Xo. With both taken, the warnings for the external source
  // disappear.
  f.Select(24, "Xi");
  f.Select(25, "Xo");
  EXPECT_TRUE(f.Warnings().empty());
  // Back on the internal clock the oscillator pins must not be taken.
  f.Edit({"System clock", "Clock source"}, "Int. RC OSC");
  EXPECT_EQ(f.Warnings(),
            (std::vector<std::string>{"OSC : Do not select pin function as Xi", "OSC : Do not select pin function as Xo"}));
}

TEST(Tavel03, StoredClockValuesAreMadeSafe) {
  // A record holds the source, the RC index, the ring index and the external frequency in Hz, in
  // that order. The remaining fields are the values expected after Load.
  struct Case {
    const char* record;
    int source, rc, ring;
    double hz;
    const char* sccr;
  };
  const Case cases[] = {
      // An RC index outside the list becomes the default 2.5 MHz, so the code and the searches
      // use the same clock.
      {"CLK 0 9 0 8000000.0", 0, 3, 0, 8000000.0, "SCCR = 0x48;"},
      {"CLK 5 1 0 8000000.0", 0, 1, 0, 8000000.0, "SCCR = 0x0B;"},
      {"CLK 1 0 7 8000000.0", 1, 0, 0, 8000000.0, "SCCR = 0x12;"},
      {"CLK 2 0 0 99000000.0", 2, 0, 0, 20000000.0, "SCCR = 0x05;"},
      {"CLK 2 0 0 100.0", 2, 0, 0, 1000000.0, "SCCR = 0x05;"},
      {"CLK 2 0 0 nan", 2, 0, 0, 8000000.0, "SCCR = 0x05;"},
      {"clk 0 2", 0, 2, 0, 8000000.0, "SCCR = 0x28;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    Tavel f;
    f.WriteWorkFile(std::string(c.record) + "\n");
    f.Load();
    EXPECT_EQ(f.t().clockSource, c.source);
    EXPECT_EQ(f.t().rcIndex, c.rc);
    EXPECT_EQ(f.t().ringIndex, c.ring);
    EXPECT_EQ(f.t().externalHz, c.hz);
    auto body = f.Body("void clock_init()");
    // Position 1 is right after the leading tab, so this accepts the final assignment and not a
    // "SCCR |=" line or text inside a comment. A line without the statement gives npos, which is
    // not 1 either.
    EXPECT_TRUE(std::any_of(body.begin(), body.end(), [&](const std::string& l) { return l.find(c.sccr) == 1; }));
  }
}

TEST(Tavel03, PortRegistersAndSelections) {
  Tavel f;
  f.Load();
  auto body = f.Body("void port_init()");
  // Every port pin is an output from the library scan; each port writes its debounce register.
  for (int p = 0; p <= 2; ++p) {
    EXPECT_TRUE(Contains(body, Code(Fmt("P%dIO = 0xFF;", p).c_str(), "direction")));
    EXPECT_TRUE(Contains(body, Code(Fmt("P%dDB = 0x00;", p).c_str(), "debounce")));
    EXPECT_TRUE(Contains(body, Code(Fmt("P%d   = 0x00;", p).c_str(), "port initial value")));
  }
  // No pin has an analog function selected yet, so the function register starts at zero.
  EXPECT_TRUE(Contains(body, Code("PSR0 = 0x00;", "P07~00")));
  // Each port pin owns the bit of its digit: P10 as input clears bit 0 of P1IO, 0xFF to 0xFE, and
  // its pull-up sets 0x01. P27 gives 0x80 in the debounce register and P26 gives 0x40 in the open
  // drain register.
  f.Edit({"I/O ports", "P1 :", "#10  : P10/INT0", "Direction"}, "input");
  f.Edit({"I/O ports", "P1 :", "#10  : P10/INT0", "Pullup"}, "Enable");
  f.Edit({"I/O ports", "P2 :", "#25  : P27/Xo", "Debounce"}, "Enable");
  f.Edit({"I/O ports", "P2 :", "#24  : P26/T3o/Xi", "Open drain"}, "Enable");
  // Pins 2 and 8 are P00 and P06, so AN0 and AN6 set bits 0 and 6 of PSR0, which makes 0x41. The
  // other three selections each account for one set bit of PSR1, 0x2A.
  f.Select(2, "AN0");
  f.Select(8, "AN6");
  f.Select(13, "VSENSE");
  f.Select(15, "VCTRL");
  f.Select(18, "AN8");
  body = f.Body("void port_init()");
  const std::vector<std::string> expectedTail = {
      Code("P1IO = 0xFE;", "direction"),    Code("P1PU = 0x01;", "pullup"),
      Code("P1OD = 0x00;", "open drain"),   Code("P1DB = 0x00;", "debounce"),
      Code("P1   = 0x00;", "port initial value"), "",
      Code("P2IO = 0xFF;", "direction"),    Code("P2PU = 0x00;", "pullup"),
      Code("P2OD = 0x40;", "open drain"),   Code("P2DB = 0x80;", "debounce"),
      Code("P2   = 0x00;", "port initial value"), "",
      Note("Set port functions"),           Code("PSR0 = 0x41;", "P07~00"),
      Code("PSR1 = 0x2A;", "P22~20, P15~13")};
  // Stops the test if the body is too short, since the subtraction below would otherwise step
  // before its first line.
  ASSERT_GE(body.size(), expectedTail.size());
  // Compares the end of the body, which covers ports 1 and 2 and the function registers in order;
  // port 0 was not edited apart from its pin functions.
  EXPECT_EQ(std::vector<std::string>(body.end() - static_cast<long>(expectedTail.size()), body.end()), expectedTail);
}

// ---- A/D converter and external interrupts -----------------------------------------------

TEST(Tavel03, AdcCode) {
  Tavel f;
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  // With the converter in use and everything else at default, both setting registers are zero and
  // no interrupt line follows.
  EXPECT_EQ(f.Body("void ADC_init()"),
            (std::vector<std::string>{Note("initialize A/D convertor"), Code("ADCM = 0x00;", "setting"),
                                      Code("ADCM2 = 0x00;", "trigger source, alignment, frequency")}));
  EXPECT_EQ(f.Body("void ADC_start(unsigned char ch)"),
            (std::vector<std::string>{Note("start A/D convertor"),
                                      Code("ADCM = (ADCM & 0xf0) | (ch & 0xf);", "select channel"),
                                      Code("ADCM |= 0x40;", "start ADC")}));
  // The read function waits for bit 0x10, joins the two result bytes and shifts by four because
  // the default alignment puts the 12-bit value at the top of the 16-bit word: a raw 0xABC0
  // becomes 0x0ABC. It clears 0x40, the bit that ADC_start sets, so a new start is needed for each
  // reading.
  EXPECT_EQ(f.Body("unsigned int ADC_read()"),
            (std::vector<std::string>{Note("read A/D convertor"), Plain("unsigned int adcVal;"), Plain(""),
                                      Code("while(!(ADCM & 0x10));", "wait ADC busy"),
                                      Code("adcVal = (ADCRH << 8) | ADCRL;", "read ADC"),
                                      Code("adcVal >>= 4;", "data alignment"), Code("ADCM &= ~0x40;", "stop ADC"),
                                      Plain("return\tadcVal;")}));
  // ADC_start takes a channel number, so main must not contain a call without one.
  EXPECT_FALSE(Contains(f.Body("void main()", SECTION_MAIN), Code("ADC_start();", "start A/D convertor")));

  f.Edit({"A/D convertor", "External trigger"}, "Timer0 interrupt");
  f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/64");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Select(17, "AVref");
  auto init = f.Body("void ADC_init()");
  EXPECT_TRUE(Contains(init, Code("ADCM = 0x20;", "setting")));
  // Timer0 as trigger contributes 0xB0, the value the trigger test expects on its own. The
  // remaining 0x07 comes from the alignment and sampling choices together.
  EXPECT_TRUE(Contains(init, Code("ADCM2 = 0xB7;", "trigger source, alignment, frequency")));
  EXPECT_TRUE(Contains(init, Code("IE1 |= 0x20;", "enable ADC interrupt")));
  // With the value already aligned to the low end, a shift would throw away its last four bits, so
  // the line must be gone.
  EXPECT_FALSE(Contains(f.Body("unsigned int ADC_read()"), Code("adcVal >>= 4;", "data alignment")));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_ADC() interrupt 11"));
}

TEST(Tavel03, AdcTriggerCodes) {
  const std::pair<const char*, const char*> cases[] = {
      {"Not use", "ADCM2 = 0x00;"}, {"Ext. INT0", "ADCM2 = 0x80;"},
      {"Timer0 interrupt", "ADCM2 = 0xB0;"}, {"Timer1 interrupt", "ADCM2 = 0xC0;"}};
  Tavel f;
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  // The triggers are switched on one device, so a code left over from the previous choice, such as
  // 0x80 mixed into 0xB0, would also be noticed on the way to the next.
  for (auto [trigger, line] : cases) {
    f.Edit({"A/D convertor", "External trigger"}, trigger);
    EXPECT_TRUE(Contains(f.Body("void ADC_init()"), Code(line, "trigger source, alignment, frequency"))) << trigger;
  }
}

// The two fields are corrected differently. A trigger outside the list, 7 or -1, becomes 0, while
// a sampling value of 6 becomes 2, the result of keeping its low two bits: 6 & 3 = 2.
TEST(Tavel03, StoredAdcTriggerAndSamplingAreMadeSafe) {
  struct Case {
    const char* record;
    int trigger, sampling;
  };
  for (const Case& c : {Case{"ADC 1 0 0 7 0", 0, 0}, Case{"ADC 1 0 0 -1 6", 0, 2}, Case{"ADC 1 0 0 3 3", 3, 3}}) {
    SCOPED_TRACE(c.record);
    Tavel f;
    f.WriteWorkFile(std::string(c.record) + "\n");
    f.Load();
    EXPECT_TRUE(f.t().adcUse);
    EXPECT_EQ(f.t().adcTrigger, c.trigger);
    EXPECT_EQ(f.t().adcSampling, c.sampling);
    // The grid has to show the corrected trigger as well, or the next value read from the item
    // could disagree with the device.
    EXPECT_EQ(CDev_Parent::GetComboIndex(f.Item({"A/D convertor", "External trigger"})), c.trigger);
  }
}

TEST(Tavel03, ExternalInterrupts) {
  Tavel f;
  f.Load();
  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Interrupt"}, "Enable");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "edge BOTH");
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Use");
  // Pin 12 is given its INT2 function while pin 10 is left alone, which is why just INT0 is
  // reported in the warnings below.
  f.Select(12, "INT2");
  // In XINT_EDGE the high nibble holds one bit per interrupt for the default edge and the low
  // nibble one bit for the falling edge. INT0 at default gives 0x10 and INT2 on both edges gives
  // 0x40 | 0x04, together 0x54. XINT_EN has bits 0 and 2 set. INT0 is in use without its
  // interrupt, so it gets no enable statement.
  EXPECT_EQ(f.Body("void ExINT_init()"),
            (std::vector<std::string>{Note("initialize external interrupt"), Code("XINT_EDGE = 0x54;", "detection"),
                                      Code("XINT_EN = 0x05;", "enable"), Code("IE |= 0x20;", "INT. 2")}));
  EXPECT_EQ(f.Body("void INT_Ext2() interrupt 5", SECTION_INTERRUPTS),
            (std::vector<std::string>{Note("External interrupt 2"), "\t// TODO: add your code here"}));
  EXPECT_EQ(f.Warnings(), (std::vector<std::string>{"Ext. interrupt : Select pin function as INT0"}));

  // Falling edge and every enable statement.
  for (int n : {0, 1, 3}) {
    f.Edit({"Ext. interrupt", Fmt("INT%d", n), "Use or not"}, "Use");
    f.Edit({"Ext. interrupt", Fmt("INT%d", n), "Interrupt"}, "Enable");
  }
  f.Edit({"Ext. interrupt", "INT1", "Detection"}, "edge FALLING");
  auto body = f.Body("void ExINT_init()");
  // INT3 adds 0x80, and INT1 on the falling edge adds 0x02 with nothing in the high nibble: 0x54 |
  // 0x80 | 0x02 = 0xD6.
  EXPECT_TRUE(Contains(body, Code("XINT_EDGE = 0xD6;", "detection")));
  EXPECT_TRUE(Contains(body, Code("XINT_EN = 0x0F;", "enable")));
  // The enable statements close the body in order of INT number, although they go to three
  // different registers.
  const std::vector<std::string> enables(body.end() - 4, body.end());
  EXPECT_EQ(enables, (std::vector<std::string>{Code("IE2 |= 0x10;", "INT. 0"), Code("IE2 |= 0x20;", "INT. 1"),
                                               Code("IE |= 0x20;", "INT. 2"), Code("IE1 |= 0x01;", "INT. 3")}));
}

TEST(Tavel03, NoExternalInterruptInUseWritesNoFunction) {
  Tavel f;
  f.Load();
  // Enabling the interrupt of an input that is not in use must not be enough to produce the
  // function or its call in main.
  f.Edit({"Ext. interrupt", "INT1", "Interrupt"}, "Enable");
  EXPECT_FALSE(sourceSections[SECTION_PERIPHERALS].HasFunction("void ExINT_init()"));
  EXPECT_FALSE(Contains(f.Body("void main()", SECTION_MAIN), Code("ExINT_init();", "initialize external interrupt")));
}

// ---- I2C ---------------------------------------------------------------------------------

TEST(Tavel03, SclSearchTable) {
  // The rows follow two relations: one SCL period is low + high + 4 clocks of fx, and its high
  // part is high + 3 clocks. For the first row 2500000 / 10000 = 250, so the counts add up to 246
  // and split into 123 and 123; the duty is then 126 / 250 = 50.4 %.
  struct Case {
    double fx, freq, duty;
    double achievedFreq;
    int low, high;
    double achievedDuty;
  };
  const Case cases[] = {
      {2500000.0, 10000.0, 50.0, 10000.0, 123, 123, 50.4},
      {10000000.0, 100000.0, 50.0, 100000.0, 48, 48, 51.0},
      {2500000.0, 400000.0, 50.0, 2500000.0 / 6, 1, 1, 400.0 / 6},
      {2500000.0, 1000000.0, 50.0, 625000.0, 0, 0, 75.0},             // above fx/4
      {2500000.0, 1.0, 50.0, 2500000.0 / 514, 255, 255, 25800.0 / 514},  // below fx/514
      {2500000.0, 562500.0, 50.0, 500000.0, 0, 1, 80.0},              // tie between n 4 and 5: 5 wins
      {2500000.0, 4863.0, 100.0, 2500000.0 / 514, 255, 255, 25800.0 / 514},  // high count cut to 255
      {2500000.0, 4863.0, 0.0, 2500000.0 / 514, 255, 255, 25800.0 / 514},    // low count cut to 255
      {2500000.0, 10000.0, 20.0, 10000.0, 197, 49, 20.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("%f %f %f", c.fx, c.freq, c.duty));
    CDev_Tavel03 d;
    d.InitDefaults();
    d.i2c.sclHz = c.freq;
    d.i2c.highDuty = c.duty;
    // The search replaces the requested frequency and duty with the achieved ones, which is why
    // the checks read the same fields that were set above.
    d.BestFitScl(c.fx);
    EXPECT_DOUBLE_EQ(d.i2c.sclHz, c.achievedFreq);
    EXPECT_EQ(d.i2c.lowCount, c.low);
    // For a duty of 20 % the high count is 246 * 0.2 = 49.2, rounded to 49, and the low count
    // takes the remaining 197. With both counts at their top of 255 the period is 514 clocks,
    // which is the lowest frequency the search can reach.
    EXPECT_EQ(d.i2c.highCount, c.high);
    EXPECT_DOUBLE_EQ(d.i2c.highDuty, c.achievedDuty);
  }
}

TEST(Tavel03, SclDutyDoesNotDriftOverRefreshes) {
  Tavel f;
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  const std::vector<std::string> expected = {
      Note("initialize I2C interface"), Note("Master : Frequency(Hz) = 10000.000000"),
      Note("High duty = 50.400000(%)"), Code("I2CSCLLR = 0x7B;", "low count"),
      Code("I2CSCLHR = 0x7B;", "high count"), Code("I2CMR = 0x4C;", "setting")};
  EXPECT_EQ(f.Body("void I2C_init()"), expected);
  // Guards against feeding the achieved duty back into the rounding. From 50.4 %, 246 * 0.504 =
  // 123.98 would give a high count of 124, then 50.8 % would give 125, and the duty would climb
  // with each refresh.
  for (int i = 0; i < 40; ++i) f.Refresh();
  EXPECT_EQ(f.Body("void I2C_init()"), expected);
  EXPECT_EQ(f.Item({"I2C interface", "SCLK High duty (%)"})->GetValue(), "50.400000");

  // A typed duty goes through the rounding, then stays where it landed.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "50.4");
  // A value typed by the user is a new request, so here the rounding to 124 is wanted. The duty
  // shown becomes (124 + 3) / 250 = 50.8 %, and the refreshes that follow must leave it there.
  EXPECT_EQ(f.t().i2c.highCount, 124);
  EXPECT_EQ(f.t().i2c.lowCount, 122);
  EXPECT_EQ(f.Item({"I2C interface", "SCLK High duty (%)"})->GetValue(), "50.800000");
  for (int i = 0; i < 5; ++i) f.Refresh();
  EXPECT_EQ(f.t().i2c.highCount, 124);

  // Saved and reopened, the duty maps back to the same counts.
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "400000");
  const std::string saved = f.SavedText();
  const std::string code = f.AllText();
  Tavel g;
  g.WriteWorkFile(saved);
  g.Load();
  EXPECT_EQ(g.t().i2c.lowCount, 1);
  EXPECT_EQ(g.t().i2c.highCount, 1);
  EXPECT_EQ(g.SavedText(), saved);
  EXPECT_EQ(g.AllText(), code);
}

TEST(Tavel03, I2cItemsAndModes) {
  Tavel f;
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Address (even only)"}, "0x51");
  // The lowest bit of the address is dropped, 0x51 to 0x50, and the item shows the corrected
  // value.
  EXPECT_EQ(f.t().i2c.address, 0x50);
  EXPECT_EQ(f.Item({"I2C interface", "Address (even only)"})->GetValue(), "0x50");
  f.Edit({"I2C interface", "Address (even only)"}, "zz");
  EXPECT_EQ(f.t().i2c.address, 0x50);
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  // The setting register differs by 0x04 between the modes and by 0x10 for the interrupt: 0x58
  // here for slave with interrupt, 0x5C for master with interrupt, and 0x4C for master without it
  // in the duty test.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (std::vector<std::string>{Note("initialize I2C interface"), Note("Slave"),
                                      Code("I2CSAR = 0x50;", "I2C address"), Code("I2CMR = 0x58;", "setting"),
                                      Code("IE2 |= 0x04;", "Enable I2C interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_I2C() interrupt 14"));
  EXPECT_TRUE(f.Item({"I2C interface", "Address (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());
  EXPECT_TRUE(Contains(f.Body("void I2C_init()"), Code("I2CMR = 0x5C;", "setting")));
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "150");
  // 150 % counts as the full duty, so the whole sum goes to the high count and nothing is left for
  // the low one.
  EXPECT_EQ(f.t().i2c.lowCount, 0);
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "abc");
  EXPECT_EQ(f.t().i2c.sclHz, 10000.0);
}

TEST(Tavel03, StoredI2cValuesAreMadeSafe) {
  Tavel f;
  f.WriteWorkFile("I2C 1 0 1 255 150.0 10000.0\n");
  f.Load();
  // The stored address 255 loses its lowest bit, and the duty of 150 % gives the high count the
  // full 246 clocks that 10 kHz leaves at 2.5 MHz. Values from a work file thus obey the same
  // limits as typed ones.
  EXPECT_EQ(f.t().i2c.address, 0xFE);
  EXPECT_EQ(f.t().i2c.highCount, 246);
  EXPECT_EQ(f.t().i2c.lowCount, 0);
}

// ---- Timers ------------------------------------------------------------------------------

struct TimerFit {
  int k;
  int count;
  double periodMs;
};

// The search written out as a full sweep of every prescaler and count.
TimerFit BruteTimer(double periodMs, double fx, long long limit) {
  // Clamping first keeps the target between the shortest and the longest period the hardware
  // settings can give, so a request of zero or a huge one still lands on a valid pair.
  double t = ClampReal(periodMs / 1000.0, 4.0 / fx, (limit + 1.0) * 32768.0 / fx);
  double best = t;
  int bk = 0;
  long long bn = 4;
  for (int k = 0; k <= 15; ++k) {
    const double prescaler = static_cast<double>(1 << k);
    for (long long n = 4; n <= limit + 1; ++n) {
      double e = std::fabs(t - prescaler * n / fx);
      // Less-or-equal makes a later candidate win a tie, so the larger prescaler is preferred, and
      // within one prescaler the larger count. Changing it to a strict comparison would alter the
      // expected results in the table.
      if (e <= best) {
        best = e;
        bk = k;
        bn = n;
      }
    }
  }
  // The register holds one less than the number of ticks, while the period is worked out from the
  // ticks themselves.
  return {bk, static_cast<int>(bn - 1), static_cast<double>(1 << bk) * bn / fx * 1000.0};
}

TEST(Tavel03, TimerSearchTable) {
  // For timer 1 at 1 ms the target is 2500 ticks. 16 * 156, 32 * 78 and 64 * 39 all give 2496, so
  // the last one wins with k = 6 and count 38, and the achieved period is 0.9984 ms. Timer 0 has
  // the wider count and reaches 2500 exactly with 4 * 625.
  struct Case {
    int timer;
    double fx, periodMs;
    int k, count;
    double achievedMs;
  };
  const Case cases[] = {
      {0, 2500000.0, 1.0, 2, 624, 1.0},
      {1, 2500000.0, 1.0, 6, 38, 0.9984},            // three equal candidates: the last wins
      {0, 2500000.0, 5000.0, 10, 12206, 4999.9872},
      {0, 2500000.0, 1e-8, 0, 3, 0.0016},            // lower bound: 4 ticks of fx
      {1, 2500000.0, 1e-8, 0, 3, 0.0016},
      {0, 2500000.0, 1e9, 15, 65535, 858993.4592},   // upper bound: (L+1) * 32768 / fx
      {3, 2500000.0, 1e9, 15, 255, 3355.4432},
      {0, 20000000.0, 1e9, 15, 65535, 107374.1824},  // bound beyond a 32-bit int product
      {2, 10000000.0, 0.1, 3, 124, 0.1},            // k 2 and 3 tie
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("T%d %f %f", c.timer, c.fx, c.periodMs));
    CDev_Tavel03 d;
    d.InitDefaults();
    d.timers[c.timer].periodMs = c.periodMs;
    d.BestFitTimer(c.timer, c.fx);
    EXPECT_EQ(d.timers[c.timer].prescalerIndex, c.k);
    EXPECT_EQ(d.timers[c.timer].count, c.count);
    EXPECT_NEAR(d.timers[c.timer].periodMs, c.achievedMs, 1e-9 * c.achievedMs);
    // The reference sweep is checked against the same rows, so the table, the device and the sweep
    // have to agree before the wider comparison below relies on the sweep.
    TimerFit b = BruteTimer(c.periodMs, c.fx, c.timer == 0 ? 65535 : 255);
    EXPECT_EQ(b.k, c.k);
    EXPECT_EQ(b.count, c.count);
  }
}

TEST(Tavel03, TimerSearchMatchesTheFullSweep) {
  // Includes clocks that do not divide evenly, where rounding in floating point decides between
  // candidates that are nearly equal.
  const double clocks[] = {2500000.0, 6660000.0, 125000.0, 20000000.0, 1234567.0};
  for (double fx : clocks) {
    std::vector<double> periods;
    // A geometric series covers the range from far below the shortest period to beyond the longest
    // one of most clocks with a few dozen values.
    for (double p = 1e-4; p < 2e6; p *= 1.9) periods.push_back(p);
    // Achievable values and the midpoints between neighbours, where ties live.
    for (int k : {0, 3, 7, 15})
      for (long long n : {4LL, 5LL, 255LL, 256LL, 1000LL, 65535LL, 65536LL}) {
        double v = static_cast<double>(1 << k) * n / fx * 1000.0;
        periods.push_back(v);
        periods.push_back(v + static_cast<double>(1 << k) * 0.5 / fx * 1000.0);
      }
    for (double p : periods) {
      for (int timer : {0, 1}) {
        CDev_Tavel03 d;
        d.InitDefaults();
        d.timers[timer].periodMs = p;
        d.BestFitTimer(timer, fx);
        TimerFit b = BruteTimer(p, fx, timer == 0 ? 65535 : 255);
        // Fatal checks end the test at the first mismatch. One sweep for timer 0 tries 16 * 65533
        // candidates, over a million, so there is no use in going on after a failure.
        ASSERT_EQ(d.timers[timer].prescalerIndex, b.k) << fx << " " << p << " T" << timer;
        ASSERT_EQ(d.timers[timer].count, b.count) << fx << " " << p << " T" << timer;
        // Exact equality asks for the period to be worked out in the same order of floating-point
        // operations as in BruteTimer; a mathematically equal formula may differ in the last bit.
        ASSERT_EQ(d.timers[timer].periodMs, b.periodMs);
      }
    }
  }
}

TEST(Tavel03, TimerCodeAndItems) {
  Tavel f;
  f.Load();
  f.Edit({"Timer", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer", "Timer1", "Interrupt"}, "Enable");
  // The prescaler exponent goes to the high nibble of the mode register, so k = 2 gives 0x20. The
  // count 624 is 0x270 and is split into 0x02 and 0x70. The counter is started last, after the
  // period has been written.
  EXPECT_EQ(f.Body("void Timer0_init()"),
            (std::vector<std::string>{Note("initialize Timer0"), Code("T0MR = 0x20;", "set timer"),
                                      Code("T0RH = 0x02;", "period count High"),
                                      Code("T0RL = 0x70;", "period count Low"),
                                      Code("T0MR |= 0x01;", "enable & clear counter")}));
  // An 8-bit timer has one period register: 38 is 0x26, with k = 6 giving 0x60. The interrupt is
  // enabled before the timer is started.
  EXPECT_EQ(f.Body("void Timer1_init()"),
            (std::vector<std::string>{Note("initialize Timer1"), Code("T1MR = 0x60;", "set timer"),
                                      Code("T1R = 0x26;", "period count Low"),
                                      Code("IE1 |= 0x04;", "Enable Timer interrupt"),
                                      Code("T1MR |= 0x01;", "enable & clear counter")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_Timer1() interrupt 8"));
  EXPECT_EQ(f.Item({"Timer", "Timer0", "Period (ms)"})->GetValue(), "1.000000");
  EXPECT_EQ(f.Item({"Timer", "Timer1", "Period (ms)"})->GetValue(), "0.998400");
  // The frequency shown belongs to the achieved period, 1000 / 0.9984, not to the requested 1 ms.
  EXPECT_EQ(f.Item({"Timer", "Timer1", "Frequency (Hz)"})->GetValue(), "1001.602564");

  // Zero is raised to four ticks, 4 / 2.5 MHz = 0.0016 ms. Entering a frequency of 1000 Hz then
  // sets the period to 1 ms, since both items describe one stored value, and the text "soon"
  // leaves it unchanged.
  f.Edit({"Timer", "Timer0", "Period (ms)"}, "0");
  EXPECT_EQ(f.Item({"Timer", "Timer0", "Period (ms)"})->GetValue(), "0.001600");
  f.Edit({"Timer", "Timer0", "Frequency (Hz)"}, "1000");
  EXPECT_EQ(f.Item({"Timer", "Timer0", "Period (ms)"})->GetValue(), "1.000000");
  f.Edit({"Timer", "Timer0", "Period (ms)"}, "soon");
  EXPECT_EQ(f.Item({"Timer", "Timer0", "Period (ms)"})->GetValue(), "1.000000");

  f.Edit({"Timer", "Timer3", "Use or not"}, "Use");
  f.Edit({"Timer", "Timer3", "Interrupt"}, "Enable");
  EXPECT_TRUE(Contains(f.Body("void Timer3_init()"), Code("IE1 |= 0x10;", "Enable Timer interrupt")));
  f.Edit({"Timer", "Timer2", "Use or not"}, "Use");
  EXPECT_TRUE(Contains(f.Body("void Timer2_init()"), Code("T2MR = 0x60;", "set timer")));
  // Giving pin 23 its timer output function adds 0x08 to the mode register, so a pin edit has to
  // reach the timer code too.
  f.Select(23, "T2o");
  EXPECT_TRUE(Contains(f.Body("void Timer2_init()"), Code("T2MR = 0x68;", "set timer")));
}

// ---- Watchdog and watch timer -------------------------------------------------------------

TEST(Tavel03, WatchdogSearchTable) {
  // The period is 2^(k + 1) * (count + 1) / fx. For 100 ms at 2.5 MHz the target is 250000 ticks;
  // 4096 * 61 = 249856 gives k = 11, count 60 and 99.9424 ms. As with the timers, the last of
  // equal candidates is taken.
  struct Case {
    double fx, periodMs;
    int k, count;
    double achievedMs;
  };
  const Case cases[] = {
      {2500000.0, 0.0, 0, 0, 0.0008},          // lower bound 2 / fx
      {2500000.0, 100.0, 11, 60, 99.9424},     // k 9, 10 and 11 tie: the last wins
      {2500000.0, 100000.0, 15, 255, 6710.8864},  // upper bound 2^24 / fx
      {10000000.0, 1.0, 7, 38, 0.9984},        // k 5, 6 and 7 tie
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("%f %f", c.fx, c.periodMs));
    CDev_Tavel03 d;
    d.InitDefaults();
    d.wdtPeriodMs = c.periodMs;
    d.BestFitWdt(c.fx);
    EXPECT_EQ(d.wdtPrescalerIndex, c.k);
    EXPECT_EQ(d.wdtCount, c.count);
    EXPECT_NEAR(d.wdtPeriodMs, c.achievedMs, 1e-9 * c.achievedMs);
  }
}

TEST(Tavel03, WatchdogCode) {
  Tavel f;
  f.Load();
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // The default period is the shortest possible, two clocks of fx, so the count and the prescaler
  // bits are both zero.
  EXPECT_EQ(f.Body("void WDT_init()"),
            (std::vector<std::string>{Note("initialize Watch-dog timer"), Note("period = 0.000800mS"),
                                      Code("WDTR = 0x00;", "period"), Code("WDTMR = 0x05;", "setting"),
                                      Code("IE2 |= 0x08;", "Enable WDT interrupt")}));
  EXPECT_EQ(f.Body("void WDT_clear()"), (std::vector<std::string>{Code("WDTMR |= 0x04;", "Clear Watch-dog timer")}));
  // The clear function is written for the user to call; main must not call it by itself.
  EXPECT_FALSE(Contains(f.Body("void main()", SECTION_MAIN), Code("WDT_clear();", "Clear Watch-dog timer")));
  f.Edit({"Watch-dog timer", "Period (ms)"}, "100");
  // The count of 60 appears as 0x3C, and k = 11 as the high nibble of 0xB5.
  EXPECT_EQ(f.Body("void WDT_init()")[1], Note("period = 99.942400mS"));
  EXPECT_EQ(f.Body("void WDT_init()")[2], Code("WDTR = 0x3C;", "period"));
  EXPECT_EQ(f.Body("void WDT_init()")[3], Code("WDTMR = 0xB5;", "setting"));
  f.Edit({"Watch-dog timer", "Action"}, "Reset");
  // Reset sets bit 0x02, and as the setting is now the last line, the interrupt enable statement
  // has been dropped.
  EXPECT_EQ(f.Body("void WDT_init()").back(), Code("WDTMR = 0xB7;", "setting"));
  EXPECT_EQ(f.Item({"Watch-dog timer", "Period (ms)"})->GetValue(), "99.942400");
}

TEST(Tavel03, WatchTimerSearchAndCode) {
  struct Case {
    double periodMs;
    int count;
    double achievedMs;
  };
  for (const Case& c : {Case{0.0, 1, 51.2}, Case{500.0, 19, 512.0}, Case{10000.0, 255, 6553.6}, Case{38.4, 1, 51.2}}) {
    CDev_Tavel03 d;
    d.InitDefaults();
    d.wtPeriodMs = c.periodMs;
    // The search takes no clock, unlike the others. The period is (count + 1) * 25.6 ms: 500 /
    // 25.6 = 19.5 is rounded to 20 steps, so the count is 19 and the period 512 ms. The count
    // stays between 1 and 255, which is why 0 gives 51.2 ms.
    d.BestFitWt();
    EXPECT_EQ(d.wtCount, c.count) << c.periodMs;
    EXPECT_NEAR(d.wtPeriodMs, c.achievedMs, 1e-9) << c.periodMs;
  }
  Tavel f;
  // The lower-case record name has to be accepted, and the stored 500 ms goes through the same
  // search during Load.
  f.WriteWorkFile("wt 1 1 500.000000\n");
  f.Load();
  EXPECT_EQ(f.Body("void WT_init()"),
            (std::vector<std::string>{Note("initialize Watch timer"), Note("period = 512.000000mS"),
                                      Code("WTMR = 0x01;", "enable WT"), Code("WTR = 0x13;", "set duty"),
                                      Code("IE2 |= 0x02;", "Enable WT interrupt")}));
  EXPECT_TRUE(sourceSections[SECTION_INTERRUPTS].HasFunction("void INT_WT() interrupt 13"));
}

// ---- Records, refresh and round trip -----------------------------------------------------

TEST(Tavel03, SavedRecordsAfterDefaults) {
  Tavel f;
  f.Load();
  const std::string saved = f.SavedText();
  // The clock record stands right before the first port record, and the remaining device records
  // come after the ports.
  EXPECT_NE(saved.find("\nCLK 0 3 0 8000000.000000\nPORT001 "), std::string::npos);
  // The periods and the duty are saved as achieved values, not as the defaults that were asked
  // for: 0.9984 ms for the 8-bit timers and 50.4 % for the duty. They are written even though
  // nothing is in use.
  const std::string own =
      "ADC 0 0 0 0 0\n"
      "EXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\nEXTINT3 0 0 0\n"
      "I2C 0 0 0 0 50.400000 10000.000000\n"
      "TMR0 0 0 1.000000\nTMR1 0 0 0.998400\nTMR2 0 0 0.998400\nTMR3 0 0 0.998400\n"
      "WDT 0 0 0.000800\n"
      "WT 0 0 51.200000\n";
  ASSERT_GE(saved.size(), own.size());
  EXPECT_EQ(saved.substr(saved.size() - own.size()), own);
  // The last port record has to start before the device's own block.
  EXPECT_LT(saved.find("PORT028 "), saved.size() - own.size());
}

TEST(Tavel03, ConfiguredProjectRoundTrips) {
  Tavel f(1);
  f.Load();
  f.Edit({"System clock", "Clock source"}, "External");
  f.Edit({"System clock", "Ext. Freq. (MHz)"}, "12.5");
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Sampling Freq."}, "fx/32");
  f.Edit({"Ext. interrupt", "INT3", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT3", "Detection"}, "edge FALLING");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "33.3");
  f.Edit({"Timer", "Timer0", "Use or not"}, "Use");
  f.Edit({"Timer", "Timer0", "Period (ms)"}, "3.3");
  // Timer2 is left unused on purpose of the comparison: its period must still survive saving and
  // loading.
  f.Edit({"Timer", "Timer2", "Period (ms)"}, "0.07");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"Watch-dog timer", "Period (ms)"}, "7.7");
  f.Edit({"Watch timer", "Use or not"}, "Use");
  f.Edit({"Watch timer", "Period (ms)"}, "300");
  f.Select(24, "Xi");
  const std::string saved = f.SavedText();
  const std::string code = f.AllText();
  // Refreshing first shows that the state is already settled; otherwise a difference after
  // reloading could come from the refresh and not from the file.
  f.Refresh();
  EXPECT_EQ(f.AllText(), code);
  EXPECT_EQ(f.SavedText(), saved);

  Tavel g(1);
  // A second device of the same variant starts from defaults, so whatever matches below must have
  // come through the saved text.
  g.WriteWorkFile(saved);
  g.Load();
  EXPECT_EQ(g.SavedText(), saved);
  EXPECT_EQ(g.AllText(), code);
}

TEST(Tavel03, ShortAndRepeatedRecordLines) {
  Tavel f;
  f.WriteWorkFile(
      "TMR2 1\nTMR2 1 1\nTMR7 1 1 5.0\nEXTINT1 1\nEXTINT9 1 1 1\nEXTINT2 1 1 7\nWDT 1\nI2C 1 1\nI2C 0 1 1 16\n");
  f.Load();
  EXPECT_TRUE(f.t().timers[2].use);
  EXPECT_TRUE(f.t().timers[2].interrupt);
  // The period is missing from both lines, so the default 1 ms is used and rounded to 0.9984 ms
  // like any other.
  EXPECT_EQ(f.t().timers[2].periodMs, 0.9984);
  EXPECT_TRUE(f.t().extInt[1].use);
  EXPECT_FALSE(f.t().extInt[1].interrupt);
  // A stored detection of 7 is not in the list and becomes 0.
  EXPECT_EQ(f.t().extInt[2].detection, 0);
  EXPECT_TRUE(f.t().wdtUse);
  EXPECT_FALSE(f.t().wdtReset);
  // The last I2C line wins, field by field; its duty is absent so the default is rounded.
  EXPECT_FALSE(f.t().i2c.use);
  EXPECT_TRUE(f.t().i2c.master);
  EXPECT_EQ(f.t().i2c.address, 16);
  EXPECT_EQ(f.t().i2c.highCount, 123);
}

TEST(Tavel03, RefreshTwiceGivesIdenticalSections) {
  Tavel f(1);
  f.Load();
  const std::string first = f.AllText();
  // Without this check two empty results would pass the comparison as equal.
  EXPECT_FALSE(first.empty());
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  // An update of the item values with no particular property, placed between two refreshes, must
  // not change the generated text either.
  f.dev().UpdatePropertyValues(nullptr);
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
}

// ---- The generated sources compile ------------------------------------------------------

TEST(Tavel03, DefaultsAndTestedConfigurationsCompile) {
  for (int variant : {0, 1}) {
    const char* header = variant ? "Tavel04.h" : "Tavel03.h";
    SCOPED_TRACE(header);
    Tavel f(variant);
    f.Load();
    ExpectCurrentDeviceCompiles(header);
    // A skip raised inside the helper returns from the helper alone, so the test has to look for
    // it and leave; the further configurations could not be compiled either.
    if (::testing::Test::IsSkipped()) return;
    // The parts differ only in a comment block; the configurations run on the larger one.
    if (variant == 0) continue;

    // Everything in use with every interrupt, on each clock source and in both I2C modes.
    f.Edit({"A/D convertor", "Use or not"}, "Use");
    f.Edit({"A/D convertor", "Interrupt"}, "Enable");
    f.Edit({"A/D convertor", "External trigger"}, "Timer0 interrupt");
    // The external interrupts and the timers both number from 0 to 3, so one loop turns on both
    // sets.
    for (int n = 0; n < 4; ++n) {
      f.Edit({"Ext. interrupt", Fmt("INT%d", n), "Use or not"}, "Use");
      f.Edit({"Ext. interrupt", Fmt("INT%d", n), "Interrupt"}, "Enable");
      f.Edit({"Timer", Fmt("Timer%d", n), "Use or not"}, "Use");
      f.Edit({"Timer", Fmt("Timer%d", n), "Interrupt"}, "Enable");
    }
    f.Edit({"I2C interface", "Use or not"}, "Use");
    f.Edit({"I2C interface", "Interrupt"}, "Enable");
    f.Edit({"Watch-dog timer", "Use or not"}, "Use");
    f.Edit({"Watch timer", "Use or not"}, "Use");
    f.Edit({"Watch timer", "Interrupt"}, "Enable");
    // Selects the reference pin function, so the code for it is part of what gets compiled.
    f.Select(17, "AVref");
    ExpectCurrentDeviceCompiles(header);

    // These edits build on the configuration above, so the interrupts stay enabled while the mode,
    // the watch-dog action and the clock change. The ring source brings in the delay variable and
    // the wait loop, which the internal RC code lacks.
    f.Edit({"I2C interface", "Mode"}, "Master");
    f.Edit({"Watch-dog timer", "Action"}, "Reset");
    f.Edit({"System clock", "Clock source"}, "Int. Ring OSC");
    ExpectCurrentDeviceCompiles(header);
    f.Edit({"System clock", "Clock source"}, "External");
    // The last build covers the read function without its shift, together with the external clock
    // code.
    f.Edit({"A/D convertor", "Data align (12bit)"}, "0x0NNN");
    ExpectCurrentDeviceCompiles(header);
  }
}

}  // namespace
