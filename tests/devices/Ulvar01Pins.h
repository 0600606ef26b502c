// The package the Ulvar01 tests use: the sample library's pins, every function the device
// looks for on a port pin.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Ulvar01TestPins() {
  return {"P00/AN0", "P01/AN1",   "P02/AN2", "P03/AN3", "P04/AVref", "P05/EINT0", "P06/T1", "P07/PWM1o",
          "P10/iCTRL", "P11/VSense", "P12/Vout", "P13",   "P14",       "P15",       "P16",    "P17",
          "P20",     "P21",       "P22",     "P23",     "P24",       "P25",       "P26",    "P27",
          "VDD",     "VSS",       "RESET",   "TEST"};
}
