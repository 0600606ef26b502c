// The three-value clock record "CLK" that two Tavel devices share: two selections (the
// clock source and a device-specific frequency choice) and a frequency in Hz. Each device
// gives the selections its own meaning and makes the values safe after reading them.
#pragma once

#include "framework/WorkData.h"

// Reads "%d %d %lf" from the first "CLK" line (tag compared without regard to case). Only
// the values the line holds change; without a line nothing changes. False only without a
// file.
bool ReadTavelClockA(const CDataReader* in, int& source, int& selection, double& frequencyHz);

// Writes "CLK %d %d %lf". False only without a file.
bool WriteTavelClockA(CDataWriter* out, int source, int selection, double frequencyHz);
