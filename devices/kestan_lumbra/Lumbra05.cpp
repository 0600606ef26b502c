#include "devices/kestan_lumbra/Lumbra05.h"

namespace {

// Port 4 without analog inputs below AN3: the bits of AN0..AN2 stay clear.
const common::PortFunctionSelect kPort4[] = {
    {"P4FSRH = 0x%02X;", "P47~45", {"AN3", "SEG37", "SEG36"}, {0x10, 0x08, 0x02}},
    {"P4FSRL = 0x%02X;", "P44~40", {"SEG35", "SEG34", "SEG33", "SEG32", "SEG31", "EC2"},
     {0x40, 0x10, 0x08, 0x04, 0x02, 0x01}}};
const lcddrv::LcdPartTraits kTraits = lcddrv::BuzzerUartTraits(kPort4);

}  // namespace

CDev_Lumbra05::CDev_Lumbra05() : lcddrv::BodyDevice(kTraits) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra05::~CDev_Lumbra05() = default;
