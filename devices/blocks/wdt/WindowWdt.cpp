/*
 * Holds one watch-dog timer's settings, moves them between a text record and the property grid,
 * and turns them into the C text of WDT_init. Read and Write use the same five fields in the same
 * order, Build shows them, Store takes back one edited item, and Emit works from whatever the
 * fields then hold. Build and Store are tied together by the item names, so a renamed item has to
 * change in both.
 */
#include "devices/blocks/wdt/WindowWdt.h"

#include "devices/kit/UnlockKeys.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kWdtRc[] = {"Stop (Window open 100%)", "Operation"};
const char* const kWindow[] = {"50%", "75%", "100%"};
const char* const kOverflow[] = {"0.0164", "0.0328", "0.0655", "0.1311", "0.5243", "2.0972", "4.1943", "16.7772"};
}  // namespace

void WindowWdt::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WDT")) ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, rcInStop, window, overflow});
  window = ClampIndex(window, 3, 0);
  overflow = ClampIndex(overflow, 8, 0);
}

void WindowWdt::Write(CDataWriter* out) const {
  if (out) out->Printf("WDT %d %d %d %d %d\n", use, interrupt, rcInStop, window, overflow);
}

void WindowWdt::Build(CDev_Parent& dev, CPropertyGrid* grid) const { Build(dev, grid, kOverflow); }

void WindowWdt::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> overflows) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, rcInStop ? 1 : 0, kWdtRc, "WDTRC on Stop/Idle mode",
                       "One of: 0(window open 100%) or 1(by window open period)");
  dev.AddComboProperty(g, ClampIndex(window, 3, 0), kWindow, "Window open", "One of: 50%, 75%, 100%");
  dev.AddComboProperty(g, ClampIndex(overflow, 8, 0), overflows, "Overflow (sec)", "One of: time table");
}

void WindowWdt::Store(const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  // A true result means the item was one of these two, so the name tests below are skipped.
  if (StoreUseOrInterrupt(prop, use, interrupt)) return;
  if (IsNamed(prop, "WDTRC on Stop/Idle mode")) rcInStop = index == 1;
  else if (IsNamed(prop, "Window open")) window = index;
  else if (IsNamed(prop, "Overflow (sec)")) overflow = index;
}

void WindowWdt::Emit(CDev_Parent& dev, IrqEnable irq) const { Emit(dev, irq, kTavel13WdtClearRun); }

void WindowWdt::Emit(CDev_Parent& dev, IrqEnable irq, int clearCode) const { Emit(dev, irq, clearCode, -1); }

void WindowWdt::Emit(CDev_Parent& dev, IrqEnable irq, int clearCode, int accessKey) const {
  if (!use) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  // The key line has to precede the WDTCR line. The shorter overloads pass -1 for no key, while 0
  // counts as a key and is written.
  if (accessKey >= 0) AddCodeLine("allow to access WDTCR", h, Fmt("WDTIDR = 0x%02X;", accessKey));
  // Window sits in bits 3-4 and overflow in bits 0-2; the masks keep an index stored by an edit
  // from reaching other bits. With the interrupt on, rcInStop off, window 2 and overflow 7 this is
  // 0xC0 | 0x10 | 0x07 = 0xD7.
  const int cr = (interrupt ? 0xC0 : 0x80) | (rcInStop ? 0x20 : 0) | ((window & 3) << 3) | (overflow & 7);
  AddCodeLine("set", h, Fmt("WDTCR = 0x%02X;", cr));
  AddCodeLine("WDT clear & run", h, Fmt("WDTC = 0x%02X;", clearCode));
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WDT interrupt");
}

}  // namespace common
