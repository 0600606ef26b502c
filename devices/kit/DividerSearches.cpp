/*
 * Turns requested periods into prescaler selects and counts, matching exponents for the interval
 * timer and leaving the 16-bit timers' search to FitClock and FitDuty.
 */
#include "devices/kit/DividerSearches.h"

namespace common {

BitDividerSplit SplitBitDivider(int period) {
  static const int kPrescalerExp[] = {11, 8, 4, 1};
  BitDividerSplit r;
  r.period = period < 0 ? 0 : (period > 17 ? 17 : period);
  // Period 9 wants exponent 11: 2^11 overshoots, then 2^8 with counter select 2 gives 8 + 2 + 1.
  // The pairs cover 2..19, so a clamped period always matches.
  const int want = r.period + 2;
  for (int p = 0; p < 4; ++p) {
    for (int c = 0; c < 8; ++c) {
      if (kPrescalerExp[p] + c + 1 == want) {
        r.prescalerSelect = p;
        r.counterSelect = c;
        return r;
      }
    }
  }
  return r;
}

PrescaledTimerFit FitEightStepTimer(double fx, double periodMs, bool pwm, double dutyPercent, CandidateOrder order) {
  return FitPrescaledTimer(fx, periodMs, kEightStepPrescalers, pwm, pwm, dutyPercent, order);
}

PrescaledTimerFit FitPrescaledTimer(double fx, double periodMs, std::span<const int> prescalers, bool descending,
                                    bool pwm, double dutyPercent, CandidateOrder order) {
  ClockFit c = FitClock(fx, periodMs, prescalers, descending, 4, 65536, order);
  PrescaledTimerFit r;
  r.prescalerIndex = c.index;
  // Stored as N - 1, while FitDuty below takes N itself.
  r.count = c.counts - 1;
  r.periodMs = c.periodMs;
  if (pwm) {
    DutyFit d = FitDuty(c.counts, dutyPercent);
    r.dutyCount = d.dutyCount;
    r.dutyPercent = d.dutyPercent;
  }
  return r;
}

}  // namespace common
