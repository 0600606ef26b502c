#include "devices/blocks/buzzer/BuzzerPairSearch.h"

#include <cmath>

#include "framework/DeviceKit.h"

namespace common {

BuzzerPairFit FitBuzzerPair(double fx, double frequency, int prescalerCount) {
  const double largestE = 2.0 * (1 << (prescalerCount - 1)) * 64;
  const double f = ClampReal(frequency, fx / (64 * largestE), fx / 16);
  BuzzerPairFit best;
  best.clockIndex = prescalerCount - 1;
  best.countHigh = 3;
  bool found = false;
  for (int i = 0; i < prescalerCount && !found; ++i) {
    for (int j = 0; j < 4 && !found; ++j) {
      const double e = 2.0 * (1 << i) * (8 << j);
      if (fx / (64 * e) <= f && f <= fx / e) {
        best.clockIndex = i;
        best.countHigh = j;
        found = true;
      }
    }
  }
  const double e = 2.0 * (1 << best.clockIndex) * (8 << best.countHigh);
  NearestFit fit;
  int bestM = 64;
  for (int m = 1; m <= 64; ++m)
    if (fit.Offer(std::fabs(f - fx / (e * m)))) bestM = m;
  best.count = bestM - 1;
  best.frequency = fx / (e * bestM);
  return best;
}

}  // namespace common
