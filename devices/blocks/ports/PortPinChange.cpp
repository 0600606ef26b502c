/*
 * Writes the port registers of port_init() and manages the pin change interrupt as one 8-bit mask,
 * with a bit for each pin of a port. The mask is loaded from its record, shown and edited through
 * an item in each pin's group, and finally written as a register line with the interrupt enable.
 * Grid items carry no pin number of their own, so edits and display recover it from the name of
 * the group around them.
 */
#include "devices/blocks/ports/PortPinChange.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
// The number of the pin whose group holds an item ("#5   : P04/AN4"), 0 when none.
int PinOfGroup(const CGridProperty* group) {
  if (!group) return 0;
  const std::string& name = group->GetName();
  int pin = 0;
  // At most three characters after '#' are scanned, so "#5   : P04/AN4" gives 5 and the port name
  // is never reached.
  if (name.size() < 2 || name[0] != '#' || ScanRecord(std::string_view(name).substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}
}  // namespace

void EmitPortRegisters(const CDev_Parent& dev, std::span<const int> ports, int noPullUp) {
  const FuncHeader h("void port_init()");
  for (int x : ports) {
    PortMasks m = PortMasksOf(dev, x);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", x, m.direction));
    // Bit x of noPullUp leaves out the pull-up line of port x; the other lines are still written.
    if (!((noPullUp >> x) & 1)) AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", x, m.pullUp));
    AddCodeLine("open drain", h, Fmt("P%XOD = 0x%02X;", x, m.openDrain));
    AddCodeLine("debounce", h, Fmt("P%XDB = 0x%02X;", x, m.debounce));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", x, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
}

FuncHeader OpenPortInit(CDev_Parent& dev, std::span<const int> ports, int noPullUp) {
  const FuncHeader h("void port_init()");
  OpenInitFunction(h, "initialize ports");
  dev.EmitPortInitComments();
  EmitPortRegisters(dev, ports, noPullUp);
  // The returned header lets the caller add further lines to the same function.
  return h;
}

FuncHeader OpenPortInit(CDev_Parent& dev, std::initializer_list<int> ports, int noPullUp) {
  return OpenPortInit(dev, std::span(ports.begin(), ports.size()), noPullUp);
}

void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int mask) {
  const int bit = dev.GetPortBit(pin);
  // The port bit holds the port above the low four bits and the bit number in them, so 0x04 is
  // P04. Negative values and bit numbers above 7 get no item, as the mask has no place for them.
  if (bit < 0 || (bit >> 4) != port || (bit & 0x0F) > 7) return;
  dev.AddEnableProperty("Pin change INT.", pinGroup, (mask >> (bit & 7)) & 1);
}

bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask) {
  return StorePinChangeEdit(dev, prop, mask, -1);
}

// False leaves the edit to another handler, for instance one with the mask of a different port. A
// port of -1 accepts every port.
bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& mask, int port) {
  if (!IsNamed(prop, "Pin change INT.") || !prop->GetParent()) return false;
  const std::string& group = prop->GetParent()->GetName();
  int pin = 0;
  if (group.size() < 2 || group[0] != '#') return false;
  ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
  const int bit = dev.GetPortBit(pin);
  // The item is a pin change item, so the edit counts as handled, but there is no bit to change.
  if (pin < 1 || pin > dev.pinCount || bit < 0) return true;
  if (port >= 0 && (bit >> 4) != port) return false;
  const int b = 1 << (bit & 7);
  // For bit 4 a mask of 0x01 becomes 0x11 when enabled and goes back to 0x01 when disabled.
  mask = IsSecondChoice(prop) ? (mask | b) : (mask & ~b);
  return true;
}

void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int mask) {
  ShowPinChangeItems(dev, grid, mask, -1);
}

void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int mask, int port) {
  CGridProperty* io = grid ? grid->FindProperty("I/O ports") : nullptr;
  if (!io) return;
  for (int p = 0; p < io->GetSubItemsCount(); ++p) {
    CGridProperty* portGroup = io->GetSubItem(p);
    for (int i = 0; i < portGroup->GetSubItemsCount(); ++i) {
      CGridProperty* pinGroup = portGroup->GetSubItem(i);
      CGridProperty* item = pinGroup->FindSubItem("Pin change INT.");
      // Pins that AddPinChangeItem turned down have no such item and are passed over.
      if (!item) continue;
      int bit = dev.GetPortBit(PinOfGroup(pinGroup));
      if (bit >= 0 && (port < 0 || (bit >> 4) == port)) ShowOption(item, (mask >> (bit & 7)) & 1);
    }
  }
}

void ReadPinChangeRecord(int& mask, const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("PCI")) ScanRecord(*rest, "%d", {mask});
  // Runs even without a record, so the mask is within 8 bits either way.
  mask &= 0xFF;
}

void WritePinChangeRecord(int mask, CDataWriter* out) {
  if (out) out->Printf("PCI %d\n", mask);
}

void EmitPinChange(CDev_Parent& dev, int mask, IrqEnable irq, const PinChangeTexts& texts) {
  // With no pin chosen, both the register line and the interrupt enable are left out.
  if (mask == 0) return;
  // Names the same function as the port registers, so these lines belong after port_init() has
  // been opened.
  const FuncHeader h("void port_init()");
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine(texts.heading, h, nullptr);
  AddCodeLine(texts.portComment, h, Fmt("%s = 0x%02X;", texts.reg, mask & 0xFF));
  EmitIrqEnable(dev, h, irq, texts.enableComment);
}

}  // namespace common
