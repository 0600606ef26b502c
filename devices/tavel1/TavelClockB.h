// The four-value clock record "CLK" shared by several Tavel parts: a clock source, two
// selection indexes and an external frequency in Hz. Each part gives the source and the two
// indexes its own meanings and makes the values safe itself after reading; this module only
// owns the line format, so every part stores and finds the record the same way.
#pragma once

#include "framework/WorkData.h"

// Reads the first line whose tag is "CLK" (any letter case). Only the values the line holds
// are stored; the others keep what they had. True when there is no such line (nothing
// changes); false only when no file is given.
bool ReadClockRecordB(const CDataReader* in, int& source, int& firstIndex, int& secondIndex, double& externalHz);

// Writes "CLK %d %d %d %lf". False only when no file is given.
bool WriteClockRecordB(CDataWriter* out, int source, int firstIndex, int secondIndex, double externalHz);
