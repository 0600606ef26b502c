/*
 * Models one RC-clocked part by filling in the hooks of RcCorePart and describing the hardware in
 * constant tables. Settings live in the inherited I2C and PPG records and in the timer and
 * comparator arrays, and the steps below all work on them: records are read into them, grid edits
 * are stored in them, the fits compute divider values from the system clock, and the display and
 * the generated code use the result. Group names tie the grid to the edit and display steps, and
 * vector numbers tie the tables to the order in which InitVectorTable adds its entries.
 */
#include "devices/folvin1/Folvin06.h"

#include "devices/kit/DividerSearches.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

// Option n belongs to entry n of kAdcTriggerBits, so the two lists change together: option 3,
// "Timer0 interrupt", gives 0xC0. The list in FolvinBlocks has "Ext. INT2" at index 3, which this
// one leaves out, so an index of one list does not fit the other.
const char* const kAdcTriggers[] = {"Not use",          "Ext. INT0",        "Ext. INT1",       "Timer0 interrupt",
                                    "Timer1 interrupt", "Timer2 interrupt", "Timer3 interrupt"};
// ADCM1's trigger field by "External trigger" option.
const int kAdcTriggerBits[] = {0x00, 0x80, 0x90, 0xC0, 0xD0, 0xE0, 0xF0};
const char* const kBodLevels[] = {"2.2V", "2.5V", "2.7V", "3.2V", "3.7V", "4.2V"};
const common::BodPart kBod{true, kBodLevels, "One of: BOD level list", 0};
const char* const kClockNotes[] = {"You have to care SCCR register.", "  bit7     : 1=WDTRCON",
                                   "  bit6~4,2 : N.C., fixed to 0", "  bit3     : OSC noise filter",
                                   "  bit1~0   : system clock selector"};
// Paired by index with the codes below, which are not in ascending order: "CMP3 INT. flag" is
// option 1 and gives 0x10. Folvin07 gives the same flag 0x18, so the tables cannot be shared.
const char* const kCaptureEvent[] = {"CMP1 INT. flag", "CMP3 INT. flag", "CMP4 INT. flag"};
const int kCaptureEventCodes[] = {0x18, 0x10, 0x20};
// The two interrupt entries are ATP Min. and ATP Max.: bits 4 and 5 of IE, vectors 4 and 5. They
// must match the places those two take in InitVectorTable.
const common::PpgPart kPpg{false,
                           true,
                           kCaptureEvent,
                           kCaptureEventCodes,
                           {"PPGDH", "PPGDL", "PPGPH", "PPGPL", "PPGPXH", "PPGPXL"},
                           false,
                           {"IE", 0x10, 4},
                           "Enable ATPMIN interrupt",
                           {"IE", 0x20, 5}};
// One row per timer, and an option's meaning depends on the row: option 1 is CPOUT0 for timer 0
// but EC0 for timer 1. Reordering a row changes what an already stored index selects.
const char* const kInputSource[4][3] = {{"Clock", "CPOUT0", "EC1"},
                                        {"Clock", "EC0", "CPOUT1"},
                                        {"Clock", "CPOUT2", "EC1"},
                                        {"Clock", "EC0", "CPOUT3"}};
// Also one row per timer: option 2 is INT2 for timers 0 and 2, but a comparator flag for timers 1
// and 3.
const char* const kCaptureSource[4][3] = {{"INT0", "CMP0IF", "INT2"},
                                          {"INT0", "INT1", "CMP1IF"},
                                          {"INT0", "CMP2IF", "INT2"},
                                          {"INT0", "INT1", "CMP3IF"}};
// This part writes a timer candidate as (P / fx) x k.
const common::TimerCapturePwmPart kTimerPart{kInputSource, kCaptureSource, common::CandidateOrder::QuotientFirst};

// Interrupt enables by vector: bit k of IE, IE1, IE2, IE3 for vector k, 6 + k, 12 + k, 18 + k.
const common::RcCorePartDescription kPart{.bod = kBod, .wdtrcHz = 64000.0, .defaultClockMode = 3,
                                      .clockNotes = kClockNotes, .adcTriggers = kAdcTriggers, .adcTriggerBits = kAdcTriggerBits,
                                      .adcIrq = {"IE3", 0x02, 19}, .bitIrq = {"IE3", 0x08, 21},
                                      .bodIrq = {"IE3", 0x10, 22}, .wdtIrq = {"IE3", 0x04, 20},
                                      .pinChangePort = 1};
// Register, mask and vector must agree: vector 11 is 6 + 5, hence bit 5 of IE1, which is 0x20.
const IrqEnable kI2cIrq{"IE1", 0x20, 11};
const IrqEnable kUartRxIrq{"IE2", 0x01, 12};
const IrqEnable kUartTxIrq{"IE2", 0x02, 13};

}  // namespace

// Both calls are made here because virtual calls during the base constructor would not reach this
// class's overrides. For the same reason an override in a class derived from this one would not
// run at this point.
CDev_Folvin06::CDev_Folvin06() : RcCorePart(kPart) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings and records -----------------------------------------------------------------

void CDev_Folvin06::InitDefaults() {
  ResetRcPart();
  // The cast limits the assignment to the I2C part of the object, so the settings reset a line
  // earlier and the other bases keep their values.
  static_cast<common::I2cSettings&>(*this) = {};
  for (auto& t : timers) t = common::TimerCapturePwm{};
  static_cast<common::PpgSettings&>(*this) = {};
  for (auto& c : comparators) c = common::DetectionInput{};
}

// The flag picks one of two separate sections, so both calls are needed to read the whole part.
// The split has to stay the same as in WriteOwnRecords.
void CDev_Folvin06::ReadOwnRecords(const CDataReader* in, bool last) {
  if (last) {
    common::ReadPinChangeRecord(pciMask, in);
    common::ReadDetectionInputs(in, "COMP", comparators);
    common::ReadPpgRecord(*this, in, kPpg);
    return;
  }
  common::ReadI2cRecord(*this, in);
  common::ReadTimerCapturePwm(timers, in);
}

// Mirrors ReadOwnRecords: I2C and timers go in the earlier section, pin change, comparators and
// PPG in the last one.
void CDev_Folvin06::WriteOwnRecords(CDataWriter* out, bool last) {
  if (last) {
    common::WritePinChangeRecord(pciMask, out);
    common::WriteDetectionInputs(out, "COMP", comparators);
    common::WritePpgRecord(*this, out, kPpg);
    return;
  }
  common::WriteI2cRecord(*this, out);
  common::WriteTimerCapturePwm(timers, out);
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Folvin06::BuildPeripheralProperties(CPropertyGrid* grid) {
  // A null grid counts as success here, with nothing built.
  if (!grid) return true;
  adc.Build(*this, grid, AdcTriggers());
  bit.Build(*this, grid);
  // The part is passed twice because it is both the device and, by inheritance, the settings
  // record; the I2C and PPG groups below do the same.
  common::BuildBodGroup(*this, grid, *this, kBod);
  BuildComparatorProperties(grid);
  common::BuildExtIntGroup(*this, grid, extInts, "EINT");
  common::BuildI2cGroup(*this, grid, *this);
  common::BuildPpgGroup(*this, grid, *this, kPpg);
  common::BuildTimerCapturePwmGroup(*this, grid, timers, kTimerPart);
  BuildUartGroup(grid, "RxD");
  wdt.Build(*this, grid);
  return true;
}

bool CDev_Folvin06::BuildComparatorProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Comparator");
  // StoreOwnEdit takes the comparator number from the fifth character of these names, so "COMP%d"
  // and that test must change together.
  for (int n = 0; n < 5; ++n) common::AddDetectionItems(*this, AddCollapsedSubGroup(g, Fmt("COMP%d", n)), comparators[n]);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Folvin06::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // "COMP3" has '3' at index 4 and reaches comparators[3]. The length is tested before the
  // character is read, and the parent group "Comparator" is turned away because its fifth
  // character is a letter.
  if (StartsWithNoCase(group, "COMP") && group.size() > 4 && group[4] >= '0' && group[4] <= '4') {
    common::StoreDetectionEdit(comparators[group[4] - '0'], prop);
  } else if (StartsWithNoCase(group, "EINT")) {
    common::StoreExtIntEdit(extInts, prop, "EINT");
  } else if (EqualsNoCase(group, "I2C interface")) {
    // The edit is stored first, so that i2cUse already has its new value when it is passed on to
    // TakeUartPins.
    common::StoreI2cEdit(*this, prop);
    // The I2C and the UART share their pins.
    if (IsNamed(prop, "Use or not")) TakeUartPins(i2cUse);
  } else if (EqualsNoCase(group, "PPG (Programmable Pulse Gen.)")) {
    common::StorePpgEdit(*this, prop);
  } else if (StartsWithNoCase(group, "Timer") && common::StoreTimerCapturePwmEdit(timers, prop)) {
  } else if (StartsWithNoCase(group, "UART")) {
    // The other direction of the pin sharing: the I2C flag and the message go along with the UART
    // edit.
    StoreUartEdit(prop, i2cUse, "I2C is disabled !");
  }
}

void CDev_Folvin06::BestFitPpg(double fx) { common::FitPpg(*this, fx); }

void CDev_Folvin06::BestFitTimer(int n, double fx) {
  // An index outside 0 to 3 is ignored. The order matters because floating-point rounding differs:
  // in double, (1 / 49) x 49 comes out just below 1, while (1 x 49) / 49 is exactly 1, which can
  // tip a comparison between candidates.
  if (n >= 0 && n < 4) common::FitTimerCapturePwm(timers[n], fx, kTimerPart.order);
}

void CDev_Folvin06::FitOwn(double fx) {
  common::BestFitScl(*this, fx);
  BestFitPpg(fx);
  for (int n = 0; n < 4; ++n) BestFitTimer(n, fx);
}

// The groups handled here are the ones FitOwn computes values for. The names must match those the
// group builders give.
void CDev_Folvin06::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "I2C interface")) common::ShowI2cGroup(g, *this);
  else if (EqualsNoCase(name, "PPG (Programmable Pulse Gen.)")) common::ShowPpgGroup(g, *this, kPpg);
  else if (StartsWithNoCase(name, "Timer")) common::ShowTimerCapturePwmGroup(g, timers);
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Folvin06::InitVectorTable() {
  // The position of an entry is its vector number. The head has to fill vectors 0 to 3, three
  // external interrupts and the pin change, so that ATP Min. lands on 4, the comparators on 6 to
  // 10, I2C on 11, UART on 12 and 13, the timers on 14 to 17 and PPG on 18. An entry inserted or
  // moved here makes the numbers in the interrupt tables and in EmitCOMPInit point at the wrong
  // routine.
  common::AddRcCoreVectorsHead(*this, 3);
  AddVector("INT_ATP_MIN()", "ATP Min. interrupt");
  AddVector("INT_ATP_MAX()", "ATP Max. interrupt");
  for (int n = 0; n < 5; ++n) AddVector(Fmt("INT_CMP%d()", n), Fmt("CMP%d interrupt", n));
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_UART_Rx()", "UART Rx interrupt");
  AddVector("INT_UART_Tx()", "UART Tx interrupt");
  for (int n = 0; n < 4; ++n) AddVector(Fmt("INT_Timer%d()", n), Fmt("Timer%d interrupt", n));
  AddVector("INT_PPG()", "PPG interrupt");
  common::AddRcCoreVectorsTail(*this);
}

// Uses the values as the last refresh left them; no fit is run here. Pin numbers start at 1, so a
// package without an RxD pin gets no UART code.
bool CDev_Folvin06::GenerateCode() {
  EmitPortInit();
  EmitRcCore();
  EmitCOMPInit();
  common::EmitExtIntInit(*this, extInts, "EINT", "EINT. 2,1,0");
  common::EmitI2cInit(*this, *this, kI2cIrq, &common::RequireI2cSdaSclPair);
  common::EmitPpgInit(*this, *this, kPpg);
  for (int n = 0; n < 4; ++n) common::EmitTimerCapturePwmInit(*this, timers[n], n);
  // The pins carry "RxD"/"TxD"; "RX"/"TX" are accepted as well, the warnings name the latter.
  if (FindPinByName("RxD") >= 1)
    uart.Emit(*this, {"RX", "TX", "RxD", "TxD", "activate UART", true}, kUartRxIrq, kUartTxIrq);
  EmitWatchdog();
  return true;
}

void CDev_Folvin06::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this, {0, 1, 2});
  AddCodeLine("Set port function", h, nullptr);
  static const char* const kAnalog[] = {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"};
  AddCodeLine("AN7 ~ 0", h, Fmt("PSR2 = 0x%02X;", PinFunctionMask(kAnalog)));
  static const char* const kAmpNames[] = {"AMP1i", "CMP0_IN_N", "CMP0_IN_P", "CMP2_IN_P", "CMP1_IN_P"};
  // Paired by index with the names above. With CMP0_IN_N and CMP1_IN_P selected the mask is 0x10 |
  // 0x02, and the line reads PSR3 = 0x12.
  static const int kAmpValues[] = {0x20, 0x10, 0x08, 0x04, 0x02};
  AddCodeLine("OP-Amp port", h, Fmt("PSR3 = 0x%02X;", PinFunctionMask(kAmpNames, kAmpValues)));
  common::EmitPinChange(*this, pciMask, {"IE", 0x08, 3});
}

// The masks are gathered first, so with no comparator in use the function is not opened at all.
void CDev_Folvin06::EmitCOMPInit() {
  const common::DetectionMasks r = common::DetectionMasksOf(comparators);
  if (r.enable == 0) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize Comparator interrupt");
  // Comparator n has vector 6 + n, which follows from its place in InitVectorTable; a routine is
  // wanted only where the comparator is both in use and set to interrupt.
  for (int n = 0; n < 5; ++n)
    if (comparators[n].use && comparators[n].interrupt) EmitInterruptRoutine(6 + n);
  AddCodeLine("level / edge", h, Fmt("CIEDGE = 0x%02X;", r.edge));
  AddCodeLine("polarity", h, Fmt("CIPOLA = 0x%02X;", r.polarity));
  AddCodeLine("both polarity", h, Fmt("CIBOTH = 0x%02X;", r.both));
  // Flags are cleared after the edge and polarity writes and before the enables, so that a flag
  // raised during setup does not cause an interrupt at once.
  AddCodeLine("clear all flags", h, "CIFLAG = 0x00;");
  // The mask needs no shifting, because comparator n sits at bit n of IE1: COMP2 is vector 8, or 6
  // + 2, and so 0x04.
  if (r.interrupt) AddCodeLine("Enable COMP. INT.", h, Fmt("IE1 |= 0x%02X;", r.interrupt));
  AddCodeLine("enable INT.", h, Fmt("CIENAB = 0x%02X;", r.enable));
}
