// The About box's texts.
#pragma once

#include <string>

#include "app/Version.h"
#include "platform/Text.h"

// Formats the program's version and build date constants for display.
inline constexpr const char* kAboutTitle = "About Brenlo";
inline std::string AboutVersionText() { return Fmt("Code Generator V%s", kProgramVersion); }
inline std::string AboutDateText() {
  // Pads with spaces: 2020, 3, 7 gives "2020. 3. 7".
  return Fmt("Build date : %d.%2d.%2d", kBuildYear, kBuildMonth, kBuildDay);
}
