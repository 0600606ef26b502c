/*
 * Keeps the peripheral settings of one microcontroller, lets them be edited in a property grid and
 * turns them into initialisation source code. Settings come in through ReadRecords and ReadClock
 * or through StoreEdit, which limit many of them to what the lists and register fields can hold.
 * ComputeSettings then searches for prescaler and count codes and writes the achieved periods and
 * duties back over the requested ones. ShowGroup displays these fields and GenerateCode prints
 * them as register writes, so both rely on ComputeSettings having run after the last change. Some
 * units are shared: I2C, SPI and UART channels 0 and 1 sit on the same two USI units, and a 16-bit
 * Timer3 takes over Timer4.
 */
#include "devices/tavel1/Tavel05.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <span>

#include "devices/blocks/adc/AdccrlAdcBlock.h"
#include "devices/blocks/ports/PortFunctionSelects.h"
#include "devices/blocks/clock/ClockRecords.h"
#include "devices/blocks/clock/RcPllClock.h"
#include "devices/blocks/spi/SpiBlocks.h"
#include "devices/blocks/timer/SixteenBitTimerLines.h"
#include "devices/blocks/bit/BitcrTimer.h"
#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/bod/BrownOutBlock.h"
#include "devices/blocks/extint/ExtIntTable.h"
#include "devices/blocks/lcd/LcdFrame.h"
#include "devices/blocks/watch/WtcrWatchTimer.h"
#include "devices/blocks/wdt/WdtcrWdt.h"
#include "devices/blocks/timer/EightBitTimer0.h"
#include "devices/families/FadpcmPartTimers.h"
#include "devices/blocks/timer/JoinedTimers.h"
#include "devices/blocks/timer/TimerQuadBlocks.h"
#include "devices/tavel1/Tavel1Blocks.h"
#include "devices/blocks/serial/UsiBlocks.h"
#include "devices/blocks/serial/UsiSerialLines.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"

namespace {

// Interrupt vectors of the part.
constexpr int kVecExt10 = 0, kVecExt11 = 1, kVecI2C1 = 2, kVecUsi1Rx = 3, kVecUsi1Tx = 4, kVecExt0_7 = 5,
              kVecExt8 = 6, kVecI2C0 = 8, kVecUsi0Rx = 9, kVecUsi0Tx = 10, kVecExt12 = 11, kVecTimer0Ovf = 12,
              kVecTimer0 = 13, kVecTimer1 = 14, kVecTimer2 = 15, kVecTimer3 = 16, kVecTimer4 = 17, kVecAdc = 18,
              kVecSpi2 = 19, kVecWt = 20, kVecWdt = 21, kVecBit = 22;

// The position in this list is the value kept in clockSource, which GetSystemClock and
// EmitClockInit switch on. Reordering the list would change the meaning of saved projects.
const char* const kClockSource[] = {"Internal RC", "External", "fSub", ""};
const char* const kInternalFreq[] = {"0.5", "1.0", "2.0", "4.0", "8.0", "16.0", ""};
// Entry k is the value in Hz of entry k in kInternalFreq, so both lists must keep the same order.
// Index 1, the default, means "1.0" in the grid and 1000000 here.
const double kInternalHz[] = {500000, 1000000, 2000000, 4000000, 8000000, 16000000};
// The grid's bounds of the external clock; the lower one is a single-precision constant.
constexpr double kMinExtMHz = static_cast<double>(0.4f);
constexpr double kMaxExtMHz = 12.0;

// The six entries match the limit of 6 that ReadADC and StoreEdit apply to adc.trigger; a new
// trigger needs all three places changed.
const char* const kTrigger[] = {"ADST",
                                "Timer 1 A match signal",
                                "Timer 4 overflow signal",
                                "Timer 4 A match signal",
                                "Timer 4 B match signal",
                                "Timer 4 C match signal"};
// The same form goes to the ADC block when it builds, stores, writes and emits, so these four
// steps work from one trigger list.
const common::AdccrlAdcForm kAdcForm{.triggers = kTrigger};


const char* const kComMove[] = {"COM0~3(P37~34)", "COM4~7(P33~30)", ""};
const char* const kBias[] = {"Internal", "External", ""};
// Each entry fixes duty, bias and resistor together. Its index, 0 to 8, goes unchanged into LCDCRL
// and into the frame frequency calculation.
const char* const kDutyBias[] = {"1/8, 1/4, 60k", "1/6, 1/4, 60k", "1/5, 1/3, 60k",  "1/4, 1/3, 60k",
                                 "1/3, 1/3, 60k", "1/3, 1/2, 60k", "1/3, 1/2, 120k", "1/2, 1/2, 60k",
                                 "1/2, 1/2, 120k", ""};
const char* const kLcdClock[] = {"WT_in / 256", "WT_in / 128", "WT_in / 64", "WT_in / 32", ""};

// In these three tables the position of a prescaler is the code that ends up in clockSelect, so
// the order is part of the register layout and must not be sorted. Seven entries use codes 0 to 6,
// which leaves 7 for the external input. Timer3 shares Timer0's table.
const int kTimer0Prescaler[] = {2, 4, 8, 32, 128, 512, 2048};
const int kTimer1Prescaler[] = {2048, 512, 64, 8, 4, 2, 1};
const int kTimer2Prescaler[] = {512, 128, 32, 8, 4, 2, 1};

// Index 2 means PWM wherever a timer's function is tested. The shorter list drops PWM from the
// end, so Timer and Capture keep the indexes 0 and 1 for Timer3 as well.
const char* const kTimerFunction3[] = {"Timer", "Capture", "PWM", ""};
const char* const kTimerFunction2[] = {"Timer", "Capture", ""};
const char* const kInputExt[] = {"Clock", "External", ""};
const char* const kInputMatch[] = {"Clock", "Timer1 match", ""};
const char* const kUseText[] = {"Not use", "Use"};

// What the refresh puts in place of a period of zero or less, a single-precision constant.
constexpr double kShownMinimum = static_cast<double>(0.0001f);

}  // namespace

// ---- Records -----------------------------------------------------------------------------------

void CDev_Tavel05::InitDefaults() {
  clockSource = 0;
  internalClockIndex = 1;
  externalClockHz = 8000000.0;
  adc = common::AdccrlAdcBlock{};
  bit = common::BitBlock{};
  bod = common::BrownOutBlock{};
  buz = common::BuzzerBlock{};
  ext = common::ExtIntBlock{};
  // Thirteen entries give room for the external interrupt numbers 0 to 12, which EmitExINTInit
  // uses directly as indexes.
  ext.entryCount = 13;
  wdt = common::WdtBlock{};
  wt = common::WtBlock{};
  for (auto& c : i2c) c = common::I2cChannel{};
  for (auto& c : spi) c = common::SpiChannel{};
  for (auto& c : uart) c = common::UartChannel{};
  lcdComMoved = lcdExternalBias = lcdDisplay = lcdContrastOn = false;
  lcdDutyBias = lcdClock = lcdContrast = 0;
  lcdFrameHz = 0.0;
  for (int n = 0; n < 5; ++n) {
    timers[n] = common::TimerChannel{};
    timers[n].sixteenBit = n == 1 || n == 2;
  }
}

bool CDev_Tavel05::ReadRecords(const CDataReader* in) {
  ReadADC(in);
  bit.Read(in);
  bod.Read(in);
  buz.Read(in);
  ext.Read(in);
  ReadI2C(in);
  ReadLCD(in);
  ReadSPI(in);
  ReadTMR(in);
  ReadUART(in);
  wdt.Read(in);
  return wt.Read(in);
}

bool CDev_Tavel05::WriteRecords(CDataWriter* out) {
  adc.Write(out, kAdcForm);
  bit.Write(out);
  bod.Write(out);
  buz.Write(out);
  ext.Write(out);
  common::WriteI2cChannels(out, i2c);
  // The seven fields must stay in the order in which ReadLCD scans them. The frame frequency is
  // left out because UpdateLCDValues derives it again from the clock.
  out->Printf("LCD %d %d %d %d %d %d %d\n", lcdComMoved, lcdExternalBias, lcdDisplay, lcdDutyBias, lcdClock,
              lcdContrastOn, lcdContrast);
  common::WriteSpiChannels(out, spi, true);
  common::WriteTimerChannels(out, timers, true);
  common::WriteUartChannels(out, uart);
  wdt.Write(out);
  return wt.Write(out);
}

bool CDev_Tavel05::ReadClock(const CDataReader* in) {
  // A record that cannot be read ends the call before any limit is applied, and the caller sees
  // false.
  if (!common::ReadClockRecord3(in, clockSource, internalClockIndex, externalClockHz)) return false;
  clockSource = ClampIndex(clockSource, 3, 0);
  // There are six internal frequencies, and the last argument is the same index 1 that
  // InitDefaults sets.
  internalClockIndex = ClampIndex(internalClockIndex, 6, 1);
  // The field is in Hz while the bounds are in MHz, hence the factor. The lower bound is 0.4 in
  // single precision, which is slightly more than 0.4, so a stored 400000 ends up a few
  // thousandths of a hertz higher.
  externalClockHz = ClampReal(externalClockHz, kMinExtMHz * 1000000, kMaxExtMHz * 1000000);
  return true;
}

bool CDev_Tavel05::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord3(out, clockSource, internalClockIndex, externalClockHz);
}

bool CDev_Tavel05::ReadADC(const CDataReader* in) {
  if (!in) return false;
  if (common::ReadAdcRecord(in, adc.use, adc.interrupt, adc.align, adc.sampling, &adc.trigger)) {
    // The trigger is limited by list length, since six choices do not fill a bit field. The
    // sampling code has four values, so the mask keeps its two low bits and a stored 5 turns into
    // 1.
    adc.trigger = ClampIndex(adc.trigger, 6, 0);
    adc.sampling &= 3;
  }
  return true;
}

bool CDev_Tavel05::ReadI2C(const CDataReader* in) {
  if (!in) return false;
  common::ReadI2cChannels(in, i2c);
  for (common::I2cChannel& c : i2c) {
    // Bit 0 of an I2C address byte carries the transfer direction, so just the upper seven bits
    // belong to the address. A stored 0x51 becomes 0x50.
    c.address &= 0xFE;
    c.highDuty = ClampReal(c.highDuty, 0.0, 100.0);
  }
  return true;
}

bool CDev_Tavel05::ReadLCD(const CDataReader* in) {
  if (!in) return false;
  // Without an LCD record the fields keep the values they had, and the call still reports success.
  // False is returned just for a null reader.
  if (auto rest = in->FindFirst("LCD")) {
    ScanRecord(*rest, "%d %d %d %d %d %d %d",
               {lcdComMoved, lcdExternalBias, lcdDisplay, lcdDutyBias, lcdClock, lcdContrastOn, lcdContrast});
    // Nine duty choices need a limit by count, while the clock and the contrast fill two and four
    // bits and can be masked. A contrast of 17 therefore wraps to 1.
    lcdDutyBias = ClampIndex(lcdDutyBias, 9, 0);
    lcdClock &= 3;
    lcdContrast &= 0x0F;
  }
  return true;
}

bool CDev_Tavel05::ReadSPI(const CDataReader* in) {
  if (!in) return false;
  common::ReadSpiChannels(in, spi, true);
  for (int n = 0; n < 3; ++n) {
    common::SpiChannel& c = spi[n];
    // For the USI channels this is a two-bit code: bit 0 asks for the receive interrupt and bit 1
    // for the transmit interrupt, so 3 means both. SPI2 has a single interrupt, so a nonzero value
    // of whatever size is reduced to 1.
    c.interrupt = n == 2 ? (c.interrupt != 0) : (c.interrupt & 3);
    c.edge &= 3;
    c.speedIndex = ClampIndex(c.speedIndex, 7, 0);
  }
  return true;
}

bool CDev_Tavel05::ReadTMR(const CDataReader* in) {
  common::ReadTimerChannels(in, timers, true, [](int n, common::TimerChannel& t) {
    // Timer3 offers Timer and Capture only.
    t.function = ClampIndex(t.function, n == 3 ? 2 : 3, 0);
    // The typed register value is kept to 16 bits, so 65536 wraps to 0 and 65537 to 1.
    t.tdr &= 0xFFFF;
    for (double* d : {&t.dutyPercent, &t.dutyPercentB, &t.dutyPercentC}) *d = ClampReal(*d, 0.0, 100.0);
  });
  return in != nullptr;
}

bool CDev_Tavel05::ReadUART(const CDataReader* in) {
  if (!in) return false;
  common::ReadUartChannels(in, uart, 2);
  for (common::UartChannel& u : uart) {
    u.parity = ClampIndex(u.parity, 3, 0);
    // Values outside the range move to the nearest bound: 12 data bits become 9, and 0 stop bits
    // become 1.
    u.dataBits = std::clamp(u.dataBits, 5, 9);
    u.stopBits = std::clamp(u.stopBits, 1, 2);
  }
  return true;
}

// ---- Property groups ---------------------------------------------------------------------------

bool CDev_Tavel05::BuildClockProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  // The order of the three items matters, because ShowGroup reaches the internal and external
  // frequency as items 1 and 2. Their names matter too, because StoreEdit recognises each item by
  // its text.
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("System clock"));
  AddComboProperty(g, clockSource, kClockSource, "Clock source", "One of: Internal RC or External, fSub");
  AddComboProperty(g, internalClockIndex, kInternalFreq, "Int. Freq. (MHz)",
                   "One of: 500KHz, 1MHz, 2MHz, 4MHz, 8MHz, 16MHz");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", externalClockHz / 1000000.0),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
  g->Expand(false);
  return true;
}

namespace {

// Row n belongs to Timer n. Timer3's row uses the list without PWM, in step with the limit of 2
// functions in ReadTMR and StoreTimer. Timer4's row has no input choices, and BestFitTimer4 does
// not look at extInput.
const tavel1::TimerItemLayout kTimerLayouts[5] = {
    {kTimerFunction3, "One of: Timer, Capture, PWM", nullptr, kInputExt, "One of: clock or external input", 2, true,
     false, 1, false},
    {kTimerFunction3, "One of: Timer, Capture, PWM", nullptr, kInputExt, "One of: clock or external input", 4, true,
     true, 1, true},
    {kTimerFunction3, "One of: Timer, Capture, PWM", nullptr, kInputMatch, "One of: clock or Timer1 match", 4, true,
     true, 1, true},
    {kTimerFunction2, "One of: Timer, Capture", "One of:8bit or 16bit", kInputExt, "One of: clock or external input",
     -1, true, false, 0, false},
    {kTimerFunction3, "One of: Timer, Capture, PWM", nullptr, {}, nullptr, 0, true, true, 3, false},
};

}  // namespace

bool CDev_Tavel05::BuildPeripheralProperties(CPropertyGrid* grid) {
  // A null grid counts as success here, whereas BuildClockProperties returns false for it.
  if (!grid) return true;
  adc.Build(*this, grid, kAdcForm);
  bit.Build(*this, grid);
  bod.Build(*this, grid);
  buz.Build(*this, grid);
  ext.BuildExt(*this, grid);
  common::BuildI2cChannelGroup(*this, grid, i2c);
  CGridProperty* g = grid->AddProperty(CGridProperty::MakeGroup("LCD driver"));
  AddComboProperty(g, lcdComMoved, kComMove, "COM0~3 move to", "One of: COM0~3(P37~34) or COM4~7(P33~30)");
  AddComboProperty(g, lcdExternalBias, kBias, "Bias resistor", "One of: Internal or External");
  AddOnOffProperty("Display", g, lcdDisplay);
  AddComboProperty(g, lcdDutyBias, kDutyBias, "Duty Bias R", "Select one of duty & bias set from the list");
  AddComboProperty(g, lcdClock, kLcdClock, "LCD frequency", "Select one of LCD frequency list");
  // This item is disabled because its value is derived, not typed. It has to stay the sixth item
  // of the group, since ShowGroup refreshes it as item 5.
  AddDisplayProperty(g, "Frame frequency", Fmt("%.6lf", lcdFrameHz), "It shows calculated frame frequency")
      ->Enable(false);
  AddEnableProperty("Contrast", g, lcdContrastOn);
  std::vector<std::string> levels;
  // Contrast code k stands for VDD x 16/(31 - k): code 0 gives 16/31 of VDD and code 15 gives
  // 16/16, the full voltage. The index is the four-bit level that EmitLCDInit puts into LCDCCR.
  for (int k = 0; k < 16; ++k) levels.push_back(Fmt("VDD x 16/%d", 31 - k));
  AddComboProperty(g, lcdContrast, levels, "Contrast VLC0", "Select one of VLC0 voltage list");
  g->Expand(false);
  g = grid->AddProperty(CGridProperty::MakeGroup("SPI interface"));
  for (int n = 0; n < 3; ++n) common::AddSpiChannel(*this, g, n, spi[n], n < 2);
  g->Expand(false);
  g = grid->AddProperty(CGridProperty::MakeGroup("Timer/Capture/PWM"));
  // Timer0 runs its PWM low first and Timer1/2 always count 16 bits, whatever the file held.
  timers[0].polarityHigh = false;
  timers[1].sixteenBit = timers[2].sixteenBit = true;
  for (int n = 0; n < 5; ++n) {
    CGridProperty* s = g->AddSubItem(CGridProperty::MakeGroup(Fmt("Timer%d", n)));
    const common::TimerChannel& t = timers[n];
    tavel1::AddTimerItems(*this, s, n, kTimerLayouts[n], t);
    s->Expand(false);
  }
  g->Expand(false);
  common::BuildUartChannelGroup(*this, grid, uart, true);
  wdt.Build(*this, grid);
  wt.Build(*this, grid);
  return true;
}

// ---- Edits and refresh -------------------------------------------------------------------------

void CDev_Tavel05::StoreEdit(const std::string&, CGridProperty* prop) {
  // The name of the group holding the edited item decides where the value goes, so the titles used
  // by the builders and the texts compared here must change together. This method stores the edit
  // but runs no search, so the codes and achieved values stay as they were until ComputeSettings
  // runs.
  const std::string& parent = prop->GetParent()->GetName();
  if (EqualsNoCase(parent, "System clock")) {
    if (IsNamed(prop, "Clock source")) {
      clockSource = ClampIndex(GetComboIndex(prop), 3, 0);
    } else if (IsNamed(prop, "Int. Freq. (MHz)")) {
      internalClockIndex = ClampIndex(GetComboIndex(prop), 6, 1);
    } else if (IsNamed(prop, "Ext. Freq. (MHz)")) {
      double mhz;
      // The bounds are in MHz because that is the unit typed, although the field holds Hz. Text
      // that does not yield a number leaves the old frequency in place.
      if (ReadItemDouble(prop, mhz)) externalClockHz = TypedMHzAsSaved(mhz, kMinExtMHz, kMaxExtMHz);
    }
  }
  if (!parent.empty() && parent[0] == '#') StoreIoPortProperty(prop);
  if (EqualsNoCase(parent, "A/D convertor")) {
    // The trigger and sampling stay within their lists, as the register fields need.
    adc.Store(prop, kAdcForm);
    adc.trigger = ClampIndex(adc.trigger, 6, 0);
    adc.sampling &= 3;
  }
  if (EqualsNoCase(parent, "Basic interval timer")) bit.Store(prop);
  if (EqualsNoCase(parent, "BOD control")) bod.Store(prop);
  if (EqualsNoCase(parent, "Buzzer")) buz.Store(prop);
  // The size check comes first so that there is a character behind "EINT" to look at. The cast is
  // needed because std::isdigit has undefined behaviour for a negative char value.
  if (StartsWithNoCase(parent, "EINT") && parent.size() > 4 && std::isdigit(static_cast<unsigned char>(parent[4])))
    ext.Store(prop);
  if (StartsWithNoCase(parent, "I2C")) {
    // The digit is expected at position 3, right behind "I2C". The outer group "I2C interface" has
    // a space there, so its own name yields no channel and nothing is stored.
    int n = ChannelDigit(parent, 3, 2);
    if (n >= 0) StoreI2C(prop, n);
  }
  if (EqualsNoCase(parent, "LCD driver")) {
    if (IsNamed(prop, "COM0~3 move to")) lcdComMoved = IsSecondChoice(prop);
    else if (IsNamed(prop, "Bias resistor")) lcdExternalBias = IsSecondChoice(prop);
    else if (IsNamed(prop, "Display")) lcdDisplay = IsSecondChoice(prop);
    else if (IsNamed(prop, "Contrast")) lcdContrastOn = IsSecondChoice(prop);
    else if (IsNamed(prop, "Duty Bias R")) lcdDutyBias = ClampIndex(GetComboIndex(prop), 9, 0);
    else if (IsNamed(prop, "LCD frequency")) lcdClock = GetComboIndex(prop) & 3;
    else if (IsNamed(prop, "Contrast VLC0")) lcdContrast = GetComboIndex(prop) & 0x0F;
  }
  if (StartsWithNoCase(parent, "SPI")) {
    // SPI has three channels where I2C and UART have two, because SPI2 does not depend on a USI
    // unit.
    int n = ChannelDigit(parent, 3, 3);
    if (n >= 0) StoreSPI(prop, n);
  }
  if (StartsWithNoCase(parent, "Timer")) {
    // In "Timer2" the digit stands at position 5. The enclosing group "Timer/Capture/PWM" has a
    // slash at that place and is therefore not taken for a timer.
    int n = ChannelDigit(parent, 5, 5);
    if (n >= 0) StoreTimer(prop, n);
  }
  if (StartsWithNoCase(parent, "UART")) {
    int n = ChannelDigit(parent, 4, 2);
    if (n >= 0) StoreUART(prop, n);
  }
  if (EqualsNoCase(parent, "Watch-dog timer")) wdt.Store(*this, prop);
  if (EqualsNoCase(parent, "Watch timer")) wt.Store(prop);
}

void CDev_Tavel05::StoreI2C(const CGridProperty* prop, int n) {
  common::I2cChannel& c = i2c[n];
  if (!IsNamed(prop, "Use or not")) return common::StoreI2cChannelItem(c, prop, common::TypedNumber::Whole);
  // Switching the channel on goes through the shared helper with the flags of all three functions
  // of USI n, where 0 stands for I2C, 1 for SPI and 2 for UART. Switching it off clears just its
  // own flag and leaves the other two alone.
  if (IsSecondChoice(prop)) common::UseUsiFunction(i2c[n].use, spi[n].use, uart[n].use, 0, n);
  else c.use = false;
}

void CDev_Tavel05::StoreSPI(const CGridProperty* prop, int n) {
  common::SpiChannel& c = spi[n];
  // Items other than the use switch have no effect on the sharing of the USI units, so the common
  // code stores them. For the switch, channel 2 must be handled apart, because it has no I2C or
  // UART partner and must not reach i2c[2] or uart[2].
  if (!IsNamed(prop, "Use or not")) return common::StoreSpiChannelItem(c, prop, common::TypedNumber::Whole);
  // SPI2 is a unit of its own.
  if (n == 2) c.use = IsSecondChoice(prop);
  else if (IsSecondChoice(prop)) common::UseUsiFunction(i2c[n].use, spi[n].use, uart[n].use, 1, n);
  else c.use = false;
}

void CDev_Tavel05::StoreUART(const CGridProperty* prop, int n) {
  common::UartChannel& u = uart[n];
  if (!IsNamed(prop, "Use or not"))
    return common::StoreUartChannelItem(u, prop, common::TypedNumber::Whole, common::BitCountEdit::Clamp);
  if (IsSecondChoice(prop)) common::UseUsiFunction(i2c[n].use, spi[n].use, uart[n].use, 2, n);
  else u.use = false;
}

void CDev_Tavel05::StoreTimer(const CGridProperty* prop, int n) {
  common::TimerChannel& t = timers[n];
  // The limits repeat those of ReadTMR, two functions for Timer3, three for the others and a
  // 16-bit data value, so edits and loaded files obey the same rules.
  tavel1::StoreTimerItem(prop, t, {common::TypedNumber::Whole, n == 3 ? 2 : 3, 0xFFFF});
  StoreOneShotProperty(prop->GetName(), n, prop);
}

int CDev_Tavel05::ClockSourceCode() const { return ClampIndex(clockSource, 3, 0); }
// The limit is applied again at the point of use, so a field changed by some way other than
// ReadClock or StoreEdit still gives a valid index into kInternalHz.
int CDev_Tavel05::RcIndex() const { return ClampIndex(internalClockIndex, 6, 1); }

// The result is in Hz, and every search in ComputeSettings that takes fx works from it. Source 2
// is the 32.768 kHz sub clock, for which neither frequency setting matters.
double CDev_Tavel05::GetSystemClock() {
  switch (ClockSourceCode()) {
    case 1: return externalClockHz;
    case 2: return 32768.0;
    default: return kInternalHz[RcIndex()];
  }
}

// The order of the searches is fixed by what they use from each other. Timer2 can count Timer1's
// matches and needs its achieved period, and Timer3 must have had its say before Timer4 is fitted.
// A successful timer search replaces the requested period with the achieved one, so the next run
// starts from that value.
void CDev_Tavel05::ComputeSettings() {
  clockSource = ClockSourceCode();
  internalClockIndex = RcIndex();
  double fx = GetSystemClock();
  bit.BestFit(fx);
  buz.BestFit(fx);
  for (int n = 0; n < 2; ++n) BestFitScl(fx, n);
  UpdateLCDValues(fx);
  for (int n = 0; n < 2; ++n) BestFitSpi(fx, n);
  for (int n = 0; n < 5; ++n) {
    common::TimerChannel& t = timers[n];
    // ShowTimer divides 1000 by this period to show a frequency, so zero must not remain. A
    // negative period is replaced in the same way.
    if (t.periodMs <= 0) t.periodMs = kShownMinimum;
    // PWM has no external input; the grid shows "Clock" for it.
    if (n <= 2 && t.function == 2) t.extInput = false;
    // No search re-derives the period of a timer counting an external input: keep it as the
    // working data file holds it, so a reopened project computes and shows the same.
    if (t.extInput) t.periodMs = AsSaved(t.periodMs);
  }
  BestFitTimer0(fx);
  BestFitTimer1(fx);
  BestFitTimer2(fx);
  BestFitTimer3(fx);
  // Timer3 counting 16 bits borrows Timer4's registers.
  if (timers[3].use && timers[3].sixteenBit) timers[4].use = false;
  BestFitTimer4(fx);
  for (int n = 0; n < 2; ++n) BestFitBaud(fx, n);
}

namespace {
// Calls `show` for each sub-group whose name carries a channel below `count` at `pos`.
void ForEachChannelGroup(CGridProperty* group, size_t pos, int count,
                         const std::function<void(CGridProperty*, int)>& show) {
  for (int s = 0; s < group->GetSubItemsCount(); ++s) {
    CGridProperty* sub = group->GetSubItem(s);
    int n = ChannelDigit(sub->GetName(), pos, count);
    if (n >= 0) show(sub, n);
  }
}
}  // namespace

void CDev_Tavel05::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // Just the frequency that belongs to the chosen source is visible; with fSub both items are
    // hidden. The external frequency is written back as text so that the grid shows the value
    // after limiting, not the one typed.
    ShowItem(g, 1, clockSource == 0);
    ShowItem(g, 2, clockSource == 1);
    SetItemText(g, 2, Fmt("%.6lf", externalClockHz / 1000000.0));
  }
  if (EqualsNoCase(name, "I/O ports")) RefreshIoPortProperties(grid);
  if (StartsWithNoCase(name, "Basic")) bit.Show(g);
  if (EqualsNoCase(name, "Buzzer")) buz.Show(g);
  if (EqualsNoCase(name, "I2C interface")) common::ShowI2cChannels(g, i2c);
  if (StartsWithNoCase(name, "LCD")) SetItemText(g, 5, Fmt("%.6lf", lcdFrameHz));
  if (StartsWithNoCase(name, "SPI")) common::ShowSpiChannels(g, spi, 2);
  if (StartsWithNoCase(name, "Timer"))
    ForEachChannelGroup(g, 5, 5, [&](CGridProperty* sub, int n) { ShowTimer(sub, n); });
  if (StartsWithNoCase(name, "UART")) common::ShowUartChannels(g, uart, 2);
  if (EqualsNoCase(name, "Watch-dog timer")) wdt.Show(g);
  if (EqualsNoCase(name, "Watch timer")) wt.Show(g);
}

void CDev_Tavel05::ShowTimer(CGridProperty* sub, int n) {
  const common::TimerChannel& t = timers[n];
  std::string period = Fmt("%.6lf", t.periodMs);
  // The period is in milliseconds and the frequency in Hz, so 2 ms is shown as 500. The division
  // relies on ComputeSettings having replaced periods of zero or less.
  std::string freq = Fmt("%.6lf", 1000 / t.periodMs);
  bool pwm = t.function == 2;
  switch (n) {
    case 0:
    case 1:
    case 2: {
      // Timer2's period is its own unless it counts the matches of an externally clocked Timer1.
      bool clocked = n == 2 ? !(t.extInput && timers[1].extInput) : !t.extInput;
      common::ShowTimerChannelItems(sub, t, pwm, clocked, n != 0, false);
      break;
    }
    case 3:
      // PWM is passed as false because Timer3 does not offer it, whatever the function field
      // holds.
      common::ShowTimerChannelItems(sub, t, false, !t.extInput, t.sixteenBit, false);
      break;
    default: {
      // While Timer3 counts 16 bits, Timer4 has no registers of its own, so its first item reads
      // "Not use" and all its items are locked. The lock is set anew on each refresh, which makes
      // the items editable again as soon as Timer3 returns to 8 bits.
      bool paired = timers[3].use && timers[3].sixteenBit;
      if (paired) SetItemText(sub, 0, kUseText[0]);
      for (int k = 0; k < sub->GetSubItemsCount(); ++k) sub->GetSubItem(k)->Enable(!paired);
      // Items 5 to 8 appear for PWM alone. The last three are the duties A, B and C in that order,
      // which is why the loop below writes to 6 + k.
      for (int k = 5; k <= 8; ++k) ShowItem(sub, k, pwm);
      SetItemText(sub, 3, period);
      SetItemText(sub, 4, freq);
      const double duties[] = {t.dutyPercent, t.dutyPercentB, t.dutyPercentC};
      for (int k = 0; k < 3; ++k) SetItemText(sub, 6 + k, Fmt("%.6lf", duties[k]));
      break;
    }
  }
}

// ---- Searches ----------------------------------------------------------------------------------

void CDev_Tavel05::BestFitScl(double fx, int n) {
  if (n >= 0 && n <= 1) common::FitI2cChannel(i2c[n], fx);
}

void CDev_Tavel05::BestFitSpi(double fx, int n) {
  // SPI2 falls outside this check on purpose of its design: its speed is the index chosen in the
  // grid, so there is no divider to search for.
  if (n >= 0 && n <= 1) common::FitSpiChannel(spi[n], fx);
}

void CDev_Tavel05::BestFitBaud(double fx, int n) {
  if (n >= 0 && n <= 1) common::FitUartChannel(uart[n], fx, true);
}

void CDev_Tavel05::UpdateLCDValues(double fx) {
  // The frame frequency also depends on the clock source chosen for the watch timer, so an edit in
  // that group changes the LCD result too.
  lcdFrameHz = common::LcdFrameHz(fx, wt.wtClockSource, lcdClock, lcdDutyBias);
}

namespace {

// The clock-driven period search shared by the timers: t clamped to [lower, upper] seconds,
// steps prescaler / fx in table order, counts lo..hi.
bool FitPeriod(common::TimerChannel& t, double fx, std::span<const int> prescalers, int lo, int hi, double lower,
               double upper) {
  // The array has to hold one step for each prescaler passed in. The longest table is Timer4's
  // with 15 entries, so a table of more than 16 needs a larger array.
  double ticks[16];
  for (size_t i = 0; i < prescalers.size(); ++i) ticks[i] = static_cast<double>(prescalers[i]) / fx;
  // The period goes in as milliseconds, but the steps and both bounds are in seconds.
  const common::ClockFit fit =
      common::FitTicks({ticks, prescalers.size()}, t.periodMs, lower, upper, false, lo, hi);
  // When nothing fits, the count, the prescaler code and the period all keep their earlier values.
  if (!fit.found) return false;
  // The register holds one less than the number of counts. With prescaler 4 at 1 MHz a count lasts
  // 4 us, so 1 ms takes 250 counts and the register gets 249.
  t.count = fit.counts - 1;
  t.clockSelect = fit.index;
  t.periodMs = fit.periodMs;
  return true;
}

// A timer counting its external input counts the typed TDR (prescaler code 7).
bool CountsTdr(common::TimerChannel& t) {
  // True tells the caller to skip the period search, since an external signal has no known rate.
  // The typed value goes into the count as it stands, without taking one off.
  if (!t.extInput) return false;
  t.clockSelect = 7;
  t.count = t.tdr;
  return true;
}

// Duty register and achieved duty for a PWM whose period register is c.
void FitPwmDuty(double& duty, int& dutyCount, int c) {
  // The period register is one below the number of counts, hence c + 1. A register of 255 means
  // 256 counts, so one count of duty is worth about 0.39 percent.
  const common::DutyFit fit = common::FitDuty(c + 1, duty);
  dutyCount = fit.dutyCount;
  duty = fit.dutyPercent;
}

}  // namespace

void CDev_Tavel05::BestFitTimer0(double fx) {
  common::TimerChannel& t = timers[0];
  if (t.function == 2) {
    // A PWM period is always 256 counts; the largest prescaler is tried first.
    double periods[7];
    for (int j = 0; j < 7; ++j) periods[j] = static_cast<double>(kTimer0Prescaler[j]) * 256 / fx;
    // Each entry is already a whole PWM period, so exactly one step is allowed and the search
    // merely picks a prescaler. The bounds are 2 x 256 and 2048 x 256 clocks, which at 1 MHz is
    // 0.512 ms to 524.288 ms.
    const common::ClockFit fit = common::FitTicks(periods, t.periodMs, 512 / fx, 524288 / fx, true, 1, 1);
    if (fit.found) {
      t.count = 255;
      t.clockSelect = fit.index;
      t.periodMs = fit.periodMs;
    }
    // The duty is fitted even if no period was found, because it relates to 256 counts in either
    // case.
    FitPwmDuty(t.dutyPercent, t.dutyCount, 255);
    return;
  }
  if (CountsTdr(t)) return;
  // The bounds follow from the table and the counts: 2 x 4 = 8 clocks at least and 2048 x 256 =
  // 524288 at most. They must be changed along with either of them.
  FitPeriod(t, fx, kTimer0Prescaler, 4, 256, 8 / fx, 524288 / fx);
}

void CDev_Tavel05::BestFitTimer1(double fx) {
  common::TimerChannel& t = timers[1];
  // PWM runs from the internal clock, so the external input is considered for the other functions
  // alone.
  if (t.function != 2 && CountsTdr(t)) return;
  // Sixteen bits allow 65536 counts, so the longest period is 2048 x 65536 = 134217728 clocks,
  // about 134 s at 1 MHz. The shortest is 4 counts at prescaler 1.
  FitPeriod(t, fx, kTimer1Prescaler, 4, 65536, 4 / fx, 134217728 / fx);
  // The duty must come after the period search, because it is a share of the count found there.
  if (t.function == 2) FitPwmDuty(t.dutyPercent, t.dutyCount, t.count);
}

void CDev_Tavel05::BestFitTimer2(double fx) {
  common::TimerChannel& t = timers[2];
  if (t.function != 2 && t.extInput) {
    t.clockSelect = 7;
    // With Timer1 itself driven from outside, its matches have no known period, so there is
    // nothing to compute and the typed data value is used.
    if (timers[1].extInput) {
      t.count = t.tdr;
      return;
    }
    // One step is now a Timer1 match, in seconds, taken from the period that BestFitTimer1 has
    // just achieved. If Timer1 matches every 2 ms and 1000 ms is wanted, 500 matches are needed
    // and the count becomes 499.
    const double g = timers[1].periodMs / 1000;
    const common::ClockFit fit = common::FitTicks({&g, 1}, t.periodMs, 4 * g, 65536 * g, false, 4, 65536);
    if (!fit.found) return;
    t.count = fit.counts - 1;
    t.periodMs = fit.periodMs;
    return;
  }
  // The upper bound is the largest prescaler times the full count, 512 x 65536 = 33554432 clocks.
  FitPeriod(t, fx, kTimer2Prescaler, 4, 65536, 4 / fx, 33554432 / fx);
  if (t.function == 2) FitPwmDuty(t.dutyPercent, t.dutyCount, t.count);
}

void CDev_Tavel05::BestFitTimer3(double fx) {
  common::TimerChannel& t = timers[3];
  if (t.function == 2 || CountsTdr(t)) return;
  // The width sets both the highest count and the upper bound. At 1 MHz the longest period is
  // 524.288 ms with 8 bits and about 134 s with 16 bits.
  int b = t.sixteenBit ? 65535 : 255;
  FitPeriod(t, fx, kTimer0Prescaler, 4, b + 1, 8 / fx, (static_cast<double>(b) + 1) * 2048 / fx);
}

void CDev_Tavel05::BestFitTimer4(double fx) {
  common::TimerChannel& t = timers[4];
  int prescalers[15];
  if (t.function == 2) {
    // The PWM tries the largest prescaler first, so a tie goes to the finer one.
    for (int i = 0; i < 15; ++i) prescalers[i] = 1 << (14 - i);
    // The PWM counts up to 1024, four times as far as the plain timer below, so the longest period
    // is 16384 x 1024 = 16777216 clocks. Returning on failure matters, because the old prescaler
    // code must not go through the reversal in the next step.
    if (!FitPeriod(t, fx, prescalers, 4, 1024, 4 / fx, 16777216 / fx)) return;
    // The table was searched backwards, so the index has to be turned back into the exponent that
    // the register expects. Index 3 is prescaler 2048, or 2 to the power 11, and gives 14 - 3 =
    // 11.
    t.clockSelect = 14 - t.clockSelect;
    // The three outputs share one period, so each duty is fitted against the same count.
    FitPwmDuty(t.dutyPercent, t.dutyCount, t.count);
    FitPwmDuty(t.dutyPercentB, t.dutyCountB, t.count);
    FitPwmDuty(t.dutyPercentC, t.dutyCountC, t.count);
    return;
  }
  // In rising order the index equals the exponent, so the code needs no conversion as it does for
  // PWM.
  for (int i = 0; i < 15; ++i) prescalers[i] = 1 << i;
  FitPeriod(t, fx, prescalers, 4, 256, 4 / fx, 4194304 / fx);
}

// ---- Code generation ---------------------------------------------------------------------------

bool CDev_Tavel05::PinHasFeature(int pin, int feature) {
  std::string first = GetPinFunctionName(NameIndex(0), pin);
  switch (feature) {
    case PIN_PULLUP:
      return true;
    case PIN_OPEN_DRAIN:
      // Just the port part of the name is compared. Ports 3 and 5 are missing because they have no
      // open-drain register to set.
      for (const char* p : {"P0", "P1", "P2", "P4"})
        if (first.compare(0, 2, p) == 0) return true;
      return false;
    case PIN_DEBOUNCE:
      // These twelve pins are the ones that have a bit in P0DB or P15DB, so the list must agree
      // with the debounce lines in EmitPortInit.
      for (const char* p : {"P07", "P06", "P05", "P04", "P03", "P02", "P17", "P16", "P12", "P11", "P54", "P52"})
        if (first == p) return true;
      return false;
    default:
      return false;
  }
}

void CDev_Tavel05::InitVectorTable() {
  // The position in this list is the vector number and must agree with the kVec constants:
  // Timer0_OVF is entry 12, like kVecTimer0Ovf. Number 7 has no constant, but its place has to be
  // kept or the later vectors would shift.
  common::SetVectorsByName(*this, {"Ext10", "Ext11", "USI1_I2C", "USI1_Rx", "USI1_Tx",
                                   "Ext0_7|External interrupt 0 ~ 7", "Ext8", "", "USI0_I2C", "USI0_Rx", "USI0_Tx",
                                   "Ext12", "Timer0_OVF|Timer0 overflow interrupt", "Timer0", "Timer1", "Timer2",
                                   "Timer3", "Timer4", "ADC", "SPI2", "WT", "WDT", "BIT"});
}

bool CDev_Tavel05::EmitInterruptRoutine(int vector) {
  bool wrote = CDev_Parent::EmitInterruptRoutine(vector);
  // The lines are added just when the base class reports that it wrote the routine, since
  // otherwise there is no body for them.
  if (wrote && vector == kVecTimer4) {
    // Timer4 raises one vector for five events; the routine clears every flag it finds.
    std::string header = GetInterruptRoutineHeader(vector);
    // Each generated line writes 0 to its own flag and 1 to the other seven bits; ~0x40, for
    // example, is 0xBF in eight bits. The register is assigned as a whole rather than combined
    // with its old content.
    const char* const lines[] = {
        "\tif (T4ISR & 0x80) T4ISR = ~0x80;\t// clear IOVR", "\tif (T4ISR & 0x40) T4ISR = ~0x40;\t// clear IBTM",
        "\tif (T4ISR & 0x20) T4ISR = ~0x20;\t// clear ICMA", "\tif (T4ISR & 0x10) T4ISR = ~0x10;\t// clear ICMB",
        "\tif (T4ISR & 0x08) T4ISR = ~0x08;\t// clear ICMC"};
    for (const char* line : lines) AddSectionFunctionLine(line, SECTION_INTERRUPTS, FuncHeader(header));
  }
  return wrote;
}

// Prints the codes left by ComputeSettings and runs no search itself. The result is true in all
// cases; a missing pin selection for an external interrupt shows up as a warning instead.
bool CDev_Tavel05::GenerateCode() {
  EmitPortInit();
  EmitClockInit();
  adc.Emit(*this, kAdcForm);
  bit.Emit(*this, kVecBit);
  bod.Emit();
  buz.Emit();
  EmitExINTInit();
  EmitI2CInit();
  EmitLCDInit();
  EmitSPIInit();
  EmitTimer0Init();
  EmitTimer16Init(1);
  EmitTimer16Init(2);
  EmitTimer3Init();
  // Timer4's capture latches on external interrupt 1; its warning has always named itself
  // "Capture1".
  common::EmitThreeChannelTimer(*this, timers[4], {.n = 4, .captureLabel = 1, .captureInt = 1, .blankBeforeEnable = true},
                                ext.extInt[1].use && ext.extInt[1].interrupt, {"IE2", 0x20, kVecTimer4},
                                "Enable Timer4 interrupt");
  EmitUARTInit();
  wdt.Emit(*this, kVecWdt);
  wt.Emit(*this, kVecWt);
  return true;
}

void CDev_Tavel05::EmitPortInit() {
  // P0DB holds P07 to P02 in bits 5 to 0, so the port mask moves down by two: P02 alone is 0x04 in
  // the mask and 0x01 in the register. The two clock bits at the top stay 0.
  const common::PortDebounceLine debounce[] = {
      {0, "bit7~6(debounce clock), bit5~0=P07~02 debounce", "P0DB = 0x%02X;",
       [](std::span<const PortMasks> p) { return p[0].debounce >> 2; }},
      {1, "debounce : P54, 52, 17, 16, 12, 11", "P15DB = 0x%02X;", [](std::span<const PortMasks> p) {
         // The pins of two ports are packed into one register, in the order given by the comment
         // text: P54 goes to bit 5 and P11 to bit 0. With just these two selected, the result is
         // 0x21.
         const int db5 = p[5].debounce, db1 = p[1].debounce;
         return (((db5 >> 4) & 1) << 5) | (((db5 >> 2) & 1) << 4) | (((db1 >> 7) & 1) << 3) | (((db1 >> 6) & 1) << 2) |
                (((db1 >> 2) & 1) << 1) | ((db1 >> 1) & 1);
       }}};
  // Ports 3 and 5 have no open-drain register; the crystal pins of port 5 must not be pulled up.
  common::EmitPortInitMasks(*this, 6, debounce, -1, 0x28, [this](std::span<PortMasks> m) {
    if (ClockSourceCode() == 1) m[5].pullUp &= ~0x1B;
  });
  // In each row the names and values are paired by position, so an entry must be added to both
  // lists. Names for the same pin share a field: SEG22, AN5 and PWM4CB are 1, 2 and 3 in bits 5
  // and 4 of P0FSRH. Functions such as T4O and PWM4AA have equal values because one setting serves
  // both.
  const common::NamedPortSelect selects[] = {
      {"P0FSRH",
       {"SEG22", "AN5", "PWM4CB", "SEG23", "AN4", "PWM4CA", "SEG24", "AN3", "PWM4BB"},
       {0x10, 0x20, 0x30, 0x04, 0x08, 0x0C, 0x01, 0x02, 0x03}},
      {"P0FSRL",
       {"SEG25", "AN2", "PWM4BA", "SEG26", "AN1", "PWM4AB", "AVREF", "AN0", "T4O", "PWM4AA", "T3O"},
       {0x20, 0x40, 0x60, 0x08, 0x10, 0x18, 0x02, 0x04, 0x06, 0x06, 0x01}},
      {"P1FSRH",
       {"SEG21", "AN6", "SEG20", "AN7", "SCK2", "SEG19", "AN8", "MiSo2", "SEG18", "AN9", "MoSi2"},
       {0x40, 0x80, 0x10, 0x20, 0x30, 0x04, 0x08, 0x0C, 0x01, 0x02, 0x03}},
      {"P1FSRL",
       {"SEG17", "AN10", "BUZO", "SEG16", "AN11", "T1O", "PWM1O", "SEG15", "AN12", "T2O", "PWM2O", "SEG14", "AN13",
        "RXD1", "SCL1", "MiSo1"},
       {0x40, 0x80, 0xC0, 0x10, 0x20, 0x30, 0x30, 0x04, 0x08, 0x0C, 0x0C, 0x01, 0x02, 0x03, 0x03, 0x03}},
      {"P2FSRH", {"SEG6", "SEG7", "SEG8", "SEG9"}, {0x08, 0x04, 0x02, 0x01}},
      {"P2FSRL",
       {"SEG10", "SEG11", "SEG12", "AN15", "SCK1", "SEG13", "AN14", "TXD1", "SDA1", "MoSi1"},
       {0x20, 0x10, 0x04, 0x08, 0x0C, 0x01, 0x02, 0x03, 0x03, 0x03}},
      {"P3FSR",
       {"COM0", "COM1", "COM2", "SEG0", "COM3", "SEG1", "COM4", "SEG2", "COM5", "SEG3", "COM6", "SEG4", "COM7", "SEG5"},
       {0x80, 0x40, 0x20, 0x20, 0x10, 0x10, 0x08, 0x08, 0x04, 0x04, 0x02, 0x02, 0x01, 0x01}},
      {"P4FSR",
       {"VLC0", "VLC1", "SCK0", "VLC2", "TXD0", "SDA0", "MoSi0", "VLC3", "RXD0", "SCL0", "MiSo0"},
       {0x40, 0x10, 0x20, 0x04, 0x08, 0x08, 0x08, 0x01, 0x02, 0x02, 0x02}},
      {"P5FSR", {"SXOUT", "SXIN", "T0O", "PWM0O", "Xin", "Xout"}, {0x20, 0x08, 0x10, 0x10, 0x04, 0x01}},
  };
  common::EmitNamedPortSelects(*this, "void port_init()", selects);
}

void CDev_Tavel05::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  DeclareFunction("void clock_init()", "initialize operation clock");
  AddMainCall("clock_init()", "initialize operation clock");
  switch (ClockSourceCode()) {
    case 0:
      common::EmitInternalRcClockLines(*this, h, internalClockIndex);
      break;
    case 1:
      // The last setting depends on the crystal speed: below 4.2 MHz the value is 0xA9, from there
      // on 0xA8. The default of 8 MHz gives 0xA8.
      common::EmitXinOscillatorSteps(
          *this, h,
          {"Enable int. 1MHz and Ext. OSC", "OSCCR = 0x0A;", "Disable Int. OSC", "OSCCR |= 0x04;",
           "Tavel06 only, others ignore this line", externalClockHz < 4200000.0 ? "XTFLSR = 0xA9;" : "XTFLSR = 0xA8;"});
      break;
    default:
      AddCodeLine("fSub clock", h, nullptr);
      RequirePinFunction("SXin", "OSC");
      RequirePinFunction("SXout", "OSC");
      // The order of the next steps must be kept. The internal clock runs on while the sub
      // oscillator settles, the switch follows after the wait, and the internal oscillator is
      // stopped last; stopping it sooner would take away the clock the part is running on.
      AddCodeLine("Enable int. 1MHz and fSub", h, "OSCCR = 0x09;");
      AddCodeLine("Set waiting time : 1,048ms@1MHz", h, "BITCR = 0x0f;");
      AddCodeLine("Ext. OSC stabilizing time", h, "while((BITCR & 0x80) == 0);");
      AddCodeLine("Change to fSub", h, "SCCR = 0x02;");
      AddCodeLine("Disable Int. OSC", h, "OSCCR |= 0x04;");
      break;
  }
}

void CDev_Tavel05::EmitExINTInit() {
  // Without a used input neither the function nor its interrupt enables are generated.
  if (!ext.AnyUsed(0, 12)) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  const auto& e = ext.extInt;
  for (int n : {10, 11, 8, 12, 0, 1, 2, 3, 4, 5, 6, 7}) {
    std::string name = Fmt("EINT%d", n);
    // A result of -1 means that no pin is set to this input. That gives a warning but does not
    // stop the generation, so the register lines below are written all the same.
    if (e[n].use && FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  }
  auto enabled = [&](int n) { return e[n].use && e[n].interrupt; };
  // Inputs 0 to 7 share one vector and one enable bit, so a single enabled input among them is
  // enough to switch it on.
  bool group0_7 = false;
  for (int n = 0; n < 8; ++n) group0_7 = group0_7 || enabled(n);
  // Each input owns a two-bit field; a detection outside the three edges must not spill over.
  auto field = [&](int n) { return e[n].use ? static_cast<unsigned>(e[n].detection + 1) & 3u : 0u; };
  unsigned e0 = 0;
  // The field is the detection plus one, so 0 is left to mean an unused input. Input 5 with
  // detection 1 gives 2 in bits 11 and 10, or 0x800, which makes EIPOL0H 0x08.
  for (int n = 0; n < 8; ++n) e0 |= field(n) << (2 * n);
  AddCodeLine("edge : external INT.7~4", h, Fmt("EIPOL0H = 0x%02X;", (e0 >> 8) & 0xFF));
  AddCodeLine("edge : external INT.3~0", h, Fmt("EIPOL0L = 0x%02X;", e0 & 0xFF));
  // This register does not follow the input numbers strictly: input 8 is lowest and 10 comes right
  // after it, as there is no input 9. Input 10 with detection 0 therefore gives 0x04.
  unsigned e1 = (field(12) << 6) | (field(11) << 4) | (field(10) << 2) | field(8);
  AddCodeLine("edge : external INT.12, 11, 10, 8", h, Fmt("EIPOL1 = 0x%02X;", e1));
  const struct {
    bool on;
    const char* comment;
    IrqEnable irq;
  } enables[] = {{enabled(10), "Enable Ext.INT.10", {"IE", 0x01, kVecExt10}},
                 {enabled(11), "Enable Ext.INT.11", {"IE", 0x02, kVecExt11}},
                 {group0_7, "Enable Ext.INT.0~7", {"IE", 0x20, kVecExt0_7}},
                 {enabled(8), "Enable Ext.INT.8", {"IE1", 0x01, kVecExt8}},
                 {enabled(12), "Enable Ext.INT.12", {"IE1", 0x20, kVecExt12}}};
  for (const auto& row : enables)
    if (row.on) EmitIrqEnable(*this, h, row.irq, row.comment);
}

void CDev_Tavel05::EmitI2CInit() {
  // Element n serves channel n. USI0 has its enable bit in IE1 and USI1 in IE, the same split that
  // EnableUsiRxTx follows.
  const IrqEnable irqs[] = {{"IE1", 0x04, kVecI2C0}, {"IE", 0x04, kVecI2C1}};
  common::EmitI2CInit(*this, i2c, irqs);
}

void CDev_Tavel05::EmitLCDInit() {
  const FuncHeader h("void LCD_init()");
  // The LCD settings have no use switch, so this function is generated for every project, even
  // with the display off.
  OpenInitFunction(h, "initialize LCD");
  AddCodeLine(Fmt("Frame freq. = %.6lfHz", lcdFrameHz), h, nullptr);
  int crh = (lcdComMoved ? 0x10 : 0) | (lcdExternalBias ? 0x02 : 0) | (lcdDisplay ? 0x01 : 0);
  AddCodeLine("LCD control High", h, Fmt("LCDCRH = 0x%02X;", crh));
  // The duty index sits above the two clock bits, hence the factor 4: duty 3 with clock 2 gives 12
  // + 2 = 0x0E.
  AddCodeLine("LCD control Low", h, Fmt("LCDCRL = 0x%02X;", (ClampIndex(lcdDutyBias, 9, 0) * 4) | (lcdClock & 3)));
  // Bit 7 switches the contrast control on and the low four bits hold the level, so level 5 gives
  // 0x85 when on and 0x05 when off.
  AddCodeLine("LCD contrast", h, Fmt("LCDCCR = 0x%02X;", (lcdContrastOn ? 0x80 : 0) | (lcdContrast & 0x0F)));
}

// The Rx and Tx routines of USI channel n and their enables: USI0's in IE1, USI1's in IE.
void CDev_Tavel05::EnableUsiRxTx(const FuncHeader& h, int n, const char* function, bool rx, bool tx) {
  common::EmitRxTxInterruptBits(*this, h, rx, tx, n == 0 ? "IE1 |= 0x%02X;" : "IE |= 0x%02X;",
                                n == 0 ? kVecUsi0Rx : kVecUsi1Rx, n == 0 ? kVecUsi0Tx : kVecUsi1Tx,
                                Fmt("enable %s%d interrupt", function, n));
}

namespace {
// Opens `h` at the first used channel and emits each used one, a blank line between two; false
// when no channel is used.
template <class Channel, class Emit>
bool EmitUsedChannels(std::span<const Channel> channels, const FuncHeader& h, const char* comment, Emit emit) {
  bool first = true;
  for (size_t n = 0; n < channels.size(); ++n) {
    if (!channels[n].use) continue;
    if (first) OpenInitFunction(h, comment);
    else AddCodeLine(nullptr, h, nullptr);
    first = false;
    emit(static_cast<int>(n), channels[n]);
  }
  return !first;
}
}  // namespace

void CDev_Tavel05::EmitSPIInit() {
  const FuncHeader h("void SPI_init()");
  EmitUsedChannels<common::SpiChannel>(spi, h, "initialize SPI interface", [&](int n, const common::SpiChannel& c) {
    const std::string owner = Fmt("SPI%d", n);
    if (c.ssPin) RequirePinFunction(Fmt("SS%d", n), owner);
    for (const char* name : {"MiSo", "MoSi", "SCK"}) RequirePinFunction(Fmt("%s%d", name, n), owner);
    // Channels 0 and 1 are driven through USI registers with a divider, while SPI2 has control
    // registers of its own and takes the speed index. That is why the two branches need different
    // line writers.
    if (n < 2) {
      const int intr = c.interrupt & 3;
      common::EmitUsiSpiLines(h, n, intr, c.msbFirst, c.edge, c.master, c.ssPin, c.divider);
      EnableUsiRxTx(h, n, "SPI", (intr & 1) != 0, intr > 1);
    } else {
      common::EmitSpiControlLines(*this, h, {"SPICR", "SPISR", "exchange : MiSo2 <-> MoSi2", "enable SPI2 interrupt"},
                                  common::SpiControlValue(c.master, c.msbFirst, c.edge, c.speedIndex), c.ssPin,
                                  c.interrupt != 0, {"IE3", 0x02, kVecSpi2});
    }
  });
}

void CDev_Tavel05::EmitTimer0Init() {
  // Each timer's capture relies on a fixed external interrupt: 10 for Timer0, 11 and 12 for Timer1
  // and Timer2, 0 for Timer3 and 1 for Timer4. It counts as ready just when that input is both
  // used and has its interrupt enabled.
  common::EightBitTimer0 v = common::Timer0LinesOf(timers[0], ext.extInt[10].use && ext.extInt[10].interrupt);
  v.pwmOverflowInterrupt = true;
  common::EmitEightBitTimer0(*this, v);
}

// Timer1 and Timer2 count 16 bits; Timer2's input is Timer1's matches.
void CDev_Tavel05::EmitTimer16Init(int n) {
  const int capture = n == 1 ? 11 : 12;
  const common::SixteenBitTimerPart part = {.captureInt = capture,
                                            .irq = {"IE2", n == 1 ? 0x04 : 0x08, n == 1 ? kVecTimer1 : kVecTimer2},
                                            .inputPin = n == 1 ? "EC1" : nullptr,
                                            .countsMatches = n == 2};
  const bool captureReady = ext.extInt[capture].use && ext.extInt[capture].interrupt;
  common::EmitSixteenBitTimer(*this, common::TimerLinesOf(n, timers[n], pwmMode[n] != 0, captureReady), part);
}

// Timer3 counting 16 bits takes Timer4's data register for the high byte; its capture latches on
// external interrupt 0.
void CDev_Tavel05::EmitTimer3Init() {
  const common::TimerPairRegs regs{.lower = 3, .ecPin = "EC3", .lowerOutput = nullptr, .upperOutput = nullptr,
                                   .joinedTimer = 0xBF, .joinedCapture = 0xFF, .inputSelect = 0,
                                   .lowerIrq = {"IE2", 0x10, kVecTimer3}, .lowerCaptureInt = 0};
  const bool captureReady = ext.extInt[0].use && ext.extInt[0].interrupt;
  common::EmitLowerTimer(*this, common::JoinedTimerOf(timers[3]), regs, captureReady);
}

void CDev_Tavel05::EmitUARTInit() {
  const FuncHeader h("void UART_init()");
  const bool used = EmitUsedChannels<common::UartChannel>(
      uart, h, "initialize UART interface", [&](int n, const common::UartChannel& u) {
        common::EmitUsiUartChannelLines(*this, h, n, u);
        EnableUsiRxTx(h, n, "UART", u.rxInterrupt, u.txInterrupt);
      });
  // The access functions serve the channels together, so they are written once after the loop, and
  // left out when no UART is used.
  if (used) common::EmitUartAccessFunctions(uart);
}
