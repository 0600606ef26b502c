// Form: USI<n>CR1..3 and USI<n>BD register lines, Rx/Tx enables in bits 3 and 4; lines only.
// Register lines of the serial blocks built like the USI channels: the UART control registers
// "<cr>1..3" with the baud register, the SPI registers of "USI<n>", and Rx/Tx interrupts that
// are bits 3 and 4 of one enable register.
#pragma once

#include <string>

#include "framework/Device.h"
#include "framework/Source.h"

namespace common {

struct UartFrameValues {
  bool sync = false;
  int parity = 0;  // 0 none, 1 even, 2 odd
  int dataBits = 8;
  int stopBits = 1;
  bool rxInterrupt = false;
  bool txInterrupt = false;
  int doubleSpeed = 0;
  int baudCount = 0;
  // The comment of the "<cr>1" line; a part without the sync bit says "bit count, parity".
  const char* frameComment = "Async/Sync, bit count, parity";
};

// The values of a UART record that names its fields the usual way; `sync` its synchronous flag.
template <class Uart>
UartFrameValues UartFrameOf(const Uart& u, bool sync) {
  UartFrameValues v;
  v.sync = sync;
  v.parity = u.parity;
  v.dataBits = u.dataBits;
  v.stopBits = u.stopBits;
  v.rxInterrupt = u.rxInterrupt;
  v.txInterrupt = u.txInterrupt;
  v.doubleSpeed = u.doubleSpeed;
  v.baudCount = u.baudCount;
  return v;
}

// `cr` the control register prefix ("USI0CR", "UCTRL"), `active` the comment of the activating
// line, `baud` the rate register.
void EmitUartControlLines(const FuncHeader& h, const char* cr, const std::string& active, const char* baud,
                          const UartFrameValues& u);

// "USI<n>CR2" activation and interrupt bits, "CR1" bit order and edge, "CR3" master and SS pin,
// "BD" the speed count.
void EmitUsiSpiLines(const FuncHeader& h, int n, int interruptSource, bool msbFirst, int edge, bool master, bool ssPin,
                     int baudCount);

// The Rx and Tx interrupt routines and, when either is on, `enableFormat` ("IE1 |= 0x%02X;")
// with bit 3 (Rx) and bit 4 (Tx), commented `comment`.
void EmitRxTxInterruptBits(CDev_Parent& dev, const FuncHeader& h, bool rx, bool tx, const char* enableFormat,
                           int rxVector, int txVector, const std::string& comment);

}  // namespace common
