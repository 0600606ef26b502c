// Form: the TimerChannel settings and "TMR%d" record the T0CR, T1CR/CARCR and T<n>CRH/L inits take.
// The timer channels of the parts whose timers each keep one "TMR%d" record: the settings (with
// the two further duties of a three-channel PWM), the record and the values the timer emitters
// take.
#pragma once

#include <functional>
#include <span>

#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "devices/blocks/timer/WideTimerBlocks.h"

class CDataReader;
class CDataWriter;
class CGridProperty;

namespace common {

struct TimerChannel {
  bool use = false;
  bool interrupt = false;
  bool sixteenBit = false;
  bool extInput = false;  // an external clock input, or the matches of another timer
  int function = 0;       // 0 Timer, 1 Capture, 2 PWM
  double periodMs = 1.0;
  int tdr = 0;
  bool polarityHigh = true;
  double dutyPercent = 50.0;  // a three-channel PWM: duty A
  double dutyPercentB = 50.0;
  double dutyPercentC = 50.0;
  // Computed by the searches at every refresh, never saved.
  int clockSelect = 0;
  int count = 0;
  int dutyCount = 0;
  int dutyCountB = 0;
  int dutyCountC = 0;
};

// "TMR%d %d %d %d %d %d %lf %d %d %lf" per channel: use, interrupt, 16-bit, external input,
// function, period (ms), TDR, polarity, duty; `threeDuties` adds duties B and C. A line whose
// channel is missing or not below the count is passed over; `made safe` (when given) runs on
// each channel read, with its number.
void ReadTimerChannels(const CDataReader* in, std::span<TimerChannel> timers, bool threeDuties,
                       void (*madeSafe)(int n, TimerChannel& t) = nullptr);
// The same with a made-safe step that may carry the reader's own values.
void ReadTimerChannelRecords(const CDataReader* in, std::span<TimerChannel> timers, bool threeDuties,
                             const std::function<void(int n, TimerChannel& t)>& madeSafe);
void WriteTimerChannels(CDataWriter* out, std::span<const TimerChannel> timers, bool threeDuties);

// An edit of a channel's item: "Use or not", "Interrupt", "Function" (by its text: Capture or
// PWM, else Timer; a PWM counts the clock), "bit count", "input source", "Period (ms)" and
// "Frequency (Hz)" (zero or less stands for the smallest period the grid holds), "TDR (CDR)"
// (cut to `tdrMask`), "PWM polarity" and the duties ("PWM duty (%)" or "PWM duty A (%)", B, C).
void StoreTimerChannelEdit(TimerChannel& t, const CGridProperty* prop, int tdrMask, TypedNumber typed);

// "Period (ms)" and "Frequency (Hz)" (1 Hz for a zero period) of a channel's sub-group.
void AddTimerPeriodItems(CGridProperty* g, double periodMs);
// A duty item of a channel's sub-group.
void AddTimerDutyItem(CGridProperty* g, double percent, const char* name = "PWM duty (%)");

// The refresh of a channel's sub-group, by item name. A PWM (`pwm`) counts the clock: its "input
// source" shows "Clock", disabled; otherwise the input is enabled and, with `showInput`, shows the
// stored choice. Period and frequency show for a PWM or a count of the clock (`clocked`), the TDR
// (four hex digits where `wideTdr`, else two) otherwise; polarity, duty and one-shot for a PWM only.
void ShowTimerChannelItems(CGridProperty* g, const TimerChannel& t, bool pwm, bool clocked, bool wideTdr,
                           bool showInput);

// The values the timer emitters take from channel `n`.
WideTimerLines TimerLinesOf(int n, const TimerChannel& t, bool repeat, bool captureReady);
// The values the shared Timer0 emitter takes from a channel, with the capture's interrupt state;
// the part's wiring stays default.
EightBitTimer0 Timer0LinesOf(const TimerChannel& t, bool captureInterruptOn);

}  // namespace common
