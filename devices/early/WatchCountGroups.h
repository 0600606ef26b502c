// The watch-dog timer counted in WDTR of the early-series parts (Quist01, Vaskel01, Quist02,
// Rusko01, Selmo01): its record ("WDT"), group ("Watch-dog timer"), edits and shown count. The
// device keeps the settings and passes them in; the init function is EmitWdtInit.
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

}  // namespace early
