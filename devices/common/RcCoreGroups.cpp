/*
 * Passes an edited item, or a group to be refreshed, to the block that handles it, chosen by the
 * group's name whatever its case. Both functions return true as soon as the name matches, even if
 * the block did nothing with the item, and false for other names, so a caller can tell which
 * groups are left to it.
 */
#include "devices/common/RcCoreGroups.h"

#include "devices/common/PortPinChange.h"
#include "devices/common/RcClockBlock.h"
#include "platform/Text.h"

namespace common {

bool RcCoreGroups::StoreEdit(CDev_Parent& dev, const CGridProperty* prop) const {
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    StoreRcClockEdit(dev, prop);
  } else if (!group.empty() && group[0] == '#') {
    // The port items get the first try; only an item they turn down is taken as a pin change edit,
    // which works on pciMask.
    if (!dev.StoreIoPortProperty(prop)) StorePinChangeEdit(dev, prop, pciMask);
  } else if (EqualsNoCase(group, "A/D convertor")) {
    adc.StoreEdit(prop);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    bit.StoreEdit(prop);
  } else if (EqualsNoCase(group, "BOD control")) {
    StoreBodEdit(bod, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.StoreEdit(prop);
  } else {
    return false;
  }
  return true;
}

bool RcCoreGroups::Show(CDev_Parent& dev, CPropertyGrid* grid, CGridProperty* group) const {
  const std::string& name = group->GetName();
  if (EqualsNoCase(name, "System clock")) {
    ShowRcClockGroup(dev, group);
  } else if (EqualsNoCase(name, "I/O ports")) {
    dev.RefreshIoPortProperties(grid);
    ShowPinChangeItems(dev, grid, pciMask);
  } else if (EqualsNoCase(name, "Basic interval timer")) {
    bit.Show(group, dev.GetSystemClock(), wdtrcHz);
  } else if (EqualsNoCase(name, "BOD control")) {
    ShowBodGroup(group, bod, bodPart);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(group);
  } else {
    return false;
  }
  return true;
}

}  // namespace common
