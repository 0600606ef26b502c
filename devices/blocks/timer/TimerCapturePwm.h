// Form: 16-bit T<n>CR/T<n>CR1 whose count input and capture input are chosen apart; whole block.
// The four 16-bit timers of the Folvin-style parts whose count input and capture input are
// chosen apart: each timer counts the prescaled clock or one of two external inputs, captures
// on one of three inputs, or runs as a PWM. Their records ("TMR<n>"), the group
// "Timer/Capture/PWM" with a sub-group per timer, the edits, the prescaler search and the
// "void Timer<n>_init()" emitters. A device owns the timers and passes in its part's option
// lists and candidate order.
#pragma once

#include <span>

#include "devices/blocks/timer/TimerPwmCore.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct TimerCapturePwm : TimerPwmCore {
  int inputSource = 0;    // 0 the prescaled clock, 1 and 2 the timer's external inputs
  int captureSource = 0;  // one of the timer's three capture inputs
};

// What differs between the parts: the option lists of timer n and how a candidate is written.
struct TimerCapturePwmPart {
  const char* const (*inputs)[3];
  const char* const (*captures)[3];
  CandidateOrder order;
};

// "TMR%d %d %d %d %d %d %lf %d %d %lf" lines, the number selecting the timer.
void ReadTimerCapturePwm(std::span<TimerCapturePwm> timers, const CDataReader* in);
void WriteTimerCapturePwm(std::span<const TimerCapturePwm> timers, CDataWriter* out);
void BuildTimerCapturePwmGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TimerCapturePwm> timers,
                               const TimerCapturePwmPart& part);
// `prop` in a sub-group "Timer<n>"; false when the group names no timer.
bool StoreTimerCapturePwmEdit(std::span<TimerCapturePwm> timers, const CGridProperty* prop);
// Raises a period of 0 or below to the refresh's floor and searches prescaler, count and duty.
void FitTimerCapturePwm(TimerCapturePwm& t, double fx, CandidateOrder order);
void ShowTimerCapturePwmGroup(CGridProperty* group, std::span<const TimerCapturePwm> timers);
// "void Timer<n>_init()" when timer n is used; its interrupt is vector 14 + n, bit n + 2 of IE2.
void EmitTimerCapturePwmInit(CDev_Parent& dev, const TimerCapturePwm& t, int n);

}  // namespace common
