// The device frame of the family's parts whose every operation is one shared body's: the body's
// settings and the part's traits. The records, the peripheral groups, the edits, the refresh and
// the code are the body's functions, declared beside its settings type; the part fills in its
// clock, vectors, pin features and defaults.
#pragma once

#include "framework/Device.h"
#include "framework/Refresh.h"

namespace kestan {

template <class Settings, class Traits>
class BodyFrame : public CDev_Parent {
 public:
  explicit BodyFrame(const Traits& traits) : traits_(traits) {}

  bool LoadProject() override {
    return LoadWith([this](const CDataReader* in) {
      BeforeRead();
      return ReadRecords(settings, in, traits_);
    });
  }

  bool SaveProject() override {
    return SaveWith([this](CDataWriter* out) { return WriteRecords(settings, out, traits_); });
  }

  bool BuildPeripheralProperties(CPropertyGrid* grid) override {
    if (!grid) return false;
    BuildPeripheralGroups(*this, settings, grid, traits_);
    return true;
  }

  bool OnPropertyChanged(CGridProperty* prop) override {
    StoreItem(*this, settings, prop, traits_);
    RefreshAll();
    return true;
  }

  bool UpdatePropertyValues(CPropertyGrid* grid) override {
    Compute(*this, settings, traits_);
    Show(*this, settings, grid, traits_);
    return true;
  }

  bool GenerateCode() override {
    Generate(*this, settings, traits_);
    return true;
  }

  Settings settings;

 protected:
  // Before the body's records are read: what the part's own records need made safe.
  virtual void BeforeRead() {}

  const Traits& traits_;
};

}  // namespace kestan
