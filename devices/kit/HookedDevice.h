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

// The device interface of a part that keeps its own clock: the system clock the searches run on,
// the defaults, the "System clock" and peripheral groups and the generated code. Written where
// the part's public members go; its .cpp defines the five.
#define DECLARE_DEVICE_INTERFACE                               \
  double GetSystemClock() override;                            \
  void InitDefaults() override;                                \
  bool BuildClockProperties(CPropertyGrid* grid) override;     \
  bool BuildPeripheralProperties(CPropertyGrid* grid) override; \
  bool GenerateCode() override

// The part's own steps of the course above: its records after the common ones (read and write),
// the store of an edit, and the compute step (settings made safe, then every search). Written in
// the section those steps belong to; the part's .cpp defines the four.
#define DECLARE_HOOKED_STEPS                                               \
  bool ReadRecords(const CDataReader* in) override;                        \
  bool WriteRecords(CDataWriter* out) override;                            \
  void StoreEdit(const std::string& group, CGridProperty* prop) override; \
  void ComputeSettings() override
