/*
 * Handles a watch timer's settings from record to generated WT_init(), working on references to
 * the device's own fields and keeping no state. Loading brings each field into range, so that the
 * group, the edits and the emitter start from usable values.
 */
#include "devices/common/WatchCountTimer.h"

#include "devices/common/WatchBlocks.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kWtPeriod[] = {"Fwck/2048", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};

int NonZero(int count) { return count ? count : 1; }

}  // namespace

void ReadWatchTimerRecord(const CDataReader* in, const WatchTimerRefs& wt) {
  if (!in) return;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {wt.use, wt.interrupt, wt.period, wt.clockSource, wt.count});
    wt.period = ClampIndex(wt.period, 4, 0);
    wt.clockSource = ClampIndex(wt.clockSource, 4, 0);
    // The mask comes first, so a stored 0x80 becomes 0 and is then raised to 1.
    wt.count = NonZero(wt.count & 0x7F);
  }
}

void WriteWatchTimerRecord(CDataWriter* out, bool use, bool interrupt, int period, int clockSource, int count) {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, period, clockSource, count);
}

void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const WatchTimerRefs& wt) {
  if (grid) BuildWatchTimerGroup(dev, grid, kWtPeriod, wt.use, wt.interrupt, wt.period, wt.clockSource, wt.count);
}

bool StoreWatchTimerEdit(const CGridProperty* prop, const WatchTimerRefs& wt) {
  if (!prop || !prop->GetParent()) return false;
  return StoreWatchTimerEdit(prop->GetParent()->GetName(), prop, wt.use, wt.interrupt, wt.period, wt.clockSource,
                             wt.count);
}

void ShowWatchTimerGroup(CGridProperty* group, int count) { SetItemText(group, 4, Fmt("0x%02X", count)); }

void EmitWtInit(CDev_Parent& dev, int period, int clockSource, int count, bool interrupt, IrqEnable irq) {
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  // Period 3 with clock source 1 gives 0x80 | 0x0C | 0x01 = 0x8D.
  AddCodeLine("setting", h, Fmt("WTMR = 0x%02X;", 0x80 | ((period & 3) << 2) | (clockSource & 3)));
  AddCodeLine("set duty", h, Fmt("WTR = 0x%02X;", count & 0x7F));
  // Bit 7 of WTR is the clear command, which is why the count has 7 bits; the OR keeps the count
  // just written.
  AddCodeLine("clear WT", h, "WTR |= 0x80;");
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WT interrupt");
}

}  // namespace common
