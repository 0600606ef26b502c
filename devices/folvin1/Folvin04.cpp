/*
 * Holds the settings of a larger microcontroller with ten timers, 21 external interrupt inputs and
 * several serial channels, and prints C initialisation code from them. Most blocks are handled by
 * shared helpers that take this part's tables of pins, register bits and vectors; what is written
 * out here is mainly the clock limits, the timer split and the port selections. An edit passes
 * through StoreEdit() into the setting fields, ComputeSettings() derives timer values from the
 * system clock, and ShowGroup() and GenerateCode() read the outcome. Timers 0..3 and 4..9 take
 * separate paths for searching and printing, and both look at the external inputs that serve their
 * captures.
 */
#include "devices/folvin1/Folvin04.h"

#include <cmath>

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/buzzer/BuzzerPairSearch.h"
#include "devices/families/FadpcmPartBlocks.h"
#include "devices/families/FadpcmPartExtInts.h"
#include "devices/families/FadpcmPartGroups.h"
#include "devices/families/FadpcmPartOptions.h"
#include "devices/families/FadpcmPartSerial.h"
#include "devices/families/FadpcmPartTimers.h"
#include "devices/families/FadpcmPartVectors.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/clock/RcOrExternalClock.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/folvin1/FolvinBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

const char* const kIntFreq[] = {"0.5", "1.0", "2.0", "4.0", "8.0", "16.0"};
// Runs parallel to `kIntFreq`: `clkMode` indexes both, so the two lists need the same length and
// order. Index 1, 1 MHz, is the default.
const double kIntFreqHz[] = {500000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
const common::RcOrExternalClockPart kClock = {
    kIntFreq, "One of: 500KHz, 1MHz, 2MHz, 4MHz, 8MHz, 16MHz", 16.0, false, false, kIntFreqHz, 1000000.0,
    static_cast<double>(0.4f), "Specifies the external clock frequency : 0.4 ~ 16MHz"};
const char* const kAdcTriggers[] = {"ADST",
                                   "Timer 4 match signal",
                                   "Timer 5 match signal",
                                   "Timer 6 match signal",
                                   "Timer 7 match signal",
                                   "Timer 8 match signal",
                                   "Timer 9 match signal"};

// Timers 0..3 count 8 bits, 4..9 16 bits; every timer has a polarity item and one duty.
constexpr int kEightBitTimers = 4;
const common::TimerBankLayout kTimerBank{.eightBit = kEightBitTimers, .threeDuties = false, .twoFunction = -1};
// The 16-bit timers' prescalers by clock-select code.
const int kWidePrescalers[] = {2048, 512, 64, 8, 4, 2, 1};
// Record entry of the external interrupt input "EINTA".
constexpr int kEintA = 20;

std::string EintPin(int n) { return n == kEintA ? std::string("EINTA") : Fmt("EINT%d", n); }
// EINTA stands between inputs 9 and 10 in the group.
const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, kEintA, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

using namespace common::fadpcm_part;
// UART0..3 in IE and IE1, UART4's receiver in IE2 and its transmitter in IE3.
const UartIrqs kUartIrqs{.registers = {{"IE", "enable UART0~3 Rx interrupt"},
                                       {"IE1", "enable UART0~3 Tx interrupt"},
                                       {"IE2", "enable UART4 Rx, Tx interrupt"},
                                       {"IE3", "enable UART4 Tx interrupt"}},
                         .rx = {{0, 0x01, 0}, {0, 0x02, 1}, {0, 0x04, 2}, {0, 0x08, 3}, {2, 0x01, 12}},
                         .tx = {{1, 0x01, 6}, {1, 0x02, 7}, {1, 0x04, 8}, {1, 0x08, 9}, {3, 0x01, 18}}};
const common::AdccrlAdcForm kAdc{.triggers = kAdcTriggers, .irq = {"IE3", 0x02, 19}};
constexpr SpiVariant kSpi{.fifoSpi2 = false, .pinItems = true};
// Each entry is a register, a bit and a vector, with six vectors to a register from IE to IE3.
// Vector 10 lies in IE1 because 10 / 6 = 1, and its bit is 10 - 6 = 4, hence 0x10. The two USI
// channels have separate receive and transmit vectors, while the two further SPI channels have one
// each.
const SpiIrqs kSpiIrqs{.usiRx = {{"IE", 0x01, 0}, {"IE", 0x02, 1}},
                       .usiTx = {{"IE1", 0x01, 6}, {"IE1", 0x02, 7}},
                       .spi = {{"IE", 0x10, 4}, {"IE1", 0x10, 10}}};

}  // namespace

CDev_Folvin04::CDev_Folvin04() {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Folvin04::InitDefaults() {
  // Starts on the internal RC at 1 MHz. `clkFreq` is the external clock's frequency and is set
  // here so that it holds a usable value when the user switches over.
  clkFlag = false;
  clkMode = 1;
  clkFreq = 8000000.0;
  // Resets the blocks inherited from SharedBlocks in one assignment; the external inputs and
  // timers are members of this class and need their own loops below.
  static_cast<SharedBlocks&>(*this) = {};
  for (auto& e : extInt) e = common::DetectionInput{};
  for (int n = 0; n < 10; ++n) {
    timer[n] = TimerSetting{};
    // Timers from 4 on are the 16-bit ones. The split is the same as `kEightBitTimers` and has to
    // change together with it.
    timer[n].sixteenBit = n >= 4;
    timer[n].polarityHigh = n >= 4;
  }
}

// Expects `clkMode` and `clkFreq` to be filled in already: it corrects them but does not read them
// from `in`. The blocks that follow read their own records.
bool CDev_Folvin04::ReadRecords(const CDataReader* in) {
  // A clock choice beyond the six RC frequencies reads as the 1 MHz the clock falls back to;
  // the external clock stays within what the grid accepts.
  if (clkMode < 0 || clkMode > 5) clkMode = 1;
  // Uses the same widened float as the limit in `kClock`. The float 0.4 is slightly above the
  // decimal 0.4, so writing the limit another way would make the two bounds differ.
  clkFreq = ClampReal(clkFreq, static_cast<double>(0.4f) * 1000000, 16000000.0);
  adc.Read(in, kAdc);
  bit.Read(in);
  buzzer.Read(in);
  ReadExtInts(in, extInt);
  ReadI2c(in, i2c);
  ReadSpi(in, spi, kSpi);
  common::ReadTimerBank(in, timer, kTimerBank);
  ReadUart(in, uart);
  wdt.Read(in);
  watchTimer.Read(in);
  return true;
}

// Covers the same blocks as ReadRecords(), in the same order. A block added to one must be added
// to the other or its settings are lost on reload.
bool CDev_Folvin04::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdc);
  bit.Write(out);
  buzzer.Write(out);
  WriteExtInts(out, extInt);
  WriteI2c(out, i2c);
  WriteSpi(out, spi);
  common::WriteTimerBank(out, timer, kTimerBank);
  WriteUart(out, uart);
  wdt.Write(out);
  watchTimer.Write(out);
  return true;
}

double CDev_Folvin04::GetSystemClock() { return common::RcOrExternalClockHz(*this, kClock); }

bool CDev_Folvin04::PinHasFeature(int pin, int feature) {
  // These pins are the ones that have a bit in the debounce registers printed by EmitPortInit(),
  // so P23 and P24, for instance, are left out. The list and the bit packing there must be kept in
  // agreement.
  static const char* const kDebounce[] = {"P17", "P16", "P15", "P14", "P13", "P12", "P11", "P10", "P27", "P26", "P25",
                                          "P22", "P21", "P20", "P32", "P31", "P30", "P53", "P52", "P51", "P50"};
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebounce);
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Folvin04::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcOrExternalClockGroup(*this, grid, kClock);
  return true;
}

bool CDev_Folvin04::BuildPeripheralProperties(CPropertyGrid* grid) {
  adc.Build(*this, grid, kAdc);
  bit.Build(*this, grid);
  buzzer.Build(*this, grid);
  // The helpers get `EintPin` to turn an index into a pin name, which is how entry 20 appears as
  // EINTA and not as EINT20.
  BuildExtInts(*this, grid, extInt, EintPin, kExtIntOrder);
  BuildI2c(*this, grid, i2c);
  BuildSpi(*this, grid, spi, kSpi);
  BuildTimerProperties(grid);
  BuildUart(*this, grid, uart);
  wdt.Build(*this, grid);
  watchTimer.Build(*this, grid);
  return true;
}

bool CDev_Folvin04::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 10; ++n) AddTimerProperties(AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n);
  return true;
}

void CDev_Folvin04::AddTimerProperties(CGridProperty* g, int n) {
  // The width follows from the timer's number and not from stored data, so it is set again here
  // before the items are built.
  timer[n].sixteenBit = n >= kEightBitTimers;
  common::AddInputTimerItems(*this, g, timer[n], n, n >= kEightBitTimers, true, true);
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Folvin04::StoreEdit(const std::string& group, CGridProperty* prop) {
  if (EqualsNoCase(group, "System clock")) {
    common::StoreRcOrExternalClockEdit(*this, prop, kClock);
  } else if (!StoreSharedEdit(*this, prop, extInt, EintPin, kSpi, kAdc)) {
    common::StoreTimerBankEdit(*this, timer, kEightBitTimers, prop);
  }
}

// The clock is computed first because every search below depends on it. The loop then puts each
// timer into a consistent state before searching it, so a correction added here belongs ahead of
// the BestFit calls.
void CDev_Folvin04::ComputeSettings() {
  const double fx = GetSystemClock();
  FitShared(fx);
  for (int n = 0; n < 10; ++n) {
    TimerSetting& t = timer[n];
    // The width is fixed by the timer's number, so a value left by a record or an edit is
    // overwritten before it can influence the search.
    t.sixteenBit = n >= 4;
    if (n < 4) t.polarityHigh = false;
    // The search needs a period above zero; zero or a negative entry is replaced by the smallest
    // one allowed at refresh.
    if (t.periodMs <= 0) t.periodMs = kRefreshPeriodFloor;
    // A PWM runs on the clock.
    if (t.function == 2) t.extInput = false;
    // Each search rejects timers outside its own range, so this test must split at the same number
    // as the guards in the two functions.
    if (n < 4) BestFitTimer0123(n, fx);
    else BestFitTimer456789(n, fx);
  }
}

void CDev_Folvin04::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // The next condition does its work while being tested: ShowShared() refreshes the group and
    // returns true if it was one of its own, which is why that branch is empty.
    common::ShowRcOrExternalClockGroup(*this, g, kClock);
  } else if (ShowShared(*this, grid, g, kSpi)) {
    // One of the groups the family shares.
  } else if (StartsWithNoCase(name, "Timer")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* s = g->GetSubItem(k);
      // Takes the digit behind the five letters of "Timer", so "Timer7" gives 7. A negative result
      // marks a name without a valid number, and that subgroup is skipped.
      const int n = ChannelDigit(s->GetName(), 5, 10);
      if (n >= 0) common::ShowInputTimerItems(s, timer[n], n >= kEightBitTimers, true);
    }
  }
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Folvin04::BestFitTimer0123(int n, double fx) {
  // An index outside 0..3 would reach a 16-bit timer or leave the array, so it is ignored.
  if (n < 0 || n > 3) return;
  common::FitEightBitTimer(timer[n], fx, common::CandidateOrder::ProductFirst);
}

void CDev_Folvin04::BestFitTimer456789(int n, double fx) {
  if (n < 4 || n > 9) return;
  // The prescaler table is passed in because the search picks one of its entries for the 16-bit
  // timers; the 8-bit search above takes no such table.
  common::FitWideTimer(timer[n], fx, kWidePrescalers, common::CandidateOrder::ProductFirst);
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Folvin04::InitVectorTable() {
  // The position of a name is its vector number, counted from 0, and text after '|' is the
  // description. The constants in this code use those numbers, for example 4 for SPI2, 13 for
  // Timer6_9 and 23 for Timer0_3_OVF, so inserting a name would shift every entry behind it.
  common::SetVectorsByName(*this, {"USI0_Rx", "USI1_Rx", "UART2_Rx", "UART3_Rx", "SPI2",
                                   "Ext0_7|External interrupt 0 ~ 7", "USI0_Tx_I2C|USI0 Tx/I2C interrupt",
                                   "USI1_Tx_I2C|USI1 Tx/I2C interrupt", "UART2_Tx", "UART3_Tx", "SPI3",
                                   "Ext10_17|External interrupt 10 ~ 17", "UART4_Rx",
                                   "Timer6_9|Timer6 ~ 9 match interrupt", "Timer5", "Timer4",
                                   "Ext8_19|External interrupt 8,9,A,18,19", "Timer0_3|Timer0 ~ 3 match interrupt",
                                   "UART4_Tx", "ADC", "WT_SP|Watch timer / SP overflow interrupt", "WDT", "BIT",
                                   "Timer0_3_OVF|Timer0 ~ 3 overflow interrupt"});
}

bool CDev_Folvin04::EmitInterruptRoutine(int vector) {
  // The flag lines are added after the base class has handled the routine; if it returns false,
  // nothing is added and the caller is told so.
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  // The shared timer vectors clear the flag of whichever timer raised them.
  static const common::FlagClear kT69[] = {{"TIFLAG1", 0x08, "T9 match"}, {"TIFLAG1", 0x04, "T8 match"},
                                           {"TIFLAG1", 0x02, "T7 match"}, {"TIFLAG1", 0x01, "T6 match"}};
  // TIFLAG0 gives each 8-bit timer two bits: match at 2n and overflow at 2n + 1. For timer 3 these
  // are 0x40 and 0x80. Match and overflow have different vectors, so each routine gets its own
  // table and leaves the other's flags alone.
  static const common::FlagClear kT03[] = {{"TIFLAG0", 0x40, "T3 match"}, {"TIFLAG0", 0x10, "T2 match"},
                                           {"TIFLAG0", 0x04, "T1 match"}, {"TIFLAG0", 0x01, "T0 match"}};
  static const common::FlagClear kT03Ovf[] = {{"TIFLAG0", 0x80, "T3 overflow"}, {"TIFLAG0", 0x20, "T2 overflow"},
                                              {"TIFLAG0", 0x08, "T1 overflow"}, {"TIFLAG0", 0x02, "T0 overflow"}};
  // Only the vectors shared by several timers need this. Timer4 and Timer5 have vectors 15 and 14
  // to themselves.
  if (vector == 13) common::EmitFlagClears(*this, vector, kT69);
  else if (vector == 17) common::EmitFlagClears(*this, vector, kT03);
  else if (vector == 23) common::EmitFlagClears(*this, vector, kT03Ovf);
  return true;
}

// The order here is the order of the printed blocks, with the ports first and the clock second.
bool CDev_Folvin04::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  adc.Emit(*this, kAdc);
  bit.Emit(*this, common::fadpcm_part::kBitFormIeOnly);
  buzzer.Emit();
  EmitExINTInit();
  EmitI2CInit();
  EmitSpiInit(*this, spi, kSpi, kSpiIrqs);
  EmitTimer0123Init();
  EmitTimer456789Init();
  EmitUartInit(*this, uart, kUartIrqs);
  // The watchdog's use is tested here, and its clock choice is looked up from the part's settings
  // at the time of printing.
  if (wdt.use) common::EmitWdt(*this, wdt.count, wdt.reset, WatchdogBlock::OnWdtrc(*this));
  watchTimer.Emit(*this);
  return true;
}

void CDev_Folvin04::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this);
  // The masks of all eight ports are collected before anything is printed, so that the pull-up
  // correction for the external clock still reaches the lines made from `m`.
  PortMasks m[8];
  for (int p = 0; p < 8; ++p) m[p] = PortMasksOf(*this, p);
  // The external clock's pins on P6 have no pull-up.
  if (clkFlag) m[6].pullUp &= ~0x30;
  // P2 and P3/P5 have no one-to-one debounce registers, so their bits are packed. P27..P25 move
  // down by two next to P22..P20: P26 is 0x40 >> 2 = 0x10. P53..P50 move up by three above
  // P32..P30: P51 is 0x02 << 3 = 0x10 in P35DB.
  static const common::PortDebounceLine kDebounce[] = {
      {1, "P1[7..0] debounce", "P1DB = 0x%02X;"},
      {2, "bit7~6(debounce clock), bit5~0=P27,26,25,22,21,20", "P2DB = 0x%02X;",
       [](std::span<const PortMasks> k) { return ((k[2].debounce >> 2) & 0x38) | (k[2].debounce & 0x07); }},
      {3, "debounce : P53,52,51,50,32,31,30", "P35DB = 0x%02X;",
       [](std::span<const PortMasks> k) { return ((k[5].debounce & 0x0F) << 3) | (k[3].debounce & 0x07); }}};
  common::EmitPortMaskLines(h, m, kDebounce);
  // Where values are given, they pair with the names by position. Names with the same value are
  // alternative functions behind one select bit, such as T9o and PWM9o, both 0x04 in P2FSR. TXD4
  // together with PWM9o gives 0x08 | 0x04 = 0x0C.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSR = 0x%02X;", "P0 selection", {"AN14", "AN13", "AN12", "AN11", "AN10", "AN9", "AN8", "AVREF"}, {}},
      {"P1FSR = 0x%02X;", "P1 selection", {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"}, {}},
      {"P2FSR = 0x%02X;",
       "P2 selection",
       {"TXD4", "T9o", "PWM9o", "T8o", "PWM8o", "T7o", "PWM7o"},
       {0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01}},
      {"P3FSR = 0x%02X;",
       "P3 selection",
       {"SCK2", "MiSo2", "MoSi2", "BUZo", "EC6", "T6o", "PWM6o", "T5o", "PWM5o", "T4o", "PWM4o"},
       {0x80, 0x40, 0x20, 0x08, 0x10, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01}},
      {"P4FSR = 0x%02X;",
       "P4 selection",
       {"TXD3", "TXD2", "SCK1", "RXD1", "SCL1", "MiSo1", "TXD1", "SDA1", "MoSi1"},
       {0x10, 0x08, 0x04, 0x02, 0x02, 0x02, 0x01, 0x01, 0x01}},
      {"P5FSR = 0x%02X;",
       "P5 selection",
       {"T3o", "PWM3o", "T2o", "PWM2o", "T1o", "PWM1o", "T0o", "PWM0o"},
       {0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01}},
      {"P6FSR = 0x%02X;",
       "P6 selection",
       {"SXOUT", "SXIN", "Xin", "Xout", "TXD0", "SDA0", "MoSi0", "RXD0", "SCL0", "MiSo0", "SCK0"},
       {0x40, 0x20, 0x10, 0x08, 0x04, 0x04, 0x04, 0x02, 0x02, 0x02, 0x01}},
      {"P7FSR = 0x%02X;", "P7 selection", {"EC6", "SCK3", "MiSo3", "MoSi3"}, {0x08, 0x04, 0x02, 0x01}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}

void CDev_Folvin04::EmitClockInit() {
  // The part has no PLL: the internal RC (1 MHz needs no line) or the external clock.
  const int mode = ClampIndex(clkMode, 6, 1);
  // `mode` was limited to 0..5 above, so the table lookup stays in bounds. The table is in Hz and
  // the helper takes MHz: index 4 gives 8000000 / 1000000 = 8.
  common::EmitRcXtalPllClockInit(
      *this, {.source = clkFlag ? 1 : 0, .rcIndex = mode, .rcDefault = 1, .rcMHz = kIntFreqHz[mode] / 1000000});
}

// The 21 inputs share three vectors: 0..7 use vector 5, 10..17 use 11, and 8, 9, EINTA, 18 and 19
// use 16. In a polarity list the position selects the slot, and -1 leaves one empty, which puts
// EINT18 in slot 4 of EIPOL2 and not in slot 3.
void CDev_Folvin04::EmitExINTInit() {
  // EINTA sits between EINT9 and EINT18 in the third polarity register and its enable group.
  static const ExtIntInit kInit{
      {0, 10, 1, 11, 2, 12, 3, 13, 4, 14, 5, 15, 6, 16, 7, 17, 8, 9, kEintA, 18, 19},
      {{"EIPOL0", {0, 1, 2, 3, 4, 5, 6, 7}, true},
       {"EIPOL1", {10, 11, 12, 13, 14, 15, 16, 17}, true},
       {"EIPOL2", {8, 9, kEintA, -1, 18, 19}, true}},
      {{{0, 1, 2, 3, 4, 5, 6, 7}, {"IE", 0x20, 5}, "Enable Ext.INT.0~7"},
       {{10, 11, 12, 13, 14, 15, 16, 17}, {"IE1", 0x20, 11}, "Enable Ext.INT.10~17"},
       {{8, 9, kEintA, 18, 19}, {"IE2", 0x10, 16}, "Enable Ext.INT.8,9,A,18,19"}}};
  EmitExtIntInit(*this, extInt, EintPin, kInit);
}

void CDev_Folvin04::EmitI2CInit() {
  // Entry n serves the I2C on USI n. It is the same vector the SPI transmit side uses in
  // `kSpiIrqs`, which fits the combined USI Tx/I2C names in the vector table.
  static const IrqEnable kIrqs[] = {{"IE1", 0x01, 6}, {"IE1", 0x02, 7}};
  common::EmitI2CInit(*this, i2c, kIrqs);
}

void CDev_Folvin04::EmitTimer0123Init() {
  static const common::EightBitBankTexts kTexts{"void Timer0123_init()", "initialize Timer0~3", {"IE2", 0x20, 17},
                                                "Enable Timer interrupt", {"IE3", 0x20, 23}, "Enable Overflow interrupt"};
  bool captureInputsOn[kEightBitTimers];
  // Timer n captures from external input n + 10, so Timer2 belongs to EINT12. The input counts as
  // on when it is both used and has its interrupt enabled.
  for (int n = 0; n < kEightBitTimers; ++n) captureInputsOn[n] = extInt[n + 10].use && extInt[n + 10].interrupt;
  common::EmitEightBitTimerBank(*this, std::span(timer, kEightBitTimers), captureInputsOn, kTexts);
}

void CDev_Folvin04::EmitTimer456789Init() {
  bool any = false;
  // Without a used timer in 4..9 the function returns before opening anything, so no empty
  // "Timer456789_init" is printed.
  for (int n = 4; n < 10; ++n) any = any || timer[n].use;
  if (!any) return;
  const FuncHeader h("void Timer456789_init()");
  OpenInitFunction(h, "initialize Timer4~9");
  // Tracks whether a timer block has been printed yet, so that blank lines stand between blocks
  // and not before the first.
  bool first = true;
  for (int n = 4; n < 10; ++n) {
    const TimerSetting& t = timer[n];
    if (!t.use) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    // The last argument follows the same pairing as for the 8-bit timers: timers 4..9 look at
    // external inputs 14..19.
    common::EmitWideTimerLines(*this, h, n, t, 0x00, 0x01, extInt[n + 10].use && extInt[n + 10].interrupt);
  }
  AddCodeLine(nullptr, h, nullptr);
  // The vectors run opposite to the timer numbers: Timer4 has vector 15 and bit 0x08, Timer5 has
  // 14 and 0x04.
  if (timer[4].use && timer[4].interrupt) EmitIrqEnable(*this, h, {"IE2", 0x08, 15}, "Enable Timer4 interrupt");
  if (timer[5].use && timer[5].interrupt) EmitIrqEnable(*this, h, {"IE2", 0x04, 14}, "Enable Timer5 interrupt");
  // Timers 6..9 share vector 13, so one enable line is printed if at least one of them is used
  // with its interrupt on. Which timer raised it is sorted out by the flag lines in
  // EmitInterruptRoutine().
  bool match = false;
  for (int n = 6; n < 10; ++n) match = match || (timer[n].use && timer[n].interrupt);
  if (match) EmitIrqEnable(*this, h, {"IE2", 0x02, 13}, "Enable Timer6~9 interrupt");
  // Starting comes last, after every used timer is set up and the interrupts are enabled, so the
  // timers begin close together. The OR sets the top bit of the control register and keeps the
  // settings written earlier.
  for (int n = 4; n < 10; ++n)
    if (timer[n].use) AddCodeLine(Fmt("start %d", n), h, Fmt("T%dCRH |= 0x80;", n));
}
