// What the Folvin07 and Folvin09 parts (and Grenal01) have in common: the port registers and the
// pin-change interrupt, and the names of the common blocks they share. Each device owns the settings as members and
// passes in what differs between the two parts (option lists, enable registers, vectors).
#pragma once

#include <span>
#include <string_view>

#include "devices/common/DetectionInputs.h"
#include "devices/common/RcClockBlock.h"
#include "devices/common/UctrlUart.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace folvin2 {

// ---- Clock: devices/common/RcClockBlock.h ---------------------------------------------------
using common::kRcFrequencies;
using common::RcClockHz;
using common::RcClockIndex;

// ---- Level/edge interrupt inputs (external interrupts, comparators) ---------------------------
// The block lives in devices/common/DetectionInputs.h.
using common::AddDetection;
using common::AddDetectionItems;
using common::DetectionInput;
using common::DetectionMasks;
using common::ReadDetectionInputs;
using common::StoreDetectionEdit;
using common::WriteDetectionInputs;

// ---- UART: devices/common/UctrlUart.h ----------------------------------------------------------
using Uart = common::UctrlUart;

// ---- Ports and pin-change interrupt ------------------------------------------------------------
// The five register rows of each listed port ("P%XIO" .. "P%X   "), each port followed by an
// empty line, into "void port_init()".
void EmitPortRegisters(const CDev_Parent& dev, std::span<const int> ports);
// The "Pin change INT." item of a pin of `port`, showing bit n of `mask` for pin P<port>n.
void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int mask);
// Stores an edit of "Pin change INT." into `mask`; true when the item was one.
bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask);
// The pin-change rows at the end of "void port_init()" when any pin is enabled.
void EmitPinChange(CDev_Parent& dev, int mask, IrqEnable irq);

}  // namespace folvin2
