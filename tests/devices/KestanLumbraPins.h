// The packages the Kestan and Lumbra tests use: the pins of one device line of the sample
// library, read from its "Package.txt", so the tests and the library carry the same names.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> SampleLibraryPins(const std::string& folder, const std::string& device) {
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/" + folder + "/Package.txt");
  std::vector<std::string> pins;
  std::string line;
  bool inDevice = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    std::istringstream s(line);
    if (line[0] == '*') {
      std::string header, name;
      s >> header >> name;
      inDevice = name == device;
      continue;
    }
    if (!inDevice) continue;
    int number;
    std::string names;
    s >> number >> names;
    pins.push_back(names);
  }
  return pins;
}
