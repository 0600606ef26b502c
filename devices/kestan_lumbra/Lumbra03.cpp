#include "devices/kestan_lumbra/Lumbra03.h"

namespace {

// Port 4 with the analog inputs AN0..AN3 beside the segments.
const char* const kP4HighNames[] = {"AN3", "SEG37", "AN2", "SEG36", "AN1"};
const int kP4HighValues[] = {0x10, 0x08, 0x04, 0x02, 0x01};
const char* const kP4LowNames[] = {"SEG35", "AN0", "SEG34", "SEG33", "SEG32", "SEG31", "EC2"};
const int kP4LowValues[] = {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01};
const lcddrv::Port4Table kPort4{{"P4FSRH", "P47~45", kP4HighNames, kP4HighValues},
                                {"P4FSRL", "P44~40", kP4LowNames, kP4LowValues}};

}  // namespace

CDev_Lumbra03::CDev_Lumbra03() : lcddrv::BodyDevice(kPort4) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra03::~CDev_Lumbra03() = default;
