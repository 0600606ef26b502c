// The Lumbra02 device: the larger twin of Lumbra01 with a fourth port, sixteen trigger ports for
// the external interrupts, the SDA-hold register bit, a UART with four sampling rates and a
// watch-dog without clock choice.
#pragma once

#include "devices/kestan_lumbra/RemoteControlParts.h"

class CDev_Lumbra02 : public lumbra::RemoteDevice {
 public:
  CDev_Lumbra02();
  ~CDev_Lumbra02() override;

  void InitDefaults() override;
};
