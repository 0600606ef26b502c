#include <gtest/gtest.h>

#include <cstdlib>

#include "devices/blocks/i2c/SingleAddressI2c.h"
#include "platform/Text.h"

namespace {

// A working data file keeps six decimals.
double AsStored(double v) { return std::strtod(Fmt("%lf", v).c_str(), nullptr); }

}  // namespace

// Under either rule a duty the search wrote back, and the same duty as a file keeps it, maps
// back to the counts it came from: refreshes and a save and reopen never move the registers.
TEST(SingleAddressI2c, WrittenBackDutyKeepsItsCounts) {
  int checked = 0;
  for (auto rule : {common::AchievedDuty::NearWholeCount, common::AchievedDuty::NearCountDuty}) {
    for (double fx : {1000000.0, 2500000.0, 10000000.0}) {
      for (double hz : {1000.0, 10000.0, 100000.0, 400000.0}) {
        for (double duty : {0.0, 20.0, 33.3, 50.0, 77.7, 100.0}) {
          SCOPED_TRACE(Fmt("%d %f %f %f", static_cast<int>(rule), fx, hz, duty));
          common::SingleAddressI2c s;
          s.sclHz = hz;
          s.highDuty = duty;
          common::FitSingleAddressI2c(s, fx, rule);
          EXPECT_FALSE(s.dutyTyped);
          const int low = s.lowCount, high = s.highCount;
          EXPECT_LE(low, 255);
          EXPECT_LE(high, 255);
          for (int round = 0; round < 3; ++round) {
            if (round == 2) {
              s.highDuty = AsStored(s.highDuty);
              s.sclHz = AsStored(s.sclHz);
            }
            common::FitSingleAddressI2c(s, fx, rule);
            ASSERT_EQ(s.lowCount, low);
            ASSERT_EQ(s.highCount, high);
          }
          ++checked;
        }
      }
    }
  }
  EXPECT_EQ(checked, 2 * 3 * 4 * 6);
}

// A typed duty is rounded to the nearest high count of the chosen period; the request is held
// to fx / 514 .. fx / 4 first.
TEST(SingleAddressI2c, TypedDutyIsRoundedWithinTheClockRange) {
  struct Case {
    double sclHz, duty;
    double achievedHz;
    int low, high;
  };
  const Case cases[] = {
      {10000.0, 50.0, 10000.0, 123, 123},
      {1.0, 50.0, 2500000.0 / 514, 255, 255},
      {1000000.0, 50.0, 625000.0, 0, 0},
      {10000.0, 20.0, 10000.0, 197, 49},
  };
  for (auto rule : {common::AchievedDuty::NearWholeCount, common::AchievedDuty::NearCountDuty}) {
    for (const Case& c : cases) {
      common::SingleAddressI2c s;
      s.sclHz = c.sclHz;
      s.highDuty = c.duty;
      common::FitSingleAddressI2c(s, 2500000.0, rule);
      EXPECT_DOUBLE_EQ(s.sclHz, c.achievedHz) << c.sclHz;
      EXPECT_EQ(s.lowCount, c.low) << c.sclHz;
      EXPECT_EQ(s.highCount, c.high) << c.sclHz;
    }
  }
}
