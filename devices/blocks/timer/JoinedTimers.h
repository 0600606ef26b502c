// Form: T0..T3 8-bit pairs that join into 16 bits, 10-bit PWM on T1PCR/T3P*, 16-bit T4CR; the whole group.
// Five timers where Timer0 and Timer2 can join Timer1 and Timer3 into one 16-bit timer: the lower
// pair counts the clock or an EC pin, the upper pair the clock or the lower timer's clock and adds
// a 10-bit PWM (three channels on Timer1, one on Timer3), Timer4 always counts 16 bits from the
// clock. Record "TMRn", the "Timer/Capture/PWM" group, its edits, searches and emitters.
#pragma once

#include <span>
#include <string_view>

#include "framework/Device.h"
#include "framework/DeviceKit.h"

namespace common {

struct TimerChannel;

struct JoinedTimer {
  bool use = false;
  bool interrupt = false;
  bool bit16 = false;          // Timer0/Timer2 join Timer1/Timer3; Timer4 always counts 16 bits
  bool externalInput = false;  // Timer0/2: the EC pin; Timer1/3: the clock of Timer0/2
  int function = 0;            // 0 timer, 1 capture, 2 PWM (Timer1 and Timer3 only)
  double periodMs = 1.0;
  int captureCount = 0;  // the typed TDR (CDR) value, used when counting an input; 16 bits
  bool highFirst = false;
  double dutyPercent[3] = {50.0, 50.0, 50.0};
  // Found by the search at every refresh.
  int prescalerSelect = 0;
  int periodCount = 0;
  int dutyCount[3] = {0, 0, 0};
};

using JoinedTimers = std::span<JoinedTimer, 5>;
using ConstJoinedTimers = std::span<const JoinedTimer, 5>;

// What differs between the parts that carry these timers.
struct JoinedTimersPart {
  const char* interruptEnable;  // the register holding the five timers' enable bits
  int timer0Vector;             // Timer1..Timer4 follow it
  // Timer1's 10-bit period and duties: high and low registers of their own, or low registers
  // with the high bits packed into T1PHR.
  bool timer1SplitRegisters;
  const char* bitCountHelp;
  // A typed period is capped at 1000 / floor (the frequency floor); without it kept as typed.
  bool capTypedPeriod;
  // The refresh replaces any period below the refresh floor, not only one of 0 or less.
  bool raisePeriodToFloor;
  // Timer4 has no input choice: a stored external input is cleared on reading.
  bool timer4ClearsInput;
  // The refresh shows Timer1/Timer3's "Use or not" from the setting every time and re-enables
  // their group, not only when the lower timer takes it.
  bool reshowUpperUse;
};

// The stand-ins for a period of 0 or below: the grid's edit takes 1e-8 ms, the refresh 1e-4 ms,
// both as the single-precision constants that stored projects carry.
inline const double kJoinedTimerEditFloor = static_cast<double>(1e-8f);
inline const double kJoinedTimerRefreshFloor = static_cast<double>(1e-4f);

void InitJoinedTimers(JoinedTimers timers);
void ReadJoinedTimers(JoinedTimers timers, const CDataReader* in, const JoinedTimersPart& part);
void WriteJoinedTimers(ConstJoinedTimers timers, CDataWriter* out);

// The one-duty "TMRn" record of the parts whose timers pair up outside the five-timer set: a line
// for a timer beyond `functionCounts` is passed over, a function beyond the timer's count of
// choices is its timer mode, the count is cut to 16 bits and the duty kept within 0..100 %.
void ReadPairTimerRecords(std::span<JoinedTimer> timers, std::span<const int> functionCounts, const CDataReader* in);
void WritePairTimerRecords(std::span<const JoinedTimer> timers, CDataWriter* out);

// The items of one timer of the pair-timer parts in its "TimerN" sub-group, the values as they
// stand: "Use or not", "Interrupt", "Function" (timer and capture, PWM too with `pwm`), "bit
// count" where `bitCountHelp` is given, "input source" (the clock or `input`), period, frequency,
// "TDR (CDR)" in `tdrFormat`, and with `pwm` the polarity and the duty.
enum class PairTimerInput { External, Timer0, Carrier };
struct PairTimerItems {
  bool pwm;
  const char* bitCountHelp;
  PairTimerInput input;
  const char* periodHelp;
  const char* tdrFormat;
};
void AddPairTimerItems(CDev_Parent& dev, CGridProperty* g, const JoinedTimer& t, const PairTimerItems& items);
// Before the pair-timer parts' searches: a period below the refresh stand-in (a period kept for a
// counted input would not survive the file's six decimals; every search's lower bound lies above
// it) becomes the stand-in, and a PWM runs from the clock only.
void PreparePairTimers(std::span<JoinedTimer> timers);

void BuildJoinedTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, JoinedTimers timers, const JoinedTimersPart& part);
// Takes an edit of one timer's item; "Function" keeps to `functionCount` choices. A typed period
// is capped at 1000 / floor with `capTypedPeriod`.
void StorePairTimerEdit(JoinedTimer& t, const CGridProperty* prop, int functionCount, bool capTypedPeriod);
// Takes an edit of a "TimerN" sub-group's item; false when the item is not one of them.
bool StoreJoinedTimerEdit(JoinedTimers timers, const CGridProperty* prop, const JoinedTimersPart& part);
// How one timer of such a pair searches: on the clock with its prescalers; counting an input
// (clock-select code `inputSelect`), either an input pin's pulses (the typed count) or, with
// `lowerPrescalers`, the lower timer's prescaled clock; in PWM (function 2) with `duties`
// channels on the clock, the largest prescaler tried first.
struct TimerFitRule {
  std::span<const int> prescalers;
  int inputSelect;
  std::span<const int> lowerPrescalers;  // empty: the input is a pin
  int pwmMaxCount = 1023;
  int duties = 0;
};
// `lower` is read only with `lowerPrescalers`; `maxCount` bounds the count on the clock.
void FitPairTimer(JoinedTimer& t, const JoinedTimer* lower, double fx, const TimerFitRule& rule, int maxCount);

// One timer's search as it stands; an upper timer counting its lower neighbour's clock reads
// that timer's prescaler.
void FitJoinedTimer(JoinedTimers timers, int n, double fx);
// Normalises and searches all five, Timer0 before Timer1 and Timer2 before Timer3.
void FitJoinedTimers(JoinedTimers timers, double fx, const JoinedTimersPart& part);
void ShowJoinedTimerGroup(CGridProperty* group, ConstJoinedTimers timers, const JoinedTimersPart& part);

// One lower/upper pair where it differs between parts: Timer0/Timer1 or Timer2/Timer3 here, an
// early part's Timer0/Timer1 elsewhere. The upper timer is `lower` + 1.
struct TimerPairRegs {
  int lower;
  const char* ecPin;        // the lower timer's counted input pin
  const char* lowerOutput;  // the output pins' function names
  const char* upperOutput;
  int joinedTimer, joinedCapture;  // the upper timer's control value when the pair counts 16 bits
  int inputSelect;                 // the upper timer's select code for the lower timer's clock
  // The upper timer's 10-bit PWM of one channel: high bits with the output enable, period, duty.
  const char* pwmHigh = nullptr;
  const char* pwmPeriod = nullptr;
  const char* pwmDuty = nullptr;
  const char* highComment = "period & duty High";
  const char* dutyComment = "duty Low";
  const char* pwmPinOwner = nullptr;  // without a selected output pin, PWM requires it for this owner
  // Timer1 of the five-timer set: three PWM channels, the select in bits 3..0, output in T1PCR3.
  bool threeChannels = false;
  IrqEnable lowerIrq{};
  IrqEnable upperIrq{};
  // A part whose lower timer has no output bit: `lowerOutput` is null. A capture's external
  // interrupt other than the lower timer's own number (-1: its own).
  int lowerCaptureInt = -1;
};
void EmitLowerTimer(CDev_Parent& dev, const JoinedTimer& t, const TimerPairRegs& r, bool captureArmed);
// A common timer channel as the lower timer of a pair (its settings and search results).
JoinedTimer JoinedTimerOf(const TimerChannel& t);
// `splitPwmRegisters` only for `threeChannels`: see JoinedTimersPart::timer1SplitRegisters.
void EmitUpperTimer(CDev_Parent& dev, const JoinedTimer& t, const JoinedTimer& lower, const TimerPairRegs& r,
                    bool captureArmed, bool splitPwmRegisters = false);

// A lower timer's sub-group: period and frequency (items 5, 6) on the clock, the count (7) on an
// input pin. What does not apply is hidden (`hide`) or disabled.
void ShowLowerTimerItems(CGridProperty* group, const JoinedTimer& t, bool hide);
// How an upper timer's "Use or not" is shown: set to "not" only when the lower timer takes it,
// shown from the setting, or shown from the setting with the group enabled again.
enum class UpperUse { ClearWhenTaken, Reshow, ReshowEnablingGroup };
// An upper timer's sub-group: disabled whole while the lower timer takes it, period and frequency
// (4, 5) or the count (6) when both count the lower timer's input, polarity and `duties` duties
// (7 on) in PWM only.
void ShowUpperTimerItems(CGridProperty* group, const JoinedTimer& t, const JoinedTimer& lower, int duties, UpperUse use,
                         bool hide);

// A 16-bit timer outside a pair: period and frequency (4, 5) on the clock, the count (6) on an
// input; `withPwm` adds the PWM's function, polarity and duty (3, 7, 8).
void ShowWideTimerItems(CGridProperty* group, const JoinedTimer& t, bool withPwm, bool hide);

// `captureArmed` bit n: external interrupt n is used with its interrupt, which a capture needs.
void EmitJoinedTimers(CDev_Parent& dev, ConstJoinedTimers timers, int captureArmed, const JoinedTimersPart& part);
// The lines Timer1's routine clears its six event flags with.
std::span<const char* const> JoinedTimer1FlagClears();

}  // namespace common
