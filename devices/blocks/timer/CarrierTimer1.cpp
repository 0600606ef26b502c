/*
 * Writes the generated Timer1_init for a timer with carrier registers and refreshes the matching
 * grid items. Both functions take their values from the same TimerChannel and treat function 2 as
 * PWM, while register differences between parts come from CarrierTimer1Part.
 */
#include "devices/blocks/timer/CarrierTimer1.h"

#include "platform/PropertyGrid.h"

#include "framework/Device.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitCarrierTimer1(CDev_Parent& dev, const TimerChannel& t, bool repeat, const CarrierTimer1Part& part) {
  if (!t.use) return;
  const FuncHeader h("void Timer1_init()");
  OpenInitFunction(h, "initialize Timer1");
  // The clock code starts at bit 2: a masked code of 3 contributes 0x0C. The value is collected in
  // `c` and written once, after the PWM branch has had its chance to add a bit.
  int c = ((t.clockSelect & part.clockMask) * 4) | part.control;
  if (t.function == 0) {
    AddCodeLine(Fmt("8bit timer, period = %lfmS", t.periodMs), h, nullptr);
    AddCodeLine("period count", h, Fmt("T1DRH = 0x%02X;", t.count & 0xFF));
  } else if (t.function == 2) {
    // The period is in milliseconds, so 1000 / period gives Hz: 2 ms reads as 500 Hz.
    AddCodeLine(Fmt("8bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
    AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
    AddCodeLine("1st period count", h, Fmt("T1DRL = 0x%02X;", t.dutyCount & 0xFF));
    AddCodeLine("2nd period count", h, Fmt("T1DRH = 0x%02X;", t.count & 0xFF));
    c |= part.pwmBit;
    AddCodeLine("set PWM", h, Fmt("CARCR = 0x%02X;", t.polarityHigh ? 1 : 0));
    // Has to follow the CARCR assignment, which would otherwise wipe the repeat bit.
    if (repeat) AddCodeLine("PWM repeat mode", h, "CARCR |= 0x02;");
    for (const char* note : part.pwmNotes) AddCodeLine(note, h, nullptr);
  }
  AddCodeLine("timer setting", h, Fmt("T1CR = 0x%02X;", c));
  // Clearing comes after the T1CR assignment in both orders; the part only chooses whether it
  // precedes or follows the interrupt enable.
  if (!part.interruptFirst) AddCodeLine("clear counter", h, "T1CR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(dev, h, part.irq, "Enable Timer1 interrupt");
  if (part.interruptFirst) AddCodeLine("clear counter", h, "T1CR |= 0x01;");
}

void ShowCarrierTimer1Items(CGridProperty* g, const TimerChannel& t, bool oneShot) {
  const bool pwm = t.function == 2;
  ShowItem(g, 3, true);
  ShowItem(g, 4, true);
  ShowItem(g, 5, false);
  ShowItem(g, 6, pwm);
  ShowItem(g, 7, pwm);
  // Item 8 is touched only when the caller says the one-shot item applies.
  if (oneShot) ShowItem(g, 8, pwm);
  SetItemText(g, 3, Fmt("%.6lf", t.periodMs));
  // A period of 0 would divide by zero, so 1.0 is shown as the frequency instead.
  SetItemText(g, 4, Fmt("%.6lf", t.periodMs == 0 ? 1.0 : 1000 / t.periodMs));
  SetItemText(g, 5, Fmt("0x%02X", t.tdr & 0xFF));
  SetItemText(g, 7, Fmt("%.6lf", t.dutyPercent));
}

}  // namespace common
