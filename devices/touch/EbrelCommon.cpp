/*
 * Implements the two-channel PWM generator from file record to generated code, plus the Timer0
 * initialisation and a small parser for pin group names. Read and Store take in the wanted period
 * and duties, and BestFit replaces them with the nearest values the hardware can reach and sets
 * the divider and counts. Show and Emit use those results, so BestFit must run before either.
 */
#include "devices/touch/EbrelCommon.h"

#include <cmath>
#include <string>

#include "devices/kit/TypedPeriod.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace ebrel {

namespace {
const char* const kPolarity[] = {"High first", "Low first", ""};
// Divider by register index; index 0 only ends the table.
const int kPwmDivider[8] = {0, 2, 4, 8, 16, 32, 64, 128};
}  // namespace

// ---- PWM generator ------------------------------------------------------------------------------

bool PwmGenerator::Read(const CDataReader* in) {
  // Only a null reader gives false. A file without a PWM record gives true and leaves the settings
  // as they are.
  if (!in) return false;
  if (auto rest = in->FindFirst("PWM")) {
    ScanRecord(*rest, "%d %d %d %d %lf %lf %lf",
               {pwmUse, pwmInterrupt, pwmLowFirst[0], pwmLowFirst[1], pwmPeriodMs, pwmDutyPercent[0],
                pwmDutyPercent[1]});
    // The grid accepts duties of 0..100 only; the period is limited by the search.
    for (double& d : pwmDutyPercent) d = ClampReal(d, 0.0, 100.0);
  }
  return true;
}

bool PwmGenerator::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("PWM %d %d %d %d %lf %lf %lf\n", pwmUse, pwmInterrupt, pwmLowFirst[0], pwmLowFirst[1], pwmPeriodMs,
              pwmDutyPercent[0], pwmDutyPercent[1]);
  return true;
}

void PwmGenerator::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "PWM Generator");
  if (!g) return;
  dev.AddUseProperty(g, pwmUse);
  dev.AddEnableProperty("Interrupt", g, pwmInterrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", pwmPeriodMs), "Specifies the timer or PWM period");
  // A period of 0 can still be here before BestFit has run, so 1.0 is shown instead of dividing by
  // it.
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", pwmPeriodMs == 0 ? 1.0 : 1000 / pwmPeriodMs),
                  "Specifies the timer or PWM frequency");
  for (int c = 0; c < 2; ++c) {
    dev.AddComboProperty(g, pwmLowFirst[c], kPolarity, Fmt("PWM%d polarity", c), "One of: Low or High first");
    AddTextProperty(g, Fmt("PWM%d duty (%%)", c), Fmt("%.6lf", pwmDutyPercent[c]),
                    "Specifies the PWM duty. 20 means -> 20 vs 80");
  }
}

void PwmGenerator::Store(const CGridProperty* prop) {
  double x;
  if (StoreUseOrInterrupt(prop, pwmUse, pwmInterrupt)) return;
  // Period and frequency are two views of one setting: both edits end in pwmPeriodMs, and x is
  // used only after a successful read.
  if (IsNamed(prop, "Period (ms)")) {
    if (ReadItemDouble(prop, x)) pwmPeriodMs = common::TypedPeriodMs(x, kTypedMinimumMs);
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    if (ReadItemDouble(prop, x)) pwmPeriodMs = common::TypedFrequencyPeriodMs(x, kTypedMinimumMs);
  } else {
    for (int c = 0; c < 2; ++c) {
      if (IsNamed(prop, Fmt("PWM%d polarity", c))) pwmLowFirst[c] = IsSecondChoice(prop);
      if (IsNamed(prop, Fmt("PWM%d duty (%%)", c)) && ReadItemDouble(prop, x))
        pwmDutyPercent[c] = ClampReal(x, 0.0, 100.0);
    }
  }
}

void PwmGenerator::BestFit(double fx) {
  if (pwmPeriodMs <= 0) pwmPeriodMs = kShownMinimumMs;
  double t = pwmPeriodMs / 1000;
  // The reachable range is 256 steps of the smallest and largest divider, 256 * 2 and 256 * 128
  // clocks. At 8 MHz that is 0.064 ms to 4.096 ms, and a period outside it moves to the nearer
  // end.
  if (t < 512 / fx) t = 512 / fx;
  if (t > 32768 / fx) t = 32768 / fx;
  NearestFit fit;
  fit.bestError = t;
  int best = 1;
  // Compares the wanted period with each divider. At 8 MHz a wish of 1 ms is nearest to 256 * 32 /
  // 8000000 = 1.024 ms, so index 5 is kept and 1.024 is written back.
  for (int k = 7; k >= 1; --k)
    if (fit.Offer(std::fabs(t - 256.0 * kPwmDivider[k] / fx))) best = k;
  pwmDivider = best;
  pwmPeriodMs = 256.0 * kPwmDivider[best] / fx * 1000;
  for (int c = 0; c < 2; ++c) {
    // The count written back gives (v + 1) * 100 / 256 exactly, which rounds to the same v
    // again, so the duty does not drift from refresh to refresh.
    int v = static_cast<int>(pwmDutyPercent[c] * 256 / 100 + 0.5) - 1;
    // A count v stands for v + 1 steps of 256. A duty of 20 gives 51 steps, count 50, and shows
    // 19.921875. The lower limit of 3 turns a duty of 0 into 4 steps, 1.5625 percent, while 100
    // gives 255.
    v = ClampInt(v, 3, 255);
    pwmDutyCount[c] = v;
    pwmDutyPercent[c] = static_cast<double>(v + 1) * 100 / 256;
  }
}

void PwmGenerator::Show(CGridProperty* group) const {
  // The numbers are item positions in the order Build adds them, so the two change together.
  SetItemText(group, 2, Fmt("%.6lf", pwmPeriodMs));
  SetItemText(group, 3, Fmt("%.6lf", 1000 / pwmPeriodMs));
  SetItemText(group, 5, Fmt("%.6lf", pwmDutyPercent[0]));
  SetItemText(group, 7, Fmt("%.6lf", pwmDutyPercent[1]));
}

void PwmGenerator::Emit(CDev_Parent& dev, std::span<const char* const> pwm0Names,
                        std::span<const char* const> pwm1Names) const {
  if (!pwmUse) return;
  const FuncHeader h("void PWM_init()");
  OpenInitFunction(h, "initialize PWM");
  AddCodeLine(Fmt("8bit PWM, period = %lfmS", pwmPeriodMs), h, nullptr);
  for (int c = 0; c < 2; ++c)
    AddCodeLine(Fmt("PWM%d duty", c), h, Fmt("PWM%dDR = 0x%02X;", c, pwmDutyCount[c] & 0xFF));
  // True as soon as one pin has one of the names selected, since a channel may be available under
  // several names.
  auto selected = [&](std::span<const char* const> names) {
    for (const char* n : names)
      if (dev.FindPinBySelectedFunction(n) > 0) return true;
    return false;
  };
  // The divider index fills the low three bits. Index 5 with a pin for PWM0 and low first on PWM1
  // gives 0x0D | 0x20 | 0x40 = 0x6D.
  int cr = (pwmDivider & 7) | 0x08;
  if (selected(pwm1Names)) cr |= 0x80;
  if (selected(pwm0Names)) cr |= 0x20;
  if (pwmLowFirst[1]) cr |= 0x40;
  if (pwmLowFirst[0]) cr |= 0x10;
  AddCodeLine("PWM setting", h, Fmt("PWMCR = 0x%02X;", cr));
  if (pwmInterrupt) {
    AddCodeLine("Enable PWM interrupt", h, "IE1 |= 0x20;");
    dev.EmitInterruptRoutine(11);
  }
}

int PinOfGroupName(std::string_view name) {
  if (name.size() < 2 || name[0] != '#') return 0;
  int pin = 0;
  // Reads at most three characters after the '#', so "#12  : P10" gives 12; text that is not a
  // number gives 0.
  if (ScanRecord(name.substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}

void EmitTimer0(CDev_Parent& dev, const std::string& comment, int clockCode, int count, bool outInvert,
                bool interrupt) {
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  AddCodeLine(comment, h, nullptr);
  // The clock code sits in bits 2 to 4 next to the fixed bits 0x82. Code 3 with inverted output
  // gives 0x0C | 0x82 | 0x20 = 0xAE.
  AddCodeLine("timer setting", h, Fmt("T0CR = 0x%02X;", ((clockCode & 7) * 4) | 0x82 | (outInvert ? 0x20 : 0)));
  AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", count & 0xFF));
  // The clear comes after the period count is loaded, and is ORed in so the setting written above
  // stays.
  AddCodeLine("clear counter", h, "T0CR |= 0x01;");
  if (interrupt) EmitIrqEnable(dev, h, IeOfVector(13), "Enable Timer0 interrupt");
}

}  // namespace ebrel
