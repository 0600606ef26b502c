// The device frame of the family's parts: the part's description and its blocks, which read and
// write their records, build their groups, take their edits, compute, show and emit. A part's
// frame fills in its clock (edit, shown values, clock_init), its port_init, its vectors and its
// pin features.
#pragma once

#include "framework/Device.h"
#include "framework/Refresh.h"

namespace cumbar {

template <class Blocks, class Part>
class BlocksFrame : public CDev_Parent {
 public:
  explicit BlocksFrame(const Part& part) : part_(part) {}

  bool LoadProject() override {
    return LoadWith([this](const CDataReader* in) {
      blocks.Read(in, part_);
      return true;
    });
  }

  bool SaveProject() override {
    return SaveWith([this](CDataWriter* out) {
      blocks.Write(out, part_);
      return true;
    });
  }

  bool BuildPeripheralProperties(CPropertyGrid* grid) override {
    blocks.Build(*this, grid, part_);
    return true;
  }

  // The pin groups' items and the clock's go first; the blocks take the rest.
  bool OnPropertyChanged(CGridProperty* prop) override {
    if (!prop || !prop->GetParent()) return true;
    if (!StoreIoPortProperty(prop) && !StoreClockEdit(prop)) blocks.StoreEdit(*this, prop, part_);
    RefreshAll();
    return true;
  }

  bool UpdatePropertyValues(CPropertyGrid* grid) override {
    blocks.Compute(GetSystemClock(), part_);
    if (!grid) return true;
    ShowClock(grid);
    RefreshIoPortProperties(grid);
    blocks.Show(*this, grid, part_);
    return true;
  }

  bool GenerateCode() override {
    EmitPortInit();
    EmitClockInit();
    blocks.EmitPeripherals(*this, part_);
    return true;
  }

  // ---- Settings ----
  Blocks blocks;

 protected:
  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override { blocks.AddPinItems(*this, pinGroup, pin, part_); }

  // True when the item was the clock's.
  virtual bool StoreClockEdit(const CGridProperty* prop) = 0;
  virtual void ShowClock(CPropertyGrid* grid) = 0;
  virtual void EmitClockInit() = 0;
  virtual void EmitPortInit() = 0;

  const Part& part_;
};

}  // namespace cumbar
