/*
 * Carries the peripheral settings of LCD microcontrollers with four timers between stored records,
 * a property grid and generated C initialisation code. Records are read and made safe, grid groups
 * are built from the same members, and edits come back through StoreSharedEdit. The BestFit
 * methods turn a wanted period or baud rate into register values kept in the timer and UART
 * members, so they have to run before GenerateCode writes those values out. Differences between
 * devices come from the description behind part_, which is held by reference and must outlive the
 * object, and from virtual hooks for ports, LCD and the 16-bit timers.
 */
#include "devices/tavel2/FourTimerLcdPart.h"

#include <cmath>

#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/CarrierTimer1.h"
#include "devices/blocks/clock/RcOrExternalClock.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/uart/SingleUartInit.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {
const char* const kUartMode[] = {"Async. UART", "Sync. UART"};
const char* const kParity[] = {"Nothing", "Even", "Odd"};
const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kFunction2[] = {"Timer", "PWM"};
const char* const kInputExt[] = {"Clock", "External"};
const char* const kPolarity[] = {"Low first", "High first"};

// Serves the 8-bit Timer0 and Timer1, hence the two hex digits for the register value.
void AddPeriodItems(CGridProperty* g, const common::TimerChannel& t) {
  common::AddTimerPeriodItems(g, t.periodMs);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%02X", t.tdr), "Specifies the TDR (CDR) register value");
}
}  // namespace

CDev_FourTimerLcdPart::~CDev_FourTimerLcdPart() = default;

void CDev_FourTimerLcdPart::ResetSharedSettings() {
  ResetLcdWatchSettings();
  buzzer = {};
  for (auto& e : extInts) e = common::EdgeExtInt{};
  lcdBias2R = false;
  sio = common::SioBlock{};
  for (int n = 0; n < 4; ++n) {
    timers[n] = TimerSettings{};
    // Has to follow the assignment above, which would otherwise wipe the flag again; Timer2 and
    // Timer3 get true, Timer0 and Timer1 false.
    timers[n].sixteenBit = n >= 2;
  }
  uart = common::UartChannel{};
  wdtUse = wdtReset = false;
  wdtCount = 0;
}

// ---- Records ---------------------------------------------------------------------------------

int CDev_FourTimerLcdPart::SafeStoredCount(int value, int mask) const {
  // Without the rule a count below 1 is only cut to the register (and 0 still raised to 1).
  return SafeCount(part_.countBelowOneIsOne ? value : value & mask, mask);
}

// The result is true whatever the single readers report; their return values only decide whether
// the values just read are made safe.
bool CDev_FourTimerLcdPart::ReadRecords(const CDataReader* in) {
  // A stored clock index outside 0..3 becomes 0, so later table lookups stay in range.
  if (common::ReadAdcRecord(in, adcUse, adcInterrupt, adcDataAlign, adcClockIndex))
    adcClockIndex = ClampIndex(adcClockIndex, 4, 0);
  common::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Read(in);
  ReadEXTINT(in);
  ReadLCD(in);
  sio.Read(in);
  common::ReadTimerChannels(in, timers, false, part_.timerMadeSafe);
  ReadUART(in);
  // Without the count-below-one rule a stored -5 is first cut to -5 & 0xFF = 251; with the rule it
  // reaches SafeCount unmasked.
  if (common::ReadWdtRecord(in, wdtUse, wdtReset, wdtCount)) wdtCount = SafeStoredCount(wdtCount, 0xFF);
  if (common::ReadWtRecord(in, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount)) {
    wtPeriodIndex = ClampIndex(wtPeriodIndex, 4, 0);
    wtClockIndex = ClampIndex(wtClockIndex, 4, 0);
    // The watch timer count is seven bits wide: without the rule a stored 200 is cut to 200 & 0x7F
    // = 72.
    wtCount = SafeStoredCount(wtCount, 0x7F);
  }
  return true;
}

// Keeps the order of ReadRecords. The result does not report a failed helper, so a caller cannot
// use it to detect a missing file.
bool CDev_FourTimerLcdPart::WriteRecords(CDataWriter* out) {
  common::WriteAdcRecord(out, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  common::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Write(out);
  WriteEXTINT(out);
  WriteLCD(out);
  sio.Write(out);
  common::WriteTimerChannels(out, timers, false);
  WriteUART(out);
  common::WriteWdtRecord(out, wdtUse, wdtReset, wdtCount);
  common::WriteWtRecord(out, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

bool CDev_FourTimerLcdPart::ReadEXTINT(const CDataReader* in) {
  if (part_.extIntDetections) common::ReadEdgeExtInts(in, extInts, *part_.extIntDetections);
  else common::ReadEdgeExtInts(in, extInts);
  return in != nullptr;
}

bool CDev_FourTimerLcdPart::WriteEXTINT(CDataWriter* out) {
  common::WriteEdgeExtInts(out, extInts);
  return out != nullptr;
}

// The checks run inside the callback, after each UART line, so fields that a short line leaves out
// are checked too, with the values they already had.
bool CDev_FourTimerLcdPart::ReadUART(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("UART", [this](std::string_view rest, std::string_view) {
    // The layout must match the one WriteUART picks from the same flag. Read with the seven-value
    // format, "1 0 0 1 9600 0 8 1" would give baud 1 and parity 9600, and every later value would
    // sit one place off.
    if (part_.syncUart)
      ScanRecord(rest, "%d %d %d %d %lf %d %d %d",
                 {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud, uart.parity, uart.dataBits,
                  uart.stopBits});
    else
      ScanRecord(rest, "%d %d %d %lf %d %d %d",
                 {uart.use, uart.rxInterrupt, uart.txInterrupt, uart.baud, uart.parity, uart.dataBits, uart.stopBits});
    // Parity is an index into kParity, so anything outside 0..2 falls back to 0, no parity.
    uart.parity = ClampIndex(uart.parity, 3, 0);
    if (uart.dataBits < 5 || uart.dataBits > 9) uart.dataBits = 8;
    if (uart.stopBits < 1 || uart.stopBits > 2) uart.stopBits = 1;
  });
  return true;
}

bool CDev_FourTimerLcdPart::WriteUART(CDataWriter* out) {
  if (!out) return false;
  if (part_.syncUart)
    out->Printf("UART %d %d %d %d %lf %d %d %d\n", uart.use, uart.rxInterrupt, uart.txInterrupt, uart.sync, uart.baud,
                uart.parity, uart.dataBits, uart.stopBits);
  else
    out->Printf("UART %d %d %d %lf %d %d %d\n", uart.use, uart.rxInterrupt, uart.txInterrupt, uart.baud, uart.parity,
                uart.dataBits, uart.stopBits);
  return true;
}

// ---- Property groups -----------------------------------------------------------------------

bool CDev_FourTimerLcdPart::BuildExtInterruptProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  if (part_.extIntDetections) common::BuildEdgeExtIntGroup(*this, grid, extInts, *part_.extIntDetections);
  else common::BuildEdgeExtIntGroup(*this, grid, extInts);
  return true;
}

bool CDev_FourTimerLcdPart::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  common::BuildAdcGroup(*this, grid, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  common::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Build(*this, grid);
  BuildExtInterruptProperties(grid);
  BuildLCDProperties(grid);
  // This pin test affects the grid only; the SIO record is read and written, and sio.Emit is
  // called, without it.
  if (!part_.sioNeedsSck || FindPinByName("SCK") >= 1) sio.Build(*this, grid);
  BuildTimerProperties(grid);
  BuildUARTProperties(grid);
  common::BuildWdtGroup(*this, grid, wdtUse, wdtReset, wdtCount);
  common::BuildWtGroup(*this, grid, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

bool CDev_FourTimerLcdPart::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  // The fallback here only chooses what the grid shows; clkMode itself is not changed, and
  // GetSystemClock uses entry 3 for an index out of range.
  common::BuildRcOrExternalClockGroup(*this, grid, clkFlag, ClampIndex(clkMode, 4, part_.rcShownFallback),
                                      part_.rcOptions, part_.rcHelp, clkFreq);
  return true;
}

bool CDev_FourTimerLcdPart::BuildUARTProperties(CPropertyGrid* grid) {
  // A result below 1 means that the part has no such pin; the group is then left out, and
  // BuildPeripheralProperties goes on with the next one.
  if (!grid || FindPinByName(part_.uartRxPin) < 1) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "UART interface");
  AddUseProperty(g, uart.use);
  AddEnableProperty("Rx interrupt", g, uart.rxInterrupt);
  AddEnableProperty("Tx interrupt", g, uart.txInterrupt);
  if (part_.syncUart)
    AddComboProperty(g, uart.sync ? 1 : 0, kUartMode, "Operation", "One of: Async. or Sync. UART");
  AddTextProperty(g, "Baudrate", Fmt("%.6lf", uart.baud), "Specifies the communication speed");
  AddComboProperty(g, ClampIndex(uart.parity, 3, 0), kParity, "Parity", "One of: Nothing, Even, Odd");
  // A braced list is evaluated from left to right, so the data bit item is added ahead of the stop
  // bit item. Direct editing is switched off for both, and a null item is skipped.
  for (CGridProperty* item : {AddSpinProperty(g, "Data bit count", uart.dataBits, 5, 9, "Specifies the data bit length"),
                              AddSpinProperty(g, "Stop bit count", uart.stopBits, 1, 2, "Specifies the stop bit length")})
    if (item) item->AllowEdit(false);
  return true;
}

bool CDev_FourTimerLcdPart::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  AddTimer0Items(AddCollapsedSubGroup(g, "Timer0"));
  BuildTimer1Properties(AddCollapsedSubGroup(g, "Timer1"));
  BuildTimer2Properties(AddCollapsedSubGroup(g, "Timer2"));
  BuildTimer3Properties(AddCollapsedSubGroup(g, "Timer3"));
  return true;
}

void CDev_FourTimerLcdPart::StoreUartItem(const CGridProperty* prop, common::TypedNumber typed,
                                          common::BitCountEdit bitCounts) {
  if (IsNamed(prop, "Use or not")) uart.use = IsSecondChoice(prop);
  else common::StoreUartChannelItem(uart, prop, typed, bitCounts);
}

// Picks the settings by group name. Buzzer, SIO and LCD edits have no branch here, so the part has
// to store those itself when the result is false.
bool CDev_FourTimerLcdPart::StoreSharedEdit(const std::string& group, CGridProperty* prop, common::TypedNumber typed,
                                            common::BitCountEdit bitCounts) {
  if (EqualsNoCase(group, "A/D convertor")) {
    common::StoreAdcItem(prop, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    common::StoreBitItem(prop, bitUse, bitInterrupt, bitPeriodMs, typed);
  } else if (group.size() > 4 && StartsWithNoCase(group, "EINT") && group[4] >= '0' && group[4] <= '9') {
    // The start value 99 lies outside the table, so a number that does not scan is rejected by the
    // range test below. "EINT13" reaches the last entry, while "EINT14" is ignored and still
    // counts as handled.
    int n = 99;
    ScanRecord(std::string_view(group).substr(4), "%d", {n});
    if (n >= 0 && n < 14) common::StoreEdgeExtIntItem(extInts[n], prop);
  } else if (StartsWithNoCase(group, "Timer") && group.size() > 5) {
    // Only the character after "Timer" counts. The parent group "Timer/Capture/PWM" gives '/' -
    // '0' = -1, so it stores nothing but is reported as handled.
    const int n = group[5] - '0';
    if (n >= 0 && n <= 3) {
      // The mask follows the register width: Timer0 and Timer1 hold 8 bits, Timer2 and Timer3 hold
      // 16.
      common::StoreTimerChannelEdit(timers[n], prop, n < 2 ? 0xFF : 0xFFFF, typed);
      StoreOneShotProperty(prop->GetName(), n, prop);
    }
  } else if (StartsWithNoCase(group, "UART")) {
    StoreUartItem(prop, typed, bitCounts);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    common::StoreWdtItem(prop, wdtUse, wdtReset, wdtCount);
  } else {
    return common::StoreWatchTimerEdit(group, prop, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  }
  return true;
}

void CDev_FourTimerLcdPart::AddTimer0Items(CGridProperty* g) {
  TimerSettings& t = timers[0];
  // Timer0 offers no polarity item, so building the group clears a polarity that could otherwise
  // stay set without being visible.
  t.polarityHigh = false;
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
  AddComboProperty(g, t.extInput ? 1 : 0, kInputExt, "input source", "One of: clock or external input");
  AddPeriodItems(g, t);
  common::AddTimerDutyItem(g, t.dutyPercent);
}

// PWM is entry 1 of kFunction2 but entry 2 of Timer0's kFunction3, because Capture is missing
// here. The caller must pass an index already mapped to 0 or 1, as it is not clamped.
void CDev_FourTimerLcdPart::AddTimer1Items(CGridProperty* g, int functionIndex, bool oneShot) {
  TimerSettings& t = timers[1];
  AddUseProperty(g, t.use);
  AddEnableProperty("Interrupt", g, t.interrupt);
  AddComboProperty(g, functionIndex, kFunction2, "Function", "One of: Timer, PWM");
  AddPeriodItems(g, t);
  AddComboProperty(g, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  common::AddTimerDutyItem(g, t.dutyPercent);
  if (oneShot) AddOneShotProperty(g, 1);
}

// The first three helpers are called for whichever group is passed in; only the branches after
// them are chosen here by the group's name.
void CDev_FourTimerLcdPart::ShowSharedGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  common::ShowBitPeriod(g, bitPeriodMs);
  common::ShowBuzzerFrequency(g, buzzer.buzFrequencyHz);
  common::ShowWtCount(g, wtCount);
  if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (EqualsNoCase(name, "SIO interface")) {
    sio.Show(g);
  } else if (EqualsNoCase(name, "UART interface")) {
    // The baud rate follows the "Operation" item where the UART has one.
    SetItemText(g, part_.syncUart ? 4 : 3, Fmt("%.6lf", uart.baud));
    // Items are addressed by position, so this depends on the order in BuildUARTProperties: use is
    // 0, and the baud rate is 3, or 4 when "Operation" stands before it.
    if (CGridProperty* use = g->GetSubItem(0)) ShowOption(use, uart.use ? 1 : 0);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    SetItemText(g, 2, Fmt("0x%02X", wdtCount));
  }
}

// ---- Searches ----------------------------------------------------------------------------------

void CDev_FourTimerLcdPart::BestFitTimer0(double fx) { common::FitEightBitChannel(timers[0], fx, -1); }

void CDev_FourTimerLcdPart::BestFitTimer1(double fx) { common::FitTimer1Channel(timers[1], fx); }

// Replaces the wanted baud rate with the one the hardware can reach, so a later search after a
// clock change starts from the rounded value. The synchronous rate is fx / (2 * (n + 1)): at 8 MHz
// a wanted 100000 gives n = 39 exactly.
void CDev_FourTimerLcdPart::BestFitBaud(double fx) {
  if (!uart.sync) {
    common::UartFit r = common::FitUartAsync(fx, uart.baud);
    uart.doubleSpeed = r.doubleSpeed;
    uart.baudValue = r.value;
    uart.baud = r.baud;
    return;
  }
  // The limits are the rates for n = 255 and n = 1. At 8 MHz they are 15625 and 2000000, so a
  // wanted 9600 is raised to 15625 and ends at n = 255.
  double B = ClampReal(uart.baud, fx / 512, fx / 4);
  NearestFit fit;
  // After the clamp no error can reach fx / 4, so this start value is worse than any candidate.
  fit.bestError = fx / 4;
  int best = 255;
  for (int n = 1; n <= 255; ++n)
    if (fit.Offer(std::fabs(B - fx / (2.0 * (n + 1))))) best = n;
  uart.baudValue = best;
  uart.baud = fx / (2.0 * (best + 1));
  // The synchronous clock has no double-speed setting; a flag left over from the
  // asynchronous mode would still be written into UARTCR2.
  uart.doubleSpeed = 0;
}

// ---- Vectors and code generation --------------------------------------------------------

void CDev_FourTimerLcdPart::InitVectorTable() {
  // The position in the list is the vector number, so entries must be added in order. The
  // description's four external interrupts take 0 to 3, and the table below continues from 4.
  vectors.clear();
  for (const auto& v : part_.extIntVectors) AddVector(v[0], v[1]);
  static const char* const kVectors[][2] = {
      {"", ""},
      {"INT_Ext0_7()", "External interrupt 0 ~ 7"},
      {"", ""},
      {"", ""},
      {"", ""},
      {"INT_UART_Rx()", "UART Rx interrupt"},
      {"INT_UART_Tx()", "UART Tx interrupt"},
      {"INT_SIO()", "SIO interrupt"},
      {"INT_Timer0_OVF()", "Timer0 overflow interrupt"},
      {"INT_Timer0()", "Timer0 interrupt"},
      {"INT_Timer1()", "Timer1 interrupt"},
      {"INT_Timer2()", "Timer2 interrupt"},
      {"INT_Timer3()", "Timer3 interrupt"},
  };
  for (const auto& v : kVectors) AddVector(v[0], v[1]);
  // Position 17 is filled in both cases; dropping the empty entry would move the ADC, watch timer,
  // watch-dog and BIT vectors down by one.
  if (part_.timer3OverflowVector) AddVector("INT_Timer3_OVF()", "Timer3 overflow interrupt");
  else AddVector("", "");
  AddVector("INT_ADC()", "ADC interrupt");
  AddVector("", "");
  AddVector("INT_WT()", "Watch timer interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
}

// The limits are applied even when the base class reports failure, so the clock members are usable
// whatever the result.
bool CDev_FourTimerLcdPart::ReadClock(const CDataReader* in) {
  const bool ok = CDev_Parent::ReadClock(in);
  clkMode = ClampIndex(clkMode, 4, 3);
  clkFreq = ClampReal(clkFreq, 1000000.0, 12000000.0);
  return ok;
}

// The index is checked again because clkMode may have changed since ReadClock. The table is in MHz
// and clkFreq already in Hz, so only the table value is scaled; rcMHz must hold four entries.
double CDev_FourTimerLcdPart::GetSystemClock() {
  if (clkFlag) return clkFreq;
  return part_.rcMHz[clkMode >= 0 && clkMode <= 2 ? clkMode : 3] * 1000000.0;
}

void CDev_FourTimerLcdPart::EmitClockInit() {
  // Uses the same fallback as GetSystemClock, so the emitted clock setting and the frequency used
  // for calculations agree.
  const int mode = ClampIndex(clkMode, 4, 3);
  common::EmitRcXtalPllClockInit(*this, {.source = clkFlag ? 1 : 0, .rcIndex = mode, .rcDefault = part_.rcResetIndex,
                                         .rcMHz = part_.rcMHz[mode]});
}

// Blocks called without a condition decide for themselves whether to emit anything, as
// EmitUARTInit does with uart.use. No search is started here: the UART registers get what
// BestFitBaud last stored.
bool CDev_FourTimerLcdPart::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  if (adcUse) common::EmitAdc(*this, adcDataAlign, adcClockIndex, adcInterrupt);
  if (bitUse) common::EmitBit(*this, bitMultiplierIndex, bitPeriodMs, bitInterrupt);
  buzzer.Emit();
  EmitExINTInit();
  EmitLCDInit();
  // 11 is the place of INT_SIO() in the list InitVectorTable builds: four external entries, then
  // the eighth entry of its table.
  sio.Emit(*this, 11);
  EmitTimer0Init();
  EmitTimer1Init();
  EmitTimer2Init();
  EmitTimer3Init();
  EmitUARTInit();
  if (wdtUse) common::EmitWdt(*this, wdtCount, wdtReset);
  if (wtUse) common::EmitWt(*this, wtPeriodIndex, wtClockIndex, wtCount, wtInterrupt);
  return true;
}

void CDev_FourTimerLcdPart::EmitTimer0Init() {
  // Capture relies on external interrupt 10, so the timer code is told whether that input is both
  // used and has its interrupt on.
  common::EightBitTimer0 v = common::Timer0LinesOf(timers[0], CaptureInterruptReady(10));
  v.pwmOverflowInterrupt = true;
  if (part_.timer0OutputSelect && (Selected("T0o") || Selected("PWM0o"))) v.outputBits = 0x40;
  common::EmitEightBitTimer0(*this, v);
}

void CDev_FourTimerLcdPart::EmitTimer1Init() {
  common::CarrierTimer1Part p;
  // 0xA2 is binary 10100010, which includes bit 5; without a selected REM pin the default control
  // value stays.
  if (part_.timer1RemoteSelect && Selected("REM")) p.control = 0xA2;
  p.interruptFirst = !part_.timer1InterruptLast;
  // Where the one-shot item stores its choice in bit 0, other bits of a hand-edited record
  // must not turn on a mode the grid does not show.
  const bool repeat = part_.timer1RepeatBit0 ? (pwmMode[1] & 1) != 0 : pwmMode[1] != 0;
  // With pwmMode[1] = 2 the repeat is off where only bit 0 counts, and on for the other parts.
  common::EmitCarrierTimer1(*this, timers[1], repeat, p);
}

void CDev_FourTimerLcdPart::EmitUARTInit() {
  if (!uart.use) return;
  // The values are matched by position, so their order must follow the fields of common::UartTail.
  const common::UartTail tail{uart.rxInterrupt, uart.txInterrupt, uart.doubleSpeed, uart.stopBits, uart.dataBits, uart.baudValue};
  // Parts with only the asynchronous mode use the common init function; the rest of this method
  // writes the version that can also set the synchronous bit.
  if (!part_.syncUart) {
    common::EmitSingleUartInit(*this, tail, false, uart.baud, uart.parity, {"UART", "RxD", "TxD", false, true});
    return;
  }
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  // The cast drops the fraction in the descriptive text only: 9615.38 is shown as 9615, while the
  // divider comes from uart.baudValue.
  AddCodeLine(Fmt("UART : %s%dbps %c %d %d", uart.sync ? "Sync. " : "ASync. ", static_cast<int>(uart.baud),
                  common::UartParityLetter(uart.parity), uart.dataBits, uart.stopBits),
              h, nullptr);
  RequirePinFunction("RxD", "UART");
  RequirePinFunction("TxD", "UART");
  AddCodeLine("activate UART", h, "UARTCR2 = 0x02;");
  // Bit 6 selects the synchronous mode and is combined with the parity and data length bits in a
  // single register write.
  const int cr1 = (uart.sync ? 0x40 : 0) | common::UartFrameBits(uart.parity, uart.dataBits);
  AddCodeLine("Async/Sync, bit count, parity", h, Fmt("UARTCR1 = 0x%02X;", cr1));
  // The statement is emitted with its own comment marks, so it has no effect in the generated
  // program until someone enables it there.
  AddCodeLine("Change ACK polarity @Sync. mode", h, "//UARTCR1 |= 0x01;");
  common::EmitUartTail(*this, tail);
}
