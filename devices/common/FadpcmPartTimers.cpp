/*
 * Holds nine timers' settings and takes them from project record to generated C code. Records are
 * read and written, a property grid shows and edits them, searches turn each period and duty into
 * a prescaler index and counts, and emitters write init functions from the results. An edit
 * changes only the requested values, so FitFadpcmPartTimers has to run before the grid is
 * refreshed or code is emitted. Throughout, function 0 is a timer, 1 a capture and 2 a PWM. The
 * grid items are found by name when edited but by position when refreshed, so building and showing
 * must agree.
 */
#include "devices/common/FadpcmPartTimers.h"

#include "devices/common/DividerSearches.h"
#include "devices/common/FadpcmPartOptions.h"
#include "devices/common/WideTimerBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

// Only adds a warning; the caller still writes the capture code. Capture 7, for example, names
// external interrupt 17.
void CaptureCheck(int n, bool captureInputOn) {
  if (!captureInputOn) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n + 10), false);
}

// A period of zero would divide by zero, so it is shown as 1 Hz; 0.5 ms gives 2000 Hz.
double FrequencyOf(double periodMs) { return periodMs == 0 ? 1.0 : 1000 / periodMs; }

// Repacks a timer for the shared line emitters. The repeat flag comes from the device's pwmMode
// and not from the timer, so n must be the real timer number, not a place within a bank.
WideTimerLines WideTimerLinesOf(const CDev_Parent& dev, int n, const FadpcmPartTimer& t, bool captureInputOn) {
  return {.n = n,
          .use = t.use,
          .interrupt = t.interrupt,
          .extInput = t.externalInput,
          .function = t.function,
          .periodMs = t.periodMs,
          .dutyPercent = t.duty,
          .polarityHigh = t.highFirst,
          .repeat = dev.pwmMode[n] != 0,
          .clockSelect = t.prescalerIndex,
          .count = t.count,
          .dutyCount = t.dutyCount,
          .captureReady = captureInputOn};
}

}  // namespace

// Replaces the requested period with the one the search returns, so the setting moves to a value
// the counter can reach. The duty changes only for a PWM; a timer or a capture keeps the one
// entered earlier.
void FitEightBitTimer(FadpcmPartTimer& t, double fx, CandidateOrder order) {
  if (t.function == 2) {
    Timer0PwmFit r = FitTimer0Pwm(fx, t.periodMs, t.duty);
    t.prescalerIndex = r.index;
    // A PWM runs over the full 8-bit count, so the prescaler alone decides its period and the
    // search has to choose the period through the index.
    t.count = 255;
    t.periodMs = r.periodMs;
    t.dutyCount = r.duty.dutyCount;
    t.duty = r.duty.dutyPercent;
  } else if (t.externalInput) {
    // Index 7 stands for the external input in the three-bit clock select. The count then comes
    // straight from the typed TDR, as there is no clock to derive it from.
    t.prescalerIndex = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
  } else {
    // The limit of 256 is a number of counts, while the register holds one less: 256 counts are
    // stored as 255.
    ClockFit r = FitClock(fx, t.periodMs, kTimer0Prescalers, false, 4, 256, order);
    t.prescalerIndex = r.index;
    t.count = r.counts - 1;
    t.periodMs = r.periodMs;
  }
}

// The same three cases for a 16-bit timer, with the prescaler list left to the caller. A PWM is
// fitted on the clock even if the external input flag is still set.
void FitWideTimer(FadpcmPartTimer& t, double fx, std::span<const int> prescalers, CandidateOrder order) {
  const bool pwm = t.function == 2;
  if (!pwm && t.externalInput) {
    t.prescalerIndex = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // The returned count is stored as it is, without the minus one that the callers of FitClock
  // apply.
  const PrescaledTimerFit r = FitPrescaledTimer(fx, t.periodMs, prescalers, false, pwm, t.duty, order);
  t.prescalerIndex = r.prescalerIndex;
  t.count = r.count;
  t.periodMs = r.periodMs;
  if (pwm) {
    t.dutyCount = r.dutyCount;
    t.duty = r.dutyPercent;
  }
}

namespace {

// Timer7 offers no PWM, so function 2 leaves the fields untouched. Its bit count setting decides
// how far the search may count.
void FitTimer7(FadpcmPartTimer& t, double fx, CandidateOrder order) {
  if (t.function == 2) return;
  if (t.externalInput) {
    t.prescalerIndex = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // These are counts, not register values: a 16-bit timer reaches 65536 counts, stored as 65535.
  const int last = t.sixteenBit ? 65536 : 256;
  ClockFit r = FitClock(fx, t.periodMs, kTimer0Prescalers, false, 4, last, order);
  t.prescalerIndex = r.index;
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
}

// Timer8 has no external input case and is fitted on the clock for each function. A PWM counts up
// to 1024 in ten bits, a timer or capture up to 256.
void FitTimer8(FadpcmPartTimer& t, double fx, CandidateOrder order) {
  const bool pwm = t.function == 2;
  ClockFit r = FitClock(fx, t.periodMs, fadpcm_part::kTimer8Prescalers, pwm, 4, pwm ? 1024 : 256, order);
  t.prescalerIndex = r.index;
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
  if (pwm) {
    // The three channels share one period, so each duty is fitted to the same r.counts. That is
    // the full number of counts, before the minus one that makes the register value.
    DutyFit a = FitDuty(r.counts, t.duty);
    DutyFit b = FitDuty(r.counts, t.dutyB);
    DutyFit c = FitDuty(r.counts, t.dutyC);
    t.dutyCount = a.dutyCount;
    t.duty = a.dutyPercent;
    t.dutyCountB = b.dutyCount;
    t.dutyB = b.dutyPercent;
    t.dutyCountC = c.dutyCount;
    t.dutyC = c.dutyPercent;
  }
}

// Finds the setting by the item's name, so the names must match those used when the grid is built.
// A number that does not parse matches no branch and leaves the timer as it was. The computed
// counts stay old until the next fit.
void StoreTimerItem(FadpcmPartTimer& t, int n, int eightBit, const CGridProperty* prop) {
  const std::string& text = prop->GetValue();
  const bool second = IsSecondChoice(prop);
  double v = 0;
  int x = 0;
  if (IsNamed(prop, "Use or not")) {
    t.use = second;
  } else if (IsNamed(prop, "Interrupt")) {
    t.interrupt = second;
  } else if (IsNamed(prop, "Function")) {
    // Starting from 0 makes any text other than the two below mean a plain timer.
    t.function = 0;
    if (EqualsNoCase(text, "Capture")) t.function = 1;
    if (EqualsNoCase(text, "PWM")) {
      t.function = 2;
      // Choosing PWM drops the external input for good: going back to a timer later does not bring
      // it back.
      t.externalInput = false;
    }
  } else if (IsNamed(prop, "bit count")) {
    t.sixteenBit = second;
  } else if (IsNamed(prop, "input source")) {
    t.externalInput = second;
  } else if (IsNamed(prop, "Period (ms)") && ParseLeadingDouble(text, v)) {
    // A zero or negative entry is replaced by the floor instead of being stored as typed.
    t.periodMs = v <= 0 ? fadpcm_part::kEditPeriodFloor : v;
  } else if (IsNamed(prop, "Frequency (Hz)") && ParseLeadingDouble(text, v)) {
    // A frequency is kept only as its period, so 50 Hz is stored as 20 ms. Here the floor replaces
    // the frequency, before the division.
    t.periodMs = 1000 / (v <= 0 ? fadpcm_part::kEditPeriodFloor : v);
  } else if (IsNamed(prop, "TDR (CDR)") && ReadHexItem(prop, x)) {
    // Excess high bits are dropped, not rejected: with eightBit at 3, a typed 0x1FF becomes 0xFF
    // in Timer2 and stays 0x1FF in Timer5.
    t.tdr = x & (n < eightBit ? 0xFF : 0xFFFF);
  } else if (IsNamed(prop, "PWM polarity")) {
    t.highFirst = second;
  } else if ((IsNamed(prop, "PWM duty (%)") || IsNamed(prop, "PWM duty A (%)")) && ParseLeadingDouble(text, v)) {
    // Timers 0 to 6 have a single duty and Timer8 calls its first one A; both names lead to this
    // field.
    t.duty = ClampReal(v, 0.0, 100.0);
  } else if (IsNamed(prop, "PWM duty B (%)") && ParseLeadingDouble(text, v)) {
    t.dutyB = ClampReal(v, 0.0, 100.0);
  } else if (IsNamed(prop, "PWM duty C (%)") && ParseLeadingDouble(text, v)) {
    t.dutyC = ClampReal(v, 0.0, 100.0);
  }
}

// Addresses items by position, so the numbers must follow the order in which
// BuildFadpcmPartTimerGroup adds them. For Timer8 that is 0 use, 1 interrupt, 2 function, 3
// period, 4 frequency, 5 polarity and 6 to 8 the duties.
void ShowTimer(CGridProperty* s, const FadpcmPartTimerSet& timer, int n) {
  const FadpcmPartTimer& t = timer[n];
  const bool pwm = t.function == 2;
  const std::string period = Fmt("%.6lf", t.periodMs);
  // Divides without a check for zero, so the period must already have been raised above zero by
  // FitFadpcmPartTimers.
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  if (n == 8) {
    // While Timer7 counts 16 bits, Timer8 shows as unused and its items are disabled. The loop
    // below also enables them again once Timer7 no longer needs the registers.
    const bool taken = timer[7].use && timer[7].sixteenBit;
    if (taken)
      if (CGridProperty* use = SubItem(s, 0)) ShowOption(use, 0);
    for (int k = 0; k < s->GetSubItemsCount(); ++k) EnableItem(s, k, !taken);
    for (int k = 5; k <= 8; ++k) ShowItem(s, k, pwm);
    SetItemText(s, 3, period);
    SetItemText(s, 4, freq);
    SetItemText(s, 6, Fmt("%.6lf", t.duty));
    SetItemText(s, 7, Fmt("%.6lf", t.dutyB));
    SetItemText(s, 8, Fmt("%.6lf", t.dutyC));
    return;
  }
  if (n == 7) {
    // Timer7 has a bit count item at 3 and its input source at 4, which puts the period at 5, the
    // frequency at 6 and the TDR at 7. The input source decides whether the first two or the last
    // one is visible.
    ShowItem(s, 5, !t.externalInput);
    ShowItem(s, 6, !t.externalInput);
    ShowItem(s, 7, t.externalInput);
    SetItemText(s, 5, period);
    SetItemText(s, 6, freq);
    SetItemText(s, 7, t.sixteenBit ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
    return;
  }
  ShowInputTimerItems(s, t, n >= 3, n >= 3);
}

}  // namespace

// Timer3 to Timer6 start as 16-bit timers. Timer7 starts with 8 bits and is the one whose width
// can be edited.
void ResetFadpcmPartTimers(FadpcmPartTimerSet& timer) {
  for (int n = 0; n < 9; ++n) {
    timer[n] = FadpcmPartTimer{};
    timer[n].sixteenBit = n >= 3 && n <= 6;
  }
}

// Reader and writer both pass the default layout; they must stay alike, since the layout decides
// how many fields a record has.
void ReadFadpcmPartTimers(const CDataReader* in, FadpcmPartTimerSet& timer) { ReadTimerBank(in, timer, {}); }

void WriteFadpcmPartTimers(CDataWriter* out, const FadpcmPartTimerSet& timer) { WriteTimerBank(out, timer, {}); }

// Records may come in any order, as each carries its timer number. A timer without a record keeps
// its present values, so a caller that wants defaults has to reset the set first.
void ReadTimerBank(const CDataReader* in, std::span<FadpcmPartTimer> timer, const TimerBankLayout& layout) {
  if (!in) return;
  const int last = static_cast<int>(timer.size()) - 1;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is scanned alone first, to find out which timer the fields belong to. With nine
    // timers last is 8, so a record TMR9 is ignored.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > last) return;
    FadpcmPartTimer& t = timer[n];
    // The number is scanned a second time only to step past it. With threeDuties off, duties B and
    // C keep the values they had.
    if (layout.threeDuties)
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
                 {n, t.use, t.interrupt, t.sixteenBit, t.externalInput, t.function, t.periodMs, t.tdr, t.highFirst,
                  t.duty, t.dutyB, t.dutyC});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                 {n, t.use, t.interrupt, t.sixteenBit, t.externalInput, t.function, t.periodMs, t.tdr, t.highFirst,
                  t.duty});
    // The timer given by twoFunction has only two choices, so a stored 2, a PWM, is out of range
    // for it.
    t.function = ClampIndex(t.function, n == layout.twoFunction ? 2 : 3, 0);
    // The 8-bit timers' TDR keeps 8 bits; a timer of 8 or 16 bits keeps the 16 typed.
    t.tdr &= n < layout.eightBit ? 0xFF : 0xFFFF;
    t.duty = ClampReal(t.duty, 0.0, 100.0);
    t.dutyB = ClampReal(t.dutyB, 0.0, 100.0);
    t.dutyC = ClampReal(t.dutyC, 0.0, 100.0);
  });
}

// The prescaler index and the counts are not saved; they have to be fitted again after a load.
// Field order and layout must match ReadTimerBank.
void WriteTimerBank(CDataWriter* out, std::span<const FadpcmPartTimer> timer, const TimerBankLayout& layout) {
  if (!out) return;
  for (int n = 0; n < static_cast<int>(timer.size()); ++n) {
    const FadpcmPartTimer& t = timer[n];
    if (layout.threeDuties)
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", n, t.use, t.interrupt, t.sixteenBit, t.externalInput,
                  t.function, t.periodMs, t.tdr, t.highFirst, t.duty, t.dutyB, t.dutyC);
    else
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.sixteenBit, t.externalInput,
                  t.function, t.periodMs, t.tdr, t.highFirst, t.duty);
  }
}

// Returns false for a group that is no timer of this bank and leaves everything unchanged, so the
// caller can offer the edit elsewhere. The timer number is the digit at position 5 of the group
// name: "Timer3" gives 3. The item must have a parent group.
bool StoreTimerBankEdit(CDev_Parent& dev, std::span<FadpcmPartTimer> timer, int eightBit, const CGridProperty* prop) {
  const std::string& group = prop->GetParent()->GetName();
  const int count = static_cast<int>(timer.size());
  if (!StartsWithNoCase(group, "Timer") || ChannelDigit(group, 5, count) < 0) return false;
  const int n = ChannelDigit(group, 5, count);
  StoreTimerItem(timer[n], n, eightBit, prop);
  // The one-shot setting is kept by the device and not in FadpcmPartTimer, so the edit is passed
  // on with its item name and timer number.
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
  return true;
}

// The order of these calls fixes the positions used by ShowInputTimerItems: 0 use, 1 interrupt, 2
// function, 3 input source, 4 period, 5 frequency, 6 TDR. With a polarity item, that is 7 and the
// duty 8; without it the duty is 7. A new item in between would shift what the refresh shows and
// hides.
void AddInputTimerItems(CDev_Parent& dev, CGridProperty* s, FadpcmPartTimer& t, int n, bool wide, bool polarityItem,
                        bool wideTdr) {
  using namespace fadpcm_part;
  // Building the grid changes the setting itself here: a narrow timer becomes low first whatever
  // was loaded.
  if (!wide) t.highFirst = false;
  dev.AddUseProperty(s, t.use);
  dev.AddEnableProperty("Interrupt", s, t.interrupt);
  dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
  dev.AddComboProperty(s, t.externalInput ? 1 : 0, kInput, "input source", "One of: clock or external input");
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(s, "TDR (CDR)", Fmt(wideTdr ? "0x%04X" : "0x%02X", t.tdr), "Specifies the TDR (CDR) register value");
  if (polarityItem)
    dev.AddComboProperty(s, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.duty), "Specifies the PWM duty. 20 means -> 20 vs 80");
  if (wide) dev.AddOneShotProperty(s, n);
}

// A PWM shows period, frequency and duty; a timer or capture shows period and frequency on the
// clock, or the TDR on the external input. Texts are set for hidden items too, so they are current
// when an item appears.
void ShowInputTimerItems(CGridProperty* s, const FadpcmPartTimer& t, bool wide, bool polarityItem) {
  const int duty = polarityItem ? 8 : 7;
  CGridProperty* input = SubItem(s, 3);
  if (t.function == 2) {
    if (input) {
      // A PWM has no choice of input, so the item goes to its first option, the clock, and is
      // locked. This touches the grid only; the flag itself is cleared by the edit and by the fit.
      ShowOption(input, 0);
      input->Enable(false);
    }
    ShowItem(s, 4, true);
    ShowItem(s, 5, true);
    ShowItem(s, 6, false);
    if (polarityItem) ShowItem(s, 7, wide);
    ShowItem(s, duty, true);
    if (wide) ShowItem(s, 9, true);
  } else {
    if (input) input->Enable(true);
    ShowItem(s, 4, !t.externalInput);
    ShowItem(s, 5, !t.externalInput);
    ShowItem(s, 6, t.externalInput);
    // Position 7 is the polarity or, without that item, the duty. Both belong to a PWM, so it is
    // hidden in either case.
    ShowItem(s, 7, false);
    if (polarityItem) ShowItem(s, 8, false);
    if (wide) ShowItem(s, 9, false);
  }
  SetItemText(s, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(s, 5, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(s, 6, wide ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
  SetItemText(s, duty, Fmt("%.6lf", t.duty));
}

// The subgroup names matter beyond display: edits and refreshes read the timer number from the
// digit after "Timer". Timers 0 to 6 share one item list, while Timer7 and Timer8 each have their
// own positions in ShowTimer.
void BuildFadpcmPartTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, FadpcmPartTimerSet& timer) {
  using namespace fadpcm_part;
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 9; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    FadpcmPartTimer& t = timer[n];
    if (n < 7) {
      AddInputTimerItems(dev, s, t, n, n >= 3, n >= 3, n >= 3);
      continue;
    }
    dev.AddUseProperty(s, t.use);
    dev.AddEnableProperty("Interrupt", s, t.interrupt);
    if (n == 7) {
      dev.AddComboProperty(s, ClampIndex(t.function, 2, 0), kFunction2, "Function", "One of: Timer, Capture");
      dev.AddComboProperty(s, t.sixteenBit ? 1 : 0, kBitCount, "bit count", "One of:8bit or 16bit");
      dev.AddComboProperty(s, t.externalInput ? 1 : 0, kInput, "input source", "One of: clock or external input");
    } else {
      dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
    }
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
    if (n == 7) {
      AddTextProperty(s, "TDR (CDR)", Fmt(t.sixteenBit ? "0x%04X" : "0x%02X", t.tdr),
                      "Specifies the TDR (CDR) register value");
    } else {
      dev.AddComboProperty(s, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
      // The loop names the items "PWM duty A (%)" to "PWM duty C (%)", exactly as StoreTimerItem
      // compares them; the doubled percent sign prints as one.
      const double duties[] = {t.duty, t.dutyB, t.dutyC};
      for (int k = 0; k < 3; ++k)
        AddTextProperty(s, Fmt("PWM duty %c (%%)", 'A' + k), Fmt("%.6lf", duties[k]),
                        "Specifies the PWM duty. 20 means -> 20 vs 80");
    }
  }
}

bool StoreFadpcmPartTimerEdit(CDev_Parent& dev, FadpcmPartTimerSet& timer, const CGridProperty* prop) {
  return StoreTimerBankEdit(dev, timer, 3, prop);
}

// Has to run after a load or an edit. Within the loop the corrections come first, because the fit
// reads the input flag and the period.
void FitFadpcmPartTimers(FadpcmPartTimerSet& timer, double fx, CandidateOrder order) {
  for (int n = 0; n < 9; ++n) {
    FadpcmPartTimer& t = timer[n];
    if (n < 3) t.highFirst = false;
    // A PWM of timers 0..6 runs on the clock.
    if (n < 7 && t.function == 2) t.externalInput = false;
    // The negated test also catches a NaN, for which a comparison such as periodMs <= 0 would be
    // false.
    if (!(t.periodMs > 0)) t.periodMs = fadpcm_part::kRefreshPeriodFloor;
    FitFadpcmPartTimer(timer, n, fx, order);
  }
  // Timer 7 counting 16 bits takes timer 8's registers.
  if (timer[7].use && timer[7].sixteenBit) timer[8].use = false;
}

// Fits one timer without the corrections made for the whole set, so the caller must supply a
// period above zero. A number outside 0 to 8 does nothing.
void FitFadpcmPartTimer(FadpcmPartTimerSet& timer, int n, double fx, CandidateOrder order) {
  if (n < 0 || n > 8) return;
  if (n < 3) FitEightBitTimer(timer[n], fx, order);
  else if (n < 7) FitWideTimer(timer[n], fx, fadpcm_part::kTimer3456Prescalers, order);
  else if (n == 7) FitTimer7(timer[n], fx, order);
  else FitTimer8(timer[n], fx, order);
}

// Takes the timer number from the subgroup's name and not from its place k, so a subgroup without
// a valid digit is passed over.
void ShowFadpcmPartTimerGroup(CGridProperty* group, const FadpcmPartTimerSet& timer) {
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    const int n = ChannelDigit(s->GetName(), 5, 9);
    if (n >= 0) ShowTimer(s, timer, n);
  }
}

void EmitEightBitTimerLines(CDev_Parent& dev, const FuncHeader& h, int n, const FadpcmPartTimer& t, bool captureInputOn) {
  EmitEightBitTimerModeLines(dev, h, WideTimerLinesOf(dev, n, t, captureInputOn), 0x01);
}

void EmitWideTimerLines(CDev_Parent& dev, const FuncHeader& h, int n, const FadpcmPartTimer& t, int high, int lowBits,
                        bool captureInputOn) {
  EmitWideTimerModeLines(dev, h, WideTimerLinesOf(dev, n, t, captureInputOn), high, lowBits);
}

// Writes one init function for the used timers of a bank, or nothing if none is used. The modes
// come first, then the shared interrupt register and last the enable bits, so no counter is
// enabled before the setup is complete. captureInputsOn needs an entry for each timer.
void EmitEightBitTimerBank(CDev_Parent& dev, std::span<const FadpcmPartTimer> timer,
                           std::span<const bool> captureInputsOn, const EightBitBankTexts& texts) {
  const int count = static_cast<int>(timer.size());
  bool any = false;
  for (const FadpcmPartTimer& t : timer) any = any || t.use;
  if (!any) return;
  const FuncHeader h(texts.function);
  OpenInitFunction(h, texts.comment);
  int tintcr = 0;
  bool first = true;
  for (int n = 0; n < count; ++n) {
    const FadpcmPartTimer& t = timer[n];
    if (!t.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    EmitEightBitTimerLines(dev, h, n, t, captureInputsOn[n]);
    if (t.interrupt) {
      // The register holds the overflow bits at the bottom and the match bits above them. In a
      // bank of three, Timer1 has match bit (1 << 3) << 1 = 0x10 and, for a PWM only, overflow bit
      // 0x02.
      tintcr |= (1 << count) << n;
      if (t.function == 2) tintcr |= 0x01 << n;
    }
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("interrupt enable setting", h, Fmt("TINTCR = 0x%02X;", tintcr));
  // An overflow bit is set only together with its match bit, so any nonzero value means that a
  // match interrupt is wanted.
  if (tintcr) EmitIrqEnable(dev, h, texts.match, texts.matchText);
  // The mask picks the overflow bits, 0x07 for three timers. A bank whose overflowText is null
  // gets no separate enable for them.
  if (texts.overflowText && (tintcr & ((1 << count) - 1))) EmitIrqEnable(dev, h, texts.overflow, texts.overflowText);
  AddCodeLine(nullptr, h, nullptr);
  for (int n = 0; n < count; ++n)
    if (timer[n].use) AddCodeLine(Fmt("enable counter %d", n), h, Fmt("T%dCR |= 0x80;", n));
}

void EmitFadpcmPartTimer012(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  static const EightBitBankTexts kTexts{"void Timer012_init()", "initialize Timer0~2", {"IE2", 0x01, 12},
                                        "Enable Timer0~2 interrupt"};
  // Both spans start at timer 0, so the index within the bank is also the timer number.
  EmitEightBitTimerBank(dev, std::span(timer, 3), std::span(captureInputsOn, 3), kTexts);
}

void EmitFadpcmPartTimer3456(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  WideTimerLines lines[4];
  // Slot 0 holds Timer3, but each entry carries its real number. Unused timers are passed on too,
  // marked by their use flag.
  for (int n = 3; n < 7; ++n) lines[n - 3] = WideTimerLinesOf(dev, n, timer[n], captureInputsOn[n]);
  static const WideTimerTexts kTexts{"void Timer3456_init()", "initialize Timer3~5", false, {"IE2", 0x02, 13},
                                     "Enable Timer3~6 interrupt"};
  EmitWideTimers(dev, lines, kTexts);
}

// The control value is put together first, then written with the count in the order the function
// needs. With 16 bits this also writes Timer8's registers, which is why the fit switches Timer8
// off.
void EmitFadpcmPartTimer7(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  const FadpcmPartTimer& t = timer[7];
  if (!t.use) return;
  const FuncHeader h("void Timer7_init()");
  OpenInitFunction(h, "initialize Timer7");
  int c;
  if (t.externalInput) {
    dev.RequirePinFunction("EC7", "Timer7");
    // This is clock select 7 at bits 2 to 4, where the prescaler index goes otherwise: index 3
    // gives 0x0C, which becomes 0x8E below and 0xAE for a capture.
    c = 0x1C;
  } else {
    c = (t.prescalerIndex & 7) * 4;
  }
  c |= 0x82;
  const int width = t.sixteenBit ? 16 : 8;
  // A 16-bit count of 0x1234 goes out as T8DR = 0x12 and T7DR = 0x34. The T8CR values of the two
  // callers differ by 0x40, the bit that Timer8's own capture also sets.
  auto counts = [&](int t8cr) {
    if (t.sixteenBit) {
      AddCodeLine("16bit", h, Fmt("T8CR = 0x%02X;", t8cr));
      // The high byte goes to timer 8's data register; only its eight bits exist.
      AddCodeLine("period count High", h, Fmt("T8DR = 0x%02X;", (t.count >> 8) & 0xFF));
      AddCodeLine("period count Low", h, Fmt("T7DR = 0x%02X;", t.count & 0xFF));
    } else {
      AddCodeLine("period count", h, Fmt("T7DR = 0x%02X;", t.count & 0xFF));
    }
  };
  switch (t.function) {
    case 0:
      AddCodeLine(t.externalInput ? Fmt("%dbit timer, use external input EC7", width)
                                  : Fmt("%dbit timer, period = %lfmS", width, t.periodMs),
                  h, nullptr);
      AddCodeLine("timer setting", h, Fmt("T7CR = 0x%02X;", c));
      counts(0xBF);
      break;
    case 1:
      AddCodeLine(t.externalInput ? Fmt("%dbit capture, use external input EC7", width)
                                  : Fmt("%dbit capture, period = %lfmS", width, t.periodMs),
                  h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T7CR = 0x%02X;", c | 0x20));
      counts(0xFF);
      CaptureCheck(7, captureInputsOn[7]);
      break;
    default:
      break;
  }
  // Comes after the control and count registers are set, and uses |= so that the mode bits stay.
  AddCodeLine("clear counter", h, "T7CR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(dev, h, {"IE2", 0x04, 14}, "Enable Timer7 interrupt");
}

// Uses the same interrupt enable as Timer7; the longer overload lets a caller pass another one.
void EmitFadpcmPartTimer8(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  EmitFadpcmPartTimer8(dev, timer, captureInputsOn, {"IE2", 0x04, 14}, "Enable Timer7 interrupt");
}

void EmitFadpcmPartTimer8(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9],
                          IrqEnable irq, const char* irqText) {
  const FadpcmPartTimer& t = timer[8];
  if (!t.use) return;
  const FuncHeader h("void Timer8_init()");
  OpenInitFunction(h, "initialize Timer8");
  // Here the prescaler index fills the low four bits unshifted, unlike Timer7's three bits. Index
  // 5 gives 0x25, and 0x65 as a capture.
  const int c = (t.prescalerIndex & 0x0F) | 0x20;
  switch (t.function) {
    case 0:
      AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("timer setting", h, Fmt("T8CR = 0x%02X;", c));
      AddCodeLine("period count", h, Fmt("T8DR = 0x%02X;", t.count & 0xFF));
      break;
    case 1:
      AddCodeLine(Fmt("8bit capture, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T8CR = 0x%02X;", c | 0x40));
      AddCodeLine("period count", h, Fmt("T8DR = 0x%02X;", t.count & 0xFF));
      CaptureCheck(8, captureInputsOn[8]);
      break;
    case 2: {
      AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      const double duties[] = {t.duty, t.dutyB, t.dutyC};
      const int counts[] = {t.dutyCount, t.dutyCountB, t.dutyCountC};
      for (int k = 0; k < 3; ++k) AddCodeLine(Fmt("    PWM %c duty = %lf%%", 'A' + k, duties[k]), h, nullptr);
      AddCodeLine("PWM setting", h, Fmt("T8CR = 0x%02X;", c));
      AddCodeLine("enable PWM", h, "T8PCR1 = 0x80;");
      // The period and the duties have ten bits, split into a low byte and two high bits: a count
      // of 1023 is written as 0xFF and 0x03.
      AddCodeLine("period Low", h, Fmt("T8PPRL = 0x%02X;", t.count & 0xFF));
      AddCodeLine("period High", h, Fmt("T8PPRH = 0x%02X;", (t.count >> 8) & 3));
      for (int k = 0; k < 3; ++k) {
        AddCodeLine("duty Low", h, Fmt("T8%cDRL = 0x%02X;", 'A' + k, counts[k] & 0xFF));
        AddCodeLine("duty High", h, Fmt("T8%cDRH = 0x%02X;", 'A' + k, (counts[k] >> 8) & 3));
      }
      // The two tables go by position: PWM8AA belongs to 0x20 and PWM8CB to 0x01, so a change in
      // one needs the same change in the other.
      static const char* const kOutputs[] = {"PWM8AA", "PWM8AB", "PWM8BA", "PWM8BB", "PWM8CA", "PWM8CB"};
      static const int kOutputBits[] = {0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
      AddCodeLine("enable PWM output", h, Fmt("T8PCR2 = 0x%02X;", dev.PinFunctionMask(kOutputs, kOutputBits)));
      // There is one polarity setting for the three channels, so the register gets one of two
      // fixed values.
      AddCodeLine("set PWM output polarity", h, Fmt("T8PCR3 = 0x%02X;", t.highFirst ? 0x00 : 0x2A));
      AddCodeLine("TODO: do yourself, PWM dalay AA & AB", h, "T8DLYA = 0x00;");
      AddCodeLine("TODO: do yourself, PWM dalay BA & BB", h, "T8DLYB = 0x00;");
      AddCodeLine("TODO: do yourself, PWM dalay CA & CB", h, "T8DLYC = 0x00;");
      break;
    }
    default:
      break;
  }
  AddCodeLine("clear counter", h, "T8CR |= 0x10;");
  if (t.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    for (const char* note : {"set Timer8 INT. mask", "- T8MSK.7 : OVRMSK, Overflow INT.", "- T8MSK.6 : BTMMSK, Bottom INT.",
                             "- T8MSK.5 : CMAMSK, Compare / PWM-A Match INT.", "- T8MSK.4 : CMBMSK, PWM-B Match INT.",
                             "- T8MSK.3 : CMCMSK, PWM-C Match INT."})
      AddCodeLine(note, h, nullptr);
    // The value sets bits 7 to 3, the five sources listed in the notes above.
    AddCodeLine("TODO: do yourself, interrupt masking", h, "T8MSK = 0xF8;");
    AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, irq, irqText);
  }
}

// Expects a fitted set. Timer n finds its capture input at captureInputsOn[n] in each of the four
// calls.
void EmitFadpcmPartTimers(CDev_Parent& dev, const FadpcmPartTimerSet& timer, const bool (&captureInputsOn)[9]) {
  EmitFadpcmPartTimer012(dev, timer, captureInputsOn);
  EmitFadpcmPartTimer3456(dev, timer, captureInputsOn);
  EmitFadpcmPartTimer7(dev, timer, captureInputsOn);
  EmitFadpcmPartTimer8(dev, timer, captureInputsOn);
}

}  // namespace common
