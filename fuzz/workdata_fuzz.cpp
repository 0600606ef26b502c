// Feeds arbitrary bytes to the working data file readers of a device with a small package, then
// opens the pin dialog on every pin, as the engineer would right after loading: what the readers
// let through must be safe for the views that count from it.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/PinDialog.h"
#include "framework/Device.h"
#include "framework/WorkData.h"
#include "platform/ScriptedHost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static ScopedScriptedHost host;
  static CDev_Parent* device = [] {
    auto* d = new CDev_Parent();
    d->SetDeviceInfo("Fuzz", "LQFP", 32);
    for (int i = 1; i <= 32; ++i) d->SetPinNames(i, i % 3 ? "P00/AN0/INT0" : "VDD");
    return d;
  }();
  CDataReader in = CDataReader::FromText(std::string_view(reinterpret_cast<const char*>(data), size));
  device->ReadGeneral(&in);
  device->ReadClock(&in);
  device->ReadPorts(&in);
  for (int pin = 1; pin <= device->pinCount; ++pin) PinDialogModel dialog(*device, pin);
  CDataWriter out;
  device->WriteGeneral(&out);
  device->WriteClock(&out);
  device->WritePorts(&out);
  // What was written must read back to the same text.
  CDataReader again = CDataReader::FromText(out.Text());
  device->ReadGeneral(&again);
  device->ReadClock(&again);
  device->ReadPorts(&again);
  CDataWriter out2;
  device->WriteGeneral(&out2);
  device->WriteClock(&out2);
  device->WritePorts(&out2);
  if (out.Text() != out2.Text()) __builtin_trap();
  return 0;
}
