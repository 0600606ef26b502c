/*
 * Writes the init lines of 16-bit and 8-bit timers as C text, from plain records the device fills
 * in. EmitWideTimers opens one joint function and, for each used timer, calls
 * EmitWideTimerModeLines, which picks the clock or external input and then writes the lines of the
 * timer, capture or PWM. The smaller emitters add to a function named by the header passed in and
 * do not open it. Counters are enabled only after every timer is set up.
 */
#include "devices/blocks/timer/WideTimerBlocks.h"

#include <string>

#include "framework/Device.h"
#include "framework/Refresh.h"
#include "framework/Source.h"
#include "platform/Text.h"

namespace common {

void EmitWideTimerModeLines(CDev_Parent& dev, const FuncHeader& h, const WideTimerLines& t, int high, int lowBits) {
  const int n = t.n;
  const std::string pin = t.inputPin ? std::string(t.inputPin) : Fmt("EC%d", n);
  int bits;
  if (t.extInput) {
    // The external input is the highest code of the three-bit clock field, 7 << 5 = 0xE0; a
    // clockSelect of 3 gives 0x60.
    bits = 0xE0;
    dev.RequirePinFunction(pin, Fmt("Timer%d", n));
  } else {
    bits = (t.clockSelect & 7) << 5;
  }
  bits |= lowBits;
  switch (t.function) {
    case 0:
    case 1: {
      const bool capture = t.function == 1;
      const char* what = capture ? "capture" : "timer";
      AddCodeLine(t.extInput ? Fmt("16bit %s%d, use external input %s", what, n, pin.c_str())
                             : Fmt("16bit %s%d, period = %lfmS", what, n, t.periodMs),
                  h, nullptr);
      // With the interrupt bit 0x40 passed in `high`, a capture writes 0x50 and a timer 0x40.
      AddCodeLine(Fmt("%s setting High", what), h, Fmt("T%dCRH = 0x%02X;", n, high | (capture ? 0x10 : 0)));
      AddCodeLine(Fmt("%s setting Low", what), h, Fmt("T%dCRL = 0x%02X;", n, bits));
      // The generated statement is itself commented out, as a hint for the user to enable by hand.
      if (t.extInput) AddCodeLine(Fmt("select %s rising edge", pin.c_str()), h, Fmt("//T%dCRL |= 0x02;", n));
      // Capture n depends on external interrupt n + 10, so Capture4 asks for number 14.
      if (capture && !t.captureReady) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n + 10), false);
      break;
    }
    case 2:
      EmitWidePwmLines(h, t, high, bits, true);
      break;
    default:
      break;
  }
  // Runs after every mode, so a function value outside 0 to 2 still gets its period count.
  EmitWidePeriodCount(h, t);
}

// The heading divides by periodMs, so a PWM needs a period other than 0.
void EmitWidePwmLines(const FuncHeader& h, const WideTimerLines& t, int high, int bits, bool numbered) {
  const int n = t.n;
  const std::string pwm = numbered ? Fmt("PWM%d", n) : std::string("PWM");
  AddCodeLine(Fmt("16bit %s, period = %lfmS ( %lfHz )", pwm.c_str(), t.periodMs, 1000 / t.periodMs), h, nullptr);
  AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
  AddCodeLine("PWM setting High, 1 shot mode", h, Fmt("T%dCRH = 0x%02X;", n, high | 0x20));
  // ORed over the one-shot value: with `high` 0x40 the register goes from 0x60 to 0x70.
  if (t.repeat) AddCodeLine("PWM repeat mode", h, Fmt("T%dCRH |= 0x30;", n));
  // The polarity bit is inverted: 0x04 is set when polarityHigh is false.
  AddCodeLine("PWM setting Low", h, Fmt("T%dCRL = 0x%02X;", n, bits | (t.polarityHigh ? 0 : 0x04)));
  AddCodeLine("duty High", h, Fmt("T%dBDRH = 0x%02X;", n, (t.dutyCount >> 8) & 0xFF));
  AddCodeLine("duty Low", h, Fmt("T%dBDRL = 0x%02X;", n, t.dutyCount & 0xFF));
}

void EmitWidePeriodCount(const FuncHeader& h, const WideTimerLines& t) {
  AddCodeLine("period count High", h, Fmt("T%dADRH = 0x%02X;", t.n, (t.count >> 8) & 0xFF));
  AddCodeLine("period count Low", h, Fmt("T%dADRL = 0x%02X;", t.n, t.count & 0xFF));
}

void EmitEightBitTimerModeLines(CDev_Parent& dev, const FuncHeader& h, const WideTimerLines& t, int controlBits) {
  const int n = t.n;
  int bits;
  if (t.extInput) {
    // Here the clock field is bits 1 to 3, so the external input is 7 * 2 = 0x0E and a clockSelect
    // of 5 gives 0x0A.
    bits = 0x0E;
    dev.RequirePinFunction(Fmt("EC%d", n), Fmt("Timer%d", n));
  } else {
    bits = (t.clockSelect & 7) * 2;
  }
  const int control = bits | controlBits;
  switch (t.function) {
    case 0:
    case 1: {
      const bool capture = t.function == 1;
      const char* what = capture ? "capture" : "timer";
      AddCodeLine(t.extInput ? Fmt("8bit %s%d, use external input EC%d", what, n, n)
                             : Fmt("8bit %s%d, period = %lfmS", what, n, t.periodMs),
                  h, nullptr);
      AddCodeLine(Fmt("%s setting", what), h, Fmt("T%dCR = 0x%02X;", n, control | (capture ? 0x20 : 0)));
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.count & 0xFF));
      if (capture && !t.captureReady) AddWarning(Fmt("Capture%d : You have to enable Ext.interrupt %d", n, n + 10), false);
      break;
    }
    case 2:
      AddCodeLine(Fmt("8bit PWM%d, period = %lfmS ( %lfHz )", n, t.periodMs, 1000 / t.periodMs), h, nullptr);
      AddCodeLine(Fmt("    PWM duty = %lf%%", t.dutyPercent), h, nullptr);
      AddCodeLine("PWM setting", h, Fmt("T%dCR = 0x%02X;", n, control | 0x10));
      AddCodeLine("period count", h, Fmt("T%dDR = 0x%02X;", n, t.dutyCount & 0xFF));
      break;
    default:
      break;
  }
}

void EmitWideTimers(CDev_Parent& dev, std::span<const WideTimerLines> timers, const WideTimerTexts& texts) {
  // Checked before anything is opened, so a project using none of these timers gets no empty init
  // function.
  bool any = false;
  for (const WideTimerLines& t : timers) any = any || t.use;
  if (!any) return;
  const FuncHeader h(texts.header);
  OpenInitFunction(h, texts.comment);
  bool anyInterrupt = false;
  bool first = true;
  for (const WideTimerLines& t : timers) {
    if (!t.use) continue;
    const int n = t.n;
    if (!first) AddCodeLine(nullptr, h, nullptr);
    first = false;
    // One used timer with its interrupt on is enough for the single shared enable line; each
    // timer's own interrupt bit 0x40 goes into its T<n>CRH.
    anyInterrupt = anyInterrupt || t.interrupt;
    EmitWideTimerModeLines(dev, h, t, t.interrupt ? 0x40 : 0, 0);
    if (texts.reloadLine) AddCodeLine("disable Timer reload signal", h, Fmt("//T%dCRL = 0x08;", n));
  }
  if (anyInterrupt) {
    AddCodeLine(nullptr, h, nullptr);
    EmitIrqEnable(dev, h, texts.irq, texts.irqComment);
  }
  AddCodeLine(nullptr, h, nullptr);
  // ORed in last, so bit 0x80 leaves the mode bits alone and no counter runs before the setup and
  // the interrupt enable are done.
  for (const WideTimerLines& t : timers)
    if (t.use) AddCodeLine(Fmt("enable counter %d", t.n), h, Fmt("T%dCRH |= 0x80;", t.n));
}

}  // namespace common
