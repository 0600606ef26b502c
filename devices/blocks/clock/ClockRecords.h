// Form: no registers: the "CLK" record line the clock blocks beside it store alike.
// The clock records "CLK" that several devices store in the same form: a clock source, one or
// two selection indexes and a frequency in Hz. Each device gives the values its own meaning and
// makes them safe itself after reading; these functions only own the line format, so every
// device stores and finds the record the same way.
#pragma once

#include "framework/WorkData.h"

namespace common {

// "CLK %d %d %lf" from the first "CLK" line (tag compared without regard to case). Only the
// values the line holds change; without a line nothing changes. False only without a file.
bool ReadClockRecord3(const CDataReader* in, int& source, int& selection, double& frequencyHz);
bool WriteClockRecord3(CDataWriter* out, int source, int selection, double frequencyHz);

// "CLK %d %d %d %lf", read and written the same way.
bool ReadClockRecord4(const CDataReader* in, int& source, int& firstIndex, int& secondIndex, double& externalHz);
bool WriteClockRecord4(CDataWriter* out, int source, int firstIndex, int secondIndex, double externalHz);

}  // namespace common
