/*
 * Holds the clock, timer, CRC, watchdog and serial code that the devices here share, and
 * ClockPartDevice, which runs it in a fixed order. An edit is stored as typed by StoreEdit;
 * ComputeSettings then clamps the settings, takes the system clock from them and fits periods to
 * it; ShowGroup puts the results back into the grid, and GenerateCode writes the init functions.
 * The order matters, because the fits need a valid clock and the emitters print indices and
 * dividers that the fits have worked out. A fit overwrites the wished value with the one that can
 * be reached. Parts differ through part_ and the Own hooks.
 */
#include "devices/hastel_jorval/JorvalBlocks.h"

#include <cmath>

#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/clock/OsccrClockSteps.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace jorval {

namespace {

// The position is the value of clockSource that SystemClock, Show and Emit test, so the order is
// fixed.
const char* const kClockSource[] = {"Internal RC", "External", "SubXin", "LSIRC(128KHz)"};
const char* const kIntFreq[] = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
// Runs parallel to kIntFreq: index 4 is shown as "8.0M" and counts as 8000000 Hz. A frequency
// added to one list needs its partner in the other, and the limits in SystemClock and MakeSafe
// need to grow with them.
const double kIntFreqHz[] = {500000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};

}  // namespace

// ---- Clock -----------------------------------------------------------------------------------

double ClockBlock::SystemClock() const {
  // An index outside the tables yields 1 MHz, so a caller still gets a clock above zero for its
  // divider searches.
  switch (clockSource) {
    case 0: return (ircFreqIndex >= 0 && ircFreqIndex <= 5) ? kIntFreqHz[ircFreqIndex] : 1000000.0;
    case 1: return extFreqHz;
    case 2: return 32768.0;
    case 3: return 128000.0;
    default: return 1000000.0;
  }
}

void ClockBlock::MakeSafe(double floorMHz) {
  clockSource = ClampIndex(clockSource, 4, 0);
  ircFreqIndex = ClampIndex(ircFreqIndex, 6, 5);
  // The lower limit comes from the part in MHz and is scaled to Hz here; the upper one is 12 MHz
  // for all callers.
  extFreqHz = ClampReal(extFreqHz, floorMHz * 1000000, 12000000.0);
}

bool ClockBlock::Read(const CDataReader* in) {
  bool ok = common::ReadClockRecord3(in, clockSource, ircFreqIndex, extFreqHz);
  // Clamping straight after the read makes SystemClock usable before ComputeSettings has run.
  MakeSafe();
  return ok;
}

bool ClockBlock::Write(CDataWriter* out) const {
  return common::WriteClockRecord3(out, clockSource, ircFreqIndex, extFreqHz);
}

void ClockBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  // The mask keeps the index inside the four names: a stored 5 would show as 1, "External".
  dev.AddComboProperty(g, clockSource & 3, kClockSource, "Clock source",
                       "One of: Internal RC or External, SubXin, LSIRC");
  dev.AddComboProperty(g, ircFreqIndex, kIntFreq, "Int. Freq. (MHz)", "One of: 500KHz ~ 16.0MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extFreqHz / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
}

void ClockBlock::Store(const CGridProperty* prop, double floorMHz) {
  // Text that does not begin with a number leaves the frequency as it was. A number goes through
  // TypedMHzAsSaved with the part's floor and 12 MHz as its limits.
  double v = 0;
  if (IsNamed(prop, "Clock source")) clockSource = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Int. Freq. (MHz)")) ircFreqIndex = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ParseLeadingDouble(prop->GetValue(), v))
    extFreqHz = TypedMHzAsSaved(v, floorMHz, 12.0);
}

void ClockBlock::Show(CGridProperty* g) const {
  // Item 0 is the source itself, 1 the internal frequency and 2 the external one. With SubXin or
  // LSIRC both frequencies are hidden, since neither drives the clock.
  if (clockSource >= 0 && clockSource <= 3) {
    ShowItem(g, 1, clockSource == 0);
    ShowItem(g, 2, clockSource == 1);
  }
  // The text is set even while the item is hidden, so it is right once the source changes to
  // External.
  SetItemText(g, 2, Fmt("%.6lf", extFreqHz / 1000000));
}

void ClockBlock::Emit(CDev_Parent& dev, const int (&xtalFilters)[4], bool subCurrentHint) const {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  switch (clockSource) {
    case 0:
      // The internal RC needs no crystal, so a pin still set to Xin or Xout is reported as a
      // conflict; the external clock below requires the same two.
      dev.ForbidPinFunction("Xin");
      dev.ForbidPinFunction("Xout");
      common::EmitHircDividerSteps(h, ircFreqIndex);
      break;
    case 1: {
      dev.RequirePinFunction("Xin", "OSC");
      dev.RequirePinFunction("Xout", "OSC");
      const double mhz = extFreqHz / 1000000;
      AddCodeLine(Fmt("Ext. clock (%lfMHz)", mhz), h, nullptr);
      // Picks the filter by frequency band: below 4 MHz, below 8, below 12, and 12 itself. A limit
      // belongs to the band above it, so exactly 8 MHz takes the third value.
      const int filter = xtalFilters[mhz < 4 ? 0 : mhz < 8 ? 1 : mhz < 12 ? 2 : 3];
      // Goes into the generated source as a commented-out line, leaving the filter to the user.
      AddCodeLine("Set XTAL filter if you want", h, Fmt("//XTFLSR = 0x%02X;", filter));
      // The order of the generated steps matters: the oscillator is started and given time to
      // settle before SCCR switches to it, and the internal RC goes off last, because the chip
      // runs on it until the switch.
      AddCodeLine("Enable Ext. OSC", h, "OSCCR |= 0x02;");
      AddCodeLine(nullptr, h, nullptr);
      common::EmitStabilizingWait("Ext. OSC stabilizing time");
      AddCodeLine("Change to Ext. OSC", h, "SCCR = 0x01;");
      AddCodeLine("Disable internal RC", h, "OSCCR |= 0x04;");
      break;
    }
    case 2:
      common::EmitSubCrystalSteps(dev, h, true, subCurrentHint);
      break;
    case 3:
      common::EmitLsircSteps(h, 3);
      break;
    default:
      break;
  }
}

// ---- CRC unit ---------------------------------------------------------------------------------

void BuildCrcGroup(CDev_Parent& dev, CPropertyGrid* grid, const settingStruct& crc, bool resetItem) {
  CGridProperty* g = AddCollapsedGroup(grid, "CRC");
  dev.AddUseProperty(g, crc.flags[0]);
  // Bit 0x40 of the control value is the interrupt and 0x20 the reset. StoreCrcEdit writes the
  // same bits, and the other bits of the byte pass through untouched.
  dev.AddEnableProperty("Interrupt", g, (crc.values[0] & 0x40) != 0);
  if (resetItem) dev.AddEnableProperty("Reset", g, (crc.values[0] & 0x20) != 0);
}

void StoreCrcEdit(settingStruct& crc, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  // The flag and the two bits are changed one at a time. With 0x20 stored, switching the interrupt
  // on gives 0x20 | 1 << 6 = 0x60.
  if (IsNamed(prop, "Use or not")) crc.flags[0] = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) crc.values[0] = (crc.values[0] & ~0x40) | ((index & 1) << 6);
  else if (IsNamed(prop, "Reset")) crc.values[0] = (crc.values[0] & ~0x20) | ((index & 1) << 5);
}

void EmitCrcInit(CDev_Parent& dev, const settingStruct& crc, const char* enable, int vector) {
  if (!crc.flags[0]) return;
  const FuncHeader h("void CRC_init()");
  OpenInitFunction(h, "initialize CRC");
  // The whole control byte is printed, including bits a file set that have no item in the grid.
  const int control = crc.values[0] & 0xFF;
  AddCodeLine("set CRC control", h, Fmt("CRC_CON = 0x%02X;", control));
  if (control & 0x40) {
    AddCodeLine("Enable CRC interrupt", h, enable);
    dev.EmitInterruptRoutine(vector);
  }
}

// ---- Watch-dog timer with a window ---------------------------------------------------------------

const char* const kWdtOverflows[8] = {"0.016", "0.032", "0.064", "0.128", "0.512", "2.048", "4.096", "16.384"};

void MakeWindowWdtSafe(common::WindowWdt& w) {
  // Three windows and eight overflow times; the latter count is the size of kWdtOverflows.
  w.window = ClampIndex(w.window, 3, 0);
  w.overflow = ClampIndex(w.overflow, 8, 0);
}

void OpenWindowUnlessWdtRcRuns(common::WindowWdt& w) {
  // Index 2 is the last of the three windows. It is forced only while rcInStop is off; otherwise
  // the user's choice stands.
  if (!w.rcInStop) w.window = 2;
}

// ---- Basic interval timer -------------------------------------------------------------------

BitLsircFit FitBitLsirc(double periodMs) {
  // Works in seconds. The limits are the shortest and longest period the eight dividers give: 0.25
  // ms x 2 and 0.25 ms x 256.
  const double t = ClampReal(periodMs / 1000, 0.0005, 0.064);
  NearestFit fit;
  fit.bestError = t;
  BitLsircFit best;
  // The periods double from 0.5 ms to 64 ms. A wish of 10 ms lies between 8 ms, k = 4, and 16 ms,
  // k = 5; the errors are 2 ms and 6 ms, so k = 4 is taken and 8 ms is returned.
  for (int k = 0; k <= 7; ++k)
    if (fit.Offer(std::fabs(t - 0.00025 * (2 << k)))) best.dividerIndex = k;
  best.periodMs = 0.25 * (2 << best.dividerIndex);
  return best;
}

bool BitBlock::Read(const CDataReader* in) {
  if (!in) return false;
  // A file without this record keeps the present values, and the read still succeeds.
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %d %lf", {bitUse, bitInterrupt, bitUseLsirc, bitPeriodMs});
  return true;
}

bool BitBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  // The divider and prescaler indices are not saved; BestFit works them out again from the period
  // and the clock.
  out->Printf("BIT %d %d %d %lf\n", bitUse, bitInterrupt, bitUseLsirc, bitPeriodMs);
  return true;
}

void BitBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, bitUse);
  dev.AddEnableProperty("Interrupt", g, bitInterrupt);
  dev.AddYesNoProperty("Use LSIRC", g, bitUseLsirc);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bitPeriodMs), "Specifies the BIT period");
}

void BitBlock::Store(const CGridProperty* prop) {
  double v = 0;
  // The helper handles the two switches and returns true once it has stored one, so the names
  // below are not tried.
  if (StoreUseOrInterrupt(prop, bitUse, bitInterrupt)) return;
  if (IsNamed(prop, "Use LSIRC")) bitUseLsirc = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period (ms)") && ParseLeadingDouble(prop->GetValue(), v)) bitPeriodMs = v;
}

void FitBitPeriod(double fx, bool lsirc, double& periodMs, int& dividerIndex, int& prescalerIndex) {
  // The LSIRC has a fixed rate, so fx plays no part in this branch. Prescaler index 4 is what
  // selects this source in BITCR, as Emit prints the index into the register.
  if (lsirc) {
    BitLsircFit r = FitBitLsirc(periodMs);
    dividerIndex = r.dividerIndex;
    prescalerIndex = 4;
    periodMs = r.periodMs;
    return;
  }
  // On fx, both the prescaler and the divider are searched, and the period is replaced by the one
  // they give.
  common::BitPrescaledFit r = common::FitBitPrescaled(fx, periodMs);
  dividerIndex = r.multiplierIndex;
  prescalerIndex = r.prescalerIndex;
  periodMs = r.periodMs;
}

void BitBlock::BestFit(double fx) { FitBitPeriod(fx, bitUseLsirc, bitPeriodMs, bitDividerIndex, bitPrescalerIndex); }

// Item 3 is the period, after the use, interrupt and LSIRC items that Build adds in that order.
void BitBlock::Show(CGridProperty* group) const { SetItemText(group, 3, Fmt("%.6lf", bitPeriodMs)); }

void BitBlock::Emit(CDev_Parent& dev, IrqEnable irq) const {
  if (!bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // The prescaler index goes into bits 6~4 and the divider index into bits 2~0. A period of 8 ms
  // on the LSIRC has indices 4 and 4 and gives 0x44.
  AddCodeLine(Fmt("period = %lfmS, Use %s", bitPeriodMs, bitUseLsirc ? "LSIRC" : "fx"), h,
              Fmt("BITCR = 0x%02X;", ((bitPrescalerIndex & 7) * 16) | (bitDividerIndex & 7)));
  // These lines change single bits and so must come after the assignment of the whole register.
  // The old flag is cleared before the interrupt is enabled, so that it cannot raise one at once.
  AddCodeLine("clear counter", h, "BITCR |= 0x08;");
  AddCodeLine("clear BIT interrupt flag", h, "BITCR &= 0x7F;");
  if (bitInterrupt) EmitIrqEnable(dev, h, irq, "Enable BIT interrupt");
}

// ---- Serial helpers ---------------------------------------------------------------------------

UsartSpiFit FitUsartSpi(double fx, double speedHz) {
  // The limits match the ends of the loop: k = 255 gives fx / 4096 and k = 2 gives fx / 48.
  const double f = ClampReal(speedHz, fx / 4096, fx / 48);
  NearestFit fit;
  // A clamped speed misses the first candidate by less than fx / 48, so one candidate is sure to
  // be taken.
  fit.bestError = fx / 48;
  UsartSpiFit best;
  // The rate is fx / (16(k + 1)). At 16 MHz a wish of 100 kHz gives k = 9, exactly; a wish of 1
  // MHz is first cut to 333333 Hz and gives k = 2.
  for (int k = 2; k <= 255; ++k)
    if (fit.Offer(std::fabs(f - fx / (16.0 * k + 16)))) best.divider = k;
  best.speedHz = fx / (16.0 * best.divider + 16);
  return best;
}

void FitUsartSpi(spiStruct& s, double fx) {
  const UsartSpiFit r = FitUsartSpi(fx, s.speedHz);
  // Keeps the divider for the baud register and replaces the wished speed with the real one, which
  // the grid then shows.
  s.baudCount = r.divider;
  s.speedHz = r.speedHz;
}

void RequireSpiPinFunction(CDev_Parent& dev, int channel, const char* name) {
  // A negative channel means that the part has a single, unnumbered interface: "SCK" for "SPI".
  // Channel 1 asks for "SCK1" for "SPI1".
  if (channel < 0) dev.RequirePinFunction(name, "SPI");
  else dev.RequirePinFunction(Fmt("%s%d", name, channel), Fmt("SPI%d", channel));
}

// ---- The device shape ---------------------------------------------------------------------------

double ClockPartDevice::GetSystemClock() { return clock.SystemClock(); }
bool ClockPartDevice::ReadClock(const CDataReader* in) { return clock.Read(in); }
bool ClockPartDevice::WriteClock(CDataWriter* out) { return clock.Write(out); }

bool ClockPartDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  clock.Build(*this, grid);
  return true;
}

void ClockPartDevice::ResetClockPart() {
  // Assigning fresh blocks restores the defaults of the blocks this class owns. A derived
  // InitDefaults has to call this before it sets a value of its own in one of them.
  clock = ClockBlock{};
  adc = AdcBlock{};
  bit = BitBlock{};
  bod = common::BodLevelsBlock{};
  buzzer = common::BuzzerBlock{};
  wt = common::WtBlock{};
}

bool ClockPartDevice::ReadRecords(const CDataReader* in) {
  adc.Read(in, part_.adc);
  bit.Read(in);
  bod.Read(in);
  buzzer.Read(in, part_.buzzer);
  // The derived class gets two turns, so its records can stand on both sides of the watch timer.
  // The result of the second turn alone is returned.
  ReadOwnRecords(in, false);
  wt.Read(in);
  return ReadOwnRecords(in, true);
}

bool ClockPartDevice::WriteRecords(CDataWriter* out) {
  adc.Write(out, part_.adc);
  bit.Write(out);
  bod.Write(out);
  buzzer.Write(out, part_.buzzer);
  // Same order and same two turns as in ReadRecords.
  WriteOwnRecords(out, false);
  wt.Write(out);
  return WriteOwnRecords(out, true);
}

void ClockPartDevice::MakeSettingsSafe() {
  clock.MakeSafe(part_.extFloorMHz);
  // The trigger limit is the length of the part's own list, so a part with fewer triggers needs no
  // code here.
  adc.trigger = ClampIndex(adc.trigger, static_cast<int>(part_.adc.triggers.size()), 0);
  adc.sampling = ClampIndex(adc.sampling, 4, 0);
  bod.MakeSafe();
  wt.MakeSafe();
  MakeOwnSettingsSafe();
}

bool ClockPartDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid, part_.adc);
  bit.Build(*this, grid);
  bod.Build(*this, grid);
  buzzer.Build(*this, grid, part_.buzzer);
  // The part's own groups go between the buzzer and the watch timer.
  BuildOwnGroups(grid);
  wt.Build(*this, grid);
  return true;
}

void ClockPartDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  if (EqualsNoCase(group, "System clock")) clock.Store(prop, part_.extFloorMHz);
  // A group name that starts with '#' belongs to a pin of the I/O ports.
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop, part_.adc);
  if (EqualsNoCase(group, "Basic interval timer")) bit.Store(prop);
  if (EqualsNoCase(group, "BOD control")) bod.Store(prop);
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop, part_.buzzer);
  if (EqualsNoCase(group, "Watch timer")) wt.Store(prop);
  // The derived class sees each edit, including those stored above, and has to check the group
  // name itself.
  StoreOwnEdit(group, prop);
}

void ClockPartDevice::ComputeSettings() {
  // Clamping comes first: the clock is worked out from clockSource and the frequencies, and the
  // fits below use it as their base.
  MakeSettingsSafe();
  const double fx = GetSystemClock();
  bit.BestFit(fx);
  buzzer.BestFit(fx, part_.buzzer);
  FitOwn(fx);
}

void ClockPartDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) clock.Show(g);
  else if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
  else if (StartsWithNoCase(name, "Basic")) bit.Show(g);
  else if (EqualsNoCase(name, "Buzzer")) buzzer.Show(g, part_.buzzer);
  else if (EqualsNoCase(name, "Watch timer")) wt.Show(g);
  else ShowOwnGroup(g);
}

bool ClockPartDevice::GenerateCode() {
  // The calls fix the order of the functions in the generated source: ports first, then the clock,
  // then the peripherals.
  EmitPortInit();
  clock.Emit(*this, part_.xtalFilters, part_.subCurrentHint);
  adc.Emit(*this, part_.adc);
  bit.Emit(*this);
  bod.Emit(*this);
  buzzer.Emit(part_.buzzer);
  EmitOwn(false);
  // Vector 20 is set here for the whole class, so a part built on it must keep its watch timer at
  // that position in its vector table.
  wt.Emit(*this, 20);
  EmitOwn(true);
  return true;
}

// ---- Serial channels ---------------------------------------------------------------------------

void ReadExtIntRecords(std::span<extIntStruct> inputs, const CDataReader* in) {
  if (!in) return;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The first scan only finds the input number, and a line whose number lies outside the part's
    // inputs is skipped. The second scan reads the whole record into that input, so a short line
    // changes just the fields it holds.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(inputs.size())) return;
    extIntStruct& e = inputs[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %d %d", {n, e.use, e.interrupt, e.detection});
  });
}

void WriteExtIntRecords(std::span<const extIntStruct> inputs, CDataWriter* out) {
  if (!out) return;
  for (size_t n = 0; n < inputs.size(); ++n)
    out->Printf("EXTINT%d %d %d %d\n", static_cast<int>(n), inputs[n].use, inputs[n].interrupt, inputs[n].detection);
}

namespace {
// The position is the stored detection: EmitExINTInit turns 0, 1 and 2 into the polarity codes 1,
// 2 and 3.
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH"};
}  // namespace

// Index 13 is the one exception to the numbering, and StoreExtIntEdit turns the name back into the
// index.
std::string ExtIntName(int n) { return n == 13 ? std::string("EINTA") : Fmt("EINT%d", n); }

void BuildExtIntGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const extIntStruct> inputs,
                      std::span<const int> order, const char* detectionHelp) {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  for (int n : order) {
    const std::string name = ExtIntName(n);
    // An input is left out when no pin of the chip carries its name, so its settings cannot be
    // edited though they stay in the file.
    if (dev.FindPinByName(name) < 1) continue;
    const extIntStruct& e = inputs[static_cast<size_t>(n)];
    CGridProperty* s = AddCollapsedSubGroup(g, name);
    dev.AddUseProperty(s, e.use);
    dev.AddEnableProperty("Interrupt", s, e.interrupt);
    dev.AddComboProperty(s, e.detection, kDetection, "Detection", detectionHelp);
  }
}

void StoreExtIntEdit(std::span<extIntStruct> inputs, const std::string& group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "EINT") || group.size() <= 4) return;
  // 99 marks a name that gave no number, and the range check below rejects it. EINTA is accepted
  // only when the part has an input at index 13; elsewhere it stays 99 and the edit is dropped.
  int n = 99;
  if ((group[4] == 'A' || group[4] == 'a') && inputs.size() > 13) n = 13;
  else if (group[4] >= '0' && group[4] <= '9') ScanRecord(std::string_view(group).substr(4), "%d", {n});
  if (n < 0 || n >= static_cast<int>(inputs.size())) return;
  extIntStruct& e = inputs[static_cast<size_t>(n)];
  if (StoreUseOrInterrupt(prop, e.use, e.interrupt)) return;
  if (IsNamed(prop, "Detection")) e.detection = CDev_Parent::GetComboIndex(prop);
}

namespace {
// A part with one channel names its sub-groups without a number ("SPI", "UART").
int ChannelOf(const std::string& name, size_t digitAt, size_t channels) {
  // "UART" on a part with one channel gives 0. On a part with two, "UART1" gives 1, and the plain
  // name has no digit to find.
  if (channels == 1 && name.size() == digitAt) return 0;
  return ChannelDigit(name, digitAt, static_cast<int>(channels));
}
std::string ChannelName(const char* kind, int n) { return n < 0 ? std::string(kind) : Fmt("%s%d", kind, n); }
}  // namespace

void StoreSerialChannelEdit(std::span<spiStruct> spi, std::span<uartStruct> uart, const std::string& group,
                            const CGridProperty* prop) {
  // Groups with other names are ignored, so callers may pass on any edit they have not handled
  // themselves.
  if (StartsWithNoCase(group, "SPI")) {
    const int n = ChannelOf(group, 3, spi.size());
    if (n >= 0) common::StoreSpiChannelEdit(spi[static_cast<size_t>(n)], prop);
  } else if (StartsWithNoCase(group, "UART")) {
    const int n = ChannelOf(group, 4, uart.size());
    if (n >= 0) common::StoreUartChannelEdit(uart[static_cast<size_t>(n)], prop);
  }
}

void ShowTargetChannels(CGridProperty* g, int target, std::span<const spiStruct> spi,
                        std::span<const uartStruct> uart) {
  const int count = g->GetSubItemsCount();
  for (int k = count - 1; k >= 1; --k)
    if (g->GetSubItem(k)->GetSubItemsCount() > 0) g->GetSubItem(k)->Expand(false);
  // Shows the sub-item whose position equals the target and hides the others; target 0 hides both
  // channels. Item 0, the target list, is left out of the loop so that it stays visible.
  for (int k = count - 1; k >= 1; --k) {
    g->GetSubItem(k)->Show(k == target);
    g->GetSubItem(k)->Expand(k == target);
  }
  for (int k = 1; k < count; ++k) {
    CGridProperty* s = g->GetSubItem(k);
    const std::string& name = s->GetName();
    if (StartsWithNoCase(name, "SPI")) {
      const int m = ChannelOf(name, 3, spi.size());
      if (m < 0) continue;
      // The speed can be set by a master only. The text is refreshed either way, since the fit may
      // have changed it.
      ShowItem(s, 4, spi[static_cast<size_t>(m)].master);
      SetItemText(s, 4, Fmt("%.6lf", spi[static_cast<size_t>(m)].speedHz));
      // These items of the common SPI group are hidden for a channel that runs on a USART.
      for (int i : {5, 7, 8}) ShowItem(s, i, false);
    } else if (StartsWithNoCase(name, "UART")) {
      const int m = ChannelOf(name, 4, uart.size());
      if (m >= 0) SetItemText(s, 3, Fmt("%.6lf", uart[static_cast<size_t>(m)].baudRate));
    }
  }
}

// ---- USART register lines ----------------------------------------------------------------------

void EmitUsartSpiLines(const FuncHeader& h, const UsartRegisters& r, const spiStruct& s) {
  const char* c = r.ctrl.c_str();
  // The source reads as 0 none, 1 receive, 2 transmit, 3 both. Bit 0x80 is set as soon as there is
  // one; source 3 gives 0x8C | 0x40 | 0x20 = 0xEC. EmitUsartSpiInit tests the same two conditions
  // for the enables.
  int ctrl2 = s.interruptSource == 0 ? 0x0C : 0x8C;
  if (s.interruptSource > 1) ctrl2 |= 0x40;
  if (s.interruptSource & 1) ctrl2 |= 0x20;
  // This line assigns control register 2, and the interrupt line later ORs into it. In the reverse
  // order the assignment would wipe out the interrupt bits.
  AddCodeLine("activate USART2", h, Fmt("%s2 = 0x02;", c));
  AddCodeLine("bit order, edge", h, Fmt("%s1 = 0x%02X;", c, (s.msbFirst ? 0xC4 : 0xC0) | (s.edgeMode & 3)));
  AddCodeLine("interrupt", h, Fmt("%s2 |= 0x%02X;", c, ctrl2));
  AddCodeLine("master/slave, ss", h, Fmt("%s3 = 0x%02X;", c, (s.master ? 0x80 : 0x00) | (s.ssPin ? 0x10 : 0x00)));
  AddCodeLine("Set USART control Reg.4", h, Fmt("//%s4 %s 0x\?\?;", c, r.ctrl4Op));
  AddCodeLine("baud rate", h, Fmt("%s = 0x%02X;", r.baud.c_str(), s.baudCount & 0xFF));
}

void EmitUsartUartLines(const FuncHeader& h, const UsartRegisters& r, const uartStruct& u) {
  const char* c = r.ctrl.c_str();
  // Bit 0x80 is set when either interrupt is on. Receive, transmit and double speed together give
  // 0x8C | 0x40 | 0x20 | 0x01 = 0xED.
  int ctrl2 = (u.rxInterrupt || u.txInterrupt) ? 0x8C : 0x0C;
  if (u.txInterrupt) ctrl2 |= 0x40;
  if (u.rxInterrupt) ctrl2 |= 0x20;
  if (u.doubleSpeed != 0) ctrl2 |= 0x01;
  AddCodeLine(r.activateComment, h, Fmt("%s2 = 0x02;", c));
  AddCodeLine("Async/Sync, bit count, parity", h,
              Fmt("%s1 = 0x%02X;", c, (u.sync ? 0x40 : 0x00) | common::UartFrameBits(u.parity, u.dataBits)));
  AddCodeLine("interrupt, speed", h, Fmt("%s2 |= 0x%02X;", c, ctrl2));
  if (r.wakeUpLine) AddCodeLine("enable line when you want to use wake up in STOP mode", h, Fmt("//%s2 |= 0x10;", c));
  // Two stop bits set 0x04; another stored number counts as one stop bit.
  AddCodeLine("stop bit", h, Fmt("%s3 = 0x%02X;", c, u.stopBits == 2 ? 0x04 : 0x00));
  // The ninth bit of a frame lives in control register 3, so the hints for it appear with nine
  // data bits only.
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, Fmt("//%s3 |= 0x02;", c));
    AddCodeLine("enable line when you want to set Rx 9th bit", h, Fmt("//%s3 |= 0x01;", c));
  }
  AddCodeLine("Set USART control Reg.4", h, Fmt("//%s4 %s 0x\?\?;", c, r.ctrl4Op));
  AddCodeLine("Set baudrate : floating point", h, Fmt("//%s |= 0x\?\?;", r.fpcr.c_str()));
  // The low byte of the count goes out, which fits the fits' upper limit of 255.
  AddCodeLine("baud rate", h, Fmt("%s = 0x%02X;", r.baud.c_str(), u.baudCount & 0xFF));
}

namespace {
void EmitUsartInterrupts(CDev_Parent& dev, const FuncHeader& h, const UsartIrqs& irq, bool rx, bool tx) {
  // Receive and transmit have separate vectors, so each enable line brings its own interrupt
  // routine.
  if (rx) {
    AddCodeLine("Enable Rx interrupt", h, irq.rxEnable);
    dev.EmitInterruptRoutine(irq.rxVector);
  }
  if (tx) {
    AddCodeLine("Enable Tx interrupt", h, irq.txEnable);
    dev.EmitInterruptRoutine(irq.txVector);
  }
}
}  // namespace

void EmitUsartSpiInit(CDev_Parent& dev, int n, const UsartRegisters& r, const spiStruct& s, const UsartIrqs& irq,
                      const char* xckName) {
  const std::string name = ChannelName("SPI", n);
  const std::string header = Fmt("void %s_init()", name.c_str());
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize %s interface", name.c_str()));
  if (s.ssPin) RequireSpiPinFunction(dev, n, "SS");
  RequireSpiPinFunction(dev, n, "MiSo");
  RequireSpiPinFunction(dev, n, "MoSi");
  // A pin selected under the second name serves as the clock pin. Without such a name, or with no
  // pin selected under it, the code asks for SCK.
  if (!xckName || dev.FindPinBySelectedFunction(xckName) < 1) RequireSpiPinFunction(dev, n, "SCK");
  EmitUsartSpiLines(h, r, s);
  // The enables follow the register lines, so the USART is set up before an interrupt can arrive.
  EmitUsartInterrupts(dev, h, irq, (s.interruptSource & 1) != 0, s.interruptSource > 1);
}

void EmitUsartUartInit(CDev_Parent& dev, int n, const UsartRegisters& r, const uartStruct& u, const UsartIrqs& irq) {
  const std::string name = ChannelName("UART", n);
  const std::string header = Fmt("void %s_init()", name.c_str());
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize %s interface", name.c_str()));
  // The title line describes the settings in the source as a comment with no statement of its own.
  AddCodeLine(common::UartInitTitle(n, u), h, nullptr);
  dev.RequirePinFunction(ChannelName("RxD", n), name);
  dev.RequirePinFunction(ChannelName("TxD", n), name);
  EmitUsartUartLines(h, r, u);
  EmitUsartInterrupts(dev, h, irq, u.rxInterrupt, u.txInterrupt);
  // The routines that read and write a byte come after the init function, and for a numbered
  // channel n lets their names and registers follow it.
  common::EmitUartReadWrite(n, "UDATA", "USTAT");
}

}  // namespace jorval
