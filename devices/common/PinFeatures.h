// Pin features of the parts whose every pin has a pull-up and an open-drain switch and only some
// port pins a debounce filter.
#pragma once

#include <span>

class CDev_Parent;

namespace common {

// For `PinHasFeature`: pull-up and open drain on every pin; debounce on the pins whose port name
// ("P04" ...) is in `debouncePins`.
bool PinFeatureWithListedDebounce(const CDev_Parent& dev, int pin, int feature,
                                  std::span<const char* const> debouncePins);

}  // namespace common
