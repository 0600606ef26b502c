// Form: polled UART_write/UART_read on a status register with TX empty in bit 7, RX in bit 5.
// The polled "UART_write" and "UART_read" functions of a UART whose status register shows the
// transmit buffer empty in bit 7 and a received byte in bit 5.
#pragma once

namespace common {

// `channel` numbers the functions ("UART0_write"); below 0 they have no number. `data` and
// `status` name the registers ("UDATA", "USTAT").
void EmitUartReadWrite(int channel, const char* data, const char* status);
// The same functions with UART_write's body written before UART_read's, which puts UART_write
// first in the generated file.
void EmitUartWriteFirst(int channel, const char* data, const char* status);
// The functions under the given headers, declared as "write `name`" and "read `name`"; with
// `writeFirst` UART_write's body is written first, which puts it first in the generated file.
void EmitUartAccess(const char* writeHeader, const char* readHeader, const char* name, const char* data,
                    const char* status, bool writeFirst);

}  // namespace common
