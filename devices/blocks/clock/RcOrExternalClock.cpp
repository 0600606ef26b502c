#include "devices/blocks/clock/RcOrExternalClock.h"

#include "framework/Device.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kClockSource[] = {"Internal RC", "External"};
}  // namespace

double RcOrExternalClockHz(const CDev_Parent& dev, const RcOrExternalClockPart& part) {
  if (dev.clkFlag) return dev.clkFreq;
  const int n = static_cast<int>(part.rcHz.size());
  return dev.clkMode >= 0 && dev.clkMode < n ? part.rcHz[static_cast<size_t>(dev.clkMode)] : part.otherIndexHz;
}

void BuildRcOrExternalClockGroup(CDev_Parent& dev, CPropertyGrid* grid, const RcOrExternalClockPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return;
  dev.AddComboProperty(g, dev.clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  dev.AddComboProperty(g, ClampIndex(dev.clkMode, static_cast<int>(part.rcTexts.size()), 0), part.rcTexts,
                       "Int. Freq. (MHz)", part.rcHelp);
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", dev.clkFreq / 1000000), part.extHelp);
}

CGridProperty* BuildRcOrExternalClockGroup(CDev_Parent& dev, CPropertyGrid* grid, bool external, int intIndex,
                                           std::span<const char* const> intOptions, const char* intHelp, double extHz) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, external ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  dev.AddComboProperty(g, intIndex, intOptions, "Int. Freq. (MHz)", intHelp);
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extHz / 1000000),
                  "Specifies the external clock frequency : 1.0 ~ 12MHz");
  return g;
}

void StoreRcOrExternalClockEdit(CDev_Parent& dev, const CGridProperty* prop, const RcOrExternalClockPart& part) {
  double v = 0;
  if (IsNamed(prop, "Clock source")) dev.clkFlag = EqualsNoCase(prop->GetValue(), "External");
  else if (IsNamed(prop, "Int. Freq. (MHz)")) dev.clkMode = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ReadItemLeadingDouble(prop, v))
    dev.clkFreq = TypedMHzAsSaved(v, part.extMinMHz, part.extMaxMHz);
}

void EmitRcOrExternalClockSteps(CDev_Parent& dev, const FuncHeader& h, bool external, std::span<const double> rcMHz,
                                int index, int resetIndex) {
  if (external) {
    EmitExternalOscSwitch(dev, h);
    return;
  }
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", rcMHz[static_cast<size_t>(index)]), h, nullptr);
  dev.ForbidPinFunction("Xin");
  dev.ForbidPinFunction("Xout");
  if (index == resetIndex) {
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  AddCodeLine("Set Int. OSC", h, Fmt("OSCCR = 0x%02X;", index * 8));
  AddCodeLine("Use Int. OSC", h, "SCCR = 0x00;");
}

void ShowRcOrExternalClockGroup(const CDev_Parent& dev, CGridProperty* g, const RcOrExternalClockPart& part) {
  auto show = part.disableUnused ? EnableItem : ShowItem;
  show(g, 1, !dev.clkFlag);
  show(g, 2, dev.clkFlag);
  if (part.reshowRcChoice) ShowOption(SubItem(g, 1), dev.clkMode);
  SetItemText(g, 2, Fmt("%.6lf", dev.clkFreq / 1000000));
}

}  // namespace common
