// A brown-out detector with a low-voltage reset level (LVRCR) and a low-voltage indicator level
// (LVICR, interrupt on vector 23): its record "Bod use int reset indicator", the group "BOD
// control", the edits and "void BOD_init()".
#pragma once

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

struct BodLevelsBlock {
  bool bodUse = false;
  bool bodInterrupt = false;
  int bodResetLevel = 1;   // 0 not used, 1..16
  int bodDetectLevel = 0;  // 0 not used, 1..13

  void MakeSafe();
  // Levels outside the lists are made safe on reading.
  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit(CDev_Parent& dev) const;
};

}  // namespace common
