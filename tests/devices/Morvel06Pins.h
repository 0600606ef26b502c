// The Morvel06 package the device tests use: the part's device line in the sample library's
// "Package.txt", so the tests run on the pin names the library carries.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> Morvel06LibraryPins() {
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/dev_Morvel06/Package.txt");
  std::vector<std::string> pins;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';' || line[0] == '*') continue;
    std::istringstream s(line);
    int number = 0;
    std::string names;
    s >> number >> names;
    pins.push_back(names);
  }
  return pins;
}
