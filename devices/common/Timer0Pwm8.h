// The 8-bit Timer0 that times, captures (latching on external interrupt 10) or drives an 8-bit
// PWM with an overflow interrupt of its own: "void Timer0_init()" with T0CR and T0DR.
#pragma once

class CDev_Parent;

namespace common {

// What the emitter needs; the device fills it from its own settings.
struct Timer0Pwm8Lines {
  bool use = false;
  bool interrupt = false;
  int function = 0;      // 0 timer, 1 capture, 2 PWM
  bool external = false;  // counts the EC0 input
  double periodMs = 0.0;
  double dutyPercent = 0.0;
  int clockCode = 0;  // prescaler selection 0..6
  int count = 0;
  int dutyCount = 0;
  bool captureReady = false;  // external interrupt 10 used with its interrupt
  int overflowVector = 0;
  int vector = 0;
};

void EmitTimer0Pwm8(CDev_Parent& dev, const Timer0Pwm8Lines& t);

}  // namespace common
