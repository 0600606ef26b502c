/*
 * Describes one microcontroller part purely as data: which pins carry debounce, which flags a
 * shared interrupt vector clears, and which register value each selectable pin function needs. The
 * tables feed one description object, kPart, which the constructor hands to the family's base
 * class; the class adds no logic of its own. The strings with 0x%02X are lines of generated code
 * waiting for a computed byte. Behaviour for this part is therefore changed by editing a table,
 * and a table must be defined above kPart to be named in it.
 */
#include "devices/folvin1/Folvin05.h"

namespace {

// Port 1 contributes only P15 to P10, because bits 7 and 6 of its debounce register hold the
// debounce clock. Ports 4 and 6 contribute three and two pins, which share the single register
// P46DB.
const char* const kDebounce[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P15",
                                  "P14", "P13", "P12", "P11", "P10", "P45", "P44", "P43", "P62",
                                  "P61", "P97", "P96", "P95", "P94", "P93", "P92", "P91", "P90",
                                  "PA7", "PA6", "PA5", "PA4", "PA3", "PA2", "PA1", "PA0"};
// The part's external interrupts A to J share vector 21.
const common::FlagClear kExt21Flags[] = {{"EIFLAG3", 0x10, "Ext. INTE"}, {"EIFLAG3", 0x08, "Ext. INTD"},
                                         {"EIFLAG3", 0x04, "Ext. INTC"}, {"EIFLAG3", 0x02, "Ext. INTB"},
                                         {"EIFLAG3", 0x01, "Ext. INTA"}, {"EIFLAG4", 0x10, "Ext. INTJ"},
                                         {"EIFLAG4", 0x08, "Ext. INTI"}, {"EIFLAG4", 0x04, "Ext. INTH"},
                                         {"EIFLAG4", 0x02, "Ext. INTG"}, {"EIFLAG4", 0x01, "Ext. INTF"}};
// An entry gives the port number, the note for the generated line and the line itself; port 10 is
// the one whose pins are written PA0 to PA7. The entry for port 4 names a function as well,
// because its byte mixes pins of P4 and P6, so there is no separate entry for port 6.
const common::PortDebounceLine kPortDebounce[] = {
    {0, "debounce", "P0DB = 0x%02X;"},
    {1, "bit7~6(debounce clock), bit5~0=P1[5..0]", "P1DB = 0x%02X;"},
    {4, "P4, P6 debounce", "P46DB = 0x%02X;", common::P46Debounce},
    {9, "debounce", "P9DB = 0x%02X;"},
    {10, "debounce", "PADB = 0x%02X;"}};
// Names and values are parallel lists, so a name inserted without its value shifts the meaning of
// those after it. Names that share a value are alternatives on one setting: T6o and PWM6o both
// give 0x40. With T6o and SEG60 selected the bits are 0x40 and 0x20, which makes P1FSRL 0x60. The
// entries whose line begins with // have empty lists, since they have no byte to fill in and come
// out as a comment in the generated source.
const common::PortFunctionSelect kSelects[] = {
    {"P1FSRH = 0x%02X;", "P1 selection High", {"Xout", "Xin", "SEG63", "SEG62"}, {0x08, 0x04, 0x02, 0x01}},
    {"P1FSRL = 0x%02X;",
     "P1 selection Low",
     {"T6o", "PWM6o", "SEG61", "T5o", "PWM5o", "SEG60", "T4o", "PWM4o", "SEG59", "T3o", "PWM3o", "SEG58"},
     {0x40, 0x40, 0x80, 0x10, 0x10, 0x20, 0x04, 0x04, 0x08, 0x01, 0x01, 0x02}},
    {"P2FSRH = 0x%02X;",
     "P2 selection High",
     {"COM7", "SEG52", "COM6", "SEG51", "COM5", "SEG50", "COM4", "SEG49", "PWMOUT"},
     {0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x01, 0x01, 0x02}},
    {"P2FSRL = 0x%02X;",
     "P2 selection Low",
     {"SEG48", "T3o", "PWM3o", "SEG47", "SEG46", "SCK3", "SEG45", "MoSi3"},
     {0x20, 0x40, 0x40, 0x10, 0x04, 0x08, 0x01, 0x02}},
    {"//P2FSRL |= 0x80;", "3V I/F input for SPI3", {}, {}},
    {"P3FSRH = 0x%02X;",
     "P3 selection High",
     {"SEG44", "MiSo3", "SEG43", "SEG42", "SCK2", "SEG41", "MoSi2"},
     {0x20, 0x40, 0x10, 0x04, 0x08, 0x01, 0x02}},
    {"//P3FSRH |= 0x80;", "3V I/F input for SPI2", {}, {}},
    {"P3FSRL = 0x%02X;",
     "P3 selection Low",
     {"SEG40", "MiSo2", "SEG39", "RxD0", "SCL0", "MiSo0", "SEG38", "TxD0", "SDA0", "MoSi0", "SEG37", "SCK0"},
     {0x40, 0x80, 0x10, 0x20, 0x20, 0x20, 0x04, 0x08, 0x08, 0x08, 0x01, 0x02}},
    {"P4FSRH = 0x%02X;",
     "P4 selection High",
     {"SEG36", "SEG35", "BUZo", "SEG34", "T2o", "PWM2o", "SEG33", "T1o", "PWM1o"},
     {0x40, 0x10, 0x20, 0x04, 0x08, 0x08, 0x01, 0x02, 0x02}},
    {"P4FSRL = 0x%02X;",
     "P4 selection Low",
     {"SEG32", "T0o", "PWM0o", "SEG31", "SEG30", "SEG29"},
     {0x08, 0x10, 0x10, 0x04, 0x02, 0x01}},
    {"P5FSRH = 0x%02X;",
     "P5 selection High",
     {"SEG25", "RxD1", "SCL1", "MiSo1", "SEG24", "TxD1", "SDA1", "MoSi1", "SEG23", "SCK1", "SEG22"},
     {0x20, 0x40, 0x40, 0x40, 0x08, 0x10, 0x10, 0x10, 0x02, 0x04, 0x01}},
    {"P5FSRL = 0x%02X;",
     "P5 selection Low",
     {"SEG21", "TxD3", "SEG20", "SEG19", "TxD4", "SEG18"},
     {0x10, 0x20, 0x08, 0x02, 0x04, 0x01}},
};
// P8 leaves its values empty, so the order of its eight names, SEG17 first, is all that ties them
// to bits; the other entries state their values.
const common::PortFunctionSelect kUpperSelects[] = {
    {"P8FSR = 0x%02X;",
     "P8 selection",
     {"SEG17", "SEG16", "SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10"},
     {}},
    {"P9FSR = 0x%02X;", "P9 selection", {"AN14", "AN13", "AN12"}, {0x04, 0x02, 0x01}},
    {"PAFSR = 0x%02X;",
     "PA selection",
     {"SEG57", "SEG56", "SEG55", "SEG54", "SEG53"},
     {0x10, 0x08, 0x04, 0x02, 0x01}},
    {"PBFSR = 0x%02X;", "PB selection", {"SEG28", "SEG27", "SEG26"}, {0x04, 0x02, 0x01}},
    {"PDFSR = 0x%02X;",
     "PD selection",
     {"SEG9", "SEG8", "SEG7", "SEG6", "SEG5"},
     {0x10, 0x08, 0x04, 0x02, 0x01}},
};
// Ports 0..13; the part has no port C.
const FadpcmPartDescription kPart{.extIntCount = 29,
                                  .timerOrder = common::CandidateOrder::QuotientFirst,
                                  .debouncePins = kDebounce,
                                  .ext21Routine = "INT_ExtA_J()",
                                  .ext21Text = "External interrupt A ~ J",
                                  .ext21Flags = kExt21Flags,
                                  .portCount = 14,
                                  .absentPort = 12,
                                  .debounce = kPortDebounce,
                                  .selects = kSelects,
                                  .upperSelects = kUpperSelects};

}  // namespace

// kPart has static storage and so outlives the device. Its 29 external interrupts are EINT0 to
// EINT18 plus A to J, 19 + 10, and its port count of 14 includes the absent port 12.
CDev_Folvin05::CDev_Folvin05() : CDev_FadpcmPart(kPart) {}
