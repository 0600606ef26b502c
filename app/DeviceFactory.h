// The device factory: register header name -> device object.
#pragma once

#include <memory>
#include <string>
#include <string_view>

class CDev_Parent;

// Builds the device for a header name (any letter case). A name the table does not hold gives
// a plain CDev_Parent and the message "Unknown header name : %s" (kept in `problem` instead of
// shown when one is given, for a caller that reports many at once). A name the table holds
// whose class is not built yet gives a plain CDev_Parent without a message.
std::unique_ptr<CDev_Parent> CreateDevice(std::string_view headerName, std::string* problem = nullptr);

// A new device of the same library line as `device` (class, part variant, names, package, pin
// names, library folder), at its defaults: what the library scan made before any project was
// loaded into it.
std::unique_ptr<CDev_Parent> FreshDeviceLike(const CDev_Parent& device);

// The rows of the factory table, for tests that sweep every part number.
int FactoryRowCount();
const char* FactoryHeaderName(int row);
bool FactoryRowHasClass(int row);
