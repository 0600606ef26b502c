// The switch of "void clock_init()" to an external oscillator on Xin/Xout on the parts whose
// OSCCR enables it and whose basic interval timer times its settling.
#pragma once

#include "framework/Device.h"
#include "framework/Source.h"

namespace common {

// Claims Xin and Xout, enables the oscillator, waits 16 ms (at 1 MHz) on BITCR, switches SCCR
// to it and stops both internal RCs.
void EmitXinOscillatorSteps(CDev_Parent& dev, const FuncHeader& h);

}  // namespace common
