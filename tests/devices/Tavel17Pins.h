// The package the Tavel17/Tavel16 tests use: the sample library's pins.
#pragma once

#include <string>
#include <vector>

// Returns a fixed list in port and bit order, supply and control pins last. AVREF takes P02, so
// from P03 on the AN number trails the pin position by one: P03 is AN2, P10 is AN7 and P17 is
// AN14.
inline std::vector<std::string> Tavel17TestPins() {
  return {"P00/AN0/EINT0",        "P01/AN1/EINT1",        "P02/AVREF/EINT2", "P03/AN2/EINT3", "P04/AN3/EINT4",
          "P05/AN4/EINT5",        "P06/AN5/EINT6",        "P07/AN6/EINT7",   "P10/AN7/BUZO/EINT8",
          "P11/AN8/EINT9",        "P12/AN9/T1O/PWM1O/EC1", "P13/AN10/T2O/PWM2O/EC2",
          "P14/AN11/MiSo",        "P15/AN12/MoSi",        "P16/AN13/SCK",    "P17/AN14/SS",
          "P20/SDA/EINT10",       "P21/SCL/EINT11",       "P22/EINT12",      "P23/EINTA",     "P24",
          "P25",                  "P26",                  "P27/RXD/EC0",     "P30/TXD",       "P31/(SDA)",
          "P32/(SCL)",            "P33/SXOUT",            "P34/SXIN",        "P35/T0O/PWM0O", "P36/Xin",
          "P37/Xout",             "VDD",                  "VSS",             "RESET",         "TEST"};
}
