// The device frame of the family's parts with movable external interrupts (Cumbar01, Cumbar04):
// the shared blocks with the part's description, around the clock and the port lines each part
// fills in.
#pragma once

#include "devices/remote/BlocksFrame.h"
#include "devices/remote/CumbarBlocks.h"

namespace cumbar {

class PinExtIntDevice : public BlocksFrame<PinExtIntBlocks, PinExtIntPart> {
 public:
  using BlocksFrame::BlocksFrame;

  bool PinHasFeature(int pin, int feature) override;
  void InitVectorTable() override;

 protected:
  // The "System clock" group shows the external frequency at item 1, only on the external
  // clock, and the system clock at item 3.
  void ShowClock(CPropertyGrid* grid) override;
  virtual bool ExternalClock() const = 0;
  virtual double ExternalHz() const = 0;
};

}  // namespace cumbar
