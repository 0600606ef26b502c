#include "devices/remote/Cumbar02.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kIrInterrupt[] = {"Disable", "Falling edge", "Risiing edge", "Both edge"};
const char* const kSensorPolarity[] = {"inverted", " Not inverted"};
const char* const kCaptureMode[] = {"continue", " single"};
const char* const kPhase[] = {"Fall->Rise->Fall", " Rise->Fall->Rise"};
const char* const kTimerEdge[] = {"No capture", "Falling edge", "Risiing edge", "Both edge"};
const char* const kBpc[] = {"Keep prev. status", "Input & Pullup-R"};

constexpr double kMaxExtMHz = 10.0;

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

CDev_Cumbar02::CDev_Cumbar02() {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar02::~CDev_Cumbar02() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar02::InitDefaults() {
  clock = cumbar::DividedClock{};
  bit = cumbar::BitSettings{};
  bod = cumbar::BodSettings{};
  for (auto& e : extInt) e = cumbar::ExtIntSettings{};
  irc = IrcSettings{};
  i2c = cumbar::I2cSettings{};
  key = cumbar::KeySettings{};
  rem = cumbar::RemSettings{};
  for (int n = 0; n < 4; ++n) {
    timer[n] = cumbar::TimerSettings{};
    timer[n].sixteenBit = n >= 2;
  }
  uart[0] = uart[1] = cumbar::UartSettings{};
  wdt = cumbar::WdtSettings{};
  wt = cumbar::WtSettings{};
  pinChangeMask = 0;
  for (int& b : bpc) b = 0;
}

bool CDev_Cumbar02::LoadProject() {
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
    return ReadBPC(in);
  });
}

bool CDev_Cumbar02::SaveProject() {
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
    return WriteBPC(out);
  });
}

bool CDev_Cumbar02::ReadClock(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadDividedClock(in, clock, kMaxExtMHz * 1000000);
  return true;
}

bool CDev_Cumbar02::WriteClock(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteDividedClock(out, clock);
  return true;
}

bool CDev_Cumbar02::ReadBIT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadBitRecord(in, bit);
  return true;
}

bool CDev_Cumbar02::WriteBIT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteBitRecord(out, bit);
  return true;
}

bool CDev_Cumbar02::ReadBod(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadBodRecord(in, bod);
  return true;
}

bool CDev_Cumbar02::WriteBod(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteBodRecord(out, bod);
  return true;
}

bool CDev_Cumbar02::ReadEXTINT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadExtIntRecords(in, extInt);
  return true;
}

bool CDev_Cumbar02::WriteEXTINT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteExtIntRecords(out, extInt);
  return true;
}

bool CDev_Cumbar02::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadI2cInterfaceRecord(in, i2c);
  return true;
}

bool CDev_Cumbar02::WriteI2C(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteI2cInterfaceRecord(out, i2c);
  return true;
}

bool CDev_Cumbar02::ReadIRC(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("IRC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d",
               {irc.use, irc.interruptEdge, irc.notInverted, irc.single, irc.riseFirst, irc.timer2IrInput,
                irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge});
    irc.interruptEdge = ClampIndex(irc.interruptEdge, 4, 0);
    irc.timer2Edge = ClampIndex(irc.timer2Edge, 4, 0);
    irc.timer3Edge = ClampIndex(irc.timer3Edge, 4, 0);
  }
  return true;
}

bool CDev_Cumbar02::WriteIRC(CDataWriter* out) {
  if (!out) return false;
  out->Printf("IRC %d %d %d %d %d %d %d %d %d\n", irc.use, irc.interruptEdge, irc.notInverted, irc.single,
              irc.riseFirst, irc.timer2IrInput, irc.timer3IrInput, irc.timer2Edge, irc.timer3Edge);
  return true;
}

bool CDev_Cumbar02::ReadKEY(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadKeyRecord(in, key);
  return true;
}

bool CDev_Cumbar02::WriteKEY(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteKeyRecord(out, key);
  return true;
}

bool CDev_Cumbar02::ReadREM(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadRemRecord(in, rem);
  return true;
}

bool CDev_Cumbar02::WriteREM(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteRemRecord(out, rem);
  return true;
}

bool CDev_Cumbar02::ReadTMR(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadTimerRecords(in, timer);
  return true;
}

bool CDev_Cumbar02::WriteTMR(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteTimerRecords(out, timer);
  return true;
}

bool CDev_Cumbar02::ReadUART(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadUartChannels(in, uart);
  return true;
}

bool CDev_Cumbar02::WriteUART(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteUartChannels(out, uart);
  return true;
}

bool CDev_Cumbar02::ReadWDT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadWdtRecord(in, wdt);
  return true;
}

bool CDev_Cumbar02::WriteWDT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteWdtRecord(out, wdt);
  return true;
}

bool CDev_Cumbar02::ReadWT(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadWtRecord(in, wt);
  return true;
}

bool CDev_Cumbar02::WriteWT(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteWtRecord(out, wt);
  return true;
}

bool CDev_Cumbar02::ReadPCI(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pinChangeMask});
    pinChangeMask &= 0xFF;
  }
  return true;
}

bool CDev_Cumbar02::WritePCI(CDataWriter* out) {
  if (!out) return false;
  out->Printf("PCI %d\n", pinChangeMask);
  return true;
}

bool CDev_Cumbar02::ReadBPC(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("BPC", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 3) return;
    ScanRecord(rest, "%d %d", {n, bpc[n]});
    bpc[n] &= 0xFF;
  });
  return true;
}

bool CDev_Cumbar02::WriteBPC(CDataWriter* out) {
  if (!out) return false;
  for (int n = 0; n < 4; ++n) out->Printf("BPC%d %d\n", n, bpc[n]);
  return true;
}

double CDev_Cumbar02::GetSystemClock() { return cumbar::DividedClockHz(clock); }

bool CDev_Cumbar02::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature == PIN_OPEN_DRAIN) return !StartsWithNoCase(GetPinFunctionName(NameIndex(0), pin), "P0");
  return false;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar02::BuildClockProperties(CPropertyGrid* grid) {
  cumbar::BuildDividedClockGroup(*this, grid, clock, "Specifies the external clock frequency : 1 ~ 10MHz");
  return grid != nullptr;
}

void CDev_Cumbar02::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  const int code = GetPortBit(pin);
  if (code < 0) return;
  const int port = code >> 4, b = code & 7;
  if (port <= 3)
    AddComboProperty(pinGroup, (bpc[port] >> b) & 1, kBpc, "BPC", "Select pin status when Vdd drop under BODout0");
  if (port == 0) AddEnableProperty("Pin change INT.", pinGroup, (pinChangeMask >> b) & 1);
}

bool CDev_Cumbar02::BuildPeripheralProperties(CPropertyGrid* grid) {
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

bool CDev_Cumbar02::BuildBITProperties(CPropertyGrid* grid) {
  cumbar::BuildBitGroup(*this, grid, bit);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildBODProperties(CPropertyGrid* grid) {
  cumbar::BuildBodGroup(*this, grid, bod);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildExtInterruptProperties(CPropertyGrid* grid) {
  cumbar::BuildExtIntGroup(*this, grid, extInt);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildI2CProperties(CPropertyGrid* grid) {
  cumbar::BuildI2cInterfaceGroup(*this, grid, i2c);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildIRCaptureProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "IR capture");
  if (!g) return false;
  AddUseProperty(g, irc.use);
  AddComboProperty(g, ClampIndex(irc.interruptEdge, 4, 0), kIrInterrupt, "Interrupt", "One of: each edge");
  AddComboProperty(g, irc.notInverted ? 1 : 0, kSensorPolarity, "SENSOR polarity", "One of: inverted or not");
  AddComboProperty(g, irc.single ? 1 : 0, kCaptureMode, "Capture mode", "One of: coutinue or single");
  AddComboProperty(g, irc.riseFirst ? 1 : 0, kPhase, "Phase (edge)", "One of: sequences");
  for (int n = 2; n <= 3; ++n) {
    AddEnableProperty(Fmt("Timer%d IR input", n), g, n == 2 ? irc.timer2IrInput : irc.timer3IrInput);
    AddComboProperty(g, ClampIndex(n == 2 ? irc.timer2Edge : irc.timer3Edge, 4, 0), kTimerEdge,
                     Fmt("Timer%d edge", n), "One of: each edge");
  }
  return true;
}

bool CDev_Cumbar02::BuildKeyScanProperties(CPropertyGrid* grid) {
  cumbar::BuildKeyScanGroup(*this, grid, key);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildRemoconProperties(CPropertyGrid* grid) {
  cumbar::BuildRemoconGroup(*this, grid, rem);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildTimerProperties(CPropertyGrid* grid) {
  cumbar::BuildTimerGroup(*this, grid, timer);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildUARTProperties(CPropertyGrid* grid) {
  cumbar::BuildUartChannelGroup(*this, grid, uart);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildWDTProperties(CPropertyGrid* grid) {
  cumbar::BuildWdtGroup(*this, grid, wdt);
  return grid != nullptr;
}

bool CDev_Cumbar02::BuildWTProperties(CPropertyGrid* grid) {
  cumbar::BuildWtGroup(*this, grid, wt);
  return grid != nullptr;
}

// ---- Edits ---------------------------------------------------------------------------------

bool CDev_Cumbar02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  const bool second = IsSecondChoice(prop);
  const int index = GetComboIndex(prop);

  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) {
      const int code = GetPortBit(PinOfGroup(group));
      if (code >= 0) {
        const int port = code >> 4, b = code & 7;
        if (is("BPC") && port <= 3) SetBit(bpc[port], b, second);
        else if (is("Pin change INT.") && port == 0) SetBit(pinChangeMask, b, second);
      }
    }
  } else if (EqualsNoCase(group, "IR capture")) {
    if (is("Use or not")) irc.use = second;
    else if (is("SENSOR polarity")) irc.notInverted = second;
    else if (is("Capture mode")) irc.single = second;
    else if (is("Phase (edge)")) irc.riseFirst = second;
    else if (is("Timer2 IR input")) irc.timer2IrInput = second;
    else if (is("Timer3 IR input")) irc.timer3IrInput = second;
    else if (is("Interrupt")) irc.interruptEdge = index;
    else if (is("Timer2 edge")) irc.timer2Edge = index;
    else if (is("Timer3 edge")) irc.timer3Edge = index;
  } else if (cumbar::StoreDividedClockEdit(clock, prop, kMaxExtMHz) || cumbar::StoreBitEdit(bit, prop) ||
             cumbar::StoreBodEdit(bod, prop) || cumbar::StoreExtIntEdit(extInt, prop) ||
             cumbar::StoreI2cInterfaceEdit(i2c, prop) || cumbar::StoreKeyScanEdit(key, prop) ||
             cumbar::StoreRemoconEdit(rem, prop) || cumbar::StoreTimerEdit(timer, prop) ||
             cumbar::StoreUartChannelEdit(uart, prop) || cumbar::StoreWdtEdit(wdt, prop) ||
             cumbar::StoreWtEdit(wt, prop)) {
    // stored by the family's block
  }
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

void CDev_Cumbar02::ComputeSettings() {
  const double fx = GetSystemClock();
  cumbar::FitBitInto(fx, bit);
  cumbar::FitSclInto(fx, i2c);
  cumbar::FitCarrierInto(fx, rem);
  cumbar::FitTimers(fx, timer);
  cumbar::FitBaud(fx, uart[0]);
  cumbar::FitBaud(fx, uart[1]);
  cumbar::FitWatchPeriods(fx, wt);
}

bool CDev_Cumbar02::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  cumbar::ShowDividedClockGroup(grid, clock);
  RefreshIoPortProperties(grid);
  cumbar::ShowBitGroup(grid, bit);
  cumbar::ShowRemoconGroup(grid, rem);
  cumbar::ShowI2cInterfaceGroup(grid, i2c);
  cumbar::ShowKeyScanGroup(*this, grid);
  cumbar::ShowTimerGroup(grid, timer);
  cumbar::ShowUartChannelGroup(grid, uart);
  cumbar::ShowWdtGroup(grid, wdt);
  cumbar::ShowWtGroup(grid, wt, irc.use);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void CDev_Cumbar02::InitVectorTable() { cumbar::AddPortSelectVectors(*this, false); }

bool CDev_Cumbar02::EmitInterruptRoutine(int vector) {
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  if (added && vector == cumbar::kPsVectorBod) cumbar::AddBodStatusLines(*this);
  return added;
}

int CDev_Cumbar02::GetPortSelection() const { return cumbar::PortSelection(*this, 8); }

bool CDev_Cumbar02::GenerateCode() {
  EmitPortInit();
  cumbar::EmitDividedClock(clock);
  cumbar::EmitBitOnBccr(*this, bit);
  cumbar::EmitBod(*this, bod, cumbar::kPsVectorBod);
  cumbar::EmitExtInts(*this, extInt);
  cumbar::EmitI2c(*this, i2c, cumbar::kPsVectorI2c);
  EmitIRInit();
  cumbar::EmitKeyScan(*this, key, cumbar::kPsVectorKeyScan);
  cumbar::EmitRemocon(*this, rem, cumbar::kPsVectorRemocon, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  cumbar::TimerContext c;
  for (int n = 0; n < 4; ++n) {
    c.vectors[n] = cumbar::kPsVectorTimer0 + n;
    c.captureReady[n] = extInt[n].use && extInt[n].interrupt;
  }
  c.irCaptureUsed = irc.use;
  cumbar::EmitTimer0(*this, timer, c);
  cumbar::EmitTimer1(*this, timer, c);
  cumbar::EmitTimer2(*this, timer, c);
  cumbar::EmitTimer3(*this, timer, c);
  cumbar::EmitUartChannels(*this, uart);
  cumbar::EmitWdtOnWdtmr(*this, wdt, cumbar::kPsVectorWdt);
  cumbar::EmitWtOrIrCapture(*this, wt, irc.use, cumbar::kPsVectorWt);
  return true;
}

void CDev_Cumbar02::EmitPortInit() {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  EmitPortInitComments();
  for (int p = 0; p <= 3; ++p) {
    if (p > 0) AddCodeLine(nullptr, h, nullptr);
    const PortMasks m = PortMasksOf(*this, p);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", p, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", p, m.pullUp));
    if (p > 0) AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", p, m.openDrain));
    AddCodeLine("BPC", h, Fmt("P%XBPC = 0x%02X;", p, bpc[p] & 0xFF));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", p, 0));
  }
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("port selection", h, Fmt("PSR0 = 0x%02X;", GetPortSelection()));
  cumbar::EmitPinChange(*this, pinChangeMask, cumbar::kPsVectorPci);
}

void CDev_Cumbar02::EmitIRInit() {
  if (!irc.use) return;
  const FuncHeader h("void IR_init()");
  OpenInitFunction(h, "initialize IR capture");
  const int edge = ClampIndex(irc.interruptEdge, 4, 0);
  int cc1 = (edge | 8) << 4;
  if (irc.notInverted) cc1 |= 4;
  if (irc.single) cc1 |= 2;
  if (irc.riseFirst) cc1 |= 1;
  AddCodeLine("setting", h, Fmt("IRCC1 = 0x%02X;", cc1));
  const int cc2 = (irc.timer3IrInput ? 0x80 : 0) | (irc.timer2IrInput ? 0x40 : 0) | ((irc.timer3Edge & 3) << 2) |
                  (irc.timer2Edge & 3);
  AddCodeLine("Timer2 & 3", h, Fmt("IRCC2 = 0x%02X;", cc2));
  if (edge > 0) cumbar::EmitEnable(*this, h, cumbar::kPsVectorIr, "Enable IR interrupt");
}
