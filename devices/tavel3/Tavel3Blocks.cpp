/*
 * Supplies the peripheral blocks that the device classes share: clock, external interrupts, basic
 * interval timer, buzzer, SPI, UART, timers, watch-dog and watch timer. A block's settings come
 * from text records or grid edits, are fitted to reachable divider values where a search exists,
 * are shown in the grid and end up as lines of generated C source. Edits are matched by item
 * label, but values are shown by item position, so the order in which a group is built is part of
 * the contract with its Show code. A search replaces the typed value with the achieved one and
 * leaves the register codes beside it, which is why fitting has to come before emitting.
 */
#include "devices/tavel3/Tavel3Blocks.h"

#include <cctype>

#include "devices/kit/DividerSearches.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "devices/blocks/timer/TimerValueItems.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace tavel3 {

namespace {

// The position of a text is what the settings store, so entries cannot be moved without changing
// the meaning of saved projects. Several lengths are repeated as limits in the ClampIndex calls
// below, such as 3 for detection, 4 for SPI edges and 7 for SPI speeds.
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
const char* const kSpiMode[] = {"Slave", "Master"};
const char* const kBitOrder[] = {"LSB first", "MSB first"};
const char* const kSpiEdge[] = {"Sample(R), Setup(F)", "Sample(F), Setup(R)", "Setup(R), Sample(F)",
                                "Setup(F), Sample(R)"};
const char* const kSpiSpeed[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64", "fx/128"};
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};
const char* const kTimerFunctions[] = {"Timer", "Capture", "PWM"};
const char* const kTimerPolarity[] = {"Low first", "High first"};
const char* const kWdtActions2[] = {"Interrupt", "Reset"};
const char* const kWdtActions3[] = {"Free run", "Interrupt", "Reset"};
const char* const kWdtClock[] = {"BIT OV", "WDTRC"};
const char* const kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};

// A count the grid keeps within 1..mask: its masked bits, 0 raised to 1. A stored 0 stays 0
// until the group that shows it raises it.
int CountWithin(int v, int mask) {
  // Zero is tested before masking so that a stored 0 can be told from a value whose masked bits
  // happen to be 0. With mask 0xFF, 0x1FF becomes 0xFF, while 0x100 loses all its bits and is
  // raised to 1.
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

// ---- Grid helpers ---------------------------------------------------------------------------

void BuildClockItems(CDev_Parent& dev, CPropertyGrid* grid, bool external, int mode, std::span<const char* const> freqs,
                     const ClockItemTexts& texts, double externalHz) {
  // Builds the source at position 0, the internal frequency at 1 and the external frequency at 2;
  // ShowClockItems relies on the last two. The external frequency is kept in Hz and shown in MHz.
  static const char* const kSources[] = {"Internal RC", "External"};
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return;
  dev.AddComboProperty(g, external ? 1 : 0, kSources, "Clock source", "One of: Internal RC or External");
  dev.AddComboProperty(g, mode, freqs, texts.freqLabel, texts.freqHelp);
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", externalHz / 1000000), texts.externalHelp);
}

// Replaces an index outside this part's list by the default without touching the stored one, so
// freqs and freqHz are indexed within their bounds.
int RcClockMode(const CDev_Parent& dev, const RcCrystalClock& c) {
  return ClampIndex(dev.clkMode, static_cast<int>(c.freqs.size()), c.defaultMode);
}

// Returns hertz. The external frequency is passed on as stored, so it must have gone through
// ClampClockRecord or StoreClockEdit to lie within the part's range.
double SystemClockOf(const CDev_Parent& dev, const RcCrystalClock& c) {
  return dev.clkFlag ? dev.clkFreq : c.freqHz[RcClockMode(dev, c)];
}

// Corrects the record itself, unlike RcClockMode, so that what is saved later is within range too.
void ClampClockRecord(CDev_Parent& dev, const RcCrystalClock& c) {
  if (dev.clkMode < 0 || dev.clkMode >= static_cast<int>(c.freqs.size())) dev.clkMode = c.defaultMode;
  dev.clkFreq = ClampReal(dev.clkFreq, c.extMinHz, c.extMaxHz);
}

void BuildClock(CDev_Parent& dev, CPropertyGrid* grid, const RcCrystalClock& c) {
  BuildClockItems(dev, grid, dev.clkFlag, RcClockMode(dev, c), c.freqs, c.texts, dev.clkFreq);
}

// The result tells whether the group was the clock's, not whether a value changed; an unknown
// label or unreadable number still returns true.
bool StoreClockEdit(CDev_Parent& dev, const std::string& group, const CGridProperty* prop, const RcCrystalClock& c) {
  if (!EqualsNoCase(group, "System clock")) return false;
  double real = 0;
  if (IsNamed(prop, "Clock source")) dev.clkFlag = EqualsNoCase(prop->GetValue(), "External");
  else if (IsNamed(prop, c.texts.freqLabel)) dev.clkMode = CDev_Parent::GetComboIndex(prop);
  // Starts a second chain, because the frequency choice has just been stored raw by the line above
  // and may need to be limited in a further step. The external frequency is typed in MHz and cut
  // to the part's limits: with an upper limit of 12 MHz, typing 20 stores 12000000.
  if (c.clampEditedChoice && IsNamed(prop, c.texts.freqLabel)) dev.clkMode = RcClockMode(dev, c);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), real))
    dev.clkFreq = ClampReal(AsSaved(real * 1000000), c.extMinHz, c.extMaxHz);
  return true;
}

// Always declares clock_init() and its call, even when the function ends up holding only comments
// for the default clock.
void EmitRcOrCrystalClockInit(CDev_Parent& dev, const RcCrystalClock& c) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  if (dev.clkFlag) {
    common::EmitExternalOscSwitch(dev, h);
    return;
  }
  const int mode = RcClockMode(dev, c);
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", c.freqHz[mode] / 1000000), h, nullptr);
  // Only the internal clock gets here, so the crystal pins must not be selected for their
  // oscillator functions.
  dev.ForbidPinFunction("Xin");
  dev.ForbidPinFunction("Xout");
  if (mode == c.defaultMode) {
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
    return;
  }
  // The list position goes into the register from bit 3 upward: position 4 gives 0x20. OSCCR is
  // written before SCCR, so the frequency is set before the switch to the internal oscillator.
  AddCodeLine("Set Int. OSC", h, Fmt("OSCCR = 0x%02X;", mode * 8));
  AddCodeLine("Use Int. OSC", h, "SCCR = 0x00;");
}

// The text of the external frequency is updated even while its item is hidden, so it is current
// when the item appears again.
void ShowClockItems(CPropertyGrid* grid, bool internalShown, bool externalShown, double externalHz) {
  if (CGridProperty* g = grid->FindProperty("System clock")) {
    ShowItem(g, 1, internalShown);
    ShowItem(g, 2, externalShown);
    SetItemText(g, 2, Fmt("%.6lf", externalHz / 1000000));
  }
}

CGridProperty* TimerGroupsOf(CPropertyGrid* grid) { return grid->FindProperty("Timer/Capture/PWM"); }

// Lets a caller step through the sub-groups: null means there are no more, while n = -1 marks an
// item that is not a group and is to be skipped. The 5 is the length of "Timer", so the digit is
// taken from just after it.
CGridProperty* TimerSubGroup(CGridProperty* groups, int index, int count, int& n) {
  if (!groups || index >= groups->GetSubItemsCount()) return nullptr;
  CGridProperty* s = groups->GetSubItem(index);
  n = s->IsGroup() ? ChannelDigit(s->GetName(), 5, count) : -1;
  return s;
}

// ---- External interrupts ------------------------------------------------------------------

void ReadExtInts(const CDataReader* in, std::span<ExtIntSettings> e) {
  if (!in) return;
  const int count = static_cast<int>(e.size());
  // The channel number is scanned once by itself, because the settings to fill cannot be picked
  // before it is known to be in range. Records for channels the device lacks are ignored.
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= count) return;
    ExtIntSettings& x = e[n];
    ScanRecord(rest, "%d %d %d %d", {n, x.use, x.interrupt, x.detection});
    x.detection = ClampIndex(x.detection, 3, 0);
  });
}

// The number follows the key without a space, as in "EXTINT3 1 0 2", so the text after the key
// begins with the channel, which is what ReadExtInts scans first.
void WriteExtInts(CDataWriter* out, std::span<const ExtIntSettings> e) {
  if (!out) return;
  for (size_t n = 0; n < e.size(); ++n)
    out->Printf("EXTINT%d %d %d %d\n", static_cast<int>(n), e[n].use, e[n].interrupt, e[n].detection);
}

// The name serves both as the pin function and as the group title, from which StoreExtIntEdit
// recovers the index.
std::string ExtIntName(int n, bool thirteenIsA) {
  return thirteenIsA && n == 13 ? std::string("EINTA") : Fmt("EINT%d", n);
}

// `order` lists positions in `e`, and each must be a valid index because none is checked.
// Interrupts without a pin on the package get no sub-group and keep their settings.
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

// The hexadecimal test admits the A of EINTA along with the digits. "EINT12" scans to 12, and
// "EINTA" is mapped to 13 by hand. A name such as "EINTB" leaves n at 99, which is beyond the
// span, so the edit is reported as handled but changes nothing.
bool StoreExtIntEdit(std::span<ExtIntSettings> e, const std::string& group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "EINT") || group.size() <= 4 || !std::isxdigit(static_cast<unsigned char>(group[4])))
    return false;
  int n = 99;
  if (group[4] == 'A') n = 13;
  else ScanRecord(std::string_view(group).substr(4), "%d", {n});
  if (n < 0 || n >= static_cast<int>(e.size())) return true;
  if (StoreUseOrInterrupt(prop, e[n].use, e[n].interrupt)) return true;
  if (IsNamed(prop, "Detection")) e[n].detection = CDev_Parent::GetComboIndex(prop);
  return true;
}

// Looks at `use` alone, so an input is reported also when its interrupt is off. The warning does
// not stop code generation.
void WarnUnselectedExtInts(CDev_Parent& dev, std::span<const ExtIntSettings> e, std::span<const int> order,
                           bool thirteenIsA) {
  for (int n : order) {
    const std::string name = ExtIntName(n, thirteenIsA);
    if (e[n].use && dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  }
}

// One entry may stand for several channels that share an enable bit, so the caller combines their
// states into `on`. The separating blank line is written only if at least one enable follows.
void EmitExtIntEnables(CDev_Parent& dev, const FuncHeader& h, std::span<const ExtIntEnable> enables) {
  bool any = false;
  for (const ExtIntEnable& e : enables) any = any || e.on;
  if (any) AddCodeLine(nullptr, h, nullptr);
  for (const ExtIntEnable& e : enables)
    if (e.on) EmitIrqEnable(dev, h, e.irq, e.comment);
}

// ---- Basic interval timer -------------------------------------------------------------------

void BitTimer::Read(const CDataReader* in) {
  if (!in) return;
  // The first BIT record counts. Without one the block keeps the values it had.
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %lf", {use, interrupt, periodMs});
}

void BitTimer::Write(CDataWriter* out) const {
  if (out) out->Printf("BIT %d %d %lf\n", use, interrupt, periodMs);
}

// The period is the item at position 2, which is where Show writes the fitted value.
void BitTimer::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", periodMs), "Specifies the BIT period");
}

// Text that does not parse leaves the period as it was, yet the edit still counts as handled
// because the group matched.
bool BitTimer::StoreEdit(const std::string& group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "Basic interval timer")) return false;
  double real = 0;
  if (StoreUseOrInterrupt(prop, use, interrupt)) return true;
  if (IsNamed(prop, "Period (ms)") && ReadLeadingReal(prop, real)) periodMs = real;
  return true;
}

// Searches multiplier and prescaler together and keeps both codes for Emit. The typed period is
// overwritten, so a second run starts from the achieved one.
void BitTimer::Fit(double fx) {
  common::BitPrescaledFit r = common::FitBitPrescaled(fx, periodMs);
  interval = r.multiplierIndex;
  prescaler = r.prescalerIndex;
  periodMs = r.periodMs;
}

// Searches the multiplier alone. The prescaler code is set to 0 so that no value from an earlier
// Fit is left for Emit.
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

// Returns false only for a foreign group. A frequency that cannot be parsed leaves the old one in
// place.
bool BuzzerGroup::StoreEdit(const std::string& group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "Buzzer")) return false;
  double real = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)") && ReadLeadingReal(prop, real)) frequency = real;
  return true;
}

// Leaves the codes for Emit and replaces the wanted frequency with the one they give, which Show
// then writes to position 1.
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

// ---- SPI ------------------------------------------------------------------------------------

void SpiGroup::Read(const CDataReader* in, bool lastRecord, double* extra) {
  if (!in) return;
  // Shared by both ways of reading. `extra` stands for one more number at the end of the record,
  // used by callers that keep an additional real value there. The interrupt is reduced to 0 or 1,
  // and an edge or speed outside its list goes back to the first entry.
  auto read = [&](std::string_view rest) {
    if (extra)
      ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %lf",
                 {use, interrupt, master, msbFirst, edge, speed, twoPin, ssPin, tx, rx, *extra});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d", {use, interrupt, master, msbFirst, edge, speed, twoPin, ssPin, tx, rx});
    interrupt = interrupt != 0 ? 1 : 0;
    edge = ClampIndex(edge, 4, 0);
    speed = ClampIndex(speed, 7, 0);
  };
  // With lastRecord every SPI record is applied in file order and later ones override earlier
  // ones; otherwise only the first is read.
  if (!lastRecord) {
    if (auto rest = in->FindFirst("SPI")) read(*rest);
  } else {
    in->ForEach("SPI", [&](std::string_view rest, std::string_view) { read(rest); });
  }
}

// Must be called with `extra` exactly when Read is, since the eleventh number is written only
// then.
void SpiGroup::Write(CDataWriter* out, const double* extra) const {
  if (!out) return;
  const std::string line =
      Fmt("SPI %d %d %d %d %d %d %d %d %d %d", use, interrupt, master, msbFirst, edge, speed, twoPin, ssPin, tx, rx);
  if (extra) out->Printf("%s %lf\n", line.c_str(), *extra);
  else out->Printf("%s\n", line.c_str());
}

// The build order fixes the positions Show uses: 5 is the speed, 6 the two-pin option, 8
// transmission and 9 reception.
void SpiGroup::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt != 0);
  dev.AddComboProperty(g, master ? 1 : 0, kSpiMode, "Mode", "One of: Slave or Master");
  dev.AddComboProperty(g, msbFirst ? 1 : 0, kBitOrder, "Bit order", "One of: MSB or LSB first");
  dev.AddComboProperty(g, ClampIndex(edge, 4, 0), kSpiEdge, "Leading/Trailing edge", "Select (R)ising or (F)alling");
  dev.AddComboProperty(g, ClampIndex(speed, 7, 0), kSpiSpeed, "Speed", "Select interface speed, fx is system clock");
  dev.AddEnableProperty("2pin in master mode", g, twoPin);
  dev.AddEnableProperty("SS pin", g, ssPin);
  dev.AddEnableProperty("Tx) transmission", g, tx);
  dev.AddEnableProperty("Rx) reception", g, rx);
}

// With interruptIndex the raw list index is stored for the interrupt instead of 0 or 1. Build and
// Emit test it against 0, and Read reduces it to 0 or 1.
bool SpiGroup::StoreEdit(const std::string& group, const CGridProperty* prop, bool interruptIndex) {
  if (!StartsWithNoCase(group, "SPI")) return false;
  const int index = CDev_Parent::GetComboIndex(prop);
  const bool second = index == 1;
  if (IsNamed(prop, "Use or not")) use = second;
  else if (IsNamed(prop, "Interrupt")) interrupt = interruptIndex ? index : (second ? 1 : 0);
  else if (IsNamed(prop, "Mode")) master = second;
  else if (IsNamed(prop, "Bit order")) msbFirst = second;
  else if (IsNamed(prop, "Leading/Trailing edge")) edge = index;
  else if (IsNamed(prop, "Speed")) speed = index;
  else if (IsNamed(prop, "2pin in master mode")) twoPin = second;
  else if (IsNamed(prop, "SS pin")) ssPin = second;
  else if (IsNamed(prop, "Tx) transmission")) tx = second;
  else if (IsNamed(prop, "Rx) reception")) rx = second;
  return true;
}

// The speed is offered only to a master. The two-pin, Tx and Rx items are hidden but keep their
// stored values, and Emit passes none of the three on.
void SpiGroup::Show(CPropertyGrid* grid) const {
  if (CGridProperty* g = grid->FindProperty("SPI interface")) {
    ShowItem(g, 5, master);
    ShowItem(g, 6, false);
    ShowItem(g, 8, false);
    ShowItem(g, 9, false);
  }
}

// The pin requests come before the register lines. With ssAlways the SS pin is demanded even when
// the option is off, but the control lines still receive the option itself.
void SpiGroup::Emit(CDev_Parent& dev, const common::SpiLineTexts& texts, IrqEnable irq, bool ssAlways) const {
  if (!use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  if (ssAlways || ssPin) dev.RequirePinFunction("SS", "SPI");
  for (const char* name : {"MiSo", "MoSi", "SCK"}) dev.RequirePinFunction(name, "SPI");
  common::EmitSpiControlLines(dev, h, texts, common::SpiControlValue(master, msbFirst, edge, speed), ssPin,
                              interrupt != 0, irq);
}

// ---- UART -----------------------------------------------------------------------------------

void ReadUart(const CDataReader* in, common::UartChannel& u, bool firstOnly) {
  if (!in) return;
  // Data bits are held to 5..9 and stop bits to 1..2, so 12 data bits become 9. A parity outside
  // the list becomes "Nothing". With firstOnly one record is read, otherwise the last one decides.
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

// Writes eight numbers with the sync flag in fourth place, the layout ReadUart expects.
void WriteUart(CDataWriter* out, const common::UartChannel& u) {
  if (!out) return;
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity,
              u.dataBits, u.stopBits);
}

// For devices whose record has no sync flag. The key is the same "UART", so nothing in the record
// tells the two layouts apart: read with the wrong function, the fourth number would be taken as
// the baud rate instead of the sync flag, or the reverse.
void ReadAsyncUart(const CDataReader* in, common::UartChannel& u) {
  if (!in) return;
  in->ForEach("UART", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %lf %d %d %d", {u.use, u.rxInterrupt, u.txInterrupt, u.baud, u.parity, u.dataBits, u.stopBits});
    u.parity = ClampIndex(u.parity, 3, 0);
    u.dataBits = ClampInt(u.dataBits, 5, 9);
    u.stopBits = ClampInt(u.stopBits, 1, 2);
  });
}

// Counterpart of ReadAsyncUart with seven numbers; a field added to one must be added to the
// other.
void WriteAsyncUart(CDataWriter* out, const common::UartChannel& u) {
  if (!out) return;
  out->Printf("UART %d %d %d %lf %d %d %d\n", u.use, u.rxInterrupt, u.txInterrupt, u.baud, u.parity, u.dataBits,
              u.stopBits);
}

// Leaving out the Operation item moves all later items up by one. ShowUart addresses the baud rate
// as position 4, which is right only for a group built with that item.
void BuildUart(CDev_Parent& dev, CPropertyGrid* grid, const common::UartChannel& u, bool operationItem) {
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  if (!g) return;
  dev.AddUseProperty(g, u.use);
  dev.AddEnableProperty("Rx interrupt", g, u.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, u.txInterrupt);
  if (operationItem)
    dev.AddComboProperty(g, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", u.baud), "Specifies the communication speed");
  dev.AddComboProperty(g, ClampIndex(u.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  if (CGridProperty* item = AddSpinProperty(g, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length"))
    item->AllowEdit(false);
  if (CGridProperty* item = AddSpinProperty(g, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length"))
    item->AllowEdit(false);
}

// Leaves "Use or not" to the caller, as StoreUartEdit does. When a number cannot be parsed the
// chain goes on to the remaining labels, none of which match, so the old value stays.
void StoreUartItem(common::UartChannel& u, const CGridProperty* prop) {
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

// ---- Timers ---------------------------------------------------------------------------------

namespace {

// The stand-in for a typed period of 0 or below, as the single-precision constant stored
// projects carry.
const double kTypedPeriodFloor = static_cast<double>(1e-8f);

}  // namespace

// `limits` needs an entry for every timer, because it is indexed by the timer number without a
// check. `form` must be the one the records were written with, since the layouts share the key
// "TMR".
void ReadTimers(const CDataReader* in, std::span<TimerSettings> timers, std::span<const TimerLimits> limits,
                TimerRecord form) {
  if (!in) return;
  const int count = static_cast<int>(timers.size());
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= count) return;
    TimerSettings& t = timers[n];
    // Each form reads the fields it writes.
    if (form == TimerRecord::Short)
      ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
                 {n, t.use, t.interrupt, t.inputSource, t.function, t.periodMs, t.tdr, t.pwmPolarity, t.pwmDuty});
    else if (form == TimerRecord::NoReserved)
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
                 {n, t.use, t.interrupt, t.bitCount, t.inputSource, t.function, t.periodMs, t.tdr, t.pwmPolarity,
                  t.pwmDuty});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf %lf %lf",
                 {n, t.use, t.interrupt, t.bitCount, t.inputSource, t.function, t.periodMs, t.tdr, t.pwmPolarity,
                  t.pwmDuty, t.dutyB, t.dutyC});
    // The limits are applied after the scan, so they hold for all three layouts.
    const TimerLimits& l = limits[n];
    // Outside its options a function is a plain timer and an input the clock.
    t.function = ClampIndex(t.function, l.functions, 0);
    // With inputFlag any number but 0 means external; otherwise a number outside the list falls
    // back to the clock. A stored 5 thus becomes 1 in the first case and 0 in the second.
    t.inputSource = l.inputFlag ? (t.inputSource != 0 ? 1 : 0) : ClampIndex(t.inputSource, l.inputs, 0);
    t.periodMs = StoredPeriodMs(t.periodMs);
    // Masking may leave 0 here, unlike the watch-dog and watch timer counts, which are raised to
    // 1: 0x100 with mask 0xFF gives 0.
    t.tdr &= l.tdrMask;
    t.pwmDuty = ClampReal(t.pwmDuty, 0.0, 100.0);
  });
}

// The field order of each layout must stay equal to that in ReadTimers. Short leaves out bitCount,
// and Full adds the two further duty values at the end.
void WriteTimers(CDataWriter* out, std::span<const TimerSettings> timers, TimerRecord form) {
  if (!out) return;
  for (size_t i = 0; i < timers.size(); ++i) {
    const TimerSettings& t = timers[i];
    const int n = static_cast<int>(i);
    switch (form) {
      case TimerRecord::Full:
        out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf %lf %lf\n", n, t.use, t.interrupt, t.bitCount, t.inputSource,
                    t.function, t.periodMs, t.tdr, t.pwmPolarity, t.pwmDuty, t.dutyB, t.dutyC);
        break;
      case TimerRecord::NoReserved:
        out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.bitCount, t.inputSource,
                    t.function, t.periodMs, t.tdr, t.pwmPolarity, t.pwmDuty);
        break;
      case TimerRecord::Short:
        out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.inputSource, t.function, t.periodMs,
                    t.tdr, t.pwmPolarity, t.pwmDuty);
        break;
    }
  }
}

// Positions 0 to 6 are the same for every timer. The eight-bit form has no polarity item, so its
// duty is at 7 instead of 8, which ShowTimerItems takes into account through the same eightBit
// flag.
void BuildTimerItems(CDev_Parent& dev, CGridProperty* g, const TimerSettings& t, std::span<const char* const> inputs,
                     const char* inputHelp, bool eightBit) {
  const int choices = static_cast<int>(inputs.size());
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, ClampIndex(t.function, 3, 0), kTimerFunctions, "Function", "One of: Timer, Capture, PWM");
  // With two choices any input other than 0 is shown as the second; with more, a number outside
  // the list is shown as the first.
  dev.AddComboProperty(g, choices == 2 ? (t.inputSource != 0 ? 1 : 0) : ClampIndex(t.inputSource, choices, 0), inputs,
                       "input source", inputHelp);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", eightBit ? Fmt("0x%02X", t.tdr) : Fmt("0x%04X", t.tdr),
                  "Specifies the TDR (CDR) register value");
  if (!eightBit)
    dev.AddComboProperty(g, t.pwmPolarity ? 1 : 0, kTimerPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// Timer0 gets just five items here, with the period at position 3 and the frequency at 4, unlike
// the groups of BuildTimerItems. ShowTimerGroups writes to these positions for timers below
// firstWide. `timers` must have at least one entry.
void BuildTimer0AndWideGroups(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TimerSettings> timers,
                              const Timer0Texts& texts) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  CGridProperty* s = AddCollapsedSubGroup(g, "Timer0");
  const TimerSettings& t = timers[0];
  dev.AddUseProperty(s, t.use);
  dev.AddEnableProperty("Interrupt", s, t.interrupt);
  dev.AddComboProperty(s, ClampIndex(t.function, static_cast<int>(texts.functions.size()), 0), texts.functions,
                       "Function", texts.functionHelp);
  AddTextProperty(s, "Period (ms)", Fmt("%.6lf", t.periodMs), texts.periodHelp);
  AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), texts.frequencyHelp);
  BuildWideTimerGroups(dev, g, timers, 1);
}

// The digit in the title is how a sub-group is traced back to its timer later. The one-shot item
// comes after the shared ones, at position 9.
void BuildWideTimerGroups(CDev_Parent& dev, CGridProperty* group, std::span<const TimerSettings> timers, int first) {
  static const char* const kInputs[] = {"Clock", "External"};
  for (int n = first; n < static_cast<int>(timers.size()); ++n) {
    CGridProperty* s = AddCollapsedSubGroup(group, Fmt("Timer%d", n));
    BuildTimerItems(dev, s, timers[n], kInputs, "One of: clock or external input", false);
    dev.AddOneShotProperty(s, n);
  }
}

// Period and frequency are two views of one stored value: typing 250 Hz stores 4 ms. A number of 0
// or below is replaced by a tiny positive one, so 0 Hz becomes a very long period instead of a
// division by zero. True means the label was one of the two, even if the text could not be read.
bool StoreTimerPeriodItem(const CGridProperty* prop, double& periodMs) {
  double v = 0;
  if (IsNamed(prop, "Period (ms)")) {
    if (ParseLeadingDouble(prop->GetValue(), v)) periodMs = v <= 0 ? kTypedPeriodFloor : v;
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    if (ParseLeadingDouble(prop->GetValue(), v)) periodMs = 1000 / (v <= 0 ? kTypedPeriodFloor : v);
  } else {
    return false;
  }
  return true;
}

// Handles one item per call, picked by its label. The branch for the period items is empty because
// StoreTimerPeriodItem has already stored the value while being tested.
void StoreTimerItem(TimerSettings& t, const CGridProperty* prop, const TimerItemVariant& var) {
  const std::string& text = prop->GetValue();
  const bool second = IsSecondChoice(prop);
  const int index = CDev_Parent::GetComboIndex(prop);
  double v = 0;
  if (StoreUseOrInterrupt(prop, t.use, t.interrupt)) return;
  if (IsNamed(prop, "Function")) {
    // The edit is dropped for a timer whose function cannot be changed.
    if (var.fixedFunction) return;
    t.function = index;
    // PWM runs from the clock only, so an external input chosen earlier must not stay behind it.
    if (index == kTimerFunctionPwm) t.inputSource = 0;
  } else if (IsNamed(prop, "input source")) {
    t.inputSource = var.inputFlag ? (second ? 1 : 0) : index;
  } else if (StoreTimerPeriodItem(prop, t.periodMs)) {
  } else if (IsNamed(prop, "TDR (CDR)")) {
    int x = 0;
    // A number that cannot be read leaves the register value unchanged. One that is too wide loses
    // its upper bits: 0x1FFFF with mask 0xFFFF is stored as 0xFFFF.
    if (ReadHexValue(prop, var.unsignedHex, x)) t.tdr = x & var.tdrMask;
  } else if (IsNamed(prop, "PWM polarity")) {
    t.pwmPolarity = second;
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ParseLeadingDouble(text, v)) t.pwmDuty = ClampReal(v, 0.0, 100.0);
  }
}

// Expects the item order of BuildTimerItems. Period and frequency are shown when they can be
// derived from the clock, the TDR when the timer counts something else, and the duty only for PWM.
// `clock` comes from the caller, because a timer fed by another timer may still count as clock
// driven.
void ShowTimerItems(CGridProperty* g, const TimerSettings& t, bool clock, bool eightBit) {
  const bool pwm = t.function == kTimerFunctionPwm;
  if (CGridProperty* input = SubItem(g, 3)) {
    // Shows the first choice and locks the list, which agrees with the input that StoreTimerItem
    // sets for PWM.
    if (pwm) ShowOption(input, 0);
    input->Enable(!pwm);
  }
  ShowItem(g, 4, pwm || clock);
  ShowItem(g, 5, pwm || clock);
  ShowItem(g, 6, !pwm && !clock);
  ShowItem(g, 7, pwm);
  if (!eightBit) {
    ShowItem(g, 8, pwm);
    // Position 9 is the one-shot item that the caller adds after the shared ones.
    ShowItem(g, 9, pwm);
  }
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs));
  // Needs a period above 0, so a zero must have been raised before the groups are shown.
  SetItemText(g, 5, Fmt("%.6lf", 1000 / t.periodMs));
  SetItemText(g, 6, eightBit ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, eightBit ? 7 : 8, Fmt("%.6lf", t.pwmDuty));
}

// Timers from firstWide on use the full item set; those below it have the short group of
// BuildTimer0AndWideGroups. Input 0 alone counts as clock driven here, so a device with a
// timer-match input has to supply its own callback to ForEachTimerGroup.
void ShowTimerGroups(CPropertyGrid* grid, std::span<const TimerSettings> timers, int firstWide,
                     bool fixedTimer0Function) {
  ForEachTimerGroup(grid, static_cast<int>(timers.size()), [&](CGridProperty* g, int n) {
    const TimerSettings& t = timers[n];
    if (n >= firstWide) return ShowTimerItems(g, t, t.inputSource == 0, false);
    if (fixedTimer0Function) EnableItem(g, 2, false);
    SetItemText(g, 3, Fmt("%.6lf", t.periodMs));
    SetItemText(g, 4, Fmt("%.6lf", 1000 / t.periodMs));
  });
}

// Searches between 4 and maxCount counts. The register value is one less than the number of
// counts, so 256 counts are stored as 255 and still fit in eight bits.
void FitTimerCount(TimerSettings& t, double fx, std::span<const int> prescalers, int maxCount,
                   common::CandidateOrder order) {
  common::ClockFit r = common::FitClock(fx, t.periodMs, prescalers, false, 4, maxCount, order);
  t.prescaler = r.index;
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
}

// With externalCounts false the caller must have dealt with other inputs already, since the clock
// is then assumed whatever inputSource holds. Unlike FitTimerCount, the count is taken from the
// search as it is, without subtracting one.
void FitTimerCounts(TimerSettings& t, double fx, std::span<const int> prescalers, bool externalCounts,
                    common::CandidateOrder order) {
  const bool pwm = t.function == kTimerFunctionPwm;
  if (externalCounts && !pwm && t.inputSource != 0) {
    TakeExternalCount(t, 0xFFFF);
    return;
  }
  const common::PrescaledTimerFit r = common::FitPrescaledTimer(fx, t.periodMs, prescalers, false, pwm, t.pwmDuty, order);
  t.prescaler = r.prescalerIndex;
  t.count = r.count;
  t.periodMs = r.periodMs;
  // Outside PWM the duty is left alone, so a typed percentage survives a change to timer or
  // capture mode and back.
  if (pwm) {
    t.dutyCount = r.dutyCount;
    t.pwmDuty = r.dutyPercent;
  }
}

// Translates the settings into the form the shared Timer0 emitter takes. Any input other than 0
// counts as external, and the overflow interrupt in PWM mode is always requested. The prescaler,
// count and duty count must already be fitted.
common::EightBitTimer0 EightBitTimer0Of(const TimerSettings& t, bool captureInterruptOn) {
  common::EightBitTimer0 v;
  v.use = t.use;
  v.interrupt = t.interrupt;
  v.external = t.inputSource != 0;
  v.function = t.function;
  v.prescalerIndex = t.prescaler;
  v.periodMs = t.periodMs;
  v.periodCount = t.count;
  v.dutyCount = t.dutyCount;
  v.pwmDutyPercent = t.pwmDuty;
  v.captureInterruptOn = captureInterruptOn;
  v.pwmOverflowInterrupt = true;
  return v;
}

// The TDR goes into the count directly, with no one subtracted, because the user typed a register
// value and not a number of pulses.
void TakeExternalCount(TimerSettings& t, int tdrMask) {
  t.prescaler = kTimerExternalCode;
  t.count = t.tdr & tdrMask;
  t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
}

// Bits 7~5 of the low control register choose the source. A prescaler index of 3 gives 0x60, and
// the external input takes 0xE0 without looking at the index. Calling it for the external input
// also demands the ECn pin, so it is more than a calculation.
int WideTimerClockBits(CDev_Parent& dev, int n, bool external, int prescaler) {
  if (!external) return (prescaler & 0x07) * 32;
  dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
  return 0xE0;
}

// `low` must arrive complete, including clock and edge bits, because it is written unchanged. The
// rising-edge line goes into the source commented out, as a hint for the user. Capture n belongs
// to external interrupt n + 10, which the warning names when it is not enabled.
void EmitWideModeLines(const FuncHeader& h, int n, bool capture, bool external, double periodMs, int low,
                       bool captureReady, bool numbered) {
  const std::string kind = Fmt(numbered ? "%s%d" : "%s", capture ? "capture" : "timer", n);
  AddCodeLine(external ? Fmt("16bit %s, use external input EC%d", kind.c_str(), n)
                       : Fmt("16bit %s, period = %lfmS", kind.c_str(), periodMs),
              h, nullptr);
  AddCodeLine(capture ? "capture setting High" : "timer setting High", h,
              Fmt("T%dCRH = 0x%02X;", n, capture ? 0x10 : 0x00));
  AddCodeLine(capture ? "capture setting Low" : "timer setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low));
  if (external) AddCodeLine(Fmt("select EC%d rising edge", n), h, Fmt("//T%dCRL |= 0x02;", n));
  if (capture && !captureReady) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n + 10), false);
}

common::WideTimerLines WidePwmLinesOf(int n, const WidePwm& p, bool repeat) {
  return {.n = n, .periodMs = p.periodMs, .dutyPercent = p.duty, .polarityHigh = p.highFirst, .repeat = repeat,
          .dutyCount = p.dutyCount};
}

// Writes one complete TimerN_init() for a 16-bit timer with clock or external input. The caller
// tests `use`, since nothing here does. The mode lines depend on the function, while period count,
// interrupt and start are written for all of them.
void EmitWideTimerInit(CDev_Parent& dev, int n, const WideTimerInit& t, bool captureReady, IrqEnable irq,
                       const WideTimerInitVariant& v) {
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const int low = WideTimerClockBits(dev, n, t.external, t.prescaler);
  if (t.function == 0 || t.function == kTimerFunctionCapture) {
    const bool capture = t.function == kTimerFunctionCapture;
    // The edge bits are added for a plain timer only; capture writes the clock bits alone.
    EmitWideModeLines(h, n, capture, t.external, t.pwm.periodMs, capture ? low : low | t.edgeBits, captureReady);
  } else if (t.function == kTimerFunctionPwm) {
    common::EmitWidePwmLines(h, WidePwmLinesOf(n, t.pwm, dev.pwmMode[n] != 0), 0, low, false);
  }
  // Written before the final enable line, so the counter does not start with an old period.
  common::EmitWidePeriodCount(h, {.n = n, .count = t.count});
  if (v.reloadComment) AddCodeLine(v.reloadComment, h, Fmt("//T%dCRL |= 0x08;", n));
  // The same bit is written exactly once, either here or at the very end, depending on clearFirst.
  if (v.clearFirst) AddCodeLine("clear counter", h, Fmt("T%dCRH |= 0x80;", n));
  if (t.interrupt) {
    if (v.blankBeforeEnable) AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, irq, Fmt("Enable Timer%d interrupt", n));
  }
  if (!v.clearFirst) AddCodeLine("enable counter", h, Fmt("T%dCRH |= 0x80;", n));
}

// ---- Watch-dog timer -------------------------------------------------------------------------

void WatchdogGroup::Read(const CDataReader* in, const WatchdogVariant& v) {
  if (!in) return;
  if (auto rest = in->FindFirst("WDT")) {
    ScanRecord(*rest, "%d %d %d", {use, action, count});
    // The stored number depends on the variant: 1 means Interrupt in the list with "Free run" and
    // Reset in the list without it. A record must therefore be read with the variant that wrote
    // it.
    action = v.freeRun ? ClampIndex(action, 3, 0) : (action != 0 ? 1 : 0);
    // Cut to the register's eight bits as the grid's edit does.
    count = CountWithin(count, 0xFF);
  }
}

void WatchdogGroup::Write(CDataWriter* out) const {
  if (out) out->Printf("WDT %d %d %d\n", use, action, count);
}

// Not const, because showing the group raises a count of 0 to 1 in the settings and not just in
// the text. The count is at position 2, where Show updates it.
void WatchdogGroup::Build(CDev_Parent& dev, CPropertyGrid* grid, const WatchdogVariant& v, int clockWord) {
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  if (v.freeRun)
    dev.AddComboProperty(g, ClampIndex(action, 3, 0), kWdtActions3, "Action", "One of: Free run, Interrupt, Reset");
  else
    dev.AddComboProperty(g, action != 0 ? 1 : 0, kWdtActions2, "Action", "One of: interrupt or Reset");
  if (count < 1) count = 1;
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", count), "Specifies Watch-dog timer's 8bit count value");
  // Only the low byte of the word is looked at, since a caller may keep other choices above it.
  if (v.clockItem)
    dev.AddComboProperty(g, (clockWord & 0xFF) != 0 ? 1 : 0, kWdtClock, "Clock", "Control WDT Clock selection");
}

// The clock choice replaces the low byte of clockWord and keeps the rest: 0x0200 with WDTRC chosen
// becomes 0x0201. A count whose low eight bits are 0 is stored as 1.
bool WatchdogGroup::StoreEdit(const std::string& group, const CGridProperty* prop, const WatchdogVariant& v,
                              int& clockWord) {
  if (!EqualsNoCase(group, "Watch-dog timer")) return false;
  const int index = CDev_Parent::GetComboIndex(prop);
  int x = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) action = v.freeRun ? index : (index == 1 ? 1 : 0);
  else if (IsNamed(prop, "WDTR (8bit Hex)") && ReadHexValue(prop, v.unsignedHex, x)) count = (x & 0xFF) ? (x & 0xFF) : 1;
  else if (v.clockItem && IsNamed(prop, "Clock")) clockWord = (clockWord & ~0xFF) | (index & 0xFF);
  return true;
}

void WatchdogGroup::Show(CPropertyGrid* grid) const {
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) SetItemText(g, 2, Fmt("0x%02X", count));
}

// Takes any group whose title begins with "UART" and handles "Use or not" itself, because
// StoreUartItem does not know that label.
bool StoreUartEdit(common::UartChannel& u, const std::string& group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "UART")) return false;
  if (IsNamed(prop, "Use or not")) u.use = IsSecondChoice(prop);
  else StoreUartItem(u, prop);
  return true;
}

// Needs a group built with the Operation item, which it hides at position 3 while the stored sync
// flag stays as it is.
void ShowUart(CPropertyGrid* grid, const common::UartChannel& u) {
  if (CGridProperty* g = grid->FindProperty("UART interface")) {
    SetItemText(g, 4, Fmt("%.6lf", u.baud));
    ShowItem(g, 3, false);
  }
}

// ---- Watch timer ------------------------------------------------------------------------------

void WatchTimer::Read(const CDataReader* in) {
  if (!in) return;
  // Only the first WT record is read, and without one the settings stay unchanged.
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

// `clocks` should have four entries, because the index is limited to 0..3 whatever the length of
// the list. As with the watch-dog timer, a count of 0 is raised to 1 in the settings.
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

// The count keeps seven bits and never becomes 0: 0xFF is stored as 0x7F, and 0x80, whose low
// seven bits are 0, as 1. With unsignedHex a negative number is refused and the old count stays.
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

// Position 4 is the count, the last item that Build adds.
void WatchTimer::Show(CPropertyGrid* grid) const {
  if (CGridProperty* g = grid->FindProperty("Watch timer")) SetItemText(g, 4, Fmt("0x%02X", count));
}

void WatchTimer::Emit(CDev_Parent& dev) const {
  if (use) common::EmitWt(dev, period, clock, count, interrupt);
}

}  // namespace tavel3
