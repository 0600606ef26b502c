// Form: EIENAB/EIEDGE/EIPOLA/EIBOTH, level or edge per input; inputs, records, items, init.
// Inputs that raise their flag on a level or an edge: external interrupt pins, comparator
// outputs, zero-cross detectors. Their records ("EXTINT0 ...", "COMP3 ..."), the three items of
// an input's sub-group, the edits, the four detection registers (enable, level/edge, polarity,
// both polarities) and the "void ExINT_init()" emitter. A device owns an array of inputs and
// passes in its pin names and comments.
#pragma once

#include <functional>
#include <span>
#include <string_view>

class CDataReader;
class CDataWriter;
class CDev_Parent;
class CGridProperty;
class CPropertyGrid;
class FuncHeader;

namespace common {

struct DetectionInput {
  bool use = false;
  bool interrupt = false;
  int detection = 0;  // level HIGH, level LOW, level BOTH, edge RISING, edge FALLING, edge BOTH
};

// The "Detection" options.
extern const char* const kDetectionOptions[6];

// "<tag><n> %d %d %d" lines: every line, the number selects the input; a number outside the
// inputs is skipped and a detection outside the list reads as 0.
void ReadDetectionInputs(const CDataReader* in, const char* tag, std::span<DetectionInput> inputs);
// The same for a part with only the first `detections` choices (or choices of its own): a detection
// beyond them reads as the first.
void ReadDetectionInputs(const CDataReader* in, const char* tag, std::span<DetectionInput> inputs, int detections);
void WriteDetectionInputs(CDataWriter* out, const char* tag, std::span<const DetectionInput> inputs);
// "Use or not", "Interrupt", "Detection" in a sub-group.
void AddDetectionItems(CDev_Parent& dev, CGridProperty* group, const DetectionInput& input);
bool StoreDetectionEdit(DetectionInput& input, const CGridProperty* prop);

// The registers of a block of inputs: enabled inputs, edge (not level), low/falling polarity,
// both polarities, and the inputs whose interrupt is on.
struct DetectionMasks {
  int enable = 0;
  int edge = 0;
  int polarity = 0;
  int both = 0;
  int interrupt = 0;
};
// Adds `input`'s detection at `bit` (enable, edge, polarity, both; the interrupt is the caller's).
void AddDetection(const DetectionInput& input, int bit, DetectionMasks& m);
// Bit n of each register for used input n, the interrupt mask included.
DetectionMasks DetectionMasksOf(std::span<const DetectionInput> inputs);

// ---- External interrupt inputs --------------------------------------------------------------
// The group "Ext. interrupt" with a sub-group "<prefix><n>" ("INT0", "EINT0") for every input
// whose pin, of the same name, some pin carries.
void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                      const char* prefix);
// The same with the part's own detection choices and their help text.
void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const DetectionInput> inputs,
                      const char* prefix, std::span<const char* const> detections, const char* help);
// Stores an edit of a sub-group "<prefix><n>"; false when the group names none of the inputs.
bool StoreExtIntEdit(std::span<DetectionInput> inputs, const CGridProperty* prop, const char* prefix);
// "void ExINT_init()" when an input is used: input n raises vector n, enabled by bit n of IE;
// `prefix` names the pins and `enableComment` the IE line's comment.
void EmitExtIntInit(CDev_Parent& dev, std::span<const DetectionInput> inputs, const char* prefix,
                    const char* enableComment);
// The same with the part's own interrupt enables: `enables` writes them, and the routines, from
// the mask of the inputs that interrupt, after the flags are cleared.
void EmitExtIntInit(CDev_Parent& dev, std::span<const DetectionInput> inputs, const char* prefix,
                    const std::function<void(FuncHeader, int)>& enables);

}  // namespace common
