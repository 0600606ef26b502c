#include "devices/folvin2/Folvin09.h"

#include "devices/common/DividerSearches.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

const char* const kClockNotes[] = {"You have to care SCCR register.", "  bit7   : 1=WDTRCON", "  bit6,2 : N.C., fixed to 0", "  bit5   : clock change source (0=H/W, 1=S/W)", "  bit4~3 : OSC noise filter", "  bit1~0 : system clock selector"};
const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kAdcTriggers[] = {"Not use",          "Ext. INT0",        "Ext. INT1",       "Ext. INT2",
                                    "Timer0 interrupt", "Timer1 interrupt", "Timer2 interrupt"};
const int kAdcTriggerBits[] = {0x00, 0x80, 0x90, 0xA0, 0xC0, 0xD0, 0xE0};
const char* const kBodLevel[] = {"2.1V", "2.3V", "2.5V", "3.0V", "3.5V", "4.0V"};
const common::BodPart kBod{true, kBodLevel, "One of: BOD level list", 0};
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kTriggers[] = {"Clock", "EC0", "EINT0", "EINT1", "EINT2"};
const char* const kTimerPolarity[] = {"Low first", "High first"};

// The stand-ins for a period of 0 or below: the grid's edit takes 1e-8 ms, the refresh 1e-4 ms,
// both the single-precision constants stored projects carry.
const double kEditFloor = static_cast<double>(1e-8f);
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);
// "Ext. Freq. (MHz)" accepts 0.4 (as stored in single precision) to 8 MHz.
const double kExtLowestMHz = static_cast<double>(0.4f);
constexpr double kExtHighestMHz = 8.0;

constexpr double kWdtrcHz = 64000.0;

double FrequencyOf(double periodMs) { return periodMs == 0 ? 1.0 : 1000 / periodMs; }

}  // namespace

CDev_Folvin09::CDev_Folvin09() {
  InitDefaults();
  InitVectorTable();
}

CDev_Folvin09::~CDev_Folvin09() = default;

// ---- Settings, records, clock and pin features -------------------------------------------------

void CDev_Folvin09::InitDefaults() {
  clkFlag = false;
  clkMode = 3;
  clkFreq = 8000000.0;
  adc = folvin2::Adc{};
  bit = common::BitDivider{};
  static_cast<common::BodSettings&>(*this) = {};
  for (auto& e : extInt) e = common::DetectionInput{};
  for (auto& t : timer) t = Folvin09Timer{};
  uart = folvin2::Uart{};
  wdt = folvin2::Wdt{};
  pciEnable = 0;
}

double CDev_Folvin09::GetSystemClock() { return common::RcClockHz(clkMode); }

bool CDev_Folvin09::PinHasFeature(int pin, int feature) {
  if (feature != PIN_PULLUP && feature != PIN_OPEN_DRAIN) return true;
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  return !(name.size() >= 2 && name[0] == 'P' && name[1] == '3');
}

bool CDev_Folvin09::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    // Only the four RC frequencies exist; the external frequency stays within what the grid takes.
    if (clkMode < 0 || clkMode > 3) clkMode = 3;
    clkFreq = ClampReal(clkFreq, kExtLowestMHz * 1000000, kExtHighestMHz * 1000000);
    // Port 3 has no pull-up or open drain: a flag a file sets there would reach P3PU/P3OD.
    for (int pin = 1; pin <= pinCount; ++pin) {
      if (PinHasFeature(pin, PIN_PULLUP)) continue;
      GetPin(pin)->pullUp = 0;
      GetPin(pin)->openDrain = 0;
    }
    ReadADC(in);
    ReadBIT(in);
    ReadBod(in);
    ReadEXTINT(in);
    ReadTMR(in);
    ReadUART(in);
    ReadWDT(in);
    return ReadPCI(in);
  });
}

bool CDev_Folvin09::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteADC(out);
    WriteBIT(out);
    WriteBod(out);
    WriteEXTINT(out);
    WriteTMR(out);
    WriteUART(out);
    WriteWDT(out);
    return WritePCI(out);
  });
}

bool CDev_Folvin09::ReadADC(const CDataReader* in) {
  if (!in) return false;
  adc.Read(in);
  return true;
}

bool CDev_Folvin09::WriteADC(CDataWriter* out) {
  if (!out) return false;
  adc.Write(out);
  return true;
}

bool CDev_Folvin09::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  bit.Read(in);
  return true;
}

bool CDev_Folvin09::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  bit.Write(out);
  return true;
}

bool CDev_Folvin09::ReadBod(const CDataReader* in) {
  if (!in) return false;
  common::ReadBodRecord(*this, in, kBod);
  return true;
}

bool CDev_Folvin09::WriteBod(CDataWriter* out) {
  if (!out) return false;
  common::WriteBodRecord(*this, out, kBod);
  return true;
}

bool CDev_Folvin09::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  common::ReadDetectionInputs(in, "EXTINT", extInt);
  return true;
}

bool CDev_Folvin09::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  return true;
}

bool CDev_Folvin09::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 2) return;
    Folvin09Timer& t = timer[n];
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
               {n, t.use, t.interrupt, t.triggerSource, t.function, t.periodMs, t.tdr, t.polarityHigh,
                t.pwmDutyPercent});
    t.function = ClampIndex(t.function, 3, 0);
    t.triggerSource = ClampIndex(t.triggerSource, 5, 0);
    t.tdr &= 0xFFFF;
    t.pwmDutyPercent = ClampReal(t.pwmDutyPercent, 0.0, 100.0);
  });
  return true;
}

bool CDev_Folvin09::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 3; ++n) {
    const Folvin09Timer& t = timer[n];
    out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.triggerSource, t.function, t.periodMs,
                t.tdr, t.polarityHigh, t.pwmDutyPercent);
  }
  return true;
}

bool CDev_Folvin09::ReadUART(const CDataReader* in) {
  if (!in) return false;
  uart.Read(in, true);
  return true;
}

bool CDev_Folvin09::WriteUART(CDataWriter* out) {
  if (!out) return false;
  uart.Write(out);
  return true;
}

bool CDev_Folvin09::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  wdt.Read(in);
  return true;
}

bool CDev_Folvin09::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  wdt.Write(out);
  return true;
}

bool CDev_Folvin09::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) ScanRecord(*rest, "%d", {pciEnable});
  pciEnable &= 0xFF;
  return true;
}

bool CDev_Folvin09::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", pciEnable);
  return true;
}

bool CDev_Folvin09::HasUartPins() const { return FindPinByName("RxD") >= 1 || FindPinByName("RX") >= 1; }

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Folvin09::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  // Only "Internal RC" can be chosen; "External" is shown when a stored project says so.
  CGridProperty* source = AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency", 0);
  if (source && clkFlag) source->SetValue(kClockSource[1]);
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), common::kRcFrequencies, "Int. Freq. (MHz)",
                   "One of: 2MHz, 4MHz, 8MHz, 16MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 8MHz");
  return true;
}

void CDev_Folvin09::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  folvin2::AddPinChangeItem(*this, pinGroup, pin, 2, pciEnable);
}

bool CDev_Folvin09::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildADCProperties(grid);
  BuildBITProperties(grid);
  BuildBODProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  return true;
}

bool CDev_Folvin09::BuildADCProperties(CPropertyGrid* grid) {
  adc.Build(*this, grid, kAdcTriggers);
  return true;
}

bool CDev_Folvin09::BuildBITProperties(CPropertyGrid* grid) {
  bit.Build(*this, grid);
  return true;
}

bool CDev_Folvin09::BuildBODProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildBodGroup(*this, grid, *this, kBod);
  return true;
}

bool CDev_Folvin09::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildExtIntGroup(*this, grid, extInt, "EINT");
  return true;
}

bool CDev_Folvin09::BuildTimerProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return false;
  for (int n = 0; n < 3; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    const Folvin09Timer& t = timer[n];
    AddUseProperty(s, t.use);
    AddEnableProperty("Interrupt", s, t.interrupt);
    AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
    AddComboProperty(s, ClampIndex(t.triggerSource, 5, 0), kTriggers, "Trigger source",
                     "One of: clock and other inputs");
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
    AddTextProperty(s, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
    AddComboProperty(s, t.polarityHigh ? 1 : 0, kTimerPolarity, "PWM polarity", "One of: Low or High first");
    AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.pwmDutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  }
  return true;
}

bool CDev_Folvin09::BuildUARTProperties(CPropertyGrid* grid) {
  // The group is offered for either spelling of the receive pin.
  if (!grid || !HasUartPins()) return false;
  uart.Build(*this, grid, "%.f");
  return true;
}

bool CDev_Folvin09::BuildWDTProperties(CPropertyGrid* grid) {
  wdt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Folvin09::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();

  if (EqualsNoCase(group, "System clock")) common::StoreRcClockEdit(*this, prop);
  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) folvin2::StorePinChangeEdit(*this, prop, pciEnable);
  }
  if (EqualsNoCase(group, "A/D convertor")) adc.StoreEdit(prop);
  if (EqualsNoCase(group, "Basic interval timer")) bit.StoreEdit(prop);
  if (EqualsNoCase(group, "BOD control")) common::StoreBodEdit(*this, prop);
  common::StoreExtIntEdit(extInt, prop, "EINT");
  if (StartsWithNoCase(group, "Timer")) {
    const int n = ChannelDigit(group, 5, 3);
    if (n >= 0) StoreTimerEdit(n, prop);
  }
  if (StartsWithNoCase(group, "UART")) {
    if (IsNamed(prop, "Use or not")) uart.use = IsSecondChoice(prop);
    else uart.StoreEdit(prop);
  }
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.StoreEdit(prop);
  RefreshAll();
  return true;
}

void CDev_Folvin09::StoreTimerEdit(int n, const CGridProperty* prop) {
  Folvin09Timer& t = timer[n];
  const int index = GetComboIndex(prop);
  double v = 0;
  int hex = 0;
  if (IsNamed(prop, "Use or not")) t.use = index == 1;
  else if (IsNamed(prop, "Interrupt")) t.interrupt = index == 1;
  else if (IsNamed(prop, "PWM polarity")) t.polarityHigh = index == 1;
  else if (IsNamed(prop, "Function")) t.function = index;
  else if (IsNamed(prop, "Trigger source")) t.triggerSource = index;
  else if (IsNamed(prop, "Period (ms)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = v <= 0 ? kEditFloor : v;
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = 1000 / (v <= 0 ? kEditFloor : v);
  } else if (IsNamed(prop, "TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.tdr = hex & 0xFFFF;
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.pwmDutyPercent = ClampReal(v, 0.0, 100.0);
  }
}

void CDev_Folvin09::ComputeSettings() {
  const double fx = GetSystemClock();
  SplitBitDivider();
  for (int n = 0; n < 3; ++n) {
    Folvin09Timer& t = timer[n];
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
    // A timer counts "Clock" or "EC0", a capture any of the five inputs. Narrowed before the
    // search, so a capture input switched to a timer is searched on the clock in this refresh.
    if (t.function == 0 && t.triggerSource >= 2) t.triggerSource = 0;
    if (t.function == 1 && t.triggerSource >= 5) t.triggerSource = 0;
    if (t.triggerSource < 0) t.triggerSource = 0;
    BestFitTimer(n, fx);
  }
  BestFitBaud(fx);
}

bool CDev_Folvin09::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  const double fx = GetSystemClock();
  RefreshIoPortProperties(grid);
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      common::ShowRcClockGroup(*this, g);
    } else if (EqualsNoCase(name, "Basic interval timer")) {
      bit.Show(g, fx, kWdtrcHz);
    } else if (EqualsNoCase(name, "BOD control")) {
      common::ShowBodGroup(g, *this, kBod);
    } else if (StartsWithNoCase(name, "Timer")) {
      for (int s = 0; s < g->GetSubItemsCount(); ++s) {
        CGridProperty* sub = g->GetSubItem(s);
        const int n = ChannelDigit(sub->GetName(), 5, 3);
        if (sub->IsGroup() && n >= 0) ShowTimerGroup(sub, n);
      }
    } else if (StartsWithNoCase(name, "UART")) {
      uart.Show(g);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      wdt.Show(g);
    }
  }
  return true;
}

void CDev_Folvin09::ShowTimerGroup(CGridProperty* g, int n) {
  const Folvin09Timer& t = timer[n];
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 5, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(g, 6, Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, 8, Fmt("%.6lf", t.pwmDutyPercent));
  CGridProperty* trigger = SubItem(g, 3);
  if (t.function == 0 || t.function == 1) {
    const int count = t.function == 0 ? 2 : 5;
    ReplaceOptions(trigger, std::span<const char* const>(kTriggers, static_cast<size_t>(count)), t.triggerSource);
    if (trigger) trigger->Enable(true);
    const bool clock = t.triggerSource == 0;
    ShowItem(g, 4, clock);
    ShowItem(g, 5, clock);
    ShowItem(g, 6, !clock);
    ShowItem(g, 7, false);
    ShowItem(g, 8, false);
  } else if (t.function == 2) {
    // The full list, as a reopened project builds it; the stored source waits for the other modes.
    ReplaceOptions(trigger, std::span(kTriggers), 0);
    if (trigger) trigger->Enable(false);
    ShowItem(g, 4, true);
    ShowItem(g, 5, true);
    ShowItem(g, 6, false);
    ShowItem(g, 7, true);
    ShowItem(g, 8, true);
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Folvin09::SplitBitDivider() { bit.Split(); }

void CDev_Folvin09::BestFitTimer(int n, double fx) {
  if (n < 0 || n > 2) return;
  Folvin09Timer& t = timer[n];
  const bool pwm = t.function == 2;
  if (!pwm && t.triggerSource != 0) {
    // Counting an external input: the typed count is the period, and no search re-derives the
    // period in ms.
    t.periodCount = t.tdr;
    t.periodMs = AsSaved(t.periodMs);
    return;
  }
  common::PrescaledTimerFit r = common::FitEightStepTimer(fx, t.periodMs, pwm, t.pwmDutyPercent);
  t.prescalerIndex = r.prescalerIndex;
  t.periodCount = r.count;
  t.periodMs = r.periodMs;
  if (pwm) {
    t.dutyCount = r.dutyCount;
    t.pwmDutyPercent = r.dutyPercent;
  }
}

void CDev_Folvin09::BestFitBaud(double fx) { uart.Fit(fx); }

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Folvin09::InitVectorTable() {
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_Ext1()", "External interrupt 1");
  AddVector("INT_Ext2()", "External interrupt 2");
  AddVector("INT_PCI()", "Pin change interrupt");
  AddVector("", "");
  AddVector("", "");
  AddVector("", "");
  AddVector("INT_UART_Rx()", "UART Rx interrupt");
  AddVector("INT_UART_Tx()", "UART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("", "");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_BOD()", "BOD interrupt");
}

bool CDev_Folvin09::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  adc.Emit(*this, kAdcTriggerBits, 0x00, IeOfVector(13));
  bit.Emit(*this, GetSystemClock(), kWdtrcHz, IeOfVector(15));
  EmitBODInit();
  EmitExINTInit();
  EmitTimerInit();
  EmitUARTInit();
  wdt.Emit(*this, IeOfVector(14));
  return true;
}

void CDev_Folvin09::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  static const int kPorts[] = {0, 1, 2, 3, 4};
  folvin2::EmitPortRegisters(*this, kPorts);
  int ain = 0;
  for (int k = 0; k <= 10; ++k)
    if (FindPinBySelectedFunction(Fmt("AIN%d", k)) >= 1) ain |= 1 << k;
  AddCodeLine("Set port function", h, nullptr);
  AddCodeLine("Debounce selection", h, "//PSR0 = 0x??;");
  AddCodeLine("COM4~0 current", h, "//PSR1 = 0x??;");
  AddCodeLine("AIN7 ~ AIN0", h, Fmt("PSR2 = 0x%02X;", ain & 0xFF));
  AddCodeLine("AIN10 ~ AIN8", h, Fmt("PSR3 = 0x%02X;", ain >> 8));
  folvin2::EmitPinChange(*this, pciEnable, IeOfVector(3));
}

void CDev_Folvin09::EmitClockInit() { common::EmitRcClockInit(clkMode, kClockNotes); }

void CDev_Folvin09::EmitBODInit() { common::EmitBodInit(*this, *this, kBod, IeOfVector(16)); }

void CDev_Folvin09::EmitExINTInit() { common::EmitExtIntInit(*this, extInt, "EINT", "INT. 2,1,0"); }

void CDev_Folvin09::EmitTimerInit() {
  if (!timer[0].use && !timer[1].use && !timer[2].use) return;
  const FuncHeader h("void Timer_init()");
  OpenInitFunction(h, "initialize Timer");
  bool first = true;
  for (int n = 0; n < 3; ++n) {
    const Folvin09Timer& t = timer[n];
    if (!t.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const int p = t.prescalerIndex & 7;
    const int R = t.periodCount, K = t.dutyCount;
    // The refresh has already narrowed the input to the function's list; a value set directly
    // is read the same way here without being stored (emitters change no setting).
    int cr = -1, cr1 = 0;
    const char* check = nullptr;
    std::string owner;
    if (t.function == 2) {
      AddCodeLine(Fmt("Set PWM%d", n), h, nullptr);
      cr = (p << 2) | 0x40;
      cr1 = t.polarityHigh ? 0x03 : 0x02;
    } else if (t.function == 1) {
      AddCodeLine(Fmt("Set Capture%d", n), h, nullptr);
      const int source = t.triggerSource > 4 ? 4 : t.triggerSource;
      if (source > 0) {
        const int s = source == 1 ? 0 : source;
        cr = 0x20;
        cr1 = (s << 3) | 0x04;
        check = kTriggers[source];
        owner = Fmt("Capture%d", n);
      } else {
        cr = (p << 2) | 0x20;
      }
    } else if (t.function == 0) {
      AddCodeLine(Fmt("Set Timer%d", n), h, nullptr);
      if (t.triggerSource > 0) {
        cr = 0x80;
        cr1 = 0x04;
        check = "EC0";
        owner = Fmt("Timer%d", n);
      } else {
        cr = (p << 2) | 0x80;
      }
    }
    if (check) RequirePinFunction(check, owner);
    if (cr >= 0) {
      AddCodeLine("set mode", h, Fmt("T%dCR = 0x%02X;", n, cr));
      AddCodeLine("set input / output", h, Fmt("T%dCR1 = 0x%02X;", n, cr1));
    }
    if (t.function == 2) {
      AddCodeLine("set period LOW", h, Fmt("PWM%dPRL = 0x%02X;", n, R & 0xFF));
      AddCodeLine("set period HIGH", h, Fmt("PWM%dPRH = 0x%02X;", n, (R >> 8) & 0xFF));
      AddCodeLine("set duty LOW", h, Fmt("PWM%dDRL = 0x%02X;", n, K & 0xFF));
      AddCodeLine("set dury HIGH", h, Fmt("PWM%dDRH = 0x%02X;", n, (K >> 8) & 0xFF));
    } else {
      AddCodeLine("set count LOW", h, Fmt("T%dDRL = 0x%02X;", n, R & 0xFF));
      AddCodeLine("set count HIGH", h, Fmt("T%dDRH = 0x%02X;", n, (R >> 8) & 0xFF));
    }
  }
  AddCodeLine(nullptr, h, nullptr);
  bool anyInterrupt = false;
  for (int n = 0; n < 3; ++n) {
    if (!timer[n].use || !timer[n].interrupt) continue;
    EmitIrqEnable(*this, h, IeOfVector(n + 9), Fmt("Enable INT. (Timer/Capture/PWM%d)", n));
    anyInterrupt = true;
  }
  if (anyInterrupt) AddCodeLine(nullptr, h, nullptr);
  for (int n = 0; n < 3; ++n) {
    if (!timer[n].use) continue;
    AddCodeLine(Fmt("start %d", n), h, Fmt("T%dCR |= 0x03;", n));
    AddCodeLine(Fmt("start %d", n), h, Fmt("T%dCR |= 0x80;", n));
  }
}

void CDev_Folvin09::EmitUARTInit() {
  if (!uart.use || !HasUartPins()) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(uart.Summary(), h, nullptr);
  if (FindPinBySelectedFunction("RX") < 1 && FindPinBySelectedFunction("RxD") < 1)
    AddWarning("UART : Select pin function as RX", false);
  if (FindPinBySelectedFunction("TX") < 1 && FindPinBySelectedFunction("TxD") < 1)
    AddWarning("UART : Select pin function as TX", false);
  AddCodeLine("activate UART", h, "UCTRL2 = 0x02;");
  AddCodeLine("Async/Sync, bit count, parity", h, Fmt("UCTRL1 = 0x%02X;", uart.Control1()));
  AddCodeLine("interrupt, speed", h, Fmt("UCTRL2 |= 0x%02X;", uart.Control2()));
  AddCodeLine("enable line when you want to use wake up in STOP mode", h, "//UCTRL2 |= 0x10;");
  AddCodeLine("stop bit", h, Fmt("UCTRL3 = 0x%02X;", uart.Control3()));
  if (uart.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, "//UCTRL3 |= 0x02;");
    AddCodeLine("enable line when you want to set Rx 9th bit", h, "//UCTRL3 |= 0x01;");
  }
  AddCodeLine("baud rate", h, Fmt("UBAUD = 0x%02X;", uart.baudValue & 0xFF));
  if (uart.rxInterrupt) EmitIrqEnable(*this, h, IeOfVector(7), "enable UART Rx interrupt");
  if (uart.txInterrupt) EmitIrqEnable(*this, h, IeOfVector(8), "enable UART Tx interrupt");

  const FuncHeader write("void UART_write(unsigned char dat)");
  const FuncHeader read("unsigned char UART_read()");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait", write, "while(!(USTAT & 0x80));");
  AddCodeLine("write", write, "UDATA = dat;");
  // The receive flag is in the status register, as UART_write polls it.
  AddCodeLine("wait", read, "while(!(USTAT & 0x20));");
  AddCodeLine("read", read, "dat = UDATA;");
  AddCodeLine(nullptr, read, "return\tdat;");
}
