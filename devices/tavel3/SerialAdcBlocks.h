// Blocks that the Tavel15 and Tavel17 parts write alike: the I2C interface with its own
// registers (I2CSCLR/I2CSCHR, I2CSAR0/1, I2CCR), the single UART whose registers carry a part's
// own prefix, and the opening of the ADCCRL-form converter. Every value comes in as an argument.
#pragma once

#include <string_view>

#include "framework/DeviceKit.h"

class CDev_Parent;

namespace tavel3 {

// ---- I2C --------------------------------------------------------------------------------
struct I2cSettings {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  int address0 = 0;
  int address1 = 0;
  double highDuty = 50.0;
  double sclFrequency = 10000.0;
  int sclLow = 0;   // computed
  int sclHigh = 0;  // computed
};

// The SCL search: fx / (4(j+1)), j 0..510, split into high and low counts by the high duty.
// Writes the achieved frequency and duty back.
void FitSclInto(I2cSettings& s, double fx);

// "void I2C_init()". `masterBits` are ORed into I2CCR in master mode only (the parts differ
// there); the SDA/SCL pair check warns unless exactly one of the two pin pairs is selected.
void EmitI2cInitOnI2ccr(CDev_Parent& dev, const I2cSettings& s, int masterBits, IrqEnable irq);

// ---- UART -------------------------------------------------------------------------------
struct UartSettings {
  bool use = false;
  bool rxInterrupt = false;
  bool txInterrupt = false;
  bool sync = false;
  double baud = 9600.0;
  int parity = 0;
  int dataBits = 8;
  int stopBits = 1;
  int divider = 0;      // computed
  int doubleSpeed = 0;  // computed
};

// Asynchronous or synchronous rate search; writes the achieved rate back.
void BestFitBaud(UartSettings& u, double fx);

// How the blank line of UART_read is written: a line holding the indenting tab, or an empty line.
enum class BlankLine { EmptyStatement, EmptyLine };

// "void UART_init()" with UART_write/UART_read; `prefix` names the registers ("UART" gives
// UARTCR1, UARTBD, UARTST, UARTDR ...).
void EmitUartInit(CDev_Parent& dev, const UartSettings& u, std::string_view prefix, BlankLine blank);

// ---- A/D converter ------------------------------------------------------------------------
// Opens "void ADC_init()" and writes ADCCRL (AVref selected or not) and ADCCRH (trigger x 8,
// alignment, sampling clock). The caller adds its own lines, the interrupt, and the service
// functions (common::EmitAdccrlStartRead).
void EmitAdcSettings(CDev_Parent& dev, int trigger, bool alignRight, int sampling);

}  // namespace tavel3
