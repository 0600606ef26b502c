// Form: the "EXTINT" table behind the EINTn and KEYn groups, KPOL1/0 key init; EipolExtInts emits EINTs.
// The external- and key-interrupt table as a member block: its record lines, the "Ext.
// interrupt" and "KEY interrupt" groups, their edits and "void KeyINT_init()".
#pragma once

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// The external- and key-interrupt table shared by the "Ext. interrupt" (EINTn) and the
// "KEY interrupt" (KEYn) groups: one "EXTINT%d %d %d %d" line per entry.
struct ExtIntBlock {
  static constexpr int kMaxEntries = 16;
  struct Entry {
    bool use = false;
    bool interrupt = false;
    int detection = 0;  // 0 rising, 1 falling, 2 both edges
  };
  int entryCount = 13;
  Entry extInt[kMaxEntries];

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void BuildExt(CDev_Parent& dev, CPropertyGrid* grid) const;
  void BuildKey(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  bool AnyUsed(int first, int last) const;
  void EmitKey(CDev_Parent& dev, int vector) const;
};

}  // namespace common
