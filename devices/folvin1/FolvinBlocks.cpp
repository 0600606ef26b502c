#include "devices/folvin1/FolvinBlocks.h"

#include "devices/common/PortPinChange.h"
#include "devices/common/RcClockBlock.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace folvin {

namespace {

const char* const kTriggers[] = {"Clock", "EC0", "EC1", "INT0", "INT1", "INT2"};
const int kInputCodes[] = {0, 1, 2, 3, 4};

}  // namespace

const common::TriggerSourceTimerPart kTimerPart{kTriggers, 3, kInputCodes};

const char* const kAdcTriggers[8] = {"Not use",          "Ext. INT0",        "Ext. INT1",        "Ext. INT2",
                                     "Timer0 interrupt", "Timer1 interrupt", "Timer2 interrupt", "Timer3 interrupt"};
const int kAdcTriggerBits[8] = {0x00, 0x80, 0x90, 0xA0, 0xC0, 0xD0, 0xE0, 0xF0};
const char* const kClockNotes[5] = {"You have to care SCCR register.", "  bit7     : 1=WDTRCON",
                                    "  bit6,5,2 : N.C., fixed to 0", "  bit4~3   : OSC noise filter",
                                    "  bit1~0   : system clock selector"};

void RcPart::ResetRcPart() {
  CoreGroups().Reset(*this, part_.defaultClockMode);
  static_cast<ExtIntSettings&>(*this) = {};
  uart = common::UctrlUart{};
}

bool RcPart::LoadProject() {
  return LoadWith([this](const CDataReader* in) {
    // A clock choice beyond the four RC frequencies reads as the 8 MHz the clock falls back
    // to; the external clock stays within what the grid accepts.
    if (clkMode < 0 || clkMode > 3) clkMode = 2;
    clkFreq = ClampReal(clkFreq, static_cast<double>(0.4f) * 1000000, 8000000.0);
    adc.Read(in, static_cast<int>(AdcTriggers().size()));
    bit.Read(in);
    common::ReadBodRecord(*this, in, part_.bod);
    common::ReadDetectionInputs(in, "EXTINT", extInts);
    ReadOwnRecords(in, false);
    uart.Read(in, true);
    wdt.Read(in);
    ReadOwnRecords(in, true);
    return true;
  });
}

bool RcPart::SaveProject() {
  return SaveWith([this](CDataWriter* out) {
    adc.Write(out);
    bit.Write(out);
    common::WriteBodRecord(*this, out, part_.bod);
    common::WriteDetectionInputs(out, "EXTINT", extInts);
    WriteOwnRecords(out, false);
    uart.Write(out);
    wdt.Write(out);
    WriteOwnRecords(out, true);
    return true;
  });
}

double RcPart::GetSystemClock() { return common::RcClockHz(clkMode); }

bool RcPart::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildRcClockGroup(*this, grid);
  return true;
}

bool RcPart::BuildUartGroup(CPropertyGrid* grid, const char* rxPin) {
  if (!grid || FindPinByName(rxPin) < 1) return false;
  uart.Build(*this, grid, "%.f");
  return true;
}

common::RcCoreGroups RcPart::CoreGroups() { return {adc, bit, wdt, *this, part_.bod, pciMask, part_.wdtrcHz}; }

bool RcPart::OnPropertyChanged(CGridProperty* prop) {
  if (!prop || !prop->GetParent()) return true;
  if (!CoreGroups().StoreEdit(*this, prop)) StoreOwnEdit(prop->GetParent()->GetName(), prop);
  RefreshAll();
  return true;
}

void RcPart::StoreUartEdit(const CGridProperty* prop, bool& partner, const char* warning) {
  if (!IsNamed(prop, "Use or not")) {
    uart.StoreEdit(prop);
    return;
  }
  uart.use = GetComboIndex(prop) == 1;
  if (uart.use && partner) {
    partner = false;
    AddWarning(warning, true);
  }
}

void RcPart::TakeUartPins(bool on) {
  if (on && uart.use) {
    uart.use = false;
    AddWarning("UART is disabled !", true);
  }
}

void RcPart::SplitBitDivider() { bit.Split(); }

void RcPart::BestFitBaud(double fx) { uart.Fit(fx); }

void RcPart::ComputeSettings() {
  const double fx = GetSystemClock();
  SplitBitDivider();
  FitOwn(fx);
  BestFitBaud(fx);
}

bool RcPart::UpdatePropertyValues(CPropertyGrid* grid) {
  ComputeSettings();
  if (!grid) return true;
  for (int i = 0; i < grid->GetPropertyCount(); ++i) {
    CGridProperty* g = grid->GetProperty(i);
    if (CoreGroups().Show(*this, grid, g)) continue;
    if (StartsWithNoCase(g->GetName(), "UART")) uart.Show(g);
    else ShowOwnGroup(g);
  }
  return true;
}

void RcPart::EmitRcCore() {
  common::EmitRcClockInit(clkMode, part_.clockNotes);
  adc.Emit(*this, part_.adcTriggerBits, FindPinBySelectedFunction("AVref") > 0 ? 0x20 : 0x00, part_.adcIrq);
  bit.Emit(*this, GetSystemClock(), part_.wdtrcHz, part_.bitIrq);
  common::EmitBodInit(*this, *this, part_.bod, part_.bodIrq);
}

void RcPart::EmitWatchdog() { wdt.Emit(*this, part_.wdtIrq); }

}  // namespace folvin
