/*
 * Writes the C text of one timer's init function into the generated source, from settings and
 * counts the caller has already worked out. A common control value is built first and the PWM and
 * capture modes add their own bit to it. The port and polarity bits gather in a second value,
 * written once after the mode branch. The counter clear and the interrupt enable come last.
 */
#include "devices/blocks/timer/TnCrTimerInit.h"

#include <string>

#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitTnCrTimerInit(CDev_Parent& dev, int n, const TnCrTimerLines& t, bool portOutput, bool captureWarning,
                       IrqEnable irq) {
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  // The prescaler index takes bits 2 to 4: index 3 gives 3 * 4 = 0x0C, so cr is 0x8E, and a PWM
  // then writes 0xCE.
  const int cr = ((t.prescalerIndex & 7) * 4) | 0x82;
  int cr1 = portOutput ? 0x02 : 0;
  const int low = t.count & 0xFF, high = (t.count >> 8) & 0xFF;
  if (t.mode == 2) {
    const double hz = t.periodMs == 0 ? 1.0 : 1000 / t.periodMs;
    AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, hz), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, cr | 0x40));
    if (t.highFirst) cr1 |= 0x01;
    AddCodeLine("period count Low", h, Fmt("PWM%dPRL = 0x%02X;", n, low));
    AddCodeLine("period count High", h, Fmt("PWM%dPRH = 0x%02X;", n, high));
    AddCodeLine("duty count Low", h, Fmt("PWM%dDRL = 0x%02X;", n, t.dutyCount & 0xFF));
    AddCodeLine("duty count High", h, Fmt("PWM%dDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
  } else {
    const bool capture = t.mode == 1;
    AddCodeLine(Fmt(capture ? "16bit capture, period = %lfmS" : "16bit timer, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine(capture ? "capture setting" : "timer setting", h, Fmt("T%dCR = 0x%02X;", n, capture ? cr | 0x20 : cr));
    AddCodeLine("period count Low", h, Fmt("T%dDRL = 0x%02X;", n, low));
    AddCodeLine("period count High", h, Fmt("T%dDRH = 0x%02X;", n, high));
    if (capture && captureWarning) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n), false);
  }
  AddCodeLine("port setting", h, Fmt("T%dCR1 = 0x%02X;", n, cr1));
  // ORed in, so the mode and prescaler bits written above stay set.
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) EmitIrqEnable(dev, h, irq, Fmt("Enable Timer%d interrupt", n));
}

}  // namespace common
