#include "devices/tavel3/Tavel3Blocks.h"

#include <cctype>

#include "devices/common/Searches.h"
#include "devices/common/SystemBlocks.h"
#include "devices/common/TimerBlocks.h"
#include "devices/common/WatchBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel3 {

namespace {

const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};
const char* const kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};

// A count the grid keeps within 1..mask: its masked bits, 0 raised to 1. A stored 0 stays 0
// until the group that shows it raises it.
int CountWithin(int v, int mask) {
  if (v == 0) return 0;
  return (v & mask) ? (v & mask) : 1;
}

bool ReadLeadingReal(const CGridProperty* prop, double& out) { return ParseLeadingDouble(prop->GetValue(), out); }

// A typed hex value: `unsignedOnly` refuses a negative number (the value stays as it was);
// otherwise a negative number's bits are taken.
bool ReadHexValue(const CGridProperty* prop, bool unsignedOnly, int& out) {
  if (!unsignedOnly) return ReadHexItem(prop, out);
  unsigned v = 0;
  if (ScanRecord(prop->GetValue(), " %x", {v}) != 1) return false;
  out = static_cast<int>(v);
  return true;
}

}  // namespace

// ---- External interrupts ------------------------------------------------------------------

void ReadExtInts(const CDataReader* in, std::span<ExtIntSettings> e) {
  if (!in) return;
  const int count = static_cast<int>(e.size());
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= count) return;
    ExtIntSettings& x = e[n];
    ScanRecord(rest, "%d %d %d %d", {n, x.use, x.interrupt, x.detection});
    x.detection = ClampIndex(x.detection, 3, 0);
  });
}

void WriteExtInts(CDataWriter* out, std::span<const ExtIntSettings> e) {
  if (!out) return;
  for (size_t n = 0; n < e.size(); ++n)
    out->Printf("EXTINT%d %d %d %d\n", static_cast<int>(n), e[n].use, e[n].interrupt, e[n].detection);
}

std::string ExtIntName(int n, bool thirteenIsA) {
  return thirteenIsA && n == 13 ? std::string("EINTA") : Fmt("EINT%d", n);
}

void BuildExtInts(CDev_Parent& dev, CPropertyGrid* grid, std::span<const ExtIntSettings> e, std::span<const int> order,
                  bool thirteenIsA) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return;
  for (int n : order) {
    const std::string name = ExtIntName(n, thirteenIsA);
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, name);
    dev.AddUseProperty(s, e[n].use);
    dev.AddEnableProperty("Interrupt", s, e[n].interrupt);
    dev.AddComboProperty(s, ClampIndex(e[n].detection, 3, 0), kDetection, "Detection", "One of: level or edge");
  }
}

bool StoreExtIntEdit(std::span<ExtIntSettings> e, const std::string& group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "EINT") || group.size() <= 4 || !std::isxdigit(static_cast<unsigned char>(group[4])))
    return false;
  int n = 99;
  if (group[4] == 'A') n = 13;
  else ScanRecord(std::string_view(group).substr(4), "%d", {n});
  if (n < 0 || n >= static_cast<int>(e.size())) return true;
  if (IsNamed(prop, "Use or not")) e[n].use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) e[n].interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Detection")) e[n].detection = CDev_Parent::GetComboIndex(prop);
  return true;
}

// ---- Basic interval timer -------------------------------------------------------------------

void BitTimer::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %lf", {use, interrupt, periodMs});
}

void BitTimer::Write(CDataWriter* out) const {
  if (out) out->Printf("BIT %d %d %lf\n", use, interrupt, periodMs);
}

void BitTimer::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", periodMs), "Specifies the BIT period");
}

bool BitTimer::StoreEdit(const std::string& group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "Basic interval timer")) return false;
  double real = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period (ms)") && ReadLeadingReal(prop, real)) periodMs = real;
  return true;
}

void BitTimer::Fit(double fx) {
  common::BitPrescaledFit r = common::FitBitPrescaled(fx, periodMs);
  interval = r.multiplierIndex;
  prescaler = r.prescalerIndex;
  periodMs = r.periodMs;
}

void BitTimer::FitMultiplierOnly(double fx) {
  common::BitFit r = common::FitBit(fx, periodMs);
  interval = r.index;
  prescaler = 0;
  periodMs = r.periodMs;
}

void BitTimer::Show(CPropertyGrid* grid) const {
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) SetItemText(g, 2, Fmt("%.6lf", periodMs));
}

void BitTimer::Emit(CDev_Parent& dev, IrqEnable irq) const {
  common::EmitBITInit(dev, use, interrupt, periodMs, prescaler, interval, irq);
}

// ---- Buzzer ---------------------------------------------------------------------------------

void BuzzerGroup::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %lf", {use, frequency});
}

void BuzzerGroup::Write(CDataWriter* out) const {
  if (out) out->Printf("BUZ %d %lf\n", use, frequency);
}

void BuzzerGroup::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", frequency), "Specifies the buzzer clock frequency");
}

bool BuzzerGroup::StoreEdit(const std::string& group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "Buzzer")) return false;
  double real = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)") && ReadLeadingReal(prop, real)) frequency = real;
  return true;
}

void BuzzerGroup::Fit(double fx) {
  common::BuzzerFit r = common::FitBuzzer(fx, frequency);
  prescaler = r.prescaler;
  count = r.count;
  frequency = r.frequency;
}

void BuzzerGroup::Show(CPropertyGrid* grid) const {
  if (CGridProperty* g = grid->FindProperty("Buzzer")) SetItemText(g, 1, Fmt("%.6lf", frequency));
}

void BuzzerGroup::Emit() const { common::EmitBUZInit(use, frequency, prescaler, count); }

// ---- UART -----------------------------------------------------------------------------------

void ReadUart(const CDataReader* in, UartSettings& u, bool firstOnly) {
  if (!in) return;
  auto read = [&](std::string_view rest) {
    ScanRecord(rest, "%d %d %d %d %lf %d %d %d",
               {u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
    u.parity = ClampIndex(u.parity, 3, 0);
    u.dataBits = ClampInt(u.dataBits, 5, 9);
    u.stopBits = ClampInt(u.stopBits, 1, 2);
  };
  if (firstOnly) {
    if (auto rest = in->FindFirst("UART")) read(*rest);
  } else {
    in->ForEach("UART", [&](std::string_view rest, std::string_view) { read(rest); });
  }
}

void WriteUart(CDataWriter* out, const UartSettings& u) {
  if (!out) return;
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity,
              u.dataBits, u.stopBits);
}

void BuildUart(CDev_Parent& dev, CPropertyGrid* grid, const UartSettings& u) {
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  if (!g) return;
  dev.AddUseProperty(g, u.use);
  dev.AddEnableProperty("Rx interrupt", g, u.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, u.txInterrupt);
  dev.AddComboProperty(g, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", u.baud), "Specifies the communication speed");
  dev.AddComboProperty(g, ClampIndex(u.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  if (CGridProperty* item = AddSpinProperty(g, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length"))
    item->AllowEdit(false);
  if (CGridProperty* item = AddSpinProperty(g, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length"))
    item->AllowEdit(false);
}

void StoreUartItem(UartSettings& u, const CGridProperty* prop) {
  const std::string& text = prop->GetValue();
  const bool second = IsSecondChoice(prop);
  double real = 0;
  int v = 0;
  if (IsNamed(prop, "Rx interrupt")) u.rxInterrupt = second;
  else if (IsNamed(prop, "Tx interrupt")) u.txInterrupt = second;
  else if (IsNamed(prop, "Operation")) u.sync = second;
  else if (IsNamed(prop, "Baudrate") && ParseLeadingDouble(text, real)) u.baud = real;
  else if (IsNamed(prop, "Parity")) u.parity = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data bit count") && ParseLeadingInt(text, v)) u.dataBits = ClampInt(v, 5, 9);
  else if (IsNamed(prop, "Stop bit count") && ParseLeadingInt(text, v)) u.stopBits = ClampInt(v, 1, 2);
}

// ---- Watch timer ------------------------------------------------------------------------------

void WatchTimer::Read(const CDataReader* in) {
  if (!in) return;
  if (auto rest = in->FindFirst("WT")) {
    ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, period, clock, count});
    period = ClampIndex(period, 4, 0);
    clock = ClampIndex(clock, 4, 0);
    // Seven bits, as the grid's edit cuts them.
    count = CountWithin(count, 0x7F);
  }
}

void WatchTimer::Write(CDataWriter* out) const {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, period, clock, count);
}

void WatchTimer::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> clocks,
                       const char* clockHelp) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(period, 4, 0), kWtPeriod, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, ClampIndex(clock, 4, 0), clocks, "Clock source", clockHelp);
  if (count < 1) count = 1;
  AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", count), "Specifies Watch timer's 7bit count value");
}

bool WatchTimer::StoreEdit(const std::string& group, const CGridProperty* prop, bool unsignedHex) {
  if (!EqualsNoCase(group, "Watch timer")) return false;
  int v = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period")) period = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Clock source")) clock = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "WTR (7bit Hex)") && ReadHexValue(prop, unsignedHex, v)) count = (v & 0x7F) ? (v & 0x7F) : 1;
  return true;
}

void WatchTimer::Show(CPropertyGrid* grid) const {
  if (CGridProperty* g = grid->FindProperty("Watch timer")) SetItemText(g, 4, Fmt("0x%02X", count));
}

void WatchTimer::Emit(CDev_Parent& dev) const {
  if (use) common::EmitWt(dev, period, clock, count, interrupt);
}

}  // namespace tavel3
