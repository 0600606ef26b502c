// The package the Grenal01 tests use: every function name the device looks for, as in the
// sample library.
#pragma once

#include <string>
#include <vector>

inline std::vector<std::string> Grenal01TestPins() {
  return {"VDD", "P00/AN0/INT0", "P01/AN1/INT1", "P02/AN2/INT2/EC0", "P03/AN3/INT3/T0O", "P04/AN4/INT4/EC2",
          "P05/AN5/INT5/T2O", "P06/AN6/SCL/AC-", "P07/AN7/SDA/AVref", "P10/AN8/PWM1AA", "P11/AN9/PWM1AB",
          "P12/AN10/PWM1BA", "P13/AN11/PWM1BB", "P14/AN12/PWM1CA", "P15/AN13/PWM1CB", "P16/AN14/T1O",
          "P17/BUZ/T3O", "P20/SS0", "P21/SCK0", "P22/MiSo0", "P23/MoSi0", "P24/RxD0", "P25/(SCL)",
          "P26/(SDA)", "P27/TxD0/INT6", "P30/RxD1", "P31/TxD1", "P32/INT7", "P33", "P34", "P35", "P36/Xin",
          "P37/Xout", "RESET", "TEST", "VSS"};
}
