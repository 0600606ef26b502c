/*
 * Fixes the order of steps for loading, saving, editing and refreshing, and calls the part's
 * virtual methods for the contents.
 */
#include "devices/common/GroupedPart.h"

#include "framework/Refresh.h"
#include "platform/PropertyGrid.h"

bool CDev_GroupedPart::LoadProject() {
  return LoadWith([this](const CDataReader* in) { return ReadRecords(in); });
}

bool CDev_GroupedPart::SaveProject() {
  return SaveWith([this](CDataWriter* out) { return WriteRecords(out); });
}

bool CDev_GroupedPart::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  StoreEdit(prop);
  RefreshAll();
  return true;
}

bool CDev_GroupedPart::UpdatePropertyValues(CPropertyGrid* grid) {
  // Runs before the grid is checked, so the settings are computed even when there is nothing to
  // show.
  Compute();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* group = grid->GetProperty(i);
    ShowGroup(grid, group, group->GetName());
  }
  return true;
}
