// The device frame of the family's parts whose every operation is one shared body's: the body's
// settings and the part's traits. The records, the clock, the peripheral groups, the edits, the
// refresh, the vectors and the code are the body's functions, declared beside its settings type;
// the part fills in its traits.
#pragma once

#include <string>

#include "devices/kit/HookedDevice.h"

namespace kestan {

template <class Settings, class Traits>
class BodyFrame : public common::HookedDevice {
 public:
  explicit BodyFrame(const Traits& traits) : traits_(traits) {}

  void InitDefaults() override { ResetSettings(*this, settings, traits_); }
  void InitVectorTable() override { InitVectors(*this, traits_); }
  double GetSystemClock() override { return SystemClock(*this, settings); }
  bool PinHasFeature(int pin, int feature) override { return HasPinFeature(*this, pin, feature, traits_); }

  bool ReadClock(const CDataReader* in) override { return ReadClockRecord(*this, settings, in); }
  bool WriteClock(CDataWriter* out) override { return WriteClockRecord(*this, settings, out); }

  bool BuildClockProperties(CPropertyGrid* grid) override {
    if (!grid) return false;
    BuildClockGroup(*this, settings, grid);
    return true;
  }

  bool BuildPeripheralProperties(CPropertyGrid* grid) override {
    if (!grid) return false;
    BuildPeripheralGroups(*this, settings, grid, traits_);
    return true;
  }

  bool GenerateCode() override {
    Generate(*this, settings, traits_);
    return true;
  }

  Settings settings;

 protected:
  bool ReadRecords(const CDataReader* in) override {
    BeforeRead();
    return ReadBodyRecords(settings, in, traits_);
  }
  bool WriteRecords(CDataWriter* out) override { return WriteBodyRecords(settings, out, traits_); }
  void StoreEdit(const std::string&, CGridProperty* prop) override { StoreItem(*this, settings, prop, traits_); }
  void ComputeSettings() override { Compute(*this, settings, traits_); }
  // The body finds its groups itself.
  void ShowGroups(CPropertyGrid* grid) override { Show(*this, settings, grid, traits_); }

  // Before the body's records are read: what the part's own records need made safe.
  virtual void BeforeRead() {}

  const Traits& traits_;
};

}  // namespace kestan
