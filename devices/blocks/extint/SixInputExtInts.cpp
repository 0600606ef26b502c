/*
 * Writes the external interrupt init for six inputs given in register order. The array position
 * fixes an input's polarity bits, enable bit and vector, while its number serves to name the pin.
 * Nothing is written when no input is used.
 */
#include "devices/blocks/extint/SixInputExtInts.h"

#include <string>

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitSixInputExtInts(CDev_Parent& dev, const SixInputExtInt (&inputs)[6], const char* highEdgeComment) {
  bool any = false;
  for (const SixInputExtInt& x : inputs) any = any || x.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  int enable = 0;
  int polarity = 0;
  for (int k = 0; k < 6; ++k) {
    const SixInputExtInt& x = inputs[k];
    if (!x.use) continue;
    if (x.interrupt) enable |= 1 << k;
    const std::string name = Fmt("EINT%d", x.number);
    if (dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
    // With a falling edge at position 4, 2 << 8 = 0x200 gives EIPOL1 = 0x02; the same input has
    // enable bit 0x10 and vector 4.
    polarity |= (ClampIndex(x.detection, 3, 0) + 1) << (2 * k);
  }
  AddCodeLine(highEdgeComment, h, Fmt("EIPOL1 = 0x%02X;", (polarity >> 8) & 0xFF));
  AddCodeLine("edge : external INT.3~0", h, Fmt("EIPOL0 = 0x%02X;", polarity & 0xFF));
  // Used inputs without an interrupt still get their edges above, but no enable line or routine.
  if (enable == 0) return;
  AddCodeLine("Enable Ext.INT", h, Fmt("IE |= 0x%02X;", enable));
  for (int k = 0; k < 6; ++k)
    if (enable & (1 << k)) dev.EmitInterruptRoutine(k);
}

}  // namespace common
