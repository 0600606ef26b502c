// The packages the Wiskel01/Yarro01 tests use: the sample library's pins.
#pragma once

#include <string>
#include <vector>

// Builds the pin lists of two related packages, both in port and bit order with the supply names
// after the ports. Some pins present in both carry different functions, so the second list is not
// just a shortened first.
inline std::vector<std::string> Wiskel01TestPins() {
  return {"P00/PWM3AA/EINT0", "P01/PWM3AB/EINT1", "P02/PWM3BA/EINT2", "P03/PWM3BB/EINT3", "P04/PWM3CA/EINT4", "P05/PWM3CB/EINT5", "P06/EINT6", "P07/EINT7", "P10/AN0/OP+", "P11/AN1/OP-", "P12/AN2/OPout", "P13/AN3/CMP3+", "P14/CMP0+/EINT8", "P15/CMP1+/EINT9", "P16/CMP2+/EINT10", "P17/CMP012-/EINT11", "P20/AN4/CMP2out", "P21/AN5/CMP1out", "P22/AN6/CMP0out", "P23/AN7/T2o/PWM2o/EINT12", "P24/AN8/T1o/PWM1o/EINT13", "P25/AN9/EC1", "P26/AN10/EC2", "P27/BUZo", "P30/Xin", "P31/Xout", "P32/TxD/SDA/MoSi", "P33/RxD/SCL/MiSo", "P34/SCK", "P35/SS", "P36", "P37", "VDD", "VSS", "RESET", "TEST"};
}

// Compared with the list above, P14 to P16 have no EINT8 to EINT10, P33 is a bare port pin, and
// P36, P37, RESET and TEST are absent.
inline std::vector<std::string> Yarro01TestPins() {
  return {"P00/PWM3AA/EINT0", "P01/PWM3AB/EINT1", "P02/PWM3BA/EINT2", "P03/PWM3BB/EINT3", "P04/PWM3CA/EINT4", "P05/PWM3CB/EINT5", "P06/EINT6", "P07/EINT7", "P10/AN0/OP+", "P11/AN1/OP-", "P12/AN2/OPout", "P13/AN3/CMP3+", "P14/CMP0+", "P15/CMP1+", "P16/CMP2+", "P17/CMP012-/EINT11", "P20/AN4/CMP2out", "P21/AN5/CMP1out", "P22/AN6/CMP0out", "P23/AN7/T2o/PWM2o/EINT12", "P24/AN8/T1o/PWM1o/EINT13", "P25/AN9/EC1", "P26/AN10/EC2", "P27/BUZo", "P30/Xin", "P31/Xout", "P32/TxD/SDA/MoSi", "P33", "P34/SCK", "P35/SS", "VDD", "VSS"};
}
