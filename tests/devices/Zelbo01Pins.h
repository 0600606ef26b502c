// The package the Zelbo01 tests use: the sample library's pins.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Zelbo01TestPins() {
  return {"P00/EINT0", "P01/T1o/PWM1o/EC1", "P02/SCK/EINT1", "P03/MiSo", "P04/AN0/OP1in/MoSi", "P05/AN1/OP0out", "P06/AN2/OP0N", "P07/AN3/OP0P", "P10/AN4/CMP-/EINT2", "P11/AN5/CMP+/EINT3", "P12/AN6/BUZo", "P13/CMPo/EINT11", "P14/AN7/EC2/EINT12", "P15/T2o/PWM2o/SS", "P16/Xin", "P17/Xout", "P20/EINT4", "P21", "P22", "P23", "P24", "P25", "P26", "P27", "VDD", "VSS"};
}
