// Kestan03 shares the clock, converter, interval timer, external interrupts, timers and watch-dog
// with Kestan02 (tested there through the family module); these tests cover what it adds or does
// differently: the 16-bit line interface, the siren, the UART and the port selection registers.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Kestan03.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// Tests compare whole generated lines, so this must match the generator to the character: tab,
// statement padded to 16 columns, tab, comment. Padding never cuts, so a longer statement such as
// "//USTCR3 |= 0x02;" (17 characters) is followed directly by the tab.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

// Takes the direct children only, in grid order. Items nested deeper, such as those under Timer0,
// are not reached.
Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Kestan03Test : public ::testing::Test {
 protected:
  Kestan03Test() : f(CreateDevice("Kestan03.h"), "Kestan03", "SOP", SampleLibraryPins("dev_Kestan03", "Kestan03")) {
    f.dev().headerName = "Kestan03.h";
  }
  // The unchecked cast relies on the factory giving a CDev_Kestan03 for "Kestan03.h"; the first
  // test proves that with a dynamic_cast.
  CDev_Kestan03& d() { return static_cast<CDev_Kestan03&>(f.dev()); }
  // The temporary stream truncates the file and closes it at the end of the statement, so the
  // whole text is on disk before the next load reads it.
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  void Uart(const char* item, const std::string& value) { f.Edit({"UART interface", item}, value); }
  // Finds the pin that offers the function, then stores the index of the matching name among its
  // ten slots. Only the pin's choice changes, so a Load or Refresh must follow before code or
  // warnings show it. Two functions on one pin cannot both be selected: the later call replaces
  // the earlier one.
  void Select(const char* function) {
    int pin = d().FindPinByName(function);
    // A failed ASSERT leaves only this helper. The calling test is marked failed but runs on
    // without the selection.
    ASSERT_GT(pin, 0) << function;
    for (int k = 0; k < 10; ++k)
      if (d().GetPinFunctionName(NameIndex(k), pin) == function) d().GetPin(pin)->selectedFunction = k;
  }
  bool Has(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  // The iterators come from separate calls, so Warnings() has to return a reference to one and the
  // same list.
  bool HasWarning(const std::string& w) {
    return std::find(f.Warnings().begin(), f.Warnings().end(), w) != f.Warnings().end();
  }
  // Reads the global sourceSections directly, so it sees whatever was generated last. The header
  // must include the interrupt number, which ties the routine to its vector.
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// ---- Settings and records -------------------------------------------------------------------

TEST_F(Kestan03Test, BothPartsAndTheVectorTable) {
  for (const char* header : {"Kestan03.h", "Kestan04.h"}) {
    auto dev = CreateDevice(header);
    ASSERT_NE(dynamic_cast<CDev_Kestan03*>(dev.get()), nullptr) << header;
    EXPECT_EQ(dev->GetPartVariant(), 0);
  }
  // Valid indexes are 0 to 22. The table below names eight entries, and the count of 16 covers the
  // rest: seven vectors must keep an empty routine name, so a routine added or lost anywhere is
  // noticed.
  ASSERT_EQ(d().vectors.size(), 23u);
  const std::pair<int, const char*> named[] = {{5, "INT_Ext11()"},       {9, "INT_LineTx()"},  {13, "INT_Timer1()"},
                                               {14, "INT_Siren()"},      {16, "INT_USART_Rx()"}, {17, "INT_USART_Tx()"},
                                               {21, "INT_WDT()"},        {22, "INT_BIT()"}};
  for (const auto& [n, routine] : named) EXPECT_STREQ(d().vectors[n].routineName, routine) << n;
  int withRoutine = 0;
  for (const auto& v : d().vectors) withRoutine += v.routineName[0] != 0;
  EXPECT_EQ(withRoutine, 16);
}

TEST_F(Kestan03Test, SavedRecordsInOrder) {
  f.Load();
  Lines lines = SplitLines(f.SavedText());
  // A missing line gives lines.size(), which is why the loop first asserts that the index is below
  // the size. Without that, a missing record would pass as coming after the previous one.
  auto at = [&](const std::string& l) { return std::find(lines.begin(), lines.end(), l) - lines.begin(); };
  const char* order[] = {"ADC 0 0 0 0 0",
                         "BIT 0 0 0.032000",
                         "EXTINT11 0 0 0",
                         "LIF 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
                         "TMR1 0 0 1 0 0 1.000000 0 1 50.000000",
                         "UART 0 0 0 0 9615.384615 0 8 1",
                         "WDT 0 0 1",
                         "Siren 0 0 0 0 0 0 0 0 0 0 0 0 0.000000 0.000000 0.000000 0.000000 0.000000 0.000000"};
  // Starting at -1 lets the first record stand at index 0. Other records may lie between the
  // listed ones, but the Siren record has to end the file.
  long last = -1;
  for (const char* l : order) {
    long i = at(l);
    ASSERT_LT(i, static_cast<long>(lines.size())) << l;
    EXPECT_GT(i, last) << l;
    last = i;
  }
  EXPECT_EQ(static_cast<size_t>(last), lines.size() - 1);
}

TEST_F(Kestan03Test, RecordsReadAndMadeSafe) {
  // The first UART line holds only acceptable values, so finding the second line's values proves
  // that a later record replaces an earlier one. The Siren line holds two flags, ten whole numbers
  // and six reals, which puts 1.5 in reals[0].
  WriteWorkFile(
      "UART 1 1 1 1 4800.0 2 7 2\n"
      "uart 1 0 1 0 19200.0 5 12 0\n"
      // A Kestan02 line of seventeen values fills this class's sixteen fields in its own order.
      "LIF 1 2 3 4 2 4097 2 3 4 5 6 7 8 9 10 11 12\n"
      "Siren 1 1 3 0 0 0 0 0 0 0 0 0 1.5 0 0 0 0 0\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_TRUE(d().uart.use);  // the last UART line, in any letter case
  EXPECT_FALSE(d().uart.rxInterrupt);
  EXPECT_FALSE(d().uart.sync);
  // LoadProject alone keeps the requested rate. The rounding to a rate the divider can reach
  // happens later, in UpdatePropertyValues.
  EXPECT_DOUBLE_EQ(d().uart.baud, 19200.0);
  // Bad values fall back to the default and are not clamped to the nearest limit: parity 5 becomes
  // 0, 12 data bits become 8 rather than 9, and 0 stop bits become 1.
  EXPECT_EQ(d().uart.parity, 0);
  EXPECT_EQ(d().uart.dataBits, 8);
  EXPECT_EQ(d().uart.stopBits, 1);
  // The record puts Rx mode before Rx type, the reverse of the grid. After use, interrupt and
  // frequency, the fourth value 4 is therefore the mode and the fifth value 2 the type.
  EXPECT_EQ(d().lif.lifInterrupt, 2);
  EXPECT_EQ(d().lif.lifFreq, 3);
  EXPECT_EQ(d().lif.lifRxMode, 0);  // 4 is no Rx mode
  EXPECT_EQ(d().lif.lifRxType, 2);
  // 4097 is 0x1001, so a check that looked at the low byte alone would see 1. The whole number has
  // to be tested.
  EXPECT_EQ(d().lif.lifTxMode, 0);  // 4097 is no Tx mode
  EXPECT_EQ(d().lif.lifDelayTime, 2);
  EXPECT_EQ(d().lif.lifRcvTimeA, 8);
  EXPECT_EQ(d().lif.lifEndTime, 11);  // the seventeenth value is ignored
  EXPECT_TRUE(d().siren.flags[0]);
  EXPECT_TRUE(d().siren.flags[1]);
  EXPECT_EQ(d().siren.values[0], 3);
  EXPECT_DOUBLE_EQ(d().siren.reals[0], 1.5);

  // Without UART and Siren lines their settings stay.
  WriteWorkFile("LIF 0 0 0 0 3\n");
  ASSERT_TRUE(d().LoadProject());
  EXPECT_DOUBLE_EQ(d().uart.baud, 19200.0);
  EXPECT_TRUE(d().siren.flags[0]);
  EXPECT_EQ(d().lif.lifRxType, 0);  // 3 is no Rx type
  // A new object holds the plain 9600 request. The 9615.384615 seen in the grid and the saved
  // record appears only after a load has run the baud search.
  CDev_Kestan03 fresh;
  EXPECT_DOUBLE_EQ(fresh.uart.baud, 9600.0);
  EXPECT_EQ(fresh.uart.parity, 0);
  EXPECT_EQ(fresh.uart.dataBits, 8);
  EXPECT_EQ(fresh.uart.stopBits, 1);
}

// ---- Property groups ------------------------------------------------------------------------

TEST_F(Kestan03Test, GroupsAndItemsInOrder) {
  f.Load();
  Lines top;
  for (int i = 0; i < f.grid().GetPropertyCount(); ++i) top.push_back(f.grid().GetProperty(i)->GetName());
  EXPECT_EQ(top, (Lines{"System clock", "I/O ports", "A/D convertor", "Basic interval timer", "Ext. interrupt",
                        "Line I/F", "Siren", "Timer/Capture/PWM", "UART interface", "Watch-dog timer"}));
  auto g = [&](const char* n) { return Names(f.grid().FindProperty(n)); };
  EXPECT_EQ(g("Line I/F"),
            (Lines{"Use or not", "Interrupt", "Freq.", "Rx type", "Rx mode", "Tx mode", "Delay time (16bit)",
                   "Tx time A (16bit)", "Tx time B (16bit)", "Tx time C (16bit)", "Tx time D (16bit)",
                   "Rx time (16bit)", "RCV time A (16bit)", "MIN. time (16bit)", "MAX. time (16bit)",
                   "End time (16bit)"}));
  EXPECT_EQ(g("Siren"), (Lines{"Use or not", "Interrupt"}));
  EXPECT_EQ(g("UART interface"), (Lines{"Use or not", "Rx interrupt", "Tx interrupt", "Operation", "Baudrate",
                                        "Parity", "Data bit count", "Stop bit count"}));
  // The item exists but is hidden, so synchronous mode is tested through a UART record or by
  // setting the field directly.
  EXPECT_FALSE(f.Item({"UART interface", "Operation"})->IsVisible());
  CGridProperty* bits = f.Item({"UART interface", "Data bit count"});
  EXPECT_TRUE(bits->HasSpinControl());
  EXPECT_EQ(bits->GetSpinMin(), 5);
  EXPECT_EQ(bits->GetSpinMax(), 9);
  // Typing is off, so the spin control with its limits of 5 and 9 is the way to change the count.
  EXPECT_FALSE(bits->IsAllowEdit());
  EXPECT_EQ(f.Item({"UART interface", "Baudrate"})->GetValue(), "9615.384615");
  EXPECT_EQ(f.Item({"Line I/F", "Rx type"})->GetOptions().size(), 3u);
}

TEST_F(Kestan03Test, StoredRxTypeThreeShowsTheFirstOption) {
  // Set directly, because LoadProject would already have turned 3 into 0. This checks that
  // building the grid copes by itself with an index beyond the three options.
  d().lif.lifRxType = 3;
  CPropertyGrid grid;
  d().BuildPeripheralProperties(&grid);
  EXPECT_EQ(grid.FindPath({"Line I/F", "Rx type"})->GetValue(), "0:Counter clear/restart @valid edge");
}

TEST_F(Kestan03Test, Edits) {
  f.Load();
  // The text is read as hexadecimal even without a prefix and cut to 16 bits: 0x12345 becomes
  // 0x2345. The item is then rewritten, so the user sees the stored value.
  f.Edit({"Line I/F", "RCV time A (16bit)"}, "12345");
  EXPECT_EQ(d().lif.lifRcvTimeA, 0x2345);
  EXPECT_EQ(f.Item({"Line I/F", "RCV time A (16bit)"})->GetValue(), "0x2345");
  f.Edit({"Line I/F", "MIN. time (16bit)"}, "A");
  // The display pads to at least three digits, so A shows as 0x00A, while larger values use the
  // four digits they need.
  EXPECT_EQ(f.Item({"Line I/F", "MIN. time (16bit)"})->GetValue(), "0x00A");
  // Text that is not hexadecimal leaves the previous value in place instead of storing 0.
  f.Edit({"Line I/F", "MIN. time (16bit)"}, "no");
  EXPECT_EQ(d().lif.lifMinTime, 0x00A);
  f.Edit({"Line I/F", "Rx type"}, "1:Counter free running");
  EXPECT_EQ(d().lif.lifRxType, 1);
  Uart("Data bit count", "9");
  Uart("Stop bit count", "2");
  Uart("Parity", "Odd");
  EXPECT_EQ(d().uart.dataBits, 9);
  EXPECT_EQ(d().uart.stopBits, 2);
  EXPECT_EQ(d().uart.parity, 2);
  // 31250 is reached exactly (1000000 / 32), so the search does not shift it and the refused texts
  // below can be compared with the same number. "nan" needs a refusal of its own, because the
  // usual number parsers accept it.
  Uart("Baudrate", "31250");
  EXPECT_DOUBLE_EQ(d().uart.baud, 31250.0);
  for (const char* text : {"", "fast", "nan"}) {
    Uart("Baudrate", text);
    EXPECT_DOUBLE_EQ(d().uart.baud, 31250.0) << text;
  }
  f.Edit({"Siren", "Use or not"}, "Use");
  f.Edit({"Siren", "Interrupt"}, "Enable");
  EXPECT_TRUE(d().siren.flags[0]);
  EXPECT_TRUE(d().siren.flags[1]);
}

// ---- Baud-rate search -----------------------------------------------------------------------

TEST_F(Kestan03Test, BaudSearchTable) {
  struct Case {
    int clkMode;
    bool sync;
    double request;
    int count, doubleSpeed;
    double achieved;
  };
  const Case cases[] = {
      {3, false, 9600.0, 12, 1, 1e6 * 2 / (16.0 * 13)},  // double speed wins by about 15 baud
      {3, false, 1e6, 0, 1, 125000.0},                   // lowered to fx/8, reached by double speed
      {3, false, 31250.0, 1, 0, 31250.0},                // double v=3 and normal v=1 tie: normal wins
      {3, false, 0.0, 255, 0, 1e6 / 4096},               // raised to fx/4096
      {0, false, 9600.0, 0, 0, 7812.5},                  // double v=1 and normal v=0 tie: normal wins
      {3, true, 9600.0, 51, 0, 1e6 / 104},
      {3, true, 0.0, 255, 0, 1e6 / 512},                 // raised to fx/512
      {3, true, 1e9, 1, 0, 250000.0},                    // lowered to fx/4
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Fmt("mode %d sync %d %g baud", c.clkMode, c.sync, c.request));
    d().clkMode = c.clkMode;
    d().uart.sync = c.sync;
    d().uart.baud = c.request;
    // Starting from 1 shows that the search writes the flag itself: rows expecting 0 would fail if
    // it were left alone.
    d().uart.doubleSpeed = 1;
    // Called without a grid, so the calculation must not depend on one. The baud field is both
    // input and output: the request goes in and the achieved rate replaces it.
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(d().uart.baudValue, c.count);
    EXPECT_EQ(d().uart.doubleSpeed, c.doubleSpeed);
    EXPECT_DOUBLE_EQ(d().uart.baud, c.achieved);
    // The second pass searches from the achieved rate rather than the request. It must find the
    // same count, or the setting would drift with each refresh.
    const int count = d().uart.baudValue;
    d().UpdatePropertyValues(nullptr);
    EXPECT_EQ(d().uart.baudValue, count);
  }
}

// ---- Generated code -------------------------------------------------------------------------

TEST_F(Kestan03Test, DefaultsGeneratePortsAndClockOnly) {
  f.Load();
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void port_init()"));
  EXPECT_TRUE(sourceSections[SECTION_PERIPHERALS].HasFunction("void clock_init()"));
  // Checks the owner of each line in the section, so one stray line from an unused peripheral is
  // enough to fail.
  for (const auto& l : sourceSections[SECTION_PERIPHERALS].funcLines)
    EXPECT_TRUE(l.function == "void port_init()" || l.function == "void clock_init()") << l.function;
  Lines body = f.Body("void port_init()");
  // The selection registers close the function, so the last five lines are compared. They are
  // written even when no alternate function is chosen, with all four values at zero.
  Lines tail(body.end() - 5, body.end());
  EXPECT_EQ(tail, (Lines{C("Set port functions"), L("P0FSRH = 0x00;", "P0 selection High"),
                         L("P0FSRL = 0x00;", "P0 selection Low"), L("P1FSRH = 0x00;", "P1 selection High"),
                         L("P1FSRL = 0x00;", "P1 selection Low")}));
}

TEST_F(Kestan03Test, PortSelectionRegisters) {
  // The bracketed and plain names of a signal belong to different pins, so (PWM1o) and PWM1o can
  // be selected together and end up in different registers. The selections are made before the
  // load and must survive it.
  for (const char* fn : {"ICS1", "(PWM1o)", "OP0N", "(T0o)", "TXI", "PWM1o", "(MoSi)", "SCK", "TxD"})
    Select(fn);
  f.Load();
  const std::string h = "void port_init()";
  EXPECT_TRUE(Has(h, L("P0FSRH = 0xD1;", "P0 selection High")));  // ICS1, TxD, OP0N
  EXPECT_TRUE(Has(h, L("P0FSRL = 0xF0;", "P0 selection Low")));   // (PWM1o), (T0o)
  EXPECT_TRUE(Has(h, L("P1FSRH = 0x03;", "P1 selection High")));  // TXI, PWM1o
  EXPECT_TRUE(Has(h, L("P1FSRL = 0x11;", "P1 selection Low")));   // (MoSi), SCK
}

TEST_F(Kestan03Test, UartCode) {
  f.Load();
  Uart("Use or not", "Use");
  Uart("Rx interrupt", "Enable");
  // The generated remark shows the achieved rate cut to a whole number, 9615 rather than 9600, and
  // USTBD holds the count 12 as 0x0C. USTCR2 is assigned once to activate the UART and then only
  // extended with |=, as a second plain assignment would clear the 0x02 again.
  EXPECT_EQ(f.Body("void UART_init()"),
            (Lines{C("initialize UART interface"), C("ASync. 9615bps N 8 1"), L("USTCR2 = 0x02;", "activate UART"),
                   L("USTCR1 = 0x06;", "bit count, parity"), L("USTCR2 |= 0xAD;", "interrupt, speed"),
                   L("USTCR3 = 0x00;", "stop bit"), L("USTBD = 0x0C;", "baud rate"),
                   L("IE2 |= 0x10;", "enable UART interrupt")}));
  EXPECT_TRUE(HasRoutine("void INT_USART_Rx() interrupt 16"));
  EXPECT_FALSE(HasRoutine("void INT_USART_Tx() interrupt 17"));
  EXPECT_EQ(f.Body("void UART_write(unsigned char dat)"),
            (Lines{L("while(!(USTST & 0x80));", "wait"), L("USTDR = dat;", "write")}));
  EXPECT_EQ(f.Body("unsigned char UART_read()"),
            (Lines{S("unsigned char dat;"), S(""), L("while(!(USTST & 0x20));", "wait"), L("dat = USTDR;", "read"),
                   S("return\tdat;")}));
  // The read and write helpers are generated for the user to call; main does not mention the read
  // routine.
  EXPECT_EQ(f.Text(SECTION_MAIN).find("UART_read"), std::string::npos);
  // Neither form of a signal selected.
  EXPECT_TRUE(HasWarning("UART : Use RxD or (RxD)"));
  EXPECT_TRUE(HasWarning("UART : Use TxD or (TxD)"));

  Uart("Data bit count", "9");
  Uart("Parity", "Odd");
  Uart("Stop bit count", "2");
  Uart("Tx interrupt", "Enable");
  EXPECT_TRUE(Has("void UART_init()", C("ASync. 9615bps O 9 2")));
  EXPECT_TRUE(Has("void UART_init()", L("USTCR1 = 0x3E;", "bit count, parity")));
  EXPECT_TRUE(Has("void UART_init()", L("USTCR3 = 0x04;", "stop bit")));
  EXPECT_TRUE(Has("void UART_init()", L("//USTCR3 |= 0x02;", "enable line when you want to set Tx 9th bit")));
  EXPECT_TRUE(Has("void UART_init()", L("//USTCR3 |= 0x01;", "enable line when you want to set Rx 9th bit")));
  // Against the first listing the Tx interrupt adds 0x40 to USTCR2 (0xAD to 0xED) and 0x20 to IE2
  // (0x10 to 0x30).
  EXPECT_TRUE(Has("void UART_init()", L("USTCR2 |= 0xED;", "interrupt, speed")));
  EXPECT_TRUE(Has("void UART_init()", L("IE2 |= 0x30;", "enable UART interrupt")));

  // One form of each: no warning; both forms of RxD: the warning again.
  Select("RxD");
  Select("(TxD)");
  // Select touches only the pins, so the warnings are out of date until this refresh. The rule for
  // each signal is exactly one form: none or both gives the same warning.
  f.Refresh();
  EXPECT_FALSE(HasWarning("UART : Use RxD or (RxD)"));
  EXPECT_FALSE(HasWarning("UART : Use TxD or (TxD)"));
  Select("(RxD)");
  f.Refresh();
  EXPECT_TRUE(HasWarning("UART : Use RxD or (RxD)"));
}

TEST_F(Kestan03Test, SynchronousUartFromTheFile) {
  WriteWorkFile("UART 1 0 0 1 9600.0 0 8 1\n");
  f.Load();
  EXPECT_TRUE(Has("void UART_init()", C("Sync. 9615bps N 8 1")));
  EXPECT_TRUE(Has("void UART_init()", L("USTCR2 |= 0x0C;", "interrupt, speed")));
  // 0x33 is 51, from 1000000 / (2 * 52) = 9615.38 baud, the same count as in the search table.
  EXPECT_TRUE(Has("void UART_init()", L("USTBD = 0x33;", "baud rate")));
}

TEST_F(Kestan03Test, LineInterfaceCode) {
  f.Load();
  f.Edit({"Line I/F", "Use or not"}, "Use");
  f.Edit({"Line I/F", "Freq."}, "fx/8");
  f.Edit({"Line I/F", "Rx type"}, "2:Receive bit by H/W");
  f.Edit({"Line I/F", "Rx mode"}, "1:2bit every edge");
  f.Edit({"Line I/F", "Tx mode"}, "4:1bit level & every sync.");
  f.Edit({"Line I/F", "Delay time (16bit)"}, "ABCD");
  f.Edit({"Line I/F", "Interrupt"}, "Rx only");
  Lines body = f.Body("void LineIF_init()");
  // One heading, two control registers, ten 16-bit times as high and low byte pairs, an empty line
  // and the interrupt enable make 25. The high byte of time n, counted from 0, is at index 3 + 2n:
  // Rcv time A is n = 6, so index 15, and MIN. time is n = 7, so index 17.
  ASSERT_EQ(body.size(), 25u);
  EXPECT_EQ(body[1], L("LICR0 = 0xE9;", "setting"));
  EXPECT_EQ(body[2], L("LICR1 = 0x04;", "TX mode setting"));
  EXPECT_EQ(body[3], L("TDLYRH = 0xAB;", "Delay time data"));
  EXPECT_EQ(body[4], S("TDLYRL = 0xCD;"));
  EXPECT_EQ(body[15], L("TRXARH = 0x00;", "Receive time A"));
  EXPECT_EQ(body[17], L("TMINRH = 0x00;", "MIN. time"));
  EXPECT_EQ(body[22], S("TENDRL = 0x00;"));
  EXPECT_EQ(body[23], "");
  EXPECT_EQ(body[24], L("IE1 |= 0x04;", "enable Rx interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_LineRx() interrupt 8"));
  EXPECT_TRUE(HasWarning("Line I/F : Select pin function as RXI"));
}

TEST_F(Kestan03Test, SirenCode) {
  f.Load();
  f.Edit({"Siren", "Use or not"}, "Use");
  Lines body = f.Body("void Siren_init()");
  ASSERT_EQ(body.size(), 15u);
  EXPECT_EQ(body[0], C("initialize Siren"));
  EXPECT_EQ(body[1], C("TODO : do your self!"));
  EXPECT_EQ(body[2], L("MAXDRH = 0xFF;", "Max. Data High"));
  EXPECT_EQ(body[8], L("DWDECD = 0x00;", "down decrement data"));
  // The control line is generated as a comment, so the function sets the data registers and leaves
  // starting the siren to the user.
  EXPECT_EQ(body[14], L("//SIRENCR |= 0x01;", "Control"));
  EXPECT_NE(f.Text(SECTION_MAIN).find("Siren_init();"), std::string::npos);
  f.Edit({"Siren", "Interrupt"}, "Enable");
  EXPECT_EQ(f.Body("void Siren_init()").back(), L("IE2 |= 0x04;", "Enable Siren interrupt"));
  EXPECT_TRUE(HasRoutine("void INT_Siren() interrupt 14"));
}

TEST_F(Kestan03Test, OnlyTimer0HasTheTriggerLine) {
  f.Load();
  for (const char* t : {"Timer0", "Timer1"}) f.Edit({"Timer/Capture/PWM", t, "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer0", "Interrupt"}, "Enable");
  Lines t0 = f.Body("void Timer0_init()");
  // Guards the subtractions below: with fewer than four lines the unsigned index would wrap round.
  ASSERT_GE(t0.size(), 4u);
  EXPECT_EQ(t0[t0.size() - 4], L("T0ADRL = 0xE7;", "period count Low"));
  EXPECT_EQ(t0[t0.size() - 3], L("//T0CRH |= 0x04;", "Enable trigger function"));
  EXPECT_EQ(t0[t0.size() - 2], L("IE2 |= 0x01;", "Enable Timer0 interrupt"));
  Lines t1 = f.Body("void Timer1_init()");
  // The search is for the bare value 0x04, not the register name, so any Timer1 line writing it
  // would count. Timer1's interrupt is left off here.
  EXPECT_EQ(std::count_if(t1.begin(), t1.end(), [](const std::string& l) { return l.find("0x04;") != std::string::npos; }),
            0);
}

// ---- Idempotence and round trip -------------------------------------------------------------

TEST_F(Kestan03Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"System clock", "Int. Freq. (MHz)"}, "0.25");
  Uart("Use or not", "Use");
  Uart("Baudrate", "2400");
  Uart("Tx interrupt", "Enable");
  f.Edit({"Line I/F", "Use or not"}, "Use");
  f.Edit({"Line I/F", "End time (16bit)"}, "FEDC");
  f.Edit({"Siren", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Use or not"}, "Use");
  f.Edit({"Timer/Capture/PWM", "Timer1", "Function"}, "PWM");
  f.Edit({"Timer/Capture/PWM", "Timer1", "PWM duty (%)"}, "12.5");
  f.Edit({"Watch-dog timer", "Use or not"}, "Use");
  // Both snapshots are taken after all edits. Reopening passes through the text records, where
  // reals have six decimals, so a rounded rate such as 9615.384615 must still lead back to the
  // same count and the same code.
  std::string first = f.AllText();
  std::string saved = f.SavedText();
  f.Refresh();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
  f.Load();
  EXPECT_EQ(f.AllText(), first);
  EXPECT_EQ(f.SavedText(), saved);
}

}  // namespace
