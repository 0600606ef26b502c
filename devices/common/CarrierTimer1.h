// "void Timer1_init()" of the 8-bit Timer1 whose PWM runs in two parts (T1DRL then T1DRH) under
// the carrier control CARCR: a timer or a PWM, then the counter clear and the interrupt. The
// caller fills in its timer's values and the few bits its part sets otherwise.
#pragma once

#include "devices/common/TimerChannels.h"
#include "framework/DeviceKit.h"

class CDev_Parent;

namespace common {

struct CarrierTimer1 {
  bool use = false;
  bool interrupt = false;
  int function = 0;  // 0 timer, 2 PWM
  double periodMs = 1.0;
  double dutyPercent = 50.0;
  bool polarityHigh = true;
  int clockSelect = 0;
  int count = 0;
  int dutyCount = 0;
  bool repeat = false;  // CARCR's repeat mode
  // T1CR without the clock bits (0xA2 where the remote output is selected) and its PWM bit.
  int control = 0x82;
  int pwmBit = 0x10;
  IrqEnable irq = {"IE2", 0x04, 14};
};

CarrierTimer1 CarrierTimer1Of(const TimerChannel& t, bool repeat);
void EmitCarrierTimer1(CDev_Parent& dev, const CarrierTimer1& t);

}  // namespace common
