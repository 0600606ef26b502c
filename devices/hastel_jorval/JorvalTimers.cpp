#include "devices/hastel_jorval/JorvalTimers.h"

#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace jorval {

namespace {

const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kFunction4[] = {"Timer", "Capture", "PWM", "Complementary PWM"};
const char* const kInput0[] = {"Clock", "External"};
const char* const kInput1[] = {"Clock", "External", "HFO(32MHz)"};
const char* const kInput2Pin[] = {"Clock", "External", "Timer1 match"};
const char* const kInput2[] = {"Clock", "Timer1 match"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kPeriodHelp = "Specifies the timer or PWM period";
const char* const kFreqHelp = "Specifies the timer or PWM frequency";
const char* const kTdrHelp = "Specifies the TDR (CDR) register value";
const char* const kDutyHelp = "Specifies the PWM duty. 20 means -> 20 vs 80";

const int kTimer1Prescalers[] = {2048, 64, 8, 4, 2, 1};
// The 32 MHz oscillator as one prescaler of 1 at 32 MHz: with the quotient first each candidate
// is n x 3.125e-8 s, as the part's table states it.
const int kHfoPrescaler[] = {1};
constexpr double kHfoHz = 32000000.0;
constexpr double kHfoTick = 0.00000003125;
constexpr int kHfoCode = 6;
constexpr int kExternalCode = 7;

// The stand-ins for a period of 0 or below, as the single-precision constants stored projects carry.
const double kEditPeriodFloor = static_cast<double>(1e-8f);
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

double FrequencyOf(double periodMs) { return periodMs == 0 ? 1.0 : 1000 / periodMs; }

// The items every timer starts with: use, interrupt, function, input, period, frequency, TDR.
void AddCommonItems(CDev_Parent& dev, CGridProperty* g, const tmrStruct& t, std::span<const char* const> functions,
                    int input, std::span<const char* const> inputs, const char* inputHelp, const std::string& tdr) {
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, t.function, functions, "Function", "One of: Timer, Capture, PWM");
  dev.AddComboProperty(g, input, inputs, "input source", inputHelp);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), kPeriodHelp);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), kFreqHelp);
  AddTextProperty(g, "TDR (CDR)", tdr, kTdrHelp);
}

void FitTimer0(tmrStruct& t, double fx, const ThreeTimerVariant& v) {
  if (t.function == 2) {
    const common::Timer0PwmFit r = common::FitTimer0Pwm(fx, t.periodMs, t.pwmDutyPercent);
    t.prescalerIndex = r.index;
    t.periodCount = 255;
    t.periodMs = r.periodMs;
    t.dutyCount = r.duty.dutyCount;
    t.pwmDutyPercent = r.duty.dutyPercent;
  } else if (t.inputSource != 0) {
    t.prescalerIndex = kExternalCode;
    t.periodCount = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
  } else {
    const common::ClockFit r = common::FitClock(fx, t.periodMs, common::kTimer0Prescalers, false, 4, 256, v.order);
    t.prescalerIndex = r.index;
    t.periodCount = r.counts - 1;
    t.periodMs = r.periodMs;
  }
}

void FitTimer1(tmrStruct& t, double fx, const ThreeTimerVariant& v) {
  if (t.function < 2 && t.inputSource == 1) {
    t.prescalerIndex = kExternalCode;
    t.periodCount = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  if (t.inputSource != 0 && t.inputSource != 2) return;
  const bool hfo = t.inputSource == 2;
  const common::ClockFit r =
      hfo ? common::FitClock(kHfoHz, t.periodMs, kHfoPrescaler, false, 4, 65536, common::CandidateOrder::QuotientFirst)
          : common::FitClock(fx, t.periodMs, kTimer1Prescalers, false, 4, 65536, v.order);
  t.prescalerIndex = hfo ? kHfoCode : r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (t.function < 2) return;
  const common::DutyFit d = common::FitDuty(t.periodCount + 1, t.pwmDutyPercent);
  t.dutyCount = d.dutyCount;
  t.pwmDutyPercent = d.dutyPercent;
  if (t.function != 3) return;
  // The C and D match times count the period's own tick.
  const double tick = hfo ? kHfoTick : kTimer1Prescalers[t.prescalerIndex] / fx;
  for (int j = 0; j < 2; ++j) {
    const double m = ClampReal(t.matchMs[j] / 1000, 4 * tick, 65536 * tick);
    const int ticks = static_cast<int>(m / tick + 0.5);
    t.matchMs[j] = tick * ticks * 1000;
    t.matchCount[j] = ticks - 1;
  }
}

void FitTimer2(tmrStruct& t, const tmrStruct& timer1, double fx, const ThreeTimerVariant& v) {
  if (t.function != 2 && t.inputSource != 0) {
    t.prescalerIndex = kExternalCode;
    // Counting EC2, or Timer1's matches while Timer1 counts EC1: no period to derive.
    if ((v.timer2CountsEc2 && t.inputSource == 1) || timer1.inputSource == 1) {
      t.periodCount = t.tdr;
      t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
      return;
    }
    const common::MultipleFit r = common::FitMultiple(timer1.periodMs, t.periodMs, 4, 65536);
    t.periodCount = r.counts - 1;
    t.periodMs = r.periodMs;
    return;
  }
  const common::ClockFit r = common::FitClock(fx, t.periodMs, v.timer2Prescalers, false, 4, 65536, v.order);
  t.prescalerIndex = r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (t.function != 2) return;
  const common::DutyFit d = common::FitDuty(t.periodCount + 1, t.pwmDutyPercent);
  t.dutyCount = d.dutyCount;
  t.pwmDutyPercent = d.dutyPercent;
}

void ShowTimer(CGridProperty* g, int n, const ThreeTimers& timer, const ThreeTimerVariant& v) {
  const tmrStruct& t = timer[n];
  const std::string period = Fmt("%.6lf", t.periodMs);
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  const std::string duty = Fmt("%.6lf", t.pwmDutyPercent);
  if (n == 0) {
    const bool pwm = t.function == 2;
    const bool clockInput = (t.inputSource & 1) == 0;
    ShowOption(SubItem(g, 3), t.inputSource & 1);
    EnableItem(g, 3, !pwm);
    ShowItem(g, 4, pwm || clockInput);
    ShowItem(g, 5, pwm || clockInput);
    ShowItem(g, 6, !pwm && !clockInput);
    ShowItem(g, 7, pwm);
    SetItemText(g, 4, period);
    SetItemText(g, 5, freq);
    SetItemText(g, 6, Fmt("0x%02X", t.tdr & 0xFF));
    SetItemText(g, 7, duty);
    return;
  }
  if (n == 1) {
    const bool pwm = t.function >= 2;
    const bool counted = t.inputSource != 1;
    ShowOption(SubItem(g, 3), t.inputSource);
    EnableItem(g, 3, true);
    ShowItem(g, 4, pwm || counted);
    ShowItem(g, 5, pwm || counted);
    ShowItem(g, 6, !pwm && !counted);
    ShowItem(g, 7, pwm || t.function == 0);
    ShowItem(g, 8, pwm || t.function == 0);
    ShowItem(g, 9, pwm);
    ShowItem(g, 12, pwm);
    ShowItem(g, 13, !pwm && !counted);
    ShowItem(g, 10, t.function == 3);
    ShowItem(g, 11, t.function == 3);
    SetItemText(g, 4, period);
    SetItemText(g, 5, freq);
    SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
    SetItemText(g, 9, duty);
    SetItemText(g, 10, Fmt("%.6lf", t.matchMs[0]));
    SetItemText(g, 11, Fmt("%.6lf", t.matchMs[1]));
    return;
  }
  const bool pwm = t.function == 2;
  // The period is known unless Timer2 counts EC2, or Timer1's matches while Timer1 counts EC1.
  const int input = v.timer2CountsEc2 ? t.inputSource : t.inputSource & 1;
  const bool matchesOfEc1 = input == (v.timer2CountsEc2 ? 2 : 1) && (timer[1].inputSource & 1) == 1;
  const bool known = !((v.timer2CountsEc2 && input == 1) || matchesOfEc1);
  ShowOption(SubItem(g, 3), input);
  EnableItem(g, 3, !pwm);
  ShowItem(g, 4, pwm || known);
  ShowItem(g, 5, pwm || known);
  ShowItem(g, 6, !pwm && !known);
  ShowItem(g, 7, pwm || t.function == 0);
  ShowItem(g, 8, pwm);
  ShowItem(g, 9, pwm);
  SetItemText(g, 4, period);
  SetItemText(g, 5, freq);
  SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, 8, duty);
}

}  // namespace

bool ReadThreeTimers(ThreeTimers& timer, const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 2) return;
    tmrStruct& t = timer[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf %lf %lf %d",
               {n, t.use, t.interrupt, t.inputSource, t.function, t.periodMs, t.tdr, t.polarityHigh, t.pwmDutyPercent,
                t.matchMs[0], t.matchMs[1], t.polarityBHigh});
  });
  return true;
}

bool WriteThreeTimers(const ThreeTimers& timer, CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 3; ++n) {
    const tmrStruct& t = timer[n];
    out->Printf("TMR%d %d %d %d %d %lf %d %d %lf %lf %lf %d\n", n, t.use, t.interrupt, t.inputSource, t.function,
                t.periodMs, t.tdr, t.polarityHigh, t.pwmDutyPercent, t.matchMs[0], t.matchMs[1], t.polarityBHigh);
  }
  return true;
}

void BuildThreeTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, ThreeTimers& timer, const ThreeTimerVariant& v) {
  CGridProperty* group = AddCollapsedGroup(grid, "Timer/Capture/PWM");

  tmrStruct& t0 = timer[0];
  if (v.timer0PolarityLow) t0.polarityHigh = false;
  CGridProperty* g = AddCollapsedSubGroup(group, "Timer0");
  AddCommonItems(dev, g, t0, kFunction3, t0.inputSource & 1, kInput0, "One of: clock or external input",
                 Fmt("0x%02X", t0.tdr));
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t0.pwmDutyPercent), kDutyHelp);

  const tmrStruct& t1 = timer[1];
  g = AddCollapsedSubGroup(group, "Timer1");
  AddCommonItems(dev, g, t1, kFunction4, ClampIndex(t1.inputSource, 3, 0), kInput1, "One of: clock or external input",
                 Fmt("0x%04X", t1.tdr));
  dev.AddComboProperty(g, t1.polarityHigh ? 1 : 0, kPolarity, "Polarity", "One of: Low or High first");
  dev.AddComboProperty(g, t1.polarityBHigh ? 1 : 0, kPolarity, "Polarity(B)", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t1.pwmDutyPercent), kDutyHelp);
  for (int j = 0; j < 2; ++j)
    AddTextProperty(g, Fmt("%c match (ms)", j == 0 ? 'C' : 'D'), Fmt("%.6lf", t1.matchMs[j]), "Specifies the match time");
  dev.AddOneShotProperty(g, 1);
  dev.AddClockEdgeProperty(g, 1);

  const tmrStruct& t2 = timer[2];
  g = AddCollapsedSubGroup(group, "Timer2");
  if (v.timer2CountsEc2)
    AddCommonItems(dev, g, t2, kFunction3, t2.inputSource, kInput2Pin, "One of: clock, EC2, Timer1 match",
                   Fmt("0x%4X", t2.tdr));
  else
    AddCommonItems(dev, g, t2, kFunction3, t2.inputSource & 1, kInput2, "One of: clock or Timer1 match",
                   Fmt("0x%4X", t2.tdr));
  dev.AddComboProperty(g, t2.polarityHigh ? 1 : 0, kPolarity, "Polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t2.pwmDutyPercent), kDutyHelp);
  dev.AddOneShotProperty(g, 2);
}

void StoreThreeTimerEdit(CDev_Parent& dev, ThreeTimers& timer, const std::string& group, const CGridProperty* prop,
                         const ThreeTimerVariant& v) {
  if (!StartsWithNoCase(group, "Timer")) return;
  const int n = ChannelDigit(group, 5, 3);
  if (n < 0) return;
  tmrStruct& t = timer[n];
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const std::string& text = prop->GetValue();
  const bool on = IsSecondChoice(prop);
  double real = 0;
  int hex = 0;
  if (is("Use or not")) {
    t.use = on;
  } else if (is("Interrupt")) {
    t.interrupt = on;
  } else if (is("Function")) {
    t.function = CDev_Parent::GetComboIndex(prop);
  } else if (is("input source")) {
    t.inputSource = CDev_Parent::GetComboIndex(prop);
  } else if (is("Period (ms)")) {
    if (ParseLeadingDouble(text, real)) t.periodMs = real <= 0 ? kEditPeriodFloor : real;
  } else if (is("Frequency (Hz)")) {
    if (ParseLeadingDouble(text, real)) t.periodMs = 1000 / (real <= 0 ? kEditPeriodFloor : real);
  } else if (is("TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.tdr = hex & (n == 0 ? 0xFF : 0xFFFF);
  } else if (is("Polarity")) {
    t.polarityHigh = on;
  } else if (is("Polarity(B)")) {
    t.polarityBHigh = on;
  } else if (is("PWM duty (%)")) {
    if (ParseLeadingDouble(text, real)) t.pwmDutyPercent = ClampReal(real, 0.0, 100.0);
  } else if (is("C match (ms)") || is("D match (ms)")) {
    if (ParseLeadingDouble(text, real)) t.matchMs[is("C match (ms)") ? 0 : 1] = real <= 0 ? kEditPeriodFloor : real;
  }
  // A 16-bit PWM runs from the clock or the oscillator, never from an external pin.
  const bool pinInput = n == 1 || (n == 2 && v.timer2CountsEc2);
  if (pinInput && t.function >= 2 && t.inputSource == 1) t.inputSource = 0;
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
  dev.StoreClockEdgeProperty(prop->GetName(), n, prop);
}

void FitThreeTimers(ThreeTimers& timer, double fx, const ThreeTimerVariant& v) {
  for (int n = 0; n < 3; ++n) {
    tmrStruct& t = timer[n];
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
    // Timer0's and Timer2's PWM run from the clock; the refresh shows the input as "Clock".
    if (n != 1 && t.function == 2) t.inputSource = 0;
  }
  FitTimer0(timer[0], fx, v);
  FitTimer1(timer[1], fx, v);
  FitTimer2(timer[2], timer[1], fx, v);
}

void ShowThreeTimerGroup(CGridProperty* g, const ThreeTimers& timer, const ThreeTimerVariant& v) {
  for (int k = 0; k < g->GetSubItemsCount(); ++k) {
    CGridProperty* sub = g->GetSubItem(k);
    const int n = sub->IsGroup() ? ChannelDigit(sub->GetName(), 5, 3) : -1;
    if (n >= 0) ShowTimer(sub, n, timer, v);
  }
}

}  // namespace jorval
