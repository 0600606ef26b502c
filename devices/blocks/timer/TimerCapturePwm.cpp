/*
 * Carries a set of 16-bit timers from project records through the property grid to generated init
 * code. Records and edits fill the timer structs, FitTimerCapturePwm turns the requested period
 * and duty into register values, and the show and emit functions read the results. The fit
 * therefore has to run after an edit and before the code is emitted. Records find their timer by
 * the number after TMR, sub-groups by the digit in their name.
 */
#include "devices/blocks/timer/TimerCapturePwm.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

// Items are addressed by position, which ties this to the order in which BuildTimerCapturePwmGroup
// adds them: 3 is the input source, 4 the capture source, 7 the TDR. The frequency is 1000 over
// the period in ms, so 2 ms shows as 500 Hz and the period must not be 0.
void ShowTimer(CGridProperty* g, const TimerCapturePwm& t) {
  SetItemText(g, 9, Fmt("%.6lf", t.dutyPercent));
  SetItemText(g, 5, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 6, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(g, 7, Fmt("0x%04X", t.tdr & 0xFFFF));
  const bool timer = t.mode == 0, capture = t.mode == 1, pwm = !timer && !capture;
  ShowItem(g, 3, timer);
  ShowItem(g, 4, capture);
  // Only a timer on an external input lacks a period and shows its TDR instead; capture and PWM
  // show the period whatever inputSource holds.
  const bool periodShown = !timer || t.inputSource == 0;
  ShowItem(g, 5, periodShown);
  ShowItem(g, 6, periodShown);
  ShowItem(g, 7, timer && t.inputSource != 0);
  ShowItem(g, 8, pwm);
  ShowItem(g, 9, pwm);
}

}  // namespace

void ReadTimerCapturePwm(std::span<TimerCapturePwm> timers, const CDataReader* in) {
  if (!in) return;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // This first scan reads just the number to pick the slot, and a record without one, or with
    // one outside the span, is dropped. The second scan reads the whole line again, number
    // included.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(timers.size())) return;
    TimerCapturePwm& t = timers[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.mode, t.inputSource, t.captureSource, t.periodMs, t.tdr, t.highFirst,
                t.dutyPercent});
    t.mode = ClampIndex(t.mode, 3, 0);
    t.inputSource = ClampIndex(t.inputSource, 3, 0);
    t.captureSource = ClampIndex(t.captureSource, 3, 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    t.tdr &= 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
  });
}

void WriteTimerCapturePwm(std::span<const TimerCapturePwm> timers, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    const TimerCapturePwm& t = timers[n];
    // The field order has to match the scan in ReadTimerCapturePwm, or saved values load into the
    // wrong fields.
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.mode,
                t.inputSource, t.captureSource, t.periodMs, t.tdr, t.highFirst, t.dutyPercent);
  }
}

void BuildTimerCapturePwmGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TimerCapturePwm> timers,
                               const TimerCapturePwmPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", static_cast<int>(n)));
    const TimerCapturePwm& t = timers[n];
    AddTimerHeadItems(dev, s, t);
    // The part's lists are indexed by timer without a check, so it needs an entry in inputs and
    // captures for each timer in the span.
    dev.AddComboProperty(s, ClampIndex(t.inputSource, 3, 0), part.inputs[n], "input source",
                         "One of: clock or external inputs");
    dev.AddComboProperty(s, ClampIndex(t.captureSource, 3, 0), part.captures[n], "capture source", "One of: inputs");
    AddTimerTailItems(dev, s, t);
  }
}

bool StoreTimerCapturePwmEdit(std::span<TimerCapturePwm> timers, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  // Position 5 is the character after "Timer", so "Timer2" selects timers[2].
  const int n = ChannelDigit(prop->GetParent()->GetName(), 5, static_cast<int>(timers.size()));
  if (n < 0) return false;
  TimerCapturePwm& t = timers[static_cast<size_t>(n)];
  if (IsNamed(prop, "input source")) t.inputSource = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "capture source")) t.captureSource = CDev_Parent::GetComboIndex(prop);
  else StoreTimerCoreEdit(t, prop);
  // True means the group named a timer, not that a value changed.
  return true;
}

// Runs the clock search even for a timer on an external input; the emitter then ignores the count
// and writes the TDR.
void FitTimerCapturePwm(TimerCapturePwm& t, double fx, CandidateOrder order) {
  FloorTimerPeriod(t);
  FitTimerOnClock(t, fx, order);
}

void ShowTimerCapturePwmGroup(CGridProperty* g, std::span<const TimerCapturePwm> timers) {
  if (!g) return;
  for (int s = 0; s < g->GetSubItemsCount(); ++s) {
    CGridProperty* sub = g->GetSubItem(s);
    const int n = ChannelDigit(sub->GetName(), 5, static_cast<int>(timers.size()));
    if (sub->IsGroup() && n >= 0) ShowTimer(sub, timers[static_cast<size_t>(n)]);
  }
}

void EmitTimerCapturePwmInit(CDev_Parent& dev, const TimerCapturePwm& t, int n) {
  if (!t.use) return;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  // The prescaler index goes to bits 2 to 4: index 3 gives 0x0C, and with the fixed bits 0x8E.
  // Capture and PWM add their mode bit to this value below.
  const int tcr = ((t.prescalerIndex & 7) * 4) | 0x82;
  int high = (t.count >> 8) & 0xFF, low = t.count & 0xFF;
  // Bit 1 is set only when some pin has been given the timer's output function.
  int port = dev.FindPinBySelectedFunction(Fmt("T%do", n)) >= 1 ? 0x02 : 0;
  switch (t.mode) {
    case 0:
      if (t.inputSource > 0) {
        // Sources 1 and 2 become inputs 0 and 1. For source 2 on Timer0 the text names T0EC1, and
        // the port value gains 0x08 | 0x04 = 0x0C.
        const int input = ClampInt(t.inputSource, 1, 2) - 1;
        AddCodeLine(Fmt("16bit timer, use T%dEC%d", n, input), h, nullptr);
        high = (t.tdr >> 8) & 0xFF;
        low = t.tdr & 0xFF;
        port |= (input << 3) | 0x04;
      } else {
        AddCodeLine(Fmt("16bit timer, period = %lfmS", t.periodMs), h, nullptr);
      }
      AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, tcr));
      AddCodeLine("period count High", h, Fmt("T%dDRH = 0x%02X;", n, high));
      AddCodeLine("period count Low", h, Fmt("T%dDRL = 0x%02X;", n, low));
      AddCodeLine("port setting", h, Fmt("T%dCR1 = 0x%02X;", n, port));
      break;
    case 1:
      AddCodeLine(Fmt("16bit capture, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, tcr | 0x20));
      AddCodeLine("period count High", h, Fmt("T%dDRH = 0x%02X;", n, high));
      AddCodeLine("period count Low", h, Fmt("T%dDRL = 0x%02X;", n, low));
      // The source is added, not ORed: sources 0, 1 and 2 give 0x10, 0x18 and 0x20. With an OR,
      // source 2 would fall back to 0x10.
      AddCodeLine("port setting", h,
                  Fmt("T%dCR1 = 0x%02X;", n, (ClampInt(t.captureSource, 0, 2) * 8 + 0x10) | port));
      break;
    case 2:
      AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
      AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, tcr | 0x40));
      // In PWM mode the period goes to the PWM period registers instead of T<n>DRH/L, and the duty
      // count gets a pair of its own.
      AddCodeLine("period count High", h, Fmt("PWM%dPRH = 0x%02X;", n, high));
      AddCodeLine("period count Low", h, Fmt("PWM%dPRL = 0x%02X;", n, low));
      AddCodeLine("duty count High", h, Fmt("PWM%dDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
      AddCodeLine("duty count Low", h, Fmt("PWM%dDRL = 0x%02X;", n, t.dutyCount & 0xFF));
      AddCodeLine("port setting", h, Fmt("T%dCR1 = 0x%02X;", n, port | (t.highFirst ? 0x01 : 0)));
      break;
    default:
      break;
  }
  // Written as an OR so that the mode and prescaler bits set above stay.
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  // For Timer1 this gives the IE2 mask 0x08 and vector 15.
  if (t.interrupt) EmitIrqEnable(dev, h, {"IE2", 1 << (n + 2), n + 14}, Fmt("Enable Timer%d interrupt", n));
}

}  // namespace common
