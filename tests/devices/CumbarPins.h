// The packages the remote-control device tests use: the pins of the sample library, every
// function the device classes look for carried as an alternative on a port pin.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Cumbar01TestPins() {
  return {"P00/INT0/KS0",  "P01/INT1/KS1",  "P02/INT2/KS2",     "P03/INT3/KS3",     "P04/INT4/KS4/EC0",
          "P05/INT5/KS5/T0", "P06/KS6/T1/RxD", "P07/KS7/T2/TxD", "P10/KS8/T3",       "P11/KS9",
          "P12/KS10",      "P13/KS11",      "P14/KS12",         "P15/KS13",         "P16/KS14/Xin",
          "P17/KS15/Xout", "VDD",           "VSS",              "RESET",            "REMO"};
}
