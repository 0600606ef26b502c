/*
 * Writes the init function of one 16-bit timer from values the device has already worked out. The
 * control registers come first, then the PWM duty, the period count and the interrupt, and the
 * counter is enabled last, so that it starts with its registers loaded. A timer not in use writes
 * nothing.
 */
#include "devices/common/SixteenBitTimer.h"

#include <string>

#include "framework/Device.h"
#include "framework/DeviceKit.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

namespace {

// An input pin replaces the period in the text, as the clock no longer sets it. Without a pin the
// source is the timer numbered one lower: external Timer3 gives "use Timer2 match".
std::string ModeComment(const SixteenBitTimerLines& t, const char* kind) {
  if (t.external && t.inputPin) return Fmt("16bit %s, use external input %s", kind, t.inputPin);
  std::string text = Fmt("16bit %s, period = %lfmS", kind, t.periodMs);
  if (t.external) text += Fmt(" use Timer%d match", t.n - 1);
  return text;
}

}  // namespace

void EmitSixteenBitTimer(CDev_Parent& dev, const SixteenBitTimerLines& t) {
  if (!t.use) return;
  const int n = t.n;
  const std::string header = Fmt("void Timer%d_init()", n);  // FuncHeader keeps a view of it
  const FuncHeader h(header);
  OpenInitFunction(h, Fmt("initialize Timer%d", n));
  const bool pin = t.external && t.inputPin;
  if (pin) dev.RequirePinFunction(t.inputPin, Fmt("Timer%d", n));
  // An external source takes over the whole clock field, so clockBits is ignored then.
  const int low = t.external ? 0xE0 : t.clockBits;
  switch (t.function) {
    case 0:
    case 1: {
      const bool capture = t.function == 1;
      AddCodeLine(ModeComment(t, capture ? "capture" : "timer"), h, nullptr);
      AddCodeLine(capture ? "capture setting High" : "timer setting High", h,
                  Fmt("T%dCRH = 0x%02X;", n, capture ? 0x10 : 0x00));
      AddCodeLine(capture ? "capture setting Low" : "timer setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low));
      // The statement is written commented out: the generated program carries it as a hint,
      // without effect.
      if (pin) AddCodeLine(Fmt("select %s rising edge", t.inputPin), h, Fmt("//T%dCRL |= 0x02;", n));
      if (capture && !t.captureReady)
        AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, t.captureExtInt), false);
      break;
    }
    case 2:
      // The period is in milliseconds, so 1000 / period is the frequency: 2 mS gives 500 Hz.
      AddCodeLine(Fmt("16bit PWM, period = %lfmS ( %lfHz )", t.periodMs, 1000 / t.periodMs), h, nullptr);
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
      AddCodeLine("PWM setting High, 1 shot mode", h, Fmt("T%dCRH = 0x%02X;", n, 0x20));
      // Or-ing onto the 0x20 just written gives 0x30, so repeat mode adds bit 0x10.
      if (t.repeat) AddCodeLine("PWM repeat mode", h, Fmt("T%dCRH |= 0x30;", n));
      // Bit 0x04 is set when the output does not start high; with an external source that makes
      // 0xE4.
      AddCodeLine("PWM setting Low", h, Fmt("T%dCRL = 0x%02X;", n, low | (t.highFirst ? 0 : 0x04)));
      AddCodeLine("duty High", h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
      AddCodeLine("duty Low", h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF));
      break;
    default:
      break;
  }
  AddCodeLine("period count High", h, Fmt("T%dADRH = 0x%02X;", n, (t.count >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T%dADRL = 0x%02X;", n, t.count & 0xFF));
  if (t.interrupt) {
    AddCodeLine(Fmt("Enable Timer%d interrupt", n), h, Fmt("IE2 |= 0x%02X;", t.ie2Bit));
    dev.EmitInterruptRoutine(t.vector);
  }
  // The or keeps the mode bits: a capture's 0x10 becomes 0x90.
  AddCodeLine("enable counter", h, Fmt("T%dCRH |= 0x80;", n));
}

}  // namespace common
