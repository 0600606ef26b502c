// The blocks that the parts with the FADPCM timer bank and their sibling without a decoder all
// have: A/D convertor, basic interval timer, buzzer, I2C, SPI and UART, watch-dog and watch
// timer, with the pin groups' and external interrupts' edits. Their searches, edits and shown
// values, so that a device's course lists only its clock, its timers and what it has beyond them.
#pragma once

#include <span>
#include <string>

#include "devices/blocks/extint/DetectionInputs.h"
#include "devices/families/FadpcmPartBlocks.h"
#include "devices/families/FadpcmPartSerial.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common::fadpcm_part {

// The blocks themselves; a device derives from this and keeps its own beside them.
struct SharedBlocks {
  AdcBlock adc;
  BitBlock bit;
  BuzzerBlock buzzer;
  I2cChannel i2c[2];
  SpiChannel spi[4];
  UartChannel uart[5];
  WatchdogBlock wdt;
  WatchTimerBlock watchTimer;

  // The searches of the BIT, the buzzer, the I2C clocks, the USI channels' SPI speed and the
  // baud rates; none depends on another's result.
  void FitShared(double fx);
  // The edit of an item of one of these groups (`extInts` named by `extIntName`, the converter
  // of form `adcForm`); false when the item is in another group.
  bool StoreSharedEdit(CDev_Parent& dev, const CGridProperty* prop, std::span<DetectionInput> extInts,
                       std::string (*extIntName)(int), const SpiVariant& spiVariant, const AdccrlAdcForm& adcForm);
  // Shows `group` when it is one of these ("I/O ports" refreshes every pin item); false for
  // another group.
  bool ShowShared(CDev_Parent& dev, CPropertyGrid* grid, CGridProperty* group, const SpiVariant& spiVariant) const;
};

}  // namespace common::fadpcm_part
