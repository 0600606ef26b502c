// Form: T0/T2 of 8 or 16 bits taking T1/T3's registers, two-part T1 PWM; the four-timer group.
// The four-timer group of the parts whose Timer0 and Timer2 count 8 or 16 bits (a 16-bit Timer0
// takes Timer1's registers, a 16-bit Timer2 Timer3's) and capture, whose Timer1 is also a
// two-part PWM output and whose Timer2 may count Timer1 matches: the settings, the "TMR%d"
// records, the "Timer/Capture/PWM" group, its edits, the period searches, what the refresh
// shows and the four init functions. With it the external interrupts 10 and 12 these parts
// share and their LCD frame frequency. Each part gives its prescaler tables; the settings are an
// array the device owns and passes in.
#pragma once

#include <span>

#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

struct QuadTimerSettings {
  bool use = false;
  bool interrupt = false;
  bool bits16 = false;
  int inputSource = 0;  // 0 clock, 1 external input, 2 Timer1 match (Timer2 only)
  int function = 0;     // 0 timer, 1 capture, 2 PWM
  double periodMs = 1.0;
  int tdr = 0;          // typed count for the external input, cut to 16 bits
  bool pwmHighFirst = true;
  double pwmDuty = 50.0;
  int prescalerCode = 0;  // computed: TnCR clock field
  int count = 0;          // computed: count register(s)
  int pwmFirstCount = 0;  // computed: Timer1 PWM first part (T1DRL)
  // Set when the duty was typed: only a typed duty goes through the rounding of the search;
  // a duty the search wrote (or a file holds) maps back to the same counts.
  bool dutyTyped = false;
  int dutyCount = 0;  // computed: the duty register of a one-part PWM (a fifth timer's)
};

using QuadTimers = std::span<QuadTimerSettings, 4>;
using ConstQuadTimers = std::span<const QuadTimerSettings, 4>;

// Prescalers by clock selection code. Timer2's table starts at code 1 (code 0 counts Timer1
// matches); code 7 of Timer0 and Timer2 is the external input. A search reaches from 4 counts of
// the first prescaler to (count limit + 1) counts of the last; Timer1's PWM from 8 to 512.
struct QuadTimerTables {
  std::span<const int> timer0;
  std::span<const int> timer1;
  std::span<const int> timer2;
  std::span<const int> timer3;
  // The achieved timer period as prescaler / fx * (count + 1) rather than (count + 1) * prescaler
  // / fx: the two may round apart in the last bit.
  bool prescalerFirst = false;
};

struct TimerChannel;

// A timer's settings and search results as the common timer channel the shared emitters take
// (the duty count is a one-part PWM's).
TimerChannel QuadTimerChannel(const QuadTimerSettings& t);

// The prescalers of every four-timer part so far; `prescalerFirst` as the part computes its
// achieved period.
const QuadTimerTables& QuadTimerPrescalers(bool prescalerFirst);

// "TMR%d %d %d %d %d %d %lf %d %d %lf", one line per timer; a line changes only the values it
// holds, an unknown input source or function becomes 0.
bool ReadQuadTimers(const CDataReader* in, QuadTimers timers);
bool WriteQuadTimers(CDataWriter* out, ConstQuadTimers timers);
// The same records for a part with a fifth timer beside the four: Timer4 always counts 16 bits
// and offers all three functions.
bool ReadQuadTimersAndTimer4(const CDataReader* in, std::span<QuadTimerSettings, 5> timers);
bool WriteQuadTimersAndTimer4(CDataWriter* out, std::span<const QuadTimerSettings, 5> timers);

// "Timer/Capture/PWM" with the sub-groups "Timer0".."Timer3".
void BuildQuadTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ConstQuadTimers timers);
// The same group left open for a part's further sub-groups; nullptr without a grid.
CGridProperty* AddQuadTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ConstQuadTimers timers);
// An edited item of a "Timer%d" sub-group; `typedMinimum` replaces a typed period or frequency
// of 0 or less.
void StoreQuadTimerItem(CDev_Parent& dev, QuadTimers timers, const CGridProperty* prop, double typedMinimum);

// The searches of one timer (fx in Hz). Timer2 counting Timer1 matches reads Timer1's achieved
// period, so Timer1 is searched first.
void FitQuadTimer0(QuadTimerSettings& t, double fx, const QuadTimerTables& tables);
void FitQuadTimer1(QuadTimerSettings& t, double fx, const QuadTimerTables& tables);
void FitQuadTimer2(QuadTimerSettings& t, const QuadTimerSettings& timer1, double fx, const QuadTimerTables& tables);
void FitQuadTimer3(QuadTimerSettings& t, double fx, const QuadTimerTables& tables);
// Every search in timer order; a period not above 0 becomes `shownMinimum` first, and a timer
// whose lower neighbour counts 16 bits with it is switched off.
void FitQuadTimers(QuadTimers timers, double fx, const QuadTimerTables& tables, double shownMinimum);
// Values, visibility and the greyed-out paired timers of the group.
void ShowQuadTimers(CGridProperty* group, ConstQuadTimers timers);

// "void Timer0_init()" .. "void Timer3_init()"; a capture warns without its external interrupt
// (10 for Timer0, 12 for Timer2). Timer n enables vector `timer0Vector` + n.
void EmitQuadTimers(CDev_Parent& dev, ConstQuadTimers timers, const ExtIntBlock& ext, int timer0Vector);

// "void ExINT_init()" for external interrupts 10 and 12, written when any of the entries 0..12
// is used (key entries included).
void EmitExtInt10And12(CDev_Parent& dev, const ExtIntBlock& ext, int vector10, int vector12);
// The same for the external interrupts 10, 12, 14, ..., one a vector, with their edges in EIPOL;
// written when any entry up to the last of them is used.
void EmitExtIntsFrom10(CDev_Parent& dev, const ExtIntBlock& ext, std::span<const int> vectors);

// The LCD frame frequency: the watch timer input (32768 Hz or fx / 256, 128, 64 by
// `wtClockSource`) divided by the LCD clock divider (256, 128, 64, 32) and the duty divisor
// (8, 6, 5, 4, 3, 3, 3, 2, 2 by `dutyBias`); an index outside its table counts as 0.
double LcdFrameHz(double fx, int wtClockSource, int lcdClock, int dutyBias);

}  // namespace common
