// What the devices of this folder share beyond the common blocks.
#pragma once

#include <span>

#include "framework/WorkData.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {
enum class TypedNumber;
struct TimerChannel;
}  // namespace common

namespace tavel1 {

// The items of one timer's sub-group, in grid order: use, interrupt, function, [bit count],
// [input source], period, frequency, [TDR], [polarity], duties, [one-shot].
struct TimerItemLayout {
  std::span<const char* const> functions;
  const char* functionHelp;
  const char* bitCountHelp;             // nullptr: no bit count item
  std::span<const char* const> inputs;  // empty: no input source item
  const char* inputHelp;
  int tdrDigits;   // 0 none, 2 or 4 hex digits, -1 as the bit count says
  bool tdrMasked;  // the TDR shows only as many digits' worth of the value
  bool polarity;
  int duties;  // 1 "PWM duty (%)", 3 "PWM duty A/B/C (%)"
  bool oneShot;
};

void AddTimerItems(CDev_Parent& dev, CGridProperty* sub, int n, const TimerItemLayout& layout,
                   const common::TimerChannel& t);

// Where an edit of one of those items lands, and how it is read: the common channel edit, except
// that the function is clamped to `functions` choices (0: taken as chosen) by its position.
struct TimerEditRules {
  common::TypedNumber typed;
  int functions;
  int tdrMask;
};
void StoreTimerItem(const CGridProperty* prop, common::TimerChannel& t, const TimerEditRules& rules);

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
