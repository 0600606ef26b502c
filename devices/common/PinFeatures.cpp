/*
 * Tells whether a pin has a given feature, deciding debounce by a search through a list of names.
 */
#include "devices/common/PinFeatures.h"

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
      // The comparison is exact, so the list must spell each pin as its name at index 0.
      const std::string name = dev.GetPinFunctionName(NameIndex(0), pin);
      for (const char* n : debouncePins)
        if (name == n) return true;
      return false;
    }
    default:
      return false;
  }
}

}  // namespace common
