// The polled "UART_write(ch, dat)" and "UART_read(ch)" of a part with several numbered UARTs:
// one branch per used channel, on the channel's USTAT and UDATA registers.
#pragma once

#include <span>

namespace common {

// Channel n is used when bit n of `usedMask` is set; `infixes[n]` is what its registers carry
// after "USTAT" and "UDATA" (mostly its number).
void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes);
// The same with the first statement of UART_read given (a part whose `dat` starts at 0, so that a
// channel number without a UART reads 0).
void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes, const char* readDeclaration);

// The infixes of channels numbered 0, 1, 2, 3.
inline constexpr const char* kUartNumberInfixes[] = {"0", "1", "2", "3"};

}  // namespace common
