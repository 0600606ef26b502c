/*
 * Routes grid edits and refreshes to the settings block behind a property group, resets those
 * blocks for a new project, and adds the shared entries of the vector table. The blocks are held
 * by reference, so the const methods still change the device's own settings. StoreEdit and Show
 * return false for a group they do not handle, which tells the caller to try its own groups.
 */
#include "devices/families/RcCoreGroups.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/RcClockBlock.h"
#include "platform/Text.h"

namespace common {

bool RcCoreGroups::StoreEdit(CDev_Parent& dev, const CGridProperty* prop) const {
  const std::string& group = prop->GetParent()->GetName();
  if (EqualsNoCase(group, "System clock")) {
    StoreRcClockEdit(dev, prop);
  } else if (!group.empty() && group[0] == '#') {
    // The port code gets the edit first; only an item it does not take goes on to the pin change
    // mask.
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

void RcCoreGroups::Reset(CDev_Parent& dev, int clockMode) const {
  dev.clkFlag = false;
  dev.clkMode = clockMode;
  dev.clkFreq = 8000000.0;
  adc = AdcmConverter{};
  bit = BitDivider{};
  bod = BodSettings{};
  wdt = BitWdt{};
  pciMask = 0;
}

// The converter has no branch here, so "A/D convertor" returns false and RcCorePart::ShowGroup
// passes it on to ShowOwnGroup.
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

void AddRcCoreVectorsHead(CDev_Parent& dev, int extInts) {
  dev.vectors.clear();
  for (int n = 0; n < extInts; ++n) dev.AddVector(Fmt("INT_Ext%d()", n), Fmt("External interrupt %d", n));
  dev.AddVector("INT_PCI()", "Pin change interrupt");
}

void AddRcCoreVectorsTail(CDev_Parent& dev) {
  dev.AddVector("INT_ADC()", "ADC interrupt");
  dev.AddVector("INT_WDT()", "Watch-dog timer interrupt");
  dev.AddVector("INT_BIT()", "BIT interrupt");
  dev.AddVector("INT_BOD()", "BOD interrupt");
}

void AddRcCoreUartTimerVectors(CDev_Parent& dev, int timers) {
  dev.AddVector("INT_UART_Rx()", "UART Rx interrupt");
  dev.AddVector("INT_UART_Tx()", "UART Tx interrupt");
  // Four entries are added whatever the count, which keeps the tail at a fixed position: with
  // timers = 2, Timer0 and Timer1 are followed by two empty entries, and the ADC vector is still
  // the seventh added here.
  for (int n = 0; n < 4; ++n) {
    if (n < timers) dev.AddVector(Fmt("INT_Timer%d()", n), Fmt("Timer%d interrupt", n));
    else dev.AddVector("", "");
  }
  AddRcCoreVectorsTail(dev);
}

}  // namespace common
