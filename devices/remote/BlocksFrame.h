// The device frame of the family's parts: the part's description and its blocks, which read and
// write their records, build their groups, take their edits, compute, show and emit. A part's
// frame fills in its clock (edit, shown values, clock_init), its port_init, its vectors and its
// pin features.
#pragma once

#include <string>

#include "devices/kit/HookedDevice.h"
#include "devices/families/RemotePartBlocks.h"

namespace cumbar {

template <class Blocks, class Part>
class BlocksFrame : public common::HookedDevice {
 public:
  explicit BlocksFrame(const Part& part) : part_(part) {}

  bool BuildPeripheralProperties(CPropertyGrid* grid) override {
    blocks.Build(*this, grid, part_);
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
  bool ReadRecords(const CDataReader* in) override {
    blocks.Read(in, part_);
    return true;
  }
  bool WriteRecords(CDataWriter* out) override {
    blocks.Write(out, part_);
    return true;
  }
  // The pin groups' items and the clock's go first; the blocks take the rest.
  void StoreEdit(const std::string&, CGridProperty* prop) override {
    if (!StoreIoPortProperty(prop) && !StoreClockEdit(prop)) blocks.StoreEdit(*this, prop, part_);
  }
  void ComputeSettings() override { blocks.Compute(GetSystemClock(), part_); }
  // The blocks find their groups themselves.
  void ShowGroups(CPropertyGrid* grid) override {
    ShowClock(grid);
    RefreshIoPortProperties(grid);
    blocks.Show(*this, grid, part_);
  }

  void AddPinExtraItems(CGridProperty* pinGroup, int pin) override { blocks.AddPinItems(*this, pinGroup, pin, part_); }

  // True when the item was the clock's; by default the clock kept in the base clock record.
  virtual bool StoreClockEdit(const CGridProperty* prop) {
    return common::remote_part::StoreBaseClockEdit(*this, prop);
  }
  virtual void ShowClock(CPropertyGrid* grid) = 0;
  virtual void EmitClockInit() = 0;
  virtual void EmitPortInit() = 0;

  const Part& part_;
};

}  // namespace cumbar
