/*
 * Gives the shared LCD-driver body its port 4 function table.
 */
#include "devices/kestan_lumbra/Lumbra03.h"

namespace {

// Port 4 with the analog inputs AN0..AN3 beside the segments.
const common::PortFunctionSelect kPort4[] = {
    {"P4FSRH = 0x%02X;", "P47~45", {"AN3", "SEG37", "AN2", "SEG36", "AN1"}, {0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P4FSRL = 0x%02X;", "P44~40", {"SEG35", "AN0", "SEG34", "SEG33", "SEG32", "SEG31", "EC2"},
     {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}}};
// Constants of one source file initialise from top to bottom, so the table stands above the traits
// that are built from it.
const lcddrv::LcdPartTraits kTraits = lcddrv::BuzzerUartTraits(kPort4);

}  // namespace

CDev_Lumbra03::CDev_Lumbra03() : lcddrv::BodyDevice(kTraits) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra03::~CDev_Lumbra03() = default;
