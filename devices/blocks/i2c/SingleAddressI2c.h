// Form: one even I2CSAR address, SCL n = 4..514 with 8-bit high/low counts; the record stays.
// The I2C interface with one even slave address, or as master an SCL of n = 4 .. 514 system
// clocks split into a high and a low count (each at most 255) by the requested duty: the group
// "I2C interface", its edits and shown values, the SCL search and "void I2C_init()". A part
// names its registers and interrupt enable; its record stays its own.
#pragma once

#include "framework/DeviceKit.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

struct SingleAddressI2c {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  int address = 0;         // even
  double highDuty = 50.0;  // per cent; requested, then achieved
  double sclHz = 10000.0;  // requested, then achieved
  // Set for the default and a typed duty: only these go through the rounding of the SCL split;
  // a duty the search wrote back (or a file stored) maps back to the counts it came from.
  bool dutyTyped = true;
  int lowCount = 0;   // computed
  int highCount = 0;  // computed
};

// How the search knows a duty it produced: the high count it implies lies within 1e-5 of a
// whole count, or the duty that count gives lies within 1e-5 per cent of it.
enum class AchievedDuty { NearWholeCount, NearCountDuty };

struct SingleAddressI2cPart {
  const char* addressRegister;  // "I2CSAR"
  const char* lowRegister;      // "I2CSCLLR"
  const char* highRegister;     // "I2CSCLHR"
  const char* modeRegister;     // "I2CMR"
  IrqEnable irq;
  AchievedDuty achieved;
};

void BuildSingleAddressI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const SingleAddressI2c& s);
// An item of "I2C interface"; false when the item belongs to another group.
bool StoreSingleAddressI2cEdit(SingleAddressI2c& s, const CGridProperty* prop);
// The address belongs to a slave, the SCL items to a master; the others are hidden.
void ShowSingleAddressI2cGroup(CGridProperty* group, const SingleAddressI2c& s);
// The request is first held to [fx / 514, fx / 4]; the nearest n wins, the later one on a tie.
void FitSingleAddressI2c(SingleAddressI2c& s, double fx, AchievedDuty achieved);
void EmitSingleAddressI2cInit(CDev_Parent& dev, const SingleAddressI2c& s, const SingleAddressI2cPart& part);

}  // namespace common
