// The nine timers of the parts with a FADPCM decoder: 8-bit Timer0..2 (timer, capture, PWM),
// 16-bit Timer3..6 with one-shot or repeated PWM, Timer7 of 8 or 16 bits, and Timer8 with its
// three 10-bit PWM channels. The device owns the settings; the emitters write each group's init
// function and warn where a capture's external interrupt (n + 10) is not switched on.
#pragma once

class CDev_Parent;

namespace common {

struct FadpcmPartTimer {
  bool use = false;
  bool interrupt = false;
  bool sixteenBit = false;
  bool externalInput = false;
  int function = 0;  // Timer, Capture, PWM
  double periodMs = 1.0;
  int tdr = 0;
  bool highFirst = true;
  double duty = 50.0;
  double dutyB = 50.0;
  double dutyC = 50.0;
  int prescalerIndex = 0;  // computed
  int count = 0;           // computed
  int dutyCount = 0;       // computed
  int dutyCountB = 0;      // computed
  int dutyCountC = 0;      // computed
};

// `captureInputsOn[n]`: external interrupt n + 10, timer n's capture input, is used with its
// interrupt.
void EmitFadpcmPartTimer012(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
void EmitFadpcmPartTimer3456(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
void EmitFadpcmPartTimer7(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
void EmitFadpcmPartTimer8(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);

}  // namespace common
