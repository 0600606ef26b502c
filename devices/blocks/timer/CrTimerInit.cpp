/*
 * Builds the init function of one 16-bit timer as source text, adding one statement at a time with
 * its trailing comment. The control and port values are worked out first because the mode branches
 * only add bits to them. The port line, the counter clear and the interrupt enable then follow for
 * whichever mode ran.
 */
#include "devices/blocks/timer/CrTimerInit.h"

#include <string>

#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace early {

void EmitCrTimerInit(CDev_Parent& dev, const CrTimerLines& t, const CrTimerRegs& r, IrqEnable irq) {
  if (!t.use) return;
  const int n = t.n;
  const std::string header = Fmt("void Timer%d_init()", n);
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const bool input = t.externalInput && r.inputName;
  // Prescaler code 3 gives 3 << 2 = 0x0C and, with 0x82, the value 0x8E. An input chosen in the
  // port register leaves just 0x82.
  const int cr = (input && r.inputInPortRegister ? 0 : (t.prescalerSelect & 7) << 2) | 0x82;
  int port = input && r.inputInPortRegister ? 0x04 : 0;
  if (dev.FindPinBySelectedFunction(Fmt("T%d", n)) > 0) port |= 0x02;
  // The count goes out as two register bytes: 0x1234 becomes lo 0x34 and hi 0x12.
  const int lo = t.periodCount & 0xFF, hi = (t.periodCount >> 8) & 0xFF;
  if (t.function == 0 || t.function == 1) {
    const bool capture = t.function == 1;
    const char* kind = capture ? "capture" : "timer";
    AddCodeLine(input ? Fmt("16bit %s, use %s", kind, Fmt(r.inputName, n).c_str())
                      : Fmt("16bit %s, period = %lfmS", kind, t.periodMs),
                h, nullptr);
    AddCodeLine(capture ? "capture setting" : "timer setting", h, Fmt("T%dCR = 0x%02X;", n, capture ? cr | 0x20 : cr));
    AddCodeLine("period count Low", h, Fmt(r.countLow, n, lo));
    AddCodeLine("period count High", h, Fmt(r.countHigh, n, hi));
    if (capture && !t.captureArmed) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n), false);
  } else if (t.function == 2) {
    AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
    AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, cr | 0x40));
    // The polarity bit has to be added before the port line after the branches, which writes all
    // the collected bits at once.
    if (t.highFirst) port |= 0x01;
    AddCodeLine("period count Low", h, Fmt(r.pwmPeriodLow, n, lo));
    AddCodeLine("period count High", h, Fmt(r.pwmPeriodHigh, n, hi));
    AddCodeLine("duty count Low", h, Fmt(r.pwmDutyLow, n, t.dutyCount & 0xFF));
    AddCodeLine("duty count High", h, Fmt(r.pwmDutyHigh, n, (t.dutyCount >> 8) & 0xFF));
  }
  AddCodeLine("port setting", h, Fmt(r.port, n, port));
  AddCodeLine("clear counter", h, Fmt("T%dCR |= 0x01;", n));
  if (t.interrupt) EmitIrqEnable(dev, h, irq, Fmt("Enable Timer%d interrupt", n));
}

}  // namespace early
