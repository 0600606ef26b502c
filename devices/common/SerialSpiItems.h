// A USART or USI channel used as SPI, as the parts that name it "SPI<n>" keep it: the settings,
// the "SPI<n> ..." records, the sub-group's items and their edits. The device keeps the settings,
// decides where the sub-group goes and runs its own speed search.
#pragma once

#include <span>
#include <string>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

struct SerialSpiSettings {
  bool use = false;
  int interruptSource = 0;  // 0 none, 1 Rx, 2 Tx, 3 both
  bool master = false;
  bool msbFirst = false;
  int edgeMode = 0;
  double speedHz = 0.0;
  int reserved = 0;  // kept in the record only
  bool twoPinMaster = false;
  bool ssPin = false;
  bool txEnable = false;
  bool rxEnable = false;
  int baudCount = 0;  // computed
};

// "SPI<n> use int mode order edge reserved 2pin ss tx rx speed" of channels 0 .. size - 1: every
// line is read, the last line of a channel wins, a number outside the channels is skipped.
void ReadSpiRecords(std::span<SerialSpiSettings> spi, const CDataReader* in);
void WriteSpiRecords(std::span<const SerialSpiSettings> spi, CDataWriter* out);
// Option indexes outside their lists become the first.
void MakeSpiSafe(SerialSpiSettings& s);

// The sub-group "SPI<n>" ("SPI" for n < 0) under `parent`; `useItem` puts "Use or not" first,
// for the parts whose channel is switched on in the sub-group itself.
void BuildSpiChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialSpiSettings& s,
                     bool useItem = false);
// An edit of one of that sub-group's items.
void StoreSpiChannelEdit(SerialSpiSettings& s, const CGridProperty* prop);

}  // namespace common
