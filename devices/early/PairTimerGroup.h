// The refresh of the "Timer/Capture/PWM" group of the early parts whose Timer0 and Timer1 can
// join into one 16-bit timer and whose further timers are 16-bit timers of their own.
#pragma once

#include <span>

#include "devices/common/JoinedTimers.h"

namespace early {

// Shows every "Timer<n>" sub-group of `group` that names one of `timers`: Timer0 as the lower
// timer of the pair, Timer1 as the upper, the others as 16-bit timers with PWM items where bit n
// of `pwmMask` is set. Items a timer does not use are hidden, or disabled when not `hide`.
void ShowPairTimerGroup(CGridProperty* group, std::span<const common::JoinedTimer> timers, int pwmMask, bool hide);

}  // namespace early
