// The Folvin05 device: a part with a FADPCM decoder, LCD driver and PWMout block, with
// 29 external interrupts (EINT0..EINT18, EINTA..EINTJ); its own are its ports, its debounce pins and vector 21.
#pragma once

#include "devices/families/FadpcmPartDevice.h"

class CDev_Folvin05 : public CDev_FadpcmPart {
 public:
  CDev_Folvin05();
};
