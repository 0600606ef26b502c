#include "devices/kestan_lumbra/Kestan02.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kP0hNames[] = {"AN7", "AN6", "OP0P", "AN5", "OP0in", "AN4"};
const int kP0hValues[] = {0x40, 0x10, 0x04, 0x08, 0x01, 0x02};
const char* const kP0lNames[] = {"OP0out", "AN3", "OP1P", "AN2", "OP1N", "AN1", "OP1out", "AN0"};
const int kP0lValues[] = {0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02};
const char* const kP1Names[] = {"AVRef", "AN8", "T1o", "PWM1o", "TXi", "T0o", "PWM0o"};
const int kP1Values[] = {0x20, 0x40, 0x08, 0x08, 0x10, 0x02, 0x02};
const kestan::PinSelectLine kPinSelect[] = {
    {"P0 selection High", "P0FSRH", kP0hNames, kP0hValues},
    {"P0 selection Low", "P0FSRL", kP0lNames, kP0lValues},
    {"P1 selection", "P1FSR", kP1Names, kP1Values},
};

}  // namespace

CDev_Kestan02::CDev_Kestan02() : KestanDevice(false) {
  InitDefaults();
  InitVectorTable();
}

CDev_Kestan02::~CDev_Kestan02() = default;

void CDev_Kestan02::InitVectorTable() { AddVectors({}); }

std::span<const kestan::PinSelectLine> CDev_Kestan02::PinSelectLines() const { return kPinSelect; }
