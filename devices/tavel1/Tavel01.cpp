/*
 * Keeps the clock, converter, timer and interrupt settings of one device, moves them between
 * project records and a property grid, and prints C init functions from them. StoreEdit puts an
 * edit into the stored settings; ComputeSettings then replaces each timer's wish with what the
 * hardware can reach and leaves the clock codes and counts that the emitters print. It therefore
 * has to run for the current system clock before the grid is refreshed or code is generated. List
 * indices serve as record values and mostly as register codes too, and grid captions and item
 * positions link the building, storing and refreshing steps, so reordering or renaming one needs a
 * matching change in the others.
 */
#include "devices/tavel1/Tavel01.h"

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerValueItems.h"
#include "devices/blocks/timer/TimerChannels.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// With a single source there is nothing to store: the combo is built at index 0 and StoreEdit has
// no branch for it.
const char* const kClockSource[] = {"Internal RC"};
// These three tables are indexed by clkMode and must stay in step: the captions, the Hz values for
// the timer searches and the MHz values printed in clock_init(). Mode 2 is 8 MHz in each.
const char* const kClockFreq[] = {"1.0", "4.0", "8.0", "16.0"};
const double kClockHz[] = {1000000.0, 4000000.0, 8000000.0, 16000000.0};
const double kClockMHz[] = {1.0, 4.0, 8.0, 16.0};

// The index is the stored trigger, and kTriggerBits in EmitADCInit turns it into register bits, so
// both need the same order.
const char* const kAdcTrigger[] = {"Not use", "Ext. INT0", "Ext. INT1", "Timer0 interrupt", "Timer1 interrupt"};
const char* const kAdcAlign[] = {"0xNNN0", "0x0NNN"};
// The index goes unchanged into the low two bits of ADCM1.
const char* const kAdcSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};


// The index is the period code written to BCCR, so the order is fixed by the register.
const char* const kBitPeriod[] = {"0.256", "0.512", "1.024", "2.048", "4.096", "8.192", "16.384", "32.768"};
// The 64 kHz list is in the order of the register codes, not sorted by length.
const char* const kBitPeriod64k[] = {"0.128", "0.064", "0.032", "0.256", "0.512", "1.024", "2.048", "4.096"};

const char* const kBodAction[] = {"Reset", "Interrupt"};
// The index selects an entry of kLevel in EmitBODInit.
const char* const kBodLevel[] = {"2.1V", "2.5V", "3.6V"};


// Same order as TimerFunction below, since the combo index is stored directly as the function.
const char* const kTimerFunction[] = {"Timer", "Capture", "PWM"};
// Timer mode counts the clock or one of the first two inputs; Capture may also use the
// external interrupt pins.
const char* const kTrigger[] = {"Clock", "EC0", "EC1", "EINT0", "EINT1"};
// The Timer list is the first three entries of kTrigger and the Capture list is all five, so an
// index means the same source in both.
constexpr int kTimerTriggers = 3;
constexpr int kCaptureTriggers = 5;
const char* const kPolarity[] = {"Low first", "High first"};

enum TimerFunction { FN_TIMER = 0, FN_CAPTURE = 1, FN_PWM = 2 };

// Positions of the items in a timer's sub-group; the refresh reaches them by position.
enum TimerItem {
  // BuildTimerUnitProperties must add its items in exactly this order, with the period and
  // frequency as two neighbouring items.
  TI_USE = 0, TI_INTERRUPT, TI_FUNCTION, TI_TRIGGER, TI_PERIOD, TI_FREQUENCY, TI_TDR, TI_POLARITY, TI_DUTY
};

// Replacements for a period or frequency of 0 or less. Both are the single-precision values
// of 1e-8 and 1e-4, which earlier versions stored; kept so old and new files agree.
const double kTypedFloor = static_cast<double>(1e-8f);
// Used by ComputeSettings when the stored period is not positive; typed values get kTypedFloor
// instead.
const double kPeriodFloorMs = static_cast<double>(1e-4f);

// The largest prescaler times the largest count; divided by the system clock it is the longest
// period, 8.388608 s at 16 MHz.
constexpr double kTimerMaxTicks = 134217728.0;  // 2048 * 65536
constexpr double kTimer0Shortest = 1.25e-7;     // 4 ticks of the 32 MHz clock

// The size test comes first because the sixth character is read. The parent group
// "Timer/Capture/PWM" shares the prefix but has '/' there, so only the numbered units pass.
bool IsTimerUnit(std::string_view name) { return name.size() >= 6 && StartsWithNoCase(name, "Timer") &&
                                                 (name[5] == '0' || name[5] == '1'); }

// Reads typed text the way the grid's hex items are read; false leaves the target alone.

}  // namespace

// ---- Records -------------------------------------------------------------------------------

CDev_Tavel01::~CDev_Tavel01() = default;

bool CDev_Tavel01::ReadRecords(const CDataReader* in) {
  // The clock record is the common one; only its low two bits select a frequency here.
  clkMode &= 3;
  if (common::ReadAdcRecord(in, adc.inUse, adc.interrupt, adc.alignLow, adc.sampling, &adc.trigger)) {
    // Older files hold the trigger in three bits; the codes 5..7 name no source.
    adc.trigger = ClampIndex(adc.trigger & 7, 5, 0);
    adc.sampling &= 3;
  }
  if (auto rest = in->FindFirst("BIT")) {
    // The values go through locals that start at the current settings, so a field the scan does
    // not write keeps its value, and masking to 0..7 keeps the index inside the eight-entry lists.
    int period = bit.period, period64k = bit.period64k;
    ScanRecord(*rest, "%d %d %d %d %d", {bit.inUse, bit.interrupt, bit.use64k, period, period64k});
    bit.period = period & 7;
    bit.period64k = period64k & 7;
  }
  if (auto rest = in->FindFirst("Bod")) {
    int level = bod.level;
    ScanRecord(*rest, "%d %d %d %d %d", {bod.lvr, bod.inUse, bod.interrupt, bod.inStop, level});
    bod.level = ClampIndex(level, 3, 0);
  }
  common::ReadDetectionInputs(in, "EXTINT", extInt);
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // A first scan reads only the timer number, because the target must be known before its
    // current values can serve as defaults for the full scan. Records for a timer other than 0 or
    // 1 are skipped.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    TimerSettings& t = timer[n];
    int trigger = t.trigger, function = t.function, tdr = t.tdr;
    double period = t.periodMs, duty = t.duty;
    ScanRecord(rest, "%d %d %d %d %d %d %d %lf %lf",
               {n, t.inUse, t.interrupt, trigger, function, tdr, t.highFirst, period, duty});
    // The longer Capture list is the bound here, as the record may belong to any function;
    // ComputeSettings drops EINT0 and EINT1 later if the function is Timer.
    t.trigger = ClampIndex(trigger, kCaptureTriggers, 0);
    t.function = ClampIndex(function, 3, FN_TIMER);
    // Only the low 16 bits fit the register pair: 0x12345 becomes 0x2345.
    t.tdr = tdr & 0xFFFF;
    // Held to what the file holds; the refresh limits a counted period to what the timer reaches.
    t.periodMs = StoredPeriodMs(period);
    t.duty = ClampReal(duty, 0.0, 100.0);
  });
  wdt.Read(in);
  if (auto rest = in->FindFirst("PCI")) {
    int mask = pciMask;
    ScanRecord(*rest, "%d", {mask});
    // One bit per pin of port 1, bit 0 for P10.
    pciMask = mask & 0xFF;
  }
  return true;
}

bool CDev_Tavel01::WriteRecords(CDataWriter* out) {
  common::WriteAdcRecord(out, adc.inUse, adc.interrupt, adc.alignLow, adc.sampling, &adc.trigger);
  out->Printf("BIT %d %d %d %d %d\n", bit.inUse ? 1 : 0, bit.interrupt ? 1 : 0, bit.use64k ? 1 : 0, bit.period,
              bit.period64k);
  out->Printf("Bod %d %d %d %d %d\n", bod.lvr ? 1 : 0, bod.inUse ? 1 : 0, bod.interrupt ? 1 : 0, bod.inStop ? 1 : 0,
              bod.level);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  for (int n = 0; n < 2; ++n) {
    const TimerSettings& t = timer[n];
    // The field order must match the scan in ReadRecords. The clock code, count and duty count are
    // left out because the searches derive them again from the period and duty. "%lf" keeps six
    // decimals, so the period is stored to the nearest 0.000001 ms.
    out->Printf("TMR%d %d %d %d %d %d %d %lf %lf\n", n, t.inUse ? 1 : 0, t.interrupt ? 1 : 0, t.trigger, t.function,
                t.tdr, t.highFirst ? 1 : 0, t.periodMs, t.duty);
  }
  wdt.Write(out);
  out->Printf("PCI %d\n", pciMask);
  return true;
}

// ---- Defaults, vectors, clock and pins -------------------------------------------------------

void CDev_Tavel01::InitDefaults() {
  adc = AdcSettings{};
  bit = BitSettings{};
  bod = BodSettings{};
  extInt[0] = extInt[1] = common::DetectionInput{};
  timer[0] = timer[1] = TimerSettings{};
  wdt = common::WdtBlock{};
  pciMask = 0;
  clkFlag = false;
  clkMode = 3;
  clkFreq = 8000000.0;
}

void CDev_Tavel01::InitVectorTable() {
  // The position in the list is the vector number, so the empty names hold places. The emitters
  // use the same numbers: 2 for pin change, 5 for the ADC, 7 and 8 for the timers, 9 for BOD, 10
  // for BIT and 11 for the watch-dog.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "PCI|Pin change interrupt", "", "", "ADC", "", "Timer0", "Timer1",
                                   "BOD", "BIT", "WDT"});
}

// The mask keeps the index inside the four-entry table whatever clkMode holds.
double CDev_Tavel01::GetSystemClock() { return kClockHz[clkMode & 3]; }

bool CDev_Tavel01::PinHasFeature(int pin, int feature) {
  switch (feature) {
    case PIN_PULLUP:
    case PIN_OPEN_DRAIN: return true;
    // The test goes by port name, and these two pins are the ones whose debounce bits EmitPortInit
    // writes to PSR0.
    case PIN_DEBOUNCE: {
      std::string name = GetPinFunctionName(NameIndex(0), pin);
      return name == "P02" || name == "P13";
    }
    default: return false;
  }
}

// ---- Property groups -------------------------------------------------------------------------

bool CDev_Tavel01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency");
  AddComboProperty(g, clkMode & 3, kClockFreq, "Int. Freq. (MHz)", "One of: 1MHz, 4MHz, 8MHz, 16MHz");
  return true;
}

bool CDev_Tavel01::BuildIoPortProperties(CPropertyGrid* grid) { return CDev_Parent::BuildIoPortProperties(grid); }

void CDev_Tavel01::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  int portBit = GetPortBit(pin);
  // A port bit holds the port in its high nibble and the bit in its low one: P13 is 0x13, so it
  // passes as port 1 and reads bit 3 of pciMask. A negative value means the pin has no port line.
  if (portBit < 0 || (portBit >> 4) != 1 || (portBit & 0x0F) > 7) return;
  AddEnableProperty("Pin change INT.", pinGroup, (pciMask >> (portBit & 7)) & 1);
}

// Builds the groups from the stored settings. StoreEdit finds its target by group and item
// caption, so a caption changed here must be changed there as well.
bool CDev_Tavel01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adc.inUse);
  AddEnableProperty("Interrupt", g, adc.interrupt);
  AddComboProperty(g, adc.trigger, kAdcTrigger, "External trigger", "One of: Not use or trigger source");
  AddComboProperty(g, adc.alignLow ? 1 : 0, kAdcAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, adc.sampling, kAdcSampling, "Sampling Freq.", "One of: fx/2, fx/4, fx/8, fx/32");
  g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bit.inUse);
  AddEnableProperty("Interrupt", g, bit.interrupt);
  AddYesNoProperty("Use 64KHz", g, bit.use64k);
  // This list and the next must stay items 3 and 4 of the group, because ShowGroup hides one of
  // them by position.
  AddComboProperty(g, bit.period & 7, kBitPeriod, "Period (ms)", "One of: 0.256ms ~ 32.768ms");
  AddComboProperty(g, bit.period64k & 7, kBitPeriod64k, "Period (ms)", "One of: 0.128ms ~ 4.096ms");
  g = AddCollapsedGroup(grid, "BOD control");
  AddEnableProperty("BOD", g, bod.inUse);
  AddComboProperty(g, bod.interrupt ? 1 : 0, kBodAction, "BOD Action", "One of: interrupt or Reset");
  AddComboProperty(g, bod.level, kBodLevel, "BOD level", "One of: BOD level list");
  common::BuildExtIntGroup(*this, grid, extInt, "INT");
  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  // The sub-group name carries the timer number back to StoreEdit and ShowGroup, which take it
  // from the sixth character.
  for (int n = 0; n < 2; ++n) BuildTimerUnitProperties(n, AddCollapsedSubGroup(g, Fmt("Timer%d", n)));
  common::BuildWdtGroup(*this, grid, wdt.wdtUse, wdt.wdtReset, wdt.wdtCount);
  return true;
}

void CDev_Tavel01::BuildTimerUnitProperties(int n, CGridProperty* group) {
  const TimerSettings& t = timer[n];
  AddUseProperty(group, t.inUse);
  AddEnableProperty("Interrupt", group, t.interrupt);
  AddComboProperty(group, t.function, kTimerFunction, "Function", "One of: Timer, Capture, PWM");
  // Starts with all five sources; ShowTimerUnit cuts the list to three for the Timer function.
  AddComboProperty(group, t.trigger, kTrigger, "Trigger source", "One of: clock and other inputs");
  common::AddTimerPeriodItems(group, t.periodMs);
  AddTextProperty(group, "TDR (CDR)", Fmt("0x%04X", t.tdr & 0xFFFF), "Specifies the TDR (CDR) register value");
  AddComboProperty(group, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  common::AddTimerDutyItem(group, t.duty);
}

// ---- Edits and refresh -----------------------------------------------------------------------

void CDev_Tavel01::StoreEdit(const std::string&, CGridProperty* prop) {
  const std::string& group = prop->GetParent()->GetName();
  const std::string& name = prop->GetName();
  const int index = GetComboIndex(prop);
  // Index 1 is the "on" choice of the two-way combos; for "BOD Action" it means Interrupt.
  const bool on = index == 1;
  auto is = [&](std::string_view n) { return EqualsNoCase(name, n); };

  if (StoreIoPortProperty(prop)) {
    // stored as every device stores its pin items
  } else if (!group.empty() && group[0] == '#') {
    // Takes up to three characters after the '#' as the pin number. If no number is read, pin
    // stays 0 and the range check below rejects it.
    int pin = 0;
    ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
    int portBit = GetPortBit(pin);
    if (is("Pin change INT.") && pin >= 1 && pin <= pinCount && portBit >= 0) {
      // The bit number alone is enough, because AddPinExtraItems offers this item on port 1 only.
      // P13 gives 0x08.
      int mask = 1 << (portBit & 7);
      pciMask = on ? (pciMask | mask) : (pciMask & ~mask);
    }
  } else if (EqualsNoCase(group, "System clock")) {
    // A new frequency makes the stored timer periods inexact until ComputeSettings fits them
    // again. That fit starts from the last reached period, not from the value first typed.
    if (is("Int. Freq. (MHz)")) clkMode = index;
  } else if (EqualsNoCase(group, "A/D convertor")) {
    common::StoreAdcItem(prop, adc.inUse, adc.interrupt, adc.alignLow, adc.sampling, &adc.trigger);
  } else if (common::StoreExtIntEdit(extInt, prop, "INT")) {
    // an "INTn" sub-group
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bit.inUse = on;
    else if (is("Interrupt")) bit.interrupt = on;
    else if (is("Use 64KHz")) bit.use64k = on;
    // Both period lists carry this name; only the one of the current clock is visible.
    else if (is("Period (ms)")) (bit.use64k ? bit.period64k : bit.period) = index;
  } else if (EqualsNoCase(group, "BOD control")) {
    if (is("BOD")) bod.inUse = on;
    else if (is("BOD Action")) bod.interrupt = on;
    else if (is("BOD level")) bod.level = index;
  } else if (IsTimerUnit(group)) {
    // IsTimerUnit has already limited the digit to 0 or 1, so the array index is in range.
    StoreTimerItem(group[5] - '0', prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(*this, prop);
  }
}

// Stores one edited item without fitting it. Period and frequency are two views of the same field,
// so the last one edited wins. Text that cannot be read as a number leaves the setting as it was.
void CDev_Tavel01::StoreTimerItem(int n, const CGridProperty* prop) {
  TimerSettings& t = timer[n];
  const std::string& name = prop->GetName();
  auto is = [&](std::string_view s) { return EqualsNoCase(name, s); };
  const int index = GetComboIndex(prop);
  double v = 0.0;
  int hex = 0;
  if (is("Use or not")) t.inUse = index == 1;
  else if (is("Interrupt")) t.interrupt = index == 1;
  else if (is("PWM polarity")) t.highFirst = index == 1;
  else if (is("Function")) t.function = index;
  else if (is("Trigger source")) t.trigger = index;
  else if (is("Period (ms)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = v <= 0.0 ? kTypedFloor : v;
  } else if (is("Frequency (Hz)")) {
    // 2000 Hz becomes 0.5 ms. A typed 0 uses the floor as a divisor and gives a huge period, which
    // the search then cuts to the longest one the timer can reach.
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = 1000.0 / (v <= 0.0 ? kTypedFloor : v);
  } else if (is("TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.tdr = hex & 0xFFFF;
  } else if (is("PWM duty (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.duty = ClampReal(v, 0.0, 100.0);
  }
}

// Brings the settings into a state that can be shown and generated. It is safe to repeat in this
// order only: limits first, then the searches, which rely on a positive period and a valid source.
void CDev_Tavel01::ComputeSettings() {
  const double fx = GetSystemClock();
  if (wdt.wdtCount < 1) wdt.wdtCount = 1;
  for (int n = 0; n < 2; ++n) {
    TimerSettings& t = timer[n];
    // Written as a negated comparison so that a NaN is replaced too; ShowTimerUnit later divides
    // by this value.
    if (!(t.periodMs > 0.0)) t.periodMs = kPeriodFloorMs;
    // Done before the search so the search and the generated code see the same source.
    int offered = t.function == FN_TIMER ? kTimerTriggers : kCaptureTriggers;
    // Switching from Capture with EINT0 (3) to Timer falls back to the clock. PWM is left out
    // because it ignores the source and keeps it for a later return to another function.
    if (t.function != FN_PWM && t.trigger >= offered) t.trigger = 0;
  }
  BestFitTimer0(fx);
  BestFitTimer1(fx);
}

void CDev_Tavel01::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "Basic interval timer")) {
    // Both period lists have the same caption, so they are reached by position and only the one
    // for the chosen clock is visible.
    if (CGridProperty* normal = g->GetSubItem(3)) normal->Show(!bit.use64k);
    if (CGridProperty* fast = g->GetSubItem(4)) fast->Show(bit.use64k);
  } else if (StartsWithNoCase(name, "Timer")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* unit = g->GetSubItem(k);
      if (IsTimerUnit(unit->GetName())) ShowTimerUnit(unit->GetName()[5] - '0', unit);
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  }
}

void CDev_Tavel01::ShowTimerUnit(int n, CGridProperty* unit) {
  const TimerSettings& t = timer[n];
  CGridProperty* trigger = unit->GetSubItem(TI_TRIGGER);
  CGridProperty* period = unit->GetSubItem(TI_PERIOD);
  CGridProperty* frequency = unit->GetSubItem(TI_FREQUENCY);
  CGridProperty* tdr = unit->GetSubItem(TI_TDR);
  CGridProperty* polarity = unit->GetSubItem(TI_POLARITY);
  CGridProperty* duty = unit->GetSubItem(TI_DUTY);
  // The positions are fixed by TimerItem, so a sub-group lacking one of these items is left
  // untouched rather than partly refreshed.
  if (!trigger || !period || !frequency || !tdr || !polarity || !duty) return;
  if (t.function == FN_TIMER || t.function == FN_CAPTURE) {
    int offered = t.function == FN_TIMER ? kTimerTriggers : kCaptureTriggers;
    ReplaceOptions(trigger, std::span(kTrigger, offered), t.trigger);
    trigger->Enable(true);
    // Counting the clock is set by period or frequency, counting an external input by the raw TDR
    // value, so one of the two views is hidden.
    period->Show(t.trigger == 0);
    frequency->Show(t.trigger == 0);
    tdr->Show(t.trigger != 0);
    polarity->Show(false);
    duty->Show(false);
  } else if (t.function == FN_PWM) {
    // PWM always counts the clock; the stored source waits for a return to Timer/Capture. The
    // full list is shown, as a reopened project builds it, so the grid does not depend on
    // which function the timer had before.
    ReplaceOptions(trigger, std::span(kTrigger), 0);
    trigger->Enable(false);
    period->Show(true);
    frequency->Show(true);
    tdr->Show(false);
    polarity->Show(true);
    duty->Show(true);
  }
  // These are the fitted values, so the grid may show something slightly different from what was
  // typed.
  period->SetValue(Fmt("%.6lf", t.periodMs));
  frequency->SetValue(Fmt("%.6lf", 1000.0 / t.periodMs));
  tdr->SetValue(Fmt("0x%04X", t.tdr & 0xFFFF));
  duty->SetValue(Fmt("%.6lf", t.duty));
}

// ---- Searches ----------------------------------------------------------------------------------

namespace tavel01 {

// Finds the clock choice and count whose period is nearest to the wish. The result holds the count
// minus one, as the register takes it, and the period really reached. For 1 ms with a 16 MHz clock
// and prescaler 1, N is 16000, so the count is 15999. When two choices fit equally well, the order
// of the clocks decides, and callers use that.
PeriodFit FitPeriod(double seconds, std::span<const TimerClock> clocks) {
  // The error |seconds - prescaler * N / clock| falls and then rises with N, strictly (the
  // steps are far above rounding), so each choice's nearest counts lie beside N = seconds *
  // clock / prescaler; a few counts either side give the same winner as trying all 65533.
  PeriodFit best;
  NearestFit fit;
  // The bar starts at the whole period, so an error has to beat that to count as a fit.
  fit.bestError = seconds;
  for (const TimerClock& c : clocks) {
    // The window of two counts either side also absorbs a floor that lands one too low through
    // rounding.
    double x = std::floor(seconds * c.clock / c.prescaler);
    // Clamping both ends to 4..65536 leaves one candidate when the wish is out of reach for this
    // prescaler: 10 s at 16 MHz undivided tries only 65536.
    double lo = std::clamp(x - 2.0, 4.0, 65536.0);
    double hi = std::clamp(x + 2.0, 4.0, 65536.0);
    for (double count = lo; count <= hi; count += 1.0) {
      double value = c.prescaler * count / c.clock;
      if (fit.Offer(std::fabs(seconds - value))) {
        best.code = c.code;
        best.count = static_cast<int>(count) - 1;
        best.seconds = value;
      }
    }
  }
  return best;
}

}  // namespace tavel01

namespace {
// Ascending order of the clock choices; codes 0..7 divide the system clock. Timer0 also has
// the fixed 32 MHz clock (code 8), visited first.
tavel01::TimerClock DividedClock(int code, double fx) {
  static const double kPrescaler[] = {1, 4, 8, 16, 64, 256, 1024, 2048};
  return {code, kPrescaler[code], fx};
}
}  // namespace

void CDev_Tavel01::BestFitTimer0(double fx) {
  tavel01::TimerClock clocks[9];
  // Twice the fastest system clock, so it gives the shortest tick of the nine choices and keeps
  // the array in ascending order.
  clocks[0] = {8, 1.0, 32000000.0};
  for (int code = 0; code < 8; ++code) clocks[code + 1] = DividedClock(code, fx);
  BestFitTimer(0, fx, clocks, kTimer0Shortest);
}

void CDev_Tavel01::BestFitTimer1(double fx) {
  tavel01::TimerClock clocks[8];
  for (int code = 0; code < 8; ++code) clocks[code] = DividedClock(code, fx);
  // Without the fixed clock, the shortest period is four ticks of the undivided system clock: 0.25
  // us at 16 MHz, 4 us at 1 MHz.
  BestFitTimer(1, fx, clocks, 4.0 / fx);
}

// Fits one timer and overwrites its period with the reached value. On Timer1 at 1 MHz, a wish of
// 0.0102 ms becomes 10 ticks, so the count is 9 and the period 0.01 ms. The clocks must come in
// ascending tick length, since PWM reverses them.
void CDev_Tavel01::BestFitTimer(int n, double fx, std::span<const tavel01::TimerClock> ascending, double shortest) {
  TimerSettings& t = timer[n];
  double seconds = ClampReal(t.periodMs / 1000.0, shortest, kTimerMaxTicks / fx);
  if (t.function != FN_PWM && t.trigger != 0) {
    // An external input counts its own events: the count is the typed TDR value.
    t.count = t.tdr & 0xFFFF;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  tavel01::PeriodFit fit;
  // PWM offers the longest ticks first, Timer and Capture the shortest, which matters when several
  // prescalers reach the same period.
  if (t.function == FN_PWM) {
    std::vector<tavel01::TimerClock> descending(ascending.rbegin(), ascending.rend());
    fit = tavel01::FitPeriod(seconds, descending);
  } else {
    fit = tavel01::FitPeriod(seconds, ascending);
  }
  t.clockCode = fit.code;
  t.count = fit.count;
  t.periodMs = fit.seconds * 1000.0;
  if (t.function != FN_PWM) return;
  // The duty is fitted against the period in ticks, hence the one added back to the register
  // value; the percentage is then replaced by the reachable one.
  const common::DutyFit duty = common::FitDuty(t.count + 1, t.duty);
  t.dutyCount = duty.dutyCount;
  t.duty = duty.dutyPercent;
}

// ---- Emitters ----------------------------------------------------------------------------------

bool CDev_Tavel01::GenerateCode() {
  // The emitters print the stored clock codes and counts as they are and fit nothing themselves.
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitBITInit();
  EmitBODInit();
  common::EmitExtIntInit(*this, extInt, "INT", "INT. 1,0");
  EmitTimerInit(0);
  EmitTimerInit(1);
  // The braces give the enable register, its bit and the vector number, which must agree with
  // InitVectorTable.
  common::EmitWdtInit(*this, wdt.wdtUse, wdt.wdtReset, false, wdt.wdtCount, {"IE1", 0x20, 11});
  return true;
}

void CDev_Tavel01::EmitPortInit() {
  // The debounce bits of P02 and P13 sit in PSR0, not in a register of their port.
  common::EmitPortInitMasks(*this, 3, {});
  const FuncHeader h("void port_init()");
  AddCodeLine("Set port functions", h, nullptr);
  // P02 goes to bit 0 and P13 to bit 1, so debounce on both gives 0x03.
  const int psr0 = ((PortMasksOf(*this, 0).debounce >> 2) & 1) | (((PortMasksOf(*this, 1).debounce >> 3) & 1) << 1);
  AddCodeLine("P13, P02 debounce", h, Fmt("PSR0 = 0x%02X;", psr0));
  static const char* const kPsr2[] = {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"};
  AddCodeLine("P1, P0 selection", h, Fmt("PSR2 = 0x%02X;", PinFunctionMask(kPsr2)));
  // AVREF and AN8 share one pin and one bit.
  static const char* const kPsr3[] = {"AN14", "AN13", "AN12", "AN11", "AN10", "AN9", "AVREF", "AN8"};
  // The weights are spelled out because eight names fill only seven bits, so a name's place in the
  // list does not give its bit.
  static const int kPsr3Bits[] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, 0x01};
  AddCodeLine("P2, P1 selection", h, Fmt("PSR3 = 0x%02X;", PinFunctionMask(kPsr3, kPsr3Bits)));
  AddCodeLine("PWM port selection", h, "//PSRPWM = 0x??;");
  // Nothing is printed for an empty mask. P10 and P13 together give PCI1 = 0x09, and the routine
  // goes to vector 2.
  if (pciMask != 0) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Set pin change interrupt", h, nullptr);
    AddCodeLine("enable PCI port", h, Fmt("PCI1 = 0x%02X;", pciMask));
    AddCodeLine("enable PCI interrupt", h, "IE |= 0x04;");
    EmitInterruptRoutine(2);
  }
}

void CDev_Tavel01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  const int mode = clkMode & 3;
  // Unlike the other init functions, clock_init() does not repeat its comment as a first line.
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", kClockMHz[mode]), h, nullptr);
  AddCodeLine("You have to care SCCR register.", h, nullptr);
  AddCodeLine("  bit7   : STOP (0=STOP2, 1=STOP1)", h, nullptr);
  AddCodeLine("  bit6~5 : system clock selector", h, nullptr);
  AddCodeLine("  bit4   : clock change", h, nullptr);
  AddCodeLine("  bit3   : IRC (0=enable, 1=disable)", h, nullptr);
  AddCodeLine("  bit2~1 : N.C.", h, nullptr);
  AddCodeLine("  bit0   : CS", h, nullptr);
  // The selector in bits 6..5 runs opposite to clkMode: 16 MHz (3) gives 0x00, 8 MHz (2) gives
  // 0x20 and 1 MHz (0) gives 0x60.
  AddCodeLine("set clock", h, Fmt("SCCR = 0x%02X;", (3 - mode) << 5));
}

void CDev_Tavel01::EmitADCInit() {
  if (!adc.inUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // Bit 5 is set only when some pin is assigned to the reference input.
  int adcm = FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00;
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", adcm));
  static const int kTriggerBits[] = {0x00, 0x80, 0x90, 0xC0, 0xD0};
  // Timer0 trigger, low alignment and fx/8 combine as 0xC0 | 0x04 | 2 = 0xC6.
  int adcm1 = (adc.trigger >= 0 && adc.trigger < 5 ? kTriggerBits[adc.trigger] : 0) | (adc.alignLow ? 0x04 : 0) |
              (adc.sampling & 3);
  AddCodeLine("trigger source, alignment, frequency", h, Fmt("ADCM1 = 0x%02X;", adcm1));
  if (adc.interrupt) EmitIrqEnable(*this, h, {"IE", 0x20, 5}, "enable ADC interrupt");
  common::EmitAdcmStartRead(adc.alignLow);
}

void CDev_Tavel01::EmitBITInit() {
  if (!bit.inUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // Bit 4 selects the 64 kHz clock and the low three bits are the index of the matching list:
  // 16.384 ms gives 0x06, and 0.256 ms from the 64 kHz list gives 0x13.
  int bccr = bit.use64k ? ((bit.period64k & 7) | 0x10) : (bit.period & 7);
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", bccr));
  if (bit.interrupt) EmitIrqEnable(*this, h, {"IE1", 0x10, 10}, "Enable BIT interrupt");
  // ORed in after the setting so the period and clock bits stay as written.
  AddCodeLine("clear BIT", h, "BCCR |= 0x08;");
}

void CDev_Tavel01::EmitBODInit() {
  if (!bod.inUse) return;
  static const int kLevel[] = {0x01, 0x03, 0x05};
  // The 3.6V level with the interrupt action gives 0x05 | 0x40 = 0x45.
  int lvir = (bod.level >= 0 && bod.level < 3 ? kLevel[bod.level] : 0x00) | (bod.interrupt ? 0x40 : 0x00);
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine("Set LVIR", h, Fmt("LVIR = 0x%02X;", lvir));
  if (bod.interrupt) EmitIrqEnable(*this, h, {"IE1", 0x08, 9}, "Enable BOD interrupt");
}

void CDev_Tavel01::EmitTimerInit(int n) {
  const TimerSettings& t = timer[n];
  if (!t.inUse) return;
  const std::string header = Fmt("void Timer%d_init()", n);
  const std::string comment = Fmt("initialize Timer%d", n);
  const FuncHeader h(header);
  OpenInitFunction(h, comment);
  // Timer0's fixed 32 MHz clock is chosen by bit 6 of the event register.
  const int fast = (n == 0 && (t.clockCode & 8)) ? 0x40 : 0x00;
  const int divider = t.clockCode & 7;
  int mode = 0, event = 0;
  switch (t.function) {
    case FN_TIMER:
    case FN_CAPTURE: {
      const bool capture = t.function == FN_CAPTURE;
      AddCodeLine(capture ? "Set Capture" : "Set Timer", h, nullptr);
      const int base = capture ? 0x20 : 0x80;
      // Uses the same limits as ComputeSettings, so kTrigger is not read past the list for this
      // function.
      const int trigger = std::clamp(t.trigger, 0, capture ? kCaptureTriggers - 1 : kTimerTriggers - 1);
      if (trigger > 0) {
        mode = base;
        // EC0, EC1, EINT0 and EINT1 give 0x04, 0x0C, 0x14 and 0x1C. The divider stays out of the
        // mode because the clock is not counted.
        event = (trigger * 8 - 8) | 4;
        RequirePinFunction(kTrigger[trigger], capture ? Fmt("Capture%d", n) : Fmt("Timer%d", n));
      } else {
        // Prescaler 16 is code 3, which adds 0x0C: 0x8C for Timer, 0x2C for Capture.
        mode = base | (divider << 2);
        event = fast;
      }
      break;
    }
    case FN_PWM:
      AddCodeLine("Set PWM", h, nullptr);
      mode = 0x40 | (divider << 2);
      // High first on the fixed 32 MHz clock gives 0x43.
      event = (t.highFirst ? 3 : 2) | fast;
      break;
    default: break;
  }
  AddCodeLine("set mode", h, Fmt("T%dCR = 0x%02X;", n, mode));
  AddCodeLine("set event", h, Fmt("T%dCR1 = 0x%02X;", n, event));
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("You must set high byte first", h, nullptr);
  // A count of 15999 is 0x3E7F and is printed as 0x3E, then 0x7F. With an external source it is
  // the typed TDR value.
  const int count = t.count & 0xFFFF;
  if (t.function == FN_PWM) {
    const int duty = t.dutyCount & 0xFFFF;
    AddCodeLine("set period HIGH", h, Fmt("PWM%dPRH = 0x%02X;", n, count >> 8));
    AddCodeLine("set period LOW", h, Fmt("PWM%dPRL = 0x%02X;", n, count & 0xFF));
    AddCodeLine("set dury HIGH", h, Fmt("PWM%dDRH = 0x%02X;", n, duty >> 8));
    AddCodeLine("set duty LOW", h, Fmt("PWM%dDRL = 0x%02X;", n, duty & 0xFF));
  } else {
    AddCodeLine("set count HIGH", h, Fmt("T%dDRH = 0x%02X;", n, count >> 8));
    AddCodeLine("set count LOW", h, Fmt("T%dDRL = 0x%02X;", n, count & 0xFF));
  }
  AddCodeLine(nullptr, h, nullptr);
  // Timer0 uses bit 0x02 and vector 7, Timer1 bit 0x04 and vector 8.
  if (t.interrupt) EmitIrqEnable(*this, h, {"IE1", 1 << (n + 1), 7 + n}, Fmt("Enable INT. (Timer/Capture/PWM%d)", n));
  AddCodeLine("clear", h, Fmt("T%dCR |= 0x03;", n));
  AddCodeLine("start", h, Fmt("T%dCR |= 0x80;", n));
}
