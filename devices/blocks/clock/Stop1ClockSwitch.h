// Form: the switch through STOP1 (PCON) with a BCCR settling wait before SCCR; a step others call.
// The clock switch through STOP1 mode in "void clock_init()".
#pragma once

#include <span>
#include <string>

#include "framework/DeviceKit.h"

class CDev_Parent;

namespace common {

// One statement of a generated function with its comment (none when nullptr).
struct CodeLine {
  std::string statement;
  const char* comment = nullptr;
};

// The clock switch through STOP1 mode in "void clock_init()": the BIT interrupt is enabled
// around a 16 ms BIT period, `switchLines` select the new clock, STOP1 is entered and the BIT
// interrupt wakes the part (its routine is generated). The parts write the opening lines in
// one of two orders.
enum class Stop1Order {
  EnableFirst,  // cli; <ie> |= 0x10; sei; empty line; BCCR = 0x05;
  BccrFirst,    // cli; BCCR = 0x05; <ie> |= 0x10; sei; empty line
};
void EmitStop1Switch(CDev_Parent& dev, Stop1Order order, IrqEnable bitIrq, std::span<const CodeLine> switchLines);

}  // namespace common
