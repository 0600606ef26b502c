/*
 * Loads, saves, edits and displays the timer channels, and hands them to the code emitters.
 * Records and grid edits set the requested values in TimerChannel, a period search elsewhere fills
 * in clockSelect, count and dutyCount, and TimerLinesOf and Timer0LinesOf copy the result into the
 * structs the emitters take. Those two must therefore be called after the search. Grid items are
 * found by name here, so sub-groups with different sets of items can share the code.
 */
#include "devices/blocks/timer/TimerChannels.h"

#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

void ReadTimerChannels(const CDataReader* in, std::span<TimerChannel> timers, bool threeDuties,
                       void (*madeSafe)(int n, TimerChannel& t)) {
  // The wrapper passed on is never empty, so a null madeSafe has to be tested inside it.
  ReadTimerChannelRecords(in, timers, threeDuties, [madeSafe](int n, TimerChannel& t) {
    if (madeSafe) madeSafe(n, t);
  });
}

void ReadTimerChannelRecords(const CDataReader* in, std::span<TimerChannel> timers, bool threeDuties,
                             const std::function<void(int n, TimerChannel& t)>& madeSafe) {
  if (!in) return;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    // A negative result means the record fits none of the given timers, and it is skipped.
    const int n = RecordChannel(rest, static_cast<int>(timers.size()));
    if (n < 0) return;
    int skip = 0;
    TimerChannel& t = timers[static_cast<size_t>(n)];
    // The flag must be the same as when the record was written, because it decides whether duties
    // B and C are part of the line.
    if (threeDuties)
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
                 {skip, t.use, t.interrupt, t.sixteenBit, t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh,
                  t.dutyPercent, t.dutyPercentB, t.dutyPercentC});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                 {skip, t.use, t.interrupt, t.sixteenBit, t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh,
                  t.dutyPercent});
    // Only the period is adjusted here, before the hook runs; limits on the function, the TDR or
    // the duties have to come from madeSafe.
    t.periodMs = StoredPeriodMs(t.periodMs);
    if (madeSafe) madeSafe(n, t);
  });
}

void WriteTimerChannels(CDataWriter* out, std::span<const TimerChannel> timers, bool threeDuties) {
  if (!out) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    const TimerChannel& t = timers[n];
    if (threeDuties)
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", static_cast<int>(n), t.use, t.interrupt, t.sixteenBit,
                  t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh, t.dutyPercent, t.dutyPercentB,
                  t.dutyPercentC);
    else
      out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.sixteenBit,
                  t.extInput, t.function, t.periodMs, t.tdr, t.polarityHigh, t.dutyPercent);
  }
}

void StoreTimerChannelEdit(TimerChannel& t, const CGridProperty* prop, int tdrMask, TypedNumber typed) {
  // The single-precision 1e-8 ms that stored projects carry.
  const double kTiny = static_cast<double>(1e-8f);
  // Worked out before the item is known; only the two-way choices below use it.
  const bool second = IsSecondChoice(prop);
  double v = 0;
  int x = 0;
  if (StoreUseOrInterrupt(prop, t.use, t.interrupt)) return;
  if (IsNamed(prop, "Function")) {
    // Any text other than "Capture" or "PWM" counts as a plain timer.
    t.function = EqualsNoCase(prop->GetValue(), "Capture") ? 1 : EqualsNoCase(prop->GetValue(), "PWM") ? 2 : 0;
    // A PWM runs on the clock, so the external input is dropped; going back to Timer does not
    // bring it back.
    if (t.function == 2) t.extInput = false;
  } else if (IsNamed(prop, "bit count")) {
    t.sixteenBit = second;
  } else if (IsNamed(prop, "input source")) {
    t.extInput = second;
  } else if (IsNamed(prop, "Period (ms)")) {
    // Text that does not read as a number leaves the period alone, while 0 or below becomes the
    // tiny value, which keeps later divisions by the period finite.
    if (ReadTypedDouble(prop, v, typed)) t.periodMs = v > 0 ? v : kTiny;
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    // The frequency is not stored itself: 500 Hz becomes a period of 2 ms, and 0 Hz or below a
    // very long one of about 1e11 ms.
    if (ReadTypedDouble(prop, v, typed)) t.periodMs = 1000 / (v > 0 ? v : kTiny);
  } else if (IsNamed(prop, "TDR (CDR)")) {
    // Bits beyond the mask are cut off, not clamped: 0x1FF under a mask of 0xFF becomes 0xFF, and
    // 0x100 becomes 0.
    if (ReadHexItem(prop, x)) t.tdr = x & tdrMask;
  } else if (IsNamed(prop, "PWM polarity")) {
    t.polarityHigh = second;
  } else if (IsNamed(prop, "PWM duty (%)") || IsNamed(prop, "PWM duty A (%)")) {
    // The plain duty and duty A are the same field; 120 is stored as 100.
    if (ReadTypedDouble(prop, v, typed)) t.dutyPercent = ClampReal(v, 0.0, 100.0);
  } else if (IsNamed(prop, "PWM duty B (%)")) {
    if (ReadTypedDouble(prop, v, typed)) t.dutyPercentB = ClampReal(v, 0.0, 100.0);
  } else if (IsNamed(prop, "PWM duty C (%)")) {
    if (ReadTypedDouble(prop, v, typed)) t.dutyPercentC = ClampReal(v, 0.0, 100.0);
  }
}

void AddTimerPeriodItems(CGridProperty* g, double periodMs) {
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", periodMs), "Specifies the timer or PWM period");
  // A period of 0 shows as 1 Hz to avoid the division.
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", periodMs == 0 ? 1.0 : 1000 / periodMs),
                  "Specifies the timer or PWM frequency");
}

void AddTimerDutyItem(CGridProperty* g, double percent, const char* name) {
  AddTextProperty(g, name, Fmt("%.6lf", percent), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// Items the sub-group lacks are passed over. `pwm` overrides `clocked`, and `wideTdr` selects four
// hex digits instead of two, so 0x1234 shows as 0x34 on a narrow timer.
void ShowTimerChannelItems(CGridProperty* g, const TimerChannel& t, bool pwm, bool clocked, bool wideTdr,
                           bool showInput) {
  if (!g) return;
  auto show = [g](const char* name, bool on) {
    if (CGridProperty* i = g->FindSubItem(name)) i->Show(on);
  };
  auto set = [g](const char* name, const std::string& v) {
    if (CGridProperty* i = g->FindSubItem(name)) i->SetValue(v);
  };
  if (CGridProperty* input = g->FindSubItem("input source")) {
    if (pwm) ShowOption(input, 0);
    else if (showInput) ShowOption(input, t.extInput ? 1 : 0);
    input->Enable(!pwm);
  }
  const bool counted = pwm || clocked;
  show("Period (ms)", counted);
  show("Frequency (Hz)", counted);
  show("TDR (CDR)", !counted);
  for (const char* name : {"PWM duty (%)", "PWM polarity", "One Shot/Repeat"}) show(name, pwm);
  set("Period (ms)", Fmt("%.6lf", t.periodMs));
  set("Frequency (Hz)", Fmt("%.6lf", 1000 / t.periodMs));
  set("TDR (CDR)", wideTdr ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
  set("PWM duty (%)", Fmt("%.6lf", t.dutyPercent));
}

// A plain copy; `repeat` and `captureReady` come from the caller because the channel does not
// supply them.
WideTimerLines TimerLinesOf(int n, const TimerChannel& t, bool repeat, bool captureReady) {
  WideTimerLines l;
  l.n = n;
  l.use = t.use;
  l.interrupt = t.interrupt;
  l.extInput = t.extInput;
  l.function = t.function;
  l.periodMs = t.periodMs;
  l.dutyPercent = t.dutyPercent;
  l.polarityHigh = t.polarityHigh;
  l.repeat = repeat;
  l.clockSelect = t.clockSelect;
  l.count = t.count;
  l.dutyCount = t.dutyCount;
  l.captureReady = captureReady;
  return l;
}

// The same values under other names: clockSelect becomes prescalerIndex and count becomes
// periodCount. The polarity and the TDR are not passed on; an external count is already in count
// after the fit.
EightBitTimer0 Timer0LinesOf(const TimerChannel& t, bool captureInterruptOn) {
  EightBitTimer0 v;
  v.use = t.use;
  v.interrupt = t.interrupt;
  v.external = t.extInput;
  v.function = t.function;
  v.prescalerIndex = t.clockSelect;
  v.periodMs = t.periodMs;
  v.periodCount = t.count;
  v.dutyCount = t.dutyCount;
  v.pwmDutyPercent = t.dutyPercent;
  v.captureInterruptOn = captureInterruptOn;
  return v;
}

}  // namespace common
