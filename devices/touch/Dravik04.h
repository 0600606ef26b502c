// The Dravik04 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator with a reduced STOP1 current, ports P0..P2 with analog inputs and pin-change
// interrupts on ports 0 and 1, basic interval timer, I2C, one 16-bit timer, UART and watchdog.
// The 40-byte touch image travels with the working data file only.
#pragma once

#include <cstdint>

#include "devices/touch/DravikDevice.h"

class CDev_Dravik04 : public CDravikDevice {
 public:
  static constexpr int kTouchBytes = 40;

  CDev_Dravik04();
  void InitVectorTable() override;

  // ---- Settings ----
  int clockSource = 0;
  int clockDivider = 1;
  bool stop1Reduce = false;
  dravik::TimerSettings timer;
  uint8_t touch[kTouchBytes] = {};
  common::UctrlUart uart;
  int pciMask[2] = {};  // pin-change interrupt enables of ports 0 and 1, bit y = pin y

 protected:
  dravik::Blocks OwnParts() override;
  void EmitPortFunctions(const FuncHeader& h) override;
};
