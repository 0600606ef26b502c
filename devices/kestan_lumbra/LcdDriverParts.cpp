/*
 * Carries the settings of the LCD-driver parts, held in one LcdBody, from saved record to property
 * grid to generated C initialisation code. LcdPartTraits::buzzerAndUart picks between two kinds of
 * part: buzzer, UART and a full Timer0, or LCD back lights and a Timer0 that is a timer only.
 * Reading clamps stored values, StoreItem takes edits, and Compute derives register values and
 * replaces requested periods and rates with the fitted ones. Show and Generate use those results,
 * so Compute has to follow a load or an edit. Show addresses grid items by position, which ties it
 * to the order in which they were built.
 */
#include "devices/kestan_lumbra/LcdDriverParts.h"

#include <cmath>

#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/blocks/timer/CarrierTimer1.h"
#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/kit/Searches.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/timer/TimerChannelItems.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "devices/blocks/vectors/VectorSlots.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace lcddrv {

namespace {

// A text's position in these lists is the number that is stored, saved and in many cases shifted
// into a register. Reordering a list therefore changes the meaning of saved projects as well as
// the generated code.
const char* const kClockSource[] = {"Internal RC", "Xin", "SXin", ""};
const char* const kIntRcFreq[] = {"4KHz", "8KHz", "16KHz", "32KHz", "0.5MHz", "1MHz", "2MHz", "4MHz", "8MHz", ""};
const double kIntRcHz[] = {4000, 8000, 16000, 32000, 500000, 1000000, 2000000, 4000000, 8000000};
// Same order as kIntRcHz, but in the unit used for the generated comment: kHz for indexes 0 to 3,
// MHz from 4 on. Index 4 is 500000 Hz and reads 0.5.
const double kIntRcShown[] = {4, 8, 16, 32, 0.5, 1, 2, 4, 8};
const char* const kLvMode[] = {"Keep LVREN bit", "Enable LVREN bit", ""};
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH", ""};
const char* const kFunction3[] = {"Timer", "Capture", "PWM", ""};
const char* const kFunction2[] = {"Timer", "PWM", ""};
const char* const kInputExt[] = {"Clock", "External", ""};
const char* const kInputMatch[] = {"Clock", "Timer1 match", ""};
const char* const kPolarity[] = {"Low first", "High first", ""};
// The order has to match the cases of IntervalClock and the two low bits of the interval timer's
// control value.
const char* const kIntervalClock[] = {"LF_IRC(32KHz)", "SXin", "HF_IRC(8MHz)", "Xin", ""};
const char* const kLcdBias[] = {"Internal R", "External R", "Capacitor", ""};
const char* const kBiasResistor[] = {"60K", "30K", "120K", ""};
// The first fraction of each text is the duty whose divisor stands at the same place of kDuty in
// LcdFrameFrequency.
const char* const kDutyBias[] = {"1/8, 1/4", "1/6, 1/4", "1/5, 1/3", "1/4, 1/3", "1/3, 1/3", "1/3, 1/2", "1/2, 1/2", ""};
const char* const kLcdFreq[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32", ""};
const char* const kBackLight[] = {"IOL=10mA@3V", "IOL=20mA@3V", "IOL=30mA@3V", ""};
const char* const kTimerOnly[] = {"Timer", ""};

// Timer2, Timer3 and the interval timer: prescalers by clock-select code.
const int kWidePrescalers[] = {2048, 512, 64, 8, 4, 2, 1};

// Stand-ins for a period of 0 or below: the typed one and the one the refresh puts in first,
// as the single-precision constants stored projects carry.
const double kTypedPeriodFloor = static_cast<double>(1e-8f);
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);
const double kLowestCrystal = static_cast<double>(0.4f) * 1000000;

// A typed crystal (MHz) in Hz, held as the file gives it back. MHz times 10^6 can land an ulp
// off the value its six-decimal text reads as (0.477316074 is 477316.07399999996 in memory,
// 477316.07400000002 read back), and every period, frequency and baud rate is computed from it,
// so a shown sixth decimal could move on reopening. The lowest crystal's text reads back just
// below it, and the reader raises that to the bound again; so does this.
double TypedCrystal(double mhz) {
  // Clamps in MHz first and in Hz after the rounding. A typed 0.4 is raised to the bound, about
  // 400000.0059605 Hz, its six-decimal text is 400000.005960, and the second clamp lifts that back
  // to the bound.
  const double hz = ClampReal(mhz, static_cast<double>(0.4f), 12.0) * 1000000;
  return ClampReal(AsSaved(hz), kLowestCrystal, 12000000.0);
}

using common::Line;
using common::Comment;
using common::Empty;

// A NaN compares false with any number, so a plain range test can let it through. The readers
// below ask this about the real numbers they keep.
bool Finite(double v) { return std::isfinite(v); }

// Typing is switched off, which leaves stepping within lo..hi as the way to change the value. A
// failed add hands null back to the caller.
CGridProperty* AddNumberItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}

}  // namespace

// ---- Clock ----------------------------------------------------------------------------------

void ClockBlock::Read(const CDataReader* in) {
  // Without a CLK record the current settings stay as they are.
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d %d %lf", {clockSource, intRcFreqIndex, extClockFreq});
    // Outside its three sources "void clock_init()" would lose its body while main calls it;
    // outside the nine frequencies the tables would be read past their end; a crystal of 0
    // would divide by zero in every search.
    clockSource = ClampIndex(clockSource, 3, 0);
    // The fallback 5 is 1 MHz, the one frequency for which Emit writes no register line.
    intRcFreqIndex = ClampIndex(intRcFreqIndex, 9, 5);
    // A finite crystal moves to the nearest bound, so 0 becomes about 0.4 MHz and 20 MHz becomes
    // 12 MHz. Infinity and NaN give 8 MHz instead.
    extClockFreq = Finite(extClockFreq) ? ClampReal(extClockFreq, kLowestCrystal, 12000000.0) : 8000000.0;
  }
}

// The crystal is saved in Hz with six decimals although the grid shows MHz, which is why
// TypedCrystal rounds an edit the way the file will.
void ClockBlock::Write(CDataWriter* out) const {
  out->Printf("CLK %d %d %lf\n", clockSource, intRcFreqIndex, extClockFreq);
}

// Compute bases its fits on this value, except the interval timer's, which has a clock choice of
// its own. A source or index out of range counts as 1 MHz, so those cases cannot bring a zero into
// the divisions.
double ClockBlock::SystemClock() const {
  switch (clockSource) {
    case 0: return intRcFreqIndex >= 0 && intRcFreqIndex <= 8 ? kIntRcHz[intRcFreqIndex] : 1000000.0;
    case 1: return extClockFreq;
    case 2: return 32768.0;
    default: return 1000000.0;
  }
}

// Show reaches the two frequency items as places 1 and 2, so a new item belongs at the end or Show
// has to change with it.
void ClockBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  if (!g) return;
  dev.AddComboProperty(g, ClampIndex(clockSource, 3, 0), kClockSource, "Clock source",
                       "One of: Internal RC, Xin, SXin");
  dev.AddComboProperty(g, ClampIndex(intRcFreqIndex, 9, 0), kIntRcFreq, "Int. RC Freq.", "One of: Low ~ High Freq. RC");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extClockFreq / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
}

// A frequency whose text does not read as a number leaves the old crystal in place. One that does
// goes through TypedCrystal, so the stored value can differ slightly from the typed one.
void ClockBlock::Store(const CGridProperty* prop) {
  double v = 0;
  if (IsNamed(prop, "Clock source")) clockSource = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Int. RC Freq.")) intRcFreqIndex = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Ext. Freq. (MHz)") && ReadItemDouble(prop, v))
    extClockFreq = TypedCrystal(v);
}

void ClockBlock::Show(CGridProperty* g) const {
  if (!g) return;
  // Only the frequency that belongs to the chosen source is shown, and SXin hides both. A source
  // outside the three leaves the visibility untouched.
  if (clockSource >= 0 && clockSource <= 2) {
    ShowItem(g, 1, clockSource == 0);
    ShowItem(g, 2, clockSource == 1);
  }
  // Written back because TypedCrystal may have clamped or rounded what was typed.
  SetItemText(g, 2, Fmt("%.6lf", extClockFreq / 1000000));
}

namespace {
// Enables `name` beside the 1 MHz internal RC (OSCCR = `osccr`), waits 16 ms on the BIT, writes
// `divider` when there is one, switches SCCR to `sccr` and stops the internal RC.
void SwitchClock(FuncHeader h, int osccr, const char* name, int sccr, const std::string& divider) {
  // The new oscillator is started while the 1 MHz one keeps running, because the part still
  // executes from the latter until SCCR is written.
  Line(h, Fmt("OSCCR = 0x%02X;", osccr), Fmt("Enable int. 1MHz and %s", name));
  Line(h, "BITCR = 0x09;", "Set waiting time : 16ms@1MHz");
  // The generated loop waits for bit 7 of BITCR. Without it SCCR could switch to an oscillator
  // that has not settled yet.
  Line(h, "while((BITCR & 0x80) == 0);", Fmt("%s stabilizing time", name));
  if (!divider.empty()) Line(h, divider, "Set divider");
  Line(h, Fmt("SCCR = 0x%02X;", sccr), Fmt("Change to %s", name));
  // Has to stay last: stopping the internal oscillator before the SCCR write would take away the
  // running clock.
  Line(h, "OSCCR |= 0x04;", "Disable Int. OSC");
}
}  // namespace

void ClockBlock::Emit(CDev_Parent& dev, bool crystalFilter) const {
  const FuncHeader h("void clock_init()");
  // The function is declared and called for each source, even when its body turns out to be a
  // comment only.
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  switch (clockSource) {
    case 0: {
      dev.ForbidPinFunction("Xin");
      dev.ForbidPinFunction("Xout");
      const int index = ClampIndex(intRcFreqIndex, 9, 5);
      const double f = kIntRcShown[index];
      // Indexes 0 to 3 come from the separate low-frequency oscillator, which needs the full
      // switch-over, with the index itself as its divider code. The higher ones are settings of
      // the oscillator that already runs, so one OSCCR write is enough.
      if (index <= 3) {
        Comment(h, Fmt("internal RC clock (%.1lfKHz)", f));
        SwitchClock(h, 0x88, "Low freq. IRC", 0x03, Fmt("LIFSR = 0x%02X;", index));
      } else {
        Comment(h, Fmt("internal RC clock (%.1lfMHz)", f));
        // The line for the other indexes puts index minus 4 into the field that starts at bit 3:
        // 0.5 MHz (4) gives 0x00, 2 MHz (6) gives 0x10 and 8 MHz (8) gives 0x20.
        if (index == 5) Comment(h, "Nothing to do for the default clock");
        else Line(h, Fmt("OSCCR = 0x%02X;", index * 8 - 32), "Set Int. OSC");
      }
      break;
    }
    case 1: {
      Comment(h, Fmt("external clock (%lfMHz)", extClockFreq / 1000000));
      dev.RequirePinFunction("Xin", "OSC");
      dev.RequirePinFunction("Xout", "OSC");
      if (crystalFilter) {
        const double mhz = extClockFreq / 1000000;
        // A slower crystal gets a higher filter code: 4 MHz falls in band 4 and gives 0xAC, 8 MHz
        // in band 2 gives 0xAA, and 12 MHz in band 0 gives 0xA8.
        const int band = mhz <= 4.5 ? 4 : mhz <= 6.5 ? 3 : mhz <= 8.5 ? 2 : mhz <= 10.5 ? 1 : 0;
        Line(h, Fmt("XTFLSR = 0x%02X;", 0xA8 | band), "Set XTAL filter");
      }
      // The empty divider makes SwitchClock leave out its divider line, since the crystal is used
      // undivided.
      SwitchClock(h, 0x0A, "Xin", 0x01, "");
      break;
    }
    case 2:
      Comment(h, "external SXin");
      dev.RequirePinFunction("SXin", "OSC");
      dev.RequirePinFunction("SXout", "OSC");
      SwitchClock(h, 0x09, "SXin", 0x02, "");
      break;
    default:
      break;
  }
}

// ---- Basic interval timer ---------------------------------------------------------------------

void BitBlock::Read(const CDataReader* in) {
  if (auto rest = in->FindFirst("BIT")) {
    ScanRecord(*rest, "%d %d %lf", {bitUse, bitInterrupt, bitPeriodMs});
    // A period that is not finite becomes 0 before Compute hands it to the search, where a NaN
    // would spread into the results.
    if (!Finite(bitPeriodMs)) bitPeriodMs = 0.0;
  }
}

// ---- Brown-out detector -----------------------------------------------------------------------

void BodBlock::Read(const CDataReader* in, const BodLevels& levels) {
  if (auto rest = in->FindFirst("Bod")) {
    ScanRecord(*rest, "%d %d %d %d", {lvrenEnable, lviInterrupt, lvrLevel, lviLevel});
    // The fallbacks, 1 for the reset and 0 for the indicator, are the levels for which Emit writes
    // nothing as long as LVREN is kept. The limits are the lengths of the part's own lists.
    lvrLevel = ClampIndex(lvrLevel, static_cast<int>(levels.resetOptions.size()), 1);
    lviLevel = ClampIndex(lviLevel, static_cast<int>(levels.indicatorOptions.size()), 0);
  }
}

void BodBlock::Write(CDataWriter* out) const {
  out->Printf("Bod %d %d %d %d\n", lvrenEnable, lviInterrupt, lvrLevel, lviLevel);
}

void BodBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const BodLevels& levels) const {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  if (!g) return;
  dev.AddComboProperty(g, lvrenEnable ? 1 : 0, kLvMode, "L.V. mode", "LVREN bit value when power down mode is released");
  dev.AddEnableProperty("Interrupt", g, lviInterrupt);
  dev.AddComboProperty(g, ClampIndex(lvrLevel, static_cast<int>(levels.resetOptions.size()), 0), levels.resetOptions,
                       "L.V. reset", "Select Low voltage reset level");
  dev.AddComboProperty(g, ClampIndex(lviLevel, static_cast<int>(levels.indicatorOptions.size()), 0),
                       levels.indicatorOptions, "L.V. indicator", "Select Low voltage detection level");
}

void BodBlock::Store(const CGridProperty* prop) {
  if (IsNamed(prop, "L.V. mode")) lvrenEnable = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) lviInterrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "L.V. reset")) lvrLevel = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "L.V. indicator")) lviLevel = CDev_Parent::GetComboIndex(prop);
}

void BodBlock::Emit(CDev_Parent& dev, const BodLevels& levels) const {
  // With LVREN kept, reset level 1 and no indicator, the whole function is left out, and the
  // interrupt enable with it.
  if (!lvrenEnable && lvrLevel == 1 && lviLevel == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  // Choice 0 (not used) sets bit 0. A level n gives 2n - 1, from which a mask of 0x1E removes bit
  // 0, leaving n - 1 in the bits above it. So 2.50V, choice 6, gives 11 & 0x1E = 0x0A, or 0x8A
  // with LVREN.
  const int lvrcr = (lvrenEnable ? 0x80 : 0) | (lvrLevel == 0 ? 0x01 : ((2 * lvrLevel - 1) & levels.lvrMask));
  Line(h, Fmt("LVRCR = 0x%02X;", lvrcr), "Set LVR level");
  // The generated line is itself commented out: it offers the low-current setting to the reader of
  // the code without switching it on.
  if (levels.lowCurrentLine) Line(h, "//LVRCR = 0x20;", "Enable Low current LVR (LCLVREN)");
  // Bit 4 turns the indicator on and the low bits hold the level less one. Choice 1 gives 0x10 and
  // choice 13 gives 0x1C, while choice 0 leaves the register at 0.
  const int lvicr = lviLevel < 1 ? 0 : (0x10 | ((lviLevel - 1) & levels.lviMask));
  Line(h, Fmt("LVICR = 0x%02X;", lvicr), "Set LVI level");
  if (lviInterrupt) EmitIrqEnable(dev, h, {"IE3", 0x02, 19}, "Enable LVI interrupt");
}

// ---- External interrupts ------------------------------------------------------------------

void ExtIntBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Ext. interrupt");
  if (!g) return;
  for (int n = 0; n < kExtInts; ++n) {
    const std::string name = Fmt("EINT%d", n);
    // Pin numbers start at 1, so a result below that means that this part has no such pin and the
    // interrupt gets no subgroup.
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* sub = AddCollapsedSubGroup(g, name);
    dev.AddUseProperty(sub, extInt[n].use);
    dev.AddEnableProperty("Interrupt", sub, extInt[n].interrupt);
    dev.AddComboProperty(sub, ClampIndex(extInt[n].detection, 3, 0), kDetection, "Detection",
                         "One of: rising, falling, both edge");
  }
}

void ExtIntBlock::Store(const CGridProperty* prop) {
  const std::string& group = prop->GetParent()->GetName();
  if (!StartsWithNoCase(group, "EINT") || group.size() < 5 || group[4] < '0' || group[4] > '9') return;
  // 99 lies outside the table, so if the scan stores nothing the range test below rejects the
  // edit. Scanning a whole number rather than one digit is what lets "EINT12" reach entry 12.
  int n = 99;
  ScanRecord(std::string_view(group).substr(4), "%d", {n});
  if (n < 0 || n >= kExtInts) return;
  ExtIntSetting& e = extInt[n];
  // A true result means the item was the use or interrupt choice and has been stored, so only the
  // detection is left to check.
  if (StoreUseOrInterrupt(prop, e.use, e.interrupt)) return;
  if (IsNamed(prop, "Detection")) e.detection = ClampIndex(CDev_Parent::GetComboIndex(prop), 3, 0);
}

void ExtIntBlock::Emit(CDev_Parent& dev, std::span<const int> single) const {
  bool any = false;
  for (int n = 0; n < kExtInts; ++n) any = any || extInt[n].use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  // A missing pin selection only gives a warning; the code for the interrupt is generated all the
  // same.
  auto requirePin = [&](int n) {
    const std::string name = Fmt("EINT%d", n);
    if (dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  };
  int polarity = 0;
  bool group = false;
  for (int n = 0; n < 8; ++n) {
    const ExtIntSetting& e = extInt[n];
    if (!e.use) continue;
    requirePin(n);
    // Each interrupt has two bits: 0 unused, 1 rising, 2 falling, 3 both. EINT1 falling and EINT4
    // on both edges give 0x08 | 0x300 = 0x308, which goes out as EIPOL1L = 0x08 and EIPOL1H =
    // 0x03.
    polarity |= (ClampIndex(e.detection, 3, 0) + 1) << (2 * n);
    // The eight interrupts share one enable bit and one vector, so a single used entry with its
    // interrupt on is enough.
    group = group || e.interrupt;
  }
  Line(h, Fmt("EIPOL1L = 0x%02X;", polarity & 0xFF), "set polarity : Ext.INT.3~0");
  Line(h, Fmt("EIPOL1H = 0x%02X;", (polarity >> 8) & 0xFF), "set polarity : Ext.INT.7~4");

  // Interrupts 10, 12 and 13 keep their polarity places in EIPOL0 whichever of them a part has.
  int polarity0 = 0;
  bool enabled[3] = {};
  std::string names;
  for (int n : single) {
    const int pos = n == 10 ? 0 : n == 12 ? 1 : 2;
    // Each number is put in front, so the comment lists them from high to low, "13,12,10", as the
    // lines for the other registers do. This happens before the use test, so unused ones are named
    // too.
    names = std::to_string(n) + (names.empty() ? "" : ",") + names;
    const ExtIntSetting& e = extInt[n];
    if (!e.use) continue;
    requirePin(n);
    // The place, not the interrupt number, sets the shift: EINT12 has place 1, and both edges give
    // 3 << 2 = 0x0C.
    polarity0 |= (ClampIndex(e.detection, 3, 0) + 1) << (2 * pos);
    enabled[pos] = e.interrupt;
  }
  Line(h, Fmt("EIPOL0 = 0x%02X;", polarity0 & 0xFF), "set polarity : Ext.INT." + names);

  // Separates the enable lines from the polarity lines, and is left out when no enable follows.
  if (group || enabled[0] || enabled[1] || enabled[2]) Empty(h);
  static const int kNumbers[3] = {10, 12, 13};
  for (int pos = 0; pos < 3; ++pos) {
    if (!enabled[pos]) continue;
    // Places 0, 1 and 2 give the enable bits 0x02, 0x04 and 0x08, and the vectors 1, 2 and 3 that
    // InitVectors assigns to interrupts 10, 12 and 13.
    Line(h, Fmt("IE |= 0x%02X;", 0x02 << pos), Fmt("Enable Ext.INT.%d", kNumbers[pos]));
    dev.EmitInterruptRoutine(pos + 1);
  }
  if (group) EmitIrqEnable(dev, h, {"IE", 0x20, 5}, "Enable Ext.INT.0~7");
}

// ---- Timers -------------------------------------------------------------------------------

TimerBlock::TimerBlock() {
  // Timer0 and Timer1 are 8 bits wide and the two above them 16, the same split that the data
  // register masks below use.
  for (int n = 0; n < kTimers; ++n) timers[n].sixteenBit = n >= 2;
}

namespace {
// Timer1 is a timer or a PWM only; any other stored function counts as a timer.
void MadeSafe(int n, TimerSetting& t) {
  // The stored codes are 0 timer, 1 capture and 2 PWM. Capture is refused for channel 1 only.
  if (t.function < 0 || t.function > 2 || (n == 1 && t.function == 1)) t.function = 0;
  if (!Finite(t.periodMs)) t.periodMs = 1.0;
  // Cuts the value to the channel's register width: a stored 0x1234 becomes 0x34 on Timer0 or
  // Timer1 and stays whole on Timer2 and Timer3.
  t.tdr &= n < 2 ? 0xFF : 0xFFFF;
  t.dutyPercent = Finite(t.dutyPercent) ? ClampReal(t.dutyPercent, 0.0, 100.0) : 50.0;
}
}  // namespace

void TimerBlock::Read(const CDataReader* in) { common::ReadTimerChannels(in, timers, false, MadeSafe); }

void TimerBlock::Write(CDataWriter* out) const { common::WriteTimerChannels(out, timers, false); }

std::string TimerPeriodText(const TimerSetting& t) { return Fmt("%.6lf", t.periodMs); }
std::string TimerFrequencyText(const TimerSetting& t) {
  // A period in ms turns into Hz, so 2 ms reads 500. A period of 0 shows 1.0 instead of dividing
  // by zero.
  return Fmt("%.6lf", t.periodMs == 0 ? 1.0 : 1000 / t.periodMs);
}

void TimerBlock::BuildTimer1(CDev_Parent& dev, CGridProperty* g) const {
  const TimerSetting& t = timers[1];
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  // PWM is stored as 2 but stands at place 1 of this two-entry list, so the place cannot be stored
  // directly. Store therefore asks for the function to be taken by its text.
  dev.AddComboProperty(g, t.function != 0 ? 1 : 0, kFunction2, "Function", "One of: Timer, PWM");
  AddTextProperty(g, "Period (ms)", TimerPeriodText(t), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", TimerFrequencyText(t), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%02X", t.tdr & 0xFF), "Specifies the TDR (CDR) register value");
  dev.AddComboProperty(g, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
  dev.AddOneShotProperty(g, 1);
}

void TimerBlock::BuildTimer2(CDev_Parent& dev, CGridProperty* g) const {
  common::BuildWideChannelItems(dev, g, 2, timers[2], kInputExt, "One of: clock or external input");
}

void TimerBlock::BuildTimer3(CDev_Parent& dev, CGridProperty* g) const {
  common::BuildWideChannelItems(dev, g, 3, timers[3], kInputMatch, "One of: clock or Timer1 match");
}

void TimerBlock::Store(CDev_Parent& dev, int n, const CGridProperty* prop) {
  // Passes the register width, the function by text, the floor for a typed period and the cap that
  // goes with it, so a typed period stays within about 1e-8 to 1e11 ms. Normalise later applies
  // its own, higher floor.
  kestan::StoreTimerChannelItem(dev, timers[n], n, prop, {n < 2 ? 0xFF : 0xFFFF, true, kTypedPeriodFloor, true});
}

// Has to run before the searches, which take the period and the input source as they find them.
// The period test is written as a negated "at least" so that a NaN is replaced too.
void TimerBlock::Normalise(int n) {
  TimerSetting& t = timers[n];
  // Below the stand-in a period would not survive the file's six decimals (a typed 0 stores
  // 1e-8, saved as 0); every search's lower bound lies far above it.
  if (!(t.periodMs >= kRefreshPeriodFloor)) t.periodMs = kRefreshPeriodFloor;
  // PWM runs from the clock only.
  if (t.function == 2 && n != 1) t.extInput = false;
}

void TimerBlock::BestFitTimer1(double fx) { common::FitTimer1Channel(timers[1], fx); }

void TimerBlock::BestFitTimer2(double fx) { common::FitWideChannel(timers[2], fx, kWidePrescalers, -1); }

// Timer3 can count Timer1's matches, so the channel passed in as the second argument must have
// been fitted before.
void TimerBlock::BestFitTimer3(double fx) {
  common::FitMatchCountChannel(timers[3], timers[1], fx, kWidePrescalers, -1);
}

// The flag tells whether the channel has a period worth showing. Timer2 loses it with the external
// input, whose rate is not known here.
void TimerBlock::ShowWide(int n, CGridProperty* g) const {
  const TimerSetting& t = timers[n];
  // Timer3 counting the matches of a Timer1 on the clock still has a period to show.
  common::ShowWideChannelItems(g, t, n == 2 ? !t.extInput : (!t.extInput || !timers[1].extInput));
}

void TimerBlock::EmitTimer1(CDev_Parent& dev) const {
  common::EmitCarrierTimer1(dev, timers[1], dev.pwmMode[1] != 0);
}

namespace {
// The interrupt entries of the three tables match the slots in InitVectors: 15 for Timer2 and 16
// for Timer3. The two Timer2 tables differ only in their comments, as one kind of part can also
// capture from the Vo2 line.
const common::SixteenBitTimerPart kTimer2Part{.captureInt = 12, .irq = {"IE2", 0x08, 15}, .enableComment = "enable counter 2"};
const common::SixteenBitTimerPart kTimer2Vo2Part{.captureInt = 12,
                                                 .irq = {"IE2", 0x08, 15},
                                                 .captureNote = "if input is Vo2, not EINT12",
                                                 .edgeComment = "select ext. rising edge",
                                                 .enableComment = "enable counter 2"};
const common::SixteenBitTimerPart kTimer3Part{.captureInt = 13,
                                              .irq = {"IE2", 0x10, 16},
                                              .captureNote = "if input is LowFreq_IRC, not EINT13"};
}  // namespace

void TimerBlock::EmitTimer2(CDev_Parent& dev, Timer2Capture capture, bool eint12Ready) const {
  const common::WideTimerLines lines = common::TimerLinesOf(2, timers[2], dev.pwmMode[2] != 0, eint12Ready);
  common::EmitSixteenBitTimer(dev, lines, capture == Timer2Capture::Vo2Line ? kTimer2Vo2Part : kTimer2Part);
}

void TimerBlock::EmitTimer3(CDev_Parent& dev) const {
  common::EmitSixteenBitTimer(dev, common::TimerLinesOf(3, timers[3], dev.pwmMode[3] != 0, false), kTimer3Part);
}

// ---- Interval timer -------------------------------------------------------------------------

double IntervalClock(int intervalClock, double extClockFreq) {
  // The mask keeps a stray code within the four sources. Only code 3 depends on the crystal, so
  // with the others the interval timer's rate stays the same when the system clock changes.
  switch (intervalClock & 3) {
    case 0: return 32000.0;
    case 1: return 32768.0;
    case 2: return 8000000.0;
    default: return extClockFreq;
  }
}

void IntervalTimerBlock::Read(const CDataReader* in) {
  // Each TINT record is scanned into the same fields, so with several of them the values of the
  // last one stand.
  in->ForEach("TINT", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %lf", {intervalUse, intervalInterrupt, intervalClock, intervalPeriodMs});
  });
  intervalClock &= 3;
  if (!Finite(intervalPeriodMs)) intervalPeriodMs = 1.0;
}

void IntervalTimerBlock::Write(CDataWriter* out) const {
  out->Printf("TINT %d %d %d %lf\n", intervalUse, intervalInterrupt, intervalClock, intervalPeriodMs);
}

void IntervalTimerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer_Interval");
  if (!g) return;
  dev.AddUseProperty(g, intervalUse);
  dev.AddEnableProperty("Interrupt", g, intervalInterrupt);
  dev.AddComboProperty(g, intervalClock & 3, kIntervalClock, "Clock source", "Select input clock");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", intervalPeriodMs), "Specifies the period");
}

void IntervalTimerBlock::Store(const CGridProperty* prop) {
  if (StoreUseOrInterrupt(prop, intervalUse, intervalInterrupt)) return;
  if (IsNamed(prop, "Clock source")) intervalClock = CDev_Parent::GetComboIndex(prop) & 3;
  else if (IsNamed(prop, "Period (ms)")) ReadItemDouble(prop, intervalPeriodMs);
}

void IntervalTimerBlock::BestFit(double extClockFreq) {
  // Takes the clock chosen for this timer, not the system clock. The count may run from 4 up to
  // 65536, the full range of a 16-bit counter.
  common::ClockFit r =
      common::FitClock(IntervalClock(intervalClock, extClockFreq), intervalPeriodMs, kWidePrescalers, false, 4, 65536);
  intervalPrescalerIndex = r.index;
  // The register takes one less than the number of counts, so 8000 counts are stored as 7999, and
  // the longest count of 65536 still fits as 0xFFFF.
  intervalPeriodCount = r.counts - 1;
  // The requested period gives way to the one reached, which is what the grid and the generated
  // comment then state.
  intervalPeriodMs = r.periodMs;
}

void IntervalTimerBlock::Show(CGridProperty* group) const {
  // Place 3 is the period, after use, interrupt and clock source in Build.
  SetItemText(group, 3, Fmt("%.6lf", intervalPeriodMs));
}

// The control value has the prescaler index in its top three bits and the clock code in the lowest
// two: index 6 (divide by 1) with the 8 MHz source (code 2) gives 6 * 32 + 2 = 0xC2.
void IntervalTimerBlock::Emit(CDev_Parent& dev) const {
  if (!intervalUse) return;
  const FuncHeader h("void Timer_Interval_init()");
  OpenInitFunction(h, "initialize interval Timer");
  Comment(h, Fmt("16bit interval timer, period = %lfmS", intervalPeriodMs));
  // The control value and the count's low byte both go to ITDRL: the first write selects the
  // clock, the second sets the count.
  Line(h, Fmt("ITDRL = 0x%02X;", ((intervalPrescalerIndex & 7) * 32) | (intervalClock & 3)), "set control SFR");
  // The high byte of the count goes to a register of its own. A count of 7999 is 0x1F3F and is
  // written as 0x1F here and 0x3F below.
  Line(h, Fmt("ITDRH = 0x%02X;", (intervalPeriodCount >> 8) & 0xFF), "period count High");
  Line(h, Fmt("ITDRL = 0x%02X;", intervalPeriodCount & 0xFF), "period count Low");
  if (intervalInterrupt) EmitIrqEnable(dev, h, {"IE2", 0x20, 17}, "Enable interval timer interrupt");
  // Comes last so that the counter starts with its clock and period already set.
  Line(h, "ITCRH = 0x81;", "enable/clear counter");
}

// ---- LCD frame frequency ------------------------------------------------------------------

double LcdFrameFrequency(double fx, int wtClockSource, int lcdClockDivider, int lcdDutyBias) {
  // Both tables run parallel to the grid's lists kLcdFreq and kDutyBias. With the 32768 Hz source,
  // choice 2 (64) and 1/8 duty, the frame frequency is 32768 / 64 / 8 = 64 Hz.
  static const int kDivider[] = {256, 128, 64, 32};
  static const int kDuty[] = {8, 6, 5, 4, 3, 3, 2};
  // Codes 0 and 1 are fixed low-frequency sources and the rest are fractions of the system clock.
  // A code outside 0..3 counts as fx / 64.
  const double w = wtClockSource == 0 ? 32768.0
                   : wtClockSource == 1 ? 32000.0
                   : wtClockSource == 2 ? fx / 256
                   : wtClockSource == 3 ? fx / 128
                                        : fx / 64;
  return w / kDivider[ClampIndex(lcdClockDivider, 4, 0)] / kDuty[ClampIndex(lcdDutyBias, 7, 0)];
}

// ---- The body ------------------------------------------------------------------------------

namespace {

// Timer0 of a back-light part: a timer only, whatever function a file holds.
void BuildTimerOnlyTimer0(CDev_Parent& dev, CGridProperty* g, const TimerSetting& t) {
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  // The combo is given 0 rather than t.function, because its only entry stands at place 0.
  dev.AddComboProperty(g, 0, kTimerOnly, "Function", "Fixed: Timer only");
  AddTextProperty(g, "Period (ms)", TimerPeriodText(t), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", TimerFrequencyText(t), "Specifies the timer or PWM frequency");
}

void FitTimerOnlyTimer0(TimerSetting& t, double fx) {
  // The upper limit of 256 counts is what the 8-bit T0DR can express.
  common::TakeClockFit(t, common::FitClock(fx, t.periodMs, common::kTimer0Prescalers, false, 4, 256));
}

void EmitTimerOnlyTimer0(CDev_Parent& dev, const TimerSetting& t) {
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  Comment(h, Fmt("8bit timer, period = %lfmS", t.periodMs));
  // The clock code sits above bit 0, which is always set here: code 3 gives 0x07. Bit 7, the
  // enable, stays clear until the last line.
  Line(h, Fmt("T0CR = 0x%02X;", ((t.clockSelect & 7) * 2) | 1), "timer setting");
  Line(h, Fmt("T0DR = 0x%02X;", t.count & 0xFF), "period count");
  if (t.interrupt) EmitIrqEnable(dev, h, {"IE2", 0x02, 13}, "Enable Timer0 match interrupt");
  Line(h, "T0CR |= 0x80;", "enable counter 0");
}

// Timer0 of the parts with buzzer and UART: timer, capture or 8-bit PWM, on the clock or the EC0
// input.
void BuildTimer0(CDev_Parent& dev, CGridProperty* g, const TimerSetting& t) {
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
  dev.AddComboProperty(g, t.extInput ? 1 : 0, kInputExt, "input source", "One of: clock or external input");
  AddTextProperty(g, "Period (ms)", TimerPeriodText(t), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", TimerFrequencyText(t), "Specifies the timer or PWM frequency");
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%02X", t.tdr & 0xFF), "Specifies the TDR (CDR) register value");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// Addresses the items by their place in BuildTimer0: 3 input source, 4 period, 5 frequency, 6 TDR,
// 7 duty. The two functions have to change together.
void ShowTimer0(CGridProperty* g, const TimerSetting& t) {
  if (t.function == 2) {
    // PWM runs from the clock only, so the list is set to "Clock" and locked. This agrees with
    // Normalise, which has already cleared extInput.
    if (CGridProperty* input = SubItem(g, 3)) {
      ShowOption(input, 0);
      input->Enable(false);
    }
    ShowItem(g, 4, true);
    ShowItem(g, 5, true);
    ShowItem(g, 6, false);
    ShowItem(g, 7, true);
  } else {
    // Undoes the lock that an earlier PWM choice left. On the clock the period and frequency are
    // shown, and with the external input the raw register value takes their place.
    EnableItem(g, 3, true);
    ShowItem(g, 4, !t.extInput);
    ShowItem(g, 5, !t.extInput);
    ShowItem(g, 6, t.extInput);
    ShowItem(g, 7, false);
  }
  SetItemText(g, 4, TimerPeriodText(t));
  SetItemText(g, 5, TimerFrequencyText(t));
  SetItemText(g, 6, Fmt("0x%02X", t.tdr & 0xFF));
  SetItemText(g, 7, Fmt("%.6lf", t.dutyPercent));
}

void EmitTimer0(CDev_Parent& dev, const TimerSetting& t, bool eint10Ready) {
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  // The external input is clock code 7, hence the 0x0E in the control value below, and it needs
  // the EC0 pin. On the clock, code 3 gives 0x07.
  if (t.extInput) dev.RequirePinFunction("EC0", "Timer0");
  // The counter starts last, after the interrupt enables.
  common::EmitEightBitTimer0Modes(dev, h, common::Timer0LinesOf(t, eint10Ready),
                                  (t.extInput ? 0x0E : (t.clockSelect & 7) * 2) | 0x01);
  // One setting enables both the overflow and the match interrupt, with vectors 12 and 13. The
  // timer-only version uses the match alone, as its part has no overflow slot in the vector table.
  if (t.interrupt) {
    Line(h, "IE2 |= 0x01;", "Enable Timer0 overflow interrupt");
    Line(h, "IE2 |= 0x02;", "Enable Timer0 match interrupt");
    dev.EmitInterruptRoutine(12);
    dev.EmitInterruptRoutine(13);
  }
  Line(h, "T0CR |= 0x80;", "enable counter 0");
}

void EmitUart(CDev_Parent& dev, const LcdBody& s) {
  if (!s.uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // The comment states the fitted baud rate cut to a whole number, so 9615.38 is written as 9615.
  Comment(h, Fmt("UART : ASync. %dbps %c %d %d", static_cast<int>(s.uart.baud),
                 common::UartParityLetter(s.uart.parity), s.uart.dataBits, s.uart.stopBits));
  dev.RequirePinFunction("RxD", "UART");
  dev.RequirePinFunction("TxD", "UART");
  const common::UartFrameValues v{.parity = s.uart.parity, .dataBits = s.uart.dataBits, .stopBits = s.uart.stopBits,
                                  .rxInterrupt = s.uart.rxInterrupt, .txInterrupt = s.uart.txInterrupt,
                                  .doubleSpeed = s.uart.doubleSpeed, .baudCount = s.uart.baudValue,
                                  .frameComment = "bit count, parity"};
  common::EmitUartControlLines(h, "UARTCR", "activate UART", "UARTBD", v);
  if (s.uart.rxInterrupt) EmitIrqEnable(dev, h, {"IE1", 0x08, 9}, "enable Rx interrupt");
  if (s.uart.txInterrupt) EmitIrqEnable(dev, h, {"IE1", 0x10, 10}, "enable Tx interrupt");
  common::EmitUartReadWrite(-1, "UARTDR", "UARTST");
}

void EmitLcd(const LcdBody& s, bool backLights) {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  Comment(h, Fmt("Frame freq. = %.6lfHz", s.lcdFrameFreq));
  // Bit 4 is the transistor bias, bits 1 and 2 the bias type and bit 0 the display. External
  // resistors (1) with the display and transistor bias on give 0x10 | 0x02 | 0x01 = 0x13.
  const int high = (s.lcdPtrBias ? 0x10 : 0) | (ClampIndex(s.lcdBias, 3, 0) * 2) | (s.lcdDisplay ? 0x01 : 0);
  const int duty = s.lcdDutyBias > 6 || s.lcdDutyBias < 0 ? 0 : s.lcdDutyBias;
  // The resistor lands in bits 6 and 7, the duty from bit 2 up and the clock divider in bits 0 and
  // 1. Resistor 1, duty 3 and divider 2 give (16 | 3) * 4 | 2 = 0x4E.
  const int low = (((ClampIndex(s.lcdBiasResistor, 3, 0) * 16) | duty) * 4) | (s.lcdClockDivider & 3);
  Line(h, Fmt("LCDCRH = 0x%02X;", high), "LCD control High");
  Line(h, Fmt("LCDCRL = 0x%02X;", low), "LCD control Low");
  Line(h, Fmt("LCDCCR = 0x%02X;", s.lcdContrast & 0x0F), "LCD Contrast control");
  if (backLights)
    Line(h, Fmt("LCDBLCR = 0x%02X;", ((s.lcdBackLight1 & 3) * 4) | (s.lcdBackLight0 & 3)), "LCD Back light control");
}

}  // namespace


bool ReadClockRecord(CDev_Parent&, LcdBody& s, const CDataReader* in) {
  s.clock.Read(in);
  return true;
}
bool WriteClockRecord(CDev_Parent&, const LcdBody& s, CDataWriter* out) {
  s.clock.Write(out);
  return true;
}

bool ReadBodyRecords(LcdBody& s, const CDataReader* in, const LcdPartTraits& t) {
  if (!in) return false;
  s.adc.Read(in, common::kAdccrlAdc);
  s.bit.Read(in);
  s.bod.Read(in, *t.bod);
  // The part's kind is tested as well as the record, so a buzzer record in the file of a part
  // without a buzzer is ignored.
  if (auto rest = in->FindFirst("BUZ"); rest && t.buzzerAndUart) {
    ScanRecord(*rest, "%d %lf", {s.buzUse, s.buzFrequency});
    if (!Finite(s.buzFrequency)) s.buzFrequency = 0.0;
  }
  s.ext.Read(in);
  if (auto rest = in->FindFirst("LCD")) {
    // The LCD record has two layouts: seven fields with the transistor bias, or eight with the two
    // back lights. Both must keep the field order of WriteBodyRecords, otherwise values would slip
    // into the neighbouring settings.
    if (t.buzzerAndUart)
      ScanRecord(*rest, "%d %d %d %d %d %d %d",
                 {s.lcdDisplay, s.lcdPtrBias, s.lcdBiasResistor, s.lcdDutyBias, s.lcdClockDivider, s.lcdBias,
                  s.lcdContrast});
    else
      ScanRecord(*rest, "%d %d %d %d %d %d %d %d",
                 {s.lcdDisplay, s.lcdBiasResistor, s.lcdDutyBias, s.lcdClockDivider, s.lcdBias, s.lcdContrast,
                  s.lcdBackLight0, s.lcdBackLight1});
    // These choices index tables or fill register fields, so one outside its list becomes 0. The
    // contrast is masked instead and wraps, so 18 becomes 2.
    s.lcdBiasResistor = ClampIndex(s.lcdBiasResistor, 3, 0);
    s.lcdDutyBias = ClampIndex(s.lcdDutyBias, 7, 0);
    s.lcdClockDivider = ClampIndex(s.lcdClockDivider, 4, 0);
    s.lcdBias = ClampIndex(s.lcdBias, 3, 0);
    s.lcdContrast &= 0x0F;
    s.lcdBackLight0 = ClampIndex(s.lcdBackLight0, 3, 0);
    s.lcdBackLight1 = ClampIndex(s.lcdBackLight1, 3, 0);
  }
  s.tmr.Read(in);
  s.interval.Read(in);
  if (auto rest = in->FindFirst("UART"); rest && t.buzzerAndUart) {
    kestan::ReadUartRecord(s.uart, *rest);
    // The rate is checked here because a value that is not finite must not reach the baud search
    // in Compute.
    if (!Finite(s.uart.baud)) s.uart.baud = 9600.0;
  }
  s.wdt.Read(in);
  s.wt.Read(in);
  return true;
}

bool WriteBodyRecords(const LcdBody& s, CDataWriter* out, const LcdPartTraits& t) {
  if (!out) return false;
  s.adc.Write(out, common::kAdccrlAdc);
  s.bit.Write(out);
  s.bod.Write(out);
  // Written only for parts that have the buzzer, matching the condition under which it is read.
  if (t.buzzerAndUart) out->Printf("BUZ %d %lf\n", s.buzUse, s.buzFrequency);
  s.ext.Write(out);
  if (t.buzzerAndUart)
    out->Printf("LCD %d %d %d %d %d %d %d\n", s.lcdDisplay, s.lcdPtrBias, s.lcdBiasResistor, s.lcdDutyBias,
                s.lcdClockDivider, s.lcdBias, s.lcdContrast);
  else
    out->Printf("LCD %d %d %d %d %d %d %d %d\n", s.lcdDisplay, s.lcdBiasResistor, s.lcdDutyBias, s.lcdClockDivider,
                s.lcdBias, s.lcdContrast, s.lcdBackLight0, s.lcdBackLight1);
  s.tmr.Write(out);
  s.interval.Write(out);
  if (t.buzzerAndUart) kestan::WriteUartRecord(s.uart, out);
  s.wdt.Write(out);
  s.wt.Write(out);
  return true;
}

// Replaces the whole body, computed values included, so those hold bare defaults until Compute
// runs.
void ResetSettings(CDev_Parent&, LcdBody& s, const LcdPartTraits&) { s = LcdBody{}; }

double SystemClock(const CDev_Parent&, const LcdBody& s) { return s.clock.SystemClock(); }

bool HasPinFeature(const CDev_Parent& dev, int pin, int feature, const LcdPartTraits& t) {
  return common::PinFeatureWithListedDebounce(dev, pin, feature, t.debouncePins);
}

void BuildClockGroup(CDev_Parent& dev, const LcdBody& s, CPropertyGrid* grid) { s.clock.Build(dev, grid); }

void BuildPeripheralGroups(CDev_Parent& dev, LcdBody& s, CPropertyGrid* grid, const LcdPartTraits& t) {
  if (!grid) return;
  s.adc.Build(dev, grid, common::kAdccrlAdc);
  s.bit.Build(dev, grid);
  s.bod.Build(dev, grid, *t.bod);

  CGridProperty* g = nullptr;
  if (t.buzzerAndUart) {
    g = AddCollapsedGroup(grid, "Buzzer");
    dev.AddUseProperty(g, s.buzUse);
    AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", s.buzFrequency), "Specifies the buzzer clock frequency");
  }

  s.ext.Build(dev, grid);

  g = AddCollapsedGroup(grid, "LCD driver");
  dev.AddOnOffProperty("Display", g, s.lcdDisplay);
  // This optional item moves all later ones down by one place, which Show makes up for with its
  // ptr offset.
  if (t.buzzerAndUart) dev.AddYesNoProperty("Use P-Tr bias", g, s.lcdPtrBias);
  dev.AddComboProperty(g, ClampIndex(s.lcdBias, 3, 0), kLcdBias, "Bias", "Select bias condition");
  // The register takes 0..15; a back-light part's grid offers 0..9, and a stored 10..15 shows as
  // its number.
  if (t.buzzerAndUart) AddNumberItem(g, "Contrast : VLCD", s.lcdContrast, 0, 15, "Specifies value 0~15");
  else AddNumberItem(g, "Contrast : VLCD", s.lcdContrast, 0, 9, "Specifies value 0~9");
  dev.AddComboProperty(g, ClampIndex(s.lcdBiasResistor, 3, 0), kBiasResistor, "Bias resistor", "One of: High, Low, Mid");
  dev.AddComboProperty(g, ClampIndex(s.lcdDutyBias, 7, 0), kDutyBias, "Duty & Bias",
                       "Select one of duty & bias set from the list");
  dev.AddComboProperty(g, ClampIndex(s.lcdClockDivider, 4, 0), kLcdFreq, "LCD frequency",
                       "Select one of LCD frequency list");
  // Disabled because it is a result, not a setting: Compute fills it in, and StoreItem has no
  // branch for it.
  if (CGridProperty* frame = AddTextProperty(g, "Frame frequency", Fmt("%.6lf", s.lcdFrameFreq),
                                             "It shows calculated frame frequency"))
    frame->Enable(false);
  // Added after the frame frequency so that the places Show uses in this group stay the same.
  if (!t.buzzerAndUart) {
    dev.AddComboProperty(g, ClampIndex(s.lcdBackLight0, 3, 0), kBackLight, "LCDBL0", "Select Back light drive current");
    dev.AddComboProperty(g, ClampIndex(s.lcdBackLight1, 3, 0), kBackLight, "LCDBL1", "Select Back light drive current");
  }

  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (t.buzzerAndUart) BuildTimer0(dev, AddCollapsedSubGroup(g, "Timer0"), s.tmr.timers[0]);
  else BuildTimerOnlyTimer0(dev, AddCollapsedSubGroup(g, "Timer0"), s.tmr.timers[0]);
  s.tmr.BuildTimer1(dev, AddCollapsedSubGroup(g, "Timer1"));
  s.tmr.BuildTimer2(dev, AddCollapsedSubGroup(g, "Timer2"));
  s.tmr.BuildTimer3(dev, AddCollapsedSubGroup(g, "Timer3"));

  s.interval.Build(dev, grid);

  // Needs the RxD pin as well as the right kind of part, so the group is left out where that pin
  // does not exist.
  if (t.buzzerAndUart && dev.FindPinByName("RxD") >= 1) common::BuildUartInterfaceGroup(dev, grid, s.uart, true);

  s.wdt.Build(dev, grid);
  s.wt.Build(dev, grid);
}

void StoreItem(CDev_Parent& dev, LcdBody& s, const CGridProperty* prop, const LcdPartTraits&) {
  // The parent group picks the block first, because item names such as "Interrupt" or "Period
  // (ms)" occur in several groups.
  const std::string& group = prop->GetParent()->GetName();
  const int index = CDev_Parent::GetComboIndex(prop);
  // The on, yes and use choices are the second entries of their lists, so place 1 stands for true.
  const bool second = index == 1;
  int n = 0;
  if (EqualsNoCase(group, "System clock")) s.clock.Store(prop);
  else if (!group.empty() && group[0] == '#') dev.StoreIoPortProperty(prop);
  else if (EqualsNoCase(group, "A/D convertor")) s.adc.Store(prop, common::kAdccrlAdc);
  else if (EqualsNoCase(group, "Basic interval timer")) s.bit.Store(prop);
  else if (EqualsNoCase(group, "BOD control")) s.bod.Store(prop);
  else if (EqualsNoCase(group, "Buzzer")) {
    if (IsNamed(prop, "Use or not")) s.buzUse = second;
    else if (IsNamed(prop, "Frequency (Hz)")) ReadItemDouble(prop, s.buzFrequency);
  } else if (StartsWithNoCase(group, "EINT")) {
    s.ext.Store(prop);
  } else if (EqualsNoCase(group, "LCD driver")) {
    // A contrast that cannot be read falls through the remaining names without a match and leaves
    // the setting alone. One that can is kept within its four register bits.
    if (IsNamed(prop, "Display")) s.lcdDisplay = second;
    else if (IsNamed(prop, "Use P-Tr bias")) s.lcdPtrBias = second;
    else if (IsNamed(prop, "Bias")) s.lcdBias = index;
    else if (IsNamed(prop, "Contrast : VLCD") && ReadItemInt(prop, n)) s.lcdContrast = n & 0x0F;
    else if (IsNamed(prop, "Bias resistor")) s.lcdBiasResistor = index;
    else if (IsNamed(prop, "Duty & Bias")) s.lcdDutyBias = index;
    else if (IsNamed(prop, "LCD frequency")) s.lcdClockDivider = index;
    else if (IsNamed(prop, "LCDBL0")) s.lcdBackLight0 = index;
    else if (IsNamed(prop, "LCDBL1")) s.lcdBackLight1 = index;
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, kTimers) >= 0) {
    s.tmr.Store(dev, ChannelDigit(group, 5, kTimers), prop);
  } else if (EqualsNoCase(group, "Timer_Interval")) {
    // "Timer_Interval" starts with "Timer" too, but has no digit at place 5, so the channel test
    // before this one lets it pass.
    s.interval.Store(prop);
  } else if (StartsWithNoCase(group, "UART")) {
    kestan::StoreUartItem(s.uart, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    s.wdt.Store(dev, prop);
  } else if (EqualsNoCase(group, "Watch timer")) {
    s.wt.Store(prop);
  }
}

void Compute(const CDev_Parent&, LcdBody& s, const LcdPartTraits& t) {
  // The system clock is settled first, since nearly all results below are computed from it.
  const double fx = s.clock.SystemClock();
  s.bit.BestFit(fx);
  if (t.buzzerAndUart) {
    common::BuzzerFit buz = common::FitBuzzer(fx, s.buzFrequency);
    s.buzPrescaler = buz.prescaler;
    s.buzCount = buz.count;
    // The frequency reached replaces the requested one, so the grid and the generated code agree.
    s.buzFrequency = buz.frequency;
  }
  s.lcdFrameFreq = LcdFrameFrequency(fx, s.wt.clock, s.lcdClockDivider, s.lcdDutyBias);
  // Runs over all channels before the first search, because Timer3's fit looks at Timer1 as well.
  for (int n = 0; n < kTimers; ++n) s.tmr.Normalise(n);
  if (t.buzzerAndUart) common::FitEightBitChannel(s.tmr.timers[0], fx, -1);
  else FitTimerOnlyTimer0(s.tmr.timers[0], fx);
  // Timer1 has to be fitted before Timer3, which may count its matches.
  s.tmr.BestFitTimer1(fx);
  s.tmr.BestFitTimer2(fx);
  s.tmr.BestFitTimer3(fx);
  // Gets the crystal frequency rather than fx, because the interval timer selects its own source.
  s.interval.BestFit(s.clock.extClockFreq);
  // Only the UART fit follows, so a part without one is finished here. Anything meant for both
  // kinds of part belongs above this line.
  if (!t.buzzerAndUart) return;
  common::UartFit baud = common::FitUartAsync(fx, s.uart.baud);
  s.uart.doubleSpeed = baud.doubleSpeed;
  s.uart.baudValue = baud.value;
  s.uart.baud = baud.baud;
}

void Show(CDev_Parent& dev, const LcdBody& s, CPropertyGrid* grid, const LcdPartTraits& t) {
  // The group is passed on unchecked, since ClockBlock::Show returns at once on null.
  s.clock.Show(grid->FindProperty("System clock"));
  dev.RefreshIoPortProperties(grid);
  if (CGridProperty* g = grid->FindProperty("Basic interval timer")) s.bit.Show(g);
  if (CGridProperty* g = grid->FindProperty("Buzzer")) SetItemText(g, 1, Fmt("%.6lf", s.buzFrequency));
  if (CGridProperty* g = grid->FindProperty("LCD driver")) {
    const int ptr = t.buzzerAndUart ? 1 : 0;
    // Contrast is at place 3 with the transistor bias item and at place 2 without it, and is shown
    // only for the capacitor bias (2). The frame frequency is likewise at 7 or 6.
    ShowItem(g, 2 + ptr, s.lcdBias == 2);
    SetItemText(g, 6 + ptr, Fmt("%.6lf", s.lcdFrameFreq));
  }
  if (CGridProperty* g = grid->FindProperty("Timer/Capture/PWM")) {
    for (int i = 0; i < g->GetSubItemsCount(); ++i) {
      CGridProperty* sub = g->GetSubItem(i);
      // Subgroups are matched by the digit in their name, not by position. An entry that is no
      // group gets -1 and is passed over.
      const int n = sub->IsGroup() ? ChannelDigit(sub->GetName(), 5, kTimers) : -1;
      if (n == 0 && t.buzzerAndUart) {
        ShowTimer0(sub, s.tmr.timers[0]);
      } else if (n == 0) {
        // The timer-only group has its period at place 3 and its frequency at 4, one place earlier
        // than the full Timer0, which has an input source item.
        SetItemText(sub, 3, TimerPeriodText(s.tmr.timers[0]));
        SetItemText(sub, 4, TimerFrequencyText(s.tmr.timers[0]));
      } else if (n == 1) {
        common::ShowCarrierTimer1Items(sub, s.tmr.timers[1], true);
      } else if (n >= 2) {
        s.tmr.ShowWide(n, sub);
      }
    }
  }
  if (CGridProperty* g = grid->FindProperty("Timer_Interval")) s.interval.Show(g);
  if (CGridProperty* g = grid->FindProperty("UART interface")) SetItemText(g, 3, Fmt("%.6lf", s.uart.baud));
  if (CGridProperty* g = grid->FindProperty("Watch-dog timer")) s.wdt.Show(g);
  if (CGridProperty* g = grid->FindProperty("Watch timer")) s.wt.Show(g);
}

void InitVectors(CDev_Parent& dev, const LcdPartTraits& t) {
  // The first four only on the parts with buzzer and UART.
  static const common::VectorSlot kSlots[] = {
      {1, "INT_Ext10()", "External interrupt 10"},        {9, "INT_UART_Rx()", "UART Rx interrupt"},
      {10, "INT_UART_Tx()", "UART Tx interrupt"},         {12, "INT_Timer0_overflow()", "T0 Overflow interrupt"},
      {2, "INT_Ext12()", "External interrupt 12"},        {3, "INT_Ext13()", "External interrupt 13"},
      {5, "INT_Ext0_7()", "External interrupt 0 ~ 7"},    {13, "INT_Timer0()", "T0 Match interrupt"},
      {14, "INT_Timer1()", "T1 Match interrupt"},         {15, "INT_Timer2()", "T2 Match interrupt"},
      {16, "INT_Timer3()", "T3 Match interrupt"},         {17, "INT_intv_Timer()", "Interval Timer Match interrupt"},
      {18, "INT_ADC()", "ADC interrupt"},                 {19, "INT_LVI()", "LVI interrupt"},
      {20, "INT_WT()", "Watch timer interrupt"},          {21, "INT_WDT()", "Watch-dog timer interrupt"},
      {22, "INT_BIT()", "BIT interrupt"}};
  // The other parts skip the first four slots, so the table is ordered by kind of part and not by
  // vector number. A further slot for the buzzer kind has to go in front, with the count raised to
  // 5.
  common::SetVectorTable(dev, 23, std::span(kSlots).subspan(t.buzzerAndUart ? 0 : 4));
}

namespace {

// The function-select lines every part of the body starts with.
const common::PortFunctionSelect kLowPorts[] = {
    {"P0FSR = 0x%02X;", "P07~00", {"SEG7", "SEG6", "COM7", "SEG5", "COM6", "SEG4", "COM5", "SEG3", "COM4", "SEG2",
                                   "COM3", "SEG1", "COM2", "SEG0"},
     {0x80, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01}},
    {"P1FSR = 0x%02X;", "P17~10", {"SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8"}, {}},
    {"P2FSR = 0x%02X;", "P27~20", {"SEG23", "SEG22", "SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16"}, {}}};
// The three debounce pins outside port 4 share one register: P63, P36, P34.
int P36Debounce(std::span<const PortMasks> m) {
  // Gathers three single bits into one register value: P63 in bit 2, P36 in bit 1 and P34 in bit
  // 0, so P63 and P34 together give 0x05. It reads ports 3 and 6, so the masks must reach at least
  // port 6.
  return ((m[6].debounce >> 3) & 1) << 2 | ((m[3].debounce >> 6) & 1) << 1 | ((m[3].debounce >> 4) & 1);
}

// The reset list has 1.60V, which the indicator list below lacks, so the same voltage stands one
// place further on here: 2.50V is choice 6 for the reset and 5 for the indicator.
const char* const kLvReset[] = {"Not use", "1.60V", "2.05V", "2.15V", "2.25V", "2.37V", "2.50V", "2.65V",
                                "2.82V",   "3.01V", "3.22V", "3.47V", "3.76V", "4.10V", "4.51V", ""};
const char* const kLvIndicator[] = {"Not use", "2.05V", "2.15V", "2.25V", "2.37V", "2.50V", "2.65V",
                                    "2.82V",   "3.01V", "3.22V", "3.47V", "3.76V", "4.10V", "4.51V", ""};
// The counts 15 and 14 leave out the closing entry of each list. BodBlock::Read clamps against
// these sizes, so a longer list needs its count changed too.
const BodLevels kBuzzerUartBod{std::span<const char* const>(kLvReset, 15),
                               std::span<const char* const>(kLvIndicator, 14), 0x1E, 0x0F, true};
// These are the pins that the two debounce registers in BuzzerUartTraits cover. A pin added here
// also needs a place in one of them.
const char* const kBuzzerUartDebouncePins[] = {"P34", "P36", "P47", "P46", "P45", "P44",
                                               "P43", "P42", "P41", "P40", "P63"};

void EmitPortInit(CDev_Parent& dev, const LcdPartTraits& t) {
  const FuncHeader h = common::OpenPortInit(dev);
  std::vector<PortMasks> masks;
  // Filled in port order so that a mask's index is its port number, which P36Debounce relies on.
  for (int x = 0; x < t.ports; ++x) masks.push_back(PortMasksOf(dev, x));
  common::EmitPortMaskLines(h, masks, t.debounce);
  common::EmitPortFunctionSelects(dev, "void port_init()", kLowPorts);
  common::EmitPortFunctionSelectLines(dev, "void port_init()", t.functions);
}

}  // namespace

LcdPartTraits BuzzerUartTraits(std::span<const common::PortFunctionSelect> port4) {
  // Built here, on the first call, since the parts' traits are made while the program starts.
  static const common::PortFunctionSelect kBuzzerUartPort3[] = {
      {"P3FSRH = 0x%02X;", "P36", {"SEG30", "T3o", "PWM3o"}, {0x02, 0x01, 0x01}},
      {"P3FSRL = 0x%02X;", "P35~30", {"SEG29", "BUZo", "SEG28", "T2o", "PWM2o", "SEG27", "SEG26", "SEG25", "SEG24"},
       {0x80, 0x40, 0x20, 0x10, 0x10, 0x08, 0x04, 0x02, 0x01}}};
  static const common::PortFunctionSelect kBuzzerUartHighPorts[] = {
      {"P5FSR = 0x%02X;", "P55~50", {"TxD", "AVref", "AN7", "AN6", "AN5", "AN4"}, {0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
      {"P6FSR = 0x%02X;", "P64,63,61,60", {"VREG", "T0o", "PWM0o", "Xout", "Xin"}, {0x08, 0x04, 0x04, 0x02, 0x01}},
      {"P7FSR = 0x%02X;", "P77~70", {"COM1", "COM0", "CAPL", "CAPH", "VLC3", "VLC2", "VLC1", "VLC0"}, {}}};

  LcdPartTraits t{.buzzerAndUart = true,
                  .bod = &kBuzzerUartBod,
                  .timer2Capture = Timer2Capture::Eint12Warning,
                  .debouncePins = kBuzzerUartDebouncePins,
                  .debounce = {{3, "debounce : P63, P36, P34", "P36DB = 0x%02X;", P36Debounce},
                               {4, "debounce : P47 ~ 40", "P4DB = 0x%02X;"}},
                  .ports = 8,
                  .functions = {}};
  // The lists are joined in port order, with the part's own port 4 lines between ports 3 and 5.
  // The entries are copied into the vector, so the traits do not hold on to the caller's span.
  t.functions.assign(std::begin(kBuzzerUartPort3), std::end(kBuzzerUartPort3));
  t.functions.insert(t.functions.end(), port4.begin(), port4.end());
  t.functions.insert(t.functions.end(), std::begin(kBuzzerUartHighPorts), std::end(kBuzzerUartHighPorts));
  return t;
}

void Generate(CDev_Parent& dev, const LcdBody& s, const LcdPartTraits& t) {
  EmitPortInit(dev, t);
  s.clock.Emit(dev, t.buzzerAndUart);
  s.adc.Emit(dev, common::kAdccrlAdc);
  s.bit.Emit(dev);
  s.bod.Emit(dev, *t.bod);
  if (t.buzzerAndUart && s.buzUse) common::EmitBuzzer(s.buzPrescaler, s.buzCount, s.buzFrequency);
  static const int kSingle[] = {10, 12, 13};
  // Parts without buzzer and UART skip interrupt 10, in step with InitVectors, which drops its
  // vector for them.
  s.ext.Emit(dev, std::span(kSingle).subspan(t.buzzerAndUart ? 0 : 1));
  // The LCD function is generated regardless of any setting, and the display choice only affects
  // one bit in it. The back-light register belongs to the parts without buzzer and UART.
  EmitLcd(s, !t.buzzerAndUart);
  // Capture on Timer0 works with external interrupt 10, so the state of that entry is passed
  // along, as that of 12 is for Timer2 below.
  if (t.buzzerAndUart) EmitTimer0(dev, s.tmr.timers[0], s.ext.ReadyForCapture(10));
  else EmitTimerOnlyTimer0(dev, s.tmr.timers[0]);
  s.tmr.EmitTimer1(dev);
  s.tmr.EmitTimer2(dev, t.timer2Capture, s.ext.ReadyForCapture(12));
  s.tmr.EmitTimer3(dev);
  s.interval.Emit(dev);
  if (t.buzzerAndUart) EmitUart(dev, s);
  if (s.wdt.wdtUse) s.wdt.Emit(dev, 21);
  s.wt.Emit(dev);
}

}  // namespace lcddrv
