/*
 * Drives the part's virtual steps: a load ends in AfterLoad, an edit passes the pin, base and part
 * stores before RefreshAll, and a refresh computes before it shows.
 */
#include "devices/kit/HookedDevice.h"

#include "framework/Refresh.h"

namespace common {

bool HookedDevice::LoadProject() {
  const bool ok = LoadWith([this](const CDataReader* in) { return ReadRecords(in); },
                           [this](CDataWriter* out) { return WriteRecords(out); });
  AfterLoad(ok);
  return ok;
}

bool HookedDevice::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return WriteRecords(out); });
}

bool HookedDevice::OnPropertyChanged(CGridProperty* prop) {
  // Without a parent there is no group name to store under, so nothing is stored or refreshed.
  if (!prop || !prop->GetParent()) return true;
  const std::string& group = prop->GetParent()->GetName();
  if (pinGroups_ && !group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  StoreBaseEdit(group, prop);
  StoreEdit(group, prop);
  RefreshAll();
  return true;
}

bool HookedDevice::UpdatePropertyValues(CPropertyGrid* grid) {
  // Runs before the null check, so the settings are recomputed even without a grid.
  ComputeSettings();
  if (!grid) return true;
  if (pinGroups_) RefreshIoPortProperties(grid);
  ShowGroups(grid);
  return true;
}

void HookedDevice::ShowGroups(CPropertyGrid* grid) {
  for (int i = 0; i < grid->GetPropertyCount(); ++i) ShowGroup(grid, grid->GetProperty(i));
}

}  // namespace common
