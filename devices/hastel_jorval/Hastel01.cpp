/*
 * Carries one device from saved records through the property grid to generated C initialization
 * code. Comparator, LVI and watch-dog settings are kept as register images, and the build, store
 * and emit methods address the same bits in them by shift and mask, so a change of layout has to
 * be made in all three places. An edit is stored raw by group and item name; ComputeSettings then
 * brings the values into range and replaces typed periods and rates by reachable ones, which
 * ShowGroup writes back into the grid. GenerateCode reads the settings as ComputeSettings left
 * them.
 */
#include "devices/hastel_jorval/Hastel01.h"

#include <cmath>

#include "devices/blocks/clock/ClockRecords.h"
#include "devices/kit/FuncLines.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/serial/SerialBlocks.h"
#include "devices/kit/UnlockKeys.h"
#include "devices/blocks/vectors/VectorNames.h"
#include "devices/hastel_jorval/JorvalTimers.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace {

const char* const kClockSource[] = {"Internal RC", "Xin"};
const char* const kIrcFreq[] = {"16KHz", "32KHz", "64KHz", "128KHz", "2MHz", "4MHz", "8MHz", "16MHz"};
// Runs parallel to kIrcFreq and kIrcFreqShown under ircFreqIndex. Entries 0..3 are the low RC and
// 4..7 the high one, a split EmitClockInit relies on.
const double kIrcFreqHz[] = {16000.0, 32000.0, 64000.0, 128000.0, 2000000.0, 4000000.0, 8000000.0, 16000000.0};
// The frequencies as clock_init() names them: kHz for the low RC, MHz for the high one.
const double kIrcFreqShown[] = {16.0, 32.0, 64.0, 128.0, 2.0, 4.0, 8.0, 16.0};
// The index also selects the entry of kAdcTriggerBits in GenerateCode, so both lists need the same
// order and length.
const char* const kAdcTrigger[] = {"Not use",          "Ext. INT10",       "Ext. INT11",      "Ext. INT12",
                                   "Timer0 interrupt", "Timer1 interrupt", "Timer2 interrupt"};
const char* const kSampling[] = {"fx/4", "fx/8", "fx/16", "fx/32"};
const char* const kReference[] = {"VDD", "LDO"};
const char* const kPowerRef[] = {"LDO 2.5V", "AVDD"};
const char* const kCompRef[] = {"External", "Int. 1.6V", "Int. 2.2V"};
const char* const kCompInput[] = {"CMN1", "CMN0"};
const char* const kCompOutput[] = {"CMP > CMN, H", "CMP < CMN, H"};
const char* const kDebounceClock[] = {"fx", "LFO(256KHz)"};
const char* const kIntTrigger[] = {"N.C.", "Rising edge", "Falling edge", "Both edge"};
const char* const kPwmStop[] = {"N.C.", "Comp. out H", "CMP > CMN", "CMP < CMN"};
const char* const kLviAction[] = {"Interrupt"};
// The index is the value of the low three bits of LVIR; 0 means no detection and no interrupt.
const char* const kLviVolt[] = {"Not use", "2.4V", "2.9V", "3.9V", "4.2V"};
const char* const kResetDebounce[] = {"10us", "20us", "40us", "80us"};
const char* const kPortDebounce[] = {"1.2us", "2.5us", "5us", "10us"};
// The index is kept in values[2] of the watch-dog settings, and EmitWDTInit tests it as a number:
// 1 for the interrupt, 2 for the reset.
const char* const kWdtAction[] = {"Free run", "Interrupt", "Reset"};
// The index is the two-bit clock field of WDTMR, and the cases in BestFitWdt follow the same
// order.
const char* const kWdtClock[] = {"HFO(16MHz)", "LFO(256KHz)", "BIT overflow"};

// The timers: Timer2 has Timer1's inputs (clock, EC2, the 32 MHz HFO) and its searches; Timer1
// has no B polarity item, so its PWM notes the B output's start; a new project's polarity starts
// "Low first" at the first grid build; the TDR items first show four digits; Timer0 sets its
// enable bit last; the captures need EINT10..12; the interrupts are IE1 bits 4..6, vectors 9..11.
constexpr jorval::ThreeTimerVariant kTimers{.timer2CountsEc2 = true,
                                            .timer2CountsHfo = true,
                                            .timer2Prescalers = {},
                                            .hfoOrder = common::CandidateOrder::ProductFirst,
                                            .timer1OutputB = false,
                                            .polarityLowAtFirstBuild = true,
                                            .tdrFormat = {"0x%04X", "0x%04X", "0x%04X"},
                                            .timer0EnableLast = true,
                                            .captureExtInt = {10, 11, 12},
                                            .enable = {"IE1 |= 0x10;", "IE1 |= 0x20;", "IE1 |= 0x40;"},
                                            .vector = {9, 10, 11}};
// The index is the code put into bits 3..5 of WDTMR. The steps jump from 8 to 128, so the divider
// has to be looked up and cannot be computed by shifting.
const int kWdtPrescalers[] = {2, 4, 8, 128, 256, 512, 1024, 2048};
// The BIT enable is IE2 bit 2 on vector 14 only; a typed period reads as far as it is a number.
constexpr common::BitForm kBitForm{.irq = {"IE2", 0x04, 14}, .typed = common::TypedNumber::Leading};

// The lowest external clock the grid accepts, 0.4 MHz as the single-precision constant.
const double kExtFreqFloorMHz = static_cast<double>(0.4f);

// The LVIR bits the chip leaves reserved; the grid never sets them.
constexpr int kLviReservedBits = 0x58;

// The mask is already in place here, while SetField and Field take it unshifted.
void SetBit(int32_t& value, int mask, bool on) { value = on ? (value | mask) : (value & ~mask); }
// Only the addressed bits change: putting 1 into shift 6, mask 3 of 0xFF gives 0x7F. A field too
// large is cut and does not spill into its neighbours, so 5 in a two-bit field becomes 1.
void SetField(int32_t& value, int shift, int mask, int field) {
  value = (value & ~(mask << shift)) | ((field & mask) << shift);
}
int Field(int32_t value, int shift, int mask) { return (value >> shift) & mask; }

CGridProperty* AddCounterItem(CGridProperty* group, const char* name, int value, int lo, int hi, const char* help) {
  CGridProperty* item = AddSpinProperty(group, name, value, lo, hi, help);
  if (item) item->AllowEdit(false);
  return item;
}

using common::Line;
using common::Comment;
using common::Empty;

}  // namespace

CDev_Hastel01::CDev_Hastel01() {
  InitDefaults();
  InitVectorTable();
}

CDev_Hastel01::~CDev_Hastel01() = default;

// ---- Settings, records and clock ---------------------------------------------------------------

void CDev_Hastel01::InitDefaults() {
  // A new project runs on the internal RC at index 7, 16 MHz. The external frequency is set as
  // well, so that it holds a usable value when the user switches to Xin.
  clockSource = 0;
  ircFreqIndex = 7;
  extFreqHz = 8000000.0;
  adc = common::AdcmConverter{.sampling = 1};
  adcReference = 0;
  bit = common::fadpcm_part::BitBlock{};
  for (auto& e : extInt) e = jorval::extIntStruct{};
  i2c = common::SdaHoldI2cSettings{};
  for (int n = 0; n < 3; ++n) {
    timer[n] = jorval::tmrStruct{};
    // Timer0 differs from the other two: its record flag and its high polarity start off, theirs
    // start on.
    timer[n].recordFlag = n > 0;
    timer[n].polarityHigh = n > 0;
  }
  uart = jorval::uartStruct{};
  compSetting = settingStruct{};
  lviSetting = settingStruct{};
  crcSetting = settingStruct{};
  wdtSetting = settingStruct{};
}

void CDev_Hastel01::MakeSettingsSafe() {
  // Records and edits store numbers unchecked, so ComputeSettings calls this before anything uses
  // them as a table index. For the RC frequency and the ADC sampling the last argument repeats the
  // default of InitDefaults.
  if (clockSource < 0 || clockSource > 1) clockSource = 0;
  ircFreqIndex = ClampIndex(ircFreqIndex, 8, 7);
  // The floor is the same constant that StoreEdit uses. It lies a hair above 0.4, at about
  // 400000.006 Hz, so both places must share it for the lowest typed value to survive unchanged.
  extFreqHz = ClampReal(extFreqHz, kExtFreqFloorMHz * 1000000, 12000000.0);
  adc.trigger = ClampIndex(adc.trigger, 7, 0);
  adc.sampling = ClampIndex(adc.sampling, 4, 1);
  adcReference = ClampIndex(adcReference, 2, 0);
  for (auto& e : extInt) e.detection = ClampIndex(e.detection, 3, 0);
  common::MakeI2cSafe(i2c);
  jorval::MakeThreeTimersSafe(timer, kTimers);
  jorval::MakeUartSafe(uart);

  // The four values are the images of CMPCR, CMPTR, CMPDBT and LDOCR. The debounce count has only
  // four bits, 0..15.
  int32_t* comp = compSetting.values;
  comp[0] &= 0xFF;
  comp[1] &= 0xFF;
  comp[2] &= 0x0F;
  comp[3] &= 0xFF;
  int32_t* lvi = lviSetting.values;
  // 0xFF without 0x58 leaves 0xA7: the LVR bit, the debounce bit and the three voltage bits.
  lvi[0] &= 0xFF & ~kLviReservedBits;
  // Voltages 5..7 are no choice of the grid ("Not use") and must not enable the interrupt.
  if (Field(lvi[0], 0, 7) > 4) SetField(lvi[0], 0, 7, 0);
  lvi[1] &= 0xFF;
  crcSetting.values[0] &= 0xFF;
  int32_t* wdt = wdtSetting.values;
  wdt[0] &= 0xFF;
  // Clock source 3 is no choice of the grid, which would show it as the HFO.
  if (Field(wdt[0], 6, 3) == 3) SetField(wdt[0], 6, 3, 0);
  wdt[1] &= 0xFF;
  wdt[2] = ClampIndex(wdt[2], 3, 0);
}

bool CDev_Hastel01::ReadRecords(const CDataReader* in) {
  // A project without an ADC record keeps the values it has. The six numbers must stay in the
  // order WriteRecords prints them.
  if (auto rest = in->FindFirst("ADC"))
    ScanRecord(*rest, "%d %d %d %d %d %d",
               {adc.use, adc.interrupt, adc.align, adc.trigger, adc.sampling, adcReference});
  bit.Read(in);
  jorval::ReadExtIntRecords(extInt, in);
  common::ReadSdaHoldI2cRecord(i2c, in);
  jorval::ReadThreeTimers(timer, in, true);
  common::ReadUartRecord(uart, in);
  ReadSettingRecord(compSetting, in, "Comp");
  ReadSettingRecord(lviSetting, in, "LVI");
  ReadSettingRecord(crcSetting, in, "CRC");
  // The watch-dog record alone decides the result; whether the earlier records were found is not
  // reported.
  return ReadSettingRecord(wdtSetting, in, "WDT");
}

bool CDev_Hastel01::WriteRecords(CDataWriter* out) {
  // The records go out in the order ReadRecords takes them, and the result is that of the last
  // write.
  out->Printf("ADC %d %d %d %d %d %d\n", adc.use, adc.interrupt, adc.align, adc.trigger, adc.sampling,
              adcReference);
  bit.Write(out);
  jorval::WriteExtIntRecords(extInt, out);
  common::WriteSdaHoldI2cRecord(i2c, out);
  jorval::WriteThreeTimers(timer, out, true);
  common::WriteUartRecord(uart, out);
  WriteSettingRecord(compSetting, out, "Comp");
  WriteSettingRecord(lviSetting, out, "LVI");
  WriteSettingRecord(crcSetting, out, "CRC");
  return WriteSettingRecord(wdtSetting, out, "WDT");
}

bool CDev_Hastel01::ReadClock(const CDataReader* in) {
  return common::ReadClockRecord3(in, clockSource, ircFreqIndex, extFreqHz);
}

bool CDev_Hastel01::WriteClock(CDataWriter* out) {
  return common::WriteClockRecord3(out, clockSource, ircFreqIndex, extFreqHz);
}

double CDev_Hastel01::GetSystemClock() {
  // The result is in Hz. The index is checked here too because a caller may ask before
  // ComputeSettings has clamped it; the fallback is 8 MHz, not the 16 MHz of a new project.
  if (clockSource == 0) return (ircFreqIndex >= 0 && ircFreqIndex <= 7) ? kIrcFreqHz[ircFreqIndex] : 8000000.0;
  if (clockSource == 1) return extFreqHz;
  return 8000000.0;
}

// ---- Property groups ------------------------------------------------------------------------

bool CDev_Hastel01::BuildClockProperties(CPropertyGrid* grid) {
  // A missing grid counts as a failure here, unlike in BuildPeripheralProperties.
  if (!grid) return false;
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  // The order of the items matters: ShowGroup hides and shows the RC frequency as item 1 and the
  // external frequency as item 2.
  AddComboProperty(g, clockSource, kClockSource, "Clock source", "One of: Internal RC, Xin");
  AddComboProperty(g, ircFreqIndex, kIrcFreq, "Int. RC Freq.", "One of: Low ~ High Freq. RC");
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extFreqHz / 1000000),
                  "Specifies the external clock frequency : 0.4 ~ 12MHz");
  return true;
}

bool CDev_Hastel01::BuildPeripheralProperties(CPropertyGrid* grid) {
  // Without a grid there is nothing to build, and nothing failed.
  if (!grid) return true;
  // The ADC block returns its group so that the reference, which this class stores itself, can be
  // appended to it.
  CGridProperty* g = adc.Build(*this, grid, kAdcTrigger, kSampling, "One of: fx/divider");
  AddComboProperty(g, adcReference, kReference, "Reference", "One of: VDD or LDO");

  bit.Build(*this, grid);

  static const int kExtIntOrder[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  jorval::BuildExtIntGroup(*this, grid, extInt, kExtIntOrder, "One of: rising, falling, both edge");

  common::AddSdaHoldI2cItems(*this, AddCollapsedGroup(grid, "I2C interface"), i2c);

  jorval::BuildThreeTimerGroup(*this, grid, timer, kTimers);

  common::AddUartItems(*this, AddCollapsedGroup(grid, "UART interface"), uart, true);

  BuildComparatorGroup(grid);
  BuildLviGroup(grid);

  jorval::BuildCrcGroup(*this, grid, crcSetting, false);

  g = AddCollapsedGroup(grid, "Watch-dog timer");
  // flags[0] is the use switch, values[2] the action, bits 6..7 of values[0] the clock source and
  // reals[0] the period in ms. ShowGroup rewrites the period as item 3, so an item inserted before
  // it needs a change there.
  AddUseProperty(g, wdtSetting.flags[0]);
  AddComboProperty(g, wdtSetting.values[2], kWdtAction, "Action", "One of: Free run, Interrupt, Reset");
  AddComboProperty(g, Field(wdtSetting.values[0], 6, 3), kWdtClock, "Clock source", "One of: HFO, LFO, BIT overflow");
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", wdtSetting.reals[0]), "Specifies the WDT period");
  return true;
}

void CDev_Hastel01::BuildComparatorGroup(CPropertyGrid* grid) {
  const int32_t* v = compSetting.values;
  CGridProperty* g = AddCollapsedGroup(grid, "Comparator");
  AddUseProperty(g, compSetting.flags[0]);
  AddEnableProperty("Interrupt", g, compSetting.flags[1]);
  // Each shift here has its mask in StoreComparatorEdit: shift 6 with mask 1 is the 0x40 set
  // there.
  AddComboProperty(g, Field(v[0], 6, 1), kPowerRef, "Power ref.", "One of: LDO or AVDD");
  AddComboProperty(g, Field(v[0], 4, 3), kCompRef, "Comp. ref.", "One of: External or Interlal voltage");
  AddEnableProperty("Internal ref.", g, Field(v[0], 3, 1) != 0);
  // The index is the register bit itself, and a clear bit means CMN1, which is why the list names
  // CMN1 first.
  AddComboProperty(g, Field(v[0], 2, 1), kCompInput, "Comp. input", "One of: CMN0 or CMN1");
  AddComboProperty(g, Field(v[0], 1, 1), kCompOutput, "Comp. output", "Select one of list");
  AddYesNoProperty("Output High", g, Field(v[0], 0, 1) != 0);
  AddEnableProperty("Hysteresis", g, Field(v[1], 7, 1) != 0);
  AddEnableProperty("Output debounce", g, Field(v[1], 6, 1) != 0);
  AddComboProperty(g, Field(v[1], 4, 1), kDebounceClock, "Debounce clock", "One of: fx or LFO");
  AddComboProperty(g, Field(v[1], 2, 3), kIntTrigger, "INT. Trigger", "One of: Rising, Falling Both edge");
  AddComboProperty(g, Field(v[1], 0, 3), kPwmStop, "PWM1 stop @", "One of: Rising, Falling Both edge");
  AddCounterItem(g, "Debounce count", Field(v[2], 0, 15), 0, 15, "Specifies the debounce count");
  AddEnableProperty("LDO bypass", g, Field(v[3], 1, 1) != 0);
  AddEnableProperty("LDO control", g, Field(v[3], 0, 1) != 0);
}

void CDev_Hastel01::BuildLviGroup(CPropertyGrid* grid) {
  const int32_t* v = lviSetting.values;
  CGridProperty* g = AddCollapsedGroup(grid, "LVI/LVR");
  // The LVR bit works in reverse: clear is on, so an image of 0 shows LVR as on.
  AddOnOffProperty("LVR", g, Field(v[0], 7, 1) == 0);
  // There is a single choice, so nothing is read from the settings, and StoreLviEdit has no branch
  // for this item.
  AddComboProperty(g, 0, kLviAction, "LVI action", "interrupt only");
  AddEnableProperty("LVI debounce", g, Field(v[0], 5, 1) != 0);
  // The field can hold 5..7 if the grid is built before MakeSettingsSafe has run; these show as
  // "Not use" and do not index past the five names.
  int volt = Field(v[0], 0, 7);
  AddComboProperty(g, volt > 4 ? 0 : volt, kLviVolt, "LVI Volt", "One of: Not use or voltage");
  AddComboProperty(g, Field(v[1], 2, 3), kResetDebounce, "Reset debounce", "Select /Reset debounce");
  AddComboProperty(g, Field(v[1], 0, 3), kPortDebounce, "Port debounce", "Select Port debounce");
}

// ---- Edits and refresh ------------------------------------------------------------------------

void CDev_Hastel01::StoreEdit(const std::string& group, CGridProperty* prop) {
  const std::string& text = prop->GetValue();
  const int index = GetComboIndex(prop);
  const bool on = IsSecondChoice(prop);
  auto is = [&](const char* n) { return IsNamed(prop, n); };
  double real = 0;
  // Used as the last condition of a branch, so text that does not start with a number leaves the
  // setting as it was.
  auto readReal = [&]() { return ParseLeadingDouble(text, real); };

  if (EqualsNoCase(group, "System clock")) {
    if (is("Clock source")) {
      clockSource = index;
    } else if (is("Int. RC Freq.")) {
      ircFreqIndex = index;
    } else if (is("Ext. Freq. (MHz)") && readReal()) {
      // The user types MHz within 0.4..12, while the setting is kept in Hz.
      extFreqHz = TypedMHzAsSaved(real, kExtFreqFloorMHz, 12.0);
    }
  }
  // Port items are recognized by a group name beginning with '#', not by a fixed name.
  if (!group.empty() && group[0] == '#') StoreIoPortProperty(prop);
  // The ADC block gets the first try at the item; only what it does not take is compared with the
  // item appended in BuildPeripheralProperties.
  if (EqualsNoCase(group, "A/D convertor") && !adc.StoreEdit(prop) && is("Reference")) adcReference = index;
  if (EqualsNoCase(group, "Basic interval timer")) bit.Store(prop, kBitForm);
  // This call and the timer one below run for edits of any group. They are given the group name
  // and have to sort out by themselves what is theirs.
  jorval::StoreExtIntEdit(extInt, group, prop);
  if (StartsWithNoCase(group, "I2C")) common::StoreSdaHoldI2cItem(i2c, prop);
  jorval::StoreThreeTimerEdit(*this, timer, group, prop, kTimers);
  if (StartsWithNoCase(group, "UART")) common::StoreUartChannelEdit(uart, prop);
  if (EqualsNoCase(group, "Comparator")) StoreComparatorEdit(prop);
  if (EqualsNoCase(group, "LVI/LVR")) StoreLviEdit(prop);
  if (EqualsNoCase(group, "CRC")) jorval::StoreCrcEdit(crcSetting, prop);
  // The typed period is only a wish. BestFitWdt replaces it by the nearest setting it finds at the
  // next ComputeSettings.
  if (EqualsNoCase(group, "Watch-dog timer")) {
    if (is("Use or not")) wdtSetting.flags[0] = on;
    else if (is("Action")) wdtSetting.values[2] = index;
    else if (is("Clock source")) SetField(wdtSetting.values[0], 6, 3, index);
    else if (is("Period (ms)") && readReal()) wdtSetting.reals[0] = real;
  }
}

void CDev_Hastel01::StoreComparatorEdit(const CGridProperty* prop) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const int index = GetComboIndex(prop);
  // Two-way items take the low bit of the index; items with three or four choices use the whole
  // index below.
  const bool bit = (index & 1) != 0;
  int32_t* v = compSetting.values;
  int whole = 0;
  // A debounce count above the range is limited, so 20 is stored as 15. Text that is no number
  // fails its condition, matches none of the names after it and changes nothing.
  if (is("Use or not")) compSetting.flags[0] = bit;
  else if (is("Interrupt")) compSetting.flags[1] = bit;
  else if (is("Power ref.")) SetBit(v[0], 0x40, bit);
  else if (is("Comp. ref.")) SetField(v[0], 4, 3, index);
  else if (is("Internal ref.")) SetBit(v[0], 0x08, bit);
  else if (is("Comp. input")) SetBit(v[0], 0x04, bit);
  else if (is("Comp. output")) SetBit(v[0], 0x02, bit);
  else if (is("Output High")) SetBit(v[0], 0x01, bit);
  else if (is("Hysteresis")) SetBit(v[1], 0x80, bit);
  else if (is("Output debounce")) SetBit(v[1], 0x40, bit);
  else if (is("Debounce clock")) SetBit(v[1], 0x10, bit);
  else if (is("INT. Trigger")) SetField(v[1], 2, 3, index);
  else if (is("PWM1 stop @")) SetField(v[1], 0, 3, index);
  else if (is("Debounce count") && ParseLeadingInt(prop->GetValue(), whole)) v[2] = ClampInt(whole, 0, 15);
  else if (is("LDO bypass")) SetBit(v[3], 0x02, bit);
  else if (is("LDO control")) SetBit(v[3], 0x01, bit);
}

void CDev_Hastel01::StoreLviEdit(const CGridProperty* prop) {
  auto is = [&](const char* s) { return IsNamed(prop, s); };
  const int index = GetComboIndex(prop);
  int32_t* v = lviSetting.values;
  // Index 0 is "off" and sets the bit, the mirror image of the test in BuildLviGroup.
  if (is("LVR")) SetBit(v[0], 0x80, index == 0);
  else if (is("LVI debounce")) SetBit(v[0], 0x20, (index & 1) != 0);
  else if (is("LVI Volt")) SetField(v[0], 0, 7, index);
  else if (is("Reset debounce")) SetField(v[1], 2, 3, index);
  else if (is("Port debounce")) SetField(v[1], 0, 3, index);
}

void CDev_Hastel01::ComputeSettings() {
  // The order counts. Clamping comes first because GetSystemClock reads the clock index, and the
  // basic interval timer is fitted before the watch-dog, which may count its overflows.
  MakeSettingsSafe();
  const double fx = GetSystemClock();
  bit.BestFit(fx);
  // Every duty maps back to the counts it came from, as one the search wrote back does.
  i2c.i2cDutyTyped = false;
  common::BestFitScl(i2c, fx);
  jorval::FitThreeTimers(timer, fx, kTimers);
  common::FitUartBaud(uart, fx);
  BestFitWdt();
}

void CDev_Hastel01::ShowGroup(CPropertyGrid* grid, CGridProperty* g) {
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "System clock")) {
    // Items are addressed by their position in the group as built. One of the two frequencies is
    // visible at a time, and the external one is rewritten because ComputeSettings may have
    // limited it.
    ShowItem(g, 1, clockSource != 1);
    ShowItem(g, 2, clockSource == 1);
    SetItemText(g, 2, Fmt("%.6lf", extFreqHz / 1000000));
  } else if (EqualsNoCase(name, "I/O ports")) {
    RefreshIoPortProperties(grid);
  } else if (StartsWithNoCase(name, "Basic")) {
    bit.Show(g);
  } else if (EqualsNoCase(name, "I2C interface")) {
    common::ShowI2cGroup(g, i2c, false);
    // Item 7 matters only to a bus master.
    ShowItem(g, 7, i2c.i2cMaster);
  } else if (StartsWithNoCase(name, "Timer")) {
    jorval::ShowThreeTimerGroup(g, timer, kTimers);
  } else if (StartsWithNoCase(name, "UART")) {
    // Shows the rate the search reached, which can differ from the one typed.
    SetItemText(g, 4, Fmt("%.6lf", uart.baudRate));
  } else if (EqualsNoCase(name, "Watch-dog timer")) {
    SetItemText(g, 3, Fmt("%.6lf", wdtSetting.reals[0]));
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Hastel01::BestFitWdt() {
  // Turns the wanted period into a prescaler code and a count, then overwrites the wish with the
  // period really reached. With the 256 kHz clock, a fit of divider 256 and 100 counts is 100 ms:
  // v[1] becomes 99 and index 4 puts 0x20 into bits 3..5.
  int32_t* v = wdtSetting.values;
  double f;
  switch (Field(v[0], 6, 3)) {
    case 0: f = 16000000.0; break;
    case 1: f = 256000.0; break;
    // A BIT period of 8 ms gives 1000 / 8 = 125 ticks per second. The period must be nonzero and
    // already fitted.
    case 2: f = 1000 / bit.bitPeriodMs; break;  // one tick per BIT overflow
    default: f = 1000000.0; break;
  }
  common::ClockFit r = common::FitClock(f, wdtSetting.reals[0], kWdtPrescalers, false, 3, 256);
  // The register holds one less than the number of counts, so the full 256 fits into the byte as
  // 0xFF.
  v[1] = r.counts - 1;
  SetField(v[0], 3, 7, r.index);
  wdtSetting.reals[0] = r.periodMs;
}

// ---- Vectors and code generation ----------------------------------------------------------

void CDev_Hastel01::InitVectorTable() {
  // The position is the vector number that the emitters pass on. Bit n of IE is vector n, of IE1 5
  // + n and of IE2 12 + n: the watch-dog's 0x02 in IE2 is vector 13. A new entry in the middle
  // would break these pairs.
  common::SetVectorsByName(*this, {"COMP|Comparator interrupt", "Ext10", "Ext11", "Ext12",
                                   "Ext0_1_2|External interrupt 0,1,2", "I2C", "UART_Rx", "UART_Tx", "CRC",
                                   "Timer0|Timer0 match interrupt", "Timer1|Timer1 match interrupt",
                                   "Timer2|Timer2 match interrupt", "ADC", "WDT", "BIT", "LVI"});
}

bool CDev_Hastel01::GenerateCode() {
  // Ports and clock are set up before the peripherals that depend on them.
  EmitPortInit();
  EmitClockInit();
  // ADCM1 bit 3 is always set; triggers 1..6 are codes 0, 1, 2, 4, 5, 6 with bit 7.
  static const int kAdcTriggerBits[] = {0x08, 0x88, 0x98, 0xA8, 0xC8, 0xD8, 0xE8};
  adc.Emit(*this, kAdcTriggerBits, adcReference != 0 ? 0x20 : 0x00, {"IE2", 0x01, 12});
  bit.Emit(*this, kBitForm);
  EmitExINTInit();
  // The hold bit is inverted: I2CMR1 gets 0 when the SDA hold time is wanted and 1 when it is not.
  common::EmitI2cInit(*this, i2c, {"IE1", 0x01, 5}, &common::RequireI2cSdaSclPair,
                      {"I2C ", "I2CSAR0", Fmt("I2CMR1 = 0x%02X;", i2c.sdaHold ? 0 : 1), "if 0, enable SDA hold time"});
  jorval::EmitThreeTimers(*this, timer, extInt, kTimers);
  if (uart.use) {
    const jorval::UsartRegisters registers{"UCTRL", "UBAUD", "|=", "FPCR", "activate UART", true};
    jorval::EmitUsartUartInit(*this, -1, registers, uart, {"IE1 |= 0x02;", 6, "IE1 |= 0x04;", 7});
  }
  EmitCOMPInit();
  EmitLVIInit();
  jorval::EmitCrcInit(*this, crcSetting, "IE1 |= 0x08;", 8);
  EmitWDTInit();
  return true;
}

bool CDev_Hastel01::PinSelects(const char* pinName, std::initializer_list<const char*> functions) const {
  // Some functions can sit on more than one pin, such as T1o on P03 or P11, and each place has its
  // own select bits. The function name alone is therefore not enough, and the pin is asked for its
  // choice. An unknown pin name counts as not selected.
  int pin = FindPinByName(pinName);
  if (pin < 1) return false;
  std::string selected = GetSelectedFunctionName(pin);
  for (const char* f : functions)
    if (EqualsNoCase(selected, f)) return true;
  return false;
}

bool CDev_Hastel01::AnySelected(std::initializer_list<const char*> functions) const {
  // Asks across the whole chip, for functions where it does not matter which pin carries them.
  for (const char* f : functions)
    if (FindPinBySelectedFunction(f) >= 1) return true;
  return false;
}

void CDev_Hastel01::EmitPortInit() {
  common::OpenPortInit(*this, {0, 1, 2});
  EmitPortFunctionSelect();
}

void CDev_Hastel01::EmitPortFunctionSelect() {
  // The lines join the port_init function that EmitPortInit has just opened, so this must not run
  // on its own.
  const FuncHeader h("void port_init()");
  Comment(h, "Set port functions");

  // Name and value arrays are paired by position. Each pin has a two-bit field: with AN0 and EC1
  // selected the register becomes 0x03 | 0x40 = 0x43.
  static const char* const p0lNames[] = {"AN3", "AN2", "AN1", "AN0", "EINT11", "EC1", "EINT0", "XCK", "SS"};
  static const int p0lValues[] = {0xC0, 0x30, 0x0C, 0x03, 0x40, 0x40, 0x10, 0x04, 0x01};
  int p0l = PinFunctionMask(p0lNames, p0lValues);
  if (PinSelects("P03", {"T1o", "PWM1o"})) p0l |= 0x80;
  Line(h, Fmt("P0FSRL = 0x%02X;", p0l), "P03~00");

  static const char* const p0hNames[] = {"AN7", "AN6", "AN5", "AN4", "CMo", "CMP", "CMN0", "CMN1", "EINT2"};
  static const int p0hValues[] = {0xC0, 0x30, 0x0C, 0x03, 0x80, 0x20, 0x08, 0x02, 0x01};
  int p0h = PinFunctionMask(p0hNames, p0hValues);
  if (PinSelects("P04", {"PWM1oB"})) p0h |= 0x02;
  Line(h, Fmt("P0FSRH = 0x%02X;", p0h), "P07~04");

  static const char* const p1lNames[] = {"EINT12", "EC2"};
  static const int p1lValues[] = {0x10, 0x10};
  int p1l = PinFunctionMask(p1lNames, p1lValues);
  // T2o and PWM2o can come out on P12 or P10, each with its own bit.
  if (PinSelects("P12", {"T2o", "PWM2o"})) p1l |= 0x20;
  if (PinSelects("P11", {"T1o", "PWM1o"})) p1l |= 0x08;
  if (PinSelects("P10", {"T2o", "PWM2o"})) p1l |= 0x02;
  Line(h, Fmt("P1FSRL = 0x%02X;", p1l), "P13~10");

  static const char* const p1hNames[] = {"TxD", "RxD"};
  static const int p1hValues[] = {0x04, 0x01};
  int p1h = PinFunctionMask(p1hNames, p1hValues);
  // EINT10 and EC0 are also available on P23, where they take 0x40 of P2FSR instead.
  if (PinSelects("P14", {"EINT10", "EC0"})) p1h |= 0x03;
  // I2C is routed only when both lines of a pair are chosen; a lone SCL or SDA sets nothing. The
  // names in parentheses are the second pair of pins, with a bit of its own.
  if (AnySelected({"SCL"}) && AnySelected({"SDA"})) p1h |= 0x10;
  if (AnySelected({"(SCL)"}) && AnySelected({"(SDA)"})) p1h |= 0x20;
  Line(h, Fmt("P1FSRH = 0x%02X;", p1h), "P17~14");

  static const char* const p2Names[] = {"T0o", "PWM0o", "AN9", "EINT1", "AN8"};
  static const int p2Values[] = {0x80, 0x80, 0xC0, 0x10, 0x30};
  int p2 = PinFunctionMask(p2Names, p2Values);
  if (PinSelects("P23", {"EINT10", "EC0"})) p2 |= 0x40;
  if (PinSelects("P23", {"PWM1oB"})) p2 |= 0x80;
  Line(h, Fmt("P2FSR = 0x%02X;", p2), "P23~20");
}

void CDev_Hastel01::EmitClockInit() {
  const FuncHeader h("void clock_init()");
  OpenInitFunction(h, "initialize operation clock");
  // The writes to the clock registers below have to stay between this key and the closing one at
  // the end.
  Line(h, Fmt("SYSCON_AR = 0x%02X;", common::kSysconAccessKey & 0xFF), "Enable permission to access SCCR");
  Empty(h);
  if (clockSource == 1) {
    Comment(h, Fmt("external clock (%lfMHz)", extFreqHz / 1000000));
    // The high RC stays on until the change is done: the new source is started, the wait loop
    // passes, SCCR switches over, and only then is bit 0x04 cleared. Clearing it earlier would
    // stop the clock the chip is still running on.
    Line(h, "OSCCR = 0x06;", "Enable High IRC and Xin");
    Line(h, "BITCR = 0x0c;", "Set waiting time : 8ms@16MHz");
    Line(h, "while((BITCR & 0x80) == 0);", "IRC stabilizing time");
    Line(h, "SCCR = 0x41;", "Change to Xin");
    Line(h, "OSCCR &= ~0x04;", "Disable High freq. OSC");
  } else if (clockSource == 0 && ircFreqIndex >= 0 && ircFreqIndex <= 3) {
    Comment(h, Fmt("internal RC clock (%.1lfKHz)", kIrcFreqShown[ircFreqIndex]));
    // The frequency code counts down as the index goes up: index 0 (16 kHz) gives 0xC5 and index 3
    // (128 kHz) gives 0x05. The high RC bit 0x04 is kept on for the switch, as in the Xin branch.
    Line(h, Fmt("OSCCR = 0x%02X;", ((3 - ircFreqIndex) << 6) | 0x05), "Set Low freq. OSC");
    Line(h, "BITCR = 0x0c;", "Set waiting time : 8ms@16MHz");
    Line(h, "while((BITCR & 0x80) == 0);", "IRC stabilizing time");
    Line(h, "SCCR = 0x42;", "Change to Low freq. IRC");
    Line(h, "OSCCR &= ~0x04;", "Disable High freq. OSC");
  } else if (clockSource == 0 && ircFreqIndex >= 4 && ircFreqIndex <= 7) {
    Comment(h, Fmt("internal RC clock (%.1lfMHz)", kIrcFreqShown[ircFreqIndex]));
    // Index 7 (16 MHz) gives 0x04 and index 4 (2 MHz) gives 0x34. The high RC remains the source,
    // so neither a wait nor a write to SCCR follows.
    Line(h, Fmt("OSCCR = 0x%02X;", ((7 - ircFreqIndex) << 4) | 0x04), "Set High freq. OSC");
  }
  Line(h, Fmt("SYSCON_AR = 0x%02X;", common::kSysconRelock & 0xFF), "Disable permission");
}

void CDev_Hastel01::EmitExINTInit() {
  // With no input in use the whole function is left out.
  bool any = false;
  for (const auto& e : extInt) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int low = 0, high = 0;
  bool commonEnable = false;
  bool enable[3] = {};
  for (int n = 0; n < 13; ++n) {
    const jorval::extIntStruct& e = extInt[n];
    if (!e.use) continue;
    RequirePinFunction(Fmt("EINT%d", n), "Ext. interrupt");
    // Codes run from 1 to 3, so an unused input keeps 0 in its two-bit field. Detection 2 on input
    // 1 is 3 << 2 = 0x0C in the low value; detection 1 on input 11 is 2 << 2 = 0x08 in the high
    // one.
    const int code = ClampIndex(e.detection, 3, 0) + 1;
    // Inputs 0..2 share one enable bit and vector 4, so one of them wanting an interrupt is
    // enough. Inputs 10..12 each have their own.
    if (n <= 2) {
      low |= code << (2 * n);
      commonEnable = commonEnable || e.interrupt;
    } else if (n >= 10) {
      high |= code << (2 * (n - 10));
      enable[n - 10] = e.interrupt;
    }
  }
  // The register numbers run crosswise to the inputs: EIPOL0 takes 10..12 and EIPOL1 takes 0..2.
  Line(h, Fmt("EIPOL%d = 0x%02X;", 0, high), "polarity 10 ~ 12");
  Line(h, Fmt("EIPOL%d = 0x%02X;", 1, low), "polarity 0 ~ 2");
  for (int k = 0; k < 3; ++k) {
    if (!enable[k]) continue;
    // Input 10 is k = 0, with enable bit 0x02 and vector 1; input 12 has 0x08 and vector 3.
    Line(h, Fmt("IE |= 0x%02X;", 0x02 << k), Fmt("enable Ext. INT. %d", 10 + k));
    EmitInterruptRoutine(1 + k);
  }
  if (commonEnable) {
    // Flags are cleared before the enable, so that an edge latched earlier does not raise an
    // interrupt at once.
    Line(h, "EIFLAG = 0x00;", "clear Ext. INT 0,1,2 flags");
    Line(h, "IE |= 0x10;", "enable Ext. INT. 0, 1, 2");
    // The shared routine clears the flag of each of the three inputs.
    if (EmitInterruptRoutine(4)) {
      const std::string header = GetInterruptRoutineHeader(4);
      for (int k = 2; k >= 0; --k)
        AddSectionFunctionLine(Fmt("\tif (EIFLAG & 0x%02X) EIFLAG &= ~0x%02X;\t// clear Ext. INT%d", 1 << k, 1 << k, k),
                               SECTION_INTERRUPTS, FuncHeader(header));
    }
  }
}

void CDev_Hastel01::EmitCOMPInit() {
  if (!compSetting.flags[0]) return;
  const FuncHeader h("void COMP_init()");
  OpenInitFunction(h, "initialize Comparator");
  const int32_t* v = compSetting.values;
  // Bit 0x80 is no item of the grid; it is added here because the comparator is in use.
  int control = (v[0] & 0xFF) | 0x80;
  // "Int. 2.2V" is code 3 in the register.
  if (Field(control, 4, 3) == 2) control |= 0x30;
  Line(h, Fmt("CMPCR = 0x%02X;", control), "set control");
  Line(h, Fmt("CMPTR = 0x%02X;", v[1] & 0xFF), "set option");
  Line(h, Fmt("CMPDBT = 0x%02X;", v[2] & 0x0F), "set debounce");
  Line(h, Fmt("LDOCR = 0x%02X;", v[3] & 0xFF), "set LDO");
  if (compSetting.flags[1]) {
    Line(h, "IE |= 0x01;", "Enable COMP interrupt");
    EmitInterruptRoutine(0);
  }
}

void CDev_Hastel01::EmitLVIInit() {
  // There is no use switch to test: LVR is on when its bit is clear, so the register is written
  // even if no LVI voltage is chosen.
  const FuncHeader h("void LVI_init()");
  OpenInitFunction(h, "initialize LVI, LVR");
  const int32_t* v = lviSetting.values;
  Line(h, Fmt("LVIR = 0x%02X;", v[0] & 0xFF & ~kLviReservedBits), "set LVI & LVR");
  Line(h, Fmt("DBTSR = 0x%02X;", v[1] & 0xFF), "set debounce");
  // A voltage code of 0 means "Not use", and then no interrupt is enabled.
  if (Field(v[0], 0, 7) != 0) {
    Line(h, "IE2 |= 0x08;", "Enable LVI interrupt");
    EmitInterruptRoutine(15);
  }
}

void CDev_Hastel01::EmitWDTInit() {
  if (!wdtSetting.flags[0]) return;
  const FuncHeader h("void WDT_init()");
  OpenInitFunction(h, "initialize Watch-dog timer");
  const int32_t* v = wdtSetting.values;
  Comment(h, Fmt("period = %lfmS", wdtSetting.reals[0]));
  Line(h, Fmt("WDTR = 0x%02X;", v[1] & 0xFF), "period");
  // Bit 0x04 is the one WDT_clear sets, so the counter is cleared along with the setup. The LFO
  // clock (0x40), prescaler index 4 (0x20) and the reset action (0x02) together give 0x66.
  int mode = (v[0] & 0xFF) | 0x04;
  if (v[2] == 2) mode |= 0x02;
  Line(h, Fmt("WDTMR = 0x%02X;", mode), "setting");
  // Starting comes last, when period and mode are already in place.
  Line(h, "WDTMR |= 0x01;", "enable");
  // "Free run" gets neither the reset bit nor an interrupt.
  if (v[2] == 1) {
    Line(h, "IE2 |= 0x02;", "Enable WDT interrupt");
    EmitInterruptRoutine(13);
  }
  // Emitted only along with WDT_init, for the user's program to call before the period runs out.
  const FuncHeader clear("void WDT_clear()");
  DeclareFunction(clear.text(), "Clear Watch-dog timer");
  Line(clear, "WDTMR |= 0x04;", "Clear Watch-dog timer");
}
