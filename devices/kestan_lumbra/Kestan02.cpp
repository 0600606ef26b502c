/*
 * Supplies the pin-select register table of one device and leaves the rest of its behaviour to the
 * KestanDevice base, adding no vectors of its own. The constructor sets the defaults before the
 * vector table.
 */
#include "devices/kestan_lumbra/Kestan02.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// Names and masks pair by position: AVRef gives 0x20, and T1o and PWM1o share 0x08.
const common::PortFunctionSelect kPinSelect[] = {
    {"P0FSRH = 0x%02X;", "P0 selection High", {"AN7", "AN6", "OP0P", "AN5", "OP0in", "AN4"},
     {0x40, 0x10, 0x04, 0x08, 0x01, 0x02}},
    {"P0FSRL = 0x%02X;", "P0 selection Low", {"OP0out", "AN3", "OP1P", "AN2", "OP1N", "AN1", "OP1out", "AN0"},
     {0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02}},
    {"P1FSR = 0x%02X;", "P1 selection", {"AVRef", "AN8", "T1o", "PWM1o", "TXi", "T0o", "PWM0o"},
     {0x20, 0x40, 0x08, 0x08, 0x10, 0x02, 0x02}},
};

}  // namespace

CDev_Kestan02::CDev_Kestan02() : KestanDevice(false) {
  InitDefaults();
  InitVectorTable();
}

CDev_Kestan02::~CDev_Kestan02() = default;

void CDev_Kestan02::InitVectorTable() { AddVectors({}); }

std::span<const common::PortFunctionSelect> CDev_Kestan02::PinSelectLines() const { return kPinSelect; }
