// The basic interval timer, brown-out detector and buzzer blocks serve the Tavel05, Tavel07 and
// Tavel08 parts alike; these tests hold them to their behaviour on their own, without a device.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/i2c/SdaHoldI2c.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/bod/BrownOutBlock.h"
#include "framework/Source.h"
#include "tests/support/DeviceFixture.h"

namespace {

using Lines = std::vector<std::string>;

class SharedBlocks : public ::testing::Test {
 protected:
  SharedBlocks() {
    ResetGlobals();
    ResetSourceSections();
  }
  ~SharedBlocks() override { ResetGlobals(); }
  static Lines Body(const char* header) { return sourceSections[SECTION_PERIPHERALS].FunctionBody(header); }
  static bool Has(const char* header) { return sourceSections[SECTION_PERIPHERALS].HasFunction(header); }
  CDev_Parent dev;
};

// ---- Basic interval timer -----------------------------------------------------------------

struct BitCase {
  double fx, requestMs;
  int prescalerIndex, code;
  double periodMs;
};

TEST_F(SharedBlocks, BitSearchTable) {
  const BitCase cases[] = {
      {1e6, 1.0, 3, 5, 1.024},         // 128 x 8 and 16 x 64 tie: the later one wins
      {1e6, 0.0, 3, 0, 0.032},         // raised to 32 / fx
      {1e6, -5.0, 3, 0, 0.032},        // a negative request ends at the lower bound too
      {1e6, 2000.0, 0, 7, 1048.576},   // lowered to 1048576 / fx
      {8e6, 10.0, 1, 5, 8.192},
      {1e6, 0.048, 3, 1, 0.064},       // halfway between 0.032 and 0.064: the later one
      {16e6, 1e9, 0, 7, 65.536},       // upper bound at the fastest internal clock
      {16e6, 0.002, 3, 0, 0.002},      // lower bound: 32 / 16 MHz
  };
  for (const BitCase& c : cases) {
    common::BitBlock b;
    b.bitPeriodMs = c.requestMs;
    b.BestFit(c.fx);
    EXPECT_EQ(b.bitPrescalerIndex, c.prescalerIndex) << c.fx << " " << c.requestMs;
    EXPECT_EQ(b.bitCountCode, c.code) << c.fx << " " << c.requestMs;
    EXPECT_NEAR(b.bitPeriodMs, c.periodMs, 1e-9) << c.fx << " " << c.requestMs;
    // The achieved period finds itself again.
    common::BitBlock again = b;
    again.BestFit(c.fx);
    EXPECT_EQ(again.bitPrescalerIndex, b.bitPrescalerIndex);
    EXPECT_EQ(again.bitCountCode, b.bitCountCode);
    EXPECT_EQ(again.bitPeriodMs, b.bitPeriodMs);
  }
}

TEST_F(SharedBlocks, BitRecord) {
  common::BitBlock b;
  EXPECT_FALSE(b.Read(nullptr));
  CDataReader in = CDataReader::FromText("bit 5 0 2.5\nBIT 0 1 7.0\n");
  EXPECT_TRUE(b.Read(&in));
  EXPECT_TRUE(b.bitUse);  // 5 reads as in use
  EXPECT_FALSE(b.bitInterrupt);
  EXPECT_DOUBLE_EQ(b.bitPeriodMs, 2.5);  // the first line counts
  CDataReader none = CDataReader::FromText("BUZ 1 2.0\n");
  EXPECT_TRUE(b.Read(&none));
  EXPECT_DOUBLE_EQ(b.bitPeriodMs, 2.5);
  CDataReader shortLine = CDataReader::FromText("BIT 0\n");
  b.Read(&shortLine);
  EXPECT_FALSE(b.bitUse);
  EXPECT_DOUBLE_EQ(b.bitPeriodMs, 2.5);  // a short line changes only what it holds
  CDataWriter out;
  b.bitUse = true;
  b.bitPeriodMs = 1.024;
  EXPECT_TRUE(b.Write(&out));
  EXPECT_EQ(out.Text(), "BIT 1 0 1.024000\n");
  EXPECT_FALSE(b.Write(nullptr));
}

TEST_F(SharedBlocks, BitCode) {
  common::BitBlock b;
  b.bitInterrupt = true;
  b.BestFit(1e6);
  b.Emit(dev, 22);
  EXPECT_FALSE(Has("void BIT_init()"));  // interrupt alone writes nothing
  b.bitUse = true;
  b.bitInterrupt = false;
  b.bitPeriodMs = 1.0;
  b.BestFit(1e6);
  b.Emit(dev, 22);
  EXPECT_EQ(Body("void BIT_init()"),
            (Lines{"\t// initialize Basic interval timer", "\tBITCR = 0x65;   \t// period = 1.024000mS",
                   "\tBITCR |= 0x08;  \t// clear counter", "\tBITCR &= 0x7F;  \t// clear BIT interrupt flag"}));
}

// ---- Brown-out detector ---------------------------------------------------------------------

TEST_F(SharedBlocks, BodCodeTable) {
  struct Case {
    bool mode;
    int reset, indicator;
    const char* lvrcr;  // nullptr: no BOD_init at all
    const char* lvicr;
  };
  const Case cases[] = {
      {false, 1, 0, nullptr, nullptr},
      {true, 1, 0, "\tLVRCR = 0x80;   \t// Set LVR level", "\tLVICR = 0x00;   \t// Set LVI level"},
      {false, 0, 6, "\tLVRCR = 0x01;   \t// Set LVR level", "\tLVICR = 0x15;   \t// Set LVI level"},
      {false, 14, 0, "\tLVRCR = 0x1A;   \t// Set LVR level", "\tLVICR = 0x00;   \t// Set LVI level"},
      {false, 2, 0, "\tLVRCR = 0x02;   \t// Set LVR level", "\tLVICR = 0x00;   \t// Set LVI level"},
      {true, 0, 13, "\tLVRCR = 0x81;   \t// Set LVR level", "\tLVICR = 0x1C;   \t// Set LVI level"},
      {false, 1, 1, "\tLVRCR = 0x00;   \t// Set LVR level", "\tLVICR = 0x10;   \t// Set LVI level"},
  };
  for (const Case& c : cases) {
    ResetSourceSections();
    common::BrownOutBlock b;
    b.bodLvrenMode = c.mode;
    b.bodResetLevel = c.reset;
    b.bodIndicatorLevel = c.indicator;
    b.Emit();
    if (!c.lvrcr) {
      EXPECT_FALSE(Has("void BOD_init()"));
      EXPECT_EQ(sourceSections[SECTION_MAIN].Text().find("BOD_init()"), std::string::npos);
      continue;
    }
    EXPECT_EQ(Body("void BOD_init()"), (Lines{"\t// initialize BOD (Brown out detector)", c.lvrcr, c.lvicr}))
        << c.mode << " " << c.reset << " " << c.indicator;
  }
}

TEST_F(SharedBlocks, BodRecord) {
  common::BrownOutBlock b;
  b.bodLvrenMode = true;
  b.bodResetLevel = 5;
  CDataReader lower = CDataReader::FromText("bod 0 1 0\n");
  EXPECT_TRUE(b.Read(&lower));
  EXPECT_FALSE(b.bodLvrenMode);
  EXPECT_EQ(b.bodResetLevel, 1);
  b.Emit();
  EXPECT_FALSE(Has("void BOD_init()"));
  // Levels outside their lists fall back to the defaults; the mode reads as 0 or 1.
  CDataReader bad = CDataReader::FromText("Bod 7 15 14\n");
  b.Read(&bad);
  EXPECT_TRUE(b.bodLvrenMode);
  EXPECT_EQ(b.bodResetLevel, 1);
  EXPECT_EQ(b.bodIndicatorLevel, 0);
  CDataWriter out;
  EXPECT_TRUE(b.Write(&out));
  EXPECT_EQ(out.Text(), "Bod 1 1 0\n");
  EXPECT_FALSE(b.Read(nullptr));
  EXPECT_FALSE(b.Write(nullptr));
}

// ---- A/D converter (ADCCRL/ADCCRH) ---------------------------------------------------------

const char* const kTwoTriggers[] = {"ADST", "Timer match"};
const char* const kFourTriggers[] = {"ADST", "T0", "T1", "T2"};

// Which "ADC" line counts and how far a trigger reaches are values of the part's form.
TEST_F(SharedBlocks, AdccrlRecordFollowsTheForm) {
  struct Case {
    common::AdccrlAdcForm form;
    const char* text;
    bool use;
    int trigger, sampling;
    const char* saved;
  };
  const Case cases[] = {
      {{.triggers = kFourTriggers}, "adc 1 0 1 3 2\nADC 0 1 0 1 1\n", true, 3, 2, "ADC 1 0 1 3 2\n"},
      {{.triggers = kFourTriggers, .lastRecord = true}, "adc 1 0 1 3 2\nADC 0 1 0 1 1\n", false, 1, 1,
       "ADC 0 1 0 1 1\n"},
      // Outside the list (or the four clocks) reads as 0 whichever line counts.
      {{.triggers = kTwoTriggers}, "ADC 1 1 1 2 4\n", true, 0, 0, "ADC 1 1 1 0 0\n"},
      {{.triggers = kFourTriggers, .lastRecord = true}, "ADC 1 1 1 1 1\nADC 1 1 1 9 -1\n", true, 0, 0,
       "ADC 1 1 1 0 0\n"},
      // No trigger list: four values, the fourth the clock.
      {common::kAdccrlAdc, "ADC 1 0 0 3\n", true, 0, 3, "ADC 1 0 0 3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    common::AdccrlAdcBlock b;
    CDataReader in = CDataReader::FromText(c.text);
    EXPECT_TRUE(b.Read(&in, c.form));
    EXPECT_EQ(b.use, c.use);
    EXPECT_EQ(b.trigger, c.trigger);
    EXPECT_EQ(b.sampling, c.sampling);
    CDataWriter out;
    EXPECT_TRUE(b.Write(&out, c.form));
    EXPECT_EQ(out.Text(), c.saved);
  }
}

// The interrupt, the 10-bit shift and the AVref choice come from the form; the trigger sits in
// ADCCRH bits 3..6.
TEST_F(SharedBlocks, AdccrlCodeFollowsTheForm) {
  common::AdccrlAdcBlock b{.use = true, .interrupt = true, .align = false, .trigger = 1, .sampling = 2};
  b.Emit(dev, {.triggers = kTwoTriggers, .irq = {"IE1", 0x01, 6}, .tenBit = true, .avrefPin = false});
  const Lines init = Body("void ADC_init()");
  ASSERT_GE(init.size(), 4u);
  EXPECT_NE(init[1].find("ADCCRL = 0x80;"), std::string::npos);
  EXPECT_NE(init[2].find("ADCCRH = 0x0A;"), std::string::npos);
  EXPECT_NE(init[3].find("IE1 |= 0x01;"), std::string::npos);
  bool sixBitShift = false;
  for (const std::string& line : Body("unsigned int ADC_read()")) sixBitShift |= line.find("adcVal >>= 6;") != std::string::npos;
  EXPECT_TRUE(sixBitShift);
}

// ---- Buzzer -------------------------------------------------------------------------------

TEST_F(SharedBlocks, BuzzerSearchTable) {
  struct Case {
    double fx, request;
    int prescaler, count;
    double frequency;
  };
  const Case cases[] = {
      {1e6, 2000.0, 32, 7, 1953.125},            // count 8 (1953.125) beats count 7 (2232.14)
      {1e6, 0.0, 256, 255, 1e6 / 131072},        // raised to fx / 131072
      {1e6, 1e9, 32, 0, 1e6 / 64},               // lowered to fx / 64
      {8e6, 2000.0, 32, 62, 8e6 / (64 * 63)},
      {1e6, 1e6 / 16384, 32, 255, 1e6 / 16384},  // the lower end of the first range takes code 32
      // Below the first range: prescaler 64's nearest count gives 1e6 / 16384, the lower edge of
      // prescaler 32's range, which reaches it with count 256; the search settles there at once.
      {1e6, 1e6 / 16384 * 0.999, 32, 255, 1e6 / 16384},
  };
  for (const Case& c : cases) {
    common::BuzzerBlock b;
    b.buzFrequencyHz = c.request;
    b.BestFit(c.fx);
    EXPECT_EQ(b.buzPrescaler, c.prescaler) << c.fx << " " << c.request;
    EXPECT_EQ(b.buzCount, c.count) << c.fx << " " << c.request;
    EXPECT_NEAR(b.buzFrequencyHz, c.frequency, 1e-9) << c.fx << " " << c.request;
    common::BuzzerBlock again = b;
    again.BestFit(c.fx);
    EXPECT_EQ(again.buzPrescaler, b.buzPrescaler);
    EXPECT_EQ(again.buzCount, b.buzCount);
    EXPECT_EQ(again.buzFrequencyHz, b.buzFrequencyHz);
  }
}

TEST_F(SharedBlocks, BuzzerSearchIsStableOverASweep) {
  for (double fx : {500000.0, 1e6, 8e6, 15990800.0}) {
    for (double f = fx / 140000; f < fx / 60; f *= 1.013) {
      common::BuzzerBlock b;
      b.buzFrequencyHz = f;
      b.BestFit(fx);
      ASSERT_GE(b.buzCount, 0);
      ASSERT_LE(b.buzCount, 255);
      common::BuzzerBlock again = b;
      again.BestFit(fx);
      ASSERT_EQ(again.buzFrequencyHz, b.buzFrequencyHz) << fx << " " << f;
    }
  }
}

TEST_F(SharedBlocks, BuzzerRecordAndCode) {
  common::BuzzerBlock b;
  CDataReader in = CDataReader::FromText("buz 3 2000\nBUZ 0 10\n");
  EXPECT_TRUE(b.Read(&in));
  EXPECT_TRUE(b.buzUse);
  EXPECT_DOUBLE_EQ(b.buzFrequencyHz, 2000.0);
  b.BestFit(1e6);
  CDataWriter out;
  EXPECT_TRUE(b.Write(&out));
  EXPECT_EQ(out.Text(), "BUZ 1 1953.125000\n");
  b.Emit();
  EXPECT_EQ(Body("void BUZ_init()"), (Lines{"\t// initialize Buzzer", "\t// Frequency (Hz) = 1953.125000",
                                            "\tBUZCR = 0x00;   \t// clock source", "\tBUZDR = 0x07;   \t// count value"}));
  EXPECT_EQ(Body("void BUZ_OnOff(unsigned char On)"),
            (Lines{"\t// Buzzer ON(On=1) / OFF(On=0)", "\tBUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));\t// ON / OFF"}));
  EXPECT_EQ(sourceSections[SECTION_MAIN].Text().find("BUZ_OnOff"), std::string::npos);

  ResetSourceSections();
  b.buzUse = false;
  b.buzFrequencyHz = 0.0;
  b.BestFit(1e6);  // the search runs whether or not the buzzer is used
  b.Emit();
  EXPECT_FALSE(Has("void BUZ_init()"));
  EXPECT_DOUBLE_EQ(b.buzFrequencyHz, 1e6 / 131072);
  b.buzUse = true;
  b.Emit();
  EXPECT_EQ(Body("void BUZ_init()")[2], "\tBUZCR = 0x06;   \t// clock source");
  EXPECT_EQ(Body("void BUZ_init()")[3], "\tBUZDR = 0xFF;   \t// count value");
}

// ---- I2C ----------------------------------------------------------------------------------

// A numbered channel carries its digit in every register (its mode register as I2CMR<n>0); a
// part with a single channel writes I2CMR and I2CMR1, and the hold line follows the setting.
TEST_F(SharedBlocks, SdaHoldI2cLinesNameTheChannel) {
  common::SdaHoldI2cSettings s;
  s.i2cMaster = true;
  s.i2cInterrupt = true;
  s.i2cSclFrequency = 100000.0;
  s.i2cLowCount = 0x12;
  s.i2cHighCount = 0x34;
  const FuncHeader h("void I2C_init()");
  common::EmitSdaHoldI2cLines(h, s, 1);
  s.i2cMaster = false;
  s.i2cInterrupt = false;
  s.sdaHold = false;
  s.i2cAddress0 = 0xA1;
  s.i2cAddress1 = 0x42;
  common::EmitSdaHoldI2cLines(h, s, -1);
  EXPECT_EQ(Body("void I2C_init()"),
            (Lines{"\t// I2C1 Master : Frequency(Hz) = 100000.000000", "\t// High duty = 50.000000(%)",
                   "\tI2CSCLLR1 = 0x12;\t// low count", "\tI2CSCLHR1 = 0x34;\t// high count",
                   "\tI2CMR10 = 0x5C; \t// setting", "\tI2CMR11 = 0x00; \t// if 0, enable SDA hold time",
                   "\t// I2C Slave", "\tI2CSAR0 = 0xA0; \t// I2C address 0", "\tI2CSAR1 = 0x42; \t// I2C address 1",
                   "\tI2CMR = 0x48;   \t// setting", "\tI2CMR1 = 0x01;  \t// if 0, enable SDA hold time"}));
}

// The refresh shows the addresses for a slave and the SCL items for a master; "Use or not" is
// redrawn from the setting only where the part asks for it (the touch parts leave it as shown).
TEST_F(SharedBlocks, I2cShowRedrawsTheUseChoiceOnlyWhenAsked) {
  for (const bool showUse : {true, false}) {
    for (const bool master : {false, true}) {
      CPropertyGrid grid;
      common::I2cSettings s;
      CGridProperty* g = common::BuildI2cGroup(dev, &grid, s);
      ASSERT_NE(g, nullptr);
      s.i2cUse = true;
      s.i2cMaster = master;
      s.i2cAddress0 = 0x54;
      s.i2cSclFrequency = 100000;
      common::ShowI2cGroup(g, s, showUse);
      EXPECT_EQ(g->GetSubItem(0)->GetValue(), showUse ? "Use" : "Not use") << showUse;
      EXPECT_EQ(g->GetSubItem(3)->GetValue(), "0x54");
      EXPECT_EQ(g->GetSubItem(5)->GetValue(), "100000.000000");
      EXPECT_EQ(g->GetSubItem(3)->IsVisible(), !master);
      EXPECT_EQ(g->GetSubItem(5)->IsVisible(), master);
    }
  }
}

}  // namespace
