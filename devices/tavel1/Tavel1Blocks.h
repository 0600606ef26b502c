// What the devices of this folder share beyond the common blocks.
#pragma once

#include <span>

#include "framework/WorkData.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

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

// "void port_init()" up to the function selection for the parts with ports P0..P6, their
// oscillator pins on P6 (Xin/Xout bits 0..1 for the external clock, source 1; the sub crystal
// bits 3..4 for the PLL, source 2) and debounce on P0 (`p0Debounce` bits, `p0Comment`) and P1.
void EmitSevenPortLines(CDev_Parent& dev, int clockSource, const char* p0Comment, int p0Debounce);

// The LCD driver with a contrast level and a bias resistor choice: the "LCD %d %d %d %d %d %d"
// record, the group "LCD driver", its edits, the frame frequency and "void LCD_init()".
struct LcdResistorChoice {
  const char* item;                      // the grid item
  std::span<const char* const> options;  // empty: a Yes/No item
  const char* help;
  int shift;  // where the choice lands in LCDCRL
};

struct LcdContrastDriver {
  bool display = false;
  bool contrastOn = false;
  int resistor = 0;
  int dutyBias = 0;
  int clock = 0;
  int contrast = 0;
  double frameHz = 0.0;  // computed

  bool Read(const CDataReader* in, const LcdResistorChoice& choice);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const LcdResistorChoice& choice) const;
  void Store(const CGridProperty* prop, const LcdResistorChoice& choice);
  // The frame frequency from the watch timer input (its clock source `wtClockSource`).
  void Fit(double fx, int wtClockSource);
  void Show(CGridProperty* group) const;
  void Emit(const LcdResistorChoice& choice) const;
};

}  // namespace tavel1
