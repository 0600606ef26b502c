// Form: LVRCR/LVICR levels with the LVREN mode, no use or interrupt items; BodLevelsBlock adds both.
// The brown-out detector of the parts whose record is "Bod mode reset indicator": the group
// "BOD control" ("L.V. mode", "L.V. reset", "L.V. indicator"), its edits and "void BOD_init()",
// written only when a setting differs from the reset state.
#pragma once

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// Brown-out detector: "Bod %d %d %d".
struct BrownOutBlock {
  bool bodLvrenMode = false;
  int bodResetLevel = 1;
  int bodIndicatorLevel = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void Emit() const;
};

}  // namespace common
