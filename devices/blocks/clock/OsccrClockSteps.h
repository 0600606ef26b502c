// Form: OSCCR with the HIRC divider in bits 5..3 and the oscillator enables, SCCR selects; steps only.
// Steps of "void clock_init()" on the parts whose OSCCR holds the internal RC's divider (bits
// 5..3) and the oscillator enables, and whose SCCR picks the system clock.
#pragma once

#include "framework/Device.h"
#include "framework/Source.h"

namespace common {

// The internal RC at 0.5 .. 16 MHz (`index` 0..5, made safe here): the divider written through a
// copy of OSCCR, then SCCR 0.
void EmitHircDividerSteps(const FuncHeader& h, int index);
// The same steps after the comment, for a part with other RC frequencies: `bits` into OSCCR's
// divider field.
void EmitHircDividerLines(const FuncHeader& h, int bits);
// The 32.768 kHz sub crystal on SXin/SXout; the part may suggest its XTFLSR filter and drive
// current in commented lines.
void EmitSubCrystalSteps(CDev_Parent& dev, const FuncHeader& h, bool filterHint, bool currentHint);
// The 128 kHz low-speed RC, selected by SCCR = `sccr`.
void EmitLsircSteps(const FuncHeader& h, int sccr);

}  // namespace common
