// Form: two even addresses, SCL n = 4..2044 split by duty; whole block, one or two channels.
// The I2C interface with two even slave addresses, or as master an SCL of n system clocks
// (n = 4 .. 2044) split into high and low counts by the requested duty. Its record ("I2C"),
// group ("I2C interface"), edits, SCL search and "void I2C_init()"; a part with two such
// channels keeps them as "I2C0"/"I2C1" records and sub-groups of the same items. The parts
// differ in whether the items a mode does not use are disabled or hidden, in the interrupt
// enable and in the pin check.
#pragma once

#include <span>

#include "framework/DeviceKit.h"

namespace common {

struct TwoAddressI2c {
  bool use = false;
  bool interrupt = false;
  bool master = false;
  int address0 = 0;  // even
  int address1 = 0;  // even
  double highDuty = 50.0;  // per cent; requested, then achieved
  double sclHz = 10000.0;  // requested, then achieved
  // Computed by the SCL search.
  int lowCount = 0;
  int highCount = 0;
};

// Every "I2C" line is read (the last one counts); addresses are made even, the duty kept
// within 0..100 %.
void ReadTwoAddressI2cRecord(TwoAddressI2c& s, const CDataReader* in);
void WriteTwoAddressI2cRecord(const TwoAddressI2c& s, CDataWriter* out);
// The "I2C<n>" records of a part with several channels, made safe the same way.
void ReadTwoAddressI2cChannels(std::span<TwoAddressI2c> channels, const CDataReader* in);
void WriteTwoAddressI2cChannels(std::span<const TwoAddressI2c> channels, CDataWriter* out);
void BuildTwoAddressI2cGroup(CDev_Parent& dev, CPropertyGrid* grid, const TwoAddressI2c& s);
// The items of one channel in `group` (the group or a channel's sub-group).
void AddTwoAddressI2cItems(CDev_Parent& dev, CGridProperty* group, const TwoAddressI2c& s);
// An item of "I2C interface"; false when the item is not one of them.
bool StoreTwoAddressI2cEdit(TwoAddressI2c& s, const CGridProperty* prop);
// An item of one channel, whichever group holds it.
void StoreTwoAddressI2cItem(TwoAddressI2c& s, const CGridProperty* prop);
// The addresses belong to a slave and the SCL items to a master: the others are disabled, or
// hidden when `hideUnused`.
void ShowTwoAddressI2cGroup(CGridProperty* group, const TwoAddressI2c& s, bool hideUnused);
// The SCL search (FitSclQuad); a duty it can produce keeps its own high count.
void BestFitTwoAddressI2c(TwoAddressI2c& s, double fx);
// The pin check of the parts with one SDA/SCL pair.
void RequireSdaSclPins(CDev_Parent& dev);

// "void I2C_init()" when used: the register lines, `pinCheck`'s warning, then the interrupt enable.
void EmitTwoAddressI2cInit(CDev_Parent& dev, const TwoAddressI2c& s, IrqEnable irq, void (*pinCheck)(CDev_Parent&));

}  // namespace common
