/*
 * Carries a block of five timers, where Timer0/1 and Timer2/3 can join into 16-bit pairs, from the
 * stored TMR records through the property grid to the generated init functions. Records and edits
 * set only the user's choices. The fit then derives the clock select, period count and duty counts
 * and replaces the period and duties with the values they give. The emit functions use these
 * derived fields as they are, so the fit has to run before them. Functions that take a single
 * timer or a span get the differences between timers as arguments.
 */
#include "devices/blocks/timer/JoinedTimers.h"

#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/kit/TypedPeriod.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/PropertyGrid.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {

// The position is the value kept in JoinedTimer::function, so the order is part of the file
// format. Timers without PWM offer just the first two.
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kBitCount[] = {"8bit", "16bit"};
const char* const kInputExternal[] = {"Clock", "External"};
const char* const kInputTimer0[] = {"Clock", "Timer0 input"};
const char* const kInputTimer2[] = {"Clock", "Timer2 input"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kDutyHelp = "Specifies the PWM duty. 20 means -> 20 vs 80";

// Prescalers by clock-select code.
const int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
// Fifteen entries take the codes 0 to 14, which leaves 15 for the Timer0 input.
const int kTimer1Prescalers[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
const int kTimer2Prescalers[] = {2, 4, 16, 64, 256, 1024, 4096};
// Three entries take the codes 0 to 2, which leaves 3 for the Timer2 input.
const int kTimer3Prescalers[] = {1, 2, 16};
// Eight entries use up the three-bit code, so Timer4 has none left for an input.
const int kTimer4Prescalers[] = {2, 4, 8, 16, 64, 256, 1024, 2048};
// Clock-select codes that stand for an input instead of a prescaler.
constexpr int kLowerExternalSelect = 7;
constexpr int kTimer1LowerSelect = 15;
constexpr int kTimer3LowerSelect = 3;

bool IsUpper(int n) { return n == 1 || n == 3; }
// Choices of "Function": Timer1 and Timer3 add PWM.
int FunctionCount(int n) { return IsUpper(n) ? 3 : 2; }

// One timer on the clock: prescaler x (count + 1) / fx, counts 3..maxCount.
void FitOnClock(JoinedTimer& t, double fx, std::span<const int> prescalers, bool descending, int maxCount) {
  // FitClock works in counts, one more than the register value, so its range 4..maxCount + 1 turns
  // into 3..maxCount after the subtraction. A result of 100 counts is stored as 99.
  ClockFit r = FitClock(fx, t.periodMs, prescalers, descending, 4, maxCount + 1);
  t.prescalerSelect = r.index;
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
}

// Indexed by n / 2, Timer0 first and Timer2 second. The empty list of lower prescalers sends a
// counted input to the typed count in FitPairTimer.
const TimerFitRule kLowerRules[] = {{kTimer0Prescalers, kLowerExternalSelect, {}},
                                     {kTimer2Prescalers, kLowerExternalSelect, {}}};
// A PWM has 10 bits, so up to 1023, and three duties. The Timer0 prescalers are here because
// Timer1 can be clocked through Timer0.
const TimerFitRule kTimer1Rule = {kTimer1Prescalers, kTimer1LowerSelect, kTimer0Prescalers, 1023, 3};
const TimerFitRule kTimer3Rule = {kTimer3Prescalers, kTimer3LowerSelect, kTimer2Prescalers, 1023, 1};

void WarnCapture(int n, bool armed) {
  if (!armed) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n), false);
}

// Writes the body of Timer1's three-channel PWM. EmitUpperTimer has already opened the function
// and adds the counter clear and interrupt afterwards. `cs` holds the clock select bits, and `out`
// is 0x80 when the timer's output pin is selected, else 0.
void EmitTimer1Pwm(CDev_Parent& dev, const JoinedTimer& t, const FuncHeader& h, int cs, int out,
                   bool splitRegisters) {
  for (int d = 0; d < 3; ++d) AddCodeLine(Fmt("    PWM %c duty = %lf%%", 'A' + d, t.dutyPercent[d]), h, nullptr);
  AddCodeLine("PWM setting", h, Fmt("T1CR = 0x%02X;", cs | 0x20));
  AddCodeLine("enable PWM", h, "T1PCR = 0x80;");
  if (splitRegisters) {
    // With separate registers each 10-bit value goes out high part first: 0x2A5 becomes 0x02 and
    // 0xA5.
    const int p = t.periodCount & 0x3FF;
    AddCodeLine("period High", h, Fmt("T1PPRH = 0x%02X;", p >> 8));
    AddCodeLine("period Low", h, Fmt("T1PPRL = 0x%02X;", p & 0xFF));
    for (int d = 0; d < 3; ++d) {
      const int c = t.dutyCount[d] & 0x3FF;
      AddCodeLine("duty High", h, Fmt("T1%cDRH = 0x%02X;", 'A' + d, c >> 8));
      AddCodeLine("duty Low", h, Fmt("T1%cDRL = 0x%02X;", 'A' + d, c & 0xFF));
    }
  } else {
    AddCodeLine("period Low", h, Fmt("T1PPR = 0x%02X;", t.periodCount & 0xFF));
    for (int d = 0; d < 3; ++d) AddCodeLine("duty Low", h, Fmt("T1%cDR = 0x%02X;", 'A' + d, t.dutyCount[d] & 0xFF));
    // The top two bits of four 10-bit values share one byte: duty A in bits 7..6, B in 5..4, C in
    // 3..2 and the period in 1..0. A period of 0x3FF with duties 0x200, 0x100 and 0 gives 0x03 |
    // 0x80 | 0x10 = 0x93.
    const int high = ((t.periodCount >> 8) & 3) | ((t.dutyCount[0] & 0x300) >> 2) | ((t.dutyCount[1] & 0x300) >> 4) |
                     ((t.dutyCount[2] & 0x300) >> 6);
    AddCodeLine("period & duty High", h, Fmt("T1PHR = 0x%02X;", high));
  }
  static const char* const kOutputs[] = {"PWM1AA", "PWM1AB", "PWM1BA", "PWM1BB", "PWM1CA", "PWM1CB"};
  // Bits 5..0 follow the order of kOutputs, so that order must stay. PWM1AA and PWM1BA selected
  // give 0xC0 | 0x20 | 0x08 = 0xE8.
  int q = 0xC0;
  for (int i = 0; i < 6; ++i)
    if (dev.FindPinBySelectedFunction(kOutputs[i]) > 0) q |= 0x20 >> i;
  AddCodeLine("enable PWM output", h, Fmt("T1PCR2 = 0x%02X;", q));
  // The three channels share one highFirst, so bits 6..4 are set together. Bit 3 is set as soon as
  // one of the six outputs is selected.
  const int r = out | (t.highFirst ? 0x70 : 0) | ((q & 0x3F) ? 0x08 : 0);
  AddCodeLine("set PWM output", h, Fmt("T1PCR3 = 0x%02X;", r));
  AddCodeLine("TODO: do yourself, PWM dalay AA & AB", h, "T1DLYA = 0x00;");
  AddCodeLine("TODO: do yourself, PWM dalay BA & BB", h, "T1DLYB = 0x00;");
  AddCodeLine("TODO: do yourself, PWM dalay CA & CB", h, "T1DLYC = 0x00;");
}

void EmitTimer4(CDev_Parent& dev, const JoinedTimer& t, int captureArmed, const JoinedTimersPart& part) {
  if (!t.use) return;
  const FuncHeader h("void Timer4_init()");
  OpenInitFunction(h, "initialize Timer4");
  // Code 5 gives 0x14 and, with 0x82, the value 0x96.
  const int cr = (ClampIndex(t.prescalerSelect, 8, 0) * 4) | 0x82;
  if (t.function == 0) {
    AddCodeLine(Fmt("16bit timer, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T4CR = 0x%02X;", cr));
  } else if (t.function == 1) {
    AddCodeLine(Fmt("16bit capture, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T4CR = 0x%02X;", cr | 0x20));
    // Bit n of captureArmed belongs to capture n, here bit 4.
    WarnCapture(4, (captureArmed >> 4) & 1);
  }
  // Both modes end with the same two count lines, as Timer4 has 16 bits and no partner.
  AddCodeLine("period count High", h, Fmt("T4HDR = 0x%02X;", (t.periodCount >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T4LDR = 0x%02X;", t.periodCount & 0xFF));
  AddCodeLine("clear counter", h, "T4CR |= 0x01;");
  // Mask 0x10 is 1 << 4 and the vector is four after Timer0's, the same pattern EmitJoinedTimers
  // uses for timers 0 to 3.
  if (t.interrupt)
    EmitIrqEnable(dev, h, {part.interruptEnable, 0x10, part.timer0Vector + 4}, "Enable Timer4 interrupt");
}

// Some grids hide the items that do not apply, others leave them in place and only disable them.
void Show(CGridProperty* g, int index, bool shown, bool hide) {
  if (hide) ShowItem(g, index, shown);
  else EnableItem(g, index, shown);
}

// Each line writes back just the bit it has tested, by plain assignment, so it clears one flag and
// leaves the others pending.
const char* const kTimer1FlagClears[] = {
    "\tif (T1ISR & 0x80) T1ISR = 0x80;\t// clear IOVR", "\tif (T1ISR & 0x40) T1ISR = 0x40;\t// clear IBTM",
    "\tif (T1ISR & 0x20) T1ISR = 0x20;\t// clear ICMA", "\tif (T1ISR & 0x10) T1ISR = 0x10;\t// clear ICMB",
    "\tif (T1ISR & 0x08) T1ISR = 0x08;\t// clear ICMC", "\tif (T1ISR & 0x04) T1ISR = 0x04;\t// clear ICAP"};

}  // namespace

void InitJoinedTimers(JoinedTimers timers) {
  for (auto& t : timers) t = JoinedTimer{};
  // Timer4 has no bit count item, so this flag is forced here and again after reading, before
  // building the grid and before fitting.
  timers[4].bit16 = true;
}

void ReadJoinedTimers(JoinedTimers timers, const CDataReader* in, const JoinedTimersPart& part) {
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The first scan reads only the number, which must be checked before it picks an array
    // element. The second scan then reads the whole record into that element.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 4) return;
    JoinedTimer& t = timers[n];
    // The field order has to match WriteJoinedTimers.
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
               {n, t.use, t.interrupt, t.bit16, t.externalInput, t.function, t.periodMs, t.captureCount, t.highFirst,
                t.dutyPercent[0], t.dutyPercent[1], t.dutyPercent[2]});
    // A function the timer does not offer is its timer mode; the count register is 16 bits.
    t.function = ClampIndex(t.function, FunctionCount(n), 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    t.captureCount &= 0xFFFF;
    for (double& d : t.dutyPercent) d = ClampReal(d, 0.0, 100.0);
  });
  // Has to follow the records, since a stored TMR4 line carries its own values for both fields.
  timers[4].bit16 = true;
  if (part.timer4ClearsInput) timers[4].externalInput = false;
}

// The clock select, period count and duty counts are left out, because the fit derives them again
// from the fields written here.
void WriteJoinedTimers(ConstJoinedTimers timers, CDataWriter* out) {
  for (int n = 0; n < 5; ++n) {
    const JoinedTimer& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", n, t.use, t.interrupt, t.bit16, t.externalInput,
                t.function, t.periodMs, t.captureCount, t.highFirst, t.dutyPercent[0], t.dutyPercent[1],
                t.dutyPercent[2]);
  }
}

// The variant for records with one duty and a timer count given by the span. functionCounts needs
// an entry for each timer, as it is indexed by the same number.
void ReadPairTimerRecords(std::span<JoinedTimer> timers, std::span<const int> functionCounts, const CDataReader* in) {
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(timers.size())) return;
    JoinedTimer& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.bit16, t.externalInput, t.function, t.periodMs, t.captureCount, t.highFirst,
                t.dutyPercent[0]});
    t.function = ClampIndex(t.function, functionCounts[n], 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    t.captureCount &= 0xFFFF;
    t.dutyPercent[0] = ClampReal(t.dutyPercent[0], 0.0, 100.0);
  });
}

// Writes the ten fields in the order ReadPairTimerRecords scans them, with one duty where
// WriteJoinedTimers has three.
void WritePairTimerRecords(std::span<const JoinedTimer> timers, CDataWriter* out) {
  for (size_t n = 0; n < timers.size(); ++n) {
    const JoinedTimer& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.bit16,
                t.externalInput, t.function, t.periodMs, t.captureCount, t.highFirst, t.dutyPercent[0]);
  }
}

// The order of the Add calls fixes the item indexes that the Show functions use, so a new item in
// the middle means changing those too.
void AddPairTimerItems(CDev_Parent& dev, CGridProperty* g, const JoinedTimer& t, const PairTimerItems& items) {
  static const char* const kInputs[][2] = {{"Clock", "External"}, {"Clock", "Timer0 input"}, {"Clock", "Carrier"}};
  static const char* const kInputHelps[] = {"One of: clock or external input", "One of: clock or Timer0 input",
                                            "One of: clock or Carrier input"};
  // The enum value is the index into both tables, so its order must match theirs.
  const int input = static_cast<int>(items.input);
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  if (items.pwm)
    dev.AddComboProperty(g, t.function, kFunction, "Function", "One of: Timer, Capture, PWM");
  else
    dev.AddComboProperty(g, t.function, std::span(kFunction, 2), "Function", "One of: Timer or Capture");
  // This optional item moves the later ones down by one. With it the period is item 5, as
  // ShowLowerTimerItems expects; without it item 4, as ShowUpperTimerItems and ShowWideTimerItems
  // expect.
  if (items.bitCountHelp) dev.AddComboProperty(g, t.bit16 ? 1 : 0, kBitCount, "bit count", items.bitCountHelp);
  dev.AddComboProperty(g, t.externalInput ? 1 : 0, kInputs[input], "input source", kInputHelps[input]);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), items.periodHelp);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt(items.tdrFormat, t.captureCount), "Specifies the TDR (CDR) register value");
  if (!items.pwm) return;
  dev.AddComboProperty(g, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent[0]), kDutyHelp);
}

void PreparePairTimers(std::span<JoinedTimer> timers) {
  for (JoinedTimer& t : timers) {
    // The negated >= also catches a NaN, which a plain < would let through.
    if (!(t.periodMs >= kJoinedTimerRefreshFloor)) t.periodMs = kJoinedTimerRefreshFloor;
    if (t.function == 2) t.externalInput = false;
  }
}

void BuildJoinedTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, JoinedTimers timers, const JoinedTimersPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  // Repeats the forced values so that the items show them even when no read or fit came before.
  timers[4].bit16 = true;
  if (part.timer4ClearsInput) timers[4].externalInput = false;
  for (int n = 0; n < 5; ++n) {
    // ShowJoinedTimerGroup and StoreJoinedTimerEdit find the timer again by the digit in this
    // name, so the text must keep the digit at position 5.
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    const JoinedTimer& t = timers[n];
    const bool upper = IsUpper(n);
    dev.AddUseProperty(s, t.use);
    dev.AddEnableProperty("Interrupt", s, t.interrupt);
    if (upper)
      dev.AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
    else
      dev.AddComboProperty(s, ClampIndex(t.function, 2, 0), std::span(kFunction, 2), "Function",
                           "One of: Timer or Capture");
    if (n == 0 || n == 2) {
      dev.AddComboProperty(s, t.bit16 ? 1 : 0, kBitCount, "bit count", part.bitCountHelp);
      dev.AddComboProperty(s, t.externalInput ? 1 : 0, kInputExternal, "input source",
                           "One of: clock or external input");
    } else if (n == 1) {
      dev.AddComboProperty(s, t.externalInput ? 1 : 0, kInputTimer0, "input source", "One of: clock or Timer0 input");
    } else if (n == 3) {
      dev.AddComboProperty(s, t.externalInput ? 1 : 0, kInputTimer2, "input source", "One of: clock or Timer2 input");
    }
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
    // Timer4 ends here, and without an input source its period and frequency are items 3 and 4.
    if (n == 4) continue;
    // Only a joined lower timer has a 16-bit count, so the others show two hex digits.
    const std::string tdr =
        (n == 0 || n == 2) && t.bit16 ? Fmt("0x%04X", t.captureCount & 0xFFFF) : Fmt("0x%02X", t.captureCount & 0xFF);
    AddTextProperty(s, "TDR (CDR)", tdr, "Specifies the TDR (CDR) register value");
    if (!upper) continue;
    dev.AddComboProperty(s, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
    if (n == 1) {
      AddTextProperty(s, "PWM duty A (%)", Fmt("%.6lf", t.dutyPercent[0]), kDutyHelp);
      AddTextProperty(s, "PWM duty B (%)", Fmt("%.6lf", t.dutyPercent[1]), kDutyHelp);
      AddTextProperty(s, "PWM duty C (%)", Fmt("%.6lf", t.dutyPercent[2]), kDutyHelp);
    } else {
      AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent[0]), kDutyHelp);
    }
  }
}

// Finds the field by the item's name, so the names here must equal those used when the grid is
// built. A number that cannot be read leaves the field as it was.
void StorePairTimerEdit(JoinedTimer& t, const CGridProperty* prop, int functionCount, bool capTypedPeriod) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const int index = CDev_Parent::GetComboIndex(prop);
  // Holds for each two-way choice, where the second entry stands for true.
  const bool on = index == 1;
  double v = 0;
  int hex = 0;
  const double floor = kJoinedTimerEditFloor;
  if (is("Use or not")) {
    t.use = on;
  } else if (is("Interrupt")) {
    t.interrupt = on;
  } else if (is("bit count")) {
    t.bit16 = on;
  } else if (is("input source")) {
    t.externalInput = on;
  } else if (is("PWM polarity")) {
    t.highFirst = on;
  } else if (is("Function")) {
    t.function = ClampIndex(index, functionCount, 0);
    // Choosing PWM drops the external input at once, because a PWM is fitted on the clock.
    if (t.function == 2) t.externalInput = false;
  } else if (is("Period (ms)")) {
    // A period of zero or less becomes the edit floor, which also keeps the frequency 1000 /
    // period finite.
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = capTypedPeriod ? TypedPeriodMs(v, floor) : (v <= 0 ? floor : v);
  } else if (is("Frequency (Hz)")) {
    // The frequency itself is not kept, only the period it stands for: 50 Hz is stored as 1000 /
    // 50 = 20 ms.
    if (ReadItemLeadingDouble(prop, v))
      t.periodMs = capTypedPeriod ? TypedFrequencyPeriodMs(v, floor) : 1000 / (v <= 0 ? floor : v);
  } else if (is("TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.captureCount = hex & 0xFFFF;
  } else if (is("PWM duty (%)") || is("PWM duty A (%)")) {
    // A timer with one duty names the item without a letter, and both names lead to element 0.
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent[0] = ClampReal(v, 0.0, 100.0);
  } else if (is("PWM duty B (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent[1] = ClampReal(v, 0.0, 100.0);
  } else if (is("PWM duty C (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.dutyPercent[2] = ClampReal(v, 0.0, 100.0);
  }
}

// Returns true once the item lies in the sub-group of one of the five timers, whether or not its
// name matched a field.
bool StoreJoinedTimerEdit(JoinedTimers timers, const CGridProperty* prop, const JoinedTimersPart& part) {
  if (!prop || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  if (!StartsWithNoCase(group, "Timer")) return false;
  // The digit follows the five letters of "Timer". The main group "Timer/Capture/PWM" passes the
  // prefix test too but has no digit there.
  const int n = ChannelDigit(group, 5, 5);
  if (n < 0) return false;
  StorePairTimerEdit(timers[n], prop, FunctionCount(n), part.capTypedPeriod);
  return true;
}

// Takes the cases in order: a PWM on the clock, a timer or capture on the clock, then a counted
// input. `lower` may be null for a timer that has no timer below it.
void FitPairTimer(JoinedTimer& t, const JoinedTimer* lower, double fx, const TimerFitRule& rule, int maxCount) {
  if (t.function == 2 && rule.duties > 0) {
    // A PWM searches the prescalers with the descending flag set, unlike the other modes, and up
    // to its own maximum count.
    FitOnClock(t, fx, rule.prescalers, true, rule.pwmMaxCount);
    for (int d = 0; d < rule.duties; ++d) {
      // The duty is a share of the whole period, so the register value is raised by one to the
      // number of counts. The typed percentage is then replaced by the one the chosen count gives.
      DutyFit r = FitDuty(t.periodCount + 1, t.dutyPercent[d]);
      t.dutyCount[d] = r.dutyCount;
      t.dutyPercent[d] = r.dutyPercent;
    }
    return;
  }
  if (!t.externalInput) {
    FitOnClock(t, fx, rule.prescalers, false, maxCount);
    return;
  }
  // The input's code takes the place of a prescaler code, and the search below does not change it
  // again.
  t.prescalerSelect = rule.inputSelect;
  if (rule.lowerPrescalers.empty() || !lower || lower->externalInput) {
    // The typed count is the period, and no search re-derives the period.
    t.periodCount = t.captureCount & 0xFFFF;
    t.periodMs = AsSaved(t.periodMs);
    return;
  }
  const int n = static_cast<int>(rule.lowerPrescalers.size());
  // The lower timer's prescaler is the only clock on offer here. With Timer0 at select 3 that is
  // 32, so Timer1's period is 32 x (count + 1) / fx. The lower timer must already be fitted, or
  // its old select would be used.
  const int one[] = {rule.lowerPrescalers[ClampIndex(lower->prescalerSelect, n, 0)]};
  // Only the counts and the period are taken from the result. Its index would always be 0, as the
  // table has a single entry.
  ClockFit r = FitClock(fx, t.periodMs, one, false, 4, 256);
  t.periodCount = r.counts - 1;
  t.periodMs = r.periodMs;
}

void FitJoinedTimer(JoinedTimers timers, int n, double fx) {
  if (n < 0 || n > 4) return;
  JoinedTimer& t = timers[n];
  // Timer4 skips FitPairTimer: it has neither a PWM nor a selectable input, just the 16-bit range.
  if (n == 4) FitOnClock(t, fx, kTimer4Prescalers, false, 65535);
  else if (n == 1) FitPairTimer(t, &timers[0], fx, kTimer1Rule, 255);
  else if (n == 3) FitPairTimer(t, &timers[2], fx, kTimer3Rule, 255);
  else FitPairTimer(t, nullptr, fx, kLowerRules[n / 2], t.bit16 ? 65535 : 255);
}

void FitJoinedTimers(JoinedTimers timers, double fx, const JoinedTimersPart& part) {
  timers[4].bit16 = true;
  if (part.timer4ClearsInput) timers[4].externalInput = false;
  // Ascending order matters, because Timer1 and Timer3 read the clock select that their lower
  // timer has just been given.
  for (int n = 0; n < 5; ++n) {
    JoinedTimer& t = timers[n];
    // Below the stand-in a period kept for a counted input would not survive the file's six
    // decimals; every search's lower bound lies above it.
    const bool low = part.raisePeriodToFloor ? !(t.periodMs >= kJoinedTimerRefreshFloor) : t.periodMs <= 0;
    // Without raisePeriodToFloor only a period of zero or less is replaced. With it, a period
    // below the floor or a NaN is replaced as well.
    if (low) t.periodMs = kJoinedTimerRefreshFloor;
    // PWM runs from the clock only.
    if (t.function == 2) t.externalInput = false;
    // Runs before `use` may be cleared below, so a timer taken as a high byte still has matching
    // counts and period.
    FitJoinedTimer(timers, n, fx);
    // A 16-bit Timer0 (Timer2) takes Timer1 (Timer3) as its high byte.
    if (IsUpper(n) && timers[n - 1].use && timers[n - 1].bit16) t.use = false;
  }
}

// Items 5 and 6 are the period and frequency, item 7 the TDR. The input source decides which of
// them apply, because a counted input has no period to derive.
void ShowLowerTimerItems(CGridProperty* g, const JoinedTimer& t, bool hide) {
  Show(g, 5, !t.externalInput, hide);
  Show(g, 6, !t.externalInput, hide);
  Show(g, 7, t.externalInput, hide);
  SetItemText(g, 5, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 6, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(g, 7, t.bit16 ? Fmt("0x%04X", t.captureCount & 0xFFFF) : Fmt("0x%02X", t.captureCount & 0xFF));
}

void ShowUpperTimerItems(CGridProperty* g, const JoinedTimer& t, const JoinedTimer& lower, int duties, UpperUse use,
                         bool hide) {
  // Taken whole by a 16-bit lower timer.
  const bool taken = lower.use && lower.bit16;
  if (use == UpperUse::ReshowEnablingGroup) g->Enable(true);
  // Sets all items first, so the lines below can switch single ones off again for the mode and the
  // input.
  for (int i = 0; i < g->GetSubItemsCount(); ++i) EnableItem(g, i, !taken);
  // ClearWhenTaken touches the use item only when the timer is taken. The other modes show t.use
  // on each refresh.
  if (use != UpperUse::ClearWhenTaken) ShowOption(SubItem(g, 0), t.use ? 1 : 0);
  else if (taken) ShowOption(SubItem(g, 0), 0);
  const bool pwm = t.function == 2;
  // A PWM shows "Clock" as its input source and locks the item, to match the fit.
  if (pwm) {
    ShowOption(SubItem(g, 3), 0);
    EnableItem(g, 3, false);
  }
  // Item 7 is the polarity and the duties start at 8, so three duties cover items 7 to 10.
  for (int i = 7; i < 8 + duties; ++i) Show(g, i, pwm, hide);
  for (int d = 0; d < duties; ++d) SetItemText(g, 8 + d, Fmt("%.6lf", t.dutyPercent[d]));
  // The period gives way to the TDR only when both timers count an input. With the lower timer on
  // the clock, FitPairTimer can still derive a period.
  const bool periodShown = !(t.externalInput && lower.externalInput);
  Show(g, 4, periodShown, hide);
  Show(g, 5, periodShown, hide);
  Show(g, 6, !periodShown, hide);
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 5, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(g, 6, Fmt("0x%02X", t.captureCount & 0xFF));
}

// For a timer that is 16 bits wide by itself: there is no bit count item, so the period is item 4,
// and the TDR has four digits. Items 7 and 8 exist only with a PWM, hence `withPwm`.
void ShowWideTimerItems(CGridProperty* g, const JoinedTimer& t, bool withPwm, bool hide) {
  if (withPwm) {
    const bool pwm = t.function == 2;
    if (pwm) ShowOption(SubItem(g, 3), 0);
    EnableItem(g, 3, !pwm);
    Show(g, 7, pwm, hide);
    Show(g, 8, pwm, hide);
    SetItemText(g, 8, Fmt("%.6lf", t.dutyPercent[0]));
  }
  Show(g, 4, !t.externalInput, hide);
  Show(g, 5, !t.externalInput, hide);
  Show(g, 6, t.externalInput, hide);
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 5, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(g, 6, Fmt("0x%04X", t.captureCount & 0xFFFF));
}

void ShowJoinedTimerGroup(CGridProperty* group, ConstJoinedTimers timers, const JoinedTimersPart& part) {
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* g = group->GetSubItem(s);
    const int n = ChannelDigit(g->GetName(), 5, 5);
    // Sub-items that are not timer groups are passed over, so the group may hold other items as
    // well.
    if (!g->IsGroup() || n < 0) continue;
    const JoinedTimer& t = timers[n];
    // Only the two texts can change for Timer4, as none of its items depend on an input or a
    // partner.
    if (n == 4) {
      SetItemText(g, 3, Fmt("%.6lf", t.periodMs));
      SetItemText(g, 4, Fmt("%.6lf", 1000 / t.periodMs));
    } else if (IsUpper(n)) {
      const UpperUse use = part.reshowUpperUse ? UpperUse::ReshowEnablingGroup : UpperUse::ClearWhenTaken;
      ShowUpperTimerItems(g, t, timers[n - 1], n == 1 ? 3 : 1, use, true);
    } else {
      ShowLowerTimerItems(g, t, true);
    }
  }
}

// Lets a part that keeps TimerChannel records use the emit functions here. Duties, polarity and
// the typed count are not copied and keep their defaults.
JoinedTimer JoinedTimerOf(const TimerChannel& t) {
  JoinedTimer j;
  j.use = t.use;
  j.interrupt = t.interrupt;
  j.bit16 = t.sixteenBit;
  j.externalInput = t.extInput;
  j.function = t.function;
  j.periodMs = t.periodMs;
  j.prescalerSelect = t.clockSelect;
  j.periodCount = t.count;
  return j;
}

// Emits Timer0 or Timer2, and in 16-bit mode also sets up the timer above it, which then gets no
// use of its own after FitJoinedTimers.
void EmitLowerTimer(CDev_Parent& dev, const JoinedTimer& t, const TimerPairRegs& r, bool captureArmed) {
  if (!t.use) return;
  const int n = r.lower;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  int k;
  if (t.externalInput) {
    // The external select 7 in bits 4..2: 7 * 4 = 0x1C.
    k = 0x1C;
    dev.RequirePinFunction(r.ecPin, Fmt("Timer%d", n));
  } else {
    k = ClampIndex(t.prescalerSelect, 8, 0) * 4;
  }
  // A part without an output pin passes null, which must be tested before the search.
  if (r.lowerOutput && dev.FindPinBySelectedFunction(r.lowerOutput) > 0) k |= 0x40;
  const int cr = k | 0x82;
  const int w = t.bit16 ? 16 : 8;
  // When joined, the upper timer's control register is set first and its data register takes the
  // high byte. For Timer0 with count 0x1234, T1DR gets 0x12 and T0DR gets 0x34.
  auto countLines = [&](int upperValue) {
    if (t.bit16) {
      AddCodeLine("16bit", h, Fmt("T%dCR = 0x%02X;", n + 1, upperValue));
      AddCodeLine("period count High", h, Fmt("T%dDR = 0x%02X;", n + 1, (t.periodCount >> 8) & 0xFF));
      AddCodeLine("period count Low", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
    } else {
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
    }
  };
  auto comment = [&](const char* kind) {
    AddCodeLine(t.externalInput ? Fmt("%dbit %s, use external input %s", w, kind, r.ecPin)
                                : Fmt("%dbit %s, period = %lfmS", w, kind, t.periodMs),
                h, nullptr);
  };
  if (t.function == 0) {
    comment("timer");
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, cr));
    countLines(r.joinedTimer);
  } else if (t.function == 1) {
    comment("capture");
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, cr | 0x20));
    countLines(r.joinedCapture);
    // A negative number means that the capture uses the external interrupt of its own number;
    // otherwise the warning names the given one.
    if (r.lowerCaptureInt < 0) WarnCapture(n, captureArmed);
    else if (!captureArmed)
      AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, r.lowerCaptureInt), false);
  }
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) EmitIrqEnable(dev, h, r.lowerIrq, Fmt("Enable Timer%d interrupt", n));
}

// Emits Timer1 or Timer3. Apart from the registers in `r`, `wide` decides the bit layout: the
// three-channel timer differs in its clock select, mode bits and counter clear.
void EmitUpperTimer(CDev_Parent& dev, const JoinedTimer& t, const JoinedTimer& lower, const TimerPairRegs& r,
                    bool captureArmed, bool splitPwmRegisters) {
  if (!t.use) return;
  const int n = r.lower + 1;
  const bool wide = r.threeChannels;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  // On the lower timer's input Timer1 gets select 15, which becomes 0x0F, and Timer3 gets 3, which
  // becomes 0x0C.
  const int s = t.externalInput ? r.inputSelect : t.prescalerSelect;
  // The three-channel timer keeps its clock select in bits 3..0, the others in bits 3..2.
  const int b = wide ? (s & 0x0F) : ((s & 3) << 2);
  const bool output = dev.FindPinBySelectedFunction(r.upperOutput) > 0;
  const int o = output ? 0x80 : 0;
  // Only timer and capture call this. A PWM merges the output bit `o` into the register it writes
  // anyway, so a separate line would be overwritten.
  auto outputLine = [&]() {
    if (output) AddCodeLine(Fmt("enable T%d output", n), h, Fmt("%s = 0x%02X;", wide ? "T1PCR3" : r.pwmHigh, o));
  };
  // Names the period only where one was derived, following the same three cases as FitPairTimer.
  auto comment = [&](const char* kind) {
    std::string text;
    if (!t.externalInput) text = Fmt("8bit %s, period = %lfmS", kind, t.periodMs);
    else if (lower.externalInput) text = Fmt("8bit %s, using Timer%d clock", kind, n - 1);
    else text = Fmt("8bit %s, period = %lfmS, using Timer%d clock", kind, t.periodMs, n - 1);
    AddCodeLine(text, h, nullptr);
  };
  if (t.function == 0) {
    comment("timer");
    AddCodeLine("timer setting", h, Fmt("T%dCR = 0x%02X;", n, b | (wide ? 0x20 : 0x02)));
    outputLine();
    AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
  } else if (t.function == 1) {
    comment("capture");
    outputLine();
    AddCodeLine("capture setting", h, Fmt("T%dCR = 0x%02X;", n, b | (wide ? 0x60 : 0x12)));
    AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.periodCount & 0xFF));
    WarnCapture(n, captureArmed);
  } else if (t.function == 2) {
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    if (wide) {
      EmitTimer1Pwm(dev, t, h, b, o, splitPwmRegisters);
    } else {
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent[0]), h, nullptr);
      // The pin is required only when it is not selected yet and the part names an owner for the
      // message.
      if (!output && r.pwmPinOwner) dev.RequirePinFunction(r.upperOutput, r.pwmPinOwner);
      // Select 1 gives 0x04 | 0x22 = 0x26, or 0xA6 with the high level first.
      AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, b | 0x22 | (t.highFirst ? 0x80 : 0)));
      // Holds the period's top bits in 3..2, the duty's in 1..0 and the output bit. A period of
      // 0x3FF with duty 0x1FF and the output selected gives 0x0C | 0x01 | 0x80 = 0x8D.
      AddCodeLine(r.highComment, h,
                  Fmt("%s = 0x%02X;", r.pwmHigh, (((t.periodCount >> 8) & 3) << 2) | ((t.dutyCount[0] >> 8) & 3) | o));
      AddCodeLine("period Low", h, Fmt("%s = 0x%02X;", r.pwmPeriod, t.periodCount & 0xFF));
      AddCodeLine(r.dutyComment, h, Fmt("%s = 0x%02X;", r.pwmDuty, t.dutyCount[0] & 0xFF));
    }
  }
  // The clear bit differs too: 0x10 on the three-channel timer, 0x01 on the others.
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x%02X;", n, wide ? 0x10 : 0x01));
  if (!t.interrupt) return;
  if (wide) {
    AddCodeLine(nullptr, h, nullptr);
    static const char* const kMask[] = {"set Timer1 INT. mask",
                                        "- T1IMSK.7 : OVRMSK, Overflow INT.",
                                        "- T1IMSK.6 : BTMMSK, Bottom INT.",
                                        "- T1IMSK.5 : CMAMSK, Compare / PWM-A Match INT.",
                                        "- T1IMSK.4 : CMBMSK, PWM-B Match INT.",
                                        "- T1IMSK.3 : CMCMSK, PWM-C Match INT.",
                                        "- T1IMSK.2 : CAPMSK, Capture INT."};
    for (const char* line : kMask) AddCodeLine(line, h, nullptr);
    // 0xFC sets bits 7..2, one for each of the six sources listed above. The mask is written
    // before the interrupt is enabled.
    AddCodeLine("TODO: do yourself, interrupt masking", h, "T1IMSK = 0xFC;");
    AddCodeLine(nullptr, h, nullptr);
  }
  EmitIrqEnable(dev, h, r.upperIrq, Fmt("Enable Timer%d interrupt", n));
}

void EmitJoinedTimers(CDev_Parent& dev, ConstJoinedTimers timers, int captureArmed, const JoinedTimersPart& part) {
  // Timer n uses bit n of the enable register and the n-th vector after Timer0's: n = 3 gives mask
  // 0x08 and timer0Vector + 3.
  auto irq = [&](int n) { return IrqEnable{part.interruptEnable, 1 << n, part.timer0Vector + n}; };
  const TimerPairRegs pairs[] = {
      {.lower = 0, .ecPin = "EC0", .lowerOutput = "T0O", .upperOutput = "T1O", .joinedTimer = 0xBF,
       .joinedCapture = 0xFF, .inputSelect = kTimer1LowerSelect, .threeChannels = true, .lowerIrq = irq(0),
       .upperIrq = irq(1)},
      {.lower = 2, .ecPin = "EC2", .lowerOutput = "T2O", .upperOutput = "T3O", .joinedTimer = 0x4F,
       .joinedCapture = 0x5F, .inputSelect = kTimer3LowerSelect, .pwmHigh = "T3PWHR", .pwmPeriod = "T3PPR",
       .pwmDuty = "T3PDR", .highComment = "set period High, PWM duty High", .dutyComment = "PWM duty Low",
       .lowerIrq = irq(2), .upperIrq = irq(3)}};
  // The functions come out in the order Timer0 to Timer3, with Timer4 last. The upper timer also
  // gets the lower one, since its comment depends on that timer's input.
  for (const TimerPairRegs& r : pairs) {
    const int n = r.lower;
    EmitLowerTimer(dev, timers[n], r, (captureArmed >> n) & 1);
    EmitUpperTimer(dev, timers[n + 1], timers[n], r, (captureArmed >> (n + 1)) & 1, part.timer1SplitRegisters);
  }
  EmitTimer4(dev, timers[4], captureArmed, part);
}

// The span points to a static array, so a caller may keep it.
std::span<const char* const> JoinedTimer1FlagClears() { return kTimer1FlagClears; }

}  // namespace common
