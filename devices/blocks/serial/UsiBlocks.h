// Form: two USI units (one of I2C/SPI/UART each) beside plain UARTs: one-function rule, WTCR watch.
// Blocks of the parts whose two USI units each serve one of I2C, SPI and UART at a time, beside
// further plain UART blocks, and their watch timer.
#pragma once

#include <span>

#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/DeviceKit.h"

namespace common {

// "Use" chosen for `function` (0 I2C, 1 SPI, 2 UART) of USI n: the other two functions of that
// unit are switched off, with "I2C%d is disabled" / "SPI%d is disabled" / "UART%d is disabled"
// (I2C checks UART then SPI, SPI checks I2C then UART, UART checks I2C then SPI).
void UseUsiFunction(bool& i2cUse, bool& spiUse, bool& uartUse, int function, int n);

// The lines of UART channel n in "void UART_init()", from its comment to its baud rate; channels
// 0 and 1 sit on a USI ("USI" registers, synchronous mode), the others are "UART" blocks.
void EmitUsiUartChannelLines(CDev_Parent& dev, FuncHeader h, int n, const common::UartChannel& u);
// UART_write and UART_read with one branch per used channel.
void EmitUartAccessFunctions(std::span<const common::UartChannel> uarts);

// "void WT_init()": WTCR with the interrupt flag, the period and the clock, then WTDR twice.
void EmitWatchTimerInit(CDev_Parent& dev, bool interrupt, int period, int clock, int count, IrqEnable irq);
// The same function from a WTCR value the part composes itself.
void EmitWatchTimerLines(CDev_Parent& dev, int wtcr, bool interrupt, int count, IrqEnable irq);

}  // namespace common
