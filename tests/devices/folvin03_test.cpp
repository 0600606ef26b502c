/*
 * Checks the CDev_Folvin03 device model from its stored settings through to the C source generated
 * for them. Most tests build a fresh fixture, choose pin functions, load the project, change
 * settings through the property grid as a user would, and then compare device fields, saved
 * records, warnings or generated routine bodies. Pin functions are selected before the load, so
 * that the code generated afterwards already reflects them. Expected source lines are compared as
 * exact text, tabs and trailing remarks included. The I2C clock search is also tested on its own,
 * without a device.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/folvin1/Folvin03.h"
#include "platform/Text.h"
#include "tests/devices/Folvin03Pins.h"
#include "tests/support/DeviceFixture.h"

namespace {

// The statement is left-aligned and padded to 16 columns, so a short one such as "SCCR = 0x00;"
// gets four spaces before the tab. Any change to the generator's column layout has to be repeated
// here, or nearly all generated-code tests fail.
std::string L(const char* stmt, const char* comment) { return Fmt("\t%-16s\t// %s", stmt, comment); }
std::string C(const char* comment) { return Fmt("\t// %s", comment); }
using V = std::vector<std::string>;

// GoogleTest builds a new object of this class for each TEST_F, so settings made in one test do
// not reach the next through the device.
class Folvin03Test : public ::testing::Test {
 protected:
  Folvin03Test() : f(std::make_unique<CDev_Folvin03>(), "Folvin03", "SOP", Folvin03TestPins()) {}
  // The cast holds because the constructor hands the fixture a CDev_Folvin03; the fixture keeps
  // the device and this only lends a reference.
  CDev_Folvin03& dev() { return static_cast<CDev_Folvin03&>(f.dev()); }
  // The temporary stream is closed at the end of the statement, so the text is on disk before a
  // following LoadProject reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  // Sets the function index directly on the pin, without going through the grid, so nothing is
  // regenerated until a later load or edit. A failed ASSERT_GE leaves only this helper; the
  // calling test goes on.
  void Select(const char* name) {
    int pin = dev().FindPinByName(name);
    ASSERT_GE(pin, 1) << name;
    // Walks the pin's function names until one equals the wanted name. There is no upper bound:
    // the loop relies on FindPinByName having returned a pin that really offers this name.
    int k = 0;
    while (dev().GetPinFunctionName(NameIndex(k), pin) != name) ++k;
    dev().GetPin(pin)->selectedFunction = k;
  }
  // Looks for the whole line, so a right value with a different remark or padding counts as
  // absent.
  bool HasLine(const std::string& header, const std::string& line) {
    for (const auto& l : f.Body(header))
      if (l == line) return true;
    return false;
  }
  // Reads the interrupt section directly. The header includes the interrupt number, so a routine
  // generated under the wrong vector is not found.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Lists the sub-items in grid order, so comparing the result checks both which items exist and
// their sequence.
std::vector<std::string> Names(const CGridProperty* g) {
  std::vector<std::string> v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Folvin03Test, NewObjectDefaultsAndSavedRecords) {
  // Vectors are numbered 0 to 16; the highest one used in these tests is INT_BOD at 16.
  EXPECT_EQ(dev().vectors.size(), 17u);
  EXPECT_DOUBLE_EQ(dev().GetSystemClock(), 16000000.0);
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("CLK 0 3 8000000.000000\n"), std::string::npos) << saved;
  // The device's own records are expected as the tail of the saved text, in exactly this order,
  // after the records common to the project such as CLK.
  std::string device =
      "ADC 0 0 0 0 0\nBIT 0 0 0 15\nBod 0 0 0 0 0\nEXTINT0 0 0 0\nEXTINT1 0 0 0\nEXTINT2 0 0 0\n"
      "I2C 0 0 0 0 0 50.000000 10000.000000\n";
  for (int n = 0; n < 4; ++n) device += Fmt("TMR%d 0 0 0 0 1.000000 0 0 50.000000\n", n);
  device += "UART 0 0 0 0 9600.000000 0 8 1\nWDT 0 0 0 0\nZERO0 0 0 0 0 1\nZERO1 0 0 0 0 1\nPCI 0\n";
  // Without this guard a shorter text would make the unsigned subtraction below wrap, and substr
  // would throw instead of giving a readable failure.
  ASSERT_GE(saved.size(), device.size());
  EXPECT_EQ(saved.substr(saved.size() - device.size()), device);
}

TEST_F(Folvin03Test, RecordsReadAndMadeSafe) {
  // Each out-of-range value has its own expected correction: address 19 (0x13) loses its low bit
  // and becomes 0x12, 255 becomes 0xFE, and a duty of 150 is cut to 100. Record names are accepted
  // in lower case too.
  WriteWorkFile(
      "I2C 1 1 1 0x10 4 20.0 50000.0\ni2c 0 1 0 19 255 150.0 400000.0\n"
      "ZERO2 1 1 1 1 0\nZERO1 1 1 4 9 0\nzero0 1 0 9 3 1\n"
      "PCI 129\n");
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_FALSE(dev().i2cUse);  // the last I2C line wins
  EXPECT_TRUE(dev().i2cInterrupt);
  EXPECT_EQ(dev().i2cAddress0, 0x12);
  EXPECT_EQ(dev().i2cAddress1, 0xFE);
  EXPECT_DOUBLE_EQ(dev().i2cHighDuty, 100.0);
  EXPECT_DOUBLE_EQ(dev().i2cSclFrequency, 400000.0);
  // ZERO1 in the file is the grid's ZERO2; a ZERO2 line is no input.
  EXPECT_TRUE(dev().zeroCross[1].use);
  EXPECT_EQ(dev().zeroCross[1].detection, 4);
  // A filter index of 9 is outside the eight choices and falls back to 0, while the detection
  // value 4 in the same record is kept. Each field is corrected separately.
  EXPECT_EQ(dev().zeroCross[1].noiseFilter, 0);
  EXPECT_FALSE(dev().zeroCross[1].hysteresis);
  EXPECT_TRUE(dev().zeroCross[0].use);
  // The opposite case to ZERO1: detection 9 is out of range and becomes 0, and filter 3 stays.
  EXPECT_EQ(dev().zeroCross[0].detection, 0);
  EXPECT_EQ(dev().zeroCross[0].noiseFilter, 3);
  // The mask is written in decimal in the file: 129 is 0x81, bits 7 and 0.
  EXPECT_EQ(dev().pciMask, 0x81);
}

TEST_F(Folvin03Test, PullUpsExceptOnPort1) {
  const struct {
    const char* names;
    // The pull-up depends on the pin's name, not its number: the same pin 1 is renamed for each
    // case. A name starting with "P1" has none, and the match is case-sensitive, so "p13" keeps
    // its pull-up.
    bool pullUp;
  } cases[] = {{"P13/AIN7", false}, {"p13", true}, {"P03", true}, {"VDD", true}, {"P1", false}};
  for (const auto& c : cases) {
    dev().SetPinNames(1, c.names);
    EXPECT_EQ(dev().PinHasFeature(1, PIN_PULLUP), c.pullUp) << c.names;
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_OPEN_DRAIN));
    EXPECT_TRUE(dev().PinHasFeature(1, PIN_DEBOUNCE));
    EXPECT_FALSE(dev().PinHasFeature(1, 3));
  }
}

TEST_F(Folvin03Test, SaveLoadSaveRoundTrip) {
  // All values here are ones that loading leaves alone: the address is even and the filter index 7
  // is the last of eight. A value that gets corrected on load would make the second text differ
  // from the first.
  dev().i2cUse = dev().i2cMaster = true;
  dev().i2cAddress1 = 0x42;
  dev().zeroCross[1] = {{true, true, 5}, 7, false};
  dev().timers[2] = {{true, true, 1, 4.5, 0x00FF, true, 12.5}, 2};
  dev().pciMask = 0x3C;
  dev().wdt.count = 0x55;
  std::string first = f.SavedText();
  // Wipes the fields so that the second text can only match if LoadProject brings the values back
  // from what SavedText stored.
  dev().InitDefaults();
  ASSERT_TRUE(dev().LoadProject());
  EXPECT_EQ(f.SavedText(), first);
}

// ---- Property groups and edits ------------------------------------------------------------------

TEST_F(Folvin03Test, GroupsAndItemsInOrder) {
  f.Load();
  V top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (V{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "BOD control",
                    "Ext. interrupt", "I2C interface", "Timer/Capture/PWM", "UART interface", "Watch-dog timer",
                    "Zero cross"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("I2C interface"), (V{"Use or not", "Interrupt", "Mode", "Address 0 (even only)",
                                   "Address 1 (even only)", "SCLK Freq. (Hz)", "SCLK High duty (%)"}));
  EXPECT_EQ(g("Zero cross"), (V{"ZERO1", "ZERO2"}));
  EXPECT_EQ(Names(f.Item({"Zero cross", "ZERO2"})),
            (V{"Use or not", "Interrupt", "Detection", "Noise cancellor", "Hysteresis"}));
  EXPECT_EQ(f.Item({"Zero cross", "ZERO1", "Noise cancellor"})->GetOptionCount(), 8);
  EXPECT_EQ(g("Timer/Capture/PWM"), (V{"Timer0", "Timer1", "Timer2", "Timer3"}));
  EXPECT_EQ(f.Item({"A/D convertor", "External trigger"})->GetOptionCount(), 8);
  EXPECT_EQ(f.Item({"BOD control", "BOD level"})->GetOptions(), (V{"2.1V", "2.3V", "2.5V", "3.0V", "3.5V", "4.0V"}));
  EXPECT_EQ(f.Item({"System clock", "Int. Freq. (MHz)"})->GetValue(), "16.0");
  // The pin label is part of the path and is padded, so the number of spaces after "#4" matters.
  // Port 0 pins offer pull-up and pin change interrupt; the port 1 pin below offers neither.
  EXPECT_EQ(Names(f.Item({"I/O ports", "P0 :", "#4   : P03/EC0"})),
            (V{"Function", "Direction", "Pullup", "Open drain", "Debounce", "Pin change INT.", "Comment"}));
  EXPECT_EQ(Names(f.Item({"I/O ports", "P1 :", "#12  : P13/AIN7"})),
            (V{"Function", "Direction", "Open drain", "Debounce", "Comment"}));
  // A slave shows its addresses, a master its clock.
  EXPECT_TRUE(f.Item({"I2C interface", "Address 0 (even only)"})->IsVisible());
  EXPECT_FALSE(f.Item({"I2C interface", "SCLK Freq. (Hz)"})->IsVisible());
  f.Edit({"I2C interface", "Mode"}, "Master");
  EXPECT_FALSE(f.Item({"I2C interface", "Address 1 (even only)"})->IsVisible());
  EXPECT_TRUE(f.Item({"I2C interface", "SCLK High duty (%)"})->IsVisible());
  // The grid shows the duty actually reached, not the 50 % asked for: a high count of 200 gives (4
  // * 200 + 3) / 1600 = 50.1875 %.
  EXPECT_EQ(f.Item({"I2C interface", "SCLK High duty (%)"})->GetValue(), "50.187500");
  // With the 8 kHz watch-dog oscillator the BIT periods run from 0.5 ms.
  f.Edit({"Basic interval timer", "Trigger"}, "fWDTRC");
  EXPECT_EQ(f.Item({"Basic interval timer", "Period"})->GetOptions().front(), "0.50000ms");
  // The list ends at 65536 ms, which is 0.5 ms doubled 17 times.
  EXPECT_EQ(f.Item({"Basic interval timer", "Period"})->GetOptions().back(), "65536.00000ms");
}

// Uses its own fixture with a shorter pin list. "RX" and "TX" are deliberately not "RXD" and
// "TXD", so the UART finds no pins, and neither zero-cross input is present.
TEST(Folvin03Groups, PackageWithoutRxdAndZeroPins) {
  DeviceFixture f(std::make_unique<CDev_Folvin03>(), "Folvin03", "SOP",
                  {"P00/INT0", "P01", "P02", "P03", "VDD", "VSS", "P10/RX", "P11/TX"});
  auto& d = static_cast<CDev_Folvin03&>(f.dev());
  // Has to be set on the object, since this package shows no UART group to edit it through.
  d.uart.use = true;  // as a working data file could hold it
  f.Load();
  EXPECT_EQ(f.grid().FindProperty("UART interface"), nullptr);
  // Unlike the UART, the zero-cross group itself remains and is merely empty.
  EXPECT_TRUE(Names(f.grid().FindProperty("Zero cross")).empty());
  // Generated all the same, with the rate searched at 16 MHz.
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void UART_init()"));
  bool rate = false;
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].FunctionBody("void UART_init()"))
    rate = rate || l == L("UBAUD = 0x67;", "baud rate");
  EXPECT_TRUE(rate);
  EXPECT_EQ(f.Warnings(), (V{"UART : Select pin function as RXD", "UART : Select pin function as TXD"}));
}

TEST_F(Folvin03Test, I2cEditsAndSharedPinsWithTheUart) {
  f.Load();
  // Addresses are read as hexadecimal with or without the 0x prefix, and the low bit is dropped:
  // 0x13 becomes 0x12.
  f.Edit({"I2C interface", "Address 0 (even only)"}, "0x13");
  EXPECT_EQ(dev().i2cAddress0, 0x12);
  // Larger than one byte; it ends up as 0xFE, the highest even address.
  f.Edit({"I2C interface", "Address 1 (even only)"}, "1FF");
  EXPECT_EQ(dev().i2cAddress1, 0xFE);
  EXPECT_EQ(f.Item({"I2C interface", "Address 1 (even only)"})->GetValue(), "0xFE");
  // Text that is not a number leaves the previous address in place.
  f.Edit({"I2C interface", "Address 1 (even only)"}, "xyz");
  EXPECT_EQ(dev().i2cAddress1, 0xFE);
  // 150 % is stored as 100 %: the high count is capped at 255 and the rest goes low.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "150");
  EXPECT_EQ(dev().i2cHighCount, 255);
  // At the default 10000 Hz the two counts must add up to 16 MHz / (4 * 10000) - 1 = 399, so with
  // the high count at 255 the low one takes 144. The frequency stays right and the duty gives way,
  // to 1023 / 1600 = 63.9375 %.
  EXPECT_EQ(dev().i2cLowCount, 144);
  EXPECT_DOUBLE_EQ(dev().i2cHighDuty, 1023.0 * 100 / 1600);

  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Use or not"}, "Use");
  // Switching one of the two on switches the other off, so the last edit wins; the lines below
  // check the same in the other direction.
  EXPECT_FALSE(dev().i2cUse);
  // The pins are shared: the UART's pin warnings follow.
  EXPECT_EQ(f.Warnings(),
            (V{"I2C is disabled !", "UART : Select pin function as RXD", "UART : Select pin function as TXD"}));
  EXPECT_EQ(f.Item({"I2C interface", "Use or not"})->GetValue(), "Not use");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  EXPECT_FALSE(dev().uart.use);
  EXPECT_EQ(f.Warnings(), (V{"UART is disabled !", "I2C : Select pair of MiSo and MoSi"}));
}

TEST_F(Folvin03Test, ZeroCrossEditsReachTheirInputs) {
  f.Load();
  f.Edit({"Zero cross", "ZERO1", "Use or not"}, "Use");
  f.Edit({"Zero cross", "ZERO2", "Noise cancellor"}, "64us@XPoint");
  f.Edit({"Zero cross", "ZERO2", "Hysteresis"}, "Disable");
  EXPECT_TRUE(dev().zeroCross[0].use);
  EXPECT_EQ(dev().zeroCross[1].noiseFilter, 5);
  EXPECT_FALSE(dev().zeroCross[1].hysteresis);
  // The grid counts the inputs from 1 and the file from 0, so ZERO1 in the grid is saved as ZERO0.
  // The names must not be carried over from one to the other.
  EXPECT_NE(f.SavedText().find("ZERO0 1 0 0 0 1\nZERO1 0 0 0 5 0\n"), std::string::npos);
}

// ---- Searches -------------------------------------------------------------------------------------

TEST(Folvin03Search, SclTable) {
  // With e as the sum of both counts, every row obeys frequency = fx / (4 * (e + 1)) and duty = (4
  // * high + 3) / (4 * (e + 1)). For 100000 Hz, e is 39: 16 MHz / 160 is exact, and a high count
  // of 20 gives 83 / 160 = 51.875 %. Each count fits one byte, so e runs from 0 to 510, which sets
  // the limits fx / 4 and fx / 2044.
  const struct {
    double fx, scl, duty;
    int low, high;
    double achievedHz, achievedDuty;
  } cases[] = {
      {16e6, 10000, 50, 199, 200, 10000, 50.1875},
      {16e6, 1, 50, 255, 255, 16e6 / 2044, 1023.0 * 100 / 2044},  // raised to fx / 2044: e = 510
      {16e6, 1, 100, 255, 255, 16e6 / 2044, 1023.0 * 100 / 2044},
      {16e6, 1e9, 50, 0, 0, 4e6, 300.0 / 4},  // lowered to fx / 4: e = 0
      {16e6, 100000, 50, 19, 20, 100000, 51.875},
  };
  for (const auto& c : cases) {
    common::I2cSettings s;
    s.i2cSclFrequency = c.scl;
    s.i2cHighDuty = c.duty;
    // The search replaces the requested frequency and duty in the settings with the achieved ones,
    // so the request is gone after the call.
    common::BestFitScl(s, c.fx);
    SCOPED_TRACE(Fmt("%g Hz %g %%", c.scl, c.duty));
    EXPECT_EQ(s.i2cLowCount, c.low);
    EXPECT_EQ(s.i2cHighCount, c.high);
    EXPECT_DOUBLE_EQ(s.i2cSclFrequency, c.achievedHz);
    EXPECT_DOUBLE_EQ(s.i2cHighDuty, c.achievedDuty);
  }
}

TEST(Folvin03Search, WrittenBackSclDutyDoesNotDrift) {
  for (double duty : {10.0, 3.0, 24.0, 50.0, 77.7}) {
    common::I2cSettings s;
    s.i2cSclFrequency = 100000;
    s.i2cHighDuty = duty;
    common::BestFitScl(s, 16e6);
    const common::I2cSettings first = s;
    for (int k = 0; k < 7; ++k) common::BestFitScl(s, 16e6);
    EXPECT_EQ(s.i2cHighCount, first.i2cHighCount) << duty;
    EXPECT_DOUBLE_EQ(s.i2cHighDuty, first.i2cHighDuty) << duty;
  }
}

// ---- Generated code ---------------------------------------------------------------------------------

TEST_F(Folvin03Test, DefaultsWritePortsAndClockOnly) {
  f.Load();
  V main = f.Body("void main()", SECTION_MAIN);
  // Guards the iterator range below, which would otherwise run past the end of a short body.
  ASSERT_GE(main.size(), 4u);
  // The first line of the body is skipped. Interrupts are enabled only after ports and clock are
  // set up, and the order is checked along with the text.
  EXPECT_EQ(V(main.begin() + 1, main.begin() + 4),
            (V{L("port_init();", "initialize ports"), L("clock_init();", "initialize operation clock"),
               L("sei();", "enable INT.")}));
  EXPECT_EQ(f.Body("void clock_init()").back(), L("SCCR = 0x00;", "set clock"));
  EXPECT_EQ(f.Body("void clock_init()").front(), C("internal RC clock (16.000000MHz)"));
  V port = f.Body("void port_init()");
  auto p1 = std::find(port.begin(), port.end(), L("P1IO = 0xFF;", "direction"));
  ASSERT_NE(p1, port.end());
  EXPECT_EQ(V(p1, p1 + 5), (V{L("P1IO = 0xFF;", "direction"), L("P1OD = 0x00;", "open drain"),
                              L("P1DB = 0x00;", "debounce"), L("P1   = 0x00;", "port initial value"), ""}));
  EXPECT_EQ(V(port.end() - 3, port.end()),
            (V{C("Set port function"), L("//PSR0 = 0x??;", "Debounce selection"), L("PSR2 = 0x00;", "Port selection")}));
  EXPECT_FALSE(HasLine("void port_init()", L("P3IO = 0xFF;", "direction")));
}

TEST_F(Folvin03Test, PortSelectionAndPinChange) {
  // These four selections take PSR2 from the 0x00 of an untouched device to 0x95, which is bits 7,
  // 4, 2 and 0.
  Select("AIN7");
  Select("AIN4");
  Select("TS1");
  Select("TS2");
  f.Load();
  f.Edit({"I/O ports", "P0 :", "#2   : P01/INT1", "Pin change INT."}, "Enable");
  // The mask bit follows the port bit, not the package pin: P01 is pin 2 but sets bit 1.
  EXPECT_EQ(dev().pciMask, 0x02);
  const std::string h = "void port_init()";
  EXPECT_TRUE(HasLine(h, L("PSR2 = 0x95;", "Port selection")));
  EXPECT_TRUE(HasLine(h, L("PCI = 0x02;", "enable PCI port")));
  EXPECT_TRUE(HasLine(h, L("IE |= 0x08;", "enable PCI interrupt")));
  EXPECT_TRUE(HasRoutine("void INT_PCI() interrupt 3"));
}

TEST_F(Folvin03Test, I2cMasterAtTheDefaults) {
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  // The counts are the default search result in hexadecimal: 0xC7 is 199 and 0xC8 is 200. The
  // remarks repeat the achieved frequency and duty.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (V{C("initialize I2C interface"), C("Master : Frequency(Hz) = 10000.000000"),
               C("High duty = 50.187500(%)"), L("I2CSCLLR = 0xC7;", "low count"), L("I2CSCLHR = 0xC8;", "high count"),
               L("I2CMR = 0x4C;", "setting")}));
  EXPECT_EQ(f.Warnings(), (V{"I2C : Select pair of MiSo and MoSi"}));
  Select("MiSo");
  Select("MoSi");
  f.Edit({"I2C interface", "Mode"}, "Slave");
  f.Edit({"I2C interface", "Interrupt"}, "Enable");
  f.Edit({"I2C interface", "Address 0 (even only)"}, "A0");
  // In slave mode the two address registers take the place of the clock counts, so no I2CSCLLR or
  // I2CSCLHR line may remain from the master setup.
  EXPECT_EQ(f.Body("void I2C_init()"),
            (V{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0xA0;", "I2C address 0"),
               L("I2CSAR1 = 0x00;", "I2C address 1"), L("I2CMR = 0x58;", "setting"),
               L("IE1 |= 0x01;", "Enable I2C interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_I2C() interrupt 6"));
  // Both pins of the pair were selected meanwhile, and the edits that followed brought the warning
  // list up to date.
  EXPECT_TRUE(f.Warnings().empty());
}

TEST_F(Folvin03Test, TimerInterruptsAndStartLines) {
  f.Load();
  // These two lie on either side of a register boundary: Timer0's enable bit is in IE1 and
  // Timer3's in IE2.
  for (const char* t : {"Timer0", "Timer3"}) {
    f.Edit({"Timer/Capture/PWM", t, "Use or not"}, "Use");
    f.Edit({"Timer/Capture/PWM", t, "Interrupt"}, "Enable");
  }
  V body = f.Body("void Timer_init()");
  auto irq = std::find(body.begin(), body.end(), L("IE1 |= 0x08;", "Enable INT. (Timer/Capture/PWM0)"));
  ASSERT_NE(irq, body.end());
  // Compares everything to the end of the routine: the interrupt enables of both timers come
  // first, and the start lines follow as a separate last block, so no timer starts before all are
  // set up.
  EXPECT_EQ(V(irq, body.end()),
            (V{L("IE1 |= 0x08;", "Enable INT. (Timer/Capture/PWM0)"), L("IE2 |= 0x01;", "Enable INT. (Timer/Capture/PWM3)"),
               "", L("T0CR |= 0x03;", "start 0"), L("T0CR |= 0x80;", "start 0"), L("T3CR |= 0x03;", "start 3"),
               L("T3CR |= 0x80;", "start 3")}));
  EXPECT_TRUE(HasRoutine("void INT_Timer0() interrupt 9"));
  EXPECT_TRUE(HasRoutine("void INT_Timer3() interrupt 12"));
  // 1 ms at 16 MHz: 16000 clocks, the largest exact prescaler 64 with 250 counts.
  EXPECT_TRUE(HasLine("void Timer_init()", L("T3CR = 0x90;", "set mode")));
  // The register holds the count less one: 250 - 1 = 249 = 0xF9.
  EXPECT_TRUE(HasLine("void Timer_init()", L("T3DRL = 0xF9;", "set count LOW")));
}

TEST_F(Folvin03Test, SystemBlocksUseThisPartsEnables) {
  // Only RXD is selected, so the missing TXD must be the one warning left at the end.
  Select("RXD");
  f.Load();
  f.Edit({"A/D convertor", "Use or not"}, "Use");
  f.Edit({"A/D convertor", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Use or not"}, "Use");
  f.Edit({"Basic interval timer", "Interrupt"}, "Enable");
  f.Edit({"Basic interval timer", "Trigger"}, "fWDTRC");
  f.Edit({"BOD control", "BOD"}, "Enable");
  f.Edit({"BOD control", "BOD Action"}, "Interrupt");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  f.Edit({"UART interface", "Use or not"}, "Use");
  f.Edit({"UART interface", "Rx interrupt"}, "Enable");
  f.Edit({"UART interface", "Tx interrupt"}, "Enable");
  // The enable registers hold six sources each, in vector order: IE covers interrupts 0 to 5, IE1
  // 6 to 11 and IE2 12 to 17. ADC is interrupt 13, so it is bit 1 of IE2, 0x02. The masks here and
  // the routine numbers below must be changed together.
  EXPECT_TRUE(HasLine("void ADC_init()", L("IE2 |= 0x02;", "enable ADC interrupt")));
  // The period setting was left at its default of 15, which with this trigger means 0.5 ms doubled
  // 15 times = 16384 ms.
  EXPECT_TRUE(HasLine("void BIT_init()", C("Period : 16384.00000ms")));
  EXPECT_TRUE(HasLine("void BIT_init()", L("IE2 |= 0x08;", "Enable BIT interrupt")));
  EXPECT_TRUE(HasLine("void BOD_init()", L("IE2 |= 0x10;", "Enable BOD interrupt")));
  EXPECT_TRUE(HasLine("void WDT_init()", L("IE2 |= 0x04;", "Enable WDT interrupt")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE1 |= 0x02;", "enable UART Rx interrupt")));
  EXPECT_TRUE(HasLine("void UART_init()", L("IE1 |= 0x04;", "enable UART Tx interrupt")));
  EXPECT_TRUE(HasLine("unsigned char UART_read()", L("while(!(USTAT & 0x20));", "wait")));
  for (const char* r : {"void INT_ADC() interrupt 13", "void INT_BIT() interrupt 15", "void INT_BOD() interrupt 16",
                        "void INT_WDT() interrupt 14", "void INT_UART_Rx() interrupt 7", "void INT_UART_Tx() interrupt 8"})
    EXPECT_TRUE(HasRoutine(r)) << r;
  EXPECT_EQ(f.Warnings(), (V{"UART : Select pin function as TXD"}));
}

TEST_F(Folvin03Test, ZeroCrossCases) {
  Select("ZERO2");
  f.Load();
  f.Edit({"Zero cross", "ZERO2", "Use or not"}, "Use");
  f.Edit({"Zero cross", "ZERO2", "Interrupt"}, "Enable");
  f.Edit({"Zero cross", "ZERO2", "Detection"}, "edge RISING");
  f.Edit({"Zero cross", "ZERO2", "Noise cancellor"}, "8us@XPoint");
  // ZERO2 uses bit 5 in the external interrupt registers, so a rising edge sets 0x20 in EIEDGE and
  // leaves polarity and both-polarity at zero. Its interrupt is bit 5 of IE as well, matching
  // vector 5.
  EXPECT_EQ(f.Body("void ZeroCross_init()"),
            (V{C("initialize Zero Cross"), L("EIEDGE = 0x20;", "level / edge"), L("EIPOLA = 0x00;", "polarity"),
               L("EIBOTH = 0x00;", "both polarity"), L("EIFLAG = 0x00;", "clear all flags"),
               L("EIENAB = 0x20;", "enable ZERO pin"), "", L("ZDCR0 = 0x80;", "set ZDCR0"),
               L("//ZDCR0 = 0x04;", "Disable Comp. Ref. input"), L("ZDCR1 = 0x20;", "set ZDCR1"),
               L("IE |= 0x20;", "ZERO INT. 2~1")}));
  EXPECT_TRUE(HasRoutine("void INT_Zero2() interrupt 5"));
  EXPECT_TRUE(f.Warnings().empty());

  f.Edit({"Zero cross", "ZERO2", "Use or not"}, "Not use");
  f.Edit({"Zero cross", "ZERO1", "Use or not"}, "Use");
  f.Edit({"Zero cross", "ZERO1", "Hysteresis"}, "Disable");
  EXPECT_TRUE(HasLine("void ZeroCross_init()", L("ZDCR0 = 0x88;", "set ZDCR0")));
  // ZERO2 still has its interrupt switched on in the settings, but an input that is not in use
  // must not enable it.
  EXPECT_FALSE(HasLine("void ZeroCross_init()", L("IE |= 0x20;", "ZERO INT. 2~1")));
  EXPECT_EQ(f.Warnings(), (V{"Zero Cross : Select pin function as ZERO1"}));
}

// Both routines assign the shared registers outright, so the later one decides their contents. The
// zero-cross routine must therefore write the bits of the external interrupts again together with
// its own.
TEST_F(Folvin03Test, ZeroCrossKeepsTheExternalInterruptsEnabled) {
  Select("INT0");
  Select("INT2");
  Select("ZERO1");
  f.Load();
  f.Edit({"Ext. interrupt", "INT0", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT0", "Detection"}, "edge FALLING");
  f.Edit({"Ext. interrupt", "INT2", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT2", "Detection"}, "level BOTH");
  f.Edit({"Zero cross", "ZERO1", "Use or not"}, "Use");
  f.Edit({"Zero cross", "ZERO1", "Detection"}, "edge BOTH");
  EXPECT_TRUE(HasLine("void ExINT_init()", L("EIENAB = 0x05;", "enable INT pin")));
  V body = f.Body("void ZeroCross_init()");
  EXPECT_EQ(V(body.begin() + 1, body.begin() + 6),
            (V{L("EIEDGE = 0x11;", "level / edge"), L("EIPOLA = 0x01;", "polarity"),
               L("EIBOTH = 0x14;", "both polarity"), L("EIFLAG = 0x00;", "clear all flags"),
               L("EIENAB = 0x15;", "enable ZERO pin")}));
  // Called after the external interrupts in main.
  V main = f.Body("void main()", SECTION_MAIN);
  // If either call were missing, find would return end: a missing ZeroCross_init would still pass
  // this check, a missing ExINT_init would not.
  EXPECT_LT(std::find(main.begin(), main.end(), L("ExINT_init();", "initialize external interrupt")),
            std::find(main.begin(), main.end(), L("ZeroCross_init();", "initialize Zero Cross")));
}

TEST_F(Folvin03Test, RefreshTwiceAndReopenChangeNothing) {
  Select("RXD");
  f.Load();
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "100000");
  // The duty and the timer values below are not round ones for the hardware, so they are replaced
  // by the nearest reachable values. That is where a repeated refresh could shift the result.
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "10");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer2", "PWM duty (%)"}, "12.34");
  f.Edit({"Timer/Capture/PWM", "Timer2", "Period (ms)"}, "0.777");
  f.Edit({"Zero cross", "ZERO2", "Use or not"}, "Use");
  std::string first = f.AllText();
  // Also supplies the stored project that the Load after InitDefaults reads back, so it has to
  // come before that reset.
  std::string saved = f.SavedText();
  f.Refresh();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  dev().InitDefaults();
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
