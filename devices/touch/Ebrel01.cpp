/*
 * Holds the settings of a small part with an internal RC clock, shows and edits them in the
 * property grid, and turns them into start-up code. File records and grid edits both end in two
 * timer settings and a pull-down mask. Compute then searches register counts for each requested
 * period and writes the period actually reached back over the request. Display and code generation
 * read those results, so they rely on Compute having run after a change. Hooks that receive a slot
 * act at one place only, which fixes where this part's records, groups and init functions stand
 * among those of the base class.
 */
#include "devices/touch/Ebrel01.h"

#include <cmath>

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/kit/TypedPeriod.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The position of Timer1 in the list that InitVectorTable passes. The two must change together, or
// the Timer1 routine is emitted for another vector.
constexpr int kVecTimer1 = 14;

const char* const kClockSource[] = {"Internal RC", ""};
// Indexed by clkMode together with kIntHz: index 3 is shown as 8.0 and counts as 8000000 Hz, so
// both lists keep the same order.
const char* const kIntFreq[] = {"1.0", "2.0", "4.0", "8.0", ""};
const double kIntHz[] = {1000000.0, 2000000.0, 4000000.0, 8000000.0};
const char* const kTimer0Function[] = {"Timer", ""};
const char* const kTimer1Function[] = {"Timer", "PWM", ""};
// The order follows the bool setting: false selects the first entry and true the second, and
// StoreTimer reads the choice back with IsSecondChoice.
const char* const kInputSource[] = {"Clock", "Timer1 match", ""};
const char* const kTimer1Polarity[] = {"Low first", "High first", ""};

// Timer0 prescalers by T0CR code - 1 (code 6 counts Timer1 matches).
const int kTimer0Prescaler[] = {1, 8, 64, 256, 1024};
// Timer1 prescalers by T1CR code; its timer mode uses only 16, 8, 2 and 1, in that order.
const int kTimer1Prescaler[] = {1, 2, 8, 16, 32, 64, 256, 512};
// Paired by position with the T1CR codes below. The first entry, 16, has code 3, which is also its
// place in kTimer1Prescaler.
const int kTimer1TimerPrescaler[] = {16, 8, 2, 1};
const int kTimer1TimerCode[] = {3, 2, 1, 0};

const char* const kPwm0Names[] = {"PWM0"};
const char* const kPwm1Names[] = {"PWM1"};

constexpr ebrel::PartForm kForm{3, nullptr, 3, false, true, kPwm0Names, kPwm1Names};

}  // namespace

CDev_Ebrel01::CDev_Ebrel01() : CEbrelDevice(kForm) {
  // Both functions are virtual, and a call made while the base is being constructed reaches only
  // the base versions, so this class calls them itself.
  InitDefaults();
  InitVectorTable();
}

// ---- Settings and records -----------------------------------------------------------------

void CDev_Ebrel01::InitDefaults() {
  // The base resets its settings first; the assignments after it then decide the values for this
  // part.
  CEbrelDevice::InitDefaults();
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  // A fresh setting also clears the computed counts and the dutyTyped mark, so nothing of an
  // earlier state remains.
  for (auto& t : timers) t = tmrSetting{};
  pullDownMask = 0;
}

// The timers follow the PWM generator after the external interrupts, the pull-downs the
// watch-dog timer.
void CDev_Ebrel01::ReadOwnRecords(const CDataReader* in) {
  // Values are scanned into a temporary because a short line fills just its leading fields. The
  // result counts the timer number too, so a field is copied once got reaches its place in the
  // line: 2 for use, 6 for the period.
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    tmrSetting v;
    int got = ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
                         {n, v.use, v.interrupt, v.matchInput, v.mode, v.periodMs, v.outInvert, v.highFirst,
                          v.dutyPercent});
    // A line without a number, or with one other than 0 and 1, is reported and skipped before it
    // can index past the two timers.
    if (got < 1 || n < 0 || n > 1) {
      TellNothingUsed(rest);
      return;
    }
    tmrSetting& t = timers[n];
    // Only the values the line holds change the timer.
    if (got >= 2) t.use = v.use;
    if (got >= 3) t.interrupt = v.interrupt;
    if (got >= 4) t.matchInput = v.matchInput;
    // A mode outside 0 to 2 becomes 0, the plain timer.
    if (got >= 5) t.mode = ClampIndex(v.mode, 3, 0);
    // Timer1 has no capture mode: its grid and code know only the timer and PWM choices.
    if (n == 1 && t.mode == 1) t.mode = 0;
    // A period of zero or less is taken as it stands; Compute raises it before the searches run.
    if (got >= 6) t.periodMs = v.periodMs;
    if (got >= 7) t.outInvert = v.outInvert;
    if (got >= 8) t.highFirst = v.highFirst;
    // The grid accepts duties of 0..100 only; beyond that the PWM search finds no counts.
    if (got >= 9) t.dutyPercent = ClampReal(v.dutyPercent, 0.0, 100.0);
  });
  if (auto rest = in->FindFirst("PDWN")) {
    int v = pullDownMask;
    // Cut to eight bits, one for each bit of the port. A record without a number leaves the mask
    // as it was.
    if (ScanRecord(*rest, "%d", {v}) == 1) pullDownMask = v & 0xFF;
  }
}

// The timer format repeats the field order that ReadOwnRecords scans, so a field added to one must
// be added to the other. The computed counts are not saved, because Compute derives them again
// from the period and duty.
void CDev_Ebrel01::WriteOwnRecords(CDataWriter* out, ebrel::Slot slot) {
  if (slot == ebrel::Slot::AfterExtInt) {
    for (int n = 0; n < 2; ++n) {
      const tmrSetting& t = timers[n];
      out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.matchInput, t.mode, t.periodMs,
                  t.outInvert, t.highFirst, t.dutyPercent);
    }
  } else if (slot == ebrel::Slot::AfterWdt) {
    out->Printf("PDWN %d\n", pullDownMask);
  }
}

bool CDev_Ebrel01::ReadClock(const CDataReader* in) {
  // A failure of the base is passed on before clkMode is touched.
  if (!CDev_Parent::ReadClock(in)) return false;
  // Only four RC frequencies exist; OSCCR takes eight times the index.
  clkMode = ClampIndex(clkMode, 4, 0);
  return true;
}

// Index 0 and an index outside the table both give 1 MHz. EmitClockInit clamps a bad index to 0
// and then leaves the default clock, so the searches and the generated code assume the same
// frequency.
double CDev_Ebrel01::GetSystemClock() {
  if (clkMode >= 1 && clkMode <= 3) return kIntHz[clkMode];
  return 1000000.0;
}

// Decides by the pin's port name. Pull-up and open drain belong to P0, debounce to the three pins
// that EmitPortInit can place in P01DB, and other features are refused.
bool CDev_Ebrel01::PinHasFeature(int pin, int feature) {
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
    case PIN_OPEN_DRAIN:
      return name.compare(0, 2, "P0") == 0;
    case PIN_DEBOUNCE:
      return name == "P10" || name == "P07" || name == "P06";
    default:
      return false;
  }
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Ebrel01::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  // There is a single choice, but the item still takes position 0, and ShowOwnGroup refreshes the
  // frequency item by position 1.
  AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency");
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 1MHz, 2MHz, 4MHz, 8MHz");
  return true;
}

// The pull-downs of P06 and P07 stand between the pull-up and the open-drain choice.
void CDev_Ebrel01::AddPinItemsAfterPullup(CGridProperty* pinGroup, int pin) {
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  if (!EqualsNoCase(name, "P06") && !EqualsNoCase(name, "P07")) return;
  // The third character of the name is the port bit, 6 or 7 after the test above, so P07 shows bit
  // 7 of pullDownMask.
  const int b = name[2] - '0';
  AddEnableProperty("Pulldown", pinGroup, (pullDownMask >> b) & 1);
}

void CDev_Ebrel01::BuildOwnGroups(CPropertyGrid* grid, ebrel::Slot slot) {
  // Without this test the timer group would be added again for another slot.
  if (slot != ebrel::Slot::AfterExtInt) return;
  BuildTimerProperties(grid);
}

// ShowTimers finds these items by position. In Timer0 the period is 4 and the frequency 5; in
// Timer1 they are 3 and 4, followed by polarity 5, duty 6 and the one-shot item 8. Adding or
// moving an item means changing those numbers there too.
bool CDev_Ebrel01::BuildTimerProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return false;
  const char* periodHelp = "Specifies the timer or PWM period";
  const char* freqHelp = "Specifies the timer or PWM frequency";
  // Only the period is stored and the frequency is derived from it: 0.5 ms shows 2000 Hz. A period
  // of 0 shows 1 instead of dividing by zero.
  auto freq = [](const tmrSetting& t) { return Fmt("%.6lf", t.periodMs == 0 ? 1.0 : 1000 / t.periodMs); };

  const tmrSetting& t0 = timers[0];
  CGridProperty* s0 = AddCollapsedSubGroup(g, "Timer0");
  AddUseProperty(s0, t0.use);
  AddEnableProperty("Interrupt", s0, t0.interrupt);
  AddComboProperty(s0, 0, kTimer0Function, "Function", "Fixed : Timer/Counter only");
  AddComboProperty(s0, t0.matchInput, kInputSource, "input source", "One of: clock or Timer1 match");
  AddTextProperty(s0, "Period (ms)", Fmt("%.6lf", t0.periodMs), periodHelp);
  AddTextProperty(s0, "Frequency (Hz)", freq(t0), freqHelp);
  AddYesNoProperty("T0out invert", s0, t0.outInvert);

  const tmrSetting& t1 = timers[1];
  CGridProperty* s1 = AddCollapsedSubGroup(g, "Timer1");
  AddUseProperty(s1, t1.use);
  AddEnableProperty("Interrupt", s1, t1.interrupt);
  // The list has two entries while the stored modes are 0 and 2, so the mode is reduced to zero or
  // nonzero to get the index.
  AddComboProperty(s1, t1.mode != 0, kTimer1Function, "Function", "One of: Timer, PWM");
  AddTextProperty(s1, "Period (ms)", Fmt("%.6lf", t1.periodMs), periodHelp);
  AddTextProperty(s1, "Frequency (Hz)", freq(t1), freqHelp);
  AddComboProperty(s1, t1.highFirst, kTimer1Polarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(s1, "PWM duty (%)", Fmt("%.6lf", t1.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  AddYesNoProperty("T1out invert", s1, t1.outInvert);
  AddOneShotProperty(s1, 1);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Ebrel01::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Int. Freq. (MHz)")) clkMode = GetComboIndex(prop);
  } else if (!group.empty() && group[0] == '#') {
    // The common pin items get the first chance; only an item they do not take is tested as a
    // pull-down.
    if (!StoreIoPortProperty(prop) && IsNamed(prop, "Pulldown")) {
      const int pin = ebrel::PinOfGroupName(group);
      // A pin outside 1 to pinCount gives -1, which leaves the mask unchanged.
      const int portBit = pin >= 1 && pin <= pinCount ? GetPortBit(pin) : -1;
      if (portBit >= 0) {
        // The low three bits of portBit are the bit within the port. For P06 that is 6, so the
        // mask is 0x40.
        const int mask = 1 << (portBit & 7);
        pullDownMask = IsSecondChoice(prop) ? (pullDownMask | mask) : (pullDownMask & ~mask);
      }
    }
  } else if (StartsWithNoCase(group, "Timer")) {
    // The digit after the five letters of "Timer" selects the channel. A negative result means no
    // such timer, and the edit is dropped.
    const int n = ChannelDigit(group, 5, 2);
    if (n >= 0) StoreTimer(n, prop);
  } else {
    return false;
  }
  return true;
}

// Finds the edited setting by the item's name. Period and frequency both end in periodMs as a
// request, which the next Compute replaces with the period the counts can reach.
void CDev_Ebrel01::StoreTimer(int n, const CGridProperty* prop) {
  tmrSetting& t = timers[n];
  // Timer0 counting Timer1 matches needs Timer1 running.
  auto keepTimer1 = [this] {
    // This also runs for Timer1's own switch, so turning Timer1 off while Timer0 counts its
    // matches turns it straight on again.
    if (timers[0].use && timers[0].matchInput) timers[1].use = true;
  };
  double x;
  if (IsNamed(prop, "Use or not")) {
    t.use = IsSecondChoice(prop);
    keepTimer1();
  } else if (IsNamed(prop, "Interrupt")) {
    t.interrupt = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Function")) {
    // Compared by text because the list position is not the mode number: PWM has index 1 in
    // Timer1's list but is stored as 2.
    const std::string& v = prop->GetValue();
    if (EqualsNoCase(v, "Timer")) t.mode = 0;
    else if (EqualsNoCase(v, "Capture")) t.mode = 1;
    else if (EqualsNoCase(v, "PWM")) t.mode = 2;
  } else if (IsNamed(prop, "input source")) {
    t.matchInput = IsSecondChoice(prop);
    keepTimer1();
  } else if (IsNamed(prop, "Period (ms)")) {
    if (ReadItemDouble(prop, x)) t.periodMs = common::TypedPeriodMs(x, ebrel::kTypedMinimumMs);
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    if (ReadItemDouble(prop, x)) t.periodMs = common::TypedFrequencyPeriodMs(x, ebrel::kTypedMinimumMs);
  } else if (IsNamed(prop, "PWM polarity")) {
    t.highFirst = IsSecondChoice(prop);
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadItemDouble(prop, x)) {
      t.dutyPercent = ClampReal(x, 0.0, 100.0);
      // BestFitTimer1 passes this mark to the search and clears it, so it holds for one search
      // only.
      t.dutyTyped = true;
    }
  } else if (StartsWithNoCase(prop->GetName(), "T0out") || StartsWithNoCase(prop->GetName(), "T1out")) {
    t.outInvert = IsSecondChoice(prop);
  }
  // Called whichever branch ran, since the one-shot item has no branch of its own above.
  StoreOneShotProperty(prop->GetName(), n, prop);
}

void CDev_Ebrel01::Compute() {
  // Read once, so that all searches work on the same clock.
  const double fx = GetSystemClock();
  // P10 is an input-only pin.
  const int p10 = FindPinByName("P10");
  // Repeated on each run, so an output setting that was loaded or edited for P10 does not last. A
  // package without that pin is passed over.
  if (pinStruct* p = p10 >= 1 ? GetPin(p10) : nullptr) p->direction = 0;
  BestFitBit(fx);
  pwm.BestFit(fx);
  // The display and the generated comments divide 1000 by the period, and a search that finds no
  // fit leaves the period alone, so zero and negative values must go before the searches start.
  for (tmrSetting& t : timers)
    if (t.periodMs <= 0) t.periodMs = ebrel::kShownMinimumMs;
  // Timer0 may count Timer1 matches and then needs Timer1's achieved period.
  BestFitTimer1(fx);
  BestFitTimer0(fx);
}

bool CDev_Ebrel01::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) ShowOption(SubItem(g, 1), clkMode);
  else if (StartsWithNoCase(name, "Timer")) ShowTimers(g);
  else return false;
  return true;
}

void CDev_Ebrel01::ShowTimers(CGridProperty* group) {
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    // Sub-items that are no groups, or whose name holds no timer number, are skipped.
    const int n = s->IsGroup() ? ChannelDigit(s->GetName(), 5, 2) : -1;
    if (n < 0) continue;
    const tmrSetting& t = timers[n];
    const std::string period = Fmt("%.6lf", t.periodMs);
    const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
    if (n == 0) {
      // Timer0 has one function only, so the item is disabled.
      EnableItem(s, 2, false);
      SetItemText(s, 4, period);
      SetItemText(s, 5, freq);
    } else {
      // An edit of Timer0 can switch Timer1 on in StoreTimer, so the shown choice is refreshed
      // from the setting.
      ShowOption(SubItem(s, 0), t.use ? 1 : 0);
      const bool pwmMode = t.mode == 2;
      // Polarity, duty and the one-shot item apply to PWM mode alone and follow the mode's choice.
      ShowItem(s, 5, pwmMode);
      ShowItem(s, 6, pwmMode);
      ShowItem(s, 8, pwmMode);
      SetItemText(s, 3, period);
      SetItemText(s, 4, freq);
      SetItemText(s, 6, Fmt("%.6lf", t.dutyPercent));
    }
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Ebrel01::BestFitTimer0(double fx) {
  tmrSetting& t = timers[0];
  if (t.matchInput) {
    // Timer1's period is the unit here. With Timer1 at 1 ms and 10 ms requested, 10 matches are
    // needed and the stored count is 9. The limits of 4 and 256 matches keep the stored count
    // within 3 to 255.
    const common::MultipleFit r = common::FitMultiple(timers[1].periodMs, t.periodMs, 4, 256);
    t.prescalerIndex = 6;
    t.count = r.counts - 1;
    t.periodMs = r.periodMs;
    return;
  }
  double period = t.periodMs / 1000;
  // The range runs from 4 clocks to 256 counts at prescaler 1024, which is 262144 clocks. At 8 MHz
  // that is 0.0005 ms to 32.768 ms.
  if (period < 4 / fx) period = 4 / fx;
  if (period > 262144 / fx) period = 262144 / fx;
  const common::TimerPeriodFit r = common::FitTimerPeriod(period, fx, kTimer0Prescaler, 5, 255);
  // Without a fit the previous prescaler, count and period stay.
  if (r.index < 0) return;
  // T0CR codes start at 1, so index 2, prescaler 64, becomes code 3. The register holds one less
  // than the counts: 124 at 8 MHz means 125 * 64 / 8000000 s, or 1 ms.
  t.prescalerIndex = r.index + 1;
  t.count = r.count;
  t.periodMs = static_cast<double>(r.count + 1) * kTimer0Prescaler[r.index] / fx * 1000;
}

void CDev_Ebrel01::BestFitTimer1(double fx) {
  tmrSetting& t = timers[1];
  if (t.mode != 2) {
    // The timer mode tries the prescalers 16, 8, 2 and 1 only, so its longest period is
    // 4096 / fx although the request may go up to 131072 / fx.
    double period = t.periodMs / 1000;
    if (period < 4 / fx) period = 4 / fx;
    if (period > 131072 / fx) period = 131072 / fx;
    const common::TimerPeriodFit r = common::FitTimerPeriod(period, fx, kTimer1TimerPrescaler, 4, 255);
    // Cleared before the early return, so a mark left from PWM mode cannot make an old duty look
    // newly typed when that mode is chosen again.
    t.dutyTyped = false;
    if (r.index < 0) return;
    // The search index is not the register code: index 0 is prescaler 16 and code 3. A count of
    // 249 at 8 MHz then gives 250 * 16 / 8000000 s, or 0.5 ms.
    t.prescalerIndex = kTimer1TimerCode[r.index];
    t.count = r.count;
    t.periodMs = static_cast<double>(r.count + 1) * kTimer1TimerPrescaler[r.index] / fx * 1000;
    return;
  }
  double period = t.periodMs / 1000;
  if (period < 8 / fx) period = 8 / fx;
  // The upper limit is two parts of 256 counts at prescaler 512, together 262144 clocks.
  if (period > 262144 / fx) period = 262144 / fx;
  const common::PwmTwoPartFit r =
      common::FitPwmTwoPart(period, t.dutyPercent / 100, t.dutyTyped, fx, kTimer1Prescaler, 8);
  // One search uses the mark up, whether or not it found a fit.
  t.dutyTyped = false;
  if (r.index < 0) return;
  // Each part register holds its counts minus one, hence the 2. A span of 248 with a first part of
  // 49 stores 49 and 199, which run for 50 and 200 counts. At prescaler 32 and 8 MHz the 250
  // counts give 1 ms, and the duty is 50 / 250, or 20%.
  const int total = r.span + 2;
  t.prescalerIndex = r.index;
  t.count = r.span - r.first;
  t.dutyCount = r.first;
  t.periodMs = static_cast<double>(total) * kTimer1Prescaler[r.index] / fx * 1000;
  t.dutyPercent = static_cast<double>(t.dutyCount + 1) / total * 100;
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Ebrel01::InitVectorTable() {
  // The position in the list is the vector number: Ext0 to Ext2 are 0 to 2, Timer0 is 13 and
  // Timer1 is 14. The unnamed places keep the later names at their numbers.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "", "", "", "", "", "", "", "",
                                   "PWM|PWM Generator interrupt", "", "Timer0", "Timer1", "", "", "", "", "", "", "WDT",
                                   "BIT"});
}

void CDev_Ebrel01::EmitOwnInit(ebrel::Slot slot) {
  if (slot != ebrel::Slot::AfterExtInt) return;
  EmitTimer0Init();
  EmitTimer1Init();
}

void CDev_Ebrel01::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this);
  const PortMasks p0 = PortMasksOf(*this, 0);
  const PortMasks p1 = PortMasksOf(*this, 1);
  // P01DB gathers bits of two ports in its own order: P10 goes to bit 2, P07 to bit 1 and P06 to
  // bit 0. Debounce on P10 and P06 gives 0x05.
  int db = 0;
  if (p1.debounce & 0x01) db |= 0x04;
  if (p0.debounce & 0x80) db |= 0x02;
  if (p0.debounce & 0x40) db |= 0x01;
  AddCodeLine("P0 direction", h, Fmt("P0IO = 0x%02X;", p0.direction));
  AddCodeLine("P0 pullup", h, Fmt("P0PU = 0x%02X;", p0.pullUp));
  // A record may have set other bits of the mask, so all but the bits of P07 and P06 are dropped
  // here.
  AddCodeLine("P07, P06 pulldown", h, Fmt("P0PD = 0x%02X;", pullDownMask & 0xC0));
  AddCodeLine("P0 open drain", h, Fmt("P0OD = 0x%02X;", p0.openDrain));
  AddCodeLine("debounce : P10, 07, 06", h, Fmt("P01DB = 0x%02X;", db));
  AddCodeLine("P0 port initial value", h, Fmt("P0   = 0x%02X;", 0));
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("P1 direction, P10 is read only", h, Fmt("P1IO = 0x%02X;", p1.direction & 0xFE));
  AddCodeLine("P1 port initial value", h, Fmt("P1   = 0x%02X;", 0));
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set port functions", h, nullptr);
  const char* const names[] = {"T0OUT", "PWM1", "PWM0", "REM", ""};
  // Paired by position with the names above, so a new function needs an entry in both lists.
  const int values[] = {0x08, 0x04, 0x02, 0x01, -1};
  AddCodeLine("P0 selection", h, Fmt("P0FSR = 0x%02X;", PinFunctionMask(names, values)));
}

void CDev_Ebrel01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction("void clock_init()", "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // The OSCCR value is the index times 8, so 8 MHz with index 3 writes 0x18. For index 0 the
  // function is still declared and called, but its body holds only comments.
  const int idx = ClampIndex(clkMode, 4, 0);
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", kIntHz[idx] / 1000000), h, nullptr);
  if (idx == 0)
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
  else
    AddCodeLine("Set Int. OSC", h, Fmt("OSCCR = 0x%02X;", idx * 8));
}

void CDev_Ebrel01::EmitExINTInit() {
  if (!ext.AnyUsed(0, 2)) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  AddCodeLine("edge : external INT.2~0", h, Fmt("EIPOL = 0x%02X;", EintPolarities(3)));
  for (int n = 0; n < 3; ++n) {
    const common::ExtIntBlock::Entry& e = ext.extInt[n];
    // An interrupt in use without its enable gets no IE bit and no routine, though EIPOL has been
    // written already.
    if (!e.use || !e.interrupt) continue;
    // The interrupt number serves as both IE bit and vector: INT2 sets 0x04 and uses vector 2.
    AddCodeLine(Fmt("Enable Ext.INT.%d", n), h, Fmt("IE |= 0x%02X;", 1 << n));
    EmitInterruptRoutine(n);
  }
}

void CDev_Ebrel01::EmitTimer0Init() {
  const tmrSetting& t = timers[0];
  if (!t.use) return;
  // The prescaler passed on is already the T0CR code from the last Compute, with 6 standing for
  // Timer1 matches, and needs no further conversion.
  ebrel::EmitTimer0(*this, Fmt("8bit timer, period = %lfmS%s", t.periodMs, t.matchInput ? " use Timer1 match" : ""),
                    t.prescalerIndex, t.count, t.outInvert, t.interrupt);
}

void CDev_Ebrel01::EmitTimer1Init() {
  const tmrSetting& t = timers[1];
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  // The prescaler code goes into bits 4 to 2 beside the constant 0x82: code 3 gives 0x8E. PWM mode
  // adds 0x20 below.
  int cr = ((t.prescalerIndex & 7) * 4) | 0x82;
  // Bit 7 inverts the output in both modes, so it is prepared before the branches that write
  // CARCR.
  int carcr = t.outInvert ? 0x80 : 0x00;
  if (t.mode == 0) {
    AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("period count", h, Fmt("T1DRH = 0x%02X;", t.count & 0xFF));
    AddCodeLine("set T1out", h, Fmt("CARCR = 0x%02X;", carcr));
  } else if (t.mode == 2) {
    AddCodeLine(Fmt("8bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
    // The first part, from which the duty is measured, goes to T1DRL and the second to T1DRH. The
    // plain timer uses T1DRH alone.
    AddCodeLine("1st period count", h, Fmt("T1DRL = 0x%02X;", t.dutyCount & 0xFF));
    AddCodeLine("2nd period count", h, Fmt("T1DRH = 0x%02X;", t.count & 0xFF));
    // PWM mode whatever the polarity; only "High first" starts the output high.
    cr |= 0x20;
    if (t.highFirst) carcr |= 0x01;
    AddCodeLine("set PWM", h, Fmt("CARCR = 0x%02X;", carcr));
    // This sets a bit in the value just written, so it has to follow the full CARCR assignment,
    // which would clear it.
    if (pwmMode[1] != 0) AddCodeLine("PWM repeat mode", h, "CARCR |= 0x02;");
    AddCodeLine("INT. time select = CARCR bit5~4", h, nullptr);
  }
  AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", cr));
  // A separate step after the assignment above, whose value has bit 0 clear.
  AddCodeLine("clear counter", h, "T1CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer1 interrupt", h, "IE2 |= 0x04;");
    EmitInterruptRoutine(kVecTimer1);
  }
}

