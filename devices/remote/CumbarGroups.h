// The records and property groups that the remote-control parts of this family show the same
// way: BOD, I2C, UART and watch-dog timer, and this family's reading of the timer record and its
// edits of the timers, REMOCON and watch timer (the rest of those blocks is the shared one). Each
// block has its reader and writer, its builder, the store of an edit (true when the edit was the
// block's) and the refresh of its computed items; the device passes in its own settings.
#pragma once

#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/remote/CumbarCommon.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

class CDev_Parent;

namespace cumbar {

// The I2C interface is the shared block; these parts round no typed SCL duty (FitSclInto).
using I2cSettings = common::I2cSettings;

// ---- Records ---------------------------------------------------------------------------------
void ReadTimerRecords(const CDataReader* in, TimerSettings* timers);
void ReadUartRecord(const CDataReader* in, UartSettings& uart);
void WriteUartRecord(CDataWriter* out, const UartSettings& uart);
void ReadWdtRecord(const CDataReader* in, WdtSettings& wdt);
void WriteWdtRecord(CDataWriter* out, const WdtSettings& wdt);

// ---- Groups ----------------------------------------------------------------------------------
// Stores an edit of one of the eight UART items; the caller has matched the group.
void StoreUartItem(UartSettings& uart, const CGridProperty* prop);
// Raises a count below 1 to 1, as building the group always has.
void BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtSettings& wdt);

// ---- Edits: true when the edited item belongs to the block -----------------------------------
bool StoreI2cInterfaceEdit(I2cSettings& i2c, const CGridProperty* prop);
bool StoreUartEdit(UartSettings& uart, const CGridProperty* prop);
bool StoreWdtEdit(WdtSettings& wdt, const CGridProperty* prop);

// ---- Searches of the shared blocks -------------------------------------------------------------
void FitSclInto(double fx, I2cSettings& i2c);

// ---- Refresh of the computed items -----------------------------------------------------------
void ShowUartGroup(CPropertyGrid* grid, const UartSettings& uart);
void ShowWdtGroup(CPropertyGrid* grid, const WdtSettings& wdt);

// ---- Emitters --------------------------------------------------------------------------------

}  // namespace cumbar
