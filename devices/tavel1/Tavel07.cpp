/*
 * Describes one part to the shared LcdPllPart base class, which receives the PLL steps, LCD
 * resistor choice, interrupt vectors and limits in one constant record. Beyond that data the class
 * supplies just the port selection code: port 0 is built here, and a base-class helper is called
 * after it for the remaining selects.
 */
#include "devices/tavel1/Tavel07.h"

#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace {

// The four PLL tables run in parallel: entry 3 is "8.192", 8192000 Hz and code 0x18 in kPllcr.
// Adding or moving a step means changing all four together.
const char* const kPllFreq[] = {"16.384", "12.288", "9.8304", "8.192", "6.144",  "4.9152", "4.096",
                                "3.072",  "2.4576", "2.048",  "1.536", "1.2288", "1.024"};
const double kPllHz[] = {16384000, 12288000, 9830400, 8192000, 6144000, 4915200, 4096000,
                         3072000,  2457600,  2048000, 1536000, 1228800, 1024000};
// The generated comment prints the PLL frequency from single-precision constants.
const double kPllMHz[] = {double{16.384f}, double{12.288f}, double{9.8304f}, double{8.192f}, double{6.144f},
                          double{4.9152f}, double{4.096f},  double{3.072f},  double{2.4576f}, double{2.048f},
                          double{1.536f},  double{1.2288f}, double{1.024f}};
const int kPllcr[] = {0x00, 0x08, 0x10, 0x18, 0x0A, 0x12, 0x1A, 0x0C, 0x14, 0x1C, 0x0E, 0x16, 0x1E};
const common::PllSteps kPll{kPllFreq, kPllHz, kPllMHz, kPllcr};

// The empty option list makes LcdContrastDriver offer a yes/no item. A resistor value of 1 shifted
// by 7 becomes 0x80 in LCDCRL.
const tavel1::LcdResistorChoice kLcdResistor{"Select bias 2R", {}, nullptr, 7};
const int kExtIntVectors[] = {1, 2};
const tavel1::LcdPllPartInfo kPart{.pll = kPll,
                                   .minExtMHz = static_cast<double>(0.4f),
                                   .lcdResistor = kLcdResistor,
                                   .extEntries = 13,
                                   .p0Debounce = 0x03,
                                   .p0DebounceComment = "bit7~6(debounce clock), bit1~0=P01~00 debounce",
                                   .extIntVectors = kExtIntVectors,
                                   .ownVectors = {},
                                   .timerTables = common::QuadTimerPrescalers(false),
                                   // Single-precision constants the part has always carried.
                                   .typedMinimum = static_cast<double>(1e-8f),
                                   .shownMinimum = static_cast<double>(0.0001f)};

}  // namespace

CDev_Tavel07::CDev_Tavel07() : LcdPllPart(kPart) {}

void CDev_Tavel07::EmitPortSelects() {
  const char* const names[] = {"REM", "BUZo", "T2o"};
  const int values[] = {0x04, 0x02, 0x01};
  // Names and values pair up by position, so REM together with T2o gives 0x04 | 0x01 = 0x05.
  AddCodeLine("P0 selection", FuncHeader("void port_init()"), Fmt("P0FSR = 0x%02X;", PinFunctionMask(names, values)));
  EmitSelectsFromP2(false);
}
