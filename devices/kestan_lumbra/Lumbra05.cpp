#include "devices/kestan_lumbra/Lumbra05.h"

namespace {

// Port 4 without analog inputs below AN3: the bits of AN0..AN2 stay clear.
const char* const kP4HighNames[] = {"AN3", "SEG37", "SEG36"};
const int kP4HighValues[] = {0x10, 0x08, 0x02};
const char* const kP4LowNames[] = {"SEG35", "SEG34", "SEG33", "SEG32", "SEG31", "EC2"};
const int kP4LowValues[] = {0x40, 0x10, 0x08, 0x04, 0x02, 0x01};
const lcddrv::Port4Table kPort4{{"P4FSRH", "P47~45", kP4HighNames, kP4HighValues},
                                {"P4FSRL", "P44~40", kP4LowNames, kP4LowValues}};

}  // namespace

CDev_Lumbra05::CDev_Lumbra05() : lcddrv::BodyDevice(kPort4) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra05::~CDev_Lumbra05() = default;
