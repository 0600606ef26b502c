#include "devices/remote/PinExtIntDevice.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "platform/Text.h"

namespace cumbar {

// ---- Records -------------------------------------------------------------------------------

bool PinExtIntDevice::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    blocks.Read(in, part_);
    return true;
  });
}

bool PinExtIntDevice::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    blocks.Write(out, part_);
    return true;
  });
}

bool PinExtIntDevice::PinHasFeature(int, int feature) { return feature == PIN_PULLUP || feature == PIN_OPEN_DRAIN; }

// ---- Property groups -----------------------------------------------------------------------

void PinExtIntDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  blocks.AddPinItems(*this, pinGroup, pin, part_);
}

bool PinExtIntDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  blocks.Build(*this, grid, part_);
  return true;
}

// ---- Edits ---------------------------------------------------------------------------------

bool PinExtIntDevice::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  if (EqualsNoCase(prop->GetParent()->GetName(), "System clock")) StoreClockEdit(prop);
  else if (!StoreIoPortProperty(prop)) blocks.StoreEdit(*this, prop, part_);
  RefreshAll();
  return true;
}

// ---- Refresh: searches, then the grid ------------------------------------------------------

bool PinExtIntDevice::UpdatePropertyValues(CPropertyGrid* grid) {
  blocks.Compute(GetSystemClock());
  if (!grid) return true;
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    ShowItem(g, 1, ExternalClock());
    SetItemText(g, 1, Fmt("%.6lf", ExternalHz() / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", GetSystemClock() / 1000000));
  }
  RefreshIoPortProperties(grid);
  blocks.Show(*this, grid, part_);
  return true;
}

// ---- Vectors and code ----------------------------------------------------------------------

void PinExtIntDevice::InitVectorTable() { AddPinExtIntVectors(*this); }

bool PinExtIntDevice::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  blocks.EmitPeripherals(*this, part_);
  return true;
}

}  // namespace cumbar
