#include "devices/blocks/wdt/WatchCountGroups.h"

#include "devices/blocks/wdt/BitWdt.h"
#include "framework/Source.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

namespace {

const char* const kWdtAction[] = {"Interrupt", "Reset"};

int NonZero(int count) { return count ? count : 1; }

}  // namespace

void WdtCount::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {use, reset, count});
    count = NonZero(count & 0xFF);
  }
}

void WdtCount::Write(CDataWriter* out) const {
  if (out) out->Printf("WDT %d %d %d\n", use, reset, count);
}

void WdtCount::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  if (!grid) return;
  if (count < 1) count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, use);
  dev.AddComboProperty(g, reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", count), "Specifies Watch-dog timer's 8bit count value");
}

bool WdtCount::Store(const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "Watch-dog timer")) return false;
  int hex = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) reset = IsSecondChoice(prop);
  else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHexItem(prop, hex)) count = NonZero(hex & 0xFF);
  return true;
}

void WdtCount::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("0x%02X", count)); }

void WdtCount::Emit(CDev_Parent& dev, IrqEnable irq) const {
  common::EmitWdtInit(dev, use, reset, false, count, irq);
}

}  // namespace early
