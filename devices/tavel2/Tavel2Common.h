// Blocks that the Tavel13 family (Tavel10, Tavel13, Tavel14) generates letter for letter the
// same way: the oscillator settling wait, the basic interval timer, the buzzer, I2C and SPI on
// a USI channel, and the UART init with its read/write helpers. They hold no device state:
// every value comes in as an argument, and the interrupt register, bit and vector that differ
// between the parts are passed in too.
#pragma once

#include <span>
#include <string_view>

class CDev_Parent;

namespace tavel2 {

// Where one interrupt is enabled: "<reg> |= 0x<bit>;" and the routine of `vector`.
struct IrqEnable {
  const char* reg;
  int bit;
  int vector;
};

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

// "BITCR" wait for an oscillator to settle, in "void clock_init()".
void EmitStabilizingWait(std::string_view comment);

void EmitBITInit(CDev_Parent& dev, bool use, bool interrupt, double periodMs, int prescalerIndex,
                 int multiplierIndex, IrqEnable irq);

void EmitBUZInit(bool use, double frequency, int prescaler, int count);

// "void I2C_init()" over the channels in order; irqs[n] enables channel n.
void EmitI2CInit(CDev_Parent& dev, std::span<const I2cChannel> channels, std::span<const IrqEnable> irqs);

// The register lines of USI channel n as SPI, in "void SPI_init()"; Rx and Tx interrupts.
void EmitUsiSpiChannel(CDev_Parent& dev, int n, const UsiSpiLines& v, IrqEnable rx, IrqEnable tx);

// "void UART_init()" with UART_write/UART_read. Channels below `usiChannels` sit on a USI
// ("USI" prefix, synchronous mode, ST1 status); the others are plain UARTs ("UART", ST).
void EmitUARTInit(CDev_Parent& dev, std::span<const UartChannel> channels, int usiChannels,
                  std::span<const IrqEnable> rx, std::span<const IrqEnable> tx);

}  // namespace tavel2
