/*
 * Carries a set of timers from project record to property grid to generated C code. Reading and
 * grid edits change the caller's timer settings; the fit then turns them into a prescaler, a count
 * and a duty count, which the emitter writes out as they are. The fit therefore has to run after a
 * read or an edit and before the values are shown or emitted. Trigger index 0 means the clock
 * throughout, and it decides whether the period or the TDR sets the count.
 */
#include "devices/blocks/timer/TriggerSourceTimers.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

int Size(std::span<const char* const> list) { return static_cast<int>(list.size()); }

}  // namespace

// A record is matched to its timer by the number in it, not by its place, so records may come in a
// different order and a later one for the same timer is applied over the earlier.
void ReadTriggerSourceTimers(std::span<TriggerSourceTimer> timers, const CDataReader* in,
                             const TriggerSourceTimerPart& part) {
  if (!in) return;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is scanned alone first, because it has to be checked before it may index the
    // span; a record for a timer this part lacks is skipped.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(timers.size())) return;
    TriggerSourceTimer& t = timers[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.triggerSource, t.mode, t.periodMs, t.tdr, t.highFirst, t.dutyPercent});
    t.triggerSource = ClampIndex(t.triggerSource, Size(part.triggers), 0);
    t.mode = ClampIndex(t.mode, 3, 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    // Keeps the low 16 bits rather than limiting the value: 0x12345 becomes 0x2345.
    t.tdr &= 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
  });
}

void WriteTriggerSourceTimers(std::span<const TriggerSourceTimer> timers, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    const TriggerSourceTimer& t = timers[n];
    // The field order has to match the scan in ReadTriggerSourceTimers, or saved projects load
    // with their values swapped.
    out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.triggerSource, t.mode,
                t.periodMs, t.tdr, t.highFirst, t.dutyPercent);
  }
}

void BuildTriggerSourceTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TriggerSourceTimer> timers,
                                  const TriggerSourceTimerPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    CGridProperty* sub = AddCollapsedSubGroup(g, Fmt("Timer%d", static_cast<int>(n)));
    const TriggerSourceTimer& t = timers[n];
    // The order of these three steps fixes each item's position in the sub-group, and
    // ShowTriggerSourceTimerGroup finds the items by position.
    AddTimerHeadItems(dev, sub, t);
    dev.AddComboProperty(sub, ClampIndex(t.triggerSource, Size(part.triggers), 0), part.triggers, "Trigger source",
                         "One of: clock and other inputs");
    AddTimerTailItems(dev, sub, t);
  }
}

// True means that the group names a timer, not that a setting changed. The trigger index is stored
// as the combo gives it; FitTriggerSourceTimer later checks it against the mode's list.
bool StoreTriggerSourceTimerEdit(std::span<TriggerSourceTimer> timers, const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  // Position 5 is the character after the five letters of "Timer", so "Timer2" selects timer 2.
  const int n = ChannelDigit(prop->GetParent()->GetName(), 5, static_cast<int>(timers.size()));
  if (n < 0) return false;
  TriggerSourceTimer& t = timers[static_cast<size_t>(n)];
  if (IsNamed(prop, "Trigger source")) t.triggerSource = CDev_Parent::GetComboIndex(prop);
  else StoreTimerCoreEdit(t, prop);
  return true;
}

void ShowTriggerSourceTimerGroup(CGridProperty* g, std::span<const TriggerSourceTimer> timers,
                                 const TriggerSourceTimerPart& part) {
  if (!g) return;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) {
    CGridProperty* sub = g->GetSubItem(i);
    const int n = ChannelDigit(sub->GetName(), 5, static_cast<int>(timers.size()));
    if (!sub->IsGroup() || n < 0) continue;
    const TriggerSourceTimer& t = timers[static_cast<size_t>(n)];
    // Items are taken by position: 3 is the trigger, 4 the period, 5 the frequency, 6 the TDR and
    // 8 the PWM duty; 7 is shown for a PWM only.
    CGridProperty* trigger = sub->GetSubItem(3);
    if (t.mode == 2) {
      // A PWM always runs on the clock; the stored trigger stays for the other modes. The full
      // list is shown, as a reopened project builds it.
      if (trigger) {
        ReplaceOptions(trigger, part.triggers, 0);
        trigger->Enable(false);
      }
      ShowItem(sub, 4, true);
      ShowItem(sub, 5, true);
      ShowItem(sub, 6, false);
      ShowItem(sub, 7, true);
      ShowItem(sub, 8, true);
    } else {
      if (trigger) {
        // A timer's triggers are the first entries of the full list, so an index means the same
        // trigger in both modes and the stored one can be selected without conversion.
        ReplaceOptions(trigger, part.triggers.first(t.mode == 1 ? part.triggers.size() : part.timerTriggers),
                       t.triggerSource);
        trigger->Enable(true);
      }
      // On the clock the user types a period or a frequency; with an external input there is no
      // known clock rate, so the TDR is offered instead.
      ShowItem(sub, 4, t.triggerSource == 0);
      ShowItem(sub, 5, t.triggerSource == 0);
      ShowItem(sub, 6, t.triggerSource != 0);
      ShowItem(sub, 7, false);
      ShowItem(sub, 8, false);
    }
    SetItemText(sub, 4, Fmt("%.6lf", t.periodMs));
    // Needs a period other than 0, which the floor applied in FitTriggerSourceTimer provides.
    SetItemText(sub, 5, Fmt("%.6lf", 1000 / t.periodMs));
    SetItemText(sub, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
    SetItemText(sub, 8, Fmt("%.6lf", t.dutyPercent));
  }
}

// With 5 timer triggers in a list of 8, trigger 6 falls back to 0 in timer mode but stays in
// capture mode. A PWM's trigger is left alone, so it is still there when the user changes the mode
// back.
void FitTriggerSourceTimer(TriggerSourceTimer& t, double fx, const TriggerSourceTimerPart& part) {
  // The trigger is brought into the mode's list before the search, so a capture input left
  // over from Capture mode never makes a timer count external pulses for one refresh.
  if (t.mode == 0 && (t.triggerSource < 0 || t.triggerSource >= part.timerTriggers)) t.triggerSource = 0;
  if (t.mode == 1 && (t.triggerSource < 0 || t.triggerSource >= Size(part.triggers))) t.triggerSource = 0;
  FloorTimerPeriod(t);
  // An external input has no period to search for, so the typed TDR becomes the count directly. A
  // PWM goes on to the clock search even when a trigger is stored.
  if (t.mode != 2 && t.triggerSource != 0) {
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  FitTimerOnClock(t, fx, CandidateOrder::ProductFirst);
}

// Each used timer gets its registers first; the interrupt enables and then the starts follow in
// loops of their own, so capture and PWM counters start after all the setup. Without a used timer
// no function is opened.
void EmitTriggerSourceTimers(CDev_Parent& dev, std::span<const TriggerSourceTimer> timers,
                             const TriggerSourceTimerPart& part, std::span<const IrqEnable> irqs, bool clearSaysStart) {
  bool any = false;
  for (const TriggerSourceTimer& t : timers) any = any || t.use;
  if (!any) return;
  const FuncHeader h("void Timer_init()");
  OpenInitFunction(h, "initialize Timer");

  // An input set directly beyond the mode's list is read as its last input here, without being
  // stored: emitters change no setting.
  auto input = [&](const TriggerSourceTimer& t, int inputs, int& cr1, const std::string& owner) {
    // With 4 inputs a stored trigger of 6 is read as 4, which takes inputCodes[3] and the pin
    // named by triggers[4]. The codes lack an entry for "Clock", hence the k - 1.
    const int k = ClampInt(t.triggerSource, 1, inputs);
    // The input code sits above bit 2: code 2 gives 0x10 | 0x04 = 0x14.
    cr1 = (part.inputCodes[static_cast<size_t>(k - 1)] << 3) | 0x04;
    dev.RequirePinFunction(part.triggers[static_cast<size_t>(k)], owner);
  };
  bool first = true;
  for (int n = 0; n < static_cast<int>(timers.size()); ++n) {
    const TriggerSourceTimer& t = timers[static_cast<size_t>(n)];
    if (!t.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    // Prescaler index 5 gives 0x14, so T<n>CR becomes 0x94 for a timer, 0x34 for a capture and
    // 0x54 for a PWM. With an external input the field stays 0.
    const int pre = (t.prescalerIndex & 7) << 2;
    int cr = 0, cr1 = 0;
    switch (t.mode) {
      case 1:
        AddCodeLine(Fmt("Set Capture%d", n), h, nullptr);
        cr = 0x20;
        if (t.triggerSource == 0) cr |= pre;
        else input(t, Size(part.triggers) - 1, cr1, Fmt("Capture%d", n));
        break;
      case 2:
        AddCodeLine(Fmt("Set PWM%d", n), h, nullptr);
        cr = 0x40 | pre;
        cr1 = t.highFirst ? 0x03 : 0x02;
        break;
      default:
        AddCodeLine(Fmt("Set Timer%d", n), h, nullptr);
        cr = 0x80;
        if (t.triggerSource == 0) cr |= pre;
        else input(t, part.timerTriggers - 1, cr1, Fmt("Timer%d", n));
        break;
    }
    AddCodeLine("set mode", h, Fmt("T%dCR = 0x%02X;", n, cr));
    AddCodeLine("set input / output", h, Fmt("T%dCR1 = 0x%02X;", n, cr1));
    if (t.mode == 2) {
      AddCodeLine("set period LOW", h, Fmt("PWM%dPRL = 0x%02X;", n, t.count & 0xFF));
      AddCodeLine("set period HIGH", h, Fmt("PWM%dPRH = 0x%02X;", n, (t.count >> 8) & 0xFF));
      AddCodeLine("set duty LOW", h, Fmt("PWM%dDRL = 0x%02X;", n, t.dutyCount & 0xFF));
      AddCodeLine("set dury HIGH", h, Fmt("PWM%dDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
    } else {
      AddCodeLine("set count LOW", h, Fmt("T%dDRL = 0x%02X;", n, t.count & 0xFF));
      AddCodeLine("set count HIGH", h, Fmt("T%dDRH = 0x%02X;", n, (t.count >> 8) & 0xFF));
    }
  }

  AddCodeLine(nullptr, h, nullptr);
  bool enabled = false;
  // Bounded by both spans, so a timer without an entry in irqs gets no enable line.
  for (int n = 0; n < static_cast<int>(timers.size()) && n < static_cast<int>(irqs.size()); ++n) {
    const TriggerSourceTimer& t = timers[static_cast<size_t>(n)];
    if (!t.use || !t.interrupt) continue;
    EmitIrqEnable(dev, h, irqs[static_cast<size_t>(n)], Fmt("Enable INT. (Timer/Capture/PWM%d)", n));
    enabled = true;
  }
  if (enabled) AddCodeLine(nullptr, h, nullptr);
  for (int n = 0; n < static_cast<int>(timers.size()); ++n) {
    if (!timers[static_cast<size_t>(n)].use) continue;
    // The flag changes only the wording of the comment; the statement is the same.
    AddCodeLine(Fmt(clearSaysStart ? "start %d" : "clear %d", n), h, Fmt("T%dCR |= 0x03;", n));
    AddCodeLine(Fmt("start %d", n), h, Fmt("T%dCR |= 0x80;", n));
  }
}

}  // namespace common
