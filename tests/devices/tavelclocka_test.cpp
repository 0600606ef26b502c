/*
 * Checks the three-value CLK record by parsing text held in memory and by comparing the text the
 * writer produces. Reads start from preset fields, so a value the line fails to supply shows up as
 * its preset.
 */
#include <gtest/gtest.h>

#include "devices/tavel1/TavelClockA.h"

namespace {

// The presets differ from one another and from the stored values in these tests, so a skipped or
// swapped field is noticed.
struct ClockFields {
  int source = 7;
  int selection = 8;
  double hz = 9.0;
};

TEST(TavelClockA, ReadsTheFirstClockLineWhateverItsCase) {
  auto in = CDataReader::FromText("B_isSingle 1\nclk 1 0 4000000.0\nCLK 2 5 1.0\n");
  ClockFields f;
  EXPECT_TRUE(ReadTavelClockA(&in, f.source, f.selection, f.hz));
  EXPECT_EQ(f.source, 1);
  EXPECT_EQ(f.selection, 0);
  EXPECT_DOUBLE_EQ(f.hz, 4000000.0);
}

TEST(TavelClockA, MissingOrShortLinesChangeOnlyWhatTheyHold) {
  struct Case {
    const char* text;
    int source, selection;
    double hz;
  };
  // Reading stops at the first field that isn't a number: "CLK 2 x 5.0" sets source to 2, yet hz
  // stays 9.0 although 5.0 follows.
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
    // A missing CLK line still returns true; only the null reader below gives false.
    EXPECT_TRUE(ReadTavelClockA(&in, f.source, f.selection, f.hz)) << c.text;
    EXPECT_EQ(f.source, c.source) << c.text;
    EXPECT_EQ(f.selection, c.selection) << c.text;
    EXPECT_DOUBLE_EQ(f.hz, c.hz) << c.text;
  }
}

TEST(TavelClockA, WritesOneLineAndReadsItBack) {
  CDataWriter out;
  EXPECT_TRUE(WriteTavelClockA(&out, 2, 12, 8000000.0));
  EXPECT_EQ(out.Text(), "CLK 2 12 8000000.000000\n");
  auto in = CDataReader::FromText(out.Text());
  ClockFields f;
  ReadTavelClockA(&in, f.source, f.selection, f.hz);
  EXPECT_EQ(f.source, 2);
  EXPECT_EQ(f.selection, 12);
  EXPECT_DOUBLE_EQ(f.hz, 8000000.0);
}

TEST(TavelClockA, WithoutAFileBothFail) {
  ClockFields f;
  EXPECT_FALSE(ReadTavelClockA(nullptr, f.source, f.selection, f.hz));
  EXPECT_FALSE(WriteTavelClockA(nullptr, 0, 0, 0.0));
  EXPECT_EQ(f.source, 7);
}

}  // namespace
