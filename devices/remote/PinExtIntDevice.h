// The device frame of the family's parts with movable external interrupts (Cumbar01, Cumbar04):
// the shared blocks with the part's description, the records, the grid, the edits, the vectors
// and the code, around the clock and the port lines each part fills in.
#pragma once

#include "devices/remote/CumbarBlocks.h"
#include "framework/Device.h"

namespace cumbar {

class PinExtIntDevice : public CDev_Parent {
 public:
  explicit PinExtIntDevice(const PinExtIntPart& part) : part_(part) {}

  bool LoadProject() override;
  bool SaveProject() override;
  bool OnPropertyChanged(CGridProperty* prop) override;
  bool UpdatePropertyValues(CPropertyGrid* grid) override;
  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool GenerateCode() override;
  bool BuildPeripheralProperties(CPropertyGrid* grid) override;

  // ---- Settings ----
  PinExtIntBlocks blocks;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override;

  // The part's clock: an item of its "System clock" group, its shown values (the external
  // frequency at item 1, shown only on the external clock, and the system clock at item 3)
  // and its clock_init; then its port_init.
  virtual void StoreClockEdit(const CGridProperty* prop) = 0;
  virtual bool ExternalClock() const = 0;
  virtual double ExternalHz() const = 0;
  virtual void EmitClockInit() = 0;
  virtual void EmitPortInit() = 0;

  const PinExtIntPart& part_;
};

}  // namespace cumbar
