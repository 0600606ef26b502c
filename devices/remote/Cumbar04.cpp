#include "devices/remote/Cumbar04.h"

#include "devices/common/SerialBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"12MHz Ring OSC", "External"};
const char* const kDivider[] = {"1/1", "1/1.5", "1/2", "1/3"};
const double kDividerValue[] = {1.0, 1.5, 2.0, 3.0};
const char* const kDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};
const char* const kTriggerPort[] = {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07",
                                    "P10", "P11", "P12", "P13", "P14", "P15", "P16", "P17"};
const char* const kIrInterrupt[] = {"Disable", "Falling edge", "Risiing edge", "Both edge"};
const char* const kSensorPolarity[] = {"inverted", " Not inverted"};
const char* const kCaptureMode[] = {"continue", " single"};
const char* const kPhase[] = {"Fall->Rise->Fall", " Rise->Fall->Rise"};
const char* const kTimerEdge[] = {"No capture", "Falling edge", "Risiing edge", "Both edge"};
const char* const kVref[] = {"56/64Vdd_IR", "57/64Vdd_IR", "58/64Vdd_IR", "59/64Vdd_IR",
                             "60/64Vdd_IR", "61/64Vdd_IR", "62/64Vdd_IR", "63/64Vdd_IR"};

constexpr int kVectorIr = 6;
constexpr int kVectorBod = 7;
constexpr int kVectorUartRx = 8;
constexpr int kVectorUartTx = 9;
constexpr int kVectorI2c = 10;
constexpr int kVectorTimer0 = 11;
constexpr int kVectorRemocon = 15;
constexpr int kVectorWt = 16;
constexpr int kVectorWdt = 17;
constexpr int kVectorBit = 18;
constexpr int kVectorKeyScan = 20;
constexpr int kVectorPci = 21;

int PinOfGroup(const std::string& name) {
  int pin = 0;
  if (name.size() < 2 || ScanRecord(std::string_view(name).substr(1, 3), "%d", {pin}) != 1) return -1;
  return pin;
}

}  // namespace

CDev_Cumbar04::CDev_Cumbar04() {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar04::~CDev_Cumbar04() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar04::InitDefaults() {
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  bit = BitSettings{};
  bitPrescaler = bitInterval = 7;
  bod = cumbar::BodSettings{};
  for (int n = 0; n < 6; ++n) {
    extInt[n] = ExtIntSettings{};
    extInt[n].triggerPort = n;
  }
  irc = IrcSettings{};
  i2c = cumbar::I2cSettings{};
  key = cumbar::KeySettings{};
  rem = cumbar::RemSettings{};
  for (int n = 0; n < 4; ++n) {
    timer[n] = cumbar::TimerSettings{};
    timer[n].sixteenBit = n >= 2;
  }
  uart = cumbar::UartSettings{};
  wdt = cumbar::WdtSettings{true, true, 255};
  wt = cumbar::WtSettings{};
  pinChangeMask = 0;
}

bool CDev_Cumbar04::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    ReadBIT(in);
    ReadBod(in);
    ReadEXTINT(in);
    ReadI2C(in);
    ReadIRC(in);
    ReadKEY(in);
    ReadREM(in);
    ReadTMR(in);
    ReadUART(in);
    ReadWDT(in);
    ReadWT(in);
    return ReadPCI(in);
  });
}

bool CDev_Cumbar04::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    WriteBIT(out);
    WriteBod(out);
    WriteEXTINT(out);
    WriteI2C(out);
    WriteIRC(out);
    WriteKEY(out);
    WriteREM(out);
    WriteTMR(out);
    WriteUART(out);
    WriteWDT(out);
    WriteWT(out);
    return WritePCI(out);
  });
}

bool CDev_Cumbar04::ReadClock(const CDataReader* in) {
  if (!CDev_Parent::ReadClock(in)) return false;
  // Only the low two bits select a divider, in the grid, the clock and SCCR alike.
  clkMode &= 3;
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  return true;
}

bool CDev_Cumbar04::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %lf", {bit.use, bit.interrupt, bit.period});
  return true;
}

bool CDev_Cumbar04::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %lf\n", bit.use, bit.interrupt, bit.period);
  return true;
}

bool CDev_Cumbar04::ReadBod(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadBodRecord(in, bod);
  return true;
}

bool CDev_Cumbar04::WriteBod(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteBodRecord(out, bod);
  return true;
}

bool CDev_Cumbar04::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 5) return;
    ExtIntSettings& e = extInt[n];
    ScanRecord(rest, "%d %d %d %d %d", {n, e.use, e.interrupt, e.detection, e.triggerPort});
    e.detection = ClampIndex(e.detection, 4, 0);
    e.triggerPort = ClampIndex(e.triggerPort, 16, n);
  });
  return true;
}

bool CDev_Cumbar04::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 6; ++n) {
    const ExtIntSettings& e = extInt[n];
    out->Printf("EXTINT%d %d %d %d %d\n", n, e.use, e.interrupt, e.detection, e.triggerPort);
  }
  return true;
}

bool CDev_Cumbar04::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadI2cInterfaceRecord(in, i2c);
  return true;
}

bool CDev_Cumbar04::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteI2cInterfaceRecord(out, i2c);
  return true;
}

bool CDev_Cumbar04::ReadIRC(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("IRC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.sensorPolarity, irc.captureMode, irc.phase, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge, irc.irAmp, irc.intVref, irc.filterCount,
                irc.pullupLatency});
    irc.interruptEdge = ClampIndex(irc.interruptEdge, 4, 0);
    irc.timer2Edge = ClampIndex(irc.timer2Edge, 4, 0);
    irc.timer3Edge = ClampIndex(irc.timer3Edge, 4, 0);
    irc.intVref = ClampIndex(irc.intVref, 8, 0);
    irc.filterCount &= 0x1F;
    irc.pullupLatency &= 0x1F;
  }
  return true;
}

bool CDev_Cumbar04::WriteIRC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("IRC %d %d %d %d %d %d %d %d %d %d %d %d %d\n", irc.use, irc.interruptEdge, irc.sensorPolarity,
              irc.captureMode, irc.phase, irc.timer2IrInput, irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge,
              irc.irAmp, irc.intVref, irc.filterCount, irc.pullupLatency);
  return true;
}

bool CDev_Cumbar04::ReadKEY(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadKeyRecord(in, key);
  return true;
}

bool CDev_Cumbar04::WriteKEY(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteKeyRecord(out, key);
  return true;
}

bool CDev_Cumbar04::ReadREM(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadRemRecord(in, rem);
  return true;
}

bool CDev_Cumbar04::WriteREM(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteRemRecord(out, rem);
  return true;
}

bool CDev_Cumbar04::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadTimerRecords(in, timer);
  return true;
}

bool CDev_Cumbar04::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteTimerRecords(out, timer);
  return true;
}

bool CDev_Cumbar04::ReadUART(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadUartRecord(in, uart);
  return true;
}

bool CDev_Cumbar04::WriteUART(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteUartRecord(out, uart);
  return true;
}

bool CDev_Cumbar04::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadWdtRecord(in, wdt);
  return true;
}

bool CDev_Cumbar04::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteWdtRecord(out, wdt);
  return true;
}

bool CDev_Cumbar04::ReadWT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadWtRecord(in, wt);
  return true;
}

bool CDev_Cumbar04::WriteWT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteWtRecord(out, wt);
  return true;
}

bool CDev_Cumbar04::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pinChangeMask});
    pinChangeMask &= 0xFF;
  }
  return true;
}

bool CDev_Cumbar04::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", pinChangeMask);
  return true;
}

double CDev_Cumbar04::GetSystemClock() {
  const double base = clkFlag ? clkFreq : 12000000.0;
  return base / kDividerValue[clkMode & 3];
}

bool CDev_Cumbar04::PinHasFeature(int, int feature) { return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN; }

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar04::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Int. 12MHz or Ext.");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  AddComboProperty(g, clkMode & 3, kDivider, "Divider", "One of: 1/1, 1/1.5, 1/2, 1/3");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
  return true;
}

void CDev_Cumbar04::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  const int code = GetPortBit(pin);
  if (code >= 0 && (code >> 4) == 0) AddEnableProperty("Pin change INT.", pinGroup, (pinChangeMask >> (code & 7)) & 1);
}

bool CDev_Cumbar04::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildBITProperties(grid);
  BuildBODProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildI2CProperties(grid);
  BuildIRCaptureProperties(grid);
  BuildKeyScanProperties(grid);
  BuildRemoconProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  BuildWTProperties(grid);
  return true;
}

bool CDev_Cumbar04::BuildBITProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return false;
  AddUseProperty(g, bit.use);
  AddEnableProperty("Interrupt", g, bit.interrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bit.period), "Specifies the timer period");
  return true;
}

bool CDev_Cumbar04::BuildBODProperties(CPropertyGrid* grid) {
  cumbar::BuildBodGroup(*this, grid, bod);
  return grid != nullptr;
}

bool CDev_Cumbar04::BuildExtInterruptProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return false;
  for (int n = 0; n < 6; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("INT%d", n));
    const ExtIntSettings& e = extInt[n];
    AddUseProperty(s, e.use);
    AddEnableProperty("Interrupt", s, e.interrupt);
    AddComboProperty(s, ClampIndex(e.detection, 4, 0), kDetection, "Detection", "One of: level or edge");
    AddComboProperty(s, ClampIndex(e.triggerPort, 16, 0), kTriggerPort, "Trigger port",
                     "Assign external interrupt port");
  }
  return true;
}

bool CDev_Cumbar04::BuildI2CProperties(CPropertyGrid* grid) {
  cumbar::BuildI2cInterfaceGroup(*this, grid, i2c);
  return grid != nullptr;
}

bool CDev_Cumbar04::BuildIRCaptureProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "IR capture");
  if (!g) return false;
  irc.filterCount &= 0x1F;
  irc.pullupLatency &= 0x1F;
  AddUseProperty(g, irc.use);
  AddComboProperty(g, ClampIndex(irc.interruptEdge, 4, 0), kIrInterrupt, "Interrupt", "One of: each edge");
  AddComboProperty(g, irc.sensorPolarity ? 1 : 0, kSensorPolarity, "SENSOR polarity", "One of: inverted or not");
  AddComboProperty(g, irc.captureMode ? 1 : 0, kCaptureMode, "Capture mode", "One of: coutinue or single");
  AddComboProperty(g, irc.phase ? 1 : 0, kPhase, "Phase (edge)", "One of: sequences");
  for (int n = 2; n <= 3; ++n) {
    AddEnableProperty(Fmt("Timer%d IR input", n), g, n == 2 ? irc.timer2IrInput : irc.timer3IrInput);
    AddComboProperty(g, ClampIndex(n == 2 ? irc.timer2Edge : irc.timer3Edge, 4, 0), kTimerEdge,
                     Fmt("Timer%d edge", n), "One of: each edge");
  }
  AddEnableProperty("IR AMP", g, irc.irAmp);
  AddComboProperty(g, ClampIndex(irc.intVref, 8, 0), kVref, "int. VRef.", "One of: each voltages");
  AddTextProperty(g, "Filter count", Fmt("0x%02X", irc.filterCount), "Specifies noise filter count : 5bit");
  AddTextProperty(g, "Pullup latency", Fmt("0x%02X", irc.pullupLatency), "Specifies Pullup latency : 5bit");
  return true;
}

bool CDev_Cumbar04::BuildKeyScanProperties(CPropertyGrid* grid) {
  cumbar::BuildKeyScanGroup(*this, grid, key);
  return grid != nullptr;
}

bool CDev_Cumbar04::BuildRemoconProperties(CPropertyGrid* grid) {
  cumbar::BuildRemoconGroup(*this, grid, rem);
  return grid != nullptr;
}

bool CDev_Cumbar04::BuildTimerProperties(CPropertyGrid* grid) {
  cumbar::BuildTimerGroup(*this, grid, timer);
  return grid != nullptr;
}

bool CDev_Cumbar04::BuildUARTProperties(CPropertyGrid* grid) {
  if (!grid || !HasUart()) return false;
  cumbar::BuildUartGroup(*this, grid, uart);
  return true;
}

bool CDev_Cumbar04::BuildWDTProperties(CPropertyGrid* grid) {
  cumbar::BuildWdtGroup(*this, grid, wdt);
  return grid != nullptr;
}

bool CDev_Cumbar04::BuildWTProperties(CPropertyGrid* grid) {
  cumbar::BuildWtGroup(*this, grid, wt);
  return grid != nullptr;
}

// ---- Edits ---------------------------------------------------------------------------------

bool CDev_Cumbar04::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  const bool second = index == 1;
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double real = 0;
  int hex = 0;

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clkFlag = second;
    else if (is("Ext. Freq. (MHz)") && ParseLeadingDouble(text, real)) clkFreq = ClampReal(real, 1.0, 12.0) * 1000000;
    else if (is("Divider")) clkMode = index;
  } else if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop) && is("Pin change INT.")) {
      const int code = GetPortBit(PinOfGroup(group));
      if (code >= 0 && (code >> 4) == 0) {
        if (second) pinChangeMask |= 1 << (code & 7);
        else pinChangeMask &= ~(1 << (code & 7));
      }
    }
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bit.use = second;
    else if (is("Interrupt")) bit.interrupt = second;
    else if (is("Period (ms)") && ParseLeadingDouble(text, real)) bit.period = real;
  } else if (StartsWithNoCase(group, "INT") && ChannelDigit(group, 3, 6) >= 0) {
    ExtIntSettings& e = extInt[ChannelDigit(group, 3, 6)];
    if (is("Use or not")) e.use = second;
    else if (is("Interrupt")) e.interrupt = second;
    else if (is("Detection")) e.detection = index;
    else if (is("Trigger port")) e.triggerPort = index;
  } else if (EqualsNoCase(group, "IR capture")) {
    if (is("Use or not")) irc.use = second;
    else if (is("Interrupt")) irc.interruptEdge = index;
    else if (is("Timer2 edge")) irc.timer2Edge = index;
    else if (is("Timer3 edge")) irc.timer3Edge = index;
    else if (is("int. VRef.")) irc.intVref = index;
    else if (is("SENSOR polarity")) irc.sensorPolarity = second;
    else if (is("Capture mode")) irc.captureMode = second;
    else if (is("Phase (edge)")) irc.phase = second;
    else if (is("Timer2 IR input")) irc.timer2IrInput = second;
    else if (is("Timer3 IR input")) irc.timer3IrInput = second;
    else if (is("IR AMP")) irc.irAmp = second;
    else if (is("Filter count") && ReadHexItem(prop, hex)) irc.filterCount = hex & 0x1F;
    else if (is("Pullup latency") && ReadHexItem(prop, hex)) irc.pullupLatency = hex & 0x1F;
  } else if (cumbar::StoreBodEdit(bod, prop) || cumbar::StoreI2cInterfaceEdit(i2c, prop) ||
             cumbar::StoreKeyScanEdit(key, prop) || cumbar::StoreRemoconEdit(rem, prop) ||
             cumbar::StoreTimerEdit(timer, prop) || cumbar::StoreUartEdit(uart, prop) ||
             cumbar::StoreWdtEdit(wdt, prop) || cumbar::StoreWtEdit(wt, prop)) {
    // stored by the family's block
  }
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

void CDev_Cumbar04::BestFitBit(double fx) {
  cumbar::BitFit r = cumbar::FitBitSystem(fx, bit.period);
  bitPrescaler = r.prescaler;
  bitInterval = r.countSelect;
  bit.period = r.periodMs;
}

void CDev_Cumbar04::BestFitScl(double fx) { cumbar::FitSclInto(fx, i2c); }
void CDev_Cumbar04::BestFitCarrier(double fx) { cumbar::FitCarrierInto(fx, rem); }
void CDev_Cumbar04::BestFitTimers(double fx) { cumbar::FitTimers(fx, timer); }
void CDev_Cumbar04::BestFitBaud(double fx) { cumbar::FitBaud(fx, uart); }
void CDev_Cumbar04::BestFitWt(double fx) { cumbar::FitWatchPeriods(fx, wt); }

void CDev_Cumbar04::ComputeSettings() {
  const double fx = GetSystemClock();
  BestFitBit(fx);
  BestFitScl(fx);
  BestFitCarrier(fx);
  BestFitTimers(fx);
  BestFitBaud(fx);
  BestFitWt(fx);
}

bool CDev_Cumbar04::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  const double fx = GetSystemClock();
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    ShowItem(g, 1, clkFlag);
    SetItemText(g, 1, Fmt("%.6lf", clkFreq / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", fx / 1000000));
  }
  RefreshIoPortProperties(grid);
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) SetItemText(g, 2, Fmt("%.6lf", bit.period));
  cumbar::ShowI2cInterfaceGroup(grid, i2c);
  if (CGridProperty* g = grid->FindProperty("IR capture")) {
    ShowItem(g, 10, irc.irAmp);
    SetItemText(g, 11, Fmt("0x%02X", irc.filterCount & 0x1F));
    SetItemText(g, 12, Fmt("0x%02X", irc.pullupLatency & 0x1F));
  }
  cumbar::ShowKeyScanGroup(*this, grid);
  cumbar::ShowRemoconGroup(grid, rem);
  cumbar::ShowTimerGroup(grid, timer);
  cumbar::ShowUartGroup(grid, uart);
  cumbar::ShowWdtGroup(grid, wdt);
  cumbar::ShowWtGroup(grid, wt, irc.use);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void CDev_Cumbar04::InitVectorTable() {
  vectors.clear();
  static const char* const kVectors[][2] = {
      {"INT_Ext0()", "External interrupt 0"},   {"INT_Ext1()", "External interrupt 1"},
      {"INT_Ext2()", "External interrupt 2"},   {"INT_Ext3()", "External interrupt 3"},
      {"INT_Ext4()", "External interrupt 4"},   {"INT_Ext5()", "External interrupt 5"},
      {"INT_IRI()", "IRI interrupt"},           {"INT_BOD()", "BOD interrupt"},
      {"INT_USART_Rx()", "USART Rx interrupt"}, {"INT_USART_Tx()", "USART Tx interrupt"},
      {"INT_I2C()", "I2C interrupt"},           {"INT_Timer0()", "Timer0 interrupt"},
      {"INT_Timer1()", "Timer1 interrupt"},     {"INT_Timer2()", "Timer2 interrupt"},
      {"INT_Timer3()", "Timer3 interrupt"},     {"INT_Remocon()", "REMOCON interrupt"},
      {"INT_WT()", "Watch timer interrupt"},    {"INT_WDT()", "Watch-dog timer interrupt"},
      {"INT_BIT()", "BIT interrupt"},           {"INT_EEPROM()", "EEPROM interrupt"},
      {"INT_KeyScan()", "KEYSCAN interrupt"},   {"INT_PCI0()", "Pin change interrupt (P0)"},
  };
  for (const auto& v : kVectors) AddVector(v[0], v[1]);
}

bool CDev_Cumbar04::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitBODInit();
  EmitExINTInit();
  cumbar::EmitI2c(*this, i2c, kVectorI2c);
  EmitIRInit();
  cumbar::EmitKeyScan(*this, key, kVectorKeyScan);
  cumbar::EmitRemocon(*this, rem, kVectorRemocon, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  cumbar::TimerContext c;
  for (int n = 0; n < 4; ++n) {
    c.vectors[n] = kVectorTimer0 + n;
    c.captureReady[n] = extInt[n].use && extInt[n].interrupt;
  }
  c.irCaptureUsed = irc.use;
  cumbar::EmitTimer0(*this, timer, c);
  cumbar::EmitTimer1(*this, timer, c);
  cumbar::EmitTimer2(*this, timer, c);
  cumbar::EmitTimer3(*this, timer, c);
  EmitUARTInit();
  cumbar::EmitWdtOnWdtmr(*this, wdt, kVectorWdt);
  cumbar::EmitWtOrIrCapture(*this, wt, irc.use, kVectorWt);
  return true;
}

void CDev_Cumbar04::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  for (int p = 0; p <= 3; ++p) {
    if (p > 0) AddCodeLine(nullptr, h, nullptr);
    const PortMasks m = PortMasksOf(*this, p);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", p, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", p, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", p, m.openDrain));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", p, 0));
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("USART port, REMOUT TR", h, "//PMISC0   = 0x??;");
  AddCodeLine("Slew rate, IR pullup R", h, "//PMISC1   = 0x??;");
  cumbar::EmitPinChange(*this, pinChangeMask, kVectorPci);
}

void CDev_Cumbar04::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = GetSystemClock() / 1000000;
  const int divider = (clkMode & 3) << 5;
  if (clkFlag) {
    AddCodeLine(Fmt("Ext. clock (%lfMHz)", clkFreq / 1000000), h, nullptr);
    AddCodeLine(Fmt("Divided clock (%lfMHz)", mhz), h, nullptr);
    for (const char* pin : {"Xin", "Xout"})
      if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("%s : Select pin function as %s", "OSC", pin), false);
    AddCodeLine(nullptr, h, "cli();");
    AddCodeLine("16msec BIT", h, "BCCR = 0x05;");
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x01;");
    AddCodeLine(nullptr, h, "sei();");
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("set clock divider", h, Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", divider));
    AddCodeLine("Enable Ext. freq", h, "SCCR |= 0x08;");
    AddCodeLine("STOP mode entry", h, "PCON = 0x03;");
    for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
    AddCodeLine("clock changed", h, "SCCR |= 0x01;");
    AddCodeLine("Disable Ring OSC", h, "//SCCR &= 0x7f;");
    AddCodeLine("Disable BIT interrupt", h, "IE3 &= ~0x01;");
    // The BIT wakes the part from STOP after 16 ms, once the external oscillator has settled.
    EmitInterruptRoutine(kVectorBit);
    return;
  }
  AddCodeLine("12MHz ring OSC.", h, nullptr);
  AddCodeLine(Fmt("Divided clock (%lfMHz)", mhz), h, nullptr);
  for (const char* pin : {"Xin", "Xout"})
    if (FindPinBySelectedFunction(pin) > 0) AddWarning(Fmt("%s : Do not select pin function as %s", "OSC", pin), false);
  AddCodeLine("set clock divider", h, Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", divider));
}

void CDev_Cumbar04::EmitBITInit() {
  if (!bit.use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine(Fmt("period = %lfmS", bit.period), h, nullptr);
  AddCodeLine("use fSys", h, "SCCR &= ~0x10;");
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", ((bitPrescaler & 7) << 4) | (bitInterval & 7) | 0x08));
  if (bit.interrupt) cumbar::EmitEnable(*this, h, kVectorBit, "Enable BIT interrupt");
}

void CDev_Cumbar04::EmitBODInit() { cumbar::EmitBod(*this, bod, kVectorBod); }

void CDev_Cumbar04::EmitExINTInit() {
  bool any = false;
  for (const ExtIntSettings& e : extInt) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0, edge = 0, polarity = 0, ie = 0;
  for (int n = 0; n < 6; ++n) {
    const ExtIntSettings& e = extInt[n];
    if (!e.use) continue;
    enable |= 1 << n;
    if (e.detection > 1) edge |= 3 << (2 * n);
    if (e.detection & 1) polarity |= 1 << n;
    if (e.interrupt) {
      ie |= 1 << n;
      EmitInterruptRoutine(n);
    }
    if (e.triggerPort >= 0 && e.triggerPort <= 15)
      AddCodeLine(Fmt("INT.%d = %s", n, kTriggerPort[e.triggerPort]), h, Fmt("EIPS%d = 0x%02X;", n, e.triggerPort));
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("INT.3~0 : level / edge", h, Fmt("EIEDGE0 = 0x%02X;", edge & 0xFF));
  AddCodeLine("INT.5~4 : level / edge", h, Fmt("EIEDGE1 = 0x%02X;", (edge >> 8) & 0xFF));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", polarity));
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 5,4,3,2,1,0", h, Fmt("IE |= 0x%02X;", ie));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enable));
}

void CDev_Cumbar04::EmitIRInit() {
  if (!irc.use) return;
  const FuncHeader h("void IR_init()");
  OpenInitFunction(h, "initialize IR capture");
  const int edge = ClampIndex(irc.interruptEdge, 4, 0);
  AddCodeLine("IR AMP", h, Fmt("IRCC0 = 0x%02X;", irc.irAmp ? (irc.intVref & 7) | 0x80 : 0));
  int cc1 = (edge | 8) << 4;
  if (irc.sensorPolarity) cc1 |= 4;
  if (irc.captureMode) cc1 |= 2;
  if (irc.phase) cc1 |= 1;
  AddCodeLine("setting", h, Fmt("IRCC1 = 0x%02X;", cc1));
  const int cc2 = (irc.timer3IrInput ? 0x80 : 0) | (irc.timer2IrInput ? 0x40 : 0) | ((irc.timer3Edge & 3) << 2) |
                  (irc.timer2Edge & 3);
  AddCodeLine("Timer2 & 3", h, Fmt("IRCC2 = 0x%02X;", cc2));
  AddCodeLine("noise filter", h, Fmt("IRCC3 = 0x%02X;", irc.filterCount & 0x1F));
  AddCodeLine("dynamic pullup latency", h, Fmt("IRCC4 = 0x%02X;", irc.pullupLatency & 0x1F));
  if (edge > 0) cumbar::EmitEnable(*this, h, kVectorIr, "Enable IR interrupt");
}

void CDev_Cumbar04::EmitUARTInit() {
  if (!uart.use || !HasUart()) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(Fmt("UART : %s %dbps %c %d %d", uart.synchronous ? "Sync." : "ASync.",
                  static_cast<int>(uart.baudRate), common::UartParityLetter(uart.parity), uart.dataBits,
                  uart.stopBits),
              h, nullptr);
  RequirePinFunction("MiSo", "UART");
  RequirePinFunction("MoSi", "UART");
  cumbar::EmitUartChannelLines(h, 0, uart, "activate UART");
  if (uart.rxInterrupt) cumbar::EmitEnable(*this, h, kVectorUartRx, "enable UART Rx interrupt");
  if (uart.txInterrupt) cumbar::EmitEnable(*this, h, kVectorUartTx, "enable UART Tx interrupt");
  const FuncHeader write("void UART_write(unsigned char dat)");
  const FuncHeader read("unsigned char UART_read()");
  DeclareFunction(write.text(), "write UART");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait", write, "while(!(USTAT0 & 0x80));");
  AddCodeLine("write", write, "UDATA0 = dat;");
  AddCodeLine("wait", read, "while(!(USTAT0 & 0x20));");
  AddCodeLine("read", read, "dat = UDATA0;");
  AddCodeLine(nullptr, read, "return\tdat;");
}
