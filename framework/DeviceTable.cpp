/*
 * Keeps the devices in one vector and picks out the open one by an index that lives in
 * currentProject, so assigning a new project also changes what CurrentDevice returns. AppendDevice
 * adds at the end, which leaves the indices FindDevice gave earlier valid until ClearDeviceTable.
 */
#include "framework/DeviceTable.h"

#include "framework/Device.h"
#include "framework/Paths.h"

std::vector<std::unique_ptr<CDev_Parent>> deviceTable;
int& currentDevice = currentProject.device;

int DeviceCount() { return static_cast<int>(deviceTable.size()); }

CDev_Parent* CurrentDevice() {
  if (currentDevice < 0 || currentDevice >= DeviceCount()) return nullptr;
  return deviceTable[static_cast<size_t>(currentDevice)].get();
}

bool AppendDevice(std::unique_ptr<CDev_Parent> device) {
  if (DeviceCount() >= kMaxDevices) return false;
  deviceTable.push_back(std::move(device));
  return true;
}

void ClearDeviceTable() {
  // Reset first, so CurrentDevice already gives nullptr while the devices are being destroyed.
  currentDevice = -1;
  deviceTable.clear();
}

int FindDevice(std::string_view name, std::string_view package, int pinCount) {
  for (size_t i = 0; i < deviceTable.size(); ++i) {
    const CDev_Parent* d = deviceTable[i].get();
    if (d && EqualsNoCase(d->deviceName, name) && EqualsNoCase(d->packageName, package) && d->pinCount == pinCount)
      return static_cast<int>(i);
  }
  return -1;
}
