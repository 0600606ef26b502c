/*
 * Keeps peripheral settings of a remote-control microcontroller and generates the C code that
 * initialises its registers. Settings travel as text records, are shown as property grid groups,
 * and return through Store functions that report whether an edit belonged to their group. The Fit
 * functions replace requested periods and duties with values the registers can hold, so they run
 * before the Show and Emit functions that read the results. Build and Show functions are coupled
 * by item position: the order in which items are added to a group decides which index updates them
 * later.
 */
#include "devices/families/RemotePartBlocks.h"

#include <cmath>
#include <string>
#include <vector>

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common::remote_part {

namespace {

const char* const kTrigger[] = {"Level", "Edge"};
const char* const kKeyLevel[] = {"Low", "High"};
// The position in this list is the value that ends up in the low three bits of RMR, so entries
// cannot be reordered freely.
const char* const kCounterInput[] = {"fx/1", "fx/2", "fx/3", "fx/4", "fx/8", "fx/16", "fx/64", "Carrier"};
const char* const kFunction2[] = {"Timer", "Capture"};
// The code elsewhere compares the stored index directly: 0 is timer, 1 is capture, 2 is PWM.
// kFunction2 shares the first two positions.
const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kBitCount[] = {"8bit", "16bit"};
const char* const kInputExternal[] = {"Clock", "External"};
const char* const kInputTimer0[] = {"Clock", "Timer0 input"};
// Index 1 (external pin) and index 2 (carrier) are tested by number in the Timer2 and Timer3 fits
// and emitters.
const char* const kInputWide[] = {"Clock", "External", "Carrier"};
const char* const kPolarity[] = {"Low first", "High first"};

const char* const kPeriodHelp = "Specifies the timer period";
const char* const kPwmPeriodHelp = "Specifies the timer or PWM period";
const char* const kFrequencyHelp = "Specifies the timer or PWM frequency";
const char* const kTdrHelp = "Specifies the TDR (CDR) register value";
const char* const kDutyHelp = "Specifies the PWM duty. 20 means -> 20 vs 80";

// Tolerates a null property and a top-level property without a parent; both count as not belonging
// to the group.
bool ParentIs(const CGridProperty* prop, const char* name) {
  return prop && prop->GetParent() && EqualsNoCase(prop->GetParent()->GetName(), name);
}

// The index equals the pin's bit in the port's BPC mask, so a set bit selects the pull-up input.
const char* const kBpc[] = {"Keep prev. status", "Input & Pullup-R"};

// Port x 8 + bit of a port pin name "Pxy" (hex digits): ((v >> 1) & 0x78) | (v & 7).
int PinCodeOf(std::string_view name) {
  // The last two characters are read as hex digits, so the name needs at least a letter in front
  // of them. -1 marks a name that cannot be a port pin.
  if (name.size() < 3) return -1;
  int v = 0;
  if (ScanRecord(name.substr(name.size() - 2), "%x", {v}) != 1) return -1;
  // For "P17" v is 0x17: shifting right by one gives 0x0B, masking leaves 0x08 (port 1 times 8),
  // and the low three bits add 7, giving 15.
  return ((v >> 1) & 0x78) | (v & 7);
}

// The pin number of a pin group "#12  : P11/KS1".
int PinOfGroup(const std::string& name) {
  int pin = 0;
  // Skips the "#" and scans at most three characters, so "#12  : P11/KS1" yields 12 and the port
  // name after the colon is not touched.
  if (name.size() < 2 || ScanRecord(std::string_view(name).substr(1, 3), "%d", {pin}) != 1) return -1;
  return pin;
}

void SetBit(int& mask, int bit, bool on) {
  if (on) mask |= 1 << bit;
  else mask &= ~(1 << bit);
}

// The rules pick one of two ways to parse a typed number. Callers keep the old setting when this
// returns false, so an unreadable entry changes nothing.
bool ReadReal(const CGridProperty* prop, const EditRules& rules, double& out) {
  return rules.leadingNumber ? ParseLeadingDouble(prop->GetValue(), out) : ReadItemDouble(prop, out);
}

// A typed period (or frequency) of 0 or below stands for the shortest period there is.
bool ReadPeriod(const CGridProperty* prop, const EditRules& rules, double& periodMs) {
  double v = 0;
  if (!ReadReal(prop, rules, v)) return false;
  periodMs = v <= 0 ? rules.periodFloor : v;
  return true;
}

bool ReadFrequency(const CGridProperty* prop, const EditRules& rules, double& periodMs) {
  double v = 0;
  if (!ReadReal(prop, rules, v)) return false;
  // Only the period is stored, so a frequency in Hz becomes milliseconds here: 50 Hz is kept as 20
  // ms.
  periodMs = 1000 / (v <= 0 ? rules.periodFloor : v);
  return true;
}

}  // namespace

// ---- Records, groups and searches -----------------------------------------------------------

void WriteTimerRecords(CDataWriter* out, const TimerSettings* timers) {
  for (int n = 0; n < 4; ++n) {
    const TimerSettings& t = timers[n];
    // Only the user's choices are written. Prescaler, count and duty count are left out because
    // FitTimers derives them again from the period, TDR and duty. The field order is the file
    // format.
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.sixteenBit, t.inputSource,
                t.function, t.period, t.tdr, t.pwmPolarity, t.pwmDuty);
  }
}

void ReadKeyRecord(const CDataReader* in, KeySettings& key) {
  if (auto rest = in->FindFirst("KEY")) {
    ScanRecord(*rest, "%d %d %d", {key.interrupt, key.edgeTrigger, key.highLevels});
    // Bit n belongs to KSn and there are sixteen keys, so higher bits from a damaged record are
    // dropped.
    key.highLevels &= 0xFFFF;
  }
}

void WriteKeyRecord(CDataWriter* out, const KeySettings& key) {
  out->Printf("KEY %d %d %d\n", key.interrupt, key.edgeTrigger, key.highLevels);
}

void ReadRemRecord(const CDataReader* in, RemSettings& rem) {
  // Three letters, so a REMout line written before any REM line is met first; its rest does not
  // scan and changes nothing.
  if (auto rest = in->FindFirst("REM")) {
    // The carrier frequency is stored in Hz; the grid converts to and from kHz.
    ScanRecord(*rest, "%d %d %d %lf %lf",
               {rem.use, rem.interrupt, rem.dataCounterInput, rem.carrierFreq, rem.carrierDuty});
    // The value later indexes a list of eight counter input names, so it is brought into range as
    // soon as it is read.
    rem.dataCounterInput = ClampIndex(rem.dataCounterInput, 8, 0);
    rem.carrierDuty = ClampReal(rem.carrierDuty, 0.0, 100.0);
  }
}

void WriteRemRecord(CDataWriter* out, const RemSettings& rem) {
  out->Printf("REM %d %d %d %lf %lf\n", rem.use, rem.interrupt, rem.dataCounterInput, rem.carrierFreq,
              rem.carrierDuty);
}

// Without a WT record the settings keep the values they had before the call.
void ReadWtRecord(const CDataReader* in, WtSettings& wt) {
  if (auto rest = in->FindFirst("WT")) ScanRecord(*rest, "%d %d %lf %lf", {wt.use, wt.interrupt, wt.period, wt.irPeriod});
}

void WriteWtRecord(CDataWriter* out, const WtSettings& wt) {
  out->Printf("WT %d %d %lf %lf\n", wt.use, wt.interrupt, wt.period, wt.irPeriod);
}

// ShowOneTimer later addresses these items by position. Timer0 has an extra "bit count" item at 3,
// which moves its period, frequency and TDR to 5, 6 and 7, while the other timers have them at 4,
// 5 and 6. Adding or moving an item here means changing the indexes there.
void BuildTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const TimerSettings* timers) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  for (int n = 0; n < 4; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    const TimerSettings& t = timers[n];
    // Timer1 and Timer3 are the two channels that can run as PWM; they get the third function
    // choice and the polarity and duty items at positions 7 and 8.
    const bool pwm = n == 1 || n == 3;
    dev.AddUseProperty(s, t.use);
    dev.AddEnableProperty("Interrupt", s, t.interrupt);
    if (pwm) dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
    else
      dev.AddComboProperty(s, ClampIndex(t.function, 2, 0), kFunction2, "Function",
                           n == 0 ? "One of: Timer or Capture" : "One of: Timer, Capture");
    if (n == 0) {
      dev.AddComboProperty(s, t.sixteenBit ? 1 : 0, kBitCount, "bit count", "One of:8bit or 16bit");
      dev.AddComboProperty(s, t.inputSource != 0 ? 1 : 0, kInputExternal, "input source",
                           "One of: clock or external input");
    } else if (n == 1) {
      dev.AddComboProperty(s, t.inputSource != 0 ? 1 : 0, kInputTimer0, "input source", "One of: clock or Timer0 input");
    } else {
      dev.AddComboProperty(s, ClampIndex(t.inputSource, 3, 0), kInputWide, "input source",
                           "One of: clock or external input");
    }
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.period), pwm ? kPwmPeriodHelp : kPeriodHelp);
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.period)), kFrequencyHelp);
    // The TDR is shown with four hex digits where the register is 16 bits wide: Timer2, Timer3,
    // and Timer0 in 16-bit mode. Otherwise two digits are shown.
    const bool wide = n >= 2 || (n == 0 && t.sixteenBit);
    AddTextProperty(s, "TDR (CDR)", wide ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF), kTdrHelp);
    if (pwm) {
      dev.AddComboProperty(s, t.pwmPolarity ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
      AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), kDutyHelp);
    }
  }
}

// The two general items come first, so KSn sits at position n + 2. ShowKeyScanGroup relies on that
// offset.
void BuildKeyScanGroup(CDev_Parent& dev, CPropertyGrid* grid, const KeySettings& key) {
  CGridProperty* g = AddCollapsedGroup(grid, "Key scan");
  if (!g) return;
  dev.AddEnableProperty("Interrupt", g, key.interrupt);
  dev.AddComboProperty(g, key.edgeTrigger ? 1 : 0, kTrigger, "Trigger condition", "One of: level or edge");
  for (int n = 0; n < 16; ++n)
    dev.AddComboProperty(g, (key.highLevels >> n) & 1, kKeyLevel, Fmt("KS%d trigger", n), "One of: Low or High");
}

void BuildRemoconGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemSettings& rem) {
  BuildRemoconGroup(dev, grid, rem, kCounterInput);
}

void BuildRemoconGroup(CDev_Parent& dev, CPropertyGrid* grid, const RemSettings& rem,
                       std::span<const char* const> counterInputs) {
  CGridProperty* g = AddCollapsedGroup(grid, "REMOCON");
  if (!g) return;
  dev.AddUseProperty(g, rem.use);
  dev.AddEnableProperty("Interrupt", g, rem.interrupt);
  // The setting is in Hz and the item in kHz, so 38000 appears as 38.000000. StoreRemoconEdit
  // multiplies by 1000 on the way back.
  AddTextProperty(g, "Carrier (kHz)", Fmt("%.6lf", rem.carrierFreq / 1000), "Specifies Carrier frequency");
  AddTextProperty(g, "Carrier H duty (%)", Fmt("%.6lf", rem.carrierDuty), "Specifies the Carrier High duty");
  dev.AddComboProperty(g, ClampIndex(rem.dataCounterInput, 8, 0), counterInputs, "Data counter input",
                       "One of: clock inputs");
}

// Positions 2 and 3 hold the watch timer period and frequency, 4 and 5 those of the IR capture.
// ShowWtGroup shows one pair and hides the other.
void BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, const WtSettings& wt) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  dev.AddUseProperty(g, wt.use);
  dev.AddEnableProperty("Interrupt", g, wt.interrupt);
  AddTextProperty(g, "WT Period (ms)", Fmt("%.6lf", wt.period), "Specifies the watch timer period");
  AddTextProperty(g, "WT Frequency (Hz)", Fmt("%.6lf", FrequencyOf(wt.period)), "Specifies the watch timer frequency");
  AddTextProperty(g, "IR Period (ms)", Fmt("%.6lf", wt.irPeriod), "Specifies the IR capture period");
  AddTextProperty(g, "IR Frequency (Hz)", Fmt("%.6lf", FrequencyOf(wt.irPeriod)), "Specifies the IR capture frequency");
}

// Returns true when the edit belongs to one of the timer groups, even if the typed value could not
// be read or no item matched. False means that the caller should offer the edit to another group.
bool StoreTimerEdit(TimerSettings* timers, const CGridProperty* prop, const EditRules& rules) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  // The channel digit is the character at position 5, so "Timer2" gives 2. A digit outside 0 to 3
  // is rejected before it can index the timers array.
  const int n = ChannelDigit(group, 5, 4);
  if (!StartsWithNoCase(group, "Timer") || n < 0) return false;
  TimerSettings& t = timers[n];
  // Taken for text items as well, where the result is not used.
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  double v = 0;
  int x = 0;
  if (StoreUseOrInterrupt(prop, t.use, t.interrupt)) return true;
  if (IsNamed(prop, "bit count")) {
    t.sixteenBit = second;
  } else if (IsNamed(prop, "PWM polarity")) {
    t.pwmPolarity = second;
  } else if (IsNamed(prop, "Function")) {
    t.function = index;
    // PWM counts the clock, so choosing it drops an earlier external or Timer0 input. FitTimers
    // enforces the same rule for settings that did not come through an edit.
    if (index == 2) t.inputSource = 0;
  } else if (IsNamed(prop, "input source")) {
    t.inputSource = index;
  } else if (IsNamed(prop, "Period (ms)")) {
    ReadPeriod(prop, rules, t.period);
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    // Period and frequency items write the same field; whichever was edited last decides, and the
    // other is recalculated for display.
    ReadFrequency(prop, rules, t.period);
  } else if (IsNamed(prop, "TDR (CDR)")) {
    // The register (pair) holds its bits; a longer typed value would reach the next register.
    if (ReadHexItem(prop, x)) t.tdr = x & (n == 1 ? rules.timer1TdrMask : 0xFFFF);
  } else if (IsNamed(prop, "PWM duty (%)")) {
    // The duty is a percentage, so an entry of 130 is stored as 100.
    if (ReadReal(prop, rules, v)) t.pwmDuty = ClampReal(v, 0.0, 100.0);
  }
  return true;
}

bool StoreRemoconEdit(RemSettings& rem, const CGridProperty* prop, const EditRules& rules) {
  if (!ParentIs(prop, "REMOCON")) return false;
  double v = 0;
  // The number is parsed inside the condition. If that fails, the chain moves on to names that do
  // not match, the old value stays, and the edit still counts as handled.
  if (IsNamed(prop, "Use or not")) rem.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) rem.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Carrier (kHz)") && ReadReal(prop, rules, v)) rem.carrierFreq = v * 1000;
  else if (IsNamed(prop, "Carrier H duty (%)") && ReadReal(prop, rules, v)) rem.carrierDuty = ClampReal(v, 0.0, 100.0);
  else if (IsNamed(prop, "Data counter input")) rem.dataCounterInput = CDev_Parent::GetComboIndex(prop);
  return true;
}

bool StoreWtEdit(WtSettings& wt, const CGridProperty* prop, const EditRules& rules) {
  if (!ParentIs(prop, "Watch timer")) return false;
  // The two periods and two frequencies end in only two fields, wt.period and wt.irPeriod, both in
  // milliseconds.
  if (IsNamed(prop, "Use or not")) wt.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) wt.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "WT Period (ms)")) ReadPeriod(prop, rules, wt.period);
  else if (IsNamed(prop, "IR Period (ms)")) ReadPeriod(prop, rules, wt.irPeriod);
  else if (IsNamed(prop, "WT Frequency (Hz)")) ReadFrequency(prop, rules, wt.period);
  else if (IsNamed(prop, "IR Frequency (Hz)")) ReadFrequency(prop, rules, wt.irPeriod);
  return true;
}

bool StoreKeyScanEdit(KeySettings& key, const CGridProperty* prop) {
  if (!ParentIs(prop, "Key scan")) return false;
  const bool second = IsSecondChoice(prop);
  const std::string& name = prop->GetName();
  if (IsNamed(prop, "Interrupt")) {
    key.interrupt = second;
  } else if (IsNamed(prop, "Trigger condition")) {
    key.edgeTrigger = second;
  } else if (StartsWithNoCase(name, "KS") && name.size() > 2) {
    int n = -1;
    // Two characters after "KS" are enough for 0 to 15: "KS12 trigger" scans "12", and "KS3
    // trigger" scans "3 " and gives 3. The range check keeps the shift within the sixteen key
    // bits.
    if (ScanRecord(std::string_view(name).substr(2, 2), "%d", {n}) == 1 && n >= 0 && n <= 15) {
      if (second) key.highLevels |= 1 << n;
      else key.highLevels &= ~(1 << n);
    }
  }
  return true;
}

// Overwrites the requested frequency and duty with the ones the counters can produce, so the grid
// and the generated comments show real values. A later fit starts from these adjusted numbers.
void FitCarrierInto(double fx, RemSettings& rem) {
  CarrierFit r = FitCarrier(fx, rem.carrierFreq, rem.carrierDuty);
  rem.carrierDivider = r.divider;
  rem.carrierFreq = r.frequency;
  rem.carrierHighCount = r.highCount;
  rem.carrierLowCount = r.lowCount;
  rem.carrierDuty = r.dutyPercent;
}

// Fits the channels in ascending order because Timer1 may count Timer0's clock: FitPwmTimer1 reads
// the prescaler that the Timer0 pass has just stored. The timers array must hold four entries.
void FitTimers(double fx, TimerSettings* timers) {
  for (int n = 0; n < 4; ++n) {
    TimerSettings& t = timers[n];
    // A period of zero or below cannot be searched for and would break the 1000 / period displays,
    // so it is raised to the floor first.
    if (t.period <= 0) t.period = kRefreshPeriodFloor;
    switch (n) {
      case 0: FitJoinableTimer0(fx, t); break;
      case 1: FitPwmTimer1(fx, t, timers[0]); break;
      case 2: FitCarrierInputTimer2(fx, t); break;
      default: FitCarrierInputTimer3(fx, t); break;
    }
    // PWM runs from the clock only.
    if ((n == 1 || n == 3) && t.function == 2) t.inputSource = 0;
  }
  // A 16-bit Timer0 takes Timer1's registers as its high half.
  if (timers[0].use && timers[0].sixteenBit) timers[1].use = false;
}

namespace {

// Updates one timer's items by the positions that BuildTimerGroup gave them. It divides by the
// period, so FitTimers has to run first to make the period positive.
void ShowOneTimer(CGridProperty* g, int n, const TimerSettings* timers, bool lockTimer1Input) {
  const TimerSettings& t = timers[n];
  const std::string period = Fmt("%.6lf", t.period);
  const std::string frequency = Fmt("%.6lf", 1000 / t.period);
  // In 16-bit mode Timer0 occupies Timer1's registers, so Timer1 cannot be configured separately.
  const bool locked = n == 1 && timers[0].use && timers[0].sixteenBit;
  if (n == 1) {
    if (locked) SetItemText(g, 0, "Not use");
    // Runs in both directions, so leaving 16-bit mode unlocks the items again. It must come before
    // the input source item is handled below, or it would undo that item's own state.
    for (int k = 0; k < g->GetSubItemsCount(); ++k) EnableItem(g, k, !locked);
  }
  if (n == 0) {
    // Counting the clock gives a known period, so period and frequency are shown; with an external
    // input only the register value means something, and the TDR item takes their place.
    const bool clock = t.inputSource == 0;
    ShowItem(g, 5, clock);
    ShowItem(g, 6, clock);
    ShowItem(g, 7, !clock);
    SetItemText(g, 5, period);
    SetItemText(g, 6, frequency);
    SetItemText(g, 7, t.sixteenBit ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF));
    return;
  }
  if (n == 1 || n == 3) {
    const bool pwm = t.function == 2;
    if (pwm) SetItemText(g, 3, "Clock");
    // The input source is fixed to the clock in PWM mode. When Timer1 is taken by a 16-bit Timer0,
    // the caller's flag decides whether this item stays locked along with the others.
    EnableItem(g, 3, !pwm && !(locked && lockTimer1Input));
    ShowItem(g, 7, pwm);
    ShowItem(g, 8, pwm);
    SetItemText(g, 8, Fmt("%.6lf", t.pwmDuty));
  }
  // Timer1 fed by Timer0 still has a computable period as long as Timer0 itself runs from the
  // clock. This matches the cases in which FitPwmTimer1 searches for a period.
  const bool clock = t.inputSource == 0 || (n == 1 && timers[0].inputSource == 0);
  ShowItem(g, 4, clock);
  ShowItem(g, 5, clock);
  ShowItem(g, 6, !clock);
  SetItemText(g, 4, period);
  SetItemText(g, 5, frequency);
  SetItemText(g, 6, n == 1 ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
}

}  // namespace

// Does nothing without a grid or before the group has been built. Subgroups are matched by the
// digit in their name, not by their position.
void ShowTimerGroup(CPropertyGrid* grid, const TimerSettings* timers, bool lockTimer1Input) {
  CGridProperty* g = grid ? grid->FindProperty("Timer/Capture/PWM") : nullptr;
  if (!g) return;
  for (int i = 0; i < g->GetSubItemsCount(); ++i) {
    CGridProperty* s = g->GetSubItem(i);
    const int n = ChannelDigit(s->GetName(), 5, 4);
    if (n >= 0) ShowOneTimer(s, n, timers, lockTimer1Input);
  }
}

void ShowKeyScanGroup(const CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = grid ? grid->FindProperty("Key scan") : nullptr;
  if (!g) return;
  // A key's trigger item is visible only while some pin has that KS function selected. KS5, for
  // example, is item 7.
  for (int n = 0; n < 16; ++n) ShowItem(g, n + 2, dev.FindPinBySelectedFunction(Fmt("KS%d", n)) > 0);
}

void ShowRemoconGroup(CPropertyGrid* grid, const RemSettings& rem) {
  CGridProperty* g = grid ? grid->FindProperty("REMOCON") : nullptr;
  if (!g) return;
  // Writes back the fitted values, so after FitCarrierInto the user sees the frequency and duty
  // that will really be produced.
  SetItemText(g, 2, Fmt("%.6lf", rem.carrierFreq / 1000));
  SetItemText(g, 3, Fmt("%.6lf", rem.carrierDuty));
}

void ShowWtGroup(CPropertyGrid* grid, const WtSettings& wt, bool irCaptureUsed) {
  CGridProperty* g = grid ? grid->FindProperty("Watch timer") : nullptr;
  if (!g) return;
  SetItemText(g, 2, Fmt("%.6lf", wt.period));
  SetItemText(g, 3, Fmt("%.6lf", 1000 / wt.period));
  SetItemText(g, 4, Fmt("%.6lf", wt.irPeriod));
  SetItemText(g, 5, Fmt("%.6lf", 1000 / wt.irPeriod));
  // The comparison picks one pair: with IR capture in use items 4 and 5 are visible and 2 and 3
  // hidden, otherwise the reverse.
  for (int k = 2; k <= 5; ++k) ShowItem(g, k, (k >= 4) == irCaptureUsed);
}

// ---- Searches and emitters -------------------------------------------------------------------

CarrierFit FitCarrier(double fx, double carrierHz, double dutyPercent) {
  // Works on the period in seconds. An 8-bit count times a divider of 1 to 4 spans 1 to 1020
  // clocks, so the target is limited to that range before the search.
  double p = ClampReal(1 / carrierHz, 1 / fx, 1020 / fx);
  NearestFit fit;
  fit.bestError = p;
  CarrierFit best;
  best.divider = 3;
  // Tries each divider code with each count. At 12 MHz a wish of 38 kHz is 315.79 clocks; the
  // closest product is 316, which gives 37974.68 Hz.
  for (int d = 3; d >= 0; --d)
    for (int c = 1; c <= 255; ++c)
      if (fit.Offer(std::fabs(p - static_cast<double>(c * (d + 1)) / fx))) {
        best.divider = d;
        best.count = c;
      }
  const int c = best.count;
  best.frequency = fx / (c * (best.divider + 1));
  double r = dutyPercent / 100;
  if (r > 1) r = 1;
  // With a single count there is nothing to divide: high is 1, low is 0 and the duty becomes 100
  // percent.
  int h = 1;
  if (c > 1) {
    NearestFit duty;
    duty.bestError = r;
    // Stops at c - 1 so that both the high and the low part keep at least one count. With 79
    // counts and a wish of 33 percent, 26 is nearest, leaving 53 low and a real duty of about
    // 32.91 percent.
    for (int k = 1; k <= c - 1; ++k)
      if (duty.Offer(std::fabs(r - static_cast<double>(k) / c))) h = k;
  }
  best.highCount = h;
  best.lowCount = c - h;
  best.dutyPercent = 100.0 * h / c;
  return best;
}

namespace {

void StoreClockFit(TimerSettings& t, const common::ClockFit& r) {
  t.prescaler = r.index;
  // The register value is one less than the number of counts, because zero also counts; 256 counts
  // are stored as 255 and fit a byte.
  t.count = r.counts - 1;
  t.period = r.periodMs;
}

// No search re-derives the period of a timer counting an external input: keep it as the
// working data file holds it, so a reopened project computes and shows the same.
void KeepUnsearchedPeriod(TimerSettings& t) { t.period = AsSaved(t.period); }

void StoreDuty(TimerSettings& t) {
  // Needs the count from StoreClockFit, so it must follow it. Adding one restores the number of
  // counts in the period, and the duty becomes the nearest one that those counts allow.
  common::DutyFit d = common::FitDuty(t.count + 1, t.pwmDuty);
  t.dutyCount = d.dutyCount;
  t.pwmDuty = d.dutyPercent;
}

}  // namespace

void FitJoinableTimer0(double fx, TimerSettings& t) {
  if (t.inputSource != 0) {
    // Code 7 sets the three clock select bits, the same 0x1C that EmitJoinableTimer0 writes for
    // the external input. The typed TDR becomes the count unchanged, without the minus one used
    // for fitted periods.
    t.prescaler = 7;
    t.count = t.tdr;
    KeepUnsearchedPeriod(t);
    return;
  }
  // Joined with Timer1 the counter is 16 bits wide, otherwise 8, which limits how long a period
  // the search can reach.
  const int maxCount = t.sixteenBit ? 65536 : 256;
  StoreClockFit(t, common::FitClock(fx, t.period, kTimer0Prescalers, false, 4, maxCount));
}

// Covers four cases: 10-bit PWM, Timer0 clock with a known tick, Timer0 clock with an unknown
// tick, and the timer's own clock. Timer0 must already be fitted.
void FitPwmTimer1(double fx, TimerSettings& t, const TimerSettings& timer0) {
  if (t.function == 2) {
    // PWM has ten bits for the period, hence 1024 counts instead of the 256 used for timer and
    // capture.
    StoreClockFit(t, common::FitClock(fx, t.period, kTimer1Prescalers, true, 4, 1024));
    StoreDuty(t);
  } else if (t.inputSource != 0) {
    // Prescaler code 3 selects Timer0's clock, which EmitPwmTimer1 also writes for this input.
    t.prescaler = 3;
    // If Timer0 counts external pulses, the length of a tick is unknown, so the TDR is used as
    // typed.
    if (timer0.inputSource != 0) {
      t.count = t.tdr;
      KeepUnsearchedPeriod(t);
      return;
    }
    // Timer0's divider is the single candidate, so just the count is searched. The result is
    // stored by hand because StoreClockFit would replace the prescaler code 3 with the index into
    // this one-entry table.
    const int tick[] = {kTimer0Prescalers[ClampIndex(timer0.prescaler, 7, 0)]};
    common::ClockFit r = common::FitClock(fx, t.period, tick, false, 4, 256);
    t.count = r.counts - 1;
    t.period = r.periodMs;
  } else {
    StoreClockFit(t, common::FitClock(fx, t.period, kTimer1Prescalers, false, 4, 256));
  }
}

void FitCarrierInputTimer2(double fx, TimerSettings& t) {
  if (t.inputSource == 1 || t.inputSource == 2) {
    // An external input uses code 0 together with bit 7, which the emitter adds, while the carrier
    // uses code 7 alone. T2CR therefore starts from 0x82 for external and 0x1E for carrier.
    t.prescaler = t.inputSource == 1 ? 0 : 7;
    t.count = t.tdr;
    KeepUnsearchedPeriod(t);
    return;
  }
  StoreClockFit(t, common::FitClock(fx, t.period, kWideTimerPrescalers, false, 4, 65536));
}

void FitCarrierInputTimer3(double fx, TimerSettings& t) {
  // Outside PWM mode Timer3 follows the same input and period rules as Timer2, so that fit is
  // reused.
  if (t.function != 2) {
    FitCarrierInputTimer2(fx, t);
    return;
  }
  StoreClockFit(t, common::FitClock(fx, t.period, kWideTimerPrescalers, true, 4, 65536));
  StoreDuty(t);
}

void FitWatchPeriods(double fx, WtSettings& wt) {
  // The limits match the registers filled by EmitWtOrIrCapture: 2097152 is 2 to the 21st, split
  // into 7, 6 and 8 bits, and the 16384 for IR capture is 14 bits, split into 6 and 8. Both
  // periods are fitted whichever mode is in use.
  common::ClockFit w = common::FitClock(fx, wt.period, kWtPrescalers, false, 4, 2097152);
  wt.wtPrescaler = w.index;
  wt.wtCount = w.counts - 1;
  wt.period = w.periodMs;
  common::ClockFit ir = common::FitClock(fx, wt.irPeriod, kIrPrescalers, false, 4, 16384);
  wt.irPrescaler = ir.index;
  wt.irCount = ir.counts - 1;
  wt.irPeriod = ir.periodMs;
}

// Turns a vector number into its interrupt enable position, so callers need to know just the
// vector.
void EmitEnable(CDev_Parent& dev, FuncHeader h, int vector, const char* comment) {
  EmitIrqEnable(dev, h, IeOfVector(vector), comment);
}

void EmitRemocon(CDev_Parent& dev, const RemSettings& rem, int vector, const char* relativeSfrs) {
  EmitRemocon(dev, rem, vector, relativeSfrs, kCounterInput);
}

// Writes nothing when the carrier block is not used. The counter input names are indexed with a
// value from 0 to 7, so the span must hold at least eight entries.
void EmitRemocon(CDev_Parent& dev, const RemSettings& rem, int vector, const char* relativeSfrs,
                 std::span<const char* const> counterInputs) {
  if (!rem.use) return;
  const FuncHeader h("void Remocon_init()");
  OpenInitFunction(h, "initialize Remocon");
  const int input = rem.dataCounterInput & 7;
  AddCodeLine(Fmt("Carrier freq. = %.6lfkHz", rem.carrierFreq / 1000), h, nullptr);
  AddCodeLine(Fmt("Carrier High duty =  %.6lf%%", rem.carrierDuty), h, nullptr);
  AddCodeLine(Fmt("RDC input clock = %s", counterInputs[static_cast<size_t>(input)]), h, nullptr);
  AddCodeLine("carrier High count", h, Fmt("CFRH = 0x%02X;", rem.carrierHighCount & 0xFF));
  AddCodeLine("carrier Low count", h, Fmt("CFRL = 0x%02X;", rem.carrierLowCount & 0xFF));
  // The divider code goes to bits 4 and 5, the counter input to bits 0 to 2. Divider code 3 with
  // input 2 gives 0x32. Bits 3 and 6, which start the two counters, stay clear.
  AddCodeLine("clock selection", h, Fmt("RMR = 0x%02X;", ((rem.carrierDivider & 3) << 4) | input));
  // This line and the next are written as commented-out statements, so the generated program
  // contains the start bits but leaves it to its user to activate them.
  AddCodeLine("enable RDC counter", h, "//RMR |= 0x08;");
  AddCodeLine("enable carrier counter", h, "//RMR |= 0x40;");
  if (rem.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    EmitEnable(dev, h, vector, "Enable Remocon interrupt");
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Relative SFRs", h, nullptr);
  AddCodeLine(relativeSfrs, h, nullptr);
}

namespace {

// Pin numbers start at 1, so a result of zero or below means that no pin has this function
// selected.
bool PinSelected(const CDev_Parent& dev, const char* name) { return dev.FindPinBySelectedFunction(name) > 0; }

// "<bits>bit <kind>, use external input EC<n>", ", use Carrier" or ", period = <ms>mS".
std::string WideTimerTitle(const char* kind, int n, const TimerSettings& t) {
  // With an external or carrier input the length of a count is not known here, so the title names
  // the input instead of a period.
  if (t.inputSource == 1) return Fmt("16bit %s, use external input EC%d", kind, n);
  if (t.inputSource == 2) return Fmt("16bit %s, use Carrier", kind);
  return Fmt("16bit %s, period = %lfmS", kind, t.period);
}

void EmitTimerTail(CDev_Parent& dev, FuncHeader h, int n, const TimerSettings& t, int vector) {
  // The control values written before this leave bit 0 clear; setting it comes after the data
  // registers are loaded, and the interrupt is enabled last.
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) EmitEnable(dev, h, vector, Fmt("Enable Timer%d interrupt", n).c_str());
}

}  // namespace

// Expects settings that have been through FitTimers: the emitters use the fitted counts and rely
// on Timer1 being switched off when a 16-bit Timer0 occupies its registers.
void EmitTimers(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  EmitJoinableTimer0(dev, timers, c);
  EmitPwmTimer1(dev, timers, c);
  EmitCarrierInputTimer2(dev, timers, c);
  EmitCarrierInputTimer3(dev, timers, c);
}

void EmitJoinableTimer0(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  const bool external = t.inputSource != 0;
  int clock;
  if (external) {
    // All three clock select bits set means the external input, which also needs a pin assigned to
    // EC0.
    clock = 0x1C;
    dev.RequirePinFunction("EC0", "Timer0");
  } else {
    clock = (t.prescaler & 7) << 2;
  }
  if (PinSelected(dev, "T0")) clock |= 0x40;
  // Bits 7 and 1 are set in every mode. Prescaler code 2 without a T0 output gives 0x08 | 0x82 =
  // 0x8A, and capture adds 0x20 to make 0xAA.
  const int control = clock | 0x82;
  const int width = t.sixteenBit ? 16 : 8;
  const bool capture = t.function == 1;
  const char* kind = capture ? "capture" : "timer";
  AddCodeLine(external ? Fmt("%dbit %s, use external input EC0", width, kind)
                       : Fmt("%dbit %s, period = %lfmS", width, kind, t.period),
              h, nullptr);
  AddCodeLine(capture ? "capture setting" : "timer setting", h,
              Fmt("T0CR = 0x%02X;", capture ? control | 0x20 : control));
  if (t.sixteenBit) {
    // Timer1 is set up here as the high half. Both values carry clock select 3, the Timer0 clock,
    // and differ in bit 4, which is also the capture bit EmitPwmTimer1 uses.
    AddCodeLine("16bit", h, Fmt("T1CR = 0x%02X;", capture ? 0x5C : 0x4C));
    // A count of 49999 is 0xC34F, so T1DR receives 0xC3 and T0DR 0x4F.
    AddCodeLine("period count High", h, Fmt("T1DR = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  } else {
    AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  }
  // Capture is triggered through an external interrupt, so the user is told when the context
  // reports that interrupt 0 is not ready. The code is generated anyway.
  if (capture && !c.captureReady[0]) AddWarning("Capture0 : You have to enable Ext.interrupt 0", false);
  EmitTimerTail(dev, h, 0, t, c.vectors[0]);
}

void EmitPwmTimer1(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[1];
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  const bool timer0Input = t.inputSource != 0;
  // Clock select sits in bits 2 and 3; value 3 means Timer0's clock, otherwise the fitted
  // prescaler is used.
  const int control = ((timer0Input ? 3 : (t.prescaler & 3)) << 2) | 0x02;
  const bool t1Pin = PinSelected(dev, "T1");
  const int output = t1Pin ? 0x80 : 0;
  if (t.function == 2) {
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.period, 1000 / t.period), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.pwmDuty), h, nullptr);
    // PWM has no use without its output, so the T1 pin function is demanded when no pin has it
    // selected.
    if (!t1Pin) dev.RequirePinFunction("T1", "PWM1");
    AddCodeLine("PWM setting", h, Fmt("T1CR = 0x%02X;", control | 0x20 | (t.pwmPolarity ? 0x80 : 0)));
    // This register collects the top bits of two 10-bit values: period in bits 2 and 3, duty in
    // bits 0 and 1, plus the output enable in bit 7. Count 999 (0x3E7) and duty 250 (0x0FA) with
    // the T1 pin selected give 0x8C, followed by 0xE7 and 0xFA in the low registers.
    AddCodeLine("period & duty High", h,
                Fmt("PWM1HR = 0x%02X;", (((t.count >> 8) & 3) << 2) | ((t.dutyCount >> 8) & 3) | output));
    AddCodeLine("period Low", h, Fmt("PWM1PR = 0x%02X;", t.count & 0xFF));
    AddCodeLine("duty Low", h, Fmt("PWM1DR = 0x%02X;", t.dutyCount & 0xFF));
  } else {
    const bool capture = t.function == 1;
    const char* kind = capture ? "capture" : "timer";
    std::string title;
    // A period is printed where it is known: on the timer's own clock, or on Timer0's clock when
    // Timer0 is not fed externally.
    if (!timer0Input) title = Fmt("8bit %s, period = %lfmS", kind, t.period);
    else if (timers[0].inputSource == 0) title = Fmt("8bit %s, period = %lfmS, using Timer0 clock", kind, t.period);
    else title = Fmt("8bit %s, using Timer0 clock", kind);
    AddCodeLine(title, h, nullptr);
    if (capture) {
      if (output) AddCodeLine("enable T1 output", h, Fmt("PWM1HR = 0x%02X;", output));
      AddCodeLine("capture setting", h, Fmt("T1CR = 0x%02X;", control | 0x10));
    } else {
      AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", control));
      if (output) AddCodeLine("enable T1 output", h, Fmt("PWM1HR = 0x%02X;", output));
    }
    AddCodeLine("period count", h, Fmt("T1DR = 0x%02X;", t.count & 0xFF));
    if (capture && !c.captureReady[1]) AddWarning("Capture1 : You have to enable Ext.interrupt 1", false);
  }
  EmitTimerTail(dev, h, 1, t, c.vectors[1]);
}

void EmitCarrierInputTimer2(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  int control = ((t.prescaler & 7) << 2) | 0x02;
  if (PinSelected(dev, "T2")) control |= 0x40;
  // For the external input the fit has set the prescaler code to 0, so bit 7 alone marks the
  // source.
  if (t.inputSource == 1) control |= 0x80;
  const bool capture = t.function == 1;
  AddCodeLine(WideTimerTitle(capture ? "capture" : "timer", 2, t), h, nullptr);
  AddCodeLine(capture ? "capture setting" : "timer setting", h,
              Fmt("T2CR = 0x%02X;", capture ? control | 0x20 : control));
  // With IR capture in use the capture does not depend on external interrupt 2, so the warning is
  // suppressed.
  if (capture && !c.irCaptureUsed && !c.captureReady[2])
    AddWarning("Capture2 : You have to enable Ext.interrupt 2", false);
  AddCodeLine("period count Low", h, Fmt("T2DRL = 0x%02X;", t.count & 0xFF));
  AddCodeLine("period count High", h, Fmt("T2DRH = 0x%02X;", (t.count >> 8) & 0xFF));
  EmitTimerTail(dev, h, 2, t, c.vectors[2]);
}

void EmitCarrierInputTimer3(CDev_Parent& dev, const TimerSettings* timers, const TimerContext& c) {
  const TimerSettings& t = timers[3];
  if (!t.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  int control = ((t.prescaler & 7) << 2) | 0x02;
  if (t.inputSource == 1) control |= 0x80;
  // Timer3 keeps its pin output and polarity bits apart from T3CR and writes them to T3CR2 near
  // the end. In T3CR bit 6 selects PWM, whereas in T2CR the same bit enables the T2 output.
  int port = PinSelected(dev, "T3") ? 0x02 : 0;
  if (t.function == 2) {
    AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.period, 1000 / t.period), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.pwmDuty), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T3CR = 0x%02X;", control | 0x40));
    // Polarity matters just for PWM, so a setting left over from that mode does not reach T3CR2 in
    // timer or capture mode.
    if (t.pwmPolarity) port |= 0x01;
    AddCodeLine("period count Low", h, Fmt("PWM3PRL = 0x%02X;", t.count & 0xFF));
    AddCodeLine("period count High", h, Fmt("PWM3PRH = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("duty count Low", h, Fmt("PWM3DRL = 0x%02X;", t.dutyCount & 0xFF));
    AddCodeLine("duty count High", h, Fmt("PWM3DRH = 0x%02X;", (t.dutyCount >> 8) & 0xFF));
  } else {
    const bool capture = t.function == 1;
    AddCodeLine(WideTimerTitle(capture ? "capture" : "timer", 3, t), h, nullptr);
    AddCodeLine(capture ? "capture setting" : "timer setting", h,
                Fmt("T3CR = 0x%02X;", capture ? control | 0x20 : control));
    AddCodeLine("period count Low", h, Fmt("T3DRL = 0x%02X;", t.count & 0xFF));
    AddCodeLine("period count High", h, Fmt("T3DRH = 0x%02X;", (t.count >> 8) & 0xFF));
    if (capture && !c.irCaptureUsed && !c.captureReady[3])
      AddWarning("Capture3 : You have to enable Ext.interrupt 3", false);
  }
  AddCodeLine("port setting", h, Fmt("T3CR2 = 0x%02X;", port));
  EmitTimerTail(dev, h, 3, t, c.vectors[3]);
}

// Writes one of two setups into the same registers: the IR capture period when that is in use,
// otherwise the watch timer period. WTDR0 and WTMR are shared, so the low byte and prescaler are
// chosen first and written once.
void EmitWtOrIrCapture(CDev_Parent& dev, const WtSettings& wt, bool irCaptureUsed, int vector) {
  if (!wt.use) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  int low, mode;
  if (irCaptureUsed) {
    AddCodeLine(Fmt("IR capture : %.6lf(ms), %.6lf(Hz)", wt.irPeriod, 1000 / wt.irPeriod), h, nullptr);
    AddCodeLine("upper 6bit", h, Fmt("WTDR1 = 0x%02X;", (wt.irCount >> 8) & 0x3F));
    low = wt.irCount & 0xFF;
    mode = wt.irPrescaler;
  } else {
    AddCodeLine(Fmt("Watch timer : %.6lf(ms), %.6lf(Hz)", wt.period, 1000 / wt.period), h, nullptr);
    // Splits the 21-bit count. For 1999999 (0x1E847F) the result is 0x7A in WTDRH, 0x04 in WTDR1
    // and 0x7F in WTDR0.
    AddCodeLine("upper 7bit", h, Fmt("WTDRH = 0x%02X;", (wt.wtCount >> 14) & 0x7F));
    AddCodeLine("middle 6bit", h, Fmt("WTDR1 = 0x%02X;", (wt.wtCount >> 8) & 0x3F));
    low = wt.wtCount & 0xFF;
    mode = wt.wtPrescaler;
  }
  AddCodeLine("lower 8bit", h, Fmt("WTDR0 = 0x%02X;", low));
  AddCodeLine("setting", h, Fmt("WTMR = 0x%02X;", mode & 3));
  // Comes after the plain assignment to WTMR, which would otherwise erase these bits, and after
  // the data registers are loaded.
  AddCodeLine("enable & clear WT", h, "WTMR |= 0xA0;");
  if (wt.interrupt) EmitEnable(dev, h, vector, "Enable WT interrupt");
}

// ---- Per-pin items of the I/O ports --------------------------------------------------------------

void ReadPinChangeRecord(const CDataReader* in, int& mask) {
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {mask});
    // One bit for each of the eight pins of port 0. A file without the record leaves the mask as
    // it was.
    mask &= 0xFF;
  }
}

void WritePinChangeRecord(CDataWriter* out, int mask) { out->Printf("PCI %d\n", mask); }

void ReadBpcRecords(const CDataReader* in, int* bpc, int ports) {
  in->ForEach("BPC", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The port number is scanned alone first, because bpc[n] may be passed to the second scan only
    // once n is known to be inside the array.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= ports) return;
    ScanRecord(rest, "%d %d", {n, bpc[n]});
    bpc[n] &= 0xFF;
  });
}

void WriteBpcRecords(CDataWriter* out, const int* bpc, int ports) {
  for (int n = 0; n < ports; ++n) out->Printf("BPC%d %d\n", n, bpc[n]);
}

void AddPortPinItems(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const int* bpc, int bpcPorts,
                     int pinChangeMask) {
  // GetPortBit uses port times 16 plus bit, so 0x13 is port 1, bit 3. This differs from PinCodeOf,
  // which uses port times 8; the two codes must not be mixed. A negative result marks a pin that
  // is not a port pin.
  const int code = dev.GetPortBit(pin);
  if (code < 0) return;
  const int port = code >> 4, b = code & 7;
  if (port < bpcPorts)
    dev.AddComboProperty(pinGroup, (bpc[port] >> b) & 1, kBpc, "BPC", "Select pin status when Vdd drop under BODout0");
  // Pin change interrupts exist here for port 0 alone, so pins of other ports do not get the item.
  if (port == 0) dev.AddEnableProperty("Pin change INT.", pinGroup, (pinChangeMask >> b) & 1);
}

void StorePortPinItem(const CDev_Parent& dev, const CGridProperty* prop, int* bpc, int bpcPorts, int& pinChangeMask) {
  // The pin is recovered from the title of its group, so the property must have a parent. A title
  // without a number yields no port bit and the edit is ignored.
  const int code = dev.GetPortBit(PinOfGroup(prop->GetParent()->GetName()));
  if (code < 0) return;
  const int port = code >> 4, b = code & 7;
  const bool on = IsSecondChoice(prop);
  if (IsNamed(prop, "BPC") && port < bpcPorts) SetBit(bpc[port], b, on);
  else if (IsNamed(prop, "Pin change INT.") && port == 0) SetBit(pinChangeMask, b, on);
}

// Opens the port function, fills it for the given number of ports and returns its header so that
// the caller can add more lines to the same function. Open drain registers start at firstOdPort,
// and BPC registers exist for the first bpcPorts ports.
FuncHeader EmitBpcPortRegisters(CDev_Parent& dev, int ports, int firstOdPort, const int* bpc, int bpcPorts) {
  const FuncHeader h = OpenPortInit(dev);
  for (int p = 0; p < ports; ++p) {
    if (p > 0) AddCodeLine(nullptr, h, nullptr);
    const PortMasks m = PortMasksOf(dev, p);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", p, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", p, m.pullUp));
    if (p >= firstOdPort) AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", p, m.openDrain));
    if (p < bpcPorts) AddCodeLine("BPC", h, Fmt("P%XBPC = 0x%02X;", p, bpc[p] & 0xFF));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", p, 0));
  }
  return h;
}

void AddPinExtIntVectors(CDev_Parent& dev) {
  // EmitPinExtInts requests routines 0 to 5 by external interrupt number, which corresponds to the
  // first six rows, so the order has to be kept.
  static const char* const kVectors[][2] = {
      {"INT_Ext0()", "External interrupt 0"},   {"INT_Ext1()", "External interrupt 1"},
      {"INT_Ext2()", "External interrupt 2"},   {"INT_Ext3()", "External interrupt 3"},
      {"INT_Ext4()", "External interrupt 4"},   {"INT_Ext5()", "External interrupt 5"},
      {"INT_IRI()", "IRI interrupt"},           {"INT_BOD()", "BOD interrupt"},
      {"INT_USART_Rx()", "USART Rx interrupt"}, {"INT_USART_Tx()", "USART Tx interrupt"},
      {"INT_I2C()", "I2C interrupt"},           {"INT_Timer0()", "Timer0 interrupt"},
      {"INT_Timer1()", "Timer1 interrupt"},     {"INT_Timer2()", "Timer2 interrupt"},
      {"INT_Timer3()", "Timer3 interrupt"},     {"INT_Remocon()", "REMOCON interrupt"},
      {"INT_WT()", "Watch timer interrupt"},    {"INT_WDT()", "Watch-dog timer interrupt"},
      {"INT_BIT()", "BIT interrupt"},           {"INT_EEPROM()", "EEPROM interrupt"},
      {"INT_KeyScan()", "KEYSCAN interrupt"},   {"INT_PCI0()", "Pin change interrupt (P0)"},
  };
  // Clearing first keeps a repeated call from adding the vectors twice.
  dev.vectors.clear();
  for (const auto& v : kVectors) dev.AddVector(v[0], v[1]);
}

void EmitPort0PinChange(CDev_Parent& dev, int mask, int vector) {
  static constexpr common::PinChangeTexts kPort0{"P0PC", "Set pin change interrupt 0", "enable PCI0 port",
                                                 "enable PCI interrupt 0"};
  common::EmitPinChange(dev, mask, IeOfVector(vector), kPort0);
}

// ---- Key scan ----------------------------------------------------------------------------------

void EmitKeyScan(CDev_Parent& dev, const KeySettings& key, int vector, std::span<const InitLine> tKeyLines) {
  // Keys are taken from the pin selection rather than from a setting: bit n is set when some pin
  // carries KSn. Without a key pin no function is generated.
  int mask = 0;
  for (int n = 0; n < 16; ++n)
    if (dev.FindPinBySelectedFunction(Fmt("KS%d", n)) > 0) mask |= 1 << n;
  if (mask == 0) return;
  const FuncHeader h("void KeyScan_init()");
  OpenInitFunction(h, "initialize Key Scan");
  // Drops the levels of keys without a pin, so stale settings do not reach the trigger registers.
  const int levels = mask & key.highLevels;
  // KS0 and KS9 together give mask 0x0201, which is written as 0x01 here and 0x02 to SMRR1.
  AddCodeLine("set KS7 ~ 0", h, Fmt("SMRR0 = 0x%02X;", mask & 0xFF));
  AddCodeLine("set KS15 ~ 8", h, Fmt("SMRR1 = 0x%02X;", mask >> 8));
  AddCodeLine("trigger KS7 ~ 0", h, Fmt("SRLC0 = 0x%02X;", levels & 0xFF));
  AddCodeLine("trigger KS15 ~ 8", h, Fmt("SRLC1 = 0x%02X;", (levels >> 8) & 0xFF));
  AddCodeLine("trigger condition", h, Fmt("KITSR = 0x%02X;", key.edgeTrigger ? 1 : 0));
  // Device-specific lines go in after the trigger setup and before the interrupt is enabled.
  for (const InitLine& l : tKeyLines) AddCodeLine(l.comment, h, l.statement);
  if (key.interrupt) {
    AddCodeLine(nullptr, h, nullptr);
    EmitEnable(dev, h, vector, "Enable KeyScan interrupt");
  }
}

// ---- Brown-out detector ---------------------------------------------------------------------

void ReadBodRecord(const CDataReader* in, BodSettings& bod) {
  if (auto rest = in->FindFirst("Bod")) ScanRecord(*rest, "%d %d", {bod.use, bod.interrupt});
}

void WriteBodRecord(CDataWriter* out, const BodSettings& bod) { out->Printf("Bod %d %d \n", bod.use, bod.interrupt); }

void BuildBodGroup(CDev_Parent& dev, CPropertyGrid* grid, const BodSettings& bod) {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD (Brown out detector)");
  if (!g) return;
  dev.AddUseProperty(g, bod.use);
  dev.AddEnableProperty("Interrupt", g, bod.interrupt);
}

bool StoreBodEdit(BodSettings& bod, const CGridProperty* prop) {
  // Compares just the first three letters, since the full group title carries a description after
  // "BOD".
  if (!prop || !prop->GetParent() || !StartsWithNoCase(prop->GetParent()->GetName(), "BOD")) return false;
  if (IsNamed(prop, "Use or not")) bod.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) bod.interrupt = IsSecondChoice(prop);
  return true;
}

void EmitBod(CDev_Parent& dev, const BodSettings& bod, int vector, const char* selectionComment,
             const char* enableComment) {
  // Generated even when the detector is not used, so that BODR is then explicitly written as 0.
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine(selectionComment, h, nullptr);
  AddCodeLine("- default is 00 (BODout1)", h, nullptr);
  AddCodeLine("setting", h, Fmt("BODR = 0x%02X;", bod.use ? 1 : 0));
  if (bod.interrupt) EmitEnable(dev, h, vector, enableComment);
}

// ---- System clock ----------------------------------------------------------------------------

namespace {
const char* const kClockSource[] = {"12MHz Ring OSC", "External"};
const char* const kDivider[] = {"1/1", "1/1.5", "1/2", "1/3"};
// Runs parallel to kDivider; both are indexed by clkMode, so they must change together.
const double kDivisor[] = {1.0, 1.5, 2.0, 3.0};
}  // namespace

double RingOrExternalHz(const CDev_Parent& dev) {
  // The ring oscillator counts as 12 MHz. With clkMode 1 that is divided by 1.5 and gives 8 MHz.
  return (dev.clkFlag ? dev.clkFreq : 12000000.0) / kDivisor[dev.clkMode & 3];
}

void MakeRingOrExternalSafe(CDev_Parent& dev) {
  // Brings the external frequency into the 1 to 12 MHz that the grid advertises, and the divider
  // into the four table entries.
  dev.clkFreq = ClampReal(dev.clkFreq, 1000000.0, 12000000.0);
  dev.clkMode &= 3;
}

void BuildRingOrExternalGroup(CDev_Parent& dev, CPropertyGrid* grid) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, dev.clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Int. 12MHz or Ext.");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", dev.clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  dev.AddComboProperty(g, dev.clkMode & 3, kDivider, "Divider", "One of: 1/1, 1/1.5, 1/2, 1/3");
  // The text is a placeholder; ShowRingOrExternalGroup replaces item 3 with the calculated system
  // clock.
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
}

void ShowRingOrExternalGroup(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = grid ? grid->FindProperty("System clock") : nullptr;
  if (!g) return;
  // The external frequency item is visible only while the external source is selected.
  ShowItem(g, 1, dev.clkFlag);
  SetItemText(g, 1, Fmt("%.6lf", dev.clkFreq / 1000000));
  SetItemText(g, 3, Fmt("%.6lf", dev.GetSystemClock() / 1000000));
}

void EmitRingOrExternalInit(CDev_Parent& dev, bool titleLine, int bitVector) {
  const FuncHeader h("void clock_init()");
  // The flag chooses between opening the function with its usual heading and merely declaring it
  // and adding its call to main. The body that follows is the same for both.
  if (titleLine) {
    OpenInitFunction(h, "initialize operation clock");
  } else {
    DeclareFunction(h.text(), "initialize operation clock");
    AddMainCall("clock_init()", "initialize operation clock");
  }
  // The mask 0x9f clears bits 5 and 6 of SCCR and the divider code is put there; code 2, for 1/2,
  // becomes 0x40.
  const std::string divider = Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", (dev.clkMode & 3) << 5);
  const std::string divided = Fmt("Divided clock (%lfMHz)", dev.GetSystemClock() / 1000000);
  if (!dev.clkFlag) {
    AddCodeLine("12MHz ring OSC.", h, nullptr);
    AddCodeLine(divided, h, nullptr);
    // On the ring oscillator the crystal pins must not be set to their oscillator functions; the
    // external path below demands both instead.
    dev.ForbidPinFunction("Xin");
    dev.ForbidPinFunction("Xout");
    AddCodeLine("set clock divider", h, divider);
    return;
  }
  AddCodeLine(Fmt("Ext. clock (%lfMHz)", dev.clkFreq / 1000000), h, nullptr);
  AddCodeLine(divided, h, nullptr);
  dev.RequirePinFunction("Xin", "OSC");
  dev.RequirePinFunction("Xout", "OSC");
  EmitExternalClockSwitch(h, divider, 0x01);
  // The switch sequence enables the BIT interrupt, so the generated program needs a routine for
  // its vector.
  dev.EmitInterruptRoutine(bitVector);
}

bool StoreBaseClockEdit(CDev_Parent& dev, const CGridProperty* prop) {
  // Unlike the timer and key Store functions, this one expects a property that has a parent.
  if (!EqualsNoCase(prop->GetParent()->GetName(), "System clock")) return false;
  double v = 0;
  if (IsNamed(prop, "Clock source")) dev.clkFlag = IsSecondChoice(prop);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), v))
    dev.clkFreq = TypedMHzAsSaved(v, 1.0, 12.0);
  else if (IsNamed(prop, "Divider")) dev.clkMode = CDev_Parent::GetComboIndex(prop);
  return true;
}

// The order of the generated statements is essential. The BIT interrupt is prepared first, then
// the external oscillator is enabled and STOP mode entered; the timer interrupt ends the wait, and
// only then does SCCR bit 0 move the system to the new clock. Finally the same enable bit is
// cleared again.
void EmitExternalClockSwitch(FuncHeader h, const std::string& divider, int bitEnable) {
  AddCodeLine(nullptr, h, "cli();");
  AddCodeLine("16msec BIT", h, "BCCR = 0x05;");
  AddCodeLine("Enable BIT interrupt", h, Fmt("IE3 |= 0x%02X;", bitEnable));
  AddCodeLine(nullptr, h, "sei();");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("set clock divider", h, divider);
  AddCodeLine("Enable Ext. freq", h, "SCCR |= 0x08;");
  AddCodeLine("STOP mode entry", h, "PCON = 0x03;");
  for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
  AddCodeLine("clock changed", h, "SCCR |= 0x01;");
  // Written as a commented-out statement, so the ring oscillator keeps running unless the user
  // activates the line.
  AddCodeLine("Disable Ring OSC", h, "//SCCR &= 0x7f;");
  AddCodeLine("Disable BIT interrupt", h, Fmt("IE3 &= ~0x%02X;", bitEnable));
}

// ---- Six movable external interrupts -----------------------------------------------------------

void ReadPinExtIntRecords(const CDataReader* in, PinExtIntSettings* ext, const PinExtIntVariant& v) {
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is checked before ext[n] is referenced; records outside 0 to 5 are skipped.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 5) return;
    PinExtIntSettings& e = ext[n];
    ScanRecord(rest, "%d %d %d %d %d", {n, e.use, e.interrupt, e.detection, e.pin});
    e.detection = ClampIndex(e.detection, 4, 0);
    // Interrupt n falls back to pin entry n when the stored choice is not in the list.
    e.pin = ClampIndex(e.pin, static_cast<int>(v.pins.size()), n);
  });
}

void WritePinExtIntRecords(CDataWriter* out, const PinExtIntSettings* ext) {
  for (int n = 0; n < 6; ++n) {
    const PinExtIntSettings& e = ext[n];
    out->Printf("EXTINT%d %d %d %d %d\n", n, e.use, e.interrupt, e.detection, e.pin);
  }
}

void BuildPinExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, const PinExtIntSettings* ext,
                         const PinExtIntVariant& v) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return;
  std::vector<std::string> ports;
  std::vector<int> codes;
  // Collects the port pins that this package really has. Names and codes are filled in step, so
  // one index serves both lists.
  if (v.fromPackage)
    for (int p = 0; p < 16; ++p)
      for (int b = 0; b < 8; ++b) {
        std::string name = Fmt("P%X%X", p, b);
        if (dev.FindPinByName(name) < 1 || static_cast<int>(ports.size()) >= dev.pinCount) continue;
        codes.push_back(PinCodeOf(name));
        ports.push_back(std::move(name));
      }
  for (int n = 0; n < 6; ++n) {
    // An interrupt without an INTn pin on this package gets no group, so its settings cannot be
    // edited here.
    if (v.fromPackage && dev.FindPinByName(Fmt("INT%d", n)) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("INT%d", n));
    const PinExtIntSettings& e = ext[n];
    dev.AddUseProperty(s, e.use);
    dev.AddEnableProperty("Interrupt", s, e.interrupt);
    dev.AddComboProperty(s, ClampIndex(e.detection, 4, 0), kExtIntDetection, "Detection", "One of: level or edge");
    if (!v.fromPackage) {
      dev.AddComboProperty(s, ClampIndex(e.pin, static_cast<int>(v.pins.size()), 0), v.pins, v.pinItem, v.pinHelp);
      continue;
    }
    // The setting holds a pin code, not a list position, so the code is looked up: 15 is shown as
    // "P17". If the package lacks that pin, the nth port is displayed, or an empty text when the
    // list is too short.
    int index = -1;
    for (size_t k = 0; k < codes.size(); ++k)
      if (codes[k] == e.pin) index = static_cast<int>(k);
    std::string value = index >= 0 ? ports[static_cast<size_t>(index)]
                                   : (n < static_cast<int>(ports.size()) ? ports[static_cast<size_t>(n)] : "");
    CGridProperty* item = AddTextProperty(s, v.pinItem, value, v.pinHelp);
    if (item) {
      item->SetOptions(ports);
      // Restricts the user to the offered pins, since free text might name a pin that does not
      // exist.
      item->AllowEdit(false);
    }
  }
}

bool StorePinExtIntEdit(PinExtIntSettings* ext, const CGridProperty* prop, const PinExtIntVariant& v) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  // The digit at position 3 selects the interrupt, so "INT4" gives 4; values above 5 are refused.
  const int n = ChannelDigit(group, 3, 6);
  if (!StartsWithNoCase(group, "INT") || n < 0) return false;
  PinExtIntSettings& e = ext[n];
  if (IsNamed(prop, "Use or not")) e.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) e.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Detection")) e.detection = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, v.pinItem)) {
    if (!v.fromPackage) {
      e.pin = CDev_Parent::GetComboIndex(prop);
    } else {
      // EIPSn selects one of the sixteen pins P00..P17.
      const int code = PinCodeOf(prop->GetValue());
      // A pin outside the sixteen keeps the previous choice, yet the edit still counts as handled.
      if (code >= 0 && code < 16) e.pin = code;
    }
  }
  return true;
}

void EmitPinExtInts(CDev_Parent& dev, const PinExtIntSettings* ext, const PinExtIntVariant& v) {
  bool any = false;
  // With no interrupt in use the whole function is left out.
  for (int n = 0; n < 6; ++n) any = any || ext[n].use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0, edge = 0, polarity = 0, ie = 0;
  for (int n = 0; n < 6; ++n) {
    const PinExtIntSettings& e = ext[n];
    if (!e.use) continue;
    // The low four bits are both the register value and the index of the pin name in the comment.
    const int to = e.pin & 0x0F;
    AddCodeLine(Fmt(v.pinComment, n, v.pins[to]), h, Fmt("EIPS%d = 0x%02X;", n, to));
    enable |= 1 << n;
    // Detection codes 2 and 3 are the edge types and set both bits of the interrupt's two-bit
    // field; the odd codes set its polarity bit. INT4 with code 3 gives edge 0x300, so EIEDGE1
    // becomes 0x03, and polarity 0x10.
    if (e.detection > 1) edge |= 3 << (2 * n);
    if (e.detection & 1) polarity |= 1 << n;
    if (e.interrupt) ie |= 1 << n;
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine(v.edgeComments[0], h, Fmt("EIEDGE0 = 0x%02X;", edge & 0xFF));
  AddCodeLine(v.edgeComments[1], h, Fmt("EIEDGE1 = 0x%02X;", (edge >> 8) & 0xFF));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", polarity));
  // Flags are cleared after the detection has changed and before anything is enabled, so that an
  // event recorded during setup does not trigger at once.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine(v.enableComment, h, Fmt("IE |= 0x%02X;", ie));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enable));
  // Routines are generated for interrupts that are enabled, not for those merely in use.
  for (int n = 0; n < 6; ++n)
    if (ie & (1 << n)) dev.EmitInterruptRoutine(n);
}

// ---- Basic interval timer searches ------------------------------------------------------------

BitFit FitBitSystem(double fx, double periodMs) {
  static const int kDividers[] = {16, 32, 64, 128, 256, 512, 1024, 2048};
  // The smallest product of divider and count is 16 * 2 = 32 clocks, the largest 2048 * 256 =
  // 524288, so the target is limited to that span.
  double t = ClampReal(periodMs / 1000, 32 / fx, 524288 / fx);
  NearestFit fit;
  fit.bestError = t;
  BitFit best;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k)
      if (fit.Offer(std::fabs(t - static_cast<double>(kDividers[i]) * (2 << k) / fx))) {
        best.prescaler = i;
        best.countSelect = k;
      }
  best.periodMs = kDividers[best.prescaler] / fx * (2 << best.countSelect) * 1000;
  return best;
}

BitFit FitBitRing(double periodMs) {
  // The ring-driven timer has a fixed 256 microsecond step and no prescaler, so the range runs
  // from 2 steps (0.512 ms) to 256 steps (65.536 ms).
  double t = ClampReal(periodMs / 1000, 0.000512, 0.065536);
  NearestFit fit;
  fit.bestError = t;
  BitFit best;
  // For 16 ms, 64 steps give 16.384 ms, which is nearer than the 8.192 ms of 32 steps, so
  // countSelect becomes 5.
  for (int k = 0; k < 8; ++k)
    if (fit.Offer(std::fabs(t - (2 << k) * 0.000256))) best.countSelect = k;
  best.periodMs = (2 << best.countSelect) * 0.000256 * 1000;
  return best;
}

}  // namespace common::remote_part
