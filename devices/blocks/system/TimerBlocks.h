// Bundle of several kinds: the BITCR basic interval timer (block and emitters) and StoreTimerItem for timers.
// Timer blocks that devices of several folders share: the basic interval timer (as a member
// block and as free emitters) and the store of a timer sub-group's edited item.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "devices/kit/TypedPeriod.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// Basic interval timer: "BIT %d %d %lf".
struct BitBlock {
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

// "BITCR = code" form of the basic interval timer (vector 22, "IE3 |= 0x10;").
void EmitBit(CDev_Parent& dev, int index, double periodMs, bool interrupt);

// The prescaled form: "BITCR = (prescaler << 5) | multiplier"; `irq` enables its interrupt.
void EmitBITInit(CDev_Parent& dev, bool use, bool interrupt, double periodMs, int prescalerIndex,
                 int multiplierIndex, IrqEnable irq);

// Stores one edited item of a "Timer%d" sub-group into that timer's settings, the same way on
// both parts. `typedMinimum` replaces a typed period or frequency of 0 or less; each part has
// its own. The settings type needs the fields use, interrupt, bits16, pwmHighFirst, function,
// inputSource, periodMs, tdr, pwmDuty and dutyTyped.
template <class TimerSettings>
void StoreTimerItem(CDev_Parent& dev, TimerSettings& t, int n, const CGridProperty* prop, double typedMinimum) {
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
    if (ReadItemDouble(prop, v)) t.periodMs = TypedPeriodMs(v, typedMinimum);
  } else if (named("Frequency (Hz)")) {
    if (ReadItemDouble(prop, v)) t.periodMs = TypedFrequencyPeriodMs(v, typedMinimum);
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

}  // namespace common
