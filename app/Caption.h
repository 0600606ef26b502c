// The main frame's texts: the fixed window title and the caption bar line naming the device
// and the project.
#pragma once

#include <string>

inline constexpr const char* kFrameTitle = "Yvor Tolq series code generator";

// "No device information !" without a current device; else "%s : %d %s" (device, pins,
// package) and, when the project file has a name, "     ( project file = %s )".
std::string CaptionText();
