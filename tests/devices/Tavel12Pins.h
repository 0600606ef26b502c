// The package the Tavel12/Tavel11 tests use: every port pin with the functions the device
// looks for, as in the sample library.
#pragma once

#include <string>
#include <vector>

// Builds the list in port and bit order, spelling out irregular names and generating runs of
// segment pins. With withEc2 false, P14 loses EC2 and nothing else changes.
inline std::vector<std::string> Tavel12TestPins(bool withEc2 = true) {
  std::vector<std::string> p = {
      "P00/EINT0",    "P01/EINT1",  "P02/EINT2",      "P03/EINT3/BUZo", "P04/EINT4",  "P05/EINT5/REM",
      "P06/EINT6",    "P07/EINT7/LViREF",
      "P10/AN4/EINT8", "P11/AN5/EINT9", "P12/AN6/EINT10/EC0", "P13/AN7/EINT11", "P14/EINT12/EC2", "P15", "P16",
      "P17",
      "P20/AN0",      "P21/AN1",    "P22/AN2",        "P23/AN3",        "P24/SEG33",  "P25/SEG34",
      "P26/SEG35",    "P27/SEG36",
      "P30/SCK",      "P31/Si",     "P32/So",         "P33/TxD",        "P34/RxD",    "P35/T2o/PWM2o",
      "P36/T3o/PWM3o", "P37/AVref",
      "P40/VLC0",     "P41/VLC1",   "P42/VLC2",       "P43/VLC3",       "P44/CAPH",   "P45/CAPL",
      "P46/COM0",     "P47/COM1/SEG0",
  };
  // Segment numbers fall by eight from port to port but rise with the bit: P50 is SEG25 and P57
  // SEG32, while P60 starts at SEG17 and P70 at SEG9.
  for (int i = 0; i < 8; ++i) p.push_back("P5" + std::to_string(i) + "/SEG" + std::to_string(25 + i));
  for (int i = 0; i < 8; ++i) p.push_back("P6" + std::to_string(i) + "/SEG" + std::to_string(17 + i));
  for (int i = 0; i < 8; ++i) p.push_back("P7" + std::to_string(i) + "/SEG" + std::to_string(9 + i));
  for (int i = 0; i < 6; ++i)
    p.push_back("P8" + std::to_string(i) + "/COM" + std::to_string(2 + i) + "/SEG" + std::to_string(1 + i));
  p.push_back("P86/SEG7");
  p.push_back("P87/SEG8");
  for (const char* s : {"P90/Xin", "P91/Xout", "P92/T0o/PWM0o", "P93/EINT13", "P94", "P95", "P96", "P97"})
    p.push_back(s);
  for (const char* s : {"VDD", "VSS", "RESET", "TEST"}) p.push_back(s);
  // Index 12 is P14, eight P0 entries plus four from P1, so adding or removing a name ahead of it
  // would overwrite the wrong pin.
  if (!withEc2) p[12] = "P14/EINT12";
  return p;
}
