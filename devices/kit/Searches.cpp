#include "devices/kit/Searches.h"

#include <algorithm>
#include <cmath>

#include "framework/DeviceKit.h"

namespace common {

namespace {

// The counts worth trying for a request x (in counts) among minCount..maxCount: the few
// whole numbers around x. The candidates' errors fall towards x and rise after it, so the
// brute-force winner (the last of the smallest error) always lies among these.
void CountWindow(double x, int minCount, int maxCount, int& first, int& last) {
  long long n0;
  if (!(x > minCount)) n0 = minCount;
  else if (!(x < maxCount)) n0 = maxCount;
  else n0 = static_cast<long long>(std::floor(x));
  long long a = n0 - 2, b = n0 + 3;
  if (a < minCount) a = minCount;
  if (b > maxCount) b = maxCount;
  first = static_cast<int>(a);
  last = static_cast<int>(b);
}

int MinOf(std::span<const int> v) {
  int m = v[0];
  for (int x : v) m = std::min(m, x);
  return m;
}
int MaxOf(std::span<const int> v) {
  int m = v[0];
  for (int x : v) m = std::max(m, x);
  return m;
}

template <bool Brute>
ClockFit FitClockImpl(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                      int maxCount, CandidateOrder order) {
  double e = ClampReal(periodMs / 1000, static_cast<double>(MinOf(prescalers)) * minCount / fx,
                       static_cast<double>(MaxOf(prescalers)) * maxCount / fx);
  NearestFit fit;
  fit.bestError = e;
  ClockFit best;
  best.index = descending ? static_cast<int>(prescalers.size()) - 1 : 0;
  best.counts = minCount;
  int n = static_cast<int>(prescalers.size());
  for (int step = 0; step < n; ++step) {
    int idx = descending ? n - 1 - step : step;
    double p = prescalers[static_cast<size_t>(idx)];
    int first = minCount, last = maxCount;
    if (!Brute) CountWindow(e * fx / p, minCount, maxCount, first, last);
    const double perCount = p / fx;
    for (int N = first; N <= last; ++N) {
      const double candidate = order == CandidateOrder::ProductFirst ? p * N / fx : perCount * N;
      if (fit.Offer(std::fabs(e - candidate))) {
        best.index = idx;
        best.counts = N;
      }
    }
  }
  const double p = prescalers[static_cast<size_t>(best.index)];
  best.periodMs = (order == CandidateOrder::ProductFirst ? p * best.counts / fx : p / fx * best.counts) * 1000;
  best.found = fit.found;
  return best;
}

}  // namespace

BitFit FitBit(double fx, double periodMs) {
  double d = ClampReal(periodMs / 1000, 2 / fx, 256 / fx);
  NearestFit fit;
  fit.bestError = d;
  BitFit best;
  for (int k = 0; k <= 7; ++k)
    if (fit.Offer(std::fabs(d - static_cast<double>(2 << k) / fx))) best.index = k;
  best.periodMs = static_cast<double>(2 << best.index) / fx * 1000;
  return best;
}

BitPrescaledFit FitBitPrescaled(double fx, double periodMs) {
  static const int kPrescalers[] = {4096, 1024, 128, 16};
  double t = ClampReal(periodMs / 1000, 32 / fx, 1048576 / fx);
  NearestFit fit;
  fit.bestError = t;
  BitPrescaledFit best;
  for (int p = 0; p < 4; ++p)
    for (int k = 0; k <= 7; ++k)
      if (fit.Offer(std::fabs(t - static_cast<double>(kPrescalers[p]) * (2 << k) / fx))) {
        best.prescalerIndex = p;
        best.multiplierIndex = k;
      }
  best.periodMs = static_cast<double>(2 << best.multiplierIndex) * kPrescalers[best.prescalerIndex] / fx * 1000;
  return best;
}

BuzzerFit FitBuzzer(double fx, double frequency) {
  BuzzerFit best;
  double f = ClampReal(frequency, fx / 131072, fx / 64);
  int code = 256;
  for (int c : {32, 64, 128, 256}) {
    if (f >= fx / (512.0 * c) && f <= fx / (2.0 * c)) {
      code = c;
      break;
    }
  }
  NearestFit fit;
  fit.bestError = f - fx / (512.0 * code);
  int bestN = 256;
  for (int n = 1; n <= 256; ++n)
    if (fit.Offer(std::fabs(f - fx / (2.0 * code * n)))) bestN = n;
  // fx/(2*code*n) equals fx/(2*(code/2)*(2n)); the next search would find the smaller code
  // for the achieved frequency, so the stored registers take that form at once and a second
  // refresh writes the same BUZCR/BUZDR.
  while (code > 32 && bestN <= 128) {
    code /= 2;
    bestN *= 2;
  }
  best.prescaler = code;
  best.count = bestN - 1;
  best.frequency = fx / (2.0 * code * bestN);
  return best;
}

namespace {

// The divider n in first..255 whose rate fx / (scale * (n + 1)) comes nearest the request, which
// is first brought into the range the dividers reach.
int NearestDivider(double fx, double request, double scale, int first) {
  const double fastest = fx / (scale * (first + 1));
  const double r = ClampReal(request, fx / (scale * 256), fastest);
  NearestFit fit;
  fit.bestError = fastest;
  int best = first;
  for (int n = first; n <= 255; ++n)
    if (fit.Offer(std::fabs(r - fx / (scale * (n + 1))))) best = n;
  return best;
}

template <bool Brute>
UartFit FitUartAsyncImpl(double fx, double baud) {
  double b = ClampReal(baud, fx / 4096, fx / 8);
  NearestFit fit;
  fit.bestError = fx / 8;
  UartFit best;
  for (int s = 1; s >= 0; --s) {
    // The rate falls as the divider k + 1 rises, so its error falls towards the divider that
    // gives the request exactly and rises after it; a clock or rate of 0 has no such divider.
    int first = 0, last = 255;
    const double x = fx * (s + 1) / (16.0 * b);
    if (!Brute && fx > 0 && b > 0 && std::isfinite(x)) {
      CountWindow(x, 1, 256, first, last);
      --first;
      --last;
    }
    for (int k = first; k <= last; ++k) {
      if (fit.Offer(std::fabs(b - fx * (s + 1) / (16.0 * (k + 1))))) {
        best.doubleSpeed = s;
        best.value = k;
      }
    }
  }
  best.baud = fx * (best.doubleSpeed + 1) / (16.0 * (best.value + 1));
  return best;
}

}  // namespace

UartFit FitUartAsync(double fx, double baud) { return FitUartAsyncImpl<false>(fx, baud); }
UartFit FitUartAsyncBrute(double fx, double baud) { return FitUartAsyncImpl<true>(fx, baud); }

UartFit FitUartSync(double fx, double baud) {
  UartFit best;
  best.value = NearestDivider(fx, baud, 2.0, 1);
  best.doubleSpeed = 0;
  best.baud = fx / (2.0 * best.value + 2);
  return best;
}

SpiFit FitUsiSpi(double fx, double speedHz) {
  SpiFit best;
  best.divider = NearestDivider(fx, speedHz, 2.0, 2);
  best.speedHz = fx / (2.0 * best.divider + 2);
  return best;
}

SclFit FitScl(double fx, double sclHz, double highDuty, SplitOrder order) {
  double f = ClampReal(sclHz, fx / 2044, fx / 4);
  NearestFit fit;
  fit.bestError = 100000000;
  SclFit best;
  best.sclHz = fx / 4;
  int k = 0;
  for (int i = 0; i <= 510; ++i) {
    double candidate = fx / (4.0 * (i + 1));
    if (fit.Offer(std::fabs(f - candidate))) {
      k = i;
      best.sclHz = candidate;
    }
  }
  // The duty is kept within 0..100 %, so the high count stays within 0..k.
  const double duty = ClampReal(highDuty, 0.0, 100.0);
  int high = static_cast<int>((order == SplitOrder::ProductFirst ? k * duty / 100 : k * (duty / 100)) + 0.5);
  if (high > 255) high = 255;
  int low = k - high;
  if (low > 255) {
    low = 255;
    high = k - 255;
  }
  best.lowCount = low;
  best.highCount = high;
  best.highDuty = (4.0 * high + 2) * 100 / (4.0 * (high + low) + 4);
  return best;
}

SclFit FitSclQuad(double fx, double sclHz, double highDuty, bool dutyTyped) {
  double f = sclHz;
  if (fx / 2044 > f) f = fx / 2044;
  if (fx / 4 < f) f = fx / 4;
  NearestFit fit;
  int best = 4;
  for (int n = 4; n <= 2044; n += 4)
    if (fit.Offer(std::fabs(f - fx / n))) best = n;
  const int i = best / 4 - 1;
  const int hMin = std::max(0, i - 255);
  const int hMax = std::min(i, 255);
  auto dutyOf = [&](int h) { return (4.0 * h + 3) * 100 / (4.0 * i + 4); };
  // The rounding below does not give back the count a duty came from (10.75 % would become
  // 11.75 % on the next refresh), so a written-back duty this search can produce keeps its own
  // count. The tolerance covers a duty that went through the working data file's six decimals.
  int h = -1;
  if (!dutyTyped)
    for (int k = hMin; k <= hMax; ++k)
      if (std::fabs(dutyOf(k) - highDuty) <= 1e-6) h = k;
  int l;
  if (h >= 0) {
    l = i - h;
  } else {
    h = static_cast<int>(i * highDuty / 100 + 0.5);
    if (h > 255) h = 255;
    l = i - h;
    if (l > 255) {
      l = 255;
      h = i - 255;
    }
  }
  SclFit r;
  r.sclHz = fx / best;
  r.lowCount = l;
  r.highCount = h;
  r.highDuty = (4.0 * h + 3) * 100 / (4.0 * (l + h) + 4);
  return r;
}

ClockFit FitClock(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                  int maxCount, CandidateOrder order) {
  return FitClockImpl<false>(fx, periodMs, prescalers, descending, minCount, maxCount, order);
}

ClockFit FitClockBrute(double fx, double periodMs, std::span<const int> prescalers, bool descending, int minCount,
                       int maxCount, CandidateOrder order) {
  return FitClockImpl<true>(fx, periodMs, prescalers, descending, minCount, maxCount, order);
}

namespace {
template <bool Brute>
ClockFit FitTicksImpl(std::span<const double> ticks, double periodMs, double lowerS, double upperS, bool descending,
                      int minCount, int maxCount) {
  const double e = ClampReal(periodMs / 1000, lowerS, upperS);
  NearestFit fit;
  fit.bestError = e;
  const int n = static_cast<int>(ticks.size());
  ClockFit best;
  best.index = descending ? n - 1 : 0;
  best.counts = minCount;
  for (int step = 0; step < n; ++step) {
    const int idx = descending ? n - 1 - step : step;
    const double tick = ticks[static_cast<size_t>(idx)];
    int first = minCount, last = maxCount;
    if (!Brute) CountWindow(e / tick, minCount, maxCount, first, last);
    for (int N = first; N <= last; ++N)
      if (fit.Offer(std::fabs(e - tick * N))) {
        best.index = idx;
        best.counts = N;
      }
  }
  best.periodMs = n > 0 ? ticks[static_cast<size_t>(best.index)] * best.counts * 1000 : 0.0;
  best.found = fit.found;
  return best;
}
}  // namespace

ClockFit FitTicks(std::span<const double> ticks, double periodMs, double lowerS, double upperS, bool descending,
                  int minCount, int maxCount) {
  return FitTicksImpl<false>(ticks, periodMs, lowerS, upperS, descending, minCount, maxCount);
}

ClockFit FitTicksBrute(std::span<const double> ticks, double periodMs, double lowerS, double upperS,
                       bool descending, int minCount, int maxCount) {
  return FitTicksImpl<true>(ticks, periodMs, lowerS, upperS, descending, minCount, maxCount);
}

MultipleFit FitMultiple(double basePeriodMs, double periodMs, int minCount, int maxCount) {
  MultipleFit best;
  best.counts = minCount;
  double p1 = basePeriodMs / 1000;
  if (!(p1 > 0) || !std::isfinite(p1)) {
    best.periodMs = minCount * p1 * 1000;
    return best;
  }
  double e = ClampReal(periodMs / 1000, minCount * p1, maxCount * p1);
  NearestFit fit;
  fit.bestError = e;
  int first, last;
  CountWindow(e / p1, minCount, maxCount, first, last);
  for (int N = first; N <= last; ++N)
    if (fit.Offer(std::fabs(e - N * p1))) best.counts = N;
  best.periodMs = best.counts * p1 * 1000;
  return best;
}

namespace {
template <bool Brute>
DutyFit FitDutyImpl(int periodCounts, double dutyPercent) {
  double h = dutyPercent / 100;
  if (h >= 1) h = 1;
  int N = periodCounts;
  int v = 4;
  if (N - 1 >= 4) {
    NearestFit fit;
    fit.bestError = h;
    int first = 4, last = N - 1;
    if (!Brute) CountWindow(h * N, 4, N - 1, first, last);
    for (int c = first; c <= last; ++c)
      if (fit.Offer(std::fabs(h - static_cast<double>(c) / N))) v = c;
  }
  DutyFit r;
  r.dutyCount = v - 1;
  r.dutyPercent = static_cast<double>(v) / N * 100;
  return r;
}
}  // namespace

DutyFit FitDuty(int periodCounts, double dutyPercent) { return FitDutyImpl<false>(periodCounts, dutyPercent); }
DutyFit FitDutyBrute(int periodCounts, double dutyPercent) { return FitDutyImpl<true>(periodCounts, dutyPercent); }

Timer0PwmFit FitTimer0Pwm(double fx, double periodMs, double dutyPercent) {
  double e = ClampReal(periodMs / 1000, 512 / fx, 524288 / fx);
  NearestFit fit;
  fit.bestError = e;
  Timer0PwmFit best;
  best.index = 6;
  for (int idx = 6; idx >= 0; --idx)
    if (fit.Offer(std::fabs(e - static_cast<double>(kTimer0Prescalers[idx]) * 256 / fx))) best.index = idx;
  best.periodMs = static_cast<double>(kTimer0Prescalers[best.index]) * 256 / fx * 1000;
  best.duty = FitDuty(256, dutyPercent);
  return best;
}

namespace {
Timer1PwmFit FitTimer1PwmOnce(double fx, double periodMs, double dutyPercent) {
  Timer1PwmFit best;
  double e = ClampReal(periodMs / 1000, 8 / fx, 4096 / fx);
  double h = ClampReal(dutyPercent, 0.0, 100.0) / 100;
  NearestFit fit;
  fit.bestError = e;
  int bestN = 0, bestD = 0;
  for (int idx = 3; idx >= 0; --idx) {
    double p = kTimer1Dividers[idx];
    for (int N = 8; N <= 512; ++N) {
      double err = std::fabs(e - p * N / fx);
      if (!(err <= fit.bestError)) continue;
      // A duty that this period can reach exactly (such as the one the last refresh wrote
      // back) keeps its split; the truncating rule alone would shorten it on every refresh.
      double exact = SnapToWhole(h * N - 1);
      int D;
      if (exact == std::floor(exact) && exact >= 3 && exact <= N - 2) D = static_cast<int>(exact);
      else D = static_cast<int>((N - 1.5) * h);
      if (D < 3) D = 3;
      if (D >= 256 || N - 2 - D >= 256) break;
      fit.Offer(err);
      best.found = true;
      best.index = idx;
      bestN = N;
      bestD = D;
    }
  }
  if (!best.found) return best;
  best.count = std::min(bestN - 2 - bestD, 255);
  best.dutyCount = bestN - 2 - best.count;
  best.periodMs = static_cast<double>(kTimer1Dividers[best.index]) * bestN / fx * 1000;
  best.dutyPercent = static_cast<double>(best.dutyCount + 1) / bestN * 100;
  return best;
}
}  // namespace

// A result is searched again from the period and duty it achieved until that finds the same
// registers: a split that only the exact duty allows (the first search's truncated duty made
// a phase reach 256) would otherwise move the registers on the next refresh.
Timer1PwmFit FitTimer1Pwm(double fx, double periodMs, double dutyPercent) {
  Timer1PwmFit r = FitTimer1PwmOnce(fx, periodMs, dutyPercent);
  for (int pass = 0; pass < 8 && r.found; ++pass) {
    Timer1PwmFit again = FitTimer1PwmOnce(fx, r.periodMs, r.dutyPercent);
    if (!again.found || (again.index == r.index && again.count == r.count && again.dutyCount == r.dutyCount)) break;
    r = again;
  }
  return r;
}

// ---- Timer period search --------------------------------------------------------------------

TimerPeriodFit FitTimerPeriodBrute(double t, double fx, const int* prescalers, int prescalerCount, int limit) {
  TimerPeriodFit fit;
  double best = t;
  for (int i = 0; i < prescalerCount; ++i) {
    for (int k = 3; k <= limit; ++k) {
      double candidate = static_cast<double>(k + 1) * prescalers[i] / fx;
      double err = std::fabs(t - candidate);
      if (err <= best) {
        best = err;
        fit.index = i;
        fit.count = k;
      }
    }
  }
  return fit;
}

TimerPeriodFit FitTimerPeriod(double t, double fx, const int* prescalers, int prescalerCount, int limit) {
  // The error of one prescaler's candidates falls to a single low point near t * fx / p - 1 and
  // rises on both sides, so only the counts around it can win. The brute force keeps the last
  // candidate with the smallest error; the same is found by keeping, over all prescalers in
  // order, the last (index, count) whose error equals the smallest one.
  TimerPeriodFit fit;
  double best = t;
  for (int i = 0; i < prescalerCount; ++i) {
    double ideal = t * fx / prescalers[i] - 1;
    long centre = std::isfinite(ideal) ? static_cast<long>(std::floor(std::min(std::max(ideal, 3.0), double(limit)))) : 3;
    long lo = std::max<long>(3, centre - 2), hi = std::min<long>(limit, centre + 2);
    for (long k = lo; k <= hi; ++k) {
      double candidate = static_cast<double>(k + 1) * prescalers[i] / fx;
      double err = std::fabs(t - candidate);
      if (err <= best) {
        best = err;
        fit.index = i;
        fit.count = static_cast<int>(k);
      }
    }
  }
  return fit;
}

// ---- Two-part PWM search --------------------------------------------------------------------

namespace {
PwmTwoPartFit FitPwmTwoPartOnce(double t, double duty, bool dutyTyped, double fx, const int* prescalers,
                                int prescalerCount) {
  PwmTwoPartFit fit;
  double best = t;
  for (int i = prescalerCount - 1; i >= 0; --i) {
    for (int m = 6; m <= 510; ++m) {
      double candidate = static_cast<double>(m + 2) * prescalers[i] / fx;
      double err = std::fabs(t - candidate);
      if (err > best) continue;
      int low;
      double exact = SnapToWhole(duty * (m + 2) - 1);
      if (!dutyTyped && exact == std::floor(exact) && exact >= 0 && exact <= m)
        low = static_cast<int>(exact);
      else
        low = static_cast<int>((m + 0.5) * duty);
      if (low < 3) low = 3;
      if (low >= 256 || m - low >= 256) break;
      best = err;
      fit.index = i;
      fit.span = m;
      fit.first = low;
    }
  }
  return fit;
}
}  // namespace

// As for the Timer1 PWM: the result is searched again from what it achieved until it stays.
PwmTwoPartFit FitPwmTwoPart(double t, double duty, bool dutyTyped, double fx, const int* prescalers,
                            int prescalerCount) {
  PwmTwoPartFit r = FitPwmTwoPartOnce(t, duty, dutyTyped, fx, prescalers, prescalerCount);
  for (int pass = 0; pass < 8 && r.index >= 0; ++pass) {
    const double achievedT = static_cast<double>(r.span + 2) * prescalers[r.index] / fx;
    const double achievedDuty = static_cast<double>(r.first + 1) / (r.span + 2);
    PwmTwoPartFit again = FitPwmTwoPartOnce(achievedT, achievedDuty, false, fx, prescalers, prescalerCount);
    if (again.index < 0 || (again.index == r.index && again.span == r.span && again.first == r.first)) break;
    r = again;
  }
  return r;
}

}  // namespace common
