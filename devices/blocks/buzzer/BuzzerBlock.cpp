/*
 * Finds the prescaler and count that come nearest to a wanted buzzer frequency, and generates
 * BUZ_init and BUZ_OnOff from them. BestFit writes the achieved frequency back over the wanted
 * one, so it belongs before Show and Emit, which use the stored results as they are. The overloads
 * taking a BuzzerPart hand over to the plain ones unless the part has a sub clock source, which
 * adds a record value, a grid item and a search of its own. One part description must therefore
 * serve a block throughout.
 */
#include "devices/blocks/buzzer/BuzzerBlock.h"

#include <cmath>
#include <string>

#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
// BUZCR's clock code: fx/32, /64, /128 or /256 (any other prescaler as /256); 4 is the sub clock.
int PrescalerCode(int prescaler) { return prescaler == 32 ? 0 : prescaler == 64 ? 1 : prescaler == 128 ? 2 : 3; }

void EmitBuzzerInit(OptText firstComment, int clockCode, int count) {
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(firstComment, h, nullptr);
  // The clock code starts at bit 1: prescaler 128 has code 2 and gives 0x04, the sub clock has
  // code 4 and gives 0x08. Bit 0 stays clear, so the buzzer is silent until BUZ_OnOff sets it.
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", 2 * clockCode));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", count & 0xFF));
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  // Only bit 0 is changed, so switching on and off keeps the clock source chosen by BUZ_init.
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}
}  // namespace

void EmitBuzzer(int prescaler, int count, double frequency) {
  EmitBuzzerInit(Fmt("Frequency (Hz) = %lf", frequency), PrescalerCode(prescaler), count);
}

void EmitBUZInit(bool use, double frequency, int prescaler, int count) {
  if (use) EmitBuzzer(prescaler, count, frequency);
}

bool BuzzerBlock::Read(const CDataReader* in) {
  if (!in) return false;
  ReadBuzzerRecord(in, buzUse, buzFrequencyHz);
  return true;
}

bool BuzzerBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  WriteBuzzerRecord(out, buzUse, buzFrequencyHz);
  return true;
}

void BuzzerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const { BuildBuzzerGroup(dev, grid, buzUse, buzFrequencyHz); }

void BuzzerBlock::Store(const CGridProperty* prop) { Store(prop, BuzzerPart{}); }

namespace {
// One search pass with output fx / (2 * P * n), n from 1 to 256. The first prescaler whose range
// holds the frequency wins, and the smallest is tried first because it has the finest steps. For
// 16 MHz and 1000 Hz, P = 32 covers 976.5625 Hz to 250 kHz, and n = 250 hits exactly, so the count
// is 249.
void FitBuzzerOnce(BuzzerBlock& b, double fx) {
  static const int kPrescaler[4] = {32, 64, 128, 256};
  double f = b.buzFrequencyHz;
  // The limits are the slowest output, 2 * 256 * 256 = 131072, and the fastest, 2 * 32 * 1 = 64.
  // The prescaler ranges overlap, so a frequency between these limits falls into at least one.
  if (f < fx / 131072) f = fx / 131072;
  if (f > fx / 64) f = fx / 64;
  b.buzFrequencyHz = f;
  for (int P : kPrescaler) {
    if (!(fx / (512 * P) <= f && f <= fx / (2 * P))) continue;
    // The starting error is that of n = 256, the lower edge of the range. Together with the <=
    // below this lets n = 256 itself be accepted, so the count and prescaler get set even when the
    // frequency lies on that edge. On a tie the larger n wins.
    double best = f - fx / (512 * P);
    double chosen = f;
    for (int n = 1; n <= 256; ++n) {
      double candidate = fx / (2 * P * n);
      double err = std::fabs(f - candidate);
      if (err <= best) {
        best = err;
        // The register holds n - 1, which lets 256 steps fit in a byte.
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

// At 16 MHz a wanted 975 Hz first gives P = 64, n = 128, which is 976.5625 Hz. That is the lower
// edge for P = 32, so the second pass moves to P = 32, n = 256 at the same frequency.
void BuzzerBlock::BestFit(double fx) {
  FitBuzzerOnce(*this, fx);
  // A result on the lower edge of a faster prescaler's range is reached by that prescaler too,
  // and the next refresh would take it there: settle on it now, so that refreshing again never
  // changes BUZCR/BUZDR. The second pass keeps the frequency exactly.
  FitBuzzerOnce(*this, fx);
}

bool BuzzerBlock::Read(const CDataReader* in, const BuzzerPart& part) {
  if (!part.subClockSource) return Read(in);
  if (!in) return false;
  // The sub clock choice sits between use and frequency, so this line has three values and cannot
  // be exchanged with the two-value form.
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %d %lf", {buzUse, buzUseSxin, buzFrequencyHz});
  return true;
}

bool BuzzerBlock::Write(CDataWriter* out, const BuzzerPart& part) const {
  if (!part.subClockSource) return Write(out);
  if (!out) return false;
  out->Printf("BUZ %d %d %lf\n", buzUse, buzUseSxin, buzFrequencyHz);
  return true;
}

void BuzzerBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, const BuzzerPart& part) const {
  if (!part.subClockSource) return Build(dev, grid);
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  if (!g) return;
  dev.AddUseProperty(g, buzUse);
  // This item takes position 1 and moves the frequency to position 2, which Show depends on.
  dev.AddYesNoProperty("Use SXin", g, buzUseSxin);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", buzFrequencyHz), "Specifies the buzzer clock frequency");
}

void BuzzerBlock::Store(const CGridProperty* prop, const BuzzerPart& part) {
  if (part.subClockSource && IsNamed(prop, "Use SXin")) buzUseSxin = IsSecondChoice(prop);
  else StoreBuzzerItem(prop, buzUse, buzFrequencyHz, part.leadingNumber ? TypedNumber::Leading : TypedNumber::Whole);
}

void BuzzerBlock::BestFit(double fx, const BuzzerPart& part) {
  if (part.subClockSource && buzUseSxin) {
    // On the 32768 Hz sub clock: 32768 / (2(k+1)), k 0..255; the prescaler stays as it was.
    const double f = ClampReal(buzFrequencyHz, 64.0, 16384.0);
    NearestFit fit;
    // The search starts from the error of k = 255, the 64 Hz end, and `best` starts at the
    // matching 255, so the pair agrees even if no offer is taken. For 1000 Hz, k = 15 gives 1024
    // Hz (24 off) and k = 16 about 963.8 Hz (36 off), so k = 15 is kept.
    fit.bestError = f - 64;
    int best = 255;
    for (int k = 0; k <= 255; ++k)
      if (fit.Offer(std::fabs(f - 32768.0 / (2.0 * (k + 1))))) best = k;
    buzCount = best;
    buzFrequencyHz = 32768.0 / (2.0 * (best + 1));
    return;
  }
  // A part with onePassFit takes its codes from FitBuzzer instead and gets no second pass.
  if (!part.onePassFit) return BestFit(fx);
  FitBuzzerFields(fx, buzFrequencyHz, buzPrescaler, buzCount);
}

void BuzzerBlock::Show(CGridProperty* group, const BuzzerPart& part) const {
  SetItemText(group, part.subClockSource ? 2 : 1, Fmt("%.6lf", buzFrequencyHz));
}

void BuzzerBlock::Emit(const BuzzerPart& part) const {
  if (!part.subClockSource) return Emit();
  if (!buzUse) return;
  EmitBuzzerInit(Fmt("Frequency (Hz) = %lf, Source = %s", buzFrequencyHz, buzUseSxin ? "SXin" : "fx"),
                 buzUseSxin ? 4 : PrescalerCode(buzPrescaler), buzCount);
}

void BuzzerBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", buzFrequencyHz)); }

void BuzzerBlock::Emit() const { EmitBUZInit(buzUse, buzFrequencyHz, buzPrescaler, buzCount); }

// The result says whether the line was there, not whether its values could be read; a null reader
// gives false.
bool ReadBuzzerRecord(const CDataReader* in, bool& use, double& frequencyHz) {
  auto rest = in ? in->FindFirst("BUZ") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %lf", {use, frequencyHz});
  return rest.has_value();
}

void WriteBuzzerRecord(CDataWriter* out, bool use, double frequencyHz) {
  if (out) out->Printf("BUZ %d %lf\n", use, frequencyHz);
}

CGridProperty* BuildBuzzerGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, double frequencyHz) {
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  dev.AddUseProperty(g, use);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", frequencyHz), "Specifies the buzzer clock frequency");
  return g;
}

void StoreBuzzerItem(const CGridProperty* prop, bool& use, double& frequencyHz, TypedNumber typed) {
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)")) ReadTypedDouble(prop, frequencyHz, typed);
}

// The name test lets a refresh pass in whatever group it is working on; others, and null, are left
// alone.
void ShowBuzzerFrequency(CGridProperty* g, double frequencyHz) {
  if (g && EqualsNoCase(g->GetName(), "Buzzer")) SetItemText(g, 1, Fmt("%.6lf", frequencyHz));
}

// `frequencyHz` is both the wanted value and the result, so a repeated call starts from the
// achieved frequency, not from what was typed.
void FitBuzzerFields(double fx, double& frequencyHz, int& prescaler, int& count) {
  BuzzerFit r = FitBuzzer(fx, frequencyHz);
  prescaler = r.prescaler;
  count = r.count;
  frequencyHz = r.frequency;
}

}  // namespace common
