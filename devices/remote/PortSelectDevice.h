// The device frame of the family's port-selection parts (Cumbar02, Cumbar03, Cumbar05): the
// shared blocks with the part's description, the records, the grid, the edits, the vectors and
// the code, around a clock each part fills in. Most of these parts run on the external clock
// divided by 1, 2, 4 or 8 (DividedClockDevice); a part with another clock overrides the hooks.
#pragma once

#include "devices/remote/CumbarPortSelect.h"
#include "framework/Device.h"

namespace cumbar {

class PortSelectDevice : public CDev_Parent {
 public:
  explicit PortSelectDevice(const PortSelectPart& part) : part_(part) {}

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  bool GenerateCode() override;
  void InitDefaults() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  PortSelectBlocks blocks;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  // The part's clock: its edit (true when the item was the clock's), its shown values and its
  // clock_init.
  virtual bool StoreClockEdit(const CGridProperty* prop) = 0;
  virtual void ShowClock(CPropertyGrid* grid) = 0;
  virtual void EmitClockInit() = 0;

  const PortSelectPart& part_;
};

// A port-selection part on the external clock divided by 1, 2, 4 or 8.
class DividedClockDevice : public PortSelectDevice {
 public:
  DividedClockDevice(const PortSelectPart& part, double maxExtMHz, const char* extHelp)
      : PortSelectDevice(part), maxExtMHz_(maxExtMHz), extHelp_(extHelp) {}

  void InitDefaults() override;
  bool ReadClock(const CDataReader* in) override;
  bool WriteClock(CDataWriter* out) override;
  double GetSystemClock() override;
  bool BuildClockProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  DividedClock clock;

 protected:
  bool StoreClockEdit(const CGridProperty* prop) override;
  void ShowClock(CPropertyGrid* grid) override;
  void EmitClockInit() override;

 private:
  double maxExtMHz_;
  const char* extHelp_;
};

}  // namespace cumbar
