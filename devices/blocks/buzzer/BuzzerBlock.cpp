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
const char* const kOn = "Use or not";
}  // namespace

void EmitBuzzer(int prescaler, int count, double frequency) {
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", frequency), h, nullptr);
  int code = prescaler == 32 ? 0x00 : prescaler == 64 ? 0x02 : prescaler == 128 ? 0x04 : 0x06;
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", code));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", count & 0xFF));

  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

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
void FitBuzzerOnce(BuzzerBlock& b, double fx) {
  static const int kPrescaler[4] = {32, 64, 128, 256};
  double f = b.buzFrequencyHz;
  if (f < fx / 131072) f = fx / 131072;
  if (f > fx / 64) f = fx / 64;
  b.buzFrequencyHz = f;
  for (int P : kPrescaler) {
    if (!(fx / (512 * P) <= f && f <= fx / (2 * P))) continue;
    double best = f - fx / (512 * P);
    double chosen = f;
    for (int n = 1; n <= 256; ++n) {
      double candidate = fx / (2 * P * n);
      double err = std::fabs(f - candidate);
      if (err <= best) {
        best = err;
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
  dev.AddYesNoProperty("Use SXin", g, buzUseSxin);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", buzFrequencyHz), "Specifies the buzzer clock frequency");
}

void BuzzerBlock::Store(const CGridProperty* prop, const BuzzerPart& part) {
  if (!part.leadingNumber) return Store(prop);
  if (IsNamed(prop, kOn)) buzUse = IsSecondChoice(prop);
  else if (part.subClockSource && IsNamed(prop, "Use SXin")) buzUseSxin = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)")) ReadItemLeadingDouble(prop, buzFrequencyHz);
}

void BuzzerBlock::BestFit(double fx, const BuzzerPart& part) {
  if (part.subClockSource && buzUseSxin) {
    // On the 32768 Hz sub clock: 32768 / (2(k+1)), k 0..255; the prescaler stays as it was.
    const double f = ClampReal(buzFrequencyHz, 64.0, 16384.0);
    NearestFit fit;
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
  const int c = buzUseSxin ? 4 : buzPrescaler == 32 ? 0 : buzPrescaler == 64 ? 1 : buzPrescaler == 128 ? 2 : 3;
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", 2 * c));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", buzCount & 0xFF));
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

void BuzzerBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", buzFrequencyHz)); }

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

void ShowBuzzerFrequency(CGridProperty* g, double frequencyHz) {
  if (g && EqualsNoCase(g->GetName(), "Buzzer")) SetItemText(g, 1, Fmt("%.6lf", frequencyHz));
}

void FitBuzzerFields(double fx, double& frequencyHz, int& prescaler, int& count) {
  BuzzerFit r = FitBuzzer(fx, frequencyHz);
  prescaler = r.prescaler;
  count = r.count;
  frequencyHz = r.frequency;
}

}  // namespace common
