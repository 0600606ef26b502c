// The Cumbar03 device: infrared remote-control part on its 4 MHz ring oscillator or an external
// clock divided by 1, 2, 4 or 8, with ports P0..P3 and their port-selection register, the
// REMOCON carrier, IR capture with its amplifier output and reference choice, a 16-line key scan,
// four timers, two UARTs, I2C, watch-dog and watch timer, basic interval timer, brown-out
// detector, four external interrupts, a pin-change interrupt on port 0 and the BPC state of ports
// 0..3. Its clock lives in the base clock record.
#pragma once

#include "devices/remote/PortSelectDevice.h"

class CDev_Cumbar03 : public cumbar::PortSelectDevice {
 public:
  CDev_Cumbar03();
  ~CDev_Cumbar03() override;

  double GetSystemClock() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;

 protected:
  void ShowClock(CPropertyGrid* grid) override;
  void EmitClockInit() override;
};
