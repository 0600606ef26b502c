/*
 * Keeps the configuration of one device, from saved record and property grid to the generated
 * start-up code. Records and edits fill the settings; ComputeSettings then replaces the requested
 * periods and frequencies by the nearest ones the hardware can reach and stores the matching
 * register codes beside them. ShowGroup and the Emit methods only use these results, so a refresh
 * has to run between a change and code generation. The searches all receive their clock from
 * GetSystemClock, so a new external frequency or divider moves their results together.
 */
#include "devices/early/Rusko01.h"

#include <cmath>

#include "devices/blocks/uart/ChannelUartReadWrite.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/families/RemotePartBlocks.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/kit/TypedPeriod.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/blocks/timer/CrTimerInit.h"
#include "devices/blocks/timer/PairTimerGroup.h"
#include "devices/blocks/extint/ExtInts.h"
#include "devices/blocks/uart/UsartChannels.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kDivider[] = {"1/1", "1/2", "1/4", "1/8"};
// The order carries meaning for EmitExINTInit: an index above 1 selects edge detection and an odd
// index sets the polarity bit, so moving a label changes the generated registers.
const char* const kDetection[] = {"level HIGH", "level LOW", "edge RISING", "edge FALLING"};
const char* const kTrigger[] = {"Low", "High"};
const char* const kDataClock[] = {"fx/8", "fx/16", "fx/32", "fx/64", "fx/128", "fx/256", "fx/512", "Carrier"};
const char* const kPeriodHelp = "Specifies the timer or PWM period";

// Prescalers by clock-select code.
const int kBitPrescalers[] = {16, 32, 64, 128, 256, 512, 1024, 2048};
const int kCarrierDividers[] = {1, 2, 4, 8};
const int kTimer23Prescalers[] = {1, 2, 4, 8, 16, 64, 256};
// The prescaler table above fills codes 0 to 6, which leaves 7 as the one code that is not a
// division of fx.
constexpr int kAlternativeSelect = 7;  // EC0 or the carrier

constexpr int kVecPci = 5, kVecUartRx = 9, kVecUartTx = 10, kVecTimer0 = 13, kVecRemocon = 18, kVecKeyScan = 19,
              kVecWdt = 21, kVecBit = 22;


// Gives the highest function code of a timer: 0 is timer, 1 capture and 2 PWM, which only Timer1
// and Timer3 have. The counts in ReadRecords must stay one above these values.
int MaxFunction(int n) { return (n == 1 || n == 3) ? 2 : 1; }

// Takes the pin number from a group name by reading up to three characters after the first, so
// "#12" gives 12. A name without a number gives 0, which is no pin, since pins count from 1. The
// size test also keeps substr from throwing on an empty name.
int PinOfGroup(std::string_view name) {
  int pin = 0;
  if (name.size() < 2 || ScanRecord(name.substr(1, 3), "%d", {pin}) != 1) return 0;
  return pin;
}

}  // namespace

CDev_Rusko01::CDev_Rusko01() {
  InitDefaults();
  InitVectorTable();
}

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Rusko01::InitDefaults() {
  clockDivider = 0;
  extClockHz = 8000000.0;
  bitUse = bitInterrupt = false;
  // A period of 0 cannot be reached; the first BestFitBit raises it to 32 clocks, 0.004 ms at 8
  // MHz, and sets both codes to 0.
  bitPeriodMs = 0.0;
  bitPrescalerSelect = bitCountSelect = 7;
  for (auto& e : extInt) e = extIntSetting{};
  keyInterrupt = false;
  keyTriggerHigh = 0;
  rem = common::remote_part::RemSettings{};
  for (int n = 0; n < 4; ++n) {
    tmr[n] = common::JoinedTimer{};
    // Timer2 and Timer3 are 16 bits wide at all times; for Timer0 and Timer1 the width is a
    // setting that starts at 8.
    tmr[n].bit16 = n >= 2;
  }
  uart = common::UctrlUart{};
  wdt = common::kWdtrCount;
  pciMask = 0;
  for (int& b : bpc) b = 0;
}

void CDev_Rusko01::InitVectorTable() {
  // Position is the vector number and must fit the kVec constants. The empty first entry puts
  // external interrupt n at vector n + 1, which EmitExINTInit counts on.
  common::SetVectorsByName(*this, {"", "Ext0", "Ext1", "Ext2", "Ext3", "PCI0", "", "", "", "USART_Rx", "USART_Tx", "",
                                   "", "Timer0", "Timer1", "Timer2", "Timer3", "", "Remocon|REMOCON interrupt",
                                   "KeyScan|KEYSCAN interrupt", "", "WDT", "BIT", "EEPROM"});
}

// The divider code is a power of two: code 3 with 8 MHz gives 8000000 / 8 = 1 MHz. The clamp keeps
// a code outside 0 to 3 from reaching the shift and uses 1/1 instead.
double CDev_Rusko01::GetSystemClock() { return extClockHz / (1 << ClampIndex(clockDivider, 4, 0)); }

// Grants a pull-up to any pin without looking at its port, and refuses every feature other than
// pull-up and open drain.
bool CDev_Rusko01::PinHasFeature(int pin, int feature) {
  if (feature == PIN_PULLUP) return true;
  if (feature != PIN_OPEN_DRAIN) return false;
  // Port 0 has no open drain; the name is compared as the package writes it.
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  return name.compare(0, 2, "P0") != 0;
}

bool CDev_Rusko01::ReadRecords(const CDataReader* in) {
  // A missing BIT record leaves these fields as they were, so defaults must be in place before
  // reading if old values are not to survive.
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %lf", {bitUse, bitInterrupt, bitPeriodMs});
  common::ReadDetectionInputs(in, "EXTINT", extInt, 4);
  if (auto rest = in->FindFirst("KEY")) {
    ScanRecord(*rest, "%d %d", {keyInterrupt, keyTriggerHigh});
    // One bit per key, KS0 to KS15; higher bits from a record have no key and are dropped.
    keyTriggerHigh &= 0xFFFF;
  }
  common::remote_part::ReadRemRecord(in, rem);
  // Number of functions for Timer0 to Timer3, equal to MaxFunction(n) + 1; the odd timers have PWM
  // as their third.
  static constexpr int kFunctionCounts[] = {2, 3, 2, 3};
  common::ReadPairTimerRecords(tmr, kFunctionCounts, in);
  uart.Read(in, false);
  wdt.Read(in);
  common::ReadPinChangeRecord(pciMask, in);
  common::remote_part::ReadBpcRecords(in, bpc, 6);
  return true;
}

bool CDev_Rusko01::WriteRecords(CDataWriter* out) {
  // After a refresh the period written is the fitted one, not the number typed. Reading it back
  // finds the same period again.
  out->Printf("BIT %d %d %lf\n", bitUse, bitInterrupt, bitPeriodMs);
  common::WriteDetectionInputs(out, "EXTINT", extInt);
  out->Printf("KEY %d %d\n", keyInterrupt, keyTriggerHigh);
  common::remote_part::WriteRemRecord(out, rem);
  common::WritePairTimerRecords(tmr, out);
  uart.Write(out);
  wdt.Write(out);
  common::WritePinChangeRecord(pciMask, out);
  common::remote_part::WriteBpcRecords(out, bpc, 6);
  return true;
}

bool CDev_Rusko01::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // A file without a CLK record still counts as read, and the clock keeps its present values.
  if (auto rest = in->FindFirst("CLK")) {
  ScanRecord(*rest, "%d %lf", {clockDivider, extClockHz});
  // A divider beyond the four choices is 1/1: what the clock count and the grid take it for,
  // and what SCCR then gets.
  clockDivider = ClampIndex(clockDivider, 4, 0);
  // Besides keeping the stated range of 1 to 10 MHz, the lower limit keeps the system clock above
  // zero, by which the searches divide.
  extClockHz = ClampReal(extClockHz, 1000000.0, 10000000.0);
  }
  return true;
}

bool CDev_Rusko01::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %lf\n", clockDivider, extClockHz);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Rusko01::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extClockHz / 1000000),
                  "Specifies the external clock frequency : 1 ~ 10MHz");
  AddComboProperty(g, ClampIndex(clockDivider, 4, 0), kDivider, "Divider", "One of: 1/1, 1/2, 1/4, 1/8");
  // ShowGroup overwrites this text with the real system clock. It addresses the items by position,
  // 0 external, 1 divider and 2 system, so the order of these three additions must be kept.
  AddDisplayProperty(g, "Sys. Freq. (MHz)", Fmt("%.6lf", 0.1), "Specifies the timer period");
  return true;
}

void CDev_Rusko01::AddPinExtraItems(CGridProperty* pinGroup, int pin) {
  common::remote_part::AddPortPinItems(*this, pinGroup, pin, bpc, 6, pciMask);
}

bool CDev_Rusko01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bitUse);
  AddEnableProperty("Interrupt", g, bitInterrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bitPeriodMs), "Specifies the timer period");

  common::BuildExtIntGroup(*this, grid, extInt, "INT", kDetection, "One of: level or edge");

  g = AddCollapsedGroup(grid, "Key scan");
  // Has to remain the first item: ShowGroup expects the trigger of key n at position n + 1.
  AddEnableProperty("Interrupt", g, keyInterrupt);
  for (int n = 0; n < 16; ++n)
    AddComboProperty(g, (keyTriggerHigh >> n) & 1, kTrigger, Fmt("KS%d trigger", n), "One of: Low or High");

  common::remote_part::BuildRemoconGroup(*this, grid, rem, kDataClock);

  g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 4; ++n) {
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    const common::JoinedTimer& t = tmr[n];
    // Built anew on every pass because row 0 takes its number format from t: four hex digits when
    // Timer0 is 16 bits wide, otherwise two. Only row n is used, so t is Timer0 whenever that row
    // matters.
    const common::PairTimerItems items[] = {
        {false, "One of: 8bit or 16bit", common::PairTimerInput::External, kPeriodHelp, t.bit16 ? "0x%04X" : "0x%02X"},
        {true, nullptr, common::PairTimerInput::Timer0, kPeriodHelp, "0x%02X"},
        {false, nullptr, common::PairTimerInput::Carrier, kPeriodHelp, "0x%04X"},
        {true, nullptr, common::PairTimerInput::Carrier, kPeriodHelp, "0x%04X"}};
    common::AddPairTimerItems(*this, s, t, items[n]);
  }

  uart.Build(*this, grid, "%.6lf");

  wdt.Build(*this, grid);
  return true;
}

// ---- Edits -------------------------------------------------------------------------------

void CDev_Rusko01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& name = prop->GetName();
  const int k = GetComboIndex(prop);
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double v = 0;
  // Stores into v only for the caller's test; text that yields no number makes the condition fail,
  // and the setting keeps its old value.
  auto readReal = [&]() { return ReadItemLeadingDouble(prop, v); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Ext. Freq. (MHz)") && readReal()) extClockHz = TypedMHzAsSaved(v, 1.0, 10.0);
    else if (is("Divider")) clockDivider = k;
  }
  // A pin group's name starts with '#'. The general port handler gets the edit first, and only
  // what it declines goes on to the pin items of this part.
  if (!group.empty() && group[0] == '#' && !StoreIoPortProperty(prop))
    common::remote_part::StorePortPinItem(*this, prop, bpc, 6, pciMask);
  if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bitUse = on;
    else if (is("Interrupt")) bitInterrupt = on;
    else if (is("Period (ms)") && readReal()) bitPeriodMs = v;
  }
  common::StoreExtIntEdit(extInt, prop, "INT");
  if (EqualsNoCase(group, "Key scan")) {
    int n = -1;
    if (is("Interrupt")) {
      // Two characters after "KS" are enough for the key number: "KS12 trigger" gives 12 and "KS3
      // trigger" gives 3. The range test keeps the shift within the 16 key bits.
      keyInterrupt = on;
    } else if (StartsWithNoCase(name, "KS") && ScanRecord(std::string_view(name).substr(2, 2), "%d", {n}) == 1 &&
               n >= 0 && n <= 15) {
      keyTriggerHigh = on ? (keyTriggerHigh | (1 << n)) : (keyTriggerHigh & ~(1 << n));
    }
  }
  common::remote_part::StoreRemoconEdit(rem, prop);
  if (StartsWithNoCase(group, "Timer")) {
    // The outer group "Timer/Capture/PWM" passes the prefix test too; the digit at position 5, as
    // in "Timer2", marks the group of a single timer.
    const int n = ChannelDigit(group, 5, 4);
    if (n >= 0) StoreTimerEdit(n, prop);
  }
  if (StartsWithNoCase(group, "UART")) early::StoreUsartItem(uart, prop);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
}

void CDev_Rusko01::StoreTimerEdit(int n, const CGridProperty* prop) {
  common::StorePairTimerEdit(tmr[n], prop, MaxFunction(n) + 1, true);
}

// ---- Refresh -----------------------------------------------------------------------------

void CDev_Rusko01::ComputeSettings() {
  // Bounds come before GetSystemClock and the searches. Timer1 is switched off at the end when
  // Timer0 is used with 16 bits, and since this changes the setting itself, Timer1 stays off when
  // Timer0 goes back to 8 bits.
  clockDivider = ClampIndex(clockDivider, 4, 0);
  if (wdt.wdtCount < 1) wdt.wdtCount = 1;
  const double fx = GetSystemClock();
  BestFitBit(fx);
  BestFitCarrier(fx);
  // Timer0 first: Timer1 on "Timer0 input" counts with Timer0's prescaler.
  common::PreparePairTimers(tmr);
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  BestFitTimer2(fx);
  BestFitTimer3(fx);
  // A 16-bit Timer0 takes Timer1 as its high byte.
  if (tmr[0].use && tmr[0].bit16) tmr[1].use = false;
  BestFitBaud(fx);
}

void CDev_Rusko01::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const double fx = GetSystemClock();
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    SetItemText(g, 0, Fmt("%.6lf", extClockHz / 1000000));
    ShowOption(SubItem(g, 1), clockDivider);
    SetItemText(g, 2, Fmt("%.6lf", fx / 1000000));
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
    for (int p = 0; p < g->GetSubItemsCount(); ++p) {
      CGridProperty* port = g->GetSubItem(p);
      for (int s = 0; s < port->GetSubItemsCount(); ++s) {
        CGridProperty* pinGroup = port->GetSubItem(s);
        const int portBit = GetPortBit(PinOfGroup(pinGroup->GetName()));
        if (portBit < 0) continue;
        // The port number sits above the low four bits and the pin's bit in the lowest three: 0x23
        // is bit 3 of port 2.
        const int x = portBit >> 4, b = portBit & 7;
        // Only ports 0 to 5 have an entry in bpc, and only port 0 has pin change interrupts.
        if (x <= 5) ShowOption(pinGroup->FindSubItem("BPC"), (bpc[x] >> b) & 1);
        if (x == 0) ShowOption(pinGroup->FindSubItem("Pin change INT."), (pciMask >> b) & 1);
      }
    }
  } else if (EqualsNoCase(name, "Basic interval timer")) {
    SetItemText(g, 2, Fmt("%.6lf", bitPeriodMs));
  } else if (EqualsNoCase(name, "REMOCON")) {
    common::remote_part::ShowRemoconGroup(grid, rem);
  } else if (EqualsNoCase(name, "Key scan")) {
    // A trigger row appears only while some pin is set to that key's function. A hidden key keeps
    // its trigger bit, and EmitKeyScanInit masks it out.
    for (int n = 0; n < 16; ++n) ShowItem(g, n + 1, FindPinBySelectedFunction(Fmt("KS%d", n)) > 0);
  } else if (StartsWithNoCase(name, "Timer")) {
    early::ShowPairTimerGroup(g, tmr, 0x08, true);
  } else if (StartsWithNoCase(name, "UART")) {
    uart.Show(g);
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  }
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Rusko01::BestFitBit(double fx) {
  // The limits are the shortest and longest products of the loops below: 16 * 2 = 32 clocks and
  // 2048 * 256 = 524288 clocks.
  const double t = ClampReal(bitPeriodMs / 1000, 32 / fx, 524288 / fx);
  NearestFit fit;
  // Starting at t itself means a candidate must lie within one whole period of the target to be
  // taken.
  fit.bestError = t;
  int bi = 0, bk = 0;
  for (int i = 0; i < 8; ++i)
    for (int k = 0; k < 8; ++k)
      if (fit.Offer(std::fabs(t - kBitPrescalers[i] / fx * (2 << k)))) {
        bi = i;
        bk = k;
      }
  bitPrescalerSelect = bi;
  bitCountSelect = bk;
  // Writes the reachable period back over the request. A wish of 1 ms at 8 MHz is 8000 clocks; the
  // nearest product is 8192, so the setting becomes 1.024 ms.
  bitPeriodMs = kBitPrescalers[bi] / fx * (2 << bk) * 1000;
}

void CDev_Rusko01::BestFitCarrier(double fx) {
  // Works on the period in seconds, not the frequency. The longest one is 255 counts at divider 8,
  // hence 2040 clocks.
  const double t = ClampReal(1 / rem.carrierFreq, 1 / fx, 2040 / fx);
  NearestFit fit;
  fit.bestError = t;
  int bj = 3, bn = 1;
  for (int j = 3; j >= 0; --j)
    for (int n = 1; n <= 255; ++n)
      if (fit.Offer(std::fabs(t - static_cast<double>(n) * kCarrierDividers[j] / fx))) {
        bj = j;
        bn = n;
      }
  rem.carrierDivider = bj;
  // At 8 MHz a request of 38000 Hz is about 210.5 clocks; 211 counts at divider 1 come closest,
  // and the frequency becomes about 37915 Hz.
  rem.carrierFreq = 1 / (static_cast<double>(bn) * kCarrierDividers[bj] / fx);
  double r = rem.carrierDuty / 100;
  if (r >= 1) r = 1;
  NearestFit duty;
  duty.bestError = r;
  int h = 1;
  // Splits the bn counts into high and low, leaving at least one of each, so 100 percent yields bn
  // - 1 high. With 211 counts and 33 percent the result is 70 high and 141 low, shown as about
  // 33.18 percent. When bn is 1 the loop does not run, and h stays 1 with no low count.
  for (int c = 1; c <= bn - 1; ++c)
    if (duty.Offer(std::fabs(r - static_cast<double>(c) / bn))) h = c;
  rem.carrierHighCount = h;
  rem.carrierLowCount = bn - h;
  rem.carrierDuty = static_cast<double>(h) / bn * 100;
}

void CDev_Rusko01::BestFitTimer0(double fx) { early::FitPairLowerTimer(tmr[0], fx); }

// Needs Timer0 already fitted, because its settings go into this search.
void CDev_Rusko01::BestFitTimer1(double fx) { early::FitPairUpperTimer(tmr[1], tmr[0], fx); }

void CDev_Rusko01::BestFitTimer2(double fx) {
  static const common::TimerFitRule rule = {kTimer23Prescalers, kAlternativeSelect, {}};
  // The null pointer stands where Timer1's search passes Timer0: this timer has no partner to
  // count from. Its period count can use the full 16 bits.
  common::FitPairTimer(tmr[2], nullptr, fx, rule, 65535);
}

void CDev_Rusko01::BestFitTimer3(double fx) {
  static const common::TimerFitRule rule = {kTimer23Prescalers, kAlternativeSelect, {}, 65535, 1};
  common::FitPairTimer(tmr[3], nullptr, fx, rule, 65535);
}

void CDev_Rusko01::BestFitBaud(double fx) { uart.Fit(fx); }

// ---- Code generation ------------------------------------------------------------------

bool CDev_Rusko01::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitBITInit();
  EmitExINTInit();
  EmitKeyScanInit();
  common::remote_part::EmitRemocon(*this, rem, kVecRemocon, "- RDRH, RDRL, CRC, RoDR, RoB", kDataClock);
  // Timer0 and Timer1 are emitted by one call since they can form a single 16-bit timer; Timer2
  // and Timer3 each have a method of their own.
  early::EmitEightBitPair(*this, tmr, extInt,
                          {"PWM1HR", "PWM1PR", "PWM1DR", {"IE2", 0x02, kVecTimer0}, {"IE2", 0x04, kVecTimer0 + 1}});
  EmitTimer2Init();
  EmitTimer3Init();
  EmitUARTInit();
  EmitWDTInit();
  return true;
}

void CDev_Rusko01::EmitPortInit() {
  common::remote_part::EmitBpcPortRegisters(*this, 6, 1, bpc, 6);
  common::remote_part::EmitPort0PinChange(*this, pciMask, kVecPci);
}

void CDev_Rusko01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  const int divider = ClampIndex(clockDivider, 4, 0);
  // The code times 32 lands in bits 5 and 6 of SCCR, so 1/8, code 3, gives 0x60. For 1/1 no
  // register write is generated.
  if (divider != 0)
    AddCodeLine("set clock divider", h, Fmt("SCCR = 0x%02X;", divider * 32));
  else
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
  // The statement carries its own comment marks into the generated source, so it has no effect
  // there unless the user uncomments it.
  AddCodeLine("set CBYS", h, "//SCCR |= 0x10;");
}

void CDev_Rusko01::EmitBITInit() {
  if (!bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  AddCodeLine(Fmt("period = %lfmS", bitPeriodMs), h, nullptr);
  // Prescaler code in bits 4 to 6, count code in bits 0 to 2, and bit 3 set at all times:
  // prescaler code 1 with count code 7 gives 0x1F.
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", ((bitPrescalerSelect & 7) << 4) | 0x08 | (bitCountSelect & 7)));
  if (bitInterrupt) {
    // IE3 is shared with key scan (0x02) and the watchdog (0x08), so the bit is added with |= to
    // keep theirs.
    AddCodeLine("Enable BIT interrupt", h, "IE3 |= 0x10;");
    EmitInterruptRoutine(kVecBit);
  }
}

void CDev_Rusko01::EmitExINTInit() {
  if (!early::OpenExtIntInit(*this, extInt)) return;
  const FuncHeader h("void ExINT_init()");
  int edge = 0, pola = 0, ie = 0, enab = 0;
  for (int n = 0; n < 4; ++n) {
    const extIntSetting& e = extInt[n];
    if (!e.use) continue;
    enab |= 1 << n;
    // Each input has two bits in EIEDGE but one in EIPOLA. Input 2 on "edge FALLING", index 3,
    // adds 0x30 to EIEDGE, 0x04 to EIPOLA and 0x04 to EIENAB; its interrupt adds 0x08 to IE.
    if (e.detection > 1) edge |= 3 << (2 * n);
    if (e.detection & 1) pola |= 1 << n;
    if (e.interrupt) {
      ie |= 1 << (n + 1);
      EmitInterruptRoutine(n + 1);
    }
  }
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", edge & 0xFF));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", pola));
  // Placed after the detection mode and before the enable, so that a flag raised earlier or by the
  // mode change does not trigger an interrupt at once.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  if (ie) AddCodeLine("INT. 3,2,1,0", h, Fmt("IE |= 0x%02X;", ie));
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enab));
}

void CDev_Rusko01::EmitKeyScanInit() {
  int keys = 0;
  for (int n = 0; n < 16; ++n)
    if (FindPinBySelectedFunction(Fmt("KS%d", n)) > 0) keys |= 1 << n;
  // Without a pin set to a key function there is nothing to scan, and neither the function nor its
  // interrupt is generated.
  if (keys == 0) return;
  const FuncHeader h("void KeyScan_init()");
  OpenInitFunction(h, "initialize Key Scan");
  AddCodeLine("set KS7 ~ 0", h, Fmt("SMRR0 = 0x%02X;", keys & 0xFF));
  AddCodeLine("set KS15 ~ 8", h, Fmt("SMRR1 = 0x%02X;", keys >> 8));
  // Keeps trigger bits only for keys that have a pin. With KS0 and KS9 selected, keys is 0x0201; a
  // stored trigger value of 0x0202 shrinks to 0x0200, so SRLC0 gets 0x00 and SRLC1 gets 0x02.
  const int high = keys & keyTriggerHigh;
  AddCodeLine("trigger KS7 ~ 0", h, Fmt("SRLC0 = 0x%02X;", high & 0xFF));
  AddCodeLine("trigger KS15 ~ 8", h, Fmt("SRLC1 = 0x%02X;", (high >> 8) & 0xFF));
  if (keyInterrupt) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("Enable KeyScan interrupt", h, "IE3 |= 0x02;");
    EmitInterruptRoutine(kVecKeyScan);
  }
}

void CDev_Rusko01::EmitTimer2Init() {
  const common::JoinedTimer& t = tmr[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  // The clock code occupies bits 2 to 4, and the carrier's 0x1C is code 7 there. Prescaler code 3
  // gives 0x0C, 0x8E with the fixed bits, 0xCE with a T2 pin selected and 0xEE for capture.
  int c = t.externalInput ? 0x1C : ClampIndex(t.prescalerSelect, 8, 0) * 4;
  if (FindPinBySelectedFunction("T2") > 0) c |= 0x40;
  c |= 0x82;
  if (t.function == 0) {
    AddCodeLine(t.externalInput ? std::string("16bit timer, use Carrier") : Fmt("16bit timer, period = %lfmS", t.periodMs),
                h, nullptr);
    AddCodeLine("timer setting", h, Fmt("T2CR = 0x%02X;", c));
  } else if (t.function == 1) {
    AddCodeLine(
        t.externalInput ? std::string("16bit capture, use Carrier") : Fmt("16bit capture, period = %lfmS", t.periodMs),
        h, nullptr);
    AddCodeLine("capture setting", h, Fmt("T2CR = 0x%02X;", c | 0x20));
    // Capture relies on external interrupt 2 being both used and enabled. The user is only warned;
    // the timer code is generated all the same.
    if (!(extInt[2].use && extInt[2].interrupt)) AddWarning("Capture2 : You have to enable Ext.interrupt 2", false);
  }
  AddCodeLine("period count High", h, Fmt("T2DRH = 0x%02X;", (t.periodCount >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T2DRL = 0x%02X;", t.periodCount & 0xFF));
  // Comes after both period bytes, so counting restarts from zero with the new period loaded.
  AddCodeLine("clear counter", h, "T2CR |= 0x01;");
  if (t.interrupt) {
    AddCodeLine("Enable Timer2 interrupt", h, "IE2 |= 0x08;");
    EmitInterruptRoutine(kVecTimer0 + 2);
  }
}

void CDev_Rusko01::EmitTimer3Init() {
  const common::JoinedTimer& t = tmr[3];
  static const early::CrTimerRegs kRegs = {"T%dDRL = 0x%02X;",  "T%dDRH = 0x%02X;",  "PWM%dPRL = 0x%02X;",
                                           "PWM%dPRH = 0x%02X;", "PWM%dDRL = 0x%02X;", "PWM%dDRH = 0x%02X;",
                                           "T%dCR2 = 0x%02X;",  "Carrier",           false};
  // The leading 3 fills each %d in the register formats, making "T3DRL" of the first. The last
  // flag tells whether external interrupt 3, which belongs to this timer's capture, is ready.
  early::EmitCrTimerInit(*this,
                         {3, t.use, t.interrupt, t.function, t.externalInput, t.periodMs, t.dutyPercent[0],
                          t.highFirst, t.prescalerSelect, t.periodCount, t.dutyCount[0],
                          extInt[3].use && extInt[3].interrupt},
                         kRegs, {"IE2", 0x10, kVecTimer0 + 3});
}

void CDev_Rusko01::EmitUARTInit() {
  if (!uart.use) return;
  const FuncHeader h("void UART_init()");
  OpenInitFunction(h, "initialize UART interface");
  AddCodeLine(uart.Summary(), h, nullptr);
  // The part's UART pins carry these names in its pin list.
  if (FindPinBySelectedFunction("MiSo") < 1) AddWarning("UART : Select pin function as MiSo", false);
  // A result below 1 means no pin has this function. As above, that only warns and does not stop
  // the UART code.
  if (FindPinBySelectedFunction("MoSi") < 1) AddWarning("UART : Select pin function as MoSi", false);
  common::EmitUctrlRegisterLines(h, uart, "UART", "");
  // Collects both enables for a single write: receive is 0x08 and transmit 0x10, so both together
  // give IE1 |= 0x18, and with neither the line is left out.
  int ie = 0;
  if (uart.rxInterrupt) {
    EmitInterruptRoutine(kVecUartRx);
    ie |= 0x08;
  }
  if (uart.txInterrupt) {
    EmitInterruptRoutine(kVecUartTx);
    ie |= 0x10;
  }
  if (ie) {
    AddCodeLine(nullptr, h, nullptr);
    AddCodeLine("enable UART interrupt", h, Fmt("IE1 |= 0x%02X;", ie));
  }
  common::EmitUdataReadWrite("void UART_write(unsigned char ch, unsigned char dat)",
                             "unsigned char UART_read(unsigned char ch)");
}

void CDev_Rusko01::EmitWDTInit() {
  wdt.EmitWdtmr(*this, {"IE3", 0x08, kVecWdt});
}
