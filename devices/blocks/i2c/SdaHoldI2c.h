// Form: I2CMR0 with two addresses and an SDA hold time; one channel's init lines, the record stays.
// An I2C channel with two slave addresses and an SDA hold time: the common I2C settings and items
// plus "SDA hold time", and the lines one channel writes into "void I2C_init()". The part keeps
// its record, its pin check and its interrupt enable.
#pragma once

#include "devices/blocks/i2c/I2cBlock.h"

class CDataReader;
class CDataWriter;
class FuncHeader;

namespace common {

struct SdaHoldI2cSettings : I2cSettings {
  bool sdaHold = true;
};

// "I2C use interrupt master sdaHold address0 address1 duty frequency": every line is read, the
// last one wins; addresses are made even, the duty kept within 0..100, and a stored duty counts
// as written back.
void ReadSdaHoldI2cRecord(SdaHoldI2cSettings& s, const CDataReader* in);
void WriteSdaHoldI2cRecord(const SdaHoldI2cSettings& s, CDataWriter* out);

// The interface's items (AddI2cItems) and then "SDA hold time", in `group`.
void AddSdaHoldI2cItems(CDev_Parent& dev, CGridProperty* group, const SdaHoldI2cSettings& s);
// An edit of one of those items.
void StoreSdaHoldI2cItem(SdaHoldI2cSettings& s, const CGridProperty* prop);
// The master (SCL counts) or slave (addresses) lines, the mode and the SDA hold line of channel
// `n` (I2CSCLLR<n>, I2CSAR<n>0, I2CMR<n>0, I2CMR<n>1); a part with a single channel passes n < 0
// and its registers carry no channel digit (I2CSCLLR, I2CSAR0, I2CMR, I2CMR1).
void EmitSdaHoldI2cLines(const FuncHeader& h, const SdaHoldI2cSettings& s, int n);

}  // namespace common
