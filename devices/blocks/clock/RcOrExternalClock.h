// Form: OSCCR/SCCR, an RC from the part's list or an external clock; group and steps, no PLL.
// The "System clock" group of the parts that run on an internal RC of a few frequencies or on an
// external clock: "Clock source" (Internal RC or External), "Int. Freq. (MHz)" (the part's RC
// choices, by clkMode) and "Ext. Freq. (MHz)". The device keeps clkFlag, clkMode and clkFreq.
#pragma once

#include <span>

class CDev_Parent;
class CGridProperty;
class FuncHeader;
class CPropertyGrid;

namespace common {

struct RcOrExternalClockPart {
  std::span<const char* const> rcTexts;
  const char* rcHelp;
  double extMaxMHz;     // a typed external clock is kept within 1 MHz .. this
  bool disableUnused;   // the frequency item the source does not use is disabled, not hidden
  bool reshowRcChoice;  // the refresh shows the RC choice again from clkMode
  // The RC choices' frequencies, and the one an index outside them runs at.
  std::span<const double> rcHz = {};
  double otherIndexHz = 0.0;
  // The lower bound of a typed external clock, and the help its item shows.
  double extMinMHz = 1.0;
  const char* extHelp = "Specifies the external clock frequency : 1 ~ 12MHz";
};

// The system clock: the external clock, or the RC frequency clkMode chooses.
double RcOrExternalClockHz(const CDev_Parent& dev, const RcOrExternalClockPart& part);

void BuildRcOrExternalClockGroup(CDev_Parent& dev, CPropertyGrid* grid, const RcOrExternalClockPart& part);
// The same group for a part that keeps the clock in fields of its own: "Clock source", "Int. Freq.
// (MHz)" (`intOptions` with its help text) and "Ext. Freq. (MHz)" (1 to 12 MHz).
CGridProperty* BuildRcOrExternalClockGroup(CDev_Parent& dev, CPropertyGrid* grid, bool external, int intIndex,
                                           std::span<const char* const> intOptions, const char* intHelp, double extHz);
// An edit of one of the group's items; the caller has checked the group.
void StoreRcOrExternalClockEdit(CDev_Parent& dev, const CGridProperty* prop, const RcOrExternalClockPart& part);
void ShowRcOrExternalClockGroup(const CDev_Parent& dev, CGridProperty* group, const RcOrExternalClockPart& part);

// The steps of "void clock_init()" (`h`): the external clock through the Xin switch, or the RC at
// `rcMHz[index]` set in OSCCR, with nothing to write where `index` is the one it runs at after
// reset.
void EmitRcOrExternalClockSteps(CDev_Parent& dev, const FuncHeader& h, bool external, std::span<const double> rcMHz,
                                int index, int resetIndex);

}  // namespace common
