#include "devices/folvin1/FolvinBlocks.h"

#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace folvin {

namespace {

const char* const kTriggers[] = {"Clock", "EC0", "EC1", "INT0", "INT1", "INT2"};
const int kInputCodes[] = {0, 1, 2, 3, 4};

// The number of the pin whose group holds `prop` ("#5   : P04/AN4"), 0 when none.
int PinOfGroup(const CGridProperty* group) {
  if (!group) return 0;
  const std::string& name = group->GetName();
  int pin = 0;
  if (name.size() < 2 || name[0] != '#' || ScanRecord(std::string_view(name).substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}

}  // namespace

const common::TriggerSourceTimerPart kTimerPart{kTriggers, 3, kInputCodes};

// ---- Pin-change interrupt -----------------------------------------------------------------------

void ReadPciRecord(int& pciMask, const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d", {pciMask});
    pciMask &= 0xFF;
  }
}

void WritePciRecord(int pciMask, CDataWriter* out) {
  if (out) out->Printf("PCI %d\n", pciMask);
}

namespace {
// The bit of `port` a pin stands for, -1 when its first name is no bit of that port.
int PortBitOf(const CDev_Parent& dev, int pin, int port) {
  int bit = dev.GetPortBit(pin);
  if (bit < 0 || (bit >> 4) != port || (bit & 0x0F) > 7) return -1;
  return bit & 0x07;
}
}  // namespace

void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, int port, int pciMask) {
  int bit = PortBitOf(dev, pin, port);
  if (bit >= 0) dev.AddEnableProperty("Pin change INT.", pinGroup, (pciMask >> bit) & 1);
}

bool StorePinChangeEdit(const CDev_Parent& dev, const CGridProperty* prop, int& pciMask) {
  if (!IsNamed(prop, "Pin change INT.")) return false;
  int bit = dev.GetPortBit(PinOfGroup(prop->GetParent()));
  if (bit < 0) return true;
  bit &= 7;
  if (IsSecondChoice(prop)) pciMask |= 1 << bit;
  else pciMask &= ~(1 << bit);
  return true;
}

void ShowPinChangeItems(const CDev_Parent& dev, CPropertyGrid* grid, int pciMask) {
  CGridProperty* io = grid ? grid->FindProperty("I/O ports") : nullptr;
  if (!io) return;
  for (int p = 0; p < io->GetSubItemsCount(); ++p) {
    CGridProperty* portGroup = io->GetSubItem(p);
    for (int i = 0; i < portGroup->GetSubItemsCount(); ++i) {
      CGridProperty* pinGroup = portGroup->GetSubItem(i);
      CGridProperty* item = pinGroup->FindSubItem("Pin change INT.");
      if (!item) continue;
      int bit = dev.GetPortBit(PinOfGroup(pinGroup));
      if (bit >= 0) ShowOption(item, (pciMask >> (bit & 7)) & 1);
    }
  }
}

}  // namespace folvin
