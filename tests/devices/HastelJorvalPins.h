// The packages the Hastel and Jorval device tests use: the first device line of a part in the
// sample library's "Package.txt", so the tests run on the pin names the library carries.
#pragma once

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

inline std::vector<std::string> SampleLibraryPins(const std::string& folder, const std::string& part) {
  std::ifstream in(std::string(BRENLO_SOURCE_DIR) + "/Library/" + folder + "/Package.txt");
  std::vector<std::string> pins;
  std::string line;
  bool inPart = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '*') {
      if (inPart) break;
      std::istringstream s(line);
      std::string header, name;
      s >> header >> name;
      inPart = name == part;
      continue;
    }
    if (!inPart) continue;
    std::istringstream s(line);
    int number = 0;
    std::string names;
    s >> number >> names;
    pins.push_back(names);
  }
  return pins;
}
