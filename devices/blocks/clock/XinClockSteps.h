// Form: OSCCR enables Xin/Xout and BITCR times the settling before SCCR; a step others call.
// The switch of "void clock_init()" to an external oscillator on Xin/Xout on the parts whose
// OSCCR enables it and whose basic interval timer times its settling.
#pragma once

#include <string_view>

#include "framework/Device.h"
#include "framework/Source.h"

namespace common {

// The two OSCCR lines that differ between the parts: the oscillator's enable, and stopping the
// internal RC(s) once the clock has switched.
struct XinOscillatorLines {
  const char* enableComment;
  const char* enable;
  const char* stopComment;
  const char* stop;
  // A line some parts write between taking the pins and the enable (an XTFLSR filter); none
  // when null.
  const char* filterComment = nullptr;
  const char* filter = nullptr;
};
inline constexpr XinOscillatorLines kXinStopsBothIrcs{"Enable Ext. OSC", "OSCCR |= 0x02;",
                                                      "Disable Low & High Freq. IRC", "OSCCR |= 0x24;"};

// Claims Xin and Xout, enables the oscillator, waits 16 ms (at 1 MHz) on BITCR, switches SCCR
// to it and stops the internal RC(s).
void EmitXinOscillatorSteps(CDev_Parent& dev, const FuncHeader& h, const XinOscillatorLines& lines = kXinStopsBothIrcs);

// The switch to an external oscillator on Xin/Xout, in `h`: "external clock", the two pins taken
// for the oscillator, the internal 1 MHz and the oscillator enabled (OSCCR), the BITCR settling
// wait, SCCR set to the oscillator and the internal RC switched off.
void EmitExternalOscSwitch(CDev_Parent& dev, FuncHeader h);

// "BITCR" wait for an oscillator to settle, in "void clock_init()".
void EmitStabilizingWait(std::string_view comment);

}  // namespace common
