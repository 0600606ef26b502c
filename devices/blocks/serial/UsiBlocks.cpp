/*
 * Keeps each USI unit to one serial function at a time and writes the UART and watch timer code of
 * such parts. The UART code comes in two pieces, the register lines of one channel and the access
 * functions shared by the channels. Both treat channels 0 and 1 as USI units, so that boundary has
 * to be changed in both. EmitWatchTimerInit packs a control value and leaves the writing to
 * EmitWatchTimerLines.
 */
#include "devices/blocks/serial/UsiBlocks.h"

#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

// The pointers let the function number select the caller's own flags. Choosing UART (2) on unit 1
// while I2C is on sets uartUse, clears i2cUse and warns "I2C1 is disabled"; a function already off
// gives no warning.
void UseUsiFunction(bool& i2cUse, bool& spiUse, bool& uartUse, int function, int n) {
  bool* uses[3] = {&i2cUse, &spiUse, &uartUse};
  static const char* const kNames[] = {"I2C", "SPI", "UART"};
  static const int kOthers[3][2] = {{2, 1}, {0, 2}, {0, 1}};
  if (function < 0 || function > 2) return;
  *uses[function] = true;
  for (int other : kOthers[function]) {
    if (!*uses[other]) continue;
    *uses[other] = false;
    AddWarningString(Fmt("%s%d is disabled", kNames[other], n), true);
  }
}

void EmitUsiUartChannelLines(CDev_Parent& dev, FuncHeader h, int n, const common::UartChannel& u) {
  static const int kDataBitsCode[] = {0x00, 0x02, 0x04, 0x06, 0x0E};  // 5..9 bits
  const bool usi = n < 2;
  const char* p = usi ? "USI" : "UART";
  const char parity = u.parity == 1 ? 'E' : (u.parity == 2 ? 'O' : 'N');
  AddCodeLine(Fmt("UART%d : %s %dbps %c %d %d", n, usi && u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud), parity,
                  u.dataBits, u.stopBits),
              h, nullptr);
  const std::string owner = Fmt("UART%d", n);
  dev.RequirePinFunction(Fmt("RxD%d", n), owner);
  dev.RequirePinFunction(Fmt("TxD%d", n), owner);
  AddCodeLine(Fmt("activate %s%d", p, n), h, Fmt("%s%dCR2 = 0x02;", p, n));
  // Even parity with 9 data bits gives 0x20 | 0x0E = 0x2E, and synchronous mode on a USI makes it
  // 0x6E. A plain UART ignores the sync flag.
  int cr1 = u.parity == 1 ? 0x20 : (u.parity == 2 ? 0x30 : 0x00);
  if (u.dataBits >= 5 && u.dataBits <= 9) cr1 |= kDataBitsCode[u.dataBits - 5];
  if (usi && u.sync) cr1 |= 0x40;
  AddCodeLine(usi ? "Async/Sync, bit count, parity" : "bit count, parity", h, Fmt("%s%dCR1 = 0x%02X;", p, n, cr1));
  // Either interrupt adds 0x80 to the base; Tx alone with double speed gives 0x8C | 0x40 | 0x01 =
  // 0xCD. The line below ORs it in, so the 0x02 from the activation line stays set.
  int cr2 = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
  if (u.txInterrupt) cr2 |= 0x40;
  if (u.rxInterrupt) cr2 |= 0x20;
  if (u.doubleSpeed != 0) cr2 |= 0x01;
  AddCodeLine("interrupt, speed", h, Fmt("%s%dCR2 |= 0x%02X;", p, n, cr2));
  AddCodeLine("stop bit", h, Fmt("%s%dCR3 = 0x%02X;", p, n, u.stopBits == 2 ? 0x04 : 0x00));
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//%s%dCR3 |= 0x02;", p, n));
    AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//%s%dCR3 |= 0x01;", p, n));
  }
  AddCodeLine("baud rate", h, Fmt("%s%dBD = 0x%02X;", p, n, u.baudValue & 0xFF));
}

void EmitUartAccessFunctions(std::span<const common::UartChannel> uarts) {
  const FuncHeader wr("void UART_write(unsigned char ch, unsigned char dat)");
  const FuncHeader rd("unsigned char UART_read(unsigned char ch)");
  DeclareFunction(wr.text(), "write UART");
  DeclareFunction(rd.text(), "read UART");
  AddCodeLine(nullptr, rd, "unsigned char dat;");
  AddCodeLine(nullptr, rd, "");
  for (int n = 0; n < static_cast<int>(uarts.size()); ++n) {
    // An unused channel gets no branch in either function. Both bodies grow side by side, as each
    // added line names the function it belongs to.
    if (!uarts[static_cast<size_t>(n)].use) continue;
    const char* p = n < 2 ? "USI" : "UART";
    const char* st = n < 2 ? "ST1" : "ST";
    AddCodeLine(Fmt("UART%d", n), wr, Fmt("if (ch == (unsigned char)%d) {", n));
    AddCodeLine("wait", wr, Fmt("\twhile(!(%s%d%s & 0x80));", p, n, st));
    AddCodeLine("write", wr, Fmt("\t%s%dDR = dat;", p, n));
    AddCodeLine(nullptr, wr, "}");
    AddCodeLine(Fmt("UART%d", n), rd, Fmt("if (ch == (unsigned char)%d) {", n));
    AddCodeLine("wait", rd, Fmt("\twhile(!(%s%d%s & 0x20));", p, n, st));
    AddCodeLine("read", rd, Fmt("\tdat = %s%dDR;", p, n));
    AddCodeLine(nullptr, rd, "}");
  }
  AddCodeLine(nullptr, rd, "return\tdat;");
}

void EmitWatchTimerInit(CDev_Parent& dev, bool interrupt, int period, int clock, int count, IrqEnable irq) {
  // The masks keep period and clock inside their two-bit fields: interrupt on, period 2 and clock
  // 1 give 0xA0 | 0x08 | 0x01 = 0xA9.
  EmitWatchTimerLines(dev, (interrupt ? 0xA0 : 0x80) | ((period & 3) << 2) | (clock & 3), interrupt, count, irq);
}

// wtcr is written as given. The interrupt argument only decides whether the enable line is added,
// so the caller must make the two agree.
void EmitWatchTimerLines(CDev_Parent& dev, int wtcr, bool interrupt, int count, IrqEnable irq) {
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  AddCodeLine("setting", h, Fmt("WTCR = 0x%02X;", wtcr));
  AddCodeLine("set duty", h, Fmt("WTDR = 0x%02X;", count & 0x7F));
  // The count is repeated beside the top bit because this write replaces the whole register: 0x3F
  // is followed by 0xBF.
  AddCodeLine("clear WT", h, Fmt("WTDR = 0x%02X;", (count & 0x7F) | 0x80));
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WT interrupt");
}

}  // namespace common
