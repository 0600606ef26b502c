// The groups that the parts with the FADPCM timer bank and their sibling without a decoder all
// have: pins, A/D convertor, basic interval timer, buzzer, external interrupts, I2C, SPI and
// UART, watch-dog and watch timer. Their edits and shown values, so that a device's dispatch
// lists only its clock, its timers and what it has beyond them.
#pragma once

#include <span>
#include <string>

#include "devices/common/DetectionInputs.h"
#include "devices/common/FadpcmPartBlocks.h"
#include "devices/common/FadpcmPartSerial.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common::fadpcm_part {

struct SharedGroups {
  AdcBlock& adc;
  BitBlock& bit;
  BuzzerBlock& buzzer;
  std::span<DetectionInput> extInts;
  std::string (*extIntName)(int);
  I2cChannels& i2c;
  SpiChannels& spi;
  UartChannels& uart;
  const SpiVariant& spiVariant;
  WatchdogBlock& wdt;
  WatchTimerBlock& watchTimer;

  // The edit of an item of one of these groups; false when the item is in another group.
  bool StoreEdit(CDev_Parent& dev, const CGridProperty* prop) const;
  // Shows `group` when it is one of these ("I/O ports" refreshes every pin item); false for
  // another group.
  bool Show(CDev_Parent& dev, CPropertyGrid* grid, CGridProperty* group) const;
};

}  // namespace common::fadpcm_part
