// A 16-bit timer with its own init function "void Timer<n>_init()" (TnCRH/TnCRL control, the
// period in TnADRH/L, a PWM duty in TnBDRH/L), as several parts have it.
#pragma once

class CDev_Parent;

namespace common {

// Timer, capture or a PWM with one-shot or repeat mode; the device fills it from its settings.
struct SixteenBitTimerLines {
  int n = 0;
  bool use = false;
  bool interrupt = false;
  int function = 0;  // 0 timer, 1 capture, 2 PWM
  // Counting its input instead of the clock: the external pin `inputPin`, or with no pin the
  // matches of the timer below it.
  bool external = false;
  const char* inputPin = nullptr;
  double periodMs = 0.0;
  double dutyPercent = 0.0;
  bool highFirst = true;
  bool repeat = false;
  int clockBits = 0;  // TnCRL clock field of a clocked timer
  int count = 0;
  int dutyCount = 0;
  int captureExtInt = 0;  // the external interrupt a capture latches on
  bool captureReady = false;
  int ie2Bit = 0;
  int vector = 0;
};

void EmitSixteenBitTimer(CDev_Parent& dev, const SixteenBitTimerLines& t);

}  // namespace common
