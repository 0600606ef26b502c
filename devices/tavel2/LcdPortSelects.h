// The function selects of ports 4..8 where the family's LCD driver has its COM, SEG and bias
// pins (P4FSR .. P8FSR), as Tavel11, Tavel12 and Tavel13 write them in port_init().
#pragma once

#include <span>

#include "devices/blocks/ports/PortFunctionSelects.h"

namespace tavel2 {

std::span<const common::PortFunctionSelect> LcdPortSelects();

}  // namespace tavel2
