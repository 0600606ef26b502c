// The packages the early-series device tests use: every pin function each device looks for,
// as in the sample library.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Quist02TestPins() {
  return {"P00/AN0/INT0",      "P01/AN1/INT1",      "P02/AN2/INT2", "P03/AN3/INT3", "P04/AN4/EC0",
          "P05/AN5/EC2",       "P06/AN6/T0O/PWM1CA", "P07/AN7/T1O/PWM1CB",
          "P10/AN8/T2O",       "P11/AN9/T3O",       "P12/AN10/AC-", "P13/AN11/AVref", "P14/AN12/INT4",
          "P15/AN13/INT5",     "P16/AN14/INT6",     "P17/INT7",
          "P20/SDA",           "P21/SCL",           "P22/(SDA)",    "P23/(SCL)",    "P24/SS0",
          "P25/MiSo0",         "P26/MoSi0",         "P27/SCK0",
          "P30/RxD0",          "P31/TxD0",          "P32/RxD1",     "P33/TxD1",     "P34/PWM1AA",
          "P35/PWM1AB",        "P36/PWM1BA/Xin",    "P37/PWM1BB/Xout",
          "VDD",               "VSS",               "RESETB",       "AVDD"};
}
