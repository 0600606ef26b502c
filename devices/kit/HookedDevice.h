// A device whose load, save, edit and refresh each run one fixed course: the common records and
// then the part's own, safe values after reading; the edited group's store and a refresh; the
// searches and then every top-level group's shown values. The part fills in the steps that are
// its own, so its header lists its blocks instead of the same overrides again.
#pragma once

#include <string>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

class HookedDevice : public CDev_Parent {
 public:
  // `pinGroups`: the base itself stores an edit in a pin group ("#...") before the part sees it,
  // and refreshes the pin items before the groups show their values.
  explicit HookedDevice(bool pinGroups = false) : pinGroups_(pinGroups) {}

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;

 protected:
  // The part's records after the common ones, in the order its files hold them; the result of
  // the last one is the load's (or save's) result.
  virtual bool ReadRecords(const CDataReader* in) = 0;
  virtual bool WriteRecords(CDataWriter* out) = 0;
  // After reading, whether or not every record was there: the values made safe.
  virtual void AfterLoad(bool ok) { MakeSettingsSafe(); }
  virtual void MakeSettingsSafe() {}
  // An edit in `group` (the edited item's parent); a refresh follows.
  virtual void StoreEdit(const std::string& group, CGridProperty* prop) = 0;
  // Safe values and every search; needs no grid.
  virtual void ComputeSettings() {}
  // The shown values of one top-level group.
  virtual void ShowGroup(CPropertyGrid* grid, CGridProperty* group) {}
  // A family base's own edit, taken before the part's store (of a clock group it builds, say).
  virtual void StoreBaseEdit(const std::string& group, CGridProperty* prop) {}
  // Every group's shown values, after the pin items; by default each top-level group's in turn.
  // A base that shows values of its own, or a part whose blocks find their own groups, shows
  // them here.
  virtual void ShowGroups(CPropertyGrid* grid);

 private:
  bool pinGroups_;
};

}  // namespace common
