/*
 * Generates C init functions for the oscillator, A/D converter, buzzer, brown-out detector and key
 * interrupts, and holds the settings behind the last three. A member block takes its settings from
 * a record with Read, shows them in a property group, takes edits back with Store and turns them
 * into register lines when emitting. The buzzer needs BestFit between a changed frequency and Show
 * or Emit, because that search sets the prescaler and count. Edits are matched by item name and
 * updates by item position, so a change to a group has to be carried through to Store and Show.
 */
#include "devices/blocks/system/SystemBlocks.h"

#include <cmath>
#include <string>

#include "devices/blocks/adc/AdcBlocks.h"
#include "devices/kit/Searches.h"
#include "devices/blocks/clock/XinClockSteps.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kOn = "Use or not";
}  // namespace

// The generated code loads BITCR first and then spins until bit 7 of BITCR reads 1; the order
// matters, because the loop waits on what the first line started.
void EmitStabilizingWait(std::string_view comment) {
  const char* h = "void clock_init()";
  AddCodeLine("Set waiting time", FuncHeader(h), "BITCR = 0x09;");
  AddCodeLine(comment, FuncHeader(h), "while((BITCR & 0x80) == 0);");
  AddCodeLine(nullptr, FuncHeader(h), nullptr);
}

// Only the two OSCCR steps are chosen here, and EmitXinOscillatorSteps writes them with the rest
// of the switch. The second one ORs in 0x04 so that the 0x0A written earlier stays in place.
void EmitExternalOscSwitch(CDev_Parent& dev, FuncHeader h) {
  static constexpr XinOscillatorLines kLines{"Enable int. 1MHz and Ext. OSC", "OSCCR = 0x0A;", "Disable Int. OSC",
                                            "OSCCR |= 0x04;"};
  EmitXinOscillatorSteps(dev, h, kLines);
}

void EmitAdc(CDev_Parent& dev, bool dataAlignRight, int clockIndex, bool interrupt) {
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // A pin set to AVref adds 0x20 to the plain 0x80, so the pin choice has to be settled before
  // this runs.
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", dev.FindPinBySelectedFunction("AVref") >= 1 ? 0xA0 : 0x80));
  // Alignment sits in bit 2 and the clock in bits 1..0: right aligned with clock index 3 gives
  // 0x07. The mask keeps a larger index out of the alignment bit.
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", (dataAlignRight ? 0x04 : 0x00) | (clockIndex & 0x03)));
  if (interrupt) {
    AddCodeLine("enable ADC interrupt", h, "IE3 |= 0x01;");
    dev.EmitInterruptRoutine(18);
  }

  // Gets the same alignment as ADCCRH above, so that the reading code agrees with the converter
  // setup.
  EmitAdccrlStartRead(dataAlignRight);
}

void EmitBuzzer(int prescaler, int count, double frequency) {
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", frequency), h, nullptr);
  // The codes go up in steps of two because bit 0 of BUZCR is the on/off bit that BUZ_OnOff
  // changes. The init leaves it clear, so the buzzer waits for BUZ_OnOff(1). A prescaler other
  // than 32, 64 or 128 is written as 256.
  int code = prescaler == 32 ? 0x00 : prescaler == 64 ? 0x02 : prescaler == 128 ? 0x04 : 0x06;
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", code));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", count & 0xFF));

  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

// Writes the same registers as EmitBuzzer but does nothing for an unused buzzer. The argument
// order differs: here the frequency comes before the prescaler and count, and mixing them up would
// compile through implicit conversions.
void EmitBUZInit(bool use, double frequency, int prescaler, int count) {
  if (!use) return;
  const char* h = "void BUZ_init()";
  OpenInitFunction(FuncHeader(h), "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", frequency), FuncHeader(h), nullptr);
  int code = prescaler == 32 ? 0 : prescaler == 64 ? 1 : prescaler == 128 ? 2 : 3;
  AddCodeLine("clock source", FuncHeader(h), Fmt("BUZCR = 0x%02X;", code * 2));
  AddCodeLine("count value", FuncHeader(h), Fmt("BUZDR = 0x%02X;", count & 0xFF));
  const char* onOff = "void BUZ_OnOff(unsigned char On)";
  DeclareFunction(onOff, "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", FuncHeader(onOff), nullptr);
  AddCodeLine("ON / OFF", FuncHeader(onOff), "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

// ---- Brown-out detector ---------------------------------------------------------------------

namespace {
const char* const kLvMode[] = {"Keep LVREN bit", "Enable LVREN bit", ""};
// The list position is what the record stores and what Emit computes the register code from, so
// entries cannot be moved or inserted without changing both.
const char* const kLvReset[] = {"Not use", "1.60V", "2.00V", "2.10V", "2.20V", "2.32V", "2.44V", "2.59V",
                                "2.75V",   "2.93V", "3.14V", "3.38V", "3.67V", "4.00V", "4.40V", ""};
// This list has no 1.60V entry, so the same index names different voltages in the two lists: index
// 1 is 2.00V here and 1.60V for the reset level.
const char* const kLvIndicator[] = {"Not use", "2.00V", "2.10V", "2.20V", "2.32V", "2.44V", "2.59V", "2.75V",
                                    "2.93V",   "3.14V", "3.38V", "3.67V", "4.00V", "4.40V", ""};
}  // namespace

// False means only that there is no file. A file without a "Bod" record leaves the fields as they
// were and still gives true.
bool BrownOutBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("Bod")) {
    ScanRecord(*rest, "%d %d %d", {bodLvrenMode, bodResetLevel, bodIndicatorLevel});
    // The limits 15 and 14 are the numbers of named levels in the two lists; the last arguments
    // match the defaults of the fields.
    bodResetLevel = ClampIndex(bodResetLevel, 15, 1);
    bodIndicatorLevel = ClampIndex(bodIndicatorLevel, 14, 0);
  }
  return true;
}

bool BrownOutBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("Bod %d %d %d\n", bodLvrenMode, bodResetLevel, bodIndicatorLevel);
  return true;
}

void BrownOutBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "BOD control");
  if (!g) return;
  dev.AddComboProperty(g, bodLvrenMode, kLvMode, "L.V. mode", "LVREN bit value when power down mode is released");
  dev.AddComboProperty(g, bodResetLevel, kLvReset, "L.V. reset", "Select Low voltage reset level");
  dev.AddComboProperty(g, bodIndicatorLevel, kLvIndicator, "L.V. indicator", "Select Low voltage detection level");
}

void BrownOutBlock::Store(const CGridProperty* prop) {
  if (IsNamed(prop, "L.V. mode")) bodLvrenMode = IsSecondChoice(prop);
  else if (IsNamed(prop, "L.V. reset")) bodResetLevel = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "L.V. indicator")) bodIndicatorLevel = CDev_Parent::GetComboIndex(prop);
}

void BrownOutBlock::Emit() const {
  // Settings equal to the defaults (LVREN bit kept, reset at 1.60V, no indicator) produce no
  // BOD_init() at all.
  if (!bodLvrenMode && bodResetLevel == 1 && bodIndicatorLevel == 0) return;
  const FuncHeader h("void BOD_init()");
  OpenInitFunction(h, "initialize BOD (Brown out detector)");
  int lvrcr = bodLvrenMode ? 0x80 : 0;
  // Level 0, "Not use", sets bit 0; the others put their index less one into bits 4..1. For 2.44V,
  // index 6, this is 2 * 5 = 0x0A, or 0x8A together with the LVREN mode.
  lvrcr |= bodResetLevel == 0 ? 0x01 : ((2 * (bodResetLevel - 1)) & 0x1E);
  AddCodeLine("Set LVR level", h, Fmt("LVRCR = 0x%02X;", lvrcr));
  // Bit 4 marks a chosen indicator level and the low bits hold the index less one: 2.10V, index 2,
  // gives 0x11, while "Not use" gives 0.
  int lvicr = bodIndicatorLevel <= 0 ? 0 : (0x10 | ((bodIndicatorLevel - 1) & 0x0F));
  AddCodeLine("Set LVI level", h, Fmt("LVICR = 0x%02X;", lvicr));
}

// ---- Buzzer -------------------------------------------------------------------------------

bool BuzzerBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %lf", {buzUse, buzFrequencyHz});
  return true;
}

bool BuzzerBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("BUZ %d %lf\n", buzUse, buzFrequencyHz);
  return true;
}

void BuzzerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  if (!g) return;
  dev.AddUseProperty(g, buzUse);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", buzFrequencyHz), "Specifies the buzzer clock frequency");
}

void BuzzerBlock::Store(const CGridProperty* prop) {
  if (IsNamed(prop, kOn)) buzUse = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)")) ReadItemDouble(prop, buzFrequencyHz);
}

namespace {
// Limits the frequency to what the divider can reach, takes the first prescaler whose range covers
// it and tries its 256 counts. The result replaces the requested frequency in the block. With fx =
// 8 MHz and 1000 Hz, prescaler 32 covers 488.28 to 125000 Hz, and n = 125 gives exactly 1000 Hz
// with a stored count of 124.
void FitBuzzerOnce(BuzzerBlock& b, double fx) {
  static const int kPrescaler[4] = {32, 64, 128, 256};
  double f = b.buzFrequencyHz;
  // These limits are the ends of the whole range: prescaler 256 with n = 256 divides by 131072,
  // prescaler 32 with n = 1 divides by 64.
  if (f < fx / 131072) f = fx / 131072;
  if (f > fx / 64) f = fx / 64;
  b.buzFrequencyHz = f;
  for (int P : kPrescaler) {
    if (!(fx / (512 * P) <= f && f <= fx / (2 * P))) continue;
    // The search starts from the error of n = 256, the slowest setting of this prescaler. Together
    // with the <= below, this makes sure that at least one n is accepted and that count and
    // prescaler get set.
    double best = f - fx / (512 * P);
    double chosen = f;
    for (int n = 1; n <= 256; ++n) {
      double candidate = fx / (2 * P * n);
      double err = std::fabs(f - candidate);
      if (err <= best) {
        best = err;
        // The register holds n - 1, so that divisors 1..256 fit in the eight bits written to
        // BUZDR.
        b.buzCount = n - 1;
        b.buzPrescaler = P;
        chosen = candidate;
      }
    }
    b.buzFrequencyHz = chosen;
    return;
  }
}
}  // namespace

// With fx = 8 MHz and 488 Hz the first pass misses the range of prescaler 32 and finds prescaler
// 64, count 127, at 488.28125 Hz. That is exactly the lower edge for prescaler 32, so the second
// pass ends at prescaler 32, count 255.
void BuzzerBlock::BestFit(double fx) {
  FitBuzzerOnce(*this, fx);
  // A result on the lower edge of a faster prescaler's range is reached by that prescaler too,
  // and the next refresh would take it there: settle on it now, so that refreshing again never
  // changes BUZCR/BUZDR. The second pass keeps the frequency exactly.
  FitBuzzerOnce(*this, fx);
}

// A part with the sub clock has one more field, before the frequency. Reading and writing need the
// same `part`, or the frequency would land in the wrong field.
bool BuzzerBlock::Read(const CDataReader* in, const BuzzerPart& part) {
  if (!part.subClockSource) return Read(in);
  if (!in) return false;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %d %lf", {buzUse, buzUseSxin, buzFrequencyHz});
  return true;
}

bool BuzzerBlock::Write(CDataWriter* out, const BuzzerPart& part) const {
  if (!part.subClockSource) return Write(out);
  if (!out) return false;
  out->Printf("BUZ %d %d %lf\n", buzUse, buzUseSxin, buzFrequencyHz);
  return true;
}

// "Use SXin" pushes the frequency from position 1 to position 2, which Show allows for by the same
// flag.
void BuzzerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const BuzzerPart& part) const {
  if (!part.subClockSource) return Build(dev, grid);
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  if (!g) return;
  dev.AddUseProperty(g, buzUse);
  dev.AddYesNoProperty("Use SXin", g, buzUseSxin);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", buzFrequencyHz), "Specifies the buzzer clock frequency");
}

void BuzzerBlock::Store(const CGridProperty* prop, const BuzzerPart& part) {
  // The choice is made on leadingNumber, so a "Use SXin" edit is taken only when that flag is set
  // along with subClockSource, as in kBuzzerWithSubClock.
  if (!part.leadingNumber) return Store(prop);
  if (IsNamed(prop, kOn)) buzUse = IsSecondChoice(prop);
  else if (part.subClockSource && IsNamed(prop, "Use SXin")) buzUseSxin = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)")) ReadItemLeadingDouble(prop, buzFrequencyHz);
}

// Chooses among three searches: the sub clock when the part has it and the user picked it, the
// two-pass search, or the shared FitBuzzer. Each one replaces the requested frequency with the one
// reached.
void BuzzerBlock::BestFit(double fx, const BuzzerPart& part) {
  if (part.subClockSource && buzUseSxin) {
    // On the 32768 Hz sub clock: 32768 / (2(k+1)), k 0..255; the prescaler stays as it was.
    const double f = ClampReal(buzFrequencyHz, 64.0, 16384.0);
    NearestFit fit;
    // The starting error belongs to k = 255, the starting value of `best`, so the pair is valid
    // even if no offer is taken. A request of 1000 Hz ends at k = 15, which gives 1024 Hz; k = 16
    // would be farther off at about 963.8 Hz.
    fit.bestError = f - 64;
    int best = 255;
    for (int k = 0; k <= 255; ++k)
      if (fit.Offer(std::fabs(f - 32768.0 / (2.0 * (k + 1))))) best = k;
    buzCount = best;
    buzFrequencyHz = 32768.0 / (2.0 * (best + 1));
    return;
  }
  if (!part.onePassFit) return BestFit(fx);
  const BuzzerFit r = FitBuzzer(fx, buzFrequencyHz);
  buzCount = r.count;
  buzPrescaler = r.prescaler;
  buzFrequencyHz = r.frequency;
}

void BuzzerBlock::Show(CGridProperty* group, const BuzzerPart& part) const {
  SetItemText(group, part.subClockSource ? 2 : 1, Fmt("%.6lf", buzFrequencyHz));
}

void BuzzerBlock::Emit(const BuzzerPart& part) const {
  if (!part.subClockSource) return Emit();
  if (!buzUse) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf, Source = %s", buzFrequencyHz, buzUseSxin ? "SXin" : "fx"), h, nullptr);
  // Code 4 selects the sub clock and gives BUZCR = 0x08; the prescaler is then ignored. Doubling
  // the code leaves bit 0 free for BUZ_OnOff.
  const int c = buzUseSxin ? 4 : buzPrescaler == 32 ? 0 : buzPrescaler == 64 ? 1 : buzPrescaler == 128 ? 2 : 3;
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", 2 * c));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", buzCount & 0xFF));
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

void BuzzerBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", buzFrequencyHz)); }

// BestFit has to run first, since the initial prescaler of 0 would be written as the code for 256.
void BuzzerBlock::Emit() const {
  if (!buzUse) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", buzFrequencyHz), h, nullptr);
  int c = buzPrescaler == 32 ? 0 : buzPrescaler == 64 ? 1 : buzPrescaler == 128 ? 2 : 3;
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", 2 * c));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", buzCount & 0xFF));
  DeclareFunction("void BUZ_OnOff(unsigned char On)", "Buzzer ON(On=1) / OFF(On=0)");
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

// ---- External and key interrupts ------------------------------------------------------------

namespace {
const char* const kDetection[] = {"edge RISING", "edge FALLING", "edge BOTH", ""};
}  // namespace

bool ExtIntBlock::Read(const CDataReader* in) {
  if (!in) return false;
  in->ForEach("EXTINT", [&](std::string_view rest, std::string_view) {
    // The fields are scanned into locals and copied only as far as they were present, so a short
    // record leaves the remaining settings of the entry alone. A record without a valid channel
    // number is skipped.
    int n = -1, use = 0, irq = 0, det = 0;
    int got = ScanRecord(rest, "%d %d %d %d", {n, use, irq, det});
    if (got < 1 || n < 0 || n >= entryCount) return;
    Entry& e = extInt[n];
    if (got >= 2) e.use = use != 0;
    if (got >= 3) e.interrupt = irq != 0;
    // A detection outside the three options would spill into the neighbour's register bits.
    if (got >= 4) e.detection = ClampIndex(det, 3, 0);
  });
  return true;
}

bool ExtIntBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  for (int n = 0; n < entryCount; ++n)
    out->Printf("EXTINT%d %d %d %d\n", n, extInt[n].use, extInt[n].interrupt, extInt[n].detection);
  return true;
}

namespace {
// A channel gets a sub-group only if the device has a pin of that name. A sub-group's place
// therefore need not equal its channel number, which is why Store takes the number from the name.
void BuildChannels(CDev_Parent& dev, CPropertyGrid* grid, const char* groupName, const char* prefix, int count,
                   const ExtIntBlock::Entry* entries) {
  CGridProperty* g = AddCollapsedGroup(grid, groupName);
  if (!g) return;
  for (int n = 0; n < count; ++n) {
    std::string name = Fmt("%s%d", prefix, n);
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* sub = g->AddSubItem(CGridProperty::MakeGroup(name));
    dev.AddUseProperty(sub, entries[n].use);
    dev.AddEnableProperty("Interrupt", sub, entries[n].interrupt);
    dev.AddComboProperty(sub, entries[n].detection, kDetection, "Detection", "One of: level or edge");
    sub->Expand(false);
  }
  g->Expand(false);
}
}  // namespace

void ExtIntBlock::BuildExt(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildChannels(dev, grid, "Ext. interrupt", "EINT", entryCount, extInt);
}

// Shows the same entries as BuildExt, so KEY3 and EINT3 share one setting and an edit of either
// changes both.
void ExtIntBlock::BuildKey(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildChannels(dev, grid, "KEY interrupt", "KEY", 8, extInt);
}

// Finds the entry through the name of the sub-group around the item: "EINT12" gives 12. The digit
// test turns away the outer "KEY interrupt" group, which also begins with "KEY". The cast is
// needed because std::isdigit is undefined for negative char values.
void ExtIntBlock::Store(const CGridProperty* prop) {
  const CGridProperty* parent = prop->GetParent();
  if (!parent) return;
  const std::string& p = parent->GetName();
  int n = -1, limit = 0;
  if (StartsWithNoCase(p, "EINT") && p.size() > 4 && std::isdigit(static_cast<unsigned char>(p[4]))) {
    ScanRecord(std::string_view(p).substr(4), "%d", {n});
    limit = entryCount;
  } else if (StartsWithNoCase(p, "KEY") && p.size() > 3 && std::isdigit(static_cast<unsigned char>(p[3]))) {
    ScanRecord(std::string_view(p).substr(3), "%d", {n});
    limit = 8;
  } else {
    return;
  }
  if (n < 0 || n >= limit) return;
  Entry& e = extInt[n];
  if (IsNamed(prop, kOn)) e.use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Interrupt")) e.interrupt = IsSecondChoice(prop);
  else if (IsNamed(prop, "Detection")) e.detection = CDev_Parent::GetComboIndex(prop);
}

// Both ends are included, and entries from entryCount on are not looked at.
bool ExtIntBlock::AnyUsed(int first, int last) const {
  for (int n = first; n <= last && n < entryCount; ++n)
    if (extInt[n].use) return true;
  return false;
}

// Writes one init function for the eight keys together: their edge choices are packed into two
// registers, and one key with its interrupt enabled is enough to add the shared enable line and
// routine.
void ExtIntBlock::EmitKey(CDev_Parent& dev, int vector) const {
  if (!AnyUsed(0, 7)) return;
  const FuncHeader h("void KeyINT_init()");
  OpenInitFunction(h, "initialize KEY interrupt");
  bool enable = false;
  unsigned v = 0;
  for (int n = 0; n < 8; ++n) {
    const Entry& e = extInt[n];
    if (!e.use) continue;
    // The group finds key pins by "KEYn", so the check and its warning use that name too.
    std::string name = Fmt("KEY%d", n);
    // A missing pin only raises a warning; the key is still included in the register values.
    if (dev.FindPinBySelectedFunction(name) == -1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    if (e.interrupt) enable = true;
    // Each key owns two bits: 0 unused, 1 rising, 2 falling, 3 both. KEY0 falling and KEY5 on both
    // edges give 0x0C02, thus KPOL1 = 0x0C and KPOL0 = 0x02. Adding works only while detection
    // stays within 0..2, otherwise it would carry into the next key.
    v += static_cast<unsigned>(e.detection + 1) << (2 * n);
  }
  AddCodeLine("edge : KEY INT.7~4", h, Fmt("KPOL1 = 0x%02X;", (v >> 8) & 0xFF));
  AddCodeLine("edge : KEY INT.3~0", h, Fmt("KPOL0 = 0x%02X;", v & 0xFF));
  if (enable) {
    AddCodeLine("Enable KEY interrupt", h, "IE |= 0x20;");
    dev.EmitInterruptRoutine(vector);
  }
}

}  // namespace common
