/*
 * Puts the shared timer settings into the property grid, takes edits back and fits prescaler and
 * count to the requested period. The item names are the link between the two directions: the Add
 * functions create items under the names StoreTimerCoreEdit compares, so a renamed item has to
 * change in both. On a refresh FloorTimerPeriod belongs before FitTimerOnClock, which passes the
 * period to the search as it stands.
 */
#include "devices/blocks/timer/TimerPwmCore.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kPolarity[] = {"Low first", "High first"};

// The stand-ins for a period of 0 or below: the grid's edit takes 1e-8 ms, the refresh 1e-4 ms,
// both as the single-precision constants stored projects carry.
const double kEditPeriodFloor = static_cast<double>(1e-8f);
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

}  // namespace

void AddTimerHeadItems(CDev_Parent& dev, CGridProperty* sub, const TimerPwmCore& t) {
  dev.AddUseProperty(sub, t.use);
  dev.AddEnableProperty("Interrupt", sub, t.interrupt);
  dev.AddComboProperty(sub, ClampIndex(t.mode, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
}

void AddTimerTailItems(CDev_Parent& dev, CGridProperty* sub, const TimerPwmCore& t) {
  AddTextProperty(sub, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(sub, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(sub, "TDR (CDR)", Fmt("0x%04X", t.tdr & 0xFFFF), "Specifies the TDR (CDR) register value");
  dev.AddComboProperty(sub, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(sub, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// Only the period is stored; a typed frequency is converted to it. A number that can't be read
// leaves the setting as it was, yet the result is still true because the item was recognised.
bool StoreTimerCoreEdit(TimerPwmCore& t, const CGridProperty* prop) {
  double v = 0;
  int hex = 0;
  if (IsNamed(prop, "Use or not")) t.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) t.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "PWM polarity")) t.highFirst = IsSecondChoice(prop);
  else if (IsNamed(prop, "Function")) t.mode = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Period (ms)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = v <= 0 ? kEditPeriodFloor : v;
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    // 250 Hz gives 4 ms. Zero or less is replaced before the division, so the period becomes very
    // long instead of infinite.
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = 1000 / (v <= 0 ? kEditPeriodFloor : v);
  } else if (IsNamed(prop, "TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.tdr = hex & 0xFFFF;
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent = ClampReal(v, 0.0, 100.0);
  } else {
    return false;
  }
  return true;
}

void FloorTimerPeriod(TimerPwmCore& t) {
  if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
}

void FitTimerOnClock(TimerPwmCore& t, double fx, CandidateOrder order) {
  const bool pwm = t.mode == 2;
  PrescaledTimerFit r = FitEightStepTimer(fx, t.periodMs, pwm, t.dutyPercent, order);
  t.prescalerIndex = r.prescalerIndex;
  t.count = r.count;
  // The achieved period replaces the requested one, so the next search starts from it. Outside PWM
  // the duty fields keep their last values.
  t.periodMs = r.periodMs;
  if (pwm) {
    t.dutyCount = r.dutyCount;
    t.dutyPercent = r.dutyPercent;
  }
}

}  // namespace common
