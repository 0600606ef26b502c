#include "devices/blocks/uart/UctrlUartChannels.h"

#include <string>

#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitUctrlUartChannels(CDev_Parent& dev, std::span<const UartChannel> channels, const UctrlChannelsPart& part) {
  int used = 0;
  for (size_t n = 0; n < channels.size(); ++n)
    if (channels[n].use) used |= 1 << n;
  if (!used) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  int mask = 0;
  bool first = true;
  for (int n = 0; n < static_cast<int>(channels.size()); ++n) {
    const UartChannel& u = channels[n];
    if (!u.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    AddCodeLine(Fmt("UART%d : %s %dbps %c %d %d", n, u.sync ? "Sync." : "ASync.", static_cast<int>(u.baud),
                    UartParityLetter(u.parity), u.dataBits, u.stopBits),
                h, nullptr);
    const std::string owner = Fmt("UART%d", n);
    dev.RequirePinFunction(Fmt("RxD%d", n), owner);
    dev.RequirePinFunction(Fmt("TxD%d", n), owner);
    AddCodeLine(Fmt("activate UART%d", n), h, Fmt("UCTRL%d2 = 0x02;", n));
    AddCodeLine("Async/Sync, bit count, parity", h,
                Fmt("UCTRL%d1 = 0x%02X;", n, UartFrameBits(u.parity, u.dataBits) | (u.sync ? 0x40 : 0)));
    int control2 = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
    if (u.txInterrupt) control2 |= 0x40;
    if (u.rxInterrupt) control2 |= 0x20;
    if (u.doubleSpeed != 0) control2 |= 0x01;
    AddCodeLine("interrupt, speed", h, Fmt("UCTRL%d2 |= 0x%02X;", n, control2));
    AddCodeLine("enable line when you want to use wake up in STOP mode", h, Fmt("//UCTRL%d2 |= 0x10;", n));
    AddCodeLine("stop bit", h, Fmt("UCTRL%d3 = 0x%02X;", n, u.stopBits == 2 ? 0x04 : 0x00));
    if (u.dataBits == 9) {
      AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//UCTRL%d3 |= 0x02;", n));
      AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//UCTRL%d3 |= 0x01;", n));
    }
    AddCodeLine("baud rate", h, Fmt("UBAUD%d = 0x%02X;", n, u.baudValue & 0xFF));
    const UctrlChannelIrqs& irq = part.irqs[static_cast<size_t>(n)];
    if (u.rxInterrupt) {
      mask |= irq.rxBit;
      dev.EmitInterruptRoutine(irq.rxVector);
    }
    if (u.txInterrupt) {
      mask |= irq.txBit;
      dev.EmitInterruptRoutine(irq.txVector);
    }
  }
  if (mask) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine(part.enableComment, h, Fmt("%s |= 0x%02X;", part.enableRegister, mask));
  }
  EmitChannelUartReadWrite(used, kUartNumberInfixes, part.readStartsAtZero ? "unsigned char dat = 0;" : "unsigned char dat;");
}

}  // namespace common
