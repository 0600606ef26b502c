// Feeds arbitrary bytes to the project file reader; a header it accepts must survive a write
// and a second read unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/Project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ProjectHeader h;
  if (!ParseProjectHeader(std::string_view(reinterpret_cast<const char*>(data), size), h)) return 0;
  ProjectHeader again;
  if (!ParseProjectHeader(ProjectFileText(h), again)) __builtin_trap();
  if (again.deviceName != h.deviceName || again.packageName != h.packageName || again.pinCount != h.pinCount)
    __builtin_trap();
  return 0;
}
