#include "devices/blocks/clock/OsccrClockSteps.h"

#include <string>

#include "devices/blocks/clock/XinClockSteps.h"
#include "devices/kit/FuncLines.h"
#include "framework/DeviceKit.h"
#include "platform/Text.h"

namespace common {

void EmitHircDividerSteps(const FuncHeader& h, int index) {
  static const double kMHz[] = {0.5, 1, 2, 4, 8, 16};
  index = ClampIndex(index, 6, 5);
  Comment(h, Fmt("internal RC clock (%lfMHz)", kMHz[index]));
  EmitHircDividerLines(h, index * 8);
}

void EmitHircDividerLines(const FuncHeader& h, int bits) {
  Line(h, "unsigned char tmp;", "variable for HIRC");
  Empty(h);
  Line(h, "tmp = OSCCR;", "get default");
  Line(h, "tmp &= ~(0x07 << 3);", "clear divider");
  Line(h, Fmt("tmp |= 0x%02X;", bits), "set divider");
  Line(h, "OSCCR = tmp;", "Set HIRC");
  Line(h, "SCCR = 0x00;", "Use HIRC");
}

void EmitSubCrystalSteps(CDev_Parent& dev, const FuncHeader& h, bool filterHint, bool currentHint) {
  dev.RequirePinFunction("SXin", "OSC");
  dev.RequirePinFunction("SXout", "OSC");
  Comment(h, "fSub clock 32,768Hz");
  if (filterHint) Line(h, "//XTFLSR |= 0x04;", "Set fSub filter if you want");
  if (currentHint) Line(h, "//XTFLSR |= 0x\?\?;", "0x00~03 (bit1~0) : Current Low -> High for SubTAL");
  Line(h, "OSCCR |= 0x01;", "Enable fSub OSC");
  Empty(h);
  EmitStabilizingWait("fSub OSC stabilizing time");
  Line(h, "SCCR = 0x02;", "Change to fSub OSC");
  Line(h, "OSCCR |= 0x04;", "Disable internal RC");
}

void EmitLsircSteps(const FuncHeader& h, int sccr) {
  Comment(h, "LSIRC clock 128KHz");
  Line(h, "OSCCR |= 0x40;", "Enable LSIRC");
  Empty(h);
  EmitStabilizingWait("LSIRC stabilizing time");
  Line(h, Fmt("SCCR = 0x%02X;", sccr), "Change to LSIRC");
  Line(h, "OSCCR |= 0x04;", "Disable internal RC");
}

}  // namespace common
