/*
 * Generates one UART_init() for several numbered channels, followed by the access functions that
 * choose by channel. A first pass finds the used channels; a second writes their register lines
 * and gathers their interrupt bits. The bits go out in a single line after all channels are set
 * up.
 */
#include "devices/blocks/uart/UctrlUartChannels.h"

#include <string>

#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitUctrlUartChannels(CDev_Parent& dev, std::span<const UartChannel> channels, const UctrlChannelsPart& part) {
  int used = 0;
  // Channels 0 and 2 in use give 0x05, and zero means that nothing is generated.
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
    // A channel's own lines are those of every UCTRL part; what this form adds is the one line
    // that enables all chosen channel interrupts together.
    EmitUctrlChannelLines(dev, n, UctrlUart{u});
    // Indexed by channel number, not by the count of used channels, so the part's list needs an
    // entry for each used channel.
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
  // The names cover channels 0 to 3 only, so a used channel must have a number in that range.
  EmitChannelUartReadWrite(used, kUartNumberInfixes, part.readStartsAtZero ? "unsigned char dat = 0;" : "unsigned char dat;");
}

}  // namespace common
