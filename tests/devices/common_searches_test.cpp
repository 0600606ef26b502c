// The family's shared searches: the windowed clock search against the full one, and the
// written-back results staying put on a second search.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "devices/kit/Searches.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace {

constexpr int kWide[] = {2048, 512, 64, 8, 4, 2, 1};

TEST(CommonSearches, WindowedClockSearchPicksTheBruteForceWinner) {
  const double clocks[] = {1000000.0, 8000000.0, 3579545.0};
  for (double fx : clocks) {
    // Requests from below the lowest bound to above the highest, dense where ties are likely.
    for (double ms = 1e-6; ms < 400000.0; ms *= 1.061) {
      for (bool desc : {false, true}) {
        for (auto order : {common::CandidateOrder::ProductFirst, common::CandidateOrder::QuotientFirst}) {
          auto a = common::FitClock(fx, ms, kWide, desc, 4, 65536, order);
          auto b = common::FitClockBrute(fx, ms, kWide, desc, 4, 65536, order);
          ASSERT_EQ(a.index, b.index) << fx << " " << ms;
          ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
          ASSERT_EQ(a.periodMs, b.periodMs) << fx << " " << ms;
        }
      }
      auto c = common::FitClock(fx, ms, common::kTimer0Prescalers, false, 4, 256);
      auto d = common::FitClockBrute(fx, ms, common::kTimer0Prescalers, false, 4, 256);
      ASSERT_EQ(c.index, d.index);
      ASSERT_EQ(c.counts, d.counts);
    }
    // Whole milliseconds hit exact ties between prescalers.
    for (int ms = 1; ms <= 150; ++ms) {
      for (auto order : {common::CandidateOrder::ProductFirst, common::CandidateOrder::QuotientFirst}) {
        auto a = common::FitClock(fx, ms, kWide, false, 4, 65536, order);
        auto b = common::FitClockBrute(fx, ms, kWide, false, 4, 65536, order);
        ASSERT_EQ(a.index, b.index) << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << fx << " " << ms;
      }
    }
  }
}

// The prescaler lists and count ranges the devices search with, at their own clocks.
TEST(CommonSearches, WindowedClockSearchOnTheDevicesLists) {
  struct Row {
    const char* what;
    std::vector<int> prescalers;
    bool descending;
    int minCount, maxCount;
    std::vector<double> clocks;
    double step = 1.083;  // between requests; the long sweeps take fewer
    int halves = 400;     // whole and half milliseconds tried
  };
  const Row rows[] = {
      {"Kestan timers", {2048, 512, 64, 8, 4, 2, 1}, false, 4, 65536, {125000.0, 250000.0, 500000.0, 1000000.0}},
      {"Lumbra Timer0", {2, 4, 16, 64, 256, 1024, 4096}, false, 4, 65536, {12000000.0, 8000000.0, 3000000.0}},
      {"Lumbra Timer1 PWM", {1, 2, 16}, true, 4, 1024, {12000000.0, 6000000.0}},
      {"Lumbra Timer1", {1, 2, 16}, false, 4, 256, {12000000.0, 4000000.0}},
      {"Lumbra Timer2/3", {1, 2, 4, 8, 16, 64, 256}, false, 4, 65536, {12000000.0, 8000000.0, 4500000.0}},
      {"Lumbra Timer3 PWM", {1, 2, 4, 8, 16, 64, 256}, true, 4, 65536, {12000000.0, 8000000.0}},
      {"Lumbra watch timer", {32, 64, 128, 256}, false, 4, 2097152, {12000000.0, 8000000.0}, 1.7, 24},
      {"Lumbra IR time base", {1, 2, 3, 4}, false, 4, 16384, {12000000.0, 6000000.0}},
      {"Morvel timers", {1, 4, 8, 16, 64, 256, 1024, 2048}, false, 4, 65536, {16000000.0, 128000.0}, 1.3, 60},
      {"Morvel PWM", {1, 4, 8, 16, 64, 256, 1024, 2048}, true, 4, 65536, {16000000.0, 32768.0}, 1.3, 60},
  };
  for (const Row& r : rows) {
    for (double fx : r.clocks) {
      for (double ms = 1e-6; ms < 400000.0; ms *= r.step) {
        auto a = common::FitClock(fx, ms, r.prescalers, r.descending, r.minCount, r.maxCount);
        auto b = common::FitClockBrute(fx, ms, r.prescalers, r.descending, r.minCount, r.maxCount);
        ASSERT_EQ(a.index, b.index) << r.what << " " << fx << " " << ms;
        ASSERT_EQ(a.counts, b.counts) << r.what << " " << fx << " " << ms;
      }
      // Whole and half milliseconds land on exact ties between prescalers.
      for (int half = 1; half <= r.halves; ++half) {
        auto a = common::FitClock(fx, half / 2.0, r.prescalers, r.descending, r.minCount, r.maxCount);
        auto b = common::FitClockBrute(fx, half / 2.0, r.prescalers, r.descending, r.minCount, r.maxCount);
        ASSERT_EQ(a.index, b.index) << r.what << " " << fx << " " << half / 2.0;
        ASSERT_EQ(a.counts, b.counts) << r.what << " " << fx << " " << half / 2.0;
      }
    }
  }
}

TEST(CommonSearches, AchievedValuesAreFixedPoints) {
  for (double fx : {1000000.0, 8000000.0, 3579545.0}) {
    for (double r = 0.5; r < 300000.0; r *= 1.37) {
      auto b1 = common::FitBuzzer(fx, r);
      auto b2 = common::FitBuzzer(fx, b1.frequency);
      EXPECT_EQ(b1.prescaler, b2.prescaler) << fx << " " << r;
      EXPECT_EQ(b1.count, b2.count) << fx << " " << r;
      auto c1 = common::FitClock(fx, r / 1000, kWide, false, 4, 65536);
      auto c2 = common::FitClock(fx, c1.periodMs, kWide, false, 4, 65536);
      EXPECT_EQ(c1.index, c2.index);
      EXPECT_EQ(c1.counts, c2.counts);
    }
    for (double duty = 0; duty <= 100; duty += 3.7) {
      for (double ms : {0.01, 0.1, 0.5, 1.0, 3.0}) {
        auto t1 = common::FitTimer1Pwm(fx, ms, duty);
        ASSERT_TRUE(t1.found);
        auto t2 = common::FitTimer1Pwm(fx, t1.periodMs, t1.dutyPercent);
        EXPECT_EQ(t1.index, t2.index) << fx << " " << ms << " " << duty;
        EXPECT_EQ(t1.count, t2.count) << fx << " " << ms << " " << duty;
        EXPECT_EQ(t1.dutyCount, t2.dutyCount) << fx << " " << ms << " " << duty;
      }
    }
  }
}

TEST(CommonSearches, WindowedDutySearchPicksTheBruteForceWinner) {
  for (int N : {1, 4, 5, 8, 256, 257, 1000, 4097, 65536}) {
    for (double duty = -10; duty <= 120; duty += 0.173) {
      auto a = common::FitDuty(N, duty);
      auto b = common::FitDutyBrute(N, duty);
      ASSERT_EQ(a.dutyCount, b.dutyCount) << N << " " << duty;
    }
    for (int v = 0; v <= 100; ++v) ASSERT_EQ(common::FitDuty(N, v).dutyCount, common::FitDutyBrute(N, v).dutyCount);
  }
}

TEST(CommonSearches, WindowedAsyncUartSearchPicksTheBruteForceWinner) {
  auto same = [](double fx, double baud) {
    const common::UartFit a = common::FitUartAsync(fx, baud), b = common::FitUartAsyncBrute(fx, baud);
    ASSERT_EQ(a.value, b.value) << fx << " " << baud;
    ASSERT_EQ(a.doubleSpeed, b.doubleSpeed) << fx << " " << baud;
    ASSERT_EQ(a.baud, b.baud) << fx << " " << baud;
  };
  for (double fx : {0.0, 32768.0, 125000.0, 1e6, 1843200.0, 4e6, 8e6, 11059200.0, 16e6, 20185088.0, 24e6}) {
    for (double baud = 0.5; baud < 4e7; baud *= 1.013) same(fx, baud);
    // Every rate the dividers give exactly (the two speeds share half of them: a tie), and the
    // points halfway between neighbours.
    for (int s = 0; s <= 1; ++s)
      for (int k = 0; k <= 255; ++k) {
        const double rate = fx * (s + 1) / (16.0 * (k + 1));
        same(fx, rate);
        same(fx, (rate + fx * (s + 1) / (16.0 * (k + 2))) / 2);
      }
    for (double baud : {-9600.0, 0.0, 300.0, 9600.0, 115200.0, 1e300, std::nan("")}) same(fx, baud);
  }
}

TEST(CommonSearches, DutyBelowTheFirstCandidateKeepsCountThree) {
  EXPECT_EQ(common::FitDuty(256, 0.0).dutyCount, 3);
  EXPECT_EQ(common::FitDuty(1000, 0.1).dutyCount, 3);
  EXPECT_EQ(common::FitDuty(1000, 50.0).dutyCount, 499);
  EXPECT_EQ(common::FitDuty(1000, 150.0).dutyCount, 998);
}

// The USI-family searches: (clock, request) -> register values and achieved value, with the
// ties (later candidate wins) and both clamps.
TEST(CommonSearches, UsiFamilySearchTable) {
  // BIT: 1 ms at 1 MHz, 128 x 8 and 16 x 64 both give 1.024 ms; the later wins.
  auto bit = common::FitBitPrescaled(1000000.0, 1.0);
  EXPECT_EQ(bit.prescalerIndex, 3);
  EXPECT_EQ(bit.multiplierIndex, 5);
  EXPECT_DOUBLE_EQ(bit.periodMs, 1.024);
  bit = common::FitBitPrescaled(8000000.0, 0.0);  // lower clamp 32/fx
  EXPECT_EQ(bit.prescalerIndex, 3);
  EXPECT_EQ(bit.multiplierIndex, 0);
  EXPECT_DOUBLE_EQ(bit.periodMs, 0.004);
  bit = common::FitBitPrescaled(1000000.0, 1e9);  // upper clamp 1048576/fx
  EXPECT_EQ(bit.prescalerIndex, 0);
  EXPECT_EQ(bit.multiplierIndex, 7);

  // SPI: 0 Hz is raised to fx/512.
  auto spi = common::FitUsiSpi(8000000.0, 0.0);
  EXPECT_EQ(spi.divider, 255);
  EXPECT_DOUBLE_EQ(spi.speedHz, 15625.0);
  spi = common::FitUsiSpi(8000000.0, 1e9);  // fx/6
  EXPECT_EQ(spi.divider, 2);

  // Synchronous UART: clears double speed; both clamps.
  auto u = common::FitUartSync(8000000.0, 1e9);
  EXPECT_EQ(u.value, 1);
  EXPECT_EQ(u.doubleSpeed, 0);
  EXPECT_DOUBLE_EQ(u.baud, 2000000.0);
  u = common::FitUartSync(8000000.0, 0.0);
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
    auto s = common::FitScl(r.fx, r.hz, r.duty);
    EXPECT_EQ(s.lowCount, r.low) << r.hz;
    EXPECT_EQ(s.highCount, r.high) << r.hz;
    EXPECT_DOUBLE_EQ(s.sclHz, r.achieved) << r.hz;
    EXPECT_DOUBLE_EQ(s.highDuty, r.shownDuty) << r.hz;
    // Written back, the same counts come out again.
    auto again = common::FitScl(r.fx, s.sclHz, s.highDuty);
    EXPECT_EQ(again.lowCount, s.lowCount);
    EXPECT_EQ(again.highCount, s.highCount);
  }
}

// The two ways of writing a candidate differ in the last bit, and the later candidate wins a
// tie: requests exactly halfway between two counts go one way or the other by the order.
TEST(CommonSearches, CandidateOrderDecidesTies) {
  struct Row {
    double fx, ms;
    int index, productCounts, quotientCounts;
  };
  const Row rows[] = {
      {1000000.0, 65.559, 5, 32779, 32780},
      {1000000.0, 65.573, 5, 32786, 32787},
      {1000000.0, 65.713, 5, 32856, 32857},
  };
  for (const Row& r : rows) {
    for (auto order : {common::CandidateOrder::ProductFirst, common::CandidateOrder::QuotientFirst}) {
      auto fast = common::FitClock(r.fx, r.ms, kWide, false, 4, 65536, order);
      auto brute = common::FitClockBrute(r.fx, r.ms, kWide, false, 4, 65536, order);
      EXPECT_EQ(fast.index, r.index) << r.ms;
      EXPECT_EQ(fast.counts, order == common::CandidateOrder::ProductFirst ? r.productCounts : r.quotientCounts)
          << r.ms;
      EXPECT_EQ(fast.index, brute.index) << r.ms;
      EXPECT_EQ(fast.counts, brute.counts) << r.ms;
      // The achieved period is written the way the candidates are.
      const double p = kWide[fast.index];
      EXPECT_EQ(fast.periodMs, (order == common::CandidateOrder::ProductFirst ? p * fast.counts / r.fx
                                                                              : p / r.fx * fast.counts) *
                                   1000);
    }
  }
}

TEST(CommonSearches, SclSplitOrderDiffersAtExactHalves) {
  // k = 50 at 8 MHz (SCL = 8 MHz / (4 x 51)); 29 % of 50 is 14.5 one way and just below the other.
  const double fx = 8000000.0, scl = fx / (4.0 * 51);
  EXPECT_EQ(common::FitScl(fx, scl, 29.0, common::SplitOrder::ProductFirst).highCount, 15);
  EXPECT_EQ(common::FitScl(fx, scl, 29.0, common::SplitOrder::QuotientFirst).highCount, 14);
  EXPECT_EQ(common::FitScl(fx, scl, 50.0, common::SplitOrder::QuotientFirst).highCount, 25);
}

TEST(CommonSearches, SettlingOnTheAchievedFrequencyIsAFixedPoint) {
  for (double fx : {1000000.0, 4000000.0, 8000000.0, 12000000.0}) {
    for (double r = 1.0; r < 300000.0; r *= 1.09) {
      auto search = [fx](double f) { return common::FitBuzzer(fx, f); };
      auto settled = common::SettleOnAchieved(search, r);
      auto again = search(settled.frequency);
      EXPECT_EQ(settled.prescaler, again.prescaler) << fx << " " << r;
      EXPECT_EQ(settled.count, again.count) << fx << " " << r;
      EXPECT_EQ(settled.frequency, again.frequency) << fx << " " << r;
    }
  }
}

// Written back, saved with six decimals and read again, every achievable duty of the PWM and
// SCL searches finds the same registers.
double ThroughFile(double v) { return std::stod(Fmt("%lf", v)); }

TEST(CommonSearches, AchievedDutiesSurviveASixDecimalSave) {
  const int dividers[] = {1, 2, 4, 8};
  for (double fx : {1000000.0, 4000000.0, 8000000.0, 16000000.0}) {
    for (double ms : {0.002, 0.01, 0.05, 0.1, 0.25, 0.5, 1.0, 2.0}) {
      for (int v = 0; v <= 100; ++v) {
        auto a = common::FitTimer1Pwm(fx, ms, v);
        auto b = common::FitTimer1Pwm(fx, ThroughFile(a.periodMs), ThroughFile(a.dutyPercent));
        ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << v;
        ASSERT_EQ(a.count, b.count) << fx << " " << ms << " " << v;
        ASSERT_EQ(a.dutyCount, b.dutyCount) << fx << " " << ms << " " << v;
      }
      // Two-part PWM: every first-part count of the span the period settles on.
      const double t = ms / 1000;
      auto first = common::FitPwmTwoPart(t, 0.5, true, fx, dividers, 4);
      if (first.index < 0) continue;
      const int m = first.span;
      const double achievedT = static_cast<double>(m + 2) * dividers[first.index] / fx;
      for (int low = 3; low <= m && low < 256; ++low) {
        if (m - low >= 256) continue;
        const double duty = static_cast<double>(low + 1) / (m + 2);
        auto direct = common::FitPwmTwoPart(achievedT, duty, false, fx, dividers, 4);
        auto reopened = common::FitPwmTwoPart(ThroughFile(achievedT * 1000) / 1000, ThroughFile(duty * 100) / 100,
                                              false, fx, dividers, 4);
        ASSERT_EQ(direct.index, reopened.index) << fx << " " << ms << " " << low;
        ASSERT_EQ(direct.span, reopened.span) << fx << " " << ms << " " << low;
        ASSERT_EQ(direct.first, reopened.first) << fx << " " << ms << " " << low;
      }
    }
    // SCL splits: every high count of a few dividers.
    for (double hz : {1000.0, 10000.0, 100000.0, 400000.0}) {
      auto base = common::FitSclQuad(fx, hz, 50.0);
      const int i = base.lowCount + base.highCount;
      for (int h = std::max(0, i - 255); h <= std::min(i, 255); ++h) {
        const double duty = (4.0 * h + 3) * 100 / (4.0 * i + 4);
        auto r = common::FitSclQuad(fx, ThroughFile(base.sclHz), ThroughFile(duty));
        ASSERT_EQ(r.highCount, h) << fx << " " << hz;
        ASSERT_EQ(r.lowCount, i - h) << fx << " " << hz;
      }
      auto usi = common::FitScl(fx, hz, 50.0);
      const int k = usi.lowCount + usi.highCount;
      for (int h = std::max(0, k - 255); h <= std::min(k, 255); ++h) {
        const double duty = (4.0 * h + 2) * 100 / (4.0 * k + 4);
        auto r = common::FitScl(fx, ThroughFile(usi.sclHz), ThroughFile(duty));
        ASSERT_EQ(r.highCount, h) << fx << " " << hz;
      }
    }
  }
}

// A typed duty is not mistaken for a written-back one: only a value within a few millionths of
// a count snaps.
TEST(CommonSearches, SnapLeavesTypedValuesAlone) {
  EXPECT_EQ(SnapToWhole(1999.9999999997), 2000.0);
  EXPECT_EQ(SnapToWhole(57.000003), 57.0);
  EXPECT_EQ(SnapToWhole(57.001), 57.001);
  EXPECT_EQ(SnapToWhole(0.5), 0.5);
  // 66.7 % of 300 counts is 200.1: a typed value, not a count.
  EXPECT_EQ(SnapToWhole(0.667 * 300 - 0.0), 0.667 * 300);
}

}  // namespace

namespace {

// Searching again from what a PWM search achieved (its period and duty) finds the same
// registers, so a second refresh never moves them.
TEST(CommonSearches, PwmSearchesAreFixedPoints) {
  const int dividers[] = {1, 2, 4, 8, 64, 256, 512, 1024};
  int checked = 0;
  for (double fx : {1000000.0, 2000000.0, 3000000.0, 4000000.0, 7000000.0, 8000000.0, 12000000.0, 16000000.0}) {
    for (double ms = 0.0005; ms < 600.0; ms *= 1.093) {
      for (double duty = 0; duty <= 100; duty += 2.9) {
        auto a = common::FitTimer1Pwm(fx, ms, duty);
        if (a.found) {
          auto b = common::FitTimer1Pwm(fx, a.periodMs, a.dutyPercent);
          ASSERT_TRUE(b.found);
          ASSERT_EQ(a.index, b.index) << fx << " " << ms << " " << duty;
          ASSERT_EQ(a.count, b.count) << fx << " " << ms << " " << duty;
          ASSERT_EQ(a.dutyCount, b.dutyCount) << fx << " " << ms << " " << duty;
        }
        const double t = ClampReal(ms / 1000, 8.0 / fx, 524288.0 / fx);
        auto c = common::FitPwmTwoPart(t, duty / 100, true, fx, dividers, 8);
        if (c.index >= 0) {
          const double t2 = static_cast<double>(c.span + 2) * dividers[c.index] / fx;
          const double d2 = static_cast<double>(c.first + 1) / (c.span + 2);
          auto d = common::FitPwmTwoPart(t2, d2, false, fx, dividers, 8);
          ASSERT_EQ(c.index, d.index) << fx << " " << ms << " " << duty;
          ASSERT_EQ(c.span, d.span) << fx << " " << ms << " " << duty;
          ASSERT_EQ(c.first, d.first) << fx << " " << ms << " " << duty;
        }
        ++checked;
      }
    }
  }
  EXPECT_GT(checked, 1000);
}

}  // namespace
