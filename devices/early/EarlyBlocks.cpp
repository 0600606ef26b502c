/*
 * Packs USART options into control bytes and emits the I2C register lines, with all values passed
 * in and no state kept. The USART functions just return bits, which the caller writes to its own
 * registers.
 */
#include "devices/early/EarlyBlocks.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

// Parity other than 1 or 2 and data bits outside 6 to 9 add no bits. Asynchronous, parity 2, 8
// data bits gives 0x30 | 0x06 = 0x36.
int UartModeByte(bool sync, int parity, int dataBits) {
  int v = sync ? 0x40 : 0x00;
  if (parity == 1) v |= 0x20;
  else if (parity == 2) v |= 0x30;
  switch (dataBits) {
    case 6: v |= 0x02; break;
    case 7: v |= 0x04; break;
    case 8: v |= 0x06; break;
    case 9: v |= 0x0E; break;
    default: break;
  }
  return v;
}

// Both interrupts with double speed give 0x8C | 0x40 | 0x20 | 0x01 = 0xED.
int UartControlByte(bool rxInterrupt, bool txInterrupt, int doubleSpeed) {
  int v = (rxInterrupt || txInterrupt) ? 0x8C : 0x0C;
  if (txInterrupt) v |= 0x40;
  if (rxInterrupt) v |= 0x20;
  if (doubleSpeed != 0) v |= 0x01;
  return v;
}

int UartStopByte(int stopBits) { return stopBits == 2 ? 0x04 : 0x00; }

void EmitI2cRegisters(const I2cLines& v) {
  const FuncHeader h("void I2C_init()");
  if (v.master) {
    AddCodeLine(Fmt("Master : Frequency(Hz) = %lf", v.sclHz), h, nullptr);
    AddCodeLine(Fmt("High duty = %lf(%%)", v.highDuty), h, nullptr);
    AddCodeLine("low count", h, Fmt("I2CSCLLR = 0x%02X;", v.lowCount & 0xFF));
    AddCodeLine("high count", h, Fmt("I2CSCLHR = 0x%02X;", v.highCount & 0xFF));
  } else {
    AddCodeLine("Slave", h, nullptr);
    AddCodeLine("I2C address 0", h, Fmt("I2CSAR = 0x%02X;", v.address0 & 0xFF));
    AddCodeLine("I2C address 1", h, Fmt("I2CSAR1 = 0x%02X;", v.address1 & 0xFF));
  }
  // A master with interrupt gets 0x58 | 0x04 = 0x5C.
  AddCodeLine("setting", h, Fmt("I2CMR = 0x%02X;", (v.interrupt ? 0x58 : 0x48) | (v.master ? 0x04 : 0)));
}

}  // namespace early
