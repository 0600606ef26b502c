// The Lumbra05 device: the Lumbra03 peripherals on a part whose port 4 has no analog inputs
// AN0, AN1 and AN2. Its body is the family's; only the port 4 function selection is its own.
#pragma once

#include "devices/kestan_lumbra/LcdDriverParts.h"

class CDev_Lumbra05 : public lcddrv::BodyDevice {
 public:
  CDev_Lumbra05();
  ~CDev_Lumbra05() override;
};
