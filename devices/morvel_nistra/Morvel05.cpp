#include "devices/morvel_nistra/Morvel05.h"

#include "framework/Source.h"
#include "platform/Text.h"

void CDev_Morvel05::EmitPortSelectInit(FuncHeader h) {
  // PSR0 keeps its comment although the pins it selects are on port 1.
  static const char* const kPsr0Pins[] = {"P10", "P11", "P15"};
  AddCodeLine("Set port functions", h, nullptr);
  AddCodeLine("Enable/Disable P0x ports", h, Fmt("PSR0 = 0x%02X;", AlternativeSelectMask(kPsr0Pins)));
  EmitPortSelectPsr1(h);
}

void CDev_Morvel05::EmitADCInit() {
  if (!adcSetting.flags[0]) return;
  const FuncHeader h("void ADC_init()");
  EmitADCHead(h);
  AddCodeLine("enable channels", h, Fmt("ADC_CH_SEL = 0x%02X;", TouchChannelMask(8)));
  EmitADCTail(h);
}
