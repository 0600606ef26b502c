// Form: 16-bit T<n>CR/T<n>CR1 with fixed register names, no external input; the caller gives the port bit and capture warning.
// "void Timer<n>_init()" of the 16-bit timers set through T<n>CR, with the period count in
// T<n>DRL/T<n>DRH (a PWM's in PWM<n>PRL/PWM<n>PRH and its duty in PWM<n>DRL/PWM<n>DRH) and the
// port output and PWM polarity in T<n>CR1: a timer, a capture or a PWM, then the counter
// cleared and the interrupt. Unlike CrTimerInit, a mode other than PWM or capture still writes
// the timer lines, and a PWM of period 0 is headed with 1 Hz.
#pragma once

#include "framework/DeviceKit.h"

class CDev_Parent;

namespace common {

struct TnCrTimerLines {
  int mode = 0;  // 0 timer, 1 capture, 2 PWM (anything else writes the timer lines)
  double periodMs = 1.0;
  double dutyPercent = 50.0;
  bool highFirst = false;
  bool interrupt = false;
  int prescalerIndex = 0;
  int count = 0;  // period counts - 1
  int dutyCount = 0;
};

// `portOutput` sets the port bit of T<n>CR1; `captureWarning` warns that a capture needs
// external interrupt n. The PWM heading shows 1 Hz for a period of 0.
void EmitTnCrTimerInit(CDev_Parent& dev, int n, const TnCrTimerLines& t, bool portOutput, bool captureWarning,
                       IrqEnable irq);

}  // namespace common
