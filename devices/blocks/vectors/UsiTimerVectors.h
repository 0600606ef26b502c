// Form: the fixed 0..23 layout of USI0, six timers and thirteen EINTs; the part adds its own slots.
// The vector table of the parts built around USI0, the six-timer block and the thirteen
// external interrupts: the vectors they all lay out alike, and the few that are each part's own.
#pragma once

#include <span>

#include "devices/blocks/vectors/VectorSlots.h"

namespace common {

// Clears the table and lays out vectors 0..23: a slot of `own` first, else the shared one, else
// a free slot.
void SetUsiTimerVectors(CDev_Parent& dev, std::span<const VectorSlot> own);

}  // namespace common
