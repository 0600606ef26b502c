// What the devices of this folder share beyond the common blocks.
#pragma once

class CDev_Parent;

namespace tavel1 {

// One 16-bit timer with its own init function "void Timer<n>_init()": timer, capture or a PWM
// with one-shot or repeat mode, its period in TnADRH/L and its duty in TnBDRH/L.
struct Timer16Lines {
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

void EmitTimer16(CDev_Parent& dev, const Timer16Lines& t);

}  // namespace tavel1
