// Form: SPIxCR/SPIxSR control and status lines with the SS-pin enable; lines only, no pin enables.
// The control and status lines of a plain SPI block (SPIxCR / SPIxSR), as parts of several
// families write them: the control value from bit order, clock edge and, in master mode, the
// clock code of fx/2 .. fx/128; the SS-pin enable; the commented pin exchange; the interrupt.
#pragma once

#include "framework/DeviceKit.h"

namespace common {

// Control value: 0x80 (MSB first) or 0xC0 (LSB first), the edge option in bits 4..3, and in
// master mode 0x20 with the clock code of `speedIndex` 0..6 (fx/2 .. fx/128: 4, 0, 5, 1, 6, 2, 3;
// any other index 0).
int SpiControlValue(bool master, bool msbFirst, int edge, int speedIndex);

struct SpiLineTexts {
  const char* control;           // "SPICR", "SPI2CR"
  const char* status;            // "SPISR", "SPI2SR"
  const char* exchangeComment;   // comment of the commented-out pin exchange line
  const char* interruptComment;  // comment of the interrupt enable line
};

// Writes "<control> = 0x..;", "<status> = 0x..;" (0x04 with the SS pin), "//<status> |= 0x08;"
// and, with `interrupt`, the enable line and its routine into `header`'s function.
void EmitSpiControlLines(CDev_Parent& dev, FuncHeader header, const SpiLineTexts& texts, int control, bool ssPin,
                         bool interrupt, IrqEnable irq);

}  // namespace common
