// The package the Folvin06 tests use, as in the sample library: every pin name the device
// looks for.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Folvin06TestPins() {
  return {"P00/AN0",       "P01/AN1",       "P02/AN2",       "P03/AN3",       "P04/AN4",       "P05/AN5",
          "P06/AN6",       "P07/AN7/AVref", "P10/EINT0/T0o", "P11/EINT1/T1o", "P12/EINT2/T2o", "P13/T3o/AMP1i",
          "P14/CMP0_IN_N", "P15/CMP0_IN_P", "P16/CMP1_IN_P", "P17/CMP2_IN_P", "P20/SDA",       "P21/SCL",
          "P22/(SDA)",     "P23/(SCL)",     "P24/PPGo",      "P25/TPPGo",     "P26/RxD",       "P27/TxD",
          "VDD",           "VSS",           "RESET",         "NC"};
}
