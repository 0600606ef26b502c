/*
 * Carries the settings of one 8-bit and five 16-bit timers between project records, the property
 * grid and generated init functions. Edits change only the typed settings; the fit turns these
 * into prescaler codes and register counts and writes the achievable period and duty back. It
 * therefore has to run before the refresh shows values and before code is emitted. Timers are
 * fitted in ascending order because Timer2 and Timer4 can count the matches of the timer below and
 * need its final period.
 */
#include "devices/blocks/timer/SixTimerBlock.h"

#include <string>

#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/kit/Searches.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/timer/TimerValueItems.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kPolarity[] = {"Low first", "High first"};

// Timer1, 3, 5 count 2048 .. 1 by clock-select code; Timer2 and 4 count 512 .. 1.
const int kOddPrescalers[] = {2048, 512, 64, 8, 4, 2, 1};
const int kEvenPrescalers[] = {512, 128, 32, 8, 4, 2, 1};
// The seven divisors of either table use codes 0..6, which leaves 7 for the counted input.
constexpr int kExternalCode = 7;

// Timer0 gives false: it has no timer below whose matches it could count.
bool IsEven(int n) { return n == 2 || n == 4; }

// The order in which items are added is a contract with `ShowOne`, which addresses them by index:
// input source 3, period 4, frequency 5, TDR 6. A new item in between shifts every later index
// there.
void BuildOne(CDev_Parent& dev, CGridProperty* g, int n, const SixTimer& t, const SixTimerVariant& v) {
  const char* second = n == 5 ? v.hsircInput : n == 2 ? "Timer1 match" : n == 4 ? "Timer3 match" : "External";
  const char* help = n == 5   ? "One of: clock or HSIRC input"
                     : n == 2 ? "One of: clock or Timer1 match"
                     : n == 4 ? "One of: clock or Timer3 match"
                              : "One of: clock or external input";
  const char* const input[] = {"Clock", second};
  const std::string tdr = n == 0 ? Fmt("0x%02X", t.tdr & 0xFF)
                                 : Fmt(IsEven(n) ? v.evenTdrFormat : "0x%04X", t.tdr & 0xFFFF);
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, t.function, kFunction, "Function", "One of: Timer, Capture, PWM");
  dev.AddComboProperty(g, t.externalInput ? 1 : 0, input, "input source", help);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", tdr, "Specifies the TDR (CDR) register value");
  // Timer0 has no polarity item, so its duty sits at index 7 while the other timers have it at 8.
  if (n > 0)
    dev.AddComboProperty(g, t.polarityHigh ? 1 : 0, kPolarity, v.polarityItem, "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.pwmDutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  if (n == 0) return;
  dev.AddOneShotProperty(g, n);
  if (v.extClockEdge && (n == 1 || n == 3)) dev.AddClockEdgeProperty(g, n);
}

// `below` is the timer whose matches this one can count, or null for Timer0 and the odd timers.
void ShowOne(CGridProperty* g, int n, const SixTimer& t, const SixTimer* below, const SixTimerVariant& v) {
  const bool pwm = t.function == 2;
  const bool ext = t.externalInput;
  const int dutyItem = n == 0 ? 7 : 8;
  ShowOption(SubItem(g, 3), ext ? 1 : 0);
  // A PWM runs from the clock only, so its input choice is locked.
  EnableItem(g, 3, !pwm);
  // Timer2 and Timer4 know their period unless both they and the timer below count an input.
  const bool known = below ? (!ext || !below->externalInput) : !ext;
  ShowItem(g, 4, pwm || known);
  ShowItem(g, 5, pwm || known);
  // The typed count replaces period and frequency exactly when no period can be worked out.
  ShowItem(g, 6, !pwm && !known);
  ShowItem(g, dutyItem, pwm);
  if (n > 0) {
    ShowItem(g, 7, pwm || (v.polarityInTimerMode && t.function == 0));
    ShowItem(g, 9, pwm);
    if (v.extClockEdge && (n == 1 || n == 3)) ShowItem(g, 10, !pwm && ext);
  }
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 5, Fmt("%.6lf", v.zeroPeriodShowsOneHz ? FrequencyOf(t.periodMs) : 1000 / t.periodMs));
  SetItemText(g, 6, n == 0 ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, dutyItem, Fmt("%.6lf", t.pwmDutyPercent));
}

// Fills in the select code, period count and, for PWM, the duty count. Registers hold one less
// than the number of counts, so 250 counts are stored as 249 and the upper bound of 65536 still
// fits 16 bits.
void FitSixteenBit(SixTimer& t, double fx, int n, const SixTimer* below) {
  const bool pwm = t.function == 2;
  if (!pwm && t.externalInput) {
    t.prescalerIndex = kExternalCode;
    // The input's rate is unknown here, directly or through the timer below, so the typed count is
    // taken as it is.
    if (!below || below->externalInput) {
      t.periodCount = t.tdr;
      t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
      return;
    }
    // Counting the matches of the timer below, whose own search ran just before.
    const MultipleFit r = FitMultiple(below->periodMs, t.periodMs, 4, 65536);
    t.periodCount = r.counts - 1;
    t.periodMs = r.periodMs;
    return;
  }
  const ClockFit r = IsEven(n) ? FitClock(fx, t.periodMs, kEvenPrescalers, false, 4, 65536)
                               : FitClock(fx, t.periodMs, kOddPrescalers, false, 4, 65536);
  t.prescalerIndex = r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
  if (!pwm) return;
  // Adding 1 turns the register value back into the full number of counts, of which the duty is a
  // share.
  const DutyFit d = FitDuty(t.periodCount + 1, t.pwmDutyPercent);
  t.dutyCount = d.dutyCount;
  t.pwmDutyPercent = d.dutyPercent;
}

bool ExtIntEnabled(const ExtIntBlock& ext, int n) { return ext.extInt[n].use && ext.extInt[n].interrupt; }

// Writes one timer's init function from the fitted values; a timer not in use gets none.
void EmitSixteenBit(CDev_Parent& dev, int n, const SixTimer& t, const ExtIntBlock& extInts, const SixTimerVariant& v) {
  if (!t.use) return;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, "initialize Timer");
  const bool odd = n % 2 == 1;
  const bool ext = t.externalInput;
  // The select code occupies bits 7..5: index 3 gives 0x60, and 0xE0 is code 7, the counted input.
  int low = ext ? 0xE0 : (t.prescalerIndex & 0x07) * 32;
  if (ext && n == 1) dev.RequirePinFunction("EC1", "Timer1");
  if (ext && n == 3) dev.RequirePinFunction("EC3", "Timer3");
  // On a counted input only the even timers can name a period, since the timer below may supply
  // one.
  auto title = [&](const char* kind) {
    if (!ext) return Fmt("16bit %s, period = %lfmS", kind, t.periodMs);
    if (!odd) return Fmt("16bit %s, period = %lfmS use Timer%d match", kind, t.periodMs, n - 1);
    if (n == 5) return Fmt("16bit %s, use HSIRC", kind);
    return Fmt("16bit %s, use external input EC%d", kind, n);
  };
  if (t.function == 0) {
    Comment(h, title("timer"));
    Line(h, Fmt("T%dCRH = 0x%02X;", n, 0x00), "timer setting High");
    if (v.polarityInTimerMode && !t.polarityHigh) low |= 0x04;
    // The stored edge choice is bit 9 of the first SFR value for Timer1 and bit 11 for Timer3.
    if (v.extClockEdge && ext && (n == 1 || n == 3) && (dev.sp_SFR0.values[0] & (1 << (8 + n)))) low |= 0x02;
    Line(h, Fmt("T%dCRL = 0x%02X;", n, low), "timer setting Low");
    // This goes out as a commented-out statement and has no effect unless the user uncomments it.
    if (odd && ext) Line(h, Fmt("//T%dCRL |= 0x02;", n), "select ext. rising edge");
  } else if (t.function == 1) {
    Comment(h, title("capture"));
    Line(h, Fmt("T%dCRH = 0x%02X;", n, 0x10), "capture setting High");
    Line(h, Fmt("T%dCRL = 0x%02X;", n, low), "capture setting Low");
    if (odd && ext) Line(h, Fmt("//T%dCRL |= 0x02;", n), "select ext. rising edge");
    // Indexed by timer: captures on Timer1..Timer4 need external interrupts 11, 12, 3 and 4, and
    // -1 exempts Timer5. If the interrupt is off, a warning is added and the code is still
    // written.
    static const int kCaptureInt[] = {0, 11, 12, 3, 4, -1};
    const int e = kCaptureInt[n];
    if (e >= 0 && !ExtIntEnabled(extInts, e))
      AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, e), false);
  } else {
    Comment(h, Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs));
    Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
    Line(h, Fmt("T%dCRH = 0x%02X;", n, 0x20), "PWM setting High, 1 shot mode");
    // ORing 0x30 onto the 0x20 just written adds only bit 4, which turns one-shot into repeat
    // mode.
    if (dev.pwmMode[n] != 0) Line(h, Fmt("T%dCRH |= 0x30;", n), "PWM repeat mode");
    if (!t.polarityHigh) low |= 0x04;
    Line(h, Fmt("T%dCRL = 0x%02X;", n, low), "PWM setting Low");
    Line(h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF), "duty High");
    Line(h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF), "duty Low");
  }
  // All three modes load the period count, split into bytes: 0x01F3 becomes 0x01 and 0xF3.
  Line(h, Fmt("T%dADRH = 0x%02X;", n, (t.periodCount >> 8) & 0xFF), "period count High");
  Line(h, Fmt("T%dADRL = 0x%02X;", n, t.periodCount & 0xFF), "period count Low");
  if (t.interrupt) {
    // Timer4 and Timer5 share both enable bit 0x20 and vector 17, so their common routine has to
    // tell them apart by flag; see `EmitSharedVectorLines`.
    static const int kBit[] = {0, 0x04, 0x08, 0x10, 0x20, 0x20};
    static const int kVector[] = {0, 14, 15, 16, 17, 17};
    Line(h, Fmt("IE2 |= 0x%02X;", kBit[n]), Fmt("Enable Timer%d interrupt", n));
    dev.EmitInterruptRoutine(kVector[n]);
  }
  // Enabling comes last so that counting starts with period and duty loaded, and the OR keeps the
  // mode bits set above.
  Line(h, Fmt("T%dCRH |= 0x80;", n), "enable counter");
}

}  // namespace

void SixTimerBlock::MakeSafe() {
  for (int n = 0; n < 6; ++n) {
    SixTimer& t = timer[n];
    t.function = ClampIndex(t.function, 3, 0);
    // Masking drops the high bits instead of limiting the value: 0x123 on Timer0 becomes 0x23.
    t.tdr &= n == 0 ? 0xFF : 0xFFFF;
    t.pwmDutyPercent = ClampReal(t.pwmDutyPercent, 0.0, 100.0);
  }
}

bool SixTimerBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is scanned alone first, because it decides which timer the full scan fills.
    // Records outside 0..5 are skipped.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 5) return;
    SixTimer& t = timer[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.externalInput, t.function, t.periodMs, t.tdr, t.polarityHigh,
                t.pwmDutyPercent});
    t.periodMs = StoredPeriodMs(t.periodMs);
  });
  return true;
}

bool SixTimerBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  for (int n = 0; n < 6; ++n) {
    const SixTimer& t = timer[n];
    // The field order must match the scan in `Read`. Fitted counts are not saved, as `BestFit`
    // derives them again.
    out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.externalInput, t.function, t.periodMs,
                t.tdr, t.polarityHigh, t.pwmDutyPercent);
  }
  return true;
}

void SixTimerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const SixTimerVariant& v) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  // Timer0 offers no polarity item, so a stored "High first" could not be changed in the grid.
  timer[0].polarityHigh = false;
  for (int n = 0; n < 6; ++n) BuildOne(dev, AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n, timer[n], v);
}

void SixTimerBlock::Store(CDev_Parent& dev, const std::string& group, const CGridProperty* prop,
                          const SixTimerVariant& v) {
  if (!StartsWithNoCase(group, "Timer")) return;
  const int n = ChannelDigit(group, 5, 6);
  if (n < 0) return;
  SixTimer& t = timer[n];
  if (StoreTimerValueItem(t, n, prop, v.typedPeriodFloor)) {
    // one of the items all timers share
  } else if (IsNamed(prop, "Function")) {
    t.function = CDev_Parent::GetComboIndex(prop);
    // Choosing PWM drops the counted input at once, in line with `BestFit`.
    if (t.function == 2) t.externalInput = false;
  } else if (IsNamed(prop, "input source")) {
    t.externalInput = IsSecondChoice(prop);
  } else if (IsNamed(prop, v.polarityItem)) {
    t.polarityHigh = IsSecondChoice(prop);
  }
  // Both are offered every edit, whichever branch took it, because these settings are kept by the
  // device and not in `SixTimer`.
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
  if (v.extClockEdge) dev.StoreClockEdgeProperty(prop->GetName(), n, prop);
}

void SixTimerBlock::BestFit(double fx, const SixTimerVariant& v) {
  for (int n = 0; n < 6; ++n) {
    SixTimer& t = timer[n];
    // A period of 0 or less gives the searches no target and would spoil the 1000 / period shown
    // and emitted.
    if (t.periodMs <= 0) t.periodMs = v.refreshPeriodFloor;
    // A PWM runs from the clock; the refresh shows the input as "Clock".
    if (t.function == 2) t.externalInput = false;
    if (n == 0) FitEightBitTimer0(t, t.externalInput, fx);
    else FitSixteenBit(t, fx, n, IsEven(n) ? &timer[n - 1] : nullptr);
  }
}

void SixTimerBlock::Show(CGridProperty* g, const SixTimerVariant& v) const {
  for (int k = 0; k < g->GetSubItemsCount(); ++k) {
    CGridProperty* s = g->GetSubItem(k);
    const int n = s->IsGroup() ? ChannelDigit(s->GetName(), 5, 6) : -1;
    if (n >= 0) ShowOne(s, n, timer[n], IsEven(n) ? &timer[n - 1] : nullptr, v);
  }
}

void SixTimerBlock::Emit(CDev_Parent& dev, const ExtIntBlock& ext, const SixTimerVariant& v) const {
  EightBitTimer0 t0 = Timer0Values(timer[0], timer[0].externalInput);
  // Timer0's capture depends on external interrupt 10.
  t0.captureInterruptOn = ExtIntEnabled(ext, 10);
  t0.pwmOverflowInterrupt = true;
  EmitEightBitTimer0(dev, t0);
  for (int n = 1; n < 6; ++n) EmitSixteenBit(dev, n, timer[n], ext, v);
}

void SixTimerBlock::EmitSharedVectorLines(CDev_Parent& dev, int vector) {
  // Of the vectors used here only 17 serves two timers.
  if (vector != 17) return;
  const std::string header = dev.GetInterruptRoutineHeader(17);
  const FuncHeader h(header);
  // The flag is bit 4. The mask 0xe4 clears it while keeping the clock select (bits 7..5) and
  // polarity (bit 2): 0x74 becomes 0x64.
  AddSectionFunctionLine("\tif (T4CRL & 0x10) T4CRL = (T4CRL & 0xe4);\t// Timer4", SECTION_INTERRUPTS, h);
  AddSectionFunctionLine("\tif (T5CRL & 0x10) T5CRL = (T5CRL & 0xe4);\t// Timer5", SECTION_INTERRUPTS, h);
}

}  // namespace common
