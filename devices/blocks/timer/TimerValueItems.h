// Form: no registers: the timer items ("Use or not" .. "PWM duty (%)") with TDR, stored alike.
// The items every timer sub-group of these parts shares, stored the same way: "Use or not",
// "Interrupt", "Period (ms)", "Frequency (Hz)", "TDR (CDR)" and "PWM duty (%)". The timer
// record needs the fields use, interrupt, periodMs, tdr and pwmDutyPercent.
#pragma once

#include "devices/kit/TypedPeriod.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

// True when `prop` was one of those items. A typed period or frequency of 0 or below becomes
// `typedPeriodFloor`; the TDR is cut to Timer0's 8 bits or the others' 16, as on reading a file.
template <class Timer>
bool StoreTimerValueItem(Timer& t, int n, const CGridProperty* prop, double typedPeriodFloor) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const std::string& text = prop->GetValue();
  double real = 0;
  int hex = 0;
  if (is("Use or not")) {
    t.use = IsSecondChoice(prop);
  } else if (is("Interrupt")) {
    t.interrupt = IsSecondChoice(prop);
  } else if (is("Period (ms)")) {
    if (ParseLeadingDouble(text, real)) t.periodMs = real <= 0 ? typedPeriodFloor : real;
  } else if (is("Frequency (Hz)")) {
    if (ParseLeadingDouble(text, real)) t.periodMs = 1000 / (real <= 0 ? typedPeriodFloor : real);
  } else if (is("TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.tdr = hex & (n == 0 ? 0xFF : 0xFFFF);
  } else if (is("PWM duty (%)")) {
    if (ParseLeadingDouble(text, real)) t.pwmDutyPercent = ClampReal(real, 0.0, 100.0);
  } else {
    return false;
  }
  return true;
}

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
