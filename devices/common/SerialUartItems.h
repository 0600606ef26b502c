// A USART or USI channel used as UART, as the parts that name it "UART<n>" keep it: the
// "UART<n> ..." records, the sub-group's items and their edits. The device keeps the settings and
// decides where the sub-group goes; the achieved baud rate is its search's.
#pragma once

#include <span>
#include <string>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

struct SerialUartSettings {
  bool use = false;
  bool rxInterrupt = false;
  bool txInterrupt = false;
  bool sync = false;
  double baudRate = 9600.0;
  int parity = 0;
  int dataBits = 8;
  int stopBits = 1;
  int baudCount = 0;    // computed
  int doubleSpeed = 0;  // computed
};

// "UART<n> use rx tx sync baud parity data stop" of channels 0 .. size - 1: every line is read,
// the last line of a channel wins, a number outside the channels is skipped.
void ReadUartRecords(std::span<SerialUartSettings> uart, const CDataReader* in);
void WriteUartRecords(std::span<const SerialUartSettings> uart, CDataWriter* out);
// A parity outside its list becomes none; a frame outside 5..9 data or 1..2 stop bits becomes 8N1's.
void MakeUartSafe(SerialUartSettings& u);

// The sub-group "UART<n>" ("UART" for n < 0) under `parent`; `useItem` puts "Use or not" first,
// for the parts whose channel is switched on in the sub-group itself.
void BuildUartChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialUartSettings& u,
                      bool useItem = false);
// An edit of one of that sub-group's items.
void StoreUartChannelEdit(SerialUartSettings& u, const CGridProperty* prop);

}  // namespace common
