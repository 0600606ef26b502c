// Form: no registers: the "LCD" record of the drivers with a bias resistor choice, and the frame frequency.
// What the LCD drivers clocked from the watch timer's input share beyond their own registers:
// the record line and the frame frequency the refresh shows.
#pragma once

#include <span>

class CDataReader;
class CDataWriter;

namespace common {

// "LCD %d %d %d %d %d %d %d" of the LCD drivers with a bias resistor choice: display, the part's
// own switch (bias 2R, external power), bias resistor, duty & bias, LCD clock, bias, contrast.
struct LcdRecord {
  bool& display;
  bool& ownSwitch;
  int& biasResistor;
  int& dutyBias;
  int& clockIndex;
  int& bias;
  int& contrast;
};
bool ReadLcdRecord(const CDataReader* in, const LcdRecord& r);
void WriteLcdRecord(CDataWriter* out, const LcdRecord& r);

// The LCD frame frequency: the watch timer's input (fSub, fx/256, fx/128 or fx/64 by
// `wtClockIndex`) divided by 256, 128, 64 or 32 (`lcdClockIndex`) and by the duty's divisor
// (`dutyIndex` outside the list takes the first).
double LcdFrameHz(double fx, int wtClockIndex, int lcdClockIndex, std::span<const int> dutyDivisors, int dutyIndex);

}  // namespace common
