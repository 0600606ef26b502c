/*
 * Models one microcontroller for a configuration tool: it keeps the chip's peripheral settings,
 * loads and saves them as text records, shows them in a property grid and turns them into C
 * initialization code. An edit first changes the stored setting through StoreEdit; ComputeSettings
 * then fits both timers to the system clock, and ShowValues writes the fitted figures back to the
 * grid. The timer emitters use the stored prescaler, count and duty as they stand, so the fit has
 * to come before code generation. Grid captions and item positions are shared between the
 * builders, StoreEdit and the show methods, and must change together.
 */
#include "devices/tavel3/Ulvar01.h"

#include <cmath>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/tavel3/Tavel3Blocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC"};
const char* const kIntFreq[] = {"4.0", "2.0"};
const char* const kDataAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
// BCCR takes the list position plus one, so reordering these entries changes the generated clock
// setting.
const char* const kBitClock[] = {"fBIT/4", "fBIT/8", "fBIT/16", "fBIT/32", "fBIT/64", "fBIT/128", "fBIT/256"};
const char* const kDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};
const char* const kFunction0[] = {"Timer"};
// The position here is not the stored function code: PWM is choice 1 in the list but is stored as
// kFunctionPwm, which is 2.
const char* const kFunction1[] = {"Timer", "PWM"};
const char* const kBitCount[] = {"8bit", "16bit"};
const char* const kInputSource[] = {"Clock", "Timer0 input"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kWdtAction[] = {"Interrupt", "Reset"};
const char* const kWdtClock[] = {"fBIT/1", "fBIT/2", "fBIT/4", "fBIT/8"};

// Timer0's prescalers and Timer1's, by clock-select code.
const int kTimer0Prescalers[] = {2, 4, 16, 64, 256, 1024, 4096};
// A position in this table is written to T1CR as the clock-select code, so the order is fixed.
// Codes 0 to 2 are prescalers; the next one, 3, is the Timer0 input.
const int kTimer1Prescalers[] = {1, 2, 16};
// Timer1's clock-select code for "Timer0 input".
constexpr int kTimer0InputCode = 3;
// A position in kBitClock, here fBIT/128; the emitter turns it into register code 6.
constexpr int kDefaultBitClock = 5;
constexpr int kFunctionPwm = 2;

// True only when exactly one hexadecimal value was scanned, which lets the caller keep its old
// setting when the text is not a number.
bool ReadHex(const CGridProperty* item, unsigned& out) { return ScanRecord(item->GetValue(), " %x", {out}) == 1; }

// The emitters pass these same numbers to EmitInterruptRoutine, for instance 18 for the ADC and 22
// for BIT, so a number changed here must be changed there too.
const common::VectorSlot kVectors[] = {
    {1, "INT_Ext0()", "External interrupt 0"}, {13, "INT_Timer0()", "Timer0 interrupt"},
    {14, "INT_Timer1()", "Timer1 interrupt"}, {18, "INT_ADC()", "ADC interrupt"},
    {21, "INT_WDT()", "Watch-dog timer interrupt"}, {22, "INT_BIT()", "BIT interrupt"},
};
const tavel3::PartInfo kInfo{nullptr, 23, kVectors};

}  // namespace

CDev_Ulvar01::CDev_Ulvar01() : PartDevice(kInfo) { InitDefaults(); }

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Ulvar01::InitDefaults() {
  clkFrequencyIndex = 0;
  adcUse = adcInterrupt = adcAlign = false;
  adcSampling = 0;
  bitUse = bitInterrupt = false;
  bitClock = kDefaultBitClock;
  extUse = extInterrupt = false;
  extDetection = 0;
  // The whole struct is reset, which also drops fitted values such as prescaler and count;
  // polarity is then set to "Low first" explicitly.
  for (auto& t : timers) {
    t = tavel3::TimerSettings{};
    t.pwmPolarity = false;
  }
  wdtUse = wdtReset = false;
  wdtCount = 0;
  wdtClock = 0;
}

// A block without a record keeps the values it already had, and the result is true even if no
// record is found. List positions are checked straight after scanning because they later index
// option lists and go into register values.
bool CDev_Ulvar01::ReadRecords(const CDataReader* in) {
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d", {adcUse, adcInterrupt, adcAlign, adcSampling});
    adcSampling = ClampIndex(adcSampling, 4, 0);
  }
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %d", {bitUse, bitInterrupt, bitClock});
    // The default, which is also what BCCR gets for a code outside the list.
    bitClock = ClampIndex(bitClock, 7, kDefaultBitClock);
  }
  // There is one set of external interrupt fields, so if several EXTINT records are present, each
  // one visited overwrites the one before.
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d", {extUse, extInterrupt, extDetection});
    extDetection = ClampIndex(extDetection, 4, 0);
  });
  static const tavel3::TimerLimits kLimits[] = {{3, 2, ~0, true}, {3, 2, ~0, true}};
  tavel3::ReadTimers(in, timers, kLimits, tavel3::TimerRecord::NoReserved);
  // Timer0 is a timer only; Timer1 offers Timer and PWM. Anything else stored is a timer.
  for (int n = 0; n < 2; ++n)
    if (n == 0 || timers[n].function != kFunctionPwm) timers[n].function = 0;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d %d", {wdtUse, wdtReset, wdtCount, wdtClock});
    // Cut to the register's eight bits as the grid's edit does; a stored 0 stays 0 until the
    // group raises it.
    if (wdtCount != 0) wdtCount = (wdtCount & 0xFF) ? (wdtCount & 0xFF) : 1;
    wdtClock = ClampIndex(wdtClock, 4, 0);
  }
  return true;
}

// The field order of each record has to match the scan order in ReadRecords, since the fields
// carry no names.
bool CDev_Ulvar01::WriteRecords(CDataWriter* out) {
  out->Printf("ADC %d %d %d %d\n", adcUse, adcInterrupt, adcAlign, adcSampling);
  out->Printf("BIT %d %d %d\n", bitUse, bitInterrupt, bitClock);
  out->Printf("EXTINT %d %d %d\n", extUse, extInterrupt, extDetection);
  tavel3::WriteTimers(out, timers, tavel3::TimerRecord::NoReserved);
  out->Printf("WDT %d %d %d %d\n", wdtUse, wdtReset, wdtCount, wdtClock);
  return true;
}

// A missing reader is a failure, but a missing CLK record is not: the frequency already set stays
// in force.
bool CDev_Ulvar01::ReadClock(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d", {clkFrequencyIndex});
    // Every value but 0 means the 2 MHz clock; held as 1 so the grid shows what runs.
    if (clkFrequencyIndex != 0) clkFrequencyIndex = 1;
  }
  return true;
}

bool CDev_Ulvar01::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d\n", clkFrequencyIndex);
  return true;
}

// The timer searches take this value as fx, so changing the frequency choice changes the fitted
// counts and periods at the next ComputeSettings.
double CDev_Ulvar01::GetSystemClock() { return clkFrequencyIndex == 0 ? 4000000.0 : 2000000.0; }

// Decides by pin name: P23 has neither pull-up nor open drain, P22 lacks open drain alone, and a
// feature not listed here is reported as present.
bool CDev_Ulvar01::PinHasFeature(int pin, int feature) {
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
      return name != "P23";
    case PIN_OPEN_DRAIN:
      return name != "P23" && name != "P22";
    default:
      return true;
  }
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Ulvar01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, 0, kClockSource, "Clock source", "Internal RC only");
  AddComboProperty(g, clkFrequencyIndex != 0 ? 1 : 0, kIntFreq, "Int. Freq. (MHz)", "One of: 2MHz, 4MHz");
  return true;
}

// The captions are what StoreEdit compares against, so a renamed group or item no longer stores
// its edits. Unlike the clock builder, this one reports success when there is no grid.
bool CDev_Ulvar01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, adcAlign ? 1 : 0, kDataAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, ClampIndex(adcSampling, 4, 0), kSampling, "Sampling Freq.", "One of: fx/2, fx/4, fx/8, fx/32");
  g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bitUse);
  AddEnableProperty("Interrupt", g, bitInterrupt);
  AddComboProperty(g, ClampIndex(bitClock, 7, 0), kBitClock, "Clock in (fBIT=OSC/1,024)", "One of: fBIT/4~256");
  // The group appears only if the chosen package has a pin with this name.
  if (FindPinByName("EINT0") >= 1) {
    g = AddCollapsedGroup(grid, "Ext. interrupt");
    CGridProperty* s = AddCollapsedSubGroup(g, "EINT0");
    AddUseProperty(s, extUse);
    AddEnableProperty("Interrupt", s, extInterrupt);
    AddComboProperty(s, ClampIndex(extDetection, 4, 0), kDetection, "Detection", "One of: level or edge");
  }
  g = AddCollapsedGroup(grid, "Timer/PWM");
  BuildTimer0Properties(AddCollapsedSubGroup(g, "Timer0"));
  BuildTimer1Properties(AddCollapsedSubGroup(g, "Timer1"));
  g = AddCollapsedGroup(grid, "Watch-dog timer");
  AddUseProperty(g, wdtUse);
  AddComboProperty(g, wdtReset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  AddComboProperty(g, ClampIndex(wdtClock, 4, 0), kWdtClock, "Clock in", "One of: fBIT/1, fBIT/2, fBIT/4, fBIT/8");
  // This changes the setting itself and not just the text shown, so building the grid turns a
  // stored 0 into 1, the same minimum that an edit enforces.
  if (wdtCount < 1) wdtCount = 1;
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", wdtCount), "Specifies Watch-dog timer's 8bit count value");
  return true;
}

// ShowTimerGroup addresses these items by position: 2 is the function, 4 the period and 5 the
// frequency. An item inserted in between would shift the values it writes.
void CDev_Ulvar01::BuildTimer0Properties(CGridProperty* g) {
  const tavel3::TimerSettings& t = timers[0];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, 0, kFunction0, "Function", "One of: Timer only");
  AddComboProperty(g, t.bitCount ? 1 : 0, kBitCount, "bit count", "One of:8bit or 16bit");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
}

// Positions matter here as well: 0 is the use switch, 3 the input source, 4 and 5 period and
// frequency, 6 and 7 the PWM polarity and duty. Period and frequency sit at the same places as in
// Timer0's group, though item 3 differs.
void CDev_Ulvar01::BuildTimer1Properties(CGridProperty* g) {
  const tavel3::TimerSettings& t = timers[1];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, t.function != 0 ? 1 : 0, kFunction1, "Function", "One of: Timer, PWM");
  AddComboProperty(g, t.inputSource ? 1 : 0, kInputSource, "input source", "One of: clock or Timer0 input");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddComboProperty(g, t.pwmPolarity ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Ulvar01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int index = GetComboIndex(prop);
  // For two-way items the second option is the "true" one, such as 0x0NNN for the alignment or
  // Reset for the watchdog action.
  const bool second = IsSecondChoice(prop);

  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Int. Freq. (MHz)")) clkFrequencyIndex = index;
  }
  if (EqualsNoCase(group, "A/D convertor")) {
    if (IsNamed(prop, "Use or not")) adcUse = second;
    else if (IsNamed(prop, "Interrupt")) adcInterrupt = second;
    else if (IsNamed(prop, "Data align (12bit)")) adcAlign = second;
    else if (IsNamed(prop, "Sampling Freq.")) adcSampling = index;
  }
  if (EqualsNoCase(group, "Basic interval timer")) {
    if (IsNamed(prop, "Use or not")) bitUse = second;
    else if (IsNamed(prop, "Interrupt")) bitInterrupt = second;
    else if (StartsWithNoCase(prop->GetName(), "Clock in")) bitClock = index;
  }
  if (EqualsNoCase(group, "EINT0")) {
    if (IsNamed(prop, "Use or not")) extUse = second;
    else if (IsNamed(prop, "Interrupt")) extInterrupt = second;
    else if (IsNamed(prop, "Detection")) extDetection = index;
  }
  // The prefix also matches the parent group "Timer/PWM", but the character at offset 5 is then a
  // slash, not a channel digit. "Timer1" has its digit there and yields channel 1.
  if (StartsWithNoCase(group, "Timer")) {
    const int n = ChannelDigit(group, 5, 2);
    if (n >= 0) StoreTimerEdit(n, prop);
  }
  if (EqualsNoCase(group, "Watch-dog timer")) {
    // Filled by ReadHex in the last branch. Only the low eight bits are kept and 0 is raised to 1:
    // 0x1A0 is stored as 0xA0, and 0x00 as 0x01.
    unsigned v = 0;
    if (IsNamed(prop, "Use or not")) wdtUse = second;
    else if (IsNamed(prop, "Action")) wdtReset = second;
    else if (IsNamed(prop, "Clock in")) wdtClock = index;
    else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHex(prop, v)) wdtCount = (v & 0xFF) ? static_cast<int>(v & 0xFF) : 1;
  }
}

// The chain handles one item per call, and the use and interrupt items end it early. The branch
// for period and frequency has an empty body because StoreTimerPeriodItem, called in its
// condition, has already updated the period.
void CDev_Ulvar01::StoreTimerEdit(int n, const CGridProperty* prop) {
  tavel3::TimerSettings& t = timers[n];
  const std::string& text = prop->GetValue();
  const bool second = IsSecondChoice(prop);
  double v = 0;
  if (StoreUseOrInterrupt(prop, t.use, t.interrupt)) return;
  if (IsNamed(prop, "Function")) {
    // Set to plain timer first, so text other than "PWM" falls back to it. Choosing PWM also drops
    // the Timer0 input, as PWM runs from the clock.
    t.function = 0;
    if (EqualsNoCase(text, "PWM")) {
      t.function = kFunctionPwm;
      t.inputSource = 0;
    }
  } else if (IsNamed(prop, "bit count")) {
    t.bitCount = second;
  } else if (IsNamed(prop, "input source")) {
    t.inputSource = second;
  } else if (tavel3::StoreTimerPeriodItem(prop, t.periodMs)) {
  } else if (IsNamed(prop, "PWM polarity")) {
    t.pwmPolarity = second;
  } else if (IsNamed(prop, "PWM duty (%)")) {
    // Text that does not parse leaves the old duty. An accepted value is limited to 0 to 100 here
    // and later replaced by the duty the counter can really produce.
    if (ParseLeadingDouble(text, v)) t.pwmDuty = ClampReal(v, 0.0, 100.0);
  }
}

// The order matters: periods are made positive before the searches, the PWM input rule is applied
// before Timer1 picks its search branch, and Timer0 is fitted first because Timer1 may count its
// prescaled clock.
void CDev_Ulvar01::ComputeSettings() {
  const double fx = GetSystemClock();
  // Written as a negated comparison so that NaN is caught along with zero and negative periods.
  // ShowTimerGroup divides by the period later.
  for (auto& t : timers)
    if (!(t.periodMs > 0)) t.periodMs = tavel3::kRefreshPeriodFloor;
  // PWM counts the clock only.
  if (timers[1].function == kFunctionPwm) timers[1].inputSource = 0;
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  // A 16-bit Timer0 takes Timer1's registers, so that choice switches Timer1 off.
  if (timers[0].use && timers[0].bitCount) timers[1].use = false;
}

// Expects ComputeSettings to have run, since it displays the fitted periods and divides by them to
// get frequencies.
void CDev_Ulvar01::ShowValues(CPropertyGrid* grid) {
  if (CGridProperty* g = grid->FindProperty("System clock")) EnableItem(g, 0, false);
  if (CGridProperty* g = grid->FindProperty("Timer/PWM")) {
    for (int i = 0; i < g->GetSubItemsCount(); ++i) {
      CGridProperty* s = g->GetSubItem(i);
      if (!s->IsGroup()) continue;
      const int n = ChannelDigit(s->GetName(), 5, 2);
      if (n >= 0) ShowTimerGroup(s, n);
    }
  }
  // Item 3 is the WDTR text. Rewriting it replaces what the user typed with the value stored after
  // cutting to eight bits.
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) SetItemText(g, 3, Fmt("0x%02X", wdtCount));
}

void CDev_Ulvar01::ShowTimerGroup(CGridProperty* g, int n) {
  const tavel3::TimerSettings& t = timers[n];
  const std::string period = Fmt("%.6lf", t.periodMs);
  const std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  if (n == 0) {
    EnableItem(g, 2, false);
    SetItemText(g, 4, period);
    SetItemText(g, 5, freq);
    return;
  }
  // In this state ComputeSettings has already cleared Timer1's use flag; the display is brought
  // into line by selecting the first option and disabling the group's items.
  const bool takenByTimer0 = timers[0].use && timers[0].bitCount;
  if (takenByTimer0)
    if (CGridProperty* use = SubItem(g, 0)) ShowOption(use, 0);
  // Also enables the items again once Timer0 gives the registers back. It must run before the PWM
  // step below, which disables the input source; the other way round, this loop would enable it
  // again.
  for (int i = 0; i < g->GetSubItemsCount(); ++i) EnableItem(g, i, !takenByTimer0);
  const bool pwm = t.function == kFunctionPwm;
  if (pwm) {
    if (CGridProperty* input = SubItem(g, 3)) {
      ShowOption(input, 0);
      input->Enable(false);
    }
  }
  // Polarity and duty are shown for PWM only, though the duty text is refreshed in either case.
  ShowItem(g, 6, pwm);
  ShowItem(g, 7, pwm);
  SetItemText(g, 7, Fmt("%.6lf", t.pwmDuty));
  SetItemText(g, 4, period);
  SetItemText(g, 5, freq);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Ulvar01::BestFitTimer0(double fx) {
  // The limit is the number of counts the counter width allows. At 4 MHz with prescaler 2, 8 bits
  // reach 0.128 ms and 16 bits 32.768 ms.
  tavel3::FitTimerCount(timers[0], fx, kTimer0Prescalers, timers[0].bitCount ? 65536 : 256);
}

// Uses one of three searches: ten-bit PWM with duty, an eight-bit count of Timer0's clock, or an
// eight-bit count of its own prescaled clock. The requested period is replaced by the one
// achieved, so the grid and the generated comments show the real value.
void CDev_Ulvar01::BestFitTimer1(double fx) {
  tavel3::TimerSettings& t = timers[1];
  if (t.function == kFunctionPwm) {
    // Prescalers 16, 2, 1 in this order, ten-bit counts.
    common::ClockFit r = common::FitClock(fx, t.periodMs, kTimer1Prescalers, true, 4, 1024,
                                          common::CandidateOrder::QuotientFirst);
    t.prescaler = r.index;
    // The register holds one less than the number of counts. For 1 ms at 4 MHz, prescaler 16 gives
    // 250 counts and a stored 249; prescalers 1 and 2 would need 4000 and 2000, above the 1024
    // limit.
    t.count = r.counts - 1;
    t.periodMs = r.periodMs;
    // The duty is fitted against the full number of counts, hence the added 1, and can only be
    // worked out after the period count is known.
    common::DutyFit d = common::FitDuty(t.count + 1, t.pwmDuty);
    t.dutyCount = d.dutyCount;
    t.pwmDuty = d.dutyPercent;
    return;
  }
  if (t.inputSource) {
    // Counts Timer0's prescaled clock, as this refresh's Timer0 search chose it.
    const int p = kTimer0Prescalers[ClampIndex(timers[0].prescaler, 7, 0)];
    // A table with one entry leaves the search nothing to choose but the count.
    const int single[] = {p};
    common::ClockFit r =
        common::FitClock(fx, t.periodMs, single, false, 4, 256, common::CandidateOrder::QuotientFirst);
    // The index found refers to the one-entry table and would mean prescaler 1 in T1CR, so the
    // code for the Timer0 input is stored instead.
    t.prescaler = kTimer0InputCode;
    t.count = r.counts - 1;
    // With Timer0's prescaler at 64 and a 4 MHz clock, one count lasts 16 microseconds, so 250
    // counts give 4 ms and the limit of 256 gives 4.096 ms.
    t.periodMs = static_cast<double>(r.counts) * p / fx * 1000;
    return;
  }
  tavel3::FitTimerCount(t, fx, kTimer1Prescalers, 256);
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Ulvar01::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitBITInit();
  EmitExINTInit();
  EmitTimer0Init();
  EmitTimer1Init();
  // Multiplying by 8 moves the two-bit clock code to bits 3 and 4, so fBIT/8, code 3, becomes
  // 0x18.
  common::EmitWdtInitWithMode(*this, wdtUse, wdtReset, ClampIndex(wdtClock, 4, 0) * 8, wdtCount,
                              IrqEnable{"IE3", 0x08, 21});
  return true;
}

void CDev_Ulvar01::EmitPortInit() {
  static const common::PortDebounceLine kDebounce[] = {
      {0, "debounce", "P0DB = 0x%02X;"}, {1, "debounce", "P1DB = 0x%02X;"}, {2, "debounce", "P2DB = 0x%02X;"}};
  common::EmitPortInitMasks(*this, 3, kDebounce);
  AddCodeLine("Set port function", FuncHeader("void port_init()"), nullptr);
  // Names and masks pair up by position, for example AN3 with 0x08. The last entry has neither,
  // and its text is itself a commented-out statement for the user to enable by hand.
  static const common::PortFunctionSelect kSelects[] = {
      {"PSR0 = 0x%02X;", "AN3 ~ AN0", {"AN3", "AN2", "AN1", "AN0"}, {0x08, 0x04, 0x02, 0x01}},
      {"PSR1 = 0x%02X;", "iCtrl, VSense, Vout", {"iCTRL", "VSense", "Vout"}, {0x10, 0x08, 0x04}},
      {"//PSR1 |= 0x20;", "if you use Vctrl, enable this line", {}, {}},
  };
  common::EmitPortFunctionSelectLines(*this, "void port_init()", kSelects);
}

void CDev_Ulvar01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // 4 MHz is the default clock, so the function is still generated and called but writes no
  // register.
  if (clkFrequencyIndex == 0) {
    AddCodeLine("internal RC clock (4MHz)", h, nullptr);
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  AddCodeLine("internal RC clock (2MHz)", h, nullptr);
  AddCodeLine("change clock", h, "SCCR = 0x30;");
}

void CDev_Ulvar01::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // Bit 0x20 is set when some pin has been given the AVref function.
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", FindPinBySelectedFunction("AVref") >= 1 ? 0x20 : 0x00));
  // The sampling code fills bits 0 and 1 and the alignment is bit 2: fx/8, code 2, with 0x0NNN
  // gives 0x06.
  AddCodeLine("alignment, frequency", h,
              Fmt("ADCM2 = 0x%02X;", (ClampIndex(adcSampling, 4, 0)) | (adcAlign ? 0x04 : 0x00)));
  if (adcInterrupt) {
    AddCodeLine("enable ADC interrupt", h, "IE3 |= 0x01;");
    EmitInterruptRoutine(18);
  }
  // Takes the same alignment flag that went into ADCM2, so the generated read code agrees with the
  // register setting.
  common::EmitAdcmStartRead(adcAlign, common::AdcReadSpacer::EmptyLine);
}

void CDev_Ulvar01::EmitBITInit() {
  if (!bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // Register codes run from 1 to 7: fBIT/4, at position 0, becomes 1. A position outside the list
  // gives 6, the default.
  int code = bitClock + 1;
  if (code < 1 || code > 7) code = kDefaultBitClock + 1;
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", code));
  if (bitInterrupt) {
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x10;");
    EmitInterruptRoutine(22);
  }
}

void CDev_Ulvar01::EmitExINTInit() {
  if (!extUse) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  RequirePinFunction("EINT0", "Ext. interrupt");
  // The position splits into two bits: bit 1 selects edge over level and bit 0 the polarity. "edge
  // FALLING" is 3 and sets both registers to 1; "level LOW" is 1 and sets only EIPOLA.
  const int detection = ClampIndex(extDetection, 4, 0);
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", (detection >> 1) & 1));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", detection & 1));
  // Flags are cleared after the detection mode is set and before the interrupt and the pin are
  // enabled, so an event recorded earlier is not served as a new one.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (extInterrupt) {
    AddCodeLine("enable interrupt", h, "IE0 |= 0x02;");
    EmitInterruptRoutine(1);
  }
  AddCodeLine("enable INT pin", h, "EIENAB = 0x01;");
}

void CDev_Ulvar01::EmitTimer0Init() {
  const tavel3::TimerSettings& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  AddCodeLine(Fmt("%dbit timer, period = %lfmS", t.bitCount ? 16 : 8, t.periodMs), h, nullptr);
  // The prescaler's table position goes into the register from bit 2 upward. Prescaler 64 is
  // position 3, giving 0x0C and, with the fixed bits, 0x8E.
  AddCodeLine("timer setting", h, Fmt("T0CR = 0x%02X;", (t.prescaler * 4) | 0x82));
  // In 16-bit mode Timer1's registers are used too: T1DR takes the upper half of the count and
  // T0DR the lower. A count of 0x1387 is written as 0x13 and 0x87.
  if (t.bitCount) {
    AddCodeLine("16bit", h, "T1CR = 0x4C;");
    AddCodeLine("period count High", h, Fmt("T1DR = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  } else {
    AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  }
  AddCodeLine("clear counter", h, "T0CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer0 interrupt", h, "IE2 |= 0x02;");
    EmitInterruptRoutine(13);
  }
}

void CDev_Ulvar01::EmitTimer1Init() {
  const tavel3::TimerSettings& t = timers[1];
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  // The clock code is shifted by two bits with bit 1 set: prescaler 16, code 2, gives 0x0A, and
  // the Timer0 input, code 3, gives 0x0E.
  const int base = t.inputSource ? kTimer0InputCode * 4 + 2 : t.prescaler * 4 + 2;
  const int n = t.count;
  const int d = t.dutyCount;
  if (t.function == 0) {
    AddCodeLine(Fmt(t.inputSource ? "8bit timer, period = %lfmS, using Timer0 clock" : "8bit timer, period = %lfmS",
                    t.periodMs),
                h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", base));
    AddCodeLine("period count", h, Fmt("T1DR = 0x%02X;", n & 0xFF));
  } else if (t.function == kFunctionPwm) {
    // A pin set to PWM1o puts bit 0x80 into PWM1HR. Without one, the output is expected on T1, and
    // that pin function is required instead.
    int high = 0;
    if (FindPinBySelectedFunction("PWM1o") >= 1) high = 0x80;
    else RequirePinFunction("T1", "PWM1");
    AddCodeLine(Fmt("10bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.pwmDuty), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T1CR = 0x%02X;", base | 0x20 | (t.pwmPolarity ? 0x80 : 0x00)));
    // PWM1HR collects the top two bits of both ten-bit values: the period's in bits 3 and 2, the
    // duty's in bits 1 and 0. A period count of 999 (0x3E7) with a duty count of 200 (0x0C8) gives
    // 0x0C, or 0x8C with PWM1o, and low bytes 0xE7 and 0xC8.
    AddCodeLine("period & duty High", h,
                Fmt("PWM1HR = 0x%02X;", high | (((n >> 8) & 0x03) << 2) | ((d >> 8) & 0x03)));
    AddCodeLine("period Low", h, Fmt("PWM1PR = 0x%02X;", n & 0xFF));
    AddCodeLine("duty Low", h, Fmt("PWM1DR = 0x%02X;", d & 0xFF));
  }
  // Comes after the period and duty registers are loaded, so counting begins with the new values
  // in place.
  AddCodeLine("clear counter", h, "T1CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer1 interrupt", h, "IE2 |= 0x04;");
    EmitInterruptRoutine(14);
  }
}
