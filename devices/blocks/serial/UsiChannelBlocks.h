// Form: USI channel arrays (I2C<n>, SPI<n>, UART<n>) and EINT edge inputs: records, groups, searches.
// The channel arrays of the parts with two USI units (each I2C, SPI or UART at a time) beside
// further plain SPI and UART channels: the edge-detecting external interrupts, the I2C, SPI and
// UART channels. Each keeps one indexed record per channel ("I2C%d ...", "UART%d ..."), a
// sub-group per channel whose pin the package has, the edits of a sub-group's items, the
// channel's search and what the refresh shows. The device owns the arrays and passes them in;
// which USI function a "Use or not" switches off is its own business (UseUsiFunction).
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// The channel number right after the tag of an indexed record; -1 when it is missing or not
// below `count`.
int RecordChannel(std::string_view rest, int count);

// How a typed number is read: the whole text must be a number, or its first number counts
// ("8.0 MHz" reads as 8.0).
enum class TypedNumber { Whole, Leading };
bool ReadTypedDouble(const CGridProperty* item, double& out, TypedNumber typed);
bool ReadTypedInt(const CGridProperty* item, int& out, TypedNumber typed);

// ---- External interrupts with edge detection ---------------------------------------------
struct EdgeExtInt {
  bool use = false;
  bool interrupt = false;
  int edge = 0;  // 0 rising, 1 falling, 2 both
};

// "EXTINT%d %d %d %d", one line per entry; an edge outside its list reads as rising.
void ReadEdgeExtInts(const CDataReader* in, std::span<EdgeExtInt> ext);
void WriteEdgeExtInts(CDataWriter* out, std::span<const EdgeExtInt> ext);
// The sub-group of entry `e` under "Ext. interrupt", named `name`, when the package has that pin.
void AddEdgeExtInt(CDev_Parent& dev, CGridProperty* group, const std::string& name, const EdgeExtInt& e);
// "Ext. interrupt" for entries 0..size-1 named "EINT%d".
void BuildEdgeExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const EdgeExtInt> ext);
void StoreEdgeExtIntItem(EdgeExtInt& e, const CGridProperty* prop);

// The "Detection" choices of a part whose external interrupts also detect levels; `edge` then
// holds the index into `options`.
struct ExtIntDetections {
  std::span<const char* const> options;
  const char* help;
};
// As above, with the part's own choices: a stored detection outside them reads as the first.
void ReadEdgeExtInts(const CDataReader* in, std::span<EdgeExtInt> ext, const ExtIntDetections& detections);
void AddEdgeExtInt(CDev_Parent& dev, CGridProperty* group, const std::string& name, const EdgeExtInt& e,
                   const ExtIntDetections& detections);
void BuildEdgeExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const EdgeExtInt> ext,
                          const ExtIntDetections& detections);

// ---- I2C channels ------------------------------------------------------------------------
// "I2C%d %d %d %d %d %lf %lf".
void ReadI2cChannels(const CDataReader* in, std::span<I2cChannel> channels);
void WriteI2cChannels(CDataWriter* out, std::span<const I2cChannel> channels);
// "I2C interface" with "I2C%d" for every channel that has its "SCL%d" pin.
void BuildI2cChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const I2cChannel> channels);
// A channel's items ("Use or not" first) in `group`, for a part whose one channel has the whole
// group, and what the refresh shows there.
void AddI2cChannelItems(CDev_Parent& dev, CGridProperty* group, const I2cChannel& c);
void ShowI2cChannel(CGridProperty* group, const I2cChannel& c);
// An edited item other than "Use or not".
void StoreI2cChannelItem(I2cChannel& c, const CGridProperty* prop, TypedNumber typed);
void ShowI2cChannels(CGridProperty* group, std::span<const I2cChannel> channels);
// `order`: how the part splits the SCL counts by the duty.
void FitI2cChannel(I2cChannel& c, double fx, SplitOrder order = SplitOrder::ProductFirst);

// ---- UART channels -----------------------------------------------------------------------
// "UART%d %d %d %d %d %lf %d %d %d". Channels from `syncChannels` on run asynchronous only: a
// sync flag read for one of them is dropped.
void ReadUartChannels(const CDataReader* in, std::span<UartChannel> channels, int syncChannels);
void WriteUartChannels(CDataWriter* out, std::span<const UartChannel> channels);
// "UART interface" with "UART%d" for every channel that has its "RxD%d" pin; `lockBitCounts`
// makes the two bit-count spins choose-only.
void BuildUartChannelGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const UartChannel> channels,
                           bool lockBitCounts);
// How a typed bit count outside its range is taken: left as it was, or clamped.
enum class BitCountEdit { KeepOutside, Clamp };
// An edited item other than "Use or not".
void StoreUartChannelItem(UartChannel& u, const CGridProperty* prop, TypedNumber typed, BitCountEdit bits);
// Channels from `usiChannels` on are plain UARTs: they have no "Operation".
void ShowUartChannels(CGridProperty* group, std::span<const UartChannel> channels, int usiChannels);
// The baud search of one channel; a plain UART (`usi` false) is never synchronous.
void FitUartChannel(UartChannel& u, double fx, bool usi);

// ---- SPI channels ------------------------------------------------------------------------
struct SpiChannel {
  bool use = false;
  int interrupt = 0;  // USI channel: 0 none, 1 Rx, 2 Tx, 3 both; plain SPI: 0 or 1
  bool master = false;
  bool msbFirst = false;
  int edge = 0;
  double speedHz = 0.0;  // USI channel
  int speedIndex = 0;    // plain SPI: fx/2 .. fx/128
  bool twoPin = false;
  bool ssPin = false;
  bool txEnable = false;
  bool rxEnable = false;
  int divider = 0;  // computed, USI channel
};

// "SPI%d %d %d %d %d %d %d %d %d %d %d %lf"; `withSpeedIndex` false for parts whose record has no
// speed index (all their channels sit on a USI).
void ReadSpiChannels(const CDataReader* in, std::span<SpiChannel> channels, bool withSpeedIndex);
void WriteSpiChannels(CDataWriter* out, std::span<const SpiChannel> channels, bool withSpeedIndex);
// The sub-group "SPI%d" under "SPI interface" when the package has "MiSo%d", or nullptr; `usi`
// false for a plain SPI (an on/off interrupt and a choice of fx dividers).
CGridProperty* AddSpiChannel(CDev_Parent& dev, CGridProperty* group, int n, const SpiChannel& s, bool usi);
// The same items in `group`, for a part whose one channel has the whole group, and what the
// refresh shows there.
void AddSpiChannelItems(CDev_Parent& dev, CGridProperty* group, const SpiChannel& s, bool usi);
void ShowSpiChannel(CGridProperty* group, const SpiChannel& s, bool usi);
// An edited item other than "Use or not".
void StoreSpiChannelItem(SpiChannel& s, const CGridProperty* prop, TypedNumber typed);
// Channels from `usiChannels` on are plain SPIs.
void ShowSpiChannels(CGridProperty* group, std::span<const SpiChannel> channels, int usiChannels);
void FitSpiChannel(SpiChannel& s, double fx);
// The registers of USI channel n used as SPI, in "void SPI_init()" (an interrupt choice outside
// none/Rx/Tx/both counts as none).
void EmitUsiSpiChannelOf(CDev_Parent& dev, int n, const SpiChannel& s, IrqEnable rx, IrqEnable tx);

}  // namespace common
