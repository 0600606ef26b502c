// The Tavel02 package of the sample library: every function name the device looks for.
#pragma once

#include <string>
#include <vector>

#include "platform/Text.h"

// Lists ports P0 to P5, eight pins each, then the supply, reference and reset names.
inline std::vector<std::string> Tavel02TestPins() {
  std::vector<std::string> p;
  // Bit number and function number agree on these two ports, so b = 3 gives P03/AN3 here and
  // P13/INT3 in the next loop.
  for (int b = 0; b < 8; ++b) p.push_back(Fmt("P0%d/AN%d", b, b));
  for (int b = 0; b < 8; ++b) p.push_back(Fmt("P1%d/INT%d", b, b));
  for (const char* n : {"P20/SDA0", "P21/SCL0", "P22/SDA1", "P23/SCL1", "P24/SS0", "P25/MiSo0", "P26/MoSi0",
                        "P27/SCK0", "P30/RxD0", "P31/TxD0", "P32/RxD1", "P33/TxD1", "P34/EC0", "P35/T0", "P36/T1",
                        "P37/T2", "P40/T3", "P41/T4", "P42", "P43", "P44", "P45", "P46", "P47", "P50/Xin", "P51/Xout",
                        "P52/SXIN", "P53/SXOUT", "P54", "P55", "P56", "P57", "VDD", "VSS", "AVREF", "RESETB"})
    p.push_back(n);
  return p;
}
