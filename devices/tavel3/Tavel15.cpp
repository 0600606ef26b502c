/*
 * Turns the settings of one microcontroller into C initialisation code, and loads, saves, displays
 * and edits those settings. The constant tables at the top describe the part, and most methods
 * pass them with a settings block to shared helpers. An edit is stored into its block,
 * ComputeSettings fits timer, I2C, UART and BIT values to the system clock, ShowValues puts the
 * results in the grid, and GenerateCode writes the init functions from the same blocks. Reading
 * and writing must visit the records in the same order. Pin masks, vector slots and interrupt
 * enable bits are repeated across tables and emitters, so they have to change together.
 */
#include "devices/tavel3/Tavel15.h"

#include <cmath>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/uart/SingleUartInit.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

constexpr tavel3::WatchdogVariant kWdtVariant{false, true, true};
// The position in this list is the clock mode, shared by the two numeric tables below.
// EmitClockInit also computes register values from it, so entries can't be reordered or inserted
// without changing that code.
const char* const kIntFreq[] = {"25K", "50K", "100K", "200K", "500K", "1M", "2M", "4M", "8M"};
const double kIntFreqHz[] = {25000.0, 50000.0, 100000.0, 200000.0, 500000.0, 1000000.0, 2000000.0, 4000000.0,
                             8000000.0};
// The clock comment's MHz values; the four low-frequency ones are single-precision constants.
const double kIntFreqMHz[] = {static_cast<double>(0.025f), static_cast<double>(0.05f), static_cast<double>(0.1f),
                              static_cast<double>(0.2f),   0.5, 1.0, 2.0, 4.0, 8.0};
// Index 5 is the 1M entry.
constexpr int kDefaultClockMode = 5;
const char* const kTrigger[] = {"ADST", "Timer 1 A match signal"};
// ADC_read holds an empty line where the other parts write the indenting tab.
const common::AdccrlAdcForm kAdcForm{.triggers = kTrigger, .readSpacer = common::AdcReadSpacer::EmptyLine};
const char* const kFunction0[] = {"Timer", "Capture"};
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64"};

// Timer 0 has its own prescaler set, listed in rising order, while the wide timers' list falls
// from 2048 to 1. The two aren't interchangeable.
const int kTimer0Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
const int kWidePrescalers[] = {2048, 512, 64, 8, 4, 2, 1};
// Function index used by the PWM checks. Timer 0's own list stops at index 1, Capture.
constexpr int kFunctionPwm = 2;

const tavel3::RcCrystalClock kClock{kIntFreq, kIntFreqHz, kDefaultClockMode,
                                    {"Int. Freq.", "One of: 25KHz ~ 8MHz",
                                     "Specifies the external clock frequency : 0.4 ~ 12MHz"},
                                    tavel3::kCrystalMinHz, 12000000.0};

// A slot number is six times the enable register's index plus the bit number, with IE, IE1, IE2
// and IE3 as 0 to 3. BIT uses IE3 mask 0x10, bit 4, so 3 * 6 + 4 = 22. The IrqEnable values passed
// by the emitters must agree with these slots.
const common::VectorSlot kVectors[] = {
    {0, "INT_Ext10()", "External interrupt 10"},      {1, "INT_Ext11()", "External interrupt 11"},
    {2, "INT_Ext12()", "External interrupt 12"},      {5, "INT_Ext0()", "External interrupt 0"},
    // The I2C routine sits at 8, where its enable bit (IE1 bit 2) points.
    {8, "INT_I2C()", "I2C interrupt"},                {9, "INT_UART_Rx()", "UART Rx interrupt"},
    {10, "INT_UART_Tx()", "UART Tx interrupt"},       {11, "INT_Ext1()", "External interrupt 1"},
    {13, "INT_Timer0()", "Timer0 interrupt"},         {14, "INT_Timer1()", "Timer1 interrupt"},
    {15, "INT_Timer2()", "Timer2 interrupt"},         {18, "INT_ADC()", "ADC interrupt"},
    {20, "INT_WT()", "Watch timer interrupt"},        {21, "INT_WDT()", "Watch-dog timer interrupt"},
    {22, "INT_BIT()", "BIT interrupt"},
};
const char* const kDebouncePins[] = {"P04", "P03", "P02", "P01", "P00"};
const tavel3::PartInfo kInfo{&kClock, 23, kVectors, kDebouncePins};

}  // namespace

// During construction this call reaches this class's InitDefaults, even if a further derived class
// overrides it.
CDev_Tavel15::CDev_Tavel15() : SerialTimerPartDevice(kInfo) { InitDefaults(); }

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Tavel15::InitDefaults() {
  // The base defaults go first so that the part's own blocks are reset on top of them.
  PartDevice::InitDefaults();
  ResetSerialTimerBlocks();
  for (auto& e : extInts) e = tavel3::ExtIntSettings{};
}

// Records are taken in the order WriteRecords puts them out: A/D converter, BIT, external
// interrupts, I2C, then the closing group. Changing one side alone would make saved settings load
// into the wrong blocks.
bool CDev_Tavel15::ReadRecords(const CDataReader* in) {
  adc.Read(in, kAdcForm);
  bit.Read(in);
  tavel3::ReadExtInts(in, extInts);
  tavel3::ReadI2c(in, i2c);
  // One row per timer, in index order; timer 0 has tighter limits than timers 1 and 2.
  static const tavel3::TimerLimits kLimits[] = {{2, 1, 0xFFFF}, {3, 2, 0xFFFF}, {3, 2, 0xFFFF}};
  ReadClosingRecords(in, kLimits, kWdtVariant);
  return true;
}

bool CDev_Tavel15::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdcForm);
  bit.Write(out);
  tavel3::WriteExtInts(out, extInts);
  tavel3::WriteI2c(out, i2c);
  WriteClosingRecords(out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Tavel15::BuildPeripheralProperties(CPropertyGrid* grid) {
  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  adc.Build(*this, grid, kAdcForm);
  bit.Build(*this, grid);
  tavel3::BuildExtInts(*this, grid, extInts, kExtIntOrder);
  common::BuildI2cGroup(*this, grid, i2c);
  static const tavel3::Timer0Texts kTexts{kFunction0, "One of: Timer, Capture", "Specifies the timer or PWM period",
                                          "Specifies the timer or PWM frequency"};
  // The grid may be null here. The other builders are still called in that case, but the timer
  // groups are skipped.
  if (grid) tavel3::BuildTimer0AndWideGroups(*this, grid, timers, kTexts);
  tavel3::BuildUart(*this, grid, uart);
  wdt.Build(*this, grid, kWdtVariant, sp_SFR0.values[0]);
  wt.Build(*this, grid, kWtClock, "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Tavel15::StoreEdit(const std::string& group, CGridProperty* prop) {
  // The A/D block's Store takes no group name, so the group has to be matched here; the other
  // blocks are handed the name along with the property.
  if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop, kAdcForm);
  bit.StoreEdit(group, prop);
  tavel3::StoreExtIntEdit(extInts, group, prop);
  tavel3::StoreI2cEdit(i2c, group, prop);
  StoreTimerEdit(group, prop, {{{0xFFFF}, {0xFFFF}, {0xFFFF}}});
  tavel3::StoreUartEdit(uart, group, prop);
  wdt.StoreEdit(group, prop, kWdtVariant, sp_SFR0.values[0]);
  wt.StoreEdit(group, prop, true);
}

// Every fit uses the one clock value read at the start, so the results stay consistent with each
// other after a clock change.
void CDev_Tavel15::ComputeSettings() {
  const double fx = GetSystemClock();
  bit.Fit(fx);
  tavel3::FitSclInto(i2c, fx);
  for (int n = 0; n < 3; ++n) {
    tavel3::TimerSettings& t = timers[n];
    // Written as a negated comparison so that NaN is replaced along with zero and negative periods
    // before the searches use the value.
    if (!(t.periodMs > 0)) t.periodMs = tavel3::kRefreshPeriodFloor;
    if (n == 0) {
      BestFitTimer0(fx);
    } else {
      BestFitTimer(n, fx);
      // PWM counts the clock only.
      if (t.function == kFunctionPwm) t.inputSource = 0;
    }
  }
  common::FitUartChannel(uart, fx, true);
}

void CDev_Tavel15::ShowValues(CPropertyGrid* grid) {
  bit.Show(grid);
  tavel3::ShowI2c(grid, i2c, 6);
  tavel3::ShowTimerGroups(grid, timers, 1);
  ShowClosingValues(grid);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Tavel15::BestFitTimer0(double fx) {
  tavel3::TimerSettings& t = timers[0];
  if (t.function == kFunctionPwm) return;
  // Timer 0 is eight bits wide, hence the limit of 256 counts. At 1MHz with prescaler 2048 a tick
  // is 2.048ms, so the longest span is about 524ms.
  tavel3::FitTimerCount(t, fx, kTimer0Prescalers, 256);
}

void CDev_Tavel15::BestFitTimer(int n, double fx) { tavel3::FitTimerCounts(timers[n], fx, kWidePrescalers, true); }

// ---- Vectors and code generation --------------------------------------------------------

bool CDev_Tavel15::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  bit.Emit(*this, IrqEnable{"IE3", 0x10, 22});
  EmitExINTInit();
  tavel3::EmitI2cInitOnI2ccr(*this, i2c, 0x04, IrqEnable{"IE1", 0x04, 8});
  // Timer 0 is told whether external interrupt 10 is both used and interrupt-enabled. Timers 1 and
  // 2 pair with 11 and 12 in the same way.
  common::EmitEightBitTimer0(*this, tavel3::EightBitTimer0Of(timers[0], extInts[10].use && extInts[10].interrupt));
  EmitTimerNInit(1);
  EmitTimerNInit(2);
  tavel3::EmitUart(*this, uart, {"UST", "RXD", "TXD", true, false});
  if (wdt.use) common::EmitWdt(*this, wdt.count, wdt.Resets(kWdtVariant), UsesWdtrc());
  wt.Emit(*this);
  return true;
}

void CDev_Tavel15::EmitPortInit() {
  // Only P04 to P00 have debounce bits, so the mask keeps the clock-select bits 7~6 at zero.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock), bit4~0=P04~00 debounce", "P0DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return m[0].debounce & 0x1F; }}};
  // The crystal pins have no pull-up.
  common::EmitPortInitMasks(*this, 3, kDebounce, -1, 0, [this](std::span<PortMasks> m) {
    // Clears bits 7 and 6 of port 0 when the external clock is chosen: a pull-up mask of 0xFF
    // becomes 0x3F.
    if (clkFlag) m[0].pullUp &= ~0xC0;
  });
  // Names and masks pair up by position, and names sharing a pin are codes of one field. In P0FSRH
  // bits 3~2, AN7 is 0x04, Xout 0x08 and SCK 0x0C, so a pin can carry just one of them.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSRH = 0x%02X;", "P0 selection High",
       {"SXout", "SCK", "Xout", "AN7", "SXin", "Xin", "AN6"}, {0x10, 0x0C, 0x08, 0x04, 0x03, 0x02, 0x01}},
      {"P0FSRM = 0x%02X;", "P0 selection Middle", {"AVREF", "AN5", "SDA", "AN4"}, {0x08, 0x04, 0x02, 0x01}},
      {"P0FSRL = 0x%02X;", "P0 selection Low",
       {"SCL", "T2o", "PWM2o", "AN3", "T1o", "PWM1o", "AN2", "RxD", "MiSo", "AN1", "TxD", "MoSi", "AN0"},
       {0xC0, 0x80, 0x80, 0x40, 0x20, 0x20, 0x10, 0x08, 0x08, 0x04, 0x02, 0x02, 0x01}},
      {"P1FSR = 0x%02X;", "P1 selection",
       {"(SCK)", "(RxD)", "(MiSo)", "(TxD)", "(MoSi)", "(SCL)", "(SDA)"}, {0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}

void CDev_Tavel15::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // Enables an oscillator beside the 1 MHz one and switches over once it has settled.
  auto switchTo = [&](const char* enable, const char* osccr, const char* osc, int sccr) {
    // The order matters: the new oscillator starts while the 1MHz one still runs the chip, the
    // loop polls BITCR bit 7, and only then does SCCR switch over. Stopping the internal
    // oscillator earlier would take away the running clock. The 16ms wait also holds only at 1MHz,
    // which is why both enable values keep 0x08 set, the 1MHz code of the internal oscillator.
    AddCodeLine(enable, h, osccr);
    AddCodeLine("Set waiting time : 16ms@1MHz", h, "BITCR = 0x09;");
    AddCodeLine(Fmt("%s stabilizing time", osc), h, "while((BITCR & 0x80) == 0);");
    AddCodeLine(Fmt("Change to %s", osc), h, Fmt("SCCR = 0x%02X;", sccr));
    AddCodeLine("Disable Int. OSC", h, "OSCCR |= 0x04;");
  };
  if (clkFlag) {
    const double f = clkFreq / 1000000;
    AddCodeLine(Fmt("external clock (%lfMHz)", f), h, nullptr);
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
    // Higher crystal frequencies get lower filter codes: 12MHz gives 0, 8MHz gives 2 and 4MHz
    // gives 4. A value exactly on a threshold falls to the higher code, so 10.5 gives 1.
    const int filter = f > 10.5 ? 0 : f > 8.5 ? 1 : f > 6.5 ? 2 : f > 4.5 ? 3 : 4;
    AddCodeLine("XTAL filter", h, Fmt("XTFLSR = %02X;", filter));
    return switchTo("Enable int. 1MHz and Ext. OSC", "OSCCR = 0x0A;", "Ext. OSC", 0x01);
  }
  const int mode = tavel3::RcClockMode(*this, kClock);
  const double f = kIntFreqMHz[mode];
  AddCodeLine(f < 1 ? Fmt("internal RC clock (%.1lfKHz)", f * 1000) : Fmt("internal RC clock (%.1lfMHz)", f), h,
              nullptr);
  // With an internal clock these two pins must not be assigned to the oscillator.
  ForbidPinFunction("Xin");
  ForbidPinFunction("Xout");
  // Modes 0 to 3, 25K to 200K, come from the low-frequency oscillator, and the mode itself is the
  // LIFSR value. It is written before that oscillator is enabled and selected.
  if (mode <= 3) {
    AddCodeLine("Set Int. LF OSC", h, Fmt("LIFSR = 0x%02X;", mode));
    return switchTo("Enable int. 200KHz and 8MHz/8", "OSCCR = 0x88;", "LF OSC", 0x03);
  }
  // Modes 4 to 8 put the frequency code in OSCCR from bit 3 up: 500K gives 0x00, 1M gives 0x08 and
  // 8M gives 0x20. No settling loop is emitted on this path.
  AddCodeLine("Set Int. OSC", h, Fmt("OSCCR = 0x%02X;", (mode - 4) * 8));
  AddCodeLine("Use Int. OSC", h, "SCCR = 0x00;");
}

void CDev_Tavel15::EmitADCInit() {
  adc.Emit(*this, kAdcForm);
}

void CDev_Tavel15::EmitExINTInit() {
  bool any = false;
  for (const auto& e : extInts) any = any || e.use;
  // With no external interrupt in use, neither the function nor its call is generated.
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  static const int kCovered[] = {10, 11, 12, 0, 1};
  tavel3::WarnUnselectedExtInts(*this, extInts, kCovered);
  // Gives a two-bit edge code: 0 for an unused input, otherwise the clamped detection index plus
  // one. With detection 1 on INT.0 and 0 on INT.1, EIPOL0 becomes 2 | (1 << 2) = 0x06.
  auto edge = [&](int n) { return extInts[n].use ? ClampIndex(extInts[n].detection, 3, 0) + 1 : 0; };
  AddCodeLine("edge : external INT.1~0", h, Fmt("EIPOL0 = 0x%02X;", edge(0) | (edge(1) << 2)));
  AddCodeLine("edge : external INT.12~10", h, Fmt("EIPOL1 = 0x%02X;", edge(10) | (edge(11) << 2) | (edge(12) << 4)));
  // An input can be used with its interrupt off; it still gets its edge code above but no enable
  // bit.
  auto active = [&](int n) { return extInts[n].use && extInts[n].interrupt; };
  const tavel3::ExtIntEnable enables[] = {{active(10), {"IE", 0x01, 0}, "Enable Ext.INT.10"},
                                          {active(11), {"IE", 0x02, 1}, "Enable Ext.INT.11"},
                                          {active(12), {"IE", 0x04, 2}, "Enable Ext.INT.12"},
                                          {active(0), {"IE", 0x20, 5}, "Enable Ext.INT.0"},
                                          {active(1), {"IE1", 0x20, 11}, "Enable Ext.INT.1"}};
  tavel3::EmitExtIntEnables(*this, h, enables);
}

void CDev_Tavel15::EmitTimerNInit(int n) {
  const tavel3::TimerSettings& t = timers[n];
  if (!t.use) return;
  // Valid for n of 1 and 2 only: they give IE2 masks 0x04 and 0x08 with vectors 14 and 15. Any
  // other n would fall into the 0x08 case.
  tavel3::EmitWideTimerInit(*this, n, tavel3::WideTimerInitOf(t), extInts[10 + n].use && extInts[10 + n].interrupt,
                            IrqEnable{"IE2", n == 1 ? 0x04 : 0x08, 13 + n},
                            {"if this bit is 1, reload is disabled", false, false});
}

