/*
 * Adds an A/D converter and a fifth, 16-bit timer to what the LcdPllPart base class provides, by
 * overriding its steps for records, property groups, edits, fitting, display and code generation.
 * Settings live in the adc fields and in timers[4]; the first four timers go through the shared
 * four-timer helpers. An edit is stored first, then the timer search turns the wanted period into
 * a prescaler and count and writes the period really reached back into the settings. The display
 * and the generated code both read those same settings.
 */
#include "devices/tavel1/Tavel08.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/timer/TimerValueItems.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace {

constexpr int kVecAdc = 18;

// The four PLL tables are matched by index: entry 2 is "7.9954", 7995400 Hz and code 0x08 in
// kPllcr. The codes do not rise with the index, so they have to be listed in step with the
// frequencies.
const char* const kPllFreq[] = {"15.9908", "11.9931", "7.9954", "5.9966", "3.9977",
                                "2.9983",  "1.9989",  "1.4991", "0.9994", "0.4997"};
const double kPllHz[] = {15990800, 11993100, 7995400, 5996600, 3997700, 2998300, 1998900, 1499100, 999400, 499700};
const double kPllMHz[] = {15.9908, 11.9931, 7.9954, 5.9966, 3.9977, 2.9983, 1.9989, 1.4991, 0.9994, 0.4997};
const int kPllcr[] = {0x00, 0x04, 0x08, 0x05, 0x0C, 0x06, 0x0D, 0x07, 0x0E, 0x0F};
const common::PllSteps kPll{kPllFreq, kPllHz, kPllMHz, kPllcr};

// The position in this list is the value written to LCDCRL: with the shift of 6 below, "120K" at
// index 2 gives 0x80. Reordering the texts would change the generated register value.
const char* const kDivideR[] = {"60K", "30K", "120K"};
const tavel1::LcdResistorChoice kLcdResistor{"INT. Divide R", kDivideR, "Select internal divide from the list", 6};
const int kExtIntVectors[] = {1, 2, 3};
// Vector 3 also appears in kExtIntVectors above, so the number for external interrupt 14 has to be
// kept equal in both tables.
const common::VectorSlot kOwnVectors[] = {{3, "INT_Ext14()", "External interrupt 14"},
                                           {17, "INT_Timer4()", "Timer4 interrupt"},
                                           {kVecAdc, "INT_ADC()", "ADC interrupt"}};
// This part's external clock range is 0.4 .. 12 MHz exactly.
const tavel1::LcdPllPartInfo kPart{.pll = kPll,
                                   .minExtMHz = 0.4,
                                   .lcdResistor = kLcdResistor,
                                   .extEntries = 15,
                                   .p0Debounce = 0x07,
                                   .p0DebounceComment = "bit7~6(debounce clock), bit2~0=P02~00 debounce",
                                   .extIntVectors = kExtIntVectors,
                                   .ownVectors = kOwnVectors,
                                   .timerTables = common::QuadTimerPrescalers(true),
                                   .typedMinimum = 1e-8,
                                   .shownMinimum = 0.0001};

// ADCCRL stays on the internal reference; ADC_read holds an empty line where others write a tab.
const common::AdccrlAdcForm kAdcForm{.avrefPin = false, .readSpacer = common::AdcReadSpacer::EmptyLine};

// The index into this table is stored as prescalerCode, so the order matters. Code 7, one past the
// end, is used for the external input.
const int kTimer4Prescaler[] = {512, 32, 16, 8, 4, 2, 1};

// Positions are the stored function codes; the code below tests for PWM as function 2.
const char* const kTimerAll[] = {"Timer", "Capture", "PWM", ""};
const char* const kInput0[] = {"Clock", "External", ""};
const char* const kPolarity[] = {"Low first", "High first", ""};


// Returns -1 for a name that is not one of Timer0 to Timer4, which callers use to skip other
// groups. Just the sixth character is looked at, so text after the digit is ignored.
int TimerNumber(const std::string& name) {
  // "Timer%d": the sixth character is the number.
  if (name.size() < 6 || !StartsWithNoCase(name, "Timer")) return -1;
  int n = name[5] - '0';
  return (n >= 0 && n <= 4) ? n : -1;
}

}  // namespace

CDev_Tavel08::CDev_Tavel08() : LcdPllPart(kPart) {}

// ---- Records ---------------------------------------------------------------------------------

void CDev_Tavel08::ResetOwn() {
  adcUse = adcInterrupt = adcAlignLow = false;
  adcClock = 0;
  // Timer4 is fitted with counts up to 65535 and has no bit count item in its group, so its width
  // is fixed here.
  timers[4].bits16 = true;
}

void CDev_Tavel08::ReadOwn(const CDataReader* in) {
  // A clock index beyond the four options would spill into the alignment bit of ADCCRH.
  if (common::ReadAdcRecord(in, adcUse, adcInterrupt, adcAlignLow, adcClock)) adcClock = ClampIndex(adcClock, 4, 0);
  common::ReadQuadTimersAndTimer4(in, timers);
}

void CDev_Tavel08::WriteLeading(CDataWriter* out) {
  common::WriteAdcRecord(out, adcUse, adcInterrupt, adcAlignLow, adcClock);
}

void CDev_Tavel08::WriteTimers(CDataWriter* out) { common::WriteQuadTimersAndTimer4(out, timers); }

// ---- Property groups -----------------------------------------------------------------------

void CDev_Tavel08::BuildLeading(CPropertyGrid* grid) {
  common::BuildAdcGroup(*this, grid, adcUse, adcInterrupt, adcAlignLow, adcClock, kAdcForm);
}

// The order of the items added here is a contract with ShowTimers, which addresses them by index:
// 3 is the input source, 4 the period, 5 the frequency, 6 the TDR and 7 to 9 the polarity, duty
// and one-shot items.
void CDev_Tavel08::BuildTimers(CPropertyGrid* grid) {
  CGridProperty* g = common::AddQuadTimerGroup(*this, grid, Quad());
  if (!g) return;
  const Tavel08TimerSettings& t = timers[4];
  CGridProperty* s = g->AddSubItem(CGridProperty::MakeGroup("Timer4"));
  AddUseProperty(s, t.use);
  AddEnableProperty("Interrupt", s, t.interrupt);
  AddComboProperty(s, t.function, kTimerAll, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(s, t.inputSource != 0, kInput0, "input source", "One of: clock or external input");
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  // Frequency is derived from the period, not stored: 2 ms shows as 500 Hz.
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", 1000 / t.periodMs), "Specifies the timer or PWM frequency");
  AddTextProperty(s, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
  AddComboProperty(s, t.pwmHighFirst, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
  AddOneShotProperty(s, 4);
  s->Expand(false);
  g->Expand(false);
}

// ---- Edits and refresh -----------------------------------------------------------------------

void CDev_Tavel08::StoreOwn(const CGridProperty* prop) {
  // The parent group's title decides where an edit goes, so the titles tested here must match the
  // ones used when the groups are built.
  const std::string& parent = prop->GetParent()->GetName();
  if (EqualsNoCase(parent, "A/D convertor")) common::StoreAdcItem(prop, adcUse, adcInterrupt, adcAlignLow, adcClock, nullptr, kAdcForm);
  int n = TimerNumber(parent);
  if (n >= 0) common::StoreTimerItem(*this, timers[n], n, prop, kPart.typedMinimum);
}

void CDev_Tavel08::FitTimers(double fx) {
  for (int n = 0; n < 5; ++n) {
    Tavel08TimerSettings& t = timers[n];
    // The period is a divisor when the frequency is shown, so zero or a negative value is raised
    // to 0.0001 ms before the search.
    if (t.periodMs <= 0) t.periodMs = kPart.shownMinimum;
    switch (n) {
      case 0: BestFitTimer0(fx); break;
      case 1: BestFitTimer1(fx); break;
      case 2: BestFitTimer2(fx); break;
      case 3: BestFitTimer3(fx); break;
      default: BestFitTimer4(fx); break;
    }
    // A timer joined to its 16-bit partner below cannot run on its own.
    if ((n == 1 || n == 3) && timers[n - 1].use && timers[n - 1].bits16) t.use = false;
    // PWM on Timer4 always counts the clock.
    if (n == 4 && t.function == 2) t.inputSource = 0;
  }
}

void CDev_Tavel08::ShowTimers(CGridProperty* group) {
  common::ShowQuadTimers(group, Quad());
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    if (TimerNumber(sub->GetName()) != 4) continue;
    const Tavel08TimerSettings& t = timers[4];
    bool pwm = t.function == 2;
    if (pwm) ShowOption(SubItem(sub, 3), 0);
    // In PWM mode the input source shows its first option, the clock, and is locked, matching the
    // rule FitTimers applies.
    EnableItem(sub, 3, !pwm);
    bool clocked = pwm || t.inputSource == 0;
    // A timer on the clock shows period and frequency; one on the external input has no known
    // period and shows the TDR instead.
    ShowItem(sub, 4, clocked);
    ShowItem(sub, 5, clocked);
    ShowItem(sub, 6, !clocked);
    for (int k = 7; k <= 9; ++k) ShowItem(sub, k, pwm);
    SetItemText(sub, 4, Fmt("%.6lf", t.periodMs));
    SetItemText(sub, 5, Fmt("%.6lf", 1000 / t.periodMs));
    SetItemText(sub, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
    SetItemText(sub, 8, Fmt("%.6lf", t.pwmDuty));
  }
}

// ---- Searches ----------------------------------------------------------------------------------


void CDev_Tavel08::BestFitTimer4(double fx) {
  Tavel08TimerSettings& t = timers[4];
  // The function is tested as well as the source, because FitTimers clears the input source of a
  // PWM timer after this search has run. With an external input the typed TDR is used directly as
  // the count.
  if (t.function != 2 && t.inputSource != 0) {
    t.prescalerCode = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // The upper limit is the largest prescaler times the full count, 512 * 65536 = 33554432 clocks.
  // At 8 MHz the allowed range is 0.5 us to about 4.19 s.
  double period = std::clamp(t.periodMs / 1000, 4 / fx, 33554432 / fx);
  common::TimerPeriodFit fit = common::FitTimerPeriod(period, fx, kTimer4Prescaler, 7, 65535);
  // Without a fit the earlier prescaler, count and period stay as they were.
  if (fit.index < 0) return;
  t.prescalerCode = fit.index;
  t.count = fit.count;
  // The counter runs count + 1 steps per period. With 8 MHz, prescaler 16 and count 4999 this is
  // 16 / 8000000 * 5000 * 1000 = 10 ms, which replaces the period asked for.
  t.periodMs = static_cast<double>(kTimer4Prescaler[fit.index]) / fx * (fit.count + 1) * 1000;
  if (t.function != 2) return;
  // Duty is fitted against the whole period of count + 1 steps, so it has to follow the count. The
  // stored percentage becomes the one the fit returns.
  const common::DutyFit duty = common::FitDuty(t.count + 1, t.pwmDuty);
  t.dutyCount = duty.dutyCount;
  t.pwmDuty = duty.dutyPercent;
}

// ---- Code generation ------------------------------------------------------------------------------

void CDev_Tavel08::EmitPortSelects() {
  const FuncHeader h("void port_init()");
  // Whether the pin of that port bit has the function selected.
  auto pinHas = [&](const char* port, std::initializer_list<const char*> functions) {
    int pin = FindPinByName(port);
    if (pin < 1) return false;
    std::string sel = GetSelectedFunctionName(pin);
    for (const char* fn : functions)
      if (EqualsNoCase(sel, fn)) return true;
    return false;
  };
  // The spans refer to the caller's temporary lists, which live until the call ends; they must not
  // be kept.
  auto mask = [&](std::initializer_list<const char*> names, std::initializer_list<int> values) {
    return PinFunctionMask(std::span<const char* const>(names.begin(), names.size()),
                           std::span<const int>(values.begin(), values.size()));
  };

  // Functions offered on more than one pin are left out of this list and tested per pin below.
  // BUZo, for example, sets 0x10 here when on P02 but 0x20 in P1FSRL when on P12.
  int p0 = mask({"SEG33", "SEG32", "SEG31", "SEG30", "T2o"}, {0x80, 0x20, 0x08, 0x02, 0x04});
  if (pinHas("P03", {"REM"})) p0 |= 0x40;
  if (pinHas("P02", {"BUZo"})) p0 |= 0x10;
  // EC4 needs both bits of the field in which BUZo sets one, hence 0x30 and not a bit of its own.
  if (pinHas("P02", {"EC4"})) p0 |= 0x30;
  if (pinHas("P00", {"T4o", "PWM4o"})) p0 |= 0x01;
  AddCodeLine("P0 selection", h, Fmt("P0FSR = 0x%02X;", p0));

  AddCodeLine("P1 selection High", h,
              Fmt("P1FSRH = 0x%02X;", mask({"AN7", "AN6", "AN5", "AN4"}, {0x08, 0x04, 0x02, 0x01})));
  // EINT14 takes 0x03, the same two bits that AN0 and the Timer4 output use singly.
  int p1l = mask({"AN3", "AN2", "AN1", "AN0", "EINT14"}, {0x40, 0x10, 0x04, 0x01, 0x03});
  if (pinHas("P12", {"BUZo"})) p1l |= 0x20;
  if (pinHas("P12", {"EC4"})) p1l |= 0x30;
  if (pinHas("P11", {"REM"})) p1l |= 0x08;
  if (pinHas("P10", {"T4o", "PWM4o"})) p1l |= 0x02;
  AddCodeLine("P1 selection Low", h, Fmt("P1FSRL = 0x%02X;", p1l));

  EmitSelectsFromP2(true);
}

void CDev_Tavel08::EmitLeading() {
  if (adcUse) common::EmitAdc(*this, adcAlignLow, adcClock, adcInterrupt, kAdcForm);
}

void CDev_Tavel08::EmitTimers() {
  common::EmitQuadTimers(*this, Quad(), ext, kVecTimer0);
  const common::SixteenBitTimerPart part = {.captureInt = 14, .irq = {"IE2", 0x20, kVecTimer0 + 4}, .inputPin = "EC4"};
  // Capture counts as ready when external interrupt 14 is both in use and has its interrupt
  // enabled; it is the capture interrupt named in the part description above.
  const bool captureReady = ext.extInt[14].use && ext.extInt[14].interrupt;
  // The shared 16-bit emitter works on a TimerChannel, so the Timer4 settings are converted first.
  const common::TimerChannel t = common::QuadTimerChannel(timers[4]);
  common::EmitSixteenBitTimer(*this, common::TimerLinesOf(4, t, pwmMode[4] != 0, captureReady), part);
}
