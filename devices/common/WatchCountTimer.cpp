#include "devices/common/WatchCountTimer.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kWtPeriod[] = {"Fwck/2048", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64"};

int NonZero(int count) { return count ? count : 1; }

}  // namespace

void ReadWatchTimerRecord(const CDataReader* in, const WatchTimerRefs& wt) {
  if (!in) return;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {wt.use, wt.interrupt, wt.period, wt.clockSource, wt.count});
    wt.period = ClampIndex(wt.period, 4, 0);
    wt.clockSource = ClampIndex(wt.clockSource, 4, 0);
    wt.count = NonZero(wt.count & 0x7F);
  }
}

void WriteWatchTimerRecord(CDataWriter* out, bool use, bool interrupt, int period, int clockSource, int count) {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, period, clockSource, count);
}

void BuildWatchTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, const WatchTimerRefs& wt) {
  if (!grid) return;
  if (wt.count < 1) wt.count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  dev.AddUseProperty(g, wt.use);
  dev.AddEnableProperty("Interrupt", g, wt.interrupt);
  dev.AddComboProperty(g, ClampIndex(wt.period, 4, 0), kWtPeriod, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, ClampIndex(wt.clockSource, 4, 0), kWtClock, "Clock source",
                       "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", wt.count), "Specifies Watch timer's 7bit count value");
}

bool StoreWatchTimerEdit(const CGridProperty* prop, const WatchTimerRefs& wt) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "Watch timer")) return false;
  int hex = 0;
  if (IsNamed(prop, "Use or not")) wt.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) wt.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period")) wt.period = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Clock source")) wt.clockSource = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "WTR (7bit Hex)") && ReadHexItem(prop, hex)) wt.count = NonZero(hex & 0x7F);
  return true;
}

void ShowWatchTimerGroup(CGridProperty* group, int count) { SetItemText(group, 4, Fmt("0x%02X", count)); }

void EmitWtInit(CDev_Parent& dev, int period, int clockSource, int count, bool interrupt, IrqEnable irq) {
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  AddCodeLine("setting", h, Fmt("WTMR = 0x%02X;", 0x80 | ((period & 3) << 2) | (clockSource & 3)));
  AddCodeLine("set duty", h, Fmt("WTR = 0x%02X;", count & 0x7F));
  AddCodeLine("clear WT", h, "WTR |= 0x80;");
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable WT interrupt");
}

}  // namespace common
