// Blocks that the Tavel15 and Tavel17 parts write alike: the I2C interface with its own
// registers (I2CSCLR/I2CSCHR, I2CSAR0/1, I2CCR) and the single UART whose registers carry a part's
// own prefix. Every value comes in as an argument.
#pragma once

#include <string>
#include <string_view>

#include "devices/blocks/i2c/I2cBlock.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {
struct SingleUartPart;
struct UartChannel;
}  // namespace common

namespace tavel3 {

// ---- I2C on common::I2cSettings (its group is common::BuildI2cGroup) ----------------------
// "I2C use interrupt master address0 address1 highDuty sclFrequency", the last such line;
// `conditions` (the start/stop bits) follows on the parts that have them.
void ReadI2c(const CDataReader* in, common::I2cSettings& s, int* conditions = nullptr);
void WriteI2c(CDataWriter* out, const common::I2cSettings& s, const int* conditions = nullptr);
// An edit in that group; false when `group` is another. A part's own items it leaves alone.
bool StoreI2cEdit(common::I2cSettings& s, const std::string& group, const CGridProperty* prop);
// Shows the slave or master items (common::ShowI2cGroup, the use choice as drawn); the master's
// run up to `lastMasterItem`.
void ShowI2c(CPropertyGrid* grid, const common::I2cSettings& s, int lastMasterItem);

// The SCL search: fx / (4(j+1)), j 0..510, split into high and low counts by the high duty.
// Writes the achieved frequency and duty back.
void FitSclInto(common::I2cSettings& s, double fx);

// "void I2C_init()". `masterBits` are ORed into I2CCR in master mode only (the parts differ
// there); the SDA/SCL pair check warns unless exactly one of the two pin pairs is selected.
void EmitI2cInitOnI2ccr(CDev_Parent& dev, const common::I2cSettings& s, int masterBits, IrqEnable irq);

// ---- UART -------------------------------------------------------------------------------
// "void UART_init()" with UART_write/UART_read when the UART is used; its rate search is
// common::FitUartChannel.
void EmitUart(CDev_Parent& dev, const common::UartChannel& u, const common::SingleUartPart& part);

}  // namespace tavel3
