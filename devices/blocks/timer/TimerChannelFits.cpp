/*
 * Turns the period and duty a timer channel asks for into the clock code and counts its registers
 * need, and writes the achieved period back. Each fit picks between a clock search, an external
 * count taken from the TDR and a multiple of another timer's period. A timer that counts another's
 * matches has to be fitted after that source, because the source's achieved period is the unit it
 * counts in.
 */
#include "devices/blocks/timer/TimerChannelFits.h"

#include "devices/blocks/timer/EightBitTimer0.h"
#include "framework/DeviceKit.h"

namespace common {

namespace {
constexpr int kPwm = 2;
constexpr int kExternalCode = 7;

// The TDR value is the count as it stands, without the minus one that a searched count gets.
void TakeExternalCount(TimerChannel& t, int tdrMask) {
  t.clockSelect = kExternalCode;
  t.count = t.tdr & tdrMask;
  t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
}
}  // namespace

// The register holds one less than the number of counts: 250 counts are stored as 249.
void TakeClockFit(TimerChannel& t, const ClockFit& r, int codeOffset) {
  t.clockSelect = r.index + codeOffset;
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
}

void FitEightBitChannel(TimerChannel& t, double fx, int tdrMask) {
  // The Timer0 search under the channel's field names; the external count is the TDR's masked bits.
  struct Timer0Fields {
    // The initializer below is positional, so its order must follow these fields. The masked TDR
    // only goes in; the channel keeps its own value.
    int function;
    double periodMs;
    double pwmDutyPercent;
    int tdr;
    int prescalerIndex;
    int periodCount;
    int dutyCount;
  } v{t.function, t.periodMs, t.dutyPercent, t.tdr & tdrMask, t.clockSelect, t.count, t.dutyCount};
  FitEightBitTimer0(v, t.extInput, fx);
  t.clockSelect = v.prescalerIndex;
  t.count = v.periodCount;
  t.periodMs = v.periodMs;
  t.dutyCount = v.dutyCount;
  t.dutyPercent = v.pwmDutyPercent;
}

void FitTimer1Channel(TimerChannel& t, double fx) {
  if (t.function != kPwm) {
    TakeClockFit(t, FitClock(fx, t.periodMs, kTimer1Dividers, true, 4, 256));
    return;
  }
  // The duty is kept within 0..100 %, so some split always fits.
  const Timer1PwmFit r = FitTimer1Pwm(fx, t.periodMs, t.dutyPercent);
  if (!r.found) return;
  t.clockSelect = r.index;
  t.count = r.count;
  t.dutyCount = r.dutyCount;
  t.periodMs = r.periodMs;
  t.dutyPercent = r.dutyPercent;
}

void FitWideChannel(TimerChannel& t, double fx, std::span<const int> prescalers, int tdrMask) {
  if (t.function != kPwm && t.extInput) {
    TakeExternalCount(t, tdrMask);
    return;
  }
  TakeClockFit(t, FitClock(fx, t.periodMs, prescalers, false, 4, 65536));
  if (t.function == kPwm) {
    // Needs the count just stored: count 999 means the duty is searched over 1000 steps.
    const DutyFit d = FitDuty(t.count + 1, t.dutyPercent);
    t.dutyCount = d.dutyCount;
    t.dutyPercent = d.dutyPercent;
  }
}

void FitMatchCount(TimerChannel& t, const TimerChannel& source, int code, int tdrMask) {
  t.clockSelect = code;
  if (source.extInput) {
    t.count = t.tdr & tdrMask;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // With a source period of 1 ms and 10 ms requested, 10 matches fit and the count becomes 9.
  const MultipleFit r = FitMultiple(source.periodMs, t.periodMs, 4, 65536);
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
}

void FitMatchCountChannel(TimerChannel& t, const TimerChannel& source, double fx, std::span<const int> prescalers,
                          int tdrMask) {
  // PWM goes to the clock search even with extInput set, and a source on its own input leads to
  // the TDR count in FitWideChannel.
  if (t.function != kPwm && t.extInput && !source.extInput) {
    FitMatchCount(t, source, kExternalCode, tdrMask);
    return;
  }
  FitWideChannel(t, fx, prescalers, tdrMask);
}

}  // namespace common
