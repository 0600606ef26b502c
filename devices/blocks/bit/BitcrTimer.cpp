/*
 * Turns a wanted interval in milliseconds into BITCR codes and generates the code that loads them.
 * BitBlock keeps the settings and forwards to the free functions, which a caller with its own
 * fields can use directly. BestFit has to run between an edit and Emit: it replaces the typed
 * period by the achieved one and sets the two codes that Emit writes without checking them against
 * the period.
 */
#include "devices/blocks/bit/BitcrTimer.h"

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

// True means only that a reader was given; ReadBitRecord's own result, whether the line was found,
// is dropped here.
bool BitBlock::Read(const CDataReader* in) {
  if (!in) return false;
  ReadBitRecord(in, bitUse, bitInterrupt, bitPeriodMs);
  return true;
}

bool BitBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  WriteBitRecord(out, bitUse, bitInterrupt, bitPeriodMs);
  return true;
}

void BitBlock::Build(CDev_Parent& dev, CPropertyGrid* grid) const {
  if (grid) BuildBitGroup(dev, grid, bitUse, bitInterrupt, bitPeriodMs);
}

// Items are told apart by name with no group check here, so the caller should pass only edits from
// this timer's group.
void BitBlock::Store(const CGridProperty* prop, const BitForm& form) {
  StoreBitItem(prop, bitUse, bitInterrupt, bitPeriodMs, form.typed);
}

void BitBlock::BestFit(double fx) { FitBitPrescaledFields(fx, bitPeriodMs, bitPrescalerIndex, bitCountCode); }

void BitBlock::Show(CGridProperty* group) const { SetItemText(group, 2, Fmt("%.6lf", bitPeriodMs)); }

void BitBlock::Emit(CDev_Parent& dev, const BitForm& form) const {
  EmitBITInit(dev, bitUse, bitInterrupt, bitPeriodMs, bitPrescalerIndex, bitCountCode, form.irq, form.interruptBit);
}

void BitBlock::Emit(CDev_Parent& dev, int vector) const { Emit(dev, BitForm{.irq = {"IE3", 0x10, vector}}); }

// Prescaler code 0 leaves BITCR bits 5 and 6 clear, so `index` alone, cut to three bits, picks the
// period.
void EmitBit(CDev_Parent& dev, int index, double periodMs, bool interrupt) {
  EmitBITInit(dev, true, interrupt, periodMs, 0, index, {"IE3", 0x10, 22});
}

void EmitBITInit(CDev_Parent& dev, bool use, bool interrupt, double periodMs, int prescalerIndex,
                 int multiplierIndex, IrqEnable irq, bool interruptBit) {
  if (!use) return;
  const FuncHeader h("void BIT_init()");
  OpenInitFunction(h, "initialize Basic interval timer");
  // Prescaler 2 and multiplier 5 give 0x40 | 0x05 = 0x45; with the interrupt on and interruptBit
  // set, 0x55.
  const int bitcr = ((prescalerIndex & 3) << 5) | (multiplierIndex & 7) | (interruptBit && interrupt ? 0x10 : 0x00);
  AddCodeLine(Fmt("period = %lfmS", periodMs), h, Fmt("BITCR = 0x%02X;", bitcr));
  // The next two generated lines change one bit each with |= and &=, which keeps the period codes
  // just written. The flag is cleared before the interrupt is enabled, so that a flag left set
  // does not raise it at once.
  AddCodeLine("clear counter", h, "BITCR |= 0x08;");
  AddCodeLine("clear BIT interrupt flag", h, "BITCR &= 0x7F;");
  if (interrupt) EmitIrqEnable(dev, h, irq, "Enable BIT interrupt");
}

bool ReadBitRecord(const CDataReader* in, bool& use, bool& interrupt, double& periodMs) {
  // A null reader counts as a missing line: the result is false and the fields stay as they were.
  auto rest = in ? in->FindFirst("BIT") : std::nullopt;
  if (rest) ScanRecord(*rest, "%d %d %lf", {use, interrupt, periodMs});
  return rest.has_value();
}

void WriteBitRecord(CDataWriter* out, bool use, bool interrupt, double periodMs) {
  if (out) out->Printf("BIT %d %d %lf\n", use, interrupt, periodMs);
}

CGridProperty* BuildBitGroup(CDev_Parent& dev, CPropertyGrid* grid, bool use, bool interrupt, double periodMs) {
  CGridProperty* g = AddCollapsedGroup(grid, "Basic interval timer");
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  AddTextProperty(g, "Period (ms)", Fmt("%.6lf", periodMs), "Specifies the BIT period");
  return g;
}

void StoreBitItem(const CGridProperty* prop, bool& use, bool& interrupt, double& periodMs, TypedNumber typed) {
  if (StoreUseOrInterrupt(prop, use, interrupt)) return;
  if (IsNamed(prop, "Period (ms)")) ReadTypedDouble(prop, periodMs, typed);
}

void ShowBitPeriod(CGridProperty* g, double periodMs) {
  // Item 2 is the period because BuildBitGroup adds "Use or not" and "Interrupt" before it; a new
  // item ahead of it would shift this index.
  if (g && EqualsNoCase(g->GetName(), "Basic interval timer")) SetItemText(g, 2, Fmt("%.6lf", periodMs));
}

void FitBitFields(double fx, double& periodMs, int& index) {
  BitFit r = FitBit(fx, periodMs);
  index = r.index;
  periodMs = r.periodMs;
}

// `periodMs` goes in as the wanted period and comes back as the one the codes really give.
void FitBitPrescaledFields(double fx, double& periodMs, int& prescalerIndex, int& multiplierIndex) {
  BitPrescaledFit r = FitBitPrescaled(fx, periodMs);
  prescalerIndex = r.prescalerIndex;
  multiplierIndex = r.multiplierIndex;
  periodMs = r.periodMs;
}

}  // namespace common
