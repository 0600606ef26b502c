// Form: PLLCR, OSCCR and SCCR: RC 0.5..16 MHz, external clock or PLL on the sub crystal; group and init.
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

// The same "void clock_init()" for a part with other tables: the caller gives the chosen entries.
// Source 0 writes OSCCR = rcIndex x 8 unless rcIndex is `rcDefault`; 1 switches to the external
// clock; 2 starts the PLL with `pllcr`; any other source leaves an empty clock_init().
struct RcXtalPllClockInit {
  int source = 0;
  int rcIndex = 0;
  int rcDefault = 0;
  double rcMHz = 0.0;
  double pllMHz = 0.0;
  int pllcr = 0;
  // After the PLL locks, "SCCR = 0x03;" selects fSub ("Use fSub") and "PLLCR |= 0x80;" switches
  // to the PLL; without it "SCCR = 0x03;" is the switch itself ("Change to PLL").
  bool pllSwitchBit = false;
};
void EmitRcXtalPllClockInit(CDev_Parent& dev, const RcXtalPllClockInit& c);

// An edit of "System clock": "Clock source", "Int. Freq. (MHz)", "PLL Freq. (MHz)" take the
// choice's index, "Ext. Freq. (MHz)" a typed number of MHz kept within minMHz .. maxMHz (an
// unreadable one is dropped). False when the item is none of the four.
bool StoreRcPllClockEdit(const CGridProperty* prop, int& source, int& rcIndex, int& pllIndex, double& externalHz,
                         double minMHz, double maxMHz);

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
