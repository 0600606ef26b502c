#include "devices/blocks/clock/RcPllClock.h"

#include "devices/blocks/clock/RcOrExternalClock.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

const char* const kClockSource[] = {"Internal RC", "External", "PLL"};
const char* const kIntFreq[] = {"0.5", "1.0", "2.0", "4.0", "8.0", "16.0"};
const double kIntFreqMHz[] = {0.5, 1.0, 2.0, 4.0, 8.0, 16.0};
const char* const kPllFreq[] = {"16.384", "12.288", "9.8304", "8.192", "6.144", "4.9152", "4.096",
                                "3.072",  "2.4567", "2.048",  "1.536", "1.2288", "1.024"};
const double kPllHz[] = {16384000, 12288000, 9830400, 8192000, 6144000, 4915200, 4096000,
                         3072000,  2456700,  2048000, 1536000, 1228800, 1024000};
// The clock comment prints the PLL frequencies as the single-precision values they are kept in.
const float kPllMHz[] = {16.384f, 12.288f, 9.8304f, 8.192f, 6.144f, 4.9152f, 4.096f,
                         3.072f,  2.4567f, 2.048f,  1.536f, 1.2288f, 1.024f};
const int kPllControl[] = {0x00, 0x08, 0x10, 0x18, 0x0A, 0x12, 0x1A, 0x0C, 0x14, 0x1C, 0x0E, 0x16, 0x1E};

// The PLL part of "void clock_init()".
void EmitPllClockLines(CDev_Parent& dev, const FuncHeader& h, double mhz, int pllcr) {
  AddCodeLine(Fmt("PLL clock (%lfMHz)", mhz), h, nullptr);
  dev.RequirePinFunction("SXIN", "OSC");
  dev.RequirePinFunction("SXOUT", "OSC");
  AddCodeLine("Enable subXT", h, "OSCCR |= 0x01;");
  AddCodeLine("Set PLL frequency", h, Fmt("PLLCR = 0x%02X;", pllcr));
  AddCodeLine("Enable PLL", h, "PLLCR |= 0x01;");
  AddCodeLine("PLL stabilizing time", h, "while((PLLCR & 0x20) == 0x00);");
  AddCodeLine("Change to PLL", h, "SCCR = 0x03;");
  AddCodeLine("Disable Int. OSC", h, "OSCCR |= 0x04;");
  AddCodeLine("Disable XTAL", h, "OSCCR &= ~0x02;");
}

}  // namespace

void EmitInternalRcClockLines(CDev_Parent& dev, const FuncHeader& h, int rcIndex) {
  EmitRcOrExternalClockSteps(dev, h, false, kIntFreqMHz, ClampIndex(rcIndex, 6, 1), 1);
}

void ClampRcPllClock(int& source, int& rcIndex, int& pllIndex, double& externalHz, const PllSteps& pll,
                     double minExternalHz) {
  source = ClampIndex(source, 3, 0);
  rcIndex = ClampIndex(rcIndex, 6, 1);
  pllIndex = ClampIndex(pllIndex, static_cast<int>(pll.hz.size()), 0);
  externalHz = ClampReal(externalHz, minExternalHz, 12000000.0);
}

double RcPllSystemClock(int source, int rcIndex, int pllIndex, double externalHz, const PllSteps& pll) {
  switch (source) {
    case 0:
      return (rcIndex >= 0 && rcIndex <= 5) ? kIntFreqMHz[rcIndex] * 1000000 : 1000000.0;
    case 1:
      return externalHz;
    case 2:
      return (pllIndex >= 0 && pllIndex < static_cast<int>(pll.hz.size())) ? pll.hz[pllIndex] : 1000000.0;
    default:
      return 1000000.0;
  }
}

void BuildRcPllClockGroup(CDev_Parent& dev, CPropertyGrid* grid, int source, int rcIndex, int pllIndex,
                          double externalHz, const PllSteps& pll) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, ClampIndex(source, 3, 0), kClockSource, "Clock source",
                       "One of: Internal RC or External, PLL");
  dev.AddComboProperty(g, ClampIndex(rcIndex, 6, 0), kIntFreq, "Int. Freq. (MHz)",
                       "One of: 500KHz, 1MHz, 2MHz, 4MHz, 8MHz, 16MHz");
  dev.AddComboProperty(g, ClampIndex(pllIndex, static_cast<int>(pll.names.size()), 0), pll.names, "PLL Freq. (MHz)",
                       "Select PLL frequency");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", externalHz / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
}

void StoreRcPllClockItem(CDev_Parent& dev, const CGridProperty* prop, int& source, int& rcIndex, int& pllIndex,
                         double& externalHz, double minExternalMHz) {
  if (IsNamed(prop, "Clock source")) {
    source = dev.GetComboIndex(prop);
  } else if (IsNamed(prop, "Int. Freq. (MHz)")) {
    rcIndex = dev.GetComboIndex(prop);
  } else if (IsNamed(prop, "PLL Freq. (MHz)")) {
    pllIndex = dev.GetComboIndex(prop);
  } else if (IsNamed(prop, "Ext. Freq. (MHz)")) {
    double mhz;
    if (ReadItemDouble(prop, mhz)) externalHz = TypedMHzAsSaved(mhz, minExternalMHz, 12.0);
  }
}

void ShowRcPllClockGroup(CGridProperty* group, int source, double externalHz) {
  if (source >= 0 && source <= 2) {
    ShowItem(group, 1, source == 0);
    ShowItem(group, 2, source == 2);
    ShowItem(group, 3, source == 1);
  }
  SetItemText(group, 3, Fmt("%.6lf", externalHz / 1000000));
}

namespace {

// `bodyForUnknownSource`: a source outside 0..2 still gets the (empty) body of the declared function.
void EmitClockInit(CDev_Parent& dev, int source, int rcIndex, int pllIndex, const PllSteps& pll,
                   bool bodyForUnknownSource) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  switch (source) {
    case 0:
      EmitInternalRcClockLines(dev, h, rcIndex);
      return;
    case 1:
      EmitExternalOscSwitch(dev, h);
      return;
    case 2: {
      const int index = ClampIndex(pllIndex, static_cast<int>(pll.pllcr.size()), 0);
      EmitPllClockLines(dev, h, pll.commentMHz[index], pll.pllcr[index]);
      return;
    }
    default:
      if (bodyForUnknownSource) sourceSections[SECTION_PERIPHERALS].FindOrAddFunction(h.text());
      return;
  }
}

// The PLL steps of the first form.
const double kPllCommentMHz[] = {double{kPllMHz[0]}, double{kPllMHz[1]},  double{kPllMHz[2]},  double{kPllMHz[3]},
                                 double{kPllMHz[4]}, double{kPllMHz[5]},  double{kPllMHz[6]},  double{kPllMHz[7]},
                                 double{kPllMHz[8]}, double{kPllMHz[9]},  double{kPllMHz[10]}, double{kPllMHz[11]},
                                 double{kPllMHz[12]}};
const PllSteps kDefaultPll{kPllFreq, kPllHz, kPllCommentMHz, kPllControl};

}  // namespace

void EmitRcXtalPllClockInit(CDev_Parent& dev, const RcXtalPllClockInit& c) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  switch (c.source) {
    case 0:
      AddCodeLine(Fmt("internal RC clock (%lfMHz)", c.rcMHz), h, nullptr);
      dev.ForbidPinFunction("Xin");
      dev.ForbidPinFunction("Xout");
      if (c.rcIndex == c.rcDefault) {
        AddCodeLine("Nothing to do for the default clock", h, nullptr);
        return;
      }
      AddCodeLine("Set Int. OSC", h, Fmt("OSCCR = 0x%02X;", c.rcIndex * 8));
      AddCodeLine("Use Int. OSC", h, "SCCR = 0x00;");
      return;
    case 1:
      EmitExternalOscSwitch(dev, h);
      return;
    case 2:
      AddCodeLine(Fmt("PLL clock (%lfMHz)", c.pllMHz), h, nullptr);
      dev.RequirePinFunction("SXIN", "OSC");
      dev.RequirePinFunction("SXOUT", "OSC");
      AddCodeLine("Enable subXT", h, "OSCCR |= 0x01;");
      AddCodeLine("Set PLL frequency", h, Fmt("PLLCR = 0x%02X;", c.pllcr));
      AddCodeLine("Enable PLL", h, "PLLCR |= 0x01;");
      AddCodeLine("PLL stabilizing time", h, "while((PLLCR & 0x20) == 0x00);");
      if (c.pllSwitchBit) {
        AddCodeLine("Use fSub", h, "SCCR = 0x03;");
        AddCodeLine("Change to PLL", h, "PLLCR |= 0x80;");
      } else {
        AddCodeLine("Change to PLL", h, "SCCR = 0x03;");
      }
      AddCodeLine("Disable Int. OSC", h, "OSCCR |= 0x04;");
      AddCodeLine("Disable XTAL", h, "OSCCR &= ~0x02;");
      return;
    default:
      // An empty body still belongs to the declared function.
      sourceSections[SECTION_PERIPHERALS].FindOrAddFunction("void clock_init()");
      return;
  }
}

bool StoreRcPllClockEdit(const CGridProperty* prop, int& source, int& rcIndex, int& pllIndex, double& externalHz,
                         double minMHz, double maxMHz) {
  if (IsNamed(prop, "Clock source")) {
    source = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "Int. Freq. (MHz)")) {
    rcIndex = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "PLL Freq. (MHz)")) {
    pllIndex = CDev_Parent::GetComboIndex(prop);
  } else if (IsNamed(prop, "Ext. Freq. (MHz)")) {
    double mhz;
    if (ReadItemDouble(prop, mhz)) externalHz = TypedMHzAsSaved(mhz, minMHz, maxMHz);
  } else {
    return false;
  }
  return true;
}

void EmitRcPllClockInit(CDev_Parent& dev, int source, int rcIndex, int pllIndex, const PllSteps& pll) {
  EmitClockInit(dev, source, rcIndex, pllIndex, pll, true);
}

void ClampRcPllClock(int& source, int& rcIndex, int& pllIndex, double& externalHz) {
  ClampRcPllClock(source, rcIndex, pllIndex, externalHz, kDefaultPll, static_cast<double>(0.4f) * 1000000);
}

double RcPllSystemClock(int source, int rcIndex, int pllIndex, double externalHz) {
  return RcPllSystemClock(source, rcIndex, pllIndex, externalHz, kDefaultPll);
}

void BuildRcPllClockGroup(CDev_Parent& dev, CPropertyGrid* grid, int source, int rcIndex, int pllIndex,
                          double externalHz) {
  BuildRcPllClockGroup(dev, grid, source, rcIndex, pllIndex, externalHz, kDefaultPll);
}

void EmitRcPllClockInit(CDev_Parent& dev, int source, int rcIndex, int pllIndex) {
  EmitClockInit(dev, source, rcIndex, pllIndex, kDefaultPll, false);
}


}  // namespace common
