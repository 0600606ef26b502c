#include "devices/tavel1/Tavel07.h"

#include <cmath>

#include "devices/common/ClockRecords.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"

namespace {

// Interrupt vectors of the part.
constexpr int kVecExt10 = 1, kVecExt12 = 2, kVecKey = 5, kVecUartRx = 9, kVecUartTx = 10, kVecSio = 11,
              kVecTimer0 = 13, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

const char* const kClockSource[] = {"Internal RC", "External", "PLL", ""};
const char* const kInternalFreq[] = {"0.5", "1.0", "2.0", "4.0", "8.0", "16.0", ""};
const double kInternalHz[] = {500000, 1000000, 2000000, 4000000, 8000000, 16000000};
const char* const kPllFreq[] = {"16.384", "12.288", "9.8304", "8.192", "6.144",  "4.9152", "4.096",
                                "3.072",  "2.4576", "2.048",  "1.536", "1.2288", "1.024",  ""};
const double kPllHz[] = {16384000, 12288000, 9830400, 8192000, 6144000, 4915200, 4096000,
                         3072000,  2457600,  2048000, 1536000, 1228800, 1024000};
// The generated comment prints the PLL frequency from single-precision constants.
const float kPllMHz[] = {16.384f, 12.288f, 9.8304f, 8.192f, 6.144f, 4.9152f, 4.096f,
                         3.072f,  2.4576f, 2.048f,  1.536f, 1.2288f, 1.024f};
const int kPllcr[] = {0x00, 0x08, 0x10, 0x18, 0x0A, 0x12, 0x1A, 0x0C, 0x14, 0x1C, 0x0E, 0x16, 0x1E};
constexpr double kMinExtMHz = static_cast<double>(0.4f);
constexpr double kMaxExtMHz = 12.0;

const char* const kDutyBias[] = {"1/8, 1/4, R_LCD", "1/6, 1/4, R_LCD", "1/5, 1/3, R_LCD",
                                 "1/4, 1/3, R_LCD", "1/3, 1/3, R_LCD", "1/3, 1/2, R_LCD",
                                 "1/3, 1/2, 2R_LCD", "1/2, 1/2, R_LCD", "1/2, 1/2, 2R_LCD", ""};
const int kDutyDivider[] = {8, 6, 5, 4, 3, 3, 3, 2, 2};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32", ""};
const int kLcdClockDivider[] = {256, 128, 64, 32};

const int kTimer0Prescaler[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescaler[] = {1, 2, 4, 8, 64, 256, 512, 1024};
const int kTimer2Prescaler[] = {4, 16, 64, 256, 1024, 4096};
const int kTimer3Prescaler[] = {1, 2, 32, 128, 256, 512, 1024, 2048};

const char* const kTimerCapture[] = {"Timer", "Capture", ""};
const char* const kTimerPwm[] = {"Timer", "PWM", ""};
const char* const kTimerOnly[] = {"Timer", ""};
const char* const kBitCount[] = {"8bit", "16bit", ""};
const char* const kInput0[] = {"Clock", "External", ""};
const char* const kInput2[] = {"Clock", "External", "Timer1 match", ""};
const char* const kPolarity[] = {"Low first", "High first", ""};

// Smallest periods the change handler and the value update put in place of non-positive ones.
constexpr double kTypedMinimum = static_cast<double>(1e-8f);
constexpr double kShownMinimum = static_cast<double>(0.0001f);


int TimerNumber(const std::string& name) {
  // "Timer%d": the sixth character is the number.
  if (name.size() < 6) return -1;
  int n = name[5] - '0';
  return (n >= 0 && n <= 3) ? n : -1;
}

}  // namespace

// ---- Records ---------------------------------------------------------------------------------

void CDev_Tavel07::InitDefaults() {
  clockSource = 0;
  internalClockIndex = 1;
  pllClockIndex = 0;
  externalClockHz = 8000000.0;
  bit = common::BitBlock{};
  bod = common::BrownOutBlock{};
  buz = common::BuzzerBlock{};
  ext = common::ExtIntBlock{};
  ext.entryCount = 13;
  sio = common::SioBlock{};
  uart = common::UartBlock{};
  wdt = common::WdtBlock{};
  wt = common::WtBlock{};
  lcdDisplay = lcdContrastOn = lcdBias2R = false;
  lcdDutyBias = lcdClock = lcdContrast = 0;
  lcdFrameHz = 0.0;
  for (auto& t : timers) t = Tavel07TimerSettings{};
}

bool CDev_Tavel07::LoadProject() {
  return LoadWith([&](const CDataReader* in) {
    bit.Read(in);
    bod.Read(in);
    buz.Read(in);
    ext.Read(in);
    ReadLCD(in);
    sio.Read(in);
    ReadTMR(in);
    uart.Read(in);
    wdt.Read(in);
    return wt.Read(in);
  });
}

bool CDev_Tavel07::SaveProject() {
  return SaveWith([&](CDataWriter* out) {
    bit.Write(out);
    bod.Write(out);
    buz.Write(out);
    ext.Write(out);
    WriteLCD(out);
    sio.Write(out);
    WriteTMR(out);
    uart.Write(out);
    wdt.Write(out);
    return wt.Write(out);
  });
}

bool CDev_Tavel07::ReadClock(const CDataReader* in) {
  if (!common::ReadClockRecord4(in, clockSource, internalClockIndex, pllClockIndex, externalClockHz)) return false;
  clockSource = ClampIndex(clockSource, 3, 0);
  internalClockIndex = ClampIndex(internalClockIndex, 6, 1);
  pllClockIndex = ClampIndex(pllClockIndex, 13, 0);
  externalClockHz = ClampReal(externalClockHz, kMinExtMHz * 1000000, kMaxExtMHz * 1000000);
  return true;
}

bool CDev_Tavel07::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord4(out, clockSource, internalClockIndex, pllClockIndex, externalClockHz);
}

bool CDev_Tavel07::ReadLCD(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d",
               {lcdDisplay, lcdContrastOn, lcdBias2R, lcdDutyBias, lcdClock, lcdContrast});
    lcdDutyBias = ClampIndex(lcdDutyBias, 9, 0);
    lcdClock = ClampIndex(lcdClock, 4, 0);
    lcdContrast &= 0x0F;
  }
  return true;
}

bool CDev_Tavel07::WriteLCD(CDataWriter* out) {
  if (!out) return false;
  out->Printf("LCD %d %d %d %d %d %d\n", lcdDisplay, lcdContrastOn, lcdBias2R, lcdDutyBias, lcdClock, lcdContrast);
  return true;
}

bool CDev_Tavel07::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    Tavel07TimerSettings v;
    int got = ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                         {n, v.use, v.interrupt, v.bits16, v.inputSource, v.function, v.periodMs, v.tdr,
                          v.pwmHighFirst, v.pwmDuty});
    if (got < 1 || n < 0 || n > 3) return;
    Tavel07TimerSettings& t = timers[n];
    // Only the values the line holds change the timer.
    if (got >= 2) t.use = v.use;
    if (got >= 3) t.interrupt = v.interrupt;
    if (got >= 4) t.bits16 = v.bits16;
    if (got >= 5) t.inputSource = ClampIndex(v.inputSource, n == 2 ? 3 : 2, 0);
    if (got >= 6) {
      // Timer1 offers Timer and PWM only, Timer3 Timer only.
      bool known = n == 1 ? (v.function == 0 || v.function == 2) : n == 3 ? v.function == 0 : (v.function == 0 || v.function == 1);
      t.function = known ? v.function : 0;
    }
    if (got >= 7) t.periodMs = v.periodMs;
    if (got >= 8) t.tdr = v.tdr & 0xFFFF;
    if (got >= 9) t.pwmHighFirst = v.pwmHighFirst;
    if (got >= 10) t.pwmDuty = ClampReal(v.pwmDuty, 0.0, 100.0);
  });
  return true;
}

bool CDev_Tavel07::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 4; ++n) {
    const Tavel07TimerSettings& t = timers[n];
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.bits16, t.inputSource, t.function,
                t.periodMs, t.tdr, t.pwmHighFirst, t.pwmDuty);
  }
  return true;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Tavel07::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("System clock"));
  AddComboProperty(g, clockSource, kClockSource, "Clock source", "One of: Internal RC or External, PLL");
  AddComboProperty(g, internalClockIndex, kInternalFreq, "Int. Freq. (MHz)",
                   "One of: 500KHz, 1MHz, 2MHz, 4MHz, 8MHz, 16MHz");
  AddComboProperty(g, pllClockIndex, kPllFreq, "PLL Freq. (MHz)", "Select PLL frequency");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", externalClockHz / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
  g->Expand(false);
  return true;
}

bool CDev_Tavel07::BuildPeripheralProperties(CPropertyGrid* grid) {
  bit.Build(*this, grid);
  bod.Build(*this, grid);
  buz.Build(*this, grid);
  ext.BuildExt(*this, grid);
  ext.BuildKey(*this, grid);
  BuildLCDProperties(grid);
  sio.Build(*this, grid);
  BuildTimerProperties(grid);
  uart.Build(*this, grid);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

bool CDev_Tavel07::BuildLCDProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("LCD driver"));
  AddOnOffProperty("Display", g, lcdDisplay);
  AddEnableProperty("Contrast", g, lcdContrastOn);
  AddSpinProperty(g, "Contrast : VLCD", lcdContrast, 0, 15, "Specifies value 0~15")->AllowEdit(false);
  AddYesNoProperty("Select bias 2R", g, lcdBias2R);
  AddComboProperty(g, lcdDutyBias, kDutyBias, "Duty Bias R", "Select one of duty & bias set from the list");
  AddComboProperty(g, lcdClock, kLcdClock, "LCD frequency", "Select one of LCD frequency list");
  AddDisplayProperty(g, "Frame frequency", Fmt("%.6lf", lcdFrameHz), "It shows calculated frame frequency")
      ->Enable(false);
  g->Expand(false);
  return true;
}

bool CDev_Tavel07::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("Timer/Capture/PWM"));
  for (int n = 0; n < 4; ++n) {
    const Tavel07TimerSettings& t = timers[n];
    CGridProperty* s = g->AddSubItem(CGridProperty::MakeGroup(Fmt("Timer%d", n)));
    AddUseProperty(s, t.use);
    AddEnableProperty("Interrupt", s, t.interrupt);
    std::string period = Fmt("%.6lf", t.periodMs);
    std::string freq = Fmt("%.6lf", t.periodMs == 0 ? 1.0 : 1000 / t.periodMs);
    const char* periodHelp = "Specifies the timer or PWM period";
    const char* freqHelp = "Specifies the timer or PWM frequency";
    std::string tdr = t.bits16 ? Fmt("0x%04X", t.tdr) : Fmt("0x%02X", t.tdr);
    const char* tdrHelp = "Specifies the TDR (CDR) register value";
    if (n == 0 || n == 2) {
      AddComboProperty(s, t.function, kTimerCapture, "Function", "One of: Timer or Capture");
      AddComboProperty(s, t.bits16, kBitCount, "bit count", "One of:8bit or 16bit");
      if (n == 0)
        AddComboProperty(s, t.inputSource, kInput0, "input source", "One of: clock or external input");
      else
        AddComboProperty(s, t.inputSource, kInput2, "input source",
                         "One of: clock or external or Timer1 match input");
      AddTextProperty(s, "Period (ms)", period, periodHelp);
      AddTextProperty(s, "Frequency (Hz)", freq, freqHelp);
      AddTextProperty(s, "TDR (CDR)", tdr, tdrHelp);
    } else if (n == 1) {
      AddComboProperty(s, t.function != 0, kTimerPwm, "Function", "One of: Timer, PWM");
      AddTextProperty(s, "Period (ms)", period, periodHelp);
      AddTextProperty(s, "Frequency (Hz)", freq, freqHelp);
      AddComboProperty(s, t.pwmHighFirst, kPolarity, "PWM polarity", "One of: Low or High first");
      AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
      AddOneShotProperty(s, 1);
    } else {
      AddComboProperty(s, 0, kTimerOnly, "Function", "Timer function only");
      AddTextProperty(s, "Period (ms)", period, periodHelp);
      AddTextProperty(s, "Frequency (Hz)", freq, freqHelp);
    }
    s->Expand(false);
  }
  g->Expand(false);
  return true;
}

// ---- Edits and refresh -----------------------------------------------------------------------

bool CDev_Tavel07::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& parent = prop->GetParent()->GetName();
  if (EqualsNoCase(parent, "System clock")) {
    if (IsNamed(prop, "Clock source")) {
      clockSource = GetComboIndex(prop);
    } else if (IsNamed(prop, "Int. Freq. (MHz)")) {
      internalClockIndex = GetComboIndex(prop);
    } else if (IsNamed(prop, "PLL Freq. (MHz)")) {
      pllClockIndex = GetComboIndex(prop);
    } else if (IsNamed(prop, "Ext. Freq. (MHz)")) {
      double mhz;
      if (ReadItemDouble(prop, mhz)) externalClockHz = ClampReal(mhz, kMinExtMHz, kMaxExtMHz) * 1000000;
    }
  }
  StoreIoPortProperty(prop);
  if (EqualsNoCase(parent, "Basic interval timer")) bit.Store(prop);
  if (EqualsNoCase(parent, "BOD control")) bod.Store(prop);
  if (EqualsNoCase(parent, "Buzzer")) buz.Store(prop);
  ext.Store(prop);
  if (EqualsNoCase(parent, "LCD driver")) {
    if (IsNamed(prop, "Display")) {
      lcdDisplay = IsSecondChoice(prop);
    } else if (IsNamed(prop, "Contrast")) {
      lcdContrastOn = IsSecondChoice(prop);
    } else if (IsNamed(prop, "Select bias 2R")) {
      lcdBias2R = IsSecondChoice(prop);
    } else if (IsNamed(prop, "Contrast : VLCD")) {
      int v;
      if (ReadItemInt(prop, v)) lcdContrast = v & 0x0F;
    } else if (IsNamed(prop, "Duty Bias R")) {
      lcdDutyBias = GetComboIndex(prop);
    } else if (IsNamed(prop, "LCD frequency")) {
      lcdClock = GetComboIndex(prop);
    }
  }
  if (StartsWithNoCase(parent, "SIO")) sio.Store(prop);
  if (StartsWithNoCase(parent, "Timer")) StoreTimer(prop);
  if (StartsWithNoCase(parent, "UART")) uart.Store(prop);
  if (EqualsNoCase(parent, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(parent, "Watch timer")) wt.Store(prop);
  RefreshAll();
  return true;
}

void CDev_Tavel07::StoreTimer(const CGridProperty* prop) {
  int n = TimerNumber(prop->GetParent()->GetName());
  if (n >= 0) common::StoreTimerItem(*this, timers[n], n, prop, kTypedMinimum);
}

double CDev_Tavel07::GetSystemClock() {
  switch (clockSource) {
    case 0:
      if (internalClockIndex >= 0 && internalClockIndex < 6) return kInternalHz[internalClockIndex];
      break;
    case 1:
      return externalClockHz;
    case 2:
      if (pllClockIndex >= 0 && pllClockIndex < 13) return kPllHz[pllClockIndex];
      break;
    default:
      break;
  }
  return 1000000.0;
}

void CDev_Tavel07::Compute() {
  double fx = GetSystemClock();
  bit.BestFit(fx);
  buz.BestFit(fx);
  LcdFrameFrequency(fx);
  sio.BestFit(fx);
  for (int n = 0; n < 4; ++n) {
    Tavel07TimerSettings& t = timers[n];
    if (t.periodMs <= 0) t.periodMs = kShownMinimum;
    switch (n) {
      case 0: BestFitTimer0(fx); break;
      case 1: BestFitTimer1(fx); break;
      case 2: BestFitTimer2(fx); break;
      default: BestFitTimer3(fx); break;
    }
    // A timer paired with its 16-bit partner cannot run on its own.
    if ((n == 1 || n == 3) && timers[n - 1].use && timers[n - 1].bits16) t.use = false;
  }
  uart.BestFit(fx);
}

bool CDev_Tavel07::UpdatePropertyValues(CPropertyGrid* grid) {
  Compute();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      CGridProperty* intItem = g->GetSubItem(1);
      CGridProperty* pllItem = g->GetSubItem(2);
      CGridProperty* extItem = g->GetSubItem(3);
      if (intItem && pllItem && extItem && clockSource >= 0 && clockSource <= 2) {
        intItem->Show(clockSource == 0);
        pllItem->Show(clockSource == 2);
        extItem->Show(clockSource == 1);
      }
      if (extItem) extItem->SetValue(Fmt("%.6lf", externalClockHz / 1000000));
    }
    if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
    if (StartsWithNoCase(name, "Basic")) bit.Show(g);
    if (EqualsNoCase(name, "Buzzer")) buz.Show(g);
    if (StartsWithNoCase(name, "LCD")) {
      if (CGridProperty* frame = g->GetSubItem(6)) frame->SetValue(Fmt("%.6lf", lcdFrameHz));
    }
    if (StartsWithNoCase(name, "SIO")) sio.Show(g);
    if (StartsWithNoCase(name, "Timer")) ShowTimers(g);
    if (StartsWithNoCase(name, "UART")) uart.Show(g);
    if (EqualsNoCase(name, "Watch-dog timer")) wdt.Show(g);
    if (EqualsNoCase(name, "Watch timer")) wt.Show(g);
  }
  return true;
}

void CDev_Tavel07::ShowTimers(CGridProperty* group) {
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    int n = TimerNumber(sub->GetName());
    if (n < 0) continue;
    const Tavel07TimerSettings& t = timers[n];
    double f = 1000 / t.periodMs;
    auto item = [&](int no) { return sub->GetSubItem(no - 1); };
    auto text = [&](int no, const std::string& v) {
      if (CGridProperty* p = item(no)) p->SetValue(v);
    };
    auto show = [&](int no, bool on) {
      if (CGridProperty* p = item(no)) p->Show(on);
    };
    if (n == 1 || n == 3) {
      bool paired = timers[n - 1].use && timers[n - 1].bits16;
      if (paired) ShowOption(item(1), 0);
      for (int k = 0; k < sub->GetSubItemsCount(); ++k) sub->GetSubItem(k)->Enable(!paired);
    }
    std::string tdr = t.bits16 ? Fmt("0x%04X", t.tdr & 0xFFFF) : Fmt("0x%02X", t.tdr & 0xFF);
    switch (n) {
      case 0:
      case 2: {
        bool clocked = n == 0 ? t.inputSource == 0 : t.inputSource != 1;
        show(6, clocked);
        show(7, clocked);
        show(8, !clocked);
        text(6, Fmt("%.6lf", t.periodMs));
        text(7, Fmt("%.6lf", f));
        text(8, tdr);
        break;
      }
      case 1:
        show(6, t.function == 2);
        show(7, t.function == 2);
        show(8, t.function == 2);
        text(4, Fmt("%.6lf", t.periodMs));
        text(5, Fmt("%.6lf", f));
        text(7, Fmt("%.6lf", t.pwmDuty));
        break;
      default:
        if (CGridProperty* p = item(3)) p->Enable(false);
        text(4, Fmt("%.6lf", t.periodMs));
        text(5, Fmt("%.6lf", f));
        break;
    }
  }
}

// ---- Searches ----------------------------------------------------------------------------------

void CDev_Tavel07::LcdFrameFrequency(double fx) {
  double wtIn = wt.wtClockSource == 0 ? 32768.0 : wt.wtClockSource == 1 ? fx / 256 : wt.wtClockSource == 2 ? fx / 128 : fx / 64;
  int clockIndex = ClampIndex(lcdClock, 4, 0);
  int dutyIndex = ClampIndex(lcdDutyBias, 9, 0);
  lcdFrameHz = wtIn / kLcdClockDivider[clockIndex] / kDutyDivider[dutyIndex];
}

namespace {

// Applies the common timer-mode search to one timer: clamps, searches, writes back.
void FitTimer(Tavel07TimerSettings& t, double fx, const int* prescalers, int count, int limit, double lower,
              double upper, int codeOffset) {
  double period = t.periodMs / 1000;
  if (period < lower) period = lower;
  if (period > upper) period = upper;
  common::TimerPeriodFit fit = common::FitTimerPeriod(period, fx, prescalers, count, limit);
  if (fit.index < 0) return;
  t.prescalerCode = fit.index + codeOffset;
  t.count = fit.count;
  t.periodMs = static_cast<double>(fit.count + 1) * prescalers[fit.index] / fx * 1000;
}

}  // namespace

void CDev_Tavel07::BestFitTimer0(double fx) {
  Tavel07TimerSettings& t = timers[0];
  if (t.inputSource == 1) {
    t.prescalerCode = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  int limit = t.bits16 ? 65535 : 255;
  FitTimer(t, fx, kTimer0Prescaler, 7, limit, 8 / fx, (static_cast<double>(limit) + 1) * 2048 / fx, 0);
}

void CDev_Tavel07::BestFitTimer1(double fx) {
  Tavel07TimerSettings& t = timers[1];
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
  t.periodMs = static_cast<double>(fit.span + 2) * kTimer1Prescaler[fit.index] / fx * 1000;
  t.count = fit.span - fit.first;
  t.pwmFirstCount = fit.first;
  t.pwmDuty = static_cast<double>(fit.first + 1) / (fit.span + 2) * 100;
}

void CDev_Tavel07::BestFitTimer2(double fx) {
  Tavel07TimerSettings& t = timers[2];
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
      double e = timers[1].periodMs / 1000;
      double period = t.periodMs / 1000;
      if (period < 4 * e) period = 4 * e;
      if (period > (static_cast<double>(limit) + 1) * e) period = (static_cast<double>(limit) + 1) * e;
      double best = period;
      int chosen = -1;
      for (int k = 3; k <= limit; ++k) {
        double err = std::fabs(period - e * (k + 1));
        if (err <= best) {
          best = err;
          chosen = k;
        }
      }
      if (chosen >= 0) {
        t.count = chosen;
        t.periodMs = e * (chosen + 1) * 1000;
      }
      break;
    }
    default:
      break;
  }
}

void CDev_Tavel07::BestFitTimer3(double fx) {
  FitTimer(timers[3], fx, kTimer3Prescaler, 8, 255, 4 / fx, 524288 / fx, 0);
}

// ---- Code generation ------------------------------------------------------------------------------

bool CDev_Tavel07::PinHasFeature(int pin, int feature) {
  if (feature != PIN_DEBOUNCE) return true;
  std::string first = GetPinFunctionName(NameIndex(0), pin);
  for (const char* n : {"P00", "P01", "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17"})
    if (first == n) return true;
  return false;
}

void CDev_Tavel07::InitVectorTable() {
  vectors.clear();
  const char* const table[23][2] = {
      {"", ""},
      {"INT_Ext10()", "External interrupt 10"},
      {"INT_Ext12()", "External interrupt 12"},
      {"", ""},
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
      {"", ""},
      {"", ""},
      {"", ""},
      {"INT_WT()", "Watch timer interrupt"},
      {"INT_WDT()", "Watch-dog timer interrupt"},
      {"INT_BIT()", "BIT interrupt"},
  };
  for (const auto& v : table) AddVector(v[0], v[1]);
}

bool CDev_Tavel07::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  bit.Emit(*this, kVecBit);
  bod.Emit();
  buz.Emit();
  EmitExINTInit();
  ext.EmitKey(*this, kVecKey);
  EmitLCDInit();
  sio.Emit(*this, kVecSio);
  EmitTimer0Init();
  EmitTimer1Init();
  EmitTimer2Init();
  EmitTimer3Init();
  uart.Emit(*this, kVecUartRx, kVecUartTx);
  wdt.Emit(*this, kVecWdt);
  wt.Emit(*this, kVecWt);
  return true;
}

void CDev_Tavel07::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  for (int x = 0; x < 7; ++x) {
    PortMasks m = PortMasksOf(*this, x);
    // The oscillator pins of port 6 must not be pulled up.
    if (x == 6 && clockSource == 1) m.pullUp &= ~0x03;
    if (x == 6 && clockSource == 2) m.pullUp &= ~0x18;
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", x, m.openDrain));
    if (x == 0)
      AddCodeLine("bit7~6(debounce clock), bit1~0=P01~00 debounce", h, Fmt("P0DB = 0x%02X;", m.debounce & 0x03));
    if (x == 1) AddCodeLine("P17~10 debounce", h, Fmt("P1DB = 0x%02X;", m.debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  AddCodeLine("Set port functions", h, nullptr);
  struct Select {
    const char* statement;
    const char* comment;
    std::vector<const char*> names;
    std::vector<int> values;
  };
  const Select selects[] = {
      {"P0FSR", "P0 selection", {"REM", "BUZo", "T2o", ""}, {0x04, 0x02, 0x01, -1}},
      {"P2FSR",
       "P2 selection",
       {"COM7", "SEG5", "COM6", "SEG4", "COM5", "SEG3", "COM4", "SEG2", "COM3", "SEG1", "COM2", "SEG0", "COM1", "COM0",
        ""},
       {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01, -1}},
      {"P3FSR",
       "P3 selection",
       {"SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6", ""},
       {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1}},
      {"P4FSR",
       "P4 selection",
       {"SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16", "SEG15", "SEG14", ""},
       {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01, -1}},
      {"P5FSRH",
       "P5 selection High",
       {"So", "SEG29", "SCK", "SEG28", "TXD", "SEG27", "T0o", "SEG26", ""},
       {0x20, 0x40, 0x08, 0x10, 0x18, 0x04, 0x01, 0x02, -1}},
      {"P5FSRL", "P5 selection Low", {"SEG25", "SEG24", "SEG23", "SEG22", ""}, {0x08, 0x04, 0x02, 0x01, -1}},
      {"P6FSR", "P6 selection", {"SXout", "SXin", "Xin", "Xout", ""}, {0x08, 0x04, 0x02, 0x01, -1}},
  };
  for (const Select& s : selects)
    AddCodeLine(s.comment, h, Fmt("%s = 0x%02X;", s.statement, PinFunctionMask(s.names, s.values)));
}

void CDev_Tavel07::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction("void clock_init()", "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  switch (clockSource) {
    case 0: {
      int idx = ClampIndex(internalClockIndex, 6, 1);
      AddCodeLine(Fmt("internal RC clock (%lfMHz)", kInternalHz[idx] / 1000000), h, nullptr);
      ForbidPinFunction("Xin");
      ForbidPinFunction("Xout");
      if (idx == 1) {
        AddCodeLine("Nothing to do for the default clock", h, nullptr);
      } else {
        AddCodeLine("Set Int. OSC", h, Fmt("OSCCR = 0x%02X;", idx * 8));
        AddCodeLine("Use Int. OSC", h, "SCCR = 0x00;");
      }
      break;
    }
    case 1:
      AddCodeLine("external clock", h, nullptr);
      RequirePinFunction("Xin", "OSC");
      RequirePinFunction("Xout", "OSC");
      AddCodeLine("Enable int. 1MHz and Ext. OSC", h, "OSCCR = 0x0A;");
      AddCodeLine("Set waiting time : 16ms@1MHz", h, "BITCR = 0x09;");
      AddCodeLine("Ext. OSC stabilizing time", h, "while((BITCR & 0x80) == 0);");
      AddCodeLine("Change to Ext. OSC", h, "SCCR = 0x01;");
      AddCodeLine("Disable Int. OSC", h, "OSCCR |= 0x04;");
      break;
    case 2: {
      int idx = ClampIndex(pllClockIndex, 13, 0);
      AddCodeLine(Fmt("PLL clock (%lfMHz)", static_cast<double>(kPllMHz[idx])), h, nullptr);
      RequirePinFunction("SXIN", "OSC");
      RequirePinFunction("SXOUT", "OSC");
      AddCodeLine("Enable subXT", h, "OSCCR |= 0x01;");
      AddCodeLine("Set PLL frequency", h, Fmt("PLLCR = 0x%02X;", kPllcr[idx]));
      AddCodeLine("Enable PLL", h, "PLLCR |= 0x01;");
      AddCodeLine("PLL stabilizing time", h, "while((PLLCR & 0x20) == 0x00);");
      AddCodeLine("Change to PLL", h, "SCCR = 0x03;");
      AddCodeLine("Disable Int. OSC", h, "OSCCR |= 0x04;");
      AddCodeLine("Disable XTAL", h, "OSCCR &= ~0x02;");
      break;
    }
    default:
      // An empty body still belongs to the declared function.
      sourceSections[SECTION_PERIPHERALS].FindOrAddFunction("void clock_init()");
      break;
  }
}

void CDev_Tavel07::EmitExINTInit() {
  if (!ext.AnyUsed(0, 12)) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  const common::ExtIntBlock::Entry& e10 = ext.extInt[10];
  const common::ExtIntBlock::Entry& e12 = ext.extInt[12];
  for (const char* name : {"EINT10", "EINT12"}) {
    const common::ExtIntBlock::Entry& e = name[5] == '0' ? e10 : e12;
    if (e.use && FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name), false);
  }
  AddCodeLine("edge : external INT.12, 10", h, Fmt("EIPOL = 0x%02X;", ((e12.detection + 1) * 4) | (e10.detection + 1)));
  if (e10.use && e10.interrupt) {
    AddCodeLine("Enable Ext.INT.10", h, "IE |= 0x02;");
    EmitInterruptRoutine(kVecExt10);
  }
  if (e12.use && e12.interrupt) {
    AddCodeLine("Enable Ext.INT.12", h, "IE |= 0x04;");
    EmitInterruptRoutine(kVecExt12);
  }
}

void CDev_Tavel07::EmitLCDInit() {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", lcdFrameHz), h, nullptr);
  AddCodeLine("LCD control High", h, Fmt("LCDCRH = 0x%02X;", lcdDisplay ? 1 : 0));
  int crl = (lcdBias2R ? 0x80 : 0) | (lcdDutyBias > 8 ? 0 : lcdDutyBias * 4) | (lcdClock & 3);
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", crl));
  AddCodeLine("LCD Contrast control", h, Fmt("LCDCCR = 0x%02X;", (lcdContrastOn ? 0x80 : 0) | (lcdContrast & 0x0F)));
}

void CDev_Tavel07::EmitTimer0Init() {
  const Tavel07TimerSettings& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  int c;
  if (t.inputSource == 1) {
    RequirePinFunction("EC0", "Timer0");
    c = 0x1C;
  } else {
    c = t.prescalerCode * 4;
  }
  int cr = c | 0x82;
  int b = t.bits16 ? 16 : 8;
  if (t.function == 0) {
    AddCodeLine(t.inputSource == 1 ? Fmt("%dbit timer, use external input EC0", b)
                                   : Fmt("%dbit timer, period = %lfmS", b, t.periodMs),
                h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T0CR = 0x%02X;", cr));
  } else if (t.function == 1) {
    AddCodeLine(t.inputSource == 1 ? Fmt("%dbit capture, use external input EC0", b)
                                   : Fmt("%dbit capture, period = %lfmS", b, t.periodMs),
                h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T0CR = 0x%02X;", cr | 0x20));
    if (!(ext.extInt[10].use && ext.extInt[10].interrupt))
      AddWarning("Capture0 : You have to enable Ext.interrupt 10", false);
  }
  if (t.bits16) {
    AddCodeLine("16bit", h, "T1CR = 0x40;");
    AddCodeLine("period count High", h, Fmt("T1DRH = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  } else {
    AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  }
  AddCodeLine("clear counter", h, "T0CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer0 interrupt", h, "IE2 |= 0x02;");
    EmitInterruptRoutine(kVecTimer0);
  }
}

void CDev_Tavel07::EmitTimer1Init() {
  const Tavel07TimerSettings& t = timers[1];
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  int cr = (t.prescalerCode * 4) | 0x82;
  if (t.function == 0) {
    AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("period count", h, Fmt("T1DRH = 0x%02X;", t.count & 0xFF));
  } else if (t.function == 2) {
    AddCodeLine(Fmt("8bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.pwmDuty), h, nullptr);
    AddCodeLine("1st period count", h, Fmt("T1DRL = 0x%02X;", t.pwmFirstCount & 0xFF));
    AddCodeLine("2nd period count", h, Fmt("T1DRH = 0x%02X;", t.count & 0xFF));
    cr |= 0x20;
    AddCodeLine("set PWM", h, Fmt("CARCR = 0x%02X;", t.pwmHighFirst ? 1 : 0));
    if (pwmMode[1] != 0) AddCodeLine("PWM repeat mode", h, "CARCR |= 0x02;");
    AddCodeLine("INT. time select = CARCR bit5~4", h, nullptr);
  }
  AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", cr));
  AddCodeLine("clear counter", h, "T1CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer1 interrupt", h, "IE2 |= 0x04;");
    EmitInterruptRoutine(kVecTimer0 + 1);
  }
}

void CDev_Tavel07::EmitTimer2Init() {
  const Tavel07TimerSettings& t = timers[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  if (t.inputSource == 1) RequirePinFunction("EC2", "Timer2");
  int cr = (t.prescalerCode * 4) | 0x82;
  int b = t.bits16 ? 16 : 8;
  if (t.function == 0) {
    AddCodeLine(t.inputSource == 1 ? Fmt("%dbit timer, use external input EC2", b)
                                   : Fmt("%dbit timer, period = %lfmS", b, t.periodMs),
                h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T2CR = 0x%02X;", cr));
  } else if (t.function == 1) {
    AddCodeLine(t.inputSource == 1 ? Fmt("%dbit capture, use external input EC2", b)
                                   : Fmt("%dbit capture, period = %lfmS", b, t.periodMs),
                h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T2CR = 0x%02X;", cr | 0x20));
    if (!(ext.extInt[12].use && ext.extInt[12].interrupt))
      AddWarning("Capture2 : You have to enable Ext.interrupt 12", false);
  }
  if (t.bits16) {
    AddCodeLine("16bit", h, "T3CR = 0x40;");
    AddCodeLine("period count High", h, Fmt("T3DR = 0x%02X;", (t.count >> 8) & 0xFF));
    AddCodeLine("period count Low", h, Fmt("T2DR = 0x%02X;", t.count & 0xFF));
  } else {
    AddCodeLine("period count", h, Fmt("T2DR = 0x%02X;", t.count & 0xFF));
  }
  AddCodeLine("clear counter", h, "T2CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer2 interrupt", h, "IE2 |= 0x08;");
    EmitInterruptRoutine(kVecTimer0 + 2);
  }
}

void CDev_Tavel07::EmitTimer3Init() {
  const Tavel07TimerSettings& t = timers[3];
  if (!t.use) return;
  const FuncHeader h("void Timer3_init()");
  OpenInitFunction(h, "initialize Timer3");
  AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
  AddCodeLine("period count", h, Fmt("T3DR = 0x%02X;", t.count & 0xFF));
  AddCodeLine("timer setting", h, Fmt("T3CR = 0x%02X;", (t.prescalerCode * 4) | 0x82));
  AddCodeLine("clear counter", h, "T3CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer3 interrupt", h, "IE2 |= 0x10;");
    EmitInterruptRoutine(kVecTimer0 + 3);
  }
}
