/*
 * Holds one part's settings from stored record to generated C source. Loading and grid edits fill
 * the members, MakeSettingsSafe forces them into range, ComputeSettings replaces requests with
 * what the registers can reach, ShowGroup displays the results, and GenerateCode writes the init
 * functions and interrupt routines. The emitters use counts and prescaler codes left by
 * ComputeSettings, so it has to run before them. Grid groups and items are matched by their text,
 * and some by position, so the Build, Store and Show methods must change together. Many tables are
 * indexed by the code that goes into the register, which makes their order part of the output.
 */
#include "devices/tavel3/Tavel14.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "devices/blocks/extint/EdgeExtIntInit.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/families/FadpcmPartTimers.h"
#include "devices/families/FadpcmPartVectors.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "devices/blocks/timer/WideTimerBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The LCD duty's frame divisor, by the "Duty & Bias" choice.
const int kLcdDutyDivisor[] = {8, 6, 5, 4, 3, 3, 2};
const double kIntClockHz[] = {500000, 1000000, 2000000, 4000000, 8000000, 16000000};
const double kPllHz[] = {16384000, 12288000, 9830400, 8192000, 6144000, 4915200, 4096000,
                         3072000,  2456700,  2048000, 1536000, 1228800, 1024000};
// Has to equal the number of entries in kPllHz, since GetSystemClock uses it as the index limit.
constexpr int kPllCount = 13;
// The limit is the single-precision 0.4 widened to double, about 400000.006 Hz. A typed 0.4 MHz is
// therefore raised by a tiny amount, which the six decimals of the grid still show as 0.400000.
const double kExtMinHz = static_cast<double>(0.4f) * 1000000;
const double kExtMaxHz = 12000000.0;

// The position of a prescaler is its clock-select code, so the lists must not be sorted or
// shortened. In this part the search of Timer7 uses this first list; code 0 divides by 2 and code
// 6 by 2048.
const int kTimer012Prescalers[] = {2, 4, 8, 32, 128, 512, 2048};
// Runs the other way round from the list above: code 0 divides by 512 and code 6 by 1.
const int kTimer3456Prescalers[] = {512, 128, 32, 8, 4, 2, 1};
// Entry k is 2 to the power k, from 1 at code 0 up to 16384 at code 14.
const int kTimer8Prescalers[] = {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, 16384};
// One past the last index of the seven-entry prescaler list, so an external input can't be
// mistaken for a prescaler.
constexpr int kExternalCode = 7;
// The position of "PWM" in kFunction3. kFunction2 ends before it, which is why Timer7 is excluded
// wherever PWM is tested.
constexpr int kFunctionPwm = 2;

// In milliseconds, so about 0.1 microsecond. ComputeSettings puts it in place of a period that
// isn't positive, and the frequency shown as 1000 / period then has no zero to divide by.
const double kRefreshPeriodFloor = static_cast<double>(1e-4f);

const char* const kTrigger[] = {"ADST",
                                "Timer 3 A match signal",
                                "Timer 4 A match signal",
                                "Timer 5 A match signal",
                                "Timer 8 overflow signal",
                                "Timer 8 A match signal",
                                "Timer 8 B match signal",
                                "Timer 8 C match signal"};
// The converter's interrupt sits in IE1, and ADCCRL stays on the internal reference.
const common::AdccrlAdcForm kAdcForm{.triggers = kTrigger, .irq = {"IE1", 0x20, 11}, .avrefPin = false};
const char* const kBiasResistor[] = {"High(100K)", "Low(10K)", "Mid(50K)"};
const char* const kDutyBias[] = {"1/8, 1/4", "1/6, 1/4", "1/5, 1/3", "1/4, 1/3", "1/3, 1/3", "1/3, 1/2", "1/2, 1/2"};
const char* const kPolarity[] = {"Low first", "High first"};
const char* const kFunction3[] = {"Timer", "Capture", "PWM"};
const char* const kFunction2[] = {"Timer", "Capture"};
const char* const kBitCount[] = {"8bit", "16bit"};
const char* const kInputSource[] = {"Clock", "External"};

std::string Real(double v) { return Fmt("%.6lf", v); }

}  // namespace

// The SCL split is written k x (duty / 100) + 0.5 here.
CDev_Tavel14::CDev_Tavel14() : CDev_UsiLcdPart(common::SplitOrder::QuotientFirst) {
  InitDefaults();
  InitVectorTable();
}

CDev_Tavel14::~CDev_Tavel14() = default;

// ======================================================================================
// Records
// ======================================================================================

void CDev_Tavel14::InitDefaults() {
  ResetSharedSettings();
  // Index 1 is 1 MHz in kIntClockHz, the same choice GetSystemClock falls back to for an index
  // outside the list.
  intClockIndex = 1;
  pllIndex = 0;
  adcTrigger = 0;
  buzUse = false;
  buzFrequency = 0.0;
  buzCount = buzPrescaler = 0;
  for (auto& e : extInts) e = common::EdgeExtInt{};
  lcdExtPower = false;
  lcdBiasResistor = 0;
  pwmOut = {};
  for (auto& s : spis) s = common::SpiChannel{};
  spi3vInput[0] = spi3vInput[1] = false;
  for (int n = 0; n < 9; ++n) {
    timers[n] = common::TimerChannel{};
    // Timer3 to Timer6 are 16 bits wide from the start. Timer7 begins at 8 bits and is the one
    // channel whose grid group offers a width choice.
    timers[n].sixteenBit = n >= 3 && n <= 6;
  }
  for (auto& u : uarts) u = common::UartChannel{};
  wdtUse = wdtReset = false;
  wdtCount = 0;
}

bool CDev_Tavel14::ReadRecords(const CDataReader* in) {
  common::ReadAdcRecord(in, adcUse, adcInterrupt, adcDataAlign, adcClockIndex, &adcTrigger);
  common::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs);
  common::ReadBuzzerRecord(in, buzUse, buzFrequency);
  common::ReadEdgeExtInts(in, extInts);
  common::ReadI2cChannels(in, i2cs);
  common::ReadLcdRecord(in, LcdFields());
  pwmOut.Read(in);
  common::ReadSpiChannels(in, spis, true);
  // The two fields belong to SPI2 and SPI3 in that order. If several such lines exist the last one
  // wins, and a file without the line leaves both flags as they were.
  in->ForEach("S3V", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d", {spi3vInput[0], spi3vInput[1]});
  });
  common::ReadTimerChannels(in, timers, true);
  common::ReadUartChannels(in, uarts, 2);
  common::ReadWdtRecord(in, wdtUse, wdtReset, wdtCount);
  common::ReadWtRecord(in, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

bool CDev_Tavel14::WriteRecords(CDataWriter* out) {
  common::WriteAdcRecord(out, adcUse, adcInterrupt, adcDataAlign, adcClockIndex, &adcTrigger);
  common::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs);
  common::WriteBuzzerRecord(out, buzUse, buzFrequency);
  common::WriteEdgeExtInts(out, extInts);
  common::WriteI2cChannels(out, i2cs);
  common::WriteLcdRecord(out, LcdFields());
  pwmOut.Write(out);
  common::WriteSpiChannels(out, spis, true);
  out->Printf("S3V %d %d\n", spi3vInput[0], spi3vInput[1]);
  common::WriteTimerChannels(out, timers, true);
  common::WriteUartChannels(out, uarts);
  common::WriteWdtRecord(out, wdtUse, wdtReset, wdtCount);
  common::WriteWtRecord(out, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

bool CDev_Tavel14::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // Only the first CLK line counts. A file without one still returns true and keeps the present
  // clock, so false means that there was no reader at all.
  if (auto rest = in->FindFirst("CLK"))
    ScanRecord(*rest, "%d %d %d %lf", {clockSource, intClockIndex, pllIndex, extClockHz});
  return true;
}

bool CDev_Tavel14::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d %d %lf\n", clockSource, intClockIndex, pllIndex, extClockHz);
  return true;
}

double CDev_Tavel14::GetSystemClock() {
  switch (clockSource) {
    case 0: return kIntClockHz[ClampIndex(intClockIndex, 6, 1)];
    case 1: return extClockHz;
    case 2: return kPllHz[ClampIndex(pllIndex, kPllCount, 0)];
    // Catches a clock source outside 0 to 2, so that the searches still divide a nonzero clock.
    default: return 1000000.0;
  }
}

bool CDev_Tavel14::PinHasFeature(int pin, int feature) {
  // Must agree with the debounce masks in EmitPortInit, where port 1 is cut to 0x3F, that is P15
  // to P10, and the P4 and P6 pins share one register.
  static const char* const kDebouncePins[] = {"P07", "P06", "P05", "P04", "P03", "P02", "P01", "P00", "P15", "P14",
                                              "P13", "P12", "P11", "P10", "P45", "P44", "P43", "P62", "P61"};
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}

// Stored files can be edited by hand: every value is brought into range once read.
void CDev_Tavel14::AfterLoad(bool ok) {
  if (ok) MakeSettingsSafe();
}

void CDev_Tavel14::MakeSettingsSafe() {
  // Outside their lists the clock choices are the defaults, for grid, clock and code alike.
  common::ClampRcPllClock(clockSource, intClockIndex, pllIndex, extClockHz);
  adcTrigger = ClampIndex(adcTrigger, 8, 0);
  adcClockIndex = ClampIndex(adcClockIndex, 4, 0);
  for (auto& e : extInts) e.edge = ClampIndex(e.edge, 3, 0);
  NormaliseSharedItems(7);
  lcdBiasResistor = ClampIndex(lcdBiasResistor, 3, 0);
  for (int n = 0; n < 4; ++n) {
    auto& s = spis[n];
    // SPI0 and SPI1 offer four interrupt choices, SPI2 and SPI3 just off and on, so an index of 3
    // is valid for the first pair and falls back to 0 for the second.
    s.interrupt = ClampIndex(s.interrupt, n < 2 ? 4 : 2, 0);
    s.edge = ClampIndex(s.edge, 4, 0);
    s.speedIndex = ClampIndex(s.speedIndex, 7, 0);
  }
  for (int n = 0; n < 9; ++n) {
    auto& t = timers[n];
    // Outside its options a function is a plain timer; Timer7 offers Timer and Capture.
    t.function = ClampIndex(t.function, n == 7 ? 2 : 3, 0);
    // The value is masked, not limited: 0x123 becomes 0x23 on Timer0. Timer7 keeps all sixteen
    // bits here even in 8-bit mode, and BestFitTimer7 cuts it to the width in use when it takes
    // the count.
    t.tdr &= n < 3 ? 0xFF : 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
    t.dutyPercentB = ClampReal(t.dutyPercentB, 0.0, 100.0);
    t.dutyPercentC = ClampReal(t.dutyPercentC, 0.0, 100.0);
  }
  for (auto& u : uarts) {
    u.parity = ClampIndex(u.parity, 3, 0);
    u.dataBits = ClampInt(u.dataBits, 5, 9);
    u.stopBits = ClampInt(u.stopBits, 1, 2);
  }
  // One use per USI, as the grid's edits keep it: I2C before SPI before UART.
  for (int n = 0; n < 2; ++n) {
    if (i2cs[n].use) ApplyUsiRule(kUsiI2c, n, true, spis, uarts);
    else if (spis[n].use) ApplyUsiRule(kUsiSpi, n, true, spis, uarts);
  }
  // Zero stays zero, but a nonzero value whose low byte is empty becomes 1 instead of dropping to
  // 0. For example 0x100 gives 1 and 0x1FF gives 0xFF. The watch timer count follows the same rule
  // with seven bits, so 0x80 gives 1.
  if (wdtCount != 0) wdtCount = (wdtCount & 0xFF) ? (wdtCount & 0xFF) : 1;
  if (wtCount != 0) wtCount = (wtCount & 0x7F) ? (wtCount & 0x7F) : 1;
}

// ======================================================================================
// Property groups
// ======================================================================================

bool CDev_Tavel14::BuildClockProperties(CPropertyGrid* grid) {
  if (grid) common::BuildRcPllClockGroup(*this, grid, clockSource, intClockIndex, pllIndex, extClockHz);
  return true;
}

// The group titles made here are the keys by which StoreEdit and ShowGroup find their branch. A
// title changed in one place only would leave its edits unstored or its values stale.
bool CDev_Tavel14::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  common::BuildAdcGroup(*this, grid, adcUse, adcInterrupt, adcDataAlign, adcClockIndex, kAdcForm, adcTrigger);
  common::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriodMs);
  common::BuildBuzzerGroup(*this, grid, buzUse, buzFrequency);
  common::BuildEdgeExtIntGroup(*this, grid, extInts);
  common::BuildI2cChannelGroup(*this, grid, i2cs);
  BuildLCDProperties(grid);
  pwmOut.Build(*this, grid);
  BuildSPIProperties(grid);
  BuildTimerProperties(grid);
  common::BuildUartChannelGroup(*this, grid, uarts, true);
  common::BuildWdtGroup(*this, grid, wdtUse, wdtReset, wdtCount, UsesWdtrc() ? 1 : 0);
  common::BuildWtGroup(*this, grid, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

bool CDev_Tavel14::BuildLCDProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddYesNoProperty("Use Ext. power", g, lcdExtPower);
  AddLcdBiasItems(g, false);
  AddComboProperty(g, ClampIndex(lcdBiasResistor, 3, 0), kBiasResistor, "Bias resistor", "One of: High, Low, Mid");
  AddLcdDutyItems(g, "Duty & Bias", kDutyBias, "Select one of duty & bias set from the list", false);
  return true;
}

bool CDev_Tavel14::BuildSPIProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  for (int n = 0; n < 4; ++n) {
    CGridProperty* s = common::AddSpiChannel(*this, g, n, spis[n], n < 2);
    // The 3V flags exist for SPI2 and SPI3 alone, so channel n uses entry n - 2; the same offset
    // appears in StoreEdit and EmitPlainSpiChannel.
    if (s && n >= 2) AddEnableProperty("3V I/F input", s, spi3vInput[n - 2]);
  }
  return true;
}

bool CDev_Tavel14::BuildTimerProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  for (int n = 0; n < 9; ++n) {
    auto& t = timers[n];
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    AddUseProperty(s, t.use);
    AddEnableProperty("Interrupt", s, t.interrupt);
    if (n == 7) {
      AddComboProperty(s, ClampIndex(t.function, 2, 0), kFunction2, "Function", "One of: Timer, Capture");
      AddComboProperty(s, t.sixteenBit ? 1 : 0, kBitCount, "bit count", "One of:8bit or 16bit");
    } else {
      AddComboProperty(s, ClampIndex(t.function, 3, 0), kFunction3, "Function", "One of: Timer, Capture, PWM");
    }
    // Timer8 has no external input, so its group gets no source item.
    if (n != 8)
      AddComboProperty(s, t.extInput ? 1 : 0, kInputSource, "input source", "One of: clock or external input");
    common::AddTimerPeriodItems(s, t.periodMs);
    if (n < 3) {
      // Timer0..Timer2 have no polarity choice.
      t.polarityHigh = false;
      AddTextProperty(s, "TDR (CDR)", Fmt("0x%02X", t.tdr), "Specifies the TDR (CDR) register value");
      common::AddTimerDutyItem(s, t.dutyPercent);
    } else if (n <= 6) {
      AddTextProperty(s, "TDR (CDR)", Fmt("0x%04X", t.tdr), "Specifies the TDR (CDR) register value");
      AddComboProperty(s, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
      common::AddTimerDutyItem(s, t.dutyPercent);
      // Of the nine timers, Timer3 to Timer6 get the one-shot item.
      AddOneShotProperty(s, n);
    } else if (n == 7) {
      // The number of digits follows the chosen width, so an 8-bit Timer7 shows 0x12 where the
      // 16-bit one shows 0x0012. ShowTimerGroup repeats the choice through wideTdr after an edit.
      AddTextProperty(s, "TDR (CDR)", t.sixteenBit ? Fmt("0x%04X", t.tdr) : Fmt("0x%02X", t.tdr),
                      "Specifies the TDR (CDR) register value");
    } else {
      AddComboProperty(s, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
      common::AddTimerDutyItem(s, t.dutyPercent, "PWM duty A (%)");
      common::AddTimerDutyItem(s, t.dutyPercentB, "PWM duty B (%)");
      common::AddTimerDutyItem(s, t.dutyPercentC, "PWM duty C (%)");
    }
  }
  return true;
}

// ======================================================================================
// Edits and refresh
// ======================================================================================

void CDev_Tavel14::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& name = prop->GetName();
  auto is = [&](const char* n) { return EqualsNoCase(name, n); };
  // Both values are worked out before the item is known and mean something only for list items.
  // The flag is true for the second choice alone, so on/off items must list "off" first.
  const int index = GetComboIndex(prop);
  const bool flag = index == 1;

  if (EqualsNoCase(group, "System clock")) {
    // The grid works in MHz and the member in Hz. A typed 8 is stored as 8000000, and a typed 20
    // is cut to the upper limit of 12000000. Text that gives no number leaves the old frequency in
    // place.
    double mhz = 0;
    if (is("Clock source")) clockSource = index;
    else if (is("Int. Freq. (MHz)")) intClockIndex = index;
    else if (is("Ext. Freq. (MHz)") && ReadItemLeadingDouble(prop, mhz)) extClockHz = ClampReal(AsSaved(mhz * 1000000), kExtMinHz, kExtMaxHz);
    else if (is("PLL Freq. (MHz)")) pllIndex = index;
  } else if (EqualsNoCase(group, "A/D convertor")) {
    common::StoreAdcItem(prop, adcUse, adcInterrupt, adcDataAlign, adcClockIndex, &adcTrigger);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    common::StoreBitItem(prop, bitUse, bitInterrupt, bitPeriodMs, common::TypedNumber::Leading);
  } else if (EqualsNoCase(group, "Buzzer")) {
    common::StoreBuzzerItem(prop, buzUse, buzFrequency, common::TypedNumber::Leading);
  } else if (StartsWithNoCase(group, "EINT") && group.size() > 4 && std::isdigit(static_cast<unsigned char>(group[4]))) {
    // 99 lies outside the 19 channels, so a failed scan stores nothing. "EINT12" scans the text
    // after the fourth letter and reaches extInts[12].
    int n = 99;
    ScanRecord(std::string_view(group).substr(4), "%d", {n});
    if (n >= 0 && n < 19) common::StoreEdgeExtIntItem(extInts[n], prop);
  } else if (StartsWithNoCase(group, "SPI") && StartsWithNoCase(name, "3V") && ChannelDigit(group, 3, 4) >= 2) {
    // This test has to come before StoreUsiChannelEdit, which is also given the SPI channels. That
    // next branch has an empty body because the call in its condition already stores the edit.
    spi3vInput[ChannelDigit(group, 3, 4) - 2] = flag;
  } else if (StoreUsiChannelEdit(group, prop, spis, uarts, common::TypedNumber::Leading, common::BitCountEdit::Clamp)) {
  } else if (EqualsNoCase(group, "LCD driver")) {
    if (is("Use Ext. power")) lcdExtPower = flag;
    else if (is("Bias resistor")) lcdBiasResistor = index;
    else StoreLcdItem(prop, "Duty & Bias", ReadLeadingInt);
  } else if (EqualsNoCase(group, "PWMout")) {
    pwmOut.Store(prop);
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, 9) >= 0) {
    const int n = ChannelDigit(group, 5, 9);
    // Timer0..Timer2 count in eight bits, the others in sixteen.
    common::StoreTimerChannelEdit(timers[n], prop, n < 3 ? 0xFF : 0xFFFF, common::TypedNumber::Leading);
    // Called for each timer edit, after the channel's own items, because the one-shot choice isn't
    // part of the TimerChannel passed above.
    StoreOneShotProperty(name, n, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    // A typed count is cut to its low byte and a result of 0 is raised to 1, so both 0 and 0x100
    // store 1. The clock choice replaces only the low byte of the shared record value and leaves
    // the higher bits alone.
    int v = 0;
    if (is("Use or not")) wdtUse = flag;
    else if (is("Action")) wdtReset = flag;
    else if (is("WDTR (8bit Hex)") && ReadHexItem(prop, v)) wdtCount = (v & 0xFF) ? (v & 0xFF) : 1;
    else if (is("Clock")) sp_SFR0.values[0] = (sp_SFR0.values[0] & ~0xFF) | (index & 0xFF);
  } else {
    // Groups not matched above end up here, with the group name passed on so that the callee can
    // check it.
    common::StoreWatchTimerEdit(group, prop, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  }
}

void CDev_Tavel14::ComputeSettings() {
  // The clock is read once, so the searches below work from the same frequency after a clock edit.
  // Each search writes the achieved value over the request, which is what ShowGroup then displays.
  const double f = GetSystemClock();
  BestFitBit(f);
  common::FitBuzzerFields(f, buzFrequency, buzPrescaler, buzCount);
  for (int n = 0; n < 2; ++n) BestFitScl(f, n);
  // The frame rate also depends on the watch timer's clock choice, so an edit in that group
  // changes the LCD value as well.
  lcdFrameHz = common::LcdFrameHz(f, wtClockIndex, lcdClockIndex, kLcdDutyDivisor, lcdDutyBias);
  // Only SPI0 and SPI1 need a rate search. SPI2 and SPI3 put their speedIndex straight into the
  // control value.
  for (int n = 0; n < 2; ++n) common::FitSpiChannel(spis[n], f);
  for (int n = 0; n < 9; ++n) {
    auto& t = timers[n];
    // Written as a negated comparison so that a NaN period is replaced too, not only zero and
    // negative ones.
    if (!(t.periodMs > 0)) t.periodMs = kRefreshPeriodFloor;
    if (n < 3) BestFitTimer012(n, f);
    else if (n <= 6) BestFitTimer3456(n, f);
    else if (n == 7) BestFitTimer7(f);
    else BestFitTimer8(f);
    // PWM counts the clock only.
    if (t.function == kFunctionPwm && n != 7) t.extInput = false;
  }
  // A 16-bit Timer7 takes Timer8's registers.
  if (timers[7].use && timers[7].sixteenBit) timers[8].use = false;
  for (int n = 0; n < 5; ++n) common::FitUartChannel(uarts[n], f, n < 2);
}

void CDev_Tavel14::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  // These three calls are made for whatever group is passed in, before the name is compared.
  // ShowUsiLcdGroup then ends the pass when it reports the group as its own.
  common::ShowBitPeriod(g, bitPeriodMs);
  common::ShowBuzzerFrequency(g, buzFrequency);
  common::ShowWtCount(g, wtCount);
  if (ShowUsiLcdGroup(g, spis, uarts)) return;
  if (EqualsNoCase(name, "System clock")) {
    // Items are addressed by position: 1 is the internal frequency, 2 the PLL and 3 the external
    // one. Only the item of the selected source stays visible, so inserting an item into this
    // group shifts these numbers.
    ShowItem(g, 1, clockSource == 0);
    ShowItem(g, 2, clockSource == 2);
    ShowItem(g, 3, clockSource == 1);
    SetItemText(g, 3, Real(extClockHz / 1000000));
  } else if (EqualsNoCase(name, "PWMout")) {
    pwmOut.Show(g);
  } else if (EqualsNoCase(name, "Timer/Capture/PWM")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* s = g->GetSubItem(k);
      // The digit after "Timer" picks the channel, so the order of the sub-groups doesn't matter,
      // and a name without a digit from 0 to 8 is skipped.
      const int n = ChannelDigit(s->GetName(), 5, 9);
      if (n >= 0) ShowTimerGroup(s, n);
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    SetItemText(g, 2, Fmt("0x%02X", wdtCount));
  }
}

void CDev_Tavel14::ShowTimerGroup(CGridProperty* s, int n) {
  const auto& t = timers[n];
  auto item = [&](const char* name) { return s->FindSubItem(name); };
  auto show = [](CGridProperty* i, bool on) {
    if (i) i->Show(on);
  };
  auto set = [](CGridProperty* i, const std::string& v) {
    if (i) i->SetValue(v);
  };
  const bool pwm = t.function == kFunctionPwm && n != 7;
  if (n == 8) {
    // Timer8 has no registers left while Timer7 runs at 16 bits. Its group then shows "not used"
    // and all its items are disabled; they are enabled again once Timer7 is narrowed or switched
    // off. The use flag cleared by ComputeSettings isn't restored by that.
    const bool off = timers[7].use && timers[7].sixteenBit;
    if (off) ShowOption(item("Use or not"), 0);
    for (int i = 0; i < s->GetSubItemsCount(); ++i) EnableItem(s, i, !off);
    for (const char* d : {"PWM polarity", "PWM duty A (%)", "PWM duty B (%)", "PWM duty C (%)"}) show(item(d), pwm);
    set(item("PWM duty A (%)"), Real(t.dutyPercent));
    set(item("PWM duty B (%)"), Real(t.dutyPercentB));
    set(item("PWM duty C (%)"), Real(t.dutyPercentC));
    set(item("Period (ms)"), Real(t.periodMs));
    set(item("Frequency (Hz)"), Real(1000 / t.periodMs));
  } else {
    // True for Timer3 to Timer6, and for Timer7 while it is 16 bits wide.
    const bool wideTdr = !(n < 3 || (n == 7 && !t.sixteenBit));
    common::ShowTimerChannelItems(s, t, pwm, !t.extInput, wideTdr, false);
  }
}

// ======================================================================================
// Searches
// ======================================================================================

void CDev_Tavel14::BestFitTimer012(int n, double f) { common::FitEightBitChannel(timers[n], f, 0xFF); }

void CDev_Tavel14::BestFitTimer3456(int n, double f) {
  // The index found is the register code, so 512 is entry 0 here; the table of the 8-bit timers
  // can't be exchanged for this one.
  common::FitWideChannel(timers[n], f, kTimer3456Prescalers, 0xFFFF);
}

void CDev_Tavel14::BestFitTimer7(double f) {
  auto& t = timers[7];
  // MakeSettingsSafe limits Timer7 to Timer and Capture, so this return guards against a function
  // value that bypassed it.
  if (t.function == kFunctionPwm) return;
  // With an external input there is no clock to search. The count comes directly from the TDR
  // value at the current width: 0x1234 gives 0x34 at 8 bits and 0x1234 at 16 bits.
  if (t.extInput) {
    t.clockSelect = kExternalCode;
    t.count = t.tdr & (t.sixteenBit ? 0xFFFF : 0xFF);
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // Counts run from 4 to the full range of the width. At 1 MHz the longest period is 2048 x 256
  // clocks, or 524.288 ms, at 8 bits and 2048 x 65536 clocks, about 134218 ms, at 16 bits.
  common::TakeClockFit(t,
                       common::FitClock(f, t.periodMs, kTimer012Prescalers, false, 4, t.sixteenBit ? 65536 : 256));
}

void CDev_Tavel14::BestFitTimer8(double f) {
  auto& t = timers[8];
  if (t.function != kFunctionPwm) {
    // Timer and capture use at most 256 counts, so at 1 MHz the period ends at 16384 x 256 clocks,
    // about 4194 ms.
    common::TakeClockFit(t, common::FitClock(f, t.periodMs, kTimer8Prescalers, false, 4, 256));
    return;
  }
  // Prescalers from 2^14 down to 1, ten-bit counts.
  common::TakeClockFit(t, common::FitClock(f, t.periodMs, kTimer8Prescalers, true, 4, 1024));
  // The stored count is one less than the number of counts in the period, hence the + 1. A period
  // of 1000 counts is held as 999, and the three duties are fractions of 1000. The period search
  // must come first, since the duty resolution depends on its result.
  common::FitThreeDuties(t, t.count + 1);
}

// ======================================================================================
// Vectors and code generation
// ======================================================================================

void CDev_Tavel14::InitVectorTable() {
  // A name's position in this list is its vector number, so inserting or removing an entry
  // renumbers those after it. The third value of the IrqEnable entries in this class relies on it:
  // ADC is 11, Timer8 is 15 and BIT is 22.
  common::SetVectorsByName(
      *this, {"UART2_Tx", "UART3_Tx", "UART4_Tx", "USi1_RX|USi1 Rx interrupt", "USi1_Tx_i2c|USi1 Tx/I2C interrupt",
              "Ext0_7|External interrupt 0 ~ 7", "UART2_Rx", "UART3_Rx", "UART4_Rx", "USi0_RX|USi0 Rx interrupt",
              "USi0_Tx_i2c|USi0 Tx/I2C interrupt", "ADC", "Timer012|T0/1/2 OVF/Match interrupt",
              "Timer3456|T3/4/5/6 Match interrupt", "Timer7_EmergencyStop|T7 Match /Emergency Stop interrupt",
              "Timer8|T8 interrupt", "Ext8_9_18|External interrupt 8, 9, 18", "", "SPi2", "SPi3",
              "WT_PWM_ShotStop_TRIG|Watch timer / PWM generator OVF / Shot Stop / TRIG interrupt", "WDT", "BIT",
              "Ext10_17|External interrupt 10 ~ 17"});
}

bool CDev_Tavel14::EmitInterruptRoutine(int vector) {
  // The base class deals with the routine first. The lines below are added only if it returns
  // true, and they go to the function identified by its header text.
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  const std::string header = GetInterruptRoutineHeader(vector);
  auto add = [&](const std::string& line) { AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header)); };
  // Three timers share vector 12. Each has a match bit and, directly above it, an overflow bit:
  // 0x01 and 0x02 for T0, up to 0x10 and 0x20 for T2.
  static const common::FlagClear kTimer012Flags[] = {
      {"TIFLAG", 0x20, "T2 overflow"}, {"TIFLAG", 0x10, "T2 match"}, {"TIFLAG", 0x08, "T1 overflow"},
      {"TIFLAG", 0x04, "T1 match"},    {"TIFLAG", 0x02, "T0 overflow"}, {"TIFLAG", 0x01, "T0 match"}};
  // Vector 13 serves four timers with one match bit each, from 0x08 for T3 to 0x40 for T6.
  static const common::FlagClear kTimer3456Flags[] = {
      {"EIFLAG1", 0x40, "T6 match"}, {"EIFLAG1", 0x20, "T5 match"}, {"EIFLAG1", 0x10, "T4 match"},
      {"EIFLAG1", 0x08, "T3 match"}};
  // T8ISR is cleared by writing the complement of the flag.
  static const common::FlagClear kTimer8Flags[] = {
      {"T8ISR", 0x80, "IOVR"}, {"T8ISR", 0x40, "IBTM"}, {"T8ISR", 0x20, "ICMA"}, {"T8ISR", 0x10, "ICMB"},
      {"T8ISR", 0x08, "ICMC"}};
  switch (vector) {
    case 12: common::EmitFlagClears(*this, vector, kTimer012Flags); break;
    case 13: common::EmitFlagClears(*this, vector, kTimer3456Flags); break;
    case 14:
      // Vector 14 has two sources, and the generated text is only a commented hint: the user tests
      // PGIFLAG for an emergency stop and treats what remains as Timer7.
      add("");
      add("\t//if (PGIFLAG & 0x04) Emergency Stop");
      add("\t//else Timer7");
      break;
    case 15: common::EmitFlagClears(*this, vector, kTimer8Flags); break;
    case 20:
      // Four sources share vector 20. Three can be told apart by PGIFLAG bits, and the watch timer
      // is what remains, so it must stay last in the chain.
      add("");
      add("\t//if (PGIFLAG & 0x08) PWM overflow");
      add("\t//else if (PGIFLAG & 0x02) Shot Stop");
      add("\t//else if (PGIFLAG & 0x01) TRIG");
      add("\t//else Watch timer");
      break;
    default:
      break;
  }
  return true;
}

bool CDev_Tavel14::GenerateCode() {
  // The I2C and UART channels' interrupt enables, by channel.
  static const IrqEnable kI2cIrq[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}};
  // Entries are indexed by UART channel and give register, enable bit and vector. Channels 0 and 1
  // belong to the USI blocks: the transmit entry of UART0 is the same bit and vector as I2C0, and
  // UART1 pairs with I2C1 likewise. This works because each USI has one use at a time.
  static const IrqEnable kUartRx[] = {{"IE1", 0x08, 9}, {"IE", 0x08, 3}, {"IE1", 0x01, 6}, {"IE1", 0x02, 7}, {"IE1", 0x04, 8}};
  static const IrqEnable kUartTx[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}, {"IE", 0x01, 0}, {"IE", 0x02, 1}, {"IE", 0x04, 2}};
  EmitPortInit();
  common::EmitRcPllClockInit(*this, clockSource, intClockIndex, pllIndex);
  EmitADCInit();
  common::EmitBITInit(*this, bitUse, bitInterrupt, bitPeriodMs, bitPrescalerIndex, bitMultiplierIndex,
                      {"IE3", 0x10, 22});
  common::EmitBUZInit(buzUse, buzFrequency, buzPrescaler, buzCount);
  EmitExINTInit();
  common::EmitI2CInit(*this, i2cs, kI2cIrq);
  EmitLCDInit();
  pwmOut.Emit(*this);
  EmitSpiInit(spis);
  EmitTimers();
  common::EmitUARTInit(*this, uarts, 2, kUartRx, kUartTx);
  // These two emitters take no use flag, so the check is made here; the BIT and buzzer emitters
  // are passed theirs.
  if (wdtUse) common::EmitWdt(*this, wdtCount, wdtReset, UsesWdtrc());
  if (wtUse) common::EmitWt(*this, wtPeriodIndex, wtClockIndex, wtCount, wtInterrupt);
  return true;
}

namespace {
// "SCK" and "SCK0" name the same pin function.
const common::PortFunctionSelect kFunctionSelects[] = {
    {"P0FSR = 0x%02X;", "P07~00", {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"}, {}},
    {"P1FSR = 0x%02X;", "P17,16,13,12,11,10",
     {"Xout", "Xin", "T6o", "PWM6o", "T5o", "PWM5o", "T4o", "PWM4o", "EXTSP2", "T3o", "PWM3o"},
     {0x40, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01, 0x01}},
    {"P2FSRH = 0x%02X;", "P27~24",
     {"COM7", "SEG39", "COM6", "SEG38", "COM5", "SEG37", "PWMOUT", "COM4", "SEG36"},
     {0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01, 0x01}},
    {"P2FSRL = 0x%02X;", "P23~20",
     {"(EXTSP2)", "(T3o)", "(PWM3o)", "SEG35", "SEG34", "SCK3", "SEG33", "MoSi3", "SEG32"},
     {0x60, 0x40, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P3FSRH = 0x%02X;", "P37~34",
     {"MiSo3", "SEG31", "SEG30", "SCK2", "SEG29", "MoSi2", "SEG28"},
     {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P3FSRL = 0x%02X;", "P33~30",
     {"MiSo2", "SEG27", "RxD0", "SCL0", "MiSo0", "SEG26", "TxD0", "SDA0", "MoSi0", "SEG25", "SCK", "SCK0", "SEG24"},
     {0x80, 0x40, 0x20, 0x20, 0x20, 0x10, 0x08, 0x08, 0x08, 0x04, 0x02, 0x02, 0x02}},
    {"P4FSRH = 0x%02X;", "P47~44",
     {"SEG23", "BUZo", "SEG22", "T2o", "PWM2o", "SEG21", "T1o", "PWM1o", "SEG20"},
     {0x40, 0x20, 0x10, 0x08, 0x08, 0x04, 0x02, 0x02, 0x01}},
    {"P4FSRL = 0x%02X;", "P43~40",
     {"T0o", "PWM0o", "SEG19", "SEG18", "SEG17", "SEG16"},
     {0x10, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P5FSRH = 0x%02X;", "P57~54",
     {"RxD1", "SCL1", "MiSo1", "SEG15", "TxD1", "SDA1", "MoSi1", "SEG14", "SCK1", "SEG13", "SEG12"},
     {0x40, 0x40, 0x40, 0x20, 0x10, 0x10, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P5FSRL = 0x%02X;", "P53~50",
     {"TxD3", "SEG11", "SEG10", "TxD4", "SEG9", "SEG8"},
     {0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
    {"P6FSRH = 0x%02X;", "P65~64",
     {"AN11", "TxD2", "AN10"},
     {0x04, 0x02, 0x01}},
    {"P6FSRL = 0x%02X;", "P63~60",
     {"LViREF", "AN9", "T7o", "AN8", "T8o", "PWM8AA", "CAPL", "PWM8AB", "CAPH"},
     {0x80, 0x40, 0x20, 0x10, 0x08, 0x08, 0x04, 0x02, 0x01}},
    {"P7FSRH = 0x%02X;", "P77~74",
     {"COM0", "COM1", "COM2", "COM3"},
     {0x08, 0x04, 0x02, 0x01}},
    {"P7FSRL = 0x%02X;", "P73~70", {"PWM8CB", "VLC0", "PWM8CA", "VLC1", "PWM8BB", "VLC2", "PWM8BA", "VLC3"}, {}},
    {"P8FSR = 0x%02X;", "P87~80", {"SEG7", "SEG6", "SEG5", "SEG4", "SEG3", "SEG2", "SEG1", "SEG0"}, {}},
};
}  // namespace

void CDev_Tavel14::EmitPortInit() {
  // Kept as the register is documented: P0DB carries port 1's debounce.
  static const common::PortDebounceLine kDebounce[] = {
      {1, "debounce : P15 ~ 10", "P0DB = 0x%02X;", [](std::span<const PortMasks> m) { return m[1].debounce & 0x3F; }},
      {4, "debounce : P62~61, P45~43", "P46DB = 0x%02X;", common::P46Debounce}};
  // Nine ports, P0 to P8, the same range that the kFunctionSelects rows cover.
  common::EmitPortInitMasks(*this, 9, kDebounce);
  // In rows with a mask list, names and masks pair up by position, so an entry added to one list
  // needs its partner in the other. Several names may share a mask, as T6o and PWM6o do with 0x10.
  common::EmitPortFunctionSelects(*this, "void port_init()", kFunctionSelects);
}

void CDev_Tavel14::EmitADCInit() {
  if (adcUse)
    common::EmitAdc(*this, adcDataAlign, ClampIndex(adcClockIndex, 4, 0), adcInterrupt, kAdcForm,
                    ClampIndex(adcTrigger, 8, 0));
}

void CDev_Tavel14::EmitExINTInit() {
  // Each mask has one bit per external interrupt channel: 0x000FF is 0 to 7, 0x40300 is 8, 9 and
  // 18, and 0x3FC00 is 10 to 17. Together they cover the 19 channels once each. kEnables uses the
  // same three masks, so channel 9 gets its polarity from EIPOL1 and its enable from IE2 bit 0x10
  // on vector 16. Moving a channel means changing both tables.
  static const common::ExtIntPolarityWord kWords[] = {
      {0x000FF, {"EIPOL0L = 0x%02X;", "EIPOL0H = 0x%02X;"}, {"set polarity : Ext.INT.3~0", "set polarity : Ext.INT.7~4"}},
      {0x40300, {"EIPOL1 = 0x%02X;", nullptr}, {"set polarity : Ext.INT.18, 9, 8", nullptr}},
      {0x3FC00,
       {"EIPOL2L = 0x%02X;", "EIPOL2H = 0x%02X;"},
       {"set polarity : Ext.INT.13~10", "set polarity : Ext.INT.17~14"}}};
  static const common::ExtIntEnable kEnables[] = {{0x000FF, {"IE", 0x20, 5}, "Enable Ext.INT.0~7"},
                                                  {0x40300, {"IE2", 0x10, 16}, "Enable Ext.INT.8,9,18"},
                                                  {0x3FC00, {"IE3", 0x20, 23}, "Enable Ext.INT.10~17"}};
  common::EmitEdgeExtIntInit(*this, extInts, {kWords, kEnables});
}

void CDev_Tavel14::EmitLCDInit() {
  // Packs external power into bit 7, the bias resistor into bits 4 and 3, the bias into bits 2 and
  // 1 and the display switch into bit 0. External power on, resistor 2, bias 1 and display on give
  // 0x80 + 0x10 + 0x02 + 0x01 = 0x93.
  const int crh = (lcdExtPower ? 0x80 : 0) | (ClampIndex(lcdBiasResistor, 3, 0) * 8) | (ClampIndex(lcdBias, 3, 0) * 2) |
                  (lcdDisplay ? 0x01 : 0);
  // A choice outside the seven duty and bias sets falls back to the first. The value sits above
  // the two clock bits, so duty 3 with clock 2 gives 12 + 2 = 0x0E.
  const int duty = (lcdDutyBias > 6 || lcdDutyBias < 0) ? 0 : lcdDutyBias;
  EmitLcdControl(crh, (duty * 4) | (lcdClockIndex & 3));
}

void CDev_Tavel14::EmitPlainSpiChannel(const FuncHeader& h, int n, const common::SpiChannel& s) {
  // These strings are named locals because SpiLineTexts receives pointers into them; they must
  // live until EmitSpiControlLines has returned.
  const std::string cr = Fmt("SPI%dCR", n), sr = Fmt("SPI%dSR", n);
  const std::string exchange = Fmt("exchange : MiSo%d <-> MoSi%d", n, n);
  const common::SpiLineTexts texts = {cr.c_str(), sr.c_str(), exchange.c_str(), ""};
  common::EmitSpiControlLines(*this, h, texts, common::SpiControlValue(s.master, s.msbFirst, s.edge, s.speedIndex),
                              s.ssPin, false, IrqEnable{"IE3", 0, 0});
  // Valid for channels 2 and 3 only, as n - 2 would index before the array for the USI channels.
  const bool threeVolt = spi3vInput[n - 2];
  // The 3V choice is bit 7 of a port function register that port_init assigns as a whole, so it is
  // set or cleared with |= and &= to keep the pin functions. The masks in kFunctionSelects for
  // these two registers leave bit 7 free. The port lines have to take effect first, because their
  // plain assignment would wipe the bit.
  if (n == 2) {
    if (threeVolt) AddCodeLine("SPI2 : 3V I/F input", h, "P3FSRH |= 0x80;");
    else AddCodeLine("SPI2 : normal I/F input", h, "P3FSRH &= ~0x80;");
    if (s.interrupt != 0) EmitIrqEnable(*this, h, IrqEnable{"IE3", 0x01, 18}, "enable SPI2 interrupt");
  } else {
    if (threeVolt) AddCodeLine("SPI3 : 3V I/F input", h, "P2FSRL |= 0x80;");
    else AddCodeLine("SPI3 : normal I/F input", h, "P2FSRL &= ~0x80;");
    if (s.interrupt != 0) EmitIrqEnable(*this, h, IrqEnable{"IE3", 0x02, 19}, "enable SPI3 interrupt");
  }
}

void CDev_Tavel14::EmitTimers() {
  // Timer0..Timer7 are the FADPCM parts' timers (8-bit bank, 16-bit bank, 8/16-bit Timer7),
  // written straight from the part's timer channels; Timer8 is the three-channel PWM timer on its
  // own vector.
  bool captureReady[9];
  // Filled for all nine channels before any emitter runs, since each of the three bank emitters
  // below is given the whole array.
  for (int n = 0; n < 9; ++n) captureReady[n] = CaptureReady(n);
  common::EmitFadpcmPartTimer012(*this, timers, captureReady);
  common::EmitFadpcmPartTimer3456(*this, timers, captureReady);
  common::EmitFadpcmPartTimer7(*this, timers, captureReady);
  // Timer8 comes last and depends on the use flag that ComputeSettings clears while Timer7 is 16
  // bits wide; otherwise both timers would set up the same registers.
  common::EmitThreeChannelTimer8(*this, timers[8], CaptureReady(8), IrqEnable{"IE2", 0x08, 15}, "Enable Timer8 interrupt");
}
