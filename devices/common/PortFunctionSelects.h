// The port-function selection lines of port_init(): a table of registers, each with the pin
// functions whose selection sets its bits.
#pragma once

#include <span>
#include <vector>

class CDev_Parent;

namespace common {

struct PortFunctionSelect {
  const char* statement;  // with one %02X for the mask, or a fixed line when `names` is empty
  const char* comment;
  std::vector<const char*> names;
  std::vector<int> values;  // the bits of each name; empty: by position
};

// "Set port functions", then a line for each register of `selects` in `header`'s function.
void EmitPortFunctionSelects(const CDev_Parent& dev, const char* header, std::span<const PortFunctionSelect> selects);

}  // namespace common
