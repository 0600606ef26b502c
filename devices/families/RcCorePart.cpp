/*
 * Carries a part's shared settings through reset, file records, grid edits, searches, shown values
 * and init code, calling the part's hooks for its own blocks. The shared groups are reached
 * through a temporary RcCoreGroups whose references point into this device. An edit those groups
 * refuse, UART items included, goes to StoreOwnEdit, from where a part can call StoreUartEdit.
 */
#include "devices/families/RcCorePart.h"

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/clock/RcClockBlock.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

void RcCorePart::ResetRcPart() {
  CoreGroups().Reset(*this, part_.defaultClockMode);
  for (auto& e : extInts) e = DetectionInput{};
  uart = UctrlUart{};
}

bool RcCorePart::ReadRecords(const CDataReader* in) {
  // A clock choice beyond the four RC frequencies reads as the part's fallback (the 8 MHz the
  // clock falls back to, unless the part says otherwise); the external clock stays within what
  // the grid accepts.
  if (clkMode < 0 || clkMode > 3) clkMode = part_.fallbackClockMode;
  // The lower bound is a float widened to double, so it is about 400000.006 Hz, not exactly
  // 400000.
  clkFreq = ClampReal(clkFreq, static_cast<double>(0.4f) * 1000000, 8000000.0);
  adc.Read(in, static_cast<int>(AdcTriggers().size()));
  bit.Read(in);
  ReadBodRecord(*this, in, part_.bod);
  ReadDetectionInputs(in, "EXTINT", extInts);
  ReadOwnRecords(in, false);
  uart.Read(in, true);
  wdt.Read(in);
  ReadOwnRecords(in, true);
  return true;
}

// Keep this order the same as in ReadRecords, including the places of the two WriteOwnRecords
// calls.
bool RcCorePart::WriteRecords(CDataWriter* out) {
  adc.Write(out);
  bit.Write(out);
  WriteBodRecord(*this, out, part_.bod);
  WriteDetectionInputs(out, "EXTINT", extInts);
  WriteOwnRecords(out, false);
  uart.Write(out);
  wdt.Write(out);
  WriteOwnRecords(out, true);
  return true;
}

double RcCorePart::GetSystemClock() { return RcClockHz(clkMode); }

bool RcCorePart::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildRcClockGroup(*this, grid);
  return true;
}

void RcCorePart::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  AddPinChangeItem(*this, pinGroup, pin, part_.pinChangePort, pciMask);
}

bool RcCorePart::BuildUartGroup(CPropertyGrid* grid, const char* rxPin) {
  if (!grid || FindPinByName(rxPin) < 1) return false;
  uart.Build(*this, grid, "%.f");
  return true;
}

// The initialisers are positional and must follow the member order of RcCoreGroups. The fourth,
// *this, binds as the BodSettings base.
RcCoreGroups RcCorePart::CoreGroups() { return {adc, bit, wdt, *this, part_.bod, pciMask, part_.wdtrcHz}; }

void RcCorePart::StoreEdit(const std::string& group, CGridProperty* prop) {
  if (!CoreGroups().StoreEdit(*this, prop)) StoreOwnEdit(group, prop);
}

void RcCorePart::StoreUartEdit(const CGridProperty* prop, bool& partner, const char* warning) {
  if (!IsNamed(prop, "Use or not")) {
    uart.StoreEdit(prop);
    return;
  }
  uart.use = GetComboIndex(prop) == 1;
  // The partner goes off, with the warning, only if it was on; switching the UART off leaves it
  // alone.
  if (uart.use && partner) {
    partner = false;
    AddWarning(warning, true);
  }
}

// The reverse of StoreUartEdit's exclusion; nothing happens when the other block goes off or the
// UART is already off.
void RcCorePart::TakeUartPins(bool on) {
  if (on && uart.use) {
    uart.use = false;
    AddWarning("UART is disabled !", true);
  }
}

void RcCorePart::SplitBitDivider() { bit.Split(); }

void RcCorePart::BestFitBaud(double fx) { uart.Fit(fx); }

// The clock is read once, so the part's searches and the baud search work from the same frequency.
void RcCorePart::ComputeSettings() {
  const double fx = GetSystemClock();
  SplitBitDivider();
  FitOwn(fx);
  BestFitBaud(fx);
}

void RcCorePart::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  if (CoreGroups().Show(*this, grid, g)) return;
  if (StartsWithNoCase(g->GetName(), "UART")) uart.Show(g);
  else ShowOwnGroup(g);
}

void RcCorePart::EmitRcCore() {
  EmitRcClockInit(clkMode, part_.clockNotes);
  // The third argument is 0x20 when some pin has AVref selected, otherwise 0x00; a result of 0 or
  // less from the search counts as no such pin.
  adc.Emit(*this, part_.adcTriggerBits, FindPinBySelectedFunction("AVref") > 0 ? 0x20 : 0x00, part_.adcIrq);
  bit.Emit(*this, GetSystemClock(), part_.wdtrcHz, part_.bitIrq);
  EmitBodInit(*this, *this, part_.bod, part_.bodIrq);
}

void RcCorePart::EmitWatchdog() { wdt.Emit(*this, part_.wdtIrq); }

}  // namespace common
