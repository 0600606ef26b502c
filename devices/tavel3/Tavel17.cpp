/*
 * Holds the settings of one microcontroller device and turns them into property-grid items, saved
 * text records and C initialization source. Values enter through ReadRecords or StoreEdit,
 * ComputeSettings replaces them with what the hardware dividers can reach, ShowValues puts the
 * results back into the grid, and GenerateCode writes them out as register assignments. The
 * searches leave prescaler codes and counts in the same settings the emitters read, so they have
 * to run before code is generated. Timer2 can count Timer1 matches, which makes the order of the
 * timer searches matter. The same class serves the Tavel16 part, where the watch timer sources and
 * Timer2's edge choice differ.
 */
#include "devices/tavel3/Tavel17.h"

#include <cctype>
#include <cmath>
#include <span>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/uart/SingleUartInit.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

constexpr tavel3::WatchdogVariant kWdtVariant{true, true, true};
// The two arrays run in parallel, and the position is also the oscillator code that
// EmitRcOrCrystalClockInit writes as position * 8. An entry for 8 MHz at position 4 thus gives
// OSCCR = 0x20.
const char* const kIntFreq[] = {"0.5", "1.0", "2.0", "4.0", "8.0", "16.0"};
const double kIntFreqHz[] = {500000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
constexpr int kDefaultClockMode = 1;
// EmitADCInit limits the trigger choice to 0..3, so the limit has to change with the length of
// this list.
const char* const kTrigger[] = {"ADST", "Timer 0 match signal", "Timer 1 A match signal", "Timer 2 A match signal"};
// The last "ADC" line of a working data file counts.
const common::AdccrlAdcForm kAdcForm{.triggers = kTrigger, .lastRecord = true};
// Position 0 means no wake-up. Positions 1..4 become a two-bit resistor code by subtracting one in
// EmitADCInit, so "300K pullup" at position 3 is written as code 2.
const char* const kWakeUp[] = {"Not use", "No pullup", "150K pullup", "300K pullup", "150K & 300K"};
const char* const kInput2[] = {"Clock", "External"};
const char* const kInput3[] = {"Clock", "External", "Timer1 match"};
// Both lists keep the same source at the same position, so a stored clock index means the same on
// either part. Position 0 has no source on Tavel16.
const char* const kWtClock17[] = {"fSub", "fx/256", "fx/128", "fx/64"};
const char* const kWtClock16[] = {"--", "fx/256", "fx/128", "fx/64"};

// The searches store the position of the chosen divider, which then serves as the register code,
// so the order of each table is fixed by the hardware. Timer2 puts its position into bits 7~5 of
// T2CRL: divider 1 at position 6 gives 0xC0. The seven entries use codes 0..6, and 7 in those bits
// (0xE0) selects the external input.
const int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescalers[] = {2048, 512, 64, 8, 4, 2, 1};
const int kTimer2Prescalers[] = {512, 128, 32, 8, 4, 2, 1};
constexpr int kFunctionCapture = 1;
constexpr int kFunctionPwm = 2;
constexpr int kInputTimer1Match = 2;
// Must equal the 13 for which ExtIntName and StoreExtIntEdit use the name EINTA.
constexpr int kEintA = 13;

const tavel3::RcCrystalClock kClock{kIntFreq, kIntFreqHz, kDefaultClockMode,
                                    {"Int. Freq. (MHz)", "One of: 500KHz, 1MHz, 2MHz, 4MHz, 8MHz, 16MHz",
                                     "Specifies the external clock frequency : 0.4 ~ 12MHz"},
                                    tavel3::kCrystalMinHz, 12000000.0};

// The first number is the vector that the emitters below pass to IrqEnable or
// EmitInterruptRoutine, so both places must agree. External interrupts 0~4 share vector 5 and 7~A
// share vector 17. Numbers 3, 4 and 16 have no entry.
const common::VectorSlot kVectors[] = {
    {0, "INT_Ext10()", "External interrupt 10"},       {1, "INT_Ext11()", "External interrupt 11"},
    {2, "INT_Ext12()", "External interrupt 12"},       {5, "INT_Ext0_4()", "External interrupt 0 ~ 4"},
    {6, "INT_Ext5()", "External interrupt 5"},         {7, "INT_Ext6()", "External interrupt 6"},
    {8, "INT_I2C()", "I2C interrupt"},                 {9, "INT_UART_Rx()", "UART Rx interrupt"},
    {10, "INT_UART_Tx()", "UART Tx interrupt"},        {11, "INT_ADC_wakeup()", "ADC wakeup interrupt"},
    {12, "INT_Timer0_OVF()", "Timer0 overflow interrupt"}, {13, "INT_Timer0()", "Timer0 interrupt"},
    {14, "INT_Timer1()", "Timer1 interrupt"},          {15, "INT_Timer2()", "Timer2 interrupt"},
    {17, "INT_Ext7_A()", "External interrupt 7, 8, 9, A"}, {18, "INT_ADC()", "ADC interrupt"},
    {19, "INT_SPI()", "SPI interrupt"},                {20, "INT_WT()", "Watch timer interrupt"},
    {21, "INT_WDT()", "Watch-dog timer interrupt"},    {22, "INT_BIT()", "BIT interrupt"},
};
// The fourteen pins whose debounce bits EmitPortInit packs: P35 and P06~P02 go into P03DB, P23~P20
// and P13~P10 into P12DB.
const char* const kDebouncePins[] = {"P35", "P06", "P05", "P04", "P03", "P02", "P23",
                                     "P22", "P21", "P20", "P13", "P12", "P11", "P10"};
// The 23 is one more than the highest vector number in kVectors and has to grow with it.
const tavel3::PartInfo kInfo{&kClock, 23, kVectors, kDebouncePins};

const common::SpiLineTexts kSpiTexts = {"SPICR", "SPISR", "exchange : MiSo2 <-> MoSi2", "enable SPI interrupt"};

}  // namespace

// Inside a constructor the virtual call reaches this class's own InitDefaults, so a class derived
// from this one would have to apply its own defaults itself.
CDev_Tavel17::CDev_Tavel17() : SerialTimerPartDevice(kInfo) { InitDefaults(); }

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Tavel17::InitDefaults() {
  // The base defaults come first so that the device's own values, set below, are the ones that
  // remain.
  PartDevice::InitDefaults();
  ResetSerialTimerBlocks();
  for (int& w : adcWakeUp) w = 0;
  buzzer = tavel3::BuzzerGroup{};
  for (auto& e : extInts) e = tavel3::ExtIntSettings{};
  i2cConditions = 0;
  spi = tavel3::SpiGroup{};
  // Has to stay after the resets above. Tavel16 starts at fx/256 because position 0 of its clock
  // list names no source.
  wt.clock = IsTavel16Part() ? 1 : 0;
}

// Unlike the block readers it calls, which return on a null reader, this method dereferences `in`
// directly and needs a valid one.
bool CDev_Tavel17::ReadRecords(const CDataReader* in) {
  adc.Read(in, kAdcForm);
  in->ForEach("WakeUp", [&](std::string_view rest, std::string_view) {
    // Up to fifteen numbers; a token that is no number ends the list, leaving the rest as it was.
    // The tokens are read where they stand, so one that is no number marks its record unread.
    auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    // Scans by hand with one position running through the text. For "0 3 9 x 2" channels 0 and 1
    // become 0 and 3, channel 2 falls back to 0 because 9 is outside the five choices, and the
    // scan ends at "x" with channels 3 to 14 unchanged.
    size_t pos = 0;
    for (int i = 0; i < 15; ++i) {
      while (pos < rest.size() && blank(rest[pos])) ++pos;
      if (pos == rest.size()) break;
      size_t end = pos;
      while (end < rest.size() && !blank(rest[end])) ++end;
      int v = 0;
      if (!ParseInt(rest.substr(pos, end - pos), v)) break;
      adcWakeUp[i] = ClampIndex(v, 5, 0);
      pos = end;
    }
  });
  bit.Read(in);
  buzzer.Read(in);
  tavel3::ReadExtInts(in, extInts);
  tavel3::ReadI2c(in, i2c, &i2cConditions);
  // With `true` every SPI record is applied in turn, so the last one in the file wins.
  spi.Read(in, true);
  // Each row holds the number of functions, the number of inputs and the TDR mask of one timer.
  // Timer2 alone has a third input, the Timer1 match, and Timer0 alone has an eight-bit TDR.
  static const tavel3::TimerLimits kLimits[] = {{3, 2, 0xFF}, {3, 2, 0xFFFF}, {3, 3, 0xFFFF}};
  ReadClosingRecords(in, kLimits, kWdtVariant);
  return true;
}

// Mirrors ReadRecords block by block. The "WakeUp" line always carries fifteen numbers, also for
// channels whose pin the package lacks, because the reader assigns them by position.
bool CDev_Tavel17::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdcForm);
  std::string line = "WakeUp";
  for (int w : adcWakeUp) line += Fmt(" %d", w);
  out->Line(line);
  bit.Write(out);
  buzzer.Write(out);
  tavel3::WriteExtInts(out, extInts);
  tavel3::WriteI2c(out, i2c, &i2cConditions);
  spi.Write(out);
  WriteClosingRecords(out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Tavel17::BuildPeripheralProperties(CPropertyGrid* grid) {
  // Having no grid counts as success, since there is nothing to fill.
  if (!grid) return true;
  // Display order of the interrupts, given as positions in extInts: EINTA is shown between 9 and
  // 10 although it is stored last.
  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, kEintA, 10, 11, 12};
  CGridProperty* adcGroup = adc.Build(*this, grid, kAdcForm);
  // Channels without a pin on the package get no item and keep their stored choice. StoreEdit
  // reads the channel number back from the "AN%d" at the start of the label, so label and parser
  // must change together.
  for (int i = 0; i < 15; ++i) {
    if (FindPinByName(Fmt("AN%d", i)) < 1) continue;
    AddComboProperty(adcGroup, ClampIndex(adcWakeUp[i], 5, 0), kWakeUp, Fmt("AN%d : Wake up INT.", i),
                     "Select wake up condition");
  }
  bit.Build(*this, grid);
  buzzer.Build(*this, grid);
  tavel3::BuildExtInts(*this, grid, extInts, kExtIntOrder, true);
  if (CGridProperty* g = common::BuildI2cGroup(*this, grid, i2c, "This bit is Read Only, just for reference")) {
    AddYesNoProperty("Gen. Start condition", g, (i2cConditions & 1) != 0);
    AddYesNoProperty("Gen. Stop condition", g, (i2cConditions & 2) != 0);
  }
  // GenerateCode repeats this test, so a package without the MiSo pin shows no SPI group and gets
  // no SPI code even if the stored settings have SPI in use.
  if (FindPinByName("MiSo") >= 1) spi.Build(*this, grid);
  CGridProperty* timerGroup = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 3; ++n) BuildTimerSubGroup(AddCollapsedSubGroup(timerGroup, Fmt("Timer%d", n)), n);
  tavel3::BuildUart(*this, grid, uart);
  // The word sp_SFR0.values[0] is shared: its low byte holds the watch-dog clock choice and bits 8
  // + n hold the timer edge choices read by RisingEdge. The watch-dog block therefore replaces
  // only the low byte.
  wdt.Build(*this, grid, kWdtVariant, sp_SFR0.values[0]);
  wt.Build(*this, grid, IsTavel16Part() ? kWtClock16 : kWtClock17, "Select clock source");
  return true;
}

// Items are later addressed by position, so the order of the calls matters. The shared items take
// positions 0 to 8 for the 16-bit timers, the one-shot item follows at 9 and the clock edge item
// at 10.
void CDev_Tavel17::BuildTimerSubGroup(CGridProperty* g, int n) {
  tavel3::TimerSettings& t = timers[n];
  // Timer0's PWM has no polarity choice.
  if (n == 0) t.pwmPolarity = false;
  if (n == 2)
    tavel3::BuildTimerItems(*this, g, t, kInput3, "One of: clock, external, Timer1 match", false);
  else
    tavel3::BuildTimerItems(*this, g, t, kInput2, "One of: clock or external input", n == 0);
  if (n == 0) return;
  AddOneShotProperty(g, n);
  // This condition must match hasEdge in ShowTimerGroup, or that method would address an item 10
  // that was not built.
  if (n == 1 || !IsTavel16Part()) AddClockEdgeProperty(g, n);
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Tavel17::StoreEdit(const std::string& group, CGridProperty* prop) {
  // The edit is offered to the blocks one after another, and each takes it only if the group title
  // is its own.
  const std::string& name = prop->GetName();
  const int index = GetComboIndex(prop);
  if (EqualsNoCase(group, "A/D convertor")) {
    adc.Store(prop, kAdcForm);
    // Two characters after "AN" are enough for channels 0 to 14: "AN12 : Wake up INT." yields
    // "12", and "AN3 : Wake up INT." yields "3 ", which scans as 3. With no number there the
    // channel stays -1 and nothing is stored.
    if (name.rfind("AN", 0) == 0) {
      int channel = -1;
      ScanRecord(std::string_view(name).substr(2, 2), "%d", {channel});
      if (channel >= 0 && channel < 15) adcWakeUp[channel] = index;
    }
  }
  bit.StoreEdit(group, prop);
  buzzer.StoreEdit(group, prop);
  tavel3::StoreExtIntEdit(extInts, group, prop);
  if (tavel3::StoreI2cEdit(i2c, group, prop)) {
    // Each item replaces only its own bit. With the start bit set (1), choosing Yes for stop gives
    // (1 & ~2) | 2 = 3.
    if (IsNamed(prop, "Gen. Start condition")) i2cConditions = (i2cConditions & ~1) | (index & 1);
    else if (IsNamed(prop, "Gen. Stop condition")) i2cConditions = (i2cConditions & ~2) | ((index & 1) << 1);
  }
  spi.StoreEdit(group, prop);
  // The three numbers are the TDR masks of the timers. A negative result means that the edit
  // belonged to no timer, so the edge choice is not looked at.
  if (const int n = StoreTimerEdit(group, prop, {{{0xFF}, {0xFFFF}, {0xFFFF}}}); n >= 0)
    StoreClockEdgeProperty(name, n, prop);
  tavel3::StoreUartEdit(uart, group, prop);
  wdt.StoreEdit(group, prop, kWdtVariant, sp_SFR0.values[0]);
  wt.StoreEdit(group, prop, true);
}

// Each search overwrites the requested value with the one it achieved, so the next refresh starts
// from a value that the hardware can produce. Everything depends on fx, hence a clock change needs
// a new run for all blocks.
void CDev_Tavel17::ComputeSettings() {
  const double fx = GetSystemClock();
  bit.Fit(fx);
  buzzer.Fit(fx);
  tavel3::FitSclInto(i2c, fx);
  // The timers are handled in ascending order because Timer2's search reads Timer1's results. The
  // PWM rule at the end of a pass matters for the same reason: a PWM Timer1 has its input set back
  // to the clock before Timer2's pass tests it.
  for (int n = 0; n < 3; ++n) {
    tavel3::TimerSettings& t = timers[n];
    // Written as a negated comparison so that a value that is not a number is caught as well as
    // zero and negative ones. The display code later divides 1000 by this period.
    if (!(t.periodMs > 0)) t.periodMs = tavel3::kRefreshPeriodFloor;
    switch (n) {
      case 0: BestFitTimer0(fx); break;
      case 1: BestFitTimer1(fx); break;
      default: BestFitTimer2(fx); break;
    }
    // PWM counts the clock only.
    if (t.function == kFunctionPwm) t.inputSource = 0;
  }
  common::FitUartChannel(uart, fx, true);
}

// Expects settings that ComputeSettings has already fitted. The SPI group can be absent, in which
// case its Show finds no group and does nothing.
void CDev_Tavel17::ShowValues(CPropertyGrid* grid) {
  bit.Show(grid);
  buzzer.Show(grid);
  tavel3::ShowI2c(grid, i2c, 8);
  spi.Show(grid);
  tavel3::ForEachTimerGroup(grid, 3, [this](CGridProperty* s, int n) { ShowTimerGroup(s, n); });
  ShowClosingValues(grid);
}

// Tells whether the timer's period can be computed from the system clock. Timer2 fed by Timer1
// matches qualifies only while Timer1 itself counts the clock; with Timer1 on its external input,
// both timers return false and show their TDR instead of a period.
bool CDev_Tavel17::ClockDriven(int n) const {
  const tavel3::TimerSettings& t = timers[n];
  if (n < 2) return t.inputSource == 0;
  return !(t.inputSource == 1 || (t.inputSource == kInputTimer1Match && timers[1].inputSource != 0));
}

void CDev_Tavel17::ShowTimerGroup(CGridProperty* g, int n) {
  const tavel3::TimerSettings& t = timers[n];
  const bool clock = ClockDriven(n);
  tavel3::ShowTimerItems(g, t, clock, n == 0);
  const bool hasEdge = n == 1 || (n == 2 && !IsTavel16Part());
  if (hasEdge) ShowItem(g, 10, t.function != kFunctionPwm && !clock);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Tavel17::BestFitTimer0(double fx) {
  tavel3::TimerSettings& t = timers[0];
  // In PWM mode the count is fixed at 255, so the period can be set only through the prescaler and
  // the typed value moves to a reachable one. FitTimer0Pwm is not given kTimer0Prescalers, so a
  // change to that table does not reach this branch.
  if (t.function == kFunctionPwm) {
    common::Timer0PwmFit r = common::FitTimer0Pwm(fx, t.periodMs, t.pwmDuty);
    t.prescaler = r.index;
    t.count = 255;
    t.periodMs = r.periodMs;
    t.dutyCount = r.duty.dutyCount;
    t.pwmDuty = r.duty.dutyPercent;
    return;
  }
  // External pulses have no known rate, so there is nothing to search and the low eight bits of
  // the TDR are the count.
  if (t.inputSource != 0) {
    tavel3::TakeExternalCount(t, 0xFF);
    return;
  }
  // At 8 MHz a period of 1 ms is 8000 clocks, which divider 32 turns into exactly 250 counts. The
  // stored results are index 3 and count 249.
  tavel3::FitTimerCount(t, fx, kTimer0Prescalers, 256);
}

// The `true` lets the shared search take over the external input. Timer2 passes `false` because it
// deals with its two other inputs before calling the search.
void CDev_Tavel17::BestFitTimer1(double fx) { tavel3::FitTimerCounts(timers[1], fx, kTimer1Prescalers, true); }

void CDev_Tavel17::BestFitTimer2(double fx) {
  tavel3::TimerSettings& t = timers[2];
  // PWM skips this test and the next one and goes straight to the clock search, whatever input is
  // still stored.
  if (t.function != kFunctionPwm && t.inputSource == 1) {
    tavel3::TakeExternalCount(t, 0xFFFF);
    return;
  }
  if (t.function != kFunctionPwm && t.inputSource == kInputTimer1Match) {
    t.prescaler = tavel3::kTimerExternalCode;
    // When Timer1 counts external pulses its period says nothing about real time, so no multiple
    // can be computed and the TDR is used as the count.
    if (timers[1].inputSource != 0) {
      tavel3::TakeExternalCount(t, 0xFFFF);
      return;
    }
    // Counts Timer1's matches, at the period Timer1's search found in this refresh.
    common::MultipleFit r = common::FitMultiple(timers[1].periodMs, t.periodMs, 4, 65536);
    // The counter is loaded with one less than the number of matches. With Timer1 at 2 ms and 1000
    // ms wanted, 500 matches are needed and 499 is stored.
    t.count = r.counts - 1;
    t.periodMs = r.periodMs;
    return;
  }
  tavel3::FitTimerCounts(t, fx, kTimer2Prescalers, false);
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Tavel17::GenerateCode() {
  // The steps below only format stored codes and counts, so ComputeSettings must have run since
  // the last edit.
  EmitPortInit();
  tavel3::EmitRcOrCrystalClockInit(*this, kClock);
  EmitADCInit();
  // An IrqEnable names the enable register, the bit to set and the vector number from kVectors.
  bit.Emit(*this, IrqEnable{"IE3", 0x10, 22});
  buzzer.Emit();
  EmitExINTInit();
  tavel3::EmitI2cInitOnI2ccr(*this, i2c, i2cConditions & 0x03, IrqEnable{"IE1", 0x04, 8});
  if (FindPinByName("MiSo") >= 1) spi.Emit(*this, kSpiTexts, IrqEnable{"IE3", 0x02, 19});
  // Timer0 captures on external interrupt 10, Timer1 on 11 and Timer2 on 12. Each timer is told
  // whether its interrupt is on, so that a capture without it can be reported.
  common::EmitEightBitTimer0(*this, tavel3::EightBitTimer0Of(timers[0], extInts[10].use && extInts[10].interrupt));
  EmitTimer1Init();
  EmitTimer2Init();
  tavel3::EmitUart(*this, uart, {"UART", "RXD", "TXD", true, true});
  if (wdt.use)
    common::EmitWdt(*this, wdt.count, wdt.Resets(kWdtVariant), UsesWdtrc(), wdt.Interrupts(kWdtVariant));
  wt.Emit(*this);
  return true;
}

void CDev_Tavel17::EmitPortInit() {
  // P03DB takes P06~P02 from bits 6~2 of the port mask down to bits 4~0 and keeps P35 at bit 5:
  // P06 (0x40) becomes 0x10. The debounce clock bits 7~6 stay 0. P12DB holds P23~P20 in its upper
  // half and P13~P10 in its lower half.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock), bit5~0=P35,P06~02 debounce", "P03DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return ((m[0].debounce >> 2) & 0x1F) | (m[3].debounce & 0x20); }},
      {1, "debounce : P23~20, P13~10", "P12DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return ((m[2].debounce << 4) & 0xFF) | (m[1].debounce & 0x0F); }}};
  // The crystal pins have no pull-up.
  common::EmitPortInitMasks(*this, 4, kDebounce, -1, 0, [this](std::span<PortMasks> m) {
    // With the internal RC clock the port 3 mask stays as chosen.
    if (clkFlag) m[3].pullUp &= ~0xC0;
  });
  // Names and bits are paired by position within a row. Two functions may share a bit, as T2O and
  // PWM2O do with 0x20, because the pin select is the same for both.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSR = 0x%02X;", "P0 selection", {"AN6", "AN5", "AN4", "AN3", "AN2", "AVREF", "AN1", "AN0"}, {}},
      {"P1FSRH = 0x%02X;", "P1 selection High",
       {"AN14", "SCK", "AN13", "MoSi", "AN12", "MiSo", "AN11"}, {0x40, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02}},
      {"P1FSRL = 0x%02X;", "P1 selection Low",
       {"T2O", "PWM2O", "AN10", "T1O", "PWM1O", "AN9", "BUZO", "AN8", "AN7"},
       {0x20, 0x20, 0x40, 0x08, 0x08, 0x10, 0x02, 0x04, 0x01}},
      {"P2FSR = 0x%02X;", "P2 selection", {"SCL", "SDA"}, {0x02, 0x01}},
      {"P3FSR = 0x%02X;", "P3 selection",
       {"Xout", "Xin", "T0O", "PWM0O", "SXIN", "SXOUT", "(SCL)", "(SDA)", "TXD"},
       {0x80, 0x40, 0x20, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}

// Collects the wake-up channels first and writes the registers afterwards. `enable` has one bit
// per channel, `select` has two. For AN9 with "300K pullup" (3) the enable bit 0x200 gives ADWCRH
// = 0x02, and code 2 at bit 18 gives ADWRCR2 = 0x08.
void CDev_Tavel17::EmitADCInit() {
  if (!adc.use) return;
  const FuncHeader h("void ADC_init()");
  int enable = 0;
  unsigned select = 0;
  bool wakeUp = false;
  for (int i = 0; i < 15; ++i) {
    const int w = ClampIndex(adcWakeUp[i], 5, 0);
    const std::string an = Fmt("AN%d", i);
    if (w <= 0 || FindPinByName(an) < 1) continue;
    // A channel takes part only if its pin is really set to the analog function. Otherwise a
    // warning is given and its bits stay 0, while the rest of the code is still written.
    if (FindPinBySelectedFunction(an) >= 1) {
      enable |= 1 << i;
      wakeUp = true;
      select |= static_cast<unsigned>((w - 1) & 3) << (2 * i);
    } else {
      AddWarning(Fmt("ADC : You have to select wake up pin AN%d", i), false);
    }
  }
  common::EmitAdcSettings(*this, adc.align, ClampIndex(adc.sampling, 4, 0), kAdcForm, ClampIndex(adc.trigger, 4, 0));
  AddCodeLine("Wake-up enable Low", h, Fmt("ADWCRL = 0x%02X;", enable & 0xFF));
  AddCodeLine("Wake-up enable High", h, Fmt("ADWCRH = 0x%02X;", (enable >> 8) & 0xFF));
  for (int j = 0; j < 4; ++j)
    AddCodeLine("Wake-up R selection", h, Fmt("ADWRCR%d = 0x%02X;", j, (select >> (8 * j)) & 0xFF));
  if (adc.interrupt) {
    AddCodeLine("enable ADC interrupt", h, "IE3 |= 0x01;");
    EmitInterruptRoutine(18);
  }
  // Wake-up has its own enable bit and vector, so it works whether or not the conversion interrupt
  // is on.
  if (wakeUp) {
    AddCodeLine("enable ADC wake up interrupt", h, "IE1 |= 0x20;");
    EmitInterruptRoutine(11);
  }
  common::EmitAdccrlStartRead(adc.align, common::AdcReadSpacer::EmptyStatement);
}

void CDev_Tavel17::EmitExINTInit() {
  bool any = false;
  for (const auto& e : extInts) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  // Sets the order of the warnings only; the register layout comes from the loops below.
  static const int kCheckOrder[] = {10, 11, 12, 5, 6, 0, 1, 2, 3, 4, 7, 8, 9, kEintA};
  tavel3::WarnUnselectedExtInts(*this, extInts, kCheckOrder, true);
  auto active = [&](int n) { return extInts[n].use && extInts[n].interrupt; };
  // Detection choices 0..2 become codes 1 (rising), 2 (falling) and 3 (both), which leaves 0 for a
  // channel that is not in use.
  auto code = [&](int n) { return ClampIndex(extInts[n].detection, 3, 0) + 1; };
  int e0 = 0;
  // Channel n has bits 2n and 2n + 1. Channel 5 on the falling edge gives 2 << 10 = 0x800, which
  // appears as EIPOL0H = 0x08.
  for (int n = 0; n <= 6; ++n)
    if (extInts[n].use) e0 |= code(n) << (2 * n);
  // The second word counts its channels only with their interrupt enabled.
  static const int kSecond[] = {7, 8, 9, kEintA, 10, 11, 12};
  // The place in kSecond, not the channel number, gives the bit position: 7, 8, 9 and A fill the
  // low byte for EIPOL2, and 10 to 12 the high byte for EIPOL1. Channel 11 on both edges is at
  // place 5, so 3 << 10 gives EIPOL1 = 0x0C.
  int e1 = 0;
  for (int k = 0; k < 7; ++k)
    if (active(kSecond[k])) e1 |= code(kSecond[k]) << (2 * k);
  AddCodeLine("edge : external INT.6~4", h, Fmt("EIPOL0H = 0x%02X;", (e0 >> 8) & 0xFF));
  AddCodeLine("edge : external INT.3~0", h, Fmt("EIPOL0L = 0x%02X;", e0 & 0xFF));
  AddCodeLine("edge : external INT.12~10", h, Fmt("EIPOL1 = 0x%02X;", (e1 >> 8) & 0xFF));
  AddCodeLine("edge : external INT.A,9,8,7", h, Fmt("EIPOL2 = 0x%02X;", e1 & 0xFF));
  // The flags are cleared after the edges are set and before the interrupts are enabled, so that a
  // request latched earlier does not fire at once.
  AddCodeLine(nullptr, h, "EIFLAG0 = 0x00;");
  AddCodeLine(nullptr, h, "EIFLAG1 = 0x00;");
  // These channels share one enable bit and one vector, so a single active member is enough to
  // switch the group on.
  const bool group04 = active(0) || active(1) || active(2) || active(3) || active(4);
  const bool group7A = active(7) || active(8) || active(9) || active(kEintA);
  const tavel3::ExtIntEnable enables[] = {{active(10), {"IE", 0x01, 0}, "Enable Ext.INT.10"},
                                          {active(11), {"IE", 0x02, 1}, "Enable Ext.INT.11"},
                                          {active(12), {"IE", 0x04, 2}, "Enable Ext.INT.12"},
                                          {group04, {"IE", 0x20, 5}, "Enable Ext.INT.0~4"},
                                          {active(5), {"IE1", 0x01, 6}, "Enable Ext.INT.5"},
                                          {active(6), {"IE1", 0x02, 7}, "Enable Ext.INT.6"},
                                          {group7A, {"IE2", 0x20, 17}, "Enable Ext.INT.7,8,9,A"}};
  tavel3::EmitExtIntEnables(*this, h, enables);
}

void CDev_Tavel17::EmitTimer1Init() {
  const tavel3::TimerSettings& t = timers[1];
  if (!t.use) return;
  tavel3::WideTimerInit w = tavel3::WideTimerInitOf(t);
  // The bit is set only for the external input. EmitWideTimerInit adds it in timer mode and leaves
  // it out for capture.
  if (t.inputSource == 1 && RisingEdge(1)) w.edgeBits = 0x02;
  tavel3::EmitWideTimerInit(*this, 1, w, extInts[11].use && extInts[11].interrupt, IrqEnable{"IE2", 0x04, 14},
                            {nullptr, false, false});
}

// Written out here instead of going through EmitWideTimerInit, because that function knows only
// clock and external input and cannot select the Timer1 match.
void CDev_Tavel17::EmitTimer2Init() {
  const tavel3::TimerSettings& t = timers[2];
  if (!t.use) return;
  const FuncHeader h("void Timer2_init()");
  OpenInitFunction(h, "initialize Timer2");
  // Bits 7~5 carry the prescaler index for the clock, so index 6 gives 0xC0. The external input
  // takes 0xE0 and the Timer1 match 0xE8, whatever the prescaler field holds.
  const int code = t.inputSource == 0 ? (t.prescaler & 0x07) << 5 : t.inputSource == kInputTimer1Match ? 0xE8 : 0xE0;
  const char* suffix = t.inputSource == 1 ? " use external input EC2" : t.inputSource == 2 ? " use Timer1 match" : "";
  if (t.function == 0) {
    AddCodeLine(Fmt("16bit timer, period = %lfmS%s", t.periodMs, suffix), h, nullptr);
    AddCodeLine("timer setting High", h, "T2CRH = 0x00;");
    const int edge = (!IsTavel16Part() && t.inputSource == 1 && RisingEdge(2)) ? 0x02 : 0x00;
    AddCodeLine("timer setting Low", h, Fmt("T2CRL = 0x%02X;", code | edge));
    if (t.inputSource == 1) {
      // Goes into the generated source as a commented-out line, a hint for switching the edge by
      // hand.
      AddCodeLine("if (bit1==1) EC2 rising edge", h, "//T2CRL |= 0x02;");
      RequirePinFunction("EC2", "Timer2");
    }
  } else if (t.function == kFunctionCapture) {
    AddCodeLine(Fmt("16bit capture, period = %lfmS%s", t.periodMs, suffix), h, nullptr);
    AddCodeLine("capture setting High", h, "T2CRH = 0x10;");
    AddCodeLine("capture setting Low", h, Fmt("T2CRL = 0x%02X;", code));
    if (t.inputSource == 1) {
      AddCodeLine("if (bit1==1) EC2 rising edge", h, "//T2CRL |= 0x02;");
      RequirePinFunction("EC2", "Capture2");
    }
    // Capture depends on external interrupt 12. A missing one only produces a warning and the code
    // is written all the same.
    if (!(extInts[12].use && extInts[12].interrupt)) AddWarning("Capture2 : You have to enable Ext.interrupt 12", false);
  } else if (t.function == kFunctionPwm) {
    common::EmitWidePwmLines(h, tavel3::WidePwmLinesOf(2, t, pwmMode[2] != 0), 0, code, false);
  }
  common::EmitWidePeriodCount(h, {.n = 2, .count = t.count});
  if (t.interrupt) {
    AddCodeLine("Enable Timer2 interrupt", h, "IE2 |= 0x08;");
    EmitInterruptRoutine(15);
  }
  // The counter starts last, once mode, period and interrupt have been set.
  AddCodeLine("enable counter", h, "T2CRH |= 0x80;");
}

