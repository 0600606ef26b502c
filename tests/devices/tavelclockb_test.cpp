/*
 * Checks a CLK record with three integers and a frequency: the exact text written, which line is
 * read, and what short or malformed lines leave alone. Text passes through in-memory readers and
 * writers, and reads start from preset values.
 */
#include <gtest/gtest.h>

#include "devices/tavel1/TavelClockB.h"

namespace {

// The rows of expected values below fill these fields in declaration order, so reordering them
// changes what the rows mean. A 7 there marks a field the read must not touch.
struct ClockValues {
  int source = 7, first = 7, second = 7;
  double hz = 7.0;
};

TEST(TavelClockB, WritesFourValues) {
  CDataWriter out;
  EXPECT_TRUE(WriteClockRecordB(&out, 2, 3, 1, 8000000.0));
  EXPECT_EQ(out.Text(), "CLK 2 3 1 8000000.000000\n");
  EXPECT_FALSE(WriteClockRecordB(nullptr, 0, 0, 0, 0.0));
}

TEST(TavelClockB, ReadsFirstMatchingLineAnyCase) {
  CDataReader in = CDataReader::FromText("B_isSingle 1\nclk 1 5 12 4000000.5\nCLK 2 2 2 2.0\n");
  ClockValues v;
  EXPECT_TRUE(ReadClockRecordB(&in, v.source, v.first, v.second, v.hz));
  EXPECT_EQ(v.source, 1);
  EXPECT_EQ(v.first, 5);
  EXPECT_EQ(v.second, 12);
  EXPECT_DOUBLE_EQ(v.hz, 4000000.5);
}

TEST(TavelClockB, ShortOrMissingLineChangesOnlyWhatItHolds) {
  struct Case {
    const char* text;
    ClockValues expected;
  };
  // In "CLK 1 x 3 4.0" the x ends the reading, so second stays 7 even though a 3 follows; a
  // trailing carriage return must not spoil the last value.
  const Case cases[] = {
      {"PORT001 0 1 0 0 0\n", {7, 7, 7, 7.0}},
      {"CLK 1 2\n", {1, 2, 7, 7.0}},
      {"CLK 1 x 3 4.0\n", {1, 7, 7, 7.0}},
      {"CLK\n", {7, 7, 7, 7.0}},
      {"CLK 0 1 2 3.5\r\n", {0, 1, 2, 3.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CDataReader in = CDataReader::FromText(c.text);
    ClockValues v;
    EXPECT_TRUE(ReadClockRecordB(&in, v.source, v.first, v.second, v.hz));
    EXPECT_EQ(v.source, c.expected.source);
    EXPECT_EQ(v.first, c.expected.first);
    EXPECT_EQ(v.second, c.expected.second);
    EXPECT_DOUBLE_EQ(v.hz, c.expected.hz);
  }
  ClockValues v;
  EXPECT_FALSE(ReadClockRecordB(nullptr, v.source, v.first, v.second, v.hz));
}

TEST(TavelClockB, RoundTrip) {
  CDataWriter out;
  WriteClockRecordB(&out, 1, 4, 9, 6660000.0);
  CDataReader in = CDataReader::FromText(out.Text());
  ClockValues v;
  ReadClockRecordB(&in, v.source, v.first, v.second, v.hz);
  CDataWriter again;
  WriteClockRecordB(&again, v.source, v.first, v.second, v.hz);
  // Comparing text covers all four fields at once, including the frequency's six decimals.
  EXPECT_EQ(again.Text(), out.Text());
}

}  // namespace
