// The Vaskel01 device: the twin of Quist01 with an internal RC oscillator of up to 16 MHz, a
// nine-step PLL, six external-interrupt detection choices, ports P0 to P8 and a few other
// texts and registers. Its blocks are the Quist01 family's, set up with this part's traits.
#pragma once

#include "devices/families/Quist01Family.h"

class CDev_Vaskel01 : public early::Quist01FamilyDevice {
 public:
  CDev_Vaskel01();
};
