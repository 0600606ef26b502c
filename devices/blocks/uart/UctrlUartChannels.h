// Form: UCTRLn1..3 and UBAUDn numbered channels in one init with one shared interrupt-enable line.
// "void UART_init()" of the parts whose UARTs are numbered channels on UCTRLn1..3 and UBAUDn,
// with UART_write(ch, dat) and UART_read(ch) on USTATn and UDATAn: one paragraph per used
// channel (EmitUctrlChannelLines, as on every UCTRL part), then one line that enables every
// chosen channel interrupt.
#pragma once

#include <span>

#include "devices/blocks/serial/SerialBlocks.h"

class CDev_Parent;

namespace common {

// The interrupt enable bits (in the part's one enable register) and vectors of one channel.
struct UctrlChannelIrqs {
  int rxBit;
  int txBit;
  int rxVector;
  int txVector;
};

struct UctrlChannelsPart {
  const char* enableRegister;
  const char* enableComment;  // of the line that enables the channel interrupts
  std::span<const UctrlChannelIrqs> irqs;  // one per channel
  // UART_read's `dat` starts at 0, so that a channel number without a UART reads 0.
  bool readStartsAtZero;
};

void EmitUctrlUartChannels(CDev_Parent& dev, std::span<const UartChannel> channels, const UctrlChannelsPart& part);

}  // namespace common
