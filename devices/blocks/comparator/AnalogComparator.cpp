/*
 * Carries the comparator's settings from the "ACOMP" record through the property grid into the
 * generated COMP_init(). Reading, editing and writing share one AnalogComparator, and the part
 * supplies the event names and the interrupt enable. The event index is clamped on reading and
 * again for display, while the init masks it to its two register bits.
 */
#include "devices/blocks/comparator/AnalogComparator.h"

#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

// The order matters: index 1 is the choice that sets bandGap.
const char* const kMinusInputNames[] = {"AC-", "Band gap Ref. V"};

}  // namespace

void ReadAnalogComparator(AnalogComparator& c, const CDataReader* in, const AnalogComparatorPart& part) {
  // Without a record the fields keep the values the caller gave them; the event is still clamped
  // below.
  if (auto rest = in->FindFirst("ACOMP"))
    ScanRecord(*rest, "%d %d %d %d %d", {c.use, c.interrupt, c.bandGap, c.outputPort, c.event});
  c.event = ClampIndex(c.event, static_cast<int>(part.events.size()), 0);
}

void WriteAnalogComparator(const AnalogComparator& c, CDataWriter* out) {
  out->Printf("ACOMP %d %d %d %d %d\n", c.use, c.interrupt, c.bandGap, c.outputPort, c.event);
}

void BuildAnalogComparatorGroup(CDev_Parent& dev, CPropertyGrid* grid, const AnalogComparator& c,
                                const AnalogComparatorPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "Analog comparator");
  if (!g) return;
  dev.AddUseProperty(g, c.use);
  dev.AddEnableProperty("Interrupt", g, c.interrupt);
  dev.AddComboProperty(g, c.bandGap ? 1 : 0, kMinusInputNames, "(-) input source", "One of: AC- or Band gap reference voltage");
  dev.AddEnableProperty("Comp. output port", g, c.outputPort);
  dev.AddComboProperty(g, ClampIndex(c.event, static_cast<int>(part.events.size()), 0), part.events, "Interrupt event",
                       "Select interrupt event");
}

bool StoreAnalogComparatorEdit(AnalogComparator& c, const CGridProperty* prop) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "Analog comparator")) return false;
  const int k = CDev_Parent::GetComboIndex(prop);
  const bool on = k == 1;
  if (StoreUseOrInterrupt(prop, c.use, c.interrupt)) return true;
  if (IsNamed(prop, "(-) input source")) c.bandGap = on;
  else if (IsNamed(prop, "Comp. output port")) c.outputPort = on;
  else if (IsNamed(prop, "Interrupt event")) c.event = k;
  // Any item of this group counts as handled, even one that matches no name, so the caller need
  // not try other blocks.
  return true;
}

void EmitAnalogComparatorInit(CDev_Parent& dev, const AnalogComparator& c, const AnalogComparatorPart& part) {
  if (!c.use) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize analog comparator");
  int accsr = 0xC0;
  // The band gap keeps 0xC0 and AC- drops to 0x80. Band gap with interrupt and event 2 gives 0xC0
  // | 0x08 | 2 = 0xCA; AC- with output port and event 1 gives 0x85.
  if (!c.bandGap) {
    accsr = 0x80;
    if (dev.FindPinBySelectedFunction("AC-") < 1) AddWarning("Comparator : You have to use AC- port", false);
  }
  if (c.interrupt) accsr |= 0x08;
  if (c.outputPort) accsr |= 0x04;
  // The mask keeps a larger index from spilling into the output port bit, 0x04.
  accsr |= c.event & 3;
  AddCodeLine("setting", h, Fmt("ACCSR = 0x%02X;", accsr));
  if (c.interrupt) EmitIrqEnable(dev, h, part.irq, "enable comparator interrupt");
}

}  // namespace common
