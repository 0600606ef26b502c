// Form: 16-bit Timer2/Timer3 on TnCRH/TnCRL, period in TnADR, duty in TnBDR; one timer's init.
// "void Timer2_init()" / "void Timer3_init()" of the parts whose 16-bit timers are set through
// TnCRH/TnCRL with the period in TnADR and the PWM duty in TnBDR: a timer, a capture or a PWM,
// then the period count, the interrupt enable and the counter start. Timer2 may count the
// external input EC2, Timer3 the matches of Timer1. The timer's values are those the wide
// timers' emitter takes (TimerLinesOf).
#pragma once

#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/timer/WideTimerBlocks.h"

class CDev_Parent;

namespace common {

// What differs between the parts: the external interrupt a capture needs (named in the
// warning when it is not used with its interrupt), the interrupt enable and whether the
// commented reload line is written.
struct SixteenBitTimerPart {
  int captureInt = 12;
  IrqEnable irq = {"IE2", 0, 0};
  bool reloadNote = false;
  // The pin an external count comes in on; none: EC2 for Timer2, Timer1's matches for the others.
  const char* inputPin = nullptr;
  // Timer2 counts Timer1's matches instead of EC2.
  bool countsMatches = false;
  // A part whose capture may take another input notes it in a commented "//T<n>CRH |= 0x08;"
  // with this comment, instead of the warning.
  const char* captureNote = nullptr;
  // The comment of the commented edge line of an external input; none: "select <pin> rising edge".
  const char* edgeComment = nullptr;
  const char* enableComment = "enable counter";
  // A commented "//T<n>CRH |= 0x04;" to enable the trigger function, after the period count.
  bool triggerNote = false;
};

void EmitSixteenBitTimer(CDev_Parent& dev, const WideTimerLines& t, const SixteenBitTimerPart& part);
// The period count, the interrupt enable and the counter start alone, for a part that writes
// the mode lines itself.
void EmitSixteenBitTimerTail(CDev_Parent& dev, const WideTimerLines& t, const SixteenBitTimerPart& part);

}  // namespace common
