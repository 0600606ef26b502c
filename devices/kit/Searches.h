// The register-value searches that devices of several folders share: each takes the clock and
// the requested value and returns the register codes that come nearest, with the value they
// achieve. Free functions with no device state; every device passes in what differs.
#pragma once

#include <span>

namespace common {

// ---- Searches ---------------------------------------------------------------------------
// Every search compares candidates with the `<=` rule (the later candidate wins on equal
// error), in the order the hardware documentation lists them; periods come in and go out in
// ms, they are searched in seconds.

// BIT period = 2^(k+1) clocks, k 0..7.
struct BitFit {
  int index = 0;
  double periodMs = 0.0;
};
BitFit FitBit(double fx, double periodMs);

// BIT period = 2^(k+1) x prescaler clocks, prescalers 4096, 1024, 128, 16 (index 0..3), k 0..7.
struct BitPrescaledFit {
  int prescalerIndex = 0;
  int multiplierIndex = 0;
  double periodMs = 0.0;
};
BitPrescaledFit FitBitPrescaled(double fx, double periodMs);

// Buzzer output = fx / (2 * code * n), code 32/64/128/256, n 1..256.
struct BuzzerFit {
  int prescaler = 32;
  int count = 0;  // n - 1
  double frequency = 0.0;
};
BuzzerFit FitBuzzer(double fx, double frequency);

// Asynchronous UART rate = fx * (s+1) / (16(k+1)); double speed tried first.
struct UartFit {
  int value = 0;
  int doubleSpeed = 0;
  double baud = 0.0;
};
UartFit FitUartAsync(double fx, double baud);
// The same search trying every divider; FitUartAsync tries only those next to the request and
// must pick the same winner (kept for the equivalence test).
UartFit FitUartAsyncBrute(double fx, double baud);

// Synchronous UART (USI) rate = fx / (2(v+1)), v 1..255; the double-speed bit belongs to
// the asynchronous divider only, so it comes back 0.
UartFit FitUartSync(double fx, double baud);

// SPI clock of a USI channel = fx / (2(v+1)), v 2..255.
struct SpiFit {
  int divider = 2;
  double speedHz = 0.0;
};
SpiFit FitUsiSpi(double fx, double speedHz);

// How the high count is taken from the requested duty D: k * D / 100 or k * (D / 100); they
// differ at exact halves.
enum class SplitOrder {
  ProductFirst,   // k * D / 100
  QuotientFirst,  // k * (D / 100)
};

// I2C SCL of a USI channel = fx / (4(k+1)), k 0..510, the k clocks split into a high and a
// low count (each at most 255) by the requested high duty in per cent (0..100).
struct SclFit {
  double sclHz = 0.0;
  int lowCount = 0;
  int highCount = 0;
  double highDuty = 0.0;
};
SclFit FitScl(double fx, double sclHz, double highDuty, SplitOrder order = SplitOrder::ProductFirst);

// I2C SCL = fx / n, n = 4, 8, .. 2044, split into a high count h and a low count l (each at most
// 255, h + l = n / 4 - 1) with the high duty (4h + 3) / n. A typed or default duty (`dutyTyped`)
// is rounded to the nearest count. Any other duty (written back by this search, or read from the
// working data file) that the search can produce keeps its own high count, so a refresh and a
// save and reopen find the same counts again; the rounding alone would move a low duty on by one.
SclFit FitSclQuad(double fx, double sclHz, double highDuty, bool dutyTyped = false);

// How a candidate's period is computed. The two forms differ in the last bit, and since ties go
// to the later candidate, each part's search keeps the form its register tables were made with.
enum class CandidateOrder {
  ProductFirst,   // prescaler * N / fx
  QuotientFirst,  // (prescaler / fx) * N
};

// Prescaler x count search of a timer on the clock. `prescalers` is indexed by the register's
// clock-select code; they are tried from index 0 up, or from the last index down when
// `descending`. Counts run from minCount to maxCount; the request is first clamped to
// [min prescaler * minCount / fx, max prescaler * maxCount / fx].
struct ClockFit {
  int index = 0;
  int counts = 1;  // N; the count register takes N - 1
  double periodMs = 0.0;
  bool found = false;  // false when no candidate came within the request itself (a NaN request)
};
ClockFit FitClock(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                  int maxCount, CandidateOrder order = CandidateOrder::ProductFirst);
// The same search trying every count; FitClock tries only the counts next to the request
// and must pick the same winner (kept for the equivalence test and the benchmark).
ClockFit FitClockBrute(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                       int maxCount, CandidateOrder order = CandidateOrder::ProductFirst);

// The same search over clock choices given as tick lengths (seconds per count) rather than as
// prescalers of fx, for a timer with a fixed clock among its choices: candidates tick * N
// (quotient first), N minCount..maxCount, the ticks tried from index 0 up or from the last down;
// the request is first clamped to [lowerS, upperS] seconds. `index` is the position in `ticks`.
ClockFit FitTicks(std::span<const double> ticks, double periodMs, double lowerS, double upperS, bool descending,
                  int minCount, int maxCount);
ClockFit FitTicksBrute(std::span<const double> ticks, double periodMs, double lowerS, double upperS,
                       bool descending, int minCount, int maxCount);

// Period as a whole number of a base period (Timer1 matches): N * base, N minCount..maxCount.
struct MultipleFit {
  int counts = 1;
  double periodMs = 0.0;
};
MultipleFit FitMultiple(double basePeriodMs, double periodMs, int minCount, int maxCount);

// PWM duty v / N, v 4..N-1. A request below what the first candidate reaches keeps v = 4.
struct DutyFit {
  int dutyCount = 3;  // v - 1
  double dutyPercent = 0.0;
};
DutyFit FitDuty(int periodCounts, double dutyPercent);
// Every candidate tried; FitDuty tries only those next to the request (same winner).
DutyFit FitDutyBrute(int periodCounts, double dutyPercent);

// 8-bit Timer0 prescalers (clock-select codes 0..6) and Timer1 dividers (0..3).
inline constexpr int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
inline constexpr int kTimer1Dividers[] = {1, 2, 4, 8};

// Timer0 as PWM: the count is fixed at 256, prescalers tried from the largest down.
struct Timer0PwmFit {
  int index = 0;
  double periodMs = 0.0;
  DutyFit duty;
};
Timer0PwmFit FitTimer0Pwm(double fx, double periodMs, double dutyPercent);

// Timer1 as PWM: a period of N = 8..512 counts split into two phases of at most 256 counts.
struct Timer1PwmFit {
  bool found = false;
  int index = 0;
  int count = 0;      // second phase - 1
  int dutyCount = 0;  // first phase - 1
  double periodMs = 0.0;
  double dutyPercent = 0.0;
};
Timer1PwmFit FitTimer1Pwm(double fx, double periodMs, double dutyPercent);

// ---- Timer period and two-part PWM searches ---------------------------------------------

// The timer-mode period search: t is clamped to [lower, upper] by the caller; candidates
// (k + 1) * prescaler / fx for every prescaler in table order and k = 3..limit; a candidate
// replaces the best when its error is not larger, so the later one wins a tie.
struct TimerPeriodFit {
  int index = -1;  // prescaler index, -1 when nothing was chosen
  int count = 0;
};
TimerPeriodFit FitTimerPeriod(double t, double fx, const int* prescalers, int prescalerCount, int limit);
// The same search tried candidate by candidate; FitTimerPeriod gives the same choice on every
// input and only looks near each prescaler's ideal count.
TimerPeriodFit FitTimerPeriodBrute(double t, double fx, const int* prescalers, int prescalerCount, int limit);

// The two-part PWM search: t (seconds) is clamped by the caller; the prescalers are tried from
// the last to the first, the total count N = span + 2 from 8 to 512; the first part is
// (span + 0.5) * duty truncated, at least 3; a prescaler is left as soon as either part would
// need 256 or more. A later candidate wins a tie. When the duty was not typed and is exactly
// one a count pair gives, that pair's first part is kept, so a duty the search wrote back
// finds the same counts again.
struct PwmTwoPartFit {
  int index = -1;  // prescaler index, -1 when nothing was chosen
  int span = 0;    // N - 2
  int first = 0;   // first-part count; the second part is span - first
};
PwmTwoPartFit FitPwmTwoPart(double t, double duty, bool dutyTyped, double fx, const int* prescalers,
                            int prescalerCount);

// ---- Settling on an achieved value -------------------------------------------------------
// Some searches (the buzzers') can reach one frequency with several codes, and a result on
// the edge of one range is found in another range when searched again from the value it
// achieved: the registers would change on the next refresh. Searching once more from the
// achieved value settles on the code every later refresh finds; the frequency stays the same.
template <class Search>
auto SettleOnAchieved(Search search, double request) {
  auto first = search(request);
  return search(first.frequency);
}

}  // namespace common
