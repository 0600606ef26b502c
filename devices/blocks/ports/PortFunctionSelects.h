// Form: P<n>IO/PU/OD rows and the P<n>FSR function-select registers from a table.
// The port-function selection lines of port_init(): a table of registers, each with the pin
// functions whose selection sets its bits.
#pragma once

#include <functional>
#include <span>
#include <vector>

class CDev_Parent;
class FuncHeader;
struct PortMasks;

namespace common {

struct PortFunctionSelect {
  const char* statement;  // with one %02X for the mask, or a fixed line when `names` is empty
  const char* comment;
  std::vector<const char*> names;
  std::vector<int> values;  // the bits of each name; empty: by position
};

// A debounce register line of port_init(), written after port `port`'s open-drain line: `statement`
// with one %02X for `value(masks)`, or for the port's own debounce mask when `value` is null.
struct PortDebounceLine {
  int port;
  const char* comment;
  const char* statement;
  int (*value)(std::span<const PortMasks> masks) = nullptr;
};

// P46DB of the parts whose ports 4 and 6 share one: P4[5..3] and P6[2..1].
int P46Debounce(std::span<const PortMasks> masks);

// The direction, pull-up, open-drain, debounce and initial value lines of ports 0..masks.size()-1
// in `h`, each followed by a blank line; port `absent` has none.
void EmitPortMaskLines(const FuncHeader& h, std::span<const PortMasks> masks, std::span<const PortDebounceLine> debounce,
                       int absent = -1);
// The same, where a port whose bit is set in `noOpenDrain` has no open-drain line.
void EmitPortMaskLines(const FuncHeader& h, std::span<const PortMasks> masks, std::span<const PortDebounceLine> debounce,
                       int absent, int noOpenDrain);

// Opens "void port_init()" with the pin comments and writes the lines above for the part's ports
// 0..ports-1 (at most sixteen), as they are selected; `adjust` (when given) changes the masks first
// (pins that carry a crystal are not pulled up, say).
void EmitPortInitMasks(CDev_Parent& dev, int ports, std::span<const PortDebounceLine> debounce, int absent = -1,
                       int noOpenDrain = 0, const std::function<void(std::span<PortMasks>)>& adjust = nullptr);

// "Set port functions", then a line for each register of `selects` in `header`'s function.
void EmitPortFunctionSelects(const CDev_Parent& dev, const char* header, std::span<const PortFunctionSelect> selects);
// The lines of `selects` alone, for a part that writes a register of its own between them.
void EmitPortFunctionSelectLines(const CDev_Parent& dev, const char* header,
                                 std::span<const PortFunctionSelect> selects);

// A selection register whose line follows from its name: "P0FSRH" writes "P0FSRH = 0x%02X;"
// under "P0 selection High", an "L" ending "Low", a plain "FSR" no suffix.
struct NamedPortSelect {
  const char* reg;
  std::vector<const char*> names;
  std::vector<int> values;  // the bits of each name; empty: by position
};

// "Set port functions", then a line for each register of `selects`; `adjust` (when given) may
// change register `index`'s mask before it is written.
void EmitNamedPortSelects(const CDev_Parent& dev, const char* header, std::span<const NamedPortSelect> selects,
                          const std::function<int(int index, int mask)>& adjust = nullptr);
// The lines alone.
void EmitNamedPortSelectLines(const CDev_Parent& dev, const char* header, std::span<const NamedPortSelect> selects,
                              const std::function<int(int index, int mask)>& adjust = nullptr);

}  // namespace common
