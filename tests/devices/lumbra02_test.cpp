// Lumbra02 is Lumbra01's twin (tested there through the shared body); these tests cover its
// differences: the fourth port, sixteen trigger ports, the SDA-hold register, the UART sampling
// rates, the watch-dog without clock choice, and the IR and key-scan lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>

#include "app/DeviceFactory.h"
#include "devices/kestan_lumbra/Lumbra02.h"
#include "platform/Text.h"
#include "tests/devices/KestanLumbraPins.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

// The helpers repeat those of the Lumbra01 tests. Both sets are in unnamed namespaces, so the
// equal names do not clash when the two are linked together.
std::string L(const std::string& statement, const std::string& comment) {
  return Fmt("\t%-16s\t// %s", statement.c_str(), comment.c_str());
}
std::string C(const std::string& comment) { return "\t// " + comment; }
std::string S(const std::string& statement) { return "\t" + statement; }

Lines Names(const CGridProperty* g) {
  Lines v;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) v.push_back(g->GetSubItem(i)->GetName());
  return v;
}

class Lumbra02Test : public ::testing::Test {
 protected:
  Lumbra02Test() : f(CreateDevice("Lumbra02.h"), "Lumbra02", "SOP", SampleLibraryPins("dev_Lumbra02", "Lumbra02")) {
    f.dev().headerName = "Lumbra02.h";
  }
  // Unchecked cast, valid as long as CreateDevice returns a CDev_Lumbra02 for this header name.
  CDev_Lumbra02& d() { return static_cast<CDev_Lumbra02&>(f.dev()); }
  lumbra::RemoteSettings& s() { return d().settings; }
  void WriteWorkFile(const std::string& text) { std::ofstream(f.workFile()) << text; }
  bool Has(const std::string& header, const std::string& line) {
    Lines body = f.Body(header);
    return std::find(body.begin(), body.end(), line) != body.end();
  }
  bool HasRoutine(const std::string& header) { return sourceSections[SECTION_INTERRUPTS].HasFunction(header); }
  DeviceFixture f;
};

// Unlike its twin, this device starts with the watch-dog in use, action 1 and count 255. That
// action is a reset, so neither an interrupt enable line nor an INT_WDT routine may be generated.
TEST_F(Lumbra02Test, NewProjectWatchdogResetsAtTheLongestPeriod) {
  f.Load();
  Lines lines = SplitLines(f.SavedText());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "WDT 1 1 255"), lines.end());
  // The duty is already 50.25 rather than 50, because loading ran the SCL search and the achieved
  // value is what gets saved.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "I2C 0 0 0 0 0 0 50.250000 10000.000000"), lines.end());
  EXPECT_EQ(f.Body("void WDT_init()"), (Lines{C("initialize Watch-dog timer"), L("WDTR = 0xFF;", "period"),
                                              L("WDTMR = 0xC0;", "setting"), S("WDT_clear();")}));
  EXPECT_FALSE(HasRoutine("void INT_WDT() interrupt 17"));
  EXPECT_EQ(Names(f.grid().FindProperty("Watch-dog timer")), (Lines{"Use or not", "Action", "WDTR (8bit Hex)"}));
  EXPECT_EQ(d().vectors.size(), 22u);
}

TEST_F(Lumbra02Test, SdaHoldRegisterAndTheI2cRecord) {
  f.Load();
  EXPECT_EQ(Names(f.grid().FindProperty("I2C interface")).back(), "SDA hold (Slave)");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "Mode"}, "Master");
  f.Edit({"I2C interface", "SDA hold (Slave)"}, "Disable");
  // The register bit works in reverse: 1 turns the hold time off. It is stored in a field of its
  // own and saved as the sixth number of the I2C record.
  EXPECT_EQ(s().i2cControl1, 1);
  EXPECT_TRUE(f.Item({"I2C interface", "SDA hold (Slave)"})->IsVisible());
  // The line is written in master mode as well, where Lumbra01 writes no hold-time line at all.
  EXPECT_TRUE(Has("void I2C_init()", L("I2CCR1 = 0x01;", "Enable/Disable SDA hold time @slave mode")));
  f.Edit({"I2C interface", "SCLK Freq. (Hz)"}, "50000");
  f.Edit({"I2C interface", "SCLK High duty (%)"}, "40");
  // Takes the values the search left behind, not the typed ones, since those are what the file
  // will contain.
  const double freq = s().i2c.i2cSclFrequency, duty = s().i2c.i2cHighDuty;
  std::string saved = f.SavedText();
  EXPECT_NE(saved.find("I2C 1 0 1 0 0 1 "), std::string::npos) << saved;
  // Wipes the settings in memory, so that whatever is found after the load can only have come from
  // the saved project.
  s() = lumbra::RemoteSettings{};
  f.Load();
  EXPECT_EQ(s().i2cControl1, 1);
  EXPECT_DOUBLE_EQ(s().i2c.i2cSclFrequency, freq);
  EXPECT_NEAR(s().i2c.i2cHighDuty, duty, 1e-6);
  EXPECT_EQ(f.Item({"I2C interface", "SDA hold (Slave)"})->GetValue(), "Disable");
  f.Edit({"I2C interface", "Mode"}, "Slave");
  Lines body = f.Body("void I2C_init()");
  // The hold register comes after I2CMR here, while Lumbra01 writes it before. Comparing the whole
  // body fixes that order.
  EXPECT_EQ(body, (Lines{C("initialize I2C interface"), C("Slave"), L("I2CSAR = 0x00;", "I2C address 0"),
                         L("I2CSAR1 = 0x00;", "I2C address 1"), L("I2CMR = 0x48;", "setting"),
                         L("I2CCR1 = 0x01;", "Enable/Disable SDA hold time @slave mode")}));
}

TEST_F(Lumbra02Test, UartSamplingRates) {
  struct Case {
    double baud;
    int sampling, count;
    const char* uctrl04;
    const char* uctrl02;
  };
  // The divisor is the sampling rate times count + 1, and the count is limited to one byte. For
  // 2600 clocks, 8 x 325 would be exact too but is too long, which leaves 13 x 200.
  const Case cases[] = {
      // 12 MHz / 1248: 16 x 78, 8 x 156, 13 x 96 and 6 x 208 all reach it; the last tried wins.
      {9600.0, 3, 207, "UCTRL04 = 0x03;", "UCTRL02 |= 0x0C;"},
      {12e6 / (13.0 * 200), 2, 199, "UCTRL04 = 0x01;", "UCTRL02 |= 0x0C;"},  // only sampling 13
      {12000.0, 1, 124, "UCTRL04 = 0x00;", "UCTRL02 |= 0x0D;"},  // only sampling 8 (8 x 125)
      {1e9, 3, 0, "UCTRL04 = 0x03;", "UCTRL02 |= 0x0C;"},  // lowered to fsys / 6
  };
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    // Each refresh replaces the baud rate with the achieved one, so every case has to set its own
    // request first.
    s().uart.baud = c.baud;
    f.Refresh();
    EXPECT_EQ(s().uartSampling, c.sampling);
    EXPECT_EQ(s().uart.baudValue, c.count);
    EXPECT_TRUE(Has("void UART_init()", L(c.uctrl04, "change sampling rates if not 0")));
    // Sampling 8 differs from 16 only by bit 0 of UCTRL02, since UCTRL04 is 0x00 for it. The 13
    // and 6 rates are chosen through UCTRL04 and leave that bit clear.
    EXPECT_TRUE(Has("void UART_init()", L(c.uctrl02, "interrupt, speed")));
  }
  EXPECT_EQ(Fmt("%.6lf", 12e6 / 1248), "9615.384615");
}

TEST_F(Lumbra02Test, TriggerPortsPortsAndTwinLines) {
  f.Load();
  EXPECT_EQ(f.Item({"Ext. interrupt", "INT4", "Trigger port"})->GetOptions().size(), 16u);
  f.Edit({"Ext. interrupt", "INT4", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT4", "Trigger port"}, "P17");
  // The pin is stored as an index into the sixteen ports P00 to P17, so P17 is 8 + 7 = 15 and is
  // written as 0x0F.
  EXPECT_EQ(s().extInts[4].pin, 15);
  EXPECT_TRUE(Has("void ExINT_init()", L("EIPS4 = 0x0F;", "INT.4 = P17")));

  Lines port = f.Body("void port_init()");
  EXPECT_NE(std::find(port.begin(), port.end(), L("P3IO = 0xFF;", "direction")), port.end());
  Lines tail(port.end() - 4, port.end());
  EXPECT_EQ(tail, (Lines{L("//PMISC0   = 0x??;", "USART port, REMOUT TR"),
                         L("//PMISC1   = 0x??;", "Slew rate, IR pullup R"),
                         L("//PMISC2   = 0x??;", "Pre-driver rising/falling time"),
                         L("//PMISC3   = 0x??;", "Driver strength")}));

  f.Edit({"IR capture", "Use or not"}, "Use");
  f.Edit({"IR capture", "IR AMP"}, "Enable");
  Lines ir = f.Body("void IR_init()");
  ASSERT_GE(ir.size(), 2u);
  EXPECT_EQ(ir[1], L("IRCC0 = 0x80;", "IR AMP, IRRX input"));

  int pin = d().FindPinByName("KS1");
  ASSERT_GT(pin, 0);
  // Sets the alternative by its index, so it depends on KS1 being at index 1 of this pin's names.
  // The refresh below is needed to bring the key-scan function into the code.
  d().GetPin(pin)->selectedFunction = 1;
  f.Refresh();
  Lines key = f.Body("void KeyScan_init()");
  // The T-key hints end the body only because the key interrupt is off; an enable line would
  // otherwise follow them.
  Lines keyTail(key.end() - 2, key.end());
  EXPECT_EQ(keyTail, (Lines{L("//P0STR = 0x??;", "P0 T-key enable SFR"), L("//P1STR = 0x??;", "P1 T-key enable SFR")}));
}

TEST_F(Lumbra02Test, RefreshTwiceAndReopenChangeNothing) {
  f.Load();
  f.Edit({"UART interface", "Use or not"}, "Use");
  // 31250 baud needs 384 clocks, which 16 x 24, 8 x 48 and 6 x 64 all give. The tie has to be
  // settled the same way on every refresh and after reopening.
  f.Edit({"UART interface", "Baudrate"}, "31250");
  f.Edit({"I2C interface", "Use or not"}, "Use");
  f.Edit({"I2C interface", "SDA hold (Slave)"}, "Disable");
  f.Edit({"Ext. interrupt", "INT1", "Use or not"}, "Use");
  f.Edit({"Ext. interrupt", "INT1", "Trigger port"}, "P16");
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
