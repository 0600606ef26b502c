/*
 * Turns the settings of one microcontroller into initialization C code and keeps them in step
 * between project records, the property grid and the generated text. ReadRecords and StoreEdit
 * fill the members, ComputeSettings then refits the bit timer, buzzer and timers to the system
 * clock, and ShowValues copies the results back into the grid. GenerateCode runs the emitters on
 * those fitted members, so a refresh has to come before it. Item labels, group names and item
 * positions tie the grid builder to StoreEdit and ShowValues, and record layouts tie ReadRecords
 * to WriteRecords.
 */
#include "devices/tavel3/Zelbo01.h"

#include <cctype>
#include <cmath>
#include <span>

#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/extint/SixInputExtInts.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

constexpr tavel3::WatchdogVariant kWdtVariant{false, false, false};
// The position in this table is the clock mode: 0 to 3 run from the low-frequency RC oscillator, 4
// is the default and 5 to 7 are higher settings of the high-frequency one. kIntFreqHz has to keep
// the same order.
const char* const kIntFreq[] = {"31.25KHz", "62.5KHz", "125KHz", "250KHz", "1.0MHz", "2.0MHz", "4.0MHz", "8.0MHz"};
const double kIntFreqHz[] = {31250.0, 62500.0, 125000.0, 250000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0};
// Mode 4 is 1.0MHz. EmitClockInit also uses it as the border between the low- and high-frequency
// oscillators, so inserting a frequency into the tables moves this value too.
constexpr int kDefaultClockMode = 4;
const char* const kEdge[] = {"Falling", "Rising", "Both"};
const char* const kTrigger[] = {"ADST", "Timer 0 match signal", "Timer 1 A match signal", "Timer 2 A match signal"};
const char* const kSampling[] = {"fx/1", "fx/2", "fx/4", "fx/8"};
const char* const kTimerOnly[] = {"Timer"};

// The order matters, because EmitTimer0Init puts the low three bits of the fitted prescaler
// number, not the divider itself, into T0CR.
const int kTimer0Prescalers[] = {4096, 1024, 256, 64, 16, 4, 1};
const int kTimer12Prescalers[] = {2048, 512, 64, 8, 4, 2, 1};
constexpr int kFunctionPwm = 2;

const tavel3::RcCrystalClock kClock{kIntFreq, kIntFreqHz, kDefaultClockMode,
                                    {"Int. Freq. (MHz)", "One of: 31.25KHz ~ 8.0MHz",
                                     "Specifies the external clock frequency : 0.4 ~ 12MHz"},
                                    tavel3::kCrystalMinHz, 12000000.0, true};

// An 8-bit count the grid keeps within 1..255: its low byte, 0 raised to 1. A stored 0 stays 0
// until the group that shows it raises it.
int CountByte(int v) {
  // Only an exact 0 passes through. 0x123 becomes 0x23, while 0x100 has a zero low byte and
  // becomes 1.
  if (v == 0) return 0;
  return (v & 0xFF) ? (v & 0xFF) : 1;
}

// The numbers must agree with the vector in each IrqEnable below. They follow the enable registers
// in steps of six: IE1 starts at 6, IE2 at 12 and IE3 at 18, so IE2 mask 0x10 (bit 4) goes with
// vector 16.
const common::VectorSlot kVectors[] = {
    {0, "INT_Ext0()", "External interrupt 0"}, {1, "INT_Ext1()", "External interrupt 1"},
    {2, "INT_Ext2()", "External interrupt 2"}, {3, "INT_Ext3()", "External interrupt 3"},
    {4, "INT_Ext11()", "External interrupt 11"}, {5, "INT_Ext12()", "External interrupt 12"},
    {9, "INT_ADC()", "ADC interrupt"}, {10, "INT_Comparator()", "Comparator interrupt"},
    {11, "INT_SPI()", "SPI interrupt"}, {12, "INT_Timer0()", "Timer0 interrupt"},
    {13, "INT_Timer1()", "Timer1 interrupt"}, {16, "INT_Timer2()", "Timer2 interrupt"},
    {19, "INT_WDT()", "Watch-dog timer interrupt"}, {20, "INT_BIT()", "BIT interrupt"},
};
// These are the pins covered by the P0DB and P1DB lines of EmitPortInit; P12 has no place there.
const char* const kDebouncePins[] = {"P00", "P15", "P14", "P13", "P11", "P10"};
// The 21 covers vector numbers 0 to 20, gaps included, not the number of rows in kVectors.
const tavel3::PartInfo kInfo{&kClock, 21, kVectors, kDebouncePins};

const common::SpiLineTexts kSpiTexts = {"SPICR", "SPISR", "exchange : MiSo <-> MoSi", "enable SPI2 interrupt"};

}  // namespace

// A virtual call made in a constructor stays in this class, so a class derived from this one would
// have to apply its own defaults itself.
CDev_Zelbo01::CDev_Zelbo01() : TimerPartDevice(kInfo) { InitDefaults(); }

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Zelbo01::InitDefaults() {
  // The base defaults come first, so the values assigned below win over them.
  PartDevice::InitDefaults();
  ResetTimerBlocks(true);
  acompUse = acompInterrupt = acompInvert = false;
  acompEdge = 0;
  adcUse = adcInterrupt = false;
  adcTrigger = adcSamplingFreq = 0;
  adcSamplingTime = 1;
  buzzer = tavel3::BuzzerGroup{};
  for (auto& e : extInts) e = tavel3::ExtIntSettings{};
  for (auto& o : opamp) o = Zelbo01OpampSettings{};
  spi = tavel3::SpiGroup{};
  spiExtra = 0.0;
}

bool CDev_Zelbo01::ReadRecords(const CDataReader* in) {
  // A record that is absent leaves its members as they were, so a file without it still loads and
  // the method still returns true.
  if (auto rest = in->FindFirst("ACOMP")) {
    ScanRecord(*rest, "%d %d %d %d", {acompUse, acompInterrupt, acompInvert, acompEdge});
    // Clamping right after the scan keeps a damaged record from indexing past the three entries of
    // kEdge; the A/D indexes below are held to their four-entry tables in the same way.
    acompEdge = ClampIndex(acompEdge, 3, 0);
  }
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d", {adcUse, adcInterrupt, adcTrigger, adcSamplingFreq, adcSamplingTime});
    adcTrigger = ClampIndex(adcTrigger, 4, 0);
    adcSamplingFreq = ClampIndex(adcSamplingFreq, 4, 0);
    adcSamplingTime = CountByte(adcSamplingTime);
  }
  bit.Read(in);
  buzzer.Read(in);
  tavel3::ReadExtInts(in, extInts);
  // The text after the key starts with the amplifier number, so "OPAMP1 1 0" sets use and clears
  // autoDisable of opamp[1].
  in->ForEach("OPAMP", [&](std::string_view rest, std::string_view) {
    int n = -1;
    // The number is scanned alone and checked first, because the second scan binds references to
    // opamp[n] before it reads anything.
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    ScanRecord(rest, "%d %d %d", {n, opamp[n].use, opamp[n].autoDisable});
  });
  spi.Read(in, true, &spiExtra);
  // One row per timer, in the order of timers. Timer0 shares the wide timers' row here;
  // ComputeSettings later puts its function back to 0.
  static const tavel3::TimerLimits kLimits[] = {{3, 2, 0xFFFF, true}, {3, 2, 0xFFFF, true}, {3, 2, 0xFFFF, true}};
  tavel3::ReadTimers(in, timers, kLimits, tavel3::TimerRecord::NoReserved);
  wdt.Read(in, kWdtVariant);
  return true;
}

// Each line has to keep the field order that ReadRecords scans, and the timers have to be written
// in the same NoReserved layout in which they are read.
bool CDev_Zelbo01::WriteRecords(CDataWriter* out) {
  out->Printf("ACOMP %d %d %d %d\n", acompUse, acompInterrupt, acompInvert, acompEdge);
  out->Printf("ADC %d %d %d %d %d\n", adcUse, adcInterrupt, adcTrigger, adcSamplingFreq, adcSamplingTime);
  bit.Write(out);
  buzzer.Write(out);
  tavel3::WriteExtInts(out, extInts);
  // The number is joined to the key without a space, which is the form the OPAMP scan in
  // ReadRecords takes apart.
  for (int n = 0; n < 2; ++n) out->Printf("OPAMP%d %d %d\n", n, opamp[n].use, opamp[n].autoDisable);
  spi.Write(out, &spiExtra);
  tavel3::WriteTimers(out, timers, tavel3::TimerRecord::NoReserved);
  wdt.Write(out);
  return true;
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Zelbo01::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  CGridProperty* g = AddCollapsedGroup(grid, "Analog comparator");
  AddUseProperty(g, acompUse);
  AddEnableProperty("Interrupt", g, acompInterrupt);
  AddYesNoProperty("Invert output", g, acompInvert);
  AddComboProperty(g, ClampIndex(acompEdge, 3, 0), kEdge, "INT. edge", "Select interrupt edge");

  // CountByte lets a stored 0 through on loading; it is raised here, so building the grid can
  // change the setting.
  if (adcSamplingTime < 1) adcSamplingTime = 1;
  g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, ClampIndex(adcTrigger, 4, 0), kTrigger, "External trigger", "One of: trigger sources");
  AddComboProperty(g, ClampIndex(adcSamplingFreq, 4, 0), kSampling, "Sampling Freq.",
                   "One of: fx/1, fx/2, fx/4, fx/8");
  // This is item 4 of its group, counting from 0, and ShowValues writes to it by that position.
  // Putting an item ahead of it means changing the index there.
  AddTextProperty(g, "Sampling time (8bit Hex)", Fmt("0x%02X", adcSamplingTime),
                  "Specifies Sample & Hold time, 8bit count value");

  bit.Build(*this, grid);
  buzzer.Build(*this, grid);
  // The grid offers all 13 inputs, though EmitExINTInit generates code for just six of them.
  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  tavel3::BuildExtInts(*this, grid, extInts, kExtIntOrder);

  g = AddCollapsedGroup(grid, "OPAMP");
  for (int n = 0; n < 2; ++n) {
    // The digit in the group name is what StoreEdit parses to find the amplifier again.
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("OPAMP%d", n));
    AddUseProperty(s, opamp[n].use);
    AddYesNoProperty("Auto disable", s, opamp[n].autoDisable);
  }

  spi.Build(*this, grid);
  static const tavel3::Timer0Texts kTexts{kTimerOnly, "Timer/Counter function only", "Specifies the timer period",
                                          "Specifies the timer frequency"};
  tavel3::BuildTimer0AndWideGroups(*this, grid, timers, kTexts);
  wdt.Build(*this, grid, kWdtVariant, sp_SFR0.values[0]);
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Zelbo01::StoreEdit(const std::string& group, CGridProperty* prop) {
  // Both readings of the item are taken before its kind is known; each branch uses the one that
  // suits its item.
  const int index = GetComboIndex(prop);
  const bool second = IsSecondChoice(prop);
  // Labels must match those given in BuildPeripheralProperties. The edge index is stored
  // unchecked, as the grid builder, EmitCOMPInit and ReadRecords each clamp it themselves.
  if (EqualsNoCase(group, "Analog comparator")) {
    if (IsNamed(prop, "Use or not")) acompUse = second;
    else if (IsNamed(prop, "Interrupt")) acompInterrupt = second;
    else if (IsNamed(prop, "Invert output")) acompInvert = second;
    else if (IsNamed(prop, "INT. edge")) acompEdge = index;
  }
  if (EqualsNoCase(group, "A/D convertor")) {
    // The sampling time changes only if its text parses as hex. Its low byte is kept and 0 becomes
    // 1, so typing 0x100 stores 1.
    int v = 0;
    if (IsNamed(prop, "Use or not")) adcUse = second;
    else if (IsNamed(prop, "Interrupt")) adcInterrupt = second;
    else if (IsNamed(prop, "External trigger")) adcTrigger = index;
    else if (IsNamed(prop, "Sampling Freq.")) adcSamplingFreq = index;
    else if (IsNamed(prop, "Sampling time (8bit Hex)") && ReadHexItem(prop, v)) adcSamplingTime = (v & 0xFF) ? (v & 0xFF) : 1;
  }
  bit.StoreEdit(group, prop);
  buzzer.StoreEdit(group, prop);
  tavel3::StoreExtIntEdit(extInts, group, prop);
  // The length test comes before group[5] is read and turns away the parent group, plain "OPAMP".
  // The cast is needed because isdigit is undefined for negative char values.
  if (StartsWithNoCase(group, "OPAMP") && group.size() > 5 && std::isdigit(static_cast<unsigned char>(group[5]))) {
    // Starting from 99 means a failed scan is rejected by the range test below instead of picking
    // an amplifier.
    int n = 99;
    ScanRecord(std::string_view(group).substr(5), "%d", {n});
    if (n >= 0 && n < 2) {
      if (IsNamed(prop, "Use or not")) opamp[n].use = second;
      else if (IsNamed(prop, "Auto disable")) opamp[n].autoDisable = second;
    }
  }
  spi.StoreEdit(group, prop, true);
  // Timer0 offers the timer function only.
  StoreTimerEdit(group, prop, {{{0xFFFF, false, true, true}, {0xFFFF, false, true}, {0xFFFF, false, true}}});
  wdt.StoreEdit(group, prop, kWdtVariant, sp_SFR0.values[0]);
}

void CDev_Zelbo01::ComputeSettings() {
  clkMode = tavel3::RcClockMode(*this, kClock);
  // One frequency, read once, feeds the bit timer, buzzer and timer fits, so their results belong
  // to the same clock.
  const double fx = GetSystemClock();
  bit.FitMultiplierOnly(fx);
  buzzer.Fit(fx);
  for (int n = 0; n < 3; ++n) {
    tavel3::TimerSettings& t = timers[n];
    // Written as a negated comparison so that NaN is caught along with zero and negative periods;
    // a plain "<= 0" would let NaN into the search.
    if (!(t.periodMs > 0)) t.periodMs = tavel3::kRefreshPeriodFloor;
    if (n == 0) {
      // Timer0 has only the plain timer function, so a different value from a record is dropped
      // before the fit.
      t.function = 0;
      BestFitTimer0(fx);
    } else {
      // PWM counts the clock only.
      if (t.function == kFunctionPwm) t.inputSource = 0;
      BestFitTimer(n, fx);
    }
  }
}

void CDev_Zelbo01::ShowValues(CPropertyGrid* grid) {
  // The group may not be in the grid, hence the test. Rewriting the text shows the stored byte in
  // place of what was typed.
  if (CGridProperty* g = grid->FindProperty("A/D convertor")) SetItemText(g, 4, Fmt("0x%02X", adcSamplingTime));
  bit.Show(grid);
  buzzer.Show(grid);
  spi.Show(grid);
  tavel3::ShowTimerGroups(grid, timers, 1, true);
  wdt.Show(grid);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Zelbo01::BestFitTimer0(double fx) {
  tavel3::TimerSettings& t = timers[0];
  // The counter is 8 bits wide, hence the 256. At 1MHz a 1ms period is 1000 clocks, too many
  // undivided, but 250 after division by 4.
  tavel3::FitTimerCount(t, fx, kTimer0Prescalers, 256, common::CandidateOrder::ProductFirst);
}

void CDev_Zelbo01::BestFitTimer(int n, double fx) {
  tavel3::FitTimerCounts(timers[n], fx, kTimer12Prescalers, true, common::CandidateOrder::ProductFirst);
}

// ---- Code generation ------------------------------------------------------------------

bool CDev_Zelbo01::GenerateCode() {
  // Port and clock setup come ahead of the peripherals. The emitters written out in this class
  // test their own use flags, while the watchdog is tested here.
  EmitPortInit();
  EmitClockInit();
  EmitCOMPInit();
  EmitADCInit();
  bit.Emit(*this, IrqEnable{"IE3", 0x04, 20});
  buzzer.Emit();
  EmitExINTInit();
  EmitOPAMPInit();
  spi.Emit(*this, kSpiTexts, IrqEnable{"IE1", 0x20, 11}, true);
  EmitTimer0Init();
  EmitTimer12Init(1);
  EmitTimer12Init(2);
  // The two flags built from Resets are always opposites of each other. Vector 19 matches bit 1 of
  // IE3.
  if (wdt.use)
    common::EmitWdt(*this, wdt.count, wdt.Resets(kWdtVariant), false, !wdt.Resets(kWdtVariant),
                    IrqEnable{"IE3", 0x02, 19});
  return true;
}

void CDev_Zelbo01::EmitPortInit() {
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock), bit0=P00 debounce", "P0DB = 0x%02X;"},
      {1, "debounce : P15,14,13,11,10", "P1DB = 0x%02X;"}};
  common::EmitPortInitMasks(*this, 3, kDebounce);
  // Each name pairs with the mask at the same position in the second list. Functions of one pin
  // are alternatives in one field: in the low two bits of P0FSRH, OP1in is 1, AN0 is 2 and MoSi is
  // 3. T1o and PWM1o share a mask because either one needs the same setting.
  static const common::PortFunctionSelect kSelects[] = {
      {"P0FSRH = 0x%02X;", "P0 selection High",
       {"OP0P", "AN3", "OP0N", "AN2", "OP0out", "AN1", "OP1in", "AN0", "MoSi"},
       {0x40, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02, 0x03}},
      {"P0FSRL = 0x%02X;", "P0 selection Low",
       {"Miso", "Xin", "SCK", "Xout", "T1o", "PWM1o"}, {0x08, 0x10, 0x02, 0x04, 0x01, 0x01}},
      {"P1FSR = 0x%02X;", "P1 selection",
       {"T2o", "PWM2o", "AN7", "CMPo", "AN6", "BUZo", "CMP+", "AN5", "CMP-", "AN4"},
       {0x80, 0x80, 0x40, 0x10, 0x20, 0x30, 0x04, 0x08, 0x01, 0x02}},
  };
  common::EmitPortFunctionSelects(*this, "void port_init()", kSelects);
}

void CDev_Zelbo01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // The external oscillator has its own sequence, and none of the RC steps below may be added to
  // it.
  if (clkFlag) {
    common::EmitXinOscillatorSteps(*this, h);
    return;
  }
  const int mode = tavel3::RcClockMode(*this, kClock);
  AddCodeLine(Fmt("internal RC clock (%s)", kIntFreq[mode]), h, nullptr);
  ForbidPinFunction("Xin");
  ForbidPinFunction("Xout");
  // The order is the point here: the low-frequency oscillator is set, given time to settle and
  // switched to, and only then is the high-frequency one stopped, so the part is never left
  // without a clock. For 250KHz, mode 3, OSCCR starts as 0x18.
  if (mode < kDefaultClockMode) {
    AddCodeLine("Set Low Freq. IRC", h, Fmt("OSCCR = 0x%02X;", mode * 8));
    AddCodeLine("Set waiting time : 16ms@1MHz", h, "BITCR = 0x09;");
    AddCodeLine("IRC stabilizing time", h, "while((BITCR & 0x80) == 0);");
    AddCodeLine("Change to Low Freq. IRC", h, "SCCR = 0x02;");
    AddCodeLine("Disable High Freq. IRC", h, "OSCCR |= 0x04;");
  } else if (mode == kDefaultClockMode) {
    AddCodeLine("Nothing to do for the default clock", h, nullptr);
  } else {
    // Only the high-frequency oscillator's setting changes, so there is no wait or switch. Mode 5
    // (2.0MHz) gives 0x28 and mode 7 (8.0MHz) gives 0x38.
    AddCodeLine("Set High Freq. IRC", h, Fmt("OSCCR = 0x%02X;", ((mode - 4) * 8) | 0x20));
  }
}

void CDev_Zelbo01::EmitCOMPInit() {
  if (!acompUse) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize analog comparator");
  // Bit 7 is always set, bit 6 inverts and the low two bits hold the edge: inverted output with
  // both edges gives 0xC2.
  AddCodeLine("setting", h, Fmt("ACCSR = 0x%02X;", 0x80 | (acompInvert ? 0x40 : 0) | (ClampIndex(acompEdge, 3, 0) & 3)));
  if (acompInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x10, 10}, "enable comparator interrupt");
}

void CDev_Zelbo01::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("enable ADC", h, "ADCCRL = 0x80;");
  // The trigger sits above the three low bits and the frequency below it. Timer 1 A match (2) with
  // fx/8 (3) gives 0x13.
  AddCodeLine("trigger source, frequency", h,
              Fmt("ADCCRH = 0x%02X;", (ClampIndex(adcTrigger, 4, 0) * 8) | ClampIndex(adcSamplingFreq, 4, 0)));
  if (adcInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE1", 0x08, 9}, "enable ADC interrupt");
  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  // The upper four bits keep the enable set by ADC_init, and the channel is cut to four bits so
  // that it can't spill into them. The start bit is set afterwards, once the channel is in place.
  AddCodeLine("select channel", start, "ADCCRL = (ADCCRL & 0xf0) | (ch & 0x0f);");
  AddCodeLine("start ADC", start, "ADCCRL |= 0x40;");
  const FuncHeader read("unsigned char ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  AddCodeLine("read A/D convertor", read, nullptr);
  // The generated function blocks until bit 4 of ADCCRL is set, so the caller has to run ADC_start
  // first.
  AddCodeLine("wait ADC busy", read, "while(!(ADCCRL & 0x10));");
  AddCodeLine("read ADC", read, "return\tADCDR;");
}

void CDev_Zelbo01::EmitExINTInit() {
  // These six inputs own vectors 0 to 5 in kVectors, with 11 and 12 following directly after 3.
  // Each entry carries its real input number because of that gap.
  static const int kCoded[] = {0, 1, 2, 3, 11, 12};
  common::SixInputExtInt inputs[6];
  for (int k = 0; k < 6; ++k) {
    const tavel3::ExtIntSettings& e = extInts[kCoded[k]];
    inputs[k] = {kCoded[k], e.use, e.interrupt, e.detection};
  }
  common::EmitSixInputExtInts(*this, inputs, "edge : external INT.12~11");
}

void CDev_Zelbo01::EmitOPAMPInit() {
  // Each amplifier has its own half of the byte: the higher bit switches it on and the lower adds
  // auto disable. Amplifier 0 plain and amplifier 1 with auto disable give 0x32. With neither in
  // use no function is generated, whatever autoDisable says.
  int v = 0;
  if (opamp[0].use) v |= opamp[0].autoDisable ? 0x03 : 0x02;
  if (opamp[1].use) v |= opamp[1].autoDisable ? 0x30 : 0x20;
  if (v == 0) return;
  const FuncHeader h("void OPAMP_init()");
  OpenInitFunction(h, "initialize OP-AMP");
  AddCodeLine("set OPAMP", h, Fmt("AMPCR = 0x%02X;", v));
}

void CDev_Zelbo01::EmitTimer0Init() {
  const tavel3::TimerSettings& t = timers[0];
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
  // The prescaler number goes into bits 3~1 under the enable bit, so number 5 (divide by 4) gives
  // 0x8A.
  AddCodeLine("timer setting", h, Fmt("T0CR = 0x%02X;", 0x80 + (t.prescaler & 7) * 2));
  AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
  // The counter is cleared after clock and period are set, and the OR keeps the bits just written
  // to T0CR.
  AddCodeLine("clear counter", h, "T0CR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(*this, h, IrqEnable{"IE2", 0x01, 12}, "Enable Timer0 interrupt");
}

void CDev_Zelbo01::EmitTimer12Init(int n) {
  const tavel3::TimerSettings& t = timers[n];
  if (!t.use) return;
  // Timer1 is paired with external interrupt 11 and Timer2 with 12; the flag passed on says
  // whether that input is in use with its interrupt enabled.
  tavel3::EmitWideTimerInit(*this, n, tavel3::WideTimerInitOf(t), extInts[n + 10].use && extInts[n + 10].interrupt,
                            n == 1 ? IrqEnable{"IE2", 0x02, 13} : IrqEnable{"IE2", 0x10, 16}, {nullptr, false, true});
}
