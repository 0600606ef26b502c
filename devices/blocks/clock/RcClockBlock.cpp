#include "devices/blocks/clock/RcClockBlock.h"

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const double kRcMHz[] = {2.0, 4.0, 8.0, 16.0};
const char* const kClockSource[] = {"Internal RC"};
// The lowest external clock the grid takes, as the single-precision 0.4 MHz it stores.
const double kExtClockFloorMHz = static_cast<double>(0.4f);
}  // namespace

const char* const kRcFrequencies[4] = {"2.0", "4.0", "8.0", "16.0"};

double RcClockHz(int clkMode) { return kRcMHz[RcClockIndex(clkMode)] * 1000000; }

int RcClockIndex(int clkMode) { return clkMode >= 0 && clkMode <= 3 ? clkMode : 2; }

void BuildRcClockGroup(CDev_Parent& dev, CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return;
  CGridProperty* source = dev.AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency");
  if (source && dev.clkFlag) source->SetValue("External");
  dev.AddComboProperty(g, ClampIndex(dev.clkMode, 4, 0), kRcFrequencies, "Int. Freq. (MHz)",
                       "One of: 2MHz, 4MHz, 8MHz, 16MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", dev.clkFreq / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 8MHz");
}

void StoreRcClockEdit(CDev_Parent& dev, const CGridProperty* prop) {
  double v = 0;
  if (IsNamed(prop, "Clock source")) dev.clkFlag = EqualsNoCase(prop->GetValue(), "External");
  else if (IsNamed(prop, "Int. Freq. (MHz)")) dev.clkMode = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ReadItemLeadingDouble(prop, v))
    dev.clkFreq = ClampReal(v, kExtClockFloorMHz, 8.0) * 1000000;
}

void ShowRcClockGroup(const CDev_Parent& dev, CGridProperty* g) {
  ShowItem(g, 1, !dev.clkFlag);
  ShowItem(g, 2, dev.clkFlag);
  SetItemText(g, 2, Fmt("%.6lf", dev.clkFreq / 1000000));
}

void EmitRcClockInit(int clkMode, std::span<const char* const> notes, int sccrBits) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const int mode = RcClockIndex(clkMode);
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", kRcMHz[mode]), h, nullptr);
  for (const char* note : notes) AddCodeLine(note, h, nullptr);
  AddCodeLine("set clock", h, Fmt("SCCR = 0x%02X;", (3 - mode) | sccrBits));
}

}  // namespace common
