// The package the Tavel15 tests use: the sample library's pins.
#pragma once

#include <string>
#include <vector>

// Returns a fixed list in port and bit order, supply and control pins last. A function in
// parentheses on port 1, such as (SDA) on P10, also appears without them on port 0, here P05.
inline std::vector<std::string> Tavel15TestPins() {
  return {"P00/AN0/TxD/MoSi/EINT0",    "P01/AN1/RxD/MiSo/EINT1", "P02/AN2/T1o/PWM1o/EINT2",
          "P03/AN3/T2o/PWM2o/EINT3",   "P04/AN4/SCL/EINT4",      "P05/AN5/SDA/EINT5",
          "P06/AN6/Xin/SXin",          "P07/AN7/Xout/SXout/SCK/AVREF",
          "P10/(SDA)/EINT6",           "P11/(SCL)/EINT7",        "P12/(TxD)/(MoSi)/EINT8",
          "P13/(RxD)/(MiSo)/EINT9",    "P14/(SCK)/EC1/EINT10",   "P15/EC2/EINT11",
          "P16/EINT12",                "P17",
          "P20", "P21", "P22", "P23", "P24", "P25", "P26", "P27", "VDD", "VSS", "RESET", "TEST"};
}
