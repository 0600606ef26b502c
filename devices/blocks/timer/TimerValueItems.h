// Form: no registers: the timer items ("Use or not" .. "PWM duty (%)") with TDR, stored alike.
// The items every timer sub-group of these parts shares, stored the same way: "Use or not",
// "Interrupt", "Period (ms)", "Frequency (Hz)", "TDR (CDR)" and "PWM duty (%)". The timer
// record needs the fields use, interrupt, periodMs, tdr and pwmDutyPercent.
#pragma once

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

}  // namespace common
