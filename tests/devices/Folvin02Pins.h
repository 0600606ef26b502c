// The packages the Folvin02/Folvin01 tests use, as in the sample library: every pin name the
// device looks for.
#pragma once

#include <string>
#include <vector>

// Builds two fixed pin lists, one per package, with port pins in port and bit order and the
// supply, reset and NC entries last. An entry joins the port name and its functions with slashes.
inline std::vector<std::string> Folvin02TestPins() {
  return {"P00/AIN0", "P01/AIN1", "P02/AIN2",  "P03/AIN3",  "P04/AIN4",  "P05/AIN5",  "P06/AIN6",  "P07/AIN7/AVref",
          "P10/INT0", "P11/INT1", "P12/INT2",  "P13/EC0",   "P14/EC1",   "P15/SS",    "P16/SCK",   "P17/Si",
          "P20/So",   "P21/RX",   "P22/TX",    "P23/AIN8",  "P24/AIN9",  "P25/AIN10", "P26/AIN11", "P27/AIN12",
          "P30/AIN13", "P31/AIN14", "P32",     "P33",       "P34",       "P35",       "P36",       "P37",
          "VDD",      "VSS",      "RESET",     "NC"};
}

// Without a P3 port, AIN13 and AIN14 move from P30 and P31 to P10 and P11, where they follow INT0
// and INT1.
inline std::vector<std::string> Folvin01TestPins() {
  return {"P00/AIN0",       "P01/AIN1",       "P02/AIN2", "P03/AIN3", "P04/AIN4",  "P05/AIN5",  "P06/AIN6",
          "P07/AIN7/AVref", "P10/INT0/AIN13", "P11/INT1/AIN14", "P12/INT2", "P13/EC0", "P14/EC1", "P15/SS",
          "P16/SCK",        "P17/Si",         "P20/So",   "P21/RX",   "P22/TX",    "P23/AIN8",  "P24/AIN9",
          "P25/AIN10",      "P26/AIN11",      "P27/AIN12", "VDD",     "VSS",       "RESET",     "NC"};
}
