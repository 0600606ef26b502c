/*
 * Extends the shared CDravikDevice code with two buzzers and a free run counter, which pass
 * through the same stages as the common blocks: records, property groups, edits, display and
 * generated code. The slot hooks act at AfterBit alone, which fixes where these blocks appear
 * among the others. The clock and port code are also this part's own, because the divider applies
 * to both oscillators and the analog pins fill one register.
 */
#include "devices/touch/Dravik06.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kRxNames[] = {"RxD"};
const char* const kTxNames[] = {"TxD"};

constexpr const char* kTrigger[] = {"Not use",    "PCI0 INT",   "PCI1 INT", "I2C INT",  "USART RX INT",
                                    "Timer0 INT", "Timer1 INT", "WDT INT",  "Touch INT"};
constexpr const char* kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64"};
// Six sampling rates from fx/8 on, the alignment one bit higher and no slow-down line.
constexpr dravik::AdcForm kAdc{kTrigger, kSampling, "One of: fx/2, 4, 8, 16, 32, 64", 2, 0x08, false};

// A timer's pin is driven when it is chosen as the timer's input/output or its PWM output.
constexpr dravik::PartForm kForm{
    .uartGroupPin = "RXD",
    .baudDecimals = true,
    .timer = &dravik::kTimerWithoutTdr,
    .adc = &kAdc,
    .timerPin = dravik::TimerPin::OwnOrPwm,
    .uartPins = {kRxNames, kTxNames, "UART : Select pin function as RxD", "UART : Select pin function as TxD", true},
};

}  // namespace

CDev_Dravik06::CDev_Dravik06() : CDravikDevice(kForm) {
  InitDefaults();
  InitVectorTable();
}

dravik::Blocks CDev_Dravik06::OwnParts() {
  return {.clockSource = &clockSource, .clockDivider = &clockDivider, .adc = &adc, .timers = timers,
          .touch = touchRegisters, .uarts = {&uart, 1}, .pinChange = &pciMask};
}

// Assigning a fresh block returns every buzzer setting to its initial value, so a field added to
// BuzzerBlock needs no line here.
void CDev_Dravik06::InitDefaults() {
  CDravikDevice::InitDefaults();
  for (auto& b : buzzers) b = common::BuzzerBlock{};
  frcUse = frcInterrupt = false;
}

double CDev_Dravik06::GetSystemClock() {
  // Unlike the smaller parts, the divider also divides the ring oscillator.
  static const double kDivisor[] = {1, 2, 4, 8};
  const double base = clockSource != 0 ? 125000.0 : 16000000.0;
  // A divider outside 0 to 3 counts as 1 instead of reading past the table. The ring oscillator
  // with divider 3 gives 125000 / 8 = 15625 Hz.
  return base / (clockDivider >= 0 && clockDivider <= 3 ? kDivisor[clockDivider] : 1);
}

// ---- Buzzers and free run counter ---------------------------------------------------------

void CDev_Dravik06::ReadOwnRecords(const CDataReader* in) {
  common::ReadTwoBuzzers(buzzers, in);
  // Without an FRC record the callback does not run and both flags keep their values. The field
  // order must match the line printed by WriteOwnRecords.
  in->ForEach("FRC", [&](std::string_view rest, std::string_view) { ScanRecord(rest, "%d %d", {frcUse, frcInterrupt}); });
}

void CDev_Dravik06::WriteOwnRecords(CDataWriter* out, dravik::Slot slot) {
  // Every other slot leaves without output, so the records are not repeated when the hook is
  // called for several slots.
  if (slot != dravik::Slot::AfterBit) return;
  common::WriteTwoBuzzers(buzzers, out);
  out->Printf("FRC %d %d\n", frcUse, frcInterrupt);
}

void CDev_Dravik06::BuildOwnGroups(CPropertyGrid* grid, dravik::Slot slot) {
  if (!grid || slot != dravik::Slot::AfterBit) return;
  common::BuildTwoBuzzersGroup(*this, grid, buzzers);
  // StoreOwnEdit compares this title, so the two must change together.
  CGridProperty* g = AddCollapsedGroup(grid, "Free run counter");
  AddUseProperty(g, frcUse);
  AddEnableProperty("Interrupt", g, frcInterrupt);
}

bool CDev_Dravik06::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // The buzzers are asked first; a true result means the edit has been taken and ends the search.
  if (common::StoreTwoBuzzersEdit(buzzers, group, prop)) return true;
  if (!EqualsNoCase(group, "Free run counter")) return false;
  StoreUseOrInterrupt(prop, frcUse, frcInterrupt);
  return true;
}

bool CDev_Dravik06::ShowOwnGroup(CGridProperty* g, double fx) {
  // fx is in hertz and the row shows megahertz: 15625 appears as 0.015625.
  if (EqualsNoCase(g->GetName(), "System clock")) SetItemText(g, 2, Fmt("%.6lf", fx / 1000000));
  else if (EqualsNoCase(g->GetName(), "Buzzer")) common::ShowTwoBuzzersGroup(g, buzzers);
  else return false;
  return true;
}

// Every search runs whether or not its group is in the grid, so the code always carries what
// the settings give.
void CDev_Dravik06::FitOwn(double fx) {
  for (int n = 0; n < 2; ++n) BestFitBuzzer(fx, n);
}

void CDev_Dravik06::BestFitBuzzer(double fx, int n) {
  // The check keeps a number other than 0 or 1 from indexing outside the two buzzers.
  if (n >= 0 && n <= 1) buzzers[n].BestFit(fx, common::kBuzzerLeadingOnePass);
}

void CDev_Dravik06::EmitOwnInit(dravik::Slot slot) {
  if (slot != dravik::Slot::AfterBit) return;
  common::EmitTwoBuzzersInit(buzzers);
  // The buzzer code is already out at this point, so an unused counter only suppresses its own
  // function.
  if (!frcUse) return;
  const FuncHeader h("void FreeRunCnt_init()");
  OpenInitFunction(h, "initialize Free run counter");
  AddCodeLine("enable & clear", h, "FCMR = 0xC0;");
  // Vector 8 is the position of FreeRunCnt in InitVectorTable; moving that name requires changing
  // this number.
  if (frcInterrupt) EmitIrqEnable(*this, h, IeOfVector(8), "Enable Free run counter interrupt");
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Dravik06::InitVectorTable() {
  common::SetVectorsByName(*this, {"PCI0", "PCI1", "", "", "", "TouchSync|TSYNC interrupt", "", "ADC",
                                   "FreeRunCnt|Free count interrupt", "I2C", "USART_Rx", "USART_Tx", "Timer0", "Timer1",
                                   "Timer2", "WDT", "BIT", "EEPROM"});
}

void CDev_Dravik06::EmitPortFunctions(const FuncHeader& h) {
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  for (int n = 0; n < 8; ++n)
    if (FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) analog |= 1 << n;
  // All eight inputs fit one register, bit n for ANn: AN0 and AN5 give PSR0 = 0x21.
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog));
  AddCodeLine("USART, I2C port selection", h, "//PSR1 = 0x??;");
  AddCodeLine("PWM0, PWM1 port selection", h, "//PSR2 = 0x??;");
  dravik::EmitPinChangeLines(*this, pciMask);
}

void CDev_Dravik06::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  // Declaration and call come before the early return below, so main still calls clock_init when
  // the default clock needs no register write.
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = GetSystemClock() / 1000000;
  if (clockSource == 0) {
    AddCodeLine(Fmt("internal RC clock (%.6lfMHz)", mhz), h, nullptr);
    // Divider 1 on the internal RC, 16 MHz / 2 = 8 MHz, is treated as the default and leaves SCCR
    // alone.
    if (clockDivider == 1) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
  } else {
    AddCodeLine(Fmt("Ring OSC. (%.6lfMHz)", mhz), h, nullptr);
  }
  // The divider goes to bits 5 and 6 and the ring oscillator to bit 0, exactly the bits that 0x9e
  // clears. The ring oscillator with divider 1 gives 0x21, the internal RC with divider 3 gives
  // 0x60.
  const int v = ((clockDivider & 0x03) << 5) | (clockSource != 0 ? 1 : 0);
  AddCodeLine("clock changed", h, Fmt("SCCR = (SCCR & 0x9e) | 0x%02X;", v));
}
