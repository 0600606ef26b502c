// The items the timer sub-groups of Orvan01, Pelda01 and Selmo01 share, read and stored the same
// way: "Use or not", "Interrupt", "Period (ms)", "Frequency (Hz)", "PWM polarity" and "PWM duty (%)".
// The timer settings need the fields use, interrupt, periodMs and dutyPercent; highFirst where the
// part has the polarity item.
#pragma once

#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace early {

// A typed period or frequency of 0 or less becomes this (the single-precision value of 1e-8),
// so the search then takes its shortest period.
inline constexpr double kTypedPeriodFloor = static_cast<double>(1e-8f);

// True when `prop` was one of those items. A typed period or frequency of 0 or less becomes
// `typedPeriodFloor`; text that does not read as a number keeps the value.
template <class Timer>
bool StoreTimerItem(Timer& t, const CGridProperty* prop, double typedPeriodFloor) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  double v = 0;
  if (is("Use or not")) {
    t.use = IsSecondChoice(prop);
  } else if (is("Interrupt")) {
    t.interrupt = IsSecondChoice(prop);
  } else if (is("Period (ms)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = v <= 0 ? typedPeriodFloor : v;
  } else if (is("Frequency (Hz)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = 1000 / (v <= 0 ? typedPeriodFloor : v);
  } else if (is("PWM duty (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent = ClampReal(v, 0.0, 100.0);
  } else if constexpr (requires { t.highFirst; }) {
    if (!is("PWM polarity")) return false;
    t.highFirst = IsSecondChoice(prop);
  } else {
    return false;
  }
  return true;
}

}  // namespace early
