// Form: UCTRL1..3, UBAUD, USTAT/UDATA: a member block per channel with record, group and baud search.
// The UART of the Folvin-style parts, programmed through UCTRL1..3, UBAUD, USTAT and UDATA:
// its record ("UART"), the group "UART interface" (or its items in a channel's sub-group), the
// edits, the baud search and "void UART_init()" with UART_write and UART_read. A device owns
// one per channel and passes in its pins and its interrupt enables.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/DeviceKit.h"

namespace common {

// What "void UART_init()" differs in between the parts.
struct UctrlUartPart {
  // The pins checked, named in the warnings; a part may accept a second spelling.
  const char* rx;
  const char* tx;
  const char* rxAlso;
  const char* txAlso;
  const char* activateComment;  // "activate UART", or "activate USI" where the block is a USI
  bool wakeUpLine;              // the commented-out wake-up in STOP line
};

struct UctrlUart : UartChannel {
  // "UART %d %d %d %d %lf %d %d %d" from the first line, or from every line (the last counts).
  void Read(const CDataReader* in, bool everyLine);
  void Write(CDataWriter* out) const;
  // The group "UART interface" (the device decides whether its package has the pins);
  // `baudFormat` is how the rate is first shown.
  void Build(CDev_Parent& dev, CPropertyGrid* grid, const char* baudFormat) const;
  // The same items in a group of the device's own (a channel's sub-group).
  void AddItems(CDev_Parent& dev, CGridProperty* group, const char* baudFormat) const;
  // The group's edits other than "Use or not".
  bool StoreEdit(const CGridProperty* prop);
  // Synchronous: fx / (2(v+1)), v 1..255; asynchronous: fx (s+1) / (16(v+1)), double speed
  // tried first. The double-speed bit belongs to the asynchronous mode only.
  void Fit(double fx);
  void Show(CGridProperty* group) const;
  // "UART : %s %dbps %c %d %d" and the UCTRL1 / UCTRL2 / UCTRL3 values.
  std::string Summary() const;
  int Control1() const;
  int Control2() const;
  int Control3() const { return stopBits == 2 ? 0x04 : 0x00; }
  // "void UART_init()" with UART_write and UART_read when the UART is used.
  void Emit(CDev_Parent& dev, const UctrlUartPart& part, IrqEnable rx, IrqEnable tx) const;
};

// Numbered channels ("UART<n>" records, "UART<n>" sub-groups of "UART interface").
// "UART%d %d %d %d %d %lf %d %d %d": a line for a channel beyond `channels` is passed over; an
// option outside its list becomes the default, data and stop bits outside their ranges too.
void ReadUctrlChannels(std::span<UctrlUart> channels, const CDataReader* in);
void WriteUctrlChannels(std::span<const UctrlUart> channels, CDataWriter* out);
// The group with a sub-group for every channel whose RxD<n> pin the package has.
void BuildUctrlChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const UctrlUart> channels);

// The polled "UART_write" and "UART_read" on USTAT and UDATA, under the part's two function headers.
void EmitUdataReadWrite(const char* writeHeader, const char* readHeader);

}  // namespace common
