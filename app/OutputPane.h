// The output pane's lines for a warning list.
#pragma once

#include <string>
#include <vector>

inline constexpr const char* kOutputTabs[2] = {"Warning", "N.C"};

// "// No warning message found" alone, or "> %s" per warning, an empty line and
// "// Warning count = %d".
std::vector<std::string> OutputLines(const std::vector<std::string>& warnings);
