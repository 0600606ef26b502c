// The packages the remote-control device tests use: the pins of the sample library, every
// function the device classes look for carried as an alternative on a port pin.
#pragma once

#include <string>
#include <vector>

// Each string is one pin: the port name, then its alternative functions after slashes. The sixteen
// port pins carry KS0 to KS15 in order.
inline std::vector<std::string> Cumbar01TestPins() {
  return {"P00/INT0/KS0",  "P01/INT1/KS1",  "P02/INT2/KS2",     "P03/INT3/KS3",     "P04/INT4/KS4/EC0",
          "P05/INT5/KS5/T0", "P06/KS6/T1/RxD", "P07/KS7/T2/TxD", "P10/KS8/T3",       "P11/KS9",
          "P12/KS10",      "P13/KS11",      "P14/KS12",         "P15/KS13",         "P16/KS14/Xin",
          "P17/KS15/Xout", "VDD",           "VSS",              "RESET",            "REMO"};
}

inline std::vector<std::string> Cumbar04TestPins() {
  std::vector<std::string> p;
  const char* const extra[] = {"EC0", "T0", "T1", "T2", "T3"};
  for (int i = 0; i < 16; ++i) {
    // For i = 10 the port is 10 / 8 = 1 and the bit 10 % 8 = 2, which gives P12/KS10. Entries 8 to
    // 12 also take a name from extra, so this one becomes P12/KS10/T1.
    std::string name = "P" + std::to_string(i / 8) + std::to_string(i % 8) + "/KS" + std::to_string(i);
    if (i >= 8 && i < 13) name += std::string("/") + extra[i - 8];
    p.push_back(name);
  }
  p.push_back("P20/MiSo");
  p.push_back("P21/MoSi");
  for (int i = 2; i < 8; ++i) p.push_back("P2" + std::to_string(i));
  p.push_back("P30/Xin");
  p.push_back("P31/Xout");
  for (int i = 2; i < 8; ++i) p.push_back("P3" + std::to_string(i));
  for (const char* s : {"VDD", "VSS", "RESET", "REMO"}) p.push_back(s);
  return p;
}

// INT0 to INT3, SCL, SDA, SS0 and XCK0 each appear on two pins. Cumbar03 and Cumbar05 patch this
// list by index, so a pin inserted or moved here shifts what they replace.
inline std::vector<std::string> Cumbar02TestPins() {
  return {"P00/KS0",       "P01/KS1",       "P02/KS2",       "P03/KS3",        "P04/KS4",         "P05/KS5",
          "P06/KS6",       "P07/KS7",       "P10/KS8/MiSo0", "P11/KS9/MoSi0",  "P12/KS10/INT0",   "P13/KS11/INT1",
          "P14/KS12/INT2", "P15/KS13/INT3", "P16/KS14/MiSo1", "P17/KS15/MoSi1", "P20/EC0",        "P21/INT2/SCL",
          "P22/INT3/SDA",  "P23/T0",        "P24/T1",        "P25/T2",         "P26/T3",          "P27",
          "P30/SS0",       "P31/XCK0",      "P32",           "P33",            "P34",             "P35",
          "P36/INT0/XCK0/SCL", "P37/INT1/SS0/SDA", "VDD", "VSS", "RESET", "REMO"};
}

inline std::vector<std::string> Cumbar03TestPins() {
  std::vector<std::string> p = Cumbar02TestPins();
  // Index 26 is P32 and 27 is P33, since ports 0 to 2 take the first 24 places.
  p[26] = "P32/Xin";
  p[27] = "P33/Xout";
  return p;
}

inline std::vector<std::string> Cumbar05TestPins() {
  std::vector<std::string> p = Cumbar02TestPins();
  // Keeps the 32 port pins and drops the four fixed ones, which go back on after ports 4 and 5.
  // The four entries replaced below lose SCL and SDA.
  p.resize(32);
  p[17] = "P21/INT2";
  p[18] = "P22/INT3";
  p[30] = "P36/INT0/XCK0";
  p[31] = "P37/INT1/SS0";
  for (int port = 4; port <= 5; ++port)
    for (int b = 0; b < 8; ++b) p.push_back("P" + std::to_string(port) + std::to_string(b));
  for (const char* s : {"VDD", "VSS", "RESET", "REMO"}) p.push_back(s);
  return p;
}
