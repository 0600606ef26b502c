// Form: 8-bit Timer0 on T0CR/T0DR, clock or EC0, as a timer, capture or PWM; init only.
// The 8-bit Timer0 init function several parts share: "T0CR" with the clock or EC0, "T0DR" with
// the period or duty count, for a timer, capture or PWM. The caller fills in its timer's values
// and how its part wires the pin, the capture's interrupt and the timer interrupt.
#pragma once

#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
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
  // The layout that keeps bit 0 set in the setting and sets the enable bit 0x80 last ("enable
  // timer"); a T0o or PWM0o output sets bit 6, and the texts name no timer number.
  bool enableLast = false;
  // Bits a part sets in T0CR besides the clock and the start (a selected timer output pin).
  int outputBits = 0;
  // The commented T0INTR lines that choose the interrupt's sources, before its enable.
  bool intrSourceNotes = false;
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

// The refresh's search of an 8-bit Timer0 whose record names its fields the usual way: a PWM runs
// over the full 256 counts; counting EC0 takes the TDR value as the count (clock code 7) with no
// period to derive; otherwise the Timer0 prescalers' search with 4..256 counts, its candidates
// stated in `order`.
template <class Timer>
void FitEightBitTimer0(Timer& t, bool external, double fx, CandidateOrder order = CandidateOrder::ProductFirst) {
  if (t.function == 2) {
    const Timer0PwmFit r = FitTimer0Pwm(fx, t.periodMs, t.pwmDutyPercent);
    t.prescalerIndex = r.index;
    t.periodCount = 255;
    t.periodMs = r.periodMs;
    t.dutyCount = r.duty.dutyCount;
    t.pwmDutyPercent = r.duty.dutyPercent;
  } else if (external) {
    t.prescalerIndex = 7;
    t.periodCount = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
  } else {
    const ClockFit r = FitClock(fx, t.periodMs, kTimer0Prescalers, false, 4, 256, order);
    t.prescalerIndex = r.index;
    t.periodCount = r.counts - 1;
    t.periodMs = r.periodMs;
  }
}

}  // namespace common
