// Form: USI<n> or USART channels named I2C<n>/SPI<n>/UART<n>: settings, records, items, edits.
// The USART or USI channels of the parts that name them "I2C<n>", "SPI<n>" and "UART<n>": their
// settings, their numbered records, their sub-groups' items, the edits of these items and the
// I2C values shown after the SCL search. The device keeps the settings, decides where each
// sub-group goes and runs its own searches; a part whose channel is switched on in its sub-group
// asks for the "Use or not" item.
#pragma once

#include <span>
#include <string>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// ---- I2C ------------------------------------------------------------------------------------

struct SerialI2cSettings {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  int slaveAddress = 0;
  double sclHighDutyPercent = 50.0;
  double sclFreqHz = 10000.0;
  int sclLowCount = 0;   // computed
  int sclHighCount = 0;  // computed
};

// "I2C<n> use int mode address duty freq" of channels 0 .. size - 1: every line is read, the
// last line of a channel wins, a number outside the channels is skipped.
void ReadI2cRecords(std::span<SerialI2cSettings> i2c, const CDataReader* in);
void WriteI2cRecords(std::span<const SerialI2cSettings> i2c, CDataWriter* out);
// The address is made even, the duty kept within 0..100.
void MakeI2cSafe(SerialI2cSettings& c);

// The SCL search of a USI channel: the counts, and the rate and duty they achieve.
enum class SplitOrder;
void FitI2cChannelScl(SerialI2cSettings& c, double fx, SplitOrder order);

// The sub-group "I2C<n>" under `parent`; `useItem` puts "Use or not" first.
void BuildI2cChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialI2cSettings& c, bool useItem);
// An edit of one of that sub-group's items.
void StoreI2cChannelEdit(SerialI2cSettings& c, const CGridProperty* prop);
// The address for a slave, the SCL frequency and duty for a master.
void ShowI2cChannel(CGridProperty* sub, const SerialI2cSettings& c, bool useItem);

// ---- SPI ------------------------------------------------------------------------------------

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
// The unnumbered "SPI ..." record of a part with one SPI channel: every line is read, the last
// line wins.
void ReadSpiRecord(SerialSpiSettings& s, const CDataReader* in);
void WriteSpiRecord(const SerialSpiSettings& s, CDataWriter* out);
// Option indexes outside their lists become the first.
void MakeSpiSafe(SerialSpiSettings& s);

// The sub-group "SPI<n>" ("SPI" for n < 0) under `parent`; `useItem` puts "Use or not" first.
void BuildSpiChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialSpiSettings& s,
                     bool useItem = false);
// An edit of one of that sub-group's items.
void StoreSpiChannelEdit(SerialSpiSettings& s, const CGridProperty* prop);

// ---- UART -----------------------------------------------------------------------------------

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
// The unnumbered "UART use rx tx sync baud parity data stop" record of a part with one UART:
// every line is read, the last line wins.
void ReadUartRecord(SerialUartSettings& u, const CDataReader* in);
void WriteUartRecord(const SerialUartSettings& u, CDataWriter* out);
// A parity outside its list becomes none; a frame outside 5..9 data or 1..2 stop bits becomes 8N1's.
void MakeUartSafe(SerialUartSettings& u);
// The divider search: asynchronous with its double-speed choice, or synchronous (which clears the
// double speed: the bit is not stored, so a reopened project could not bring it back).
void FitUartBaud(SerialUartSettings& u, double fx);

// The sub-group "UART<n>" ("UART" for n < 0) under `parent`; `useItem` puts "Use or not" first.
void BuildUartChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialUartSettings& u,
                      bool useItem = false);
// An edit of one of that sub-group's items.
void StoreUartChannelEdit(SerialUartSettings& u, const CGridProperty* prop);
// The items of that sub-group, for a part that puts them straight into a group of its own.
void AddUartItems(CDev_Parent& dev, CGridProperty* group, const SerialUartSettings& u, bool useItem);

// The line that opens a UART's init function: "UART<n> : ASync. 9600bps N 8 1" ("UART : ..."
// for n < 0).
std::string UartInitTitle(int n, bool sync, double baudRate, int parity, int dataBits, int stopBits);
std::string UartInitTitle(int n, const SerialUartSettings& u);

// "void UART<n>_init()" of USI<n> working as a UART: the title, the part's pin check, the
// USI<n>CR and USI<n>BD lines, the Rx and Tx interrupt bits (`enableFormat`, vectors `rxVector`
// and `txVector`) and the read and write functions.
void EmitUsiUartInit(CDev_Parent& dev, int n, const SerialUartSettings& u, const char* enableFormat, int rxVector,
                     int txVector, void (*pinCheck)(CDev_Parent& dev, int n));

}  // namespace common
