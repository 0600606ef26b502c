/*
 * Describes this part to the shared LCD-driver body through one constant traits record. The record
 * points to the brown-out levels and debounce pins above it and holds the port function table, in
 * which each function name pairs with the register value at the same position.
 */
#include "devices/kestan_lumbra/Lumbra04.h"

namespace {

const char* const kLvReset[] = {"Not use", "1.62V", "2.00V", "2.40V", "2.68V", ""};
const char* const kLvIndicator[] = {"Not use", "2.00V", "2.40V", "2.68V", ""};
// The spans take 5 and 4 entries, which leaves out the empty string that ends each list.
const lcddrv::BodLevels kBodLevels{std::span<const char* const>(kLvReset, 5),
                                   std::span<const char* const>(kLvIndicator, 4), 0x06, 0x03, false};
// Follows the order of the two debounce registers in the traits: eight pins of port 3, then two of
// port 4.
const char* const kDebouncePins[] = {"P37", "P36", "P35", "P34", "P33", "P32", "P31", "P30", "P41", "P40"};

// P4FSRL names the timer outputs "T20" and "T30" (digit zero) beside "PWM2o"/"PWM3o"; both
// spellings of each output count.
const lcddrv::LcdPartTraits kTraits{
    .buzzerAndUart = false,
    .bod = &kBodLevels,
    .timer2Capture = lcddrv::Timer2Capture::Vo2Line,
    .debouncePins = kDebouncePins,
    .debounce = {{3, "debounce : P37~30", "P3DB = 0x%02X;"}, {4, "debounce : P41 ~ 40", "P4DB = 0x%02X;"}},
    .ports = 6,
    .functions = {
        {"P3FSRH = 0x%02X;", "P37~34",
         {"SEG31", "AN7", "LCDBL1", "SEG30", "AN6", "LCDBL0", "SEG29", "Vo2", "SEG28", "Vi2"},
         {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30, 0x04, 0x08, 0x01, 0x02}},
        {"P3FSRL = 0x%02X;", "P33~30", {"SEG27", "Vo1", "SEG26", "Vi1", "SEG25", "SEG24"},
         {0x40, 0x80, 0x10, 0x20, 0x04, 0x01}},
        {"P4FSRH = 0x%02X;", "P44~43", {"AN5", "AN4", "AN3"}, {0x04, 0x02, 0x01}},
        {"// Enable following line if you use VREG, SXin, SXout", nullptr, {}, {}},
        {"//P4FSRH |= 0x80;", nullptr, {}, {}},
        {"P4FSRL = 0x%02X;", "P42~40",
         {"EC2", "AN2", "T20", "T2o", "PWM2o", "AN1", "Xout", "T30", "T3o", "PWM3o", "AN0", "Xin"},
         {0x10, 0x20, 0x04, 0x04, 0x04, 0x08, 0x0C, 0x01, 0x01, 0x01, 0x02, 0x03}},
        {"P5FSR = 0x%02X;", "P56~50", {"COM1", "COM0", "CAPL", "CAPH", "VLC3", "VLC2", "VLC0"},
         {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}}}};

}  // namespace

// The body receives the traits before InitDefaults and InitVectorTable run.
CDev_Lumbra04::CDev_Lumbra04() : lcddrv::BodyDevice(kTraits) {
  InitDefaults();
  InitVectorTable();
}

CDev_Lumbra04::~CDev_Lumbra04() = default;
