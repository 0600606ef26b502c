/*
 * Carries a timer's eight-way period choice from the saved record, through the property grid, to
 * one generated write of BCCR. The functions keep no state: the caller passes its own fields in
 * and must pass the same kind of `source` to reading and writing, because a non-null pointer adds
 * a value to the "BIT" line. Reading brings the indexes into range before the grid and the emitter
 * see them.
 */
#include "devices/blocks/bit/BitPeriodSelect.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kBitSource[] = {"IRC 1MHz", "IRC 16MHz"};
const char* const kBitPeriod[] = {"0.512", "1.024", "2.048", "4.096", "8.192", "16.384", "32.768", "65.536"};
constexpr int kDefaultBitPeriod = 5;
}  // namespace

// With maskOnRead a stored period of 9 becomes 9 & 7 = 1 (1.024 ms); without it, 9 falls back to 5
// (16.384 ms).
void ReadBitSelectRecord(const CDataReader* in, bool& use, bool& interrupt, int& periodSelect,
                         const BitSelectForm& form, int* source) {
  if (!in) return;
  if (auto rest = in->FindFirst("BIT")) {
    if (source) ScanRecord(*rest, "%d %d %d %d", {use, interrupt, *source, periodSelect});
    else ScanRecord(*rest, "%d %d %d", {use, interrupt, periodSelect});
  }
  if (source) *source = ClampIndex(*source, 2, 0);
  // BCCR takes the index as it stands.
  periodSelect = form.maskOnRead ? (periodSelect & 0x07) : ClampIndex(periodSelect, 8, kDefaultBitPeriod);
}

void WriteBitSelectRecord(CDataWriter* out, bool use, bool interrupt, int periodSelect, const int* source) {
  if (!out) return;
  if (source) out->Printf("BIT %d %d %d %d\n", use, interrupt, *source, periodSelect);
  else out->Printf("BIT %d %d %d\n", use, interrupt, periodSelect);
}

void BuildBitSelectGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, int periodSelect,
                         const int* source) {
  if (!grid) return;
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  if (source) dev.AddComboProperty(g, *source & 1, kBitSource, "Source", "One of: IRC 1MHz or 16MHz");
  dev.AddComboProperty(g, ClampIndex(periodSelect, 8, 0), kBitPeriod, "Period (ms)", "One of: 0.512ms ~ 65.536ms");
}

// The group name is checked first because "Use or not" and "Interrupt" are item names that other
// groups use too.
bool StoreBitSelectEdit(const CGridProperty* prop, bool& use, bool& interrupt, int& periodSelect, int* source) {
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "Basic interval timer")) return false;
  if (StoreUseOrInterrupt(prop, use, interrupt)) return true;
  if (source && IsNamed(prop, "Source")) *source = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Period (ms)")) periodSelect = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void EmitBitSelectInit(CDev_Parent& dev, bool use, bool interrupt, int periodSelect, IrqEnable irq,
                       const int* source) {
  if (!use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // Period index 3 with the second source gives 0x03 | 0x10 = 0x13; without a source it is 0x03.
  const int bccr = ClampIndex(periodSelect, 8, kDefaultBitPeriod) | (source && *source != 0 ? 0x10 : 0);
  AddCodeLine("setting", h, Fmt("BCCR = 0x%02X;", bccr & 0xFF));
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable BIT interrupt");
}

}  // namespace common
