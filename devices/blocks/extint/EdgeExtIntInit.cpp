/*
 * Writes ExINT_init() for parts whose inputs each have a two-bit edge field, packed into the words
 * the wiring describes. Nothing is written unless an input is used. The polarity words come first,
 * then the interrupt enables.
 */
#include "devices/blocks/extint/EdgeExtIntInit.h"

#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitEdgeExtIntInit(CDev_Parent& dev, std::span<const EdgeExtInt> ext, const ExtIntInitWiring& w) {
  bool any = false;
  for (const auto& e : ext) any = any || e.use;
  if (!any) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  const int count = static_cast<int>(ext.size());
  for (const ExtIntPolarityWord& word : w.words) {
    int value = 0;
    int shift = 0;
    for (int n = 0; n < count; ++n) {
      if (!(word.inputs >> n & 1)) continue;
      const EdgeExtInt& e = ext[n];
      if (e.use) {
        const std::string name = w.pinName ? w.pinName(n) : Fmt("EINT%d", n);
        if (dev.FindPinBySelectedFunction(name) < 1)
          AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
        // Edges 0 to 2 become 1 to 3, and 0 means no detection. In a word of inputs 0 to 3, edge 0
        // on input 0 and edge 2 on input 3 give 0x01 | 0xC0 = 0xC1.
        if (e.interrupt || !word.interruptOnly) value |= (ClampIndex(e.edge, 3, 0) + 1) << shift;
      }
      // An unused input of the word still takes up its two bits; inputs outside it take none.
      shift += 2;
    }
    if (w.heading && &word == w.words.data()) AddCodeLine(w.heading, h, nullptr);
    for (int b = 0; b < 2; ++b)
      if (word.statements[b]) AddCodeLine(word.comments[b], h, Fmt(word.statements[b], (value >> (8 * b)) & 0xFF));
  }
  // One enable may serve several inputs, so it is written once if at least one of them is used
  // with its interrupt on.
  auto on = [&](std::uint32_t inputs) {
    for (int n = 0; n < count; ++n)
      if ((inputs >> n & 1) && ext[n].use && ext[n].interrupt) return true;
    return false;
  };
  bool anyOn = false;
  for (const ExtIntEnable& e : w.enables) anyOn = anyOn || on(e.inputs);
  if (anyOn) AddCodeLine(nullptr, h, nullptr);
  for (const ExtIntEnable& e : w.enables)
    if (on(e.inputs)) EmitIrqEnable(dev, h, e.irq, e.text);
}

}  // namespace common
