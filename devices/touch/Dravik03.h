// The Dravik03 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator with a reduced STOP1 current, ports P0..P2 with the PWM pin selection, basic
// interval timer, INT0 and INT1, I2C, two 16-bit timers, UART and watchdog. The 56-byte touch
// image travels with the working data file only.
#pragma once

#include <cstdint>

#include "devices/touch/DravikDevice.h"

class CDev_Dravik03 : public CDravikDevice {
 public:
  static constexpr int kTouchBytes = 56;

  CDev_Dravik03();
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;

  // PSR3: which of the PWM0 and PWM1 pins carry their PWM output.
  int GetPwmPinSelection();

  // ---- Settings ----
  int clockSource = 0;
  int clockDivider = 1;
  bool stop1Reduce = false;
  common::DetectionInput extInt[2];
  dravik::TimerSettings timer[2];
  uint8_t touch[kTouchBytes] = {};
  common::UctrlUart uart;

 protected:
  dravik::Blocks OwnParts() override;
  void EmitPortFunctions(const FuncHeader& h) override;
};
