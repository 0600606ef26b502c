// The system clock of the parts that run from an internal RC oscillator of 0.5 to 16 MHz, an
// external clock of 0.4 to 12 MHz or a PLL on the sub crystal (16.384 down to 1.024 MHz): the
// limits of its "CLK" record, the group "System clock", the frequency the searches run on and
// "void clock_init()". The device keeps the four values; source 0 is the internal RC, 1 the
// external clock, 2 the PLL.
#pragma once

#include <span>

class CDev_Parent;
class CGridProperty;
class FuncHeader;
class CPropertyGrid;

namespace common {

// Makes the values read from a working data file safe: an index outside its list becomes its
// default (RC 1 MHz, the first PLL step), the external clock is kept within 0.4 .. 12 MHz.
void ClampRcPllClock(int& source, int& rcIndex, int& pllIndex, double& externalHz);

// The system clock in Hz; 1 MHz for an index outside its list.
double RcPllSystemClock(int source, int rcIndex, int pllIndex, double externalHz);

// "System clock": "Clock source", "Int. Freq. (MHz)", "PLL Freq. (MHz)", "Ext. Freq. (MHz)".
void BuildRcPllClockGroup(CDev_Parent& dev, CPropertyGrid* grid, int source, int rcIndex, int pllIndex,
                          double externalHz);

// "void clock_init()" with its pin requirements (Xin/Xout for the external clock, SXIN/SXOUT for
// the PLL, Xin/Xout forbidden on the internal RC).
void EmitRcPllClockInit(CDev_Parent& dev, int source, int rcIndex, int pllIndex);

// ---- The same clock with a part's own PLL steps ---------------------------------------------
// The PLL steps of one part: the grid's names, the frequencies in Hz, the MHz values the code's
// comment prints and the PLLCR values.
struct PllSteps {
  std::span<const char* const> names;
  std::span<const double> hz;
  std::span<const double> commentMHz;
  std::span<const int> pllcr;
};

// As above, with the part's PLL steps and lowest external clock (Hz).
void ClampRcPllClock(int& source, int& rcIndex, int& pllIndex, double& externalHz, const PllSteps& pll,
                     double minExternalHz);
double RcPllSystemClock(int source, int rcIndex, int pllIndex, double externalHz, const PllSteps& pll);
void BuildRcPllClockGroup(CDev_Parent& dev, CPropertyGrid* grid, int source, int rcIndex, int pllIndex,
                          double externalHz, const PllSteps& pll);
// An edited item of "System clock"; a typed external clock is kept within minExternalMHz .. 12.
void StoreRcPllClockItem(CDev_Parent& dev, const CGridProperty* prop, int& source, int& rcIndex, int& pllIndex,
                         double& externalHz, double minExternalMHz);
// Shows the item of the chosen source and the external clock as kept.
void ShowRcPllClockGroup(CGridProperty* group, int source, double externalHz);
void EmitRcPllClockInit(CDev_Parent& dev, int source, int rcIndex, int pllIndex, const PllSteps& pll);

// The internal RC lines of "void clock_init()" (index 1, 1 MHz, is the default and needs no
// line), for parts whose other clock sources differ.
void EmitInternalRcClockLines(CDev_Parent& dev, const FuncHeader& h, int rcIndex);

}  // namespace common
