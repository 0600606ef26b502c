/*
 * Holds the settings of one microcontroller part, shows them in a property grid, searches for
 * register values that come close to the requested times and rates, and writes the initialisation
 * code. Settings arrive raw, either from stored records or from StoreEdit, which copies grid
 * choices into the fields. ComputeSettings then brings them into range and runs the searches
 * against GetSystemClock, and many of the achieved values are written back over the requested
 * ones. ShowGroup displays the result, and GenerateCode turns the same fields into register lines.
 * The option tables, the stored indexes and the emitted bit fields share one numbering, so a list
 * cannot be reordered alone.
 */
#include "devices/tavel2/Tavel13.h"

#include "devices/tavel2/LcdPortSelects.h"

#include "devices/blocks/extint/EdgeExtIntInit.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/kit/UnlockKeys.h"

#include <algorithm>
#include <cmath>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "devices/blocks/timer/CarrierTimer1.h"
#include "devices/families/FadpcmPartVectors.h"
#include "devices/blocks/clock/OsccrClockSteps.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/FuncLines.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/timer/TimerChannelFits.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "devices/blocks/timer/WideTimerBlocks.h"
#include "devices/blocks/wdt/WindowWdt.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

// The LCD duty's frame divisor, by the "Duty & Bias" choice.
const int kLcdDutyDivisor[] = {8, 6, 5, 4, 3, 3, 2};
// Parallel to kIntFreq: index 1 is 1 MHz, which is both the default and the fallback for an index
// outside the list.
const double kIntClockHz[] = {500000, 1000000, 2000000, 4000000, 8000000, 16000000};
// Multipliers of the 32768 Hz sub clock, parallel to kFllFreq: 121 x 32768 = 3,964,928 Hz, shown
// as 3.965M.
const int kFllMultiplier[] = {121, 122, 123, 124, 242, 244, 246, 248};
// The grid keeps the lower bound of "Ext. Freq. (MHz)" in single precision.
const double kExtMinMHz = static_cast<double>(0.4f);
// Both limits are in MHz. MakeSettingsSafe scales them to Hz for stored values, and StoreEdit
// passes them on for typed ones, so the two paths share one range.
const double kExtMaxMHz = 12.0;

// Indexed by the clock-select code; Timer0 and Timer1 use the family's tables.
const int kTimer23Prescalers[] = {2048, 512, 64, 8, 4, 2, 1};
// Same idea as the table above but with other dividers for codes 0 to 2. Timers 2 and 3 must not
// be fitted with this one, because the chosen position becomes the clock-select code.
const int kTimer45Prescalers[] = {512, 128, 32, 8, 4, 2, 1};

// The remainder in C++ takes the sign of the dividend, so m is added before the second remainder:
// -1 with m = 8 gives -1, then 7. m must be positive.
int PositiveModulo(int v, int m) { return ((v % m) + m) % m; }
int InList(int v, int count, int fallback) { return ClampIndex(v, count, fallback); }

using common::Line;
using common::Comment;
using common::Empty;

}  // namespace

CDev_Tavel13::~CDev_Tavel13() = default;

// ======================================================================================
// Records
// ======================================================================================

void CDev_Tavel13::InitDefaults() {
  // The shared reset runs first, so the part's own defaults assigned below have the last word.
  ResetSharedSettings();
  intClockIndex = 1;
  useFll = false;
  fllIndex = 0;
  bodEnableLvren = bodInterrupt = false;
  // Entry 1 of kLvReset is 1.60V; entry 0 would be "Not use". Together with the cleared flags and
  // indicator 0 this is the state in which EmitBODInit emits nothing.
  bodResetLevel = 1;
  bodIndicatorLevel = 0;
  buzzer = {};
  for (auto& e : extInts) e = common::EdgeExtInt{};
  lcdBias2R = false;
  lcdBiasResistor = 0;
  sio = common::SioBlock{};
  for (auto& s : spis) s = common::SpiChannel{};
  for (int n = 0; n < 6; ++n) {
    timers[n] = common::TimerChannel{};
    // Timers 0 and 1 have 8-bit data registers, timers 2 to 5 have 16-bit ones. The same split at
    // index 2 returns in the TDR mask and in the number of hex digits shown.
    timers[n].sixteenBit = n >= 2;
  }
  for (auto& u : uarts) u = common::UartChannel{};
  wdt = common::WindowWdt{};
}

// Reads what WriteRecords wrote. Records are looked up by name, so an absent "Bod" or "WDT" record
// leaves those fields as they were. The reader must not be null. Nothing is range-checked here;
// that is left to MakeSettingsSafe.
bool CDev_Tavel13::ReadRecords(const CDataReader* in) {
  common::ReadAdcRecord(in, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  common::ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs);
  // The order of these fields must stay that of the "Bod" line in WriteRecords, since the record
  // holds bare numbers without names.
  if (auto rest = in->FindFirst("Bod"))
    ScanRecord(*rest, "%d %d %d %d", {bodEnableLvren, bodInterrupt, bodResetLevel, bodIndicatorLevel});
  buzzer.Read(in);
  common::ReadEdgeExtInts(in, extInts);
  common::ReadI2cChannels(in, i2cs);
  common::ReadLcdRecord(in, LcdFields());
  sio.Read(in);
  common::ReadSpiChannels(in, spis, false);
  common::ReadTimerChannels(in, timers, false);
  common::ReadUartChannels(in, uarts, 2);
  if (auto rest = in->FindFirst("WDT"))
    ScanRecord(*rest, "%d %d %d %d %d", {wdt.use, wdt.interrupt, wdt.rcInStop, wdt.window, wdt.overflow});
  common::ReadWtRecord(in, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

// Counterpart of ReadRecords. A field added to one must be added at the same position in the
// other, or the values after it shift when a file is reopened.
bool CDev_Tavel13::WriteRecords(CDataWriter* out) {
  common::WriteAdcRecord(out, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  common::WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs);
  out->Printf("Bod %d %d %d %d\n", bodEnableLvren, bodInterrupt, bodResetLevel, bodIndicatorLevel);
  buzzer.Write(out);
  common::WriteEdgeExtInts(out, extInts);
  common::WriteI2cChannels(out, i2cs);
  common::WriteLcdRecord(out, LcdFields());
  sio.Write(out);
  common::WriteSpiChannels(out, spis, false);
  common::WriteTimerChannels(out, timers, false);
  common::WriteUartChannels(out, uarts);
  wdt.Write(out);
  common::WriteWtRecord(out, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

// A null reader is refused, but a file without a "CLK" record still counts as success and keeps
// the current clock settings.
bool CDev_Tavel13::ReadClock(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("CLK"))
    ScanRecord(*rest, "%d %d %lf %d %d", {clockSource, intClockIndex, extClockHz, useFll, fllIndex});
  return true;
}

bool CDev_Tavel13::WriteClock(CDataWriter* out) {
  if (!out) return false;
  // The external frequency is stored in Hz although the grid shows MHz, and useFll as 0 or 1.
  // ReadClock scans the five values in this order.
  out->Printf("CLK %d %d %lf %d %d\n", clockSource, intClockIndex, extClockHz, useFll ? 1 : 0, fllIndex);
  return true;
}

// Returns Hz, the base of the searches in ComputeSettings. The table indexes are guarded here too,
// so a raw index cannot read past a table: fllIndex 3 gives 124 x 32768 = 4,063,232 Hz. Without
// the FLL, source 2 runs at plain 32768 Hz.
double CDev_Tavel13::GetSystemClock() {
  switch (clockSource) {
    case 0: return kIntClockHz[InList(intClockIndex, 6, 1)];
    case 1: return extClockHz;
    case 2: return useFll ? 32768.0 * kFllMultiplier[PositiveModulo(fllIndex, 8)] : 32768.0;
    default: return 1000000.0;
  }
}

// Decides by the pin's port name rather than its number, so the answer follows the name table in
// use. Features not listed in the switch are answered with false.
bool CDev_Tavel13::PinHasFeature(int pin, int feature) {
  std::string name = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP: return true;
    case PIN_OPEN_DRAIN: {
      // Two characters are enough to identify the port. P7 and P8 are left out, which matches the
      // two ports EmitPortInit treats as having no open-drain register.
      std::string_view two = std::string_view(name).substr(0, 2);
      for (const char* p : {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P9"})
        if (two == p) return true;
      return false;
    }
    case PIN_DEBOUNCE:
      // Whole names are compared here because support differs within a port: P30 to P34 have
      // debounce, but P35 and above do not, and P93 is the single pin of port 9.
      for (const char* p : {"P17", "P16", "P15", "P14", "P13", "P12", "P11", "P10", "P34", "P33", "P32", "P31",
                            "P30", "P93"})
        if (name == p) return true;
      return false;
    default: return false;
  }
}

// Stored files can be edited by hand: every value is brought into range once read, and again at
// every refresh.
void CDev_Tavel13::MakeSettingsSafe() {
  // Codes 0, 1 and 2 are internal RC, external and SubXin; anything else falls back to the
  // internal RC, which needs no outside part.
  if (clockSource < 0 || clockSource > 2) clockSource = 0;
  // An internal RC index outside the list runs at 1 MHz, everywhere the index is used.
  intClockIndex = InList(intClockIndex, 6, 1);
  extClockHz = ClampReal(extClockHz, kExtMinMHz * 1000000.0, kExtMaxMHz * 1000000.0);
  // Wraps instead of falling back, as GetSystemClock does, so both agree on the frequency: 9
  // becomes 1.
  fllIndex = PositiveModulo(fllIndex, 8);
  adcClockIndex = InList(adcClockIndex, 4, 0);
  // A bad reset level returns to the default 1.60V, while a bad indicator level below becomes 0,
  // "Not use".
  bodResetLevel = InList(bodResetLevel, 15, 1);
  bodIndicatorLevel = InList(bodIndicatorLevel, 14, 0);
  for (auto& e : extInts) e.edge = InList(e.edge, 3, 0);
  NormaliseSharedItems(7);
  lcdBiasResistor = InList(lcdBiasResistor, 3, 0);
  sio.sioMode = InList(sio.sioMode, 3, 0);
  for (auto& s : spis) {
    s.interrupt = InList(s.interrupt, 4, 0);
    s.edge = InList(s.edge, 4, 0);
  }
  for (int n = 0; n < 6; ++n) {
    auto& t = timers[n];
    // Codes are 0 timer, 1 capture and 2 PWM, for Timer1 as well, even though its list has just
    // two entries.
    t.function = InList(t.function, 3, 0);
    // Timer1 offers only "Timer" and "PWM".
    if (n == 1 && t.function == 1) t.function = 0;
    // Masks rather than clamps, so high bits are dropped: 0x123 becomes 0x23 on Timer0 and stays
    // 0x123 on Timer2.
    t.tdr &= n < 2 ? 0xFF : 0xFFFF;
    t.dutyPercent = ClampReal(t.dutyPercent, 0.0, 100.0);
    // A period of zero or less has no meaning for the searches, so it becomes the smallest period
    // used here, about 0.0001 ms.
    if (t.periodMs <= 0.0) t.periodMs = static_cast<double>(0.0001f);
    // A PWM runs from the prescaled clock only.
    if (n != 1 && t.function == 2) t.extInput = false;
  }
  for (auto& u : uarts) {
    u.parity = InList(u.parity, 3, 0);
    if (u.dataBits < 5 || u.dataBits > 9) u.dataBits = 8;
    if (u.stopBits < 1 || u.stopBits > 2) u.stopBits = 1;
  }
  // The third UART has no synchronous mode, so a stored flag is cleared before the baud rate
  // search sees it.
  uarts[2].sync = false;
  // Two bits hold four codes but just 0 to 2 are accepted: 6 is masked to 2 and kept, 7 is masked
  // to 3 and becomes 0.
  wdt.window &= 3;
  if (wdt.window > 2) wdt.window = 0;
  wdt.overflow &= 7;
  // The count has seven bits and must be at least 1. Masking comes first, so 128 becomes 0 and
  // then 1; with the steps swapped, 128 would end up as 0.
  wtCount &= 0x7F;
  if (wtCount < 1) wtCount = 1;
}

// ======================================================================================
// Property groups
// ======================================================================================

namespace {

// Positions are the clockSource codes used by GetSystemClock, ShowGroup and EmitClockInit.
const char* const kClockSource[] = {"Internal RC", "External", "SubXin"};
const char* const kIntFreq[] = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
const char* const kFllFreq[] = {"3.965M", "3.998M", "4.030M", "4.063M", "7.930M", "7.995M", "8.061M", "8.126M"};
const char* const kLvMode[] = {"Keep LVREN bit", "Enable LVREN bit"};
// This list has 1.60V and kLvIndicator does not, so the same voltage sits one index lower there:
// 2.05V is 2 here and 1 in the other. EmitBODInit subtracts 1 from either index to get the level
// code.
const char* const kLvReset[] = {"Not use", "1.60V", "2.05V", "2.15V", "2.25V", "2.37V", "2.50V", "2.65V",
                                "2.82V",   "3.01V", "3.22V", "3.47V", "3.76V", "4.10V", "4.51V"};
const char* const kLvIndicator[] = {"Not use", "2.05V", "2.15V", "2.25V", "2.37V", "2.50V", "2.65V",
                                    "2.82V",   "3.01V", "3.22V", "3.47V", "3.76V", "4.10V", "4.51V"};
const char* const kBiasResistor[] = {"60K (RLCD2)", "30K (RLCD1)", "120K (RLCD3)"};
// Parallel to kLcdDutyDivisor: entry 3, "1/4, 1/3", goes with divisor 4. The two 1/3 duties differ
// in bias alone, hence the repeated 3 there.
const char* const kDutyBias[] = {"1/8, 1/4", "1/6, 1/4", "1/5, 1/3", "1/4, 1/3", "1/3, 1/3", "1/3, 1/2", "1/2, 1/2"};
const char* const kTimerFunction[] = {"Timer", "Capture", "PWM"};
// Position 1 here is PWM, whose function code is 2. The index therefore cannot be stored directly
// as it can for the other timers.
const char* const kTimer1Function[] = {"Timer", "PWM"};
const char* const kInputSource[] = {"Clock", "External"};
const char* const kInputSource3[] = {"Clock", "Timer1 match"};
const char* const kPolarity[] = {"Low first", "High first"};
// The option text is also what the grid hands back to be matched, so it must be the exact
// time of the divider (0.0128 s x 2^7 = 1.6384 s).
const char* const kOverflow[] = {"0.0128", "0.0256", "0.0512", "0.1024", "0.4096", "1.6384", "3.2768", "13.1072"};

std::string Real(double v) { return Fmt("%.6lf", v); }

}  // namespace

// The item names double as keys: StoreEdit compares them and ShowGroup finds items by them, so a
// renamed label must be changed in those two methods as well. A null grid is accepted and leaves
// nothing to build.
bool CDev_Tavel13::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, InList(clockSource, 3, 0), kClockSource, "Clock source", "One of: Internal RC or External, SubXin");
  AddComboProperty(g, InList(intClockIndex, 6, 1), kIntFreq, "Int. Freq. (MHz)", "One of: 500KHz ~ 16.0MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Real(extClockHz / 1000000), "Specifies the external clock frequency : 0.4 ~ 12MHz");
  AddYesNoProperty("Use FLL", g, useFll);
  AddComboProperty(g, PositiveModulo(fllIndex, 8), kFllFreq, "FLL. Freq. (MHz)", "One of: 3.965MHz ~ 8.126MHz");
  return true;
}

bool CDev_Tavel13::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return true;
  common::BuildAdcGroup(*this, grid, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  common::BuildBitGroup(*this, grid, bitUse, bitInterrupt, bitPeriodMs);
  BuildBODProperties(grid);
  buzzer.Build(*this, grid);
  common::BuildEdgeExtIntGroup(*this, grid, extInts);
  common::BuildI2cChannelGroup(*this, grid, i2cs);
  BuildLCDProperties(grid);
  // -1 means that no pin is named SCK; the serial group is then left out of the grid.
  if (FindPinByName("SCK") != -1) sio.Build(*this, grid);
  BuildSPIProperties(grid);
  BuildTimerProperties(grid);
  common::BuildUartChannelGroup(*this, grid, uarts, false);
  wdt.Build(*this, grid, kOverflow);
  common::BuildWtGroup(*this, grid, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  return true;
}

// Index 0 of both level lists means "Not use". The "L.V. mode" item is a two-way choice stored as
// a flag, so StoreEdit reads index 1 as true.
bool CDev_Tavel13::BuildBODProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  AddComboProperty(g, bodEnableLvren ? 1 : 0, kLvMode, "L.V. mode", "LVREN bit value when power down mode is released");
  AddEnableProperty("Interrupt", g, bodInterrupt);
  AddComboProperty(g, InList(bodResetLevel, 15, 0), kLvReset, "L.V. reset", "Select Low voltage reset level");
  AddComboProperty(g, InList(bodIndicatorLevel, 14, 0), kLvIndicator, "L.V. indicator",
                   "Select Low voltage detection level");
  return true;
}

// The two items unique to this group, "Select bias 2R" and "Bias resistor", are handled by name in
// StoreEdit; other edits in the group go on to StoreLcdItem.
bool CDev_Tavel13::BuildLCDProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "LCD driver");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddLcdBiasItems(g, true);
  AddYesNoProperty("Select bias 2R", g, lcdBias2R);
  AddComboProperty(g, InList(lcdBiasResistor, 3, 0), kBiasResistor, "Bias resistor", "Select one of list");
  AddLcdDutyItems(g, "Duty & Bias", kDutyBias, "Select one of duty & bias set from the list", false);
  return true;
}

bool CDev_Tavel13::BuildSPIProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "SPI interface");
  for (int n = 0; n < 2; ++n) common::AddSpiChannel(*this, g, n, spis[n], true);
  return true;
}

// Besides building the grid this changes settings: Timer0's polarity is cleared and timers 2 and 3
// are forced to 16 bits. Later code therefore sees those values even if a stored file said
// otherwise.
bool CDev_Tavel13::BuildTimerProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Timer/Capture/PWM");
  timers[0].polarityHigh = false;  // Timer0 has no polarity choice
  timers[2].sixteenBit = true;
  timers[3].sixteenBit = true;
  for (int n = 0; n < 6; ++n) {
    auto& t = timers[n];
    CGridProperty* s = AddCollapsedSubGroup(g, Fmt("Timer%d", n));
    AddUseProperty(s, t.use);
    AddEnableProperty("Interrupt", s, t.interrupt);
    // Timer1's list has two rows, so function code 2 must be mapped to row 1; passing the code
    // itself would point past the end of the list.
    if (n == 1)
      AddComboProperty(s, t.function == 0 ? 0 : 1, kTimer1Function, "Function", "One of: Timer, PWM");
    else
      AddComboProperty(s, InList(t.function, 3, 0), kTimerFunction, "Function", "One of: Timer, Capture, PWM");
    // Timer3 can count Timer1 matches instead of an external pin, so it gets its own texts for the
    // same extInput flag. Timer1 has no input choice at all.
    if (n == 3)
      AddComboProperty(s, t.extInput ? 1 : 0, kInputSource3, "input source", "One of: clock or Timer1 match");
    else if (n != 1)
      AddComboProperty(s, t.extInput ? 1 : 0, kInputSource, "input source", "One of: clock or external input");
    common::AddTimerPeriodItems(s, t.periodMs);
    // Two hex digits for the 8-bit timers and four for the 16-bit ones, matching the mask used
    // when the edit is stored.
    AddTextProperty(s, "TDR (CDR)", n < 2 ? Fmt("0x%02X", t.tdr) : Fmt("0x%04X", t.tdr),
                    "Specifies the TDR (CDR) register value");
    if (n != 0) AddComboProperty(s, t.polarityHigh ? 1 : 0, kPolarity, "PWM polarity", "One of: Low or High first");
    common::AddTimerDutyItem(s, t.dutyPercent);
    if (n != 0) AddOneShotProperty(s, n);
  }
  return true;
}

// ======================================================================================
// Edits and refresh
// ======================================================================================

void CDev_Tavel13::StoreEdit(const std::string& group, CGridProperty* prop) {
  // The group name selects the branch and the item name the field. Choices are stored as they
  // come; ComputeSettings brings them into range afterwards. The USI branch does its storing
  // inside the condition, which is why its body is empty: a true result means the edit has been
  // taken.
  const std::string& name = prop->GetName();
  auto is = [&](const char* n) { return EqualsNoCase(name, n); };
  const int index = GetComboIndex(prop);
  // For yes/no items and two-way lists, position 1 stands for true.
  const bool flag = index == 1;

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clockSource = index;
    else if (is("Int. Freq. (MHz)")) intClockIndex = index;
    else if (is("Ext. Freq. (MHz)")) {
      double mhz;
      // The item is in MHz and the field in Hz. If the text does not start with a number, the old
      // frequency is kept.
      if (ReadItemLeadingDouble(prop, mhz)) extClockHz = TypedMHzAsSaved(mhz, kExtMinMHz, kExtMaxMHz);
    } else if (is("Use FLL")) useFll = flag;
    else if (is("FLL. Freq. (MHz)")) fllIndex = index;
  } else if (EqualsNoCase(group, "A/D convertor")) {
    common::StoreAdcItem(prop, adcUse, adcInterrupt, adcDataAlign, adcClockIndex);
  } else if (EqualsNoCase(group, "Basic interval timer")) {
    common::StoreBitItem(prop, bitUse, bitInterrupt, bitPeriodMs, common::TypedNumber::Leading);
  } else if (EqualsNoCase(group, "BOD control")) {
    if (is("L.V. mode")) bodEnableLvren = flag;
    else if (is("Interrupt")) bodInterrupt = flag;
    else if (is("L.V. reset")) bodResetLevel = index;
    else if (is("L.V. indicator")) bodIndicatorLevel = index;
  } else if (EqualsNoCase(group, "Buzzer")) {
    buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  } else if (StartsWithNoCase(group, "EINT") && ChannelDigit(group, 4, 10) >= 0) {
    int n = -1;
    // The branch condition looks at one digit, but channels go up to 15, so the whole number after
    // "EINT" is scanned here. n starts at -1, so a failed scan stores nothing.
    ScanRecord(std::string_view(group).substr(4), "%d", {n});
    if (n >= 0 && n < 16) common::StoreEdgeExtIntItem(extInts[n], prop);
  } else if (StoreUsiChannelEdit(group, prop, spis, uarts, common::TypedNumber::Leading,
                                 common::BitCountEdit::KeepOutside)) {
  } else if (EqualsNoCase(group, "LCD driver")) {
    if (is("Select bias 2R")) lcdBias2R = flag;
    else if (is("Bias resistor")) lcdBiasResistor = index;
    else StoreLcdItem(prop, "Duty & Bias", ReadLeadingInt);
  } else if (StartsWithNoCase(group, "SIO")) {
    // The two-way items are stored as flags, while "Mode" has three choices and keeps its index,
    // limited to 0 to 2 by MakeSettingsSafe.
    if (is("Use or not")) sio.sioUse = flag;
    else if (is("Interrupt")) sio.sioInterrupt = flag;
    else if (is("Mode")) sio.sioMode = index;
    else if (is("bit order")) sio.sioLsbFirst = flag;
    else if (is("Clock source")) sio.sioSckInput = flag;
    else if (is("Baudrate")) ReadItemLeadingDouble(prop, sio.sioBaud);
    else if (is("Clock edge")) sio.sioEdge = flag;
    else if (is("Input port")) sio.sioInputSo = flag;
  } else if (StartsWithNoCase(group, "Timer") && ChannelDigit(group, 5, 6) >= 0) {
    int n = ChannelDigit(group, 5, 6);
    // The text decides the function: Timer1 offers "Timer" and "PWM" only, so indexes differ.
    common::StoreTimerChannelEdit(timers[n], prop, n < 2 ? 0xFF : 0xFFFF, common::TypedNumber::Leading);
    // Runs for each edit of a timer group, after the channel's own items, and is given the item
    // name so it can pick out the one-shot choice.
    StoreOneShotProperty(name, n, prop);
  } else if (EqualsNoCase(group, "Watch-dog timer")) {
    wdt.Store(prop);
  } else {
    common::StoreWatchTimerEdit(group, prop, wtUse, wtInterrupt, wtPeriodIndex, wtClockIndex, wtCount);
  }
}

// Must run after settings were read or edited and before they are shown or emitted. Ranges come
// first, because the searches index tables and work with periods that have to be positive. The
// clock is then read once, so every search works from the same frequency.
void CDev_Tavel13::ComputeSettings() {
  MakeSettingsSafe();
  const double f = GetSystemClock();
  BestFitBit(f);
  BestFitBuzzer(f);
  for (int n = 0; n < 2; ++n) BestFitScl(f, n);
  UpdateLCDValues(f);
  sio.BestFit(f);
  for (int n = 0; n < 2; ++n) BestFitSpi(f, n);
  // Timer1 before Timer3: a Timer3 clocked by Timer1 matches counts Timer1's achieved period.
  BestFitTimer0(f);
  BestFitTimer1(f);
  BestFitTimer2(f);
  BestFitTimer3(f);
  BestFitTimer45(f, 4);
  BestFitTimer45(f, 5);
  for (int n = 0; n < 3; ++n) BestFitBaud(f, n);
}

// Refreshes one group after ComputeSettings: items that do not apply are hidden, and the adjusted
// values replace what was typed.
void CDev_Tavel13::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  // Both helpers accept a null item, so a lookup that finds nothing does no harm.
  auto show = [](CGridProperty* item, bool on) {
    if (item) item->Show(on);
  };
  auto set = [](CGridProperty* item, const std::string& v) {
    if (item) item->SetValue(v);
  };
  const std::string& gname = g->GetName();
  auto item = [&](CGridProperty* parent, const char* n) { return parent->FindSubItem(n); };
  common::ShowBitPeriod(g, bitPeriodMs);
  common::ShowBuzzerFrequency(g, buzzer.buzFrequencyHz);
  common::ShowWtCount(g, wtCount);
  // A true result means the group has been dealt with, and the branches below are skipped.
  if (ShowUsiLcdGroup(g, spis, uarts)) return;
  if (EqualsNoCase(gname, "System clock")) {
    CGridProperty* intFreq = item(g, "Int. Freq. (MHz)");
    CGridProperty* ext = item(g, "Ext. Freq. (MHz)");
    CGridProperty* fll = item(g, "Use FLL");
    CGridProperty* fllFreq = item(g, "FLL. Freq. (MHz)");
    // Just the items of the selected source stay visible. The FLL frequency needs both SubXin and
    // the FLL switched on.
    show(intFreq, clockSource == 0);
    show(ext, clockSource == 1);
    show(fll, clockSource == 2);
    show(fllFreq, clockSource == 2 && useFll);
    // The stored choices are put back into the lists, so a value changed by MakeSettingsSafe
    // becomes visible to the user.
    ShowOption(item(g, "Clock source"), clockSource);
    ShowOption(intFreq, intClockIndex);
    ShowOption(fll, useFll ? 1 : 0);
    ShowOption(fllFreq, fllIndex);
    set(ext, Real(extClockHz / 1000000));
  } else if (StartsWithNoCase(gname, "SIO")) {
    CGridProperty* baud = item(g, "Baudrate");
    set(baud, Real(sio.sioBaud));
    // With SCK as input the other side sets the rate, so the baud rate item is hidden.
    show(baud, !sio.sioSckInput);
  } else if (StartsWithNoCase(gname, "Timer")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* s = g->GetSubItem(k);
      // The channel is taken from the digit at position 5 of "Timer0" to "Timer5"; sub items
      // without such a digit are passed over.
      int n = ChannelDigit(s->GetName(), 5, 6);
      if (n < 0) continue;
      const auto& t = timers[n];
      // Timer1 always shows its period; Timer3 counting Timer1's matches follows Timer1's input.
      const bool clocked = n == 1 || !t.extInput || (n == 3 && !timers[1].extInput);
      common::ShowTimerChannelItems(s, t, t.function == 2, clocked, n >= 2, true);
    }
  }
}

// ======================================================================================
// Searches
// ======================================================================================

void CDev_Tavel13::BestFitBuzzer(double f) {
  // Uses the same option as the buzzer branch of StoreEdit, so typed values and the search follow
  // one set of rules.
  buzzer.BestFit(f, common::kBuzzerLeadingOnePass);
}

// The watch timer's clock choice is an input too, so a change to wtClockIndex has to pass through
// here even when no LCD item was touched.
void CDev_Tavel13::UpdateLCDValues(double f) {
  lcdFrameHz = common::LcdFrameHz(f, wtClockIndex, lcdClockIndex, kLcdDutyDivisor, lcdDutyBias);
}

void CDev_Tavel13::BestFitSpi(double f, int n) {
  if (n < 0 || n > 1) return;
  common::FitSpiChannel(spis[n], f);
}

void CDev_Tavel13::BestFitTimer0(double f) { common::FitEightBitChannel(timers[0], f, 0xFF); }

// In PWM mode both the period and the duty must fit. One period lasts w + 2 counts, where w is the
// sum of the two 8-bit counts and each of them runs one count longer than its value. The search
// tries four dividers with w from 6 to 510 and then overwrites the requested period and duty with
// the achieved ones. The plain timer mode uses the common clock search with 256 counts.
void CDev_Tavel13::BestFitTimer1(double f) {
  auto& t = timers[1];
  const int* P = common::kTimer1Dividers;
  if (t.function == 2) {
    // The limits in clock cycles follow from the search range: the shortest period is 6 + 2 = 8
    // counts, and 4096 is 510 + 2 = 512 counts of 8 cycles.
    double T = ClampReal(t.periodMs / 1000, 8 / f, 4096 / f);
    double D = ClampReal(t.dutyPercent / 100, 0.0, 1.0);
    NearestFit fit;
    // Starting from an error as large as the period itself lets the first sensible candidate in.
    // The presets below, 6 and 3, are the smallest split and stay if nothing is accepted.
    fit.bestError = T;
    int pos = 0, bw = 6, bh = 3;
    for (int i = 3; i >= 0; --i) {
      for (int w = 6; w <= 510; ++w) {
        double err = std::fabs(T - (w + 2) * P[i] / f);
        // Equal errors pass as well, so on a tie the later candidate wins, which is the one with
        // the lower clock select.
        if (!(err <= fit.bestError)) continue;
        int h = static_cast<int>((w + 0.5) * D);
        // A duty written back by the last refresh (and stored with six decimals of a per
        // cent) is taken as the exact count it came from, so the split does not creep down
        // by one on every refresh or reopening.
        double counts = D * (w + 2);
        // Example with w = 98 and a written-back duty of 80 %: the plain formula gives 98.5 x 0.8
        // = 78.8, so 78, one less than before. Here counts is 80, a whole number, and h becomes 79
        // again. Six decimals of a per cent shift D by at most 5e-9, half of the tolerance of 1e-8
        // per count.
        double whole = std::nearbyint(counts);
        if (std::fabs(counts - whole) <= 1e-8 * (w + 2) && whole - 1 >= 3 && whole - 1 <= w)
          h = static_cast<int>(whole) - 1;
        // The high part has a minimum of 3 counts, so a duty of 0 % still yields a short pulse.
        if (h < 3) h = 3;
        // Both parts must fit in 8 bits. Once one does not, longer periods with this divider are
        // given up and the next divider is tried.
        if (h >= 256 || w - h >= 256) break;
        fit.Offer(err);
        pos = i;
        bw = w;
        bh = h;
      }
    }
    // count receives the part outside the duty and dutyCount the duty part itself: bw = 98 and bh
    // = 79 give 19 and 79.
    t.clockSelect = pos;
    t.count = bw - bh;
    t.dutyCount = bw - t.count;
    // Written back so the grid shows what the hardware will do: with bw = 98, a divider of 1 and 1
    // MHz this is 100 cycles, 0.1 ms, and a dutyCount of 79 gives 80 / 100 = 80 %.
    t.periodMs = (bw + 2) * P[pos] / f * 1000;
    t.dutyPercent = static_cast<double>(t.dutyCount + 1) / (bw + 2) * 100;
  } else {
    common::TakeClockFit(t, common::FitClock(f, t.periodMs, common::kTimer1Dividers, true, 4, 256));
  }
}

void CDev_Tavel13::BestFitTimer2(double f) { common::FitWideChannel(timers[2], f, kTimer23Prescalers, 0xFFFF); }

void CDev_Tavel13::BestFitTimer3(double f) {
  auto& t = timers[3];
  // A PWM always takes the prescaled clock. Otherwise, with extInput set, the timer counts Timer1
  // matches and is fitted from timers[1], which must already hold its achieved period.
  if (t.function == 2 || !t.extInput) common::FitWideChannel(t, f, kTimer23Prescalers, 0xFFFF);
  else common::FitMatchCount(t, timers[1], 7, 0xFFFF);
}

void CDev_Tavel13::BestFitTimer45(double f, int n) {
  if (n == 4 || n == 5) common::FitWideChannel(timers[n], f, kTimer45Prescalers, 0xFFFF);
}

void CDev_Tavel13::BestFitBaud(double f, int n) {
  if (n < 0 || n > 2) return;
  // UART2 is told apart from channels 0 and 1 by the last argument; it is also the channel whose
  // synchronous mode MakeSettingsSafe switches off.
  common::FitUartChannel(uarts[n], f, n < 2);
}

// ======================================================================================
// Emitters
// ======================================================================================

void CDev_Tavel13::InitVectorTable() {
  common::SetVectorsByName(
      *this, {"Ext8", "Ext10", "USi1_i2c|USi1 I2C interrupt", "USi1_RX|USi1 Rx interrupt", "USi1_Tx",
              "Ext0_7|External interrupt 0 ~ 7", "UART2_Rx", "UART2_Tx", "USi0_i2c|USi0 I2C interrupt",
              "USi0_RX|USi0 Rx interrupt", "USi0_Tx", "SIO", "Timer0|T0 Match/OVF interrupt",
              "Timer1|T1 Match interrupt", "Timer2|T2 Match interrupt", "Timer3|T3 Match interrupt",
              "Timer4_5|T4, T5 Match interrupt", "Ext13_15|External interrupt 13 ~ 15", "ADC", "LVI", "WT", "WDT",
              "BIT", "Ext12"});
}

namespace {
// The flags the shared vectors test and clear, by vector.
const common::FlagClear kExt0To7Flags[] = {
    {"EIFLAG1", 0x80, "Ext. INT. 7"}, {"EIFLAG1", 0x40, "Ext. INT. 6"}, {"EIFLAG1", 0x20, "Ext. INT. 5"},
    {"EIFLAG1", 0x10, "Ext. INT. 4"}, {"EIFLAG1", 0x08, "Ext. INT. 3"}, {"EIFLAG1", 0x04, "Ext. INT. 2"},
    {"EIFLAG1", 0x02, "Ext. INT. 1"}, {"EIFLAG1", 0x01, "Ext. INT. 0"}};
const common::FlagClear kTimer0Flags[] = {{"T0INTR", 0x02, "T0 overflow"}, {"T0INTR", 0x01, "T0 match"}};
// Timers 4 and 5 share one vector but keep their match flags in separate registers, at the same
// bit.
const common::FlagClear kTimer45Flags[] = {{"T4CRL", 0x10, "T4 match"}, {"T5CRL", 0x10, "T5 match"}};
const common::FlagClear kExt13To15Flags[] = {
    {"EIFLAG0", 0x20, "Ext. INT. 15"}, {"EIFLAG0", 0x10, "Ext. INT. 14"}, {"EIFLAG0", 0x08, "Ext. INT. 13"}};
}  // namespace

// The base routine comes first, and if it returns false nothing is added. Four vectors are shared
// by several sources, so their routines also get code that finds out which flag was raised and
// clears it.
bool CDev_Tavel13::EmitInterruptRoutine(int vector) {
  if (!CDev_Parent::EmitInterruptRoutine(vector)) return false;
  switch (vector) {
    case 5: common::EmitFlagClears(*this, vector, kExt0To7Flags); break;
    case 12: common::EmitFlagClears(*this, vector, kTimer0Flags); break;
    case 16: common::EmitFlagClears(*this, vector, kTimer45Flags); break;
    case 17: common::EmitFlagClears(*this, vector, kExt13To15Flags); break;
    default: break;
  }
  return true;
}

// Emits the fields as the last ComputeSettings left them and starts no search itself, so the
// settings have to be up to date. Ports and clock come before the peripherals that depend on them.
bool CDev_Tavel13::GenerateCode() {
  // The I2C and UART channels' interrupt enables, by channel.
  static const IrqEnable kI2cIrq[] = {{"IE1", 0x04, 8}, {"IE", 0x04, 2}};
  static const IrqEnable kUartRx[] = {{"IE1", 0x08, 9}, {"IE", 0x08, 3}, {"IE1", 0x01, 6}};
  static const IrqEnable kUartTx[] = {{"IE1", 0x10, 10}, {"IE", 0x10, 4}, {"IE1", 0x02, 7}};
  EmitPortInit();
  EmitClockInit();
  // The ADC emitter is given no use flag, so the test is made here; the watch timer at the end is
  // handled in the same way.
  if (adcUse) common::EmitAdc(*this, adcDataAlign, adcClockIndex, adcInterrupt);
  common::EmitBITInit(*this, bitUse, bitInterrupt, bitPeriodMs, bitPrescalerIndex, bitMultiplierIndex,
                      {"IE3", 0x10, 22});
  EmitBODInit();
  buzzer.Emit();
  EmitExINTInit();
  common::EmitI2CInit(*this, i2cs, kI2cIrq);
  EmitLCDInit();
  sio.Emit(*this, 11);
  EmitSpiInit(spis);
  EmitTimer0Init();
  EmitTimer1Init();
  EmitTimer2Init();
  EmitTimer3Init();
  EmitTimer45Init();
  common::EmitUARTInit(*this, uarts, 2, kUartRx, kUartTx);
  wdt.Emit(*this, {"IE3", 0x08, 21}, common::kTavel13WdtClearRun, common::kTavel13WdtAccessKey);
  if (wtUse) common::EmitWt(*this, wtPeriodIndex, wtClockIndex, wtCount, wtInterrupt);
  return true;
}

// P39DB mixes two ports: bits 0 to 4 are P30 to P34, while P93, bit 3 of port 9, is moved to bit
// 5. Debounce on P30 and P93 gives 0x01 | 0x20 = 0x21.
void CDev_Tavel13::EmitPortInit() {
  // All eight port-1 pins have a debounce choice, so all eight bits are written; ports 7 and 8
  // have no open-drain register.
  static const common::PortDebounceLine kDebounce[] = {
      {1, "debounce : P17 ~ 10", "P1DB = 0x%02X;"},
      {3, "debounce : P93, P34~30", "P39DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return (m[3].debounce & 0x1F) | ((m[9].debounce & 0x08) ? 0x20 : 0); }}};
  // Ten ports are covered, and 0x180 sets bits 7 and 8 for the two ports without open drain.
  common::EmitPortInitMasks(*this, 10, kDebounce, -1, 0x180);
  EmitPortFunctionSelect();
}

namespace {
// Names and masks run in parallel. Functions that share a pin carry the same bit: RXD1, SCL1 and
// MiSo1 are all 0x20. A name added without its mask would shift the pairs that follow.
const common::PortFunctionSelect kFunctionSelectsP0P1[] = {
    {"P0FSR = 0x%02X;", "P06~00",
     {"SCK1", "RXD1", "SCL1", "MiSo1", "TXD1", "SDA1", "MoSi1", "BUZo", "SCK0", "RXD0", "SCL0", "MiSo0", "TXD0", "SDA0",
      "MoSi0"},
     {0x40, 0x20, 0x20, 0x20, 0x10, 0x10, 0x10, 0x08, 0x04, 0x02, 0x02, 0x02, 0x01, 0x01, 0x01}},
    {"P1FSR = 0x%02X;", "P17~10", {"AN7", "AN6", "AN5", "AN4", "AN3", "AN2", "AN1", "AN0"}, {}},
};
// The masks do not always fall from left to right: TxD2 is 0x10 although it stands after SEG36
// with 0x08, so the order of this list cannot be used to derive the bits.
const common::PortFunctionSelect kFunctionSelectsP2LP3[] = {
    {"P2FSRL = 0x%02X;", "P23~20",
     {"SEG36", "TxD2", "SEG35", "SEG34", "SEG33"},
     {0x08, 0x10, 0x04, 0x02, 0x01}},
    {"P3FSR = 0x%02X;", "P36~30",
     {"SEG42", "SEG41", "T5o", "PWM5o", "T4o", "PWM4o", "T3o", "PWM3o", "T2o", "PWM2o", "AVREF"},
     {0x40, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01}},
};
const common::PortFunctionSelect kFunctionSelectP9[] = {
    {"P9FSR = 0x%02X;", "P93,91,90",
     {"T0o", "PWM0o", "Xout", "Xin"},
     {0x04, 0x04, 0x02, 0x01}},
};
}  // namespace

// Adds its lines to port_init(), after the port masks. The header text is the key to that function
// and must stay identical in each call.
void CDev_Tavel13::EmitPortFunctionSelect() {
  const char* header = "void port_init()";
  const FuncHeader h(header);
  Comment(h, "Set port functions");
  common::EmitPortFunctionSelectLines(*this, header, kFunctionSelectsP0P1);
  // P2FSRH is put together by hand because one of its bits depends on a pin's direction and not
  // just on the selected function. With So selected and SCK as output the value is 0x04 | 0x20 =
  // 0x24.
  int p2h = PinFunctionMask(std::vector<const char*>{"SEG40", "SEG39", "SEG38", "So", "SEG37"},
                            std::vector<int>{0x10, 0x08, 0x02, 0x04, 0x01});
  // An SCK pin set as output drives the clock.
  int sck = FindPinBySelectedFunction("SCK");
  if (sck >= 1 && GetPin(sck)->direction != 0) p2h |= 0x20;
  Line(h, Fmt("P2FSRH = 0x%02X;", p2h), "P27~24");
  common::EmitPortFunctionSelectLines(*this, header, kFunctionSelectsP2LP3);
  common::EmitPortFunctionSelectLines(*this, header, tavel2::LcdPortSelects());
  common::EmitPortFunctionSelectLines(*this, header, kFunctionSelectP9);
}

// For a source other than the internal RC the emitted order matters: start the oscillator, wait
// until it is stable, switch over, and disable the internal RC last, since the chip still runs
// from it until the switch. Oscillator pins are claimed for the chosen source.
void CDev_Tavel13::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction(h.text(), "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  if (clockSource == 0) {
    // With the internal RC the two crystal pins are not needed, so their oscillator functions are
    // ruled out.
    ForbidPinFunction("Xin");
    ForbidPinFunction("Xout");
    common::EmitHircDividerSteps(h, intClockIndex);
  } else if (clockSource == 1) {
    RequirePinFunction("Xin", "OSC");
    RequirePinFunction("Xout", "OSC");
    Comment(h, Fmt("Ext. clock (%lfMHz)", extClockHz / 1000000));
    // Higher frequencies get lower filter codes: 12 MHz gives 0, 8 MHz gives 2 and 4 MHz gives 4.
    // At 8 MHz the register value is 0xA8 | 2 = 0xAA.
    int band = extClockHz > 10500000 ? 0 : extClockHz > 8500000 ? 1 : extClockHz > 6500000 ? 2 : extClockHz > 4500000 ? 3 : 4;
    Line(h, Fmt("XTFLSR = 0x%02X;", 0xA8 | band), "Set XTAL filter");
    Line(h, "OSCCR |= 0x02;", "Enable Ext. OSC");
    Empty(h);
    common::EmitStabilizingWait("Ext. OSC stabilizing time");
    Line(h, "SCCR = 0x01;", "Change to Ext. OSC");
    Line(h, "OSCCR |= 0x04;", "Disable internal RC");
  } else if (clockSource == 2) {
    RequirePinFunction("SXIN", "OSC");
    RequirePinFunction("SXOUT", "OSC");
    if (useFll) {
      // fllIndex is used as a table index without a guard, so MakeSettingsSafe must have run
      // before.
      Comment(h, Fmt("FLL (%lfMHz) with fSub clock", kFllMultiplier[fllIndex] * 32768.0 / 1000000));
      Line(h, "OSCCR |= 0x01;", "Enable fSub OSC");
      Empty(h);
      // The index goes into bits 1 to 3, which 0x61 leaves free: index 5 gives 0x0A | 0x61 = 0x6B.
      // It is set before the wait, so the switch to the FLL comes after the sub clock has settled.
      Line(h, Fmt("FLLCR |= 0x%02X;", (fllIndex * 2) | 0x61), "Set FLL");
      common::EmitStabilizingWait("fSub OSC stabilizing time");
      Line(h, "SCCR = 0x03;", "Change to FLL");
    } else {
      Comment(h, "fSub clock 32,768Hz");
      Line(h, "OSCCR |= 0x01;", "Enable fSub OSC");
      Empty(h);
      common::EmitStabilizingWait("fSub OSC stabilizing time");
      Line(h, "SCCR = 0x02;", "Change to fSub OSC");
    }
    // Common to both sub clock variants, and placed after the SCCR write of either one.
    Line(h, "OSCCR |= 0x04;", "Disable internal RC");
  }
}

void CDev_Tavel13::EmitBODInit() {
  // With settings equal to those of InitDefaults no function is emitted and the registers are left
  // alone.
  if (!bodEnableLvren && !bodInterrupt && bodResetLevel == 1 && bodIndicatorLevel == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  int lvr = bodEnableLvren ? 0x80 : 0x00;
  // "Not use" sets bit 0; otherwise the level code sits in bits 1 to 4. 2.50V is index 6, so (6 -
  // 1) x 2 = 0x0A, or 0x8A with the LVREN bit.
  lvr |= bodResetLevel == 0 ? 0x01 : ((bodResetLevel - 1) * 2) & 0x1E;
  Line(h, Fmt("LVRCR = 0x%02X;", lvr), "Set LVR level");
  // Bit 4 switches the indicator on and the low bits hold the level: 2.50V is index 5 here, which
  // gives 0x10 | 4 = 0x14.
  Line(h, Fmt("LVICR = 0x%02X;", bodIndicatorLevel == 0 ? 0x00 : (0x10 | ((bodIndicatorLevel - 1) & 0x0F))),
       "Set LVI level");
  if (bodInterrupt) EmitIrqEnable(*this, h, {"IE3", 0x02, 19}, "Enable LVI interrupt");
}

void CDev_Tavel13::EmitExINTInit() {
  // The first number of each entry is a mask of channels. 0xF500 covers 8, 10 and 12 to 15, so
  // channels 9 and 11 have no polarity field here and no enable entry below.
  static const common::ExtIntPolarityWord kWords[] = {
      {0x00FF, {"EIPOL1L = 0x%02X;", "EIPOL1H = 0x%02X;"}, {"set polarity : Ext.INT.3~0", "set polarity : Ext.INT.7~4"}},
      {0xF500,
       {"EIPOL0L = 0x%02X;", "EIPOL0H = 0x%02X;"},
       {"set polarity : Ext.INT.13,12,10,8", "set polarity : Ext.INT.15,14"}}};
  // Channels 0 to 7 share one enable bit and vector, and so do 13 to 15; their routines sort out
  // the source by the flags listed for vectors 5 and 17.
  static const common::ExtIntEnable kEnables[] = {{0x00FF, {"IE", 0x20, 5}, "Enable Ext.INT.0~7"},
                                                  {0x0100, {"IE", 0x01, 0}, "Enable Ext.INT.8"},
                                                  {0x0400, {"IE", 0x02, 1}, "Enable Ext.INT.10"},
                                                  {0x1000, {"IE3", 0x20, 23}, "Enable Ext.INT.12"},
                                                  {0xE000, {"IE2", 0x20, 17}, "Enable Ext.INT.13~15"}};
  common::EmitEdgeExtIntInit(*this, extInts, {kWords, kEnables});
}

void CDev_Tavel13::EmitLCDInit() {
  // A duty index outside the list counts as entry 0, 1/8 duty, so it cannot spill into the
  // neighbouring bits.
  const int duty = (lcdDutyBias > 6 || lcdDutyBias < 0) ? 0 : lcdDutyBias;
  // First value: display in bit 0, bias in bits 1 and 2, 2R in bit 3. Second value: clock in bits
  // 0 and 1, duty from bit 2, resistor in bits 6 and 7. Resistor 1, duty 3 and clock 2 give 0x40 |
  // 0x0C | 0x02 = 0x4E.
  EmitLcdControl(((lcdBias & 3) * 2) | (lcdBias2R ? 0x08 : 0) | (lcdDisplay ? 0x01 : 0),
                 ((lcdBiasResistor & 3) << 6) | (duty * 4) | (lcdClockIndex & 3));
}

void CDev_Tavel13::EmitTimer0Init() {
  // Timer0 is tied to external interrupt 10: the flag is true when that channel is in use and its
  // interrupt is enabled.
  common::EightBitTimer0 v = common::Timer0LinesOf(timers[0], extInts[10].use && extInts[10].interrupt);
  v.pwmOverflowInterrupt = true;
  v.intrSourceNotes = true;
  // Enable bit and vector belong together: 0x01 of IE2 is vector 12, the routine that tests both
  // the overflow and the match flag.
  v.enable = "IE2 |= 0x01;";
  v.vector = 12;
  common::EmitEightBitTimer0(*this, v);
}

void CDev_Tavel13::EmitTimer1Init() {
  static const char* const kNotes[] = {"Output LOW current = CARCR bit7~6", "INT. time select   = CARCR bit5~4",
                                       "Output type select = CARCR bit3", "REM signel select  = CARCR bit2"};
  common::CarrierTimer1Part part;
  // Vector 13 is Timer1's own, so EmitInterruptRoutine adds no flag tests for it.
  part.irq = {"IE2", 0x02, 13};
  part.pwmNotes = kNotes;
  common::EmitCarrierTimer1(*this, timers[1], pwmMode[1] != 0, part);
}

// k must be 2 or 3, since it indexes a table of two entries. Timer2 captures with external
// interrupt 12 and Timer3 with 13; a capture counts as ready when that channel is in use with its
// interrupt enabled.
void CDev_Tavel13::EmitTimer23Init(int k) {
  static const common::SixteenBitTimerPart kParts[] = {{12, {"IE2", 0x04, 14}, true}, {13, {"IE2", 0x08, 15}, true}};
  const common::SixteenBitTimerPart& part = kParts[k - 2];
  const bool ready = extInts[part.captureInt].use && extInts[part.captureInt].interrupt;
  common::EmitSixteenBitTimer(*this, common::TimerLinesOf(k, timers[k], pwmMode[k] != 0, ready), part);
}

// Both timers go into one function and share vector 16. The capture channel is n + 10, so Timer4
// looks at external interrupt 14 and Timer5 at 15.
void CDev_Tavel13::EmitTimer45Init() {
  common::WideTimerLines lines[2];
  for (int n = 4; n <= 5; ++n)
    lines[n - 4] = common::TimerLinesOf(n, timers[n], pwmMode[n] != 0, extInts[n + 10].use && extInts[n + 10].interrupt);
  static const common::WideTimerTexts kTexts = {"void Timer45_init()", "initialize Timer4~5", true,
                                                {"IE2", 0x10, 16}, "Enable Timer4~5 interrupt"};
  common::EmitWideTimers(*this, lines, kTexts);
}

