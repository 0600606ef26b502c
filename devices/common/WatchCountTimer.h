// The watch timer counted in a 7-bit WTR: its record ("WT"), group ("Watch timer"), edits, shown
// count and WT_init() on WTMR. The device keeps the settings and passes them in; the group and its
// edits are WatchBlocks' with this timer's four periods.
#pragma once

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct WatchTimerRefs {
  bool& use;
  bool& interrupt;
  int& period;
  int& clockSource;
  int& count;
};
// The count is cut to its 7 bits, and 0, which is no period, is 1.
void ReadWatchTimerRecord(const CDataReader* in, const WatchTimerRefs& wt);
void WriteWatchTimerRecord(CDataWriter* out, bool use, bool interrupt, int period, int clockSource, int count);
// A count below 1 (a project made before the count was read) is raised to 1 first.
void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const WatchTimerRefs& wt);
// An item of "Watch timer"; false when the item is not one of them.
bool StoreWatchTimerEdit(const CGridProperty* prop, const WatchTimerRefs& wt);
void ShowWatchTimerGroup(CGridProperty* group, int count);
// "void WT_init()" on WTMR and WTR.
void EmitWtInit(CDev_Parent& dev, int period, int clockSource, int count, bool interrupt, IrqEnable irq);

}  // namespace common
