/*
 * Passes one set of watch-dog fields to shared functions for loading, saving, showing, editing and
 * code output, and adds just the range cut after loading and the group test before an edit.
 */
#include "devices/blocks/wdt/WatchCountGroups.h"

#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "framework/Source.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

namespace {

int NonZero(int count) { return count ? count : 1; }

}  // namespace

void WdtCount::Read(const CDataReader* in) {
  if (common::ReadWdtRecord(in, use, reset, count)) count = NonZero(count & 0xFF);
}

void WdtCount::Write(CDataWriter* out) const { common::WriteWdtRecord(out, use, reset, count); }

void WdtCount::Build(CDev_Parent& dev, CPropertyGrid* grid) {
  if (grid) common::BuildWdtGroup(dev, grid, use, reset, count);
}

bool WdtCount::Store(const CGridProperty* prop) {
  // StoreWdtItem matches labels without looking at the group, so the parent's name has to be
  // tested first.
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "Watch-dog timer")) return false;
  common::StoreWdtItem(prop, use, reset, count);
  return true;
}

void WdtCount::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("0x%02X", count)); }

void WdtCount::Emit(CDev_Parent& dev, IrqEnable irq) const {
  // The false stands for the BIT overflow trigger, so the setting comes out as 0xC0 for a reset or
  // 0x80 for an interrupt.
  common::EmitWdtInit(dev, use, reset, false, count, irq);
}

}  // namespace early
