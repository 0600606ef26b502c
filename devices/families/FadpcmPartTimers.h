// The nine timers of the parts with a FADPCM decoder: 8-bit Timer0..2 (timer, capture, PWM),
// 16-bit Timer3..6 with one-shot or repeated PWM, Timer7 of 8 or 16 bits, and Timer8 with its
// three 10-bit PWM channels. The device owns the settings; the emitters write each group's init
// function and warn where a capture's external interrupt (n + 10) is not switched on. The
// record ("TMR<n> ..."), the group "Timer/Capture/PWM", its edits, searches and shown values are
// here as well, over the device's array of nine.
#pragma once

#include <span>

#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class FuncHeader;
class CGridProperty;
class CPropertyGrid;

namespace common {

using FadpcmPartTimer = TimerChannel;

using FadpcmPartTimerSet = FadpcmPartTimer[9];

// How a bank of these timers reads, shows and starts: timers 0..eightBit-1 count 8 bits and the
// rest 16; the record holds one duty or duties A, B and C; `twoFunction` is the timer without a
// PWM (-1: none).
struct TimerBankLayout {
  int eightBit = 3;
  bool threeDuties = true;
  int twoFunction = 7;
};

// The record "TMR<n> ..." of every timer of `timer`, made safe on reading.
void ReadTimerBank(const CDataReader* in, std::span<FadpcmPartTimer> timer, const TimerBankLayout& layout);
void WriteTimerBank(CDataWriter* out, std::span<const FadpcmPartTimer> timer, const TimerBankLayout& layout);
// An edit of sub-group "Timer<n>" of a bank of timer, capture and PWM timers; false when the
// group names none of them.
bool StoreTimerBankEdit(CDev_Parent& dev, std::span<FadpcmPartTimer> timer, int eightBit, const CGridProperty* prop);

// The items of timer n with a clock or external input: use, interrupt, function, input, period,
// frequency, TDR (4 digits where `wideTdr`), the polarity where `polarityItem`, duty, and the 16-bit timers'
// one-shot choice. An 8-bit timer's PWM starts low.
void AddInputTimerItems(CDev_Parent& dev, CGridProperty* s, FadpcmPartTimer& t, int n, bool wide, bool polarityItem,
                        bool wideTdr);
// Shows those items; an 8-bit timer's polarity item (where it has one) stays hidden.
void ShowInputTimerItems(CGridProperty* s, const FadpcmPartTimer& t, bool wide, bool polarityItem);

// The init function of the 8-bit timers 0..count-1 with TINTCR (match enables above the count,
// PWM overflow enables below) and the interrupt enable; with `overflowText` the overflow enables
// have their own vector, else `match` serves both.
struct EightBitBankTexts {
  const char* function;
  const char* comment;
  IrqEnable match;
  const char* matchText;
  IrqEnable overflow{};
  const char* overflowText = nullptr;
};
void EmitEightBitTimerBank(CDev_Parent& dev, std::span<const FadpcmPartTimer> timer,
                           std::span<const bool> captureInputsOn, const EightBitBankTexts& texts);

// Timers 3..6 count 16 bits from the start.
void ResetFadpcmPartTimers(FadpcmPartTimerSet& timer);
void ReadFadpcmPartTimers(const CDataReader* in, FadpcmPartTimerSet& timer);
void WriteFadpcmPartTimers(CDataWriter* out, const FadpcmPartTimerSet& timer);
// Builds the group; the 8-bit timers lose a polarity they have no choice for.
void BuildFadpcmPartTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, FadpcmPartTimerSet& timer);
// An edit of sub-group "Timer<n>"; false when the group names none of the timers.
bool StoreFadpcmPartTimerEdit(CDev_Parent& dev, FadpcmPartTimerSet& timer, const CGridProperty* prop);
// Normalises the timers and runs their searches; `order` is the part's candidate arithmetic.
void FitFadpcmPartTimers(FadpcmPartTimerSet& timer, double fx, CandidateOrder order);
// The searches of an 8-bit timer (timer, capture or PWM on the 8-bit prescalers) and of a 16-bit
// one (PWM duty on the period's counts) on the part's prescalers; an external input keeps TDR.
void FitEightBitTimer(FadpcmPartTimer& t, double fx, CandidateOrder order);
void FitWideTimer(FadpcmPartTimer& t, double fx, std::span<const int> prescalers, CandidateOrder order);
// Duties A, B and C on a period of `periodCounts` counts.
void FitThreeDuties(TimerChannel& t, int periodCounts);
// The search of timer n alone, on the settings as they stand.
void FitFadpcmPartTimer(FadpcmPartTimerSet& timer, int n, double fx, CandidateOrder order);
void ShowFadpcmPartTimerGroup(CGridProperty* group, const FadpcmPartTimerSet& timer);

// The lines of one timer in the init function `h`: 8-bit timer n (T<n>CR, T<n>DR) and 16-bit timer
// n (T<n>CRH/L, duty, period; `high` and `lowBits` add to T<n>CRH and T<n>CRL), with the warning
// of a capture whose external interrupt n + 10 (`captureInputOn`) is off.
void EmitEightBitTimerLines(CDev_Parent& dev, const FuncHeader& h, int n, const FadpcmPartTimer& t, bool captureInputOn);
void EmitWideTimerLines(CDev_Parent& dev, const FuncHeader& h, int n, const FadpcmPartTimer& t, int high, int lowBits,
                        bool captureInputOn);

// `captureInputsOn[n]`: external interrupt n + 10, timer n's capture input, is used with its
// interrupt.
void EmitFadpcmPartTimer012(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
void EmitFadpcmPartTimer3456(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
void EmitFadpcmPartTimer7(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
void EmitFadpcmPartTimer8(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]);
// "void Timer8_init()" of an 8-bit timer or capture, or a 10-bit PWM with outputs A, B and C
// (PWM8AA..PWM8CB) and its masks; `irq` enables its interrupt, `captureInputOn` as above for 18.
void EmitThreeChannelTimer8(CDev_Parent& dev, const TimerChannel& t, bool captureInputOn, IrqEnable irq,
                            const char* irqText);
// The same init function of three-channel timer `n`; the capture warning names "Capture<label>"
// and external interrupt `captureInt`.
struct ThreeChannelTimerRegs {
  int n;
  int captureLabel;
  int captureInt;
  bool blankBeforeEnable = false;
};
void EmitThreeChannelTimer(CDev_Parent& dev, const TimerChannel& t, const ThreeChannelTimerRegs& regs,
                           bool captureInputOn, IrqEnable irq, const char* irqText);
// The four in order.
void EmitFadpcmPartTimers(CDev_Parent& dev, const FadpcmPartTimerSet& timer, const bool (&captureInputsOn)[9]);

}  // namespace common
