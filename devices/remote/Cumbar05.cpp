#include "devices/remote/Cumbar05.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

constexpr double kMaxExtMHz = 12.0;
constexpr int kBpcPorts = 4;
constexpr cumbar::BitVariant kBit{.vector = cumbar::kPsVectorBit};
const char* const kVref[] = {"1/8Vdd", "2/8Vdd", "3/8Vdd", "4/8Vdd", "5/8Vdd", "6/8Vdd", "7/8Vdd", "15/16Vdd"};
constexpr cumbar::IrCaptureVariant kIrCapture{.amp = true, .ampOut = true, .vrefs = kVref, .vector = cumbar::kPsVectorIr};

}  // namespace

CDev_Cumbar05::CDev_Cumbar05() {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar05::~CDev_Cumbar05() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar05::InitDefaults() {
  clock = cumbar::DividedClock{};
  bit = cumbar::BitSettings{};
  bod = cumbar::BodSettings{};
  for (auto& e : extInt) e = cumbar::ExtIntSettings{};
  irc = cumbar::IrCaptureSettings{};
  key = cumbar::KeySettings{};
  rem = cumbar::RemSettings{};
  cumbar::ResetTimers(timer);
  uart[0] = uart[1] = cumbar::UartSettings{};
  wdt = cumbar::WdtSettings{};
  wt = cumbar::WtSettings{};
  pinChangeMask = 0;
  for (int& b : bpc) b = 0;
}

bool CDev_Cumbar05::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    cumbar::ReadBitRecord(in, bit, kBit);
    cumbar::ReadBodRecord(in, bod);
    cumbar::ReadExtIntRecords(in, extInt);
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

bool CDev_Cumbar05::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    cumbar::WriteBitRecord(out, bit, kBit);
    cumbar::WriteBodRecord(out, bod);
    cumbar::WriteExtIntRecords(out, extInt);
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

bool CDev_Cumbar05::ReadClock(const CDataReader* in) {
  if (!in) return false;
  cumbar::ReadDividedClock(in, clock, kMaxExtMHz * 1000000);
  return true;
}

bool CDev_Cumbar05::WriteClock(CDataWriter* out) {
  if (!out) return false;
  cumbar::WriteDividedClock(out, clock);
  return true;
}

double CDev_Cumbar05::GetSystemClock() { return cumbar::DividedClockHz(clock); }

bool CDev_Cumbar05::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature == PIN_OPEN_DRAIN) return !StartsWithNoCase(GetPinFunctionName(NameIndex(0), pin), "P0");
  return false;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar05::BuildClockProperties(CPropertyGrid* grid) {
  cumbar::BuildDividedClockGroup(*this, grid, clock, "Specifies the external clock frequency : 1 ~ 12MHz");
  return grid != nullptr;
}

void CDev_Cumbar05::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  cumbar::AddPortPinItems(*this, pinGroup, pin, bpc, kBpcPorts, pinChangeMask);
}

bool CDev_Cumbar05::BuildPeripheralProperties(CPropertyGrid* grid) {
  cumbar::BuildBitGroup(*this, grid, bit, kBit);
  cumbar::BuildBodGroup(*this, grid, bod);
  cumbar::BuildExtIntGroup(*this, grid, extInt);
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

bool CDev_Cumbar05::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (!group.empty() && group[0] == '#') {
    if (!StoreIoPortProperty(prop)) cumbar::StorePortPinItem(*this, prop, bpc, kBpcPorts, pinChangeMask);
  } else if (cumbar::StoreDividedClockEdit(clock, prop, kMaxExtMHz) || cumbar::StoreBitEdit(bit, prop) ||
             cumbar::StoreBodEdit(bod, prop) || cumbar::StoreExtIntEdit(extInt, prop) ||
             cumbar::StoreIrCaptureEdit(irc, prop) ||
             cumbar::StoreKeyScanEdit(key, prop) || cumbar::StoreRemoconEdit(rem, prop) ||
             cumbar::StoreTimerEdit(timer, prop) || cumbar::StoreUartChannelEdit(uart, prop) ||
             cumbar::StoreWdtEdit(wdt, prop) || cumbar::StoreWtEdit(wt, prop)) {
    // stored by the family's block
  }
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

void CDev_Cumbar05::ComputeSettings() {
  const double fx = GetSystemClock();
  cumbar::FitBitInto(fx, bit);
  cumbar::FitCarrierInto(fx, rem);
  cumbar::FitTimers(fx, timer);
  cumbar::FitBaud(fx, uart[0]);
  cumbar::FitBaud(fx, uart[1]);
  cumbar::FitWatchPeriods(fx, wt);
}

bool CDev_Cumbar05::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  cumbar::ShowDividedClockGroup(grid, clock);
  RefreshIoPortProperties(grid);
  cumbar::ShowBitGroup(grid, bit, kBit);
  cumbar::ShowRemoconGroup(grid, rem);
  cumbar::ShowIrCaptureGroup(grid, irc, kIrCapture);
  cumbar::ShowKeyScanGroup(*this, grid);
  cumbar::ShowTimerGroup(grid, timer);
  cumbar::ShowUartChannelGroup(grid, uart);
  cumbar::ShowWdtGroup(grid, wdt);
  cumbar::ShowWtGroup(grid, wt, irc.use);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void CDev_Cumbar05::InitVectorTable() { cumbar::AddPortSelectVectors(*this, true); }

bool CDev_Cumbar05::EmitInterruptRoutine(int vector) {
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  if (added && vector == cumbar::kPsVectorBod) cumbar::AddBodStatusLines(*this);
  return added;
}

bool CDev_Cumbar05::GenerateCode() {
  EmitPortInit();
  cumbar::EmitDividedClock(clock);
  cumbar::EmitBitOnBccr(*this, bit, kBit);
  cumbar::EmitBod(*this, bod, cumbar::kPsVectorBod);
  cumbar::EmitExtInts(*this, extInt);
  cumbar::EmitIrCapture(*this, irc, kIrCapture);
  cumbar::EmitKeyScan(*this, key, cumbar::kPsVectorKeyScan);
  cumbar::EmitRemocon(*this, rem, cumbar::kPsVectorRemocon, "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB");
  cumbar::EmitTimers(*this, timer, cumbar::PortSelectTimerContext(extInt, irc.use));
  cumbar::EmitUartChannels(*this, uart);
  cumbar::EmitWdtOnWdtmr(*this, wdt, cumbar::kPsVectorWdt);
  cumbar::EmitWtOrIrCapture(*this, wt, irc.use, cumbar::kPsVectorWt);
  return true;
}

void CDev_Cumbar05::EmitPortInit() {
  const FuncHeader h = cumbar::EmitPortRegisters(*this, 6, 1, bpc, kBpcPorts);
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("port selection", h, Fmt("PSR0 = 0x%02X;", cumbar::PortSelection(*this, 6)));
  cumbar::EmitPinChange(*this, pinChangeMask, cumbar::kPsVectorPci);
}
