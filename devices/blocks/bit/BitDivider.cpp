/*
 * Manages the basic interval timer's settings: the "BIT" record, the property group, its edits,
 * the displayed periods and the generated BIT_init. The chosen period is a single index, but BCCR
 * needs a prescaler and a counter selection; Split derives these two from the index. Emit uses
 * them as they stand, so Split has to run after the period changes and before Emit.
 */
#include "devices/blocks/bit/BitDivider.h"

#include <cmath>

#include "devices/kit/DividerSearches.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kTrigger[] = {"fSys", "fWDTRC"};
// Entry k divides by 2 to the power k + 2: index 0 is 1/4 and index 17 is 1/524288. Show and Emit
// rely on this doubling from one entry to the next.
const char* const kPeriods[] = {"1/4",    "1/8",     "1/16",    "1/32",    "1/64",    "1/128",
                                "1/256",  "1/512",   "1/1024",  "1/2048",  "1/4096",  "1/8192",
                                "1/16384", "1/32768", "1/65536", "1/131072", "1/262144", "1/524288"};
constexpr int kPeriodCount = 18;
}  // namespace

void BitDivider::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %d %d", {use, interrupt, wdtrc, periodIndex});
  // An index outside 0..17 falls back to 15, which is 1/131072.
  periodIndex = ClampIndex(periodIndex, kPeriodCount, 15);
}

void BitDivider::Write(CDataWriter* out) const {
  if (out) out->Printf("BIT %d %d %d %d\n", use, interrupt, wdtrc, periodIndex);
}

void BitDivider::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, wdtrc ? 1 : 0, kTrigger, "Trigger", "One of: fSys or fWDTRC");
  dev.AddComboProperty(g, ClampIndex(periodIndex, kPeriodCount, 0), kPeriods, "Period", "One of periods");
}

bool BitDivider::StoreEdit(const CGridProperty* prop) {
  if (StoreUseOrInterrupt(prop, use, interrupt)) return true;
  if (IsNamed(prop, "Trigger")) wdtrc = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period")) periodIndex = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void BitDivider::Split() {
  BitDividerSplit r = SplitBitDivider(periodIndex);
  // The index itself is replaced by the one the split returns, so it always belongs to the two
  // selectors stored beside it.
  periodIndex = r.period;
  prescalerSelect = r.prescalerSelect;
  counterSelect = r.counterSelect;
}

void BitDivider::Show(CGridProperty* g, double fx, double wdtrcHz) const {
  if (!g) return;
  const double t = BaseMs(fx, wdtrcHz);
  std::vector<std::string> times;
  // Each step doubles the base time: with a base of 0.25 ms, entry 3 reads 2.00000ms.
  for (int k = 0; k < kPeriodCount; ++k) times.push_back(Fmt("%.5fms", t * std::ldexp(1.0, k)));
  // Index 3 is the "Period" item, counted from 0 in the order Build adds them; an item inserted
  // before it would shift this number.
  ReplaceOptions(SubItem(g, 3), times, periodIndex);
}

void BitDivider::Emit(CDev_Parent& dev, double fx, double wdtrcHz, IrqEnable irq) const {
  if (!use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine(wdtrc ? "Trigger source : fWDTRC" : "Trigger source : fSys", h, nullptr);
  AddCodeLine(Fmt("Period : %.5fms", BaseMs(fx, wdtrcHz) * std::ldexp(1.0, ClampInt(periodIndex, 0, 17))), h,
              nullptr);
  // Prescaler 2 and counter 5 give 0x40 | 0x05 = 0x45; the fWDTRC source adds 0x10, making 0x55.
  int value = ((prescalerSelect & 3) << 5) | (counterSelect & 7);
  if (wdtrc) {
    // The line that switches WDTRC on is written ahead of the BCCR line that selects it as the
    // source.
    AddCodeLine("WDTRC ON", h, "SCCR |= 0x80;");
    value |= 0x10;
  }
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", value));
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable BIT interrupt");
}

}  // namespace common
