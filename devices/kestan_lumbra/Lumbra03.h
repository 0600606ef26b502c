// The Lumbra03 device: an LCD-driver part with internal RC (nine frequencies), Xin or SXin clock,
// A/D converter, basic interval timer, brown-out detector, buzzer, fourteen external interrupts,
// LCD driver, two 8-bit and two 16-bit timers, a 16-bit interval timer, UART, watch-dog and
// watch timer. Its body is the family's; port 4 carries the analog inputs AN0..AN3.
#pragma once

#include "devices/kestan_lumbra/LcdDriverParts.h"

class CDev_Lumbra03 : public lcddrv::BodyDevice {
 public:
  CDev_Lumbra03();
  ~CDev_Lumbra03() override;
};
