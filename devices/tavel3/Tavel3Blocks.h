// Blocks that the devices of this folder (Tavel15, Tavel17, Wiskel01, Zelbo01, Zelbo02) write
// alike: the external interrupt table, the prescaled basic interval timer, the buzzer's group,
// the UART group on the UART settings of SerialAdcBlocks, the timers' sub-groups with their
// 16-bit search and register lines, the watch-dog timer's group and the watch timer. Each takes its
// settings and what differs between the parts as arguments; none reaches into a device.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/timer/WideTimerBlocks.h"
#include "devices/tavel3/SerialAdcBlocks.h"
#include "framework/DeviceKit.h"

class CDataReader;
class FuncHeader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace tavel3 {

// ---- Grid helpers ---------------------------------------------------------------------------
// The "System clock" group of the parts with an internal RC or an external clock: "Clock source",
// the RC frequency choice `mode` of `freqs` (its label and help are the part's) and the external
// clock's MHz.
struct ClockItemTexts {
  const char* freqLabel;
  const char* freqHelp;
  const char* externalHelp;
};
void BuildClockItems(CDev_Parent& dev, CPropertyGrid* grid, bool external, int mode, std::span<const char* const> freqs,
                     const ClockItemTexts& texts, double externalHz);
// A clock of an RC frequency table or a crystal: the table (labels and Hz), the choice a project
// starts on and an index beyond the table falls back to, the group's texts, and the crystal's
// range in Hz.
// The crystal's lowest frequency: the single-precision 0.4 MHz the edit stores.
inline const double kCrystalMinHz = static_cast<double>(0.4f) * 1000000;
struct RcCrystalClock {
  std::span<const char* const> freqs;
  const double* freqHz;
  int defaultMode;
  ClockItemTexts texts;
  double extMinHz;
  double extMaxHz;
  bool clampEditedChoice = false;  // an edited RC choice outside the table takes the starting one
};
// The RC choice as the table takes it.
int RcClockMode(const CDev_Parent& dev, const RcCrystalClock& c);
double SystemClockOf(const CDev_Parent& dev, const RcCrystalClock& c);
// A read record made safe: the RC choice within the table, the crystal within its range.
void ClampClockRecord(CDev_Parent& dev, const RcCrystalClock& c);
void BuildClock(CDev_Parent& dev, CPropertyGrid* grid, const RcCrystalClock& c);
// An edit in "System clock"; false when `group` is another.
bool StoreClockEdit(CDev_Parent& dev, const std::string& group, const CGridProperty* prop, const RcCrystalClock& c);
// "void clock_init()" of the parts whose RC choice is OSCCR's frequency field (choice x 8) and
// whose crystal is switched to by common::EmitExternalOscSwitch; the starting choice needs no line.
void EmitRcOrCrystalClockInit(CDev_Parent& dev, const RcCrystalClock& c);
// The "System clock" group's frequency items: the RC choice (item 1) and the external clock's MHz
// (item 2), each shown or hidden.
void ShowClockItems(CPropertyGrid* grid, bool internalShown, bool externalShown, double externalHz);
// Runs `show(subGroup, n)` for each "Timer<n>" sub-group, n below `count`, of "Timer/Capture/PWM".
template <class Show>
void ForEachTimerGroup(CPropertyGrid* grid, int count, Show&& show);

// ---- External interrupts ------------------------------------------------------------------
struct ExtIntSettings {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // 0 rising, 1 falling, 2 both edges
};

// One "EXTINT<n> use interrupt detection" line per channel.
void ReadExtInts(const CDataReader* in, std::span<ExtIntSettings> e);
void WriteExtInts(CDataWriter* out, std::span<const ExtIntSettings> e);
// "EINT<n>"; channel 13 is "EINTA" on the parts that name it so.
std::string ExtIntName(int n, bool thirteenIsA = false);
// The "Ext. interrupt" group: a sub-group per channel of `order` whose pin the package has.
void BuildExtInts(CDev_Parent& dev, CPropertyGrid* grid, std::span<const ExtIntSettings> e, std::span<const int> order,
                  bool thirteenIsA = false);
// An edit in an "EINT<n>" sub-group; false when `group` is none of them.
bool StoreExtIntEdit(std::span<ExtIntSettings> e, const std::string& group, const CGridProperty* prop);
// The warning for each used channel of `order` whose pin is not selected.
void WarnUnselectedExtInts(CDev_Parent& dev, std::span<const ExtIntSettings> e, std::span<const int> order,
                           bool thirteenIsA = false);
// The interrupt enables of "void ExINT_init()": an empty line when any is on, then each that is
// on with its routine.
struct ExtIntEnable {
  bool on;
  IrqEnable irq;
  const char* comment;
};
void EmitExtIntEnables(CDev_Parent& dev, const FuncHeader& h, std::span<const ExtIntEnable> enables);

// ---- Basic interval timer ("BIT %d %d %lf") ---------------------------------------------------
struct BitTimer {
  bool use = false;
  bool interrupt = false;
  double periodMs = 0.0;
  int interval = 1;   // computed: the multiplier's index
  int prescaler = 0;  // computed

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  bool StoreEdit(const std::string& group, const CGridProperty* prop);
  // The prescaled search (common::FitBitPrescaled), or the multiplier alone on parts whose
  // BITCR has no prescaler field (common::FitBit, prescaler 0).
  void Fit(double fx);
  void FitMultiplierOnly(double fx);
  void Show(CPropertyGrid* grid) const;
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
};

// ---- Buzzer ("BUZ %d %lf") ---------------------------------------------------------------------
struct BuzzerGroup {
  bool use = false;
  double frequency = 0.0;
  int count = 0;      // computed
  int prescaler = 0;  // computed
  int divider = 0;    // computed by the parts whose BUZDR also holds a divider

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  bool StoreEdit(const std::string& group, const CGridProperty* prop);
  // The single-prescaler search (common::FitBuzzer) and its "void BUZ_init()".
  void Fit(double fx);
  void Show(CPropertyGrid* grid) const;
  void Emit() const;
};

// ---- SPI ("SPI %d %d %d %d %d %d %d %d %d %d") --------------------------------------------------
struct SpiGroup {
  bool use = false;
  int interrupt = 0;  // 0 or 1 as read; one part stores the edited choice's index as it is
  bool master = false;
  bool msbFirst = false;
  int edge = 0;
  int speed = 0;
  bool twoPin = false;
  bool ssPin = false;
  bool tx = false;
  bool rx = false;

  // `lastRecord`: the last "SPI" line counts rather than the first; `extra`: a value the part's
  // record carries after the ten.
  void Read(const CDataReader* in, bool lastRecord, double* extra = nullptr);
  void Write(CDataWriter* out, const double* extra = nullptr) const;
  // "SPI interface": use, interrupt, mode, bit order, edges, speed and the four pin switches.
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  // An edit in that group; false when `group` is another. `interruptIndex` keeps the
  // interrupt item's index rather than whether it shows its second choice.
  bool StoreEdit(const std::string& group, const CGridProperty* prop, bool interruptIndex = false);
  // The speed only for a master; the items no part sets stay hidden.
  void Show(CPropertyGrid* grid) const;
  // "void SPI_init()" when used: the SPI pins (SS only with its switch, unless `ssAlways`), then
  // the control and status lines of `texts`.
  void Emit(CDev_Parent& dev, const common::SpiLineTexts& texts, IrqEnable irq, bool ssAlways = false) const;
};

// ---- UART group on common::UartChannel ----------------------------------------------------
// "UART %d %d %d %d %lf %d %d %d"; `firstOnly` takes the first such line, otherwise the last.
void ReadUart(const CDataReader* in, common::UartChannel& u, bool firstOnly);
void WriteUart(CDataWriter* out, const common::UartChannel& u);
// "UART %d %d %d %lf %d %d %d", the last such line: the asynchronous-only form without `sync`.
void ReadAsyncUart(const CDataReader* in, common::UartChannel& u);
void WriteAsyncUart(CDataWriter* out, const common::UartChannel& u);
// The group "UART interface" (items: use, Rx, Tx, Operation, Baudrate, Parity, data and stop bits;
// an asynchronous-only part has no Operation item).
void BuildUart(CDev_Parent& dev, CPropertyGrid* grid, const common::UartChannel& u, bool operationItem = true);
// Every item but "Use or not", which the parts with a shared USI switch on their own way.
void StoreUartItem(common::UartChannel& u, const CGridProperty* prop);
// An edit in a "UART..." group, "Use or not" included; false when `group` is another.
bool StoreUartEdit(common::UartChannel& u, const std::string& group, const CGridProperty* prop);
// The achieved rate; the operation item stays hidden.
void ShowUart(CPropertyGrid* grid, const common::UartChannel& u);

// ---- Timers ("TMR%d ..." per timer) ---------------------------------------------------------------
// The refresh's stand-in for a period of 0 or below, as the single-precision constant that stored
// projects carry.
inline const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

struct TimerSettings {
  bool use = false;
  bool interrupt = false;
  bool bitCount = false;  // stored only
  int inputSource = 0;    // 0 clock, 1 external input ECn, 2 another timer's match (where offered)
  int function = 0;       // 0 Timer, 1 Capture, 2 PWM
  double periodMs = 1.0;
  int tdr = 0;              // count used with the external input
  bool pwmPolarity = true;  // true "High first"
  double pwmDuty = 50.0;
  // The B and C outputs of a timer with three PWM channel pairs; the other timers carry them (the
  // duties on most parts) in the record only.
  bool polarityB = false;
  double dutyB = 50.0;
  double dutyC = 50.0;
  int spare = 0;  // carried in the record only, where it has one
  // Computed by the searches at every refresh.
  int prescaler = 0;  // 7 = external input
  int count = 0;
  int dutyCount = 0;
  int dutyCountB = 0;
  int dutyCountC = 0;
};

constexpr int kTimerFunctionCapture = 1;
constexpr int kTimerFunctionPwm = 2;
constexpr int kTimerExternalCode = 7;

// What one timer's record accepts: its function and input counts and the TDR width. Where the
// input is a flag (clock or external), any value but 0 stands for the external input.
struct TimerLimits {
  int functions;
  int inputs;
  int tdrMask;
  bool inputFlag = false;
};

// The "TMR<n>" record's fields: all of "use interrupt bitCount input function period tdr polarity
// duty reserved reserved", without the two reserved values, or also without bitCount.
enum class TimerRecord { Full, NoReserved, Short };

void ReadTimers(const CDataReader* in, std::span<TimerSettings> t, std::span<const TimerLimits> limits,
                TimerRecord form = TimerRecord::Full);
void WriteTimers(CDataWriter* out, std::span<const TimerSettings> t, TimerRecord form = TimerRecord::Full);

// The items of a timer sub-group with a 16-bit (or, `eightBit`, 8-bit) count: use, interrupt,
// function, input source (`inputs`: two or three choices), period, frequency, TDR, the PWM
// polarity (16-bit only) and duty. The caller adds what its part has beyond them.
void BuildTimerItems(CDev_Parent& dev, CGridProperty* g, const TimerSettings& t, std::span<const char* const> inputs,
                     const char* inputHelp, bool eightBit);
// How a sub-group's edit reads: a typed TDR keeps the bits of `tdrMask`; `unsignedHex` refuses
// a negative TDR (otherwise its bits are taken); `inputFlag` stores the input as clock or external;
// `fixedFunction`: the channel offers the timer function only and takes no function edit.
struct TimerItemVariant {
  int tdrMask;
  bool unsignedHex = true;
  bool inputFlag = false;
  bool fixedFunction = false;
};

// The "Timer<n>" sub-groups of `group` for the 16-bit timers n = first.. of `timers`, each with the
// clock/external input choice and the one-shot item.
void BuildWideTimerGroups(CDev_Parent& dev, CGridProperty* group, std::span<const TimerSettings> timers, int first);
// "Timer/Capture/PWM" with an 8-bit Timer0 of use, interrupt, function (`functions`), period and
// frequency items, then the 16-bit timers from Timer1 on.
struct Timer0Texts {
  std::span<const char* const> functions;
  const char* functionHelp;
  const char* periodHelp;
  const char* frequencyHelp;
};
void BuildTimer0AndWideGroups(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TimerSettings> timers,
                              const Timer0Texts& texts);
// A typed "Period (ms)" or "Frequency (Hz)" into `periodMs`, 0 or below standing for the smallest
// period the grid takes; false for any other item.
bool StoreTimerPeriodItem(const CGridProperty* prop, double& periodMs);
// One edited item of such a sub-group.
void StoreTimerItem(TimerSettings& t, const CGridProperty* prop, const TimerItemVariant& v);
// Shows what the function and input leave in use; `clock`: the timer counts the clock.
void ShowTimerItems(CGridProperty* g, const TimerSettings& t, bool clock, bool eightBit);
// The refresh of "Timer/Capture/PWM" as BuildTimer0AndWideGroups (`firstWide` 1) or
// BuildWideTimerGroups from Timer0 (`firstWide` 0) built it: Timer0's period and frequency, its
// function item disabled where it offers one function only, and each 16-bit timer's items.
void ShowTimerGroups(CPropertyGrid* grid, std::span<const TimerSettings> timers, int firstWide,
                     bool fixedTimer0Function = false);

// The period search over `prescalers` with 4..`maxCount` counts: prescaler, count and the period.
void FitTimerCount(TimerSettings& t, double fx, std::span<const int> prescalers, int maxCount,
                   common::CandidateOrder order = common::CandidateOrder::QuotientFirst);
// The 16-bit timers' search (common::FitPrescaledTimer, smallest prescaler first) on the timer's
// period and duty. With `externalCounts`, outside PWM an external input counts to the TDR value
// instead (TakeExternalCount).
void FitTimerCounts(TimerSettings& t, double fx, std::span<const int> prescalers, bool externalCounts,
                    common::CandidateOrder order = common::CandidateOrder::QuotientFirst);
// Timer0's values for common::EmitEightBitTimer0: an input other than the clock counts EC0, a
// PWM's interrupt enables the overflow interrupt too; `captureInterruptOn`: external interrupt 10
// is used with its interrupt.
common::EightBitTimer0 EightBitTimer0Of(const TimerSettings& t, bool captureInterruptOn);
// An external input counts to the TDR value; the period is not the clock's and stays as saved.
void TakeExternalCount(TimerSettings& t, int tdrMask);

// The clock bits of TnCRL: the external input ECn (whose pin the code then needs) or the
// prescaler's code.
int WideTimerClockBits(CDev_Parent& dev, int n, bool external, int prescaler);
// The lines of "void Timer<n>_init()" that the 16-bit timers write alike. The timer or capture
// mode's: its comment (external input ECn or the period), the High register and the Low one
// (`low`), the commented edge choice of the external input, and, for a capture whose external
// interrupt n+10 is not ready, a warning. `numbered`: the comment names the timer ("timer1").
void EmitWideModeLines(const FuncHeader& h, int n, bool capture, bool external, double periodMs, int low,
                       bool captureReady, bool numbered = false);
// The PWM mode's: High register, repeat mode, Low register `low` with the polarity, duty.
struct WidePwm {
  double periodMs;
  double duty;
  bool highFirst;
  int dutyCount;
};
// Its lines are written by common::EmitWidePwmLines from these values of timer n.
common::WideTimerLines WidePwmLinesOf(int n, const WidePwm& p, bool repeat);
inline common::WideTimerLines WidePwmLinesOf(int n, const TimerSettings& t, bool repeat) {
  return WidePwmLinesOf(n, WidePwm{t.periodMs, t.pwmDuty, t.pwmPolarity, t.dutyCount}, repeat);
}

// "void Timer<n>_init()" of a used 16-bit timer: the lines of its mode, the period count, the
// part's commented reload switch, the interrupt enable and the counter's start.
struct WideTimerInit {
  int function;
  bool external;
  int prescaler;
  int count;
  WidePwm pwm;  // the period of every mode, and the PWM's duty
  bool interrupt;
  int edgeBits = 0;  // or'ed into a timer's Low register: a chosen external edge
};
inline WideTimerInit WideTimerInitOf(const TimerSettings& t) {
  return {t.function, t.inputSource != 0, t.prescaler, t.count,
          WidePwm{t.periodMs, t.pwmDuty, t.pwmPolarity, t.dutyCount}, t.interrupt};
}
struct WideTimerInitVariant {
  const char* reloadComment;  // nullptr: the part writes no reload line
  bool blankBeforeEnable;     // an empty line ahead of the interrupt enable
  bool clearFirst;            // "clear counter" ahead of the enable, not "enable counter" after it
};
void EmitWideTimerInit(CDev_Parent& dev, int n, const WideTimerInit& t, bool captureReady, IrqEnable irq,
                       const WideTimerInitVariant& v);

// ---- Watch-dog timer ("WDT %d %d %d") ------------------------------------------------------
// What differs between the parts' "Watch-dog timer" groups.
struct WatchdogVariant {
  bool freeRun;      // "Free run, Interrupt, Reset" instead of "Interrupt, Reset"
  bool unsignedHex;  // a negative WDTR leaves the count as it was (otherwise its bits are taken)
  bool clockItem;    // the "Clock" choice (BIT OV or WDTRC) kept in the low byte of a settings word
};

struct WatchdogGroup {
  bool use = false;
  int action = 0;  // an index into the part's action list
  int count = 0;

  void Read(const CDataReader* in, const WatchdogVariant& v);
  void Write(CDataWriter* out) const;
  // `clockWord`: the settings word whose low byte holds the clock choice (parts with the item).
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const WatchdogVariant& v, int clockWord);
  bool StoreEdit(const std::string& group, const CGridProperty* prop, const WatchdogVariant& v, int& clockWord);
  void Show(CPropertyGrid* grid) const;
  bool Resets(const WatchdogVariant& v) const { return action == (v.freeRun ? 2 : 1); }
  bool Interrupts(const WatchdogVariant& v) const { return v.freeRun ? action == 1 : action == 0; }
};

// ---- Watch timer ("WT %d %d %d %d %d") -----------------------------------------------------------
struct WatchTimer {
  bool use = false;
  bool interrupt = false;
  int period = 0;
  int clock = 0;
  int count = 0;

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  // `clocks` are the part's four clock-source names.
  void Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> clocks, const char* clockHelp);
  // `unsignedHex`: a negative WTR leaves the count as it was (otherwise its bits are taken).
  bool StoreEdit(const std::string& group, const CGridProperty* prop, bool unsignedHex);
  void Show(CPropertyGrid* grid) const;
  void Emit(CDev_Parent& dev) const;
};

// ---- Template definitions -----------------------------------------------------------------------
// The "Timer/Capture/PWM" group, or nullptr; its item `index` (nullptr past the last) with the
// timer number it shows in `n` (-1 for no "Timer<n>" sub-group).
CGridProperty* TimerGroupsOf(CPropertyGrid* grid);
CGridProperty* TimerSubGroup(CGridProperty* groups, int index, int count, int& n);

template <class Show>
void ForEachTimerGroup(CPropertyGrid* grid, int count, Show&& show) {
  CGridProperty* groups = TimerGroupsOf(grid);
  int n = -1;
  for (int i = 0; CGridProperty* s = TimerSubGroup(groups, i, count, n); ++i)
    if (n >= 0) show(s, n);
}

}  // namespace tavel3
