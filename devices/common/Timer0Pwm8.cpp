/*
 * Writes "void Timer0_init()" for an 8-bit timer, capture or PWM. One control value is worked out
 * up front, and each mode adds its own bit to it before setting T0DR. Clearing the counter and
 * enabling the interrupt come after that for every mode.
 */
#include "devices/common/Timer0Pwm8.h"

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitTimer0Pwm8(CDev_Parent& dev, const Timer0Pwm8Lines& t) {
  if (!t.use) return;
  const FuncHeader h("void Timer0_init()");
  OpenInitFunction(h, "initialize Timer0");
  if (t.external) dev.RequirePinFunction("EC0", "Timer0");
  // The clock code is moved up one bit, as bit 0 is the clear bit set further down: code 3 gives
  // 0x06 | 0x80 = 0x86, the external input 0x8E.
  const int control = (t.external ? 0x0E : t.clockCode * 2) | 0x80;
  auto mode = [&](const char* kind) {
    return t.external ? Fmt("8bit %s, use external input EC0", kind) : Fmt("8bit %s, period = %lfmS", kind, t.periodMs);
  };
  switch (t.function) {
    case 0:
      AddCodeLine(mode("timer"), h, nullptr);
      AddCodeLine("timer setting", h, Fmt("T0CR = 0x%02X;", control));
      AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
      break;
    case 1:
      AddCodeLine(mode("capture"), h, nullptr);
      AddCodeLine("capture setting", h, Fmt("T0CR = 0x%02X;", control | 0x20));
      AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.count & 0xFF));
      if (!t.captureReady) AddWarning("Capture0 : You have to enable Ext.interrupt 10", false);
      break;
    case 2:
      AddCodeLine(Fmt("8bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
      AddCodeLine("PWM setting", h, Fmt("T0CR = 0x%02X;", control | 0x10));
      // PWM mode loads T0DR with dutyCount; t.count is not used here.
      AddCodeLine("period count", h, Fmt("T0DR = 0x%02X;", t.dutyCount & 0xFF));
      // A PWM with its interrupt on gets two enables, this overflow one and the common one below,
      // each with its own vector.
      if (t.interrupt) EmitIrqEnable(dev, h, {"IE2", 0x01, t.overflowVector}, "Enable Timer0 overflow interrupt");
      break;
    default:
      break;
  }
  AddCodeLine("clear counter", h, "T0CR |= 0x01;");
  if (t.interrupt) EmitIrqEnable(dev, h, {"IE2", 0x02, t.vector}, "Enable Timer0 interrupt");
}

}  // namespace common
