// Form: one UART on <prefix>CR1..3 (UARTCR1, USTCR1 ...), not UCTRL; init with the SerialBlocks tail.
// The init function of a part with a single UART whose registers carry the part's own prefix
// (UARTCR1, USTCR1 ...): the heading, the pins, the activate and frame lines, then the shared
// tail of SerialBlocks (interrupt and speed, stop bit, rate, enables and access functions).
#pragma once

#include "devices/blocks/serial/SerialBlocks.h"

namespace common {

// What differs between the parts: the register prefix, the pin names, the heading's first word
// ("Sync."/"ASync." where `modeInHeading`, else "UART :"), and the blank line of UART_read.
struct SingleUartPart {
  const char* prefix;
  const char* rxPin;
  const char* txPin;
  bool modeInHeading;
  bool blankStatement;  // as for EmitUartTail
};

// "void UART_init()"; `tail` carries the data and stop bits the heading shows.
void EmitSingleUartInit(CDev_Parent& dev, const UartTail& tail, bool sync, double baud, int parity,
                        const SingleUartPart& part);

}  // namespace common
