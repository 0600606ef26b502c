// The serial channels of the parts with a FADPCM decoder and of their sibling without one: two
// USI channels (each I2C, SPI or UART, so choosing one function frees the other two), SPI2 and
// SPI3, and UART2..4. Each kind's record ("I2C<n> ...", "SPI<n> ...", "UART<n> ..."), its group
// with a sub-group for every channel whose pins some pin carries, the edits, searches and shown
// values; the device owns the channel arrays.
#pragma once

#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/DeviceKit.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common::fadpcm_part {

// The USI channels carry a speed in Hz (interrupt: Disable, Rx, Tx, Rx and Tx), SPI2/3 a divider
// index (SPI2 with FIFOs: interrupt bit 0 SPI, 1 Tx FIFO, 2 Rx FIFO).
using SpiChannel = common::SpiChannel;

using I2cChannels = I2cChannel[2];
using SpiChannels = SpiChannel[4];
using UartChannels = UartChannel[5];

// What a part's SPI channels show: SPI2 with its two FIFO interrupts, and the four items of pin
// and direction choices under each channel.
struct SpiVariant {
  bool fifoSpi2;
  bool pinItems;
};

void ReadI2c(const CDataReader* in, I2cChannels& i2c);
void WriteI2c(CDataWriter* out, const I2cChannels& i2c);
void BuildI2c(CDev_Parent& dev, CPropertyGrid* grid, const I2cChannels& i2c);
void ShowI2c(CGridProperty* group, const I2cChannels& i2c);
void FitScl(I2cChannel& c, double fx);

void ReadSpi(const CDataReader* in, SpiChannels& spi, const SpiVariant& v);
void WriteSpi(CDataWriter* out, const SpiChannels& spi);
void BuildSpi(CDev_Parent& dev, CPropertyGrid* grid, const SpiChannels& spi, const SpiVariant& v);
void ShowSpi(CGridProperty* group, const SpiChannels& spi, const SpiVariant& v);
void FitUsiSpiSpeed(SpiChannel& c, double fx);

void ReadUart(const CDataReader* in, UartChannels& uart);
void WriteUart(CDataWriter* out, const UartChannels& uart);
void BuildUart(CDev_Parent& dev, CPropertyGrid* grid, const UartChannels& uart);
void ShowUart(CGridProperty* group, const UartChannels& uart);
// UART2..4 run asynchronously only.
void FitBaud(UartChannel& u, int n, double fx);

// An edit of a sub-group "I2C<n>", "SPI<n>" or "UART<n>"; false when the group names none.
bool StoreSerialEdit(const CGridProperty* prop, I2cChannels& i2c, SpiChannels& spi, UartChannels& uart,
                     const SpiVariant& v);

// The interrupt enables of the SPI channels: receive and transmit of the USI channels, and SPI2
// and SPI3 (SPI2's own interrupt where it has FIFOs, whose two interrupts sit in IE2 and IE1).
struct SpiIrqs {
  IrqEnable usiRx[2];
  IrqEnable usiTx[2];
  IrqEnable spi[2];
};

// "void SPI_init()": SPI2 with FIFOs on SPI2CRH/SPI2SRH, the others on SPI<n>CR/SPI<n>SR.
void EmitSpiInit(CDev_Parent& dev, const SpiChannels& spi, const SpiVariant& v, const SpiIrqs& irqs);
// The interrupt enables of the UART channels: each receiver and transmitter sets a bit of one of up
// to four enable registers (written in order, each with its comment) and raises its vector.
struct UartIrqs {
  struct Register {
    const char* reg;  // nullptr: unused slot
    const char* comment;
  };
  struct Enable {
    int slot;
    int bit;
    int vector;
  };
  static constexpr int kSlots = 4;
  Register registers[kSlots];
  Enable rx[5];
  Enable tx[5];
};

// "void UART_init()" with UART_write/UART_read.
void EmitUartInit(CDev_Parent& dev, const UartChannels& uart, const UartIrqs& irqs);

}  // namespace common::fadpcm_part
