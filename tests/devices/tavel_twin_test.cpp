// The family's shared searches: the windowed clock search against the full one, and the
// written-back results staying put on a second search.
#include <gtest/gtest.h>

#include <cmath>

#include "devices/tavel2/TavelTwin.h"

namespace {

constexpr int kWide[] = {2048, 512, 64, 8, 4, 2, 1};

TEST(TavelTwinSearch, WindowedClockSearchPicksTheBruteForceWinner) {
  const double clocks[] = {1000000.0, 8000000.0, 3579545.0};
  for (double fx : clocks) {
    // Requests from below the lowest bound to above the highest, dense where ties are likely.
    for (double ms = 1e-6; ms < 400000.0; ms *= 1.061) {
      for (bool desc : {false, true}) {
        auto a = tavel2::FitClock(fx, ms, kWide, desc, 4, 65536);
        auto b = tavel2::FitClockBrute(fx, ms, kWide, desc, 4, 65536);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
      auto c = tavel2::FitClock(fx, ms, tavel2::kTimer0Prescalers, false, 4, 256);
      auto d = tavel2::FitClockBrute(fx, ms, tavel2::kTimer0Prescalers, false, 4, 256);
      ASSERT_EQ(c.index, d.index);
      ASSERT_EQ(c.counts, d.counts);
    }
    // Whole milliseconds hit exact ties between prescalers.
    for (int ms = 1; ms <= 150; ++ms) {
      auto a = tavel2::FitClock(fx, ms, kWide, false, 4, 65536);
      auto b = tavel2::FitClockBrute(fx, ms, kWide, false, 4, 65536);
      ASSERT_EQ(a.index, b.index) << fx << " " << ms;
      ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
    }
  }
}

TEST(TavelTwinSearch, AchievedValuesAreFixedPoints) {
  for (double fx : {1000000.0, 8000000.0, 3579545.0}) {
    for (double r = 0.5; r < 300000.0; r *= 1.37) {
      auto b1 = tavel2::FitBuzzer(fx, r);
      auto b2 = tavel2::FitBuzzer(fx, b1.frequency);
      EXPECT_EQ(b1.prescaler, b2.prescaler) << fx << " " << r;
      EXPECT_EQ(b1.count, b2.count) << fx << " " << r;
      auto c1 = tavel2::FitClock(fx, r / 1000, kWide, false, 4, 65536);
      auto c2 = tavel2::FitClock(fx, c1.periodMs, kWide, false, 4, 65536);
      EXPECT_EQ(c1.index, c2.index);
      EXPECT_EQ(c1.counts, c2.counts);
    }
    for (double duty = 0; duty <= 100; duty += 3.7) {
      for (double ms : {0.01, 0.1, 0.5, 1.0, 3.0}) {
        auto t1 = tavel2::FitTimer1Pwm(fx, ms, duty);
        ASSERT_TRUE(t1.found);
        auto t2 = tavel2::FitTimer1Pwm(fx, t1.periodMs, t1.dutyPercent);
        EXPECT_EQ(t1.index, t2.index) << fx << " " << ms << " " << duty;
        EXPECT_EQ(t1.count, t2.count) << fx << " " << ms << " " << duty;
        EXPECT_EQ(t1.dutyCount, t2.dutyCount) << fx << " " << ms << " " << duty;
      }
    }
  }
}

TEST(TavelTwinSearch, WindowedDutySearchPicksTheBruteForceWinner) {
  for (int N : {1, 4, 5, 8, 256, 257, 1000, 4097, 65536}) {
    for (double duty = -10; duty <= 120; duty += 0.173) {
      auto a = tavel2::FitDuty(N, duty);
      auto b = tavel2::FitDutyBrute(N, duty);
      ASSERT_EQ(a.dutyCount, b.dutyCount) << N << " " << duty;
    }
    for (int v = 0; v <= 100; ++v) ASSERT_EQ(tavel2::FitDuty(N, v).dutyCount, tavel2::FitDutyBrute(N, v).dutyCount);
  }
}

TEST(TavelTwinSearch, DutyBelowTheFirstCandidateKeepsCountThree) {
  EXPECT_EQ(tavel2::FitDuty(256, 0.0).dutyCount, 3);
  EXPECT_EQ(tavel2::FitDuty(1000, 0.1).dutyCount, 3);
  EXPECT_EQ(tavel2::FitDuty(1000, 50.0).dutyCount, 499);
  EXPECT_EQ(tavel2::FitDuty(1000, 150.0).dutyCount, 998);
}

// The USI-family searches: (clock, request) -> register values and achieved value, with the
// ties (later candidate wins) and both clamps.
TEST(TavelTwinSearch, UsiFamilySearchTable) {
  // BIT: 1 ms at 1 MHz, 128 x 8 and 16 x 64 both give 1.024 ms; the later wins.
  auto bit = tavel2::FitBitPrescaled(1000000.0, 1.0);
  EXPECT_EQ(bit.prescalerIndex, 3);
  EXPECT_EQ(bit.multiplierIndex, 5);
  EXPECT_DOUBLE_EQ(bit.periodMs, 1.024);
  bit = tavel2::FitBitPrescaled(8000000.0, 0.0);  // lower clamp 32/fx
  EXPECT_EQ(bit.prescalerIndex, 3);
  EXPECT_EQ(bit.multiplierIndex, 0);
  EXPECT_DOUBLE_EQ(bit.periodMs, 0.004);
  bit = tavel2::FitBitPrescaled(1000000.0, 1e9);  // upper clamp 1048576/fx
  EXPECT_EQ(bit.prescalerIndex, 0);
  EXPECT_EQ(bit.multiplierIndex, 7);

  // SPI: 0 Hz is raised to fx/512.
  auto spi = tavel2::FitUsiSpi(8000000.0, 0.0);
  EXPECT_EQ(spi.divider, 255);
  EXPECT_DOUBLE_EQ(spi.speedHz, 15625.0);
  spi = tavel2::FitUsiSpi(8000000.0, 1e9);  // fx/6
  EXPECT_EQ(spi.divider, 2);

  // Synchronous UART: clears double speed; both clamps.
  auto u = tavel2::FitUartSync(8000000.0, 1e9);
  EXPECT_EQ(u.value, 1);
  EXPECT_EQ(u.doubleSpeed, 0);
  EXPECT_DOUBLE_EQ(u.baud, 2000000.0);
  u = tavel2::FitUartSync(8000000.0, 0.0);
  EXPECT_EQ(u.value, 255);
  EXPECT_DOUBLE_EQ(u.baud, 15625.0);

  struct Scl {
    double fx, hz, duty;
    int low, high;
    double achieved, shownDuty;
  };
  const Scl rows[] = {
      {8000000.0, 100000.0, 50.0, 9, 10, 100000.0, 52.5},
      {8000000.0, 10000.0, 50.0, 99, 100, 10000.0, 50.25},
      {16000000.0, 10000.0, 80.0, 144, 255, 10000.0, 1022.0 * 100 / 1600},
      {8000000.0, 0.0, 0.0, 255, 255, 8000000.0 / 2044, 1022.0 * 100 / 2044},  // low 510 cut to 255
      {8000000.0, 1e9, 50.0, 0, 0, 2000000.0, 50.0},
  };
  for (const Scl& r : rows) {
    auto s = tavel2::FitScl(r.fx, r.hz, r.duty);
    EXPECT_EQ(s.lowCount, r.low) << r.hz;
    EXPECT_EQ(s.highCount, r.high) << r.hz;
    EXPECT_DOUBLE_EQ(s.sclHz, r.achieved) << r.hz;
    EXPECT_DOUBLE_EQ(s.highDuty, r.shownDuty) << r.hz;
    // Written back, the same counts come out again.
    auto again = tavel2::FitScl(r.fx, s.sclHz, s.highDuty);
    EXPECT_EQ(again.lowCount, s.lowCount);
    EXPECT_EQ(again.highCount, s.highCount);
  }
}

}  // namespace
