/*
 * Fills a property group with the settings of one UART channel. It only displays: out-of-range
 * values are not corrected in the channel itself, and nothing here reads an edit back.
 */
#include "devices/blocks/uart/UartChannelGroup.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};

void AddCountItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  // Typing is switched off so that the counts can only be picked within lo to hi; a null item is
  // passed over.
  if (CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help)) item->AllowEdit(false);
}
}  // namespace

void AddUartItems(CDev_Parent& dev, CGridProperty* g, const UartChannel& u, bool asyncOnly) {
  if (!g) return;
  dev.AddUseProperty(g, u.use);
  dev.AddEnableProperty("Rx interrupt", g, u.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, u.txInterrupt);
  if (!asyncOnly) dev.AddComboProperty(g, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", u.baud), "Specifies the communication speed");
  // The index is limited to the three parity entries here because the channel may still hold an
  // unchecked value, and the channel keeps that value.
  dev.AddComboProperty(g, ClampIndex(u.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  AddCountItem(g, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length");
  AddCountItem(g, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length");
}

void BuildUartInterfaceGroup(CDev_Parent& dev, CPropertyGrid* grid, const UartChannel& u, bool asyncOnly) {
  AddUartItems(dev, AddCollapsedGroup(grid, "UART interface"), u, asyncOnly);
}

}  // namespace common
