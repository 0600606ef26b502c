// The device frame of the family's port-selection parts (Cumbar02, Cumbar03, Cumbar05): the
// shared blocks with the part's description, the records, the grid, the edits, the vectors and
// the code, around a clock each part fills in. Most of these parts run on the external clock
// divided by 1, 2, 4 or 8 (DividedClockDevice); a part with another clock overrides the hooks.
#pragma once

#include "devices/remote/BlocksFrame.h"
#include "devices/remote/CumbarPortSelect.h"

namespace cumbar {

class PortSelectDevice : public BlocksFrame<PortSelectBlocks, PortSelectPart> {
 public:
  using BlocksFrame::BlocksFrame;

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;
  bool EmitInterruptRoutine(int vector) override;
  void InitDefaults() override;

 protected:
  void EmitPortInit() override;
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
