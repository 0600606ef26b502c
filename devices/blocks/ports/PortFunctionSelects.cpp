/*
 * Writes the port setup of the generated code in two parts: rows of port registers from per-port
 * masks, and function-select registers from tables of pin function names. For the rows, masks are
 * collected from the device, optionally adjusted, then printed port by port. For the selects, the
 * currently selected functions are turned into a mask for each table entry. The variants ending in
 * "Lines" leave out the heading, so a caller can mix in lines of its own.
 */
#include "devices/blocks/ports/PortFunctionSelects.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

// P4 bits 5..3 land in bits 2..0 and P6 bits 2..1 in bits 4..3. For example, 0x28 on P4 and 0x04
// on P6 give 0x05 | 0x10 = 0x15. The span must reach port 6.
int P46Debounce(std::span<const PortMasks> m) {
  return ((m[4].debounce >> 3) & 0x07) | (((m[6].debounce >> 1) & 0x03) << 3);
}

void EmitPortMaskLines(const FuncHeader& h, std::span<const PortMasks> masks, std::span<const PortDebounceLine> debounce,
                       int absent) {
  EmitPortMaskLines(h, masks, debounce, absent, 0);
}

void EmitPortInitMasks(CDev_Parent& dev, int ports, std::span<const PortDebounceLine> debounce, int absent,
                       int noOpenDrain, const std::function<void(std::span<PortMasks>)>& adjust) {
  const FuncHeader h = OpenPortInit(dev);
  PortMasks masks[16];
  ports = ports < 0 ? 0 : ports > 16 ? 16 : ports;
  for (int p = 0; p < ports; ++p) masks[p] = PortMasksOf(dev, p);
  // The adjustment sees all ports before a line is written, so a debounce value built from several
  // ports uses the adjusted masks.
  if (adjust) adjust(std::span<PortMasks>(masks, ports));
  EmitPortMaskLines(h, std::span<const PortMasks>(masks, ports), debounce, absent, noOpenDrain);
}

void EmitPortMaskLines(const FuncHeader& h, std::span<const PortMasks> masks, std::span<const PortDebounceLine> debounce,
                       int absent, int noOpenDrain) {
  // The index is the port number, so an absent port still needs its slot in the span. Numbers
  // print in hex, which makes port 10 "PA".
  for (int i = 0; i < static_cast<int>(masks.size()); ++i) {
    if (i == absent) continue;
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", i, masks[i].direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", i, masks[i].pullUp));
    if (!((noOpenDrain >> i) & 1)) AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", i, masks[i].openDrain));
    // A port gets one line for each matching table entry, and none when it isn't listed.
    for (const PortDebounceLine& d : debounce)
      if (d.port == i) AddCodeLine(d.comment, h, Fmt(d.statement, d.value ? d.value(masks) : masks[i].debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", i, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
}

void EmitPortFunctionSelects(const CDev_Parent& dev, const char* header, std::span<const PortFunctionSelect> selects) {
  AddCodeLine("Set port functions", FuncHeader(header), nullptr);
  EmitPortFunctionSelectLines(dev, header, selects);
}

void EmitPortFunctionSelectLines(const CDev_Parent& dev, const char* header,
                                 std::span<const PortFunctionSelect> selects) {
  const FuncHeader h(header);
  const SelectedFunctions selected(dev);
  for (const PortFunctionSelect& s : selects) {
    // A fixed line is passed on as it stands, without formatting or a mask.
    if (s.names.empty()) {
      AddCodeLine(s.comment, h, s.statement);
      continue;
    }
    const int value = s.values.empty() ? selected.Mask(s.names) : selected.Mask(s.names, s.values);
    AddCodeLine(s.comment, h, Fmt(s.statement, value));
  }
}

void EmitNamedPortSelects(const CDev_Parent& dev, const char* header, std::span<const NamedPortSelect> selects,
                          const std::function<int(int index, int mask)>& adjust) {
  AddCodeLine("Set port functions", FuncHeader(header), nullptr);
  EmitNamedPortSelectLines(dev, header, selects, adjust);
}

void EmitNamedPortSelectLines(const CDev_Parent& dev, const char* header, std::span<const NamedPortSelect> selects,
                              const std::function<int(int index, int mask)>& adjust) {
  const FuncHeader h(header);
  const SelectedFunctions selected(dev);
  for (int i = 0; i < static_cast<int>(selects.size()); ++i) {
    const NamedPortSelect& s = selects[i];
    const std::string reg = s.reg;
    // "P0FSRH" yields "P0" here, and its last letter then adds " High" to the comment.
    const std::string port = reg.substr(0, reg.find("FSR"));
    const char last = reg.back();
    const char* half = last == 'H' ? " High" : last == 'L' ? " Low" : "";
    int mask = s.values.empty() ? selected.Mask(s.names) : selected.Mask(s.names, s.values);
    // The index is the entry's place in the table, so reordering the table also changes what the
    // callback must test. Its return value replaces the mask, so an entry it leaves alone must be
    // returned unchanged.
    if (adjust) mask = adjust(i, mask);
    AddCodeLine(port + " selection" + half, h, Fmt("%s = 0x%02X;", s.reg, mask));
  }
}

}  // namespace common
