#include "devices/remote/Cumbar03.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"4MHz Ring OSC", "External"};
const char* const kDivider[] = {"1/1", "1/2", "1/4", "1/8"};
constexpr int kBpcPorts = 4;
constexpr cumbar::BitVariant kBit{.selectFsys = true, .vector = cumbar::kPsVectorBit};
const char* const kVref[] = {"1/16Vdd", "2/16Vdd", "3/16Vdd", "4/16Vdd", "12/16Vdd", "13/16Vdd", "14/16Vdd", "15/16Vdd"};
constexpr cumbar::IrCaptureVariant kIrCapture{.amp = true, .ampOut = true, .vrefs = kVref, .vector = cumbar::kPsVectorIr};

}  // namespace

CDev_Cumbar03::CDev_Cumbar03() {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar03::~CDev_Cumbar03() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar03::InitDefaults() {
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  bit = cumbar::BitSettings{};
  bod = cumbar::BodSettings{};
  for (auto& e : extInt) e = cumbar::ExtIntSettings{};
  irc = cumbar::IrCaptureSettings{};
  i2c = cumbar::I2cSettings{};
  key = cumbar::KeySettings{};
  rem = cumbar::RemSettings{};
  cumbar::ResetTimers(timer);
  uart[0] = uart[1] = cumbar::UartSettings{};
  wdt = cumbar::WdtSettings{};
  wt = cumbar::WtSettings{};
  pinChangeMask = 0;
  for (int& b : bpc) b = 0;
}

bool CDev_Cumbar03::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    cumbar::ReadBitRecord(in, bit, kBit);
    cumbar::ReadBodRecord(in, bod);
    cumbar::ReadExtIntRecords(in, extInt);
    cumbar::ReadI2cInterfaceRecord(in, i2c);
    cumbar::ReadIrCaptureRecord(in, irc, kIrCapture);
    cumbar::ReadKeyRecord(in, key);
    cumbar::ReadRemRecord(in, rem);
    cumbar::ReadTimerRecords(in, timer);
    cumbar::ReadUartChannels(in, uart);
    cumbar::ReadWdtRecord(in, wdt);
    cumbar::ReadWtRecord(in, wt);
    cumbar::ReadPinChangeRecord(in, pinChangeMask);
    cumbar::ReadBpcRecords(in, bpc, kBpcPorts);
    return true;
  });
}

bool CDev_Cumbar03::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    cumbar::WriteBitRecord(out, bit, kBit);
    cumbar::WriteBodRecord(out, bod);
    cumbar::WriteExtIntRecords(out, extInt);
    cumbar::WriteI2cInterfaceRecord(out, i2c);
    cumbar::WriteIrCaptureRecord(out, irc, kIrCapture);
    cumbar::WriteKeyRecord(out, key);
    cumbar::WriteRemRecord(out, rem);
    cumbar::WriteTimerRecords(out, timer);
    cumbar::WriteUartChannels(out, uart);
    cumbar::WriteWdtRecord(out, wdt);
    cumbar::WriteWtRecord(out, wt);
    cumbar::WritePinChangeRecord(out, pinChangeMask);
    cumbar::WriteBpcRecords(out, bpc, kBpcPorts);
    return true;
  });
}

bool CDev_Cumbar03::ReadClock(const CDataReader* in) {
  if (!CDev_Parent::ReadClock(in)) return false;
  // A divider outside the list counts as 1/1 everywhere (the grid, the clock and SCCR).
  clkMode = ClampIndex(clkMode, 4, 0);
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  return true;
}

double CDev_Cumbar03::GetSystemClock() {
  if (!clkFlag) return 4000000.0;
  return clkFreq / (1 << ClampIndex(clkMode, 4, 0));
}

bool CDev_Cumbar03::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature == PIN_OPEN_DRAIN) return !StartsWithNoCase(GetPinFunctionName(NameIndex(0), pin), "P0");
  return false;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar03::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Int. 4MHz or Ext.");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), kDivider, "Divider", "One of: 1/1, 1/2, 1/4, 1/8");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
  return true;
}

void CDev_Cumbar03::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  cumbar::AddPortPinItems(*this, pinGroup, pin, bpc, kBpcPorts, pinChangeMask);
}

bool CDev_Cumbar03::BuildPeripheralProperties(CPropertyGrid* grid) {
  cumbar::BuildBitGroup(*this, grid, bit, kBit);
  cumbar::BuildBodGroup(*this, grid, bod);
  cumbar::BuildExtIntGroup(*this, grid, extInt);
  cumbar::BuildI2cInterfaceGroup(*this, grid, i2c);
  cumbar::BuildIrCaptureGroup(*this, grid, irc, kIrCapture);
  cumbar::BuildKeyScanGroup(*this, grid, key);
  cumbar::BuildRemoconGroup(*this, grid, rem);
  cumbar::BuildTimerGroup(*this, grid, timer);
  cumbar::BuildUartChannelGroup(*this, grid, uart);
  cumbar::BuildWdtGroup(*this, grid, wdt);
  cumbar::BuildWtGroup(*this, grid, wt);
  return true;
}

// ---- Edits ---------------------------------------------------------------------------------

bool CDev_Cumbar03::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) cumbar::StorePortPinItem(*this, prop, bpc, kBpcPorts, pinChangeMask);
  } else if (EqualsNoCase(group, "System clock")) {
    double v = 0;
    if (is("Clock source")) clkFlag = IsSecondChoice(prop);
    else if (is("Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), v)) clkFreq = ClampReal(v, 1.0, 12.0) * 1000000;
    else if (is("Divider")) clkMode = GetComboIndex(prop);
  } else if (cumbar::StoreBitEdit(bit, prop) ||
             cumbar::StoreBodEdit(bod, prop) || cumbar::StoreExtIntEdit(extInt, prop) ||
             cumbar::StoreI2cInterfaceEdit(i2c, prop) || cumbar::StoreIrCaptureEdit(irc, prop) ||
             cumbar::StoreKeyScanEdit(key, prop) || cumbar::StoreRemoconEdit(rem, prop) ||
             cumbar::StoreTimerEdit(timer, prop) || cumbar::StoreUartChannelEdit(uart, prop) ||
             cumbar::StoreWdtEdit(wdt, prop) || cumbar::StoreWtEdit(wt, prop)) {
    // stored by the family's block
  }
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

void CDev_Cumbar03::ComputeSettings() {
  const double fx = GetSystemClock();
  cumbar::FitBitInto(fx, bit);
  cumbar::FitSclInto(fx, i2c);
  cumbar::FitCarrierInto(fx, rem);
  cumbar::FitTimers(fx, timer);
  cumbar::FitBaud(fx, uart[0]);
  cumbar::FitBaud(fx, uart[1]);
  cumbar::FitWatchPeriods(fx, wt);
}

bool CDev_Cumbar03::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    for (int k = 1; k <= 3; ++k) ShowItem(g, k, clkFlag);
    SetItemText(g, 1, Fmt("%.6lf", clkFreq / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", GetSystemClock() / 1000000));
  }
  RefreshIoPortProperties(grid);
  cumbar::ShowBitGroup(grid, bit, kBit);
  cumbar::ShowRemoconGroup(grid, rem);
  cumbar::ShowI2cInterfaceGroup(grid, i2c);
  cumbar::ShowIrCaptureGroup(grid, irc, kIrCapture);
  cumbar::ShowKeyScanGroup(*this, grid);
  cumbar::ShowTimerGroup(grid, timer);
  cumbar::ShowUartChannelGroup(grid, uart);
  cumbar::ShowWdtGroup(grid, wdt);
  cumbar::ShowWtGroup(grid, wt, irc.use);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void CDev_Cumbar03::InitVectorTable() { cumbar::AddPortSelectVectors(*this, false); }

bool CDev_Cumbar03::EmitInterruptRoutine(int vector) {
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  if (added && vector == cumbar::kPsVectorBod) cumbar::AddBodStatusLines(*this);
  return added;
}

bool CDev_Cumbar03::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  cumbar::EmitBitOnBccr(*this, bit, kBit);
  cumbar::EmitBod(*this, bod, cumbar::kPsVectorBod);
  cumbar::EmitExtInts(*this, extInt);
  cumbar::EmitI2c(*this, i2c, cumbar::kPsVectorI2c);
  cumbar::EmitIrCapture(*this, irc, kIrCapture);
  cumbar::EmitKeyScan(*this, key, cumbar::kPsVectorKeyScan);
  cumbar::EmitRemocon(*this, rem, cumbar::kPsVectorRemocon, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  cumbar::EmitTimers(*this, timer, cumbar::PortSelectTimerContext(extInt, irc.use));
  cumbar::EmitUartChannels(*this, uart);
  cumbar::EmitWdtOnWdtmr(*this, wdt, cumbar::kPsVectorWdt);
  cumbar::EmitWtOrIrCapture(*this, wt, irc.use, cumbar::kPsVectorWt);
  return true;
}

void CDev_Cumbar03::EmitPortInit() {
  const FuncHeader h = cumbar::EmitPortRegisters(*this, 4, 1, bpc, kBpcPorts);
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("port selection", h, Fmt("PSR0 = 0x%02X;", cumbar::PortSelection(*this, 8)));
  cumbar::EmitPinChange(*this, pinChangeMask, cumbar::kPsVectorPci);
}

void CDev_Cumbar03::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  if (!clkFlag) {
    AddCodeLine("4MHz ring OSC.", h, nullptr);
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  AddCodeLine(Fmt("Ext. clock (%lfMHz)", clkFreq / 1000000), h, nullptr);
  AddCodeLine(Fmt("Divided clock (%lfMHz)", GetSystemClock() / 1000000), h, nullptr);
  for (const char* pin : {"Xin", "Xout"})
    if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("%s : Select pin function as %s", "OSC", pin), false);
  AddCodeLine(nullptr, h, "cli();");
  AddCodeLine("16msec BIT", h, "BCCR = 0x05;");
  AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x10;");
  AddCodeLine(nullptr, h, "sei();");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("set clock divider", h, Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", ClampIndex(clkMode, 4, 0) << 5));
  AddCodeLine("Enable Ext. freq", h, "SCCR |= 0x08;");
  AddCodeLine("STOP mode entry", h, "PCON = 0x03;");
  for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
  AddCodeLine("clock changed", h, "SCCR |= 0x01;");
  AddCodeLine("Disable Ring OSC", h, "//SCCR &= 0x7f;");
  AddCodeLine("Disable BIT interrupt", h, "IE3 &= ~0x10;");
  // The BIT wakes the part from STOP once the external oscillator has settled.
  EmitInterruptRoutine(cumbar::kPsVectorBit);
}
