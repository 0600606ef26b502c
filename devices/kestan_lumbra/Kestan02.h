// The Kestan02 device (parts Kestan01 and Kestan02): internal RC clock, A/D converter, basic
// interval timer, twelve external interrupts, the line interface with twelve 12-bit timing
// registers, two 16-bit timer/capture/PWM channels and the watch-dog timer.
#pragma once

#include "devices/kestan_lumbra/KestanDevice.h"

class CDev_Kestan02 : public kestan::KestanDevice {
 public:
  CDev_Kestan02();
  ~CDev_Kestan02() override;

  void InitVectorTable() override;

 protected:
  std::span<const common::PortFunctionSelect> PinSelectLines() const override;
  bool TimerTrigger(int) const override { return false; }
};
