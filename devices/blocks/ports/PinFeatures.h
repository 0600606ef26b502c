// Form: no registers: which pins take pull-up, open-drain and (listed pins only) debounce.
// Pin features of the parts whose every pin has a pull-up and an open-drain switch and only some
// port pins a debounce filter.
#pragma once

#include <span>
#include <string_view>

class CDev_Parent;

namespace common {

// For `PinHasFeature`: pull-up and open drain on every pin; debounce on the pins whose port name
// ("P04" ...) is in `debouncePins`.
bool PinFeatureWithListedDebounce(const CDev_Parent& dev, int pin, int feature,
                                  std::span<const char* const> debouncePins);
// The same, but open drain only on the pins of the ports whose digit is in `openDrainPorts`
// ("012" for P0x, P1x and P2x).
bool PinFeatureWithPortOpenDrain(const CDev_Parent& dev, int pin, int feature, std::string_view openDrainPorts,
                                 std::span<const char* const> debouncePins);

// For `ReadPorts`: drops the pull-up, open-drain and debounce flags of the pins without that
// feature, which would otherwise land in another pin's (or register's) bits.
void DropUnofferedPinFlags(CDev_Parent& dev);

}  // namespace common
