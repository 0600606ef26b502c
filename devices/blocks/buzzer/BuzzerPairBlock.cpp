#include "devices/blocks/buzzer/BuzzerPairBlock.h"

#include "devices/blocks/buzzer/BuzzerBlock.h"
#include "devices/blocks/buzzer/BuzzerPairSearch.h"
#include "devices/kit/Searches.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void BuzzerPairBlock::Read(const CDataReader* in) { ReadBuzzerRecord(in, use, frequencyHz); }

void BuzzerPairBlock::Write(CDataWriter* out) const { WriteBuzzerRecord(out, use, frequencyHz); }

void BuzzerPairBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  BuildBuzzerGroup(dev, grid, use, frequencyHz);
}

void BuzzerPairBlock::Store(const CGridProperty* prop) {
  double real = 0;
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)") && ReadItemLeadingDouble(prop, real)) frequencyHz = real;
}

void BuzzerPairBlock::BestFit(double fx) {
  // Searched again from its own result, so the next refresh finds the same registers.
  const BuzzerPairFit r = SettleOnAchieved([fx](double f) { return FitBuzzerPair(fx, f, 8); }, frequencyHz);
  count = r.count;
  divider = r.countHigh;
  prescaler = r.clockIndex;
  frequencyHz = r.frequency;
}

void BuzzerPairBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", frequencyHz)); }

void BuzzerPairBlock::Emit(const CDev_Parent& dev) const {
  if (!use) return;
  const FuncHeader h("void BUZ_init()");
  OpenInitFunction(h, "initialize Buzzer");
  AddCodeLine(Fmt("Frequency (Hz) = %lf", frequencyHz), h, nullptr);
  const int control = ((prescaler & 0x7F) << 1) | (dev.FindPinBySelectedFunction("BUZ") >= 1 ? 0x80 : 0x00);
  AddCodeLine("clock source", h, Fmt("BUZCR = 0x%02X;", control & 0xFF));
  AddCodeLine("count value", h, Fmt("BUZDR = 0x%02X;", ((divider << 6) | (count & 0x3F)) & 0xFF));
  const FuncHeader onOff("void BUZ_OnOff(unsigned char On)");
  DeclareFunction(onOff.text(), "Buzzer ON(On=1) / OFF(On=0)");
  AddCodeLine("Buzzer ON(On=1) / OFF(On=0)", onOff, nullptr);
  AddCodeLine("ON / OFF", onOff, "BUZCR = (On)? (BUZCR | 1) : (BUZCR & (~1));");
}

}  // namespace common
