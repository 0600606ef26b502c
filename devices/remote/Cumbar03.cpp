/*
 * Configures a device that runs either on a fixed 4 MHz ring oscillator or on a divided external
 * clock, and generates its clock_init. The choice lives in the inherited clkFlag, clkMode and
 * clkFreq, which the base class reads and this code then limits. GetSystemClock turns them into
 * the Hz value used by the grid and the generated comments.
 */
#include "devices/remote/Cumbar03.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"4MHz Ring OSC", "External"};
const char* const kDivider[] = {"1/1", "1/2", "1/4", "1/8"};
// The list jumps from 4/16 to 12/16, so a position cannot be turned into a voltage by arithmetic:
// position 4 is 12/16Vdd.
const char* const kVref[] = {"1/16Vdd", "2/16Vdd", "3/16Vdd", "4/16Vdd", "12/16Vdd", "13/16Vdd", "14/16Vdd", "15/16Vdd"};
constexpr cumbar::PortSelectPart kPart{.i2c = true,
                                       .ports = 4,
                                       .psrPairs = 8,
                                       .seventeenFree = false,
                                       .bit = {.selectFsys = true, .vector = cumbar::kPsVectorBit},
                                       .irc = {.amp = true, .ampOut = true, .vrefs = kVref, .vector = cumbar::kPsVectorIr}};

}  // namespace

CDev_Cumbar03::CDev_Cumbar03() : cumbar::PortSelectDevice(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar03::~CDev_Cumbar03() = default;

// ---- The clock: the ring oscillator or the divided external clock, in the base clock record --

void CDev_Cumbar03::InitDefaults() {
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  PortSelectDevice::InitDefaults();
}

bool CDev_Cumbar03::ReadClock(const CDataReader* in) {
  // The base read fills the fields, so the limits below must follow it.
  if (!CDev_Parent::ReadClock(in)) return false;
  // A divider outside the list counts as 1/1 everywhere (the grid, the clock and SCCR).
  clkMode = ClampIndex(clkMode, 4, 0);
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  return true;
}

double CDev_Cumbar03::GetSystemClock() {
  if (!clkFlag) return 4000000.0;
  // clkMode is a power of two: 8 MHz with mode 2 gives 8 / 4 = 2 MHz.
  return clkFreq / (1 << ClampIndex(clkMode, 4, 0));
}

bool CDev_Cumbar03::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Int. 4MHz or Ext.");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  AddComboProperty(g, ClampIndex(clkMode, 4, 0), kDivider, "Divider", "One of: 1/1, 1/2, 1/4, 1/8");
  // The number is a placeholder that ShowClock overwrites with the real frequency.
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
  return true;
}

void CDev_Cumbar03::ShowClock(CPropertyGrid* grid) {
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    // Items 1 to 3 are the external frequency, the divider and the system frequency, in the order
    // BuildClockProperties adds them; they matter only for the external clock.
    for (int k = 1; k <= 3; ++k) ShowItem(g, k, clkFlag);
    SetItemText(g, 1, Fmt("%.6lf", clkFreq / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", GetSystemClock() / 1000000));
  }
}

void CDev_Cumbar03::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  if (!clkFlag) {
    AddCodeLine("4MHz ring OSC.", h, nullptr);
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  AddCodeLine(Fmt("Ext. clock (%lfMHz)", clkFreq / 1000000), h, nullptr);
  AddCodeLine(Fmt("Divided clock (%lfMHz)", GetSystemClock() / 1000000), h, nullptr);
  for (const char* pin : {"Xin", "Xout"})
    if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("%s : Select pin function as %s", "OSC", pin), false);
  // 0x9f clears bits 6..5 before the divider goes in: mode 3 gives SCCR = (SCCR & 0x9f) | 0x60.
  cumbar::EmitExternalClockSwitch(h, Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", ClampIndex(clkMode, 4, 0) << 5), 0x10);
  // The BIT wakes the part from STOP once the external oscillator has settled.
  EmitInterruptRoutine(cumbar::kPsVectorBit);
}
