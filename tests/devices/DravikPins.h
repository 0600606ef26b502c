// The pin names of a touch-key part as the sample library holds them, read from its
// "Package.txt" (the first device line of the folder).
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> DravikLibraryPins(const std::string& folder) {
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/" + folder + "/Package.txt");
  std::vector<std::string> pins;
  std::string line;
  bool inDevice = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '*') {
      if (inDevice) break;
      inDevice = true;
      continue;
    }
    std::istringstream s(line);
    int number = 0;
    std::string names;
    s >> number >> names;
    pins.push_back(names);
  }
  return pins;
}
