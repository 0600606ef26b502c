/*
 * Holds the settings of a microcontroller with a segment LCD and a differential A/D converter, and
 * turns them into initialization C code. Records and grid edits fill the members; ComputeSettings
 * then derives bit timer, LCD frame rate, timer counts and baud rate from GetSystemClock, and
 * ShowValues puts the results back into the grid. The clock is handled by this class itself, with
 * its own records, properties and start-up sequence. GenerateCode reads the fitted members, so it
 * has to follow a refresh. Grid items are found by label when edited and by position when shown,
 * so both must change together with the builders.
 */
#include "devices/tavel3/Zelbo02.h"

#include <cctype>
#include <cmath>
#include <span>

#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/uart/SingleUartInit.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/serial/UsiChannelBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

constexpr tavel3::WatchdogVariant kWdtVariant{false, false, true};
// The position is the value of clockSource, and EmitPortFunctionSelect also writes it straight
// into P5FSR, so the order can't be changed freely.
const char* const kClockSource[] = {"Internal RC", "External", "SubXin"};
// Entry 0 is a separate slow oscillator and the others are settings of the fast one, which is why
// EmitClockInit treats index 0 differently. kIntFreqHz follows the same order.
const char* const kIntFreq[] = {"200K", "500K", "1.0M", "2.0M", "4.0M", "8.0M"};
const double kIntFreqHz[] = {200000.0, 500000.0, 1000000.0, 2000000.0, 4000000.0, 8000000.0};
constexpr int kDefaultFreqIndex = 2;
constexpr int kSourceInternal = 0;
constexpr int kSourceExternal = 1;
constexpr int kSourceSub = 2;
const char* const kConvRate[] = {"fADCLK / 512",   "fADCLK / 1024",  "fADCLK / 2048",  "fADCLK / 4096",
                                 "fADCLK / 8192",  "fADCLK / 16384", "fADCLK / 32768", "fADCLK / 65536"};
const char* const kRef[] = {"external", "internal"};
const char* const kAvref[] = {"0.1V", "0.2V", "0.3V", "0.4V", "0.5V", "0.6V", "0.7V", "0.8V"};
// Six entries behind a three-bit register field, so the values 6 and 7 have no name and must be
// clamped before they reach this table.
const char* const kGain[] = {"12.5x", "25x", "50x", "100x", "200x", "1x"};
const char* const kIntBias[] = {"High", "Low", "Mid1", "Mid2"};
const char* const kDutyBias[] = {"1/4, 1/3", "1/3, 1/3", "1/3, 1/2", "1/2, 1/2"};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32", "WT_in / 16", "WT_in / 8"};
// The order is known to UpdateLCDValues as well, which turns wt.clock 0 to 3 into the same four
// input frequencies.
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64"};

const int kTimerPrescalers[] = {2048, 512, 64, 8, 4, 2, 1};
// Has to match the divisors named in kLcdClock, entry by entry.
const int kLcdDividers[] = {256, 128, 64, 32, 16, 8};
// The denominators of the duty half of kDutyBias; the bias half has no effect on the frame rate.
const int kDutyDivisors[] = {4, 3, 3, 2};
constexpr int kFunctionCapture = 1;
constexpr int kFunctionPwm = 2;

// Widening the float gives a limit slightly above 0.4, about 0.400000006. ReadClock and StoreEdit
// both use this constant, so typed and loaded frequencies meet the same lower bound.
const double kExtClockMinMHz = static_cast<double>(0.4f);
const double kExtClockMaxMHz = 12.0;

// Vector numbers run in sixes through IE, IE1, IE2 and IE3, so IE3 bit 4 is vector 22. External
// interrupts 0, 1 and 2 share vector 5 and therefore one routine.
const common::VectorSlot kVectors[] = {
    {0, "INT_Ext10()", "External interrupt 10"}, {1, "INT_Ext11()", "External interrupt 11"},
    {2, "INT_Ext12()", "External interrupt 12"}, {5, "INT_Ext0_2()", "External interrupt 0 ~ 2"},
    {9, "INT_UART_Rx()", "UART Rx interrupt"}, {10, "INT_UART_Tx()", "UART Tx interrupt"},
    {12, "INT_Timer0()", "Timer0 match interrupt"}, {13, "INT_Timer1()", "Timer1 match interrupt"},
    {14, "INT_Timer2()", "Timer2 match interrupt"}, {17, "INT_Ext3()", "External interrupt 3"},
    {18, "INT_ADC()", "ADC interrupt"}, {19, "INT_SPI()", "SPI interrupt"},
    {20, "INT_WT()", "Watch timer interrupt"}, {21, "INT_WDT()", "Watch-dog timer interrupt"},
    {22, "INT_BIT()", "BIT interrupt"}, {23, "INT_Ext4()", "External interrupt 4"},
};
// No clock description is given because this class overrides the clock methods. The 24 covers
// vectors 0 to 23.
const tavel3::PartInfo kInfo{nullptr, 24, kVectors};

const common::SpiLineTexts kSpiTexts = {"SPICR", "SPISR", "exchange : MiSo <-> MoSi", "enable SPI interrupt"};

}  // namespace

// The call resolves to this class's InitDefaults even if a derived class overrides it, as the
// derived part doesn't exist yet.
CDev_Zelbo02::CDev_Zelbo02() : TimerPartDevice(kInfo) { InitDefaults(); }

// ---- Settings, records, clock and pin features ------------------------------------------

void CDev_Zelbo02::InitDefaults() {
  clockSource = kSourceInternal;
  intFreqIndex = kDefaultFreqIndex;
  extClockHz = 8000000.0;
  adcInterrupt = adcUse = adcRefInternal = false;
  adcConvRate = adcAvref = 0;
  // The prescaler divides by its value plus one, so 255 is the slowest A/D clock, fSys / 256.
  adcPrescaler = 255;
  chopper0 = chopper1 = pgaEnable = false;
  pgaGain = 0;
  chopPrescaler0 = chopPrescaler1 = 255;
  for (auto& e : extInts) e = tavel3::ExtIntSettings{};
  lcdDisplay = lcdExtBias = lcdContrast = false;
  lcdIntBias = lcdDutyBias = lcdClockDivider = lcdVlcd0 = 0;
  // A derived value that is not in the LCD record; ComputeSettings replaces it.
  lcdFrameHz = 0.0;
  spi = tavel3::SpiGroup{};
  ResetTimerBlocks(false);
  uart = common::UartChannel{};
  wt = tavel3::WatchTimer{};
}

bool CDev_Zelbo02::ReadRecords(const CDataReader* in) {
  // The twelve values are positional and must stay in the order WriteRecords prints them. Without
  // the record the members keep their present values.
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d %d %d %d %d %d",
               {adcInterrupt, adcUse, adcConvRate, adcRefInternal, adcAvref, adcPrescaler, chopper0, chopper1,
                pgaEnable, pgaGain, chopPrescaler0, chopPrescaler1});
    adcConvRate = ClampIndex(adcConvRate, 8, 0);
    adcAvref = ClampIndex(adcAvref, 8, 0);
    // The prescalers are cut to their low byte, not reset to a default as the indexes are: a
    // stored 511 loads as 255.
    adcPrescaler &= 0xFF;
    pgaGain = ClampIndex(pgaGain, 6, 0);
    chopPrescaler0 &= 0xFF;
    chopPrescaler1 &= 0xFF;
  }
  bit.Read(in);
  tavel3::ReadExtInts(in, extInts);
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d",
               {lcdDisplay, lcdExtBias, lcdIntBias, lcdDutyBias, lcdClockDivider, lcdContrast, lcdVlcd0});
    lcdIntBias = ClampIndex(lcdIntBias, 4, 0);
    lcdDutyBias = ClampIndex(lcdDutyBias, 4, 0);
    lcdClockDivider = ClampIndex(lcdClockDivider, 6, 0);
    // Sixteen choices, matching both the kVlcd0 list and the four-bit field in LCDCCR.
    lcdVlcd0 = ClampIndex(lcdVlcd0, 16, 0);
  }
  spi.Read(in, false);
  static const tavel3::TimerLimits kLimits[] = {{3, 2, 0xFFFF, true}, {3, 2, 0xFFFF, true}, {3, 2, 0xFFFF, true}};
  // The Short layout has to be the same here and in WriteRecords, or the timer fields shift.
  tavel3::ReadTimers(in, timers, kLimits, tavel3::TimerRecord::Short);
  tavel3::ReadAsyncUart(in, uart);
  wdt.Read(in, kWdtVariant);
  wt.Read(in);
  return true;
}

bool CDev_Zelbo02::WriteRecords(CDataWriter* out) {
  out->Printf("ADC %d %d %d %d %d %d %d %d %d %d %d %d\n", adcInterrupt, adcUse, adcConvRate, adcRefInternal, adcAvref,
              adcPrescaler, chopper0, chopper1, pgaEnable, pgaGain, chopPrescaler0, chopPrescaler1);
  bit.Write(out);
  tavel3::WriteExtInts(out, extInts);
  // lcdContrast comes after the clock divider here, which is not the order of the grid's
  // neighbours alone to decide: ReadRecords scans the same sequence.
  out->Printf("LCD %d %d %d %d %d %d %d\n", lcdDisplay, lcdExtBias, lcdIntBias, lcdDutyBias, lcdClockDivider,
              lcdContrast, lcdVlcd0);
  spi.Write(out);
  tavel3::WriteTimers(out, timers, tavel3::TimerRecord::Short);
  tavel3::WriteAsyncUart(out, uart);
  wdt.Write(out);
  wt.Write(out);
  return true;
}

bool CDev_Zelbo02::ReadClock(const CDataReader* in) {
  // A failed read returns before the clamps, so the caller learns that the clock record did not
  // load.
  if (!common::ReadClockRecord3(in, clockSource, intFreqIndex, extClockHz)) return false;
  clockSource = ClampIndex(clockSource, 3, kSourceInternal);
  intFreqIndex = ClampIndex(intFreqIndex, 6, kDefaultFreqIndex);
  // The limits are kept in MHz and the setting in Hz, hence the factor. The result stays within
  // about 400kHz to 12MHz.
  extClockHz = ClampReal(extClockHz, kExtClockMinMHz * 1000000, kExtClockMaxMHz * 1000000);
  return true;
}

bool CDev_Zelbo02::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord3(out, clockSource, intFreqIndex, extClockHz);
}

double CDev_Zelbo02::GetSystemClock() {
  switch (clockSource) {
    case kSourceInternal:
      // StoreEdit stores the combo index unchecked, so the range is tested before the table is
      // read. The 1MHz used otherwise is also the default frequency.
      return (intFreqIndex >= 0 && intFreqIndex < 6) ? kIntFreqHz[intFreqIndex] : 1000000.0;
    case kSourceExternal:
      return extClockHz;
    case kSourceSub:
      // The sub oscillator is a fixed 32,768Hz and takes no setting.
      return 32768.0;
    default:
      return 1000000.0;
  }
}

bool CDev_Zelbo02::PinHasFeature(int pin, int feature) {
  // Pins are recognized by their first name, such as "P15", so the tests below depend on how that
  // name is spelled.
  const std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
      return true;
    case PIN_OPEN_DRAIN: {
      // The view points into the local name, which outlives it. Taking two characters from
      // position 0 is valid for a shorter or empty name too. Ports 0 and 5 fail the test, in
      // agreement with the mask 0x21 in EmitPortInit.
      const std::string_view two = std::string_view(name).substr(0, 2);
      return two == "P1" || two == "P2" || two == "P3" || two == "P4";
    }
    case PIN_DEBOUNCE:
      // The same eight pins that EmitPortInit packs into P1DB and P4DB; a pin added here needs a
      // bit there.
      for (const char* n : {"P15", "P14", "P13", "P12", "P11", "P10", "P47", "P44"})
        if (name == n) return true;
      return false;
    default:
      return false;
  }
}

// ---- Property groups --------------------------------------------------------------------

bool CDev_Zelbo02::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, ClampIndex(clockSource, 3, 0), kClockSource, "Clock source",
                   "One of: Internal RC or External, SubXin");
  AddComboProperty(g, ClampIndex(intFreqIndex, 6, 0), kIntFreq, "Int. Freq. (MHz)", "One of:200KHz ~ 8.0MHz");
  // The setting is held in Hz and shown in MHz; six decimals keep it exact to 1Hz.
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extClockHz / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
  return true;
}

bool CDev_Zelbo02::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  // ShowValues addresses this group by position: 4 is AVREF, 5 ADCPS, 7 and 9 the chopper
  // prescalers and 11 the gain. Adding or moving an item changes those numbers.
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  AddUseProperty(g, adcUse);
  AddEnableProperty("Interrupt", g, adcInterrupt);
  AddComboProperty(g, adcConvRate & 7, kConvRate, "Conv. rate", "One of: dividers");
  AddComboProperty(g, adcRefInternal ? 1 : 0, kRef, "Ref. selection", "One of: external or internal");
  AddComboProperty(g, adcAvref & 7, kAvref, "AVREF", "One of: 0.1 ~ 0.8V");
  AddTextProperty(g, "ADCPS (00~FF)", Fmt("0x%02X", adcPrescaler & 0xFF), "fADC = fSys / (ADCPS + 1)");
  AddEnableProperty("Chopper #0", g, chopper0);
  AddTextProperty(g, "CHOPS0 (00~FF)", Fmt("0x%02X", chopPrescaler0 & 0xFF), "fChop0 = fADC / (CHOPS0 + 1)");
  AddEnableProperty("Chopper #1", g, chopper1);
  AddTextProperty(g, "CHOPS1 (00~FF)", Fmt("0x%02X", chopPrescaler1 & 0xFF), "fChop1 = fADC / (CHOPS1 + 1)");
  AddEnableProperty("Pgm. Gain Amp.", g, pgaEnable);
  // Masking alone could leave 6 or 7, which are beyond the gain list, so the clamp follows it.
  AddComboProperty(g, ClampIndex(pgaGain & 7, 6, 0), kGain, "Amp. selection", "One of: Amp. selection");
  bit.Build(*this, grid);
  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  tavel3::BuildExtInts(*this, grid, extInts, kExtIntOrder);
  // Built once, on first use. The loop gives sixteen entries: index 0 is VDD x 20/35, and index 15
  // is VDD x 20/20, the full voltage.
  static const std::vector<std::string> kVlcd0 = [] {
    std::vector<std::string> v;
    for (int d = 35; d >= 20; --d) v.push_back(Fmt("VDD x 20/%d", d));
    return v;
  }();
  g = AddCollapsedGroup(grid, "LCD driver");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddYesNoProperty("Use Ext. bias resistor", g, lcdExtBias);
  AddComboProperty(g, ClampIndex(lcdIntBias, 4, 0), kIntBias, "INT. bias resistor", "One of: Low ~ Highest");
  AddComboProperty(g, ClampIndex(lcdDutyBias, 4, 0), kDutyBias, "Duty & Bias",
                   "Select one of duty & bias set from the list");
  AddComboProperty(g, ClampIndex(lcdClockDivider, 6, 0), kLcdClock, "LCD frequency", "Select one of LCD frequency list");
  AddEnableProperty("Contrast", g, lcdContrast);
  AddComboProperty(g, ClampIndex(lcdVlcd0, 16, 0), kVlcd0, "VLCD0", "Select one of VLCD0 voltage list");
  // The frame rate is a result, so its item is disabled for typing. The pointer is tested before
  // it is used.
  if (CGridProperty* frame =
          AddTextProperty(g, "Frame frequency", Fmt("%.6lf", lcdFrameHz), "It shows calculated frame frequency"))
    frame->Enable(false);
  // Pin numbers start at 1, so a smaller result means the package has no such pin and the group is
  // left out. The settings themselves are still loaded and saved.
  if (FindPinByName("MiSo") >= 1) spi.Build(*this, grid);
  // All three timers are wide ones here, so the groups start from timer 0.
  tavel3::BuildWideTimerGroups(*this, AddCollapsedGroup(grid, "Timer/Capture/PWM"), timers, 0);
  if (FindPinByName("RXD") >= 1) tavel3::BuildUart(*this, grid, uart, false);
  wdt.Build(*this, grid, kWdtVariant, sp_SFR0.values[0]);
  wt.Build(*this, grid, kWtClock, "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  return true;
}

// ---- Edits and refresh ------------------------------------------------------------------

void CDev_Zelbo02::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  const bool second = IsSecondChoice(prop);
  double real = 0;
  int hex = 0;
  // The parsers are lambdas so that they run only after a label has matched. When parsing fails
  // the condition is false and the old value stays.
  auto readReal = [&]() { return ParseLeadingDouble(text, real); };
  auto readHex = [&]() { return ReadHexItem(prop, hex); };

  // Indexes are stored as they come; GetSystemClock, the grid builder and the emitters guard
  // against values outside the tables. The typed frequency goes through the MHz limits that
  // ReadClock applies in Hz.
  if (EqualsNoCase(group, "System clock")) {
    if (IsNamed(prop, "Clock source")) clockSource = index;
    else if (IsNamed(prop, "Int. Freq. (MHz)")) intFreqIndex = index;
    else if (IsNamed(prop, "Ext. Freq. (MHz)") && readReal())
      extClockHz = TypedMHzAsSaved(real, kExtClockMinMHz, kExtClockMaxMHz);
  }
  if (EqualsNoCase(group, "A/D convertor")) {
    // The prescalers are 8-bit registers, as their items say ("00~FF").
    if (IsNamed(prop, "Use or not")) adcUse = second;
    else if (IsNamed(prop, "Interrupt")) adcInterrupt = second;
    else if (IsNamed(prop, "Conv. rate")) adcConvRate = index;
    else if (IsNamed(prop, "Ref. selection")) adcRefInternal = second;
    else if (IsNamed(prop, "AVREF")) adcAvref = index;
    else if (IsNamed(prop, "ADCPS (00~FF)") && readHex()) adcPrescaler = hex & 0xFF;
    else if (IsNamed(prop, "Chopper #0")) chopper0 = second;
    else if (IsNamed(prop, "CHOPS0 (00~FF)") && readHex()) chopPrescaler0 = hex & 0xFF;
    else if (IsNamed(prop, "Chopper #1")) chopper1 = second;
    else if (IsNamed(prop, "CHOPS1 (00~FF)") && readHex()) chopPrescaler1 = hex & 0xFF;
    else if (IsNamed(prop, "Pgm. Gain Amp.")) pgaEnable = second;
    else if (IsNamed(prop, "Amp. selection")) pgaGain = index;
  }
  bit.StoreEdit(group, prop);
  tavel3::StoreExtIntEdit(extInts, group, prop);
  // Several of these edits change the frame rate, which is not recomputed here but in
  // ComputeSettings.
  if (EqualsNoCase(group, "LCD driver")) {
    if (IsNamed(prop, "Display")) lcdDisplay = second;
    else if (IsNamed(prop, "Use Ext. bias resistor")) lcdExtBias = second;
    else if (IsNamed(prop, "INT. bias resistor")) lcdIntBias = index;
    else if (IsNamed(prop, "Duty & Bias")) lcdDutyBias = index;
    else if (IsNamed(prop, "LCD frequency")) lcdClockDivider = index;
    else if (IsNamed(prop, "Contrast")) lcdContrast = second;
    else if (IsNamed(prop, "VLCD0")) lcdVlcd0 = index;
  }
  spi.StoreEdit(group, prop);
  // One variant serves the three timers, since they offer the same functions and the same 16-bit
  // range.
  constexpr tavel3::TimerItemVariant kWide{0xFFFF, false, true};
  StoreTimerEdit(group, prop, {kWide, kWide, kWide});
  tavel3::StoreUartEdit(uart, group, prop);
  wdt.StoreEdit(group, prop, kWdtVariant, sp_SFR0.values[0]);
  wt.StoreEdit(group, prop, false);
}

void CDev_Zelbo02::ComputeSettings() {
  const double fx = GetSystemClock();
  bit.Fit(fx);
  // The frame rate depends on the watch timer's clock choice as well as on fx, so an edit to
  // either block must lead to a refresh.
  UpdateLCDValues(fx);
  for (int n = 0; n < 3; ++n) {
    tavel3::TimerSettings& t = timers[n];
    // The negated test also replaces NaN, which would slip past "<= 0".
    if (!(t.periodMs > 0)) t.periodMs = tavel3::kRefreshPeriodFloor;
    // PWM counts the clock only.
    if (t.function == kFunctionPwm) t.inputSource = 0;
    BestFitTimer(n, fx);
  }
  BestFitBaud(fx);
}

void CDev_Zelbo02::ShowValues(CPropertyGrid* grid) {
  tavel3::ShowClockItems(grid, clockSource == kSourceInternal, clockSource == kSourceExternal, extClockHz);
  if (CGridProperty* g = grid->FindProperty("A/D convertor")) {
    // AVREF matters only with the internal reference, and a prescaler or gain only while its
    // chopper or amplifier is enabled, so the others are hidden.
    ShowItem(g, 4, adcRefInternal);
    ShowItem(g, 7, chopper0);
    ShowItem(g, 9, chopper1);
    ShowItem(g, 11, pgaEnable);
    SetItemText(g, 5, Fmt("0x%02X", adcPrescaler & 0xFF));
    SetItemText(g, 7, Fmt("0x%02X", chopPrescaler0 & 0xFF));
    SetItemText(g, 9, Fmt("0x%02X", chopPrescaler1 & 0xFF));
  }
  bit.Show(grid);
  if (CGridProperty* g = grid->FindProperty("LCD driver")) {
    // The internal bias choice, item 2, is hidden while external resistors supply the bias.
    ShowItem(g, 2, !lcdExtBias);
    SetItemText(g, 7, Fmt("%.6lf", lcdFrameHz));
  }
  spi.Show(grid);
  tavel3::ShowTimerGroups(grid, timers, 0);
  // The group is missing when the package has no RXD pin, because BuildPeripheralProperties leaves
  // it out then.
  if (CGridProperty* g = grid->FindProperty("UART interface")) {
    SetItemText(g, 3, Fmt("%.6lf", uart.baud));
    ShowOption(SubItem(g, 0), uart.use ? 1 : 0);
  }
  wdt.Show(grid);
  wt.Show(grid);
}

// ---- Searches ---------------------------------------------------------------------------

void CDev_Zelbo02::UpdateLCDValues(double fx) {
  // The sub clock is the starting value and stands for wt.clock 0. The last branch takes 3 and
  // also covers values outside the list.
  double input = 32768.0;
  if (wt.clock == 1) input = fx / 256;
  else if (wt.clock == 2) input = fx / 128;
  else if (wt.clock != 0) input = fx / 64;
  // An index outside the table falls back to the first entry, as does the duty below.
  const int divider = (lcdClockDivider >= 0 && lcdClockDivider < 6) ? kLcdDividers[lcdClockDivider] : 256;
  const int divisor = (lcdDutyBias >= 0 && lcdDutyBias < 4) ? kDutyDivisors[lcdDutyBias] : 4;
  // With the sub clock, WT_in / 64 and 1/4 duty this is 32768 / 64 / 4 = 128Hz; the defaults, 256
  // and 4, give 32Hz.
  lcdFrameHz = input / divider / divisor;
}

// Longer periods need a larger divider to fit the 16-bit count: at 8MHz, 10ms is 80000 clocks, too
// many undivided, but 40000 after division by 2.
void CDev_Zelbo02::BestFitTimer(int n, double fx) { tavel3::FitTimerCounts(timers[n], fx, kTimerPrescalers, true); }

void CDev_Zelbo02::BestFitBaud(double fx) { common::FitUartChannel(uart, fx, true); }

// ---- Code generation ------------------------------------------------------------------

bool CDev_Zelbo02::EmitInterruptRoutine(int vector) {
  // The base class writes the routine first; if it reports false there is nothing to add to, and
  // the extra A/D lines are skipped.
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  if (vector == 18) {
    const std::string header = GetInterruptRoutineHeader(vector);
    AddSectionFunctionLine("\t// ADC result = ADCDR0 ~ ADCDR3", SECTION_INTERRUPTS, FuncHeader(header));
    // This clears bit 7 of ADCCRH, the enable that ADC_start sets again on each start, so the
    // converter is off between conversions when the interrupt is used.
    AddSectionFunctionLine("\tADCCRH &= 0x7f;\t// disable ADC", SECTION_INTERRUPTS, FuncHeader(header));
  }
  return true;
}

bool CDev_Zelbo02::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  EmitADCInit();
  bit.Emit(*this, IrqEnable{"IE3", 0x10, 22});
  EmitExINTInit();
  // The LCD has no use flag: LCD_init is generated in each case, and with the display off it
  // leaves bit 0 of LCDCRH clear.
  EmitLCDInit();
  spi.Emit(*this, kSpiTexts, IrqEnable{"IE3", 0x02, 19});
  EmitTimer012Init();
  EmitUARTInit();
  // Of the peripherals here, only the watchdog has its use flag tested in this method.
  if (wdt.use) common::EmitWdt(*this, wdt.count, wdt.Resets(kWdtVariant), UsesWdtrc());
  wt.Emit(*this);
  return true;
}

void CDev_Zelbo02::EmitPortInit() {
  // The callbacks squeeze the port's pin mask into the register's layout. Port 1 keeps its low six
  // bits, while on port 4 pin 7 moves to bit 1 and pin 4 to bit 0, so a mask of 0x90 becomes 0x03.
  static const common::PortDebounceLine kDebounce[] = {
      {1, "bit7~6(debounce clock), bit5~0=P25~200", "P1DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return m[1].debounce & 0x3F; }},
      {4, "debounce : P47,44", "P4DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return (((m[4].debounce >> 7) & 1) << 1) | ((m[4].debounce >> 4) & 1); }}};
  // Ports 0 and 5 have no open-drain register; the oscillator pins of port 5 have no pull-up while
  // they carry a clock.
  common::EmitPortInitMasks(*this, 6, kDebounce, -1, 0x21, [this](std::span<PortMasks> m) {
    // Bits 1~0 are P51 and P50. The default source is the one case that leaves their pull-up
    // setting as chosen.
    if (clockSource != kSourceInternal) m[5].pullUp &= ~0x03;
  });
  EmitPortFunctionSelect();
}

void CDev_Zelbo02::EmitPortFunctionSelect() {
  const FuncHeader h("void port_init()");
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("P03/02, P01/00 selection", h, "//P0FSR = 0x??;");
  // Names and masks pair up by position. T2o and PWM2o share 0x08 since the same pin carries the
  // timer output in either mode; SEG14 together with T1o gives 0x22.
  static const char* const kP1HNames[] = {"SEG14", "SEG15", "SEG16", "T2o", "PWM2o", "SEG17", "T1o", "PWM1o"};
  static const int kP1HBits[] = {0x20, 0x10, 0x04, 0x08, 0x08, 0x01, 0x02, 0x02};
  AddCodeLine("P17~14", h, Fmt("P1FSRH = 0x%02X;", PinFunctionMask(kP1HNames, kP1HBits)));
  static const char* const kP1LNames[] = {"SEG18", "T0o", "PWM0o", "SEG19", "MiSo", "SEG20", "MoSi", "SEG21", "SCK"};
  static const int kP1LBits[] = {0x40, 0x80, 0x80, 0x10, 0x20, 0x04, 0x08, 0x01, 0x02};
  AddCodeLine("P13~10", h, Fmt("P1FSRL = 0x%02X;", PinFunctionMask(kP1LNames, kP1LBits)));
  static const char* const kP2Names[] = {"SEG6", "SEG7", "SEG8", "SEG9", "SEG10", "SEG11", "SEG12", "SEG13"};
  AddCodeLine("P27~20", h, Fmt("P2FSR = 0x%02X;", PinFunctionMask(kP2Names)));
  static const char* const kP3Names[] = {"SEG2", "SEG3", "SEG4", "SEG5"};
  static const int kP3Bits[] = {0x08, 0x04, 0x02, 0x01};
  AddCodeLine("P33~30", h, Fmt("P3FSR = 0x%02X;", PinFunctionMask(kP3Names, kP3Bits)));
  // COM2 and SEG0 share one mask, as do COM3 and SEG1: the register bit gives the pin to the LCD,
  // whichever of the two signals it carries.
  static const char* const kP4Names[] = {"VLC2", "VLC1", "TxD", "VLC0", "COM0", "COM1", "COM2", "SEG0", "COM3", "SEG1"};
  static const int kP4Bits[] = {0x80, 0x20, 0x40, 0x10, 0x08, 0x04, 0x02, 0x02, 0x01, 0x01};
  AddCodeLine("P46~40", h, Fmt("P4FSR = 0x%02X;", PinFunctionMask(kP4Names, kP4Bits)));
  // The clock source serves directly as the register value: 0 leaves the pins as ports, 1 selects
  // the external clock and 2 the sub oscillator. It is clamped because edits store it unchecked.
  AddCodeLine("P51~50", h, Fmt("P5FSR = 0x%02X;", ClampIndex(clockSource, 3, 0)));
}

void CDev_Zelbo02::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  // Waits for an oscillator to settle before the clock is switched over to it.
  auto wait = [&](const char* comment) {
    AddCodeLine("Set waiting time", h, "BITCR = 0x09;");
    AddCodeLine(comment, h, "while((BITCR & 0x80) == 0);");
    AddCodeLine(nullptr, h, nullptr);
  };
  switch (clockSource) {
    case kSourceInternal:
      AddCodeLine(Fmt("internal RC clock (%lfMHz)", GetSystemClock() / 1000000), h, nullptr);
      // The internal oscillator has no use for these pins, whereas the external case below
      // requires the same two functions.
      ForbidPinFunction("Xin");
      ForbidPinFunction("Xout");
      if (intFreqIndex == kDefaultFreqIndex) {
        AddCodeLine("Nothing to do for the default clock", h, nullptr);
      } else if (intFreqIndex == 0) {
        AddCodeLine("Enable slow IRC", h, "OSCCR |= 0x80;");
        AddCodeLine(nullptr, h, nullptr);
        wait("Slow IRC stabilizing time");
        AddCodeLine("Change to slow IRC", h, "SCCR = 0x03;");
        AddCodeLine("Disable fast IRC", h, "OSCCR |= 0x04;");
      } else {
        // The mask 0xC7 clears bits 5~3 and keeps the rest. Index 1 (500K) gives 0x00, index 4
        // (4.0M) gives 0x18 and index 5 gives 0x20; index 0 never gets here, as it would come out
        // negative.
        AddCodeLine("Set fast IRC", h, Fmt("OSCCR = (OSCCR & 0xC7) | 0x%02X;", (intFreqIndex * 8 - 8) & 0xFF));
        AddCodeLine("Use fast IRC", h, "SCCR = 0x00;");
      }
      break;
    case kSourceExternal:
      RequirePinFunction("Xin", "OSC");
      RequirePinFunction("Xout", "OSC");
      AddCodeLine(Fmt("Ext. clock (%lfMHz)", extClockHz / 1000000), h, nullptr);
      AddCodeLine("Enable Ext. OSC", h, "OSCCR |= 0x02;");
      AddCodeLine(nullptr, h, nullptr);
      wait("Ext. OSC stabilizing time");
      AddCodeLine("Change to Ext. OSC", h, "SCCR = 0x01;");
      // Comes last for the same reason as with the slow oscillator: the part runs from the fast
      // one until SCCR is written.
      AddCodeLine("Disable fast IRC", h, "OSCCR |= 0x04;");
      break;
    case kSourceSub:
      // This source uses its own pair of pins, not Xin and Xout, but follows the same enable,
      // wait, switch and stop order.
      RequirePinFunction("SXIN", "OSC");
      RequirePinFunction("SXOUT", "OSC");
      AddCodeLine("fSub clock 32,768Hz", h, nullptr);
      AddCodeLine("Enable fSub OSC", h, "OSCCR |= 0x01;");
      AddCodeLine(nullptr, h, nullptr);
      wait("fSub OSC stabilizing time");
      AddCodeLine("Change to fSub OSC", h, "SCCR = 0x02;");
      AddCodeLine("Disable fast IRC", h, "OSCCR |= 0x04;");
      break;
    default:
      break;
  }
}

void CDev_Zelbo02::EmitADCInit() {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("ADC prescaler", h, Fmt("ADCPS = 0x%02X;", adcPrescaler & 0xFF));
  // Chopper bits are set independently of the amplifier, and the gain counts only when the
  // amplifier is on. Chopper 0 with a gain of 100x (index 3) gives 0x80 | 0x08 | 0x03 = 0x8B.
  int pga = (chopper0 ? 0x80 : 0) | (chopper1 ? 0x40 : 0);
  if (pgaEnable) pga |= 0x08 | (pgaGain & 7);
  AddCodeLine("chopper, Gain", h, Fmt("PGACR = 0x%02X;", pga));
  // A chopper that is off gets 0xFF, whatever prescaler is stored for it, so the hidden value
  // never reaches the code.
  AddCodeLine("chopper 0 prescaler", h, Fmt("CHOPS0 = 0x%02X;", chopper0 ? chopPrescaler0 & 0xFF : 0xFF));
  AddCodeLine("chopper 1 prescaler", h, Fmt("CHOPS1 = 0x%02X;", chopper1 ? chopPrescaler1 & 0xFF : 0xFF));
  if (adcInterrupt) EmitIrqEnable(*this, h, IrqEnable{"IE3", 0x01, 18}, "enable ADC interrupt");

  const FuncHeader start("void ADC_start(unsigned char ch)");
  DeclareFunction(start.text(), "start A/D convertor");
  AddCodeLine("start A/D convertor", start, nullptr);
  static const char* const kChannels[] = {
      "if ch==0, Differential input AN0+ and AN0-", "if ch==1, Differential input AN1+ and AN1-",
      "if ch==2, Differential input AN2+ and AN2-", "if ch==3, PGA input short and connect to VCM",
      "if ch==4, (VDD-AVSS)/16",                    "if ch==5, PGA input short and connect to AVSS",
      "if ch==6, PGA connect to AVREF and AVSS",    "if ch==7, PGA connect to AVSS and AVREF"};
  // The channel meanings go into the generated function as comment lines, for whoever calls
  // ADC_start.
  for (const char* c : kChannels) AddCodeLine(c, start, nullptr);
  // The 0x10 becomes bit 7 after the multiplication, which is the enable, and the rate lands in
  // bits 5~3: rate index 3 gives 0x98.
  AddCodeLine("enable & set conv. rate", start, Fmt("ADCCRH = 0x%02X;", ((adcConvRate & 7) | 0x10) * 8));
  // The OR is enough because the line before has just written the register with its low three bits
  // zero.
  AddCodeLine("select channel", start, "ADCCRH |= (ch & 0x07);");
  // The regulator is set before the reference that depends on it is selected.
  if (adcRefInternal) AddCodeLine("enable int. regulator", start, "REGCR = 0x01;");
  else AddCodeLine("disable int. regulator", start, "REGCR = 0x00;");
  // The internal reference is marked by bit 4 with the voltage index below it, so 0.3V gives 0x12;
  // the external one is 0.
  AddCodeLine("set ref.", start, Fmt("ADCCRL = 0x%02X;", adcRefInternal ? ((adcAvref & 7) | 0x10) : 0));
  // Starting comes last, once rate, channel and reference are set, and the OR keeps the reference
  // bits.
  AddCodeLine("start ADC", start, "ADCCRL |= 0x80;");
}

void CDev_Zelbo02::EmitExINTInit() {
  // Inputs 5 to 9 appear in the grid but get no code here, so using one of them alone generates no
  // function.
  static const int kHandled[] = {0, 1, 2, 3, 4, 10, 11, 12};
  bool any = false;
  for (int n : kHandled) any = any || extInts[n].use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int pol0 = 0, pol1 = 0, ie = 0, ie2 = 0, ie3 = 0;
  for (int n : kHandled) {
    const tavel3::ExtIntSettings& e = extInts[n];
    if (!e.use) continue;
    if (e.interrupt) {
      // Each group's enable sits at the bit of its own vector: IE bit k for vector k, IE2 for
      // 12 + k, IE3 for 18 + k.
      if (n >= 10) {
        // Inputs 10 to 12 use IE bits 0 to 2 and vectors 0 to 2.
        ie |= 1 << (n - 10);
        EmitInterruptRoutine(n - 10);
      } else if (n <= 2) {
        // One enable bit and one routine serve inputs 0 to 2, so this branch can run up to three
        // times with the same result in ie.
        ie |= 0x20;
        EmitInterruptRoutine(5);
      } else if (n == 3) {
        ie2 |= 0x20;
        EmitInterruptRoutine(17);
      } else {
        ie3 |= 0x20;
        EmitInterruptRoutine(23);
      }
    }
    const std::string name = Fmt("EINT%d", n);
    // A missing pin choice only causes a warning; the polarity and enable bits are still
    // generated.
    if (FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    // The register codes start at 1, because 0 means that the input is not detected: detection 0,
    // 1 and 2 become 1, 2 and 3.
    const int code = ClampIndex(e.detection, 3, 0) + 1;
    // Two bits per input. Input 3 with detection 2 gives 3 << 6 = 0xC0 in the low register, while
    // input 4 lands in bits 9~8 and so goes to EIPOL0H.
    if (n <= 4) pol0 |= code << (2 * n);
    else pol1 |= code << (2 * (n - 10));
  }
  AddCodeLine("edge : external INT.4", h, Fmt("EIPOL0H = 0x%02X;", (pol0 >> 8) & 0xFF));
  AddCodeLine("edge : external INT.3~0", h, Fmt("EIPOL0L = 0x%02X;", pol0 & 0xFF));
  AddCodeLine("edge : external INT.12~10", h, Fmt("EIPOL1 = 0x%02X;", pol1));
  // Enables follow the polarity lines, so the edges are chosen before an interrupt can arrive. A
  // register with nothing to set gets no line.
  if (ie) AddCodeLine("Enable Ext.INT12~10 and 2~0", h, Fmt("IE |= 0x%02X;", ie));
  if (ie2) AddCodeLine("Enable Ext.INT3", h, Fmt("IE2 |= 0x%02X;", ie2));
  if (ie3) AddCodeLine("Enable Ext.INT4", h, Fmt("IE3 |= 0x%02X;", ie3));
}

void CDev_Zelbo02::EmitLCDInit() {
  const FuncHeader h("void LCD_init()");
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", lcdFrameHz), h, nullptr);
  // The internal bias sits above bit 2, external bias is bit 1 and the display bit 0: Mid1 with
  // the display on gives 0x11.
  AddCodeLine("LCD control High", h,
              Fmt("LCDCRH = 0x%02X;", ((ClampIndex(lcdIntBias, 4, 0) * 8) | (lcdExtBias ? 0x02 : 0) |
                                       (lcdDisplay ? 0x01 : 0)) & 0xFF));
  // Duty 1/3 with 1/2 bias (index 2) and WT_in / 64 (index 2) give 0x12.
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", ((lcdDutyBias & 3) * 8) | (lcdClockDivider & 7)));
  AddCodeLine("LCD Contrast control", h, Fmt("LCDCCR = 0x%02X;", (lcdVlcd0 & 0x0F) | (lcdContrast ? 0x80 : 0)));
}

// One generated function serves the three timers, in two passes: the first configures, the second
// enables interrupts and starts. No timer runs until those in use are all set up.
void CDev_Zelbo02::EmitTimer012Init() {
  bool any = false;
  for (const auto& t : timers) any = any || t.use;
  if (!any) return;
  const FuncHeader h("void Timer012_init()");
  OpenInitFunction(h, "initialize Timer0~2");
  bool first = true;
  for (int i = 0; i < 3; ++i) {
    const tavel3::TimerSettings& t = timers[i];
    if (!t.use) continue;
    // Puts a blank line between timers, but none ahead of the first.
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const bool external = t.inputSource != 0;
    // The clock bits depend on the timer number and on whether the input is external; bit 0 is
    // added for each mode.
    const int crl = tavel3::WideTimerClockBits(*this, i, external, t.prescaler) | 0x01;
    // PWM and the timer and capture modes differ in their control lines but share the period count
    // below. Timer n is paired with external interrupt 10 + n, whose state is passed on for the
    // timer and capture modes.
    if (t.function == kFunctionPwm)
      common::EmitWidePwmLines(h, tavel3::WidePwmLinesOf(i, t, pwmMode[i] != 0), 0, crl, true);
    else if (t.function == 0 || t.function == kFunctionCapture)
      tavel3::EmitWideModeLines(h, i, t.function == kFunctionCapture, external, t.periodMs, crl,
                                extInts[10 + i].use && extInts[10 + i].interrupt, true);
    common::EmitWidePeriodCount(h, {.n = i, .count = t.count});
    // Generated as a C comment, so reload stays enabled unless the user activates the line.
    AddCodeLine("if this bit is 1, reload is disabled", h, Fmt("//T%dCRL |= 0x08;", i));
  }
  for (int i = 0; i < 3; ++i) {
    const tavel3::TimerSettings& t = timers[i];
    if (!t.use) continue;
    AddCodeLine(nullptr, h, nullptr);
    // Timer i has bit i of IE2 and vector 12 + i, so Timer2 uses mask 0x04 and vector 14.
    if (t.interrupt) EmitIrqEnable(*this, h, IrqEnable{"IE2", 1 << i, 12 + i}, Fmt("Enable Timer%d interrupt", i));
    // The start bit is ORed in after the interrupt enable, which keeps the mode bits already in
    // the register.
    AddCodeLine(Fmt("start %d", i), h, Fmt("T%dCRH |= 0x80;", i));
  }
}

// The pin functions are passed by the names "RxD" and "TxD"; the second is also the spelling used
// in the port 4 selection table.
void CDev_Zelbo02::EmitUARTInit() { tavel3::EmitUart(*this, uart, {"UART", "RxD", "TxD", false, true}); }

