/*
 * Keeps the settings of a part with six timers, LED driver and USI serial channels, and turns them
 * into records, property groups and generated C start-up code. ComputeSettings cuts the settings
 * to range, replaces requested periods, widths and speeds by ones the dividers can reach, and
 * leaves the matching counts for the emitters. The interval-timer counts are not saved, so
 * ComputeSettings has to run after loading and before GenerateCode. LED registers live as bytes
 * packed into ledSettings.values, which the searches, edits, groups and emitters all reach through
 * LedByte and SetLedByte.
 */
#include "devices/morvel_nistra/Morvel06.h"

#include <cmath>
#include <cstdint>

#include "devices/blocks/bod/BodLevelsBlock.h"
#include "devices/blocks/extint/EipolExtInts.h"
#include "devices/blocks/i2c/I2cRoleLines.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/clock/OsccrClockSteps.h"
#include "devices/blocks/ports/PinFeatures.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/uart/UartReadWrite.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "devices/blocks/vectors/UsiTimerVectors.h"
#include "devices/morvel_nistra/MorvelBlocks.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC", "SubXin", "LSIRC(128KHz)"};
// The names and the frequencies below share one index, so an entry added to one list has to be
// added to the other at the same place.
const char* const kIntFreq[] = {"500K", "1.0M", "2.0M", "4.0M", "8.0M", "16.0M"};
const double kIntFreqHz[] = {500000, 1000000, 2000000, 4000000, 8000000, 16000000};
const char* const kAdcTrigger[] = {"ADST", "Timer 1 A match signal", "Timer 3 A match signal", "Ext. INT0~3",
                                   "Ext. INT8"};
const common::AdccrlAdcForm kAdcForm{.triggers = kAdcTrigger};
const char* const kBitClock[] = {"fx", "LSIRC", "Temp.Sensor"};
const char* const kBitOverflow[] = {"2^1", "2^2", "2^3", "2^4", "2^5", "2^6", "2^7", "2^8"};
// The position is the value of the upper four bits of the LEDCON2 byte, 0 to 8.
const char* const kOverlap[] = {"64us@16MHz", "32us@16MHz", "24us@16MHz", "21us@16MHz", "12us@16MHz",
                                "9us@16MHz",  "6us@16MHz",  "3us@16MHz",  "fCLK / 2"};
const char* const kLedMode[] = {"LED Auto mode", "Handshake mode", "LED Stop count mode", "Smart share mode",
                                "LED Alone mode"};

// The six timers: Timer5 counts the 16 MHz HSIRC, Timer2 and Timer4 first show their TDR space
// padded. A period of 0 or below becomes 1e-8 ms when typed, 1e-4 ms at the refresh, both as the
// nearest single-precision numbers (the shown frequency carries their last digits).
constexpr common::SixTimerVariant kTimers{.hsircInput = "HSIRC(16MHz)",
                                          .polarityItem = "PWM polarity",
                                          .evenTdrFormat = "0x%4X",
                                          .typedPeriodFloor = static_cast<double>(1e-8f),
                                          .refreshPeriodFloor = static_cast<double>(1e-4f),
                                          .polarityInTimerMode = false,
                                          .extClockEdge = false,
                                          .zeroPeriodShowsOneHz = true};

// LED image bytes.
constexpr int kPresd = 3, kComPwid = 5, kComDimm = 6, kStpd = 10, kLedCon3 = 14, kLedCon2 = 15, kLedCon1 = 16;

CGridProperty* AddNumberItem(CGridProperty* group, const std::string& name, int value, int lo, int hi,
                             const std::string& help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  // Typing is switched off, which leaves changes of the number to the spin control and its range
  // lo to hi.
  if (item) item->AllowEdit(false);
  return item;
}

using common::Line;
using common::Bare;
using common::Comment;
using common::Empty;

// Whether one pair of `a` and `b`, plain or bracketed, is selected.
bool PairSelected(const CDev_Parent& dev, const char* a, const char* b) {
  const bool plain = dev.FindPinBySelectedFunction(a) > 0 && dev.FindPinBySelectedFunction(b) > 0;
  const bool bracketed =
      dev.FindPinBySelectedFunction(Fmt("(%s)", a)) > 0 && dev.FindPinBySelectedFunction(Fmt("(%s)", b)) > 0;
  // Exactly one complete pair counts. SDA0 with (SCL0) completes neither and gives false, and so
  // does selecting both pairs. The serial emitters use the answer to decide on a warning.
  return plain != bracketed;
}

// Compared with their letter case: a lower-case name is no debounce pin.
const char* const kDebouncePins[] = {"P07", "P06", "P05", "P04", "P03", "P12", "P11", "P26", "P25", "P31"};

}  // namespace

CDev_Morvel06::CDev_Morvel06() {
  InitVectorTable();
}

CDev_Morvel06::~CDev_Morvel06() = default;

// ---- Settings, records, clock and pin features -------------------------------------------------

int CDev_Morvel06::LedByte(int k) const {
  if (k < 0 || k >= 40) return 0;
  // The image is 40 bytes in ten integers, low byte first: byte 14 is bits 16 to 23 of values[3].
  // The cast to unsigned keeps a negative integer from filling the shifted value with sign bits. A
  // byte outside the image reads as 0.
  return static_cast<int>((static_cast<uint32_t>(ledSettings.values[k / 4]) >> (8 * (k % 4))) & 0xFF);
}

// Replaces one byte and keeps its three neighbours. The value is cut to 8 bits first, so an
// oversized one cannot spill into the next byte, and an index outside the image is ignored. Byte
// 5, for example, is bits 8 to 15 of values[1].
void CDev_Morvel06::SetLedByte(int k, int value) {
  if (k < 0 || k >= 40) return;
  const int shift = 8 * (k % 4);
  uint32_t v = static_cast<uint32_t>(ledSettings.values[k / 4]);
  v = (v & ~(0xFFu << shift)) | (static_cast<uint32_t>(value & 0xFF) << shift);
  ledSettings.values[k / 4] = static_cast<int32_t>(v);
}

// Values read from a file (or left by an edit) are cut to what the registers and option lists
// hold, so the emitters never shift an unchecked value into a register.
void CDev_Morvel06::MakeSettingsSafe() {
  // The bounds for the clock, trigger and interval-timer choices are the lengths of their option
  // lists at the top. A longer list needs its bound raised here, or the new choice would be
  // rejected at the next refresh.
  clockSource = ClampIndex(clockSource, 3, 0);
  intRcFreqIndex = ClampIndex(intRcFreqIndex, 6, 5);
  adc.trigger = ClampIndex(adc.trigger, 5, 0);
  adc.sampling = ClampIndex(adc.sampling, 4, 0);
  bitClockSource = ClampIndex(bitClockSource, 3, 1);
  bitOverflow = ClampIndex(bitOverflow, 8, 0);
  bod.MakeSafe();
  timers.MakeSafe();
  wdt.MakeSafe();
  wt.MakeSafe();
  common::MakeI2cSafe(i2c);
  common::MakeSpiSafe(spi);
  for (auto& u : uarts) common::MakeUartSafe(u);
  // The LED option fields: an overlap index past the list shows (and now is) the first, a mode
  // index past the list the last; the mode byte holds nothing else.
  int con2 = LedByte(kLedCon2) & 0xF8;
  // Clears just the overlap field and keeps bit 3, the SEG GND choice: 0x98 holds overlap 9, past
  // the last index 8, and becomes 0x08.
  if ((con2 >> 4) > 8) con2 &= 0x0F;
  SetLedByte(kLedCon2, con2);
  // The mode sits in bits 2 to 4. A byte of 0x1F holds mode 7, which is cut to 4 and stored as
  // 0x10; the lower bits are dropped, and EmitLEDInit adds 0x02 when it prints the register.
  SetLedByte(kLedCon1, std::min((LedByte(kLedCon1) >> 2) & 7, 4) * 4);
}

// The LED widths are stored in seconds with six decimals, coarser than one LED or system clock
// at the faster clocks; the counts found with them are stored whole in the image. When the
// stored widths are those counts' widths to the file's precision, they are taken exactly, so
// reopening a project finds the same counts again.
void CDev_Morvel06::SettleLedOnStoredCounts() {
  const double fclk = GetSystemClock();
  // The LED clock has to be settled first, because the COM width below is counted in its periods.
  BestFitLedClock(fclk);
  // Half a unit of the sixth decimal, with a little room for floating-point rounding.
  constexpr double kFilePrecision = 5.0000001e-7;
  const double x = 1 / ledSettings.reals[0];
  const double com = (LedByte(kComPwid) + 1) * x;
  if (std::fabs(ledSettings.reals[1] - com) <= kFilePrecision) ledSettings.reals[1] = com;
  // Joins the 20-bit stop count from its three bytes, low byte first; the top byte contributes
  // four bits.
  const int stop = LedByte(kStpd) | LedByte(kStpd + 1) << 8 | (LedByte(kStpd + 2) & 0x0F) << 16;
  const double stopWidth = (stop + 1) * (1 / fclk);
  // At 16 MHz a count of 24 means 25 clocks, 1.5625 us, which the file holds as 0.000002 s.
  // Searching for 2 us would find 32 clocks instead. The stored value lies 0.4375 us from the
  // count's own width, within half a microsecond, so the exact width is taken back.
  if (std::fabs(ledSettings.reals[2] - stopWidth) <= kFilePrecision) ledSettings.reals[2] = stopWidth;
}

bool CDev_Morvel06::ReadRecords(const CDataReader* in) {
  // Values are taken as the file has them; the cutting to range follows in AfterLoad, once the
  // clock choice can be checked as well.
  adc.Read(in, kAdcForm);
  if (auto rest = in->FindFirst("BIT"))
    ScanRecord(*rest, "%d %d %d %d %lf", {bitUse, bitInterrupt, bitClockSource, bitOverflow, bitPeriodMs});
  bod.Read(in);
  buzzer.Read(in);
  ext.Read(in);
  // I2C lines are scanned into the same fields, so with several of them the last one scanned
  // stands.
  in->ForEach("I2C", [&](std::string_view rest, std::string_view) {
    ScanRecord(rest, "%d %d %d %d %lf %lf",
               {i2c.use, i2c.interrupt, i2c.master, i2c.slaveAddress, i2c.sclHighDutyPercent, i2c.sclFreqHz});
  });
  common::ReadSpiRecord(spi, in);
  timers.Read(in);
  common::ReadUartRecords(uarts, in);
  wdt.Read(in);
  wt.Read(in);
  ReadSettingRecord(ledSettings, in, "LED");
  return ReadSettingRecord(touchSettings, in, "Touch");
}

// A failed load leaves the settings alone. Otherwise the ranges come first, since settling the LED
// widths works from the clock index and the LED bytes.
void CDev_Morvel06::AfterLoad(bool ok) {
  if (!ok) return;
  MakeSettingsSafe();
  SettleLedOnStoredCounts();
}

bool CDev_Morvel06::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdcForm);
  // Holds the period but not the prescaler and divider found for it; the searches work those out
  // again from the period. The field order has to match the scan in ReadRecords.
  out->Printf("BIT %d %d %d %d %lf\n", bitUse, bitInterrupt, bitClockSource, bitOverflow, bitPeriodMs);
  bod.Write(out);
  buzzer.Write(out);
  ext.Write(out);
  out->Printf("I2C %d %d %d %d %lf %lf\n", i2c.use, i2c.interrupt, i2c.master, i2c.slaveAddress, i2c.sclHighDutyPercent,
              i2c.sclFreqHz);
  common::WriteSpiRecord(spi, out);
  timers.Write(out);
  common::WriteUartRecords(uarts, out);
  wdt.Write(out);
  wt.Write(out);
  WriteSettingRecord(ledSettings, out, "LED");
  return WriteSettingRecord(touchSettings, out, "Touch");
}

// A project without a "CLK" line keeps the clock it had and still reports success; a null reader
// is the failing case.
bool CDev_Morvel06::ReadClock(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("CLK")) ScanRecord(*rest, "%d %d %d", {clockSource, intRcFreqIndex, touchIrc});
  return true;
}

bool CDev_Morvel06::WriteClock(CDataWriter* out) {
  if (!out) return false;
  out->Printf("CLK %d %d %d\n", clockSource, intRcFreqIndex, touchIrc);
  return true;
}

double CDev_Morvel06::GetSystemClock() {
  switch (clockSource) {
    case 0:
      // An index outside the table gives 1 MHz, so a clock loaded but not yet clamped neither
      // reads past the array nor yields a zero that the LED searches would divide by.
      return intRcFreqIndex >= 0 && intRcFreqIndex < 6 ? kIntFreqHz[intRcFreqIndex] : 1000000.0;
    case 1:
      return 32768.0;
    case 2:
      return 128000.0;
    default:
      return 1000000.0;
  }
}

bool CDev_Morvel06::PinHasFeature(int pin, int feature) {
  return common::PinFeatureWithPortOpenDrain(*this, pin, feature, "012", kDebouncePins);
}

// ---- Property groups ------------------------------------------------------------------------

bool CDev_Morvel06::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  AddComboProperty(g, clockSource, kClockSource, "Clock source", "One of: Internal RC, SubXin, LSIRC");
  // Placed as item 1, which ShowGroup hides by position when the source is not the internal RC.
  AddComboProperty(g, intRcFreqIndex, kIntFreq, "Int. Freq. (MHz)", "One of: 500KHz ~ 16.0MHz");
  AddEnableProperty("Touch IRC", g, touchIrc);
  return true;
}

bool CDev_Morvel06::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  adc.Build(*this, grid, kAdcForm);
  BuildBITProperties(grid);
  bod.Build(*this, grid);
  buzzer.Build(*this, grid);
  ext.BuildExt(*this, grid);
  BuildLEDProperties(grid);
  if (FindPinByName("SCL0") >= 1)
    common::BuildI2cChannel(*this, AddCollapsedGroup(grid, "I2C interface"), 0, i2c, true);
  if (FindPinByName("MiSo0") >= 1) common::BuildSpiChannel(*this, AddCollapsedGroup(grid, "SPI interface"), 0, spi, true);
  timers.Build(*this, grid, kTimers);
  // The group is added even when neither receive pin exists; the channels inside depend on their
  // pins.
  CGridProperty* uartGroup = AddCollapsedGroup(grid, "UART interface");
  for (int n = 0; n < 2; ++n)
    if (FindPinByName(Fmt("RxD%d", n)) >= 1) common::BuildUartChannel(*this, uartGroup, n, uarts[n], true);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

void CDev_Morvel06::BuildBITProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bitUse);
  AddEnableProperty("Interrupt", g, bitInterrupt);
  AddComboProperty(g, bitClockSource, kBitClock, "Clock source", "Select clock source");
  // Period and overflow have to stay items 3 and 4: ShowGroup shows one and hides the other
  // according to the clock source.
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", bitPeriodMs), "Specifies the BIT period");
  AddComboProperty(g, bitOverflow & 7, kBitOverflow, "OverFlow", "Select overflow");
}

void CDev_Morvel06::BuildLEDProperties(CPropertyGrid* grid) {
  CGridProperty* g = AddCollapsedGroup(grid, "LED");
  AddUseProperty(g, ledSettings.flags[0]);
  AddEnableProperty("Interrupt", g, ledSettings.flags[1]);
  // The three "0.0" texts are placeholders. ShowGroup fills items 2 to 4 with the fitted values,
  // so their positions must not change.
  AddTextProperty(g, "LED freq.(MHz)", "0.0", "Specifies the LED frequency (prescaler)");
  AddTextProperty(g, "COM Width (us)", "0.0", "Specifies the COM pulse width");
  AddTextProperty(g, "STOP Width (us)", "0.0", "Specifies the STOP duration width");
  for (int k = 0; k < 4; ++k) {
    // One byte holds two COM lines, the even one in the low half. COMDIMM5 comes from k = 2 and is
    // the high half of byte 8.
    const int dimm = LedByte(kComDimm + k);
    AddNumberItem(g, Fmt("COMDIMM%d", 2 * k), dimm & 0x0F, 0, 15, Fmt("Specifies Dimmed COM%d[3~0] Width", 2 * k));
    AddNumberItem(g, Fmt("COMDIMM%d", 2 * k + 1), dimm >> 4, 0, 15,
                  Fmt("Specifies Dimmed COM%d[7~4] Width", 2 * k + 1));
  }
  AddNumberItem(g, "SEG GND Clear count", LedByte(kLedCon3) & 0x0F, 0, 15, "Specifies SEG GND Clear time");
  AddNumberItem(g, "SEG GND Set count", LedByte(kLedCon3) >> 4, 0, 15, "Specifies SEG GND Set time");
  const int overlap = LedByte(kLedCon2) >> 4;
  // The index is limited here too, so a group built before the settings are cut to range still
  // selects an existing entry.
  AddComboProperty(g, overlap > 8 ? 0 : overlap, kOverlap, "Overlap time", "One of: Overlap time list");
  AddYesNoProperty("SEG GND Select", g, (LedByte(kLedCon2) & 0x08) != 0);
  AddComboProperty(g, std::min((LedByte(kLedCon1) >> 2) & 7, 4), kLedMode, "Mode", "One of: Mode list");
}

// ---- Edits and refresh ------------------------------------------------------------------------

void CDev_Morvel06::StoreEdit(const std::string& group, CGridProperty* prop) {
  const int index = GetComboIndex(prop);
  // Entry 1 of a two-way choice means on; for other kinds of item the flag goes unused.
  const bool on = index == 1;
  const std::string& text = prop->GetValue();
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double real = 0;

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) clockSource = index;
    else if (is("Int. Freq. (MHz)")) intRcFreqIndex = index;
    else if (is("Touch IRC")) touchIrc = on;
  }
  // Groups whose names begin with '#' are passed to the port handler.
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(group, "A/D convertor")) adc.Store(prop, kAdcForm);
  // A period that does not parse leaves the old one in place. A parsed one is stored as typed and
  // fitted to the timer at the next refresh.
  if (EqualsNoCase(group, "Basic interval timer")) {
    if (is("Use or not")) bitUse = on;
    else if (is("Interrupt")) bitInterrupt = on;
    else if (is("Clock source")) bitClockSource = index;
    else if (is("Period (ms)") && ParseLeadingDouble(text, real)) bitPeriodMs = real;
    else if (is("OverFlow")) bitOverflow = index;
  }
  if (EqualsNoCase(group, "BOD control")) bod.Store(prop);
  if (EqualsNoCase(group, "Buzzer")) buzzer.Store(prop, common::kBuzzerLeadingOnePass);
  if (StartsWithNoCase(group, "EINT")) ext.Store(prop);
  StoreSerialEdit(group, prop);
  timers.Store(*this, group, prop, kTimers);
  if (EqualsNoCase(group, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(group, "Watch timer")) wt.Store(prop);
  if (EqualsNoCase(group, "LED")) StoreLedEdit(prop);
}

// I2C, SPI and UART0 share USI0: switching one on switches the other two off, with a beep.
void CDev_Morvel06::StoreSerialEdit(const std::string& group, const CGridProperty* prop) {
  // Stays -1 for groups that do not use USI0, UART1 among them, and the exclusion step at the end
  // is then skipped.
  int function = -1;  // the USI function edited: 0 I2C, 1 SPI, 2 UART0
  if (StartsWithNoCase(group, "I2C")) {
    common::StoreI2cChannelEdit(i2c, prop);
    function = 0;
  } else if (StartsWithNoCase(group, "SPI")) {
    common::StoreSpiChannelEdit(spi, prop);
    function = 1;
  } else if (StartsWithNoCase(group, "UART")) {
    const int n = ChannelDigit(group, 4, 2);
    // A negative result means the group name carries no valid channel, which would otherwise index
    // outside uarts.
    if (n < 0) return;
    common::StoreUartChannelEdit(uarts[n], prop);
    if (n == 0) function = 2;
  }
  // The exclusion runs after the edit is stored and only when a channel is switched on. Switching
  // one off leaves the others as they are.
  if (function >= 0 && IsNamed(prop, "Use or not") && IsSecondChoice(prop))
    common::UseUsiFunction(i2c.use, spi.use, uarts[0].use, function, 0);
}

void CDev_Morvel06::StoreLedEdit(const CGridProperty* prop) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  double v = 0;
  int whole = 0;
  if (is("Use or not")) {
    ledSettings.flags[0] = index == 1;
  } else if (is("Interrupt")) {
    ledSettings.flags[1] = index == 1;
  } else if (is("LED freq.(MHz)")) {
    // Shown in MHz and kept in Hz; the two widths below are shown in microseconds and kept in
    // seconds. ShowGroup converts back, so both sides have to use the same factors.
    if (ParseLeadingDouble(text, v)) ledSettings.reals[0] = v * 1000000;
  } else if (is("COM Width (us)")) {
    if (ParseLeadingDouble(text, v)) ledSettings.reals[1] = v / 1000000;
  } else if (is("STOP Width (us)")) {
    if (ParseLeadingDouble(text, v)) ledSettings.reals[2] = v / 1000000;
  } else if (StartsWithNoCase(prop->GetName(), "COMDIMM")) {
    // The digit after the seven letters of "COMDIMM" is the COM line, 0 to 7.
    const int k = ChannelDigit(prop->GetName(), 7, 8);
    if (k < 0 || !ParseLeadingInt(text, whole)) return;
    const int byte = kComDimm + k / 2;
    const int shift = (k % 2) * 4;
    // Changes one half of the byte. COMDIMM5 set to 9 has byte 8 and shift 4, so 0x32 becomes 0x92
    // and the setting of COM4 in the low half survives.
    SetLedByte(byte, (LedByte(byte) & ~(0x0F << shift)) | (whole & 0x0F) << shift);
  } else if (is("SEG GND Clear count")) {
    if (ParseLeadingInt(text, whole)) SetLedByte(kLedCon3, (LedByte(kLedCon3) & 0xF0) | (whole & 0x0F));
  } else if (is("SEG GND Set count")) {
    if (ParseLeadingInt(text, whole)) SetLedByte(kLedCon3, (LedByte(kLedCon3) & 0x0F) | (whole & 0x0F) << 4);
  } else if (is("Overlap time")) {
    // Bits 0 to 3 are kept. An overlap index above 8 would be reset to 0 by MakeSettingsSafe at
    // the next refresh.
    SetLedByte(kLedCon2, (LedByte(kLedCon2) & 0x0F) | (index & 0x0F) << 4);
  } else if (is("SEG GND Select")) {
    SetLedByte(kLedCon2, (LedByte(kLedCon2) & ~0x08) | (index & 1) << 3);
  } else if (is("Mode")) {
    SetLedByte(kLedCon1, index * 4);
  }
}

void CDev_Morvel06::ComputeSettings() {
  // Comes first, because the clock and the searches below depend on the indexes being within their
  // lists.
  MakeSettingsSafe();
  const double fclk = GetSystemClock();
  // With the temperature sensor as clock neither search runs; the overflow choice then defines the
  // count, and the stored period is left alone.
  if (bitClockSource == 0) BestFitBit(fclk);
  else if (bitClockSource == 1) BestFitBitLsirc();
  buzzer.BestFit(fclk, common::kBuzzerLeadingOnePass);
  // Has to precede the COM width, which is counted in periods of the LED clock found here. The
  // stop width is counted in system clocks and does not depend on it.
  BestFitLedClock(fclk);
  BestFitComWidth();
  BestFitStopWidth(fclk);
  common::FitI2cChannelScl(i2c, fclk, common::SplitOrder::QuotientFirst);
  const common::SpiFit sck = common::FitUsiSpi(fclk, spi.speedHz);
  spi.baudCount = sck.divider;
  // The requested speed is replaced by the one the divider gives, so the grid shows what the
  // register will produce.
  spi.speedHz = sck.speedHz;
  timers.BestFit(fclk, kTimers);
  for (auto& u : uarts) common::FitUartBaud(u, fclk);
}

void CDev_Morvel06::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    ShowItem(g, 1, clockSource == 0);
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (StartsWithNoCase(name, "Basic")) {
    const bool sensor = bitClockSource == 2;
    // Exactly one of the two items is visible: the overflow for the temperature sensor, the period
    // for the other clocks.
    ShowItem(g, 3, !sensor);
    ShowItem(g, 4, sensor);
    if (!sensor) SetItemText(g, 3, Fmt("%.6lf", bitPeriodMs));
  } else if (EqualsNoCase(name, "Buzzer")) {
    buzzer.Show(g);
  } else if (EqualsNoCase(name, "LED")) {
    SetItemText(g, 2, Fmt("%.6lf", ledSettings.reals[0] / 1000000));
    SetItemText(g, 3, Fmt("%.6lf", ledSettings.reals[1] * 1000000));
    SetItemText(g, 4, Fmt("%.6lf", ledSettings.reals[2] * 1000000));
  } else if (EqualsNoCase(name, "I2C interface")) {
    CGridProperty* s = SubItem(g, 0);
    // The use choice is written back because switching on SPI or UART0 may have cleared i2c.use
    // from another group. The SPI and UART branches do the same for their flags.
    ShowOption(SubItem(s, 0), i2c.use ? 1 : 0);
    common::ShowI2cChannel(s, i2c, true);
  } else if (StartsWithNoCase(name, "SPI")) {
    CGridProperty* s = SubItem(g, 0);
    ShowOption(SubItem(s, 0), spi.use ? 1 : 0);
    // The speed is shown for a master alone, at position 5 of the channel's items.
    ShowItem(s, 5, spi.master);
    SetItemText(s, 5, Fmt("%.6lf", spi.speedHz));
    for (int k : {6, 8, 9}) ShowItem(s, k, false);
  } else if (StartsWithNoCase(name, "Timer")) {
    timers.Show(g, kTimers);
  } else if (StartsWithNoCase(name, "UART")) {
    for (int k = 0; k < g->GetSubItemsCount(); ++k) {
      CGridProperty* s = g->GetSubItem(k);
      // Entries that are not channel groups give -1 and are skipped, so uarts is indexed with 0 or
      // 1.
      const int n = s->IsGroup() ? ChannelDigit(s->GetName(), 4, 2) : -1;
      if (n < 0) continue;
      SetItemText(s, 4, Fmt("%.6lf", uarts[n].baudRate));
      ShowOption(SubItem(s, 0), uarts[n].use ? 1 : 0);
    }
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    wdt.Show(g);
  } else if (EqualsNoCase(name, "Watch timer")) {
    wt.Show(g);
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Morvel06::BestFitBit(double fclk) {
  // The fit yields two register fields, which EmitBITInit packs into BITCR, and the period they
  // really give, which replaces the requested one.
  const common::BitPrescaledFit r = common::FitBitPrescaled(fclk, bitPeriodMs);
  bitDividerExp = r.multiplierIndex;
  bitPrescalerIndex = r.prescalerIndex;
  bitPeriodMs = r.periodMs;
}

void CDev_Morvel06::BestFitBitLsirc() {
  // Works in seconds within the reachable range, 0.5 ms to 64 ms, which are the periods for n = 0
  // and n = 7.
  const double t = ClampReal(bitPeriodMs / 1000, 0.0005, 0.064);
  NearestFit fit;
  // Starting from the whole period as the error lets the first candidate count, since it lies
  // closer to t than zero does.
  fit.bestError = t;
  int best = 0;
  for (int n = 0; n <= 7; ++n)
    if (fit.Offer(std::fabs(t - (2 << n) * 0.00025))) best = n;
  bitDividerExp = best;
  // The prescaler is fixed here and the divider alone varies. A request of 5 ms lies 1 ms from 4
  // ms and 3 ms from 8 ms, so n = 3 is taken and the period becomes (2 << 3) * 0.25 = 4 ms; BITCR
  // is then 0x43.
  bitPrescalerIndex = 4;
  bitPeriodMs = (2 << best) * 0.25;
}

void CDev_Morvel06::BestFitLedClock(double fclk) {
  const double f = ClampReal(ledSettings.reals[0], fclk / 256, fclk);
  NearestFit fit;
  // The search starts from the slowest choice, divider 256, with that choice's own error, so best
  // is valid even if no other candidate improves on it.
  fit.bestError = f - fclk / 256;
  int best = 255;
  for (int i = 0; i <= 255; ++i)
    if (fit.Offer(std::fabs(f - fclk / (i + 1)))) best = i;
  SetLedByte(kPresd, best);
  // The register holds the divider less one. At 16 MHz a request of 3 MHz compares 3.2 MHz at i =
  // 4 with about 2.667 MHz at i = 5; the first is nearer, so PRESD is 4 and the stored frequency
  // becomes 3.2 MHz.
  ledSettings.reals[0] = fclk / (best + 1);
}

void CDev_Morvel06::BestFitComWidth() {
  const double x = 1 / ledSettings.reals[0];
  // The limits keep the count between 1 and 256, so that one less fits the byte.
  const double width = ClampReal(ledSettings.reals[1], x, 256 * x);
  // Adding a half before the cut rounds to the nearest count. With a 2 MHz LED clock, 10.2 us is
  // 20.4 periods and becomes 20; COMPWID holds 19, 0x13, and the stored width becomes 10 us.
  const int a = static_cast<int>(width / x + 0.5);
  SetLedByte(kComPwid, a - 1);
  ledSettings.reals[1] = a * x;
}

void CDev_Morvel06::BestFitStopWidth(double fclk) {
  const double x = 1 / fclk;
  // The upper limit is 2^20 clocks, because the count less one has 20 bits in the registers.
  const double width = ClampReal(ledSettings.reals[2], x, 1048576 * x);
  const int b = static_cast<int>(width / x + 0.5);
  // At 16 MHz, 100 us is 1600 clocks, so the count is 1599 or 0x63F: STPD0 gets 0x3F, STPD1 0x06
  // and STPD2 0.
  const int count = b - 1;
  SetLedByte(kStpd, count & 0xFF);
  SetLedByte(kStpd + 1, (count >> 8) & 0xFF);
  SetLedByte(kStpd + 2, (count >> 16) & 0x0F);
  ledSettings.reals[2] = b * x;
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Morvel06::InitVectorTable() {
  // Vector 4 is free; vector 19 is named for the SPI but serves USART1's receiver.
  static constexpr common::VectorSlot kOwn[] = {{2, "INT_LED()", "LED interrupt"},
                                                {3, "INT_Touch()", "Touch interrupt"},
                                                {5, "INT_Ext0_5()", "External interrupt 0 ~ 5"},
                                                {7, "INT_USART1_Tx()", "USART1 Tx interrupt"},
                                                {19, "INT_SPI2()", "USART1 Rx interrupt"}};
  // The numbers in kOwn are the ones the emitters pass to EmitInterruptRoutine, such as 2 for the
  // LED and 7 and 19 for UART1, so the two have to change together.
  common::SetUsiTimerVectors(*this, kOwn);
}

bool CDev_Morvel06::EmitInterruptRoutine(int vector) {
  const bool written = CDev_Parent::EmitInterruptRoutine(vector);
  // The additional lines belong inside the routine's body, so they are added after the base call
  // and only if it wrote the routine.
  if (written) common::SixTimerBlock::EmitSharedVectorLines(*this, vector);
  return written;
}

bool CDev_Morvel06::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  adc.Emit(*this, kAdcForm);
  EmitBITInit();
  bod.Emit(*this);
  buzzer.Emit();
  common::EmitEipolExtInts(*this, ext, {.eipol1FromAll = true, .lowGroupComment = "Enable Ext.INT.0~5"});
  EmitI2CInit();
  EmitLEDInit();
  EmitSPIInit();
  timers.Emit(*this, ext, kTimers);
  // UART0 runs on the USI0 block and uses vectors 9 and 10 of IE1, the same pair the SPI emitter
  // uses. StoreSerialEdit keeps the two from being switched on together in the grid.
  if (uarts[0].use) {
    common::EmitUsiUartInit(*this, 0, uarts[0], "IE1 |= 0x%02X;", 9, 10, [](CDev_Parent& dev, int) {
      if (!PairSelected(dev, "RxD0", "TxD0")) AddWarning("UART0 : Select pair of RxD0, TxD0 or (RxD0), (TxD0)", false);
    });
  }
  EmitUART1Init();
  wdt.Emit(*this, 21);
  wt.Emit(*this, 20);
  return true;
}

void CDev_Morvel06::EmitPortInit() {
  // P0DB holds P07..P03; P123DB P31, P26, P25 (or P24), P12 and P11. Port 3 has no open drain.
  static const common::PortDebounceLine kDebounce[] = {
      {0, "bit7~6(debounce clock), bit4~0=P07~03 debounce", "P0DB = 0x%02X;",
       [](std::span<const PortMasks> m) { return (m[0].debounce >> 3) & 0x1F; }},
      {1, "debounce : P31, 26, 25, 12, 11", "P123DB = 0x%02X;", [](std::span<const PortMasks> m) {
         // Scattered port bits are gathered into one register: P11 goes to bit 0, P12 to bit 1,
         // P25 or P24 to bit 2, P26 to bit 3 and P31 to bit 4. Debounce on P31 and P11 gives 0x11.
         const int db1 = m[1].debounce, db2 = m[2].debounce, db3 = m[3].debounce;
         return ((db3 >> 1) & 1) << 4 | ((db2 >> 6) & 1) << 3 | (((db2 >> 5) | (db2 >> 4)) & 1) << 2 |
                ((db1 >> 2) & 1) << 1 | ((db1 >> 1) & 1);
       }}};
  common::EmitPortInitMasks(*this, 4, kDebounce, -1, 0x08);
  EmitPortFunctionSelect();
}

void CDev_Morvel06::EmitPortFunctionSelect() {
  // Uses the same header text as the port set-up, so these lines go into the same generated
  // function.
  const FuncHeader h("void port_init()");
  Comment(h, "Set port functions");
  static const char* const p0h[] = {"PWM5o", "T5o", "AN3", "PWM4o", "T4o", "AN2", "EC3", "PWM3o", "T3o", "AN1",
                                    "SS0",   "AN0"};
  // Values pair with the names above by position, so both arrays must keep the same length and
  // order. Functions of one pin share a field and differ in its value, as PWM5o with 0xC0 and AN3
  // with 0x80.
  static const int p0hv[] = {0xC0, 0xC0, 0x80, 0x30, 0x30, 0x20, 0x10, 0x0C, 0x0C, 0x08, 0x03, 0x02};
  Line(h, Fmt("P0FSRH = 0x%02X;", PinFunctionMask(p0h, p0hv)), "P0 selection High");
  // A function name holds no blank: these are compared as the names they stand for.
  static const char* const p0l[] = {"SCK0", "AN7", "AVREF", "BUZ0", "TXD0", "MoSi0", "SDA0",
                                    "T3o",  "PWM3O", "RXD0", "MiSo0", "SCL0", "TXD1", "MoSi1"};
  static const int p0lv[] = {0xC0, 0x80, 0x80, 0x40, 0x30, 0x30, 0x30, 0x10, 0x10, 0x0C, 0x0C, 0x0C, 0x03, 0x03};
  Line(h, Fmt("P0FSRL = 0x%02X;", PinFunctionMask(p0l, p0lv)), "P0 selection Low");
  static const char* const p1h[] = {"(TXD1)", "(MoSi1)", "(RXD1)", "(MiSo1)", "SCK1", "SS1"};
  static const int p1hv[] = {0xC0, 0xC0, 0x30, 0x30, 0x0C, 0x03};
  Line(h, Fmt("P1FSRH = 0x%02X;", PinFunctionMask(p1h, p1hv)), "P1 selection High");
  static const char* const p1l[] = {"T2o",    "PWM2o", "AN6", "(TXD0)",  "(MoSi0)", "(SDA0)", "AN5",
                                    "T1o",    "PWM1o", "(RXD0)", "(MiSo0)", "(SCL0)", "AN4"};
  // The bracketed names belong to the second pin pair and so appear in the port 1 registers:
  // (SDA0) and (SCL0) stand for 0x0C and 0x03 here, while the plain SDA0 and SCL0 stand for 0x30
  // and 0x0C in P0FSRL.
  static const int p1lv[] = {0x30, 0x30, 0x20, 0x0C, 0x0C, 0x0C, 0x08, 0x04, 0x04, 0x03, 0x03, 0x03, 0x02};
  Line(h, Fmt("P1FSRL = 0x%02X;", PinFunctionMask(p1l, p1lv)), "P1 selection Low");
  static const char* const p2h[] = {"T0o", "PWM0o", "SXin", "SXout", "EC0"};
  static const int p2hv[] = {0x80, 0x80, 0x40, 0x10, 0x04};
  Line(h, Fmt("P2FSRH = 0x%02X;", PinFunctionMask(p2h, p2hv)), "P2 selection High");
  static const char* const p2l[] = {"EC1"};
  static const int p2lv[] = {0x40};
  Line(h, Fmt("P2FSRL = 0x%02X;", PinFunctionMask(p2l, p2lv)), "P2 selection Low");
  static const char* const p3[] = {"RXD1", "MiSo1"};
  static const int p3v[] = {0x0C, 0x0C};
  Line(h, Fmt("P3FSR = 0x%02X;", PinFunctionMask(p3, p3v)), "P3 selection");
}

void CDev_Morvel06::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  switch (clockSource) {
    case 0:
      // With the internal RC running the part, the pin functions Xin and Xout are ruled out; the
      // other two sources do not make this check.
      ForbidPinFunction("Xin");
      ForbidPinFunction("Xout");
      common::EmitHircDividerSteps(h, intRcFreqIndex);
      break;
    case 1:
      common::EmitSubCrystalSteps(*this, h, false, false);
      break;
    case 2:
      common::EmitLsircSteps(h, 3);
      break;
    default:
      break;
  }
  // Comes after the source steps and ORs its bit in, so the OSCCR bits set for the source remain.
  if (touchIrc) Line(h, "OSCCR |= 0x80;", "Enable Touch IRC");
}

void CDev_Morvel06::EmitBITInit() {
  if (!bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  if (bitClockSource == 2) {
    // The overflow index counts from 2^1, so index 3 is printed as 2^4 and gives BITCR = 0x73.
    Line(h, Fmt("BITCR = 0x%02X;", (bitOverflow & 7) | 0x70), Fmt("count = 2^%d, Use Temp.Sensor", bitOverflow + 1));
  } else {
    // The prescaler goes to bits 4 to 6 and the divider to bits 0 to 2. Bit 3 is left free for the
    // clear command in the next generated line.
    Line(h, Fmt("BITCR = 0x%02X;", (bitPrescalerIndex & 7) * 16 | (bitDividerExp & 7)),
         Fmt("period = %lfmS, Use %s", bitPeriodMs, bitClockSource == 0 ? "fx" : "LSIRC"));
  }
  Line(h, "BITCR |= 0x08;", "clear counter");
  // The flag is cleared before the interrupt is enabled, so that an old request does not start the
  // routine at once.
  Line(h, "BITCR &= 0x7F;", "clear BIT interrupt flag");
  if (bitInterrupt) {
    Line(h, "IE3 |= 0x10;", "Enable BIT interrupt");
    EmitInterruptRoutine(22);
  }
}

// One of the two pin pairs (plain or bracketed) must be selected, not both and not neither.
void CDev_Morvel06::EmitI2CInit() {
  if (!i2c.use) return;
  const FuncHeader h("void I2C_init()");
  OpenInitFunction(h, "initialize I2C interface");
  common::EmitUsiI2cLines(
      h, 0, {i2c.master, i2c.sclFreqHz, i2c.sclHighDutyPercent, i2c.sclLowCount, i2c.sclHighCount, i2c.slaveAddress},
      0xFE);
  // An unsuitable pin choice gives a warning and the code is written all the same.
  if (!PairSelected(*this, "SDA0", "SCL0")) AddWarning("I2C0 : Select pair of SDA0, SCL0 or (SDA0), (SCL0)", false);
  if (i2c.interrupt) {
    Line(h, "USI0CR4 = 0x18;", "Enable INT and ACK");
    // I2C is vector 8, bit 2 of IE1, whose bit 0 is vector 6.
    Line(h, "IE1 |= 0x04;", "Enable I2C0 interrupt");
    EmitInterruptRoutine(8);
  }
}

void CDev_Morvel06::EmitLEDInit() {
  if (!ledSettings.flags[0]) return;
  const FuncHeader h("void LED_init()");
  OpenInitFunction(h, "initialize LED");
  EmitLEDPinSelect();
  Empty(h);
  // The values are in Hz and seconds; the factors turn them into MHz and microseconds for the
  // generated comments. The registers themselves come from the image bytes left by the searches.
  const double* r = ledSettings.reals;
  Line(h, Fmt("PRESD = 0x%02X;", LedByte(kPresd)), Fmt("fLED = %.6lfMHz", r[0] / 1000000));
  Line(h, Fmt("COMPWID = 0x%02X;", LedByte(kComPwid)), Fmt("COM pulse width = %.6lfus", r[1] * 1000000));
  Line(h, Fmt("STPD0 = 0x%02X;", LedByte(kStpd)), Fmt("STOP duration = %.6lfus", r[2] * 1000000));
  Bare(h, Fmt("STPD1 = 0x%02X;", LedByte(kStpd + 1)));
  Bare(h, Fmt("STPD2 = 0x%02X;", LedByte(kStpd + 2)));
  Empty(h);
  for (int k = 0; k < 4; ++k) Bare(h, Fmt("COMDIMM%d = 0x%02X;", k, LedByte(kComDimm + k)));
  Empty(h);
  Bare(h, Fmt("LEDCON3 = 0x%02X;", LedByte(kLedCon3)));
  Bare(h, Fmt("LEDCON2 = 0x%02X;", LedByte(kLedCon2)));
  // The image keeps the mode bits alone, and 0x02 is added at output: mode 4 is stored as 0x10 and
  // printed as 0x12.
  Bare(h, Fmt("LEDCON1 = 0x%02X;", LedByte(kLedCon1) | 0x02));
  if (ledSettings.flags[1]) {
    Empty(h);
    Bare(h, "LEDSR = 0x02;");
    Line(h, "IE |= 0x04;", "enable LED interrupt");
    EmitInterruptRoutine(2);
  }
}

void CDev_Morvel06::EmitLEDPinSelect() {
  const FuncHeader h("void LED_init()");
  // The names run from bit 7 down to bit 0, matching the register comments, so the order in these
  // lists decides which output a bit enables.
  static const char* const com[] = {"COM7", "COM6", "COM5", "COM4", "COM3", "COM2", "COM1", "COM0"};
  static const char* const seg1[] = {"SEG7", "SEG6", "SEG5", "SEG4", "SEG3", "SEG2", "SEG1", "SEG0"};
  static const char* const seg2[] = {"SEG15", "SEG14", "SEG13", "SEG12", "SEG11", "SEG10", "SEG9", "SEG8"};
  const int comMask = PinFunctionMask(com);
  Line(h, Fmt("COMOE = 0x%02X;", comMask), "COM7 ~ 0");
  Line(h, Fmt("SEGOE1 = 0x%02X;", PinFunctionMask(seg1)), "SEG7 ~ 0");
  Line(h, Fmt("SEGOE2 = 0x%02X;", PinFunctionMask(seg2)), "SEG15 ~ 8");
  // The COM mask is written a second time here, so the two registers agree on which lines are COM.
  Line(h, Fmt("CSER = 0x%02X;", comMask), "COM/SEG7 ~ 0");
}

void CDev_Morvel06::EmitSPIInit() {
  if (!spi.use) return;
  const FuncHeader h("void SPI_init()");
  OpenInitFunction(h, "initialize SPI interface");
  if (FindPinBySelectedFunction("SS0") < 0) AddWarning("SPI0 : SS0 is not selected yet", false);
  if (FindPinBySelectedFunction("SCK0") < 0) AddWarning("SPI0 : SCK0 is not selected yet", false);
  if (!PairSelected(*this, "MiSo0", "MoSi0")) AddWarning("SPI0 : Select pair of MiSo0, MoSi0 or (MiSo0), (MoSi0)", false);
  common::EmitUsiSpiLines(h, 0, spi.interruptSource, spi.msbFirst, spi.edgeMode, spi.master, spi.ssPin, spi.baudCount);
  // The interrupt choice works as two bits: 1 asks for the first of the two interrupts, 2 for the
  // second and 3 for both, which go to vectors 9 and 10.
  common::EmitRxTxInterruptBits(*this, h, spi.interruptSource & 1, spi.interruptSource > 1, "IE1 |= 0x%02X;", 9, 10,
                                "enable SPI0 interrupt");
}

void CDev_Morvel06::EmitUART1Init() {
  // UART1 has its own UCTRL, UBAUD and UDATA registers and does not share the USI0 block, so it
  // may run beside I2C, SPI or UART0.
  const uartSetting& u = uarts[1];
  if (!u.use) return;
  const FuncHeader h("void UART1_init()");
  OpenInitFunction(h, "initialize UART1 interface");
  Comment(h, common::UartInitTitle(1, u));
  if (!PairSelected(*this, "RxD1", "TxD1")) AddWarning("UART1 : Select pair of RxD1, TxD1 or (RxD1), (TxD1)", false);
  common::EmitUartControlLines(h, "UCTRL", "activate UART", "UBAUD", common::UartFrameOf(u, u.sync));
  // The two directions are enabled separately because their vectors lie in different registers:
  // the receiver is vector 19, bit 1 of IE3, which starts at vector 18.
  if (u.rxInterrupt) {
    Line(h, "IE3 |= 0x02;", "Enable Rx interrupt");
    EmitInterruptRoutine(19);
  }
  if (u.txInterrupt) {
    // Vector 7 is bit 1 of IE1, which holds vectors 6 to 11.
    Line(h, "IE1 |= 0x02;", "Enable Tx interrupt");
    EmitInterruptRoutine(7);
  }
  // Reached only when UART1 is in use, so an unused channel leaves no read and write functions in
  // the generated source.
  common::EmitUartReadWrite(1, "UDATA", "USTAT");
}
