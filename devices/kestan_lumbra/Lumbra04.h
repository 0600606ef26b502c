// The Lumbra04 device: an LCD-driver part with internal RC (nine frequencies), Xin or SXin clock,
// A/D converter, basic interval timer, brown-out detector, external interrupts, LCD driver with
// two back-light drivers, an 8-bit timer, an 8-bit timer/PWM, two 16-bit timers, a 16-bit
// interval timer, watch-dog and watch timer. Its body is the family's; its brown-out levels,
// debounce pins and port functions are its own.
#pragma once

#include "devices/kestan_lumbra/LcdDriverParts.h"

class CDev_Lumbra04 : public lcddrv::BodyDevice {
 public:
  CDev_Lumbra04();
  ~CDev_Lumbra04() override;
};
