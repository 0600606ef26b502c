// Form: any I2C unit's master/slave lines of I2C_init() (a USI channel's too); the part names the registers.
// The lines an I2C init writes for its role: as master the SCL frequency and high-duty notes and
// the low and high count registers, as slave the one or two address registers. The forms differ
// in register names, in a channel name before "Master"/"Slave" and in whether an address keeps
// bit 0.
#pragma once

#include <string>

#include "framework/Source.h"

namespace common {

struct I2cRoleRegisters {
  std::string unit;  // before "Master"/"Slave" ("I2C0 "), empty on a part with one unit
  std::string lowCount;
  std::string highCount;
  std::string address0;  // the only address register where `address1` is empty
  std::string address1 = {};
  int addressMask = 0xFE;
};

struct I2cRoleValues {
  bool master = false;
  double sclHz = 0.0;
  double highDuty = 0.0;
  int lowCount = 0;
  int highCount = 0;
  int address0 = 0;
  int address1 = 0;
};

void EmitI2cRoleLines(const FuncHeader& h, const I2cRoleRegisters& r, const I2cRoleValues& v);

// A USI channel switched to I2C: "USI<n>CR2" activates it, the role lines above on its
// "USI<n>SCLR"/"SCHR"/"SAR", then "USI<n>CR1" selects I2C.
void EmitUsiI2cLines(const FuncHeader& h, int n, const I2cRoleValues& v, int addressMask);

}  // namespace common
