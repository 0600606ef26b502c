/*
 * Generates the init function of the 8-bit Timer0 in one of two layouts, picked by enableLast.
 * EmitEightBitTimer0 works out the clock and start bits, hands them to EmitEightBitTimer0Modes for
 * the mode's own lines, then closes with either the counter clear or the late enable. A part with
 * its own opening and ending can call the modes function alone.
 */
#include "devices/blocks/timer/EightBitTimer0.h"

#include <string>

#include "devices/kit/FuncLines.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitEightBitTimer0(CDev_Parent& dev, const EightBitTimer0& t) {
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  int c;
  if (t.external) {
    if (!t.ec0EitherForm) {
      dev.RequirePinFunction("EC0", "Timer0");
    } else if (dev.FindPinBySelectedFunction("EC0") < 1 && dev.FindPinBySelectedFunction("(EC0)") < 1) {
      AddWarning("Timer0 : Do select pin function EC0 or (EC0)", false);
    }
    // The same value as prescaler index 7, since 7 * 2 = 0x0E.
    c = 0x0E;
  } else {
    // The index sits in bits 3..1: index 3 gives 0x06, and 0x86 once the start bit 0x80 is added
    // below.
    c = (t.prescalerIndex & 0x07) * 2;
  }
  // Each layout holds back the bit it sets at the end: 0x80 with enableLast, bit 0 otherwise.
  c |= t.outputBits | (t.enableLast ? 0x01 : 0x80);
  if (t.enableLast && (dev.FindPinBySelectedFunction("T0o") >= 1 || dev.FindPinBySelectedFunction("PWM0o") >= 1))
    c |= 0x40;
  EmitEightBitTimer0Modes(dev, h, t, c);
  if (t.enableLast) {
    AddCodeLine(nullptr, h, nullptr);
    if (t.interrupt) {
      Line(h, t.enable, "Enable Timer interrupt");
      dev.EmitInterruptRoutine(t.vector);
    }
    // Comes after the interrupt lines, so the timer starts with its interrupt already set up.
    Line(h, "T0CR |= 0x80;", "enable timer");
    return;
  }
  Line(h, "T0CR |= 0x01;", "clear counter");
  if (t.interrupt) {
    if (t.intrSourceNotes) {
      Line(h, "//T0INTR |= 0x20;", "Enable overflow interrupt");
      Line(h, "//T0INTR |= 0x10;", "Enable match interrupt");
    }
    Line(h, t.enable, "Enable Timer0 interrupt");
    dev.EmitInterruptRoutine(t.vector);
  }
}

void EmitEightBitTimer0Modes(CDev_Parent& dev, const FuncHeader& h, const EightBitTimer0& t, int control) {
  switch (t.function) {
    case 0:
      Comment(h, t.external ? std::string("8bit timer, use external input EC0")
                            : Fmt("8bit timer, period = %lfmS", t.periodMs));
      Line(h, Fmt("T0CR = 0x%02X;", control), "timer setting");
      Line(h, Fmt("T0DR = 0x%02X;", t.periodCount & 0xFF), "period count");
      break;
    case 1:
      Comment(h, t.external ? std::string("8bit capture, use external input EC0")
                            : Fmt("8bit capture, period = %lfmS", t.periodMs));
      Line(h, Fmt("T0CR = 0x%02X;", control | 0x20), "capture setting");
      Line(h, Fmt("T0DR = 0x%02X;", t.periodCount & 0xFF), "period count");
      if (!t.captureInterruptOn)
        AddWarning(t.enableLast ? "Capture : You have to enable Ext.interrupt 10"
                                : "Capture0 : You have to enable Ext.interrupt 10",
                   false);
      break;
    case 2:
      Comment(h, Fmt("8bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs));
      Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
      Line(h, Fmt("T0CR = 0x%02X;", control | 0x10), "PWM setting");
      // In PWM mode T0DR takes the duty count, as the period is the full 256 counts and needs no
      // register here.
      Line(h, Fmt("T0DR = 0x%02X;", t.dutyCount & 0xFF), "period count");
      // The overflow interrupt comes on top of the timer interrupt that EmitEightBitTimer0 enables
      // later, so it needs both flags.
      if (t.pwmOverflowInterrupt && t.interrupt) {
        Line(h, "IE2 |= 0x01;", "Enable Timer0 overflow interrupt");
        dev.EmitInterruptRoutine(12);
      }
      break;
    default:
      break;
  }
}

}  // namespace common
