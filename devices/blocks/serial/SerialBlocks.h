// Form: several: the I2C channel list, USI<n>CR SPI lines, UART tails and blocks, SIOCR.
// Serial interface blocks that devices of several folders share: I2C, SPI on a USI channel,
// UART (as multi-channel emitters, as a single UART's tail and as a member block) and SIO.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

// One USI (or separate) channel used as I2C.
struct I2cChannel {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  int address = 0;
  double highDuty = 50.0;
  double sclHz = 10000.0;
  int lowCount = 0;   // computed
  int highCount = 0;  // computed
};

// One UART channel.
struct UartChannel {
  bool use = false;
  bool rxInterrupt = false;
  bool txInterrupt = false;
  bool sync = false;
  double baud = 9600.0;
  int parity = 0;
  int dataBits = 8;
  int stopBits = 1;
  int baudValue = 0;    // computed
  int doubleSpeed = 0;  // computed
};

// The register values of one USI channel used as SPI.
struct UsiSpiLines {
  int interrupt = 0;  // 0 none, 1 Rx, 2 Tx, 3 both
  bool master = false;
  bool msbFirst = false;
  int edge = 0;
  bool ssPin = false;
  int divider = 0;
};

// "void I2C_init()" over the channels in order; irqs[n] enables channel n.
void EmitI2CInit(CDev_Parent& dev, std::span<const I2cChannel> channels, std::span<const IrqEnable> irqs);

// The register lines of USI channel n as SPI, in "void SPI_init()"; Rx and Tx interrupts.
void EmitUsiSpiChannel(CDev_Parent& dev, int n, const UsiSpiLines& v, IrqEnable rx, IrqEnable tx);

// "void UART_init()" with UART_write/UART_read. Channels below `usiChannels` sit on a USI
// ("USI" prefix, synchronous mode, ST1 status); the others are plain UARTs ("UART", ST).
void EmitUARTInit(CDev_Parent& dev, std::span<const UartChannel> channels, int usiChannels,
                  std::span<const IrqEnable> rx, std::span<const IrqEnable> tx);

// The lines after "UARTCR1": the interrupt/speed, stop-bit, 9th-bit and rate lines, the
// interrupt enables and the two access functions.
struct UartTail {
  bool rxInterrupt = false;
  bool txInterrupt = false;
  int doubleSpeed = 0;
  int stopBits = 1;
  int dataBits = 8;
  int baudValue = 0;
};
void EmitUartTail(CDev_Parent& dev, const UartTail& u);
// The same lines for a UART whose registers carry another prefix ("UST" gives USTCR2, USTBD,
// USTST, USTDR ...); `blankStatement` false writes the blank line of UART_read as an empty line
// instead of a line holding the indenting tab.
void EmitUartTail(CDev_Parent& dev, const UartTail& u, std::string_view prefix, bool blankStatement);
// Parity and data-bit field of "UARTCR1".
int UartFrameBits(int parity, int dataBits);
char UartParityLetter(int parity);

// Synchronous serial interface: "SIO %d %d %d %d %d %d %d %lf".
struct SioBlock {
  bool sioUse = false;
  bool sioInterrupt = false;
  bool sioLsbFirst = false;
  bool sioSckInput = false;
  bool sioEdge = false;
  bool sioInputSo = false;
  int sioMode = 0;
  double sioBaud = 1000.0;
  int sioPrescaler = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  void Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int vector) const;
};

// UART: "UART %d %d %d %lf %d %d %d".
struct UartBlock {
  bool uartUse = false;
  bool uartRxInterrupt = false;
  bool uartTxInterrupt = false;
  double uartBaud = 9600.0;
  int uartParity = 0;
  int uartDataBits = 8;
  int uartStopBits = 1;
  int uartBaudCode = 0;
  int uartDoubleSpeed = 0;

  bool Read(const CDataReader* in);
  bool Write(CDataWriter* out) const;
  bool Build(CDev_Parent& dev, CPropertyGrid* grid) const;
  void Store(const CGridProperty* prop);
  void BestFit(double fx);
  void Show(CGridProperty* group) const;
  void Emit(CDev_Parent& dev, int rxVector, int txVector) const;
};

}  // namespace common
