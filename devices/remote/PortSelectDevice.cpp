#include "devices/remote/PortSelectDevice.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace cumbar {

// ---- Settings and records ------------------------------------------------------------------

void PortSelectDevice::InitDefaults() { blocks = PortSelectBlocks{}; }

bool PortSelectDevice::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    blocks.Read(in, part_);
    return true;
  });
}

bool PortSelectDevice::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    blocks.Write(out, part_);
    return true;
  });
}

bool PortSelectDevice::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature == PIN_OPEN_DRAIN) return !StartsWithNoCase(GetPinFunctionName(NameIndex(0), pin), "P0");
  return false;
}

// ---- Property groups -----------------------------------------------------------------------

void PortSelectDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) { blocks.AddPinItems(*this, pinGroup, pin); }

bool PortSelectDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  blocks.Build(*this, grid, part_);
  return true;
}

// ---- Edits ---------------------------------------------------------------------------------

bool PortSelectDevice::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  if (!StoreIoPortProperty(prop) && !StoreClockEdit(prop)) blocks.StoreEdit(*this, prop);
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

bool PortSelectDevice::UpdatePropertyValues(CPropertyGrid* grid) {
  blocks.Compute(GetSystemClock(), part_);
  if (!grid) return true;
  ShowClock(grid);
  RefreshIoPortProperties(grid);
  blocks.Show(*this, grid, part_);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void PortSelectDevice::InitVectorTable() { AddPortSelectVectors(*this, part_.seventeenFree); }

bool PortSelectDevice::EmitInterruptRoutine(int vector) {
  const bool added = CDev_Parent::EmitInterruptRoutine(vector);
  if (added && vector == kPsVectorBod) AddBodStatusLines(*this);
  return added;
}

bool PortSelectDevice::GenerateCode() {
  blocks.EmitPortInit(*this, part_);
  EmitClockInit();
  blocks.EmitPeripherals(*this, part_);
  return true;
}

// ---- The divided external clock ------------------------------------------------------------

void DividedClockDevice::InitDefaults() {
  clock = DividedClock{};
  PortSelectDevice::InitDefaults();
}

bool DividedClockDevice::ReadClock(const CDataReader* in) {
  if (!in) return false;
  ReadDividedClock(in, clock, maxExtMHz_ * 1000000);
  return true;
}

bool DividedClockDevice::WriteClock(CDataWriter* out) {
  if (!out) return false;
  WriteDividedClock(out, clock);
  return true;
}

double DividedClockDevice::GetSystemClock() { return DividedClockHz(clock); }

bool DividedClockDevice::BuildClockProperties(CPropertyGrid* grid) {
  BuildDividedClockGroup(*this, grid, clock, extHelp_);
  return grid != nullptr;
}

bool DividedClockDevice::StoreClockEdit(const CGridProperty* prop) { return StoreDividedClockEdit(clock, prop, maxExtMHz_); }

void DividedClockDevice::ShowClock(CPropertyGrid* grid) { ShowDividedClockGroup(grid, clock); }

void DividedClockDevice::EmitClockInit() { EmitDividedClock(clock); }

}  // namespace cumbar
