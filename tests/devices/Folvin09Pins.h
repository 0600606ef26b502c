// The package the Folvin09 tests use: every function name the device looks for, as in the
// sample library.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Folvin09TestPins() {
  std::vector<std::string> p = {"VDD"};
  for (int i = 0; i < 8; ++i) p.push_back("P0" + std::to_string(i) + "/AIN" + std::to_string(i));
  for (const char* s : {"P10/AIN8", "P11/AIN9", "P12/AIN10", "P13/EINT0", "P14/EINT1", "P15/EINT2", "P16/EC0", "P17"})
    p.push_back(s);
  for (int i = 0; i < 8; ++i) p.push_back("P2" + std::to_string(i));
  for (const char* s : {"P30/RxD", "P31/TxD", "P32", "P33", "P34", "P35", "P36", "P37"}) p.push_back(s);
  for (int i = 0; i < 8; ++i) p.push_back("P4" + std::to_string(i));
  for (const char* s : {"RESET", "TEST", "VSS"}) p.push_back(s);
  return p;
}
