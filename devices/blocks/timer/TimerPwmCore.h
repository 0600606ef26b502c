// Form: what the two T<n>CR/T<n>CR1 kinds (capture/PWM, trigger source) share: items and search.
// What every 16-bit Timer/Capture/PWM block of the Folvin-style parts has, however its inputs
// are chosen: the settings, the items around the input items, the edits of those items and the
// prescaler search on the clock (TimerCapturePwm.h, TriggerSourceTimers.h).
#pragma once

#include "devices/kit/DividerSearches.h"

class CDev_Parent;
class CGridProperty;

namespace common {

struct TimerPwmCore {
  bool use = false;
  bool interrupt = false;
  int mode = 0;  // 0 Timer, 1 Capture, 2 PWM
  double periodMs = 1.0;
  int tdr = 0;  // the count when an external input is counted
  bool highFirst = false;
  double dutyPercent = 50.0;
  // Found by the search at every refresh.
  int prescalerIndex = 0;
  int count = 0;
  int dutyCount = 0;
};

// "Use or not", "Interrupt", "Function".
void AddTimerHeadItems(CDev_Parent& dev, CGridProperty* sub, const TimerPwmCore& t);
// "Period (ms)", "Frequency (Hz)", "TDR (CDR)", "PWM polarity", "PWM duty (%)".
void AddTimerTailItems(CDev_Parent& dev, CGridProperty* sub, const TimerPwmCore& t);
// An edit of one of those items; false for any other item.
bool StoreTimerCoreEdit(TimerPwmCore& t, const CGridProperty* prop);
// Raises a period of 0 or below to the refresh's floor.
void FloorTimerPeriod(TimerPwmCore& t);
// The prescaler and count of the period on the clock (and the duty of a PWM).
void FitTimerOnClock(TimerPwmCore& t, double fx, CandidateOrder order);

}  // namespace common
