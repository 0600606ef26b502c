/*
 * Answers which pins offer pull-up, open drain and debounce, and clears the flags of those that
 * don't.
 */
#include "devices/blocks/ports/PinFeatures.h"

#include <string>

#include "framework/Device.h"

namespace common {

bool PinFeatureWithListedDebounce(const CDev_Parent& dev, int pin, int feature,
                                  std::span<const char* const> debouncePins) {
  switch (feature) {
    case PIN_PULLUP:
    case PIN_OPEN_DRAIN:
      return true;
    case PIN_DEBOUNCE: {
      // The name must match a list entry in full, so "P04" doesn't cover "P05".
      const std::string name = dev.GetPinFunctionName(NameIndex(0), pin);
      for (const char* n : debouncePins)
        if (name == n) return true;
      return false;
    }
    default:
      return false;
  }
}

bool PinFeatureWithPortOpenDrain(const CDev_Parent& dev, int pin, int feature, std::string_view openDrainPorts,
                                 std::span<const char* const> debouncePins) {
  if (feature != PIN_OPEN_DRAIN) return PinFeatureWithListedDebounce(dev, pin, feature, debouncePins);
  const std::string name = dev.GetPinFunctionName(NameIndex(0), pin);
  // The character after 'P' is the port: "P12" is accepted when the list contains '1'.
  return name.size() >= 2 && name[0] == 'P' && openDrainPorts.find(name[1]) != std::string_view::npos;
}

void DropUnofferedPinFlags(CDev_Parent& dev) {
  // Pin numbers start at 1. The device is asked for each feature, so its own PinHasFeature decides
  // what is dropped.
  for (int p = 1; p <= dev.pinCount; ++p) {
    pinStruct* pin = dev.GetPin(p);
    if (!pin) continue;
    if (!dev.PinHasFeature(p, PIN_PULLUP)) pin->pullUp = 0;
    if (!dev.PinHasFeature(p, PIN_OPEN_DRAIN)) pin->openDrain = 0;
    if (!dev.PinHasFeature(p, PIN_DEBOUNCE)) pin->debounce = 0;
  }
}

}  // namespace common
