/*
 * Writes Timer0_init for an 8-bit timer from values the caller has already computed.
 * EmitEightBitTimer0 settles the clock bits and adds the counter clear and interrupt, while
 * EmitEightBitTimer0Modes adds the mode bits and the data register. A device with its own opening
 * and ending can call the second alone, passing the control byte without mode bits.
 */
#include "devices/common/EightBitTimer0.h"

#include <string>

#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {
void Line(const FuncHeader& h, const std::string& statement, const std::string& comment) {
  AddCodeLine(comment, h, statement);
}
void Comment(const FuncHeader& h, const std::string& comment) { AddCodeLine(comment, h, nullptr); }
}  // namespace

void EmitEightBitTimer0(CDev_Parent& dev, const EightBitTimer0& t) {
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  int c;
  if (t.external) {
    // With a single form of the pin the function is required by name; with two forms either one
    // satisfies the check, and only a warning follows if both are absent.
    if (!t.ec0EitherForm) {
      dev.RequirePinFunction("EC0", "Timer0");
    } else if (dev.FindPinBySelectedFunction("EC0") < 1 && dev.FindPinBySelectedFunction("(EC0)") < 1) {
      AddWarning("Timer0 : Do select pin function EC0 or (EC0)", false);
    }
    c = 0x0E;
  } else {
    // The index fills bits 1-3: index 3 gives 0x06, and with 0x80 added the control byte is 0x86.
    // The external clock's 0x0E is the same field with all three bits set.
    c = (t.prescalerIndex & 0x07) * 2;
  }
  EmitEightBitTimer0Modes(dev, h, t, c | 0x80);
  Line(h, "T0CR |= 0x01;", "clear counter");
  if (t.interrupt) {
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
      if (!t.captureInterruptOn) AddWarning("Capture0 : You have to enable Ext.interrupt 10", false);
      break;
    case 2:
      // The period is in milliseconds, hence 1000 / period: 2 ms is shown as 500 Hz.
      Comment(h, Fmt("8bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs));
      Comment(h, Fmt("    PWM duty = %lf%%", t.pwmDutyPercent));
      Line(h, Fmt("T0CR = 0x%02X;", control | 0x10), "PWM setting");
      // In PWM mode T0DR takes the duty count, not the period count used by the other two modes.
      Line(h, Fmt("T0DR = 0x%02X;", t.dutyCount & 0xFF), "period count");
      // The overflow interrupt needs both the device's wiring flag and the user's interrupt
      // choice; it comes in addition to the timer interrupt.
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
