#include "devices/remote/Cumbar01.h"

#include <cmath>

#include "devices/common/Searches.h"
#include "devices/common/SerialBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kDivider[] = {"1/1", "1/1.5", "1/2", "1/3"};
const double kDividerValue[] = {1.0, 1.5, 2.0, 3.0};
const char* const kBitSource[] = {"fSystem", "Ring OSC 1MHz"};
const char* const kDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};
const char* const kIrInterrupt[] = {"Disable", "Falling edge", "Risiing edge", "Both edge"};
const char* const kSensorPolarity[] = {"inverted", " Not inverted"};
const char* const kCaptureMode[] = {"continue", " single"};
const char* const kPhase[] = {"Fall->Rise->Fall", " Rise->Fall->Rise"};
const char* const kTimerEdge[] = {"No capture", "Falling edge", "Risiing edge", "Both edge"};
const char* const kVref[] = {"56/64Vdd", "57/64Vdd", "58/64Vdd", "59/64Vdd",
                             "60/64Vdd", "61/64Vdd", "62/64Vdd", "63/64Vdd"};
const char* const kOdStrength[] = {"x4", "x3", "x2", "x1"};
const char* const kPullStrength[] = {"Disable", "30Kohm", "35Kohm", "40Kohm", "45Kohm", "50Kohm", "55Kohm", "60Kohm"};
const char* const kBpc[] = {"Keep prev. status", "Input & Pullup-R"};

const char* const kPeriodHelp = "Specifies the timer period";

// The timer vectors, and the other vectors the emitters enable.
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

// Port x 8 + bit of a port pin name "Pxy" (hex digits): ((v >> 1) & 0x78) | (v & 7).
int PinCodeOf(std::string_view name) {
  if (name.size() < 3) return -1;
  int v = 0;
  if (ScanRecord(name.substr(name.size() - 2), "%x", {v}) != 1) return -1;
  return ((v >> 1) & 0x78) | (v & 7);
}

// The pin number of a pin group "#12  : P11/KS1".
int PinOfGroup(const std::string& name) {
  int pin = 0;
  if (name.size() < 2 || ScanRecord(std::string_view(name).substr(1, 3), "%d", {pin}) != 1) return -1;
  return pin;
}

void SetBit(int& mask, int bit, bool on) {
  if (on) mask |= 1 << bit;
  else mask &= ~(1 << bit);
}

}  // namespace

CDev_Cumbar01::CDev_Cumbar01() {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar01::~CDev_Cumbar01() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar01::InitDefaults() {
  clk = ClockSettings{};
  bit = BitSettings{};
  bod = cumbar::BodSettings{};
  for (int n = 0; n < 6; ++n) {
    extInt[n] = ExtIntSettings{};
    extInt[n].moveTo = n;
  }
  i2c = cumbar::I2cSettings{};
  irc = IrcSettings{};
  key = cumbar::KeySettings{};
  rem = cumbar::RemSettings{};
  remout = RemoutSettings{};
  for (int n = 0; n < 4; ++n) {
    timer[n] = cumbar::TimerSettings{};
    timer[n].sixteenBit = n >= 2;
  }
  uart = cumbar::UartSettings{};
  wdt = cumbar::WdtSettings{};
  wt = cumbar::WtSettings{};
  pci = 0;
  bpc[0] = bpc[1] = 0;
}

bool CDev_Cumbar01::LoadProject() {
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
    ReadPCI(in);
    ReadBPC(in);
    return ReadREMout(in);
  });
}

bool CDev_Cumbar01::SaveProject() {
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
    WritePCI(out);
    WriteBPC(out);
    return WriteREMout(out);
  });
}

bool CDev_Cumbar01::ReadClock(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d %d %lf", {clk.external, clk.divider, clk.extFreq});
    // A divider outside the list counts as 1/1 everywhere (the grid, the clock and SCCR).
    clk.divider = ClampIndex(clk.divider, 4, 0);
    clk.extFreq = ClampReal(clk.extFreq, 1000000.0, 12000000.0);
  }
  return true;
}

bool CDev_Cumbar01::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d %lf\n", clk.external, clk.divider, clk.extFreq);
  return true;
}

bool CDev_Cumbar01::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %d %lf", {bit.use, bit.interrupt, bit.ringOsc, bit.period});
  return true;
}

bool CDev_Cumbar01::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  out->Printf("BIT %d %d %d %lf\n", bit.use, bit.interrupt, bit.ringOsc, bit.period);
  return true;
}

bool CDev_Cumbar01::ReadBod(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadBodRecord(in, bod);
  return true;
}

bool CDev_Cumbar01::WriteBod(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteBodRecord(out, bod);
  return true;
}

bool CDev_Cumbar01::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 5) return;
    ExtIntSettings& e = extInt[n];
    ScanRecord(rest, "%d %d %d %d %d", {n, e.use, e.interrupt, e.detection, e.moveTo});
    e.detection = ClampIndex(e.detection, 4, 0);
    e.moveTo = ClampIndex(e.moveTo, 16, n);
  });
  return true;
}

bool CDev_Cumbar01::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 6; ++n) {
    const ExtIntSettings& e = extInt[n];
    out->Printf("EXTINT%d %d %d %d %d\n", n, e.use, e.interrupt, e.detection, e.moveTo);
  }
  return true;
}

bool CDev_Cumbar01::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadI2cInterfaceRecord(in, i2c);
  return true;
}

bool CDev_Cumbar01::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteI2cInterfaceRecord(out, i2c);
  return true;
}

bool CDev_Cumbar01::ReadIRC(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("IRC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.sensorPolarity, irc.captureMode, irc.phase, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge, irc.irAmp, irc.intVref});
    irc.interruptEdge = ClampIndex(irc.interruptEdge, 4, 0);
    irc.timer2Edge = ClampIndex(irc.timer2Edge, 4, 0);
    irc.timer3Edge = ClampIndex(irc.timer3Edge, 4, 0);
    irc.intVref = ClampIndex(irc.intVref, 8, 0);
  }
  return true;
}

bool CDev_Cumbar01::WriteIRC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("IRC %d %d %d %d %d %d %d %d %d %d %d\n", irc.use, irc.interruptEdge, irc.sensorPolarity,
              irc.captureMode, irc.phase, irc.timer2IrInput, irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge,
              irc.irAmp, irc.intVref);
  return true;
}

bool CDev_Cumbar01::ReadKEY(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadKeyRecord(in, key);
  return true;
}

bool CDev_Cumbar01::WriteKEY(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteKeyRecord(out, key);
  return true;
}

bool CDev_Cumbar01::ReadREM(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadRemRecord(in, rem);
  return true;
}

bool CDev_Cumbar01::WriteREM(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteRemRecord(out, rem);
  return true;
}

bool CDev_Cumbar01::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadTimerRecords(in, timer);
  return true;
}

bool CDev_Cumbar01::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteTimerRecords(out, timer);
  return true;
}

bool CDev_Cumbar01::ReadUART(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadUartRecord(in, uart);
  return true;
}

bool CDev_Cumbar01::WriteUART(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteUartRecord(out, uart);
  return true;
}

bool CDev_Cumbar01::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadWdtRecord(in, wdt);
  return true;
}

bool CDev_Cumbar01::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteWdtRecord(out, wdt);
  return true;
}

bool CDev_Cumbar01::ReadWT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadWtRecord(in, wt);
  return true;
}

bool CDev_Cumbar01::WriteWT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteWtRecord(out, wt);
  return true;
}

bool CDev_Cumbar01::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pci});
    pci &= 0xFF;
  }
  return true;
}

bool CDev_Cumbar01::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", pci);
  return true;
}

bool CDev_Cumbar01::ReadBPC(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("BPC", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    ScanRecord(rest, "%d %d", {n, bpc[n]});
    bpc[n] &= 0xFF;
  });
  return true;
}

bool CDev_Cumbar01::WriteBPC(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 2; ++n) out->Printf("BPC%d %d\n", n, bpc[n]);
  return true;
}

bool CDev_Cumbar01::ReadREMout(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("REMout")) {
    ScanRecord(*rest, "%d %d %d %d",
               {remout.pushPull, remout.openDrain, remout.openDrainStrength, remout.pullUpStrength});
    remout.openDrainStrength = ClampIndex(remout.openDrainStrength, 4, 0);
    remout.pullUpStrength = ClampIndex(remout.pullUpStrength, 8, 0);
  }
  return true;
}

bool CDev_Cumbar01::WriteREMout(CDataWriter* out) {
  if (!out) return false;
  out->Printf("REMout %d %d %d %d\n", remout.pushPull, remout.openDrain, remout.openDrainStrength,
              remout.pullUpStrength);
  return true;
}

double CDev_Cumbar01::GetSystemClock() {
  const double base = clk.external ? clk.extFreq : 12000000.0;
  return base / kDividerValue[ClampIndex(clk.divider, 4, 0)];
}

bool CDev_Cumbar01::PinHasFeature(int, int feature) { return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN; }

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clk.external ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clk.extFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  AddComboProperty(g, ClampIndex(clk.divider, 4, 0), kDivider, "Divider", "One of: 1/1, 1/1.5, 1/2, 1/3");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), kPeriodHelp);
  return true;
}

void CDev_Cumbar01::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  const int code = GetPortBit(pin);
  if (code < 0) return;
  const int port = code >> 4, b = code & 7;
  if (port <= 1)
    AddComboProperty(pinGroup, (bpc[port] >> b) & 1, kBpc, "BPC", "Select pin status when Vdd drop under BODout0");
  if (port == 0) AddEnableProperty("Pin change INT.", pinGroup, (pci >> b) & 1);
}

bool CDev_Cumbar01::BuildPeripheralProperties(CPropertyGrid* grid) {
  BuildBITProperties(grid);
  BuildBODProperties(grid);
  BuildExtInterruptProperties(grid);
  BuildI2CProperties(grid);
  BuildIRCaptureProperties(grid);
  BuildKeyScanProperties(grid);
  BuildRemoconProperties(grid);
  BuildREMoutPortProperties(grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  BuildWDTProperties(grid);
  BuildWTProperties(grid);
  return true;
}

bool CDev_Cumbar01::BuildBITProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return false;
  AddUseProperty(g, bit.use);
  AddEnableProperty("Interrupt", g, bit.interrupt);
  AddComboProperty(g, bit.ringOsc ? 1 : 0, kBitSource, "input source", "One of: fSystem or internal Ring OSC");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bit.period), kPeriodHelp);
  return true;
}

bool CDev_Cumbar01::BuildBODProperties(CPropertyGrid* grid) {
  cumbar::BuildBodGroup(*this, grid, bod);
  return grid != nullptr;
}

bool CDev_Cumbar01::BuildExtInterruptProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return false;
  std::vector<std::string> ports;
  std::vector<int> codes;
  for (int p = 0; p < 16; ++p)
    for (int b = 0; b < 8; ++b) {
      std::string name = Fmt("P%X%X", p, b);
      if (FindPinByName(name) < 1 || static_cast<int>(ports.size()) >= pinCount) continue;
      codes.push_back(PinCodeOf(name));
      ports.push_back(std::move(name));
    }
  for (int n = 0; n < 6; ++n) {
    if (FindPinByName(Fmt("INT%d", n)) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("INT%d", n));
    const ExtIntSettings& e = extInt[n];
    AddUseProperty(s, e.use);
    AddEnableProperty("Interrupt", s, e.interrupt);
    AddComboProperty(s, ClampIndex(e.detection, 4, 0), kDetection, "Detection", "One of: level or edge");
    int index = -1;
    for (size_t k = 0; k < codes.size(); ++k)
      if (codes[k] == e.moveTo) index = static_cast<int>(k);
    std::string value = index >= 0 ? ports[static_cast<size_t>(index)]
                                   : (n < static_cast<int>(ports.size()) ? ports[static_cast<size_t>(n)] : "");
    CGridProperty* item = AddTextProperty(s, "Move to", value, "Select target port to move");
    if (item) {
      item->SetOptions(ports);
      item->AllowEdit(false);
    }
  }
  return true;
}

bool CDev_Cumbar01::BuildI2CProperties(CPropertyGrid* grid) {
  cumbar::BuildI2cInterfaceGroup(*this, grid, i2c);
  return grid != nullptr;
}

bool CDev_Cumbar01::BuildIRCaptureProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "IR capture");
  if (!g) return false;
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
  return true;
}

bool CDev_Cumbar01::BuildKeyScanProperties(CPropertyGrid* grid) {
  cumbar::BuildKeyScanGroup(*this, grid, key);
  return grid != nullptr;
}

bool CDev_Cumbar01::BuildRemoconProperties(CPropertyGrid* grid) {
  cumbar::BuildRemoconGroup(*this, grid, rem);
  return grid != nullptr;
}

bool CDev_Cumbar01::BuildREMoutPortProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "REMout port");
  if (!g) return false;
  AddEnableProperty("PushPull TR", g, remout.pushPull);
  AddEnableProperty("OpenDrain TR", g, remout.openDrain);
  AddComboProperty(g, ClampIndex(remout.openDrainStrength, 4, 0), kOdStrength, "OpenDrain TR strength",
                   "One of: x4 ~ x1");
  AddComboProperty(g, ClampIndex(remout.pullUpStrength, 8, 0), kPullStrength, "PullUp IR strength",
                   "One of: disable or 30 ~ 60Kohm");
  return true;
}

bool CDev_Cumbar01::BuildTimerProperties(CPropertyGrid* grid) {
  cumbar::BuildTimerGroup(*this, grid, timer);
  return grid != nullptr;
}





bool CDev_Cumbar01::BuildUARTProperties(CPropertyGrid* grid) {
  cumbar::BuildUartGroup(*this, grid, uart);
  return grid != nullptr;
}

bool CDev_Cumbar01::BuildWDTProperties(CPropertyGrid* grid) {
  cumbar::BuildWdtGroup(*this, grid, wdt);
  return grid != nullptr;
}

bool CDev_Cumbar01::BuildWTProperties(CPropertyGrid* grid) {
  cumbar::BuildWtGroup(*this, grid, wt);
  return grid != nullptr;
}

// ---- Edits ---------------------------------------------------------------------------------

bool CDev_Cumbar01::StorePinExtraItem(const CGridProperty* prop) {
  const int pin = PinOfGroup(prop->GetParent()->GetName());
  const int code = GetPortBit(pin);
  if (code < 0) return false;
  const int port = code >> 4, b = code & 7;
  const bool on = IsSecondChoice(prop);
  if (IsNamed(prop, "BPC") && port <= 1) SetBit(bpc[port], b, on);
  else if (IsNamed(prop, "Pin change INT.") && port == 0) SetBit(pci, b, on);
  return true;
}

bool CDev_Cumbar01::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  const bool second = index == 1;
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double real = 0;
  auto readReal = [&]() { return ParseLeadingDouble(text, real); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clk.external = EqualsNoCase(text, "External");
    else if (is("Ext. Freq. (MHz)") && readReal()) clk.extFreq = ClampReal(real, 1.0, 12.0) * 1000000;
    else if (is("Divider")) clk.divider = index;
  } else if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) StorePinExtraItem(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bit.use = second;
    else if (is("Interrupt")) bit.interrupt = second;
    else if (is("input source")) bit.ringOsc = second;
    else if (is("Period (ms)") && readReal()) bit.period = real;
  } else if (StartsWithNoCase(group, "INT") && ChannelDigit(group, 3, 6) >= 0) {
    ExtIntSettings& e = extInt[ChannelDigit(group, 3, 6)];
    if (is("Use or not")) e.use = second;
    else if (is("Interrupt")) e.interrupt = second;
    else if (is("Detection")) e.detection = index;
    else if (is("Move to")) {
      // EIPSn selects one of the sixteen pins P00..P17.
      const int code = PinCodeOf(text);
      if (code >= 0 && code < 16) e.moveTo = code;
    }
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
  } else if (EqualsNoCase(group, "REMout port")) {
    if (is("PushPull TR")) remout.pushPull = second;
    else if (is("OpenDrain TR")) remout.openDrain = second;
    else if (is("OpenDrain TR strength")) remout.openDrainStrength = index;
    else if (is("PullUp IR strength")) remout.pullUpStrength = index;
  } else if (cumbar::StoreBodEdit(bod, prop) || cumbar::StoreI2cInterfaceEdit(i2c, prop) || cumbar::StoreKeyScanEdit(key, prop) ||
             cumbar::StoreRemoconEdit(rem, prop) || cumbar::StoreTimerEdit(timer, prop) ||
             cumbar::StoreUartEdit(uart, prop) || cumbar::StoreWdtEdit(wdt, prop) || cumbar::StoreWtEdit(wt, prop)) {
    // stored by the family's block
  }
  RefreshAll();
  return true;
}


// ---- Refresh: searches, then the grid ------------------------------------------------------

void CDev_Cumbar01::BestFitBit(double fx) {
  cumbar::BitFit r = bit.ringOsc ? cumbar::FitBitRing(bit.period) : cumbar::FitBitSystem(fx, bit.period);
  bit.prescaler = r.prescaler;
  bit.countSelect = r.countSelect;
  bit.period = r.periodMs;
}

void CDev_Cumbar01::BestFitScl(double fx) { cumbar::FitSclInto(fx, i2c); }

void CDev_Cumbar01::BestFitCarrier(double fx) { cumbar::FitCarrierInto(fx, rem); }

void CDev_Cumbar01::BestFitTimers(double fx) { cumbar::FitTimers(fx, timer); }

void CDev_Cumbar01::BestFitBaud(double fx) { cumbar::FitBaud(fx, uart); }

void CDev_Cumbar01::BestFitWt(double fx) { cumbar::FitWatchPeriods(fx, wt); }

void CDev_Cumbar01::ComputeSettings() {
  const double fx = GetSystemClock();
  BestFitBit(fx);
  BestFitScl(fx);
  BestFitCarrier(fx);
  BestFitTimers(fx);
  BestFitBaud(fx);
  BestFitWt(fx);
}


bool CDev_Cumbar01::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  const double fx = GetSystemClock();

  if (CGridProperty* g = grid->FindProperty("System clock")) {
    ShowItem(g, 1, clk.external);
    SetItemText(g, 1, Fmt("%.6lf", clk.extFreq / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", fx / 1000000));
  }
  RefreshIoPortProperties(grid);
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) SetItemText(g, 3, Fmt("%.6lf", bit.period));
  cumbar::ShowI2cInterfaceGroup(grid, i2c);
  if (CGridProperty* g = grid->FindProperty("IR capture")) ShowItem(g, 10, irc.irAmp);
  cumbar::ShowKeyScanGroup(*this, grid);
  cumbar::ShowRemoconGroup(grid, rem);
  cumbar::ShowTimerGroup(grid, timer);
  cumbar::ShowUartGroup(grid, uart);
  cumbar::ShowWdtGroup(grid, wdt);
  cumbar::ShowWtGroup(grid, wt, irc.use);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void CDev_Cumbar01::InitVectorTable() {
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

cumbar::TimerContext CDev_Cumbar01::TimerContextOf() const {
  cumbar::TimerContext c;
  for (int n = 0; n < 4; ++n) {
    c.vectors[n] = kVectorTimer0 + n;
    c.captureReady[n] = extInt[n].use && extInt[n].interrupt;
  }
  c.irCaptureUsed = irc.use;
  return c;
}

bool CDev_Cumbar01::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitBODInit();
  EmitExINTInit();
  cumbar::EmitI2c(*this, i2c, kVectorI2c);
  EmitIRInit();
  cumbar::EmitKeyScan(*this, key, kVectorKeyScan);
  cumbar::EmitRemocon(*this, rem, kVectorRemocon, "- RMR2, RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  EmitREMoutPortInit();
  const cumbar::TimerContext c = TimerContextOf();
  cumbar::EmitTimer0(*this, timer, c);
  cumbar::EmitTimer1(*this, timer, c);
  cumbar::EmitTimer2(*this, timer, c);
  cumbar::EmitTimer3(*this, timer, c);
  EmitUARTInit();
  cumbar::EmitWdtOnWdtmr(*this, wdt, kVectorWdt);
  cumbar::EmitWtOrIrCapture(*this, wt, irc.use, kVectorWt);
  return true;
}

void CDev_Cumbar01::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  for (int p = 0; p <= 1; ++p) {
    if (p == 1) AddCodeLine(nullptr, h, nullptr);
    const PortMasks m = PortMasksOf(*this, p);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", p, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", p, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", p, m.openDrain));
    AddCodeLine("BPC", h, Fmt("P%XBPC = 0x%02X;", p, bpc[p] & 0xFF));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", p, 0));
  }
  cumbar::EmitPinChange(*this, pci, kVectorPci);
}

void CDev_Cumbar01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = GetSystemClock() / 1000000;
  const int divider = ClampIndex(clk.divider, 4, 0);
  const int d = divider << 5;
  if (clk.external) {
    AddCodeLine(Fmt("fSys(%lfMHz), Ext.(%lfMHz)", mhz, clk.extFreq / 1000000), h, nullptr);
    for (const char* pin : {"Xin", "Xout"})
      if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("%s : Select pin function as %s", "OSC", pin), false);
    AddCodeLine(nullptr, h, "cli();");
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x01;");
    AddCodeLine(nullptr, h, "sei();");
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("set BIT waiting time", h, "BCCR = 0x4F;");
    AddCodeLine("Enable ext. clock", h, "SCCR |= 0x08;");
    AddCodeLine("STOP mode entry", h, "PCON = 0x03;");
    for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Select ext. clock & divider", h, Fmt("SCCR = (SCCR & 0x9E) | 0x%02X | 0x01;", d));
    AddCodeLine("Disable BIT interrupt", h, "IE3 &= ~0x01;");
    AddCodeLine("Disable int. RC", h, "SCCR &= ~0x04;");
    EmitInterruptRoutine(kVectorBit);
    return;
  }
  AddCodeLine(Fmt("fSys(%lfMHz), int RC(12.0MHz)", mhz), h, nullptr);
  for (const char* pin : {"Xin", "Xout"})
    if (FindPinBySelectedFunction(pin) > 0) AddWarning(Fmt("%s : Do not select pin function as %s", "OSC", pin), false);
  if (divider == 3) AddCodeLine("Nothing to do for the default clock", h, nullptr);
  else AddCodeLine("divider changed", h, Fmt("SCCR = (SCCR & 0x9F) | 0x%02X;", d));
}

void CDev_Cumbar01::EmitBITInit() {
  if (!bit.use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine(Fmt("period = %lfmS", bit.period), h, nullptr);
  if (bit.ringOsc) AddCodeLine("Ring OSC : enable & select", h, "SCCR |= 0x90;");
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", ((bit.prescaler & 7) << 4) | (bit.countSelect & 7) | 0x08));
  if (bit.interrupt) cumbar::EmitEnable(*this, h, kVectorBit, "Enable BIT interrupt");
}

void CDev_Cumbar01::EmitBODInit() {
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  AddCodeLine("BODR.2~1 & BODSR.6 = BODout selection", h, nullptr);
  AddCodeLine("- default is 00 (BODout1)", h, nullptr);
  AddCodeLine("setting", h, Fmt("BODR = 0x%02X;", bod.use ? 1 : 0));
  if (bod.interrupt) cumbar::EmitEnable(*this, h, kVectorBod, "Enable BOD interrupt");
}

void CDev_Cumbar01::EmitExINTInit() {
  bool any = false;
  for (const ExtIntSettings& e : extInt) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0, edge = 0, polarity = 0, ie = 0;
  for (int n = 0; n < 6; ++n) {
    const ExtIntSettings& e = extInt[n];
    if (!e.use) continue;
    const int to = e.moveTo & 0x0F;
    AddCodeLine(Fmt("INT%d -> P%02X", n, ((to & 0xF8) * 2) | (to & 7)), h, Fmt("EIPS%d = 0x%02X;", n, to));
    enable |= 1 << n;
    if (e.detection > 1) edge |= 3 << (2 * n);
    if (e.detection & 1) polarity |= 1 << n;
    if (e.interrupt) ie |= 1 << n;
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("level / edge", h, Fmt("EIEDGE0 = 0x%02X;", edge & 0xFF));
  AddCodeLine("level / edge", h, Fmt("EIEDGE1 = 0x%02X;", (edge >> 8) & 0xFF));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", polarity));
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("Ext. INT5~0", h, Fmt("IE |= 0x%02X;", ie));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enable));
  for (int n = 0; n < 6; ++n)
    if (ie & (1 << n)) EmitInterruptRoutine(n);
}


void CDev_Cumbar01::EmitIRInit() {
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
  int cc2 = (irc.timer3IrInput ? 0x80 : 0) | (irc.timer2IrInput ? 0x40 : 0) | ((irc.timer3Edge & 3) << 2) |
            (irc.timer2Edge & 3);
  AddCodeLine("Timer2 & 3", h, Fmt("IRCC2 = 0x%02X;", cc2));
  if (edge > 0) cumbar::EmitEnable(*this, h, kVectorIr, "Enable IR interrupt");
}

void CDev_Cumbar01::EmitREMoutPortInit() {
  const FuncHeader h("void REMout_port_init()");
  OpenInitFunction(h, "initialize REMout port");
  const int od = ClampIndex(remout.openDrainStrength, 4, 0);
  const int pull = ClampIndex(remout.pullUpStrength, 8, 0);
  AddCodeLine(Fmt("PushPull TR : %s", remout.pushPull ? "Enabled" : "Disabled"), h, nullptr);
  AddCodeLine(Fmt("OpenDrain TR : %s", remout.openDrain ? "Enabled" : "Disabled"), h, nullptr);
  AddCodeLine(Fmt("OpenDrain TR strength : %s", kOdStrength[od]), h, nullptr);
  AddCodeLine(Fmt("PullUp IR strength : %s", kPullStrength[pull]), h, nullptr);
  AddCodeLine("set enable/disable", h,
              Fmt("PMISC0 = 0x%02X;", (remout.pushPull ? 2 : 0) | (remout.openDrain ? 1 : 0)));
  AddCodeLine("set strength", h, Fmt("PMISC1 = 0x%02X;", (od << 3) | pull));
}

void CDev_Cumbar01::EmitUARTInit() {
  if (!uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(Fmt("UART : %s %dbps %c %d %d", uart.synchronous ? "Sync." : "ASync.",
                  static_cast<int>(uart.baudRate), common::UartParityLetter(uart.parity), uart.dataBits,
                  uart.stopBits),
              h, nullptr);
  RequirePinFunction("RxD", "UART");
  RequirePinFunction("TxD", "UART");
  cumbar::EmitUartChannelLines(h, 0, uart, "activate UART");
  if (uart.rxInterrupt) EmitInterruptRoutine(kVectorUartRx);
  if (uart.txInterrupt) EmitInterruptRoutine(kVectorUartTx);
  if (uart.rxInterrupt || uart.txInterrupt) {
    const int bits = (uart.rxInterrupt ? IeOfVector(kVectorUartRx).bit : 0) | (uart.txInterrupt ? IeOfVector(kVectorUartTx).bit : 0);
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("enable UART interrupt", h, Fmt("%s |= 0x%02X;", IeOfVector(kVectorUartRx).reg, bits));
  }
  const FuncHeader write("void UART_write(unsigned char ch, unsigned char dat)");
  const FuncHeader read("unsigned char UART_read(unsigned char ch)");
  DeclareFunction(write.text(), "write UART");
  AddCodeLine("wait", write, "while(!(USTAT0 & 0x80));");
  AddCodeLine("write", write, "UDATA0 = dat;");
  DeclareFunction(read.text(), "read UART");
  AddCodeLine(nullptr, read, "unsigned char dat;");
  AddCodeLine(nullptr, read, "");
  AddCodeLine("wait", read, "while(!(USTAT0 & 0x20));");
  AddCodeLine("read", read, "dat = UDATA0;");
  AddCodeLine(nullptr, read, "return\tdat;");
}
