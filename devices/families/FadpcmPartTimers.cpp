/*
 * Turns the settings of nine timers, held in an array the caller owns, into register values, grid
 * items and generated init functions. Reading limits the stored values, an edit changes one timer,
 * the searches turn the wanted period and duty into a clock select and counts, and the emitters
 * print those. FitFadpcmPartTimers belongs between a change and the showing or emitting: it makes
 * the period positive, which later divisions need, and switches timer 8 off when timer 7 takes its
 * registers. The order in which items are added fixes the item numbers used for showing them, so
 * both sides must change together.
 */
#include "devices/families/FadpcmPartTimers.h"

#include <utility>

#include "devices/kit/DividerSearches.h"
#include "devices/families/FadpcmPartOptions.h"
#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/timer/WideTimerBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

// PWM is tested first, so it wins over an external input that is still set. It runs over the full
// 8-bit range with the count fixed at 255, which leaves the prescaler as the only choice for the
// period. In the PWM and clock cases the typed period gives way to the one the search reached.
void FitEightBitTimer(FadpcmPartTimer& t, double fx, CandidateOrder order) {
  if (t.function == 2) {
    Timer0PwmFit r = FitTimer0Pwm(fx, t.periodMs, t.dutyPercent);
    t.clockSelect = r.index;
    t.count = 255;
    t.periodMs = r.periodMs;
    t.dutyCount = r.duty.dutyCount;
    t.dutyPercent = r.duty.dutyPercent;
  } else if (t.extInput) {
    // An external input has clock select 7 in the 8-bit, 16-bit and timer 7 fits alike. There is
    // no clock period to derive a count from, so the typed TDR becomes the count.
    t.clockSelect = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
  } else {
    TakeClockFit(t, FitClock(fx, t.periodMs, kTimer0Prescalers, false, 4, 256, order));
  }
}

// The external input is taken only outside PWM, since a PWM needs a clock to give it a period.
void FitWideTimer(FadpcmPartTimer& t, double fx, std::span<const int> prescalers, CandidateOrder order) {
  const bool pwm = t.function == 2;
  if (!pwm && t.extInput) {
    t.clockSelect = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // Period and duty go into one search because the duty count depends on the period count found.
  // Outside PWM the duty results are not taken over, so the typed duty survives until the function
  // is switched back to PWM.
  const PrescaledTimerFit r = FitPrescaledTimer(fx, t.periodMs, prescalers, false, pwm, t.dutyPercent, order);
  t.clockSelect = r.prescalerIndex;
  t.count = r.count;
  t.periodMs = r.periodMs;
  if (pwm) {
    t.dutyCount = r.dutyCount;
    t.dutyPercent = r.dutyPercent;
  }
}

void FitThreeDuties(TimerChannel& t, int periodCounts) {
  // The pairs hold pointers, so the results land in the timer's own fields although the loop
  // variables are copies. Each typed percentage is replaced by the one its whole number of counts
  // gives.
  for (auto [count, percent] : {std::pair{&t.dutyCount, &t.dutyPercent}, std::pair{&t.dutyCountB, &t.dutyPercentB},
                                std::pair{&t.dutyCountC, &t.dutyPercentC}}) {
    const DutyFit f = FitDuty(periodCounts, *percent);
    *count = f.dutyCount;
    *percent = f.dutyPercent;
  }
}

namespace {

void FitTimer7(FadpcmPartTimer& t, double fx, CandidateOrder order) {
  // Timer 7 offers timer and capture only; for a PWM value the settings stay as they are,
  // unfitted.
  if (t.function == 2) return;
  if (t.extInput) {
    t.clockSelect = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // The width chosen for timer 7 sets the limit of the search: 65536 in 16 bits, 256 in 8 bits.
  // Changing the bit count therefore calls for a new fit.
  const int last = t.sixteenBit ? 65536 : 256;
  TakeClockFit(t, FitClock(fx, t.periodMs, kTimer0Prescalers, false, 4, last, order));
}

// A PWM may reach 1024 counts, matching the 10 bits written to the period registers; timer and
// capture stop at 256. The stored count is one less than the length of the period, hence the 1
// added for the duties: with a count of 999 they are fitted on 1000 counts. The period has to be
// fitted first.
void FitTimer8(FadpcmPartTimer& t, double fx, CandidateOrder order) {
  const bool pwm = t.function == 2;
  TakeClockFit(t, FitClock(fx, t.periodMs, fadpcm_part::kTimer8Prescalers, pwm, 4, pwm ? 1024 : 256, order));
  if (pwm) FitThreeDuties(t, t.count + 1);
}

// Takes the whole set because what timer 8 shows depends on timer 7. The item numbers follow the
// order in BuildFadpcmPartTimerGroup. The frequency is 1000 divided by the period in ms, so 0.5 ms
// shows 2000 Hz, and the period must not be zero here.
void ShowTimer(CGridProperty* s, const FadpcmPartTimerSet& timer, int n) {
  const FadpcmPartTimer& t = timer[n];
  const bool pwm = t.function == 2;
  const std::string period = Fmt("%.6lf", t.periodMs);
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  if (n == 8) {
    const bool taken = timer[7].use && timer[7].sixteenBit;
    if (taken)
      if (CGridProperty* use = SubItem(s, 0)) ShowOption(use, 0);
    // Runs in both cases, so that the items come back to life once timer 7 returns to 8 bits or is
    // switched off.
    for (int k = 0; k < s->GetSubItemsCount(); ++k) EnableItem(s, k, !taken);
    // Items 5 to 8 are the polarity and the duties A, B and C, which mean something in PWM only.
    for (int k = 5; k <= 8; ++k) ShowItem(s, k, pwm);
    SetItemText(s, 3, period);
    SetItemText(s, 4, freq);
    SetItemText(s, 6, Fmt("%.6lf", t.dutyPercent));
    SetItemText(s, 7, Fmt("%.6lf", t.dutyPercentB));
    SetItemText(s, 8, Fmt("%.6lf", t.dutyPercentC));
    return;
  }
  if (n == 7) {
    // The bit count item at position 3 pushes the input to 4, the period and frequency to 5 and 6
    // and TDR to 7, one further than on timers 0 to 6.
    ShowItem(s, 5, !t.extInput);
    ShowItem(s, 6, !t.extInput);
    ShowItem(s, 7, t.extInput);
    SetItemText(s, 5, period);
    SetItemText(s, 6, freq);
    SetItemText(s, 7, t.sixteenBit ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
    return;
  }
  ShowInputTimerItems(s, t, n >= 3, n >= 3);
}

}  // namespace

// Timer 7 also starts with 8 bits, as its width is a choice of the user; for timers 3 to 6 the
// flag is fixed by the hardware group they belong to.
void ResetFadpcmPartTimers(FadpcmPartTimerSet& timer) {
  for (int n = 0; n < 9; ++n) {
    timer[n] = FadpcmPartTimer{};
    timer[n].sixteenBit = n >= 3 && n <= 6;
  }
}

// The empty braces take the defaults of TimerBankLayout: three 8-bit timers, three duties, timer 7
// without PWM. Writing has to use the same layout, or the number of duties in the record would
// differ from what is read.
void ReadFadpcmPartTimers(const CDataReader* in, FadpcmPartTimerSet& timer) { ReadTimerBank(in, timer, {}); }

void WriteFadpcmPartTimers(CDataWriter* out, const FadpcmPartTimerSet& timer) { WriteTimerBank(out, timer, {}); }

void ReadTimerBank(const CDataReader* in, std::span<FadpcmPartTimer> timer, const TimerBankLayout& layout) {
  ReadTimerChannelRecords(in, timer, layout.threeDuties, [&layout](int n, TimerChannel& t) {
    // The timer without a PWM has two functions to choose from, the others three, so a stored PWM
    // value cannot survive on it.
    t.function = ClampIndex(t.function, n == layout.twoFunction ? 2 : 3, 0);
    // The 8-bit timers' TDR keeps 8 bits; a timer of 8 or 16 bits keeps the 16 typed.
    t.tdr &= n < layout.eightBit ? 0xFF : 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
    t.dutyPercentB = ClampReal(t.dutyPercentB, 0.0, 100.0);
    t.dutyPercentC = ClampReal(t.dutyPercentC, 0.0, 100.0);
  });
}

void WriteTimerBank(CDataWriter* out, std::span<const FadpcmPartTimer> timer, const TimerBankLayout& layout) {
  WriteTimerChannels(out, timer, layout.threeDuties);
}

// The timer number is the digit after the five letters of "Timer", and it must lie below the size
// of the bank. True means that the group was one of this bank's, whether or not the item changed
// anything. The mask cuts a typed TDR to the width of the timer: 0x1234 becomes 0x34 on timer 1
// with three 8-bit timers.
bool StoreTimerBankEdit(CDev_Parent& dev, std::span<FadpcmPartTimer> timer, int eightBit, const CGridProperty* prop) {
  const std::string& group = prop->GetParent()->GetName();
  const int count = static_cast<int>(timer.size());
  if (!StartsWithNoCase(group, "Timer") || ChannelDigit(group, 5, count) < 0) return false;
  const int n = ChannelDigit(group, 5, count);
  StoreTimerChannelEdit(timer[n], prop, n < eightBit ? 0xFF : 0xFFFF, TypedNumber::Leading);
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
  return true;
}

// The positions are relied on by ShowInputTimerItems: use 0, interrupt 1, function 2, input 3,
// period 4, frequency 5, TDR 6. With a polarity item that one is 7, the duty 8 and the one-shot
// choice 9; without it the duty moves up to 7. Besides building, this clears the polarity of an
// 8-bit timer in the settings themselves.
void AddInputTimerItems(CDev_Parent& dev, CGridProperty* s, FadpcmPartTimer& t, int n, bool wide, bool polarityItem,
                        bool wideTdr) {
  if (!wide) t.polarityHigh = false;
  dev.AddUseProperty(s, t.use);
  dev.AddEnableProperty("Interrupt", s, t.interrupt);
  dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), fadpcm_part::kFunction3, "Function",
                       "One of: Timer, Capture, PWM");
  dev.AddComboProperty(s, t.extInput ? 1 : 0, fadpcm_part::kInput, "input source", "One of: clock or external input");
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(s, "TDR (CDR)", Fmt(wideTdr ? "0x%04X" : "0x%02X", t.tdr), "Specifies the TDR (CDR) register value");
  if (polarityItem)
    dev.AddComboProperty(s, t.polarityHigh ? 1 : 0, fadpcm_part::kPolarity, "PWM polarity",
                         "One of: Low or High first");
  AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  if (wide) dev.AddOneShotProperty(s, n);
}

void ShowInputTimerItems(CGridProperty* s, const FadpcmPartTimer& t, bool wide, bool polarityItem) {
  const int duty = polarityItem ? 8 : 7;
  CGridProperty* input = SubItem(s, 3);
  if (t.function == 2) {
    // A PWM of these timers runs on the clock, so the input is shown as clock and locked;
    // FitFadpcmPartTimers clears the setting to match.
    if (input) {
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
    ShowItem(s, 4, !t.extInput);
    ShowItem(s, 5, !t.extInput);
    ShowItem(s, 6, t.extInput);
    // Item 7 is either the polarity or, without a polarity item, the duty. Both belong to PWM, so
    // hiding it is right in either layout.
    ShowItem(s, 7, false);
    if (polarityItem) ShowItem(s, 8, false);
    if (wide) ShowItem(s, 9, false);
  }
  SetItemText(s, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(s, 5, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(s, 6, wide ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
  SetItemText(s, duty, Fmt("%.6lf", t.dutyPercent));
}

void BuildFadpcmPartTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, FadpcmPartTimerSet& timer) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 9; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    FadpcmPartTimer& t = timer[n];
    if (n < 7) {
      // The three conditions are the 16-bit width, the polarity item and the four-digit TDR:
      // timers 0 to 2 have none of them, timers 3 to 6 have all three.
      AddInputTimerItems(dev, s, t, n, n >= 3, n >= 3, n >= 3);
      continue;
    }
    dev.AddUseProperty(s, t.use);
    dev.AddEnableProperty("Interrupt", s, t.interrupt);
    if (n == 7) {
      dev.AddComboProperty(s, ClampIndex(t.function, 2, 0), fadpcm_part::kFunction2, "Function",
                           "One of: Timer, Capture");
      dev.AddComboProperty(s, t.sixteenBit ? 1 : 0, fadpcm_part::kBitCount, "bit count", "One of:8bit or 16bit");
      dev.AddComboProperty(s, t.extInput ? 1 : 0, fadpcm_part::kInput, "input source",
                           "One of: clock or external input");
    } else {
      dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), fadpcm_part::kFunction3, "Function",
                           "One of: Timer, Capture, PWM");
    }
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
    if (n == 7) {
      AddTextProperty(s, "TDR (CDR)", Fmt(t.sixteenBit ? "0x%04X" : "0x%02X", t.tdr),
                      "Specifies the TDR (CDR) register value");
    } else {
      dev.AddComboProperty(s, t.polarityHigh ? 1 : 0, fadpcm_part::kPolarity, "PWM polarity",
                           "One of: Low or High first");
      const double duties[] = {t.dutyPercent, t.dutyPercentB, t.dutyPercentC};
      for (int k = 0; k < 3; ++k)
        AddTextProperty(s, Fmt("PWM duty %c (%%)", 'A' + k), Fmt("%.6lf", duties[k]),
                        "Specifies the PWM duty. 20 means -> 20 vs 80");
    }
  }
}

bool StoreFadpcmPartTimerEdit(CDev_Parent& dev, FadpcmPartTimerSet& timer, const CGridProperty* prop) {
  return StoreTimerBankEdit(dev, timer, 3, prop);
}

// Each timer is normalised just before its own search. Timer 8 is fitted even when timer 7 is
// about to take its registers, so its greyed items still show a usable period; only its use flag
// is dropped, after the loop.
void FitFadpcmPartTimers(FadpcmPartTimerSet& timer, double fx, CandidateOrder order) {
  for (int n = 0; n < 9; ++n) {
    FadpcmPartTimer& t = timer[n];
    if (n < 3) t.polarityHigh = false;
    // A PWM of timers 0..6 runs on the clock.
    if (n < 7 && t.function == 2) t.extInput = false;
    // Written as a negated comparison so that a NaN is replaced too, along with zero and negative
    // periods.
    if (!(t.periodMs > 0)) t.periodMs = fadpcm_part::kRefreshPeriodFloor;
    FitFadpcmPartTimer(timer, n, fx, order);
  }
  // Timer 7 counting 16 bits takes timer 8's registers.
  if (timer[7].use && timer[7].sixteenBit) timer[8].use = false;
}

// Does none of the normalising of FitFadpcmPartTimers, so the period should already be positive. A
// number outside 0 to 8 is ignored.
void FitFadpcmPartTimer(FadpcmPartTimerSet& timer, int n, double fx, CandidateOrder order) {
  if (n < 0 || n > 8) return;
  if (n < 3) FitEightBitTimer(timer[n], fx, order);
  else if (n < 7) FitWideTimer(timer[n], fx, fadpcm_part::kTimer3456Prescalers, order);
  else if (n == 7) FitTimer7(timer[n], fx, order);
  else FitTimer8(timer[n], fx, order);
}

void ShowFadpcmPartTimerGroup(CGridProperty* group, const FadpcmPartTimerSet& timer) {
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    const int n = ChannelDigit(s->GetName(), 5, 9);
    if (n >= 0) ShowTimer(s, timer, n);
  }
}

void EmitEightBitTimerLines(CDev_Parent& dev, const FuncHeader& h, int n, const FadpcmPartTimer& t, bool captureInputOn) {
  EmitEightBitTimerModeLines(dev, h, TimerLinesOf(n, t, dev.pwmMode[n] != 0, captureInputOn), 0x01);
}

void EmitWideTimerLines(CDev_Parent& dev, const FuncHeader& h, int n, const FadpcmPartTimer& t, int high, int lowBits,
                        bool captureInputOn) {
  EmitWideTimerModeLines(dev, h, TimerLinesOf(n, t, dev.pwmMode[n] != 0, captureInputOn), high, lowBits);
}

// The lists are indexed together, so captureInputsOn needs an entry for each timer of the bank.
// Nothing is written when no timer is used. Counters are started in a last pass, after the timer
// settings and the interrupt enables are in place.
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
      // With three timers the match enables are bits 3 to 5 and the PWM overflow enables bits 0 to
      // 2. Timer 0 as a timer and timer 2 as a PWM, both with interrupts, give 0x08 + 0x20 + 0x04
      // = 0x2C.
      tintcr |= (1 << count) << n;
      if (t.function == 2) tintcr |= 0x01 << n;
    }
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("interrupt enable setting", h, Fmt("TINTCR = 0x%02X;", tintcr));
  if (tintcr) EmitIrqEnable(dev, h, texts.match, texts.matchText);
  if (texts.overflowText && (tintcr & ((1 << count) - 1))) EmitIrqEnable(dev, h, texts.overflow, texts.overflowText);
  AddCodeLine(nullptr, h, nullptr);
  for (int n = 0; n < count; ++n)
    if (timer[n].use) AddCodeLine(Fmt("enable counter %d", n), h, Fmt("T%dCR |= 0x80;", n));
}

// No overflow text is given, so match and overflow are both enabled through vector 12.
void EmitFadpcmPartTimer012(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  static const EightBitBankTexts kTexts{"void Timer012_init()", "initialize Timer0~2", {"IE2", 0x01, 12},
                                        "Enable Timer0~2 interrupt"};
  EmitEightBitTimerBank(dev, std::span(timer, 3), std::span(captureInputsOn, 3), kTexts);
}

void EmitFadpcmPartTimer3456(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  WideTimerLines lines[4];
  for (int n = 3; n < 7; ++n) lines[n - 3] = TimerLinesOf(n, timer[n], dev.pwmMode[n] != 0, captureInputsOn[n]);
  static const WideTimerTexts kTexts{"void Timer3456_init()", "initialize Timer3~5", false, {"IE2", 0x02, 13},
                                     "Enable Timer3~6 interrupt"};
  EmitWideTimers(dev, lines, kTexts);
}

void EmitFadpcmPartTimer7(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  // Counting 16 bits, Timer7 takes timer 8's data register for the high byte.
  const TimerPairRegs regs{.lower = 7, .ecPin = "EC7", .lowerOutput = nullptr, .upperOutput = nullptr,
                           .joinedTimer = 0xBF, .joinedCapture = 0xFF, .inputSelect = 0,
                           .lowerIrq = {"IE2", 0x04, 14}, .lowerCaptureInt = 17};
  EmitLowerTimer(dev, JoinedTimerOf(timer[7]), regs, captureInputsOn[7]);
}

void EmitFadpcmPartTimer8(CDev_Parent& dev, const FadpcmPartTimer (&timer)[9], const bool (&captureInputsOn)[9]) {
  // Timer7 and Timer8 share one vector and its enable bit.
  EmitThreeChannelTimer8(dev, timer[8], captureInputsOn[8], {"IE2", 0x04, 14}, "Enable Timer7 interrupt");
}

void EmitThreeChannelTimer8(CDev_Parent& dev, const TimerChannel& t, bool captureInputOn, IrqEnable irq,
                            const char* irqText) {
  EmitThreeChannelTimer(dev, t, {.n = 8, .captureLabel = 8, .captureInt = 18}, captureInputOn, irq, irqText);
}

void EmitThreeChannelTimer(CDev_Parent& dev, const TimerChannel& t, const ThreeChannelTimerRegs& regs,
                           bool captureInputOn, IrqEnable irq, const char* irqText) {
  if (!t.use) return;
  const int n = regs.n;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  // The low four bits carry the clock select. A select of 3 gives 0x23, and a capture adds 0x40
  // for 0x63.
  const int c = (t.clockSelect & 0x0F) | 0x20;
  switch (t.function) {
    case 0:
      AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, c));
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
      break;
    case 1:
      AddCodeLine(Fmt("8bit capture, period = %lfmS", t.periodMs), h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, c | 0x40));
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
      // The warning does not stop the output; the capture lines are written all the same.
      if (!captureInputOn)
        AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", regs.captureLabel, regs.captureInt), false);
      break;
    case 2: {
      AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      const double duties[] = {t.dutyPercent, t.dutyPercentB, t.dutyPercentC};
      const int counts[] = {t.dutyCount, t.dutyCountB, t.dutyCountC};
      for (int k = 0; k < 3; ++k) AddCodeLine(Fmt("    PWM %c duty = %lf%%", 'A' + k, duties[k]), h, nullptr);
      AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, c));
      AddCodeLine("enable PWM", h, Fmt("T%dPCR1 = 0x80;", n));
      // The 10-bit count is split over two registers: 599 is 0x257, so the low register gets 0x57
      // and the high one 0x02. The duties below are split likewise.
      AddCodeLine("period Low", h, Fmt("T%dPPRL = 0x%02X;", n, t.count & 0xFF));
      AddCodeLine("period High", h, Fmt("T%dPPRH = 0x%02X;", n, (t.count >> 8) & 3));
      for (int k = 0; k < 3; ++k) {
        AddCodeLine("duty Low", h, Fmt("T%d%cDRL = 0x%02X;", n, 'A' + k, counts[k] & 0xFF));
        AddCodeLine("duty High", h, Fmt("T%d%cDRH = 0x%02X;", n, 'A' + k, (counts[k] >> 8) & 3));
      }
      // Outputs AA, AB, BA, BB, CA, CB from bit 5 down.
      int outputs = 0;
      // Only outputs that some pin carries are switched on. With PWM8AA and PWM8BB selected, k is
      // 0 and 3, giving 0x20 + 0x04 = 0x24.
      for (int k = 0; k < 6; ++k)
        if (dev.FindPinBySelectedFunction(Fmt("PWM%d%c%c", n, 'A' + k / 2, 'A' + k % 2)) != -1) outputs |= 0x20 >> k;
      AddCodeLine("enable PWM output", h, Fmt("T%dPCR2 = 0x%02X;", n, outputs));
      AddCodeLine("set PWM output polarity", h, Fmt("T%dPCR3 = 0x%02X;", n, t.polarityHigh ? 0x00 : 0x2A));
      for (const char ch : {'A', 'B', 'C'})
        AddCodeLine(Fmt("TODO: do yourself, PWM dalay %c%c & %c%c", ch, 'A', ch, 'B'), h, Fmt("T%dDLY%c = 0x00;", n, ch));
      break;
    }
    default:
      break;
  }
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x10;", n));
  if (t.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine(Fmt("set Timer%d INT. mask", n), h, nullptr);
    for (const char* note : {"7 : OVRMSK, Overflow INT.", "6 : BTMMSK, Bottom INT.", "5 : CMAMSK, Compare / PWM-A Match INT.",
                             "4 : CMBMSK, PWM-B Match INT.", "3 : CMCMSK, PWM-C Match INT."})
      AddCodeLine(Fmt("- T%dMSK.%s", n, note), h, nullptr);
    // 0xF8 sets the five bits 7 to 3 listed in the notes above it.
    AddCodeLine("TODO: do yourself, interrupt masking", h, Fmt("T%dMSK = 0xF8;", n));
    AddCodeLine(nullptr, h, nullptr);
    if (regs.blankBeforeEnable) AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, irq, irqText);
  }
}

void EmitFadpcmPartTimers(CDev_Parent& dev, const FadpcmPartTimerSet& timer, const bool (&captureInputsOn)[9]) {
  EmitFadpcmPartTimer012(dev, timer, captureInputsOn);
  EmitFadpcmPartTimer3456(dev, timer, captureInputsOn);
  EmitFadpcmPartTimer7(dev, timer, captureInputsOn);
  EmitFadpcmPartTimer8(dev, timer, captureInputsOn);
}

}  // namespace common
