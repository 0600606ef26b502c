// The Dravik02 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator, ports P0 and P1, basic interval timer, INT0 and INT1, I2C, one 16-bit timer, UART
// and watchdog. The I2C and UART lines can be routed to alternative pins (the parenthesised
// names) through PSR.
#pragma once

#include "devices/touch/DravikDevice.h"

class CDev_Dravik02 : public CDravikDevice {
 public:
  CDev_Dravik02();
  void InitVectorTable() override;

  // ---- Settings ----
  int clockSource = 0;   // 0 internal RC 16 MHz, 1 ring oscillator 125 kHz
  int clockDivider = 1;  // 1/1, 1/2, 1/4, 1/8
  common::DetectionInput extInt[2];
  dravik::TimerSettings timer;
  common::UctrlUart uart;

 protected:
  dravik::Blocks OwnParts() override;
  void EmitPortFunctions(const FuncHeader& h) override;
};
