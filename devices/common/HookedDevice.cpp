/*
 * Runs a device's load, save, edit and refresh sequences around calls that supply its own records
 * and values.
 */
#include "devices/common/HookedDevice.h"

#include "framework/Refresh.h"

namespace common {

bool HookedDevice::LoadProject() {
  const bool ok = LoadWith([this](const CDataReader* in) { return ReadRecords(in); });
  // Called after a failed load as well, so the hook must look at ok before it relies on the
  // records.
  AfterLoad(ok);
  return ok;
}

bool HookedDevice::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return WriteRecords(out); });
}

bool HookedDevice::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  StoreEdit(prop->GetParent()->GetName(), prop);
  RefreshAll();
  return true;
}

bool HookedDevice::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) ShowGroup(grid, grid->GetProperty(i));
  return true;
}

}  // namespace common
