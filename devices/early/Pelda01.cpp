/*
 * Holds the settings of one device, shows them in a property grid, saves them as text records and
 * generates the C initialization functions for them. An edit passes through StoreEdit into the
 * fields; ComputeSettings then fits clocks and counts, and ShowGroup writes the achieved periods
 * and duties back to the grid. The searches leave clock codes and register counts in the timer and
 * watchdog settings, and the Emit methods format those without searching again, so ComputeSettings
 * has to run after a change and before GenerateCode. ShowGroup finds items by position, which ties
 * it to the order in which the Build methods add them.
 */
#include "devices/early/Pelda01.h"

#include <cmath>

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/early/TimerItems.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC"};
// The names, the MHz values and the SCCR codes run in step, indexed by clkMode & 3: mode 2 is 8
// MHz and writes 0x00, mode 3 is 16 MHz and writes 0x01.
const char* const kIntFreq[] = {"1.0", "4.0", "8.0", "16.0"};
const double kIntFreqMHz[] = {1.0, 4.0, 8.0, 16.0};
const int kSccr[] = {0x03, 0x02, 0x00, 0x01};
constexpr int kDefaultClkMode = 2;
const char* const kAdcTrigger[] = {"Not use", "Ext. INT0", "Ext. INT1", "PCI", "Timer0 interrupt", "Timer1 interrupt"};
// Runs in step with kAdcTrigger, so a new trigger source needs an entry at the same position in
// both lists.
const int kAdcTriggerCode[] = {0x00, 0x80, 0x90, 0xA0, 0xC0, 0xD0};
const char* const kBodAction[] = {"Reset", "Interrupt"};
const char* const kBodLevel[] = {"2.1V", "2.5V", "3.6V"};
// Register codes for the entries of kBodLevel at the same positions. The limit of 3 is repeated
// where bodLevel is read, shown and emitted, so a longer list means changing it there too.
const int kBodLevelCode[] = {0x01, 0x03, 0x05};
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kTimer2Function[] = {"Timer"};
const char* const kPolarity[] = {"Low first", "High first"};

// Timer0 and Timer1 divide fx by these (clock-select codes 0..7); Timer0's code 8 is a fixed
// 32 MHz clock, tried before the others. Timer2 has prescalers of its own.
const int kTimerPrescalers[] = {1, 4, 8, 16, 64, 256, 1024, 2048};
// One period of 32 MHz in seconds, 31.25 ns. It does not depend on fx, so Timer0 keeps this tick
// at every RC frequency.
constexpr double kFixedTick = 3.125e-8;
constexpr int kFixedClockCode = 8;
// The position in this list is itself the clock-select code that goes into T2CR, so the order must
// not change.
const int kTimer2Prescalers[] = {4, 8, 16, 64, 256, 1024, 2048, 4096};

// The watchdog's own clocks in the order they are tried, with their WDTMR codes.
struct WdtClock {
  // The clock in Hz; dividing a count by it gives seconds, while the stored watchdog period is in
  // milliseconds.
  double hz;
  int code;
};
const WdtClock kWdtClocks[] = {{8000000.0, 0}, {4000000.0, 1}, {1000000.0, 2}, {250000.0, 3}, {62500.0, 4},
                               {15625.0, 5},   {8000.0, 8},    {4000.0, 9},    {3906.25, 6},  {2000.0, 10},
                               {976.5625, 7},  {500.0, 11},    {125.0, 12},    {62.5, 13},    {31.25, 14},
                               {15.625, 15}};

// These numbers are positions in the name list of InitVectorTable. Timer1 has no constant because
// EmitTimerInit reaches it as kVecTimer0 + 1, so the two timers must stay neighbours there.
constexpr int kVecPci = 2, kVecTimer0 = 3, kVecAdc = 5, kVecWdt = 6, kVecBod = 7, kVecTimer2 = 8;

// In milliseconds. The value is the float nearest to 1e-4 widened to double, which differs
// slightly from the double literal 1e-4; dropping the cast would change the number handed to the
// searches.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

// How many trigger sources a function offers: the clock and the two counter inputs for a
// timer, also the two external interrupts for a capture.
int TriggerCount(int function) { return function == 1 ? 5 : 3; }

}  // namespace

CDev_Pelda01::CDev_Pelda01() {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock -----------------------------------------------------------

void CDev_Pelda01::InitDefaults() {
  // The defaults must agree with each other: clkMode 2 is the 8 MHz entry of kIntFreqMHz, and
  // clkFreq repeats that frequency in Hz.
  clkFlag = false;
  clkMode = kDefaultClkMode;
  clkFreq = 8000000.0;
  adc = common::AdcmConverter{};
  lvrOff = bodUse = bodInterrupt = bodDebounce = bodInStop = false;
  bodLevel = 0;
  for (auto& e : extInt) e = extIntSetting{};
  for (auto& t : timers) t = timerSetting{};
  wdt = early::WdtPeriodSettings{};
  wdt.use = true;
  wdt.reset = true;
  // BestFitWdt reaches this period exactly: 256 counts of the 976.5625 Hz clock last 262.144 ms,
  // which gives code 7 and a count register of 255.
  wdt.periodMs = 262.144;
  pciMask = 0;
}

// The order of the names fixes the vector numbers: "Ext0" is 0 and "Timer2" is 8. The kVec
// constants and the loop in EmitExINTInit rely on it.
void CDev_Pelda01::InitVectorTable() {
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "PCI|Pin change interrupt", "Timer0", "Timer1", "ADC", "WDT", "BOD",
                                   "Timer2"});
}

// Returns fx in Hz, worked out from clkMode alone; clkFreq plays no part, so changing only that
// field leaves the searches as they were.
double CDev_Pelda01::GetSystemClock() { return kIntFreqMHz[clkMode & 3] * 1000000; }

bool CDev_Pelda01::ReadRecords(const CDataReader* in) {
  // Only the low two bits choose the RC frequency; the clock, the grid and SCCR all read them.
  clkMode &= 3;
  adc.Read(in, 6);
  if (auto rest = in->FindFirst("Bod")) {
    ScanRecord(*rest, "%d %d %d %d %d %d", {lvrOff, bodUse, bodInterrupt, bodDebounce, bodInStop, bodLevel});
    // The level is used as an index into the combo list and kBodLevelCode, so a stored value
    // outside 0..2 is brought into range here.
    bodLevel = ClampIndex(bodLevel, 3, 0);
  }
  common::ReadDetectionInputs(in, "EXTINT", extInt, 3);
  // Records are written as "TMR0 ...", so the text after the prefix begins with the timer number.
  // It is scanned alone first, because the number must be known to lie in 0..2 before a reference
  // into timers is taken; other records are ignored.
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 2) return;
    timerSetting& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %d %d %d %lf %lf",
               {n, t.use, t.interrupt, t.trigger, t.function, t.tdr, t.highFirst, t.periodMs, t.dutyPercent});
    t.function = ClampIndex(t.function, 3, 0);
    t.trigger = ClampIndex(t.trigger, 5, 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    // The register is written as two bytes, so only 16 bits are kept: a stored 0x12345 becomes
    // 0x2345.
    t.tdr &= 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
  });
  early::ReadWdtPeriodRecord(wdt, in);
  common::ReadPinChangeRecord(pciMask, in);
  return true;
}

// The field order of each record has to match the scan lists in ReadRecords, as the values carry
// no names. Swapping two fields on one side only would load saved projects into the wrong
// settings.
bool CDev_Pelda01::WriteRecords(CDataWriter* out) {
  adc.Write(out);
  out->Printf("Bod %d %d %d %d %d %d\n", lvrOff, bodUse, bodInterrupt, bodDebounce, bodInStop, bodLevel);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  for (int n = 0; n < 3; ++n) {
    const timerSetting& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %d %d %lf %lf\n", n, t.use, t.interrupt, t.trigger, t.function, t.tdr,
                t.highFirst, t.periodMs, t.dutyPercent);
  }
  early::WriteWdtPeriodRecord(wdt, out);
  common::WritePinChangeRecord(pciMask, out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Pelda01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency");
  // This is item 1 of the group, the position ShowGroup uses to show the selected frequency again.
  AddComboProperty(g, clkMode & 3, kIntFreq, "Int. Freq. (MHz)", "One of: 1MHz, 4MHz, 8MHz, 16MHz");
  return true;
}

void CDev_Pelda01::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::AddPinChangeItem(*this, pinGroup, pin, 1, pciMask);
}

bool CDev_Pelda01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid, kAdcTrigger);

  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  // The field stores the opposite of what is shown: lvrOff is true when LVR is disabled, so it is
  // inverted here and again in StoreEdit.
  AddEnableProperty("LVR", g, !lvrOff);
  AddEnableProperty("BOD", g, bodUse);
  // Items 2 to 5, from this one to the level, are those ShowGroup enables only while BOD is in
  // use; an item inserted before them shifts that range.
  AddComboProperty(g, bodInterrupt ? 1 : 0, kBodAction, "BOD Action", "One of: interrupt or Reset");
  AddEnableProperty("BOD debounce", g, bodDebounce);
  AddEnableProperty("BOD in STOP", g, bodInStop);
  AddComboProperty(g, ClampIndex(bodLevel, 3, 0), kBodLevel, "BOD level", "One of: BOD level list");

  common::BuildExtIntGroup(*this, grid, extInt, "EINT", kDetection, "One of: edge (rising, falling, both)");

  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  BuildTimer01Properties(0, AddCollapsedSubGroup(g, "Timer0"));
  BuildTimer01Properties(1, AddCollapsedSubGroup(g, "Timer1"));
  BuildTimer2Properties(AddCollapsedSubGroup(g, "Timer2"));

  early::BuildWdtPeriodGroup(*this, grid, wdt);
  return true;
}

// ShowGroup relies on these positions: 2 function, 3 trigger, 4 and 5 period and frequency, 6 TDR,
// 7 polarity, 8 duty. A new item belongs at the end, or the indexes there must move with it.
void CDev_Pelda01::BuildTimer01Properties(int n, CGridProperty* g) {
  const timerSetting& t = timers[n];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(g, ClampIndex(t.trigger, 5, 0), triggerSources, "Trigger source", "One of: clock and other inputs");
  common::AddTimerPeriodItems(g, t.periodMs);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", t.tdr & 0xFFFF), "Specifies the TDR (CDR) register value");
  AddComboProperty(g, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  common::AddTimerDutyItem(g, t.dutyPercent);
}

// The layout is shorter than that of the other two timers: with no trigger item, period and
// frequency sit at 3 and 4, which is why ShowGroup handles Timer2 in a branch of its own.
void CDev_Pelda01::BuildTimer2Properties(CGridProperty* g) {
  const timerSetting& t = timers[2];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, 0, kTimer2Function, "Function", "Timer function only");
  common::AddTimerPeriodItems(g, t.periodMs);
}

// ---- Edits -------------------------------------------------------------------------------

void CDev_Pelda01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int k = GetComboIndex(prop);
  // For two-choice items, true means the second entry. For "BOD Action" that is "Interrupt", so
  // the same flag can be stored directly in bodInterrupt.
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Int. Freq. (MHz)")) clkMode = k & 3;
  }
  // Groups whose name starts with '#' hold pin settings. The port code gets the edit first, and
  // only what it does not accept is tried as a pin-change item.
  if (!group.empty() && group[0] == '#' && !StoreIoPortProperty(prop)) common::StorePinChangeEdit(*this, prop, pciMask);
  if (EqualsNoCase(group, "A/D convertor")) adc.StoreEdit(prop);
  if (EqualsNoCase(group, "BOD control")) {
    if (is("LVR")) lvrOff = !on;
    else if (is("BOD")) bodUse = on;
    else if (is("BOD Action")) bodInterrupt = on;
    else if (is("BOD debounce")) bodDebounce = on;
    else if (is("BOD in STOP")) bodInStop = on;
    else if (is("BOD level")) bodLevel = k;
  }
  common::StoreExtIntEdit(extInt, prop, "EINT");
  if (StartsWithNoCase(group, "Timer")) {
    // The digit follows the five letters of "Timer", so "Timer1" gives 1. A negative result means
    // the group names none of the three timers, and nothing is stored.
    const int n = ChannelDigit(group, 5, 3);
    if (n >= 0) {
      timerSetting& t = timers[n];
      int hex = 0;
      // Timer2 has only the timer function and no trigger, so both of its fields are held at 0
      // whatever index arrives.
      if (is("Function")) t.function = n == 2 ? 0 : k;
      else if (is("Trigger source")) t.trigger = n == 2 ? 0 : k;
      else if (is("TDR (CDR)")) t.tdr = ReadHexItem(prop, hex) ? hex & 0xFFFF : t.tdr;
      else early::StoreTimerItem(t, prop, early::kTypedPeriodFloor);
    }
  }
  if (EqualsNoCase(group, "Watch-dog timer")) early::StoreWdtPeriodEdit(wdt, prop);
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Pelda01::ComputeSettings() {
  // Masked before GetSystemClock and the searches below, so the grid, the fits and the generated
  // SCCR value all use the same frequency.
  clkMode &= 3;
  // A trigger the timer's function does not offer goes back to the clock before the search,
  // so the count always comes from what the refresh shows.
  for (int n = 0; n < 2; ++n) {
    timerSetting& t = timers[n];
    // A capture offers five sources and a timer three, so trigger 4 falls back to 0 when the
    // function changes from capture to timer. A PWM is left out because it ignores the trigger and
    // keeps it for a later change of function.
    if (t.function != 2 && t.trigger >= TriggerCount(t.function)) t.trigger = 0;
  }
  const double fx = GetSystemClock();
  // A period of zero or below is replaced by the floor of about 0.0001 ms, so the searches and the
  // frequency shown by ShowGroup start from a positive value.
  for (timerSetting& t : timers)
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  BestFitTimer2(fx);
  BestFitWdt();
}

// Runs on settings that ComputeSettings has already corrected, and so shows the period and duty
// the hardware counts can reach, not the figures that were typed.
void CDev_Pelda01::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    ShowOption(SubItem(g, 1), clkMode & 3);
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "BOD control")) {
    for (int item = 2; item <= 5; ++item) EnableItem(g, item, bodUse);
  } else if (StartsWithNoCase(name, "Timer")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      const int n = ChannelDigit(sub->GetName(), 5, 3);
      if (!sub->IsGroup() || n < 0) continue;
      const timerSetting& t = timers[n];
      if (n == 2) {
        // The function combo has a single entry, so it is shown disabled.
        EnableItem(sub, 2, false);
        SetItemText(sub, 3, Fmt("%.6lf", t.periodMs));
        SetItemText(sub, 4, Fmt("%.6lf", FrequencyOf(t.periodMs)));
        continue;
      }
      ShowOption(SubItem(sub, 2), t.function);
      const bool pwm = t.function == 2;
      if (pwm) {
        // A PWM counts the clock; the stored trigger waits for the other functions. The full
        // list is shown, as a reopened project builds it, whatever the function was before.
        ReplaceOptions(SubItem(sub, 3), std::span(triggerSources), 0);
      } else {
        // The list is cut to the sources this function offers. ComputeSettings has already reset a
        // trigger beyond that length, so the selected index always lies within the shortened list.
        ReplaceOptions(SubItem(sub, 3), std::span(triggerSources, TriggerCount(t.function)), t.trigger);
      }
      EnableItem(sub, 3, !pwm);
      // With the clock as source the period is searched, so period and frequency are shown; with
      // an input as source the count is typed, so only the TDR item is. A PWM counts the clock
      // even if a trigger is stored.
      ShowItem(sub, 4, pwm || t.trigger == 0);
      ShowItem(sub, 5, pwm || t.trigger == 0);
      ShowItem(sub, 6, !pwm && t.trigger != 0);
      ShowItem(sub, 7, pwm);
      ShowItem(sub, 8, pwm);
      SetItemText(sub, 4, Fmt("%.6lf", t.periodMs));
      SetItemText(sub, 5, Fmt("%.6lf", FrequencyOf(t.periodMs)));
      SetItemText(sub, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
      SetItemText(sub, 8, Fmt("%.6lf", t.dutyPercent));
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    early::ShowWdtPeriodGroup(g, wdt);
  }
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Pelda01::BestFitTimer0(double fx) { BestFitTimer(0, fx); }

void CDev_Pelda01::BestFitTimer1(double fx) { BestFitTimer(1, fx); }

// Replaces the requested period with the nearest one the timer can count and stores the clock code
// and register value for it. At 8 MHz, 1 ms is exactly 8000 counts of prescaler 1 and also 125
// counts of prescaler 64, so ties are common and the candidate order matters.
void CDev_Pelda01::BestFitTimer(int n, double fx) {
  timerSetting& t = timers[n];
  const bool pwm = t.function == 2;
  // For an input clock the function leaves before the fit, so clockSelect keeps its earlier value.
  // EmitTimerInit does not use it in that case.
  if (!pwm && t.trigger != 0) {
    // An input clocks the timer: the count is the typed TDR, the period stays as entered.
    t.countReg = t.tdr & 0xFFFF;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // Timer0 tries the fixed 32 MHz clock first, then fx / prescaler; both in table order, or
  // from the last down for a PWM. Every tick is a power-of-two multiple of the shortest, so
  // equal periods are equal doubles and the tie rule alone decides between them.
  double ticks[9];
  // Maps a position in ticks to its clock-select code. The two differ for Timer0, where position 0
  // is the fixed clock with code 8 and position 1 is prescaler 1 with code 0.
  int codes[9];
  int count = 0;
  if (n == 0) {
    ticks[count] = kFixedTick;
    codes[count++] = kFixedClockCode;
  }
  for (int code = 0; code < 8; ++code) {
    ticks[count] = kTimerPrescalers[code] / fx;
    codes[count++] = code;
  }
  // The shortest period is four counts of the fastest tick: 4 * 31.25 ns = 125 ns for Timer0, 4 /
  // fx for Timer1. The upper limit below is 2048 * 65536 / fx, about 16.78 s at 8 MHz.
  const double lower = n == 0 ? 1.25e-7 : 4 / fx;
  const common::ClockFit r =
      common::FitTicks(std::span(ticks, count), t.periodMs, lower, 134217728.0 / fx, pwm, 4, 65536);
  t.clockSelect = codes[r.index];
  // The register holds one less than the count, so 65536 counts fit 16 bits as 0xFFFF. This
  // differs from the typed TDR above, which is taken unchanged.
  t.countReg = r.counts - 1;
  t.periodMs = r.periodMs;
  if (!pwm) return;
  // The duty is fitted to the count just found, hence the + 1 to undo the register form. The typed
  // percentage is then replaced by the one that whole counts can give.
  const common::DutyFit d = common::FitDuty(t.countReg + 1, t.dutyPercent);
  t.dutyReg = d.dutyCount;
  t.dutyPercent = d.dutyPercent;
}

// Counts stop at 256 because T2DR is a single byte. At 8 MHz the longest period is therefore 4096
// * 256 / fx = 131.072 ms.
void CDev_Pelda01::BestFitTimer2(double fx) {
  timerSetting& t = timers[2];
  const common::ClockFit r =
      common::FitClock(fx, t.periodMs, kTimer2Prescalers, false, 4, 256, common::CandidateOrder::QuotientFirst);
  // The index needs no mapping here, as the position in kTimer2Prescalers is the clock code.
  t.clockSelect = r.index;
  t.countReg = r.counts - 1;
  t.periodMs = r.periodMs;
}

// Tries every count of every clock. For 1 ms, 250 counts at 250 kHz, 8 at 8 kHz and 4 at 4 kHz all
// fit exactly; the last one tried wins, giving code 9 and a count register of 3. The result does
// not depend on fx, because the watchdog has its own clocks.
void CDev_Pelda01::BestFitWdt() {
  double t = wdt.periodMs / 1000;
  // The limits are the ends of the reachable range: 4 counts at 8 MHz are 0.5 us, and 256 counts
  // at 15.625 Hz are 16.384 s.
  if (t < 5e-7) t = 5e-7;
  else if (t > 16.384) t = 16.384;
  NearestFit fit;
  // The starting error equals the period itself, so a candidate longer than twice the wanted
  // period cannot be chosen.
  fit.bestError = t;
  WdtClock best = kWdtClocks[0];
  int bestCount = 4;
  for (const WdtClock& clock : kWdtClocks)
    for (int c = 4; c <= 256; ++c)
      // c / clock in one division: the clocks are not all power-of-two steps apart, and only so
      // do two clocks that reach the same period give the same double (the later one wins).
      if (fit.Offer(std::fabs(t - c / clock.hz))) {
        best = clock;
        bestCount = c;
      }
  wdt.clockSelect = best.code;
  wdt.countReg = bestCount - 1;
  wdt.periodMs = bestCount / best.hz * 1000;
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Pelda01::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  // The extra bit 0x20 is passed only when some pin has been given the AVref function.
  adc.Emit(*this, kAdcTriggerCode, FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00, {"IE", 0x20, kVecAdc});
  EmitBODInit();
  EmitExINTInit();
  EmitTimerInit(0);
  EmitTimerInit(1);
  EmitTimer2Init();
  EmitWDTInit();
  return true;
}

void CDev_Pelda01::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this, {0, 1});
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("set port's debounce time", h, "//DBTSR = 0xXX;");
  // Each name list and its value list run in step and end together, with an empty name and -1.
  // Adding a function to one without the other shifts the values after it or loses the end mark.
  static const char* const kP0H[] = {"AN6", "AN5", "AN4", ""};
  static const int kP0HValues[] = {0x30, 0x0C, 0x03, -1};
  static const char* const kP0L[] = {"AN3", "EINT0", "AN2", "AN1", "EC0", "AN0", ""};
  static const int kP0LValues[] = {0xC0, 0x10, 0x30, 0x0C, 0x02, 0x03, -1};
  static const char* const kP1H[] = {"EINT1", "EC1", "AN13", "Avref", "AN12", "PWM0", "AN11", ""};
  static const int kP1HValues[] = {0x10, 0x20, 0x30, 0x30, 0x0C, 0x02, 0x03, -1};
  static const char* const kP1L[] = {"PWM1", "AN10", "AN9", "AN8", "AN7", ""};
  static const int kP1LValues[] = {0x80, 0xC0, 0x30, 0x0C, 0x03, -1};
  AddCodeLine("P0 selection High", h, Fmt("P0FSRH = 0x%02X;", PinFunctionMask(kP0H, kP0HValues)));
  AddCodeLine("P0 selection Low", h, Fmt("P0FSRL = 0x%02X;", PinFunctionMask(kP0L, kP0LValues)));
  AddCodeLine("P1 selection High", h, Fmt("P1FSRH = 0x%02X;", PinFunctionMask(kP1H, kP1HValues)));
  AddCodeLine("P1 selection Low", h, Fmt("P1FSRL = 0x%02X;", PinFunctionMask(kP1L, kP1LValues)));
  common::EmitPinChange(*this, pciMask, IrqEnable{"IE", 0x04, kVecPci});
}

void CDev_Pelda01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", kIntFreqMHz[clkMode & 3]), h, nullptr);
  for (const char* note : {"You have to care SCCR register.", "  bit7   : N.C.", "  bit6   : 1=WDTRCON",
                           "  bit5~3 : STOP release time", "  bit2   : N.C.", "  bit1~0 : system clock selector"})
    AddCodeLine(note, h, nullptr);
  // SCCR accepts a write only between the two SYSCON_AR lines, so the generated order must stay
  // unlock, write, lock.
  AddCodeLine("Enable permission to access SCCR", h, Fmt("SYSCON_AR = 0x%02X;", common::kSysconAccessKey & 0xFF));
  AddCodeLine("set clock", h, Fmt("SCCR = 0x%02X;", kSccr[clkMode & 3]));
  AddCodeLine("Disable permission", h, Fmt("SYSCON_AR = 0x%02X;", common::kSysconRelock & 0xFF));
}

void CDev_Pelda01::EmitBODInit() {
  // Collects BODR from the settings: BOD in use at 2.5V with interrupt and debounce gives 0x03 |
  // 0x40 | 0x20 = 0x63. The LVR bit is added outside the block because it applies even when BOD is
  // unused.
  int v = 0;
  if (bodUse) {
    v = (bodLevel >= 0 && bodLevel < 3) ? kBodLevelCode[bodLevel] : 0x00;
    if (bodInterrupt) v |= 0x40;
    if (bodDebounce) v |= 0x20;
    if (bodInStop) v |= 0x08;
  }
  if (lvrOff) v |= 0x80;
  // With a level in range this happens only when BOD is unused and LVR stays on; no BOD_init is
  // generated then.
  if (v == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine("Set BODR", h, Fmt("BODR = 0x%02X;", v));
  if (bodUse && bodInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x02, kVecBod}, "Enable BOD interrupt");
}

void CDev_Pelda01::EmitExINTInit() {
  if (!early::OpenExtIntInit(*this, extInt, "EINT")) return;
  const FuncHeader h("void ExINT_init()");
  int interrupts = 0;
  for (int n = 0; n < 2; ++n) {
    // Only inputs that are both used and set to interrupt get a routine and an IE bit. The loop
    // number serves as the vector number too, since Ext0 and Ext1 are vectors 0 and 1.
    if (!extInt[n].use || !extInt[n].interrupt) continue;
    interrupts |= 1 << n;
    EmitInterruptRoutine(n);
  }
  const early::EdgeMasks m = early::EdgeDetectionMasks(extInt);
  AddCodeLine("set positive edge", h, Fmt("EIEDGEP = 0x%02X;", m.positive));
  AddCodeLine("set negative edge", h, Fmt("EIEDGEN = 0x%02X;", m.negative));
  if (interrupts) AddCodeLine("INT. 1,0", h, Fmt("IE |= 0x%02X;", interrupts));
}

void CDev_Pelda01::EmitTimerInit(int n) {
  if (n < 0 || n > 1) return;
  const timerSetting& t = timers[n];
  if (!t.use) return;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const int k = t.clockSelect & 7;
  // Code 8 does not fit the three select bits, so k becomes 0 and the fixed clock is chosen
  // through 0x40 in T0CR1 instead. Timer1 never sets that bit.
  const int x = (n == 0 && (t.clockSelect & 0x08)) ? 0x40 : 0;
  // The compute step has already put the trigger within what the function offers.
  const int trigger = ClampIndex(t.trigger, 5, 0);
  int cr = 0, cr1 = 0;
  if (t.function == 2) {
    AddCodeLine("Set PWM", h, nullptr);
    // The select code sits in bits 2 to 4: prescaler 64 has code 4, so a PWM gets 0x10 | 0x40 =
    // 0x50, and a clocked timer below gets 0x10 | 0x80 = 0x90.
    cr = (k << 2) | 0x40;
    cr1 = (t.highFirst ? 0x03 : 0x02) | x;
  } else {
    const bool capture = t.function == 1;
    AddCodeLine(capture ? "Set Capture" : "Set Timer", h, nullptr);
    const int mode = capture ? 0x20 : 0x80;
    if (trigger == 0) {
      cr = (k << 2) | mode;
      cr1 = x;
    } else {
      cr = mode;
      // Trigger 0 is the clock, so the inputs are numbered from trigger 1: trigger 1 gives 0x04,
      // trigger 2 gives 0x0C and trigger 4 gives 0x1C.
      cr1 = ((trigger - 1) << 3) | 0x04;
      // The chosen input only works if a pin carries its function, so the need is registered under
      // the name of this timer or capture.
      RequirePinFunction(triggerSources[trigger], Fmt(capture ? "Capture%d" : "Timer%d", n));
    }
  }
  AddCodeLine("set mode", h, Fmt("T%dCR = 0x%02X;", n, cr));
  AddCodeLine("set event", h, Fmt("T%dCR1 = 0x%02X;", n, cr1));
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("You must set high byte first", h, nullptr);
  if (t.function == 2) {
    // A count of 8000 is stored as 7999 = 0x1F3F, so this line writes 0x1F and the next 0x3F. The
    // high byte goes first, as the generated note demands.
    AddCodeLine("set period HIGH", h, Fmt("PWM%dPRH = 0x%02X;", n, (t.countReg >> 8) & 0xFF));
    AddCodeLine("set period LOW", h, Fmt("PWM%dPRL = 0x%02X;", n, t.countReg & 0xFF));
    AddCodeLine("set dury HIGH", h, Fmt("PWM%dDRH = 0x%02X;", n, (t.dutyReg >> 8) & 0xFF));
    AddCodeLine("set duty LOW", h, Fmt("PWM%dDRL = 0x%02X;", n, t.dutyReg & 0xFF));
  } else {
    AddCodeLine("set count HIGH", h, Fmt("T%dDRH = 0x%02X;", n, (t.countReg >> 8) & 0xFF));
    AddCodeLine("set count LOW", h, Fmt("T%dDRL = 0x%02X;", n, t.countReg & 0xFF));
  }
  AddCodeLine(nullptr, h, nullptr);
  if (t.interrupt)
    EmitIrqEnable(*this, h, IrqEnable{"IE", 1 << (n + 3), kVecTimer0 + n}, Fmt("Enable INT. (Timer/Capture/PWM%d)", n));
  // Clearing and starting come last, after the mode, the counts and the interrupt enable are in
  // place, so the timer does not start on unset values.
  AddCodeLine("clear", h, Fmt("T%dCR |= 0x03;", n));
  AddCodeLine("start", h, Fmt("T%dCR |= 0x80;", n));
}

void CDev_Pelda01::EmitTimer2Init() {
  const timerSetting& t = timers[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  AddCodeLine("Set Timer", h, nullptr);
  // Prescaler 1024 is entry 5 of kTimer2Prescalers, so the mode value is (5 << 2) | 0x80 = 0x94.
  AddCodeLine("set mode", h, Fmt("T2CR = 0x%02X;", ((t.clockSelect & 7) << 2) | 0x80));
  AddCodeLine("set count", h, Fmt("T2DR = 0x%02X;", t.countReg & 0xFF));
  AddCodeLine(nullptr, h, nullptr);
  if (t.interrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x04, kVecTimer2}, "Enable INT. (Timer2)");
  AddCodeLine("clear", h, "T2CR |= 0x03;");
  AddCodeLine("start", h, "T2CR |= 0x80;");
}

void CDev_Pelda01::EmitWDTInit() {
  // Unlike the timer functions, this one is generated even when the watchdog is unused, because
  // turning it off takes a line of its own that clears bit 0 of WDTMR.
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize WDT");
  if (!wdt.use) {
    AddCodeLine("disable WDT", h, "WDTMR &= 0xFE;");
    return;
  }
  early::EmitWdtPeriodLines(*this, wdt, {"IE1", 0x01, kVecWdt});
}
