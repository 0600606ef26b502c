// Form: BODR, with a low-voltage reset that may be switched off; BodLevelsBlock is the LVRCR/LVICR kind.
// The brown-out detector of the Folvin-style parts, with the low-voltage reset on parts that
// let it be switched off: its record ("Bod"), the group "BOD control", the edits and the
// "void BOD_init()" emitter. A device owns the settings and passes in its part's description.
#pragma once

#include <span>

#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct BodSettings {
  bool lvrDisable = false;
  bool bodEnable = false;
  bool bodInterrupt = false;  // action: false reset, true interrupt
  bool bodInStop = false;
  int bodLevel = 0;
};

struct BodPart {
  bool hasLvr;  // the "LVR" item and the record's first value
  std::span<const char* const> levels;
  const char* levelHelp;
  int resetValue;  // the BODR value after reset, which needs no code
};

// "Bod [lvr] use action stop level"; a level outside the list reads as 0.
void ReadBodRecord(BodSettings& s, const CDataReader* in, const BodPart& part);
void WriteBodRecord(const BodSettings& s, CDataWriter* out, const BodPart& part);
void BuildBodGroup(CDev_Parent& dev, CPropertyGrid* grid, const BodSettings& s, const BodPart& part);
void StoreBodEdit(BodSettings& s, const CGridProperty* prop);
// The items after "BOD" are enabled with it.
void ShowBodGroup(CGridProperty* group, const BodSettings& s, const BodPart& part);
int BodRegister(const BodSettings& s);
void EmitBodInit(CDev_Parent& dev, const BodSettings& s, const BodPart& part, IrqEnable irq);

}  // namespace common
