// The Lumbra01 device: an infrared remote-control part with a 12 MHz ring oscillator, six external
// interrupts, IR capture, a 16-line key scan, the REMOCON carrier and data counter, four timers,
// UART, I2C, basic interval timer, brown-out detector, watch-dog timer, watch timer and a pin
// change interrupt on port 0. Its body is shared with the Lumbra02 twin.
#pragma once

#include "devices/kestan_lumbra/RemoteControlParts.h"

class CDev_Lumbra01 : public lumbra::RemoteDevice {
 public:
  CDev_Lumbra01();
  ~CDev_Lumbra01() override;
};
