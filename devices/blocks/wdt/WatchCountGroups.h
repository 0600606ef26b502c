// Form: WDTR/WDTMR, 8-bit count, no clock choice; WdtcrWdt's record, group and edits, emitted as BitWdt's.
// The watch-dog timer counted in WDTR of the early-series parts (Quist01, Vaskel01, Quist02,
// Rusko01, Selmo01): its record ("WDT"), group ("Watch-dog timer"), edits, shown count and
// "void WDT_init()". A device owns one and passes in its interrupt enable. The record, group and
// edits are WdtBlock's (with a count of 0 read as 1); what differs is the init on WDTR/WDTMR
// without the Trigger item of BitWdt, and that it takes its group's edits itself.
#pragma once

#include "framework/DeviceKit.h"

namespace early {

struct WdtCount {
  bool use = false;
  bool reset = false;  // false interrupt, true reset
  int count = 0;       // WDTR, 8 bits

  // The count is cut to its 8 bits, and 0, which is no period, is 1.
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  // A count below 1 (a project made before the count was read) is raised to 1 first.
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  // An item of "Watch-dog timer"; false when the item is not one of them.
  bool Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  // "void WDT_init()" with WDT_clear when used (EmitWdtInit).
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
};

}  // namespace early
