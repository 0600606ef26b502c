/*
 * Keeps a watch-dog's settings and carries them between a project record, a property group and
 * generated code for WDTR and WDTMR. Read, Build and StoreEdit each hold the count at 1 or more,
 * while Emit passes the fields on as they are. The EmitWdtInit overloads narrow down to
 * EmitWdtInitWithMode, which writes the code, so a change there reaches every caller of the
 * others.
 */
#include "devices/blocks/wdt/BitWdt.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kWdtAction[] = {"Interrupt", "Reset"};
const char* const kWdtTrigger[] = {"BIT overflow", "BIT clock"};
}  // namespace

void BitWdt::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d %d", {use, reset, trigger, count});
    // Eight bits, and 0 is no period: the grid's edit makes the same cut.
    count &= 0xFF;
    if (count == 0) count = 1;
  }
}

void BitWdt::Write(CDataWriter* out) const {
  if (out) out->Printf("WDT %d %d %d %d\n", use, reset, trigger, count);
}

void BitWdt::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  if (!g) return;
  if (count < 1) count = 1;
  dev.AddUseProperty(g, use);
  dev.AddComboProperty(g, reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  dev.AddComboProperty(g, trigger ? 1 : 0, kWdtTrigger, "Trigger", "One of: BIT overflow or BIT clock");
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", count), "Specifies Watch-dog timer's 8bit count value");
}

// Items are told apart by label alone, and "Use or not" also occurs in the watch timer's group, so
// the caller must first check which group the item is in.
bool BitWdt::StoreEdit(const CGridProperty* prop) {
  int v = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) reset = IsSecondChoice(prop);
  else if (IsNamed(prop, "Trigger")) trigger = IsSecondChoice(prop);
  else if (IsNamed(prop, "WDTR (8bit Hex)")) {
    // The low byte is tested after the cut, so a typed 0x100 becomes 1. A text that ReadHexItem
    // rejects leaves the count alone, yet the edit still counts as handled.
    if (ReadHexItem(prop, v)) count = (v & 0xFF) ? (v & 0xFF) : 1;
  } else {
    return false;
  }
  return true;
}

// Index 3 is the count, which follows the use, action and trigger items in Build.
void BitWdt::Show(CGridProperty* g) const { SetItemText(g, 3, Fmt("0x%02X", count)); }

void BitWdt::Emit(CDev_Parent& dev, IrqEnable irq) const { EmitWdtInit(dev, use, reset, trigger, count, irq); }

void EmitWdtInit(CDev_Parent& dev, bool use, bool reset, bool trigger, int count, IrqEnable irq) {
  EmitWdtInit(dev, use, reset, trigger, count, irq, nullptr);
}

void EmitWdtInit(CDev_Parent& dev, bool use, bool reset, bool trigger, int count, IrqEnable irq, const char* rcClock) {
  EmitWdtInitWithMode(dev, use, reset, trigger ? 0x10 : 0x00, count, irq, rcClock);
}

void EmitWdtInitWithMode(CDev_Parent& dev, bool use, bool reset, int modeBits, int count, IrqEnable irq,
                         const char* rcClock) {
  // An unused timer gets neither function; otherwise both are written, because WDT_init calls
  // WDT_clear.
  if (!use) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  AddCodeLine("period", h, Fmt("WDTR = 0x%02X;", count & 0xFF));
  // Bit 6 selects the reset: reset on BIT clock gives 0xC0 | 0x10 = 0xD0, an interrupt on BIT
  // overflow 0x80. The mode bits are not masked, so they must stay clear of bit 6, which would
  // turn an interrupt into a reset.
  AddCodeLine("setting", h, Fmt("WDTMR = 0x%02X;", (reset ? 0xC0 : 0x80) | modeBits));
  if (rcClock) AddCodeLine(Fmt("Use %s", rcClock), h, "WDTMR |= 0x02;");
  AddCodeLine(nullptr, h, "WDT_clear();");
  if (!reset) EmitIrqEnable(dev, h, irq, "Enable WDT interrupt");
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  AddCodeLine("Clear Watch-dog timer", clear, "WDTMR |= 0x20;");
}

}  // namespace common
