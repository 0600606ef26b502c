/*
 * Checks how a CLK line is read and written in two layouts, one with three values and one with
 * four. The readers take literal text or the text a CDataWriter has just produced, and fill fields
 * passed by reference. Those fields start at known values, so a test can tell a field that was
 * read from one left alone.
 */
#include <gtest/gtest.h>

#include "devices/blocks/clock/ClockRecords.h"

namespace {

// The three starting values differ from each other and from the values in the input lines, so a
// skipped or swapped field shows up.
struct ClockFields {
  int source = 7;
  int selection = 8;
  double hz = 9.0;
};

TEST(ClockRecord3, ReadsTheFirstClockLineWhateverItsCase) {
  auto in = CDataReader::FromText("B_isSingle 1\nclk 1 0 4000000.0\nCLK 2 5 1.0\n");
  ClockFields f;
  EXPECT_TRUE(common::ReadClockRecord3(&in, f.source, f.selection, f.hz));
  EXPECT_EQ(f.source, 1);
  EXPECT_EQ(f.selection, 0);
  EXPECT_DOUBLE_EQ(f.hz, 4000000.0);
}

TEST(ClockRecord3, MissingOrShortLinesChangeOnlyWhatTheyHold) {
  struct Case {
    const char* text;
    int source, selection;
    double hz;
  };
  // Values are taken left to right until one fails to parse. In "CLK 2 x 5.0" the source becomes
  // 2, then x stops the reading, so the selection stays 8 and the 5.0 behind it never reaches hz.
  // A text with no CLK line still returns true.
  const Case cases[] = {
      {"PORT001 0 1 0 0 0\n", 7, 8, 9.0},
      {"CLK 2\n", 2, 8, 9.0},
      {"CLK 2 12\n", 2, 12, 9.0},
      {"CLK 2 x 5.0\n", 2, 8, 9.0},
      {"CLK\n", 7, 8, 9.0},
  };
  for (const Case& c : cases) {
    auto in = CDataReader::FromText(c.text);
    ClockFields f;
    EXPECT_TRUE(common::ReadClockRecord3(&in, f.source, f.selection, f.hz)) << c.text;
    EXPECT_EQ(f.source, c.source) << c.text;
    EXPECT_EQ(f.selection, c.selection) << c.text;
    EXPECT_DOUBLE_EQ(f.hz, c.hz) << c.text;
  }
}

TEST(ClockRecord3, WritesOneLineAndReadsItBack) {
  CDataWriter out;
  EXPECT_TRUE(common::WriteClockRecord3(&out, 2, 12, 8000000.0));
  EXPECT_EQ(out.Text(), "CLK 2 12 8000000.000000\n");
  auto in = CDataReader::FromText(out.Text());
  ClockFields f;
  common::ReadClockRecord3(&in, f.source, f.selection, f.hz);
  EXPECT_EQ(f.source, 2);
  EXPECT_EQ(f.selection, 12);
  EXPECT_DOUBLE_EQ(f.hz, 8000000.0);
}

TEST(ClockRecord3, WithoutAFileBothFail) {
  ClockFields f;
  EXPECT_FALSE(common::ReadClockRecord3(nullptr, f.source, f.selection, f.hz));
  EXPECT_FALSE(common::WriteClockRecord3(nullptr, 0, 0, 0.0));
  // A failed read must leave the caller's value as it was.
  EXPECT_EQ(f.source, 7);
}

}  // namespace

namespace {

struct ClockValues4 {
  int source = 7, first = 7, second = 7;
  double hz = 7.0;
};

TEST(ClockRecord4, WritesFourValues) {
  CDataWriter out;
  EXPECT_TRUE(common::WriteClockRecord4(&out, 2, 3, 1, 8000000.0));
  EXPECT_EQ(out.Text(), "CLK 2 3 1 8000000.000000\n");
  EXPECT_FALSE(common::WriteClockRecord4(nullptr, 0, 0, 0, 0.0));
}

TEST(ClockRecord4, ReadsFirstMatchingLineAnyCase) {
  CDataReader in = CDataReader::FromText("B_isSingle 1\nclk 1 5 12 4000000.5\nCLK 2 2 2 2.0\n");
  ClockValues4 v;
  EXPECT_TRUE(common::ReadClockRecord4(&in, v.source, v.first, v.second, v.hz));
  EXPECT_EQ(v.source, 1);
  EXPECT_EQ(v.first, 5);
  EXPECT_EQ(v.second, 12);
  EXPECT_DOUBLE_EQ(v.hz, 4000000.5);
}

TEST(ClockRecord4, ShortOrMissingLineChangesOnlyWhatItHolds) {
  struct Case {
    const char* text;
    ClockValues4 expected;
  };
  // The x in the third case also blocks the valid 3 and 4.0 after it, so only the source changes.
  // The last case ends in a carriage return, which must not spoil the final value.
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
    ClockValues4 v;
    EXPECT_TRUE(common::ReadClockRecord4(&in, v.source, v.first, v.second, v.hz));
    EXPECT_EQ(v.source, c.expected.source);
    EXPECT_EQ(v.first, c.expected.first);
    EXPECT_EQ(v.second, c.expected.second);
    EXPECT_DOUBLE_EQ(v.hz, c.expected.hz);
  }
  ClockValues4 v;
  EXPECT_FALSE(common::ReadClockRecord4(nullptr, v.source, v.first, v.second, v.hz));
}

TEST(ClockRecord4, RoundTrip) {
  CDataWriter out;
  common::WriteClockRecord4(&out, 1, 4, 9, 6660000.0);
  CDataReader in = CDataReader::FromText(out.Text());
  ClockValues4 v;
  common::ReadClockRecord4(&in, v.source, v.first, v.second, v.hz);
  CDataWriter again;
  common::WriteClockRecord4(&again, v.source, v.first, v.second, v.hz);
  // Comparing the texts covers all four values at once: a field the reader missed would still hold
  // 7 and be written as such, unlike the original 1, 4, 9 and 6660000.
  EXPECT_EQ(again.Text(), out.Text());
}

}  // namespace
