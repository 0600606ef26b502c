/*
 * Turns a table of register selections into code lines, in table order under one heading. An entry
 * without names is a fixed line: its statement skips Fmt, so a percent sign in it needs no
 * escaping there.
 */
#include "devices/common/PortFunctionSelects.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitPortFunctionSelects(const CDev_Parent& dev, const char* header, std::span<const PortFunctionSelect> selects) {
  const FuncHeader h(header);
  AddCodeLine("Set port functions", h, nullptr);
  const SelectedFunctions selected(dev);
  for (const PortFunctionSelect& s : selects) {
    if (s.names.empty()) {
      AddCodeLine(s.comment, h, s.statement);
      continue;
    }
    const int value = s.values.empty() ? selected.Mask(s.names) : selected.Mask(s.names, s.values);
    AddCodeLine(s.comment, h, Fmt(s.statement, value));
  }
}

}  // namespace common
