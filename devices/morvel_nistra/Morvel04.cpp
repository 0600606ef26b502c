/*
 * Holds the settings of a small two-port touch part and turns them into records, property groups
 * and generated C start-up code. The shared base handles the clock, watch-dog, I2C and touch
 * settings, while the interval timer clock, INT0 and the timer's TDR value are handled here. An
 * edit is stored first, then ComputeSettings clamps timer0 and fits its period to the clock, and
 * GenerateCode prints the result. Port selection and converter output go through virtual emitters,
 * so a derived part can replace them and keep the sequence.
 */
#include "devices/blocks/wdt/BitWdt.h"
#include "devices/blocks/ports/PortPinChange.h"
#include "devices/morvel_nistra/Morvel04.h"

#include <cstring>
#include <string>

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace {

// The touch-sensing register image as the part comes out of reset, four bytes a value, low byte
// first (TS_CON, TS_MODE, TS_CLK_CFG, TS_SUM_CNT; ...; TINT, TD).
const int kTouchDefaults[5] = {-15724544, -13500160, 70563840, 50536452, 8212};

// The entry's position is the stored value: bitClock8k picks entry 1, and bitPeriod indexes the
// list below, whose eight entries fit the three period bits of BCCR.
const char* const kBitClock[] = {"4KHz", "8KHz"};
const char* const kBitPeriod[] = {"0.5", "1.0", "2.0", "4.0", "8.0", "16.0", "32.0", "64.0"};

// A stored period of 0 or below is searched as this, the single-precision 0.1 us the part's
// tables were made with (then clamped up to the shortest period).
const double kPeriodFloorMs = static_cast<double>(0.0001f);

// Either pin pair serves the interface, so only a part with neither pair complete is warned.
void RequireEitherI2cPair(CDev_Parent& dev) {
  // Both pins must come from the same pair: SDA with (SCL) completes neither and gives the
  // warning. Having both pairs complete is accepted.
  const bool first = dev.FindPinBySelectedFunction("SDA") >= 1 && dev.FindPinBySelectedFunction("SCL") >= 1;
  const bool second = dev.FindPinBySelectedFunction("(SDA)") >= 1 && dev.FindPinBySelectedFunction("(SCL)") >= 1;
  if (!first && !second) AddWarning("I2C : Select one pair of SDA/SCL or (SDA)/(SCL)", false);
}

}  // namespace

CDev_Morvel04::CDev_Morvel04() {
  // While this constructor runs, virtual calls reach the versions of this class, even when a
  // derived part is being built.
  InitDefaults();
  InitVectorTable();
}

CDev_Morvel04::~CDev_Morvel04() = default;

// ---- Settings, records and clock ----------------------------------------------------------

void CDev_Morvel04::InitDefaults() {
  SetSharedDefaults(kTouchDefaults);
  bitClock8k = false;
  extInt0Use = false;
  timer0 = TimerRecord{};
}

// The divider acts on the internal RC only: the ring oscillator runs at 128 kHz whatever it says.
double CDev_Morvel04::GetSystemClock() {
  // The divider helper is reached with clock source 0 alone, which is why a literal 0 is passed.
  return clockSource != 0 ? 128000.0 : morvel::TouchPartClockHz(0, clockDivider);
}

bool CDev_Morvel04::PinHasFeature(int pin, int feature) {
  // No pin has open drain or debounce; P12..P14 have no pull-up either.
  if (feature == PIN_OPEN_DRAIN || feature == PIN_DEBOUNCE) return false;
  if (feature == PIN_PULLUP) {
    // An exact match on the pin's name at index 0, letter case included.
    const std::string first = GetPinFunctionName(NameIndex(0), pin);
    if (first == "P14" || first == "P13" || first == "P12") return false;
  }
  return true;
}

bool CDev_Morvel04::ReadRecords(const CDataReader* in) {
  if (auto rest = in->FindFirst("BIT")) ScanRecord(*rest, "%d %d %d %d", {bitUse, bitInterrupt, bitClock8k, bitPeriod});
  // Eight is the length of kBitPeriod, so the stored number can serve as an index into it.
  bitPeriod = ClampIndex(bitPeriod, 8, 5);
  // The lines are scanned into one flag, so with several of them the last one scanned stands,
  // unlike the records taken with FindFirst.
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) { ScanRecord(rest, "%d", {extInt0Use}); });
  common::ReadI2cRecord(i2c, in);
  TimerRecord& t = timer0;
  if (auto rest = in->FindFirst("TMR"))
    ScanRecord(*rest, "%d %d %d %d %lf %d %d %lf",
               {t.use, t.interrupt, t.spare, t.function, t.periodMs, t.tdrValue, t.pwmHighFirst, t.pwmDuty});
  // The spare field sits between interrupt and function in the format; dropping it would shift the
  // fields that follow. The cuts after the scan hold for hand-edited files too: a TDR of 0x12345
  // becomes 0x2345.
  t.function = ClampIndex(t.function, 3, 0);
  t.tdrValue &= 0xFFFF;
  t.pwmDuty = ClampReal(t.pwmDuty, 0.0, 100.0);
  morvel::ReadWdtRecord(in, Wdt());
  ReadSettingRecord(adcSetting, in, "ADC");
  return ReadSettingRecord(touchSetting, in, "Touch");
}

bool CDev_Morvel04::WriteRecords(CDataWriter* out) {
  // Field order here has to match the scan formats in ReadRecords, or saved projects would load
  // into the wrong fields.
  out->Printf("BIT %d %d %d %d\n", bitUse, bitInterrupt, bitClock8k, bitPeriod);
  out->Printf("EXTINT %d\n", extInt0Use);
  common::WriteI2cRecord(i2c, out);
  const TimerRecord& t = timer0;
  out->Printf("TMR %d %d %d %d %lf %d %d %lf\n", t.use, t.interrupt, t.spare, t.function, t.periodMs, t.tdrValue,
              t.pwmHighFirst, t.pwmDuty);
  morvel::WriteWdtRecord(out, Wdt());
  WriteSettingRecord(adcSetting, out, "ADC");
  return WriteSettingRecord(touchSetting, out, "Touch");
}

// ---- Property groups ----------------------------------------------------------------------

bool CDev_Morvel04::BuildPeripheralProperties(CPropertyGrid* grid) {
  if (!grid) return false;
  morvel::BuildTouchAdcGroup(*this, grid, adcSetting);
  // The titles and item names given here are the keys StoreEdit compares with, so a change of
  // wording has to be made in both places.
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  AddUseProperty(g, bitUse);
  AddEnableProperty("Interrupt", g, bitInterrupt);
  AddComboProperty(g, bitClock8k ? 1 : 0, kBitClock, "Clock source", "One of: 4KHz or 8KHz");
  AddComboProperty(g, ClampIndex(bitPeriod, 8, 0), kBitPeriod, "Period (ms)", "One of: 0.512ms ~ 65.536ms");
  // Without the pin the item is not shown, but a loaded extInt0Use stays set; EmitExINTInit
  // therefore checks the pin again.
  if (FindPinByName("INT0") >= 1)
    AddUseProperty(AddCollapsedSubGroup(AddCollapsedGroup(grid, "Ext. interrupt"), "INT0"), extInt0Use);
  common::BuildI2cGroup(*this, grid, i2c);
  morvel::AddTimerItems(*this, AddCollapsedSubGroup(AddCollapsedGroup(grid, "Timer/Capture/PWM"), "Timer0"), timer0,
                        &timer0.tdrValue);
  morvel::BuildWdtGroup(*this, grid, Wdt(), "BIT OVF / 8");
  return true;
}

// ---- Edits and refresh --------------------------------------------------------------------

void CDev_Morvel04::StoreEdit(const std::string& group, CGridProperty* prop) {
  const bool on = GetComboIndex(prop) == 1;
  StoreSharedEdit(group, prop);
  if (EqualsNoCase(group, "Basic interval timer")) {
    morvel::StoreBitEdit(bitUse, bitInterrupt, bitPeriod, prop);
    // The shared handler above takes no clock flag, so the clock choice is stored here.
    if (IsNamed(prop, "Clock source")) bitClock8k = on;
  }
  if (EqualsNoCase(group, "INT0") && IsNamed(prop, "Use or not")) extInt0Use = on;
  if (EqualsNoCase(group, "Timer0")) {
    int hex = 0;
    // The TDR item is kept away from the shared timer handler. Text that does not read as
    // hexadecimal leaves the old value, and a longer number keeps its low 16 bits.
    if (IsNamed(prop, "TDR (CDR)")) {
      if (ReadHexItem(prop, hex)) timer0.tdrValue = hex & 0xFFFF;
    } else {
      morvel::StoreTimerEdit(timer0, prop);
    }
  }
}

void CDev_Morvel04::ComputeSettings() {
  timer0.function = ClampIndex(timer0.function, 3, 0);
  timer0.tdrValue &= 0xFFFF;
  // ComputeShared has to come first, because its result is the clock the timer is fitted to.
  BestFitTimer(ComputeShared());
}

void CDev_Morvel04::ShowGroup(CPropertyGrid*, CGridProperty* g) {
  const std::string& name = g->GetName();
  // The divider acts on the internal RC only.
  if (EqualsNoCase(name, "System clock")) ShowItem(g, 1, clockSource == 0);
  // A true result ends the method, so the divider item has to be shown or hidden before this call.
  if (ShowSharedGroup(g, name)) return;
  if (StartsWithNoCase(name, "Timer")) {
    for (int s = 0; s < g->GetSubItemsCount(); ++s) {
      CGridProperty* sub = g->GetSubItem(s);
      // The channel digit is taken after the five letters of "Timer".
      if (sub->IsGroup() && ChannelDigit(sub->GetName(), 5, 1) == 0)
        morvel::ShowTimerItems(sub, timer0, &timer0.tdrValue);
    }
  }
}

// ---- Searches -----------------------------------------------------------------------------

void CDev_Morvel04::BestFitTimer(double fx) {
  // Written as a negated comparison so that a NaN, which compares false with everything, is
  // replaced as well as zero and negative periods.
  if (!(timer0.periodMs > 0)) timer0.periodMs = kPeriodFloorMs;
  morvel::FitTimer16(timer0, fx);
}

// ---- Vectors and generated code -------------------------------------------------------------

void CDev_Morvel04::InitVectorTable() {
  // The position is the vector number and also the bit in IE: INT_Ext0 is 0 with mask 0x01,
  // INT_Timer0 is 4 with 0x10. The five blanks keep INT_EEPROM at 11.
  vectors.clear();
  AddVector("INT_Ext0()", "External interrupt 0");
  AddVector("INT_I2C()", "I2C interrupt");
  AddVector("INT_BIT()", "BIT interrupt");
  AddVector("INT_WDT()", "Watch-dog timer interrupt");
  AddVector("INT_Timer0()", "Timer0 interrupt");
  AddVector("INT_TouchSync()", "Touch Raw data Sync. interrupt");
  for (int k = 6; k <= 10; ++k) AddVector("", "");
  AddVector("INT_EEPROM()", "EEPROM interrupt");
}

bool CDev_Morvel04::GenerateCode() {
  EmitPortInit();
  morvel::EmitTouchPartClockInit(clockSource, clockDivider, GetSystemClock(), {0x98, 1, false, false});
  EmitBITInit();
  EmitExINTInit();
  common::EmitI2cInit(*this, i2c, {"IE", 0x02, 1}, RequireEitherI2cPair);
  morvel::EmitTimer16InitNoPortBits(*this, 0, timer0, {"IE", 0x10, 4});
  common::EmitWdtInit(*this, wdtUse, wdtReset, wdtClockDivided, wdtCount, {"IE", 0x08, 3});
  EmitADCInit();
  return true;
}

void CDev_Morvel04::EmitPortInit() {
  const FuncHeader h = common::OpenPortInit(*this);
  for (int p = 0; p <= 1; ++p) {
    // A package without the port gets no lines for its registers.
    if (!HasPort(*this, p)) continue;
    const PortMasks m = PortMasksOf(*this, p);
    AddCodeLine("direction", h, Fmt("P%XIO = 0x%02X;", p, m.direction));
    AddCodeLine("pullup", h, Fmt("P%XPU = 0x%02X;", p, m.pullUp));
    AddCodeLine("port initial value", h, Fmt("P%X   = 0x%02X;", p, 0));
    AddCodeLine(nullptr, h, nullptr);
  }
  EmitPortSelectInit(h);
}

int CDev_Morvel04::AlternativeSelectMask(std::span<const char* const> names) const {
  int mask = 0;
  for (size_t k = 0; k < names.size(); ++k) {
    const int pin = FindPinByName(names[k]);
    const pinStruct* p = pin >= 1 ? GetPin(pin) : nullptr;
    // The bit is the position in the list, not the pin's number in its port. With the list P10,
    // P11, P15, an alternative on P15 sets bit 2, giving 0x04.
    if (p && std::strchr(p->functionNames, '/') && p->selectedFunction > 0) mask |= 1 << k;
  }
  return mask;
}

void CDev_Morvel04::EmitPortSelectPsr1(FuncHeader h) {
  // Both bracketed pins must be selected to exchange the lines; one of them alone leaves the
  // default.
  if (FindPinBySelectedFunction("(SCL)") >= 1 && FindPinBySelectedFunction("(SDA)") >= 1)
    AddCodeLine("Exchange SCL, SDA", h, "PSR1 = 0x10;");
  else
    AddCodeLine("Default", h, "PSR1 = 0x00;");
  AddCodeLine("Set P14, P13 Vih to 1.8V", h, "//PSR1 |= 0x08;");
  AddCodeLine("Set P12 Vih to 1.8V", h, "//PSR1 |= 0x04;");
  AddCodeLine("Set P11 Vih to 1.8V", h, "//PSR1 |= 0x02;");
  AddCodeLine("Set P10 Vih to 1.8V", h, "//PSR1 |= 0x01;");
}

void CDev_Morvel04::EmitPortSelectInit(FuncHeader h) {
  static const char* const kPsr0Pins[] = {"P00", "P01", "P02", "P03", "P04", "P05", "P06", "P07"};
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("Enable/Disable P0x ports", h, Fmt("PSR0 = 0x%02X;", AlternativeSelectMask(kPsr0Pins)));
  EmitPortSelectPsr1(h);
  AddCodeLine("Set DIMM1", h, "//DIMM1 = 0x??;");
  AddCodeLine("Set DIMM2", h, "//DIMM2 = 0x??;");
  AddCodeLine("Set DIMM3", h, "//DIMM3 = 0x??;");
}

void CDev_Morvel04::EmitBITInit() {
  if (!bitUse) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // The period index fills bits 0 to 2 and the 8 kHz choice sets bit 6, so index 5 at 8 kHz gives
  // 0x45.
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", (bitPeriod & 0x07) | (bitClock8k ? 0x40 : 0x00)));
  if (bitInterrupt) EmitIrqEnable(*this, h, {"IE", 0x04, 2}, "Enable BIT interrupt");
}

void CDev_Morvel04::EmitExINTInit() {
  // A use flag loaded for a package without INT0 produces no code.
  if (!extInt0Use || FindPinByName("INT0") < 1) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  AddCodeLine("Enable INT0", h, "EIENAB = 0x01;");
  EmitIrqEnable(*this, h, {"IE", 0x01, 0}, "Enable INT0 interrupt");
}

void CDev_Morvel04::EmitADCInit() {
  morvel::EmitTouchAdcInit(*this, adcSetting, morvel::SelectedChannelMask(*this, "CS", 9), {false, false});
}
