// Feeds arbitrary bytes to the "Package.txt" reader: whatever the file holds, the reader
// must neither crash nor overflow, and the table must stay within its size.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Library.h"
#include "framework/Device.h"
#include "framework/DeviceTable.h"
#include "platform/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScopedScriptedHost* host = new ScopedScriptedHost();
  host->host.messages.clear();
  ClearDeviceTable();
  ReadPackageText(std::string_view(reinterpret_cast<const char*>(data), size), "/nonexistent/dev_Fuzz");
  if (DeviceCount() > kMaxDevices) __builtin_trap();
  for (const auto& d : deviceTable) {
    if (d->deviceName.size() > kDeviceNameMax || d->packageName.size() > kDeviceNameMax) __builtin_trap();
    if (static_cast<size_t>(d->pinCount) > d->pins.size()) __builtin_trap();
    for (int p = 1; p <= d->pinCount; ++p) d->GetPinFunctionName(NameIndex(0), p);
  }
  ClearDeviceTable();
  return 0;
}
