/*
 * Keeps an Adcm2Converter in step with its "ADC" record, its property group and the generated
 * ADC_init, which programs ADCM and ADCM2. The caller owns the settings and passes an
 * Adcm2ConverterPart, which supplies the trigger list, the clocks and the optional MUX out;
 * reading and writing must use the same part, since withMuxOut changes the record from five
 * numbers to six. Trigger indexes are checked against the part's list on reading, on display and
 * again on emission, because an edit stores the chosen index unchecked.
 */
#include "devices/blocks/adc/Adcm2Converter.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

namespace {

// The position is the trigger number in the record, and EmitAdcm2ConverterInit computes the ADCM2
// bits from it. Entries may not be reordered, and "Not use" must stay first.
const char* const kTriggers[] = {"Not use",
                                 "Ext. INT0",
                                 "Analog Comparator Low to High Transition",
                                 "Analog Comparator High to Low Transition",
                                 "Timer1PWM overflow event",
                                 "Timer1PWM A-ch event compare match",
                                 "Timer1PWM B-ch event compare match",
                                 "Timer1PWM C-ch event compare match",
                                 "Timer3(PWM) interrupt"};
const char* const kAlign[] = {"0xNNN0", "0x0NNN"};

// A part without a list of its own gets the default one, so an empty span here never means "no
// triggers".
std::span<const char* const> Triggers(const Adcm2ConverterPart& part) {
  return part.triggers.empty() ? std::span<const char* const>(kTriggers) : part.triggers;
}
int TriggerCount(const Adcm2ConverterPart& part) { return static_cast<int>(Triggers(part).size()); }

}  // namespace

void ReadAdcm2Converter(Adcm2Converter& a, const CDataReader* in, const Adcm2ConverterPart& part) {
  // The reader must not be null. When the line is missing the fields keep their values, yet the
  // clamping below still runs on them.
  if (auto rest = in->FindFirst("ADC")) {
    if (part.withMuxOut)
      ScanRecord(*rest, "%d %d %d %d %d %d", {a.use, a.interrupt, a.align, a.muxOut, a.trigger, a.sampling});
    else
      ScanRecord(*rest, "%d %d %d %d %d", {a.use, a.interrupt, a.align, a.trigger, a.sampling});
  }
  a.trigger = ClampIndex(a.trigger, TriggerCount(part), 0);
  a.sampling = ClampIndex(a.sampling, 4, 0);
}

void WriteAdcm2Converter(const Adcm2Converter& a, CDataWriter* out, const Adcm2ConverterPart& part) {
  if (part.withMuxOut)
    out->Printf("ADC %d %d %d %d %d %d\n", a.use, a.interrupt, a.align, a.muxOut, a.trigger, a.sampling);
  else
    out->Printf("ADC %d %d %d %d %d\n", a.use, a.interrupt, a.align, a.trigger, a.sampling);
}

void BuildAdcm2ConverterGroup(CDev_Parent& dev, CPropertyGrid* grid, const Adcm2Converter& a,
                              const Adcm2ConverterPart& part) {
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  // Without a group there is nothing to attach the items to, so the build ends here.
  if (!g) return;
  dev.AddUseProperty(g, a.use);
  dev.AddEnableProperty("Interrupt", g, a.interrupt);
  dev.AddComboProperty(g, ClampIndex(a.trigger, TriggerCount(part), 0), Triggers(part), "External trigger",
                       "One of: Not use or trigger source");
  dev.AddComboProperty(g, a.align ? 1 : 0, kAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, ClampIndex(a.sampling, 4, 0), part.samplings, "Sampling Freq.", part.samplingHelp);
  if (part.withMuxOut) dev.AddEnableProperty("MUX out", g, a.muxOut);
}

bool StoreAdcm2ConverterEdit(Adcm2Converter& a, const CGridProperty* prop) {
  // The parent's name is checked because labels such as "Interrupt" also occur in other groups.
  if (!prop || !prop->GetParent() || !EqualsNoCase(prop->GetParent()->GetName(), "A/D convertor")) return false;
  const int k = CDev_Parent::GetComboIndex(prop);
  const bool on = k == 1;
  if (StoreUseOrInterrupt(prop, a.use, a.interrupt)) return true;
  if (IsNamed(prop, "Data align (12bit)")) a.align = on;
  else if (IsNamed(prop, "MUX out")) a.muxOut = on;
  else if (IsNamed(prop, "External trigger")) a.trigger = k;
  else if (IsNamed(prop, "Sampling Freq.")) a.sampling = k;
  // Any item of this group counts as taken, even one whose label matched none of the names above.
  return true;
}

void EmitAdcm2ConverterInit(CDev_Parent& dev, const Adcm2Converter& a, const Adcm2ConverterPart& part) {
  if (!a.use) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCM = 0x%02X;", dev.FindPinBySelectedFunction("AVref") > 0 ? 0x20 : 0x00));
  const int trigger = ClampIndex(a.trigger, TriggerCount(part), 0);
  // Trigger 0 leaves the field clear. Others set bit 7 and put the number less one in bits 4..6:
  // trigger 3 gives 0x80 | 0x20 = 0xA0, and trigger 8 gives 0xF0. With right alignment and clock
  // 1, trigger 3 ends as 0xA5.
  int adcm2 = trigger == 0 ? 0 : (0x80 | ((trigger - 1) << 4));
  if (part.withMuxOut && a.muxOut) adcm2 |= 0x08;
  if (a.align) adcm2 |= 0x04;
  adcm2 |= a.sampling & 3;
  AddCodeLine("trigger source, alignment, frequency", h, Fmt("ADCM2 = 0x%02X;", adcm2));
  // The line goes out as a C comment, so it has no effect in the generated program until someone
  // uncomments it.
  if (part.slowDownNote) AddCodeLine("if (fx>10MHz), slow down ADC speed", h, "//ADCM2 |= 0x08;");
  if (a.interrupt) EmitIrqEnable(dev, h, part.irq, "enable ADC interrupt");
  EmitAdcmStartRead(a.align);
}

}  // namespace common
