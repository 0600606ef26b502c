/*
 * Models a device with six timers, three SPI and UART channels, an FLL and an A/D converter, from
 * stored records through the property grid to generated C code. Records and edits fill the fields.
 * ComputeSettings clamps them, settles the system clock and then fits the timers and serial
 * channels to it, overwriting wished values with achieved ones. ShowGroup displays those values
 * and GenerateCode emits register settings from them, so both need a refresh after a change.
 * Channels 0 and 1 of I2C, SPI and UART share hardware, and AfterLoad keeps one user for each.
 */
#include "devices/tavel2/Tavel10.h"

#include <cmath>
#include <span>

#include "devices/blocks/extint/EdgeExtIntInit.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "devices/blocks/clock/OsccrClockSteps.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/FuncLines.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// One index, intClockIndex, picks from this list, from kIntClockMHz and from the labels in
// kIntFreq, so the three must keep the same order and length.
const double kIntClockHz[] = {31250, 62500, 125000, 250000, 1000000, 2000000, 4000000, 8000000};
const double kIntClockMHz[] = {0.03125, 0.0625, 0.125, 0.25, 1, 2, 4, 8};
// The default internal RC choice (1 MHz); an index outside the list counts as this one in
// the grid, the clock and the generated code alike.
constexpr int kDefaultIntClock = 4;
// The grid keeps the lower bound of "Ext. Freq. (MHz)" in single precision.
const double kExtMinMHz = static_cast<double>(0.4f);
constexpr double kExtMaxMHz = 16.0;
constexpr double kFllMinHz = 125000.0;
constexpr double kFllMaxHz = 16000000.0;

// A period typed as zero or less; the single-precision value of 1e-8, as stored files hold it.
constexpr double kTinyTypedPeriod = 9.99999993922529e-09;
// A period found zero or less at refresh; the single-precision value of 1e-4.
constexpr double kTinyPeriod = 9.999999747378752e-05;

// The position in a prescaler list is the clock code. The 8-bit list rises while the 16-bit one
// falls, so code 0 divides by 2 on Timer0 but by 512 on Timer2. Codes 6 and 7 lie past both lists
// and stand for the sub clock and the external input.
const int kTimer01Prescalers[] = {2, 8, 32, 128, 512, 2048};
const int kTimer16Prescalers[] = {512, 64, 8, 4, 2, 1};
// One period of the 32768 Hz sub clock in ms.
constexpr double kSubTickMs = 1000.0 / 32768;

// EmitPortInit packs these pins into P034DB, P1DB and P5DB. A pin added here needs a bit there as
// well.
const char* const kDebouncePins[] = {"P03", "P17", "P16", "P15", "P14", "P13", "P12", "P11", "P10",
                                     "P30", "P47", "P46", "P45", "P44", "P57", "P56", "P55", "P54"};

// The sharing notices of the two USI channels, by kind (I2C, SPI, UART).
const char* const kUsiNotice[] = {"I2C%d is disabled", "SPI%d is disabled", "UART%d is disabled"};

using common::Line;
using common::Comment;
using common::Empty;


// The two lettered interrupts sit at 16 and 17 in extInts, after the numbered ones. ExtIntChannel
// is the inverse, so both have to follow the same numbering.
std::string ExtIntName(int n) {
  if (n == 16) return "EINTA";
  if (n == 17) return "EINTB";
  return Fmt("EINT%d", n);
}

}  // namespace

CDev_Tavel10::~CDev_Tavel10() = default;

void CDev_Tavel10::InitDefaults() {
  ResetSharedSettings();
  // The default choice is the 1 MHz entry, for which EmitClockInit writes no register lines.
  intClockIndex = kDefaultIntClock;
  useFll = fllInterrupt = false;
  fllHz = 1000000.0;
  fllDcoHz = 0.0;
  fllMultiplier = fllScale = fllDivide = 0;
  adcTrigger = 0;
  adcSampleHold = 31;
  adcRefTop = adcRefBottom = adcInputSources = 0;
  buzzer = {};
  for (auto& e : extInts) e = common::EdgeExtInt{};
  lcdPtrBias = false;
  for (auto& s : spis) s = common::SpiChannel{};
  for (int n = 0; n < 6; ++n) {
    timers[n] = Tavel10TimerSettings{};
    // Timer0 and Timer1 count 8 bits; Timer2 to Timer5 count 16.
    timers[n].sixteenBit = n >= 2;
  }
  for (auto& u : uarts) u = common::UartChannel{};
  wdtUse = wdtReset = false;
  wdtCount = 0;
}

// With the FLL on, the result is fllHz, which BestFitFll replaces with the frequency it can reach,
// so the searches must ask for the clock after that. The internal RC ignores the FLL setting. An
// unknown source counts as 1 MHz.
double CDev_Tavel10::GetSystemClock() {
  switch (clockSource) {
    case 0: return kIntClockHz[ClampIndex(intClockIndex, 8, kDefaultIntClock)];
    case 1: return useFll ? fllHz : extClockHz;
    case 2: return useFll ? fllHz : 32768.0;
    default: return 1000000.0;
  }
}

bool CDev_Tavel10::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithListedDebounce(*this, pin, feature, kDebouncePins);
}

// ======================================================================================
// Records
// ======================================================================================

bool CDev_Tavel10::ReadRecords(const CDataReader* in) {
  // An absent record leaves its fields as they were, and the method returns true in either case.
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d",
               {adcUse, adcInterrupt, adcDataAlign, adcTrigger, adcClockIndex, adcSampleHold, adcRefTop,
                adcRefBottom, adcInputSources});
    NormaliseSettings();
  }
  common::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Read(in);
  common::ReadEdgeExtInts(in, extInts);
  common::ReadI2cChannels(in, i2cs);
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d", {lcdDisplay, lcdPtrBias, lcdDutyBias, lcdClockIndex, lcdBias, lcdContrast});
    NormaliseSettings();
  }
  common::ReadSpiChannels(in, spis, true);
  in->ForEach("TMR", [this](std::string_view rest, std::string_view) {
    int n = common::RecordChannel(rest, 6);
    // Records numbered outside 0 to 5 are passed over, so a stray one can't write beyond timers.
    if (n < 0) return;
    Tavel10TimerSettings& t = timers[n];
    // The record is written as "TMR2 1 0 ...", so the channel number leads the rest. It is scanned
    // once more into skip to keep the other nine values in step with WriteRecords.
    int skip = 0;
    ScanRecord(rest, "%d %d %d %d %d %d %lf %d %d %lf",
               {skip, t.use, t.interrupt, t.sixteenBit, t.inputSource, t.function, t.periodMs, t.tdr, t.polarityHigh,
                t.dutyPercent});
    t.periodMs = StoredPeriodMs(t.periodMs);
  });
  NormaliseSettings();
  common::ReadUartChannels(in, uarts, 2);
  NormaliseSettings();
  if (common::ReadWdtRecord(in, wdtUse, wdtReset, wdtCount)) NormaliseSettings();
  if (common::ReadWtRecord(in, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount)) NormaliseSettings();
  return true;
}

void CDev_Tavel10::AfterLoad(bool) {
  // A hand-edited file may give one USI channel two jobs; the channel keeps the first in
  // record order (I2C, SPI, UART), as an edit in the grid would have left it.
  for (int n = 0; n < 2; ++n) {
    // Example: with I2C0, SPI0 and UART0 all in use, I2C0 stays, the other two are switched off
    // and two warnings follow. Without I2C0, SPI0 stays and just UART0 goes. SPI2 and UART2 are
    // not checked, since this conflict concerns the first two channels.
    bool taken = i2cs[n].use;
    if (spis[n].use) {
      if (taken) {
        spis[n].use = false;
        AddWarning(Fmt(kUsiNotice[1], n), false);
      }
      taken = true;
    }
    if (uarts[n].use && taken) {
      uarts[n].use = false;
      AddWarning(Fmt(kUsiNotice[2], n), false);
    }
  }
}

bool CDev_Tavel10::WriteRecords(CDataWriter* out) {
  // The values carry no names, so their order must match the ScanRecord call for the same record
  // in ReadRecords.
  out->Printf("ADC %d %d %d %d %d %d %d %d %d\n", adcUse, adcInterrupt, adcDataAlign, adcTrigger, adcClockIndex,
              adcSampleHold, adcRefTop, adcRefBottom, adcInputSources);
  common::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Write(out);
  common::WriteEdgeExtInts(out, extInts);
  common::WriteI2cChannels(out, i2cs);
  out->Printf("LCD %d %d %d %d %d %d\n", lcdDisplay, lcdPtrBias, lcdDutyBias, lcdClockIndex, lcdBias, lcdContrast);
  common::WriteSpiChannels(out, spis, true);
  for (int n = 0; n < 6; ++n) {
    const Tavel10TimerSettings& t = timers[n];
    // The timer number is joined to the tag, as in "TMR4", which lets ReadRecords find the
    // channel.
    out->Printf("TMR%d %d %d %d %d %d %lf %d %d %lf\n", n, t.use, t.interrupt, t.sixteenBit, t.inputSource,
                t.function, t.periodMs, t.tdr, t.polarityHigh, t.dutyPercent);
  }
  common::WriteUartChannels(out, uarts);
  common::WriteWdtRecord(out, wdtUse, wdtReset, wdtCount);
  common::WriteWtRecord(out, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

bool CDev_Tavel10::ReadClock(const CDataReader* in) {
  if (!in) return false;
  // Without a CLK record the clock settings stay as they are and the result is still true; only a
  // null reader gives false.
  if (auto rest = in->FindFirst("CLK")) {
    ScanRecord(*rest, "%d %d %lf %d %d %lf", {clockSource, intClockIndex, extClockHz, useFll, fllInterrupt, fllHz});
    clockSource = ClampIndex(clockSource, 3, 0);
    intClockIndex = ClampIndex(intClockIndex, 8, kDefaultIntClock);
    extClockHz = ClampReal(extClockHz, kExtMinMHz * 1000000, kExtMaxMHz * 1000000);
    fllHz = ClampReal(fllHz, kFllMinHz, kFllMaxHz);
  }
  return true;
}
bool CDev_Tavel10::WriteClock(CDataWriter* out) {
  if (!out) return false;
  // Once BestFitFll has run, the last value is the FLL frequency it reached, not the one typed.
  out->Printf("CLK %d %d %lf %d %d %lf\n", clockSource, intClockIndex, extClockHz, useFll, fllInterrupt, fllHz);
  return true;
}

// Every value a file or an edit can bring in, made safe for the grid, the searches and the
// emitters: option indexes outside their lists take the field's default, counts are cut to
// their registers.
void CDev_Tavel10::NormaliseSettings() {
  clockSource = ClampIndex(clockSource, 3, 0);
  intClockIndex = ClampIndex(intClockIndex, 8, kDefaultIntClock);
  extClockHz = ClampReal(extClockHz, kExtMinMHz * 1000000, kExtMaxMHz * 1000000);
  fllHz = ClampReal(fllHz, kFllMinHz, kFllMaxHz);
  adcTrigger = ClampIndex(adcTrigger, 4, 0);
  adcClockIndex = ClampIndex(adcClockIndex, 8, 0);
  adcSampleHold &= 0xFF;
  // Zero is not accepted as a hold count and becomes 1; StoreEdit applies the same rule to a typed
  // value.
  if (adcSampleHold == 0) adcSampleHold = 1;
  adcRefTop = ClampIndex(adcRefTop, 3, 0);
  adcRefBottom = ClampIndex(adcRefBottom, 2, 0);
  adcInputSources &= 0x7F;
  for (auto& e : extInts) e.edge = ClampIndex(e.edge, 3, 0);
  // The 9 matches the length of kDutyBias and kDutyDivider.
  NormaliseSharedItems(9);
  for (int n = 0; n < 3; ++n) {
    common::SpiChannel& s = spis[n];
    // Channels 0 and 1 have four interrupt choices, while SPI2 has just on and off, so a stored 3
    // becomes 1 there.
    s.interrupt = n < 2 ? ClampIndex(s.interrupt, 4, 0) : (s.interrupt != 0 ? 1 : 0);
    s.edge = ClampIndex(s.edge, 4, 0);
    s.speedIndex = ClampIndex(s.speedIndex, 7, 0);
  }
  for (int n = 0; n < 6; ++n) {
    Tavel10TimerSettings& t = timers[n];
    // Timer5 has a fourth input source, the Timer4 match. On the other timers an index of 3 falls
    // back to the clock.
    t.inputSource = ClampIndex(t.inputSource, n == 5 ? 4 : 3, 0);
    t.function = ClampIndex(t.function, 3, 0);
    t.tdr &= 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
    // A PWM output always runs on the prescaled clock.
    if (t.function == 2) t.inputSource = 0;
  }
  // Timer0 and Timer1 have no polarity choice: their PWM always starts low.
  timers[0].polarityHigh = timers[1].polarityHigh = false;
  for (auto& u : uarts) {
    u.parity = ClampIndex(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  }
  // The third UART has no synchronous mode here, whatever its record says.
  uarts[2].sync = false;
  wdtCount = SafeCount(wdtCount, 0xFF);
  wtCount = SafeCount(wtCount, 0xFFFF);
}

// ======================================================================================
// Property groups
// ======================================================================================

namespace {

const char* const kClockSource[] = {"Internal RC", "External", "SubXin"};
const char* const kIntFreq[] = {"31.25K", "62.5K", "125K", "250K", "1.0M", "2.0M", "4.0M", "8.0M"};
const char* const kTrigger[] = {"ADST", "Timer 2 A match signal", "Timer 3 A match signal", "Timer 4 A match signal"};
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
const char* const kAdcClock[] = {"fx/1", "fx/2", "fx/3", "fx/4", "fx/5", "fx/6", "fx/7", "fx/8"};
const char* const kRefTop[] = {"AVDD", "iVREFP", "eVREFP"};
const char* const kRefBottom[] = {"AVSS", "eVREFN/iVREFN"};
// One A/D input with two possible sources. Its bit in adcInputSources is set when the second
// option is chosen and clear for the first.
struct AdcSourceItem {
  const char* name;
  int bit;
  const char* options[2];
  const char* help;
};
const AdcSourceItem kAdcSources[] = {
    {"AN11 source", 6, {"AN11", "op0o"}, "One of: ext. AN11 or op0o"},
    {"AN10 source", 5, {"AN10", "op1o"}, "One of: ext. AN10 or op1o"},
    {"AN9 source", 4, {"AN9", "op2o"}, "One of: ext. AN9 or op2o"},
    {"AN6 source", 3, {"AN6", "Temp. sensor"}, "One of: ext. AN6 or Temp. sensor"},
    {"AN5 source", 2, {"AN5", "AVDD"}, "One of: ext. AN5 or AVDD"},
    {"AN3 source", 1, {"AN3", "eVREFN/iVREFN"}, "One of: ext. AN3 or eVREFN/iVREFN"},
    {"AN2 source", 0, {"AN2", "eVREFP"}, "One of: ext. AN2 or eVREFP"},
};
const char* const kDutyBias[] = {"1/8, 1/4, 60K", "1/6, 1/4, 60K", "1/5, 1/3, 60K", "1/4, 1/3, 60K", "1/3, 1/3, 60K",
                                 "1/3, 1/2, 60K", "1/3, 1/2, 120K", "1/2, 1/2, 60K", "1/2, 1/2, 120K"};
// The duty denominators of kDutyBias, entry for entry: index 2 is "1/5, 1/3, 60K" and divides by
// 5.
const int kDutyDivider[] = {8, 6, 5, 4, 3, 3, 3, 2, 2};
const char* const kTimerFunction[] = {"Timer", "Capture", "PWM"};
const char* const kInputSource[] = {"Clock", "External", "fSub"};
const char* const kTimer5Input[] = {"Clock", "External", "fSub", "Timer4 match"};
const char* const kPolarity[] = {"Low first", "High first"};

// The items of a "Timer%d" sub-group as AddTimerHead and the timer builders place them;
// Timer0 and Timer1 have their duty where the 16-bit timers have their polarity.
enum TimerItem { kTimerUse, kTimerInterrupt, kTimerFunctionItem, kTimerInput, kTimerPeriod, kTimerFrequency, kTimerTdr,
                 kTimerPolarity, kTimerDuty, kTimerOneShot };

// The order the external interrupt sub-groups stand in: EINT0..9, EINTA, EINTB, EINT10..15.
const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 17, 10, 11, 12, 13, 14, 15};

// Six decimals show a frequency in MHz to the nearest hertz: 31250 Hz appears as 0.031250.
std::string Real(double v) { return Fmt("%.6lf", v); }

}  // namespace

bool CDev_Tavel10::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  // ShowGroup shows and hides these six items by position, 0 to 5, so a new one belongs at the end
  // or its indexes must move too.
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, ClampIndex(clockSource, 3, 0), kClockSource, "Clock source",
                   "One of: Internal RC or External, SubXin");
  AddComboProperty(g, ClampIndex(intClockIndex, 8, kDefaultIntClock), kIntFreq, "Int. Freq. (MHz)",
                   "One of:31.25KHz ~ 8.0MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Real(extClockHz / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 16MHz");
  AddYesNoProperty("Use FLL", g, useFll);
  AddTextProperty(g, "FLL. Freq. (MHz)", Real(fllHz / 1000000), "Specifies the FLL clock frequency : 0.125 ~ 16MHz");
  AddEnableProperty("FLL INT.", g, fllInterrupt);
  return true;
}

bool CDev_Tavel10::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  BuildADCProperties(grid);
  common::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriodMs);
  buzzer.Build(*this, grid);
  CGridProperty* ext = AddCollapsedGroup(grid, "Ext. interrupt");
  // Grid order differs from array order here: EINTA and EINTB stand between 9 and 10 but keep the
  // channels 16 and 17. The sub-group's name is what leads an edit back to its channel.
  for (int n : kExtIntOrder) common::AddEdgeExtInt(*this, ext, ExtIntName(n), extInts[n]);
  common::BuildI2cChannelGroup(*this, grid, i2cs);
  BuildLCDProperties(grid);
  CGridProperty* spi = AddCollapsedGroup(grid, "SPI interface");
  for (int n = 0; n < 3; ++n) common::AddSpiChannel(*this, spi, n, spis[n], n < 2);
  BuildTimerProperties(grid);
  common::BuildUartChannelGroup(*this, grid, uarts, true);
  // The watch-dog's clock choice has no field of its own. It is kept in the low byte of
  // sp_SFR0.values[0], where StoreEdit writes it and GenerateCode reads it.
  common::BuildWdtGroup(*this, grid, wdtUse, wdtReset, wdtCount, (sp_SFR0.values[0] & 0xFF) != 0 ? 1 : 0);
  common::BuildWtGroup(*this, grid, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount, true);
  return true;
}

bool CDev_Tavel10::BuildADCProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, ClampIndex(adcTrigger, 4, 0), kTrigger, "External trigger", "One of: trigger sources");
  AddComboProperty(g, adcDataAlign ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  AddComboProperty(g, ClampIndex(adcClockIndex, 8, 0), kAdcClock, "Sampling Freq.", "One of: fx/1 ~ fx/8");
  // This is item 5, the one ShowGroup rewrites. An item added above it would shift that index.
  AddTextProperty(g, "Count (Sample/Hold)", Fmt("0x%02X", adcSampleHold & 0xFF),
                  "Specifies 8bit sampling & hold duration value");
  AddComboProperty(g, ClampIndex(adcRefTop, 3, 0), kRefTop, "Ref. Top", "One of: AVDD, iVREFP, eVREFP");
  AddComboProperty(g, ClampIndex(adcRefBottom, 2, 0), kRefBottom, "Ref. Bottom", "One of: AVSS or eVREFN/iVREFN");
  for (const AdcSourceItem& s : kAdcSources)
    AddComboProperty(g, (adcInputSources >> s.bit) & 1, s.options, s.name, s.help);
  return true;
}

bool CDev_Tavel10::BuildLCDProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddYesNoProperty("Use P-TR bias resistor", g, lcdPtrBias);
  AddLcdBiasItems(g, false);
  AddLcdDutyItems(g, "Duty Bias R", kDutyBias, "Select one of duty & bias & R set from the list", true);
  return true;
}

namespace {

// Adds the six items common to all timers, from use to frequency, so that the kTimer... positions
// up to kTimerFrequency hold for each of them. Timer5 only gets a longer list of input sources.
void AddTimerHead(CDev_Parent& dev, CGridProperty* g, const Tavel10TimerSettings& t, bool timer5) {
  dev.AddUseProperty(g, t.use);
  dev.AddEnableProperty("Interrupt", g, t.interrupt);
  dev.AddComboProperty(g, ClampIndex(t.function, 3, 0), kTimerFunction, "Function", "One of: Timer, Capture, PWM");
  if (timer5)
    dev.AddComboProperty(g, ClampIndex(t.inputSource, 4, 0), kTimer5Input, "input source",
                         "One of: clock, external, fSub, Timer4 match");
  else
    dev.AddComboProperty(g, ClampIndex(t.inputSource, 3, 0), kInputSource, "input source",
                         "One of: clock or external input or fSub");
  common::AddTimerPeriodItems(g, t.periodMs);
}

}  // namespace

bool CDev_Tavel10::BuildTimerProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  // The digit in the sub-group's name matters: StoreEdit and ShowTimerGroup read the channel back
  // from position 5 of "Timer%d".
  for (int n = 0; n < 2; ++n) BuildTimer01Properties(AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n);
  for (int n = 2; n < 6; ++n) BuildTimer2345Properties(AddCollapsedSubGroup(g, Fmt("Timer%d", n)), n);
  return true;
}

void CDev_Tavel10::BuildTimer01Properties(CGridProperty* g, int n) {
  Tavel10TimerSettings& t = timers[n];
  AddTimerHead(*this, g, t, false);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%02X", t.tdr & 0xFF), "Specifies the TDR (CDR) register value");
  // These two timers have no polarity item, so the duty follows the TDR directly and takes the
  // position where the 16-bit timers have their polarity.
  t.polarityHigh = false;
  common::AddTimerDutyItem(g, t.dutyPercent);
}

void CDev_Tavel10::BuildTimer2345Properties(CGridProperty* g, int n) {
  Tavel10TimerSettings& t = timers[n];
  AddTimerHead(*this, g, t, n == 5);
  AddTextProperty(g, "TDR (CDR)", Fmt("0x%04X", t.tdr & 0xFFFF), "Specifies the TDR (CDR) register value");
  // Must stay between the TDR and the duty, because ShowTimerGroup expects polarity, duty and
  // one-shot at 7, 8 and 9.
  AddComboProperty(g, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
  common::AddTimerDutyItem(g, t.dutyPercent);
  AddOneShotProperty(g, n);
}

// ======================================================================================
// Edits and refresh
// ======================================================================================

namespace {

// "EINT0".."EINT15", "EINTA", "EINTB" -> 0..17; -1 otherwise.
int ExtIntChannel(const std::string& name) {
  // The length test leaves at least one character after "EINT" to look at.
  if (!StartsWithNoCase(name, "EINT") || name.size() < 5) return -1;
  std::string_view rest = std::string_view(name).substr(4);
  if (EqualsNoCase(rest, "A")) return 16;
  if (EqualsNoCase(rest, "B")) return 17;
  int n = -1;
  // Refuses non-digits before parsing, so "EINT1x" and "EINT-1" both give -1. Numbers above 15 are
  // refused below, which leaves 16 and 17 to the letters A and B alone.
  for (char c : rest)
    if (c < '0' || c > '9') return -1;
  if (!ParseInt(rest, n) || n < 0 || n > 15) return -1;
  return n;
}

}  // namespace

void CDev_Tavel10::StoreEdit(const std::string& G, CGridProperty* prop) {
  // Routes an edit by group name, then by item name. Combo indexes are stored as they come and are
  // clamped by the next refresh; numbers that can't be read change nothing. The branch with an
  // empty body is intended: StoreUsiChannelEdit does the storing inside the condition and its
  // result ends the chain.
  const std::string& I = prop->GetName();
  int index = GetComboIndex(prop);
  bool flag = index == 1;
  auto is = [&](const char* name) { return EqualsNoCase(I, name); };
  double x = 0;
  int hex = 0;

  if (EqualsNoCase(G, "System clock")) {
    if (is("Clock source")) clockSource = index;
    else if (is("Int. Freq. (MHz)")) intClockIndex = index;
    else if (is("Ext. Freq. (MHz)") && ReadItemDouble(prop, x)) extClockHz = TypedMHzAsSaved(x, kExtMinMHz, kExtMaxMHz);
    else if (is("Use FLL")) useFll = flag;
    else if (is("FLL. Freq. (MHz)") && ReadItemDouble(prop, x)) fllHz = ClampReal(x, 0.125, 16.0) * 1000000;
    else if (is("FLL INT.")) fllInterrupt = flag;
  } else if (EqualsNoCase(G, "A/D convertor")) {
    common::StoreAdcItem(prop, adcUse, adcInterrupt, adcDataAlign, adcClockIndex, &adcTrigger);
    // Only the low byte is kept, and a result of zero becomes 1: typing 0x100 stores 1.
    if (is("Count (Sample/Hold)") && ReadHexItem(prop, hex)) adcSampleHold = (hex & 0xFF) ? (hex & 0xFF) : 1;
    else if (is("Ref. Top")) adcRefTop = index;
    else if (is("Ref. Bottom")) adcRefBottom = index;
    else {
      // The second option sets the input's bit and the first clears it, leaving the other inputs
      // alone. Choosing op2o for "AN9 source" sets 0x10.
      for (const AdcSourceItem& s : kAdcSources)
        if (is(s.name)) adcInputSources = index == 1 ? (adcInputSources | (1 << s.bit)) : (adcInputSources & ~(1 << s.bit));
    }
  } else if (EqualsNoCase(G, "Basic interval timer")) {
    common::StoreBitItem(prop, bitUse, bitInterrupt, bitPeriodMs, common::TypedNumber::Whole);
  } else if (EqualsNoCase(G, "Buzzer")) {
    common::StoreBuzzerItem(prop, buzzer.buzUse, buzzer.buzFrequencyHz, common::TypedNumber::Whole);
  } else if (int e = ExtIntChannel(G); e >= 0) {
    common::StoreEdgeExtIntItem(extInts[e], prop);
  } else if (StartsWithNoCase(G, "I2C") && ChannelDigit(G, 3, 2) >= 0 && is("Address (even only)")) {
    // Bit 0 is dropped to keep the address even, so 0x51 is stored as 0x50.
    if (ReadHexItem(prop, hex)) i2cs[ChannelDigit(G, 3, 2)].address = hex & 0xFE;
  } else if (StoreUsiChannelEdit(G, prop, spis, uarts, common::TypedNumber::Whole, common::BitCountEdit::KeepOutside)) {
  } else if (EqualsNoCase(G, "LCD driver")) {
    if (is("Use P-TR bias resistor")) lcdPtrBias = flag;
    else StoreLcdItem(prop, "Duty Bias R", ReadItemInt);
  } else if (StartsWithNoCase(G, "Timer")) {
    int n = ChannelDigit(G, 5, 6);
    if (n >= 0) {
      // Period and frequency are two views of periodMs: typing 50 Hz stores 20 ms. A typed value
      // of zero or less is replaced by kTinyTypedPeriod, which keeps the division defined and
      // leaves it to the search to find the nearest period it can reach.
      Tavel10TimerSettings& t = timers[n];
      if (is("Use or not")) t.use = flag;
      else if (is("Interrupt")) t.interrupt = flag;
      else if (is("Function")) {
        t.function = index;
        // A PWM runs on the prescaled clock, so choosing it drops an external or sub-clock input
        // at once.
        if (index == 2) t.inputSource = 0;
      } else if (is("input source")) t.inputSource = index;
      else if (is("Period (ms)") && ReadItemDouble(prop, x)) t.periodMs = x > 0 ? x : kTinyTypedPeriod;
      else if (is("Frequency (Hz)") && ReadItemDouble(prop, x)) t.periodMs = 1000 / (x > 0 ? x : kTinyTypedPeriod);
      else if (is("TDR (CDR)") && ReadHexItem(prop, hex)) t.tdr = hex & 0xFFFF;
      else if (is("PWM polarity")) t.polarityHigh = flag;
      else if (is("PWM duty (%)") && ReadItemDouble(prop, x)) t.dutyPercent = ClampReal(x, 0.0, 100.0);
      // Called for each edited timer item, whatever its name; the item name is passed along for it
      // to judge.
      StoreOneShotProperty(I, n, prop);
    }
  } else if (EqualsNoCase(G, "Watch-dog timer")) {
    // StoreWdtItem is tried first, and "Clock" is looked at only if it returns false. Just the low
    // byte of the value is replaced; its upper bits are kept.
    if (!common::StoreWdtItem(prop, wdtUse, wdtReset, wdtCount) && is("Clock")) sp_SFR0.values[0] = (sp_SFR0.values[0] & ~0xFF) | (index & 0xFF);
  } else if (EqualsNoCase(G, "Watch timer")) {
    if (is("Use or not")) wtUse = flag;
    else if (is("Interrupt")) wtInterrupt = flag;
    else if (is("Period")) wtPeriodIndex = index;
    else if (is("Clock source")) wtClockIndex = index;
    else if (is("WTR (16bit Hex)") && ReadHexItem(prop, hex))
      wtCount = (hex & 0xFFFF) ? (hex & 0xFFFF) : 1;
  }
}

// Whether timer n's period comes from a search (not from "TDR (CDR)").
bool CDev_Tavel10::Counted(int n) const {
  // PWM is decided first, since it runs on the clock whatever the input source says.
  const Tavel10TimerSettings& t = timers[n];
  if (t.function == 2) return true;
  if (t.inputSource == 1) return false;
  // Timer5 counting Timer4 matches has a known period only if Timer4 has one. When Timer4 counts
  // an external input, neither can be worked out.
  return !(n == 5 && t.inputSource == 3 && timers[4].inputSource == 1);
}

void CDev_Tavel10::ComputeSettings() {
  NormaliseSettings();
  // Must precede GetSystemClock: it changes fllHz to the frequency the FLL can reach, and the
  // searches below have to work with that value.
  BestFitFll();
  double fx = GetSystemClock();
  BestFitBit(fx);
  BestFitBuzzer(fx);
  for (int n = 0; n < 2; ++n) BestFitScl(fx, n);
  UpdateLCDValues(fx);
  for (int n = 0; n < 2; ++n) BestFitSpi(fx, n);
  // Done before the timer searches, which take the period as their target. The negated comparison
  // also catches a NaN.
  for (auto& t : timers)
    if (!(t.periodMs > 0)) t.periodMs = kTinyPeriod;
  // Timer5 counting Timer4 matches reads Timer4's achieved period, so Timer4 goes first.
  for (int n = 0; n < 2; ++n) BestFitTimer01(n, fx);
  for (int n = 2; n < 5; ++n) BestFitTimer234(n, fx);
  BestFitTimer5(fx);
  // Covers all three UARTs, whereas the SCL and SPI loops stop after the two channels that have a
  // search.
  for (int n = 0; n < 3; ++n) BestFitBaud(fx, n);
}

void CDev_Tavel10::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  // These three helpers are handed each group, whichever it is, so they have to recognise their
  // own. The shared serial and LCD groups end at the return below.
  common::ShowBitPeriod(g, bitPeriodMs);
  common::ShowBuzzerFrequency(g, buzzer.buzFrequencyHz);
  common::ShowWtCount(g, wtCount, true);
  if (ShowUsiLcdGroup(g, spis, uarts)) return;
  if (EqualsNoCase(name, "System clock")) {
    bool internal = clockSource == 0;
    ShowItem(g, 1, internal);
    ShowItem(g, 2, clockSource == 1);
    // The FLL works from an external or sub clock only, so "Use FLL" is hidden for the internal
    // RC. Its frequency and interrupt items appear once it is also switched on.
    ShowItem(g, 3, !internal);
    ShowItem(g, 4, !internal && useFll);
    ShowItem(g, 5, !internal && useFll);
    SetItemText(g, 2, Real(extClockHz / 1000000));
    SetItemText(g, 4, Real(fllHz / 1000000));
  } else if (EqualsNoCase(name, "A/D convertor")) {
    SetItemText(g, 5, Fmt("0x%02X", adcSampleHold & 0xFF));
  } else if (EqualsNoCase(name, "Timer/Capture/PWM")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) ShowTimerGroup(g->GetSubItem(s));
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    SetItemText(g, 2, Fmt("0x%02X", wdtCount));
  }
}

void CDev_Tavel10::ShowTimerGroup(CGridProperty* g) {
  int n = ChannelDigit(g->GetName(), 5, 6);
  if (n < 0) return;
  const Tavel10TimerSettings& t = timers[n];
  bool pwm = t.function == 2;
  bool counted = Counted(n);
  const bool sixteen = n >= 2;
  // Timer0 and Timer1 have no polarity item, so their duty sits one place earlier, at 7 where the
  // others have it at 8.
  const int duty = sixteen ? kTimerDuty : kTimerPolarity;
  CGridProperty* input = SubItem(g, kTimerInput);
  if (pwm) ShowOption(input, 0);
  if (input) input->Enable(!pwm);
  ShowItem(g, kTimerPeriod, counted);
  ShowItem(g, kTimerFrequency, counted);
  // The TDR item replaces period and frequency when the timer counts something of unknown rate. A
  // PWM always has a period, so it never shows the TDR.
  ShowItem(g, kTimerTdr, !pwm && !counted);
  if (sixteen) ShowItem(g, kTimerPolarity, pwm);
  ShowItem(g, duty, pwm);
  if (sixteen) ShowItem(g, kTimerOneShot, pwm);
  SetItemText(g, kTimerPeriod, Real(t.periodMs));
  SetItemText(g, kTimerFrequency, Real(1000 / t.periodMs));
  SetItemText(g, kTimerTdr, n < 2 ? Fmt("0x%02X", t.tdr & 0xFF) : Fmt("0x%04X", t.tdr & 0xFFFF));
  SetItemText(g, duty, Real(t.dutyPercent));
}

// ======================================================================================
// Searches
// ======================================================================================

void CDev_Tavel10::BestFitFll() {
  // Without the FLL its settings stay untouched; GetSystemClock and EmitClockInit don't use them
  // then.
  if (clockSource == 0 || !useFll) return;
  double fin = clockSource == 1 ? extClockHz : 32768.0;
  fllHz = ClampReal(fllHz, kFllMinHz, kFllMaxHz);
  // The target is copied because fllHz is overwritten each time a better candidate turns up, and
  // later ones must still be measured against the wish.
  double target = fllHz;
  // Unlike the other searches, of equal candidates the first one found is kept.
  double bestError = 10000000000.0;
  for (int d = 0; d <= 1; ++d) {
    for (int s = 0; s <= 3; ++s) {
      for (int n = 0; n <= 127; ++n) {
        // The oscillator runs at fin * 2^s * (n + 1) and has to stay within 1 to 22.5 MHz. It
        // rises with n, so one that is too slow is skipped in the hope of a larger n, while one
        // that is too fast ends the loop.
        double dco = fin * (1 << s) * (n + 1);
        if (dco < 1000000.0) continue;
        if (dco > 22500000.0) break;
        // With d = 1 the scale cancels out and the output is fin * (n + 1), which allows outputs
        // below 1 MHz. For 125 kHz from the 32768 Hz clock the result is n = 3, s = 3, d = 1:
        // oscillator 1048576 Hz, output 131072 Hz.
        double out = d == 0 ? dco : dco / (1 << s);
        double err = std::fabs(target - out);
        // The strict comparison keeps the first of equal candidates. For 1 MHz from 32768 Hz that
        // is n = 30 with s = 0 and d = 0, giving 1015808 Hz; the divided settings that reach the
        // same output come later and are passed over.
        if (err < bestError) {
          bestError = err;
          fllMultiplier = n;
          fllDcoHz = dco;
          fllScale = s;
          fllDivide = d;
          fllHz = out;
        }
      }
    }
  }
}

void CDev_Tavel10::BestFitBuzzer(double fx) {
  buzzer.BestFit(fx, common::kBuzzerLeadingOnePass);
}

void CDev_Tavel10::UpdateLCDValues(double fx) {
  // The watch timer's clock choice is an input as well, so it has to be settled before the frame
  // frequency is worked out.
  lcdFrameHz = common::LcdFrameHz(fx, wtClockIndex, lcdClockIndex, kDutyDivider, lcdDutyBias);
}

void CDev_Tavel10::BestFitSpi(double fx, int n) {
  // SPI2 has no search; its speed index goes to the control register directly in
  // EmitPlainSpiChannel.
  if (n < 0 || n > 1) return;
  common::FitSpiChannel(spis[n], fx);
}

namespace {

// Counts periods of the 32768 Hz clock without a prescaler, so maxCount sets the longest period:
// 256 counts are 7.8125 ms on Timer0 and 65536 counts are 2 s on a 16-bit timer.
void TakeSubClock(Tavel10TimerSettings& t, int maxCount) {
  common::MultipleFit r = common::FitMultiple(kSubTickMs, t.periodMs, 4, maxCount);
  t.clockSelect = 6;
  // The register holds one less than the number of counts: 1000 ms on a 16-bit timer is 32768
  // counts, stored as 32767.
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
}

// Needs the count from the period search, so it must run after TakeClockFit. The count plus one is
// the length of the PWM cycle that the duty is a share of.
void TakeDuty(Tavel10TimerSettings& t) {
  // A count of 3 or less leaves no choice: the duty count is 3 and the shown duty follows it.
  common::DutyFit d = common::FitDuty(t.count + 1, t.dutyPercent);
  t.dutyCount = d.dutyCount;
  t.dutyPercent = d.dutyPercent;
}

// A timer counting the prescaled clock, an external input or the sub clock. Timer0 and Timer1
// count 8 bits and run a PWM over a full cycle (of equal periods the smaller prescaler, tried
// last, wins); the others count 16 bits.
void FitTimerClock(Tavel10TimerSettings& t, double fx, bool eightBit) {
  const std::span<const int> prescalers =
      eightBit ? std::span<const int>(kTimer01Prescalers) : std::span<const int>(kTimer16Prescalers);
  const int maxCount = eightBit ? 256 : 65536;
  if (t.function == 2) {
    // Passing 256 as both limits pins the 8-bit PWM to its full cycle and leaves only the
    // prescaler to choose. At 8 MHz the reachable periods then run from 0.064 ms to 65.536 ms. The
    // 16-bit PWM may also vary its count.
    common::TakeClockFit(t, eightBit ? common::FitClock(fx, t.periodMs, prescalers, true, 256, 256)
                          : common::FitClock(fx, t.periodMs, prescalers, false, 4, maxCount));
    TakeDuty(t);
  } else if (t.inputSource == 1) {
    // Code 7 is the external input. Its rate is unknown, so the count is the TDR value as typed.
    t.clockSelect = 7;
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
  } else if (t.inputSource == 2) {
    TakeSubClock(t, maxCount);
  } else {
    common::TakeClockFit(t, common::FitClock(fx, t.periodMs, prescalers, false, 4, maxCount));
  }
}

}  // namespace

void CDev_Tavel10::BestFitTimer01(int n, double fx) {
  // Numbers outside this pair of timers are ignored. BestFitTimer234 does the same for its own
  // three.
  if (n >= 0 && n <= 1) FitTimerClock(timers[n], fx, true);
}

void CDev_Tavel10::BestFitTimer234(int n, double fx) {
  if (n >= 2 && n <= 4) FitTimerClock(timers[n], fx, false);
}

void CDev_Tavel10::BestFitTimer5(double fx) {
  Tavel10TimerSettings& t = timers[5];
  // PWM is tested first, so a leftover match input can't take a PWM off the prescaled clock.
  if (t.function == 2 || t.inputSource != 3) {
    FitTimerClock(t, fx, false);
    return;
  }
  // Counting the matches of Timer4.
  t.clockSelect = 7;
  // Timer4 has no known period when it counts an external input, so there is nothing to fit
  // against and the TDR value is used.
  if (timers[4].inputSource == 1) {
    t.count = t.tdr;
    t.periodMs = AsSaved(t.periodMs);  // no search re-derives it
    return;
  }
  // Timer5's tick is one Timer4 period: with Timer4 at 1 ms, a wished 500 ms takes 500 matches and
  // the register gets 499.
  common::MultipleFit r = common::FitMultiple(timers[4].periodMs, t.periodMs, 4, 65536);
  t.count = r.counts - 1;
  t.periodMs = r.periodMs;
}

void CDev_Tavel10::BestFitBaud(double fx, int n) {
  if (n < 0 || n > 2) return;
  common::FitUartChannel(uarts[n], fx, n < 2);
}

// ======================================================================================
// Emitters
// ======================================================================================

void CDev_Tavel10::InitVectorTable() {
  // A name's position is the vector number that the IrqEnable entries here give last: Timer5
  // stands at 17 and ADC at 18, the numbers their emitters pass. The empty name holds position 6,
  // so removing it would shift the names after it.
  common::SetVectorsByName(
      *this, {"FLL_fault", "UART2_Tx", "USi1_i2c|USi1 I2C interrupt", "USi1_SPi1_RX|USi1/SPi1 Rx interrupt",
              "USi1_SPi1_Tx|USi1/SPi1 Tx interrupt", "Ext0_7|External interrupt 0 ~ 7", "", "UART2_Rx",
              "USi0_i2c|USi0 I2C interrupt", "USi0_SPi0_RX|USi0/SPi0 Rx interrupt",
              "USi0_SPi0_Tx|USi0/SPi0 Tx interrupt", "Ext8_B|External interrupt 8 ~ B", "Timer0|T0 OVF/Match interrupt",
              "Timer1|T1 OVF/Match interrupt", "Timer2|T Match interrupt", "Timer3|T Match interrupt",
              "Timer4|T Match interrupt", "Timer5|T Match interrupt", "ADC", "SPi2", "WT_|Watch timer interrupt", "WDT",
              "BIT", "Ext10_15|External interrupt 10 ~ 15"});
}

bool CDev_Tavel10::GenerateCode() {
  // The I2C and UART channels' interrupt enables, by channel.
  static const IrqEnable kI2cIrq[] = {{"IE1", 0x04, 8}, {"IE", 0x04, 2}};
  static const IrqEnable kUartRx[] = {{"IE1", 0x08, 9}, {"IE", 0x08, 3}, {"IE1", 0x02, 7}};
  static const IrqEnable kUartTx[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}, {"IE", 0x02, 1}};
  // The emitters read the values that the last ComputeSettings left behind; they run no search of
  // their own. Ports and clock come first, then the peripherals.
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  common::EmitBITInit(*this, bitUse, bitInterrupt, bitPeriodMs, bitPrescalerIndex, bitMultiplierIndex,
                      {"IE3", 0x10, 22});
  buzzer.Emit();
  EmitExINTInit();
  common::EmitI2CInit(*this, i2cs, kI2cIrq);
  EmitLCDInit();
  EmitSpiInit(spis);
  EmitTimer01Init();
  EmitTimer234Init();
  EmitTimer5Init();
  common::EmitUARTInit(*this, uarts, 2, kUartRx, kUartTx);
  // A non-zero low byte of sp_SFR0.values[0] stands for the watch-dog's second clock option, the
  // same reading that BuildPeripheralProperties uses.
  if (wdtUse) common::EmitWdt(*this, wdtCount, wdtReset, (sp_SFR0.values[0] & 0xFF) != 0);
  EmitWTInit();
  return true;
}

namespace {
// Names and bits pair by position, so both lists of a row have to grow together. Functions may
// share a bit where one setting serves them all, as RXD0, SCL0 and MiSo0 do with 0x02.
const common::PortFunctionSelect kFunctionSelects[] = {
    {"P0BFSR = 0x%02X;", "PB1~B0, P03~00",
     {"SEG55", "SEG54", "T0o", "PWM0o", "BUZo", "Xin", "Xout"},
     {0x80, 0x40, 0x08, 0x08, 0x04, 0x02, 0x01}},
    {"P1FSRH = 0x%02X;", "P17~14",
     {"AN13", "AN12", "AN11", "AN10"},
     {0x08, 0x04, 0x02, 0x01}},
    {"P1FSRL = 0x%02X;", "P13~10",
     {"AN9", "AN8", "op0N", "AN7", "op0out", "AN6", "op0P"},
     {0x40, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02}},
    {"P2FSRH = 0x%02X;", "P27~24", {"op1N", "AN5", "op1out", "AN4", "op1P", "AN3", "op2N", "AN2"}, {}},
    {"P2FSRL = 0x%02X;", "P23~20",
     {"AN1", "op2out", "AN0", "op2P", "DAC1", "DAC0"},
     {0x10, 0x20, 0x04, 0x08, 0x02, 0x01}},
    {"P3FSRH = 0x%02X;", "P37~34",
     {"SEG53", "SEG52", "SEG51", "SEG50", "RXD0", "SCL0", "MiSo0"},
     {0x10, 0x08, 0x04, 0x01, 0x02, 0x02, 0x02}},
    {"P3FSRL = 0x%02X;", "P33~30",
     {"SEG49", "TXD0", "SDA0", "MoSi0", "SEG48", "SCK0", "SEG47", "SEG46", "T1o", "PWM1o"},
     {0x20, 0x40, 0x40, 0x40, 0x08, 0x10, 0x04, 0x01, 0x02, 0x02}},
    {"P4FSRH = 0x%02X;", "P47~44",
     {"SEG45", "T2o", "PWM2o", "SEG44", "T3o", "PWM3o", "SEG43", "T4o", "PWM4o", "SEG42", "T5o", "PWM5o"},
     {0x40, 0x80, 0x80, 0x10, 0x20, 0x20, 0x04, 0x08, 0x08, 0x01, 0x02, 0x02}},
    {"P4FSRL = 0x%02X;", "P43~40",
     {"SEG41", "RXD1", "SCL1", "MiSo1", "SEG40", "TXD1", "SDA1", "MoSi1", "SEG39", "SCK1", "SEG38"},
     {0x20, 0x40, 0x40, 0x40, 0x08, 0x10, 0x10, 0x10, 0x02, 0x04, 0x01}},
    {"P5FSRH = 0x%02X;", "P57~54",
     {"SEG37", "SEG36", "SEG35", "SEG34"},
     {0x08, 0x04, 0x02, 0x01}},
    {"P5FSRL = 0x%02X;", "P53~50",
     {"SEG33", "MiSo2", "SEG32", "MoSi2", "SEG31", "SCK2", "SEG30"},
     {0x20, 0x40, 0x08, 0x10, 0x02, 0x04, 0x01}},
    {"P6FSR = 0x%02X;", "P67~60", {"SEG29", "SEG28", "SEG27", "SEG26", "SEG25", "SEG24", "SEG23", "SEG22"}, {}},
    {"P7FSR = 0x%02X;", "P77~70", {"SEG21", "SEG20", "SEG19", "SEG18", "SEG17", "SEG16", "SEG15", "SEG14"}, {}},
    {"P8FSR = 0x%02X;", "P87~80", {"SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8", "SEG7", "SEG6"}, {}},
    {"P9FSR = 0x%02X;", "P97~90",
     {"COM7", "SEG5", "COM6", "SEG4", "COM5", "SEG3", "COM4", "SEG2", "COM3", "SEG1", "COM2", "SEG0", "COM1", "COM0"},
     {0x80, 0x80, 0x40, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x01}},
    {"PAFSR = 0x%02X;", "PA7~A0",
     {"CAPL", "CAPH", "VLC3", "VLC2", "VLC1", "VLC0", "TXD2"},
     {0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01}},
};
}  // namespace

void CDev_Tavel10::EmitPortInit() {
  // P30 and P44..P47 share P034DB with P03.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "debounce : P03, P30, P47~44", "P034DB = 0x%02X;",
       [](std::span<const PortMasks> m) {
         // Bit 0 is P03, bit 1 is P30 and bits 2 to 5 are P44 to P47. P45 alone, for example,
         // moves from bit 5 of its port mask to bit 3 and gives 0x08.
         return ((m[0].debounce >> 3) & 0x01) | ((m[3].debounce & 0x01) << 1) | (((m[4].debounce >> 4) & 0x0F) << 2);
       }},
      {1, "debounce : P17 ~ 10", "P1DB = 0x%02X;"},
      {5, "debounce : P57~54", "P5DB = 0x%02X;", [](std::span<const PortMasks> m) { return (m[5].debounce >> 4) & 0x0F; }}};
  common::EmitPortInitMasks(*this, 12, kDebounce);
  common::EmitPortFunctionSelects(*this, "void port_init()", kFunctionSelects);
}

void CDev_Tavel10::EmitStabilizingWait(const char* comment) { common::EmitStabilizingWait(comment); }

void CDev_Tavel10::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  // Declared and called from main even for the default clock, where the function body holds
  // comments alone.
  DeclareFunction("void clock_init()", "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  if (clockSource == 0) {
    int index = ClampIndex(intClockIndex, 8, kDefaultIntClock);
    Comment(h, Fmt("internal RC clock (%lfMHz)", kIntClockMHz[index]));
    // The internal RC needs no crystal, so a pin still set to Xin or Xout is a conflict.
    ForbidPinFunction("Xin");
    ForbidPinFunction("Xout");
    if (index == 4) {
      Comment(h, "Nothing to do for the default clock");
    } else if (index > 4) {
      // The index goes to bits 3 to 5 of the register value: index 5, 2 MHz, gives 0x28.
      common::EmitHircDividerLines(h, index * 8);
    } else {
      // The order matters: the slow oscillator is enabled and given time to settle before the
      // system switches to it. The fast one goes off last, because the processor runs from it
      // until the switch. Index 2, 125 kHz, gives OSCCR = 0x10.
      Line(h, Fmt("OSCCR = 0x%02X;", index * 8), "Enable slow IRC");
      Empty(h);
      EmitStabilizingWait("Slow IRC stabilizing time");
      Line(h, "SCCR = 0x08;", "Change to slow IRC");
      Line(h, "OSCCR |= 0x04;", "Disable fast IRC");
    }
  } else if (clockSource == 1 || clockSource == 2) {
    // The crystal and the sub crystal take the same steps, the FLL on top of either.
    const bool ext = clockSource == 1;
    const std::string osc = ext ? "Ext. OSC" : "fSub OSC";
    RequirePinFunction(ext ? "Xin" : "SXIN", "OSC");
    RequirePinFunction(ext ? "Xout" : "SXOUT", "OSC");
    if (useFll)
      Comment(h, ext ? Fmt("FLL (%lfMHz) with Ext. clock (%lfMHz)", fllHz / 1000000, extClockHz / 1000000)
                         : Fmt("FLL (%lfMHz) with fSub clock", fllHz / 1000000));
    else
      Comment(h, ext ? Fmt("Ext. clock (%lfMHz)", extClockHz / 1000000) : std::string("fSub clock 32,768Hz"));
    // Starts the new oscillator while the fast RC keeps running. It is switched off in the last
    // line, after the wait and the change of clock.
    Line(h, ext ? "OSCCR = 0x22;" : "OSCCR = 0x21;", "Enable " + osc);
    Empty(h);
    // Placed before the wait, so the FLL is set up by the time the switch to it is made.
    if (useFll) EmitFllSettings();
    EmitStabilizingWait((osc + " stabilizing time").c_str());
    if (useFll) Line(h, "SCCR = 0x03;", "Change to FLL");
    else Line(h, ext ? "SCCR = 0x01;" : "SCCR = 0x02;", "Change to " + osc);
    Line(h, "OSCCR |= 0x04;", "Disable fast IRC");
  }
}

void CDev_Tavel10::EmitFllSettings() {
  // Uses the same header text as EmitClockInit, so these lines land in the middle of clock_init(),
  // between enabling the oscillator and waiting for it.
  const FuncHeader h("void clock_init()");
  // Sorts the oscillator frequency into four ranges, tested from the top: 8 MHz is below 10.9 but
  // above 5.2, so it gives 2. It is fllDcoHz that counts here, not the FLL output.
  int range = fllDcoHz >= 10900000 ? 3 : fllDcoHz >= 5200000 ? 2 : fllDcoHz >= 2340000 ? 1 : 0;
  Line(h, Fmt("FLLCRH = 0x%02X;", range), "Set fDCo range");
  // Bit 7 is set for the external clock, bit 6 for the divided output, and the scale sits in bits
  // 3 and 4. The sub clock with fllDivide 1 and fllScale 3 gives 0x40 | 0x18 | 0x05 = 0x5D.
  int control = (clockSource == 1 ? 0x80 : 0x00) | (fllDivide == 1 ? 0x40 : 0x00) | ((fllScale & 3) * 8) | 0x05;
  Line(h, Fmt("FLLCRL = 0x%02X;", control), "Set FLL control");
  // Stored as n although the frequency uses n + 1. The search stops at 127, so the mask loses
  // nothing.
  Line(h, Fmt("FLLFBR = 0x%02X;", fllMultiplier & 0x7F), "Set FLL divider");
  if (fllInterrupt) EmitIrqEnable(*this, h, {"IE", 0x01, 0}, "enable FLL interrupt");
  Empty(h);
}

void CDev_Tavel10::EmitWTInit() {
  if (!wtUse) return;
  const FuncHeader h("void WT_init()");
  OpenInitFunction(h, "initialize Watch timer");
  // The masks keep each index inside its two bits: period index 2 with clock index 1 gives 0x89.
  Line(h, Fmt("WTCR = 0x%02X;", 0x80 | ((wtPeriodIndex & 3) * 4) | (wtClockIndex & 3)), "setting");
  Line(h, Fmt("WTDRL = 0x%02X;", wtCount & 0xFF), "set duty L");
  Line(h, Fmt("WTDRH = 0x%02X;", (wtCount >> 8) & 0xFF), "set duty H");
  // Clears the counter after both halves of the compare value are in place, so that the first
  // period is a full one.
  Line(h, "WTCR |= 0x40;", "clear WT");
  if (wtInterrupt) EmitIrqEnable(*this, h, {"IE3", 0x04, 20}, "Enable WT interrupt");
}

void CDev_Tavel10::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  Line(h, Fmt("SHTDR = 0x%02X;", adcSampleHold & 0xFF), "sample & hold timing");
  // The trigger goes to bits 4 and 5, the alignment to bit 3 and the clock to the low three bits.
  // Trigger 2 with right alignment and fx/8 gives 0xAF.
  int cr0 = 0x80 | ((adcTrigger & 3) * 16) | (adcDataAlign ? 0x08 : 0x00) | (adcClockIndex & 7);
  Line(h, Fmt("ADCCR0 = 0x%02X;", cr0), "trigger source, alignment, frequency");
  Line(h, Fmt("ADCCR1 = 0x%02X;", (adcRefTop & 3) * 64), "ref. top");
  Line(h, Fmt("ADCCR2 = 0x%02X;", ((adcRefBottom & 1) * 128) | (adcInputSources & 0x7F)),
       "ref. bottom & ANx selection");
  if (adcInterrupt) EmitIrqEnable(*this, h, {"IE3", 0x01, 18}, "enable ADC interrupt");
  // ADC_start and ADC_read are meant for the user's own code: they get a declaration but no call
  // from main.
  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  Comment(start, "start A/D convertor");
  // Replaces just the low four bits, so the reference choice that ADC_init put into bits 6 and 7
  // survives a change of channel.
  Line(start, "ADCCR1 = (ADCCR1 & 0xf0) | (ch & 0x0f);", "select channel");
  Line(start, "ADCCR1 |= 0x20;", "start ADC");
  const FuncHeader read("unsigned int ADC_read()");
  DeclareFunction(read.text(), "read A/D convertor");
  Comment(read, "read A/D convertor");
  Line(read, "unsigned int adcVal;", nullptr);
  Line(read, "", nullptr);
  // The generated loop spins until bit 4 of ADCCR1 is set, so ADC_start has to be called before
  // ADC_read.
  Line(read, "while(!(ADCCR1 & 0x10));", "wait ADC busy");
  Line(read, "adcVal = (ADCDRH << 8) | ADCDRL;", "read ADC");
  // Without right alignment the 12-bit result arrives as 0xNNN0; the shift turns 0xABC0 into
  // 0x0ABC, so callers get the same range either way.
  if (!adcDataAlign) Line(read, "adcVal >>= 4;", "data alignment");
  Line(read, "return\tadcVal;", nullptr);
}

void CDev_Tavel10::EmitExINTInit() {
  // The masks number the channels as extInts does: 0x30300 covers 8, 9, 16 and 17, where 16 and 17
  // are A and B. The same three groups reappear in kEnables, each with one enable bit for its
  // channels.
  static const common::ExtIntPolarityWord kWords[] = {
      {0x000FF, {"EIPOL0L = 0x%02X;", "EIPOL0H = 0x%02X;"}, {"set polarity : Ext.INT.3~0", "set polarity : Ext.INT.7~4"}},
      {0x30300, {"EIPOL1 = 0x%02X;", nullptr}, {"set polarity : Ext.INT.B, A, 9, 8", nullptr}},
      {0x0FC00,
       {"EIPOL2L = 0x%02X;", "EIPOL2H = 0x%02X;"},
       {"set polarity : Ext.INT.13~10", "set polarity : Ext.INT.15~14"}}};
  static const common::ExtIntEnable kEnables[] = {{0x000FF, {"IE", 0x20, 5}, "Enable Ext.INT.0~7"},
                                                  {0x30300, {"IE1", 0x20, 11}, "Enable Ext.INT.8,9,A,B"},
                                                  {0x0FC00, {"IE3", 0x20, 23}, "Enable Ext.INT.10~15"}};
  common::EmitEdgeExtIntInit(*this, extInts, {kWords, kEnables, "set interrupt polarity", ExtIntName});
}

void CDev_Tavel10::EmitLCDInit() {
  // The first value holds the display in bit 0, the bias from bit 1 and the resistor flag in bit
  // 3. The second holds the clock in its low two bits with the duty index above them: duty 4 with
  // clock 2 gives 0x12.
  EmitLcdControl((ClampIndex(lcdBias, 3, 0) * 2) | (lcdPtrBias ? 0x08 : 0x00) | (lcdDisplay ? 0x01 : 0x00),
                 (ClampIndex(lcdDutyBias, 9, 0) * 4) | (lcdClockIndex & 3));
}

// Writes SPI2, which has its own registers and interrupt. Its interrupt setting is on or off, so a
// non-zero value simply enables it.
void CDev_Tavel10::EmitPlainSpiChannel(const FuncHeader& h, int n, const common::SpiChannel& s) {
  static const common::SpiLineTexts kSpi2 = {"SPI2CR", "SPI2SR", "exchange : MiSo2 <-> MoSi2", "enable SPI2 interrupt"};
  common::EmitSpiControlLines(*this, h, kSpi2, common::SpiControlValue(s.master, s.msbFirst, s.edge, s.speedIndex),
                              s.ssPin, s.interrupt != 0, IrqEnable{"IE3", 0x02, 19});
}

// Timer n captures on external interrupt n + 10, so Timer0 needs EINT10 and Timer5 needs EINT15.
// Both its use and its interrupt have to be on. With six timers the index stays within extInts.
bool CDev_Tavel10::CaptureReady(int n) const { return extInts[n + 10].use && extInts[n + 10].interrupt; }

namespace {

// The emitters' view of timer n; `inputPin` names its external input where it is not EC<n>.
common::WideTimerLines LinesOf(int n, const Tavel10TimerSettings& t, bool repeat, bool captureReady,
                                const char* inputPin) {
  common::WideTimerLines w = common::TimerLinesOf(n, t, repeat, captureReady);
  // Only source 1 is a pin. The sub clock and the Timer4 match are internal and need no input pin.
  // These fields are set after TimerLinesOf so that it can't overwrite them.
  w.extInput = t.inputSource == 1;
  w.inputPin = inputPin;
  return w;
}

}  // namespace

void CDev_Tavel10::EmitTimer01Init() {
  // The two timers share one generated function, which is left out when neither is used.
  if (!timers[0].use && !timers[1].use) return;
  const FuncHeader h("void Timer01_init()");
  OpenInitFunction(h, "initialize Timer0~1");
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const Tavel10TimerSettings& t = timers[n];
    if (!t.use) continue;
    if (!first) Empty(h);
    first = false;
    // Called once for each used timer, so the function may hold the setup of just one of them.
    common::EmitEightBitTimerModeLines(*this, h, LinesOf(n, t, false, CaptureReady(n), nullptr), 0x01);
    if (t.interrupt) {
      Line(h, Fmt("IE2 |= 0x%02X;", n == 0 ? 0x01 : 0x02), Fmt("Enable Timer%d interrupt", n));
      // The vectors of Timer0 and Timer1 are 12 and 13, as listed in InitVectorTable.
      EmitInterruptRoutine(12 + n);
    }
  }
  Empty(h);
  Empty(h);
  // Counters start in a loop of their own, after both timers have been set up, so that neither
  // runs while the other is still being configured.
  for (int n = 0; n < 2; ++n)
    if (timers[n].use) Line(h, Fmt("T%dCR |= 0x80;", n), Fmt("enable counter %d", n));
}

void CDev_Tavel10::EmitTimer234Init() {
  if (!timers[2].use && !timers[3].use && !timers[4].use) return;
  const FuncHeader h("void Timer234_init()");
  OpenInitFunction(h, "initialize Timer2~4");
  bool first = true;
  for (int n = 2; n < 5; ++n) {
    const Tavel10TimerSettings& t = timers[n];
    if (!t.use) continue;
    if (!first) Empty(h);
    first = false;
    // The one-shot item stores its choice in bit 0; the grid shows that bit.
    common::EmitWideTimerModeLines(*this, h,
                                   LinesOf(n, t, (pwmMode[n] & 1) != 0, CaptureReady(n), nullptr), 0x01, 0);
    if (t.interrupt) {
      // Shifts along the enable bits: Timer2 gets 0x04, Timer3 0x08 and Timer4 0x10.
      Line(h, Fmt("IE2 |= 0x%02X;", 0x04 << (n - 2)), Fmt("Enable Timer%d interrupt", n));
      EmitInterruptRoutine(12 + n);
    }
  }
  Empty(h);
  // The 16-bit timers have their enable bit in the high control register, T2CRH for example, where
  // Timer0 and Timer1 use TnCR.
  for (int n = 2; n < 5; ++n)
    if (timers[n].use) Line(h, Fmt("T%dCRH |= 0x80;", n), Fmt("enable counter %d", n));
}

void CDev_Tavel10::EmitTimer5Init() {
  const Tavel10TimerSettings& t = timers[5];
  if (!t.use) return;
  const FuncHeader h("void Timer5_init()");
  OpenInitFunction(h, "initialize Timer5");
  // BestFitTimer5 uses clock code 7 for both the external input and the Timer4 match, so the extra
  // 0x08 is what tells them apart. Timer5's external pin is EC15, passed by name because it
  // doesn't follow the EC<n> pattern.
  int highBase = t.inputSource == 3 ? 0x09 : 0x01;
  common::EmitWideTimerModeLines(*this, h,
                                 LinesOf(5, t, (pwmMode[5] & 1) != 0, CaptureReady(5), "EC15"), highBase, 0);
  if (t.interrupt) EmitIrqEnable(*this, h, {"IE2", 0x20, 17}, "Enable Timer5 interrupt");
  Empty(h);
  // Comes last, after the mode lines and the interrupt enable, so that the counter starts fully
  // configured.
  Line(h, "T5CRH |= 0x80;", "enable counter 5");
}

