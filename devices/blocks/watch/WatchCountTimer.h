// The watch timer counted in a 7-bit WTR: its record ("WT"), group ("Watch timer"), edits, shown
// count and WT_init() on WTMR. A device owns one and passes in its interrupt enable; the group and
// its edits are WatchBlocks' with this timer's four periods.
#pragma once

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct WatchCountTimer {
  bool use = false;
  bool interrupt = false;
  int period = 0;
  int clockSource = 0;
  int count = 0;  // WTR, 7 bits

  // The count is cut to its 7 bits, and 0, which is no period, is 1.
  void Read(const CDataReader* in);
  void Write(CDataWriter* out) const;
  // A count below 1 (a project made before the count was read) is raised to 1 first.
  void Build(CDev_Parent& dev, CPropertyGrid* grid);
  // An item of "Watch timer"; false when the item is not one of them.
  bool Store(const CGridProperty* prop);
  void Show(CGridProperty* group) const;
  // "void WT_init()" on WTMR and WTR when used.
  void Emit(CDev_Parent& dev, IrqEnable irq) const;
};

}  // namespace common
