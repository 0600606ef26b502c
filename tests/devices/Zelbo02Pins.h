// The package the Zelbo02 tests use: the sample library's pins.
#pragma once

#include <string>
#include <vector>

// Returns a fixed list in port and bit order, with VDD and VSS last and no reset or test entry.
// Segment numbers run downwards, from SEG21 on P10 to SEG2 on P33; SEG1 and SEG0 share P40 and P41
// with COM3 and COM2.
inline std::vector<std::string> Zelbo02TestPins() {
  return {"P00/EINT0", "P01/EINT1", "P02/EINT2", "P03/EINT3", "P04/EINT4", "P05", "P06", "P07", "P10/SEG21/SCK", "P11/SEG20/MoSi", "P12/SEG19/MiSo", "P13/SEG18/T0o/PWM0o/EC0", "P14/SEG17/T1o/PWM1o/EC1", "P15/SEG16/T2o/PWM2o/EC2", "P16/SEG15", "P17/SEG14", "P20/SEG13", "P21/SEG12", "P22/SEG11", "P23/SEG10", "P24/SEG9", "P25/SEG8", "P26/SEG7", "P27/SEG6", "P30/SEG5", "P31/SEG4", "P32/SEG3", "P33/SEG2", "P34/SS", "P35/RxD", "P36", "P37", "P40/COM3/SEG1", "P41/COM2/SEG0", "P42/COM1", "P43/COM0", "P44/VLC0/EINT10", "P45/TxD/EINT11", "P46/VLC1/EINT12", "P47/VLC2", "P50/Xin/SXIN", "P51/Xout/SXOUT", "P52", "P53", "P54", "P55", "P56", "P57", "VDD", "VSS"};
}
