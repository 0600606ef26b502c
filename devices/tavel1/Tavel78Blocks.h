// Peripheral blocks that the Tavel07 and Tavel08 parts have in common: each block holds its
// settings and knows its record, its property group, its edits, its search and its code.
// The devices own the blocks as members; a block never reaches into another device.
// The basic interval timer, brown-out detector and buzzer blocks serve the Tavel05 part as
// well: their records, groups, searches and code are the same on all three.
#pragma once

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

// Basic interval timer: "BIT %d %d %lf".
struct TavelBitBlock {
  bool bitUse = false;
  bool bitInterrupt = false;
  double bitPeriodMs = 0.0;
  int bitCountCode = 1;
  int bitPrescalerIndex = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
};

// Brown-out detector: "Bod %d %d %d".
struct TavelBodBlock {
  bool bodLvrenMode = false;
  int bodResetLevel = 1;
  int bodIndicatorLevel = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit() const;
};

// Buzzer: "BUZ %d %lf".
struct TavelBuzzerBlock {
  bool buzUse = false;
  double buzFrequencyHz = 0.0;
  int buzCount = 0;
  int buzPrescaler = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit() const;
};

// The external- and key-interrupt table shared by the "Ext. interrupt" (EINTn) and the
// "KEY interrupt" (KEYn) groups: one "EXTINT%d %d %d %d" line per entry.
struct TavelExtIntBlock {
  static constexpr int kMaxEntries = 16;
  struct Entry {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // 0 rising, 1 falling, 2 both edges
  };
  int entryCount = 13;
  Entry extInt[kMaxEntries];

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void BuildExt(CDev_Parent& dev, CPropertyGrid* grid) const;
  void BuildKey(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  bool AnyUsed(int first, int last) const;
  void EmitKey(CDev_Parent& dev, int vector) const;
};

// Synchronous serial interface: "SIO %d %d %d %d %d %d %d %lf".
struct TavelSioBlock {
  bool sioUse = false;
  bool sioInterrupt = false;
  bool sioLsbFirst = false;
  bool sioSckInput = false;
  bool sioEdge = false;
  bool sioInputSo = false;
  int sioMode = 0;
  double sioBaud = 1000.0;
  int sioPrescaler = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
};

// UART: "UART %d %d %d %lf %d %d %d".
struct TavelUartBlock {
  bool uartUse = false;
  bool uartRxInterrupt = false;
  bool uartTxInterrupt = false;
  double uartBaud = 9600.0;
  int uartParity = 0;
  int uartDataBits = 8;
  int uartStopBits = 1;
  int uartBaudCode = 0;
  int uartDoubleSpeed = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  bool Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int rxVector, int txVector) const;
};

// Watchdog timer: "WDT %d %d %d"; its clock choice lives in the low byte of sp_SFR0.values[0].
struct TavelWdtBlock {
  bool wdtUse = false;
  bool wdtReset = false;
  int wdtCount = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(CDev_Parent& dev, const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
};

// Watch timer: "WT %d %d %d %d %d".
struct TavelWtBlock {
  bool wtUse = false;
  bool wtInterrupt = false;
  int wtPeriod = 0;
  int wtClockSource = 0;
  int wtCount = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  void Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
};

// Reads a typed hexadecimal count ("%x"): false, and `out` unchanged, when it does not read.
bool ReadHexItem(const CGridProperty* prop, int& out);

// The timer-mode period search of these parts: t is clamped to [lower, upper] by the caller;
// candidates (k + 1) * prescaler / fx for every prescaler in table order and k = 3..limit; a
// candidate replaces the best when its error is not larger, so the later one wins a tie.
struct TavelTimerFit {
  int index = -1;  // prescaler index, -1 when nothing was chosen
  int count = 0;
};
TavelTimerFit FitTimerPeriod(double t, double fx, const int* prescalers, int prescalerCount, int limit);
// The same search tried candidate by candidate; FitTimerPeriod gives the same choice on every
// input and only looks near each prescaler's ideal count.
TavelTimerFit FitTimerPeriodBrute(double t, double fx, const int* prescalers, int prescalerCount, int limit);

// The two-part PWM search of these parts' Timer1: t (seconds) is clamped by the caller; the
// prescalers are tried from the last to the first, the total count N = span + 2 from 8 to 512;
// the first part is (span + 0.5) * duty truncated, at least 3; a prescaler is left as soon as
// either part would need 256 or more. A later candidate wins a tie. When the duty was not
// typed and is exactly one a count pair gives, that pair's first part is kept, so a duty the
// search wrote back finds the same counts again.
struct TavelPwmFit {
  int index = -1;  // prescaler index, -1 when nothing was chosen
  int span = 0;    // N - 2
  int first = 0;   // first-part count; the second part is span - first
};
TavelPwmFit FitPwmTwoPart(double t, double duty, bool dutyTyped, double fx, const int* prescalers, int prescalerCount);

// Stores one edited item of a "Timer%d" sub-group into that timer's settings, the same way on
// both parts. `typedMinimum` replaces a typed period or frequency of 0 or less; each part has
// its own. The settings type needs the fields use, interrupt, bits16, pwmHighFirst, function,
// inputSource, periodMs, tdr, pwmDuty and dutyTyped.
template <class TimerSettings>
void StoreTavelTimerItem(CDev_Parent& dev, TimerSettings& t, int n, const CGridProperty* prop, double typedMinimum) {
  auto named = [&](const char* name) { return EqualsNoCase(prop->GetName(), name); };
  auto flag = [&] { return CDev_Parent::GetComboIndex(prop) == 1; };
  double v;
  if (named("Use or not")) {
    t.use = flag();
  } else if (named("Interrupt")) {
    t.interrupt = flag();
  } else if (named("bit count")) {
    t.bits16 = flag();
  } else if (named("PWM polarity")) {
    t.pwmHighFirst = flag();
  } else if (named("Function")) {
    const std::string& text = prop->GetValue();
    t.function = 0;
    if (EqualsNoCase(text, "Capture")) t.function = 1;
    if (EqualsNoCase(text, "PWM")) {
      t.function = 2;
      t.inputSource = 0;
    }
  } else if (named("input source")) {
    t.inputSource = CDev_Parent::GetComboIndex(prop);
  } else if (named("Period (ms)")) {
    if (ReadItemDouble(prop, v)) t.periodMs = v <= 0 ? typedMinimum : v;
  } else if (named("Frequency (Hz)")) {
    if (ReadItemDouble(prop, v)) t.periodMs = 1000 / (v <= 0 ? typedMinimum : v);
  } else if (named("TDR (CDR)")) {
    int tdr;
    if (ReadHexItem(prop, tdr)) t.tdr = tdr & 0xFFFF;
  } else if (named("PWM duty (%)")) {
    if (ReadItemDouble(prop, v)) {
      t.pwmDuty = ClampReal(v, 0.0, 100.0);
      t.dutyTyped = true;
    }
  }
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
}
