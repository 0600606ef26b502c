/*
 * Hands this part's constant tables to the shared Quist01 family device, whose base class does the
 * work.
 */
#include "devices/tavel3/Vaskel01.h"

namespace {

const char* const kRc[] = {"16.0", "8.0", "4.0", "2.0"};
const double kRcHz[] = {16000000.0, 8000000.0, 4000000.0, 2000000.0};
const char* const kPll[] = {"32.768K", "1.38M", "1.84M", "2.77M", "3.69M", "5.54M", "7.37M", "11.07M", "14.75M"};
const double kPllHz[] = {32768, 1384448, 1843200, 2768896, 3686400, 5537792, 7372800, 11075584, 14745600};
// Runs parallel to kPll and kPllHz: entry 4 pairs "3.69M" with 3686400 Hz and code 0x15, so insert
// or reorder in all three tables together.
const int kPllCodes[] = {0x00, 0x1F, 0x17, 0x1D, 0x15, 0x1B, 0x13, 0x19, 0x11};
const char* const kDetection[] = {"level HIGH", "level LOW", "level BOTH", "edge RISING", "edge FALLING", "edge BOTH"};

// 8 MHz (index 1) is the clock the part starts on.
const early::Quist01Traits kTraits = {
    kRc,         kRcHz,  1, "One of: 2MHz, 4MHz, 8MHz, 16MHz",
    kPll,        kPllHz, kPllCodes,
    12.0,        kDetection, "IE0", 9, "T%dDRL = 0x%02X;", "T%dDRH = 0x%02X;",
    "One of:8bit or 16bit", "Specifies the timer period", true};

}  // namespace

CDev_Vaskel01::CDev_Vaskel01() : Quist01FamilyDevice(kTraits) {}
