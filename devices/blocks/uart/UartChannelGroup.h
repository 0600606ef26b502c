// Form: no registers: the grid items of one UartChannel; records and edits stay with the part.
// The grid items of one UART channel (common::UartChannel): use, Rx and Tx interrupts, operation,
// baud rate, parity, data and stop bits, the two counts chosen from their ranges only. The
// records and the edits stay with each part: they make damaged values safe and read typed text
// each in their own way.
#pragma once

#include "devices/blocks/serial/SerialBlocks.h"

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

// `asyncOnly`: a part without the synchronous mode has no "Operation" item.
void AddUartItems(CDev_Parent& dev, CGridProperty* group, const UartChannel& u, bool asyncOnly = false);
// The group "UART interface" with those items.
void BuildUartInterfaceGroup(CDev_Parent& dev, CPropertyGrid* grid, const UartChannel& u, bool asyncOnly = false);

}  // namespace common
