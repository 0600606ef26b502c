/*
 * Computes an SPI control byte and writes it, already computed, with the status, exchange and
 * interrupt lines into a generated init function.
 */
#include "devices/blocks/spi/SpiBlocks.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

int SpiControlValue(bool master, bool msbFirst, int edge, int speedIndex) {
  static const int kClockCodes[] = {4, 0, 5, 1, 6, 2, 3};
  int v = (msbFirst ? 0x80 : 0xC0) | ((edge & 3) << 3);
  // A master with MSB first, edge 1 and index 0 gives 0x80 | 0x08 | 0x20 | 4 = 0xAC; a slave
  // leaves the 0x20 flag and the speed bits zero.
  if (master) v |= 0x20 | (speedIndex >= 0 && speedIndex < 7 ? kClockCodes[speedIndex] : 0);
  return v;
}

void EmitSpiControlLines(CDev_Parent& dev, FuncHeader header, const SpiLineTexts& texts, int control, bool ssPin,
                         bool interrupt, IrqEnable irq) {
  AddCodeLine("setting", header, Fmt("%s = 0x%02X;", texts.control, control & 0xFF));
  AddCodeLine("pin enable", header, Fmt("%s = 0x%02X;", texts.status, ssPin ? 0x04 : 0x00));
  AddCodeLine(texts.exchangeComment, header, Fmt("//%s |= 0x08;", texts.status));
  if (interrupt) {
    AddCodeLine(texts.interruptComment, header, Fmt("%s |= 0x%02X;", irq.reg, irq.bit));
    dev.EmitInterruptRoutine(irq.vector);
  }
}

}  // namespace common
