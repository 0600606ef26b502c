// The watch-dog timer counted in WDTR and the watch timer of the early-series parts (Quist01,
// Vaskel01, Quist02; the watch-dog also Rusko01 and Selmo01): their records ("WDT", "WT"),
// groups ("Watch-dog timer", "Watch timer"), edits and shown counts. The device keeps the
// settings and passes them in; the init functions are EmitWdtInit and EmitWtInit.
#pragma once

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace early {

// A count is cut to its register (8 bits WDTR, 7 bits WTR), and 0, which is no period, is 1.
void ReadWdtCountRecord(const CDataReader* in, bool& use, bool& reset, int& count);
void WriteWdtCountRecord(CDataWriter* out, bool use, bool reset, int count);
// A count below 1 (a project made before the count was read) is raised to 1 first.
void BuildWdtCountGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool reset, int& count);
// An item of "Watch-dog timer"; false when the item is not one of them.
bool StoreWdtCountEdit(const CGridProperty* prop, bool& use, bool& reset, int& count);
void ShowWdtCountGroup(CGridProperty* group, int count);

struct WatchTimerRefs {
  bool& use;
  bool& interrupt;
  int& period;
  int& clockSource;
  int& count;
};
void ReadWatchTimerRecord(const CDataReader* in, const WatchTimerRefs& wt);
void WriteWatchTimerRecord(CDataWriter* out, bool use, bool interrupt, int period, int clockSource, int count);
void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const WatchTimerRefs& wt);
bool StoreWatchTimerEdit(const CGridProperty* prop, const WatchTimerRefs& wt);
void ShowWatchTimerGroup(CGridProperty* group, int count);

}  // namespace early
