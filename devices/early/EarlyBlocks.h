// Blocks that the early-series parts (Quist01, Quist02, Rusko01, Selmo01) generate letter for
// letter the same way, apart from the interrupt-enable register that each part names
// differently ("IEN3" on one, "IE3" on the others): the watch-dog timer, the USART control bytes
// and the I2C register lines.
// Free functions only: every value comes in as an argument.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "framework/DeviceKit.h"
#include "framework/Source.h"

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace early {


// USART control bytes. UCTRLx1: mode, parity and data bits; UCTRLx2 addition: interrupts and
// double speed; UCTRLx3: stop bits.
int UartModeByte(bool sync, int parity, int dataBits);
int UartControlByte(bool rxInterrupt, bool txInterrupt, int doubleSpeed);
int UartStopByte(int stopBits);

// The I2C register lines of "void I2C_init()": the master's SCL counts or the slave's two
// addresses, then I2CMR. The pin check and the interrupt enable stay with the part.
struct I2cLines {
  bool master = false;
  bool interrupt = false;
  double sclHz = 0.0;
  double highDuty = 0.0;
  int lowCount = 0;
  int highCount = 0;
  int address0 = 0;
  int address1 = 0;
};
void EmitI2cRegisters(const I2cLines& v);


}  // namespace early
