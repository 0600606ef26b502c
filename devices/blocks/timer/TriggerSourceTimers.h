// Form: 16-bit T<n>CR/T<n>CR1 with one trigger-source list and one Timer_init(); whole block.
// The 16-bit timers of the Folvin-style parts that pick one trigger source from one list:
// "Clock" or an external input counts as a timer, any input captures, a PWM runs on the
// clock. Their records ("TMR<n>"), the group "Timer/Capture/PWM" with a sub-group per timer,
// the edits, the prescaler search and the one "void Timer_init()" for all of them. A device
// owns the timers and passes in its part's trigger list and interrupt enables.
#pragma once

#include <span>

#include "devices/blocks/timer/TimerPwmCore.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct TriggerSourceTimer : TimerPwmCore {
  int triggerSource = 0;  // index into the part's trigger list, 0 "Clock"
};

struct TriggerSourceTimerPart {
  // "Clock", then the inputs, each named as the pin it needs.
  std::span<const char* const> triggers;
  // A timer counts the first `timerTriggers` entries; a capture takes any.
  int timerTriggers;
  // The CR1 input field of triggers[k + 1].
  std::span<const int> inputCodes;
};

// "TMR%d %d %d %d %d %lf %d %d %lf" lines, the number selecting the timer; a trigger outside the
// list reads as "Clock".
void ReadTriggerSourceTimers(std::span<TriggerSourceTimer> timers, const CDataReader* in,
                             const TriggerSourceTimerPart& part);
void WriteTriggerSourceTimers(std::span<const TriggerSourceTimer> timers, CDataWriter* out);
void BuildTriggerSourceTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TriggerSourceTimer> timers,
                                  const TriggerSourceTimerPart& part);
// `prop` in a sub-group "Timer<n>"; false when the group names no timer.
bool StoreTriggerSourceTimerEdit(std::span<TriggerSourceTimer> timers, const CGridProperty* prop);
// The trigger options of each timer's mode, the values after the search.
void ShowTriggerSourceTimerGroup(CGridProperty* group, std::span<const TriggerSourceTimer> timers,
                                 const TriggerSourceTimerPart& part);
// Brings the trigger into the mode's list, raises a period of 0 or below to the refresh's floor,
// and searches the prescaler and count (and the PWM duty); an external input takes the TDR.
void FitTriggerSourceTimer(TriggerSourceTimer& t, double fx, const TriggerSourceTimerPart& part);
// The timer lines per used timer, then the interrupt lines (irqs[n]), then the clear and start
// lines; the clear line's comment is "clear %d", or "start %d" on parts whose listings say so.
void EmitTriggerSourceTimers(CDev_Parent& dev, std::span<const TriggerSourceTimer> timers,
                             const TriggerSourceTimerPart& part, std::span<const IrqEnable> irqs, bool clearSaysStart);

}  // namespace common
