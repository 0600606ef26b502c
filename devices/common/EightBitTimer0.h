// The 8-bit Timer0 init function several parts share: "T0CR" with the clock or EC0, "T0DR" with
// the period or duty count, for a timer, capture or PWM. The caller fills in its timer's values
// and how its part wires the pin, the capture's interrupt and the timer interrupt.
#pragma once

#include "framework/Device.h"
#include "framework/Source.h"

namespace common {

struct EightBitTimer0 {
  bool use = false;
  bool interrupt = false;
  bool external = false;  // counts EC0
  int function = 0;       // 0 timer, 1 capture, 2 PWM
  int prescalerIndex = 0;
  double periodMs = 1.0;
  int periodCount = 0;
  int dutyCount = 0;
  double pwmDutyPercent = 50.0;
  // The part's wiring: EC0 may be selected as "EC0" or "(EC0)" (a warning, no pin requirement);
  // whether the capture's external interrupt is on; a PWM's interrupt also enables the overflow
  // interrupt ("IE2 |= 0x01;", vector 12); the timer interrupt's enable statement and vector.
  bool ec0EitherForm = false;
  bool captureInterruptOn = false;
  bool pwmOverflowInterrupt = false;
  const char* enable = "IE2 |= 0x02;";
  int vector = 13;
};

// The values of a timer record that names its fields the usual way; the wiring stays default.
template <class Timer>
EightBitTimer0 Timer0Values(const Timer& t, bool external) {
  EightBitTimer0 v;
  v.use = t.use;
  v.interrupt = t.interrupt;
  v.external = external;
  v.function = t.function;
  v.prescalerIndex = t.prescalerIndex;
  v.periodMs = t.periodMs;
  v.periodCount = t.periodCount;
  v.dutyCount = t.dutyCount;
  v.pwmDutyPercent = t.pwmDutyPercent;
  return v;
}

void EmitEightBitTimer0(CDev_Parent& dev, const EightBitTimer0& t);
// The comment, "T0CR" (`control` with the mode bits) and "T0DR" lines of the timer's mode, with
// the capture's warning and a PWM's overflow interrupt: for a part whose init function opens and
// ends in its own way.
void EmitEightBitTimer0Modes(CDev_Parent& dev, const FuncHeader& h, const EightBitTimer0& t, int control);

}  // namespace common
