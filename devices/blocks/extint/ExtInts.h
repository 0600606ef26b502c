// Form: INT0..INT<n-1> as detection inputs (EIENAB/EIEDGE/EIPOLA), one init for eight inputs.
// The external interrupts INT0..INT<n-1> of the early-series parts: the settings are the common
// detection inputs, with their "EXTINT%d" records, group and edits (each part with its own
// detection choices). The eight-interrupt parts also share "void ExINT_init()"; the others write
// their own, since their registers are laid out otherwise.
#pragma once

#include <span>

#include "devices/blocks/extint/DetectionInputs.h"
#include "framework/DeviceKit.h"

namespace early {

// An input's use, interrupt and detection (an index into the part's detection choices).
using ExtIntSetting = common::DetectionInput;

// Opens `function` ("void ExINT_init()") when any of `ints` is used, with a warning for each used
// `prefix`<n> whose pin function is not selected; false, and nothing written, when none is used.
bool OpenExtIntInit(CDev_Parent& dev, std::span<const ExtIntSetting> ints, const char* prefix = "INT",
                    const char* function = "void ExINT_init()");
// The positive- and negative-edge masks of the used inputs of the three edge choices (RISING,
// FALLING, BOTH).
struct EdgeMasks {
  int positive = 0;
  int negative = 0;
};
EdgeMasks EdgeDetectionMasks(std::span<const ExtIntSetting> ints);

// "void ExINT_init()" of the eight-interrupt parts. Four detections (level HIGH/LOW, edge
// RISING/FALLING) set EIEDGE and EIPOLA; six add the "both" choices and EIBOTH. INT0..3 enable
// in `ie0`, INT4/5 in `ie4`, INT6/7 in `ie5`; INT4..7 have vectors 28..31.
struct ExtIntEnables {
  const char* ie0;
  const char* ie4;
  const char* ie5;
};
void EmitEightExtIntInit(CDev_Parent& dev, std::span<const ExtIntSetting> ints, bool sixDetections,
                         const ExtIntEnables& enables);

}  // namespace early
