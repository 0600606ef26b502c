// The package the Folvin07 tests use: every function name the device looks for, as in the
// sample library.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Folvin07TestPins() {
  return {"VDD",           "P00/AN0/CMP1iA",   "P01/AN1/CMP1iB", "P02/AN2/CMP2i", "P03/AN3/AMP1iB", "P04/AN4/CMP4i",
          "P05/CMP45i/AVref", "P06/CMP5i/T0o", "P07/CMP6i/T1o", "P10/INT0/SDA",  "P11/INT1/SCL",   "P12/SS/BUZ",
          "P13/MiSo/RxD",  "P14/MoSi/TxD",     "P15/SCK/PPGo",   "P16/T2o",       "P17/T3o",        "P30/CMPXo",
          "P31/AMP1iA",    "P32/AMP2o",        "P33",            "P34",           "P35",            "P36",
          "P37",           "RESET",            "TEST",           "VSS"};
}
