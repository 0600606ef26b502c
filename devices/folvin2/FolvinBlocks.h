// The names under which the devices of this folder reach the common blocks the Folvin parts
// share (the clock, the level/edge inputs, the UART, the port registers and the pin-change
// interrupt).
#pragma once

#include "devices/common/DetectionInputs.h"
#include "devices/common/PortPinChange.h"
#include "devices/common/RcClockBlock.h"
#include "devices/common/UctrlUart.h"

namespace folvin2 {

// ---- Clock: devices/common/RcClockBlock.h ---------------------------------------------------
using common::kRcFrequencies;
using common::RcClockHz;
using common::RcClockIndex;

// ---- Level/edge interrupt inputs: devices/common/DetectionInputs.h -----------------------------
using common::AddDetection;
using common::AddDetectionItems;
using common::DetectionInput;
using common::DetectionMasks;
using common::ReadDetectionInputs;
using common::StoreDetectionEdit;
using common::WriteDetectionInputs;

// ---- UART: devices/common/UctrlUart.h ----------------------------------------------------------
using Uart = common::UctrlUart;

// ---- Ports and pin-change interrupt: devices/common/PortPinChange.h --------------------------------
using common::AddPinChangeItem;
using common::EmitPortRegisters;
using common::StorePinChangeEdit;

}  // namespace folvin2
