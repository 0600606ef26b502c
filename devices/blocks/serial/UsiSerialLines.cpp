/*
 * Turns plain serial settings into register assignment lines of the generated init function. Each
 * function composes its bytes from flags and hands them to AddCodeLine in the order they should
 * appear. Callers supply register names, counts and vectors, and no state is kept between calls.
 */
#include "devices/blocks/serial/UsiSerialLines.h"

#include "devices/blocks/serial/SerialBlocks.h"
#include "platform/Text.h"

namespace common {

void EmitUartControlLines(const FuncHeader& h, const char* cr, const std::string& active, const char* baud,
                          const UartFrameValues& u) {
  // Rx alone gives 0xAC, Tx alone 0xCC and both 0xEC; double speed adds 1. The value is ORed in
  // below, so the 0x02 written by the activating line stays set.
  int control2 = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
  if (u.txInterrupt) control2 |= 0x40;
  if (u.rxInterrupt) control2 |= 0x20;
  if (u.doubleSpeed != 0) control2 |= 0x01;
  AddCodeLine(active, h, Fmt("%s2 = 0x02;", cr));
  AddCodeLine(u.frameComment, h,
              Fmt("%s1 = 0x%02X;", cr, (u.sync ? 0x40 : 0x00) | UartFrameBits(u.parity, u.dataBits)));
  AddCodeLine("interrupt, speed", h, Fmt("%s2 |= 0x%02X;", cr, control2));
  AddCodeLine("stop bit", h, Fmt("%s3 = 0x%02X;", cr, u.stopBits == 2 ? 0x04 : 0x00));
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//%s3 |= 0x02;", cr));
    AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//%s3 |= 0x01;", cr));
  }
  AddCodeLine("baud rate", h, Fmt("%s = 0x%02X;", baud, u.baudCount & 0xFF));
}

void EmitUsiSpiLines(const FuncHeader& h, int n, int interruptSource, bool msbFirst, int edge, bool master, bool ssPin,
                     int baudCount) {
  int control2 = (interruptSource & 1) ? 0xAC : 0x0C;
  // Source 2 gives 0xCC and source 3 gives 0xEC, the same bits as in the UART lines.
  if (interruptSource >= 2) control2 |= 0xC0;
  AddCodeLine(Fmt("activate USI%d", n), h, Fmt("USI%dCR2 = 0x02;", n));
  AddCodeLine("interrupt", h, Fmt("USI%dCR2 |= 0x%02X;", n, control2));
  AddCodeLine("bit order, edge", h, Fmt("USI%dCR1 = 0x%02X;", n, (msbFirst ? 0xC4 : 0xC0) | (edge & 3)));
  AddCodeLine("SCLK, SS control", h, Fmt("USI%dCR3 |= 0x%02X;", n, (master ? 0x80 : 0x00) | (ssPin ? 0x10 : 0x00)));
  AddCodeLine("communication speed", h, Fmt("USI%dBD = 0x%02X;", n, baudCount & 0xFF));
}

void EmitRxTxInterruptBits(CDev_Parent& dev, const FuncHeader& h, bool rx, bool tx, const char* enableFormat,
                           int rxVector, int txVector, const std::string& comment) {
  int bits = 0;
  if (rx) {
    bits |= 0x08;
    dev.EmitInterruptRoutine(rxVector);
  }
  if (tx) {
    bits |= 0x10;
    dev.EmitInterruptRoutine(txVector);
  }
  // With both on, the mask is 0x18. With neither, no line appears, so the enable register is not
  // touched.
  if (bits) AddCodeLine(comment, h, Fmt(enableFormat, bits));
}

}  // namespace common
