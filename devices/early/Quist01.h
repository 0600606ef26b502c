// The Quist01 device: internal RC, external, PLL or ring-oscillator clock, A/D converter, basic
// interval timer, buzzer, eight external interrupts, I2C, two SPI channels, six timers, four
// USART channels, watch-dog and watch timers, and the pin change interrupts of P0 and P7. Its
// blocks live in the family module it shares with the Vaskel01 part.
#pragma once

#include "devices/families/Quist01Family.h"

class CDev_Quist01 : public early::Quist01FamilyDevice {
 public:
  CDev_Quist01();
};
