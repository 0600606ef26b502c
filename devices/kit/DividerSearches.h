// Two searches of the Folvin families: the split of the basic interval timer's divider into a
// prescaler and a counter, and the 16-bit timer search over the eight-step prescaler table
// 1 .. 2048 (with its PWM duty). Free functions; each device passes its own settings.
#pragma once

#include "devices/kit/Searches.h"

namespace common {

// The BIT divides by 2^(period + 2), period 0..17 (1/4 .. 1/524288). The prescaler selects
// 0..3 stand for 2^11, 2^8, 2^4, 2^1, the counter selects 0..7 for 2^1 .. 2^8; the first pair
// (prescaler select outer, counter select inner) whose exponents add up wins. `period` is
// clamped to 0..17 first.
struct BitDividerSplit {
  int period = 0;
  int prescalerSelect = 0;
  int counterSelect = 0;
};
BitDividerSplit SplitBitDivider(int period);

// The prescalers of the Folvin 16-bit timers by clock-select code.
inline constexpr int kEightStepPrescalers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};

// A 16-bit timer on the system clock: prescaler x N (N 4..65536) nearest to the period, the
// prescalers tried from the smallest up (timer, capture) or from the largest down (PWM); for a
// PWM also the duty count. The request is clamped to [4 / fx, 2^27 / fx].
struct PrescaledTimerFit {
  int prescalerIndex = 0;
  int count = 0;  // N - 1
  double periodMs = 0.0;
  int dutyCount = 3;
  double dutyPercent = 0.0;
};
PrescaledTimerFit FitEightStepTimer(double fx, double periodMs, bool pwm, double dutyPercent,
                                    CandidateOrder order = CandidateOrder::ProductFirst);
// The same search over a part's own `prescalers`, tried from the last down where `descending`.
PrescaledTimerFit FitPrescaledTimer(double fx, double periodMs, std::span<const int> prescalers, bool descending,
                                    bool pwm, double dutyPercent, CandidateOrder order);

}  // namespace common
