#include "devices/remote/Cumbar04.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"12MHz Ring OSC", "External"};
const char* const kDivider[] = {"1/1", "1/1.5", "1/2", "1/3"};
const double kDividerValue[] = {1.0, 1.5, 2.0, 3.0};
const char* const kVref[] = {"56/64Vdd_IR", "57/64Vdd_IR", "58/64Vdd_IR", "59/64Vdd_IR",
                             "60/64Vdd_IR", "61/64Vdd_IR", "62/64Vdd_IR", "63/64Vdd_IR"};

constexpr cumbar::BitVariant kBit{.selectFsys = true, .vector = cumbar::kPeVectorBit};
constexpr cumbar::IrCaptureVariant kIrCapture{.amp = true, .filter = true, .vrefs = kVref, .vector = cumbar::kPeVectorIr};
constexpr cumbar::PinExtIntVariant kExtInt{.fromPackage = false,
                                           .pinItem = "Trigger port",
                                           .pinHelp = "Assign external interrupt port",
                                           .pinComment = "INT.%d = %s",
                                           .edgeComments = {"INT.3~0 : level / edge", "INT.5~4 : level / edge"},
                                           .enableComment = "INT. 5,4,3,2,1,0"};

constexpr cumbar::SingleUartVariant kUart{.rxPin = "MiSo", .txPin = "MoSi", .rxVector = cumbar::kPeVectorUartRx};
constexpr cumbar::PinExtIntPart kPart{.bpcPorts = 0,
                                      .uartOnMiSo = true,
                                      .bodSelection = "BODR bit2~1 = BODout selection",
                                      .remoconSfrs = "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB",
                                      .bit = kBit,
                                      .irc = kIrCapture,
                                      .ext = kExtInt,
                                      .uart = kUart};

}  // namespace

CDev_Cumbar04::CDev_Cumbar04() : cumbar::PinExtIntDevice(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar04::~CDev_Cumbar04() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar04::InitDefaults() {
  clkFlag = false;
  clkMode = 0;
  clkFreq = 8000000.0;
  blocks = cumbar::PinExtIntBlocks{};
  blocks.wdt = cumbar::WdtSettings{true, true, 255};
}

bool CDev_Cumbar04::ReadClock(const CDataReader* in) {
  if (!CDev_Parent::ReadClock(in)) return false;
  // Only the low two bits select a divider, in the grid, the clock and SCCR alike.
  clkMode &= 3;
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  return true;
}

double CDev_Cumbar04::GetSystemClock() {
  const double base = clkFlag ? clkFreq : 12000000.0;
  return base / kDividerValue[clkMode & 3];
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar04::BuildClockProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return false;
  AddComboProperty(g, clkFlag ? 1 : 0, kClockSource, "Clock source", "One of: Int. 12MHz or Ext.");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clkFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  AddComboProperty(g, clkMode & 3, kDivider, "Divider", "One of: 1/1, 1/1.5, 1/2, 1/3");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
  return true;
}

void CDev_Cumbar04::StoreClockEdit(const CGridProperty* prop) {
  double real = 0;
  if (IsNamed(prop, "Clock source")) clkFlag = IsSecondChoice(prop);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), real)) clkFreq = ClampReal(real, 1.0, 12.0) * 1000000;
  else if (IsNamed(prop, "Divider")) clkMode = GetComboIndex(prop);
}

// ---- Code ----------------------------------------------------------------------------------

void CDev_Cumbar04::EmitPortInit() {
  const FuncHeader h = blocks.EmitPortInit(*this, 4, kPart);
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("USART port, REMOUT TR", h, "//PMISC0   = 0x??;");
  AddCodeLine("Slew rate, IR pullup R", h, "//PMISC1   = 0x??;");
  blocks.EmitPinChange(*this);
}

void CDev_Cumbar04::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = GetSystemClock() / 1000000;
  const int divider = (clkMode & 3) << 5;
  if (clkFlag) {
    AddCodeLine(Fmt("Ext. clock (%lfMHz)", clkFreq / 1000000), h, nullptr);
    AddCodeLine(Fmt("Divided clock (%lfMHz)", mhz), h, nullptr);
    for (const char* pin : {"Xin", "Xout"})
      if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("%s : Select pin function as %s", "OSC", pin), false);
    AddCodeLine(nullptr, h, "cli();");
    AddCodeLine("16msec BIT", h, "BCCR = 0x05;");
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x01;");
    AddCodeLine(nullptr, h, "sei();");
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("set clock divider", h, Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", divider));
    AddCodeLine("Enable Ext. freq", h, "SCCR |= 0x08;");
    AddCodeLine("STOP mode entry", h, "PCON = 0x03;");
    for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
    AddCodeLine("clock changed", h, "SCCR |= 0x01;");
    AddCodeLine("Disable Ring OSC", h, "//SCCR &= 0x7f;");
    AddCodeLine("Disable BIT interrupt", h, "IE3 &= ~0x01;");
    // The BIT wakes the part from STOP after 16 ms, once the external oscillator has settled.
    EmitInterruptRoutine(cumbar::kPeVectorBit);
    return;
  }
  AddCodeLine("12MHz ring OSC.", h, nullptr);
  AddCodeLine(Fmt("Divided clock (%lfMHz)", mhz), h, nullptr);
  for (const char* pin : {"Xin", "Xout"})
    if (FindPinBySelectedFunction(pin) > 0) AddWarning(Fmt("%s : Do not select pin function as %s", "OSC", pin), false);
  AddCodeLine("set clock divider", h, Fmt("SCCR = (SCCR & 0x9f) | 0x%02X;", divider));
}
