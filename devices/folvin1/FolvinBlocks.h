// What the Folvin parts of this folder share beyond the common blocks: the three external
// interrupt inputs and the four trigger-source timers as settings the devices derive from and the
// family's timer description.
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

}  // namespace folvin
