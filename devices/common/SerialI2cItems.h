// A USI channel used as I2C, as the parts that name it "I2C<n>" keep it: the settings, the
// "I2C<n> ..." records, the sub-group's items, their edits and the values shown after the SCL
// search. The device keeps the settings, decides where the sub-group goes and runs the search.
#pragma once

#include <span>

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"

namespace common {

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

// The sub-group "I2C<n>" under `parent`; `useItem` puts "Use or not" first, for the parts whose
// channel is switched on in the sub-group itself.
void BuildI2cChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialI2cSettings& c, bool useItem);
// An edit of one of that sub-group's items.
void StoreI2cChannelEdit(SerialI2cSettings& c, const CGridProperty* prop);
// The address for a slave, the SCL frequency and duty for a master.
void ShowI2cChannel(CGridProperty* sub, const SerialI2cSettings& c, bool useItem);

}  // namespace common
