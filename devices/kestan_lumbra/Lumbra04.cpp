#include "devices/kestan_lumbra/Lumbra04.h"

#include "devices/common/PinFeatures.h"
#include "devices/common/Searches.h"
#include "devices/common/TimerChannelFits.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kLvReset[] = {"Not use", "1.62V", "2.00V", "2.40V", "2.68V", ""};
const char* const kLvIndicator[] = {"Not use", "2.00V", "2.40V", "2.68V", ""};
const lcddrv::BodLevels kBodLevels{std::span<const char* const>(kLvReset, 5),
                                   std::span<const char* const>(kLvIndicator, 4), 0x06, 0x03, false};
const char* const kLcdBias[] = {"Internal R", "External R", "Capacitor", ""};
const char* const kBiasResistor[] = {"60K", "30K", "120K", ""};
const char* const kDutyBias[] = {"1/8, 1/4", "1/6, 1/4", "1/5, 1/3", "1/4, 1/3", "1/3, 1/3", "1/3, 1/2", "1/2, 1/2", ""};
const char* const kLcdFreq[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32", ""};
const char* const kBackLight[] = {"IOL=10mA@3V", "IOL=20mA@3V", "IOL=30mA@3V", ""};
const char* const kTimerOnly[] = {"Timer", ""};


void Line(FuncHeader h, const std::string& statement, OptText comment) { AddCodeLine(comment, h, statement); }
void Comment(FuncHeader h, const std::string& comment) { AddCodeLine(comment, h, nullptr); }

// Port function selection. P4FSRL names the timer outputs "T20" and "T30" (digit zero) beside
// "PWM2o"/"PWM3o"; both spellings of each output count.
const char* const kP0Names[] = {"SEG7", "SEG6", "COM7", "SEG5", "COM6", "SEG4", "COM5",
                                "SEG3", "COM4", "SEG2", "COM3", "SEG1", "COM2", "SEG0"};
const int kP0Values[] = {0x80, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01};
const char* const kP1Names[] = {"SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8"};
const char* const kP2Names[] = {"SEG23", "SEG22", "SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16"};
const char* const kP3HNames[] = {"SEG31", "AN7", "LCDBL1", "SEG30", "AN6", "LCDBL0", "SEG29", "Vo2", "SEG28", "Vi2"};
const int kP3HValues[] = {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30, 0x04, 0x08, 0x01, 0x02};
const char* const kP3LNames[] = {"SEG27", "Vo1", "SEG26", "Vi1", "SEG25", "SEG24"};
const int kP3LValues[] = {0x40, 0x80, 0x10, 0x20, 0x04, 0x01};
const char* const kP4HNames[] = {"AN5", "AN4", "AN3"};
const int kP4HValues[] = {0x04, 0x02, 0x01};
const char* const kP4LNames[] = {"EC2", "AN2", "T20", "T2o", "PWM2o", "AN1", "Xout",
                                 "T30", "T3o", "PWM3o", "AN0", "Xin"};
const int kP4LValues[] = {0x10, 0x20, 0x04, 0x04, 0x04, 0x08, 0x0C, 0x01, 0x01, 0x01, 0x02, 0x03};
const char* const kP5Names[] = {"COM1", "COM0", "CAPL", "CAPH", "VLC3", "VLC2", "VLC0"};
const int kP5Values[] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};

}  // namespace

CDev_Lumbra04::CDev_Lumbra04() {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra04::~CDev_Lumbra04() = default;

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Lumbra04::InitDefaults() {
  clock = lcddrv::ClockBlock{};
  adc = lcddrv::AdcBlock{};
  bit = lcddrv::BitBlock{};
  bod = lcddrv::BodBlock{};
  ext = lcddrv::ExtIntBlock{};
  lcdDisplay = false;
  lcdBiasResistor = lcdDutyBias = lcdClockDivider = lcdBias = lcdContrast = 0;
  lcdBackLight0 = lcdBackLight1 = 0;
  lcdFrameFreq = 0.0;
  tmr = lcddrv::TimerBlock{};
  interval = lcddrv::IntervalTimerBlock{};
  wdt = common::WdtBlock{};
  wt = lcddrv::WatchTimerBlock{};
}

bool CDev_Lumbra04::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    adc.Read(in);
    bit.Read(in);
    bod.Read(in, kBodLevels);
    ext.Read(in);
    ReadLCD(in);
    tmr.Read(in);
    interval.Read(in);
    wdt.Read(in);
    return wt.Read(in);
  });
}

bool CDev_Lumbra04::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    adc.Write(out);
    bit.Write(out);
    bod.Write(out);
    ext.Write(out);
    WriteLCD(out);
    tmr.Write(out);
    interval.Write(out);
    wdt.Write(out);
    return wt.Write(out);
  });
}

bool CDev_Lumbra04::ReadClock(const CDataReader* in) { return clock.Read(in); }
bool CDev_Lumbra04::WriteClock(CDataWriter* out) { return clock.Write(out); }

bool CDev_Lumbra04::ReadLCD(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d",
               {lcdDisplay, lcdBiasResistor, lcdDutyBias, lcdClockDivider, lcdBias, lcdContrast, lcdBackLight0,
                lcdBackLight1});
    lcdBiasResistor = ClampIndex(lcdBiasResistor, 3, 0);
    lcdDutyBias = ClampIndex(lcdDutyBias, 7, 0);
    lcdClockDivider = ClampIndex(lcdClockDivider, 4, 0);
    lcdBias = ClampIndex(lcdBias, 3, 0);
    lcdContrast &= 0x0F;
    lcdBackLight0 = ClampIndex(lcdBackLight0, 3, 0);
    lcdBackLight1 = ClampIndex(lcdBackLight1, 3, 0);
  }
  return true;
}

bool CDev_Lumbra04::WriteLCD(CDataWriter* out) {
  if (!out) return false;
  out->Printf("LCD %d %d %d %d %d %d %d %d\n", lcdDisplay, lcdBiasResistor, lcdDutyBias, lcdClockDivider, lcdBias,
              lcdContrast, lcdBackLight0, lcdBackLight1);
  return true;
}

double CDev_Lumbra04::GetSystemClock() { return clock.SystemClock(); }

bool CDev_Lumbra04::PinHasFeature(int pin, int feature) {
  static constexpr const char* kDebouncePins[] = {"P37", "P36", "P35", "P34", "P33",
                                                  "P32", "P31", "P30", "P41", "P40"};
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Lumbra04::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  clock.Build(*this, grid);
  return true;
}

bool CDev_Lumbra04::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid);
  bit.Build(*this, grid);
  bod.Build(*this, grid, kBodLevels);
  ext.Build(*this, grid);
  BuildLCDProperties(grid);
  BuildTimerProperties(grid);
  interval.Build(*this, grid);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

bool CDev_Lumbra04::BuildLCDProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddComboProperty(g, ClampIndex(lcdBias, 3, 0), kLcdBias, "Bias", "Select bias condition");
  // The register takes 0..15; the grid offers 0..9, and a stored 10..15 shows as its number.
  if (CGridProperty* item = AddSpinProperty(g, "Contrast : VLCD", lcdContrast, 0, 9, "Specifies value 0~9"))
    item->AllowEdit(false);
  AddComboProperty(g, ClampIndex(lcdBiasResistor, 3, 0), kBiasResistor, "Bias resistor", "One of: High, Low, Mid");
  AddComboProperty(g, ClampIndex(lcdDutyBias, 7, 0), kDutyBias, "Duty & Bias",
                   "Select one of duty & bias set from the list");
  AddComboProperty(g, ClampIndex(lcdClockDivider, 4, 0), kLcdFreq, "LCD frequency", "Select one of LCD frequency list");
  if (CGridProperty* frame =
          AddTextProperty(g, "Frame frequency", Fmt("%.6lf", lcdFrameFreq), "It shows calculated frame frequency"))
    frame->Enable(false);
  AddComboProperty(g, ClampIndex(lcdBackLight0, 3, 0), kBackLight, Fmt("LCDBL%d", 0), "Select Back light drive current");
  AddComboProperty(g, ClampIndex(lcdBackLight1, 3, 0), kBackLight, Fmt("LCDBL%d", 1), "Select Back light drive current");
  return true;
}

bool CDev_Lumbra04::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  CGridProperty* t0 = AddCollapsedSubGroup(g, "Timer0");
  const lcddrv::TimerSetting& t = tmr.timers[0];
  AddUseProperty(t0, t.use);
  AddEnableProperty("Interrupt", t0, t.interrupt);
  AddComboProperty(t0, 0, kTimerOnly, "Function", "Fixed: Timer only");
  AddTextProperty(t0, "Period (ms)", lcddrv::TimerPeriodText(t), "Specifies the timer or PWM period");
  AddTextProperty(t0, "Frequency (Hz)", lcddrv::TimerFrequencyText(t), "Specifies the timer or PWM frequency");
  tmr.BuildTimer1(*this, AddCollapsedSubGroup(g, "Timer1"));
  tmr.BuildTimer2(*this, AddCollapsedSubGroup(g, "Timer2"));
  tmr.BuildTimer3(*this, AddCollapsedSubGroup(g, "Timer3"));
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

bool CDev_Lumbra04::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const int index = GetComboIndex(prop);
  int n = 0;
  if (EqualsNoCase(group, "System clock")) clock.Store(prop);
  else if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  else if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop);
  else if (EqualsNoCase(group, "Basic interval timer")) bit.Store(prop);
  else if (EqualsNoCase(group, "BOD control")) bod.Store(prop);
  else if (StartsWithNoCase(group, "EINT")) ext.Store(prop);
  else if (EqualsNoCase(group, "LCD driver")) {
    if (IsNamed(prop, "Display")) lcdDisplay = index == 1;
    else if (IsNamed(prop, "Bias")) lcdBias = index;
    else if (IsNamed(prop, "Contrast : VLCD") && ReadItemInt(prop, n)) lcdContrast = n & 0x0F;
    else if (IsNamed(prop, "Bias resistor")) lcdBiasResistor = index;
    else if (IsNamed(prop, "Duty & Bias")) lcdDutyBias = index;
    else if (IsNamed(prop, "LCD frequency")) lcdClockDivider = index;
    else if (IsNamed(prop, "LCDBL0")) lcdBackLight0 = index;
    else if (IsNamed(prop, "LCDBL1")) lcdBackLight1 = index;
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, lcddrv::kTimers) >= 0) {
    tmr.Store(*this, ChannelDigit(group, 5, lcddrv::kTimers), prop);
  } else if (EqualsNoCase(group, "Timer_Interval")) {
    interval.Store(prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(*this, prop);
  } else if (EqualsNoCase(group, "Watch timer")) {
    wt.Store(prop);
  }
  RefreshAll();
  return true;
}

void CDev_Lumbra04::BestFitTimer0(double fx) {
  // Timer0 is a timer only, whatever function a file holds.
  lcddrv::TimerSetting& t = tmr.timers[0];
  common::TakeClockFit(t, common::FitClock(fx, t.periodMs, common::kTimer0Prescalers, false, 4, 256));
}

void CDev_Lumbra04::ComputeSettings() {
  const double fx = GetSystemClock();
  bit.BestFit(fx);
  lcdFrameFreq = lcddrv::LcdFrameFrequency(fx, wt.wtClockSource, lcdClockDivider, lcdDutyBias);
  for (int n = 0; n < lcddrv::kTimers; ++n) tmr.Normalise(n);
  BestFitTimer0(fx);
  tmr.BestFitTimer1(fx);
  tmr.BestFitTimer2(fx);
  tmr.BestFitTimer3(fx);
  interval.BestFit(clock.extClockFreq);
}

bool CDev_Lumbra04::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  clock.Show(grid->FindProperty("System clock"));
  RefreshIoPortProperties(grid);
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) bit.Show(g);
  if (CGridProperty* g = grid->FindProperty("LCD driver")) {
    ShowItem(g, 2, lcdBias == 2);
    SetItemText(g, 6, Fmt("%.6lf", lcdFrameFreq));
  }
  if (CGridProperty* g = grid->FindProperty("Timer/Capture/PWM")) {
    for (int i = 0; i < g->GetSubItemsCount(); ++i) {
      CGridProperty* sub = g->GetSubItem(i);
      const int n = sub->IsGroup() ? ChannelDigit(sub->GetName(), 5, lcddrv::kTimers) : -1;
      if (n == 0) {
        SetItemText(sub, 3, lcddrv::TimerPeriodText(tmr.timers[0]));
        SetItemText(sub, 4, lcddrv::TimerFrequencyText(tmr.timers[0]));
      } else if (n == 1) {
        tmr.ShowTimer1(sub);
      } else if (n >= 2) {
        tmr.ShowWide(n, sub);
      }
    }
  }
  if (CGridProperty* g = grid->FindProperty("Timer_Interval")) interval.Show(g);
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) wdt.Show(g);
  if (CGridProperty* g = grid->FindProperty("Watch timer")) wt.Show(g);
  return true;
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Lumbra04::InitVectorTable() {
  vectors.clear();
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_Ext12()", "External interrupt 12");
  AddVector("INT_Ext13()", "External interrupt 13");
  AddVector("", "");
  AddVector("INT_Ext0_7()", "External interrupt 0 ~ 7");
  for (int i = 6; i <= 12; ++i) AddVector("", "");
  AddVector("INT_Timer0()", "T0 Match interrupt");
  AddVector("INT_Timer1()", "T1 Match interrupt");
  AddVector("INT_Timer2()", "T2 Match interrupt");
  AddVector("INT_Timer3()", "T3 Match interrupt");
  AddVector("INT_intv_Timer()", "Interval Timer Match interrupt");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_LVI()", "LVI interrupt");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
}

bool CDev_Lumbra04::GenerateCode() {
  EmitPortInit();
  clock.Emit(*this, false);
  adc.Emit(*this);
  bit.Emit(*this);
  bod.Emit(*this, kBodLevels);
  static const int kSingle[] = {12, 13};
  ext.Emit(*this, kSingle);
  EmitLCDInit();
  EmitTimer0Init();
  tmr.EmitTimer1(*this);
  tmr.EmitTimer2(*this, lcddrv::Timer2Capture::Vo2Line, ext.ReadyForCapture(12));
  tmr.EmitTimer3(*this);
  interval.Emit(*this);
  if (wdt.wdtUse) wdt.Emit(*this, 21);
  wt.Emit(*this);
  return true;
}

void CDev_Lumbra04::EmitPortInit() {
  lcddrv::EmitPortOpening();
  EmitPortInitComments();
  for (int x = 0; x < 6; ++x) {
    if (x == 3) lcddrv::EmitPortLines(*this, x, "P3DB", PortMasksOf(*this, 3).debounce, "debounce : P37~30");
    else if (x == 4) lcddrv::EmitPortLines(*this, x, "P4DB", PortMasksOf(*this, 4).debounce, "debounce : P41 ~ 40");
    else lcddrv::EmitPortLines(*this, x, nullptr, 0, nullptr);
  }
  const FuncHeader h("void port_init()");
  Comment(h, "Set port functions");
  using lcddrv::FunctionSelect;
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P0FSR", "P07~00", kP0Names, kP0Values});
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P1FSR", "P17~10", kP1Names, {}});
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P2FSR", "P27~20", kP2Names, {}});
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P3FSRH", "P37~34", kP3HNames, kP3HValues});
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P3FSRL", "P33~30", kP3LNames, kP3LValues});
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P4FSRH", "P44~43", kP4HNames, kP4HValues});
  AddCodeLine(nullptr, h, "// Enable following line if you use VREG, SXin, SXout");
  AddCodeLine(nullptr, h, "//P4FSRH |= 0x80;");
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P4FSRL", "P42~40", kP4LNames, kP4LValues});
  lcddrv::EmitFunctionSelect(*this, FunctionSelect{"P5FSR", "P56~50", kP5Names, kP5Values});
}

void CDev_Lumbra04::EmitLCDInit() {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  Comment(h, Fmt("Frame freq. = %.6lfHz", lcdFrameFreq));
  const int duty = lcdDutyBias > 6 || lcdDutyBias < 0 ? 0 : lcdDutyBias;
  Line(h, Fmt("LCDCRH = 0x%02X;", (ClampIndex(lcdBias, 3, 0) * 2) | (lcdDisplay ? 1 : 0)), "LCD control High");
  Line(h, Fmt("LCDCRL = 0x%02X;", (((ClampIndex(lcdBiasResistor, 3, 0) * 16) | duty) * 4) | (lcdClockDivider & 3)),
       "LCD control Low");
  Line(h, Fmt("LCDCCR = 0x%02X;", lcdContrast & 0x0F), "LCD Contrast control");
  Line(h, Fmt("LCDBLCR = 0x%02X;", ((lcdBackLight1 & 3) * 4) | (lcdBackLight0 & 3)), "LCD Back light control");
}

void CDev_Lumbra04::EmitTimer0Init() {
  const lcddrv::TimerSetting& t = tmr.timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  Comment(h, Fmt("8bit timer, period = %lfmS", t.periodMs));
  Line(h, Fmt("T0CR = 0x%02X;", ((t.clockSelect & 7) * 2) | 1), "timer setting");
  Line(h, Fmt("T0DR = 0x%02X;", t.count & 0xFF), "period count");
  if (t.interrupt) EmitIrqEnable(*this, h, {"IE2", 0x02, 13}, "Enable Timer0 match interrupt");
  Line(h, "T0CR |= 0x80;", "enable counter 0");
}
