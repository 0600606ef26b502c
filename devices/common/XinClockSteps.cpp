/*
 * Emits the switch in an order that keeps a clock running: the internal RCs stop last, after the
 * external oscillator has settled and SCCR has selected it.
 */
#include "devices/common/XinClockSteps.h"

namespace common {

void EmitXinOscillatorSteps(CDev_Parent& dev, const FuncHeader& h) {
  AddCodeLine("external clock", h, nullptr);
  dev.RequirePinFunction("Xin", "OSC");
  dev.RequirePinFunction("Xout", "OSC");
  AddCodeLine("Enable Ext. OSC", h, "OSCCR |= 0x02;");
  AddCodeLine("Set waiting time : 16ms@1MHz", h, "BITCR = 0x09;");
  AddCodeLine("Ext. OSC stabilizing time", h, "while((BITCR & 0x80) == 0);");
  AddCodeLine("Change to Ext. OSC", h, "SCCR = 0x01;");
  AddCodeLine("Disable Low & High Freq. IRC", h, "OSCCR |= 0x24;");
}

}  // namespace common
