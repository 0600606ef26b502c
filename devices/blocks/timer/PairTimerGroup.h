// Form: the Timer0+Timer1 pair of JoinedTimers beside plain 16-bit timers: its search, refresh and init.
// The refresh of the "Timer/Capture/PWM" group of the early parts whose Timer0 and Timer1 can
// join into one 16-bit timer and whose further timers are 16-bit timers of their own.
#pragma once

#include <span>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/timer/JoinedTimers.h"

namespace early {

// The 8-bit Timer0/Timer1 pair: Timer0 on fx / 2 .. fx / 4096 or EC0, taking Timer1 as its high
// byte for 16 bits; Timer1 on fx / 1, 2, 16 or Timer0's prescaled clock, with a 10-bit PWM.
// Timer0 is searched first, since Timer1 on "Timer0 input" counts with Timer0's prescaler.
void FitPairLowerTimer(common::JoinedTimer& timer0, double fx);
void FitPairUpperTimer(common::JoinedTimer& timer1, const common::JoinedTimer& timer0, double fx);
// Where a part wires the pair: Timer1's PWM registers and both timers' interrupt enables.
struct EightBitPairWiring {
  const char* pwmHigh;
  const char* pwmPeriod;
  const char* pwmDuty;
  IrqEnable lowerIrq;
  IrqEnable upperIrq;
};
// Both init functions; a capture on Timer n needs external interrupt n (`ext`) with its interrupt.
void EmitEightBitPair(CDev_Parent& dev, std::span<const common::JoinedTimer> timers,
                      std::span<const common::DetectionInput> ext, const EightBitPairWiring& w);

// Shows every "Timer<n>" sub-group of `group` that names one of `timers`: Timer0 as the lower
// timer of the pair, Timer1 as the upper, the others as 16-bit timers with PWM items where bit n
// of `pwmMask` is set. Items a timer does not use are hidden, or disabled when not `hide`.
void ShowPairTimerGroup(CGridProperty* group, std::span<const common::JoinedTimer> timers, int pwmMask, bool hide);

}  // namespace early
