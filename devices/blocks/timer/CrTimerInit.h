// Form: 16-bit T<n>CR, prescaler in bits 4..2; the part names its registers and external input, the T<n> pin sets the port bit.
// "void Timer<n>_init()" of the early parts' 16-bit timers set through T<n>CR (a prescaler code
// in bits 4..2): a timer, a capture (warned when its external interrupt is off) or a PWM, the
// port register, the counter clear and the interrupt enable. The parts name the count and PWM
// registers and the port register differently, and say otherwise what an external input is.
#pragma once

#include "framework/DeviceKit.h"

class CDev_Parent;

namespace early {

// The values one timer's init takes; the device fills it from its own settings.
struct CrTimerLines {
  int n = 0;
  bool use = false;
  bool interrupt = false;
  int function = 0;  // 0 timer, 1 capture, 2 PWM
  bool externalInput = false;
  double periodMs = 0.0;
  double dutyPercent = 0.0;
  bool highFirst = false;
  int prescalerSelect = 0;
  int periodCount = 0;
  int dutyCount = 0;
  bool captureArmed = false;  // external interrupt n used with its interrupt
};

// Formats taking the timer number and the value.
struct CrTimerRegs {
  const char* countLow;  // "T%dDRL = 0x%02X;"
  const char* countHigh;
  const char* pwmPeriodLow;  // "PWM%dPRL = 0x%02X;"
  const char* pwmPeriodHigh;
  const char* pwmDutyLow;
  const char* pwmDutyHigh;
  const char* port;  // "T%dCR1 = 0x%02X;"
  // The comment's name of an external input ("external input EC%d", given the number), or none.
  const char* inputName;
  // An external input clears the prescaler code and sets bit 2 of the port register.
  bool inputInPortRegister;
};

void EmitCrTimerInit(CDev_Parent& dev, const CrTimerLines& t, const CrTimerRegs& r, IrqEnable irq);

}  // namespace early
