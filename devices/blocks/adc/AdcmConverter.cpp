/*
 * Implements the ADCM/ADCM1 converter as a struct that owns its settings and reads, writes, shows,
 * edits and emits them. The part's particulars, such as the trigger list, trigger codes, ADCM
 * value and interrupt, arrive as arguments, so the caller must keep the trigger list and the codes
 * in the same order. Read brings the indexes into range, while StoreEdit stores the chosen index
 * as it is; Build and Emit therefore guard against stray values themselves.
 */
#include "devices/blocks/adc/AdcmConverter.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "framework/Device.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};
// The position is the two-bit clock code in ADCM1, so "fx/32" is code 3.
const char* const kSampling[] = {"fx/2", "fx/4", "fx/8", "fx/32"};
}  // namespace

void AdcmConverter::Read(const CDataReader* in, int triggerCount) {
  if (!in) return;
  if (auto rest = in->FindFirst("ADC")) ScanRecord(*rest, "%d %d %d %d %d", {use, interrupt, align, trigger, sampling});
  // The mask comes before the range check, so a stored 9 reads as 1, while 7 with seven options
  // (0..6) reads as 0.
  trigger = ClampIndex(trigger & 7, triggerCount, 0);
  sampling = ClampIndex(sampling, 4, 0);
}

void AdcmConverter::Write(CDataWriter* out) const {
  if (out) out->Printf("ADC %d %d %d %d %d\n", use, interrupt, align, trigger, sampling);
}

void AdcmConverter::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers) const {
  // These are the default clocks; the group returned by the longer overload is dropped.
  Build(dev, grid, triggers, kSampling, "One of: fx/2, fx/4, fx/8, fx/32");
}

CGridProperty* AdcmConverter::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers,
                                    std::span<const char* const> samplings, const char* samplingHelp) const {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  if (!g) return nullptr;
  dev.AddUseProperty(g, use);
  dev.AddEnableProperty("Interrupt", g, interrupt);
  dev.AddComboProperty(g, ClampIndex(trigger, static_cast<int>(triggers.size()), 0), triggers, "External trigger",
                       "One of: Not use or trigger source");
  dev.AddComboProperty(g, align ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(sampling, static_cast<int>(samplings.size()), 0), samplings, "Sampling Freq.",
                       samplingHelp);
  return g;
}

bool AdcmConverter::StoreEdit(const CGridProperty* prop) {
  if (StoreUseOrInterrupt(prop, use, interrupt)) return true;
  if (IsNamed(prop, "Data align (12bit)")) align = IsSecondChoice(prop);
  else if (IsNamed(prop, "External trigger")) trigger = CDev_Parent::GetComboIndex(prop);
  else if (IsNamed(prop, "Sampling Freq.")) sampling = CDev_Parent::GetComboIndex(prop);
  else return false;
  return true;
}

void AdcmConverter::Emit(CDev_Parent& dev, std::span<const int> triggerBits, int adcm, IrqEnable irq) const {
  if (!use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  // A trigger without an entry in the part's code list emits 0, the same as no trigger.
  const int t = trigger >= 0 && trigger < static_cast<int>(triggerBits.size()) ? triggerBits[trigger] : 0;
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", adcm));
  // The trigger code is merged unmasked, so it must leave bits 0..2 free for alignment and clock.
  // A code of 0x30, right-aligned with clock 3, gives 0x37.
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCM1 = 0x%02X;", t | (align ? 0x04 : 0x00) | (sampling & 3)));
  if (interrupt) EmitIrqEnable(dev, h, irq, "enable ADC interrupt");
  EmitAdcmStartRead(align);
}

}  // namespace common
