// Form: 16-bit T<n>CRH/L with T<n>ADR/T<n>BDR, several timers in one init with one interrupt line.
// The 16-bit timers that one init function sets up together (Timer4~5 on one family part,
// Timer3~6 on another): per used timer its mode lines (timer, capture or PWM with one-shot or
// repeat), its period count, then one common interrupt enable and the "enable counter" lines.
#pragma once

#include <span>

#include "framework/DeviceKit.h"

namespace common {

// What the emitter needs of one timer; the device fills it from its own settings.
struct WideTimerLines {
  int n = 0;  // timer number, as in the register names
  bool use = false;
  bool interrupt = false;
  bool extInput = false;
  int function = 0;  // 0 Timer, 1 Capture, 2 PWM
  double periodMs = 0.0;
  double dutyPercent = 0.0;
  bool polarityHigh = true;
  bool repeat = false;  // PWM repeat mode
  int clockSelect = 0;
  int count = 0;
  int dutyCount = 0;
  bool captureReady = false;  // external interrupt n + 10 used with its interrupt
  // The external input's pin function where it is not "EC<n>" (a part whose Timer5 counts EC15).
  const char* inputPin = nullptr;
};

struct WideTimerTexts {
  const char* header;      // "void Timer45_init()"
  const char* comment;     // "initialize Timer4~5"
  bool reloadLine;         // "//T%dCRL = 0x08;" after each timer's period count
  IrqEnable irq;           // the common interrupt enable
  const char* irqComment;  // its comment
};

void EmitWideTimers(CDev_Parent& dev, std::span<const WideTimerLines> timers, const WideTimerTexts& texts);

// The lines of one timer in the init function `h`: its mode (T<n>CRH with `high`, T<n>CRL with
// `lowBits`; a PWM's duty) and its period count, with the warning of a capture whose external
// interrupt is off.
void EmitWideTimerModeLines(CDev_Parent& dev, const FuncHeader& h, const WideTimerLines& t, int high, int lowBits);

// The PWM lines of one timer: its title (with the timer's number where `numbered`), duty,
// T<n>CRH with `high` and the repeat line, T<n>CRL with `bits` and the polarity, T<n>BDR.
void EmitWidePwmLines(const FuncHeader& h, const WideTimerLines& t, int high, int bits, bool numbered);
// The period count T<n>ADRH/T<n>ADRL.
void EmitWidePeriodCount(const FuncHeader& h, const WideTimerLines& t);

// The lines of 8-bit timer n in a joint init function `h`: T<n>CR (the clock code or EC<n>, with
// `controlBits`) and T<n>DR for a timer, capture or PWM, with the warning of a capture whose
// external interrupt is off.
void EmitEightBitTimerModeLines(CDev_Parent& dev, const FuncHeader& h, const WideTimerLines& t, int controlBits);

}  // namespace common
