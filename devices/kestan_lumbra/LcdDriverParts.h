// Blocks of the LCD-driver parts of the Lumbra family: the clock (internal RC with nine
// frequencies, Xin crystal, SXin), A/D converter, basic interval timer, brown-out detector,
// external interrupts, Timer1 to Timer3, the 16-bit interval timer, the watch timer and the LCD
// frame frequency, each with its record, group, edits, search and code. The three parts share
// one body, `LcdBody`; each device passes in its traits (the parts with a buzzer and a UART,
// Lumbra03 and Lumbra05, differ only in two port-function registers).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/families/FadpcmPartBlocks.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerChannels.h"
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

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  double SystemClock() const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  // `crystalFilter`: the Xin branch sets XTFLSR for the crystal's band.
  void Emit(CDev_Parent& dev, bool crystalFilter) const;
};

// ---- A/D converter: "ADC %d %d %d %d" -------------------------------------------------------
// The shared ADCCRL/ADCCRH converter in its plain form (kAdccrlAdc): no trigger, interrupt IE3 bit 0.
using AdcBlock = common::AdccrlAdcBlock;

// ---- Basic interval timer: "BIT %d %d %lf" ------------------------------------------------
// The Kestan block; a period that is not a number reads as 0.
struct BitBlock : kestan::BitBlock {
  void Read(const CDataReader* in);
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

  void Read(const CDataReader* in, const BodLevels& levels);
  void Write(CDataWriter* out) const;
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
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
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

  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  // The interval timer has its own clock; Xin runs at the crystal's frequency even when the
  // system clock is another.
  void BestFit(double extClockFreq);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev) const;
};
double IntervalClock(int intervalClock, double extClockFreq);

// ---- Watch timer: "WT %d %d %d %d %d", on a low-frequency source or an fx tap -------------------
inline constexpr const char* kWatchClockNames[] = {"SXin", "LF-IRC", "fx/256", "fx/128", "fx/64"};
inline constexpr common::fadpcm_part::WatchTimerClocks kWatchClocks{
    kWatchClockNames, "One of: Low freq. (SXin or LF IRC) or Fx(Main freq.)", true};

// The LCD frame frequency: watch-timer input / LCD divider / duty divisor.
double LcdFrameFrequency(double fx, int wtClockSource, int lcdClockDivider, int lcdDutyBias);

// ---- The body of the LCD-driver parts (Lumbra03, Lumbra04, Lumbra05) ---------------------------
struct LcdBody {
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
  int lcdContrast = 0;    // 0..15 in the register; a back-light part's grid offers 0..9
  int lcdBackLight0 = 0;  // 10, 20, 30 mA at 3 V
  int lcdBackLight1 = 0;
  double lcdFrameFreq = 0.0;  // computed

  TimerBlock tmr;
  IntervalTimerBlock interval;

  common::UartChannel uart;  // asynchronous only: the sync flag is stored and read back only

  common::WdtBlock wdt;  // its clock choice lives in the low byte of sp_SFR0 value 0
  common::fadpcm_part::WatchTimerBlock wt{.variant = kWatchClocks};
};

// What one part of the body has of its own.
struct LcdPartTraits {
  // The parts with a buzzer and a UART also have the LCD's P-Tr bias item, a Timer0 with capture
  // and PWM, external interrupt 10 and the Xin filter line; the others have two LCD back-light
  // drivers, a contrast of 0~9 in the grid and a Timer0 that is a timer only.
  bool buzzerAndUart;
  const BodLevels* bod;
  Timer2Capture timer2Capture;
  std::span<const char* const> debouncePins;
  std::vector<common::PortDebounceLine> debounce;
  int ports;
  // The function-select lines after P2FSR.
  std::vector<common::PortFunctionSelect> functions;
};
// The traits of a part with buzzer and UART, whose port 4 has the two function-select lines
// `port4`.
LcdPartTraits BuzzerUartTraits(std::span<const common::PortFunctionSelect> port4);

// Found by the device frame beside the settings type.
bool ReadClockRecord(CDev_Parent&, LcdBody& s, const CDataReader* in);
bool WriteClockRecord(CDev_Parent&, const LcdBody& s, CDataWriter* out);
bool ReadBodyRecords(LcdBody& s, const CDataReader* in, const LcdPartTraits& t);
bool WriteBodyRecords(const LcdBody& s, CDataWriter* out, const LcdPartTraits& t);
void ResetSettings(CDev_Parent&, LcdBody& s, const LcdPartTraits&);
double SystemClock(const CDev_Parent&, const LcdBody& s);
bool HasPinFeature(const CDev_Parent& dev, int pin, int feature, const LcdPartTraits& t);
void BuildClockGroup(CDev_Parent& dev, const LcdBody& s, CPropertyGrid* grid);
void BuildPeripheralGroups(CDev_Parent& dev, LcdBody& s, CPropertyGrid* grid, const LcdPartTraits& t);
void StoreItem(CDev_Parent& dev, LcdBody& s, const CGridProperty* prop, const LcdPartTraits& t);
// Runs every search on the settings alone.
void Compute(const CDev_Parent&, LcdBody& s, const LcdPartTraits& t);
void Show(CDev_Parent& dev, const LcdBody& s, CPropertyGrid* grid, const LcdPartTraits& t);
void InitVectors(CDev_Parent& dev, const LcdPartTraits& t);
void Generate(CDev_Parent& dev, const LcdBody& s, const LcdPartTraits& t);

// The device frame of the parts built on this body.
using BodyDevice = kestan::BodyFrame<LcdBody, LcdPartTraits>;

}  // namespace lcddrv
