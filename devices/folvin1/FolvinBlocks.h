// What the Folvin parts of this folder share beyond the common blocks: the four trigger-source
// timers and the family's timer description, converter triggers and SCCR notes. All three are
// built on the RC-clocked part (devices/families/RcCorePart.h).
#pragma once

#include "devices/families/RcCorePart.h"
#include "devices/blocks/timer/TriggerSourceTimers.h"

namespace folvin {

struct TimerSettings {
  common::TriggerSourceTimer timers[4];  // the block: devices/blocks/timer/TriggerSourceTimers.h
};

// The family's timer inputs: "Clock", "EC0", "EC1" count, "INT0".."INT2" capture as well.
extern const common::TriggerSourceTimerPart kTimerPart;

// The converter's "External trigger" options of the parts with INT0..INT2 and Timer0..Timer3,
// ADCM1's trigger field by option, and their SCCR notes.
extern const char* const kAdcTriggers[8];
extern const int kAdcTriggerBits[8];
extern const char* const kClockNotes[5];

}  // namespace folvin
