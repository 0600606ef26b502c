// Blocks of the LCD-driver parts of the Lumbra family: the clock (internal RC with nine
// frequencies, Xin crystal, SXin), A/D converter, basic interval timer, brown-out detector,
// external interrupts, Timer1 to Timer3, the 16-bit interval timer, the watch timer and the LCD
// frame frequency, each with its record, group, edits, search and code. The parts with a buzzer
// and a UART (Lumbra03 and Lumbra05) are alike in everything but two port-function registers;
// their whole body is `BuzzerUartLcdBody`, and each device passes in its port 4 table.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "devices/common/SystemBlocks.h"
#include "devices/common/TimerChannels.h"
#include "devices/common/WatchBlocks.h"
#include "devices/kestan_lumbra/BodyFrame.h"
#include "devices/kestan_lumbra/KestanBlocks.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace lcddrv {

// ---- System clock: "CLK %d %d %lf" --------------------------------------------------------
struct ClockBlock {
  int clockSource = 0;     // 0 internal RC, 1 Xin, 2 SXin
  int intRcFreqIndex = 5;  // 4, 8, 16, 32 kHz, 0.5, 1, 2, 4, 8 MHz
  double extClockFreq = 8000000.0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  double SystemClock() const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  // `crystalFilter`: the Xin branch sets XTFLSR for the crystal's band.
  void Emit(CDev_Parent& dev, bool crystalFilter) const;
};

// ---- A/D converter: "ADC %d %d %d %d" -------------------------------------------------------
struct AdcBlock {
  bool adcUse = false;
  bool adcInterrupt = false;
  bool adcRightAlign = false;  // "0x0NNN"
  int adcSampling = 0;         // fx/1, fx/2, fx/4, fx/8

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit(CDev_Parent& dev) const;
};

// ---- Basic interval timer: "BIT %d %d %lf" ------------------------------------------------
// The Kestan block; a period that is not a number reads as 0.
struct BitBlock : kestan::BitBlock {
  bool Read(const CDataReader* in);
};

// ---- Brown-out detector: "Bod %d %d %d %d" ------------------------------------------------
// The level lists and register codes of one part.
struct BodLevels {
  std::span<const char* const> resetOptions;      // "Not use" first
  std::span<const char* const> indicatorOptions;  // "Not use" first
  int lvrMask;          // LVRCR level bits: (2 * level - 1) & mask
  int lviMask;          // LVICR level bits: (level - 1) & mask
  bool lowCurrentLine;  // the commented low-current LVR line
};
struct BodBlock {
  bool lvrenEnable = false;
  bool lviInterrupt = false;
  int lvrLevel = 1;
  int lviLevel = 0;

  bool Read(const CDataReader* in, const BodLevels& levels);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const BodLevels& levels) const;
  void Store(const CGridProperty* prop);
  void Emit(CDev_Parent& dev, const BodLevels& levels) const;
};

// ---- External interrupts: "EXTINT%d %d %d %d", fourteen entries -----------------------------
using ExtIntSetting = common::ExtIntBlock::Entry;
inline constexpr int kExtInts = 14;
// Records as the shared table's (a short line changes only what it holds).
struct ExtIntBlock : common::ExtIntBlock {
  ExtIntBlock() { entryCount = kExtInts; }

  // A sub-group "EINTn" only for the n some pin is named after; the group itself always.
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  // Entries 0..7 share one vector; of the others only `single` (some of 10, 12, 13) reach the
  // code, each on its own enable bit and vector.
  void Emit(CDev_Parent& dev, std::span<const int> single) const;
  bool ReadyForCapture(int n) const { return extInt[n].use && extInt[n].interrupt; }
};

// ---- Timers: "TMR%d %d %d %d %d %d %lf %d %d %lf", four channels ---------------------------
// Timer0 and Timer1 are 8-bit (Timer1 a timer or PWM only), Timer2 and Timer3 16-bit; the
// 16-bit flag is stored and read back only. The clock code is 7 when an external input counts.
using TimerSetting = common::TimerChannel;
inline constexpr int kTimers = 4;
// How the Timer2 capture is told apart on a part: a warning when external interrupt 12 is not
// ready, or a commented line for the Vo2 input.
enum class Timer2Capture { Eint12Warning, Vo2Line };

struct TimerBlock {
  TimerSetting timers[kTimers];

  TimerBlock();
  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void BuildTimer1(CDev_Parent& dev, CGridProperty* group) const;
  void BuildTimer2(CDev_Parent& dev, CGridProperty* group) const;
  void BuildTimer3(CDev_Parent& dev, CGridProperty* group) const;
  // One edited item of sub-group "Timer<n>".
  void Store(CDev_Parent& dev, int n, const CGridProperty* prop);
  // Raises a period below the refresh's stand-in, keeps PWM on the clock.
  void Normalise(int n);
  void BestFitTimer1(double fx);
  void BestFitTimer2(double fx);
  void BestFitTimer3(double fx);
  void ShowTimer1(CGridProperty* group) const;
  // Timer2 and Timer3 sub-groups.
  void ShowWide(int n, CGridProperty* group) const;
  void EmitTimer1(CDev_Parent& dev) const;
  void EmitTimer2(CDev_Parent& dev, Timer2Capture capture, bool eint12Ready) const;
  void EmitTimer3(CDev_Parent& dev) const;
};
// Shared item texts of the timer sub-groups.
std::string TimerPeriodText(const TimerSetting& t);
std::string TimerFrequencyText(const TimerSetting& t);

// ---- Interval timer: "TINT %d %d %d %lf" --------------------------------------------------
struct IntervalTimerBlock {
  bool intervalUse = false;
  bool intervalInterrupt = false;
  int intervalClock = 0;  // low two bits: LF_IRC 32 kHz, SXin, HF_IRC 8 MHz, Xin
  double intervalPeriodMs = 1.0;
  int intervalPrescalerIndex = 0;  // computed
  int intervalPeriodCount = 0;     // computed

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  // The interval timer has its own clock; Xin runs at the crystal's frequency even when the
  // system clock is another.
  void BestFit(double extClockFreq);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const;
};
double IntervalClock(int intervalClock, double extClockFreq);

// ---- Watch timer: "WT %d %d %d %d %d" -------------------------------------------------------
struct WatchTimerBlock {
  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;       // Fwck/128, /8192, /16384, /16384*(WTR+1)
  int wtClockSource = 0;  // SXin, LF-IRC, fx/256, fx/128, fx/64
  int wtCount = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const;
};

// The LCD frame frequency: watch-timer input / LCD divider / duty divisor.
double LcdFrameFrequency(double fx, int wtClockSource, int lcdClockDivider, int lcdDutyBias);

// The four port bytes of "void port_init()" for one port, and the opening of that function.
void EmitPortOpening();
void EmitPortLines(CDev_Parent& dev, int port, const char* debounceLine, int debounce, const char* debounceComment);
// One "P..FSR" line of "Set port functions": `values` empty weighs the names 0x80, 0x40, ...
struct FunctionSelect {
  const char* reg;
  const char* comment;
  std::span<const char* const> names;
  std::span<const int> values;
};
void EmitFunctionSelect(CDev_Parent& dev, const FunctionSelect& fs);

// ---- The body of the parts with buzzer and UART (Lumbra03, Lumbra05) --------------------------
struct BuzzerUartLcdBody {
  ClockBlock clock;
  AdcBlock adc;
  BitBlock bit;
  BodBlock bod;

  bool buzUse = false;
  double buzFrequency = 0.0;
  int buzCount = 0;      // computed
  int buzPrescaler = 0;  // computed

  ExtIntBlock ext;

  bool lcdDisplay = false;
  bool lcdPtrBias = false;
  int lcdBiasResistor = 0;
  int lcdDutyBias = 0;
  int lcdClockDivider = 0;
  int lcdBias = 0;
  int lcdContrast = 0;
  double lcdFrameFreq = 0.0;  // computed

  TimerBlock tmr;
  IntervalTimerBlock interval;

  common::UartChannel uart;  // asynchronous only: the sync flag is stored and read back only

  common::WdtBlock wdt;  // its clock choice lives in the low byte of sp_SFR0 value 0
  WatchTimerBlock wt;
};

// Port 4's two function-select registers, the one place the two parts differ.
struct Port4Table {
  FunctionSelect high;
  FunctionSelect low;
};

// Inline, so that the device frame finds these beside the settings type.
inline namespace body {
bool ReadClock(BuzzerUartLcdBody& s, const CDataReader* in);
bool WriteClock(const BuzzerUartLcdBody& s, CDataWriter* out);
bool ReadRecords(BuzzerUartLcdBody& s, const CDataReader* in, const Port4Table&);
bool WriteRecords(const BuzzerUartLcdBody& s, CDataWriter* out, const Port4Table&);
double SystemClock(const BuzzerUartLcdBody& s);
// Debounce on P34, P36, P40..P47 and P63.
bool PinHasFeature(const CDev_Parent& dev, int pin, int feature);
void BuildClockGroup(CDev_Parent& dev, const BuzzerUartLcdBody& s, CPropertyGrid* grid);
void BuildPeripheralGroups(CDev_Parent& dev, BuzzerUartLcdBody& s, CPropertyGrid* grid, const Port4Table&);
void StoreItem(CDev_Parent& dev, BuzzerUartLcdBody& s, const CGridProperty* prop, const Port4Table&);
// Runs every search on the settings alone.
void Compute(const CDev_Parent&, BuzzerUartLcdBody& s, const Port4Table&);
void Show(CDev_Parent& dev, const BuzzerUartLcdBody& s, CPropertyGrid* grid, const Port4Table&);
void InitVectors(CDev_Parent& dev);
void Generate(CDev_Parent& dev, const BuzzerUartLcdBody& s, const Port4Table& port4);
}  // namespace body

// The device frame of the parts built on this body (Lumbra03, Lumbra05), with the part's port 4
// table.
class BodyDevice : public kestan::BodyFrame<BuzzerUartLcdBody, Port4Table> {
 public:
  using BodyFrame::BodyFrame;

  double GetSystemClock() override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  bool BuildClockProperties(CPropertyGrid* grid) override;
};

}  // namespace lcddrv
