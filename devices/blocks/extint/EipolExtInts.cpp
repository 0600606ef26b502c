/*
 * Builds the text of a part's external interrupt init from an ExtIntBlock, and stops before any
 * output when entries 0 to 12 are all unused. Pin warnings come first, then the edge choices
 * packed as two-bit codes into the EIPOL registers, then the enable statements, each followed by
 * its interrupt routine.
 */
#include "devices/blocks/extint/EipolExtInts.h"

#include <string>

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitEipolExtInts(CDev_Parent& dev, const ExtIntBlock& ext, const EipolWiring& w) {
  if (!ext.AnyUsed(0, 12)) return;
  const FuncHeader h("void ExINT_init()");
  OpenInitFunction(h, "initialize external interrupt");
  // EINT9 has no pin test: its pin carries no function selection of its own.
  for (int n : {10, 11, 8, 12, 0, 1, 2, 3, 4, 5, 6, 7}) {
    const std::string name = Fmt("EINT%d", n);
    if (ext.extInt[n].use && dev.FindPinBySelectedFunction(name) < 1)
      AddWarning(Fmt("Ext. interrupt : You have to select port as '%s'", name.c_str()), false);
  }
  // Codes run from 1 to 3, so an input that is written never gets 0. A falling edge (1) on EINT5
  // becomes 2 << 10 = 0x800, which gives EIPOL0H = 0x08.
  auto code = [&](int n) { return ClampIndex(ext.extInt[n].detection, 3, 0) + 1; };
  auto enabled = [&](int n) { return ext.extInt[n].use && ext.extInt[n].interrupt; };
  auto line = [&](const std::string& statement, const char* comment) { AddCodeLine(comment, h, statement); };
  int low = 0;
  bool anyLow = false;
  for (int n = 0; n < 8; ++n) {
    if (ext.extInt[n].use) low |= code(n) << (2 * n);
    anyLow = anyLow || enabled(n);
  }
  line(Fmt("EIPOL0H = 0x%02X;", (low >> 8) & 0xFF), "edge : external INT.7~4");
  line(Fmt("EIPOL0L = 0x%02X;", low & 0xFF), "edge : external INT.3~0");
  int high = 0;
  // The position in this list, not the EINT number, decides the bits: EINT8 takes bits 0 and 1,
  // EINT12 bits 6 and 7.
  const int order[] = {8, 10, 11, 12};
  for (int k = 0; k < 4; ++k)
    if (w.eipol1FromAll || enabled(order[k])) high |= code(order[k]) << (2 * k);
  line(Fmt("EIPOL1 = 0x%02X;", high & 0xFF), "edge : external INT.12, 11, 10, 8");
  struct Enable {
    bool on;
    const char* statement;
    const char* comment;
    int vector;
  };
  // EINT0 to EINT7 share one row, so one enable bit and one routine serve the whole group.
  const Enable enables[] = {{enabled(10), "IE |= 0x01;", "Enable Ext.INT.10", 0},
                            {enabled(11), "IE |= 0x02;", "Enable Ext.INT.11", 1},
                            {anyLow, "IE |= 0x20;", w.lowGroupComment, 5},
                            {enabled(8), "IE1 |= 0x01;", "Enable Ext.INT.8", 6},
                            {enabled(12), "IE1 |= 0x20;", "Enable Ext.INT.12", 11}};
  for (const Enable& e : enables) {
    if (!e.on) continue;
    line(e.statement, e.comment);
    dev.EmitInterruptRoutine(e.vector);
  }
}

}  // namespace common
