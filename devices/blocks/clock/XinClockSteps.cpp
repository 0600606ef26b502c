/*
 * Writes the steps that start an oscillator on Xin/Xout, wait for it and move the clock to it.
 */
#include "devices/blocks/clock/XinClockSteps.h"

namespace common {

void EmitXinOscillatorSteps(CDev_Parent& dev, const FuncHeader& h, const XinOscillatorLines& lines) {
  AddCodeLine("external clock", h, nullptr);
  dev.RequirePinFunction("Xin", "OSC");
  dev.RequirePinFunction("Xout", "OSC");
  if (lines.filter) AddCodeLine(lines.filterComment, h, lines.filter);
  AddCodeLine(lines.enableComment, h, lines.enable);
  AddCodeLine("Set waiting time : 16ms@1MHz", h, "BITCR = 0x09;");
  // The generated loop spins until bit 7 of BITCR is set, so SCCR selects the oscillator only
  // after it has settled.
  AddCodeLine("Ext. OSC stabilizing time", h, "while((BITCR & 0x80) == 0);");
  AddCodeLine("Change to Ext. OSC", h, "SCCR = 0x01;");
  // Comes last because the part still runs from the internal RC until SCCR is written.
  AddCodeLine(lines.stopComment, h, lines.stop);
}

void EmitExternalOscSwitch(CDev_Parent& dev, FuncHeader h) {
  static constexpr XinOscillatorLines kLines{"Enable int. 1MHz and Ext. OSC", "OSCCR = 0x0A;", "Disable Int. OSC",
                                            "OSCCR |= 0x04;"};
  // kLines names no filter, so that optional step is skipped here.
  EmitXinOscillatorSteps(dev, h, kLines);
}

void EmitStabilizingWait(std::string_view comment) {
  const char* h = "void clock_init()";
  AddCodeLine("Set waiting time", FuncHeader(h), "BITCR = 0x09;");
  AddCodeLine(comment, FuncHeader(h), "while((BITCR & 0x80) == 0);");
  AddCodeLine(nullptr, FuncHeader(h), nullptr);
}

}  // namespace common
