#include "devices/hastel_jorval/Jorval04.h"

#include "devices/blocks/ports/PinFeatures.h"

namespace {

// The port function select registers: each function selected on some pin ORs in its value.
const common::PortFunctionSelect kPortSelects[] = {
    {"P0FSRL = 0x%02X;", "P0 selection Low", {"AN5", "T0o", "PWM0o", "AN6", "AN4", "AN3"},
     {0xC0, 0x80, 0x80, 0x30, 0x0C, 0x03}},
    {"P1FSRH = 0x%02X;", "P1 selection High", {"AN0", "PWM1oB", "T2o", "PWM2o", "AN14", "(T2o)", "(PWM2o)"},
     {0xC0, 0x80, 0x40, 0x40, 0x30, 0x20, 0x20}},
    {"P2FSR = 0x%02X;", "P2 selection", {"AN2", "(T0o)", "(PWM0o)", "AN1", "T1o", "PWM1o"},
     {0x0C, 0x04, 0x04, 0x03, 0x02, 0x02}},
};

// This part's tables state a timer candidate as n x prescaler / fx.
const jorval::RcPartDescription kPart{.timerOrder = {common::CandidateOrder::ProductFirst},
                                      .portSelects = kPortSelects,
                                      .port0DebounceComment = "bit7~6(debounce clock), bit1~0=P03,02 debounce",
                                      .port1DebounceComment = "bit7~6=P17~16 debounce",
                                      .clockAfterSafeValues = false};

// Compared with their letter case: a lower-case name is no debounce pin.
const char* const kDebouncePins[] = {"P02", "P03", "P16", "P17"};

}  // namespace

CDev_Jorval04::CDev_Jorval04() : RcPartDevice(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Jorval04::~CDev_Jorval04() = default;

// ---- Settings, records, clock and pin features -------------------------------------------------

void CDev_Jorval04::InitDefaults() {
  rc = jorval::RcPartSettings{};
  rc.bit.bitDividerIndex = 5;
}

bool CDev_Jorval04::ReadPorts(const CDataReader* in) {
  if (!CDev_Parent::ReadPorts(in)) return false;
  // Only P02, P03, P16 and P17 debounce; a flag a file sets on another pin would land in a
  // neighbour's debounce bit, so a flag the pin does not offer is dropped.
  common::DropUnofferedPinFlags(*this);
  return true;
}

bool CDev_Jorval04::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}
