// The Jorval04 device: HSIRC or LSIRC clock, three ports, A/D converter, basic interval timer,
// brown-out detector, three external interrupts with the pin change interrupt of port 1, an
// 8-bit and two 16-bit timers, and the watchdog.
#pragma once

#include "devices/hastel_jorval/JorvalRcBlocks.h"
#include "framework/Device.h"

class CDev_Jorval04 : public jorval::RcPartDevice {
 public:
  CDev_Jorval04();
  ~CDev_Jorval04() override;

  bool PinHasFeature(int pin, int feature) override;
  void InitDefaults() override;
  bool ReadPorts(const CDataReader* in) override;
};
