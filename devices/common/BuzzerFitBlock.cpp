/*
 * Keeps a buzzer's wanted frequency and derives the register values for it. BestFit has to run
 * after a read or an edit and before Emit, because prescaler and count are not part of the record
 * and start at zero.
 */
#include "devices/common/BuzzerFitBlock.h"

#include "devices/common/Searches.h"
#include "devices/common/SystemBlocks.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace common {

bool BuzzerFitBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("BUZ")) ScanRecord(*rest, "%d %lf", {use, frequencyHz});
  return true;
}

bool BuzzerFitBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("BUZ %d %lf\n", use, frequencyHz);
  return true;
}

void BuzzerFitBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  CGridProperty* g = AddCollapsedGroup(grid, "Buzzer");
  dev.AddUseProperty(g, use);
  AddTextProperty(g, "Frequency (Hz)", Fmt("%.6lf", frequencyHz), "Specifies the buzzer clock frequency");
}

void BuzzerFitBlock::Store(const CGridProperty* prop) {
  double v = 0;
  // Text that does not parse as a number leaves the frequency unchanged.
  if (IsNamed(prop, "Use or not")) use = IsSecondChoice(prop);
  else if (IsNamed(prop, "Frequency (Hz)") && ParseLeadingDouble(prop->GetValue(), v)) frequencyHz = v;
}

void BuzzerFitBlock::BestFit(double fx) {
  const BuzzerFit r = FitBuzzer(fx, frequencyHz);
  count = r.count;
  prescaler = r.prescaler;
  // The wanted frequency is replaced by the one FitBuzzer returns, so a later Show, Write or fit
  // starts from that value.
  frequencyHz = r.frequency;
}

// Item 1 is the frequency because Build adds it second, after the use item; reordering Build would
// break this.
void BuzzerFitBlock::Show(CGridProperty* group) const { SetItemText(group, 1, Fmt("%.6lf", frequencyHz)); }

void BuzzerFitBlock::Emit() const { EmitBUZInit(use, frequencyHz, prescaler, count); }

}  // namespace common
