// What the remote-control parts of this family share: the records of their timers, carrier,
// key scan, UART, watch-dog and watch timer, the searches that only these parts have (basic
// interval timer, carrier, the four timers, the watch and IR-capture periods) and the emitters
// whose text is the same on every part. Free functions over plain values: each device passes in
// its settings and its interrupt vectors, and the enable line of a vector follows the family's
// rule (IE, IE1, IE2, IE3 by vector / 6, bit vector % 6).
#pragma once

#include <string>

#include "devices/common/SerialBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

class CDev_Parent;

namespace cumbar {

// ---- Records ---------------------------------------------------------------------------------

struct TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool sixteenBit = false;
  int inputSource = 0;
  int function = 0;  // 0 timer, 1 capture, 2 PWM
  double period = 1.0;  // ms; requested, then achieved
  int tdr = 0;          // count for an external or carrier input (16 bits)
  bool pwmPolarity = false;
  double pwmDuty = 50.0;
  // Found by the searches at every refresh; not stored.
  int prescaler = 0;
  int count = 0;
  int dutyCount = 0;
};

struct RemSettings {
  bool use = false;
  bool interrupt = false;
  int dataCounterInput = 0;  // 0..7: fx/1, fx/2, fx/3, fx/4, fx/8, fx/16, fx/64, Carrier
  double carrierFreq = 38000.0;
  // Projects carry the single-precision 33.3 the part's tools started from.
  double carrierDuty = static_cast<double>(33.3f);
  int carrierDivider = 0;
  int carrierHighCount = 0;
  int carrierLowCount = 0;
};

struct KeySettings {
  bool interrupt = false;
  bool edgeTrigger = false;
  int highLevels = 0;  // bit n: key line KSn triggers high
};

using UartSettings = common::UartChannel;

struct WdtSettings {
  bool use = false;
  bool reset = false;
  int count = 0;  // WDTR
};

struct WtSettings {
  bool use = false;
  bool interrupt = false;
  double period = 1.0;    // watch timer, ms
  double irPeriod = 1.0;  // IR capture period, ms
  int wtPrescaler = 0;
  int wtCount = 0;
  int irPrescaler = 0;
  int irCount = 0;
};

// The stand-ins for a period of 0 or below: an edit takes 1e-8 ms, the refresh 1e-4 ms, both as
// the single-precision constants that stored projects carry.
inline const double kEditPeriodFloor = static_cast<double>(1e-8f);
inline const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

// Makes a timer record read from a file safe: options inside their lists, the count 16 bits.
// `functions` is how many functions the timer offers (2 or 3), `inputs` how many inputs.
void MakeTimerSafe(TimerSettings& t, int functions, int inputs);
void MakeUartSafe(UartSettings& u);

// ---- Searches --------------------------------------------------------------------------------

// Basic interval timer on the system clock: divider 16..2048 (index 0..7, outer) times
// 2^(k+1) counts (k 0..7, inner).
struct BitFit {
  int prescaler = 0;
  int countSelect = 0;
  double periodMs = 0.0;
};
BitFit FitBitSystem(double fx, double periodMs);
// The same timer on the 1 MHz ring oscillator: 2^(k+1) ticks of 256 us.
BitFit FitBitRing(double periodMs);

// Carrier period c x divider / fx, dividers 4, 3, 2, 1 (index 3 down to 0), c 1..255, then the
// high part h / c of the period nearest to the requested duty.
struct CarrierFit {
  int divider = 0;
  int count = 1;
  int highCount = 1;
  int lowCount = 0;
  double frequency = 0.0;
  double dutyPercent = 0.0;
};
CarrierFit FitCarrier(double fx, double carrierHz, double dutyPercent);

// Timer prescalers by clock-select code.
inline constexpr int kTimer0Prescalers[] = {2, 4, 16, 64, 256, 1024, 4096};
inline constexpr int kTimer1Prescalers[] = {1, 2, 16};
inline constexpr int kWideTimerPrescalers[] = {1, 2, 4, 8, 16, 64, 256};

// The four timer searches; each replaces the requested period (and duty) by the achieved one.
// Timer1 counting Timer0's output reads Timer0's prescaler, so Timer0 is searched first.
// Timer0 has no PWM; joined with Timer1 (16-bit) it counts up to 65536 instead of 256.
void FitJoinableTimer0(double fx, TimerSettings& t);
void FitTimer1(double fx, TimerSettings& t, const TimerSettings& timer0);
void FitTimer2(double fx, TimerSettings& t);
void FitTimer3(double fx, TimerSettings& t);

// Watch timer period (prescalers 32..256, counts 4..2^21) and IR capture period (multipliers
// 1..4, counts 4..16384), both every time.
void FitWatchPeriods(double fx, WtSettings& wt);

// ---- Emitters --------------------------------------------------------------------------------

// "<IE register> |= 0x<bit>;" for the vector, then its routine.
void EmitEnable(CDev_Parent& dev, FuncHeader h, int vector, const char* comment);

// Key scan: nothing when no pin has a "KSn" function selected.
void EmitKeyScan(CDev_Parent& dev, const KeySettings& key, int vector);

// REMOCON carrier; `relativeSfrs` is the part's list of the registers it leaves to the user.
void EmitRemocon(CDev_Parent& dev, const RemSettings& rem, int vector, const char* relativeSfrs);

// What the timer emitters need to know beyond the timers themselves.
struct TimerContext {
  int vectors[4] = {};          // interrupt vector of Timer0..Timer3
  bool captureReady[4] = {};    // INTn used with its interrupt enabled (the capture trigger)
  bool irCaptureUsed = false;   // the IR capture block drives Timer2/Timer3 captures
};
void EmitTimer0(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
void EmitTimer1(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
void EmitTimer2(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
void EmitTimer3(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);
// Timer0..Timer3 in that order.
void EmitTimers(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c);

// The "UCTRL" and "UBAUD" lines of one channel (registers "UCTRL<channel>1" and so on), from
// "activate" to the rate; `activateComment` is the part's comment of the first line.
int UartControlBits(const UartSettings& u);
int UartSpeedBits(const UartSettings& u);
void EmitUartChannelLines(FuncHeader h, int channel, const UartSettings& u, const std::string& activateComment);

// Watch-dog timer with its clear function, on this family's WDTR/WDTMR pair.
void EmitWdtOnWdtmr(CDev_Parent& dev, const WdtSettings& wdt, int vector);

// Watch timer, or the IR capture period when the IR capture block is used.
void EmitWtOrIrCapture(CDev_Parent& dev, const WtSettings& wt, bool irCaptureUsed, int vector);

}  // namespace cumbar
