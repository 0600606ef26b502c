// "void Timer<n>_init()" of an 8-bit timer that may join the next timer into one 16-bit count:
// a timer or a capture on the clock's prescaler or on its EC<n> pin, the partner's control and
// data register taking the high byte when joined, then the counter cleared and the interrupt.
#pragma once

#include "framework/DeviceKit.h"

class CDev_Parent;

namespace common {

struct TimerChannel;

struct JoinableByteTimerPart {
  int n;
  int partner;  // the timer whose data register holds the high byte
  // The partner's control value when joined, for a timer and for a capture.
  int joinedTimer;
  int joinedCapture;
  // A pin whose selection adds bit 6 to the control value (a timer output); none when null.
  const char* outputPin;
  // A capture's warning without its external interrupt: "Capture<captureName> : ... <captureInt>".
  int captureName;
  int captureInt;
  IrqEnable irq;
};

// `captureReady`: the capture's external interrupt is used with its interrupt.
void EmitJoinableByteTimer(CDev_Parent& dev, const TimerChannel& t, bool captureReady,
                           const JoinableByteTimerPart& part);

}  // namespace common
