#include "devices/remote/Cumbar02.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

constexpr double kMaxExtMHz = 10.0;
constexpr int kBpcPorts = 4;
constexpr cumbar::BitVariant kBit{.vector = cumbar::kPsVectorBit};
constexpr cumbar::IrCaptureVariant kIrCapture{.vector = cumbar::kPsVectorIr};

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

bool CDev_Cumbar02::LoadProject() {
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

bool CDev_Cumbar02::SaveProject() {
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
  cumbar::AddPortPinItems(*this, pinGroup, pin, bpc, kBpcPorts, pinChangeMask);
}

bool CDev_Cumbar02::BuildPeripheralProperties(CPropertyGrid* grid) {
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

bool CDev_Cumbar02::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) cumbar::StorePortPinItem(*this, prop, bpc, kBpcPorts, pinChangeMask);
  } else if (cumbar::StoreDividedClockEdit(clock, prop, kMaxExtMHz) || cumbar::StoreBitEdit(bit, prop) ||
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
  cumbar::ShowBitGroup(grid, bit, kBit);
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

bool CDev_Cumbar02::GenerateCode() {
  EmitPortInit();
  cumbar::EmitDividedClock(clock);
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

void CDev_Cumbar02::EmitPortInit() {
  const FuncHeader h = cumbar::EmitPortRegisters(*this, 4, 1, bpc, kBpcPorts);
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("port selection", h, Fmt("PSR0 = 0x%02X;", cumbar::PortSelection(*this, 8)));
  cumbar::EmitPinChange(*this, pinChangeMask, cumbar::kPsVectorPci);
}
