// The device table: every device of the library, owned here for the whole run.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

class CDev_Parent;

inline constexpr int kMaxDevices = 2000;

extern std::vector<std::unique_ptr<CDev_Parent>> deviceTable;
// The open project's device (currentProject.device, framework/Paths.h); -1 while none is chosen.
extern int& currentDevice;

int DeviceCount();
// The device of the open project, or nullptr.
CDev_Parent* CurrentDevice();
// Appends a device; false (and the device dropped) when the table is full.
bool AppendDevice(std::unique_ptr<CDev_Parent> device);
void ClearDeviceTable();
// Index of the first device with this name and package (any letter case) and pin count; -1.
int FindDevice(std::string_view name, std::string_view package, int pinCount);
