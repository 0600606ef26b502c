/*
 * Carries the settings of each shared peripheral of the touch-key devices through their whole
 * life: read from a project record, cut to valid ranges, shown as property-grid items, changed by
 * edits, fitted to the clock and written out as C init functions. The settings belong to the
 * calling device and come in by reference, so the only data held here are constant text and number
 * tables. Fitting has to come before showing and emitting, because it finds the counts that the
 * generated code loads and writes the achieved values back over the requested ones. Grid items are
 * matched by name when stored but addressed by position when refreshed, so the order in which
 * items are added is part of the contract. TimerForm, AdcForm, UartPins and ClockFields carry the
 * differences between devices, and one form must be used consistently for adding, showing, reading
 * and writing.
 */
#include "devices/touch/DravikCommon.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/TnCrTimerInit.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace dravik {

namespace {

// Indexed by highFirst, so false must stay the first entry.
const char* const kPolarity[] = {"Low first", "High first"};

// The refresh's stand-in for a timer period of 0 or below, as the single-precision constant
// that stored projects carry.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

// Pin numbers start at 1, so a result below 1 means that no pin has the function selected. An
// empty list of names gives false.
bool AnySelected(const CDev_Parent& dev, std::span<const char* const> names) {
  for (const char* n : names)
    if (dev.FindPinBySelectedFunction(n) >= 1) return true;
  return false;
}

}  // namespace

// ---- I2C ------------------------------------------------------------------------------------

void FitI2C(common::I2cSettings& s, double fx) {
  // The settings are both the request and the result: the achieved rate and duty replace what was
  // asked for, and the next refresh starts its search from them.
  common::SclFit r = common::FitSclQuad(fx, s.i2cSclFrequency, s.i2cHighDuty);
  s.i2cSclFrequency = r.sclHz;
  s.i2cLowCount = r.lowCount;
  s.i2cHighCount = r.highCount;
  s.i2cHighDuty = r.highDuty;
}

namespace {

const char* const kSda[] = {"SDA"};
const char* const kScl[] = {"SCL"};
const char* const kSdaOrAlternative[] = {"SDA", "(SDA)"};
const char* const kSclOrAlternative[] = {"SCL", "(SCL)"};

// Either line missing is enough for the warning, and it is raised once even when both are missing.
// Code generation goes on afterwards.
void RequireI2cPins(CDev_Parent& dev, std::span<const char* const> sda, std::span<const char* const> scl) {
  if (!AnySelected(dev, sda) || !AnySelected(dev, scl)) AddWarning("I2C : Select one pair of SDA/SCL", false);
}

}  // namespace

void RequireSdaScl(CDev_Parent& dev) { RequireI2cPins(dev, kSda, kScl); }
void RequireSdaSclOrAlternative(CDev_Parent& dev) { RequireI2cPins(dev, kSdaOrAlternative, kSclOrAlternative); }

// ---- Timer channel --------------------------------------------------------------------------

void MakeSafe(TimerSettings& t) {
  // A mode outside 0..2 becomes 0, the plain timer, and the TDR keeps its low 16 bits, so 0x12345
  // becomes 0x2345. The period is not touched here; FitTimerChannel raises it where the form asks
  // for a floor.
  t.mode = ClampIndex(t.mode, 3, 0);
  t.tdr &= 0xFFFF;
  t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
}

// The order of the items matters, because ShowTimerChannel finds them again by position: period at
// 3, frequency at 4, then TDR where the form has it, then polarity and duty.
void AddTimerChannelItems(CDev_Parent& dev, CGridProperty* g, const TimerSettings& t, const TimerForm& form) {
  common::AddTimerHeadItems(dev, g, t);
  if (form.tdr) {
    common::AddTimerTailItems(dev, g, t);
    return;
  }
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  // The frequency is derived from the period in milliseconds, so 2 ms shows 500 Hz. A period of 0
  // shows 1.0 to avoid dividing by zero.
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", t.periodMs == 0 ? 1.0 : 1000 / t.periodMs),
                  "Specifies the timer or PWM frequency");
  dev.AddComboProperty(g, t.highFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.dutyPercent), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

bool StoreTimerChannelEdit(TimerSettings& t, const CGridProperty* prop) { return common::StoreTimerCoreEdit(t, prop); }

void ShowTimerChannel(CGridProperty* g, const TimerSettings& t, const TimerForm& form) {
  // Polarity and duty mean something in PWM mode only, so both are hidden in timer and capture
  // mode.
  const bool pwm = t.mode == 2;
  // Without the TDR item the polarity and duty stand one place earlier.
  const int polarity = form.tdr ? 6 : 5;
  ShowItem(g, polarity, pwm);
  ShowItem(g, polarity + 1, pwm);
  SetItemText(g, polarity + 1, Fmt("%.6lf", t.dutyPercent));
  // The TDR item is hidden in each mode, yet its text is still refreshed below.
  if (form.tdr) ShowItem(g, 5, false);
  SetItemText(g, 3, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 4, Fmt("%.6lf", 1000 / t.periodMs));
  if (form.tdr) SetItemText(g, 5, Fmt("0x%04X", t.tdr & 0xFFFF));
}

// Needs the clock of the current refresh in Hz as fx. A form without periodFloor hands its period
// to the search unchanged; with the floor, 0, a negative value and NaN all become about 0.0001 ms.
void FitTimerChannel(TimerSettings& t, double fx, const TimerForm& form) {
  // Not as common::FloorTimerPeriod: a period that is no number takes the floor as well.
  if (form.periodFloor && !(t.periodMs > 0)) t.periodMs = kRefreshPeriodFloor;
  common::FitTimerOnClock(t, fx, form.order);
}

// Passes on the prescaler index, count and duty count exactly as the last FitTimerChannel left
// them, so after a change of clock, period or duty the fit has to run again before this.
void EmitTimerChannel(CDev_Parent& dev, int n, const TimerSettings& t, bool portOutput, bool warnCapture,
                      IrqEnable irq) {
  // The search runs at every refresh before the code, so the period here is never 0.
  common::EmitTnCrTimerInit(dev, n,
                            {t.mode, t.periodMs, t.dutyPercent, t.highFirst, t.interrupt, t.prescalerIndex, t.count,
                             t.dutyCount},
                            portOutput, warnCapture, irq);
}

// ---- UART -----------------------------------------------------------------------------------

void EmitUARTInitByPinNames(CDev_Parent& dev, const common::UctrlUart& u, const UartPins& pins, IrqEnable rx,
                            IrqEnable tx) {
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(u.Summary(), h, nullptr);
  // The pin check only warns; the init function is written in full either way. A null warning text
  // switches the check off for that line.
  if (pins.rxWarning && !AnySelected(dev, pins.rx)) AddWarning(pins.rxWarning, false);
  if (pins.txWarning && !AnySelected(dev, pins.tx)) AddWarning(pins.txWarning, false);
  // This plain assignment has to precede the interrupt and speed line, which ORs into the same
  // register and so keeps the bit set here.
  AddCodeLine("activate UART", h, "UCTRL2 = 0x02;");
  AddCodeLine("Async/Sync, bit count, parity", h, Fmt("UCTRL1 = 0x%02X;", u.Control1()));
  AddCodeLine("interrupt, speed", h, Fmt("UCTRL2 |= 0x%02X;", u.Control2()));
  AddCodeLine("enable line when you want to use wake up in STOP mode", h, "//UCTRL2 |= 0x10;");
  AddCodeLine("stop bit", h, Fmt("UCTRL3 = 0x%02X;", u.Control3()));
  // The ninth data bit lives in UCTRL3, so the hints for it are written only for 9-bit frames.
  if (u.dataBits == 9) {
    AddCodeLine("enable line when you want to set Tx 9th bit", h, "//UCTRL3 |= 0x02;");
    AddCodeLine("enable line when you want to set Rx 9th bit", h, "//UCTRL3 |= 0x01;");
  }
  // UBAUD is an eight-bit register, so only the low byte of the fitted value is written.
  AddCodeLine("baud rate", h, Fmt("UBAUD = 0x%02X;", u.baudValue & 0xFF));
  if (pins.oneEnableLine) {
    // Both enables share one register here; the routines come first, then one line.
    int bits = 0;
    // The combined line names rx.reg alone, so with oneEnableLine both IrqEnable arguments must
    // refer to the same register. Enable bits 0x08 and 0x10, for example, would give one line with
    // 0x18.
    if (u.rxInterrupt) {
      dev.EmitInterruptRoutine(rx.vector);
      bits |= rx.bit;
    }
    if (u.txInterrupt) {
      dev.EmitInterruptRoutine(tx.vector);
      bits |= tx.bit;
    }
    // With both interrupts off, neither the empty line nor the enable line is written.
    if (bits) {
      AddCodeLine(nullptr, h, nullptr);
      AddCodeLine("enable UART interrupt", h, Fmt("%s |= 0x%02X;", rx.reg, bits));
    }
  } else {
    if (u.rxInterrupt) EmitIrqEnable(dev, h, rx, "enable UART Rx interrupt");
    if (u.txInterrupt) EmitIrqEnable(dev, h, tx, "enable UART Tx interrupt");
  }

  const FuncHeader w("void UART_write(unsigned char dat)");
  DeclareFunction(w.text(), "write UART");
  // The generated code polls the status before it touches UDATA, here and in UART_read, so both
  // routines block until the hardware sets the bit they wait for.
  AddCodeLine("wait", w, "while(!(USTAT & 0x80));");
  AddCodeLine("write", w, "UDATA = dat;");
  const FuncHeader r("unsigned char UART_read()");
  DeclareFunction(r.text(), "read UART");
  AddCodeLine(nullptr, r, "unsigned char dat;");
  AddCodeLine(nullptr, r, pins.blankStatement ? OptText("") : OptText());
  AddCodeLine("wait", r, "while(!(USTAT & 0x20));");
  AddCodeLine("read", r, "dat = UDATA;");
  AddCodeLine(nullptr, r, "return\tdat;");
}

// ---- BIT and watchdog -----------------------------------------------------------------------

void MakeSafe(WdtSettings& w) {
  // Eight bits, and 0 is no period: the grid's edit makes the same cut.
  w.count &= 0xFF;
  if (w.count == 0) w.count = 1;
}

bool StoreWDTEdit(WdtSettings& w, const CGridProperty* prop) {
  int hex = 0;
  if (IsNamed(prop, "Use or not")) w.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) w.reset = IsSecondChoice(prop);
  else if (IsNamed(prop, "WDTR (8bit Hex)")) { if (ReadHexItem(prop, hex)) w.count = (hex & 0xFF) ? (hex & 0xFF) : 1; }
  else return false;
  return true;
}

// ---- Divided RC / ring oscillator clock -------------------------------------------------------

double RingClockHz(const RingClock& c) {
  // The ring oscillator's rate does not depend on the divider field.
  if (c.source != 0) return 125000.0;
  static const double kDivisor[] = {1, 2, 4, 8};
  // The divider is an index, not the divisor itself: 2 divides by 4 and gives 4 MHz. The range
  // test protects the table and lets an unknown index divide by one.
  return 16000000.0 / (c.divider >= 0 && c.divider <= 3 ? kDivisor[c.divider] : 1);
}

void ShowRingClock(CGridProperty* g, const RingClock& c) {
  // Positions follow AddClockGroup: 0 source, 1 divider, 2 system frequency. The divider is hidden
  // while the ring oscillator runs, since it has no effect on the rate then.
  ShowItem(g, 1, c.source == 0);
  SetItemText(g, 2, Fmt("%.6lf", RingClockHz(c) / 1000000));
}

void EmitRingClockInit(const RingClock& c, int keep, int ringValue, int extra) {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const double mhz = RingClockHz(c) / 1000000;
  int value = ringValue;
  if (c.source != 0) {
    AddCodeLine(Fmt("Ring OSC. (%.6lfMHz)", mhz), h, nullptr);
  } else {
    AddCodeLine(Fmt("internal RC clock (%.6lfMHz)", mhz), h, nullptr);
    // Index 1, the 8 MHz setting, is treated as the default clock: the function gets only a remark
    // and no write to SCCR.
    if (c.divider == 1) {
      AddCodeLine("Nothing to do for the default clock", h, nullptr);
      return;
    }
    // The index goes into bits 6..5 as it stands, so divider 3 (2 MHz) gives 0x60. The mask keeps
    // an index out of range from reaching other bits.
    value = (c.divider & 0x03) << 5;
  }
  // The generated line first clears the bits missing from keep and then ORs in the new ones, so
  // keep must leave out the clock bits that are to be replaced; otherwise old bits would survive.
  AddCodeLine("clock changed", h, Fmt("SCCR = (SCCR & 0x%02x) | 0x%02X;", keep, value | extra));
}

// ---- A/D converter ------------------------------------------------------------------------

namespace {
// Indexed by rightAlign.
const char* const kDataAlign[] = {"0xNNN0", "0x0NNN"};
int CountOf(std::span<const char* const> list) { return static_cast<int>(list.size()); }
}  // namespace

void MakeSafe(AdcSettings& a, const AdcForm& form) {
  // The limits come from the lists in the form, so adding a trigger or sampling name also widens
  // the range accepted here.
  a.trigger = ClampIndex(a.trigger, CountOf(form.triggers), 0);
  // The sampling option is ORed into ADCM2 below the alignment bit.
  a.sampling = ClampIndex(a.sampling, CountOf(form.samplings), form.defaultSampling);
}

void AddADCItems(CDev_Parent& dev, CGridProperty* g, const AdcSettings& a, const AdcForm& form) {
  // The two combo indexes are clamped again for display only; the settings stay as they are.
  dev.AddUseProperty(g, a.use);
  dev.AddEnableProperty("Interrupt", g, a.interrupt);
  dev.AddComboProperty(g, ClampIndex(a.trigger, CountOf(form.triggers), 0), form.triggers, "External trigger",
                       "One of: Not use or trigger source");
  dev.AddComboProperty(g, a.rightAlign ? 1 : 0, kDataAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(a.sampling, CountOf(form.samplings), 0), form.samplings, "Sampling Freq.",
                       form.samplingHelp);
}

bool StoreADCEdit(AdcSettings& a, const CGridProperty* prop) {
  // The use and interrupt items are tried first; the rest are matched by their exact item names,
  // which must agree with those in AddADCItems. False tells the caller that the item is not one of
  // the converter's.
  if (StoreUseOrInterrupt(prop, a.use, a.interrupt)) return true;
  if (IsNamed(prop, "Data align (12bit)")) a.rightAlign = IsSecondChoice(prop);
  else if (IsNamed(prop, "External trigger")) a.trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Sampling Freq.")) a.sampling = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void EmitADCInit(CDev_Parent& dev, const AdcSettings& a, int adcm, IrqEnable irq, const AdcForm& form) {
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", adcm));
  // Trigger 0 leaves the upper half clear. Other triggers go in as index minus one in bits 6..4,
  // with bit 7 set to tell the first source from none: trigger 4 gives 0x30 | 0x80 = 0xB0.
  int m2 = a.trigger != 0 ? ((((a.trigger - 1) & 0x07) * 16) | 0x80) : 0;
  if (a.rightAlign) m2 |= form.alignBit;
  // The mask works only while alignBit is a single bit, because one less then covers exactly the
  // bits below it. With 0x04 the mask is 3, so trigger 4, right alignment and sampling 3 give 0xB0
  // | 0x04 | 0x03 = 0xB7.
  m2 |= a.sampling & (form.alignBit - 1);
  AddCodeLine("trigger source, alignment, frequency", h, Fmt("ADCM2 = 0x%02X;", m2));
  if (form.slowDownLine) AddCodeLine("if (fx>10MHz), slow down ADC speed", h, "//ADCM2 |= 0x08;");
  if (a.interrupt) EmitIrqEnable(dev, h, irq, "enable ADC interrupt");

  // The start and read functions need the alignment too, because it decides where the 12 result
  // bits sit.
  common::EmitAdcmStartRead(a.rightAlign);
}

// ---- Ports ----------------------------------------------------------------------------------

void EmitAnalogPortFunctions(const CDev_Parent& dev, const FuncHeader& h) {
  AddCodeLine("Set port function", h, nullptr);
  int analog = 0;
  // Bit n of the mask stands for ANn, and the mask is split over two registers. With AN2 and AN9
  // selected it is 0x0204, so PSR0 gets 0x04 and PSR1 gets 0x02.
  for (int n = 0; n <= 14; ++n)
    if (dev.FindPinBySelectedFunction(Fmt("AN%d", n)) >= 1) analog |= 1 << n;
  AddCodeLine("AN7 ~ AN0", h, Fmt("PSR0 = 0x%02X;", analog & 0xFF));
  AddCodeLine("AN14 ~ AN8", h, Fmt("PSR1 = 0x%02X;", analog >> 8));
  // Written as a commented-out hint only: the selected UART and I2C pins are not turned into a
  // PSR2 value here.
  AddCodeLine("USART, I2C port selection", h, "//PSR2 = 0x??;");
}

// ---- Clock fields -------------------------------------------------------------------------

void ReadClockRecord(const CDataReader* in, ClockFields c) {
  if (!in) return;
  // Without a CLK record the fields keep the values the device gave them.
  if (auto rest = in->FindFirst("CLK")) {
    if (c.stop1Reduce) ScanRecord(*rest, "%d %d %d", {c.source, c.divider, *c.stop1Reduce});
    else ScanRecord(*rest, "%d %d", {c.source, c.divider});
    // What the clock and clock_init already take such values for: a source other than the RC
    // runs the ring oscillator, an unknown divider divides by one.
    c.source = ClampIndex(c.source, 2, 1);
    // An index outside 0..3 becomes 0, which matches the divide by one in RingClockHz.
    c.divider = ClampIndex(c.divider, 4, 0);
  }
}

void WriteClockRecord(CDataWriter* out, ClockFields c) {
  if (!out) return;
  // The number of fields must follow the same stop1Reduce test as in ReadClockRecord, or a device
  // could not read back its own record.
  if (c.stop1Reduce) out->Printf("CLK %d %d %d\n", c.source, c.divider, *c.stop1Reduce);
  else out->Printf("CLK %d %d\n", c.source, c.divider);
}

void AddClockGroup(CDev_Parent& dev, CPropertyGrid* grid, ClockFields c) {
  static const char* const kRingSource[] = {"Int. RC 16MHz", "Ring OSC 125KHz"};
  static const char* const kDivider[] = {"1/1", "1/2", "1/4", "1/8"};
  static const char* const kStop1[] = {"Normal", "Reduce"};
  // ShowRingClock addresses these items by position, so the order of source, divider and frequency
  // must stay. The STOP1 item comes last and can therefore be left out without moving the others.
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, ClampIndex(c.source, 2, 0), kRingSource, "Clock source", "One of: Int. RC or Ring OSC");
  dev.AddComboProperty(g, ClampIndex(c.divider, 4, 0), kDivider, "Divider", "One of: 1/1, 1/2, 1/4, 1/8");
  // The 0.1 is only a starting text; ShowRingClock replaces it with the computed frequency.
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", 0.1), "Specifies the timer period");
  if (c.stop1Reduce)
    dev.AddComboProperty(g, *c.stop1Reduce ? 1 : 0, kStop1, "STOP1 current", "One of: Normal, Reduce");
}

void StoreClockEdit(ClockFields c, const CGridProperty* prop) {
  // ClockFields is passed by value but holds references, so these assignments change the device's
  // own fields.
  if (IsNamed(prop, "Clock source")) c.source = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Divider")) c.divider = CDev_Parent::GetComboIndex(prop);
  else if (c.stop1Reduce && IsNamed(prop, "STOP1 current")) *c.stop1Reduce = IsSecondChoice(prop);
}

// ---- Whole groups -------------------------------------------------------------------------

void AddWDTGroup(CDev_Parent& dev, CPropertyGrid* grid, WdtSettings& w) {
  if (grid) common::BuildWdtGroup(dev, grid, w.use, w.reset, w.count);
}

void AddADCGroup(CDev_Parent& dev, CPropertyGrid* grid, const AdcSettings& a, const AdcForm& form) {
  if (grid) AddADCItems(dev, AddCollapsedGroup(grid, "A/D convertor"), a, form);
}

void AddTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const TimerSettings> timers,
                   const TimerForm& form) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  // The number in the sub-group name is how edits and refreshes find their way back to the
  // channel, so it must equal the index in the span.
  for (size_t n = 0; n < timers.size(); ++n)
    AddTimerChannelItems(dev, AddCollapsedSubGroup(g, Fmt("Timer%d", static_cast<int>(n))), timers[n], form);
}

void AddUARTGroup(CDev_Parent& dev, CPropertyGrid* grid, const common::UctrlUart& u, const char* rxPin,
                  bool baudDecimals) {
  // A device whose smaller packages lack the receive pin passes its name here and gets no group on
  // them. A null name skips the lookup.
  if (!grid || (rxPin && dev.FindPinByName(rxPin) < 1)) return;
  u.Build(dev, grid, baudDecimals ? "%.6lf" : "%.f");
}

void StoreUARTEdit(common::UctrlUart& u, const CGridProperty* prop) {
  // The switch for the whole block is handled here; the other items are left to the shared UART
  // block.
  if (IsNamed(prop, "Use or not")) u.use = IsSecondChoice(prop);
  else u.StoreEdit(prop);
}

bool StoreTimerGroupEdit(std::span<TimerSettings> timers, std::string_view group, const CGridProperty* prop) {
  // Position 5 is the character after "Timer", so "Timer2" gives channel 2 when the span has at
  // least three entries.
  const int n = ChannelDigit(group, 5, static_cast<int>(timers.size()));
  if (!StartsWithNoCase(group, "Timer") || n < 0) return false;
  // The result is dropped on purpose of the return value's meaning: true says that the group
  // belongs to a channel, not that the item was recognised.
  StoreTimerChannelEdit(timers[n], prop);
  return true;
}

void ShowTimerGroup(CGridProperty* group, std::span<const TimerSettings> timers, const TimerForm& form) {
  // Plain items and sub-groups without a valid channel number are passed over, so the group may
  // hold other entries as well.
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    const int n = ChannelDigit(s->GetName(), 5, static_cast<int>(timers.size()));
    if (s->IsGroup() && n >= 0) ShowTimerChannel(s, timers[n], form);
  }
}

// Item 2 is the place of the count in the watchdog group, and the text is in the same hex form
// that StoreWDTEdit reads.
void ShowWDTCount(CGridProperty* group, const WdtSettings& w) { SetItemText(group, 2, Fmt("0x%02X", w.count)); }

// ---- Records ------------------------------------------------------------------------------

namespace {

// Calls f(rest, entry) for every `tag` line whose leading number names one of `count` entries.
template <class F>
void ForEachNumbered(const CDataReader* in, const char* tag, size_t count, F&& f) {
  // The tag is matched without its number, so for a line such as "TMR1 ..." the rest begins with
  // the 1.
  in->ForEach(tag, [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is checked before f sees it, so f may index its span directly: "UART7" is skipped
    // when there are two channels. A second line with the same number calls f again for the same
    // entry.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(count)) return;
    f(rest, static_cast<size_t>(n));
  });
}


}  // namespace

void ReadWdtRecord(const CDataReader* in, WdtSettings& w) {
  // The clean-up runs only when a record was read, so without one the settings keep the values
  // they had.
  if (common::ReadWdtRecord(in, w.use, w.reset, w.count)) MakeSafe(w);
}

void ReadAdcRecord(const CDataReader* in, AdcSettings& a, const AdcForm& form) {
  if (auto rest = in->FindFirst("ADC")) {
    // The order of the fields must mirror WriteAdcRecord, since the record carries no names.
    ScanRecord(*rest, "%d %d %d %d %d", {a.use, a.interrupt, a.rightAlign, a.trigger, a.sampling});
    MakeSafe(a, form);
  }
}

void WriteAdcRecord(CDataWriter* out, const AdcSettings& a) {
  out->Printf("ADC %d %d %d %d %d\n", a.use, a.interrupt, a.rightAlign, a.trigger, a.sampling);
}

void ReadTimerRecords(const CDataReader* in, std::span<TimerSettings> timers, const TimerForm& form) {
  ForEachNumbered(in, "TMR", timers.size(), [&](std::string_view rest, size_t n) {
    TimerSettings& t = timers[n];
    // The number has already chosen the entry; k only takes it up again so that the following
    // fields line up.
    int k = 0;
    // The two layouts differ in field count: without TDR the record lacks both the spare flag and
    // the TDR value. Reading with the other form would shift the later fields into the wrong
    // settings.
    if (form.tdr)
      ScanRecord(rest, "%d %d %d %d %d %lf %d %d %lf",
                 {k, t.use, t.interrupt, t.spareFlag, t.mode, t.periodMs, t.tdr, t.highFirst, t.dutyPercent});
    else
      ScanRecord(rest, "%d %d %d %d %lf %d %lf", {k, t.use, t.interrupt, t.mode, t.periodMs, t.highFirst, t.dutyPercent});
    MakeSafe(t);
  });
}

void WriteTimerRecords(CDataWriter* out, std::span<const TimerSettings> timers, const TimerForm& form) {
  for (size_t n = 0; n < timers.size(); ++n) {
    const TimerSettings& t = timers[n];
    if (form.tdr)
      out->Printf("TMR%d %d %d %d %d %lf %d %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.spareFlag,
                  t.mode, t.periodMs, t.tdr, t.highFirst, t.dutyPercent);
    else
      out->Printf("TMR%d %d %d %d %lf %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.mode, t.periodMs,
                  t.highFirst, t.dutyPercent);
  }
}

void ReadTimerRecord(const CDataReader* in, TimerSettings& t) {
  // This layout has no channel number, so no field is set aside for one, and it always carries the
  // spare flag and the TDR value.
  if (auto rest = in->FindFirst("TMR")) {
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %lf",
               {t.use, t.interrupt, t.spareFlag, t.mode, t.periodMs, t.tdr, t.highFirst, t.dutyPercent});
    MakeSafe(t);
  }
}

void WriteTimerRecord(CDataWriter* out, const TimerSettings& t) {
  out->Printf("TMR %d %d %d %d %lf %d %d %lf\n", t.use, t.interrupt, t.spareFlag, t.mode, t.periodMs, t.tdr,
              t.highFirst, t.dutyPercent);
}

void ReadUartRecords(const CDataReader* in, std::span<common::UctrlUart> uarts) {
  ForEachNumbered(in, "UART", uarts.size(), [&](std::string_view rest, size_t n) {
    common::UctrlUart& u = uarts[n];
    int k = 0;
    ScanRecord(rest, "%d %d %d %d %d %lf %d %d %d",
               {k, u.use, u.rxInterrupt, u.txInterrupt, u.sync, u.baud, u.parity, u.dataBits, u.stopBits});
    // Each field falls back on its own: parity outside 0..2 becomes 0, data bits outside 5..9
    // become 8 and stop bits other than 1 or 2 become 1. A record with 12 data bits and 2 stop
    // bits thus loads as 8 and 2.
    u.parity = ClampIndex(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  });
}

void WriteUartRecords(CDataWriter* out, std::span<const common::UctrlUart> uarts) {
  for (size_t n = 0; n < uarts.size(); ++n) {
    const common::UctrlUart& u = uarts[n];
    out->Printf("UART%d %d %d %d %d %lf %d %d %d\n", static_cast<int>(n), u.use, u.rxInterrupt, u.txInterrupt, u.sync,
                u.baud, u.parity, u.dataBits, u.stopBits);
  }
}

// ---- Pin-change interrupts of ports 0 and 1 --------------------------------------------------

namespace {

// The port (0 or 1) and bit of a pin that can raise a pin-change interrupt, or port -1.
struct PciBit {
  int port = -1;
  int bit = 0;
};
PciBit PciBitOf(const CDev_Parent& dev, int pin) {
  // The port is in the upper bits of the code and the pin's bit in the low four, so 0x13 is port
  // 1, bit 3.
  const int code = dev.GetPortBit(pin);
  // A negative code, a port above 1 and a bit above 7 all give the default PciBit with port -1,
  // which callers must test before using it as an index.
  if (code < 0 || (code >> 4) > 1 || (code & 0x0F) > 7) return {};
  return {code >> 4, code & 0x07};
}

}  // namespace

void ReadPinChangeRecord(const CDataReader* in, PinChangeMasks& mask) {
  if (auto rest = in->FindFirst("PCI")) {
    ScanRecord(*rest, "%d %d", {mask[0], mask[1]});
    // One bit per pin of an eight-bit port.
    mask[0] &= 0xFF;
    mask[1] &= 0xFF;
  }
}

void WritePinChangeRecord(CDataWriter* out, const PinChangeMasks& mask) {
  out->Printf("PCI %d %d\n", mask[0], mask[1]);
}

void AddPinChangeItem(CDev_Parent& dev, CGridProperty* pinGroup, int pin, const PinChangeMasks& mask) {
  // Both ports are offered for each pin, and the shared function adds the item only where the pin
  // belongs to port x.
  for (int x = 0; x < 2; ++x) common::AddPinChangeItem(dev, pinGroup, pin, x, mask[x]);
}

void StorePinGroupEdit(CDev_Parent& dev, std::string_view group, const CGridProperty* prop, PinChangeMasks& mask) {
  if (!IsNamed(prop, "Pin change INT.")) {
    dev.StoreIoPortProperty(prop);
    return;
  }
  int pin = 0;
  // The pin number is read from the three characters after the leading one, so "#12 ..." gives 12.
  // If nothing can be read, pin stays 0 and fails the range test below.
  ScanRecord(group.substr(1, 3), "%d", {pin});
  const PciBit b = pin >= 1 && pin <= dev.pinCount ? PciBitOf(dev, pin) : PciBit{};
  if (b.port < 0) return;
  // Only the bit of this pin changes, so the other pins of the port keep their setting. For port
  // 1, bit 3, enabling ORs 0x08 into mask[1].
  if (IsSecondChoice(prop)) mask[b.port] |= 1 << b.bit;
  else mask[b.port] &= ~(1 << b.bit);
}

void EmitPinChangeLines(CDev_Parent& dev, const PinChangeMasks& mask) {
  static const common::PinChangeTexts kTexts[] = {
      {"PCI0", "Set pin change interrupt 0", "enable PCI0 port", "enable PCI interrupt 0"},
      {"PCI1", "Set pin change interrupt 1", "enable PCI1 port", "enable PCI interrupt 1"}};
  // The port number also selects the interrupt, so port x, its texts and vector x must keep the
  // same order.
  for (int x = 0; x < 2; ++x) common::EmitPinChange(dev, mask[x], IeOfVector(x), kTexts[x]);
}

}  // namespace dravik
