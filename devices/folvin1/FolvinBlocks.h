// What the Folvin parts of this folder share beyond the common blocks: the three external
// interrupt inputs and the four trigger-source timers as settings the devices derive from, the
// family's timer description, and the pin-change interrupt of one port (its record, the item of
// each of its pins, the edit and the refresh).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "devices/common/DetectionInputs.h"
#include "devices/common/SerialBlocks.h"
#include "devices/common/TriggerSourceTimers.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace folvin {

// ---- Settings ---------------------------------------------------------------------------

struct ExtIntSettings {
  common::DetectionInput extInts[3];  // the block's records, group and emitter: DetectionInputs.h
};

struct TimerSettings {
  common::TriggerSourceTimer timers[4];  // the block: devices/common/TriggerSourceTimers.h
};

// The family's timer inputs: "Clock", "EC0", "EC1" count, "INT0".."INT2" capture as well.
extern const common::TriggerSourceTimerPart kTimerPart;

// ---- Pin-change interrupt ---------------------------------------------------------------------

// "PCI %d", cut to eight bits.
void ReadPciRecord(int& pciMask, const CDataReader* in);
void WritePciRecord(int pciMask, CDataWriter* out);

// The "Pin change INT." item of a pin of the port whose bits `pciMask` enables.
void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int pciMask);
// True when `prop` was that item (then bit (port bit AND 7) of `pciMask` follows it).
bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& pciMask);
void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int pciMask);

}  // namespace folvin
