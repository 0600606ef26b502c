/*
 * Configures one remote-control device and generates its C start-up code for ports and clock.
 * kPart describes the peripheral blocks and goes to the base class, while the methods here supply
 * the clock's records, grid group, edits and code. The clock state in clk feeds GetSystemClock,
 * whose result in Hz is what the blocks fit their periods to. The divider is kept as an index, 0
 * to 3, shared by the divider tables, the saved record and the SCCR bits.
 */
#include "devices/remote/Cumbar01.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kDivider[] = {"1/1", "1/1.5", "1/2", "1/3"};
// Runs parallel to kDivider: entry n is the number behind the text, and n itself goes into SCCR
// bits 6..5 and the CLK record, so the order of both lists is fixed.
const double kDividerValue[] = {1.0, 1.5, 2.0, 3.0};
const char* const kVref[] = {"56/64Vdd", "57/64Vdd", "58/64Vdd", "59/64Vdd",
                             "60/64Vdd", "61/64Vdd", "62/64Vdd", "63/64Vdd"};

constexpr cumbar::BitVariant kBit{.ringOscChoice = true, .vector = cumbar::kPeVectorBit};
constexpr cumbar::IrCaptureVariant kIrCapture{.amp = true, .vrefs = kVref, .vector = cumbar::kPeVectorIr};
constexpr cumbar::PinExtIntVariant kExtInt{.fromPackage = true,
                                           .pinItem = "Move to",
                                           .pinHelp = "Select target port to move",
                                           .pinComment = "INT%d -> %s",
                                           .edgeComments = {"level / edge", "level / edge"},
                                           .enableComment = "Ext. INT5~0"};

// EmitSingleUart takes the Tx vector as rxVector + 1. combinedEnable puts both interrupt enables
// into one generated statement, and channelArgument gives the generated UART_write and UART_read a
// ch parameter.
constexpr cumbar::SingleUartVariant kUart{
    .rxPin = "RxD", .txPin = "TxD", .rxVector = cumbar::kPeVectorUartRx, .combinedEnable = true, .channelArgument = true};
constexpr cumbar::PinExtIntPart kPart{.bpcPorts = 2,
                                      .remout = true,
                                      .bodSelection = "BODR.2~1 & BODSR.6 = BODout selection",
                                      .remoconSfrs = "- RMR2, RDBH/L, RDCH/L, RDRH/L, RoDR, RoB",
                                      .bit = kBit,
                                      .irc = kIrCapture,
                                      .ext = kExtInt,
                                      .uart = kUart};

}  // namespace

CDev_Cumbar01::CDev_Cumbar01() : cumbar::PinExtIntDevice(kPart) {
  InitDefaults();
  InitVectorTable();
}

CDev_Cumbar01::~CDev_Cumbar01() = default;

// ---- Settings and records ------------------------------------------------------------------

void CDev_Cumbar01::InitDefaults() {
  clk = ClockSettings{};
  // Replaces the whole block set, so the prescaler has to be set after it.
  blocks = cumbar::PinExtIntBlocks{};
  blocks.bit.prescaler = 5;  // this part's BCCR divider before the first search
}

bool CDev_Cumbar01::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // Without a CLK record the current clock stays and the read still succeeds.
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d %d %lf", {clk.external, clk.divider, clk.extFreq});
    // A divider outside the list counts as 1/1 everywhere (the grid, the clock and SCCR).
    clk.divider = ClampIndex(clk.divider, 4, 0);
    clk.extFreq = ClampReal(clk.extFreq, 1000000.0, 12000000.0);
  }
  return true;
}

bool CDev_Cumbar01::WriteClock(CDataWriter* out) {
  if (!out) return false;
  // The frequency is saved in Hz, not in the grid's MHz: external 8 MHz at 1/2 gives CLK 1 2
  // 8000000.000000.
  out->Printf("CLK %d %d %lf\n", clk.external, clk.divider, clk.extFreq);
  return true;
}

double CDev_Cumbar01::GetSystemClock() {
  const double base = clk.external ? clk.extFreq : 12000000.0;
  // Clamped here too, since StoreClockEdit stores the combo index as it comes. The internal RC
  // with divider 3 gives 12 MHz / 3 = 4 MHz.
  return base / kDividerValue[ClampIndex(clk.divider, 4, 0)];
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clk.external ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", clk.extFreq / 1000000),
                  "Specifies the external clock frequency : 1 ~ 12MHz");
  AddComboProperty(g, ClampIndex(clk.divider, 4, 0), kDivider, "Divider", "One of: 1/1, 1/1.5, 1/2, 1/3");
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", static_cast<double>(0.1f)), "Specifies the timer period");
  return true;
}

bool CDev_Cumbar01::StoreClockEdit(const CGridProperty* prop) {
  // False passes the edit on to the blocks. An item of this group counts as taken even when its
  // text cannot be parsed and the old value stays.
  if (!EqualsNoCase(prop->GetParent()->GetName(), "System clock")) return false;
  const std::string& text = prop->GetValue();
  double real = 0;
  if (IsNamed(prop, "Clock source")) clk.external = EqualsNoCase(text, "External");
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ParseLeadingDouble(text, real)) clk.extFreq = TypedMHzAsSaved(real, 1.0, 12.0);
  else if (IsNamed(prop, "Divider")) clk.divider = GetComboIndex(prop);
  return true;
}

// ---- Code ----------------------------------------------------------------------------------

void CDev_Cumbar01::EmitPortInit() {
  blocks.EmitPortInit(*this, 2, kPart);
  blocks.EmitPinChange(*this);
}

void CDev_Cumbar01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = GetSystemClock() / 1000000;
  const int divider = ClampIndex(clk.divider, 4, 0);
  // Moves the index to bits 6..5: divider 2 becomes 0x40.
  const int d = divider << 5;
  if (clk.external) {
    AddCodeLine(Fmt("fSys(%lfMHz), Ext.(%lfMHz)", mhz, clk.extFreq / 1000000), h, nullptr);
    for (const char* pin : {"Xin", "Xout"})
      if (FindPinBySelectedFunction(pin) < 1) AddWarning(Fmt("%s : Select pin function as %s", "OSC", pin), false);
    AddCodeLine(nullptr, h, "cli();");
    // Leaving STOP mode takes an enabled interrupt, so BIT and the global enable are on before
    // PCON is written.
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x01;");
    AddCodeLine(nullptr, h, "sei();");
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("set BIT waiting time", h, "BCCR = 0x4F;");
    AddCodeLine("Enable ext. clock", h, "SCCR |= 0x08;");
    AddCodeLine("STOP mode entry", h, "PCON = 0x03;");
    for (int i = 0; i < 5; ++i) AddCodeLine(nullptr, h, "_nop_();");
    AddCodeLine(nullptr, h, nullptr);
    // 0x9E clears the divider bits and bit 0 but keeps the external clock enable set above;
    // divider 3 gives (SCCR & 0x9E) | 0x60 | 0x01. The internal RC may go off only after this
    // statement, since the core runs on it until then.
    AddCodeLine("Select ext. clock & divider", h, Fmt("SCCR = (SCCR & 0x9E) | 0x%02X | 0x01;", d));
    AddCodeLine("Disable BIT interrupt", h, "IE3 &= ~0x01;");
    AddCodeLine("Disable int. RC", h, "SCCR &= ~0x04;");
    // The generated code enables the BIT interrupt, so its vector needs a routine.
    EmitInterruptRoutine(cumbar::kPeVectorBit);
    return;
  }
  AddCodeLine(Fmt("fSys(%lfMHz), int RC(12.0MHz)", mhz), h, nullptr);
  for (const char* pin : {"Xin", "Xout"})
    if (FindPinBySelectedFunction(pin) > 0) AddWarning(Fmt("%s : Do not select pin function as %s", "OSC", pin), false);
  // Divider 3 is treated as the default clock and writes no register; divider 1 gives SCCR = (SCCR
  // & 0x9F) | 0x20.
  if (divider == 3) AddCodeLine("Nothing to do for the default clock", h, nullptr);
  else AddCodeLine("divider changed", h, Fmt("SCCR = (SCCR & 0x9F) | 0x%02X;", d));
}

