/*
 * Carries the settings of UART channels between the data file's records, the property grid and the
 * caller's array. Reading does not check ranges, so MakeUartSafe has to run before
 * BuildUartChannel puts the parity index and the bit counts into their items. The computed counts
 * are neither saved nor shown here.
 */
#include "devices/common/SerialUartItems.h"

#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
// The index is the stored parity, so the order is part of the record format; MakeUartSafe repeats
// the length as 3.
const char* const kParity[] = {"Nothing", "Even", "Odd"};

// The bit counts are picked from their range, never typed.
CGridProperty* AddCounterItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  // The result is tested before use, so a missing item is handed on to the caller as null.
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}
}  // namespace

void ReadUartRecords(std::span<SerialUartSettings> uart, const CDataReader* in) {
  if (!in) return;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(uart.size())) return;
    SerialUartSettings& u = uart[static_cast<size_t>(n)];
    // The order of the fields must match WriteUartRecords. The baud rate sits in the middle, so a
    // field added before it would shift the rest of older records.
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {n, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baudRate, u.parity, u.dataBits, u.stopBits});
  });
}

void WriteUartRecords(std::span<const SerialUartSettings> uart, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < uart.size(); ++n) {
    const SerialUartSettings& u = uart[n];
    out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", static_cast<int>(n), u.use, u.rxInterrupt, u.txInterrupt, u.sync,
                u.baudRate, u.parity, u.dataBits, u.stopBits);
  }
}

void MakeUartSafe(SerialUartSettings& u) {
  u.parity = ClampIndex(u.parity, 3, 0);
  // A count from a file that is out of range falls back to the default, not to the nearest limit:
  // 12 data bits become 8 here, while an edit of 12 in StoreUartChannelEdit becomes 9.
  if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
  if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
}

void BuildUartChannel(CDev_Parent& dev, CGridProperty* parent, int n, const SerialUartSettings& u, bool useItem) {
  CGridProperty* g = AddCollapsedSubGroup(parent, n < 0 ? std::string("UART") : Fmt("UART%d", n));
  if (useItem) dev.AddUseProperty(g, u.use);
  dev.AddEnableProperty("Rx interrupt", g, u.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, u.txInterrupt);
  dev.AddComboProperty(g, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", u.baudRate), "Specifies the communication speed");
  dev.AddComboProperty(g, u.parity, kParity, "Parity", "One of: Nothing, Even, Odd");
  // These limits appear again in MakeUartSafe and StoreUartChannelEdit; change all three together.
  AddCounterItem(g, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length");
  AddCounterItem(g, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length");
}

// Text that does not parse as a number leaves the baud rate or bit count as it was.
void StoreUartChannelEdit(SerialUartSettings& u, const CGridProperty* prop) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const bool on = IsSecondChoice(prop);
  const std::string& text = prop->GetValue();
  double v = 0;
  int whole = 0;
  if (is("Use or not")) u.use = on;
  else if (is("Rx interrupt")) u.rxInterrupt = on;
  else if (is("Tx interrupt")) u.txInterrupt = on;
  else if (is("Operation")) u.sync = on;
  else if (is("Baudrate") && ParseLeadingDouble(text, v)) u.baudRate = v;
  else if (is("Parity")) u.parity = CDev_Parent::GetComboIndex(prop);
  else if (is("Data bit count") && ParseLeadingInt(text, whole)) u.dataBits = ClampInt(whole, 5, 9);
  else if (is("Stop bit count") && ParseLeadingInt(text, whole)) u.stopBits = ClampInt(whole, 1, 2);
}

}  // namespace common
