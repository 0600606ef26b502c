// Form: the BUZCR/BUZDR search (prescaler, divider, count) that BuzzerPairBlock settles on.
// The buzzer search of the Folvin-style parts: BUZCR selects a prescaler p (1, 2, 4, ... one of
// `prescalerCount` powers of two), BUZDR a divider d (8, 16, 32, 64) and a count m (1..64); the
// output is fx / (2 p d m).
#pragma once

namespace common {

struct BuzzerPairFit {
  int clockIndex = 0;  // p = 2^clockIndex
  int countHigh = 0;   // d = 8 << countHigh
  int count = 0;       // m - 1
  double frequency = 0.0;
};

// The request is clamped to fx / (128 p_max d_max) .. fx / 16. The pairs are tried prescaler
// outer, divider inner, and the first whose range fx / (64 e) .. fx / e (e = 2 p d) holds the
// request is taken; within it the nearest count wins, ties to the larger count. Run it through
// `SettleOnAchieved`: an achieved frequency on the lower edge of an earlier pair would otherwise
// pick other registers at the next refresh.
BuzzerPairFit FitBuzzerPair(double fx, double frequency, int prescalerCount);

}  // namespace common
