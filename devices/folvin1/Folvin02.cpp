/*
 * Holds the settings of a small RC-clocked microcontroller in two variants, stores and shows them
 * through a property grid, and prints C initialisation code from them. Edits land in `spi`,
 * `timers`, `extInts` and the inherited settings; FitOwn() then searches timer values for a clock
 * frequency, and GenerateCode() prints from the same fields. The variant decides how many timers,
 * ports and A/D triggers take part, so code that depends on it goes through PartTimers(),
 * TimerCount() or IsFolvin02(). SPI and UART compete for the same pins, which ties their edits
 * together.
 */
#include "devices/folvin1/Folvin02.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace {

const char* const kBodLevels[] = {"2.15V", "2.45V", "2.65V", "3.15V", "3.65V", "4.15V"};
const common::BodPart kBod{true, kBodLevels, "One of: BOD level list", 0};

// Interrupt enables by vector: bit k of IE, IE1, IE2 for vector k, 6 + k, 12 + k.
const common::RcCorePartDescription kPart{.bod = kBod, .wdtrcHz = 64000.0, .defaultClockMode = 2,
                                      .clockNotes = folvin::kClockNotes,
                                      .adcTriggers = folvin::kAdcTriggers, .adcTriggerBits = folvin::kAdcTriggerBits,
                                      .adcIrq = {"IE1", 0x20, 11}, .bitIrq = {"IE2", 0x02, 13},
                                      .bodIrq = {"IE2", 0x04, 14}, .wdtIrq = {"IE2", 0x01, 12},
                                      .pinChangePort = 1};
const IrqEnable kUartRxIrq{"IE", 0x20, 5};
const IrqEnable kUartTxIrq{"IE1", 0x01, 6};
const common::PinEnableSpiPart kSpi{"SPICR", "SPISR", "SS", "So", "Si", "SCK", {"IE", 0x10, 4}, true};
// Entry n belongs to timer n. Timer0 has vector 7, so its enable is bit 7 - 6 = 1 of IE1, which is
// 0x02.
const IrqEnable kTimerIrqs[] = {{"IE1", 0x02, 7}, {"IE1", 0x04, 8}, {"IE1", 0x08, 9}, {"IE1", 0x10, 10}};

}  // namespace

// Virtual calls made here resolve to this class's own versions, since a further derived class is
// not yet constructed. Variant 1 is the nonzero value that IsFolvin02() tests for.
CDev_Folvin02::CDev_Folvin02() : RcCorePart(kPart) {
  InitDefaults();
  InitVectorTable();
  SetPartVariant(1);
}

CDev_Folvin02::~CDev_Folvin02() = default;

// ---- Settings, records and clock --------------------------------------------------------

void CDev_Folvin02::InitDefaults() {
  ResetRcPart();
  // Replaces just the TimerSettings base part of the object with a fresh one; the other bases and
  // `spi` are reset by their own lines.
  static_cast<folvin::TimerSettings&>(*this) = {};
  spi = common::PinEnableSpi{};
}

// Folvin01 has no Timer3, so its trigger list ends before "Timer3 interrupt".
std::span<const char* const> CDev_Folvin02::AdcTriggers() const {
  return std::span<const char* const>(folvin::kAdcTriggers, IsFolvin02() ? 8 : 7);
}

// The records come in two portions chosen by `last`: SPI and timers in one, the pin change mask in
// the other. WriteOwnRecords() splits them the same way, and the two must stay in step.
void CDev_Folvin02::ReadOwnRecords(const CDataReader* in, bool last) {
  if (last) {
    common::ReadPinChangeRecord(pciMask, in);
    return;
  }
  common::ReadPinEnableSpi(spi, in);
  common::ReadTriggerSourceTimers(timers, in, folvin::kTimerPart);
}

void CDev_Folvin02::WriteOwnRecords(CDataWriter* out, bool last) {
  if (last) {
    common::WritePinChangeRecord(pciMask, out);
    return;
  }
  common::WritePinEnableSpi(spi, out);
  // Hands over the whole `timers` array rather than PartTimers(), so the Timer3 settings are
  // written out on Folvin01 too.
  common::WriteTriggerSourceTimers(timers, out);
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Folvin02::BuildPeripheralProperties(CPropertyGrid* grid) {
  // A null grid counts as success with nothing to build.
  if (!grid) return true;
  adc.Build(*this, grid, AdcTriggers());
  bit.Build(*this, grid);
  common::BuildBodGroup(*this, grid, *this, kBod);
  common::BuildExtIntGroup(*this, grid, extInts, "INT");
  common::BuildPinEnableSpiGroup(*this, grid, spi);
  common::BuildTriggerSourceTimerGroup(*this, grid, PartTimers(), folvin::kTimerPart);
  BuildUartGroup(grid, "RX");
  wdt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Folvin02::StoreOwnEdit(const std::string& group, CGridProperty* prop) {
  // The size test guards the index into `group`. "INT2" is taken here, while "INT3" falls through
  // to the branches below.
  if (StartsWithNoCase(group, "INT") && group.size() > 3 && group[3] >= '0' && group[3] <= '2') {
    common::StoreExtIntEdit(extInts, prop, "INT");
  } else if (common::StorePinEnableSpiEdit(spi, prop)) {
    // SPI and UART share their pins.
    if (IsNamed(prop, "Use or not")) TakeUartPins(spi.use);
  } else if (StartsWithNoCase(group, "Timer")) {
    common::StoreTriggerSourceTimerEdit(PartTimers(), prop);
  } else if (StartsWithNoCase(group, "UART")) {
    // The other direction of the pin sharing: the UART edit is given the SPI's use flag and the
    // notice that goes with turning it off.
    StoreUartEdit(prop, spi.use, "SPI is disabled !");
  }
}

void CDev_Folvin02::BestFitTimer(int n, double fx) {
  // An index outside 0..3 is ignored. The limit is four for both variants, so leaving out Timer3
  // on Folvin01 is up to the caller.
  if (n >= 0 && n < 4) common::FitTriggerSourceTimer(timers[n], fx, folvin::kTimerPart);
}

void CDev_Folvin02::FitOwn(double fx) {
  // Folvin01 has no Timer3: its record passes through unsearched.
  for (int n = 0; n < TimerCount(); ++n) BestFitTimer(n, fx);
}

void CDev_Folvin02::ShowOwnGroup(CGridProperty* g) {
  const std::string& name = g->GetName();
  if (StartsWithNoCase(name, "SPI")) {
    common::ShowPinEnableSpiGroup(g, spi, kSpi);
  } else if (StartsWithNoCase(name, "Timer")) {
    common::ShowTriggerSourceTimerGroup(g, PartTimers(), folvin::kTimerPart);
  }
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_Folvin02::InitVectorTable() {
  // The order of these calls has to agree with the vector numbers in the constants above: SPI is
  // 4, the UART 5 and 6, the timers 7 to 10.
  common::AddRcCoreVectorsHead(*this, 3);
  AddVector("INT_SPI()", "SPI interrupt");
  common::AddRcCoreUartTimerVectors(*this, 4);
}

bool CDev_Folvin02::GenerateCode() {
  EmitPortInit();
  EmitRcCore();
  common::EmitExtIntInit(*this, extInts, "INT", "INT. 2,1,0");
  common::EmitPinEnableSpiInit(*this, spi, kSpi);
  common::EmitTriggerSourceTimers(*this, PartTimers(), folvin::kTimerPart, kTimerIrqs, false);
  // Pins count from 1, so a lower result means there is no RX pin and the UART block is skipped.
  if (FindPinByName("RX") >= 1)
    uart.Emit(*this, {"RX", "TX", nullptr, nullptr, "activate UART", true}, kUartRxIrq, kUartTxIrq);
  EmitWatchdog();
  return true;
}

void CDev_Folvin02::EmitPortInit() {
  static const int kPorts[] = {0, 1, 2, 3};  // Folvin01 has no port 3
  const FuncHeader h = common::OpenPortInit(*this, std::span(kPorts).first(IsFolvin02() ? 4 : 3));
  AddCodeLine("Set port function", h, nullptr);
  // Bit n stands for a pin set to AINn. With AIN3 and AIN9 selected the mask is 0x0208, which
  // splits into PSR2 = 0x08 and PSR3 = 0x02.
  int analog = 0;
  for (int n = 0; n <= 14; ++n)
    if (FindPinBySelectedFunction(Fmt("AIN%d", n)) > 0) analog |= 1 << n;
  AddCodeLine("AIN7 ~ AIN0", h, Fmt("PSR2 = 0x%02X;", analog & 0xFF));
  AddCodeLine("AIN14 ~ AIN8", h, Fmt("PSR3 = 0x%02X;", analog >> 8));
  common::EmitPinChange(*this, pciMask, {"IE", 0x08, 3});
}
