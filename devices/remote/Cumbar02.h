// The Cumbar02 device: infrared remote-control part on an external clock divided by 1, 2, 4 or
// 8, with ports P0..P3 and their port-selection register, the REMOCON carrier, IR capture, a
// 16-line key scan, four timers, two UARTs, I2C, watch-dog and watch timer, basic interval timer,
// brown-out detector, four external interrupts, a pin-change interrupt on port 0 and the BPC
// state of ports 0..3.
#pragma once

#include "devices/remote/PortSelectDevice.h"

class CDev_Cumbar02 : public cumbar::DividedClockDevice {
 public:
  CDev_Cumbar02();
  ~CDev_Cumbar02() override;
};
