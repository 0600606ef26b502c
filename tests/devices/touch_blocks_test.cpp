// The record and clock blocks the touch-key parts (DravikCommon) and the Morvel/Nistra parts
// (MorvelBlocks) share: which lines a record takes, what it makes safe, and that writing gives
// back what was read.
#include <gtest/gtest.h>

#include <string>

#include "devices/morvel_nistra/MorvelBlocks.h"
#include "devices/touch/DravikCommon.h"
#include "framework/WorkData.h"

namespace {

TEST(DravikRecords, NumberedRecordsTakeOnlyTheirEntries) {
  // A number outside the entries, or none, leaves every entry as it was; a later line of the
  // same entry wins.
  const CDataReader in = CDataReader::FromText(
      "EXTINT1 1 1 4\nEXTINT2 1 1 5\nEXTINT-1 1 1 2\n"
      "TMR0 1 0 1 2 2.5 7 1 20.0\nTMR0 1 1 1 1 3.5 7 1 30.0\nTMR1 1 1 1 1 1.0 0 0 50.0\n");
  common::DetectionInput ext[2];
  common::ReadDetectionInputs(&in, "EXTINT", ext);
  EXPECT_FALSE(ext[0].use);
  EXPECT_TRUE(ext[1].use && ext[1].interrupt);
  EXPECT_EQ(ext[1].detection, 4);

  dravik::TimerSettings timer;
  dravik::ReadTimerRecords(&in, {&timer, 1});
  EXPECT_TRUE(timer.interrupt);
  EXPECT_EQ(timer.mode, 1);
  EXPECT_DOUBLE_EQ(timer.periodMs, 3.5);
  EXPECT_DOUBLE_EQ(timer.dutyPercent, 30.0);

  CDataWriter out;
  common::WriteDetectionInputs(&out, "EXTINT", ext);
  dravik::WriteTimerRecords(&out, {&timer, 1});
  EXPECT_EQ(out.Text(),
            "EXTINT0 0 0 0\nEXTINT1 1 1 4\n"
            "TMR0 1 1 1 1 3.500000 7 1 30.000000\n");
}

TEST(DravikRecords, SingleUartTakesTheFirstOrEveryLine) {
  const CDataReader in = CDataReader::FromText("UART 1 1 0 0 19200 1 8 1\nUART 0 0 1 1 4800 2\n");
  struct Case {
    bool everyLine;
    bool use, rx, tx, sync;
    double baud;
    int parity;
  };
  const Case cases[] = {
      {false, true, true, false, false, 19200.0, 1},
      // The second line's fields replace the first's; the fields it lacks stay.
      {true, false, false, true, true, 4800.0, 2},
  };
  for (const Case& c : cases) {
    common::UctrlUart u;
    u.Read(&in, c.everyLine);
    EXPECT_EQ(u.use, c.use) << c.everyLine;
    EXPECT_EQ(u.rxInterrupt, c.rx) << c.everyLine;
    EXPECT_EQ(u.txInterrupt, c.tx) << c.everyLine;
    EXPECT_EQ(u.sync, c.sync) << c.everyLine;
    EXPECT_DOUBLE_EQ(u.baud, c.baud) << c.everyLine;
    EXPECT_EQ(u.parity, c.parity) << c.everyLine;
    EXPECT_EQ(u.dataBits, 8) << c.everyLine;
  }
}

TEST(DravikRecords, ClockFieldsWithAndWithoutTheStopChoice) {
  struct Case {
    const char* line;
    bool withStop;
    int source, divider;
    bool stop;
    const char* written;
  };
  const Case cases[] = {
      {"CLK 0 2 1\n", false, 0, 2, false, "CLK 0 2\n"},
      {"CLK 0 2 1\n", true, 0, 2, true, "CLK 0 2 1\n"},
      // An unknown source runs the ring oscillator, an unknown divider divides by one.
      {"CLK 7 9 0\n", true, 1, 0, false, "CLK 1 0 0\n"},
      // Without the record the clock stays as it is.
      {"WDT 1 0 5\n", true, 0, 1, false, "CLK 0 1 0\n"},
  };
  for (const Case& c : cases) {
    int source = 0, divider = 1;
    bool stop = false;
    const dravik::ClockFields fields{source, divider, c.withStop ? &stop : nullptr};
    const CDataReader in = CDataReader::FromText(c.line);
    dravik::ReadClockRecord(&in, fields);
    EXPECT_EQ(source, c.source) << c.line << c.withStop;
    EXPECT_EQ(divider, c.divider) << c.line << c.withStop;
    EXPECT_EQ(stop, c.stop) << c.line << c.withStop;
    CDataWriter out;
    dravik::WriteClockRecord(&out, fields);
    EXPECT_EQ(out.Text(), c.written) << c.line << c.withStop;
  }
}

TEST(DravikRecords, PinChangeMasksAreCutToThePort) {
  const CDataReader in = CDataReader::FromText("PCI 511 -1\n");
  dravik::PinChangeMasks mask = {0, 0};
  dravik::ReadPinChangeRecord(&in, mask);
  EXPECT_EQ(mask[0], 0xFF);
  EXPECT_EQ(mask[1], 0xFF);
  CDataWriter out;
  dravik::WritePinChangeRecord(&out, mask);
  EXPECT_EQ(out.Text(), "PCI 255 255\n");
}

TEST(MorvelRecords, OneLineBlocksAreMadeSafe) {
  const CDataReader in = CDataReader::FromText(
      "ADC 1 1 1 12 9\nBIT 1 0 8\nFRC 1 1\nFRC 0 1\n");
  morvel::AdcSettings adc{.trigger = 3, .sampling = 0};
  morvel::ReadAdcRecord(&in, adc);
  EXPECT_TRUE(adc.use && adc.interrupt && adc.rightAlign);
  EXPECT_EQ(adc.trigger, 0);   // outside the nine triggers: not used
  EXPECT_EQ(adc.sampling, 2);  // outside fx/2 .. fx/64: fx/8

  bool bitUse = false, bitInterrupt = true;
  int period = 0;
  morvel::ReadBitRecord(&in, bitUse, bitInterrupt, period);
  EXPECT_TRUE(bitUse);
  EXPECT_FALSE(bitInterrupt);
  EXPECT_EQ(period, 5);

  // Every "FRC" line is read; the last one wins.
  bool frcUse = false, frcInterrupt = false;
  morvel::ReadFrcRecord(&in, frcUse, frcInterrupt);
  EXPECT_FALSE(frcUse);
  EXPECT_TRUE(frcInterrupt);

  CDataWriter out;
  morvel::WriteAdcRecord(&out, adc);
  morvel::WriteBitRecord(&out, bitUse, bitInterrupt, period);
  morvel::WriteFrcRecord(&out, frcUse, frcInterrupt);
  EXPECT_EQ(out.Text(), "ADC 1 1 1 0 2\nBIT 1 0 5\nFRC 0 1\n");
}

}  // namespace
