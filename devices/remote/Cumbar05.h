// The Cumbar05 device: infrared remote-control part on an external clock divided by 1, 2, 4 or
// 8, with ports P0..P5 and their port-selection register, the REMOCON carrier, IR capture with
// its amplifier output and reference choice, a 16-line key scan, four timers, two UARTs,
// watch-dog and watch timer, basic interval timer, brown-out detector, four external interrupts,
// a pin-change interrupt on port 0 and the BPC state of ports 0..3. It has no I2C block.
#pragma once

#include "devices/remote/PortSelectDevice.h"

class CDev_Cumbar05 : public cumbar::DividedClockDevice {
 public:
  CDev_Cumbar05();
  ~CDev_Cumbar05() override;
};
