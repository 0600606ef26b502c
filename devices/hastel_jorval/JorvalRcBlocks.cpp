/*
 * Runs a Jorval device clocked by one of two internal RC oscillators, moving the settings in `rc`
 * between project file, property grid and generated C code. StoreEdit puts edits into `rc`;
 * ComputeSettings then makes them safe and fits dividers and timer counts to the system clock, and
 * GenerateCode relies on those fitted values. Records, grid groups and init functions share one
 * order: converter, BIT, BOD, external interrupts, timers, watchdog. RcSlot marks the points in it
 * where the concrete part inserts its own blocks. Vector numbers given to the emitters are
 * positions in the table InitVectorTable fills, so both must change together.
 */
#include "devices/hastel_jorval/JorvalRcBlocks.h"

#include <cmath>

#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/clock/OsccrClockSteps.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/hastel_jorval/JorvalTimers.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace jorval {

namespace {

const char* const kClockSource[] = {"HSIRC(32MHz)", "LSIRC(128KHz)"};
// Runs parallel to kIntFreqHz: ircFreqIndex selects the text here and the frequency there, so both
// lists need the same length and order.
const char* const kIntFreq[] = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
const double kIntFreqHz[] = {500000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
const char* const kAdcTrigger[] = {"ADST",      "Timer 0 A match signal", "Timer 2 A match signal", "Ext. INT0",
                                   "Ext. INT1", "Ext. INT2"};
// The converter's interrupt sits in IE1.
const common::AdccrlAdcForm kAdcForm{.triggers = kAdcTrigger, .irq = {"IE1", 0x20, 11}};
// The two level lists are offset by one because 1.61V can reset but not be detected: index 1 is
// 1.61V here and 1.77V in kDetectLevel, so an index must not be carried from one to the other.
const char* const kResetLevel[] = {"Not use", "1.61V", "1.77V", "2.13V", "2.46V", "3.56V"};
const char* const kDetectLevel[] = {"Not use", "1.77V", "2.13V", "2.46V", "3.56V"};
// LVICR codes the indicator levels from 0; the interrupt is IE1 bit 4, vector 10.
const common::BodLevelsPart kBod{kResetLevel, kDetectLevel, 0, -1, {"IE1", 0x10, 10}};

// The timers: Timer2 counts the clock or Timer1's matches, prescaled 512 .. 1; Timer0 has no
// polarity item and records "Low first".
const int kTimer2Prescalers[] = {512, 128, 32, 8, 4, 2, 1};
// The captures need EINT0..2; the interrupts are IE1 bits 1..3, vectors 7..9.
ThreeTimerVariant RcTimers(RcTimerOrder order) {
  // The order matters to the search alone: ComputeSettings passes the part's, while the grid,
  // edit, show and emit calls pass an empty one.
  return {.timer2CountsEc2 = false,
          .timer2Prescalers = kTimer2Prescalers,
          .order = order.order,
          .timer0PolarityLow = true,
          .captureExtInt = {0, 1, 2},
          .enable = {"IE1 |= 0x02;", "IE1 |= 0x04;", "IE1 |= 0x08;"},
          .vector = {7, 8, 9}};
}

using common::Line;
using common::Comment;
using common::Empty;

// Replaces NaN and both infinities, which a range cut may let through since NaN compares false
// with every limit.
double FiniteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }

// Values read from a file are made safe: option indexes outside their lists become the default,
// counts are cut to their register widths, non-finite reals take their defaults.
void MakeRcSettingsSafe(RcPartSettings& s) {
  // Any clock source but the HSIRC is the LSIRC, and the group shows it so.
  s.clockSource = s.clockSource != 0 ? 1 : 0;
  // The arguments after the value are the list's length and the default: six frequencies, falling
  // back to index 5, 16 MHz. The lengths are written out here, so a list that grows needs its
  // number raised too.
  s.ircFreqIndex = ClampIndex(s.ircFreqIndex, 6, 5);
  s.adc.trigger = ClampIndex(s.adc.trigger, 6, 0);
  s.adc.sampling = ClampIndex(s.adc.sampling, 4, 0);
  s.bit.bitPeriodMs = FiniteOr(s.bit.bitPeriodMs, 0.0);
  s.bod.MakeSafe(kBod);
  for (auto& e : s.extInt) e.detection = ClampIndex(e.detection, 3, 0);
  for (int n = 0; n < 3; ++n) {
    tmrStruct& t = s.timer[n];
    // Timer1 has one more input source and one more function than the other two: three and four
    // against two and three.
    t.inputSource = ClampIndex(t.inputSource, n == 1 ? 3 : 2, 0);
    t.function = ClampIndex(t.function, n == 1 ? 4 : 3, 0);
    // Timer1's PWM never counts EC1: the edits move it to the clock, and so does a file.
    if (n == 1 && t.function >= 2 && t.inputSource == 1) t.inputSource = 0;
    // Timer0 is 8 bits wide, the others 16. The mask drops the high bits instead of stopping at
    // the maximum, so 300 becomes 44 in Timer0.
    t.tdr &= n == 0 ? 0xFF : 0xFFFF;
    t.periodMs = FiniteOr(t.periodMs, 1.0);
    // The finite check has to come first, so that a NaN duty becomes 50 % before the cut to
    // 0..100.
    t.pwmDutyPercent = ClampReal(FiniteOr(t.pwmDutyPercent, 50.0), 0.0, 100.0);
    for (double& m : t.matchMs) m = FiniteOr(m, 0.0);
  }
  MakeWindowWdtSafe(s.wdt);
  s.pciEnable &= 0xFF;
}

}  // namespace

// ---- The device shape ------------------------------------------------------------------------

double RcPartDevice::GetSystemClock() {
  // The LSIRC runs at a fixed 128 kHz and ignores the frequency index. The range check below is
  // needed because ComputeSettings may ask for the clock before the settings are made safe; a bad
  // index then counts as 500 kHz.
  if (rc.clockSource != 0) return 128000.0;
  return (rc.ircFreqIndex >= 0 && rc.ircFreqIndex <= 5) ? kIntFreqHz[rc.ircFreqIndex] : 500000.0;
}

void RcPartDevice::InitVectorTable() {
  const auto& serial = part_.serialVectors;
  // Position is the vector number: Ext0..2 are 0..2, the pin change 3, the part's serial names
  // 4..6, the timers 7..9, LVI 10, ADC 11, WDT 12 and BIT 13.
  common::SetVectorsByName(*this, {"Ext0", "Ext1", "Ext2", "PCI|Pin change interrupt", serial[0], serial[1], serial[2],
                                   "Timer0", "Timer1", "Timer2", "LVI", "ADC", "WDT", "BIT"});
}

bool RcPartDevice::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // A file without a CLK record is no error: the current clock settings stay.
  if (auto rest = in->FindFirst("CLK")) ScanRecord(*rest, "%d %d", {rc.clockSource, rc.ircFreqIndex});
  return true;
}

bool RcPartDevice::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d\n", rc.clockSource, rc.ircFreqIndex);
  return true;
}

bool RcPartDevice::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, rc.clockSource & 1, kClockSource, "Clock source", "One of: HSIRC or LSIRC");
  // An index outside the list shows as 500K, matching the fallback in GetSystemClock.
  AddComboProperty(g, ClampIndex(rc.ircFreqIndex, 6, 0), kIntFreq, "Int. Freq. (MHz)", "One of: 500KHz ~ 16.0MHz");
  return true;
}

void RcPartDevice::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  const int bit = GetPortBit(pin);
  // The port sits above the low four bits and the pin's bit within them, so P13 is 0x13. Pins
  // without a port bit and those outside P10..P17 get no item.
  if (bit < 0 || (bit >> 4) != 1 || (bit & 0x0F) > 7) return;
  AddEnableProperty("Pin change INT.", pinGroup, (rc.pciEnable >> (bit & 7)) & 1);
}

bool RcPartDevice::ReadRecords(const CDataReader* in) {
  rc.adc.Read(in, kAdcForm);
  rc.bit.Read(in);
  rc.bod.Read(in, kBod);
  ReadExtIntRecords(rc.extInt, in);
  ReadOwnRecords(in, RcSlot::AfterExtInt);
  ReadThreeTimers(rc.timer, in);
  ReadOwnRecords(in, RcSlot::AfterTimers);
  rc.wdt.Read(in);
  if (!in) return false;
  if (auto rest = in->FindFirst("PCI")) ScanRecord(*rest, "%d", {rc.pciEnable});
  // The part's last records alone decide whether the load succeeds; results of the earlier reads
  // are dropped.
  return ReadOwnRecords(in, RcSlot::Last);
}

bool RcPartDevice::WriteRecords(CDataWriter* out) {
  rc.adc.Write(out, kAdcForm);
  rc.bit.Write(out);
  rc.bod.Write(out);
  WriteExtIntRecords(rc.extInt, out);
  WriteOwnRecords(out, RcSlot::AfterExtInt);
  WriteThreeTimers(rc.timer, out);
  WriteOwnRecords(out, RcSlot::AfterTimers);
  rc.wdt.Write(out);
  if (!out) return false;
  // Written after the watchdog and before the part's last records; moving it changes the layout of
  // saved files.
  out->Printf("PCI %d\n", rc.pciEnable);
  return WriteOwnRecords(out, RcSlot::Last);
}

void RcPartDevice::MakeSettingsSafe() {
  // The shared settings are made safe first, so the part's own checks can rely on them.
  MakeRcSettingsSafe(rc);
  MakeOwnSettingsSafe();
}

bool RcPartDevice::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  rc.adc.Build(*this, grid, kAdcForm);
  rc.bit.Build(*this, grid);
  rc.bod.Build(*this, grid, kBod);
  static const int kExtIntOrder[] = {0, 1, 2};
  BuildExtIntGroup(*this, grid, rc.extInt, kExtIntOrder, "One of: level or edge");
  BuildOwnGroups(grid, RcSlot::AfterExtInt);
  // Timer0 has no polarity item, so building its group sets its polarity to "Low first".
  BuildThreeTimerGroup(*this, grid, rc.timer, RcTimers({}));
  BuildOwnGroups(grid, RcSlot::AfterTimers);
  rc.wdt.Build(*this, grid, kWdtOverflows);
  return true;
}

void RcPartDevice::StoreEdit(const std::string& group, CGridProperty* prop) {
  // Taken once for the clock items; the blocks below receive the property itself and read it their
  // own way.
  const int index = GetComboIndex(prop);
  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Clock source")) rc.clockSource = index;
    else if (IsNamed(prop, "Int. Freq. (MHz)")) rc.ircFreqIndex = index;
  }
  // A pin's group is named "#" and its number. StoreIoPortProperty gets the edit first, and the
  // pin change item is looked at when that declines it.
  if (!group.empty() && group[0] == '#' && !StoreIoPortProperty(prop) && IsNamed(prop, "Pin change INT.")) {
    int pin = 0;
    // Reads at most three characters after the "#". If no number is found, pin stays 0 and fails
    // the range check below.
    ScanRecord(std::string_view(group).substr(1, 3), "%d", {pin});
    const int bit = GetPortBit(pin);
    if (pin >= 1 && pin <= pinCount && bit >= 0) {
      // One bit per port 1 pin: enabling P13 sets 0x08, turning 0x01 into 0x09. The port isn't
      // tested here, as AddPinExtraItems offers the item on port 1 alone.
      const int b = 1 << (bit & 7);
      rc.pciEnable = IsSecondChoice(prop) ? (rc.pciEnable | b) : (rc.pciEnable & ~b);
    }
  }
  if (EqualsNoCase(group, "A/D convertor")) rc.adc.Store(prop, kAdcForm);
  if (EqualsNoCase(group, "Basic interval timer")) rc.bit.Store(prop);
  if (EqualsNoCase(group, "BOD control")) rc.bod.Store(prop);
  StoreExtIntEdit(rc.extInt, group, prop);
  StoreThreeTimerEdit(*this, rc.timer, group, prop, RcTimers({}));
  if (EqualsNoCase(group, "Watch-dog timer")) rc.wdt.Store(prop);
  StoreOwnEdit(group, prop);
}

// Safe values, the BIT search, Timer0, Timer1, then Timer2 (which may count Timer1's matches) and
// the watchdog window, then the part's own searches.
void RcPartDevice::ComputeSettings() {
  // Decides which clock the searches see after a bad frequency index. With the flag, index 9 first
  // becomes 5 and fx is 16 MHz; without it fx is taken from the raw index, 500 kHz for this pass.
  if (part_.clockAfterSafeValues) MakeSettingsSafe();
  const double fx = GetSystemClock();
  MakeRcSettingsSafe(rc);
  rc.bit.BestFit(fx);
  FitThreeTimers(rc.timer, fx, RcTimers(part_.timerOrder));
  // Has to follow MakeRcSettingsSafe, which has by then put the watchdog's choices inside their
  // lists.
  OpenWindowUnlessWdtRcRuns(rc.wdt);
  FitOwn(fx);
}

void RcPartDevice::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  // Item 1 is the frequency, by its place in BuildClockProperties; it is hidden for the LSIRC,
  // which has no choice of frequency.
  if (EqualsNoCase(name, "System clock")) ShowItem(g, 1, rc.clockSource == 0);
  else if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
  else if (StartsWithNoCase(name, "Basic")) rc.bit.Show(g);
  else if (StartsWithNoCase(name, "Timer")) ShowThreeTimerGroup(g, rc.timer, RcTimers({}));
  else if (EqualsNoCase(name, "Watch-dog timer")) ShowOption(SubItem(g, 3), rc.wdt.window);
  else ShowOwnGroup(g);
}

bool RcPartDevice::GenerateCode() {
  EmitPortInit();
  const FuncHeader clock("void clock_init()");
  OpenInitFunction(clock, "initialize operation clock");
  if (rc.clockSource == 0) common::EmitHircDividerSteps(clock, rc.ircFreqIndex);
  else common::EmitLsircSteps(clock, 1);
  rc.adc.Emit(*this, kAdcForm);
  // Overrides the block's default of IE3 and vector 22: here the BIT interrupt is bit 1 of IE2,
  // vector 13.
  rc.bit.Emit(*this, {"IE2", 0x02, 13});
  rc.bod.Emit(*this, kBod);
  EmitExIntInit();
  EmitOwn(RcSlot::AfterExtInt);
  EmitThreeTimers(*this, rc.timer, rc.extInt, RcTimers({}));
  EmitOwn(RcSlot::AfterTimers);
  rc.wdt.Emit(*this, {"IE2", 0x01, 12}, common::kTavel13WdtClearRun, common::kTavel13WdtAccessKey);
  return true;
}

// The pin comments, three ports' direction, pull-up, open drain, debounce and initial value, the
// function select registers and the pin change interrupt.
void RcPartDevice::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this);
  // Indexed by port number. The shift for P0DB moves P02 to bit 0, so a port 0 debounce mask of
  // 0x84 (P07 and P02) is written as 0x21.
  const PortMasks masks[3] = {PortMasksOf(*this, 0), PortMasksOf(*this, 1), PortMasksOf(*this, 2)};
  // P0DB holds P07..P02, P1DB all of port 1.
  const common::PortDebounceLine debounce[] = {
      {0, part_.port0DebounceComment, "P0DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return (m[0].debounce >> 2) & 0xFF; }},
      {1, part_.port1DebounceComment, "P1DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return m[1].debounce & 0xFF; }}};
  common::EmitPortMaskLines(h, masks, debounce);
  common::EmitPortFunctionSelects(*this, "void port_init()", part_.portSelects);
  // With no pin enabled, neither the PCI1 and IE lines nor the interrupt routine are written.
  if (rc.pciEnable == 0) return;
  Empty(h);
  Comment(h, "Set pin change interrupt");
  Line(h, Fmt("PCI1 = 0x%02X;", rc.pciEnable & 0xFF), "enable PCI port");
  Line(h, "IE |= 0x08;", "enable PCI interrupt");
  EmitInterruptRoutine(3);
}

void RcPartDevice::EmitExIntInit() {
  // No function is written unless at least one input is in use.
  if (!rc.extInt[0].use && !rc.extInt[1].use && !rc.extInt[2].use) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0, polarity = 0;
  for (int n = 0; n < 3; ++n) {
    const extIntStruct& e = rc.extInt[n];
    if (!e.use) continue;
    // An input used without its interrupt still gets its edge setting below, but no IE bit and no
    // routine.
    if (e.interrupt) enable |= 1 << n;
    const std::string name = Fmt("EINT%d", n);
    // A missing pin selection gives a warning; the register lines are still written.
    if (FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    // Two bits per input hold the detection plus one, leaving 0 for an unused input. EINT0 on
    // rising (1) and EINT2 on both edges (3 << 4) give 0x31.
    polarity |= (ClampIndex(e.detection, 3, 0) + 1) << (2 * n);
  }
  Line(h, Fmt("EIPOL = 0x%02X;", polarity & 0xFF), "edge : external INT.2~0");
  if (enable == 0) return;
  Line(h, Fmt("IE |= 0x%02X;", enable), "Enable Ext.INT");
  // Input n uses vector n as well as IE bit n, so the same number picks its routine.
  for (int n = 0; n < 3; ++n)
    if (enable & (1 << n)) EmitInterruptRoutine(n);
}

}  // namespace jorval
