// The packages the early-series device tests use: every pin function each device looks for,
// as in the sample library.
#pragma once

#include <string>
#include <vector>

// AN0 to AN14 run without a gap from P00 to P16. SDA and SCL have a second place on P22 and P23,
// written in brackets, so the exact names stand only on P20 and P21.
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

// Ports 0 to 6 are written out; ports 7 to A have bare pin names and are added in a loop. With the
// four supply and reset pins this makes 92 entries.
inline std::vector<std::string> Quist01TestPins() {
  std::vector<std::string> p = {
      "P00/INT0",  "P01/INT1",   "P02/INT2",   "P03/INT3",  "P04/INT4",  "P05/INT5",   "P06/INT6",   "P07/INT7",
      "P10/AN0",   "P11/AN1",    "P12/AN2",    "P13/AN3",   "P14/AN4",   "P15/AN5",    "P16/AN6",    "P17/AN7",
      "P20/AN8",   "P21/AN9",    "P22/AN10",   "P23/AN11",  "P24/AN12",  "P25/AN13",   "P26/AN14",   "P27/AVref",
      "P30/SDA",   "P31/SCL",    "P32/SS0",    "P33/MiSo0", "P34/MoSi0", "P35/SCK0",   "P36/EC0",    "P37/T0",
      "P40/SS1",   "P41/MiSo1",  "P42/MoSi1",  "P43/SCK1",  "P44/T1",    "P45/T2",     "P46/T3",     "P47/T4",
      "P50/T5",    "P51/RxD0",   "P52/TxD0",   "P53/RxD1",  "P54/TxD1",  "P55/RxD2",   "P56/TxD2",   "P57/RxD3",
      "P60/TxD3",  "P61/Xin",    "P62/Xout",   "P63/SXIN",  "P64/SXOUT", "P65",        "P66",        "P67",
  };
  // The port is held as text, since the last one is the letter A.
  for (const char* port : {"7", "8", "9", "A"})
    for (int b = 0; b < 8; ++b) p.push_back(std::string("P") + port + std::to_string(b));
  for (const char* s : {"VDD", "VSS", "RESETB", "AVDD"}) p.push_back(s);
  return p;
}

// Vaskel01 has the Quist01 functions on ports P0 to P8.
inline std::vector<std::string> Vaskel01TestPins() {
  std::vector<std::string> p;
  // With start position 0, rfind looks only at the beginning of the name, so the pins of ports 9
  // and A drop out: 16 of the 92 entries go and 76 stay.
  for (const std::string& name : Quist01TestPins())
    if (name.rfind("P9", 0) != 0 && name.rfind("PA", 0) != 0) p.push_back(name);
  return p;
}

inline std::vector<std::string> Rusko01TestPins() {
  std::vector<std::string> p = {"P00/INT0", "P01/INT1", "P02/INT2", "P03/INT3", "P04/EC0", "P05/T0", "P06/T1", "P07/T2"};
  for (int b = 0; b < 8; ++b) p.push_back("P1" + std::to_string(b) + "/KS" + std::to_string(b));
  // Port 2 goes on counting from port 1: P20 is KS8 and P27 is KS15.
  for (int b = 0; b < 8; ++b) p.push_back("P2" + std::to_string(b) + "/KS" + std::to_string(8 + b));
  for (const char* s : {"P30/T3", "P31/MiSo", "P32/MoSi", "P33", "P34", "P35", "P36", "P37"}) p.push_back(s);
  for (const char* port : {"4", "5"})
    for (int b = 0; b < 8; ++b) p.push_back(std::string("P") + port + std::to_string(b));
  for (const char* s : {"VDD", "VSS", "RESETB", "Xin"}) p.push_back(s);
  return p;
}

// Port 0 carries CS0 to CS7, made in the loop; the other pins are written out. The oscillator pins
// are named Xi and Xo here, not Xin and Xout as in Quist01, and the list has no reset pin.
inline std::vector<std::string> Selmo01TestPins() {
  std::vector<std::string> p;
  for (int b = 0; b < 8; ++b) p.push_back("P0" + std::to_string(b) + "/CS" + std::to_string(b));
  for (const char* s : {"P10/SDA", "P11/SCL", "P12/INT0", "P13/INT1", "P14/INT2", "P15/INT3", "P16/INT4", "P17",
                        "P20/SS", "P21/MiSo", "P22/MoSi", "P23/SCLK", "P24/T0", "P25/T1", "P26/T2", "P27/T3",
                        "P30/Xi", "P31/Xo", "P32", "P33", "P34", "P35", "P36", "P37", "VDD", "VSS"})
    p.push_back(s);
  return p;
}

// The EXT inputs are not all on neighbouring pins: EXT0 to EXT2 are on P00 to P02, EXT3 on P05,
// EXT4 and EXT5 on P10 and P11. PWM0 to PWM3 share their pins with the SPI_MA functions.
inline std::vector<std::string> Orvan01TestPins() {
  return {"P00/EXT0/VBRB",       "P01/EXT1/VSYNC_i",    "P02/EXT2/SPI_SL_CSB", "P03/SPI_SL_SCK",
          "P04/SPI_SL_SDI",      "P05/EXT3/SPI_SL_SDO", "P06/SCL",             "P07/SDA",
          "P10/EXT4",            "P11/EXT5",            "P12/T0o",             "P13/T1o",
          "P14/ADC0",            "P15/ADC1",            "P16/ADC2",            "P17",
          "P20/PWM0/SPI_MA_SDI", "P21/PWM1/SPI_MA_SDO", "P22/PWM2/SPI_MA_SCK", "P23/PWM3/SPI_MA_CSB",
          "P24/PWM4/HSYNC_o",    "P25/PWM5/VSYNC_o",    "P26",                 "P27",
          "VDD",                 "VSS",                 "RESETB",              "AVDD"};
}

// P07 has no AN function, so from P10 on the AN number is one below the pin's place in the list:
// P10, at index 8, is AN7. PWM1 comes before PWM0 in pin order, on P13 and P14.
inline std::vector<std::string> Pelda01TestPins() {
  return {"P00/AN0/EC0", "P01/AN1", "P02/AN2/EINT0", "P03/AN3", "P04/AN4",  "P05/AN5",
          "P06/AN6",     "P07",     "P10/AN7",       "P11/AN8", "P12/AN9",  "P13/AN10/PWM1",
          "P14/AN11/PWM0", "P15/AN12", "P16/AN13/AVref/EINT1/EC1", "P17", "VDD", "VSS", "RESETB", "AVDD"};
}
