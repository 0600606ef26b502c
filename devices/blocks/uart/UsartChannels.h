// Form: UCTRL<x>1..3/UBAUD<x> USART channels whose IE bits and vectors the part gives, one each.
// The USART channels of the early-series parts (Quist01, Vaskel01, Quist02; Rusko01 writes the
// same register lines for its single channel): the channel settings, the "UART%d" records, the
// group "UART interface" with a sub-group per channel whose RxD pin the package has, the edits,
// the rate search and "void UART_init()" with UART_write/UART_read. What the parts name
// differently (register infixes, interrupt-enable registers and bits, vectors) comes in as a
// description; the device owns the channels.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/uart/UctrlUart.h"
#include "framework/Source.h"

namespace early {

// A channel is the UCTRL UART's settings; its control bytes are the UART's.
using UsartChannel = common::UctrlUart;

// Where one channel's registers and interrupts sit.
struct UsartChannelRegs {
  const char* infix;   // between the register name and its number: UCTRL<infix>2, UBAUD<infix>
  int enableGroup;     // index into UsartPart::enables
  int rxBit, txBit;    // bits of that enable register
  int rxVector, txVector;
};

struct UsartEnable {
  const char* reg;      // "IE1"
  const char* comment;  // "enable UART interrupt"
};

struct UsartPart {
  std::span<const UsartChannelRegs> channels;  // one per channel, in channel order
  std::span<const UsartEnable> enables;
};

// Records and the group are the UCTRL UART's numbered channels (ReadUctrlChannels,
// WriteUctrlChannels, BuildUctrlChannelGroup) and the rate search is UctrlUart::Fit.

// Stores an edited item of a "UART<n>" sub-group; returns the channel, or -1 when the item is
// not one of them.
int StoreUsartEdit(std::span<UsartChannel> channels, const CGridProperty* prop);
// An item of one channel's group (whole numbers typed in full).
void StoreUsartItem(UsartChannel& u, const CGridProperty* prop);
// The achieved rates; channel 0's "Use or not" follows its setting (another block may clear it).
void ShowUsartGroup(CGridProperty* group, std::span<const UsartChannel> channels);

// "void UART_init()" for the channels in use, then UART_write/UART_read choosing by channel.
void EmitUsartInit(CDev_Parent& dev, std::span<const UsartChannel> channels, const UsartPart& part);

}  // namespace early
