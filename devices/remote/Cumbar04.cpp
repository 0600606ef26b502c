/*
 * Configures a device clocked by a ring oscillator or an external source, leaving the clock's
 * limits, grid group and code to shared helpers that work on the inherited clock fields. What
 * remains here is the block description, the defaults and a port_init with extra template lines.
 */
#include "devices/remote/Cumbar04.h"

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kVref[] = {"56/64Vdd_IR", "57/64Vdd_IR", "58/64Vdd_IR", "59/64Vdd_IR",
                             "60/64Vdd_IR", "61/64Vdd_IR", "62/64Vdd_IR", "63/64Vdd_IR"};

constexpr cumbar::BitVariant kBit{.selectFsys = true, .vector = cumbar::kPeVectorBit};
constexpr cumbar::IrCaptureVariant kIrCapture{.amp = true, .filter = true, .vrefs = kVref, .vector = cumbar::kPeVectorIr};

constexpr cumbar::SingleUartVariant kUart{.rxPin = "MiSo", .txPin = "MoSi", .rxVector = cumbar::kPeVectorUartRx};
// uartOnMiSo ties the UART to the package: without a MiSo pin neither its grid group nor its code
// appears, though its record is still read and written. With bpcPorts at 0 no BPC records are
// handled.
constexpr cumbar::PinExtIntPart kPart{.bpcPorts = 0,
                                      .uartOnMiSo = true,
                                      .bodSelection = "BODR bit2~1 = BODout selection",
                                      .remoconSfrs = "- RDBH/L, RDCH/L, RDRH/L, RoDR, RoB",
                                      .bit = kBit,
                                      .irc = kIrCapture,
                                      .ext = cumbar::kTriggerPortExtInts,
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
  // Must follow the line above, which resets the watch-dog along with the other blocks.
  blocks.wdt = cumbar::WdtSettings{true, true, 255};
}

bool CDev_Cumbar04::ReadClock(const CDataReader* in) {
  if (!CDev_Parent::ReadClock(in)) return false;
  cumbar::MakeRingOrExternalSafe(*this);
  return true;
}

double CDev_Cumbar04::GetSystemClock() { return cumbar::RingOrExternalHz(*this); }

// ---- Property groups -----------------------------------------------------------------------

bool CDev_Cumbar04::BuildClockProperties(CPropertyGrid* grid) {
  cumbar::BuildRingOrExternalGroup(*this, grid);
  // Reports only whether a grid was given, not whether the group was created.
  return grid != nullptr;
}

// ---- Code ----------------------------------------------------------------------------------

void CDev_Cumbar04::EmitPortInit() {
  // The returned header names the generated port function, so the lines below land in that same
  // function.
  const FuncHeader h = blocks.EmitPortInit(*this, 4, kPart);
  AddCodeLine(nullptr, h, nullptr);
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("USART port, REMOUT TR", h, "//PMISC0   = 0x??;");
  AddCodeLine("Slew rate, IR pullup R", h, "//PMISC1   = 0x??;");
  blocks.EmitPinChange(*this);
}

void CDev_Cumbar04::EmitClockInit() { cumbar::EmitRingOrExternalInit(*this, false, cumbar::kPeVectorBit); }
