// Form: UCTRL channels: UART_write(ch)/UART_read(ch) branching on each USTAT/UDATA, and init lines.
// The numbered UARTs of a part with several UCTRL channels: each channel's lines in
// "void UART_init()", and the polled "UART_write(ch, dat)" and "UART_read(ch)" with one branch
// per used channel, on the channel's USTAT and UDATA registers.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/uart/UctrlUart.h"
#include "framework/Source.h"

namespace common {

// The lines of channel n in "void UART_init()": its summary, the RxD<n>/TxD<n> pins it needs,
// UCTRL<n>1..3 and UBAUD<n> (the interrupt enables are the part's).
void EmitUctrlChannelLines(CDev_Parent& dev, int n, const UctrlUart& u);
// The lines from "activate <name>" to "baud rate" of a channel whose registers carry `infix`
// (UCTRL<infix>1..3, UBAUD<infix>).
void EmitUctrlRegisterLines(const FuncHeader& h, const UctrlUart& u, const std::string& name, const char* infix);

// Channel n is used when bit n of `usedMask` is set; `infixes[n]` is what its registers carry
// after "USTAT" and "UDATA" (mostly its number).
void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes);
// The same with the first statement of UART_read given (a part whose `dat` starts at 0, so that a
// channel number without a UART reads 0).
void EmitChannelUartReadWrite(int usedMask, std::span<const char* const> infixes, const char* readDeclaration);

// The infixes of channels numbered 0, 1, 2, 3.
inline constexpr const char* kUartNumberInfixes[] = {"0", "1", "2", "3"};

}  // namespace common
