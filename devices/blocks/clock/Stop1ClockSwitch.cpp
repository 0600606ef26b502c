/*
 * Writes the clock_init() lines that change the clock through STOP1, framing the caller's switch
 * lines with the BIT interrupt's enable and disable.
 */
#include "devices/blocks/clock/Stop1ClockSwitch.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitStop1Switch(CDev_Parent& dev, Stop1Order order, IrqEnable bitIrq,
                     std::span<const CodeLine> switchLines) {
  const FuncHeader h("void clock_init()");
  const std::string enable = Fmt("%s |= 0x%02X;", bitIrq.reg, bitIrq.bit & 0xFF);
  AddCodeLine(nullptr, h, "cli();");
  // This test and its counterpart below are exclusive, so the BCCR line is written once, either
  // before the enable or after the empty line.
  if (order == Stop1Order::BccrFirst) AddCodeLine("16msec BIT", h, "BCCR = 0x05;");
  AddCodeLine("Enable BIT interrupt", h, enable);
  AddCodeLine(nullptr, h, "sei();");
  AddCodeLine(nullptr, h, nullptr);
  if (order == Stop1Order::EnableFirst) AddCodeLine("16msec BIT", h, "BCCR = 0x05;");
  // The caller's lines keep their order and must precede the PCON line, since the part stops
  // there.
  for (const CodeLine& line : switchLines) AddCodeLine(line.comment, h, line.statement);
  AddCodeLine("STOP1 mode entry", h, "PCON = 0x03;");
  for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
  AddCodeLine("clock changed", h, "SCCR &= ~0x80;");
  AddCodeLine("Disable BIT interrupt", h, Fmt("%s &= ~0x%02X;", bitIrq.reg, bitIrq.bit & 0xFF));
  // The BIT interrupt is what wakes the part from STOP1, so its routine must exist.
  dev.EmitInterruptRoutine(bitIrq.vector);
}

}  // namespace common
