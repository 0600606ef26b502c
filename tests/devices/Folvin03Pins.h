// The package the Folvin03 tests use, as in the sample library: every pin name the device
// looks for.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Folvin03TestPins() {
  return {"P00/INT0", "P01/INT1", "P02/INT2", "P03/EC0", "P04/EC1", "P05/ZERO1",    "P06/ZERO2",    "P07/AVref",
          "P10/AIN4", "P11/AIN5", "P12/AIN6", "P13/AIN7", "P14/TS1", "P15/TS2",  "P16/MiSo/RXD", "P17/MoSi/TXD",
          "P20",      "P21",      "P22",      "P23",      "P24",     "P25",      "P26",          "P27",
          "VDD",      "VSS",      "RESET",    "NC"};
}
