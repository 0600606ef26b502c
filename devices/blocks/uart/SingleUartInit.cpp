/*
 * Generates the opening lines of UART_init() for a part with one UART: heading and pins first,
 * then the CR2 and CR1 lines under the part's register prefix, and last the shared serial tail.
 */
#include "devices/blocks/uart/SingleUartInit.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitSingleUartInit(CDev_Parent& dev, const UartTail& tail, bool sync, double baud, int parity,
                        const SingleUartPart& part) {
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // With modeInHeading set, an asynchronous 9600.7 baud setting is headed "ASync. 9600bps",
  // because the cast drops the fraction.
  const char* heading = part.modeInHeading ? (sync ? "Sync." : "ASync.") : "UART :";
  AddCodeLine(Fmt("%s %dbps %c %d %d", heading, static_cast<int>(baud), UartParityLetter(parity), tail.dataBits,
                  tail.stopBits),
              h, nullptr);
  dev.RequirePinFunction(part.rxPin, "UART");
  dev.RequirePinFunction(part.txPin, "UART");
  AddCodeLine("activate UART", h, Fmt("%sCR2 = 0x02;", part.prefix));
  AddCodeLine("bit count, parity", h, Fmt("%sCR1 = 0x%02X;", part.prefix, UartFrameBits(parity, tail.dataBits)));
  EmitUartTail(dev, tail, part.prefix, part.blankStatement);
}

}  // namespace common
