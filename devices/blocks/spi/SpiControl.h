// Form: the SPICR value alone: bit order, edge, master flag, speed codes 4, 0, 5, 1, 6, 2, 3.
// The SPICR value of the Folvin-style SPI block (also the family's second and third SPI
// channels): bit order, clock edge choice, master flag and the master's speed code.
#pragma once

namespace common {

// Speed index 0..6 stands for fx/2 .. fx/128; the register's codes for them are 4, 0, 5, 1,
// 6, 2, 3 (any other index gives 0). A slave writes no speed code.
int SpiControlValue(bool msbFirst, int edge, bool master, int speedIndex);

}  // namespace common
