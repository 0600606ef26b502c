#include "devices/blocks/adc/AdccrlAdcBlock.h"

#include "devices/blocks/adc/AdcBlocks.h"
#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/PropertyGrid.h"
#include "platform/Text.h"

namespace common {

bool AdccrlAdcBlock::Read(const CDataReader* in) {
  if (!in) return false;
  if (auto rest = in->FindFirst("ADC")) {
    ScanRecord(*rest, "%d %d %d %d %d", {adcUse, adcInterrupt, adcAlign, adcTrigger, adcSampling});
    adcTrigger = ClampIndex(adcTrigger, 16, 0);
    adcSampling = ClampIndex(adcSampling, 4, 0);
  }
  return true;
}

bool AdccrlAdcBlock::Write(CDataWriter* out) const {
  if (!out) return false;
  out->Printf("ADC %d %d %d %d %d\n", adcUse, adcInterrupt, adcAlign, adcTrigger, adcSampling);
  return true;
}

void AdccrlAdcBlock::Build(CDev_Parent& dev, CPropertyGrid* grid, std::span<const char* const> triggers,
                           const char* samplingHelp) const {
  static const char* const kDataAlign[] = {"0xNNN0", "0x0NNN"};
  static const char* const kSampling[] = {"fx/1", "fx/2", "fx/4", "fx/8"};
  CGridProperty* g = AddCollapsedGroup(grid, "A/D convertor");
  dev.AddUseProperty(g, adcUse);
  dev.AddEnableProperty("Interrupt", g, adcInterrupt);
  dev.AddComboProperty(g, adcTrigger, triggers, "External trigger", "One of: trigger sources");
  dev.AddComboProperty(g, adcAlign ? 1 : 0, kDataAlign, "Data align (12bit)", "One of: 0xNNN0 or 0x0NNN");
  dev.AddComboProperty(g, adcSampling, kSampling, "Sampling Freq.", samplingHelp);
}

void AdccrlAdcBlock::Store(const CGridProperty* prop) {
  const bool on = IsSecondChoice(prop);
  const int index = CDev_Parent::GetComboIndex(prop);
  if (IsNamed(prop, "Use or not")) adcUse = on;
  else if (IsNamed(prop, "Interrupt")) adcInterrupt = on;
  else if (IsNamed(prop, "External trigger")) adcTrigger = index;
  else if (IsNamed(prop, "Data align (12bit)")) adcAlign = on;
  else if (IsNamed(prop, "Sampling Freq.")) adcSampling = index;
}

void AdccrlAdcBlock::Emit(CDev_Parent& dev) const { Emit(dev, IrqEnable{"IE3", 0x01, 18}); }

void AdccrlAdcBlock::Emit(CDev_Parent& dev, IrqEnable irq) const {
  if (!adcUse) return;
  const FuncHeader h("void ADC_init()");
  OpenInitFunction(h, "initialize A/D convertor");
  AddCodeLine("setting", h, Fmt("ADCCRL = 0x%02X;", dev.FindPinBySelectedFunction("AVref") >= 1 ? 0xA0 : 0x80));
  AddCodeLine("trigger source, alignment, frequency", h,
              Fmt("ADCCRH = 0x%02X;", ((adcTrigger & 0x0F) * 8) | (adcAlign ? 0x04 : 0x00) | (adcSampling & 0x03)));
  if (adcInterrupt) EmitIrqEnable(dev, h, irq, "enable ADC interrupt");
  EmitAdccrlStartRead(adcAlign);
}

}  // namespace common
