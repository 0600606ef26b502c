// Form: six EINTs, edges in EIPOL0 (first four) and EIPOL1 (last two), an IE bit and vector each.
// "void ExINT_init()" of the parts that code six of their external interrupts, each on its own IE
// bit and vector 0..5 in the order given: EIPOL0 takes the first four inputs' edges, EIPOL1 the
// last two's.
#pragma once

#include "framework/Device.h"

namespace common {

// One coded input: its EINT number, its use, its interrupt and its edge (0 rising, 1 falling,
// 2 both; anything else reads as rising).
struct SixInputExtInt {
  int number = 0;
  bool use = false;
  bool interrupt = false;
  int detection = 0;
};

// `highEdgeComment` names EIPOL1's two inputs in its comment.
void EmitSixInputExtInts(CDev_Parent& dev, const SixInputExtInt (&inputs)[6], const char* highEdgeComment);

}  // namespace common
