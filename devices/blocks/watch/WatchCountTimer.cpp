/*
 * Holds the settings of a watch timer and turns them into a saved record, a property group and
 * generated init code. Read brings the fields into range, Build and Store pass them by reference
 * to the functions WtBlock also uses, and Emit writes the code from what the fields hold at that
 * moment.
 */
#include "devices/blocks/watch/WatchCountTimer.h"

#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kWtPeriod[] = {"Fwck/2048", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};

int NonZero(int count) { return count ? count : 1; }

}  // namespace

void WatchCountTimer::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, period, clockSource, count});
    period = ClampIndex(period, 4, 0);
    clockSource = ClampIndex(clockSource, 4, 0);
    // The mask comes before the zero test, so a stored 0x80, whose low seven bits are 0, also
    // becomes 1.
    count = NonZero(count & 0x7F);
  }
}

void WatchCountTimer::Write(CDataWriter* out) const {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, period, clockSource, count);
}

void WatchCountTimer::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  if (grid) BuildWatchTimerGroup(dev, grid, kWtPeriod, use, interrupt, period, clockSource, count);
}

bool WatchCountTimer::Store(const CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return false;
  return StoreWatchTimerEdit(prop->GetParent()->GetName(), prop, use, interrupt, period, clockSource, count);
}

void WatchCountTimer::Show(CGridProperty* group) const { SetItemText(group, 4, Fmt("0x%02X", count)); }

void WatchCountTimer::Emit(CDev_Parent& dev, IrqEnable irq) const {
  if (!use) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  // The period goes to bits 3..2 and the clock to bits 1..0: period 2 with clock 1 gives 0x80 |
  // 0x08 | 0x01 = 0x89.
  AddCodeLine("setting", h, Fmt("WTMR = 0x%02X;", 0x80 | ((period & 3) << 2) | (clockSource & 3)));
  AddCodeLine("set duty", h, Fmt("WTR = 0x%02X;", count & 0x7F));
  AddCodeLine("clear WT", h, "WTR |= 0x80;");
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WT interrupt");
}

}  // namespace common
