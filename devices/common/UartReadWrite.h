// The polled "UART_write" and "UART_read" functions of a UART whose status register shows the
// transmit buffer empty in bit 7 and a received byte in bit 5.
#pragma once

namespace common {

// `channel` numbers the functions ("UART0_write"); below 0 they have no number. `data` and
// `status` name the registers ("UDATA", "USTAT").
void EmitUartReadWrite(int channel, const char* data, const char* status);

}  // namespace common
