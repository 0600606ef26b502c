/*
 * Implements the settings blocks of the Kestan devices, from the clock and the port lines to the
 * timers, the UART and the line interface. Settings come from a stored record or a grid edit, are
 * fitted to the system clock where a register value must be found, and are then shown and written
 * as C init code. Fitted indexes and counts are kept beside the user's settings, so code output
 * uses what the last fit left there. Readers bring stored choices into range, because later steps
 * put them into bit fields.
 */
#include "devices/kestan_lumbra/KestanBlocks.h"

#include <cmath>

#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/extint/SixInputExtInts.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TimerChannelItems.h"
#include "devices/kit/TypedPeriod.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace kestan {

namespace {

const char* const kClockSource[] = {"Internal RC", ""};
// The text, Hz and MHz tables share one index, the clock mode, and must keep the same order: mode
// 2 is 0.5 MHz in all three.
const char* const kIntFreq[] = {"0.125", "0.25", "0.5", "1.0", ""};
const double kIntFreqHz[] = {125000.0, 250000.0, 500000.0, 1000000.0};
const double kIntFreqMHz[] = {0.125, 0.25, 0.5, 1.0};
const char* const kSourceNames[] = {"Clock", "External", ""};

// The refresh's stand-in for a stored period of 0 or below.
constexpr double kRefreshPeriodFloor = 0.0001;

using common::Line;

}  // namespace

// ---- Clock and pins -------------------------------------------------------------------------

int NormalClockMode(int clkMode) { return ClampIndex(clkMode, kClockModes, kClockModes - 1); }

double SystemClock(int clkMode) { return kIntFreqHz[NormalClockMode(clkMode)]; }

// These six pins are the ones EmitPortLines packs into P01DB; a pin added to one list needs a
// place in the other.
bool PinHasFeature(const CDev_Parent& dev, int pin, int feature) {
  static constexpr const char* kDebouncePins[] = {"P00", "P01", "P06", "P07", "P11", "P14"};
  return common::PinFeatureWithListedDebounce(dev, pin, feature, kDebouncePins);
}

void BuildClockGroup(CDev_Parent& dev, CPropertyGrid* grid) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, 0, kClockSource, "Clock source", "Set frequency");
  dev.AddComboProperty(g, ClampIndex(dev.clkMode, kClockModes, 0), kIntFreq, "Int. Freq. (MHz)",
                       "One of: 1MHz / (8, 4, 2, 1)");
}

void StoreClockItem(CDev_Parent& dev, const CGridProperty* prop) {
  if (IsNamed(prop, "Int. Freq. (MHz)")) dev.clkMode = CDev_Parent::GetComboIndex(prop);
}

void EmitOsccrClockInit(int clkMode) {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  const int m = NormalClockMode(clkMode);
  AddCodeLine(Fmt("internal RC clock (%lfMHz)", kIntFreqMHz[m]), h, nullptr);
  // The mode sits from bit 3 upward: mode 2 (0.5 MHz) gives 2 * 8 = 0x10 and mode 3 gives 0x18.
  Line(h, Fmt("OSCCR = 0x%02X;", m * 8), "Set Int. OSC");
}

void EmitPortLines(CDev_Parent& dev) {
  const PortMasks masks[2] = {PortMasksOf(dev, 0), PortMasksOf(dev, 1)};
  // The debounce register packs the six debounce pins: P00, P01, P06, P07 in bits 0..3,
  // P11 and P14 in bits 4 and 5; bits 7..6 (the debounce clock) stay 0.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock) : P14,11,07,06,01,00", "P01DB = 0x%02X;", [](std::span<const PortMasks> m) {
         // P00 and P01 keep their bits, P06 and P07 move from bits 6 and 7 to 2 and 3, P11 from
         // bit 1 to 4 and P14 from bit 4 to 5. With P06 and P11 on, 0x40 becomes 0x04 and 0x02
         // becomes 0x10, together P01DB = 0x14.
         const int db0 = m[0].debounce, db1 = m[1].debounce;
         return (db0 & 0x03) | ((db0 >> 4) & 0x0C) | ((db1 & 0x02) << 3) | ((db1 & 0x10) << 1);
       }}};
  common::EmitPortMaskLines(FuncHeader("void port_init()"), masks, kDebounce);
}

// ---- Basic interval timer -----------------------------------------------------------------

void BitBlock::Read(const CDataReader* in) { common::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs); }

void BitBlock::Write(CDataWriter* out) const { common::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs); }

void BitBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const char* periodHelp) const {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, bitUse);
  dev.AddEnableProperty("Interrupt", g, bitInterrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bitPeriodMs), periodHelp);
}

void BitBlock::Store(const CGridProperty* prop) {
  if (StoreUseOrInterrupt(prop, bitUse, bitInterrupt)) return;
  if (IsNamed(prop, "Period (ms)")) ReadItemDouble(prop, bitPeriodMs);
}

// Replaces the wanted period by the one the fit returns and keeps the two selected indexes for
// Emit. It has to run after a change of clock or period, or Emit would write the earlier
// selection.
void BitBlock::BestFit(double fx) {
  common::BitPrescaledFit r = common::FitBitPrescaled(fx, bitPeriodMs);
  bitPrescalerSelect = r.prescalerIndex;
  bitIntervalSelect = r.multiplierIndex;
  bitPeriodMs = r.periodMs;
}

// Index 2 is the period, which Build adds after use and interrupt; a new order there needs a new
// index here.
void BitBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("%.6lf", bitPeriodMs)); }

void BitBlock::Emit(CDev_Parent& dev) const {
  common::EmitBITInit(dev, bitUse, bitInterrupt, bitPeriodMs, bitPrescalerSelect, bitIntervalSelect,
                      IrqEnable{"IE3", 0x10, 22});
}

// ---- External interrupts ------------------------------------------------------------------

void EmitSixVectorExtInts(CDev_Parent& dev, const ExtIntSetting (&e)[kExtInts]) {
  // Position and input number part from the fifth entry on: inputs[4] is external interrupt 10 and
  // inputs[5] is 11, so the number is passed along with the settings.
  static const int kCoded[] = {0, 1, 2, 3, 10, 11};
  common::SixInputExtInt inputs[6];
  for (int k = 0; k < 6; ++k) {
    const ExtIntSetting& x = e[kCoded[k]];
    inputs[k] = {kCoded[k], x.use, x.interrupt, x.detection};
  }
  common::EmitSixInputExtInts(dev, inputs, "edge : external INT.11~10");
}

// ---- Timer/Capture/PWM --------------------------------------------------------------------

void ReadTimers(TimerSetting (&t)[kTimers], const CDataReader* in) {
  // A stored function outside 0..2 becomes 0, the TDR is cut to 16 bits (0x12345 gives 0x2345) and
  // the duty to 0..100 %. The period is left alone here; FitTimer raises one that is too small.
  common::ReadTimerChannels(in, t, false, [](int, TimerSetting& x) {
    x.function = ClampIndex(x.function, 3, 0);
    x.tdr &= 0xFFFF;
    x.dutyPercent = ClampReal(x.dutyPercent, 0.0, 100.0);
  });
}

void BuildTimerChannel(CDev_Parent& dev, CGridProperty* g, int n, const TimerSetting& t) {
  common::BuildWideChannelItems(dev, g, n, t, kSourceNames, "One of: clock or external input");
}

void StoreTimerChannelItem(CDev_Parent& dev, TimerSetting& t, int n, const CGridProperty* prop,
                           const TimerItemRules& rules) {
  double v = 0;
  int hex = 0;
  const double floor = rules.typedFloor;
  if (IsNamed(prop, "Use or not")) {
    t.use = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Interrupt")) {
    t.interrupt = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Function")) {
    const std::string& text = prop->GetValue();
    // With functionByText the wording decides, whatever the list's order: Capture is 1, PWM is 2
    // and other text is 0. Otherwise the combo index itself is the function number.
    t.function = !rules.functionByText                ? CDev_Parent::GetComboIndex(prop)
                 : EqualsNoCase(text, "Capture")       ? 1
                 : EqualsNoCase(text, "PWM")           ? 2
                                                       : 0;
    // PWM runs from the clock only.
    if (t.function == 2) t.extInput = false;
  } else if (IsNamed(prop, "input source")) {
    t.extInput = IsSecondChoice(prop);
  } else if (IsNamed(prop, "Period (ms)")) {
    if (ReadItemDouble(prop, v)) t.periodMs = rules.capTyped ? common::TypedPeriodMs(v, floor) : v <= 0 ? floor : v;
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    // A frequency is kept as its period: 50 Hz gives 1000 / 50 = 20 ms. Without capTyped the floor
    // replaces zero and below before the division, so it has to be positive.
    if (ReadItemDouble(prop, v))
      t.periodMs = rules.capTyped ? common::TypedFrequencyPeriodMs(v, floor) : 1000 / (v <= 0 ? floor : v);
  } else if (IsNamed(prop, "TDR (CDR)")) {
    if (ReadHexItem(prop, hex)) t.tdr = hex & rules.tdrMask;
  } else if (IsNamed(prop, "PWM polarity")) {
    t.polarityHigh = IsSecondChoice(prop);
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadItemDouble(prop, v)) t.dutyPercent = ClampReal(v, 0.0, 100.0);
  }
  dev.StoreOneShotProperty(prop->GetName(), n, prop);
}

// Finds a prescaler and a count for the wanted period and returns the period they really give.
// periodCount is one less than the counts, so 65536 counts still fit 16 bits as 0xFFFF. For
// example, prescaler 4 and 250 counts at 1 MHz give periodCount 249 and 4 / 1000000 * 250 * 1000 =
// 1 ms.
TimerFit FitTimerChannelPeriod(double fx, double periodMs) {
  common::ClockFit c = common::FitClock(fx, periodMs, kTimerPrescalers, false, 4, 65536);
  TimerFit r;
  r.prescalerIndex = c.index;
  r.periodCount = c.counts - 1;
  // The achieved period in the order the grid and the stored files have always shown it.
  r.periodMs = static_cast<double>(kTimerPrescalers[c.index]) / fx * c.counts * 1000;
  return r;
}

// Turns a channel's settings into the clock select, the count and, for PWM, the duty count that
// EmitTimer needs, so it has to run before code output.
void FitTimer(TimerSetting& t, double fx) {
  // Below the stand-in the period would not survive the file's six decimals (a typed 0 stores
  // 1e-8, saved as 0); the search's own lower bound lies far above it.
  if (!(t.periodMs >= kRefreshPeriodFloor)) t.periodMs = kRefreshPeriodFloor;
  // An edit of the input source or a stored record can still pair PWM with the external input, so
  // the rule is applied again before the branch below.
  if (t.function == 2) t.extInput = false;
  if (t.extInput) {
    // With an external input the clock gives no period to search for, so the user's TDR becomes
    // the count. PWM does not get here, which is why the duty is left alone.
    t.clockSelect = 7;
    t.count = t.tdr & 0xFFFF;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  TimerFit r = FitTimerChannelPeriod(fx, t.periodMs);
  t.clockSelect = r.prescalerIndex;
  t.count = r.periodCount;
  t.periodMs = r.periodMs;
  if (t.function == 2) {
    // The count is one less than the period's length, so the duty is fitted against count + 1: at
    // count 249, 40 % means 100 of 250 counts. This needs the new count set above.
    common::DutyFit d = common::FitDuty(t.count + 1, t.dutyPercent);
    t.dutyCount = d.dutyCount;
    t.dutyPercent = d.dutyPercent;
  }
}

void ShowTimerChannel(CGridProperty* g, const TimerSetting& t) { common::ShowWideChannelItems(g, t, !t.extInput); }

void EmitTimer(CDev_Parent& dev, int n, const TimerSetting& t, const ExtIntSetting (&e)[kExtInts], bool trigger) {
  static const char* const kInputPins[kTimers] = {"EC0", "EC1"};
  // Channel n captures on external interrupt 10 + n and has bit n of IE2 and vector 12 + n:
  // channel 1 uses interrupt 11, bit 0x02 and vector 13.
  common::SixteenBitTimerPart part{.captureInt = 10 + n, .irq = {"IE2", 1 << n, 12 + n}, .inputPin = kInputPins[n]};
  part.triggerNote = trigger;
  const bool captureReady = e[10 + n].use && e[10 + n].interrupt;
  common::EmitSixteenBitTimer(dev, common::TimerLinesOf(n, t, dev.pwmMode[n] != 0, captureReady), part);
}

// ---- UART -------------------------------------------------------------------------------

void ReadUartRecord(common::UartChannel& u, std::string_view rest) {
  ScanRecord(rest, "%d %d %d %d %lf %d %d %d",
             {u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
  u.parity = ClampIndex(u.parity, 3, 0);
  // A stored value out of range gets a fixed default, while StoreUartItem moves a typed one to the
  // nearest limit: 12 data bits become 8 from a file but 9 from the grid.
  if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
  if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
}

void WriteUartRecord(const common::UartChannel& u, CDataWriter* out) {
  out->Printf("UART %d %d %d %d %lf %d %d %d\n", u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity,
              u.dataBits, u.stopBits);
}

void StoreUartItem(common::UartChannel& u, const CGridProperty* prop) {
  const bool second = CDev_Parent::GetComboIndex(prop) == 1;
  int v = 0;
  double real = 0;
  // When a number cannot be read, its condition fails and the later names do not match either, so
  // the old value stays.
  if (IsNamed(prop, "Use or not")) u.use = second;
  else if (IsNamed(prop, "Rx interrupt")) u.rxInterrupt = second;
  else if (IsNamed(prop, "Tx interrupt")) u.txInterrupt = second;
  else if (IsNamed(prop, "Operation")) u.sync = second;
  else if (IsNamed(prop, "Baudrate") && ReadItemDouble(prop, real)) u.baud = real;
  else if (IsNamed(prop, "Parity")) u.parity = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data bit count") && ReadItemInt(prop, v)) u.dataBits = ClampInt(v, 5, 9);
  else if (IsNamed(prop, "Stop bit count") && ReadItemInt(prop, v)) u.stopBits = ClampInt(v, 1, 2);
}

// ---- Line interface -----------------------------------------------------------------------

namespace {

// The index doubles as two bits, 1 for Rx and 2 for Tx, so 3 is both. Emit tests these bits, so
// the order must stay.
const char* const kLifInterrupt[] = {"Not use", "Rx only", "Tx only", "Rx & Tx", ""};
const char* const kLifRxMode[] = {"0:1bit every edge", "1:2bit every edge", "2:every rising edge",
                                  "3:every falling edge", ""};
const char* const kLifTxMode[] = {"0:1bit time length", "1:2bit time length", "2:1bit level",
                                  "3:1bit time & check sync.", "4:1bit level & every sync.", ""};
const char* const kLifFreq[] = {"fx/1", "fx/2", "fx/4", "fx/8", ""};
const char* const kLifRxType[] = {"0:Counter clear/restart @valid edge", "1:Counter free running",
                                  "2:Receive bit by H/W", ""};

// The timing registers in record and group order; the item is "<name> (<n>bit)", its help
// "Specifies <what> <n>bit value".
struct LifTime {
  // Points to the member holding the time, so that reading, building, editing, showing and code
  // output can walk one table.
  int LineIfBlock::*field;
  const char* name;
  const char* what;
  const char* reg;
  const char* comment;
  // Set for the times the 16-bit form does not have; Build, Store, Show and Emit pass over them
  // when wide is set.
  bool narrowOnly;
};
const LifTime kLifTimes[] = {
    {&LineIfBlock::lifDelayTime, "Delay time", "Delay time", "TDLYR", "Delay time data", false},
    {&LineIfBlock::lifTxTimeA, "Tx time A", "Tx time A", "TTXAR", "Transmit time A", false},
    {&LineIfBlock::lifTxTimeB, "Tx time B", "Tx time B", "TTXBR", "Transmit time B", false},
    {&LineIfBlock::lifTxTimeC, "Tx time C", "Tx time C", "TTXCR", "Transmit time C", false},
    {&LineIfBlock::lifTxTimeD, "Tx time D", "Tx time D", "TTXDR", "Transmit time D", false},
    {&LineIfBlock::lifRxTime, "Rx time", "Transmit time Rx", "TTXRR", "Transmit time Rx", false},
    {&LineIfBlock::lifRcvTimeA, "RCV time A", "Receive time A", "TRXAR", "Receive time A", false},
    {&LineIfBlock::lifRcvTimeB, "RCV time B", "Receive time B", "TRXBR", "Receive time B", true},
    {&LineIfBlock::lifRcvTimeC, "RCV time C", "Receive time C", "TRXCR", "Receive time C", true},
    {&LineIfBlock::lifMinTime, "MIN. time", "Minimum time", "TMINR", "MIN. time", false},
    {&LineIfBlock::lifMaxTime, "MAX. time", "Maximum time", "TMAXR", "MAX. time", false},
    {&LineIfBlock::lifEndTime, "End time", "End time", "TENDR", "End time", false},
};

std::string LifItem(const LifTime& t, bool wide) { return Fmt("%s (%dbit)", t.name, wide ? 16 : 12); }

}  // namespace

void LineIfBlock::Read(const CDataReader* in, bool wide) {
  in->ForEach("LIF", [&](std::string_view rest, std::string_view) {
    // The two record forms differ in order as well as in length. The wide one has 16 values, with
    // the frequency after the interrupt and an Rx type; the narrow one has 17, with the frequency
    // after the Tx mode and RCV times B and C. Write must keep the same orders.
    if (wide)
      ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
                 {lifUse, lifInterrupt, lifFreq, lifRxMode, lifRxType, lifTxMode, lifDelayTime, lifTxTimeA, lifTxTimeB,
                  lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA, lifMinTime, lifMaxTime, lifEndTime});
    else
      ScanRecord(rest, "%d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d",
                 {lifUse, lifInterrupt, lifRxMode, lifTxMode, lifFreq, lifDelayTime, lifTxTimeA, lifTxTimeB,
                  lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA, lifRcvTimeB, lifRcvTimeC, lifMinTime, lifMaxTime,
                  lifEndTime});
    // The choices go unmasked into the control registers' bit fields, the times into 12-bit or
    // 16-bit register pairs.
    lifInterrupt = ClampIndex(lifInterrupt, 4, 0);
    lifRxMode = ClampIndex(lifRxMode, 4, 0);
    lifTxMode = ClampIndex(lifTxMode, 5, 0);
    lifFreq = ClampIndex(lifFreq, 4, 0);
    if (wide) lifRxType = ClampIndex(lifRxType, 3, 0);
    for (const LifTime& t : kLifTimes) this->*t.field &= wide ? 0xFFFF : 0xFFF;
  });
}

void LineIfBlock::Write(CDataWriter* out, bool wide) const {
  if (wide)
    out->Printf("LIF %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", lifUse, lifInterrupt, lifFreq, lifRxMode,
                lifRxType, lifTxMode, lifDelayTime, lifTxTimeA, lifTxTimeB, lifTxTimeC, lifTxTimeD, lifRxTime,
                lifRcvTimeA, lifMinTime, lifMaxTime, lifEndTime);
  else
    out->Printf("LIF %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d\n", lifUse, lifInterrupt, lifRxMode, lifTxMode,
                lifFreq, lifDelayTime, lifTxTimeA, lifTxTimeB, lifTxTimeC, lifTxTimeD, lifRxTime, lifRcvTimeA,
                lifRcvTimeB, lifRcvTimeC, lifMinTime, lifMaxTime, lifEndTime);
}

void LineIfBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, bool wide) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Line I/F");
  dev.AddUseProperty(g, lifUse);
  dev.AddComboProperty(g, lifInterrupt & 3, kLifInterrupt, "Interrupt", "Select interrupt source");
  if (wide) {
    dev.AddComboProperty(g, lifFreq & 3, kLifFreq, "Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
    dev.AddComboProperty(g, lifRxType & 3, kLifRxType, "Rx type", "Select Rx type");
  }
  dev.AddComboProperty(g, lifRxMode & 3, kLifRxMode, "Rx mode", "Select Rx capturing mode");
  dev.AddComboProperty(g, lifTxMode & 7, kLifTxMode, "Tx mode", "Select Tx mode");
  if (!wide) dev.AddComboProperty(g, lifFreq & 3, kLifFreq, "Freq.", "One of: fx/1, fx/2, fx/4, fx/8");
  for (const LifTime& t : kLifTimes)
    if (wide ? !t.narrowOnly : true)
      AddTextProperty(g, LifItem(t, wide), "0x000", Fmt("Specifies %s %dbit value", t.what, wide ? 16 : 12));
}

void LineIfBlock::Store(const CGridProperty* prop, bool wide) {
  // Other groups use item names such as "Interrupt" too, so an edit passes only if its group
  // starts like "Line I/F", the name given by Build.
  if (!StartsWithNoCase(prop->GetParent()->GetName(), "Lin")) return;
  const int index = CDev_Parent::GetComboIndex(prop);
  int v = 0;
  if (IsNamed(prop, "Use or not")) lifUse = index == 1;
  else if (IsNamed(prop, "Interrupt")) lifInterrupt = index;
  else if (IsNamed(prop, "Freq.")) lifFreq = index;
  else if (IsNamed(prop, "Rx type")) lifRxType = index;
  else if (IsNamed(prop, "Rx mode")) lifRxMode = index;
  else if (IsNamed(prop, "Tx mode")) lifTxMode = index;
  // The item name holds the width, so it matches in the form it was built for. Larger values are
  // cut, not refused: 0x1ABC becomes 0xABC in the 12-bit form.
  for (const LifTime& t : kLifTimes)
    if ((wide ? !t.narrowOnly : true) && IsNamed(prop, LifItem(t, wide)) && ReadHexItem(prop, v))
      this->*t.field = v & (wide ? 0xFFFF : 0xFFF);
}

void LineIfBlock::Show(CGridProperty* g, bool wide) const {
  // Build puts six items before the times in the wide form and five in the narrow one, which has
  // no Rx type; these counts have to follow it.
  int item = wide ? 6 : 5;  // the first time item
  for (const LifTime& t : kLifTimes)
    if (wide ? !t.narrowOnly : true) SetItemText(g, item++, Fmt("0x%03X", this->*t.field));
}

void LineIfBlock::Emit(CDev_Parent& dev, bool wide) const {
  if (!lifUse) return;
  const FuncHeader h("void LineIF_init()");
  OpenInitFunction(h, "initialize Line interface");
  dev.RequirePinFunction("RXI", "Line I/F");
  dev.RequirePinFunction("TXI", "Line I/F");
  if (wide) {
    // Bit 7 is set in every case, bits 6..5 hold the frequency, bits 3..2 the Rx type and bits
    // 1..0 the Rx mode. Frequency 1, type 2 and mode 3 give 0xA0 | 0x08 | 0x03 = 0xAB.
    const int control = (((lifFreq & 3) | 4) * 32) | ((lifRxType & 3) * 4) | (lifRxMode & 3);
    AddCodeLine("setting", h, Fmt("LICR0 = 0x%02X;", control & 0xFF));
    AddCodeLine("TX mode setting", h, Fmt("LICR1 = 0x%02X;", lifTxMode & 0xFF));
  } else {
    // Here the Rx mode takes bits 6..5, the Tx mode bits 4..2 and the frequency bits 1..0: Rx mode
    // 2, Tx mode 4 and frequency 1 give 0xC0 | 0x10 | 0x01 = 0xD1.
    const int control = (((lifRxMode & 3) | 4) * 32) | ((lifTxMode & 7) * 4) | (lifFreq & 3);
    AddCodeLine("setting", h, Fmt("LICRH = 0x%02X;", control & 0xFF));
  }
  for (const LifTime& t : kLifTimes) {
    if (wide && t.narrowOnly) continue;
    const int value = this->*t.field;
    // A time is split over a register pair: 0xABC goes out as 0x0A in the H register and 0xBC in
    // the L register. The narrow form keeps four bits of the upper half.
    AddCodeLine(t.comment, h, Fmt("%sH = 0x%02X;", t.reg, (value >> 8) & (wide ? 0xFF : 0x0F)));
    AddCodeLine(nullptr, h, Fmt("%sL = 0x%02X;", t.reg, value & 0xFF));
  }
  if (lifInterrupt == 0) return;
  AddCodeLine(nullptr, h, nullptr);
  if (lifInterrupt & 1) EmitIrqEnable(dev, h, {"IE1", 0x04, 8}, "enable Rx interrupt");
  if (lifInterrupt & 2) EmitIrqEnable(dev, h, {"IE1", 0x08, 9}, "enable Tx interrupt");
}

}  // namespace kestan
