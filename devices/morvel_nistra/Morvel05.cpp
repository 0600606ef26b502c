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
  morvel::EmitTouchAdcInit(*this, adcSetting, morvel::SelectedChannelMask(*this, "CS", 8), {false, true});
}
