/*
 * Supplies what sets this part apart from the common RC-core part: its option lists and register
 * bits, its three timers, and the rule that port 3 has neither pull-up nor open drain. RcCorePart
 * receives the description kPart, and the overrides here add the timer and UART work to loading,
 * saving, editing, fitting and code generation. Option lists and code tables are matched by
 * position, and interrupt enables follow from vector numbers, so the tables and the vector list
 * must change together.
 */
#include "devices/folvin2/Folvin09.h"

#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/RcClockBlock.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

const char* const kClockNotes[] = {"You have to care SCCR register.", "  bit7   : 1=WDTRCON", "  bit6,2 : N.C., fixed to 0", "  bit5   : clock change source (0=H/W, 1=S/W)", "  bit4~3 : OSC noise filter", "  bit1~0 : system clock selector"};
const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kAdcTriggers[] = {"Not use",          "Ext. INT0",        "Ext. INT1",       "Ext. INT2",
                                    "Timer0 interrupt", "Timer1 interrupt", "Timer2 interrupt"};
// Parallel to kAdcTriggers: the chosen position picks the bits, so "Ext. INT2" at position 3 gives
// 0xA0. Bit 7 is set for every real trigger and clear for "Not use".
const int kAdcTriggerBits[] = {0x00, 0x80, 0x90, 0xA0, 0xC0, 0xD0, 0xE0};
const char* const kBodLevel[] = {"2.1V", "2.3V", "2.5V", "3.0V", "3.5V", "4.0V"};
const common::BodPart kBod{true, kBodLevel, "One of: BOD level list", 0};
const char* const kTriggers[] = {"Clock", "EC0", "EINT0", "EINT1", "EINT2"};
// A timer counts "Clock" or "EC0"; the CR1 input field skips the EC1 this part lacks.
const int kInputCodes[] = {0, 2, 3, 4};
// The 2 limits the counting sources to the first two names of kTriggers. Input codes must be
// looked up, as position and code differ: the second entry is code 2.
const common::TriggerSourceTimerPart kTimerPart{kTriggers, 2, kInputCodes};
// One entry per timer, in timer order. Timer0 has vector 9, which is 6 + 3, hence bit 3 of IE1, or
// 0x08; the next two timers take the following bits.
const IrqEnable kTimerIrqs[] = {{"IE1", 0x08, 9}, {"IE1", 0x10, 10}, {"IE1", 0x20, 11}};

// Interrupt enables by vector: bit k of IE, IE1, IE2 for vector k, 6 + k, 12 + k. A stored clock
// choice beyond the four RC frequencies reads as the 16 MHz a new project starts on.
const common::RcCorePartDescription kPart{.bod = kBod, .wdtrcHz = 64000.0, .defaultClockMode = 3,
                                          .clockNotes = kClockNotes, .adcTriggers = kAdcTriggers,
                                          .adcTriggerBits = kAdcTriggerBits, .adcIrq = {"IE2", 0x02, 13},
                                          .bitIrq = {"IE2", 0x08, 15}, .bodIrq = {"IE2", 0x10, 16},
                                          .wdtIrq = {"IE2", 0x04, 14}, .pinChangePort = 2,
                                          .fallbackClockMode = 3};

}  // namespace

// Both calls run after the base part exists, and inside a constructor they reach the versions of
// this class, so timers and vectors are ready before any project is loaded.
CDev_Folvin09::CDev_Folvin09() : RcCorePart(kPart) {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock and pin features -------------------------------------------------

void CDev_Folvin09::InitDefaults() {
  ResetRcPart();
  for (auto& t : timer) t = common::TriggerSourceTimer{};
}

// Refuses only pull-up and open drain, and only for pins whose port name starts with "P3"; any
// other feature is granted. The length test keeps an empty or one-letter name from being indexed
// past its end, and such a pin counts as having the feature.
bool CDev_Folvin09::PinHasFeature(int pin, int feature) {
  if (feature != PIN_PULLUP && feature != PIN_OPEN_DRAIN) return true;
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  return !(name.size() >= 2 && name[0] == 'P' && name[1] == '3');
}

bool CDev_Folvin09::ReadPorts(const CDataReader* in) {
  // The result is kept so that the flags are dropped after the read, whether or not it succeeded;
  // dropping them earlier would let the file set them again.
  const bool read = RcCorePart::ReadPorts(in);
  // Port 3 has no pull-up or open drain: a flag a file sets there would reach P3PU/P3OD.
  common::DropUnofferedPinFlags(*this);
  return read;
}

// Handles one of two records per call: the timers when last is false, the pin-change mask when it
// is true. WriteOwnRecords must make the same split, so that both directions agree on the order.
void CDev_Folvin09::ReadOwnRecords(const CDataReader* in, bool last) {
  if (last) common::ReadPinChangeRecord(pciMask, in);
  else common::ReadTriggerSourceTimers(timer, in, kTimerPart);
}

void CDev_Folvin09::WriteOwnRecords(CDataWriter* out, bool last) {
  if (last) common::WritePinChangeRecord(pciMask, out);
  else common::WriteTriggerSourceTimers(timer, out);
}

// Pin numbers start at 1, so a smaller result means that no pin carries the name. Only the receive
// pin is looked up.
bool CDev_Folvin09::HasUartPins() const { return FindPinByName("RxD") >= 1 || FindPinByName("RX") >= 1; }

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Folvin09::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  // Only "Internal RC" can be chosen; "External" is shown when a stored project says so.
  CGridProperty* source = AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency", 0);
  // The list has been built at position 0, so a stored external clock is shown by replacing the
  // text alone.
  if (source && clkFlag) source->SetValue(kClockSource[1]);
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), common::kRcFrequencies, "Int. Freq. (MHz)",
                   "One of: 2MHz, 4MHz, 8MHz, 16MHz");
  // clkFreq is held in Hz and shown in MHz: 8000000 appears as "8.000000".
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 8MHz");
  return true;
}

bool CDev_Folvin09::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid, kAdcTriggers);
  bit.Build(*this, grid);
  common::BuildBodGroup(*this, grid, *this, kBod);
  common::BuildExtIntGroup(*this, grid, extInts, "EINT");
  common::BuildTriggerSourceTimerGroup(*this, grid, timer, kTimerPart);
  // The result is ignored on purpose: a pinout without UART pins lacks the group, yet the build as
  // a whole still succeeds.
  BuildUARTProperties(grid);
  wdt.Build(*this, grid);
  return true;
}

bool CDev_Folvin09::BuildUARTProperties(CPropertyGrid* grid) {
  // The group is offered for either spelling of the receive pin.
  if (!grid || !HasUartPins()) return false;
  uart.Build(*this, grid, "%.f");
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Folvin09::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // Tried for every edit whatever its group, whereas timer and UART edits are filtered by group
  // name first, because item names such as "Use or not" recur in several groups.
  common::StoreExtIntEdit(extInts, prop, "EINT");
  if (StartsWithNoCase(group, "Timer")) common::StoreTriggerSourceTimerEdit(timer, prop);
  if (StartsWithNoCase(group, "UART")) {
    if (IsNamed(prop, "Use or not")) uart.use = IsSecondChoice(prop);
    else uart.StoreEdit(prop);
  }
}

void CDev_Folvin09::FitOwn(double fx) {
  for (int n = 0; n < 3; ++n) BestFitTimer(n, fx);
}

void CDev_Folvin09::ShowOwnGroup(CGridProperty* g) {
  if (StartsWithNoCase(g->GetName(), "Timer")) common::ShowTriggerSourceTimerGroup(g, timer, kTimerPart);
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Folvin09::BestFitTimer(int n, double fx) {
  // An index outside 0 to 2 is ignored, which protects the array since this method is public.
  if (n >= 0 && n < 3) common::FitTriggerSourceTimer(timer[n], fx, kTimerPart);
}

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Folvin09::InitVectorTable() {
  common::AddRcCoreVectorsHead(*this, 3);
  // Three blank entries hold the places of unused vectors. Without them the UART and timer entries
  // added next would move away from the numbers used elsewhere here: 7 and 8 for the UART, 9 to 11
  // for the timers.
  AddVector("", "");
  AddVector("", "");
  AddVector("", "");
  common::AddRcCoreUartTimerVectors(*this, 3);
}

bool CDev_Folvin09::GenerateCode() {
  EmitPortInit();
  EmitRcCore();
  common::EmitExtIntInit(*this, extInts, "EINT", "INT. 2,1,0");
  common::EmitTriggerSourceTimers(*this, timer, kTimerPart, kTimerIrqs, true);
  EmitUARTInit();
  EmitWatchdog();
  return true;
}

void CDev_Folvin09::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this, {0, 1, 2, 3, 4});
  int ain = 0;
  // Collects one bit per analog input whose function is selected on some pin. With only AIN9
  // selected, ain is 0x200, so PSR2 gets 0x00 and PSR3 gets 0x02.
  for (int k = 0; k <= 10; ++k)
    if (FindPinBySelectedFunction(Fmt("AIN%d", k)) >= 1) ain |= 1 << k;
  AddCodeLine("Set port function", h, nullptr);
  AddCodeLine("Debounce selection", h, "//PSR0 = 0x??;");
  AddCodeLine("COM4~0 current", h, "//PSR1 = 0x??;");
  AddCodeLine("AIN7 ~ AIN0", h, Fmt("PSR2 = 0x%02X;", ain & 0xFF));
  AddCodeLine("AIN10 ~ AIN8", h, Fmt("PSR3 = 0x%02X;", ain >> 8));
  common::EmitPinChange(*this, pciMask, IeOfVector(3));
}

void CDev_Folvin09::EmitUARTInit() {
  // This local kPart hides the part description of the same name above. It lists both spellings of
  // the pins, matching the test in HasUartPins.
  static const common::UctrlUartPart kPart{"RX", "TX", "RxD", "TxD", "activate UART", true};
  if (HasUartPins()) uart.Emit(*this, kPart, IeOfVector(7), IeOfVector(8));
}
