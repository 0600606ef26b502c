/*
 * Writes external interrupt init code for parts whose inputs are held as a span of settings, where
 * the index in the span is the interrupt number. OpenExtIntInit decides whether there is anything
 * to write and opens the function; the caller then adds register lines under the same header text.
 * EmitEightExtIntInit does this for up to eight inputs, or hands over to the common emitter for
 * six detections.
 */
#include "devices/blocks/extint/ExtInts.h"

#include <algorithm>
#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "framework/WorkData.h"
#include "platform/Text.h"

namespace early {

bool OpenExtIntInit(CDev_Parent& dev, std::span<const ExtIntSetting> ints, const char* prefix, const char* function) {
  bool any = false;
  for (const auto& e : ints) any = any || e.use;
  if (!any) return false;
  OpenInitFunction(FuncHeader(function), "initialize external interrupt");
  for (size_t n = 0; n < ints.size(); ++n) {
    const std::string pin = Fmt("%s%d", prefix, static_cast<int>(n));
    if (ints[n].use && dev.FindPinBySelectedFunction(pin) < 1)
      AddWarning(Fmt("Ext. interrupt : Select pin function as %s", pin.c_str()), false);
  }
  return true;
}

// An input set to both edges lands in both masks: INT0 rising with INT1 on both gives positive
// 0x03 and negative 0x02.
EdgeMasks EdgeDetectionMasks(std::span<const ExtIntSetting> ints) {
  EdgeMasks m;
  for (size_t n = 0; n < ints.size(); ++n) {
    const ExtIntSetting& e = ints[n];
    if (!e.use) continue;
    if (e.detection == 0 || e.detection == 2) m.positive |= 1 << n;
    if (e.detection == 1 || e.detection == 2) m.negative |= 1 << n;
  }
  return m;
}

void EmitEightExtIntInit(CDev_Parent& dev, std::span<const ExtIntSetting> ints, bool sixDetections,
                         const ExtIntEnables& enables) {
  // Asking a span for more elements than it has is undefined, hence the minimum.
  const auto eight = ints.first(std::min<size_t>(ints.size(), 8));
  // INT4..7 have vectors 28..31.
  auto irqs = [&](FuncHeader h, int mask) {
    for (int n = 0; n < 8; ++n)
      if (mask & (1 << n)) dev.EmitInterruptRoutine(n < 4 ? n : n + 24);
    if (mask & 0x0F) AddCodeLine("INT. 3~0", h, Fmt("%s |= 0x%02X;", enables.ie0, mask & 0x0F));
    if (mask & 0x30) AddCodeLine("INT. 5,4", h, Fmt("%s |= 0x%02X;", enables.ie4, mask & 0x30));
    // The INT7 and INT6 bits move down to bits 1 and 0, while INT5 and INT4 keep their places. A
    // mask of 0x90 gives 0x10 for ie4 and 0x02 for ie5.
    if (mask & 0xC0) AddCodeLine("INT. 7,6", h, Fmt("%s |= 0x%02X;", enables.ie5, mask >> 6));
  };
  if (sixDetections) {
    common::EmitExtIntInit(dev, eight, "INT", irqs);
    return;
  }
  if (!OpenExtIntInit(dev, eight)) return;
  const FuncHeader h("void ExINT_init()");
  int edge = 0, pola = 0, enab = 0, interrupts = 0;
  for (size_t n = 0; n < eight.size(); ++n) {
    const ExtIntSetting& e = eight[n];
    if (!e.use) continue;
    const int m = 1 << n;
    enab |= m;
    // Bit 1 of the detection index selects edge over level and bit 0 the polarity, so index 3 on
    // INT2 sets 0x04 in both registers.
    if (e.detection & 2) edge |= m;
    if (e.detection & 1) pola |= m;
    if (e.interrupt) interrupts |= m;
  }
  AddCodeLine("level / edge", h, Fmt("EIEDGE = 0x%02X;", edge));
  AddCodeLine("polarity", h, Fmt("EIPOLA = 0x%02X;", pola));
  // Flags are cleared after the detection is set and before the interrupts and pins are enabled;
  // keep this order in the generated code.
  AddCodeLine("clear all flags", h, "EIFLAG = 0x00;");
  irqs(h, interrupts);
  AddCodeLine("enable INT pin", h, Fmt("EIENAB = 0x%02X;", enab));
}

}  // namespace early
