// The interrupt vectors of the parts with a FADPCM decoder, LCD driver and PWMout block: the
// routine names in vector order and the flags their shared vectors test and clear. Vector 21
// (the external interrupts from A) differs by part: its routine and flags are the part's own.
#pragma once

#include <span>

class CDev_Parent;

namespace common {

struct FlagClear {
  const char* reg;
  int mask;
  const char* text;
};

// Adds the 24 vectors in order; `ext21Routine` and `ext21Text` name vector 21.
void AddFadpcmPartVectors(CDev_Parent& dev, const char* ext21Routine, const char* ext21Text);

// The flags of a shared vector, in the order the routine tests them; empty for vector 21 and for
// a vector with a single source.
std::span<const FlagClear> FadpcmPartVectorFlags(int vector);

// "\tif (REG & 0xMM) REG &= ~0xMM;\t// clear TEXT" for each flag, into the vector's routine
// (T8ISR is cleared by writing its other bits: "REG = ~0xMM").
void EmitFlagClears(CDev_Parent& dev, int vector, std::span<const FlagClear> flags);

}  // namespace common
