// The Dravik05 touch-key device: a 16 MHz RC oscillator with a divider or a 125 kHz ring
// oscillator, ports P0..P3 with fifteen analog inputs, A/D converter, basic interval timer, INT0
// and INT1, I2C, two 16-bit timers, two UART channels and watchdog. The 144-byte touch block
// travels with the working data file only.
#pragma once

#include <cstdint>

#include "devices/touch/DravikDevice.h"

class CDev_Dravik05 : public CDravikDevice {
 public:
  static constexpr int kTouchBytes = 144;

  CDev_Dravik05();
  void InitVectorTable() override;
  void InitDefaults() override;
  bool BuildTouchProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  int clockSource = 0;
  int clockDivider = 1;
  dravik::AdcSettings adc;
  common::DetectionInput extInt[2];
  dravik::TimerSettings timer[2];
  uint8_t touch[kTouchBytes] = {};
  common::UctrlUart uart[2];

 protected:
  dravik::Blocks OwnParts() override;
  bool StoreOwnEdit(const std::string& group, CGridProperty* prop) override;
  void EmitPortFunctions(const FuncHeader& h) override;
  void EmitUARTInit() override;
};
