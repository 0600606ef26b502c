// The period a timer's "Period (ms)" or "Frequency (Hz)" item stores when a number is typed.
#pragma once

#include <algorithm>

namespace common {

// `floor` is the part's stand-in for a typed value of 0 or less; it is also the smallest
// frequency the item takes, so a typed period stays within floor .. 1000 / floor. A period no
// search re-derives (a timer counting an input) is kept as typed, and a frequency such as 1e-300
// would otherwise make it infinite or wider than a record line holds.
inline double TypedPeriodMs(double ms, double floor) { return ms <= 0 ? floor : std::min(ms, 1000 / floor); }
inline double TypedFrequencyPeriodMs(double hz, double floor) {
  return 1000 / (hz <= 0 ? floor : std::max(hz, floor));
}

}  // namespace common
