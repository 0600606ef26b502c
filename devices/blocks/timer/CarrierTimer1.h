// Form: 8-bit Timer1 on T1CR, its PWM in two parts (T1DRL then T1DRH) under the carrier control CARCR.
// "void Timer1_init()" of the 8-bit Timer1 (a TimerChannel) whose PWM runs in two parts (T1DRL
// then T1DRH) under the carrier control CARCR: a timer or a PWM, then the counter clear and the
// interrupt. The part gives the few bits it sets otherwise.
#pragma once

#include <span>

#include "devices/blocks/timer/TimerChannels.h"
#include "framework/DeviceKit.h"

class CDev_Parent;

class CGridProperty;

namespace common {

inline constexpr const char* kCarrierTimer1Notes[] = {"INT. time select = CARCR bit5~4"};

struct CarrierTimer1Part {
  // T1CR without the clock bits (0xA2 where the remote output is selected) and its PWM bit.
  int control = 0x82;
  int pwmBit = 0x10;
  IrqEnable irq = {"IE2", 0x04, 14};
  // The interrupt enable comes before the counter clear (else after it).
  bool interruptFirst = false;
  // The bits of the clock selection that reach T1CR (from bit 2 on).
  int clockMask = 3;
  // The comment lines after a PWM's CARCR setting.
  std::span<const char* const> pwmNotes = kCarrierTimer1Notes;
};

// `repeat`: CARCR's PWM repeat mode.
void EmitCarrierTimer1(CDev_Parent& dev, const TimerChannel& t, bool repeat, const CarrierTimer1Part& part = {});

// The refresh of its sub-group (use, interrupt, function, period, frequency, TDR, polarity, duty
// and, where `oneShot`, the one-shot choice): the period always, the TDR never, the PWM items in
// PWM only.
void ShowCarrierTimer1Items(CGridProperty* g, const TimerChannel& t, bool oneShot);

}  // namespace common
