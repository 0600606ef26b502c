// Tavel07: seven ports, internal RC / external / PLL clock, BIT, BOD, buzzer, EINT10/12 and
// eight key interrupts, LCD driver, SIO, Timer0..3 (capture, Timer1 PWM), UART, watchdog and
// watch timer.
#pragma once

#include "devices/tavel1/LcdPllPart.h"

class CDev_Tavel07 : public tavel1::LcdPllPart {
 public:
  CDev_Tavel07();

 private:
  void EmitPortSelects() override;
};
