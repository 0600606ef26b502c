// The channel records of the parts with two USI units (Tavel10, Tavel13, Tavel14; the external
// interrupts also Tavel12), on their own: which lines a record takes, what it leaves alone.
#include <gtest/gtest.h>

#include "devices/blocks/serial/UsiChannelBlocks.h"

namespace {

// A channel number is valid from 0 to count - 1. Anything else, including an empty rest or text
// that is no number, gives -1, so the caller can skip the line.
TEST(UsiChannelRecords, ChannelNumberAfterTheTag) {
  struct Case {
    const char* rest;
    int count, channel;
  };
  // 15 and 16 stand on either side of the limit for 16 channels.
  const Case cases[] = {
      {"0 1 1 2", 16, 0}, {"15 1", 16, 15}, {"16 1", 16, -1}, {"-1 1", 16, -1}, {"", 16, -1}, {"x 1", 16, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(common::RecordChannel(c.rest, c.count), c.channel) << c.rest;
}

TEST(UsiChannelRecords, ExternalInterruptLinesTakeTheirEntryOnly) {
  common::EdgeExtInt ext[3];
  // Set beforehand so that the short EXTINT2 line is seen to clear it, while the fields it lacks
  // keep their values.
  ext[2].use = true;
  // EXTINT3 has no entry in an array of three and must be dropped without touching its neighbours.
  // The lines also come out of channel order.
  CDataReader in = CDataReader::FromText("EXTINT0 1 1 2\nEXTINT1 1 0 7\nEXTINT3 1 1 1\nEXTINT2 0\n");
  common::ReadEdgeExtInts(&in, ext);
  EXPECT_TRUE(ext[0].use && ext[0].interrupt);
  EXPECT_EQ(ext[0].edge, 2);
  EXPECT_EQ(ext[1].edge, 0);  // outside the list: rising
  EXPECT_FALSE(ext[2].use);   // a short line changes only what it holds
  EXPECT_FALSE(ext[2].interrupt);
  CDataWriter out;
  common::WriteEdgeExtInts(&out, ext);
  // Writing goes by array order and stores the corrected edge, so the 7 read for channel 1 comes
  // back as 0.
  EXPECT_EQ(out.Text(), "EXTINT0 1 1 2\nEXTINT1 1 0 0\nEXTINT2 0 0 0\n");
}

TEST(UsiChannelRecords, SpiRecordWithAndWithoutSpeedIndex) {
  common::SpiChannel spis[2];
  // Preset to a value that the shorter record cannot supply, to show that reading it leaves the
  // index alone.
  spis[1].speedIndex = 3;
  CDataReader usiOnly = CDataReader::FromText("SPI1 1 3 1 1 2 1 1 0 1 250000.5\n");
  // The flag tells whether a speed index follows the edge. Reader and writer must agree on it, or
  // each later field would be taken from its neighbour's place.
  common::ReadSpiChannels(&usiOnly, spis, false);
  EXPECT_TRUE(spis[1].use && spis[1].master && spis[1].msbFirst && spis[1].twoPin && spis[1].ssPin);
  EXPECT_EQ(spis[1].interrupt, 3);
  EXPECT_EQ(spis[1].edge, 2);
  EXPECT_EQ(spis[1].speedIndex, 3);  // not in this record
  EXPECT_FALSE(spis[1].txEnable);
  EXPECT_TRUE(spis[1].rxEnable);
  EXPECT_DOUBLE_EQ(spis[1].speedHz, 250000.5);
  CDataWriter without, with;
  common::WriteSpiChannels(&without, spis, false);
  common::WriteSpiChannels(&with, spis, true);
  // SPI0 had no line in the input, so it is written with its defaults.
  EXPECT_EQ(without.Text(), "SPI0 0 0 0 0 0 0 0 0 0 0.000000\nSPI1 1 3 1 1 2 1 1 0 1 250000.500000\n");
  EXPECT_EQ(with.Text(), "SPI0 0 0 0 0 0 0 0 0 0 0 0.000000\nSPI1 1 3 1 1 2 3 1 1 0 1 250000.500000\n");
  common::SpiChannel back[2];
  CDataReader again = CDataReader::FromText(with.Text());
  common::ReadSpiChannels(&again, back, true);
  EXPECT_EQ(back[1].speedIndex, 3);
  EXPECT_DOUBLE_EQ(back[1].speedHz, 250000.5);
}

TEST(UsiChannelRecords, I2cAndUartRoundTrip) {
  common::I2cChannel i2cs[2];
  i2cs[1] = {true, true, true, 0xA4, 40.0, 100000.0, 0, 0};
  common::UartChannel uarts[3];
  uarts[2].use = true;
  uarts[2].baud = 19200;
  uarts[2].dataBits = 7;
  CDataWriter out;
  common::WriteI2cChannels(&out, i2cs);
  common::WriteUartChannels(&out, uarts);
  common::I2cChannel i2cBack[2];
  common::UartChannel uartBack[3];
  // Both kinds of record share one text and one reader, so the first read must leave the UART
  // lines available to the second.
  CDataReader in = CDataReader::FromText(out.Text());
  common::ReadI2cChannels(&in, i2cBack);
  common::ReadUartChannels(&in, uartBack, 2);
  EXPECT_TRUE(i2cBack[1].use && i2cBack[1].interrupt && i2cBack[1].master);
  EXPECT_EQ(i2cBack[1].address, 0xA4);
  EXPECT_DOUBLE_EQ(i2cBack[1].highDuty, 40.0);
  EXPECT_DOUBLE_EQ(i2cBack[1].sclHz, 100000.0);
  EXPECT_TRUE(uartBack[2].use);
  EXPECT_DOUBLE_EQ(uartBack[2].baud, 19200);
  EXPECT_EQ(uartBack[2].dataBits, 7);
  // A plain UART channel is never synchronous, whatever its record says.
  uartBack[2].sync = true;
  // The last argument says that the channel cannot be synchronous; the flag is corrected in this
  // step, after the record has been read.
  common::FitUartChannel(uartBack[2], 8e6, false);
  EXPECT_FALSE(uartBack[2].sync);
}

}  // namespace
