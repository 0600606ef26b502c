#include "devices/blocks/buzzer/TwoBuzzers.h"

#include <string>

#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void ReadTwoBuzzers(std::span<BuzzerBlock, 2> buzzers, const CDataReader* in) {
  in->ForEach("BUZ", [&](std::string_view rest, std::string_view) {
    int n = -1;
    if (ScanRecord(rest, "%d", {n}) != 1 || n < 0 || n > 1) return;
    BuzzerBlock& b = buzzers[static_cast<size_t>(n)];
    ScanRecord(rest, "%d %d %lf", {n, b.buzUse, b.buzFrequencyHz});
  });
}

void WriteTwoBuzzers(std::span<const BuzzerBlock, 2> buzzers, CDataWriter* out) {
  for (int n = 0; n < 2; ++n) {
    const BuzzerBlock& b = buzzers[static_cast<size_t>(n)];
    out->Printf("BUZ%d %d %lf\n", n, b.buzUse, b.buzFrequencyHz);
  }
}

void BuildTwoBuzzersGroup(CDev_Parent& dev, CPropertyGrid* grid, std::span<const BuzzerBlock, 2> buzzers) {
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  if (!g) return;
  for (int n = 0; n < 2; ++n) {
    const std::string name = Fmt("BUZ%d", n);
    if (dev.FindPinByName(name) < 1) continue;
    CGridProperty* s = AddCollapsedSubGroup(g, name);
    const BuzzerBlock& b = buzzers[static_cast<size_t>(n)];
    dev.AddUseProperty(s, b.buzUse);
    AddTextProperty(s, "Frequency (Hz)", Fmt("%.6lf", b.buzFrequencyHz), "Specifies the buzzer clock frequency");
  }
}

bool StoreTwoBuzzersEdit(std::span<BuzzerBlock, 2> buzzers, std::string_view group, const CGridProperty* prop) {
  if (!StartsWithNoCase(group, "BUZ")) return false;
  const int n = ChannelDigit(group, 3, 2);
  if (n >= 0) buzzers[static_cast<size_t>(n)].Store(prop, kBuzzerLeadingOnePass);
  return true;
}

void ShowTwoBuzzersGroup(CGridProperty* group, std::span<const BuzzerBlock, 2> buzzers) {
  for (int k = 0; k < group->GetSubItemsCount(); ++k) {
    CGridProperty* s = group->GetSubItem(k);
    const int n = ChannelDigit(s->GetName(), 3, 2);
    if (s->IsGroup() && n >= 0) buzzers[static_cast<size_t>(n)].Show(s, kBuzzerLeadingOnePass);
  }
}

void EmitTwoBuzzersInit(std::span<const BuzzerBlock, 2> buzzers) {
  if (!buzzers[0].buzUse && !buzzers[1].buzUse) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  bool first = true;
  for (int n = 0; n < 2; ++n) {
    const BuzzerBlock& b = buzzers[static_cast<size_t>(n)];
    if (!b.buzUse) continue;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    const int source = b.buzPrescaler == 32 ? 0 : b.buzPrescaler == 64 ? 1 : b.buzPrescaler == 128 ? 2 : 3;
    AddCodeLine(Fmt("Buzzer%d Frequency (Hz) = %lf", n, b.buzFrequencyHz), h, nullptr);
    AddCodeLine("clock source", h, Fmt("BUZCR%d = 0x%02X;", n, 2 * source));
    AddCodeLine("count value", h, Fmt("BUZDR%d = 0x%02X;", n, b.buzCount & 0xFF));
  }
  const FuncHeader onOff("void BUZ_OnOff(unsigned char index, unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "if (index == 0) BUZCR0 = (On)? (BUZCR0 | 1) : (BUZCR0 & (~1));");
  AddCodeLine("ON / OFF", onOff, "else BUZCR1 = (On)? (BUZCR1 | 1) : (BUZCR1 & (~1));");
}

}  // namespace common
