/*
 * Routes searches, grid edits and refreshes to the blocks that several devices have in common. An
 * edit is routed by the name of the item's parent group, a refresh by the group's own name. Both
 * routes report false for a group they do not know, which lets the calling device handle its own
 * groups.
 */
#include "devices/families/FadpcmPartGroups.h"

#include "devices/families/FadpcmPartExtInts.h"
#include "framework/Device.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common::fadpcm_part {

void SharedBlocks::FitShared(double fx) {
  bit.BestFit(fx);
  buzzer.Fit(fx);
  for (auto& c : i2c) FitScl(c, fx);
  // Only the two USI channels have their speed in Hz searched for; SPI2 and SPI3 pick a fixed
  // divider by index.
  for (int n = 0; n < 2; ++n) FitUsiSpiSpeed(spi[n], fx);
  for (int n = 0; n < 5; ++n) FitBaud(uart[n], n, fx);
}

// The external interrupt and serial stores sit inside a condition: each tries the edit and tells
// whether the group was its own, so the serial one runs only after the interrupt one has declined.
bool SharedBlocks::StoreSharedEdit(CDev_Parent& dev, const CGridProperty* prop, std::span<DetectionInput> extInts,
                                   std::string (*extIntName)(int), const SpiVariant& spiVariant,
                                   const AdccrlAdcForm& adcForm) {
  const std::string& group = prop->GetParent()->GetName();
  if (!group.empty() && group[0] == '#') {
    dev.StoreIoPortProperty(prop);
  } else if (EqualsNoCase(group, "A/D convertor")) {
    adc.Store(prop, adcForm);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    bit.Store(prop, kBitForm);
  } else if (EqualsNoCase(group, "Buzzer")) {
    buzzer.Store(prop);
  } else if (StoreExtIntEdit(extInts, prop, extIntName) || StoreSerialEdit(prop, i2c, spi, uart, spiVariant)) {
    // stored by the block
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(dev, prop);
  } else if (EqualsNoCase(group, "Watch timer")) {
    watchTimer.Store(prop);
  } else {
    return false;
  }
  return true;
}

bool SharedBlocks::ShowShared(CDev_Parent& dev, CPropertyGrid* grid, CGridProperty* group,
                              const SpiVariant& spiVariant) const {
  const std::string& name = group->GetName();
  if (EqualsNoCase(name, "I/O ports")) {
    dev.RefreshIoPortProperties(grid);
  } else if (StartsWithNoCase(name, "Basic")) {
    bit.Show(group);
  } else if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(group);
  } else if (EqualsNoCase(name, "I2C interface")) {
    ShowI2c(group, i2c);
  } else if (StartsWithNoCase(name, "SPI")) {
    ShowSpi(group, spi, spiVariant);
  } else if (StartsWithNoCase(name, "UART")) {
    ShowUart(group, uart);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(group);
  } else if (EqualsNoCase(name, "Watch timer")) {
    watchTimer.Show(group);
  } else {
    return false;
  }
  return true;
}

}  // namespace common::fadpcm_part
