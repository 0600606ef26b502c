#include "devices/tavel1/Tavel08.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <span>

#include "devices/common/AdcBlocks.h"
#include "devices/common/ClockRecords.h"
#include "devices/common/RcPllClock.h"
#include "devices/common/SixteenBitTimerLines.h"
#include "devices/common/TimerQuadBlocks.h"
#include "devices/tavel1/Tavel1Blocks.h"
#include "devices/common/SystemBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"

namespace {

// Interrupt vectors of the part.
constexpr int kVecExt10 = 1, kVecExt12 = 2, kVecExt14 = 3, kVecKey = 5, kVecUartRx = 9, kVecUartTx = 10,
              kVecSio = 11, kVecTimer0 = 13, kVecAdc = 18, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

const char* const kPllFreq[] = {"15.9908", "11.9931", "7.9954", "5.9966", "3.9977",
                                "2.9983",  "1.9989",  "1.4991", "0.9994", "0.4997"};
const double kPllHz[] = {15990800, 11993100, 7995400, 5996600, 3997700, 2998300, 1998900, 1499100, 999400, 499700};
const double kPllMHz[] = {15.9908, 11.9931, 7.9954, 5.9966, 3.9977, 2.9983, 1.9989, 1.4991, 0.9994, 0.4997};
const int kPllcr[] = {0x00, 0x04, 0x08, 0x05, 0x0C, 0x06, 0x0D, 0x07, 0x0E, 0x0F};
const common::PllSteps kPll{kPllFreq, kPllHz, kPllMHz, kPllcr};
// This part's external clock range is 0.4 .. 12 MHz exactly.
constexpr double kMinExtMHz = 0.4;

const char* const kAlign[] = {"0xNNN0", "0x0NNN", ""};
const char* const kSampling[] = {"fx/1", "fx/2", "fx/4", "fx/8", ""};

const char* const kDivideR[] = {"60K", "30K", "120K"};
const tavel1::LcdResistorChoice kLcdResistor{"INT. Divide R", kDivideR, "Select internal divide from the list", 6};

const int kTimer0Prescaler[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescaler[] = {1, 2, 4, 8, 64, 256, 512, 1024};
const int kTimer2Prescaler[] = {4, 16, 64, 256, 1024, 4096};
const int kTimer3Prescaler[] = {1, 2, 32, 128, 256, 512, 1024, 2048};
const int kTimer4Prescaler[] = {512, 32, 16, 8, 4, 2, 1};

const char* const kTimerAll[] = {"Timer", "Capture", "PWM", ""};
const char* const kInput0[] = {"Clock", "External", ""};
const char* const kPolarity[] = {"Low first", "High first", ""};

// Smallest periods the change handler and the value update put in place of non-positive ones.
constexpr double kTypedMinimum = 1e-8;
constexpr double kShownMinimum = 0.0001;


int TimerNumber(const std::string& name) {
  // "Timer%d": the sixth character is the number.
  if (name.size() < 6 || !StartsWithNoCase(name, "Timer")) return -1;
  int n = name[5] - '0';
  return (n >= 0 && n <= 4) ? n : -1;
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

void CDev_Tavel08::InitDefaults() {
  clockSource = 0;
  internalClockIndex = 1;
  pllClockIndex = 0;
  externalClockHz = 8000000.0;
  adcUse = adcInterrupt = adcAlignLow = false;
  adcClock = 0;
  Blocks().Reset(15);
  for (auto& t : timers) t = Tavel08TimerSettings{};
  timers[4].bits16 = true;
}

bool CDev_Tavel08::LoadProject() {
  return LoadWith([&](const CDataReader* in) {
    ReadADC(in);
    ReadTMR(in);
    return Blocks().Read(in, kLcdResistor);
  });
}

bool CDev_Tavel08::SaveProject() {
  return SaveWith([&](CDataWriter* out) {
    WriteADC(out);
    Blocks().WriteBeforeTimers(out);
    WriteTMR(out);
    return Blocks().WriteAfterTimers(out);
  });
}

bool CDev_Tavel08::ReadClock(const CDataReader* in) {
  if (!common::ReadClockRecord4(in, clockSource, internalClockIndex, pllClockIndex, externalClockHz)) return false;
  common::ClampRcPllClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz, kPll, kMinExtMHz * 1000000);
  return true;
}

bool CDev_Tavel08::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

bool CDev_Tavel08::ReadADC(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d", {adcUse, adcInterrupt, adcAlignLow, adcClock});
    // A clock index beyond the four options would spill into the alignment bit of ADCCRH.
    adcClock = ClampIndex(adcClock, 4, 0);
  }
  return true;
}

bool CDev_Tavel08::WriteADC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("ADC %d %d %d %d\n", adcUse, adcInterrupt, adcAlignLow, adcClock);
  return true;
}

bool CDev_Tavel08::ReadTMR(const CDataReader* in) { return common::ReadQuadTimersAndTimer4(in, timers); }

bool CDev_Tavel08::WriteTMR(CDataWriter* out) { return common::WriteQuadTimersAndTimer4(out, timers); }

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Tavel08::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcPllClockGroup(*this, grid, clockSource, internalClockIndex, pllClockIndex, externalClockHz, kPll);
  return true;
}

bool CDev_Tavel08::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildADCProperties(grid);
  Blocks().BuildBeforeTimers(*this, grid, kLcdResistor);
  BuildTimerProperties(grid);
  Blocks().BuildAfterTimers(*this, grid);
  return true;
}

bool CDev_Tavel08::BuildADCProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("A/D convertor"));
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, adcAlignLow, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, adcClock, kSampling, "Sampling Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  g->Expand(false);
  return true;
}

bool CDev_Tavel08::BuildTimerProperties(CPropertyGrid* grid) {
  CGridProperty* g = common::AddQuadTimerGroup(*this, grid, std::span<const Tavel08TimerSettings, 4>(timers, 4));
  if (!g) return false;
  const Tavel08TimerSettings& t = timers[4];
  CGridProperty* s = g->AddSubItem(CGridProperty::MakeGroup("Timer4"));
  AddUseProperty(s, t.use);
  AddEnableProperty("Interrupt", s, t.interrupt);
  AddComboProperty(s, t.function, kTimerAll, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(s, t.inputSource != 0, kInput0, "input source", "One of: clock or external input");
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", 1000 / t.periodMs), "Specifies the timer or PWM frequency");
  AddTextProperty(s, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
  AddComboProperty(s, t.pwmHighFirst, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
  AddOneShotProperty(s, 4);
  s->Expand(false);
  g->Expand(false);
  return true;
}

// ---- Edits and refresh -----------------------------------------------------------------------

bool CDev_Tavel08::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& parent = prop->GetParent()->GetName();
  if (EqualsNoCase(parent, "System clock"))
    common::StoreRcPllClockItem(*this, prop, clockSource, internalClockIndex, pllClockIndex, externalClockHz,
                                kMinExtMHz);
  if (!parent.empty() && parent[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(parent, "A/D convertor")) {
    if (IsNamed(prop, "Use or not")) adcUse = IsSecondChoice(prop);
    else if (IsNamed(prop, "Interrupt")) adcInterrupt = IsSecondChoice(prop);
    else if (IsNamed(prop, "Data align (12bit)")) adcAlignLow = IsSecondChoice(prop);
    else if (IsNamed(prop, "Sampling Freq.")) adcClock = GetComboIndex(prop);
  }
  Blocks().Store(*this, prop, kLcdResistor);
  if (StartsWithNoCase(parent, "Timer")) StoreTimer(prop);
  RefreshAll();
  return true;
}

void CDev_Tavel08::StoreTimer(const CGridProperty* prop) {
  int n = TimerNumber(prop->GetParent()->GetName());
  if (n >= 0) common::StoreTimerItem(*this, timers[n], n, prop, kTypedMinimum);
}

double CDev_Tavel08::GetSystemClock() {
  return common::RcPllSystemClock(clockSource, internalClockIndex, pllClockIndex, externalClockHz, kPll);
}

void CDev_Tavel08::Compute() {
  double fx = GetSystemClock();
  bit.BestFit(fx);
  buz.BestFit(fx);
  CalcLcdFrameFrequency(fx);
  sio.BestFit(fx);
  for (int n = 0; n < 5; ++n) {
    Tavel08TimerSettings& t = timers[n];
    if (t.periodMs <= 0) t.periodMs = kShownMinimum;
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
  uart.BestFit(fx);
}

bool CDev_Tavel08::UpdatePropertyValues(CPropertyGrid* grid) {
  Compute();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) common::ShowRcPllClockGroup(g, clockSource, externalClockHz);
    if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
    Blocks().Show(g);
    if (StartsWithNoCase(name, "Timer")) ShowTimers(g);
  }
  return true;
}

void CDev_Tavel08::ShowTimers(CGridProperty* group) {
  common::ShowQuadTimers(group, std::span<const Tavel08TimerSettings, 4>(timers, 4));
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    if (TimerNumber(sub->GetName()) != 4) continue;
    const Tavel08TimerSettings& t = timers[4];
    bool pwm = t.function == 2;
    if (pwm) ShowOption(SubItem(sub, 3), 0);
    EnableItem(sub, 3, !pwm);
    bool clocked = pwm || t.inputSource == 0;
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

void CDev_Tavel08::CalcLcdFrameFrequency(double fx) { lcd.Fit(fx, wt.wtClockSource); }

namespace {

// The nearest-count search of one timer: clamps the period, searches, writes back the
// achieved period.
void FitTimer(Tavel08TimerSettings& t, double fx, const int* prescalers, int count, int limit, double lower,
              double upper, int codeOffset) {
  double period = t.periodMs / 1000;
  if (period < lower) period = lower;
  if (period > upper) period = upper;
  common::TimerPeriodFit fit = common::FitTimerPeriod(period, fx, prescalers, count, limit);
  if (fit.index < 0) return;
  t.prescalerCode = fit.index + codeOffset;
  t.count = fit.count;
  t.periodMs = static_cast<double>(prescalers[fit.index]) / fx * (fit.count + 1) * 1000;
}

}  // namespace

// The duty search of the 16-bit PWM: candidates (c + 1) / (v + 1) for c = 3 .. v - 1, the best
// error starting at d; a later candidate wins a tie. Their error falls to one low point near
// d * (v + 1) - 1 and rises on both sides, so only the counts around it can win.
int FitDutyCount(double d, int v) {
  int chosen = 3;
  if (v - 1 < 3) return chosen;
  double ideal = d * (v + 1) - 1;
  long centre = std::isfinite(ideal) ? static_cast<long>(std::floor(std::min(std::max(ideal, 3.0), double(v - 1)))) : 3;
  long lo = std::max<long>(3, centre - 2), hi = std::min<long>(v - 1, centre + 2);
  double best = d;
  for (long c = lo; c <= hi; ++c) {
    double err = std::fabs(d - static_cast<double>(c + 1) / (v + 1));
    if (err <= best) {
      best = err;
      chosen = static_cast<int>(c);
    }
  }
  return chosen;
}

int FitDutyCountBrute(double d, int v) {
  int chosen = 3;
  double best = d;
  for (int c = 3; c <= v - 1; ++c) {
    double err = std::fabs(d - static_cast<double>(c + 1) / (v + 1));
    if (err <= best) {
      best = err;
      chosen = c;
    }
  }
  return chosen;
}

void CDev_Tavel08::BestFitTimer0(double fx) {
  Tavel08TimerSettings& t = timers[0];
  if (t.inputSource == 1) {
    t.prescalerCode = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  int limit = t.bits16 ? 65535 : 255;
  FitTimer(t, fx, kTimer0Prescaler, 7, limit, 8 / fx, (static_cast<double>(limit) + 1) * 2048 / fx, 0);
}

void CDev_Tavel08::BestFitTimer1(double fx) {
  Tavel08TimerSettings& t = timers[1];
  if (t.function != 2) {
    FitTimer(t, fx, kTimer1Prescaler, 8, 255, 4 / fx, 262144 / fx, 0);
    t.dutyTyped = false;
    return;
  }
  double period = t.periodMs / 1000;
  if (period < 8 / fx) period = 8 / fx;
  if (period > 524288 / fx) period = 524288 / fx;
  common::PwmTwoPartFit fit = common::FitPwmTwoPart(period, t.pwmDuty / 100, t.dutyTyped, fx, kTimer1Prescaler, 8);
  t.dutyTyped = false;
  if (fit.index < 0) return;
  t.prescalerCode = fit.index;
  t.count = fit.span - fit.first;
  t.pwmFirstCount = fit.span - t.count;
  t.periodMs = static_cast<double>(fit.span + 2) * kTimer1Prescaler[fit.index] / fx * 1000;
  t.pwmDuty = static_cast<double>(t.pwmFirstCount + 1) / (fit.span + 2) * 100;
}

void CDev_Tavel08::BestFitTimer2(double fx) {
  Tavel08TimerSettings& t = timers[2];
  int limit = t.bits16 ? 65535 : 255;
  switch (t.inputSource) {
    case 0:
      FitTimer(t, fx, kTimer2Prescaler, 6, limit, 16 / fx, (static_cast<double>(limit) + 1) * 4096 / fx, 1);
      break;
    case 1:
      t.prescalerCode = 7;
      t.count = t.tdr;
      t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
      break;
    case 2: {
      t.prescalerCode = 0;
      double tick = timers[1].periodMs / 1000;
      double period = t.periodMs / 1000;
      if (period < 4 * tick) period = 4 * tick;
      if (period > (static_cast<double>(limit) + 1) * tick) period = (static_cast<double>(limit) + 1) * tick;
      double best = period;
      int chosen = -1;
      for (int k = 3; k <= limit; ++k) {
        double err = std::fabs(period - (k + 1) * tick);
        if (err <= best) {
          best = err;
          chosen = k;
        }
      }
      if (chosen >= 0) {
        t.count = chosen;
        t.periodMs = tick * (chosen + 1) * 1000;
      }
      break;
    }
    default:
      break;
  }
}

void CDev_Tavel08::BestFitTimer3(double fx) {
  FitTimer(timers[3], fx, kTimer3Prescaler, 8, 255, 4 / fx, 524288 / fx, 0);
}

void CDev_Tavel08::BestFitTimer4(double fx) {
  Tavel08TimerSettings& t = timers[4];
  if (t.function != 2 && t.inputSource != 0) {
    t.prescalerCode = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  FitTimer(t, fx, kTimer4Prescaler, 7, 65535, 4 / fx, 33554432 / fx, 0);
  if (t.function != 2) return;
  double d = t.pwmDuty / 100;
  if (d > 1) d = 1;
  int v = t.count;
  int chosen = FitDutyCount(d, v);
  t.dutyCount = chosen;
  t.pwmDuty = static_cast<double>(chosen + 1) / (v + 1) * 100;
}

// ---- Code generation ------------------------------------------------------------------------------

bool CDev_Tavel08::PinHasFeature(int pin, int feature) {
  if (feature != PIN_DEBOUNCE) return true;
  std::string first = GetPinFunctionName(NameIndex(0), pin);
  for (const char* n : {"P02", "P01", "P00", "P17", "P16", "P15", "P14", "P13", "P12", "P11", "P10"})
    if (first == n) return true;
  return false;
}

void CDev_Tavel08::InitVectorTable() {
  vectors.clear();
  const char* const table[23][2] = {
      {"", ""},
      {"INT_Ext10()", "External interrupt 10"},
      {"INT_Ext12()", "External interrupt 12"},
      {"INT_Ext14()", "External interrupt 14"},
      {"", ""},
      {"INT_KEY()", "KEY interrupt"},
      {"", ""},
      {"", ""},
      {"", ""},
      {"INT_UART_Rx()", "UART Rx interrupt"},
      {"INT_UART_Tx()", "UART Tx interrupt"},
      {"INT_SIO()", "SIO interrupt"},
      {"", ""},
      {"INT_Timer0()", "Timer0 interrupt"},
      {"INT_Timer1()", "Timer1 interrupt"},
      {"INT_Timer2()", "Timer2 interrupt"},
      {"INT_Timer3()", "Timer3 interrupt"},
      {"INT_Timer4()", "Timer4 interrupt"},
      {"INT_ADC()", "ADC interrupt"},
      {"", ""},
      {"INT_WT()", "Watch timer interrupt"},
      {"INT_WDT()", "Watch-dog timer interrupt"},
      {"INT_BIT()", "BIT interrupt"},
  };
  for (const auto& v : table) AddVector(v[0], v[1]);
}

bool CDev_Tavel08::GenerateCode() {
  EmitPortInit();
  common::EmitRcPllClockInit(*this, clockSource, internalClockIndex, pllClockIndex, kPll);
  EmitADCInit();
  bit.Emit(*this, kVecBit);
  bod.Emit();
  buz.Emit();
  EmitExINTInit();
  ext.EmitKey(*this, kVecKey);
  lcd.Emit(kLcdResistor);
  sio.Emit(*this, kVecSio);
  common::EmitQuadTimers(*this, std::span<const Tavel08TimerSettings, 4>(timers, 4), ext, kVecTimer0);
  EmitTimer4Init();
  uart.Emit(*this, kVecUartRx, kVecUartTx);
  wdt.Emit(*this, kVecWdt);
  wt.Emit(*this, kVecWt);
  return true;
}

void CDev_Tavel08::EmitPortInit() {
  tavel1::EmitSevenPortLines(*this, clockSource, "bit7~6(debounce clock), bit2~0=P02~00 debounce", 0x07);
  EmitPortFunctionSelect();
}

void CDev_Tavel08::EmitPortFunctionSelect() {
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
  auto mask = [&](std::initializer_list<const char*> names, std::initializer_list<int> values) {
    return PinFunctionMask(std::span<const char* const>(names.begin(), names.size()),
                           std::span<const int>(values.begin(), values.size()));
  };
  const int byPosition[] = {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
  auto positional = [&](std::initializer_list<const char*> names) {
    return PinFunctionMask(std::span<const char* const>(names.begin(), names.size()), std::span<const int>(byPosition));
  };

  int p0 = mask({"SEG33", "SEG32", "SEG31", "SEG30", "T2o"}, {0x80, 0x20, 0x08, 0x02, 0x04});
  if (pinHas("P03", {"REM"})) p0 |= 0x40;
  if (pinHas("P02", {"BUZo"})) p0 |= 0x10;
  if (pinHas("P02", {"EC4"})) p0 |= 0x30;
  if (pinHas("P00", {"T4o", "PWM4o"})) p0 |= 0x01;
  AddCodeLine("P0 selection", h, Fmt("P0FSR = 0x%02X;", p0));

  AddCodeLine("P1 selection High", h,
              Fmt("P1FSRH = 0x%02X;", mask({"AN7", "AN6", "AN5", "AN4"}, {0x08, 0x04, 0x02, 0x01})));
  int p1l = mask({"AN3", "AN2", "AN1", "AN0", "EINT14"}, {0x40, 0x10, 0x04, 0x01, 0x03});
  if (pinHas("P12", {"BUZo"})) p1l |= 0x20;
  if (pinHas("P12", {"EC4"})) p1l |= 0x30;
  if (pinHas("P11", {"REM"})) p1l |= 0x08;
  if (pinHas("P10", {"T4o", "PWM4o"})) p1l |= 0x02;
  AddCodeLine("P1 selection Low", h, Fmt("P1FSRL = 0x%02X;", p1l));

  AddCodeLine("P2 selection", h,
              Fmt("P2FSR = 0x%02X;", mask({"COM7", "SEG5", "COM6", "SEG4", "COM5", "SEG3", "COM4", "SEG2", "COM3",
                                           "SEG1", "COM2", "SEG0", "COM1", "COM0"},
                                          {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04,
                                           0x02, 0x01})));
  AddCodeLine("P3 selection", h,
              Fmt("P3FSR = 0x%02X;", positional({"SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6"})));
  AddCodeLine("P4 selection", h,
              Fmt("P4FSR = 0x%02X;",
                  positional({"SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16", "SEG15", "SEG14"})));

  int p5h = mask({"So", "SEG29", "SCK", "SEG28", "TXD", "SEG27", "T0o", "SEG26"},
                 {0x20, 0x40, 0x08, 0x10, 0x18, 0x04, 0x01, 0x02});
  // An SCK pin that only receives the clock gives bits 4..3 back to the port. Without any
  // SCK pin they stay as set, since a selected TXD or SEG28 owns them then.
  int sck = FindPinBySelectedFunction("SCK");
  if (sck != -1) {
    const pinStruct* p = GetPin(sck);
    if (p && p->direction == 0) p5h &= 0xE7;
  }
  AddCodeLine("P5 selection High", h, Fmt("P5FSRH = 0x%02X;", p5h));
  AddCodeLine("P5 selection Low", h,
              Fmt("P5FSRL = 0x%02X;", mask({"SEG25", "SEG24", "SEG23", "SEG22"}, {0x08, 0x04, 0x02, 0x01})));
  AddCodeLine("P6 selection", h,
              Fmt("P6FSR = 0x%02X;", mask({"SXout", "SXin", "Xin", "Xout"}, {0x08, 0x04, 0x02, 0x01})));
}


void CDev_Tavel08::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", 0x80));
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", (adcAlignLow ? 0x04 : 0) | (adcClock & 0x03)));
  if (adcInterrupt) {
    AddCodeLine("enable ADC interrupt", h, "IE3 |= 0x01;");
    EmitInterruptRoutine(kVecAdc);
  }
  common::EmitAdccrlStartRead(adcAlignLow, common::AdcReadSpacer::EmptyLine);
}

void CDev_Tavel08::EmitExINTInit() {
  if (!ext.AnyUsed(0, 14)) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  for (int n : {10, 12, 14}) {
    std::string name = Fmt("EINT%d", n);
    if (ext.extInt[n].use && FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  }
  const common::ExtIntBlock::Entry& e10 = ext.extInt[10];
  const common::ExtIntBlock::Entry& e12 = ext.extInt[12];
  const common::ExtIntBlock::Entry& e14 = ext.extInt[14];
  int eipol = (e14.detection + 1) * 16 + (e12.detection + 1) * 4 + (e10.detection + 1);
  AddCodeLine("edge : external INT.14, 12, 10", h, Fmt("EIPOL = 0x%02X;", eipol & 0xFF));
  const int vectorsOf[] = {kVecExt10, kVecExt12, kVecExt14};
  const char* const enableLine[] = {"IE |= 0x02;", "IE |= 0x04;", "IE |= 0x08;"};
  for (int i = 0; i < 3; ++i) {
    int n = 10 + 2 * i;
    if (ext.extInt[n].use && ext.extInt[n].interrupt) {
      AddCodeLine(Fmt("Enable Ext.INT.%d", n), h, enableLine[i]);
      EmitInterruptRoutine(vectorsOf[i]);
    }
  }
}

void CDev_Tavel08::EmitTimer4Init() {
  const Tavel08TimerSettings& t = timers[4];
  const common::SixteenBitTimerPart part = {.captureInt = 14, .irq = {"IE2", 0x20, kVecTimer0 + 4}, .inputPin = "EC4"};
  common::WideTimerLines v;
  v.n = 4;
  v.use = t.use;
  v.interrupt = t.interrupt;
  v.extInput = t.inputSource != 0;
  v.function = t.function;
  v.periodMs = t.periodMs;
  v.dutyPercent = t.pwmDuty;
  v.polarityHigh = t.pwmHighFirst;
  v.repeat = pwmMode[4] != 0;
  v.clockSelect = t.prescalerCode;
  v.count = t.count;
  v.dutyCount = t.dutyCount;
  v.captureReady = ext.extInt[14].use && ext.extInt[14].interrupt;
  common::EmitSixteenBitTimer(*this, v, part);
}
