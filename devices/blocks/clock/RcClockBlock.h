// Form: SCCR alone, an RC of 2/4/8/16 MHz by index or an external clock; group and init, no OSCCR.
// The system clock of the Folvin-style parts: an internal RC of 2, 4, 8 or 16 MHz chosen by
// index (any other index runs at 8 MHz), with an external clock of 0.4 to 8 MHz that a stored
// project may name. The group "System clock", its edits and "void clock_init()"; the device
// keeps clkFlag, clkMode and clkFreq.
#pragma once

#include <span>

class CDev_Parent;
class CGridProperty;
class CPropertyGrid;

namespace common {

// "Int. Freq. (MHz)" options.
extern const char* const kRcFrequencies[4];
double RcClockHz(int clkMode);
// The index the clock comment and SCCR describe: the one whose frequency RcClockHz gives.
int RcClockIndex(int clkMode);

// "Clock source" (only "Internal RC" can be chosen; a stored external clock is still shown as
// such), "Int. Freq. (MHz)" and "Ext. Freq. (MHz)".
void BuildRcClockGroup(CDev_Parent& dev, CPropertyGrid* grid);
void StoreRcClockEdit(CDev_Parent& dev, const CGridProperty* prop);
// The internal or the external frequency, by the clock source.
void ShowRcClockGroup(const CDev_Parent& dev, CGridProperty* group);
// "void clock_init()": the clock, the part's SCCR notes, and SCCR = (3 - index) | `sccrBits`.
void EmitRcClockInit(int clkMode, std::span<const char* const> notes, int sccrBits = 0);

}  // namespace common
