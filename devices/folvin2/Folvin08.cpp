/*
 * Describes one FADPCM part purely as data: tables of debounce pins, interrupt flags, debounce
 * registers and pin-function selections, gathered in one description that the constructor hands to
 * CDev_FadpcmPart. In a selection row the names and the masks pair up by position, so inserting a
 * name without its mask shifts every later pair. Names that share a mask are functions chosen by
 * the same register setting, as T4o and PWM4o both stand at 0x04 while SEG46 on the same pin has
 * 0x08.
 */
#include "devices/folvin2/Folvin08.h"

namespace {

// One pin name per external interrupt, so the length has to stay equal to extIntCount: 20 names
// for 20 interrupts. The order is that of the interrupts, not of the ports.
const char* const kDebounce[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P15",
                                  "P14", "P13", "P12", "P11", "P10", "P45", "P44", "P43", "P62",
                                  "P61", "P90"};
const common::FlagClear kExt21Flags[] = {{"EIFLAG3", 0x01, "Ext. INTA"}};
// Each row ties a port number to the register line printed for it. P4 and P6 share P46DB, so that
// row stands under port 4 and needs P46Debounce to pack the two ports into one value.
const common::PortDebounceLine kPortDebounce[] = {
    {0, "P0 debounce", "P0DB = 0x%02X;"},
    {1, "bit7~6(debounce clock), bit5~0=P1[5..0]", "P1DB = 0x%02X;"},
    {4, "P4, P6 debounce", "P46DB = 0x%02X;", common::P46Debounce},
    {9, "P90 debounce", "P9DB = 0x%02X;"}};
// Second pins of a function carry its name in parentheses; the three upper LCD segments
// of port 2 are listed under both of their spellings.
const common::PortFunctionSelect kSelects[] = {
    {"P1FSRH = 0x%02X;", "P1 selection High", {"Xout", "Xin", "SEG50", "SEG49"}, {0x04, 0x04, 0x02, 0x01}},
    {"P1FSRL = 0x%02X;",
     "P1 selection Low",
     {"T6o", "PWM6o", "SEG48", "T5o", "PWM5o", "SEG47", "T4o", "PWM4o", "SEG46", "T3o", "PWM3o", "EXTSP2",
      "SEG45"},
     {0x40, 0x40, 0x80, 0x10, 0x10, 0x20, 0x04, 0x04, 0x08, 0x01, 0x01, 0x02, 0x03}},
    {"P2FSRH = 0x%02X;",
     "P2 selection High",
     {"COM7", "SE44", "SEG44", "COM6", "SE43", "SEG43", "COM5", "SE42", "SEG42", "COM4", "SEG41", "PWMOUT"},
     {0x10, 0x10, 0x10, 0x08, 0x08, 0x08, 0x04, 0x04, 0x04, 0x01, 0x01, 0x02}},
    {"P2FSRL = 0x%02X;",
     "P2 selection Low",
     {"SEG40", "(T3o)", "(PWM3o)", "(EXTSP2)", "SEG39", "SEG38", "SCK3", "SEG37", "MoSi3"},
     {0x20, 0x40, 0x40, 0x60, 0x10, 0x04, 0x08, 0x01, 0x02}},
    {"//P2FSRL |= 0x80;", "3V I/F input for SPI3", {}, {}},
    {"P3FSRH = 0x%02X;",
     "P3 selection High",
     {"SEG36", "MiSo3", "SEG35", "SEG34", "SCK2", "SEG33", "MoSi2"},
     {0x20, 0x40, 0x10, 0x04, 0x08, 0x01, 0x02}},
    {"//P3FSRH |= 0x80;", "3V I/F input for SPI2", {}, {}},
    {"P3FSRL = 0x%02X;",
     "P3 selection Low",
     {"SEG32", "MiSo2", "SEG31", "RxD0", "SCL0", "MiSo0", "SEG30", "TxD0", "SDA0", "MoSi0", "SEG29", "SCK0"},
     {0x40, 0x80, 0x10, 0x20, 0x20, 0x20, 0x04, 0x08, 0x08, 0x08, 0x01, 0x02}},
    {"P4FSRH = 0x%02X;",
     "P4 selection High",
     {"SEG28", "SEG27", "BUZo", "SEG26", "T2o", "PWM2o", "SEG25", "T1o", "PWM1o"},
     {0x40, 0x10, 0x20, 0x04, 0x08, 0x08, 0x01, 0x02, 0x02}},
    {"P4FSRL = 0x%02X;",
     "P4 selection Low",
     {"SEG24", "T0o", "PWM0o", "SEG23", "SEG22", "SEG21"},
     {0x08, 0x10, 0x10, 0x04, 0x02, 0x01}},
    {"P5FSRH = 0x%02X;",
     "P5 selection High",
     {"SEG20", "RxD1", "SCL1", "MiSo1", "SEG19", "TxD1", "SDA1", "MoSi1", "SEG18", "SCK1", "SEG17"},
     {0x20, 0x40, 0x40, 0x40, 0x08, 0x10, 0x10, 0x10, 0x02, 0x04, 0x01}},
    {"P5FSRL = 0x%02X;",
     "P5 selection Low",
     {"SEG16", "TxD3", "SEG15", "SEG14", "TxD4", "SEG13"},
     {0x10, 0x20, 0x08, 0x02, 0x04, 0x01}},
};
// In the P9 row VREG, SXOUT and SXIN share mask 0x02, while AN12 alone has 0x01. The P8 row gives
// names only and leaves its mask list empty.
const common::PortFunctionSelect kUpperSelects[] = {
    {"P8FSR = 0x%02X;", "P8 selection", {"SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6", "SEG5"}, {}},
    {"P9FSR = 0x%02X;", "P9 selection", {"VREG", "SXOUT", "SXIN", "AN12"}, {0x02, 0x02, 0x02, 0x01}},
};
// Defined after the tables because its initialisers name them. The value -1 for absentPort matches
// none of the ten port numbers.
const FadpcmPartDescription kPart{.extIntCount = 20,
                                  .timerOrder = common::CandidateOrder::ProductFirst,
                                  .debouncePins = kDebounce,
                                  .ext21Routine = "INT_ExtA()",
                                  .ext21Text = "External interrupt A",
                                  .ext21Flags = kExt21Flags,
                                  .portCount = 10,
                                  .absentPort = -1,
                                  .debounce = kPortDebounce,
                                  .selects = kSelects,
                                  .upperSelects = kUpperSelects};

}  // namespace

CDev_Folvin08::CDev_Folvin08() : CDev_FadpcmPart(kPart) {}
