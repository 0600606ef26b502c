/*
 * Reads and writes the records of system functions whose settings live as plain fields in each
 * device, and builds, updates and stores their property groups. The functions keep no state:
 * settings come in by value or reference, and results go back through the references. A typical
 * path is a record read, a group build, an item store, a fit that turns the wanted value into
 * register choices, and ShowSystemField to display what was reached. Group titles, item names and
 * item order link these steps and have to change together.
 */
#include "devices/blocks/system/SystemFieldBlocks.h"

#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kClockSource[] = {"Internal RC", "External"};
const char* const kWdtAction[] = {"Interrupt", "Reset"};
const char* const kWdtClock[] = {"BIT OV", "WDTRC"};
const char* const kWtPeriod[] = {"Fwck/128", "Fwck/8192", "Fwck/16384", "Fwck/16384*(WTR+1)"};
// The positions carry meaning beyond the display: LcdFrameHz turns the same index into a
// frequency.
const char* const kWtClock[] = {"fSub", "fx/256", "fx/128", "fx/64"};
}  // namespace

// Gives false both for no file and for a missing record, and in either case the fields keep their
// values. The other record readers here work the same way.
bool ReadBitRecord(const CDataReader* in, bool& use, bool& interrupt, double& periodMs) {
  auto rest = in ? in->FindFirst("BIT") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %d %lf", {use, interrupt, periodMs});
  return rest.has_value();
}

void WriteBitRecord(CDataWriter* out, bool use, bool interrupt, double periodMs) {
  if (out) out->Printf("BIT %d %d %lf\n", use, interrupt, periodMs);
}

bool ReadBuzzerRecord(const CDataReader* in, bool& use, double& frequencyHz) {
  auto rest = in ? in->FindFirst("BUZ") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %lf", {use, frequencyHz});
  return rest.has_value();
}

void WriteBuzzerRecord(CDataWriter* out, bool use, double frequencyHz) {
  if (out) out->Printf("BUZ %d %lf\n", use, frequencyHz);
}

// The trigger, when the part has one, comes before the clock index. From "1 0 1 2 3" a part with a
// trigger takes trigger 2 and clock 3; without the pointer the 2 would be taken as the clock.
// Reading and writing must therefore agree on passing `trigger`.
bool ReadAdcRecord(const CDataReader* in, bool& use, bool& interrupt, bool& align, int& clockIndex, int* trigger) {
  auto rest = in ? in->FindFirst("ADC") : std::nullopt;
  if (rest && trigger)
    ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, align, *trigger, clockIndex});
  else if (rest)
    ScanRecord(*rest, "%d %d %d %d", {use, interrupt, align, clockIndex});
  return rest.has_value();
}

void WriteAdcRecord(CDataWriter* out, bool use, bool interrupt, bool align, int clockIndex, const int* trigger) {
  if (!out) return;
  if (trigger)
    out->Printf("ADC %d %d %d %d %d\n", use, interrupt, align, *trigger, clockIndex);
  else
    out->Printf("ADC %d %d %d %d\n", use, interrupt, align, clockIndex);
}

bool ReadWtRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodIndex, int& clockIndex, int& count) {
  auto rest = in ? in->FindFirst("WT") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, periodIndex, clockIndex, count});
  return rest.has_value();
}

void WriteWtRecord(CDataWriter* out, bool use, bool interrupt, int periodIndex, int clockIndex, int count) {
  if (out) out->Printf("WT %d %d %d %d %d\n", use, interrupt, periodIndex, clockIndex, count);
}

// Picks the item by its position in the group: period 2, buzzer frequency 1, watch timer count 4.
// These match the order in which the builders add the items. A group with another title is left
// untouched.
void ShowSystemField(CGridProperty* g, double bitPeriodMs, double buzFrequencyHz, int wtCount, bool sixteenBitWtCount) {
  if (!g) return;
  const std::string& name = g->GetName();
  if (EqualsNoCase(name, "Basic interval timer")) SetItemText(g, 2, Fmt("%.6lf", bitPeriodMs));
  else if (EqualsNoCase(name, "Buzzer")) SetItemText(g, 1, Fmt("%.6lf", buzFrequencyHz));
  else if (EqualsNoCase(name, "Watch timer"))
    SetItemText(g, 4, sixteenBitWtCount ? Fmt("0x%04X", wtCount) : Fmt("0x%02X", wtCount));
}

// The external frequency is kept in Hz but shown in MHz, so 12000000 appears as 12.000000; code
// that stores the edit has to scale it back.
CGridProperty* BuildRcOrExternalClockGroup(CDev_Parent& dev, CPropertyGrid* grid, bool external, int intIndex,
                                           std::span<const char* const> intOptions, const char* intHelp, double extHz) {
  CGridProperty* g = AddCollapsedGroup(grid, "System clock");
  dev.AddComboProperty(g, external ? 1 : 0, kClockSource, "Clock source", "One of: Internal RC or External");
  dev.AddComboProperty(g, intIndex, intOptions, "Int. Freq. (MHz)", intHelp);
  AddTextProperty(g, "Ext. Freq. (MHz)", Fmt("%.6lf", extHz / 1000000),
                  "Specifies the external clock frequency : 1.0 ~ 12MHz");
  return g;
}

// Although `r` is const, the scan writes through its members into the caller's own fields.
bool ReadLcdRecord(const CDataReader* in, const LcdRecord& r) {
  auto rest = in ? in->FindFirst("LCD") : std::nullopt;
  if (rest)
    ScanRecord(*rest, "%d %d %d %d %d %d %d",
               {r.display, r.ownSwitch, r.biasResistor, r.dutyBias, r.clockIndex, r.bias, r.contrast});
  return rest.has_value();
}

void WriteLcdRecord(CDataWriter* out, const LcdRecord& r) {
  if (out)
    out->Printf("LCD %d %d %d %d %d %d %d\n", r.display, r.ownSwitch, r.biasResistor, r.dutyBias, r.clockIndex, r.bias,
                r.contrast);
}

bool ReadWdtRecord(const CDataReader* in, bool& use, bool& reset, int& count) {
  auto rest = in ? in->FindFirst("WDT") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %d %d", {use, reset, count});
  return rest.has_value();
}

void WriteWdtRecord(CDataWriter* out, bool use, bool reset, int count) {
  if (out) out->Printf("WDT %d %d %d\n", use, reset, count);
}

// A count below 1 is raised to 1 in the caller's setting too, not just in the display. A negative
// `clockChoice` leaves the "Clock" item out.
CGridProperty* BuildWdtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool reset, int& count,
                             int clockChoice) {
  if (count < 1) count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch-dog timer");
  dev.AddUseProperty(g, use);
  dev.AddComboProperty(g, reset ? 1 : 0, kWdtAction, "Action", "One of: interrupt or Reset");
  AddTextProperty(g, "WDTR (8bit Hex)", Fmt("0x%02X", count), "Specifies Watch-dog timer's 8bit count value");
  if (clockChoice >= 0) dev.AddComboProperty(g, clockChoice, kWdtClock, "Clock", "Control WDT Clock selection");
  return g;
}

// Returns false only for an item that is not one of these three, so "Clock" is left to the caller.
// Text that cannot be read as hex still gives true but keeps the old count. Only the low byte
// counts and zero becomes 1: 0x1FF is stored as 0xFF, 0x100 as 1.
bool StoreWdtItem(const CGridProperty* prop, bool& use, bool& reset, int& count) {
  int hex = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Action")) reset = IsSecondChoice(prop);
  else if (!IsNamed(prop, "WDTR (8bit Hex)")) return false;
  else if (ReadHexItem(prop, hex)) count = (hex & 0xFF) ? (hex & 0xFF) : 1;
  return true;
}

// `typed` is handed on to select how the entered number is read. An item with another name is
// ignored without notice to the caller.
void StoreBitItem(const CGridProperty* prop, bool& use, bool& interrupt, double& periodMs, TypedNumber typed) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Period (ms)")) ReadTypedDouble(prop, periodMs, typed);
}

void StoreBuzzerItem(const CGridProperty* prop, bool& use, double& frequencyHz, TypedNumber typed) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)")) ReadTypedDouble(prop, frequencyHz, typed);
}

// With a null `trigger` an edit of "External trigger" is ignored, matching the record functions.
void StoreAdcItem(const CGridProperty* prop, bool& use, bool& interrupt, bool& align, int& clockIndex, int* trigger) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) interrupt = IsSecondChoice(prop);
  else if (trigger && IsNamed(prop, "External trigger")) *trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Data align (12bit)")) align = IsSecondChoice(prop);
  else if (IsNamed(prop, "Sampling Freq.")) clockIndex = CDev_Parent::GetComboIndex(prop);
}

// Like BuildWdtGroup, this raises a count below 1 in the caller's setting. `sixteenBitCount`
// changes the item's name and digits but not its position, so code that stores the edit has to
// look for the right one of the two names.
CGridProperty* BuildWtGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodIndex,
                            int clockIndex, int& count, bool sixteenBitCount) {
  if (count < 1) count = 1;
  CGridProperty* g = AddCollapsedGroup(grid, "Watch timer");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(periodIndex, 4, 0), kWtPeriod, "Period", "One of: Watch timer periods");
  dev.AddComboProperty(g, ClampIndex(clockIndex, 4, 0), kWtClock, "Clock source",
                       "One of: Fsub(Sub freq.) or Fx(Main freq.)");
  if (sixteenBitCount)
    AddTextProperty(g, "WTR (16bit Hex)", Fmt("0x%04X", count), "Specifies Watch timer's 16bit count value");
  else
    AddTextProperty(g, "WTR (7bit Hex)", Fmt("0x%02X", count), "Specifies Watch timer's 7bit count value");
  return g;
}

// The wanted period goes in and the reachable one comes back in the same variable, while `index`
// receives the matching choice.
void FitBitFields(double fx, double& periodMs, int& index) {
  BitFit r = FitBit(fx, periodMs);
  index = r.index;
  periodMs = r.periodMs;
}

void FitBitPrescaledFields(double fx, double& periodMs, int& prescalerIndex, int& multiplierIndex) {
  BitPrescaledFit r = FitBitPrescaled(fx, periodMs);
  prescalerIndex = r.prescalerIndex;
  multiplierIndex = r.multiplierIndex;
  periodMs = r.periodMs;
}

// Uses the same search as BuzzerBlock::BestFit with onePassFit, for devices that keep the values
// in their own fields.
void FitBuzzerFields(double fx, double& frequencyHz, int& prescaler, int& count) {
  BuzzerFit r = FitBuzzer(fx, frequencyHz);
  prescaler = r.prescaler;
  count = r.count;
  frequencyHz = r.frequency;
}

// Follows the clock chain: watch timer clock, LCD divider, then duty divisor. Clock index 0 is the
// 32768 Hz sub clock and does not depend on fx; with LCD index 0 and a duty divisor of 4 it gives
// 32768 / 256 / 4 = 32 Hz. `dutyDivisors` must not be empty, because one entry is always read.
double LcdFrameHz(double fx, int wtClockIndex, int lcdClockIndex, std::span<const int> dutyDivisors, int dutyIndex) {
  static const int kDivide[] = {256, 128, 64, 32};
  const double in = wtClockIndex == 0 ? 32768.0 : wtClockIndex == 1 ? fx / 256 : wtClockIndex == 2 ? fx / 128 : fx / 64;
  return in / kDivide[ClampIndex(lcdClockIndex, 4, 0)] /
         dutyDivisors[static_cast<size_t>(ClampIndex(dutyIndex, static_cast<int>(dutyDivisors.size()), 0))];
}

}  // namespace common
