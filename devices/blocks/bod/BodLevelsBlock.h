// Form: LVRCR reset level and LVICR indicator level with an interrupt; BodBlock is the BODR kind.
// A brown-out detector with a low-voltage reset level (LVRCR) and a low-voltage indicator level
// (LVICR, interrupt on vector 23 unless the part's description says otherwise): its record "Bod
// use int reset indicator", the group "BOD control", the edits and "void BOD_init()".
#pragma once

#include <span>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// What sets a detector apart: its level lists ("Not use" first), the level a reset level outside
// its list reads as, the offset from an indicator level to LVICR's level code, and the interrupt.
struct BodLevelsPart {
  std::span<const char* const> resetLevels;
  std::span<const char* const> detectLevels;
  int resetFallback;
  int detectCodeOffset;
  IrqEnable irq;
};
// The sixteen-level detector the functions without a part describe.
extern const BodLevelsPart kBodSixteenLevels;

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
  // The same on a part of its own levels.
  void MakeSafe(const BodLevelsPart& part);
  bool Read(const CDataReader* in, const BodLevelsPart& part);
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const BodLevelsPart& part) const;
  void Emit(CDev_Parent& dev, const BodLevelsPart& part) const;
};

}  // namespace common
