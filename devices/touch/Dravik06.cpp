#include "devices/touch/Dravik06.h"

#include "devices/common/Searches.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kRxNames[] = {"RxD"};
const char* const kTxNames[] = {"TxD"};
const char* const kSdaNames[] = {"SDA"};
const char* const kSclNames[] = {"SCL"};

const char* const kTrigger[] = {"Not use",    "PCI0 INT",   "PCI1 INT", "I2C INT",  "USART RX INT",
                                "Timer0 INT", "Timer1 INT", "WDT INT",  "Touch INT"};
const char* const kDataAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64"};
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kPolarity[] = {"Low first", "High first"};

constexpr int kDefaultSampling = 2;  // fx/8

}  // namespace

CDev_Dravik06::CDev_Dravik06() {
  InitDefaults();
  InitVectorTable();
}

CDev_Dravik06::~CDev_Dravik06() = default;

// ---- Settings and records -----------------------------------------------------------------

void CDev_Dravik06::InitDefaults() {
  clockSource = 0;
  clockDivider = 1;
  adc = adcStruct{};
  adc.sampling = kDefaultSampling;
  bit = bitStruct{};
  for (auto& b : buzzers) b = common::BuzzerBlock{};
  frcUse = frcInterrupt = false;
  i2c = i2cStruct{};
  for (auto& t : timers) t = timerStruct{};
  for (auto& b : touchRegisters) b = 0;
  uart = uartStruct{};
  wdt = wdtStruct{};
  pciMask[0] = pciMask[1] = 0;
}

bool CDev_Dravik06::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    ReadADC(in);
    dravik::ReadBitRecord(in, bit);
    ReadBUZ(in);
    ReadFRC(in);
    dravik::ReadI2cRecord(in, i2c);
    ReadTMR(in);
    dravik::ReadTouchRecord(in, touchRegisters);
    dravik::ReadUartRecord(in, uart, false);
    dravik::ReadWdtRecord(in, wdt);
    dravik::ReadPinChangeRecord(in, pciMask);
    return true;
  });
}

bool CDev_Dravik06::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteADC(out);
    dravik::WriteBitRecord(out, bit);
    WriteBUZ(out);
    WriteFRC(out);
    dravik::WriteI2cRecord(out, i2c);
    WriteTMR(out);
    dravik::WriteTouchRecord(out, touchRegisters);
    dravik::WriteUartRecord(out, uart);
    dravik::WriteWdtRecord(out, wdt);
    dravik::WritePinChangeRecord(out, pciMask);
    return true;
  });
}

bool CDev_Dravik06::ReadClock(const CDataReader* in) {
  if (!in) return false;
  dravik::ReadClockRecord(in, ClockRefs());
  return true;
}

bool CDev_Dravik06::WriteClock(CDataWriter* out) {
  if (!out) return false;
  dravik::WriteClockRecord(out, ClockRefs());
  return true;
}

bool CDev_Dravik06::ReadADC(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d", {adc.use, adc.interrupt, adc.rightAlign, adc.trigger, adc.sampling});
    // Both options go into ADCM2 unshifted or shifted by four, so they must stay in their lists.
    adc.trigger = ClampIndex(adc.trigger, static_cast<int>(std::size(kTrigger)), 0);
    adc.sampling = ClampIndex(adc.sampling, static_cast<int>(std::size(kSampling)), kDefaultSampling);
  }
  return true;
}

bool CDev_Dravik06::WriteADC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("ADC %d %d %d %d %d\n", adc.use, adc.interrupt, adc.rightAlign, adc.trigger, adc.sampling);
  return true;
}

bool CDev_Dravik06::ReadBUZ(const CDataReader* in) {
  if (!in) return false;
  common::ReadTwoBuzzers(buzzers, in);
  return true;
}

bool CDev_Dravik06::WriteBUZ(CDataWriter* out) {
  if (!out) return false;
  common::WriteTwoBuzzers(buzzers, out);
  return true;
}

bool CDev_Dravik06::ReadFRC(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("FRC", [&](std::string_view rest, std::string_view) { ScanRecord(rest, "%d %d", {frcUse, frcInterrupt}); });
  return true;
}

bool CDev_Dravik06::WriteFRC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("FRC %d %d\n", frcUse, frcInterrupt);
  return true;
}

bool CDev_Dravik06::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= kTimers) return;
    timerStruct& t = timers[n];
    ScanRecord(rest, "%d %d %d %d %lf %d %lf", {n, t.use, t.interrupt, t.function, t.period, t.highFirst, t.duty});
    dravik::MakeSafe(t);
  });
  return true;
}

bool CDev_Dravik06::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < kTimers; ++n) {
    const timerStruct& t = timers[n];
    out->Printf("TMR%d %d %d %d %lf %d %lf\n", n, t.use, t.interrupt, t.function, t.period, t.highFirst, t.duty);
  }
  return true;
}

double CDev_Dravik06::GetSystemClock() {
  // Unlike the smaller parts, the divider also divides the ring oscillator.
  static const double kDivisor[] = {1, 2, 4, 8};
  const double base = clockSource != 0 ? 125000.0 : 16000000.0;
  return base / (clockDivider >= 0 && clockDivider <= 3 ? kDivisor[clockDivider] : 1);
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Dravik06::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  dravik::AddClockGroup(*this, grid, ClockRefs());
  return true;
}

void CDev_Dravik06::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  dravik::AddPinChangeItem(*this, pinGroup, pin, pciMask);
}

bool CDev_Dravik06::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildADCProperties(grid);
  dravik::AddBITGroup(*this, grid, bit);
  BuildBuzzerProperties(grid);
  BuildFreeRunCounterProperties(grid);
  dravik::AddI2CGroup(*this, grid, i2c);
  BuildTimerProperties(grid);
  dravik::AddUARTGroup(*this, grid, uart, "RXD", true);
  dravik::AddWDTGroup(*this, grid, wdt);
  return true;
}

bool CDev_Dravik06::BuildADCProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adc.use);
  AddEnableProperty("Interrupt", g, adc.interrupt);
  AddComboProperty(g, ClampIndex(adc.trigger, static_cast<int>(std::size(kTrigger)), 0), kTrigger, "External trigger",
                   "One of: Not use or trigger source");
  AddComboProperty(g, adc.rightAlign ? 1 : 0, kDataAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, ClampIndex(adc.sampling, static_cast<int>(std::size(kSampling)), 0), kSampling, "Sampling Freq.",
                   "One of: fx/2, 4, 8, 16, 32, 64");
  return true;
}

bool CDev_Dravik06::BuildBuzzerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildTwoBuzzersGroup(*this, grid, buzzers);
  return true;
}

bool CDev_Dravik06::BuildFreeRunCounterProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Free run counter");
  AddUseProperty(g, frcUse);
  AddEnableProperty("Interrupt", g, frcInterrupt);
  return true;
}

bool CDev_Dravik06::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < kTimers; ++n) {
    const timerStruct& t = timers[n];
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    AddUseProperty(s, t.use);
    AddEnableProperty("Interrupt", s, t.interrupt);
    AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
    AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.period), "Specifies the timer or PWM period");
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", t.period == 0 ? 1.0 : 1000 / t.period),
                    "Specifies the timer or PWM frequency");
    AddComboProperty(s, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
    AddTextProperty(s, "PWM duty (%)", Fmt("%.6lf", t.duty), "Specifies the PWM duty. 20 means -> 20 vs 80");
  }
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

bool CDev_Dravik06::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    dravik::StoreClockEdit(ClockRefs(), prop);
  } else if (!group.empty() && group[0] == '#') {
    dravik::StorePinGroupEdit(*this, group, prop, pciMask);
  } else if (EqualsNoCase(group, "A/D convertor")) {
    dravik::StoreADCEdit(adc, prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    dravik::StoreBITEdit(bit, prop);
  } else if (common::StoreTwoBuzzersEdit(buzzers, group, prop)) {
    // stored
  } else if (EqualsNoCase(group, "Free run counter")) {
    if (IsNamed(prop, "Use or not")) frcUse = IsSecondChoice(prop);
    else if (IsNamed(prop, "Interrupt")) frcInterrupt = IsSecondChoice(prop);
  } else if (EqualsNoCase(group, "I2C interface")) {
    dravik::StoreI2CEdit(i2c, prop);
  } else if (dravik::StoreTimerGroupEdit(timers, group, prop)) {
    // stored
  } else if (StartsWithNoCase(group, "UART")) {
    dravik::StoreUARTEdit(uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    dravik::StoreWDTEdit(wdt, prop);
  }
  RefreshAll();
  return true;
}

bool CDev_Dravik06::UpdatePropertyValues(CPropertyGrid* grid) {
  const double fx = GetSystemClock();
  // Every search runs whether or not its group is in the grid, so the code always carries
  // what the settings give.
  for (int n = 0; n < 2; ++n) BestFitBuzzer(fx, n);
  BestFitScl(fx);
  for (int n = 0; n < kTimers; ++n) BestFitTimer(n, fx);
  BestFitBaud(fx);
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    const std::string& name = g->GetName();
    if (EqualsNoCase(name, "System clock")) {
      SetItemText(g, 2, Fmt("%.6lf", fx / 1000000));
    } else if (EqualsNoCase(name, "I/O ports")) {
      RefreshIoPortProperties(grid);
    } else if (EqualsNoCase(name, "Buzzer")) {
      common::ShowTwoBuzzersGroup(g, buzzers);
    } else if (EqualsNoCase(name, "I2C interface")) {
      dravik::ShowI2C(g, i2c);
    } else if (StartsWithNoCase(name, "Timer")) {
      for (int k = 0; k < g->GetSubItemsCount(); ++k) {
        CGridProperty* s = g->GetSubItem(k);
        const int n = ChannelDigit(s->GetName(), 5, kTimers);
        if (!s->IsGroup() || n < 0) continue;
        const timerStruct& t = timers[n];
        const bool pwm = t.function == 2;
        ShowItem(s, 5, pwm);
        ShowItem(s, 6, pwm);
        SetItemText(s, 6, Fmt("%.6lf", t.duty));
        SetItemText(s, 3, Fmt("%.6lf", t.period));
        SetItemText(s, 4, Fmt("%.6lf", 1000 / t.period));
      }
    } else if (StartsWithNoCase(name, "UART")) {
      dravik::ShowUART(g, uart);
    } else if (EqualsNoCase(name, "Watch-dog timer")) {
      dravik::ShowWDTCount(g, wdt);
    }
  }
  return true;
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Dravik06::BestFitScl(double fx) { dravik::FitI2C(i2c, fx); }

void CDev_Dravik06::BestFitTimer(int n, double fx) {
  if (n < 0 || n >= kTimers) return;
  timerStruct& t = timers[n];
  // Candidates are (c + 1) x (P / fx), c 3..65535: the prescaler over the clock first, which
  // decides the near-ties. PWM takes the smallest prescaler that reaches the period, a timer
  // or capture the largest.
  const bool pwm = t.function == 2;
  const common::ClockFit r = common::FitClock(fx, t.period, dravik::kTimerPrescalers, pwm, 4, 65536,
                                              common::CandidateOrder::QuotientFirst);
  t.prescaler = r.index;
  t.periodReg = r.counts - 1;
  t.period = r.periodMs;
  if (pwm) {
    const common::DutyFit d = common::FitDuty(r.counts, t.duty);
    t.dutyReg = d.dutyCount;
    t.duty = d.dutyPercent;
  }
}

void CDev_Dravik06::BestFitBaud(double fx) { dravik::FitUART(uart, fx); }

void CDev_Dravik06::BestFitBuzzer(double fx, int n) {
  if (n >= 0 && n <= 1) buzzers[n].BestFit(fx, common::kBuzzerLeadingOnePass);
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Dravik06::InitVectorTable() {
  vectors.clear();
  AddVector("INT_PCI0()", "Pin change interrupt (P0)");
  AddVector("INT_PCI1()", "Pin change interrupt (P1)");
  for (int i = 2; i <= 4; ++i) AddVector("", "");
  AddVector("INT_TouchSync()", "TSYNC interrupt");
  AddVector("", "");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("INT_FreeRunCnt()", "Free count interrupt");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_USART_Rx()", "USART Rx interrupt");
  AddVector("INT_USART_Tx()", "USART Tx interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_Timer1()", "Timer1 interrupt");
  AddVector("INT_Timer2()", "Timer2 interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
}

bool CDev_Dravik06::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  EmitBITInit();
  EmitBUZInit();
  EmitFreeRunCntInit();
  EmitI2CInit();
  for (int n = 0; n < kTimers; ++n) EmitTimerInit(n);
  EmitUARTInit();
  EmitWDTInit();
  return true;
}

void CDev_Dravik06::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  dravik::EmitPortLines(*this, h, 4);
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  for (int n = 0; n < 8; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) analog |= 1 << n;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog));
  AddCodeLine("USART, I2C port selection", h, "//PSR1 = 0x??;");
  AddCodeLine("PWM0, PWM1 port selection", h, "//PSR2 = 0x??;");
  dravik::EmitPinChangeLines(*this, h, pciMask);
}

void CDev_Dravik06::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = GetSystemClock() / 1000000;
  if (clockSource == 0) {
    AddCodeLine(Fmt("internal RC clock (%.6lfMHz)", mhz), h, nullptr);
    if (clockDivider == 1) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
  } else {
    AddCodeLine(Fmt("Ring OSC. (%.6lfMHz)", mhz), h, nullptr);
  }
  const int v = ((clockDivider & 0x03) << 5) | (clockSource != 0 ? 1 : 0);
  AddCodeLine("clock changed", h, Fmt("SCCR = (SCCR & 0x9e) | 0x%02X;", v));
}

void CDev_Dravik06::EmitADCInit() {
  if (!adc.use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", 0));
  int m2 = adc.trigger != 0 ? ((((adc.trigger - 1) & 0x07) << 4) | 0x80) : 0;
  if (adc.rightAlign) m2 |= 0x08;
  m2 |= adc.sampling & 0x07;
  AddCodeLine("trigger source, alignment, frequency", h, Fmt("ADCM2 = 0x%02X;", m2));
  if (adc.interrupt) dravik::EmitEnable(*this, h, IeOfVector(7), "enable ADC interrupt");

  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  AddCodeLine("select channel", start, "ADCM = (ADCM & 0xf0) | (ch & 0xf);");
  AddCodeLine("start ADC", start, "ADCM |= 0x40;");

  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  AddCodeLine(nullptr, read, "unsigned int adcVal;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait ADC busy", read, "while(!(ADCM & 0x10));");
  AddCodeLine("read ADC", read, "adcVal = (ADCRH << 8) | ADCRL;");
  if (!adc.rightAlign) AddCodeLine("data alignment", read, "adcVal >>= 4;");
  AddCodeLine("stop ADC", read, "ADCM &= ~0x40;");
  AddCodeLine(nullptr, read, "return\tadcVal;");
}

void CDev_Dravik06::EmitBITInit() {
  if (bit.use) dravik::EmitBccrBitInit(*this, bit, IeOfVector(16));
}

void CDev_Dravik06::EmitBUZInit() { common::EmitTwoBuzzersInit(buzzers); }

void CDev_Dravik06::EmitFreeRunCntInit() {
  if (!frcUse) return;
  const FuncHeader h("void FreeRunCnt_init()");
  OpenInitFunction(h, "initialize Free run counter");
  AddCodeLine("enable & clear", h, "FCMR = 0xC0;");
  if (frcInterrupt) dravik::EmitEnable(*this, h, IeOfVector(8), "Enable Free run counter interrupt");
}

void CDev_Dravik06::EmitI2CInit() {
  if (i2c.use) dravik::EmitI2CInitByPinNames(*this, i2c, kSdaNames, kSclNames, IeOfVector(9));
}

void CDev_Dravik06::EmitTimerInit(int n) {
  if (n < 0 || n >= kTimers || !timers[n].use) return;
  // The timer's pin is driven when it is chosen as the timer's input/output or its PWM output.
  const bool portOutput =
      FindPinBySelectedFunction(Fmt("T%d", n)) >= 1 || FindPinBySelectedFunction(Fmt("PWM%d", n)) >= 1;
  dravik::EmitTimerChannel(*this, n, timers[n], portOutput, false, IeOfVector(12 + n));
}

void CDev_Dravik06::EmitUARTInit() {
  if (!uart.use) return;
  const dravik::UartPins pins{kRxNames, kTxNames, "UART : Select pin function as RxD",
                              "UART : Select pin function as TxD", true};
  dravik::EmitUARTInitByPinNames(*this, uart, pins, IeOfVector(10), IeOfVector(11));
}

void CDev_Dravik06::EmitWDTInit() {
  if (wdt.use) dravik::EmitWDTInit(*this, wdt, IeOfVector(15));
}
