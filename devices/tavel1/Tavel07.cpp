#include "devices/tavel1/Tavel07.h"

#include "framework/DeviceKit.h"
#include "framework/Source.h"

namespace {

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

const tavel1::LcdResistorChoice kLcdResistor{"Select bias 2R", {}, nullptr, 7};
const int kExtIntVectors[] = {1, 2};
const tavel1::LcdPllPartInfo kPart{.pll = kPll,
                                   .minExtMHz = static_cast<double>(0.4f),
                                   .lcdResistor = kLcdResistor,
                                   .extEntries = 13,
                                   .p0Debounce = 0x03,
                                   .p0DebounceComment = "bit7~6(debounce clock), bit1~0=P01~00 debounce",
                                   .extIntVectors = kExtIntVectors,
                                   .ownVectors = {}};

const int kTimer0Prescaler[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescaler[] = {1, 2, 4, 8, 64, 256, 512, 1024};
const int kTimer2Prescaler[] = {4, 16, 64, 256, 1024, 4096};
const int kTimer3Prescaler[] = {1, 2, 32, 128, 256, 512, 1024, 2048};
const common::QuadTimerTables kTimerTables{kTimer0Prescaler, kTimer1Prescaler, kTimer2Prescaler, kTimer3Prescaler};

// Smallest periods the change handler and the value update put in place of non-positive ones.
constexpr double kTypedMinimum = static_cast<double>(1e-8f);
constexpr double kShownMinimum = static_cast<double>(0.0001f);

}  // namespace

CDev_Tavel07::CDev_Tavel07() : LcdPllPart(kPart) {}

void CDev_Tavel07::ResetOwn() {
  for (auto& t : timers) t = common::QuadTimerSettings{};
}

void CDev_Tavel07::ReadOwn(const CDataReader* in) { common::ReadQuadTimers(in, timers); }

void CDev_Tavel07::WriteTimers(CDataWriter* out) { common::WriteQuadTimers(out, timers); }

void CDev_Tavel07::BuildTimers(CPropertyGrid* grid) {
  if (grid) common::BuildQuadTimerGroup(*this, grid, timers);
}

void CDev_Tavel07::StoreOwn(const CGridProperty* prop) {
  if (StartsWithNoCase(prop->GetParent()->GetName(), "Timer"))
    common::StoreQuadTimerItem(*this, timers, prop, kTypedMinimum);
}

void CDev_Tavel07::FitTimers(double fx) { common::FitQuadTimers(timers, fx, kTimerTables, kShownMinimum); }

void CDev_Tavel07::ShowTimers(CGridProperty* group) { common::ShowQuadTimers(group, timers); }

void CDev_Tavel07::BestFitTimer0(double fx) { common::FitQuadTimer0(timers[0], fx, kTimerTables); }
void CDev_Tavel07::BestFitTimer1(double fx) { common::FitQuadTimer1(timers[1], fx, kTimerTables); }
void CDev_Tavel07::BestFitTimer2(double fx) { common::FitQuadTimer2(timers[2], timers[1], fx, kTimerTables); }
void CDev_Tavel07::BestFitTimer3(double fx) { common::FitQuadTimer3(timers[3], fx, kTimerTables); }

void CDev_Tavel07::EmitTimers() { common::EmitQuadTimers(*this, timers, ext, kVecTimer0); }

void CDev_Tavel07::EmitPortSelects() {
  const char* const names[] = {"REM", "BUZo", "T2o"};
  const int values[] = {0x04, 0x02, 0x01};
  AddCodeLine("P0 selection", FuncHeader("void port_init()"), Fmt("P0FSR = 0x%02X;", PinFunctionMask(names, values)));
  EmitSelectsFromP2(false);
}
