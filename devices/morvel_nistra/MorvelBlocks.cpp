/*
 * Carries the settings of on-chip peripherals through three forms: text records in the working
 * data, labelled items in a property grid, and the C lines of generated init functions. Settings
 * are read and clamped, put into the grid, changed by edit functions that find an item by its
 * label, and printed by the emitters. The 16-bit timers need a fit between edit and output,
 * because prescaler and counts are derived there from the requested period. No settings are kept
 * here; the calling device owns them and passes them in. The functions that refresh item texts
 * address items by position, so they depend on the order in which the items were added.
 */
#include "devices/morvel_nistra/MorvelBlocks.h"

#include <vector>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "devices/blocks/i2c/I2cBlock.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/timer/TnCrTimerInit.h"
#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace morvel {

namespace {
// The position in this list is the value kept in Timer16::function, so PWM has to stay at index 2,
// which the fit and the display test for.
const char* const kFunction[] = {"Timer", "Capture", "PWM"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kOperation[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};
// Index 0 or 1 is stored directly as bit 3 of the BODR image.
const char* const kLviAction[] = {"Reset", "Interrupt"};
// The index is the two-bit voltage field of the BODR image; 0 means that no voltage is watched.
const char* const kLviVolt[] = {"Not use", "2.3V", "3.6V", "4.2V"};
// Rounded labels: 0.512 ms doubled seven times is 65.536 ms, listed as "64". The index, not the
// label, is what gets stored and written to BCCR.
const char* const kBitPeriod[] = {"0.5", "1", "2", "4", "8", "16", "32", "64"};
}  // namespace

// ---- External interrupts ---------------------------------------------------------------------

// ---- I2C --------------------------------------------------------------------------------------

void RequireSdaScl(CDev_Parent& dev) {
  // A result below 1 counts as "no pin selected". Both lines must have a pin, so one missing line
  // is enough for the warning.
  if (dev.FindPinBySelectedFunction("SDA") < 1 || dev.FindPinBySelectedFunction("SCL") < 1)
    AddWarning("I2C : Select one pair of SDA/SCL", false);
}

// The pin check is handed over as a callback, so the shared emitter can run it as part of its own
// output.
void EmitI2cLines(CDev_Parent& dev, const common::I2cSettings& s, IrqEnable irq) {
  common::EmitI2cInit(dev, s, irq, RequireSdaScl);
}

// ---- 16-bit timers ----------------------------------------------------------------------------

void ReadTimerRecords(const CDataReader* in, std::span<Timer16> timers) {
  // Without a reader the timers keep the values they already have.
  if (!in) return;
  in->ForEach("TMR", [&](std::string_view rest, std::string_view) {
    // The number is scanned alone first, because the target timer must be known before its fields
    // can be filled. Starting at -1 makes a line without a number fail the range test.
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n >= static_cast<int>(timers.size())) return;
    Timer16& t = timers[static_cast<size_t>(n)];
    // The text is scanned again from its start, which is why n leads the list a second time.
    ScanRecord(rest, "%d %d %d %d %lf %d %lf", {n, t.use, t.interrupt, t.function, t.periodMs, t.pwmHighFirst, t.pwmDuty});
    t.function = ClampIndex(t.function, 3, 0);
    t.pwmDuty = ClampReal(t.pwmDuty, 0.0, 100.0);
  });
}

// The field order has to match the scan in ReadTimerRecords. Prescaler index and counts are left
// out, since the fit derives them again from period and duty.
void WriteTimerRecords(CDataWriter* out, std::span<const Timer16> timers) {
  if (!out) return;
  for (size_t n = 0; n < timers.size(); ++n) {
    const Timer16& t = timers[n];
    out->Printf("TMR%d %d %d %d %lf %d %lf\n", static_cast<int>(n), t.use, t.interrupt, t.function, t.periodMs,
                t.pwmHighFirst, t.pwmDuty);
  }
}

// The order of these calls fixes the item positions used by ShowTimerItems: period 3, frequency 4,
// then polarity 5 and duty 6, or 6 and 7 when a TDR item is put in between.
void AddTimerItems(CDev_Parent& dev, CGridProperty* g, const Timer16& t, const int* tdr) {
  if (!g) return;
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, ClampIndex(t.function, 3, 0), kFunction, "Function", "One of: Timer, Capture, PWM");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", t.periodMs), "Specifies the timer or PWM period");
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", FrequencyOf(t.periodMs)), "Specifies the timer or PWM frequency");
  // The mask keeps the text at four hex digits even if the caller's value has higher bits set.
  if (tdr) AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", *tdr & 0xFFFF), "Specifies the TDR (CDR) register value");
  dev.AddComboProperty(g, t.pwmHighFirst ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  AddTextProperty(g, "PWM duty (%)", Fmt("%.6lf", t.pwmDuty), "Specifies the PWM duty. 20 means -> 20 vs 80");
}

// Finds the edited item by its label, so the names here must stay equal to those given in
// AddTimerItems. Combo indexes are stored as they come; only the typed numbers are limited.
void StoreTimerEdit(Timer16& t, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  double v = 0;
  if (IsNamed(prop, "Use or not")) t.use = index == 1;
  else if (IsNamed(prop, "Interrupt")) t.interrupt = index == 1;
  else if (IsNamed(prop, "Function")) t.function = index;
  else if (IsNamed(prop, "PWM polarity")) t.pwmHighFirst = index == 1;
  else if (IsNamed(prop, "Period (ms)")) {
    // Text that holds no number leaves the period alone. Zero or a negative number becomes a tiny
    // positive period, which keeps the later fit and the frequency display away from zero.
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = v <= 0 ? kTimeFloor : v;
  } else if (IsNamed(prop, "Frequency (Hz)")) {
    // The period is the only stored form, so a typed frequency is converted: 500 Hz becomes 1000 /
    // 500 = 2 ms. The floor prevents a division by zero.
    if (ReadItemLeadingDouble(prop, v)) t.periodMs = 1000 / (v <= 0 ? kTimeFloor : v);
  } else if (IsNamed(prop, "PWM duty (%)")) {
    if (ReadItemLeadingDouble(prop, v)) t.pwmDuty = ClampReal(v, 0.0, 100.0);
  }
}

// Pass `tdr` here exactly when it was passed to AddTimerItems; otherwise the positions are off by
// one and texts land in the wrong items.
void ShowTimerItems(CGridProperty* g, const Timer16& t, const int* tdr) {
  if (!g) return;
  const bool pwm = t.function == 2;
  // Shift of the items behind the TDR item: with it, polarity sits at 6 and duty at 7.
  const int k = tdr ? 1 : 0;
  if (tdr) ShowItem(g, 5, false);
  ShowItem(g, 5 + k, pwm);
  ShowItem(g, 6 + k, pwm);
  SetItemText(g, 6 + k, Fmt("%.6lf", t.pwmDuty));
  // Period and frequency are both rewritten from the same field, so editing one of them also
  // updates the other on refresh.
  SetItemText(g, 3, Fmt("%.6lf", t.periodMs));
  SetItemText(g, 4, Fmt("%.6lf", FrequencyOf(t.periodMs)));
  if (tdr) SetItemText(g, 5, Fmt("0x%04X", *tdr & 0xFFFF));
}

namespace {
// One body for the fast and the exhaustive search, so that the two can differ only in the search
// functions they call, not in how results are stored.
template <bool Brute>
void FitTimer16Impl(Timer16& t, double fx) {
  const bool pwm = t.function == 2;
  const common::ClockFit r = Brute ? common::FitClockBrute(fx, t.periodMs, kTimerPrescalers, pwm, 4, 65536)
                                   : common::FitClock(fx, t.periodMs, kTimerPrescalers, pwm, 4, 65536);
  t.prescalerIndex = r.index;
  // The register value is one less than the number of counts: 8000 counts are stored as 7999. The
  // limits 4 to 65536 thus give 3 to 65535, which fits 16 bits.
  t.periodCount = r.counts - 1;
  // The achieved period replaces the requested one, so the next refresh starts from the achieved
  // value.
  t.periodMs = r.periodMs;
  // Outside PWM the duty and its count stay as they were, so the duty percentage is still there
  // when the user switches back.
  if (!pwm) return;
  // The duty is a share of the counts just found, so this step has to follow the period fit.
  const common::DutyFit d = Brute ? common::FitDutyBrute(r.counts, t.pwmDuty) : common::FitDuty(r.counts, t.pwmDuty);
  t.dutyCount = d.dutyCount;
  t.pwmDuty = d.dutyPercent;
}
}  // namespace

void FitTimer16(Timer16& t, double fx) { FitTimer16Impl<false>(t, fx); }
void FitTimer16Brute(Timer16& t, double fx) { FitTimer16Impl<true>(t, fx); }

namespace {
void EmitTimer16Lines(CDev_Parent& dev, int n, const Timer16& t, bool portBits, IrqEnable irq) {
  if (!t.use) return;
  // Either the timer output or the PWM output on a pin asks for the port bit, and only when the
  // part uses such a bit at all.
  const bool port = portBits && (dev.FindPinBySelectedFunction(Fmt("T%d", n)) >= 1 ||
                                 dev.FindPinBySelectedFunction(Fmt("PWM%d", n)) >= 1);
  common::EmitTnCrTimerInit(dev, n,
                            {t.function, t.periodMs, t.pwmDuty, t.pwmHighFirst, t.interrupt, t.prescalerIndex,
                             t.periodCount, t.dutyCount},
                            port, false, irq);
}
}  // namespace

void EmitTimer16Init(CDev_Parent& dev, int n, const Timer16& t) {
  // For n = 2 this gives bit 0x04 and vector 14. n has to stay below 4: bit 0x10 with vector 16 is
  // what EmitBitInit uses for the basic interval timer.
  EmitTimer16Lines(dev, n, t, true, {"IE2", 1 << n, 12 + n});
}

void EmitTimer16InitNoPortBits(CDev_Parent& dev, int n, const Timer16& t, IrqEnable irq) {
  EmitTimer16Lines(dev, n, t, false, irq);
}

// ---- UART channels ----------------------------------------------------------------------------

void AddUartItems(CDev_Parent& dev, CGridProperty* g, const UartSetting& u) {
  if (!g) return;
  dev.AddUseProperty(g, u.use);
  dev.AddEnableProperty("Rx interrupt", g, u.rxInterrupt);
  dev.AddEnableProperty("Tx interrupt", g, u.txInterrupt);
  dev.AddComboProperty(g, u.sync ? 1 : 0, kOperation, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", u.baudRate), "Specifies the communication speed");
  dev.AddComboProperty(g, ClampIndex(u.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  AddSpinProperty(g, "Data bit count", u.dataBits, 5, 9, "Specifies the data bit length");
  AddSpinProperty(g, "Stop bit count", u.stopBits, 1, 2, "Specifies the stop bit length");
}

namespace {

// The channel as the UCTRL block holds it, whose register lines are the same on every UCTRL part.
common::UctrlUart AsUctrl(const UartSetting& u) {
  common::UctrlUart c;
  c.rxInterrupt = u.rxInterrupt;
  c.txInterrupt = u.txInterrupt;
  c.sync = u.sync;
  c.parity = u.parity;
  c.dataBits = u.dataBits;
  c.stopBits = u.stopBits;
  // The fitted count goes to the registers, not the rate in baud, so the baud fit must have run
  // before the lines are emitted.
  c.baudValue = u.baudCount;
  c.doubleSpeed = u.doubleSpeed;
  return c;
}

}  // namespace

// Writes the init function in two stages: the register lines channel by channel while the
// interrupt bits are collected, then one enable line per register. The read and write functions
// follow after it. With no channel in use, nothing at all is written.
void EmitUartChannels(CDev_Parent& dev, std::span<const UartSetting> uarts, std::span<const IrqEnable> rx,
                      std::span<const IrqEnable> tx, std::span<const UartEnableLine> enables,
                      void (*singlePinCheck)(CDev_Parent&)) {
  bool any = false;
  for (const UartSetting& u : uarts) any = any || u.use;
  if (!any) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // One collector per entry of `enables`. If UART0 and UART1 enable 0x01, 0x02, 0x10 and 0x20 in
  // the same register, a single line with 0x33 comes out.
  std::vector<int> bits(enables.size(), 0);
  // Registers are matched by name without regard to case. `enables` must list each register named
  // in `rx` and `tx`, since a bit for an unlisted one gets no line, while the vector's routine is
  // still requested.
  auto mark = [&](const IrqEnable& irq) {
    for (size_t k = 0; k < enables.size(); ++k)
      if (EqualsNoCase(enables[k].reg, irq.reg)) bits[k] |= irq.bit;
    dev.EmitInterruptRoutine(irq.vector);
  };
  bool first = true;
  for (size_t i = 0; i < uarts.size(); ++i) {
    const UartSetting& u = uarts[i];
    if (!u.use) continue;
    // A part with a single UART has names without a digit, so the suffix used below is empty for
    // it.
    const std::string n = singlePinCheck ? std::string() : Fmt("%d", static_cast<int>(i));
    const char* d = n.c_str();
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const char parity = u.parity == 1 ? 'E' : u.parity == 2 ? 'O' : 'N';
    // Gives for example "UART0 : ASync. 9615bps N 8 1". The cast drops the fraction of the
    // achieved rate, here 9615.38.
    AddCodeLine(Fmt("UART%s : %s %dbps %c %d %d", d, u.sync ? "Sync." : "ASync.", static_cast<int>(u.baudRate),
                    parity, u.dataBits, u.stopBits),
                h, nullptr);
    if (singlePinCheck) {
      singlePinCheck(dev);
    } else {
      dev.RequirePinFunction(Fmt("RxD%s", d), Fmt("UART%s", d));
      dev.RequirePinFunction(Fmt("TxD%s", d), Fmt("UART%s", d));
    }
    common::EmitUctrlRegisterLines(h, AsUctrl(u), Fmt("UART%s", d), d);
    // The tables may be shorter than the channel list; a channel beyond their end gets no
    // interrupt enable.
    if (u.rxInterrupt && i < rx.size()) mark(rx[i]);
    if (u.txInterrupt && i < tx.size()) mark(tx[i]);
  }
  bool anyBits = false;
  for (int b : bits) anyBits = anyBits || b != 0;
  if (anyBits) {
    AddCodeLine(nullptr, h, nullptr);
    for (size_t k = 0; k < enables.size(); ++k)
      if (bits[k]) AddCodeLine(enables[k].comment, h, Fmt("%s |= 0x%02X;", enables[k].reg, bits[k] & 0xFF));
  }

  if (singlePinCheck) {
    common::EmitUartReadWrite(-1, "UDATA", "USTAT");
    return;
  }
  // Bit i stands for channel i, so channels 0 and 2 in use give 0x05. The loop also stops at the
  // end of the infix table, which the emitter indexes by channel.
  int used = 0;
  for (size_t i = 0; i < uarts.size() && i < std::size(common::kUartNumberInfixes); ++i)
    if (uarts[i].use) used |= 1 << i;
  common::EmitChannelUartReadWrite(used, common::kUartNumberInfixes);
}

// ---- Low-voltage indicator --------------------------------------------------------------------

void BuildLviGroup(CDev_Parent& dev, CPropertyGrid* grid, int bodr) {
  CGridProperty* g = AddCollapsedGroup(grid, "LVI");
  if (!g) return;
  // Each item decodes its own bits of the image. For 0x0D, BOD is on, the action is Interrupt and
  // the voltage field is 2, "3.6V".
  dev.AddEnableProperty("BOD", g, (bodr & 0x01) != 0);
  dev.AddComboProperty(g, (bodr >> 3) & 1, kLviAction, "LVI action", "Select Reset or interrupt");
  dev.AddComboProperty(g, (bodr >> 1) & 3, kLviVolt, "LVI Volt", "One of: Not use or voltage");
}

void StoreLviEdit(int& bodr, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  // Each branch clears only its own field before setting it. Choosing voltage index 3 with an
  // image of 0x01 gives 0x07. Masking the index keeps it from spilling into neighbouring bits.
  if (IsNamed(prop, "BOD")) bodr = (bodr & ~0x01) | (index & 1);
  else if (IsNamed(prop, "LVI action")) bodr = (bodr & ~0x08) | ((index & 1) << 3);
  else if (IsNamed(prop, "LVI Volt")) bodr = (bodr & ~0x06) | ((index & 3) << 1);
}

void EmitLviInit(CDev_Parent& dev, int bodr, IrqEnable irq) {
  const FuncHeader h("void LVI_init()");
  OpenInitFunction(h, "initialize LVI, BOD");
  AddCodeLine("set LVI & BOD", h, Fmt("BODR = 0x%02X;", bodr & 0xFF));
  // Both parts are needed: 0x0D enables the interrupt, 0x09 does not, because its voltage field is
  // 0 although the action is Interrupt.
  if ((bodr & 0x06) != 0 && (bodr & 0x08) != 0) EmitIrqEnable(dev, h, irq, "Enable LVI interrupt");
}

// ---- Basic interval timer and free-run counter --------------------------------------------------

void BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int period) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(period, 8, 0), kBitPeriod, "Period (ms)", "One of: 0.512ms ~ 65.536ms");
}

void StoreBitEdit(bool& use, bool& interrupt, int& period, const CGridProperty* prop) {
  const int index = CDev_Parent::GetComboIndex(prop);
  // The helper reports whether it took the edit, so the period is looked at only for the remaining
  // item.
  if (StoreUseOrInterrupt(prop, use, interrupt)) return;
  if (IsNamed(prop, "Period (ms)")) period = index;
}

// The period is printed as it stands, without clamping, so it has to be an index within 0..7 by
// now.
void EmitBitInit(CDev_Parent& dev, bool use, bool interrupt, int period) {
  if (!use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", period & 0xFF));
  if (interrupt) EmitIrqEnable(dev, h, {"IE2", 0x10, 16}, "Enable BIT interrupt");
}

void EmitFreeRunCntInit(CDev_Parent& dev, bool use, bool interrupt) {
  if (!use) return;
  const FuncHeader h("void FreeRunCnt_init()");
  OpenInitFunction(h, "initialize Free run counter");
  AddCodeLine("enable & clear", h, "FCMR = 0xC0;");
  if (interrupt) EmitIrqEnable(dev, h, {"IE1", 0x04, 8}, "Enable Free run counter interrupt");
}

// ---- Ports and the A/D converter ------------------------------------------------------------------

namespace {
// Pairs each port number from 0 to 5 with the format of its debounce register line.
const common::PortDebounceLine kPortDebounce[] = {
    {0, "debounce", "P0DB = 0x%02X;"}, {1, "debounce", "P1DB = 0x%02X;"}, {2, "debounce", "P2DB = 0x%02X;"},
    {3, "debounce", "P3DB = 0x%02X;"}, {4, "debounce", "P4DB = 0x%02X;"}, {5, "debounce", "P5DB = 0x%02X;"}};
}  // namespace

// The caller has already opened the function `h`; only the register lines are added.
void EmitPortRegisterLines(FuncHeader h, std::span<const PortMasks> masks) {
  common::EmitPortMaskLines(h, masks, kPortDebounce);
}

void EmitPortInitLines(CDev_Parent& dev, int ports) { common::EmitPortInitMasks(dev, ports, kPortDebounce); }

void EmitAdcInit(CDev_Parent& dev, const AdcSettings& a, int adcm, IrqEnable irq) {
  if (!a.use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", adcm));
  const int trigger = ClampIndex(a.trigger, 9, 0);
  // Bit 7 turns the external trigger on and bits 6..4 hold its number less one. Trigger 3 gives
  // 0xA0; with right alignment and sampling 2 the byte becomes 0xAA.
  int mode = trigger == 0 ? 0 : 0x80 | ((trigger - 1) << 4);
  if (a.rightAlign) mode |= 0x08;
  mode |= ClampIndex(a.sampling, 6, 2);
  AddCodeLine("trigger source, alignment, frequency", h, Fmt("ADCM2 = 0x%02X;", mode));
  if (a.interrupt) EmitIrqEnable(dev, h, irq, "enable ADC interrupt");
  // The read code is written with the same alignment choice as ADCM2, so that both agree on the
  // layout of the result.
  common::EmitAdcmStartRead(a.rightAlign);
}

// ---- Records of the one-line blocks -------------------------------------------------------------

void ReadBitRecord(const CDataReader* in, bool& use, bool& interrupt, int& period) {
  // `in` is used unchecked and must not be null. The clamp below runs even without a BIT line, so
  // the period comes out valid either way.
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %d", {use, interrupt, period});
  period = ClampIndex(period, 8, 5);
}

void WriteBitRecord(CDataWriter* out, bool use, bool interrupt, int period) {
  out->Printf("BIT %d %d %d\n", use, interrupt, period);
}

void ReadFrcRecord(const CDataReader* in, bool& use, bool& interrupt) {
  // Later lines overwrite earlier ones, so the last FRC line wins.
  in->ForEach("FRC", [&](std::string_view rest, std::string_view) { ScanRecord(rest, "%d %d", {use, interrupt}); });
}

void WriteFrcRecord(CDataWriter* out, bool use, bool interrupt) { out->Printf("FRC %d %d\n", use, interrupt); }

void ReadAdcRecord(const CDataReader* in, AdcSettings& a) {
  if (auto rest = in->FindFirst("ADC"))
    ScanRecord(*rest, "%d %d %d %d %d", {a.use, a.interrupt, a.rightAlign, a.trigger, a.sampling});
  // Done even when there is no ADC line, so the two indexes are in range on return.
  a.MakeSafe();
}

// A choice outside its list falls back to the default: trigger 9 becomes 0, sampling 6 becomes 2.
void AdcSettings::MakeSafe() {
  trigger = ClampIndex(trigger, 9, 0);
  sampling = ClampIndex(sampling, 6, 2);
}

void WriteAdcRecord(CDataWriter* out, const AdcSettings& a) {
  out->Printf("ADC %d %d %d %d %d\n", a.use, a.interrupt, a.rightAlign, a.trigger, a.sampling);
}

// ---- Whole groups ---------------------------------------------------------------------------------

void BuildTimerGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const Timer16> timers) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  if (!g) return;
  for (size_t n = 0; n < timers.size(); ++n)
    AddTimerItems(dev, AddCollapsedSubGroup(g, Fmt("Timer%d", static_cast<int>(n))), timers[n]);
}

bool StoreTimerGroupEdit(std::span<Timer16> timers, std::string_view group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "Timer")) return false;
  // "Timer3" has its digit at position 5. The parent group "Timer/Capture/PWM" passes the prefix
  // test too, but has a slash there and is refused by the test for n below 0.
  const int n = ChannelDigit(group, 5, static_cast<int>(timers.size()));
  if (n < 0) return false;
  StoreTimerEdit(timers[n], prop);
  return true;
}

void ShowTimerGroup(CGridProperty* group, std::span<const Timer16> timers) {
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    const int n = ChannelDigit(sub->GetName(), 5, static_cast<int>(timers.size()));
    if (sub->IsGroup() && n >= 0) ShowTimerItems(sub, timers[n]);
  }
}

void BuildUartChannelsGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const UartSetting> uarts) {
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  if (!g) return;
  for (size_t n = 0; n < uarts.size(); ++n) {
    // A channel without an RxD pin is skipped but numbers are not closed up, so edits still reach
    // the right channel through the digit in the group name.
    if (dev.FindPinByName(Fmt("RxD%d", static_cast<int>(n))) < 1) continue;
    AddUartItems(dev, AddCollapsedSubGroup(g, Fmt("UART%d", static_cast<int>(n))), uarts[n]);
  }
}

bool StoreUartChannelEdit(std::span<UartSetting> uarts, std::string_view group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "UART")) return false;
  const int n = ChannelDigit(group, 4, static_cast<int>(uarts.size()));
  if (n < 0) return false;
  common::StoreUartChannelEdit(uarts[n], prop);
  return true;
}

void ShowUartChannels(CGridProperty* group, std::span<const UartSetting> uarts) {
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    const int n = ChannelDigit(sub->GetName(), 4, static_cast<int>(uarts.size()));
    // Item 4 is the baud rate; this replaces the typed rate with the achieved one.
    if (sub->IsGroup() && n >= 0) SetItemText(sub, 4, Fmt("%.6lf", uarts[n].baudRate));
  }
}

void BuildFrcGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt) {
  CGridProperty* g = AddCollapsedGroup(grid, "Free run counter");
  if (!g) return;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
}

bool StoreFrcEdit(bool& use, bool& interrupt, std::string_view group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "Free run counter")) return false;
  StoreUseOrInterrupt(prop, use, interrupt);
  // True means that the group belongs to this block, even if no item of it matched.
  return true;
}

// The items start with use and interrupt, and `triggers` needs an entry for each index 0 to 8.
void BuildAdcGroup(CDev_Parent& dev, CPropertyGrid* grid, const AdcSettings& a, std::span<const char* const> triggers,
                   const char* samplingHelp) {
  static const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
  static const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/16", "fx/32", "fx/64"};
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  if (!g) return;
  dev.AddUseProperty(g, a.use);
  dev.AddEnableProperty("Interrupt", g, a.interrupt);
  dev.AddComboProperty(g, ClampIndex(a.trigger, 9, 0), triggers, "External trigger", "One of: Not use or trigger source");
  dev.AddComboProperty(g, a.rightAlign ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(a.sampling, 6, 0), kSampling, "Sampling Freq.", samplingHelp);
}

bool StoreAdcEdit(AdcSettings& a, std::string_view group, const CGridProperty* prop) {
  if (!EqualsNoCase(group, "A/D convertor")) return false;
  const int index = CDev_Parent::GetComboIndex(prop);
  if (StoreUseOrInterrupt(prop, a.use, a.interrupt)) return true;
  // Raw combo indexes are stored; AdcSettings::MakeSafe brings them into range before they are
  // relied on.
  if (IsNamed(prop, "External trigger")) a.trigger = index;
  else if (IsNamed(prop, "Data align (12bit)")) a.rightAlign = index == 1;
  else if (IsNamed(prop, "Sampling Freq.")) a.sampling = index;
  return true;
}

}  // namespace morvel
