/*
 * Packs the SPI options into one byte: LSB first, edge 2, master, speed index 3 gives 0xF1.
 */
#include "devices/blocks/spi/SpiControl.h"

namespace common {

int SpiControlValue(bool msbFirst, int edge, bool master, int speedIndex) {
  static const int kSpeedCode[] = {4, 0, 5, 1, 6, 2, 3};
  int v = msbFirst ? 0x80 : 0xC0;
  v |= (edge & 3) << 3;
  if (master) v |= 0x20 | ((speedIndex >= 0 && speedIndex < 7) ? kSpeedCode[speedIndex] : 0);
  return v;
}

}  // namespace common
